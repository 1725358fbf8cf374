// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilePlacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Turns the errno of a failed rename or link into a Placement. The choice matters to
// placeWithoutReplacing: Unsupported alone sends it on to the link, while each other value is its
// final answer.
Placement placementOfError(int error)
{
    switch (error) {
    case EEXIST:
    case ENOTEMPTY: // a folder of that name
        return Placement::NameTaken;
    case EXDEV:
        return Placement::OtherFileSystem;
    case EINVAL: // the file system knows no RENAME_NOREPLACE
    case ENOSYS:
    case EOPNOTSUPP:
    case EPERM: // no hard links on this file system (FAT)
        return Placement::Unsupported;
    default:
        return Placement::Failed;
    }
}

} // namespace

Placement renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return Placement::Placed;
    return placementOfError(errno);
}

// The new name exists before the old one goes, so the file is never without a name, even if the
// program ends between the two calls.
Placement linkWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) != 0)
        return placementOfError(errno);
    ::unlink(source.constData());
    return Placement::Placed;
}

Placement placeWithoutReplacing(const QString& from, const QString& to)
{
    const Placement renamed = renameWithoutReplacing(from, to);
    // A rename that fails with EEXIST gives NameTaken and ends here; one that fails with EINVAL
    // gives Unsupported and goes on to link().
    if (renamed != Placement::Unsupported)
        return renamed;
    return linkWithoutReplacing(from, to);
}

} // namespace platform
