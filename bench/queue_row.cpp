// One row of the download list through the real window, offscreen, against curl plus ffmpeg
// run directly: a large FLV (picture with noise at a high bit rate, and a tone) is made by
// ffmpeg, served by the local test server acting as the HTTP proxy, searched for, added and
// run through the queue (download, conversion, copy). Then `curl -o` and the encoder with the
// row's own arguments do the same work on the same files. Prints the whole row's ratio
// (window / reference, goal <= 1.10) and the download part's (curl / window, goal >= 0.5).
// Argument: [size of the FLV in MiB, default 200].

#include "app/frmMain2.h"

#include "app/DataArrivalBox.h"
#include "lookup/LCWinsock.h"
#include "platform/MessageBoxes.h"
#include "platform/MessagePump.h"
#include "platform/Paths.h"
#include "queue/EncoderCommand.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "support/HttpTestServer.h"
#include "support/RecordingMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace downloadlist;

namespace {

bool runFfmpeg(const QStringList& arguments, const QString& workingFolder = QString())
{
    QProcess ffmpeg;
    if (!workingFolder.isEmpty())
        ffmpeg.setWorkingDirectory(workingFolder);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Noise keeps the picture from compressing, so the bit rate asked for is the one reached.
bool makeFlv(const QString& file, double seconds)
{
    return runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                      "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t",
                      QString::number(seconds, 'f', 2), "-vf", "noise=alls=60:allf=t", "-c:v",
                      "flv1", "-b:v", "20M", "-c:a", "mp3", "-shortest", file});
}

// The file as a body, read piece by piece as the server sends it.
support::BodySource fileBody(const QString& file)
{
    auto fd = std::shared_ptr<int>(new int(::open(QFile::encodeName(file).constData(), O_RDONLY)),
                                   [](int* f) {
                                       if (*f >= 0)
                                           ::close(*f);
                                       delete f;
                                   });
    support::BodySource source;
    source.size = static_cast<std::uint64_t>(QFileInfo(file).size());
    source.fill = [fd](std::uint64_t offset, char* buffer, std::size_t count) {
        while (count > 0) {
            const ssize_t got = ::pread(*fd, buffer, count, static_cast<off_t>(offset));
            if (got <= 0)
                return;
            buffer += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
    };
    return source;
}

const char* const kPageAddress = "http://www.youtube.com/watch?v=bench1";
const char* const kStreamMark = "get_video";
const std::string kPage =
    "<html><head><title>Olcum</title></head><body><embed src=\"/player2.swf?video_id=bench1\">"
    "<script>var swfArgs = {hl:'en',video_id:'bench1',l:'213',t:'TOKEN',sk:'q'};</script>"
    "</body></html>";

}  // namespace

int main(int argc, char** argv)
{
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    QTemporaryDir work(QDir::currentPath() + "/bench_queue_row_XXXXXX");
    if (!work.isValid())
        return 2;
    const QString home = work.path() + "/home";
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run"));
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");

    QApplication app(argc, argv);
    const QString programFolder = home + "/program";
    QDir().mkpath(programFolder);
    platform::setProgramFolderForTesting(programFolder);
    support::RecordingMessageBoxes boxes;
    platform::setMessageBoxes(&boxes);

    // The FLV: a short sample gives the bytes per second, the real one is made to the size.
    const QString flv = work.path() + "/source.flv";
    std::printf("making a %lld MiB FLV with ffmpeg...\n", mebibytes);
    std::fflush(stdout);
    if (!makeFlv(flv, 2))
        return 1;
    const double bytesPerSecond = QFileInfo(flv).size() / 2.0;
    if (!makeFlv(flv, static_cast<double>(mebibytes) * 1024 * 1024 / bytesPerSecond))
        return 1;
    const qint64 size = QFileInfo(flv).size();
    const support::BodySource body = fileBody(flv);

    support::HttpTestServer server([&](const support::Request& request) {
        if (request.target == kPageAddress)
            return support::Reply::http(200, kPage, {{"Content-Type", "text/html"}}, "HTTP/1.0");
        return support::Reply::ranged(request, body);
    });
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(server.port()) + "/");

    // The window's row.
    double rowSeconds = -1;
    double downloadSeconds = -1;
    QString rowSize;
    QString rowSound;
    QString rowFormat;
    int chunk = 0;
    double pauseSeconds = -1;
    double passMicroseconds = -1;
    {
        frmMain2 window;
        window.endProgram = [] {};
        if (!window.Form_Load())
            return 1;
        window.show();
        window.Combo1->setCurrentIndex(0);
        window.txtURL->setText(QString::fromLatin1(kPageAddress));
        window.cmdGet->click();
        if (!window.Command1->isEnabled()) {
            std::fprintf(stderr, "search found nothing: %s\n", qPrintable(window.lblStatus->text()));
            return 1;
        }
        QElapsedTimer clock;
        QObject::connect(window.MSFlexGrid1, &QTableWidget::itemChanged,
                         [&](QTableWidgetItem* item) {
                             if (item->column() != ColStatus || item->row() != 1)
                                 return;
                             const QString text = window.MSFlexGrid1->TextMatrix(1, ColStatus);
                             // The converting text is written first thing on DLComplete.
                             if (text == window.convertingText && downloadSeconds < 0)
                                 downloadSeconds = clock.nsecsElapsed() / 1e9;
                             if (text == window.finishedText && rowSeconds < 0)
                                 rowSeconds = clock.nsecsElapsed() / 1e9;
                         });
        ::sync();
        clock.start();
        window.Command1->click();  // the entry, then indir runs the row
        if (rowSeconds < 0 || downloadSeconds < 0) {
            std::fprintf(stderr, "the row did not finish: %s\n",
                         qPrintable(window.MSFlexGrid1->TextMatrix(1, ColStatus)));
            return 1;
        }
        rowSize = window.MSFlexGrid1->TextMatrix(1, ColFrameSize).trimmed();
        rowSound = window.MSFlexGrid1->TextMatrix(1, ColSound).trimmed();
        rowFormat = window.MSFlexGrid1->TextMatrix(1, ColFormat).trimmed();
        const QString target = platform::nativePath(platform::videosFolder()) + "/Olcum" + rowFormat;
        std::printf("window: %s, %lld bytes\n", qPrintable(target), QFileInfo(target).size());
        chunk = window.DownLoad1->CHUNK();
        // The completion sequence's two fixed pauses (350 x 350 and 320 x 320 passes of the
        // message loop), timed alone for the breakdown.
        QElapsedTimer pauses;
        pauses.start();
        window.bekle(350);
        window.bekle(320);
        pauseSeconds = pauses.nsecsElapsed() / 1e9;
        // One pass of the message loop, as the progress handler makes after every chunk.
        QElapsedTimer passes;
        passes.start();
        for (int i = 0; i < 100000; ++i)
            platform::processPendingMessagesOnce();
        passMicroseconds = passes.nsecsElapsed() / 1e3 / 100000;
        if (window.hSock > 0)
            LCWinsock::closesocket(window.hSock);
        LCWinsock::CloseWinsock();
    }

    // The reference: curl, then the encoder with the same arguments in a folder of its own.
    const QString refFolder = work.path() + "/reference";
    QDir().mkpath(refFolder);
    const EncoderInvocation encoder = encoderInvocation(
        encoderCommandLine(refFolder, "ref", rowSize, rowSound, rowFormat), refFolder);
    ::sync();
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start("curl", {"-s", "--noproxy", "*", "-o", refFolder + "/ref.flv",
                        QString::fromStdString(server.url("/ref.flv"))});
    if (!curl.waitForFinished(-1) || curl.exitCode() != 0 || QFileInfo(refFolder + "/ref.flv").size() != size) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }
    const double curlSeconds = clock.nsecsElapsed() / 1e9;
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(refFolder);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(encoder.program, encoder.arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "reference encoder failed\n");
        return 1;
    }
    const double referenceSeconds = clock.nsecsElapsed() / 1e9;

    platform::setMessageBoxes(nullptr);
    const double mib = static_cast<double>(size) / (1024 * 1024);
    std::printf("file: %.1f MiB FLV from 127.0.0.1 (window through the server as proxy)\n", mib);
    std::printf("encoder: %s %s\n", qPrintable(encoder.program), qPrintable(encoder.arguments.join(' ')));
    std::printf("window row (indir to finished): %7.3f s\n", rowSeconds);
    std::printf("curl -o + ffmpeg:               %7.3f s  ratio %.2f (goal <= 1.10)\n",
                referenceSeconds, rowSeconds / referenceSeconds);
    std::printf("  of which the completion's two pauses alone: %.3f s; reference encoder alone: %.3f s\n",
                pauseSeconds, referenceSeconds - curlSeconds);
    std::printf("window download (to DLComplete): %6.3f s  %8.1f MiB/s  CHUNK %d\n",
                downloadSeconds, mib / downloadSeconds, chunk);
    std::printf("curl -o:                        %7.3f s  %8.1f MiB/s  ratio %.2f (goal >= 0.5)\n",
                curlSeconds, mib / curlSeconds, curlSeconds / downloadSeconds);
    const double chunks = static_cast<double>(size) / std::max(chunk, 1);
    std::printf("  one message-loop pass: %.2f us; one per chunk over %.0f chunks: %.3f s\n",
                passMicroseconds, chunks, passMicroseconds * chunks / 1e6);
    return 0;
}
