// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/DownLoad.h"

#include <QStringList>

// Records every event of a download control as one line "Event: argument", in the order
// raised, so a test can compare whole event sequences.
class EventLog {
public:
    // Each functor captures this and is connected without a receiver object, so Qt runs it
    // directly in the thread that emits and keeps the connection until the control is destroyed.
    // The log must therefore stay alive and at the same address while the control can emit.
    // Attaching the same control twice records its events twice.
    void attach(download::DownLoadControl& control)
    {
        QObject::connect(
            &control, &download::DownLoadControl::DLComplete, [this] { lines << "DLComplete"; });
        QObject::connect(&control, &download::DownLoadControl::DLError,
            [this](const QString& text) { lines << "DLError: " + text; });
        QObject::connect(&control, &download::DownLoadControl::DLECode,
            [this](int code) { lines << "DLECode: " + QString::number(code); });
        QObject::connect(&control, &download::DownLoadControl::RecievedBytes,
            [this](qint64 bytes) { lines << "RecievedBytes: " + QString::number(bytes); });
        QObject::connect(&control, &download::DownLoadControl::Percent,
            [this](int percent) { lines << "Percent: " + QString::number(percent); });
        QObject::connect(&control, &download::DownLoadControl::StatusChange,
            [this](const QString& text) { lines << "StatusChange: " + text; });
        QObject::connect(&control, &download::DownLoadControl::Rate,
            [this](const QString& text) { lines << "Rate: " + text; });
        QObject::connect(&control, &download::DownLoadControl::TimeLeft,
            [this](const QString& text) { lines << "TimeLeft: " + text; });
        QObject::connect(&control, &download::DownLoadControl::ConnectionState,
            [this](const QString& text) { lines << "ConnectionState: " + text; });
    }

    // The lines of one event kind, arguments only.
    QStringList of(const QString& event) const
    {
        QStringList result;
        // The colon and blank belong to the prefix, so an event whose name merely begins with the
        // requested one does not match.
        const QString prefix = event + ": ";
        // "Percent: 50" asked for as "Percent" yields "50". An event without an argument, such as
        // DLComplete, yields its own name once per occurrence, so the size of the result still
        // counts the events.
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                result << line.mid(prefix.size());
            else if (line == event)
                result << line;
        }
        return result;
    }

    // Connections stay in place, so events raised afterwards are recorded from an empty list.
    void clear() { lines.clear(); }

    QStringList lines;
};
