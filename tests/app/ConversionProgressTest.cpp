// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion seen in the window: the row's status counts the encoder's percentages up and
// the bar runs a second time, from what a stand-in encoder reports; and a missing encoder is
// noticed before anything is downloaded.

#include "MainRoadFixture.h"

#include "app/Languages.h"
#include "platform/Texts.h"
#include "progressbar/widgets/XP_ProgressBar.h"
#include "queue/ConversionProgress.h"
#include "queue/DownloadQueue.h"
#include "support/ProgramFolder.h"
#include "support/WindowAccess.h"

#include <QFrame>

using namespace app;
using namespace progressbar;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

// A stand-in encoder in the program folder, removed again when the test ends. The body sees
// the output file's name (the last argument) as $last.
class StandInEncoder {
public:
    explicit StandInEncoder(const QByteArray& body)
        : path_(platform::nativePath(support::programFolder()) + "/ffmpeg")
    {
        QFile script(path_);
        written_ = script.open(QIODevice::WriteOnly)
            && script.write("#!/bin/sh\nfor last; do :; done\n" + body) > 0;
        script.close();
        written_ = written_ && script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    ~StandInEncoder() { QFile::remove(path_); }
    bool written() const { return written_; }

private:
    QString path_;
    bool written_ = false;
};

// The head of the encoder's account of its input on standard error.
const QByteArray kInputHead = "echo \"Input #0, flv, from 'T.flv':\" >&2\n";

// What the encoder reports for a ten-second input: the length on standard error, then the
// output time in each of its forms, with pauses longer than the status's redraw interval.
const QByteArray kReportingEncoder = kInputHead
    + "echo '  Duration: 00:00:10.00, start: 0.000000, bitrate: 9 kb/s' >&2\n"
      "for t in out_time_us=0 out_time_ms=2500000 out_time=00:00:05.000000 "
      "out_time_us=7500000 out_time_us=10000000; do\n"
      "  echo frame=1; echo $t; echo progress=continue; sleep 0.2\n"
      "done\n"
      "echo progress=end\n"
      "echo video > \"$last\"\n";

struct ConversionStep {
    QString status;
    int bar; // the bar's value when the status was written
};

class ConversionProgressTest : public MainRoadFixture {
protected:
    // Adds one video and records each status of its row with the bar's value at that moment;
    // a watcher the test set sees every status too.
    std::vector<ConversionStep> convert(const char* title, const char* videoId)
    {
        std::vector<ConversionStep> steps;
        const auto watcher = onStatus;
        onStatus = [&](int row, const QString& text) {
            if (row == 1)
                steps.push_back({ text, ui(window).XP_ProgressBar1->Value() });
            if (watcher)
                watcher(row, text);
        };
        const QString address = youtubeVideo(title, videoId);
        EXPECT_TRUE(search(0, address));
        add();
        onStatus = watcher;
        return steps;
    }

    // The percentage of a "<converting text> %N" status, -1 for any other text.
    int convertingPercent(const QString& status) const
    {
        const QString prefix = fields(window).convertingText + " %";
        bool isNumber = false;
        const int percent = status.mid(prefix.size()).toInt(&isNumber);
        return status.startsWith(prefix) && isNumber ? percent : -1;
    }
};

TEST_F(ConversionProgressTest, StatusCountsThePercentagesUpAndTheBarRunsAgain)
{
    StandInEncoder encoder(kReportingEncoder);
    ASSERT_TRUE(encoder.written());
    const std::vector<ConversionStep> steps = convert("Ilerleme", "prog1");

    ASSERT_EQ(rows(), 2);
    EXPECT_TRUE(converted("Ilerleme"));
    auto converting = std::find_if(steps.begin(), steps.end(),
        [&](const ConversionStep& s) { return s.status == fields(window).convertingText; });
    ASSERT_NE(converting, steps.end());
    EXPECT_EQ(converting->bar, 100); // the download's bar, full
    std::vector<int> percents;
    for (auto step = converting + 1; step != steps.end(); ++step) {
        const int percent = convertingPercent(step->status);
        if (percent < 0)
            break;
        EXPECT_EQ(step->bar, percent) << step->status.toStdString();
        EXPECT_FALSE(isWaitingStatus(step->status));
        percents.push_back(percent);
    }
    ASSERT_GE(percents.size(), 3u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
    EXPECT_LE(percents.front(), 25);
    EXPECT_EQ(percents.back(), 100);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2].status, readyText());
    EXPECT_EQ(steps.back().status, fields(window).finishedText);
}

TEST_F(ConversionProgressTest, AFloodOfReportsRedrawsAtMostTenTimesASecond)
{
    // Two hundred and one reports at once, the last at the full length, then the end.
    StandInEncoder encoder(kInputHead
        + "echo '  Duration: 00:00:20.00, start: 0.000000' >&2\n"
          "i=0; while [ $i -le 200 ]; do echo out_time_us=${i}00000; i=$((i+1)); done\n"
          "echo progress=end\necho video > \"$last\"\n");
    ASSERT_TRUE(encoder.written());
    QElapsedTimer clock;
    clock.start();
    const std::vector<ConversionStep> steps = convert("Sel", "flood1");
    const qint64 elapsed = clock.elapsed();

    EXPECT_TRUE(converted("Sel"));
    int redraws = 0;
    int last = -1;
    for (const ConversionStep& step : steps) {
        const int percent = convertingPercent(step.status);
        if (percent >= 0) {
            ++redraws;
            last = percent;
        }
    }
    EXPECT_EQ(last, 100);
    // One at the start of each tenth of a second at most, and the end.
    EXPECT_LE(redraws, elapsed / 100 + 2) << elapsed << " ms";
}

TEST_F(ConversionProgressTest, AnInputOfUnknownLengthShowsTheConvertingTextAlone)
{
    StandInEncoder encoder(kInputHead
        + "echo '  Duration: N/A, start: 0.000000' >&2\n"
          "echo out_time_us=5000000; echo progress=end\n"
          "echo video > \"$last\"\n");
    ASSERT_TRUE(encoder.written());
    const std::vector<ConversionStep> steps = convert("Uzunluksuz", "nodur1");

    EXPECT_TRUE(converted("Uzunluksuz"));
    QStringList statuses;
    for (const ConversionStep& step : steps)
        statuses << step.status;
    const int converting = statuses.indexOf(fields(window).convertingText);
    ASSERT_GE(converting, 0);
    EXPECT_EQ(statuses.mid(converting),
        QStringList({ fields(window).convertingText, readyText(), fields(window).finishedText }));
    // Without a length there is nothing to count: the bar keeps the download's end.
    for (std::size_t step = std::size_t(converting); step < steps.size(); ++step)
        EXPECT_EQ(steps[step].bar, 100) << steps[step].status.toStdString();
    EXPECT_EQ(ui(window).XP_ProgressBar1->Value(), 100);
}

TEST_F(ConversionProgressTest, TheBarEndsAFinishedConversionAtOneHundred)
{
    struct Case {
        const char* name;
        const char* reports; // after the input's length
        int lastPercent; // the last percentage the row shows
    };
    // A ten-second input whose last frame is written just short of its length.
    const Case cases[] = {
        { "the encoder says it is done", "echo out_time_us=9960000; echo progress=end\n", 100 },
        { "the encoder ends without saying so",
            "echo out_time_us=9500000; echo progress=continue\n", 95 },
    };
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInEncoder encoder(kInputHead + "echo '  Duration: 00:00:10.00, start: 0.000000' >&2\n"
            + c.reports + "echo video > \"$last\"\n");
        ASSERT_TRUE(encoder.written());
        const std::string id = "end" + std::to_string(caseIndex++);
        const int row = rows();
        std::vector<ConversionStep> steps;
        onStatus = [&](int changed, const QString& text) {
            if (changed == row)
                steps.push_back({ text, ui(window).XP_ProgressBar1->Value() });
        };
        ASSERT_TRUE(search(0, youtubeVideo("Son" + id, id)));
        add();
        onStatus = nullptr;

        EXPECT_TRUE(converted(QString::fromStdString("Son" + id)));
        ASSERT_GE(steps.size(), 3u);
        // The length was read: the row counted up to its last percentage, the bar with it.
        const ConversionStep& counted = steps[steps.size() - 3];
        EXPECT_EQ(counted.status, convertingStatus(fields(window).convertingText, c.lastPercent));
        EXPECT_EQ(counted.bar, c.lastPercent);
        EXPECT_EQ(steps[steps.size() - 2].status, readyText());
        EXPECT_EQ(steps[steps.size() - 2].bar, 100);
        EXPECT_EQ(ui(window).XP_ProgressBar1->Value(), 100);
    }
}

// The converting text keeps the language the conversion started in; the finished text comes
// in the language of the moment it is written.
TEST_F(ConversionProgressTest, AFlagClickedDuringAConversionDoesNotRelabelIt)
{
    StandInEncoder encoder(kReportingEncoder);
    ASSERT_TRUE(encoder.written());
    const QString turkishConverting = fields(window).convertingText;
    bool switched = false;
    onStatus = [&](int, const QString& text) {
        if (!switched && text.startsWith(turkishConverting + " %")) {
            switched = true;
            QTimer::singleShot(0, &window, [this] { window.Image1_Click(4); });
        }
    };
    const std::vector<ConversionStep> steps = convert("Dil", "lang1");
    onStatus = nullptr;

    ASSERT_TRUE(switched);
    EXPECT_EQ(fields(window).convertingText, QStringLiteral("converting.."));
    int percentsAfterTheClick = 0;
    bool clicked = false;
    for (const ConversionStep& step : steps) {
        clicked = clicked || step.status.startsWith(turkishConverting + " %");
        if (clicked && step.status.contains(QLatin1Char('%'))) {
            ++percentsAfterTheClick;
            EXPECT_TRUE(step.status.startsWith(turkishConverting + " %"))
                << step.status.toStdString();
        }
    }
    EXPECT_GE(percentsAfterTheClick, 3);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().status, QStringLiteral("Finished."));
    window.Image1_Click(0);
}

TEST_F(ConversionProgressTest, MissingEncoderFailsTheRowBeforeItsDownloadUntilOneIsInstalled)
{
    ASSERT_FALSE(QFile::exists(platform::nativePath(support::programFolder()) + "/ffmpeg"));
    const QString first = youtubeVideo("Kodlayicisiz", "noenc1");
    QTemporaryDir emptyFolder;
    auto path
        = std::make_unique<EnvironmentVariable>("PATH", QFile::encodeName(emptyFolder.path()));
    ASSERT_TRUE(search(0, first));
    add();

    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(status(1), QStringLiteral("Hata! FFmpeg yok"));
    EXPECT_FALSE(converted("Kodlayicisiz"));
    for (const Request& request : proxy.requests())
        EXPECT_EQ(request.target.find("get_video"), std::string::npos) << request.target;
    EXPECT_EQ(ui(window).lblStatus->text(),
        QString::fromUtf8("FFmpeg bulunamad\xC4\xB1: videolar d\xC3\xB6n\xC3\xBC\xC5\x9Ft"
                          "\xC3\xBCr\xC3\xBClemez"));
    EXPECT_TRUE(ui(window).Picture2->isVisible());
    // The warning speaks the window's language.
    for (int language = 0; language < platform::kLanguageCount; ++language) {
        window.Image1_Click(language);
        window.downloadQueue().checkEncoder();
        EXPECT_EQ(ui(window).lblStatus->text(),
            platform::translated(platform::Text::EncoderMissing, language));
    }
    window.Image1_Click(0);
    const QString warning = ui(window).lblStatus->text();

    // ffmpeg is installed while the program runs: the next row is converted.
    path.reset();
    const QString second = youtubeVideo("Kodlayiciyla", "noenc2");
    window.downloadQueue().checkEncoder();
    EXPECT_NE(ui(window).lblStatus->text(), warning);
    // The warning goes, the status panel stays: no search has found a video to add, so the
    // option row and the ">>>" marker stay covered.
    EXPECT_EQ(ui(window).lblStatus->text(), "");
    EXPECT_TRUE(ui(window).Picture2->isVisible());
    ASSERT_TRUE(search(0, second));
    add();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(status(1), QStringLiteral("Hata! FFmpeg yok"));
    EXPECT_EQ(status(2), fields(window).finishedText);
    EXPECT_TRUE(converted("Kodlayiciyla"));
    EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
}

// A video found and waiting to be added has the option row uncovered; a warning put up
// meanwhile covers it, and the encoder's return uncovers it again.
TEST_F(ConversionProgressTest, TheEncodersReturnGivesTheOptionRowBackOnlyToAFoundVideo)
{
    ASSERT_TRUE(search(0, youtubeVideo("Bulunan", "found1")));
    ASSERT_TRUE(ui(window).Picture2->isHidden());
    {
        QTemporaryDir emptyFolder;
        EnvironmentVariable path("PATH", QFile::encodeName(emptyFolder.path()));
        window.downloadQueue().checkEncoder();
        EXPECT_TRUE(ui(window).Picture2->isVisible());
        EXPECT_FALSE(ui(window).lblStatus->text().isEmpty());
    }
    window.downloadQueue().checkEncoder();
    EXPECT_EQ(ui(window).lblStatus->text(), "");
    EXPECT_TRUE(ui(window).Picture2->isHidden());
    EXPECT_TRUE(ui(window).Command1->isEnabled());
}

} // namespace
