// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Why a row of the download list failed: the queue finds it out at the point of failure and
// the window turns it into a short text in the interface language.
enum class FailureKind {
    ServerRefused, // the server answered with an error status (statusCode)
    NoAnswer, // no answer from the server, or the body stopped coming (stalled)
    CutShort, // the transfer broke off and could not be continued
    WriteFailed, // the disk is full, or the download file cannot be written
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

// How a transfer of the download control ended without completing, as the queue saw it at
// the moment the control raised its failure code.
struct TransferEnd {
    int code = 0; // the control's DLECode
    int responseStatus = 0; // the status of the answer received (or of the redirect that
                            // could not be followed), 0 without one
    bool timedOut = false; // a bound of the transfer ran out (no head in time, a stalled body)
    bool fileFault = false; // the download file could not be created or took fewer bytes
                            // than arrived
};

// The reason a transfer's end gives. A refusal names its status; a head that never came, a
// missing connection and a stalled body count as no answer; a body that broke off is cut
// short, unless the file refused to take it.
RowFailure transferFailure(const TransferEnd& end);
