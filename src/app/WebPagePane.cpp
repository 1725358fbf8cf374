// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WebPagePane.h"

#include "platform/TextDecoding.h"
#include "platform/WebPageFetch.h"

#include <algorithm>

namespace app {

namespace {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

WebPagePane::WebPagePane(const QString& renderer, platform::WaitClock& clock, QWidget* parent)
    : platform::BrowserPane(renderer, clock, parent)
{
    connect(this, &platform::BrowserPane::linkClicked, this, &WebPagePane::followLink);
}

// Dropping the fetches closes their connections; none reports to the pane.
WebPagePane::~WebPagePane() = default;

int WebPagePane::runningFetches() const
{
    return int(std::count_if(
        fetches_.begin(), fetches_.end(), [](const auto& fetch) { return !fetch->ended(); }));
}

void WebPagePane::showWebPage(const QString& address)
{
    reapEndedFetches();
    // Only the latest address is wanted; earlier fetches end here.
    for (const auto& fetch : fetches_)
        fetch->cancel();

    const platform::PageFetchLimits limits { kLargestPage, kConnectTimeoutMs, kFetchTimeoutMs,
        kMostRedirects };
    auto fetch = platform::WebPageFetch::start(
        address, limits, this, [this](platform::WebPageFetch& ended) { fetchEnded(ended); });
    latest_ = fetch.get();
    fetches_.push_back(std::move(fetch));
}

void WebPagePane::fetchEnded(platform::WebPageFetch& fetch)
{
    const bool current
        = &fetch == latest_ && !fetch.cancelled() && LocationURL() == fetch.address();
    const bool arrived = fetch.arrived();
    const QByteArray body = current && arrived ? fetch.body() : QByteArray();
    const QString address = fetch.address();
    if (current)
        latest_ = nullptr;
    fetches_.erase(std::remove_if(fetches_.begin(), fetches_.end(),
                       [&](const auto& held) { return held.get() == &fetch; }),
        fetches_.end());
    if (!current)
        return; // the pane has been sent elsewhere meanwhile
    if (arrived)
        showFetchedPage(address, platform::decodeSystemText(body));
    emit webPageFetched(address, arrived);
}

void WebPagePane::reapEndedFetches()
{
    fetches_.erase(std::remove_if(fetches_.begin(), fetches_.end(),
                       [](const auto& fetch) { return fetch->ended(); }),
        fetches_.end());
}

void WebPagePane::followLink(const QUrl& link)
{
    const QString shown = LocationURL();
    const bool fromWeb = isWebAddress(QUrl(shown));
    const QUrl base = fromWeb ? QUrl(shown) : QUrl::fromLocalFile(shown);
    const QUrl target = base.resolved(link);
    if (isWebAddress(target))
        Navigate(target.toString());
    else if (target.isLocalFile() && !fromWeb)
        Navigate(target.toLocalFile());
    // A page from the web never opens a local file: it could name a device, a pipe or a
    // private file of the user's.
}

} // namespace app
