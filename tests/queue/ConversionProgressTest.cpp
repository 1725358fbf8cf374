#include "queue/ConversionProgress.h"
#include "platform/ChildProcess.h"
#include "queue/ListRow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct LineCase {
    const char* line;
    std::optional<qint64> microseconds;
};

TEST(ConversionProgress, ReadsTheInputLengthFromTheDurationLine)
{
    const LineCase cases[] = {
        { "  Duration: 00:01:02.50, start: 0.000000, bitrate: 5 kb/s", 62500000 },
        { "Duration: 01:00:00.00", qint64(3600) * 1000 * 1000 },
        { "  Duration: 00:00:03.04, start: 0.080000, bitrate: 192 kb/s", 3040000 },
        { "  Duration: N/A, start: 0.000000, bitrate: N/A", std::nullopt },
        { "  Duration: 00:00:00.00, start: 0.000000", std::nullopt },
        { "  Stream #0:0: Video: flv1, yuv420p, 320x240, 25 fps", std::nullopt },
        { "", std::nullopt },
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(durationFromLine(c.line), c.microseconds) << c.line;
}

TEST(ConversionProgress, ReadsEveryFormOfTheOutputTime)
{
    const LineCase cases[] = {
        { "out_time_us=1500000", 1500000 },
        // The encoder writes this one in microseconds too, despite its name.
        { "out_time_ms=1500000", 1500000 },
        { "out_time=00:00:01.500000", 1500000 },
        { "out_time=00:02:03.5", 123500000 },
        { "out_time_us=N/A", std::nullopt },
        { "out_time=N/A", std::nullopt },
        { "out_time_us=", std::nullopt },
        // Written before the first frame.
        { "out_time_us=-33333", 0 },
        { "out_time=-00:00:00.033333", 0 },
        { "total_size=48", std::nullopt },
        { "progress=continue", std::nullopt },
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(outTimeFromLine(c.line), c.microseconds) << c.line;
}

TEST(ConversionProgress, PercentIsTheOutputTimeOverTheInputLength)
{
    struct Case {
        std::vector<QByteArray> errorLines;
        std::vector<QByteArray> outputLines;
        std::optional<int> percent;
        bool ended;
    };
    const QByteArray tenSeconds("  Duration: 00:00:10.00, start: 0.000000, bitrate: 9 kb/s");
    const Case cases[] = {
        { { tenSeconds }, { "frame=1", "out_time_us=4200000", "progress=continue" }, 42, false },
        { { tenSeconds }, {}, 0, false },
        // The latest report counts, whichever form it has.
        { { tenSeconds }, { "out_time_us=9000000", "out_time=00:00:02.500000" }, 25, false },
        // The last frame may end a little after the input's stated length.
        { { tenSeconds }, { "out_time_us=10040000", "progress=end" }, 100, true },
        // The last frame may also end short of it (and the share is rounded down): the
        // encoder's end is the whole.
        { { tenSeconds }, { "out_time_us=9960000", "progress=end" }, 100, true },
        // An output's length written later is not what the time is measured against.
        { { tenSeconds, "  Duration: 00:00:01.00" }, { "out_time_us=5000000" }, 50, false },
        { { "  Duration: N/A, start: 0.000000" }, { "out_time_us=5000000", "progress=end" },
            std::nullopt, true },
        { {}, { "out_time_us=5000000" }, std::nullopt, false },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        ConversionProgress progress;
        for (const QByteArray& line : cases[i].errorLines)
            progress.readErrorLine(line);
        for (const QByteArray& line : cases[i].outputLines)
            progress.readOutputLine(line);
        EXPECT_EQ(progress.percent(), cases[i].percent) << "case " << i;
        EXPECT_EQ(progress.ended(), cases[i].ended) << "case " << i;
    }
}

TEST(ConversionProgress, StatusShowsThePercentAndNeverPassesTheWaitingTest)
{
    const QStringList converting
        = QString::fromUtf8(downloadlist::kConvertingTexts).split(QLatin1Char(','));
    ASSERT_EQ(converting.size(), 5);
    EXPECT_EQ(convertingStatus(converting.first(), 42),
        QString::fromUtf8("\xC3\xA7"
                          "evriliyor.. %42"));
    for (const QString& text : converting) {
        EXPECT_EQ(convertingStatus(text, std::nullopt), text);
        for (const std::optional<int> percent : { std::optional<int>(), std::optional<int>(0),
                 std::optional<int>(7), std::optional<int>(100) }) {
            const QString status = convertingStatus(text, percent);
            EXPECT_FALSE(downloadlist::isWaitingStatus(status)) << status.toStdString();
        }
    }
}

TEST(ChildLineReaders, HandOverEachStreamLineByLine)
{
    struct Case {
        const char* script;
        QList<QByteArray> output;
        QList<QByteArray> errors;
    };
    const Case cases[] = {
        { "printf 'a\\nb\\r\\nc'; printf 'e1\\ne2\\n' >&2", { "a", "b", "c" }, { "e1", "e2" } },
        { "echo only-out; exit 0", { "only-out" }, {} },
        { "printf '\\n\\nx\\n' >&2", {}, { "", "", "x" } },
    };
    for (const Case& c : cases) {
        QList<QByteArray> output;
        QList<QByteArray> errors;
        platform::ChildLineReaders readers;
        readers.onOutputLine = [&](const QByteArray& line) { output << line; };
        readers.onErrorLine = [&](const QByteArray& line) { errors << line; };
        const platform::ChildOutcome outcome
            = platform::runChildWithEvents("/bin/sh", { "-c", c.script }, 5000, readers);
        EXPECT_TRUE(outcome.succeeded()) << c.script;
        EXPECT_EQ(output, c.output) << c.script;
        EXPECT_EQ(errors, c.errors) << c.script;
    }
}

TEST(ChildLineReaders, AnEndlessLineArrivesInBoundedPieces)
{
    // 300000 bytes without a line end, then a short line.
    qint64 total = 0;
    qint64 longest = 0;
    QList<QByteArray> tail;
    platform::ChildLineReaders readers;
    readers.onOutputLine = [&](const QByteArray& line) {
        total += line.size();
        longest = std::max<qint64>(longest, line.size());
        tail = { line };
    };
    const platform::ChildOutcome outcome = platform::runChildWithEvents("/bin/sh",
        { "-c", "head -c 300000 /dev/zero | tr '\\0' x; printf '\\nend\\n'" }, 10000, readers);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(total, 300000 + 3);
    EXPECT_LE(longest, platform::kMaxChildLineBytes);
    EXPECT_EQ(tail, QList<QByteArray>({ "end" }));
}

} // namespace
