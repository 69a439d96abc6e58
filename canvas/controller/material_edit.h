// The operation tool on a raster layer's comic materials: a press picks the material under the
// pointer, grabs a handle of the current one or presses a button of its toolbar; drags move,
// stretch or turn it, and the release records one step ("Move Material", "Stretch Material";
// a turn records "Rot Material" at its press); a cancel puts a move or stretch back.
#pragma once

#include <cstdint>

#include "base/geometry/point.h"
#include "engine/material/material_item.h"

namespace neet {

class CMangaCanvasController;

struct TMaterialGesture {
    bool moving = false;
    bool stretching = false;
    bool rotating = false;
    bool taken = false;  // the press was the materials' (a toolbar button included)
    int32_t handle = -1;
    int32_t layer = -1;
    int32_t item = -1;
    CMaterialItem pressGeometry;
    TPoint2 last;  // the pointer at the previous step, document pixels

    bool IsActive() const { return moving || stretching || rotating; }
};

// The handle of the current material under view point (vx, vy): box handles 0..7 of bitmaps and
// frame rectangles, vertices then edge middles (count + j) of frame polygons; -1 for none.
int32_t FindMaterialHandle(CMangaCanvasController& controller, double vx, double vy);

// Whether the press was the materials'; flags gets the refresh flags of a toolbar command.
bool PressMaterial(CMangaCanvasController& controller, TMaterialGesture& gesture, double docX,
                   double docY, int& flags);
// The toolbar button under view point (vx, vy) while the current layer shows materials; -1 none.
int32_t FindMaterialButton(CMangaCanvasController& controller, double vx, double vy);
// The others answer refresh flags.
int DragMaterial(CMangaCanvasController& controller, TMaterialGesture& gesture, double docX,
                 double docY);
int ReleaseMaterial(CMangaCanvasController& controller, TMaterialGesture& gesture);
// A turn in progress is left alone: it goes on until its release.
void CancelMaterial(CMangaCanvasController& controller, TMaterialGesture& gesture);

}  // namespace neet
