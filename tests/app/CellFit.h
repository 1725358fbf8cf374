// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a cell of the download list shows of its text, measured with the font's metrics
// against the rectangle the style gives the text, in the real view: the view's own option
// for the cell (its rectangle, font and wrapping), the style's text rectangle less the
// margin the style keeps on each side, and the text laid out line by line as the style lays
// it out (broken at word boundaries where the cell wraps, at its line breaks only
// otherwise). A line wider than the room, or a line below the room's bottom, is cut with an
// ellipsis when drawn.

#include "app/DownloadListView.h"

#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace cellfit {

struct CellMeasure {
    QString text;
    QSize needed; // the widest line and the height of all lines
    QSize room;
    int lines = 0;
    bool whole() const
    {
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
};

inline CellMeasure measureCell(const app::DownloadListView& view, const QModelIndex& index)
{
    const QStyleOptionViewItem option = view.cellOption(index);
    const QStyle* style = view.style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view)
                           .adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(option.features & QStyleOptionViewItem::WrapText
            ? QTextOption::WordWrap
            : QTextOption::ManualWrap);
    QString text = option.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, option.font);
    layout.setTextOption(textOption);
    CellMeasure measure { option.text, QSize(), room.size(), 0 };
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
        ++measure.lines;
    }
    layout.endLayout();
    measure.needed = QSize(int(std::ceil(widest)), int(std::ceil(height)));
    return measure;
}

inline std::string describe(const CellMeasure& m)
{
    return QStringLiteral("\"%1\": %2 lines, needs %3x%4 px, has %5x%6 px")
        .arg(m.text)
        .arg(m.lines)
        .arg(m.needed.width())
        .arg(m.needed.height())
        .arg(m.room.width())
        .arg(m.room.height())
        .toStdString();
}

} // namespace cellfit
