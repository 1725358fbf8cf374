// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SideLinks.h"

#include "platform/Paths.h"

namespace app {

namespace SideLinks {

// Builds every target from fixed strings joined at call time, with no state kept: site pages
// extend one root, the mail link wraps the support address, and only the videos folder comes from
// the platform layer.
QString siteAddress()
{
    return QStringLiteral("http://www.tarnic.example.com");
}

QString supportMailAddress()
{
    return QStringLiteral("destek@tarnic.example.com");
}

QString tutorialVideoId()
{
    return QStringLiteral("TarnicDemo0");
}

QString remoteAdPage()
{
    return siteAddress() + QStringLiteral("/tarnic/adpage.htm");
}

// The slash is added here, so the folder must come without one: "/srv/app" gives
// "/srv/app/adpage.htm".
QString localAdPage(const QString& programFolder)
{
    return programFolder + QStringLiteral("/adpage.htm");
}

QString handOverFile(const QString& programFolder)
{
    return programFolder + QStringLiteral("/videolink.txt");
}

QString helpPage()
{
    return siteAddress() + QStringLiteral("/tarnic/vivuvedu.htm");
}

QString productHomePage()
{
    return siteAddress() + QStringLiteral("/tarnic");
}

QString supportMail()
{
    return QStringLiteral("mailto:") + supportMailAddress();
}

QString videosFolder()
{
    return platform::videosFolder();
}

QString tutorialVideo()
{
    return QStringLiteral("http://www.youtube.com/watch?v=") + tutorialVideoId();
}

} // namespace SideLinks

} // namespace app
