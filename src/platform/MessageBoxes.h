#pragma once

#include <QString>

namespace platform {

enum class BoxIcon { Information, Critical, Warning };

// Message boxes go through this interface, so the logic that raises them needs no widgets
// and tests can replace them: a modal box must never block a test. The program's main
// installs the modal boxes (platform/ModalMessageBoxes.h); until something is installed, a
// box is only written to the log.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, BoxIcon icon, const QString& title) = 0;
};

// Shows a box through the installed adapter. An empty title shows the program's name.
void MsgBox(const QString& text, BoxIcon icon = BoxIcon::Information, const QString& title = {});

// Installs another adapter (nullptr restores the logging default); the caller keeps
// ownership.
void setMessageBoxes(MessageBoxes* boxes);

} // namespace platform
