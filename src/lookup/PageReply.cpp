// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/PageReply.h"

#include "platform/ResponseHead.h"

namespace lookup {

namespace {

constexpr int kFirstRefusingStatus = 300;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The head of the reply: up to its first empty line, or all of it when it has none (the
// server closed after the head).
QString headOf(const QString& reply)
{
    const int crlf = reply.indexOf(QLatin1String("\r\n\r\n"));
    const int lf = reply.indexOf(QLatin1String("\n\n"));
    int end = crlf < 0 ? lf : (lf < 0 ? crlf : qMin(crlf, lf));
    return end < 0 ? reply : reply.left(end + 1);
}

bool isEmptyText(const QString& reply)
{
    for (const QChar c : reply) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

int replyStatus(const QString& reply)
{
    if (!reply.startsWith(QLatin1String("HTTP/")))
        return 0;
    const int lineEnd = reply.indexOf(QLatin1Char('\n'));
    return platform::statusOfLine((lineEnd < 0 ? reply : reply.left(lineEnd)).toStdString());
}

std::optional<QString> redirectOf(const QString& reply, const QString& address)
{
    if (!isRedirect(replyStatus(reply)))
        return std::nullopt;
    const std::string location = platform::locationIn(headOf(reply).toStdString());
    if (location.empty())
        return std::nullopt;
    QString base = address.trimmed();
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("http://"));
    const std::optional<std::string> target
        = platform::redirectTarget(base.toStdString(), location);
    if (!target)
        return std::nullopt;
    return QString::fromStdString(*target);
}

SearchFailureReason connectFailureReason(const LCWinsock::ConnectError& error)
{
    using LCWinsock::ConnectFailure;
    switch (error.failure) {
    case ConnectFailure::NameNotFound:
        return { SearchFailure::NameNotFound };
    case ConnectFailure::Refused:
        return { SearchFailure::ConnectionRefused };
    case ConnectFailure::TimedOut:
        return { SearchFailure::NoAnswer };
    case ConnectFailure::ProxyRefused:
        return { SearchFailure::ServerRefused, error.status };
    case ConnectFailure::CertificateRefused:
        return { SearchFailure::CertificateRefused };
    case ConnectFailure::SecureChannelFailed:
        return { SearchFailure::SecureConnectionFailed };
    case ConnectFailure::None:
    case ConnectFailure::BadAddress:
    case ConnectFailure::Cancelled:
        break;
    }
    return {};
}

SearchFailureReason replyFailureReason(const QString& reply)
{
    if (isEmptyText(reply))
        return { SearchFailure::NoAnswer };
    const int status = replyStatus(reply);
    if (status >= kFirstRefusingStatus)
        return { SearchFailure::ServerRefused, status };
    return { SearchFailure::NoPlayer };
}

} // namespace lookup
