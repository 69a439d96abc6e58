// The view commands. Every zoom takes its anchor first, holds it inside the document, changes the
// zoom and scrolls the anchor back to where it was on screen.
#include "canvas/view/view_commands.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/rect.h"
#include "base/system/wait_cursor.h"
#include "canvas/overlay/rulers.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/selection/selection.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Turns user requests to zoom, scroll, rotate, mirror and resize into changes of the view's
// parameters, and draws the moving selection outline. The functions keep no state: the result
// stays in the view and its parameter object, and most commands end by asking the view for a
// redraw. That request comes last because it draws from the parameters as they then stand.
// ZoomToFit and ResizeView make no update call themselves, so their callers have to. Non-finite
// scroll targets and angles are dropped before anything changes.
constexpr double kTwoPi = CMangaViewParam::kTwoPi;

// A point outside the document zooms about the nearest edge point instead, so the document
// cannot slide out of sight.
void ClampToDocument(const CMangaView& view, double& x, double& y) {
    // The far edges are included, so x may equal f.dw. An x of -50 becomes 0.
    const TViewFrame f = view.Frame();
    x = std::clamp(x, 0.0, f.dw);
    y = std::clamp(y, 0.0, f.dh);
}

void CenterAnchor(const CMangaView& view, double& x, double& y) {
    view.GetCenterInDocument(x, y);
    ClampToDocument(view, x, y);
}

void PointerAnchor(const CMangaView& view, int vx, int vy, double& x, double& y) {
    view.ScreenToDocument(vx, vy, x, y);
    ClampToDocument(view, x, y);
}

// An anchor that had to be clamped is not where the view centre was, so the step also scrolls:
// with the centre at x = -50, the document's left edge ends up in the middle of the view.
void StepAtCenter(CMangaView& view, bool in) {
    double x = 0, y = 0;
    CenterAnchor(view, x, y);
    in ? view.GetParam()->ZoomInStep() : view.GetParam()->ZoomOutStep();
    view.CenterOn(x, y);
    view.UpdateAll();
}

void StepAt(CMangaView& view, int vx, int vy, bool in) {
    double x = 0, y = 0;
    // The document point must be read before the zoom step, since the same view pixel maps to
    // another point afterwards.
    PointerAnchor(view, vx, vy, x, y);
    in ? view.GetParam()->ZoomInStep() : view.GetParam()->ZoomOutStep();
    view.PlaceDocumentPoint(x, y, vx, vy);
    view.UpdateAll();
}

}  // namespace

// Returns false, with nothing changed, when the space left beside the rulers is below
// kFitMinViewSide on either side.
bool ZoomToFit(CMangaView& view) {
    const bool rulers = view.Settings().rulerShown;
    int availableW = view.GetWidth(), availableH = view.GetHeight();
    if (rulers) {
        availableW -= RulerLeftWidth();
        availableH -= RulerTopHeight();
    }
    if (availableW < kFitMinViewSide || availableH < kFitMinViewSide) return false;
    const TViewFrame f = view.Frame();
    double extentW = f.dw, extentH = f.dh;
    CMangaViewParam* param = view.GetParam();
    if (param->GetAngle() != 0.0) {
        double ew = 0, eh = 0;
        TRect(0, 0, int(f.dw), int(f.dh)).RotatedExtent(param->GetAngle(), ew, eh);
        // The turned corners land between pixels; one more keeps them on screen.
        extentW = int(ew + 1.0);
        extentH = int(eh + 1.0);
    }
    // The tighter side decides, and the factor leaves a one percent margin. An unturned 2000 x
    // 1000 document in 1000 x 800 free pixels gives 0.99 * min(0.5, 0.8) = 0.495.
    param->SetZoom(0.99 * std::min(availableW / extentW, availableH / extentH));
    view.CenterDocument();
    // Centring uses the whole view, so half of each ruler strip is added to move the document to
    // the middle of the uncovered part.
    if (rulers) param->ScrollBy(RulerLeftWidth() / 2, RulerTopHeight() / 2);
    return true;
}

void ZoomIn(CMangaView& view) {
    StepAtCenter(view, true);
}

void ZoomOut(CMangaView& view) {
    StepAtCenter(view, false);
}

void ZoomInAt(CMangaView& view, int x, int y) {
    StepAt(view, x, y, true);
}

void ZoomOutAt(CMangaView& view, int x, int y) {
    StepAt(view, x, y, false);
}

// A negative delta zooms in. A full notch of 120 or more takes the fixed zoom step, while smaller
// deltas scale the zoom smoothly about the pointer.
void WheelZoom(CMangaView& view, int x, int y, int delta) {
    delta = std::clamp(delta, -120, 120);
    if (delta == -120) return ZoomInAt(view, x, y);
    if (delta == 120) return ZoomOutAt(view, x, y);
    double ax = 0, ay = 0;
    PointerAnchor(view, x, y, ax, ay);
    const int sensitivity =
        std::clamp(view.Settings().wheelSmoothSens, kWheelSmoothSensMin, kWheelSmoothSensMax);
    const double r = sensitivity / 100.0;
    const double d = delta / 120.0;
    // Zooming out runs at half the speed of zooming in, and one event never takes the zoom
    // below a hundredth of what it was.
    const double factor = delta < 0 ? 1.0 - d * r : 1.0 - std::min(d * 0.5 * r, 0.99);
    CMangaViewParam* param = view.GetParam();
    param->SetZoom(param->GetZoom() * factor);
    view.PlaceDocumentPoint(ax, ay, x, y);
    view.UpdateAll();
}

void SetZoomAtCenter(CMangaView& view, double zoom) {
    if (std::isnan(zoom)) return;
    double x = 0, y = 0;
    CenterAnchor(view, x, y);
    view.GetParam()->SetZoom(zoom);
    view.CenterOn(x, y);
    view.UpdateAll();
}

void ScrollToCenter(CMangaView& view, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    view.CenterOn(x, y);
    view.UpdateAll();
}

// Unlike the zoom anchors, the point is not held inside the document. The redraw is the
// interactive one, as for a view being dragged.
void ScrollPointTo(CMangaView& view, double x, double y, int viewX, int viewY) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    view.PlaceDocumentPoint(x, y, viewX, viewY);
    view.UpdateInteractive();
}

void SetRotation(CMangaView& view, double angle) {
    if (!std::isfinite(angle)) return;
    // At most one turn is added or taken off, so inputs from -2π to just below 4π land in [0, 2π).
    // The order matters: a tiny negative angle can round to exactly 2π when the turn is added, and
    // the second test then makes it 0.
    if (angle < 0) angle += kTwoPi;
    if (angle >= kTwoPi) angle -= kTwoPi;
    view.GetParam()->SetAngle(angle);
    view.UpdateAll();
}

void ToggleFlipX(CMangaView& view) {
    CMangaViewParam* param = view.GetParam();
    param->SetFlipX(!param->IsFlippedX());
    view.UpdateAll();
}

void ResetRotationAndFlip(CMangaView& view) {
    CMangaViewParam* param = view.GetParam();
    param->SetAngle(0.0);
    param->SetFlipX(false);
    view.UpdateAll();
}

// False without a screen image or for a size SetSize refuses. The work image takes the new size
// only at the next full update.
bool ResizeView(CMangaView& view, int width, int height) {
    if (!view.GetScreenImage()) return false;
    return view.SetSize(width, height);
}

// Returns true only when the outline was drawn. The force flag overrides just the highlight mode
// test; a hidden outline setting, an empty selection, an unapplied transform in progress or an
// active select tool still stops it.
bool DrawSelectionAnts(CMangaView& view, int phase, int docX, int docY, bool force) {
    const CMangaSettings& settings = view.Settings();
    CMangaEngine* engine = view.GetEngine();
    if (!settings.selectionAntsShown || !engine) return false;
    CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    if (!selection || !selection->IsSelected()) return false;
    const CTransform* transform = view.GetTransform();
    if (transform && transform->inProgress && !transform->applied) return false;
    if (settings.selectToolActive) return false;
    const int mode = settings.selectHighlight;
    if (mode != 1 && mode != 3 && !force) return false;

    double sx = 0, sy = 0;
    view.DocumentToScreen(docX, docY, sx, sy);
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    const double limit = CMangaViewParam::kMaxScroll;
    // Clamping comes before the conversion because a double outside the int range has no defined
    // int value. Floor keeps the rounding even across zero: -0.5 becomes -1, not 0.
    const int px = int(std::floor(std::clamp(sx, -limit, limit)));
    const int py = int(std::floor(std::clamp(sy, -limit, limit)));

    int left = 0, top = 0;
    if (settings.rulerShown) {
        left = RulerLeftWidth();
        top = RulerTopHeight();
    }
    const CMangaViewParam* param = view.GetParam();
    CMangaSelectionOutline& outline = selection->outline;
    const double zoom = param->GetZoom();
    // Tracing a level the first time can take a while on a large selection.
    const bool slow = outline.PickLevel(zoom);
    TCursorHandle cursor;
    if (slow) cursor = BeginWaitCursor();
    const bool placed = outline.Prepare(0, 0, -param->GetAngle(), zoom, param->GetFlipX() != 1.0);
    // The wait cursor is ended before the result is tested, so a failed Prepare cannot leave it
    // showing.
    if (slow) EndWaitCursor(cursor);
    if (!placed) return false;
    // Keeps the outline off the ruler strips.
    outline.SetClip(left, top, view.GetWidth() - left, view.GetHeight() - top);
    // The overlays are drawn first so that the outline lies over them.
    view.DrawOverlayFull();
    // Fetching the image also marks the whole overlay as drawn on, so the outline's pixels are
    // blended onto the screen wherever they fall.
    CImage32* overlay = view.GetOverlayImage();
    if (overlay) outline.Draw(*overlay, phase, 0xFFFFFFFFu, 0xFF000000u, px, py);
    view.UpdateFull();
    return true;
}

}  // namespace neet
