// SPDX-License-Identifier: GPL-3.0-or-later
// Random pages through the list entry, in both modes: it must never crash, and every row it
// adds must name a target inside the videos folder with twelve well-formed cells.

#include "FakeEntryHost.h"

#include "lookup/ListEntry.h"
#include "platform/Paths.h"
#include "queue/ListRow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace queue;

using namespace queue::downloadlist;

namespace {

// Pieces that steer random pages into every branch of the entry and its site rules; the
// site keys join them from the site table (pieces()).
const char* const kFixedPieces[] = {
    "<title>",
    "</title>",
    "<TITLE>",
    "</TiTlE>",
    "<PURL>",
    "</PURL>",
    "<VISERVER>",
    "</VISERVER>",
    "video_id:'",
    "',",
    "t:'",
    "\"><PARAM",
    "?izle=",
    "\" />",
    "/getxml.asp?q=",
    "&a=",
    "&amp",
    "file=http://",
    "flv&",
    "..",
    "/",
    "\\",
    ".",
    ":",
    "\"",
    "\t",
    "\r\n",
    "\r",
    " ",
    "Kedim",
    "\xC4\xB0",
    "\xC4\xB1",
    "\xC3\xB6",
    "\xF0\x9F\x90\xB1",
    "c:\\",
    "~",
    "%00",
    "&#47;",
};

const QStringList& pieces()
{
    static const QStringList all = [] {
        QStringList made;
        for (const char* piece : kFixedPieces)
            made << QString::fromUtf8(piece);
        for (const lookup::SiteRule& site : lookup::siteRules())
            made << QString::fromLatin1(site.key);
        return made;
    }();
    return all;
}

// Site `site` of the site table, or one that is none of them past its end.
QString siteKey(int site)
{
    const std::vector<lookup::SiteRule>& sites = lookup::siteRules();
    return site < int(sites.size()) ? QString::fromLatin1(sites[std::size_t(site)].key)
                                    : QStringLiteral("example.com");
}

QString randomPage(std::mt19937& random)
{
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> piece(0, int(pieces().size()) - 1);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    std::uniform_int_distribution<int> ascii(0, 127);
    QString page;
    const int parts = length(random);
    for (int i = 0; i < parts; ++i) {
        const int k = kind(random);
        if (k < 6)
            page += pieces()[piece(random)];
        else if (k < 8)
            page += QChar(char16_t(ascii(random)));
        else
            page += QChar(char16_t(unit(random))); // lone surrogates and all
    }
    return page;
}

// A page the entry accepts, for each site of the site table in its order; mutations of it reach the
// row building often.
const char* const kGoodBodies[] = {
    "{video_id:'v1',l:'2',t:'tk',sk:'x'}\"><PARAM",
    "<param value=\"/p.swf?izle=v/k.flv&r=1\" /><PARAM VALUE=\"/p.swf?izle=v/k.flv\"><PARAM>",
    "\"/getxml.asp?q=k7&a=1&amp;a=1\"",
    "file=http://v.trtube.com/9.flv&i=1",
};

QString mutatedGoodPage(std::mt19937& random, int site)
{
    std::uniform_int_distribution<int> piece(0, int(pieces().size()) - 1);
    std::uniform_int_distribution<int> mutations(0, 4);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    QString page = QStringLiteral("<PURL>http://x/v</PURL><VISERVER>%1</VISERVER><title>%2</title>")
                       .arg(siteKey(site), randomPage(random).left(90))
        + QString::fromUtf8(kGoodBodies[std::size_t(site) % std::size(kGoodBodies)]);
    const int count = mutations(random);
    for (int m = 0; m < count; ++m) {
        std::uniform_int_distribution<int> at(0, int(page.size()));
        const int position = at(random);
        switch (m % 3) {
        case 0:
            page.insert(position, pieces()[piece(random)]);
            break;
        case 1:
            page.remove(position, 3);
            break;
        default:
            page.insert(position, QChar(char16_t(unit(random))));
            break;
        }
    }
    return page;
}

void checkRow(const FakeEntryHost& host, int row)
{
    const QString folder = host.list.TextMatrix(row, ColFolder);
    const QString fileName = host.list.TextMatrix(row, ColFileName);
    ASSERT_EQ(folder, lookup::videosFolderWithSeparator());
    ASSERT_FALSE(fileName.contains(QLatin1Char('/')));
    ASSERT_FALSE(fileName.contains(QLatin1Char('\\')));
    ASSERT_FALSE(fileName.contains(QChar(0)));
    const QFileInfo target(platform::nativePath(folder + fileName));
    ASSERT_EQ(QDir::cleanPath(target.absolutePath()),
        QDir::cleanPath(platform::nativePath(platform::videosFolder())));
    ASSERT_NE(target.fileName(), QStringLiteral("."));
    ASSERT_NE(target.fileName(), QStringLiteral(".."));
    ASSERT_TRUE(fileName.endsWith(host.list.TextMatrix(row, ColFormat)));
    ASSERT_EQ(host.list.TextMatrix(row, ColIndex), QString::number(row));
    ASSERT_EQ(host.list.TextMatrix(row, ColDescription).count(QChar(13)), 3);
    ASSERT_FALSE(host.list.status(row).isEmpty());
}

} // namespace

TEST(ListEntryFuzz, RandomPagesNeverCrashOrLeaveTheVideosFolder)
{
    ASSERT_EQ(std::size(kGoodBodies), lookup::siteRules().size()); // a good page for each site
    std::mt19937 random(20240131);
    std::uniform_int_distribution<int> siteChoice(0, int(lookup::siteRules().size()));
    // TARNIC_FUZZ_PAGES runs a longer loop by hand; the default keeps the suite quick.
    const int pages = qEnvironmentVariableIsSet("TARNIC_FUZZ_PAGES")
        ? qEnvironmentVariableIntValue("TARNIC_FUZZ_PAGES")
        : 20000;
    auto hostHolder = std::make_unique<FakeEntryHost>();
    int added = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        if (i % 1000 == 999)
            hostHolder = std::make_unique<FakeEntryHost>(); // keeps the table small
        FakeEntryHost& host = *hostHolder;
        const int site = siteChoice(random);
        host.page = (i % 4) < 2 ? randomPage(random) : mutatedGoodPage(random, site);
        host.site = siteKey(site);
        const bool web = (i % 2) == 1;
        const int rowsBefore = host.list.Rows();
        const lookup::EntryResult result
            = lookup::addlist(host, web ? QStringLiteral("web") : QString());
        if (result == lookup::EntryResult::Added) {
            ASSERT_EQ(host.list.Rows(), rowsBefore + 1) << host.page.toStdString();
            checkRow(host, rowsBefore);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "page: " << host.page.toStdString();
                return;
            }
            ++added;
        } else {
            ASSERT_EQ(host.list.Rows(), rowsBefore);
        }
    }
    // Enough pages get through to exercise the row building, not only the refusals.
    EXPECT_GT(added, pages / 20);
    std::printf("%d random pages, %d rows added, %lld ms\n", pages, added,
        static_cast<long long>(timer.elapsed()));
}
