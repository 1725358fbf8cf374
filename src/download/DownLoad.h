// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/TransferEnd.h"
#include "platform/DiskSpace.h"
#include "platform/EventWait.h"
#include "platform/Network.h"
#include "platform/TimeOfDay.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class QFile;
namespace platform {
class InternetTransfer;
class PropertyBag;
} // namespace platform

namespace download {

// The download control: fetches one file over HTTP into a local file, chunk by chunk. It
// talks to its host only through properties, methods and events; it never hands a failure
// to its caller but raises it as events (DLError, DLECode, StatusChange).
//
// The host sets URL and SaveLocation, calls GetFileInformation (request and headers) and then
// DownLoad (the body into the file), or DLResume to continue a partial file. The events are
// signals meant for direct connections: a handler runs inside the raising step, before the
// step goes on, and may call back into the control. The download queue's DLComplete handler
// converts the finished file there, still inside DownLoad (or DLResume), and starts no
// transfer: the queue starts the next file once that call has returned, so transfers never
// nest. Everything runs on the host's thread; the control gives the event loop its turns
// while it waits for a response head, while it waits for body bytes that have not arrived
// yet (inside the body reader's takeChunk), and while it is paused.
//
// What the control reads from the machine: the time of day that its rates and times left
// are measured with, the connection state that the online check reports (online or not,
// with the kinds of connection in *flags), and the free space of the disk it writes to. The
// defaults are the machine's own.
struct DownLoadServices {
    std::function<float()> timeOfDay = platform::timeOfDay;
    std::function<bool(std::uint32_t* flags)> connectedState = platform::InternetGetConnectedState;
    platform::DiskSpaceReading diskSpace = platform::diskSpaceOf;
};

// A host that follows every chunk (the download queue) may take two of the chunk's events as
// plain calls instead of signals: delivering a signal costs more than the rest of a 1 KiB
// chunk's work. Each call comes at its event's place in the chunk's order, with the same
// value, just before the event's signal reaches its receivers: the listener is the host the
// control was made for, which hears of each chunk first.
class DownLoadProgressListener {
public:
    virtual void RecievedBytes(qint64 bytes) = 0;
    virtual void Percent(int percent) = 0;

protected:
    ~DownLoadProgressListener() = default;
};

// The class is DownLoadControl and the host knows it as DownLoad (the alias below): C++ does
// not let a class have a member function of its own name, and the transfer method is
// DownLoad.
class DownLoadControl : public QObject {
    Q_OBJECT
public:
    static const QString& defaultURL();
    static const QString& defaultSaveLocation();
    static constexpr int kDefaultChunk = 1024;
    static constexpr int kSizeTwips = 480;
    // The free space of the target's disk is read again after each stretch of this many
    // bytes received: often enough that the margin it keeps (platform::diskMargin) cannot
    // be used up in between, and never once per chunk.
    static constexpr qint64 kDiskCheckBytes = 1024 * 1024;

    // The numbers DLECode carries.
    enum class Code : int {
        BrokenTransfer = 1, // a failure inside DownLoad or DLResume
        FileNotFound = 2, // the server answered 404
        HeadersFailed = 3, // a failure inside GetFileInformation
        Cancelled = 4, // a cancel request was honoured
        NoConnection = 5, // the online check found no connection
        ResumeFileMissing = 6, // DLResume found no partial file
        ResumeNotSupported = 7, // DLResume while ResumeSupported is false
        Unauthorized = 401, // the server answered 401
        AccessDenied = 403, // the server answered 403
    };

    explicit DownLoadControl(DownLoadServices services = {}, QObject* parent = nullptr);
    ~DownLoadControl() override;

    // Read-only state.
    bool InDL() const { return inDL_; }
    bool AResume() const { return resumeSupported_; }
    bool CPause() const { return cPause_; }
    bool CCancel() const { return cCancel_; }
    bool ResumeSupported() const { return resumeSupported_; }
    bool Connected() const { return connected_; }
    bool FileExists() const { return fileExists_; }
    // Size announced by the server; 64-bit, so files over 2 GiB download like any other.
    // 0 when the answer announced none (a body that ends with the connection, or comes in
    // chunks): the transfer then reads the body to its end and raises no Percent.
    qint64 Filesize() const { return filesize_; }
    // How the last transfer went: filled where each of its outcomes is raised, so it is
    // there for the handlers of the outcome's events and stays until the next transfer.
    const download::TransferEnd& LastTransfer() const { return end_; }

    // Settings. Each writer stores the value and reports the change by name; none checks it.
    int ROLLBACK() const { return rollback_; }
    void setROLLBACK(int value);
    bool PromptOverwrite() const { return promptOverwrite_; }
    void setPromptOverwrite(bool value);
    bool OnlineCheck() const { return onlineCheck_; }
    void setOnlineCheck(bool value);
    bool KeepType() const { return keepType_; }
    void setKeepType(bool value);
    QString URL() const { return url_; }
    void setURL(const QString& value);
    int CHUNK() const { return chunk_; }
    void setCHUNK(int value);
    QString SaveLocation() const { return saveLocation_; }
    void setSaveLocation(const QString& value);

    // The general-purpose text the host keeps with each of its controls; the control never
    // looks at it (the queue marks its running row here).
    QString Tag() const { return tag_; }
    void setTag(const QString& value)
    {
        tag_ = value;
        tagNumber_ = value.toInt();
    }
    // The Tag read as a whole number, 0 when it is none. Kept with the text so a host that
    // looks at its marker on every chunk does not parse it every time.
    int TagNumber() const { return tagNumber_; }

    // Transfers (outcome by events only).
    void DownLoad();
    void GetFileInformation();
    void DLResume();
    // Requests: a cancel is honoured at the next check of a transfer, a pause after the
    // current chunk. A host that will not wait for that check (a server that trickles, a
    // head that does not come) drops the request after its cancel: a transfer waiting for
    // the head or for body bytes then honours the cancel at once.
    void Cancel();
    void Pause(bool pause);
    // Ends the current request, without reading its body: for a host that will not take the
    // answer (an error page is no video), or will not wait for it after a cancel. Raises
    // nothing; a transfer waiting for the request's head or bytes stops waiting.
    void DropAnswer();

    // Stored settings, called by the hosting window: a fresh control, loading from and
    // storing into the window's stored layout.
    void InitProperties();
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    // Size in twips of the host window; any resize gives 480 × 480.
    void resize(int widthTwips, int heightTwips);
    int Width() const { return widthTwips_; }
    int Height() const { return heightTwips_; }

    // The Internet Transfer control that carries the requests.
    platform::InternetTransfer& I1() { return *i1_; }

    // The one listener that takes RecievedBytes and Percent as plain calls (none: null). It
    // is a QObject too, so the control never calls one that is gone.
    template <typename Listener> void setProgressListener(Listener* listener)
    {
        progressListener_ = listener;
        progressListenerObject_ = listener;
    }

signals:
    // Events, in their declaration order.
    void DLComplete();
    void DLError(const QString& description);
    void DLECode(int code);
    void RecievedBytes(qint64 bytes);
    void Percent(int percent);
    void StatusChange(const QString& status);
    void Rate(const QString& rate);
    void TimeLeft(const QString& timeLeft);
    void ConnectionState(const QString& state);

    // Tells the host that stores the control's settings which one changed ("Url", "CHUNK", ...).
    void PropertyChanged(const QString& name);
    // Cancel was called. Not an event of the control's own: it lets a host's waits that
    // look at CCancel() end at once.
    void cancelRequested();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    using EndKind = download::TransferEnd::Kind;
    struct Transfer;

    // Which of the chunk's signals have receivers: a signal nobody receives is not raised,
    // and its text is not made. Read again after any connection to or from the control
    // changed (Qt reports those in connectNotify and disconnectNotify, which must not look
    // at the connections themselves).
    struct ChunkReceivers {
        bool rate = false;
        bool timeLeft = false;
        bool recievedBytes = false;
        bool percent = false;
        bool statusChange = false;
    };
    const ChunkReceivers& chunkReceivers()
    {
        if (receiversChanged_.load(std::memory_order_relaxed))
            readChunkReceivers();
        return chunkReceivers_;
    }
    void readChunkReceivers();
    DownLoadProgressListener* progressListener() const
    {
        return progressListenerObject_ ? progressListener_ : nullptr;
    }

    bool TestConnection();
    bool connectionGateRefuses();
    // The control's waits in the event loop (every other handler of the host may run inside
    // them): for the response head of the request just made, bounded by the transfer's own
    // connect and head time-outs; and while the host has paused the transfer.
    void waitForResponseHead();
    void waitWhilePaused();
    // The checks that come before any transfer (a pending cancel, the connection gate);
    // false when the transfer must not start.
    bool prepareTransfer(Transfer& transfer);
    // Opens the target file (a fresh, empty one, or the existing one for appending) and runs
    // the chunk loop into it, ending with its outcome's events.
    void receiveBody(Transfer& transfer, const QString& path, bool fresh);
    // Complete, Cancelled or the failure that ended the loop.
    EndKind chunkLoop(Transfer& transfer);
    // The events of one chunk; Complete when they were all raised, else the failure.
    EndKind reportChunk(Transfer& transfer);
    // False when the disk the target lies on has not room for `bytes` more besides its
    // margin; a disk whose space cannot be read counts as roomy.
    bool roomFor(const Transfer& transfer, qint64 bytes) const;
    void finish(Transfer& transfer);
    void failTransfer(Transfer& transfer, EndKind kind);
    void failHeaders(EndKind kind);
    // What a request that ended without a head gives: its redirect refusal, or no head.
    EndKind headFailure() const;
    void raiseCode(Code code);
    // The end value's fields that come from the request as it stands.
    void noteRequest();

    const DownLoadServices services_;
    platform::InternetTransfer* i1_;
    QString url_;
    QString saveLocation_;
    QString tag_;
    int tagNumber_ = 0;
    int chunk_ = kDefaultChunk;
    bool keepType_ = false;
    bool onlineCheck_ = false;
    bool promptOverwrite_ = false;
    int rollback_ = 0;
    qint64 filesize_ = 0;
    bool fileExists_ = false;
    bool resumeSupported_ = false;
    bool connected_ = false;
    bool inDL_ = false;
    bool cCancel_ = false;
    bool cPause_ = false;
    platform::WakeUp pauseEnded_; // Pause(false) wakes the pause's wait
    float startTime_ = 0;
    float remaining_ = 0;
    download::TransferEnd end_;
    ChunkReceivers chunkReceivers_;
    std::atomic<bool> receiversChanged_ { true };
    DownLoadProgressListener* progressListener_ = nullptr;
    QPointer<QObject> progressListenerObject_;
    int widthTwips_ = kSizeTwips;
    int heightTwips_ = kSizeTwips;
};

using DownLoad = DownLoadControl;

} // namespace download
