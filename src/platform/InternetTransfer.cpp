#include "platform/InternetTransfer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr long kCurlReadBufferBytes = 64 * 1024;
constexpr qint64 kMostReservedPerChunk = 4 * 1024 * 1024;

// Fixed-size byte queue between the worker (writer) and the owner (reader).
class ByteRing {
public:
    explicit ByteRing(std::size_t capacity) : data_(std::max<std::size_t>(capacity, 1)) {}

    std::size_t size() const { return size_; }
    std::size_t space() const { return data_.size() - size_; }
    std::size_t capacity() const { return data_.size(); }
    bool empty() const { return size_ == 0; }

    std::size_t write(const char* source, std::size_t count)
    {
        count = std::min(count, space());
        std::size_t tail = (head_ + size_) % data_.size();
        const std::size_t first = std::min(count, data_.size() - tail);
        std::memcpy(data_.data() + tail, source, first);
        std::memcpy(data_.data(), source + first, count - first);
        size_ += count;
        return count;
    }

    void readInto(QByteArray& target, std::size_t count)
    {
        count = std::min(count, size_);
        const std::size_t first = std::min(count, data_.size() - head_);
        target.append(data_.data() + head_, static_cast<qsizetype>(first));
        target.append(data_.data(), static_cast<qsizetype>(count - first));
        head_ = (head_ + count) % data_.size();
        size_ -= count;
    }

private:
    std::vector<char> data_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

int statusOfLine(const std::string& line)
{
    // "HTTP/1.1 200 OK": the code follows the first blank.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return 0;
    int code = 0;
    for (std::size_t i = blank + 1; i < line.size() && i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

QByteArray proxyFromEnvironment(const QString& address)
{
    const bool secure = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    QByteArray proxy = qgetenv(secure ? "https_proxy" : "http_proxy");
    if (proxy.isEmpty())
        proxy = qgetenv(secure ? "HTTPS_PROXY" : "HTTP_PROXY");
    return proxy;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Shared by the owner and the worker; every field is guarded by mutex.
struct TransferState {
    explicit TransferState(std::size_t capacity) : ring(capacity) {}

    std::mutex mutex;
    std::condition_variable bytesReady;  // the owner waits for body bytes or the end
    std::condition_variable spaceFree;  // the worker waits while the ring is full
    ByteRing ring;
    // Space the waiting worker needs before it goes on, 0 while it is not waiting. It waits
    // for a good stretch of room rather than for any, so a reader taking small chunks does
    // not wake it for every one of them.
    std::size_t spaceWanted = 0;
    // Bytes the waiting owner needs before it goes on, 0 while it is not waiting; the same
    // idea the other way round, for a reader taking large chunks.
    std::size_t bytesWanted = 0;

    std::string block;  // the response head being received
    int blockStatus = 0;
    std::string head;  // the final response head, once headersIn
    int status = 0;
    bool headersIn = false;
    bool finished = false;
    bool cancelled = false;
    CURLcode result = CURLE_OK;
    std::string error;
    CURLM* multi = nullptr;  // set while the worker's loop runs, to wake it on cancel
    InternetTransfer* owner = nullptr;  // receives the wake-up events; outlives the worker

    void wakeOwner() { QCoreApplication::postEvent(owner, new QEvent(kWakeEvent)); }
};

namespace {

struct RequestSetup {
    std::string address;
    std::string proxy;
    std::vector<std::string> headerLines;
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const std::size_t total = size * count;
    const std::string line(data, total);
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->headersIn)
        return total;  // trailers after a chunked body
    if (line.rfind("HTTP/", 0) == 0) {
        state->block.clear();
        state->blockStatus = statusOfLine(line);
    }
    state->block += line;
    if (line == "\r\n" || line == "\n") {
        if (state->blockStatus >= 100 && state->blockStatus < 200) {
            state->block.clear();  // an interim answer; the real one follows
            return total;
        }
        state->head = std::move(state->block);
        state->block.clear();
        state->status = state->blockStatus;
        state->headersIn = true;
        state->bytesReady.notify_all();
        state->wakeOwner();
    }
    return total;
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const std::size_t total = size * count;
    std::size_t done = 0;
    std::unique_lock<std::mutex> lock(state->mutex);
    const std::size_t stretch = std::max<std::size_t>(state->ring.capacity() / 4, 1);
    while (done < total) {
        if (state->ring.space() == 0) {
            state->spaceWanted = std::min(total - done, stretch);
            state->spaceFree.wait(lock, [state] {
                return state->cancelled || state->ring.space() >= state->spaceWanted;
            });
            state->spaceWanted = 0;
        }
        if (state->cancelled)
            return 0;  // libcurl ends the transfer with a write error
        done += state->ring.write(data + done, total - done);
        if (state->bytesWanted > 0 && state->ring.size() >= state->bytesWanted)
            state->bytesReady.notify_one();
    }
    return total;
}

void configure(CURL* easy, TransferState* state, const RequestSetup& setup, curl_slist* headers,
               char* errorBuffer)
{
    curl_easy_setopt(easy, CURLOPT_URL, setup.address.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A cancel must not wait for a name lookup still running on libcurl's resolver thread.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tarnic");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlReadBufferBytes);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state);
    if (headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!setup.proxy.empty())
        curl_easy_setopt(easy, CURLOPT_PROXY, setup.proxy.c_str());
}

bool isCancelled(TransferState& state)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.cancelled;
}

// The worker: runs one request to its end, or until the owner cancels it.
void runRequest(std::shared_ptr<TransferState> state, RequestSetup setup)
{
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const std::string& line : setup.headerLines)
        headers = curl_slist_append(headers, line.c_str());
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    CURLcode result = CURLE_FAILED_INIT;
    if (easy && multi) {
        configure(easy, state.get(), setup, headers, errorBuffer);
        curl_multi_add_handle(multi, easy);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->multi = multi;
        }
        int running = 1;
        result = CURLE_OK;
        while (!isCancelled(*state)) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (!running)
                break;
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
        if (running && isCancelled(*state))
            result = CURLE_ABORTED_BY_CALLBACK;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->multi = nullptr;
        }
        curl_multi_remove_handle(multi, easy);
    }
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    curl_slist_free_all(headers);

    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
    state->result = result;
    if (result != CURLE_OK)
        state->error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    state->bytesReady.notify_all();
    state->wakeOwner();
}

std::vector<std::string> headerLinesOf(const QString& text)
{
    std::vector<std::string> lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    }
    return lines;
}

}  // namespace

InternetTransfer::InternetTransfer(QObject* parent) : QObject(parent)
{
    initialiseCurlOnce();
}

InternetTransfer::~InternetTransfer()
{
    stopWorker();
}

QString InternetTransfer::fetchableAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const int mark = text.indexOf(QLatin1String("://"));
    bool hasScheme = mark > 0;
    for (int i = 0; hasScheme && i < mark; ++i) {
        const QChar c = text.at(i);
        hasScheme = c.unicode() < 128
                    && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-')
                        || c == QLatin1Char('.'));
    }
    if (!hasScheme)
        return QStringLiteral("http://") + text;
    const QString scheme = text.left(mark).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return text;
}

bool InternetTransfer::Execute(const QString& address, const QString& operation,
                               const QString& requestHeaders)
{
    stopWorker();
    state_.reset();
    if (operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0)
        return false;
    const QString target = fetchableAddress(address.isEmpty() ? url_ : address);
    if (target.isEmpty())
        return false;

    RequestSetup setup;
    // Blanks and non-ASCII letters are sent percent-encoded, as a browser does.
    const QUrl url(target, QUrl::TolerantMode);
    setup.address = url.isValid() ? url.toEncoded().toStdString() : target.toStdString();
    setup.proxy = proxyFromEnvironment(target).toStdString();
    setup.headerLines = headerLinesOf(requestHeaders);

    state_ = std::make_shared<TransferState>(static_cast<std::size_t>(std::max<qint64>(bufferBytes_, 1)));
    state_->owner = this;
    worker_ = std::thread(runRequest, state_, std::move(setup));
    return true;
}

bool InternetTransfer::StillExecuting() const
{
    if (!state_)
        return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->headersIn && !state_->finished;
}

std::optional<QString> InternetTransfer::GetHeader() const
{
    if (!state_)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->headersIn)
        return std::nullopt;
    return QString::fromLatin1(state_->head.data(), static_cast<qsizetype>(state_->head.size()));
}

std::optional<QString> InternetTransfer::GetHeader(const QString& name) const
{
    const std::optional<QString> head = GetHeader();
    if (!head)
        return std::nullopt;
    const QStringList lines = head->split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

bool InternetTransfer::GetChunk(qint64 size, QByteArray& chunk)
{
    chunk.clear();
    if (!state_ || size < 0)
        return false;
    TransferState& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    chunk.reserve(static_cast<qsizetype>(std::min(size, kMostReservedPerChunk)));
    const auto patience = std::chrono::milliseconds(std::max(receiveTimeoutMs_, 0));
    auto deadline = std::chrono::steady_clock::now() + patience;
    bool stalled = false;
    while (chunk.size() < size) {
        if (!state.ring.empty()) {
            state.ring.readInto(chunk, static_cast<std::size_t>(size - chunk.size()));
            if (state.spaceWanted > 0 && state.ring.space() >= state.spaceWanted)
                state.spaceFree.notify_one();
            deadline = std::chrono::steady_clock::now() + patience;
            continue;
        }
        if (state.finished || state.cancelled)
            break;
        state.bytesWanted = std::min(static_cast<std::size_t>(size - chunk.size()),
                                     std::max<std::size_t>(state.ring.capacity() / 4, 1));
        const std::cv_status woken = state.bytesReady.wait_until(lock, deadline);
        state.bytesWanted = 0;
        // A timeout with bytes in the ring is not a stall: they came in below the wanted mark.
        if (woken == std::cv_status::timeout && state.ring.empty() && !state.finished
            && !state.cancelled) {
            stalled = true;
            break;
        }
    }
    if (stalled) {
        lock.unlock();
        Cancel();
        return chunk.size() >= 2;
    }
    const bool failed = state.cancelled || (state.finished && state.result != CURLE_OK);
    // A failed body ends with an error, never with a short read that looks like its end.
    return !(failed && state.ring.empty() && chunk.size() < 2);
}

void InternetTransfer::Cancel()
{
    stopWorker();
    state_.reset();
}

int InternetTransfer::ResponseCode() const
{
    if (!state_)
        return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->headersIn ? state_->status : 0;
}

QString InternetTransfer::errorText() const
{
    if (!state_)
        return {};
    std::lock_guard<std::mutex> lock(state_->mutex);
    return QString::fromStdString(state_->error);
}

void InternetTransfer::stopWorker()
{
    if (state_) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->cancelled = true;
        if (state_->multi)
            curl_multi_wakeup(state_->multi);
        state_->spaceFree.notify_all();
        state_->bytesReady.notify_all();
    }
    if (worker_.joinable())
        worker_.join();
}

bool InternetTransfer::event(QEvent* event)
{
    // The worker's wake-up only ends a wait for events; there is nothing to do for it.
    if (event->type() == kWakeEvent)
        return true;
    return QObject::event(event);
}

}  // namespace platform
