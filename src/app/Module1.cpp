// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Module1.h"

#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace app {

namespace Module1 {

namespace {

// A numbered error as the module reports it: "Error <number>" and the description.
struct FileError {
    int number;
    const char* description;
};

constexpr FileError kOutOfMemory { 7, "Out of memory" };
constexpr FileError kBadFileNumber { 52, "Bad file name or number" };
constexpr FileError kFileNotFound { 53, "File not found" };
constexpr FileError kDeviceIoError { 57, "Device I/O error" };
constexpr FileError kPermissionDenied { 70, "Permission denied" };
constexpr FileError kPathAccessError { 75, "Path/File access error" };

// The error rule of one ReadFileText call: the first error is passed over and processing
// goes on with the next step; the second shows the "Error" box and ends the call.
class ErrorRule {
public:
    explicit ErrorRule(platform::MessageBoxes& boxes)
        : boxes_(boxes)
    {
    }

    // True when the call must end now.
    bool raise(const FileError& error)
    {
        if (++count_ == 1)
            return false;
        platform::MsgBox(boxes_,
            QStringLiteral("Error %1\r\n%2")
                .arg(error.number)
                .arg(QString::fromLatin1(error.description)),
            platform::BoxIcon::Critical, QStringLiteral("Error"));
        return true;
    }

private:
    platform::MessageBoxes& boxes_;
    int count_ = 0;
};

FileError openError(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return kFileNotFound;
    if (!info.isReadable())
        return kPermissionDenied;
    return kPathAccessError;
}

// Reads to the end of the file, but never more than `limit` bytes, so a file that is too
// large (or still growing) is told apart without being held whole.
QByteArray readAtMost(QFile& file, qint64 limit)
{
    QByteArray bytes;
    const qint64 known = file.size();
    if (known > 0)
        bytes.reserve(qsizetype(qMin(known + 1, limit)));
    char piece[64 * 1024];
    while (bytes.size() < limit) {
        const qint64 got = file.read(piece, qMin<qint64>(sizeof piece, limit - bytes.size()));
        if (got <= 0)
            break;
        bytes.append(piece, qsizetype(got));
    }
    return bytes;
}

} // namespace

bool FileIsPresent(const QString& path)
{
    // A directory or a special file has no length to read as a file's; opening a pipe would
    // even wait for a writer.
    return QFileInfo(platform::nativePath(path)).isFile();
}

QString ReadFileText(const QString& path, platform::MessageBoxes& boxes, const FileOpener& openFile)
{
    if (!FileIsPresent(path)) {
        platform::MsgBox(boxes,
            QStringLiteral("File not found. Check if the file is Currently exists."),
            platform::BoxIcon::Critical, QStringLiteral("Sorry"));
        return QString();
    }

    const QString native = platform::nativePath(path);
    ErrorRule rule(boxes);
    QString text;
    QFile file; // the module's one file number, closed on every way out

    // The presence check goes by the name and follows links; the file read is judged on its
    // own descriptor: a link is not followed, and a pipe or device put in the file's place
    // meanwhile is neither waited on nor read.
    const int fd = openFile(native);
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!file.isOpen()) {
        if (rule.raise(openError(native)))
            return text;
    }

    if (!file.isOpen()) {
        if (rule.raise(kBadFileNumber))
            return text;
    } else {
        // A file known to be too large is not read at all; one that grows while it is read
        // is stopped at the limit.
        QByteArray bytes;
        bool tooLarge = file.size() > kLargestReadableFile;
        if (!tooLarge) {
            bytes = readAtMost(file, kLargestReadableFile + 1);
            tooLarge = bytes.size() > kLargestReadableFile;
        }
        if (tooLarge) {
            file.close();
            if (rule.raise(kOutOfMemory))
                return text;
        } else if (file.error() != QFileDevice::NoError) {
            file.close();
            if (rule.raise(kDeviceIoError))
                return text;
        } else {
            text = platform::decodeSystemText(bytes);
        }
    }
    file.close();
    return text;
}

} // namespace Module1

} // namespace app
