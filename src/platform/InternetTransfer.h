#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

namespace platform {

struct TransferState;

// The Internet Transfer control: one HTTP GET at a time, carried out by libcurl on a worker
// thread. The owner polls StillExecuting (which turns false once the status line and the
// headers are in, or the request failed), reads the headers, then pulls the body with
// GetChunk. The worker writes the body into a bounded buffer and stalls while it is full, so
// memory stays at one buffer plus the chunk the owner asks for, whatever the file's size.
//
// Only http and https addresses are fetched; an address without a scheme is http. The
// proxy comes from the environment (http_proxy / HTTP_PROXY, https_proxy / HTTPS_PROXY,
// no_proxy), as for the page fetch. Redirects are not followed: a 302 is an answer like any
// other. HTTP/2 is not offered, so the status line always reads "HTTP/1.x NNN ...".
//
// All members are called on the owner's thread. The worker wakes that thread's event loop
// when the headers are in and when the request ends, so a wait built on
// platform::waitForMessages returns at once.
class InternetTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBufferBytes = 1024 * 1024;
    static constexpr int kDefaultReceiveTimeoutMs = 60000;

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

    // True from Execute until the response headers are in or the request has ended.
    bool StillExecuting() const;

    // The response head as received, status line first, lines ended by CR LF. Nothing when
    // no response head arrived (no request, a refused address, a connection that failed).
    std::optional<QString> GetHeader() const;
    // The value of the first header of that name (letter case ignored), trimmed; empty when
    // the head has no such header. Nothing when there is no response head.
    std::optional<QString> GetHeader(const QString& name) const;

    // Reads the next bytes of the body into chunk: exactly size bytes while that many are
    // still to come, fewer only at the end of the body, none once it is exhausted. Blocks
    // (sleeping) until the bytes are there or the body ends. Returns false when there is no
    // request, it was cancelled, or it failed and nothing more can be read; bytes that
    // arrived before a failure are handed out first, as long as at least two come at once,
    // so a body cut short never ends like a complete one. A body that stalls for the receive
    // timeout fails the same way, so a dead server cannot freeze the owner for ever.
    bool GetChunk(qint64 size, QByteArray& chunk);

    // Ends the current request at once; the transfer is free for the next Execute.
    void Cancel();

    // The status code of the final response head, 0 before it is in.
    int ResponseCode() const;
    // libcurl's description of why the last request failed; empty while none failed.
    QString errorText() const;

    void setReceiveTimeout(int milliseconds) { receiveTimeoutMs_ = milliseconds; }
    // Takes effect at the next Execute.
    void setBufferCapacity(qint64 bytes) { bufferBytes_ = bytes; }

    // Address as it will be fetched: a missing scheme becomes http. Empty when the address
    // names another scheme.
    static QString fetchableAddress(const QString& address);

protected:
    bool event(QEvent* event) override;

private:
    void stopWorker();

    QString url_;
    int receiveTimeoutMs_ = kDefaultReceiveTimeoutMs;
    qint64 bufferBytes_ = kDefaultBufferBytes;
    std::shared_ptr<TransferState> state_;
    std::thread worker_;
};

}  // namespace platform
