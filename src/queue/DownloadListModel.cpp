// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/DownloadListModel.h"

namespace queue {

namespace {

QStringList emptyRow()
{
    QStringList cells;
    // Rows are built at full width, so at() with a column that validColumn accepts stays in range.
    for (int column = 0; column < DownloadListModel::kColumns; ++column)
        cells << QString();
    return cells;
}

bool validColumn(int column)
{
    return column >= 0 && column < DownloadListModel::kColumns;
}

// What a cell (or a header cell) gives for a role: its shown text, its stored text, and how
// it is aligned.
QVariant cellData(const QString& cell, int role, Qt::Alignment alignment)
{
    switch (role) {
    case Qt::DisplayRole:
        return DownloadListModel::shownText(cell);
    case DownloadListModel::kTextRole:
        return cell;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment);
    default:
        return QVariant();
    }
}

} // namespace

// Row 0 of the grid is kept apart in header_, while rowHeightTwips_ starts with one entry for it.
// The heights therefore hold one entry more than rows_ and are indexed by grid row; rows_ is
// indexed by grid row minus 1.
DownloadListModel::DownloadListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , header_(emptyRow())
    , columnWidthTwips_(kColumns, kUnset)
    , rowHeightTwips_(1, kUnset)
{
}

int DownloadListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DownloadListModel::columnCount(const QModelIndex& parent) const
{
    // Grid column 0 is served as the vertical header, which leaves one column fewer for the view.
    return parent.isValid() ? 0 : kColumns - 1;
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= kColumns - 1)
        return QVariant();
    // The model's cell (2, 4) is grid row 3, column 5: rows_ has no header, so its index stays 2,
    // but the column moves up by one.
    return cellData(
        rows_.at(index.row()).at(index.column() + 1), role, Qt::AlignLeft | Qt::AlignVCenter);
}

QVariant DownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool horizontal = orientation == Qt::Horizontal;
    // The limit depends on the orientation: sections are columns without grid column 0 when
    // horizontal, and data rows when vertical.
    if (section < 0 || section >= (horizontal ? kColumns - 1 : rows_.size()))
        return QVariant();
    const QString& cell = horizontal ? header_.at(section + 1) : rows_.at(section).at(0);
    return cellData(
        cell, role, horizontal ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignVCenter);
}

QString DownloadListModel::text(int row, int column) const
{
    if (row < 0 || row >= gridRows() || !validColumn(column))
        return QString();
    return row == 0 ? header_.at(column) : rows_.at(row - 1).at(column);
}

void DownloadListModel::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= gridRows() || !validColumn(column))
        return;
    QString& cell = row == 0 ? header_[column] : rows_[row - 1][column];
    if (cell == text)
        return; // the queue rewrites the status at every chunk; unchanged text costs nothing
    cell = text;
    // Each part of the grid has its own model signal, in the model's numbering: a write to grid
    // row 3, column 5 reports index (2, 4). The corner cell at row 0, column 0 belongs to neither
    // header, so only cellTextChanged tells of it.
    if (row == 0 && column > 0)
        emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
    else if (row > 0 && column == 0)
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    else if (row > 0)
        emit dataChanged(index(row - 1, column - 1), index(row - 1, column - 1));
    // Unlike the signals above, this one carries grid numbers.
    emit cellTextChanged(row, column);
}

void DownloadListModel::appendRow(const QStringList& cells)
{
    // Starting from a blank row pads a short list with empty cells; cells past kColumns are
    // dropped.
    QStringList row = emptyRow();
    for (int column = 0; column < kColumns && column < cells.size(); ++column)
        row[column] = cells.at(column);
    const int modelRow = int(rows_.size());
    beginInsertRows(QModelIndex(), modelRow, modelRow);
    rows_.append(row);
    // The height entry is added along with the row, before endInsertRows lets views ask about it.
    rowHeightTwips_.append(kUnset);
    endInsertRows();
    // Like any write, the new row's texts are reported: a watcher of the status column sees
    // the status a row was added with.
    for (int column = 0; column < kColumns; ++column)
        if (!row.at(column).isEmpty())
            emit cellTextChanged(modelRow + 1, column);
}

void DownloadListModel::setGridRows(int rows)
{
    // The count includes the header, which cannot be removed: 5 means four data rows, and 0 or
    // less means none.
    const int dataRows = qMax(rows, 1) - 1;
    if (dataRows < rows_.size()) {
        // Both ends are inclusive: going from six data rows to three removes 3 to 5.
        beginRemoveRows(QModelIndex(), dataRows, int(rows_.size()) - 1);
        rows_.resize(dataRows);
        // One more than the data rows, for the header's height at index 0.
        rowHeightTwips_.resize(dataRows + 1);
        endRemoveRows();
    } else if (dataRows > rows_.size()) {
        beginInsertRows(QModelIndex(), int(rows_.size()), dataRows - 1);
        while (rows_.size() < dataRows) {
            // Added rows are blank, so no cellTextChanged follows, as in appendRow for empty
            // cells.
            rows_.append(emptyRow());
            rowHeightTwips_.append(kUnset);
        }
        endInsertRows();
    }
}

int DownloadListModel::columnWidthTwips(int column) const
{
    return validColumn(column) ? columnWidthTwips_.at(column) : kUnset;
}

void DownloadListModel::setColumnWidthTwips(int column, int twips)
{
    if (!validColumn(column))
        return;
    // Negative widths are kept as 0. The signal goes out even when the width stays the same,
    // unlike in setText.
    columnWidthTwips_[column] = qMax(twips, 0);
    emit columnWidthChanged(column);
}

int DownloadListModel::rowHeightTwips(int row) const
{
    return row >= 0 && row < gridRows() ? rowHeightTwips_.at(row) : kUnset;
}

void DownloadListModel::setRowHeightTwips(int row, int twips)
{
    if (row < 0 || row >= gridRows())
        return;
    rowHeightTwips_[row] = qMax(twips, 0);
    emit rowHeightChanged(row);
}

QString DownloadListModel::shownText(const QString& text)
{
    QString shown = text;
    // Pairs go first; otherwise the "\r" of "a\r\nb" would become a second line break.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace queue
