// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/widgets/BrowserPane.h"

#include <QUrl>

#include <memory>
#include <vector>

namespace platform {
class WebPageFetch;
}

namespace app {

// The advertising pane: the browser pane with web pages fetched over plain HTTP(S) by the
// platform's page fetch in the window's event loop, so a slow or dead server never holds the
// window up. The page is laid out by the renderer when it has arrived, unless the pane has
// been sent elsewhere meanwhile. Links clicked in a page are followed inside the pane. No
// scripting, no pictures from the web.
class WebPagePane : public platform::BrowserPane {
    Q_OBJECT
public:
    // A page is read up to this size; anything beyond is left out.
    static constexpr qint64 kLargestPage = 4 * 1024 * 1024;
    static constexpr long kConnectTimeoutMs = 20000;
    static constexpr long kFetchTimeoutMs = 60000;
    static constexpr long kMostRedirects = 5;

    explicit WebPagePane(const QString& renderer,
        platform::WaitClock& clock = platform::WaitClock::system(), QWidget* parent = nullptr);
    // Drops every fetch still running; each closes its connection at once.
    ~WebPagePane() override;

    // Fetches still running, for tests.
    int runningFetches() const;

signals:
    // A fetch for the pane's address has ended: its page has gone to the renderer (fetched),
    // or the pane stays blank.
    void webPageFetched(const QString& address, bool fetched);

protected:
    void showWebPage(const QString& address) override;

private:
    void followLink(const QUrl& link);
    void fetchEnded(platform::WebPageFetch& fetch);
    void reapEndedFetches();

    std::vector<std::shared_ptr<platform::WebPageFetch>> fetches_;
    platform::WebPageFetch* latest_ = nullptr;
};

} // namespace app
