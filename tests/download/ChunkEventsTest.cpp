// SPDX-License-Identifier: GPL-3.0-or-later
// The events of every chunk, whoever listens and whenever they start to: a chunk raises Rate,
// TimeLeft, RecievedBytes, Percent and StatusChange in that order (without a length: no
// Percent, and an empty TimeLeft), each with its value, to signal receivers connected before
// the transfer or by a handler during it, and to a progress listener just before the
// receivers of its two events. The rate and time-left texts are checked against a table
// for clocks that give bytes and kilobytes per second, and seconds, minutes and hours left.

#include "download/DownLoad.h"
#include "platform/InternetTransfer.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/Pattern.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace download;

using support::BodySource;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

const QString kReceiving = QStringLiteral("Recieving File, Inputting DATA to File.");

// What one chunk raises, as a table row.
struct ChunkValues {
    const char* rate;
    const char* timeLeft;
    qint64 received;
    int percent;
};

// 4000 bytes in chunks of 1024: three whole chunks, the rest, and the empty read at the end.
// The clock moves on by `step` seconds at every reading; the start time is one second
// before the first reading.
struct ClockCase {
    const char* name;
    float step;
    std::vector<ChunkValues> chunks;
};

const ClockCase kClocks[] = {
    { "BytesThenKilobytesPerSecond", 0.5f,
        { { "683 Bytes/S", "4 saniye", 1024, 26 }, { "1 KB/S", "2 saniye", 2048, 51 },
            { "1.2 KB/S", "1 saniye", 3072, 77 }, { "1.3 KB/S", "0 saniye", 4000, 100 },
            { "1.12 KB/S", "0 saniye", 4000, 100 } } },
    { "MinutesLeft", 100.f,
        { { "10 Bytes/S", "4 dakika 54 saniye", 1024, 26 },
            { "10 Bytes/S", "3 dakika 12 saniye", 2048, 51 },
            { "10 Bytes/S", "1 dakika 31 saniye", 3072, 77 },
            { "10 Bytes/S", "0 saniye", 4000, 100 }, { "8 Bytes/S", "0 saniye", 4000, 100 } } },
    { "HoursLeft", 3000.f,
        { { "0 Bytes/S", "2 saat 25 dakika", 1024, 26 },
            { "0 Bytes/S", "1 saat 35 dakika", 2048, 51 },
            { "0 Bytes/S", "45 dakika 19 saniye", 3072, 77 },
            { "0 Bytes/S", "0 saniye", 4000, 100 }, { "0 Bytes/S", "0 saniye", 4000, 100 } } },
};

// Who listens to the chunks of one transfer.
enum class Listening {
    EverySignal, // all five, connected before the transfer
    TextsFromTheSecondChunk, // RecievedBytes and Percent; the other three connected by the
                             // second chunk's RecievedBytes handler
    ListenerAndSignals, // a progress listener beside all five signals
    WithoutALength, // all five and a listener, for a body whose length is not announced
};

class LoggingListener : public QObject, public DownLoadProgressListener {
public:
    explicit LoggingListener(QStringList& lines)
        : lines_(lines)
    {
    }
    void RecievedBytes(qint64 bytes) override
    {
        lines_ << "listener RecievedBytes: " + QString::number(bytes);
    }
    void Percent(int percent) override
    {
        lines_ << "listener Percent: " + QString::number(percent);
    }

private:
    QStringList& lines_;
};

// The lines one chunk should give, in order.
QStringList expectedLines(const ChunkValues& chunk, Listening listening, bool textsConnected)
{
    QStringList lines;
    const bool listener
        = listening == Listening::ListenerAndSignals || listening == Listening::WithoutALength;
    const bool lengthKnown = listening != Listening::WithoutALength;
    if (textsConnected) {
        lines << QStringLiteral("Rate: ") + chunk.rate;
        lines << QStringLiteral("TimeLeft: ") + (lengthKnown ? chunk.timeLeft : "");
    }
    if (listener)
        lines << "listener RecievedBytes: " + QString::number(chunk.received);
    lines << "RecievedBytes: " + QString::number(chunk.received);
    if (lengthKnown) {
        if (listener)
            lines << "listener Percent: " + QString::number(chunk.percent);
        lines << "Percent: " + QString::number(chunk.percent);
    }
    if (textsConnected)
        lines << "StatusChange: " + kReceiving;
    return lines;
}

void connectTexts(DownLoad& control, QStringList& lines)
{
    QObject::connect(
        &control, &DownLoad::Rate, [&lines](const QString& text) { lines << "Rate: " + text; });
    QObject::connect(&control, &DownLoad::TimeLeft,
        [&lines](const QString& text) { lines << "TimeLeft: " + text; });
    QObject::connect(&control, &DownLoad::StatusChange, [&lines](const QString& text) {
        // Only the chunk's own status: the transfer's others come before and after.
        if (text == kReceiving)
            lines << "StatusChange: " + text;
    });
}

void connectCounts(DownLoad& control, QStringList& lines, const std::function<void()>& atSecond)
{
    QObject::connect(&control, &DownLoad::RecievedBytes, [&lines, atSecond](qint64 bytes) {
        lines << "RecievedBytes: " + QString::number(bytes);
        if (bytes == 2048 && atSecond)
            atSecond();
    });
    QObject::connect(&control, &DownLoad::Percent,
        [&lines](int percent) { lines << "Percent: " + QString::number(percent); });
}

TEST(ChunkEvents, EveryChunkRaisesItsEventsInOrderWithTheirValuesWhoeverListens)
{
    const support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    const QByteArray body = support::pattern(0, 4000);
    const std::string bytes = body.toStdString();
    bool announceLength = true;
    HttpTestServer server([&](const Request& request) {
        return announceLength
            ? Reply::ranged(request, BodySource::fromString(bytes))
            : Reply::unsized(request, BodySource::fromString(bytes), Reply::Framing::Chunked);
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const Listening listenings[] = { Listening::EverySignal, Listening::TextsFromTheSecondChunk,
        Listening::ListenerAndSignals, Listening::WithoutALength };
    for (const ClockCase& clock : kClocks) {
        for (const Listening listening : listenings) {
            SCOPED_TRACE(std::string(clock.name) + ", listening "
                + std::to_string(static_cast<int>(listening)));
            int readings = 0;
            const float step = clock.step;
            DownLoad control { DownLoadServices {
                [&readings, step] { return 100.f + step * static_cast<float>(readings++); } } };
            control.I1().setHeadTimeout(10000);
            control.I1().setStallTimeout(10000);
            const QString target = dir.path() + "/chunks.flv";
            control.setSaveLocation(target);
            control.setURL(QString::fromStdString(server.url("/chunks.flv")));
            announceLength = listening != Listening::WithoutALength;

            QStringList lines;
            LoggingListener listener(lines);
            if (listening == Listening::ListenerAndSignals
                || listening == Listening::WithoutALength)
                control.setProgressListener(&listener);
            bool textsConnected = false;
            if (listening == Listening::TextsFromTheSecondChunk) {
                connectCounts(control, lines, [&] {
                    if (!textsConnected)
                        connectTexts(control, lines);
                    textsConnected = true;
                });
            } else {
                connectTexts(control, lines);
                connectCounts(control, lines, {});
            }

            control.GetFileInformation();
            control.DownLoad();

            EXPECT_EQ(support::contentOf(target), body);
            EXPECT_EQ(control.LastTransfer().kind, download::TransferEnd::Kind::Complete);
            QStringList expected;
            for (const ChunkValues& chunk : clock.chunks) {
                // Connected by the second chunk's RecievedBytes: that chunk's StatusChange is
                // heard, its Rate and TimeLeft came before.
                const bool texts
                    = listening != Listening::TextsFromTheSecondChunk || chunk.received > 2048;
                QStringList one = expectedLines(chunk, listening, texts);
                if (listening == Listening::TextsFromTheSecondChunk && chunk.received == 2048)
                    one << "StatusChange: " + kReceiving;
                expected << one;
            }
            EXPECT_EQ(lines, expected) << lines.join("\n").toStdString();
        }
    }
}

// A TimeLeft receiver connected by the Rate handler of a chunk hears that chunk's own time
// left, not one made for an earlier chunk.
TEST(ChunkEvents, ATimeLeftReceiverConnectedByARateHandlerHearsThatChunksValue)
{
    const support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    const std::string bytes = support::pattern(0, 4000).toStdString();
    HttpTestServer server([&](const Request& request) {
        return Reply::ranged(request, BodySource::fromString(bytes));
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ClockCase& clock = kClocks[0];
    const float step = clock.step;
    int readings = 0;
    DownLoad control { DownLoadServices {
        [&readings, step] { return 100.f + step * static_cast<float>(readings++); } } };
    control.I1().setHeadTimeout(10000);
    control.setSaveLocation(dir.path() + "/chunks.flv");
    control.setURL(QString::fromStdString(server.url("/chunks.flv")));
    QStringList timesLeft;
    int rates = 0;
    QObject::connect(&control, &DownLoad::Rate, [&](const QString&) {
        if (++rates == 2)
            QObject::connect(
                &control, &DownLoad::TimeLeft, [&](const QString& text) { timesLeft << text; });
    });
    control.GetFileInformation();
    control.DownLoad();

    QStringList expected;
    for (std::size_t i = 1; i < clock.chunks.size(); ++i)
        expected << clock.chunks[i].timeLeft;
    EXPECT_EQ(timesLeft, expected);
}

// A receiver that goes away during the transfer hears nothing more, and the chunks go on for
// the ones that stay.
TEST(ChunkEvents, AReceiverDisconnectedByAHandlerHearsNoMoreChunks)
{
    const support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    const QByteArray body = support::pattern(0, 4000);
    const std::string bytes = body.toStdString();
    HttpTestServer server([&](const Request& request) {
        return Reply::ranged(request, BodySource::fromString(bytes));
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DownLoad control { DownLoadServices { [] { return 100.f; } } };
    control.I1().setHeadTimeout(10000);
    control.setSaveLocation(dir.path() + "/chunks.flv");
    control.setURL(QString::fromStdString(server.url("/chunks.flv")));

    QStringList rates;
    QList<qint64> counts;
    QMetaObject::Connection rate = QObject::connect(
        &control, &DownLoad::Rate, [&rates](const QString& text) { rates << text; });
    QObject::connect(&control, &DownLoad::RecievedBytes, [&](qint64 bytes) {
        counts << bytes;
        if (bytes == 2048)
            QObject::disconnect(rate);
    });
    control.GetFileInformation();
    control.DownLoad();

    EXPECT_EQ(rates, QStringList({ "1 KB/S", "2 KB/S" }));
    EXPECT_EQ(counts, QList<qint64>({ 1024, 2048, 3072, 4000, 4000 }));
    EXPECT_EQ(support::contentOf(dir.path() + "/chunks.flv"), body);
}

} // namespace
