// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/RowFailure.h"

namespace {

// The control's failure codes (besides the refusals 401 and 403, which are status codes).
constexpr int kBrokenTransfer = 1;
constexpr int kNotFound = 2;
constexpr int kHeadFailed = 3;
constexpr int kNoConnection = 5;

// A final answer from 300 on (an error, or a redirect that could not be followed) refuses.
constexpr int kFirstRefusingStatus = 300;
constexpr int kFirstErrorStatus = 400;

} // namespace

RowFailure transferFailure(const TransferEnd& end)
{
    switch (end.code) {
    case kBrokenTransfer:
        // The body broke off. The status of a resume's answer does not count: a server that
        // will not send the missing part has cut the file short all the same.
        if (end.fileFault)
            return { FailureKind::WriteFailed };
        return { end.timedOut ? FailureKind::NoAnswer : FailureKind::CutShort };
    case kNotFound:
        return { FailureKind::ServerRefused, 404 };
    case kHeadFailed:
        // An error answer without a usable length is still a refusal, and so is a redirect
        // that leads nowhere the transfer may follow.
        if (end.responseStatus >= kFirstRefusingStatus)
            return { FailureKind::ServerRefused, end.responseStatus };
        return { FailureKind::NoAnswer };
    case kNoConnection:
        return { FailureKind::NoAnswer };
    default:
        if (end.code >= kFirstErrorStatus)
            return { FailureKind::ServerRefused, end.code };
        return { FailureKind::CutShort }; // a resume the control could not start
    }
}
