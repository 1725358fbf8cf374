// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DownloadListView.h"

#include "app/WindowLayout.h"
#include "queue/ListRow.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace app {

namespace {

constexpr int kDescriptionLines = 4;
// Model columns: the grid's column c is the model's c - 1.
constexpr int kDescriptionColumn = queue::downloadlist::ColDescription - 1;
constexpr int kStatusColumn = queue::downloadlist::ColStatus - 1;
const QColor kCreamCells(253, 234, 193);

// Paints the data cells on the list's own background: the empty part of the viewport
// below the last row keeps the base colour.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(const DownloadListView& view, QObject* parent)
        : QStyledItemDelegate(parent)
        , view_(view)
    {
    }

    // The option as paint sees it.
    void prepare(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        initStyleOption(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = view_.cellBackColor();
        // Nothing is chosen in the list, and no cell is marked as the current one: the view
        // marks the current row as a whole.
        option->state &= ~QStyle::State_HasFocus;
        // The status column is narrow; its longer texts ("çevriliyor.. %42", a failure with
        // its reason) go on over the row's further lines instead of being cut.
        if (index.column() == kStatusColumn)
            option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    const DownloadListView& view_;
};

} // namespace

// A header whose thickness is the one the grid asks for (the header row's height, the fixed
// column's width) rather than what its texts would need.
class ListHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    void setExtent(int pixels)
    {
        extent_ = pixels;
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        QSize hint = QHeaderView::sizeHint();
        if (extent_ >= 0) {
            if (orientation() == Qt::Horizontal)
                hint.setHeight(extent_);
            else
                hint.setWidth(extent_);
        }
        return hint;
    }

private:
    int extent_ = -1;
};

DownloadListView::DownloadListView(QWidget* parent)
    : QTableView(parent)
    , cellBackColor_(kCreamCells)
{
    columnHeader_ = new ListHeader(Qt::Horizontal, this);
    rowHeader_ = new ListHeader(Qt::Vertical, this);
    setHorizontalHeader(columnHeader_);
    setVerticalHeader(rowHeader_);
    setModel(&grid_.model());
    setItemDelegate(new CellDelegate(*this, this));

    for (QHeaderView* header :
        { static_cast<QHeaderView*>(columnHeader_), static_cast<QHeaderView*>(rowHeader_) }) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setHighlightSections(false);
        header->setMinimumSectionSize(0);
        header->setSectionsClickable(false);
    }
    // The fixed cells look like the rest of the table: flat, in the button colour, ruled by
    // the grid lines.
    const QString flatSections = QStringLiteral(
        "QHeaderView::section { background-color: palette(button); color: palette(button-text);"
        " border: none; border-right: 1px solid palette(mid);"
        " border-bottom: 1px solid palette(mid); padding: 0px; }");
    columnHeader_->setStyleSheet(flatSections);
    rowHeader_->setStyleSheet(flatSections);
    // The list lies over the reply box and the tutorial link, which must never show. Its
    // frame is drawn one device pixel thin, so on a screen of a pixel ratio above 1 the rest
    // of the frame's logical pixel would let them through: the whole rectangle is painted.
    setAutoFillBackground(true);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // Nothing in the list is chosen or edited: Tab goes on to the next control instead of
    // walking the cells.
    setTabKeyNavigation(false);
    rowHeader_->setDefaultSectionSize(dataRowHeightPixels());
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row() + 1);
    });

    const queue::DownloadListModel& model = grid_.model();
    connect(&model, &queue::DownloadListModel::columnWidthChanged, this,
        &DownloadListView::applyColumnWidth);
    connect(&model, &queue::DownloadListModel::rowHeightChanged, this,
        &DownloadListView::applyRowHeight);
    connect(&model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) {
            applyNewRowHeights(first, last);
            showRow(last + 1);
        });
    connect(&model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            if (topLeft.column() <= kDescriptionColumn
                && bottomRight.column() >= kDescriptionColumn)
                fitRowsToDescriptions(topLeft.row(), bottomRight.row());
        });
    for (int column = 0; column < queue::FlexGrid::kColumns; ++column)
        applyColumnWidth(column);
    applyRowHeight(0);
}

DownloadListView::~DownloadListView()
{
    // The model is a member of the grid: the view lets go of it before it goes.
    setModel(nullptr);
}

void DownloadListView::setCellBackColor(const QColor& color)
{
    cellBackColor_ = color;
    viewport()->update();
}

int DownloadListView::dataRowHeightPixels() const
{
    return rowHeightPixelsForLines(kDescriptionLines);
}

QStyleOptionViewItem DownloadListView::cellOption(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    static_cast<const CellDelegate*>(itemDelegate())->prepare(&option, index);
    return option;
}

int DownloadListView::rowHeightPixelsForLines(int lines) const
{
    return fontMetrics().lineSpacing() * qMax(lines, kDescriptionLines) + 6;
}

int DownloadListView::fittingRowHeight(int row) const
{
    const QString shown = queue::DownloadListModel::shownText(
        grid_.TextMatrix(row, queue::downloadlist::ColDescription));
    return rowHeightPixelsForLines(int(shown.count(QLatin1Char('\n'))) + 1);
}

void DownloadListView::fitRowsToDescriptions(int firstModelRow, int lastModelRow)
{
    // Only rows whose height the program left to the view follow their description.
    for (int modelRow = firstModelRow; modelRow <= lastModelRow; ++modelRow) {
        const int wanted = fittingRowHeight(modelRow + 1);
        if (grid_.rowHeight(modelRow + 1) < 0 && rowHeight(modelRow) != wanted)
            setRowHeight(modelRow, wanted);
    }
}

int DownloadListView::layoutPixels(int column) const
{
    const int twips = grid_.colWidth(column);
    return twips < 0 ? columnHeader_->defaultSectionSize() : WindowLayout::px(twips);
}

void DownloadListView::applyColumnWidth(int column)
{
    const int twips = grid_.colWidth(column);
    if (column == 0) {
        rowHeader_->setVisible(twips != 0);
        if (twips > 0)
            rowHeader_->setExtent(WindowLayout::px(twips));
        return;
    }
    setColumnHidden(column - 1, twips == 0);
    fitColumnsIntoViewport();
}

void DownloadListView::applyRowHeight(int row)
{
    const int twips = grid_.rowHeight(row);
    if (row == 0) {
        columnHeader_->setVisible(twips != 0);
        if (twips > 0)
            columnHeader_->setExtent(WindowLayout::px(twips));
        return;
    }
    setRowHidden(row - 1, twips == 0);
    setRowHeight(row - 1, twips > 0 ? WindowLayout::px(twips) : fittingRowHeight(row));
}

void DownloadListView::applyNewRowHeights(int first, int last)
{
    // Rows of four lines need nothing: the default height is theirs.
    for (int modelRow = first; modelRow <= last; ++modelRow)
        if (grid_.rowHeight(modelRow + 1) >= 0
            || fittingRowHeight(modelRow + 1) != dataRowHeightPixels())
            applyRowHeight(modelRow + 1);
}

void DownloadListView::fitColumnsIntoViewport()
{
    // The columns keep the widths the layout gave them while they fit. Once the vertical scroll bar
    // takes its room from the viewport, the widest column gives that room up, so the table
    // never needs a horizontal scroll bar and the status column stays whole.
    if (fitting_)
        return;
    fitting_ = true;
    int total = 0;
    int widest = -1;
    for (int column = 1; column < queue::FlexGrid::kColumns; ++column) {
        if (isColumnHidden(column - 1))
            continue;
        total += layoutPixels(column);
        if (widest < 0 || layoutPixels(column) > layoutPixels(widest))
            widest = column;
    }
    const int excess = qMax(0, total - viewport()->width());
    for (int column = 1; column < queue::FlexGrid::kColumns; ++column) {
        if (isColumnHidden(column - 1))
            continue;
        const int pixels = layoutPixels(column) - (column == widest ? excess : 0);
        setColumnWidth(column - 1, qMax(pixels, 0));
    }
    fitting_ = false;
}

void DownloadListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumnsIntoViewport();
}

void DownloadListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        rowHeader_->setDefaultSectionSize(dataRowHeightPixels());
        fitRowsToDescriptions(0, grid_.Rows() - 2);
    }
}

void DownloadListView::showRow(int row)
{
    if (row < 1 || row >= grid_.Rows())
        return;
    // The scroll range follows new rows only at the next layout; it must hold the row now.
    updateGeometries();
    scrollTo(model()->index(row - 1, kDescriptionColumn), QAbstractItemView::EnsureVisible);
}

void DownloadListView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const int marked = markedRow();
    if (marked > 0) {
        // Drawn by the list itself, not by the style: a style may draw its focus only after
        // a key, and the row a right click opened a menu on must show too.
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        const QRect outline = markedRowRect();
        painter.drawRect(outline.adjusted(0, 0, -1, -1));
        painter.drawRect(outline.adjusted(1, 1, -2, -2));
        return;
    }
    if (!hasFocus())
        return;
    // No row is current, so the style's focus goes around the rows as a whole.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Base);
    option.rect = viewport()->rect().adjusted(1, 1, -1, -1);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void DownloadListView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void DownloadListView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

int DownloadListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void DownloadListView::setMenuRow(int row)
{
    if (row == menuRow_)
        return;
    menuRow_ = row;
    viewport()->update();
}

int DownloadListView::markedRow() const
{
    const int row = menuRow_ > 0 ? menuRow_ : (hasFocus() ? currentRow() : 0);
    return row >= 1 && row < grid_.Rows() && !isRowHidden(row - 1) ? row : 0;
}

QRect DownloadListView::markedRowRect() const
{
    const int row = markedRow();
    return row > 0 ? rowRect(row) : QRect();
}

QRect DownloadListView::rowRect(int row) const
{
    // The row's shown cells, side by side; the hidden record columns take no room.
    QRect cells;
    for (int column = 0; column < model()->columnCount(); ++column)
        if (!isColumnHidden(column))
            cells |= visualRect(model()->index(row - 1, column));
    return cells;
}

void DownloadListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    viewport()->update();
}

void DownloadListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        requestMenuForCurrentRow();
        return;
    }
    // A click on the rows: the header and the empty part below the last row have no menu.
    const QPoint inViewport = viewport()->mapFromGlobal(event->globalPos());
    const QModelIndex index
        = viewport()->rect().contains(inViewport) ? indexAt(inViewport) : QModelIndex();
    if (!index.isValid()) {
        event->ignore();
        return;
    }
    setCurrentIndex(index);
    emit rowMenuRequested(index.row() + 1, event->globalPos());
}

void DownloadListView::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey) {
        QTableView::keyPressEvent(event);
        return;
    }
    requestMenuForCurrentRow();
    event->accept();
}

void DownloadListView::requestMenuForCurrentRow()
{
    // With no row current yet, the keyboard's menu is that of the first row.
    if (currentRow() == 0) {
        const QModelIndex first = moveCursor(QAbstractItemView::MoveHome, Qt::NoModifier);
        if (!first.isValid())
            return;
        setCurrentIndex(first);
    }
    const int row = currentRow();
    showRow(row);
    const QRect cells = rowRect(row).intersected(viewport()->rect());
    // Under the first line of the row's text, a little in from its left edge.
    const QPoint at(cells.left() + fontMetrics().averageCharWidth() * 2,
        cells.top() + qMin(cells.height(), fontMetrics().lineSpacing() + 4));
    emit rowMenuRequested(row, viewport()->mapToGlobal(at));
}

} // namespace app
