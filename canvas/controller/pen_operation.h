// The operation tool on a pen layer's strokes: the hover that marks the stroke under the pointer,
// a press on a handle of the selection box that stretches the selected strokes, a press inside
// it that moves them (the strokes' centre lines shown while they are dragged), the release that
// records the move, and the rectangle that selects strokes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "brush/pen/pen_strokes.h"

namespace neet {

class CMangaCanvasController;

// What a press on a pen layer set going; the hovered strokes survive a reset.
struct TPenOperation {
    bool moving = false;
    double offsetX = 0.0;  // the move so far, document pixels
    double offsetY = 0.0;
    int32_t corner = -1;  // the dragged handle of the selection box
    int32_t hovered = -1;
    int32_t lastHovered = -1;
    TRect pressBounds;
    std::vector<CPenStroke> pressStrokes;
    TPoint2 dragLast;

    void Reset();
    bool IsEditing() const { return moving || corner >= 0; }
};

// The current layer is a pen layer the operation tool may edit.
bool IsPenOperationLayer(CMangaCanvasController& controller);

// Each answers refresh flags. A press with a key held, during a transform or that may not edit
// the layer (edits clear) does nothing.
int HoverPenStrokes(CMangaCanvasController& controller, double viewX, double viewY);
// The hovered stroke forgotten, as another tool takes the pointer.
void ForgetPenHover(CMangaCanvasController& controller);
int PressPenStrokes(CMangaCanvasController& controller, double x, double y, bool edits,
                    bool keyHeld);
int DragPenStrokes(CMangaCanvasController& controller, double x, double y);
int ReleasePenStrokes(CMangaCanvasController& controller);
// The strokes in the document rectangle (mode 0 replace, 1 add, 2 remove).
int SelectPenStrokesInRect(CMangaCanvasController& controller, int x, int y, int w, int h,
                           int mode);
// Every stroke deselected.
int ClearPenStrokeSelection(CMangaCanvasController& controller);

}  // namespace neet
