/*
 * Does saturating arithmetic on integer rectangles, along with a few double-precision box, angle
 * and quad helpers, and tracks which tiles of an image have changed. The tile grid splits the
 * image into square cells, each holding a dirty flag and the bounding box of the changes inside
 * it. Marking and merging write cells, and the queries read them back as whole tiles, exact areas,
 * joined runs or a coverage percentage. Two pieces of shared state keep this cheap: clean_ lets
 * queries return at once, and the touched range limits which cells Reset and most loops visit.
 * Code that writes a cell directly must therefore extend that range itself.
 */
#include "base/geometry/rect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace neet {

namespace {

// Rectangle arithmetic runs in 64 bits and saturates on the way back, so that sizes near the
// int limits give clamped results instead of overflow.
int Narrow(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Integer division truncates toward zero, so a negative quotient with a remainder needs one less:
// -5 / 128 is 0, but the tile holding -5 is -1.
long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Rounds up by flooring the negated value: 300 over 128 becomes -FloorDiv(-300, 128) = 3.
long long CeilDiv(long long a, long long b) {
    return -FloorDiv(-a, b);
}

// Truncation toward zero that stays defined for infinities, NaN and values past the int range.
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

int TRect::Area() const {
    return Narrow(static_cast<long long>(w) * h);
}

// The right and bottom edges are exclusive: x = 10 with w = 5 holds 10 to 14. The sums are 64-bit
// because x + w can pass the int limit.
bool TRect::Contains(int px, int py) const {
    return x <= px && static_cast<long long>(px) < static_cast<long long>(x) + w && y <= py &&
           static_cast<long long>(py) < static_cast<long long>(y) + h;
}

// An empty operand adds nothing, wherever its origin lies, and an empty receiver simply becomes
// the other rectangle.
void TRect::Union(const TRect& o) {
    if (o.IsEmpty()) return;
    if (IsEmpty()) {
        *this = o;
        return;
    }
    long long nx = x, ny = y, nw = w, nh = h;
    // Moving the left edge widens by the same amount, so the right edge stays put until it is
    // compared below. Joining x = 10, w = 5 with x = 4, w = 20 first gives x = 4, w = 11, then w =
    // 20 because the other one ends at 24.
    if (o.x < nx) {
        nw += nx - o.x;
        nx = o.x;
    }
    if (o.y < ny) {
        nh += ny - o.y;
        ny = o.y;
    }
    const long long oRight = static_cast<long long>(o.x) + o.w;
    const long long oBottom = static_cast<long long>(o.y) + o.h;
    if (nx + nw < oRight) nw = oRight - nx;
    if (ny + nh < oBottom) nh = oBottom - ny;
    x = Narrow(nx);
    y = Narrow(ny);
    w = Narrow(nw);
    h = Narrow(nh);
}

namespace {
// One axis of the intersection; false when the spans do not overlap.
bool IntersectSpan(int aStart, int aLen, int bStart, int bLen, long long& start, long long& len) {
    // Orders the two spans by start, so the overlap runs from the later start to the nearer end.
    // Spans 0..10 and 4..24 give start 4 and length 6.
    const bool aFirst = aStart < bStart;
    const long long lStart = aFirst ? aStart : bStart;
    const long long lLen = aFirst ? aLen : bLen;
    const long long hi = aFirst ? bStart : aStart;
    const long long rLen = aFirst ? bLen : aLen;
    const long long endL = lStart + lLen;
    const long long endR = hi + rLen;
    if (hi > endL) return false;
    start = hi;
    len = (endR >= endL ? endL : endR) - hi;
    // Spans that merely touch pass the test above with length 0, and a negative length can give a
    // negative result; both are rejected here.
    return len > 0;
}
}  // namespace

TRect TRect::Intersect(const TRect& a, const TRect& b) {
    long long ix = 0, iw = 0, iy = 0, ih = 0;
    // A non-positive overlap (touching, or operands with negative sizes) is no overlap.
    if (!IntersectSpan(a.x, a.w, b.x, b.w, ix, iw)) return TRect();
    if (!IntersectSpan(a.y, a.h, b.y, b.h, iy, ih)) return TRect();
    return TRect(Narrow(ix), Narrow(iy), Narrow(iw), Narrow(ih));
}

// Each side moves by dx or dy, so a size changes by twice that. Negative values shrink, and a size
// may drop below zero: width 10 with dx = -6 becomes -2.
void TRect::Inflate(int dx, int dy) {
    if (IsEmpty()) return;
    x = Narrow(static_cast<long long>(x) - dx);
    y = Narrow(static_cast<long long>(y) - dy);
    w = Narrow(static_cast<long long>(w) + 2LL * dx);
    h = Narrow(static_cast<long long>(h) + 2LL * dy);
}

// Grows the rectangle outward to whole grid steps. The span is measured from the aligned origin,
// not the old one, so the far edge stays covered: x = 100, w = 100 on a grid of 64 gives origin
// 64, span 136 and width 192, reaching 256.
void TRect::AlignToGrid(int gx, int gy) {
    if (IsEmpty() || gx <= 0 || gy <= 0) return;
    const long long nx = FloorDiv(x, gx) * gx;
    const long long ny = FloorDiv(y, gy) * gy;
    const long long spanX = static_cast<long long>(x) + w - nx;
    const long long spanY = static_cast<long long>(y) + h - ny;
    x = Narrow(nx);
    y = Narrow(ny);
    w = Narrow(CeilDiv(spanX, gx) * gx);
    h = Narrow(CeilDiv(spanY, gy) * gy);
}

// Leaves the rectangle itself in cell units and returns its height in cells. Alignment has to come
// first, as Divide truncates: y = 100, h = 100 with n = 64 aligns to 64 and 192, giving 3, where
// dividing alone would give 1.
int TRect::ToGridCells(int n) {
    if (n <= 0) return h;
    AlignToGrid(n, n);
    Divide(n);
    return h;
}

// Origin and size are truncated toward zero separately, so the far edge is not preserved in
// general. The 64-bit division also covers INT_MIN / -1, which overflows in int.
void TRect::Divide(int n) {
    if (n == 0) return;
    x = Narrow(static_cast<long long>(x) / n);
    y = Narrow(static_cast<long long>(y) / n);
    w = Narrow(static_cast<long long>(w) / n);
    h = Narrow(static_cast<long long>(h) / n);
}

TRect TRect::FitAspect(int boxW, int boxH, int aspW, int aspH) {
    return FitAspectSize(boxW, boxH, aspW, aspH);
}

// Turns the four corners about the centre and doubles the largest distance on each axis, so the
// position plays no part. A 4 by 2 rectangle turned a quarter gives about 2 by 4.
void TRect::RotatedExtent(double angle, double& outWidth, double& outHeight) const {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double hw = w * 0.5;
    const double hh = h * 0.5;
    const double corners[4][2] = {{hw, hh}, {hw, -hh}, {-hw, -hh}, {-hw, hh}};
    outWidth = 0.0;
    outHeight = 0.0;
    for (const auto& p : corners) {
        const double rx = p[0] * c - p[1] * s;
        const double ry = p[1] * c + p[0] * s;
        if (2.0 * std::fabs(rx) > outWidth) outWidth = 2.0 * std::fabs(rx);
        if (2.0 * std::fabs(ry) > outHeight) outHeight = 2.0 * std::fabs(ry);
    }
}

// Moves the origin to the opposite edge when a size is negative: x = 10, w = -4 becomes x = 6, w =
// 4. A size of INT_MIN saturates to INT_MAX.
void NormalizeRect(int& x, int& y, int& w, int& h) {
    if (w < 0) {
        x = Narrow(static_cast<long long>(x) + w);
        w = Narrow(-static_cast<long long>(w));
    }
    if (h < 0) {
        y = Narrow(static_cast<long long>(y) + h);
        h = Narrow(-static_cast<long long>(h));
    }
}

TRect FitAspectSize(int boxW, int boxH, int aspW, int aspH) {
    // A zero height counts as ratio 1 instead of dividing by zero, so an aspect of 5 by 0 is
    // fitted as a square.
    const double r = aspH != 0 ? static_cast<double>(aspW) / aspH : 1.0;
    const double rb = boxH != 0 ? static_cast<double>(boxW) / boxH : 1.0;
    double w = 0.0, h = 0.0;
    // A wide box with a tall aspect is limited by its height, the reverse by its width; otherwise
    // the two ratios decide. Box 200 by 100 gives 50 by 100 for aspect 1:2 and, since 2 > 1.33,
    // 133 by 100 for aspect 4:3.
    if (boxW >= boxH && aspW < aspH) {
        h = boxH;
        w = boxH * r;
    } else if (boxW < boxH && aspW >= aspH) {
        w = boxW;
        h = boxW / r;
    } else if (rb > r) {
        h = boxH;
        w = boxH * r;
    } else {
        w = boxW;
        h = boxW / r;
    }
    return TRect(0, 0, TruncToInt(w), TruncToInt(h));
}

void TRectD::AddPoint(double px, double py) {
    if (IsEmpty()) {
        *this = TRectD(px, py, 0.0, 0.0);
        return;
    }
    // The size is updated before the origin because it needs the old one; the opposite edge then
    // stays in place. With x = 10, w = 5 a point at 4 gives w = 11, still ending at 15. A NaN
    // coordinate fails these comparisons and changes nothing on its axis.
    if (px < x) {
        w = x - px + w;
        x = px;
    }
    if (py < y) {
        h = y - py + h;
        y = py;
    }
    if (px > x + w) w = px - x;
    if (py > y + h) h = py - y;
}

// Direction of the vector from q to p, so swapping the arguments turns it by half a circle.
// Coinciding points give 0 explicitly, as atan2 can return pi for signed zeros.
double PointAngle(const TPoint2& p, const TPoint2& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    if (dx == 0.0 && dy == 0.0) return 0.0;
    return std::atan2(dy, dx);
}

// Treats the point as fractions (u, v): u runs from corner 0 to 1 and from corner 3 to 2, then v
// blends between those two results. Corners (0,0), (4,0), (6,2), (0,2) take (0.5, 0.5) to (2.5,
// 1). Fractions outside 0..1 extrapolate, and any other number of corners leaves the point
// unchanged.
void MapQuadBilinear(TPoint2& point, const std::vector<TPoint2>& corners) {
    if (corners.size() != 4) return;
    const double u = point.x;
    const double v = point.y;
    const TPoint2& c0 = corners[0];
    const TPoint2& c1 = corners[1];
    const TPoint2& c2 = corners[2];
    const TPoint2& c3 = corners[3];
    const double topX = c0.x + u * (c1.x - c0.x);
    const double topY = c0.y + u * (c1.y - c0.y);
    const double botX = c3.x + u * (c2.x - c3.x);
    const double botY = c3.y + u * (c2.y - c3.y);
    point.x = topX + v * (botX - topX);
    point.y = topY + v * (botY - topY);
}

// ---- CDirtyTileGrid ----

CDirtyTileGrid::CDirtyTileGrid() : CDirtyTileGrid(128, 128, 128) {}

CDirtyTileGrid::CDirtyTileGrid(int w, int h, int tile) {
    // Returns before TakeGeometry, which divides by the tile size.
    if (tile <= 0) return;
    if (w != 0 || h != 0 || tile != 128) TakeGeometry(w, h, tile);
    Reset();
}

CDirtyTileGrid::~CDirtyTileGrid() {
    delete[] cells_;
}

CDirtyTileGrid::CDirtyTileGrid(const CDirtyTileGrid& other) {
    TakeGeometry(other.width_, other.height_, other.tileSize_);
    if (CellCount() == other.CellCount()) {
        for (size_t i = 0; i < CellCount(); ++i) cells_[i] = other.cells_[i];
        clean_ = other.clean_;
        // The cells were written straight into the array, bypassing Touch, so the whole grid has
        // to count as touched or a later Reset would miss them.
        TouchAll();
    }
}

CDirtyTileGrid& CDirtyTileGrid::operator=(const CDirtyTileGrid& other) {
    // Without this, the Reset below would wipe the cells about to be copied.
    if (this == &other) return *this;
    if (other.tileSize_ > 0) {
        if (other.width_ != width_ || other.height_ != height_ || other.tileSize_ != tileSize_)
            TakeGeometry(other.width_, other.height_, other.tileSize_);
        Reset();
    }
    if (CellCount() == other.CellCount()) {
        for (size_t i = 0; i < CellCount(); ++i) cells_[i] = other.cells_[i];
        TouchAll();
    }
    return *this;
}

// Replaces the cell array, which this object owns, and leaves clean_ alone. The tile size must not
// be zero.
void CDirtyTileGrid::TakeGeometry(int w, int h, int tile) {
    delete[] cells_;
    cells_ = nullptr;
    // The range refers to the old array; left as it was, Reset would write cells of the new one by
    // stale coordinates.
    touchCol0_ = touchRow0_ = touchCol1_ = touchRow1_ = 0;
    width_ = w > 0 ? w : 0;
    height_ = h > 0 ? h : 0;
    tileSize_ = tile;
    // Rounds up so that a partly filled last tile gets a cell: width 300 with tile 128 makes 3
    // columns.
    const long long cols = (static_cast<long long>(width_) + tile - 1) / tile;
    const long long rows = (static_cast<long long>(height_) + tile - 1) / tile;
    columns_ = 0;
    rows_ = 0;
    const long long count = cols * rows;
    if (count <= 0) return;
    // An absurd image size leaves a grid without cells (marks are ignored) rather than failing.
    if (count > INT_MAX) return;
    cells_ = new (std::nothrow) Cell[static_cast<size_t>(count)];
    if (!cells_) return;
    // The counts are set only once the array exists. Until then they are 0, and GetCell's bounds
    // check turns away every position in a grid without cells.
    columns_ = static_cast<int>(cols);
    rows_ = static_cast<int>(rows);
}

void CDirtyTileGrid::Resize(int w, int h, int tile, bool reset) {
    if (tile <= 0) return;
    // Unchanged geometry keeps the marks unless reset is set. A negative size is stored as 0, so
    // passing one never matches and rebuilds the grid on each call.
    if (w != width_ || h != height_ || tile != tileSize_) {
        TakeGeometry(w, h, tile);
        Reset();
    } else if (reset) {
        Reset();
    }
}

void CDirtyTileGrid::Reset() {
    // Only the cells that may have changed: a stroke resets the grid at every segment.
    for (int row = touchRow0_; row < touchRow1_; ++row)
        std::fill_n(cells_ + static_cast<size_t>(row) * columns_ + touchCol0_,
                    touchCol1_ - touchCol0_, Cell());
    // Emptied only after the fill, which uses the range to find the cells.
    touchCol0_ = touchRow0_ = touchCol1_ = touchRow1_ = 0;
    clean_ = true;
}

// The range is one half-open bounding rectangle in cell units, empty while its first column is not
// below its end. Touching (1,1) and then (4,3) gives columns 1 to 4 and rows 1 to 3, including
// cells in between that were never written.
void CDirtyTileGrid::Touch(int column, int row) {
    if (touchCol0_ >= touchCol1_) {
        touchCol0_ = column;
        touchRow0_ = row;
        touchCol1_ = column + 1;
        touchRow1_ = row + 1;
        return;
    }
    touchCol0_ = std::min(touchCol0_, column);
    touchRow0_ = std::min(touchRow0_, row);
    touchCol1_ = std::max(touchCol1_, column + 1);
    touchRow1_ = std::max(touchRow1_, row + 1);
}

void CDirtyTileGrid::TouchAll() {
    touchCol0_ = touchRow0_ = 0;
    touchCol1_ = columns_;
    touchRow1_ = rows_;
}

TRect CDirtyTileGrid::GetResetRange() const {
    return TRect(touchCol0_, touchRow0_, touchCol1_ - touchCol0_, touchRow1_ - touchRow0_);
}

// The full tile, not clipped to the image: in a 300 pixel wide image with tile 128, column 2 spans
// 256 to 384.
TRect CDirtyTileGrid::TileSquare(int column, int row) const {
    return TRect(column * tileSize_, row * tileSize_, tileSize_, tileSize_);
}

void CDirtyTileGrid::MarkRect(const TRect& r) {
    if (r.IsEmpty()) return;
    // The cells of the rectangle aligned outward to the tile grid, worked out in 64 bits so that
    // rectangles reaching the int limits keep their last cell.
    const long long t = tileSize_;
    // With tile 128, x = 100 and w = 100 end at 200, so the columns run from 0 up to but not
    // including 2.
    const long long right = static_cast<long long>(r.x) + r.w;
    const long long bottom = static_cast<long long>(r.y) + r.h;
    long long cFrom = FloorDiv(r.x, t);
    long long rFrom = FloorDiv(r.y, t);
    long long cTo = CeilDiv(right, t);
    long long rTo = CeilDiv(bottom, t);
    // Only the part of the range inside the grid can mark anything.
    if (cFrom < 0) cFrom = 0;
    if (rFrom < 0) rFrom = 0;
    // A rectangle entirely outside the grid ends up with its first index at or past its end, so
    // the loops below do not run.
    if (cTo > columns_) cTo = columns_;
    if (rTo > rows_) rTo = rows_;
    for (long long row = rFrom; row < rTo; ++row)
        for (long long col = cFrom; col < cTo; ++col)
            MarkCell(static_cast<int>(col), static_cast<int>(row), r);
}

// Sets the flag without adding an area. A cell marked only this way is reported by GetDirtyRects
// and GetTileBounds, but GetRects, GetMergedRects and Merge pass over it while its area is empty.
void CDirtyTileGrid::MarkCell(int column, int row) {
    Cell* cell = GetCell(column, row);
    if (!cell) return;
    cell->dirty = true;
    clean_ = false;
}

void CDirtyTileGrid::MarkCell(int column, int row, const TRect& r) {
    Cell* cell = GetCell(column, row);
    if (!cell) return;
    cell->dirty = true;
    clean_ = false;
    // Clipping to the image matters for tiles on the right and bottom edges, which can stick out
    // beyond it. Several marks in one cell grow a single bounding box, so the area may include
    // pixels that no mark covered.
    const TRect inImage = TRect::Intersect(TileSquare(column, row), TRect(width_, height_));
    const TRect part = TRect::Intersect(inImage, r);
    cell->area.Union(part);
}

// clean_ stays as it is even if this was the last dirty cell; queries then walk the touched range
// and find nothing.
void CDirtyTileGrid::ClearCell(int column, int row) {
    Cell* cell = GetCell(column, row);
    if (cell) *cell = Cell();
}

CDirtyTileGrid::Cell* CDirtyTileGrid::GetCell(int column, int row) {
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return nullptr;
    // The caller may write the cell, so Reset must visit it.
    Touch(column, row);
    return &cells_[static_cast<size_t>(column) + static_cast<size_t>(row) * columns_];
}

// Unlike the overload above, this one leaves the touched range alone, so const queries do not
// enlarge the work of Reset. Loops over the touched range use the result without a null check
// because that range lies inside the grid.
const CDirtyTileGrid::Cell* CDirtyTileGrid::GetCell(int column, int row) const {
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return nullptr;
    return &cells_[static_cast<size_t>(column) + static_cast<size_t>(row) * columns_];
}

void CDirtyTileGrid::Merge(const CDirtyTileGrid& other) {
    // Cell by cell in GetRects' order, without its list: a stroke merges a grid per segment.
    if (other.clean_) return;
    if (other.width_ == width_ && other.height_ == height_ && other.tileSize_ == tileSize_) {
        // The same cells: each area is already clipped to its cell and the image, so it joins
        // its twin as it is, without the rectangle walk of MarkRect.
        for (int row = other.touchRow0_; row < other.touchRow1_; ++row)
            for (int col = other.touchCol0_; col < other.touchCol1_; ++col) {
                const size_t i = static_cast<size_t>(col) + static_cast<size_t>(row) * columns_;
                const Cell& from = other.cells_[i];
                if (!from.dirty || from.area.IsEmpty()) continue;
                // The cell is written directly rather than through GetCell, so the range must be
                // extended here.
                Touch(col, row);
                cells_[i].dirty = true;
                cells_[i].area.Union(from.area);
                clean_ = false;
            }
        return;
    }
    // Over the same image each area already lies inside it: finer or coarser cells take it as
    // MarkRect would, without the clipping and overflow checks of a rectangle from anywhere.
    const bool sameImage = other.width_ == width_ && other.height_ == height_;
    // Relies on the rectangle lying inside the image: with no negative coordinates, plain division
    // rounds down, and (right - 1) / t + 1 gives the exclusive end. For x = 100, w = 100 and t =
    // 64 the columns are 1 to 3, taking 100..128, 128..192 and 192..200.
    auto markInside = [this](const TRect& r) {
        if (!cells_ || r.w <= 0 || r.h <= 0) return;
        const int t = tileSize_;
        const int right = r.x + r.w, bottom = r.y + r.h;
        const int col0 = r.x / t, row0 = r.y / t;
        const int col1 = (right - 1) / t + 1, row1 = (bottom - 1) / t + 1;
        // Touching two opposite corners is enough, since the range is a bounding rectangle.
        Touch(col0, row0);
        Touch(col1 - 1, row1 - 1);
        clean_ = false;
        for (int row = row0; row < row1; ++row) {
            const int y0 = std::max(r.y, row * t), y1 = std::min(bottom, row * t + t);
            Cell* cell = cells_ + static_cast<size_t>(row) * columns_ + col0;
            for (int col = col0; col < col1; ++col, ++cell) {
                const int x0 = std::max(r.x, col * t), x1 = std::min(right, col * t + t);
                cell->dirty = true;
                cell->area.Union(TRect(x0, y0, x1 - x0, y1 - y0));
            }
        }
    };
    for (int row = other.touchRow0_; row < other.touchRow1_; ++row)
        for (int col = other.touchCol0_; col < other.touchCol1_; ++col) {
            const Cell* cell = other.GetCell(col, row);
            if (!cell->dirty || cell->area.IsEmpty()) continue;
            if (sameImage)
                markInside(cell->area);
            else
                MarkRect(cell->area);
        }
}

// Joins the changed areas, so the result can be tighter than that of GetTileBounds, which joins
// whole tiles and may reach past the image.
TRect CDirtyTileGrid::GetBounds() const {
    TRect box;
    if (clean_) return box;
    for (int row = touchRow0_; row < touchRow1_; ++row)
        for (int col = touchCol0_; col < touchCol1_; ++col)
            if (GetCell(col, row)->dirty) box.Union(GetCell(col, row)->area);
    return box;
}

TRect CDirtyTileGrid::GetTileBounds() const {
    TRect box;
    if (clean_) return box;
    for (int row = touchRow0_; row < touchRow1_; ++row)
        for (int col = touchCol0_; col < touchCol1_; ++col)
            if (GetCell(col, row)->dirty) box.Union(TileSquare(col, row));
    return box;
}

void CDirtyTileGrid::GetDirtyRects(std::vector<TRect>& out) const {
    out.clear();
    if (clean_) return;
    for (int row = touchRow0_; row < touchRow1_; ++row)
        for (int col = touchCol0_; col < touchCol1_; ++col)
            if (GetCell(col, row)->dirty) out.push_back(TileSquare(col, row));
}

// Hands out each dirty tile once. Marking it again does not clear the taken flag, so the tile
// comes back only after Reset or ClearCell has replaced the cell and it is marked anew.
void CDirtyTileGrid::TakeDirtyRects(std::vector<TRect>& out) {
    out.clear();
    if (clean_) return;
    for (int row = touchRow0_; row < touchRow1_; ++row) {
        for (int col = touchCol0_; col < touchCol1_; ++col) {
            Cell* cell = &cells_[static_cast<size_t>(col) + static_cast<size_t>(row) * columns_];
            if (!cell->dirty || cell->taken) continue;
            cell->taken = true;
            out.push_back(TileSquare(col, row));
        }
    }
}

std::vector<TRect> CDirtyTileGrid::GetRects() const {
    std::vector<TRect> out;
    if (clean_) return out;
    for (int row = touchRow0_; row < touchRow1_; ++row)
        for (int col = touchCol0_; col < touchCol1_; ++col) {
            const Cell* cell = GetCell(col, row);
            if (cell->dirty && !cell->area.IsEmpty()) out.push_back(cell->area);
        }
    return out;
}

// Joins neighbouring dirty cells of a row into one bounding box; rows are never joined. With cells
// 0, 1 and 3 of a row marked, the result is one box for 0 and 1 and another for 3.
std::vector<TRect> CDirtyTileGrid::GetMergedRects() const {
    std::vector<TRect> out;
    if (clean_) return out;
    // Walks the whole grid rather than the touched range, because a run is emitted only by a
    // following cell without an area or by the last column; a narrower walk could lose a run
    // ending at its border.
    for (int row = 0; row < rows_; ++row) {
        TRect run;
        for (int col = 0; col < columns_; ++col) {
            const Cell* cell = GetCell(col, row);
            if (cell->dirty && !cell->area.IsEmpty()) {
                run.Union(cell->area);
                if (col == columns_ - 1 && !run.IsEmpty()) out.push_back(run);
            } else if (!run.IsEmpty()) {
                out.push_back(run);
                run.Clear();
            }
        }
    }
    return out;
}

// Percentage, rounded down, of the bounding box that the cell areas fill; they cannot overlap, as
// each stays within its own tile. Two 10 by 10 areas in opposite corners of a 100 by 100 box give
// 200 * 100 / 10000 = 2.
int CDirtyTileGrid::GetCoverage() const {
    const TRect box = GetBounds();
    const long long boxArea = static_cast<long long>(box.w) * box.h;
    // A grid with no marked area reports 100, which also avoids dividing by zero.
    if (boxArea == 0) return 100;
    long long sum = 0;
    for (const TRect& r : GetRects()) sum += static_cast<long long>(r.w) * r.h;
    // Areas of large images reach 2^62, so the product with 100 needs more than 64 bits.
    return static_cast<int>(static_cast<__int128>(sum) * 100 / boxArea);
}

}  // namespace neet
