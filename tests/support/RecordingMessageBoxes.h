// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBoxes.h"

#include <QString>
#include <vector>

class QEventLoop;

namespace support {

// Records every message box instead of showing it. The test main makes one for the whole
// program; tests hand it to what they test and read it through
// RecordingMessageBoxes::current().
class RecordingMessageBoxes : public platform::MessageBoxes {
public:
    struct Box {
        QString text;
        platform::BoxIcon icon;
        QString title;
    };

    RecordingMessageBoxes();
    ~RecordingMessageBoxes() override;

    void show(const QString& text, platform::BoxIcon icon, const QString& title) override
    {
        boxes.push_back({ text, icon, title });
    }

    static RecordingMessageBoxes& current();

    std::vector<Box> boxes;
};

// Boxes that wait as modal ones do: each is recorded and then runs an event loop of its own
// until close() is called (typically from a timer or an event of the test) or the bound
// passes. A test hands them to what it tests.
class WaitingMessageBoxes : public platform::MessageBoxes {
public:
    explicit WaitingMessageBoxes(int boundMilliseconds = 5000)
        : boundMilliseconds_(boundMilliseconds)
    {
    }

    void show(const QString& text, platform::BoxIcon icon, const QString& title) override;
    bool isOpen() const { return open_ != nullptr; }
    // Closes the box that is open (the innermost one); nothing when none is.
    void close();

    std::vector<RecordingMessageBoxes::Box> boxes;
    int closedAtBound = 0; // boxes that nobody closed

private:
    const int boundMilliseconds_;
    QEventLoop* open_ = nullptr;
};

} // namespace support
