// SPDX-License-Identifier: GPL-3.0-or-later
// A page reply as the search receives it, through the probe and the list entry in both of
// its modes. The first bytes choose the mode, the site and where the receives cut the
// stream; the rest is the reply, status line and headers included.

#include "EntryChecks.h"

#include "lookup/SiteRules.h"
#include "lookup/TextCut.h"
#include "lookup/VideoProbe.h"

namespace {

const char* const kSiteKeys[]
    = { "youtube.com", "izlesene.com", "pikniktube.com", "trtube.com", "example.com" };

const char* const kMarkers[] = { "?izle=", "videoplayer2.swf", "swf?file=", "player2.swf?" };

// The probe looks for ASCII markers, and decoding keeps every run of ASCII bytes whole, so it
// must see a marker exactly when the bytes hold one; the same for a reply of blanks alone.
void checkProbe(const QByteArray& bytes, const QString& reply)
{
    bool markerInBytes = false;
    for (const char* marker : kMarkers)
        markerInBytes = markerInBytes || bytes.contains(marker);
    FUZZ_CHECK(lookup::hasPlayerMarker(reply) == markerInBytes);
    bool onlyBlanks = true;
    for (const char c : bytes)
        onlyBlanks = onlyBlanks && c == ' ';
    FUZZ_CHECK(lookup::isEmptyReply(reply) == onlyBlanks);
}

// Each rule gives a stream address cut out of the page, with only its own fixed text around
// it: nothing from outside the page, nothing made up.
void checkSiteRules(const QString& page)
{
    using namespace lookup;
    for (const PageSource source : { PageSource::Reply, PageSource::HandOver }) {
        if (const auto youtube = youtubeStreamAddress(page, source)) {
            const QString prefix = QStringLiteral("www.youtube.com/get_video?video_id=");
            FUZZ_CHECK(youtube->startsWith(prefix));
            const QString id = cut(page, QStringLiteral("video_id:'"), QStringLiteral("',"))
                                   .value_or(QStringLiteral("\x01"));
            FUZZ_CHECK(youtube->mid(prefix.size()).startsWith(id + QStringLiteral("&t=")));
        }
        if (const auto izlesene = izleseneStreamAddress(page, source)) {
            const int start = positionAfter(page, QStringLiteral("?izle="));
            FUZZ_CHECK(start >= 0 && page.mid(start, izlesene->size()) == *izlesene);
        }
        if (const auto piknik = piknikTubeStreamAddress(page, source)) {
            FUZZ_CHECK(piknik->startsWith(QStringLiteral("http://media.pikniktube.com/video/")));
            FUZZ_CHECK(piknik->endsWith(QStringLiteral(".flv")));
        }
        if (const auto trtube = trTubeStreamAddress(page, source))
            FUZZ_CHECK(page.contains(QStringLiteral("file=http://") + *trtube + QLatin1Char('&')));
    }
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
    const std::uint8_t choice = input.byte();
    const bool webMode = choice & 1;
    const char* const site = kSiteKeys[(choice >> 1) % std::size(kSiteKeys)];
    // Receives of the socket: at most 8192 bytes each, here cut far smaller as well.
    std::vector<int> cuts = fuzz::cutsFrom(input, 4, 255);
    for (int& cut : cuts)
        cut = cut * 33 % 8192 + 1;
    const QByteArray bytes = input.rest();

    const QString reply = fuzz::checkedDecoding(bytes, cuts);
    checkProbe(bytes, reply);
    checkSiteRules(reply);

    FakeEntryHost host;
    host.page = reply;
    host.site = QLatin1String(site);
    const int rowsBefore = host.list.Rows();
    const lookup::EntryResult result
        = lookup::addlist(host, webMode ? QStringLiteral("web") : QString());
    if (result == lookup::EntryResult::Added) {
        FUZZ_CHECK(host.list.Rows() == rowsBefore + 1);
        fuzz::checkAddedRow(host, rowsBefore);
    } else {
        FUZZ_CHECK(host.list.Rows() == rowsBefore);
    }
    return 0;
}
