// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/LanguageSwitch.h"
#include "app/Services.h"
#include "app/WindowControls.h"
#include "app/WindowFields.h"
#include "lookup/SocketLayer.h"
#include "platform/EventWait.h"
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform {
class SingleInstance;
}
namespace lookup {
class ReplyReceiver;
}
namespace support {
struct WindowAccess;
}

namespace queue {
class DownloadQueue;
}

namespace app {

class DataArrivalBox;
class RowMenu;
class WindowQueueHost;
class WindowRowCommands;
struct SearchRowControls;

// The program's one window. It owns every control and the window-level fields that the
// search, the list entry, the queue and the conversion share, and keeps both to itself:
// each helper is handed the controls and fields it works on. Each control carries its name
// as its objectName. The language switch reaches the window through LanguageHost; the
// window's texts and sites come from the tables in its services.
class frmMain2 : public QWidget, private LanguageHost {
    Q_OBJECT
    // The page fetch's socket layer, made before everything that refers into it.
    lookup::LCWinsock::SocketLayer socketLayer_;

public:
    // Builds every control and prepares what the window needs before it is shown: caption,
    // size, the videos folder (made when missing), a blank advertising pane. The services
    // are kept for the window's life and handed on to its helpers. The deadlines of the
    // window's waits (the search's seconds, the encoder's limit, the pause before a resume,
    // the copy's limit) count on `waitClock`.
    explicit frmMain2(const app::Services& services,
        platform::WaitClock& waitClock = platform::WaitClock::system(), QWidget* parent = nullptr);
    ~frmMain2() override;

    // The rest of the start: the single-copy check, the list's layout, the option lists'
    // defaults and the remembered language. Returns false when another copy already runs:
    // the caller then ends silently without showing the window.
    bool Form_Load();

    // Hands control to the message loop until nothing is pending, at most n × n passes; n
    // below 1 returns at once.
    void bekle(int n);
    void makeflx();

    // Item `index` of a comma-separated language text.
    static QString itemgetir(const QString& source, int index);
    // The part of `path` after its last separator ("dosya") or up to and including it.
    static QString filenamexx(QString& path, const QString& fvalue);
    // Adds the video of the page in DataArrival to the download list; any non-empty
    // `GetWeblink` means the page came through the hand-over file.
    void addlist(const QString& GetWeblink);
    // Starts the next waiting row of the list unless a row is in progress.
    void indir();
    queue::DownloadQueue& downloadQueue() { return *queue_; }
    const app::Services& services() const { return services_; }

    static QString caption();

    // How the program ends after the close sequence. It ends at once: waits further up the
    // stack (a download, a conversion pause) must not go on. Tests replace it.
    std::function<void()> endProgram;

    // Text colours of the address box: its placeholder turns grey once the box was left empty.
    static QColor addressTextColor();
    static QColor placeholderColor();

public slots:
    void txtURL_Change();
    // Enter in the address box searches, as the search button would.
    void txtURL_EnterPressed();
    void txtURL_GotFocus();
    void txtURL_LostFocus();
    // The flags: switch the language and remember it. The start runs it with the saved index.
    void Image1_Click(int Index);
    void Command1_Click();
    // The search: checks the address, fetches the page and looks for a video player in it.
    void cmdGet_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Tests and benchmarks drive the controls as a user would and read the fields through
    // this one door; the program's own code is handed what it uses instead.
    friend struct support::WindowAccess;

    // LanguageHost
    void setCaption(const char* control, const QString& text) override;
    WindowFields& fields() override { return fields_; }
    void setListHeader(const QString& text) override;
    void leaveAddressBox() override;
    void setAddressText(const QString& text) override;
    void addressEdited() override;
    void focusList() override;
    void layOutList() override;

    void buildHeader();
    void buildSearchRow();
    void buildOptionRow();
    void buildList();
    void buildFooter();
    void setUpKeyboardReach();
    void showLinkNotOpened();
    void clearShownPlaceholder();
    // Once a row is entered, the status line no longer shows what a search found.
    void clearSearchWord();
    void ensureVideosFolder();
    // The status line says that the program folder is not the user's own, and where to
    // point XDG_DATA_HOME instead.
    void showProgramFolderRefused();
    void runCloseSequence();
    void stopTransferAndFetch();
    void setAddressColor(const QColor& color);
    SearchRowControls searchRow();
    // Starts the queue from a posted call (see WindowEntryHost).
    void postIndir();

    WindowControls ui_;
    WindowFields fields_;
    const app::Services services_;
    platform::WaitClock& waitClock_;
    std::unique_ptr<platform::SingleInstance> instance_;
    std::unique_ptr<WindowQueueHost> queueHost_;
    queue::DownloadQueue* queue_ = nullptr;
    std::unique_ptr<WindowRowCommands> rowCommands_;
    RowMenu* rowMenu_ = nullptr;
    std::unique_ptr<DataArrivalBox> replyBox_;
    std::unique_ptr<lookup::ReplyReceiver> replyReceiver_;
    QString videosFolderError_;
    bool centred_ = false;
    bool stopped_ = false;
};

} // namespace app
