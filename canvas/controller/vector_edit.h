// The operation tool on a vector layer's shapes: the hover test that finds handles, anchors,
// segments and bodies under the pointer, and the press, drag and release steps that move
// shapes, drag their handles and anchors, add anchors (Shift) and drop them (Ctrl).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/point.h"
#include "canvas/controller/tool_requests.h"

namespace neet {

class CMangaCanvasController;
class CMangaLayer;
class CShapeObject;

// What the operation tool hovers and drags. The layer and shape indexes of the last hit survive
// a reset; everything else is per press.
struct TOperationHover {
    int32_t layer = -1;
    int32_t shape = -1;
    int32_t handle = -1;  // handle, vertex, edge middle (count + j) or control point
    int32_t materialHandle = 0;
    bool anchorHit = false;
    bool segmentHit = false;
    bool bodyHit = false;
    bool edgeHit = false;  // the anchor is the middle of a frame edge
    bool anchorMoving = false;
    bool vectorMoving = false;
    bool materialStretching = false;
    bool refreshAtRelease = false;
    bool recorded = false;  // a history step was recorded during this press
    int32_t segment = -1;
    TPoint2 insertPoint;  // document pixels
    TPoint2 dragLast;     // the pointer at the previous drag, document pixels
    // The position box at the press of a box-handle drag: left, top, right, bottom.
    double pressBox[4] = {0.0, 0.0, 0.0, 0.0};
    // The dragged vertex, or both ends of the dragged edge, at the press.
    int32_t edgePoints[4] = {0, 0, 0, 0};
    // The shape as it was at an anchor press, for its history step at the release.
    std::shared_ptr<CShapeObject> pressShape;

    // At every release: the flags and the insertion point; the indexes stay.
    void Reset();
    // A gesture is under way.
    bool IsEditing() const { return anchorMoving || vectorMoving; }
};

// View pixels within which handles, anchors and segments are hit when the settings give none.
constexpr double kDefaultHandleRadius = 7.0;

// The hover test at view position (vx, vy) on the current layer; true when an anchor, a segment
// or a selected body was hit. Only visible selected shapes of a vector layer take part.
bool HitTestVectorObjects(CMangaCanvasController& controller, double vx, double vy,
                          TOperationHover& state);

// Whether a shape's body holds the document point: its box for rectangles, ellipses, frames and
// scenes, its whole-pixel bounds for bitmaps and text, its outline for polygons and frames; never
// for other kinds.
bool ShapeBodyContains(const CShapeObject& shape, double x, double y);

// The dragged anchor or box handle follows the grid-snapped pointer from its press; false when
// nothing is dragged.
bool MoveAnchorStep(CMangaCanvasController& controller, const TToolPointer& pointer, bool shift);

// A shape's anchor count as the edit tools see it: vertices, or control points of curves.
int32_t AnchorCount(const CShapeObject& shape);

// The operation tool's steps on vector layers; each answers refresh flags.
// edits: the press may change the current layer.
int PressVectorObjects(CMangaCanvasController& controller, bool edits, bool shift, bool subtract,
                       bool space);
int DragVectorObjects(CMangaCanvasController& controller, const TToolPointer& pointer, bool shift);
int ReleaseVectorObjects(CMangaCanvasController& controller, const TToolPointer& pointer);

}  // namespace neet
