// The pen record every layer carries: the strokes of a pen layer behind an interface, so that
// the layer, its history and its commands can copy, move, scale, turn and redraw them without
// knowing the brush code that records and renders them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaLayer;

// The placement a free transform hands to the strokes: pivot, scale, angle (radians), offset.
struct TPenPlacement {
    double pivotX = 0.0;
    double pivotY = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double angle = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

// What a pen layer's strokes can do for the layer; the brush code implements it.
class CPenContent {
public:
    virtual ~CPenContent() = default;
    // The strokes (selection flags included); render state stays behind.
    virtual std::unique_ptr<CPenContent> Clone() const = 0;
    // A content holding a copy of stroke `index` only; null outside the list or without memory.
    virtual std::unique_ptr<CPenContent> CloneStroke(int index) const = 0;
    // Appends copies of every stroke of other (of the same implementation).
    virtual bool AppendFrom(const CPenContent& other) = 0;
    virtual void RemoveLast() = 0;
    // Removes the selected strokes; the number removed.
    virtual int RemoveSelected() = 0;
    virtual int GetCount() const = 0;
    virtual unsigned CountSelected() const = 0;
    // Bytes held by the strokes (points, dab records), for the history budget.
    virtual size_t GetMemorySize() const = 0;

    // Begins a render of every stroke into target (and second, when given).
    virtual void Rasterize(CImageTile32& target, CImageTile32* second, int dpi, bool tileMode) = 0;
    // Continues it for about budgetMs; done once nothing is left.
    virtual void Render(CImageTile32& target, CImageTile32* second, bool& done,
                        int64_t budgetMs) = 0;
    virtual bool IsRendering() const = 0;
    // Every stroke's dabs rebuilt and every tile queued at the next Rasterize.
    virtual void MarkAllChanged() = 0;
    // The tiles rendered since the owner last took them.
    virtual CDirtyTileGrid& ChangedTiles() = 0;

    virtual void MoveStrokes(const std::vector<int>& indices, double dx, double dy) = 0;
    virtual void MoveAll(double dx, double dy) = 0;
    virtual void ScaleAll(double sx, double sy, bool scaleBrush) = 0;
    virtual void FlipRotate(int kind, int w, int h) = 0;
    virtual void TransformByQuad(const TRect& source, const TPoint2 corners[4], bool all) = 0;
    virtual void TransformByPlacement(const TPenPlacement& placement, bool all) = 0;
};

// Pen strokes of a pen layer; it knows the layer that owns it. Layers of other kinds keep it
// empty.
class CMangaLayerPen {
public:
    CMangaLayerPen() = default;
    CMangaLayerPen(const CMangaLayerPen&) = delete;
    CMangaLayerPen& operator=(const CMangaLayerPen&) = delete;

    void SetOwner(CMangaLayer* layer) { owner = layer; }
    CMangaLayer* GetOwner() const { return owner; }
    // The stroke list becomes a copy of other's; false, unchanged, without memory.
    bool CopyFrom(const CMangaLayerPen& other);
    // Whether a render of the strokes is still under way.
    bool HasPendingWork() const { return content && content->IsRendering(); }
    int GetStrokeCount() const { return content ? content->GetCount() : 0; }
    unsigned CountSelected() const { return content ? content->CountSelected() : 0; }
    size_t GetMemorySize() const { return content ? content->GetMemorySize() : 0; }

    CPenContent* GetContent() const { return content.get(); }
    void SetContent(std::unique_ptr<CPenContent> c) { content = std::move(c); }

    CMangaLayer* owner = nullptr;

private:
    std::unique_ptr<CPenContent> content;
};

}  // namespace neet
