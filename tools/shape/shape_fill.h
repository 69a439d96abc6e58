// The Fill tool's shapes (rectangles, ellipses, super-ellipses, polygons, lines and frames)
// rasterised into one 8-bit coverage mask, every copy of a symmetry ruler included, and the
// command that paints the current layer through that mask as one history step.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "image/raster/polygon.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaCanvasController;
struct TSymmetry;

enum class EShapeFillKind : int32_t {
    kRect,
    kEllipse,
    kSuperEllipse,
    kPolygon,
    kLine,
    kRectFrame,
    kEllipseFrame,
    kPolygonFrame,
};

// A box in document pixels; shapeW and shapeH are the sizes along the screen axes (they equal
// w and h on an unrotated view).
struct TShapeBox {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    double shapeW = 0.0;
    double shapeH = 0.0;
};

struct TFillShapeStyle {
    uint8_t opacity = 255;
    bool antialias = true;
    bool roundCorners = false;
    double roundness = 1.0;   // corner radius fraction and polygon smoothing tension
    double lineWidth = 10.0;  // lines and frames
    double exponent = 2.0;    // super-ellipse
    double angle = 0.0;       // view rotation in radians
};

// One copy of the shape before any ruler, with the rule it is filled by. Box kinds read box
// (normalised to a non-negative size, except the rectangle frame, which takes it as it is),
// the others points. Empty for too few points or a shape that describes nothing.
TPolygonList BuildShapePolygons(EShapeFillKind kind, const TShapeBox& box,
                                const std::vector<TPoint2>& points, const TFillShapeStyle& style,
                                bool& nonZero);

// Paints every copy of the ruler (null: one copy) into mask, which must have the document's
// size, at the style's opacity; overlapping copies do not add up. False when nothing could be
// drawn (no shape, a coordinate that is not finite).
bool PaintShapeMask(CImageTile<CImage8, 128>& mask, EShapeFillKind kind, const TShapeBox& box,
                    const std::vector<TPoint2>& points, const TFillShapeStyle& style,
                    const TSymmetry* ruler);

// The Fill tool's shape on the controller's current layer or its edit mask, labelled
// "Fill Shape (Layer)" or "Fill Shape (Mask)" (colour 0 erases). Nothing happens and nothing is
// recorded while the controller is busy, without a raster target (vector, text, pen or 16-bit
// layers, a folder without an edited mask), on a hidden or locked layer, for too few points or
// an empty shape. True when a step was recorded.
bool FillShapeOnLayer(CMangaCanvasController& controller, EShapeFillKind kind, const TShapeBox& box,
                      const std::vector<TPoint2>& points, const TFillShapeStyle& style,
                      uint32_t colour, bool useRuler);

// The controller's fillShape entry: mode is the Fill tool's mode, points the press and release
// of a box mode or the point list of the others. The lasso fill goes through here too. Lists of
// more than 65536 points are refused.
int FillShapeHook(CMangaCanvasController& controller, int32_t fillMode,
                  const std::vector<TPoint2>& points);

}  // namespace neet
