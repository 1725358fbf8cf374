// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace download {

// How the download control's last transfer went, as the control knew it at the moment it
// raised its outcome: filled where each code is raised, so a host reads what happened
// instead of guessing it from the events, the request or the disk afterwards.
struct TransferEnd {
    enum class Kind {
        None, // no transfer yet
        HeadRead, // GetFileInformation has the head; the body waits for DownLoad
        Complete, // the body is in the file (DLComplete)
        Cancelled, // a cancel request was honoured (code 4)
        NoConnection, // the online check found no connection (code 5)
        Refused, // the server answered 401, 403 or 404 (codes 401, 403 and 2), or a proxy
                 // would not open the tunnel to an https address (code 3; status is its answer)
        NoHead, // no response head: no server reached, or no head in time (code 3)
        TooManyRedirects, // more redirects than the transfer follows, or a loop (code 3)
        RedirectNotHttp, // a redirect to an address that is not http or https (code 3)
        BadHead, // a head the control cannot use: a Content-Length that is no number (code 3)
        Stalled, // the body stopped coming, or only trickled (code 1)
        Cut, // the body broke off before its end (code 1)
        Empty, // the answer had no body at all (code 1)
        Miscounted, // the rate or the time left could not be worked out (code 1)
        WriteFailed, // the target file could not be made or written (code 1)
        NoDiskSpace, // the file does not fit on the disk, or the disk filled up (code 1)
        ResumeRefused, // a resume's answer was not the missing part of the file (code 1)
        ResumeFileMissing, // a resume without its partial file (code 6)
        ResumeNotSupported, // a resume of a server that cannot do it (code 7)
    };

    Kind kind = Kind::None;
    int code = 0; // the DLECode raised, 0 when none was
    int status = 0; // the status code of the final answer, 0 without one
    int unfollowedRedirect = 0; // the status of a redirect that was not followed, else 0
    bool timedOut = false; // a bound of the request ran out (connect, head, stalled body)
    bool http11 = false; // the answer's status line names HTTP/1.1: a range request may follow
    qint64 length = 0; // the length the answer announced; 0 when it announced none
    qint64 held = 0; // the bytes the target file holds

    bool failed() const
    {
        return kind != Kind::None && kind != Kind::HeadRead && kind != Kind::Complete;
    }
};

} // namespace download
