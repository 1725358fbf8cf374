// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PagePicture.h"
#include "platform/PageNames.h"
#include "platform/PageRenderer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::PagePicture;
using platform::PagePictureBounds;
using platform::PageRequest;

// Checks the messages exchanged with the renderer, the path where its program lies, and the search
// for file names in a page. Requests and answers are encoded and decoded again, and the result is
// compared field by field. For the refusals a good message is damaged in one place and must then
// fail to decode. The edits search for literal pieces of the encoded form, so they depend on the
// values set here and on the encoder's wording.
PagePicture smallPicture()
{
    PagePicture picture;
    picture.width = 3;
    picture.height = 2;
    // Six pixels of four bytes make 24; the case below that claims a size of 3 by 3 would need 36.
    picture.pixels = QByteArray(3 * 2 * 4, '\x7f');
    // The addresses hold a blank, an escape and letters outside ASCII, which must come back
    // unchanged. The second area ends exactly at the right and lower edges, so it must not be cut.
    picture.links = { { QRect(0, 0, 2, 1), "http://www.tarnic.example.com/a b?x=1&y=%41" },
        { QRect(1, 1, 2, 1), QString::fromUtf8("/yerel/ığş") } };
    // 20 bytes in UTF-8: 13 and a line break, then three letters of two bytes each. The edits of
    // "text 20" below rely on this count.
    picture.text = QString::fromUtf8("Tarnic reklam\nığş");
    return picture;
}

TEST(PagePicture, RequestAndAnswerComeThroughWhole)
{
    PageRequest request;
    request.width = 563;
    request.height = 78;
    request.scrollBarWidth = 15;
    request.font = "Liberation Sans Narrow,9,-1,5,400,0,0,0,0,0";
    request.baseAddress = "file:///home/u/.local/share/tarnic/adpage.htm";
    // Holds lines reading "end", the word that closes a message, so the page must be taken by its
    // length and not by searching for its end.
    request.html = "<p>a\nb end\n</p>\nend\n";
    // The length 7 is given because the bytes start with a zero, which would otherwise end the
    // string. The second file is empty and must still arrive as an entry.
    request.files = { { "file:///home/u/a b.png", QByteArray("\0\n\nend\n", 7) },
        { "file:///x.css", QByteArray() } };
    const auto decoded = platform::decodePageRequest(platform::encodePageRequest(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 563);
    EXPECT_EQ(decoded->height, 78);
    EXPECT_EQ(decoded->scrollBarWidth, 15);
    EXPECT_EQ(decoded->font, request.font);
    EXPECT_EQ(decoded->baseAddress, request.baseAddress);
    EXPECT_EQ(decoded->html, request.html);
    ASSERT_EQ(decoded->files.size(), 2u);
    EXPECT_EQ(decoded->files[0].address, request.files[0].address);
    EXPECT_EQ(decoded->files[0].bytes, request.files[0].bytes);
    EXPECT_TRUE(decoded->files[1].bytes.isEmpty());

    const PagePicture picture = smallPicture();
    const auto answer = platform::decodePagePicture(platform::encodePagePicture(picture));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->width, 3);
    EXPECT_EQ(answer->height, 2);
    EXPECT_EQ(answer->pixels, picture.pixels);
    EXPECT_EQ(answer->text, picture.text);
    ASSERT_EQ(answer->links.size(), 2u);
    EXPECT_EQ(answer->links[0].address, picture.links[0].address);
    EXPECT_EQ(answer->links[1].address, picture.links[1].address);
    EXPECT_EQ(answer->links[0].area, picture.links[0].area);
    EXPECT_EQ(answer->links[1].area, QRect(1, 1, 2, 1));
}

TEST(PagePicture, AnAnswerOutOfItsBoundsIsRefused)
{
    const QByteArray good = platform::encodePagePicture(smallPicture());
    // Works on a copy, so the cases do not affect each other. If the searched text is not found,
    // the good message comes back unchanged, is accepted, and the case fails instead of passing
    // unnoticed.
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    QByteArray manyLinks = good;
    // Counting up to and including the bound adds one link more than allowed, besides the two
    // already there. The size line is put back each time, so the next round finds it again.
    for (int i = 0; i <= PagePictureBounds::kMostLinks; ++i)
        manyLinks.replace("size 3 2\n", "size 3 2\nlink 0 0 1 1 a\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A refusal gives no picture at all, even when only the last bytes are wrong. Numbers must be
    // whole words in range: "2x" and a value too large for an integer both fail.
    const Case cases[] = {
        { "nothing", QByteArray() },
        { "another kind of message", replaced("tarnic-page-picture 1", "tarnic-page-picture 2") },
        { "cut short", good.left(good.size() - 5) },
        { "cut inside the pixels", good.left(good.indexOf("pixels") + 20) },
        { "more after the end", good + "x" },
        { "fewer pixels than the size", replaced("size 3 2", "size 3 3") },
        { "a width of 0", replaced("size 3 2", "size 0 2") },
        { "a negative height", replaced("size 3 2", "size 3 -2") },
        { "wider than any picture", replaced("size 3 2", "size 5000 2") },
        { "a size that is no number", replaced("size 3 2", "size 3 2x") },
        { "a size that overflows", replaced("size 3 2", "size 99999999999999999999 2") },
        { "a text longer than it says", replaced("text 20", "text 99") },
        { "a text beyond its bound", replaced("text 20", "text 70000") },
        { "a link with a negative width", replaced("link 0 0 2 1", "link 0 0 -2 1") },
        { "a link missing a word", replaced("link 0 0 2 1 ", "link 0 0 2 ") },
        { "more links than allowed", manyLinks },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::decodePagePicture(c.bytes));
    }
    // Link areas are cut to the picture; one wholly outside it is left out.
    const auto cut = platform::decodePagePicture(replaced("link 1 1 2 1", "link 2 -5 9 6"));
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->links.size(), 2u);
    // The area 2 -5 9 6 covers columns 2 to 10 and rows -5 to 0; in a picture of 3 by 2 only
    // column 2 of row 0 remains.
    EXPECT_EQ(cut->links[1].area, QRect(2, 0, 1, 1));
    const auto outside = platform::decodePagePicture(replaced("link 1 1 2 1", "link 9 9 2 1"));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->links.size(), 1u);
}

TEST(PagePicture, ARequestOutOfItsBoundsIsRefused)
{
    PageRequest request;
    request.width = 100;
    request.height = 50;
    request.scrollBarWidth = 15;
    request.html = "<p>x</p>";
    const QByteArray good = platform::encodePageRequest(request);
    // Proves the undamaged request is accepted, so each refusal below is due to its edit.
    ASSERT_TRUE(platform::decodePageRequest(good));
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    QByteArray manyFiles = good;
    // Puts an empty file before the page line in each round, ending one above the bound.
    for (int i = 0; i <= PagePictureBounds::kMostPictures; ++i)
        manyFiles.replace("page ", "file a 0\n\npage ");
    // The page is 8 bytes long, so "page 80" promises more than follows. A scroll bar of 100 in a
    // pane of 100 would leave no width for the page, and dropping 4 bytes removes the closing
    // "end" line.
    const std::pair<const char*, QByteArray> cases[] = {
        { "no size line", replaced("size 100 50 15\n", "") },
        { "a scroll bar as wide as the pane", replaced("size 100 50 15", "size 100 50 100") },
        { "a zero width", replaced("size 100 50 15", "size 0 50 0") },
        { "a page longer than it says", replaced("page 8", "page 80") },
        { "a file without its bytes", replaced("page ", "file a 5\npage ") },
        { "more files than allowed", manyFiles },
        { "no end", good.left(good.size() - 4) },
        // 200 bytes, but 600 once each is read as a replacement character: written again, the
        // name would be refused, so it is refused now.
        { "a font name that grows past its bound when read",
            replaced("font ",
                (QByteArray("font ") + QByteArray(200, '\xff').toPercentEncoding()).constData()) },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::decodePageRequest(bytes));
    }
}

TEST(PageRenderer, LiesInLibexecBesideTheProgramsFolder)
{
    // An installed program in /usr/bin, and one in a build folder's src/.
    EXPECT_EQ(platform::pageRendererBeside("/usr/bin"), "/usr/libexec/tarnic/tarnic-pagerender");
    // The last folder of the path, bin or src, gives way to libexec, so the same rule serves both
    // layouts.
    EXPECT_EQ(platform::pageRendererBeside("/home/u/tarnic/build/src"),
        "/home/u/tarnic/build/libexec/tarnic/tarnic-pagerender");
}

TEST(PageNames, NamesOfTheFilesAPageShows)
{
    struct Case {
        const char* name;
        QString page;
        QStringList names;
    };
    // Names come in page order. A value in quotes runs to the next matching quote, or to the end
    // of the page if there is none; one without quotes runs to a blank or the closing bracket,
    // which is why "a.png/" keeps its slash.
    const Case cases[] = {
        { "pictures, quoted three ways", "<img src=\"a.png\"><IMG SRC='b.png'><img src=c.png>",
            { "a.png", "b.png", "c.png" } },
        { "a style sheet, a background, but not a link's target",
            "<link rel=stylesheet href=\"s.css\"><body background=\"bg.png\"><a href=\"x.htm\">",
            { "s.css", "bg.png" } },
        { "each name once", "<img src=a.png><img src=a.png>", { "a.png" } },
        { "blanks around the value", "<img src = \" a.png \" >", { "a.png" } },
        { "a tag left open before the next", "<img alt=x <img src=b.png>", { "b.png" } },
        { "a quote left open", "<img src=\"a.png><img src=b.png>", { "a.png><img src=b.png>" } },
        { "a self-closing tag", "<img/src=a.png/>", { "a.png/" } },
        { "text and comments only", "a < b and src=x.png", {} },
        { "an attribute without a value", "<img src><img src=b.png>", { "b.png" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::namesOfShownFiles(c.page, 64), c.names);
    }
    // The second argument bounds the number of names: the first two are kept and the third is left
    // out.
    EXPECT_EQ(platform::namesOfShownFiles("<img src=a><img src=b><img src=c>", 2),
        QStringList({ "a", "b" }));
}

TEST(PageNames, APageOfUnclosedTagsCostsOnePass)
{
    // Read at each "<" to the page's end, these would take minutes.
    const QString openTags = QString("<link href=\"").repeated(200000);
    // 200000 repeats of 11 characters make 2,200,000, with no closing bracket anywhere.
    const QString openQuotes = QString("<img src=a ").repeated(200000);
    QElapsedTimer clock;
    clock.start();
    // The quote opened by one tag is closed by that of the next, so the values repeat the same
    // text and count as one name.
    EXPECT_EQ(platform::namesOfShownFiles(openTags, 64).size(), 1);
    EXPECT_EQ(platform::namesOfShownFiles(openQuotes, 64), QStringList { "a" });
    // Ten seconds is a wide margin for a slow machine, yet far below what rereading the rest of
    // the page at each tag would take.
    EXPECT_LT(clock.elapsed(), 10000);
}

} // namespace
