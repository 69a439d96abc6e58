// The per-tile dab renderers' row kernels, built for each instruction set and picked once per job:
// the large and small renderers' soft (falloff) values, the 8- and 16-bit write passes and the
// smudge pick-up's mix.
// Internal to the folder.
#pragma once

#include <cstdint>

namespace neet {

// A run of the large renderer's row wholly inside the dab (d2 < r2 for every pixel), no mask or
// texture: value RFull(base * table[4 * d2 / r]), scaled by (r2 - d2) / ramp where that is below
// one. Kernels take it only where every figure fits its 32-bit lane: r <= 32768 (so 4 * d2 fits),
// ramp <= 65535 (0 for none).
struct TLargeFalloffRun {
    const uint64_t* table;
    int32_t dx0;  // the run's first pixel column minus the centre's
    int32_t dy2;  // the row's squared distance
    int32_t r2;
    uint32_t r;  // at least 1
    uint32_t base;
    uint32_t ramp;
};

// A run of the small renderer's row whose pixels lie wholly inside the dab, no cut or texture:
// value RFull(opacity * table[tableScale * d2 / outer2]) with d2 the pixel centre's squared
// distance in 1/64 pixel^2, -1 where d2 >= outer2. Kernels take it only where tableScale * outer2
// is below 2^31.
struct TSmallFalloffRun {
    const uint64_t* table;
    int32_t fx0;  // the centre minus the first pixel's centre, 1/8 pixel
    int32_t fy2;  // the row's squared distance
    int32_t outer2;
    int32_t tableScale;
    uint32_t opacity;
    // The first kSmallFalloffNarrow weights in 32 bits, the rest 0, where tableScale is at most
    // that many (every index read lies below tableScale); else null. A build may look them up in
    // registers instead of gathering them.
    const int32_t* narrow;
};
constexpr int kSmallFalloffNarrow = 128;

// The write pass's kinds: mix, keep the larger, and keep the larger with pixels at the dab's
// level (maxLevel) left alone first.
enum : int { kTileMix = 0, kTileMax = 1, kTileMaxPreSkip = 2, kTileWriteKinds = 3 };

// One row of values (below 0: pixel left alone) written into 8- or 16-bit pixels.
using TTileWriteRowFn = void (*)(void* row, const int32_t* vals, int n, uint32_t colour,
                                 uint32_t maxLevel);
using TLargeFalloffRowFn = void (*)(const TLargeFalloffRun& run, int n, int32_t* out);
using TSmallFalloffRowFn = void (*)(const TSmallFalloffRun& run, int n, int32_t* out);
// One row of the smudge pick-up: each 64-bit pixel d[k] whose value vals[k] is not below 0 takes
// s[k] at that coverage (BlendPickup64's rule, the alpha kept or mixed as the build's slot says).
using TPickupRowFn = void (*)(uint64_t* d, const uint64_t* s, const int32_t* vals, int n);

struct TDabTileKernels {
    TLargeFalloffRowFn largeFalloff8;   // weights and values to 255
    TLargeFalloffRowFn largeFalloff16;  // to 65535
    TSmallFalloffRowFn smallFalloff8;
    TSmallFalloffRowFn smallFalloff16;
    TTileWriteRowFn write8[kTileWriteKinds];
    TTileWriteRowFn write16[kTileWriteKinds];
    TPickupRowFn pickup64[2];  // alpha mixed, alpha kept
};

// The build the processor runs best, or the one SetDabKernelLevel forced (a level whose
// build exists: false, nothing changed, where the processor lacks it; below 0 the best).
const TDabTileKernels& DabTileKernels();
bool SetDabTileKernelLevel(int level);
// Whether ForceDabScalarFalloff has the soft values worked out pixel by pixel instead.
bool DabTileScalarValues();
void SetDabTileScalarValues(bool on);

}  // namespace neet
