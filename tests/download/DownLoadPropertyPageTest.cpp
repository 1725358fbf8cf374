// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/DownLoad.h"
#include "download/widgets/CommonDialog.h"
#include "download/widgets/DownLoad_Properties.h"

#include "support/RecordingMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace download;

namespace {

using support::RecordingMessageBoxes;

// A control with every setting away from its default.
void setAll(DownLoadControl& c, bool booleans)
{
    c.setURL("http://files.example.com/a.flv");
    c.setSaveLocation("c:\\kayit\\a.flv");
    c.setCHUNK(2048);
    // Passing false leaves these three at the value a new control starts with, so a test can
    // select a control whose texts and chunk size differ while its boxes have nothing to change.
    c.setKeepType(booleans);
    c.setOnlineCheck(booleans);
    c.setPromptOverwrite(booleans);
}

// Records the names the control reports as changed, in order.
struct ChangeLog {
    // The connection captures this object's address and is not undone here, so the log must not be
    // copied or moved, and the control must not be written to once the log is gone. The tests
    // create it after the control and after the setup writes they don't want recorded.
    explicit ChangeLog(DownLoadControl& c)
    {
        QObject::connect(
            &c, &DownLoadControl::PropertyChanged, [this](const QString& name) { names << name; });
    }
    QStringList names;
};

TEST(DownLoadPropertyPage, ControlsSitAtTheirPlacesWithTheirCaptions)
{
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    EXPECT_EQ(page.windowTitle(), "DownLoad_Properties");
    // Sizes and places are given in twips and divided by 15 to get pixels: 5925 by 3495 becomes
    // 395 by 233. The table below divides evenly too, so no rounding hides a shift; txtUrl lands
    // at 8, 24 with a size of 369 by 25.
    EXPECT_EQ(page.size(), QSize(5925 / 15, 3495 / 15));
    struct Case {
        const char* name;
        int left, top, width, height;
        const char* text;
    };
    const Case cases[] = {
        { "lblUrl", 120, 120, 2775, 255, "Url Of File:" },
        { "txtUrl", 120, 360, 5535, 375, "" },
        { "lblCHUNK(0)", 120, 840, 2775, 255, "CHUNK SIZE:" },
        { "ChunkCombo", 120, 1080, 2655, 315, nullptr },
        { "Chkpreserve", 3120, 1080, 2535, 375, "Check to preserve file extension." },
        { "lblSaveLocation", 120, 1440, 2775, 255, "Save Location:" },
        { "txtSaveLocation", 120, 1680, 5535, 375, "" },
        { "CSD", 5640, 1800, 255, 255, "..." },
        { "ChkOC", 120, 2160, 2055, 615, "Check to test Internet Connection before downloading." },
        { "ChkPC", 3120, 2160, 2415, 375,
            "Check to prompt user if (s)he would like to overwrite file(s)." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Widgets are looked up by object name, so names such as "lblCHUNK(0)" are part of what is
        // tested, and renaming one fails here. The assertion after it ends the test before a null
        // pointer is used.
        auto* w = page.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15));
        // A null text means that only the geometry is compared. ChunkCombo uses it; its list and
        // shown text are checked in the next test.
        if (!c.text)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text(), c.text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(button->text(), c.text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(edit->text(), c.text);
        }
    }
    // The note's width depends on the font in use, so its position is fixed but its width only has
    // to reach the size hint.
    EXPECT_EQ(page.Label1->pos(), QPoint(0, 3120 / 15));
    EXPECT_EQ(page.Label1->text(), "* Note - The best chunk size to use on a 56K is 1024.");
    EXPECT_GE(page.Label1->width(), page.Label1->sizeHint().width()) << "sized to its text";
}

TEST(DownLoadPropertyPage, CreatedWithTheChunkListAndNothingPending)
{
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    ASSERT_EQ(page.ChunkCombo->count(), 4);
    EXPECT_EQ(page.ChunkCombo->itemText(0), "256");
    EXPECT_EQ(page.ChunkCombo->itemText(1), "512");
    EXPECT_EQ(page.ChunkCombo->itemText(2), "1024");
    EXPECT_EQ(page.ChunkCombo->itemText(3), "2048");
    EXPECT_TRUE(page.ChunkCombo->isEditable());
    // The starting text is not one of the four list entries, which works because the box is
    // editable. Filling the list and setting this text must not count as an edit, so the page
    // still reports no change at the end.
    EXPECT_EQ(page.ChunkCombo->currentText(), "Select Chunk Size*");
    EXPECT_FALSE(page.pendingKeepType());
    EXPECT_FALSE(page.pendingOnlineCheck());
    EXPECT_FALSE(page.pendingPromptOverwrite());
    EXPECT_FALSE(page.Changed());
}

TEST(DownLoadPropertyPage, SelectionShowsTheFirstSelectedControl)
{
    DownLoad first;
    DownLoad second;
    setAll(first, true);
    second.setURL("http://other.example.com/");
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    // Handing over the selection does not fill the page; SelectionChanged does. The two controls
    // hold different addresses, so showing the wrong one would be noticed.
    page.setSelectedControls({ &first, &second });
    page.SelectionChanged();
    EXPECT_EQ(page.txtUrl->text(), "http://files.example.com/a.flv");
    EXPECT_EQ(page.txtSaveLocation->text(), "c:\\kayit\\a.flv");
    EXPECT_EQ(page.ChunkCombo->currentText(), "2048");
    EXPECT_TRUE(page.Chkpreserve->isChecked());
    EXPECT_TRUE(page.ChkOC->isChecked());
    EXPECT_TRUE(page.ChkPC->isChecked());
    // A box whose state changed ran its click handling.
    EXPECT_TRUE(page.pendingKeepType());
    EXPECT_TRUE(page.pendingOnlineCheck());
    EXPECT_TRUE(page.pendingPromptOverwrite());
}

TEST(DownLoadPropertyPage, SelectingAControlWithFalseBooleansLeavesTheBoxesAlone)
{
    DownLoad control;
    setAll(control, false);
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    // Qt emits toggled only when the checked state really changes. Setting an unchecked box to
    // false is therefore silent, and the count stays at 0.
    int clicks = 0;
    for (QCheckBox* box : { page.Chkpreserve, page.ChkOC, page.ChkPC })
        QObject::connect(box, &QCheckBox::toggled, [&] { ++clicks; });
    page.setSelectedControls({ &control });
    page.SelectionChanged();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(page.Chkpreserve->isChecked());
    EXPECT_FALSE(page.pendingKeepType());
    EXPECT_FALSE(page.pendingOnlineCheck());
    EXPECT_FALSE(page.pendingPromptOverwrite());

    // Going from a control with true Booleans back to this one clears them again.
    DownLoad on;
    setAll(on, true);
    page.setSelectedControls({ &on });
    page.SelectionChanged();
    // This time the boxes are checked when the false values arrive, so they do toggle, and their
    // handling brings the pending values back to false.
    page.setSelectedControls({ &control });
    page.SelectionChanged();
    EXPECT_FALSE(page.pendingKeepType());
    EXPECT_FALSE(page.pendingOnlineCheck());
    EXPECT_FALSE(page.pendingPromptOverwrite());
}

TEST(DownLoadPropertyPage, EveryEditMarksThePageChanged)
{
    struct Case {
        const char* name;
        std::function<void(DownLoad_Properties&)> edit;
    };
    const Case cases[] = {
        { "address typed", [](DownLoad_Properties& p) { p.txtUrl->setText("http://x/"); } },
        { "save place typed", [](DownLoad_Properties& p) { p.txtSaveLocation->setText("c:\\y"); } },
        { "chunk typed", [](DownLoad_Properties& p) { p.ChunkCombo->setEditText("4096"); } },
        { "chunk picked from the list",
            [](DownLoad_Properties& p) { p.ChunkCombo->setCurrentIndex(1); } },
        { "preserve ticked", [](DownLoad_Properties& p) { p.Chkpreserve->click(); } },
        { "online test ticked", [](DownLoad_Properties& p) { p.ChkOC->click(); } },
        { "overwrite prompt ticked", [](DownLoad_Properties& p) { p.ChkPC->click(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each edit, since the changed flag of the previous row would otherwise
        // make this one pass without doing anything.
        DownLoad_Properties page { RecordingMessageBoxes::current() };
        // Takes the value carried by the signal, so a notice that the flag was cleared would not
        // satisfy the check.
        bool told = false;
        QObject::connect(&page, &DownLoad_Properties::ChangedFlagSet, [&](bool on) { told = on; });
        ASSERT_FALSE(page.Changed());
        c.edit(page);
        EXPECT_TRUE(page.Changed());
        EXPECT_TRUE(told);
    }
}

TEST(DownLoadPropertyPage, CheckBoxesSetTheirPendingValues)
{
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    page.ChkOC->click();
    EXPECT_TRUE(page.pendingOnlineCheck());
    EXPECT_FALSE(page.pendingKeepType());
    EXPECT_FALSE(page.pendingPromptOverwrite());
    // A second click unticks the box, and the pending value has to follow it back down. No control
    // is selected here: pending values live on the page until they are applied.
    page.ChkOC->click();
    EXPECT_FALSE(page.pendingOnlineCheck());
    page.ChkPC->click();
    page.Chkpreserve->click();
    EXPECT_TRUE(page.pendingPromptOverwrite());
    EXPECT_TRUE(page.pendingKeepType());
}

TEST(SaveDialog, ChosenNameGoesIntoTheSavePlace)
{
    QString title;
    QString filter;
    // The second constructor argument stands in for the file dialog: it receives the title and the
    // translated filter and returns the chosen path, so no window opens and the test can see what
    // would have been asked for.
    DownLoad_Properties page { RecordingMessageBoxes::current(),
        [&](const QString& t, const QString& f) {
            title = t;
            filter = f;
            return QString("/home/u/Videolar/kedi.flv");
        } };
    page.txtSaveLocation->setText("c:\\before.tmp");
    // Setting the text just above already marked the page as changed. Clearing the flag makes sure
    // that the final check sees the change made through the dialog.
    page.setChanged(false);
    page.CSD->click();
    EXPECT_EQ(page.cd1.DialogTitle, "Please choose a place to save.");
    EXPECT_EQ(page.cd1.Filter, "(*.*) All Files|*.*");
    EXPECT_EQ(title, "Please choose a place to save.");
    EXPECT_EQ(filter, "(*.*) All Files (*)");
    EXPECT_EQ(page.txtSaveLocation->text(), "/home/u/Videolar/kedi.flv");
    EXPECT_TRUE(page.Changed());
}

TEST(SaveDialog, CancelledDialogKeepsTheText)
{
    int shown = 0;
    DownLoad_Properties page { RecordingMessageBoxes::current(),
        [&](const QString&, const QString&) {
            ++shown;
            // An empty answer is how the dialog function says that the user cancelled. It must
            // neither wipe the text nor mark the page as changed.
            return QString();
        } };
    page.txtSaveLocation->setText("c:\\before.tmp");
    page.setChanged(false);
    page.CSD->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(page.txtSaveLocation->text(), "c:\\before.tmp");
    EXPECT_FALSE(page.Changed());
}

TEST(CommonDialogFilter, TranslatesTheCommonDialogForm)
{
    EXPECT_EQ(CommonDialog::qtFilter("(*.*) All Files|*.*"), "(*.*) All Files (*)");
    // The input alternates description and pattern, separated by bars. Its four fields make two
    // filters, joined by two semicolons; the semicolon inside a pattern becomes a space, and *.*
    // becomes *, which in Qt also matches names without a dot.
    EXPECT_EQ(CommonDialog::qtFilter("Video|*.flv;*.avi|All|*.*"), "Video (*.flv *.avi);;All (*)");
    EXPECT_EQ(CommonDialog::qtFilter(""), "");
}

TEST(DownLoadPropertyPage, ApplyWritesAllSixInTheWrittenOrder)
{
    DownLoad control;
    setAll(control, true);
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    page.setSelectedControls({ &control });
    page.SelectionChanged();
    page.txtUrl->setText("http://new.example.com/b.flv");
    // The surrounding spaces are dropped when the text is read as a number, so 512 is what reaches
    // the control.
    page.ChunkCombo->setEditText(" 512 ");
    // The box was ticked by the selection, so this click turns it off. OnlineCheck is the one flag
    // expected to be false after applying.
    page.ChkOC->click();

    ChangeLog log(control);
    page.ApplyChanges();
    // The order is that of the writes in ApplyChanges, and it differs from the order in which the
    // control stores its settings. Properties that were not edited are announced as well.
    EXPECT_EQ(log.names,
        QStringList(
            { "SaveLocation", "CHUNK", "Url", "KeepType", "OnlineCheck", "PromptOverwrite" }));
    EXPECT_EQ(control.URL(), "http://new.example.com/b.flv");
    EXPECT_EQ(control.SaveLocation(), "c:\\kayit\\a.flv") << "untouched, written all the same";
    EXPECT_EQ(control.CHUNK(), 512);
    EXPECT_TRUE(control.KeepType());
    EXPECT_FALSE(control.OnlineCheck());
    EXPECT_TRUE(control.PromptOverwrite());
}

TEST(DownLoadPropertyPage, ApplyWritesOnlyTheFirstSelectedControl)
{
    DownLoad first;
    DownLoad second;
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    page.setSelectedControls({ &first, &second });
    page.SelectionChanged();
    page.txtUrl->setText("http://only.example.com/");
    // The second control is selected too, so an empty log shows that applying passes over it
    // completely, not merely that its address stayed the same.
    ChangeLog secondLog(second);
    page.ApplyChanges();
    EXPECT_EQ(first.URL(), "http://only.example.com/");
    EXPECT_TRUE(secondLog.names.isEmpty());
}

TEST(DownLoadPropertyPage, ChunkTextThatIsNoWholeNumberIsNotApplied)
{
    struct Case {
        const char* text;
        bool applied;
        int chunk;
    };
    // Rejected texts are not partly used: "12ab" does not give 12 and "1024.5" is not cut to 1024.
    // The eleven-digit row is beyond 2147483647, the largest 32-bit int. Leading spaces are
    // allowed. The chunk value of a rejected row is not used.
    const Case cases[] = {
        { "Select Chunk Size*", false, 0 },
        { "", false, 0 },
        { "12ab", false, 0 },
        { "1024.5", false, 0 },
        { "99999999999", false, 0 },
        { "2048", true, 2048 },
        { "  256", true, 256 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The recorder is shared by the whole test run, so boxes left by an earlier row or test
        // must go before this row counts its own.
        RecordingMessageBoxes::current().boxes.clear();
        DownLoad control;
        control.setCHUNK(1024);
        // Never shown a control: the chunk text is as created.
        DownLoad_Properties page { RecordingMessageBoxes::current() };
        page.setSelectedControls({ &control });
        page.txtUrl->setText("http://a.example.com/");
        page.ChunkCombo->setEditText(c.text);
        ChangeLog log(control);
        page.ApplyChanges();
        EXPECT_EQ(control.CHUNK(), c.applied ? c.chunk : 1024);
        // The value alone could not tell a skipped write from one that put 1024 back, so the
        // change log is asked as well.
        EXPECT_EQ(log.names.contains("CHUNK"), c.applied);
        EXPECT_EQ(control.URL(), "http://a.example.com/") << "the others are applied";
        const auto& boxes = RecordingMessageBoxes::current().boxes;
        // One message for a rejected text and none for an accepted one. This has to be an
        // assertion, because boxes[0] below would be out of range if nothing had been shown.
        ASSERT_EQ(boxes.size(), c.applied ? 0u : 1u);
        if (!c.applied) {
            EXPECT_TRUE(boxes[0].text.contains("not a whole number"));
            EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Information);
        }
    }
}

TEST(DownLoadPropertyPage, NoSelectionOrAGoneControlIsLeftAlone)
{
    DownLoad_Properties page { RecordingMessageBoxes::current() };
    // With nothing selected, both calls have to return without touching a control.
    page.SelectionChanged();
    page.ApplyChanges();
    // Made on the heap so that it can be destroyed while the page still has it selected. The page
    // must notice this and report null as its first control; keeping the old pointer would make
    // the two calls after the delete use freed memory.
    auto* control = new DownLoad;
    page.setSelectedControls({ control });
    delete control;
    page.SelectionChanged();
    page.ApplyChanges();
    EXPECT_EQ(page.firstSelectedControl(), nullptr);
}

} // namespace
