// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTextObjectInterface>

namespace platform {

// Lays out and draws the pictures of a page in the renderer from the document's resources
// alone. Qt's own picture handler falls back to loading a picture by the name the page gives
// whenever the resource holds none, which would read any local path (a device, a named
// pipe, a private file). Here a picture that is not handed in keeps the size the page gives
// it, if any, and stays empty.
class PagePictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PagePictures(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;
};

} // namespace platform
