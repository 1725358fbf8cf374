// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz program shares: a check that ends the run with a message (libFuzzer then
// keeps the input that broke it), a reader that takes the choices of a run from the front of
// its input, and a set-up that keeps the program away from the real home folder and its
// message boxes quiet.

#include "platform/MessageBoxes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Takes small choices from the front of the input; what is left is the text under test.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }

    // One byte (0 when the input is used up).
    std::uint8_t byte()
    {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++;
    }
    // Up to `count` bytes, fewer at the end.
    QByteArray bytes(std::size_t count)
    {
        const std::size_t taken = count < size_ ? count : size_;
        QByteArray piece(reinterpret_cast<const char*>(data_), static_cast<qsizetype>(taken));
        data_ += taken;
        size_ -= taken;
        return piece;
    }
    QByteArray rest() { return bytes(size_); }
    std::size_t left() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Boxes raised by the code under test are counted, never shown or logged.
class SilentMessageBoxes : public platform::MessageBoxes {
public:
    void show(const QString&, platform::BoxIcon, const QString&) override { ++shown; }
    int shown = 0;
};

// The boxes every fuzz program hands to the code it drives.
inline SilentMessageBoxes& silentBoxes()
{
    static SilentMessageBoxes boxes;
    return boxes;
}

// HOME and the XDG folders in a fresh temporary folder (removed at the end), no proxy.
// Called once, from LLVMFuzzerInitialize.
inline void setUpEnvironment()
{
    static char home[] = "/tmp/tarnic-fuzz-XXXXXX";
    if (!mkdtemp(home))
        std::abort();
    std::atexit([] { std::filesystem::remove_all(home); });
    const QByteArray path(home);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
             "ALL_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(name);
}

} // namespace fuzz
