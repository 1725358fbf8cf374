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
#include "app/SearchRowControls.h"
#include "app/SidePane.h"
#include "app/WebPagePane.h"
#include "app/WindowEntryHost.h"
#include "app/WindowLayout.h"
#include "app/WindowQueueHost.h"
#include "app/WindowRowCommands.h"
#include "app/WindowSearchHost.h"
#include "app/WindowTables.h"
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
#include "platform/Texts.h"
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

namespace app {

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
    ui_.Picture3 = new QFrame(this);
    ui_.Picture3->setObjectName(QStringLiteral("Picture3"));
    setBackColor(ui_.Picture3, kWindowGrey);
    place(ui_.Picture3, 8340, 5730, 540, 1560);

    ui_.Timer2 = new QTimer(this);
    ui_.Timer2->setObjectName(QStringLiteral("Timer2"));
    ui_.Timer2->setInterval(2000);
    ui_.Timer1 = new QTimer(this);
    ui_.Timer1->setObjectName(QStringLiteral("Timer1"));
    ui_.Timer1->setInterval(8000);

    // The download control draws nothing; the window's stored layout sets only
    // PromptOverwrite for it, everything else stays at the control's defaults.
    ui_.DownLoad1 = new download::DownLoad(
        { services_.timeOfDay, services_.connectedState, services_.diskSpace }, this);
    ui_.DownLoad1->setObjectName(QStringLiteral("DownLoad1"));
    {
        platform::PropertyBag layout;
        layout.WriteProperty(QStringLiteral("PromptOverwrite"), true);
        ui_.DownLoad1->ReadProperties(layout);
    }

    ui_.Webadw = new WebPagePane(services_.pageRenderer, waitClock, this);
    ui_.Webadw->setObjectName(QStringLiteral("Webadw"));
    place(ui_.Webadw, 180, 5985, 8445, 1170);

    buildOptionRow();
    buildHeader();
    buildSearchRow();
    buildList();
    buildFooter();

    ui_.Picture3->raise();
    ui_.Picture2->raise();
    setUpKeyboardReach();

    // What the window needs before it is shown: caption, size, the videos folder and a
    // blank advertising pane.
    setWindowTitle(caption());
    setFixedSize(WindowLayout::px(kStartWidthTwips), WindowLayout::px(kWindowHeightTwips));
    ensureVideosFolder();
    ui_.Webadw->Navigate(QStringLiteral("about:blank"));

    // Pages handed over through the link file enter the list like found ones.
    auto* sidePane
        = new SidePane({ *ui_.Timer1, *ui_.Timer2, *ui_.Webadw, *ui_.Label10, *replyBox_,
                           *ui_.Label11, *ui_.Label2, *ui_.Label6, *ui_.Label8, *ui_.lblhttp },
            services_, *this);
    sidePane->runListEntry = [this](const QString& GetWeblink) { addlist(GetWeblink); };
    sidePane->linkNotOpened = [this] { showLinkNotOpened(); };

    queueHost_ = std::make_unique<WindowQueueHost>(
        QueueParts { fields_, *ui_.XP_ProgressBar1, *ui_.MSFlexGrid1, *ui_.Picture2, *ui_.lblStatus,
            *ui_.Command1, [this](int n) { bekle(n); } });
    queue_ = new queue::DownloadQueue(ui_.MSFlexGrid1->grid(), *ui_.DownLoad1, *queueHost_,
        services_.programFolder, this, waitClock_, services_.diskSpace);
    if (!services_.programFolderUsable)
        queue_->refuseProgramFolder();

    rowCommands_ = std::make_unique<WindowRowCommands>(RowCommandParts {
        fields_, *ui_.MSFlexGrid1, *queue_, *ui_.Picture2, *ui_.lblStatus, services_ });
    rowMenu_ = new RowMenu(
        *ui_.MSFlexGrid1, *rowCommands_, [this] { return fields_.languageIndex; }, this);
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
    ui_.Picture2 = new QFrame(this);
    ui_.Picture2->setObjectName(QStringLiteral("Picture2"));
    setBackColor(ui_.Picture2, kWindowGrey);
    place(ui_.Picture2, 240, 1800, 6315, 450);

    ui_.lblStatus = makeLabel(ui_.Picture2, "lblStatus", QString(), WindowLayout::font());
    setTextColor(ui_.lblStatus, QColor(0xFF, 0, 0));
    ui_.lblStatus->setWordWrap(true);
    ui_.lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(ui_.lblStatus, 105, 90, 6285, 375);

    ui_.Combo2 = new QComboBox(this);
    ui_.Combo2->setObjectName(QStringLiteral("Combo2"));
    ui_.Combo2->setFont(WindowLayout::font(6.75));
    ui_.Combo2->addItems({ "160x120", "240x180", "320x240", "400x300", "480x360", "512x384",
        "640x480", "720x576", "800x600" });
    place(ui_.Combo2, 4515, 1875, 1110, 285);

    ui_.Check1 = new QCheckBox(QStringLiteral("Ses var"), this);
    ui_.Check1->setObjectName(QStringLiteral("Check1"));
    ui_.Check1->setChecked(true);
    place(ui_.Check1, 5670, 1875, 855, 255);

    // The bar under the list: the dark style with the percentage in it. The queue writes its
    // Value at every progress report.
    ui_.XP_ProgressBar1 = new progressbar::XP_ProgressBar(this);
    ui_.XP_ProgressBar1->setObjectName(QStringLiteral("XP_ProgressBar1"));
    place(ui_.XP_ProgressBar1, 180, 5730, 8160, 210);
    {
        platform::PropertyBag layout;
        layout.WriteProperty(QStringLiteral("font"),
            QVariant::fromValue(WindowLayout::font(6.75, false, false, QStringLiteral("Arial"))));
        layout.WriteProperty(QStringLiteral("brushstyle"), 0);
        layout.WriteProperty(QStringLiteral("color"), 33023);
        layout.WriteProperty(QStringLiteral("scrolling"), 6);
        layout.WriteProperty(QStringLiteral("showtext"), true);
        ui_.XP_ProgressBar1->ReadProperties(layout);
    }

    ui_.Command2 = new QPushButton(this);
    ui_.Command4 = new QPushButton(this);
    ui_.Command3 = new QPushButton(this);
    ui_.Command2->setObjectName(QStringLiteral("Command2"));
    ui_.Command4->setObjectName(QStringLiteral("Command4"));
    ui_.Command3->setObjectName(QStringLiteral("Command3"));
    for (QPushButton* hidden : { ui_.Command2, ui_.Command4, ui_.Command3 })
        hidden->hide();

    ui_.cmbbic = new QComboBox(this);
    ui_.cmbbic->setObjectName(QStringLiteral("cmbbic"));
    ui_.cmbbic->setFont(WindowLayout::font(6.75));
    ui_.cmbbic->addItems({ ".mpeg", ".avi", ".wmv", ".swf" });
    place(ui_.cmbbic, 2595, 1860, 855, 285);

    ui_.Label10 = makeLabel(this, "Label10", QStringLiteral(">>>"),
        WindowLayout::font(9.75, true, false, QStringLiteral("MS Sans Serif")));
    setTextColor(ui_.Label10, QColor(0xC0, 0, 0));
    place(ui_.Label10, 315, 1890, 765, 240);

    ui_.Label9
        = makeLabel(this, "Label9", QStringLiteral("Video Boyutu:"), WindowLayout::font(6.75));
    place(ui_.Label9, 3555, 1920, 900, 165);
    ui_.Label4
        = makeLabel(this, "Label4", QStringLiteral("Bi\u00e7im :"), WindowLayout::font(6.75));
    place(ui_.Label4, 1815, 1920, 675, 165);
}

void frmMain2::buildHeader()
{
    ui_.Picture1 = new QLabel(this);
    ui_.Picture1->setObjectName(QStringLiteral("Picture1"));
    setBackColor(ui_.Picture1, Qt::white);
    place(ui_.Picture1, -30, -30, 8940, 1080);
    ui_.Picture1->setPixmap(Pictures::banner(ui_.Picture1->size()));
    ui_.Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ui_.lblHome = new ClickLabel(QStringLiteral("encoder uses FFMPEG"), ui_.Picture1);
    ui_.lblHome->setObjectName(QStringLiteral("lblHome"));
    ui_.lblHome->setToolTip(QStringLiteral("t\u0131kla oku"));
    setTextColor(ui_.lblHome, QColor(0xC0, 0x40, 0x00));
    place(ui_.lblHome, 6825, 810, 1590, 195);

    ui_.Label7 = new ClickLabel(QStringLiteral("Tarnic ekibi"), ui_.Picture1);
    ui_.Label7->setObjectName(QStringLiteral("Label7"));
    ui_.Label7->setToolTip(QStringLiteral("Haz\u0131rlayan"));
    setTextColor(ui_.Label7, Qt::black);
    ui_.Label7->setCursor(Pictures::linkPointer());
    place(ui_.Label7, 7380, 585, 1005, 195);

    ui_.Label6 = makeLinkLabel(
        ui_.Picture1, "Label6", QStringLiteral("destek@tarnic.example.com"), kLinkDarkRed, false);
    ui_.Label6->setToolTip(QStringLiteral("Destek ve bilgi i\u00e7in bize yaz\u0131n..."));
    place(ui_.Label6, 6345, 345, 2055, 195);

    static const int lefts[5] = { 6750, 7080, 7440, 7785, 8145 };
    static const char* const tips[5]
        = { "T\u00fcrk\u00e7e", "\u0130talyanca", "\u0130spanyolca", "Almanca", "Angilizce" };
    for (int i = 0; i < 5; ++i) {
        ui_.Image1[i] = new ClickLabel(ui_.Picture1);
        ui_.Image1[i]->setObjectName(QStringLiteral("Image1(%1)").arg(i));
        ui_.Image1[i]->setToolTip(QString::fromUtf8(tips[i]));
        ui_.Image1[i]->setCursor(Qt::UpArrowCursor);
        place(ui_.Image1[i], lefts[i], 105, 270, 180);
        ui_.Image1[i]->setPixmap(Pictures::flag(i, ui_.Image1[i]->size()));
        connect(ui_.Image1[i], &ClickLabel::Click, this, [this, i] { Image1_Click(i); });
    }
}

void frmMain2::buildSearchRow()
{
    ui_.Command1 = new QPushButton(QStringLiteral("Listeye Ekle.."), this);
    ui_.Command1->setObjectName(QStringLiteral("Command1"));
    ui_.Command1->setFont(WindowLayout::font(8.25, true));
    ui_.Command1->setEnabled(false);
    ui_.Command1->setToolTip(QStringLiteral("Videoyu onaylarak listeye eklemek..."));
    place(ui_.Command1, 6600, 1815, 1755, 375);
    connect(ui_.Command1, &QPushButton::clicked, this, &frmMain2::Command1_Click);

    ui_.cmdGet = new QPushButton(QStringLiteral("ARA!"), this);
    ui_.cmdGet->setObjectName(QStringLiteral("cmdGet"));
    connect(ui_.cmdGet, &QPushButton::clicked, this, &frmMain2::cmdGet_Click);
    ui_.cmdGet->setFont(WindowLayout::font(8.25, true));
    ui_.cmdGet->setToolTip(QStringLiteral("Videoyu onaylamak i\u00e7in"));
    place(ui_.cmdGet, 6600, 1365, 1740, 375);

    ui_.txtURL = new QLineEdit(QStringLiteral("adresi buraya giriniz..."), this);
    ui_.txtURL->setObjectName(QStringLiteral("txtURL"));
    ui_.txtURL->setFont(WindowLayout::font(8.25, true));
    setAddressColor(addressTextColor());
    place(ui_.txtURL, 1785, 1410, 4755, 330);
    ui_.txtURL->installEventFilter(this);
    connect(ui_.txtURL, &QLineEdit::textChanged, this, &frmMain2::txtURL_Change);
    // Enter and the keypad's Enter alike.
    connect(ui_.txtURL, &QLineEdit::returnPressed, this, &frmMain2::txtURL_EnterPressed);

    ui_.Combo1 = new QComboBox(this);
    ui_.Combo1->setObjectName(QStringLiteral("Combo1"));
    ui_.Combo1->setFont(WindowLayout::font(8.25, true));
    for (const lookup::SiteRule& site : services_.tables->sites)
        ui_.Combo1->addItem(QString::fromLatin1(site.key));
    place(ui_.Combo1, 180, 1410, 1560, 315);

    // Smaller than its neighbours: the Italian, Spanish and German captions need it to fit.
    ui_.Label1
        = makeLabel(this, "Label1", QStringLiteral("Video adresi :"), WindowLayout::font(7, true));
    place(ui_.Label1, 1800, 1140, 1125, 195);
    ui_.Label3 = makeLabel(
        this, "Label3", QStringLiteral("Video sitesi :"), WindowLayout::font(8.25, true));
    place(ui_.Label3, 165, 1140, 1515, 195);
}

void frmMain2::buildList()
{
    ui_.DataArrival = new QPlainTextEdit(this);
    ui_.DataArrival->setObjectName(QStringLiteral("DataArrival"));
    ui_.DataArrival->setFont(WindowLayout::font(8.25, true));
    ui_.DataArrival->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.DataArrival->setReadOnly(true);
    ui_.DataArrival->setUndoRedoEnabled(false);
    place(ui_.DataArrival, 570, 3165, 6285, 1395);
    replyBox_ = std::make_unique<DataArrivalBox>(*ui_.DataArrival);
    // The handler's "repaint the window" is left to Qt: a received piece changes nothing on
    // screen (the box shows the reply once the fetch is over), and a forced repaint of the
    // whole window for every 8 KiB piece made collecting a large page many times slower.
    replyReceiver_ = std::make_unique<lookup::ReplyReceiver>(socketLayer_, *replyBox_, nullptr);

    ui_.lblhttp = makeLinkLabel(this, "lblhttp",
        QStringLiteral("Be\u011fendi\u011fim videoyu nas\u0131l kay\u0131t  "
                       "ederim? (g\u00f6rsel anlat\u0131m)"),
        Qt::blue, false);
    place(ui_.lblhttp, 180, 5175, 3975, 195);

    ui_.MSFlexGrid1 = new DownloadListView(this);
    ui_.MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    place(ui_.MSFlexGrid1, 180, 2265, 8160, 3435);
    setUpDownloadListTable(ui_.MSFlexGrid1->grid());
}

void frmMain2::buildFooter()
{
    ui_.Image3 = new QLabel(this);
    ui_.Image3->setObjectName(QStringLiteral("Image3"));
    place(ui_.Image3, 165, 7260, 240, 240);
    ui_.Image3->setPixmap(Pictures::footerIcon(0, ui_.Image3->size()));

    ui_.Label11 = makeLinkLabel(this, "Label11",
        QStringLiteral("Be\u011fendi\u011fim videoyu nas\u0131l kay\u0131t  ederim?"),
        QColor(0xC0, 0, 0), true);
    ui_.Label11->setToolTip(QStringLiteral("T\u0131klay\u0131n izleyin"));
    place(ui_.Label11, 450, 7260, 3405, 195);

    ui_.Image2 = new QLabel(this);
    ui_.Image2->setObjectName(QStringLiteral("Image2"));
    place(ui_.Image2, 5490, 7230, 240, 240);
    ui_.Image2->setPixmap(Pictures::footerIcon(1, ui_.Image2->size()));

    ui_.Label8
        = makeLinkLabel(this, "Label8", QStringLiteral("Videolar\u0131m"), kLinkDarkRed, false);
    ui_.Label8->setToolTip(QStringLiteral("t\u0131kla git"));
    place(ui_.Label8, 5790, 7230, 720, 195);

    // Smaller than the other links: the German caption needs it to fit.
    ui_.Label2 = makeLinkLabel(
        this, "Label2", QStringLiteral("Web Sayfas\u0131na git !"), kLinkDarkRed, false, 7.5);
    ui_.Label2->setToolTip(QStringLiteral("t\u0131kla git"));
    place(ui_.Label2, 6855, 7230, 1410, 195);
}

void frmMain2::setUpKeyboardReach()
{
    // Controls the user cannot see take no focus: the reply box and the tutorial link lie
    // under the list, the option row under the status panel while that is shown. The
    // advertising pane is reached by the mouse only; its page's links would hold Tab.
    ui_.DataArrival->setFocusPolicy(Qt::NoFocus);
    ui_.lblhttp->setFocusPolicy(Qt::NoFocus);
    ui_.Webadw->setFocusPolicy(Qt::ClickFocus);
    // Top to bottom, left to right; the add button stands at the option row's right end.
    // Chained while every control still takes the focus: Qt leaves one that takes none
    // where it was.
    KeyboardReach::chainTabOrder(
        { ui_.Combo1, ui_.txtURL, ui_.cmdGet, ui_.cmbbic, ui_.Combo2, ui_.Check1, ui_.Command1,
            ui_.MSFlexGrid1, ui_.Label6, ui_.Label11, ui_.Label8, ui_.Label2 });
    new CoveredControls(*ui_.Picture2, { ui_.cmbbic, ui_.Combo2, ui_.Check1 });
}

void frmMain2::showLinkNotOpened()
{
    ui_.lblStatus->setText(
        platform::translated(platform::Text::LinkNotOpened, fields_.languageIndex));
    ui_.Picture2->show();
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
    queue::removeLeftoverCopies(platform::nativePath(platform::videosFolder()));

    makeflx();
    ui_.Combo1->setCurrentIndex(0);
    ui_.cmbbic->setCurrentIndex(0);
    ui_.Combo2->setCurrentIndex(2);
    Image1_Click(languages::savedLanguageIndex());
    // After the queue's own word about the encoder, which comes from a posted call too: a
    // refused folder is what keeps every row from running.
    if (!services_.programFolderUsable)
        QTimer::singleShot(0, this, [this] { showProgramFolderRefused(); });
    return true;
}

void frmMain2::showProgramFolderRefused()
{
    ui_.lblStatus->setText(
        languages::folderRefusedMessage(fields_.failedText, fields_.languageIndex));
    ui_.lblStatus->setToolTip(QDir::toNativeSeparators(services_.programFolder));
    ui_.Picture2->show();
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
    queue::makeflx(ui_.MSFlexGrid1->grid());
}

void frmMain2::cmdGet_Click()
{
    // A row entered while the search waits (a hand-over) starts once the search is over, so
    // a whole download never runs inside the search's lookup, connect or reply wait.
    queue_->hold();
    WindowSearchHost host(
        { searchRow(), fields_, socketLayer_, *replyBox_, *replyReceiver_ }, services_);
    lookup::cmdGet_Click(host, waitClock_);
    replyBox_->showInBox();
    queue_->release();
}

SearchRowControls frmMain2::searchRow()
{
    return { *ui_.txtURL, *ui_.Combo1, *ui_.cmdGet, *ui_.Command1, *ui_.Picture2, *ui_.lblStatus };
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
    WindowEntryHost host({ searchRow(), *ui_.cmbbic, *ui_.Combo2, *ui_.Check1,
        ui_.MSFlexGrid1->grid(), fields_, *replyBox_, services_.tables->sites,
        *services_.messageBoxes, [this] { postIndir(); } });
    if (lookup::addlist(host, GetWeblink) == lookup::EntryResult::Added)
        clearSearchWord();
}

void frmMain2::clearSearchWord()
{
    // "Found" would stand over an emptied box and a disabled add button, and a "not found"
    // of an earlier search over a video that was entered after all. What the queue says of
    // its rows (a failure, a missing encoder) stays.
    const QString shown = ui_.lblStatus->text();
    if (!shown.isEmpty()
        && (shown == fields_.foundText
            || (!fields_.notFoundText.isEmpty() && shown.startsWith(fields_.notFoundText))))
        ui_.lblStatus->clear();
}

void frmMain2::indir()
{
    queue_->indir();
}

void frmMain2::postIndir()
{
    QMetaObject::invokeMethod(
        this, [this] { indir(); }, Qt::QueuedConnection);
}

void frmMain2::Image1_Click(int Index)
{
    switchLanguage(*this, services_.tables->texts, Index);
}

void frmMain2::setCaption(const char* control, const QString& text)
{
    // Labels, buttons and check boxes alike carry their caption in the property "text".
    QWidget* target = findChild<QWidget*>(QLatin1String(control));
    if (!target || !target->setProperty("text", text))
        qWarning("the text table names a caption of %s, which the window has not", control);
}

void frmMain2::setListHeader(const QString& text)
{
    queue::DownloadList(ui_.MSFlexGrid1->grid()).setHeader(text);
}

void frmMain2::leaveAddressBox()
{
    txtURL_LostFocus();
}

void frmMain2::setAddressText(const QString& text)
{
    ui_.txtURL->setText(text);
}

void frmMain2::addressEdited()
{
    txtURL_Change();
}

void frmMain2::focusList()
{
    ui_.MSFlexGrid1->setFocus();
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
    ui_.Command1->setEnabled(false);
}

void frmMain2::txtURL_EnterPressed()
{
    if (ui_.cmdGet->isEnabled())
        ui_.cmdGet->click();
}

void frmMain2::txtURL_GotFocus()
{
    if (fields_.enterAddressText.contains(ui_.txtURL->text(), Qt::CaseSensitive)) {
        setAddressColor(addressTextColor());
        ui_.txtURL->clear();
    }
}

void frmMain2::clearShownPlaceholder()
{
    if (ui_.txtURL->text() == fields_.enterAddressText) {
        setAddressColor(addressTextColor());
        ui_.txtURL->clear();
    }
}

void frmMain2::txtURL_LostFocus()
{
    if (ui_.txtURL->text().isEmpty()) {
        setAddressColor(placeholderColor());
        ui_.txtURL->setText(fields_.enterAddressText);
    }
}

void frmMain2::setAddressColor(const QColor& color)
{
    QPalette pal = ui_.txtURL->palette();
    pal.setColor(QPalette::Text, color);
    ui_.txtURL->setPalette(pal);
}

bool frmMain2::eventFilter(QObject* watched, QEvent* event)
{
    // The placeholder rules follow the focus moving between the window's controls. The box
    // also loses and regains the focus when the whole window does (another program comes to
    // the front) and when a drop-down or menu opens over it; it keeps what was typed then,
    // even a piece of the placeholder. The placeholder itself always goes: a first click
    // into a window that is not yet active gives the box its focus that way too.
    if (watched == ui_.txtURL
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
    if (watched == ui_.txtURL && event->type() == QEvent::Drop)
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
        ui_.Timer1->start();
        ui_.Timer2->start();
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
    ui_.DownLoad1->Cancel();
    queue_->abandonMove();
    if (socketLayer_.hSock > 0)
        socketLayer_.closesocket(socketLayer_.hSock);
    socketLayer_.CloseWinsock();
}

void frmMain2::runCloseSequence()
{
    stopTransferAndFetch();
    if (endProgram)
        endProgram();
}

} // namespace app
