#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// Bounds of one page fetch.
struct PageFetchLimits {
    qint64 largestPage; // the page is read up to this many bytes; the rest is left out
    long connectTimeoutMs;
    long totalTimeoutMs; // the whole fetch, redirects included
    long maxRedirects; // followed over http and https only
};

// One web page fetched by libcurl on a worker thread, so a slow or dead server never holds
// the window up. The end is reported on the thread of the QApplication through a call queued
// to the application object, and only while both the fetch and the receiver still exist: a
// fetch that was dropped, or whose receiver was deleted, never calls back.
//
// Made on the window's thread and dropped there; dropping it stops the worker at its next
// check (libcurl checks at least once a second) and waits for the thread to end.
class WebPageFetch : public std::enable_shared_from_this<WebPageFetch> {
public:
    using EndHandler = std::function<void(WebPageFetch& fetch)>;

    static std::shared_ptr<WebPageFetch> start(const QString& address,
        const PageFetchLimits& limits, QObject* receiver, EndHandler onEnded);
    ~WebPageFetch();

    WebPageFetch(const WebPageFetch&) = delete;
    WebPageFetch& operator=(const WebPageFetch&) = delete;

    const QString& address() const { return address_; }
    // Makes the worker give up at its next check; the end is still reported.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    bool ended() const { return ended_; }
    // Once ended: whether the page arrived (a page cut at the size limit too), and its bytes.
    bool arrived() const { return arrived_; }
    const QByteArray& body() const { return body_; }

private:
    WebPageFetch(const QString& address, const PageFetchLimits& limits);

    void run(QPointer<QObject> receiver, EndHandler onEnded);
    bool fetch();
    void reportEnd(QPointer<QObject> receiver, EndHandler onEnded);

    static size_t appendBody(char* data, size_t size, size_t count, void* self);
    static int checkCancelled(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const QString address_;
    const PageFetchLimits limits_;
    std::atomic<bool> cancelled_ { false };
    std::atomic<bool> ended_ { false };
    // Written by the worker only; read on the window's thread once ended_ is set.
    QByteArray body_;
    bool arrived_ = false;
    std::thread worker_;
};

} // namespace platform
