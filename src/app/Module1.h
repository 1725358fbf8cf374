// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace platform {
class MessageBoxes;
}

namespace app {

// The file module: whole-file reading for the link pick-up.
namespace Module1 {

// How the module opens a file, by its native path: a descriptor for reading (the module
// closes it), or -1 when the file cannot be opened. On the machine it is
// platform::openPlainFileForReading: no link is followed and only a plain file is taken.
using FileOpener = std::function<int(const QString& nativePath)>;

// The whole file as text: UTF-8 when the bytes are valid UTF-8, else Windows-1254 (the
// Turkish ANSI code page the handing program may write in). A missing file shows the
// "Sorry" box in `boxes` and gives "". The file is opened through `openFile`. Failures while
// opening and reading follow the module's rule: the first one is passed over, a second one
// in the same call shows the "Error" box, and the call gives what it has read (normally "").
QString ReadFileText(
    const QString& path, platform::MessageBoxes& boxes, const FileOpener& openFile);

// True when the path names a file whose length can be read (any length, 0 included); false
// for a missing path, a folder, or a device or pipe, which cannot be read as a whole file.
bool FileIsPresent(const QString& path);

// Files larger than this are not read: their text could not be held. Reading one fails as
// running out of memory does.
constexpr qint64 kLargestReadableFile = 64 * 1024 * 1024;

} // namespace Module1

} // namespace app
