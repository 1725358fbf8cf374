// SPDX-License-Identifier: GPL-3.0-or-later
// The main of every test program: Qt runs offscreen (programs of logic alone run on a
// QCoreApplication, without any widget), HOME and the XDG folders point into a
// fresh temporary folder (no test may touch the real home folder), the program folder that
// test windows and queues are handed is a temporary folder of its own, one recorder of
// message boxes is there for the tests to hand in (RecordingMessageBoxes::current), and
// every proxy variable points at a closed loopback port.

#include "support/ClosedPort.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessageBoxes.h"

#ifdef TARNIC_TEST_CORE_APPLICATION
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Files and folders the tests make are writable by their owner alone, whatever umask the
    // tests were started with: a stand-in encoder planted in the program folder counts only
    // where neither group nor others may write.
    ::umask(022);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toLocal8Bit());
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Every proxy variable names a loopback port where nothing listens: a test that reaches
    // for an outside host by accident fails at once instead of leaving the machine. Loopback
    // addresses go direct, so tests talk to their local servers as they mean to.
    const QByteArray closedProxy = "http://" + support::closedLoopbackAddress();
    for (const char* name :
        { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qputenv(name, closedProxy);
    for (const char* name : { "no_proxy", "NO_PROXY" })
        qputenv(name, "127.0.0.1,localhost,::1");

    TestApplication app(argc, argv);
    QDir().mkpath(support::programFolder());

    support::RecordingMessageBoxes boxes;
    return RUN_ALL_TESTS();
}
