// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace queue {

// The download list's cells, twelve text columns per row, numbered as the grid numbers them:
// row 0 is the header row and column 0 the fixed column. A view sees the header row as its
// horizontal header, column 0 as its vertical header, and grid row r, column c (both from 1)
// as its row r - 1, column c - 1.
//
// The layout the program asks for (column widths in twips, row heights in twips) is kept
// here too, so every adapter over the same model agrees on it; the view reads it back and
// turns it into pixels.
class DownloadListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 12;
    // The cell text exactly as written; the display role shows carriage returns as line breaks.
    static constexpr int kTextRole = Qt::UserRole + 1;
    static constexpr int kUnset = -1;

    explicit DownloadListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Grid numbering: rows including the header row, columns including the fixed one.
    int gridRows() const { return int(rows_.size()) + 1; }
    QString text(int row, int column) const;
    // Out-of-range cells are ignored; writing the text a cell already holds changes nothing.
    void setText(int row, int column, const QString& text);
    void appendRow(const QStringList& cells);
    // Keeps the header row and the first `rows` - 1 data rows (or adds empty ones).
    void setGridRows(int rows);

    int columnWidthTwips(int column) const;
    void setColumnWidthTwips(int column, int twips);
    int rowHeightTwips(int row) const;
    void setRowHeightTwips(int row, int twips);

    // A cell's text as shown: lines separated by a carriage return alone (or CR LF) become
    // lines of the cell, while text() hands back what was written.
    static QString shownText(const QString& text);

signals:
    // A cell's text changed (grid numbering, header row included).
    void cellTextChanged(int row, int column);
    void columnWidthChanged(int column);
    void rowHeightChanged(int row);

private:
    QStringList header_;
    QList<QStringList> rows_;
    QList<int> columnWidthTwips_;
    QList<int> rowHeightTwips_; // grid rows; grows with the rows
};

} // namespace queue
