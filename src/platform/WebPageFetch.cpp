// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WebPageFetch.h"

#include "platform/CurlSetup.h"

#include <QCoreApplication>

namespace platform {

std::shared_ptr<WebPageFetch> WebPageFetch::start(
    const QString& address, const PageFetchLimits& limits, QObject* receiver, EndHandler onEnded)
{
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
        CurlMultiDriver::program().remove(easy_);
    if (easy_)
        curl_easy_cleanup(easy_);
}

bool WebPageFetch::begin()
{
    EasyHandleSetup handle;
    handle.address = url_;
    handle.route = routeFor(address_);
    handle.connectTimeoutMs = limits_.connectTimeoutMs;
    handle.onBody = &WebPageFetch::appendBody;
    handle.bodyReader = this;
    // Unlike the stream, the page lets libcurl follow its redirects, and so every hop keeps
    // the route of the first address: the page is the maker's own, at a fixed address, read
    // whole under one time bound, and all the pane needs to know is whether it arrived. The
    // stream's hops lead to other hosts and schemes and each needs its own proxy.
    handle.libcurlRedirects = limits_.maxRedirects;
    handle.totalTimeoutMs = limits_.totalTimeoutMs;
    easy_ = makeEasyHandle(handle);
    if (!easy_)
        return false;
    attached_ = CurlMultiDriver::program().add(easy_, [this](CURLcode result) { finish(result); });
    return attached_;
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
        CurlMultiDriver::program().remove(easy_);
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
