// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/SiteRules.h"

#include "lookup/TextCut.h"

namespace lookup {

const char* const kYouTubeWebHost = "www.youtube.com";
const char* const kPiknikTubeMediaHost = "media.pikniktube.com";

namespace {

// The end of a player parameter in the rendered page: its closing quote before the next tag.
const QString kQuoteBeforeParam = QStringLiteral("\"><PARAM");

} // namespace

std::optional<QString> youtubeStreamAddress(const QString& page, PageSource)
{
    const std::optional<QString> videoId
        = cut(page, QStringLiteral("video_id:'"), QStringLiteral("',"));
    if (!videoId)
        return std::nullopt;

    const int start = positionAfter(page, QStringLiteral("t:'"));
    if (start < 0)
        return std::nullopt;
    int end = positionOf(page, QStringLiteral("',"), start);
    if (end < 0)
        end = positionOf(page, kQuoteBeforeParam, start);
    const std::optional<QString> token = between(page, start, end);
    if (!token)
        return std::nullopt;

    return QString::fromLatin1(kYouTubeWebHost) + QStringLiteral("/get_video?video_id=") + *videoId
        + QStringLiteral("&t=") + *token;
}

std::optional<QString> izleseneStreamAddress(const QString& page, PageSource source)
{
    const int start = positionAfter(page, QStringLiteral("?izle="));
    if (start < 0)
        return std::nullopt;
    int end = source == PageSource::Reply ? positionOf(page, QStringLiteral("\" />"), start)
                                          : positionOf(page, kQuoteBeforeParam, start);
    if (end < 0)
        end = positionOf(page, kQuoteBeforeParam, start);
    return between(page, start, end);
}

std::optional<QString> piknikTubeStreamAddress(const QString& page, PageSource source)
{
    const QString endMarker
        = source == PageSource::Reply ? QStringLiteral("&a=") : QStringLiteral("&amp");
    const std::optional<QString> key = cut(page, QStringLiteral("/getxml.asp?q="), endMarker);
    if (!key)
        return std::nullopt;
    return QStringLiteral("http://") + QString::fromLatin1(kPiknikTubeMediaHost)
        + QStringLiteral("/video/") + *key + QStringLiteral(".flv");
}

std::optional<QString> trTubeStreamAddress(const QString& page, PageSource)
{
    const std::optional<QString> address
        = cut(page, QStringLiteral("file=http://"), QStringLiteral("flv&"));
    if (!address)
        return std::nullopt;
    return *address + QStringLiteral("flv");
}

const std::vector<SiteRule>& siteRules()
{
    static const std::vector<SiteRule> rules = {
        { "youtube.com", youtubeStreamAddress },
        { "izlesene.com", izleseneStreamAddress },
        { "pikniktube.com", piknikTubeStreamAddress },
        { "trtube.com", trTubeStreamAddress },
    };
    return rules;
}

const SiteRule* findSiteRule(const std::vector<SiteRule>& rules, const QString& key)
{
    for (const SiteRule& rule : rules)
        if (key == QLatin1String(rule.key))
            return &rule;
    return nullptr;
}

} // namespace lookup
