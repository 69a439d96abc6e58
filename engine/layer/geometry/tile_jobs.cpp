// The per-tile area and displacement jobs, one template each over the pixel depth.
#include "engine/layer/geometry/tile_jobs.h"

#include <algorithm>
#include <type_traits>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Side in pixels of a destination tile. It must equal the 128 in the CImageTile types, because
// tile columns and rows are turned into pixels with it.
constexpr int kTile = 128;

// Writes one pixel of a flat tile image. A null pointer from the image means there is no such
// pixel, and the value is dropped.
template <class T, class P>
void Store(T& image, int x, int y, P value) {
    if constexpr (std::is_same_v<T, CImage1>) {
        uint8_t* byte = image.BytePtr(x, y);
        if (!byte) return;
        // The lowest bit is the leftmost pixel of the byte: x = 10 gives bit 2, mask 0x04. The
        // other seven bits keep their value.
        const uint8_t bit = uint8_t(1u << (x & 7));
        *byte = value ? uint8_t(*byte | bit) : uint8_t(*byte & ~bit);
    } else {
        if (auto* p = image.PixelPtr(x, y)) *p = value;
    }
}

// Walks the overlap of the tile square and the clip in destination coordinates; the tile's origin
// is subtracted only when storing. An empty overlap runs no loop.
template <class T>
void RunScaleArea(TParallelFuncParam* param) {
    const auto* item = static_cast<const TScaleAreaJobItem<T>*>(TParallelFuncParam::GetItem(param));
    if (!item || !item->source || !item->destination || item->stepX < 1 || item->stepY < 1) return;
    // The tile square and the clip, in 64 bits so no edge overflows.
    const int64_t x0 = std::max<int64_t>(item->originX, item->clip.x);
    const int64_t y0 = std::max<int64_t>(item->originY, item->clip.y);
    // With originX 128 and a clip from 100 of width 60, x runs from 128 to 159 and fills columns 0
    // to 31 of the tile.
    const int64_t x1 =
        std::min<int64_t>(int64_t(item->originX) + kTile, int64_t(item->clip.x) + item->clip.w);
    const int64_t y1 =
        std::min<int64_t>(int64_t(item->originY) + kTile, int64_t(item->clip.y) + item->clip.h);
    // Destination coordinates below 0 are skipped even when both the tile and the clip reach
    // there.
    for (int64_t y = std::max<int64_t>(y0, 0); y < y1; ++y)
        for (int64_t x = std::max<int64_t>(x0, 0); x < x1; ++x) {
            typename CImageTile<T, 128>::Pixel v = 0;
            SampleArea(*item->source, item->stepX, item->stepY, int(x), int(y), v);
            Store(*item->destination, int(x - item->originX), int(y - item->originY), v);
        }
}

// The tile walk with the sampler chosen once; rows without a displacement read a zero row.
template <class T, class Sample>
void DisplaceTile(const TDisplaceJobItem<T>& item, Sample sample) {
    // Static and constant, so all workers share the one row without locking.
    static const uint64_t kNoDisplacement[kTile] = {};
    // Source position of the tile's first pixel: column 2 with originX 100 gives 156. It may be
    // negative, so the samplers must cope with positions outside the source.
    const int64_t baseX = int64_t(item.column) * kTile - item.originX;
    const int64_t baseY = int64_t(item.row) * kTile - item.originY;
    const CImage64* d = item.displacement;
    // The rows are read unchecked for kTile pixels, so a displacement image smaller than a tile on
    // either side counts as none.
    const bool hasD = d && d->width >= kTile && d->height >= kTile;
    for (int i = 0; i < kTile; ++i) {
        const uint64_t* row = hasD ? d->PixelPtrUnchecked(0, i) : kNoDisplacement;
        for (int j = 0; j < kTile; ++j) {
            // The cast through int32_t restores the sign: the low half 0xFFFF8000 becomes -32768,
            // half a pixel to the left.
            const int64_t dx = int32_t(uint32_t(row[j]));
            const int64_t dy = int32_t(uint32_t(row[j] >> 32));
            Store(*item.destination, j, i, sample(baseX + j, baseY + i, dx, dy));
        }
    }
}

template <class T>
void RunDisplace(TParallelFuncParam* param) {
    const auto* item = static_cast<const TDisplaceJobItem<T>*>(TParallelFuncParam::GetItem(param));
    if (!item || !item->source || !item->destination) return;
    using Img = CImageTile<T, 128>;
    using Pixel = typename Img::Pixel;
    const Img& src = *item->source;
    // An offset of -0.5 (-32768) therefore reads one pixel back, while +0.5 reads the pixel
    // itself.
    const auto nearest = [&src](int64_t x, int64_t y, int64_t dx, int64_t dy) -> Pixel {
        // The whole part of a signed 16.16 offset is its floor.
        const int64_t sx = x + (dx >> 16), sy = y + (dy >> 16);
        // Tested in 64 bits before the casts to int, so a large offset cannot wrap round into the
        // image.
        if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) return 0;
        return src.GetPixel(int(sx), int(sy));
    };
    // Bits have nothing between them to interpolate.
    if constexpr (std::is_same_v<T, CImage1>) {
        DisplaceTile(*item, nearest);
    } else {
        // Any mode other than 1 and 2 samples nearest.
        switch (item->mode) {
            case 1:
                DisplaceTile(*item, [&src](int64_t x, int64_t y, int64_t dx, int64_t dy) {
                    Pixel v = 0;
                    // Position in 16.16: x = 3 with dx = 32768 gives 229376, which is 3.5 pixels.
                    // In 64 bits the product has room for every image coordinate.
                    src.SampleBilinear(x * 65536 + dx, y * 65536 + dy, v);
                    return v;
                });
                break;
            case 2:
                DisplaceTile(*item, [&src](int64_t x, int64_t y, int64_t dx, int64_t dy) {
                    Pixel v = 0;
                    src.SampleBicubic(x * 65536 + dx, y * 65536 + dy, v, false);
                    return v;
                });
                break;
            default:
                DisplaceTile(*item, nearest);
                break;
        }
    }
}

}  // namespace

// The templates above are local to this file; these plain functions are the instances that other
// code can name and hand to the parallel-for.
void ScaleAreaJob8(TParallelFuncParam* param) {
    RunScaleArea<CImage8>(param);
}
void ScaleAreaJob16(TParallelFuncParam* param) {
    RunScaleArea<CImage16>(param);
}
void ScaleAreaJob32(TParallelFuncParam* param) {
    RunScaleArea<CImage32>(param);
}
void ScaleAreaJob64(TParallelFuncParam* param) {
    RunScaleArea<CImage64>(param);
}
void DisplaceJob1(TParallelFuncParam* param) {
    RunDisplace<CImage1>(param);
}
void DisplaceJob8(TParallelFuncParam* param) {
    RunDisplace<CImage8>(param);
}
void DisplaceJob32(TParallelFuncParam* param) {
    RunDisplace<CImage32>(param);
}
void DisplaceJob64(TParallelFuncParam* param) {
    RunDisplace<CImage64>(param);
}

}  // namespace neet
