// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window, or the window object ending, drops a page fetch that is still waiting
// for its reply and shuts the network layer down.

#include "app/frmMain2.h"

#include "lookup/LCWinsock.h"
#include "support/HttpTestServer.h"
#include "support/TestServices.h"
#include "support/WindowAccess.h"

#include <gtest/gtest.h>

using namespace app;

using support::fields;
using support::socketLayer;

using namespace std::chrono_literals;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

int startFetch(const HttpTestServer& server)
{
    return lookup::LCWinsock::SendHttpRequest(
        QString::fromStdString(server.url("/page")), QStringLiteral("GET"), [] {}, QString(),
        QString(), support::testServices().pageFetch);
}

} // namespace

TEST(PageFetchClose, ClosingTheWindowDropsTheRunningFetch)
{
    HttpTestServer server([](const Request&) { return Reply::never(); });
    bool ended = false;
    frmMain2 window { support::testServices() };
    window.endProgram = [&ended] { ended = true; };
    socketLayer(window).hSock = startFetch(server);
    ASSERT_GT(socketLayer(window).hSock, 0);
    ASSERT_TRUE(server.waitForRequests(1, 5s));

    window.show();
    window.close();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(socketLayer(window).hSock));
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
}

TEST(PageFetchClose, EndOfTheWindowObjectDropsTheRunningFetch)
{
    HttpTestServer server([](const Request&) { return Reply::never(); });
    int socket = 0;
    {
        frmMain2 window { support::testServices() };
        window.endProgram = [] {};
        socketLayer(window).hSock = socket = startFetch(server);
        ASSERT_GT(socket, 0);
        ASSERT_TRUE(server.waitForRequests(1, 5s));
    }
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(socket));
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
}
