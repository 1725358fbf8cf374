#pragma once

#include <QString>

#include <functional>

class QWidget;

// The save dialog of the property page, used as the common dialog is: set the title and
// the filter, show the dialog, read the chosen file name (empty when the user cancelled).
// The filter is written the common dialog's way, "description|pattern|description|...".
class CommonDialog {
public:
    explicit CommonDialog(QWidget* owner = nullptr)
        : owner_(owner)
    {
    }

    QString DialogTitle;
    QString Filter;
    QString FileName;

    void ShowSave();

    // The filter as the Qt file dialog takes it: "description (patterns);;...". The
    // pattern "*.*" is "*" here, so files without a dot in their name are listed too.
    static QString qtFilter(const QString& filter);

    // Tests answer the dialog instead of a user: the function gets the title and the Qt
    // filter and returns the chosen name. An empty function restores the real dialog.
    using Chooser = std::function<QString(const QString& title, const QString& qtFilter)>;
    static void setChooserForTesting(Chooser chooser);

private:
    QWidget* owner_;
};
