/*
 * Builds a vector layer with five shapes and two guides on a blank canvas, selects everything,
 * switches tool and saves a grab of the result. Work is split over single-shot timers: the canvas
 * gets time to settle, then the shapes are added and the view is refreshed, then the screen is
 * saved and the documents are closed. The caller's callback runs on success and on failure alike,
 * so a longer chain of steps keeps moving.
 */
#include "app/start/vector_handle_screenshots.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <vector>

#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Leaves the engine untouched when the layer cannot be added; otherwise the new layer becomes the
// active one, so the tool triggered later works on these shapes.
void addShapes(neet::CMangaEngine& engine) {
    int32_t index = -1;
    neet::CMangaLayer* layer = engine.AddVectorLayer(&index, false, false);
    if (!layer) return;
    engine.SetActiveLayer(index);
    neet::CMangaLayerVector& shapes = layer->GetVectorList();
    // Gives back null when the list makes no object, which is why every caller tests the result
    // before setting its geometry.
    auto add = [&](uint32_t colour) {
        neet::CShapeObject* s = shapes.AddObject(nullptr);
        if (s) {
            s->SetOwner(&engine);
            s->style.colour = colour;
            s->style.aa = true;
        }
        return s;
    };
    if (neet::CShapeObject* s = add(0xff4070d0u)) s->SetRect(60, 60, 180, 120);
    if (neet::CShapeObject* s = add(0xffd06040u)) s->SetEllipse(300, 70, 160, 110);
    if (neet::CShapeObject* s = add(0xff40a060u))
        s->SetPolygon({{90, 260}, {200, 230}, {250, 330}, {160, 400}, {70, 350}}, true, 1.0);
    if (neet::CShapeObject* s = add(0xff303030u))
        s->SetFrame({{320, 240}, {560, 230}, {570, 400}, {330, 410}}, 6.0);
    if (neet::CShapeObject* s = add(0xff8040a0u))
        s->SetLine({{480, 40}, {600, 120}, {590, 200}}, false, 1.0, 4.0);
    neet::CShapeList& list = shapes.GetList();
    for (int32_t i = 0; i < list.GetCount(); ++i) list.SetSelected(i, true);
    // Only the horizontal guide sets a direction; the vertical one relies on the default of its
    // type. Assigning the pair replaces whatever guides the engine held.
    neet::CMangaGuide vertical, horizontal;
    vertical.position = 280.5;
    horizontal.direction = 1;
    horizontal.position = 215.5;
    engine.guides = {vertical, horizontal};
    // Comes last, after all the geometry and styles are set, so the layer's pixels are made from
    // the finished shapes.
    layer->RasterizeVector();
}

}  // namespace

void scheduleVectorHandleScreenshots(MainWindow& window, const QString& folder,
                                     const std::function<void()>& next) {
    if (!openBlankScreenshotCanvas(window, "screenshot-vector.png")) {
        next();
        return;
    }
    MainWindow* w = &window;
    QTimer::singleShot(500, w, [w, folder, next] {
        WidgetCanvas* canvas = w->currentCanvas();
        if (canvas && canvas->engine()) {
            addShapes(*canvas->engine());
            if (w->toolActionOperation) w->toolActionOperation->trigger();
            // The shapes were added directly through the engine, so the view is told here to drop
            // its cache and redraw before the grab 600 ms later.
            canvas->view()->InvalidateCache();
            canvas->view()->UpdateAll();
            canvas->relayout();
        }
        QTimer::singleShot(600, w, [w, folder, next] {
            grabScreenOrWindow(*w).save(folder + "/vector_handles.png");
            if (QMdiArea* area = w->documentArea()) area->closeAllSubWindows();
            QTimer::singleShot(500, w, next);
        });
    });
}
