// The canvas view: construction, size, mappings, scroll bars, invalidation, update requests and
// the pending-repaint list. The update pipeline itself is in view_update.cpp.
#include "canvas/view/view.h"
#include "canvas/view/view_bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/geometry/symmetry.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/overlay/comic_guide.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/overlay/rulers.h"
#include "canvas/view/transform_footprint.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_renderer.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint.h"
#include "image/tiles/filter_context.h"
#include "image/transform/transform.h"

namespace neet {

// Asks the kernel to back a large pixel buffer with 2 MiB pages, and does nothing on platforms
// without that advice. The result of the call is ignored because the image works the same either
// way.
void AdviseLargePages(CImage32& image) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kPage = uintptr_t(2) << 20;
    if (!image.HasPixels() || image.UsesInlineBuffer()) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(image.pixels);
    const uintptr_t bytes = uintptr_t(image.bytesPerRow) * uintptr_t(image.height);
    // Only whole large pages inside the buffer are advised, so the start is rounded up and the end
    // down. A buffer from 3 MiB to 9 MiB gives 4 MiB to 8 MiB; one too small to hold an aligned
    // page gives an end not beyond the start, and no call is made.
    const uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (start + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)image;
#endif
}

// The helpers receive this view while it is still being built. The images get no size here:
// SetSize gives one to the screen, its copy, the display and the overlay.
CMangaView::CMangaView(CMangaEngine* document)
    : CMangaDocumentView(document),
      param(new CMangaViewParam(this)),
      transform(new CTransform()),
      painter(new CMangaViewPainter(this)),
      renderer(new CMangaViewRenderer(this)),
      layerCache(new CMangaViewLayerCache(this)),
      tileCache(new CMangaViewTileCache(this)),
      footprint(new CTransformFootprint()),
      screen(new CImageViewWin32()),
      screenCopy(new CImageViewWin32()),
      work(new CImage32()),
      display(new CImage32()),
      overlay(new CImage32()) {}

CMangaView::~CMangaView() {
    // The destructor's body runs before the members are destroyed, so the lists are released while
    // the rest of the view still exists.
    if (renderer) renderer->FreeQuadLists();
}

// Falls back to one shared set of defaults, built on first use, so callers can hold the reference
// without testing for missing settings.
const CMangaSettings& CMangaView::Settings() const {
    static const CMangaSettings defaults;
    return settings ? *settings : defaults;
}

// A side outside 1 to kMaxViewSide is refused before anything is touched, so on false the view
// keeps its old size and pictures. The width and height fields change last, after the buffers,
// rulers and tile cache.
bool CMangaView::SetSize(int w, int h) {
    if (w < 1 || h < 1 || w > kMaxViewSide || h > kMaxViewSide) return false;
    CatchUpWork();
    {
        // The screen, its copy and the ink record change under one lock, so a sprite drawn from
        // another thread cannot meet a half-resized set.
        std::lock_guard<std::mutex> lock(screenMutex);
        screen->Resize(w, h);
        screenCopy->Resize(w, h);
        // The whole overlay counts as drawn on, so that the next full overlay pass clears whatever
        // the resized buffer holds.
        overlayInk.assign(1, TRect(0, 0, w, h));
    }
    display->Resize(w, h);
    overlay->Resize(w, h);
    // Follows the resizing because the advice applies to the buffers the images hold now.
    for (CImage32* image : {static_cast<CImage32*>(screen.get()), display.get(), overlay.get()})
        AdviseLargePages(*image);
    ResizeRulers(*painter, w, h);
    tileCache->Resize(w, h);
    width = w;
    height = h;
    return true;
}

// --- Mappings ------------------------------------------------------------------------------------

TViewFrame CMangaView::Frame() const {
    TViewFrame f;
    f.w = width;
    f.h = height;
    // Without a document a 1 x 1 one stands in, so the mappings still have a size above zero to
    // work with.
    f.dw = engine ? engine->GetWidth() : 1;
    f.dh = engine ? engine->GetHeight() : 1;
    return f;
}

// Takes the view's size from the screen image itself instead of the width and height fields, which
// SetSize updates last.
TViewFrame CMangaView::ScreenFrame() const {
    TViewFrame f = Frame();
    f.w = screen->width;
    f.h = screen->height;
    return f;
}

// The choice of mapping must be made by the same test as in DocumentToScreen, or a point taken
// there and back would not return to its place.
void CMangaView::ScreenToDocument(double sx, double sy, double& dx, double& dy) const {
    if (param->IsTransformed())
        param->ScreenToDocumentRotated(ScreenFrame(), sx, sy, dx, dy);
    else
        param->ScreenToDocument(Frame(), sx, sy, dx, dy);
}

// The counterpart of ScreenToDocument. The results are not rounded and may lie outside the view.
void CMangaView::DocumentToScreen(double dx, double dy, double& sx, double& sy) const {
    if (param->IsTransformed())
        param->DocumentToScreenRotated(ScreenFrame(), dx, dy, sx, sy);
    else
        param->DocumentToScreen(Frame(), dx, dy, sx, sy);
}

void CMangaView::GetCenterInDocument(double& x, double& y) const {
    ScreenToDocument(width * 0.5, height * 0.5, x, y);
}

// The scroll is the distance in screen pixels from the point to the document's centre, and zero
// means centred. In a document 1000 wide at zoom 2, centring on x = 600 gives (500 - 600) * 2 =
// -200.
void CMangaView::CenterOn(double x, double y) {
    const TViewFrame f = Frame();
    param->SetScroll((f.dw * 0.5 - x) * param->GetZoom(), (f.dh * 0.5 - y) * param->GetZoom());
}

// Centring on the document's own middle sets both scroll values to zero before the base class does
// its part.
void CMangaView::CenterDocument() {
    const TViewFrame f = Frame();
    CenterOn(f.dw * 0.5, f.dh * 0.5);
    CMangaDocumentView::CenterDocument();
}

// Brings the document point (x, y) under the view pixel (vx, vy) in three steps: reset the scroll,
// bring the point to the view's centre, then shift it by the pixel's distance from that centre.
// Zoom, angle and flip must already have their final values, since the steps are computed from
// them.
void CMangaView::PlaceDocumentPoint(double x, double y, int vx, int vy) {
    const TViewFrame f = Frame();
    // Not CenterDocument: that one tells the sink the canvas size changed.
    CenterOn(f.dw * 0.5, f.dh * 0.5);
    const double zoom = param->GetZoom();
    param->ScrollBy((f.dw * 0.5 - x) * zoom, (f.dh * 0.5 - y) * zoom);
    // In a mirrored view the pixel is reflected first: at width 800, vx = 500 becomes 300, so the
    // shift is -100 instead of 100.
    if (param->IsFlippedX()) vx = width - vx;
    const double u = vx - width * 0.5, v = vy - height * 0.5;
    const double t = param->GetAngle();
    // The scroll is kept along axes turned by the view's angle, so the shift on the screen is
    // rotated into them before it is added.
    param->ScrollBy(std::cos(t) * u - std::sin(t) * v, std::sin(t) * u + std::cos(t) * v);
}

namespace {

// Truncation toward zero held inside the int range.
int TruncInt(double v) {
    // Converting a NaN or an out-of-range double to int is undefined in C++, so these cases are
    // settled before the cast: a NaN becomes 0 and larger values stop at the ends of the range.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

}  // namespace

// The document area the view shows, as integers. The origin comes from the unrotated mapping even
// when the view is turned; the angle is then accounted for by growing the rectangle about its
// centre.
TRect CMangaView::GetVisibleDocumentRect() const {
    double x = 0, y = 0;
    param->ScreenToDocument(Frame(), 0, 0, x, y);
    const double zoom = param->GetZoom();
    // A screen of 800 x 600 at zoom 2 shows 400 x 300 document pixels.
    TRect r(TruncInt(x), TruncInt(y), TruncInt(screen->width * (1 / zoom)),
            TruncInt(screen->height * (1 / zoom)));
    const double t = param->GetAngle();
    if (t != 0) {
        double ew = 0, eh = 0;
        r.RotatedExtent(t, ew, eh);
        // The rotated extent replaces the size about the same centre, so the turned view fits
        // inside: 400 x 300 turned by a quarter becomes about 300 x 400.
        r = TRect(TruncInt(r.x + r.w * 0.5 - ew * 0.5), TruncInt(r.y + r.h * 0.5 - eh * 0.5),
                  TruncInt(ew), TruncInt(eh));
    }
    // Cuts off the part left of the document while the right edge stays: x = -50 with w = 400
    // becomes x = 0 with w = 350.
    if (r.x < 0) {
        r.w += r.x;
        r.x = 0;
    }
    if (r.y < 0) {
        r.h += r.y;
        r.y = 0;
    }
    const TViewFrame f = Frame();
    if (r.w > f.dw) r.w = int(f.dw);
    if (r.h > f.dh) r.h = int(f.dh);
    return r;
}

// The snapping is done in screen coordinates, so the line takes an angle that looks right to the
// user even when the view is turned or mirrored. Both ends are mapped back and may differ from the
// input by rounding.
void CMangaView::SnapScreenAngle(double& x0, double& y0, double& x1, double& y1) const {
    double sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    DocumentToScreen(x0, y0, sx0, sy0);
    DocumentToScreen(x1, y1, sx1, sy1);
    SnapAngle45(sx0, sy0, sx1, sy1);
    ScreenToDocument(sx0, sy0, x0, y0);
    ScreenToDocument(sx1, sy1, x1, y1);
}

void CMangaView::SnapScreenAngleInt(bool skip, int x0, int y0, int& x1, int& y1) const {
    if (skip) return;
    // Only the end point is handed back; the start is a copy, so its rounding does not reach the
    // caller.
    double a = x0, b = y0, c = x1, d = y1;
    SnapScreenAngle(a, b, c, d);
    x1 = TruncInt(c);
    y1 = TruncInt(d);
}

void CMangaView::SnapScreenAngleIf(bool flag, double& x0, double& y0, double& x1,
                                   double& y1) const {
    if (flag) SnapScreenAngle(x0, y0, x1, y1);
}

// The position relative to the rectangle's corner, scaled: x = 30 with r.x = 10 and s = 2 gives 60
// - 20 = 40.
void CMangaView::ScalePointFromRectOrigin(double x, double y, double s, const TRect& r, double& ox,
                                          double& oy) const {
    ox = x * s - r.x * s;
    oy = y * s - r.y * s;
}

// --- Scroll bars ---------------------------------------------------------------------------------

void CMangaView::UpdateScrollRange() {
    // Both bars are needed; a view with only one or none of them skips the scroll bar work
    // altogether.
    if (!hScrollBar || !vScrollBar) return;
    const TViewFrame f = Frame();
    double ew = 0, eh = 0;
    TRect(0, 0, int(f.dw), int(f.dh)).RotatedExtent(param->GetAngle(), ew, eh);
    const double zoom = param->GetZoom();
    // The range is the turned document's extent at this zoom plus one view width on each side, so
    // the document can be scrolled fully out of sight. A width of 1000 at zoom 0.5 in a view 800
    // wide gives 500 + 1600 = 2100.
    hScrollBar->SetRange(0, TruncInt(ew * zoom + 2.0 * width));
    hScrollBar->SetPageStep(width);
    vScrollBar->SetRange(0, TruncInt(eh * zoom + 2.0 * height));
    vScrollBar->SetPageStep(height);
    // Comes after the ranges are set, as the bar positions are computed from their maxima.
    SyncScrollBars();
}

// Turns the scroll back by the view's angle so that each bar follows a screen axis, with the
// middle of its range standing for zero scroll. A maximum of 2100 and a turned scroll of 200 give
// 1050 - 200 = 850, or 2100 - 850 = 1250 when mirrored.
void CMangaView::SyncScrollBars() {
    if (!hScrollBar || !vScrollBar) return;
    const double t = param->GetAngle();
    const double c = std::cos(-t), s = std::sin(-t);
    const double sx = param->GetScrollX(), sy = param->GetScrollY();
    const double rx = c * sx - s * sy, ry = c * sy + s * sx;
    const int hMax = hScrollBar->GetMaximum(), vMax = vScrollBar->GetMaximum();
    int h = TruncInt(hMax / 2 - rx);
    const int v = TruncInt(vMax / 2 - ry);
    if (param->IsFlippedX()) h = hMax - h;
    // A bar already in place is left alone, so it receives no needless change.
    if (hScrollBar->GetValue() != h) hScrollBar->SetValue(h);
    if (vScrollBar->GetValue() != v) vScrollBar->SetValue(v);
}

// The inverse of SyncScrollBars, and the two must change together: a bar at 850 of 2100 gives 1050
// - 850 = 200, which is then rotated forward by the angle. Both halve the maximum as an integer,
// so an odd range adds no drift between them.
void CMangaView::OnScrollBarsMoved() {
    if (!hScrollBar || !vScrollBar) return;
    double d = hScrollBar->GetMaximum() / 2 - hScrollBar->GetValue();
    const double f = vScrollBar->GetMaximum() / 2 - vScrollBar->GetValue();
    if (param->IsFlippedX()) d = -d;
    const double t = param->GetAngle();
    param->SetScroll(std::cos(t) * d - std::sin(t) * f, std::sin(t) * d + std::cos(t) * f);
}

// --- Invalidation --------------------------------------------------------------------------------

// The base marks the composite cache and tells the sink.
void CMangaView::InvalidateDocumentRect(const TRect& r) {
    // An empty rectangle stops here, so neither the base nor the tile cache hears of it.
    if (r.w <= 0 || r.h <= 0) return;
    CMangaDocumentView::InvalidateDocumentRect(r);
    // The rectangle stays in document pixels; the mip scale goes along so that the cache can
    // relate it to its tiles.
    tileCache->Invalidate(r, param->GetMipLevel().scale);
}

// Reaches only the engine's composite cache; the view's own tiles keep their pictures, unlike with
// InvalidateDocumentRect.
void CMangaView::InvalidateComposite(int x, int y, int w, int h) {
    if (engine && engine->tileCache) engine->tileCache->Invalidate(x, y, w, h);
}

void CMangaView::InvalidateCache() {
    CMangaDocumentView::InvalidateCache();
    // The view's tiles are made from the document, so they go along with whatever the base drops.
    tileCache->Clear();
}

// Scroll is not part of the shape, so restoring one with SetShapeParam leaves the position to the
// caller.
TViewShapeParam CMangaView::GetShapeParam() const {
    TViewShapeParam p;
    p.angle = param->GetAngle();
    p.zoom = param->GetZoom();
    p.flip = param->GetFlipX();
    return p;
}

void CMangaView::SetShapeParam(const TViewShapeParam& p) {
    param->SetAngle(p.angle);
    param->SetZoom(p.zoom);
    // The flip travels as a signed number, and only its sign counts: below zero means mirrored.
    param->SetFlipX(p.flip < 0);
}

// --- Update requests -----------------------------------------------------------------------------

void CMangaView::Update(const TViewUpdateOptions& options) {
    if (!engine) return;
    if (engine->IsWorking()) {
        // While the engine is working nothing is rendered; the picture already on the screen is
        // queued for repainting instead.
        AddPendingImage(screen.get());
        return;
    }
    // Vector layers are refreshed before the update so that it draws from their current pictures.
    RefreshVectorLayers(-1);
    UpdateRect(0, 0, 0, 0, options);
}

void CMangaView::UpdateAll() {
    Update(TViewUpdateOptions());
    CMangaDocumentView::UpdateAll();
}

// Interactive updates leave out the costlier or distracting overlays: DrawOverlays skips the
// transform box, pen marks, symmetry ruler and guides but still draws the buttons, rulers and
// highlight.
void CMangaView::UpdateInteractive() {
    TViewUpdateOptions options;
    options.interactive = true;
    Update(options);
}

void CMangaView::RebuildAll() {
    // The caches must be emptied before the update, or it could show tiles made earlier.
    InvalidateCache();
    UpdateAll();
}

void CMangaView::RebuildWithDraftFilter() {
    const uint32_t kept = renderer->filter;
    // The filter is set to 0 just for this rebuild and put back afterwards, so later updates
    // render with the chosen one again.
    renderer->filter = 0;
    RebuildAll();
    renderer->filter = kept;
}

void CMangaView::GetLayerDrawInfo(const CMangaLayer* layer, CImageFilter& job) {
    job.rect = layerCache->ComputeRect(layer, 0);
    layerCache->GetOffsets(job.offsetX, job.offsetY);
    const CImageTile<CImage8, 128>* mask = layerCache->GetSelectionLevelMask();
    CMangaEngine* doc = GetEngine();
    const CMangaSelection* selection = doc ? doc->GetSelection(doc->currentSelection) : nullptr;
    // The mask is handed over only for a selection that covers part of its area; in the other
    // cases, including no selection at all, the job gets a null mask.
    const bool part = selection && GetSelectionExtent(selection->mask) == TSelectionExtent::kPart;
    job.mask = part ? mask : nullptr;
}

// Spends at most one time budget on redrawing with filter 0 and tells whether the number of
// outstanding tiles changed. With keep false everything is marked for redrawing first; with keep
// true the call carries on from where the tiles stand. Returns false at once when the setting is
// off.
bool CMangaView::RedrawPreview(bool keep) {
    const CMangaSettings& settings = Settings();
    if (!settings.previewRedraw) return false;
    if (!keep) {
        if (engine && engine->tileCache) engine->tileCache->InvalidateAll();
        tileCache->MarkAllDirty();
    }
    // Counted after the marking above, so tiles just made dirty belong to the work left and the
    // comparison at the end shows real progress.
    const int before = CountTilesLeft();
    const uint32_t kept = renderer->filter;
    renderer->filter = 0;
    TViewUpdateOptions options;
    options.timeBudgetMs = settings.previewBudget;
    options.resizeWork = false;
    Update(options);
    renderer->filter = kept;
    return CountTilesLeft() != before;
}

// Adds the visible tiles that have no slot at the current scale to the dirty ones: 3 dirty tiles
// and 2 visible ones without a slot make 5.
int CMangaView::CountTilesLeft() const {
    const double m = param->GetMipLevel().scale;
    int n = tileCache->CountDirty();
    for (const TRect& tile : tileCache->visibleTiles)
        if (tileCache->FindSlot(tile.x, tile.y, m) < 0) ++n;
    return n;
}

// Only presents: the overlay keeps its present contents, where RedrawOverlays would draw it anew
// first.
void CMangaView::UpdateFull() {
    Present(TRect(0, 0, width, height), TViewUpdateOptions());
}

void CMangaView::RedrawOverlays() {
    const TViewUpdateOptions options;
    // The overlay must be redrawn before it is presented, or the old marks would be shown once
    // more.
    DrawOverlays(TRect(0, 0, width, height), options);
    Present(TRect(0, 0, width, height), options);
}

void CMangaView::RedrawOverlayArea(const TRect& area) {
    // Clipped to the view first, so an area wholly outside it costs nothing.
    const TRect r = TRect::Intersect(area, TRect(0, 0, width, height));
    if (r.w <= 0 || r.h <= 0) return;
    const TViewUpdateOptions options;
    DrawOverlays(r, options);
    Present(r, options);
}

// Whether the layer is a pen layer decides which symmetry the tool state gives. Without a layer, a
// document or a tool state the default value is returned.
TSymmetry CMangaView::OverlaySymmetry(const CMangaLayer* layer) const {
    if (!layer || !engine || !toolState) return TSymmetry();
    return toolState->CopySymmetry(layer->IsPen());
}

TRect CMangaView::PenStrokeOverlayArea(int index) const {
    const CMangaLayer* layer =
        engine ? engine->GetLayer(engine->GetLayers()->GetCurrent()) : nullptr;
    // Uses the same symmetry as DrawOverlays, so that the area covers the mirrored copies drawn
    // there too.
    return painter->PenStrokeArea(layer, OverlaySymmetry(layer), index);
}

TRect CMangaView::PenStrokesOverlayArea() const {
    const CMangaLayer* layer =
        engine ? engine->GetLayer(engine->GetLayers()->GetCurrent()) : nullptr;
    return painter->PenStrokesArea(layer, OverlaySymmetry(layer));
}

// The view area covering the current pen layer's pending tiles, for a redraw of just that part. It
// is empty when there is no pen layer, no stroke list or nothing pending.
TRect CMangaView::PenPendingOverlayArea() const {
    const CMangaLayer* layer =
        engine ? engine->GetLayer(engine->GetLayers()->GetCurrent()) : nullptr;
    const CPenStrokeList* list =
        layer && layer->IsPen() ? CPenStrokeList::Find(layer->GetPen()) : nullptr;
    if (!list || list->PendingTiles().IsClean()) return TRect();
    const CImageTile32& image = layer->GetImage32();
    TRect r = TRect::Intersect(list->PendingTiles().GetTileBounds(),
                               TRect(0, 0, image.width, image.height));
    if (r.IsEmpty()) return TRect();
    // Clipping was done in the layer's own pixels; only now is the box moved into document pixels,
    // which the mapping expects.
    r.Offset(layer->GetOffsetX(), layer->GetOffsetY());
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    // The bits of k choose the corner: bit 0 the right side, bit 1 the bottom. All four are needed
    // because in a turned view any of them can be the outermost, and k = 0 starts the bounds.
    for (int k = 0; k < 4; ++k) {
        double sx = 0.0, sy = 0.0;
        DocumentToScreen(k & 1 ? double(r.x) + r.w : r.x, k & 2 ? double(r.y) + r.h : r.y, sx, sy);
        // A corner that cannot be placed makes the whole view the answer, which redraws too much
        // rather than too little.
        if (!std::isfinite(sx) || !std::isfinite(sy)) return TRect(0, 0, width, height);
        left = k ? std::min(left, sx) : sx;
        top = k ? std::min(top, sy) : sy;
        right = k ? std::max(right, sx) : sx;
        bottom = k ? std::max(bottom, sy) : sy;
    }
    // A pixel beyond the corners on each side, as the boxes are floored and ceiled.
    const TRect all(0, 0, width, height);
    // The clamping is done on doubles, so a far-off corner at high zoom is brought into range
    // before the cast to int. A left of 10.4 and a right of 20.2 give 9 to 22, a width of 13.
    const double x0 = std::max(std::floor(left) - 1.0, 0.0);
    const double y0 = std::max(std::floor(top) - 1.0, 0.0);
    const double x1 = std::min(std::ceil(right) + 1.0, double(width));
    const double y1 = std::min(std::ceil(bottom) + 1.0, double(height));
    // Written as a negated test so that a box wholly off the view and a comparison with a NaN both
    // end up here.
    if (!(x1 > x0 && y1 > y0)) return TRect();
    return TRect::Intersect(TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)), all);
}

void CMangaView::RefreshRulers() {
    if (!Settings().rulerShown) return;
    // The cursor is drawn into the strips first, because the loop below only pastes them onto the
    // overlay.
    DrawRulerCursor(*painter);
    const TViewUpdateOptions options;
    for (const CImage32* strip :
         {static_cast<const CImage32*>(&painter->HorizontalRulerWithCursor()),
          static_cast<const CImage32*>(&painter->VerticalRulerWithCursor())}) {
        // Each strip is redrawn and presented on its own, since one box around both would take in
        // nearly the whole view.
        const TRect r(0, 0, strip->width, strip->height);
        DrawOverlays(r, options);
        Present(r, options);
    }
}

// Draws without presenting, so the result shows only after a later Present.
void CMangaView::DrawOverlayFullWith(const TViewUpdateOptions& options) {
    DrawOverlays(TRect(0, 0, width, height), options);
}

// Draws the box, quad or mesh lines of an open transform with their handles onto the overlay, in
// the shape that its mode calls for. It follows the values the preview is made from, so handles
// and picture move together.
void CMangaView::DrawTransformBox() {
    const CTransform& t = *transform;
    if (!t.inProgress) return;
    // Recorded before the drawing so that the next overlay pass knows to clear these pixels.
    MarkPainterAreaDrawn();
    CImage32& target = *overlay;
    if (t.mode == CTransform::kModeFree) {
        if (t.applied) return;
        TPoint2 corners[4];
        FreeBoxCorners(t, corners);
        TPoint2 outline[8];
        // Corners go to the even places and the middles of the sides to the odd ones, so
        // outline[3] lies halfway between corners 1 and 2. One list then serves both the eight
        // line pieces and the eight handles.
        for (int k = 0; k < 4; ++k) {
            const TPoint2& a = corners[k];
            const TPoint2& b = corners[(k + 1) % 4];
            outline[2 * k] = a;
            outline[2 * k + 1] = TPoint2((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
        }
        // The remainder closes the outline: the last piece runs from point 7 back to point 0.
        for (int i = 1; i <= 8; ++i)
            painter->DrawDocumentLineDim(target, outline[i - 1], outline[i % 8]);
        for (const TPoint2& p : outline) painter->DrawSquareHandle(target, p, false);
    } else if (t.mode == CTransform::kModeDistort) {
        for (int i = 1; i <= 4; ++i)
            painter->DrawDocumentLineDim(target, t.corners[i - 1], t.corners[i % 4]);
        for (const TPoint2& p : t.corners) painter->DrawSquareHandle(target, p, false);
        // The distort corners can form any quad, so the side handles are placed at the middles of
        // its actual sides.
        for (int k = 1; k <= 4; ++k) {
            const TPoint2& a = t.corners[k - 1];
            const TPoint2& b = t.corners[k % 4];
            painter->DrawSquareHandle(target, TPoint2((a.x + b.x) / 2, (a.y + b.y) / 2), false);
        }
    } else if (t.mode == CTransform::kModeMesh) {
        const int columns = t.GetMeshColumns(), rows = t.GetMeshRows();
        std::vector<TPoint2> line;
        for (int j = 0; j < rows; ++j) {
            line.clear();
            for (int i = 0; i < columns; ++i) line.push_back(*t.GetMeshPoint(i, j));
            painter->DrawDocumentPolylineDim(target, line);
        }
        for (int i = 0; i < columns; ++i) {
            line.clear();
            for (int j = 0; j < rows; ++j) line.push_back(*t.GetMeshPoint(i, j));
            painter->DrawDocumentPolylineDim(target, line);
        }
        // The handles come after all the lines, so no line runs across one.
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                painter->DrawSquareHandle(target, *t.GetMeshPoint(i, j), false);
    }
}

// Outlines the tiles that the layer's image, or its backup, holds at the layer's own pixel depth.
// A layer of none of these depths leaves the list empty and nothing is drawn.
void CMangaView::DrawLayerTileRects(const CMangaLayer& layer, bool backup) {
    MarkPainterAreaDrawn();
    std::vector<TRect> rects;
    if (layer.Is64bpp())
        (backup ? layer.GetBackup64() : layer.GetImage64()).GetTileRects(rects);
    else if (layer.Is32bpp())
        (backup ? layer.GetBackup32() : layer.GetImage32()).GetTileRects(rects);
    else if (layer.Is16bpp())
        (backup ? layer.GetBackup16() : layer.GetImage16()).GetTileRects(rects);
    else if (layer.Is8bpp())
        (backup ? layer.GetBackup8() : layer.GetImage8()).GetTileRects(rects);
    else if (layer.Is1bpp())
        (backup ? layer.GetBackup1() : layer.GetImage1()).GetTileRects(rects);
    for (TRect& r : rects) {
        // Tile rectangles are in the layer's pixels, so the offset brings them into the document
        // before drawing.
        r.Offset(layer.GetOffsetX(), layer.GetOffsetY());
        painter->DrawDocumentRectBlack(*overlay, r);
    }
}

namespace {

// So many rectangles of drawn overlay are kept apart; more become their bounds.
constexpr size_t kOverlayInkRects = kDisjointSources;

// Equal rectangles cover each other, so adding one that is already recorded changes nothing.
bool Covers(const TRect& outer, const TRect& inner) {
    return TRect::Intersect(outer, inner) == inner;
}

}  // namespace

// Lists where DrawOverlays could draw with these options, clipped to the overlay. It must be kept
// in step with that method: a new source left out here would not be drawn whenever the updated
// area meets no listed rectangle, and its pixels might not be cleared later.
void CMangaView::OverlayReach(const TViewUpdateOptions& options, const CMangaLayer* layer,
                              std::vector<TRect>& out) const {
    out.clear();
    const TRect all(0, 0, overlay->width, overlay->height);
    // Every source of DrawOverlays that can draw away from a fixed place of the view.
    const CMangaToolState* tool = engine ? toolState : nullptr;
    // These two are drawn in interactive updates as well, so they are tested apart from the
    // sources below.
    bool anywhere = !highlightRect.IsEmpty() || (tool && tool->IsOperation());
    if (!options.interactive && !anywhere) {
        anywhere = transform->inProgress || DebugOverlaysShown();
        if (engine && !anywhere)
            anywhere = engine->comicGuide.visible ||
                       OverlaySymmetry(layer).mode != TSymmetry::kNone ||
                       (options.curveRuler && painter->CurveRulerShown()) ||
                       (Settings().guidesShown && !engine->guides.empty());
    }
    if (anywhere) {
        // One rectangle for the whole view replaces finer ones, as these sources can draw at
        // places not known here.
        out.push_back(all);
        return;
    }
    for (const CMangaViewButton& b : painter->Buttons()) {
        const TRect r =
            TRect::Intersect(TRect(b.rect.x, b.rect.y, b.image.width, b.image.height), all);
        // Hidden buttons and those wholly outside the overlay add nothing.
        if (b.visible && !r.IsEmpty()) out.push_back(r);
    }
    if (Settings().rulerShown) {
        for (const CImage32* strip :
             {static_cast<const CImage32*>(&painter->HorizontalRulerWithCursor()),
              static_cast<const CImage32*>(&painter->VerticalRulerWithCursor())}) {
            const TRect r = TRect::Intersect(TRect(0, 0, strip->width, strip->height), all);
            if (!r.IsEmpty()) out.push_back(r);
        }
    }
}

// Adds a rectangle to the record of overlay pixels that may hold ink. It takes screenMutex itself,
// and a std::mutex cannot be locked twice by one thread, so the caller must not hold it.
void CMangaView::MarkOverlayDrawn(const TRect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    // The record changes under the screen lock, which the window's sprites compose under.
    std::lock_guard<std::mutex> lock(screenMutex);
    for (const TRect& ink : overlayInk)
        if (Covers(ink, r)) return;
    // Smaller rectangles that the new one covers are dropped, which keeps the list short.
    overlayInk.erase(std::remove_if(overlayInk.begin(), overlayInk.end(),
                                    [&r](const TRect& ink) { return Covers(r, ink); }),
                     overlayInk.end());
    overlayInk.push_back(r);
    if (overlayInk.size() <= kOverlayInkRects) return;
    // Over the limit the list collapses to one bounding box. That box may include pixels never
    // drawn on, which costs only some extra clearing.
    TRect bounds;
    for (const TRect& ink : overlayInk) bounds.Union(ink);
    overlayInk.assign(1, bounds);
}

void CMangaView::MarkPainterAreaDrawn() {
    const TRect& area = painter->GetDrawArea();
    // An empty draw area means the painter is not limited, so the whole overlay is recorded.
    MarkOverlayDrawn(area.IsEmpty() ? TRect(0, 0, overlay->width, overlay->height) : area);
}

// The bounds of the recorded ink inside r, gaps included, or an empty rectangle when there is
// none. It takes no lock, so a caller on another thread than the one drawing overlays must hold
// screenMutex.
TRect CMangaView::OverlayInkWithin(const TRect& r) const {
    TRect bounds;
    for (const TRect& ink : overlayInk) bounds.Union(TRect::Intersect(ink, r));
    return bounds;
}

// Brings one rectangle of the overlay up to date: clears the old ink there, records where new ink
// may come, then draws the sources from bottom to top. Presenting is left to the caller.
void CMangaView::DrawOverlays(const TRect& rect, const TViewUpdateOptions& options) {
    if (!options.overlays) return;
    const TRect area = TRect::Intersect(rect, TRect(0, 0, overlay->width, overlay->height));
    if (area.w <= 0 || area.h <= 0) return;
    // Only what earlier passes drew is cleared, and nothing is drawn where no source reaches:
    // a stroke's many small updates mostly touch no overlay pixel at all.
    TRect inked[kDisjointPieces];
    // The pieces do not overlap, so no pixel is cleared twice. The fixed array is large enough
    // because MarkOverlayDrawn never leaves more than kDisjointSources rectangles in the record.
    const size_t inkedCount = DisjointPieces(overlayInk.data(), overlayInk.size(), area, inked);
    for (size_t i = 0; i < inkedCount; ++i) FillInRowBands(*overlay, inked[i], 0);
    {
        // Ink that reaches beyond the area stays recorded, since only its inner part was cleared.
        // The lock has its own scope because MarkOverlayDrawn below takes the same mutex.
        std::lock_guard<std::mutex> lock(screenMutex);
        overlayInk.erase(std::remove_if(overlayInk.begin(), overlayInk.end(),
                                        [&area](const TRect& ink) { return Covers(area, ink); }),
                         overlayInk.end());
    }
    CMangaLayer* layer = engine ? engine->GetLayer(engine->GetLayers()->GetCurrent()) : nullptr;
    OverlayReach(options, layer, overlayReach);
    bool reached = false;
    for (const TRect& r : overlayReach) {
        const TRect part = TRect::Intersect(r, area);
        reached = reached || !part.IsEmpty();
        // The reach is recorded before anything is drawn, so the record can name too much but not
        // too little.
        MarkOverlayDrawn(part);
    }
    // Leaving here is enough: the old ink is already cleared and the painter's draw area has not
    // been set yet.
    if (!reached) return;
    // Nothing is drawn outside the rectangle, clear now: painting over the old picture there
    // would darken it at every partial update.
    painter->SetDrawArea(area);
    if (!options.interactive) {
        DrawTransformBox();
        if (painter->vectorHandles && engine && toolState && toolState->IsOperation())
            painter->DrawVectorHandles(*overlay, layer);
    }
    // Outside the interactive test, so the handles stay visible while an operation is dragged.
    if (engine && toolState && toolState->IsOperation() && layer && layer->IsBitmap())
        painter->DrawMaterialHandles(*overlay, layer);
    if (!options.interactive && engine) {
        const TSymmetry symmetry = OverlaySymmetry(layer);
        if (engine->comicGuide.visible) {
            painter->SetClipRect(rect);
            DrawComicGuide(*painter, *overlay);
        }
        if (layer && layer->IsPen() && toolState && toolState->IsOperation()) {
            // A free transform takes the strokes' place while it is open; the tiles still to be
            // drawn show through it.
            if (!transform->inProgress) {
                // The view's own pen marks count only for the layer they were made on; after a
                // switch to another layer they are ignored.
                const bool marked = penMarks.layerId == layer->GetId();
                const CPenStrokeList* list = CPenStrokeList::Find(layer->GetPen());
                // A hover stroke given in the options wins over the one in the marks, and -1
                // stands for none.
                const int32_t hover = options.penHoverStroke != -1 ? options.penHoverStroke
                                      : marked                     ? penMarks.hoverStroke
                                                                   : -1;
                if (options.penStrokes || (marked && penMarks.strokeLines))
                    painter->DrawPenStrokes(*overlay, layer, symmetry);
                painter->DrawPenSelectionBox(*overlay, layer);
                if (list && list->CountSelected() != 0)
                    painter->DrawPenHandles(*overlay, layer, symmetry);
                // Drawn after the selected strokes' handles, so the hovered stroke lies on top of
                // them.
                if (hover != -1) {
                    painter->DrawPenStrokeHighlight(*overlay, layer, symmetry, hover);
                    painter->DrawPenStrokeHandles(*overlay, layer, symmetry, hover);
                }
            }
            painter->DrawPenDirtyRects(*overlay, layer);
        }
        painter->DrawSymmetryRuler(*overlay, rect, symmetry);
        if (options.curveRuler) painter->DrawCurveRuler(*overlay, rect);
        painter->DrawGuides(*overlay);
        DrawDebugOverlays(area, layer);
    }
    // From here on the order puts the highlight under the buttons and the rulers over both.
    if (!highlightRect.IsEmpty()) painter->DrawDocumentRectBlack(*overlay, highlightRect);
    painter->DrawButtons(*overlay);
    if (Settings().rulerShown) {
        // The strips are smaller than the view: each copy touches only its own edge.
        PasteRect<CImage32>(*overlay, painter->HorizontalRulerWithCursor(), area);
        PasteRect<CImage32>(*overlay, painter->VerticalRulerWithCursor(), area);
    }
    // An empty area lifts the limit again; left set, it would cut off whatever is painted next
    // outside this pass.
    painter->SetDrawArea(TRect());
}

// --- Pending repaints
// ------------------------------------------------------------------------------

void CMangaView::AddPending(const CImage32* image, int x, int y, int w, int h) {
    // Nothing empty enters the list, so a pending entry stands for a real area to repaint.
    if (!image || w <= 0 || h <= 0) return;
    // Always locked: the drain runs on another thread while the canvas thread produces, and an
    // unlocked append can reallocate the list under a draining reader.
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending.MarkDirty(image, x, y, w, h);
}

void CMangaView::AddPendingImage(const CImage32* image) {
    // The null test is needed here as well, because the image's size is read before AddPending can
    // test it.
    if (image) AddPending(image, 0, 0, image->width, image->height);
}

void CMangaView::TakePending(CDirtyImageList& out) {
    std::lock_guard<std::mutex> lock(pendingMutex);
    // The list is moved out under the lock, so the caller can work through it without holding up
    // the producer. A moved-from object has no defined contents, so it is cleared before reuse.
    out = std::move(pending);
    pending.Clear();
}

// The number can be out of date as soon as the lock is released, so it serves as a hint and not as
// a promise.
int CMangaView::CountPending() {
    std::lock_guard<std::mutex> lock(pendingMutex);
    return pending.Size();
}

// --- Other operations
// ------------------------------------------------------------------------------

void CMangaView::SaveScreenCopy() {
    // The lock covers both the resize and the copy, so the copy holds one whole frame.
    std::lock_guard<std::mutex> lock(screenMutex);
    screenCopy->Resize(screen->width, screen->height);
    PasteRectAt(*screenCopy, 0, 0, *screen, 0, 0, screen->width, screen->height);
}

void CMangaView::DrawSprite(int x, int y, const CImage32& image) {
    const TRect r(x, y, image.width, image.height);
    {
        // The place restored and the sprite over it make one frame.
        std::lock_guard<std::mutex> lock(screenMutex);
        const TRect c = TRect::Intersect(r, TRect(0, 0, screen->width, screen->height));
        // Rebuilds the screen beneath the sprite first, clipped to the screen; otherwise a sprite
        // blended repeatedly at one place would build up. The mutex is held here, so ComposeScreen
        // must not lock it again.
        if (c.w > 0 && c.h > 0) ComposeScreen(c);
        TPaintContext32 ctx;
        ctx.op = kOpNormalKeepAlpha;
        PasteWith(*screen, ctx, x, y, image);
    }
    // Queued after the screen lock is released, so this method never holds the two mutexes
    // together.
    AddPending(screen.get(), r.x, r.y, r.w, r.h);
}

int64_t CMangaView::GetMemorySize() const {
    int64_t bytes = 0;
    const CImage32* images[] = {work.get(), display.get(), overlay.get(), screenCopy.get(),
                                screen.get()};
    // Widened to 64 bits before the multiplication so that a large image cannot overflow an int.
    // The tile and layer caches are not part of the sum.
    for (const CImage32* image : images) bytes += int64_t(image->height) * image->bytesPerRow;
    return bytes;
}

// Sets how a selection is tinted. With neither flag the context stays as the caller made it.
void SetSelectionTintContext(TPaintContext32& ctx, const CMangaSettings& settings, bool highlight,
                             bool selectPen) {
    if (highlight) {
        ctx.op = kOpPaintOutside;
        ctx.colour = TPixel32::FromWord(settings.selectHighlightColor);
        ctx.opacity = settings.selectHighlightOpacity;
    }
    // Comes second and overwrites all three fields, so the pen's look wins when both flags are
    // set.
    if (selectPen) {
        ctx.op = kOpNormalKeepAlpha;
        ctx.colour = TPixel32::FromWord(settings.selectToolColor);
        ctx.opacity = settings.selectToolOpacity;
    }
}

}  // namespace neet
