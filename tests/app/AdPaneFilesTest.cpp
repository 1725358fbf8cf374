// SPDX-License-Identifier: GPL-3.0-or-later
// What the advertising pane reads of the user's files when a page names them: a page from
// the web nothing at all, a local page only small plain files, read by the pane and handed
// to the renderer, which reads nothing itself. Run in the started window, with a heartbeat
// that shows whether the window kept answering meanwhile.

#include "app/SideLinks.h"
#include "app/WebPagePane.h"
#include "app/frmMain2.h"

#include "platform/widgets/BrowserPane.h"
#include "support/Heartbeat.h"
#include "support/HttpTestServer.h"
#include "support/PlantedEntries.h"
#include "support/ProgramFolder.h"
#include "support/StartedWindow.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace app;
using namespace platform;
using namespace queue;

using support::ui;

namespace {

constexpr qint64 kLargestNamedFile = 4 * 1024 * 1024;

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

// Files a page may name, in a temporary folder: a small plain picture, a link to it, a
// picture beyond the size a page may name, and a named pipe nobody writes into on its own.
struct PlantedFiles {
    PlantedFiles()
    {
        support::writeFile(small, picture);
        QFile::link(small, link);
        support::writeFile(large, picture);
        QFile grown(large);
        grown.resize(kLargestNamedFile + 1);
    }
    bool ready() const
    {
        return folder.isValid() && QFileInfo(small).isFile() && QFileInfo(link).isSymLink()
            && QFileInfo(large).size() > kLargestNamedFile && pipe.created();
    }

    const QByteArray picture = pngPicture(3, 2);
    QTemporaryDir folder;
    const QString small = folder.filePath("small.png");
    const QString link = folder.filePath("link.png");
    const QString large = folder.filePath("large.png");
    support::PlantedFifo pipe { folder.filePath("pipe.png") };
};

QString imageTags(const QStringList& names)
{
    QString tags;
    for (const QString& name : names)
        tags += QString("<img src=\"%1\">").arg(name);
    return tags;
}

// Pixels of the pictures' red in an image.
int redPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    return red;
}

// The same on the pane as it is painted.
int paintedRedPixels(BrowserPane& pane)
{
    return redPixels(pane.viewport()->grab().toImage());
}

// The started window with its pane, shown, the pane's upkeep stopped so it stays where the
// test sends it.
struct ShownWindow : support::StartedWindow {
    ShownWindow()
    {
        window.show();
        ui(window).Timer1->stop();
    }
    BrowserPane& pane() { return *ui(window).Webadw; }
};

// Keeps the working folder for a test and puts it back.
struct WorkingFolder {
    explicit WorkingFolder(const QString& folder) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(saved); }
    const QString saved = QDir::currentPath();
};

TEST(AdPaneFiles, AWebPageGetsNoLocalFileAndTheWindowKeepsAnswering)
{
    PlantedFiles files;
    ASSERT_TRUE(files.ready());
    // A relative name must not land in the working folder, where the small picture lies.
    WorkingFolder inPlantedFolder(files.folder.path());
    const QString inlinePicture = "data:image/png;base64," + pngPicture(5, 4).toBase64();
    const QStringList refused = {
        "file:///dev/zero",
        "/dev/zero",
        "file://" + files.pipe.path(),
        files.pipe.path(),
        "file://" + files.small,
        files.small,
        "small.png",
    };
    const QString page = "<html><head><link rel=\"stylesheet\" href=\"file://" + files.pipe.path()
        + "\"></head><body><p>Tarnic reklam</p>" + imageTags(refused) + imageTags({ inlinePicture })
        + "</body></html>";
    support::HttpTestServer server(
        [page](const support::Request&) { return support::Reply::http(200, page.toStdString()); });

    ShownWindow w;
    auto* pane = qobject_cast<WebPagePane*>(&w.pane());
    ASSERT_NE(pane, nullptr);
    int laidOut = 0;
    QObject::connect(pane, &BrowserPane::laidOut, [&](bool) { ++laidOut; });
    support::Heartbeat heartbeat;
    pane->Navigate(QString::fromStdString(server.url("/tarnic/adpage.htm")));
    ASSERT_TRUE(support::waitUntil([&] { return laidOut == 1; }, 30000));
    EXPECT_TRUE(pane->shownText().contains("Tarnic reklam"));
    // Only the picture that carries its own bytes is shown, in the picture and on the pane.
    EXPECT_EQ(redPixels(pane->picture()), 5 * 4) << "a picture besides the inline one is shown";
    EXPECT_EQ(paintedRedPixels(*pane), 5 * 4);

    EXPECT_FALSE(files.pipe.readerSeen()) << "the named pipe was opened";
    EXPECT_LT(heartbeat.longestGapMs(), 1000) << "the window stopped answering";
}

TEST(AdPaneFiles, ALocalPageGetsOnlySmallPlainFiles)
{
    PlantedFiles files;
    ASSERT_TRUE(files.ready());
    // The same small picture beside the local page, named relative to the page.
    const QString beside = QFileInfo(app::SideLinks::localAdPage(support::programFolder()))
                               .dir()
                               .filePath("reklam.png");
    ASSERT_TRUE(support::writeFile(beside, files.picture));
    const QStringList loaded = { files.small, "file://" + files.small, "reklam.png" };
    const QStringList refused = {
        "file:///dev/zero",
        "/dev/zero",
        files.pipe.path(),
        "file://" + files.pipe.path(),
        files.link,
        files.large,
    };
    ASSERT_TRUE(support::writeFile(app::SideLinks::localAdPage(support::programFolder()),
        ("<html><head><link rel=\"stylesheet\" href=\"" + files.pipe.path()
            + "\"></head><body><p>Yerel reklam</p>" + imageTags(refused) + imageTags(loaded)
            + "</body></html>")
            .toUtf8()));

    {
        ShownWindow w;
        support::Heartbeat heartbeat;
        w.pane().Navigate(app::SideLinks::localAdPage(support::programFolder()));
        ASSERT_TRUE(support::waitUntil([&] { return !w.pane().layingOut(); }, 30000));
        EXPECT_TRUE(w.pane().shownText().contains("Yerel reklam"));
        // The three names of the small picture show it three times; a refused name that
        // reached a picture (the link, the large one) would show more.
        EXPECT_EQ(redPixels(w.pane().picture()), 3 * (3 * 2));
        EXPECT_EQ(paintedRedPixels(w.pane()), 3 * (3 * 2));
        EXPECT_FALSE(files.pipe.readerSeen()) << "the named pipe was opened";
        EXPECT_LT(heartbeat.longestGapMs(), 1000) << "the window stopped answering";
    }
    QFile::remove(app::SideLinks::localAdPage(support::programFolder()));
    QFile::remove(beside);
}

} // namespace
