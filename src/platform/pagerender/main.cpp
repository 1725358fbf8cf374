// SPDX-License-Identifier: GPL-3.0-or-later
// The page renderer: a child process of the browser pane. It reads one request on its
// standard input, lays the page out and writes the picture on its standard output; any
// other end (a malformed request, a crash, the bounds its parent set) leaves the pane
// without a picture. It never draws on a display, and it closes every file it inherited
// before it looks at the page, so a page that breaks it reaches no connection of the window.

#include "platform/PagePicture.h"
#include "platform/pagerender/PageLayout.h"

#include <QFile>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void closeInheritedFiles()
{
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
}

// Standard input up to one byte past the largest request.
QByteArray readRequest()
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= platform::PagePictureBounds::kLargestRequest) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

bool writeAll(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// The peak resident size of this program, from the kernel's own count for it.
void reportPeakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::fprintf(stderr, "%s\n", line.constData());
}

} // namespace

// With --peak-memory (for measurements only; the pane never passes it) the peak resident
// size goes to standard error at the end.
int main(int argc, char** argv)
{
    closeInheritedFiles();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const auto request = platform::decodePageRequest(readRequest());
    if (!request)
        return 2;
    const bool written
        = writeAll(platform::encodePagePicture(platform::pagerender::layOutPage(*request)));
    if (argc > 1 && qstrcmp(argv[1], "--peak-memory") == 0)
        reportPeakMemory();
    return written ? 0 : 3;
}
