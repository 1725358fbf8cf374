// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace app {

// What a row of the download list is doing, as far as the user's commands on it care. The
// list keeps a row's state in its status text alone, written in the language of the moment,
// so each state is told by the texts of all five languages.
enum class RowState {
    Waiting, // taken in its turn by the queue
    Running, // the queue's row in progress: downloading, resuming, converting, moving
    Finished, // its video is in the videos folder
    Failed, // its download or conversion failed, and it said why
    Cancelled, // the user cancelled it
    Other, // a status none of these texts tells (a percentage left behind): no command acts
};

// The state of a row with this status; `running` says whether it is the queue's row in
// progress, whose status may read anything (even the waiting text, until its first report).
RowState rowState(const QString& status, bool running);

// Whether a status is the finished text, a failure (a failure word and its reason) or the
// cancelled text of one of the five languages.
bool isFinishedStatus(const QString& status);
bool isFailedStatus(const QString& status);
bool isCancelledStatus(const QString& status);

} // namespace app
