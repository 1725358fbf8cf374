// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBoxes.h"

namespace platform {

// Shows each box as a modal QMessageBox over the active window; the program's main makes
// one for the program's whole run and hands it to the window.
class ModalMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, BoxIcon icon, const QString& title) override;
};

} // namespace platform
