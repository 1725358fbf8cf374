// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Module1.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class MessageBoxes;
}

namespace app {

// The link pick-up: another program hands a video page over by writing "videolink.txt"
// into the program folder. Each run reads the file and deletes it; then, from a posted call
// once the caller has returned to the event loop, shows any box the read raised, loads the
// text into the reply box and enters the page into the download list in web mode. The run
// itself never waits, so a timer's slot may call it.
class HandOverPickup {
public:
    // file is the hand-over file to look for; boxes shows the boxes of its read; openFile
    // opens it for the read; setReplyText replaces the whole text of the reply box; addlist
    // runs the list entry with the given argument; remove deletes the file read
    // (QFile::remove when empty), true when it did.
    HandOverPickup(QString file, platform::MessageBoxes& boxes, Module1::FileOpener openFile,
        std::function<void(const QString&)> setReplyText,
        std::function<void(const QString&)> addlist,
        std::function<bool(const QString&)> remove = {});

    // One pick-up: nothing when no hand-over file is there (hidden files and anything that
    // is not a plain file do not count). The posted rest is dropped with the pick-up.
    void Run();

    // A file that could not be deleted is picked up once, then left alone until it
    // changes (size or modification time) or goes away, so it is not entered again at
    // every tick.
    bool isHoldingStuckFile() const { return stuck_.has_value(); }

private:
    struct FileIdentity {
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const FileIdentity& other) const
        {
            return size == other.size && modified == other.modified;
        }
    };

    bool remove(const QString& path);

    const QString file_;
    platform::MessageBoxes& boxes_;
    const Module1::FileOpener openFile_;
    std::function<void(const QString&)> setReplyText_;
    std::function<void(const QString&)> addlist_;
    std::function<bool(const QString&)> remover_;
    std::optional<FileIdentity> stuck_;
    QObject postTarget_; // the posted rest of a run dies with it
};

} // namespace app
