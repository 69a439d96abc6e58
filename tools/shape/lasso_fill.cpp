// Closed areas inside a lasso: classification of the reference into barrier and area pixels over
// the lasso's bounds, one region search of the bucket's per unvisited area pixel, the accepted
// groups into the fill mask.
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
#include "image/spans/paint.h"
#include "image/tiles/mask_grow.h"
#include "tools/fill/flood_fill.h"
#include "tools/fill/mask_antialias.h"

namespace neet {
namespace {

// A lasso whose bounds hold more pixels than this is refused rather than classified in memory.
constexpr int64_t kMaxScanPixels = int64_t(1) << 26;

// The classes of the search image: open ground inside the area (where groups grow), open
// ground outside it, and closed pixels (lines, plugs in the first pass, groups already found).
constexpr uint8_t kOpenInside = 0;
constexpr uint8_t kOpenOutside = 128;
constexpr uint8_t kClosed = 255;

// src ORed into dst over rect.
void Union(CImageTile<CImage8, 128>& dst, const CImageTile<CImage8, 128>& src, const TRect& rect) {
    TPaintContext8 ctx;
    ctx.op = kOpUnion;
    ctx.opacity = 255;
    dst.Blt(ctx, rect.x, rect.y, src, rect.x, rect.y, rect.w, rect.h);
}

// Whether open ground inside the area at (x, y) touches open ground outside it: the group
// through it runs out of the lasso. Neighbours beyond the scan lie past the canvas edge (the
// scan holds the area's bounds and 2 more pixels), which rejects nothing.
bool Leaves(const CImageTile<CImage8, 128>& classes, const TRect& scan, int x, int y) {
    auto outside = [&](int px, int py) {
        return scan.Contains(px, py) && classes.GetPixel(px, py) == kOpenOutside;
    };
    return outside(x - 1, y) || outside(x + 1, y) || outside(x, y - 1) || outside(x, y + 1);
}

template <class Barrier>
int FindClosedAreas(CImageTile<CImage8, 128>& fill, int refW, int refH,
                    const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& o,
                    Barrier barrier) {
    if (refW != fill.width || refH != fill.height || area.width != fill.width ||
        area.height != fill.height)
        return 0;
    const int docW = area.width, docH = area.height;
    TRect bounds = area.GetTileBounds();
    if (bounds.IsEmpty()) return 0;
    bounds.Inflate(2, 2);
    const TRect scan = TRect::Intersect(bounds, TRect(0, 0, docW, docH));
    if (scan.IsEmpty() || int64_t(scan.w) * scan.h > kMaxScanPixels) return 0;
    // The area as the search sees it (a soft selection takes away 255 - s) and the lines.
    CImageTile<CImage8, 128> inside(docW, docH), lines(docW, docH), plugs(docW, docH);
    for (int y = scan.y; y < scan.Bottom(); ++y)
        for (int x = scan.x; x < scan.Right(); ++x) {
            const int s = o.selection ? o.selection->GetPixel(x, y) : 255;
            const int a = area.GetPixel(x, y) - (255 - s);
            if (a > 0) inside.SetPixel(x, y, uint8_t(a));
            if (barrier(x, y)) lines.SetPixel(x, y, kClosed);
        }
    if (o.gapSize > 0) {
        CImageTile<CImage1, 128> lines1(docW, docH), gaps;
        for (int y = scan.y; y < scan.Bottom(); ++y)
            for (int x = scan.x; x < scan.Right(); ++x)
                if (lines.GetPixel(x, y)) lines1.SetPixel(x, y, 1);
        if (FindGaps(lines1, gaps, o.gapSize))
            for (int y = scan.y; y < scan.Bottom(); ++y)
                for (int x = scan.x; x < scan.Right(); ++x)
                    if (gaps.GetPixel(x, y)) plugs.SetPixel(x, y, kClosed);
    }
    // Every group found, in either pass; a group is one seed's region search over open ground.
    CImageTile<CImage8, 128> visited(docW, docH), classes(docW, docH), region(docW, docH);
    int seeds = 0;
    // The first pass, with gaps closed, only when a gap size is given; the second opens the
    // plugs again but keeps the groups found closed.
    for (int pass = o.gapSize > 0 ? 0 : 1; pass < 2; ++pass) {
        classes.Reset();
        for (int y = scan.y; y < scan.Bottom(); ++y)
            for (int x = scan.x; x < scan.Right(); ++x) {
                const bool closed = lines.GetPixel(x, y) || visited.GetPixel(x, y) ||
                                    (pass == 0 && plugs.GetPixel(x, y));
                if (closed)
                    classes.SetPixel(x, y, kClosed);
                else if (!inside.GetPixel(x, y))
                    classes.SetPixel(x, y, kOpenOutside);
            }
        // Groups that run out of the lasso first, from the open ground along its edge; then the
        // rest, which stay inside.
        for (const bool leaving : {true, false}) {
            for (int y = scan.y; y < scan.Bottom(); ++y)
                for (int x = scan.x; x < scan.Right(); ++x) {
                    if (classes.GetPixel(x, y) != kOpenInside || visited.GetPixel(x, y)) continue;
                    if (leaving && !Leaves(classes, scan, x, y)) continue;
                    TFloodResult r;
                    if (!FloodFill(classes, region, x, y, o.value, 0, &scan, &r)) continue;
                    ++seeds;
                    if (!leaving && !(o.narrow && r.count <= 4)) Union(fill, region, scan);
                    Union(visited, region, scan);
                    region.Reset();
                }
        }
    }
    if (o.areaKind == kAreaAll) {
        for (int y = scan.y; y < scan.Bottom(); ++y)
            for (int x = scan.x; x < scan.Right(); ++x)
                if (lines.GetPixel(x, y) && inside.GetPixel(x, y)) fill.SetPixel(x, y, o.value);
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
    CMangaEngine* doc = controller.Frame().GetEngine();
    const CBrushManager* options = controller.GetToolSettings();
    if (!doc || !options || lasso.size() < 3) return false;
    const int W = doc->GetWidth(), H = doc->GetHeight();
    CImageTile<CImage8, 128> area(W, H);
    CPolygonFiller filler(false);
    filler.SetNonZero();
    if (!filler.FillTile(&area, lasso, opacity, 255) || !area.HasContent()) return false;

    controller.Frame().FinishLiquify();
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
    if (options->lassoFillAntialias) AntialiasMask(fill, fill.GetTileBounds());
    return controller.Frame().FillByMask(colour, &fill, "FillLasso (Closed)");
}

}  // namespace neet
