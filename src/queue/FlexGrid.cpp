#include "queue/FlexGrid.h"

#include <QHeaderView>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kTextRole = Qt::UserRole + 1;
constexpr int kDescriptionLines = 4;

// Cells may hold lines separated by a carriage return alone; the table shows them one under
// another while TextMatrix hands back the text exactly as written.
QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace

FlexGrid::FlexGrid(QWidget* parent)
    : QTableWidget(1, kColumns, parent)
    , cellBackColor_(253, 234, 193)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setColumnWidth(0, 240 / kTwipsPerPixel);
    for (int column = 0; column < kColumns; ++column)
        cell(0, column);
}

void FlexGrid::setFormatString(const QString& format)
{
    formatString_ = format;
    const QStringList fields = format.split(QLatin1Char('|'));
    for (int column = 0; column < fields.size() && column < columnCount(); ++column)
        setTextMatrix(0, column, fields.at(column));
}

void FlexGrid::setColWidth(int column, int twips)
{
    if (column < 0 || column >= columnCount())
        return;
    colWidthTwips_[column] = twips > 0 ? twips : 0;
    if (twips <= 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    setColumnWidth(column, twips / kTwipsPerPixel);
}

int FlexGrid::colWidth(int column) const
{
    if (column < 0 || column >= kColumns)
        return 0;
    // The width as set, in twips: pixels would round 6800 down to 6795.
    if (colWidthTwips_[column] >= 0)
        return colWidthTwips_[column];
    return isColumnHidden(column) ? 0 : columnWidth(column) * kTwipsPerPixel;
}

void FlexGrid::setRowHeight(int row, int twips)
{
    if (row >= 0 && row < rowCount())
        QTableWidget::setRowHeight(row, twips / kTwipsPerPixel);
}

void FlexGrid::AddItem(const QString& tabSeparated)
{
    const int row = rowCount();
    insertRow(row);
    const QStringList fields = tabSeparated.split(QLatin1Char('\t'));
    for (int column = 0; column < columnCount(); ++column)
        setTextMatrix(row, column, column < fields.size() ? fields.at(column) : QString());
    QTableWidget::setRowHeight(row, dataRowHeightPixels());
}

QString FlexGrid::TextMatrix(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->data(kTextRole).toString() : QString();
}

void FlexGrid::setTextMatrix(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    QTableWidgetItem* it = cell(row, column);
    if (it->data(kTextRole).toString() == text && it->data(kTextRole).isValid())
        return;  // the queue rewrites the status at every chunk; unchanged text costs nothing
    it->setData(kTextRole, text);
    it->setText(displayText(text));
}

void FlexGrid::setCellBackColor(const QColor& color)
{
    cellBackColor_ = color;
    for (int row = 1; row < rowCount(); ++row)
        for (int column = 1; column < columnCount(); ++column)
            if (QTableWidgetItem* it = item(row, column))
                it->setBackground(color);
}

int FlexGrid::dataRowHeightPixels() const
{
    return fontMetrics().lineSpacing() * kDescriptionLines + 6;
}

QTableWidgetItem* FlexGrid::cell(int row, int column)
{
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        it->setData(kTextRole, QString());
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        styleFixedCell(it, row, column);
        setItem(row, column, it);
    }
    return it;
}

void FlexGrid::styleFixedCell(QTableWidgetItem* it, int row, int column) const
{
    if (row == 0 || column == 0) {
        it->setBackground(palette().color(QPalette::Button));
        it->setForeground(palette().color(QPalette::ButtonText));
        if (row == 0)
            it->setTextAlignment(Qt::AlignCenter);
    } else {
        it->setBackground(cellBackColor_);
    }
}
