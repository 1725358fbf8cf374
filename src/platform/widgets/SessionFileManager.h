// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ShowInFolder.h"

#include <QDBusConnection>

namespace platform {

// The desktop's file manager behind org.freedesktop.FileManager1 on a message bus: its
// ShowItems opens each file's folder with the file selected. The call is made without
// waiting for it; its answer (or its failure: no such service, no such method, no answer
// within the bound) comes back through the event loop.
class SessionFileManager : public FileManagerService {
public:
    // How long a file manager that the bus starts on demand may take to answer.
    static constexpr int kAnswerTimeoutMs = 10000;

    // Over this connection; one that is not connected makes every request fail at once.
    explicit SessionFileManager(const QDBusConnection& connection);

    void showItems(const QStringList& fileUris, std::function<void(bool shown)> done) override;

    // The session's bus, where it has one: the address the session names, or the user's bus
    // in the runtime folder. A session without either gets no connection: nothing is
    // started to make one.
    static QDBusConnection sessionConnection();

private:
    QDBusConnection connection_;
};

} // namespace platform
