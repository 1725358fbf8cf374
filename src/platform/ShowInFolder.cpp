// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShowInFolder.h"

#include <QFileInfo>
#include <QUrl>

namespace platform {

QString fileUri(const QString& nativePath)
{
    return QString::fromLatin1(QUrl::fromLocalFile(nativePath).toEncoded(QUrl::FullyEncoded));
}

void showInFolder(FileManagerService* fileManager,
    const std::function<bool(const QString& nativeFolder)>& openFolder, const QString& nativeFile,
    std::function<void(bool shown)> done)
{
    const QString folder = QFileInfo(nativeFile).absolutePath();
    if (!fileManager) {
        done(openFolder && openFolder(folder));
        return;
    }
    // The answer may come after the caller has gone on; everything it needs is copied.
    fileManager->showItems(
        { fileUri(nativeFile) }, [openFolder, folder, done = std::move(done)](bool shown) {
            done(shown || (openFolder && openFolder(folder)));
        });
}

} // namespace platform
