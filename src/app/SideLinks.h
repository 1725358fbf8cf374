// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace app {

// Where the side services lead: the maker's web pages, the support mail, the tutorial video,
// the advertising page and the hand-over file. The maker's site, the mail address and the
// video identifier are fixed here.
namespace SideLinks {

// Scheme and host of the maker's web site, without a path.
QString siteAddress();
QString supportMailAddress();
QString tutorialVideoId();

QString remoteAdPage(); // the site's advertising page
// Its copy in the program folder, shown while offline.
QString localAdPage(const QString& programFolder);
// "videolink.txt" in the program folder.
QString handOverFile(const QString& programFolder);
QString helpPage();
QString productHomePage();
QString supportMail(); // "mailto:" address
QString videosFolder(); // in the program's Windows form
QString tutorialVideo(); // a YouTube watch address

} // namespace SideLinks

} // namespace app
