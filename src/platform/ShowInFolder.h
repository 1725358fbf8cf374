// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// A file manager that can be asked to show files selected in their folder. The desktop's is
// reached over the session bus; tests hand in their own.
class FileManagerService {
public:
    virtual ~FileManagerService() = default;
    // Asks for the files (file URIs) to be shown. `done` runs exactly once, later or at once,
    // with true when the file manager took the request and false when there is none or it
    // refused. Nothing waits for the answer.
    virtual void showItems(const QStringList& fileUris, std::function<void(bool shown)> done) = 0;
};

// The file URI of a native path, every byte outside the unreserved set percent-encoded, as
// file managers expect it ("/home/a/Videolarım/x y.mpeg" gives
// "file:///home/a/Videolar%C4%B1m/x%20y.mpeg").
QString fileUri(const QString& nativePath);

// Shows the file selected in its folder through the file manager, or, where there is none or
// it refuses, opens the folder with `openFolder` (a native path). `done` gets whether either
// worked. Without a file manager (null) the folder is opened at once.
void showInFolder(FileManagerService* fileManager,
    const std::function<bool(const QString& nativeFolder)>& openFolder, const QString& nativeFile,
    std::function<void(bool shown)> done);

} // namespace platform
