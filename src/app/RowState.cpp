// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RowState.h"

#include "platform/Texts.h"
#include "queue/ListRow.h"

namespace app {

namespace {

bool isOneOf(platform::Text text, const QString& status)
{
    for (int index = 0; index < platform::kLanguageCount; ++index)
        if (status == platform::translated(text, index))
            return true;
    return false;
}

} // namespace

bool isFinishedStatus(const QString& status)
{
    return queue::downloadlist::isFinishedStatus(status);
}

bool isCancelledStatus(const QString& status)
{
    return isOneOf(platform::Text::Cancelled, status);
}

bool isFailedStatus(const QString& status)
{
    // A failure is the word of its language, a blank and the reason.
    for (int index = 0; index < platform::kLanguageCount; ++index) {
        const QString word = platform::translated(platform::Text::Failed, index);
        if (status.startsWith(word + QLatin1Char(' ')))
            return true;
    }
    return false;
}

RowState rowState(const QString& status, bool running)
{
    if (running)
        return RowState::Running;
    if (isFinishedStatus(status))
        return RowState::Finished;
    if (isCancelledStatus(status))
        return RowState::Cancelled;
    if (isFailedStatus(status))
        return RowState::Failed;
    // The waiting text of any language, or the empty status of a row just appended: the
    // queue's own test.
    if (queue::downloadlist::isWaitingStatus(status))
        return RowState::Waiting;
    return RowState::Other;
}

} // namespace app
