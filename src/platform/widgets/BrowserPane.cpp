// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/BrowserPane.h"

#include "platform/BoundedChild.h"
#include "platform/OwnFiles.h"
#include "platform/PageNames.h"
#include "platform/PageRenderer.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace platform {

namespace {

using Bounds = platform::PagePictureBounds;

// The plain files of at most the pane's sizes that a local page names, read here for the
// renderer, each under the address the page's name resolves to.
std::vector<platform::NamedFile> filesNamedBy(const QString& html, const QUrl& page)
{
    std::vector<platform::NamedFile> files;
    qint64 total = 0;
    for (const QString& name : platform::namesOfShownFiles(html, Bounds::kMostPictures)) {
        const QUrl target = page.resolved(QUrl(name));
        if (!target.isLocalFile())
            continue;
        const platform::PlainFileRead read
            = platform::readPlainFile(target.toLocalFile(), BrowserPane::kLargestLocalResource);
        // A file that would pass the total is skipped without ending the loop, so a smaller one
        // named later can still fit: after 14 MB, a 3 MB file is left out but a 1 MB one is taken.
        if (!read.ok || total + read.bytes.size() > BrowserPane::kLargestLocalFiles)
            continue;
        total += read.bytes.size();
        files.push_back({ target.toString(), read.bytes });
    }
    return files;
}

} // namespace

BrowserPane::BrowserPane(const QString& renderer, platform::WaitClock& clock, QWidget* parent)
    : QAbstractScrollArea(parent)
    , renderer_(renderer)
    , clock_(clock)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over a link.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent draws nothing while there is no picture, so this fill is what makes the pane
    // blank.
    viewport()->setAutoFillBackground(true);
}

// Dropping the layout kills its renderer.
BrowserPane::~BrowserPane() = default;

// False already when laidOut is emitted from layoutEnded, which gives up the child first.
bool BrowserPane::layingOut() const
{
    return layout_ && layout_->running();
}

void BrowserPane::Navigate(const QString& address)
{
    location_ = address;
    // Also drops a layout still running, so the previous page cannot appear under the new address.
    showNothing();
    if (address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return;
    const QUrl url(address);
    QString local;
    if (url.isLocalFile())
        local = url.toLocalFile();
    else if (!address.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        local = platform::nativePath(address);
    // An address that is neither a file URL nor http(s) is tried as a path; if that maps to
    // nothing, it goes to showWebPage.
    if (!local.isEmpty()) {
        showLocalPage(local, false);
        return;
    }
    showWebPage(address);
}

void BrowserPane::showLocalPage(const QString& path, bool standIn)
{
    // Only a plain file of a page's size, judged on the opened file itself: a device
    // (/dev/zero) would fill memory, a named pipe would block the window, and a link could
    // lead anywhere.
    const platform::PlainFileRead page = platform::readPlainFile(path, kLargestLocalPage);
    if (!page.ok) {
        if (standIn)
            emit laidOut(false);
        return;
    }
    const QUrl base = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const QString html = QString::fromUtf8(page.bytes);
    layOut(html, base.toString(), filesNamedBy(html, base), false);
}

void BrowserPane::showWebPage(const QString&) { }

void BrowserPane::showFetchedPage(const QString& address, const QString& html)
{
    layOut(html, address, {}, true);
}

void BrowserPane::layOut(
    const QString& html, const QString& base, std::vector<platform::NamedFile> files, bool fromWeb)
{
    layout_.reset();
    if (renderer_.isEmpty() || html.isEmpty()) {
        emit laidOut(false);
        return;
    }
    platform::PageRequest request;
    // Both sides are at least 1 even when the widget has no size yet. The scroll bar then leaves
    // at least one pixel for the page: a 16-pixel bar in a width of 10 is passed as 9.
    request.width = std::clamp(width(), 1, Bounds::kWidestPicture);
    request.height = std::clamp(height(), 1, Bounds::kTallestPicture);
    request.scrollBarWidth = std::min(
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), request.width - 1);
    request.font = font().toString();
    request.baseAddress = base;
    request.html = html.toUtf8();
    request.files = std::move(files);
    // Kept because the pane may be resized while the renderer works; showPicture checks the answer
    // against this width, not the current one.
    requestedWidth_ = request.width;
    layoutFromWeb_ = fromWeb;
    layout_ = std::make_unique<platform::BoundedChild>(renderer_, QStringList(),
        platform::pageRendererEnvironment(), platform::pageRendererBounds(request.width), clock_);
    // Connected before the start, so the end cannot come before the slot is listening.
    connect(layout_.get(), &platform::BoundedChild::ended, this, &BrowserPane::layoutEnded);
    layout_->start(platform::encodePageRequest(request));
}

void BrowserPane::layoutEnded()
{
    // The child is dropped once its signal has been handled.
    platform::BoundedChild* ended = layout_.release();
    ended->deleteLater();
    std::optional<platform::PagePicture> picture;
    if (ended->outcome().succeeded())
        picture = platform::decodePagePicture(ended->output());
    // Copied before the signals, since a slot that starts another page overwrites the member.
    const bool fromWeb = layoutFromWeb_;
    if (picture && showPicture(std::move(*picture))) {
        emit laidOut(true);
        return;
    }
    emit laidOut(false);
    if (fromWeb && !standInPage_.isEmpty())
        showLocalPage(standInPage_, true);
}

bool BrowserPane::showPicture(platform::PagePicture&& picture)
{
    // The renderer answers for the width it was asked for, never wider.
    if (picture.width > requestedWidth_)
        return false;
    // The image keeps the renderer's bytes as they came, without a copy.
    auto* pixels = new QByteArray(std::move(picture.pixels));
    // The image reads rows of width * 4 bytes straight from the buffer, so 800 by 600 needs
    // 1,920,000 bytes. The cleanup function deletes the array when the last QImage sharing it
    // goes, which keeps copies taken through picture() valid.
    picture_ = QImage(
        reinterpret_cast<const uchar*>(pixels->constData()), picture.width, picture.height,
        picture.width * 4, QImage::Format_RGB32,
        [](void* held) { delete static_cast<QByteArray*>(held); }, pixels);
    text_ = std::move(picture.text);
    links_ = std::move(picture.links);
    fitScrollBar();
    viewport()->update();
    return true;
}

void BrowserPane::showNothing()
{
    layout_.reset();
    picture_ = QImage();
    text_.clear();
    links_.clear();
    // Otherwise a press on the old page could complete as a click on the next one.
    pressedLink_.clear();
    viewport()->unsetCursor();
    // With no picture the range shrinks to 0..0, which also takes the scroll position back to the
    // top for the next page.
    fitScrollBar();
    viewport()->update();
}

void BrowserPane::fitScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // A picture 1000 high in a viewport of 600 scrolls from 0 to 400; a shorter one gives 0 and
    // the bar hides.
    bar->setRange(0, std::max(0, picture_.height() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(20);
}

QUrl BrowserPane::linkAt(const QPoint& point) const
{
    // Link areas are in picture coordinates: a point at y = 50 scrolled down by 120 tests row 170.
    // paintEvent applies the opposite shift, and the two must stay in step. Where areas overlap,
    // the first link wins.
    const QPoint inPicture = point + QPoint(0, verticalScrollBar()->value());
    for (const platform::PageLink& link : links_)
        if (link.area.contains(inPicture))
            return QUrl(link.address);
    return QUrl();
}

void BrowserPane::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(viewport());
    painter.drawImage(QPoint(0, -verticalScrollBar()->value()), picture_);
}

void BrowserPane::mouseMoveEvent(QMouseEvent* event)
{
    if (linkAt(event->position().toPoint()).isEmpty())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
}

void BrowserPane::mousePressEvent(QMouseEvent* event)
{
    pressedLink_ = event->button() == Qt::LeftButton ? linkAt(event->position().toPoint()) : QUrl();
}

// A click is a press and a release on the same link.
void BrowserPane::mouseReleaseEvent(QMouseEvent* event)
{
    const QUrl link
        = event->button() == Qt::LeftButton ? linkAt(event->position().toPoint()) : QUrl();
    // The empty check matters because two empty URLs are equal, and a click beside the links would
    // count.
    const bool clicked = !link.isEmpty() && link == pressedLink_;
    pressedLink_.clear();
    if (clicked)
        emit linkClicked(link);
}

void BrowserPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only the scroll range follows the new size; the picture keeps the width it was laid out for.
    fitScrollBar();
}

} // namespace platform
