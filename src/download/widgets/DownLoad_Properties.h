// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/widgets/CommonDialog.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class MessageBoxes;
}

namespace download {

class DownLoadControl;

// The property page of the download control: it shows the six stored settings of the first
// selected control (URL, CHUNK, SaveLocation, KeepType, OnlineCheck, PromptOverwrite) and
// writes them back through the control's writers when the changes are applied. It is an
// ordinary widget; whoever hosts it sets the selection, calls SelectionChanged and
// ApplyChanges, and watches the changed flag to offer applying.
class DownLoad_Properties : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 5925;
    static constexpr int kHeightTwips = 3495;

    // The page created: the chunk list holds 256, 512, 1024 and 2048. Its message box is
    // shown in `boxes`; the save place is chosen through `chooseFile` (the desktop's save
    // dialog when empty, see CommonDialog).
    explicit DownLoad_Properties(platform::MessageBoxes& boxes,
        CommonDialog::Chooser chooseFile = {}, QWidget* parent = nullptr);

    // The selected controls; the page always works on the first one.
    void setSelectedControls(const QList<DownLoadControl*>& controls);
    DownLoadControl* firstSelectedControl() const;

    // Reads the first selected control's settings into the page.
    void SelectionChanged();
    // Writes the page into the first selected control: SaveLocation, CHUNK, URL, KeepType,
    // OnlineCheck, PromptOverwrite, in that order. A chunk text that is not a whole number
    // is not written, and a message says so; the other five are written all the same.
    void ApplyChanges();

    // Set whenever the user edits something on the page, so the host offers to apply.
    bool Changed() const { return changed_; }
    void setChanged(bool changed);

    // The pending values the check boxes set; all false when the page is created.
    bool pendingKeepType() const { return keepType_; }
    bool pendingOnlineCheck() const { return onlineCheck_; }
    bool pendingPromptOverwrite() const { return promptOverwrite_; }

    // The chunk text as a whole number, or nothing when it is not one (blanks at the ends
    // are allowed; the value must fit a 32-bit integer).
    static std::optional<int> wholeNumber(const QString& text);

    // Controls; each carries its member name as its objectName.
    QLabel* lblUrl = nullptr;
    QLineEdit* txtUrl = nullptr;
    QLabel* lblCHUNK = nullptr;
    QComboBox* ChunkCombo = nullptr;
    QCheckBox* Chkpreserve = nullptr;
    QLabel* lblSaveLocation = nullptr;
    QLineEdit* txtSaveLocation = nullptr;
    QPushButton* CSD = nullptr;
    QCheckBox* ChkOC = nullptr;
    QCheckBox* ChkPC = nullptr;
    QLabel* Label1 = nullptr;
    CommonDialog cd1;

signals:
    void ChangedFlagSet(bool changed);

public slots:
    void Chkpreserve_Click();
    void ChkOC_Click();
    void ChkPC_Click();
    void txtUrl_Change();
    void txtSaveLocation_Change();
    void ChunkCombo_Change();
    void CSD_Click();

private:
    platform::MessageBoxes& boxes_;
    QList<QPointer<DownLoadControl>> selected_;
    bool keepType_ = false;
    bool onlineCheck_ = false;
    bool promptOverwrite_ = false;
    bool changed_ = false;
};

} // namespace download
