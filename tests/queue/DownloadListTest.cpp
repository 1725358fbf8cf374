// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/DownloadList.h"
#include "platform/Texts.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "queue/makeflx.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

using namespace queue;

using namespace queue::downloadlist;

namespace {

// Checks the download list from the text of a single row up to the model that a view reads.
// sampleRow builds one record, rowText turns it into tab-separated cells and AddItem puts these
// into the grid behind the list. Grid row 0 holds the headers, so work starts at row 1 and a
// waiting row of 0 means none. A row's status text is also its state: the waiting test on that
// text decides whether the row is still to be taken. ListFixture gives each test that uses it a
// table of its own.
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

// The grid is declared before the list because members are built in that order and the list is
// constructed on the grid. Both exist when the constructor's body runs, so the table is set up
// before a test adds a row.
struct ListFixture {
    ListFixture()
    {
        setUpDownloadListTable(grid);
        makeflx(grid);
    }
    FlexGrid grid;
    DownloadList list { grid };
};

} // namespace

TEST(ListRow, DescriptionIsFourLinesWithTheThirdLabelRightAgainstTheAddress)
{
    const QString text = description(sampleRow(1));
    // A lone carriage return joins the lines, so four lines hold three of them and no line feed.
    const QStringList lines = text.split(QChar(13));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Dosya ismi: Kedim.avi"));
    EXPECT_EQ(lines[1], QStringLiteral("Kay\u0131t yeri: c:\\Videolar\u0131m\\"));
    // Unlike the other labels, this one has no blank after its colon.
    EXPECT_EQ(
        lines[2], QStringLiteral("Kaynak ba\u011flant\u0131:http://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(lines[3], QStringLiteral("Bi\u00e7im: .avi Boyut: 320x240 Ses: 1"));
    EXPECT_FALSE(text.contains(QChar(10)));
}

TEST(ListRow, RowTextHoldsTwelveFieldsInColumnOrder)
{
    const QStringList fields = rowText(sampleRow(3)).split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), kColumnCount);
    // The first cell is empty, so the row text begins with a tab; without it each field would land
    // one column too far left.
    EXPECT_EQ(fields[ColFixed], QString());
    EXPECT_EQ(fields[ColDescription], description(sampleRow(3)));
    // A new row's text carries no status; the cell is filled once the row is in the list.
    EXPECT_EQ(fields[ColStatus], QString());
    EXPECT_EQ(fields[ColFileName], QStringLiteral("Kedim.avi"));
    EXPECT_EQ(fields[ColFolder], QStringLiteral("c:\\Videolar\u0131m\\"));
    EXPECT_EQ(
        fields[ColStreamAddress], QStringLiteral("www.youtube.com/get_video?video_id=abc&t=tok"));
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
    // The page address is part of the description, which stands before the stream address and the
    // cells after it, so a tab left in it would shift them too.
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
    // The empty status passes because an empty string is found in any text. A whole word of one
    // language passes, as does a fragment, but a trailing blank fails since no such run of
    // characters occurs in the joined texts.
    const Case cases[] = {
        { "", true }, // between append and waiting text
        { "bekliyor", true },
        { "attesa", true },
        { "el esperar", true },
        { "Aufwartung", true },
        { "waiting", true },
        { "bek",
            true }, // any piece of the joined texts passes: the test looks the status up in them
        { ",attesa", true },
        { "Bekliyor", false }, // case counts
        { "WAITING", false },
        { "%0", false },
        { "%37", false },
        { "%100", false },
        { "\xC3\xA7"
          "evriliyor..",
            false },
        { "converting..", false },
        { "haz\xC4\xB1r", false },
        { "Bitti.", false },
        { "Beendet", false },
        { "Finished.", false },
        { "waiting ", false },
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
    // Each table is one comma-separated string with a text per language. None of them may pass, or
    // a row being converted or already finished would be taken again.
    for (const platform::Text table : { platform::Text::Converting, platform::Text::Finished })
        for (const QString& text :
            QString::fromUtf8(platform::versionsOf(table)).split(QLatin1Char(',')))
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
        // With the header as row 0, the count before adding is the number the new row will get;
        // the record is given it as its index.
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
    EXPECT_TRUE(f.list.isWaiting(row)); // the empty status passes the waiting test
    f.list.markWaiting(row, QStringLiteral("bekliyor"));
    EXPECT_EQ(f.list.status(row), QStringLiteral("bekliyor"));
    EXPECT_EQ(f.list.firstWaitingRow(), 1);
}

TEST(DownloadList, MarkWaitingLeavesAStatusWrittenMeanwhile)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    f.list.setStatus(row, QStringLiteral("Bitti.")); // the download ran inside the pass
    // The row was taken and finished before this call. Overwriting its status would make it wait
    // again and be downloaded a second time.
    f.list.markWaiting(row, QStringLiteral("bekliyor"));
    EXPECT_EQ(f.list.status(row), QStringLiteral("Bitti."));
    EXPECT_FALSE(f.list.isWaiting(row));
    EXPECT_EQ(f.list.firstWaitingRow(), 0);
}

TEST(DownloadList, FirstWaitingRowSkipsRowsThatMovedOn)
{
    ListFixture f;
    const char* statuses[] = { "Bitti.", "%45", "bekliyor", "waiting" };
    for (const char* status : statuses) {
        // The arguments are evaluated before the row is added, so the record's index matches its
        // row number.
        const int row = f.list.AddItem(rowText(sampleRow(f.list.Rows())));
        f.list.setStatus(row, QString::fromUtf8(status));
    }
    // Rows 3 and 4 both wait, the latter with another language's word; the lowest number wins.
    EXPECT_EQ(f.list.firstWaitingRow(), 3);
    EXPECT_FALSE(f.list.isWaiting(0)); // the header is no row of work
    EXPECT_FALSE(f.list.isWaiting(99)); // nor a row that does not exist
}

TEST(DownloadList, HiddenRecordCellsReadAndWriteLikeVisibleOnes)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    // A width of 0 hides the column, yet its cell still works as a store for the row's record.
    EXPECT_EQ(f.grid.colWidth(ColFrameSize), 0);
    EXPECT_EQ(f.list.TextMatrix(row, ColFrameSize), QStringLiteral("320x240"));
    f.list.setTextMatrix(row, ColStamp, QStringLiteral("20250101-000000"));
    EXPECT_EQ(f.list.TextMatrix(row, ColStamp), QStringLiteral("20250101-000000"));
}

TEST(DownloadList, DescriptionCellIsKeptAsWrittenAndShownAsFourLines)
{
    ListFixture f;
    const int row = f.list.AddItem(rowText(sampleRow(1)));
    const QString stored = f.list.TextMatrix(row, ColDescription);
    EXPECT_EQ(stored.count(QChar(13)), 3); // kept exactly as written
    const DownloadListModel& model = f.grid.model();
    // The model has no cells for the header row and column, so both grid indexes drop by one: grid
    // row 1 becomes model row 0.
    const QString shown = model.data(model.index(row - 1, ColDescription - 1)).toString();
    EXPECT_EQ(shown.split(QLatin1Char('\n')).size(), 4);
    EXPECT_FALSE(shown.contains(QChar(13)));
}

// Grid row 0 is the model's horizontal header, grid column 0 its vertical header, and grid
// cell (r, c) the model's cell (r - 1, c - 1): a view of the model shows what TextMatrix
// reads, wherever the cell lies.
TEST(DownloadList, GridCellsAreTheModelsHeadersAndCells)
{
    ListFixture f;
    f.list.AddItem(QStringLiteral("a0\ta1\ta2"));
    // The thirteenth field has no column and is dropped; the three fields of the row above leave
    // its remaining cells empty.
    f.list.AddItem(QStringLiteral("b0\tb1\tb2\tb3\tb4\tb5\tb6\tb7\tb8\tb9\tb10\tb11\textra"));
    f.list.setTextMatrix(2, 11, QStringLiteral("two\rlines"));
    const DownloadListModel& model = f.grid.model();
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), kColumnCount - 1);

    struct Case {
        int row, column;
        QVariant shown;
    };
    // Each value is what a view would get, read through the model with the shifted indexes. Grid
    // cell (2, 11), for instance, is model cell (1, 10).
    const Case cases[] = {
        { 0, 1, model.headerData(0, Qt::Horizontal, Qt::DisplayRole) },
        { 0, 11, model.headerData(10, Qt::Horizontal, Qt::DisplayRole) },
        { 1, 0, model.headerData(0, Qt::Vertical, Qt::DisplayRole) },
        { 2, 0, model.headerData(1, Qt::Vertical, Qt::DisplayRole) },
        { 1, 2, model.data(model.index(0, 1)) },
        { 1, 5, model.data(model.index(0, 4)) }, // beyond the fields given: empty
        { 2, 1, model.data(model.index(1, 0)) },
        { 2, 11, model.data(model.index(1, 10)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid cell " << c.row << "," << c.column);
        // The stored text goes through shownText first, because the model shows line feeds where
        // the grid keeps carriage returns: two\rlines is shown as two\nlines.
        EXPECT_EQ(
            c.shown.toString(), DownloadListModel::shownText(f.list.TextMatrix(c.row, c.column)));
    }
    EXPECT_EQ(f.list.TextMatrix(0, 1), QStringLiteral("Dosya listesi"));
    EXPECT_EQ(f.list.TextMatrix(2, 0), QStringLiteral("b0"));
    EXPECT_EQ(f.list.TextMatrix(2, 11), QStringLiteral("two\rlines"));
    EXPECT_EQ(model.data(model.index(1, 10)).toString(), QStringLiteral("two\nlines"));
    EXPECT_EQ(f.list.TextMatrix(1, 5), QString());
    EXPECT_EQ(f.list.TextMatrix(3, 1), QString()); // no such row
    EXPECT_EQ(f.list.TextMatrix(1, 12), QString()); // no such column
}

// Every write that changes a cell is announced once, in grid numbering and to views in the
// model's own terms; a write of the same text, or to a cell that does not exist, is silent.
TEST(DownloadList, WritesAreAnnouncedOnlyWhenTheTextChanges)
{
    ListFixture f;
    // Added before the handlers are connected, so its own cell announcements do not enter the
    // lists.
    f.list.AddItem(rowText(sampleRow(1)));
    DownloadListModel& model = f.grid.model();
    QList<QPair<int, int>> written;
    QList<QPair<int, int>> dataChanged;
    QList<QPair<int, int>> headerChanged; // orientation, section
    QObject::connect(&model, &DownloadListModel::cellTextChanged, [&](int row, int column) {
        written.append({ row, column });
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& from, const QModelIndex& to) {
            // A single write must be reported as a range of one cell, not as a whole row.
            EXPECT_EQ(from, to);
            dataChanged.append({ from.row(), from.column() });
        });
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged,
        [&](Qt::Orientation orientation, int first, int last) {
            EXPECT_EQ(first, last);
            headerChanged.append({ int(orientation), first });
        });

    f.list.setStatus(1, QStringLiteral("%5"));
    f.list.setStatus(1, QStringLiteral("%5")); // unchanged
    f.list.setTextMatrix(0, 2, QStringLiteral("Status"));
    f.list.setTextMatrix(1, 0, QStringLiteral("*"));
    f.list.setTextMatrix(0, 2, QStringLiteral("Status")); // unchanged
    f.list.setTextMatrix(5, 2, QStringLiteral("x")); // no such row
    f.list.setTextMatrix(1, -1, QStringLiteral("x")); // no such column

    // Of the seven writes three take effect, and each appears in just one of the two lists kept in
    // model terms: (1, ColStatus) as cell data, (0, 2) as horizontal section 1, (1, 0) as vertical
    // section 0.
    const QList<QPair<int, int>> expectedWritten = { { 1, ColStatus }, { 0, 2 }, { 1, 0 } };
    EXPECT_EQ(written, expectedWritten);
    EXPECT_EQ(dataChanged, (QList<QPair<int, int>> { { 0, ColStatus - 1 } }));
    EXPECT_EQ(headerChanged,
        (QList<QPair<int, int>> { { int(Qt::Horizontal), 1 }, { int(Qt::Vertical), 0 } }));
}

TEST(DownloadList, AddedRowReportsTheTextsItCameWith)
{
    ListFixture f;
    QList<QPair<int, int>> written;
    QObject::connect(
        &f.grid.model(), &DownloadListModel::cellTextChanged, [&](int row, int column) {
            written.append({ row, column });
        });
    QStringList rowCells = cells(sampleRow(1));
    // Put in before the row is added, so a listener learns of this status without a separate
    // write.
    rowCells[ColStatus] = QStringLiteral("bekliyor");
    f.list.AddItem(rowText(rowCells));
    EXPECT_TRUE(written.contains(QPair<int, int>(1, ColStatus)));
    EXPECT_FALSE(written.contains(QPair<int, int>(1, ColFixed))); // empty: nothing changed
}

TEST(DownloadList, LayoutIsKeptInTwipsAsSet)
{
    ListFixture f;
    EXPECT_EQ(f.grid.colWidth(0), 240);
    EXPECT_EQ(f.grid.colWidth(1), 6800);
    EXPECT_EQ(f.grid.colWidth(2), 950);
    EXPECT_EQ(f.grid.rowHeight(0), 500);
    f.grid.setColWidth(2, -30); // a negative width hides like 0
    EXPECT_EQ(f.grid.colWidth(2), 0);
    // The count includes the header, so this means two rows of work.
    f.grid.setRows(3);
    EXPECT_EQ(f.grid.Rows(), 3);
    EXPECT_EQ(f.grid.TextMatrix(0, 1), QStringLiteral("Dosya listesi")); // the header stays
    // The header row cannot be removed, so 0 still leaves one row.
    f.grid.setRows(0);
    EXPECT_EQ(f.grid.Rows(), 1);
}

TEST(DownloadList, LanguageHeaderNamesColumnsZeroToNineOnly)
{
    ListFixture f;
    // Bars separate the names and the leading one leaves column 0 without a name. Ten entries
    // cover columns 0 to 9; the other two have names that do not come from this string.
    f.list.setHeader(QStringLiteral(
        "|File List|Status|Dosya \u0130smi|Kay\u0131t yeri|ALink|blink|format|tmpfile|dwnindex"));
    makeflx(f.grid);
    EXPECT_EQ(f.list.TextMatrix(0, 1), QStringLiteral("File List"));
    EXPECT_EQ(f.list.TextMatrix(0, 2), QStringLiteral("Status"));
    EXPECT_EQ(f.list.TextMatrix(0, 9), QStringLiteral("dwnindex"));
    EXPECT_EQ(f.list.TextMatrix(0, 10), QStringLiteral("size"));
    EXPECT_EQ(f.list.TextMatrix(0, 11), QStringLiteral("ses"));
    // Naming ten columns must not shrink the table to ten, or the cells in columns 10 and 11 would
    // be lost.
    EXPECT_EQ(f.grid.columnCount(), kColumnCount);
}
