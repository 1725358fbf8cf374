// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace platform {

// Runs the program's one libcurl multi handle from the event loop of the thread that makes
// it (the GUI thread): one socket notifier per socket libcurl names, one single-shot timer
// for libcurl's timeout. Any pass of that loop (a wait for messages, a modal dialog, a nested
// wait of another transfer) moves every transfer on; there is no thread of its own. Every
// handle of the program runs here, so the stream and the advertising pane's page share
// libcurl's connections and its one timer.
//
// The driver's own callbacks from libcurl (sockets, timer) run no code of the owners; a done
// handler is called only after libcurl has returned, so it may remove handles (its own or
// others) and add its handle again.
class CurlMultiDriver {
public:
    using DoneHandler = std::function<void(CURLcode result)>;

    // The program's driver, made on first use. It lives as long as the program, since a
    // transfer may end at any moment up to the very end.
    static CurlMultiDriver& program();

    CurlMultiDriver(const CurlMultiDriver&) = delete;
    CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;

    bool isValid() const { return multi_ != nullptr; }
    // Runs `easy` until it is done or removed; `onDone` hears of its end once.
    bool add(CURL* easy, DoneHandler onDone);
    void remove(CURL* easy);

private:
    struct SocketWatch;

    CurlMultiDriver();
    ~CurlMultiDriver();

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);

    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void reportDone();

    CURLM* multi_ = nullptr;
    std::map<CURL*, DoneHandler> onDone_;
    QTimer timer_;
    // Notifiers are switched off rather than deleted when libcurl lets a socket go, so none
    // is ever deleted while it is delivering its own activation; all go with the driver.
    std::map<curl_socket_t, std::unique_ptr<SocketWatch>> sockets_;
};

} // namespace platform
