// Cutting comic panel frames: where a dragged line crosses a frame's outline, the two pieces a
// cut with a gap leaves of a frame material, and the cells of a grid division.
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "base/geometry/segment.h"
#include "engine/material/material_item.h"

namespace neet {

// A gap G of whole pixels split about a cut: the first piece ends at c - half, the second starts
// at c + half - parity, so they lie exactly G apart.
struct TGapSplit {
    int half = 0;
    int parity = 0;
};
TGapSplit SplitGap(int gap);

// The cut is vertical (it separates panels side by side) when it runs more up than across.
bool IsVerticalCut(double x0, double y0, double x1, double y1);

// A gap setting (1..100 after clamping) in pixels, or millimetres at dpi when unit is not 0.
int DivideGapPixels(int value, int unit, int dpi);

struct TFrameCrossing {
    int edge = 0;
    TPoint2 at;
    TPoint2 before;  // on the edge, half the gap from the cut towards its start
    TPoint2 after;   // towards its end
};

// Crossings of the cut with the closed outline, edge by edge in order (edges of length 0
// skipped); only crossings whose displaced points stay on the edge count.
std::vector<TFrameCrossing> FindFrameCrossings(const std::vector<TPoint2>& outline,
                                               const TSegment& cut, int half);

// Result of cutting one frame material.
struct TFrameCut {
    bool divided = false;
    int kind = kMaterialFrameRect;  // of both pieces
    CMaterialItem first;            // what the cut frame becomes
    CMaterialItem second;           // the new frame
};

// The two pieces of a frame (kind 1 or 2) cut along (x0, y0)-(x1, y1) with the gap split; not
// divided unless the cut crosses the outline exactly twice.
TFrameCut CutFrameMaterial(const CMaterialObject& frame, double x0, double y0, double x1, double y1,
                           TGapSplit split);

// The cells of rect in rows x columns with gaps gx, gy, row by row; empty when a cell would have
// no size (or the counts are not positive).
std::vector<TRect> GridCells(const TRect& rect, int rows, int columns, int gx, int gy);

}  // namespace neet
