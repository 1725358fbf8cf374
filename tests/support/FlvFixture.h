// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace support {

// A one-second FLV with picture (320x240, 25 fps) and sound, made by ffmpeg once per test
// program; empty when ffmpeg is missing.
const std::string& flvFixture();

} // namespace support
