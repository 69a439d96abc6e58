// Keeping a layer's derived images in step with its pixels (levels of the kind's chain, halftone
// preview, cached tile bounds, thumbnails), level choice and level copies, and the depth
// reduction that turns one-colour layers into 1- or 8-bit ones.
#include "engine/layer/derived/layer_derived.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/layer/derived/layer_derived_internal.h"
#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/effect/edge_mask.h"
#include "image/plain/pixel_access.h"

namespace neet {

// --- Level choice and level helpers -------------------------------------------------------------

int ChooseMipLevel(int baseWidth, int baseHeight, int wantedWidth, int wantedHeight) {
    if (wantedWidth < 1 || wantedHeight < 1) return kMipLevelCount;
    const int64_t bw = std::max(baseWidth, 0), bh = std::max(baseHeight, 0);
    // base * 0.5^k <= wanted, kept in integers: base <= wanted * 2^k.
    for (int k = 1; k <= kMipLevelCount; ++k) {
        if (bw <= (int64_t(wantedWidth) << k) && bh <= (int64_t(wantedHeight) << k)) return k - 1;
    }
    return kMipLevelCount;
}

void BuildLevel1From1bpp(CImageTile<CImage8, 128>& level, const CImageTile<CImage1, 128>& image,
                         int x, int y, int w, int h) {
    if (w < 2) w = 2;
    if (h < 2) h = 2;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, image.width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, image.height);
    if (x0 >= x1 || y0 >= y1 || image.columns <= 0) return;
    // Whole 2 x 2 blocks: a block's first pixel is even.
    const int bx0 = int(x0 & ~int64_t(1)), by0 = int(y0 & ~int64_t(1));
    const int bx1 = int(x1), by1 = int(y1);
    auto sampleBlocks = [&](int sx0, int sy0, int sx1, int sy1) {
        for (int sy = sy0; sy < sy1; sy += 2) {
            for (int sx = sx0; sx < sx1; sx += 2) {
                const int count = int(image.GetPixel(sx, sy)) + int(image.GetPixel(sx + 1, sy)) +
                                  int(image.GetPixel(sx, sy + 1)) +
                                  int(image.GetPixel(sx + 1, sy + 1));
                level.SetPixel(sx >> 1, sy >> 1, MipCoverage1(count));
            }
        }
    };
    if ((x1 - x0) + (y1 - y0) < 256) {
        sampleBlocks(bx0, by0, bx1, by1);
        return;
    }
    const int c0 = bx0 / 128, r0 = by0 / 128;
    const int c1 = std::min((bx1 - 1) / 128, image.columns - 1);
    const int r1 = std::min((by1 - 1) / 128, image.rows - 1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (!image.IsTileAllocated(c, r)) {
                level.FillRect(c * 64, r * 64, 64, 64, image.GetTileFill(c, r) ? 255 : 0);
                continue;
            }
            sampleBlocks(c * 128, r * 128, std::min(c * 128 + 128, image.width),
                         std::min(r * 128 + 128, image.height));
        }
    }
}

namespace {

template <class B, class L>
bool CopyLevelsT(CImageTileMip<B, L>& dst, const CImageTileMip<B, L>& src) {
    if (&dst == &src) return true;
    bool ok = true;
    for (int i = 0; i < kMipLevelCount; ++i) {
        if (!dst.levels[i] || !src.levels[i]) {
            ok = false;
            continue;
        }
        ok = dst.levels[i]->CopyFrom(*src.levels[i]) && ok;
    }
    return ok;
}

}  // namespace

bool CopyMipLevels(CImageTileMip8& dst, const CImageTileMip8& src) {
    return CopyLevelsT(dst, src);
}
bool CopyMipLevels(CImageTileMip1& dst, const CImageTileMip1& src) {
    return CopyLevelsT(dst, src);
}
bool CopyMipLevels(CImageTileMip16& dst, const CImageTileMip16& src) {
    return CopyLevelsT(dst, src);
}
bool CopyMipLevels(CImageTileMip32& dst, const CImageTileMip32& src) {
    return CopyLevelsT(dst, src);
}
bool CopyMipLevels(CImageTileMip64& dst, const CImageTileMip64& src) {
    return CopyLevelsT(dst, src);
}

// --- Refreshing derived images ------------------------------------------------------------------

namespace {

// The rebuilds leave the levels as the optimising pass would: a level tile that comes out one
// value becomes that fill, and no level pixel keeps colour under alpha 0. So no second pass over
// the level tiles follows.
template <class B, class L>
void RebuildWhole(CImageTileMip<B, L>& chain) {
    if (!chain.base || chain.base->width <= 0) return;
    chain.RebuildFull();
}

// The rectangle clipped to the chain's base in 64 bits, so huge or negative values are safe.
template <class B, class L>
bool ClipToBase(const CImageTileMip<B, L>& chain, int x, int y, int w, int h, TRect& out) {
    if (!chain.base || w <= 0 || h <= 0) return false;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, chain.base->width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, chain.base->height);
    if (x0 >= x1 || y0 >= y1) return false;
    out = TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    return true;
}

// Levels 1..levelCount over the rectangle; a chain kept by parts holds the same bytes as one
// refreshed whole.
template <class B, class L>
void RebuildPart(CImageTileMip<B, L>& chain, int x, int y, int w, int h, int levelCount,
                 int firstLevel) {
    TRect r;
    firstLevel = std::max(firstLevel, 1);
    if (levelCount < firstLevel || !ClipToBase(chain, x, y, w, h, r)) return;
    chain.RebuildRect(r, levelCount, firstLevel);
}

}  // namespace

bool CMangaLayer::RefreshAll(bool withThumbnails) {
    TLayerImages& im = *images;
    bool drawn = true;
    switch (prop.kind) {
        case kLayer64bpp:
            RebuildWhole(im.mip64);
            break;
        case kLayer32bpp:
        case kLayerPen:
            RebuildWhole(im.mip32);
            break;
        case kLayer16bpp:
            RebuildWhole(im.mip16);
            break;
        case kLayer8bpp:
            RebuildWhole(im.mip8);
            break;
        case kLayer1bpp:
            RebuildWhole(im.mip1);
            break;
        case kLayerText:
            if (im.image32.width > 0) {
                im.mip32.RebuildLevels();
                im.mip32.OptimizeRect(TRect(im.image32.width, im.image32.height));
            }
            break;
        case kLayerVector:
            drawn = RasterizeVector();
            break;
        default:
            // Folders have no pixels.
            break;
    }
    // The halftone preview of an 8-bit layer is drawn anew from the 8-bit pixels.
    if (prop.kind == kLayer8bpp) RebuildHalftone();
    UpdateEffect(nullptr);
    cachedTileBounds = GetTileBounds();
    if (withThumbnails) UpdateThumbnail();
    return drawn;
}

void CMangaLayer::UpdateCache(int x, int y, int w, int h, bool withThumbnails) {
    UpdateRect(x, y, w, h);
    if (prop.kind == kLayer8bpp) DrawHalftone(x, y, w, h);
    cachedTileBounds = GetTileBounds();
    if (withThumbnails) UpdateThumbnail();
}

void CMangaLayer::UpdateRect(int x, int y, int w, int h) {
    UpdateLevelsRect(TRect(x, y, w, h), kMipLevelCount);
}

void CMangaLayer::UpdateLevelsRect(const TRect& rect, int levelCount, int firstLevel) {
    TLayerImages& im = *images;
    const int x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    // Later levels alone mean the pixels did not change since the effect last saw them.
    if (firstLevel <= 1 && w > 0 && h > 0) UpdateEffect(&rect);
    switch (prop.kind) {
        case kLayer64bpp:
            RebuildPart(im.mip64, x, y, w, h, levelCount, firstLevel);
            break;
        case kLayer32bpp:
        case kLayerPen:
            RebuildPart(im.mip32, x, y, w, h, levelCount, firstLevel);
            break;
        case kLayer16bpp:
            RebuildPart(im.mip16, x, y, w, h, levelCount, firstLevel);
            break;
        case kLayer8bpp:
            RebuildPart(im.mip8, x, y, w, h, levelCount, firstLevel);
            break;
        case kLayer1bpp:
            RebuildPart(im.mip1, x, y, w, h, levelCount, firstLevel);
            break;
        default:
            // Text keeps its levels until the whole text is drawn again (RefreshAll).
            break;
    }
}

void CMangaLayer::ResetTargetDerived() {
    TLayerImages& im = *images;
    if (IsMaskActive()) {
        mask->levels.ClearLevels();
        ZeroImage(mask->preview);
        return;
    }
    switch (prop.kind) {
        case kLayer64bpp:
            im.mip64.ClearLevels();
            break;
        case kLayer32bpp:
        case kLayerPen:
        case kLayerText:
        case kLayerVector:
            im.mip32.ClearLevels();
            break;
        case kLayer16bpp:
            im.mip16.ClearLevels();
            break;
        case kLayer8bpp:
            im.mip8.ClearLevels();
            break;
        case kLayer1bpp:
            im.mip1.ClearLevels();
            break;
        default:
            break;
    }
    if (effect->IsActive()) effect->Clear();
    ZeroImage(im.thumb64);
    ZeroImage(im.thumb32);
    ZeroImage(im.thumb16);
    ZeroImage(im.thumb8);
    if (prop.kind == kLayer8bpp) RefreshHalftone();
}

void CMangaLayer::Optimize() {
    if (!IsBitmapKind(prop.kind)) return;
    WithDepth(*images, LayerKindDepth(prop.kind),
              [](auto& image, auto&, auto&) { image.Optimize(); });
}

bool CMangaLayer::HasEffect() const {
    return effect->IsActive();
}

bool CMangaLayer::ShowsEffect() const {
    if (!effect->IsActive()) return false;
    switch (prop.kind) {
        case kLayer64bpp:
            return effect->HasOutput64();
        case kLayer1bpp:
        case kLayer8bpp:
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            return effect->HasOutput32();
        default:
            return false;
    }
}

bool CMangaLayer::UpdateEffect(const TRect* rect) {
    if (!effect->IsActive()) return true;
    TLayerImages& im = *images;
    // Changed pixels move the rim up to its width (plus the edge's own pixel) around them, so
    // the effect's update, exact inside its rectangle, is asked for that much more.
    TRect grown;
    if (rect) {
        grown = *rect;
        grown.Inflate(effect->MakeParam().width + 1, effect->MakeParam().width + 1);
        rect = &grown;
    }
    switch (prop.kind) {
        case kLayer64bpp:
            return effect->Update64(im.image64, rect);
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            return effect->Update32(im.image32, rect);
        case kLayer8bpp:
            return effect->Update8bpp(im.image8, rect, prop.color);
        case kLayer1bpp:
            return effect->Update1bpp(im.image1, rect, prop.color);
        default:
            return true;
    }
}

int CMangaLayer::GetEffectReach() const {
    return ShowsEffect() ? effect->MakeParam().width + 1 : 0;
}

CMangaLayer::Image32* CMangaLayer::GetMipLevel32(int level) const {
    if (prop.kind != kLayer64bpp && ShowsEffect()) return effect->GetLevel32(level);
    if (level == 0) return &images->image32;
    if (level < 1 || level > kMipLevelCount) return nullptr;
    return images->mip32.levels[level - 1];
}

CMangaLayer::Image64* CMangaLayer::GetMipLevel64(int level) const {
    if (prop.kind == kLayer64bpp && ShowsEffect()) return effect->GetLevel64(level);
    if (level == 0) return &images->image64;
    if (level < 1 || level > kMipLevelCount) return nullptr;
    return images->mip64.levels[level - 1];
}

namespace {

// Levels sized for the layer image read the other image only when it has that size.
template <class Img, class Mip>
bool RebuildFrom(Mip& chain, Img& own, Img& source) {
    if (source.width != own.width || source.height != own.height || own.width <= 0) return false;
    chain.base = &source;
    const bool ok = chain.RebuildFull();
    chain.base = &own;
    return ok;
}

}  // namespace

bool CMangaLayer::RebuildMipFrom32(Image32& source) {
    return RebuildFrom(images->mip32, images->image32, source);
}

bool CMangaLayer::RebuildMipFrom64(Image64& source) {
    return RebuildFrom(images->mip64, images->image64, source);
}

// --- Depth reduction ----------------------------------------------------------------------------

namespace {

// Writes the reduced tiles into dst (sized and empty); the source is left untouched. toPixel
// maps a source pixel to the destination value: a bit (0, 1) for 1-bit, a byte for 8-bit.
template <class Dst, class Src, class ToPixel>
bool ReduceTiles(Dst& dst, const Src& src, ToPixel toPixel) {
    for (int r = 0; r < src.rows; ++r) {
        for (int c = 0; c < src.columns; ++c) {
            const int i = c + r * src.columns;
            const auto* tile = src.tiles[i];
            if (!tile) {
                const auto v = toPixel(src.fills[i]);
                if (v != 0) dst.SetTileValue(c, r, v);
                continue;
            }
            auto* out = dst.GetTile(c, r);
            if (!out) return false;
            const int tw = std::min(128, src.width - c * 128);
            const int th = std::min(128, src.height - r * 128);
            using SrcPixel = typename Src::Pixel;
            const SrcPixel* px = reinterpret_cast<const SrcPixel*>(tile->pixels);
            for (int ty = 0; ty < th; ++ty) {
                if constexpr (Dst::kBitsPerPixel == 1) {
                    uint8_t* row = out->pixels + ty * Dst::kTileRowBytes;
                    std::memset(row, 0, Dst::kTileRowBytes);
                    for (int tx = 0; tx < tw; ++tx)
                        row[tx >> 3] |= uint8_t(toPixel(px[ty * 128 + tx]) << (tx & 7));
                } else {
                    uint8_t* row = out->pixels + ty * 128;
                    for (int tx = 0; tx < tw; ++tx) row[tx] = uint8_t(toPixel(px[ty * 128 + tx]));
                }
            }
            dst.OptimizeTile(c, r, false);
        }
    }
    return true;
}

// Sizes the image, backup and chain of the new depth afresh (whatever they held is dropped).
template <class Img, class Mip>
bool SizeFresh(Img& image, Img& backup, Mip& chain, int w, int h) {
    if (!image.Resize(w, h) || !backup.Resize(w, h)) return false;
    image.ClearToDefault();
    return chain.AttachBase(&image);
}

}  // namespace

bool CMangaLayer::ReduceDepth() {
    TLayerImages& im = *images;
    if (prop.kind == kLayer32bpp) {
        CImageTile32& src = im.image32;
        if (src.width <= 0 || src.height <= 0) return false;
        // Only a layer of one colour reduces: to 1 bit when it is also opaque, else to 8-bit
        // coverage.
        bool oneBit = true, single = true;
        uint32_t rgb = 0;
        AnalyzeColors32(oneBit, single, rgb);
        if (!single) return false;
        bool ok;
        if (oneBit) {
            ok = SizeFresh(im.image1, im.backup1, im.mip1, src.width, src.height) &&
                 ReduceTiles(im.image1, src, [](uint32_t p) { return uint8_t((p >> 24) != 0); });
        } else {
            ok = SizeFresh(im.image8, im.backup8, im.mip8, src.width, src.height) &&
                 ReduceTiles(im.image8, src, [](uint32_t p) { return uint8_t(p >> 24); });
        }
        if (!ok) {
            // Nothing lost: the 32-bit pixels are untouched and the half-made image is dropped.
            if (oneBit)
                im.image1.ClearToDefault();
            else
                im.image8.ClearToDefault();
            return false;
        }
        prop.kind = oneBit ? kLayer1bpp : kLayer8bpp;
        prop.color = 0xFF000000u | rgb;
        RefreshAll(true);
        MarkChanged();
        src.ClearToDefault();
        im.mip32.ClearLevels();
        return true;
    }
    if (prop.kind == kLayer8bpp) {
        CImageTile8& src = im.image8;
        if (src.width <= 0 || src.height <= 0 || !IsBinary8()) return false;
        // The 1-bit image held the halftone preview until now.
        if (!SizeFresh(im.image1, im.backup1, im.mip1, src.width, src.height) ||
            !ReduceTiles(im.image1, src, [](uint8_t p) { return uint8_t(p == 255); })) {
            im.image1.ClearToDefault();
            return false;
        }
        prop.kind = kLayer1bpp;
        RefreshAll(true);
        MarkChanged();
        src.ClearToDefault();
        im.mip8.ClearLevels();
        return true;
    }
    return false;
}

}  // namespace neet
