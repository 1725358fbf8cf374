// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/SessionFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

#include <utility>

namespace platform {

namespace {

const char* const kService = "org.freedesktop.FileManager1";
const char* const kPath = "/org/freedesktop/FileManager1";
const char* const kInterface = "org.freedesktop.FileManager1";

} // namespace

SessionFileManager::SessionFileManager(const QDBusConnection& connection)
    : connection_(connection)
{
}

QDBusConnection SessionFileManager::sessionConnection()
{
    // Without an address, the bus library would try to start a bus of its own for the
    // session (autolaunch), which can hold the window for seconds.
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = runtime + QStringLiteral("/bus");
        if (runtime.isEmpty() || !QFileInfo(socket).exists())
            return QDBusConnection(QStringLiteral("tarnic-no-session-bus"));
        address = QStringLiteral("unix:path=") + socket;
    }
    return QDBusConnection::connectToBus(address, QStringLiteral("tarnic-session-bus"));
}

void SessionFileManager::showItems(const QStringList& fileUris, std::function<void(bool)> done)
{
    if (!connection_.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("ShowItems"));
    // The second argument is a start-up notification id; there is none to hand on.
    call << fileUris << QString();
    auto* watcher
        = new QDBusPendingCallWatcher(connection_.asyncCall(call, kAnswerTimeoutMs), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
        [done = std::move(done)](QDBusPendingCallWatcher* finished) {
            const bool shown = !finished->isError();
            finished->deleteLater();
            done(shown);
        });
}

} // namespace platform
