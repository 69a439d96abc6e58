// The navigator's picture, frame and pointer drags.
#include "canvas/view/navigator.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/geometry/rect.h"
#include "base/numeric/clamped_int.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/view/reduced_draw.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/render/tile_cache.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"
#include "image/qt/screen_image.h"
#include "image/raster/line.h"

namespace neet {

namespace {

// Shows a small picture of the document with a frame around the part in view, and turns drags and
// wheel steps on it into scrolling and zooming. UpdateImage sizes the panel and the engine's
// navigator image, renders the reduced picture when needed and resamples it; Paint then composes
// picture and frame in the panel image. Pointer moves go to the controller and afterwards repaint
// the panel without a painter. Painting and pointer mapping share PictureOffset, so a click lands
// on the document point shown under it.
constexpr int kCtrl = 17;
constexpr int kSpace = 32;

// Document points far outside any canvas are held here before they become ints.
constexpr double kFarPoint = 1.0e9;

int TruncHeld(double v) {
    return TruncToIntWithin(v, kFarPoint);
}

// The engine owns the image and replaces it when the navigator size changes, so the pointer must
// not be kept across SetNaviSize.
CImage32* NaviImageOf(const CMangaView* view) {
    CMangaEngine* engine = view ? view->GetEngine() : nullptr;
    return engine ? engine->naviImage.get() : nullptr;
}

}  // namespace

// Thickens by drawing twice, the second time one pixel across the line's longer direction: (0,0)
// to (10,3) is repeated one pixel lower, a steep or exactly diagonal line one pixel to the right.
// The result is true when either pass returned true.
bool DrawLineAAThick(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour) {
    bool any = DrawLineClippedAA32(image, x0, y0, x1, y1, colour);
    if (std::fabs(x0 - x1) > std::fabs(y0 - y1)) {
        y0 += 1.0;
        y1 += 1.0;
    } else {
        x0 += 1.0;
        x1 += 1.0;
    }
    any |= DrawLineClippedAA32(image, x0, y0, x1, y1, colour);
    return any;
}

CMangaNavigator::CMangaNavigator() : panel(new CImageView()) {}

CMangaNavigator::~CMangaNavigator() = default;

void CMangaNavigator::UpdateImage(CMangaView* view, int width, int height, uint64_t changeCount,
                                  bool force) {
    // The picture starts below a strip of this height; Paint and OnMove allow for the same offset.
    if (view) height -= top;
    // A refused size (an empty panel) keeps the last image; nothing below depends on it.
    panel->Resize(width, height);
    if (!view || width < 1 || height < 1) return;
    CMangaEngine* engine = view->GetEngine();
    if (!engine) return;
    const TRect fit = TRect::FitAspect(width, height, engine->GetWidth(), engine->GetHeight());
    // Re-sizing makes new, empty images; a picture of the same size is kept for the check below.
    const CImage32* kept = engine->naviImage.get();
    const bool same = kept && engine->reducedImage && kept->width == fit.w && kept->height == fit.h;
    if (!same && !engine->SetNaviSize(fit.w, fit.h)) return;
    // New images are empty, so forgetting the view makes the test below redraw them even if
    // nothing else changed.
    if (!same) lastView = nullptr;
    CImage32* navi = engine->naviImage.get();
    CImage32* reduced = engine->reducedImage.get();
    if (!navi || !reduced) return;
    // Read after SetNaviSize, so that it belongs to the current reduced image.
    const double scale = engine->reducedScale;
    // Only the costly document render is skipped when nothing changed; the resampling below runs
    // on each call that gets this far.
    if (force || changeCount != lastChangeCount || view != lastView || scale != lastScale) {
        DrawReducedPicture(*view);
        lastView = view;
        lastScale = scale;
        lastChangeCount = changeCount;
    }
    ResampleImage32(*navi, *reduced, 0, 0, navi->width, navi->height, kResampleArea);
    if (engine->tileCache) engine->tileCache->ClearChangedRect();
}

// Dereferences the engine and its reduced image, so callers check both first.
void CMangaNavigator::DrawReducedPicture(CMangaView& view) {
    CMangaEngine* engine = view.GetEngine();
    CMangaReducedDrawOptions options;
    options.background = GetDisplayBackground(view);
    options.showSelection = 0;
    options.includeDraft = 1;
    options.applyFlipX = 1;
    DrawReduced(view, *engine->reducedImage, engine->reducedScale, options, -1, 0);
}

// Redraws at the present size whatever the change count, and leaves the remembered view, scale and
// count alone, so it does not affect when UpdateImage next redraws.
bool CMangaNavigator::RedrawPicture(CMangaView& view) {
    CMangaEngine* engine = view.GetEngine();
    CImage32* navi = engine ? engine->naviImage.get() : nullptr;
    if (!navi || !engine->reducedImage || navi->width < 1 || navi->height < 1) return false;
    DrawReducedPicture(view);
    ResampleImage32(*navi, *engine->reducedImage, 0, 0, navi->width, navi->height, kResampleArea);
    return true;
}

// Centres the picture in the panel: a panel width of 300 and a picture width of 200 give 50.
// Without a picture the size counts as 0 and the offset is the panel's middle.
void CMangaNavigator::PictureOffset(const CMangaView* view, int& ox, int& oy) const {
    const CImage32* navi = NaviImageOf(view);
    const int nw = navi ? navi->width : 0, nh = navi ? navi->height : 0;
    ox = panel->width / 2 - nw / 2;
    oy = panel->height / 2 - nh / 2;
}

void CMangaNavigator::Paint(QPainter* painter, CMangaView* view) {
    Fill(*panel, ThemeColorGrey());
    CMangaEngine* engine = view ? view->GetEngine() : nullptr;
    if (!engine) {
        panel->Draw(painter, 0, 0);
        return;
    }
    if (engine->IsWorking()) return;
    int ox = 0, oy = 0;
    PictureOffset(view, ox, oy);
    if (CImage32* navi = engine->naviImage.get()) {
        Paste(*static_cast<CImage32*>(panel.get()), ox, oy, *navi);
        // Drawn after the picture so that it lies on top, and before the colour transform, which
        // therefore applies to the frame as well.
        DrawFrame(*view, ox, oy);
    }
    if (CMangaICCProfiles* icc = engine->GetICCProfiles()) icc->TransformImage(*panel);
    // A null painter refreshes only the panel image, which is how pointer drags use this method.
    if (painter) panel->Draw(painter, 0, top);
}

void CMangaNavigator::DrawFrame(CMangaView& view, int ox, int oy) {
    const CMangaEngine* engine = view.GetEngine();
    const CImage32* navi = engine->naviImage.get();
    if (navi->width < 1 || navi->height < 1) return;
    const CMangaViewParam* param = view.GetParam();
    const double z = param->GetZoom();
    const double w = view.GetWidth(), h = view.GetHeight();
    double cx = 0, cy = 0;
    view.ScreenToDocument(w * 0.5, h * 0.5, cx, cy);
    // Picture pixels per document pixel: a 200 pixel picture of a 2000 pixel document gives 0.1.
    // Each axis has its own factor because the picture size is in whole pixels.
    const double sx = double(navi->width) / engine->GetWidth();
    const double sy = double(navi->height) / engine->GetHeight();
    const double a = param->GetAngle();
    if (a == 0.0) {
        // With centre 1000, view width 800, zoom 2, factor 0.1 and offset 5, the left edge is
        // (1000 - 200) * 0.1 + 5 = 85 and the frame is 40 wide.
        const int x = TruncHeld((cx - w * 0.5 / z) * sx) + ox;
        const int y = TruncHeld((cy - h * 0.5 / z) * sy) + oy;
        const int fw = TruncHeld(w / z * sx), fh = TruncHeld(h / z * sy);
        DrawRect32(*panel, x, y, fw, fh, kNaviFrameColour, false);
        // Each inner rectangle moves in by one pixel and loses two in size, so the three nest
        // without gaps.
        DrawRect32(*panel, x + 1, y + 1, fw - 2, fh - 2, kNaviFrameColour, false);
        DrawRect32(*panel, x + 2, y + 2, fw - 4, fh - 4, kNaviFrameInner, false);
        return;
    }
    const double hx = w * 0.5 / z, hy = h * 0.5 / z;
    const double corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    const double c = std::cos(a), s = std::sin(a);
    double px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        // The corner is turned around the view centre in document units and scaled afterwards;
        // scaling first would skew the frame when the two factors differ.
        px[i] = (c * corners[i][0] - s * corners[i][1] + cx) * sx + ox;
        py[i] = (c * corners[i][1] + s * corners[i][0] + cy) * sy + oy;
    }
    // The white copy one pixel down and right shows as a shadow on any picture.
    for (int pass = 0; pass < 2; ++pass) {
        // The shadow pass comes first so that the coloured frame covers it where they overlap.
        const double d = pass == 0 ? 1.0 : 0.0;
        const uint32_t colour = pass == 0 ? kNaviFrameShadow : kNaviFrameColour;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            DrawLineAAThick(*panel, px[i] + d, py[i] + d, px[j] + d, py[j] + d, colour);
        }
    }
}

// Reverses the placement used for painting: with offset 5 and factor 0.1, x 85 gives 800. The
// caller must already have taken the top strip off y. Points beside the picture give coordinates
// outside the document, and a missing picture gives (0, 0).
void CMangaNavigator::ToDocument(const CMangaView* view, double x, double y, double& docX,
                                 double& docY) const {
    docX = 0;
    docY = 0;
    const CImage32* navi = NaviImageOf(view);
    if (!navi || navi->width < 1 || navi->height < 1) return;
    const CMangaEngine* engine = view->GetEngine();
    int ox = 0, oy = 0;
    PictureOffset(view, ox, oy);
    docX = (x - ox) / (double(navi->width) / engine->GetWidth());
    docY = (y - oy) / (double(navi->height) / engine->GetHeight());
}

void CMangaNavigator::OnPress(CMangaCanvasController* controller, int x, int y, int kind) {
    pressed = 1;
    if (!controller) return;
    CMangaView* view = controller->GetCanvasView();
    const CImage32* screen = view->GetScreenImage();
    double cx = 0, cy = 0;
    view->ScreenToDocument(screen->width / 2, screen->height / 2, cx, cy);
    // The document point at the middle of the screen stays the zoom anchor for the whole drag.
    anchorX = TruncHeld(cx);
    anchorY = TruncHeld(cy);
    // Set before OnMove, so that a zoom drag starts with a difference of 0 and not with the
    // distance from the previous drag.
    lastX = x;
    lastY = y;
    // A press counts as the first move, so a plain left click already scrolls the canvas there.
    OnMove(controller, x, y, kind);
}

void CMangaNavigator::OnMove(CMangaCanvasController* controller, int x, int y, int kind) {
    pointerX = x;
    pointerY = y;
    if (!controller || !pressed) return;
    CMangaView* view = controller->GetCanvasView();
    // Any button other than the left one zooms; the left one does so only with both keys held, and
    // otherwise scrolls.
    const bool zoomDrag =
        kind != kNaviButtonLeft || (controller->IsKeyHeld(kCtrl) && controller->IsKeyHeld(kSpace));
    if (zoomDrag) {
        // Pointer positions are ints, so the difference cannot overflow in doubles.
        const double d =
            controller->GetSettings()->zoomDir != 0 ? double(lastX) - x : double(lastY) - y;
        // The amount is the step since the last event, as lastX and lastY are moved on below.
        // Going from 50 to 42 gives 8, so moving left or up is positive.
        controller->NavigatorZoomBy(anchorX, anchorY, d);
        view->SyncScrollBars();
        Paint(nullptr, view);
        lastX = x;
        lastY = y;
        return;
    }
    double px = 0, py = 0;
    ToDocument(view, x, double(y) - top, px, py);
    // The nearest document pixel, so the canvas centre is never more than half a pixel off.
    controller->NavigatorScrollTo(TruncHeld(std::floor(px + 0.5)), TruncHeld(std::floor(py + 0.5)));
    view->SyncScrollBars();
    Paint(nullptr, view);
}

// The pressed flag is cleared even without a controller, so later moves are not taken for a drag.
void CMangaNavigator::OnRelease(CMangaCanvasController* controller) {
    pressed = 0;
    if (controller) controller->NavigatorRelease();
}

void CMangaNavigator::OnWheel(CMangaView* view, int delta, bool reverse) {
    if (!view || delta == 0) return;
    // A negative delta zooms in and a positive one out, and reverse swaps them. Zero has to return
    // earlier, as it would count as positive here.
    const bool in = (delta < 0) != reverse;
    in ? ZoomIn(*view) : ZoomOut(*view);
}

}  // namespace neet
