// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace platform {

// What the browser pane and its page renderer, a child process, hand each other. The pane
// sends a request on the renderer's standard input: the page, the size it is shown at, and
// for a local page the files it names that the pane has read for it. The renderer lays the
// page out, reading nothing else, and answers on its standard output with a picture of the
// page and where its links lie. Each side reads the other's bytes as hostile: every length
// and count is checked against the bounds below before anything is made of it.

// Bounds both sides hold to.
struct PagePictureBounds {
    static constexpr int kWidestPicture = 4096;
    static constexpr int kTallestPicture = 2000;
    static constexpr int kMostLinks = 1024;
    static constexpr int kLongestLinkAddress = 4096; // bytes of UTF-8
    static constexpr int kLongestText = 64 * 1024; // bytes of UTF-8
    static constexpr int kLongestFontName = 256;
    static constexpr int kMostPictures = 64; // named files handed in with a local page
    static constexpr qint64 kLargestPage = 16 * 1024 * 1024; // bytes of UTF-8
    static constexpr qint64 kLargestRequest = 64 * 1024 * 1024;
    // The largest answer that can be well formed: a renderer that writes more is stopped.
    static constexpr qint64 kLargestAnswer = qint64(kWidestPicture) * kTallestPicture * 4
        + qint64(kMostLinks) * (kLongestLinkAddress * 3 + 64) + kLongestText + 4096;
};

// One file a local page names, read by the pane: the absolute address the page's name
// resolves to, and its bytes.
struct NamedFile {
    QString address;
    QByteArray bytes;
};

struct PageRequest {
    int width = 0; // of the pane's visible area, in pixels
    int height = 0; // the same; a page taller than this is laid out narrower, by the
    int scrollBarWidth = 0; // width of the scroll bar that then appears
    QString font; // the pane's font, as QFont::toString() writes it
    QString baseAddress; // names in the page are taken relative to it
    QByteArray html; // UTF-8
    std::vector<NamedFile> files;
};

struct PageLink {
    QRect area; // in the picture
    QString address; // as the page writes it
};

struct PagePicture {
    int width = 0;
    int height = 0;
    QByteArray pixels; // width × height pixels, 4 bytes each (QImage::Format_RGB32), row by row
    std::vector<PageLink> links;
    QString text; // the page's text, cut at kLongestText
};

QByteArray encodePageRequest(const PageRequest& request);
// Empty when the bytes are not a request within the bounds.
std::optional<PageRequest> decodePageRequest(const QByteArray& bytes);

QByteArray encodePagePicture(const PagePicture& picture);
// Empty when the bytes are not an answer within the bounds. Link areas are cut to the
// picture; a link that lies wholly outside it is left out.
std::optional<PagePicture> decodePagePicture(const QByteArray& bytes);

} // namespace platform
