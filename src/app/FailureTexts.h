// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/PageReply.h"
#include "queue/RowFailure.h"

#include <QString>

// Why a row failed, in the interface languages. Each table holds the five versions separated
// by commas, in the order of the language index, like every translated text of the window;
// the versions hold no comma themselves. "%1" stands for the status code of a refusal.
namespace languages {

// The reason written after the failure word ("Hata! sunucu reddetti (404)").
extern const char* const kServerRefusedTexts;
extern const char* const kNoAnswerTexts;
extern const char* const kTooManyRedirectsTexts;
extern const char* const kRedirectNotHttpTexts;
extern const char* const kBadAnswerTexts;
extern const char* const kCutShortTexts;
extern const char* const kWriteFailedTexts;
extern const char* const kNoDiskSpaceTexts;
extern const char* const kNoEncoderTexts;
extern const char* const kConversionFailedTexts;
extern const char* const kConversionTooLongTexts;
extern const char* const kCopyFailedTexts;
extern const char* const kFolderRefusedTexts;
// The status line's sentence while the program folder is refused: where to point
// XDG_DATA_HOME instead. Said at the start and after every row that fails for it.
extern const char* const kFolderAdviceTexts;
// The status line's sentence after a failed copy: the converted video stays in the program
// folder, and its row names the file (the status line is one line, too short for a path).
extern const char* const kKeptVideoTexts;
// Status of a row whose transfer broke off and waits for its next try.
extern const char* const kResumingTexts;

// Why a search failed, written after the not-found text; a refusal uses kServerRefusedTexts.
extern const char* const kNoPlayerTexts;
extern const char* const kConnectionRefusedTexts;
extern const char* const kNameNotFoundTexts;
extern const char* const kNoAnswerInTimeTexts;
extern const char* const kCertificateRefusedTexts;
extern const char* const kSecureConnectionFailedTexts;

// The reason alone, in language `index`.
QString failureReason(const RowFailure& failure, int index);
// The row's status: the failure word of the language, a blank and the reason. Short enough
// for the status cell; it never passes the waiting test.
QString failureStatus(const QString& failedWord, const RowFailure& failure, int index);
// The status line's message: the status and, after a failed copy, where the video stays.
// It fits the status line's one line in every language.
QString failureMessage(const QString& failedWord, const RowFailure& failure, int index);
// The status line's message while the program folder is refused: the reason and where to
// point XDG_DATA_HOME.
QString folderRefusedMessage(const QString& failedWord, int index);

// Why a search failed, in language `index`; empty for an unknown reason.
QString searchFailureReason(const lookup::SearchFailureReason& reason, int index);

} // namespace languages
