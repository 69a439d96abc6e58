// Per-pixel helpers that every pixel depth shares: luma and grey, widening and narrowing between
// 32- and 64-bit pixels, the full-ink value of each depth, interface colours, neighbourhood
// averaging for the colour picker and value counting for histograms.
//
// 32-bit pixels are words 0xAARRGGBB (bytes B, G, R, A in memory); 64-bit pixels are words of
// four 16-bit channels, B in the low bits and A in the top bits; 16-, 8- and 1-bit pixels are
// single coverage values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace neet {

// Weights of R, G and B (Rec. 601) on a 16-bit scale; they sum to 65535 so white stays white.
constexpr uint32_t kLumaWeightR = 19595;
constexpr uint32_t kLumaWeightG = 38469;
constexpr uint32_t kLumaWeightB = 7471;

// 0..255; the folding below is floor(weighted sum / 65535).
constexpr int GetLuminance32(uint32_t p) {
    const uint32_t a = (p & 0xFFu) * kLumaWeightB + ((p >> 8) & 0xFFu) * kLumaWeightG +
                       ((p >> 16) & 0xFFu) * kLumaWeightR + 1;
    return int(((a >> 16) + a) >> 16);
}

// 0..65535, the same weights on the 16-bit channels.
constexpr int GetLuminance64(uint64_t p) {
    const uint64_t a = (p & 0xFFFFu) * kLumaWeightB + ((p >> 16) & 0xFFFFu) * kLumaWeightG +
                       ((p >> 32) & 0xFFFFu) * kLumaWeightR + 1;
    return int(((a >> 16) + a) >> 16);
}

// For callers holding a pointer to a 64-bit pixel record (channels B, G, R, A in memory).
template <class P>
inline int GetLuminance64(const P* pixel) {
    static_assert(sizeof(P) == 8, "a 64-bit pixel");
    uint64_t p;
    std::memcpy(&p, pixel, sizeof p);
    return GetLuminance64(p);
}

constexpr int GetAverage32(uint32_t p) {
    return int(((p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu)) / 3);
}

// HSL lightness of three bytes: (max + min) / 2.
constexpr int GetLightness(int c0, int c1, int c2) {
    const int hi = c0 > c1 ? (c0 > c2 ? c0 : c2) : (c1 > c2 ? c1 : c2);
    const int lo = c0 < c1 ? (c0 < c2 ? c0 : c2) : (c1 < c2 ? c1 : c2);
    return (hi + lo) >> 1;
}
inline int GetLightness(const uint8_t* bytes) {
    return GetLightness(bytes[0], bytes[1], bytes[2]);
}

// Squared distance over B, G and R; alpha is ignored.
constexpr int ColorDistanceSq(uint32_t p, uint32_t q) {
    const int db = int(p & 0xFFu) - int(q & 0xFFu);
    const int dg = int((p >> 8) & 0xFFu) - int((q >> 8) & 0xFFu);
    const int dr = int((p >> 16) & 0xFFu) - int((q >> 16) & 0xFFu);
    return db * db + dg * dg + dr * dr;
}

// A colour byte spread over both bytes of its 16-bit channel.
constexpr uint16_t Pixel8To16(uint8_t v) {
    return uint16_t(v * 257u);
}

// 8-bit coverage or ink on the 16-bit scale, as the 8-to-16-bit copy writes it: full stays full,
// every other value keeps its byte in the high byte.
constexpr uint16_t Widen8To16(uint8_t v) {
    return v == 255 ? uint16_t(65535) : uint16_t(v << 8);
}

constexpr uint64_t Pixel32To64(uint32_t p) {
    return uint64_t(p & 0xFFu) * 257u | (uint64_t((p >> 8) & 0xFFu) * 257u) << 16 |
           (uint64_t((p >> 16) & 0xFFu) * 257u) << 32 | (uint64_t(p >> 24) * 257u) << 48;
}

// Truncates: the high byte of each channel.
constexpr uint32_t Pixel64To32(uint64_t p) {
    return uint32_t((p >> 8) & 0xFFu) | uint32_t((p >> 24) & 0xFFu) << 8 |
           uint32_t((p >> 40) & 0xFFu) << 16 | uint32_t((p >> 56) & 0xFFu) << 24;
}

// BGR <-> RGB: exchanges the first and third bytes of a pixel.
constexpr uint32_t SwapRB(uint32_t p) {
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}
inline void SwapRB(uint8_t* pixel) {
    const uint8_t t = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = t;
}

// Full coverage or opaque black in each depth.
inline void SetBlack1(uint8_t& v) {
    v = 1;
}
inline void SetBlack8(uint8_t& v) {
    v = 255;
}
inline void SetBlack16(uint16_t& v) {
    v = 0xFFFF;
}
inline void SetBlack32(uint32_t& v) {
    v = 0xFF000000u;
}
inline void SetBlack64(uint64_t& v) {
    v = uint64_t(0xFFFF) << 48;
}

// Highlight and frame colours of panels and overlays, the same in both themes.
constexpr uint32_t UIColorLight() {
    return 0xFFC8E3F3u;
}
constexpr uint32_t UIColorAccent() {
    return 0xFF3399FFu;
}
constexpr uint32_t UIColorDefault() {
    return 0xFF80C4F7u;
}

// Opaque colour from three draws of the process-wide generator (R, then G, then B).
uint32_t RandomColor();

// Alpha-weighted average of 32- or 64-bit pixels: transparent samples lower the alpha but do not
// tint the colour. Sums and count are 64-bit so that no image's worth of 16-bit samples wraps.
struct TColorAccumulator {
    uint64_t sumB = 0;
    uint64_t sumG = 0;
    uint64_t sumR = 0;
    uint64_t sumA = 0;
    uint64_t count = 0;

    void Add32(uint32_t p) { Add(p, 8, 0xFFu); }
    void Add64(uint64_t p) { Add(p, 16, 0xFFFFu); }
    uint32_t Get32() const { return uint32_t(Get(8)); }
    uint64_t Get64() const { return Get(16); }

private:
    void Add(uint64_t p, int bits, uint64_t mask) {
        ++count;
        const uint64_t a = (p >> (3 * bits)) & mask;
        if (a == 0) return;
        sumA += a;
        sumR += ((p >> (2 * bits)) & mask) * a;
        sumG += ((p >> bits) & mask) * a;
        sumB += (p & mask) * a;
    }
    uint64_t Get(int bits) const {
        if (sumA == 0 || count == 0) return 0;
        return (sumB / sumA) | (sumG / sumA) << bits | (sumR / sumA) << (2 * bits) |
               (sumA / count) << (3 * bits);
    }
};

// Average of 1-, 8- or 16-bit values; 1-bit averages to set when at least half the samples are.
// 64-bit like the colour sums: 65537 full 16-bit samples already pass 2^32.
struct TValueAccumulator {
    uint64_t sum = 0;
    uint64_t count = 0;

    void Add1(uint32_t v) {
        ++count;
        if (v != 0) ++sum;
    }
    void Add8(uint32_t v) { Add16(v); }
    void Add16(uint32_t v) {
        ++count;
        sum += v;
    }
    uint32_t Get1() const { return sum != 0 && count != 0 && 2 * sum >= count ? 1 : 0; }
    uint32_t Get8() const { return Get16(); }
    uint32_t Get16() const { return sum != 0 && count != 0 ? uint32_t(sum / count) : 0; }
};

// Histogram counting over plain pixel rows (bytesPerRow apart); counters are the caller's 256
// values and are only added to. 8-bit: one count per pixel at its value. 64-bit: pixels with
// alpha >= 1 add one count each at R >> 8, G >> 8 and B >> 8.
void CountValues8(uint64_t* counters, const uint8_t* pixels, int width, int height,
                  ptrdiff_t bytesPerRow);
void CountValues64(uint64_t* counters, const uint64_t* pixels, int width, int height,
                   ptrdiff_t bytesPerRow);

// The same over a plain 8- or 64-bit image (anything with Width, Height, BytesPerRow and a
// Pixels block of rows), so this layer needs no image header.
template <class Image>
void CountValuesImage8(uint64_t* counters, const Image& image) {
    CountValues8(counters, reinterpret_cast<const uint8_t*>(image.Pixels()), image.Width(),
                 image.Height(), image.BytesPerRow());
}
template <class Image>
void CountValuesImage64(uint64_t* counters, const Image& image) {
    CountValues64(counters, reinterpret_cast<const uint64_t*>(image.Pixels()), image.Width(),
                  image.Height(), image.BytesPerRow());
}

}  // namespace neet
