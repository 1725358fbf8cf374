// SPDX-License-Identifier: GPL-3.0-or-later
// A page as the advertising pane hands it to the page renderer: the renderer runs as the
// pane runs it, a bounded child, and its answer is read as the pane reads it. Whatever the
// page holds, the run ends within the renderer's bounds (a layout that outlasts them is
// stopped), and the answer is either refused or a well-formed picture of at most the width
// asked for. The renderer may crash; this program, standing for the window, must not. The
// first bytes choose the pane's size; the rest is the page.

#include "FuzzSupport.h"

#include "platform/BoundedChild.h"
#include "platform/EventWait.h"
#include "platform/PagePicture.h"
#include "platform/PageRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Time for the renderer to start and end beyond its own bound, on a loaded machine.
constexpr qint64 kSlackMilliseconds = 5000;

void checkPicture(const platform::PagePicture& picture, int width)
{
    using Bounds = platform::PagePictureBounds;
    FUZZ_CHECK(picture.width >= 1 && picture.width <= width);
    FUZZ_CHECK(picture.height >= 0 && picture.height <= Bounds::kTallestPicture);
    FUZZ_CHECK(picture.pixels.size() == qsizetype(picture.width) * picture.height * 4);
    FUZZ_CHECK(int(picture.links.size()) <= Bounds::kMostLinks);
    for (const platform::PageLink& link : picture.links)
        FUZZ_CHECK(QRect(0, 0, picture.width, picture.height).contains(link.area));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUpEnvironment();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    platform::PageRequest request;
    request.width = 40 + input.byte() * 3;
    request.height = 20 + input.byte();
    request.scrollBarWidth = 15;
    request.baseAddress = QStringLiteral("http://www.tarnic.example.com/tarnic/adpage.htm");
    request.html = input.rest();

    const platform::ChildBounds bounds = platform::pageRendererBounds(request.width);
    platform::BoundedChild renderer(
        QStringLiteral(TARNIC_PAGE_RENDERER), {}, platform::pageRendererEnvironment(), bounds);
    bool ended = false;
    const platform::WakeUp wakeUp;
    QObject::connect(&renderer, &platform::BoundedChild::ended, [&] {
        ended = true;
        wakeUp();
    });
    QElapsedTimer clock;
    clock.start();
    renderer.start(platform::encodePageRequest(request));
    platform::EventWait(
        platform::Deadline::in(bounds.wallMilliseconds + kSlackMilliseconds), wakeUp)
        .run();
    FUZZ_CHECK(ended); // the renderer's bound held
    FUZZ_CHECK(renderer.outcome().started);
    if (renderer.outcome().succeeded()) {
        const auto picture = platform::decodePagePicture(renderer.output());
        FUZZ_CHECK(picture); // a renderer that ends well answers well
        checkPicture(*picture, request.width);
    }
    return 0;
}
