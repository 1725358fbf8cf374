// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/TransferEnd.h"

#include <QString>

namespace queue {

// Why a row of the download list failed: the queue finds it out at the point of failure and
// the window turns it into a short text in the interface language.
enum class FailureKind {
    ServerRefused, // the server answered with an error status (statusCode)
    NoAnswer, // no answer from the server, or the body stopped coming (stalled)
    TooManyRedirects, // the server sent the request on more often than is followed, or in a loop
    RedirectNotHttp, // the server sent the request on to an address that is not http or https
    BadAnswer, // the server's answer could not be read (a length that is no number)
    CutShort, // the transfer broke off and could not be continued
    WriteFailed, // the download file cannot be written (a full disk among the causes)
    NoDiskSpace, // the video would not fit on the disk beside what must stay free
    NoEncoder, // no encoder is installed
    ConversionFailed, // the encoder failed or wrote no video
    ConversionTooLong, // the encoder ran past its time limit and was stopped
    CopyFailed, // the converted video could not be put into its folder; it is kept (keptFile)
    FolderRefused, // the program folder is not the user's own: nothing is downloaded into it
};

struct RowFailure {
    FailureKind kind = FailureKind::CutShort;
    int statusCode = 0; // ServerRefused: the status the server answered with
    QString keptFile = {}; // CopyFailed: where the converted video stays (native path)
};

// True for the status of an answer that is no video: an error, or a redirect that came as
// the final answer (without a Location).
bool isRefusingStatus(int status);

// The reason a transfer's end gives, as the download control recorded it. A refusal names
// its status; a head that never came, a missing connection, an empty answer and a stalled
// body count as no answer; redirects that are not followed say why; a body that broke off,
// and a resume that could not continue it, are cut short; the disk's reasons are its own.
RowFailure transferFailure(const download::TransferEnd& end);

} // namespace queue
