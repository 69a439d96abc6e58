// Cutting panel frames that are shapes of a vector layer: the gap of the settings' panel-gap
// pair, and the two pieces a dragged cut leaves of a frame rectangle or frame polygon.
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "engine/material/panel_divide.h"

namespace neet {

class CShapeObject;

// A gap of the settings' pair in whole pixels: value pixels when inPixels, else millimetres at
// dpi. Settings files can hold anything, so the value is held to 0..100 first.
int FrameGapPixels(int value, bool inPixels, int dpi);

// Result of cutting one frame shape.
struct TShapeFrameCut {
    bool divided = false;
    bool rect = false;       // both pieces are frame rectangles (first, second)
    TRect first;             // what a rectangle frame becomes
    TRect second;            // the new rectangle frame
    std::vector<TPoint2> a;  // what a polygon frame becomes
    std::vector<TPoint2> b;  // the new polygon frame
};

// The pieces of a frame shape (kind 5 or 6) cut along (x0, y0)-(x1, y1), with the x gap for a cut
// that runs more up than across and the y gap otherwise. The cut lines either side lie the half
// gap away from the drag, on the side each outline's vertex order gives, whichever way the drag
// ran. Not divided unless the drag crosses the outline exactly twice and both lines either side
// cross the same two edges.
TShapeFrameCut CutFrameShape(const CShapeObject& frame, double x0, double y0, double x1, double y1,
                             TGapSplit gapX, TGapSplit gapY);

}  // namespace neet
