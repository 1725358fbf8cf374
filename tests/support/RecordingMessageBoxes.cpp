// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingMessageBoxes.h"

#include <QEventLoop>
#include <QTimer>

namespace support {

namespace {
// Keeps the recorder made last reachable through one file-wide pointer, and lets waiting boxes
// nest, each blocking in its own event loop.
RecordingMessageBoxes* currentBoxes = nullptr;
}

RecordingMessageBoxes::RecordingMessageBoxes()
{
    currentBoxes = this;
}

RecordingMessageBoxes::~RecordingMessageBoxes()
{
    if (currentBoxes == this)
        currentBoxes = nullptr;
}

RecordingMessageBoxes& RecordingMessageBoxes::current()
{
    // Needs a living recorder: the pointer is null before the first and after the registered one
    // goes.
    return *currentBoxes;
}

void WaitingMessageBoxes::show(const QString& text, platform::BoxIcon icon, const QString& title)
{
    boxes.push_back({ text, icon, title });
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        ++closedAtBound;
        loop.quit();
    });
    bound.start(boundMilliseconds_);
    // A box shown from within exec() takes over open_; putting the outer loop back lets the next
    // close() reach the enclosing box.
    QEventLoop* outer = open_;
    open_ = &loop;
    loop.exec();
    open_ = outer;
}

void WaitingMessageBoxes::close()
{
    if (open_)
        open_->quit();
}

} // namespace support
