// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowQueueHost.h"

#include "app/DownloadListView.h"
#include "app/FailureTexts.h"
#include "app/Languages.h"
#include "app/frmMain2.h"
#include "progressbar/widgets/XP_ProgressBar.h"

#include <QFrame>
#include <QLabel>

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

void WindowQueueHost::showEncoderMissing(bool missing)
{
    const QString table = QString::fromUtf8(languages::kEncoderMissingTexts);
    if (missing) {
        window_.lblStatus->setText(languages::itemgetir(table, window_.languageIndex));
        window_.Picture2->show();
        return;
    }
    // Once the encoder is there, the warning goes, in whichever language it was written;
    // anything else on the status line (a search's word) stays.
    const QString shown = window_.lblStatus->text();
    for (int index = 0; index < languages::kLanguageCount; ++index) {
        if (!shown.isEmpty() && shown == languages::itemgetir(table, index)) {
            window_.lblStatus->clear();
            window_.Picture2->hide();
            return;
        }
    }
}

void WindowQueueHost::showFailure(const RowFailure& failure)
{
    // A missing encoder has its own warning on the status line already, which says more.
    if (failure.kind == FailureKind::NoEncoder)
        return;
    window_.lblStatus->setText(
        languages::failureMessage(window_.failedText, failure, window_.languageIndex));
    window_.Picture2->show();
}
