// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmMain2.h"

#include "app/DownloadListView.h"
#include "download/DownLoad.h"
#include "progressbar/widgets/XP_ProgressBar.h"
#include "queue/DownloadQueue.h"
#include "queue/ListRow.h"
#include "support/StartedWindow.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace app;
using namespace download;
using namespace progressbar;
using namespace queue;

using support::ui;

namespace {

using queue::downloadlist::ColStatus;

// Checks the progress bar under the download list in a started window: first the look it is given
// at loading, then the path of a percentage from the download queue to the bar and to the status
// cell of the downloading row. The bar belongs to the window, so the reference is valid only while
// this struct lives.
struct StartedWindowWithBar : support::StartedWindow {
    XP_ProgressBar& bar() { return *ui(window).XP_ProgressBar1; }
};

TEST(WindowProgressBar, TheBarUnderTheListHasTheDarkLookWithItsPercentage)
{
    StartedWindowWithBar w;
    XP_ProgressBar& bar = w.bar();
    EXPECT_EQ(bar.Scrolling(), 6);
    EXPECT_EQ(bar.Color(), 33023u); // orange, 0x0080FF in the blue-green-red order
    EXPECT_EQ(bar.BrushStyle(), 0);
    EXPECT_TRUE(bar.ShowText());
    EXPECT_EQ(bar.Orientation(), 0);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(bar.Font().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(bar.Font().pointSizeF(), 6.75);
    EXPECT_FALSE(bar.Font().bold());
    EXPECT_FALSE(bar.Font().italic());
}

TEST(WindowProgressBar, APercentageFromTheDownloadingRowReachesTheBar)
{
    StartedWindowWithBar w;
    FlexGrid& list = w.list();
    // Row 0 is the heading, so two rows leave one download, row 1.
    list.setRows(2);
    list.setTextMatrix(1, ColStatus, QStringLiteral("waiting"));
    ui(w.window).DownLoad1->setTag(QStringLiteral("1")); // row 1 is downloading
    // Both ends of the bar's range, their neighbours and a value between.
    for (int percent : { 0, 1, 37, 99, 100 }) {
        SCOPED_TRACE(percent);
        // Called directly, so no transfer is needed; bar and cell must agree after each call.
        w.window.downloadQueue().onPercent(percent);
        EXPECT_EQ(w.bar().Value(), percent);
        EXPECT_EQ(list.TextMatrix(1, ColStatus), QStringLiteral("%") + QString::number(percent));
    }
    // Leaves no row marked as downloading when the window is torn down.
    ui(w.window).DownLoad1->setTag(QString());
}

} // namespace
