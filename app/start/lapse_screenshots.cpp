#include "app/start/lapse_screenshots.h"

#include <QDir>
#include <QTimer>

#include "app/window/main_window.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_lapse.h"
#include "ui/dialogs/dialog_onion_play.h"

namespace {

// Six frames of a ball crossing the picture, animation mode on.
bool PaintBall(WidgetCanvas& canvas) {
    neet::CMangaEngine* e = canvas.engine();
    if (!e || !e->Initialize(320, 200, neet::kLayer32bpp)) return false;
    for (int k = 0; k < 6; ++k) {
        neet::CMangaLayer* layer = k == 0 ? e->GetLayer(0) : e->AddLayer(nullptr, false, false);
        if (!layer) return false;
        layer->GetImage32().FillRect(20 + 45 * k, 70 + (k % 2) * 30, 50, 50, 0xFFD04020u);
        layer->GetImage32().FillRect(0, 180, 320, 20, 0xFF407030u);
        layer->SetFrameNumber(1 + k % 2);
        layer->MarkChanged();
    }
    e->GetAnime()->enabled = true;
    return true;
}

}  // namespace

void scheduleLapseScreenshots(MainWindow& window, const QString& folder) {
    QTimer::singleShot(700, &window, [&window, folder] {
        TLapseOptions options;
        DialogLapse lapse(&options);
        lapse.adjustSize();
        lapse.grab().save(folder + "/dialog_lapse.png");

        // Drawn without being shown, so the window's own pictures stay clear of them.
        auto* canvas = new WidgetCanvas(nullptr);
        if (!canvas->isValid() || !PaintBall(*canvas)) {
            delete canvas;
            return;
        }
        canvas->resize(480, 320);
        canvas->setAttached(true);
        canvas->relayout();
        canvas->zoomFit();
        canvas->beginTimelapse(QDir::tempPath() + "/screenshot-lapse.png");
        canvas->timelapseTick();
        canvas->drawRecordingIndicator();
        canvas->repaint();
        canvas->grab().save(folder + "/canvas_recording.png");
        canvas->endTimelapse(false);

        DialogOnionPlay player(nullptr, [canvas] { return canvas->engine(); });
        player.resize(480, 360);
        player.frameView()->resize(470, 290);
        player.frameView()->requestRebuild(true);
        player.frameView()->rebuildIfDue();
        player.frameView()->setFrameCounter(2);
        player.frameView()->render(canvas->engine(), false, true, false);
        player.updateDisplay();
        player.grab().save(folder + "/anime_player.png");
        delete canvas;
    });
}
