// The seeded test images and the pixel-for-pixel comparisons of the filter kernel tests.
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace kernel_test {

// w x h of random pixels; the tile at column 1, row 0 (when there is one) left a uniform fill and
// the one at column 0, row 1 left empty.
template <class Img>
void FillRandom(Img& img, int w, int h, uint32_t seed) {
    img.Resize(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = x / 128, r = y / 128;
            if (c == 0 && r == 1) continue;
            if (c == 1 && r == 0) continue;
            img.SetPixel(x, y, RandomPixel<Img>(rng));
        }
    if (img.columns > 1) img.SetTileValue(1, 0, Grey<Img>(0x5A));
}

// A selection with every coverage: a ramp left to right, a hole of 0 and a block of 255.
void SoftSelection(CImageTile8& mask, int w, int h, uint32_t seed) {
    mask.Resize(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = uint8_t((x * 7 + y * 3) & 0xFF);
            if ((x / 16 + y / 16) % 5 == 0) v = 0;
            if ((x / 16 + y / 16) % 7 == 0) v = 255;
            if (rng() % 13 == 0) v = uint8_t(rng());
            mask.SetPixel(x, y, v);
        }
}

// Index and values of the first pixel that differs, or "" when every pixel is the same.
template <class Img>
std::string FirstDifference(const Img& a, const Img& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(uint64_t(a.GetPixel(x, y))) + " vs " +
                       std::to_string(uint64_t(b.GetPixel(x, y)));
    return "";
}

// The same, with every colour pixel of alpha 0 read as 0: the refresh after an apply may clear
// the colour of transparent pixels.
template <class Img>
std::string FirstVisibleDifference(const Img& a, const Img& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    auto seen = [](uint64_t p) {
        constexpr int bits = Img::kBitsPerPixel;
        if constexpr (bits >= 32) return (p >> (bits / 4 * 3)) == 0 ? uint64_t(0) : p;
        return p;
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (seen(a.GetPixel(x, y)) != seen(b.GetPixel(x, y)))
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(uint64_t(a.GetPixel(x, y))) + " vs " +
                       std::to_string(uint64_t(b.GetPixel(x, y)));
    return "";
}

#define KERNEL_TEST_IMAGES_FOR(Img)                                    \
    template void FillRandom<Img>(Img&, int, int, uint32_t);           \
    template std::string FirstDifference<Img>(const Img&, const Img&); \
    template std::string FirstVisibleDifference<Img>(const Img&, const Img&);
KERNEL_TEST_IMAGES_FOR(CImageTile1)
KERNEL_TEST_IMAGES_FOR(CImageTile8)
KERNEL_TEST_IMAGES_FOR(CImageTile16)
KERNEL_TEST_IMAGES_FOR(CImageTile32)
KERNEL_TEST_IMAGES_FOR(CImageTile64)
#undef KERNEL_TEST_IMAGES_FOR

}  // namespace kernel_test
}  // namespace neet
