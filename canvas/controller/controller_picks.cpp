// The controller's picks, predicates, view steps, status texts and the shape finish: the
// questions the tools and the cursor ask and the call-backs they make.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/controller/status_texts.h"
#include "canvas/controller/tool_command_hooks.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "image/raster/overlay_segments.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Reach of a curve point in view pixels. CurvePointAtPointer compares with a strict less-than, so
// a point exactly 8 pixels away is not picked.
constexpr double kCurvePointPixels = 8.0;
// A ruler ellipse dragged out smaller than this (product of the half extents) is refused.
constexpr double kMinRulerEllipse = 9.0;

// Zoom steps toward the sign of delta, one per whole 120 (at least one for a non-zero delta).
int WheelSteps(double delta) {
    // A delta of zero, infinity or not a number gives no step, so the floor and the conversion
    // below see finite values only.
    if (!std::isfinite(delta) || delta == 0.0) return 0;
    // Small deltas from fine wheels still count as one step: 30 and 120 both give 1, 300 gives 2
    // and -240 gives -2 once the sign is applied.
    const double steps = std::max(1.0, std::floor(std::fabs(delta) / 120.0));
    // The cap of 64 is applied before the conversion, so a huge delta fits an int and the caller's
    // zoom loop stays short.
    return static_cast<int>(std::min(steps, 64.0)) * (delta > 0 ? 1 : -1);
}

// A finite view position as a whole pixel, held far enough from the int range to convert.
int ViewPixel(double v) {
    // Rounds down rather than toward zero, so -0.5 becomes -1 and stays left of the view. The
    // clamp does not catch a value that is not a number; callers must test for finite input first.
    return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9));
}

}  // namespace

// --- View steps ------------------------------------------------------------------------------

int CMangaCanvasController::FollowZoom(double x, double y) {
    // The zoom has moved the document under a pointer that stayed still. A made-up primary-button
    // move with zero pressure at the same view point lets the running transform read its new
    // document position. The drag's own answer is dropped; the caller gets the view refresh either
    // way.
    if (IsFreeTransformActive())
        OnPointerDrag(1, EventAt(TPointerEvent::kMove, x, y, TPenInput(0.0)));
    return kRefreshView;
}

// Zooms about the dispatcher's last known pointer, rounded down to a whole view pixel, for callers
// that have no position of their own.
int CMangaCanvasController::WheelZoom(double delta) {
    const TPoint2 at = dispatcher->Pointer().view;
    return WheelZoomAt(std::floor(at.x), std::floor(at.y), delta);
}

int CMangaCanvasController::WheelZoomAt(double x, double y, double delta) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    int steps = WheelSteps(delta);
    // The reversal is applied to the finished step count, so it changes only the direction and
    // never how far one wheel event zooms.
    if (settings->wheelReverse) steps = -steps;
    double dx = 0.0, dy = 0.0;
    // The document point under the pointer must be read before the zoom changes.
    // PlaceDocumentPoint puts the same point back under the pointer afterwards; read after the
    // loop, it would be a different point and the picture would drift.
    canvasView->ScreenToDocument(x, y, dx, dy);
    CMangaViewParam* param = canvasView->GetParam();
    // Zooms in the view's own steps, one call per step, so the wheel passes through the same zoom
    // levels as repeated single steps.
    for (int i = 0; i < std::abs(steps); ++i)
        steps > 0 ? param->ZoomInStep() : param->ZoomOutStep();
    canvasView->PlaceDocumentPoint(dx, dy, static_cast<int>(x), static_cast<int>(y));
    return FollowZoom(x, y);
}

int CMangaCanvasController::ZoomInAt(double x, double y) {
    // ViewPixel needs finite input, so the test stands before both conversions; a refused position
    // changes nothing and asks for no refresh.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    // The view command keeps the nearest document edge point when the pointer is outside.
    neet::ZoomInAt(*canvasView, ViewPixel(x), ViewPixel(y));
    return FollowZoom(x, y);
}

int CMangaCanvasController::ZoomIn() {
    const TPoint2 at = dispatcher->Pointer().view;
    return ZoomInAt(std::floor(at.x), std::floor(at.y));
}

int CMangaCanvasController::ZoomOutAt(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    // The namespace prefix is needed: inside the class the plain name finds this member, which
    // hides the view command of the same name.
    neet::ZoomOutAt(*canvasView, ViewPixel(x), ViewPixel(y));
    return FollowZoom(x, y);
}

int CMangaCanvasController::ZoomOut() {
    const TPoint2 at = dispatcher->Pointer().view;
    return ZoomOutAt(std::floor(at.x), std::floor(at.y));
}

// Here (x0, y0) is a document point and (x1, y1) a view position: the zoom changes first, then
// that document point is placed at that view pixel.
void CMangaCanvasController::ZoomByDrag(double x0, double y0, double x1, double y1, double amount) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(amount))
        return;
    CMangaViewParam* param = canvasView->GetParam();
    // An amount of 25 scales the zoom by 0.8 and -25 by 1.2. The factor applies to the current
    // zoom, so successive calls multiply.
    param->SetZoom(param->GetZoom() * (1.0 - amount / 125.0));
    canvasView->PlaceDocumentPoint(x0, y0, static_cast<int>(x1), static_cast<int>(y1));
}

// Turns the view to the neighbouring multiple of step degrees about its centre. With step 15, a
// view at 50 degrees goes to 45 with direction set and to 60 with it clear; one already at 45 goes
// to 30 or 60.
int CMangaCanvasController::RotateViewStep(bool direction, int step) {
    // Step is a divisor below, so zero must be refused. The test comes before BeginBusy, so
    // leaving here needs no matching EndBusy.
    if (step < 1) return 0;
    BeginBusy();
    CMangaViewParam* param = canvasView->GetParam();
    // Works in whole degrees, so an angle stored as radians that comes back as 44.9999 counts as
    // 45 and is treated as already on the multiple.
    const int d = static_cast<int>(std::round(param->GetAngle() * 180.0 / kPi));
    // The second addition and modulo keep the remainder in 0 to step - 1 for negative angles as
    // well. For -20 and step 15, the plain remainder is -5 and rest becomes 10, so the neighbours
    // are -30 and -15.
    const int rest = ((d % step) + step) % step;
    // A horizontally flipped view swaps the two directions, and this must happen before the target
    // angle is chosen.
    if (param->IsFlippedX()) direction = !direction;
    const int angle = direction ? (rest == 0 ? d - step : d - rest) : d + (step - rest);
    double cx = 0.0, cy = 0.0;
    // The document point at the middle of the view is read before the angle changes and centred
    // again after, so the view turns about its middle. The scroll bars are synced last, when the
    // position is final.
    canvasView->GetCenterInDocument(cx, cy);
    param->SetAngle(angle * kPi / 180.0);
    canvasView->CenterOn(cx, cy);
    canvasView->SyncScrollBars();
    EndBusy();
    return kRefreshNavi;
}

void CMangaCanvasController::NavigatorScrollTo(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    canvasView->CenterOn(x, y);
    // Runs after the scroll, so that the preview is brought up to date with the new position.
    RefreshPreviewAfterMove();
}

void CMangaCanvasController::NavigatorZoomBy(double x, double y, double amount) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(amount)) return;
    CMangaViewParam* param = canvasView->GetParam();
    // One quick move of 100 pixels would make the factor 0 or less and drop the view to the
    // smallest zoom: each move scales by half to double at most.
    param->SetZoom(param->GetZoom() * std::clamp(1.0 - amount * 0.01, 0.5, 2.0));
    // Centring follows the zoom, so that (x, y) ends in the middle at the new scale.
    canvasView->CenterOn(x, y);
}

// Ends a navigator gesture: the moves before it only scroll or zoom, and the full redraw and the
// preview callback come here once.
void CMangaCanvasController::NavigatorRelease() {
    RefreshView();
    RunPreviewCallback();
}

void CMangaCanvasController::RefreshView() {
    BeginBusy();
    // The scroll is settled before the redraw, so that the update is made at the position the view
    // will keep.
    canvasView->GetParam()->SnapScroll();
    FullUpdate();
    EndBusy();
}

// --- Picks -----------------------------------------------------------------------------------

bool CMangaCanvasController::CanPickColorAt(int x, int y, bool /*invert*/) const {
    // While a free transform runs nothing can be picked. This goes before the transparent option,
    // which would otherwise accept the point.
    if (IsFreeTransformActive()) return false;
    const CMangaEngine* e = frame.GetEngine();
    if (!e) return false;
    // With transparent picking on, points off the document are accepted too, which is why this
    // comes before the bounds test.
    if (toolSettings->spoitTransparent) return true;
    return x >= 0 && y >= 0 && x < e->GetWidth() && y < e->GetHeight();
}

bool CMangaCanvasController::CanPickColorAtPointer(bool invert) const {
    return CanPickColorAtPoint(dispatcher->Pointer().doc, invert);
}

bool CMangaCanvasController::CanPickColorAtPoint(const TPoint2& at, bool invert) const {
    // Converting a value that is not finite to int is undefined, so it is refused first. Rounding
    // down then matters at the edge: -0.5 becomes -1 and lies outside, where plain truncation
    // would give 0, inside.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
    return CanPickColorAt(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)),
                          invert);
}

// Averages a square of 2r + 1 pixels a side around the point, with each colour weighted by its
// alpha. The output is set to 0 before anything can fail. True with colour 0 means that samples
// were taken but all were fully transparent; false means that there was no usable sample.
bool CMangaCanvasController::SampleColorAt(uint32_t& colour, int x, int y) const {
    CMangaEngine* e = frame.GetEngine();
    colour = 0;
    if (!e) return false;
    // Holds the radius to 0..64, so one pick reads at most 129 by 129 pixels whatever the setting
    // holds.
    const int r = std::max(0, std::min(toolSettings->spoitAveraging, 64));
    const bool keep = toolSettings->spoitTransparent != 0;
    // Radius 0 reads the composite once and answers true without a bounds test. Callers ask
    // CanPickColorAt or CanPickColorAtPoint first, as PickColorAt and UpdatePickStatus do.
    if (r == 0) {
        colour = e->GetCompositeColor(x, y, toolSettings->spoitIgnoreLayerColor != 0,
                                      toolSettings->spoitIgnoreDraft != 0, keep);
        return true;
    }
    // With this reference the current layer serves as a mask: only places where it has some alpha
    // are sampled, though the colour averaged there is still the composite's.
    const bool layerOnly = toolSettings->spoitReference == 1;
    const CMangaLayer* layer = e->GetLayer(e->GetLayers()->GetCurrent());
    double sum[3] = {0.0, 0.0, 0.0};
    double alphaSum = 0.0;
    int samples = 0;
    for (int sy = y - r; sy <= y + r; ++sy) {
        for (int sx = x - r; sx <= x + r; ++sx) {
            if (IsFreeTransformActive()) continue;
            const bool inside = sx >= 0 && sy >= 0 && sx < e->GetWidth() && sy < e->GetHeight();
            // Near a document edge the square is cut to the part inside, and the average is over
            // fewer samples. With transparent picking on, the outside pixels count as well and can
            // lower the alpha.
            if (!inside && !keep) continue;
            if (layerOnly) {
                uint32_t own = 0;
                if (!layer || !layer->SampleColor(sx, sy, own, 0, true) || (own >> 24) == 0)
                    continue;
            }
            const uint32_t c =
                e->GetCompositeColor(sx, sy, toolSettings->spoitIgnoreLayerColor != 0,
                                     toolSettings->spoitIgnoreDraft != 0, keep);
            // Weighting by alpha keeps transparent pixels from darkening the colour. One opaque
            // red and one empty pixel give red 255 * 255 / 255 = 255 and alpha 255 / 2 = 127.5,
            // rounded to 128, so the result is 0x80FF0000.
            const double a = static_cast<double>(c >> 24);
            sum[0] += ((c >> 16) & 0xFF) * a;
            sum[1] += ((c >> 8) & 0xFF) * a;
            sum[2] += (c & 0xFF) * a;
            alphaSum += a;
            ++samples;
        }
    }
    if (samples == 0) return false;
    // All samples were transparent: the colour stays 0, and the division by alphaSum below is
    // avoided.
    if (alphaSum <= 0.0) return true;
    auto channel = [&](int i) {
        return static_cast<uint32_t>(std::min(255.0, std::floor(sum[i] / alphaSum + 0.5)));
    };
    const uint32_t a = static_cast<uint32_t>(std::min(255.0, std::floor(alphaSum / samples + 0.5)));
    colour = (a << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
    return true;
}

// Picks into the foreground colour. Any failure returns 0 before SetForeColor, so the old colour
// stays.
int CMangaCanvasController::PickColorAt(int x, int y, bool invert) {
    if (!CanPickColorAt(x, y, invert)) return 0;
    // Not null here: CanPickColorAt refuses when there is no engine.
    CMangaEngine* e = frame.GetEngine();
    // Source 1 is the current layer and 0 the composite; invert swaps them. Reference 1 reads the
    // layer, and reference 1 with invert reads the composite.
    const int source = (toolSettings->spoitReference == 1) != invert ? 1 : 0;
    uint32_t colour = 0;
    if (source == 0) {
        if (!SampleColorAt(colour, x, y)) return 0;
    } else {
        const CMangaLayer* layer = e->GetLayer(e->GetLayers()->GetCurrent());
        const int r = std::max(0, std::min(toolSettings->spoitAveraging, 64));
        if (!layer || !layer->SampleColor(x, y, colour, r, toolSettings->spoitTransparent != 0))
            return 0;
    }
    toolSettings->SetForeColor(colour);
    return kRefreshColorChange;
}

// Makes the first layer found at the point current, or with toggle takes it out of a multiple
// selection. layerPicked records for the tools whether the press hit a layer.
int CMangaCanvasController::PickLayerAt(int x, int y, bool toggle) {
    std::vector<int32_t> candidates;
    GetLayersAt(candidates, x, y);
    // Animation frames limit the candidates once frame picking is wired to the tool options.
    if (candidates.empty()) {
        // A miss leaves the current layer and the selection alone and only clears the flag.
        layerPicked = false;
        return 0;
    }
    CMangaEngine* e = frame.GetEngine();
    BeginBusy();
    const int32_t first = candidates.front();
    CMangaObjectList* layers = e->GetLayers();
    // A pending edit is finished while its own layer is still current; picking the layer that is
    // already current leaves the edit running.
    if (first != layers->GetCurrent()) CommitPendingEdit();
    // Toggle removes a layer only while another stays selected, so the selection cannot become
    // empty. With layers 2 and 5 selected, toggling 5 leaves 2; toggling 2 after that just makes
    // it the active layer.
    if (toggle && layers->IsSelected(first) && layers->GetSelectedIndices().size() > 1) {
        layers->SetSelected(first, false);
        // The layer taken out may have been the current one, so the selection is put in order
        // after the removal.
        layers->FixSelection();
    } else {
        e->SetActiveLayer(first);
    }
    layerPicked = true;
    // Comic materials and vector shapes under the point are chosen by the object tools.
    EndBusy();
    return kRefreshLayerPick;
}

int CMangaCanvasController::PickLayerAtPoint(double x, double y, bool toggle) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    return PickLayerAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), toggle);
}

void CMangaCanvasController::GetLayersAt(std::vector<int32_t>& out, int x, int y) const {
    // Cleared before any test, so a point off the document yields an empty list, which PickLayerAt
    // takes as a miss, and not the caller's old contents.
    out.clear();
    const CMangaEngine* e = frame.GetEngine();
    if (!e || x < 0 || y < 0 || x >= e->GetWidth() || y >= e->GetHeight()) return;
    e->PickLayersAt(x, y, toolSettings->pathIgnoreDraft != 0, out);
}

namespace {

// The rendered text block of a text layer, in document pixels.
TRect TextLayerRect(const CMangaLayer& layer) {
    TRect r = layer.GetText().GetRect(layer.GetImage32());
    // The block is measured in the layer's image and must be shifted by the layer offset: a block
    // at (10, 5) in a layer at (100, -20) lies at (110, -15) in the document.
    r.x += layer.GetOffsetX();
    r.y += layer.GetOffsetY();
    return r;
}

}  // namespace

bool CMangaCanvasController::PickTextTarget(int32_t& layer) const {
    const TPoint2 at = dispatcher->Pointer().doc;
    return TextLayerAt(at.x, at.y, layer);
}

// Finds the text layer to edit at a point. The current layer is tried first, so it wins where text
// blocks overlap; the others follow in index order and the first hit is taken. The output is -1
// whenever the answer is false.
bool CMangaCanvasController::TextLayerAt(double x, double y, int32_t& layer) const {
    layer = -1;
    const CMangaEngine* e = frame.GetEngine();
    if (!e || !toolState->IsText() || IsFreeTransformActive() || IsKeyHeld(kVkSpace) ||
        IsKeyHeld(kVkNonConvert))
        return false;
    // Only a text layer that is visible and unlocked, counting the folders it sits in, can be hit.
    // An index without a layer is a miss, so the current index needs no check before the call.
    const auto hit = [&](int index) {
        const CMangaLayer* l = e->GetLayer(index);
        if (!l || !l->IsText() || !e->IsVisibleInTree(index) || e->IsLockedInTree(index))
            return false;
        const TRect r = TextLayerRect(*l);
        // The right and bottom edges are outside: a block at x 10 with width 20 covers 10 up to
        // but not including 30. Adding as double keeps a far-off block from overflowing int.
        return x >= r.x && y >= r.y && x < double(r.x) + r.w && y < double(r.y) + r.h;
    };
    const int current = e->GetLayers()->GetCurrent();
    if (hit(current)) {
        layer = current;
        return true;
    }
    for (int i = 0; i < e->GetLayers()->GetCount(); ++i) {
        // The frame test applies to the other layers only; the current layer above is accepted
        // without it.
        if (!e->IsInActiveOrBaseFrame(i) || !hit(i)) continue;
        layer = i;
        return true;
    }
    return false;
}

// Answers whether a click here starts a new text: the text tool with no key held, a layer that
// accepts text, and no existing text under the point, either as an object or as a layer.
bool CMangaCanvasController::CanAddTextAt(int x, int y) const {
    if (!toolState->IsText() || !keys.IsEmpty() || IsFreeTransformActive()) return false;
    if (!CanUseTextTool(true, -1)) return false;
    // A click on a text object of the current vector layer is meant for that object.
    const CMangaEngine* e = frame.GetEngine();
    const CMangaLayer* current = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
    if (current && current->IsVector()) {
        const CShapeList& list = current->GetVectorList().GetList();
        for (int32_t j = 0; j < list.GetCount(); ++j) {
            const CShapeObject* o = list.GetItem(j);
            // Hidden objects and shapes of other kinds do not block a new text placed over them.
            if (!o || !o->style.visible || o->GetKind() != kShapeText) continue;
            const TRectD b = o->GetBoundsInt();
            if (x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h) return false;
        }
    }
    int32_t layer = -1;
    // Only the yes or no matters here; the layer index found is not used.
    return !TextLayerAt(x, y, layer);
}

// Comic materials are picked by the material tools, which come with their own issue; until
// then nothing is found. Vector shapes are picked in vector_edit.cpp.
int32_t CMangaCanvasController::MaterialAtPointer() const {
    return -1;
}

// Finds the snap curve point to grab while Ctrl is held, as an index into the points, or -1.
// Distances are taken on the screen, so the reach stays 8 view pixels at every zoom.
int32_t CMangaCanvasController::CurvePointAtPointer() const {
    if (!snapState->IsCurve() || snapState->editing || snapState->editFlag ||
        !IsKeyHeld(kVkControl))
        return -1;
    double px = 0.0, py = 0.0;
    canvasView->DocumentToScreen(snapState->cursor.x, snapState->cursor.y, px, py);
    int32_t best = -1;
    // Starting from the limit makes one comparison serve both as the range test and as the search
    // for the nearest. On a tie the earlier point stays: distances 6, 4 and 4 choose index 1.
    double bestDistance = kCurvePointPixels;
    for (size_t i = 0; i < snapState->points.size(); ++i) {
        double sx = 0.0, sy = 0.0;
        canvasView->DocumentToScreen(snapState->points[i].x, snapState->points[i].y, sx, sy);
        const double d = std::hypot(sx - px, sy - py);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

// --- Predicates ------------------------------------------------------------------------------

bool CMangaCanvasController::CanDrawOnLayer() const {
    // The question concerns the layer and not a place, so the context is built without a point and
    // the selection is not read.
    return dispatcher->CanDrawOnLayer(OwnerContext());
}

// With newText the current layer is judged and hitLayer is ignored; otherwise hitLayer is the text
// to be edited.
bool CMangaCanvasController::CanUseTextTool(bool newText, int32_t hitLayer) const {
    // Button 4 is the middle button, and while it is pressed the text tool is off.
    if (IsFreeTransformActive() || dispatcher->PressedButton() == 4) return false;
    // This answer comes before the layer tests, so with the select tool active even a locked or
    // missing layer does not refuse.
    if (settings->selectToolActive) return true;
    const CMangaEngine* e = frame.GetEngine();
    if (!e) return false;
    const int index = newText ? e->GetLayers()->GetCurrent() : hitLayer;
    const CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return false;
    // A new text on a raster or other non-vector layer needs the engine's editable test. A new
    // text on a vector layer, or an existing text, needs only a visible and unlocked layer.
    if (newText && !layer->IsVector()) {
        if (!e->IsActiveEditable(false, true)) return false;
    } else if (!e->IsVisibleInTree(index) || e->IsLockedInTree(index)) {
        return false;
    }
    return !dispatcher->RightButtonPicks();
}

bool CMangaCanvasController::CanUseSelectionTools() const {
    return dispatcher->CanUseSelectionTools(OwnerContext());
}

bool CMangaCanvasController::CanUseShapeOnLayer() const {
    const CMangaEngine* e = frame.GetEngine();
    const CMangaLayer* layer = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
    if (!layer) return false;
    // The only refusal with a layer present is a vector layer in a transformed view together with
    // one of the three fill shapes.
    if (!layer->IsVector() || !canvasView->GetParam()->IsTransformed()) return true;
    return !(toolState->IsFillShape0() || toolState->IsFillShape1() || toolState->IsFillShape2());
}

bool CMangaCanvasController::IsInDocument(double x, double y) const {
    const CMangaEngine* e = frame.GetEngine();
    // A coordinate that is not a number fails these comparisons and an infinite one fails one of
    // them, so no separate test is needed.
    return e && x >= 0.0 && y >= 0.0 && x < e->GetWidth() && y < e->GetHeight();
}

bool CMangaCanvasController::IsPointerInDocument() const {
    const TPoint2 at = dispatcher->Pointer().doc;
    return IsInDocument(at.x, at.y);
}

bool CMangaCanvasController::IsPointerInSelection() const {
    const TPoint2 at = dispatcher->Pointer().doc;
    return IsSelectedAt(at.x, at.y);
}

bool CMangaCanvasController::IsSelectedAt(double px, double py) const {
    const CMangaEngine* e = frame.GetEngine();
    const CMangaSelection* s = e ? e->GetSelection(e->currentSelection) : nullptr;
    // A value above zero is itself something selected: every pointer event asks, so the whole
    // mask is not searched for content first.
    if (!s || !s->mask.tiles || !std::isfinite(px) || !std::isfinite(py)) return false;
    // The range is tested while the values are still double, so only coordinates known to fit are
    // converted to int.
    const double x = std::floor(px), y = std::floor(py);
    if (x < 0 || y < 0 || x >= e->GetWidth() || y >= e->GetHeight()) return false;
    return s->mask.GetPixel(static_cast<int>(x), static_cast<int>(y)) != 0;
}

uint8_t CMangaCanvasController::SelectionValueAtPointer() const {
    const TPoint2 at = dispatcher->Pointer().doc;
    return SelectionValueAt(at.x, at.y);
}

// The strength of the selection at a point, 0 to 255. It differs from IsSelectedAt when nothing is
// selected: there the answer is false, here it is 255.
uint8_t CMangaCanvasController::SelectionValueAt(double px, double py) const {
    const CMangaEngine* e = frame.GetEngine();
    const CMangaSelection* s = e ? e->GetSelection(e->currentSelection) : nullptr;
    // Without a selection everything counts as fully selected, even points off the document, so
    // this must precede the position tests. With a selection, the outside is 0.
    if (!s || !s->IsSelected()) return 255;
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    const int x = static_cast<int>(std::floor(px));
    const int y = static_cast<int>(std::floor(py));
    if (x < 0 || y < 0 || x >= e->GetWidth() || y >= e->GetHeight()) return 0;
    return static_cast<uint8_t>(s->mask.GetPixel(x, y));
}

bool CMangaCanvasController::IsPenActive() const {
    return penInput && penInput->tabletSeen && penInput->inProximity;
}

bool CMangaCanvasController::IsSubpixelStroke() const {
    // The sub-pixel stroke option is not among the tool options yet: strokes are whole-pixel.
    return false;
}

bool CMangaCanvasController::HasPendingEdit() const {
    return dispatcher->HasPendingMove() || IsFreeTransformActive();
}

int CMangaCanvasController::SelectCombineMode() const {
    int m = selectCombineOption;
    // A held chord overrides the option button only while it is held: with option 1 and the
    // subtract chord the result is 2, and 1 again on release. Intersect is tested first and wins
    // if more than one chord matches.
    if (keys.IsIntersectChord())
        m = 3;
    else if (keys.IsSubtractChord())
        m = 2;
    else if (keys.IsAddChord())
        m = 1;
    return m;
}

double CMangaCanvasController::DragDeltaX() const {
    // Zero unless the gesture moves the selection, so callers can add the delta at any time. A
    // press at x 40 with the pointer at 55.5 gives 15.5 document pixels.
    if (!dispatcher->MovesSelection()) return 0.0;
    const TToolPointer p = dispatcher->Pointer();
    return p.doc.x - p.pressDoc.x;
}

double CMangaCanvasController::DragDeltaY() const {
    if (!dispatcher->MovesSelection()) return 0.0;
    const TToolPointer p = dispatcher->Pointer();
    return p.doc.y - p.pressDoc.y;
}

// --- Status texts ----------------------------------------------------------------------------
// The full status strings come with the status bar; these keep the position and the colour.
// Each text is built outside the lock and swapped in, so a reader holds the lock only for a copy.

namespace {

std::wstring PositionText(double x, double y) {
    // The prefix is needed, since the plain name would find this two-argument helper first.
    return neet::PositionText(x, y, false);
}

// The current layer's value at the document point, read with the eyedropper's radius.
TStatusLayerValue LayerValueAt(const CMangaLayer& layer, int x, int y, int radius) {
    TStatusLayerValue v;
    v.name = layer.GetName();
    // The image is read in layer coordinates: document point (120, 50) in a layer at offset (100,
    // 60) is pixel (20, -10).
    const int lx = x - layer.GetOffsetX(), ly = y - layer.GetOffsetY();
    if (layer.Is64bpp()) {
        v.depth = 64;
        ReadAveragedPixel64(layer.GetImage64(), v.value, lx, ly, radius);
    } else if (layer.Is32bpp()) {
        uint32_t p = 0;
        ReadAveragedPixel32(layer.GetImage32(), p, lx, ly, radius);
        v.depth = 32;
        v.value = p;
    } else if (layer.Is8bpp()) {
        uint8_t p = 0;
        ReadAveragedPixel8(layer.GetImage8(), p, lx, ly, radius);
        v.depth = 8;
        v.value = p;
    } else if (layer.Is1bpp()) {
        uint8_t p = 0;
        ReadAveragedPixel1(layer.GetImage1(), p, lx, ly, radius);
        v.depth = 1;
        v.value = p;
    }
    // The mask has an offset of its own, so its position is worked out from the document point
    // again and not from lx and ly.
    if (const CMangaLayerMask* mask = layer.GetMask()) {
        v.hasMask = true;
        ReadAveragedPixel16(mask->image, v.mask, x - mask->GetOffsetX(), y - mask->GetOffsetY(),
                            radius);
    }
    return v;
}

}  // namespace

std::wstring CMangaCanvasController::GetStatusText() const {
    std::lock_guard<std::mutex> lock(statusMutex);
    return statusText;
}

std::wstring CMangaCanvasController::GetColorText() const {
    std::lock_guard<std::mutex> lock(statusMutex);
    return colorText;
}

TToolHintState CMangaCanvasController::GetToolHintState() const {
    std::lock_guard<std::mutex> lock(statusMutex);
    return hintState;
}

// Collects what the tool hint depends on into one plain value that the window can copy. Without a
// layer only hasLayer is set and the rest keeps its defaults.
TToolHintState CMangaCanvasController::CurrentToolHintState() const {
    TToolHintState s;
    const CMangaEngine* e = frame.GetEngine();
    const CMangaLayer* layer = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
    s.hasLayer = layer != nullptr;
    if (!layer || !toolState) return s;
    s.tool = toolState->tool;
    // Each of these tools keeps its sub-mode in a field of its own; for other tools subMode keeps
    // its default.
    switch (toolState->tool) {
        case kToolBrush:
            s.subMode = toolState->brushMode;
            break;
        case kToolFill:
            s.subMode = toolState->fillMode;
            break;
        case kToolOperation:
            s.subMode = toolState->operationMode;
            break;
        case kToolSelect:
            s.subMode = toolState->selectMode;
            break;
        case kToolMove:
            s.subMode = toolState->moveMode;
            break;
        case kToolView:
            s.subMode = toolState->viewMode;
            break;
        default:
            break;
    }
    s.blockReason = brushTool ? brushTool->GetBlockReason() : 0;
    if (const CBrushInfo* brush = toolSettings ? toolSettings->GetCurrentBrush() : nullptr) {
        s.brushKind = brush->kind;
        s.opaqueEdge = brush->IsOpaqueEdge();
        s.scriptBasePoint = brush->GetScriptParams().GetUseBase(brush->kind);
    }
    // 1 stands for Space with Ctrl, 2 for Space with Ctrl and Alt, and 0 for neither.
    s.chord = keys.IsChordSpaceCtrl() ? 1 : keys.IsChordSpaceCtrlAlt() ? 2 : 0;
    s.zoomDir = settings ? settings->zoomDir : 0;
    if (snapState) {
        s.snapEditing = snapState->editing;
        s.snapKind = snapState->kind;
        s.curveClosed = snapState->ellipse;
        s.curveHasPoint = !snapState->points.empty();
    }
    s.layerLocked = layer->GetLocked() != 0;
    const CTransform* transform = canvasView ? canvasView->GetTransform() : nullptr;
    s.transforming = transform && transform->inProgress;
    return s;
}

void CMangaCanvasController::UpdateStatusText() {
    UpdateStatusText(dispatcher->Pointer());
}

void CMangaCanvasController::UpdateStatusText(const TToolPointer& pointer) {
    // During a stroke the position, the hint and the colour text all stay as they were.
    if (IsStroking()) return;
    // Brush cursors show where the pen is; the fill and selection tools where a box corner goes.
    const bool raw = toolState && (toolState->UsesBrushCursor() || toolState->IsDotBrush());
    const bool nearest = toolState && (toolState->tool == 1 || toolState->tool == 5);
    std::wstring text = raw ? neet::PositionText(pointer.doc.x, pointer.doc.y, false)
                            : neet::PositionText(pointer.snap.x, pointer.snap.y, nearest);
    // The hint is worked out before the lock is taken, so the window never waits for it.
    TToolHintState hint = CurrentToolHintState();
    // Declared before the lock and so destroyed after it: the old strings swapped into these
    // locals are freed once the mutex is released. The empty string also clears the colour text,
    // so plain moves drop a colour shown earlier.
    std::wstring noColour;
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText.swap(text);
    hintState = hint;
    colorText.swap(noColour);
}

void CMangaCanvasController::UpdatePickStatus(const TToolPointer& pointer) {
    // Must come first, because it empties the colour text that is set at the end.
    UpdateStatusText(pointer);
    uint32_t colour = 0;
    std::wstring text;
    const int x = static_cast<int>(std::floor(pointer.doc.x));
    const int y = static_cast<int>(std::floor(pointer.doc.y));
    // The first test also guards the second, as SampleColorAt does no bounds check at radius 0. If
    // either fails, the empty text is swapped in and no old colour stays on show.
    if (CanPickColorAtPoint(pointer.doc, false) && SampleColorAt(colour, x, y)) {
        const int radius = std::max(0, std::min(toolSettings->spoitAveraging, 64));
        const CMangaEngine* e = frame.GetEngine();
        const CMangaLayer* layer = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
        text = ColorText(colour, layer ? LayerValueAt(*layer, x, y, radius) : TStatusLayerValue(),
                         radius > 0, std::wstring());
    }
    std::lock_guard<std::mutex> lock(statusMutex);
    colorText.swap(text);
}

void CMangaCanvasController::UpdateShapeStatus() {
    if (!shapePoints.empty()) UpdateStatusText();
}

void CMangaCanvasController::UpdateDistanceStatus() {
    // During a stroke the position stays as it was, as with the plain position text.
    const TToolPointer p = dispatcher->Pointer();
    // GetStatusText locks statusMutex itself, and that mutex is not recursive, so this must happen
    // before the lock below is taken.
    std::wstring text = IsStroking() ? GetStatusText() : PositionText(p.doc.x, p.doc.y);
    // Distance from the press in document pixels, rounded: a press at (10, 10) and a pointer at
    // (13, 14) append " 5px".
    const double d = std::hypot(p.doc.x - p.pressDoc.x, p.doc.y - p.pressDoc.y);
    text += L" " + std::to_wstring(static_cast<int>(std::round(d))) + L"px";
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText.swap(text);
}

void CMangaCanvasController::ClearStatusText() {
    // Swapped out like the other texts, so the old strings are freed after the lock ends. The hint
    // state is not touched.
    std::wstring status, colour;
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText.swap(status);
    colorText.swap(colour);
}

// --- Call-backs of the tools -----------------------------------------------------------------

bool CMangaCanvasController::SetRulerEllipseFromDrag(const TPoint2& press, const TPoint2& pointer,
                                                     bool check) {
    // The old curve goes before the size is checked, so a refused box leaves the ruler without
    // points.
    snapState->points.clear();
    const double cx = (press.x + pointer.x) * 0.5;
    const double cy = (press.y + pointer.y) * 0.5;
    const double rx = pointer.x - cx;
    const double ry = pointer.y - cy;
    // The test is on the product of the half extents. A box of 6 by 6 gives 3 * 3 = 9 and is
    // refused, 10 by 4 gives 10 and passes, and a thin 100 by 1 passes with 25.
    if (check && std::fabs(rx) * std::fabs(ry) <= kMinRulerEllipse) return false;
    return snapState->MakeEllipseCurve(cx, cy, rx, ry);
}

// Blends a full-width row and a full-height column of red into the screen copy and queues that
// copy for display; the document itself is not changed.
void CMangaCanvasController::DrawBaseCross(const TToolPointer& pointer) {
    CImageViewWin32* copy = canvasView->GetScreenCopy();
    CImageViewWin32* screen = canvasView->GetScreenImage();
    if (!copy || !screen) return;
    canvasView->SaveScreenCopy();
    const int w = copy->Width(), h = copy->Height();
    const int px = static_cast<int>(pointer.view.x), py = static_cast<int>(pointer.view.y);
    auto blend = [&](int x, int y) {
        // Pixels outside the copy are dropped here, so a pointer beyond the edge simply loses its
        // row or column.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint32_t* p = copy->PixelPtr(x, y);
        if (!p) return;
        const uint32_t c = *p;
        // Mixes about half and half and rounds: white 0xFFFFFFFF becomes 0xFFFF7F7F and black
        // 0xFF000000 becomes 0xFF800000. The cross therefore shows on both, and the alpha is kept.
        auto mix = [](uint32_t a, uint32_t b) { return (a * 127 + b * 128 + 127) / 255; };
        const uint32_t r = mix((c >> 16) & 0xFF, 0xFF);
        const uint32_t g = mix((c >> 8) & 0xFF, 0);
        const uint32_t b = mix(c & 0xFF, 0);
        *p = (c & 0xFF000000u) | (r << 16) | (g << 8) | b;
    };
    {
        // The window may be painting from the copy.
        std::lock_guard<std::mutex> lock(canvasView->ScreenMutex());
        for (int x = 0; x < w; ++x) blend(x, py);
        // The crossing pixel was already blended by the row; a second blend would make it redder
        // than the rest.
        for (int y = 0; y < h; ++y)
            if (y != py) blend(px, y);
    }
    canvasView->AddPendingImage(copy);
}

// Called as a stroke begins: decides whether its coverage joins that of the strokes before it.
// Without Ctrl the latch drops and the coverage buffer is reset, so the stroke starts fresh.
bool CMangaCanvasController::BeginCtrlLatch() {
    const bool ctrl = IsKeyHeld(kVkControl);
    if (!ctrl) {
        ctrlLatch = false;
        if (CMangaEngine* e = frame.GetEngine()) e->brushWork.ResetAux8();
    }
    // Opaque edge brushes keep their coverage while Ctrl is held across strokes.
    const CBrushInfo* brush = toolSettings->GetCurrentBrush();
    // Only an edge brush sets the latch; with another brush and Ctrl held it keeps the value it
    // had.
    if (brush->IsEdgeKind()) ctrlLatch = ctrl;
    return ctrlLatch;
}

bool CMangaCanvasController::EndCtrlLatch() {
    CMangaEngine* e = frame.GetEngine();
    if (!e) return ctrlLatch;
    // The coverage survives only when the stroke was latched and Ctrl is still down, ready for the
    // next stroke. The latch itself is left for BeginCtrlLatch to decide again.
    if (!(ctrlLatch && IsKeyHeld(kVkControl))) e->brushWork.ResetAux8();
    return ctrlLatch;
}

// Turns the collected points into a fill, a selection or a brush stroke, whichever the current
// tool calls for, then clears the collection and the outline on screen. The fill family is tested
// first, and a tool that matches no branch only gets the clean-up.
int CMangaCanvasController::FinishShape(const std::vector<TPoint2>& points, bool selectionMove) {
    // An empty lasso goes on, because a lasso with too few points clears the selection; for the
    // other tools no points means nothing to do.
    if (!toolState->IsLasso() && points.empty()) return 0;
    BeginBusy();
    if (toolState->IsFillFamily()) {
        FillShape(toolState->fillMode, points);
    } else if (toolState->IsSelectShape3() || toolState->IsLasso()) {
        const int combine = SelectCombineMode();
        // When the gesture moved the selection, the points are discarded without a selection
        // command, but the clean-up below still runs.
        if (!selectionMove) {
            std::vector<TPoint2> outline = points;
            if (toolState->IsSelectShape3())
                frame.SelectPolygon(outline, combine, toolSettings->selectRounding != 0);
            else if (outline.size() >= 3)
                frame.SelectLasso(outline, combine);
            else
                SelectClear();
        }
    } else if (toolState->IsBrushFamily()) {
        const int32_t shape = toolSettings->shapeMode;
        // Shape modes 3 and 8 are closed, 7 and 8 are curves: 3 is a closed outline, 7 an open
        // curve, 8 a closed curve, and other values an open line.
        BrushShape(points, shape == 3 || shape == 8, shape == 7 || shape == 8);
    }
    // Emptied only after the commands have run, since a caller may pass shapePoints itself as the
    // points.
    shapePoints.clear();
    FullUpdate();
    GetOutlineSegments().Clear();
    EndBusy();
    return kRefreshShapeFinish;
}

// The fill shapes, the bucket, the gradient, the lasso fill, the magic wand and the brush along
// a shape are commands of the tools layer above; each records its own step. Without its entry in
// the hook table nothing is changed or recorded.
TToolCommandHooks& ToolCommandHooks() {
    // Built on first use, so entries can be registered from another file's static initialisers
    // whatever order those run in.
    static TToolCommandHooks hooks;
    return hooks;
}

// Like the other hook commands below, returns the hook's answer, or 0 when no hook is registered,
// which callers see as nothing to refresh.
int CMangaCanvasController::FillShape(int32_t fillMode, const std::vector<TPoint2>& points) {
    const auto& hook = ToolCommandHooks().fillShape;
    return hook ? hook(*this, fillMode, points) : 0;
}

int CMangaCanvasController::FillBucket(int x, int y) {
    const auto& hook = ToolCommandHooks().fillBucket;
    return hook ? hook(*this, x, y) : 0;
}

int CMangaCanvasController::FillBucketDrag(const std::vector<TPoint2>& points, bool ctrlHeld) {
    const auto& hook = ToolCommandHooks().fillBucketDrag;
    return hook ? hook(*this, points, ctrlHeld) : 0;
}

int CMangaCanvasController::SelectAuto(int x, int y, int combine) {
    const auto& hook = ToolCommandHooks().selectAuto;
    return hook ? hook(*this, x, y, combine) : 0;
}

int CMangaCanvasController::DrawGradient(double x0, double y0, double x1, double y1) {
    const auto& hook = ToolCommandHooks().drawGradient;
    return hook ? hook(*this, x0, y0, x1, y1) : 0;
}

int CMangaCanvasController::DividePanel(int x0, int y0, int x1, int y1, bool ctrl) {
    // When the frame command reports no cut, there is nothing new to show and the redraw is
    // skipped.
    if (!frame.DivideFrameByLine(x0, y0, x1, y1, ctrl)) return 0;
    // The tool's refresh redraws the panels and the navigator but not the view: the cut frames
    // show on the canvas at once, not at the next zoom.
    FullUpdate();
    return 1;
}

int CMangaCanvasController::BrushShape(const std::vector<TPoint2>& points, bool closed, bool curve,
                                       bool taper) {
    const auto& hook = ToolCommandHooks().brushShape;
    return hook ? hook(*this, points, closed, curve, taper) : 0;
}

// --- The engine's commands as the dispatcher asks them ---------------------------------------

void CMangaCanvasController::BeginLayerMove(bool axisConstrained) {
    CMangaEngine* e = frame.GetEngine();
    if (!e) return;
    // Both settings go to the engine at the start of the move, before the drag steps arrive
    // through DragLayers.
    e->SetAxisConstrained(axisConstrained);
    e->CaptureModifierKeys();
}

void CMangaCanvasController::SelectRect(double x, double y, double w, double h, double shapeWidth,
                                        double shapeHeight, int mode) {
    frame.SelectRect(x, y, w, h, shapeWidth, shapeHeight, mode);
}

void CMangaCanvasController::SelectEllipse(double x, double y, double w, double h,
                                           double shapeWidth, double shapeHeight, int mode) {
    frame.SelectEllipse(x, y, w, h, shapeWidth, shapeHeight, mode);
}

void CMangaCanvasController::SelectSuperEllipse(double x, double y, double w, double h,
                                                double shapeWidth, double shapeHeight,
                                                double exponent, int mode) {
    frame.SelectSuperEllipse(x, y, w, h, shapeWidth, shapeHeight, exponent, mode);
}

void CMangaCanvasController::SelectMove(int dx, int dy) {
    frame.SelectMove(dx, dy);
}

void CMangaCanvasController::SelectClear() {
    frame.SelectClear();
}

void CMangaCanvasController::DragLayers(double dx, double dy, bool set) {
    frame.DragLayers(dx, dy, set);
}

int CMangaCanvasController::CommitMove(bool snap) {
    // The frame's answer is handed back, so the caller learns the outcome of the commit; the drag
    // and clear commands around it report nothing.
    return frame.CommitMove(snap);
}

void CMangaCanvasController::ClearPendingMoves() {
    frame.ClearPendingMoves();
}

}  // namespace neet
