// The window's command rows seen from its menus: every row names an entry the menus hold, each
// entry's enabled state after its menu opens is what its row's rule says, and an entry a rule
// disables cannot be clicked while one it enables runs its command.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <map>
#include <set>
#include <string>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "engine/document/document.h"
#include "engine/selection/selection.h"
#include "tests/app/documents/documents_support.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/command_rows.h"

namespace command_rows_window_test {

using documents_test::DocumentWindowTest;

class CommandRowsWindowTest : public DocumentWindowTest {
protected:
    // Every entry of the menu bar's menus, with the top-level menu that holds it.
    std::map<QAction*, QMenu*> MenuEntries() {
        std::map<QAction*, QMenu*> entries;
        for (QAction* top : window->menuBar()->actions())
            if (top->menu()) Collect(top->menu(), top->menu(), entries);
        return entries;
    }
    void Collect(QMenu* top, QMenu* menu, std::map<QAction*, QMenu*>& entries) {
        for (QAction* action : menu->actions()) {
            entries[action] = top;
            if (action->menu() && action->menu() != menu) Collect(top, action->menu(), entries);
        }
    }
    // The menu opened as a user opens it, so that its entries take their states, and closed.
    void OpenAndClose(QMenu* menu) {
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        QApplication::processEvents();
        menu->close();
        Settle();
    }
    QAction* Entry(const char* name) {
        return window->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }
    // Each ruled entry's state after its menu opened, against its rule asked afterwards.
    void ExpectStatesFollowRules() {
        const std::map<QAction*, QMenu*> entries = MenuEntries();
        std::set<QMenu*> opened;
        for (const CommandRow& row : window->commands().rows()) {
            if (!row.enabled) continue;
            QAction* action = Entry(row.id.toLatin1().constData());
            ASSERT_NE(action, nullptr) << row.id.toStdString();
            const auto it = entries.find(action);
            ASSERT_NE(it, entries.end()) << row.id.toStdString();
            if (opened.insert(it->second).second) OpenAndClose(it->second);
        }
        // A hidden entry is disabled whatever its rule says.
        for (const CommandRow& row : window->commands().rows()) {
            if (!row.enabled) continue;
            QAction* action = Entry(row.id.toLatin1().constData());
            EXPECT_EQ(action->isEnabled(), action->isVisible() && row.enabled())
                << row.id.toStdString();
        }
    }
};

TEST_F(CommandRowsWindowTest, EveryRowNamesOneEntryOfTheMenus) {
    const std::map<QAction*, QMenu*> entries = MenuEntries();
    std::set<QString> ids;
    int ruled = 0;
    for (const CommandRow& row : window->commands().rows()) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_TRUE(ids.insert(row.id).second);
        int named = 0;
        for (const auto& entry : entries) named += entry.first->objectName() == row.id;
        EXPECT_EQ(named, 1);
        EXPECT_TRUE(bool(row.run));
        ruled += bool(row.enabled);
    }
    // The one-call commands of the File, Select, Layer, Filter, Snap, Animation, Window and Help
    // menus.
    EXPECT_EQ(window->commands().rows().size(), 151);
    EXPECT_GE(ruled, 90);
}

TEST_F(CommandRowsWindowTest, EntriesFollowTheirRulesWithoutAndWithADocument) {
    MainWindowForm& f = *window->form();
    ExpectStatesFollowRules();
    // Without a document the ruled commands are not there to click.
    const std::pair<QMenu*, QAction*> refused[] = {
        {f.menu_File, f.action_FileSave},         {f.menu_File, f.action_FileClose},
        {f.menu_Filter, f.action_FilterNegaPosi}, {f.menu_Layer, f.action_LayerAdd1},
        {f.menu_Select, f.action_SelectAll},      {f.menu_Select, f.action_SelectInverse},
    };
    for (const auto& [menu, entry] : refused) {
        EXPECT_FALSE(ClickMenuEntry(menu, entry)) << entry->objectName().toStdString();
        EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();
    }

    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    ExpectStatesFollowRules();
    EXPECT_TRUE(f.action_FileSave->isEnabled());
    EXPECT_TRUE(f.action_LayerAdd1->isEnabled());
    // One layer: the animation exports want more.
    EXPECT_FALSE(f.action_FileExportAGIF->isEnabled());
    // No selection yet: Inverse waits for one, All makes one and then Inverse is offered.
    OpenAndClose(f.menu_Select);
    EXPECT_FALSE(f.action_SelectInverse->isEnabled());
    ASSERT_TRUE(ClickMenuEntry(f.menu_Select, f.action_SelectAll));
    neet::CMangaEngine* e = canvas->engine();
    const neet::CMangaSelection* selection = e->GetSelection(e->currentSelection);
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->IsSelected());
    OpenAndClose(f.menu_Select);
    EXPECT_TRUE(f.action_SelectInverse->isEnabled());
    // A row's command runs from its entry: a layer is added.
    const int layers = e->layers.GetCount();
    ASSERT_TRUE(ClickMenuEntry(f.menu_Layer, f.action_LayerAdd1));
    EXPECT_EQ(e->layers.GetCount(), layers + 1);
    ExpectStatesFollowRules();
    EXPECT_TRUE(f.action_FileExportAGIF->isEnabled());
}

// The row type itself: guards in their order, a refusing guard stops the command, rule-less rows
// leave their actions alone and a second row under one id is refused.
TEST(CommandRows, GuardsRunInOrderAndARefusalStopsTheCommand) {
    CommandRows rows;
    std::string log;
    bool allowWrite = true;
    rows.setGuardRunner([&](CommandGuard guard) {
        log += guard == kGuardMenuForbidden ? "m" : guard == kGuardCommitsFloating ? "f" : "w";
        return guard != kGuardCommitsForWrite || allowWrite;
    });
    ASSERT_TRUE(rows.add({QStringLiteral("action_A"),
                          [&] { log += "A"; },
                          {},
                          kGuardCommitsForWrite | kGuardMenuForbidden | kGuardCommitsFloating}));
    ASSERT_TRUE(rows.add({QStringLiteral("action_B"), [&] { log += "B"; }, [] { return false; }}));
    EXPECT_FALSE(rows.add({QStringLiteral("action_B"), [&] { log += "X"; }, {}}));
    EXPECT_FALSE(rows.add({QStringLiteral("action_C"), {}, {}}));
    EXPECT_TRUE(rows.run(QStringLiteral("action_A")));
    EXPECT_TRUE(rows.run(QStringLiteral("action_B")));
    EXPECT_FALSE(rows.run(QStringLiteral("action_Missing")));
    EXPECT_EQ(log, "mfwAB");
    log.clear();
    allowWrite = false;
    EXPECT_FALSE(rows.run(QStringLiteral("action_A")));
    EXPECT_EQ(log, "mfw");

    QAction a(nullptr), b(nullptr), other(nullptr);
    a.setObjectName(QStringLiteral("action_A"));
    b.setObjectName(QStringLiteral("action_B"));
    other.setObjectName(QStringLiteral("action_Other"));
    for (QAction* action : {&a, &b, &other}) action->setEnabled(true);
    rows.applyEnableRules(QList<QAction*>{&a, &b, &other});
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());
    EXPECT_TRUE(other.isEnabled());
    // Only actions with a row are connected; triggering runs the row's guards and command.
    QObject context;
    EXPECT_FALSE(rows.connect(&other, &context));
    EXPECT_FALSE(rows.connect(nullptr, &context));
    ASSERT_TRUE(rows.connect(&b, &context));
    log.clear();
    b.setEnabled(true);
    b.trigger();
    EXPECT_EQ(log, "B");
}

}  // namespace command_rows_window_test
