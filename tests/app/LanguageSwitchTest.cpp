// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmMain2.h"

#include "app/ClickLabel.h"
#include "app/DownloadListView.h"
#include "platform/SettingsStore.h"
#include "queue/DownloadList.h"
#include "queue/ListRow.h"
#include "support/StartedWindow.h"
#include "support/WindowAccess.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

namespace {

// Null leaves the store empty, as before a first start; any other text is stored unchecked, so a
// test can also store a value that is no language index. A window reads the store as it starts, so
// this has to run before the window is built.
void storeLanguage(const char* value)
{
    QSettings store(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri"));
    // Drops every key of this store, not only the language, so nothing an earlier test left behind
    // reaches the next window.
    store.clear();
    if (value)
        store.setValue(QStringLiteral("Settings/Language"), QString::fromLatin1(value));
}

// Reads through the platform function instead of QSettings, so a test sees the value by
// application, section and key name.
QString storedLanguage()
{
    return platform::GetSetting(
        QStringLiteral("dedividizorariri"), QStringLiteral("Settings"), QStringLiteral("Language"));
}

using LoadedWindow = support::StartedWindow;

// Takes the whole way of a user's click: a press and a release at the middle of the flag.
// sendEvent delivers at once, so the switch is done when this returns. The index is also the
// language: 0 Turkish, 1 Italian, 2 Spanish, 3 German, 4 English.
void clickFlag(frmMain2& window, int index)
{
    ClickLabel* flag = ui(window).Image1[index];
    const QPointF centre(flag->width() / 2.0, flag->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, flag->mapToGlobal(centre), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // A release names the left button as its cause but no longer lists it among the buttons held
    // down, hence NoButton here.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, flag->mapToGlobal(centre),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(flag, &press);
    QCoreApplication::sendEvent(flag, &release);
}

// A placeholder is ordinary text in the address box, so its text alone does not show which state
// the box is in; the palette's text colour does.
QColor addressColor(const frmMain2& window)
{
    return ui(window).txtURL->palette().color(QPalette::Text);
}

} // namespace

TEST(LanguageSwitch, FirstStartIsTurkishAndRemembersIt)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    ASSERT_TRUE(w.loaded);
    EXPECT_EQ(ui(w.window).cmdGet->text(), QStringLiteral("Ara!"));
    EXPECT_EQ(ui(w.window).Command1->text(), QStringLiteral("Listeye Ekle"));
    EXPECT_EQ(ui(w.window).Check1->text(), QStringLiteral("Ses"));
    EXPECT_EQ(fields(w.window).waitingText, QStringLiteral("bekliyor"));
    EXPECT_EQ(ui(w.window).txtURL->text(), QStringLiteral("adresi buraya giriniz..."));
    EXPECT_EQ(addressColor(w.window), frmMain2::addressTextColor()); // black until left empty
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().TextMatrix(0, 1), QStringLiteral("Dosya listesi"));
    // Nothing was stored before, so the start itself must have written the default.
    EXPECT_EQ(storedLanguage(), QStringLiteral("0"));
}

TEST(LanguageSwitch, EnglishFlagSwitchesEverythingAndTheNextStartComesUpInEnglish)
{
    storeLanguage(nullptr);
    {
        // The block ends the first window before the next one is built, so the second can know the
        // language only from the store.
        LoadedWindow w;
        ASSERT_TRUE(w.loaded);
        clickFlag(w.window, 4);
        frmMain2& win = w.window;
        EXPECT_EQ(ui(win).Label3->text(), QStringLiteral("Video Server:"));
        EXPECT_EQ(ui(win).Label1->text(), QStringLiteral("Video Link:"));
        EXPECT_EQ(ui(win).Label4->text(), QStringLiteral("Format:"));
        EXPECT_EQ(ui(win).Label2->text(), QStringLiteral("Go to HomaPage"));
        EXPECT_EQ(ui(win).cmdGet->text(), QStringLiteral("Search"));
        EXPECT_EQ(ui(win).Label9->text(), QStringLiteral("Video Size:"));
        EXPECT_EQ(ui(win).Command1->text(), QStringLiteral("Add to List"));
        EXPECT_EQ(ui(win).Check1->text(), QStringLiteral("Sound"));
        EXPECT_EQ(fields(win).finishedText, QStringLiteral("Finished."));
        EXPECT_EQ(fields(win).waitingText, QStringLiteral("waiting"));
        EXPECT_EQ(fields(win).convertingText, QStringLiteral("converting.."));
        EXPECT_EQ(fields(win).enterAddressText, QStringLiteral("Enter the address here...."));
        EXPECT_EQ(fields(win).badAddressText, QStringLiteral("the video adresses is not valid"));
        EXPECT_EQ(fields(win).foundText, QStringLiteral("File is found.Add the list."));
        EXPECT_EQ(fields(win).searchingText, QStringLiteral("Searching.."));
        EXPECT_EQ(fields(win).notFoundText, QStringLiteral("file not found.Retry"));
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().TextMatrix(0, 1), QStringLiteral("File List"));
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().TextMatrix(0, 2), QStringLiteral("Status"));
        // This title stays Turkish under English, as does "ses" in column 11. Both columns have
        // width 0, so the user does not see them.
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().TextMatrix(0, 3), QStringLiteral("Dosya \u0130smi"));
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().TextMatrix(0, 10), QStringLiteral("size"));
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().TextMatrix(0, 11), QStringLiteral("ses"));
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().columnCount(), 12);
        EXPECT_NEAR(ui(win).MSFlexGrid1->grid().colWidth(1), 6800, 15); // whole pixels
        EXPECT_EQ(ui(win).MSFlexGrid1->grid().colWidth(11), 0);
        EXPECT_EQ(fields(win).languageIndex, 4);
        EXPECT_EQ(storedLanguage(), QStringLiteral("4"));
    }
    LoadedWindow next;
    ASSERT_TRUE(next.loaded);
    EXPECT_EQ(ui(next.window).cmdGet->text(), QStringLiteral("Search"));
    EXPECT_EQ(ui(next.window).txtURL->text(), QStringLiteral("Enter the address here...."));
    EXPECT_EQ(ui(next.window).MSFlexGrid1->grid().TextMatrix(0, 2), QStringLiteral("Status"));
    // Empties the store again, or a later window would start in English.
    storeLanguage(nullptr);
}

TEST(LanguageSwitch, EachFlagPicksItsLanguage)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    // Indexed by language like the flags. The texts are UTF-8 bytes, so they need fromUtf8:
    // \xC3\xBA is one letter, and the "s" after it ends the escape because it is no hex digit. The
    // blank after "Ricerca" is part of the expected caption.
    const char* const searchCaptions[]
        = { "Ara!", "Ricerca ", "B\xC3\xBAsqueda", "Suche", "Search" };
    // German and English share "Status", so only the search caption tells 3 from 4.
    const char* const statusTitles[] = { "Durum", "Condizione", "Estado", "Status", "Status" };
    // Starts away from the Turkish start language and never repeats an index, so each click has to
    // change something: 0 to 2, 2 to 0, 0 to 3, 3 to 1, 1 to 4.
    for (int i : { 2, 0, 3, 1, 4 }) {
        SCOPED_TRACE(i);
        clickFlag(w.window, i);
        EXPECT_EQ(ui(w.window).cmdGet->text(), QString::fromUtf8(searchCaptions[i]));
        EXPECT_EQ(
            ui(w.window).MSFlexGrid1->grid().TextMatrix(0, 2), QString::fromUtf8(statusTitles[i]));
        EXPECT_EQ(storedLanguage(), QString::number(i));
    }
    storeLanguage(nullptr);
}

TEST(LanguageSwitch, TypedAddressIsReplacedByTheBlackPlaceholderAndAddIsDisabled)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    ui(w.window).txtURL->setText(QStringLiteral("http://www.youtube.com/watch?v=abc"));
    ui(w.window).Command1->setEnabled(true); // as after a successful search
    // Calls the click handler directly; the way from the mouse to it is covered by the tests that
    // use clickFlag.
    w.window.Image1_Click(4);
    EXPECT_EQ(ui(w.window).txtURL->text(), QStringLiteral("Enter the address here...."));
    EXPECT_EQ(addressColor(w.window), frmMain2::addressTextColor());
    EXPECT_FALSE(ui(w.window).Command1->isEnabled());
    storeLanguage(nullptr);
}

// The counterpart of the typed address: what the box holds at the switch decides the colour. Text
// in it gives a black placeholder, an empty box a grey one.
TEST(LanguageSwitch, EmptyAddressShowsTheNewPlaceholderInGrey)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    ui(w.window).txtURL->clear();
    ui(w.window).Command1->setEnabled(true);
    w.window.Image1_Click(3);
    EXPECT_EQ(ui(w.window).txtURL->text(), QStringLiteral("Die Adresse hier eintragen.."));
    EXPECT_EQ(addressColor(w.window), frmMain2::placeholderColor());
    EXPECT_FALSE(ui(w.window).Command1->isEnabled());
    storeLanguage(nullptr);
}

// Index 0 is already the current language and the box text does not change, so this fails if the
// handler returns early or disables the button only on a changed text.
TEST(LanguageSwitch, SameLanguageAgainStillDisablesAdd)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    ui(w.window).Command1->setEnabled(true); // the box already shows this placeholder
    w.window.Image1_Click(0);
    EXPECT_FALSE(ui(w.window).Command1->isEnabled());
    storeLanguage(nullptr);
}

TEST(LanguageSwitch, RowsKeepTheirTextsAndATurkishRowStillWaits)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    // Works on the window's own grid, so the rows added here are the ones a language switch could
    // touch.
    DownloadList list(ui(w.window).MSFlexGrid1->grid());
    const int row = list.AddItem(queue::downloadlist::rowText(QStringList()));
    // The row gets the waiting text of this moment, "bekliyor", as its status.
    list.markWaiting(row, fields(w.window).waitingText);
    ui(w.window).lblStatus->setText(QStringLiteral("Dosya aran\u0131yor.."));
    w.window.Image1_Click(4);
    EXPECT_EQ(list.status(row), QStringLiteral("bekliyor"));
    // The window's waiting text is now "waiting", so a row must count as waiting without matching
    // the current language's text.
    EXPECT_TRUE(list.isWaiting(row));
    EXPECT_EQ(list.firstWaitingRow(), row);
    EXPECT_EQ(ui(w.window).lblStatus->text(), QStringLiteral("Dosya aran\u0131yor.."));
    // A row added after the switch takes the new text, so one list holds waiting rows in two
    // languages.
    const int later = list.AddItem(queue::downloadlist::rowText(QStringList()));
    list.markWaiting(later, fields(w.window).waitingText);
    EXPECT_EQ(list.status(later), QStringLiteral("waiting"));
    EXPECT_TRUE(list.isWaiting(later));
    storeLanguage(nullptr);
}

TEST(LanguageSwitch, StoredValueFromOutsideFallsBackToTurkish)
{
    // One value above the highest index 4, one that is no number and one below 0.
    for (const char* stored : { "9", "English", "-1" }) {
        SCOPED_TRACE(stored);
        storeLanguage(stored);
        LoadedWindow w;
        ASSERT_TRUE(w.loaded);
        EXPECT_EQ(ui(w.window).cmdGet->text(), QStringLiteral("Ara!"));
        EXPECT_EQ(fields(w.window).waitingText, QStringLiteral("bekliyor"));
        EXPECT_EQ(storedLanguage(), QStringLiteral("0")); // the start's switch rewrites it
    }
    storeLanguage(nullptr);
}

TEST(LanguageSwitch, ColumnsTenAndElevenSurviveManySwitches)
{
    storeLanguage(nullptr);
    LoadedWindow w;
    // Round modulo 5 goes through all five languages four times and ends on 4, English.
    for (int round = 0; round < 20; ++round)
        w.window.Image1_Click(round % 5);
    // A switch that appended its columns instead of setting them again would push the count past
    // 12.
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().columnCount(), 12);
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().TextMatrix(0, 10), QStringLiteral("size"));
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().TextMatrix(0, 11), QStringLiteral("ses"));
    // Columns 3 to 11 must stay hidden: a switch that sets titles must not give them a width.
    for (int column = 3; column <= 11; ++column)
        EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().colWidth(column), 0);
    storeLanguage(nullptr);
}
