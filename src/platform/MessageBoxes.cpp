#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

class ModalMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, BoxIcon icon, const QString& title) override
    {
        QMessageBox::Icon qtIcon = QMessageBox::Information;
        if (icon == BoxIcon::Critical)
            qtIcon = QMessageBox::Critical;
        else if (icon == BoxIcon::Warning)
            qtIcon = QMessageBox::Warning;
        QMessageBox box(qtIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
};

MessageBoxes*& installed()
{
    static MessageBoxes* boxes = nullptr;
    return boxes;
}

}  // namespace

void MsgBox(const QString& text, BoxIcon icon, const QString& title)
{
    static ModalMessageBoxes modal;
    MessageBoxes* boxes = installed() ? installed() : &modal;
    boxes->show(text, icon, title.isEmpty() ? QStringLiteral("Tarnic") : title);
}

void setMessageBoxes(MessageBoxes* boxes)
{
    installed() = boxes;
}

}  // namespace platform
