// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace app {

// The window's pictures, drawn in code so the program ships no image files of others.
namespace Pictures {

QIcon applicationIcon();
QPixmap banner(const QSize& size);
// Flags of the five interface languages, by language index (Turkish ... English).
QPixmap flag(int languageIndex, const QSize& size);
QPixmap footerIcon(int kind, const QSize& size); // 0 film reel, 1 folder
QCursor linkPointer();

} // namespace Pictures

} // namespace app
