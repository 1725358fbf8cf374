// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Languages.h"

#include "app/FailureTexts.h"

#include "app/frmMain2.h"
#include "platform/SettingsStore.h"
#include "queue/ListRow.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using languages::itemgetir;

namespace {

QString item(const char* table, int index)
{
    return itemgetir(QString::fromUtf8(table), index);
}

void clearStore()
{
    QSettings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri")).clear();
}

} // namespace

TEST(Languages, Itemgetir)
{
    struct Case {
        const char* source;
        int index;
        const char* item;
    };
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
    EXPECT_EQ(frmMain2::itemgetir(QStringLiteral("a,b,"), 1), QStringLiteral("b"));
}

TEST(Languages, EveryTableHoldsFiveVersions)
{
    const char* const tables[] = {
        languages::kLabel3Caption,
        languages::kLabel1Caption,
        languages::kLabel4Caption,
        languages::kLabel2Caption,
        languages::kCmdGetCaption,
        languages::kLabel9Caption,
        languages::kCommand1Caption,
        languages::kCheck1Caption,
        languages::kFinishedTexts,
        languages::kListHeaders,
        languages::kWaitingTexts,
        languages::kConvertingTexts,
        languages::kEnterAddressTexts,
        languages::kBadAddressTexts,
        languages::kSearchingTexts,
        languages::kServerRefusedTexts,
        languages::kNoAnswerTexts,
        languages::kTooManyRedirectsTexts,
        languages::kRedirectNotHttpTexts,
        languages::kBadAnswerTexts,
        languages::kCutShortTexts,
        languages::kWriteFailedTexts,
        languages::kNoDiskSpaceTexts,
        languages::kNoEncoderTexts,
        languages::kConversionFailedTexts,
        languages::kConversionTooLongTexts,
        languages::kCopyFailedTexts,
        languages::kKeptVideoTexts,
        languages::kResumingTexts,
        languages::kCancelledTexts,
        languages::kCancelRowTexts,
        languages::kTryRowAgainTexts,
        languages::kOpenVideoTexts,
        languages::kShowInFolderTexts,
        languages::kCopyPageAddressTexts,
        languages::kVideoMissingTexts,
    };
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        const QStringList versions = QString::fromUtf8(table).split(QLatin1Char(','));
        EXPECT_EQ(versions.size(), 5);
        for (const QString& version : versions)
            EXPECT_FALSE(version.isEmpty());
    }
    // These two end with a comma: an empty sixth item that is never used.
    for (const char* table : { languages::kFoundTexts, languages::kNotFoundTexts }) {
        SCOPED_TRACE(table);
        const QStringList versions = QString::fromUtf8(table).split(QLatin1Char(','));
        ASSERT_EQ(versions.size(), 6);
        EXPECT_EQ(versions[5], QString());
    }
}

TEST(Languages, TextsAsWritten)
{
    struct Case {
        const char* table;
        int index;
        const char* text;
    };
    const Case cases[] = {
        { languages::kCmdGetCaption, 0, "Ara!" },
        { languages::kCmdGetCaption, 1, "Ricerca " }, // the blank belongs to the caption
        { languages::kCmdGetCaption, 2, "B\xC3\xBAsqueda" },
        { languages::kCommand1Caption, 4, "Add to List" },
        { languages::kCommand1Caption, 3, "Liste Hinzuf\xC3\xBCgen" },
        { languages::kLabel2Caption, 0, "Web Sayfas\xC4\xB1na git !" },
        { languages::kLabel2Caption, 4, "Go to HomaPage" },
        { languages::kLabel4Caption, 0, "Bi\xC3\xA7im:" },
        { languages::kLabel9Caption, 2, "tama\xC3\xB1o video:" },
        { languages::kCheck1Caption, 3, "Ton" },
        { languages::kFinishedTexts, 3, "Beendet" },
        { languages::kWaitingTexts, 2, "el esperar" },
        { languages::kConvertingTexts, 0,
            "\xC3\xA7"
            "evriliyor.." },
        { languages::kEnterAddressTexts, 0, "adresi buraya giriniz..." },
        { languages::kEnterAddressTexts, 1, "Entrare nell'indirizzo qui.." },
        { languages::kEnterAddressTexts, 4, "Enter the address here...." },
        { languages::kBadAddressTexts, 2, "los adresses video son inv\xC3\xA1lidos " },
        { languages::kBadAddressTexts, 3, "die videoadresses ist unzul\xC3\xA4ssig " },
        { languages::kBadAddressTexts, 4, "the video adresses is not valid" },
        { languages::kFoundTexts, 1, "La lima \xC3\xA8 trovata.Aggiungere la lista." },
        { languages::kFoundTexts, 3, "Akte wird gefunden.Die Liste addieren. " },
        { languages::kSearchingTexts, 0, "Dosya aran\xC4\xB1yor.." },
        { languages::kNotFoundTexts, 0,
            "Dosya Bulunamad\xC4\xB1 yada ba\xC4\x9Flant\xC4\xB1 kesildi.Tekrar deneyiniz" },
        { languages::kNotFoundTexts, 4, "file not found.Retry" },
        { languages::kListHeaders, 0,
            "|Dosya listesi|Durum|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
            "yeri|ALink|blink|format|tmpfile|dwnindex" },
        { languages::kListHeaders, 4,
            "|File List|Status|Dosya \xC4\xB0smi|Kay\xC4\xB1t "
            "yeri|ALink|blink|format|tmpfile|dwnindex" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(item(c.table, c.index), QString::fromUtf8(c.text));
    }
}

// A failed or resuming row is never taken again as a waiting one; a failure starts with the
// failure word of its language, and a refusal names its status code.
TEST(Languages, FailureAndResumingStatusesNeverPassTheWaitingTest)
{
    const RowFailure failures[] = { { FailureKind::ServerRefused, 404 }, { FailureKind::NoAnswer },
        { FailureKind::TooManyRedirects }, { FailureKind::RedirectNotHttp },
        { FailureKind::BadAnswer }, { FailureKind::CutShort }, { FailureKind::WriteFailed },
        { FailureKind::NoDiskSpace }, { FailureKind::NoEncoder }, { FailureKind::ConversionFailed },
        { FailureKind::ConversionTooLong }, { FailureKind::CopyFailed } };
    for (int i = 0; i < languages::kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        const QString word = item(languages::kFailedTexts, i);
        EXPECT_FALSE(downloadlist::isWaitingStatus(item(languages::kResumingTexts, i)));
        for (const RowFailure& failure : failures) {
            const QString status = languages::failureStatus(word, failure, i);
            EXPECT_TRUE(status.startsWith(word + QLatin1Char(' '))) << status.toStdString();
            EXPECT_GT(status.size(), word.size() + 1);
            EXPECT_FALSE(downloadlist::isWaitingStatus(status)) << status.toStdString();
        }
        EXPECT_TRUE(languages::failureStatus(word, failures[0], i).contains(QLatin1String("404")));
    }
    EXPECT_EQ(languages::failureMessage(QStringLiteral("Error!"),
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
    for (int i = 0; i < languages::kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        const QString cancelled = item(languages::kCancelledTexts, i);
        EXPECT_FALSE(downloadlist::isWaitingStatus(cancelled)) << cancelled.toStdString();
        for (int other = 0; other < languages::kLanguageCount; ++other) {
            EXPECT_NE(cancelled, item(languages::kFinishedTexts, other));
            EXPECT_FALSE(cancelled.startsWith(item(languages::kFailedTexts, other)));
        }
        for (const char* table :
            { languages::kCancelRowTexts, languages::kTryRowAgainTexts, languages::kOpenVideoTexts,
                languages::kShowInFolderTexts, languages::kCopyPageAddressTexts })
            EXPECT_FALSE(item(table, i).contains(QLatin1Char('&'))) << item(table, i).toStdString();
    }
}

// Amounts in megabytes use the decimal sign of the language.
TEST(Languages, TheDecimalSignIsAPointOnlyInEnglish)
{
    const char expected[languages::kLanguageCount] = { ',', ',', ',', ',', '.' };
    for (int i = 0; i < languages::kLanguageCount; ++i)
        EXPECT_EQ(languages::decimalSign(i), QLatin1Char(expected[i])) << i;
}

TEST(Languages, WaitingTableIsTheTextOfTheWaitingTest)
{
    for (int i = 0; i < languages::kLanguageCount; ++i)
        EXPECT_TRUE(downloadlist::isWaitingStatus(item(languages::kWaitingTexts, i)));
    EXPECT_STREQ(languages::kWaitingTexts, "bekliyor,attesa,el esperar,Aufwartung,waiting");
}

TEST(Languages, StoredValue)
{
    struct Case {
        const char* stored;
        int index;
    };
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
        EXPECT_EQ(languages::languageIndexFromSetting(QString::fromLatin1(c.stored)), c.index);
    }
}

TEST(Languages, SettingsStoreEntry)
{
    clearStore();
    EXPECT_EQ(languages::savedLanguageIndex(), 0); // nothing stored: Turkish

    languages::saveLanguageIndex(3);
    EXPECT_EQ(platform::GetSetting(QStringLiteral("dedividizorariri"), QStringLiteral("Settings"),
                  QStringLiteral("Language")),
        QStringLiteral("3"));
    EXPECT_EQ(languages::savedLanguageIndex(), 3);
    EXPECT_TRUE(
        QFile::exists(QDir::homePath() + "/.config/dedividizorariri/dedividizorariri.conf"));

    platform::SaveSetting(QStringLiteral("dedividizorariri"), QStringLiteral("Settings"),
        QStringLiteral("Language"), QStringLiteral("7"));
    EXPECT_EQ(languages::savedLanguageIndex(), 0);
    clearStore();
}
