// The Animation menu: animation mode and the onion-skin switches of the active document, the
// frame steps, the timeline strip, the preview player, and the menu's entry states.
#include <QAction>
#include <utility>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/main_window_player.h"
#include "app/window/refresh_flags.h"
#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_timeline.h"
#include "ui/dialogs/dialog_onion_play.h"

namespace {

constexpr unsigned kAnimeRefresh = RefreshFlag::NAVI_R | RefreshFlag::CHILD_R;
constexpr unsigned kFrameRefresh =
    RefreshFlag::LAYER | RefreshFlag::NAVI_R | RefreshFlag::CHILD_R | RefreshFlag::LAYERACTIVE;

// Switches of the animation settings that the commands turn over.
enum TAnimeKind { kAnimeMode = 0, kAnimeBase = 1, kAnimeNextPrev = 2, kAnimeLoop = 5 };
// Onion-skin blends the menu chooses between.
constexpr int32_t kOnionByBrightness = 0;
constexpr int32_t kOnionByOpacity = 1;

// The active canvas with a document that has animation settings; null to stop. A stroke in
// progress refuses: the settings change what the canvas thread composites.
WidgetCanvas* AnimeCanvas(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    if (!canvas || !canvas->engine() || !canvas->engine()->GetAnime()) return nullptr;
    if (window.isMenuForbidden()) return nullptr;
    return canvas;
}

// The frame shown is recomposited with its onion skins after a change of the settings.
void Recomposite(MainWindow& window, WidgetCanvas* canvas, unsigned flags) {
    {
        neet::CWaitCursorScope wait;
        canvas->engine()->UpdateActive();
    }
    window.refreshPanels(flags);
    window.updateAnimeMenu();
}

void RunAnimationCommand(MainWindow& window, TAnimeKind kind) {
    WidgetCanvas* canvas = AnimeCanvas(window);
    if (!canvas) return;
    neet::CMangaAnime* anime = canvas->engine()->GetAnime();
    switch (kind) {
        case kAnimeMode:
            anime->enabled = !anime->enabled;
            break;
        case kAnimeBase:
            anime->baseLayer = !anime->baseLayer;
            break;
        case kAnimeNextPrev:
            anime->showNextPrev = !anime->showNextPrev;
            break;
        case kAnimeLoop:
            anime->loop = !anime->loop;
            break;
    }
    Recomposite(window, canvas, kAnimeRefresh);
}

void RunAnimationFrameCommand(MainWindow& window, int count) {
    WidgetCanvas* canvas = AnimeCanvas(window);
    if (!canvas) return;
    canvas->engine()->GetAnime()->SetOnionCount(count);
    Recomposite(window, canvas, kAnimeRefresh);
}

// The next (true) or previous frame becomes active, wrapping at both ends; only in animation
// mode and never while a transform is on the canvas.
void RunAnimationPlayCommand(MainWindow& window, bool next) {
    WidgetCanvas* canvas = AnimeCanvas(window);
    if (!canvas) return;
    neet::CMangaEngine* e = canvas->engine();
    if (!e->GetAnime()->enabled || canvas->canvas()->IsTransforming()) return;
    {
        neet::CWaitCursorScope wait;
        e->StepFrame(next);
    }
    window.refreshPanels(kFrameRefresh);
    window.updateAnimeMenu();
}

void SetOnionBlend(MainWindow& window, int32_t blend) {
    WidgetCanvas* canvas = AnimeCanvas(window);
    if (!canvas) return;
    neet::CMangaEngine* e = canvas->engine();
    e->GetAnime()->onionBlend = blend;
    // Activating the layer again renders the neighbours' pictures in the new blend.
    e->SetActiveLayer(e->GetLayers()->GetCurrent());
    canvas->relayout();
    window.updateAnimeMenu();
}

// The animation settings of the active document, when it has them.
const neet::CMangaAnime* DocumentAnime(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    return e ? e->GetAnime() : nullptr;
}

}  // namespace

void MainWindow::addAnimeCommands() {
    commandRows.add({QStringLiteral("action_AnimeOnion"), [this] { onAnimeMode(); },
                     [this] { return DocumentAnime(*this) != nullptr; }});
    // The onion-skin entries wait for the animation mode.
    auto animating = [this] {
        const neet::CMangaAnime* anime = DocumentAnime(*this);
        return anime && anime->enabled;
    };
    const std::pair<const char*, TAnimeKind> switches[] = {
        {"action_AnimeOnionBase", kAnimeBase},
        {"action_AnimeOnionNextPrev", kAnimeNextPrev},
        {"action_AnimeOnionNextPrevLoop", kAnimeLoop},
    };
    for (const auto& [name, kind] : switches)
        commandRows.add({QLatin1String(name),
                         [this, kind = kind] { RunAnimationCommand(*this, kind); }, animating});
    for (int n = 1; n <= 3; ++n)
        commandRows.add({QStringLiteral("action_AnimeOnionNum") + QString::number(n),
                         [this, n] { RunAnimationFrameCommand(*this, n); }, animating});
    commandRows.add({QStringLiteral("action_AnimeOnionBright"),
                     [this] { SetOnionBlend(*this, kOnionByBrightness); }, animating});
    commandRows.add({QStringLiteral("action_AnimeOnionOpacity"),
                     [this] { SetOnionBlend(*this, kOnionByOpacity); }, animating});
    // Stepping wants frames to step through.
    auto hasFrames = [this] {
        const neet::CMangaAnime* anime = DocumentAnime(*this);
        return anime && anime->enabled && !anime->BuildFrameList().empty();
    };
    commandRows.add(
        {QStringLiteral("action_AnimeOnionUpper"), [this] { onAnimeUpper(); }, hasFrames});
    commandRows.add(
        {QStringLiteral("action_AnimeOnionLower"), [this] { onAnimeLower(); }, hasFrames});
}

void MainWindow::onAnimeMode() {
    RunAnimationCommand(*this, kAnimeMode);
}

void MainWindow::onAnimeTimeline() {
    WidgetCanvas* canvas = AnimeCanvas(*this);
    if (!canvas) return;
    WidgetTimeline* timeline = centralArea->timeline();
    timeline->setVisible(timeline->isHidden());
    Recomposite(*this, canvas, kAnimeRefresh);
}

void MainWindow::onAnimeUpper() {
    RunAnimationPlayCommand(*this, true);
}

void MainWindow::onAnimeLower() {
    RunAnimationPlayCommand(*this, false);
}

void MainWindow::onAnimePlay() {
    DialogOnionPlay* player = DialogOnionPlay::instance();
    if (!player) {
        // Lives until the window goes; the frames always come from the active document.
        player = new DialogOnionPlay(this, [this]() -> neet::CMangaEngine* {
            WidgetCanvas* canvas = currentCanvas();
            return canvas ? canvas->engine() : nullptr;
        });
        ConfigurePlayer(*this, *player);
    }
    if (WidgetCanvas* canvas = currentCanvas())
        if (canvas->engine() && canvas->engine()->GetAnime())
            player->selectFrameRate(canvas->engine()->GetAnime()->GetFps());
    player->setVisible(player->isHidden());
    updateAnimeMenu();
}

void MainWindow::onAnimeMenu() {
    updateAnimeMenu();
}

void MainWindow::updateAnimeMenu() {
    MainWindowForm& f = *ui;
    QAction* const switches[] = {
        f.action_AnimeOnion,      f.action_AnimeOnionNextPrev,    f.action_AnimeOnionNextPrevLoop,
        f.action_AnimeOnionNum1,  f.action_AnimeOnionNum2,        f.action_AnimeOnionNum3,
        f.action_AnimeOnionBase,  f.action_AnimeOnionBright,      f.action_AnimeOnionOpacity,
        f.action_AnimeOnionUpper, f.action_AnimeOnionLower,       f.action_AnimeOnionPlay,
        f.action_AnimeTimeline,   f.action_AnimeTimelineSettings,
    };
    for (QAction* action : switches) action->setEnabled(false);
    // The onion colours need no document; the timeline's settings wait for their dialog.
    f.action_AnimeOnionSettings->setEnabled(true);
    f.action_AnimeTimeline->setVisible(false);
    f.action_AnimeTimelineSettings->setVisible(false);
    commandRows.applyEnableRules(f.menu_Anime);

    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    const neet::CMangaAnime* anime = e ? e->GetAnime() : nullptr;
    if (!anime) return;
    const bool on = anime->enabled;
    f.action_AnimeOnion->setChecked(on);
    f.action_AnimeOnionBright->setChecked(anime->onionBlend == kOnionByBrightness);
    f.action_AnimeOnionOpacity->setChecked(anime->onionBlend == kOnionByOpacity);
    f.action_AnimeTimeline->setEnabled(true);
    if (!on) return;
    f.action_AnimeOnionBase->setChecked(anime->baseLayer);
    f.action_AnimeOnionNextPrev->setChecked(anime->showNextPrev);
    f.action_AnimeOnionNextPrevLoop->setChecked(anime->loop);
    QAction* const counts[] = {f.action_AnimeOnionNum1, f.action_AnimeOnionNum2,
                               f.action_AnimeOnionNum3};
    for (int n = 1; n <= 3; ++n) counts[n - 1]->setChecked(anime->GetOnionCount() == n);
    const DialogOnionPlay* player = DialogOnionPlay::instance();
    f.action_AnimeOnionPlay->setEnabled(true);
    f.action_AnimeOnionPlay->setChecked(player && player->isVisible());
}
