#include "queue/MoveIntoPlace.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

namespace {

constexpr qint64 kCopyBlockBytes = 1024 * 1024;

bool copyThroughSaveFile(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    while (!input.atEnd()) {
        block = input.read(kCopyBlockBytes);
        if (block.isEmpty() || output.write(block) != block.size()) {
            output.cancelWriting();
            break;
        }
    }
    if (input.error() != QFileDevice::NoError)
        output.cancelWriting();
    // On a cancelled or failed write, commit removes its temporary file and leaves the
    // target alone.
    return output.commit();
}

} // namespace

bool moveIntoPlace(const QString& source, const QString& target)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData())
        == 0)
        return true;
    if (errno != EXDEV)
        return false;
    return copyThroughSaveFile(source, target);
}
