// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's own output as the conversion reads it: lines of its standard error (the
// input's "Duration:" line among them) and of its "-progress" output, read one at a time
// through the public per-line calls. Each line's first byte says which stream it came from.

#include "FuzzSupport.h"

#include "queue/ConversionProgress.h"

using namespace queue;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ConversionProgress progress;
    bool known = false;
    bool ended = false;
    // The encoder ends its progress lines with "\n" and rewrites its status line with "\r".
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line.isEmpty())
            continue;
        if (line.at(0) & 1)
            progress.readOutputLine(line.mid(1));
        else
            progress.readErrorLine(line.mid(1));

        const std::optional<int> percent = progress.percent();
        FUZZ_CHECK(!percent || (*percent >= 0 && *percent <= 100));
        // The input's length, once read, is kept; so is the encoder's end.
        FUZZ_CHECK(percent || !known);
        FUZZ_CHECK(progress.ended() || !ended);
        known = percent.has_value();
        ended = progress.ended();
    }
    return 0;
}
