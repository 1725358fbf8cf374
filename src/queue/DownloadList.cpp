// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/DownloadList.h"

#include "queue/FlexGrid.h"
#include "queue/ListRow.h"

#include "platform/Paths.h"

namespace queue {

using namespace downloadlist;

int DownloadList::Rows() const
{
    return grid_.Rows();
}

int DownloadList::AddItem(const QString& rowText)
{
    grid_.AddItem(rowText);
    // Taken after the append, so the last index is the new row: with only the header, Rows() goes
    // from 1 to 2 and 1 is returned.
    return grid_.Rows() - 1;
}

void DownloadList::markWaiting(int row, const QString& waitingText)
{
    // The lower bound of 1 keeps the header's cell from being overwritten.
    if (row >= 1 && row < grid_.Rows() && status(row).isEmpty())
        setStatus(row, waitingText);
}

QString DownloadList::TextMatrix(int row, int column) const
{
    return grid_.TextMatrix(row, column);
}

void DownloadList::setTextMatrix(int row, int column, const QString& text)
{
    grid_.setTextMatrix(row, column, text);
}

QString DownloadList::status(int row) const
{
    return grid_.TextMatrix(row, ColStatus);
}

void DownloadList::setStatus(int row, const QString& text)
{
    grid_.setTextMatrix(row, ColStatus, text);
}

bool DownloadList::isWaiting(int row) const
{
    return row >= 1 && row < grid_.Rows() && isWaitingStatus(status(row));
}

int DownloadList::firstWaitingRow() const
{
    // The scan restarts at row 1 on each call, so a row whose status turns back to waiting is
    // found ahead of later ones.
    for (int row = 1; row < grid_.Rows(); ++row)
        if (isWaitingStatus(status(row)))
            return row;
    // No data row has the number 0, so callers can test it as "none".
    return 0;
}

void DownloadList::setHeader(const QString& formatString)
{
    grid_.setFormatString(formatString);
}

QString DownloadList::targetOf(int row) const
{
    // No separator is put between the two cells: "v/" and "a.mp4" join as "v/a.mp4", while "v"
    // would give "va.mp4".
    return platform::nativePath(
        TextMatrix(row, ColFolder).trimmed() + TextMatrix(row, ColFileName).trimmed());
}

bool DownloadList::holdsTarget(const QString& nativeTarget, int exceptRow) const
{
    for (int row = 1; row < grid_.Rows(); ++row) {
        // The default exceptRow of 0 leaves no data row out, because the loop starts at 1.
        if (row != exceptRow && targetOf(row).compare(nativeTarget, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void DownloadList::setTargetFileName(int row, const QString& fileName)
{
    // From this write on, targetOf(row) gives the new path.
    setTextMatrix(row, ColFileName, fileName);
    setTextMatrix(
        row, ColDescription, descriptionWithFileName(TextMatrix(row, ColDescription), fileName));
}

} // namespace queue
