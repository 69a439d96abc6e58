// Integer and double rectangles, small point/quad helpers, and the dirty-tile grid that records
// which square tiles of an image were touched and how much of each.
#pragma once

#include <cstddef>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// Integer rectangle covering columns x..x+w-1 and rows y..y+h-1. The all-zero value is the
// null rectangle: the only one that IsEmpty, Union, Inflate and alignment treat as empty.
struct TRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    TRect() = default;
    TRect(int px, int py, int pw, int ph) : x(px), y(py), w(pw), h(ph) {}
    TRect(int pw, int ph) : x(0), y(0), w(pw), h(ph) {}

    void Set(int px, int py, int pw, int ph) {
        x = px;
        y = py;
        w = pw;
        h = ph;
    }
    void Set(int pw, int ph) { Set(0, 0, pw, ph); }
    void Set(const TRect& r) { *this = r; }
    void Clear() { Set(0, 0, 0, 0); }

    TRect Translated(int dx, int dy) const { return TRect(x + dx, y + dy, w, h); }
    // Only moves the position, so it serves points stored in a rectangle too.
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }

    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    double CenterY() const { return y + h * 0.5; }
    // Saturates at the int limits rather than overflowing.
    int Area() const;

    bool IsEmpty() const { return x == 0 && y == 0 && w == 0 && h == 0; }
    bool IsFullImage(int width, int height) const {
        return x == 0 && y == 0 && w == width && h == height;
    }
    bool operator==(const TRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const TRect& o) const { return !(*this == o); }

    bool Contains(int px, int py) const;

    // Grows to cover other; a null rectangle on either side counts for nothing.
    void Union(const TRect& other);
    void AddPoint(int px, int py) { Union(TRect(px, py, 1, 1)); }

    // The overlap of a and b, or the null rectangle when it has no width or no height.
    static TRect Intersect(const TRect& a, const TRect& b);
    static void Intersect(TRect& out, const TRect& a, const TRect& b) { out = Intersect(a, b); }

    // Grows by dx, dy on each side (negative values shrink); the null rectangle stays null.
    void Inflate(int dx, int dy);

    // Moves both edges outward onto grid lines; the null rectangle stays null. A non-positive
    // grid step leaves the rectangle unchanged.
    void AlignToGrid(int n) { AlignToGrid(n, n); }
    void AlignToGrid(int gx, int gy);
    // Aligns to n, then divides: first column, first row, column count, row count. Returns h.
    int ToGridCells(int n);
    // All four fields divided by n, truncating toward zero; nothing for n == 0.
    void Divide(int n);

    static TRect FitAspect(int boxW, int boxH, int aspW, int aspH);
    // Bounding size of this rectangle's size turned by angle (radians) about its centre.
    void RotatedExtent(double angle, double& outWidth, double& outHeight) const;
};

// Turns negative sizes into positive ones by moving the origin to the other edge.
void NormalizeRect(int& x, int& y, int& w, int& h);
inline void NormalizeRect(TRect& r) {
    NormalizeRect(r.x, r.y, r.w, r.h);
}

// Largest size of the aspect aspW:aspH that fits the box, as {0, 0, w, h}; sides truncated.
TRect FitAspectSize(int boxW, int boxH, int aspW, int aspH);
inline void FitAspectSize(int boxW, int boxH, int aspW, int aspH, TRect& out) {
    out = FitAspectSize(boxW, boxH, aspW, aspH);
}

// Double rectangle for path bounds; empty while w or h is negative, so one point is 0 x 0.
struct TRectD {
    double x = 0.0;
    double y = 0.0;
    double w = -1.0;
    double h = -1.0;

    TRectD() = default;
    TRectD(double px, double py, double pw, double ph) : x(px), y(py), w(pw), h(ph) {}

    bool IsEmpty() const { return w < 0.0 || h < 0.0; }
    void Clear() { *this = TRectD(); }
    void AddPoint(double px, double py);
    void AddPoint(const TPoint2& p) { AddPoint(p.x, p.y); }
    double Right() const { return x + w; }
    double Bottom() const { return y + h; }
};

// Angle of p seen from q, in radians; exactly 0 when the points coincide.
double PointAngle(const TPoint2& p, const TPoint2& q);

// Maps (u, v) held in point onto the quad c0..c3 bilinearly; (0,0) -> c0, (1,0) -> c1,
// (1,1) -> c2, (0,1) -> c3. Anything but exactly four corners leaves the point unchanged.
void MapQuadBilinear(TPoint2& point, const std::vector<TPoint2>& corners);

// Dirty flags over square tiles of an image, each cell remembering the exact area marked in it.
class CDirtyTileGrid {
public:
    struct Cell {
        bool dirty = false;
        bool taken = false;  // already handed out by TakeDirtyRects
        TRect area;          // union of the marked parts, clipped to the cell and the image
    };

    CDirtyTileGrid();
    CDirtyTileGrid(int w, int h, int tile = 128);
    ~CDirtyTileGrid();
    // An exact copy, clean flag included.
    CDirtyTileGrid(const CDirtyTileGrid& other);
    // Takes the other's geometry and cells but stays clean until the next MarkCell, after which
    // the copied dirty cells count again.
    CDirtyTileGrid& operator=(const CDirtyTileGrid& other);
    void Assign(const CDirtyTileGrid& other) { *this = other; }

    void Resize(int w, int h, int tile = 128, bool reset = true);
    void Reset();

    void MarkRect(const TRect& r);
    void MarkRect(int x, int y, int w, int h) { MarkRect(TRect(x, y, w, h)); }
    void MarkCell(int column, int row);
    void MarkCell(int column, int row, const TRect& r);
    void ClearCell(int column, int row);
    Cell* GetCell(int column, int row);
    const Cell* GetCell(int column, int row) const;

    void Merge(const CDirtyTileGrid& other);

    TRect GetBounds() const;
    TRect GetTileBounds() const;
    bool IsClean() const { return GetTileBounds().IsEmpty(); }

    void GetDirtyRects(std::vector<TRect>& out) const;
    void TakeDirtyRects(std::vector<TRect>& out);
    void TakeNewTiles(std::vector<TRect>& out) { TakeDirtyRects(out); }
    void TakeNewDirtyCells(std::vector<TRect>& out) { TakeDirtyRects(out); }

    std::vector<TRect> GetRects() const;
    std::vector<TRect> GetMergedRects() const;
    void GetRowRuns(std::vector<TRect>& out) const { out = GetMergedRects(); }
    std::vector<TRect> GetRectList(bool merged) const {
        return merged ? GetMergedRects() : GetRects();
    }

    // Marked area as a percentage of its bounding box; 100 for nothing marked.
    int GetCoverage() const;
    int CoveragePercent() const { return GetCoverage(); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int TileSize() const { return tileSize_; }
    // Cells (column, row, columns, rows) that Reset will clear: every cell outside may be taken
    // to be clean. Empty after Reset.
    TRect GetResetRange() const;

private:
    void Touch(int column, int row);
    void TouchAll();
    void TakeGeometry(int w, int h, int tile);
    TRect TileSquare(int column, int row) const;
    size_t CellCount() const { return static_cast<size_t>(columns_) * static_cast<size_t>(rows_); }

    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int tileSize_ = 128;
    bool clean_ = true;
    Cell* cells_ = nullptr;  // columns_ x rows_, row-major
    // The cells handed out for writing since the last Reset, as [col0, col1) x [row0, row1).
    int touchCol0_ = 0;
    int touchRow0_ = 0;
    int touchCol1_ = 0;
    int touchRow1_ = 0;
};

}  // namespace neet
