#pragma once

#include "queue/DownloadList.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class DownLoadControl;
class QueueHost;

// The download queue: takes the waiting rows of the list one at a time, in list order, has
// the download control fetch each row's stream into "<program folder>\<tmpfile>.flv", and on
// completion converts it with the encoder into the row's target path.
//
// The list is the queue; the control's Tag text names the row in progress (the running-row
// marker) and is the only guard: while it is set, indir starts nothing.
//
// A following row starts after the previous row's transfer call has returned, never nested
// inside it, so a long list does not deepen the call stack: an indir call made while a
// transfer runs returns at once, and the outermost indir scans again once the transfer is
// over (after a completed row as after a failed one).
class DownloadQueue : public QObject {
    Q_OBJECT
public:
    DownloadQueue(FlexGrid& grid, DownLoadControl& control, QueueHost& host,
                  QObject* parent = nullptr);

    // Starts the first waiting row if no row is in progress; otherwise does nothing.
    void indir();

    // The control's Percent event: the row's status and the progress bar follow.
    void onPercent(int percent);
    // The control's DLComplete event: converts the file and moves it to its target.
    void onComplete();

    // How long the encoder may run on an input of this size before it is stopped.
    static qint64 encoderTimeLimitMilliseconds(qint64 inputBytes);
    // Replaces that limit (tests stop a hanging encoder in a moment); an empty function
    // restores the rule above.
    void setEncoderTimeLimit(std::function<qint64(qint64 inputBytes)> limit);

    // The stamp a starting row uses for its files in the program folder: its own, or the
    // first of "-2", "-3", ... appended to it that names neither a download nor a converted
    // file already there, so a file kept from an earlier row is never overwritten.
    static QString freeStamp(const QString& stamp, const QString& format);

    // The file names of a row, as native paths.
    static QString downloadFileOf(const QString& tmpfile);

private:
    int markedRow() const;
    int nextRowToStart() const;
    void runRow(int row);
    void failRow(int row, const QString& keptFile);
    void endSequence();
    qint64 encoderTimeLimit(qint64 inputBytes) const;

    DownloadList list_;
    DownLoadControl& control_;
    QueueHost& host_;
    int transferDepth_ = 0;
    int lastPercent_ = -1;
    int lastPercentRow_ = -1;
    QElapsedTimer sinceMessagePass_;
    std::function<qint64(qint64)> encoderTimeLimit_;
};
