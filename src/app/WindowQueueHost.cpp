// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowQueueHost.h"

#include "app/DownloadListView.h"
#include "app/FailureTexts.h"
#include "app/Languages.h"
#include "app/frmMain2.h"
#include "progressbar/widgets/XP_ProgressBar.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

QString WindowQueueHost::convertingText() const
{
    return window_.convertingText;
}

QString WindowQueueHost::finishedText() const
{
    return window_.finishedText;
}

QString WindowQueueHost::failedText(const RowFailure& failure) const
{
    return languages::failureStatus(window_.failedText, failure, window_.languageIndex);
}

QString WindowQueueHost::resumingText() const
{
    return languages::itemgetir(
        QString::fromUtf8(languages::kResumingTexts), window_.languageIndex);
}

QString WindowQueueHost::waitingText() const
{
    return window_.waitingText;
}

QString WindowQueueHost::cancelledText() const
{
    return languages::itemgetir(
        QString::fromUtf8(languages::kCancelledTexts), window_.languageIndex);
}

void WindowQueueHost::bekle(int n)
{
    window_.bekle(n);
}

void WindowQueueHost::showProgress(int percent)
{
    window_.XP_ProgressBar1->setValue(percent);
}

void WindowQueueHost::showRowStarting(int row)
{
    window_.MSFlexGrid1->showRow(row);
}

QChar WindowQueueHost::decimalSign() const
{
    return languages::decimalSign(window_.languageIndex);
}

void WindowQueueHost::putUp(std::optional<Shown>& slot, const QString& text)
{
    // Put up again over itself, the message keeps what the panel was before the first time.
    if (!slot || window_.lblStatus->text() != slot->text)
        slot = Shown { text, window_.Picture2->isHidden() };
    slot->text = text;
    window_.lblStatus->setText(text);
    window_.Picture2->show();
}

void WindowQueueHost::takeDown(std::optional<Shown>& slot)
{
    if (!slot)
        return;
    const Shown shown = *slot;
    slot.reset();
    // Anything written since (a search's word) stays, and so does the panel then.
    if (shown.text.isEmpty() || window_.lblStatus->text() != shown.text)
        return;
    window_.lblStatus->clear();
    // The panel uncovers the option row only for a found video that waits to be added: it
    // was hidden by a successful search, and no entry has taken the video since.
    if (shown.panelWasHidden && window_.Command1->isEnabled())
        window_.Picture2->hide();
}

void WindowQueueHost::showEncoderMissing(bool missing)
{
    if (missing) {
        putUp(encoderWarning_,
            languages::itemgetir(
                QString::fromUtf8(languages::kEncoderMissingTexts), window_.languageIndex));
        return;
    }
    // Once the encoder is there, the warning goes; anything else on the status line (a
    // search's word) stays.
    takeDown(encoderWarning_);
}

void WindowQueueHost::showFailure(const RowFailure& failure)
{
    // A missing encoder has its own warning on the status line already, which says more.
    if (failure.kind == FailureKind::NoEncoder)
        return;
    putUp(failure_, languages::failureMessage(window_.failedText, failure, window_.languageIndex));
}

void WindowQueueHost::hideFailure()
{
    takeDown(failure_);
}
