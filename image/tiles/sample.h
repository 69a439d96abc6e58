// Small arithmetic the point samplers of the tiled images share with their callers: wrapping a
// coordinate into an image, the bilinear tap weights of a 16.16 position and the divisions by 255
// that turn weighted sums back into pixel values. The samplers themselves are members of the
// tiled image (tile_image.h); they take 16.16 positions in 64 bits, so that sources wider or
// taller than 32767 pixels are reachable.
#pragma once

#include <cstdint>

namespace neet {

// c reduced into 0..size - 1 by floor modulo, any distance away (-1 gives size - 1); 0 when the
// size is not positive.
inline int WrapFloorMod(int c, int size) {
    if (size <= 0) return 0;
    if (static_cast<unsigned>(c) < static_cast<unsigned>(size)) return c;
    const int r = c % size;
    return r < 0 ? r + size : r;
}

// The same for 64-bit coordinates (16.16 positions, texture offsets); 0 when the size is not
// positive.
inline int64_t WrapFloorMod64(int64_t c, int64_t size) {
    if (size <= 0) return 0;
    if (static_cast<uint64_t>(c) < static_cast<uint64_t>(size)) return c;
    const int64_t r = c % size;
    return r < 0 ? r + size : r;
}

// c moved by one period at most: the bicubic samplers' wrap, which leaves far positions outside.
template <class I>
inline I WrapOnce(I c, I size) {
    if (c < 0) c += size;
    if (c >= size) c -= size;
    return c;
}

// Weights of taps (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1) for the fraction bytes
// fx and fy (0..255); they always sum to 255, and at 128, 128 they are 63, 63, 64, 65.
struct TBilinearWeights {
    uint32_t w00, w10, w01, w11;
};
inline TBilinearWeights BilinearWeights(uint32_t fx, uint32_t fy) {
    TBilinearWeights w;
    w.w00 = ((256 - fx) * (255 - fy)) >> 8;
    w.w10 = ((fx + 1) * (255 - fy)) >> 8;
    w.w01 = ((256 - fx) * fy) >> 8;
    w.w11 = 255 - w.w00 - w.w10 - w.w01;
    return w;
}

// The fraction byte of a 16.16 coordinate.
inline uint32_t FractionByte(int64_t v) {
    return static_cast<uint32_t>(static_cast<uint64_t>(v) >> 8) & 255u;
}

// Weighted 8-bit sums (at most 255 x 255) back to a byte: ((s + 1) + ((s + 1) >> 8)) >> 8.
inline uint32_t Div255Sum8(uint32_t s) {
    const uint32_t t = s + 1;
    return (t + (t >> 8)) >> 8;
}

// s / 255 rounded to nearest, exact for every 32-bit s: the 16-bit sums need it, since the
// byte rounding above loses a unit on them (255 x 65535 would come back as 65534).
inline uint32_t Div255Round(uint32_t s) {
    return static_cast<uint32_t>(((static_cast<uint64_t>(s) + 127) * 0x80808081ull) >> 39);
}

// n / d for d > 0 through a reciprocal inv = 1.0 / d that several quotients by d share; the
// estimate is within one of the quotient (n / d well below 2^52) and is corrected to the exact
// truncated quotient.
inline uint64_t DivByReciprocal(uint64_t n, uint64_t d, double inv) {
    uint64_t q = static_cast<uint64_t>(static_cast<double>(n) * inv);
    if (q * d > n) {
        --q;
    } else if ((q + 1) * d <= n) {
        ++q;
    }
    return q;
}

}  // namespace neet
