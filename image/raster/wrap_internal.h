// Wrap-around arithmetic shared by the raster renderers of image/raster/: texture positions
// reduced into the texture in 64 bits, so that offsets near the int limits cannot overflow.
// Internal to the folder.
#pragma once

#include <cstdint>

namespace neet {

// v modulo n in 0..n-1, as texture sampling wraps; 0 for an empty n, which reads nothing.
inline int WrapInto(int64_t v, int n) {
    if (n <= 0) return 0;
    const int64_t r = v % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

}  // namespace neet
