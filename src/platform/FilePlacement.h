// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// Giving a finished file its name without ever taking the name from another file: whatever
// bears the name already (a file, a folder, a link, even one that leads nowhere) stays as it
// is, and the caller picks another name.

enum class Placement {
    Placed, // `to` names the file now; `from` is gone
    NameTaken, // something bears the name `to`; nothing changed
    OtherFileSystem, // `to` lies on another file system: the file must be copied there
    Unsupported, // the file system can do neither step safely; nothing changed
    Failed, // another error (a missing folder, no permission); nothing changed
};

// One rename that never replaces (renameat2 with RENAME_NOREPLACE).
Placement renameWithoutReplacing(const QString& from, const QString& to);
// A second name made with link(), which never replaces either, then the first name removed.
// Should the removal fail, the file keeps both names and counts as placed.
Placement linkWithoutReplacing(const QString& from, const QString& to);
// The rename, and where the file system does not offer it, the link.
Placement placeWithoutReplacing(const QString& from, const QString& to);

} // namespace platform
