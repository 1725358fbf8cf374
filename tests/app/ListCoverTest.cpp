// SPDX-License-Identifier: GPL-3.0-or-later
// The download list lies over the reply box and the tutorial link, which the window keeps
// but never shows: at every scale of the screen, not one pixel of them may show through the
// list. The ListAtScreenScale tests also run with QT_SCALE_FACTOR set (see CMakeLists.txt).

#include "app/ClickLabel.h"
#include "app/DownloadListView.h"
#include "app/frmMain2.h"
#include "support/StartedWindow.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace app;
using namespace queue;

using support::ui;

namespace {

// The window as the screen shows it, in the screen's device pixels.
QImage shotOf(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ListAtScreenScale, NothingUnderTheListShowsThroughIt)
{
    support::StartedWindow w;
    ASSERT_TRUE(w.loaded);
    frmMain2& window = w.window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QApplication::processEvents();
    const QImage withTheirPixels = shotOf(window);

    // The same window with what lies under the list taken away.
    ui(window).lblhttp->hide();
    ui(window).DataArrival->hide();
    QApplication::processEvents();
    const QImage without = shotOf(window);
    ASSERT_EQ(withTheirPixels.size(), without.size());

    const qreal ratio = withTheirPixels.devicePixelRatio();
    const QRect list = ui(window).MSFlexGrid1->geometry();
    const QRect device(QPoint(qFloor(list.left() * ratio), qFloor(list.top() * ratio)),
        QPoint(qCeil((list.right() + 1) * ratio) - 1, qCeil((list.bottom() + 1) * ratio) - 1));
    int showing = 0;
    QPoint first;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            if (withTheirPixels.pixel(x, y) != without.pixel(x, y) && showing++ == 0)
                first = QPoint(x, y);
    EXPECT_EQ(showing, 0) << "device pixels of what lies under the list show, the first at ("
                          << first.x() << ", " << first.y() << ") at a ratio of " << ratio;
}

} // namespace
