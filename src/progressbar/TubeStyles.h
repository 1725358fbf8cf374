// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progressbar/ProgressBarLook.h"

class QPainter;

namespace progressbar {

// The default styles: 0 (segments), 1 (a continuous tube) and 2 (three moving blocks), each
// horizontal or vertical, inside the XP frame. Any style outside 3 to 9 draws as these do.
void paintTube(QPainter& dc, const ProgressBarLook& look, int w, int h);

// The XP-looking frame of the default styles and style 9, corner pixels included.
void paintXpFrame(QPainter& dc, int w, int h);

} // namespace progressbar
