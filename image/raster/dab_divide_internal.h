// Divisions of the dab row kernels in 32-bit lanes, so that their loops vectorise in every build
// of them: by 65535 rounded, and by a per-row divisor through a float estimate corrected exactly.
// Internal to the folder.
#pragma once

#include <cstdint>

// The row kernels are built again for SSE4.1, AVX2 and AVX-512, picked at run time; their per-pixel
// helpers must fold into each build, whatever GCC's inlining budget says.
#define NEET_DAB_INLINE __attribute__((always_inline)) inline

namespace neet {

// x / 65535 rounded, as Div65535 gives it for x < 2^32 - 1.
NEET_DAB_INLINE uint32_t Div65535U(uint32_t x) {
    return ((x + 1) + ((x + 1) >> 16)) >> 16;
}

// n / g for n < 2^32 and 1 <= g <= 65535, n / g below 2^17: the float estimate is within one of
// the quotient and corrected exactly by the remainder, which fits an int.
NEET_DAB_INLINE uint32_t DivExact(uint32_t n, uint32_t g, float twoOverG) {
    const uint32_t q = static_cast<uint32_t>(
        static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(n >> 1)) * twoOverG));
    const int32_t rem = static_cast<int32_t>(n - q * g);
    return q - (rem < 0) + (rem >= static_cast<int32_t>(g));
}

}  // namespace neet
