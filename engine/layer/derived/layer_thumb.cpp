// Layer thumbnails and the mask preview: a picture of the layer drawn from the mip level nearest
// the target's size, whole or cropped to the tiles that hold content, so building one never
// scans the full-size image.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/system/ui_scale.h"
#include "engine/document/document.h"
#include "engine/layer/derived/layer_derived.h"
#include "engine/layer/derived/layer_derived_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_mask.h"
#include "image/plain/resample.h"
#include "image/tiles/scale.h"

namespace neet {

namespace {

int ThumbnailSide(const CMangaEngine* engine) {
    const int n = ScaleUI(engine ? engine->display.thumbnailSize : kDefaultThumbnailSize);
    return std::max(n, 1);
}

bool CropToTiles(const CMangaEngine* engine) {
    return engine && engine->display.thumbnailsOfTiles;
}

// The source size fitted into the square; sides of at least 1, so a very long layer still gets
// a picture.
TRect FittedSize(int side, int w, int h) {
    TRect r = (w >= 1 && h >= 1) ? FitAspectSize(side, side, w, h) : TRect(side, side);
    r.w = std::max(r.w, 1);
    r.h = std::max(r.h, 1);
    return r;
}

// --- Scaling a level (or a flat copy of part of it) into the target, area averaged ---------------

bool ScaleInto(CImage64& t, const CImageTile64& l) {
    return ScaleTileToImage64(t, l, 0, 0, t.width, t.height, kResampleArea);
}
bool ScaleInto(CImage32& t, const CImageTile32& l) {
    return ScaleTileToImage32(t, l, 0, 0, t.width, t.height, kResampleArea);
}
bool ScaleInto(CImage16& t, const CImageTile16& l) {
    return ScaleTileToImage16(t, l, 0, 0, t.width, t.height, kResampleArea);
}
bool ScaleInto(CImage8& t, const CImageTile8& l) {
    return ScaleTileToImage8(t, l, 0, 0, t.width, t.height, kResampleArea);
}

bool ResampleInto(CImage64& t, const CImage64& s) {
    return ResampleImage64(t, s, 0, 0, t.width, t.height, kResampleArea);
}
bool ResampleInto(CImage32& t, const CImage32& s) {
    return ResampleImage32(t, s, 0, 0, t.width, t.height, kResampleArea);
}
bool ResampleInto(CImage16& t, const CImage16& s) {
    return ResampleImage16(t, s, 0, 0, t.width, t.height, kResampleArea);
}
bool ResampleInto(CImage8& t, const CImage8& s) {
    return ResampleImage8(t, s, 0, 0, t.width, t.height, kResampleArea);
}
bool ResampleInto(CImage8& t, const CImage1& s) {
    return ResampleImage1To8(t, s, 0, 0, t.width, t.height, kResampleArea);
}

// The level's pixels from (ox, oy) on into a flat image of its depth; what lies past the level
// reads 0.
template <class Plain, class Level>
bool CopyRegion(const Level& level, int ox, int oy, int w, int h, Plain& out) {
    if (!out.Resize(w, h)) return false;
    ZeroImage(out);
    using Pixel = typename Level::Pixel;
    std::vector<Pixel> row(size_t(std::max(level.columns, 1)) * Level::kTileRowElems);
    const int n = std::min(w, level.width - ox);
    if (n <= 0) return true;
    for (int y = 0; y < h; ++y) {
        const Pixel* src = level.GetSpan(row.data(), 0, oy + y, level.width);
        if (!src) continue;
        std::memcpy(out.RowPtr(y), src + ox, size_t(n) * sizeof(Pixel));
    }
    return true;
}

// 1-bit: bit by bit, only ever at level 0, where the region is at most twice the target.
bool CopyRegion(const CImageTile1& image, int ox, int oy, int w, int h, CImage1& out) {
    if (!out.Resize(w, h)) return false;
    ZeroImage(out);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.RowPtr(y);
        for (int x = 0; x < w; ++x)
            if (image.GetPixel(ox + x, oy + y)) row[x >> 3] |= uint8_t(1u << (x & 7));
    }
    return true;
}

bool ScaleInto(CImage8& t, const CImageTile1& base) {
    CImage1 flat;
    return CopyRegion(base, 0, 0, base.width, base.height, flat) && ResampleInto(t, flat);
}

// The part of level n that the region r of base pixels covers, scaled into the target. Whole
// level pixels only: past the image a level holds padding (odd sides are raised by one) that
// reads as empty, and stretching it in would fade the picture's right and bottom edges.
template <class Target, class Level>
void DrawLevel(Target& t, const Level* level, int n, const TRect& r) {
    if (!level || level->width <= 0 || level->height <= 0 || !level->HasContent()) {
        ZeroImage(t);
        return;
    }
    // Exact: the factor is a power of two and the region starts inside the base.
    const int x = r.x >> n, y = r.y >> n;
    const int w = std::max(r.w >> n, 1), h = std::max(r.h >> n, 1);
    bool ok;
    if (x == 0 && y == 0 && w == level->width && h == level->height) {
        ok = ScaleInto(t, *level);
    } else {
        typename Level::TileImage flat;
        ok = CopyRegion(*level, x, y, w, h, flat) && ResampleInto(t, flat);
    }
    if (!ok) ZeroImage(t);
}

// The chain drawn into the target: the whole base, or the crop region of it.
template <class Target, class B, class L>
void DrawFromChain(Target& t, const CImageTileMip<B, L>& chain, const TRect* crop) {
    if (t.width <= 0 || t.height <= 0) return;
    if (!chain.base || chain.base->width <= 0 || chain.base->height <= 0) {
        ZeroImage(t);
        return;
    }
    const TRect r = crop ? *crop : TRect(chain.base->width, chain.base->height);
    const int n = ChooseMipLevel(r.w, r.h, t.width, t.height);
    if (n == 0)
        DrawLevel(t, chain.base, 0, r);
    else
        DrawLevel(t, chain.levels[n - 1], n, r);
}

}  // namespace

void CMangaLayer::MakeThumbnail(CImage64* t64, CImage32* t32, CImage16* t16, CImage8* t8,
                                bool wholeLayer) {
    TLayerImages& im = *images;
    int w = GetWidth(), h = GetHeight();
    const bool raster = prop.kind >= kLayer1bpp && prop.kind <= kLayer64bpp;
    TRect crop;
    bool cropping = false;
    if (!wholeLayer && raster && CropToTiles(engine)) {
        const TRect r = GetTileBounds();
        if (r.w > 0 && r.h > 0) {
            crop = r;
            cropping = true;
            w = r.w;
            h = r.h;
        }
    }
    const TRect fit = FittedSize(ThumbnailSide(engine), w, h);
    if (t64 == &im.thumb64) im.thumb64.Resize(fit.w, fit.h);
    if (t32 == &im.thumb32) im.thumb32.Resize(fit.w, fit.h);
    if (t16 == &im.thumb16) im.thumb16.Resize(fit.w, fit.h);
    if (t8 == &im.thumb8) im.thumb8.Resize(fit.w, fit.h);

    const TRect* c = cropping ? &crop : nullptr;
    switch (prop.kind) {
        case kLayer64bpp:
            if (t64) DrawFromChain(*t64, im.mip64, c);
            break;
        case kLayer32bpp:
        case kLayerVector:
        case kLayerText:
        case kLayerPen:
            if (t32) DrawFromChain(*t32, im.mip32, c);
            break;
        case kLayer16bpp:
            if (t16) DrawFromChain(*t16, im.mip16, c);
            break;
        case kLayer8bpp:
            if (t8) DrawFromChain(*t8, im.mip8, c);
            break;
        case kLayer1bpp:
            if (t8) DrawFromChain(*t8, im.mip1, c);
            break;
        default:
            break;  // folders: sized, not drawn
    }
}

void CMangaLayer::UpdateThumbnail() {
    TLayerImages& im = *images;
    MakeThumbnail(&im.thumb64, &im.thumb32, &im.thumb16, &im.thumb8, false);
}

void DrawMaskPreview(CMangaLayerMask& mask, CImage16* target) {
    if (!target) return;
    const CMangaEngine* engine = mask.engine;
    if (!engine && mask.owner) engine = mask.owner->GetEngine();
    if (target == &mask.preview) {
        const TRect fit = FittedSize(ThumbnailSide(engine), mask.image.width, mask.image.height);
        mask.preview.Resize(fit.w, fit.h);
    }
    if (target->width <= 0 || target->height <= 0) return;
    DrawFromChain(*target, mask.levels, nullptr);
}

}  // namespace neet
