/*
 * Builds the core and canvas that the input tests work on, and gives them strokes, a clock moved
 * by hand and copies of the painted layer. The canvas keeps a plain pointer to the core, so the
 * core is made first and destroyed last. Time stands still unless a test or Stroke advances it,
 * which makes limits in milliseconds exact.
 */
#include "tests/canvas/input/canvas_fixture.h"

#include "base/system/clock.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {

int64_t CanvasTest::now = 0;

void CanvasTest::SetUp() {
    // Tests that run several cases start afresh by calling this again.
    canvas.reset();
    manager.reset();
    now = 100000;
    SetTimeSource(&CanvasTest::Now);
    manager = std::make_unique<CMangaManager>();
    canvas = std::make_unique<KeshelCanvas>(manager.get());
    ASSERT_TRUE(canvas->IsValid());
    CMangaEngine* engine = canvas->GetEngine();
    ASSERT_TRUE(engine->Initialize(400, 300, kLayer32bpp));
    engine->checkerBG = false;
    ASSERT_TRUE(canvas->Resize(400, 300));
    canvas->GetView()->GetParam()->SetZoom(1.0);
    canvas->GetView()->PlaceDocumentPoint(0, 0, 0, 0);
    canvas->UpdateView();
}

void CanvasTest::TearDown() {
    canvas.reset();
    manager.reset();
    // Without this, later tests in the same run would go on reading the stopped clock.
    SetTimeSource(nullptr);
}

CMangaLayer* CanvasTest::Layer() const {
    CMangaEngine* engine = canvas->GetEngine();
    return engine->GetLayer(engine->GetLayers()->GetCurrent());
}

// Goes row by row. Pixels beyond the layer's image count as 0, so two copies of one document have
// the same length and can be compared directly; without a layer the result is empty.
std::vector<uint32_t> CanvasTest::LayerPixels() const {
    const CMangaEngine* engine = canvas->GetEngine();
    const CMangaLayer* layer = Layer();
    std::vector<uint32_t> out;
    if (!layer) return out;
    const auto& image = layer->GetImage32();
    for (int y = 0; y < engine->GetHeight(); ++y)
        for (int x = 0; x < engine->GetWidth(); ++x)
            out.push_back(x < image.width && y < image.height ? image.GetPixel(x, y) : 0u);
    return out;
}

int CanvasTest::HistoryCount() const {
    const CMangaUndo* undo = canvas->GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

// The top byte is the alpha, so any pixel that is not fully transparent counts as ink.
bool CanvasTest::HasInk() const {
    for (uint32_t p : LayerPixels())
        if (p >> 24) return true;
    return false;
}

// The release repeats the last point. Four points make one press, three moves and one release over
// 40 ms; a single point makes a click without moves, and an empty list does nothing.
void CanvasTest::Stroke(const std::vector<std::pair<double, double>>& points, int32_t id,
                        int32_t type, double pressure) {
    if (points.empty()) return;
    canvas->OnPress(points[0].first, points[0].second, Pen(pressure), id, type);
    for (size_t i = 1; i < points.size(); ++i) {
        Advance(10);
        canvas->OnMove(points[i].first, points[i].second, Pen(pressure), id, type);
    }
    Advance(10);
    canvas->OnRelease(points.back().first, points.back().second, Pen(pressure), id, type);
}

}  // namespace neet
