#include "app/WebPagePane.h"

#include "platform/TextDecoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct WebPagePane::Fetch {
    std::string address;
    QString shownAddress;  // as the pane was sent to it
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
    // Written by the worker only; read on the window's thread once `ended` is set.
    QByteArray body;
    bool ok = false;
    std::thread worker;
    QPointer<WebPagePane> pane;  // touched on the window's thread only
};

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<QByteArray*>(user);
    const qint64 room = WebPagePane::kLargestPage - body->size();
    const qint64 bytes = qint64(size * count);
    body->append(data, qsizetype(qMin(room, bytes)));
    // Returning less than offered ends the transfer: the page is cut at the limit.
    return bytes <= room ? size * count : 0;
}

int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Fetches one page into `body`; true when it arrived (a page cut at the size limit too).
bool fetchPage(const std::string& address, QByteArray& body, std::atomic<bool>& cancelled)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK
           || (result == CURLE_WRITE_ERROR && body.size() >= WebPagePane::kLargestPage);
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

WebPagePane::WebPagePane(QWidget* parent)
    : BrowserPane(parent)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    connect(this, &QTextBrowser::anchorClicked, this, &WebPagePane::followLink);
}

WebPagePane::~WebPagePane()
{
    for (const auto& fetch : fetches_)
        fetch->cancelled = true;
    for (const auto& fetch : fetches_)
        if (fetch->worker.joinable())
            fetch->worker.join();
}

int WebPagePane::runningFetches() const
{
    int running = 0;
    for (const auto& fetch : fetches_)
        running += fetch->ended ? 0 : 1;
    return running;
}

void WebPagePane::showWebPage(const QString& address)
{
    clear();
    reapEndedFetches();
    // Only the latest address is wanted; earlier fetches give up at their next check.
    for (const auto& fetch : fetches_)
        fetch->cancelled = true;

    auto fetch = std::make_shared<Fetch>();
    fetch->address = address.toStdString();
    fetch->shownAddress = address;
    fetch->pane = this;
    latest_ = fetch;
    fetches_.push_back(fetch);
    fetch->worker = std::thread([fetch] {
        fetch->ok = fetchPage(fetch->address, fetch->body, fetch->cancelled);
        fetch->ended = true;
        // The queued call holds the fetch; it finds the pane gone when the pane was deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [fetch] {
                if (fetch->pane)
                    fetch->pane->fetchEnded(fetch);
            },
            Qt::QueuedConnection);
    });
}

void WebPagePane::fetchEnded(const std::shared_ptr<Fetch>& fetch)
{
    if (fetch->worker.joinable())
        fetch->worker.join();
    fetches_.erase(std::remove(fetches_.begin(), fetches_.end(), fetch), fetches_.end());
    if (fetch != latest_ || fetch->cancelled || LocationURL() != fetch->shownAddress)
        return;  // the pane has been sent elsewhere meanwhile
    latest_.reset();
    if (fetch->ok)
        setHtml(platform::decodeSystemText(fetch->body));
    else
        clear();
    emit webPageShown(fetch->shownAddress, fetch->ok);
}

void WebPagePane::reapEndedFetches()
{
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        if ((*it)->ended) {
            if ((*it)->worker.joinable())
                (*it)->worker.join();
            it = fetches_.erase(it);
        } else {
            ++it;
        }
    }
}

void WebPagePane::followLink(const QUrl& link)
{
    const QString shown = LocationURL();
    const bool fromWeb = isWebAddress(QUrl(shown));
    const QUrl base = fromWeb ? QUrl(shown) : QUrl::fromLocalFile(shown);
    const QUrl target = base.resolved(link);
    if (isWebAddress(target))
        Navigate(target.toString());
    else if (target.isLocalFile() && !fromWeb)
        Navigate(target.toLocalFile());
    // A page from the web never opens a local file: it could name a device, a pipe or a
    // private file of the user's.
}

QVariant WebPagePane::loadResource(int type, const QUrl& name)
{
    // Pictures and style sheets come only from plain local files of a bounded size: a page
    // from the web must not make the pane read a device or a huge file.
    if (isWebAddress(QUrl(LocationURL())))
        return QVariant();
    const QString path = name.isLocalFile() ? name.toLocalFile() : name.toString();
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kLargestResource)
        return QVariant();
    return BrowserPane::loadResource(type, name);
}
