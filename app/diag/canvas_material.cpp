// A document window made from an image, as the stroke benchmarks open their results.
#include <QString>

#include "app/window/main_window.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "ui/canvas/widget_canvas.h"

// The image becomes layer 0 of a new document of the same size. Until addCanvasWindow the canvas
// belongs to this function, so the failure path has to delete it.
WidgetCanvas* MainWindow::newCanvasWithMaterial(
    const neet::CImageTile<neet::CImage32, 128>& image) {
    if (image.width < 1 || image.height < 1) return nullptr;
    auto* canvas = new WidgetCanvas(this);
    neet::CMangaEngine* e = canvas->engine();
    bool made =
        canvas->isValid() && e && e->Initialize(image.width, image.height, neet::kLayer32bpp);
    neet::CMangaLayer* layer = made ? e->GetLayer(0) : nullptr;
    // A failed step leaves layer null, which keeps CopyFrom from running, so the single exit below
    // covers each failure.
    made = layer && layer->GetImage32().CopyFrom(image);
    if (!made) {
        delete canvas;
        return nullptr;
    }
    layer->RefreshAll(true);
    canvas->canvas()->RebuildView();
    canvas->updateMaterialButtons();
    addCanvasWindow(canvas, QStringLiteral("Untitled"));
    return canvas;
}
