// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmMain2.h"

#include "app/ClickLabel.h"
#include "platform/widgets/BrowserPane.h"

#include "app/DownloadListView.h"
#include "platform/Paths.h"
#include "support/PassCounter.h"
#include "support/RecordingMessageBoxes.h"
#include "support/StartedWindow.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace app;
using namespace platform;
using namespace queue;

using support::fields;
using support::socketLayer;
using support::ui;

namespace {

// A helper for the tests below: nativePath turns the program's own form of the path into one that
// QDir and QFile accept. It is asked for at each call rather than kept in a constant, since one of
// the tests changes HOME.
QString videosFolder()
{
    return platform::nativePath(platform::videosFolder());
}

using support::StartedWindow;

TEST(MainWindow, CaptionCarriesTheVersion)
{
    StartedWindow w;
    EXPECT_EQ(w.window.windowTitle(), "Tarnic for YouTube  2 V(2.1.0)");
}

// One control, looked up by its Qt object name, with its place in twips, 15 to a pixel at 96 dpi.
// Each number in the table is a multiple of 15, so the integer division loses nothing: 8340
// becomes 556 and -30 becomes -2. Keep to multiples of 15 when adding a row.
struct PlaceCase {
    const char* name;
    int left, top, width, height; // twips
};

TEST(MainWindow, ControlsSitAtTheirPlacesAndSizesInTwips)
{
    StartedWindow w;
    const PlaceCase cases[] = {
        { "Picture3", 8340, 5730, 540, 1560 },
        { "Webadw", 180, 5985, 8445, 1170 },
        { "Picture2", 240, 1800, 6315, 450 },
        { "lblStatus", 105, 90, 6285, 375 },
        { "Combo2", 4515, 1875, 1110, 285 },
        { "Check1", 5670, 1875, 855, 255 },
        { "cmbbic", 2595, 1860, 855, 285 },
        { "Combo1", 180, 1410, 1560, 315 },
        { "Picture1", -30, -30, 8940, 1080 },
        { "lblHome", 6825, 810, 1590, 195 },
        { "Label7", 7380, 585, 1005, 195 },
        { "Label6", 6345, 345, 2055, 195 },
        { "Image1(0)", 6750, 105, 270, 180 },
        { "Image1(4)", 8145, 105, 270, 180 },
        { "Command1", 6600, 1815, 1755, 375 },
        { "cmdGet", 6600, 1365, 1740, 375 },
        { "txtURL", 1785, 1410, 4755, 330 },
        { "MSFlexGrid1", 180, 2265, 8160, 3435 },
        { "DataArrival", 570, 3165, 6285, 1395 },
        { "Image3", 165, 7260, 240, 240 },
        { "Label11", 450, 7260, 3405, 195 },
        { "Label10", 315, 1890, 765, 240 },
        { "Image2", 5490, 7230, 240, 240 },
        { "Label8", 5790, 7230, 720, 195 },
        { "Label9", 3555, 1920, 900, 165 },
        { "Label4", 1815, 1920, 675, 165 },
        { "Label2", 6855, 7230, 1410, 195 },
        { "Label1", 1800, 1140, 1125, 195 },
        { "XP_ProgressBar1", 180, 5730, 8160, 210 },
        { "lblhttp", 180, 5175, 3975, 195 },
        { "Label3", 165, 1140, 1515, 195 },
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The names are object names, so an element of a control array is found as "Image1(0)",
        // with its index. geometry() counts from the control's parent, so the expected places do
        // too.
        auto* widget = w.window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15));
    }
    EXPECT_EQ(w.window.width(), 8610 / 15);
}

TEST(MainWindow, InitialStateOfTheControls)
{
    StartedWindow w;
    ASSERT_TRUE(w.loaded);
    frmMain2& f = w.window;
    EXPECT_EQ(ui(f).Combo1->count(), 4);
    EXPECT_EQ(ui(f).Combo1->itemText(0), "youtube.com");
    EXPECT_EQ(ui(f).Combo1->currentIndex(), 0);
    EXPECT_EQ(ui(f).cmbbic->currentText(), ".mpeg");
    EXPECT_EQ(ui(f).Combo2->currentText(), "320x240");
    EXPECT_EQ(ui(f).Combo2->count(), 9);
    EXPECT_TRUE(ui(f).Check1->isChecked());
    EXPECT_FALSE(ui(f).Command1->isEnabled());
    // isVisibleTo asks whether the button would show once the window does. The window has not been
    // shown here, so isVisible would be false for any control and prove nothing.
    EXPECT_FALSE(ui(f).Command2->isVisibleTo(&f));
    EXPECT_EQ(ui(f).Timer1->interval(), 8000);
    EXPECT_EQ(ui(f).Timer2->interval(), 2000);
    EXPECT_EQ(socketLayer(f).hSock, 0);
    // The heading counts as row 0 of the grid, so an empty list has one row and the first video
    // goes into row 1.
    EXPECT_EQ(ui(f).MSFlexGrid1->grid().Rows(), 1);
    EXPECT_EQ(ui(f).txtURL->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(ui(f).Image1[2]->toolTip(), QString::fromUtf8("\xc4\xb0spanyolca"));
}

TEST(MainWindow, GridCoversTheReplyBoxAndPanelsCoverWhatTheyHide)
{
    StartedWindow w;
    frmMain2& f = w.window;
    // Qt paints sibling widgets in the order of children(), so a later index lies on top. This
    // holds only between direct children of the window: indexOf gives -1 for anything else.
    const QObjectList& order = f.children();
    auto z = [&](QObject* o) { return order.indexOf(o); };
    EXPECT_GT(z(ui(f).MSFlexGrid1), z(ui(f).DataArrival));
    EXPECT_GT(z(ui(f).MSFlexGrid1), z(ui(f).lblhttp));
    EXPECT_GT(z(ui(f).Picture2), z(ui(f).Combo2));
    EXPECT_GT(z(ui(f).Picture2), z(ui(f).Label10));
    EXPECT_GT(z(ui(f).Picture3), z(ui(f).Webadw));
}

// The window on screen with `rows` rows in its list, every pending layout and paint done.
struct ShownListWindow : StartedWindow {
    // In AddItem's text a tab moves on to the next column and a carriage return starts a new line
    // within the cell. The leading tab leaves column 0 empty, the four-line description goes into
    // column 1 and "bekliyor" into column 2.
    explicit ShownListWindow(int rows)
    {
        window.show();
        for (int row = 1; row <= rows; ++row)
            list().AddItem(QStringLiteral("\tDosya ismi: %1.avi\rKay\u0131t yeri: c:\\\rKaynak\r"
                                          "Bi\u00e7im: .avi\tbekliyor")
                               .arg(row));
        settle();
    }
    // Handling one event can post others, as a layout that asks for a repaint does, so a single
    // pass may leave work undone. Call this again after each change whose result on screen is to
    // be measured.
    void settle() const
    {
        for (int pass = 0; pass < 5; ++pass)
            QApplication::processEvents();
    }
    DownloadListView& view() { return *ui(window).MSFlexGrid1; }
};

TEST(MainWindow, ListHeaderRowStaysAtTheTopWhileTheRowsScroll)
{
    // Eight rows are more than the list can show at once, which the scrolling below depends on.
    ShownListWindow w(8);
    DownloadListView& view = w.view();
    ASSERT_TRUE(view.verticalScrollBar()->isVisible());
    view.scrollToBottom();
    w.settle();
    ASSERT_GT(view.verticalScrollBar()->value(), 0);
    // rowAt(0) is the data row at the top edge of the viewport. Above 0 means the first row has
    // really moved out, so the header checks that follow are made on a scrolled list.
    EXPECT_GT(view.rowAt(0), 0) << "the first row is still at the top: nothing scrolled";

    const QHeaderView& header = *view.horizontalHeader();
    ASSERT_TRUE(header.isVisible());
    EXPECT_LE(header.geometry().bottom(), view.viewport()->geometry().top());
    // 500 twips are no whole number of pixels: the integer division gives 33.
    EXPECT_EQ(header.height(), 500 / 15);
    // Section 0 of the header is column 1 of the grid, and section 1 is column 2.
    EXPECT_EQ(header.model()->headerData(0, Qt::Horizontal).toString(), "Dosya listesi");
    EXPECT_EQ(header.model()->headerData(1, Qt::Horizontal).toString(), "Durum");
    // On screen, the top of the list is the header in the button colour, not a data row.
    const QImage shot = view.grab().toImage();
    // The header's geometry is in the coordinates of the view, as the grabbed image is, while the
    // section position is in those of the header, so the two are added. Three pixels in from the
    // corner avoids the border and the text.
    const QPoint inHeader
        = header.geometry().topLeft() + QPoint(header.sectionViewportPosition(0) + 3, 3);
    EXPECT_EQ(shot.pixelColor(inHeader), header.palette().color(QPalette::Button));
    const QPoint inFirstCell = view.viewport()->geometry().topLeft() + QPoint(3, 3);
    EXPECT_EQ(shot.pixelColor(inFirstCell), view.cellBackColor());
}

TEST(MainWindow, ListKeepsItsColumnsInsideTheViewWithoutSideScrolling)
{
    // Both sides of the limit are covered: an empty list and two rows fit without the vertical
    // bar, eight and thirty need it.
    struct Case {
        int rows;
        bool verticalBar;
    };
    for (const Case c :
        { Case { 0, false }, Case { 2, false }, Case { 8, true }, Case { 30, true } }) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows");
        ShownListWindow w(c.rows);
        DownloadListView& view = w.view();
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), c.verticalBar);
        EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
        // A hidden bar alone is not enough, as a view can still be scrolled sideways from code or
        // by the keyboard. A maximum of 0 leaves it nowhere to go.
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
        // The status column keeps its width and ends inside the viewport; only the
        // description column gives up the room the vertical bar takes.
        EXPECT_EQ(view.columnWidth(1), 950 / 15);
        EXPECT_LE(view.columnViewportPosition(1) + view.columnWidth(1), view.viewport()->width());
        if (c.verticalBar) {
            EXPECT_LT(view.columnWidth(0), 6800 / 15);
        } else {
            // With no bar the description column has its full 453 pixels. Together with 16 for the
            // row header and 63 for the status column that makes 532 of the list's 544, so the
            // little that is left cannot hold a usual scroll bar.
            EXPECT_EQ(view.columnWidth(0), 6800 / 15);
        }
        // Columns 3 to 11 of the grid hold data that is not shown. The view's index is one lower,
        // because column 0 of the grid is no column of the view: its place is taken by the
        // vertical header.
        for (int column = 3; column < 12; ++column)
            EXPECT_TRUE(view.isColumnHidden(column - 1)) << column;
        EXPECT_EQ(view.verticalHeader()->width(), 240 / 15);
    }
}

TEST(MainWindow, ListRowsAreFourLinesTallAndShowTheDescriptionOnFourLines)
{
    ShownListWindow w(1);
    DownloadListView& view = w.view();
    // The minimum comes from the font in use rather than from a fixed pixel count, so the check
    // holds whatever font the machine provides.
    EXPECT_GE(view.rowHeight(0), 4 * view.fontMetrics().lineSpacing());
    EXPECT_EQ(view.rowHeight(0), view.dataRowHeightPixels());
    // The grid holds the description with carriage returns, and the model hands it to the view
    // with line feeds, which is what the split counts. Row 0 of the model is row 1 of the grid.
    const QString shown = view.model()->data(view.model()->index(0, 0)).toString();
    EXPECT_EQ(shown.split(QLatin1Char('\n')).size(), 4);
    EXPECT_EQ(w.list().TextMatrix(1, 2), "bekliyor");
}

TEST(MainWindow, AddressBoxPlaceholderRules)
{
    StartedWindow w;
    frmMain2& f = w.window;
    // The placeholder is set here so that the pieces used in the cases match it whatever language
    // the window started in.
    fields(f).enterAddressText = QString::fromUtf8("adresi buraya giriniz...");
    const QColor grey(0x80, 0x80, 0x80);

    struct Case {
        const char* name;
        QString before;
        bool emptiedOnFocus;
    };
    // Entering the box empties it when its text occurs anywhere in the placeholder, with case
    // respected. "giriniz" is part of "adresi buraya giriniz..." and goes, and so does the empty
    // text, which every string contains; "ADRESI" is not part of it and stays.
    const Case cases[] = {
        { "the whole placeholder", fields(f).enterAddressText, true },
        { "a piece of the placeholder", "giriniz", true },
        { "the empty box", "", true },
        { "an address", "http://www.youtube.com/watch?v=x", false },
        { "the placeholder in other case", "ADRESI", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui(f).txtURL->setText(c.before);
        // The handlers are called directly, with no focus event, so the reason for a focus change
        // plays no part here.
        f.txtURL_GotFocus();
        EXPECT_EQ(ui(f).txtURL->text(), c.emptiedOnFocus ? QString() : c.before);
        f.txtURL_LostFocus();
        if (c.emptiedOnFocus) {
            EXPECT_EQ(ui(f).txtURL->text(), fields(f).enterAddressText);
            EXPECT_EQ(ui(f).txtURL->palette().color(QPalette::Text), grey);
        } else {
            EXPECT_EQ(ui(f).txtURL->text(), c.before);
        }
    }
    // The last case left "ADRESI" in the box, so the placeholder is put back first. Entering must
    // also turn the grey text colour black again, or the address typed next would look like a
    // placeholder.
    ui(f).txtURL->setText(fields(f).enterAddressText);
    f.txtURL_GotFocus();
    EXPECT_EQ(ui(f).txtURL->palette().color(QPalette::Text), QColor(Qt::black));
}

// The address box's rules react when the focus moves between the window's controls, not when
// the whole window loses or regains activation nor when a drop-down or menu opens over it: a
// piece of the placeholder typed in the box survives switching to another program and back.
// The whole placeholder is emptied on every focus.
TEST(MainWindow, PlaceholderRulesFollowOnlyFocusMovesInsideTheWindow)
{
    StartedWindow w;
    frmMain2& f = w.window;
    struct Case {
        const char* name;
        Qt::FocusReason reason;
        bool rulesApply;
    };
    const Case cases[] = {
        { "another program comes to the front and back", Qt::ActiveWindowFocusReason, false },
        { "a drop-down list opens and closes", Qt::PopupFocusReason, false },
        { "the tab key", Qt::TabFocusReason, true },
        { "a click on another control", Qt::MouseFocusReason, true },
        { "the program moves the focus", Qt::OtherFocusReason, true },
    };
    const QString typed = QStringLiteral("giriniz"); // a piece of the placeholder
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving an empty box shows the placeholder, in grey.
        ui(f).txtURL->clear();
        // The events are built by hand to choose the reason, and the window needs no real focus
        // for them. sendEvent returns only after the box has handled the event, so the result can
        // be checked on the next line.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QCoreApplication::sendEvent(ui(f).txtURL, &out);
        EXPECT_EQ(ui(f).txtURL->text(), c.rulesApply ? fields(f).enterAddressText : QString());
        // Entering a box that holds a piece of the placeholder empties it.
        ui(f).txtURL->setText(typed);
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QCoreApplication::sendEvent(ui(f).txtURL, &in);
        EXPECT_EQ(ui(f).txtURL->text(), c.rulesApply ? QString() : typed);
        // The placeholder itself goes whatever brings the focus, so nothing typed next
        // lands behind it.
        ui(f).txtURL->setText(fields(f).enterAddressText);
        // This part runs for all five reasons, including the two for which the rules above do not
        // apply.
        QFocusEvent again(QEvent::FocusIn, c.reason);
        QCoreApplication::sendEvent(ui(f).txtURL, &again);
        EXPECT_EQ(ui(f).txtURL->text(), QString());
        EXPECT_EQ(ui(f).txtURL->palette().color(QPalette::Text), frmMain2::addressTextColor());
    }
}

TEST(MainWindow, EditingTheAddressDisablesTheAddButton)
{
    StartedWindow w;
    // The button starts disabled, so it has to be enabled first or the check below would pass
    // without the edit doing anything.
    ui(w.window).Command1->setEnabled(true);
    ui(w.window).txtURL->setText("http://www.youtube.com/watch?v=y");
    EXPECT_FALSE(ui(w.window).Command1->isEnabled());
}

TEST(MainWindow, BekleHandlesWhatIsPendingInAtMostNTimesNPasses)
{
    StartedWindow w;
    // Settle whatever the start left pending, so each row sees only its own work.
    while (platform::handlePendingEvents()) { }
    // A call that posts itself again runs once per pass of the loop: its runs count passes.
    struct Case {
        const char* name;
        int n;
        int chain; // how often the call posts itself again; -1: for ever
        int expectedRuns;
    };
    // The limit is n times n passes, so 3 gives 9, and a chain of 4 ends after its first run and 4
    // repeats, well inside the 100 passes of n = 10. The row with -2 matters because its square is
    // 4: a limit taken from the square alone would make passes where none are wanted.
    const Case cases[] = {
        { "n below 1 makes no pass", 0, 3, 0 },
        { "negative n makes no pass", -2, 3, 0 },
        { "pending work is handled to its end", 10, 4, 5 },
        { "never more than n x n passes", 3, -1, 9 },
        { "n of 1 is one pass", 1, -1, 1 },
    };
    for (const Case& c : cases) {
        {
            // The counter lives in a block of its own so that it is gone before the loop below.
            // With a chain of -1 a living counter would keep posting, and that loop would never
            // end.
            support::PassCounter counter(c.chain);
            w.window.bekle(c.n);
            EXPECT_EQ(counter.runs(), c.expectedRuns) << c.name;
        }
        // Whatever the case left in the queue is handled here, so that it does not use up passes
        // of the next case.
        while (platform::handlePendingEvents()) { }
    }
}

TEST(MainWindow, BekleLetsTimersRunInsideIt)
{
    StartedWindow w;
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    // Nothing else in the test turns the event loop, so the timer can fire only inside this call.
    w.window.bekle(3);
    EXPECT_TRUE(fired);
}

TEST(MainWindow, StartCreatesTheVideosFolderAndLeavesAnExistingOneAlone)
{
    // The folder may be there from an earlier test; only with it removed does its presence below
    // show that the start made it.
    QDir(videosFolder()).removeRecursively();
    {
        StartedWindow w;
        EXPECT_TRUE(QFileInfo(videosFolder()).isDir());
    }
    QFile marker(videosFolder() + "/kept.avi");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    {
        // The first window was destroyed at the end of its block. While it lived, this one would
        // count as a second copy and would not load, and the check would say nothing about a
        // normal start.
        StartedWindow w;
        EXPECT_TRUE(QFile::exists(videosFolder() + "/kept.avi"));
    }
}

// A copy into the videos folder that a program ended in the middle of left its temporary
// file; the next start removes it, and only it. A second copy of the program, which ends at
// once, leaves alone what may be the first one's copy under way.
TEST(MainWindow, StartRemovesALeftoverCopyOfAVideoAndNothingElse)
{
    ASSERT_TRUE(QDir().mkpath(videosFolder()));
    const QString leftover = videosFolder() + "/.Kedim.mpeg.tarnic-part";
    // A leftover is known by both the leading dot and the ending ".tarnic-part". The names here
    // are near misses: a finished video with neither, one with the dot but another ending, and one
    // with the ending but no dot.
    const QStringList kept = { "Kedim.mpeg", ".Kedim.mpeg.part", "Kedim.mpeg.tarnic-part" };
    for (const QString& name : kept)
        ASSERT_TRUE(support::writeFile(videosFolder() + "/" + name, "x"));
    ASSERT_TRUE(support::writeFile(leftover, "x"));
    {
        StartedWindow first;
        ASSERT_TRUE(first.loaded);
        EXPECT_FALSE(QFile::exists(leftover));
        for (const QString& name : kept)
            EXPECT_TRUE(QFile::exists(videosFolder() + "/" + name)) << name.toStdString();

        // The first start has removed the file, so it is written again to see what the second copy
        // does with it. The first window must stay alive until the block ends, as it is what makes
        // the second one refuse to load.
        ASSERT_TRUE(support::writeFile(leftover, "x"));
        StartedWindow second;
        EXPECT_FALSE(second.loaded);
        EXPECT_TRUE(QFile::exists(leftover));
    }
    // The videos folder is shared by the tests of this program, so the files made here are taken
    // away again.
    QFile::remove(leftover);
    for (const QString& name : kept)
        QFile::remove(videosFolder() + "/" + name);
}

TEST(MainWindow, VideosFolderThatCannotBeCreatedIsReportedOnceAndStartGoesOn)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A home below a plain file: no one, not even root, can create a folder there.
    const QString blocker = scratch.path() + "/file";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QByteArray realHome = qgetenv("HOME");
    // The videos folder lies below HOME, so moving HOME is enough to make its creation fail. It
    // has to happen before the window is started, because the start is what creates the folder.
    qputenv("HOME", (blocker + "/home").toLocal8Bit());
    auto& boxes = support::RecordingMessageBoxes::current();
    // The recorder is shared between tests, and boxes left by an earlier one would spoil the count
    // of exactly one.
    boxes.boxes.clear();
    {
        StartedWindow w;
        EXPECT_TRUE(w.loaded);
        // The count is asserted, not just expected, because the lines below read the first
        // element, which an empty list does not have.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::Critical);
        EXPECT_TRUE(boxes.boxes[0].text.contains(blocker)) << boxes.boxes[0].text.toStdString();
    }
    qputenv("HOME", realHome);
}

TEST(MainWindow, ClosingRunsTheCloseSequenceAndEndsTheProgram)
{
    StartedWindow w;
    w.window.show();
    w.window.close();
    // StartedWindow records the end of the program in this flag, so closing the window does not
    // stop the test process itself.
    EXPECT_TRUE(w.ended);
}

// The real program: a second copy started while the first runs ends at once with status 0.
TEST(MainWindowProgram, SecondCopyEndsSilently)
{
    // A home of its own keeps the lock, the settings and the videos folder of the two programs
    // apart from those of the user and of the other tests. Both programs get the same one, or they
    // would not find each other's lock.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/run");
    // Qt expects the runtime folder to be open to its owner alone, that is mode 0700.
    QFile::setPermissions(home.path() + "/run",
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(TARNIC_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString lock = home.path() + "/run/tarnic.lock";
    // The lock file is the sign that the first copy is far enough along; a second one started
    // earlier could take the lock itself. waitForFinished serves as the pause between looks, so
    // the wait is at most about 200 times 50 ms, or 10 seconds, and shorter if the program dies.
    for (int i = 0; i < 200 && !QFile::exists(lock); ++i)
        first.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(lock)) << "the first copy never took the lock";
    EXPECT_TRUE(QFileInfo(home.path() + QString::fromUtf8("/Videolar\xc4\xb1m")).isDir());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(TARNIC_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy kept running";
    // The exit code means something only after a normal exit, so the way the program ended is
    // checked before its code.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first copy must outlive the second, or the quick end above could have another cause than
    // the lock.
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first copy would run on for ever, so it is killed. Waiting for its end lets it be gone
    // before the temporary home is deleted.
    first.kill();
    first.waitForFinished(5000);
}

} // namespace
