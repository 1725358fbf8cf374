#pragma once

#include <QTextBrowser>

// The small browser pane: it is sent to an address and reports the address it shows.
// Local files are shown directly; "about:blank" shows an empty page.
class BrowserPane : public QTextBrowser {
    Q_OBJECT
public:
    // Local pages are shown only when they are plain files of at most this size.
    static constexpr qint64 kLargestLocalPage = 4 * 1024 * 1024;

    explicit BrowserPane(QWidget* parent = nullptr);

    void Navigate(const QString& address);
    QString LocationURL() const { return location_; }

protected:
    // Shows the page of an address that is neither blank nor a local file. The pane's
    // owner decides how such pages are fetched; by default nothing is shown.
    virtual void showWebPage(const QString& address);

private:
    void showLocalPage(const QString& path);

    QString location_;
};
