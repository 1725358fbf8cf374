// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    const char* commandLine;
    QStringList expected;
};

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    const SplitCase cases[] = {
        { "blanks separate", "ffmpeg -i a.flv  -s 320x240  b.mpeg",
            { "ffmpeg", "-i", "a.flv", "-s", "320x240", "b.mpeg" } },
        { "quotes group a path with blanks", "\"/opt/my tools/ffmpeg\" -i x",
            { "/opt/my tools/ffmpeg", "-i", "x" } },
        { "quotes inside an argument", "a\"b c\"d", { "ab cd" } },
        { "escaped quote", "a\\\"b", { "a\"b" } },
        { "backslashes not before a quote stay", "c:\\dir\\file", { "c:\\dir\\file" } },
        { "empty quoted argument", "a \"\" b", { "a", "", "b" } },
        { "tabs and trailing blanks", "\ta\t b  ", { "a", "b" } },
        { "shell characters are plain text", "echo a;rm -rf x|y",
            { "echo", "a;rm", "-rf", "x|y" } },
        { "nothing", "   ", {} },
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::splitCommandLine(QString::fromUtf8(c.commandLine)), c.expected);
    }
}

} // namespace
