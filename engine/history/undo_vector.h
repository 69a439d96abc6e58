// What the history keeps of vector shapes: the place of a moved or turned shape, kept whole so
// that taking the move back gives the same bits, and the bytes a kept shape holds.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "engine/vector/shape_object.h"

namespace neet {

class CMangaEngine;

// Everything a move or a turn changes in a shape. Points are doubles: adding an offset and
// taking it off again does not always give the same bits back, so the history keeps them.
struct TUndoShapePlace {
    TRect box;
    std::vector<TPoint2> points;
    std::vector<TPoint3Value> curvePoints;
    double angle = 0.0;
};

// Bytes a shape held by the history takes: its bitmap tiles and its point lists.
int64_t UndoShapeMemorySize(const CShapeObject* shape);
int64_t UndoPlacesMemorySize(const std::vector<TUndoShapePlace>& places);

// Every shape of every vector layer among the listed layers, layer by layer: what a move of whole
// layers changes. False when memory runs out.
bool KeepListedShapePlaces(const CMangaEngine* document, const std::vector<int32_t>& layers,
                           std::vector<TUndoShapePlace>& places);
// Those places put back and the shapes re-rendered; false, nothing changed, when they no longer
// fit the layers' shapes.
bool PutListedShapePlaces(CMangaEngine* document, const std::vector<int32_t>& layers,
                          const std::vector<TUndoShapePlace>& places);

}  // namespace neet
