// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLog.h"

#include "download/DownLoad.h"
#include "platform/PropertyBag.h"

#include <functional>

#include <gtest/gtest.h>

using namespace download;

namespace {

// Checks the settings side of the download control with no transfer started: what it holds when
// created, how a write is stored and announced, how settings travel through a property bag, and
// what resizing, pausing and cancelling leave behind. Each test builds its own control, so nothing
// carries over and the tests may run in any order. The starting values tie the rest together: a
// setting equal to its default is left out of the bag, and a name absent from the bag reads back
// as that default. Changing a default therefore also changes what an already saved bag loads as.
TEST(DownLoadControl, StartsWithItsInitialValues)
{
    DownLoad control;
    EXPECT_EQ(control.URL(), DownLoadControl::defaultURL());
    EXPECT_TRUE(control.URL().startsWith("http://"));
    EXPECT_EQ(control.SaveLocation(), QString("C:\\File1.tmp"));
    EXPECT_EQ(control.CHUNK(), 1024);
    EXPECT_FALSE(control.KeepType());
    EXPECT_FALSE(control.OnlineCheck());
    EXPECT_FALSE(control.PromptOverwrite());
    EXPECT_EQ(control.ROLLBACK(), 0);
    EXPECT_EQ(control.Filesize(), 0);
    EXPECT_FALSE(control.FileExists());
    EXPECT_FALSE(control.ResumeSupported());
    EXPECT_FALSE(control.AResume());
    EXPECT_FALSE(control.Connected());
    EXPECT_FALSE(control.InDL());
    EXPECT_FALSE(control.CCancel());
    EXPECT_FALSE(control.CPause());
    EXPECT_EQ(control.Width(), 480);
    EXPECT_EQ(control.Height(), 480);
}

// One row per writable property. The read-back is a predicate, so rows of different value types
// share one table. The announced name is kept apart from the row name because they can differ: URL
// is announced as "Url".
struct WriterCase {
    const char* name;
    std::function<void(DownLoadControl&)> write;
    std::function<bool(const DownLoadControl&)> readsBack;
    const char* notifiedAs;
};

class PropertyWriterTest : public ::testing::TestWithParam<WriterCase> { };

TEST_P(PropertyWriterTest, StoresTheValueAndNotifiesByName)
{
    DownLoad control;
    // Connected before the write, and compared as a whole list afterwards, so a second notice for
    // one write fails as surely as a missing or misspelt one.
    QStringList changed;
    QObject::connect(&control, &DownLoadControl::PropertyChanged,
        [&changed](const QString& name) { changed << name; });
    GetParam().write(control);
    EXPECT_TRUE(GetParam().readsBack(control));
    EXPECT_EQ(changed, QStringList({ GetParam().notifiedAs }));
}

// The last argument turns the row name into the test name, so a new row needs a unique name made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Writers, PropertyWriterTest,
    ::testing::Values(WriterCase { "URL", [](auto& c) { c.setURL("http://h/x.flv"); },
                          [](const auto& c) { return c.URL() == "http://h/x.flv"; }, "Url" },
        // The writers check nothing: a chunk size of 0 is kept as given.
        WriterCase { "CHUNK", [](auto& c) { c.setCHUNK(0); },
            [](const auto& c) { return c.CHUNK() == 0; }, "CHUNK" },
        WriterCase { "SaveLocation", [](auto& c) { c.setSaveLocation("C:\\a.flv"); },
            [](const auto& c) { return c.SaveLocation() == "C:\\a.flv"; }, "SaveLocation" },
        WriterCase { "KeepType", [](auto& c) { c.setKeepType(true); },
            [](const auto& c) { return c.KeepType(); }, "KeepType" },
        WriterCase { "OnlineCheck", [](auto& c) { c.setOnlineCheck(true); },
            [](const auto& c) { return c.OnlineCheck(); }, "OnlineCheck" },
        WriterCase { "PromptOverwrite", [](auto& c) { c.setPromptOverwrite(true); },
            [](const auto& c) { return c.PromptOverwrite(); }, "PromptOverwrite" },
        WriterCase { "ROLLBACK", [](auto& c) { c.setROLLBACK(-7); },
            [](const auto& c) { return c.ROLLBACK() == -7; }, "ROLLBACK" }),
    [](const auto& info) { return std::string(info.param.name); });

// The setters run in another order than the names come out, which shows that WriteProperties sets
// the order and not the history of writes. ROLLBACK is given 3, away from its default of 0, and
// still has no entry.
TEST(DownLoadStorage, StoresOnlyValuesThatDifferFromTheirDefaultsInTheFixedOrder)
{
    DownLoad control;
    platform::PropertyBag untouched;
    control.WriteProperties(untouched);
    EXPECT_TRUE(untouched.isEmpty());

    control.setPromptOverwrite(true);
    control.setSaveLocation("C:\\x.flv");
    control.setURL("http://h/v.flv");
    control.setCHUNK(2048);
    control.setKeepType(true);
    control.setOnlineCheck(true);
    control.setROLLBACK(3);
    platform::PropertyBag bag;
    control.WriteProperties(bag);
    EXPECT_EQ(bag.names(),
        QStringList(
            { "URL", "CHUNK", "SaveLocation", "KeepType", "OnlineCheck", "PromptOverwrite" }));

    // A fresh control starts with the defaults, so the changed values it shows after reading can
    // have come from the bag alone.
    DownLoad loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.URL(), QString("http://h/v.flv"));
    EXPECT_EQ(loaded.CHUNK(), 2048);
    EXPECT_EQ(loaded.SaveLocation(), QString("C:\\x.flv"));
    EXPECT_TRUE(loaded.KeepType());
    EXPECT_TRUE(loaded.OnlineCheck());
    EXPECT_TRUE(loaded.PromptOverwrite());
    EXPECT_EQ(loaded.ROLLBACK(), 0) << "ROLLBACK is not stored";
}

// The same bag is written twice: 512 puts a CHUNK entry in, and 1024, the default, has to take it
// out again. Merely skipping defaults would leave the stale 512 to be loaded next time.
TEST(DownLoadStorage, ValueSetBackToItsDefaultLeavesTheLayout)
{
    DownLoad control;
    platform::PropertyBag bag;
    control.setCHUNK(512);
    control.WriteProperties(bag);
    ASSERT_TRUE(bag.contains("CHUNK"));
    control.setCHUNK(1024);
    control.WriteProperties(bag);
    EXPECT_FALSE(bag.contains("CHUNK"));
}

TEST(DownLoadStorage, MissingKeysGiveDefaultsAndNamesIgnoreLetterCase)
{
    // Values away from the defaults come first, because reading must reset what the bag lacks:
    // CHUNK goes from 77 to 1024 instead of staying at 77.
    DownLoad control;
    control.setURL("http://old/x");
    control.setCHUNK(77);
    control.setKeepType(true);
    platform::PropertyBag bag;
    bag.WriteProperty("promptoverwrite", true);
    bag.WriteProperty("savelocation", "C:\\y.flv");
    control.ReadProperties(bag);
    EXPECT_EQ(control.URL(), DownLoadControl::defaultURL());
    EXPECT_EQ(control.CHUNK(), 1024);
    EXPECT_EQ(control.SaveLocation(), QString("C:\\y.flv"));
    EXPECT_FALSE(control.KeepType());
    EXPECT_TRUE(control.PromptOverwrite());
}

TEST(DownLoadStorage, ChunkThatIsNoNumberLoadsAsTheDefault)
{
    DownLoad control;
    platform::PropertyBag bag;
    // This is the text the property page's chunk box starts with. It has no numeric value, so
    // loading falls back to 1024 without failing.
    bag.WriteProperty("CHUNK", "Select Chunk Size*");
    control.ReadProperties(bag);
    EXPECT_EQ(control.CHUNK(), 1024);
}

TEST(DownLoadControl, AnyResizeGives480By480Twips)
{
    DownLoad control;
    // Neither argument has any effect on the result, whether far above 480 or far below it.
    control.resize(9000, 15);
    EXPECT_EQ(control.Width(), 480);
    EXPECT_EQ(control.Height(), 480);
}

TEST(DownLoadControl, CancelAndPauseOnlySetFlagsAndReport)
{
    DownLoad control;
    EventLog log;
    log.attach(control);

    control.Pause(true);
    EXPECT_TRUE(control.CPause());
    EXPECT_TRUE(log.lines.isEmpty()) << "a pause request raises nothing by itself";

    // Asking for a pause is silent, but each release is reported, even the second one that finds
    // nothing to release. Cancelling afterwards adds its own line and leaves the pause flag
    // cleared.
    control.Pause(false);
    control.Pause(false); // also when no pause is in force
    control.Cancel();
    EXPECT_FALSE(control.CPause());
    EXPECT_TRUE(control.CCancel());
    EXPECT_EQ(log.lines,
        QStringList({ "StatusChange: Unpausing", "StatusChange: Unpausing",
            "StatusChange: Cancelling.." }));
}

TEST(DownLoadControl, TagIsKeptForTheHost)
{
    DownLoad control;
    control.setTag("3");
    EXPECT_EQ(control.Tag(), QString("3"));
}

} // namespace
