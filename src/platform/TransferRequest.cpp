// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TransferRequest.h"

#include "platform/EventWait.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

TransferRequest::TransferRequest(std::size_t bufferBytes, const TransferBounds& bounds)
    : bounds_(bounds)
    , ring_(std::max(bufferBytes, kSmallestRing))
    , silence_(bounds.stallMs, kStallBytes, 4)
    , trickle_(bounds.lowestRateMs, bounds.lowestRateBytes, 5)
{
    headBound_.setSingleShot(true);
    QObject::connect(&headBound_, &QTimer::timeout, [this] {
        finish(CURLE_OPERATION_TIMEDOUT,
            "No response head within " + std::to_string(bounds_.headMs) + " ms");
    });
    QObject::connect(&silenceWatch_, &QTimer::timeout, [this] { checkRate(silence_); });
    QObject::connect(&trickleWatch_, &QTimer::timeout, [this] { checkRate(trickle_); });
}

TransferRequest::~TransferRequest()
{
    if (attached_)
        CurlMultiDriver::program().remove(easy_);
    if (easy_)
        curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

bool TransferRequest::start(const RequestSetup& setup)
{
    for (const std::string& line : setup.headerLines)
        headers_ = curl_slist_append(headers_, line.c_str());
    address_ = setup.address;
    EasyHandleSetup handle;
    handle.address = setup.address;
    handle.route = setup.route;
    handle.connectTimeoutMs = bounds_.connectMs;
    handle.onBody = &TransferRequest::onBodyBytes;
    handle.bodyReader = this;
    handle.onHeaderLine = &TransferRequest::onHeaderLine;
    handle.headerReader = this;
    handle.headerLines = headers_;
    handle.errorBuffer = errorBuffer_;
    // Redirects are followed here, hop by hop (followRedirect), not by libcurl: each hop
    // takes the route of its own address (a stream sent from http on to https goes through
    // https_proxy, or direct when no_proxy names its host), and a hop refused says why.
    easy_ = makeEasyHandle(handle);
    if (!easy_)
        return false;
    headBound_.start(bounds_.headMs);
    attach();
    if (!attached_)
        headBound_.stop();
    return attached_;
}

void TransferRequest::attach()
{
    attached_ = CurlMultiDriver::program().add(easy_, [this](CURLcode result) { onDone(result); });
}

void TransferRequest::detach()
{
    CurlMultiDriver::program().remove(easy_);
    attached_ = false;
}

size_t TransferRequest::onHeaderLine(char* data, size_t size, size_t count, void* self)
{
    const std::size_t total = size * count;
    // A count other than the one given ends the hop (libcurl reports a write error).
    return static_cast<TransferRequest*>(self)->takeHeaderLine(std::string(data, total)) ? total
                                                                                         : 0;
}

size_t TransferRequest::onBodyBytes(char* data, size_t size, size_t count, void* self)
{
    return static_cast<TransferRequest*>(self)->takeBody(data, size * count);
}

bool TransferRequest::takeHeaderLine(const std::string& line)
{
    if (headIn_)
        return true; // trailers after a chunked body
    std::optional<ResponseHead> head = headReader_.take(line);
    if (!head)
        return true;
    if (isRedirect(head->status)) {
        redirect_ = locationIn(head->text);
        redirectStatus_ = head->status;
        // Its body is left unread: the hop ends here and onDone goes on to the Location.
        // Without a Location, the redirect is the answer.
        if (!redirect_.empty())
            return false;
    }
    head_ = std::move(head->text);
    status_ = head->status;
    headIn_ = true;
    headBound_.stop();
    restartStallWatches();
    wakeUp_();
    return true;
}

size_t TransferRequest::takeBody(const char* data, size_t count)
{
    if (!headIn_)
        return count; // only the final answer's body is the body
    if (count > ring_.space()) {
        // libcurl keeps this delivery and hands it over again once resumed; the stall
        // window stops meanwhile, since the reader, not the server, holds the transfer up.
        paused_ = true;
        resumeRoom_ = std::max(count, ring_.capacity() / 4);
        stopStallWatches();
        return CURL_WRITEFUNC_PAUSE;
    }
    ring_.write(data, count);
    received_ += static_cast<long long>(count);
    wakeUp_();
    // Too little room left for another whole stretch of the socket: libcurl stops reading
    // here, at the room's edge, not at a delivery that does not fit. It then hands this
    // stretch's remaining deliveries on (they fit: the room was a whole stretch before this
    // delivery) and reads no more until resumed; a refused delivery would instead cost a copy
    // of the rest of its stretch into a buffer libcurl makes for it, once per buffer filled.
    if (!paused_ && ring_.space() < static_cast<std::size_t>(kCurlReadBufferBytes)
        && ring_.capacity() >= 2 * static_cast<std::size_t>(kCurlReadBufferBytes)) {
        paused_ = true;
        resumeRoom_
            = std::max(static_cast<std::size_t>(kCurlReadBufferBytes), ring_.capacity() / 4);
        stopStallWatches();
        curl_easy_pause(easy_, CURLPAUSE_RECV);
    }
    return count;
}

void TransferRequest::resume()
{
    paused_ = false;
    if (ended_)
        return;
    restartStallWatches();
    // libcurl may deliver what it held right here, and pause again if that does not fit.
    curl_easy_pause(easy_, CURLPAUSE_CONT);
}

void TransferRequest::restartStallWatches()
{
    silence_.restart(received_);
    trickle_.restart(received_);
    silenceWatch_.start(static_cast<int>(silence_.sliceMs()));
    trickleWatch_.start(static_cast<int>(trickle_.sliceMs()));
}

void TransferRequest::stopStallWatches()
{
    silenceWatch_.stop();
    trickleWatch_.stop();
}

void TransferRequest::checkRate(LowestRate& rate)
{
    if (!rate.fellShort(received_))
        return;
    stalled_ = true;
    finish(CURLE_OPERATION_TIMEDOUT,
        "The body stalled: fewer than " + std::to_string(rate.leastBytes()) + " bytes in "
            + std::to_string(rate.windowMs()) + " ms");
}

void TransferRequest::waitForBody()
{
    if (paused_)
        resume();
    // Woken by the bytes (takeBody) or the end (finish). The wait needs no deadline, nor a
    // timer of its own, which a reader waiting once per chunk would pay for every time: until
    // it ends, the request always has a bound of its own running (the head bound before the
    // head, the stall watches after it, libcurl's connect bound), and that bound ends it.
    wakeUp_.rearm();
    if (!ended_ && ring_.empty())
        EventWait(Deadline::never(), wakeUp_).run();
}

void TransferRequest::waitForHead()
{
    wakeUp_.rearm();
    // Woken when the final head is in (takeHeaderLine) or the request ends (finish), which
    // its head bound makes sure of.
    if (!ended_ && !headIn_)
        EventWait(Deadline::never(), wakeUp_).run();
}

void TransferRequest::onDone(CURLcode result)
{
    if (!redirect_.empty() && !ended_) {
        followRedirect();
        return;
    }
    std::string error;
    if (result != CURLE_OK) {
        error = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
        // The proxy's answer to CONNECT is not a head of the request: without it the
        // refusal would read as no answer at all.
        long tunnelStatus = 0;
        if (!headIn_
            && curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus) == CURLE_OK
            && tunnelStatus >= 300)
            tunnelRefusal_ = static_cast<int>(tunnelStatus);
    }
    finish(result, std::move(error));
}

void TransferRequest::followRedirect()
{
    const std::string location = std::move(redirect_);
    redirect_.clear();
    detach();
    // Until the next hop is on its way, the request ends at this redirect if it ends.
    unfollowedRedirect_ = redirectStatus_;
    if (++redirects_ > kMostRedirects) {
        redirectRefusal_ = RedirectRefusal::TooMany;
        finish(
            CURLE_TOO_MANY_REDIRECTS, "More than " + std::to_string(kMostRedirects) + " redirects");
        return;
    }
    const std::optional<std::string> target = redirectTarget(address_, location);
    if (!target) {
        redirectRefusal_ = RedirectRefusal::NotHttp;
        finish(CURLE_UNSUPPORTED_PROTOCOL, "A redirect to an address other than http or https");
        return;
    }
    // The head bound keeps running: it counts from the start of the request, over every hop.
    address_ = *target;
    headReader_ = ResponseHeadReader();
    errorBuffer_[0] = '\0';
    applyRoute(easy_, routeFor(QString::fromStdString(address_)));
    curl_easy_setopt(easy_, CURLOPT_URL, address_.c_str());
    attach();
    if (!attached_) {
        finish(CURLE_FAILED_INIT, "The redirect could not be followed");
        return;
    }
    unfollowedRedirect_ = 0;
}

void TransferRequest::cancel()
{
    cancelled_ = true;
    finish(CURLE_ABORTED_BY_CALLBACK, "Cancelled");
}

void TransferRequest::finish(CURLcode result, std::string error)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
    error_ = std::move(error);
    wakeUp_();
    headBound_.stop();
    stopStallWatches();
    // Closes the connection of an unfinished transfer; no libcurl callback is running here.
    if (attached_)
        detach();
}

} // namespace platform
