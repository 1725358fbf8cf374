// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/ModalMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

// Maps the icon to Qt's, with anything but critical or warning shown as information, then stays in
// the box's own event loop until the user closes it.
void ModalMessageBoxes::show(const QString& text, BoxIcon icon, const QString& title)
{
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    if (icon == BoxIcon::Critical)
        qtIcon = QMessageBox::Critical;
    else if (icon == BoxIcon::Warning)
        qtIcon = QMessageBox::Warning;
    QMessageBox box(qtIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace platform
