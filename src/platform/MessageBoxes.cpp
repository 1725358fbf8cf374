// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageBoxes.h"

namespace platform {

void MsgBox(MessageBoxes& boxes, const QString& text, BoxIcon icon, const QString& title)
{
    boxes.show(text, icon, title.isEmpty() ? QStringLiteral("Tarnic") : title);
}

void HeldMessageBoxes::show(const QString& text, BoxIcon icon, const QString& title)
{
    boxes.push_back({ text, icon, title });
}

void showHeldBoxes(MessageBoxes& boxes, const std::vector<HeldBox>& held)
{
    // Calls show directly, so an empty title gets no default here; MsgBox has already filled it in
    // for boxes raised through it. The list is left as it was.
    for (const HeldBox& box : held)
        boxes.show(box.text, box.icon, box.title);
}

} // namespace platform
