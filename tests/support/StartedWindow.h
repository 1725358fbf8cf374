// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the widget test programs only: the queue's tests run without widgets.

#include "app/DownloadListView.h"
#include "app/frmMain2.h"
#include "queue/FlexGrid.h"
#include "support/TestServices.h"
#include "support/WindowAccess.h"

namespace support {

// The main window as its start leaves it (off screen in the test program). Closing it does
// not end the test program: `ended` records that it would have.
struct StartedWindow {
    explicit StartedWindow(const app::Services& services = support::testServices())
        : window(services)
    {
        window.endProgram = [this] { ended = true; };
        loaded = window.Form_Load();
    }
    StartedWindow(const StartedWindow&) = delete;
    StartedWindow& operator=(const StartedWindow&) = delete;

    queue::FlexGrid& list() { return support::ui(window).MSFlexGrid1->grid(); }
    QString cell(int row, int column) const
    {
        return support::ui(window).MSFlexGrid1->grid().TextMatrix(row, column);
    }

    app::frmMain2 window;
    bool loaded = false;
    bool ended = false;
};

} // namespace support
