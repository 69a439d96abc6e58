// Geometry of one comic material: placement of a bitmap, corners and handles of its box, hit
// tests, sampling of the placed bitmap and the rounding after an edit.
#include "engine/material/material_item.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

// Holds the geometry of one material and answers the queries made of it. A placement or frame is
// stored as given. Sanitize then bounds the values, and Normalize orders and rounds a frame after
// an edit. Corners, handles, centre and outline are derived from the stored numbers on each call,
// so nothing has to be refreshed after a change. Bitmap queries go through Place, and SamplePixel
// runs the same mapping backwards.
double Finite(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

double HoldCoord(double v, double fallback) {
    // The finite test comes first because clamping NaN gives NaN back. An infinite value therefore
    // takes the fallback, not the limit.
    return std::clamp(Finite(v, fallback), -kMaterialCoordLimit, kMaterialCoordLimit);
}

double HoldScale(double v) {
    if (!std::isfinite(v)) return 1.0;
    return std::clamp(v, 0.0, kMaterialCoordLimit);
}

}  // namespace

double RoundMaterialCoord(double v) {
    return std::round(v);
}

// Stores the values unchecked; the limits apply only once Sanitize runs.
void CMaterialItem::SetPlacement(double px, double py, double sx, double sy, double angle) {
    x = px;
    y = py;
    mulx = sx;
    muly = sy;
    rot = angle;
}

// The two corners may come in either order; Normalize sorts them.
void CMaterialItem::SetFrameRect(double ax, double ay, double bx, double by, int width) {
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    frameWidth = width;
}

void CMaterialItem::SetPolygon(const std::vector<TPoint2>& corners, int width) {
    points = corners;
    frameWidth = width;
}

// Moves all three geometries whatever the kind, because the kind is kept in CMaterialObject and is
// not known here.
void CMaterialItem::Offset(double dx, double dy) {
    x += dx;
    y += dy;
    x0 += dx;
    y0 += dy;
    x1 += dx;
    y1 += dy;
    for (TPoint2& p : points) {
        p.x += dx;
        p.y += dy;
    }
}

TRect CMaterialItem::GetRect() const {
    return TRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                 static_cast<int>(y1 - y0));
}

void CMaterialItem::Sanitize() {
    x = HoldCoord(x, 0.0);
    y = HoldCoord(y, 0.0);
    mulx = HoldScale(mulx);
    muly = HoldScale(muly);
    // Must precede the fmod below, since the remainder of an infinite angle is NaN.
    rot = Finite(rot, 0.0);
    // A huge angle has no precision left; one turn is enough.
    rot = std::fmod(rot, 2.0 * M_PI);
    x0 = HoldCoord(x0, 0.0);
    y0 = HoldCoord(y0, 0.0);
    x1 = HoldCoord(x1, 100.0);
    y1 = HoldCoord(y1, 100.0);
    for (TPoint2& p : points) {
        p.x = HoldCoord(p.x, 0.0);
        p.y = HoldCoord(p.y, 0.0);
    }
    frameWidth = std::clamp(frameWidth, 0, kMaterialFrameWidthLimit);
    colour |= 0xff000000u;
}

bool OutlineContains(const std::vector<TPoint2>& polygon, double px, double py) {
    const size_t n = polygon.size();
    if (n < 3) return false;
    // Each edge crossed by a ray going right from the point flips the result. For the square 0..10
    // and the point (5, 5), only the side at x = 10 lies to the right, so one flip leaves it
    // inside.
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TPoint2& a = polygon[i];
        const TPoint2& b = polygon[j];
        // On an edge counts as inside.
        const double cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        // A zero cross product only puts the point on the endless line through a and b; the range
        // tests confine it to the edge itself.
        if (cross == 0.0 && px >= std::min(a.x, b.x) && px <= std::max(a.x, b.x) &&
            py >= std::min(a.y, b.y) && py <= std::max(a.y, b.y))
            return true;
        // Comparing with > on both ends counts a vertex shared by two edges once, and it rules out
        // a.y == b.y before the division.
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

CMaterialObject::CMaterialObject() {
    // The mip chain points at this object's own bitmap, so a memberwise copy would read the other
    // object's pixels; copying is deleted for that reason.
    mip.base = &bitmap;
}

CMaterialObject::~CMaterialObject() = default;

bool CMaterialObject::SetBitmap(const CImage32& image) {
    // An empty image is a valid request: it drops the pixels and the levels and reports success.
    if (image.width <= 0 || image.height <= 0) {
        bitmap.Resize(0, 0);
        mip.ResizeLevels();
        return true;
    }
    const bool ok = bitmap.SetFromImage(image);
    mip.ResizeLevels();
    mip.RebuildFull();
    return ok;
}

// Scales first, then turns, then moves. With mulx 2 and a quarter turn, the offset (10, 0) lands
// at (x, y + 20).
TPoint2 CMaterialObject::Place(double u, double v) const {
    const CMaterialItem& g = geometry;
    const double c = std::cos(g.rot), s = std::sin(g.rot);
    return TPoint2(g.x + u * g.mulx * c - v * g.muly * s, g.y + u * g.mulx * s + v * g.muly * c);
}

void CMaterialObject::GetCorners(TPoint2 out[4]) const {
    const CMaterialItem& g = geometry;
    if (kind == kMaterialBitmap) {
        const double hw = bitmap.width / 2.0, hh = bitmap.height / 2.0;
        out[0] = Place(-hw, -hh);
        out[1] = Place(hw, -hh);
        out[2] = Place(hw, hh);
        out[3] = Place(-hw, hh);
    } else if (kind == kMaterialFrameRect) {
        out[0] = TPoint2(g.x0, g.y0);
        out[1] = TPoint2(g.x1, g.y0);
        out[2] = TPoint2(g.x1, g.y1);
        out[3] = TPoint2(g.x0, g.y1);
    } else {
        for (int i = 0; i < 4; ++i) out[i] = TPoint2(0.0, 0.0);
    }
}

std::vector<TPoint2> CMaterialObject::GetHandles() const {
    std::vector<TPoint2> h;
    const CMaterialItem& g = geometry;
    if (kind == kMaterialBitmap) {
        const double hw = bitmap.width / 2.0, hh = bitmap.height / 2.0;
        const double us[8] = {-hw, 0.0, hw, hw, hw, 0.0, -hw, -hw};
        const double vs[8] = {-hh, -hh, -hh, 0.0, hh, hh, hh, 0.0};
        for (int i = 0; i < 8; ++i) h.push_back(Place(us[i], vs[i]));
    } else if (kind == kMaterialFrameRect) {
        const double mx = (g.x0 + g.x1) / 2, my = (g.y0 + g.y1) / 2;
        h = {{g.x0, g.y0}, {mx, g.y0}, {g.x1, g.y0}, {g.x1, my},
             {g.x1, g.y1}, {mx, g.y1}, {g.x0, g.y1}, {g.x0, my}};
    }
    return h;
}

TPoint2 CMaterialObject::GetCenter() const {
    // A polygon's centre is the mean of its vertices, not its centre of area, so closely spaced
    // points pull it towards them.
    if (kind == kMaterialFramePoly) {
        double sx = 0.0, sy = 0.0;
        for (const TPoint2& p : geometry.points) {
            sx += p.x;
            sy += p.y;
        }
        const size_t n = geometry.points.size();
        return n ? TPoint2(sx / n, sy / n) : TPoint2(0.0, 0.0);
    }
    TPoint2 c[4];
    GetCorners(c);
    return TPoint2((c[0].x + c[1].x + c[2].x + c[3].x) / 4,
                   (c[0].y + c[1].y + c[2].y + c[3].y) / 4);
}

TPoint2 CMaterialObject::GetLowestCorner() const {
    TPoint2 c[4];
    int n = 4;
    if (kind == kMaterialFramePoly) {
        n = static_cast<int>(std::min<size_t>(4, geometry.points.size()));
        for (int i = 0; i < n; ++i) c[i] = geometry.points[static_cast<size_t>(i)];
        if (n == 0) return TPoint2(0.0, 0.0);
    } else {
        GetCorners(c);
    }
    // Only a strictly larger y replaces the best corner, so the first of two equally low corners
    // wins.
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (c[i].y > c[best].y) best = i;
    return c[best];
}

// The scale is the pointer's distance from the centre over half the bitmap's side: 60 pixels away
// on an 80 wide bitmap gives 60 / 40 = 1.5.
TPoint2 CMaterialObject::GetStretchScale(double px, double py) const {
    const double hw = bitmap.width / 2.0, hh = bitmap.height / 2.0;
    // A bitmap without a side has no scale to stretch: it keeps scale 1.
    const double sx = hw > 0 ? std::fabs(px - geometry.x) / hw : 1.0;
    const double sy = hh > 0 ? std::fabs(py - geometry.y) / hh : 1.0;
    return TPoint2(sx, sy);
}

std::vector<TPoint2> CMaterialObject::GetOutline() const {
    if (kind == kMaterialFramePoly) return geometry.points;
    TPoint2 c[4];
    GetCorners(c);
    return std::vector<TPoint2>(c, c + 4);
}

bool CMaterialObject::HitTest(int px, int py) const {
    // An unknown kind would get four corners at zero from GetCorners, and the point (0, 0) would
    // then count as a hit.
    if (kind != kMaterialBitmap && kind != kMaterialFrameRect && kind != kMaterialFramePoly)
        return false;
    return OutlineContains(GetOutline(), px, py);
}

uint32_t CMaterialObject::SamplePixel(int px, int py) const {
    const CMaterialItem& g = geometry;
    // The negated comparisons also turn away NaN, and they keep the divisions below from dividing
    // by zero.
    if (kind != kMaterialBitmap || !(g.mulx > 0.0) || !(g.muly > 0.0) || !std::isfinite(g.x) ||
        !std::isfinite(g.y) || !std::isfinite(g.rot))
        return 0;
    const double dx = px - g.x, dy = py - g.y;
    const double c = std::cos(g.rot), s = std::sin(g.rot);
    const double u = (dx * c + dy * s) / g.mulx;
    const double v = (-dx * s + dy * c) / g.muly;
    // Converting a double beyond the int range is undefined, so the bound is tested first. A
    // distance of 100 at scale 1e-8 gives 1e10 and samples nothing.
    if (!(std::fabs(u) < 1.0e9) || !(std::fabs(v) < 1.0e9)) return 0;
    const int column = static_cast<int>(u) + bitmap.width / 2;
    const int row = static_cast<int>(v) + bitmap.height / 2;
    return bitmap.GetPixel(column, row);
}

void CMaterialObject::Normalize() {
    CMaterialItem& g = geometry;
    if (kind == kMaterialFrameRect) {
        // The axes are sorted separately, so a frame dragged up and to the left still ends with
        // its top-left corner first.
        if (g.x0 > g.x1) std::swap(g.x0, g.x1);
        if (g.y0 > g.y1) std::swap(g.y0, g.y1);
        g.x0 = RoundMaterialCoord(g.x0);
        g.y0 = RoundMaterialCoord(g.y0);
        g.x1 = RoundMaterialCoord(g.x1);
        g.y1 = RoundMaterialCoord(g.y1);
    } else if (kind == kMaterialFramePoly) {
        for (TPoint2& p : g.points) {
            p.x = RoundMaterialCoord(p.x);
            p.y = RoundMaterialCoord(p.y);
        }
    }
}

int64_t CMaterialObject::GetMemorySize() const {
    int64_t tiles = bitmap.CountAllocatedTiles();
    for (int n = 1; n <= kMipLevelCount; ++n)
        if (const CImageTile<CImage32, 128>* level = mip.GetLevel(n))
            tiles += level->CountAllocatedTiles();
    // A 128 x 128 tile of 4-byte pixels takes 65536 bytes.
    return tiles * 65536;
}

}  // namespace neet
