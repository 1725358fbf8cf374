// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace lookup {

// The cut rule of the list entry: a value is the text between a start marker and the first
// end marker after it. Positions here are 0-based indexes into the page text.

// Index of the first character after the first `marker` at or after `from`, or -1 when the
// marker does not occur there.
int positionAfter(const QString& text, const QString& marker, int from = 0);

// Index of the first `marker` at or after `from`, or -1.
int positionOf(const QString& text, const QString& marker, int from = 0);

// Like positionOf, but ASCII letters match without regard to case. Only ASCII letters are
// folded, so every other character keeps its place and its length (a lower-cased copy of a
// Turkish page could grow: "İ" lowers to two characters in full case mapping).
int positionOfIgnoringAsciiCase(const QString& text, const QString& marker, int from = 0);

// The text between `start` (inclusive) and `end` (exclusive) when both are found (not -1).
std::optional<QString> between(const QString& text, int start, int end);

// The text after the first `startMarker` up to the first `endMarker` after it; nothing when
// either marker is missing.
std::optional<QString> cut(
    const QString& text, const QString& startMarker, const QString& endMarker);

} // namespace lookup
