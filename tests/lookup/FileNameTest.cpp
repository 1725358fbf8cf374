// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/FileName.h"

#include <gtest/gtest.h>

using namespace lookup;

// Checks the steps that turn a page into a file name, and the splitting of a path into folder and
// file name. A title is cut out of the page, stripped and shortened to a base name, and tested for
// having anything but blanks left. Most tests walk a table of cases and name the current row in
// the trace, so a failure shows which input broke. The tests share no state and may run in any
// order.
TEST(FileName, PageTitleIsFoundWithoutRegardToCaseAndKeepsItsOwnCase)
{
    struct Case {
        const char* name;
        const char* page;
        const char* title; // nullptr: no title
    };
    // The search starts at the opening tag: in "</title><title>A</title>B</title>" the first
    // closing tag lies before it and is ignored, and the next one ends the title at "A".
    const Case cases[] = {
        { "lower-case tags", "<head><title>Kedim Uyuyor</title></head>", "Kedim Uyuyor" },
        { "capital tags", "<HEAD><TITLE>Kedim UYUYOR</TITLE></HEAD>", "Kedim UYUYOR" },
        { "mixed tags", "<Title>kEDiM</tItLe>", "kEDiM" },
        { "first closing tag after the opening one", "</title><title>A</title>B</title>", "A" },
        { "references stay as they are", "<title>Tom &amp; Jerry &#39;1&#39;</title>",
            "Tom &amp; Jerry &#39;1&#39;" },
        // Lower-casing the whole page would make "İ" two characters and shift every position.
        { "Turkish capitals before the tag", "\xC4\xB0\xC4\xB0\xC4\xB0<title>\xC4\xB0zmir</title>",
            "\xC4\xB0zmir" },
        { "empty title", "<title></title>", "" },
        { "no opening tag", "<head>Kedim</title>", nullptr },
        { "no closing tag", "<title>Kedim", nullptr },
        { "closing tag only before the opening one", "</title><title>Kedim", nullptr },
        { "empty page", "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> title = pageTitle(QString::fromUtf8(c.page));
        // nullptr and "" are different results: no title at all against a title that is empty. The
        // row ends here because there is no value to compare.
        if (!c.title) {
            EXPECT_FALSE(title.has_value());
            continue;
        }
        // Stops the test instead of going on, since reading an empty optional is undefined.
        ASSERT_TRUE(title.has_value());
        EXPECT_EQ(*title, QString::fromUtf8(c.title));
    }
}

TEST(FileName, BaseNameFromTitle)
{
    struct Case {
        const char* name;
        QString title;
        QString baseName;
    };
    // Ten digits eight times, 80 characters, which is 20 over the limit of 60.
    const QString eighty = QStringLiteral("0123456789").repeated(8);
    // Removal comes before the cut: 30 dots and 80 digits give 60 digits, where cutting first
    // would leave 30. The limit counts UTF-16 units, so 59 letters and a cat, which takes two,
    // make 61; the pair is dropped whole and 59 remain.
    const Case cases[] = {
        { "the ten characters go",
            QStringLiteral("Kedim: B\u00f6l\u00fcm 1/2 (s\u00fcr\u00fcm 1.0)"),
            QStringLiteral("Kedim B\u00f6l\u00fcm 12 (s\u00fcr\u00fcm 10)") },
        { "every one of the ten", QStringLiteral("a/b\\c:d?e*f<g>h|i.j\"k"),
            QStringLiteral("abcdefghijk") },
        { "80 characters keep their first 60", eighty, eighty.left(60) },
        { "the limit counts after the removal", QStringLiteral(".").repeated(30) + eighty,
            eighty.left(60) },
        { "blanks at the ends stay", QStringLiteral("  Kedim  "), QStringLiteral("  Kedim  ") },
        { "line breaks, tabs and control characters go",
            QStringLiteral("Ked\r\nim\t\u0001\u007f\u0085\u2028"), QStringLiteral("Kedim") },
        { "a path climbing out of the folder is flattened", QStringLiteral("../../.ssh/x"),
            QStringLiteral("sshx") },
        { "only dots", QStringLiteral("..."), QString() },
        { "a broken surrogate half goes", QString(QChar(0xD83D)) + QStringLiteral("a"),
            QStringLiteral("a") },
        { "a whole pair stays", QStringLiteral("a\U0001F431b"), QStringLiteral("a\U0001F431b") },
        { "a pair is never cut in half at the limit",
            QStringLiteral("x").repeated(59) + QStringLiteral("\U0001F431"),
            QStringLiteral("x").repeated(59) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(baseNameFromTitle(c.title), c.baseName);
    }
}

TEST(FileName, EmptyBaseName)
{
    EXPECT_TRUE(isEmptyBaseName(QString()));
    EXPECT_TRUE(isEmptyBaseName(QStringLiteral("   ")));
    // Removing the four signs leaves five blanks, so a title can be non-empty and still give no
    // usable name.
    EXPECT_TRUE(isEmptyBaseName(baseNameFromTitle(QStringLiteral(" . / : ? "))));
    // The no-break space and the ideographic space count as blanks too.
    EXPECT_TRUE(isEmptyBaseName(QStringLiteral("\u00a0\u3000 ")));
    EXPECT_FALSE(isEmptyBaseName(QStringLiteral(" a ")));
}

TEST(FileName, Filenamexx)
{
    struct Case {
        const char* path;
        const char* fileName; // with "dosya"
        const char* folder; // with "s"
    };
    const Case cases[] = {
        { "c:\\a\\b.mpg", "b.mpg", "c:\\a\\" },
        { "abc", "", "" },
        { "x/y\\z", "z", "x/y\\" },
        { "x\\y/z", "z", "x\\y/" },
        { "c:\\a\\", "", "c:\\a\\" },
        { "  c:\\Videolar\xC4\xB1m\\Kedim.avi  ", "Kedim.avi", "c:\\Videolar\xC4\xB1m\\" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Set again before each call, because filenamexx changes the string it is given.
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(filenamexx(path, QStringLiteral("dosya")), QString::fromUtf8(c.fileName));
        path = QString::fromUtf8(c.path);
        EXPECT_EQ(filenamexx(path, QStringLiteral("s")), QString::fromUtf8(c.folder));
        path = QString::fromUtf8(c.path);
        EXPECT_EQ(filenamexx(path, QStringLiteral("Dosya")), QString::fromUtf8(c.folder))
            << "only the exact word asks for the file name";
    }
}

TEST(FileName, FilenamexxCleansTheCallersPath)
{
    QString path = QStringLiteral("  c:\\a") + QChar(0) + QStringLiteral("\\b.mpg ");
    EXPECT_EQ(filenamexx(path, QStringLiteral("dosya")), QStringLiteral("b.mpg"));
    // The blanks at both ends and the NUL in the middle are gone from the caller's own string, not
    // just from the result.
    EXPECT_EQ(path, QStringLiteral("c:\\a\\b.mpg"));
}
