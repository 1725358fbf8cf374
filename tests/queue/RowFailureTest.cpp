// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/RowFailure.h"

#include <gtest/gtest.h>

namespace {

// The download control's failure codes, and what the queue saw of the request at that moment,
// name the reason a row gives.
TEST(RowFailure, ATransfersEndNamesItsReason)
{
    struct Case {
        const char* name;
        TransferEnd end;
        FailureKind kind;
        int statusCode;
    };
    const Case cases[] = {
        { "404", { 2, 0, false, false }, FailureKind::ServerRefused, 404 },
        { "401", { 401, 0, false, false }, FailureKind::ServerRefused, 401 },
        { "403", { 403, 0, false, false }, FailureKind::ServerRefused, 403 },
        { "an error answer without a length", { 3, 500, false, false }, FailureKind::ServerRefused,
            500 },
        { "a redirect that cannot be followed", { 3, 302, false, false },
            FailureKind::ServerRefused, 302 },
        { "no head in time", { 3, 0, true, false }, FailureKind::NoAnswer, 0 },
        { "no connection", { 3, 0, false, false }, FailureKind::NoAnswer, 0 },
        { "a good answer without a length", { 3, 200, false, false }, FailureKind::NoAnswer, 0 },
        { "the gate finds no connection", { 5, 0, false, false }, FailureKind::NoAnswer, 0 },
        { "a stalled body", { 1, 200, true, false }, FailureKind::NoAnswer, 0 },
        { "a body cut short", { 1, 200, false, false }, FailureKind::CutShort, 0 },
        // A resume the server answers with something else than the missing part.
        { "a resume refused", { 1, 416, false, false }, FailureKind::CutShort, 0 },
        { "a resume without its file", { 6, 0, false, false }, FailureKind::CutShort, 0 },
        { "a write that failed", { 1, 200, false, true }, FailureKind::WriteFailed, 0 },
        { "a write that failed as the body stalled", { 1, 200, true, true },
            FailureKind::WriteFailed, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowFailure failure = transferFailure(c.end);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.statusCode, c.statusCode);
        EXPECT_TRUE(failure.keptFile.isEmpty());
    }
}

} // namespace
