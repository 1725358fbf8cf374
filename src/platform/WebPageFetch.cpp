// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WebPageFetch.h"

#include "platform/CurlSetup.h"

#include <QCoreApplication>

namespace platform {

std::shared_ptr<WebPageFetch> WebPageFetch::start(
    const QString& address, const PageFetchLimits& limits, QObject* receiver, EndHandler onEnded)
{
    initialiseCurl();
    std::shared_ptr<WebPageFetch> fetch(
        new WebPageFetch(address, limits, receiver, std::move(onEnded)));
    // A fetch that cannot be handed to libcurl ends here; its end is reported all the same,
    // after start has returned.
    if (!fetch->begin())
        fetch->finish(CURLE_FAILED_INIT);
    return fetch;
}

WebPageFetch::WebPageFetch(
    const QString& address, const PageFetchLimits& limits, QObject* receiver, EndHandler onEnded)
    : address_(address)
    , url_(address.toStdString())
    , limits_(limits)
    , receiver_(receiver)
    , onEnded_(std::move(onEnded))
{
}

WebPageFetch::~WebPageFetch()
{
    if (attached_)
        driver_->remove(easy_);
    driver_.reset();
    if (easy_)
        curl_easy_cleanup(easy_);
}

bool WebPageFetch::begin()
{
    driver_ = std::make_unique<CurlMultiDriver>([this](CURL*, CURLcode result) { finish(result); });
    easy_ = curl_easy_init();
    if (!easy_ || !driver_->isValid())
        return false;
    configure();
    attached_ = driver_->add(easy_);
    return attached_;
}

void WebPageFetch::configure()
{
    applyCommonOptions(easy_, routeFor(address_), limits_.connectTimeoutMs);
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &WebPageFetch::appendBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

void WebPageFetch::cancel()
{
    cancelled_ = true;
    finish(CURLE_ABORTED_BY_CALLBACK);
}

void WebPageFetch::finish(CURLcode result)
{
    if (ended_)
        return;
    ended_ = true;
    arrived_ = !cancelled_
        && (result == CURLE_OK
            || (result == CURLE_WRITE_ERROR && body_.size() >= limits_.largestPage));
    // Closes the connection of an unfinished fetch. The driver allows this from its end
    // report, and no libcurl callback is running here.
    if (attached_) {
        driver_->remove(easy_);
        attached_ = false;
    }
    reportEnd();
}

void WebPageFetch::reportEnd()
{
    // Only a weak hold: the report must not keep the fetch alive past the owner that dropped
    // it. Queued, so the owner's handler may drop the fetch: it never runs inside the fetch's
    // own handling or libcurl's.
    std::weak_ptr<WebPageFetch> self = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            const std::shared_ptr<WebPageFetch> fetch = self.lock();
            if (fetch && fetch->receiver_ && fetch->onEnded_)
                fetch->onEnded_(*fetch);
        },
        Qt::QueuedConnection);
}

size_t WebPageFetch::appendBody(char* data, size_t size, size_t count, void* self)
{
    auto* fetch = static_cast<WebPageFetch*>(self);
    const qint64 room = fetch->limits_.largestPage - fetch->body_.size();
    const qint64 bytes = qint64(size * count);
    fetch->body_.append(data, qsizetype(qMin(room, bytes)));
    // Returning less than offered ends the transfer: the page is cut at the limit.
    return bytes <= room ? size * count : 0;
}

} // namespace platform
