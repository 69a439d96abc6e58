/*
 * Checks that the form's actions and menus lead to the window slots they should, by reading the
 * live connections back from Qt. Window() starts a single MainWindow that the tests share, so
 * state they change, such as the recent lists, has to be put back. ExpectedSlot() turns an
 * action's object name into a slot, and ReceiversOf() and OutgoingConnections() supply the actual
 * receivers to compare with it. Two tests build a second form on a plain QMainWindow to see what
 * connectFormActions() does by itself.
 */
#include "app/form/action_wiring.h"

#include <map>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "form_test_support.h"

namespace action_wiring_test {

// One main window for the program, started on its own data and temporary folders.
MainWindow* Window() {
    // The lambda runs once, on the first call. Its order matters: the environment is set and the
    // temporary folder made before the application and the window exist, so whatever they read at
    // startup already points into the private folder. The window is never deleted, so its
    // destructor does not run during static cleanup.
    static MainWindow* window = [] {
        // Static because the folder is removed when this object is destroyed; a plain local would
        // take it away as soon as the lambda returned.
        static QTemporaryDir root;
        qputenv("BRELVANE_DATA_DIR", (root.path() + "/data").toUtf8());
        qputenv("TMPDIR", (root.path() + "/tmp").toUtf8());
        QDir().mkpath(root.path() + "/tmp");
        TestApplication();
        return new MainWindow;
    }();
    return window;
}

// Form actions whose slot is not "on" + the action's stem. An empty slot: nothing connects it.
const std::map<std::string, std::string>& Exceptions() {
    // Keys are matched exactly, case included: action_toolDivide has a small t, and a key spelled
    // with a capital T would miss it.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t = {
            {"action_SelectFromOpacity", "MainWindow::onSelectFromLayerOpacity()"},
            {"action_SelectFromBrightness", "MainWindow::onSelectFromLayerBrightness()"},
            {"action_SnapParallel", "MainWindow::onSnapParaShortcut()"},
            {"action_SnapCrisscross", "MainWindow::onSnapXY()"},
            {"action_SnapSettings", "MainWindow::onSnapSettingButton()"},
            {"action_ToolBrush", "MainWindow::setBrushTool()"},
            {"action_ToolDotBrush", "MainWindow::setDotTool()"},
            {"action_ToolLiquify", "MainWindow::setLiquifyTool()"},
            {"action_ToolEraser", "MainWindow::setEraserTool()"},
            {"action_ToolMove", "MainWindow::setMoveTool()"},
            {"action_ToolBucket", "MainWindow::setBucketTool()"},
            {"action_ToolGradient", "MainWindow::setGradTool()"},
            {"action_ToolFill", "MainWindow::setFillTool()"},
            {"action_ToolFillLasso", "MainWindow::setFillLassoTool()"},
            {"action_ToolSelect", "MainWindow::setSelectTool()"},
            {"action_ToolLasso", "MainWindow::setLassoTool()"},
            {"action_ToolWand", "MainWindow::setWandTool()"},
            {"action_ToolSelectPen", "MainWindow::setSelectPenTool()"},
            {"action_ToolSelectErase", "MainWindow::setSelectEraserTool()"},
            {"action_ToolText", "MainWindow::setTextTool()"},
            {"action_ToolOp", "MainWindow::setOpTool()"},
            {"action_toolDivide", "MainWindow::setDivTool()"},
            {"action_ToolSpoit", "MainWindow::setSpoitTool()"},
            {"action_ToolHand", "MainWindow::setHandTool()"},
            {"action_LayerVertically", "MainWindow::onLayerRotateV()"},
            {"action_LayerHorizontally", "MainWindow::onLayerRotateH()"},
            {"action_LayerRotateDeg", "MainWindow::onLayerRotateDegree()"},
            {"action_LayerAddKoma", "MainWindow::onLayerMaterialAddKoma()"},
            {"action_LayerRasterizeMaterial", "MainWindow::onLayerMaterialRasterize()"},
            {"action_AnimeOnion", "MainWindow::onAnimeMode()"},
            {"action_AnimeOnionNextPrev", "MainWindow::onAnimeNextPrev()"},
            {"action_AnimeOnionNextPrevLoop", "MainWindow::onAnimeNextPrevLoop()"},
            {"action_AnimeOnionNum1", "MainWindow::onAnimeOnion1()"},
            {"action_AnimeOnionNum2", "MainWindow::onAnimeOnion2()"},
            {"action_AnimeOnionNum3", "MainWindow::onAnimeOnion3()"},
            {"action_AnimeOnionBase", "MainWindow::onAnimeBase()"},
            {"action_AnimeOnionSettings", "MainWindow::onAnimeSettings()"},
            {"action_AnimeOnionBright", "MainWindow::onAnimeBright()"},
            {"action_AnimeOnionOpacity", "MainWindow::onAnimeOpacity()"},
            {"action_AnimeOnionPlay", "MainWindow::onAnimePlay()"},
            {"action_AnimeOnionUpper", "MainWindow::onAnimeUpper()"},
            {"action_AnimeOnionLower", "MainWindow::onAnimeLower()"},
            {"action_HelpAuto", "MainWindow::onHelpLangAuto()"},
            {"action_HelpEnglish", "MainWindow::onHelpLangEnglish()"},
            {"action_HelpJapanese", "MainWindow::onHelpLangJapanese()"},
            {"action_HelpChineseSimp", "MainWindow::onHelpLangChineseSimp()"},
            {"action_HelpChineseTrad", "MainWindow::onHelpLangChineseTrad()"},
            {"action_HelpKorean", "MainWindow::onHelpLangKorean()"},
            {"action_HelpPortugues", "MainWindow::onHelpLangPortugues()"},
            {"action_HelpSpanish", "MainWindow::onHelpLangSpanish()"},
            {"action_HelpGerman", "MainWindow::onHelpLangGerman()"},
            {"action_HelpFrench", "MainWindow::onHelpLangFrench()"},
            {"action_HelpRussian", "MainWindow::onHelpLangRussian()"},
            {"action_HelpHindi", "MainWindow::onHelpLangHindi()"},
            {"action_HelpBengali", "MainWindow::onHelpLangBengali()"},
            {"action_HelpPolish", "MainWindow::onHelpLangPolish()"},
            {"action_HelpQt", "QApplication::aboutQt()"},
            {"action_LayerAddAdjust", ""},
            {"action_LayerAddLM", ""},
            {"action_LayerRemoveLM", ""},
            {"action_LayerApplyLM", ""},
            {"action_LayerEnableLM", ""},
            {"action_WindowP0", ""},
            {"action_WindowP1", ""},
        };
        // The recent entries go to their numbered slots.
        for (int i = 0; i < 8; ++i) {
            // For i = 3 this adds action_File3 with onFileMRU3() and action_FileFolder3 with
            // onFileMRUFolder3(). The eight rounds add 16 entries, which the totals below count
            // apart from the fixed ones.
            const std::string n = std::to_string(i);
            t["action_File" + n] = "MainWindow::onFileMRU" + n + "()";
            t["action_FileFolder" + n] = "MainWindow::onFileMRUFolder" + n + "()";
        }
        return t;
    }();
    return table;
}

// The slot the action's triggered() must reach, or "" for none.
std::string ExpectedSlot(const QString& actionName) {
    // The table wins over the naming rule. Without an entry, the 7 characters of "action_" are cut
    // off, so action_FileNew gives MainWindow::onFileNew(). substr() throws for a shorter name, so
    // pass only names that start with that prefix.
    const std::string name = actionName.toStdString();
    const auto it = Exceptions().find(name);
    if (it != Exceptions().end()) return it->second;
    return "MainWindow::on" + name.substr(7) + "()";
}

// A startup step that swapped a bar, retitled a menu or changed the number of checkable actions
// fails here. The 122 is the same total the form test expects of a freshly built form.
TEST(ActionWiringTest, TheStartedWindowKeepsTheFormsMenusAndBars) {
    MainWindow* window = Window();
    MainWindowForm* form = window->form();
    EXPECT_EQ(window->menuBar(), form->menuBar);
    EXPECT_EQ(window->statusBar(), form->statusBar);
    const char* const titles[] = {"&File", "&Edit",   "&Layer", "Filte&r", "&Select",
                                  "S&nap", "&Color",  "&Brush", "&View",   "&Animation",
                                  "&Tool", "&Window", "&Help"};
    const QList<QAction*> bar = form->menuBar->actions();
    // Stops the test on a wrong count, because the loop indexes both lists up to 12.
    ASSERT_EQ(bar.size(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(bar[i]->text().toStdString(), titles[i]);
    int checkable = 0;
    for (QAction* action : window->findChildren<QAction*>(
             QRegularExpression(QStringLiteral("^action_")), Qt::FindDirectChildrenOnly))
        checkable += action->isCheckable();
    EXPECT_EQ(checkable, 122);
}

// Sorts the 344 form actions into four groups: run by a command row, left unconnected, connected
// to a slot from the table, or connected to a slot that follows the naming rule. The totals at the
// end keep an action from moving between groups unnoticed.
TEST(ActionWiringTest, EveryFormActionReachesTheSlotTheTableNames) {
    MainWindow* window = Window();
    const QList<QAction*> actions = window->findChildren<QAction*>(
        QRegularExpression(QStringLiteral("^action_")), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(actions.size(), 344);
    int byRule = 0, renamed = 0, unconnected = 0, byRow = 0;
    for (QAction* action : actions) {
        const std::string expected = ExpectedSlot(action->objectName());
        const QStringList receivers = ReceiversOf(action, QStringLiteral("triggered"));
        SCOPED_TRACE(action->objectName().toStdString());
        // A one-call command runs through its row, with no slot of its own.
        if (window->commands().find(action->objectName())) {
            EXPECT_EQ(receivers, QStringList{QStringLiteral("<functor>")});
            // Dropping 12 characters removes "MainWindow::" and leaves the bare signature that
            // indexOfSlot() expects; a negative result means the class has no such slot. An action
            // with a row therefore needs a non-empty expected slot, since substr() throws when the
            // start lies past the end.
            EXPECT_LT(window->metaObject()->indexOfSlot(expected.substr(12).c_str()), 0);
            EXPECT_EQ(OutgoingConnections(action).size(), 1);
            ++byRow;
            continue;
        }
        // All signals are checked here, not just triggered(), so an action with an empty slot must
        // lead nowhere at all.
        if (expected.empty()) {
            EXPECT_TRUE(OutgoingConnections(action).isEmpty());
            ++unconnected;
            continue;
        }
        // Has to stop the test, since front() must not be called on an empty list.
        ASSERT_EQ(receivers.size(), 1) << receivers.join(", ").toStdString();
        EXPECT_EQ(receivers.front().toStdString(), expected);
        if (Exceptions().count(action->objectName().toStdString()))
            ++renamed;
        else
            ++byRule;
        // Nothing but triggered() leads anywhere.
        EXPECT_EQ(OutgoingConnections(action).size(), 1);
    }
    EXPECT_EQ(byRule, 140);
    // The table has 57 fixed entries with a slot: 30 are connected by name and the other 27 run
    // through rows. The 16 are the recent files and folders.
    EXPECT_EQ(renamed, 30 + 16);
    EXPECT_EQ(byRow, 151);
    // The same 337 connected actions, counted by name: 264 follow the rule, 57 are fixed table
    // entries and 16 are recent entries. The 7 unconnected ones bring the sum to 344.
    EXPECT_EQ(byRule + renamed + byRow, 264 + 57 + 16);
    EXPECT_EQ(unconnected, 7);
}

// Whole receiver lists are compared, so an extra receiver fails as surely as a wrong one. A new
// top-level menu needs a row here, because the submenu loop skips children of the menu bar.
TEST(ActionWiringTest, TopLevelMenusRefreshOnShowAndAllButAnimationReportHiding) {
    MainWindowForm* form = Window()->form();
    const std::pair<QMenu*, const char*> menus[] = {
        {form->menu_File, "onFileMenu()"},     {form->menu_Edit, "onEditMenu()"},
        {form->menu_Layer, "onLayerMenu()"},   {form->menu_Filter, "onFilterMenu()"},
        {form->menu_Select, "onSelectMenu()"}, {form->menu_Snap, "onSnapMenu()"},
        {form->menu_Color, "onColorMenu()"},   {form->menu_Brush, "onBrushMenu()"},
        {form->menu_View, "onViewMenu()"},     {form->menu_Anime, "onAnimeMenu()"},
        {form->menu_Tool, "onToolMenu()"},     {form->menu_Window, "onWindowMenu()"},
        {form->menu_Help, "onHelpMenu()"},
    };
    for (const auto& [menu, slot] : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        EXPECT_EQ(ReceiversOf(menu, QStringLiteral("aboutToShow")),
                  QStringList{QStringLiteral("MainWindow::") + slot});
        const QStringList hide = ReceiversOf(menu, QStringLiteral("aboutToHide"));
        if (menu == form->menu_Anime)
            EXPECT_TRUE(hide.isEmpty());
        else
            EXPECT_EQ(hide, QStringList{QStringLiteral("MainWindow::onMenuHide()")});
    }
    // Submenus are refreshed with their top-level menu.
    for (QMenu* menu : Window()->findChildren<QMenu*>()) {
        if (menu->parent() == form->menuBar) continue;
        EXPECT_TRUE(ReceiversOf(menu, QStringLiteral("aboutToShow")).isEmpty())
            << menu->objectName().toStdString();
    }
}

// Emitting aboutToShow by hand runs the refresh without popping up a menu. The slot finishes
// before emit returns, as both objects live in the same thread, so the result can be checked at
// once. The lists are cleared first because AppState is shared.
TEST(ActionWiringTest, ShowingTheFileMenuShowsTheRecentEntries) {
    MainWindowForm* form = Window()->form();
    AppState* state = AppState::instance();
    state->clearRecentLists();
    emit form->menu_File->aboutToShow();
    EXPECT_FALSE(form->menu_FileRecent->isEnabled());
    EXPECT_FALSE(form->menu_FileRecentFolder->isEnabled());
    EXPECT_FALSE(form->action_File0->isVisible());
    EXPECT_FALSE(form->action_FileFolder0->isVisible());

    // One file fills two entries: its path goes to slot 0 of the files and its folder, /pictures,
    // to slot 0 of the folders. Slot 1 stays hidden in both.
    state->addRecentFile(QStringLiteral("/pictures/a.mdp"));
    emit form->menu_File->aboutToShow();
    EXPECT_TRUE(form->menu_FileRecent->isEnabled());
    EXPECT_TRUE(form->menu_FileRecentFolder->isEnabled());
    EXPECT_TRUE(form->action_File0->isVisible());
    EXPECT_EQ(form->action_File0->text(), QStringLiteral("/pictures/a.mdp"));
    EXPECT_FALSE(form->action_File1->isVisible());
    EXPECT_TRUE(form->action_FileFolder0->isVisible());
    EXPECT_EQ(form->action_FileFolder0->text(), QStringLiteral("/pictures"));
    EXPECT_FALSE(form->action_FileFolder1->isVisible());
    // Leaves the shared lists empty for the tests that follow.
    state->clearRecentLists();
}

// This is the one table entry whose receiver is not the main window. A form fresh from setupUi()
// has no status tips, so the tip must come from a later step.
TEST(ActionWiringTest, AboutQtGoesToTheApplicationWithItsStatusTip) {
    MainWindowForm* form = Window()->form();
    EXPECT_EQ(form->action_HelpQt->statusTip(), QStringLiteral("Show the Qt library's About box"));
    EXPECT_EQ(ReceiversOf(form->action_HelpQt, QStringLiteral("triggered")),
              QStringList{QStringLiteral("QApplication::aboutQt()")});
    // No other form action carries a status tip.
    EXPECT_TRUE(form->action_HelpAbout->statusTip().isEmpty());
}

// The second form's objects belong to a local QMainWindow and take their connections with them
// when it is destroyed, so the shared window is left as it was.
TEST(ActionWiringTest, WiringASecondFormCountsEveryConnection) {
    MainWindow* window = Window();
    QMainWindow other;
    MainWindowForm form;
    form.setupUi(&other);
    // 320 actions to the window, About Qt to the application, 13 shows and 12 hides.
    EXPECT_EQ(connectFormActions(window, form), 320 + 1 + 13 + 12);
    EXPECT_EQ(ReceiversOf(form.action_FileNew, QStringLiteral("triggered")),
              QStringList{QStringLiteral("MainWindow::onFileNew()")});
    // The recent entries do have receivers in the started window, so they are connected outside
    // connectFormActions().
    EXPECT_TRUE(ReceiversOf(form.action_File0, QStringLiteral("triggered")).isEmpty());
    EXPECT_TRUE(ReceiversOf(form.action_WindowP0, QStringLiteral("triggered")).isEmpty());
}

// Refusing must be complete: without a window even About Qt, whose receiver is the application,
// stays unconnected and gets no status tip.
TEST(ActionWiringTest, AMissingWindowOrUnbuiltFormConnectsNothing) {
    MainWindowForm unbuilt;
    EXPECT_EQ(connectFormActions(Window(), unbuilt), 0);
    QMainWindow other;
    MainWindowForm form;
    form.setupUi(&other);
    EXPECT_EQ(connectFormActions(nullptr, form), 0);
    EXPECT_TRUE(ReceiversOf(form.action_FileNew, QStringLiteral("triggered")).isEmpty());
    EXPECT_TRUE(form.action_HelpQt->statusTip().isEmpty());
}

// Reads the window's meta-object and looks at no connections. The slots for LayerAddAdjust and the
// four LM entries stay declared although the table gives those actions an empty slot, while
// WindowP0 and WindowP1 have no slot either.
TEST(ActionWiringTest, TheSixHiddenLayerEntriesHaveSlotsThatNothingConnects) {
    const QMetaObject* meta = Window()->metaObject();
    for (const char* slot : {"onLayerAddPen()", "onLayerAddAdjust()", "onLayerAddLM()",
                             "onLayerRemoveLM()", "onLayerApplyLM()", "onLayerEnableLM()"}) {
        EXPECT_GE(meta->indexOfSlot(slot), 0) << slot;
    }
    EXPECT_LT(meta->indexOfSlot("onWindowP0()"), 0);
    EXPECT_LT(meta->indexOfSlot("onWindowP1()"), 0);
}

}  // namespace action_wiring_test
