// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// Shell open: web and mailto addresses are opened as they are, anything else is taken as a
// file or folder (a Windows-form path is mapped first) and opened as a file URL.
// Returns false when the desktop could not open it.
bool ShellOpen(const QString& target);

} // namespace platform
