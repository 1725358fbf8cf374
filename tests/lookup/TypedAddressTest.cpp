// SPDX-License-Identifier: GPL-3.0-or-later
// The address as the search and the list entry take it from the box: what a paste brings
// along goes, and what no address may hold is found.

#include "lookup/TypedAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedAddress, CleaningDropsBlanksAtTheEndsAndEveryLineBreakAndTab)
{
    struct Case {
        const char* what;
        QString typed;
        QString cleaned;
    } const cases[] = {
        { "as typed", QStringLiteral("http://www.youtube.com/watch?v=1"),
            QStringLiteral("http://www.youtube.com/watch?v=1") },
        { "pasted with a line end", QStringLiteral("http://www.youtube.com/watch?v=1\r\n"),
            QStringLiteral("http://www.youtube.com/watch?v=1") },
        { "leading blanks", QStringLiteral("  http://www.youtube.com/watch?v=1"),
            QStringLiteral("http://www.youtube.com/watch?v=1") },
        { "blanks after a line end", QStringLiteral("http://a/youtube.com\n  "),
            QStringLiteral("http://a/youtube.com") },
        { "a line break inside joins the halves", QStringLiteral("http://a/watch?v=1\r\nX-A:1"),
            QStringLiteral("http://a/watch?v=1X-A:1") },
        { "tabs anywhere", QStringLiteral("\thttp://a/\tyoutube.com\t"),
            QStringLiteral("http://a/youtube.com") },
        { "a no-break space at the end", QStringLiteral("http://a/youtube.com\u00a0"),
            QStringLiteral("http://a/youtube.com") },
        { "a blank inside stays", QStringLiteral(" http://a/b c "),
            QStringLiteral("http://a/b c") },
        { "a line tabulation at an end is no blank",
            QStringLiteral("http://a/youtube.com") + QChar(0x0b),
            QStringLiteral("http://a/youtube.com") + QChar(0x0b) },
        { "nothing but blanks and line breaks", QStringLiteral(" \r\n\t "), QString() },
        { "empty", QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup::cleanedAddress(c.typed), c.cleaned) << c.what;
}

TEST(TypedAddress, ControlCharactersAreFoundWhereverTheyStand)
{
    struct Case {
        const char* what;
        QString address;
        bool control;
    } const cases[] = {
        { "plain", QStringLiteral("http://a/watch?v=1&youtube.com"), false },
        { "letters beyond ASCII", QStringLiteral("http://a/videolar\u0131m?youtube.com"), false },
        { "a blank", QStringLiteral("http://a/b c"), false },
        { "NUL", QStringLiteral("http://a/") + QChar(0x00), true },
        { "start of heading", QChar(0x01) + QStringLiteral("http://a/"), true },
        { "escape", QStringLiteral("http://a/\x1b[0m"), true },
        { "form feed", QStringLiteral("http://a/\f"), true },
        { "delete", QStringLiteral("http://a/") + QChar(0x7f), true },
        { "a C1 control", QStringLiteral("http://a/") + QChar(0x9b), true },
        { "a CR the cleaning would drop", QStringLiteral("http://a/\r"), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup::holdsControlCharacter(c.address), c.control) << c.what;
}

} // namespace
