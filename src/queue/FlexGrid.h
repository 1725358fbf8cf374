// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "queue/DownloadListModel.h"

#include <QString>

namespace queue {

// The download list's table as the program talks to it: widths and heights in twips and its
// numbering, where row 0 is the fixed header row and column 0 the fixed column, both read and
// written by TextMatrix like any other cell. The cells and the layout live in a model that a
// view may show; the grid needs Qt Core only, so the queue and the list entry run without a
// window.
class FlexGrid {
public:
    static constexpr int kColumns = DownloadListModel::kColumns;

    // A grid over a model of its own: the header row only.
    FlexGrid();
    FlexGrid(const FlexGrid&) = delete;
    FlexGrid& operator=(const FlexGrid&) = delete;

    DownloadListModel& model() { return model_; }
    const DownloadListModel& model() const { return model_; }

    // Fields separated by "|" become the header texts of columns 0, 1, 2 ... in order;
    // columns without a field keep their text and the table keeps its columns.
    void setFormatString(const QString& format);
    QString formatString() const { return formatString_; }

    // Width 0 hides a column; its cells stay readable and writable.
    void setColWidth(int column, int twips);
    // The width as set, in twips; -1 for a column whose width was never set.
    int colWidth(int column) const;
    void setRowHeight(int row, int twips);
    int rowHeight(int row) const;

    int Rows() const { return model_.gridRows(); }
    // Keeps the header row and Rows() - 1 data rows.
    void setRows(int rows) { model_.setGridRows(rows); }
    int columnCount() const { return kColumns; }

    // TAB-separated fields fill columns 0, 1, 2 ... of a new last row.
    void AddItem(const QString& tabSeparated);

    QString TextMatrix(int row, int column) const { return model_.text(row, column); }
    void setTextMatrix(int row, int column, const QString& text)
    {
        model_.setText(row, column, text);
    }

private:
    DownloadListModel model_;
    QString formatString_;
};

} // namespace queue
