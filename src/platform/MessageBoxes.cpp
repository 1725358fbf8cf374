#include "platform/MessageBoxes.h"

#include <QDebug>

namespace platform {

namespace {

// A box nobody can see still leaves a trace, so a program that forgot to install its boxes
// does not swallow its errors in silence.
class LoggedMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, BoxIcon icon, const QString& title) override
    {
        if (icon == BoxIcon::Information)
            qInfo().noquote() << title << ":" << text;
        else
            qWarning().noquote() << title << ":" << text;
    }
};

MessageBoxes*& installed()
{
    static MessageBoxes* boxes = nullptr;
    return boxes;
}

} // namespace

void MsgBox(const QString& text, BoxIcon icon, const QString& title)
{
    static LoggedMessageBoxes logged;
    MessageBoxes* boxes = installed() ? installed() : &logged;
    boxes->show(text, icon, title.isEmpty() ? QStringLiteral("Tarnic") : title);
}

void setMessageBoxes(MessageBoxes* boxes)
{
    installed() = boxes;
}

void HoldMessageBoxes::Collector::show(const QString& text, BoxIcon icon, const QString& title)
{
    boxes.push_back({ text, icon, title });
}

HoldMessageBoxes::HoldMessageBoxes()
    : previous_(installed())
{
    installed() = &collector_;
}

HoldMessageBoxes::~HoldMessageBoxes()
{
    release();
}

std::vector<HeldBox> HoldMessageBoxes::release()
{
    if (!holding_)
        return {};
    holding_ = false;
    installed() = previous_;
    return std::move(collector_.boxes);
}

void showHeldBoxes(const std::vector<HeldBox>& boxes)
{
    for (const HeldBox& box : boxes)
        MsgBox(box.text, box.icon, box.title);
}

} // namespace platform
