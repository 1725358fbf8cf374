// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowRowCommands.h"

#include "app/DownloadListView.h"
#include "queue/DownloadList.h"
#include "queue/DownloadQueue.h"
#include "queue/ListRow.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

namespace app {

// Works out a row's state from the list and the queue's running row, and lets it decide which
// commands run. Cancelling and trying again test it before calling the queue; the two video
// commands go through videoOf, which tests it and then looks for the file. No state is stored, so
// these commands judge the row as it is when called.
RowState WindowRowCommands::stateOf(int row) const
{
    const queue::DownloadList list(parts_.MSFlexGrid1.grid());
    // With 5 rows, 1 to 4 pass; 0 and 5 give Other, and no status is read for them.
    if (row < 1 || row >= list.Rows())
        return RowState::Other;
    return rowState(list.status(row), parts_.queue.runningRow() == row);
}

void WindowRowCommands::cancelRow(int row)
{
    const RowState state = stateOf(row);
    if (state == RowState::Waiting || state == RowState::Running)
        parts_.queue.cancelRow(row);
}

void WindowRowCommands::tryRowAgain(int row)
{
    const RowState state = stateOf(row);
    if (state == RowState::Failed || state == RowState::Cancelled)
        parts_.queue.tryAgain(row);
}

QString WindowRowCommands::videoOf(int row) const
{
    // A row that is not finished gives an empty result without a message.
    if (stateOf(row) != RowState::Finished)
        return QString();
    const QString video = queue::DownloadList(parts_.MSFlexGrid1.grid()).targetOf(row);
    if (!QFileInfo(video).isFile()) {
        showOnStatusLine(platform::Text::VideoMissing);
        return QString();
    }
    return video;
}

void WindowRowCommands::openVideo(int row)
{
    const QString video = videoOf(row);
    // The empty test comes first, so videoOf's message is not overwritten and the opener gets no
    // empty path.
    if (!video.isEmpty() && !parts_.services.openInShell(video))
        showOnStatusLine(platform::Text::LinkNotOpened);
}

void WindowRowCommands::showInFolder(int row)
{
    const QString video = videoOf(row);
    if (video.isEmpty())
        return;
    // The file manager may answer after a while; by then the window may be gone, and its
    // status line, which goes with it, tells.
    QPointer<QLabel> statusLine(&parts_.lblStatus);
    parts_.services.showInFolder(video, [this, statusLine](bool shown) {
        if (!shown && statusLine)
            showOnStatusLine(platform::Text::LinkNotOpened);
    });
}

void WindowRowCommands::copyPageAddress(int row)
{
    const queue::DownloadList list(parts_.MSFlexGrid1.grid());
    // Only the range matters here: the address can be copied whatever the row's state.
    if (row < 1 || row >= list.Rows())
        return;
    QGuiApplication::clipboard()->setText(
        list.TextMatrix(row, queue::downloadlist::ColPageAddress).trimmed());
}

void WindowRowCommands::showOnStatusLine(platform::Text text) const
{
    parts_.lblStatus.setText(platform::translated(text, parts_.fields.languageIndex));
    // The label sits in this panel, so its text stays unseen while the panel is hidden.
    parts_.Picture2.show();
}

} // namespace app
