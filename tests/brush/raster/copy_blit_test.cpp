#include "brush/raster/copy_blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "image/plain/pixel_access.h"

namespace copy_blit_test {

using neet::CImage32;
using neet::CImageTile1;
using neet::CImageTile16;
using neet::CImageTile32;
using neet::CImageTile64;
using neet::CImageTile8;
using neet::TCompositeMask;
using neet::TCompositeMaskList;
using neet::TPoint2;
using neet::TRect;

constexpr uint64_t P64(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
    return (a << 48) | (r << 32) | (g << 16) | b;
}
constexpr uint64_t kBlack64 = P64(0xFFFF, 0, 0, 0);

// --- One copy per depth pair, with distinct source pixels for the clipping walk ---------------

template <class Dst, class Src>
struct TPair {
    using DstTile = Dst;
    using SrcTile = Src;
    const char* name;
    // (dst, dx, dy, src, sx, sy, w, h): the plain form, or the Rect form given the rectangle.
    std::function<bool(Dst&, int, int, const Src&, int, int, int, int)> copy;
    std::function<typename Src::Pixel(int, int)> value;
};

template <class Dst, class Src, class Fn>
TPair<Dst, Src> Plain(const char* name, Fn fn, std::function<typename Src::Pixel(int, int)> value) {
    return {name,
            [fn](Dst& d, int dx, int dy, const Src& s, int sx, int sy, int w, int h) {
                return fn(d, dx, dy, s, sx, sy, w, h, nullptr);
            },
            value};
}

template <class Dst, class Src, class Fn>
TPair<Dst, Src> Rect(const char* name, Fn fn, std::function<typename Src::Pixel(int, int)> value) {
    return {name,
            [fn](Dst& d, int dx, int dy, const Src& s, int sx, int sy, int w, int h) {
                const TRect r(sx, sy, w, h);
                return fn(d, dx, dy, s, &r, nullptr);
            },
            value};
}

uint16_t Value16(int x, int y) {
    return uint16_t(1 + (x * 7 + y * 13) % 65000);
}
uint8_t Value8(int x, int y) {
    return uint8_t(1 + (x + 3 * y) % 255);
}
uint32_t Value32(int x, int y) {
    return 0xFF000000u | uint32_t((x & 0xFF) << 16) | uint32_t((y & 0xFF) << 8) | 0x11;
}
uint64_t Value64(int x, int y) {
    return P64(0xFFFF, uint64_t(x) * 200, uint64_t(y) * 200, 0x1234);
}
uint8_t Value1(int x, int y) {
    return (x + y) % 3 != 0;
}

template <class Tiled>
void FillSource(Tiled& src, int w, int h, std::function<typename Tiled::Pixel(int, int)> value) {
    ASSERT_TRUE(src.Resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src.SetPixel(x, y, value(x, y));
}

// What the copy makes of one source value on an empty destination.
template <class P>
typename P::DstTile::Pixel Converted(const P& pair, typename P::SrcTile::Pixel v) {
    typename P::SrcTile s(1, 1);
    typename P::DstTile d(1, 1);
    s.SetPixel(0, 0, v);
    pair.copy(d, 0, 0, s, 0, 0, 1, 1);
    return d.GetPixel(0, 0);
}

struct TClip {
    int dx, dy, sx, sy, w, h;
};

// Source 300 x 260 and destination 280 x 270: neither a whole number of tiles.
const std::vector<TClip> kClips = {
    {5, 7, 3, 2, 200, 150},          // inside, offsets not on the tile grid
    {128, 128, 0, 0, 128, 128},      // one whole tile onto the next
    {127, 129, 1, 0, 130, 130},      // across tile borders on both sides
    {-10, -20, 0, 0, 50, 50},        // destination before the origin: source shifted
    {10, 10, -5, -6, 40, 40},        // source before its origin
    {250, 250, 0, 0, 100, 100},      // past the destination's right and bottom
    {0, 0, 280, 250, 100, 100},      // past the source's right and bottom
    {280, 0, 0, 0, 10, 10},          // starts on the destination's right edge: nothing
    {279, 0, 0, 0, 10, 10},          // the last column only
    {0, 270, 0, 0, 10, 10},          // starts on the bottom edge: nothing
    {0, 269, 0, 0, 10, 10},          // the last row only
    {0, 0, 300, 0, 10, 10},          // starts on the source's right edge: nothing
    {0, 0, 299, 0, 10, 10},          // the source's last column
    {-50, 0, 0, 0, 50, 10},          // ends exactly at the left edge: nothing
    {-50, 0, 0, 0, 51, 10},          // one column in
    {0, 0, 0, 0, 0, 10},             // empty
    {0, 0, 0, 0, 10, -1},            // negative
    {0, 0, 0, 0, INT_MAX, INT_MAX},  // absurd size: the whole overlap
    {INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX},
    {INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX},
    {0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {-1000000000, 0, 1000000000, 0, 5, 5},
};

template <class P>
void CheckClipping(const P& pair) {
    constexpr int kSrcW = 300, kSrcH = 260, kDstW = 280, kDstH = 270;
    typename P::SrcTile src;
    FillSource(src, kSrcW, kSrcH, pair.value);
    // Each source pixel as the copy converts it: the whole source copied in place, checked against
    // one-pixel copies on a sample.
    typename P::DstTile converted(kSrcW, kSrcH);
    ASSERT_TRUE(pair.copy(converted, 0, 0, src, 0, 0, kSrcW, kSrcH)) << pair.name;
    for (int y = 0; y < kSrcH; y += 23)
        for (int x = 0; x < kSrcW; x += 19)
            ASSERT_EQ(converted.GetPixel(x, y), Converted(pair, pair.value(x, y))) << pair.name;
    for (const TClip& c : kClips) {
        const std::string where = std::string(pair.name) + " " + std::to_string(c.dx) + "," +
                                  std::to_string(c.dy) + " from " + std::to_string(c.sx) + "," +
                                  std::to_string(c.sy) + " " + std::to_string(c.w) + "x" +
                                  std::to_string(c.h);
        typename P::DstTile dst(kDstW, kDstH);
        const bool ok = pair.copy(dst, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h);
        bool any = false;
        int wrong = 0;
        for (int y = 0; y < kDstH; ++y) {
            for (int x = 0; x < kDstW; ++x) {
                const int64_t ox = int64_t(x) - c.dx, oy = int64_t(y) - c.dy;
                const int64_t sx = ox + c.sx, sy = oy + c.sy;
                const bool inside = ox >= 0 && ox < c.w && oy >= 0 && oy < c.h && sx >= 0 &&
                                    sx < kSrcW && sy >= 0 && sy < kSrcH;
                any = any || inside;
                const uint64_t expected = inside ? converted.GetPixel(int(sx), int(sy)) : 0;
                if (dst.GetPixel(x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << where << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(ok, any) << where;
        EXPECT_EQ(wrong, 0) << where;
    }
}

TEST(CopyTiled, EveryCopyClipsAtEveryEdge) {
    using namespace neet;
    CheckClipping(Plain<CImageTile16, CImageTile16>("16<-16", CopyTiled16To16, Value16));
    CheckClipping(Plain<CImageTile16, CImageTile8>("16<-8", CopyTiled8To16, Value8));
    CheckClipping(Rect<CImageTile32, CImageTile64>("32<-64 rect", CopyTiled64To32Rect, Value64));
    CheckClipping(Plain<CImageTile64, CImageTile64>("64<-64", CopyTiled64To64, Value64));
    CheckClipping(Rect<CImageTile64, CImageTile64>("64<-64 rect", CopyTiled64To64Rect, Value64));
    CheckClipping(Plain<CImageTile64, CImageTile1>("64<-1", CopyTiled1To64, Value1));
    CheckClipping(Plain<CImageTile64, CImageTile32>("64<-32", CopyTiled32To64, Value32));
    CheckClipping(Rect<CImageTile64, CImageTile32>("64<-32 rect", CopyTiled32To64Rect, Value32));
    CheckClipping(Plain<CImageTile64, CImageTile8>("64<-8", CopyTiled8To64, Value8));
    CheckClipping(Rect<CImageTile64, CImageTile8>("64<-8 rect", CopyTiled8To64Rect, Value8));
    CheckClipping(Rect<CImageTile8, CImageTile64>("8<-64 rect", CopyTiled64To8Rect, Value64));
}

// --- What operation 0 makes of one pixel, by pair --------------------------------------------

template <class Dst, class Src, class Fn>
uint64_t CopyOne(Fn copy, uint64_t source, uint64_t background) {
    Src s(1, 1);
    Dst d(1, 1);
    s.SetPixel(0, 0, typename Src::Pixel(source));
    d.SetPixel(0, 0, typename Dst::Pixel(background));
    EXPECT_TRUE(copy(d, s));
    return d.GetPixel(0, 0);
}

TEST(CopyTiled, OperationZeroConvertsEachDepthPair) {
    using namespace neet;
    const TRect one(0, 0, 1, 1);
    auto c16x16 = [](CImageTile16& d, const CImageTile16& s) {
        return CopyTiled16To16(d, 0, 0, s, 0, 0, 1, 1);
    };
    auto c16x8 = [](CImageTile16& d, const CImageTile8& s) {
        return CopyTiled8To16(d, 0, 0, s, 0, 0, 1, 1);
    };
    auto c32x64 = [&](CImageTile32& d, const CImageTile64& s) {
        return CopyTiled64To32Rect(d, 0, 0, s, &one);
    };
    auto c64x64 = [](CImageTile64& d, const CImageTile64& s) {
        return CopyTiled64To64(d, 0, 0, s, 0, 0, 1, 1);
    };
    auto c64x1 = [](CImageTile64& d, const CImageTile1& s) {
        return CopyTiled1To64(d, 0, 0, s, 0, 0, 1, 1);
    };
    auto c64x32 = [](CImageTile64& d, const CImageTile32& s) {
        return CopyTiled32To64(d, 0, 0, s, 0, 0, 1, 1);
    };
    auto c64x8 = [](CImageTile64& d, const CImageTile8& s) {
        return CopyTiled8To64(d, 0, 0, s, 0, 0, 1, 1);
    };
    auto c8x64 = [&](CImageTile8& d, const CImageTile64& s) {
        return CopyTiled64To8Rect(d, 0, 0, s, &one);
    };
    const uint64_t red = P64(0xFFFF, 0xFFFF, 0, 0);

    EXPECT_EQ((CopyOne<CImageTile16, CImageTile16>(c16x16, 12345, 7)), 12345u);
    EXPECT_EQ((CopyOne<CImageTile16, CImageTile16>(c16x16, 0, 7)), 0u);

    EXPECT_EQ((CopyOne<CImageTile16, CImageTile8>(c16x8, 255, 0)), 65535u);
    EXPECT_EQ((CopyOne<CImageTile16, CImageTile8>(c16x8, 254, 0)), 65024u);
    EXPECT_EQ((CopyOne<CImageTile16, CImageTile8>(c16x8, 128, 0)), 32768u);
    EXPECT_EQ((CopyOne<CImageTile16, CImageTile8>(c16x8, 1, 0)), 256u);
    EXPECT_EQ((CopyOne<CImageTile16, CImageTile8>(c16x8, 0, 999)), 0u);

    EXPECT_EQ((CopyOne<CImageTile32, CImageTile64>(c32x64, P64(0xFFFF, 0x1234, 0xABCD, 0x00FF), 5)),
              0xFF12AB00u);
    EXPECT_EQ((CopyOne<CImageTile32, CImageTile64>(c32x64, P64(0x80FF, 0xFF00, 0, 0), 5)),
              0x80FF0000u);

    EXPECT_EQ((CopyOne<CImageTile64, CImageTile64>(c64x64, P64(1, 2, 3, 4), red)), P64(1, 2, 3, 4));

    EXPECT_EQ((CopyOne<CImageTile64, CImageTile1>(c64x1, 1, 0)), kBlack64);
    EXPECT_EQ((CopyOne<CImageTile64, CImageTile1>(c64x1, 1, red)), kBlack64);
    EXPECT_EQ((CopyOne<CImageTile64, CImageTile1>(c64x1, 0, red)), red);

    // 255 becomes 65280, not 65535: opaque stays short of full alpha.
    EXPECT_EQ((CopyOne<CImageTile64, CImageTile32>(c64x32, 0xFF804020u, 0)),
              P64(0xFF00, 0x8000, 0x4000, 0x2000));
    EXPECT_EQ((CopyOne<CImageTile64, CImageTile32>(c64x32, 0xFFFFFFFFu, 0)),
              P64(0xFF00, 0xFF00, 0xFF00, 0xFF00));

    EXPECT_EQ((CopyOne<CImageTile64, CImageTile8>(c64x8, 255, 0)), kBlack64);
    EXPECT_EQ((CopyOne<CImageTile64, CImageTile8>(c64x8, 255, red)), kBlack64);
    EXPECT_EQ((CopyOne<CImageTile64, CImageTile8>(c64x8, 0, red)), red);
    const uint64_t half = CopyOne<CImageTile64, CImageTile8>(c64x8, 128, 0);
    EXPECT_EQ(half & 0x0000FFFFFFFFFFFFull, 0u);  // black
    EXPECT_GT(half >> 48, 0x7F00u);
    EXPECT_LT(half >> 48, 0x8100u);

    EXPECT_EQ((CopyOne<CImageTile8, CImageTile64>(c8x64, P64(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), 9)),
              0u);
    EXPECT_EQ((CopyOne<CImageTile8, CImageTile64>(c8x64, kBlack64, 0)), 255u);
    EXPECT_EQ((CopyOne<CImageTile8, CImageTile64>(c8x64, 0, 9)), 0u);
    // Half-transparent black: t = 32768 x 65535 + 1, ink (t + (t >> 16)) >> 16 = 32768.
    EXPECT_EQ((CopyOne<CImageTile8, CImageTile64>(c8x64, P64(0x8000, 0, 0, 0), 0)), 128u);
    // Opaque mid grey: luma 32768, ink 32767.
    EXPECT_EQ((CopyOne<CImageTile8, CImageTile64>(c8x64, P64(0xFFFF, 0x8000, 0x8000, 0x8000), 0)),
              127u);
}

// --- Arguments the copies refuse --------------------------------------------------------------

TEST(CopyTiled, NullRectangleAndOneImageAsBothEndsAreRefused) {
    CImageTile64 a(200, 200), b(200, 200);
    a.SetPixel(3, 3, kBlack64);
    b.SetPixel(3, 3, P64(1, 1, 1, 1));
    CImageTile8 d8(200, 200);
    CImageTile32 d32(200, 200);
    EXPECT_FALSE(neet::CopyTiled64To64Rect(b, 0, 0, a, nullptr));
    EXPECT_FALSE(neet::CopyTiled64To32Rect(d32, 0, 0, a, nullptr));
    EXPECT_FALSE(neet::CopyTiled64To8Rect(d8, 0, 0, a, nullptr));
    CImageTile32 s32(10, 10);
    CImageTile8 s8(10, 10);
    EXPECT_FALSE(neet::CopyTiled32To64Rect(b, 0, 0, s32, nullptr));
    EXPECT_FALSE(neet::CopyTiled8To64Rect(b, 0, 0, s8, nullptr));
    EXPECT_EQ(b.GetPixel(3, 3), P64(1, 1, 1, 1));
    EXPECT_EQ(d8.CountAllocatedTiles() + d32.CountAllocatedTiles(), 0);

    // Copying an image onto itself would read rows already written.
    EXPECT_FALSE(neet::CopyTiled64To64(a, 1, 1, a, 0, 0, 100, 100));
    EXPECT_EQ(a.GetPixel(4, 4), 0u);
    CImageTile16 c16(10, 10);
    EXPECT_FALSE(neet::CopyTiled16To16(c16, 0, 0, c16, 0, 0, 10, 10));
}

// The Rect forms read the rectangle from the source and put its corner at (dx, dy).
TEST(CopyTiled, RectFormsTakeTheSourceRectangleToTheOffset) {
    CImageTile8 src(300, 300);
    src.SetPixel(130, 140, 255);
    src.SetPixel(129, 140, 200);  // left of the rectangle
    CImageTile64 dst(300, 300);
    const TRect r(130, 140, 20, 20);
    ASSERT_TRUE(neet::CopyTiled8To64Rect(dst, 2, 3, src, &r));
    EXPECT_EQ(dst.GetPixel(2, 3), kBlack64);
    EXPECT_EQ(dst.GetPixel(1, 3), 0u);
    EXPECT_EQ(dst.CountAllocatedTiles(), 1);
}

// An empty source row copies nothing into empty destination tiles; a uniform source tile copies
// its value.
TEST(CopyTiled, EmptyAndUniformSourceTiles) {
    CImageTile16 src(384, 256), dst(384, 256);
    src.SetTileValue(1, 0, 4000);
    ASSERT_TRUE(neet::CopyTiled16To16(dst, 0, 0, src, 0, 0, 384, 256));
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);
    EXPECT_FALSE(dst.IsTileAllocated(0, 0));
    EXPECT_FALSE(dst.IsTileAllocated(2, 1));
    for (const auto& p : {std::pair<int, int>{128, 0}, {255, 127}, {200, 64}})
        EXPECT_EQ(dst.GetPixel(p.first, p.second), 4000u);
    EXPECT_EQ(dst.GetPixel(256, 0), 0u);
}

// The list is forwarded: a full mask value empties a 32-bit source pixel's alpha, 0 leaves it.
TEST(CopyTiled, MaskListReachesTheRowCompositor) {
    CImageTile32 src(4, 1);
    for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, 0xFF804020u);
    CImageTile16 mask(4, 1);
    mask.SetPixel(1, 0, 65535);
    mask.SetPixel(2, 0, 32768);
    const TCompositeMaskList masks = {TCompositeMask{&mask, 0, 0}};
    CImageTile64 dst(4, 1);
    ASSERT_TRUE(neet::CopyTiled32To64(dst, 0, 0, src, 0, 0, 4, 1, &masks));
    EXPECT_EQ(dst.GetPixel(0, 0) >> 48, 0xFF00u);
    EXPECT_EQ(dst.GetPixel(1, 0) >> 48, 0u);
    EXPECT_EQ(dst.GetPixel(2, 0) >> 48, 127u * 256u);  // 255 less the 8-bit product 128 of 255
}

// Every allocation of a copy into a fresh destination, failed in turn: reported, and every
// pixel is either copied or left as it was (the rows whose tile was missing).
TEST(CopyTiled, FailedAllocationsAreReported) {
    CImageTile8 src;
    FillSource(src, 300, 260, Value8);
    CImageTile64 reference(300, 260);
    ASSERT_TRUE(neet::CopyTiled8To64(reference, 0, 0, src, 0, 0, 300, 260));
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        CImageTile64 dst(300, 260);
        neet::ArmAllocationFailure(n);
        const bool ok = neet::CopyTiled8To64(dst, 0, 0, src, 0, 0, 300, 260);
        const bool fired = neet::AllocationFailureFired();
        neet::DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        ++failures;
        EXPECT_FALSE(ok) << "n=" << n;
        int copied = 0;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 300; ++x) {
                const uint64_t p = dst.GetPixel(x, y);
                ASSERT_TRUE(p == 0 || p == reference.GetPixel(x, y)) << "n=" << n;
                copied += p != 0;
            }
        EXPECT_LT(copied, 300 * 260) << "n=" << n;
        ASSERT_LT(n, 100);
    }
    EXPECT_GT(failures, 6);  // the row buffers and all six destination tiles
}

// --- Polygon lists ------------------------------------------------------------------------------

std::vector<uint32_t> PlainPixels(const CImage32& img) {
    std::vector<uint32_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(neet::GetPixel(img, x, y));
    return out;
}

CImage32 Blank(int w, int h) {
    CImage32 img;
    img.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) neet::SetPixel(img, x, y, 0xFFFFFFFFu);
    return img;
}

std::vector<TPoint2> Square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// One polygon fills exactly as the single-polygon fill does, aliased and anti-aliased, inside
// and across the image's edges.
TEST(FillPolygonsImage, OnePolygonMatchesTheSinglePolygonFill) {
    const std::vector<std::vector<TPoint2>> shapes = {
        Square(3, 4, 10),
        {{2.5, 1.25}, {30.75, 8.5}, {12.2, 27.9}},
        {{-10, -5}, {50, 10}, {20, 60}},       // over the top-left and the bottom
        {{5, 5}, {35, 5}, {5, 35}, {35, 35}},  // a bow tie
    };
    for (const bool aa : {false, true}) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            neet::CPolygonFiller filler(aa);
            CImage32 expected = Blank(40, 32);
            CImage32 actual = Blank(40, 32);
            filler.FillImage(&expected, shapes[i], 0xFF102030u, 200);
            EXPECT_TRUE(neet::FillPolygonsImage(filler, &actual, {shapes[i]}, 0xFF102030u, 200));
            EXPECT_EQ(PlainPixels(actual), PlainPixels(expected)) << "shape " << i << " aa " << aa;
        }
    }
}

TEST(FillPolygonsImage, PolygonsFormOneShapeUnderTheFillersRule) {
    const std::vector<std::vector<TPoint2>> two = {Square(2, 2, 10), Square(6, 6, 10)};
    neet::CPolygonFiller evenOdd;
    CImage32 a = Blank(20, 20);
    ASSERT_TRUE(neet::FillPolygonsImage(evenOdd, &a, two, 0xFF000000u, 255));
    EXPECT_EQ(neet::GetPixel(a, 3, 3), 0xFF000000u);
    EXPECT_EQ(neet::GetPixel(a, 8, 8), 0xFFFFFFFFu);  // inside both: even
    EXPECT_EQ(neet::GetPixel(a, 14, 14), 0xFF000000u);

    neet::CPolygonFiller nonZero;
    nonZero.SetNonZero();
    CImage32 b = Blank(20, 20);
    ASSERT_TRUE(neet::FillPolygonsImage(nonZero, &b, two, 0xFF000000u, 255));
    EXPECT_EQ(neet::GetPixel(b, 8, 8), 0xFF000000u);
}

TEST(FillPolygonsImage, ShortAndOutsidePolygonsDrawNothing) {
    neet::CPolygonFiller filler;
    CImage32 img = Blank(20, 20);
    const std::vector<uint32_t> blank = PlainPixels(img);
    // Two points only: ignored, yet the filler runs and reports.
    EXPECT_TRUE(neet::FillPolygonsImage(filler, &img, {{{1, 1}, {15, 15}}}, 0xFF000000u, 255));
    EXPECT_TRUE(neet::FillPolygonsImage(filler, &img, {}, 0xFF000000u, 255));
    // Wholly above, below, left of and right of the image.
    for (const auto& shape : {Square(2, -30, 10), Square(2, 25, 10), Square(-30, 2, 10),
                              Square(25, 2, 10), Square(2, 20, 5)})
        neet::FillPolygonsImage(filler, &img, {shape}, 0xFF000000u, 255);
    EXPECT_EQ(PlainPixels(img), blank);

    // An outside polygon does not stop the others.
    ASSERT_TRUE(neet::FillPolygonsImage(
        filler, &img, {Square(2, -30, 10), {{1, 1}}, Square(4, 4, 4)}, 0xFF000000u, 255));
    EXPECT_EQ(neet::GetPixel(img, 5, 5), 0xFF000000u);
}

TEST(FillPolygonsImage, BadInputIsRefusedOrClipped) {
    neet::CPolygonFiller filler;
    EXPECT_FALSE(neet::FillPolygonsImage(filler, nullptr, {Square(1, 1, 5)}, 0xFF000000u, 255));

    CImage32 img = Blank(20, 20);
    const std::vector<uint32_t> blank = PlainPixels(img);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, inf, -inf}) {
        EXPECT_FALSE(neet::FillPolygonsImage(
            filler, &img, {Square(1, 1, 5), {{1, 1}, {bad, 3}, {5, 9}}}, 0xFF000000u, 255));
        EXPECT_FALSE(
            neet::FillPolygonsImage(filler, &img, {{{1, 1}, {7, bad}, {5, 9}}}, 0xFF000000u, 255));
    }
    EXPECT_EQ(PlainPixels(img), blank);

    // Coordinates near the double range: clipped to the image, no hang.
    ASSERT_TRUE(neet::FillPolygonsImage(
        filler, &img, {{{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}}},
        0xFF000000u, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(neet::GetPixel(img, x, y), 0xFF000000u);
}

}  // namespace copy_blit_test
