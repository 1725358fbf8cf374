// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "queue/FlexGrid.h"

#include <QColor>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace app {

class ListHeader;

// The download list on screen. It owns the grid the queue and the list entry work on and
// shows its model: the header row as the horizontal header and the fixed column as the
// vertical header, so both stay in view while the rows scroll. The widths and heights the
// grid holds in twips become pixels here; the data cells get the list's cream background
// and room for the lines of a row's description: four, or more once a failed row adds where
// its video was kept. The status cell wraps its text at word boundaries onto further lines,
// so a status wider than the column shows whole. A new row is scrolled into view. For the
// keyboard the list is one stop: Tab leaves it, the arrow keys move its current row, and its
// focus is drawn around the current row (around the rows as a whole while none is current).
// Each row has a menu, asked for by a right click on the row or by the menu key (or
// Shift+F10) for the current row; the row is drawn marked while its menu is open. Without the
// focus and without a menu open, no row is marked.
class DownloadListView : public QTableView {
    Q_OBJECT
public:
    explicit DownloadListView(QWidget* parent = nullptr);
    ~DownloadListView() override;

    queue::FlexGrid& grid() { return grid_; }
    const queue::FlexGrid& grid() const { return grid_; }

    void setCellBackColor(const QColor& color);
    QColor cellBackColor() const { return cellBackColor_; }

    // Height in pixels of a data row: four lines of the description cell, one under another.
    int dataRowHeightPixels() const;
    // Height in pixels of a row whose description holds that many lines (at least four).
    int rowHeightPixelsForLines(int lines) const;

    // The option a cell is painted with: its rectangle, font, text and the features (such
    // as wrapping) its column uses. What the cell shows follows from it and the style.
    QStyleOptionViewItem cellOption(const QModelIndex& index) const;

    // Scrolls the grid's row (1 for the first data row) into view.
    void showRow(int row);

    // The grid's row the keyboard is on, 0 while none is.
    int currentRow() const;
    // The row whose menu is open, drawn marked whether the list has the focus or not; 0 for
    // none.
    void setMenuRow(int row);
    int menuRow() const { return menuRow_; }
    // The grid's row drawn marked now (its menu's, or the current one while the list has
    // the focus), 0 for none; and the rectangle it is marked with, in the viewport.
    int markedRow() const;
    QRect markedRowRect() const;

signals:
    // The user asked for the menu of a grid row (1 for the first data row), to be shown at
    // this point of the screen.
    void rowMenuRequested(int row, const QPoint& globalPos);
    // A left double click on a grid row.
    void rowDoubleClicked(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void requestMenuForCurrentRow();
    QRect rowRect(int row) const;
    void applyColumnWidth(int column);
    void applyRowHeight(int row);
    void applyNewRowHeights(int first, int last);
    void fitRowsToDescriptions(int firstModelRow, int lastModelRow);
    int fittingRowHeight(int row) const;
    void fitColumnsIntoViewport();
    int layoutPixels(int column) const;

    queue::FlexGrid grid_;
    ListHeader* columnHeader_ = nullptr;
    ListHeader* rowHeader_ = nullptr;
    QColor cellBackColor_;
    bool fitting_ = false;
    int menuRow_ = 0;
};

} // namespace app
