// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pagerender/PageLayout.h"

#include "platform/pagerender/PagePictures.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {

namespace pagerender {

namespace {

using platform::PagePictureBounds;

// A document whose resources are the request's files and data: addresses, nothing else.
// Every other name gets an empty value, never a null one: on a null value Qt reads file:
// addresses and local paths itself.
class PageDocument : public QTextDocument {
public:
    explicit PageDocument(const platform::PageRequest& request)
    {
        for (const platform::NamedFile& file : request.files)
            files_[file.address] = file.bytes;
        documentLayout()->registerHandler(QTextFormat::ImageObject, new PagePictures(this));
    }

protected:
    QVariant loadResource(int, const QUrl& name) override
    {
        if (const auto carried = dataAddressBytes(name))
            return *carried;
        const auto file = files_.find(baseUrl().resolved(name).toString());
        return file != files_.end() ? file->second : QByteArray();
    }

private:
    std::map<QString, QByteArray> files_;
};

QFont fontOf(const platform::PageRequest& request)
{
    QFont font;
    if (!request.font.isEmpty())
        font.fromString(request.font);
    return font;
}

// The areas of one block's links, line by line, in the document's coordinates; `origin` is
// where the block lies in the document (inside any table cells and frames). Each area is cut
// to the picture, whatever the page makes of its sizes, and a link whose address is longer
// than an answer may carry is left out, so that the answer always keeps its bounds.
void appendLinksOf(const QTextBlock& block, const QPointF& origin, const QRect& picture,
    std::vector<platform::PageLink>& links)
{
    const QTextLayout* layout = block.layout();
    if (!layout)
        return;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isAnchor() || format.anchorHref().isEmpty()
            || format.anchorHref().toUtf8().size() > PagePictureBounds::kLongestLinkAddress)
            continue;
        const int start = fragment.position() - block.position();
        const int end = start + fragment.length();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int from = std::max(start, line.textStart());
            const int to = std::min(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(to);
            const QRectF area = QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height())
                                    .translated(origin)
                                    .intersected(QRectF(picture));
            if (area.isEmpty())
                continue;
            if (int(links.size()) == PagePictureBounds::kMostLinks)
                return;
            links.push_back({ area.toAlignedRect().intersected(picture), format.anchorHref() });
        }
    }
}

std::vector<platform::PageLink> linksOf(QTextDocument& document, const QRect& picture)
{
    std::vector<platform::PageLink> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        appendLinksOf(
            block, document.documentLayout()->blockBoundingRect(block).topLeft(), picture, links);
    return links;
}

QString cutText(const QString& text)
{
    QString cut = text.left(PagePictureBounds::kLongestText);
    while (cut.toUtf8().size() > PagePictureBounds::kLongestText)
        cut.chop(cut.size() / 8 + 1);
    return cut;
}

} // namespace

platform::PagePicture layOutPage(const platform::PageRequest& request)
{
    PageDocument document(request);
    document.setDefaultFont(fontOf(request));
    document.setBaseUrl(QUrl(request.baseAddress));
    document.setHtml(QString::fromUtf8(request.html));
    int width = request.width;
    document.setTextWidth(width);
    // A page taller than the pane gets a scroll bar there, which takes its width.
    if (document.size().height() > request.height && request.scrollBarWidth > 0) {
        width -= request.scrollBarWidth;
        document.setTextWidth(width);
    }
    const int height = int(
        std::min<qreal>(std::ceil(document.size().height()), PagePictureBounds::kTallestPicture));

    QImage image(width, std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        document.drawContents(&painter, QRectF(0, 0, width, height));
    }
    platform::PagePicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = QByteArray(
        reinterpret_cast<const char*>(image.constBits()), qsizetype(image.bytesPerLine()) * height);
    picture.links = linksOf(document, QRect(0, 0, width, height));
    picture.text = cutText(document.toPlainText());
    return picture;
}

std::optional<QByteArray> dataAddressBytes(const QUrl& address)
{
    if (address.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray whole = address.toEncoded();
    const qsizetype comma = whole.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray header = whole.left(comma).toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(whole.mid(comma + 1));
    if (header.endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

} // namespace pagerender

} // namespace platform
