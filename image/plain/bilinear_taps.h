// Inline bilinear reads of plain images at 64-bit 16.16 positions, for the per-pixel loops of
// tip stamps and transformed draws: the taps and the mix of SampleFixed (resample.h), without
// its int range and without a call per pixel.
#pragma once

#include <cstdint>

#include "image/tiles/sample.h"

namespace neet {

// The four taps from (u >> 16, v >> 16) mixed at the position's fraction bytes; taps outside
// the image read 0, and a position whose taps all lie outside gives 0. pixels holds width x
// height values row after row.
template <class P>
inline P BilinearAt(const P* pixels, int width, int height, int64_t u, int64_t v) {
    const int64_t x0 = u >> 16;
    const int64_t y0 = v >> 16;
    if (x0 < -1 || y0 < -1 || x0 >= width || y0 >= height) return 0;
    P p[4] = {0, 0, 0, 0};
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height) {
        const P* r = pixels + (y0 * width + x0);
        p[0] = r[0];
        p[1] = r[1];
        p[2] = r[width];
        p[3] = r[width + 1];
    } else {
        const bool left = x0 >= 0, right = x0 + 1 < width;
        if (y0 >= 0) {
            const P* r = pixels + y0 * width;
            if (left) p[0] = r[x0];
            if (right) p[1] = r[x0 + 1];
        }
        if (y0 + 1 < height) {
            const P* r = pixels + (y0 + 1) * width;
            if (left) p[2] = r[x0];
            if (right) p[3] = r[x0 + 1];
        }
    }
    return MixBilinearAt(p, u, v);
}

}  // namespace neet
