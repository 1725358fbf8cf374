// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"
#include "queue/RowFailure.h"

#include <QtGlobal>

#include <optional>

namespace queue {

class MoveIntoPlace;

// Everything the queue knows about the row in progress, and nothing about any other: made
// when the queue starts a row, reached by the control's handlers through the queue's one
// pointer to it, and gone when the row ends. A new row starts from a new object, so nothing
// of the row before it leaks into it and nothing is reset by hand.
struct RunningRow {
    explicit RunningRow(int number)
        : row(number)
    {
    }

    const int row;
    // The download file at the row's name is this row's own (the control made it); only then
    // may a failure remove it.
    bool downloadStarted = false;
    // The answer announced its length: the row shows a percentage. Without one it shows how
    // much has arrived.
    bool lengthKnown = false;
    // The answer came over HTTP/1.1 with a length: a transfer that breaks off may be
    // continued with a range request.
    bool resumable = false;

    // What the row shows now: the status and the bar are touched only when that changes.
    std::optional<int> shownPercent;
    qint64 shownTenths = -1; // tenths of a megabyte shown while the length is unknown
    // The control's last count of bytes held, and the spacing of the message passes while
    // chunks come from a buffer that never runs dry.
    qint64 received = 0;
    int chunksSinceMessagePass = 0;
    qint64 receivedAtMessagePass = 0;

    // The completion handler has run: the download was whole, and `failure` says whether the
    // conversion and the move went wrong (nothing when the video is in place).
    bool completed = false;
    std::optional<RowFailure> failure;

    // The copy of the finished video onto another file system, while it runs.
    MoveIntoPlace* move = nullptr;
    // The video is in its folder: from here on nothing of the row is undone.
    bool placed = false;
    // The user cancelled the row: it ends at the next point that can end it, its own files
    // removed, unless its video is in place by then.
    bool cancelled = false;
    // Called by the cancel: stops the row's encoder, while it runs.
    platform::WakeUp stopEncoder;
};

} // namespace queue
