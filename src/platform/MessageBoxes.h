#pragma once

#include <QString>

class QWidget;

namespace platform {

enum class BoxIcon { Information, Critical, Warning };

// Message boxes go through this adapter so tests can replace them: a modal box must never
// block a test. The default shows a modal QMessageBox.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, BoxIcon icon, const QString& title) = 0;
};

// Shows a box through the installed adapter. An empty title shows the program's name.
void MsgBox(const QString& text, BoxIcon icon = BoxIcon::Information, const QString& title = {});

// Installs another adapter (nullptr restores the default); the caller keeps ownership.
void setMessageBoxes(MessageBoxes* boxes);

}  // namespace platform
