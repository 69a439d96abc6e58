// The tap-by-tap motion blur rule of the kernel tests.
#include "tests/filters/kernels/motion_blur_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "filters/kernels/motion_blur.h"

namespace neet {
namespace motion_blur_reference {

// Works out each blurred pixel from src alone, so a pixel already written to dst never feeds a
// later tap. GetMotionBlurSteps supplies the offsets, weights and reach; the weighted taps are
// averaged, and the mean is then mixed with the source pixel through the mask. Tiles for which
// CountTilesAround gives 0 are passed over and keep what dst held, so dst has to start as a copy
// of src. Refused parameters end the function at its assertion, before dst is touched.
template <class Img>
void Reference(const CImageFilter& job, const Img& src, Img& dst, double d, double a) {
    TMotionBlurSteps st;
    ASSERT_TRUE(GetMotionBlurSteps(d, a, st));
    constexpr int bits = Img::kBitsPerPixel;
    constexpr int s = bits >= 32 ? bits / 4 : 8;
    const uint64_t top = (uint64_t(1) << s) - 1;
    int c0, r0, cols, rows;
    TileRangeOfRect(job.rect, c0, r0, cols, rows);
    // Clamped to the tile grid, since the rectangle may lie partly outside the image. The limits
    // are whole tiles, so pixels beyond the rectangle are written too.
    for (int row = std::max(r0, 0); row < std::min(r0 + rows, src.rows); ++row)
        for (int col = std::max(c0, 0); col < std::min(c0 + cols, src.columns); ++col) {
            if (src.CountTilesAround(col, row, st.reach) == 0) continue;
            for (int y = row * 128; y < std::min(row * 128 + 128, src.height); ++y)
                for (int x = col * 128; x < std::min(col * 128 + 128, src.width); ++x) {
                    uint64_t W = 0, T = 0, sum[3] = {0, 0, 0}, last = 0;
                    for (int k = -st.taps; k <= st.taps; ++k) {
                        // Steps count 1/65536 of a pixel and the shift rounds down: with stepX
                        // 32768, k = 1 gives offset 0 but k = -1 gives -1.
                        const int tx = x + ((k * st.stepX) >> 16);
                        const int ty = y + ((k * st.stepY) >> 16);
                        if (tx < 0 || ty < 0 || tx >= src.width || ty >= src.height) continue;
                        const uint64_t p = src.GetPixel(tx, ty);
                        const uint64_t wk = uint64_t(st.weights[size_t(std::abs(k))]);
                        W += wk;
                        last = p;
                        if (bits == 8) {
                            sum[0] += p * wk;
                        } else {
                            const uint64_t t = (p >> (3 * s)) * wk;
                            T += t;
                            for (int c = 0; c < 3; ++c) sum[c] += t * ((p >> (c * s)) & top);
                        }
                    }
                    uint64_t v = 0;
                    if (bits == 8) {
                        v = W ? sum[0] / W : 0;
                    } else if (W && T == 0) {
                        // T divides the colour sums below, so a run with no alpha at all needs
                        // this case of its own.
                        v = last & ((uint64_t(1) << (3 * s)) - 1);
                    } else if (W) {
                        v = (T / W) << (3 * s);
                        for (int c = 0; c < 3; ++c) v |= (sum[c] / T) << (c * s);
                    }
                    if (job.mask) {
                        const uint64_t m = job.mask->GetPixel(x + job.offsetX, y + job.offsetY);
                        // Coverage 255 would give v back unchanged, so the mix is skipped;
                        // coverage 0 gives o exactly, as o * 255 / 255 leaves no remainder.
                        if (m != 255) {
                            const uint64_t o = src.GetPixel(x, y);
                            uint64_t mixed = 0;
                            for (int sh = 0; sh < bits; sh += s)
                                mixed |=
                                    ((((o >> sh) & top) * (255 - m) + ((v >> sh) & top) * m) / 255)
                                    << sh;
                            v = mixed;
                        }
                    }
                    dst.SetPixel(x, y, typename Img::Pixel(v));
                }
        }
}

// The template's body is in this source file, so tests can link only against the depths
// instantiated here.
template void Reference<CImageTile8>(const CImageFilter&, const CImageTile8&, CImageTile8&, double,
                                     double);
template void Reference<CImageTile32>(const CImageFilter&, const CImageTile32&, CImageTile32&,
                                      double, double);
template void Reference<CImageTile64>(const CImageFilter&, const CImageTile64&, CImageTile64&,
                                      double, double);

}  // namespace motion_blur_reference
}  // namespace neet
