// SPDX-License-Identifier: GPL-3.0-or-later
// What the advertising pane reads of the user's files when a page names them: a page from
// the web nothing at all, a local page only small plain files. Run in the started window,
// with a heartbeat that shows whether the window kept answering meanwhile.

#include "app/SideLinks.h"
#include "app/WebPagePane.h"
#include "app/frmMain2.h"

#include "platform/widgets/BrowserPane.h"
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
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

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

// The longest stretch in which the event loop ran none of its timers: a window that
// answers runs one every 20 ms.
class Heartbeat {
public:
    Heartbeat()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        clock_.start();
        timer_.start();
    }
    qint64 longestGapMs()
    {
        beat();
        return longest_;
    }

private:
    void beat()
    {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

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

// Pixels of the pictures' red on the pane as it is painted.
int redPixels(BrowserPane& pane)
{
    const QImage shot = pane.viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    return red;
}

QImage pictureOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QPixmap)
        return value.value<QPixmap>().toImage();
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    return QImage::fromData(value.toByteArray());
}

// The pane refuses the name: its own answer is an empty value that is not null (a null one
// lets Qt read the file itself), and the document holds nothing for it after Qt had its turn.
void expectRefused(BrowserPane& pane, const QString& name, int type = QTextDocument::ImageResource)
{
    SCOPED_TRACE(name.toStdString());
    const QVariant answer
        = pane.loadResource(type, pane.document()->baseUrl().resolved(QUrl(name)));
    EXPECT_FALSE(answer.isNull());
    EXPECT_TRUE(answer.toByteArray().isEmpty());
    const QVariant held = pane.document()->resource(type, QUrl(name));
    EXPECT_EQ(held.typeId(), QMetaType::QByteArray) << "the document got a picture";
    EXPECT_TRUE(held.toByteArray().isEmpty()) << held.toByteArray().left(40).toStdString();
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
    int shown = 0;
    QObject::connect(pane, &WebPagePane::webPageShown, [&](const QString&, bool) { ++shown; });
    Heartbeat heartbeat;
    const QString address = QString::fromStdString(server.url("/tarnic/adpage.htm"));
    pane->Navigate(address);
    ASSERT_TRUE(support::waitUntil([&] { return shown == 1; }));
    EXPECT_EQ(pane->document()->baseUrl(), QUrl(address)) << "names are taken relative to it";
    w.window.grab(); // lays the page out and paints it, pictures included
    EXPECT_TRUE(pane->toPlainText().contains("Tarnic reklam"));

    for (const QString& name : refused)
        expectRefused(*pane, name);
    expectRefused(*pane, "file://" + files.pipe.path(), QTextDocument::StyleSheetResource);
    // An address that carries its own bytes still shows.
    EXPECT_EQ(
        pictureOf(pane->document()->resource(QTextDocument::ImageResource, QUrl(inlinePicture)))
            .size(),
        QSize(5, 4));
    EXPECT_EQ(redPixels(*pane), 5 * 4) << "a picture besides the inline one is shown";

    EXPECT_FALSE(files.pipe.readerSeen()) << "the pane opened the named pipe";
    EXPECT_LT(heartbeat.longestGapMs(), 1000) << "the window stopped answering";
}

TEST(AdPaneFiles, ALocalPageGetsOnlySmallPlainFiles)
{
    PlantedFiles files;
    ASSERT_TRUE(files.ready());
    // The same small picture beside the local page, named relative to the page.
    const QString beside
        = QFileInfo(SideLinks::localAdPage(support::programFolder())).dir().filePath("reklam.png");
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
    ASSERT_TRUE(support::writeFile(SideLinks::localAdPage(support::programFolder()),
        ("<html><head><link rel=\"stylesheet\" href=\"" + files.pipe.path()
            + "\"></head><body><p>Yerel reklam</p>" + imageTags(refused) + imageTags(loaded)
            + "</body></html>")
            .toUtf8()));

    {
        ShownWindow w;
        Heartbeat heartbeat;
        w.pane().Navigate(SideLinks::localAdPage(support::programFolder()));
        w.window.grab();
        EXPECT_TRUE(w.pane().toPlainText().contains("Yerel reklam"));

        for (const QString& name : loaded) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(
                pictureOf(w.pane().document()->resource(QTextDocument::ImageResource, QUrl(name)))
                    .size(),
                QSize(3, 2));
        }
        EXPECT_GE(redPixels(w.pane()), 3 * (3 * 2)) << "the small pictures are not shown";
        for (const QString& name : refused)
            expectRefused(w.pane(), name);
        expectRefused(w.pane(), files.pipe.path(), QTextDocument::StyleSheetResource);
        EXPECT_LT(heartbeat.longestGapMs(), 1000) << "the window stopped answering";
    }
    QFile::remove(SideLinks::localAdPage(support::programFolder()));
    QFile::remove(beside);
}

} // namespace
