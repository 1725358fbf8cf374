// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeEntryHost.h"

#include "lookup/ListEntry.h"
#include "platform/Paths.h"
#include "platform/TextDecoding.h"
#include "queue/ListRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace queue;

using namespace queue::downloadlist;
using lookup::EntryResult;

namespace {

// The folder as the list cell shows it: in Windows form and with its closing backslash, so the
// entry can put a file name straight after it. Tests that touch the disk use videosFolderNative()
// instead.
const QString kFolder = QStringLiteral("c:\\Videolar\u0131m\\");

// Builds a reply that the YouTube rule accepts, HTTP headers included. The title goes in
// unescaped, so a test can pass blanks, control characters or path pieces and have them reach the
// entry as they are. The l and sk values are there to be skipped: only video_id and t may end up
// in the stream address.
QString youtubePage(const QString& title)
{
    return QStringLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>")
        + title
        + QStringLiteral("</title></head><script>var swfArgs = {hl:'en',video_id:'abc123',"
                         "l:'213',t:'TOKEN9',sk:'q'};</script></html>");
}

// The same folder in the form the file system takes. It has no closing separator, so callers add
// the slash themselves before a name.
QString videosFolderNative()
{
    return platform::nativePath(platform::videosFolder());
}

// Files made in the videos folder by one test are gone before the next.
struct VideosFolder {
    // mkpath also makes missing parents and succeeds when the folder is already there, but it does
    // not empty it. A clean start depends on the destructor of the test before.
    VideosFolder() { QDir().mkpath(videosFolderNative()); }
    // Removes the folder itself with all it holds, whoever made it, so the platform's videos
    // folder has to be a scratch folder while these tests run. It also runs when an ASSERT leaves
    // the test early.
    ~VideosFolder() { QDir(videosFolderNative()).removeRecursively(); }
    // Leaves an empty file, which is enough to make a name count as taken. A failed ASSERT returns
    // from this function only: the calling test is marked failed but goes on.
    void touch(const QString& name)
    {
        QFile file(videosFolderNative() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

} // namespace

TEST(ListEntry, AddsOneRowOfTwelveCellsAndStartsTheQueue)
{
    FakeEntryHost host;
    host.page = youtubePage(QStringLiteral("Kedim"));
    // A value the entry would not write, so a callback that never ran cannot pass for an empty
    // status.
    QString statusDuringPass = QStringLiteral("unset");
    // The callback runs inside addlist, when the new row is already the last one in the list.
    host.duringPass = [&] { statusDuringPass = host.list.status(host.list.Rows() - 1); };

    EXPECT_EQ(lookup::addlist(host, QString()), EntryResult::Added);

    // A new host's list already has one row, the fixed row 0, so the first video lands in row 1
    // and Rows() becomes 2.
    ASSERT_EQ(host.list.Rows(), 2);
    const auto cell = [&](int column) { return host.list.TextMatrix(1, column); };
    EXPECT_EQ(cell(ColFixed), QString());
    EXPECT_EQ(cell(ColFileName), QStringLiteral("Kedim.avi"));
    EXPECT_EQ(cell(ColFolder), kFolder);
    // The page text holds no such address, so in ordinary mode it has to come from the host.
    EXPECT_EQ(cell(ColPageAddress), QStringLiteral("http://www.youtube.com/watch?v=abc"));
    // Traced from the page: video_id:'abc123' gives the first value and t:'TOKEN9' the second,
    // while l:'213' between them is passed over.
    EXPECT_EQ(cell(ColStreamAddress),
        QStringLiteral("www.youtube.com/get_video?video_id=abc123&t=TOKEN9"));
    EXPECT_EQ(cell(ColFormat), QStringLiteral(".avi"));
    // The part after the hyphen, 143005, is also the suffix that a clashing file name receives in
    // the tests below.
    EXPECT_EQ(cell(ColStamp), QStringLiteral("20240131-143005"));
    EXPECT_EQ(cell(ColIndex), QStringLiteral("1"));
    EXPECT_EQ(cell(ColFrameSize), QStringLiteral("640x480"));
    EXPECT_EQ(cell(ColSound), QStringLiteral("1"));
    // Four lines parted by a bare carriage return, without a line feed. The folder already ends in
    // a backslash and gets no other separator.
    EXPECT_EQ(cell(ColDescription),
        QStringLiteral("Dosya ismi: Kedim.avi\rKay\u0131t yeri: ") + kFolder
            + QStringLiteral("\rKaynak ba\u011flant\u0131:http://www.youtube.com/watch?v=abc"
                             "\rBi\u00e7im: .avi Boyut: 640x480 Ses: 1"));

    // The status is empty during the one pass of message processing, then waiting.
    EXPECT_EQ(host.passes, 1);
    EXPECT_EQ(statusDuringPass, QString());
    EXPECT_EQ(cell(ColStatus), QStringLiteral("bekliyor"));

    // The host is handed the very stamp that the row carries, so the two can be matched later.
    EXPECT_EQ(host.stamp, QStringLiteral("20240131-143005"));
    EXPECT_TRUE(host.addressCleared);
    EXPECT_TRUE(host.addDisabled);
    EXPECT_TRUE(host.statusPanelShown);
    EXPECT_EQ(host.queueStarts, 1);
    EXPECT_FALSE(host.searchEnabled);
}

// Both values belong to the host at the time of the call: sound turns into "0" in its cell and in
// the description, and the waiting text is taken as the host gives it, not fixed in the entry.
TEST(ListEntry, SoundOffAndTheCurrentLanguagesWaitingText)
{
    FakeEntryHost host;
    host.page = youtubePage(QStringLiteral("Kedim"));
    host.sound = false;
    host.waiting = QStringLiteral("waiting");
    ASSERT_EQ(lookup::addlist(host, QString()), EntryResult::Added);
    EXPECT_EQ(host.list.TextMatrix(1, ColSound), QStringLiteral("0"));
    EXPECT_TRUE(host.list.TextMatrix(1, ColDescription).endsWith(QStringLiteral(" Ses: 0")));
    EXPECT_EQ(host.list.status(1), QStringLiteral("waiting"));
}

// One host takes all the videos, so the numbers have to grow with the list. As row 0 is the fixed
// row, the index cell equals the row's own position.
TEST(ListEntry, RowsCarryTheirNumbers)
{
    FakeEntryHost host;
    for (int n = 1; n <= 4; ++n) {
        // The titles differ on purpose: equal ones would clash with the rows already listed and
        // bring in the time suffix.
        host.page = youtubePage(QStringLiteral("Video %1").arg(n));
        ASSERT_EQ(lookup::addlist(host, QString()), EntryResult::Added);
        EXPECT_EQ(host.list.TextMatrix(n, ColIndex), QString::number(n));
        EXPECT_EQ(host.list.TextMatrix(n, ColFileName), QStringLiteral("Video %1.avi").arg(n));
    }
    EXPECT_EQ(host.list.Rows(), 5);
    EXPECT_EQ(host.queueStarts, 4);
}

// The waiting text may be written only while the status is still empty after the pass. Written
// without that check, it would turn a finished row back into a waiting one.
TEST(ListEntry, StatusWrittenDuringThePassIsKept)
{
    FakeEntryHost host;
    host.page = youtubePage(QStringLiteral("Kedim"));
    // The queue took the new row and finished it inside the pass.
    host.duringPass = [&] { host.list.setStatus(host.list.Rows() - 1, QStringLiteral("Bitti.")); };
    ASSERT_EQ(lookup::addlist(host, QString()), EntryResult::Added);
    EXPECT_EQ(host.list.status(1), QStringLiteral("Bitti."));
}

// Pins the steps from title to file name: characters removed, length cut to 60, extension added,
// then a suffix if the name is taken. The suffix comes after the cut, so a long title gives 60
// characters plus the 7 of "-143005", 67 before the extension.
TEST(ListEntry, FileNameFromTheTitle)
{
    VideosFolder folder;
    const QString eighty = QStringLiteral("abcdefghij").repeated(8);
    struct Case {
        const char* name;
        QString page;
        // Only a file with the same extension clashes, so a case has to give full names here.
        QStringList existing; // files already in the videos folder
        QString fileName;
    };
    // In the first case the colon, the slash and the dot go, and "1/2" closes up to "12" and "1.0"
    // to "10". In the numbered case the plain name, the time suffix and "-2" are all on disk, so
    // the search goes on to "-3". For " Kedim " only the leading blank goes; the one before ".avi"
    // is no longer at an end of the cell and stays.
    const Case cases[] = {
        { "the ten characters removed",
            youtubePage(QStringLiteral("Kedim: B\u00f6l\u00fcm 1/2 (s\u00fcr\u00fcm 1.0)")), {},
            QStringLiteral("Kedim B\u00f6l\u00fcm 12 (s\u00fcr\u00fcm 10).avi") },
        { "capital tags, own case kept",
            QStringLiteral("<HTML><TITLE>KeDiM</TITLE>{video_id:'a',t:'b',}"), {},
            QStringLiteral("KeDiM.avi") },
        { "80 characters cut to 60", youtubePage(eighty), {}, eighty.left(60) + ".avi" },
        { "existing file gets the time suffix", youtubePage(QStringLiteral("Kedim")),
            { QStringLiteral("Kedim.avi") }, QStringLiteral("Kedim-143005.avi") },
        { "another format is no clash", youtubePage(QStringLiteral("Kedim")),
            { QStringLiteral("Kedim.mpeg") }, QStringLiteral("Kedim.avi") },
        { "suffix after 60 characters makes 67", youtubePage(eighty), { eighty.left(60) + ".avi" },
            eighty.left(60) + "-143005.avi" },
        { "a suffixed name taken too gets a number", youtubePage(QStringLiteral("Kedim")),
            { QStringLiteral("Kedim.avi"), QStringLiteral("Kedim-143005.avi"),
                QStringLiteral("Kedim-143005-2.avi") },
            QStringLiteral("Kedim-143005-3.avi") },
        // The conversion reads the cells trimmed: the name tested is the name it will use.
        { "blanks at the ends go", youtubePage(QStringLiteral(" Kedim ")), {},
            QStringLiteral("Kedim .avi") },
        { "a leading blank beside the user's video", youtubePage(QStringLiteral(" Kedim")),
            { QStringLiteral("Kedim.avi") }, QStringLiteral("Kedim-143005.avi") },
        { "a leading no-break space beside the user's video",
            youtubePage(QStringLiteral("\u00a0Kedim")), { QStringLiteral("Kedim.avi") },
            QStringLiteral("Kedim-143005.avi") },
        { "a leading ideographic space beside the user's video",
            youtubePage(QStringLiteral("\u3000Kedim")), { QStringLiteral("Kedim.avi") },
            QStringLiteral("Kedim-143005.avi") },
        { "a title that climbs out stays inside", youtubePage(QStringLiteral("../../etc/passwd")),
            {}, QStringLiteral("etcpasswd.avi") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : c.existing)
            folder.touch(name);
        // A new host for each case, because names of rows still in the list count as taken too and
        // would carry over into the next case.
        FakeEntryHost host;
        host.page = c.page;
        ASSERT_EQ(lookup::addlist(host, QString()), EntryResult::Added);
        EXPECT_EQ(host.list.TextMatrix(1, ColFileName), c.fileName);
        EXPECT_EQ(host.list.TextMatrix(1, ColFolder), kFolder);
        EXPECT_TRUE(host.list.TextMatrix(1, ColDescription)
                        .startsWith(QStringLiteral("Dosya ismi: ") + c.fileName + QChar(13)));
        // The cell reads back trimmed as it was written: the conversion's name is this one.
        EXPECT_EQ(host.list.targetOf(1), videosFolderNative() + QLatin1Char('/') + c.fileName);
        // The folder outlives the single case, so its files have to go here or a later "Kedim"
        // would find its name taken.
        for (const QString& name : c.existing)
            QFile::remove(videosFolderNative() + QLatin1Char('/') + name);
    }
}

// A link at the name counts as taken even when it leads nowhere, and so do the names of rows
// still in the list, whose videos do not exist yet: two rows of one title get two names.
TEST(ListEntry, NamesTakenByLinksAndByRowsInTheListAreNotGivenAgain)
{
    VideosFolder folder;
    // The link's target is never made. An ordinary existence test follows links and would report
    // this name as free, so the entry has to look at the link itself.
    ASSERT_TRUE(QFile::link(
        videosFolderNative() + "/nowhere", videosFolderNative() + QStringLiteral("/Link.avi")));
    struct Step {
        const char* title;
        const char* fileName;
    };
    // Each result rests on the rows before it. " Kedim" trims to a name already listed, finds
    // "-143005" taken by the third row and gets "-2"; "KEDIM" matches all of those without regard
    // to case and gets "-3", yet keeps its own capitals.
    const Step steps[] = {
        { "Link", "Link-143005.avi" }, { "Kedim", "Kedim.avi" }, { "Kedim", "Kedim-143005.avi" },
        { " Kedim", "Kedim-143005-2.avi" },
        { "KEDIM", "KEDIM-143005-3.avi" }, // letter case does not tell names apart
    };
    // Shared by all steps, unlike in the table test above, since the rows themselves are what
    // makes the names taken.
    FakeEntryHost host;
    int row = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        host.page = youtubePage(QString::fromUtf8(step.title));
        ASSERT_EQ(lookup::addlist(host, QString()), EntryResult::Added);
        ++row;
        EXPECT_EQ(host.list.TextMatrix(row, ColFileName), QString::fromUtf8(step.fileName));
    }
    // Adding rows must not create anything through the link; a file opened by that name would
    // appear at its target.
    EXPECT_FALSE(QFileInfo::exists(videosFolderNative() + "/nowhere"));
}

// An empty name is the refusal that raises a message box; the missing markers tested further down
// report on the status line instead. The entry must leave the list, the queue, the stamp and the
// add button as they were, and enable the search again.
TEST(ListEntry, EmptyNameShowsTheMessageAndAddsNothing)
{
    VideosFolder folder;
    // With ".avi" taken, a clash test made before the emptiness test would produce "-143005.avi"
    // and accept the page. Emptiness therefore has to be judged on the bare name first.
    folder.touch(QStringLiteral(".avi")); // even then the empty name is no name
    // Between them the titles hold every one of the ten removed characters, so each is seen to
    // vanish and not to be replaced by something else.
    const char* titles[] = { "", "   ", "...", " / : ? * < > | \" \\ ", "\t\r\n",
        "\xc2\xa0 \xe3\x80\x80" }; // no-break and ideographic spaces are blanks too
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        FakeEntryHost host;
        host.page = youtubePage(QString::fromUtf8(title));
        EXPECT_EQ(lookup::addlist(host, QString()), EntryResult::EmptyName);
        const auto& boxes = host.raised.boxes;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Dosya ismi bo\u015f olamaz."));
        EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Information);
        EXPECT_EQ(host.list.Rows(), 1);
        EXPECT_TRUE(host.searchEnabled);
        EXPECT_FALSE(host.addDisabled); // the add button stays as it was
        EXPECT_EQ(host.queueStarts, 0);
        EXPECT_TRUE(host.stamp.isEmpty());
    }
}

namespace {

// The status line texts as the user reads them, Turkish first, then English.
const char* const kTitleMissingTr
    = "Sayfada video ba\xC5\x9Fl\xC4\xB1\xC4\x9F\xC4\xB1 bulunamad\xC4\xB1. Listeye eklenmedi.";
const char* const kTitleMissingEn = "The page title was not found. Not added to the list.";
const char* const kStreamMissingTr = "Sayfada video ba\xC4\x9Flant\xC4\xB1s\xC4\xB1 "
                                     "bulunamad\xC4\xB1. Tekrar arat\xC4\xB1n\xC4\xB1z.";
const char* const kStreamMissingEn = "The video link was not found in the page. Search again.";
const char* const kUnknownSiteTr
    = "Aktar\xC4\xB1lan sayfan\xC4\xB1n video sitesi desteklenmiyor. Listeye eklenmedi.";
const char* const kUnknownSiteEn
    = "The handed-over page names no supported video site. Not added to the list.";
// Needed in Turkish only, because the web mode tests keep the new host's language.
const char* const kPageAddressMissingTr
    = "Aktar\xC4\xB1lan sayfada video adresi bulunamad\xC4\xB1. Listeye eklenmedi.";

} // namespace

// The refusals for missing markers share one outcome: a text on the status line in the host's
// language, the status panel shown, search enabled again, and no row, queue start or message box.
TEST(ListEntry, MissingMarkerAddsNoRowAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* site;
        const char* page;
        EntryResult result;
        const char* turkish;
        const char* english;
    };
    const Case cases[] = {
        { "no title", "youtube.com", "<html>{video_id:'a',t:'b',}", EntryResult::TitleMissing,
            kTitleMissingTr, kTitleMissingEn },
        { "title not closed", "youtube.com", "<title>Kedim {video_id:'a',t:'b',}",
            EntryResult::TitleMissing, kTitleMissingTr, kTitleMissingEn },
        { "site rule start marker missing", "izlesene.com",
            "<title>Kedim</title><param value=\"/p.swf\" />", EntryResult::StreamMissing,
            kStreamMissingTr, kStreamMissingEn },
        { "site rule end marker missing", "trtube.com",
            "<title>Kedim</title>file=http://v.trtube.com/1.mp4", EntryResult::StreamMissing,
            kStreamMissingTr, kStreamMissingEn },
        { "unknown site key", "vimeo.com", "<title>Kedim</title>", EntryResult::UnknownSite,
            kUnknownSiteTr, kUnknownSiteEn },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Language 0 is Turkish and 4 is English, the two whose texts are spelled out above.
        for (int language : { 0, 4 }) {
            FakeEntryHost host;
            host.site = QString::fromLatin1(c.site);
            host.page = QString::fromUtf8(c.page);
            host.language = language;
            EXPECT_EQ(lookup::addlist(host, QString()), c.result);
            EXPECT_EQ(host.list.Rows(), 1);
            EXPECT_EQ(host.status, QString::fromUtf8(language == 0 ? c.turkish : c.english));
            EXPECT_TRUE(host.statusPanelShown);
            EXPECT_TRUE(host.searchEnabled);
            EXPECT_FALSE(host.addDisabled);
            EXPECT_EQ(host.queueStarts, 0);
            EXPECT_TRUE(host.raised.boxes.empty());
        }
    }
}

// Guards against a language left blank or filled with a copy of another. The empty name is not
// among the problems, as it has its own message box.
TEST(ListEntry, ProblemTextsExistInEveryLanguageAndDiffer)
{
    const EntryResult problems[] = { EntryResult::TitleMissing, EntryResult::PageAddressMissing,
        EntryResult::UnknownSite, EntryResult::StreamMissing };
    for (EntryResult problem : problems) {
        // Starts afresh for each problem, so texts are compared across languages of one problem
        // and not between problems.
        QStringList versions;
        for (int language = 0; language < 5; ++language) {
            const QString text = lookup::entryProblemText(problem, language);
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_FALSE(versions.contains(text)) << text.toStdString();
            versions << text;
        }
    }
    EXPECT_EQ(lookup::entryProblemText(EntryResult::StreamMissing, 4),
        QStringLiteral("The video link was not found in the page. Search again."));
}

// Runs each site's rule on both page forms, since a handed-over page closes its values differently
// from a plain reply. Web mode also has to take the site and page address from the tags and switch
// the format and size to the web defaults.
TEST(ListEntry, EachSiteInOrdinaryAndWebMode)
{
    struct Case {
        const char* name;
        const char* site; // selected in the site box (ordinary) or named by <VISERVER> (web)
        bool web;
        const char* body;
        const char* stream;
    };
    const Case cases[] = {
        { "YouTube reply", "youtube.com", false, "{video_id:'v1',l:'2',t:'tk',sk:'x'}",
            "www.youtube.com/get_video?video_id=v1&t=tk" },
        { "YouTube handed over", "youtube.com", true,
            "VALUE=\"video_id:'v1',t:'tk\"><PARAM NAME=\"q\">",
            "www.youtube.com/get_video?video_id=v1&t=tk" },
        { "Izlesene reply", "izlesene.com", false, "<param value=\"/p.swf?izle=v/k.flv&r=1\" />",
            "v/k.flv&r=1" },
        { "Izlesene handed over", "izlesene.com", true,
            "<PARAM VALUE=\"/p.swf?izle=v/k.flv\"><PARAM NAME=\"q\">", "v/k.flv" },
        { "PiknikTube reply", "pikniktube.com", false, "\"/getxml.asp?q=k7&a=1\"",
            "http://media.pikniktube.com/video/k7.flv" },
        { "PiknikTube handed over", "pikniktube.com", true, "\"/getxml.asp?q=k7&amp;a=1\"",
            "http://media.pikniktube.com/video/k7.flv" },
        { "TrTube reply", "trtube.com", false, "file=http://v.trtube.com/9.flv&i=1",
            "v.trtube.com/9.flv" },
        { "TrTube handed over", "trtube.com", true, "file=http://v.trtube.com/9.flv&amp;i=1",
            "v.trtube.com/9.flv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEntryHost host;
        QString page = QStringLiteral("<title>Kedim</title>") + QString::fromUtf8(c.body);
        // In web mode host.site is left alone, so the key can only come from the tag; in ordinary
        // mode the page has no tags and the selected site decides.
        if (c.web)
            page = QStringLiteral("<PURL>http://www.") + QLatin1String(c.site)
                + QStringLiteral("/v/1</PURL><VISERVER>") + QLatin1String(c.site)
                + QStringLiteral("</VISERVER>") + page;
        else
            host.site = QString::fromLatin1(c.site);
        host.page = page;
        // Off in both modes, so the web cases can show that selecting the web defaults does not
        // turn sound back on.
        host.sound = false;
        ASSERT_EQ(
            lookup::addlist(host, c.web ? QStringLiteral("web") : QString()), EntryResult::Added);
        EXPECT_EQ(host.list.TextMatrix(1, ColStreamAddress), QString::fromUtf8(c.stream));
        EXPECT_EQ(host.webDefaultsSelected, c.web);
        if (c.web) {
            EXPECT_EQ(host.list.TextMatrix(1, ColPageAddress),
                QStringLiteral("http://www.") + QLatin1String(c.site) + QStringLiteral("/v/1"));
            EXPECT_EQ(host.list.TextMatrix(1, ColFormat), QStringLiteral(".mpeg"));
            // The name ends in the web format, so the defaults have to be selected before the file
            // name is built.
            EXPECT_EQ(host.list.TextMatrix(1, ColFileName), QStringLiteral("Kedim.mpeg"));
            EXPECT_EQ(host.list.TextMatrix(1, ColFrameSize), QStringLiteral("320x240"));
            EXPECT_EQ(host.list.TextMatrix(1, ColSound), QStringLiteral("0")); // untouched
            EXPECT_EQ(host.site, QLatin1String(c.site));
        }
    }
}

TEST(ListEntry, WebModeTagProblems)
{
    struct Case {
        const char* name;
        const char* tags;
        EntryResult result;
        const char* status; // Turkish, the language of a new host
    };
    // An address tag left open counts as missing even though a good site key follows it. Without a
    // usable key the entry must refuse, not fall back on the site already selected in the host.
    const Case cases[] = {
        { "no page address", "<VISERVER>youtube.com</VISERVER>", EntryResult::PageAddressMissing,
            kPageAddressMissingTr },
        { "page address not closed", "<PURL>http://x<VISERVER>youtube.com</VISERVER>",
            EntryResult::PageAddressMissing, kPageAddressMissingTr },
        { "no site key", "<PURL>http://x</PURL>", EntryResult::UnknownSite, kUnknownSiteTr },
        { "site key not closed", "<PURL>http://x</PURL><VISERVER>youtube.com",
            EntryResult::UnknownSite, kUnknownSiteTr },
        { "site key none of the four", "<PURL>http://x</PURL><VISERVER>vimeo.com</VISERVER>",
            EntryResult::UnknownSite, kUnknownSiteTr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEntryHost host;
        // The rest of the page is a good YouTube page, so the tags alone can cause the refusal.
        host.page = QString::fromUtf8(c.tags)
            + QStringLiteral("<title>Kedim</title>{video_id:'v',t:'t',}");
        EXPECT_EQ(lookup::addlist(host, QStringLiteral("web")), c.result);
        EXPECT_EQ(host.list.Rows(), 1);
        EXPECT_EQ(host.status, QString::fromUtf8(c.status));
        EXPECT_TRUE(host.searchEnabled);
        EXPECT_EQ(host.queueStarts, 0);
    }
}

// The key is trimmed and matched without regard to case, and the host gets it back in the site
// table's spelling. Another site is selected beforehand, so a key that was ignored would show.
TEST(ListEntry, WebModeSiteKeyIgnoresCaseAndBlanks)
{
    FakeEntryHost host;
    host.site = QStringLiteral("trtube.com");
    host.page = QStringLiteral("<PURL>http://x</PURL><VISERVER> YouTube.COM </VISERVER>"
                               "<title>Kedim</title>{video_id:'v',t:'t',}");
    ASSERT_EQ(lookup::addlist(host, QStringLiteral("web")), EntryResult::Added);
    EXPECT_EQ(host.site, QStringLiteral("youtube.com"));
}

// Tabs and line breaks are dropped from both addresses, not turned into blanks: "v\t1" becomes
// "v1" and "t\n2" becomes "t2".
TEST(ListEntry, LineBreaksAndTabsInAddressesCannotBreakTheRow)
{
    FakeEntryHost host;
    host.page = QStringLiteral("<PURL>http://www.you\ttube.com/\r\nwatch</PURL>"
                               "<VISERVER>youtube.com</VISERVER><title>Kedim</title>"
                               "{video_id:'v\t1',t:'t\n2',}");
    ASSERT_EQ(lookup::addlist(host, QStringLiteral("web")), EntryResult::Added);
    EXPECT_EQ(
        host.list.TextMatrix(1, ColPageAddress), QStringLiteral("http://www.youtube.com/watch"));
    EXPECT_EQ(host.list.TextMatrix(1, ColStreamAddress),
        QStringLiteral("www.youtube.com/get_video?video_id=v1&t=t2"));
    // A cell after the addresses still holds its own value, so the tabs have not shifted the
    // columns.
    EXPECT_EQ(host.list.TextMatrix(1, ColFormat), QStringLiteral(".mpeg"));
    // Three separators make four parts; a carriage return surviving from the page address would
    // add a fifth.
    EXPECT_EQ(host.list.TextMatrix(1, ColDescription).split(QChar(13)).size(), 4);
}

TEST(ListEntry, TitleLettersComeOutRightInBothPageEncodings)
{
    // The reply reaches the entry through the platform's one decoding rule.
    const QByteArray tail = "</title>{video_id:'a',t:'b',}";
    // The same title in UTF-8 and in Windows-1254. The literals are broken after bytes such as
    // \x9E because a hex escape would otherwise take the following "a" as one more digit.
    const QByteArray pages[] = {
        QByteArray("<title>")
            + "\xC5\x9E"
              "ark\xC4\xB1 \xC3\x96\xC4\x9F"
              "ren \xC4\xB0\xC3\xA7in"
            + tail,
        QByteArray("<title>")
            + "\xDE"
              "ark\xFD \xD6\xF0"
              "ren \xDD\xE7in"
            + tail, // Windows-1254
    };
    for (const QByteArray& bytes : pages) {
        FakeEntryHost host;
        // The second page is not valid UTF-8, as \xDE would need a continuation byte where "a"
        // stands, so decoding has to read it as Windows-1254 for both pages to give one file name.
        host.page = platform::decodeSystemText(bytes);
        ASSERT_EQ(lookup::addlist(host, QString()), EntryResult::Added);
        EXPECT_EQ(host.list.TextMatrix(1, ColFileName),
            QStringLiteral("\u015eark\u0131 \u00d6\u011fren \u0130\u00e7in.avi"));
    }
}
