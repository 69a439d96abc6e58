// Closed areas inside a lasso: classification of the reference into barrier and area pixels over
// the lasso's bounds, one flood per unvisited area pixel, the accepted groups into the fill mask.
#include "tools/shape/lasso_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/geometry/polyline.h"
#include "base/geometry/rect.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/raster/polygon.h"
#include "image/tiles/mask_grow.h"

namespace neet {
namespace {

// A lasso whose bounds hold more pixels than this is refused rather than classified in memory.
constexpr int64_t kMaxScanPixels = int64_t(1) << 26;

enum : uint8_t {
    kArea = 1,
    kBarrier = 2,
    kPlug = 4,
    kVisited = 8,
};

// The scan over rect (document coordinates, inside the canvas): one state byte per pixel.
struct TScan {
    TRect rect;
    int docW = 0;
    int docH = 0;
    std::vector<uint8_t> state;
    std::vector<int32_t> stack;
    std::vector<int32_t> group;
};

// One group from seed: the 4-connected pixels that are area, not barrier (blocked also by plugs
// when withPlugs) and not visited. Sets left when a non-barrier neighbour lies outside the area.
void Flood(TScan& s, int seed, uint8_t block, bool& left) {
    const int w = s.rect.w, h = s.rect.h;
    s.group.clear();
    s.stack.clear();
    s.stack.push_back(seed);
    s.state[size_t(seed)] |= kVisited;
    left = false;
    auto visit = [&](int i) {
        const uint8_t st = s.state[size_t(i)];
        if (st & (block | kVisited)) return;
        if (!(st & kArea)) {
            left = true;
            return;
        }
        s.state[size_t(i)] |= kVisited;
        s.stack.push_back(i);
    };
    while (!s.stack.empty()) {
        const int i = s.stack.back();
        s.stack.pop_back();
        s.group.push_back(i);
        const int x = i % w, y = i / w;
        // Neighbours beyond the scan lie outside the canvas (the scan covers the area's bounds
        // and 2 more pixels): the canvas edge does not reject a group.
        if (x > 0) visit(i - 1);
        if (x + 1 < w) visit(i + 1);
        if (y > 0) visit(i - w);
        if (y + 1 < h) visit(i + w);
    }
}

template <class Barrier>
int FindClosedAreas(CImageTile<CImage8, 128>& fill, int refW, int refH,
                    const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& o,
                    Barrier barrier) {
    if (refW != fill.width || refH != fill.height || area.width != fill.width ||
        area.height != fill.height)
        return 0;
    TScan s;
    s.docW = area.width;
    s.docH = area.height;
    TRect bounds = area.GetTileBounds();
    if (bounds.IsEmpty()) return 0;
    bounds.Inflate(2, 2);
    s.rect = TRect::Intersect(bounds, TRect(0, 0, s.docW, s.docH));
    if (s.rect.IsEmpty() || int64_t(s.rect.w) * s.rect.h > kMaxScanPixels) return 0;
    const int w = s.rect.w, h = s.rect.h;
    s.state.assign(size_t(w) * size_t(h), 0);
    // Without a selection every area pixel reads as fully selected.
    CImageTile<CImage8, 128> everything;
    const CImageTile<CImage8, 128>* selection = o.selection;
    if (!selection) {
        everything.Resize(s.docW, s.docH);
        everything.Clear(255);
        selection = &everything;
    }
    for (int y = 0; y < h; ++y) {
        const int dy = s.rect.y + y;
        for (int x = 0; x < w; ++x) {
            const int dx = s.rect.x + x;
            const int a = area.GetPixel(dx, dy) - (255 - selection->GetPixel(dx, dy));
            s.state[size_t(y) * size_t(w) + size_t(x)] =
                uint8_t((barrier(dx, dy) ? kBarrier : 0) | (a > 0 ? kArea : 0));
        }
    }
    if (o.gapSize > 0) {
        CImageTile<CImage1, 128> lines(s.docW, s.docH), plugs;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (s.state[size_t(y) * size_t(w) + size_t(x)] & kBarrier)
                    lines.SetPixel(s.rect.x + x, s.rect.y + y, 1);
        if (FindGaps(lines, plugs, o.gapSize)) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (plugs.GetPixel(s.rect.x + x, s.rect.y + y))
                        s.state[size_t(y) * size_t(w) + size_t(x)] |= kPlug;
        }
    }
    int seeds = 0;
    for (int pass = o.gapSize > 0 ? 0 : 1; pass < 2; ++pass) {
        const uint8_t block = pass == 0 ? uint8_t(kBarrier | kPlug) : uint8_t(kBarrier);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t st = s.state[size_t(i)];
            if ((st & (kVisited | block)) || !(st & kArea)) continue;
            bool left = false;
            Flood(s, i, block, left);
            ++seeds;
            if (left || (o.narrow && s.group.size() <= 4)) continue;
            for (int j : s.group) fill.SetPixel(s.rect.x + j % w, s.rect.y + j / w, o.value);
        }
    }
    if (o.areaKind == kAreaAll) {
        for (int i = 0; i < w * h; ++i)
            if ((s.state[size_t(i)] & (kArea | kBarrier)) == (kArea | kBarrier))
                fill.SetPixel(s.rect.x + i % w, s.rect.y + i / w, o.value);
    }
    return seeds;
}

// Ink of the tool's reference: the merged canvas or the current layer's own image, as 32 bits.
bool RenderCanvas(CMangaEngine& doc, CImageTile<CImage32, 128>& out) {
    if (!out.Resize(doc.GetWidth(), doc.GetHeight())) return false;
    CMangaDrawOption option;
    option.background = 0;
    return doc.RenderToTiledImage(nullptr, out, option);
}

}  // namespace

bool IsBarrier32(uint32_t p, int32_t kind, int32_t t) {
    const int a = int(p >> 24);
    const int avg = (int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255)) / 3;
    switch (kind) {
        case kAreaTransparent:
            return a >= t;
        case kAreaWhite:
            return avg <= 255 - t;
        default:
            return a >= t && avg <= 255 - t;
    }
}

bool IsBarrier64(uint64_t p, int32_t kind, int32_t t) {
    const int64_t a = int64_t(p >> 48);
    const int64_t avg =
        (int64_t((p >> 32) & 0xFFFF) + int64_t((p >> 16) & 0xFFFF) + int64_t(p & 0xFFFF)) / 3;
    const int64_t t16 = 256 * int64_t(t);
    switch (kind) {
        case kAreaTransparent:
            return a >= t16;
        case kAreaWhite:
            return avg <= 65535 - t16;
        default:
            return a >= t16 && avg <= 65535 - t16;
    }
}

int FindClosedAreas32(CImageTile<CImage8, 128>& fill, const CImageTile<CImage32, 128>& ref,
                      const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& o) {
    const int32_t kind = o.areaKind, t = o.tolerance;
    return FindClosedAreas(fill, ref.width, ref.height, area, o,
                           [&](int x, int y) { return IsBarrier32(ref.GetPixel(x, y), kind, t); });
}

int FindClosedAreas64(CImageTile<CImage8, 128>& fill, const CImageTile<CImage64, 128>& ref,
                      const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& o) {
    const int32_t kind = o.areaKind, t = o.tolerance;
    return FindClosedAreas(fill, ref.width, ref.height, area, o,
                           [&](int x, int y) { return IsBarrier64(ref.GetPixel(x, y), kind, t); });
}

int FindClosedAreas8(CImageTile<CImage8, 128>& fill, const CImageTile<CImage8, 128>& ref,
                     const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& o) {
    const int t = o.tolerance;
    return FindClosedAreas(fill, ref.width, ref.height, area, o,
                           [&](int x, int y) { return ref.GetPixel(x, y) >= t; });
}

int FindClosedAreas1(CImageTile<CImage8, 128>& fill, const CImageTile<CImage1, 128>& ref,
                     const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& o) {
    return FindClosedAreas(fill, ref.width, ref.height, area, o,
                           [&](int x, int y) { return ref.GetPixel(x, y) != 0; });
}

bool FillLassoClosed(CMangaCanvasController& controller, const std::vector<TPoint2>& lasso,
                     uint32_t colour, uint8_t opacity) {
    CMangaEngine* doc = controller.GetEngine();
    const CBrushManager* options = controller.GetToolSettings();
    if (!doc || !options || lasso.size() < 3) return false;
    const int W = doc->GetWidth(), H = doc->GetHeight();
    CImageTile<CImage8, 128> area(W, H);
    CPolygonFiller filler(false);
    filler.SetNonZero();
    if (!filler.FillTile(&area, lasso, opacity, 255) || !area.HasContent()) return false;

    controller.FinishLiquify();
    CMangaLayer* layer = doc->GetLayer(doc->GetLayers()->GetCurrent());
    if (!layer || layer->IsHiddenOrLocked() || !layer->IsBitmap()) return false;

    TClosedAreaOptions o;
    o.areaKind = std::min(std::max(options->lassoFillList2, 0), 3);
    o.value = opacity;
    o.tolerance = std::min(std::max(options->lassoFillTolerance, 1), 254);
    o.narrow = options->lassoFillNarrow != 0;
    static constexpr int kGapSizes[] = {0, 2, 4, 8, 12, 15};
    o.gapSize = kGapSizes[std::min(std::max(options->lassoFillGapClose, 0), 5)];
    CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
    if (selection && selection->mask.HasContent()) o.selection = &selection->mask;

    CImageTile<CImage8, 128> fill(W, H);
    if (options->lassoFillList1 == 1) {
        // The active layer's own pixels, read at its offset.
        const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
        auto at = [&](auto& image, int x, int y) {
            using Pixel = std::decay_t<decltype(image.GetPixel(0, 0))>;
            x -= ox;
            y -= oy;
            return x < 0 || y < 0 || x >= image.width || y >= image.height ? Pixel(0)
                                                                           : image.GetPixel(x, y);
        };
        const int32_t kind = o.areaKind, t = o.tolerance;
        switch (layer->GetKind()) {
            case kLayer32bpp:
                FindClosedAreas(fill, W, H, area, o, [&](int x, int y) {
                    return IsBarrier32(at(layer->GetImage32(), x, y), kind, t);
                });
                break;
            case kLayer64bpp:
                FindClosedAreas(fill, W, H, area, o, [&](int x, int y) {
                    return IsBarrier64(at(layer->GetImage64(), x, y), kind, t);
                });
                break;
            case kLayer8bpp:
                FindClosedAreas(fill, W, H, area, o,
                                [&](int x, int y) { return at(layer->GetImage8(), x, y) >= t; });
                break;
            case kLayer1bpp:
                FindClosedAreas(fill, W, H, area, o,
                                [&](int x, int y) { return at(layer->GetImage1(), x, y) != 0; });
                break;
            default:
                return false;
        }
    } else {
        // "Specified Layer": the merged picture of the reference layers alone; every layer's
        // properties go back as they were before anything is painted.
        const bool referenceOnly = options->lassoFillList1 == 2;
        std::vector<CMangaLayerProp> saved;
        if (referenceOnly) {
            saved = doc->SaveLayerProps();
            for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
                if (CMangaLayer* l = doc->GetLayer(i); l && !l->IsFolder())
                    l->SetVisible(l->IsReference());
        }
        CImageTile<CImage32, 128> canvas;
        const bool rendered = RenderCanvas(*doc, canvas);
        if (referenceOnly) doc->RestoreLayerProps(saved);
        if (!rendered) return false;
        FindClosedAreas32(fill, canvas, area, o);
    }
    const int expand = std::min(std::max(options->lassoFillExpand, -3), 3);
    if (expand > 0) Grow(fill, expand);
    if (expand < 0) ShrinkMask(fill, -expand);
    if (!fill.HasContent()) return false;
    return controller.FillByMask(colour, &fill, "FillLasso (Closed)");
}

}  // namespace neet
