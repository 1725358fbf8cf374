// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOverPickup.h"

#include "platform/MessageBoxes.h"

#include <QFile>
#include <QFileInfo>

namespace app {

HandOverPickup::HandOverPickup(QString file, platform::MessageBoxes& boxes,
    Module1::FileOpener openFile, std::function<void(const QString&)> setReplyText,
    std::function<void(const QString&)> addlist, std::function<bool(const QString&)> remove)
    : file_(std::move(file))
    , boxes_(boxes)
    , openFile_(std::move(openFile))
    , setReplyText_(std::move(setReplyText))
    , addlist_(std::move(addlist))
    , remover_(std::move(remove))
{
}

bool HandOverPickup::remove(const QString& path)
{
    if (remover_)
        return remover_(path);
    return QFile::remove(path);
}

void HandOverPickup::Run()
{
    const QString& path = file_;
    const QFileInfo info(path);
    // A link does not count either: it would hand over whatever file it leads to.
    if (!info.isFile() || info.isSymLink() || info.isHidden()) {
        stuck_.reset();
        return;
    }
    const FileIdentity identity { info.size(), info.lastModified() };
    if (stuck_ && *stuck_ == identity)
        return;
    stuck_.reset();

    // A box of the read is shown once the tick is over, so no event loop of its own runs
    // inside the tick.
    platform::HeldMessageBoxes held;
    const QString text = Module1::ReadFileText(path, held, openFile_);
    std::vector<platform::HeldBox> boxes = std::move(held.boxes);
    if (!remove(path) && QFileInfo::exists(path))
        stuck_ = identity;

    // The rest runs from a posted call, after the tick has returned: the entry runs a pass
    // of the event loop and may start a download that holds control for a long time, and a
    // box waits until it is closed. Meanwhile the timer goes on ticking, and a newer
    // hand-over is picked up and entered with its own text.
    QMetaObject::invokeMethod(
        &postTarget_,
        [this, text, boxes = std::move(boxes)] {
            platform::showHeldBoxes(boxes_, boxes);
            setReplyText_(text);
            addlist_(QStringLiteral("web"));
        },
        Qt::QueuedConnection);
}

} // namespace app
