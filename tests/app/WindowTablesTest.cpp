// SPDX-License-Identifier: GPL-3.0-or-later
// The window is built from its tables: a row more in the texts is a caption more, a row more
// in the sites is a site more, with no other change to the program.
#include "app/frmMain2.h"

#include "app/ClickLabel.h"
#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "app/Languages.h"
#include "app/WindowTables.h"
#include "lookup/TextCut.h"
#include "platform/Texts.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "support/StartedWindow.h"
#include "support/TestServices.h"
#include "support/WindowAccess.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

using namespace app;
using namespace queue;

using support::replyBox;
using support::ui;

using namespace queue::downloadlist;

namespace {

struct ClearedSettings {
    ClearedSettings() { clear(); }
    ~ClearedSettings() { clear(); }
    static void clear()
    {
        QSettings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri")).clear();
    }
};

// The window started from `tables`, in Turkish with nothing remembered.
struct WindowFromTables : ClearedSettings {
    explicit WindowFromTables(const app::WindowTables& tables)
        : services(withTables(tables))
        , started(services)
    {
    }
    static app::Services withTables(const app::WindowTables& tables)
    {
        app::Services services = support::testServices();
        services.tables = &tables;
        return services;
    }
    app::Services services;
    support::StartedWindow started;
    frmMain2& window = started.window;
};

// A site that is none of the program's: its stream address stands between "stream=" and ";".
std::optional<QString> exampleStreamAddress(const QString& page, lookup::PageSource)
{
    return lookup::cut(page, QStringLiteral("stream="), QStringLiteral(";"));
}

} // namespace

TEST(WindowTables, ARowMoreInTheTextsIsACaptionMoreInEveryLanguage)
{
    app::WindowTables tables = app::WindowTables::program();
    const char* const credit = "Tarnic ekibi,Squadra Tarnic,Equipo Tarnic,Tarnic-Team,Tarnic team";
    const char* const hidden = "Gizli,Nascosto,Oculto,Versteckt,Hidden";
    tables.texts.push_back({ SwitchedText::Target::Caption, "Label7", nullptr, credit });
    tables.texts.push_back({ SwitchedText::Target::Caption, "Command3", nullptr, hidden });
    WindowFromTables w(tables);
    ASSERT_TRUE(w.started.loaded);
    for (int i : { 4, 1, 3, 0, 2 }) {
        SCOPED_TRACE(i);
        w.window.Image1_Click(i);
        EXPECT_EQ(
            ui(w.window).Label7->text(), app::languages::itemgetir(QString::fromUtf8(credit), i));
        EXPECT_EQ(
            ui(w.window).Command3->text(), app::languages::itemgetir(QString::fromUtf8(hidden), i));
        // The program's own rows still apply.
        EXPECT_EQ(
            ui(w.window).cmdGet->text(), platform::translated(platform::Text::CmdGetCaption, i));
    }
}

// Each caption row of the program's table names a control of the window, which shows the
// row's version of every language once the switch ran; a misspelt name would leave a
// control in the language it had.
TEST(WindowTables, EveryCaptionOfTheProgramsTableReachesItsControl)
{
    WindowFromTables w(app::WindowTables::program());
    int captions = 0;
    for (int i = 0; i < platform::kLanguageCount; ++i) {
        w.window.Image1_Click(i);
        for (const SwitchedText& row : languageSwitchRows()) {
            if (row.target != SwitchedText::Target::Caption)
                continue;
            SCOPED_TRACE(std::string(row.control) + " #" + std::to_string(i));
            ++captions;
            const QWidget* control = w.window.findChild<QWidget*>(QLatin1String(row.control));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->property("text").toString(),
                app::languages::itemgetir(QString::fromUtf8(row.versions), i));
        }
    }
    EXPECT_GE(captions, 8 * platform::kLanguageCount); // the eight captions of the switch, at least
}

TEST(WindowTables, ARowMoreInTheSitesIsASiteMoreForTheListAndTheEntry)
{
    app::WindowTables tables = app::WindowTables::program();
    tables.sites.push_back({ "example.com", exampleStreamAddress });
    const QString page = QStringLiteral("<title>Kedi</title><p>stream=http://v.example.com/1.flv;");
    struct Case {
        const char* name;
        QString GetWeblink; // empty: the add button; else the hand-over
        QString reply;
    };
    const Case cases[] = {
        { "the add button", QString(), page },
        { "a handed-over page", QStringLiteral("web"),
            page
                + QStringLiteral("<PURL>http://www.example.com/v/1</PURL>"
                                 "<VISERVER>Example.com</VISERVER>") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFromTables w(tables);
        ASSERT_TRUE(w.started.loaded);
        QComboBox& sites = *ui(w.window).Combo1;
        ASSERT_EQ(sites.count(), 5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sites.itemText(i), QString::fromLatin1(lookup::siteRules()[i].key));
        EXPECT_EQ(sites.itemText(4), QStringLiteral("example.com"));

        sites.setCurrentIndex(4);
        replyBox(w.window).setText(c.reply);
        w.window.addlist(c.GetWeblink);
        ASSERT_EQ(w.started.list().Rows(), 2);
        EXPECT_EQ(
            w.started.cell(1, ColStreamAddress), QStringLiteral("http://v.example.com/1.flv"));
        EXPECT_EQ(sites.currentText(), QStringLiteral("example.com"));
    }
}
