// Snapping a moved shape to the live ruler: where the grid or the guides put a point, and the
// shape shifted so that its reference point lands there.
#pragma once

#include <vector>

namespace neet {

struct CMangaSnapState;
struct CMangaGridSetting;
struct CMangaGuide;

// What a snapped move reads of the rulers: the live ruler, the grid settings, the guides and
// whether they show, the view's zoom and the document's size and resolution.
struct TMoveSnap {
    const CMangaSnapState* state = nullptr;
    const CMangaGridSetting* grid = nullptr;
    const std::vector<CMangaGuide>* guides = nullptr;
    bool guidesShown = false;
    double zoom = 1.0;
    int docWidth = 0;
    int docHeight = 0;
    int dpi = 0;
};

// True when the live ruler places points: the grid, or the guides while they show. The line,
// circle, curve and perspective rulers steer strokes and leave a moved point alone.
bool SnapsMovedPoints(const TMoveSnap& snap);

// (x, y) put on the placing ruler and rounded to whole pixels, floor(v + 0.5): the grid takes each
// coordinate to its step (a remainder of exactly half a step goes down), the guides take x to the
// nearest vertical guide and y to the nearest horizontal one (the first listed on a tie), a
// coordinate no guide crosses only rounds. False, nothing written, when no ruler places points
// or the position is no number or lies beyond any canvas.
bool SnapMovePoint(const TMoveSnap& snap, double x, double y, double& outX, double& outY);

}  // namespace neet
