// The Animation and Help commands through the real window: frame steps that wrap both ways and
// only in animation mode, the preview player kept across presses, Remove Layer Relation as one
// step undone to the byte, the developer switches, the data folder, and the two menus' states.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "base/system/parallel.h"
#include "base/system/ui_scale.h"
#include "base/system/worker_placement.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/anime/anime.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/transform/transform.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/dialogs/dialog_onion_play.h"

namespace documents_test {
namespace {

// Drives the Animation and Help entries of a real main window by triggering actions or calling
// slots, then reads the outcome back from the engine, the settings or the actions themselves. The
// animation tests start from a fixture document of three layers, where the index of the active
// layer serves as the current frame. Check marks and enabled states follow updateMenuStates,
// onAnimeMenu or onHelpMenu, so many checks call one of these first. Some switches and files
// outlive a single window, so the tests that change them also put them back.
constexpr int kColorLayer = 7;
constexpr int kFolderLayer = 0;

class AnimeHelpTest : public DocumentWindowTest {
protected:
    // A document of three frames: the first layer and two colour layers added above it, the
    // top one active.
    WidgetCanvas* ThreeFrames() {
        // A failed creation is passed on as null, so callers assert on the result before using it.
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        if (!canvas) return nullptr;
        // With the layer a new document already has, these two give indices 0 to 2, and the last
        // one added is active.
        canvas->controller()->Frame().AddLayer(kColorLayer, false);
        canvas->controller()->Frame().AddLayer(kColorLayer, false);
        Settle();
        return canvas;
    }
    static int Current(WidgetCanvas* canvas) { return canvas->engine()->GetLayers()->GetCurrent(); }
    // Returns the engine's own object, not a copy, so a reference taken once shows the effect of
    // later triggers.
    static neet::CMangaAnime& Anime(WidgetCanvas* canvas) { return *canvas->engine()->GetAnime(); }
};

TEST_F(AnimeHelpTest, FramesWrapBothWaysOnlyInAnimationMode) {
    MainWindowForm& form = *window->form();
    // Without a document the steps do nothing.
    window->onAnimeUpper();
    // Nothing can be compared here; the check is that both calls return with no canvas to work on.
    window->onAnimeLower();

    WidgetCanvas* canvas = ThreeFrames();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->engine()->GetLayers()->GetCount(), 3);
    ASSERT_EQ(Current(canvas), 2);
    // Counted after the layers were added, so any step they recorded is already in the number.
    const size_t steps = HistorySteps(canvas).size();

    // Outside animation mode neither the entries nor the slots move the active layer.
    window->updateMenuStates();
    EXPECT_FALSE(form.action_AnimeOnionUpper->isEnabled());
    // Calling the slots directly goes past the disabled entries and tests the slots' own refusal.
    window->onAnimeUpper();
    window->onAnimeLower();
    EXPECT_EQ(Current(canvas), 2);

    Trigger(form.action_AnimeOnion);
    ASSERT_TRUE(Anime(canvas).enabled);
    window->updateMenuStates();
    ASSERT_TRUE(form.action_AnimeOnionUpper->isEnabled());
    ASSERT_TRUE(form.action_AnimeOnionLower->isEnabled());
    // The rows run in order and each starts from the layer the previous one left. From layer 2,
    // Upper wraps to 0 and then gives 1; Lower gives 0, wraps to 2 and ends at 1. Reordering rows
    // changes the expected values.
    const struct {
        QAction* action;
        int expected;
    } cases[] = {
        {form.action_AnimeOnionUpper, 0},  // after the last frame the first
        {form.action_AnimeOnionUpper, 1}, {form.action_AnimeOnionLower, 0},
        {form.action_AnimeOnionLower, 2},  // before the first frame the last
        {form.action_AnimeOnionLower, 1},
    };
    for (const auto& c : cases) {
        Trigger(c.action);
        EXPECT_EQ(Current(canvas), c.expected) << c.action->objectName().toStdString();
    }
    // Frame steps record no history.
    EXPECT_EQ(HistorySteps(canvas).size(), steps);

    // A transform under way holds the frame.
    canvas->view()->GetTransform()->inProgress = true;
    window->onAnimeUpper();
    window->onAnimeLower();
    EXPECT_EQ(Current(canvas), 1);
    // Cleared before the mode is turned off, so the last check depends on the mode alone.
    canvas->view()->GetTransform()->inProgress = false;

    // Leaving animation mode stops the steps again.
    Trigger(form.action_AnimeOnion);
    ASSERT_FALSE(Anime(canvas).enabled);
    window->onAnimeUpper();
    EXPECT_EQ(Current(canvas), 1);
}

TEST_F(AnimeHelpTest, AnimationEntriesFollowTheSettings) {
    MainWindowForm& form = *window->form();
    // The order of this list fixes what each position in the bit strings below means, so an entry
    // added or moved here changes every expected string.
    const std::vector<QAction*> entries = {
        form.action_AnimeOnion,         form.action_AnimeOnionBase,
        form.action_AnimeOnionNextPrev, form.action_AnimeOnionNextPrevLoop,
        form.action_AnimeOnionNum1,     form.action_AnimeOnionBright,
        form.action_AnimeOnionUpper,    form.action_AnimeOnionPlay,
        form.action_AnimeOnionSettings, form.action_AnimeTimelineSettings};
    const auto enabled = [&entries] {
        std::string bits;
        for (QAction* action : entries) bits += action->isEnabled() ? '1' : '0';
        return bits;
    };
    window->updateMenuStates();
    // The single 1 is position 8, action_AnimeOnionSettings, which stays available with no
    // document open.
    EXPECT_EQ(enabled(), "0000000010");

    WidgetCanvas* canvas = ThreeFrames();
    ASSERT_NE(canvas, nullptr);
    window->updateMenuStates();
    // Animation mode off: only the mode, the two blends' checks and the onion colours; the
    // timeline's settings wait for their dialog.
    EXPECT_EQ(enabled(), "1000000010");
    Trigger(form.action_AnimeOnion);
    // Nine of the ten are on; only action_AnimeTimelineSettings stays off in animation mode.
    EXPECT_EQ(enabled(), "1111111110");

    neet::CMangaAnime& anime = Anime(canvas);
    // Each row pairs an action with a getter that reads the live setting through the captured
    // reference, so one loop can serve all three.
    const struct {
        QAction* action;
        std::function<bool()> setting;
    } switches[] = {
        {form.action_AnimeOnionBase, [&anime] { return anime.baseLayer; }},
        {form.action_AnimeOnionNextPrev, [&anime] { return anime.showNextPrev; }},
        {form.action_AnimeOnionNextPrevLoop, [&anime] { return anime.loop; }},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.action->objectName().toStdString());
        // Comparing with the value found first keeps the test independent of the defaults, and the
        // second trigger has to bring that value back.
        const bool before = s.setting();
        Trigger(s.action);
        EXPECT_NE(s.setting(), before);
        window->onAnimeMenu();
        EXPECT_EQ(s.action->isChecked(), s.setting());
        Trigger(s.action);
        EXPECT_EQ(s.setting(), before);
        window->onAnimeMenu();
        EXPECT_EQ(s.action->isChecked(), before);
    }

    // The action for count n sits at index n - 1.
    QAction* const counts[] = {form.action_AnimeOnionNum1, form.action_AnimeOnionNum2,
                               form.action_AnimeOnionNum3};
    // After the first pass each count differs from the one before it, so the trigger has to change
    // something. The inner loop checks that exactly the action for n is checked.
    for (int n : {3, 1, 2}) {
        Trigger(counts[n - 1]);
        EXPECT_EQ(anime.GetOnionCount(), n);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(counts[k - 1]->isChecked(), k == n) << n << k;
    }

    // Opacity comes before Bright so that choosing Bright is a real change from 1 to 0, and each
    // choice must also uncheck the other entry.
    Trigger(form.action_AnimeOnionOpacity);
    EXPECT_EQ(anime.onionBlend, 1);
    EXPECT_TRUE(form.action_AnimeOnionOpacity->isChecked());
    EXPECT_FALSE(form.action_AnimeOnionBright->isChecked());
    Trigger(form.action_AnimeOnionBright);
    EXPECT_EQ(anime.onionBlend, 0);
    EXPECT_TRUE(form.action_AnimeOnionBright->isChecked());
    EXPECT_FALSE(form.action_AnimeOnionOpacity->isChecked());
}

// The player is a single object reached through DialogOnionPlay::instance(), null until the first
// press. Later presses only show or hide it, which is why one pointer serves the whole test.
TEST_F(AnimeHelpTest, PlayTwiceHidesThePlayerAndKeepsIt) {
    MainWindowForm& form = *window->form();
    WidgetCanvas* canvas = ThreeFrames();
    ASSERT_NE(canvas, nullptr);
    Trigger(form.action_AnimeOnion);
    // Set before the player is first opened, because opening is expected to pick up the document's
    // rate.
    Anime(canvas).SetFps(12);
    EXPECT_EQ(DialogOnionPlay::instance(), nullptr);

    Trigger(form.action_AnimeOnionPlay);
    DialogOnionPlay* player = DialogOnionPlay::instance();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    EXPECT_TRUE(form.action_AnimeOnionPlay->isChecked());
    // The document's rate is chosen: 12 fps is the fifth entry, 83 ms a frame.
    EXPECT_EQ(player->frameRateIndex(), 4);
    // 1000 / 12 is 83.3, held as 83 whole milliseconds; 30 fps further down gives 33 in the same
    // way.
    EXPECT_EQ(player->timerInterval(), 83);
    EXPECT_EQ(player->frameCount(), 3);

    // Playback is stopped first, since a running timer could move the counter between reading it
    // and checking it.
    player->setPlaying(false);
    const int at = player->frameCounter();
    player->stepForward();
    EXPECT_EQ(player->frameCounter(), (at + 1) % 3);
    player->stepBack();
    player->stepBack();
    // One step forward and two back is one back in all. Adding 2 modulo 3 is the same move without
    // a negative value: from frame 0 it gives 2.
    const int kept = (at + 2) % 3;
    EXPECT_EQ(player->frameCounter(), kept);

    Trigger(form.action_AnimeOnionPlay);
    EXPECT_EQ(DialogOnionPlay::instance(), player);
    EXPECT_FALSE(player->isVisible());
    EXPECT_FALSE(form.action_AnimeOnionPlay->isChecked());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frameCounter(), kept);
    EXPECT_EQ(player->frameRateIndex(), 4);

    // A rate chosen in the player becomes the document's.
    Trigger(form.action_AnimeOnionPlay);
    EXPECT_TRUE(player->isVisible());
    player->selectFrameRate(30);
    EXPECT_EQ(Anime(canvas).GetFps(), 30);
    EXPECT_EQ(player->timerInterval(), 33);
    // A rate outside the table changes nothing.
    player->selectFrameRate(7);
    // Index 1 is the 30 fps entry chosen just above, so the refused rate left the selection alone.
    EXPECT_EQ(player->frameRateIndex(), 1);
}

TEST_F(AnimeHelpTest, RemoveLayerRelationIsOneStepUndoneToTheByte) {
    MainWindowForm& form = *window->form();
    // Without a document the entry is off and the slot does nothing.
    window->updateMenuStates();
    EXPECT_FALSE(form.action_HelpParentLayer->isEnabled());
    window->onHelpParentLayer();

    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaCanvasController* controller = canvas->controller();
    // The folder goes in first so that it is active when the colour layers are added. The list
    // ends as the first layer at 0, the colour layers at 1 and 2, and the folder at 3.
    controller->Frame().AddLayer(kFolderLayer, false);
    controller->Frame().AddLayer(kColorLayer, false);
    controller->Frame().AddLayer(kColorLayer, false);
    Stroke(canvas, QPointF(5, 20), QPointF(50, 20), 10);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->GetLayers()->GetCount(), 4);
    // Layers added while a folder is active go into it, below it in the list.
    ASSERT_TRUE(e->GetLayer(3)->IsFolder());
    // Children refer to their folder by id, not by its index in the list.
    const int32_t folder = e->GetLayer(3)->GetId();
    ASSERT_EQ(e->GetLayer(1)->GetParentId(), folder);
    ASSERT_EQ(e->GetLayer(2)->GetParentId(), folder);
    window->updateMenuStates();
    ASSERT_TRUE(form.action_HelpParentLayer->isEnabled());

    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    Trigger(form.action_HelpParentLayer);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Remove Layer Relation");
    // A parent id of -1 means no parent. The loop also covers the first layer and the folder,
    // which must end without one too.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e->GetLayer(i)->GetParentId(), -1) << i;
    const neet::TDocumentDigest after = DocDigest(canvas);
    // Without a visible difference here, the undo check below would pass even if undo did nothing.
    EXPECT_FALSE(neet::SameDocumentState(before, after));

    Trigger(form.action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    EXPECT_EQ(e->GetLayer(2)->GetParentId(), folder);
    Trigger(form.action_EditRedo);
    EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
        << neet::DescribeDigestDifference(after, DocDigest(canvas));

    // While a press is held the command refuses.
    Trigger(form.action_EditUndo);
    // Builds the event by hand and delivers it at once. Qt reports the buttons still down after
    // the event, so a release carries none while a press and a move carry the left one.
    const auto send = [canvas](QEvent::Type type, QPointF p) {
        QMouseEvent event(type, p, canvas->mapToGlobal(p.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(10, 30));
    send(QEvent::MouseMove, QPointF(20, 30));
    ASSERT_TRUE(Drain(canvas));
    ASSERT_TRUE(window->isMenuForbidden());
    const size_t held = HistorySteps(canvas).size();
    // The undo above gave the layers their folder back, so a command that ran here would show both
    // as a new step and as a lost parent.
    window->onHelpParentLayer();
    EXPECT_EQ(HistorySteps(canvas).size(), held);
    EXPECT_EQ(e->GetLayer(2)->GetParentId(), folder);
    // Ends the held press so that the fixture is not torn down in the middle of a stroke.
    send(QEvent::MouseButtonRelease, QPointF(20, 30));
    ASSERT_TRUE(Drain(canvas));
    Settle();
}

TEST_F(AnimeHelpTest, DeveloperSwitchesTurnOverAndTheMenuShowsThem) {
    MainWindowForm& form = *window->form();
    // These settings belong to the manager singleton rather than to this window, so a switch left
    // turned over would reach later tests in the same process.
    neet::CMangaSettings& settings = *neet::CMangaManager::Instance().GetSettings();
    const struct {
        QAction* action;
        std::function<bool()> setting;
        // False where only the setting is compared and the entry's check mark is not.
        bool shownChecked;
    } cases[] = {
        {form.action_HelpDebugUpdateRegion, [&] { return settings.debugUpdateRegion; }, true},
        {form.action_HelpMT, [] { return neet::IsMultiThreaded(); }, true},
        {form.action_HelpPinWorkers, [] { return neet::IsWorkerPinning(); }, true},
        {form.action_HelpBrushDirty, [] { return neet::IsBrushDirtyView(); }, true},
        {form.action_HelpFastMDP, [this] { return window->saveMdpFast(); }, true},
        {form.action_HelpEventThread, [&] { return settings.canvasThread; }, true},
        {form.action_HelpDebugShowStroke, [&] { return settings.debugShowStroke; }, false},
        {form.action_HelpDebugShowFragment, [&] { return settings.debugShowFragment; }, false},
        {form.action_HelpDebugLayerBound, [&] { return settings.debugLayerBound; }, false},
        {form.action_HelpDebugLayerTile, [&] { return settings.debugLayerTile; }, false},
        {form.action_HelpDebugLayerTileEditCount, [&] { return settings.debugLayerTileEditCount; },
         false},
        {form.action_HelpDebugCopyTile, [&] { return settings.debugCopyTile; }, false},
        {form.action_HelpDebugLayer, [] { return neet::IsDebugLayerView(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        const bool before = c.setting();
        // Twice: over and back, so the process-wide switches end as they began.
        for (bool expected : {!before, before}) {
            // For a setting that starts false, the first trigger must give true and the second
            // false.
            Trigger(c.action);
            EXPECT_EQ(c.setting(), expected);
            window->onHelpMenu();
            if (c.shownChecked) {
                EXPECT_EQ(c.action->isChecked(), expected);
            }
        }
    }
}

TEST_F(AnimeHelpTest, HelpEntriesFollowTheWindow) {
    MainWindowForm& form = *window->form();
    window->updateMenuStates();
    // No document: the language can be chosen; the language in use is checked.
    EXPECT_TRUE(form.menu_HelpLanguage->isEnabled());
    QAction* const languages[] = {form.action_HelpAuto, form.action_HelpEnglish,
                                  form.action_HelpJapanese};
    // Comparing each entry with the index also catches a second language being checked.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(languages[i]->isChecked(), window->languageIndex() == i) << i;
    EXPECT_FALSE(form.action_HelpUseBvConfig->isVisible());
    EXPECT_FALSE(form.action_HelpPolish->isVisible());
    // The set-up opened the benchmark window; no debug window exists yet.
    EXPECT_TRUE(form.action_HelpBenchDialog->isChecked());
    EXPECT_FALSE(form.menu_HelpDebug->menuAction()->isVisible());

    ASSERT_NE(NewDocument(32, 32, 72), nullptr);
    window->updateMenuStates();
    EXPECT_FALSE(form.menu_HelpLanguage->isEnabled());
    EXPECT_TRUE(form.action_HelpParentLayer->isEnabled());

    // The diagnostic windows: made once, then shown and hidden.
    DialogBench* bench = window->benchmarkWindow();
    ASSERT_NE(bench, nullptr);
    // The benchmark window is already visible, so the first trigger hides it and the second must
    // show the same object again.
    Trigger(form.action_HelpBenchDialog);
    EXPECT_FALSE(bench->isVisible());
    EXPECT_FALSE(form.action_HelpBenchDialog->isChecked());
    Trigger(form.action_HelpBenchDialog);
    EXPECT_EQ(window->benchmarkWindow(), bench);
    EXPECT_TRUE(bench->isVisible());
    Trigger(form.action_HelpDebugDialog);
    // The first trigger both creates the debug window and makes the debug menu visible; the next
    // one hides the window but keeps it.
    ASSERT_NE(window->debugWindow(), nullptr);
    EXPECT_TRUE(window->debugWindow()->isVisible());
    EXPECT_TRUE(form.menu_HelpDebug->menuAction()->isVisible());
    Trigger(form.action_HelpDebugDialog);
    EXPECT_FALSE(window->debugWindow()->isVisible());
}

TEST_F(AnimeHelpTest, ConfigFolderOpensTheDataFolderThroughTheShell) {
    QStringList opened;
    setOpenFolderHook([&opened](const QString& folder) { opened << folder; });
    Trigger(window->form()->action_HelpConfig);
    // The hook holds a reference to the local list, so it must be removed before the test returns.
    setOpenFolderHook({});
    // Comparing with a list of one also shows that the folder was asked for exactly once.
    EXPECT_EQ(opened, QStringList(AppState::instance()->dataFolder()));
}

// Export through the window writes the version file beside the copies; an import applies the
// shortcuts again, so a key set by hand on a bound entry gives way to the table's.
TEST_F(AnimeHelpTest, SettingsFolderExportAndImportThroughTheWindow) {
    // File names are appended directly to this path, so it has to end with a separator.
    const QString data = AppState::instance()->dataFolder();
    QFile palette(data + "Palette3.ini");
    ASSERT_TRUE(palette.open(QIODevice::WriteOnly | QIODevice::Truncate));
    palette.write("[palette]\n");
    // Closed before the copy, since QFile buffers writes and the export could otherwise read an
    // incomplete file.
    palette.close();
    const QString backup = TempPath("backup/");
    // The destination comes first, then the source; the import below swaps the two and passes
    // true.
    window->copySettingsFolder(backup, data, false);
    EXPECT_EQ(ReadBytes(backup + "_version.txt"), "2.16.3");
    EXPECT_EQ(ReadBytes(backup + "Palette3.ini"), "[palette]\n");

    QAction* undo = window->form()->action_EditUndo;
    const QKeySequence bound = undo->shortcut();
    // An entry with no shortcut of its own could not show that the import restored one.
    ASSERT_FALSE(bound.isEmpty());
    undo->setShortcut(QKeySequence(Qt::Key_F12));
    window->copySettingsFolder(data, backup, true);
    EXPECT_EQ(undo->shortcut(), bound);
    // The version file describes the backup and must not be carried into the data folder.
    EXPECT_FALSE(QFile::exists(data + "_version.txt"));
    QFile::remove(data + "Palette3.ini");
}

}  // namespace
}  // namespace documents_test
