// SPDX-License-Identifier: GPL-3.0-or-later
// The response heads of a video download as libcurl hands them over, line by line, through
// the head reader, a redirect's Location, the header lookup and the two numbers the download
// control reads from them: Content-Length and the first byte of Content-Range. The first byte
// chooses a header name to look up besides those two; the rest is what the server sent.

#include "FuzzSupport.h"

#include "download/ResponseFields.h"
#include "platform/ResponseHead.h"

#include <limits>
#include <string>

using namespace download;

namespace {

const char* const kNames[]
    = { "Content-Type", "Location", "Transfer-Encoding", "content-length", " Content-Range " };

// "[+-]digits" read digit by digit: the number, or nothing for any other text and for a
// number that 64 bits cannot hold.
std::optional<qint64> signedDecimal(const QString& text)
{
    qsizetype at = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        at = 1;
    if (at == text.size())
        return std::nullopt;
    // Negative numbers reach one further than positive ones.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned digit = c - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? qint64(0 - value) : qint64(value);
}

void checkNumbers(const QString& length, const QString& range)
{
    FUZZ_CHECK(download::contentLength(length) == signedDecimal(length.trimmed()));

    if (const std::optional<qint64> first = download::contentRangeFirst(range)) {
        FUZZ_CHECK(range.startsWith(QLatin1String("bytes "), Qt::CaseInsensitive));
        const qsizetype dash = range.indexOf(QLatin1Char('-'), 6);
        FUZZ_CHECK(dash >= 0 && signedDecimal(range.mid(6, dash - 6).trimmed()) == first);
        // What the control asked for is read back as asked. The range's last byte stays
        // within 64 bits even when the first byte is the largest number they hold.
        if (*first >= 0) {
            const qint64 last = *first < std::numeric_limits<qint64>::max() ? *first + 1 : *first;
            const QString asked = QStringLiteral("bytes %1-%2/*").arg(*first).arg(last);
            FUZZ_CHECK(download::contentRangeFirst(asked) == first);
        }
    }
}

// A redirect's Location is one trimmed piece of the head, and wherever it leads, the
// request goes on over http or https only.
void checkLocation(const std::string& head)
{
    const std::string location = platform::locationIn(head);
    FUZZ_CHECK(location.find('\n') == std::string::npos);
    if (location.empty())
        return;
    FUZZ_CHECK(head.find(location) != std::string::npos);
    for (const char* blank : { " ", "\t", "\r" })
        FUZZ_CHECK(location.rfind(blank, 0) != 0 && location.back() != *blank);
    if (const auto target = platform::redirectTarget("http://cdn.example.com/v/1.flv", location)) {
        const QString text = QString::fromStdString(*target);
        FUZZ_CHECK(text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    }
}

// The value of a header is one trimmed piece of one line of the head.
void checkValue(const QString& head, const QString& name)
{
    const QString value = platform::headerValue(head, name);
    FUZZ_CHECK(!value.contains(QLatin1Char('\n')));
    FUZZ_CHECK(value == value.trimmed());
    FUZZ_CHECK(head.contains(value));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const char* const otherName = kNames[input.byte() % std::size(kNames)];
    const QByteArray bytes = input.rest();

    platform::ResponseHeadReader reader;
    std::optional<platform::ResponseHead> head;
    qsizetype used = 0;
    while (!head && used < bytes.size()) {
        // libcurl hands over each line with its line end; the last may come without one.
        qsizetype end = bytes.indexOf('\n', used);
        end = end < 0 ? bytes.size() : end + 1;
        const std::string line = bytes.mid(used, end - used).toStdString();
        used = end;
        const int status = platform::statusOfLine(line);
        FUZZ_CHECK(status >= 0 && status <= 999);
        head = reader.take(line);
    }
    if (!head)
        return 0;

    // The head handed out is the final one: what was read last, ended by a blank line, and
    // never an interim answer.
    const QByteArray text = QByteArray::fromStdString(head->text);
    FUZZ_CHECK(bytes.left(used).endsWith(text));
    FUZZ_CHECK(text.endsWith("\r\n\r\n") || text.endsWith("\n\n") || text == "\n" || text == "\r\n"
        || text.endsWith("\n\r\n"));
    FUZZ_CHECK(head->status < 100 || head->status >= 200);
    if (text.startsWith("HTTP/")) {
        // The status line as the reader saw it: with its line end.
        const QByteArray statusLine = text.left(text.indexOf('\n') + 1);
        FUZZ_CHECK(head->status == platform::statusOfLine(statusLine.toStdString()));
    }

    checkLocation(head->text);

    // The transfer hands the head on as Latin-1 text.
    const QString headText = QString::fromLatin1(text);
    for (const char* name : { "Content-Length", "Content-Range", otherName })
        checkValue(headText, QLatin1String(name));
    checkNumbers(platform::headerValue(headText, QStringLiteral("Content-Length")),
        platform::headerValue(headText, QStringLiteral("Content-Range")));
    // The numbers also meet values that did not come through a head.
    const QString raw = QString::fromLatin1(bytes);
    checkNumbers(raw, raw);
    return 0;
}
