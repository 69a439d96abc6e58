/*
 * Checks what setupUi() builds on a plain QMainWindow, before any wiring: the menus, their entries
 * and order, the texts, the object names and the window settings. The FormTest fixture makes a new
 * window and form for each test, so tests may change actions freely. Most checks look objects up
 * through the window's child tree and compare them with fixed tables or with the form's member
 * pointers. The counts are tied together, so adding an action or a menu means updating several of
 * them.
 */
#include "app/form/main_window_form.h"

#include <map>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "form_test_support.h"

namespace main_window_form_test {

// A bare window with the form built into it.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets may be created only once a QApplication exists, so this call comes first.
        TestApplication();
        window = std::make_unique<QMainWindow>();
        form.setupUi(window.get());
    }

    // Every menu of the form, found by object name under the window.
    QMenu* Menu(const char* name) const { return window->findChild<QMenu*>(QLatin1String(name)); }

    // The form's actions: direct QAction children of the window.
    QList<QAction*> Actions() const {
        // Separators made by QMenu and the entries that open submenus are children of their menus,
        // so the direct-only search leaves them out.
        return window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Owns everything setupUi() creates, through Qt's parent-child tree. The form only points into
    // that tree and, being declared later, is destroyed first.
    std::unique_ptr<QMainWindow> window;
    MainWindowForm form;
};

// A menu's entries as one line: an action by its name without "action_", a submenu as ">" and
// its name without "menu_", a separator as "|".
QString Entries(const QMenu* menu) {
    QStringList parts;
    // A submenu's entry is the menu's own action, so its name is taken from the menu. The numbers
    // cut the prefixes: menu_FileRecent becomes ">FileRecent" and action_toolDivide becomes
    // "toolDivide" with its case kept.
    for (QAction* entry : menu->actions()) {
        if (entry->isSeparator())
            parts << QStringLiteral("|");
        else if (entry->menu())
            parts << ">" + entry->menu()->objectName().mid(5);
        else
            parts << entry->objectName().mid(7);
    }
    return parts.join(' ');
}

TEST_F(FormTest, RecordHoldsOnlyThePointers) {
    // The 377 pointers are 344 actions, 30 menus, and the central widget, menu bar and status bar.
    // A new member of any kind changes the size and has to be counted here.
    EXPECT_EQ(sizeof(MainWindowForm), 377 * sizeof(void*));
}

TEST_F(FormTest, MenuBarShowsThirteenMenusInOrderWithEnglishTitles) {
    const std::pair<const char*, const char*> expected[] = {
        {"menu_File", "&File"},       {"menu_Edit", "&Edit"},     {"menu_Layer", "&Layer"},
        {"menu_Filter", "Filte&r"},   {"menu_Select", "&Select"}, {"menu_Snap", "S&nap"},
        {"menu_Color", "&Color"},     {"menu_Brush", "&Brush"},   {"menu_View", "&View"},
        {"menu_Anime", "&Animation"}, {"menu_Tool", "&Tool"},     {"menu_Window", "&Window"},
        {"menu_Help", "&Help"},
    };
    // QMainWindow makes an empty menu bar on request when it has none, so a non-null result would
    // prove nothing; comparing pointers shows that the form's own bar is installed.
    ASSERT_EQ(window->menuBar(), form.menuBar);
    const QList<QAction*> bar = form.menuBar->actions();
    ASSERT_EQ(bar.size(), 13);
    for (int i = 0; i < 13; ++i) {
        // Stops the test before the next lines dereference a null menu.
        ASSERT_NE(bar[i]->menu(), nullptr) << i;
        EXPECT_EQ(bar[i]->menu()->objectName(), expected[i].first) << i;
        EXPECT_EQ(bar[i]->text(), expected[i].second) << i;
        EXPECT_EQ(bar[i]->menu()->parent(), form.menuBar) << i;
    }
    EXPECT_EQ(bar.front()->menu(), form.menu_File);
    EXPECT_EQ(bar.back()->menu(), form.menu_Help);
}

// Counts each action's appearances over all menus, then checks that it is a direct child of the
// window, appears once and still has Qt's default state. Shortcuts, icons and groups must be empty
// because building the form assigns none.
TEST_F(FormTest, EveryActionSitsInExactlyOneMenuAndStartsPlain) {
    std::map<QAction*, int> menuCount;
    for (QMenu* menu : window->findChildren<QMenu*>())
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator() && !entry->menu()) ++menuCount[entry];

    const QList<QAction*> actions = Actions();
    ASSERT_EQ(actions.size(), 344);
    int checkable = 0;
    for (QAction* action : actions) {
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_TRUE(action->objectName().startsWith(QLatin1String("action_")));
        EXPECT_EQ(action->parent(), window.get());
        // Looking up an action that is in no menu inserts a zero, so it fails here instead of
        // being passed over.
        EXPECT_EQ(menuCount[action], 1);
        EXPECT_FALSE(action->isChecked());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->isVisible());
        EXPECT_TRUE(action->icon().isNull());
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_EQ(action->actionGroup(), nullptr);
        // Qt's default role; it shows that the form assigns no special menu role to an action.
        EXPECT_EQ(action->menuRole(), QAction::TextHeuristicRole);
        EXPECT_FALSE(action->text().isEmpty());
        checkable += action->isCheckable();
    }
    // The started window is expected to have the same number, so a change here also affects the
    // wiring test.
    EXPECT_EQ(checkable, 122);
    // Nothing else found its way into a menu.
    EXPECT_EQ(menuCount.size(), 344u);
}

// Triggering a checkable action toggles it. In an exclusive group, checking SnapParallel would
// have unchecked SnapOff, so both being checked shows that the form itself does not enforce a
// single choice. Code that wants one has to arrange it.
TEST_F(FormTest, CheckableFamiliesAreNotExclusive) {
    form.action_SnapOff->setChecked(true);
    form.action_SnapParallel->trigger();
    EXPECT_TRUE(form.action_SnapParallel->isChecked());
    EXPECT_TRUE(form.action_SnapOff->isChecked());
    EXPECT_TRUE(form.action_toolDivide->isCheckable());
    EXPECT_FALSE(form.action_HelpLastStroke->isCheckable());
    EXPECT_FALSE(form.action_AnimeOnionSettings->isCheckable());
    EXPECT_TRUE(form.action_FileLapseAlways->isCheckable());
    EXPECT_FALSE(form.action_WindowShowHide->isCheckable());
}

// Expected make-up of one menu. The parent is an object name, "menuBar" for a top-level menu, and
// the counts cover direct entries only, not those inside submenus.
struct MenuShape {
    const char* name;
    const char* parent;
    int actions, submenus, separators;
};

// Compares the real menu tree with the table, row by row. The File row, for example, expects 17
// actions, 5 submenus and 8 separators, which agrees with the entry list given for that menu in
// the order test. The actions column adds up to the form's 344.
TEST_F(FormTest, EveryMenuHasItsParentAndItsEntries) {
    const MenuShape shapes[] = {
        {"menu_File", "menuBar", 17, 5, 8},
        {"menu_FileRecent", "menu_File", 8, 0, 0},
        {"menu_FileRecentFolder", "menu_File", 8, 0, 0},
        {"menu_FileExportImage", "menu_File", 4, 0, 1},
        {"menu_FileExportAnime", "menu_File", 3, 0, 0},
        {"menu_FileLapse", "menu_File", 4, 0, 2},
        {"menu_Edit", "menuBar", 13, 0, 4},
        {"menu_Layer", "menuBar", 25, 5, 8},
        {"menu_LayerRotate", "menu_Layer", 3, 0, 1},
        {"menu_LayerMove", "menu_Layer", 10, 0, 3},
        {"menu_LayerConvert", "menu_Layer", 5, 0, 1},
        {"menu_LayerMaterial", "menu_Layer", 2, 0, 1},
        {"menu_LayerProperty", "menu_Layer", 6, 0, 2},
        {"menu_Filter", "menuBar", 30, 0, 9},
        {"menu_Select", "menuBar", 15, 0, 5},
        {"menu_Snap", "menuBar", 26, 0, 6},
        {"menu_Color", "menuBar", 16, 0, 9},
        {"menu_Brush", "menuBar", 16, 1, 10},
        {"menu_BrushAdjustment", "menu_Brush", 4, 0, 1},
        {"menu_View", "menuBar", 25, 2, 9},
        {"menu_ViewRulerSettings", "menu_View", 3, 0, 0},
        {"menu_ViewGuidesEdit", "menu_View", 2, 0, 0},
        {"menu_Anime", "menuBar", 12, 1, 5},
        {"menu_AnimeOnion", "menu_Anime", 3, 0, 0},
        {"menu_Tool", "menuBar", 19, 0, 5},
        {"menu_Window", "menuBar", 16, 0, 4},
        {"menu_Help", "menuBar", 18, 3, 10},
        {"menu_HelpLanguage", "menu_Help", 14, 0, 1},
        {"menu_HelpDebug", "menu_Help", 14, 0, 2},
        {"menu_HelpInitData", "menu_Help", 3, 0, 1},
    };
    // Ties the table to the form: it has 30 rows, so an extra menu is noticed here even though the
    // loop below visits only the listed ones.
    EXPECT_EQ(window->findChildren<QMenu*>().size(), 30);
    // Counts every entry of the menu bar and of all menus, so a submenu placed in two menus shows
    // a count of 2.
    std::map<QAction*, int> entryCount;
    for (QAction* entry : form.menuBar->actions()) ++entryCount[entry];
    for (QMenu* menu : window->findChildren<QMenu*>())
        for (QAction* entry : menu->actions()) ++entryCount[entry];
    int separators = 0, submenus = 0;
    for (const MenuShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QMenu* menu = Menu(shape.name);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->parent(), nullptr);
        EXPECT_EQ(menu->parent()->objectName(), shape.parent);
        // A menu is an entry of its parent only, and only once.
        EXPECT_EQ(entryCount[menu->menuAction()], 1);
        // The parent may be the menu bar or another menu. Both are QWidgets, and actions() gives
        // the entries of either.
        if (auto* parent = qobject_cast<QWidget*>(menu->parent())) {
            EXPECT_EQ(parent->actions().count(menu->menuAction()), 1);
        }
        int actions = 0, subs = 0, seps = 0;
        const QList<QAction*> entries = menu->actions();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i]->isSeparator()) {
                ++seps;
                // A separator may not be first or last, nor follow another one, so no menu shows a
                // stray or doubled line.
                EXPECT_NE(i, 0);
                EXPECT_NE(i, entries.size() - 1);
                if (i > 0) {
                    EXPECT_FALSE(entries[i - 1]->isSeparator()) << i;
                }
            } else if (entries[i]->menu()) {
                ++subs;
                // A submenu must also be owned by the menu that shows it, not just listed in it.
                EXPECT_EQ(entries[i]->menu()->parent(), menu);
            } else {
                ++actions;
            }
        }
        EXPECT_EQ(actions, shape.actions);
        EXPECT_EQ(subs, shape.submenus);
        EXPECT_EQ(seps, shape.separators);
        separators += seps;
        submenus += subs;
    }
    // Sum of the separators column. It is reached only if every row's menu was found, because a
    // missing one ends the test.
    EXPECT_EQ(separators, 108);
    // The 30 menus less the 13 on the menu bar.
    EXPECT_EQ(submenus, 17);
}

// Checks order, which the counts of the previous test cannot catch. Adjacent string literals are
// joined by the compiler, so the blank at the end of a piece matters: Entries() puts exactly one
// blank between parts, and a missing one would run two names together.
TEST_F(FormTest, MenusWhoseOrderDiffersFromCreationKeepTheirOrder) {
    const std::pair<const char*, const char*> expected[] = {
        {"menu_File",
         "FileNew FileNewClip | FileNewTemplate | FileOpen >FileRecent >FileRecentFolder "
         "FileOpenAsLayer FileAutoBackup | FileSave FileSaveAs FileSaveAsDate | >FileExportImage "
         ">FileExportAnime | >FileLapse | FileRasterize FileSerial FilePrint | FileEnv "
         "FileEnvBrush "
         "FileStylusAPI FileShortcut | FileClose"},
        {"menu_FileExportImage", "FileExport | FileExportCMYK FileExportICO FileExportBase64"},
        {"menu_FileExportAnime", "FileExportAGIF FileExportAPNG FileExportMP4"},
        {"menu_FileRecent", "File0 File1 File2 File3 File4 File5 File6 File7"},
        {"menu_FileRecentFolder",
         "FileFolder0 FileFolder1 FileFolder2 FileFolder3 FileFolder4 FileFolder5 FileFolder6 "
         "FileFolder7"},
        {"menu_Layer",
         "LayerAddPen LayerAddAdjust LayerAddVector LayerAddARGB LayerAddDensity LayerAdd1 "
         "LayerAddFolder | "
         "LayerAddMask LayerAddStencil | LayerAddLM LayerRemoveLM LayerApplyLM LayerEnableLM | "
         "LayerDuplicate LayerMerge LayerMergeFolder LayerCombineInFolder LayerRemove | "
         "LayerMergeAll | >LayerProperty >LayerConvert | >LayerMaterial LayerAddKoma "
         "LayerRasterizeMaterial | LayerFill LayerClear LayerClearThrough | >LayerRotate "
         ">LayerMove LayerAlign"},
        {"menu_Select",
         "SelectAll SelectDeselect SelectInverse | SelectExpand SelectContract SelectGauss "
         "SelectRectize | SelectFromOpacity SelectFromBrightness SelectFore | SelectHighlight | "
         "SelectBorder | SelectTransform SelectFree SelectMesh"},
        {"menu_Help",
         "HelpOfficial | HelpAbout HelpQt HelpStaff | HelpDebugDialog HelpDebugDialog2 "
         "HelpBenchDialog >HelpDebug | >HelpLanguage | HelpExportSettings HelpImportSettings | "
         "HelpUseBvConfig | HelpMT HelpPinWorkers HelpBrushDirty HelpFastMDP | HelpStrokeLog "
         "HelpLastStroke | "
         "HelpEventThread | >HelpInitData | HelpConfig"},
        {"menu_HelpLanguage",
         "HelpAuto | HelpEnglish HelpJapanese HelpChineseSimp HelpChineseTrad HelpKorean "
         "HelpPortugues HelpSpanish HelpGerman HelpFrench HelpRussian HelpHindi HelpBengali "
         "HelpPolish"},
        {"menu_Tool",
         "ToolBrush ToolEraser ToolDotBrush ToolLiquify | ToolMove | ToolFill ToolFillLasso "
         "ToolBucket ToolGradient | ToolSelect ToolLasso ToolWand ToolSelectPen ToolSelectErase | "
         "ToolText ToolOp toolDivide | ToolSpoit ToolHand"},
    };
    for (const auto& [name, entries] : expected) {
        // Entries() dereferences the menu, so a wrong name has to stop the test first.
        ASSERT_NE(Menu(name), nullptr) << name;
        EXPECT_EQ(Entries(Menu(name)).toStdString(), entries) << name;
    }
}

// Object names and member names must agree, since some code finds an action by name and some
// through the form. findChild() respects case, so the spelling with a capital T finds nothing.
TEST_F(FormTest, MembersPointAtTheNamedObjects) {
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("action_toolDivide")),
              form.action_toolDivide);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("action_ToolDivide")), nullptr);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("action_FileNew")), form.action_FileNew);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("action_HelpDebug4")),
              form.action_HelpDebug4);
    EXPECT_EQ(Menu("menu_HelpInitData"), form.menu_HelpInitData);
    EXPECT_EQ(Menu("menu_FileRecent"), form.menu_FileRecent);
}

// Covers what setupUi() sets on the window itself. The title is only the form's default text,
// equal to the object name.
TEST_F(FormTest, WindowGetsItsSettingsAndBars) {
    EXPECT_EQ(window->objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("MainWindow"));
    // The value 5 is AnimatedDocks (1) plus AllowTabbedDocks (4); nested docks (2) stay off.
    EXPECT_EQ(int(window->dockOptions()), 5);
    ASSERT_NE(form.centralWidget, nullptr);
    EXPECT_EQ(window->centralWidget(), form.centralWidget);
    EXPECT_EQ(form.centralWidget->objectName(), QStringLiteral("centralWidget"));
    // Qt::Widget means a plain child widget, not a window of its own.
    EXPECT_EQ(form.centralWidget->windowType(), Qt::Widget);
    EXPECT_EQ(form.menuBar->objectName(), QStringLiteral("menuBar"));
    // Has to come before the comparison and the later lines, which dereference the pointer.
    ASSERT_NE(form.statusBar, nullptr);
    EXPECT_EQ(window->statusBar(), form.statusBar);
    EXPECT_EQ(form.statusBar->objectName(), QStringLiteral("statusBar"));
    EXPECT_EQ(form.statusBar->parent(), window.get());
    EXPECT_TRUE(form.statusBar->currentMessage().isEmpty());
    // Only the framework's own size grip lives in a fresh status bar.
    for (QWidget* child :
         form.statusBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_STREQ(child->metaObject()->className(), "QSizeGrip");
}

// setupUi() names a window "MainWindow" only if it has no name yet, so a caller's name survives.
// The fixture always hands over an unnamed window, which is why this test builds its own and has
// to create the application itself.
TEST(FormNameTest, ANamedWindowKeepsItsName) {
    TestApplication();
    QMainWindow window;
    window.setObjectName(QStringLiteral("Named"));
    MainWindowForm form;
    form.setupUi(&window);
    EXPECT_EQ(window.objectName(), QStringLiteral("Named"));
}

// Marks the border between building and wiring: setupUi() creates objects, and connections come
// from a later call such as connectFormActions(). If building already connected something, wiring
// the form could make a slot run twice for one click.
TEST_F(FormTest, BuildingTheFormConnectsNothing) {
    for (QAction* action : Actions())
        EXPECT_TRUE(ReceiversOf(action, QStringLiteral("triggered")).isEmpty())
            << action->objectName().toStdString();
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        EXPECT_TRUE(ReceiversOf(menu, QStringLiteral("aboutToShow")).isEmpty());
        EXPECT_TRUE(ReceiversOf(menu, QStringLiteral("aboutToHide")).isEmpty());
    }
}

// Compares texts with their "&" marks, which set the keyboard mnemonic, so moving a mark to
// another letter fails too. Only a sample is listed; the next test checks that no text is empty.
TEST_F(FormTest, EnglishTextsOfSampleRows) {
    const std::pair<const char*, const char*> rows[] = {
        {"action_FileNew", "&New..."},
        {"action_FileNewClip", "New &via Clipboard"},
        {"menu_FileRecent", "Open &Recent File"},
        {"action_File0", "File0"},
        {"action_File7", "File7"},
        {"action_FileFolder0", "Folder0"},
        {"action_FileFolder7", "Folder7"},
        {"menu_FileExportImage", "Export"},
        {"action_FileExportBase64", "Export as Base64/PNG..."},
        {"menu_FileLapse", "&Time-lapse"},
        {"action_FileClose", "&Close"},
        {"action_EditCopy", "&Copy (Layer)"},
        {"action_EditRotateRight", "R&otate Right"},
        {"action_LayerAddDensity", "Add / &8 bit"},
        {"action_LayerAddVector", "Add Vector"},
        {"action_LayerClear", "Cl&ear"},
        {"action_LayerClearThrough", "Cl&ear Through"},
        {"menu_LayerConvert", "Conver&t"},
        {"action_LayerAlign0", "Top Left"},
        {"action_LayerAlign8", "Bottom Right"},
        {"action_FilterLast", "Last Selected &Filter..."},
        {"action_FilterBright", "&Brightness/Contrast..."},
        {"action_FilterLineUrchin", "Line (Sea Urchin Flash)..."},
        {"action_SelectFromOpacity", "Create Selection from Layer / &Opacity"},
        {"action_Snap3D", "3&D Perspective"},
        {"action_Snap0", "0"},
        {"action_Snap9", "9"},
        {"action_SnapDrawFade", "Draw Curve (Fade In/Out)"},
        {"action_ColorSelectedPalette", "Add a Palette of Colors within the Selected Area"},
        {"menu_BrushAdjustment", "Adjustment"},
        {"action_BrushInitBase", "Initialize base point"},
        {"action_ViewZoom100", "100%"},
        {"action_ViewFlipInit", "Relea&se Rotate/Flip"},
        {"action_ViewRulerCm", "cm"},
        {"menu_Anime", "&Animation"},
        {"menu_AnimeOnion", "&Onion Skin Num"},
        {"action_AnimeOnionNum2", "2 Frames"},
        {"action_ToolWand", "MagicWand"},
        {"action_toolDivide", "Panel Divide"},
        {"action_ToolSpoit", "Eyedropper"},
        {"action_WindowP1", "P1"},
        {"action_WindowShowHide", "&Show/Hide"},
        {"action_HelpQt", "About &Qt..."},
        {"menu_HelpDebug", "&Debug"},
        {"action_HelpDebugChannel16", "16bit/ch Layer"},
        {"action_HelpDebug0", "Debug 0"},
        {"action_HelpDebug4", "Debug 4"},
        {"action_HelpPortugues", "Portugues"},
        {"action_HelpUseBvConfig", "Use Brelvane (free version) Settings"},
        {"menu_HelpInitData", "Initialize Settings"},
        {"action_HelpParentLayer", "Cancel Parent-Child Relationships of All Layers"},
        {"action_HelpConfig", "&Open Config Folder..."},
    };
    for (const auto& [name, text] : rows) {
        // The lookup filters by type, so an action's name gives null here and the row goes on to
        // the action search. Menu and action rows can therefore share one table.
        if (QMenu* menu = Menu(name)) {
            EXPECT_EQ(menu->title().toStdString(), text) << name;
            continue;
        }
        QAction* action = window->findChild<QAction*>(QLatin1String(name));
        // Ends the test on a name that is neither a menu nor an action, before it is dereferenced.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text().toStdString(), text) << name;
    }
}

TEST_F(FormTest, EveryTextIsSetAndHasNoDoubledAmpersand) {
    for (QAction* action : Actions()) {
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
        // In menu texts "&&" shows a literal ampersand, which none of these should contain.
        EXPECT_FALSE(action->text().contains(QLatin1String("&&")));
        // The About Qt tip is added later, while the form is being wired, so no action has one at
        // this point.
        EXPECT_TRUE(action->statusTip().isEmpty());
    }
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        EXPECT_FALSE(menu->title().isEmpty()) << menu->objectName().toStdString();
        EXPECT_FALSE(menu->title().contains(QLatin1String("&&")));
    }
}

}  // namespace main_window_form_test
