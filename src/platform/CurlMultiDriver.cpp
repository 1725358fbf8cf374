// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CurlMultiDriver.h"

#include <QSocketNotifier>

#include <algorithm>
#include <climits>

namespace platform {

struct CurlMultiDriver::SocketWatch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

CurlMultiDriver& CurlMultiDriver::program()
{
    // Never destroyed: handles may still be in it when the program ends.
    static CurlMultiDriver* const driver = new CurlMultiDriver;
    return *driver;
}

CurlMultiDriver::CurlMultiDriver()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    // On failure multi_ stays null: isValid answers false, add refuses every handle and act does
    // nothing.
    multi_ = curl_multi_init();
    if (!multi_)
        return;
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlMultiDriver::~CurlMultiDriver()
{
    // libcurl still reports the sockets it closes here, so the watches go after it.
    if (multi_)
        curl_multi_cleanup(multi_);
    timer_.stop();
    sockets_.clear();
}

bool CurlMultiDriver::add(CURL* easy, DoneHandler onDone)
{
    // libcurl asks for a first timeout at once; the timer starts the transfer from the loop.
    if (!multi_ || curl_multi_add_handle(multi_, easy) != CURLM_OK)
        return false;
    // Stored only once libcurl has accepted the handle, so after a false return the handler is
    // never called.
    onDone_[easy] = std::move(onDone);
    return true;
}

// Drops the handler uncalled if the transfer is still running. It is needed after a finished
// transfer too: reportDone forgets only the handler, and the handle stays in the multi handle
// until it is removed here.
void CurlMultiDriver::remove(CURL* easy)
{
    if (multi_)
        curl_multi_remove_handle(multi_, easy);
    onDone_.erase(easy);
}

int CurlMultiDriver::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    static_cast<CurlMultiDriver*>(self)->watch(socket, what);
    return 0;
}

int CurlMultiDriver::onTimer(CURLM*, long timeoutMs, void* self)
{
    auto* driver = static_cast<CurlMultiDriver*>(self);
    // A negative timeout means libcurl wants none. Zero still goes through the timer, so act runs
    // on a later pass of the loop and never re-enters libcurl from its own callback.
    if (timeoutMs < 0)
        driver->timer_.stop();
    else
        driver->timer_.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

// Entries are keyed by descriptor number, which the system reuses: a new connection with an old
// number finds the switched-off pair and enables it again.
void CurlMultiDriver::watch(curl_socket_t socket, int what)
{
    std::unique_ptr<SocketWatch>& entry = sockets_[socket];
    if (!entry) {
        // The lookup above has just inserted an empty entry; with nothing to watch it is taken out
        // again, so every entry that stays has both notifiers.
        if (what == CURL_POLL_REMOVE || what == CURL_POLL_NONE) {
            sockets_.erase(socket);
            return;
        }
        entry = std::make_unique<SocketWatch>();
        entry->read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        entry->write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
        QObject::connect(entry->read.get(), &QSocketNotifier::activated,
            [this, socket] { act(socket, CURL_CSELECT_IN); });
        QObject::connect(entry->write.get(), &QSocketNotifier::activated,
            [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    // CURL_POLL_INOUT carries both the IN and the OUT bit and so enables both notifiers;
    // CURL_POLL_NONE carries neither and leaves both off.
    const bool active = what != CURL_POLL_REMOVE;
    entry->read->setEnabled(active && (what & CURL_POLL_IN));
    entry->write->setEnabled(active && (what & CURL_POLL_OUT));
}

void CurlMultiDriver::act(curl_socket_t socket, int events)
{
    if (!multi_)
        return;
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    // A finished transfer shows up only in libcurl's message queue, so the queue is read after
    // each action.
    reportDone();
}

void CurlMultiDriver::reportDone()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const auto found = onDone_.find(message->easy_handle);
        if (found == onDone_.end())
            continue;
        // Taken out first: the handler may remove the handle, or add it again for a next hop.
        const DoneHandler onDone = std::move(found->second);
        // Copied before the handler runs, since the message does not outlive the handle's removal
        // from the multi handle.
        const CURLcode result = message->data.result;
        onDone_.erase(found);
        if (onDone)
            onDone(result);
    }
}

} // namespace platform
