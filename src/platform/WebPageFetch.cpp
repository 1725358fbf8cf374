#include "platform/WebPageFetch.h"

#include "platform/CurlSetup.h"

#include <QCoreApplication>

#include <curl/curl.h>

namespace platform {

std::shared_ptr<WebPageFetch> WebPageFetch::start(
    const QString& address, const PageFetchLimits& limits, QObject* receiver, EndHandler onEnded)
{
    initialiseCurl();
    std::shared_ptr<WebPageFetch> fetch(new WebPageFetch(address, limits));
    // The worker reads only the fetch's own members, and the fetch waits for it on dropping.
    fetch->worker_ = std::thread(
        &WebPageFetch::run, fetch.get(), QPointer<QObject>(receiver), std::move(onEnded));
    return fetch;
}

WebPageFetch::WebPageFetch(const QString& address, const PageFetchLimits& limits)
    : address_(address)
    , limits_(limits)
{
}

WebPageFetch::~WebPageFetch()
{
    cancelled_ = true;
    if (worker_.joinable())
        worker_.join();
}

void WebPageFetch::run(QPointer<QObject> receiver, EndHandler onEnded)
{
    arrived_ = fetch();
    ended_ = true;
    reportEnd(std::move(receiver), std::move(onEnded));
}

void WebPageFetch::reportEnd(QPointer<QObject> receiver, EndHandler onEnded)
{
    // Only a weak hold: the report must not keep the fetch, and so its thread, alive past
    // the owner that dropped it.
    std::weak_ptr<WebPageFetch> self = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, receiver, onEnded] {
            const std::shared_ptr<WebPageFetch> fetch = self.lock();
            if (fetch && receiver)
                onEnded(*fetch);
        },
        Qt::QueuedConnection);
}

bool WebPageFetch::fetch()
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    const std::string url = address_.toStdString();
    applyCommonOptions(curl, routeFor(address_), limits_.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebPageFetch::appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WebPageFetch::checkCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK
        || (result == CURLE_WRITE_ERROR && body_.size() >= limits_.largestPage);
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

int WebPageFetch::checkCancelled(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<WebPageFetch*>(self)->cancelled_.load() ? 1 : 0;
}

} // namespace platform
