// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's layout, in this process, and the renderer program as the pane runs it.

#include "platform/pagerender/PageLayout.h"
#include "platform/PagePicture.h"

#include "support/PageRenderer.h"
#include "support/PlantedEntries.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using platform::PagePicture;
using platform::PagePictureBounds;
using platform::PageRequest;

// Lays out small pages in this process and checks the picture that comes back: its size, its text,
// its link areas and the colours of its pixels. The last test runs the renderer as a separate
// program, with an encoded request on standard input and the picture on standard output. Requests
// share a pane of 400 by 80 with a scroll bar of 15 unless a test says otherwise, and the expected
// widths follow from that. Several results also go through encoding and decoding, because the
// layout must keep to the bounds the decoder enforces.
PageRequest requestFor(const QString& html, int width = 400, int height = 80)
{
    PageRequest request;
    request.width = width;
    request.height = height;
    request.scrollBarWidth = 15;
    request.baseAddress = "http://www.tarnic.example.com/tarnic/adpage.htm";
    request.html = html.toUtf8();
    return request;
}

// The inner image only borrows the bytes of the picture; copy() gives the result its own, so it
// may outlive the picture. The bytes must hold height rows of width * 4, or the copy reads past
// their end.
QImage imageOf(const PagePicture& picture)
{
    return QImage(reinterpret_cast<const uchar*>(picture.pixels.constData()), picture.width,
        picture.height, picture.width * 4, QImage::Format_RGB32)
        .copy();
}

// QRect's right() and bottom() are the last column and row inside it, hence the <= in the loops.
// Cutting the area to the image first keeps pixelColor in range, and an area wholly outside counts
// 0.
int pixelsIn(const QImage& image, const QRect& area, const std::function<bool(QColor)>& wanted)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += wanted(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// An exact match, so a pixel blended with its surroundings does not count.
bool isRed(QColor c)
{
    return c == QColor(Qt::red);
}

// PNG loses no colour, so a picture drawn at its own size adds exactly width * height pixels to a
// count of red: 3 by 2 gives 6.
QByteArray pngPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PageLayout, LinksLieWhereTheyAreDrawn)
{
    const PagePicture picture = platform::pagerender::layOutPage(requestFor(
        "<table width=\"100%\"><tr><td width=\"50%\">Tarnic reklam</td>"
        "<td><a href=\"/teklif\" style=\"color:#0000ff\">Teklif sayfası</a></td></tr></table>"
        "<p>text <a href=\"mailto:destek@tarnic.example.com\" style=\"color:#0000ff\">destek</a>"
        "</p>"));
    ASSERT_EQ(picture.width, 400);
    // Checked with ASSERT because imageOf below relies on this length.
    ASSERT_EQ(picture.pixels.size(), picture.width * picture.height * 4);
    ASSERT_EQ(picture.links.size(), 2u);
    EXPECT_EQ(picture.links[0].address, "/teklif");
    EXPECT_EQ(picture.links[1].address, "mailto:destek@tarnic.example.com");
    // The first cell takes half of the 400, so a link in the second cell starts beyond 200.
    EXPECT_GT(picture.links[0].area.left(), 200) << "the link's cell is the right one";
    EXPECT_GT(picture.links[1].area.top(), picture.links[0].area.bottom());
    const QImage image = imageOf(picture);
    // The thresholds leave room for smoothed letter edges, which are mixed with the background and
    // are not pure blue.
    const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
    for (const platform::PageLink& link : picture.links) {
        SCOPED_TRACE(link.address.toStdString());
        EXPECT_GT(pixelsIn(image, link.area, blue), 10) << "the link is not drawn in its area";
    }
    // Nothing blue lies outside the links.
    int outside = pixelsIn(image, image.rect(), blue);
    // Subtracting area by area is right only while the areas do not overlap; the check above that
    // the second link starts below the first covers this.
    for (const platform::PageLink& link : picture.links)
        outside -= pixelsIn(image, link.area, blue);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(picture.text.contains("Tarnic reklam"));
}

TEST(PageLayout, TheAnswerKeepsItsBoundsWhateverThePageSays)
{
    // A link around a picture far wider and taller than any pane, and one whose address is
    // longer than an answer may carry: the answer must still be read back.
    const QString longAddress = "/" + QString("x").repeated(PagePictureBounds::kLongestLinkAddress);
    // With its leading slash the second address is one character over the bound, so that link must
    // be dropped, while the first must be kept with its area cut.
    const PagePicture picture = platform::pagerender::layOutPage(
        requestFor("<p><a href=\"/wide\"><img width=99999 height=99999 src=\"data:,\"></a></p>"
                   "<p><a href=\""
            + longAddress + "\">long</a></p>"));
    // The round trip matters because one link over its bounds could make the decoder refuse the
    // whole answer.
    const auto answer = platform::decodePagePicture(platform::encodePagePicture(picture));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->links.size(), 1u);
    EXPECT_EQ(answer->links[0].address, "/wide");
    EXPECT_TRUE(QRect(0, 0, answer->width, answer->height).contains(answer->links[0].area));
    // The decoder cuts areas to the picture by itself. Equal areas before and after therefore show
    // that the layout had already cut its own.
    EXPECT_EQ(answer->links[0].area, picture.links[0].area) << "the renderer wrote it uncut";
}

TEST(PageLayout, PicturesComeOnlyFromTheRequest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    support::PlantedFifo pipe(folder.filePath("pipe.png"));
    ASSERT_TRUE(pipe.created());
    const QString small = folder.filePath("small.png");
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngPicture(3, 2));
    // Closing writes out the buffered bytes, so a complete picture lies on disk and would add red
    // pixels if it were read.
    file.close();

    // Six pictures and a style sheet: one handed in, one inline, and the rest pointing at the
    // disk. Reading small.png even once would add 6 red pixels to the expected 4 + 20 = 24.
    PageRequest request = requestFor("<p><img src=\"handed.png\"><img src=\"" + small
        + "\"><img src=\"file://" + small + "\"><img src=\"" + pipe.path()
        + "\"><img src=\"/dev/zero\"><img src=\"data:image/png;base64,"
        + pngPicture(5, 4).toBase64() + "\"></p>" + "<link rel=\"stylesheet\" href=\"file://"
        + pipe.path() + "\">");
    // The relative name handed.png is resolved against this address and must come out equal to the
    // address listed in the request's files.
    request.baseAddress = QUrl::fromLocalFile(folder.filePath("adpage.htm")).toString();
    request.files
        = { { QUrl::fromLocalFile(folder.filePath("handed.png")).toString(), pngPicture(2, 2) } };
    const PagePicture picture = platform::pagerender::layOutPage(request);
    // The handed-in picture and the inline one; the files of the folder are never read.
    EXPECT_EQ(pixelsIn(imageOf(picture), QRect(0, 0, picture.width, picture.height), isRed),
        2 * 2 + 5 * 4);
    // A pixel count cannot show an attempt to open the pipe, so the pipe is asked whether a reader
    // came.
    EXPECT_FALSE(pipe.readerSeen());
}

TEST(PageLayout, PictureSizeFollowsThePane)
{
    const QString tall = QString("<p>Satır</p>").repeated(40);
    const QString endless = QString("<p>Satır</p>").repeated(2000);
    struct Case {
        const char* name;
        QString html;
        int width;
        int height; // -1: at least the pane's, below the bound
    };
    // A page taller than the pane of 80 loses the scroll bar's width: 400 - 15 = 385. The endless
    // page has that width too, and its height stops at the bound.
    const Case cases[] = {
        { "a page that fits: the pane's width", "<p>kısa</p>", 400, -1 },
        { "a taller page: narrower by the scroll bar", tall, 385, -1 },
        { "a page past the tallest picture: cut there", endless, 385,
            platform::PagePictureBounds::kTallestPicture },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePicture picture = platform::pagerender::layOutPage(requestFor(c.html));
        EXPECT_EQ(picture.width, c.width);
        if (c.height >= 0)
            EXPECT_EQ(picture.height, c.height);
        else
            EXPECT_LT(picture.height, platform::PagePictureBounds::kTallestPicture);
        EXPECT_EQ(picture.pixels.size(), qsizetype(picture.width) * picture.height * 4);
        // Even the picture cut at the greatest height must be accepted by the decoder.
        EXPECT_TRUE(platform::decodePagePicture(platform::encodePagePicture(picture)));
    }
}

TEST(PageLayout, DataAddressesCarryTheirBytes)
{
    // An absent value means that the address is not a data address; an empty one means that it is,
    // but carries no bytes, as without a comma. Scheme and base64 mark are matched in either case.
    const std::pair<const char*, std::optional<QByteArray>> cases[] = {
        { "data:text/plain;base64,VGFybmlj", QByteArray("Tarnic") },
        { "DATA:,Tarnic%20reklam", QByteArray("Tarnic reklam") },
        { "data:image/png;BASE64,VGFy", QByteArray("Tar") },
        { "data:no-comma", QByteArray() },
        { "file:///etc/passwd", std::nullopt },
        { "http://www.tarnic.example.com/a.png", std::nullopt },
        { "a.png", std::nullopt },
    };
    for (const auto& [address, bytes] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(platform::pagerender::dataAddressBytes(QUrl(address)), bytes);
    }
}

TEST(PageRenderer, AnswersARequestAndRefusesAnythingElse)
{
    const QString renderer = support::pageRenderer();
    ASSERT_FALSE(renderer.isEmpty());
    struct Case {
        const char* name;
        QByteArray input;
        int exitCode;
    };
    // Exit code 2 stands for refused input, both for none at all and for a page sent without its
    // request.
    const Case cases[] = {
        { "a request", platform::encodePageRequest(requestFor("<p>Tarnic reklam</p>")), 0 },
        { "nothing", QByteArray(), 2 },
        { "a page without the request around it", "<p>Tarnic reklam</p>", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(renderer, {});
        ASSERT_TRUE(process.waitForStarted());
        process.write(c.input);
        // Gives the program the end of its input once the bytes are written; in the case "nothing"
        // that is all it receives.
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        // The exit code means something only after a normal exit, so a crash is told apart from a
        // refusal here.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const auto picture = platform::decodePagePicture(process.readAllStandardOutput());
        // A refusal must also leave nothing on standard output that could be decoded as a picture.
        EXPECT_EQ(bool(picture), c.exitCode == 0);
        if (picture) {
            EXPECT_TRUE(picture->text.contains("Tarnic reklam"));
        }
    }
}

} // namespace
