// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Services.h"
#include "app/frmMain2.h"
#include "platform/widgets/ModalMessageBoxes.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnic"));
    // Wayland desktops match the window to the installed desktop entry (name, icon) by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.tarnic"));

    platform::ModalMessageBoxes boxes;
    app::frmMain2 window(app::desktopServices(boxes));
    if (!window.Form_Load())
        return 0; // another copy runs: end silently
    window.show();
    return app.exec();
}
