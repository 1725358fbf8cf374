// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over file as another program writes it: its bytes decoded as the pick-up decodes
// them, then entered in web mode, where the page carries its own address between <PURL> and
// </PURL> and the site between <VISERVER> and </VISERVER>. The first bytes choose where
// the file is cut into reads; the rest is the file.

#include "EntryChecks.h"

#include "lookup/TextCut.h"

#include <algorithm>

using namespace queue;

namespace {

// True when every character of `part` occurs in `whole`, in the same order.
bool isSubsequence(const QString& part, const QString& whole)
{
    qsizetype at = 0;
    for (const QChar c : part) {
        at = whole.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// The page address a row keeps: only characters of the tag, in their order, with no TAB, CR
// or LF (they would break the request line) and no blank at either end.
void checkPageAddress(const QString& cell, const QString& tagText)
{
    FUZZ_CHECK(!cell.contains(QLatin1Char('\t')));
    FUZZ_CHECK(!cell.contains(QLatin1Char('\r')));
    FUZZ_CHECK(!cell.contains(QLatin1Char('\n')));
    FUZZ_CHECK(isSubsequence(cell, tagText));
    const auto isBlank
        = [](QChar c) { return c.isSpace() && c.category() != QChar::Other_Control; };
    FUZZ_CHECK(cell.isEmpty() || (!isBlank(cell.front()) && !isBlank(cell.back())));
    // Only white space is left out: the cell keeps every other character of the tag.
    const auto nonSpace = [](const QString& text) {
        return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    };
    FUZZ_CHECK(nonSpace(cell) == nonSpace(tagText));
}

// A row entered from the file takes its page address from the file's <PURL> tag, its site
// from <VISERVER>, and web mode's format and frame size.
void checkWebRow(const FakeEntryHost& host, const QString& page, int row)
{
    using namespace queue::downloadlist;
    const QString address = lookup::cut(page, QStringLiteral("<PURL>"), QStringLiteral("</PURL>"))
                                .value_or(QString());
    checkPageAddress(host.list.TextMatrix(row, ColPageAddress), address);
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
