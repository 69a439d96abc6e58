#include "app/start/lapse_screenshots.h"

#include <QDir>
#include <QImage>
#include <QTimer>
#include <algorithm>

#include "app/window/main_window.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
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

// A still painting for the recording: sky, hills and a few strokes, one layer.
bool PaintLandscape(WidgetCanvas& canvas) {
    neet::CMangaEngine* e = canvas.engine();
    if (!e || !e->Initialize(320, 200, neet::kLayer32bpp)) return false;
    neet::CMangaLayer* layer = e->GetLayer(0);
    if (!layer) return false;
    for (int y = 0; y < 120; y += 8)
        layer->GetImage32().FillRect(
            0, y, 320, 8,
            0xFF000000u | uint32_t(120 + y) << 16 | uint32_t(170 + y / 2) << 8 | 0xF0u);
    layer->GetImage32().FillRect(0, 120, 320, 80, 0xFF4A7A3Au);
    layer->GetImage32().FillRect(40, 90, 90, 30, 0xFF3C6630u);
    layer->GetImage32().FillRect(180, 100, 110, 20, 0xFF386030u);
    layer->GetImage32().FillRect(230, 30, 36, 36, 0xFFF0D060u);
    for (int k = 0; k < 5; ++k)
        layer->GetImage32().FillRect(60 + 40 * k, 150 + (k % 2) * 12, 26, 5, 0xFF203818u);
    layer->MarkChanged();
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
        auto* recorded = new WidgetCanvas(nullptr);
        if (!recorded->isValid() || !PaintLandscape(*recorded)) {
            delete recorded;
        } else {
            recorded->resize(480, 320);
            recorded->setAttached(true);
            recorded->relayout();
            recorded->zoomFit();
            recorded->beginTimelapse(QDir::tempPath() + "/screenshot-lapse.png");
            recorded->timelapseTick();
            // The mark grows in over its first moments: it is drawn a little later.
            QTimer::singleShot(900, &window, [recorded, folder] {
                recorded->drawRecordingIndicator();
                recorded->onUpdate();
                recorded->repaint();
                const QImage shot = recorded->grab().toImage();
                shot.save(folder + "/canvas_recording.png");
                // The mark is one overlay button wide, small beside the canvas: its corner is
                // also kept four times enlarged, pixel for pixel, so the mark can be read.
                const neet::TRect r = recorded->view()->GetPainter()->Buttons()[2].rect;
                const int side = std::max(r.w, r.h) + 16;
                shot.copy(std::max(r.x - 8, 0), std::max(r.y - 8, 0), side, side)
                    .scaled(side * 4, side * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(folder + "/canvas_recording_mark.png");
                recorded->endTimelapse(false);
                delete recorded;
            });
        }

        auto* canvas = new WidgetCanvas(nullptr);
        if (!canvas->isValid() || !PaintBall(*canvas)) {
            delete canvas;
            return;
        }
        // The player holds back frames edited within the last second: it is shown after that.
        QTimer::singleShot(1500, &window, [canvas, folder] {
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
    });
}
