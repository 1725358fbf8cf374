// SPDX-License-Identifier: GPL-3.0-or-later
// The window over a data folder that is not the user's own, and over a lock file nobody
// holds.

#include "MainRoadFixture.h"

#include "app/FailureTexts.h"
#include "app/SideLinks.h"
#include "platform/SingleInstance.h"
#include "support/TestFiles.h"
#include "support/WindowAccess.h"

#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

// The user's data folder, handed to another user where the test may do that (as root), else
// opened to everybody: either way not the user's own. The window gets it as the desktop's
// services choose it.
QString foreignDataHome()
{
    return QDir::homePath() + QStringLiteral("/foreign-data");
}

bool handedToAnotherUser = false;

app::Services servicesOverAForeignDataFolder()
{
    const QString folder = foreignDataHome() + QStringLiteral("/tarnic");
    QDir(foreignDataHome()).removeRecursively();
    QDir().mkpath(folder);
    const QByteArray native = QFile::encodeName(folder);
    ::chmod(native.constData(), 0755);
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    handedToAnotherUser = ::chown(native.constData(), other, gid_t(-1)) == 0;
    if (!handedToAnotherUser)
        ::chmod(native.constData(), 0777);

    support::EnvironmentGuard environment;
    environment.set("XDG_DATA_HOME", foreignDataHome().toLocal8Bit());
    app::Services services = support::testServices();
    ::testing::internal::CaptureStderr();
    services.programFolder = platform::userDataFolder();
    ::testing::internal::GetCapturedStderr();
    services.programFolderUsable = platform::isUsableProgramFolder(services.programFolder);
    return services;
}

class ForeignFolderTest : public MainRoadFixture {
protected:
    ForeignFolderTest()
        : MainRoadFixture(servicesOverAForeignDataFolder())
    {
    }
    ~ForeignFolderTest() override { QDir(foreignDataHome()).removeRecursively(); }

    QString folder() const { return window.services().programFolder; }
};

// Tarnic starts and says why nothing can be saved; searches work; a row fails at once with
// that reason and downloads nothing; a hand-over put into the folder is not read.
TEST_F(ForeignFolderTest, ADataFolderThatIsNotTheUsersOwnIsRefused)
{
    SCOPED_TRACE(handedToAnotherUser ? "another user's folder" : "a folder everybody may write");
    ASSERT_EQ(folder(), foreignDataHome() + "/tarnic");
    ASSERT_FALSE(window.services().programFolderUsable);
    support::handleEventsFor(50);
    const QString refused = app::languages::folderRefusedMessage(
        fields(window).failedText, fields(window).languageIndex);
    EXPECT_EQ(ui(window).lblStatus->text(), refused);
    EXPECT_TRUE(refused.contains("XDG_DATA_HOME"));
    EXPECT_TRUE(ui(window).Picture2->isVisible());

    // A page handed over through the folder stays unread.
    ui(window).Timer2->setInterval(50);
    const QString handOver = app::SideLinks::handOverFile(folder());
    ASSERT_TRUE(support::writeFile(handOver,
        "<PURL>http://www.trtube.com/video/1</PURL><VISERVER>trtube.com</VISERVER>"
        "<title>Devredilen</title><embed src=\"/flvplayer.swf?file=http://video.trtube.com/"
        "vid/1.flv&image=a.jpg\" />"));
    support::handleEventsFor(400);
    EXPECT_TRUE(QFileInfo::exists(handOver)) << "the hand-over was read";
    EXPECT_EQ(rows(), 1);

    const QString address = youtubeVideo("Yabanci", "foreign1");
    ASSERT_TRUE(search(0, address)) << ui(window).lblStatus->text().toStdString();
    add();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(status(1),
        app::languages::failureStatus(fields(window).failedText, { FailureKind::FolderRefused },
            fields(window).languageIndex));
    EXPECT_EQ(ui(window).lblStatus->text(), refused);
    for (const Request& request : proxy.requests())
        EXPECT_EQ(request.target.find("get_video"), std::string::npos) << "downloaded";
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "videolink.txt" });
    EXPECT_TRUE(QDir(videos()).isEmpty());
}

// A lock file that nobody holds (left empty by a copy that died as it started) is taken
// over: the window starts, and a second copy then sees it running.
TEST(ForeignLockTest, AnEmptyLockFileIsTakenOver)
{
    const QString lock = platform::SingleInstance::lockFolder() + "/tarnic.lock";
    ASSERT_TRUE(support::writeFile(lock, QByteArray()));
    frmMain2 window(support::testServices());
    window.endProgram = [] {};
    EXPECT_TRUE(window.Form_Load());
    const platform::SingleInstance second(QStringLiteral("tarnic"));
    EXPECT_TRUE(second.PrevInstance());
}

} // namespace
