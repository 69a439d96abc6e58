// The 64-bit soft dabs' row kernels written for AVX-512 by hand: the straight-alpha composite of a
// row, and the falloff weights looked up by squared distance and composited in the same pass.
// Callers check the processor first. Internal to the folder.
#pragma once

#include <cstdint>

namespace neet {

// DabComposite64 of each pixel of d with vals[i] (below 0: left alone), or with v everywhere for
// a null vals; any n >= 0, no padding needed on either side.
void DabCompositeRowAvx512(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour, int n);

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

}  // namespace neet
