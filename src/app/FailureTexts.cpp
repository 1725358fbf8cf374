// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FailureTexts.h"

#include "platform/Texts.h"

#include <optional>

namespace app {

namespace languages {

using platform::Text;
using platform::translated;

namespace {

// Maps a search failure to its entry in the text table. Unknown has no entry and comes back as
// nullopt, which searchFailureReason turns into an empty string, so a caller can tell "no reason
// to show" from a real text.
std::optional<Text> searchReasonText(lookup::SearchFailure kind)
{
    using lookup::SearchFailure;
    switch (kind) {
    case SearchFailure::NoPlayer:
        return Text::NoPlayer;
    case SearchFailure::ServerRefused:
        return Text::ServerRefused;
    case SearchFailure::ConnectionRefused:
        return Text::ConnectionRefused;
    case SearchFailure::NameNotFound:
        return Text::NameNotFound;
    case SearchFailure::NoAnswer:
        return Text::NoAnswerInTime;
    case SearchFailure::CertificateRefused:
        return Text::CertificateRefused;
    case SearchFailure::SecureConnectionFailed:
        return Text::SecureConnectionFailed;
    case SearchFailure::Unknown:
        break;
    }
    return std::nullopt;
}

// Unlike the search lookup, this one yields a text for every kind, so failureReason can translate
// the result without checking it.
Text reasonText(queue::FailureKind kind)
{
    switch (kind) {
    case queue::FailureKind::ServerRefused:
        return Text::ServerRefused;
    case queue::FailureKind::NoAnswer:
        return Text::NoAnswer;
    case queue::FailureKind::TooManyRedirects:
        return Text::TooManyRedirects;
    case queue::FailureKind::RedirectNotHttp:
        return Text::RedirectNotHttp;
    case queue::FailureKind::BadAnswer:
        return Text::BadAnswer;
    case queue::FailureKind::CutShort:
        return Text::CutShort;
    case queue::FailureKind::WriteFailed:
        return Text::WriteFailed;
    case queue::FailureKind::NoDiskSpace:
        return Text::NoDiskSpace;
    case queue::FailureKind::NoEncoder:
        return Text::NoEncoder;
    case queue::FailureKind::ConversionFailed:
        return Text::ConversionFailed;
    case queue::FailureKind::ConversionTooLong:
        return Text::ConversionTooLong;
    case queue::FailureKind::CopyFailed:
        return Text::CopyFailed;
    case queue::FailureKind::FolderRefused:
        return Text::FolderRefused;
    }
    // Reached only by a value outside the kinds listed above; it then reads as CutShort.
    return Text::CutShort;
}

} // namespace

QString failureReason(const queue::RowFailure& failure, int index)
{
    const QString reason = translated(reasonText(failure.kind), index);
    // Only this text gets a number put in: with statusCode 404, arg() replaces the text's place
    // marker with "404". Calling arg() on a text without a marker would make Qt log a warning.
    if (failure.kind == queue::FailureKind::ServerRefused)
        return reason.arg(failure.statusCode);
    return reason;
}

QString failureStatus(const QString& failedWord, const queue::RowFailure& failure, int index)
{
    return failedWord + QLatin1Char(' ') + failureReason(failure, index);
}

QString failureMessage(const QString& failedWord, const queue::RowFailure& failure, int index)
{
    const QString status = failureStatus(failedWord, failure, index);
    // A refused folder gets its advice appended here too, so the row and the standing folder
    // message read the same. folderRefusedMessage builds on failureStatus, not on this function,
    // so the two don't call each other in a loop.
    if (failure.kind == queue::FailureKind::FolderRefused)
        return folderRefusedMessage(failedWord, index);
    // Past this point only CopyFailed is left, the one kind whose message goes on to say where the
    // video was kept.
    if (failure.kind != queue::FailureKind::CopyFailed)
        return status;
    return status + QStringLiteral(". ") + translated(Text::KeptVideo, index);
}

QString searchFailureReason(const lookup::SearchFailureReason& reason, int index)
{
    const std::optional<Text> table = searchReasonText(reason.kind);
    // Must come before the dereference below, since an empty optional holds no text to translate.
    if (!table)
        return QString();
    const QString text = translated(*table, index);
    if (reason.kind == lookup::SearchFailure::ServerRefused)
        return text.arg(reason.status);
    return text;
}

QString folderRefusedMessage(const QString& failedWord, int index)
{
    // The kind alone is enough here: failureReason reads statusCode only for ServerRefused.
    return failureStatus(failedWord, { queue::FailureKind::FolderRefused }, index)
        + QStringLiteral(". ") + translated(Text::FolderAdvice, index);
}

} // namespace languages

} // namespace app
