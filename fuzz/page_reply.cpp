// SPDX-License-Identifier: GPL-3.0-or-later
// A page reply as the search receives it, over TLS or plain, through the probe, its reading
// of the status and of a redirect, and the list entry in both of its modes. The first bytes
// choose the mode, the site, whether the reply comes over TLS and how it ends, where the
// server's records and the client's reads cut the stream, and where the receives cut it; the
// rest is the reply, status line and headers included.

#include "EntryChecks.h"
#include "TlsLoopback.h"

#include "lookup/HttpRequestPlan.h"
#include "lookup/PageReply.h"
#include "lookup/SiteRules.h"
#include "lookup/TextCut.h"
#include "lookup/VideoProbe.h"

using namespace queue;

namespace {

// A site of the site list, or one that is none of them.
QString siteFrom(std::uint8_t choice)
{
    const std::vector<lookup::SiteRule>& sites = lookup::siteRules();
    const std::size_t pick = (choice >> 1) % (sites.size() + 1);
    return pick < sites.size() ? QString::fromLatin1(sites[pick].key)
                               : QStringLiteral("example.com");
}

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

// A redirect leads only to an http or https address that makes one clean request line: no
// byte of the Location can add a header line or a second request.
void checkRedirect(const QString& reply)
{
    const int status = lookup::replyStatus(reply);
    FUZZ_CHECK(status >= 0 && status <= 999);
    const lookup::SearchFailureReason reason = lookup::replyFailureReason(reply);
    FUZZ_CHECK((reason.kind == lookup::SearchFailure::NoAnswer) == lookup::isEmptyReply(reply));
    const std::optional<QString> target
        = lookup::redirectOf(reply, QStringLiteral("http://www.youtube.com/watch?v=1"));
    if (!target)
        return;
    FUZZ_CHECK(status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    FUZZ_CHECK(target->startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target->startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    for (const QChar c : *target)
        FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() != 0x7F);
    const std::optional<lookup::LCWinsock::HttpRequestPlan> plan
        = lookup::LCWinsock::planHttpRequest(*target, QStringLiteral("GET"), QString(), QString());
    if (plan) {
        const QByteArray& request = plan->request;
        FUZZ_CHECK(request.count("\r\n\r\n") == 1 && request.endsWith("\r\n\r\n"));
        FUZZ_CHECK(request.count('\n') == request.count("\r\n"));
        FUZZ_CHECK(request.count("\r\n") == 5);
    }
}

fuzz::TlsLoopback& tls()
{
    static fuzz::TlsLoopback loopback;
    return loopback;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUpEnvironment();
    tls();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.byte();
    const bool webMode = choice & 1;
    const QString site = siteFrom(choice);
    const bool overTls = choice & 0x40;
    const bool closeNotice = choice & 0x80;
    // Receives of the socket: at most 8192 bytes each, here cut far smaller as well. Over
    // TLS the same choices also cut the server's records (up to TLS's largest) and size the
    // client's reads, in the other order.
    std::vector<int> cuts = fuzz::cutsFrom(input, 4, 255);
    std::vector<int> records;
    std::vector<int> reads;
    for (int& cut : cuts) {
        records.push_back(cut * 97 % 20000 + 1);
        reads.insert(reads.begin(), cut * 33 % 8192 + 1);
        cut = cut * 33 % 8192 + 1;
    }
    const QByteArray bytes = input.rest();
    if (overTls)
        FUZZ_CHECK(tls().roundTrip(bytes, records, reads, closeNotice) == bytes);

    const QString reply = fuzz::checkedDecoding(bytes, cuts);
    checkProbe(bytes, reply);
    checkRedirect(reply);
    checkSiteRules(reply);

    FakeEntryHost host;
    host.page = reply;
    host.site = site;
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
