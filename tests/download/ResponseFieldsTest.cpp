// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/ResponseFields.h"

#include <gtest/gtest.h>

#include <optional>

using namespace download;

namespace {

// Checks the two readers of numeric response fields, contentLength and contentRangeFirst, against
// tables of raw header text. Both suites share one row type: the field text goes to the reader and
// the result is compared with an optional number, where nullopt means the text must be rejected.
// The rows cover accepted spellings as well as the limits at which a reader has to give up.
struct NumberCase {
    const char* name;
    QString value;
    std::optional<qint64> number;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.name;
}

// A NUL inside a plain literal would end the text when it is converted from const char*, so the
// character is inserted between two separate parts. withNul("12", "34") has five characters.
QString withNul(const char* before, const char* after)
{
    return QLatin1String(before) + QChar(0) + QLatin1String(after);
}

class ContentLengthTest : public ::testing::TestWithParam<NumberCase> { };

TEST_P(ContentLengthTest, ReadsOnlyAWholeDecimalNumber)
{
    EXPECT_EQ(download::contentLength(GetParam().value), GetParam().number);
}

// The limit rows differ by one: 9223372036854775807 still fits qint64, while the next number must
// give nullopt and not a wrapped value. Row names become test names, so they must be unique within
// the suite and free of blanks.
INSTANTIATE_TEST_SUITE_P(Values, ContentLengthTest,
    ::testing::Values(NumberCase { "Plain", "1048576", 1048576 },
        NumberCase { "BlanksAroundAndSign", "  +42 ", 42 },
        NumberCase { "LargestOf64Bits", "9223372036854775807", Q_INT64_C(9223372036854775807) },
        NumberCase { "BeyondGivesNothing", "9223372036854775808", std::nullopt },
        NumberCase { "Empty", "", std::nullopt }, NumberCase { "Hex", "0x10", std::nullopt },
        NumberCase { "TrailingText", "12 bytes", std::nullopt },
        // A NUL would end the number for Qt's reader, which then took "12" for the whole.
        NumberCase { "NulInside", withNul("12", "34"), std::nullopt },
        NumberCase { "NulAtTheEnd", withNul("12", ""), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

class ContentRangeTest : public ::testing::TestWithParam<NumberCase> { };

TEST_P(ContentRangeTest, ReadsTheFirstByteOfTheRange)
{
    EXPECT_EQ(download::contentRangeFirst(GetParam().value), GetParam().number);
}

// The number runs from the unit to the dash, which must be present: "bytes 4096-8191/8192" gives
// 4096, "bytes 4096" gives nothing.
INSTANTIATE_TEST_SUITE_P(Values, ContentRangeTest,
    ::testing::Values(NumberCase { "Plain", "bytes 4096-8191/8192", 4096 },
        NumberCase { "UnitInCapitals", "BYTES 0-1/2", 0 },
        NumberCase { "BlanksAroundFirst", "bytes  7 -9/10", 7 },
        NumberCase { "NoDash", "bytes 4096", std::nullopt },
        NumberCase { "OtherUnit", "items 1-2/3", std::nullopt },
        NumberCase { "Unsatisfied", "bytes */8192", std::nullopt },
        NumberCase { "NulInsideFirst", withNul("bytes 4090", "junk-1/2"), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
