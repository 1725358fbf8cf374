// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/GetProxy.h"

#include "lookup/Registry.h"

namespace lookup {

// Reads the proxy text and its on/off value from the current user's settings, then picks the part
// meant for http. Both are read before the switch is tested, so a fault in either can show a
// message even when the proxy is off.
QString GetProxy(const platform::RegistrySource& settings, platform::MessageBoxes& boxes)
{
    using namespace platform;
    RegistryView registry(settings);
    const QString proxy = Registry::GetRegValue(registry, boxes, HKEY_CURRENT_USER,
        internetSettingsKey(), QStringLiteral("ProxyServer"), QStringLiteral("String"))
                              .toString();
    const QVariant enabled = Registry::GetRegValue(registry, boxes, HKEY_CURRENT_USER,
        internetSettingsKey(), QStringLiteral("ProxyEnable"), QStringLiteral("Dword"));
    if (!enabled.isValid() || enabled.toLongLong() == 0)
        return QString();

    const QLatin1String httpEntry("http=");
    const int found = proxy.indexOf(httpEntry, 0, Qt::CaseInsensitive);
    if (found < 0)
        return proxy;
    const int start = found + httpEntry.size();
    // "http=a:80;ftp=b:21" gives "a:80"; a last entry without ";" runs to the end.
    const int end = proxy.indexOf(QLatin1Char(';'), start);
    return end < 0 ? proxy.mid(start) : proxy.mid(start, end - start);
}

} // namespace lookup
