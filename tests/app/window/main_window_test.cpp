// The main window without documents: the command guards, the panel refresh and its log line,
// the timers of the first show, the diagnostic sinks, the recent entries and the menu roles.
#include "app/window/main_window.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QThread>
#include <memory>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/refresh_flags.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "brush/model/mdp_brush_loaders.h"

namespace main_window_test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::instance()->clearRecentLists();
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override { window.reset(); }

    // Opens the debug window; the trace gate is on by default.
    DialogDebug& Debug() {
        window->showDebugWindow();
        return *window->debugWindow();
    }

    std::unique_ptr<MainWindow> window;
};

TEST(RefreshFlags, LogLineNamesTheSetBitsInTableOrder) {
    const struct {
        unsigned flags;
        const char* text;
    } cases[] = {
        {0x0, "[7] mangaUpdate: 0"},
        {0x21, "[7] mangaUpdate: 33 (LAYER, NAVI_R, )"},
        {0xA20, "[7] mangaUpdate: 2592 (NAVI_R, CHILD_R, LAYER_R, )"},
        {0x111, "[7] mangaUpdate: 273 (LAYER, NAVI, CHILD, )"},
        // No flag has 0x8000, and the onion-play bit has no name.
        {0x8000, "[7] mangaUpdate: 32768 ()"},
        {RefreshFlag::ONION_PLAY, "[7] mangaUpdate: 2097152 ()"},
        {RefreshFlag::BRUSHCONTROLFIXED | RefreshFlag::LAYER,
         "[7] mangaUpdate: 1048577 (LAYER, BRUSHCONTROLFIXED, )"},
        {0xFFFFFFFFu,
         "[7] mangaUpdate: 4294967295 (LAYER, OBJECT, BRUSHCONTROL, COLOR, NAVI, NAVI_R, ALIGN, "
         "OBJECT_R, CHILD, CHILD_R, BRUSHLIST, LAYER_R, COLOR_CHANGE, TOOL, TOOL_R, CONTROL, "
         "LAYERACTIVE, CHILD_SCROLL, CHILD_LAYERPREVIEW, BRUSHCONTROLFIXED, )"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refreshLogLine(7, c.flags).toStdString(), c.text) << std::hex << c.flags;
    }
}

TEST_F(MainWindowTest, NoDocumentNothingIsForbiddenAndNothingIsLogged) {
    DialogDebug& debug = Debug();
    const QString before = debug.text();
    const int counter = MainWindow::debugLineCounter();
    EXPECT_FALSE(window->isMenuForbidden());
    EXPECT_FALSE(window->isWheelForbidden());
    window->endFloating();
    window->endFloating(false);
    EXPECT_EQ(debug.text(), before);
    EXPECT_EQ(MainWindow::debugLineCounter(), counter);
}

TEST_F(MainWindowTest, RefreshWithoutDocumentLogsAndRunsTheUnconditionalUpdates) {
    DialogDebug& debug = Debug();
    MainWindowForm& form = *window->form();
    form.action_EditUndo->setEnabled(true);
    form.action_EditRedo->setEnabled(true);

    const int counter = MainWindow::refreshCounter();
    const int updates = window->unconditionalRefreshCount();
    window->refreshPanels(0);
    EXPECT_EQ(debug.infoText(8), "[" + QString::number(counter) + "] mangaUpdate: 0");
    // Without a document nothing can be undone or redone.
    EXPECT_FALSE(form.action_EditUndo->isEnabled());
    EXPECT_FALSE(form.action_EditRedo->isEnabled());
    EXPECT_EQ(window->unconditionalRefreshCount(), updates + 1);

    // Flags that need a canvas are skipped without one; the counter still numbers the line.
    window->refreshPanels(RefreshFlag::LAYERACTIVE | RefreshFlag::CHILD | RefreshFlag::ALIGN);
    EXPECT_EQ(debug.infoText(8), "[" + QString::number(counter + 1) +
                                     "] mangaUpdate: 131392 (ALIGN, CHILD, LAYERACTIVE, )");
    EXPECT_EQ(window->unconditionalRefreshCount(), updates + 2);
    EXPECT_EQ(MainWindow::refreshCounter(), counter + 2);
}

TEST_F(MainWindowTest, ShowHideShowStartsTheTimersOnce) {
    EXPECT_FALSE(window->timersStarted());
    window->show();
    window->hide();
    window->show();
    EXPECT_EQ(window->timerStartCount(), 1);
    EXPECT_EQ(window->idleInterval(), 150u);

    // The one-shot step removes the start-up marker once the window is up.
    ASSERT_TRUE(QFile::exists(window->abortMarkerPath()));
    QElapsedTimer clock;
    clock.start();
    while (QFile::exists(window->abortMarkerPath()) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_FALSE(QFile::exists(window->abortMarkerPath()));
}

TEST_F(MainWindowTest, TraceLinesAreDroppedUntilTheDebugWindowIsShown) {
    const int counter = MainWindow::debugLineCounter();
    window->debugLog("lost");
    window->pointerLog("lost");
    window->debugStatus(3, "lost");
    EXPECT_EQ(MainWindow::debugLineCounter(), counter);

    DialogDebug& debug = Debug();
    window->debugLog("first");
    EXPECT_EQ(debug.text(), "[" + QString::number(counter) + "] first\n");
    // "Add WM Log" is off at creation: pointer lines are dropped and do not count.
    window->pointerLog("pointer");
    EXPECT_EQ(MainWindow::debugLineCounter(), counter + 1);

    debug.setAddLog(false);
    debug.setAddWMLog(true);
    window->debugLog("gated");
    window->pointerLog("pointer");
    EXPECT_EQ(debug.text(), "[" + QString::number(counter) + "] first\n\n[" +
                                QString::number(counter + 1) + "] pointer\n");

    // Hidden: status lines still arrive, trace lines do not.
    debug.setAddLog(true);
    debug.hide();
    window->debugLog("hidden");
    window->debugStatus(3, "status");
    EXPECT_EQ(MainWindow::debugLineCounter(), counter + 2);
    EXPECT_EQ(debug.infoText(3), "status");
}

TEST_F(MainWindowTest, DebugLogStdJoinsItsTextsIntoOneLine) {
    DialogDebug& debug = Debug();
    const int counter = MainWindow::debugLineCounter();
    window->debugLogStd({"a", "b"});
    EXPECT_EQ(debug.text(), "[" + QString::number(counter) + "] \na\nb\n\n");
}

TEST_F(MainWindowTest, TimingStatusShowsFramesPerSecond) {
    window->debugStatusTiming(2, "lost", 5);  // no debug window yet: dropped
    DialogDebug& debug = Debug();
    // Every status line starts as "---".
    EXPECT_EQ(debug.infoText(2), "---");
    const struct {
        uint64_t ms;
        const char* text;
    } cases[] = {{0, "Draw: 0 ms -> 0 fps"},       {1, "Draw: 1 ms -> 1000 fps"},
                 {3, "Draw: 3 ms -> 333 fps"},     {16, "Draw: 16 ms -> 62 fps"},
                 {1000, "Draw: 1000 ms -> 1 fps"}, {1001, "Draw: 1001 ms -> 0 fps"}};
    for (const auto& c : cases) {
        window->debugStatusTiming(2, "Draw", c.ms);
        EXPECT_EQ(debug.infoText(2).toStdString(), c.text);
    }
    // Lines past the nine are ignored.
    window->debugStatus(9, "x");
    window->debugStatus(-1, "x");
    EXPECT_EQ(debug.infoText(9), "");
}

int64_t g_benchNow = 0;
int64_t BenchClock() {
    return g_benchNow;
}

TEST_F(MainWindowTest, BenchmarkLinesWrittenWhileHiddenAreLost) {
    window->benchLog("never");
    window->showBenchmarkWindow();
    DialogBench& bench = *window->benchmarkWindow();
    EXPECT_EQ(bench.windowTitle(), "Benchmark Log");
    // The window opens with its system lines, written before it was shown.
    const QString info = bench.text();
    EXPECT_FALSE(info.contains("never"));
    // The time between the mark and the line comes from the program's clock, held here.
    neet::SetTimeSource(&BenchClock);
    g_benchNow = 5000;
    bench.hide();
    window->markTime();
    g_benchNow += 12;
    window->timedLog("hidden: ");
    bench.show();
    g_benchNow += 25;
    uint64_t elapsed = 99999;
    window->timedLogLine("shown: ", elapsed);
    neet::SetTimeSource(nullptr);
    EXPECT_EQ(elapsed, 37u);
    EXPECT_EQ(bench.text(), info + "\nshown: 37 [ms]");
}

TEST_F(MainWindowTest, RecentEntriesFollowTheListsAndSurplusEntriesDoNothing) {
    AppState& state = *AppState::instance();
    MainWindowForm& form = *window->form();
    EXPECT_EQ(state.recentFileActions[0], form.action_File0);
    EXPECT_EQ(state.recentFileActions[7], form.action_File7);
    EXPECT_EQ(state.recentFolderActions[0], form.action_FileFolder0);
    EXPECT_EQ(state.recentFolderActions[7], form.action_FileFolder7);

    state.addRecentFile("/docs/a.mdp");
    state.addRecentFile("/docs/b.mdp");
    state.updateRecentActions();
    EXPECT_TRUE(form.action_File0->isVisible());
    EXPECT_EQ(form.action_File0->text(), "/docs/b.mdp");
    EXPECT_EQ(form.action_File1->text(), "/docs/a.mdp");
    EXPECT_FALSE(form.action_File2->isVisible());
    EXPECT_TRUE(form.action_FileFolder0->isVisible());
    EXPECT_FALSE(form.action_FileFolder1->isVisible());

    // An entry past the list does nothing, whatever triggers it.
    form.action_File5->trigger();
    window->onFileMRU(-1);
    window->onFileMRU(8);
    window->onFileMRUFolder(1000);
    EXPECT_EQ(state.recentFiles(), QStringList({"/docs/b.mdp", "/docs/a.mdp"}));
}

TEST_F(MainWindowTest, MenuRolesAndTheTabKey) {
    MainWindowForm& form = *window->form();
    EXPECT_EQ(form.action_HelpQt->menuRole(), QAction::AboutQtRole);
    EXPECT_EQ(form.action_HelpAbout->menuRole(), QAction::AboutRole);
    EXPECT_EQ(form.action_WindowShowHide->shortcut(), QKeySequence(Qt::Key_Tab));
    // Running it again changes nothing.
    window->setupMenuRoles();
    EXPECT_EQ(form.action_HelpQt->menuRole(), QAction::AboutQtRole);
    EXPECT_EQ(form.action_WindowShowHide->shortcut(), QKeySequence(Qt::Key_Tab));
}

TEST_F(MainWindowTest, RepeatedKeysAreSwallowed) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    EXPECT_TRUE(QCoreApplication::sendEvent(window.get(), &repeat));
    EXPECT_TRUE(repeat.isAccepted());
}

TEST_F(MainWindowTest, SymmetryPresetLists) {
    const auto& brush = window->brushSymmetryList();
    const auto& shape = window->shapeSymmetryList();
    ASSERT_EQ(brush.size(), 18u);
    ASSERT_EQ(shape.size(), 13u);
    EXPECT_EQ(brush[2].mode, neet::TSymmetry::kMirror);
    EXPECT_EQ(brush[2].mirrorAxis, neet::TSymmetry::kLine);
    EXPECT_EQ(brush[4].mode, neet::TSymmetry::kRotation);
    EXPECT_EQ(brush[4].count, 2);
    EXPECT_TRUE(brush[4].mirrored);
    EXPECT_EQ(brush[11].count, 6);
    EXPECT_FALSE(brush[11].mirrored);
    EXPECT_EQ(brush[12].count, 6);
    EXPECT_TRUE(brush[12].mirrored);
    EXPECT_EQ(brush[13].mode, neet::TSymmetry::kTiling);
    EXPECT_EQ(brush[15].columns, 4);
    EXPECT_FALSE(brush[15].halfOffset);
    EXPECT_EQ(brush[17].rows, 4);
    EXPECT_TRUE(brush[17].halfOffset);
    for (size_t i = 0; i < shape.size(); ++i) {
        EXPECT_EQ(shape[i].mode, brush[i].mode);
        EXPECT_EQ(shape[i].count, brush[i].count);
    }
}

}  // namespace main_window_test

namespace main_window_test {

TEST_F(MainWindowTest, BrushResourcesAreInPlaceAfterTheStart) {
    // The folders end in "/"; the built-in scripts and paper textures are there, and brush code
    // reads MDP tips and textures through the installed readers.
    const std::wstring scripts = neet::GetScriptFolder();
    const std::wstring textures = neet::GetBrushFolder5();
    ASSERT_FALSE(scripts.empty());
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(scripts.back(), L'/');
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(scripts + L"marker.bs")));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(textures + L"preset_canvas.mdp")));
    const neet::TMdpBrushLoaders loaders = neet::GetMdpBrushLoaders();
    EXPECT_NE(loaders.countLayers, nullptr);
    EXPECT_NE(loaders.loadBottomLayer8, nullptr);
    ASSERT_NE(loaders.countLayers, nullptr);
    EXPECT_EQ(loaders.countLayers(textures + L"preset_canvas.mdp"), 1);
}

}  // namespace main_window_test
