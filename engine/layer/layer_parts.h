// What a layer carries besides its pixels: comic materials, the watercolour edge effect (its own
// header), vector shapes, pen strokes and text. These are the small records the layer itself reads;
// their drawing and editing come with the vector, material, effect and text code.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/layer/layer_effect.h"

namespace neet {

// One shape of a vector layer: its kind and the bounding rectangle it covers.
class CShapeObject {
public:
    void CopyFrom(const CShapeObject& other) { *this = other; }
    TRect GetBounds() const { return bounds; }
    void Offset(int dx, int dy) { bounds.Offset(dx, dy); }
    // Point lists (polylines, curves, pen strokes, polygons) as opposed to boxes and text.
    bool IsPointListKind() const { return kind == 2 || kind == 5 || kind == 9 || kind == 10; }

    int32_t kind = 0;
    TRect bounds;
};

// The text of a text layer and where its box stands in the document.
class CTextLayerData {
public:
    void CopyFrom(const CTextLayerData& other) { *this = other; }
    void Offset(int dx, int dy) {
        offsetX += dx;
        offsetY += dy;
    }

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    double angle = 0.0;
};

// Comic-material items over a layer (frames, bitmaps); the layer asks only whether it has any.
class CMangaLayerOverlay {
public:
    void CopyFrom(const CMangaLayerOverlay& other) { itemCount = other.itemCount; }
    void Resize(int w, int h) {
        width = w;
        height = h;
    }
    void Rasterize() {}
    bool HasItems() const { return itemCount > 0; }

    int itemCount = 0;
    int width = 0;
    int height = 0;
};

// The shapes of a vector layer, in drawing order, each with the panel's selected flag.
class CMangaLayerVector {
public:
    void CopyFrom(const CMangaLayerVector& other) {
        shapes.clear();
        shapes.reserve(other.shapes.size());
        for (const neet::CShapeObject& s : other.shapes) {
            shapes.emplace_back();
            shapes.back().CopyFrom(s);
        }
        selected = other.selected;
        selected.resize(shapes.size(), 0);
        FixCurrent();
    }
    void FixCurrent() {
        if (current >= static_cast<int>(shapes.size()))
            current = static_cast<int>(shapes.size()) - 1;
        if (current < 0 && !shapes.empty()) current = 0;
    }

    std::vector<neet::CShapeObject> shapes;
    std::vector<uint8_t> selected;
    int current = -1;
};

class CMangaLayer;

// Pen strokes of a pen layer; it knows the layer that owns it.
class CMangaLayerPen {
public:
    void SetOwner(CMangaLayer* layer) { owner = layer; }
    void CopyFrom(const CMangaLayerPen& other) { pendingStrokes = other.pendingStrokes; }
    bool HasPendingWork() const { return pendingStrokes > 0; }

    CMangaLayer* owner = nullptr;
    int pendingStrokes = 0;
};

}  // namespace neet
