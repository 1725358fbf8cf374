// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

// The small browser pane: it is sent to an address and reports the address it shows.
// Local files are shown directly; "about:blank" shows an empty page.
//
// What a shown page names (pictures, style sheets) is handed out by the pane alone: a page
// from the web gets no local file at all, a local page only plain files of a bounded size.
class BrowserPane : public QTextBrowser {
    Q_OBJECT
public:
    // Local pages are shown only when they are plain files of at most this size.
    static constexpr qint64 kLargestLocalPage = 4 * 1024 * 1024;
    // Pictures and style sheets of a local page are read up to this size.
    static constexpr qint64 kLargestLocalResource = 4 * 1024 * 1024;

    explicit BrowserPane(QWidget* parent = nullptr);

    void Navigate(const QString& address);
    QString LocationURL() const { return location_; }

    // What the shown page names. Anything refused is answered with an empty value, never a
    // null one: on a null value Qt reads file: addresses and absolute paths itself, on the
    // window's thread and with no check of type or size.
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    // Shows the page of an address that is neither blank nor a local file. The pane's
    // owner decides how such pages are fetched; by default nothing is shown.
    virtual void showWebPage(const QString& address);

    // Puts a page that came from `address` on the pane. The names in it are taken relative
    // to that address, so a relative name never turns into a local path.
    void showFetchedPage(const QString& address, const QString& html);

private:
    void showLocalPage(const QString& path);
    void showPage(const QString& html, const QUrl& base, const QString& localPage);

    QString location_;
    QString localPage_; // the local page on the pane; empty while anything else is shown
};
