// Tables over tiled images of every depth: the coverage rule at 0, 1, 127, 128, 254 and 255,
// aligned and unaligned layer offsets, uniform tiles passing through as fills, transparent
// pixels, the 1-bit threshold, failures, and threaded runs equal to serial ones.
#include "filters/core/table_apply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "filters/core/filter_tiles.h"
#include "image/plain/lut.h"

namespace neet {
namespace table_apply_test {

uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

constexpr int kW = 300;
constexpr int kH = 260;

struct TInvert {
    uint8_t t8[256];
    std::vector<uint16_t> t16 = std::vector<uint16_t>(65536);
    TInvert() {
        MakeInvertTable8(t8);
        MakeInvertTable16(t16.data());
    }
};
const TInvert& Inv() {
    static const TInvert t;
    return t;
}

// Noise everywhere, some pixels fully transparent for the colour depths.
template <class Img, class Gen>
void Noise(Img& image, uint32_t seed, Gen gen) {
    ASSERT_TRUE(image.Resize(kW, kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.SetPixel(x, y, gen(seed));
}
uint8_t Gen8(uint32_t& s) {
    return uint8_t(Next(s));
}
uint16_t Gen16(uint32_t& s) {
    return uint16_t(Next(s));
}
uint32_t Gen32(uint32_t& s) {
    const uint32_t a = (Next(s) % 4 == 0) ? 0 : Next(s) & 0xFF;
    return (a << 24) | (Next(s) & 0xFFFFFF);
}
uint64_t Gen64(uint32_t& s) {
    const uint64_t a = (Next(s) % 4 == 0) ? 0 : Next(s) & 0xFFFF;
    return (a << 48) | (uint64_t(Next(s) & 0xFFFF) << 32) | (uint64_t(Next(s) & 0xFFFF) << 16) |
           (Next(s) & 0xFFFF);
}

// What the rule gives for one pixel at coverage m.
uint8_t Expect8(uint8_t old, uint32_t m) {
    return m == 0 ? old : m == 255 ? uint8_t(255 - old) : uint8_t(MixByte(old, 255 - old, m));
}
uint16_t Expect16(uint16_t old, uint32_t m) {
    return m == 0 ? old : m == 255 ? uint16_t(65535 - old) : uint16_t(MixWord(old, 65535 - old, m));
}
uint32_t Expect32(uint32_t old, uint32_t m, bool masked) {
    if (m == 0 || (masked && (old >> 24) == 0)) return old;
    const uint32_t inv = (old & 0xFF000000u) | (~old & 0xFFFFFF);
    return m == 255 ? inv : MixPixel32(old, inv, m);
}
uint64_t Expect64(uint64_t old, uint32_t m, bool masked) {
    if (m == 0 || (masked && (old >> 48) == 0)) return old;
    const uint64_t inv = (old & 0xFFFF000000000000ull) | (~old & 0xFFFFFFFFFFFFull);
    return m == 255 ? inv : MixPixel64(old, inv, m);
}

CImageFilter Job(const CImageTile8* mask, int dx = 0, int dy = 0) {
    CImageFilter job;
    job.mask = mask;
    job.offsetX = dx;
    job.offsetY = dy;
    job.rect = TRect(0, 0, kW, kH);
    return job;
}

TEST(ApplyTable, UniformCoverageFollowsTheRuleAtEveryDepth) {
    for (uint32_t m : {0u, 1u, 127u, 128u, 254u, 255u}) {
        CImageTile8 mask(kW, kH);
        mask.Clear(uint8_t(m));
        const CImageFilter job = Job(&mask);
        CImageTile8 a8, b8;
        CImageTile16 a16, b16;
        CImageTile32 a32, b32;
        CImageTile64 a64, b64;
        Noise(a8, 1, Gen8);
        Noise(b8, 1, Gen8);
        Noise(a16, 2, Gen16);
        Noise(b16, 2, Gen16);
        Noise(a32, 3, Gen32);
        Noise(b32, 3, Gen32);
        Noise(a64, 4, Gen64);
        Noise(b64, 4, Gen64);
        const TInvert& t = Inv();
        ASSERT_TRUE(ApplyTable8(job, a8, t.t8));
        ASSERT_TRUE(ApplyTable16(job, a16, t.t16.data()));
        ASSERT_TRUE(ApplyTable32(job, a32, t.t8, t.t8, t.t8));
        ASSERT_TRUE(ApplyTable64(job, a64, t.t16.data(), t.t16.data(), t.t16.data()));
        for (int y = 0; y < kH; y += 7) {
            for (int x = 0; x < kW; x += 3) {
                ASSERT_EQ(a8.GetPixel(x, y), Expect8(b8.GetPixel(x, y), m)) << m;
                ASSERT_EQ(a16.GetPixel(x, y), Expect16(b16.GetPixel(x, y), m)) << m;
                ASSERT_EQ(a32.GetPixel(x, y), Expect32(b32.GetPixel(x, y), m, true)) << m;
                ASSERT_EQ(a64.GetPixel(x, y), Expect64(b64.GetPixel(x, y), m, true)) << m;
            }
        }
    }
}

// Every build of the 32-bit rows gives each pixel its three channels' table values, alpha kept:
// every channel value in every channel under three distinct random tables, tiles cut by the
// image's edge, and transparent pixels (no selection: they are tabled too).
TEST(ApplyTable, ColourRowsOfEveryBuildLookUpEachChannelInItsTable) {
    uint32_t seed = 77;
    uint8_t tables[3][256];
    for (auto& table : tables)
        for (uint8_t& v : table) v = uint8_t(Next(seed));
    CImageTile32 source;
    ASSERT_TRUE(source.Resize(kW, kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t i = uint32_t(y * kW + x);
            const uint32_t v = i & 0xFF, a = i % 5 == 0 ? 0 : Next(seed) & 0xFF;
            // Each channel runs through every value, in different orders.
            source.SetPixel(x, y, a << 24 | v << 16 | (255 - v) << 8 | ((v * 7 + i / 256) & 0xFF));
        }
    int builds = 0;
    for (int level = 0; level < kCpuLevels; ++level) {
        if (!SetTableRowLevel(level)) continue;
        ++builds;
        CImageTile32 image;
        ASSERT_TRUE(image.Resize(kW, kH));
        const TRect all(kW, kH);
        image.CopyRect(source, &all);
        ASSERT_TRUE(ApplyTable32(Job(nullptr), image, tables[0], tables[1], tables[2]));
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = source.GetPixel(x, y);
                const uint32_t want =
                    (p & 0xFF000000u) | uint32_t(tables[0][(p >> 16) & 0xFF]) << 16 |
                    uint32_t(tables[1][(p >> 8) & 0xFF]) << 8 | tables[2][p & 0xFF];
                wrong += image.GetPixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "level " << level;
    }
    EXPECT_GE(builds, 1);
    EXPECT_FALSE(SetTableRowLevel(kCpuLevels));
    EXPECT_TRUE(SetTableRowLevel(-1));
}

// The level tables at their edges (input ends on the first and last steps, outputs at 0 and
// 255 and turned round, the dialog's gamma extremes) through every build of the 32-bit rows, from
// one buffer to another and in place, against each channel looked up alone; and three distinct
// tables beside them. Every value runs through every channel, and the row's end is no multiple of
// any build's width.
TEST(ApplyTable, LevelRowsOfEveryBuildFollowThePixelRule) {
    // Input low, middle (unused), high, output low, high, gamma.
    const TLevelParam cases[] = {
        {0.0, 0.5, 1.0, 0.0, 1.0, 1.0},         {0.0, 0.5, 1.0 / 255, 0.0, 1.0, 1.0},
        {254.0 / 255, 0.5, 1.0, 0.0, 1.0, 1.0}, {0.2, 0.5, 0.8, 0.0, 1.0, 0.8},
        {0.0, 0.5, 1.0, 1.0, 0.0, 1.0},         {0.0, 0.5, 1.0, 0.0, 0.0, 1.0},
        {0.0, 0.5, 1.0, 1.0, 1.0, 1.0},         {0.0, 0.5, 1.0, 0.0, 1.0, 2.0 / 256},
        {0.0, 0.5, 1.0, 0.0, 1.0, 5.0},         {0.1, 0.5, 0.9, 0.25, 0.75, 0.001},
    };
    constexpr int kPixels = 65536 + 13;
    std::vector<uint32_t> source(kPixels);
    uint32_t seed = 5;
    for (int i = 0; i < kPixels; ++i) {
        const uint32_t v = uint32_t(i) & 0xFF, k = uint32_t(i) >> 8;
        source[size_t(i)] =
            (Next(seed) & 0xFF) << 24 | v << 16 | ((v + k) & 0xFF) << 8 | ((v * 7 + k * 3) & 0xFF);
    }
    int builds = 0;
    for (int level = 0; level < kCpuLevels; ++level) {
        if (!SetTableRowLevel(level)) continue;
        ++builds;
        for (size_t c = 0; c <= std::size(cases); ++c) {
            uint8_t tables[3][256];
            for (int channel = 0; channel < 3; ++channel) {
                // The last row: each channel its own case.
                const TLevelParam& p = cases[c < std::size(cases) ? c : size_t(channel) * 3 + 1];
                ASSERT_TRUE(MakeLevelTable8(p, tables[channel])) << c;
            }
            const CTableRows32 rows(tables[0], tables[1], tables[2]);
            std::vector<uint32_t> moved(kPixels), inPlace = source;
            rows(source.data(), moved.data(), kPixels);
            rows(inPlace.data(), inPlace.data(), kPixels);
            int wrong = 0;
            for (int i = 0; i < kPixels; ++i) {
                const uint32_t p = source[size_t(i)];
                const uint32_t want =
                    (p & 0xFF000000u) | uint32_t(tables[0][(p >> 16) & 0xFF]) << 16 |
                    uint32_t(tables[1][(p >> 8) & 0xFF]) << 8 | tables[2][p & 0xFF];
                wrong += (moved[size_t(i)] != want) + (inPlace[size_t(i)] != want);
            }
            EXPECT_EQ(wrong, 0) << "level " << level << " case " << c;
        }
    }
    EXPECT_GE(builds, 1);
    EXPECT_TRUE(SetTableRowLevel(-1));
}

TEST(ApplyTable, WithoutASelectionTransparentPixelsAreTabledToo) {
    CImageTile32 image(200, 200);
    image.SetPixel(3, 3, 0x00102030u);
    CImageFilter job = Job(nullptr);
    ASSERT_TRUE(ApplyTable32(job, image, Inv().t8, Inv().t8, Inv().t8));
    EXPECT_EQ(image.GetPixel(3, 3), 0x00EFDFCFu);
    CImageTile8 mask(200, 200);
    mask.Clear(255);
    mask.SetPixel(0, 0, 254);  // a mask with pixels, all but one full
    job.mask = &mask;
    ASSERT_TRUE(ApplyTable32(job, image, Inv().t8, Inv().t8, Inv().t8));
    EXPECT_EQ(image.GetPixel(3, 3), 0x00EFDFCFu);
}

// The same layer and selection with the layer moved by (dx, dy) in the document and the
// selection moved with it: every result the same, aligned or not.
TEST(ApplyTable, AlignedAndUnalignedOffsetsAgree) {
    const int offsets[][2] = {{0, 0}, {128, 256}, {-128, 0}, {5, 3}, {-7, 130}, {127, -1}};
    std::vector<uint32_t> reference;
    for (const auto& o : offsets) {
        CImageTile8 mask(kW + 700, kH + 700);
        uint32_t s = 77;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (x > 20 && y > 30) mask.SetPixel(x + 300 + o[0], y + 300 + o[1], Gen8(s));
        CImageTile32 image;
        Noise(image, 9, Gen32);
        const CImageFilter job = Job(&mask, 300 + o[0], 300 + o[1]);
        ASSERT_TRUE(ApplyTable32(job, image, Inv().t8, Inv().t8, Inv().t8));
        std::vector<uint32_t> got;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) got.push_back(image.GetPixel(x, y));
        if (reference.empty())
            reference = got;
        else
            ASSERT_EQ(got, reference) << o[0] << "," << o[1];
    }
}

TEST(ApplyTable, UniformTilesPassThroughAsFills) {
    // An empty 16-bit mask inverted: every tile a fill of 65535, none allocated.
    CImageTile16 mask16(kW, kH);
    ASSERT_TRUE(ApplyTable16(Job(nullptr), mask16, Inv().t16.data()));
    EXPECT_EQ(mask16.CountAllocatedTiles(), 0);
    for (int r = 0; r < mask16.rows; ++r)
        for (int c = 0; c < mask16.columns; ++c) EXPECT_EQ(mask16.GetTileFill(c, r), 65535);

    // Under a selection tile whose fill is 128 the fill mixes; under 0 nothing changes.
    CImageTile8 sel(kW, kH);
    sel.SetTileValue(0, 0, 128);
    CImageTile8 image(kW, kH);
    image.Clear(10);
    ASSERT_TRUE(ApplyTable8(Job(&sel), image, Inv().t8));
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    EXPECT_EQ(image.GetTileFill(0, 0), MixByte(10, 245, 128));
    EXPECT_EQ(image.GetTileFill(1, 0), 10);

    // A colour fill takes the tabled colour; an empty transparent tile stays empty.
    CImageTile32 colour(kW, kH);
    colour.SetTileValue(1, 1, 0xFF102030u);
    ASSERT_TRUE(ApplyTable32(Job(nullptr), colour, Inv().t8, Inv().t8, Inv().t8));
    EXPECT_EQ(colour.CountAllocatedTiles(), 0);
    EXPECT_EQ(colour.GetTileFill(1, 1), 0xFFEFDFCFu);
    EXPECT_EQ(colour.GetTileFill(0, 0), 0u);
}

TEST(ApplyTable, ATileThatCannotBeAllocatedFailsAndANeededOneIsNotSkipped) {
    // A selection with pixels over a filled tile: the tile has to be allocated.
    CImageTile8 sel(kW, kH);
    sel.SetPixel(5, 5, 255);
    CImageTile8 image(kW, kH);
    image.Clear(10);
    image.SimulateAllocationFailure(true);
    EXPECT_FALSE(ApplyTable8(Job(&sel), image, Inv().t8));
    image.SimulateAllocationFailure(false);
    ASSERT_TRUE(ApplyTable8(Job(&sel), image, Inv().t8));
    EXPECT_EQ(image.GetPixel(5, 5), 245);
    EXPECT_EQ(image.GetPixel(6, 5), 10);
}

TEST(InvertBits, ThresholdAtOneHundredTwentyEight) {
    CImageTile8 sel(kW, kH);
    for (int x = 0; x < kW; ++x) sel.SetPixel(x, 0, x % 2 ? 128 : 127);
    sel.SetTileValue(1, 1, 128);
    sel.SetTileValue(2, 1, 127);
    CImageTile1 bits(kW, kH);
    bits.SetPixel(0, 0, 1);
    bits.SetPixel(1, 0, 1);
    ASSERT_TRUE(InvertBits1(Job(&sel), bits));
    EXPECT_EQ(bits.GetPixel(0, 0), 1);  // 127: outside
    EXPECT_EQ(bits.GetPixel(1, 0), 0);  // 128: flipped
    EXPECT_EQ(bits.GetPixel(3, 0), 1);
    EXPECT_EQ(bits.GetPixel(2, 0), 0);
    EXPECT_EQ(bits.GetPixel(130, 130), 1);  // a fill passed through
    EXPECT_EQ(bits.GetPixel(260, 130), 0);
    EXPECT_FALSE(bits.IsTileAllocated(1, 1));
    // Twice restores every bit.
    ASSERT_TRUE(InvertBits1(Job(&sel), bits));
    EXPECT_EQ(bits.GetPixel(1, 0), 1);
    EXPECT_EQ(bits.GetPixel(130, 130), 0);
}

TEST(ApplyTable, ThreadedRunsEqualSerialOnes) {
    CImageTile8 sel;
    sel.Resize(2000, 1000);
    uint32_t s = 3;
    for (int y = 0; y < 1000; y += 3)
        for (int x = 0; x < 2000; x += 2) sel.SetPixel(x, y, Gen8(s));
    auto run = [&](bool threaded) {
        SetMultiThreaded(threaded);
        CImageTile64 image(2000, 1000);
        uint32_t g = 8;
        for (int y = 0; y < 1000; y += 2)
            for (int x = 0; x < 2000; ++x) image.SetPixel(x, y, Gen64(g));
        CImageFilter job = Job(&sel, 0, 0);
        job.rect = TRect(0, 0, 2000, 1000);
        EXPECT_TRUE(ApplyTable64(job, image, Inv().t16.data(), Inv().t16.data(), Inv().t16.data()));
        std::vector<uint64_t> out;
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 2000; x += 5) out.push_back(image.GetPixel(x, y));
        return out;
    };
    const auto serial = run(false);
    const auto threaded = run(true);
    SetMultiThreaded(true);
    EXPECT_EQ(serial, threaded);
}

}  // namespace table_apply_test
}  // namespace neet
