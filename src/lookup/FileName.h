// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace lookup {

// The file name of a list entry, made from the page title. The title is outside input that
// becomes part of a path, so whatever survives here can never leave the videos folder.

// The longest base name taken from a title.
constexpr int kBaseNameLimit = 60;

// The title between "<title>" and "</title>", the tags found without regard to letter case,
// the title itself in its own case, character references left as they are. Nothing when a
// tag is missing.
std::optional<QString> pageTitle(const QString& page);

// The title without the ten characters "/", "\", ":", "?", "*", "<", ">", "|", "." and the
// double quote, and without characters that cannot stand in a file name (line breaks, tabs,
// other control characters, halves of broken surrogate pairs); then its first 60 characters.
// Blanks at its ends stay. No separator and no dot survive, so neither "/" nor ".." can
// lead the path out of its folder.
QString baseNameFromTitle(const QString& title);

// True when the base name, blanks (and other white space, such as a no-break space) at both
// ends removed, is empty: no file can be named by it.
bool isEmptyBaseName(const QString& baseName);

// Splits `path` at its last "/" or "\": fvalue "dosya" gives the part after it, any other
// text the part up to and including it; without a separator, the empty text. The blanks at
// both ends and every NUL are removed from `path` first, and the cleaned text is written back.
QString filenamexx(QString& path, const QString& fvalue);

} // namespace lookup
