// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Languages.h"

#include "app/FailureTexts.h"

#include "app/frmMain2.h"
#include "platform/SettingsStore.h"
#include "platform/Texts.h"
#include "queue/ListRow.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace app;
using namespace queue;

using app::languages::itemgetir;

namespace {

// Checks the language texts from the bottom up: the splitter that picks one item out of a
// comma-separated string, the table that keeps the versions of a text in such a string, and the
// status texts built from it. An index from 0 to 4 chooses the language everywhere, so a shifted
// item would show up in several tests. Row states are told apart by their text alone, which is why
// some tests compare statuses across languages. The last test works on the stored settings and
// calls clearStore before and after, so no value passes from or to another test.
void clearStore()
{
    // The temporary QSettings object writes its changes out when it is destroyed at the end of
    // this statement, so the next reader already finds the entries gone.
    QSettings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri")).clear();
}

} // namespace

// The index counts from 0, and an index outside the items gives an empty string instead of an
// error. A caller therefore cannot tell a missing item from an empty one.
TEST(Languages, Itemgetir)
{
    struct Case {
        const char* source;
        int index;
        const char* item;
    };
    // Adjacent commas keep an empty item between them: "a,,c" is "a", "" and "c", so index 2 still
    // reaches "c". If empty items were dropped, the later languages of a text would move down by
    // one.
    const Case cases[] = {
        { "a,b,", 0, "a" },
        { "a,b,", 1, "b" },
        { "a,b,", 2, "" },
        { " a , b", 1, " b" }, // blanks belong to the items
        { "a,,c", 1, "" },
        { "a,,c", 2, "c" },
        { "abc", 0, "abc" },
        { "abc", 1, "" },
        { "a,b", -1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " #" + std::to_string(c.index));
        EXPECT_EQ(itemgetir(QString::fromUtf8(c.source), c.index), QString::fromUtf8(c.item));
    }
    // The window class offers the same splitter under its own name; both must agree.
    EXPECT_EQ(frmMain2::itemgetir(QStringLiteral("a,b,"), 1), QStringLiteral("b"));
}

// Every row of the text table holds the five versions, none empty; Found and NotFound end
// with a comma, an empty sixth item that is never used.
TEST(Languages, EveryTextHoldsFiveVersions)
{
    // With an empty table the loop below would pass without checking anything.
    ASSERT_GT(platform::textRows().size(), 40u); // the walk reads the program's table
    for (const platform::TextRow& row : platform::textRows()) {
        SCOPED_TRACE(row.name);
        const QStringList versions = QString::fromUtf8(row.versions).split(QLatin1Char(','));
        // QString::split keeps empty parts by default, so a closing comma after five versions
        // gives a list of six.
        const bool sixth
            = row.text == platform::Text::Found || row.text == platform::Text::NotFound;
        // This has to stop the test on a wrong count, because the loop below indexes the list up
        // to kLanguageCount - 1 and a shorter list would be read past its end.
        ASSERT_EQ(versions.size(), sixth ? 6 : platform::kLanguageCount);
        for (int i = 0; i < platform::kLanguageCount; ++i)
            EXPECT_FALSE(versions[i].isEmpty()) << i;
        if (sixth) {
            EXPECT_EQ(versions[5], QString());
        }
    }
}

// A name of the table always reads its own row.
TEST(Languages, EachNameReadsItsOwnRow)
{
    for (const platform::TextRow& row : platform::textRows()) {
        SCOPED_TRACE(row.name);
        // Goes from the row to its name and back through the lookup; EXPECT_STREQ compares the
        // characters, not the pointers.
        EXPECT_STREQ(platform::versionsOf(row.text), row.versions);
        // Version 4 is the last one, so reaching it depends on every comma before it being
        // counted.
        EXPECT_EQ(platform::translated(row.text, 4), itemgetir(QString::fromUtf8(row.versions), 4));
    }
    // The indexes just outside 0 to 4 give an empty text, as the splitter does.
    EXPECT_EQ(platform::translated(platform::Text::CmdGetCaption, 5), QString());
    EXPECT_EQ(platform::translated(platform::Text::CmdGetCaption, -1), QString());
}

// Pins chosen texts letter for letter. The comparison is exact, so closing blanks, dots and
// spelling all count, and a change to one of these texts in the table has to be made here too.
TEST(Languages, TextsAsWritten)
{
    struct Case {
        platform::Text table;
        int index;
        const char* text;
    };
    using platform::Text;
    // The indexes stand for Turkish, Italian, Spanish, German and English, in that order. Letters
    // outside ASCII are written as their UTF-8 bytes. The Converting text is split in two literals
    // because a hex escape takes in every hex digit that follows: without the break, the "e" of
    // "evriliyor" would become part of the escape before it.
    const Case cases[] = {
        { Text::CmdGetCaption, 0, "Ara!" },
        { Text::CmdGetCaption, 1, "Ricerca " }, // the blank belongs to the caption
        { Text::CmdGetCaption, 2, "B\xC3\xBAsqueda" },
        { Text::Command1Caption, 4, "Add to List" },
        { Text::Command1Caption, 3, "Liste Hinzuf\xC3\xBCgen" },
        { Text::Label2Caption, 0, "Web Sayfas\xC4\xB1na git !" },
        { Text::Label2Caption, 4, "Go to HomaPage" },
        { Text::Label4Caption, 0, "Bi\xC3\xA7im:" },
        { Text::Label9Caption, 2, "tama\xC3\xB1o video:" },
        { Text::Check1Caption, 3, "Ton" },
        { Text::Finished, 3, "Beendet" },
        { Text::Waiting, 2, "el esperar" },
        { Text::Converting, 0,
            "\xC3\xA7"
            "evriliyor.." },
        { Text::EnterAddress, 0, "adresi buraya giriniz..." },
        { Text::EnterAddress, 1, "Entrare nell'indirizzo qui.." },
        { Text::EnterAddress, 4, "Enter the address here...." },
        { Text::BadAddress, 2, "los adresses video son inv\xC3\xA1lidos " },
        { Text::BadAddress, 3, "die videoadresses ist unzul\xC3\xA4ssig " },
        { Text::BadAddress, 4, "the video adresses is not valid" },
        { Text::Found, 1, "La lima \xC3\xA8 trovata.Aggiungere la lista." },
        { Text::Found, 3, "Akte wird gefunden.Die Liste addieren. " },
        { Text::Searching, 0, "Dosya aran\xC4\xB1yor.." },
        { Text::NotFound, 0,
            "Dosya Bulunamad\xC4\xB1 yada ba\xC4\x9Flant\xC4\xB1 kesildi.Tekrar deneyiniz" },
        { Text::NotFound, 4, "file not found.Retry" },
        { Text::ListHeaders, 0,
            "|Dosya listesi|Durum|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
            "yeri|ALink|blink|format|tmpfile|dwnindex" },
        { Text::ListHeaders, 4,
            "|File List|Status|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
            "yeri|ALink|blink|format|tmpfile|dwnindex" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::translated(c.table, c.index), QString::fromUtf8(c.text));
    }
}

// A failed or resuming row is never taken again as a waiting one; a failure starts with the
// failure word of its language, and a refusal names its status code.
TEST(Languages, FailureAndResumingStatusesNeverPassTheWaitingTest)
{
    // The refusal with its status code must stay first, since the check for "404" below uses
    // failures[0].
    const RowFailure failures[] = { { FailureKind::ServerRefused, 404 }, { FailureKind::NoAnswer },
        { FailureKind::TooManyRedirects }, { FailureKind::RedirectNotHttp },
        { FailureKind::BadAnswer }, { FailureKind::CutShort }, { FailureKind::WriteFailed },
        { FailureKind::NoDiskSpace }, { FailureKind::NoEncoder }, { FailureKind::ConversionFailed },
        { FailureKind::ConversionTooLong }, { FailureKind::CopyFailed } };
    for (int i = 0; i < platform::kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        const QString word = platform::translated(platform::Text::Failed, i);
        // Resuming has no failure kind, so its text is tested directly, once per language.
        EXPECT_FALSE(queue::downloadlist::isWaitingStatus(
            platform::translated(platform::Text::Resuming, i)));
        for (const RowFailure& failure : failures) {
            const QString status = app::languages::failureStatus(word, failure, i);
            EXPECT_TRUE(status.startsWith(word + QLatin1Char(' '))) << status.toStdString();
            // Something must follow the word and its blank: after "Error!", six characters, the
            // status needs at least eight.
            EXPECT_GT(status.size(), word.size() + 1);
            EXPECT_FALSE(queue::downloadlist::isWaitingStatus(status)) << status.toStdString();
        }
        EXPECT_TRUE(
            app::languages::failureStatus(word, failures[0], i).contains(QLatin1String("404")));
    }
    // The third member carries a path, yet the expected message does not contain it; it points the
    // user to the list instead.
    EXPECT_EQ(app::languages::failureMessage(QStringLiteral("Error!"),
                  { FailureKind::CopyFailed, 0, QStringLiteral("/p/20261215-100000.mpeg") }, 4),
        QString::fromUtf8(
            "Error! copy to Videolar\xC4\xB1m failed. The video is in the program folder (see "
            "the list)"));
}

// A cancelled row is taken again only when the user tries it again; it is neither finished
// nor failed. The menu's items are plain texts: an "&" would turn the next letter into a
// shortcut and vanish.
TEST(Languages, CancelledStatusNeverPassesTheWaitingTest)
{
    using platform::Text;
    using platform::translated;
    for (int i = 0; i < platform::kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        const QString cancelled = translated(Text::Cancelled, i);
        EXPECT_FALSE(queue::downloadlist::isWaitingStatus(cancelled)) << cancelled.toStdString();
        // The cancelled text is held against all five languages, not only its own. Finished is
        // compared as a whole, but Failed as a beginning, because a failure status goes on after
        // that word.
        for (int other = 0; other < platform::kLanguageCount; ++other) {
            EXPECT_NE(cancelled, translated(Text::Finished, other));
            EXPECT_FALSE(cancelled.startsWith(translated(Text::Failed, other)));
        }
        for (const Text item : { Text::CancelRow, Text::TryRowAgain, Text::OpenVideo,
                 Text::ShowInFolder, Text::CopyPageAddress })
            EXPECT_FALSE(translated(item, i).contains(QLatin1Char('&')))
                << translated(item, i).toStdString();
    }
}

// Amounts in megabytes use the decimal sign of the language.
TEST(Languages, TheDecimalSignIsAPointOnlyInEnglish)
{
    // The array takes its size from kLanguageCount. With a sixth language the missing entry would
    // be a zero character and the test would fail until its sign is added here.
    const char expected[platform::kLanguageCount] = { ',', ',', ',', ',', '.' };
    for (int i = 0; i < platform::kLanguageCount; ++i)
        EXPECT_EQ(app::languages::decimalSign(i), QLatin1Char(expected[i])) << i;
}

// The waiting test must recognise the word of each language, since a row holds its state as
// translated text.
TEST(Languages, WaitingTableIsTheTextOfTheWaitingTest)
{
    for (int i = 0; i < platform::kLanguageCount; ++i)
        EXPECT_TRUE(
            queue::downloadlist::isWaitingStatus(platform::translated(platform::Text::Waiting, i)));
    // Pins the words and their order, so a reworded version shows up here even where the loop
    // above still passes.
    EXPECT_STREQ(platform::versionsOf(platform::Text::Waiting),
        "bekliyor,attesa,el esperar,Aufwartung,waiting");
}

// Only the exact strings "0" to "4" count as a language; everything else falls back to index 0.
TEST(Languages, StoredValue)
{
    struct Case {
        const char* stored;
        int index;
    };
    // The last three cases would all become 4 if blanks, fractions or leading zeros were
    // tolerated. They must give 0.
    const Case cases[] = {
        { "0", 0 },
        { "1", 1 },
        { "2", 2 },
        { "3", 3 },
        { "4", 4 },
        // Only the switch writes the entry; anything else came from outside: Turkish.
        { "5", 0 },
        { "-1", 0 },
        { "", 0 },
        { "abc", 0 },
        { " 4", 0 },
        { "4.0", 0 },
        { "04", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(app::languages::languageIndexFromSetting(QString::fromLatin1(c.stored)), c.index);
    }
}

// The steps build on each other: empty store, a valid save, then a value out of range written over
// it.
TEST(Languages, SettingsStoreEntry)
{
    clearStore();
    EXPECT_EQ(app::languages::savedLanguageIndex(), 0); // nothing stored: Turkish

    app::languages::saveLanguageIndex(3);
    // Reads the raw entry instead of asking savedLanguageIndex, which fixes the key and the plain
    // decimal form. A save and a load that were changed together would otherwise still agree.
    EXPECT_EQ(platform::GetSetting(QStringLiteral("dedividizorariri"), QStringLiteral("Settings"),
                  QStringLiteral("Language")),
        QStringLiteral("3"));
    EXPECT_EQ(app::languages::savedLanguageIndex(), 3);
    // On Linux, QSettings makes a folder of the organisation name and a .conf file of the
    // application name; here both names are the same.
    EXPECT_TRUE(
        QFile::exists(QDir::homePath() + "/.config/dedividizorariri/dedividizorariri.conf"));

    // Written past saveLanguageIndex, as an outside change to the file would be: 7 is a number but
    // no language, so reading it gives 0.
    platform::SaveSetting(QStringLiteral("dedividizorariri"), QStringLiteral("Settings"),
        QStringLiteral("Language"), QStringLiteral("7"));
    EXPECT_EQ(app::languages::savedLanguageIndex(), 0);
    clearStore();
}
