// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/FlexGrid.h"

#include <QStringList>

namespace queue {

namespace {

// Passes sizes, header texts and rows on to the model the grid owns, which holds the table's
// state; only the format string is also kept here, so that it reads back exactly as set.
constexpr int kFixedColumnTwips = 240;

} // namespace

FlexGrid::FlexGrid()
{
    // The fixed column is a narrow strip at the left of the rows.
    model_.setColumnWidthTwips(0, kFixedColumnTwips);
}

void FlexGrid::setFormatString(const QString& format)
{
    formatString_ = format;
    const QStringList fields = format.split(QLatin1Char('|'));
    // Fields past the last column are dropped. An empty field still counts: "a||b" blanks the
    // header of column 1.
    for (int column = 0; column < fields.size() && column < kColumns; ++column)
        setTextMatrix(0, column, fields.at(column));
}

void FlexGrid::setColWidth(int column, int twips)
{
    model_.setColumnWidthTwips(column, twips);
}

int FlexGrid::colWidth(int column) const
{
    return model_.columnWidthTwips(column);
}

void FlexGrid::setRowHeight(int row, int twips)
{
    model_.setRowHeightTwips(row, twips);
}

int FlexGrid::rowHeight(int row) const
{
    return model_.rowHeightTwips(row);
}

void FlexGrid::AddItem(const QString& tabSeparated)
{
    model_.appendRow(tabSeparated.split(QLatin1Char('\t')));
}

} // namespace queue
