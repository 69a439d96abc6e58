// The soft dabs' row kernels of 32- and 64-bit pixels written for AVX-512 by hand: the
// straight-alpha composite of a row, the falloff weights looked up by squared distance and
// composited in the same pass, and the same for small dabs' rows with their rim coverage. Callers
// check the processor first. Internal to the folder.
#pragma once

#include <cstdint>

namespace neet {

// DabComposite64 of each pixel of d with vals[i] (below 0: left alone), or with v everywhere for
// a null vals; any n >= 0, no padding needed on either side.
void DabCompositeRowAvx512(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour, int n);
// The same with PaintPixelValue32 on 32-bit pixels; so too the 32 forms below.
void DabCompositeRow32Avx512(uint32_t* d, const int32_t* vals, int32_t v, uint32_t colour, int n);

// A run of pixels wholly inside a soft dab, weighted by byKey[min(d2, outer2 - 1) >> shift]
// (d2 the pixel centre's squared distance in 1/64 pixel^2, below 0: left alone), composited
// onto d. Every d2 of the run must fit an int.
struct TKeyedRun {
    const int32_t* byKey;
    // The same weights in 16 bits (0 for none), kReg16Keys of them, where the dab has no more keys;
    // else null.
    const uint16_t* byKey16;
    int32_t dx0;  // centre minus the first pixel's centre, 1/8 pixel
    int32_t dy2, outer2;
    int shift;
};
constexpr int kReg16Keys = 128;
void DabKeyedRowAvx512(uint64_t* d, const TKeyedRun& run, uint64_t colour, int n);
void DabKeyedRow32Avx512(uint32_t* d, const TKeyedRun& run, uint32_t colour, int n);

// A row of a small soft dab (every pixel sub-sampled on the rim rule), its weights and coverage
// worked out in the same pass as the composite: weight table[tableScale * d2 / outer2] (d2 as
// above, below outer2), coverage of sub-rows j < reachRows whose samples |sx| <= reach[j] count,
// sx from sx0 for the first pixel's first sample on in steps of 1, e per pixel.
constexpr int kSmallTable = 32;
constexpr int kSmallReaches = 16;
struct TSmallRun {
    const int32_t* table;  // at least tableSize entries, tableSize <= kSmallTable
    int tableSize;
    int32_t dx0, dy2, outer2, tableScale;  // outer2 > 0
    const int32_t* reach;                  // reachRows entries, -1 where a sub-row has none
    int reachRows;                         // 0 .. kSmallReaches
    int32_t sx0, e, samples;               // samples == e * reachRows, at most 256
    bool antiAlias;                        // off: coverage below half paints nothing, else full
    // d's pixel in its block of the tile row (of 8 pixels, 16 for 32-bit ones), and the pixels
    // from d to the row's end (align + room a multiple of the block): the kernel reads and writes
    // back whole blocks.
    int align, room;
};
void DabSmallRowAvx512(uint64_t* d, const TSmallRun& run, uint64_t colour, int n);
void DabSmallRow32Avx512(uint32_t* d, const TSmallRun& run, uint32_t colour, int n);

// Tests: n[i] / g[i] as the composite divides, for 1 <= g[i] <= 65535 and quotients below 2^17.
void DabDivideAvx512(const uint32_t* n, const uint32_t* g, uint32_t* q, int count);

}  // namespace neet
