// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/RowMenu.h"
#include "app/Services.h"
#include "app/WindowFields.h"
#include "platform/Texts.h"

class QFrame;
class QLabel;

namespace queue {
class DownloadQueue;
}

namespace app {

class DownloadListView;

// The parts of the window the row commands work on, handed in by the window.
struct RowCommandParts {
    const WindowFields& fields; // the language of the status line's words
    DownloadListView& MSFlexGrid1; // the list, where a row's state and video are read
    queue::DownloadQueue& queue; // cancels a row, takes a row again, knows the running row
    QFrame& Picture2; // the status panel
    QLabel& lblStatus; // the status line in it, for what could not be done
    const app::Services& services; // the desktop's opener and file manager
};

// The row commands on the main window: the list and the queue for a row's state, the
// desktop's opener and file manager for a finished video, the status line for what could
// not be done, the clipboard for the page address.
class WindowRowCommands : public RowCommands {
public:
    explicit WindowRowCommands(RowCommandParts parts)
        : parts_(std::move(parts))
    {
    }

    RowState stateOf(int row) const override;
    void cancelRow(int row) override;
    void tryRowAgain(int row) override;
    void openVideo(int row) override;
    void showInFolder(int row) override;
    void copyPageAddress(int row) override;

private:
    // The finished row's video, when it is still in the videos folder; otherwise the status
    // line says it is not, and the result is empty.
    QString videoOf(int row) const;
    void showOnStatusLine(platform::Text text) const;

    RowCommandParts parts_;
};

} // namespace app
