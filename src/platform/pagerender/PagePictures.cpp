// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pagerender/PagePictures.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace platform {

namespace {

// Turns an image format into a pixmap through the document's resources; sizing and drawing share
// this lookup, so they agree on whether a picture is there. A resource may be a ready pixmap or
// image, or encoded bytes that are decoded here. Anything else, or bytes that do not decode, gives
// a null pixmap, which leaves the page's own size in the layout and paints nothing.
QPixmap pictureOf(QTextDocument* doc, const QTextImageFormat& format)
{
    QString name = format.name();
    if (name.startsWith(QLatin1String(":/")))
        name.prepend(QLatin1String("qrc")); // the program's own pictures
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(name));
    if (data.typeId() == QMetaType::QPixmap || data.typeId() == QMetaType::QImage)
        return qvariant_cast<QPixmap>(data);
    QPixmap picture;
    if (data.typeId() == QMetaType::QByteArray)
        picture.loadFromData(data.toByteArray());
    return picture;
}

} // namespace

PagePictures::PagePictures(QObject* parent)
    : QObject(parent)
{
}

QSizeF PagePictures::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
    QSizeF size(hasWidth ? image.width() : 0, hasHeight ? image.height() : 0);
    const QPixmap picture = pictureOf(doc, image);
    if (picture.isNull())
        return size;
    // A side the page leaves open follows the picture, keeping its proportions.
    const QSizeF natural = picture.deviceIndependentSize();
    // For a 200 by 100 picture with only a width of 50 given, the height becomes 50 * 100 / 200 =
    // 25. With both sides given no branch applies, so the page may stretch the picture.
    if (!hasWidth && !hasHeight)
        size = natural;
    else if (!hasWidth && natural.height() > 0)
        size.setWidth(size.height() * natural.width() / natural.height());
    else if (!hasHeight && natural.width() > 0)
        size.setHeight(size.width() * natural.height() / natural.width());
    // The size so far counts in 96-dpi pixels; on a 192-dpi device a side of 100 becomes 200.
    if (const QPaintDevice* device = doc->documentLayout()->paintDevice())
        size *= qreal(device->logicalDpiY()) / 96.0;
    return size;
}

void PagePictures::drawObject(
    QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format)
{
    const QPixmap picture = pictureOf(doc, format.toImageFormat());
    if (!picture.isNull())
        painter->drawPixmap(rect, picture, QRectF(picture.rect()));
}

} // namespace platform
