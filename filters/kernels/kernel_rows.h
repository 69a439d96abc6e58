// What the filter kernels share: the selection coverage of a row, the rules that mix a filtered
// pixel back at partial coverage for every depth, and the channel layout of each depth. Only
// filters/kernels/ includes this.
#pragma once

#include <cstdint>

#include "filters/core/filter_tiles.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"
#include "image/tiles/tile_rows.h"

namespace neet {
namespace kernels {

using tile_rows::ClipOf;
using tile_rows::ReadRow;
using tile_rows::TClip;
using tile_rows::WriteRow;

// Calls band(y0, y1) for every tile row band of the clip, on the pool, and tells whether every
// call returned true. Bands never share a tile, so band may write its rows.
template <class Band>
struct TBandJob {
    const Band* band = nullptr;
    int y0 = 0, y1 = 0;
    bool failed = false;
    void Run() { failed = !(*band)(y0, y1); }
};
template <class Band>
bool ForEachBand(const TClip& clip, TProgressFunc progress, const Band& band) {
    auto jobs = tile_rows::BandJobs<TBandJob<Band>>(clip, true, [&](int a, int b) {
        TBandJob<Band> j;
        j.band = &band;
        j.y0 = a;
        j.y1 = b;
        return j;
    });
    return tile_rows::RunJobs(jobs, true, progress);
}

// Coverage of layer pixels x0 .. x0 + n - 1 of row y: the job's mask moved by its offset, 0
// outside the mask; 255 everywhere without a mask. Offsets far out only read outside the mask.
inline void ReadCoverageRow(const CImageFilter& job, int y, int x0, int n, uint8_t* out) {
    if (!job.mask) {
        std::fill_n(out, n, uint8_t(255));
        return;
    }
    const int64_t my = int64_t(y) + job.offsetY, mx = int64_t(x0) + job.offsetX;
    if (my < 0 || my >= job.mask->height || mx >= job.mask->width || mx + n <= 0) {
        std::fill_n(out, n, uint8_t(0));
        return;
    }
    ReadRow(*job.mask, int(my), int(mx), n, out);
}

// Layout of each depth: plain values (8-bit layers, 16-bit masks) or alpha and three colour
// channels; Mix applies the depth's rule to every channel, alpha included (coverage 1 .. 254):
// the byte rule on 8-bit channels, the word rule on 16-bit ones.
template <class Img>
struct TDepthOf;
template <>
struct TDepthOf<CImageTile8> {
    static constexpr bool kColour = false;
    static constexpr int kShift = 8;
    static uint8_t Mix(uint8_t v, uint8_t o, uint32_t k) { return uint8_t(neet::MixByte(o, v, k)); }
};
template <>
struct TDepthOf<CImageTile16> {
    static constexpr bool kColour = false;
    static constexpr int kShift = 16;
    static uint16_t Mix(uint16_t v, uint16_t o, uint32_t k) {
        return uint16_t(neet::MixWord(o, v, k));
    }
};
template <>
struct TDepthOf<CImageTile32> {
    static constexpr bool kColour = true;
    static constexpr int kShift = 8;
    static uint32_t Mix(uint32_t v, uint32_t o, uint32_t k) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8)
            out |= neet::MixByte((o >> s) & 0xFF, (v >> s) & 0xFF, k) << s;
        return out;
    }
};
template <>
struct TDepthOf<CImageTile64> {
    static constexpr bool kColour = true;
    static constexpr int kShift = 16;
    static uint64_t Mix(uint64_t v, uint64_t o, uint32_t k) {
        uint64_t out = 0;
        for (int s = 0; s < 64; s += 16)
            out |= uint64_t(neet::MixWord(uint32_t(o >> s) & 0xFFFF, uint32_t(v >> s) & 0xFFFF, k))
                   << s;
        return out;
    }
};

// o left alone at coverage 0, v at 255, the depth's mix between.
template <class Img>
inline typename Img::Pixel Cover(typename Img::Pixel v, typename Img::Pixel o, uint32_t k) {
    if (k == 0) return o;
    if (k == 255) return v;
    return TDepthOf<Img>::Mix(v, o, k);
}

}  // namespace kernels
}  // namespace neet
