/*
 * Hands the player three callbacks, for the busy test, the frame activation and the log, each of
 * which goes back to the window when it runs.
 */
#include "app/window/main_window_player.h"

#include "app/window/main_window.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/dialogs/dialog_onion_play.h"

namespace {

constexpr unsigned kRefreshLayerActive = 0x20000;

}  // namespace

void ConfigurePlayer(MainWindow& window, DialogOnionPlay& player) {
    MainWindow* w = &window;
    // The canvas is looked up anew at each call, so a document switched or closed meanwhile leaves
    // no stale pointer; with no canvas the answer is not busy.
    player.setBusyCheck([w] {
        WidgetCanvas* canvas = w->currentCanvas();
        neet::KeshelCanvas* k = canvas ? canvas->canvas() : nullptr;
        if (!k) return false;
        return k->IsToolBusy() || k->IsTransforming() ||
               (w->central() && w->central()->isProcessing());
    });
    player.setActivateHandler([w](int layerIndex) {
        WidgetCanvas* canvas = w->currentCanvas();
        if (!canvas || !canvas->engine()) return;
        canvas->engine()->SetActiveLayer(layerIndex);
        canvas->onUpdateDirty();
        w->refreshPanels(kRefreshLayerActive);
    });
    player.setLog([w](const QString& line) { w->benchLog(line); });
}
