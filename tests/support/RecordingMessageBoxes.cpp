#include "support/RecordingMessageBoxes.h"

namespace support {

namespace {
RecordingMessageBoxes* currentBoxes = nullptr;
}

RecordingMessageBoxes::RecordingMessageBoxes()
{
    currentBoxes = this;
}

RecordingMessageBoxes::~RecordingMessageBoxes()
{
    if (currentBoxes == this)
        currentBoxes = nullptr;
}

RecordingMessageBoxes& RecordingMessageBoxes::current()
{
    return *currentBoxes;
}

} // namespace support
