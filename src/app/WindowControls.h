// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every control of the main window, each under the name it carries as its objectName. The
// window builds and owns them and keeps this struct private; what works on a control is
// handed that control.

#include "download/DownLoad.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace platform {
class BrowserPane;
}

namespace progressbar {
class XP_ProgressBar;
}

namespace app {

class ClickLabel;
class DownloadListView;

struct WindowControls {
    QFrame* Picture3 = nullptr; // hides the advertising pane's scroll bar
    QTimer* Timer2 = nullptr; // link pick-up and the marker's blink
    QTimer* Timer1 = nullptr; // advertising pane's upkeep
    download::DownLoad* DownLoad1 = nullptr; // the download control
    platform::BrowserPane* Webadw = nullptr; // the advertising pane
    QFrame* Picture2 = nullptr; // the status panel over the option row
    QLabel* lblStatus = nullptr; // the status line, in Picture2
    QComboBox* Combo2 = nullptr; // frame size
    QCheckBox* Check1 = nullptr; // sound
    progressbar::XP_ProgressBar* XP_ProgressBar1 = nullptr; // the bar under the list
    QPushButton* Command2 = nullptr; // hidden
    QPushButton* Command4 = nullptr; // hidden
    QPushButton* Command3 = nullptr; // hidden
    QComboBox* cmbbic = nullptr; // output format
    QComboBox* Combo1 = nullptr; // video site
    QLabel* Picture1 = nullptr; // the header band
    ClickLabel* lblHome = nullptr;
    ClickLabel* Label7 = nullptr; // the credit line
    ClickLabel* Label6 = nullptr; // mail to support
    ClickLabel* Image1[5] = {}; // the flags
    QPushButton* Command1 = nullptr; // add to the list
    QPushButton* cmdGet = nullptr; // search
    QLineEdit* txtURL = nullptr; // the page address
    DownloadListView* MSFlexGrid1 = nullptr; // the download list
    QPlainTextEdit* DataArrival = nullptr; // the page fetch's reply, under the list
    QLabel* Image3 = nullptr;
    ClickLabel* Label11 = nullptr; // help page
    QLabel* Label10 = nullptr; // the ">>>" marker
    QLabel* Image2 = nullptr;
    ClickLabel* Label8 = nullptr; // videos folder
    QLabel* Label9 = nullptr; // caption of Combo2
    QLabel* Label4 = nullptr; // caption of cmbbic
    ClickLabel* Label2 = nullptr; // product home page
    QLabel* Label1 = nullptr; // caption of txtURL
    ClickLabel* lblhttp = nullptr; // tutorial video, under the list
    QLabel* Label3 = nullptr; // caption of Combo1
};

} // namespace app
