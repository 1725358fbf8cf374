// SPDX-License-Identifier: GPL-3.0-or-later
// The download list in the real window, offscreen: a new row and the row that starts are
// scrolled into view, as the view shows them (not only as the model holds them), and the
// search's word leaves the status line once its video is on the list.

#include "app/frmMain2.h"

#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "app/Languages.h"
#include "lookup/LCWinsock.h"
#include "queue/DownloadListModel.h"
#include "queue/DownloadQueue.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestServices.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace app;
using namespace queue;

using support::fields;
using support::replyBox;
using support::ui;

using namespace queue::downloadlist;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

constexpr int kRows = 8; // far more than the list shows at once
constexpr int kTrTube = 3;

class ListShowsItsWorkTest : public ::testing::Test {
protected:
    ListShowsItsWorkTest()
        : streams([](const Request&) { return Reply::http(404, "no such video"); })
        , window(support::testServices())
    {
    }

    void SetUp() override
    {
        support::RecordingMessageBoxes::current().boxes.clear();
        window.endProgram = [] {};
        ASSERT_TRUE(window.Form_Load());
        window.show();
    }

    // A TrTube page whose stream lies on the local server, entered with the add button as
    // after a successful search, with the status line showing `status` (the search's word
    // unless a test says otherwise).
    void enter(int n, const QString* status = nullptr)
    {
        const std::string stream = streams.hostPort() + "/vid/" + std::to_string(n) + ".";
        ui(window).Combo1->setCurrentIndex(kTrTube);
        ui(window).txtURL->setText(QStringLiteral("http://www.trtube.com/video/%1").arg(n));
        replyBox(window).setText(QString::fromStdString(
            "HTTP/1.0 200 OK\r\n\r\n<html><head><title>Kedi " + std::to_string(n)
            + "</title></head><body><embed src=\"/flvplayer.swf?file=http://" + stream
            + "flv&image=a.jpg\" /></body></html>"));
        ui(window).Picture2->hide();
        ui(window).lblStatus->setText(status ? *status : fields(window).foundText);
        ui(window).Command1->setEnabled(true);
        ui(window).Command1->click();
    }

    // True when the view shows the whole of the grid's row (1 for the first data row).
    bool rowInView(int row) const
    {
        const DownloadListView& view = *ui(window).MSFlexGrid1;
        const QRect cell = view.visualRect(view.model()->index(row - 1, ColDescription - 1));
        return !cell.isEmpty() && view.viewport()->rect().contains(cell);
    }

    int rows() const { return ui(window).MSFlexGrid1->grid().Rows() - 1; }

    // No proxy: the streams are fetched straight from the local server.
    support::EnvironmentGuard environment { support::kProxyVariables };
    HttpTestServer streams;
    frmMain2 window;
};

TEST_F(ListShowsItsWorkTest, EachNewRowIsScrolledIntoView)
{
    // Held, the queue starts nothing: only the entries move the list.
    window.downloadQueue().hold();
    for (int n = 1; n <= kRows; ++n) {
        SCOPED_TRACE(n);
        enter(n);
        ASSERT_EQ(rows(), n);
        EXPECT_TRUE(rowInView(n));
    }
    // The list really had to scroll: its first row is out of view now.
    EXPECT_FALSE(rowInView(1));
    EXPECT_GT(ui(window).MSFlexGrid1->rowAt(0), 0);
}

TEST_F(ListShowsItsWorkTest, TheRowThatStartsIsScrolledIntoView)
{
    window.downloadQueue().hold();
    for (int n = 1; n <= kRows; ++n)
        enter(n);
    ASSERT_FALSE(rowInView(1));

    // Seen at the first status the queue writes into each row once it has taken it.
    std::map<int, bool> inViewAtStart;
    QObject::connect(&ui(window).MSFlexGrid1->grid().model(), &DownloadListModel::cellTextChanged,
        &window, [&](int row, int column) {
            const QString status = ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStatus);
            if (column == ColStatus && !isWaitingStatus(status) && !inViewAtStart.count(row))
                inViewAtStart[row] = rowInView(row);
        });
    window.downloadQueue().release();
    ASSERT_TRUE(support::waitUntil(
        [&] { return int(inViewAtStart.size()) == kRows && ui(window).DownLoad1->Tag().isEmpty(); },
        60000));
    for (int row = 1; row <= kRows; ++row)
        EXPECT_TRUE(inViewAtStart[row]) << "row " << row;
    // Each row was really taken up: it asked for its stream.
    EXPECT_GE(streams.requests().size(), std::size_t(kRows));
}

TEST_F(ListShowsItsWorkTest, TheSearchWordLeavesTheStatusLineWhenTheRowIsAdded)
{
    window.downloadQueue().hold();
    const QString failure = QString::fromUtf8("Hata! 404");
    struct Case {
        const char* what;
        QString before;
        QString after;
    } const cases[] = {
        { "found", fields(window).foundText, QString() },
        { "not found, by an earlier search", fields(window).notFoundText, QString() },
        { "a row's failure", failure, failure },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(++n, &c.before);
        ASSERT_EQ(rows(), n);
        EXPECT_EQ(ui(window).lblStatus->text().toStdString(), c.after.toStdString());
        EXPECT_FALSE(ui(window).Picture2->isHidden());
    }
}

} // namespace
