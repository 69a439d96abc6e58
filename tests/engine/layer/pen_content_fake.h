// A stand-in for a pen layer's strokes in tests below the brush code: a stroke count and a
// rendering flag that copies carry, so copies, swaps and restores of the pen record can be seen.
#pragma once

#include <memory>
#include <vector>

#include "engine/pen/layer_pen.h"

namespace neet {

class CFakePenContent : public CPenContent {
public:
    explicit CFakePenContent(int count = 0, bool busy = false) : strokes(count), rendering(busy) {}

    // The count of the layer's fake strokes; 0 without any.
    static int Count(const CMangaLayerPen& pen) { return pen.GetStrokeCount(); }
    static void Set(CMangaLayerPen& pen, int count, bool busy = false) {
        pen.SetContent(std::make_unique<CFakePenContent>(count, busy));
    }

    std::unique_ptr<CPenContent> Clone() const override {
        return std::make_unique<CFakePenContent>(strokes, false);
    }
    std::unique_ptr<CPenContent> CloneStroke(int index) const override {
        if (index < 0 || index >= strokes) return nullptr;
        return std::make_unique<CFakePenContent>(1, false);
    }
    bool AppendFrom(const CPenContent& other) override {
        strokes += other.GetCount();
        return true;
    }
    void RemoveLast() override {
        if (strokes > 0) --strokes;
    }
    int RemoveSelected() override { return 0; }
    int GetCount() const override { return strokes; }
    unsigned CountSelected() const override { return 0; }
    size_t GetMemorySize() const override { return sizeof(*this); }
    void Rasterize(CImageTile32&, CImageTile32*, int, bool) override { rendering = true; }
    void Render(CImageTile32&, CImageTile32*, bool& done, int64_t) override {
        rendering = false;
        done = true;
    }
    bool IsRendering() const override { return rendering; }
    void MarkAllChanged() override {}
    CDirtyTileGrid& ChangedTiles() override { return changed; }
    void MoveStrokes(const std::vector<int>&, double, double) override {}
    void MoveAll(double, double) override {}
    void ScaleAll(double, double, bool) override {}
    void FlipRotate(int, int, int) override {}
    void TransformByQuad(const TRect&, const TPoint2[4], bool) override {}
    void TransformByPlacement(const TPenPlacement&, bool) override {}

    int strokes = 0;
    bool rendering = false;
    CDirtyTileGrid changed;
};

}  // namespace neet
