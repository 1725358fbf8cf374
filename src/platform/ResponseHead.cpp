// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ResponseHead.h"

#include <QStringList>

#include <curl/curl.h>

#include <cctype>

namespace platform {

namespace {

// Turns the raw lines of an HTTP response into a finished head, finds values in it and works out
// where a redirect leads. ResponseHeadReader::take gathers lines in block_ and keeps the status
// from statusOfLine, so it must get them in order, status line first. locationIn searches the
// finished text, and its result can serve as the location given to redirectTarget. Both compare
// through sameLetters, whose second argument must already be in lower case.
bool sameLetters(const std::string& text, const char* lowerCase)
{
    std::size_t i = 0;
    for (; i < text.size() && lowerCase[i]; ++i) {
        // A plain char above 0x7F may be negative, which tolower does not accept; hence the cast.
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerCase[i])
            return false;
    }
    return i == text.size() && !lowerCase[i];
}

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

int statusOfLine(const std::string& line)
{
    // "HTTP/1.1 200 OK": the code follows the first blank.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return 0;
    int code = 0;
    // At most three characters are read, so code stays within 999: "206" takes it through 2, 20
    // and 206.
    for (std::size_t i = blank + 1; i < line.size() && i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

std::optional<ResponseHead> ResponseHeadReader::take(const std::string& line)
{
    if (line.rfind("HTTP/", 0) == 0) {
        block_.clear();
        blockStatus_ = statusOfLine(line);
    }
    block_ += line;
    if (line != "\r\n" && line != "\n")
        return std::nullopt;
    if (blockStatus_ >= 100 && blockStatus_ < 200) {
        block_.clear(); // an interim answer; the real one follows
        return std::nullopt;
    }
    ResponseHead head { std::move(block_), blockStatus_ };
    // A moved-from string has no specified content, so it is emptied before the next head is
    // gathered.
    block_.clear();
    return head;
}

std::string locationIn(const std::string& head)
{
    std::size_t start = head.find('\n'); // past the status line
    while (start != std::string::npos && start + 1 < head.size()) {
        const std::size_t end = head.find('\n', start + 1);
        // On a last line without a line end, end is npos: substr then stops at the end of the
        // text, and the loop ends after this line.
        const std::string line = head.substr(start + 1, end - start - 1);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && sameLetters(trimmed(line.substr(0, colon)), "location"))
            return trimmed(line.substr(colon + 1));
        start = end;
    }
    return {};
}

std::optional<std::string> redirectTarget(const std::string& base, const std::string& location)
{
    CURLU* url = curl_url();
    if (!url)
        return std::nullopt;
    char* scheme = nullptr;
    char* full = nullptr;
    std::optional<std::string> target;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(url, CURLUPART_URL, location.c_str(),
               CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE)
            == CURLUE_OK
        // The fragment names a place in the page and is never sent; left in, a blank in it
        // (which the encoding above leaves alone there) would reach the request line.
        && curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK
        && curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK
        && (sameLetters(scheme, "http") || sameLetters(scheme, "https")))
        target = std::string(full);
    // Reached on success and failure alike; a string that was never fetched is still null, which
    // curl_free accepts.
    curl_free(full);
    curl_free(scheme);
    curl_url_cleanup(url);
    return target;
}

QString headerValue(const QString& head, const QString& name)
{
    const QStringList lines = head.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

} // namespace platform
