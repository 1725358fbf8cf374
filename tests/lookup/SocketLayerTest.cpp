// SPDX-License-Identifier: GPL-3.0-or-later
// The socket layer as one object: what each layer holds is its own, the free functions work
// on the one made last, and a layer that goes closes what it still holds.

#include "lookup/SocketLayer.h"
#include "FakeResolver.h"
#include "support/HttpTestServer.h"
#include "support/WaitUntil.h"

#include "platform/EventWait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

// What the server answers: a little, then the connection is held open until the client goes.
Reply heldOpen(const Request&)
{
    return Reply::bytes("held").endWith(Reply::Ending::HoldOpen);
}

int fetch(lookup::LCWinsock::SocketLayer& layer, const HttpTestServer& server)
{
    support::FakeResolver names;
    const lookup::LCWinsock::ConnectSettings settings { names.resolver(),
        lookup::LCWinsock::kDefaultConnectTimeoutMs, &platform::WaitClock::system(), {} };
    return layer.SendHttpRequest(
        QString::fromStdString(server.hostPort()), QStringLiteral("GET"), [] {}, QString(),
        QString(), {}, false, settings);
}

} // namespace

TEST(SocketLayer, EachLayerHoldsItsOwnSocketsAndClosesThemWhenItGoes)
{
    HttpTestServer server(heldOpen);
    lookup::LCWinsock::SocketLayer outer;
    EXPECT_EQ(&lookup::LCWinsock::SocketLayer::current(), &outer);
    const int outerSocket = fetch(outer, server);
    ASSERT_GT(outerSocket, 0);
    {
        lookup::LCWinsock::SocketLayer inner;
        EXPECT_EQ(&lookup::LCWinsock::SocketLayer::current(), &inner);
        // The free functions see the current layer only: the outer socket is not theirs.
        EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(outerSocket));
        EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
        EXPECT_EQ(lookup::LCWinsock::closesocket(outerSocket), -1);
        const int innerSocket = fetch(inner, server);
        ASSERT_GT(innerSocket, 0);
        EXPECT_TRUE(lookup::LCWinsock::isOpenSocket(innerSocket));
        ASSERT_TRUE(server.waitForRequests(2, 5s));
    }
    // The inner layer's connection went with it; the outer one is untouched and current again.
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    EXPECT_EQ(&lookup::LCWinsock::SocketLayer::current(), &outer);
    EXPECT_TRUE(lookup::LCWinsock::isOpenSocket(outerSocket));
    EXPECT_TRUE(lookup::LCWinsock::winsockStarted());
    EXPECT_EQ(server.clientCloseCount(), 1);
}

TEST(SocketLayer, ANewSearchTakesTheFetchOverFromTheOneBefore)
{
    HttpTestServer server(heldOpen);
    lookup::LCWinsock::SocketLayer layer;
    const lookup::LCWinsock::SocketLayer::FetchHold first = layer.takeOverFetch();
    EXPECT_FALSE(first.replaced());
    layer.hSock = fetch(layer, server);
    ASSERT_GT(layer.hSock, 0);
    const int firstSocket = layer.hSock;

    const lookup::LCWinsock::SocketLayer::FetchHold second = layer.takeOverFetch();
    EXPECT_TRUE(first.replaced());
    EXPECT_FALSE(second.replaced());
    EXPECT_EQ(layer.hSock, 0);
    EXPECT_FALSE(layer.isOpenSocket(firstSocket));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
}

// A notice that the handler answers with a read comes again while bytes are left; one it
// leaves unanswered is the last until the socket is read, however often the loop turns.
TEST(SocketLayer, ANoticeComesAgainOnlyAfterTheSocketIsRead)
{
    HttpTestServer server([](const Request&) {
        return Reply::bytes("twelve bytes").endWith(Reply::Ending::HoldOpen);
    });
    support::FakeResolver names;
    const lookup::LCWinsock::ConnectSettings settings { names.resolver(),
        lookup::LCWinsock::kDefaultConnectTimeoutMs, &platform::WaitClock::system(), {} };
    for (const bool reads : { false, true }) {
        SCOPED_TRACE(reads ? "the handler reads four bytes a notice" : "the handler reads nothing");
        lookup::LCWinsock::SocketLayer layer;
        int notices = 0;
        QByteArray got;
        int socket = -1;
        socket = layer.SendHttpRequest(
            QString::fromStdString(server.hostPort()), QStringLiteral("GET"),
            [&] {
                ++notices;
                if (!reads)
                    return;
                char buffer[4];
                const long received = layer.Receive(socket, buffer, sizeof buffer);
                if (received > 0)
                    got.append(buffer, received);
            },
            QString(), QString(), {}, false, settings);
        ASSERT_GT(socket, 0);
        ASSERT_TRUE(support::waitUntil(
            [&] { return notices > 0 && got.size() >= (reads ? 12 : 0); }, 5000));
        const int seen = notices;
        // The bytes left (all twelve, or none) would call a handler on every turn.
        platform::EventWait::pendingEvents(50).run();
        if (reads) {
            EXPECT_EQ(got, "twelve bytes");
            EXPECT_LE(notices, seen + 1) << "only the read that finds nothing is left";
        } else {
            EXPECT_EQ(notices, 1);
            // A read turns the notices on again: the rest of the bytes are announced.
            char buffer[4];
            EXPECT_EQ(layer.Receive(socket, buffer, sizeof buffer), 4);
            ASSERT_TRUE(support::waitUntil([&] { return notices == 2; }));
        }
        layer.closesocket(socket);
    }
}
