// Mirroring the selected part of a layer image: empty and full selections, soft edges at every
// depth, the 1-bit threshold, layer offsets, pixels the selection does not reach, bad input.
#include "image/tiles/mirror_selected.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/mirror.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace mirror_selected_test {

template <class T>
using Tile = CImageTile<T, 128>;

// Per depth: the function under test, an opaque ink, a random pixel and the visible value of a
// pixel (64-bit erasing keeps colour under alpha 0, which nobody sees).
template <class T>
struct Depth;
template <>
struct Depth<CImage1> {
    static bool Run(Tile<CImage1>& l, const Tile<CImage8>& s, const TRect& r, int dx, int dy,
                    bool h) {
        return MirrorSelected1(l, s, r, dx, dy, h);
    }
    static uint8_t Random(std::mt19937& g) { return uint8_t(g() & 1); }
    static uint64_t Visible(uint8_t p) { return p; }
};
template <>
struct Depth<CImage8> {
    static bool Run(Tile<CImage8>& l, const Tile<CImage8>& s, const TRect& r, int dx, int dy,
                    bool h) {
        return MirrorSelected8(l, s, r, dx, dy, h);
    }
    static uint8_t Random(std::mt19937& g) { return uint8_t(g()); }
    static uint64_t Visible(uint8_t p) { return p; }
};
template <>
struct Depth<CImage32> {
    static bool Run(Tile<CImage32>& l, const Tile<CImage8>& s, const TRect& r, int dx, int dy,
                    bool h) {
        return MirrorSelected32(l, s, r, dx, dy, h);
    }
    // Opaque or fully transparent, so a plain flip is the exact expectation.
    static uint32_t Random(std::mt19937& g) {
        const uint32_t v = g();
        return (v & 1) ? (v | 0xFF000000u) : 0u;
    }
    static uint64_t Visible(uint32_t p) { return (p >> 24) ? p : 0; }
};
template <>
struct Depth<CImage64> {
    static bool Run(Tile<CImage64>& l, const Tile<CImage8>& s, const TRect& r, int dx, int dy,
                    bool h) {
        return MirrorSelected64(l, s, r, dx, dy, h);
    }
    static uint64_t Random(std::mt19937& g) {
        const uint64_t v = (uint64_t(g()) << 32) | g();
        return (v & 1) ? (v | 0xFFFF000000000000ull) : 0u;
    }
    static uint64_t Visible(uint64_t p) { return (p >> 48) ? p : 0; }
};

template <class T>
std::vector<uint64_t> Visible(const Tile<T>& img) {
    std::vector<uint64_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(Depth<T>::Visible(img.GetPixel(x, y)));
    return out;
}

// Random pixels over part of the image, a uniform fill tile and untouched tiles.
template <class T>
void FillRandom(Tile<T>& img, unsigned seed) {
    std::mt19937 g(seed);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width && x < 200; ++x) img.SetPixel(x, y, Depth<T>::Random(g));
    if (img.columns > 2) img.SetTileValue(2, 0, Depth<T>::Random(g) | 1);
}

template <class T>
class MirrorSelectedTest : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage32, CImage64>;
TYPED_TEST_SUITE(MirrorSelectedTest, Depths);

TYPED_TEST(MirrorSelectedTest, EmptySelectionChangesNothing) {
    Tile<TypeParam> layer(300, 140);
    FillRandom(layer, 1);
    const auto before = Visible(layer);
    Tile<CImage8> sel(300, 140);
    for (bool h : {true, false}) {
        EXPECT_FALSE(Depth<TypeParam>::Run(layer, sel, TRect(0, 0, 300, 140), 0, 0, h));
        EXPECT_EQ(Visible(layer), before);
    }
    // A selection whose pixels are all 0 in allocated tiles is empty too.
    sel.SetPixel(5, 5, 0);
    sel.GetTile(0, 0);
    Depth<TypeParam>::Run(layer, sel, TRect(0, 0, 300, 140), 0, 0, true);
    EXPECT_EQ(Visible(layer), before);
}

TYPED_TEST(MirrorSelectedTest, FullSelectionEqualsPlainMirror) {
    // Rectangles crossing tile edges, one covering a fill tile, one reaching past the layer.
    const TRect rects[] = {{3, 5, 120, 70}, {100, 0, 200, 140}, {250, 100, 100, 100}};
    for (const TRect& r : rects) {
        for (bool h : {true, false}) {
            Tile<TypeParam> layer(300, 140), expected(300, 140);
            FillRandom(layer, 7);
            FillRandom(expected, 7);
            Tile<CImage8> sel(300, 140);
            sel.FillRect(r.x, r.y, r.w, r.h, 255);
            if (h)
                MirrorHorizontal(expected, r);
            else
                MirrorVertical(expected, r);
            EXPECT_TRUE(Depth<TypeParam>::Run(layer, sel, r, 0, 0, h));
            EXPECT_EQ(Visible(layer), Visible(expected)) << r.x << "," << r.y << " h=" << h;
        }
    }
}

TYPED_TEST(MirrorSelectedTest, LayerOffsetMovesTheSelection) {
    // Layer offset (10, 0): document column 10 is layer column 0, so dx = -10.
    Tile<TypeParam> layer(64, 16), expected(64, 16);
    FillRandom(layer, 3);
    FillRandom(expected, 3);
    Tile<CImage8> sel(100, 16);
    sel.FillRect(10, 0, 20, 16, 255);
    MirrorHorizontal(expected, TRect(0, 0, 20, 16));
    EXPECT_TRUE(Depth<TypeParam>::Run(layer, sel, TRect(10, 0, 20, 16), -10, 0, true));
    EXPECT_EQ(Visible(layer), Visible(expected));
}

TYPED_TEST(MirrorSelectedTest, PixelsOutsideTheSelectionStay) {
    // The layer reaches past the selection (a layer larger than the document): what lies beyond
    // it, translucent or not, is neither moved nor merged onto itself.
    Tile<TypeParam> layer(400, 20);
    FillRandom(layer, 5);
    if constexpr (Tile<TypeParam>::kBitsPerPixel == 8) layer.SetPixel(300, 3, 100);
    if constexpr (Tile<TypeParam>::kBitsPerPixel == 32) layer.SetPixel(300, 3, 0x80402010u);
    if constexpr (Tile<TypeParam>::kBitsPerPixel == 64)
        layer.SetPixel(300, 3, 0x8000400020001000ull);
    const auto before = Visible(layer);
    Tile<CImage8> sel(100, 20);
    sel.FillRect(0, 0, 10, 20, 255);
    Depth<TypeParam>::Run(layer, sel, TRect(0, 0, 10, 20), 0, 0, true);
    const auto after = Visible(layer);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 400; ++x) ASSERT_EQ(after[y * 400 + x], before[y * 400 + x]) << x;
}

TYPED_TEST(MirrorSelectedTest, BadInputChangesNothing) {
    Tile<TypeParam> layer(200, 50);
    FillRandom(layer, 9);
    const auto before = Visible(layer);
    Tile<CImage8> sel(200, 50);
    sel.FillRect(0, 0, 200, 50, 255);
    const TRect bad[] = {{0, 0, -5, 10},
                         {0, 0, 10, 0},
                         {INT_MAX - 1, 0, 100, 10},
                         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                         {500, 500, 10, 10}};
    for (const TRect& r : bad) {
        EXPECT_FALSE(Depth<TypeParam>::Run(layer, sel, r, 0, 0, true));
        EXPECT_EQ(Visible(layer), before);
    }
    EXPECT_FALSE(Depth<TypeParam>::Run(layer, sel, TRect(0, 0, 10, 10), INT_MAX, INT_MIN, false));
    EXPECT_FALSE(Depth<TypeParam>::Run(layer, sel, TRect(0, 0, 10, 10), INT_MIN, 0, true));
    EXPECT_EQ(Visible(layer), before);
    // Empty images on either side.
    Tile<TypeParam> none;
    Tile<CImage8> noSel;
    EXPECT_FALSE(Depth<TypeParam>::Run(none, sel, TRect(0, 0, 10, 10), 0, 0, true));
    EXPECT_FALSE(Depth<TypeParam>::Run(layer, noSel, TRect(0, 0, 10, 10), 0, 0, true));
    EXPECT_EQ(Visible(layer), before);
}

// Soft edges: coverage c at x = 2 of the row 0..9 gives c of the pixel to x = 7 and leaves the
// rest; the other selected pixels are empty, so x = 7 holds exactly the moved part.
TEST(MirrorSelectedSoft, ThirtyTwoBits) {
    Tile<CImage32> layer(10, 1);
    layer.SetPixel(2, 0, 0xFFFF0000u);
    Tile<CImage8> sel(10, 1);
    sel.FillRect(0, 0, 10, 1, 255);
    sel.SetPixel(2, 0, 128);
    EXPECT_TRUE(MirrorSelected32(layer, sel, TRect(0, 0, 10, 1), 0, 0, true));
    EXPECT_EQ(layer.GetPixel(2, 0), 0x7FFF0000u);
    EXPECT_EQ(layer.GetPixel(7, 0), 0x80FF0000u);
}

TEST(MirrorSelectedSoft, SixtyFourBits) {
    Tile<CImage64> layer(1, 10);
    layer.SetPixel(0, 2, 0xFFFF123400005678ull);
    Tile<CImage8> sel(1, 10);
    sel.FillRect(0, 0, 1, 10, 255);
    sel.SetPixel(0, 2, 128);
    EXPECT_TRUE(MirrorSelected64(layer, sel, TRect(0, 0, 1, 10), 0, 0, false));
    // 65535 - 128 x 256 stays; 65535 - 127 x 256 moves.
    EXPECT_EQ(layer.GetPixel(0, 2) >> 48, 32767u);
    EXPECT_EQ(layer.GetPixel(0, 7) >> 48, 33023u);
    EXPECT_EQ(layer.GetPixel(0, 7) & 0xFFFFFFFFFFFFull, 0x123400005678ull);
}

TEST(MirrorSelectedSoft, EightBits) {
    Tile<CImage8> layer(10, 1);
    layer.SetPixel(2, 0, 255);
    Tile<CImage8> sel(10, 1);
    sel.FillRect(0, 0, 10, 1, 255);
    sel.SetPixel(2, 0, 128);
    EXPECT_TRUE(MirrorSelected8(layer, sel, TRect(0, 0, 10, 1), 0, 0, true));
    EXPECT_EQ(layer.GetPixel(2, 0), 127);
    EXPECT_EQ(layer.GetPixel(7, 0), 128);
}

TEST(MirrorSelectedSoft, EightBitPartsAddWhereTheyMeet) {
    // Both ends of a symmetric soft edge: each keeps 200 - 128 = 72 and receives 200 - 127 = 73
    // from the other. The two parts add up; OR-ing their bits would leave 72 | 73 = 73.
    Tile<CImage8> layer(10, 1);
    layer.SetPixel(2, 0, 200);
    layer.SetPixel(7, 0, 200);
    Tile<CImage8> sel(10, 1);
    sel.FillRect(0, 0, 10, 1, 255);
    sel.SetPixel(2, 0, 128);
    sel.SetPixel(7, 0, 128);
    EXPECT_TRUE(MirrorSelected8(layer, sel, TRect(0, 0, 10, 1), 0, 0, true));
    EXPECT_EQ(layer.GetPixel(2, 0), 145);
    EXPECT_EQ(layer.GetPixel(7, 0), 145);
    // An opaque symmetric edge comes back whole.
    layer.SetPixel(2, 0, 255);
    layer.SetPixel(7, 0, 255);
    sel.SetPixel(2, 0, 100);
    sel.SetPixel(7, 0, 100);
    MirrorSelected8(layer, sel, TRect(0, 0, 10, 1), 0, 0, true);
    EXPECT_EQ(layer.GetPixel(2, 0), 255);
    EXPECT_EQ(layer.GetPixel(7, 0), 255);
}

TEST(MirrorSelectedSoft, OneBitCountsFromHalfCoverage) {
    // Coverage 128 moves the bit whole, 127 leaves it.
    Tile<CImage1> layer(10, 2);
    layer.SetPixel(2, 0, 1);
    layer.SetPixel(2, 1, 1);
    Tile<CImage8> sel(10, 2);
    sel.FillRect(0, 0, 10, 2, 255);
    sel.SetPixel(2, 0, 128);
    sel.SetPixel(2, 1, 127);
    EXPECT_TRUE(MirrorSelected1(layer, sel, TRect(0, 0, 10, 2), 0, 0, true));
    EXPECT_EQ(layer.GetPixel(2, 0), 0);
    EXPECT_EQ(layer.GetPixel(7, 0), 1);
    EXPECT_EQ(layer.GetPixel(2, 1), 1);
    EXPECT_EQ(layer.GetPixel(7, 1), 0);
}

TEST(MirrorSelectedFailure, LayerTileThatCannotBeHadIsReported) {
    // A uniform layer tile must be allocated to be cut; when it cannot, the failure is reported
    // and the pixels are still there.
    Tile<CImage32> layer(128, 128);
    layer.SetTileValue(0, 0, 0xFF00FF00u);
    Tile<CImage8> sel(128, 128);
    sel.FillRect(0, 0, 10, 128, 255);
    layer.SimulateAllocationFailure(true);
    EXPECT_FALSE(MirrorSelected32(layer, sel, TRect(0, 0, 10, 128), 0, 0, true));
    layer.SimulateAllocationFailure(false);
    for (int x : {0, 5, 9, 10, 127}) EXPECT_EQ(layer.GetPixel(x, 3), 0xFF00FF00u) << x;
}

}  // namespace mirror_selected_test
}  // namespace neet
