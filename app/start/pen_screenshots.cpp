/*
 * Records strokes on a new pen layer, selects some of them, triggers the Operation tool and takes
 * one picture, then hovers over an unselected stroke and takes another. Nested timers leave the
 * event loop time to repaint between these steps, and the current canvas is looked up again after
 * a pause because it may have changed or gone. next is called at once when no canvas opens,
 * otherwise after the document windows have been told to close, provided the main window still
 * exists.
 */
#include "app/start/pen_screenshots.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QTimer>
#include <cmath>

#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Six wavy strokes in three colours, their pressure rising and falling, on a new pen layer.
neet::CPenStrokeList* addPenStrokes(neet::CMangaEngine& engine) {
    int32_t index = -1;
    neet::CMangaLayer* layer = engine.AddPenLayer(&index, false, false);
    if (!layer) return nullptr;
    engine.SetActiveLayer(index);
    const uint32_t colours[3] = {0xff202020u, 0xff3060c0u, 0xffc04030u};
    neet::CBrushEngine recorder;
    for (int i = 0; i < 6; ++i) {
        neet::CBrushInfo brush;
        // Sizes run 6, 9, 12 and then repeat, in step with the three colours.
        brush.SetSize(6 + 3 * (i % 3), true);
        neet::CStrokeInput input;
        input.SetBrush(&brush);
        for (int k = 0; k <= 40; ++k) {
            // t goes from 0 to 1 over 41 points, taking x from 60 to 580 and the pressure from
            // 0.25 up to 1 at the middle and back. Stroke i swings 22 around y = 70 + 60 * i:
            // strokes 2 and 3 cover 168 to 212 and 228 to 272, which the selection from 185 to 255
            // meets, while stroke 1 ends at 152 and stroke 4 starts at 288. Changing these numbers
            // can change which strokes are selected.
            const double t = k / 40.0;
            neet::TStrokePoint p;
            p.Set(60 + 520 * t, 70 + 60 * i + 22 * std::sin(6.2832 * (t + 0.15 * i)),
                  0.25 + 0.75 * std::sin(3.1416 * t));
            input.points.push_back(p);
        }
        neet::TStrokeSettings colour;
        colour.foreground = colours[i % 3];
        recorder.SetBrushKind(brush.kind);
        neet::AddPenStroke(layer->GetPen(), input, recorder, colour, neet::TRect(),
                           neet::CDirtyTileGrid());
    }
    layer->RasterizePen();
    neet::CPenStrokeList* list = neet::CPenStrokeList::Find(layer->GetPen());
    // The middle two strokes, as a rectangle drawn over them selects them.
    if (list) list->SelectInRect(40, 185, 560, 70, 0);
    return list;
}

// The mouse over the middle of the first stroke, which is not selected, so that it is lit.
void hoverFirstStroke(WidgetCanvas& canvas) {
    neet::CMangaEngine* engine = canvas.engine();
    // addPenStrokes made its pen layer the active one, so the strokes are found again through the
    // current layer.
    neet::CMangaLayer* layer =
        engine ? engine->GetLayer(engine->GetLayers()->GetCurrent()) : nullptr;
    const neet::CPenStrokeList* list =
        layer && layer->IsPen() ? neet::CPenStrokeList::Find(layer->GetPen()) : nullptr;
    const neet::CPenStroke* stroke = list ? list->GetStroke(0) : nullptr;
    if (!stroke || stroke->input.points.empty()) return;
    // Of the 41 points this is number 20, where t = 0.5.
    const neet::TStrokePoint& p = stroke->input.points[stroke->input.points.size() / 2];
    double x = 0.0, y = 0.0;
    // Stroke points are in document coordinates, while the hover is sent to the canvas at a screen
    // position.
    canvas.view()->DocumentToScreen(p.x, p.y, x, y);
    sendScreenshotHover(&canvas, QPointF(x, y));
}

}  // namespace

void schedulePenSelectionScreenshot(MainWindow& window, const QString& folder,
                                    const std::function<void()>& next) {
    if (!openBlankScreenshotCanvas(window, "screenshot-pen.png")) {
        next();
        return;
    }
    MainWindow* w = &window;
    QTimer::singleShot(500, w, [w, folder, next] {
        WidgetCanvas* canvas = w->currentCanvas();
        // If the strokes cannot be added, the pictures are still taken and the chain still goes on
        // to next.
        if (canvas && canvas->engine() && addPenStrokes(*canvas->engine())) {
            // The layer panel lists the pen layer the strokes were added on.
            w->refreshPanels(RefreshFlag::LAYER_R);
            if (w->toolActionOperation) w->toolActionOperation->trigger();
            canvas->view()->InvalidateCache();
            canvas->view()->UpdateAll();
            canvas->relayout();
        }
        QTimer::singleShot(600, w, [w, folder, next] {
            grabScreenOrWindow(*w).save(folder + "/pen_selection.png");
            if (WidgetCanvas* canvas = w->currentCanvas()) hoverFirstStroke(*canvas);
            QTimer::singleShot(500, w, [w, folder, next] {
                grabScreenOrWindow(*w).save(folder + "/pen_hover.png");
                if (QMdiArea* area = w->documentArea()) area->closeAllSubWindows();
                QTimer::singleShot(500, w, next);
            });
        });
    });
}
