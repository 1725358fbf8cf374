// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace support {

// A one-second FLV with picture (320x240, 25 fps) and sound, made by ffmpeg once per test
// program; empty when ffmpeg is missing.
const std::string& flvFixture();

// A larger one, about a quarter of a megabyte (three seconds of 640x480 at a high quality),
// for what must show its progress in tenths of a megabyte; empty when ffmpeg is missing.
const std::string& largerFlvFixture();

} // namespace support
