// SPDX-License-Identifier: GPL-3.0-or-later
// A row's state as its commands see it, told from its status text in any of the five
// languages, whichever language the window speaks now.

#include "app/RowState.h"

#include "app/FailureTexts.h"
#include "platform/Texts.h"
#include "queue/ListRow.h"

#include <gtest/gtest.h>

using namespace app;
using namespace queue;

namespace {

QString item(platform::Text text, int index)
{
    return platform::translated(text, index);
}

const char* nameOf(RowState state)
{
    switch (state) {
    case RowState::Waiting:
        return "waiting";
    case RowState::Running:
        return "running";
    case RowState::Finished:
        return "finished";
    case RowState::Failed:
        return "failed";
    case RowState::Cancelled:
        return "cancelled";
    case RowState::Other:
        return "other";
    }
    return "?";
}

TEST(RowState, ToldByTheStatusInEveryLanguage)
{
    struct Case {
        QString status;
        bool running;
        RowState state;
    };
    std::vector<Case> cases = {
        { QString(), false, RowState::Waiting }, // just appended
        { QStringLiteral("%42"), false, RowState::Other },
        { queue::downloadlist::readyText(), false, RowState::Other },
        // The queue's row in progress, whatever it reads.
        { QStringLiteral("%42"), true, RowState::Running },
        { QStringLiteral("bekliyor"), true, RowState::Running },
        { QStringLiteral("Bitti."), true, RowState::Running },
        // A part of a text is not the text.
        { QStringLiteral("Bitti"), false, RowState::Other },
        { QStringLiteral("bekli"), false, RowState::Waiting }, // the waiting test's own rule
        { QStringLiteral("Hata!"), false, RowState::Other }, // a failure always gives its reason
        { QStringLiteral("Cancelled"), false, RowState::Other },
    };
    for (int i = 0; i < platform::kLanguageCount; ++i) {
        cases.push_back({ item(platform::Text::Waiting, i), false, RowState::Waiting });
        cases.push_back({ item(platform::Text::Converting, i), false, RowState::Other });
        cases.push_back({ item(platform::Text::Resuming, i), false, RowState::Other });
        cases.push_back({ item(platform::Text::Finished, i), false, RowState::Finished });
        cases.push_back({ item(platform::Text::Cancelled, i), false, RowState::Cancelled });
        cases.push_back({ app::languages::failureStatus(item(platform::Text::Failed, i),
                              { FailureKind::ServerRefused, 404 }, i),
            false, RowState::Failed });
        cases.push_back({ app::languages::failureStatus(
                              item(platform::Text::Failed, i), { FailureKind::CopyFailed }, i),
            false, RowState::Failed });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString() + (c.running ? " (running)" : ""));
        EXPECT_STREQ(nameOf(rowState(c.status, c.running)), nameOf(c.state));
    }
}

} // namespace
