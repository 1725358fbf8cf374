// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ByteRing.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace {

using platform::ByteRing;

// What releaseTaken hands over, span by span.
struct Spans {
    QList<QByteArray> seen;
    bool accept = true;
    bool operator()(const char* data, std::size_t count)
    {
        seen << QByteArray(data, static_cast<qsizetype>(count));
        return accept;
    }
};

// Bytes taken where they lie come out in order, in one span or, where they run over the
// ring's end, in two; an untaken tail is read first next; an emptied ring starts again at
// its beginning, so what comes next lies in one span.
TEST(ByteRing, TakenBytesAreHandedOverInOrderAcrossTheEnd)
{
    ByteRing ring(8);
    ring.write("abcdef", 6);
    EXPECT_EQ(ring.takeInPlace(4), 4u);
    EXPECT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring.space(), 2u) << "taken bytes keep their room until released";
    Spans first;
    EXPECT_TRUE(ring.releaseTaken(first));
    EXPECT_EQ(first.seen, QList<QByteArray>({ "abcd" }));
    EXPECT_EQ(ring.space(), 6u);

    ring.write("ghijk", 5); // "gh" at the end, "ijk" from the start
    EXPECT_EQ(ring.takeInPlace(100), 7u) << "no more than there is";
    Spans wrapped;
    EXPECT_TRUE(ring.releaseTaken(wrapped));
    EXPECT_EQ(wrapped.seen, QList<QByteArray>({ "efgh", "ijk" }));
    EXPECT_TRUE(ring.empty());

    ring.write("12345678", 8);
    EXPECT_EQ(ring.takeInPlace(5), 5u);
    ring.untake(2);
    EXPECT_EQ(ring.taken(), 3u);
    Spans whole;
    EXPECT_TRUE(ring.releaseTaken(whole));
    EXPECT_EQ(whole.seen, QList<QByteArray>({ "123" })) << "one span after the restart";
    QByteArray rest;
    ring.readInto(rest, 100);
    EXPECT_EQ(rest, "45678") << "the untaken bytes come first";
}

// A refused span ends the hand-over: the rest is not offered, the bytes go all the same, and
// the answer says so.
TEST(ByteRing, ARefusedSpanEndsTheHandOverAndFreesTheRoom)
{
    ByteRing ring(8);
    ring.write("abcdef", 6);
    ring.takeInPlace(4);
    Spans first;
    ASSERT_TRUE(ring.releaseTaken(first));
    ring.write("ghijkl", 6); // "ef" and "gh" up to the end, "ijkl" from the start
    ring.takeInPlace(7);
    Spans refusing;
    refusing.accept = false;
    EXPECT_FALSE(ring.releaseTaken(refusing));
    EXPECT_EQ(refusing.seen, QList<QByteArray>({ "efgh" }));
    EXPECT_EQ(ring.taken(), 0u);
    EXPECT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring.space(), 7u);
    QByteArray rest;
    ring.readInto(rest, 8);
    EXPECT_EQ(rest, "l");
}

} // namespace
