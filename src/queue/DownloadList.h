// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace queue {

class FlexGrid;

// The download list over its table: the only store of the queue's work. Rows are numbered
// from 1 in the order they were added (row 0 is the header) and are never removed; the row
// number is the row's identity. The list holds no state of its own, so any number of these
// views may stand over the same table.
class DownloadList {
public:
    explicit DownloadList(FlexGrid& grid)
        : grid_(grid)
    {
    }

    // Counts the header row too: the data rows are 1 to Rows() - 1, and the next row
    // appended gets the number Rows() had just before.
    int Rows() const;

    // Appends the TAB-separated text as a new last row and returns its number. Its status
    // stays empty (which counts as waiting) until markWaiting writes the waiting text.
    int AddItem(const QString& rowText);

    // Writes the waiting text into the row's status unless a status is there already: the
    // entry lets pending messages run between append and this step, and a download that
    // started and finished meanwhile must not be marked waiting again.
    void markWaiting(int row, const QString& waitingText);

    QString TextMatrix(int row, int column) const;
    void setTextMatrix(int row, int column, const QString& text);

    QString status(int row) const;
    void setStatus(int row, const QString& text);
    bool isWaiting(int row) const;

    // The lowest waiting row, or 0 when none waits.
    int firstWaitingRow() const;

    // The row's target path (folder and file name, each cell trimmed as the conversion
    // trims it) as a native path.
    QString targetOf(int row) const;
    // True when a row other than `exceptRow` has `nativeTarget` for its target path. Letter
    // case does not count: the videos folder may lie on a file system that ignores it.
    bool holdsTarget(const QString& nativeTarget, int exceptRow = 0) const;
    // The row's video went under another name than the one it was added with: its file name
    // cell and the first line of its description name the file as it now is.
    void setTargetFileName(int row, const QString& fileName);

    // The header of a language: its fields name columns 0 to 9; columns 10 and 11 keep theirs.
    void setHeader(const QString& formatString);

private:
    FlexGrid& grid_;
};

} // namespace queue
