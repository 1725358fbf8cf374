// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/SiteRules.h"

#include <gtest/gtest.h>

using lookup::PageSource;

namespace {

// A page, where it came from, and the stream address the site's rule must cut from it
// (nullptr: no address, the page lacks a marker).
struct RuleCase {
    const char* name;
    PageSource source;
    const char* page;
    const char* expected;
};

void checkRule(lookup::StreamRule rule, const std::vector<RuleCase>& cases)
{
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> got = rule(QString::fromUtf8(c.page), c.source);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << got.value_or(QString()).toStdString();
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, QString::fromUtf8(c.expected));
    }
}

} // namespace

TEST(SiteRules, YouTube)
{
    checkRule(lookup::youtubeStreamAddress,
        {
            { "player arguments in the reply", PageSource::Reply,
                "HTTP/1.0 200 OK\r\n\r\n<html><head><title>Kedim</title></head><script>var swfArgs "
                "= "
                "{hl:'en',video_id:'abc123XYZ',l:'213',t:'OEgsToPDskK5',sk:'q'};</script>",
                "www.youtube.com/get_video?video_id=abc123XYZ&t=OEgsToPDskK5" },
            { "same page handed over", PageSource::HandOver,
                "<PURL>x</PURL>{video_id:'abc123XYZ',l:'213',t:'OEgsToPDskK5',sk:'q'}",
                "www.youtube.com/get_video?video_id=abc123XYZ&t=OEgsToPDskK5" },
            { "token closed by the quote before the next PARAM", PageSource::HandOver,
                "<PARAM NAME=\"flashvars\" VALUE=\"video_id:'v9',t:'TOKEN\"><PARAM NAME=\"q\">",
                "www.youtube.com/get_video?video_id=v9&t=TOKEN" },
            { "video id missing", PageSource::Reply, "{l:'213',t:'OEgs',sk:'q'}", nullptr },
            { "video id unterminated", PageSource::Reply, "{video_id:'abc t:'tok'", nullptr },
            { "token marker missing", PageSource::Reply, "{video_id:'abc',l:'213'}", nullptr },
            { "token unterminated", PageSource::Reply, "{video_id:'abc',t:'OEgs", nullptr },
        });
}

TEST(SiteRules, Izlesene)
{
    checkRule(lookup::izleseneStreamAddress,
        {
            { "reply: value up to the closing quote of the empty tag", PageSource::Reply,
                "<param name=\"movie\" "
                "value=\"http://www.izlesene.com/player2.swf?izle=video/2008/01/"
                "kedi.flv&r=1\" />",
                "video/2008/01/kedi.flv&r=1" },
            { "reply without the empty tag falls back to the PARAM end", PageSource::Reply,
                "<PARAM NAME=\"movie\" VALUE=\"/player2.swf?izle=video/kedi.flv\"><PARAM "
                "NAME=\"q\">",
                "video/kedi.flv" },
            { "handed over: rendered PARAM tags", PageSource::HandOver,
                "<PARAM NAME=\"movie\" VALUE=\"/player2.swf?izle=video/kedi.flv\"><PARAM "
                "NAME=\"q\" />",
                "video/kedi.flv" },
            { "handed over: the empty tag is not an end there", PageSource::HandOver,
                "<param value=\"/player2.swf?izle=video/kedi.flv\" />", nullptr },
            { "start marker missing", PageSource::Reply, "<param value=\"/player2.swf\" />",
                nullptr },
            { "end marker missing", PageSource::Reply, "<param value=\"/p.swf?izle=video/kedi.flv",
                nullptr },
        });
}

TEST(SiteRules, PiknikTube)
{
    checkRule(lookup::piknikTubeStreamAddress,
        {
            { "reply", PageSource::Reply, "so.addVariable(\"xml\",\"/getxml.asp?q=8ab3f&a=1\");",
                "http://media.pikniktube.com/video/8ab3f.flv" },
            { "handed over: ampersand written as a reference", PageSource::HandOver,
                "<PARAM VALUE=\"/getxml.asp?q=8ab3f&amp;a=1\">",
                "http://media.pikniktube.com/video/8ab3f.flv" },
            { "reply with only the reference form", PageSource::Reply,
                "\"/getxml.asp?q=8ab3f&amp;a=1\"", nullptr },
            { "handed over with only the plain form", PageSource::HandOver,
                "\"/getxml.asp?q=8ab3f&a=1\"", nullptr },
            { "start marker missing", PageSource::Reply, "\"/xml.asp?q=8ab3f&a=1\"", nullptr },
        });
}

TEST(SiteRules, TrTube)
{
    checkRule(lookup::trTubeStreamAddress,
        {
            { "reply", PageSource::Reply,
                "<embed flashvars=\"file=http://video.trtube.com/vid/1234.flv&image=a.jpg\" />",
                "video.trtube.com/vid/1234.flv" },
            { "handed over: same rule", PageSource::HandOver,
                "<PARAM VALUE=\"file=http://video.trtube.com/vid/1234.flv&amp;image=a.jpg\">",
                "video.trtube.com/vid/1234.flv" },
            { "start marker missing", PageSource::Reply, "file=https://v.trtube.com/1.flv&i=1",
                nullptr },
            { "end marker missing", PageSource::Reply, "file=http://v.trtube.com/1.mp4&i=1",
                nullptr },
        });
}

TEST(SiteRules, DispatchBySiteKeyInTheOrderOfTheSiteList)
{
    const auto& rules = lookup::siteRules();
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_STREQ(rules[0].key, "youtube.com");
    EXPECT_STREQ(rules[1].key, "izlesene.com");
    EXPECT_STREQ(rules[2].key, "pikniktube.com");
    EXPECT_STREQ(rules[3].key, "trtube.com");
    EXPECT_EQ(lookup::findSiteRule(rules, QStringLiteral("trtube.com"))->streamAddress,
        lookup::trTubeStreamAddress);
    EXPECT_EQ(lookup::findSiteRule(rules, QStringLiteral("izlesene.com"))->streamAddress,
        lookup::izleseneStreamAddress);
    EXPECT_EQ(lookup::findSiteRule(rules, QStringLiteral("dailymotion.com")), nullptr);
    EXPECT_EQ(lookup::findSiteRule(rules, QString()), nullptr);
}
