// A stroke ready to composite without the pipeline: a layer of every depth with its backup (the
// same pixels), work images filled by hand over a block of the document, and an engine pointed at
// the layer of the chosen depth. Shared by the compositing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"
#include "image/tiles/tile_image.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace composite_rig {

constexpr int kLayerW = 300;
constexpr int kLayerH = 200;
// Where the work images hold dabs, in layer coordinates.
const TRect kPaintArea(40, 30, 140, 120);

// The layer's pixels before the stroke: translucent and transparent parts, some tiles never
// allocated.
inline uint64_t BasePixel(int x, int y) {
    if (x >= 160 || y >= 140) return 0;
    const uint32_t a = static_cast<uint32_t>((x * 7 + y * 3) % 256);
    const uint32_t c = a | static_cast<uint32_t>(((x * 5) & 255) << 8) |
                       static_cast<uint32_t>(((y * 9) & 255) << 16) | (a << 24);
    return c;
}

struct TRig {
    int originX;
    int originY;
    CBrushInfo brush;
    TStrokeSettings settings;
    CBrushEngine engine;
    CBrushWorkBuffer work;
    CImageTile1 layer1, backup1;
    CImageTile8 layer8, backup8;
    CImageTile16 layer16, backup16;
    CImageTile32 layer32, backup32;
    CImageTile64 layer64, backup64;

    TRig(int depth, int kind, int ox = 0, int oy = 0) : originX(ox), originY(oy) {
        brush.kind = kind;
        settings.foreground = 0xFF336699u;
        settings.background = 0xFFCC8844u;
        settings.opacity = 0.6;
        EXPECT_TRUE(work.Prepare(kLayerW + ox, kLayerH + oy));
        EXPECT_TRUE(work.ResizeStrokeImages(kLayerW, kLayerH));
        for (auto* image : {&layer1, &backup1}) image->Resize(kLayerW, kLayerH);
        for (auto* image : {&layer8, &backup8}) image->Resize(kLayerW, kLayerH);
        for (auto* image : {&layer16, &backup16}) image->Resize(kLayerW, kLayerH);
        for (auto* image : {&layer32, &backup32}) image->Resize(kLayerW, kLayerH);
        for (auto* image : {&layer64, &backup64}) image->Resize(kLayerW, kLayerH);
        for (int y = 0; y < kLayerH; ++y) {
            for (int x = 0; x < kLayerW; ++x) {
                const uint64_t p = BasePixel(x, y);
                if (p == 0) continue;
                const uint32_t c = static_cast<uint32_t>(p);
                layer1.SetPixel(x, y, (c >> 24) & 1);
                layer8.SetPixel(x, y, static_cast<uint8_t>(c >> 8));
                layer16.SetPixel(x, y, static_cast<uint16_t>(c >> 8) * 257);
                layer32.SetPixel(x, y, c);
                layer64.SetPixel(x, y, Pixel32To64(c));
            }
        }
        backup1.CopyFrom(layer1);
        backup8.CopyFrom(layer8);
        backup16.CopyFrom(layer16);
        backup32.CopyFrom(layer32);
        backup64.CopyFrom(layer64);
        switch (depth) {
            case kTarget64:
                engine.SetTargetLayer64(nullptr, &layer64, &backup64, nullptr, &work);
                break;
            case kTarget32:
                engine.SetTargetLayer32(nullptr, &layer32, &backup32, nullptr, &work);
                break;
            case kTarget16:
                engine.SetTargetLayer16(nullptr, &layer16, &backup16, nullptr, &work);
                break;
            case kTarget8:
                engine.SetTargetLayer8(nullptr, &layer8, &backup8, nullptr, &work);
                break;
            default:
                engine.SetTargetLayer1(nullptr, &layer1, &backup1, nullptr, &work);
                break;
        }
        engine.targetDepth = depth;
        engine.kind = kind;
        engine.originX = ox;
        engine.originY = oy;
        FillWork();
    }

    // Coverage and colour over the paint area (document coordinates): values from 0 to 255
    // across it, the edge images a disc and a smaller one.
    void FillWork() {
        for (int y = kPaintArea.y; y < kPaintArea.Bottom(); ++y) {
            for (int x = kPaintArea.x; x < kPaintArea.Right(); ++x) {
                const int dx = x + originX, dy = y + originY;
                const int v = ((x - kPaintArea.x) * 2 + (y - kPaintArea.y)) % 256;
                work.density.SetPixel(dx, dy, static_cast<uint8_t>(v));
                work.setDensity[0].SetPixel(dx, dy, static_cast<uint16_t>(v * 257));
                const uint32_t c = static_cast<uint32_t>(v) << 24 | 0x00208040u |
                                   static_cast<uint32_t>(255 - v) << 16;
                work.colour.SetPixel(dx, dy, c);
                work.setColour[0].SetPixel(dx, dy, Pixel32To64(c));
                const int cx = x - 110, cy = y - 90;
                if (cx * cx + cy * cy < 50 * 50) work.edge1.SetPixel(dx, dy, 255);
                if (cx * cx + cy * cy < 30 * 30) work.edge2.SetPixel(dx, dy, 200);
            }
        }
    }

    // Marks the paint area, composites and returns the reported rectangle.
    bool Composite(TRect& out) {
        CDirtyTileGrid grid(kLayerW, kLayerH);
        grid.MarkRect(kPaintArea);
        return engine.Composite(brush, settings, out, grid);
    }
};

inline std::vector<uint64_t> TargetPixels(const TRig& rig, int depth) {
    switch (depth) {
        case kTarget64:
            return Pixels(rig.layer64);
        case kTarget32:
            return Pixels(rig.layer32);
        case kTarget16:
            return Pixels(rig.layer16);
        case kTarget8:
            return Pixels(rig.layer8);
        default:
            return Pixels(rig.layer1);
    }
}

// The changed pixels' bounding rectangle.
inline TRect ChangedBounds(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b,
                           int width) {
    TRect box;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) box.AddPoint(static_cast<int>(i % width), static_cast<int>(i / width));
    return box;
}

}  // namespace composite_rig
}  // namespace neet
