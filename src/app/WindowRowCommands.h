// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/RowMenu.h"

class frmMain2;

// The row commands on the main window: the list and the queue for a row's state, the
// desktop's opener and file manager for a finished video, the status line for what could
// not be done, the clipboard for the page address.
class WindowRowCommands : public RowCommands {
public:
    explicit WindowRowCommands(frmMain2& window)
        : window_(window)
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
    void showOnStatusLine(const char* table) const;

    frmMain2& window_;
};
