// Stored rulers and their conversions from and to the live ruler, the ruler list, and the comic
// page guide's units, reset and crop marks.
#include "engine/document/drawing_aids.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numeric/math_util.h"
#include "engine/document/document.h"
#include "engine/document/ruler_geometry_internal.h"
#include "engine/document/snap_state.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "image/tiles/tile_line.h"

namespace neet {
namespace {

constexpr uint32_t kCropMarkColour = 0xFF000000u;
constexpr double kCropMarkLengthCm = 2.0;
// This floor also keeps the inner frame positive: an outer size of 0.1 on both sides gives a
// margin of 0.015 and an inner size of 0.085.
constexpr double kMinPageSizeCm = 0.1;

// A record holds four vanishing points, so the count is kept within the array both when storing
// and when loading: 7 becomes 4 and -1 becomes 0.
int ClampVanishCount(int n) {
    return std::clamp(n, 0, 4);
}

}  // namespace

// --- Stored rulers ---------------------------------------------------------------------------

void CMangaSnap::Clear() {
    // Swapping with an empty temporary gives the point storage back; clear() alone would keep its
    // capacity.
    std::vector<TPoint>().swap(points);
    name.clear();
}

// Each kind writes only its own fields and none touches the name, so a reused record keeps old
// values in the rest. StoreSnapFromState therefore starts from a fresh record.
void CMangaSnap::FromState(const CMangaSnapState& state) {
    switch (state.kind) {
        case kSnapParallel:
            type = 0;
            rad = state.angle;
            break;
        case kSnapVanishing:
            type = 4;
            // All four points are copied whatever the count says; the count alone tells how many
            // are in use.
            std::copy(std::begin(state.vanish), std::end(state.vanish), std::begin(vanish));
            vanishCount = ClampVanishCount(state.vanishCount);
            break;
        case kSnapRadial:
        case kSnapCircle:
            type = state.kind == kSnapRadial ? 1 : 2;
            x = state.centreX;
            y = state.centreY;
            break;
        case kSnapCurve:
            type = 3;
            points = state.points;
            ellipse = state.ellipse;
            close = state.close;
            break;
        default:
            break;
    }
}

void CMangaSnap::ToState(CMangaSnapState& state) const {
    // Editing ends before the type is looked at, so even a record of unknown type ends it, though
    // it leaves the live ruler's kind and geometry alone.
    state.editing = false;
    switch (type) {
        case 0:
            state.kind = kSnapParallel;
            state.angle = rad;
            break;
        case 1:
        case 2:
            state.kind = type == 1 ? kSnapRadial : kSnapCircle;
            state.centreX = x;
            state.centreY = y;
            break;
        case 3:
            state.kind = kSnapCurve;
            state.points = points;
            state.savedPoints = points;
            state.ellipse = ellipse;
            // Reverting a freshly loaded curve must give the curve as loaded, flag included.
            state.savedEllipse = ellipse;
            state.close = close;
            break;
        case 4:
            state.kind = kSnapVanishing;
            std::copy(std::begin(vanish), std::end(vanish), std::begin(state.vanish));
            state.vanishCount = ClampVanishCount(vanishCount);
            break;
        default:
            break;
    }
}

// Runs for every ruler type and ignores vanishCount, so points not in use move along with the
// canvas too. f receives references and changes the points in place.
template <class F>
void CMangaSnap::ForEachPoint(F f) {
    for (TPoint& p : points) f(p);
    for (TPoint& p : vanish) f(p);
}

void CMangaSnap::Offset(int dx, int dy) {
    // A member template cannot be passed as an argument itself, so a generic lambda wraps it; the
    // centre goes in separately because it is not among the visited points.
    OffsetRuler(x, y, dx, dy, [&](auto f) { ForEachPoint(f); });
}

bool CMangaSnap::Scale(double sx, double sy) {
    return ScaleRuler(x, y, sx, sy, [&](auto f) { ForEachPoint(f); });
}

bool CMangaSnap::Transform(double xx, double xy, double yx, double yy, double tx, double ty) {
    // The angle is handed over as well, which Offset and Scale do not do, since a general map can
    // turn the direction of parallel lines.
    return TransformRuler(x, y, rad, xx, xy, yx, yy, tx, ty, [&](auto f) { ForEachPoint(f); });
}

void StoreSnap(std::vector<CMangaSnap>& snaps, const CMangaSnap& snap) {
    snaps.insert(snaps.begin(), snap);
    // The newest ruler is at the front, so cutting the tail drops the oldest: storing an eleventh
    // leaves the new one and the nine most recent before it.
    if (snaps.size() > static_cast<size_t>(kMaxStoredSnaps)) snaps.resize(kMaxStoredSnaps);
}

// --- Comic page guide ------------------------------------------------------------------------

double CMangaComicGuide::Reset(int w, int h, int d) {
    // The document is taken as the page plus bleed on both sides. At 600 dpi, 6000 pixels are 25.4
    // cm, and with a bleed of 0.3 the outer width becomes 24.8.
    outerWidth = PixelsToCm(w, d) - 2.0 * bleed;
    outerHeight = PixelsToCm(h, d) - 2.0 * bleed;
    // Written so that a NaN size is raised as well.
    if (!(outerWidth >= kMinPageSizeCm)) outerWidth = kMinPageSizeCm;
    if (!(outerHeight >= kMinPageSizeCm)) outerHeight = kMinPageSizeCm;
    // The sizes are now centimetres whatever units were set before, so all four units must be set
    // with them.
    innerWidthUnit = innerHeightUnit = outerWidthUnit = outerHeightUnit = 1;
    // The margin is the total taken off each dimension, not the gap per side, and follows the
    // shorter one: an outer page of 20 by 30 gives 3, so the inner frame is 17 by 27.
    const double margin = 0.15 * std::min(outerWidth, outerHeight);
    innerWidth = outerWidth - margin;
    innerHeight = outerHeight - margin;
    return margin;
}

double CMangaComicGuide::ToPixels(double value, int unit, int d) {
    switch (unit) {
        case 1:
            return CmToPixels(value, d);
        case 2:
            return InchesToPixels(value, d);
        // Any unit other than 1 or 2 counts as pixels and ignores d; UnitName falls back the same
        // way.
        default:
            return value;
    }
}

double CMangaComicGuide::OuterWidthPx(int d) const {
    return ToPixels(outerWidth, outerWidthUnit, d);
}
double CMangaComicGuide::OuterHeightPx(int d) const {
    return ToPixels(outerHeight, outerHeightUnit, d);
}
double CMangaComicGuide::InnerWidthPx(int d) const {
    return ToPixels(innerWidth, innerWidthUnit, d);
}
double CMangaComicGuide::InnerHeightPx(int d) const {
    return ToPixels(innerHeight, innerHeightUnit, d);
}

const char* CMangaComicGuide::UnitName(int unit) {
    switch (unit) {
        case 1:
            return "cm";
        case 2:
            return "inch";
        default:
            return "px";
    }
}

int CMangaComicGuide::ParseUnit(const std::string& text) {
    if (text == "inch") return 2;
    if (text == "cm") return 1;
    // Units 0, 1 and 2 survive a trip through UnitName and back; an unknown unit such as 7 comes
    // back as 0.
    return 0;
}

bool CMangaComicGuide::DrawCropMarks(CImageTile<CImage32, 128>& image, int d) const {
    // Bleed, mark length and spine are always centimetres, while the page sizes go through their
    // own units; from here on everything is in pixels.
    const double b = CmToPixels(bleed, d);
    const double len = CmToPixels(kCropMarkLengthCm, d);
    const double ow = OuterWidthPx(d);
    const double oh = OuterHeightPx(d);
    // Half the spine, the distance from the centre to the inner edge of each page; zero for a
    // single page.
    const double s = spread ? CmToPixels(spineWidth, d) / 2.0 : 0.0;
    // Tested before the first line is drawn, so this refusal leaves the image untouched.
    for (double v : {b, len, ow, oh, s})
        if (!std::isfinite(v)) return false;
    const double cx = image.width / 2;
    const double cy = image.height / 2;
    // The box includes the bleed above and below: a page 1000 high with a bleed of 50 gives hh =
    // 550.
    const double hh = (oh + 2.0 * b) / 2.0;
    const double y0 = cy - hh, y1 = cy + hh;

    bool drawn = false;
    auto line = [&](double ax, double ay, double bx, double by) {
        // One line that meets the image is enough for true, and |= does not short-circuit, so
        // later lines are still drawn.
        drawn |= DrawLine(image, ax, ay, bx, by, kCropMarkColour, 255);
    };
    // The four marks of one corner, pointing away from the box: sx and sy are the outward
    // directions (-1 left or up, +1 right or down).
    auto corner = [&](double x, double y, double sx, double sy) {
        line(x, y, x, y + sy * len);
        // The corner given is the bleed edge, and stepping back by b reaches the page edge: x =
        // 100, sx = -1 and b = 10 put this mark at 110. Each corner thus gets a bleed mark and a
        // page mark in both directions.
        line(x - sx * b, y, x - sx * b, y + sy * len);
        line(x, y, x + sx * len, y);
        line(x, y - sy * b, x + sx * len, y - sy * b);
    };
    // The centre marks start at the bleed edge and run outward, so they stay off the page.
    auto up = [&](double x) { line(x, y0, x, y0 - len); };
    auto down = [&](double x) { line(x, y1, x, y1 + len); };

    if (!spread) {
        const double hw = (ow + 2.0 * b) / 2.0;
        const double x0 = cx - hw, x1 = cx + hw;
        corner(x0, y0, -1, -1);
        corner(x1, y0, 1, -1);
        corner(x0, y1, -1, 1);
        corner(x1, y1, 1, 1);
        up(cx);
        down(cx);
        line(x0, cy, x0 - len, cy);
        line(x1, cy, x1 + len, cy);
        return drawn;
    }
    up(cx);
    down(cx);
    // With no spine the two edge marks would fall on the centre mark already drawn at the fold.
    if (spineWidth > 0.0) {
        up(cx + s);
        up(cx - s);
        down(cx + s);
        down(cx - s);
    }
    // The bleed is added on the outer side only, as the pages meet at the spine. With cx = 1000, s
    // = 20, ow = 600 and b = 30, xl is 350 and xr is 1650.
    const double xl = cx - s - ow - b;
    const double xr = cx + s + ow + b;
    corner(xl, y0, -1, -1);
    corner(xl, y1, -1, 1);
    corner(xr, y0, 1, -1);
    corner(xr, y1, 1, 1);
    // The middle of each page, measured without the bleed: the same numbers give 680 and 1320.
    const double ml = cx - s - ow / 2.0;
    const double mr = cx + s + ow / 2.0;
    up(ml);
    down(ml);
    up(mr);
    down(mr);
    line(xl, cy, xl - len, cy);
    line(xr, cy, xr + len, cy);
    return drawn;
}

// --- The document's drawing aids -------------------------------------------------------------

void CMangaEngine::StoreSnapFromState(const CMangaSnapState& state, const std::wstring& name) {
    CMangaSnap snap;
    snap.FromState(state);
    snap.name = name;
    StoreSnap(snaps, snap);
}

double CMangaEngine::ResetComicGuide() {
    // The document's own resolution is used here, not the dpi field of the guide.
    return comicGuide.Reset(GetWidth(), GetHeight(), GetDpi());
}

void CMangaEngine::OffsetDrawingAids(int dx, int dy, CMangaSnapState* liveRuler) {
    // A vertical guide moves only with dx and a horizontal one only with dy. The comic guide needs
    // no shift, as its marks are centred in the image when drawn.
    for (CMangaGuide& g : guides) g.position += g.direction == 0 ? dx : dy;
    for (CMangaSnap& s : snaps) s.Offset(dx, dy);
    if (liveRuler) liveRuler->Offset(dx, dy);
}

bool CMangaEngine::ScaleDrawingAids(double sx, double sy, CMangaSnapState* liveRuler) {
    // Refused before anything is scaled, so false means that the guides and rulers are as they
    // were.
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    for (CMangaGuide& g : guides) g.position *= g.direction == 0 ? sx : sy;
    for (CMangaSnap& s : snaps) s.Scale(sx, sy);
    if (liveRuler) liveRuler->Scale(sx, sy);
    return true;
}

bool CMangaEngine::TransformDrawingAids(double xx, double xy, double yx, double yy, double tx,
                                        double ty, CMangaSnapState* liveRuler) {
    for (double v : {xx, xy, yx, yy, tx, ty})
        if (!std::isfinite(v)) return false;
    // Keep covers scaling and mirroring, exchange covers quarter turns. The zeros are compared
    // exactly, so a quarter turn must come with true zeros; a cosine of pi/2 computed in doubles
    // is slightly off zero and would be refused.
    const bool keep = xy == 0.0 && yx == 0.0 && xx != 0.0 && yy != 0.0;
    const bool exchange = xx == 0.0 && yy == 0.0 && xy != 0.0 && yx != 0.0;
    // A guide is a whole line along an axis; no other map keeps it one.
    if (!keep && !exchange) return false;
    for (CMangaGuide& g : guides) {
        // A vertical line x = p holds the points (p, y): their x is xx p + tx when the axes
        // stay, their y is yx p + ty when they exchange; likewise for horizontal lines.
        const bool vertical = g.direction == 0;
        if (keep) {
            g.position = vertical ? xx * g.position + tx : yy * g.position + ty;
        } else {
            // For a quarter turn with xy = -1, yx = 1, tx = 1000 and ty = 0, a vertical guide at
            // 300 becomes horizontal at 300, and a horizontal one at 200 becomes vertical at 800.
            g.position = vertical ? yx * g.position + ty : xy * g.position + tx;
            g.direction = vertical ? 1 : 0;
        }
    }
    for (CMangaSnap& s : snaps) s.Transform(xx, xy, yx, yy, tx, ty);
    if (liveRuler) liveRuler->Transform(xx, xy, yx, yy, tx, ty);
    if (exchange && comicGuide.defined && !comicGuide.spread) {
        std::swap(comicGuide.innerWidth, comicGuide.innerHeight);
        std::swap(comicGuide.outerWidth, comicGuide.outerHeight);
    }
    return true;
}

}  // namespace neet
