// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cstdio>

namespace platform {

namespace {

const char* lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::PermissionError:
        return "the folder may not be written";
    case QLockFile::LockFailedError:
        return "held by another copy";
    case QLockFile::NoError:
        return "no error";
    case QLockFile::UnknownError:
        break;
    }
    return "unknown error";
}

} // namespace

QString SingleInstance::lockFolder()
{
    // Read here rather than through QStandardPaths: without the variable Qt would make a
    // folder of its own in the shared temporary folder.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() && isUsersOwn(runtime))
        return QDir::cleanPath(runtime);
    return userDataFolder();
}

SingleInstance::SingleInstance(const QString& name)
{
    path_ = lockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
    lock_ = std::make_unique<QLockFile>(path_);
    // A lock left by a crashed copy is taken over: QLockFile checks whether its owner lives.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
    if (held_)
        return;
    anotherCopyRuns_ = lock_->error() == QLockFile::LockFailedError;
    if (!anotherCopyRuns_)
        std::fprintf(stderr, "tarnic: the lock %s could not be taken (%s); starting anyway\n",
            QFile::encodeName(path_).constData(), lockErrorText(lock_->error()));
}

SingleInstance::~SingleInstance() = default;

} // namespace platform
