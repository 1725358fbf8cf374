// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the widget test programs and the benchmarks only: the one door into the main window.
// Tests drive its controls as a user would, read its window-level fields and reach the
// helpers it keeps to itself; the window's own code hands each helper what it uses instead.

#include "app/WindowSearchHost.h"
#include "app/frmMain2.h"

namespace app {
class DataArrivalBox;
class RowMenu;
class WindowQueueHost;
} // namespace app

namespace support {

struct WindowAccess {
    static app::WindowControls& controls(app::frmMain2& window) { return window.ui_; }
    static const app::WindowControls& controls(const app::frmMain2& window) { return window.ui_; }
    static app::WindowFields& fields(app::frmMain2& window) { return window.fields_; }
    static const app::WindowFields& fields(const app::frmMain2& window) { return window.fields_; }
    static app::DataArrivalBox& replyBox(app::frmMain2& window) { return *window.replyBox_; }
    static lookup::ReplyReceiver& replyReceiver(app::frmMain2& window)
    {
        return *window.replyReceiver_;
    }
    static app::WindowQueueHost& queueHost(app::frmMain2& window) { return *window.queueHost_; }
    static lookup::LCWinsock::SocketLayer& socketLayer(app::frmMain2& window)
    {
        return window.socketLayer_;
    }
    static app::RowMenu& rowMenu(app::frmMain2& window) { return *window.rowMenu_; }
    // The search's view of the window, as the search button makes it.
    static app::WindowSearchHost searchHost(app::frmMain2& window)
    {
        return app::WindowSearchHost({ window.searchRow(), window.fields_, window.socketLayer_,
                                         *window.replyBox_, *window.replyReceiver_ },
            window.services_);
    }
};

// The window's controls, each under its objectName.
inline app::WindowControls& ui(app::frmMain2& window)
{
    return WindowAccess::controls(window);
}
inline const app::WindowControls& ui(const app::frmMain2& window)
{
    return WindowAccess::controls(window);
}

// The window-level fields: the texts of the language, the latest entry's stamp.
inline app::WindowFields& fields(app::frmMain2& window)
{
    return WindowAccess::fields(window);
}
inline const app::WindowFields& fields(const app::frmMain2& window)
{
    return WindowAccess::fields(window);
}

// The page fetch's socket layer, which keeps hSock, the socket of the running fetch.
inline lookup::LCWinsock::SocketLayer& socketLayer(app::frmMain2& window)
{
    return WindowAccess::socketLayer(window);
}

// The reply box's text, which the page fetch collects and the list entry reads.
inline app::DataArrivalBox& replyBox(app::frmMain2& window)
{
    return WindowAccess::replyBox(window);
}

} // namespace support
