// SPDX-License-Identifier: GPL-3.0-or-later
// What the window reads of the page renderer's answer, and what the renderer reads of the
// window's request: either may come from a process that a page has taken over. A message
// that is accepted keeps every bound, and is read back the same once written again. The
// first byte chooses which side reads; the rest is the message. The names a local page
// shows are scanned from the same bytes.

#include "FuzzSupport.h"

#include "platform/PageNames.h"
#include "platform/PagePicture.h"

namespace {

using Bounds = platform::PagePictureBounds;

void checkAnswer(const QByteArray& bytes)
{
    const auto picture = platform::decodePagePicture(bytes);
    if (!picture)
        return;
    FUZZ_CHECK(picture->width >= 1 && picture->width <= Bounds::kWidestPicture);
    FUZZ_CHECK(picture->height >= 0 && picture->height <= Bounds::kTallestPicture);
    FUZZ_CHECK(picture->pixels.size() == qsizetype(picture->width) * picture->height * 4);
    FUZZ_CHECK(int(picture->links.size()) <= Bounds::kMostLinks);
    for (const platform::PageLink& link : picture->links) {
        FUZZ_CHECK(!link.area.isEmpty());
        FUZZ_CHECK(QRect(0, 0, picture->width, picture->height).contains(link.area));
    }
    const auto again = platform::decodePagePicture(platform::encodePagePicture(*picture));
    FUZZ_CHECK(again && again->pixels == picture->pixels && again->text == picture->text);
    FUZZ_CHECK(again->links.size() == picture->links.size());
}

void checkRequest(const QByteArray& bytes)
{
    const auto request = platform::decodePageRequest(bytes);
    if (!request)
        return;
    FUZZ_CHECK(request->width >= 1 && request->width <= Bounds::kWidestPicture);
    FUZZ_CHECK(request->scrollBarWidth >= 0 && request->scrollBarWidth < request->width);
    FUZZ_CHECK(int(request->files.size()) <= Bounds::kMostPictures);
    const auto again = platform::decodePageRequest(platform::encodePageRequest(*request));
    FUZZ_CHECK(
        again && again->html == request->html && again->files.size() == request->files.size());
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
    const bool answer = input.byte() & 1;
    const QByteArray bytes = input.rest();
    if (answer)
        checkAnswer(bytes);
    else
        checkRequest(bytes);
    QStringList names = platform::namesOfShownFiles(QString::fromUtf8(bytes), 8);
    FUZZ_CHECK(names.size() <= 8);
    FUZZ_CHECK(names.removeDuplicates() == 0);
    return 0;
}
