// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/makeflx.h"

#include "queue/FlexGrid.h"

namespace queue {

// Gives the download list its starting header and column layout; the header's eleven bars separate
// twelve titles, the first of them empty, so the format string also sets the number of columns.
const char* const kInitialListHeader = "|Dosya listesi|Durum|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
                                       "yeri|ALink|blink|format|tmpfile|dwnindex|size|ses";

void setUpDownloadListTable(FlexGrid& grid)
{
    grid.setRows(1);
    grid.setFormatString(QString::fromUtf8(kInitialListHeader));
}

void makeflx(FlexGrid& grid)
{
    grid.setRowHeight(0, 500);
    grid.setColWidth(1, 6800);
    grid.setColWidth(2, 950);
    for (int column = 3; column <= 11; ++column)
        grid.setColWidth(column, 0);
}

} // namespace queue
