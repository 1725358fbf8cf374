// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WindowFields.h"
#include "queue/QueueHost.h"

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace progressbar {
class XP_ProgressBar;
}

namespace app {

class DownloadListView;

// The parts of the window the download queue works on, handed in by the window.
struct QueueParts {
    const WindowFields& fields; // the texts of the language
    progressbar::XP_ProgressBar& XP_ProgressBar1; // the bar under the list
    DownloadListView& MSFlexGrid1; // the list, scrolled to a starting row
    QFrame& Picture2; // the status panel
    QLabel& lblStatus; // the status line in it
    QPushButton& Command1; // the add button, enabled while a found video waits
    std::function<void(int n)> bekle; // the window's pause
};

// The download queue's view of the main window: the current language's status texts, the
// window's pause, the list, the progress bar under it and the status line.
class WindowQueueHost : public queue::QueueHost {
public:
    explicit WindowQueueHost(QueueParts parts)
        : parts_(std::move(parts))
    {
    }

    QString convertingText() const override;
    QString finishedText() const override;
    QString failedText(const queue::RowFailure& failure) const override;
    QString resumingText() const override;
    QString waitingText() const override;
    QString cancelledText() const override;
    QChar decimalSign() const override;
    void bekle(int n) override;
    void showProgress(int percent) override;
    void showRowStarting(int row) override;
    void showEncoderMissing(bool missing) override;
    void showFailure(const queue::RowFailure& failure) override;
    void hideFailure() override;

private:
    // A message of the queue's on the status line, and whether the status panel was hidden
    // before it showed the panel for it.
    struct Shown {
        QString text;
        bool panelWasHidden = false;
    };
    void putUp(std::optional<Shown>& slot, const QString& text);
    // Clears the status line and gives the panel back its earlier state, when the line still
    // shows that message.
    void takeDown(std::optional<Shown>& slot);

    QueueParts parts_;
    std::optional<Shown> encoderWarning_;
    std::optional<Shown> failure_;
};

} // namespace app
