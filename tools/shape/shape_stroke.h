// A whole brush stroke along a given outline (a line, polyline, polygon, curve or snap guide)
// painted in one call with the current brush and recorded as one "Brush (Shape)" step.
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "brush/model/stroke_input.h"

namespace neet {

class CMangaCanvasController;

// The stroke points of an outline, in the outline's coordinates. Two points: both, or only the
// first when they coincide. Three or more: with resample, a smooth curve through them (closed
// returns to the first point); with taper, pressure rises from 0 over the first J = trunc(0.4 n)
// points and falls to 0 over the last J (the fall wins where both apply), else 1. Empty for
// fewer than two points or a point that is not finite.
std::vector<TStrokePoint> BuildShapeStroke(const std::vector<TPoint2>& points, bool taper,
                                           bool resample, bool closed);

// Strokes the outline (document coordinates) onto the current 1-, 8-, 32- or 64-bit layer with
// the current brush, as the brush tool would; the layer's offset is taken off so the stroke lands
// at the given document position. Nothing happens and nothing is recorded while the controller
// is busy, without a current layer, on a hidden or locked layer or a layer of another kind, for
// fewer than two points, a point that is not finite or more than 65536 points; the brush's stroke
// input is left empty and the stroke work images freed in every case. True when a step was
// recorded.
bool BrushAlongShape(CMangaCanvasController& controller, const std::vector<TPoint2>& points,
                     bool taper, bool resample, bool closed);

// The controller's brushShape entry: closed and curve as the brush tool's shape modes give them;
// taper for the snap curve drawn fading in and out.
int BrushShapeHook(CMangaCanvasController& controller, const std::vector<TPoint2>& points,
                   bool closed, bool curve, bool taper);

}  // namespace neet
