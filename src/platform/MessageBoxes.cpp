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

} // namespace platform
