// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/RowFailure.h"

#include <gtest/gtest.h>

using namespace queue;

namespace {

using Kind = download::TransferEnd::Kind;

// Checks, without any network, how the recorded end of a transfer becomes the failure that a queue
// row shows. endOf builds an end value by hand, the table pairs each value with the kind and
// status code transferFailure must return, and one loop compares them. The table also fixes when
// the server's status reaches the row: with ServerRefused it is passed on, and with the other
// kinds the expected code is 0. The last test checks the limit that isRefusingStatus draws.
download::TransferEnd endOf(Kind kind, int status = 0, bool timedOut = false)
{
    download::TransferEnd end;
    end.kind = kind;
    end.status = status;
    end.timedOut = timedOut;
    return end;
}

// What the download control recorded of a transfer's end names the reason a row gives.
TEST(RowFailure, ATransfersEndNamesItsReason)
{
    struct Case {
        const char* name;
        download::TransferEnd end;
        FailureKind kind;
        int statusCode;
    };
    // The kind of end does not settle the reason by itself. BadHead with 500 must give
    // ServerRefused and 500, while BadHead with 200 must give BadAnswer and 0, so the status has
    // to be looked at first.
    const Case cases[] = {
        { "404", endOf(Kind::Refused, 404), FailureKind::ServerRefused, 404 },
        { "401", endOf(Kind::Refused, 401), FailureKind::ServerRefused, 401 },
        { "403", endOf(Kind::Refused, 403), FailureKind::ServerRefused, 403 },
        { "an error page with a length", endOf(Kind::HeadRead, 503), FailureKind::ServerRefused,
            503 },
        { "a redirect that came as the answer", endOf(Kind::HeadRead, 302),
            FailureKind::ServerRefused, 302 },
        { "an error answer with a length that is no number", endOf(Kind::BadHead, 500),
            FailureKind::ServerRefused, 500 },
        { "a good answer with a length that is no number", endOf(Kind::BadHead, 200),
            FailureKind::BadAnswer, 0 },
        { "no head in time", endOf(Kind::NoHead, 0, true), FailureKind::NoAnswer, 0 },
        { "no server", endOf(Kind::NoHead), FailureKind::NoAnswer, 0 },
        { "no connection", endOf(Kind::NoConnection), FailureKind::NoAnswer, 0 },
        { "a stalled body", endOf(Kind::Stalled, 200, true), FailureKind::NoAnswer, 0 },
        { "an empty answer", endOf(Kind::Empty, 200), FailureKind::NoAnswer, 0 },
        { "too many redirects", endOf(Kind::TooManyRedirects), FailureKind::TooManyRedirects, 0 },
        { "a redirect to ftp", endOf(Kind::RedirectNotHttp), FailureKind::RedirectNotHttp, 0 },
        { "a body cut short", endOf(Kind::Cut, 200), FailureKind::CutShort, 0 },
        { "a resume answered with the whole file", endOf(Kind::ResumeRefused, 200),
            FailureKind::CutShort, 0 },
        { "a resume refused", endOf(Kind::ResumeRefused, 416), FailureKind::CutShort, 0 },
        { "a resume without its file", endOf(Kind::ResumeFileMissing), FailureKind::CutShort, 0 },
        { "a cancelled transfer", endOf(Kind::Cancelled, 200), FailureKind::CutShort, 0 },
        { "a write that failed", endOf(Kind::WriteFailed, 200), FailureKind::WriteFailed, 0 },
        { "a disk without room", endOf(Kind::NoDiskSpace, 200), FailureKind::NoDiskSpace, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowFailure failure = transferFailure(c.end);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.statusCode, c.statusCode);
        // The conversion must leave the kept file empty for each kind, including the ends that
        // break off in the middle of a body.
        EXPECT_TRUE(failure.keptFile.isEmpty());
    }
}

TEST(RowFailure, AnAnswerFrom300OnIsNoVideo)
{
    // 299 and 300 lie on either side of the limit. 999 shows there is no upper bound, and 0, the
    // status of an end without an answer, must not count as a refusal.
    for (const int status : { 300, 302, 404, 500, 999 })
        EXPECT_TRUE(isRefusingStatus(status)) << status;
    for (const int status : { 0, 200, 206, 299 })
        EXPECT_FALSE(isRefusingStatus(status)) << status;
}

} // namespace
