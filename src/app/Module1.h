#pragma once

#include <QString>

namespace platform {
class MessageBoxes;
}

// The file module: whole-file reading for the link pick-up.
namespace Module1 {

// The whole file as text: UTF-8 when the bytes are valid UTF-8, else Windows-1254 (the
// Turkish ANSI code page the handing program may write in). A missing file shows the
// "Sorry" box in `boxes` and gives "". Failures while opening and reading follow the
// module's rule: the first one is passed over, a second one in the same call shows the
// "Error" box, and the call gives what it has read (normally "").
QString ReadFileText(const QString& path, platform::MessageBoxes& boxes);

// True when the path names a file whose length can be read (any length, 0 included); false
// for a missing path, a folder, or a device or pipe, which cannot be read as a whole file.
bool FileIsPresent(const QString& path);

// Files larger than this are not read: their text could not be held. Reading one fails as
// running out of memory does.
constexpr qint64 kLargestReadableFile = 64 * 1024 * 1024;

// Tests make the open or the read of the file fail, as a file that its writer still holds
// does on some systems. Both false restores normal reading.
void setFileFaultsForTesting(bool failOpen, bool failRead);

} // namespace Module1
