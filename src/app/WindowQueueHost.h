// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "queue/QueueHost.h"

class frmMain2;

// The download queue's view of the main window: the current language's status texts, the
// window's pause, the list, the progress bar under it and the status line.
class WindowQueueHost : public QueueHost {
public:
    explicit WindowQueueHost(frmMain2& window)
        : window_(window)
    {
    }

    QString convertingText() const override;
    QString finishedText() const override;
    QString failedText(const RowFailure& failure) const override;
    QString resumingText() const override;
    void bekle(int n) override;
    void showProgress(int percent) override;
    void showRowStarting(int row) override;
    void showEncoderMissing(bool missing) override;
    void showFailure(const RowFailure& failure) override;

private:
    frmMain2& window_;
};
