#pragma once

#include "platform/MessageBoxes.h"

#include <QString>
#include <vector>

namespace support {

// Records every message box instead of showing it. The test main installs one for the
// whole program; tests read it through RecordingMessageBoxes::current().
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

} // namespace support
