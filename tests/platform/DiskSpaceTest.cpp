// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskSpace.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kGiB = 1024 * kMiB;

TEST(DiskSpace, TheMarginIsTheLargerOf64MiBAndOnePerCent)
{
    const struct {
        qint64 total;
        qint64 margin;
    } cases[] = {
        { 0, 64 * kMiB },
        { 100 * kMiB, 64 * kMiB },
        { 6400 * kMiB, 64 * kMiB },
        { 6500 * kMiB, 65 * kMiB },
        { 1024 * kGiB, 1024 * kGiB / 100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::diskMargin(c.total), c.margin) << c.total;
}

TEST(DiskSpace, WhatMayBeWrittenIsTheFreeSpaceLessTheMargin)
{
    EXPECT_EQ(platform::writableBytes(std::nullopt), std::nullopt);
    const struct {
        qint64 available;
        qint64 total;
        qint64 writable;
    } cases[] = {
        { 80 * kMiB, 100 * kMiB, 16 * kMiB },
        { 64 * kMiB, 100 * kMiB, 0 },
        { 10 * kMiB, 100 * kMiB, 0 },
        { 500 * kGiB, 1000 * kGiB, 490 * kGiB },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::writableBytes(platform::DiskSpace { c.available, c.total }), c.writable)
            << c.available << " of " << c.total;
}

TEST(DiskSpace, TheMachinesReadingOfAFolderAndOfNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::optional<platform::DiskSpace> space = platform::diskSpaceOf(dir.path());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->total, 0);
    EXPECT_GE(space->available, 0);
    EXPECT_LE(space->available, space->total);
    EXPECT_FALSE(platform::diskSpaceOf(dir.path() + "/missing/folder").has_value());
}

} // namespace
