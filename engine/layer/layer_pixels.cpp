// Layer operations over its pixels as a whole: backup tiles, clipping to a selection, the colour
// analyses behind depth reduction, drawing into a flat image, dropping unused depths.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/geometry/rect.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"

namespace neet {
namespace {

// Visits the pixels of an image's tiles that lie inside the image, and once the fill of each
// absent tile, until visit returns false. False when the visit was cut short.
template <class T, class Visit, class VisitFill>
bool VisitPixels(const CImageTile<T, 128>& image, Visit visit, VisitFill visitFill) {
    using Img = CImageTile<T, 128>;
    using Pixel = typename Img::Pixel;
    // The visitor gets one row of a tile per call, as a pointer and a pixel count. An absent tile
    // costs one call whatever its size, which keeps sparse layers fast.
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            const int i = c + r * image.columns;
            const T* tile = image.tiles[i];
            if (!tile) {
                if (!visitFill(image.fills[i])) return false;
                continue;
            }
            // Edge tiles reach past the image, and that part must not be judged. In an image 300
            // wide, column 2 starts at 256 and gives 300 - 256 = 44 pixels per row.
            const int w = std::min(128, image.width - c * 128);
            const int h = std::min(128, image.height - r * 128);
            // Rows are stepped as 128 whole pixels, so this works for depths with at least one
            // byte per pixel, not for packed 1-bit tiles.
            const Pixel* p = reinterpret_cast<const Pixel*>(tile->pixels);
            for (int y = 0; y < h; ++y, p += 128)
                if (!visit(p, w)) return false;
        }
    }
    return true;
}

// Writes the part of a tiled image inside b into every pixel of a flat 32-bit image of b's
// size, each pixel through convert. A tile that was never written gives its fill.
template <class T, class Convert>
void FlattenInto(const CImageTile<T, 128>& image, const TRect& b, CImage32& target,
                 Convert convert) {
    using Img = CImageTile<T, 128>;
    using Pixel = typename Img::Pixel;
    // The last column and row are taken from the last pixel inside b, hence the - 1. With b.x =
    // 100 and b.w = 60 the pixels run from 100 to 159, so columns 0 and 1 are visited: 100 to 127
    // from the first, 128 to 159 from the second. b must be non-empty and lie inside the image, as
    // the tile index is not checked.
    const int c0 = b.x / 128, c1 = (b.x + b.w - 1) / 128;
    const int r0 = b.y / 128, r1 = (b.y + b.h - 1) / 128;
    for (int r = r0; r <= r1; ++r) {
        const int y0 = std::max(b.y, r * 128), y1 = std::min(b.y + b.h, r * 128 + 128);
        for (int c = c0; c <= c1; ++c) {
            const int x0 = std::max(b.x, c * 128), x1 = std::min(b.x + b.w, c * 128 + 128);
            const int i = c + r * image.columns;
            const T* tile = image.tiles[i];
            for (int y = y0; y < y1; ++y) {
                // Target coordinates start at b's corner: in the example above, tile column 1
                // begins writing at 128 - 100 = 28.
                uint32_t* out = target.RowPtr(y - b.y) + (x0 - b.x);
                if (!tile) {
                    const uint32_t v = convert(image.fills[i]);
                    for (int x = x0; x < x1; ++x) *out++ = v;
                    continue;
                }
                const uint8_t* row = tile->pixels + size_t(y - r * 128) * Img::kTileRowBytes;
                for (int x = x0; x < x1; ++x) {
                    const int tx = x - c * 128;
                    // 1-bit rows are packed eight pixels to a byte, lowest bit first: pixel 10 is
                    // bit 2 of byte 1.
                    if constexpr (Img::kBitsPerPixel == 1) {
                        *out++ = convert(Pixel((row[tx >> 3] >> (tx & 7)) & 1));
                    } else {
                        *out++ = convert(reinterpret_cast<const Pixel*>(row)[tx]);
                    }
                }
            }
        }
    }
}

// Sizes the target to the whole image or, with crop, to the content bounds. An image without
// content fails under crop before the target is touched. The target needs no clearing, as
// FlattenInto writes each of its pixels.
template <class T, class Convert>
bool RenderTiled(const CImageTile<T, 128>& image, bool crop, CImage32& target, Convert convert) {
    if (image.width <= 0 || image.height <= 0) return false;
    const TRect b = crop ? image.GetContentBounds() : TRect(0, 0, image.width, image.height);
    if (b.w <= 0 || b.h <= 0) return false;
    // Drawn straight into the target: a second full-size buffer would double the peak memory of
    // a large layer.
    if (!target.Resize(b.w, b.h) || target.width != b.w || target.height != b.h) return false;
    FlattenInto(image, b, target, convert);
    return true;
}

// The selection moved into layer coordinates, clipped to the image: what it governs.
TRect PlacedSelection(const CImageTile<CImage8, 128>& sel, int ofsx, int ofsy, int w, int h) {
    // A layer pixel x lies at x + ofsx in the selection. With ofsx = -30, a selection 1000 wide
    // and an image 500 wide, x0 is 30 and x1 is min(1030, 500) = 500, so 470 columns are governed.
    // The sums are done in 64 bits because extreme offsets would overflow an int.
    const int64_t x0 = std::max<int64_t>(-int64_t(ofsx), 0);
    const int64_t y0 = std::max<int64_t>(-int64_t(ofsy), 0);
    const int64_t x1 = std::min<int64_t>(int64_t(sel.width) - ofsx, w);
    const int64_t y1 = std::min<int64_t>(int64_t(sel.height) - ofsy, h);
    if (x0 >= x1 || y0 >= y1) return TRect();
    return TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// Erases where the selection does not cover: through it inside its placed area, and the rest of
// the image outright (nothing selects it).
template <class T, class Ctx>
void ClipImage(CImageTile<T, 128>& image, Ctx& ctx, const CImageTile<CImage8, 128>& sel, int ofsx,
               int ofsy) {
    const TRect in = PlacedSelection(sel, ofsx, ofsy, image.width, image.height);
    // No overlap means nothing of the layer is selected, so the whole image goes.
    if (in.w <= 0) {
        image.ClearToDefault();
        return;
    }
    if constexpr (std::is_same_v<T, CImage8>)
        Composite(ctx, image, in.x, in.y, sel, in.x + ofsx, in.y + ofsy, in.w, in.h);
    else
        Composite(ctx, image, in.x, in.y, sel, in.x + ofsx, in.y + ofsy, in.w, in.h);
    // The four bands around the placed area do not overlap: the upper and lower ones span the full
    // width and take the corners, the side ones cover only the height of the area. A band has zero
    // width or height where the area touches that edge of the image.
    const int W = image.width, H = image.height;
    image.FillRect(0, 0, W, in.y, 0);                             // above
    image.FillRect(0, in.y + in.h, W, H - in.y - in.h, 0);        // below
    image.FillRect(0, in.y, in.x, in.h, 0);                       // left
    image.FillRect(in.x + in.w, in.y, W - in.x - in.w, in.h, 0);  // right
}

}  // namespace

// --- Backups ----------------------------------------------------------------------------------

void CMangaLayer::ClearBackups() {
    // Tiles and grid are cleared together. A cell left dirty without its saved tile would make
    // RestoreFromBackup copy an empty tile over live pixels.
    TLayerImages& im = *images;
    im.backup64.ClearToDefault();
    im.backup32.ClearToDefault();
    im.backup16.ClearToDefault();
    im.backup8.ClearToDefault();
    im.backup1.ClearToDefault();
    im.backupGrid.Reset();
}

// Looks at the marks in the grid, not at the backup images themselves.
bool CMangaLayer::HasBackupTiles() const {
    const CDirtyTileGrid& g = images->backupGrid;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c) {
            const CDirtyTileGrid::Cell* cell = g.GetCell(c, r);
            if (cell && cell->dirty) return true;
        }
    return false;
}

// Copies back only the tiles marked dirty in the grid, from the backup of the layer's own depth,
// then refreshes the cache over them. The marks stay set, so clearing them is up to the caller.
// Returns false when there was nothing to restore, when the sizes differ or when a tile copy
// failed.
bool CMangaLayer::RestoreFromBackup() {
    TLayerImages& im = *images;
    const CDirtyTileGrid& g = im.backupGrid;
    TRect changed;
    bool ok = true;
    auto restore = [&](auto& image, const auto& backup) {
        // A backup of another size has nothing of this image: restoring from it would wipe it.
        if (image.width <= 0 || backup.width != image.width || backup.height != image.height)
            return false;
        for (int r = 0; r < g.Rows(); ++r)
            for (int c = 0; c < g.Columns(); ++c) {
                const CDirtyTileGrid::Cell* cell = g.GetCell(c, r);
                if (!cell || !cell->dirty) continue;
                // A failed copy is remembered but does not stop the loop, so the other tiles are
                // still restored and the cache is still refreshed.
                ok &= image.CopyTile(c, r, backup);
                changed.Union(TRect(c * 128, r * 128, 128, 128));
            }
        return true;
    };
    bool done = false;
    switch (prop.kind) {
        case kLayer64bpp:
            done = restore(im.image64, im.backup64);
            break;
        case kLayer32bpp:
            done = restore(im.image32, im.backup32);
            break;
        case kLayer16bpp:
            done = restore(im.image16, im.backup16);
            break;
        case kLayer8bpp:
            done = restore(im.image8, im.backup8);
            break;
        case kLayer1bpp:
            done = restore(im.image1, im.backup1);
            break;
        default:
            break;
    }
    if (!done || changed.w <= 0) return false;
    // The union is made of whole tiles and can pass the layer's edge: column 2 of a layer 300 wide
    // covers 256 to 383 and is cut at 300.
    UpdateCacheRect(TRect::Intersect(changed, TRect(0, 0, layerWidth, layerHeight)));
    return ok;
}

// --- Clipping to a selection --------------------------------------------------------------------

bool CMangaLayer::ClipToSelection(const Image8& selection) {
    // An empty selection is refused and leaves the layer alone, unlike one that has content but
    // misses the layer, which erases everything in ClipImage.
    if (!selection.HasContent()) return false;
    TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer64bpp: {
            TPaintContext64 ctx;
            InitPaintContext64(ctx);
            ctx.op = kOpEraseOutside;
            ClipImage(im.image64, ctx, selection, prop.ofsx, prop.ofsy);
            break;
        }
        case kLayer32bpp: {
            TPaintContext32 ctx;
            InitPaintContext32(ctx, kOpEraseOutside);
            ClipImage(im.image32, ctx, selection, prop.ofsx, prop.ofsy);
            break;
        }
        case kLayer8bpp: {
            TPaintContext8 ctx;
            InitPaintContext8(ctx, kOpCut);
            ctx.colour = 255;
            ClipImage(im.image8, ctx, selection, prop.ofsx, prop.ofsy);
            break;
        }
        case kLayer1bpp: {
            TPaintContext1 ctx;
            InitPaintContext8From1(ctx, kOpCut);
            ClipImage(im.image1, ctx, selection, prop.ofsx, prop.ofsy);
            break;
        }
        // Other kinds, 16-bit layers included, are left as they are.
        default:
            return false;
    }
    RefreshAll(true);
    return true;
}

// --- Colour analyses
// ------------------------------------------------------------------------------

bool CMangaLayer::AnalyzeColors32(bool& opaqueSingle, bool& single, uint32_t& colour) const {
    // Both flags start true and only fall. If no pixel is visible they stay true and colour is not
    // written, so the caller must set it beforehand.
    opaqueSingle = true;
    single = true;
    bool seen = false;
    uint32_t first = 0;
    // One visible pixel; false once both flags fell.
    auto one = [&](uint32_t p) {
        // Fully transparent pixels are skipped, whatever colour bits they hold.
        if ((p >> 24) == 0) return true;
        if ((p >> 24) != 255) opaqueSingle = false;
        // Colours are compared without alpha. 0xFF0000FF followed by 0x800000FF clears
        // opaqueSingle but keeps single; a following 0xFF00FF00 clears single too, and the scan
        // ends.
        const uint32_t rgb = p & 0x00FFFFFFu;
        if (!seen) {
            seen = true;
            first = rgb;
            colour = rgb;
        } else if (rgb != first) {
            opaqueSingle = false;
            single = false;
        }
        return opaqueSingle || single;
    };
    // The scan is cut short exactly when both flags have fallen, so the return value equals
    // single.
    return VisitPixels(
        images->image32,
        [&](const uint32_t* p, int n) {
            for (int i = 0; i < n; ++i)
                if (!one(p[i])) return false;
            return true;
        },
        [&](uint32_t fill) { return fill == 0 || one(fill); });
}

// True when each pixel is 0 or 255, so that going to 1 bit loses nothing. Fills of absent tiles
// are tested as well, and the first value in between ends the scan.
bool CMangaLayer::IsBinary8() const {
    auto binary = [](uint8_t v) { return v == 0 || v == 255; };
    return VisitPixels(
        images->image8,
        [&](const uint8_t* p, int n) {
            for (int i = 0; i < n; ++i)
                if (!binary(p[i])) return false;
            return true;
        },
        binary);
}

// --- Drawing into a flat image
// --------------------------------------------------------------------

bool CMangaLayer::RenderToImage(CImage32& target, bool crop) const {
    // Drawn with the normal blend at full opacity onto transparent pixels, a source pixel comes
    // out as itself, and coverage as black ink of that alpha.
    switch (prop.kind) {
        case kLayer32bpp:
            return RenderTiled(images->image32, crop, target, [](uint32_t p) { return p; });
        case kLayer8bpp:
            // Coverage moves into the alpha byte and the colour stays black: 128 becomes
            // 0x80000000.
            return RenderTiled(images->image8, crop, target,
                               [](uint8_t v) { return uint32_t(v) << 24; });
        case kLayer1bpp:
            return RenderTiled(images->image1, crop, target,
                               [](uint8_t v) { return v ? 0xFF000000u : 0u; });
        default:
            return false;
    }
}

// --- Depths, thumbnails, editable content
// ---------------------------------------------------------

void CMangaLayer::FreeOtherDepths() {
    TLayerImages& im = *images;
    const int k = prop.kind;
    // Needed because pen and text layers keep their pixels in image32: their kind matches none of
    // the tests below, so without this return all four images would be emptied.
    if (k != kLayer1bpp && k != kLayer8bpp && k != kLayer32bpp && k != kLayer64bpp) return;
    // On an 8-bit layer this also empties the halftone preview, which lives in image1;
    // RefreshHalftone draws it again.
    if (k != kLayer1bpp) {
        im.image1.ClearToDefault();
        im.mip1.ClearLevels();
    }
    if (k != kLayer8bpp) {
        im.image8.ClearToDefault();
        im.mip8.ClearLevels();
    }
    if (k != kLayer32bpp) {
        im.image32.ClearToDefault();
        im.mip32.ClearLevels();
    }
    if (k != kLayer64bpp) {
        im.image64.ClearToDefault();
        im.mip64.ClearLevels();
    }
}

// Blanks the thumbnails but keeps their sizes.
void CMangaLayer::ClearThumbnails() {
    TLayerImages& im = *images;
    FillRect(im.thumb64, 0, 0, im.thumb64.width, im.thumb64.height, uint64_t(0));
    FillRect(im.thumb32, 0, 0, im.thumb32.width, im.thumb32.height, 0u);
    FillRect(im.thumb16, 0, 0, im.thumb16.width, im.thumb16.height, uint16_t(0));
    FillRect(im.thumb8, 0, 0, im.thumb8.width, im.thumb8.height, uint8_t(0));
}

// Folders, text and 16-bit layers count as editable even when empty, the other pixel kinds only
// with content, and vector layers only with a suitable shape selected. A locked layer never does.
bool CMangaLayer::HasEditableContent() const {
    if (prop.locked) return false;
    const TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayerFolder:
        case kLayerText:
        case kLayer16bpp:
            return true;
        case kLayer1bpp:
            return im.image1.HasContent();
        case kLayer8bpp:
            return im.image8.HasContent();
        case kLayer32bpp:
        case kLayerPen:
            return im.image32.HasContent();
        case kLayer64bpp:
            return im.image64.HasContent();
        case kLayerVector: {
            // Comic frames (kind 11) are edited with the frame tools, not as shapes.
            const CMangaLayerVector& v = *shapes;
            for (int i = 0; i < v.GetCount(); ++i)
                if (v.IsSelected(i) && v.GetItem(i)->GetKind() != kShapeComic) return true;
            return false;
        }
        default:
            return false;
    }
}

}  // namespace neet
