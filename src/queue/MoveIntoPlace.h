#pragma once

#include <QString>

// Puts the file at `source` at `target` (both native paths), so that the target is replaced
// only by a complete file and a failure leaves every existing file as it was:
// - on one file system, one rename: nothing is copied, and the target switches from the old
//   file to the new one in a single step;
// - across file systems, a copy into a temporary file of its own in the target's folder,
//   renamed over the target once whole (QSaveFile); the source stays.
// Nothing but that temporary file is ever deleted. True when the target holds the file.
bool moveIntoPlace(const QString& source, const QString& target);
