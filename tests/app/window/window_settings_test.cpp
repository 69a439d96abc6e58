// The docks and Config.ini through the real main window: the ten docks with their names, titles,
// sides and order, the Window menu's toggles, the values a hand-edited file starts with, and what
// the window writes back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QLayout>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "tests/app/menu_click.h"
#include "text/messages/tool_text.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_panel_frame.h"
#include "ui/settings/setting_values.h"
#include "ui/settings/window_state_manager.h"

namespace window_settings_test {

// The tests write settings files, construct a MainWindow that reads them, and check the values it
// ends up with. Those values live in three places: the window's own prefs(), AppState, and the
// shared settings and brush managers reached through App() and Tools(). The shared ones outlive a
// window, so a test sets them to known values first when the result could depend on what was there
// before. To check what is written, a test calls saveAll(), destroys the window and opens
// Config.ini again with QSettings. Tests that look at positions or visibility call Activate()
// first.
class WindowSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // A throwaway window supplies the paths, so the tests write exactly where the application
        // reads.
        MainWindow probe;
        configPath = probe.configPath();
        initialPath = probe.dataFolderPath() + "Initialize.ini";
        languagePath = probe.dataFolderPath() + "Language.ini";
    }
    void TearDown() override {
        // Destroyed before the file is removed, so that nothing the window does while closing can
        // bring it back. Only Config.ini is removed here; a test that writes one of the other two
        // files removes it itself.
        window.reset();
        // The other tests of the program start from no settings file.
        QFile::remove(configPath);
    }
    void WriteConfig(const QByteArray& text) {
        QFile file(configPath);
        // Truncation makes the given text the whole file, with nothing left from an earlier write.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void Activate() {
        window->show();
        QApplication::setActiveWindow(window.get());
        // Dock positions mean little before the window is on screen. A failed wait leaves only
        // this function, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
    }
    // A reference into the shared manager, not into the window, so a value set here is still there
    // when the next window is constructed.
    neet::CMangaSettings& App() { return *neet::CMangaManager::Instance().GetSettings(); }
    neet::CBrushManager& Tools() { return *neet::CMangaManager::Instance().GetBrushManager(); }

    QString configPath, initialPath, languagePath;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowSettings, TenDocksWithTheirNamesTitlesSidesAndOrder) {
    window = std::make_unique<MainWindow>();
    // The row number is the dock index: row i is compared with dock(i) and panel(i), so the rows
    // must follow the order of the dock constants.
    const struct {
        const char* dock;
        const char* panel;
        const char* title;
        Qt::DockWidgetArea area;
    } rows[kDockCount] = {
        {"DockColor", "WidgetColor", "Color", Qt::LeftDockWidgetArea},
        {"DockColorHistory", "WidgetColorHistory", "Color History", Qt::LeftDockWidgetArea},
        {"DockPalette", "WidgetPalette", "Palette", Qt::LeftDockWidgetArea},
        {"DockBrushPreview", "WidgetBrushPreview", "Brush Preview", Qt::LeftDockWidgetArea},
        {"DockBrushControl", "WidgetBrushControl", "Brush Control", Qt::LeftDockWidgetArea},
        {"DockBrush", "WidgetBrush", "Brush", Qt::LeftDockWidgetArea},
        {"DockNavi", "WidgetNavi", "Navigator", Qt::RightDockWidgetArea},
        {"DockLayer", "WidgetLayer", "Layer", Qt::RightDockWidgetArea},
        {"DockReference", "WidgetReference", "Reference", Qt::RightDockWidgetArea},
        {"DockBrushSize", "WidgetBrushSize", "Brush Size", Qt::RightDockWidgetArea},
    };
    EXPECT_TRUE(window->isDockNestingEnabled());
    // The search goes through all descendants, so a dock beyond those in the table would be
    // noticed too.
    EXPECT_EQ(window->findChildren<QDockWidget*>().size(), kDockCount);
    Activate();
    // One running position for each side, left first. Starting at -1 lets a first dock at y = 0
    // pass the strict comparison.
    int lastTop[2] = {-1, -1};
    for (int i = 0; i < kDockCount; ++i) {
        QDockWidget* dock = window->dock(i);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->objectName(), rows[i].dock);
        EXPECT_EQ(dock->windowTitle(), rows[i].title);
        EXPECT_EQ(window->dockWidgetArea(dock), rows[i].area) << rows[i].dock;
        EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_EQ(dock->widget(), window->panel(i));
        EXPECT_EQ(window->panel(i)->objectName(), rows[i].panel);
        EXPECT_FALSE(window->panel(i)->isClosed());
        // Stacked top to bottom in creation order on each side.
        int& top = lastTop[rows[i].area == Qt::LeftDockWidgetArea ? 0 : 1];
        EXPECT_GT(dock->y(), top) << rows[i].dock;
        top = dock->y();
    }
    EXPECT_LT(window->dock(kDockBrush)->x(), window->dock(kDockNavi)->x());
    // Every dock goes to any side, and two can sit side by side.
    for (Qt::DockWidgetArea area : {Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea,
                                    Qt::RightDockWidgetArea, Qt::LeftDockWidgetArea}) {
        for (int i = 0; i < kDockCount; ++i) {
            // Adding a dock the window already has moves it. The left side comes last, so the
            // split below starts with every dock in one area.
            window->addDockWidget(area, window->dock(i));
            EXPECT_EQ(window->dockWidgetArea(window->dock(i)), area);
        }
    }
    // A horizontal split puts the second dock to the right of the first, hence the equal y and the
    // larger x below.
    window->splitDockWidget(window->dock(kDockColor), window->dock(kDockLayer), Qt::Horizontal);
    // The new arrangement is applied through pending events and the layout, so both must run
    // before the positions are read.
    QCoreApplication::processEvents();
    window->layout()->activate();
    EXPECT_EQ(window->dock(kDockColor)->y(), window->dock(kDockLayer)->y());
    EXPECT_LT(window->dock(kDockColor)->x(), window->dock(kDockLayer)->x());
    // A dock behind another's tab is not one the user closed.
    window->tabifyDockWidget(window->dock(kDockNavi), window->dock(kDockReference));
    QCoreApplication::processEvents();
    // Raising one tab puts the other dock behind it, and neither may count as closed for that.
    window->dock(kDockNavi)->raise();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->panel(kDockNavi)->isClosed());
    EXPECT_FALSE(window->panel(kDockReference)->isClosed());
}

TEST_F(WindowSettings, WindowMenuTogglesDocksAndTheStatusBar) {
    window = std::make_unique<MainWindow>();
    Activate();
    MainWindowForm* form = window->form();
    // Each entry clicked in the opened Window menu, as a user reaches it.
    const auto click = [&](QAction* entry) {
        return menu_click::ClickMenuEntry(window.get(), form->menu_Window, entry);
    };
    // Listed in dock index order, since entries[i] is expected to toggle dock(i).
    QAction* const entries[kDockCount] = {
        form->action_WindowColor,        form->action_WindowColorHistory,
        form->action_WindowPalette,      form->action_WindowBrushPreview,
        form->action_WindowBrushControl, form->action_WindowBrush,
        form->action_WindowNavigator,    form->action_WindowLayer,
        form->action_WindowReference,    form->action_WindowBrushSize};
    for (int i = 0; i < kDockCount; ++i) {
        ASSERT_TRUE(click(entries[i])) << i;
        EXPECT_TRUE(window->dock(i)->isHidden()) << i;
        EXPECT_TRUE(window->panel(i)->isClosed()) << i;
        // Brings the check marks in line with the docks, as opening the menu does, before the mark
        // is read.
        window->onWindowMenu();
        EXPECT_FALSE(entries[i]->isChecked()) << i;
        ASSERT_TRUE(click(entries[i])) << i;
        EXPECT_FALSE(window->dock(i)->isHidden()) << i;
        EXPECT_FALSE(window->panel(i)->isClosed()) << i;
        window->onWindowMenu();
        EXPECT_TRUE(entries[i]->isChecked()) << i;
    }
    ASSERT_TRUE(click(form->action_WindowStatus));
    EXPECT_TRUE(window->statusBar()->isHidden());
    // Unlike the dock entries above, this mark is read right after the click, with no refresh
    // between.
    EXPECT_FALSE(form->action_WindowStatus->isChecked());
    ASSERT_TRUE(click(form->action_WindowStatus));
    EXPECT_FALSE(window->statusBar()->isHidden());

    // Hiding all panels at once is not the user closing each; a closed one stays closed.
    ASSERT_TRUE(click(form->action_WindowLayer));
    // The Layer dock was closed by its own entry just before. All docks are now hidden, but only
    // that one carries the closed flag.
    ASSERT_TRUE(click(form->action_WindowShowHide));
    for (int i = 0; i < kDockCount; ++i) {
        EXPECT_TRUE(window->dock(i)->isHidden()) << i;
        EXPECT_EQ(window->panel(i)->isClosed(), i == kDockLayer) << i;
    }
    window->onWindowMenu();
    // While all panels are hidden together, the entry of a single dock cannot be used.
    EXPECT_FALSE(form->action_WindowBrush->isEnabled());
    // The second use brings back the docks hidden by the first, and leaves the Layer dock hidden
    // because its flag is still set.
    ASSERT_TRUE(click(form->action_WindowShowHide));
    for (int i = 0; i < kDockCount; ++i) {
        EXPECT_EQ(window->dock(i)->isHidden(), i == kDockLayer) << i;
        EXPECT_EQ(window->panel(i)->isClosed(), i == kDockLayer) << i;
    }
    // Showing every dock for the exit leaves the closed flags alone while the panels are held.
    for (int i = 0; i < kDockCount; ++i) window->panel(i)->setHeld(true);
    // Showing a dock normally clears its closed flag, as the clicks above do. The hold prevents
    // that, so the Layer dock is visible here while still flagged as closed.
    window->showAllDocks(true);
    EXPECT_FALSE(window->dock(kDockLayer)->isHidden());
    EXPECT_TRUE(window->panel(kDockLayer)->isClosed());
    // Hides the flagged docks again and then ends the hold, so later shows and hides count as the
    // user's once more.
    window->applyClosedPanels();
    EXPECT_TRUE(window->dock(kDockLayer)->isHidden());
    EXPECT_FALSE(window->panel(kDockLayer)->isHeld());
}

TEST_F(WindowSettings, AHandEditedFileStartsWithEveryValueInRange) {
    // Known values before the start, so that keys that keep the current value show it.
    App().rulerUnit = 1;
    // Opaque black and white, so that a single stored channel shows up clearly in the combined
    // colour.
    Tools().foreColor = 0xFF000000u;
    Tools().backColor = 0xFFFFFFFFu;
    // Both switches start off, so a 1 found after the start must come from the file.
    Tools().bucketAntialias = 0;
    Tools().brushAA = 0;
    // The text mixes numbers out of range, words and non-finite values where numbers belong, and
    // choices that do not exist. Some fall back to a fixed value, some are pulled to the nearest
    // limit, and some leave the current value alone.
    WriteConfig(
        "[view]\ngridUnit=2\nrulerType=9\ngridCmX=inf\ngridPixelX=-4\n"
        "[env]\nrotate=abc\nautoThumbMax=1000000000\njpeg=400\nlayerCustomOpacity=-5\n"
        "brushPressureGamma=nan\nwheelSmoothSens=10\nzoomType=7\ninitAA=true\n"
        "webViewDomain=elsewhere\n"
        "[etc]\ntransformFilter=0\nmeshFilter=abc\ncolorRestore=true\ncolorForeR=255\n"
        "[color]\npaletteIndex=20\n"
        "[tool]\nbrushAA=false\nbucketAA=false\n"
        "[anime]\nonionColorPrev=255\n"
        "[General]\nuuid={00000000-0000-0000-0000-000000000001}\n");
    // The mesh filter's key holds a word, which must leave the current value, so that value is
    // noted before the window exists.
    const int meshFilterBefore = AppState::instance()->meshFilter;
    window = std::make_unique<MainWindow>();
    const neet::CMangaSettings& app = App();
    // File value 2 is the divisions unit.
    EXPECT_EQ(app.grid.unit, 3);
    // Type 9 does not exist, so the 1 set before the start stays.
    EXPECT_EQ(app.rulerUnit, 1);
    // An infinite size cannot be clamped to anything useful; it becomes 0.1. The negative pixel
    // size below becomes 5.
    EXPECT_DOUBLE_EQ(app.grid.cmX, 0.1);
    EXPECT_EQ(app.grid.pixelX, 5);
    EXPECT_EQ(app.rotateStep, 1);
    EXPECT_EQ(app.wheelSmoothSens, 30);
    EXPECT_EQ(app.zoomType, 1);
    // The stored 255 is 0x000000FF, blue with no alpha. The reader makes it opaque, which gives
    // 0xFF0000FF.
    EXPECT_EQ(app.onionColorPrev, 0xFF0000FFu);
    // Pulled to the nearest limit: 1000000000 comes down to 8192, and in the same way quality 400
    // becomes 100, opacity -5 becomes 0 and palette index 20 becomes 15.
    EXPECT_EQ(window->prefs().autoThumbMax, 8192);
    EXPECT_EQ(AppState::instance()->jpegQuality, 100);
    EXPECT_EQ(window->prefs().layerCustomOpacity, 0);
    // NaN compares false with every limit, so a plain range check could let it through; the value
    // has to end as 0.2.
    EXPECT_DOUBLE_EQ(Tools().pressureGamma, 0.2);
    // A name that is not an accepted choice is replaced by the built-in one rather than used as
    // typed.
    EXPECT_EQ(window->prefs().webViewDomain, "service.brelvane.net");
    // The two filters treat bad input differently: 0 is a number but becomes 1, while the word
    // given for the mesh filter changes nothing.
    EXPECT_EQ(AppState::instance()->transformFilter, 1);
    EXPECT_EQ(AppState::instance()->meshFilter, meshFilterBefore);
    EXPECT_EQ(window->prefs().paletteIndex, 15);
    // Only red was stored: the previous black with red 255; the background stays white.
    EXPECT_TRUE(window->form()->action_ColorRestore->isChecked());
    EXPECT_EQ(Tools().GetForeColor(), 0xFFFF0000u);
    EXPECT_EQ(Tools().GetBackColor(), 0xFFFFFFFFu);
    // "env/initAA" turns the brush's anti-aliasing on whatever its key said; the bucket's follows
    // its own key.
    EXPECT_EQ(Tools().brushAA, 1);
    EXPECT_EQ(Tools().selectAntialias, 1);
    EXPECT_EQ(Tools().bucketAntialias, 0);
    // The bars show it: the four boxes "env/initAA" names are checked, the bucket's is not.
    const OptionBarWidgets& bars = window->optionBars();
    for (const QCheckBox* box : {bars.brush.antialias, bars.fill.antialias, bars.select.antialias,
                                 bars.selectPen.antialias}) {
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
    }
    ASSERT_NE(bars.bucket.antialias, nullptr);
    EXPECT_FALSE(bars.bucket.antialias->isChecked());
    EXPECT_EQ(window->prefs().uuid, "{00000000-0000-0000-0000-000000000001}");
    // A file that says nothing of the window's layout starts maximised.
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(WindowSettings, InstallationIdIsNewOnlyWhenAbsent) {
    window = std::make_unique<MainWindow>();
    // Held as a copy, because the window that owns the preferences is replaced on the next lines.
    const QString first = window->prefs().uuid;
    EXPECT_TRUE(
        QRegularExpression("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
            .match(first)
            .hasMatch())
        << first.toStdString();
    // The first window never saved, so its id was not stored and this one has to make another. The
    // new window is constructed before the old one is destroyed, so the two exist together for a
    // moment.
    window = std::make_unique<MainWindow>();
    EXPECT_NE(window->prefs().uuid, first);
    // From here the id is in the file, so each later window must read the same one instead of
    // making its own.
    window->saveAll();
    window = std::make_unique<MainWindow>();
    const QString kept = window->prefs().uuid;
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(window->prefs().uuid, kept);
}

TEST_F(WindowSettings, WriterMapsTheGridUnitAndKeepsKeysItDoesNotOwn) {
    WriteConfig(
        "[view]\ngridUnit=3\n[palette]\ngroupName2=Old\ngroupName5=Kept\n"
        "[newDialog]\nwidth=1234\n[text]\nfontSize=12.5\n[future]\nsetting=x\n"
        "[tool]\nbrushAA=false\nmoveUnit=abc\n[main]\nadjustIconSize=true\n");
    window = std::make_unique<MainWindow>();
    // The file and the program number the units differently: 3 in the file is 2 in memory, and 2
    // in the file is 3 in memory.
    EXPECT_EQ(App().grid.unit, 2);
    EXPECT_TRUE(window->adjustIconSizeOn());
    EXPECT_EQ(window->prefs().paletteNames[2], "Old");
    // The user clears the third group's name.
    window->prefs().paletteNames[2].clear();
    window->saveAll();
    // The window is closed before the file is opened again, so that the checks see the finished
    // result.
    window.reset();
    QSettings file(configPath, QSettings::IniFormat);
    EXPECT_EQ(file.value("view/gridUnit").toInt(), 3);
    // An emptied name removes its key instead of storing an empty value, while group 5, which was
    // not touched, keeps its name.
    EXPECT_FALSE(file.contains("palette/groupName2"));
    EXPECT_EQ(file.value("palette/groupName5").toString(), "Kept");
    for (const char* key : {"newDialog/width", "text/fontSize", "future/setting", "tool/brushAA",
                            "tool/moveUnit", "main/adjustIconSize"})
        EXPECT_TRUE(file.contains(key)) << key;
    EXPECT_EQ(file.value("newDialog/width").toInt(), 1234);
    // The move step that was not a number came to the bar as 10, and is written as the bar shows
    // it.
    EXPECT_EQ(file.value("tool/moveUnit").toString(), "10");
    // The divisions unit writes 2 in its turn.
    App().grid.unit = 3;
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(window->prefs().paletteNames[2], "");
    // Set again because constructing the window read unit 3 from the file and turned it into 2,
    // replacing the value assigned before.
    App().grid.unit = 3;
    window->saveAll();
    window.reset();
    EXPECT_EQ(QSettings(configPath, QSettings::IniFormat).value("view/gridUnit").toInt(), 2);
}

TEST_F(WindowSettings, AHostileFileStartsWithDefaultsAndKeepsTheReadableKeys) {
    // The input is a stored fuzzing file found relative to the test data folder fixed at build
    // time, so the test needs the source tree in place.
    QFile findingFile(QStringLiteral(BRELVANE_TESTDATA_DIR) +
                      "/../../fuzz/corpus/settings_file/f9d28b1d5d38fe9cef9ba3f3cd84961dbf4d85a9");
    ASSERT_TRUE(findingFile.open(QIODevice::ReadOnly));
    const QByteArray finding = findingFile.readAll();
    // `refused` marks the rows whose layout value must not be used. For the 10 MB line the test
    // makes no claim about the window state; it only requires the other keys to survive.
    const struct {
        const char* name;
        QByteArray text;
        bool refused;
    } rows[] = {
        {"fuzzer finding", finding, true},
        {"huge list count", R"v(windowState2=@Variant(\0\0\0\t\x7f\xff\xff\xff))v", true},
        {"region", R"v(windowState2=@Variant(\0\0\0H\x7f\xff\xff\xff))v", true},
        {"escaped list", R"v(windowState2=\x40Variant(\0\0\0\t\x7f\xff\xff\xff))v", true},
        {"nul bytes", QByteArray("windowState2=\0\0\0", 16), true},
        {"open quote", "windowState2=\"[x]\ny=1", true},
        {"10 MB line", "windowState2=" + QByteArray(10 << 20, 'x'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row, so that the 2 expected below must come from this row's file and not
        // from the row before.
        App().grid.unit = 0;
        // The bad value stands ahead of the two good keys, so the reader has to get past it to
        // find them.
        WriteConfig("[main]\n" + row.text + "\n[view]\ngridUnit=3\n[palette]\ngroupName5=Kept\n");
        // The language file is opened first of all.
        QFile language(languagePath);
        ASSERT_TRUE(language.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The same text goes into the language file, so the start has to get through it twice, in
        // two different files.
        language.write("[language]\n" + row.text + "\n");
        language.close();
        window = std::make_unique<MainWindow>();
        EXPECT_EQ(App().grid.unit, 2);
        EXPECT_EQ(window->prefs().paletteNames[5], "Kept");
        // With no readable layout the window starts maximised, as with none at all.
        if (row.refused) {
            EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        }
        // The save runs over the hostile file. Reading the result with plain QSettings, and then
        // with another window, shows that the good keys survived the rewrite.
        window->saveAll();
        window.reset();
        const QSettings file(configPath, QSettings::IniFormat);
        EXPECT_EQ(file.value("palette/groupName5").toString(), "Kept");
        EXPECT_EQ(file.value("view/gridUnit").toInt(), 3);
        window = std::make_unique<MainWindow>();
        EXPECT_EQ(window->prefs().paletteNames[5], "Kept");
        window.reset();
    }
    // TearDown() removes only Config.ini, so the language file would otherwise stay for later
    // tests.
    QFile::remove(languagePath);
}

TEST_F(WindowSettings, ColourTypeChoosesThePickerLayoutAndIsWrittenBack) {
    // There are only modes 0 and 1. Numbers are pulled into that range, so 2 gives 1 and -1 gives
    // 0, while a word or a missing key gives 0.
    const struct {
        const char* type;  // null: no key
        int mode;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"-1", 0}, {"abc", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        // For the null case an empty file is written, which also clears the key left by the
        // previous case.
        WriteConfig(c.type ? QByteArray("[color]\ntype=") + c.type + "\n" : QByteArray());
        window = std::make_unique<MainWindow>();
        ASSERT_NE(window->colorPanel(), nullptr);
        EXPECT_EQ(window->colorPanel()->mode(), c.mode) << (c.type ? c.type : "none");
        // The preference holds the corrected mode, not the number found in the file, so a later
        // save writes a valid one.
        EXPECT_EQ(window->prefs().colorType, c.mode);
        window.reset();
    }
    // The menu's choice is what the close writes.
    WriteConfig("[color]\ntype=0\n");
    window = std::make_unique<MainWindow>();
    window->form()->action_ColorWheel->trigger();
    EXPECT_EQ(window->colorPanel()->mode(), 1);
    window->saveAll();
    window.reset();
    EXPECT_EQ(QSettings(configPath, QSettings::IniFormat).value("color/type").toInt(), 1);
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(window->colorPanel()->mode(), 1);
    // Goes back the other way, so the written 0 has to replace a stored 1 and cannot be just the
    // value for a missing key.
    window->form()->action_ColorBar->trigger();
    window->saveAll();
    window.reset();
    EXPECT_EQ(QSettings(configPath, QSettings::IniFormat).value("color/type").toInt(), 0);
}

TEST_F(WindowSettings, ClosedDockIsHiddenAgainOnceTheRestoredLayoutSettles) {
    QByteArray geometry, state;
    {
        // A first window supplies real geometry and layout bytes. It is not maximised, and it is
        // gone before the files are written.
        MainWindow first;
        first.showNormal();
        first.resize(1000, 800);
        geometry = first.saveGeometry();
        state = first.saveState(0);
    }
    {
        // The braces matter: QSettings writes its changes out at the latest when it is destroyed,
        // so both files are complete before the window below reads them.
        QSettings config(configPath, QSettings::IniFormat);
        config.setValue("main/geometry2", geometry);
        config.setValue("main/windowState2", state);
        // The closed dock and the hidden status bar have keys of their own beside the layout
        // bytes, and these must win once the layout is restored.
        config.setValue("brush/visible", false);
        config.setValue("statusBar/visible", false);
        QSettings initial(initialPath, QSettings::IniFormat);
        initial.setValue("main/version", "2.16.3");
        // The key is asked for at run time, so the entries match the screen the test is running
        // on.
        initial.setValue(WindowStateManager::screenKey() + "/geometry2", geometry);
        initial.setValue(WindowStateManager::screenKey() + "/windowState2", state);
    }
    window = std::make_unique<MainWindow>();
    WindowStateManager* manager = window->windowStateManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->hasInitialState());
    // Construction only prepares the restore; it finishes after the window is shown.
    ASSERT_TRUE(manager->restorePending());
    // Connected before the show, because the signal may already come during Activate() and waiting
    // for it afterwards would then fail.
    QSignalSpy settled(manager, &WindowStateManager::restoreFinished);
    Activate();
    // A stored layout is present and came from a normal window, so the maximised start for a
    // missing layout does not apply.
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    // A busy machine may let the layout settle inside the show already; until it has, the closed
    // dock is still shown.
    if (settled.isEmpty()) {
        EXPECT_FALSE(window->dock(kDockBrush)->isHidden());
        ASSERT_TRUE(settled.wait(60000));
    }
    EXPECT_TRUE(window->dock(kDockBrush)->isHidden());
    EXPECT_TRUE(window->panel(kDockBrush)->isClosed());
    EXPECT_TRUE(window->statusBar()->isHidden());
    // Hiding the closed dock must not take any other dock with it.
    for (int i = 0; i < kDockCount; ++i) {
        if (i != kDockBrush) {
            EXPECT_FALSE(window->dock(i)->isHidden()) << i;
        }
    }
    // The Window menu shows it again, and the show clears the closed flag.
    ASSERT_TRUE(menu_click::ClickMenuEntry(window.get(), window->form()->menu_Window,
                                           window->form()->action_WindowBrush));
    EXPECT_FALSE(window->dock(kDockBrush)->isHidden());
    EXPECT_FALSE(window->panel(kDockBrush)->isClosed());
    // Not covered by TearDown(); a leftover file would give later windows a stored layout to
    // restore.
    QFile::remove(initialPath);
}

TEST_F(WindowSettings, StoredIconSwitchShrinksTheBarsOfALowWindow) {
    // The expected size goes through the same interface scaling as the window, so the test does
    // not depend on the display's scale.
    const int normal = neet::ScaleUI(24);
    // The null entry stands for a missing key and must behave like "false".
    for (const char* stored : {"true", "false", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(stored ? stored : "absent");
        if (stored)
            WriteConfig(QByteArray("[main]\nadjustIconSize=") + stored + "\n");
        else
            QFile::remove(configPath);
        window = std::make_unique<MainWindow>();
        window->showNormal();
        const bool on = stored && QByteArray(stored) == "true";
        EXPECT_EQ(window->adjustIconSizeOn(), on);
        // Reads both bars afresh on each call, since every resize may change them. The BrushBar is
        // expected to stay at 18 throughout.
        const auto sizes = [this] {
            return std::make_pair(window->findChild<QToolBar*>("ToolBar")->iconSize().width(),
                                  window->findChild<QToolBar*>("BrushBar")->iconSize().width());
        };
        window->resize(1000, 900);
        EXPECT_EQ(sizes(), std::make_pair(normal, 18));
        // One pixel under the limit: a height of 799 counts as low and 800 does not. With the
        // switch on, a normal size of 24 becomes 0.75 * 24 = 18.
        window->resize(1000, 799);
        EXPECT_EQ(sizes(), std::make_pair(on ? qRound(0.75 * normal) : normal, 18));
        // Growing back to exactly 800 must restore the full size, so the shrinking is not
        // permanent.
        window->resize(1000, 800);
        EXPECT_EQ(sizes(), std::make_pair(normal, 18));
    }
}

}  // namespace window_settings_test
