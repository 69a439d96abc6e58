// The watercolour edge effect: settings, lazily made images and the update order. A rectangle
// update rebuilds the edge mask over the rectangle grown by the rim's reach into the scratch
// mask, so the rim inside the rectangle matches a whole update without touching anything else.
#include "engine/layer/layer_effect.h"

#include <algorithm>
#include <cstring>

#include "image/effect/edge_mask.h"
#include "image/pixel/blend.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Turns a layer's pixels into the image shown in its place while the effect is on, and keeps that
// image's smaller levels in step. The 32- and 64-bit updates run extract, spread, copy and paint
// in that order through UpdateColour, sharing one pair of masks; the 8- and 1-bit updates go
// through ColourFrom and write the 32-bit output without using a mask. Each update first drops its
// rendered flag, then sizes the images, draws, rebuilds the levels and raises the flag only if the
// drawing succeeded. A lowered flag turns the next rectangle update into a whole one, so a failed
// result is never patched.
constexpr int kTile = 128;

// Copies the pixels of r (clipped to both images) from src to dst at the same place. A tile
// wholly inside r is copied as a tile (fill included); a tile partly inside is only made when
// the source has pixels there or its fill differs from the destination's.
template <class Img>
bool CopyPlainRect(Img& dst, const Img& src, const TRect& rect) {
    using Pixel = typename Img::Pixel;
    // Equal sizes are required because one tile index, worked out from the source's column count,
    // is used for both images.
    if (dst.width != src.width || dst.height != src.height) return false;
    const TRect r = TRect::Intersect(rect, TRect(src.width, src.height));
    if (r.w <= 0 || r.h <= 0) return true;
    bool ok = true;
    // Bottom() - 1 is the last row inside r, so a rectangle ending exactly on a tile border does
    // not reach into the next tile: y 100 with height 28 ends at 128, and 127 / 128 gives row 0.
    for (int row = r.y / kTile; row <= (r.Bottom() - 1) / kTile; ++row) {
        for (int col = r.x / kTile; col <= (r.Right() - 1) / kTile; ++col) {
            const int tx = col * kTile, ty = row * kTile;
            const int x0 = std::max(r.x, tx), x1 = std::min(r.Right(), tx + kTile);
            const int y0 = std::max(r.y, ty), y1 = std::min(r.Bottom(), ty + kTile);
            // Tiles at the right and bottom edges count as whole once r covers their part inside
            // the image. In an image 300 wide, column 2 starts at 256 and needs x1 to be 300, not
            // 384.
            const bool whole = x0 == tx && y0 == ty && x1 == std::min(tx + kTile, src.width) &&
                               y1 == std::min(ty + kTile, src.height);
            if (whole) {
                // The copy stands left of && so that the remaining tiles are still copied after
                // one has failed.
                ok = dst.CopyTile(col, row, src) && ok;
                continue;
            }
            const int index = col + row * src.columns;
            const auto* s = src.tiles[index];
            // Both sides are plain fills of the same value, so the pixels already agree and no
            // tile needs to be allocated.
            if (!s && !dst.tiles[index] && dst.fills[index] == src.fills[index]) continue;
            auto* d = dst.GetTile(col, row);
            if (!d) {
                ok = false;
                continue;
            }
            Pixel* dp = reinterpret_cast<Pixel*>(d->pixels);
            for (int y = y0; y < y1; ++y) {
                Pixel* line = dp + (y - ty) * kTile + (x0 - tx);
                if (s)
                    std::memcpy(
                        line,
                        reinterpret_cast<const Pixel*>(s->pixels) + (y - ty) * kTile + (x0 - tx),
                        sizeof(Pixel) * size_t(x1 - x0));
                else
                    std::fill_n(line, x1 - x0, src.fills[index]);
            }
        }
    }
    return ok;
}

// A coverage drawn in the layer colour (its alpha scaling the coverage); nothing stays 0.
inline uint32_t Coloured(int coverage, uint32_t colour) {
    // The tile gets the colour's own RGB with a scaled alpha: coverage 255 with 0x80FF0000 gives
    // alpha 128 and so 0x80FF0000 again. When the alpha comes to 0 the whole pixel is 0, so
    // transparent pixels carry no leftover colour.
    const uint32_t a = uint32_t(Div255(coverage * int(colour >> 24)));
    return a ? (a << 24) | (colour & 0xFFFFFFu) : 0u;
}

// Coverage of one source pixel of an 8- or 1-bit tile (null tile: its fill).
template <class Src>
int CoverageAt(const Src& image, int index, int tx, int ty);
template <>
int CoverageAt(const CImageTile<CImage8, 128>& image, int index, int tx, int ty) {
    const CImage8* t = image.tiles[index];
    return t ? t->pixels[ty * kTile + tx] : image.fills[index];
}
template <>
int CoverageAt(const CImageTile<CImage1, 128>& image, int index, int tx, int ty) {
    const CImage1* t = image.tiles[index];
    // A row takes 128 / 8 = 16 bytes, with the leftmost pixel in the lowest bit. For tx 10, ty 2
    // that is byte 2 * 16 + 1 = 33, bit 2. Any non-zero fill counts as set.
    const int bit = t ? (t->pixels[ty * (kTile / 8) + (tx >> 3)] >> (tx & 7)) & 1
                      : (image.fills[index] ? 1 : 0);
    return bit ? 255 : 0;
}

// The output drawn from an 8- or 1-bit image over r (null: whole, tile by tile).
template <class Src>
bool ColourFrom(CImageTile<CImage32, 128>& out, const Src& src, const TRect* rect,
                uint32_t colour) {
    if (out.width != src.width || out.height != src.height) return false;
    const TRect r =
        rect ? TRect::Intersect(*rect, TRect(src.width, src.height)) : TRect(src.width, src.height);
    if (r.w <= 0 || r.h <= 0) return true;
    bool ok = true;
    for (int row = r.y / kTile; row <= (r.Bottom() - 1) / kTile; ++row) {
        for (int col = r.x / kTile; col <= (r.Right() - 1) / kTile; ++col) {
            const int index = col + row * src.columns;
            const bool empty = !src.tiles[index] && src.fills[index] == 0;
            // A whole update may drop the output tile outright. With a rectangle the tile can hold
            // pixels outside it that must stay, so an existing tile is written with zeros instead.
            if (empty && !rect) {
                out.ClearTile(col, row);
                continue;
            }
            if (empty && !out.tiles[index] && out.fills[index] == 0) continue;
            // GetTile is used with a rectangle because the pixels around it must survive. A whole
            // update writes all 128 by 128 pixels, even those past the image's edge, so nothing of
            // the tile's earlier content remains.
            CImage32* d = rect ? out.GetTile(col, row) : out.GetTileForOverwrite(col, row);
            if (!d) {
                ok = false;
                continue;
            }
            const int tx = col * kTile, ty = row * kTile;
            const int x0 = rect ? std::max(r.x, tx) - tx : 0;
            const int x1 = rect ? std::min(r.Right(), tx + kTile) - tx : kTile;
            const int y0 = rect ? std::max(r.y, ty) - ty : 0;
            const int y1 = rect ? std::min(r.Bottom(), ty + kTile) - ty : kTile;
            uint32_t* dp = reinterpret_cast<uint32_t*>(d->pixels);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    dp[y * kTile + x] = Coloured(CoverageAt(src, index, x, y), colour);
        }
    }
    return ok;
}

// Brings the levels in line with a base that has just been drawn, so it must run after the last
// write to the output. A null rect rebuilds everything; otherwise the rectangle is clipped to the
// base first, and an empty one does nothing.
template <class Mip>
void RebuildLevels(Mip& chain, const TRect* rect) {
    if (!chain.base || chain.base->width <= 0) return;
    if (!rect) {
        chain.RebuildFull();
        chain.OptimizeRect(TRect(chain.base->width, chain.base->height));
        return;
    }
    const TRect r = TRect::Intersect(*rect, TRect(chain.base->width, chain.base->height));
    if (r.w <= 0 || r.h <= 0) return;
    chain.RebuildRect(r);
    chain.OptimizeRect(r);
}

// An image that already has the right size keeps its pixels, which a rectangle update relies on,
// since it redraws only its rectangle. A failed allocation gives false instead of an exception.
template <class Img>
bool SizeImage(std::unique_ptr<Img>& image, int w, int h) {
    if (!image) image.reset(new (std::nothrow) Img());
    if (!image) return false;
    if (image->width == w && image->height == h) return true;
    return image->Resize(w, h);
}

template <class Img, class Mip>
bool SizeOutput(std::unique_ptr<Img>& image, std::unique_ptr<Mip>& chain, int w, int h) {
    // This has to be worked out before SizeImage runs, because afterwards the sizes always match.
    // The chain keeps a plain pointer to the image, so it is attached again after a new size or a
    // new image.
    const bool resized = !image || image->width != w || image->height != h;
    if (!SizeImage(image, w, h)) return false;
    if (!chain) chain.reset(new (std::nothrow) Mip());
    if (!chain) return false;
    if (resized || chain->base != image.get()) return chain->AttachBase(image.get());
    return true;
}

// The kernels in their order, for either colour depth.
template <class Img, class Mip, class Extract, class Paint>
bool UpdateColour(const Img& image, const TRect* rect, const TEdgeEffectParam& param,
                  CImageTile<CImage8, 128>& mask, CImageTile<CImage8, 128>& scratch, Img& output,
                  Mip& chain, Extract extract, Paint paint) {
    bool ok = true;
    if (!rect) {
        if (param.kind < 0) {
            ok = output.CopyFrom(image);
        } else {
            mask.ClearToDefault();
            ok = extract(image, mask, nullptr, kEdgeMaskThreshold, param);
            // A rim one pixel wide is complete after extraction. The call stands left of && so it
            // runs even when extraction failed.
            if (param.width > 1) ok = SpreadEdgeMask(mask, param, nullptr) && ok;
            // Painting draws onto the output, so the layer's pixels must be there first.
            ok = output.CopyFrom(image) && ok;
            ok = paint(output, mask, param, nullptr, nullptr) && ok;
        }
        RebuildLevels(chain, nullptr);
        return ok;
    }
    const TRect r = TRect::Intersect(*rect, TRect(image.width, image.height));
    if (r.w <= 0 || r.h <= 0) return true;
    if (param.kind < 0) {
        ok = CopyPlainRect(output, image, r);
    } else {
        TRect grown = r;
        // A rim pixel inside r can stem from content outside it. With width 3 the margin is 5, so
        // a 20 by 20 rectangle at (100, 100) is worked out over 30 by 30 pixels from (95, 95).
        grown.Inflate(param.width + 2, param.width + 2);
        scratch.ClearToDefault();
        ok = extract(image, scratch, &grown, kEdgeMaskThreshold, param);
        if (param.width > 1) ok = SpreadEdgeMask(scratch, param, &grown) && ok;
        // Only r is taken from the scratch mask. The margin around it was made without its own
        // surroundings, so copying it would spoil good pixels of the lasting mask.
        ok = CopyPlainRect(mask, scratch, r) && ok;
        ok = CopyPlainRect(output, image, r) && ok;
        // An output tile kept from before where the image now holds only a fill is left as the
        // whole copy would leave it: unpainted.
        ok = paint(output, mask, param, &r, &image) && ok;
    }
    RebuildLevels(chain, &r);
    return ok;
}

}  // namespace

CMangaLayerEffect::CMangaLayerEffect() = default;
// Defined here because unique_ptr needs the complete image and chain types where it deletes them.
CMangaLayerEffect::~CMangaLayerEffect() = default;

// The rendered flags are left alone, so an output already made keeps its old look. After a change
// of settings the caller should pass a null rect, as a rectangle update would apply them only
// inside its rectangle.
void CMangaLayerEffect::CopySettings(const CMangaLayerEffect& other) {
    type = other.type;
    edgeWidth = other.edgeWidth;
    edgeAlpha = other.edgeAlpha;
    ignoreBorder = other.ignoreBorder;
}

// The fields are public and can bypass the setters, hence the second clamp: a stored width of 25
// becomes 10. The width is therefore at least 1, and the margin of a rectangle update lies between
// 3 and 12 pixels.
TEdgeEffectParam CMangaLayerEffect::MakeParam() const {
    TEdgeEffectParam p;
    p.kind = type == 1 ? 0 : type == 2 ? 1 : -1;
    p.strength = std::clamp(edgeAlpha, 0, 255);
    p.width = std::clamp(edgeWidth, 1, 10);
    p.falloff = true;
    p.ignoreBorder = ignoreBorder;
    return p;
}

// Only images that exist are resized, so an unused depth costs no memory. Each step is tried even
// if an earlier one failed, and any failure drops all six images together. Updates take their size
// from the image they are given, not from the width and height stored here.
bool CMangaLayerEffect::Resize(int w, int h) {
    width = w;
    height = h;
    rendered32 = rendered64 = false;
    bool ok = true;
    if (edgeMask || scratchMask) ok = PrepareMasks(w, h);
    if (output32) ok = Prepare32(w, h) && ok;
    if (output64) ok = Prepare64(w, h) && ok;
    if (!ok) {
        edgeMask.reset();
        scratchMask.reset();
        // Each chain goes before its output, because its base points to that output.
        chain32.reset();
        output32.reset();
        chain64.reset();
        output64.reset();
    }
    return ok;
}

// One pair of masks serves both the 32- and the 64-bit updates, so the edge mask shows whichever
// ran last.
bool CMangaLayerEffect::PrepareMasks(int w, int h) {
    return SizeImage(edgeMask, w, h) && SizeImage(scratchMask, w, h);
}

bool CMangaLayerEffect::Prepare32(int w, int h) {
    return SizeOutput(output32, chain32, w, h);
}

bool CMangaLayerEffect::Prepare64(int w, int h) {
    return SizeOutput(output64, chain64, w, h);
}

// The images keep their size and the chains stay attached; the lowered flags are what force the
// next update to be whole.
void CMangaLayerEffect::Clear() {
    rendered32 = rendered64 = false;
    if (edgeMask) edgeMask->ClearToDefault();
    if (scratchMask) scratchMask->ClearToDefault();
    if (output32) output32->ClearToDefault();
    if (output64) output64->ClearToDefault();
    if (chain32) chain32->ClearLevels();
    if (chain64) chain64->ClearLevels();
}

CMangaLayerEffect::Image32* CMangaLayerEffect::GetLevel32(int level) const {
    if (!output32 || !chain32) return nullptr;
    if (level == 0) return output32.get();
    // The chain's array starts at level 1, so level 3 is levels[2]. The rendered flag is not
    // consulted here: after Clear the pointer is still non-null, and HasOutput32 tells whether it
    // holds a drawn layer.
    return level >= 1 && level <= kMipLevelCount ? chain32->levels[level - 1] : nullptr;
}

CMangaLayerEffect::Image64* CMangaLayerEffect::GetLevel64(int level) const {
    if (!output64 || !chain64) return nullptr;
    if (level == 0) return output64.get();
    return level >= 1 && level <= kMipLevelCount ? chain64->levels[level - 1] : nullptr;
}

uint64_t CMangaLayerEffect::GetMemoryBytes() const {
    uint64_t bytes = 0;
    auto add = [&bytes](const auto* image) {
        if (image) bytes += image->GetMemorySize() + image->GetTableMemorySize();
    };
    add(edgeMask.get());
    add(scratchMask.get());
    add(output32.get());
    add(output64.get());
    if (chain32) bytes += chain32->LevelBytes();
    if (chain64) bytes += chain64->LevelBytes();
    return bytes;
}

bool CMangaLayerEffect::Update32(const Image32& image, const TRect* rect) {
    if (type == 0) {
        Clear();
        return true;
    }
    const bool sized = output32 && output32->width == image.width &&
                       output32->height == image.height && edgeMask &&
                       edgeMask->width == image.width;
    // Without a valid earlier result there is nothing to keep outside the rectangle, so everything
    // is redrawn. The test comes before the Prepare calls, which would make the sizes match and
    // hide the difference.
    if (!sized || !rendered32) rect = nullptr;
    // Lowered before anything can fail, so the early return below leaves the output marked as not
    // drawn.
    rendered32 = false;
    if (!PrepareMasks(image.width, image.height) || !Prepare32(image.width, image.height))
        return false;
    const bool ok = UpdateColour(image, rect, MakeParam(), *edgeMask, *scratchMask, *output32,
                                 *chain32, &ExtractEdgeMask32, &PaintEdge32);
    rendered32 = ok;
    return ok;
}

// Follows the same steps as Update32 with its own output, chain and flag, so a result at one depth
// does not count as rendered for the other.
bool CMangaLayerEffect::Update64(const Image64& image, const TRect* rect) {
    if (type == 0) {
        Clear();
        return true;
    }
    const bool sized = output64 && output64->width == image.width &&
                       output64->height == image.height && edgeMask &&
                       edgeMask->width == image.width;
    if (!sized || !rendered64) rect = nullptr;
    rendered64 = false;
    if (!PrepareMasks(image.width, image.height) || !Prepare64(image.width, image.height))
        return false;
    const bool ok = UpdateColour(image, rect, MakeParam(), *edgeMask, *scratchMask, *output64,
                                 *chain64, &ExtractEdgeMask64, &PaintEdge64);
    rendered64 = ok;
    return ok;
}

namespace {

// Clearing rect here also reaches RebuildLevels, so the pixels and the levels always cover the
// same area. A new colour needs a null rect from the caller, since pixels outside a rectangle keep
// the colour they were drawn with.
template <class Src, class Img, class Mip>
bool UpdateLowDepth(const Src& image, const TRect* rect, uint32_t colour, bool& rendered,
                    std::unique_ptr<Img>& output, std::unique_ptr<Mip>& chain) {
    const bool sized = output && output->width == image.width && output->height == image.height;
    if (!sized || !rendered) rect = nullptr;
    rendered = false;
    if (!SizeOutput(output, chain, image.width, image.height)) return false;
    const bool ok = ColourFrom(*output, image, rect, colour);
    RebuildLevels(*chain, rect);
    rendered = ok;
    return ok;
}

}  // namespace

bool CMangaLayerEffect::Update8bpp(const Image8& image, const TRect* rect, uint32_t colour) {
    if (type == 0) {
        Clear();
        return true;
    }
    // The result shares the 32-bit output and flag with Update32. The type only decides between
    // clearing and drawing here; edge width and strength have no influence.
    return UpdateLowDepth(image, rect, colour, rendered32, output32, chain32);
}

bool CMangaLayerEffect::Update1bpp(const Image1& image, const TRect* rect, uint32_t colour) {
    if (type == 0) {
        Clear();
        return true;
    }
    // A set bit counts as coverage 255 and so takes the colour with its full alpha, while a clear
    // bit becomes 0.
    return UpdateLowDepth(image, rect, colour, rendered32, output32, chain32);
}

}  // namespace neet
