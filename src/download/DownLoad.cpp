// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/DownLoad.h"

#include "platform/InternetTransfer.h"
#include "platform/PropertyBag.h"

#include <QMetaMethod>

namespace download {

// Holds the download control's settings and host requests, apart from the transfers themselves.
// Setters store a value first and then report its name, so a handler of PropertyChanged reads the
// new value; the transfers pick the settings up when they start. Cancel and Pause set flags that a
// running transfer looks at between its steps, which works because handlers and event-loop turns
// run inside that transfer. The rest moves settings to and from a property bag and keeps a cached
// answer to which of a chunk's signals have receivers.
const QString& DownLoadControl::defaultURL()
{
    static const QString url = QStringLiteral("http://www.example.com/index.html");
    return url;
}

const QString& DownLoadControl::defaultSaveLocation()
{
    static const QString path = QStringLiteral("C:\\File1.tmp");
    return path;
}

// The transfer object is a child of this control, so Qt deletes it with the control and the raw
// pointer needs no delete.
DownLoadControl::DownLoadControl(DownLoadServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , i1_(new platform::InternetTransfer(this))
{
    i1_->setObjectName(QStringLiteral("I1"));
    InitProperties();
}

DownLoadControl::~DownLoadControl() = default;

void DownLoadControl::setROLLBACK(int value)
{
    rollback_ = value;
    emit PropertyChanged(QStringLiteral("ROLLBACK"));
}

void DownLoadControl::setPromptOverwrite(bool value)
{
    promptOverwrite_ = value;
    emit PropertyChanged(QStringLiteral("PromptOverwrite"));
}

// The connection is tested in GetFileInformation, and only while this is on. Switched on after
// that call, with no earlier test, Connected is still false and DownLoad refuses with
// NoConnection.
void DownLoadControl::setOnlineCheck(bool value)
{
    onlineCheck_ = value;
    emit PropertyChanged(QStringLiteral("OnlineCheck"));
}

void DownLoadControl::setKeepType(bool value)
{
    keepType_ = value;
    emit PropertyChanged(QStringLiteral("KeepType"));
}

void DownLoadControl::setURL(const QString& value)
{
    url_ = value;
    emit PropertyChanged(QStringLiteral("Url"));
}

// A running transfer keeps the chunk size it copied at its start; a new value counts from the next
// DownLoad or DLResume.
void DownLoadControl::setCHUNK(int value)
{
    chunk_ = value;
    emit PropertyChanged(QStringLiteral("CHUNK"));
}

void DownLoadControl::setSaveLocation(const QString& value)
{
    saveLocation_ = value;
    emit PropertyChanged(QStringLiteral("SaveLocation"));
}

// The flag is set before the signals, so their handlers already see CCancel() as true. A paused
// transfer honours it only after Pause(false), since the pause's wait does not test it.
void DownLoadControl::Cancel()
{
    // Only a request: the transfers consume it at their fixed checks.
    cCancel_ = true;
    emit StatusChange(QStringLiteral("Cancelling.."));
    emit cancelRequested();
}

void DownLoadControl::Pause(bool pause)
{
    cPause_ = pause;
    if (!pause) {
        // The flag is already false here, so the woken wait leaves its loop instead of pausing
        // again.
        pauseEnded_();
        emit StatusChange(QStringLiteral("Unpausing"));
    }
}

void DownLoadControl::InitProperties()
{
    url_ = defaultURL();
    chunk_ = kDefaultChunk;
    saveLocation_ = defaultSaveLocation();
    keepType_ = false;
    onlineCheck_ = false;
    promptOverwrite_ = false;
}

// Fields are set directly, without PropertyChanged, so loading is not reported to the host as a
// change to store.
void DownLoadControl::ReadProperties(const platform::PropertyBag& bag)
{
    url_ = bag.ReadProperty(QStringLiteral("URL"), defaultURL()).toString();
    bool isNumber = false;
    const int chunk = bag.ReadProperty(QStringLiteral("CHUNK"), kDefaultChunk).toInt(&isNumber);
    // Text that is no number, such as "abc", makes toInt give 0 with isNumber false, and the chunk
    // becomes 1024; "2048" is taken as 2048.
    chunk_ = isNumber ? chunk : kDefaultChunk;
    saveLocation_
        = bag.ReadProperty(QStringLiteral("SaveLocation"), defaultSaveLocation()).toString();
    keepType_ = bag.ReadProperty(QStringLiteral("KeepType"), false).toBool();
    onlineCheck_ = bag.ReadProperty(QStringLiteral("OnlineCheck"), false).toBool();
    promptOverwrite_ = bag.ReadProperty(QStringLiteral("PromptOverwrite"), false).toBool();
}

// Keys and defaults must match those in ReadProperties, or a stored layout would load differently
// from how it was saved.
void DownLoadControl::WriteProperties(platform::PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("URL"), url_, defaultURL());
    bag.WriteProperty(QStringLiteral("CHUNK"), chunk_, kDefaultChunk);
    bag.WriteProperty(QStringLiteral("SaveLocation"), saveLocation_, defaultSaveLocation());
    bag.WriteProperty(QStringLiteral("KeepType"), keepType_, false);
    bag.WriteProperty(QStringLiteral("OnlineCheck"), onlineCheck_, false);
    bag.WriteProperty(QStringLiteral("PromptOverwrite"), promptOverwrite_, false);
}

// Qt may call this on the thread that makes the connection, hence the atomic flag. Relaxed order
// is enough, as the flag publishes no other data.
void DownLoadControl::connectNotify(const QMetaMethod&)
{
    receiversChanged_.store(true, std::memory_order_relaxed);
}

void DownLoadControl::disconnectNotify(const QMetaMethod&)
{
    receiversChanged_.store(true, std::memory_order_relaxed);
}

void DownLoadControl::readChunkReceivers()
{
    // Cleared first: a connection made while this reads is read at the next chunk.
    receiversChanged_.store(false, std::memory_order_relaxed);
    // Static, so each signal's meta-method is looked up once and not at every reread.
    static const QMetaMethod rate = QMetaMethod::fromSignal(&DownLoadControl::Rate);
    static const QMetaMethod timeLeft = QMetaMethod::fromSignal(&DownLoadControl::TimeLeft);
    static const QMetaMethod recievedBytes
        = QMetaMethod::fromSignal(&DownLoadControl::RecievedBytes);
    static const QMetaMethod percent = QMetaMethod::fromSignal(&DownLoadControl::Percent);
    static const QMetaMethod statusChange = QMetaMethod::fromSignal(&DownLoadControl::StatusChange);
    chunkReceivers_.rate = isSignalConnected(rate);
    chunkReceivers_.timeLeft = isSignalConnected(timeLeft);
    chunkReceivers_.recievedBytes = isSignalConnected(recievedBytes);
    chunkReceivers_.percent = isSignalConnected(percent);
    chunkReceivers_.statusChange = isSignalConnected(statusChange);
}

void DownLoadControl::resize(int, int)
{
    // The control draws nothing; whatever size the host asks for, it keeps its icon's size.
    heightTwips_ = kSizeTwips;
    widthTwips_ = kSizeTwips;
}

} // namespace download
