// The grid, the snap rulers and the symmetry ruler as the overlay painter draws them: the grid
// and the snap rulers but the curve into the unrotated work image, so they turn and scale with
// the document; the curve ruler and the symmetry ruler into the view's overlay image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/polyline.h"
#include "base/geometry/segment.h"
#include "base/geometry/symmetry.h"
#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "brush/model/brush_info.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_options.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"
#include "image/plain/line_runs.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// Blue is the grid that DrawGrid draws for viewing, with highlight true; red is the same grid
// drawn by DrawSnapRuler as the snap target, with highlight false.
constexpr uint32_t kGridBlue = 0xFF0000FFu;
constexpr uint32_t kGridRed = 0xFFFF0000u;
constexpr uint32_t kSymmetryGreen = 0xFF00B000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Vertical grid lines drawn together, row by row.
constexpr size_t kGridColumnBatch = 4096;

// Vertical grid lines wait here (a list per thread: the view draws the grid of its tiles on the
// pool) until FlushGridColumns draws them row by row; a horizontal line draws those waiting
// first, so crossings keep their order.
std::vector<TVLineRun>& GridColumns() {
    thread_local std::vector<TVLineRun> columns;
    return columns;
}

// The grid methods end by flushing, directly or through DrawUnitGridLines. The waiting list
// outlives the call that filled it, so lines left in it would be painted into whatever image the
// thread draws next.
void FlushGridColumns(CImage32& work) {
    std::vector<TVLineRun>& columns = GridColumns();
    VLinesBlend(work, columns.data(), columns.size());
    columns.clear();
}

// Integer division held away from 0 and from the int range.
int64_t ClampedFloor(double v) {
    // NaN becomes 0. The limit of 4.0e15 lies below 2 to the power 53, up to which a double holds
    // whole numbers exactly, and leaves room for the small additions ForGridLines makes in 64
    // bits.
    if (!(v == v)) return 0;
    return int64_t(std::floor(std::clamp(v, -4.0e15, 4.0e15)));
}

// Calls line(i, position) for every i in 1 .. count whose line position(i) = floor(f(i)) lies
// in [lo, hi). The step (the distance between lines) narrows the walk to the lines near the
// range, so a lattice over a large document costs only what the area shows.
template <class F, class Line>
void ForGridLines(int64_t count, double step, double origin, int lo, int hi, F f, Line line) {
    // Without a positive, finite step the divisions below have no meaning, so nothing is drawn.
    // Counting from 1 leaves out the line at the origin itself, the document's edge.
    if (count < 1 || !(step > 0) || !std::isfinite(step) || !std::isfinite(origin)) return;
    const int64_t first = std::max<int64_t>(1, ClampedFloor((lo - origin) / step) - 1);
    const int64_t last = std::min<int64_t>(count, ClampedFloor((hi - origin) / step) + 2);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t p = ClampedFloor(f(i));
        if (p >= lo && p < hi) line(i, int(p));
    }
}

bool NotEmpty(const TRect& r) {
    return r.w > 0 && r.h > 0;
}

}  // namespace

// --- Shared steps --------------------------------------------------------------------------------

bool CMangaViewPainter::SnapRulerShown() const {
    // A true result also promises an engine and a snap state, which the ruler methods behind this
    // check use without testing them again.
    if (!owner->GetEngine() || !owner->snapState) return false;
    const CMangaSettings& st = owner->Settings();
    if (!st.snapRulerShown) return false;
    const CMangaToolState* tool = owner->toolState;
    return st.snapAllTools || (tool && tool->IsBrushFamilyOrSelectPen());
}

void CMangaViewPainter::DrawSnapLine(CImage32& work, const TRect& area, TPoint2 a, TPoint2 b,
                                     int opacity) {
    const CMangaSettings& st = owner->Settings();
    DrawTwoToneLineInArea(work, area, a.x, a.y, b.x, b.y, st.snapColor, st.snapCompanionColor,
                          opacity);
}

void CMangaViewPainter::DrawSnapCross(CImage32& image, const TPoint2& c, int half, int opacity) {
    // Markers belong to the area being drawn like every other line: outside it the picture is
    // not cleared, and painting there again would darken it.
    const TRect& area = drawArea;
    DrawSnapLine(image, area, TPoint2(c.x - half, c.y), TPoint2(c.x + half, c.y), opacity);
    DrawSnapLine(image, area, TPoint2(c.x, c.y - half), TPoint2(c.x, c.y + half), opacity);
}

// Queues a vertical line; nothing reaches the image until FlushGridColumns runs. The line is cut
// to the area and to the height of the scaled document, and y1 is inclusive, which is why the
// area's end is y + h - 1. The engine must exist: the grid methods check it before they get here.
void CMangaViewPainter::DrawGridVLine(CImage32& work, const TRect& area, int x, uint32_t colour,
                                      int opacity) {
    const CMangaEngine* e = owner->GetEngine();
    const int oy = owner->workOriginY;
    const int64_t bottom = int64_t(oy) + TruncToInt(e->GetHeight() * owner->renderScale);
    const int64_t y0 = std::max<int64_t>(oy, area.y);
    const int64_t y1 = std::min<int64_t>(bottom, int64_t(area.y) + area.h - 1);
    if (x < area.x || x >= area.Right() || y0 > y1) return;
    TVLineRun run;
    run.x = x;
    run.y0 = int(y0);
    run.y1 = int(y1);
    run.colour = colour;
    run.opacity = opacity;
    std::vector<TVLineRun>& columns = GridColumns();
    columns.push_back(run);
    // Dense divisions can name far more lines than the area has columns: a batch at a time.
    if (columns.size() >= kGridColumnBatch) FlushGridColumns(work);
}

void CMangaViewPainter::DrawGridHLine(CImage32& work, const TRect& area, int y, uint32_t colour,
                                      int opacity) {
    const CMangaEngine* e = owner->GetEngine();
    const int ox = owner->workOriginX;
    const int64_t right = int64_t(ox) + TruncToInt(e->GetWidth() * owner->renderScale);
    const int64_t x0 = std::max<int64_t>(ox, area.x);
    const int64_t x1 = std::min<int64_t>(right, int64_t(area.x) + area.w - 1);
    // The flush comes before the range test, so the waiting columns are drawn first even when this
    // line falls outside the area.
    FlushGridColumns(work);
    if (y < area.y || y >= area.Bottom() || x0 > x1) return;
    HLineBlend(work, int(x0), int(x1), y, colour, opacity);
}

// --- Grid ----------------------------------------------------------------------------------------

void CMangaViewPainter::DrawGrid(CImage32& work, const TRect& area) {
    const CMangaEngine* e = owner->GetEngine();
    if (!e || !NotEmpty(area)) return;
    const CMangaSettings& st = owner->Settings();
    const int snapKind = owner->snapState ? owner->snapState->kind : kSnapOff;
    if (st.hideGridWhileSnapping && snapKind != kSnapOff) return;
    // While a brush snaps to the grid, drawing it is left to DrawSnapRuler, which does so in red;
    // drawing it here too would blend the same lines twice.
    if (owner->toolState && owner->toolState->IsBrushFamily() && snapKind == kSnapGrid) return;
    const CMangaGridSetting& g = st.grid;
    // The lattice is a grid of single document pixels. Once the zoom reaches latticeMinZoom it
    // takes the place of the pixel, centimetre and millimetre grids, and it shows even with
    // gridShown off.
    const bool lattice = Zoom() >= g.latticeMinZoom && g.pixelGridShown;
    if (!g.gridShown && !lattice) return;
    if (g.unit == kGridPixels || lattice)
        DrawPixelGrid(work, area, true);
    else if (g.unit == kGridCentimetres)
        DrawCmGrid(work, area, true);
    else if (g.unit == kGridMillimetres)
        DrawMmGrid(work, area, true);
    // Divisions stand outside the chain above so that they can be drawn together with the lattice.
    // They test gridShown again because the lattice alone is enough to get this far.
    if (g.gridShown && g.unit == kGridDivisions) DrawDivisionGrid(work, area, true);
    FlushGridColumns(work);
}

void CMangaViewPainter::DrawPixelGrid(CImage32& work, const TRect& area, bool highlight) {
    const CMangaEngine* e = owner->GetEngine();
    if (!e || !NotEmpty(area)) return;
    const CMangaGridSetting& g = owner->Settings().grid;
    // Worked out again because DrawSnapRuler calls this method directly, without DrawGrid. There
    // too the lattice overrides the pixel spacing and the red colour.
    const bool lattice = Zoom() >= g.latticeMinZoom && g.pixelGridShown;
    const double s = owner->renderScale;
    const int ox = owner->workOriginX, oy = owner->workOriginY;
    const int px = lattice ? 1 : g.pixelX, py = lattice ? 1 : g.pixelY;
    if (px <= 0 || py <= 0) return;
    const uint32_t colour = lattice ? 0xFF000000u : highlight ? kGridBlue : kGridRed;
    const int64_t period = g.latticeMajorPeriod;
    auto opacityOf = [&](int64_t i) {
        if (!lattice) return i % 10 == 0 ? 64 : 32;
        int o = 32;
        if (period > 0 && i % period == 0) o += 32;
        if (period > 0 && i % (period * period) == 0) o += 48;
        return o;
    };
    ForGridLines(
        e->GetWidth() / px, px * s, ox, area.x, area.Right(),
        [&](int64_t i) { return px * s * double(i) + ox; },
        [&](int64_t i, int x) {
            const int o = opacityOf(i);
            DrawGridVLine(work, area, x, colour, o);
            if (lattice) DrawGridVLine(work, area, x + 1, kWhite, o);
        });
    ForGridLines(
        e->GetHeight() / py, py * s, oy, area.y, area.Bottom(),
        [&](int64_t i) { return py * s * double(i) + oy; },
        [&](int64_t i, int y) {
            const int o = opacityOf(i);
            DrawGridHLine(work, area, y, colour, o);
            if (lattice) DrawGridHLine(work, area, y + 1, kWhite, o);
        });
    FlushGridColumns(work);
}

// Shared by the centimetre and millimetre grids. The steps are in document pixels and are scaled
// to the work image here, so callers must not scale them first. A count of 0 draws nothing in that
// direction.
void CMangaViewPainter::DrawUnitGridLines(CImage32& work, const TRect& area, uint32_t colour,
                                          int64_t nx, int64_t ny, double stepX, double stepY) {
    const double s = owner->renderScale;
    const double ox = owner->workOriginX, oy = owner->workOriginY;
    ForGridLines(
        nx, stepX * s, ox, area.x, area.Right(),
        [&](int64_t i) { return stepX * s * double(i) + ox; },
        [&](int64_t, int x) { DrawGridVLine(work, area, x, colour, 64); });
    ForGridLines(
        ny, stepY * s, oy, area.y, area.Bottom(),
        [&](int64_t i) { return stepY * s * double(i) + oy; },
        [&](int64_t, int y) { DrawGridHLine(work, area, y, colour, 64); });
    FlushGridColumns(work);
}

void CMangaViewPainter::DrawCmGrid(CImage32& work, const TRect& area, bool highlight) {
    const CMangaEngine* e = owner->GetEngine();
    if (!e || !NotEmpty(area)) return;
    const CMangaGridSetting& g = owner->Settings().grid;
    const int dpi = e->GetDpi();
    const double s = owner->renderScale;
    const double ox = owner->workOriginX, oy = owner->workOriginY;
    const uint32_t colour = highlight ? kGridBlue : kGridRed;
    const double W = PixelsToCm(e->GetWidth(), dpi), H = PixelsToCm(e->GetHeight(), dpi);
    const double cx = CmToPixels(g.cmX, dpi), cy = CmToPixels(g.cmY, dpi);
    // The number of whole steps that fit, or 0 for a spacing of zero or less, so that nothing is
    // divided by it.
    const int64_t nx = g.cmX > 0 ? ClampedFloor(W / g.cmX) : 0;
    const int64_t ny = g.cmY > 0 ? ClampedFloor(H / g.cmY) : 0;
    // The finer lines appear only for a spacing of exactly 1 cm both ways, and when a centimetre
    // covers at least 100 work pixels. At 300 dpi a centimetre is about 118 pixels, so a scale of
    // 0.9 (106) shows them and 0.8 (94) does not.
    if (g.cmX == 1.0 && g.cmY == 1.0 && CmToPixels(std::min(g.cmX, g.cmY), dpi) * s >= 100) {
        // The half centimetres are stronger, at 48. Whole centimetres get 32 here and another 64
        // from DrawUnitGridLines, so they end up the strongest.
        auto subOpacity = [](int64_t i) { return i % 5 == 0 && i % 10 != 0 ? 48 : 32; };
        // Ten lines beyond the whole centimetres cover the part of one left at the end: 12 whole
        // centimetres give 130 lines, enough for a document 12.5 cm wide.
        ForGridLines(
            nx * 10 + 10, cx * s / 10, ox, area.x, area.Right(),
            [&](int64_t i) { return cx * s * double(i) / 10 + ox; },
            [&](int64_t i, int x) { DrawGridVLine(work, area, x, colour, subOpacity(i)); });
        ForGridLines(
            ny * 10 + 10, cy * s / 10, oy, area.y, area.Bottom(),
            [&](int64_t i) { return cy * s * double(i) / 10 + oy; },
            [&](int64_t i, int y) { DrawGridHLine(work, area, y, colour, subOpacity(i)); });
    }
    DrawUnitGridLines(work, area, colour, nx, ny, cx, cy);
}

void CMangaViewPainter::DrawMmGrid(CImage32& work, const TRect& area, bool highlight) {
    const CMangaEngine* e = owner->GetEngine();
    if (!e || !NotEmpty(area)) return;
    const CMangaGridSetting& g = owner->Settings().grid;
    const int dpi = e->GetDpi();
    const uint32_t colour = highlight ? kGridBlue : kGridRed;
    const double W = PixelsToMm(e->GetWidth(), dpi), H = PixelsToMm(e->GetHeight(), dpi);
    const double cx = MmToPixels(g.mmX, dpi), cy = MmToPixels(g.mmY, dpi);
    // At 254 dpi a millimetre is 10 pixels, so a document 1000 pixels wide with a spacing of 7 mm
    // gets 14 lines, 70 document pixels apart.
    const int64_t nx = g.mmX > 0 ? ClampedFloor(W / g.mmX) : 0;
    const int64_t ny = g.mmY > 0 ? ClampedFloor(H / g.mmY) : 0;
    DrawUnitGridLines(work, area, colour, nx, ny, cx, cy);
}

void CMangaViewPainter::DrawDivisionGrid(CImage32& work, const TRect& area, bool highlight) {
    const CMangaEngine* e = owner->GetEngine();
    if (!e || !NotEmpty(area)) return;
    const CMangaGridSetting& g = owner->Settings().grid;
    const double s = owner->renderScale;
    const double ox = owner->workOriginX, oy = owner->workOriginY;
    const uint32_t colour = highlight ? kGridBlue : kGridRed;
    const double w = e->GetWidth(), h = e->GetHeight();
    // Division counts come from files too: more lines than the view has pixels show nothing more.
    const int nx = std::min(g.divX, 1 << 20), ny = std::min(g.divY, 1 << 20);
    // A width of 1000 in 4 parts needs 3 inner lines, at 250, 500 and 750 for scale 1 and origin
    // 0. Counts of 1 or less never enter the loop, so the division by nx is not reached with 0.
    // DrawGridVLine drops the lines outside the area.
    for (int i = 1; i < nx; ++i)
        DrawGridVLine(work, area, int(ClampedFloor(w / nx * i * s + ox)), colour, 64);
    for (int i = 1; i < ny; ++i)
        DrawGridHLine(work, area, int(ClampedFloor(h / ny * i * s + oy)), colour, 64);
    FlushGridColumns(work);
}

// --- Snap rulers in the work image ---------------------------------------------------------------

void CMangaViewPainter::DrawSnapRuler(CImage32& work, const TRect& area) {
    if (!NotEmpty(area) || !SnapRulerShown()) return;
    // DrawSnapCross clips to drawArea rather than to a parameter, so the area is put there for the
    // duration. An early return added below would leave the painter with the wrong area.
    const TRect saved = drawArea;
    drawArea = area;
    const CMangaSettings& st = owner->Settings();
    const CBrushInfo* brush = owner->GetCurrentBrush();
    // A base point with both coordinates at -1 counts as not set; one with a single -1 is still
    // drawn.
    if (brush && brush->options.GetUseBase(brush->kind) &&
        !(brush->options.baseX == -1 && brush->options.baseY == -1)) {
        const TPoint2 b = ToWork(brush->options.baseX, brush->options.baseY);
        // The arm length starts in interface pixels and is divided by residualScale, so 30 at a
        // residual scale of 0.5 becomes 60 work pixels.
        const int m = TruncToInt(ScaleUIf(30) / owner->residualScale);
        DrawSnapLine(work, area, TPoint2(b.x - m, b.y), TPoint2(b.x + m, b.y), 128);
        DrawSnapLine(work, area, TPoint2(b.x, b.y - m), TPoint2(b.x, b.y + m), 128);
        const int bx = TruncToInt(b.x), by = TruncToInt(b.y);
        const int k7 = ScaleUI(7), k3 = ScaleUI(3), k5 = ScaleUI(5), k2 = ScaleUI(2);
        BlendTRect(work, TRect::Intersect(TRect(bx - k3, by - k3, k7, k7), area),
                   st.snapCompanionColor, 128);
        BlendTRect(work, TRect::Intersect(TRect(bx - k2, by - k2, k5, k5), area), st.snapColor,
                   128);
    }
    // SnapRulerShown has already made sure of the snap state. The curve ruler has no case because
    // DrawCurveRuler draws it into the overlay instead.
    switch (owner->snapState->kind) {
        case kSnapParallel:
            DrawParallelRuler(work, area);
            break;
        case kSnapCrisscross:
            DrawCrisscrossRuler(work, area);
            break;
        case kSnapVanishing:
            DrawVanishingRuler(work, area);
            break;
        case kSnapRadial:
            DrawRadialRuler(work, area);
            break;
        case kSnapCircle:
            DrawCircleRuler(work, area);
            break;
        case kSnapGrid:
            switch (st.grid.unit) {
                case kGridPixels:
                    DrawPixelGrid(work, area, false);
                    break;
                case kGridCentimetres:
                    DrawCmGrid(work, area, false);
                    break;
                case kGridMillimetres:
                    DrawMmGrid(work, area, false);
                    break;
                case kGridDivisions:
                    DrawDivisionGrid(work, area, false);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    drawArea = saved;
}

// Draws parallel lines around the middle of the view. One line runs from M + d to M - d, where L
// is twice the zoomed width plus height, and the others are shifted copies of it. Slanted lines
// lie closer together than step, since step is measured along one axis.
void CMangaViewPainter::DrawParallelRuler(CImage32& work, const TRect& area) {
    const CMangaEngine* e = owner->GetEngine();
    const CMangaSnapState& snap = *owner->snapState;
    double cx = 0, cy = 0;
    owner->GetCenterInDocument(cx, cy);
    const TPoint2 M = ToWork(cx, cy);
    const double L = TruncToInt(Zoom() * 2 * (double(e->GetWidth()) + e->GetHeight()));
    const TPoint2 d(std::cos(snap.angle) * L, std::sin(snap.angle) * L);
    const int opacity = snap.editing ? 196 : 64;
    const double spacing = std::isfinite(snapEdit.parallelSpacing) ? snapEdit.parallelSpacing : 1.0;
    // The clamp keeps step between 10 and 500, so the divisions on the next line cannot meet zero.
    // A spacing that is not finite has already become 1.0, a step of 50; a view 800 wide then
    // gives nx = 16 and 32 lines.
    const int step = int(std::clamp(spacing, 0.2, 10.0) * 50);
    const int nx = owner->GetWidth() / step, ny = owner->GetHeight() / step;
    // Steep lines are shifted sideways and flat ones up and down. Shifting a line along its own
    // direction would lay the copies on top of each other.
    if (std::fabs(d.x) <= std::fabs(d.y)) {
        for (int k = -nx; k < nx; ++k)
            DrawSnapLine(work, area, TPoint2(M.x + d.x + k * step, M.y + d.y),
                         TPoint2(M.x - d.x + k * step, M.y - d.y), opacity);
    } else {
        for (int k = -ny; k < ny; ++k)
            DrawSnapLine(work, area, TPoint2(M.x + d.x, M.y + d.y + k * step),
                         TPoint2(M.x - d.x, M.y - d.y + k * step), opacity);
    }
    if (snap.editing) {
        const TPoint2 a = ToWork(snap.parallelX, snap.parallelY);
        const TRect r(TruncToInt(a.x) - 3, TruncToInt(a.y) - 3, 6, 6);
        BlendTRect(work, TRect::Intersect(r, area), owner->Settings().snapColor, 196);
    }
}

void CMangaViewPainter::DrawCrisscrossRuler(CImage32& work, const TRect& area) {
    const CMangaEngine* e = owner->GetEngine();
    const CMangaSettings& st = owner->Settings();
    const double s = owner->renderScale;
    const int64_t ox = owner->workOriginX, oy = owner->workOriginY;
    // Rounds up, so a part cell at the end still gets its line: a scaled height of 1000 gives 10
    // rows, the last at 999.
    const int64_t rows = (int64_t(TruncToInt(e->GetHeight() * s)) + 110) / 111;
    const int64_t columns = (int64_t(TruncToInt(e->GetWidth() * s)) + 110) / 111;
    auto inRows = [&](int64_t y) { return y >= area.y && y < area.Bottom(); };
    auto inColumns = [&](int64_t x) { return x >= area.x && x < area.Right(); };
    // Only the rows and columns near the area can be inside it.
    const int64_t r0 = std::max<int64_t>(0, (area.y - oy) / 111 - 1);
    // Integer division cuts towards zero, so the walk is widened at both ends and inRows decides.
    // For an area starting 500 below the origin it begins at row 3, and row 5, at 555, is the
    // first that can show.
    const int64_t r1 = std::min<int64_t>(rows, (int64_t(area.Bottom()) - oy) / 111 + 2);
    for (int64_t i = r0; i < r1; ++i) {
        const int64_t y = oy + 111 * i;
        if (inRows(y))
            DrawLineInArea(work, area, area.x, double(y), area.Right(), double(y), st.snapColor,
                           64);
        // The companion is tested by itself because its row can be the first of the area while the
        // main line lies just outside.
        if (inRows(y + 1))
            DrawLineInArea(work, area, area.x, double(y + 1), area.Right(), double(y + 1),
                           st.snapCompanionColor, 64);
    }
    const int64_t c0 = std::max<int64_t>(0, (area.x - ox) / 111 - 1);
    const int64_t c1 = std::min<int64_t>(columns, (int64_t(area.Right()) - ox) / 111 + 2);
    for (int64_t i = c0; i < c1; ++i) {
        const int64_t x = ox + 111 * i;
        if (inColumns(x))
            DrawLineInArea(work, area, double(x), area.y, double(x), area.Bottom(), st.snapColor,
                           64);
        if (inColumns(x + 1))
            DrawLineInArea(work, area, double(x + 1), area.y, double(x + 1), area.Bottom(),
                           st.snapCompanionColor, 64);
    }
}

void CMangaViewPainter::DrawVanishingRuler(CImage32& work, const TRect& area) {
    // Not const: with four points this method also stores the vanishing point, or resets the
    // count, in the shared snap state.
    CMangaSnapState& snap = *owner->snapState;
    const int n = std::clamp(snap.vanishCount, 0, 4);
    // Fewer than four points is the placing stage. The points come in pairs, one pair for each
    // guide line: with 1 or 3 placed a line runs from the last one to the cursor, with 0 or 2 a
    // cross marks the cursor while editing, and the finished first line stays in view.
    if (n < 4) {
        const TPoint2 P = ToWork(snap.cursor.x, snap.cursor.y);
        if (snap.editing && (n == 0 || n == 2)) DrawSnapCross(work, P, 30, 196);
        if (n == 1 || n == 3) {
            const TPoint2& q = snap.vanish[n - 1];
            DrawSnapLine(work, area, P, ToWork(q.x, q.y), 196);
        }
        if (n == 2 || n == 3)
            DrawSnapLine(work, area, ToWork(snap.vanish[0].x, snap.vanish[0].y),
                         ToWork(snap.vanish[1].x, snap.vanish[1].y), 196);
        return;
    }
    const TPoint2* p = snap.vanish;
    TPoint2 meet;
    if (!TSegment(p[0], p[1]).Intersect(TSegment(p[2], p[3]), meet) || !std::isfinite(meet.x) ||
        !std::isfinite(meet.y)) {
        // Guide lines that do not meet in a finite point give no vanishing point, so the count
        // goes back to 0 and placing starts again.
        snap.vanishCount = 0;
        snap.vanishX = 0;
        snap.vanishY = 0;
        return;
    }
    // Truncated to whole document pixels. V is built from the stored values, so the fan starts
    // exactly at the point kept in the snap state.
    snap.vanishX = TruncToInt(meet.x);
    snap.vanishY = TruncToInt(meet.y);
    const TPoint2 V(snap.vanishX, snap.vanishY);
    // a and b are the middles of the two guide lines as seen from V. w, halfway between them, sets
    // the fan's middle direction, and its length times 10 is the length of the rays in document
    // pixels.
    const TPoint2 a((p[0].x - V.x + p[1].x - V.x) / 2, (p[0].y - V.y + p[1].y - V.y) / 2);
    const TPoint2 b((p[2].x - V.x + p[3].x - V.x) / 2, (p[2].y - V.y + p[3].y - V.y) / 2);
    const double J = SafeAtan2(a.y, a.x);
    const TPoint2 w((a.x + b.x) / 2, (a.y + b.y) / 2);
    const double K = SafeAtan2(w.y, w.x);
    const TPoint2 from = ToWork(V.x, V.y);
    for (int i = 0; i <= 8; ++i) {
        // Turns w by steps of half the angle between the first guide line and w. With a at 40
        // degrees and w at 20, the nine rays run from -20 to 60 in steps of 10; i = 6 lies along a
        // and i = 2 mirrors it about w, and these two are drawn stronger.
        const double t = (i - 4) * (J - K) * 0.5;
        const double rx = std::cos(t) * w.x - std::sin(t) * w.y;
        const double ry = std::cos(t) * w.y + std::sin(t) * w.x;
        DrawSnapLine(work, area, from, ToWork(V.x + 10 * rx, V.y + 10 * ry),
                     i == 2 || i == 6 ? 128 : 64);
    }
}

void CMangaViewPainter::DrawRadialRuler(CImage32& work, const TRect& area) {
    const CMangaEngine* e = owner->GetEngine();
    const CMangaSnapState& snap = *owner->snapState;
    const TPoint2 Q = ToWork(snap.centreX, snap.centreY);
    const double L = TruncToInt(Zoom() * 2 * (double(e->GetWidth()) + e->GetHeight()));
    const int opacity = snap.editing ? 196 : 96;
    // The 32 spokes stand 11.25 degrees apart and start 25 pixels out, which leaves the centre
    // free for the small cross.
    for (int i = 0; i < 32; ++i) {
        const double t = i * 2 * kPi / 32, c = std::cos(t), s = std::sin(t);
        DrawSnapLine(work, area, TPoint2(Q.x + 25 * c, Q.y + 25 * s),
                     TPoint2(Q.x + L * c, Q.y + L * s), opacity);
    }
    DrawSnapCross(work, Q, 5, opacity);
}

void CMangaViewPainter::DrawCircleRuler(CImage32& work, const TRect& area) {
    const CMangaEngine* e = owner->GetEngine();
    const CMangaSnapState& snap = *owner->snapState;
    const TPoint2 Q = ToWork(snap.centreX, snap.centreY);
    const int64_t sum = int64_t(e->GetWidth()) + e->GetHeight();
    // Small documents get closer rings. The step is in document pixels and is multiplied by the
    // zoom below: 2000 by 1000 gives 60 rings, with radii of 0, 100, 200 and so on at zoom 1.
    const int step = sum < 1000 ? ScaleUI(30) : 100;
    if (step <= 0) return;
    const int64_t rings = (2 * sum) / step;
    const int opacity = snap.editing ? 196 : 128;
    const double zoom = Zoom();
    for (int64_t t = 0; t < rings; ++t) {
        const double r = zoom * double(t) * step;
        // A ring wholly beyond the area shows nothing of its dashes.
        const double dx = std::max({area.x - Q.x, 0.0, Q.x - area.Right()});
        // dx and dy are the distances from the centre to the area along each axis, 0 where the
        // centre lies within its span, and far is the distance to the farthest corner. A ring can
        // show only between the two, give or take half a dash.
        const double dy = std::max({area.y - Q.y, 0.0, Q.y - area.Bottom()});
        const double far =
            std::hypot(std::max(std::fabs(area.x - Q.x), std::fabs(area.Right() - Q.x)),
                       std::max(std::fabs(area.y - Q.y), std::fabs(area.Bottom() - Q.y)));
        double m = ScaleUIf(7.0);
        int count = 48;
        const double around = 2 * kPi * r;
        // Tests whether 48 long dashes with gaps fit round the ring. With m = 7 they need 768
        // pixels: a radius of 200 (about 1257 round) keeps them, while a radius of 100 (628 round)
        // changes to 62 dashes of half length 4. The minimum of 4 serves the ring of radius 0.
        if (around < (2 * m + 2) * 48) {
            count = std::max(4, int(around / 10));
            m = 4.0;
        }
        if (r - m > far || r + m < std::hypot(dx, dy)) continue;
        for (int i = 0; i < count; ++i) {
            // The ring of radius 0 would put all its dashes on the centre, so just the first and
            // the one a quarter turn on are kept, which form a cross.
            if (t == 0 && i != 0 && i != count / 4) continue;
            const double a = double(i) / count * 2 * kPi, c = std::cos(a), s = std::sin(a);
            const TPoint2 P(Q.x + r * c, Q.y + r * s);
            DrawSnapLine(work, area, TPoint2(P.x - m * s, P.y + m * c),
                         TPoint2(P.x + m * s, P.y - m * c), opacity);
        }
    }
}

// --- Curve ruler in the overlay ------------------------------------------------------------------

bool CMangaViewPainter::CurveRulerShown() const {
    return SnapRulerShown() && owner->snapState->kind == kSnapCurve;
}

void CMangaViewPainter::DrawCurveRuler(CImage32& overlay, const TRect& area) {
    if (!CurveRulerShown()) return;
    const CMangaEngine* e = owner->GetEngine();
    const CMangaSnapState& snap = *owner->snapState;
    const CMangaSettings& st = owner->Settings();
    const TRect saved = drawArea;
    drawArea = area;
    double kx = 0, ky = 0;
    owner->DocumentToScreen(snap.cursor.x, snap.cursor.y, kx, ky);
    const TPoint2 K(kx, ky);
    if (snap.editing && snap.points.size() <= 1) DrawSnapCross(overlay, K, ScaleUI(30), 196);
    TRect B;
    std::vector<TPoint2> S;
    TPoint2 lastAppended(-1, -1);
    for (const TPoint2& p : snap.points) {
        double x = 0, y = 0;
        owner->DocumentToScreen(p.x, p.y, x, y);
        B.AddPoint(TruncToInt(x), TruncToInt(y));
        // A point that lands on the same screen position as the one before is left out of S, which
        // spares the polyline a piece of no length; it still counts for the bounds in B.
        if (x != lastAppended.x || y != lastAppended.y) {
            S.push_back(TPoint2(x, y));
            lastAppended = TPoint2(x, y);
        }
    }
    // While editing, the cursor acts as a provisional last point, so the curve shows how it would
    // continue; holding Ctrl takes that point away.
    if (snap.editing && !e->IsCtrlDown()) S.push_back(K);
    if (!snapEdit.hideCurveMarkers) {
        const int k3 = ScaleUI(3), k2 = ScaleUI(2);
        for (const TPoint2& p : S) {
            const int x = TruncToInt(p.x), y = TruncToInt(p.y);
            BlendTRect(overlay, TRect::Intersect(TRect(x - k3, y - k3, 2 * k3, 2 * k3), area),
                       st.snapCompanionColor, 196);
            BlendTRect(overlay, TRect::Intersect(TRect(x - k2, y - k2, 2 * k2, 2 * k2), area),
                       st.snapColor, 196);
        }
    }
    // Cleared ahead of the early return, so a ruler without points does not keep the buttons and
    // polyline of an earlier drawing.
    curveAreas.Clear();
    if (snap.points.empty()) {
        drawArea = saved;
        return;
    }
    bool closed = snap.close;
    // A last point within HandleSize of the first closes the loop and is then removed, since the
    // closing piece already returns to the first: A, B, C and a cursor near A become the loop A,
    // B, C. Three points drop to two, which the code below draws as one straight line.
    if (snap.editing && S.size() > 2 &&
        std::hypot(S.front().x - S.back().x, S.front().y - S.back().y) <= HandleSize()) {
        closed = true;
        S.pop_back();
    }
    std::vector<TPoint2> U;
    ResamplePolyline(S, U, 0, closed);
    const int opacity = snap.editing ? 196 : 96;
    if (S.size() == 2) {
        DrawSnapLine(overlay, area, S[0], S[1], opacity);
    } else if (S.size() > 2) {
        for (size_t i = 1; i < U.size(); ++i) {
            // The resampled curve can swing out past the points it was made from, so its own
            // points widen the bounds too.
            B.AddPoint(TruncToInt(U[i].x), TruncToInt(U[i].y));
            DrawSnapLine(overlay, area, U[i - 1], U[i], opacity);
        }
    }
    curveAreas.polyline = U;
    if (!snap.editing) {
        B.Inflate(ScaleUI(15), ScaleUI(15));
        // The bar above the box carries three buttons from the left and one at the right. With a
        // size of 20 and a gap of 2 they take 66 and 22 pixels, so a width of about 150 keeps them
        // apart however narrow the curve is.
        const int minimum = ScaleUI(150);
        if (B.w < minimum) B.Inflate((minimum - B.w) / 2, 0);
        auto outline = [&](const TRect& r, uint32_t colour) {
            if (r.w <= 0 || r.h <= 0) return;
            const double l = r.x, t = r.y, rt = double(r.x) + r.w - 1, bt = double(r.y) + r.h - 1;
            // The corners belong to the horizontal pieces alone, because a second pass at opacity
            // 196 would show.
            DrawLineInArea(overlay, area, l, t, rt, t, colour, 196);
            if (r.h > 1) DrawLineInArea(overlay, area, l, bt, rt, bt, colour, 196);
            if (r.h > 2) {
                DrawLineInArea(overlay, area, l, t + 1, l, bt - 1, colour, 196);
                if (r.w > 1) DrawLineInArea(overlay, area, rt, t + 1, rt, bt - 1, colour, 196);
            }
        };
        outline(B, st.snapColor);
        outline(TRect(B.x + 1, B.y + 1, B.w - 2, B.h - 2), st.snapCompanionColor);
        const int barHeight = ScaleUI(24), g = ScaleUI(2), u = ScaleUI(20);
        const TRect T(B.x, B.y - barHeight, B.w, barHeight);
        curveAreas.titleBar = T;
        BlendTRect(overlay, TRect::Intersect(T, area), st.snapColor, 196);
        curveAreas.rotateButton = TRect(T.x + g, T.y + g, u, u);
        curveAreas.closeButton = TRect(T.Right() - g - u, T.y + g, u, u);
        curveAreas.flipVButton = curveAreas.rotateButton.Translated(u + g, 0);
        curveAreas.mirrorButton = curveAreas.flipVButton.Translated(u + g, 0);
        TPaintContext32 ctx;
        ctx.op = kOpNormal;
        auto icon = [&](const TRect& r, const CImage32& image) {
            if (image.width <= 1 && image.height <= 1) return;
            // Cutting the icon to the area moves its source corner by the same amount, so a
            // partial redraw shows the matching part.
            const TRect c = TRect::Intersect(TRect(r.x, r.y, image.width, image.height), area);
            if (NotEmpty(c)) Blt(overlay, ctx, c.x, c.y, image, c.x - r.x, c.y - r.y, c.w, c.h);
        };
        icon(curveAreas.rotateButton, curveIcons.rotate);
        icon(curveAreas.closeButton, curveIcons.close);
        icon(curveAreas.flipVButton, curveIcons.flipV);
        icon(curveAreas.mirrorButton, curveIcons.mirror);
        const int h = ScaleUI(16);
        curveAreas.resizeRight = TRect(B.Right(), B.y + B.h / 2 - h / 2, h, h);
        curveAreas.resizeBottom = TRect(B.x + B.w / 2 - h / 2, B.Bottom(), h, h);
        curveAreas.resizeCorner = TRect(B.Right(), B.Bottom(), h, h);
        for (const TRect* r :
             {&curveAreas.resizeRight, &curveAreas.resizeBottom, &curveAreas.resizeCorner}) {
            if (!NotEmpty(TRect::Intersect(*r, area))) continue;
            TCircleFillOption style;
            TCircle circle;
            circle.x = r->x + h / 2;
            circle.y = r->y + h / 2;
            circle.r = h / 2;
            style.colour = 0xFFFF0000u;
            FillCircleAA(style, overlay, circle);
            // The smaller white disc leaves a red ring g wide around it.
            circle.r = h / 2 - g;
            style.colour = kWhite;
            if (circle.r > 0) FillCircleAA(style, overlay, circle);
        }
    }
    if (snap.rotating || (snap.movingPanel && snapEdit.curvePivotStored)) {
        TPoint2 pivot = snapEdit.curvePivot;
        // A stored pivot is used as it is; otherwise the mean of savedPoints stands in, so (0, 0)
        // and (10, 20) give (5, 10). The emptiness test guards the divisions.
        if (!snapEdit.curvePivotStored && !snap.savedPoints.empty()) {
            pivot = TPoint2();
            for (const TPoint2& p : snap.savedPoints) {
                pivot.x += p.x;
                pivot.y += p.y;
            }
            pivot.x /= double(snap.savedPoints.size());
            pivot.y /= double(snap.savedPoints.size());
        }
        double px = 0, py = 0;
        owner->DocumentToScreen(pivot.x, pivot.y, px, py);
        DrawSnapCross(overlay, TPoint2(px, py), ScaleUI(30), 196);
    }
    drawArea = saved;
}

// --- Symmetry ruler in the overlay ---------------------------------------------------------------

void CMangaViewPainter::DrawSymmetrySegment(CImage32& overlay, const TPoint2& a, const TPoint2& b,
                                            int opacity) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ToScreen(a, x0, y0);
    ToScreen(b, x1, y1);
    DrawTwoToneLineInArea(overlay, drawArea, x0 - 1, y0 - 1, x1 - 1, y1 - 1, kSymmetryGreen, kWhite,
                          opacity);
}

void CMangaViewPainter::DrawSymmetryCross(CImage32& overlay, const TPoint2& p) {
    const double zoom = Zoom();
    // The arm is in document pixels, so dividing by the zoom keeps it near 12 interface pixels on
    // screen: 6 at zoom 2, 24 at zoom 0.5.
    const int a = zoom > 0 ? TruncToInt(ScaleUIf(12 / zoom)) : 0;
    DrawSymmetrySegment(overlay, TPoint2(p.x - a, p.y), TPoint2(p.x + a, p.y), 160);
    DrawSymmetrySegment(overlay, TPoint2(p.x, p.y - a), TPoint2(p.x, p.y + a), 160);
}

// Extends the line across the document: it is met with the four edges and drawn between the two
// crossings that lie on them. A line that misses the document, or just touches one corner, leaves
// fewer than two and draws nothing.
void CMangaViewPainter::DrawSymmetryFreeLine(CImage32& overlay, const TSegment& line) {
    const CMangaEngine* e = owner->GetEngine();
    // A line of no length has no direction to extend.
    if (!e || (line.x1 == line.x2 && line.y1 == line.y2)) return;
    const double w = e->GetWidth(), h = e->GetHeight();
    const TSegment edges[4] = {TSegment(0, 0, w, 0), TSegment(w, 0, w, h), TSegment(w, h, 0, h),
                               TSegment(0, h, 0, 0)};
    std::vector<TPoint2> kept;
    const double eps = 1e-9 * (w + h);
    for (const TSegment& edge : edges) {
        TPoint2 q;
        if (!line.Intersect(edge, q)) continue;
        const double lo = -eps;
        // A crossing has to lie within the edge's own span. lo is negative, which widens that span
        // by eps and keeps a crossing at a corner from being lost to rounding.
        if (q.x < std::min(edge.x1, edge.x2) + lo || q.x > std::max(edge.x1, edge.x2) - lo ||
            q.y < std::min(edge.y1, edge.y2) + lo || q.y > std::max(edge.y1, edge.y2) - lo)
            continue;
        bool seen = false;
        for (const TPoint2& k : kept)
            seen |= std::fabs(k.x - q.x) <= eps && std::fabs(k.y - q.y) <= eps;
        // A diagonal through two corners finds each corner on two edges; without this test four
        // points would be kept and the size check below would draw nothing.
        if (!seen) kept.push_back(q);
    }
    if (kept.size() == 2) DrawSymmetrySegment(overlay, kept[0], kept[1], 160);
}

void CMangaViewPainter::DrawSymmetryRuler(CImage32& overlay, const TRect& area,
                                          const TSymmetry& symmetry) {
    const CMangaEngine* e = owner->GetEngine();
    if (!e || !owner->toolState || symmetry.mode == TSymmetry::kNone) return;
    const CMangaLayer* layer = e->GetLayer(e->GetLayers()->GetCurrent());
    if (!layer) return;
    const CMangaToolState& tool = *owner->toolState;
    const bool penTool = layer->IsPen() && (tool.IsMove() || tool.IsOperation());
    if (!tool.IsBrushFamily() && !penTool && !tool.UsesFillSymmetry()) return;
    const TRect saved = drawArea;
    drawArea = area;
    const double w = e->GetWidth(), h = e->GetHeight();
    const double ch = w / 2, cv = h / 2;
    const CToolOptions* options = owner->toolOptions;
    // True only when there are tool options, so the branches below may use options wherever they
    // have tested placing.
    const bool placing = options && options->symmetryCenterMode != 0;
    int m = 160;
    if (symmetry.mode == TSymmetry::kMirror) {
        if (placing && !(options->symmetryCenterX == 0 && options->symmetryCenterY == 0))
            DrawSymmetryCross(overlay, TPoint2(options->symmetryCenterX, options->symmetryCenterY));
        if (symmetry.mirrorAxis == TSymmetry::kVertical) {
            // A faint line marks the document's middle while the centre is being placed. With an
            // offset of 0 the axis lies on it and is drawn at full strength, 255.
            if (placing) {
                DrawSymmetrySegment(overlay, TPoint2(ch, 0), TPoint2(ch, h), 64);
                if (symmetry.offsetX == 0) m = 255;
            }
            const double x = ch + symmetry.offsetX;
            DrawSymmetrySegment(overlay, TPoint2(x, 0), TPoint2(x, h), m);
        } else if (symmetry.mirrorAxis == TSymmetry::kHorizontal) {
            if (placing) {
                DrawSymmetrySegment(overlay, TPoint2(0, cv), TPoint2(w, cv), 64);
                if (symmetry.offsetY == 0) m = 255;
            }
            const double y = cv + symmetry.offsetY;
            DrawSymmetrySegment(overlay, TPoint2(0, y), TPoint2(w, y), m);
        } else {
            if (placing && options->symmetryCenterPoints.size() == 2)
                DrawSymmetryCross(overlay, options->symmetryCenterPoints[0]);
            DrawSymmetryFreeLine(overlay, symmetry.line);
        }
    } else if (symmetry.mode == TSymmetry::kRotation) {
        if (placing) {
            DrawSymmetrySegment(overlay, TPoint2(ch, 0), TPoint2(ch, h), 64);
            DrawSymmetrySegment(overlay, TPoint2(0, cv), TPoint2(w, cv), 64);
            if (symmetry.offsetX == 0 && symmetry.offsetY == 0) m = 255;
        }
        const int copies = std::clamp(symmetry.count, 1, TSymmetry::kMaxRotationCopies);
        const TPoint2 c(ch + symmetry.offsetX, cv + symmetry.offsetY);
        for (int i = 0; i < copies; ++i) {
            // In document directions the first ray points up and the rest follow clockwise: 4
            // copies point up, right, down and left. A length of w + h reaches past the edges from
            // any centre inside the document.
            const double a = 2 * kPi * i / copies;
            DrawSymmetrySegment(
                overlay, c, TPoint2(c.x + std::sin(a) * (w + h), c.y - std::cos(a) * (w + h)), m);
        }
    } else if (symmetry.mode == TSymmetry::kTiling && symmetry.columns > 0 && symmetry.rows > 0) {
        const int columns = std::min(symmetry.columns, TSymmetry::kMaxTiles);
        const int rows = std::min(symmetry.rows, TSymmetry::kMaxTiles);
        const double u = w / columns, t = h / rows;
        if (symmetry.halfOffset) {
            for (int j = 0; j < columns; ++j)
                DrawSymmetrySegment(overlay, TPoint2(j * u, 0), TPoint2(j * u, h), 160);
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j) {
                    // Odd columns are moved down by half a cell: with h = 800 and 4 rows, t is 200
                    // and their lines lie at 100, 300, 500 and 700. That is why each cell draws
                    // its own piece instead of one line running across.
                    const double y = i * t + (j % 2 == 1 ? t / 2 : 0);
                    DrawSymmetrySegment(overlay, TPoint2(j * u, y), TPoint2(j * u + u, y), 160);
                }
        } else {
            for (int i = 0; i < rows; ++i)
                DrawSymmetrySegment(overlay, TPoint2(0, i * t), TPoint2(w, i * t), 160);
            for (int j = 0; j < columns; ++j)
                DrawSymmetrySegment(overlay, TPoint2(j * u, 0), TPoint2(j * u, h), 160);
        }
    }
    drawArea = saved;
}

}  // namespace neet
