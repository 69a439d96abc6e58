// Alpha-weighted pixel averages of 2x2 blocks and pixel pairs.
#include "image/pixel/blend_single.h"

namespace neet {

// Colours are weighted by alpha, so a clear pixel adds nothing: one opaque red pixel among three
// clear ones keeps red 255 and gets alpha 255 >> 2 = 63. The stride counts pixels, and all four
// must be readable.
TPixel32 TPixel32::Average2x2(const TPixel32* p, int stride) {
    const TPixel32* q[4] = {p, p + 1, p + stride, p + stride + 1};
    uint32_t sum = 0;
    for (const TPixel32* x : q) sum += x->a;
    if (sum == 0) return TPixel32{0, 0, 0, 0};
    uint32_t b = 0, g = 0, r = 0;
    // Only four opaque pixels reach this sum; their equal weights cancel, so a shift gives the
    // same truncated mean.
    if (sum == 4 * 255) {
        for (const TPixel32* x : q) b += x->b, g += x->g, r += x->r;
        return TPixel32{uint8_t(b >> 2), uint8_t(g >> 2), uint8_t(r >> 2), 255};
    }
    for (const TPixel32* x : q) {
        b += uint32_t(x->b) * x->a;
        g += uint32_t(x->g) * x->a;
        r += uint32_t(x->r) * x->a;
    }
    return TPixel32{uint8_t(b / sum), uint8_t(g / sum), uint8_t(r / sum), uint8_t(sum >> 2)};
}

TPixel64 TPixel64::Average2x2(const TPixel64* p, int stride) {
    const TPixel64* q[4] = {p, p + 1, p + stride, p + stride + 1};
    uint64_t sum = 0;
    for (const TPixel64* x : q) sum += x->a;
    if (sum == 0) return TPixel64{0, 0, 0, 0};
    uint64_t b = 0, g = 0, r = 0;
    if (sum == 4 * 65535) {
        for (const TPixel64* x : q) b += x->b, g += x->g, r += x->r;
        return TPixel64{uint16_t(b >> 2), uint16_t(g >> 2), uint16_t(r >> 2), 65535};
    }
    // Quartered alphas keep the weighted sums small; the divisor is the quartered total.
    const uint64_t f = sum >> 2;
    // Alphas adding up to 1..3 pass the zero test above but quarter to 0, which must not become
    // the divisor.
    if (f == 0) return TPixel64{0, 0, 0, 0};
    for (const TPixel64* x : q) {
        // Each weight rounds down, so together they never exceed f and the quotients fit 16 bits.
        const uint64_t w = x->a >> 2;
        b += x->b * w;
        g += x->g * w;
        r += x->r * w;
    }
    return TPixel64{uint16_t(b / f), uint16_t(g / f), uint16_t(r / f), uint16_t(f)};
}

TPixel64 TPixel64::AverageWith(const TPixel64& q) const {
    const uint32_t sum = uint32_t(a) + q.a;
    if (sum == 0) return TPixel64{0, 0, 0, 0};
    // The sum of two 16-bit by 16-bit products can pass 32 bits, hence the 64-bit parameters.
    auto ch = [&](uint64_t x, uint64_t y) { return uint16_t((x * a + y * q.a) / sum); };
    return TPixel64{ch(b, q.b), ch(g, q.g), ch(r, q.r), uint16_t(sum >> 1)};
}

}  // namespace neet
