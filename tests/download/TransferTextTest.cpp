// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/TransferText.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace download;

namespace {

// Checks the texts shown for a running transfer: rate, time left and the target path that takes
// over the address's extension. Three table-driven suites pin the stateless functions row by row,
// mostly at the values where the unit or the rounding changes. The last test then feeds a single
// TransferTexts object a series of values and requires the same texts as those functions give.
struct RateCase {
    const char* name;
    double rate;
    const char* text;
};

class FormatRateTest : public ::testing::TestWithParam<RateCase> { };

// The C locale is passed explicitly so that the expected decimal point does not depend on the
// machine running the test.
TEST_P(FormatRateTest, GivesTheRateText)
{
    const RateCase& c = GetParam();
    EXPECT_EQ(download::FormatRate(c.rate, QLocale::c()).toStdString(), c.text);
}

// Byte rates round half to even, so 512.5 gives 512 but 513.5 gives 514. Kilobytes are the rate
// divided by 1024 with at most two decimals and no trailing zeros: 3000 / 1024 = 2.9297 reads
// 2.93, and 1048575 / 1024 = 1023.999 reads 1024 although it is still below the megabyte.
INSTANTIATE_TEST_SUITE_P(Rates, FormatRateTest,
    ::testing::Values(RateCase { "BytesRoundedDown", 512.4, "512 Bytes/S" },
        RateCase { "BytesHalfToEvenDown", 512.5, "512 Bytes/S" },
        RateCase { "BytesHalfToEvenUp", 513.5, "514 Bytes/S" }, RateCase { "Zero", 0, "0 Bytes/S" },
        RateCase { "HighestByteRate", 1023, "1023 Bytes/S" },
        RateCase { "GapJustAbove1023", 1023.01, "" }, RateCase { "GapJustBelow1024", 1023.99, "" },
        RateCase { "LowestKilobyteRate", 1024, "1 KB/S" },
        RateCase { "OneDecimal", 1536, "1.5 KB/S" }, RateCase { "WholeKilobytes", 2048, "2 KB/S" },
        RateCase { "TwoDecimals", 3000, "2.93 KB/S" },
        RateCase { "LeadingZeroDecimal", 1034.24, "1.01 KB/S" },
        RateCase { "HighestKilobyteRate", 1048575, "1024 KB/S" },
        RateCase { "AboveAMegabyte", 1048576, "" }, RateCase { "Negative", -30, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// 1536 / 1024 is 1.5, written with a comma in German.
TEST(FormatRate, UsesTheLocaleDecimalSeparator)
{
    EXPECT_EQ(download::FormatRate(1536, QLocale(QLocale::German)), QString("1,5 KB/S"));
}

struct TimeCase {
    const char* name;
    float seconds;
    const char* text;
};

class FormatTimeLeftTest : public ::testing::TestWithParam<TimeCase> { };

TEST_P(FormatTimeLeftTest, GivesTheTimeText)
{
    const TimeCase& c = GetParam();
    EXPECT_EQ(download::FormatTimeLeft(c.seconds).toStdString(), c.text);
}

// Rounding differs by form: 2.5 s alone gives 3, but the 30.5 s left over in 150.5 give 30. A
// value between 59 and 60 takes the hours form, where 59.5 s is 0.99 minutes and reads 1. For
// 1.0e7 s, 2777 hours leave 2800 s, or 46.7 minutes, which reads 47. At -150 s the hours go down
// to -1 while the minutes come from -2.5, rounded to the even -2.
INSTANTIATE_TEST_SUITE_P(Times, FormatTimeLeftTest,
    ::testing::Values(TimeCase { "Seconds", 42.3f, "42 saniye" },
        TimeCase { "SecondsHalfAwayFromZero", 2.5f, "3 saniye" },
        TimeCase { "Zero", 0.0f, "0 saniye" }, TimeCase { "LastSecondsValue", 59.0f, "59 saniye" },
        TimeCase { "GapBetween59And60", 59.5f, "0 saat 1 dakika" },
        TimeCase { "FirstMinutesValue", 60.0f, "1 dakika 0 saniye" },
        TimeCase { "MinutesAndSeconds", 125.0f, "2 dakika 5 saniye" },
        TimeCase { "MinuteSecondsHalfToEven", 150.5f, "2 dakika 30 saniye" },
        // The minutes are cut, the seconds rounded: 119.6 s reads 1 minute 0 s.
        TimeCase { "MinutesCutSecondsRounded", 119.6f, "1 dakika 0 saniye" },
        TimeCase { "LastMinutesValue", 3599.0f, "59 dakika 59 saniye" },
        TimeCase { "FirstHoursValue", 3600.0f, "1 saat 0 dakika" },
        TimeCase { "HoursAndMinutes", 3725.0f, "1 saat 2 dakika" },
        TimeCase { "NegativeHalfMinuteRoundsToEvenZero", -30.0f, "-1 saat 0 dakika" },
        TimeCase { "NegativeKeepsTheSignOfTheMinutes", -150.0f, "-1 saat -2 dakika" },
        TimeCase { "ManyHours", 1.0e7f, "2777 saat 47 dakika" }),
    [](const auto& info) { return std::string(info.param.name); });

struct KeepTypeCase {
    const char* name;
    const char* address;
    const char* path;
    const char* result; // nullptr: KeepTypePath fails
};

class KeepTypePathTest : public ::testing::TestWithParam<KeepTypeCase> { };

TEST_P(KeepTypePathTest, BuildsThePathOrFails)
{
    const KeepTypeCase& c = GetParam();
    const std::optional<QString> result = download::KeepTypePath(c.address, c.path);
    // A null expected text cannot be compared as a string, so this branch ends the test itself. An
    // unexpected path is printed to show what was built.
    if (!c.result) {
        EXPECT_FALSE(result.has_value()) << result.value_or(QString()).toStdString();
        return;
    }
    // ASSERT leaves the test here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toStdString(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Paths, KeepTypePathTest,
    ::testing::Values(KeepTypeCase { "ReplacesTheExtension", "http://host/video.flv",
                          "C:\\Videos\\clip.tmp", "C:\\Videos\\clip.flv" },
        KeepTypeCase { "LongerExtension", "http://host/a.mpeg", "C:\\Videos\\clip.tmp",
            "C:\\Videos\\clip.mpeg" },
        KeepTypeCase { "OnlyTheLastSixCharactersCount", "http://host/my.video.flv",
            "C:\\Videos\\clip.tmp", "C:\\Videos\\clip.flv" },
        // A path without a dot near its end contributes nothing: the result is the extension.
        KeepTypeCase { "PathWithoutDotGivesTheExtensionAlone", "http://host/video.flv",
            "C:\\Videos\\clip", "flv" },
        KeepTypeCase {
            "AddressWithoutDotFails", "http://host/video", "C:\\Videos\\clip.tmp", nullptr },
        KeepTypeCase {
            "ExtensionWithSlashFails", "http://h.x/ab", "C:\\Videos\\clip.tmp", nullptr },
        KeepTypeCase {
            "ExtensionWithBackslashFails", "http://host/v.f\\lv", "C:\\Videos\\clip.tmp", nullptr },
        KeepTypeCase { "ShortAddressFails", "a.flv", "C:\\Videos\\clip.tmp", nullptr },
        KeepTypeCase { "ShortPathFails", "http://host/video.flv", "c.tmp", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(TransferTexts, GiveTheSameTextsAsTheFormattersWhileValuesComeAndGo)
{
    // One object serves both loops, so a text wrongly carried over from an earlier value would
    // show up as a difference.
    download::TransferTexts texts;
    // Neighbours are chosen to share a text or just miss it: 1536 and 1540 both read 1.5 KB/S,
    // whereas 512.4 and 512.6 round to 512 and 513. Values outside the formatted ranges, -3 and
    // 2e6, sit between ordinary ones to check the return to normal.
    const double rates[] = { 0, 512.4, 512.6, 1023.5, 1536, 1540, 1536, -3, 2e6, 2048, 100 };
    for (double rate : rates)
        EXPECT_EQ(texts.rate(rate), download::FormatRate(rate)) << rate;
    // 42.3 and 42.4 share the text for 42 seconds, -30 comes twice in a row, and 0 returns after
    // other values.
    const float times[] = { 0.f, 42.3f, 42.4f, 125.f, 3725.f, -30.f, -30.f, 59.5f, 0.f, 1e7f };
    for (float time : times)
        EXPECT_EQ(texts.timeLeft(time), download::FormatTimeLeft(time)) << time;
}

} // namespace
