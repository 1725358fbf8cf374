// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BoundedChild.h"

#include <QProcessEnvironment>
#include <QString>

namespace platform {

// How the page renderer is run: where it lies, what it may use, what it sees.

// What one page may cost the renderer: wall-clock time on the caller's clock, its own
// processor time and its address space.
struct PageRendererLimits {
    static constexpr qint64 kMilliseconds = 8000;
    static constexpr int kProcessorSeconds = 4;
    static constexpr qint64 kAddressSpace = qint64(512) << 20;
};

// The bounds of one layout for a pane `width` pixels wide: the limits above, and the
// largest answer a picture of that width can take. Under AddressSanitizer the address
// space is left unbounded: the sanitizer reserves terabytes of it for its shadow memory.
ChildBounds pageRendererBounds(int width);

// The renderer never reaches a display, a session bus or a proxy.
QProcessEnvironment pageRendererEnvironment();

// Where an installed program or a build keeps the renderer, given the folder of the
// program's executable.
QString pageRendererBeside(const QString& executableFolder);

} // namespace platform
