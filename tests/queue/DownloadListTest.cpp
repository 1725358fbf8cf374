#include "queue/DownloadList.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "queue/makeflx.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace downloadlist;

namespace {

ListRow sampleRow(int index)
{
    ListRow row;
    row.fileName = QStringLiteral("Kedim.avi");
    row.folder = QStringLiteral("c:\\Videolar\u0131m\\");
    row.pageAddress = QStringLiteral("http://www.youtube.com/watch?v=abc");
    row.streamAddress = QStringLiteral("www.youtube.com/get_video?video_id=abc&t=tok");
    row.format = QStringLiteral(".avi");
    row.stamp = QStringLiteral("20240131-143005");
    row.index = QString::number(index);
    row.frameSize = QStringLiteral("320x240");
    row.sound = QStringLiteral("1");
    return row;
}

struct ListFixture {
    ListFixture()
    {
        setUpDownloadListTable(grid);
        makeflx(grid);
    }
    FlexGrid grid;
    DownloadList list{grid};
};

}  // namespace

TEST(ListRow, DescriptionIsFourLinesWithTheThirdLabelRightAgainstTheAddress)
{
    const QString text = description(sampleRow(1));
    const QStringList lines = text.split(QChar(13));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Dosya ismi: Kedim.avi"));
    EXPECT_EQ(lines[1], QStringLiteral("Kay\u0131t yeri: c:\\Videolar\u0131m\\"));
    EXPECT_EQ(lines[2], QStringLiteral("Kaynak ba\u011flant\u0131:http://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(lines[3], QStringLiteral("Bi\u00e7im: .avi Boyut: 320x240 Ses: 1"));
    EXPECT_FALSE(text.contains(QChar(10)));
}

TEST(ListRow, RowTextHoldsTwelveFieldsInColumnOrder)
{
    const QStringList fields = rowText(sampleRow(3)).split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), kColumnCount);
    EXPECT_EQ(fields[ColFixed], QString());
    EXPECT_EQ(fields[ColDescription], description(sampleRow(3)));
    EXPECT_EQ(fields[ColStatus], QString());
    EXPECT_EQ(fields[ColFileName], QStringLiteral("Kedim.avi"));
    EXPECT_EQ(fields[ColFolder], QStringLiteral("c:\\Videolar\u0131m\\"));
    EXPECT_EQ(fields[ColStreamAddress], QStringLiteral("www.youtube.com/get_video?video_id=abc&t=tok"));
    EXPECT_EQ(fields[ColFormat], QStringLiteral(".avi"));
    EXPECT_EQ(fields[ColStamp], QStringLiteral("20240131-143005"));
    EXPECT_EQ(fields[ColIndex], QStringLiteral("3"));
    EXPECT_EQ(fields[ColFrameSize], QStringLiteral("320x240"));
    EXPECT_EQ(fields[ColSound], QStringLiteral("1"));
}

TEST(ListRow, TabInsideACellCannotShiftTheLaterColumns)
{
    ListRow row = sampleRow(1);
    row.streamAddress = QStringLiteral("host/a\tb");
    row.pageAddress = QStringLiteral("x\ty");
    const QStringList fields = rowText(row).split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), kColumnCount);
    EXPECT_EQ(fields[ColStreamAddress], QStringLiteral("host/a b"));
    EXPECT_EQ(fields[ColFormat], QStringLiteral(".avi"));
    EXPECT_EQ(fields[ColSound], QStringLiteral("1"));
}

TEST(ListRow, WaitingTest)
{
    struct Case {
        const char* status;
        bool waiting;
    };
    const Case cases[] = {
        {"", true},                 // between append and waiting text
        {"bekliyor", true},         {"attesa", true},   {"el esperar", true},
        {"Aufwartung", true},       {"waiting", true},
        {"bek", true},              // any piece of the joined texts passes, as designed
        {",attesa", true},
        {"Bekliyor", false},        // case counts
        {"WAITING", false},
        {"%0", false},              {"%37", false},     {"%100", false},
        {"\xC3\xA7" "evriliyor..", false},
        {"converting..", false},    {"haz\xC4\xB1r", false},
        {"Bitti.", false},          {"Beendet", false}, {"Finished.", false},
        {"waiting ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(isWaitingStatus(QString::fromUtf8(c.status)), c.waiting);
    }
}

TEST(ListRow, StatusTextsOfTheOtherStates)
{
    EXPECT_EQ(percentText(0), QStringLiteral("%0"));
    EXPECT_EQ(percentText(7), QStringLiteral("%7"));
    EXPECT_EQ(percentText(100), QStringLiteral("%100"));
    EXPECT_EQ(readyText(), QStringLiteral("haz\u0131r"));
    for (const char* table : {kConvertingTexts, kFinishedTexts})
        for (const QString& text : QString::fromUtf8(table).split(QLatin1Char(',')))
            EXPECT_FALSE(isWaitingStatus(text)) << text.toStdString();
    EXPECT_FALSE(isWaitingStatus(readyText()));
}

TEST(DownloadList, StartsWithTheHeaderRowOnly)
{
    ListFixture f;
    EXPECT_EQ(f.list.Rows(), 1);
    EXPECT_EQ(f.list.firstWaitingRow(), 0);
    EXPECT_EQ(f.list.TextMatrix(0, 1), QStringLiteral("Dosya listesi"));
    EXPECT_EQ(f.list.TextMatrix(0, 11), QStringLiteral("ses"));
}

TEST(DownloadList, RowsAreNumberedInTheOrderTheyAreAdded)
{
    ListFixture f;
    for (int n = 1; n <= 10; ++n) {
        const int before = f.list.Rows();
        const int row = f.list.AddItem(rowText(sampleRow(before)));
        EXPECT_EQ(row, n);
        EXPECT_EQ(f.list.Rows(), n + 1);
        EXPECT_EQ(f.list.TextMatrix(row, ColIndex), QString::number(n));
    }
    EXPECT_EQ(f.list.TextMatrix(4, ColIndex), QStringLiteral("4"));
    EXPECT_EQ(f.list.TextMatrix(10, ColIndex), QStringLiteral("10"));
}

TEST(DownloadList, NewRowStaysEmptyUntilMarkedWaiting)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    EXPECT_EQ(f.list.status(row), QString());
    EXPECT_TRUE(f.list.isWaiting(row));  // the empty status passes the waiting test
    f.list.markWaiting(row, QStringLiteral("bekliyor"));
    EXPECT_EQ(f.list.status(row), QStringLiteral("bekliyor"));
    EXPECT_EQ(f.list.firstWaitingRow(), 1);
}

TEST(DownloadList, MarkWaitingLeavesAStatusWrittenMeanwhile)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    f.list.setStatus(row, QStringLiteral("Bitti."));  // the download ran inside the pass
    f.list.markWaiting(row, QStringLiteral("bekliyor"));
    EXPECT_EQ(f.list.status(row), QStringLiteral("Bitti."));
    EXPECT_FALSE(f.list.isWaiting(row));
    EXPECT_EQ(f.list.firstWaitingRow(), 0);
}

TEST(DownloadList, FirstWaitingRowSkipsRowsThatMovedOn)
{
    ListFixture f;
    const char* statuses[] = {"Bitti.", "%45", "bekliyor", "waiting"};
    for (const char* status : statuses) {
        const int row = f.list.AddItem(rowText(sampleRow(f.list.Rows())));
        f.list.setStatus(row, QString::fromUtf8(status));
    }
    EXPECT_EQ(f.list.firstWaitingRow(), 3);
    EXPECT_FALSE(f.list.isWaiting(0));   // the header is no row of work
    EXPECT_FALSE(f.list.isWaiting(99));  // nor a row that does not exist
}

TEST(DownloadList, HiddenRecordCellsReadAndWriteLikeVisibleOnes)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    EXPECT_EQ(f.grid.colWidth(ColFrameSize), 0);
    EXPECT_EQ(f.list.TextMatrix(row, ColFrameSize), QStringLiteral("320x240"));
    f.list.setTextMatrix(row, ColStamp, QStringLiteral("20250101-000000"));
    EXPECT_EQ(f.list.TextMatrix(row, ColStamp), QStringLiteral("20250101-000000"));
}

TEST(DownloadList, DescriptionCellShowsFourLinesInARowHighEnoughForThem)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    const QString stored = f.list.TextMatrix(row, ColDescription);
    EXPECT_EQ(stored.count(QChar(13)), 3);  // kept exactly as written
    const QString shown = f.grid.item(row, ColDescription)->text();
    EXPECT_EQ(shown.split(QLatin1Char('\n')).size(), 4);
    EXPECT_GE(f.grid.rowHeight(row), 4 * QFontMetrics(f.grid.font()).lineSpacing());
}

TEST(DownloadList, LanguageHeaderNamesColumnsZeroToNineOnly)
{
    ListFixture f;
    f.list.setHeader(QStringLiteral(
        "|File List|Status|Dosya \u0130smi|Kay\u0131t yeri|ALink|blink|format|tmpfile|dwnindex"));
    makeflx(f.grid);
    EXPECT_EQ(f.list.TextMatrix(0, 1), QStringLiteral("File List"));
    EXPECT_EQ(f.list.TextMatrix(0, 2), QStringLiteral("Status"));
    EXPECT_EQ(f.list.TextMatrix(0, 9), QStringLiteral("dwnindex"));
    EXPECT_EQ(f.list.TextMatrix(0, 10), QStringLiteral("size"));
    EXPECT_EQ(f.list.TextMatrix(0, 11), QStringLiteral("ses"));
    EXPECT_EQ(f.grid.columnCount(), kColumnCount);
}
