// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace platform {

// Runs a libcurl multi handle from the event loop of the thread that makes it: one socket
// notifier per socket libcurl names, one single-shot timer for libcurl's timeout. Any pass of
// that loop (a wait for messages, a modal dialog, a nested wait of another transfer) moves
// the transfers on; there is no thread of its own.
//
// libcurl's callbacks never run code of the owner beyond onDone, and onDone is called only
// after libcurl has returned, so the owner may remove handles there; it must not destroy the
// driver.
class CurlMultiDriver {
public:
    using DoneHandler = std::function<void(CURL* easy, CURLcode result)>;

    explicit CurlMultiDriver(DoneHandler onDone);
    ~CurlMultiDriver();

    CurlMultiDriver(const CurlMultiDriver&) = delete;
    CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;

    bool isValid() const { return multi_ != nullptr; }
    bool add(CURL* easy);
    void remove(CURL* easy);

    // True while libcurl has asked for a timeout; the owner's waits rely on it to wake.
    bool timerActive() const { return timer_.isActive(); }

private:
    struct SocketWatch;

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);

    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void reportDone();

    CURLM* multi_ = nullptr;
    DoneHandler onDone_;
    QTimer timer_;
    // Notifiers are switched off rather than deleted when libcurl lets a socket go, so none
    // is ever deleted while it is delivering its own activation; all go with the driver.
    std::map<curl_socket_t, std::unique_ptr<SocketWatch>> sockets_;
};

} // namespace platform
