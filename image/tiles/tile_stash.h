// Tile images held back from the pool for the length of one whole-document operation: the tiles
// an old image lends are handed to new images in place of the pool's, and every one of them can
// be handed back, so that a step that fails can put the old images together again without asking
// for memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace neet {

template <class T>
class CTileStash {
public:
    using Image = CImageTile<T, 128>;
    using Pixel = typename Image::Pixel;
    static constexpr int kN = Image::kTileSize;
    // Whole-byte pixels: a row of a tile is kN pixels.
    static_assert(Image::kBitsPerPixel >= 8, "bit tiles are not stashed");

    CTileStash() = default;
    ~CTileStash() { Clear(); }
    CTileStash(const CTileStash&) = delete;
    CTileStash& operator=(const CTileStash&) = delete;

    // Room for n tiles, made before any tile comes in (one allocation point); the tiles held
    // before go back to the pool. False when the room cannot be had.
    bool Reserve(size_t n) {
        Clear();
        held.reset();
        room = 0;
        if (!AllocationAllowed()) return false;
        held.reset(new (std::nothrow) T*[std::max<size_t>(n, 1)]);
        if (!held) return false;
        room = n;
        return true;
    }
    size_t Count() const { return count; }
    // Every held tile back to the pool.
    void Clear() {
        while (count > 0) delete held[--count];
    }

    // Takes in every allocated tile of image, writing their cell indices to cells (room for
    // image.tileCount); the cells are left without tiles, reading as their fills. False, nothing
    // taken, when the stash has no room for them all.
    bool Lend(Image& image, int* cells, int& lent) {
        lent = 0;
        if (!image.tiles) return true;
        int n = 0;
        for (int i = 0; i < image.tileCount; ++i) n += image.tiles[i] != nullptr;
        if (size_t(n) > room - count) return false;
        for (int i = 0; i < image.tileCount; ++i) {
            if (T* t = image.tiles[i]) {
                held[count++] = t;
                image.tiles[i] = nullptr;
                cells[lent++] = i;
            }
        }
        return true;
    }

    // Puts a held tile back at each of the cells Lend wrote, its pixels unset. False when the
    // stash holds fewer tiles than that (then no cell gets one).
    bool Return(Image& image, const int* cells, int lent) {
        if (size_t(lent) > count || !image.tiles) return false;
        for (int k = 0; k < lent; ++k) {
            if (cells[k] < 0 || cells[k] >= image.tileCount || image.tiles[cells[k]]) return false;
        }
        for (int k = 0; k < lent; ++k) image.tiles[cells[k]] = held[--count];
        return true;
    }

    // Takes in every allocated tile of image, as far as there is room; the rest go to the pool
    // with the image. The cells are left without tiles.
    void TakeAll(Image& image) {
        if (!image.tiles) return;
        for (int i = 0; i < image.tileCount && count < room; ++i) {
            if (T* t = image.tiles[i]) {
                held[count++] = t;
                image.tiles[i] = nullptr;
            }
        }
    }

    // Gives held tiles to the cells of a freshly sized image that region (the part a resample
    // writes) meets, while there are any. A cell the region covers whole is written whole and
    // keeps whatever its tile held; any other is set to its fill, as a tile made there would be.
    void Seed(Image& image, const TRect& region) {
        if (!image.tiles) return;
        const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
        const int x1 = int(std::min<int64_t>(int64_t(region.x) + region.w, image.width));
        const int y1 = int(std::min<int64_t>(int64_t(region.y) + region.h, image.height));
        if (x1 <= x0 || y1 <= y0) return;
        for (int row = y0 / kN; row <= (y1 - 1) / kN && count > 0; ++row) {
            for (int col = x0 / kN; col <= (x1 - 1) / kN && count > 0; ++col) {
                const int i = col + row * image.columns;
                if (image.tiles[i]) continue;
                T* t = held[--count];
                const bool whole = col * kN >= x0 && (col + 1) * kN <= x1 && row * kN >= y0 &&
                                   (row + 1) * kN <= y1;
                if (!whole) {
                    std::fill_n(reinterpret_cast<Pixel*>(t->pixels),
                                static_cast<size_t>(Image::kTileRowElems) * kN, image.fills[i]);
                }
                image.tiles[i] = t;
            }
        }
    }

    // The image's Optimize, except that a tile folded into its value comes back here instead of
    // going to the pool, so that every tile taken from the stash stays at hand.
    void Fold(Image& image) {
        if (!image.tiles) return;
        for (int row = 0; row < image.rows; ++row) {
            for (int col = 0; col < image.columns; ++col) {
                const int i = col + row * image.columns;
                T* t = image.tiles[i];
                if (!t) continue;
                Pixel v = 0;
                if (IsUniform(*t, v)) {
                    if constexpr (Image::kBitsPerPixel == 32) {
                        if ((v >> 24) == 0) v = 0;
                    } else if constexpr (Image::kBitsPerPixel == 64) {
                        if ((v >> 48) == 0) v = 0;
                    }
                    if (count < room) {
                        held[count++] = t;
                        image.tiles[i] = nullptr;
                    }
                    image.noCount = true;
                    image.SetTileValue(col, row, v);
                    image.noCount = false;
                } else if constexpr (Image::kBitsPerPixel == 32 || Image::kBitsPerPixel == 64) {
                    ClearTransparent(*t);
                }
            }
        }
    }

private:
    std::unique_ptr<T*[]> held;
    size_t room = 0;
    size_t count = 0;
};

}  // namespace neet
