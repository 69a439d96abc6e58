// Histogram counting over tiled and plain images, and the bar charts drawn from the counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "image/plain/histogram.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace histogram_test {

using neet::CImage32;
using neet::CImage64;
using neet::CImageTile32;
using neet::CImageTile64;
using neet::CImageTile8;
using Hist = std::vector<uint64_t>;

Hist Empty() {
    return Hist(neet::kHistogramBins, 0);
}

uint64_t Total(const Hist& h) {
    uint64_t t = 0;
    for (uint64_t v : h) t += v;
    return t;
}

// Small repeatable generator so tiled and plain inputs agree.
uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s;
}

TEST(Histogram, TransparentPixelsAreNotCounted) {
    CImageTile32 layer(300, 200);
    layer.SetPixel(5, 5, 0x00FFFFFFu);  // alpha 0 whatever the colour
    layer.SetPixel(6, 5, 0x01000000u);  // alpha 1: counted, black
    Hist r = Empty(), g = Empty(), b = Empty(), v = Empty();
    neet::CountChannels32(r.data(), g.data(), b.data(), layer);
    neet::CountValues32(v.data(), layer);
    EXPECT_EQ(Total(r), 1u);
    EXPECT_EQ(r[0], 1u);
    EXPECT_EQ(g[0], 1u);
    EXPECT_EQ(b[0], 1u);
    EXPECT_EQ(v[0], 3u);
    EXPECT_EQ(Total(v), 3u);

    CImageTile32 clear(300, 200);
    Hist r2 = Empty(), g2 = Empty(), b2 = Empty();
    neet::CountChannels32(r2.data(), g2.data(), b2.data(), clear);
    EXPECT_EQ(Total(r2) + Total(g2) + Total(b2), 0u);
}

// Unallocated tiles count as their fill, only for the pixels inside the image.
TEST(Histogram, FillsCountForTheirPixelsInsideTheImage) {
    CImageTile8 mask(300, 200);
    mask.Clear(7);
    Hist h = Empty();
    neet::CountValues8(h.data(), mask);
    EXPECT_EQ(h[7], 300u * 200u);
    EXPECT_EQ(Total(h), 300u * 200u);

    CImageTile32 layer(300, 200);
    layer.Clear(0xFF102030u);
    layer.SetPixel(299, 199, 0xFF405060u);
    Hist r = Empty(), g = Empty(), b = Empty();
    neet::CountChannels32(r.data(), g.data(), b.data(), layer);
    EXPECT_EQ(r[0x10], 300u * 200u - 1);
    EXPECT_EQ(g[0x20], 300u * 200u - 1);
    EXPECT_EQ(b[0x30], 300u * 200u - 1);
    EXPECT_EQ(r[0x40], 1u);
    EXPECT_EQ(g[0x50], 1u);
    EXPECT_EQ(b[0x60], 1u);
}

TEST(Histogram, SixtyFourBitPixelsCountByTheirHighBytes) {
    const uint64_t p = 0x0001'9ABC'5678'1234ull;  // A 1, R 0x9ABC, G 0x5678, B 0x1234
    CImageTile64 layer(10, 10);
    layer.SetPixel(3, 4, p);
    layer.SetPixel(4, 4, p & 0x0000'FFFF'FFFF'FFFFull);  // alpha 0
    Hist r = Empty(), g = Empty(), b = Empty(), v = Empty();
    neet::CountChannels64(r.data(), g.data(), b.data(), layer);
    neet::CountValues64(v.data(), layer);
    EXPECT_EQ(r[0x9A], 1u);
    EXPECT_EQ(g[0x56], 1u);
    EXPECT_EQ(b[0x12], 1u);
    EXPECT_EQ(Total(r) + Total(g) + Total(b), 3u);
    EXPECT_EQ(v[0x9A] + v[0x56] + v[0x12], 3u);

    CImage64 plain(2, 1);
    neet::Fill(plain, p);
    Hist pr = Empty(), pg = Empty(), pb = Empty();
    neet::CountChannelsImage64(pr.data(), pg.data(), pb.data(), plain);
    EXPECT_EQ(pr[0x9A], 2u);
    EXPECT_EQ(pg[0x56], 2u);
    EXPECT_EQ(pb[0x12], 2u);
}

// The same pixels held in a tiled image (allocated tiles and fills) and a plain image give the
// same counts.
TEST(Histogram, TiledAndPlainAgree) {
    const int w = 300, h = 260;
    CImage32 plain32(w, h);
    CImage64 plain64(w, h);
    CImageTile32 tiled32(w, h);
    CImageTile64 tiled64(w, h);
    tiled32.Clear(0x80C0FFEEu);
    tiled64.Clear(0x8000'C000'FF00'EE00ull);
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p32 = 0x80C0FFEEu;
            uint64_t p64 = 0x8000'C000'FF00'EE00ull;
            if (x < 128 || y >= 128) {  // tile (1, 0) and (2, 0) keep their fill
                p32 = Next(s);
                if ((p32 & 7) == 0) p32 &= 0x00FFFFFFu;
                p64 = (static_cast<uint64_t>(Next(s)) << 32) | Next(s);
                if ((p64 & 7) == 0) p64 &= 0x0000'FFFF'FFFF'FFFFull;
                tiled32.SetPixel(x, y, p32);
                tiled64.SetPixel(x, y, p64);
            }
            *plain32.PixelPtr(x, y) = p32;
            *plain64.PixelPtr(x, y) = p64;
        }
    ASSERT_FALSE(tiled32.IsTileAllocated(1, 0));
    ASSERT_FALSE(tiled64.IsTileAllocated(2, 0));

    Hist tr = Empty(), tg = Empty(), tb = Empty(), pr = Empty(), pg = Empty(), pb = Empty();
    neet::CountChannels32(tr.data(), tg.data(), tb.data(), tiled32);
    neet::CountChannelsImage32(pr.data(), pg.data(), pb.data(), plain32);
    EXPECT_EQ(tr, pr);
    EXPECT_EQ(tg, pg);
    EXPECT_EQ(tb, pb);
    EXPECT_LT(Total(tr), static_cast<uint64_t>(w) * h);  // some transparent pixels left out
    Hist tv = Empty(), pv = Empty();
    neet::CountValues32(tv.data(), tiled32);
    neet::CountValuesImage32(pv.data(), plain32);
    EXPECT_EQ(tv, pv);
    EXPECT_EQ(Total(tv), 3 * Total(tr));

    Hist ur = Empty(), ug = Empty(), ub = Empty(), qr = Empty(), qg = Empty(), qb = Empty();
    neet::CountChannels64(ur.data(), ug.data(), ub.data(), tiled64);
    neet::CountChannelsImage64(qr.data(), qg.data(), qb.data(), plain64);
    EXPECT_EQ(ur, qr);
    EXPECT_EQ(ug, qg);
    EXPECT_EQ(ub, qb);
}

TEST(Histogram, EmptyImagesAndNullHistogramsCountNothing) {
    CImageTile32 none32;
    CImageTile8 none8;
    CImage32 plain;  // 0 x 0
    Hist r = Empty(), g = Empty(), b = Empty();
    neet::CountChannels32(r.data(), g.data(), b.data(), none32);
    neet::CountChannelsImage32(r.data(), g.data(), b.data(), plain);
    neet::CountValues8(r.data(), none8);
    EXPECT_EQ(Total(r) + Total(g) + Total(b), 0u);

    CImageTile32 layer(10, 10);
    layer.Clear(0xFF000000u);
    neet::CountChannels32(r.data(), nullptr, b.data(), layer);
    neet::CountValues32(nullptr, layer);
    EXPECT_EQ(Total(r) + Total(b), 0u);
}

// Pixels of a chart, for comparisons.
constexpr uint32_t kBack = 0xFF404040u;
constexpr uint32_t kRedOnBack = 0xFFB91717u;  // 0x40 mixed with 255 / 0 at 162 of 255
constexpr uint32_t kShaded = 0xFF585858u;     // 0x40 mixed with 0xA0 at 64 of 255

uint32_t At(const CImage32& img, int x, int y) {
    return *img.PixelPtr(x, y);
}

// A 512-pixel chart: bin b in columns 2b and 2b + 1. Bin 10 is the largest (a full column at
// scale 1), bin 20 half of it.
TEST(HistogramChart, BarsAtScaleOne) {
    Hist r = Empty(), g = Empty(), b = Empty();
    r[10] = 1000;
    r[20] = 500;
    CImage32 chart(512, 100);
    neet::DrawHistogramRGB(r.data(), g.data(), b.data(), chart, 1.0, 0, 255);
    for (int x : {20, 21})
        for (int y = 0; y < 100; ++y) ASSERT_EQ(At(chart, x, y), kRedOnBack) << x << "," << y;
    for (int x : {40, 41}) {
        EXPECT_EQ(At(chart, x, 49), kBack);
        EXPECT_EQ(At(chart, x, 50), kRedOnBack);
        EXPECT_EQ(At(chart, x, 99), kRedOnBack);
    }
    for (int x : {0, 19, 22, 39, 42, 511}) EXPECT_EQ(At(chart, x, 99), kBack) << x;
}

// Interface scales above 1 lengthen the bars; they stop at the top row. Scales that are not a
// number or negative draw no bars; an infinite one fills every column that has a count.
TEST(HistogramChart, ScaledBarsStayInsideTheImage) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double scale;
        int halfBin;  // rows painted in the column of the bin at half the largest count
        int emptyBin;
    };
    const Case cases[] = {{2.0, 100, 0}, {2.5, 100, 0}, {1.5, 75, 0}, {1e300, 100, 0},
                          {inf, 100, 0}, {-2.0, 0, 0},  {nan, 0, 0},  {0.0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Hist r = Empty(), g = Empty(), b = Empty();
        r[10] = 1000;
        r[20] = 500;
        // Exactly the chart's size, so a bar above the top row would be a heap overrun.
        CImage32 chart(256, 100);
        neet::DrawHistogramRGB(r.data(), g.data(), b.data(), chart, c.scale, 0, 255);
        int painted = 0;
        for (int y = 0; y < 100; ++y) painted += At(chart, 20, y) == kRedOnBack;
        EXPECT_EQ(painted, c.halfBin);
        EXPECT_EQ(At(chart, 30, 99), kBack);

        CImage32 single(256, 100);
        neet::DrawHistogram(r.data(), single, c.scale, 0xFF000000u, 0xFFFFFFFFu, 0, 255);
        painted = 0;
        for (int y = 0; y < 100; ++y) painted += At(single, 20, y) == 0xFF000000u;
        EXPECT_EQ(painted, c.halfBin);
        EXPECT_EQ(At(single, 30, 99), 0xFFFFFFFFu);
    }
}

// With every counter 0 only the background and the shading of the bins outside [lo, hi] show;
// lo and hi themselves are inside.
TEST(HistogramChart, EmptyCountsShowBackgroundAndRange) {
    Hist r = Empty(), g = Empty(), b = Empty();
    CImage32 chart(512, 20);
    neet::DrawHistogramRGB(r.data(), g.data(), b.data(), chart, 1.0, 64, 191);
    for (int x = 0; x < 512; ++x) {
        const int bin = x / 2;
        const uint32_t expected = (bin < 64 || bin > 191) ? kShaded : kBack;
        ASSERT_EQ(At(chart, x, 0), expected) << x;
        ASSERT_EQ(At(chart, x, 19), expected) << x;
    }

    CImage32 single(256, 20);
    neet::DrawHistogram(r.data(), single, 1.0, 0xFFFF0000u, 0xFF404040u, 64, 191);
    EXPECT_EQ(At(single, 63, 10), kShaded);
    EXPECT_EQ(At(single, 64, 10), kBack);
    EXPECT_EQ(At(single, 191, 10), kBack);
    EXPECT_EQ(At(single, 192, 10), kShaded);
}

TEST(HistogramChart, NarrowAndEmptyCharts) {
    Hist r = Empty(), g = Empty(), b = Empty();
    r[0] = 1;
    r[255] = 4;
    // Three columns: bins 0, 85 and 170.
    CImage32 narrow(3, 8);
    neet::DrawHistogramRGB(r.data(), g.data(), b.data(), narrow, 1.0, 0, 255);
    EXPECT_EQ(At(narrow, 0, 7), kRedOnBack);  // 1 / 4 of 8 rows
    EXPECT_EQ(At(narrow, 0, 6), kRedOnBack);
    EXPECT_EQ(At(narrow, 0, 5), kBack);
    EXPECT_EQ(At(narrow, 2, 7), kBack);

    CImage32 none;
    neet::DrawHistogramRGB(r.data(), g.data(), b.data(), none, 2.0, 0, 255);
    neet::DrawHistogram(r.data(), none, 2.0, 0xFF000000u, 0xFFFFFFFFu, 0, 255);

    CImage32 kept(4, 4);
    neet::Fill(kept, 0x12345678u);
    neet::DrawHistogramRGB(nullptr, g.data(), b.data(), kept, 1.0, 0, 255);
    neet::DrawHistogram(nullptr, kept, 1.0, 0xFF000000u, 0xFFFFFFFFu, 0, 255);
    EXPECT_EQ(At(kept, 3, 3), 0x12345678u);
}

}  // namespace histogram_test
