// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/ConversionProgress.h"
#include "platform/ChildProcess.h"
#include "platform/Texts.h"
#include "queue/ListRow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace queue;

namespace {

// Checks how a conversion's progress is worked out from an encoder's text, and how a child
// program's streams reach their readers line by line. Single lines are first put through
// durationFromLine and outTimeFromLine. Whole runs then go through ConversionProgress, which keeps
// state from line to line: error lines supply the input's length, output lines the time reached,
// and percent relates the two. The last tests start real shell children, so they need /bin/sh and
// the usual text tools.
struct LineCase {
    const char* line;
    // Empty when the line gives no reading; that differs from 0, which a negative output time
    // yields.
    std::optional<qint64> microseconds;
};

// An hour is 3,600,000,000 microseconds, more than a 32-bit int holds, so the first factor is made
// a qint64 and the whole product is computed in 64 bits.
constexpr qint64 kHour = qint64(3600) * 1000 * 1000;

TEST(ConversionProgress, ReadsTheInputLengthFromTheDurationLine)
{
    // 00:01:02.50 is 62.5 s, hence 62500000, and fraction digits past the sixth are cut, not
    // rounded, so .123456789 gives 123456. A length of zero counts as none, which keeps it from
    // becoming a divisor. The bound is on the hours field alone: 100000:59:59.99 still passes,
    // 10000 microseconds short of 100001 hours.
    const LineCase cases[] = {
        { "  Duration: 00:01:02.50, start: 0.000000, bitrate: 5 kb/s", 62500000 },
        { "  Duration: 01:00:00.00", kHour },
        { "  Duration: 00:00:03.04, start: 0.080000, bitrate: 192 kb/s", 3040000 },
        { "  Duration: 00:00:01.123456789, start: 0", 1123456 },
        { "  Duration: N/A, start: 0.000000, bitrate: N/A", std::nullopt },
        { "  Duration: 00:00:00.00, start: 0.000000", std::nullopt },
        { "  Stream #0:0: Video: flv1, yuv420p, 320x240, 25 fps", std::nullopt },
        { "", std::nullopt },
        // Only the input's own line, indented by two blanks, is a length; metadata lines
        // are indented deeper.
        { "Duration: 01:00:00.00", std::nullopt },
        { "   Duration: 01:00:00.00", std::nullopt },
        { "    Duration        : 00:00:05.00", std::nullopt },
        { "      DURATION        : 00:00:01.040000000", std::nullopt },
        // The hours are bounded; nothing beyond is a length, however it is written.
        { "  Duration: 100000:00:00.00, start: 0", 100000 * kHour },
        { "  Duration: 100000:59:59.99", 100001 * kHour - 10000 },
        { "  Duration: 100001:00:00.00", std::nullopt },
        { "  Duration: 2562047:47:16.85, start: 0", std::nullopt }, // the encoder's largest
        { "  Duration: 99999999999:00:00.00, start: 0.000000, bitrate: 1 kb/s", std::nullopt },
        { "  Duration: 99999999999999999999999999:00:00.00", std::nullopt },
        { "  Duration: 0000000000000000000000001:00:00.00", kHour },
        // Malformed clocks.
        { "  Duration: 00:60:00.00", std::nullopt },
        { "  Duration: 00:00:60.00", std::nullopt },
        { "  Duration: 00:001:00.00", std::nullopt },
        { "  Duration: -00:00:01.00", std::nullopt },
        { "  Duration: 00:00:01.", std::nullopt },
        { "  Duration: 00:00:01.5x", std::nullopt },
        { "  Duration: :00:01", std::nullopt },
        { "  Duration: 00:01", std::nullopt },
        { "  Duration: +1:00:00.00", std::nullopt },
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(durationFromLine(c.line), c.microseconds) << c.line;
}

TEST(ConversionProgress, ReadsEveryFormOfTheOutputTime)
{
    // The largest time read is one microsecond below 100001 hours: 100001 * 3600000000 - 1 =
    // 360003599999999, and one more is already refused. Small negative times become 0, but a
    // negative number of enormous size is refused like a positive one.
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
        // Times up to the bound on the hours are read; larger ones are no reading at all.
        { "out_time_us=360003599999999", 100001 * kHour - 1 },
        { "out_time_ms=360000000000000", 100000 * kHour },
        { "out_time=100000:59:59.999999", 100001 * kHour - 1 },
        { "out_time_us=360003600000000", std::nullopt },
        { "out_time_us=9223372036854775807", std::nullopt },
        { "out_time_ms=99999999999999999999999999999", std::nullopt },
        { "out_time_us=-9223372036854775808", std::nullopt },
        { "out_time=2562047:47:16.854775", std::nullopt },
        { "out_time=99999999999:00:00.000000", std::nullopt },
        { "out_time_us=12abc", std::nullopt },
        { "out_time_us=+5", std::nullopt },
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(outTimeFromLine(c.line), c.microseconds) << c.line;
}

// Standard error of the encoder converting an FLV whose metadata carry "Duration" lines of
// their own: a tag named Duration, a value with a line break, and a tag whose name holds a
// line break and a whole forged line. Cut from what ffmpeg 5.1 writes for such a file.
const std::vector<QByteArray> kEncoderErrorWithMetadata = {
    "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers",
    "  built with gcc 12 (Debian 12.2.0-14+deb12u1)",
    "  libavformat    59. 27.100 / 59. 27.100",
    "Input #0, flv, from '20261215-100001.flv':",
    "  Metadata:",
    "    Duration        : 99999999999:00:00.00",
    "    title           : a",
    "                    :   Duration: 99999999999:00:00.00, start: 0",
    "    a",
    "  Duration: 99999999999:00:00.00, start: 0.000000, bitrate: 1 kb/s",
    "  x: y",
    "    encoder         : Lavf59.27.100",
    "  Duration: 00:00:01.07, start: 0.000000, bitrate: 447 kb/s",
    "  Stream #0:0: Audio: mp3, 22050 Hz, mono, fltp, 32 kb/s",
    "  Stream #0:1: Video: flv1, yuv420p, 320x240, 200 kb/s, 25 fps, 25 tbr, 1k tbn",
    "    Metadata:",
    "      Duration        : 00:00:00.01",
    "Stream mapping:",
    "  Stream #0:1 -> #0:0 (flv1 (flv) -> mpeg1video (native))",
    "Press [q] to stop, [?] for help",
    "Output #0, mpeg, to '20261215-100001.mpeg':",
    "  Metadata:",
    "    Duration        : 99999999999:00:00.00",
    "    encoder         : Lavf59.27.100",
    "  Stream #0:0: Video: mpeg1video, yuv420p(tv, progressive), 160x120, q=2-31, 200 kb/s",
};

// Each case ends with the same output time, so the percentage reveals which length was taken: half
// a second is 50 % of one second and 25 % of two, and no percentage means no length was accepted.
TEST(ConversionProgress, OnlyTheInputsOwnDurationLineCounts)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> errorLines;
        std::optional<int> percent; // after an output time of 0.5 s
    };
    // In the first case the forged line is indented exactly like the real one and comes earlier.
    // Its hours are beyond the bound, so it gives no length and the later 1.07 s still counts:
    // 500000 * 100 / 1070000 = 46.7, rounded down to 46. With two valid lengths, 50 shows that the
    // one-second line held; ten seconds would have given 5.
    const Case cases[] = {
        { "metadata with Duration lines of their own", kEncoderErrorWithMetadata, 46 },
        { "a Duration line before the input's section",
            { "  Duration: 00:00:00.10",
                "Input #0, flv, from 'T.flv':", "  Duration: 00:00:02.00, start: 0.000000" },
            25 },
        { "no input section at all", { "  Duration: 00:00:01.00" }, std::nullopt },
        { "an unknown length is not replaced by the output's",
            { "Input #0, flv, from 'T.flv':", "  Duration: N/A, start: 0.000000",
                "Output #0, mpeg, to 'T.mpeg':", "  Duration: 00:00:01.00" },
            std::nullopt },
        { "another input's length does not count",
            { "Input #1, flv, from 'U.flv':", "  Duration: 00:00:01.00" }, std::nullopt },
        { "the first length decides",
            { "Input #0, flv, from 'T.flv':", "  Duration: 00:00:01.00",
                "  Duration: 00:00:10.00" },
            50 },
        { "a length beyond the bound gives no percentage",
            { "Input #0, flv, from 'T.flv':", "  Duration: 99999999999:00:00.00, start: 0" },
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, because the section and length it has read carry over from
        // line to line.
        ConversionProgress progress;
        for (const QByteArray& line : c.errorLines)
            progress.readErrorLine(line);
        progress.readOutputLine("out_time_us=500000");
        EXPECT_EQ(progress.percent(), c.percent);
    }
}

TEST(ConversionProgress, PercentIsTheOutputTimeOverTheInputLength)
{
    struct Case {
        std::vector<QByteArray> errorLines;
        std::vector<QByteArray> outputLines;
        std::optional<int> percent;
        // Expected true only where the output holds progress=end; reaching 100 % does not set it.
        bool ended;
    };
    const QByteArray input("Input #0, flv, from '20261215-100001.flv':");
    const QByteArray tenSeconds("  Duration: 00:00:10.00, start: 0.000000, bitrate: 9 kb/s");
    // This is 360003599990000 microseconds, close to the upper bound. Times 100 that is about
    // 3.6e16, still well inside a qint64.
    const QByteArray longest("  Duration: 100000:59:59.99, start: 0.000000");
    // Just 10000 microseconds: against the largest readable time the share is some 3.6e12 percent,
    // beyond an int, so the value has to be limited to 100 before it is narrowed.
    const QByteArray shortest("  Duration: 00:00:00.01, start: 0.000000");
    // 9960000 of 10000000 is 99.6 % and would show 99, which is why the end of the run gives 100
    // by itself. For the longest length, 36000359999999 lies just above a tenth of it and so gives
    // 10.
    const Case cases[] = {
        { { input, tenSeconds }, { "frame=1", "out_time_us=4200000", "progress=continue" }, 42,
            false },
        { { input, tenSeconds }, {}, 0, false },
        // The latest report counts, whichever form it has.
        { { input, tenSeconds }, { "out_time_us=9000000", "out_time=00:00:02.500000" }, 25, false },
        // The last frame may end a little after the input's stated length.
        { { input, tenSeconds }, { "out_time_us=10040000", "progress=end" }, 100, true },
        // The last frame may also end short of it (and the share is rounded down): the
        // encoder's end is the whole.
        { { input, tenSeconds }, { "out_time_us=9960000", "progress=end" }, 100, true },
        { { input, "  Duration: N/A, start: 0.000000" }, { "out_time_us=5000000", "progress=end" },
            std::nullopt, true },
        { {}, { "out_time_us=5000000" }, std::nullopt, false },
        // A time too large to be read leaves the last reading as it was.
        { { input, tenSeconds }, { "out_time_us=4200000", "out_time_us=9223372036854775807" }, 42,
            false },
        { { input, tenSeconds }, { "out_time=99999999999:00:00.000000" }, 0, false },
        // The extremes that are read give a percentage without overflowing.
        { { input, shortest }, { "out_time_us=360003599999999" }, 100, false },
        { { input, longest }, { "out_time_us=360003599999999" }, 100, false },
        { { input, longest }, { "out_time_us=36000359999999" }, 10, false },
        { { input, longest }, { "out_time_us=1" }, 0, false },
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
    // versionsOf returns one comma-separated string with a text per language. A text with a comma
    // of its own would be split in two and change the count checked below.
    const QStringList converting
        = QString::fromUtf8(platform::versionsOf(platform::Text::Converting))
              .split(QLatin1Char(','));
    ASSERT_EQ(converting.size(), 5);
    // The expected literal is in two parts because a hex escape takes in every hex digit that
    // follows: the e of the word would otherwise become part of \xA7. The percent sign stands
    // before the number, as in the download's percentages.
    EXPECT_EQ(convertingStatus(converting.first(), 42),
        QString::fromUtf8("\xC3\xA7"
                          "evriliyor.. %42"));
    for (const QString& text : converting) {
        EXPECT_EQ(convertingStatus(text, std::nullopt), text);
        for (const std::optional<int> percent : { std::optional<int>(), std::optional<int>(0),
                 std::optional<int>(7), std::optional<int>(100) }) {
            const QString status = convertingStatus(text, percent);
            // A converting row whose status passed this test would be taken for one that is yet to
            // start.
            EXPECT_FALSE(queue::downloadlist::isWaitingStatus(status)) << status.toStdString();
        }
    }
}

// Output and errors are collected apart, so each is checked in its own order; how the two streams
// interleave is left open.
TEST(ChildLineReaders, HandOverEachStreamLineByLine)
{
    struct Case {
        const char* script;
        QList<QByteArray> output;
        QList<QByteArray> errors;
    };
    // Both \n and \r\n end a line and are removed, a last line without an end is still handed over
    // (the c), and empty lines arrive as empty entries. Backslashes are doubled so that printf
    // expands them.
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
    // head supplies zero bytes and tr turns them into x, which makes a line of known size; its
    // line end comes only with the printf.
    const platform::ChildOutcome outcome = platform::runChildWithEvents("/bin/sh",
        { "-c", "head -c 300000 /dev/zero | tr '\\0' x; printf '\\nend\\n'" }, 10000, readers);
    EXPECT_TRUE(outcome.succeeded());
    // The 3 is the length of end. Line ends are not counted, so an exact total shows that no byte
    // was lost or handed over twice at the cuts.
    EXPECT_EQ(total, 300000 + 3);
    // This tests something only while the bound is below 300000; a larger bound needs a longer
    // line in the script.
    EXPECT_LE(longest, platform::kMaxChildLineBytes);
    EXPECT_EQ(tail, QList<QByteArray>({ "end" }));
}

} // namespace
