// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/widgets/DownLoad_Properties.h"

#include "download/DownLoad.h"
#include "platform/MessageBoxes.h"

#include <QCheckBox>

#include "download/widgets/WrappingCheckBox.h"
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace download {

namespace {

// Builds the property page in code and carries settings between its controls and the first
// selected download control. SelectionChanged fills the controls from that control, and their
// change signals run the slots at the end. The check box slots copy the new state into the pending
// flags, and each edit slot raises the changed flag. ApplyChanges reads the text fields directly
// but takes the three check box values from the pending flags. Loading goes through the same
// signals as typing, so it can raise the changed flag too; setChanged(false) clears it.
constexpr int kTwipsPerPixel = 15;

// Whole-number division drops any remainder. The measures passed below are all multiples of 15, so
// nothing is lost: a width of 5535 becomes 369 pixels.
void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
        height / kTwipsPerPixel);
}

// Returns the pointer in its own type, so a control can be created, named and stored in its member
// in one expression.
template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The controls are created as children of the page, so Qt deletes them with it. The message boxes
// are held by reference and must outlive the page.
DownLoad_Properties::DownLoad_Properties(
    platform::MessageBoxes& boxes, CommonDialog::Chooser chooseFile, QWidget* parent)
    : QWidget(parent)
    , cd1(this, std::move(chooseFile))
    , boxes_(boxes)
{
    setObjectName(QStringLiteral("DownLoad_Properties"));
    setWindowTitle(QStringLiteral("DownLoad_Properties"));
    // 5925 by 3495 twips gives a fixed page of 395 by 233 pixels.
    setFixedSize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);
    // The controls were sized for an 8-point Windows face. The system's default face is far
    // wider, and even Arial's metric twin cuts the file extension check box's caption off;
    // Arial Narrow's twin fits it.
    QFont pageFont(QStringLiteral("Liberation Sans Narrow"));
    pageFont.setPointSizeF(8.25);
    // The child controls inherit this font, except where one is given its own, as ChkPC is below.
    setFont(pageFont);

    lblUrl = named(new QLabel(QStringLiteral("Url Of File:"), this), "lblUrl");
    place(lblUrl, 120, 120, 2775, 255);
    txtUrl = named(new QLineEdit(this), "txtUrl");
    place(txtUrl, 120, 360, 5535, 375);

    // The object name is "lblCHUNK(0)", not the bare member name, so a lookup by name needs the
    // suffix.
    lblCHUNK = named(new QLabel(QStringLiteral("CHUNK SIZE:"), this), "lblCHUNK(0)");
    place(lblCHUNK, 120, 840, 2775, 255);
    ChunkCombo = named(new QComboBox(this), "ChunkCombo");
    ChunkCombo->setEditable(true);
    // Sizes outside the list can be typed; NoInsert keeps Enter from adding them to it, so the
    // four entries stay as they are.
    ChunkCombo->setInsertPolicy(QComboBox::NoInsert);
    place(ChunkCombo, 120, 1080, 2655, 315);
    Chkpreserve = named(
        new QCheckBox(QStringLiteral("Check to preserve file extension."), this), "Chkpreserve");
    place(Chkpreserve, 3120, 1080, 2535, 375);

    lblSaveLocation = named(new QLabel(QStringLiteral("Save Location:"), this), "lblSaveLocation");
    place(lblSaveLocation, 120, 1440, 2775, 255);
    txtSaveLocation = named(new QLineEdit(this), "txtSaveLocation");
    place(txtSaveLocation, 120, 1680, 5535, 375);
    CSD = named(new QPushButton(QStringLiteral("..."), this), "CSD");
    place(CSD, 5640, 1800, 255, 255);

    ChkOC = named(new WrappingCheckBox(QStringLiteral("Check to test Internet Connection before "
                                                      "downloading."),
                      this),
        "ChkOC");
    place(ChkOC, 120, 2160, 2055, 615);
    ChkPC = named(new WrappingCheckBox(QStringLiteral("Check to prompt user if (s)he would like to "
                                                      "overwrite file(s)."),
                      this),
        "ChkPC");
    place(ChkPC, 3120, 2160, 2415, 375);
    // Its caption takes two lines, which the box's height holds only a little below the
    // page's size.
    QFont twoLines = ChkPC->font();
    twoLines.setPointSizeF(7.5);
    ChkPC->setFont(twoLines);

    Label1 = named(new QLabel(QStringLiteral("* Note - The best chunk size to use on a 56K is "
                                             "1024."),
                       this),
        "Label1");
    place(Label1, 0, 3120, 3795, 195);
    Label1->adjustSize(); // sized to its text

    // The page created.
    ChunkCombo->addItems({ QStringLiteral("256"), QStringLiteral("512"), QStringLiteral("1024"),
        QStringLiteral("2048") });
    // Adding items to an empty combo box selects the first one, so the selection is cleared before
    // the prompt text goes in. The prompt is not a whole number: applying it as it stands leaves
    // CHUNK alone and brings up the message in ApplyChanges.
    ChunkCombo->setCurrentIndex(-1);
    ChunkCombo->setEditText(QStringLiteral("Select Chunk Size*"));

    // Connected after the initial text, which is not an edit. A check box runs its click
    // handling whenever its state changes, whether the user clicks it or reading a control
    // sets it.
    connect(Chkpreserve, &QCheckBox::toggled, this, &DownLoad_Properties::Chkpreserve_Click);
    connect(ChkOC, &QCheckBox::toggled, this, &DownLoad_Properties::ChkOC_Click);
    connect(ChkPC, &QCheckBox::toggled, this, &DownLoad_Properties::ChkPC_Click);
    connect(txtUrl, &QLineEdit::textChanged, this, &DownLoad_Properties::txtUrl_Change);
    connect(txtSaveLocation, &QLineEdit::textChanged, this,
        &DownLoad_Properties::txtSaveLocation_Change);
    // Picking an entry from the list changes the text too, and so counts as an edit.
    connect(ChunkCombo, &QComboBox::editTextChanged, this, &DownLoad_Properties::ChunkCombo_Change);
    connect(CSD, &QPushButton::clicked, this, &DownLoad_Properties::CSD_Click);
}

// Only stores the selection; the controls keep their old contents until SelectionChanged is
// called. The QPointers turn null when a control is destroyed, so the page never holds a dangling
// pointer to one.
void DownLoad_Properties::setSelectedControls(const QList<DownLoadControl*>& controls)
{
    selected_.clear();
    for (DownLoadControl* control : controls)
        selected_ << QPointer<DownLoadControl>(control);
}

// Null for an empty selection and also when the first control has since been destroyed. It does
// not move on to the second one, so callers test the result.
DownLoadControl* DownLoad_Properties::firstSelectedControl() const
{
    return selected_.isEmpty() ? nullptr : selected_.first().data();
}

// Emits even when the flag already has this value, so a listener can hear true several times in a
// row while the user types.
void DownLoad_Properties::setChanged(bool changed)
{
    changed_ = changed;
    emit ChangedFlagSet(changed);
}

void DownLoad_Properties::SelectionChanged()
{
    DownLoadControl* control = firstSelectedControl();
    // With no control to read, the page keeps showing what it had.
    if (!control)
        return;
    txtSaveLocation->setText(control->SaveLocation());
    ChunkCombo->setEditText(QString::number(control->CHUNK()));
    txtUrl->setText(control->URL());
    // toggled fires only when the state really changes. The pending flags stay right even so: they
    // start false like the boxes, and only the toggled slots write them, so an unchanged box
    // already matches its flag.
    Chkpreserve->setChecked(control->KeepType());
    ChkOC->setChecked(control->OnlineCheck());
    ChkPC->setChecked(control->PromptOverwrite());
}

std::optional<int> DownLoad_Properties::wholeNumber(const QString& text)
{
    bool ok = false;
    // The whole text has to be a number: " 512 " gives 512, while "1024k", an empty text and
    // "3000000000", which is beyond 32 bits, give nothing.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Does nothing without a live first control. The changed flag is left as it was, so clearing it is
// up to the caller.
void DownLoad_Properties::ApplyChanges()
{
    DownLoadControl* control = firstSelectedControl();
    if (!control)
        return;
    control->setSaveLocation(txtSaveLocation->text());
    const std::optional<int> chunk = wholeNumber(ChunkCombo->currentText());
    if (chunk)
        control->setCHUNK(*chunk);
    control->setURL(txtUrl->text());
    control->setKeepType(keepType_);
    control->setOnlineCheck(onlineCheck_);
    control->setPromptOverwrite(promptOverwrite_);
    // The message waits until the other five settings are written, so they are in place while the
    // box is open. The second placeholder shows the CHUNK the control still holds.
    if (!chunk)
        platform::MsgBox(boxes_,
            QStringLiteral("The chunk size \"%1\" is not a whole number, so CHUNK "
                           "was left at %2. The other settings were applied.")
                .arg(ChunkCombo->currentText())
                .arg(control->CHUNK()),
            platform::BoxIcon::Information, QStringLiteral("DownLoad_Properties"));
}

// Reads the state from the box itself, not from the signal, so a direct call works as well.
void DownLoad_Properties::Chkpreserve_Click()
{
    keepType_ = Chkpreserve->isChecked();
    setChanged(true);
}

void DownLoad_Properties::ChkOC_Click()
{
    onlineCheck_ = ChkOC->isChecked();
    setChanged(true);
}

void DownLoad_Properties::ChkPC_Click()
{
    promptOverwrite_ = ChkPC->isChecked();
    setChanged(true);
}

void DownLoad_Properties::txtUrl_Change()
{
    setChanged(true);
}

void DownLoad_Properties::txtSaveLocation_Change()
{
    setChanged(true);
}

void DownLoad_Properties::ChunkCombo_Change()
{
    setChanged(true);
}

// The dialog leaves its choice in cd1.FileName. An empty name keeps the place already typed;
// another one goes through setText, which raises the changed flag by way of txtSaveLocation_Change
// if the text differs.
void DownLoad_Properties::CSD_Click()
{
    cd1.DialogTitle = QStringLiteral("Please choose a place to save.");
    cd1.Filter = QStringLiteral("(*.*) All Files|*.*");
    cd1.ShowSave();
    if (!cd1.FileName.isEmpty())
        txtSaveLocation->setText(cd1.FileName);
}

} // namespace download
