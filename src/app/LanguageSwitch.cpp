#include "app/LanguageSwitch.h"

#include "app/ClickLabel.h"
#include "app/DownloadListView.h"
#include "app/Languages.h"
#include "app/frmMain2.h"
#include "queue/DownloadList.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using languages::itemgetir;

namespace {

using Apply = void (*)(frmMain2&, const QString&);

struct TranslatedTarget {
    const char* const* texts;
    Apply apply;
};

// In the order the texts are applied; the list header has its place among them.
const TranslatedTarget kTargets[] = {
    { &languages::kLabel3Caption, [](frmMain2& w, const QString& t) { w.Label3->setText(t); } },
    { &languages::kLabel1Caption, [](frmMain2& w, const QString& t) { w.Label1->setText(t); } },
    { &languages::kLabel4Caption, [](frmMain2& w, const QString& t) { w.Label4->setText(t); } },
    { &languages::kLabel2Caption, [](frmMain2& w, const QString& t) { w.Label2->setText(t); } },
    { &languages::kCmdGetCaption, [](frmMain2& w, const QString& t) { w.cmdGet->setText(t); } },
    { &languages::kLabel9Caption, [](frmMain2& w, const QString& t) { w.Label9->setText(t); } },
    { &languages::kCommand1Caption, [](frmMain2& w, const QString& t) { w.Command1->setText(t); } },
    { &languages::kCheck1Caption, [](frmMain2& w, const QString& t) { w.Check1->setText(t); } },
    { &languages::kFinishedTexts, [](frmMain2& w, const QString& t) { w.finishedText = t; } },
    { &languages::kListHeaders,
        [](frmMain2& w, const QString& t) { DownloadList(w.MSFlexGrid1->grid()).setHeader(t); } },
    { &languages::kWaitingTexts, [](frmMain2& w, const QString& t) { w.waitingText = t; } },
    { &languages::kConvertingTexts, [](frmMain2& w, const QString& t) { w.convertingText = t; } },
    { &languages::kEnterAddressTexts,
        [](frmMain2& w, const QString& t) { w.enterAddressText = t; } },
    { &languages::kBadAddressTexts, [](frmMain2& w, const QString& t) { w.badAddressText = t; } },
    { &languages::kFoundTexts, [](frmMain2& w, const QString& t) { w.foundText = t; } },
    { &languages::kSearchingTexts, [](frmMain2& w, const QString& t) { w.searchingText = t; } },
    { &languages::kNotFoundTexts, [](frmMain2& w, const QString& t) { w.notFoundText = t; } },
    { &languages::kFailedTexts, [](frmMain2& w, const QString& t) { w.failedText = t; } },
};

} // namespace

void switchLanguage(frmMain2& window, int index)
{
    window.languageIndex = index;
    for (const TranslatedTarget& target : kTargets)
        target.apply(window, itemgetir(QString::fromUtf8(*target.texts), index));

    // An empty box turns grey with the new placeholder; then the placeholder replaces
    // whatever the box held, without touching its colour. Setting the text counts as an edit
    // even when it is unchanged, so the add button always ends disabled.
    window.txtURL_LostFocus();
    window.txtURL->setText(window.enterAddressText);
    window.txtURL_Change();

    languages::saveLanguageIndex(index);

    // Harmless while the window is not shown yet: the focus request is simply not granted.
    window.MSFlexGrid1->setFocus();
    window.makeflx();
}
