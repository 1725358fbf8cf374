// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real window in a benchmark: started as a user starts it and shown, and a row's status
// texts as the list writes them.

#include "app/DownloadListView.h"
#include "app/frmMain2.h"
#include "lookup/LCWinsock.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "support/StartedWindow.h"
#include "support/WindowAccess.h"

#include <functional>

namespace bench {

// The window after its start with `services`, shown (when the start went well). A search's
// socket and the socket layer are shut down before the window goes, as the program's end does.
struct ShownWindow : support::StartedWindow {
    explicit ShownWindow(const app::Services& services)
        : support::StartedWindow(services)
    {
        if (loaded)
            window.show();
    }
    ~ShownWindow()
    {
        if (support::socketLayer(window).hSock > 0)
            lookup::LCWinsock::closesocket(support::socketLayer(window).hSock);
        lookup::LCWinsock::CloseWinsock();
    }
};

// Hands every status text written into `row` to `onStatus` while it lives.
class RowStatusWatch {
public:
    RowStatusWatch(
        queue::FlexGrid& grid, int row, std::function<void(const QString& text)> onStatus)
    {
        connection_ = QObject::connect(&grid.model(), &queue::DownloadListModel::cellTextChanged,
            [&grid, row, onStatus = std::move(onStatus)](int written, int column) {
                if (column == queue::downloadlist::ColStatus && written == row)
                    onStatus(grid.TextMatrix(row, queue::downloadlist::ColStatus));
            });
    }
    ~RowStatusWatch() { QObject::disconnect(connection_); }
    RowStatusWatch(const RowStatusWatch&) = delete;
    RowStatusWatch& operator=(const RowStatusWatch&) = delete;

private:
    QMetaObject::Connection connection_;
};

} // namespace bench
