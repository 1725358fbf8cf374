// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmMain2.h"

#include "app/ClickLabel.h"
#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "app/FailureTexts.h"
#include "app/KeyboardReach.h"
#include "app/LanguageSwitch.h"
#include "app/Languages.h"
#include "app/Pictures.h"
#include "app/RowMenu.h"
#include "app/SidePane.h"
#include "app/WebPagePane.h"
#include "app/WindowEntryHost.h"
#include "app/WindowLayout.h"
#include "app/WindowQueueHost.h"
#include "app/WindowRowCommands.h"
#include "app/WindowSearchHost.h"
#include "lookup/FileName.h"
#include "lookup/LCWinsock.h"
#include "lookup/ListEntry.h"
#include "lookup/ReplyReceiver.h"
#include "lookup/VideoProbe.h"
#include "platform/EventWait.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/PropertyBag.h"
#include "platform/SingleInstance.h"
#include "platform/Version.h"
#include "platform/widgets/BrowserPane.h"
#include "progressbar/widgets/XP_ProgressBar.h"
#include "queue/DownloadList.h"
#include "queue/DownloadQueue.h"
#include "queue/MoveIntoPlace.h"
#include "queue/makeflx.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

using WindowLayout::place;
using WindowLayout::setBackColor;
using WindowLayout::setTextColor;

namespace {

constexpr int kStartWidthTwips = 8610;
constexpr int kWindowHeightTwips = 7605;
const QColor kWindowGrey(0xE0, 0xE0, 0xE0);
const QColor kLinkDarkRed(0x80, 0x00, 0x00);

ClickLabel* makeLinkLabel(QWidget* parent, const char* name, const QString& text,
    const QColor& color, bool bold, double points = 8.25)
{
    auto* label = new ClickLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(WindowLayout::font(points, bold, true));
    setTextColor(label, color);
    label->setCursor(Pictures::linkPointer());
    // Links are reached with Tab and opened with Enter or Space; a click opens them
    // without taking the focus from where the user works.
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QFont& f)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(f);
    return label;
}

} // namespace

frmMain2::frmMain2(const app::Services& services, platform::WaitClock& waitClock, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , services_(services)
    , waitClock_(waitClock)
{
    setObjectName(QStringLiteral("frmMain2"));
    endProgram = [] {
        // Abandons whatever runs further up the stack, as closing the window must.
        std::fflush(nullptr);
        std::_Exit(0);
    };
    setFont(WindowLayout::font());
    setBackColor(this, kWindowGrey);
    setWindowIcon(Pictures::applicationIcon());

    // Created bottom to top: a control made later lies over those made before it (the
    // status panel over the option row, the list over the reply box).
    Picture3 = new QFrame(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    setBackColor(Picture3, kWindowGrey);
    place(Picture3, 8340, 5730, 540, 1560);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(2000);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(8000);

    // The download control draws nothing; the window's stored layout sets only
    // PromptOverwrite for it, everything else stays at the control's defaults.
    DownLoad1 = new DownLoad(
        { services_.timeOfDay, services_.connectedState, services_.diskSpace }, this);
    DownLoad1->setObjectName(QStringLiteral("DownLoad1"));
    {
        platform::PropertyBag layout;
        layout.WriteProperty(QStringLiteral("PromptOverwrite"), true);
        DownLoad1->ReadProperties(layout);
    }

    Webadw = new WebPagePane(services_.pageRenderer, waitClock, this);
    Webadw->setObjectName(QStringLiteral("Webadw"));
    place(Webadw, 180, 5985, 8445, 1170);

    buildOptionRow();
    buildHeader();
    buildSearchRow();
    buildList();
    buildFooter();

    Picture3->raise();
    Picture2->raise();
    setUpKeyboardReach();

    // What the window needs before it is shown: caption, size, the videos folder and a
    // blank advertising pane.
    setWindowTitle(caption());
    setFixedSize(WindowLayout::px(kStartWidthTwips), WindowLayout::px(kWindowHeightTwips));
    ensureVideosFolder();
    Webadw->Navigate(QStringLiteral("about:blank"));

    // Pages handed over through the link file enter the list like found ones.
    auto* sidePane = new SidePane({ *Timer1, *Timer2, *Webadw, *Label10, *replyBox_, *Label11,
                                      *Label2, *Label6, *Label8, *lblhttp },
        services_, *this);
    sidePane->runListEntry = [this](const QString& GetWeblink) { addlist(GetWeblink); };
    sidePane->linkNotOpened = [this] { showLinkNotOpened(); };

    queueHost_ = std::make_unique<WindowQueueHost>(*this);
    queue_ = new DownloadQueue(MSFlexGrid1->grid(), *DownLoad1, *queueHost_,
        services_.programFolder, this, waitClock_, services_.diskSpace);
    if (!services_.programFolderUsable)
        queue_->refuseProgramFolder();

    rowCommands_ = std::make_unique<WindowRowCommands>(*this);
    rowMenu_ = new RowMenu(
        *MSFlexGrid1, *rowCommands_, [this] { return languageIndex; }, this);
}

frmMain2::~frmMain2()
{
    stopTransferAndFetch();
}

QString frmMain2::caption()
{
    return QStringLiteral("Tarnic for YouTube  2 V(%1.%2.%3)")
        .arg(TARNIC_VERSION_MAJOR)
        .arg(TARNIC_VERSION_MINOR)
        .arg(TARNIC_VERSION_PATCH);
}

const QStringList& frmMain2::siteKeys()
{
    static const QStringList keys = { QStringLiteral("youtube.com"), QStringLiteral("izlesene.com"),
        QStringLiteral("pikniktube.com"), QStringLiteral("trtube.com") };
    return keys;
}

QColor frmMain2::addressTextColor()
{
    return Qt::black;
}

QColor frmMain2::placeholderColor()
{
    return QColor(0x80, 0x80, 0x80);
}

void frmMain2::buildOptionRow()
{
    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    setBackColor(Picture2, kWindowGrey);
    place(Picture2, 240, 1800, 6315, 450);

    lblStatus = makeLabel(Picture2, "lblStatus", QString(), WindowLayout::font());
    setTextColor(lblStatus, QColor(0xFF, 0, 0));
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblStatus, 105, 90, 6285, 375);

    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setFont(WindowLayout::font(6.75));
    Combo2->addItems({ "160x120", "240x180", "320x240", "400x300", "480x360", "512x384", "640x480",
        "720x576", "800x600" });
    place(Combo2, 4515, 1875, 1110, 285);

    Check1 = new QCheckBox(QStringLiteral("Ses var"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    place(Check1, 5670, 1875, 855, 255);

    // The bar under the list: the dark style with the percentage in it. The queue writes its
    // Value at every progress report.
    XP_ProgressBar1 = new XP_ProgressBar(this);
    XP_ProgressBar1->setObjectName(QStringLiteral("XP_ProgressBar1"));
    place(XP_ProgressBar1, 180, 5730, 8160, 210);
    {
        platform::PropertyBag layout;
        layout.WriteProperty(QStringLiteral("font"),
            QVariant::fromValue(WindowLayout::font(6.75, false, false, QStringLiteral("Arial"))));
        layout.WriteProperty(QStringLiteral("brushstyle"), 0);
        layout.WriteProperty(QStringLiteral("color"), 33023);
        layout.WriteProperty(QStringLiteral("scrolling"), 6);
        layout.WriteProperty(QStringLiteral("showtext"), true);
        XP_ProgressBar1->ReadProperties(layout);
    }

    Command2 = new QPushButton(this);
    Command4 = new QPushButton(this);
    Command3 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command4->setObjectName(QStringLiteral("Command4"));
    Command3->setObjectName(QStringLiteral("Command3"));
    for (QPushButton* hidden : { Command2, Command4, Command3 })
        hidden->hide();

    cmbbic = new QComboBox(this);
    cmbbic->setObjectName(QStringLiteral("cmbbic"));
    cmbbic->setFont(WindowLayout::font(6.75));
    cmbbic->addItems({ ".mpeg", ".avi", ".wmv", ".swf" });
    place(cmbbic, 2595, 1860, 855, 285);

    Label10 = makeLabel(this, "Label10", QStringLiteral(">>>"),
        WindowLayout::font(9.75, true, false, QStringLiteral("MS Sans Serif")));
    setTextColor(Label10, QColor(0xC0, 0, 0));
    place(Label10, 315, 1890, 765, 240);

    Label9 = makeLabel(this, "Label9", QStringLiteral("Video Boyutu:"), WindowLayout::font(6.75));
    place(Label9, 3555, 1920, 900, 165);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Bi\u00e7im :"), WindowLayout::font(6.75));
    place(Label4, 1815, 1920, 675, 165);
}

void frmMain2::buildHeader()
{
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    setBackColor(Picture1, Qt::white);
    place(Picture1, -30, -30, 8940, 1080);
    Picture1->setPixmap(Pictures::banner(Picture1->size()));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblHome = new ClickLabel(QStringLiteral("encoder uses FFMPEG"), Picture1);
    lblHome->setObjectName(QStringLiteral("lblHome"));
    lblHome->setToolTip(QStringLiteral("t\u0131kla oku"));
    setTextColor(lblHome, QColor(0xC0, 0x40, 0x00));
    place(lblHome, 6825, 810, 1590, 195);

    Label7 = new ClickLabel(QStringLiteral("Tarnic ekibi"), Picture1);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setToolTip(QStringLiteral("Haz\u0131rlayan"));
    setTextColor(Label7, Qt::black);
    Label7->setCursor(Pictures::linkPointer());
    place(Label7, 7380, 585, 1005, 195);

    Label6 = makeLinkLabel(
        Picture1, "Label6", QStringLiteral("destek@tarnic.example.com"), kLinkDarkRed, false);
    Label6->setToolTip(QStringLiteral("Destek ve bilgi i\u00e7in bize yaz\u0131n..."));
    place(Label6, 6345, 345, 2055, 195);

    static const int lefts[5] = { 6750, 7080, 7440, 7785, 8145 };
    static const char* const tips[5]
        = { "T\u00fcrk\u00e7e", "\u0130talyanca", "\u0130spanyolca", "Almanca", "Angilizce" };
    for (int i = 0; i < 5; ++i) {
        Image1[i] = new ClickLabel(Picture1);
        Image1[i]->setObjectName(QStringLiteral("Image1(%1)").arg(i));
        Image1[i]->setToolTip(QString::fromUtf8(tips[i]));
        Image1[i]->setCursor(Qt::UpArrowCursor);
        place(Image1[i], lefts[i], 105, 270, 180);
        Image1[i]->setPixmap(Pictures::flag(i, Image1[i]->size()));
        connect(Image1[i], &ClickLabel::Click, this, [this, i] { Image1_Click(i); });
    }
}

void frmMain2::buildSearchRow()
{
    Command1 = new QPushButton(QStringLiteral("Listeye Ekle.."), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(WindowLayout::font(8.25, true));
    Command1->setEnabled(false);
    Command1->setToolTip(QStringLiteral("Videoyu onaylarak listeye eklemek..."));
    place(Command1, 6600, 1815, 1755, 375);
    connect(Command1, &QPushButton::clicked, this, &frmMain2::Command1_Click);

    cmdGet = new QPushButton(QStringLiteral("ARA!"), this);
    cmdGet->setObjectName(QStringLiteral("cmdGet"));
    connect(cmdGet, &QPushButton::clicked, this, &frmMain2::cmdGet_Click);
    cmdGet->setFont(WindowLayout::font(8.25, true));
    cmdGet->setToolTip(QStringLiteral("Videoyu onaylamak i\u00e7in"));
    place(cmdGet, 6600, 1365, 1740, 375);

    txtURL = new QLineEdit(QStringLiteral("adresi buraya giriniz..."), this);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    txtURL->setFont(WindowLayout::font(8.25, true));
    setAddressColor(addressTextColor());
    place(txtURL, 1785, 1410, 4755, 330);
    txtURL->installEventFilter(this);
    connect(txtURL, &QLineEdit::textChanged, this, &frmMain2::txtURL_Change);
    // Enter and the keypad's Enter alike.
    connect(txtURL, &QLineEdit::returnPressed, this, &frmMain2::txtURL_EnterPressed);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFont(WindowLayout::font(8.25, true));
    Combo1->addItems(siteKeys());
    place(Combo1, 180, 1410, 1560, 315);

    // Smaller than its neighbours: the Italian, Spanish and German captions need it to fit.
    Label1
        = makeLabel(this, "Label1", QStringLiteral("Video adresi :"), WindowLayout::font(7, true));
    place(Label1, 1800, 1140, 1125, 195);
    Label3 = makeLabel(
        this, "Label3", QStringLiteral("Video sitesi :"), WindowLayout::font(8.25, true));
    place(Label3, 165, 1140, 1515, 195);
}

void frmMain2::buildList()
{
    DataArrival = new QPlainTextEdit(this);
    DataArrival->setObjectName(QStringLiteral("DataArrival"));
    DataArrival->setFont(WindowLayout::font(8.25, true));
    DataArrival->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DataArrival->setReadOnly(true);
    DataArrival->setUndoRedoEnabled(false);
    place(DataArrival, 570, 3165, 6285, 1395);
    replyBox_ = std::make_unique<DataArrivalBox>(*DataArrival);
    // The handler's "repaint the window" is left to Qt: a received piece changes nothing on
    // screen (the box shows the reply once the fetch is over), and a forced repaint of the
    // whole window for every 8 KiB piece made collecting a large page many times slower.
    replyReceiver_ = std::make_unique<lookup::ReplyReceiver>(socketLayer_, *replyBox_, nullptr);

    lblhttp = makeLinkLabel(this, "lblhttp",
        QStringLiteral("Be\u011fendi\u011fim videoyu nas\u0131l kay\u0131t  "
                       "ederim? (g\u00f6rsel anlat\u0131m)"),
        Qt::blue, false);
    place(lblhttp, 180, 5175, 3975, 195);

    MSFlexGrid1 = new DownloadListView(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    place(MSFlexGrid1, 180, 2265, 8160, 3435);
    setUpDownloadListTable(MSFlexGrid1->grid());
}

void frmMain2::buildFooter()
{
    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    place(Image3, 165, 7260, 240, 240);
    Image3->setPixmap(Pictures::footerIcon(0, Image3->size()));

    Label11 = makeLinkLabel(this, "Label11",
        QStringLiteral("Be\u011fendi\u011fim videoyu nas\u0131l kay\u0131t  ederim?"),
        QColor(0xC0, 0, 0), true);
    Label11->setToolTip(QStringLiteral("T\u0131klay\u0131n izleyin"));
    place(Label11, 450, 7260, 3405, 195);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    place(Image2, 5490, 7230, 240, 240);
    Image2->setPixmap(Pictures::footerIcon(1, Image2->size()));

    Label8 = makeLinkLabel(this, "Label8", QStringLiteral("Videolar\u0131m"), kLinkDarkRed, false);
    Label8->setToolTip(QStringLiteral("t\u0131kla git"));
    place(Label8, 5790, 7230, 720, 195);

    // Smaller than the other links: the German caption needs it to fit.
    Label2 = makeLinkLabel(
        this, "Label2", QStringLiteral("Web Sayfas\u0131na git !"), kLinkDarkRed, false, 7.5);
    Label2->setToolTip(QStringLiteral("t\u0131kla git"));
    place(Label2, 6855, 7230, 1410, 195);
}

void frmMain2::setUpKeyboardReach()
{
    // Controls the user cannot see take no focus: the reply box and the tutorial link lie
    // under the list, the option row under the status panel while that is shown. The
    // advertising pane is reached by the mouse only; its page's links would hold Tab.
    DataArrival->setFocusPolicy(Qt::NoFocus);
    lblhttp->setFocusPolicy(Qt::NoFocus);
    Webadw->setFocusPolicy(Qt::ClickFocus);
    // Top to bottom, left to right; the add button stands at the option row's right end.
    // Chained while every control still takes the focus: Qt leaves one that takes none
    // where it was.
    KeyboardReach::chainTabOrder({ Combo1, txtURL, cmdGet, cmbbic, Combo2, Check1, Command1,
        MSFlexGrid1, Label6, Label11, Label8, Label2 });
    new CoveredControls(*Picture2, { cmbbic, Combo2, Check1 });
}

void frmMain2::showLinkNotOpened()
{
    lblStatus->setText(itemgetir(QString::fromUtf8(languages::kLinkNotOpenedTexts), languageIndex));
    Picture2->show();
}

void frmMain2::ensureVideosFolder()
{
    const QString folder = platform::nativePath(platform::videosFolder());
    if (QFileInfo::exists(folder))
        return; // a file of that name counts too: it is left alone
    if (!QDir().mkpath(folder))
        videosFolderError_ = folder;
}

bool frmMain2::Form_Load()
{
    instance_ = std::make_unique<platform::SingleInstance>(QStringLiteral("tarnic"));
    if (instance_->PrevInstance())
        return false;

    // Shown only now, so a second copy that ends silently never shows it.
    if (!videosFolderError_.isEmpty())
        platform::MsgBox(*services_.messageBoxes,
            QStringLiteral("Videolar\u0131n kaydedilece\u011fi klas\u00f6r "
                           "olu\u015fturulamad\u0131:\n%1\n\nD\u00f6n\u00fc\u015ft\u00fcr\u00fclen "
                           "videolar kaydedilemeyecek.")
                .arg(videosFolderError_),
            platform::BoxIcon::Critical);

    // Only now, as the one copy of the program: a copy into the videos folder that an
    // earlier run was ended in the middle of left its temporary file behind.
    removeLeftoverCopies(platform::nativePath(platform::videosFolder()));

    makeflx();
    Combo1->setCurrentIndex(0);
    cmbbic->setCurrentIndex(0);
    Combo2->setCurrentIndex(2);
    Image1_Click(languages::savedLanguageIndex());
    // After the queue's own word about the encoder, which comes from a posted call too: a
    // refused folder is what keeps every row from running.
    if (!services_.programFolderUsable)
        QTimer::singleShot(0, this, [this] { showProgramFolderRefused(); });
    return true;
}

void frmMain2::showProgramFolderRefused()
{
    lblStatus->setText(languages::folderRefusedMessage(failedText, languageIndex));
    lblStatus->setToolTip(QDir::toNativeSeparators(services_.programFolder));
    Picture2->show();
}

void frmMain2::bekle(int n)
{
    // The pause exists so that pending work (paints, clicks, timers, socket notices) is
    // handled before the caller goes on; it measures no time. Once a pass finds nothing to
    // do, further passes would only spin the processor.
    platform::EventWait::pendingEvents(n > 0 ? long(n) * n : 0).run();
}

void frmMain2::makeflx()
{
    ::makeflx(MSFlexGrid1->grid());
}

void frmMain2::cmdGet_Click()
{
    // A row entered while the search waits (a hand-over) starts once the search is over, so
    // a whole download never runs inside the search's lookup, connect or reply wait.
    queue_->hold();
    WindowSearchHost host(*this);
    lookup::cmdGet_Click(host, waitClock_);
    replyBox_->showInBox();
    queue_->release();
}

lookup::ReplyReceiver& frmMain2::replyReceiver()
{
    return *replyReceiver_;
}

DataArrivalBox& frmMain2::replyBox()
{
    return *replyBox_;
}

QString frmMain2::itemgetir(const QString& source, int index)
{
    return languages::itemgetir(source, index);
}

QString frmMain2::filenamexx(QString& path, const QString& fvalue)
{
    return lookup::filenamexx(path, fvalue);
}

void frmMain2::addlist(const QString& GetWeblink)
{
    WindowEntryHost host(*this);
    if (lookup::addlist(host, GetWeblink) == lookup::EntryResult::Added)
        clearSearchWord();
}

void frmMain2::clearSearchWord()
{
    // "Found" would stand over an emptied box and a disabled add button, and a "not found"
    // of an earlier search over a video that was entered after all. What the queue says of
    // its rows (a failure, a missing encoder) stays.
    const QString shown = lblStatus->text();
    if (!shown.isEmpty()
        && (shown == foundText || (!notFoundText.isEmpty() && shown.startsWith(notFoundText))))
        lblStatus->clear();
}

void frmMain2::indir()
{
    queue_->indir();
}

void frmMain2::Image1_Click(int Index)
{
    switchLanguage(*this, Index);
}

void frmMain2::setTranslatedText(Place place, const QString& text)
{
    switch (place) {
    case Place::Label3:
        return Label3->setText(text);
    case Place::Label1:
        return Label1->setText(text);
    case Place::Label4:
        return Label4->setText(text);
    case Place::Label2:
        return Label2->setText(text);
    case Place::cmdGet:
        return cmdGet->setText(text);
    case Place::Label9:
        return Label9->setText(text);
    case Place::Command1:
        return Command1->setText(text);
    case Place::Check1:
        return Check1->setText(text);
    case Place::ListHeader:
        return DownloadList(MSFlexGrid1->grid()).setHeader(text);
    case Place::FinishedText:
        finishedText = text;
        return;
    case Place::WaitingText:
        waitingText = text;
        return;
    case Place::ConvertingText:
        convertingText = text;
        return;
    case Place::EnterAddressText:
        enterAddressText = text;
        return;
    case Place::BadAddressText:
        badAddressText = text;
        return;
    case Place::FoundText:
        foundText = text;
        return;
    case Place::SearchingText:
        searchingText = text;
        return;
    case Place::NotFoundText:
        notFoundText = text;
        return;
    case Place::FailedText:
        failedText = text;
        return;
    }
}

void frmMain2::setLanguageIndex(int index)
{
    languageIndex = index;
}

void frmMain2::leaveAddressBox()
{
    txtURL_LostFocus();
}

void frmMain2::setAddressText(const QString& text)
{
    txtURL->setText(text);
}

void frmMain2::addressEdited()
{
    txtURL_Change();
}

void frmMain2::focusList()
{
    MSFlexGrid1->setFocus();
}

void frmMain2::layOutList()
{
    makeflx();
}

void frmMain2::Command1_Click()
{
    addlist(QString());
}

void frmMain2::txtURL_Change()
{
    Command1->setEnabled(false);
}

void frmMain2::txtURL_EnterPressed()
{
    if (cmdGet->isEnabled())
        cmdGet->click();
}

void frmMain2::txtURL_GotFocus()
{
    if (enterAddressText.contains(txtURL->text(), Qt::CaseSensitive)) {
        setAddressColor(addressTextColor());
        txtURL->clear();
    }
}

void frmMain2::clearShownPlaceholder()
{
    if (txtURL->text() == enterAddressText) {
        setAddressColor(addressTextColor());
        txtURL->clear();
    }
}

void frmMain2::txtURL_LostFocus()
{
    if (txtURL->text().isEmpty()) {
        setAddressColor(placeholderColor());
        txtURL->setText(enterAddressText);
    }
}

void frmMain2::setAddressColor(const QColor& color)
{
    QPalette pal = txtURL->palette();
    pal.setColor(QPalette::Text, color);
    txtURL->setPalette(pal);
}

bool frmMain2::eventFilter(QObject* watched, QEvent* event)
{
    // The placeholder rules follow the focus moving between the window's controls. The box
    // also loses and regains the focus when the whole window does (another program comes to
    // the front) and when a drop-down or menu opens over it; it keeps what was typed then,
    // even a piece of the placeholder. The placeholder itself always goes: a first click
    // into a window that is not yet active gives the box its focus that way too.
    if (watched == txtURL
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool withinWindow
            = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (event->type() == QEvent::FocusIn && withinWindow)
            txtURL_GotFocus();
        else if (event->type() == QEvent::FocusIn)
            clearShownPlaceholder();
        else if (withinWindow)
            txtURL_LostFocus();
    }
    // An address dragged from a browser is dropped without the focus coming first; it must
    // not land inside the placeholder.
    if (watched == txtURL && event->type() == QEvent::Drop)
        clearShownPlaceholder();
    return QWidget::eventFilter(watched, event);
}

void frmMain2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        Timer1->start();
        Timer2->start();
    }
}

void frmMain2::closeEvent(QCloseEvent* event)
{
    runCloseSequence();
    event->accept();
}

void frmMain2::stopTransferAndFetch()
{
    if (stopped_)
        return;
    stopped_ = true;
    DownLoad1->Cancel();
    queue_->abandonMove();
    if (hSock > 0)
        socketLayer_.closesocket(hSock);
    socketLayer_.CloseWinsock();
}

void frmMain2::runCloseSequence()
{
    stopTransferAndFetch();
    if (endProgram)
        endProgram();
}
