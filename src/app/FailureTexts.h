// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/PageReply.h"
#include "queue/RowFailure.h"

#include <QString>

namespace app {

// Why a row or a search failed, in the interface languages: which text of the program's
// table (platform/Texts.h) says it, with a refusal's status code in its place.
namespace languages {

// The reason alone, in language `index`.
QString failureReason(const queue::RowFailure& failure, int index);
// The row's status: the failure word of the language, a blank and the reason. Short enough
// for the status cell; it never passes the waiting test.
QString failureStatus(const QString& failedWord, const queue::RowFailure& failure, int index);
// The status line's message: the status and, after a failed copy, where the video stays.
// It fits the status line's one line in every language.
QString failureMessage(const QString& failedWord, const queue::RowFailure& failure, int index);
// The status line's message while the program folder is refused: the reason and where to
// point XDG_DATA_HOME.
QString folderRefusedMessage(const QString& failedWord, int index);

// Why a search failed, in language `index`; empty for an unknown reason.
QString searchFailureReason(const lookup::SearchFailureReason& reason, int index);

} // namespace languages

} // namespace app
