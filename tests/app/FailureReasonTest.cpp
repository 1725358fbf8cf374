// SPDX-License-Identifier: GPL-3.0-or-later
// The real window against the local server, one failure of each kind: the failed row's status
// cell and the status line say why in the interface language, the next row is converted, and
// the failed row leaves no download of its own behind.

#include "MainRoadFixture.h"

#include "platform/InternetTransfer.h"
#include "queue/DownloadQueue.h"
#include "support/ProgramFolder.h"
#include "support/WindowAccess.h"

#include <csignal>

#include <sys/resource.h>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

// A stand-in encoder in the program folder: it fails (or hangs) on its first run only and
// hands every later run to the real encoder. Removed again when the case ends.
class FailingEncoderOnce {
public:
    FailingEncoderOnce(const QString& scratch, const char* firstRun)
        : path_(platform::nativePath(support::programFolder()) + "/ffmpeg")
    {
        static int instances = 0;
        const QString mark = scratch + "/ran-once-" + QString::number(++instances);
        QFile script(path_);
        written_ = script.open(QIODevice::WriteOnly)
            && script.write(QString("#!/bin/sh\nif [ ! -e '%1' ]; then : > '%1'; %2; fi\n"
                                    "exec ffmpeg \"$@\"\n")
                                .arg(mark, QString::fromUtf8(firstRun))
                                .toUtf8())
                > 0;
        script.close();
        written_ = written_ && script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    ~FailingEncoderOnce() { QFile::remove(path_); }
    bool written() const { return written_; }

private:
    QString path_;
    bool written_ = false;
};

// Files this process writes may grow to `bytes` and no further while it lives: a write past
// that fails as on a full disk (the signal such a write raises is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    void lift()
    {
        if (!active_)
            return;
        active_ = false;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_ {};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// How a case breaks its row, and what happens once the row has failed (the fault goes, so the
// next row can be converted).
struct Breakage {
    std::function<void()> before; // just before the broken row is added
    std::function<void(const QString& status)> onStatus; // each status of that row
    std::function<void()> after; // once the row has failed
};

class FailureReasonTest : public MainRoadFixture {
protected:
    void SetUp() override
    {
        MainRoadFixture::SetUp();
        ui(window).DownLoad1->I1().setHeadTimeout(400);
        ui(window).DownLoad1->I1().setStallTimeout(400);
        window.downloadQueue().setResumeDelay(20);
        ASSERT_TRUE(scratch.isValid());
    }

    // Stream requests naming "broken" are answered by `answer`; the rest get the whole FLV.
    void breakStream(std::function<Reply(const Request&)> answer)
    {
        streamReply = [answer](const Request& request) {
            if (request.target.find("broken") != std::string::npos)
                return answer(request);
            return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        };
    }

    static QStringList flvFiles()
    {
        return QDir(support::programFolder()).entryList({ "*.flv" }, QDir::Files | QDir::Hidden);
    }

    QString keptVideoOf(int row) const
    {
        return platform::nativePath(support::programFolder() + "\\"
            + ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStamp).trimmed() + ".mpeg");
    }

    QTemporaryDir scratch;
    std::unique_ptr<FileSizeLimit> sizeLimit;
    std::unique_ptr<EnvironmentVariable> emptyPath;
    std::unique_ptr<FailingEncoderOnce> encoder;
    std::unique_ptr<support::HttpTestServer> refusingProxy;
    std::unique_ptr<EnvironmentVariable> httpsProxy;
};

std::uint64_t halfTheVideo()
{
    return support::flvFixture().size() / 2;
}

TEST_F(FailureReasonTest, EachFailureNamesItsReasonAndTheNextRowIsConverted)
{
    struct Case {
        const char* name;
        int language;
        const char* expectedStatus; // the broken row's status, word for word
        bool onStatusLine; // a missing encoder has a warning of its own there instead
        std::function<Breakage()> breakage;
    };
    const Case cases[] = {
        { "the server answers 404", 0, "Hata! sunucu reddetti (404)", true,
            [this] {
                breakStream([](const Request&) { return Reply::http(404, "not here"); });
                return Breakage {};
            } },
        { "a redirect to https, whose tunnel the proxy refuses", 4, "Error! server refused (502)",
            true,
            [this] {
                breakStream([](const Request&) {
                    return Reply::http(
                        301, "", { { "Location", "https://video.test/broken.flv" } });
                });
                Breakage breakage;
                breakage.before = [this] {
                    refusingProxy = std::make_unique<support::HttpTestServer>(
                        [](const Request&) { return Reply::http(502, "", {}, "HTTP/1.0"); });
                    httpsProxy = std::make_unique<EnvironmentVariable>(
                        "https_proxy", QByteArray::fromStdString(refusingProxy->hostPort()));
                };
                breakage.after = [this] {
                    httpsProxy.reset();
                    EXPECT_EQ(refusingProxy->requests().size(), 1u);
                    refusingProxy.reset();
                };
                return breakage;
            } },
        { "the body stalls half-way, and so does every resume", 1,
            "Errore! nessuna risposta o bloccato", true,
            [this] {
                breakStream([](const Request& request) {
                    Reply reply = Reply::ranged(
                        request, support::BodySource::fromString(support::flvFixture()));
                    reply.cutAfterBodyBytes(request.hasHeader("Range") ? 0 : halfTheVideo())
                        .endWith(Reply::Ending::HoldOpen);
                    return reply;
                });
                return Breakage {};
            } },
        { "an HTTP/1.0 server hangs up half-way: no resume", 2,
            "\xC2\xA1"
            "Error! cortado y no reanudado",
            true,
            [this] {
                breakStream([](const Request& request) {
                    Reply reply = Reply::ranged(request,
                        support::BodySource::fromString(support::flvFixture()), false, {},
                        "HTTP/1.0");
                    reply.cutAfterBodyBytes(halfTheVideo());
                    return reply;
                });
                return Breakage {};
            } },
        { "the download file cannot grow: a full disk", 3,
            "Fehler! Platte voll oder Datei nicht schreibbar", true,
            [this] {
                Breakage breakage;
                breakage.before = [this] {
                    sizeLimit = std::make_unique<FileSizeLimit>(halfTheVideo());
                    EXPECT_TRUE(sizeLimit->active());
                };
                breakage.after = [this] { sizeLimit.reset(); };
                return breakage;
            } },
        { "no encoder is installed", 4, "Error! no FFmpeg", false,
            [this] {
                Breakage breakage;
                breakage.before = [this] {
                    emptyPath = std::make_unique<EnvironmentVariable>(
                        "PATH", QFile::encodeName(scratch.path()));
                };
                breakage.after = [this] { emptyPath.reset(); };
                return breakage;
            } },
        { "the encoder fails", 0,
            "Hata! \xC3\xA7"
            "evrilemedi",
            true,
            [this] {
                encoder = std::make_unique<FailingEncoderOnce>(scratch.path(), "exit 1");
                EXPECT_TRUE(encoder->written());
                return Breakage {};
            } },
        { "the encoder runs past its limit", 1, "Errore! conversione troppo lunga", true,
            [this] {
                encoder = std::make_unique<FailingEncoderOnce>(scratch.path(), "exec sleep 60");
                EXPECT_TRUE(encoder->written());
                auto runs = std::make_shared<int>(0);
                window.downloadQueue().setEncoderTimeLimit([runs](qint64 inputBytes) {
                    return ++*runs == 1 ? 1500
                                        : DownloadQueue::encoderTimeLimitMilliseconds(inputBytes);
                });
                return Breakage {};
            } },
        { "the copy into the videos folder fails", 4, "Error! copy to Videolar\xC4\xB1m failed",
            true,
            [this] {
                Breakage breakage;
                // The videos folder disappears while the row is being converted.
                breakage.onStatus = [this](const QString& status) {
                    if (status.startsWith(fields(window).convertingText))
                        QDir(videos()).removeRecursively();
                };
                breakage.after = [] { QDir().mkpath(videos()); };
                return breakage;
            } },
    };
    const QStringList flvBefore = flvFiles();
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(caseIndex++);
        window.Image1_Click(c.language);
        streamReply = nullptr; // the whole video, unless the case breaks it
        const Breakage breakage = c.breakage();
        const QString broken = youtubeVideo("Bozuk" + suffix, "broken" + suffix);
        ASSERT_TRUE(search(0, broken));
        const int brokenRow = rows();
        const QString good = "Iyi" + QString::fromStdString(suffix);
        // The next row is entered once the broken one has been taken; the queue takes it
        // when the broken one has failed.
        bool entered = false;
        bool failed = false;
        QString statusLineAtFailure;
        onStatus = [&](int row, const QString& status) {
            if (row != brokenRow)
                return;
            if (breakage.onStatus)
                breakage.onStatus(status);
            if (!entered && status != fields(window).waitingText) {
                entered = true;
                QTimer::singleShot(0, &window, [&] {
                    enterWhileDownloading(
                        QString::fromStdString("http://www.youtube.com/watch?v=good" + suffix),
                        youtubePage(good.toStdString(), "good" + suffix).page);
                });
            }
            if (!failed && status == QString::fromUtf8(c.expectedStatus)) {
                failed = true;
                // Read in the pass right after the row has ended, before the next one starts.
                QTimer::singleShot(
                    0, &window, [&] { statusLineAtFailure = ui(window).lblStatus->text(); });
                if (breakage.after)
                    breakage.after();
            }
        };
        if (breakage.before)
            breakage.before();
        add();
        onStatus = nullptr;
        if (breakage.after && !failed)
            breakage.after();
        encoder.reset();
        window.downloadQueue().setEncoderTimeLimit({});

        ASSERT_EQ(rows(), brokenRow + 2);
        EXPECT_EQ(status(brokenRow), QString::fromUtf8(c.expectedStatus));
        EXPECT_FALSE(isWaitingStatus(status(brokenRow)));
        if (c.onStatusLine) {
            EXPECT_TRUE(statusLineAtFailure.startsWith(status(brokenRow)))
                << statusLineAtFailure.toStdString();
        }
        // The next row's start took the failure (or the warning) off the status line.
        EXPECT_EQ(ui(window).lblStatus->text(), "");
        EXPECT_EQ(status(brokenRow + 1), fields(window).finishedText);
        EXPECT_TRUE(converted(good));
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
        // No row leaves a download of its own behind, refused, cut or whole.
        EXPECT_EQ(flvFiles(), flvBefore);
        QFile::remove(keptVideoOf(brokenRow));
    }
    window.Image1_Click(0);
}

} // namespace
