// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OwnFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

int openNoFollow(const QString& path, int flags, mode_t mode = 0)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool isPlainFile(int fd, struct stat& info)
{
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The descriptor was opened without blocking only so that opening a FIFO cannot hang; a
// plain file is then read and written in the ordinary, blocking way.
void makeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

} // namespace

bool isUsersOwn(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

PlainFileRead readPlainFile(const QString& path, qint64 maxBytes)
{
    PlainFileRead result;
    const int fd = openNoFollow(path, O_RDONLY);
    if (fd < 0) {
        result.missing = errno == ENOENT;
        return result;
    }
    struct stat info { };
    if (!isPlainFile(fd, info) || info.st_size > maxBytes) {
        ::close(fd);
        return result;
    }
    makeBlocking(fd);
    // Read up to one byte past the limit: a file that grew after fstat is refused too.
    result.bytes.resize(qsizetype(info.st_size));
    qint64 filled = 0;
    for (;;) {
        if (filled == result.bytes.size()) {
            if (filled > maxBytes)
                break;
            result.bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, filled + 4096)));
        }
        const ssize_t got
            = ::read(fd, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            result.ok = got == 0;
            break;
        }
        filled += got;
    }
    ::close(fd);
    if (filled > maxBytes)
        result.ok = false;
    result.bytes.resize(qsizetype(filled));
    if (!result.ok)
        result.bytes.clear();
    return result;
}

int openPlainFileForReading(const QString& path)
{
    const int fd = openNoFollow(path, O_RDONLY);
    if (fd < 0)
        return -1;
    struct stat info { };
    if (!isPlainFile(fd, info)) {
        ::close(fd);
        return -1;
    }
    makeBlocking(fd);
    return fd;
}

int openPlainFileForWriting(const QString& path, bool truncate)
{
    const int flags = truncate ? (O_WRONLY | O_CREAT | O_TRUNC) : (O_WRONLY | O_APPEND);
    // O_TRUNC is only applied once the descriptor is known to be a plain file: truncating
    // first would empty whatever the name turned out to be. So open without it and truncate
    // after the check.
    const int fd = openNoFollow(path, flags & ~O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    struct stat info { };
    if (!isPlainFile(fd, info) || (truncate && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    makeBlocking(fd);
    return fd;
}

bool removeFreeingLater(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Held open, the file keeps its room after its name goes: the room is freed when the
    // last descriptor closes, which the helper does. A link or anything but a plain file is
    // removed here as it is.
    int held = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info { };
    if (held >= 0 && (::fstat(held, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(held);
        held = -1;
    }
    if (::unlink(name.constData()) != 0) {
        if (held >= 0)
            ::close(held);
        return false;
    }
    if (held < 0)
        return true;
    try {
        std::thread([held] { ::close(held); }).detach();
    } catch (const std::system_error&) {
        ::close(held); // no thread to be had: the room is freed here after all
    }
    return true;
}

} // namespace platform
