// The Fill tool on a vector layer: each shape it draws becomes one shape object of the layer
// (rectangles, ellipses, polygons, lines and frames) instead of pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "tools/shape/shape_fill.h"

namespace neet {

class CMangaCanvasController;

// Whether the controller's current layer is a vector layer.
bool CurrentLayerIsVector(CMangaCanvasController& controller);

// Adds the shape to the current vector layer at its insert index, with the colour, the fill
// opacity and anti-aliasing, named after its kind and the layer's next id, as one "Add (...)"
// step. Nothing happens and nothing is recorded on a hidden or locked layer, while the controller
// is busy, for too few or non-finite points, an empty box or a full list. True when a step was
// recorded.
bool AddFillShapeObject(CMangaCanvasController& controller, EShapeFillKind kind,
                        const TShapeBox& box, const std::vector<TPoint2>& points,
                        const TFillShapeStyle& style, uint32_t colour);

}  // namespace neet
