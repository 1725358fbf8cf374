#pragma once

#include <QTableWidget>

// The download list's table. The program talks to it only through the operations below,
// with the design's units (twips) and its numbering: row 0 is the fixed header row and
// column 0 the fixed column, both ordinary cells of the table so that TextMatrix reads and
// writes them like any other.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 12;

    explicit FlexGrid(QWidget* parent = nullptr);

    // Fields separated by "|" become the header texts of columns 0, 1, 2 ... in order;
    // columns without a field keep their text and the table keeps its columns.
    void setFormatString(const QString& format);
    QString formatString() const { return formatString_; }

    // Width 0 hides a column; its cells stay readable and writable.
    void setColWidth(int column, int twips);
    int colWidth(int column) const;
    void setRowHeight(int row, int twips);

    int Rows() const { return rowCount(); }

    // TAB-separated fields fill columns 0, 1, 2 ... of a new last row.
    void AddItem(const QString& tabSeparated);

    QString TextMatrix(int row, int column) const;
    void setTextMatrix(int row, int column, const QString& text);

    void setCellBackColor(const QColor& color);

    // Height in pixels of a data row: four lines of the description cell, one under another.
    int dataRowHeightPixels() const;

private:
    QTableWidgetItem* cell(int row, int column);
    void styleFixedCell(QTableWidgetItem* item, int row, int column) const;

    QString formatString_;
    int colWidthTwips_[kColumns] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    QColor cellBackColor_;
};
