// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A file that was never a plain one (a folder, a pipe) cannot be locked.
constexpr int kNotAPlainFile = -1;

void writeProcessNumber(int fd)
{
    const QByteArray text = QByteArray::number(qint64(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString SingleInstance::lockFolder()
{
    // Read here rather than through QStandardPaths: without the variable Qt would make a
    // folder of its own in the shared temporary folder.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() && isUsersOwn(runtime))
        return QDir::cleanPath(runtime);
    const QString data = userDataFolder();
    return isUsableProgramFolder(data) ? data : QString();
}

SingleInstance::SingleInstance(const QString& name)
{
    const QString folder = lockFolder();
    if (folder.isEmpty()) {
        std::fprintf(stderr,
            "tarnic: no folder of the user's own holds the lock (set XDG_RUNTIME_DIR or "
            "XDG_DATA_HOME to one); starting anyway\n");
        return;
    }
    path_ = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    // A copy that ends between our open and our lock removes the name: the lock then guards
    // a file nobody finds, and the next try opens the new one. A few tries are plenty.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (tryLock())
            break;
    }
    if (held() || anotherCopyRuns_)
        return;
    std::fprintf(stderr, "tarnic: the lock %s could not be taken (%s); starting anyway\n",
        QFile::encodeName(path_).constData(),
        error_ == kNotAPlainFile ? "not a plain file" : std::strerror(error_));
}

bool SingleInstance::tryLock()
{
    const QByteArray native = QFile::encodeName(path_);
    // Never through a link, and never stalled by a pipe planted at the name.
    const int fd
        = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = errno;
        return true;
    }
    struct stat opened { };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error_ = kNotAPlainFile;
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        anotherCopyRuns_ = errno == EWOULDBLOCK;
        ::close(fd);
        return true;
    }
    struct stat named { };
    if (::lstat(native.constData(), &named) != 0 || !sameFile(opened, named)) {
        ::close(fd);
        return false;
    }
    writeProcessNumber(fd);
    fd_ = fd;
    return true;
}

SingleInstance::~SingleInstance()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so a copy starting now either sees the lock or a new file.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

} // namespace platform
