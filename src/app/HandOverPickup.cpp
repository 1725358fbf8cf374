#include "app/HandOverPickup.h"

#include "app/Module1.h"
#include "app/SideLinks.h"

#include <QFile>
#include <QFileInfo>

HandOverPickup::HandOverPickup(std::function<void(const QString&)> setReplyText,
    std::function<void(const QString&)> addlist, std::function<bool(const QString&)> remove)
    : setReplyText_(std::move(setReplyText))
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
    // A message box of the read runs its own event loop, in which the next tick arrives;
    // it must not read the same file again underneath the box.
    if (reading_)
        return;

    const QString path = SideLinks::handOverFile();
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

    reading_ = true;
    setReplyText_(Module1::ReadFileText(path));
    if (!remove(path) && QFileInfo::exists(path))
        stuck_ = identity;
    reading_ = false;

    // Runs after the file is gone: the entry may start a download and hand control to the
    // event loop for a long time, and a newer hand-over must be picked up meanwhile.
    addlist_(QStringLiteral("web"));
}
