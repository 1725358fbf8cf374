// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FailureTexts.h"

#include "platform/Texts.h"

#include <optional>

namespace languages {

using platform::Text;
using platform::translated;

namespace {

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

Text reasonText(FailureKind kind)
{
    switch (kind) {
    case FailureKind::ServerRefused:
        return Text::ServerRefused;
    case FailureKind::NoAnswer:
        return Text::NoAnswer;
    case FailureKind::TooManyRedirects:
        return Text::TooManyRedirects;
    case FailureKind::RedirectNotHttp:
        return Text::RedirectNotHttp;
    case FailureKind::BadAnswer:
        return Text::BadAnswer;
    case FailureKind::CutShort:
        return Text::CutShort;
    case FailureKind::WriteFailed:
        return Text::WriteFailed;
    case FailureKind::NoDiskSpace:
        return Text::NoDiskSpace;
    case FailureKind::NoEncoder:
        return Text::NoEncoder;
    case FailureKind::ConversionFailed:
        return Text::ConversionFailed;
    case FailureKind::ConversionTooLong:
        return Text::ConversionTooLong;
    case FailureKind::CopyFailed:
        return Text::CopyFailed;
    case FailureKind::FolderRefused:
        return Text::FolderRefused;
    }
    return Text::CutShort;
}

} // namespace

QString failureReason(const RowFailure& failure, int index)
{
    const QString reason = translated(reasonText(failure.kind), index);
    if (failure.kind == FailureKind::ServerRefused)
        return reason.arg(failure.statusCode);
    return reason;
}

QString failureStatus(const QString& failedWord, const RowFailure& failure, int index)
{
    return failedWord + QLatin1Char(' ') + failureReason(failure, index);
}

QString failureMessage(const QString& failedWord, const RowFailure& failure, int index)
{
    const QString status = failureStatus(failedWord, failure, index);
    if (failure.kind == FailureKind::FolderRefused)
        return folderRefusedMessage(failedWord, index);
    if (failure.kind != FailureKind::CopyFailed)
        return status;
    return status + QStringLiteral(". ") + translated(Text::KeptVideo, index);
}

QString searchFailureReason(const lookup::SearchFailureReason& reason, int index)
{
    const std::optional<Text> table = searchReasonText(reason.kind);
    if (!table)
        return QString();
    const QString text = translated(*table, index);
    if (reason.kind == lookup::SearchFailure::ServerRefused)
        return text.arg(reason.status);
    return text;
}

QString folderRefusedMessage(const QString& failedWord, int index)
{
    return failureStatus(failedWord, { FailureKind::FolderRefused }, index) + QStringLiteral(". ")
        + translated(Text::FolderAdvice, index);
}

} // namespace languages
