// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// The search row and the status panel over the option row, as the search and the list entry
// both work on them: what they read and write there is written once, here.
struct SearchRowControls {
    QLineEdit& txtURL; // the page address
    QComboBox& Combo1; // the site list
    QPushButton& cmdGet; // search
    QPushButton& Command1; // add to the list
    QFrame& Picture2; // the status panel
    QLabel& lblStatus; // the status line in it

    QString addressText() const;
    QString siteKey() const; // the site list's current key
    // The status line; only a change is drawn (the search's countdown writes its line on
    // every pass of its wait).
    void setStatus(const QString& text);
};

} // namespace app
