// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real window, offscreen, with a local server standing in for the whole web as the HTTP
// proxy of the environment: it answers the page fetches of the search and the stream requests
// of the download control alike. Tests serve pages, choose how streams are answered, search,
// add, and wait for the queue as a user would.

#include "app/frmMain2.h"

#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "lookup/LCWinsock.h"
#include "platform/Paths.h"
#include "queue/DownloadList.h"
#include "queue/ListRow.h"
#include "support/EnvironmentGuard.h"
#include "support/FlvFixture.h"
#include "support/HttpTestServer.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestServices.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mainroad {

using namespace queue::downloadlist;
using support::Reply;
using support::Request;

// One video page of each site, with the player marker the search looks for and the stream
// address the site's rule cuts out of it.
struct SitePage {
    int site; // index in the site list
    const char* address; // typed into the address box
    std::string page; // the page's HTML, served for `address`
    const char* streamRequest; // what the proxy is asked for the stream
    const char* title; // the converted file's name
};

inline SitePage youtubePage(const std::string& title, const std::string& videoId)
{
    return { 0, nullptr,
        "<html><head><title>" + title
            + "</title></head><body><embed src=\"/player2.swf?"
              "video_id="
            + videoId + "\"><script>var swfArgs = {hl:'en',video_id:'" + videoId
            + "',l:'213',t:'TOKEN1',sk:'q'};</script></body></html>",
        nullptr, nullptr };
}

inline std::vector<SitePage> fourSites()
{
    SitePage youtube = youtubePage("Kedi YouTube", "abc123XYZ");
    youtube.address = "http://www.youtube.com/watch?v=abc123XYZ";
    // The rule gives the address without a scheme: it is fetched as http://.
    youtube.streamRequest = "http://www.youtube.com/get_video?video_id=abc123XYZ&t=TOKEN1";
    youtube.title = "Kedi YouTube";
    return {
        youtube,
        // The rule gives the raw value after "?izle=", a relative path; fetched as it stands
        // with http:// in front, its first part becomes the host name.
        { 1, "http://www.izlesene.com/video/kedi/123",
            "<html><head><TITLE>Kedi Izlesene</TITLE></head><body><object><param name=\"movie\" "
            "value=\"http://www.izlesene.com/player2.swf?izle=video/2008/kedi.flv&r=1\" />"
            "</object></body></html>",
            "http://video/2008/kedi.flv&r=1", "Kedi Izlesene" },
        { 2, "http://www.pikniktube.com/v/77",
            "<html><head><title>Kedi Piknik</title></head><body><embed src=\"videoplayer2.swf\">"
            "<script>so.addVariable(\"xml\",\"/getxml.asp?q=8ab3f&a=1\");</script></body></html>",
            "http://media.pikniktube.com/video/8ab3f.flv", "Kedi Piknik" },
        { 3, "http://www.trtube.com/video/1234",
            "<html><head><title>Kedi TrTube</title></head><body><embed src=\"/flvplayer.swf?"
            "file=http://video.trtube.com/vid/1234.flv&image=a.jpg\" /></body></html>",
            "http://video.trtube.com/vid/1234.flv", "Kedi TrTube" },
    };
}

// One variable set for a scope; restore() puts it back early.
class EnvironmentVariable : public support::EnvironmentGuard {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) { set(name, value); }
};

struct StatusWrite {
    int row;
    QString text;
};

class MainRoadFixture : public ::testing::Test {
protected:
    explicit MainRoadFixture(const app::Services& services = support::testServices())
        : proxy([this](const Request& request) { return serve(request); })
        , proxyVariable("http_proxy",
              QByteArray("http://127.0.0.1:") + QByteArray::number(proxy.port()) + "/")
        , noProxy("no_proxy", QByteArray())
        , window(services)
    {
        QSettings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri")).clear();
    }

    void SetUp() override
    {
        ASSERT_FALSE(support::flvFixture().empty()) << "ffmpeg made no FLV";
        support::RecordingMessageBoxes::current().boxes.clear();
        window.endProgram = [] {};
        ASSERT_TRUE(window.Form_Load());
        window.show();
        QDir(videos()).removeRecursively();
        QDir().mkpath(videos());
        programFilesBefore = programFolderFiles();
        QObject::connect(&support::ui(window).MSFlexGrid1->grid().model(),
            &queue::DownloadListModel::cellTextChanged, [this](int row, int column) {
                if (column != ColStatus || row < 1)
                    return;
                const QString text
                    = support::ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStatus);
                if (writes.empty() || writes.back().row != row || writes.back().text != text)
                    writes.push_back({ row, text });
                if (onStatus)
                    onStatus(row, text);
            });
    }

    void TearDown() override
    {
        QSettings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri")).clear();
    }

    // Pages by their address; stream requests get the FLV (or a 404 when they name "missing").
    Reply serve(const Request& request)
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        for (const SitePage& page : pages)
            if (page.address && request.target == page.address)
                return Reply::http(200, page.page, { { "Content-Type", "text/html" } }, "HTTP/1.0");
        if (request.target.find("missing") != std::string::npos) {
            // Answered only once the test opens the gate again, so that a row can be entered
            // while this one waits.
            Reply reply;
            reply.waitFor(missingAnswer, ++missingRequests)
                .send(
                    support::httpHead(404, { { "Content-Length", "8" }, { "Connection", "close" } })
                    + "not here");
            return reply;
        }
        if (request.target.find(".flv") != std::string::npos
            || request.target.find("get_video") != std::string::npos) {
            if (streamReply)
                return streamReply(request);
            return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        }
        return Reply::http(404, "no such page");
    }

    void servePage(const SitePage& page)
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        pages.push_back(page);
    }

    // A YouTube page for the title, served at its own address; returns the address.
    QString youtubeVideo(const std::string& title, const std::string& videoId)
    {
        SitePage page = youtubePage(title, videoId);
        addresses.push_back("http://www.youtube.com/watch?v=" + videoId);
        page.address = addresses.back().c_str();
        servePage(page);
        return QString::fromStdString(addresses.back());
    }

    // Searches as a user does: the site, the address, the search button.
    bool search(int site, const QString& address)
    {
        support::ui(window).Combo1->setCurrentIndex(site);
        support::ui(window).txtURL->setText(address);
        support::ui(window).cmdGet->click();
        return support::ui(window).Command1->isEnabled()
            && support::ui(window).lblStatus->text() == support::fields(window).foundText;
    }

    // Adds the found video. The queue starts from a posted call once the click is over and
    // runs until no row waits; this waits for that (a bounded wait on the event loop).
    void add()
    {
        support::ui(window).Command1->click();
        waitUntilQueueIsIdle();
    }

    void waitUntilQueueIsIdle()
    {
        const queue::DownloadList list(support::ui(window).MSFlexGrid1->grid());
        QElapsedTimer clock;
        clock.start();
        while ((!support::ui(window).DownLoad1->Tag().isEmpty() || list.firstWaitingRow() != 0)
            && clock.elapsed() < 60000)
            support::handleEventsFor(20);
    }

    // Search and add from inside a running download: the page is put into the reply box as
    // the search would, so the row is entered while the first transfer goes on.
    void enterWhileDownloading(const QString& address, const std::string& page)
    {
        support::ui(window).Combo1->setCurrentIndex(0);
        support::ui(window).txtURL->setText(address);
        support::replyBox(window).setText(
            QString::fromStdString(support::httpHead(200, {}, "HTTP/1.0") + page));
        support::ui(window).Command1->setEnabled(true);
        support::ui(window).Command1->click();
    }

    // Runs `action` once, when the running download first reports a percentage.
    void atFirstPercent(std::function<void()> action)
    {
        auto done = std::make_shared<bool>(false);
        QObject::connect(
            support::ui(window).DownLoad1, &download::DownLoad::Percent, [done, action](int) {
                if (*done)
                    return;
                *done = true;
                action();
            });
    }

    static QString videos() { return platform::nativePath(platform::videosFolder()); }
    static QStringList programFolderFiles()
    {
        return QDir(support::programFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    static bool converted(const QString& title)
    {
        return QFileInfo(videos() + "/" + title + ".mpeg").size() > 0;
    }
    QString status(int row) const
    {
        return support::ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStatus);
    }
    int rows() const { return support::ui(window).MSFlexGrid1->grid().Rows(); }

    support::HttpTestServer proxy;
    EnvironmentVariable proxyVariable;
    EnvironmentVariable noProxy;
    app::frmMain2 window;
    std::mutex pagesMutex;
    std::vector<SitePage> pages;
    std::vector<std::string> addresses; // keeps the addresses of youtubeVideo's pages
    QStringList programFilesBefore;
    std::vector<StatusWrite> writes;
    std::function<void(int row, const QString& text)> onStatus;
    // How stream requests are answered, when a test wants other than the whole FLV at once.
    // Runs on the server's threads; set it before the first request.
    std::function<Reply(const Request&)> streamReply;
    // Opened by a test to let the answer to a "missing" stream request go; each such request
    // waits for one more opening.
    std::shared_ptr<support::Gate> missingAnswer = std::make_shared<support::Gate>();
    int missingRequests = 0; // guarded by pagesMutex
};

} // namespace mainroad
