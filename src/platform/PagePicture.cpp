// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PagePicture.h"

#include <QList>

namespace platform {

// Both messages are lines of words (numbers, and texts percent-encoded so that they hold no
// blank and no line end), each blob of bytes announced by its length on the line before it.

namespace {

using Bounds = PagePictureBounds;

const QByteArray kRequestMagic = QByteArrayLiteral("tarnic-page-request 1");
const QByteArray kPictureMagic = QByteArrayLiteral("tarnic-page-picture 1");
constexpr int kLongestLine = Bounds::kLongestLinkAddress * 3 + 128;

QByteArray encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

// "WORD... SIZE", the line end, the bytes and a line end.
void appendBlob(QByteArray& out, const QByteArray& words, const QByteArray& bytes)
{
    out += words;
    out += ' ';
    out += QByteArray::number(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
}

// Reads a message front to back; every read checks what it takes and fails for good on the
// first thing out of bounds.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes)
    {
    }

    bool failed() const { return failed_; }
    bool atEnd() const { return at_ >= bytes_.size(); }

    // The next line split into its words; empty after a failure.
    QList<QByteArray> line()
    {
        if (failed_)
            return {};
        const qsizetype end = bytes_.indexOf('\n', at_);
        if (end < 0 || end - at_ > kLongestLine)
            return fail<QList<QByteArray>>();
        const QByteArray text = bytes_.mid(at_, end - at_);
        at_ = end + 1;
        return text.split(' ');
    }

    // The words of the next line when its first word is `word` and it has `count` words.
    std::optional<QList<QByteArray>> line(const char* word, int count)
    {
        const qsizetype start = at_;
        QList<QByteArray> words = line();
        if (failed_)
            return std::nullopt;
        if (words.size() != count || words.first() != word) {
            at_ = start; // not this kind of line; the caller may look for another
            return std::nullopt;
        }
        return words;
    }

    // A blob of `size` bytes and the line end after it.
    QByteArray blob(qint64 size)
    {
        if (failed_ || size < 0 || size > bytes_.size() - at_ - 1 || bytes_.at(at_ + size) != '\n')
            return fail<QByteArray>();
        const QByteArray taken = bytes_.mid(at_, size);
        at_ += size + 1;
        return taken;
    }

    // A number in [least, most].
    qint64 number(const QByteArray& word, qint64 least, qint64 most)
    {
        bool ok = false;
        const qint64 value = word.toLongLong(&ok);
        if (!ok || value < least || value > most)
            return fail<qint64>();
        return value;
    }

    // A percent-encoded UTF-8 text of at most `longest` bytes. The bound holds for the text
    // as read: a byte that is no UTF-8 becomes a replacement character of three bytes, and a
    // text that grows past the bound so would not be read back once written again.
    QString text(const QByteArray& word, int longest)
    {
        const QByteArray bytes = QByteArray::fromPercentEncoding(word);
        if (bytes.size() > longest)
            return fail<QString>();
        QString text = QString::fromUtf8(bytes);
        if (text.toUtf8().size() > longest)
            return fail<QString>();
        return text;
    }

    template <typename T> T fail()
    {
        failed_ = true;
        return T();
    }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool failed_ = false;
};

bool isLastLine(Reader& reader)
{
    const QList<QByteArray> last = reader.line();
    return !reader.failed() && last == QList<QByteArray> { "end" } && reader.atEnd();
}

// A link's area cut to the picture; empty when nothing of it lies inside.
QRect cutToPicture(const QRect& area, int width, int height)
{
    return area.intersected(QRect(0, 0, width, height));
}

} // namespace

QByteArray encodePageRequest(const PageRequest& request)
{
    QByteArray out = kRequestMagic + '\n';
    out += "size " + QByteArray::number(request.width) + ' ' + QByteArray::number(request.height)
        + ' ' + QByteArray::number(request.scrollBarWidth) + '\n';
    out += "font " + encoded(request.font) + '\n';
    out += "base " + encoded(request.baseAddress) + '\n';
    for (const NamedFile& file : request.files)
        appendBlob(out, "file " + encoded(file.address), file.bytes);
    appendBlob(out, "page", request.html);
    out += "end\n";
    return out;
}

std::optional<PageRequest> decodePageRequest(const QByteArray& bytes)
{
    if (bytes.size() > Bounds::kLargestRequest)
        return std::nullopt;
    Reader reader(bytes);
    if (reader.line() != kRequestMagic.split(' '))
        return std::nullopt;
    PageRequest request;
    const auto size = reader.line("size", 4);
    const auto font = reader.line("font", 2);
    const auto base = reader.line("base", 2);
    if (!size || !font || !base)
        return std::nullopt;
    request.width = int(reader.number(size->at(1), 1, Bounds::kWidestPicture));
    request.height = int(reader.number(size->at(2), 1, Bounds::kTallestPicture));
    request.scrollBarWidth = int(reader.number(size->at(3), 0, request.width - 1));
    request.font = reader.text(font->at(1), Bounds::kLongestFontName);
    request.baseAddress = reader.text(base->at(1), Bounds::kLongestLinkAddress);
    while (const auto file = reader.line("file", 3)) {
        if (int(request.files.size()) == Bounds::kMostPictures)
            return std::nullopt;
        NamedFile named;
        named.address = reader.text(file->at(1), Bounds::kLongestLinkAddress);
        named.bytes = reader.blob(reader.number(file->at(2), 0, Bounds::kLargestPage));
        if (reader.failed())
            return std::nullopt;
        request.files.push_back(std::move(named));
    }
    const auto page = reader.line("page", 2);
    if (!page)
        return std::nullopt;
    request.html = reader.blob(reader.number(page->at(1), 0, Bounds::kLargestPage));
    if (reader.failed() || !isLastLine(reader))
        return std::nullopt;
    return request;
}

QByteArray encodePagePicture(const PagePicture& picture)
{
    QByteArray out = kPictureMagic + '\n';
    out += "size " + QByteArray::number(picture.width) + ' ' + QByteArray::number(picture.height)
        + '\n';
    for (const PageLink& link : picture.links) {
        const QRect& a = link.area;
        out += "link " + QByteArray::number(a.x()) + ' ' + QByteArray::number(a.y()) + ' '
            + QByteArray::number(a.width()) + ' ' + QByteArray::number(a.height()) + ' '
            + encoded(link.address) + '\n';
    }
    appendBlob(out, "text", picture.text.toUtf8());
    appendBlob(out, "pixels", picture.pixels);
    out += "end\n";
    return out;
}

std::optional<PagePicture> decodePagePicture(const QByteArray& bytes)
{
    if (bytes.size() > Bounds::kLargestAnswer)
        return std::nullopt;
    Reader reader(bytes);
    if (reader.line() != kPictureMagic.split(' '))
        return std::nullopt;
    PagePicture picture;
    const auto size = reader.line("size", 3);
    if (!size)
        return std::nullopt;
    picture.width = int(reader.number(size->at(1), 1, Bounds::kWidestPicture));
    picture.height = int(reader.number(size->at(2), 0, Bounds::kTallestPicture));
    int links = 0;
    while (const auto link = reader.line("link", 6)) {
        if (++links > Bounds::kMostLinks)
            return std::nullopt;
        const qint64 far = 2 * qint64(Bounds::kWidestPicture + Bounds::kTallestPicture);
        const QRect area(int(reader.number(link->at(1), -far, far)),
            int(reader.number(link->at(2), -far, far)), int(reader.number(link->at(3), 0, far)),
            int(reader.number(link->at(4), 0, far)));
        const QString address = reader.text(link->at(5), Bounds::kLongestLinkAddress);
        if (reader.failed())
            return std::nullopt;
        const QRect inside = cutToPicture(area, picture.width, picture.height);
        if (!inside.isEmpty() && !address.isEmpty())
            picture.links.push_back({ inside, address });
    }
    const auto text = reader.line("text", 2);
    if (!text)
        return std::nullopt;
    picture.text
        = QString::fromUtf8(reader.blob(reader.number(text->at(1), 0, Bounds::kLongestText)));
    const auto pixels = reader.line("pixels", 2);
    if (!pixels)
        return std::nullopt;
    const qint64 expected = qint64(picture.width) * picture.height * 4;
    picture.pixels = reader.blob(reader.number(pixels->at(1), expected, expected));
    if (reader.failed() || !isLastLine(reader))
        return std::nullopt;
    return picture;
}

} // namespace platform
