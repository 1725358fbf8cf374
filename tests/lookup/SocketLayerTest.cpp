// SPDX-License-Identifier: GPL-3.0-or-later
// The socket layer as one object: what each layer holds is its own, the free functions work
// on the one made last, and a layer that goes closes what it still holds.

#include "lookup/SocketLayer.h"
#include "FakeResolver.h"
#include "support/HttpTestServer.h"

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

int fetch(LCWinsock::SocketLayer& layer, const HttpTestServer& server)
{
    support::FakeResolver names;
    const LCWinsock::ConnectSettings settings { names.resolver(),
        LCWinsock::kDefaultConnectTimeoutMs, &platform::WaitClock::system(), {} };
    return layer.SendHttpRequest(
        QString::fromStdString(server.hostPort()), QStringLiteral("GET"), [] {}, QString(),
        QString(), {}, false, settings);
}

} // namespace

TEST(SocketLayer, EachLayerHoldsItsOwnSocketsAndClosesThemWhenItGoes)
{
    HttpTestServer server(heldOpen);
    LCWinsock::SocketLayer outer;
    EXPECT_EQ(&LCWinsock::SocketLayer::current(), &outer);
    const int outerSocket = fetch(outer, server);
    ASSERT_GT(outerSocket, 0);
    {
        LCWinsock::SocketLayer inner;
        EXPECT_EQ(&LCWinsock::SocketLayer::current(), &inner);
        // The free functions see the current layer only: the outer socket is not theirs.
        EXPECT_FALSE(LCWinsock::isOpenSocket(outerSocket));
        EXPECT_FALSE(LCWinsock::winsockStarted());
        EXPECT_EQ(LCWinsock::closesocket(outerSocket), -1);
        const int innerSocket = fetch(inner, server);
        ASSERT_GT(innerSocket, 0);
        EXPECT_TRUE(LCWinsock::isOpenSocket(innerSocket));
        ASSERT_TRUE(server.waitForRequests(2, 5s));
    }
    // The inner layer's connection went with it; the outer one is untouched and current again.
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    EXPECT_EQ(&LCWinsock::SocketLayer::current(), &outer);
    EXPECT_TRUE(LCWinsock::isOpenSocket(outerSocket));
    EXPECT_TRUE(LCWinsock::winsockStarted());
    EXPECT_EQ(server.clientCloseCount(), 1);
}

TEST(SocketLayer, ANewSearchTakesTheFetchOverFromTheOneBefore)
{
    HttpTestServer server(heldOpen);
    LCWinsock::SocketLayer layer;
    const LCWinsock::SocketLayer::FetchHold first = layer.takeOverFetch();
    EXPECT_FALSE(first.replaced());
    layer.hSock = fetch(layer, server);
    ASSERT_GT(layer.hSock, 0);
    const int firstSocket = layer.hSock;

    const LCWinsock::SocketLayer::FetchHold second = layer.takeOverFetch();
    EXPECT_TRUE(first.replaced());
    EXPECT_FALSE(second.replaced());
    EXPECT_EQ(layer.hSock, 0);
    EXPECT_FALSE(layer.isOpenSocket(firstSocket));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
}
