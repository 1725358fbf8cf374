// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/RowFailure.h"

namespace queue {

namespace {

// Turns the end of a transfer into the reason a failed row shows. One threshold, 300, marks an
// answer as a refusal, and transferFailure applies it to heads that were read and to heads that
// could not be.
constexpr int kFirstRefusingStatus = 300;

} // namespace

bool isRefusingStatus(int status)
{
    return status >= kFirstRefusingStatus;
}

RowFailure transferFailure(const download::TransferEnd& end)
{
    using Kind = download::TransferEnd::Kind;
    switch (end.kind) {
    case Kind::Refused:
        return { FailureKind::ServerRefused, end.status };
    case Kind::HeadRead:
    case Kind::BadHead:
        // An error answer is a refusal whatever else is wrong with it.
        if (isRefusingStatus(end.status))
            return { FailureKind::ServerRefused, end.status };
        // With a status below 300, say 200, an unreadable head gives BadAnswer and a readable one
        // CutShort.
        return { end.kind == Kind::BadHead ? FailureKind::BadAnswer : FailureKind::CutShort };
    case Kind::NoConnection:
    case Kind::NoHead:
    case Kind::Stalled:
    case Kind::Empty:
        return { FailureKind::NoAnswer };
    case Kind::TooManyRedirects:
        return { FailureKind::TooManyRedirects };
    case Kind::RedirectNotHttp:
        return { FailureKind::RedirectNotHttp };
    case Kind::WriteFailed:
        return { FailureKind::WriteFailed };
    case Kind::NoDiskSpace:
        return { FailureKind::NoDiskSpace };
    // Listing these kinds instead of writing a default lets the compiler warn when a new Kind is
    // not handled.
    case Kind::None:
    case Kind::Complete:
    case Kind::Cancelled:
    case Kind::Cut:
    case Kind::Miscounted:
    case Kind::ResumeRefused:
    case Kind::ResumeFileMissing:
    case Kind::ResumeNotSupported:
        break;
    }
    return { FailureKind::CutShort };
}

} // namespace queue
