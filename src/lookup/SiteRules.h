// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace lookup {

// How the stream address of a video is cut out of its page, one small rule per site and one
// dispatch by the site key of the site list. A rule gives nothing when one of its markers is
// missing: the page is not one the rule knows, and a row with a made-up address would only
// fail later in the download.

// Web mode: the page text came through the hand-over file, the browser's rendering of the
// page, where two of the rules meet a different end marker.
enum class PageSource { Reply, HandOver };

using StreamRule = std::optional<QString> (*)(const QString& page, PageSource source);

struct SiteRule {
    const char* key; // the bare domain name shown in the site list
    StreamRule streamAddress;
};

// Host names the rules put in front of what they cut.
extern const char* const kYouTubeWebHost;
extern const char* const kPiknikTubeMediaHost;

// "www.youtube.com/get_video?video_id=ID&t=TOKEN", without a scheme.
std::optional<QString> youtubeStreamAddress(const QString& page, PageSource source);
// The full value of the player's parameter after "?izle=".
std::optional<QString> izleseneStreamAddress(const QString& page, PageSource source);
// "http://" + media host + "/video/" + the clip's key + ".flv".
std::optional<QString> piknikTubeStreamAddress(const QString& page, PageSource source);
// The player's file address without its scheme, ending in "flv".
std::optional<QString> trTubeStreamAddress(const QString& page, PageSource source);

// The program's sites, the one list of them: in the order of the site list, YouTube,
// Izlesene, PiknikTube, TrTube. It fills the site list, and the list entry finds a site's
// rule in it.
const std::vector<SiteRule>& siteRules();

// The rule of a site key among `rules`, or nullptr for a key that is none of them.
const SiteRule* findSiteRule(const std::vector<SiteRule>& rules, const QString& key);

} // namespace lookup
