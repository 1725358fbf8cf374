// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowRowCommands.h"

#include "app/DownloadListView.h"
#include "app/Languages.h"
#include "app/frmMain2.h"
#include "queue/DownloadList.h"
#include "queue/DownloadQueue.h"
#include "queue/ListRow.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

RowState WindowRowCommands::stateOf(int row) const
{
    const DownloadList list(window_.MSFlexGrid1->grid());
    if (row < 1 || row >= list.Rows())
        return RowState::Other;
    return rowState(list.status(row), window_.downloadQueue().runningRow() == row);
}

void WindowRowCommands::cancelRow(int row)
{
    const RowState state = stateOf(row);
    if (state == RowState::Waiting || state == RowState::Running)
        window_.downloadQueue().cancelRow(row);
}

void WindowRowCommands::tryRowAgain(int row)
{
    const RowState state = stateOf(row);
    if (state == RowState::Failed || state == RowState::Cancelled)
        window_.downloadQueue().tryAgain(row);
}

QString WindowRowCommands::videoOf(int row) const
{
    if (stateOf(row) != RowState::Finished)
        return QString();
    const QString video = DownloadList(window_.MSFlexGrid1->grid()).targetOf(row);
    if (!QFileInfo(video).isFile()) {
        showOnStatusLine(languages::kVideoMissingTexts);
        return QString();
    }
    return video;
}

void WindowRowCommands::openVideo(int row)
{
    const QString video = videoOf(row);
    if (!video.isEmpty() && !window_.services().openInShell(video))
        showOnStatusLine(languages::kLinkNotOpenedTexts);
}

void WindowRowCommands::showInFolder(int row)
{
    const QString video = videoOf(row);
    if (video.isEmpty())
        return;
    // The file manager may answer after a while; by then the window may be gone.
    QPointer<frmMain2> window(&window_);
    window_.services().showInFolder(video, [this, window](bool shown) {
        if (!shown && window)
            showOnStatusLine(languages::kLinkNotOpenedTexts);
    });
}

void WindowRowCommands::copyPageAddress(int row)
{
    const DownloadList list(window_.MSFlexGrid1->grid());
    if (row < 1 || row >= list.Rows())
        return;
    QGuiApplication::clipboard()->setText(
        list.TextMatrix(row, downloadlist::ColPageAddress).trimmed());
}

void WindowRowCommands::showOnStatusLine(const char* table) const
{
    window_.lblStatus->setText(
        languages::itemgetir(QString::fromUtf8(table), window_.languageIndex));
    window_.Picture2->show();
}
