// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the widget test programs and the benchmarks only: the one door into the main window.
// Tests drive its controls as a user would, read its window-level fields and reach the
// helpers it keeps to itself; the window's own code hands each helper what it uses instead.

#include "app/WindowSearchHost.h"
#include "app/frmMain2.h"

class DataArrivalBox;
class RowMenu;
class WindowQueueHost;

namespace support {

struct WindowAccess {
    static WindowControls& controls(frmMain2& window) { return window.ui_; }
    static const WindowControls& controls(const frmMain2& window) { return window.ui_; }
    static WindowFields& fields(frmMain2& window) { return window.fields_; }
    static const WindowFields& fields(const frmMain2& window) { return window.fields_; }
    static DataArrivalBox& replyBox(frmMain2& window) { return *window.replyBox_; }
    static lookup::ReplyReceiver& replyReceiver(frmMain2& window) { return *window.replyReceiver_; }
    static WindowQueueHost& queueHost(frmMain2& window) { return *window.queueHost_; }
    static LCWinsock::SocketLayer& socketLayer(frmMain2& window) { return window.socketLayer_; }
    static RowMenu& rowMenu(frmMain2& window) { return *window.rowMenu_; }
    // The search's view of the window, as the search button makes it.
    static WindowSearchHost searchHost(frmMain2& window)
    {
        return WindowSearchHost({ window.searchRow(), window.fields_, window.socketLayer_,
                                    *window.replyBox_, *window.replyReceiver_ },
            window.services_);
    }
};

// The window's controls, each under its objectName.
inline WindowControls& ui(frmMain2& window)
{
    return WindowAccess::controls(window);
}
inline const WindowControls& ui(const frmMain2& window)
{
    return WindowAccess::controls(window);
}

// The window-level fields: the texts of the language, the latest entry's stamp.
inline WindowFields& fields(frmMain2& window)
{
    return WindowAccess::fields(window);
}
inline const WindowFields& fields(const frmMain2& window)
{
    return WindowAccess::fields(window);
}

// The page fetch's socket layer, which keeps hSock, the socket of the running fetch.
inline LCWinsock::SocketLayer& socketLayer(frmMain2& window)
{
    return WindowAccess::socketLayer(window);
}

// The reply box's text, which the page fetch collects and the list entry reads.
inline DataArrivalBox& replyBox(frmMain2& window)
{
    return WindowAccess::replyBox(window);
}

} // namespace support
