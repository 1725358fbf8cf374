// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "queue/DownloadList.h"
#include "queue/MoveIntoPlace.h"
#include "queue/RowFailure.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DownLoadControl;
class QueueHost;

// The download queue: takes the waiting rows of the list one at a time, in list order, has
// the download control fetch each row's stream into "<program folder>\<tmpfile>.flv", and on
// completion converts it with the encoder into the row's target path.
//
// The list is the queue; the control's Tag text names the row in progress (the running-row
// marker), and while it is set no row is picked.
//
// A following row starts after the previous row's transfer call has returned, never nested
// inside it, so a long list does not deepen the call stack. The guard is the transfer depth,
// not the marker: the completion handler clears the marker while the transfer call still
// runs, so an indir call made while a transfer runs (from that handler, or from an entry made
// during a pause) returns at once on the depth alone, and the outermost indir scans again once
// the transfer is over (after a completed row as after a failed one).
//
// A row that fails shows why (a RowFailure the window words in its language) and removes the
// download it started; only a converted video whose move into its folder failed stays in the
// program folder, named in the row.
class DownloadQueue : public QObject {
    Q_OBJECT
public:
    // The program folder is where each row's download and conversion are made, and where
    // the encoder is looked for first. The encoder's limit, the pause before a resume and the
    // copy's limit are deadlines on `clock`.
    DownloadQueue(FlexGrid& grid, DownLoadControl& control, QueueHost& host, QString programFolder,
        QObject* parent = nullptr, platform::WaitClock& clock = platform::WaitClock::system());

    // Starts the first waiting row if no row is in progress; otherwise does nothing.
    void indir();

    // While the queue is held, indir starts nothing; a start asked for meanwhile is made by
    // the release that ends the last hold. Work that waits in the event loop and must not
    // have a whole download run inside its wait (a search) holds the queue meanwhile.
    void hold();
    void release();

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
    int markedRow() const;
    // Lets waiting messages in now and then while chunks come from a full buffer.
    void passMessagesWhileReceiving(int percent);
    int nextRowToStart() const;
    void runRow(int row);
    // Shows why the row failed, and removes the row's own download: no command ever tries a
    // failed row again. A converted video the failure keeps stays.
    void failRow(int row, const RowFailure& failure);
    void removeOwnDownload(int row);
    void endSequence();
    // The control's DLECode during a row: the first failure of a transfer names the reason.
    void noteTransferCode(int code);
    // True when the download file did not take what arrived.
    bool downloadFileRefused() const;
    // True when the head just received is an HTTP/1.1 one, which allows a Range request.
    bool answeredHttp11() const;
    // True when the row's transfer broke off and its partial file can be continued.
    bool transferCutShort(int row) const;
    void resumeCutTransfer(int row);
    // The pause before a resume, in the event loop; false when the row was cancelled or
    // ended meanwhile.
    bool waitBeforeResume(int row);
    qint64 encoderTimeLimit(qint64 inputBytes) const;
    // Runs the encoder with its progress shown in the row's status and on the bar; the
    // status keeps the converting text of the language the conversion started in.
    platform::ChildOutcome runEncoder(int row, const QString& converting, const QString& program,
        const QStringList& arguments, qint64 inputBytes);

    DownloadList list_;
    DownLoadControl& control_;
    QueueHost& host_;
    const QString programFolder_;
    platform::WaitClock& clock_;
    int transferDepth_ = 0;
    int holds_ = 0;
    bool startAsked_ = false; // indir was called while the queue was held
    int lastCode_ = 0; // the control's last DLECode during the running row
    std::optional<RowFailure> transferFailure_; // why the running transfer failed, once known
    qint64 lastReceived_ = 0; // the control's last RecievedBytes during the running row
    bool downloadStarted_ = false; // the running row's download file is its own
    int resumeDelayMs_ = kDefaultResumeDelayMs;
    int lastPercent_ = -1;
    int lastPercentRow_ = -1;
    int chunksSinceMessagePass_ = 0;
    qint64 receivedAtMessagePass_ = 0;
    std::function<qint64(qint64)> encoderTimeLimit_;
    MoveIntoPlace::CopyPiece copyPiece_;
    MoveIntoPlace* runningMove_ = nullptr;
    bool folderRefused_ = false;
};
