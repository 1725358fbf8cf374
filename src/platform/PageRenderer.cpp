// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PageRenderer.h"

#include "platform/PagePicture.h"

#include <QDir>

namespace platform {

namespace {

// Prepares what a caller needs to run the renderer as a bounded child: limits on time, memory and
// output, a reduced environment, and the path of its executable. The functions share no state and
// can be called in any order. Whether an address-space limit applies is settled at compile time,
// with 0 standing for none.
constexpr bool addressSpaceCanBeBounded()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
    return !__has_feature(address_sanitizer);
#else
    return true;
#endif
}

} // namespace

ChildBounds pageRendererBounds(int width)
{
    using Bounds = PagePictureBounds;
    ChildBounds bounds;
    bounds.wallMilliseconds = PageRendererLimits::kMilliseconds;
    bounds.processorSeconds = PageRendererLimits::kProcessorSeconds;
    bounds.addressSpaceBytes = addressSpaceCanBeBounded() ? PageRendererLimits::kAddressSpace : 0;
    // The casts to qint64 come first, so the products are formed in 64 bits and not in int.
    bounds.largestOutput = qint64(width) * Bounds::kTallestPicture * 4
        + qint64(Bounds::kMostLinks) * (Bounds::kLongestLinkAddress * 3 + 64) + Bounds::kLongestText
        + 4096;
    return bounds;
}

QProcessEnvironment pageRendererEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
        { "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "http_proxy",
            "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        environment.remove(QString::fromLatin1(name));
    // Replaces a platform choice inherited from the caller's environment, if there is one.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QString pageRendererBeside(const QString& executableFolder)
{
    return QDir::cleanPath(executableFolder + QStringLiteral("/" TARNIC_RENDERER_FROM_BINDIR));
}

} // namespace platform
