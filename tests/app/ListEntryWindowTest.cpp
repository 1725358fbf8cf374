// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmMain2.h"

#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "app/SidePane.h"
#include "platform/Paths.h"
#include "queue/DownloadList.h"
#include "queue/ListRow.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessageBoxes.h"
#include "support/StartedWindow.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

using namespace app;
using namespace queue;

using support::fields;
using support::replyBox;
using support::ui;

using namespace queue::downloadlist;

namespace {

// Takes the real main window through the entry of a video on the download list. A test puts page
// text into the reply box, sets the controls, and triggers the add button or addlist; then it
// reads back the row, the controls and the status line. Row 0 of the grid is the header, so two
// rows mean one entry and one row means the page was turned down. LoadedWindow gives each window
// cleared settings and records the status texts as they are written. The last test brings the page
// in as a file, which reaches the list through the pick-up and a posted call.
void clearStoredSettings()
{
    QSettings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri")).clear();
}

// Cleared before the window starts, so it starts in Turkish with nothing remembered.
struct ClearedSettings {
    ClearedSettings() { clearStoredSettings(); }
    ~ClearedSettings() { clearStoredSettings(); }
};

// The order of the bases matters. They are built from left to right, so the settings are cleared
// before the window reads them, and destroyed in reverse, so the second clearing also removes what
// the window stored during its life.
struct LoadedWindow : ClearedSettings, support::StartedWindow {
    LoadedWindow()
    {
        // The queue takes a new row at once, so its first status is read from the record of
        // the status texts written, not from the cell.
        QObject::connect(&ui(window).MSFlexGrid1->grid().model(),
            &DownloadListModel::cellTextChanged, [this](int row, int column) {
                // The signal gives only the position, so the text is read back from the grid at
                // once. Row 0 is left out to keep the header texts from the record.
                if (column == ColStatus && row > 0)
                    statuses << ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStatus);
            });
    }
    // The row starts with an empty status for an instant; the first text written follows.
    QString firstStatus() const
    {
        for (const QString& status : statuses)
            if (!status.isEmpty())
                return status;
        // An empty result means that no status text has been written so far.
        return QString();
    }
    // Texts in the order they were written, of all data rows together; firstStatus therefore
    // speaks for row 1 only while it is the first row entered.
    QStringList statuses;
};

// The title holds a colon, which a file name must lose, and letters outside ASCII. The stream
// address is what follows "izle=" up to the closing quote.
const char* const kIzlesenePage
    = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><TITLE>Kedim: "
      "B\xC3\xB6l\xC3\xBCm 1"
      "</TITLE></head><body><object><param name=\"movie\" value=\"http://www.izlesene.com/"
      "player2.swf?izle=video/2008/kedi.flv&r=1\" /></object></body></html>";

} // namespace

// The options are set to values the new row must repeat, so each cell can be traced back to its
// control or to a part of the page.
TEST(ListEntryWindow, AddButtonPutsTheFoundVideoOnTheList)
{
    LoadedWindow w;
    ASSERT_TRUE(w.loaded);
    frmMain2& win = w.window;
    ui(win).Combo1->setCurrentText(QStringLiteral("izlesene.com"));
    ui(win).cmbbic->setCurrentText(QStringLiteral(".wmv"));
    ui(win).Combo2->setCurrentText(QStringLiteral("800x600"));
    ui(win).Check1->setChecked(false);
    ui(win).txtURL->setText(QStringLiteral("http://www.izlesene.com/video/kedi/123"));
    replyBox(win).setText(QString::fromUtf8(kIzlesenePage));
    ui(win).Picture2->hide(); // as after a successful search
    ui(win).Command1->setEnabled(true);

    ui(win).Command1->click();

    // The checks below read row 1, so the test stops here if it was not added.
    ASSERT_EQ(ui(win).MSFlexGrid1->grid().Rows(), 2);
    // "Kedim: Bölüm 1" loses its colon and takes the ending chosen in cmbbic.
    EXPECT_EQ(w.cell(1, ColFileName), QStringLiteral("Kedim B\u00f6l\u00fcm 1.wmv"));
    EXPECT_EQ(w.cell(1, ColFolder), QStringLiteral("c:\\Videolar\u0131m\\"));
    EXPECT_EQ(w.cell(1, ColPageAddress), QStringLiteral("http://www.izlesene.com/video/kedi/123"));
    // The address is stored as the page gives it, without a host and with "&r=1" still attached.
    EXPECT_EQ(w.cell(1, ColStreamAddress), QStringLiteral("video/2008/kedi.flv&r=1"));
    EXPECT_EQ(w.cell(1, ColFormat), QStringLiteral(".wmv"));
    EXPECT_EQ(w.cell(1, ColIndex), QStringLiteral("1"));
    EXPECT_EQ(w.cell(1, ColFrameSize), QStringLiteral("800x600"));
    EXPECT_EQ(w.cell(1, ColSound), QStringLiteral("0"));
    EXPECT_EQ(w.firstStatus(), QStringLiteral("bekliyor"));
    // The stamp changes from run to run, so only its form is checked: eight digits, a hyphen, six
    // digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}$"))
                    .match(w.cell(1, ColStamp))
                    .hasMatch());
    // The window keeps the stamp of the entry in its own fields as well, and both must be the
    // same.
    EXPECT_EQ(fields(win).entryStamp, w.cell(1, ColStamp));
    // The lines of the description are parted by a carriage return (13), not a line feed. The
    // count is asserted because lines[2] and lines[3] are read next.
    const QStringList lines = w.cell(1, ColDescription).split(QChar(13));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2],
        QStringLiteral("Kaynak ba\u011flant\u0131:http://www.izlesene.com/video/kedi/123"));
    EXPECT_EQ(lines[3], QStringLiteral("Bi\u00e7im: .wmv Boyut: 800x600 Ses: 0"));

    // A successful entry clears the address and locks the add button, so the same page cannot be
    // added by a second click.
    EXPECT_TRUE(ui(win).txtURL->text().isEmpty());
    EXPECT_FALSE(ui(win).Command1->isEnabled());
    EXPECT_FALSE(ui(win).Picture2->isHidden());
}

// For a page handed over with "web", the site and the page address come from the VISERVER and PURL
// marks in the text and replace what the controls held.
TEST(ListEntryWindow, HandedOverPageResetsTheOptionsButNotTheSound)
{
    LoadedWindow w;
    ASSERT_TRUE(w.loaded);
    frmMain2& win = w.window;
    // Each option starts away from the value expected after the call; otherwise a missing reset
    // would go unnoticed.
    ui(win).Combo1->setCurrentIndex(3);
    ui(win).cmbbic->setCurrentText(QStringLiteral(".swf"));
    ui(win).Combo2->setCurrentText(QStringLiteral("160x120"));
    ui(win).Check1->setChecked(false);
    // Switches the window to English, which is why the first status below is "waiting" and not
    // "bekliyor".
    win.Image1_Click(4);
    replyBox(win).setText(QStringLiteral(
        "<PURL>http://www.pikniktube.com/v/77</PURL><VISERVER>pikniktube.com</VISERVER>"
        "<title>Piknik</title><PARAM VALUE=\"/getxml.asp?q=77ab&amp;a=1\">"));

    win.addlist(QStringLiteral("web"));

    ASSERT_EQ(ui(win).MSFlexGrid1->grid().Rows(), 2);
    EXPECT_EQ(ui(win).Combo1->currentText(), QStringLiteral("pikniktube.com"));
    EXPECT_EQ(ui(win).cmbbic->currentText(), QStringLiteral(".mpeg"));
    EXPECT_EQ(ui(win).Combo2->currentText(), QStringLiteral("320x240"));
    EXPECT_FALSE(ui(win).Check1->isChecked());
    EXPECT_EQ(w.cell(1, ColPageAddress), QStringLiteral("http://www.pikniktube.com/v/77"));
    // The page holds only a query, "/getxml.asp?q=77ab&amp;a=1". The value of q, ending before the
    // "&amp;", becomes the file name in the media address: 77ab.flv.
    EXPECT_EQ(
        w.cell(1, ColStreamAddress), QStringLiteral("http://media.pikniktube.com/video/77ab.flv"));
    EXPECT_EQ(w.cell(1, ColFileName), QStringLiteral("Piknik.mpeg"));
    EXPECT_EQ(w.firstStatus(), QStringLiteral("waiting"));
}

// The page has a title and the start of a link, but it stops right after ".mp4" with nothing to
// mark the end of the address. No row is added, and the user can try again.
TEST(ListEntryWindow, MissingEndMarkerExplainsItselfInTheStatusLine)
{
    LoadedWindow w;
    ASSERT_TRUE(w.loaded);
    frmMain2& win = w.window;
    win.Image1_Click(4);
    ui(win).Combo1->setCurrentText(QStringLiteral("trtube.com"));
    replyBox(win).setText(QStringLiteral("<title>Kedim</title>file=http://v.trtube.com/1.mp4"));
    ui(win).Picture2->hide();
    // Disabled beforehand, so that finding it enabled later proves the refused entry gave it back.
    ui(win).cmdGet->setEnabled(false);
    ui(win).Command1->setEnabled(true);

    ui(win).Command1->click();

    EXPECT_EQ(ui(win).MSFlexGrid1->grid().Rows(), 1);
    EXPECT_EQ(ui(win).lblStatus->text(),
        QStringLiteral("The video link was not found in the page. Search again."));
    EXPECT_FALSE(ui(win).Picture2->isHidden());
    EXPECT_TRUE(ui(win).cmdGet->isEnabled());
    // Unlike after a successful entry, the add button stays usable.
    EXPECT_TRUE(ui(win).Command1->isEnabled());
}

// The title is made of blanks and dots alone, which leaves nothing for a file name. This case is
// reported by a message box, not in the status line.
TEST(ListEntryWindow, EmptyTitleShowsTheMessageBox)
{
    LoadedWindow w;
    ASSERT_TRUE(w.loaded);
    // The recorder is shared, so boxes from the start of the window or an earlier test must not
    // count here.
    support::RecordingMessageBoxes::current().boxes.clear();
    replyBox(w.window).setText(QStringLiteral("<title> ... </title>{video_id:'a',t:'b',}"));
    ui(w.window).cmdGet->setEnabled(false);
    w.window.addlist(QString());
    ASSERT_EQ(support::RecordingMessageBoxes::current().boxes.size(), 1u);
    EXPECT_EQ(support::RecordingMessageBoxes::current().boxes[0].text,
        QStringLiteral("Dosya ismi bo\u015f olamaz."));
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().Rows(), 1);
    EXPECT_TRUE(ui(w.window).cmdGet->isEnabled());
}

TEST(ListEntryWindow, SiteKeysOfTheSiteListAllHaveARule)
{
    LoadedWindow w;
    // A site added to the list fails here first, as a reminder that this test and the rules go
    // with it.
    ASSERT_EQ(ui(w.window).Combo1->count(), 4);
    for (int i = 0; i < ui(w.window).Combo1->count(); ++i) {
        SCOPED_TRACE(i);
        ui(w.window).Combo1->setCurrentIndex(i);
        // The page has no marker of any site: a key without a rule would say "unknown site".
        replyBox(w.window).setText(QStringLiteral("<title>Kedim</title>"));
        w.window.addlist(QString());
        EXPECT_EQ(ui(w.window).lblStatus->text(),
            QStringLiteral("Sayfada video ba\u011flant\u0131s\u0131 bulunamad\u0131. "
                           "Tekrar arat\u0131n\u0131z."));
    }
}

// The second argument picks the part: "dosya" gives the name after the last backslash, "s" the
// folder with its closing backslash. Both calls use the same variable, so the first must leave it
// unchanged.
TEST(ListEntryWindow, FilenamexxOfTheWindow)
{
    QString path = QStringLiteral("c:\\a\\b.mpg");
    EXPECT_EQ(frmMain2::filenamexx(path, QStringLiteral("dosya")), QStringLiteral("b.mpg"));
    EXPECT_EQ(frmMain2::filenamexx(path, QStringLiteral("s")), QStringLiteral("c:\\a\\"));
}

TEST(ListEntryWindow, HandedOverPageEntersTheListThroughThePickUp)
{
    LoadedWindow w;
    ASSERT_TRUE(w.loaded);
    QFile file(support::programFolder() + QStringLiteral("/videolink.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<PURL>http://www.trtube.com/izle/5</PURL><VISERVER>trtube.com</VISERVER>"
               "<title>Tr Video</title><PARAM VALUE=\"file=http://v.trtube.com/5.flv&amp;i=1\">");
    // The file must be closed before the pick-up runs, or the text could still sit in the buffer
    // of QFile.
    file.close();

    auto* side = w.window.findChild<SidePane*>();
    ASSERT_NE(side, nullptr);
    side->pickup().Run();
    // The entry follows from a posted call.
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().Rows(), 1);
    // Waiting lets the event loop deliver the posted call; before that the list is unchanged.
    ASSERT_TRUE(support::waitUntil([&] { return ui(w.window).MSFlexGrid1->grid().Rows() == 2; }));
    EXPECT_EQ(w.cell(1, ColFileName), QStringLiteral("Tr Video.mpeg"));
    EXPECT_EQ(w.cell(1, ColStreamAddress), QStringLiteral("v.trtube.com/5.flv"));
    EXPECT_EQ(w.cell(1, ColPageAddress), QStringLiteral("http://www.trtube.com/izle/5"));
    EXPECT_EQ(ui(w.window).Combo1->currentText(), QStringLiteral("trtube.com"));
}
