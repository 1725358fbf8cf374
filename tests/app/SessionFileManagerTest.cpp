// SPDX-License-Identifier: GPL-3.0-or-later
// The file manager on a message bus of the test's own (a dbus-daemon started for it, never
// the session's): ShowItems goes out with the file URIs and an empty start-up id, and every
// way it can fail (no file manager on the bus, one that refuses, no bus at all) comes back as
// "not shown", without the caller waiting for it.

#include "platform/widgets/SessionFileManager.h"

#include "support/EnvironmentGuard.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

// A file manager on the bus that records what it is asked, or refuses it.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shownUris;
    QString startupId;
    int calls = 0;
    bool refuse = false;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupNotificationId)
    {
        ++calls;
        shownUris = uris;
        startupId = startupNotificationId;
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not today"));
    }
};

class SessionFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(folder.isValid());
        socket = folder.path() + QStringLiteral("/bus");
        QFile config(folder.path() + QStringLiteral("/bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // A bus that starts nothing on demand and lets its clients do anything.
        config.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=%1</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow own=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                         .arg(socket)
                         .toUtf8());
        config.close();
        bus.start(daemon,
            { QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName() });
        ASSERT_TRUE(bus.waitForStarted(10000));
        ASSERT_TRUE(support::waitUntil([this] { return QFileInfo::exists(socket); }, 10000));
        address = QStringLiteral("unix:path=") + socket;
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("asker"));
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished(5000);
        }
    }

    // Puts the fake on the bus under the file manager's name.
    void offerFileManager()
    {
        QDBusConnection connection
            = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
            &fileManager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    // Asks through a connection of its own and waits, in the event loop, for the answer.
    std::optional<bool> ask(const QStringList& uris)
    {
        platform::SessionFileManager asker(
            QDBusConnection::connectToBus(address, QStringLiteral("asker")));
        std::optional<bool> shown;
        asker.showItems(uris, [&shown](bool result) { shown = result; });
        // The call does not wait for the bus: nothing is known as it returns.
        EXPECT_FALSE(shown.has_value());
        support::waitUntil([&shown] { return shown.has_value(); }, 10000);
        return shown;
    }

    QTemporaryDir folder;
    QString socket;
    QString address;
    QProcess bus;
    FakeFileManager fileManager;
};

TEST_F(SessionFileManagerTest, ShowItemsReachesTheFileManager)
{
    offerFileManager();
    const QStringList uris = { QStringLiteral("file:///home/a/Videolar%C4%B1m/Kedim.mpeg") };
    EXPECT_EQ(ask(uris), std::optional<bool>(true));
    EXPECT_EQ(fileManager.calls, 1);
    EXPECT_EQ(fileManager.shownUris, uris);
    EXPECT_EQ(fileManager.startupId, QString());
}

TEST_F(SessionFileManagerTest, EveryFailureIsNotShown)
{
    // Nobody owns the name on the bus.
    EXPECT_EQ(ask({ QStringLiteral("file:///a") }), std::optional<bool>(false));
    // The file manager answers with an error.
    fileManager.refuse = true;
    offerFileManager();
    EXPECT_EQ(ask({ QStringLiteral("file:///a") }), std::optional<bool>(false));
    EXPECT_EQ(fileManager.calls, 1);
    // No bus at all: said at once.
    platform::SessionFileManager unconnected(QDBusConnection(QStringLiteral("no such bus")));
    std::optional<bool> shown;
    unconnected.showItems(
        { QStringLiteral("file:///a") }, [&shown](bool result) { shown = result; });
    EXPECT_EQ(shown, std::optional<bool>(false));
}

TEST_F(SessionFileManagerTest, TheSessionsBusIsOnlyTheOneItNames)
{
    struct Case {
        const char* name;
        bool addressSet;
        bool runtimeBus;
        bool connected;
    };
    const Case cases[] = {
        { "the address the session names", true, false, true },
        { "the user's bus in the runtime folder", false, true, true },
        { "neither: no bus is started for it", false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::EnvironmentGuard environment;
        if (c.addressSet)
            environment.set("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        else
            environment.unset("DBUS_SESSION_BUS_ADDRESS");
        environment.set("XDG_RUNTIME_DIR",
            c.runtimeBus ? QFile::encodeName(folder.path())
                         : QFile::encodeName(folder.path() + "/none"));
        QDBusConnection connection = platform::SessionFileManager::sessionConnection();
        EXPECT_EQ(connection.isConnected(), c.connected);
        QDBusConnection::disconnectFromBus(connection.name());
    }
}

} // namespace

#include "SessionFileManagerTest.moc"
