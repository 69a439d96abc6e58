// The region search: the colour tests at their limits, the scanline fill of each depth (bounds,
// edges, counts, transparent seeds, refused seeds, a mask that cannot be written) and random
// images against OpenCV's flood fill and a plain breadth-first reference.
#include "tools/fill/flood_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <queue>
#include <random>
#include <vector>

namespace neet {
namespace {

struct TDiffers32Case {
    uint32_t a, b;
    int threshold;
    bool differs;
};

TEST(FloodColourTest, Differs32AtItsLimits) {
    const TDiffers32Case cases[] = {
        {0xff102030u, 0xff102030u, 0, false},  // equal at any threshold
        {0xff102030u, 0xff102031u, 0, true},   // 0 and 1 both mean exact
        {0xff102030u, 0xff102031u, 1, true},
        {0xff102030u, 0xff102031u, 2, false},
        {0xff000000u, 0xff000303u, 2, false},    // channel sum 6 = 3 * 2: same
        {0xff000000u, 0xff010303u, 2, true},     // 7: different
        {0x80000000u, 0xff7f7f7fu, 126, true},   // alpha apart by 127 ...
        {0x80000000u, 0xff7f7f7fu, 127, false},  // ... same once allowed: both (127,127,127)
        {0x00ffffffu, 0x00000000u, 2, false},    // transparent becomes white whatever its colour
        {0x00ffffffu, 0x00000000u, 1, true},
        {0x02ffffffu, 0x00000000u, 2, false},  // alpha exactly on the limit
        {0x03ffffffu, 0x00000000u, 2, true},
    };
    for (const TDiffers32Case& c : cases) {
        EXPECT_EQ(ColorDiffers32(c.a, c.b, c.threshold), c.differs)
            << std::hex << c.a << " " << c.b << std::dec << " t=" << c.threshold;
        EXPECT_EQ(ColorDiffers32(c.b, c.a, c.threshold), c.differs) << "symmetric";
    }
}

struct TDiffers64Case {
    uint64_t a, b;
    int threshold;
    bool differs;
};

constexpr uint64_t Px64(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
    return (a << 48) | (r << 32) | (g << 16) | b;
}

TEST(FloodColourTest, Differs64AtItsLimits) {
    const TDiffers64Case cases[] = {
        {Px64(65535, 1, 2, 3), Px64(65535, 1, 2, 3), 0, false},
        {Px64(65535, 1, 2, 3), Px64(65535, 1, 2, 4), 1, true},
        {Px64(65535, 1, 2, 3), Px64(65535, 1, 2, 4), 2, false},
        {Px64(65535, 0, 0, 0), Px64(65535, 0, 768, 768), 2, false},  // sum 1536 = 768 * 2
        {Px64(65535, 0, 0, 0), Px64(65535, 1, 768, 768), 2, true},
        {Px64(512, 0xffff, 0xffff, 0xffff), 0, 2, false},  // alpha 512 = 256 * 2, both white
        {Px64(513, 0xffff, 0xffff, 0xffff), 0, 2, true},
        {Px64(0, 5, 6, 7), 0, 2, false},
        {Px64(0, 5, 6, 7), 0, 1, true},
    };
    for (const TDiffers64Case& c : cases) {
        EXPECT_EQ(ColorDiffers64(c.a, c.b, c.threshold), c.differs)
            << std::hex << c.a << " " << c.b << std::dec << " t=" << c.threshold;
        EXPECT_EQ(ColorDiffers64(c.b, c.a, c.threshold), c.differs) << "symmetric";
    }
}

// Rows of an 8-bit picture: each character is a value ('0'..'9' times 10).
void Paint8(CImageTile8& image, const std::vector<const char*>& rows) {
    ASSERT_TRUE(image.Resize(int(strlen(rows[0])), int(rows.size())));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.SetPixel(x, y, uint8_t((rows[y][x] - '0') * 10));
}

std::string MaskRows(const CImageTile8& mask) {
    std::string out;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) out += mask.GetPixel(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

struct TFillCase {
    const char* name;
    int x, y, threshold;
    bool withBounds;
    TRect bounds;
    const char* expected;
    int edge;
    int count;
};

TEST(FloodFillTest, EightBitRegionsByThresholdBoundsAndEdges) {
    CImageTile8 source;
    Paint8(source, {
                       "00900",
                       "01910",
                       "99999",
                       "00900",
                       "00911",
                   });
    const TFillCase cases[] = {
        {"exact", 0, 0, 0, false, {}, "##...\n#....\n.....\n.....\n.....\n", 1, 3},
        {"threshold 10 takes 10 too",
         0,
         0,
         10,
         false,
         {},
         "##...\n##...\n.....\n.....\n.....\n",
         1,
         4},
        {"threshold 9 does not", 0, 0, 9, false, {}, "##...\n#....\n.....\n.....\n.....\n", 1, 3},
        {"the wall", 2, 2, 0, false, {}, "..#..\n..#..\n#####\n..#..\n..#..\n", 1, 9},
        {"the bottom right", 3, 4, 0, false, {}, ".....\n.....\n.....\n.....\n...##\n", 1, 2},
        {"bounds cut columns and rows",
         2,
         2,
         0,
         true,
         {1, 1, 3, 3},
         ".....\n..#..\n.###.\n..#..\n.....\n",
         0,
         5},
        {"bounds wider than the image",
         0,
         0,
         10,
         true,
         {-5, -5, 50, 50},
         "##...\n##...\n.....\n.....\n.....\n",
         1,
         4},
    };
    for (const TFillCase& c : cases) {
        CImageTile8 mask(source.width, source.height);
        TFloodResult result;
        EXPECT_TRUE(FloodFill(source, mask, c.x, c.y, 255, c.threshold,
                              c.withBounds ? &c.bounds : nullptr, &result))
            << c.name;
        EXPECT_EQ(MaskRows(mask), c.expected) << c.name;
        EXPECT_EQ(result.edgeReached, c.edge) << c.name;
        EXPECT_EQ(result.count, c.count) << c.name;
    }
}

TEST(FloodFillTest, RefusedSeedsAndSetMasksWriteNothing) {
    CImageTile8 source(8, 8);
    for (const auto& seed : {std::pair<int, int>{-1, 0}, {0, -1}, {8, 0}, {0, 8}}) {
        CImageTile8 mask(8, 8);
        TFloodResult result;
        EXPECT_FALSE(FloodFill(source, mask, seed.first, seed.second, 255, 1, nullptr, &result));
        EXPECT_FALSE(mask.HasContent());
        EXPECT_EQ(result.count, 0);
    }
    // A seed already in the mask is visited: nothing more written, still a complete search.
    CImageTile8 mask(8, 8);
    mask.SetPixel(3, 3, 7);
    TFloodResult result;
    EXPECT_TRUE(FloodFill(source, mask, 3, 3, 255, 1, nullptr, &result));
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(mask.GetContentBounds().w, 1);
    // The value is written as given; a region bounded only by the bounds reaches no edge.
    CImageTile8 lasso(8, 8);
    const TRect inner(2, 2, 3, 3);
    TFloodResult inside;
    EXPECT_TRUE(FloodFill(source, lasso, 3, 3, 40, 1, &inner, &inside));
    EXPECT_EQ(inside.count, 9);
    EXPECT_EQ(inside.edgeReached, 0);
    EXPECT_EQ(lasso.GetPixel(2, 2), 40);
    EXPECT_EQ(lasso.GetPixel(5, 5), 0);
}

// A seed beside the bounds' columns used to scan a run that left the seed out: on one row it
// marked pixels outside the bounds, on more rows the seed came back from its neighbours for ever.
TEST(FloodFillTest, ASeedBesideTheBoundsColumnsStartsNothing) {
    const TRect bounds(4, 0, 4, 16);
    for (const int height : {1, 16}) {
        for (const int seedX : {3, 8, 12}) {
            CImageTile8 source(16, height), mask(16, height);
            TFloodResult result;
            EXPECT_TRUE(FloodFill(source, mask, seedX, 0, 255, 1, &bounds, &result));
            EXPECT_FALSE(mask.HasContent()) << "height " << height << " seed " << seedX;
            EXPECT_EQ(result.count, 0);
            CImageTile32 colour(16, height);
            CImageTile8 colourMask(16, height);
            EXPECT_TRUE(FloodFill(colour, colourMask, seedX, 0, 255, 1, &bounds, nullptr));
            EXPECT_FALSE(colourMask.HasContent()) << "height " << height << " seed " << seedX;
        }
    }
    // On the bounds' last column the search still runs.
    CImageTile8 source(16, 1), mask(16, 1);
    EXPECT_TRUE(FloodFill(source, mask, 7, 0, 255, 1, &bounds, nullptr));
    EXPECT_EQ(MaskRows(mask), "....####........\n");
}

TEST(FloodFillTest, OtherDepthsMatchByTheirTests) {
    CImageTile1 bits(6, 1);
    bits.SetPixel(3, 0, 1);
    CImageTile8 mask1(6, 1);
    EXPECT_TRUE(FloodFill(bits, mask1, 0, 0, 255, 200, nullptr, nullptr));
    EXPECT_EQ(MaskRows(mask1), "###...\n") << "the threshold means nothing at 1 bit";

    CImageTile16 words(4, 1);
    const uint16_t values[] = {1000, 1000 + 512, 1000 + 1024 + 1, 1000};
    for (int x = 0; x < 4; ++x) words.SetPixel(x, 0, values[x]);
    CImageTile8 mask16(4, 1);
    EXPECT_TRUE(FloodFill(words, mask16, 0, 0, 255, 2, nullptr, nullptr));
    EXPECT_EQ(MaskRows(mask16), "##..\n") << "512 apart is within 2 * 256, 1025 is not";

    CImageTile64 deep(3, 1);
    deep.SetPixel(0, 0, Px64(65535, 0, 0, 0));
    deep.SetPixel(1, 0, Px64(65535, 0, 768, 768));
    deep.SetPixel(2, 0, Px64(65535, 0, 0, 1));
    CImageTile8 mask64(3, 1);
    EXPECT_TRUE(FloodFill(deep, mask64, 0, 0, 255, 1, nullptr, nullptr));
    EXPECT_EQ(MaskRows(mask64), "#..\n");
    CImageTile8 mask64b(3, 1);
    EXPECT_TRUE(FloodFill(deep, mask64b, 0, 0, 255, 2, nullptr, nullptr));
    EXPECT_EQ(MaskRows(mask64b), "###\n");
}

TEST(FloodFillTest, TransparentColourPixelsMatchInRunsButAreNotSeededFromSides) {
    // The seed row is transparent black; the row below holds transparent white, which a run
    // reads as 0 but a side test reads as stored.
    CImageTile32 source(3, 3);
    source.FillRect(0, 0, 3, 3, 0xff000000u);
    source.SetPixel(1, 0, 0);
    source.SetPixel(1, 1, 0x00ffffffu);
    source.SetPixel(1, 2, 0x00ffffffu);
    CImageTile8 mask(3, 3);
    TFloodResult result;
    EXPECT_TRUE(FloodFill(source, mask, 1, 0, 255, 1, nullptr, &result));
    EXPECT_EQ(MaskRows(mask), ".#.\n...\n...\n");
    // Seeded on one of them, the run reads 0 too, and the other is taken by the colour test
    // that composites transparent pixels to white at a threshold above 1.
    CImageTile8 second(3, 3);
    EXPECT_TRUE(FloodFill(source, second, 1, 1, 255, 2, nullptr, nullptr));
    EXPECT_EQ(MaskRows(second), ".#.\n.#.\n.#.\n");
}

TEST(FloodFillTest, AMaskThatCannotBeWrittenFailsTheSearchInsteadOfLooping) {
    CImageTile8 source(300, 300);
    CImageTile8 mask(300, 300);
    mask.SimulateAllocationFailure(true);
    TFloodResult result;
    EXPECT_FALSE(FloodFill(source, mask, 150, 150, 255, 1, nullptr, &result));
    EXPECT_FALSE(mask.HasContent());
    CImageTile32 colour(300, 300);
    EXPECT_FALSE(FloodFill(colour, mask, 0, 0, 255, 1, nullptr, nullptr));
}

// 4-connected region of pixels whose match() is true, breadth first.
template <class Match>
std::vector<uint8_t> Reference(int w, int h, int sx, int sy, Match match) {
    std::vector<uint8_t> out(size_t(w) * h, 0);
    std::queue<std::pair<int, int>> q;
    q.push({sx, sy});
    out[size_t(sy) * w + sx] = 255;
    while (!q.empty()) {
        const auto [x, y] = q.front();
        q.pop();
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            uint8_t& o = out[size_t(ny) * w + nx];
            if (o || !match(nx, ny)) continue;
            o = 255;
            q.push({nx, ny});
        }
    }
    return out;
}

TEST(FloodFillTest, RandomEightBitRegionsEqualOpenCvFixedRangeFill) {
    std::mt19937 rng(43);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 300);
        const int levels = 2 + int(rng() % 6);
        cv::Mat picture(h, w, CV_8UC1);
        CImageTile8 source(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = uint8_t((rng() % levels) * (250 / levels));
                picture.at<uint8_t>(y, x) = v;
                source.SetPixel(x, y, v);
            }
        const int sx = int(rng() % w), sy = int(rng() % h);
        const int threshold = int(rng() % 80);
        cv::Mat cvMask = cv::Mat::zeros(h + 2, w + 2, CV_8UC1);
        cv::floodFill(picture, cvMask, cv::Point(sx, sy), cv::Scalar(0), nullptr,
                      cv::Scalar(threshold), cv::Scalar(threshold),
                      4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        CImageTile8 mask(w, h);
        ASSERT_TRUE(FloodFill(source, mask, sx, sy, 255, threshold, nullptr, nullptr));
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mismatches += mask.GetPixel(x, y) != cvMask.at<uint8_t>(y + 1, x + 1);
        ASSERT_EQ(mismatches, 0) << "trial " << trial << " " << w << "x" << h << " t=" << threshold;
    }
}

TEST(FloodFillTest, RandomColourRegionsEqualABreadthFirstReference) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 30; ++trial) {
        const int w = 1 + int(rng() % 260), h = 1 + int(rng() % 260);
        CImageTile32 source(w, h);
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (uint32_t& p : pixels) {
            // Few colours so regions grow; alpha above 0 keeps runs and sides reading alike.
            const uint32_t a = 1 + (rng() % 2) * 254, c = (rng() % 3) * 0x030303u;
            p = (a << 24) | c;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) source.SetPixel(x, y, pixels[size_t(y) * w + x]);
        const int sx = int(rng() % w), sy = int(rng() % h);
        const int threshold = int(rng() % 5);
        const uint32_t s = pixels[size_t(sy) * w + sx];
        const std::vector<uint8_t> expected = Reference(w, h, sx, sy, [&](int x, int y) {
            return !ColorDiffers32(pixels[size_t(y) * w + x], s, threshold);
        });
        CImageTile8 mask(w, h);
        TFloodResult result;
        ASSERT_TRUE(FloodFill(source, mask, sx, sy, 255, threshold, nullptr, &result));
        int count = 0, mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                count += expected[size_t(y) * w + x] != 0;
                mismatches += mask.GetPixel(x, y) != expected[size_t(y) * w + x];
            }
        ASSERT_EQ(mismatches, 0) << "trial " << trial;
        EXPECT_EQ(result.count, count) << "each pixel written once";
    }
}

// The seed fill step by step, every pixel read through GetPixel: one queue, one run per entry,
// the first pixel of each stretch of matching neighbours appended. runMatch and sideMatch take
// the pixel's position.
template <class RunMatch, class SideMatch>
void ReferenceScanline(int w, int h, CImageTile8& mask, int x, int y, uint8_t value,
                       const TRect* bounds, TFloodResult& result, RunMatch runMatch,
                       SideMatch sideMatch) {
    std::vector<std::pair<int, int>> list{{x, y}};
    for (size_t i = 0; i < list.size(); ++i) {
        const auto [sx, sy] = list[i];
        if (mask.GetPixel(sx, sy) != 0) continue;
        if (bounds && (sy < bounds->y || sy >= bounds->y + bounds->h || sx < bounds->x ||
                       sx >= bounds->x + bounds->w))
            continue;
        auto sides = [&, sy = sy](int px, bool& up, bool& down) {
            if (sy - 1 < 0) {
                result.edgeReached = 1;
            } else if (sideMatch(px, sy - 1)) {
                if (up) list.push_back({px, sy - 1});
                up = false;
            } else {
                up = true;
            }
            if (sy + 1 >= h) {
                result.edgeReached = 1;
            } else if (sideMatch(px, sy + 1)) {
                if (down) list.push_back({px, sy + 1});
                down = false;
            } else {
                down = true;
            }
        };
        int xl = sx;
        bool up = true, down = true;
        while (xl >= 0 && !(bounds && xl < bounds->x) && runMatch(xl, sy)) sides(xl--, up, down);
        if (xl < 0) result.edgeReached = 1;
        int xr = sx;
        up = down = true;
        while (xr < w && !(bounds && xr >= bounds->x + bounds->w) && runMatch(xr, sy))
            sides(xr++, up, down);
        if (xr >= w) result.edgeReached = 1;
        for (int px = xl + 1; px < xr; ++px) mask.SetPixel(px, sy, value);
        result.count += std::max(0, xr - xl - 1);
    }
}

// Random pictures of few values whose tiles are each left unallocated with a fill value (a third
// of them) or painted, so runs cross tile borders into both kinds.
template <class Image, class Palette>
void PaintSparse(Image& image, std::mt19937& rng, const Palette& palette) {
    const int n = int(std::size(palette));
    for (int row = 0; row < image.rows; ++row)
        for (int col = 0; col < image.columns; ++col) {
            if (rng() % 3 == 0) {
                image.SetTileValue(col, row, palette[rng() % n]);
                continue;
            }
            const int x1 = std::min(image.width, col * 128 + 128);
            const int y1 = std::min(image.height, row * 128 + 128);
            // Long stretches of one value, so regions grow across the tile.
            for (int y = row * 128; y < y1; ++y)
                for (int x = col * 128; x < x1; ++x)
                    if (rng() % 6 == 0 || (x == col * 128 && y == row * 128))
                        image.SetPixel(x, y, palette[rng() % n]);
                    else
                        image.SetPixel(
                            x, y,
                            image.GetPixel(x > col * 128 ? x - 1 : x, x > col * 128 ? y : y - 1));
        }
}

// The tile walk of every depth against the step-by-step fill: same mask bytes, count and edge
// flag, also over a mask that already holds pixels (whose result depends on the order in which
// seeds are taken) and within bounds.
template <class Image, class Palette, class Same>
void CheckAgainstStepByStep(const char* depth, uint32_t rngSeed, const Palette& palette,
                            int alphaShift, Same same) {
    std::mt19937 rng(rngSeed);
    for (int trial = 0; trial < 24; ++trial) {
        const int w = 1 + int(rng() % 400), h = 1 + int(rng() % 300);
        Image source(w, h);
        PaintSparse(source, rng, palette);
        const int sx = int(rng() % w), sy = int(rng() % h);
        const int threshold = int(rng() % 4);
        const TRect box(int(rng() % w) - 20, int(rng() % h) - 20, int(rng() % 300),
                        int(rng() % 300));
        const TRect* bounds = trial % 3 == 0 ? &box : nullptr;
        CImageTile8 expected(w, h), actual(w, h);
        if (trial % 2) {
            for (int k = 0; k < w * h / 50; ++k) {
                const int px = int(rng() % w), py = int(rng() % h);
                expected.SetPixel(px, py, 9);
                actual.SetPixel(px, py, 9);
            }
        }
        auto runValue = [&](int px, int py) {
            const auto v = source.GetPixel(px, py);
            const bool clear = alphaShift > 0 && (v >> alphaShift) == 0 &&
                               source.IsTileAllocated(px / 128, py / 128);
            return clear ? decltype(v)(0) : v;
        };
        const auto s = runValue(sx, sy);
        TFloodResult want, got;
        ReferenceScanline(
            w, h, expected, sx, sy, 200, bounds, want,
            [&](int px, int py) { return same(runValue(px, py), s, threshold); },
            [&](int px, int py) { return same(source.GetPixel(px, py), s, threshold); });
        ASSERT_TRUE(FloodFill(source, actual, sx, sy, 200, threshold, bounds, &got));
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mismatches += actual.GetPixel(x, y) != expected.GetPixel(x, y);
        ASSERT_EQ(mismatches, 0) << depth << " trial " << trial;
        EXPECT_EQ(got.count, want.count) << depth << " trial " << trial;
        EXPECT_EQ(got.edgeReached, want.edgeReached) << depth << " trial " << trial;
    }
}

TEST(FloodFillTest, TheTileWalkOfEveryDepthEqualsTheStepByStepFill) {
    const uint8_t bits[] = {0, 1};
    CheckAgainstStepByStep<CImageTile1>("1-bit", 1, bits, 0,
                                        [](uint8_t v, uint8_t s, int) { return v == s; });
    const uint8_t bytes[] = {0, 1, 2, 3, 200, 255};
    CheckAgainstStepByStep<CImageTile8>("8-bit", 2, bytes, 0, [](uint8_t v, uint8_t s, int t) {
        return std::abs(int(v) - int(s)) <= t || v == s;
    });
    const uint16_t words[] = {0, 256, 512, 770, 65535};
    CheckAgainstStepByStep<CImageTile16>("16-bit", 3, words, 0, [](uint16_t v, uint16_t s, int t) {
        return std::abs(int(v) - int(s)) <= t * 256 || v == s;
    });
    // Transparent pixels with colour bits read as 0 in runs of painted tiles, as stored in
    // fills and beside runs.
    const uint32_t colours[] = {0, 0x00ffffffu, 0xff000000u, 0xff010101u, 0xffffffffu, 0x01ffffffu};
    CheckAgainstStepByStep<CImageTile32>(
        "32-bit", 4, colours, 24,
        [](uint32_t v, uint32_t s, int t) { return !ColorDiffers32(v, s, t); });
    const uint64_t deep[] = {0, Px64(0, 9, 9, 9), Px64(65535, 0, 0, 0), Px64(65535, 0, 0, 300),
                             Px64(65535, 65535, 65535, 65535)};
    CheckAgainstStepByStep<CImageTile64>("64-bit", 5, deep, 48, [](uint64_t v, uint64_t s, int t) {
        return !ColorDiffers64(v, s, t);
    });
}

}  // namespace
}  // namespace neet
