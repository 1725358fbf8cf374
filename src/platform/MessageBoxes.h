// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace platform {

enum class BoxIcon { Information, Critical, Warning };

// Message boxes go through this interface, so the logic that raises them needs no widgets
// and tests can replace them: a modal box must never block a test. Whatever raises a box is
// handed the boxes to raise it in; the program's main makes the modal ones
// (platform/widgets/ModalMessageBoxes.h).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, BoxIcon icon, const QString& title) = 0;
};

// Shows a box through `boxes`. An empty title shows the program's name.
void MsgBox(MessageBoxes& boxes, const QString& text, BoxIcon icon = BoxIcon::Information,
    const QString& title = {});

struct HeldBox {
    QString text;
    BoxIcon icon;
    QString title;
};

// Boxes held back instead of shown. Code that must not wait raises its boxes here and shows
// them afterwards: a modal box runs an event loop of its own, and inside a timer's slot that
// loop would keep the timer from firing until the box is closed.
class HeldMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, BoxIcon icon, const QString& title) override;

    // The boxes raised so far, in order.
    std::vector<HeldBox> boxes;
};

// Shows held boxes through `boxes`, one after the other.
void showHeldBoxes(MessageBoxes& boxes, const std::vector<HeldBox>& held);

} // namespace platform
