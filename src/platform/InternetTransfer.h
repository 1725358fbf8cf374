// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ResponseHead.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

class TransferRequest;

// The Internet Transfer control: one HTTP GET at a time, carried out by libcurl inside the
// owner's own event loop (the program's one multi handle, on the GUI thread; no thread of
// its own). The owner waits in the loop while StillExecuting holds (it turns false once the
// status line and the headers are in, or the request failed; waitWhileExecuting is woken
// then), reads the headers, then pulls the body with GetChunk. The body waits in a buffer of a
// fixed size and libcurl is paused while the buffer is full, so memory stays at one buffer plus the
// chunk the owner asks for, whatever the file's size.
//
// Every stage is bounded: the connect, the wait for the response head (counted from
// Execute), and the body, which fails as stalled when fewer than 1 KiB arrive within the
// stall window, or when it averages under the lowest rate over that rate's window (300 KiB
// in any 5 minutes by default: a server that trickles a few bytes now and then never ends
// otherwise). Time in which the reader leaves the buffer full does not count.
//
// Only http and https addresses are fetched; an address without a scheme is http. The
// proxy comes from the environment (platform::proxyFromEnvironment, no_proxy as libcurl
// reads it), chosen anew for each address a redirect leads to. Redirects (301, 302, 303, 307,
// 308) are followed, at most 10 in a row and only to http and https addresses, each as a GET
// with the same extra header lines; one more, or one to another scheme, fails the request
// before its head, as a loop does when it reaches that bound. The head and body the owner
// reads are the final answer's; a redirect's own body is never read. The head bound covers
// every hop. HTTP/2 is not offered, so the status line always reads "HTTP/1.x NNN ...".
//
// All members are called on the owner's thread.
class InternetTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBufferBytes = 1024 * 1024;
    static constexpr int kDefaultConnectTimeoutMs = 30000;
    static constexpr int kDefaultHeadTimeoutMs = 60000;
    static constexpr int kDefaultStallTimeoutMs = 60000;
    static constexpr int kDefaultLowestRateWindowMs = 5 * 60 * 1000;
    static constexpr long long kDefaultLowestRateBytes = 300 * 1024;

    explicit InternetTransfer(QObject* parent = nullptr);
    ~InternetTransfer() override;

    QString URL() const { return url_; }
    void setURL(const QString& url) { url_ = url; }

    // Starts a request and returns at once; a request still open is dropped first. An empty
    // address means URL. Only the operation "GET" is known. requestHeaders holds extra
    // header lines separated by CR LF ("Range: bytes=10-\r\n"). Returns false, with nothing
    // running, for another operation, an address that is not http or https, or when the
    // request cannot be set up.
    bool Execute(const QString& address = {}, const QString& operation = QStringLiteral("GET"),
        const QString& requestHeaders = {});

    // True from Execute until the response headers are in or the request has ended. A cheap
    // poll: the request moves on only while the owner gives its event loop a pass.
    bool StillExecuting() const;
    // Waits in the event loop (the window repaints, takes input, and its timers fire
    // meanwhile) until the request running now is no longer executing: woken by its head or
    // its end, which its bounds make sure of. Returns at once when none executes. A slot that
    // replaces the request during the wait ends it too (the old request ends).
    void waitWhileExecuting();

    // The response head as received, status line first, lines ended by CR LF. Nothing when
    // no response head arrived (no request, a refused address, a connection that failed, a
    // head that did not come in time).
    std::optional<QString> GetHeader() const;
    // The value of the first header of that name (letter case ignored), trimmed; empty when
    // the head has no such header. Nothing when there is no response head.
    std::optional<QString> GetHeader(const QString& name) const;

    // Reads the next bytes of the body into chunk: exactly size bytes while that many are
    // still to come, fewer only at the end of the body, none once it is exhausted. Bytes
    // already buffered are copied straight away; otherwise it waits in the event loop (the
    // window repaints, takes input, and its timers fire meanwhile) until the bytes are there
    // or the body ends. Returns false when there is no request, it was cancelled (also by a
    // slot that ran during the wait), or it failed and nothing more can be read; bytes that
    // arrived before a failure are handed out first, as long as at least two come at once,
    // so a body cut short never ends like a complete one. A stalled body is such a failure.
    bool GetChunk(qint64 size, QByteArray& chunk);
    // GetChunk that puts the chunk at the end of `buffer` instead of replacing its content,
    // so a reader gathering chunks copies each one once. On false the buffer is as it was.
    bool AppendChunk(qint64 size, QByteArray& buffer);

    // Ends the current request at once; the transfer is free for the next Execute.
    void Cancel();

    // The status code of the final response head, 0 before it is in.
    int ResponseCode() const;
    // Body bytes received and not yet read.
    qint64 bufferedBytes() const;
    // Why the last request failed (libcurl's description or the bound that ran out); empty
    // while none failed.
    QString errorText() const;
    // True when the last request failed because one of the bounds below ran out (no
    // connection, no response head in time, a stalled body); false while none failed so.
    bool timedOut() const;
    // True when the last request failed because its body stalled or only trickled.
    bool stalled() const;
    // Why a redirect of the last request was not followed.
    RedirectRefusal redirectRefusal() const;
    // The status of a redirect the last request could not follow (one too many, or to an
    // address that is not http or https), 0 when it ended otherwise.
    int unfollowedRedirect() const;
    // The status with which a proxy refused to open the tunnel to an https address, 0 when
    // the last request ended otherwise.
    int tunnelRefusal() const;

    // Bounds in milliseconds (values below 1 count as 1); each takes effect at the next
    // Execute.
    void setConnectTimeout(int milliseconds);
    void setHeadTimeout(int milliseconds);
    void setStallTimeout(int milliseconds);
    // The least a body must bring in any window of that length.
    void setLowestRate(long long bytes, int windowMilliseconds);
    // The body buffer, at least 16 KiB (one delivery of libcurl). Takes effect at the next
    // Execute.
    void setBufferCapacity(qint64 bytes) { bufferBytes_ = bytes; }

    // Address as it will be fetched: a missing scheme becomes http. Empty when the address
    // names another scheme.
    static QString fetchableAddress(const QString& address);

private:
    // Adds up to `size` body bytes to the end of `buffer`, waiting for them when needed.
    bool appendUpTo(qint64 size, QByteArray& buffer);
    // The waiting part of GetChunk. It holds the request itself, not this transfer, so a slot
    // that cancels or replaces the request (or deletes the transfer) during a pass leaves
    // it something valid to look at.
    static bool gatherChunk(
        std::shared_ptr<TransferRequest> request, qint64 size, QByteArray& buffer);

    QString url_;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    int headTimeoutMs_ = kDefaultHeadTimeoutMs;
    int stallTimeoutMs_ = kDefaultStallTimeoutMs;
    int lowestRateWindowMs_ = kDefaultLowestRateWindowMs;
    long long lowestRateBytes_ = kDefaultLowestRateBytes;
    qint64 bufferBytes_ = kDefaultBufferBytes;
    std::shared_ptr<TransferRequest> request_;
};

} // namespace platform
