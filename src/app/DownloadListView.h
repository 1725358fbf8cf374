#pragma once

#include "queue/FlexGrid.h"

#include <QColor>
#include <QTableView>

class ListHeader;

// The download list on screen. It owns the grid the queue and the list entry work on and
// shows its model: the header row as the horizontal header and the fixed column as the
// vertical header, so both stay in view while the rows scroll. The widths and heights the
// grid holds in twips become pixels here; the data cells get the list's cream background
// and room for the four lines of a row's description.
class DownloadListView : public QTableView {
    Q_OBJECT
public:
    explicit DownloadListView(QWidget* parent = nullptr);
    ~DownloadListView() override;

    FlexGrid& grid() { return grid_; }
    const FlexGrid& grid() const { return grid_; }

    void setCellBackColor(const QColor& color);
    QColor cellBackColor() const { return cellBackColor_; }

    // Height in pixels of a data row: four lines of the description cell, one under another.
    int dataRowHeightPixels() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColumnWidth(int column);
    void applyRowHeight(int row);
    void applyNewRowHeights(int first, int last);
    void fitColumnsIntoViewport();
    int layoutPixels(int column) const;

    FlexGrid grid_;
    ListHeader* columnHeader_ = nullptr;
    ListHeader* rowHeader_ = nullptr;
    QColor cellBackColor_;
    bool fitting_ = false;
};
