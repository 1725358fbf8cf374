// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over file as another program writes it: its bytes decoded as the pick-up decodes
// them, then entered in web mode, where the page carries its own address between <PURL> and
// </PURL> and the site between <VISERVER> and </VISERVER>. The first bytes choose where
// the file is cut into reads; the rest is the file.

#include "EntryChecks.h"

#include "lookup/TextCut.h"

#include <algorithm>

namespace {

bool holdsTabOrLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r'))
        || text.contains(QLatin1Char('\n'));
}

// True when `part` can be made from `whole` by leaving characters out.
bool isSubsequence(const QString& part, const QString& whole)
{
    qsizetype at = 0;
    for (const QChar c : whole)
        if (at < part.size() && part.at(at) == c)
            ++at;
    return at == part.size();
}

qsizetype countNonSpace(const QString& text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

// A row entered from the file takes its page address from the file's <PURL> tag, its site
// from <VISERVER>, and web mode's format and frame size.
void checkWebRow(const FakeEntryHost& host, const QString& page, int row)
{
    using namespace downloadlist;
    const QString address = lookup::cut(page, QStringLiteral("<PURL>"), QStringLiteral("</PURL>"))
                                .value_or(QString());
    // The cell is the tag's text with some white space left out, never anything else, and
    // none of the characters that would break the row apart.
    const QString cell = host.list.TextMatrix(row, ColPageAddress);
    FUZZ_CHECK(!holdsTabOrLineBreak(cell));
    FUZZ_CHECK(isSubsequence(cell, address));
    FUZZ_CHECK(countNonSpace(cell) == countNonSpace(address));
    const QString site
        = lookup::cut(page, QStringLiteral("<VISERVER>"), QStringLiteral("</VISERVER>"))
              .value_or(QString())
              .trimmed();
    bool known = false;
    for (const lookup::SiteRule& rule : host.sites)
        known = known || site.compare(QLatin1String(rule.key), Qt::CaseInsensitive) == 0;
    FUZZ_CHECK(known);
    FUZZ_CHECK(host.site.compare(site, Qt::CaseInsensitive) == 0);
    FUZZ_CHECK(host.list.TextMatrix(row, ColFormat) == QLatin1String(".mpeg"));
    FUZZ_CHECK(host.list.TextMatrix(row, ColFrameSize) == QLatin1String("320x240"));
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
    const std::vector<int> cuts = fuzz::cutsFrom(input, 3, 64);
    const QByteArray bytes = input.rest();
    const QString page = fuzz::checkedDecoding(bytes, cuts);

    FakeEntryHost host;
    host.page = page;
    const int rowsBefore = host.list.Rows();
    const lookup::EntryResult result = lookup::addlist(host, QStringLiteral("web"));
    FUZZ_CHECK(host.webDefaultsSelected || result == lookup::EntryResult::TitleMissing);
    if (result == lookup::EntryResult::Added) {
        FUZZ_CHECK(host.list.Rows() == rowsBefore + 1);
        fuzz::checkAddedRow(host, rowsBefore);
        checkWebRow(host, page, rowsBefore);
    } else {
        FUZZ_CHECK(host.list.Rows() == rowsBefore);
    }
    return 0;
}
