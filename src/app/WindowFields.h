// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace app {

// The window-level fields that the search, the list entry, the queue and the conversion
// share. The texts come from the language switch and change with the language; they start
// empty. The socket of the running page fetch, hSock, is kept by the window's socket layer
// (lookup/SocketLayer.h).
struct WindowFields {
    QString searchingText; // status prefix during the search's countdown
    QString notFoundText; // status text when no video was found
    QString finishedText; // a finished row's status
    QString waitingText; // a new row's status
    QString convertingText; // a converting row's status
    QString enterAddressText; // the address box's placeholder, and the word for no address
    QString badAddressText; // an address that does not match the chosen site
    QString foundText; // status text when a video was found
    QString failedText; // the word before a failed row's reason
    QString entryStamp; // "yyyymmdd-hhmmss" of the latest entry, stem of its temporary file
    int languageIndex = 0; // the language the texts come from (0 Turkish ... 4 English)
};

} // namespace app
