// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SearchRowControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace app {

// Reads the address and site from the widgets on each call, and touches the status label only when
// its text differs.
QString SearchRowControls::addressText() const
{
    return txtURL.text();
}

QString SearchRowControls::siteKey() const
{
    return Combo1.currentText();
}

void SearchRowControls::setStatus(const QString& text)
{
    if (lblStatus.text() != text)
        lblStatus.setText(text);
}

} // namespace app
