// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LowestRate.h"
#include "platform/InternetTransfer.h"
#include "platform/TransferRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using platform::InternetTransfer;
using platform::LowestRate;

// The byte count of a stream at a moment, in milliseconds from the start of its body.
using Timeline = std::function<long long(long long ms)>;

// Runs a watch over a timeline the way the transfer runs it, one look per slice; the moment
// it first falls short, or nothing when it never does within `spanMs`.
std::optional<long long> firstShortfall(LowestRate rate, const Timeline& bytesAt, long long spanMs)
{
    rate.restart(bytesAt(0));
    for (long long t = rate.sliceMs(); t <= spanMs; t += rate.sliceMs())
        if (rate.fellShort(bytesAt(t)))
            return t;
    return std::nullopt;
}

// The two watches of a transfer with the bounds it has by default: silence and trickle.
LowestRate defaultSilence()
{
    return LowestRate(
        InternetTransfer::kDefaultStallTimeoutMs, platform::TransferRequest::kStallBytes, 4);
}
LowestRate defaultTrickle()
{
    return LowestRate(
        InternetTransfer::kDefaultLowestRateWindowMs, InternetTransfer::kDefaultLowestRateBytes, 5);
}

constexpr long long kSecond = 1000;
constexpr long long kMinute = 60 * kSecond;
constexpr long long kKiB = 1024;

// With the bounds a download has, a server that goes quiet now and then passes, and one that
// only trickles or stops does not, within the window that says so.
TEST(LowestRate, TheDefaultBoundsTellATrickleFromASlowServer)
{
    struct Case {
        const char* name;
        Timeline bytesAt;
        std::optional<long long> silenceAfterAtMost; // nothing: the silence watch never fires
        std::optional<long long> trickleAfterAtMost; // nothing: the trickle watch never fires
    };
    const Case cases[] = {
        { "100 KiB, then 45 s of silence, three times over, then 100 KiB a second",
            [](long long t) {
                if (t < 135 * kSecond)
                    return (t / (45 * kSecond) + 1) * 100 * kKiB;
                return 300 * kKiB + (t - 135 * kSecond) / kSecond * 100 * kKiB;
            },
            std::nullopt, std::nullopt },
        { "100 KiB every 45 s, for ever",
            [](long long t) { return (t / (45 * kSecond) + 1) * 100 * kKiB; }, std::nullopt,
            std::nullopt },
        { "1,100 bytes every 50 s", [](long long t) { return (t / (50 * kSecond) + 1) * 1100; },
            std::nullopt, 5 * kMinute + defaultTrickle().sliceMs() },
        { "1 KiB a second, steady, just at the lowest rate",
            [](long long t) { return t / kSecond * kKiB + kKiB; }, std::nullopt, std::nullopt },
        { "half a KiB a second", [](long long t) { return t / kSecond * 512; }, std::nullopt,
            5 * kMinute + defaultTrickle().sliceMs() },
        { "1 MiB, then nothing", [](long long) { return 1024 * kKiB; },
            kMinute + defaultSilence().sliceMs(), 5 * kMinute + defaultTrickle().sliceMs() },
    };
    const long long span = 30 * kMinute;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<long long> silence = firstShortfall(defaultSilence(), c.bytesAt, span);
        const std::optional<long long> trickle = firstShortfall(defaultTrickle(), c.bytesAt, span);
        EXPECT_EQ(silence.has_value(), c.silenceAfterAtMost.has_value());
        if (silence && c.silenceAfterAtMost) {
            EXPECT_LE(*silence, *c.silenceAfterAtMost);
        }
        EXPECT_EQ(trickle.has_value(), c.trickleAfterAtMost.has_value());
        if (trickle && c.trickleAfterAtMost) {
            EXPECT_LE(*trickle, *c.trickleAfterAtMost);
        }
    }
}

TEST(LowestRate, NothingIsJudgedBeforeAWholeWindowAndARestartBeginsAgain)
{
    LowestRate rate(1000, 100, 4);
    EXPECT_EQ(rate.sliceMs(), 250);
    rate.restart(0);
    EXPECT_FALSE(rate.fellShort(0));
    EXPECT_FALSE(rate.fellShort(0));
    EXPECT_FALSE(rate.fellShort(0));
    EXPECT_TRUE(rate.fellShort(99)) << "a whole window brought 99 bytes";
    rate.restart(99);
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_FALSE(rate.fellShort(99));
    EXPECT_FALSE(rate.fellShort(199)) << "100 bytes in the window after the restart";
    // The window slides on: the 100 bytes stay in it for three more slices, then leave it.
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_FALSE(rate.fellShort(199)) << slice;
    EXPECT_TRUE(rate.fellShort(199));
}

} // namespace
