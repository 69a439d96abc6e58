// Previews of shapes and lines while they are dragged out: the outline the tool will make, in
// screen pixels, repeated for every copy of the active symmetry ruler and appended to the
// process's overlay segment list that the canvas draws over the view.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/symmetry.h"

namespace neet {

class CMangaEngine;
class CMangaKeyState;
class CMangaToolState;
class CMangaView;
class CToolOptions;
struct CMangaSnapState;

// The dispatcher's positions and flags the previews read (document pixels).
struct TShapePreviewInput {
    double pressX = 0.0;
    double pressY = 0.0;
    double pressSnappedX = 0.0;  // snapped to the grid
    double pressSnappedY = 0.0;
    double pointerX = 0.0;
    double pointerY = 0.0;
    double pointerSnappedX = 0.0;
    double pointerSnappedY = 0.0;
    double lastBrushX = 0.0;  // end of the last brush input
    double lastBrushY = 0.0;
    bool selectionMoving = false;  // the dispatcher's selection move runs
    bool shapeOnLayer = true;      // the controller's CanUseShapeOnLayer
    bool shiftDown = false;        // the recorded Shift state
    bool circleEntry = false;      // the shape combo's circle or square entry is chosen
    std::vector<TPoint2> clicked;  // the controller's clicked points
};

struct TShapePreviewLinks {
    CMangaView* view = nullptr;
    CMangaEngine* engine = nullptr;
    CMangaToolState* toolState = nullptr;
    CToolOptions* options = nullptr;
    CMangaSnapState* snapState = nullptr;  // may be null: no ruler being edited
    TShapePreviewInput* input = nullptr;
    bool penLayer = false;  // the current layer is a pen layer (symmetry choice)
};

class CMangaShapePreview {
public:
    explicit CMangaShapePreview(const TShapePreviewLinks& links) : links(links) {}

    TShapePreviewLinks& Links() { return links; }

    void LinePreviewFromLastPoint();
    void LinePreview();
    void PolylinePreview(bool closed);
    void PolygonPreview(bool closed);
    void EllipsePreview(bool super);
    void RectanglePreview();
    void RubberBandRect();

private:
    TSymmetry ToolSymmetry() const;
    void ToScreen(double x, double y, double& sx, double& sy) const;
    void ToDocument(double sx, double sy, double& x, double& y) const;
    int DocumentWidth() const;
    int DocumentHeight() const;
    // Each copy of the outline (screen pixels): screen -> document -> copy -> screen.
    void AddOutlineCopies(const std::vector<TPoint2>& outline, bool thin);
    bool Ready() const;

    TShapePreviewLinks links;
};

}  // namespace neet
