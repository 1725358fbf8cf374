// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"
#include "platform/PagePicture.h"
#include "platform/PageRenderer.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QUrl>

#include <memory>
#include <vector>

namespace platform {

class BoundedChild;
struct NamedFile;

// The small browser pane: it is sent to an address and reports the address it shows.
// Local files are shown directly; "about:blank" shows an empty page.
//
// A page is never laid out in this process: the page renderer, a child process held to a
// time and a memory bound, lays it out and hands back a picture with the areas of its
// links, which the pane shows and whose clicks it reports. A page that runs past the bound
// or breaks the renderer leaves the pane blank, or on its stand-in page. The renderer reads
// nothing but what the pane hands it: a page from the web gets no local file at all, a local
// page only the plain files of a bounded size that it names, read here.
class BrowserPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Local pages are shown only when they are plain files of at most this size.
    static constexpr qint64 kLargestLocalPage = 4 * 1024 * 1024;
    // Pictures and style sheets of a local page are read up to this size each, and up to
    // kLargestLocalFiles together.
    static constexpr qint64 kLargestLocalResource = 4 * 1024 * 1024;
    static constexpr qint64 kLargestLocalFiles = 16 * 1024 * 1024;
    // The renderer's wall-clock time for one page, on the pane's clock.
    static constexpr qint64 kLayoutMilliseconds = platform::PageRendererLimits::kMilliseconds;

    // `renderer` is the page renderer's program (none: nothing is ever shown); the layout's
    // wall-clock bound counts on `clock`.
    explicit BrowserPane(const QString& renderer,
        platform::WaitClock& clock = platform::WaitClock::system(), QWidget* parent = nullptr);
    ~BrowserPane() override;

    void Navigate(const QString& address);
    QString LocationURL() const { return location_; }

    // A local page shown instead of a web page that the renderer could not lay out.
    void setStandInPage(const QString& path) { standInPage_ = path; }

    // What the pane shows: the page's picture (null while none), the page's text as the
    // renderer read it, and its links.
    const QImage& picture() const { return picture_; }
    const QString& shownText() const { return text_; }
    const std::vector<platform::PageLink>& links() const { return links_; }
    // A page is being laid out.
    bool layingOut() const;

    // The link at a point of the visible area, or none.
    QUrl linkAt(const QPoint& point) const;

signals:
    // A link in the page was clicked, as the page writes it (not resolved).
    void linkClicked(const QUrl& link);
    // A layout has ended: its picture is shown, or (false) the pane was left blank or on
    // its stand-in page's layout, which reports again.
    void laidOut(bool shown);

protected:
    // Shows the page of an address that is neither blank nor a local file. The pane's
    // owner decides how such pages are fetched; by default nothing is shown.
    virtual void showWebPage(const QString& address);

    // Lays out a page that came from `address`. The names in it are taken relative to that
    // address, so a relative name never turns into a local path.
    void showFetchedPage(const QString& address, const QString& html);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLocalPage(const QString& path, bool standIn);
    void layOut(const QString& html, const QString& base, std::vector<platform::NamedFile> files,
        bool fromWeb);
    void layoutEnded();
    bool showPicture(platform::PagePicture&& picture);
    void showNothing();
    void fitScrollBar();

    const QString renderer_;
    platform::WaitClock& clock_;
    QString location_;
    QString standInPage_;
    std::unique_ptr<platform::BoundedChild> layout_;
    int requestedWidth_ = 0;
    bool layoutFromWeb_ = false;
    QImage picture_;
    QString text_;
    std::vector<platform::PageLink> links_;
    QUrl pressedLink_;
};

} // namespace platform
