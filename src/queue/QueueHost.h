// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "queue/RowFailure.h"

#include <QString>

namespace queue {

// What the download queue needs of the window that hosts it. The texts are read at the
// moment they are written, so a language switch during a download or a conversion pause
// shows in the next status written.
class QueueHost {
public:
    virtual ~QueueHost() = default;

    virtual QString convertingText() const = 0;
    virtual QString finishedText() const = 0;
    // Status of a row whose download or conversion failed: the failure word and the reason,
    // short enough for the status cell. It never passes the waiting test.
    virtual QString failedText(const RowFailure& failure) const = 0;
    // Status of a row whose transfer broke off and waits for its next try.
    virtual QString resumingText() const = 0;
    // Status of a row the user tries again: it waits for its turn.
    virtual QString waitingText() const = 0;
    // Status of a row the user cancelled. It never passes the waiting test, so the row is
    // taken again only when the user tries it again.
    virtual QString cancelledText() const = 0;
    // The decimal sign of the interface language, for the amounts a row shows while a
    // stream of unknown length arrives ("4,2 MB").
    virtual QChar decimalSign() const { return QLatin1Char('.'); }

    // Passes of the message loop until nothing is pending, at most n × n.
    virtual void bekle(int n) = 0;
    // The progress bar under the list.
    virtual void showProgress(int percent) = 0;
    // The window's status line says whether the encoder is missing; a host without a status
    // line ignores it.
    virtual void showEncoderMissing(bool missing) { (void)missing; }
    // A row (its list number) is taken up now; a window scrolls it into view.
    virtual void showRowStarting(int row) { (void)row; }
    // The window's status line says why a row failed, and where a kept video lies; a host
    // without a status line ignores it.
    virtual void showFailure(const RowFailure& failure) { (void)failure; }
    // A row starts: a failure the status line still shows is an earlier row's and goes.
    virtual void hideFailure() { }
};

} // namespace queue
