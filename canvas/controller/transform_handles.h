// The pointer gestures on a running transform's box: the hit test that tells a handle, the
// inside and the outside apart (and arms one gesture at a press, pushing one undo state), and
// the drag that moves, rotates, scales, distorts or warps the box by the pointer.
#pragma once

#include <cstdint>
#include <functional>

#include "base/geometry/point.h"

namespace neet {

class CTransform;

// The hover and gesture state of the transform handles, kept by the canvas controller.
struct TTransformHover {
    int32_t handle = -1;  // free 0..7, distort 0..3 corners and 4 + j edges, mesh point index
    int32_t value1 = 0;   // view position of the last handle hit (free box)
    int32_t value2 = 0;
    bool handleGrabbed = false;
    bool insideGrabbed = false;
    bool outsideGrabbed = false;
    int32_t hitPart = -1;  // -1 none, 0 handle, 1 inside, 2 outside
    // The free box's eight handle points at the press, document pixels.
    TPoint2 pressPoints[8];

    // At every release: the handle and the armed gesture; the hit stays for the cursor.
    void Reset();
    bool IsDragging() const { return handleGrabbed || insideGrabbed || outsideGrabbed; }
};

// What the gestures read of the canvas view.
struct TTransformViewInfo {
    // Document to view pixels.
    std::function<void(double dx, double dy, double& vx, double& vy)> toView;
    double zoom = 1.0;
    bool mirrored = false;  // the view is flipped horizontally
    double radius = 7.0;    // handle reach, view pixels
};

// One pointer event as the gestures take it: converted once, view and document.
struct TTransformPointer {
    double viewX = 0.0;
    double viewY = 0.0;
    double docX = 0.0;
    double docY = 0.0;
    // The document position of the previous event (the press at first).
    double prevDocX = 0.0;
    double prevDocY = 0.0;
    // Where the press was, view pixels.
    double pressViewX = 0.0;
    double pressViewY = 0.0;
};

// Handle numbers of the free box, in outline order.
enum : int {
    kFreeTopLeft = 0,
    kFreeTop = 1,
    kFreeTopRight = 2,
    kFreeRight = 3,
    kFreeBottomRight = 4,
    kFreeBottom = 5,
    kFreeBottomLeft = 6,
    kFreeLeft = 7,
};

// Fills the hover state and returns its hit: 0 a handle (state.handle), 1 inside, 2 outside,
// -1 none. Free boxes of a move-started transform have no handles. Ctrl on a free box tests the
// four corners and edge middles as a distort box does. With press the free box's handle points
// are kept for "Fix Diagonal" and the transform's state is pushed: one undo step per press.
int HitTestTransform(CTransform& transform, const TTransformViewInfo& view,
                     const TTransformPointer& pointer, bool ctrl, bool press,
                     TTransformHover& state);

// The press: hit test with press, then the gesture armed (a handle drag, a move or a rotation).
// Ctrl on a free box's corner or edge turns it into a distort box. The hit.
int PressTransform(CTransform& transform, const TTransformViewInfo& view,
                   const TTransformPointer& pointer, bool ctrl, TTransformHover& state);

// One drag step of the armed gesture; shift holds a move-started move to one axis. False when
// nothing was armed.
bool DragTransform(CTransform& transform, const TTransformViewInfo& view,
                   const TTransformPointer& pointer, bool shift, TTransformHover& state);

// The release: a move-started transform keeps its translation as the next move's origin; the
// gesture is disarmed.
void ReleaseTransform(CTransform& transform, TTransformHover& state);

}  // namespace neet
