// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CurlMultiDriver.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <curl/curl.h>

#include <functional>
#include <memory>

namespace platform {

// Bounds of one page fetch.
struct PageFetchLimits {
    qint64 largestPage; // the page is read up to this many bytes; the rest is left out
    long connectTimeoutMs;
    long totalTimeoutMs; // the whole fetch, redirects included
    long maxRedirects; // followed over http and https only
};

// One web page fetched by libcurl inside the event loop of the GUI thread (on the program's
// one multi handle, beside the stream's transfer; no thread of its own), so a slow or
// dead server never holds the window up: any pass of that loop moves the fetch on. The end is
// reported through a call queued to the application object, never from inside libcurl's
// handling, and only while both the fetch and the receiver still exist: a fetch that was
// dropped, or whose receiver was deleted, never calls back.
//
// Made, cancelled and dropped on the thread that started it. Dropping it closes its
// connection at once; nothing is left running.
class WebPageFetch : public std::enable_shared_from_this<WebPageFetch> {
public:
    using EndHandler = std::function<void(WebPageFetch& fetch)>;

    static std::shared_ptr<WebPageFetch> start(const QString& address,
        const PageFetchLimits& limits, QObject* receiver, EndHandler onEnded);
    ~WebPageFetch();

    WebPageFetch(const WebPageFetch&) = delete;
    WebPageFetch& operator=(const WebPageFetch&) = delete;

    const QString& address() const { return address_; }
    // Ends the fetch at once and closes its connection; the end is still reported.
    void cancel();
    bool cancelled() const { return cancelled_; }
    bool ended() const { return ended_; }
    // Once ended: whether the page arrived (a page cut at the size limit too), and its bytes.
    bool arrived() const { return arrived_; }
    const QByteArray& body() const { return body_; }

private:
    WebPageFetch(const QString& address, const PageFetchLimits& limits, QObject* receiver,
        EndHandler onEnded);

    bool begin();
    void finish(CURLcode result);
    void reportEnd();

    static size_t appendBody(char* data, size_t size, size_t count, void* self);

    const QString address_;
    const std::string url_;
    const PageFetchLimits limits_;
    QPointer<QObject> receiver_;
    EndHandler onEnded_;

    CURL* easy_ = nullptr;
    bool attached_ = false; // easy_ is in the program's multi handle

    bool cancelled_ = false;
    bool ended_ = false;
    bool arrived_ = false;
    QByteArray body_;
};

} // namespace platform
