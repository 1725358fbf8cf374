// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace download {

// The save dialog of the property page, used as the common dialog is: set the title and
// the filter, show the dialog, read the chosen file name (empty when the user cancelled).
// The filter is written the common dialog's way, "description|pattern|description|...".
class CommonDialog {
public:
    // What asks for the file name in place of the dialog: it gets the title and the Qt
    // filter and returns the chosen name, "" for a cancel.
    using Chooser = std::function<QString(const QString& title, const QString& qtFilter)>;

    // Without a chooser, the desktop's save dialog asks the user, over `owner`.
    explicit CommonDialog(QWidget* owner = nullptr, Chooser chooser = {})
        : owner_(owner)
        , chooser_(std::move(chooser))
    {
    }

    QString DialogTitle;
    QString Filter;
    QString FileName;

    void ShowSave();

    // The filter as the Qt file dialog takes it: "description (patterns);;...". The
    // pattern "*.*" is "*" here, so files without a dot in their name are listed too.
    static QString qtFilter(const QString& filter);

private:
    QWidget* owner_;
    Chooser chooser_;
};

} // namespace download
