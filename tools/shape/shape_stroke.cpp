// The brush along an outline: the stroke input built at once, drawn by the stroke engine in one
// call, recorded from the engine's before-image of the layer.
#include "tools/shape/shape_stroke.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "base/geometry/polyline.h"
#include "base/geometry/rect.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/tool_commands.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"

namespace neet {
namespace {

// Applies to the outline as handed in; resampling may turn a permitted outline into a longer list
// of stroke points.
constexpr size_t kMaxStrokePoints = size_t(1) << 16;
const char* const kLabel = "Brush (Shape)";

// The layer image of the depth this command paints, with the engine's before-image of it.
bool SetTarget(CBrushEngine& engine, CMangaEngine& doc, CMangaLayer& layer,
               CImageTile<CImage8, 128>* selection) {
    // Pairs the layer image with the before-image of the same depth. The backup must already
    // belong to this layer, which is why BrushAlongShape checks backupLayerId before it calls
    // this.
    switch (layer.GetKind()) {
        case kLayer64bpp:
            engine.SetTargetLayer64(&doc, &layer.GetImage64(), doc.backup64.get(), selection,
                                    &doc.brushWork);
            return true;
        case kLayer32bpp:
            engine.SetTargetLayer32(&doc, &layer.GetImage32(), doc.backup32.get(), selection,
                                    &doc.brushWork);
            return true;
        case kLayer8bpp:
            engine.SetTargetLayer8(&doc, &layer.GetImage8(), doc.backup8.get(), selection,
                                   &doc.brushWork);
            return true;
        case kLayer1bpp:
            engine.SetTargetLayer1(&doc, &layer.GetImage1(), doc.backup1.get(), selection,
                                   &doc.brushWork);
            return true;
        default:
            return false;
    }
}

// Stores the old pixels of rect from the before-image, so it has to run before that image is
// brought up to date with the layer. The default case is the 1-bit layer, as other kinds were
// refused earlier.
bool Record(CMangaUndo& undo, CMangaEngine& doc, CMangaLayer& layer, const TRect& rect, int index) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return undo.PushRect64(*doc.backup64, rect, index, kLabel);
        case kLayer32bpp:
            return undo.PushRect32(*doc.backup32, rect, index, kLabel);
        case kLayer8bpp:
            return undo.PushRect8(*doc.backup8, rect, index, kLabel);
        default:
            return undo.PushRect1(*doc.backup1, rect, index, kLabel);
    }
}

void Optimize(CMangaLayer& layer, const TRect& rect) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            layer.GetImage64().OptimizeRect(rect);
            break;
        case kLayer32bpp:
            layer.GetImage32().OptimizeRect(rect);
            break;
        case kLayer8bpp:
            layer.GetImage8().OptimizeRect(rect);
            break;
        default:
            layer.GetImage1().OptimizeRect(rect);
            break;
    }
}

// The gate for the switches above. Record and Optimize treat any kind they don't name as 1-bit, so
// a kind added here needs its own case in both, and in SetTarget.
bool Drawable(const CMangaLayer& layer) {
    const int32_t k = layer.GetKind();
    return k == kLayer64bpp || k == kLayer32bpp || k == kLayer8bpp || k == kLayer1bpp;
}

}  // namespace

std::vector<TStrokePoint> BuildShapeStroke(const std::vector<TPoint2>& points, bool taper,
                                           bool resample, bool closed) {
    std::vector<TStrokePoint> out;
    if (points.size() < 2) return out;
    for (const TPoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return out;
    // Two points make a straight stroke at full pressure; taper, resample and closed have no
    // effect on it.
    if (points.size() == 2) {
        TStrokePoint a;
        a.Set(points[0].x, points[0].y, 1.0);
        out.push_back(a);
        if (points[1].x != points[0].x || points[1].y != points[0].y) {
            TStrokePoint b;
            b.Set(points[1].x, points[1].y, 1.0);
            out.push_back(b);
        }
        return out;
    }
    // Declared outside the condition because list may refer to it until the end of the function.
    // Without resampling, list refers to the caller's points and nothing is copied.
    std::vector<TPoint2> curve;
    if (resample) ResamplePolyline(points, curve, 0.0, closed);
    const std::vector<TPoint2>& list = resample ? curve : points;
    const int n = static_cast<int>(list.size());
    // n counts the points after resampling. With n = 10, j is 4 and step 0.25, so the pressures
    // are 0, 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25, 0.
    const int j = taper ? static_cast<int>(n * 0.4) : 0;
    // j is 0 without taper, and also with taper when n is 2 or less, so the division needs this
    // guard. No point then meets the conditions below and all keep pressure 1.
    const double step = j > 0 ? 1.0 / j : 0.0;
    out.reserve(list.size());
    for (int i = 0; i < n; ++i) {
        double pressure = 1.0;
        if (i < j) pressure = i * step;
        if (n - 1 - i < j) pressure = (n - 1 - i) * step;
        TStrokePoint p;
        p.Set(list[size_t(i)].x, list[size_t(i)].y, pressure);
        out.push_back(p);
    }
    return out;
}

// Runs a whole stroke in a fixed order: refuse what cannot be painted, load the stroke input, set
// up the engine, make sure of the before-image, draw, record, then refresh. Recording before
// refreshing matters most, because the refresh overwrites the pixels that undo needs.
bool BrushAlongShape(CMangaCanvasController& controller, const std::vector<TPoint2>& points,
                     bool taper, bool resample, bool closed) {
    controller.Frame().FinishLiquify();
    if (controller.Frame().busy || points.size() < 2 || points.size() > kMaxStrokePoints)
        return false;
    CMangaEngine* doc = controller.Frame().GetEngine();
    CBrushManager* manager = controller.GetToolSettings();
    CMangaUndo* undo = controller.GetHistory();
    CMangaBrushTool* tool = controller.GetBrushTool();
    if (!doc || !manager || !undo || !tool) return false;
    const int index = doc->GetLayers()->GetCurrent();
    CMangaLayer* layer = doc->GetLayer(index);
    // A layer this command cannot paint is refused before any buffer is opened.
    if (!layer || layer->IsHiddenOrLocked() || !Drawable(*layer)) return false;
    std::vector<TStrokePoint> stroke = BuildShapeStroke(points, taper, resample, closed);
    if (stroke.empty()) return false;

    CStrokeInput& input = manager->strokeInput;
    const CBrushInfo* brush = input.GetBrush();
    if (!brush) return false;
    CBrushEngine& engine = manager->engine;
    CMangaView* view = controller.GetCanvasView();
    CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
    // The mask is handed over only when something is selected; otherwise the engine gets a null
    // pointer.
    CImageTile<CImage8, 128>* selectionMask =
        selection && selection->IsSelected() ? selection->GetMaskImage() : nullptr;

    input.windowSize = 0;
    // The input belongs to the brush manager and is shared with other strokes, so points left from
    // an earlier one must go before new ones are added.
    input.Clear();
    input.smooth = 0;
    const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
    for (TStrokePoint& p : stroke) {
        // From document to layer coordinates: with the layer offset at 100, 50, the document point
        // 130, 60 becomes 30, 10. The engine is told the same offset through SetOrigin.
        p.x -= ox;
        p.y -= oy;
        input.AddPoint(p);
    }
    // The index of the last point, but at least 1. Five points give 4, while a single point, left
    // when both ends coincide, still gives the range 0 to 1.
    const int last = 1 < input.GetCount() - 1 ? input.GetCount() - 1 : 1;

    // Without a canvas view the stroke is drawn as on an unrotated view at 100 % zoom.
    double angle = 0.0, zoom = 1.0;
    if (view) {
        angle = view->GetParam()->GetAngle();
        zoom = view->GetParam()->GetZoom();
    }
    // The engine, colour and erase mode as for a hand-drawn stroke (the brush symmetry included).
    tool->SetUpEngine(false);
    tool->SetUpDrawColor();
    engine.SetCanvasInfo(doc->GetWidth(), doc->GetHeight(), doc->GetDpi(), angle, zoom);
    engine.SetOrigin(ox, oy);
    engine.SetProtectAlpha(layer->GetProtectAlpha());
    engine.StartTimer();
    engine.scriptState.baseX = brush->options.baseX;
    engine.scriptState.baseY = brush->options.baseY;
    // A before-image that already belongs to this layer is reused without a new copy. That holds
    // only as long as each change to the layer also updates it, as the refresh after drawing does
    // here.
    if (doc->backupLayerId != layer->GetId()) doc->BackupActiveLayer();
    const TStrokeSettings& colour = tool->GetDrawColor();

    bool recorded = false;
    TRect rect;
    if (SetTarget(engine, *doc, *layer, selectionMask)) {
        CDirtyTileGrid grid(layer->GetWidth(), layer->GetHeight(), 128);
        engine.DrawRangeOnce(input, colour, 0, last, rect, grid);
        const CMangaToolState* tools = controller.GetToolState();
        // A script brush may paint once more at the end of the stroke. The areas its scripts
        // touched are joined into rect before recording, or undo would leave those pixels behind.
        if (tools && tools->IsBrushOrSelectPen() && brush->IsScriptBrush()) {
            const TStrokePoint end = input.GetLastPoint();
            if (engine.ScriptLast(input, colour, end.x, end.y, end.pen.pressure)) {
                for (int i = 0; i < engine.GetScriptCount(); ++i)
                    if (CScriptInstance* script = engine.GetScript(i))
                        rect.Union(script->dirtyRect);
            }
        }
        // A stroke that touched no pixel, for instance one wholly off the layer, records no step
        // and does not mark the document modified.
        if (!rect.IsEmpty()) {
            recorded = Record(*undo, *doc, *layer, rect, index);
            Optimize(*layer, rect);
            // Re-takes the before-image over the rectangle, so it equals the layer again.
            controller.Frame().GetView()->OnLayerRectChanged(layer, rect);
            layer->StoreTileBounds();
            doc->SetModified();
        }
    }
    // Reached whether or not anything was drawn, so the work images and the shared input do not
    // carry over into the next stroke.
    doc->ClearStrokeWork(false);
    input.Clear();
    return recorded;
}

int BrushShapeHook(CMangaCanvasController& controller, const std::vector<TPoint2>& points,
                   bool closed, bool curve, bool taper) {
    // The three flags change places here: curve goes in as resample, and taper moves to the front.
    // As all are bool, the compiler would not notice a swap.
    return BrushAlongShape(controller, points, taper, curve, closed) ? kRefreshShapeFinish : 0;
}

}  // namespace neet
