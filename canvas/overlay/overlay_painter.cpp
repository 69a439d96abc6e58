// The overlay painter: object, canvas buttons and the drawing primitives of the overlays.
#include "canvas/overlay/overlay_painter.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/polyline.h"
#include "base/numeric/math_util.h"
#include "canvas/overlay/handle_disc.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "image/plain/blit.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/qt/screen_image.h"
#include "image/qt/text_renderer.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/line.h"
#include "image/spans/paint.h"

namespace neet {

// --- Canvas buttons ------------------------------------------------------------------------------

int CMangaViewButton::Invoke(double x, double y) {
    if (action) return action(this, x, y);
    if (userAction) return userAction(user, x, y);
    return 0;
}

// The result points into the vector's own storage, so it holds only until the list is resized or
// reassigned; look the button up again after changing the list.
CMangaViewButton* FindHandle(std::vector<CMangaViewButton>& buttons, int x, int y) {
    for (CMangaViewButton& b : buttons)
        if (b.visible && b.rect.Contains(x, y)) return &b;
    return nullptr;
}

// The same scan for read-only lists. A change to the hit rule has to be made in both bodies, or
// the two overloads will disagree about which button lies under a point.
const CMangaViewButton* FindHandle(const std::vector<CMangaViewButton>& buttons, int x, int y) {
    for (const CMangaViewButton& b : buttons)
        if (b.visible && b.rect.Contains(x, y)) return &b;
    return nullptr;
}

// --- Line primitives -----------------------------------------------------------------------------

namespace {

// One run of pixels, clipped to the image first so an absurd run costs nothing.
bool PaintRun(CImage32& image, int64_t a, int64_t b, int64_t fixed, bool horizontal,
              uint32_t colour, int opacity) {
    // The run is described by axis rather than by x and y: "along" is the image size in the run's
    // direction and "across" the size it must fit in sideways, so one body serves both rows and
    // columns.
    const int64_t along = horizontal ? image.width : image.height;
    const int64_t across = horizontal ? image.height : image.width;
    if (fixed < 0 || fixed >= across) return false;
    // The ends may come in either order and both are included. With a = 5, b = -20 and an image
    // 100 wide, lo is 0 and hi is 5, so six pixels are painted.
    const int64_t lo = std::max<int64_t>(std::min(a, b), 0);
    const int64_t hi = std::min<int64_t>(std::max(a, b), along - 1);
    // Empty when the whole run lies before or beyond the image; this also covers an image of zero
    // size, where hi is -1.
    if (lo > hi) return false;
    for (int64_t k = lo; k <= hi; ++k) {
        if (horizontal)
            PaintPixel(image, int(k), int(fixed), colour, opacity);
        else
            PaintPixel(image, int(fixed), int(k), colour, opacity);
    }
    return true;
}

// Stacks count parallel runs side by side, each handed to PaintRun, and reports whether at least
// one of them touched the image.
bool ThickRuns(CImage32& image, int a, int b, int at, int count, bool centred, bool horizontal,
               uint32_t colour, int opacity) {
    // PaintRun does not test the opacity itself, so this check is what lets the result mean that
    // something was painted.
    if (count <= 0 || opacity <= 0) return false;
    // More runs than the image is deep cannot paint more rows.
    const int limit = horizontal ? image.height : image.width;
    // The halving drops the remainder: 3 centred runs at 10 cover 9 to 11, while 4 cover 8 to 11,
    // the extra one falling on the lower side. The 64-bit type keeps the subtraction from
    // overflowing near the smallest int.
    const int64_t first = int64_t(at) - (centred ? count / 2 : 0);
    bool any = false;
    // Starting at -first skips the runs before the image: with first = -5 the loop begins at i =
    // 5, which is row or column 0. The |= below has no short circuit, so later runs are still
    // painted once one has succeeded.
    for (int64_t i = std::max<int64_t>(0, -first); i < count && first + i < limit; ++i)
        any |= PaintRun(image, a, b, first + i, horizontal, colour, opacity);
    return any;
}

// The companion goes one pixel down for lines wider than tall, else one pixel right.
bool CompanionDown(double x0, double y0, double x1, double y1) {
    // An exact diagonal counts as not wider, so its companion goes to the right.
    return std::fabs(x0 - x1) > std::fabs(y0 - y1);
}

// Minor coordinates are held this near the image so far ends cannot overflow an int.
constexpr double kFar = 1073741824.0;

// A NaN fails every ordered comparison and so slips through range checks, and converting it or an
// infinity to int is undefined; callers therefore test before doing either.
bool AllFinite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The part of r inside area (empty area: r itself).
TRect InArea(const TRect& r, const TRect& area) {
    return area.IsEmpty() ? r : TRect::Intersect(r, area);
}

}  // namespace

bool HLineThick(CImage32& image, int x0, int x1, int y, int count, bool centred, uint32_t colour,
                int opacity) {
    return ThickRuns(image, x0, x1, y, count, centred, true, colour, opacity);
}

bool VLineThick(CImage32& image, int x, int y0, int y1, int count, bool centred, uint32_t colour,
                int opacity) {
    return ThickRuns(image, y0, y1, x, count, centred, false, colour, opacity);
}

bool DrawLineInArea(CImage32& image, const TRect& area, double x0, double y0, double x1, double y1,
                    uint32_t colour, int opacity) {
    if (opacity <= 0 || image.width <= 0 || image.height <= 0) return false;
    if (!AllFinite(x0, y0, x1, y1)) return false;
    const TRect whole(0, 0, image.width, image.height);
    // Two rectangles are kept apart from here on: whole decides the geometry of the line, clip
    // only which of its pixels are painted.
    const TRect clip = InArea(whole, area);
    if (clip.w <= 0 || clip.h <= 0) return false;
    // The ends are clipped to the image, never to the area, so the steps do not depend on it.
    bool swapped = false, xMajor = true;
    if (!ClipLine(x0, y0, x1, y1, whole, swapped, xMajor)) return false;
    // Tested again because clipping does arithmetic on the ends, and the difference of two huge
    // finite doubles can already be infinite.
    if (!AllFinite(x0, y0, x1, y1)) return false;
    // From here a is the coordinate along the longer axis, advanced one pixel per step, and b the
    // one across it; xMajor turns them back into x and y when painting.
    const double a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
    const double b0 = std::clamp(xMajor ? y0 : x0, -kFar, kFar);
    const double b1 = std::clamp(xMajor ? y1 : x1, -kFar, kFar);
    // A line of no length along the major axis gets slope 0 instead of a division by zero. The
    // limit of 1 either way keeps b from moving more than one pixel per step, so the line has no
    // gaps.
    const double slope = a1 != a0 ? std::clamp((b1 - b0) / (a1 - a0), -1.0, 1.0) : 0.0;
    const int start = int(a0);
    // Both end pixels count: a0 = 2.3 and a1 = 5.9 give start 2 and n = 4, positions 2 to 5. The
    // count relies on the ends running upwards along the major axis.
    const int n = int(a1) - start + 1;
    const int majorLo = xMajor ? clip.x : clip.y, majorHi = xMajor ? clip.Right() : clip.Bottom();
    const int minorLo = xMajor ? clip.y : clip.x, minorHi = xMajor ? clip.Bottom() : clip.Right();
    // The area shortens the range of k but leaves its origin at start. For start = 2 and an area
    // beginning at 4, the loop enters at k = 2, with the same k for that pixel as in a full
    // redraw.
    const int from = std::max(0, majorLo - start), to = std::min(n, majorHi - start);
    const int c = std::min(opacity, 255);
    bool any = false;
    for (int k = from; k < to; ++k) {
        // Computed from k each time rather than summed up, so the result does not depend on where
        // the loop began. With b0 = 10 and slope 0.25, step 1 gives 10.75 and pixel 10, step 2
        // gives 11.0 and pixel 11.
        const int b = int(b0 + k * slope + 0.5);
        // The line may still enter the area at a later step, so this skips one pixel instead of
        // ending the loop.
        if (b < minorLo || b >= minorHi) continue;
        if (xMajor)
            PaintPixel(image, start + k, b, colour, c);
        else
            PaintPixel(image, b, start + k, colour, c);
        any = true;
    }
    return any;
}

bool DrawTwoToneLineInArea(CImage32& image, const TRect& area, double x0, double y0, double x1,
                           double y1, uint32_t colour, uint32_t companion, int opacity) {
    // Both results are stored before they are combined; joining the calls directly with || would
    // drop the companion whenever the first line painted something.
    const bool a = DrawLineInArea(image, area, x0, y0, x1, y1, colour, opacity);
    bool b = false;
    // Decided from the ends as passed in, before any clipping, so the companion lies on the same
    // side in every area of a partial redraw.
    if (CompanionDown(x0, y0, x1, y1))
        b = DrawLineInArea(image, area, x0, y0 + 1, x1, y1 + 1, companion, opacity);
    else
        b = DrawLineInArea(image, area, x0 + 1, y0, x1 + 1, y1, companion, opacity);
    return a || b;
}

bool DrawTwoToneLine(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                     uint32_t companion, int opacity) {
    // The empty rectangle stands for no restriction, as InArea reads it.
    return DrawTwoToneLineInArea(image, TRect(), x0, y0, x1, y1, colour, companion, opacity);
}

// --- The painter ---------------------------------------------------------------------------------

CMangaViewPainter::CMangaViewPainter(CMangaView* ownerView)
    : owner(ownerView),
      rulerH(new CImageView()),
      rulerV(new CImageView()),
      rulerHCursor(new CImageView()),
      rulerVCursor(new CImageView()),
      labelCache(new CTextRenderCache()) {
    labelCache->SetCapacity(kLabelCacheSize);
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full definitions.
CMangaViewPainter::~CMangaViewPainter() = default;

void CMangaViewPainter::SetMaterialButtonImage(int index, const CImage32& source) {
    if (index < 0 || index >= kMaterialImages) return;
    CopyFrom(materialImages[index], source);
}

// Unlike the setter, which ignores a bad index, this clamps it, since a reference must be
// returned: -1 gives image 0 and 7 gives image 4.
const CImage32& CMangaViewPainter::GetMaterialButtonImage(int index) const {
    return materialImages[std::clamp(index, 0, kMaterialImages - 1)];
}

double CMangaViewPainter::Zoom() const {
    return owner->GetParam()->GetZoom();
}

double CMangaViewPainter::HandleSize() const {
    return owner->Settings().handleRadius;
}

void CMangaViewPainter::ToScreen(const TPoint2& p, double& x, double& y) const {
    owner->DocumentToScreen(p.x, p.y, x, y);
}

TPoint2 CMangaViewPainter::ToWork(double x, double y) const {
    const double s = owner->renderScale;
    return TPoint2(x * s + owner->workOriginX, y * s + owner->workOriginY);
}

// The ends are converted before the companion is shifted, so the white line stays one screen pixel
// away at any zoom.
void CMangaViewPainter::DrawDocumentLine(CImage32& target, const TPoint2& a, const TPoint2& b,
                                         uint32_t colour, int opacity) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ToScreen(a, x0, y0);
    ToScreen(b, x1, y1);
    DrawTwoToneLineInArea(target, drawArea, x0, y0, x1, y1, colour, 0xFFFFFFFFu, opacity);
}

void CMangaViewPainter::DrawDocumentLineDim(CImage32& target, const TPoint2& a, const TPoint2& b) {
    DrawDocumentLine(target, a, b, 0xFF000000u, 128);
}

void CMangaViewPainter::DrawDocumentRect(CImage32& target, const TRect& r, uint32_t colour) {
    // Summed as doubles so that a rectangle near the int limit cannot overflow. The far edges lie
    // at x + w and y + h: x = 10 and w = 5 give lines at 10 and 15.
    const double l = r.x, t = r.y, rt = double(r.x) + r.w, bt = double(r.y) + r.h;
    DrawDocumentLine(target, TPoint2(l, t), TPoint2(rt, t), colour, 128);
    DrawDocumentLine(target, TPoint2(rt, t), TPoint2(rt, bt), colour, 128);
    DrawDocumentLine(target, TPoint2(rt, bt), TPoint2(l, bt), colour, 128);
    DrawDocumentLine(target, TPoint2(l, bt), TPoint2(l, t), colour, 128);
}

void CMangaViewPainter::DrawDocumentRectBlack(CImage32& target, const TRect& r) {
    DrawDocumentRect(target, r, 0xFF000000u);
}

void CMangaViewPainter::DrawDocumentPolyline(CImage32& target, const std::vector<TPoint2>& points,
                                             int opacity) {
    if (points.size() < 2) return;
    if (points.size() == 2) {
        DrawDocumentLine(target, points[0], points[1], 0xFF000000u, opacity);
        return;
    }
    std::vector<TPoint2> screen(points.size());
    for (size_t i = 0; i < points.size(); ++i) ToScreen(points[i], screen[i].x, screen[i].y);
    std::vector<TPoint2> smooth;
    ResamplePolyline(screen, smooth, 0, false);
    const TPoint2& first = points.front();
    const TPoint2& last = points.back();
    // One choice serves the whole curve; choosing per segment would make the white line jump from
    // side to side wherever the curve passes 45 degrees.
    const bool down = CompanionDown(first.x, first.y, last.x, last.y);
    const double dx = down ? 0 : 1, dy = down ? 1 : 0;
    // All dark segments go down before the first white one. Drawn in pairs, the next dark segment
    // could cover white already laid at the joint.
    for (size_t i = 1; i < smooth.size(); ++i)
        DrawLineInArea(target, drawArea, smooth[i - 1].x, smooth[i - 1].y, smooth[i].x, smooth[i].y,
                       0xFF000000u, opacity);
    for (size_t i = 1; i < smooth.size(); ++i)
        DrawLineInArea(target, drawArea, smooth[i - 1].x + dx, smooth[i - 1].y + dy,
                       smooth[i].x + dx, smooth[i].y + dy, 0xFFFFFFFFu, opacity);
}

void CMangaViewPainter::DrawDocumentPolylineDim(CImage32& target,
                                                const std::vector<TPoint2>& points) {
    DrawDocumentPolyline(target, points, 128);
}

void CMangaViewPainter::DrawHandleDot(CImage32& target, const TPoint2& p, uint32_t outer,
                                      uint32_t inner, double scale) {
    // Laid like the point markers, within the draw area: a handle cut by a partial redraw must
    // not be painted again over its own picture outside the area.
    DrawPointMarkers(target, std::vector<TPoint2>{p}, outer, inner, scale);
}

// Two filled discs, the smaller painted over the larger, leave a ring of the outer colour:
// diameter 10 gives radii 5 and 3. No draw area is taken into account, so a caller bound to one
// has to restrict the target itself.
void FillHandleDisc(CImage32& target, int x, int y, double diameter, uint32_t outer,
                    uint32_t inner) {
    TCircleFillOption style;
    TCircle circle;
    circle.x = x;
    circle.y = y;
    style.colour = outer;
    circle.r = diameter * 0.5;
    FillCircleAA(style, target, circle);
    style.colour = inner;
    circle.r = diameter * 0.6 * 0.5;
    FillCircleAA(style, target, circle);
}

void CMangaViewPainter::DrawSquareHandle(CImage32& target, const TPoint2& p, bool highlighted) {
    double sx = 0, sy = 0;
    ToScreen(p, sx, sy);
    // So far off the screen no handle can reach it, and its corners would leave the int range.
    if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > 1e9 || std::fabs(sy) > 1e9)
        return;
    const int cx = TruncToInt(sx), cy = TruncToInt(sy);
    // A size far beyond any screen is held where it still fits an int after rounding.
    int S = TruncToInt(std::ceil(std::min(HandleSize(), 65536.0)));
    // Taken from S before that is rounded up. For S = 7, s is 4 and S then becomes 8, leaving a
    // border of 2 pixels. Even sizes make both halves exact, so the two squares share their
    // centre.
    int s = int(S * 0.7);
    if (S & 1) ++S;
    if (s & 1) ++s;
    uint32_t outer = 0xFF000000u, inner = 0xFFF0F0F0u;
    if (highlighted) std::swap(outer, inner);
    FillTRect(target, InArea(TRect(cx - S / 2, cy - S / 2, S, S), drawArea), outer);
    FillTRect(target, InArea(TRect(cx - s / 2, cy - s / 2, s, s), drawArea), inner);
}

void CMangaViewPainter::DrawRotatedLine(CImage32& target, const TPoint2& a, const TPoint2& b,
                                        uint32_t colour, int opacity, bool thick) {
    const TViewFrame f = owner->Frame();
    double cx = 0, cy = 0;
    // The pivot is the document centre's screen position, so the turned line follows the view when
    // it is scrolled or zoomed.
    owner->DocumentToScreen(f.dw / 2, f.dh / 2, cx, cy);
    const CMangaViewParam* param = owner->GetParam();
    double t = param->GetAngle();
    // Mirroring reverses the sense in which the view appears to turn, hence the sign. With y
    // pointing down, a positive t in the formulas below turns clockwise on the screen.
    if (!param->IsFlippedX()) t = -t;
    const double c = std::cos(t), s = std::sin(t);
    auto turn = [&](const TPoint2& p, int& x, int& y) {
        const double u = c * (p.x - cx) - s * (p.y - cy) + cx;
        const double v = c * (p.y - cy) + s * (p.x - cx) + cy;
        // Rounds up and steps back one, so 12.3 becomes 12 but an exact 12.0 becomes 11.
        x = TruncToInt(std::ceil(u)) - 1;
        y = TruncToInt(std::ceil(v)) - 1;
    };
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    turn(a, x0, y0);
    turn(b, x1, y1);
    // Only an early exit: lines with both ends beyond the same edge are dropped, while one that
    // passes outside a corner goes on. Which pixels are painted is decided by drawArea, not by
    // this rectangle.
    if (!clipRect.IsEmpty()) {
        const TRect& r = clipRect;
        if (x0 < r.x && x1 < r.x) return;
        if (y0 < r.y && y1 < r.y) return;
        if (x0 > r.Right() && x1 > r.Right()) return;
        if (y0 > r.Bottom() && y1 > r.Bottom()) return;
    }
    // Using the same colour for the companion turns the two-tone line into a single line two
    // pixels thick.
    if (thick)
        DrawTwoToneLineInArea(target, drawArea, x0, y0, x1, y1, colour, colour, opacity);
    else
        DrawLineInArea(target, drawArea, x0, y0, x1, y1, colour, opacity);
}

void CMangaViewPainter::DrawLabel(CImage32& target, const CTextRenderer& font, int x, int y,
                                  uint32_t colour, const std::wstring& text) {
    CImage8 coverage;
    bool hit = false;
    if (!labelCache->Render(font, coverage, text, hit)) return;
    TPaintContext32 ctx;
    ctx.op = kOpNormalKeepAlpha;
    ctx.colour = TPixel32::FromWord(colour);
    ctx.opacity = 255;
    const TRect r = InArea(TRect(x, y, coverage.width, coverage.height),
                           InArea(TRect(0, 0, target.width, target.height), drawArea));
    // Coverage is read relative to the label's own corner. A label at x = -4 clipped to column 0
    // starts at coverage column 4, so its cut part is skipped rather than shifted into view.
    for (int ty = r.y; ty < r.y + r.h; ++ty)
        ctx.RunSpanCoverage8(coverage.RowPtr(ty - y), r.x - x,
                             reinterpret_cast<TPixel32*>(target.RowPtr(ty)), r.x, r.w);
}

void CMangaViewPainter::DrawRectList(CImage32& target, const std::vector<TRect>& rects,
                                     uint32_t colour) {
    for (const TRect& r : rects) {
        // The screen bounds of all four corners: in a mirrored or turned view (left, top) is not
        // the corner nearest the screen's origin, and two corners alone gave no box at all.
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        bool finite = true;
        // Bit 0 of k picks the right edge and bit 1 the bottom one, so 0 to 3 visit left-top,
        // right-top, left-bottom and right-bottom.
        for (int k = 0; k < 4; ++k) {
            double sx = 0.0, sy = 0.0;
            owner->DocumentToScreen(k & 1 ? double(r.x) + r.w : r.x,
                                    k & 2 ? double(r.y) + r.h : r.y, sx, sy);
            finite = finite && std::isfinite(sx) && std::isfinite(sy);
            // The first corner replaces the starting zeros; otherwise the screen's origin would be
            // drawn into each box.
            left = k ? std::min(left, sx) : sx;
            top = k ? std::min(top, sy) : sy;
            right = k ? std::max(right, sx) : sx;
            bottom = k ? std::max(bottom, sy) : sy;
        }
        // One corner that is not finite spoils the bounds, so the whole rectangle is left out.
        if (!finite) continue;
        // Leaves a pixel free on each side: bounds from 10 to 20 give x = 11 and w = 8, filling 11
        // to 18. A box no more than 2 pixels wide or high on the screen ends up with no size and
        // is not drawn.
        const double x = std::floor(left) + 1.0, y = std::floor(top) + 1.0;
        const double w = std::ceil(right - left) - 2.0, h = std::ceil(bottom - top) - 2.0;
        // Held to the target in doubles, so far rectangles cannot overflow the ints.
        const double x0 = std::max(x, 0.0), y0 = std::max(y, 0.0);
        const double x1 = std::min(x + w, double(target.width));
        const double y1 = std::min(y + h, double(target.height));
        if (!(w > 0.0 && h > 0.0 && x1 > x0 && y1 > y0)) continue;
        // The values are whole numbers by now and lie within the target, so the conversions lose
        // nothing.
        const TRect box(int(x0), int(y0), int(x1) - int(x0), int(y1) - int(y0));
        BlendTRect(target, InArea(box, drawArea), colour, 64);
    }
}

void CMangaViewPainter::DrawButtons(CImage32& target) {
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    ctx.opacity = 255;
    for (const CMangaViewButton& b : buttons) {
        if (!b.visible) continue;
        // The size comes from the image, not from b.rect, whose width and height matter only for
        // hits; the two should agree for a button to react exactly where it shows.
        const TRect r = InArea(TRect(b.rect.x, b.rect.y, b.image.width, b.image.height), drawArea);
        // The source offset grows with the part cut off at the left and top, so a button crossing
        // the edge of the draw area keeps its picture in place.
        if (r.w > 0 && r.h > 0)
            Blt(target, ctx, r.x, r.y, b.image, r.x - b.rect.x, r.y - b.rect.y, r.w, r.h);
    }
}

}  // namespace neet
