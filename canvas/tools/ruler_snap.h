// Ruler snapping of stroke points: the per-stroke choices a directional ruler makes (orientation,
// guide line, perpendicular, the chosen 3D object part), the 3D object shapes it chooses from,
// and the plain projections the brush tool applies to each point.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

class CMangaEngine;

// Snap kinds beyond those of the live ruler: the custom projection.
constexpr int32_t kSnapCustom = 10;

// A 3D object of a vector layer as ruler kind 7 sees it: its box, its offset, its vanishing
// points (relative to the offset) and its direction angles in radians.
struct TRulerObjectShape {
    int32_t layerIndex = -1;
    int32_t shapeIndex = -1;
    double x = 0.0;  // bounding box, document pixels
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    std::vector<TPoint2> vanishing;
    std::vector<double> angles;
};

// What a directional ruler decided for the running stroke, and the ruler options the live ruler
// record does not carry.
struct TRulerSnapChoice {
    using TCustomProjection = void (*)(double* x, double* y, void* user);

    int32_t orientation = 0;       // kinds 2, 8, 9: 0 horizontal, 1 vertical
    double guideCoordinate = 0.0;  // kind 9, document pixels
    bool allowPerpendicular = false;
    bool perpendicularChosen = false;
    // Kind 7: the chosen shape and part; marker -1 when nothing was chosen.
    int32_t objectLayer = -1;
    int32_t objectShape = -1;
    int32_t objectMarker = -1;
    int32_t vanishIndex = -1;
    int32_t directionIndex = -1;
    // The visible 3D objects, in layer order; the brush tool fills them from the document when
    // it fixes a stroke's direction, unless keepObjects says they were given.
    std::vector<TRulerObjectShape> objects;
    bool keepObjects = false;
    // Kind 10.
    TCustomProjection custom = nullptr;
    void* customUser = nullptr;

    void ClearObject();
    // The chosen shape, null when none.
    const TRulerObjectShape* ChosenObject() const;
};

// Kinds that wait for the stroke's direction: parallel, crisscross, 3D object, grid, guide.
bool IsDirectionalSnapKind(int32_t kind);

// Length of (dx, dy); adds pi to the angle when the unit vector (dx, dy) points along it.
double FaceAngleAway(double dx, double dy, double& angle);

// p onto the line through the start at the angle, keeping its distance from the start, on its
// own side of the start.
void ProjectAlongAngle(double startX, double startY, double angle, double& x, double& y);
// p onto the line from the centre through the start, keeping its distance from the centre.
void ProjectThroughCentre(double cx, double cy, double startX, double startY, double& x, double& y);
// Orientation 0 sets y to the coordinate, 1 sets x.
void ProjectOnAxis(int32_t orientation, double coordinate, double& x, double& y);

// Every shown 3D scene shape of the document's visible vector layers, in layer and shape order:
// its frame and offset (the frame's corner plus the layer offset, document pixels) and the
// vanishing points and directions of its last rendered picture.
void CollectRulerObjects(const CMangaEngine& doc, std::vector<TRulerObjectShape>& out);

// Kind 7's choice at the view centre (document pixels): the last shape whose box holds it, else
// the one whose box centre is nearest; then the vanishing point or direction that best matches
// the stroke direction from the point q (document pixels). False when no shape is chosen.
bool ChooseRulerObject(TRulerSnapChoice& choice, double centreX, double centreY, double qx,
                       double qy, const double direction[2]);

}  // namespace neet
