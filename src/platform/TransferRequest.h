// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteRing.h"
#include "platform/CurlMultiDriver.h"
#include "platform/CurlSetup.h"
#include "platform/EventWait.h"
#include "platform/LowestRate.h"
#include "platform/ResponseHead.h"

#include <QTimer>

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// How long each stage of a request may take, in milliseconds.
struct TransferBounds {
    int connectMs; // the TCP connect (to the server or the proxy)
    int headMs; // from the start until the final response head is in
    int stallMs; // a body that brings fewer than kStallBytes in this time has stalled
    // A body that brings fewer than lowestRateBytes in any lowestRateMs only trickles, and has
    // stalled too.
    int lowestRateMs;
    long long lowestRateBytes;
};

struct RequestSetup {
    std::string address;
    CurlRoute route;
    std::vector<std::string> headerLines;
};

// One HTTP GET, driven by libcurl from the owner's event loop. The body lands in a ring of a
// fixed size; when the ring cannot take what libcurl delivers, libcurl is paused, and the
// reader resumes it once it has freed a good share of the ring. So memory is the ring and
// libcurl's own read buffer, whatever the size of the file.
//
// A redirect (301, 302, 303, 307 or 308 with a Location) is followed here, hop by hop: to
// http and https addresses only, at most kMostRedirects times, each hop a GET with the same
// request header lines and sent by the route of its own address. A hop ends as soon as its
// redirect head is in, so a redirect's body is never read; the head kept is the final one.
//
// The owner keeps it in a shared_ptr and so does a reader waiting in the event loop: a slot
// that cancels the request during the wait ends it, and the reader finds it ended when the
// pass returns.
class TransferRequest {
public:
    // Fewer body bytes than this in one stall window is a stall: the server has as good as
    // gone silent. A slower trickle is caught by the lowest rate of the bounds.
    static constexpr long long kStallBytes = 1024;
    // One delivery of libcurl is at most CURL_MAX_WRITE_SIZE bytes; the ring must take one
    // whole, since libcurl hands a refused delivery back unchanged.
    static constexpr std::size_t kSmallestRing = CURL_MAX_WRITE_SIZE;
    // Redirects followed for one request; one more fails it before its head.
    static constexpr int kMostRedirects = 10;

    TransferRequest(std::size_t bufferBytes, const TransferBounds& bounds);
    ~TransferRequest();

    TransferRequest(const TransferRequest&) = delete;
    TransferRequest& operator=(const TransferRequest&) = delete;

    // Hands the request to libcurl; false when libcurl cannot set it up.
    bool start(const RequestSetup& setup);

    bool headIn() const { return headIn_; }
    int status() const { return status_; }
    const std::string& head() const { return head_; }
    // Over: the body is complete, the request failed, or it was cancelled.
    bool ended() const { return ended_; }
    bool failed() const { return ended_ && (result_ != CURLE_OK || cancelled_); }
    bool cancelled() const { return cancelled_; }
    const std::string& error() const { return error_; }
    // Failed because a bound ran out: the connect, the response head, or a stalled body.
    bool timedOut() const { return ended_ && result_ == CURLE_OPERATION_TIMEDOUT; }
    // Failed because the body stalled or only trickled (one of the timed-out ends).
    bool stalled() const { return ended_ && stalled_; }
    // The status of a redirect that could not be followed (one too many, or to an address
    // that is not http or https); 0 otherwise.
    int unfollowedRedirect() const { return unfollowedRedirect_; }
    RedirectRefusal redirectRefusal() const { return redirectRefusal_; }
    // The status with which a proxy refused the tunnel to an https address (CONNECT), when
    // the request failed so; 0 otherwise.
    int tunnelRefusal() const { return tunnelRefusal_; }

    std::size_t available() const { return ring_.size(); }
    // Moves up to count body bytes to the end of chunk; resumes libcurl once enough room is
    // free again. No event-loop pass, no allocation when chunk has the capacity.
    void take(QByteArray& chunk, std::size_t count)
    {
        ring_.readInto(chunk, count);
        if (paused_ && ring_.space() >= resumeRoom_)
            resume();
    }

    // Waits in the event loop until body bytes are there or the request has ended, sleeping
    // between events (socket readiness, libcurl's timeouts, this request's bounds); anything
    // else of the owner's window runs meanwhile. The request's bounds bound the wait.
    void waitForBody();
    // The same until the final response head is in or the request has ended.
    void waitForHead();

    void cancel();

private:
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t onBodyBytes(char* data, size_t size, size_t count, void* self);

    void attach();
    void detach();
    // False when the head just completed is a redirect: the hop ends there.
    bool takeHeaderLine(const std::string& line);
    void followRedirect();
    size_t takeBody(const char* data, size_t count);
    void resume();
    void restartStallWatches();
    void stopStallWatches();
    void checkRate(LowestRate& rate);
    void onDone(CURLcode result);
    void finish(CURLcode result, std::string error);

    TransferBounds bounds_;
    ByteRing ring_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    bool attached_ = false; // easy_ is in the program's multi handle
    char errorBuffer_[CURL_ERROR_SIZE] = {};

    std::string address_; // the address of the current hop
    std::string redirect_; // the Location of a redirect whose hop is ending
    int redirectStatus_ = 0; // that redirect's status
    int redirects_ = 0; // redirects followed so far
    int unfollowedRedirect_ = 0; // the status of the redirect the request ended at
    RedirectRefusal redirectRefusal_ = RedirectRefusal::None;
    int tunnelRefusal_ = 0; // the proxy's status for a tunnel it would not open

    ResponseHeadReader headReader_;
    std::string head_; // the final response head, once headIn_
    int status_ = 0;
    bool headIn_ = false;

    bool paused_ = false; // libcurl holds a delivery the ring had no room for
    std::size_t resumeRoom_ = 0; // free room wanted before libcurl goes on

    // Wakes the reader's wait (waitForBody, waitForHead): called by what it waits for.
    WakeUp wakeUp_;

    bool ended_ = false;
    bool cancelled_ = false;
    bool stalled_ = false;
    CURLcode result_ = CURLE_OK;
    std::string error_;

    QTimer headBound_;
    // Each watch ticks once per slice of its window and compares the body byte count with
    // the one a window ago: sliding windows that cost nothing per byte or per chunk. The
    // first finds silence, the second a trickle.
    LowestRate silence_;
    LowestRate trickle_;
    QTimer silenceWatch_;
    QTimer trickleWatch_;
    long long received_ = 0;
};

} // namespace platform
