// SPDX-License-Identifier: GPL-3.0-or-later
// The services the program's main hands the window: the window and its helpers call every
// part without looking whether it is there, so a part left out would end the program at its
// first use.

#include "app/Services.h"

#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/RegistryView.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(DesktopServices, EveryPartIsTheMachinesOwn)
{
    platform::HeldMessageBoxes boxes;
    const app::Services services = app::desktopServices(boxes);
    EXPECT_EQ(services.programFolder, platform::programFolder());
    EXPECT_EQ(services.messageBoxes, &boxes);
    EXPECT_TRUE(services.timeOfDay);
    EXPECT_TRUE(services.connectedState);
    EXPECT_TRUE(services.diskSpace);
    EXPECT_TRUE(services.openInShell);
    EXPECT_TRUE(services.openFile);
    ASSERT_NE(services.proxySettings, nullptr);
    EXPECT_TRUE(services.proxySettings->hasKey(
        platform::HKEY_CURRENT_USER, platform::internetSettingsKey()));
    EXPECT_TRUE(services.pageFetch.resolver);
    EXPECT_EQ(services.pageFetch.timeoutMs, lookup::LCWinsock::kDefaultConnectTimeoutMs);
    EXPECT_EQ(services.pageFetch.clock, &platform::WaitClock::system());
}

} // namespace
