// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowQueueHost.h"

#include "app/DownloadListView.h"
#include "app/FailureTexts.h"
#include "app/Languages.h"
#include "platform/Texts.h"
#include "progressbar/widgets/XP_ProgressBar.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace app {

QString WindowQueueHost::convertingText() const
{
    return parts_.fields.convertingText;
}

QString WindowQueueHost::finishedText() const
{
    return parts_.fields.finishedText;
}

QString WindowQueueHost::failedText(const queue::RowFailure& failure) const
{
    return languages::failureStatus(parts_.fields.failedText, failure, parts_.fields.languageIndex);
}

QString WindowQueueHost::resumingText() const
{
    return platform::translated(platform::Text::Resuming, parts_.fields.languageIndex);
}

QString WindowQueueHost::waitingText() const
{
    return parts_.fields.waitingText;
}

QString WindowQueueHost::cancelledText() const
{
    return platform::translated(platform::Text::Cancelled, parts_.fields.languageIndex);
}

void WindowQueueHost::bekle(int n)
{
    parts_.bekle(n);
}

void WindowQueueHost::showProgress(int percent)
{
    parts_.XP_ProgressBar1.setValue(percent);
}

void WindowQueueHost::showRowStarting(int row)
{
    parts_.MSFlexGrid1.showRow(row);
}

QChar WindowQueueHost::decimalSign() const
{
    return languages::decimalSign(parts_.fields.languageIndex);
}

void WindowQueueHost::putUp(std::optional<Shown>& slot, const QString& text)
{
    // Put up again over itself, the message keeps what the panel was before the first time.
    if (!slot || parts_.lblStatus.text() != slot->text)
        slot = Shown { text, parts_.Picture2.isHidden() };
    slot->text = text;
    parts_.lblStatus.setText(text);
    parts_.Picture2.show();
}

void WindowQueueHost::takeDown(std::optional<Shown>& slot)
{
    if (!slot)
        return;
    const Shown shown = *slot;
    slot.reset();
    // Anything written since (a search's word) stays, and so does the panel then.
    if (shown.text.isEmpty() || parts_.lblStatus.text() != shown.text)
        return;
    parts_.lblStatus.clear();
    // The panel uncovers the option row only for a found video that waits to be added: it
    // was hidden by a successful search, and no entry has taken the video since.
    if (shown.panelWasHidden && parts_.Command1.isEnabled())
        parts_.Picture2.hide();
}

void WindowQueueHost::showEncoderMissing(bool missing)
{
    if (missing) {
        putUp(encoderWarning_,
            platform::translated(platform::Text::EncoderMissing, parts_.fields.languageIndex));
        return;
    }
    // Once the encoder is there, the warning goes; anything else on the status line (a
    // search's word) stays.
    takeDown(encoderWarning_);
}

void WindowQueueHost::showFailure(const queue::RowFailure& failure)
{
    // A missing encoder has its own warning on the status line already, which says more.
    if (failure.kind == queue::FailureKind::NoEncoder)
        return;
    putUp(failure_,
        languages::failureMessage(parts_.fields.failedText, failure, parts_.fields.languageIndex));
}

void WindowQueueHost::hideFailure()
{
    takeDown(failure_);
}

} // namespace app
