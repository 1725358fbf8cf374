#pragma once

#include <QString>

#include <vector>

namespace platform {

enum class BoxIcon { Information, Critical, Warning };

// Message boxes go through this interface, so the logic that raises them needs no widgets
// and tests can replace them: a modal box must never block a test. The program's main
// installs the modal boxes (platform/widgets/ModalMessageBoxes.h); until something is installed, a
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

struct HeldBox {
    QString text;
    BoxIcon icon;
    QString title;
};

// While one lives, the boxes raised are held back instead of shown. Code that must not
// wait holds them and shows them afterwards: a modal box runs an event loop of its own, and
// inside a timer's slot that loop would keep the timer from firing until the box is closed.
// Holds may nest; each gives back only its own boxes.
class HoldMessageBoxes {
public:
    HoldMessageBoxes();
    ~HoldMessageBoxes();
    HoldMessageBoxes(const HoldMessageBoxes&) = delete;
    HoldMessageBoxes& operator=(const HoldMessageBoxes&) = delete;

    // Ends the hold and gives the boxes raised during it, in order.
    std::vector<HeldBox> release();

private:
    class Collector : public MessageBoxes {
    public:
        void show(const QString& text, BoxIcon icon, const QString& title) override;
        std::vector<HeldBox> boxes;
    };
    Collector collector_;
    MessageBoxes* previous_ = nullptr;
    bool holding_ = true;
};

// Shows held boxes through the installed adapter, one after the other.
void showHeldBoxes(const std::vector<HeldBox>& boxes);

} // namespace platform
