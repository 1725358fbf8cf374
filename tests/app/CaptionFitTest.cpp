// SPDX-License-Identifier: GPL-3.0-or-later
// Every text a control shows must fit the room the control leaves for it, at the control's
// fixed size, in every interface language: a caption cut at the edge can read as another
// word. The room is what the style leaves for text:
//   labels      the contents rectangle, less the label's margin and indent; a word-wrapped
//               label may use as many lines as its height holds (line count x line spacing);
//   buttons     the style's contents rectangle, less the style's button margin;
//   check boxes the style's contents rectangle beside the indicator;
//   drop-downs  the style's edit field, less a line edit's inner margins when editable.
// Single-line texts must also be no taller than the room, or descenders and accents go.

#include "CellFit.h"

#include "app/DownloadListView.h"
#include "app/FailureTexts.h"
#include "app/LanguageSwitch.h"
#include "app/Languages.h"
#include "app/WindowLayout.h"
#include "app/WindowQueueHost.h"
#include "app/frmMain2.h"
#include "download/widgets/DownLoad_Properties.h"
#include "lookup/VideoProbe.h"
#include "platform/Paths.h"
#include "platform/Texts.h"
#include "queue/ConversionProgress.h"
#include "queue/ListRow.h"

#include <QAbstractItemView>
#include <QCheckBox>

#include "download/widgets/WrappingCheckBox.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestServices.h"
#include "support/WindowAccess.h"
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

using namespace app;
using namespace download;
using namespace queue;

using support::fields;
using support::ui;

namespace {

// Room a QLineEdit keeps free on each side of its text inside a drop-down's edit field.
constexpr int kLineEditSideMargin = 2;

struct Misfit {
    QString control;
    QString text;
    QSize needed;
    QSize room;
};

QString describe(const QList<Misfit>& misfits)
{
    QString out;
    for (const Misfit& m : misfits)
        out += QStringLiteral("\n  %1 \"%2\": needs %3x%4 px, has %5x%6 px")
                   .arg(m.control, m.text)
                   .arg(m.needed.width())
                   .arg(m.needed.height())
                   .arg(m.room.width())
                   .arg(m.room.height());
    return out;
}

void checkLine(const QString& name, const QString& text, const QFont& font, const QSize& room,
    QList<Misfit>& misfits)
{
    if (text.isEmpty())
        return;
    const QFontMetrics fm(font);
    const QSize needed(fm.horizontalAdvance(text), fm.height());
    if (needed.width() > room.width() || needed.height() > room.height())
        misfits << Misfit { name, text, needed, room };
}

void checkLabel(const QLabel& label, QList<Misfit>& misfits)
{
    if (label.text().isEmpty())
        return;
    const int inset = label.margin() + qMax(label.indent(), 0);
    const QRect room = label.contentsRect().adjusted(inset, inset, -inset, -inset);
    if (!label.wordWrap()) {
        checkLine(label.objectName(), label.text(), label.font(), room.size(), misfits);
        return;
    }
    // A wrapped line may still be too long when a single word is wider than the label.
    const QFontMetrics fm(label.font());
    const QRect used = fm.boundingRect(
        QRect(0, 0, room.width(), 100000), int(label.alignment()) | Qt::TextWordWrap, label.text());
    if (used.width() > room.width() || used.height() > room.height())
        misfits << Misfit { label.objectName(), label.text(), used.size(), room.size() };
}

QStyleOptionButton buttonOption(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return option;
}

void checkButton(const QAbstractButton& button, QList<Misfit>& misfits)
{
    const QStyleOptionButton option = buttonOption(button);
    QStyle* style = button.style();
    QSize room;
    if (const auto* wrapping = qobject_cast<const WrappingCheckBox*>(&button)) {
        // Its caption wraps at word boundaries into the room beside the box.
        const QRect captionRoom = wrapping->captionRect();
        const QFontMetrics fm(button.font());
        const QRect used = fm.boundingRect(QRect(0, 0, captionRoom.width(), 100000),
            Qt::AlignLeft | Qt::TextWordWrap, button.text());
        if (used.width() > captionRoom.width() || used.height() > captionRoom.height())
            misfits << Misfit { button.objectName(), button.text(), used.size(),
                captionRoom.size() };
        return;
    }
    if (qobject_cast<const QCheckBox*>(&button)) {
        room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, &button).size();
    } else {
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, &button).size();
        room.rwidth() -= style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    }
    checkLine(button.objectName(), QString(button.text()).remove(QLatin1Char('&')), button.font(),
        room, misfits);
}

void checkComboBox(const QComboBox& combo, QList<Misfit>& misfits)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    QSize room
        = combo.style()
              ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
              .size();
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    if (combo.isEditable()) {
        room.rwidth() -= 2 * kLineEditSideMargin;
        texts << combo.currentText();
    }
    for (const QString& text : texts)
        checkLine(combo.objectName(), text, combo.font(), room, misfits);
}

bool insideList(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget->parentWidget(); w && w != top; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    }
    return false;
}

// Every shown label, button, check box and drop-down under `top`, or only those named in
// `only` when it is not empty, less those named in `except`; the download list's own header
// and cells are its business and are left out.
QList<Misfit> misfitsUnder(
    const QWidget& top, const QStringList& except = {}, const QStringList& only = {})
{
    QList<Misfit> misfits;
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&top) || insideList(widget, &top)
            || except.contains(widget->objectName())
            || (!only.isEmpty() && !only.contains(widget->objectName())))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(*label, misfits);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            checkButton(*button, misfits);
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            checkComboBox(*combo, misfits);
    }
    return misfits;
}

int countMeasured(const QWidget& top)
{
    int count = 0;
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&top) && !insideList(widget, &top)
            && (qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget)
                || qobject_cast<const QComboBox*>(widget)))
            ++count;
    }
    return count;
}

class CaptionFitInLanguage : public testing::TestWithParam<int> { };

TEST_P(CaptionFitInLanguage, EveryCaptionOfTheWindowFitsItsControl)
{
    frmMain2 window { support::testServices() };
    window.endProgram = [] {};
    window.Image1_Click(GetParam());
    // Guards against a walk that silently measures nothing.
    ASSERT_GT(countMeasured(window), 10);

    const QList<Misfit> misfits = misfitsUnder(window);
    EXPECT_TRUE(misfits.isEmpty())
        << "language " << GetParam() << ":" << describe(misfits).toStdString();
}

// One failure of each kind; a refusal with each status the control reports and another.
QList<RowFailure> everyFailure()
{
    return {
        { FailureKind::ServerRefused, 401 },
        { FailureKind::ServerRefused, 403 },
        { FailureKind::ServerRefused, 404 },
        { FailureKind::ServerRefused, 503 },
        { FailureKind::NoAnswer },
        { FailureKind::TooManyRedirects },
        { FailureKind::RedirectNotHttp },
        { FailureKind::BadAnswer },
        { FailureKind::CutShort },
        { FailureKind::WriteFailed },
        { FailureKind::NoDiskSpace },
        { FailureKind::NoEncoder },
        { FailureKind::ConversionFailed },
        { FailureKind::ConversionTooLong },
        { FailureKind::CopyFailed },
        { FailureKind::FolderRefused },
    };
}

// The status line shows every message of the lookup (a failed search with each reason) and
// every failure of a row, word-wrapped in its fixed box.
TEST_P(CaptionFitInLanguage, EveryStatusMessageFitsTheStatusLine)
{
    frmMain2 window { support::testServices() };
    window.endProgram = [] {};
    window.Image1_Click(GetParam());
    QStringList messages = { fields(window).enterAddressText, fields(window).badAddressText,
        fields(window).foundText, fields(window).searchingText, fields(window).notFoundText,
        platform::translated(platform::Text::VideoMissing, GetParam()),
        platform::translated(platform::Text::LinkNotOpened, GetParam()) };
    for (const RowFailure& failure : everyFailure())
        messages << app::languages::failureMessage(fields(window).failedText, failure, GetParam());
    using lookup::SearchFailure;
    const lookup::SearchFailureReason searchFailures[]
        = { { SearchFailure::NoPlayer }, { SearchFailure::ServerRefused, 301 },
              { SearchFailure::ServerRefused, 404 }, { SearchFailure::ServerRefused, 407 },
              { SearchFailure::ServerRefused, 502 }, { SearchFailure::ConnectionRefused },
              { SearchFailure::NameNotFound }, { SearchFailure::NoAnswer },
              { SearchFailure::CertificateRefused }, { SearchFailure::SecureConnectionFailed } };
    for (const lookup::SearchFailureReason& reason : searchFailures) {
        const QString text = app::languages::searchFailureReason(reason, GetParam());
        EXPECT_FALSE(text.isEmpty());
        messages << lookup::notFoundStatus(fields(window).notFoundText, text);
    }
    QList<Misfit> misfits;
    for (const QString& message : messages) {
        ui(window).lblStatus->setText(message);
        checkLabel(*ui(window).lblStatus, misfits);
    }
    EXPECT_TRUE(misfits.isEmpty())
        << "language " << GetParam() << ":" << describe(misfits).toStdString();
}

// Every status the queue writes into a row shows whole in the status cell of the real list,
// whose column keeps its width of 950 twips: a status cut to "çevriliyor.. …" hides the very
// percentage it is there for.
TEST_P(CaptionFitInLanguage, EveryStatusTheQueueWritesShowsWholeInTheStatusCell)
{
    frmMain2 window { support::testServices() };
    window.endProgram = [] {};
    window.Image1_Click(GetParam());
    window.show();
    DownloadListView& view = *ui(window).MSFlexGrid1;
    queue::downloadlist::ListRow entry { QStringLiteral("Kedi.mpeg"),
        QStringLiteral("c:\\Videolar\\"), QStringLiteral("http://www.youtube.com/watch?v=abc"),
        QStringLiteral("http://www.youtube.com/get_video"), QStringLiteral(".mpeg"),
        QStringLiteral("20261215-100000"), QStringLiteral("1"), QStringLiteral("320x240"),
        QStringLiteral("1") };
    view.grid().AddItem(queue::downloadlist::rowText(entry));
    const int row = view.grid().Rows() - 1;
    ASSERT_EQ(view.columnWidth(queue::downloadlist::ColStatus - 1), app::WindowLayout::px(950));

    WindowQueueHost& host = support::WindowAccess::queueHost(window);
    QStringList statuses = { fields(window).waitingText, fields(window).convertingText,
        queue::downloadlist::readyText(), fields(window).finishedText, host.resumingText(),
        host.cancelledText() };
    for (int percent = 0; percent <= 100; ++percent)
        statuses << queue::downloadlist::percentText(percent)
                 << convertingStatus(fields(window).convertingText, percent);
    for (const RowFailure& failure : everyFailure())
        statuses << host.failedText(failure);
    // What a stream of unknown length shows, up to ten gigabytes.
    for (const qint64 bytes : { 0LL, 4'200'000LL, 999'999'999LL, 9'999'999'999LL })
        statuses << queue::downloadlist::receivedText(bytes, host.decimalSign());

    std::vector<std::string> cut;
    for (const QString& status : statuses) {
        view.grid().setTextMatrix(row, queue::downloadlist::ColStatus, status);
        const cellfit::CellMeasure measure = cellfit::measureCell(
            view, view.model()->index(row - 1, queue::downloadlist::ColStatus - 1));
        ASSERT_EQ(measure.text, status);
        if (!measure.whole())
            cut.push_back(cellfit::describe(measure));
    }
    std::string report;
    for (const std::string& line : cut)
        report += "\n  " + line;
    EXPECT_TRUE(cut.empty()) << "language " << GetParam() << ":" << report;
}

INSTANTIATE_TEST_SUITE_P(
    AllLanguages, CaptionFitInLanguage, testing::Range(0, platform::kLanguageCount));

TEST(CaptionFit, EveryCaptionOfTheDownloadPropertyPageFitsItsControl)
{
    DownLoad_Properties page { support::RecordingMessageBoxes::current() };
    ASSERT_GT(countMeasured(page), 5);
    // The two long check box captions wrap; they are measured as wrapped text.
    ASSERT_NE(qobject_cast<WrappingCheckBox*>(page.ChkOC), nullptr);
    ASSERT_NE(qobject_cast<WrappingCheckBox*>(page.ChkPC), nullptr);
    const QList<Misfit> misfits = misfitsUnder(page);
    EXPECT_TRUE(misfits.isEmpty()) << describe(misfits).toStdString();
}

} // namespace
