// SPDX-License-Identifier: GPL-3.0-or-later
// What the search reads of a reply besides its player: the status, where a redirect leads,
// and why a reply without a player fails.

#include "lookup/PageReply.h"

#include <gtest/gtest.h>

using lookup::SearchFailure;

TEST(PageReply, StatusOfTheStatusLine)
{
    struct Case {
        const char* reply;
        int status;
    } const cases[] = {
        { "HTTP/1.0 404 Not Found\r\n\r\n", 404 },
        { "HTTP/1.1 301 Moved\nLocation: /x\n\n", 301 },
        { "HTTP/1.0 200", 200 },
        { "<html>HTTP/1.0 404</html>", 0 }, // not at the start
        { "http/1.0 404 Not Found\r\n\r\n", 0 },
        { "HTTP/1.0 4x4 Odd\r\n\r\n", 0 },
        { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup::replyStatus(QString::fromLatin1(c.reply)), c.status) << c.reply;
}

TEST(PageReply, WhereARedirectLeads)
{
    struct Case {
        const char* what;
        const char* reply;
        const char* address;
        const char* target; // nullptr: not followed
    } const cases[] = {
        { "http to https",
            "HTTP/1.0 301 Moved\r\nLocation: https://www.youtube.com/watch?v=1\r\n\r\n",
            "www.youtube.com/watch?v=1", "https://www.youtube.com/watch?v=1" },
        { "a path on the same host", "HTTP/1.1 302 Found\r\nlocation:   /yeni?a=1  \r\n\r\nbody",
            "http://h.test:8080/eski", "http://h.test:8080/yeni?a=1" },
        { "https to http", "HTTP/1.0 307 Temporary\r\nLocation: http://h.test/x\r\n\r\n",
            "https://h.test/y", "http://h.test/x" },
        { "303 and 308 count too", "HTTP/1.0 308 Permanent\nLocation: x2\n\n", "http://h.test/a/x1",
            "http://h.test/a/x2" },
        { "a head cut off after the Location", "HTTP/1.0 301 Moved\r\nLocation: /z\r\n",
            "http://h.test/", "http://h.test/z" },
        { "a blank in the path is escaped", "HTTP/1.0 301 Moved\r\nLocation: /a b\r\n\r\n",
            "http://h.test/", "http://h.test/a%20b" },
        // A fragment names a place in the page; it is never sent, and a blank in it would
        // break the request line.
        { "a fragment is left out", "HTTP/1.0 301 Moved\r\nLocation: /a?q=1#x y\r\n\r\n",
            "http://h.test/", "http://h.test/a?q=1" },
        { "ftp is not followed", "HTTP/1.0 301 Moved\r\nLocation: ftp://h.test/x\r\n\r\n",
            "http://h.test/", nullptr },
        { "a file is not followed", "HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n",
            "http://h.test/", nullptr },
        { "no Location", "HTTP/1.0 301 Moved\r\n\r\n", "http://h.test/", nullptr },
        { "a Location in the body only", "HTTP/1.0 301 Moved\r\n\r\nLocation: /x\r\n",
            "http://h.test/", nullptr },
        { "300 is not a redirect", "HTTP/1.0 300 Choices\r\nLocation: /x\r\n\r\n", "http://h.test/",
            nullptr },
        { "a page", "HTTP/1.0 200 OK\r\nLocation: /x\r\n\r\n", "http://h.test/", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> target
            = lookup::redirectOf(QString::fromLatin1(c.reply), QString::fromLatin1(c.address));
        if (!c.target)
            EXPECT_FALSE(target.has_value()) << target->toStdString();
        else
            EXPECT_EQ(target.value_or(QStringLiteral("(none)")), QString::fromLatin1(c.target));
    }
}

TEST(PageReply, WhyAReplyWithoutAPlayerFails)
{
    struct Case {
        const char* reply;
        SearchFailure kind;
        int status;
    } const cases[] = {
        { "", SearchFailure::NoAnswer, 0 },
        { "     ", SearchFailure::NoAnswer, 0 },
        { "HTTP/1.0 200 OK\r\n\r\n<html></html>", SearchFailure::NoPlayer, 0 },
        { "<html>no head at all</html>", SearchFailure::NoPlayer, 0 },
        { "HTTP/1.0 404 Not Found\r\n\r\n", SearchFailure::ServerRefused, 404 },
        { "HTTP/1.1 503 Busy\r\n\r\n", SearchFailure::ServerRefused, 503 },
        { "HTTP/1.0 301 Moved\r\nLocation: /x\r\n\r\n", SearchFailure::ServerRefused, 301 },
    };
    for (const Case& c : cases) {
        const lookup::SearchFailureReason reason
            = lookup::replyFailureReason(QString::fromLatin1(c.reply));
        EXPECT_EQ(reason.kind, c.kind) << c.reply;
        EXPECT_EQ(reason.status, c.status) << c.reply;
    }
}

TEST(PageReply, WhyAFailedConnectHasNoPage)
{
    using lookup::LCWinsock::ConnectFailure;
    struct Case {
        lookup::LCWinsock::ConnectError error;
        SearchFailure kind;
        int status;
    } const cases[] = {
        { { ConnectFailure::NameNotFound }, SearchFailure::NameNotFound, 0 },
        { { ConnectFailure::Refused }, SearchFailure::ConnectionRefused, 0 },
        { { ConnectFailure::TimedOut }, SearchFailure::NoAnswer, 0 },
        { { ConnectFailure::ProxyRefused, 407 }, SearchFailure::ServerRefused, 407 },
        { { ConnectFailure::CertificateRefused, 0, 62 }, SearchFailure::CertificateRefused, 0 },
        { { ConnectFailure::SecureChannelFailed }, SearchFailure::SecureConnectionFailed, 0 },
        { { ConnectFailure::BadAddress }, SearchFailure::Unknown, 0 },
    };
    for (const Case& c : cases) {
        const lookup::SearchFailureReason reason = lookup::connectFailureReason(c.error);
        EXPECT_EQ(reason.kind, c.kind) << int(c.error.failure);
        EXPECT_EQ(reason.status, c.status) << int(c.error.failure);
    }
}
