// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/DownLoad.h"
#include "platform/ChildProcess.h"
#include "platform/DiskSpace.h"
#include "platform/EventWait.h"
#include "queue/DownloadList.h"
#include "queue/MoveIntoPlace.h"
#include "queue/RowFailure.h"
#include "queue/RunningRow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace queue {

class QueueHost;

// The download queue: takes the waiting rows of the list one at a time, in list order, has
// the download control fetch each row's stream into "<program folder>\<tmpfile>.flv", and on
// completion converts it with the encoder into the row's target path.
//
// The list is the queue; the control's Tag text names the row in progress (the running-row
// marker), and while it is set no row is picked.
//
// What the queue knows of the row in progress lives in one RunningRow, made when the row
// starts and dropped when it ends; the control's handlers reach it through one pointer. A row
// ends in one place (endRow), once its transfer call has returned: finished when the
// completion handler converted and moved its video inside that call, else failed with the
// reason the control's end value gives (LastTransfer), or the completion handler's.
//
// A following row starts after the previous row's transfer call has returned, never nested
// inside it, so a long list does not deepen the call stack. An indir call made while a
// transfer runs (from a handler, or from an entry made during a pause) returns at once on
// the transfer depth, and the outermost indir scans again once the row has ended.
//
// A row that fails shows why (a RowFailure the window words in its language) and removes the
// download it started; only a converted video whose move into its folder failed stays in the
// program folder, named in the row. The user may cancel a waiting or running row, and try a
// failed or cancelled row again, which then waits for its turn like any other.
class DownloadQueue : public QObject, public download::DownLoadProgressListener {
    Q_OBJECT
public:
    // The program folder is where each row's download and conversion are made, and where
    // the encoder is looked for first. The encoder's limit, the pause before a resume and the
    // copy's limit are deadlines on `clock`. The encoder's output may take what `diskSpace`
    // finds free in the program folder, less the disk's margin.
    DownloadQueue(FlexGrid& grid, download::DownLoadControl& control, QueueHost& host,
        QString programFolder, QObject* parent = nullptr,
        platform::WaitClock& clock = platform::WaitClock::system(),
        platform::DiskSpaceReading diskSpace = platform::diskSpaceOf);

    // Starts the first waiting row if no row is in progress; otherwise does nothing.
    void indir();

    // While the queue is held, indir starts nothing; a start asked for meanwhile is made by
    // the release that ends the last hold. Work that waits in the event loop and must not
    // have a whole download run inside its wait (a search) holds the queue meanwhile.
    void hold();
    void release();

    // The user's cancel. A waiting row reads the cancelled text at once. The running row
    // ends within a moment, whatever it is doing (waiting for the head, receiving, paused,
    // pausing before a resume, converting, copying its video into place): its transfer
    // through the control's cancel, the encoder killed, the copy stopped; its download and
    // conversion output are removed and it reads the cancelled text, and the queue goes on
    // with the next waiting row. A video already in its folder is never removed: a row that
    // got that far finishes. Any other row is left as it is.
    void cancelRow(int row);
    // The user's try again of a row that ended without its video (failed or cancelled): it
    // waits again at its place and is taken in list order; the queue's start is posted, so it
    // never runs inside the caller. A waiting, running or finished row is left as it is.
    void tryAgain(int row);
    // The row in progress, 0 between rows.
    int runningRow() const { return running_ ? running_->row : 0; }

    // The control's Percent event: the row's status and the progress bar follow, at most
    // at 100.
    void onPercent(int percent);
    // The control's RecievedBytes event: while the length is unknown the row's status shows
    // how much has arrived.
    void onReceivedBytes(qint64 bytes);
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
    QString freeStamp(const QString& stamp, const QString& format) const;

    // The file names of a row, as native paths.
    QString downloadFileOf(const QString& tmpfile) const;

    // A transfer that breaks off with part of the file received is continued from where the
    // file ends, up to this many times, with this pause before each try.
    static constexpr int kResumeAttempts = 3;
    static constexpr int kDefaultResumeDelayMs = 2000;
    // Replaces the pause (tests make it short).
    void setResumeDelay(int milliseconds);

    // Looks for the encoder and has the window say whether it is missing; true when found.
    bool checkEncoder();

    // A program folder that is not the user's own is never written: every row fails at
    // once, saying why.
    void refuseProgramFolder() { folderRefused_ = true; }

    // Replaces how a finished video is copied onto another file system, piece by piece
    // (tests slow it down); an empty function restores the plain copy.
    void setCopyPiece(MoveIntoPlace::CopyPiece copyPiece);
    // For a program that ends at once: a copy of a finished video that is under way stops,
    // and its temporary file beside the target goes. The video stays where it was converted.
    void abandonMove();

private:
    // The control's RecievedBytes and Percent of every chunk, taken as plain calls.
    void RecievedBytes(qint64 bytes) override { onReceivedBytes(bytes); }
    void Percent(int percent) override { onPercent(percent); }

    int markedRow() const;
    // Lets waiting messages in now and then while chunks come from a full buffer.
    void passMessagesWhileReceiving(RunningRow& running, bool shownChanged);
    int nextRowToStart() const;
    void runRow(int row);
    // The row's download (with its resumes) and, inside it, its conversion: nothing when the
    // video is in place, else why the row failed.
    std::optional<RowFailure> downloadAndConvert(RunningRow& running);
    // The one place a row ends: its status, the status line, its own download removed after
    // a failure or a cancel (a partial download can be gigabytes; a row tried again starts
    // its download afresh), the marker cleared.
    void endRow(const std::optional<RowFailure>& failure);
    void removeOwnDownload(const RunningRow& running);
    // True when the row's transfer broke off and its partial file can be continued.
    bool transferCutShort(const RunningRow& running) const;
    void resumeCutTransfer(RunningRow& running);
    // The pause before a resume, in the event loop; false when the row was cancelled or
    // ended meanwhile.
    bool waitBeforeResume(const RunningRow& running);
    qint64 encoderTimeLimit(qint64 inputBytes) const;
    // Converts the finished download and moves the video into place: nothing when done (or
    // cancelled: its output is gone then, and endRow tells the cancel), else why not.
    std::optional<RowFailure> convertAndMove(RunningRow& running);
    // Runs the encoder with its progress shown in the row's status and on the bar; the
    // status keeps the converting text of the language the conversion started in. A cancel
    // of the row stops it.
    platform::ChildOutcome runEncoder(RunningRow& running, const QString& converting,
        const QString& program, const QStringList& arguments, qint64 inputBytes);

    DownloadList list_;
    download::DownLoadControl& control_;
    QueueHost& host_;
    const QString programFolder_;
    platform::WaitClock& clock_;
    const platform::DiskSpaceReading diskSpace_;
    int transferDepth_ = 0;
    int holds_ = 0;
    bool startAsked_ = false; // indir was called while the queue was held
    int resumeDelayMs_ = kDefaultResumeDelayMs;
    std::function<qint64(qint64)> encoderTimeLimit_;
    MoveIntoPlace::CopyPiece copyPiece_;
    bool folderRefused_ = false;
    // The row in progress; null between rows.
    std::unique_ptr<RunningRow> running_;
};

} // namespace queue
