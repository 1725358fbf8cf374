// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Whether a file or folder is the user's own: owned by this user (the effective user id)
// and writable by neither its group nor others. A folder that somebody else may write in can
// hold a planted program, link or pipe at any moment, so nothing in it is trusted. A link is
// judged by itself, not by what it points at. False when the path cannot be examined.
bool isUsersOwn(const QString& path);

// Opens an existing file for reading without following a link in its last component and
// without blocking (a FIFO or device opened this way never stalls the open), then checks the
// descriptor itself with fstat: only a plain file of at most maxBytes is accepted. Checking
// the open descriptor instead of the name leaves no gap between the check and the read.
struct PlainFileRead {
    bool ok = false;
    bool missing = false; // nothing at that name
    QByteArray bytes;
};
PlainFileRead readPlainFile(const QString& path, qint64 maxBytes);

// Opens an existing file for reading in the same way (no link followed, no blocking, the
// descriptor checked by fstat to be a plain file), for a reader with rules of its own about
// size and errors. Returns the descriptor, set back to blocking reads (close it, or hand it
// to QFile with AutoCloseHandle), or -1.
int openPlainFileForReading(const QString& path);

// Opens a file for writing without following a link in its last component and without
// blocking, and accepts the descriptor only when fstat shows a plain file. With truncate the
// file is created or emptied, otherwise it is opened for appending and must already exist.
// Returns the descriptor (close it, or hand it to QFile with AutoCloseHandle), or -1.
int openPlainFileForWriting(const QString& path, bool truncate);

// Removes a file's name at once, as QFile::remove does (a link goes as the link itself), and
// leaves giving its room back to a helper thread: a file of hundreds of megabytes takes tens
// of milliseconds to free, which whoever removes it would otherwise wait for. False, with
// nothing removed, when the name cannot be removed.
bool removeFreeingLater(const QString& path);

} // namespace platform
