// The texture fill kernels: the mapping's exact steps, repetition and single placement, the
// mask's coverage and offset, the transparency lock, ink from colour, the 1-bit cut at 128 and
// its dither, the rectangle's tiles, and refusals that leave the target as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "image/pixel/blend.h"
#include "image/plain/pixel_access.h"
#include "image/raster/halftone.h"
#include "image/raster/texture_fill.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace texture_fill_test {

constexpr double kPi = 3.14159265358979323846;

const CDitherSettings& Threshold() {
    static CDitherSettings d;
    d.SetMode(kDitherThreshold);
    return d;
}

// Holds the repeated texture's rows at one instruction-set level for a scope.
struct TFillLevel {
    explicit TFillLevel(int level) : ok(SetTextureFillCpuLevel(level)) {}
    ~TFillLevel() { SetTextureFillCpuLevel(-1); }
    bool ok;
};

// Random texels: a band of opaque rows, one of clear ones (colour kept), one of part alphas, so
// that bilinear samples mix every kind of neighbour.
void PaintMixedTexture(CImageTile32& texture, uint32_t seed, bool opaque) {
    for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint32_t p = seed >> 4;
            const int band = (y * 7 + x / 5) % 6;
            if (opaque || band < 3)
                p |= 0xFF000000u;
            else if (band == 3)
                p &= 0x00FFFFFFu;
            else
                p = (p & 0x00FFFFFFu) | uint32_t(1 + (seed >> 24) % 254) << 24;
            texture.SetPixel(x, y, p);
        }
}

// A 4 x 4 opaque colour texture whose pixel (x, y) is 0xFF0000xy-like: distinct per texel.
struct TTexture4 : CImageTile32 {
    TTexture4() : CImageTile32(4, 4) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(x, y, 0xFF000000u | uint32_t(x << 8 | y << 16 | 7));
    }
};

TEST(TextureFill, MappingSteps) {
    struct TCase {
        const char* name;
        double angle, scale;
        int32_t dux, dvx, duy, dvy;
    };
    const std::vector<TCase> cases = {
        {"identity", 0.0, 1.0, 65536, 0, 0, 65536},
        {"quarter turn", kPi / 2, 1.0, 0, -65536, 65536, 0},
        {"scale 2", 0.0, 2.0, 32768, 0, 0, 32768},
        {"scale 0.5", 0.0, 0.5, 131072, 0, 0, 131072},
    };
    for (const TCase& c : cases) {
        TTextureFillParam p;
        p.angle = c.angle;
        p.scale = c.scale;
        TTextureMapping m;
        ASSERT_TRUE(ComputeTextureMapping(p, 4, 6, m)) << c.name;
        EXPECT_EQ(m.dux, c.dux) << c.name;
        EXPECT_EQ(m.dvx, c.dvx) << c.name;
        EXPECT_EQ(m.duy, c.duy) << c.name;
        EXPECT_EQ(m.dvy, c.dvy) << c.name;
        EXPECT_EQ(m.u0, 2 * 65536) << c.name;  // the texture's centre at the origin
        EXPECT_EQ(m.v0, 3 * 65536) << c.name;
    }
    // Shift and pivot.
    TTextureFillParam p;
    p.shiftX = 3;
    p.shiftY = -2;
    p.pivotX = 1;
    TTextureMapping m;
    ASSERT_TRUE(ComputeTextureMapping(p, 4, 4, m));
    EXPECT_EQ(m.sx, 3);
    EXPECT_EQ(m.sy, -2);
    EXPECT_EQ(m.u0, 1 * 65536);
}

TEST(TextureFill, BadSettingsAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> bad = {
        {0.0, 0.0}, {-1.0, 0.0}, {nan, 0.0}, {inf, 0.0}, {1.0, nan}, {1.0, inf}, {1e-12, 0.0}};
    for (const auto& b : bad) {
        TTextureFillParam p;
        p.scale = b.first;
        p.angle = b.second;
        TTextureMapping m;
        EXPECT_FALSE(ComputeTextureMapping(p, 4, 4, m)) << b.first << " " << b.second;
        CImageTile32 target(128, 128);
        EXPECT_FALSE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr,
                                  TTexture4(), p, Threshold()));
        EXPECT_FALSE(target.HasContent());
    }
    // Not exactly one target; an empty texture.
    CImageTile32 a(128, 128);
    CImageTile8 b(128, 128);
    const TTextureFillParam p;
    EXPECT_FALSE(
        TextureFill8(&a, &b, nullptr, TRect(0, 0, 128, 128), nullptr, TTexture4(), p, Threshold()));
    EXPECT_FALSE(TextureFill8(nullptr, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr,
                              TTexture4(), p, Threshold()));
    CImageTile32 empty;
    EXPECT_FALSE(
        TextureFill8(&a, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr, empty, p, Threshold()));
    EXPECT_FALSE(a.HasContent());
    EXPECT_FALSE(b.HasContent());
}

TEST(TextureFill, RepeatsOrPlacesOnce) {
    const TTexture4 texture;
    for (const bool wrap : {true, false}) {
        CImageTile32 target(128, 128);
        TTextureFillParam p;
        p.wrap = wrap;
        ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr, texture,
                                 p, Threshold()));
        int wrong = 0, changed = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const bool inside = wrap || (x < 2 && y < 2);
                const uint32_t want = inside ? texture.GetPixel((x + 2) % 4, (y + 2) % 4) : 0;
                wrong += target.GetPixel(x, y) != want;
                changed += target.GetPixel(x, y) != 0;
            }
        EXPECT_EQ(wrong, 0) << wrap;
        EXPECT_EQ(changed, wrap ? 128 * 128 : 4) << wrap;
    }
}

TEST(TextureFill, ScaleTwoCoversTwoByTwo) {
    CImageTile32 target(128, 128);
    TTextureFillParam p;
    p.scale = 2.0;
    const TTexture4 texture;
    ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr, texture, p,
                             Threshold()));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(target.GetPixel(x, y), texture.GetPixel((x / 2 + 2) % 4, (y / 2 + 2) % 4));
}

TEST(TextureFill, MaskCoverageAndOffset) {
    CImageTile8 ink(2, 2);
    ink.FillRect(0, 0, 2, 2, 255);
    CImageTile8 mask(300, 300);
    mask.SetPixel(10, 10, 128);
    mask.SetPixel(11, 10, 255);
    // The layer sits 5 right of the mask's origin: layer pixel (5, 10) meets mask (10, 10).
    TTextureFillParam p;
    p.maskOffsetX = 5;
    CImageTile8 target(256, 256);
    target.SetPixel(200, 200, 9);
    ASSERT_TRUE(TextureFill64(nullptr, &target, nullptr, TRect(0, 0, 256, 256), &mask, ink, p,
                              Threshold()));
    EXPECT_EQ(target.GetPixel(5, 10), 128);  // half coverage of 255 ink
    EXPECT_EQ(target.GetPixel(6, 10), 255);
    EXPECT_EQ(target.GetPixel(10, 10), 0);  // mask 0 there
    EXPECT_EQ(target.GetPixel(200, 200), 9);
    // Past the mask's edge (x + 5 >= 300): unchanged.
    CImageTile8 full(300, 300);
    full.FillRect(0, 0, 300, 300, 255);
    CImageTile8 wide(400, 10);
    ASSERT_TRUE(
        TextureFill64(nullptr, &wide, nullptr, TRect(0, 0, 400, 10), &full, ink, p, Threshold()));
    EXPECT_EQ(wide.GetPixel(294, 5), 255);
    EXPECT_EQ(wide.GetPixel(295, 5), 0);
}

// Offsets at the ends of the int range put every pixel outside the mask: nothing changes and
// no coordinate overflows on the way.
TEST(TextureFill, ExtremeMaskOffsetsMissTheMask) {
    CImageTile8 ink(2, 2);
    ink.FillRect(0, 0, 2, 2, 255);
    CImageTile8 mask(300, 300);
    mask.FillRect(0, 0, 300, 300, 255);
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    const int offsets[][2] = {{big, 0}, {0, big}, {small, 0}, {0, small}, {big, small}};
    for (const auto& o : offsets) {
        TTextureFillParam p;
        p.maskOffsetX = o[0];
        p.maskOffsetY = o[1];
        CImageTile8 target(256, 256);
        ASSERT_TRUE(TextureFill64(nullptr, &target, nullptr, TRect(0, 0, 256, 256), &mask, ink, p,
                                  Threshold()));
        EXPECT_TRUE(target.GetContentBounds().IsEmpty()) << o[0] << "," << o[1];
    }
}

TEST(TextureFill, TransparencyLockKeepsAlpha) {
    CImageTile32 white(1, 1);
    white.SetPixel(0, 0, 0xFFFFFFFF);
    for (const bool lock : {false, true}) {
        CImageTile32 target(128, 128);
        target.SetPixel(0, 0, 0xFF000000);  // opaque black; the rest transparent
        TTextureFillParam p;
        p.protectAlpha = lock;
        ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr, white,
                                 p, Threshold()));
        EXPECT_EQ(target.GetPixel(0, 0), 0xFFFFFFFFu) << lock;
        EXPECT_EQ(target.GetPixel(50, 50) >> 24, lock ? 0u : 255u) << lock;
    }
}

TEST(TextureFill, ColourOnInkLayersGivesDarkness) {
    struct TCase {
        uint32_t texel;
        bool binarize;
        int expected;
    };
    const std::vector<TCase> cases = {
        {0xFFFFFFFF, false, 0},  {0xFF000000, false, 255}, {0xFF808080, false, 127},
        {0xFF808080, true, 0},   {0xFF7F7F7F, true, 255},  {0x80000000, false, 128},
        {0x80000000, true, 255}, {0x7F000000, true, 0},
    };
    for (const TCase& c : cases) {
        CImageTile32 texture(1, 1);
        texture.SetPixel(0, 0, c.texel);
        CImageTile8 target(128, 128);
        TTextureFillParam p;
        p.binarize = c.binarize;
        ASSERT_TRUE(TextureFill8(nullptr, &target, nullptr, TRect(0, 0, 128, 128), nullptr, texture,
                                 p, Threshold()));
        EXPECT_EQ(target.GetPixel(3, 3), c.expected) << std::hex << c.texel << " " << c.binarize;
    }
}

TEST(TextureFill, OneBitCutsAtCoverage128) {
    CImageTile32 black(1, 1);
    black.SetPixel(0, 0, 0xFF000000);
    CImageTile32 white(1, 1);
    white.SetPixel(0, 0, 0xFFFFFFFF);
    CImageTile8 mask(128, 128);
    mask.SetPixel(0, 0, 127);
    mask.SetPixel(1, 0, 128);
    mask.SetPixel(2, 0, 255);
    CImageTile1 target(128, 128);
    const TTextureFillParam p;
    ASSERT_TRUE(TextureFill8(nullptr, nullptr, &target, TRect(0, 0, 128, 128), &mask, black, p,
                             Threshold()));
    EXPECT_EQ(target.GetPixel(0, 0), 0);
    EXPECT_EQ(target.GetPixel(1, 0), 1);
    EXPECT_EQ(target.GetPixel(2, 0), 1);
    // White clears set bits where the coverage reaches 128.
    ASSERT_TRUE(TextureFill8(nullptr, nullptr, &target, TRect(0, 0, 128, 128), &mask, white, p,
                             Threshold()));
    EXPECT_EQ(target.GetPixel(1, 0), 0);
    // Ink and pattern textures only set bits.
    CImageTile1 pattern(1, 1);
    pattern.SetPixel(0, 0, 1);
    CImageTile1 one(128, 128);
    ASSERT_TRUE(TextureFill32(nullptr, nullptr, &one, TRect(0, 0, 128, 128), &mask, pattern, p,
                              Threshold()));
    EXPECT_EQ(one.GetPixel(0, 0), 0);
    EXPECT_EQ(one.GetPixel(1, 0), 1);
    EXPECT_EQ(one.GetPixel(5, 5), 0);
}

TEST(TextureFill, OnlyTheRectanglesTilesChange) {
    CImageTile8 ink(1, 1);
    ink.SetPixel(0, 0, 255);
    CImageTile8 target(384, 256);
    const TTextureFillParam p;
    // A rectangle inside tile (1, 0): that whole tile fills, no other.
    ASSERT_TRUE(TextureFill64(nullptr, &target, nullptr, TRect(130, 5, 10, 10), nullptr, ink, p,
                              Threshold()));
    EXPECT_EQ(target.GetContentBounds(), TRect(128, 0, 128, 128));
    // A rectangle off the image changes nothing.
    CImageTile8 other(384, 256);
    EXPECT_TRUE(TextureFill64(nullptr, &other, nullptr, TRect(1000, 1000, 10, 10), nullptr, ink, p,
                              Threshold()));
    EXPECT_FALSE(other.HasContent());
}

TEST(TextureFill, OpacityScalesCoverage) {
    CImageTile1 pattern(1, 1);
    pattern.SetPixel(0, 0, 1);
    CImageTile8 target(128, 128);
    TTextureFillParam p;
    p.opacity = 100;
    ASSERT_TRUE(TextureFill32(nullptr, &target, nullptr, TRect(0, 0, 128, 128), nullptr, pattern, p,
                              Threshold()));
    EXPECT_EQ(target.GetPixel(7, 7), 100);
    p.opacity = 1000;  // held to 255
    ASSERT_TRUE(TextureFill32(nullptr, &target, nullptr, TRect(0, 0, 128, 128), nullptr, pattern, p,
                              Threshold()));
    EXPECT_EQ(target.GetPixel(7, 7), 255);
}

TEST(TextureFill, HueShiftSmallCopyAndLargePerPixelAgree) {
    // 255 x 255 pixels stay under the copy limit, 256 x 256 reach it and shift per pixel.
    for (const int side : {255, 256}) {
        CImageTile32 red(side, side);
        red.FillRect(0, 0, side, side, 0xFFFF0000u);
        CImageTile32 copy;
        TTextureFillParam third;
        third.hueShift = 120.0;
        EXPECT_EQ(MakeHueShiftedTexture(red, third, copy), side == 255);
        for (const double shift : {120.0, -240.0, 480.0}) {
            CImageTile32 target(128, 128);
            TTextureFillParam p;
            p.hueShift = shift;
            ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr, red,
                                     p, Threshold()));
            EXPECT_EQ(target.GetPixel(9, 9), 0xFF00FF00u) << side << " " << shift;
        }
    }
    TTextureFillParam nan;
    nan.hueShift = std::numeric_limits<double>::quiet_NaN();
    TTextureMapping m;
    EXPECT_FALSE(ComputeTextureMapping(nan, 4, 4, m));
}

TEST(TextureFill, LuminanceToAlphaPaintsBlackByDarkness) {
    struct TCase {
        uint32_t texel;
        uint32_t expected;
    };
    const std::vector<TCase> cases = {
        {0xFF000000, 0xFF000000}, {0xFFFFFFFF, 0}, {0xFF808080, 0x7F000000}, {0x00000000, 0}};
    for (const TCase& c : cases) {
        CImageTile32 texture(1, 1);
        texture.SetPixel(0, 0, c.texel);
        CImageTile32 target(128, 128);
        TTextureFillParam p;
        p.luminanceToAlpha = true;
        ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, 128, 128), nullptr, texture,
                                 p, Threshold()));
        EXPECT_EQ(target.GetPixel(4, 4), c.expected) << std::hex << c.texel;
    }
}

// The tiles are filled on the pool: one thread and many give the same bytes, for every target
// depth, turned and bilinear, under a soft mask.
TEST(TextureFill, ThreadsGiveTheSerialResult) {
    CImageTile32 texture(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            texture.SetPixel(x, y,
                             uint32_t((x * 7 + y * 13) % 256) << 24 | uint32_t(x * 977 + y * 31));
    CImageTile8 mask(520, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 520; ++x) mask.SetPixel(x, y, uint8_t((x + 3 * y) & 255));
    TTextureFillParam p;
    p.angle = 0.7;
    p.scale = 1.3;
    p.bilinear = true;
    p.hueShift = 25;
    const TRect rect(5, 9, 500, 280);
    auto run = [&](bool threads, CImageTile32& t32, CImageTile8& t8, CImageTile1& t1) {
        SetMultiThreaded(threads);
        t32.Resize(520, 300);
        t8.Resize(520, 300);
        t1.Resize(520, 300);
        ASSERT_TRUE(TextureFill8(&t32, nullptr, nullptr, rect, &mask, texture, p, Threshold()));
        ASSERT_TRUE(TextureFill8(nullptr, &t8, nullptr, rect, &mask, texture, p, Threshold()));
        ASSERT_TRUE(TextureFill8(nullptr, nullptr, &t1, rect, &mask, texture, p, Threshold()));
    };
    CImageTile32 a32, b32;
    CImageTile8 a8, b8;
    CImageTile1 a1, b1;
    run(false, a32, a8, a1);
    run(true, b32, b8, b1);
    SetMultiThreaded(true);
    int changed = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 520; ++x) {
            ASSERT_EQ(a32.GetPixel(x, y), b32.GetPixel(x, y)) << x << "," << y;
            ASSERT_EQ(a8.GetPixel(x, y), b8.GetPixel(x, y)) << x << "," << y;
            ASSERT_EQ(a1.GetPixel(x, y), b1.GetPixel(x, y)) << x << "," << y;
            changed += a32.GetPixel(x, y) != 0;
        }
    EXPECT_GT(changed, 100000);
}

// Counts its calls and never asks to stop.
int g_progressCalls = 0;
bool CountProgress(TProgressInfo*) {
    ++g_progressCalls;
    return true;
}

// The three targets of one depth's fill.
struct TTargets {
    CImageTile32 t32;
    CImageTile8 t8;
    CImageTile1 t1;

    uint32_t Get(int depth, int x, int y) const {
        return depth == 32  ? t32.GetPixel(x, y)
               : depth == 8 ? t8.GetPixel(x, y)
                            : t1.GetPixel(x, y);
    }
};

// The pool takes tiles from a shared queue without a progress callback and in runs of several
// tiles with one; both give the calling thread's bytes for every target depth: a 512 x 512
// texture read from its flat copy (the plain fill) and through its tiles under a soft mask, on
// more tiles than runs, so that runs hold one or two tiles each. The target's tiles are there
// already or made by the fill, which sets them to their fill first: of 0, or of a colour the
// texture is laid over (a layer of one colour keeps only its fill).
TEST(TextureFill, EveryWayOfRunningTheTilesGivesTheSerialResult) {
    CImageTile32 texture(512, 512);
    PaintMixedTexture(texture, 11, false);
    constexpr int kW = 700, kH = 400;  // 6 x 4 tiles; 2 threads make 16 runs
    CImageTile8 mask(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) mask.SetPixel(x, y, uint8_t((x * 3 + y) & 255));
    struct TWay {
        const char* name;
        bool threaded, progress;
    };
    const TWay ways[] = {{"serial", false, false}, {"queue", true, false}, {"runs", true, true}};
    enum TBack { kNone, kFillOnly, kPainted };
    const uint32_t back32 = 0x80336699u;
    const uint8_t back8 = 90, back1 = 1;
    for (const bool masked : {false, true}) {
        TTextureFillParam p;
        p.angle = 0.5;
        p.bilinear = true;
        auto run = [&](const TWay& way, TBack back, int depth, TTargets& t) {
            t.t32.Resize(kW, kH);
            t.t8.Resize(kW, kH);
            t.t1.Resize(kW, kH);
            if (back == kFillOnly) {
                t.t32.Clear(back32);
                t.t8.Clear(back8);
                t.t1.Clear(back1);
            } else if (back == kPainted) {
                t.t32.FillRect(0, 0, kW, kH, back32);
                t.t8.FillRect(0, 0, kW, kH, back8);
                t.t1.FillRect(0, 0, kW, kH, back1);
            }
            SetMultiThreaded(way.threaded);
            SetThreadCount(2);
            p.progress = way.progress ? &CountProgress : nullptr;
            const bool ok =
                TextureFill8(depth == 32 ? &t.t32 : nullptr, depth == 8 ? &t.t8 : nullptr,
                             depth == 1 ? &t.t1 : nullptr, TRect(3, 1, kW - 5, kH - 2),
                             masked ? &mask : nullptr, texture, p, Threshold());
            SetMultiThreaded(true);
            SetThreadCount(0);
            return ok;
        };
        for (const int depth : {32, 8, 1}) {
            for (const TBack back : {kNone, kFillOnly}) {
                // The reference: on the calling thread, over tiles that are all there already.
                TTargets want;
                ASSERT_TRUE(run(ways[0], back == kNone ? kNone : kPainted, depth, want));
                for (const TWay& way : ways) {
                    SCOPED_TRACE(std::string(way.name) + (masked ? " masked " : " ") +
                                 std::to_string(depth) + "-bit, background " +
                                 std::to_string(int(back)));
                    const int64_t sent = IndexQueueWorkersSent();
                    TTargets got;
                    ASSERT_TRUE(run(way, back, depth, got));
                    // Only the queue sends workers of its own; the runs go through the rounds.
                    if (way.threaded && !way.progress)
                        EXPECT_GT(IndexQueueWorkersSent(), sent);
                    else
                        EXPECT_EQ(IndexQueueWorkersSent(), sent);
                    int differing = 0, painted = 0, outside = 0, outsideChanged = 0;
                    const uint32_t background = back == kNone ? 0u
                                                : depth == 32 ? back32
                                                : depth == 8  ? back8
                                                              : back1;
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) {
                            const uint32_t v = got.Get(depth, x, y);
                            differing += v != want.Get(depth, x, y);
                            painted += v != background;
                            // Where the mask is 0 nothing is laid.
                            if (masked && mask.GetPixel(x, y) == 0) {
                                ++outside;
                                outsideChanged += v != background;
                            }
                        }
                    EXPECT_EQ(differing, 0);
                    EXPECT_GT(painted, kW * kH / 20);
                    EXPECT_EQ(outside > 0, masked);
                    EXPECT_EQ(outsideChanged, 0);
                }
            }
        }
    }
}

// Repeated fills walk the texture row by row without dividing; every pixel must still be the
// texel the mapping names, sampled at its own position: odd texture sizes, turns either way,
// shifts far outside the texture, and a scale so small that one step passes several periods.
TEST(TextureFill, RepeatedWalksReadTheTexelsTheMappingNames) {
    struct TCase {
        int w, h;
        double angleDegrees, scale;
        int shiftX, shiftY;
        bool bilinear;
    };
    const TCase cases[] = {
        {37, 23, 30.0, 1.0, 0, 0, true},
        {37, 23, -200.0, 3.7, 100000, -70000, true},
        {300, 130, 117.0, 0.8, -333, 12, true},
        {37, 23, 10.0, 0.01, 5, 5, true},
        {37, 23, -45.0, 1.3, -100000, 30000, false},
        {300, 130, 0.0, 1.0, 64, -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " angle " +
                     std::to_string(c.angleDegrees) + " scale " + std::to_string(c.scale));
        CImageTile32 texture(c.w, c.h);
        uint32_t seed = 99;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                texture.SetPixel(x, y, 0xFF000000u | (seed >> 8));
            }
        TTextureFillParam p;
        p.angle = c.angleDegrees * kPi / 180.0;
        p.scale = c.scale;
        p.shiftX = c.shiftX;
        p.shiftY = c.shiftY;
        p.bilinear = c.bilinear;
        TTextureMapping m;
        ASSERT_TRUE(ComputeTextureMapping(p, c.w, c.h, m));
        constexpr int kW = 300, kH = 200;
        CImageTile32 target(kW, kH);
        ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, TRect(0, 0, kW, kH), nullptr, texture,
                                 p, Threshold()));
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int64_t u = int64_t(m.u0) + int64_t(y) * m.duy + int64_t(x) * m.dux;
                const int64_t v = int64_t(m.v0) + int64_t(y) * m.dvy + int64_t(x) * m.dvx;
                uint32_t want = 0;
                if (c.bilinear)
                    texture.SampleBilinearWrap(u + int64_t(m.sx) * 65536, v + int64_t(m.sy) * 65536,
                                               want);
                else
                    want =
                        texture.SampleWrap(((u >> 16) + m.sx) * 65536, ((v >> 16) + m.sy) * 65536);
                wrong += target.GetPixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Every pixel of a repeated colour fill against the wrapping samplers read pixel by pixel and
// painted by the pixel writer, at every instruction-set level: textures from 1 x 1 to 512 x 512
// (tile seams inside, odd sides), clear and part-clear texels over a part-clear background,
// turns, scales far below and above 1, shifts beyond the texture, a soft mask at an offset
// (with an unallocated mask tile of a grey fill), and a texture too large for the area, read
// from its tiles.
TEST(TextureFill, RepeatedColourFillsGiveTheSampledTexelsAtEveryLevel) {
    struct TCase {
        int w, h;
        double angleDegrees, scale;
        int shiftX, shiftY;
        bool bilinear, opaque, masked;
        TRect rect;
    };
    const TRect whole(0, 0, 640, 520);
    const TCase cases[] = {
        {512, 512, 30.0, 1.0, 0, 0, true, true, false, whole},
        {512, 512, 30.0, 1.0, 0, 0, true, false, false, whole},
        {1, 1, 17.0, 1.0, 0, 0, true, false, false, whole},
        {1, 7, -63.0, 0.7, 3, -9, true, true, false, whole},
        {37, 23, 200.0, 3.7, 100000, -70000, true, false, true, whole},
        {129, 130, -91.0, 0.05, -333, 12, true, false, false, whole},
        {300, 2, 45.0, 2.0, 0, 1, true, false, true, whole},
        {129, 130, 12.0, 1.0, 7, 7, false, false, true, whole},
        {1100, 1000, 33.0, 1.1, 5, 5, true, false, true, TRect(3, 5, 200, 100)},
    };
    CImageTile8 mask(700, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 700; ++x)
            if (x < 256 || x >= 384 || y < 128 || y >= 256)
                mask.SetPixel(x, y, uint8_t((x * 3 + y * 5) % 256));
    mask.SetTileValue(2, 1, 128);
    ASSERT_FALSE(mask.IsTileAllocated(2, 1));
    const int maskDx = -37, maskDy = 59;
    const uint32_t background = 0x80336699u;
    for (const int level : {int(kCpuSse2), int(kCpuAvx2)}) {
        TFillLevel scope(level);
        if (!scope.ok) continue;
        for (const TCase& c : cases) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(c.w) + "x" +
                         std::to_string(c.h) + " angle " + std::to_string(c.angleDegrees));
            CImageTile32 texture(c.w, c.h);
            PaintMixedTexture(texture, uint32_t(c.w * 31 + c.h), c.opaque);
            TTextureFillParam p;
            p.angle = c.angleDegrees * kPi / 180.0;
            p.scale = c.scale;
            p.shiftX = c.shiftX;
            p.shiftY = c.shiftY;
            p.bilinear = c.bilinear;
            p.maskOffsetX = maskDx;
            p.maskOffsetY = maskDy;
            TTextureMapping m;
            ASSERT_TRUE(ComputeTextureMapping(p, c.w, c.h, m));
            CImageTile32 target(whole.w, whole.h);
            target.FillRect(0, 0, whole.w, whole.h, background);
            ASSERT_TRUE(TextureFill8(&target, nullptr, nullptr, c.rect, c.masked ? &mask : nullptr,
                                     texture, p, Threshold()));
            const int x1 = (c.rect.Right() + 127) / 128 * 128,
                      y1 = (c.rect.Bottom() + 127) / 128 * 128;
            int wrong = 0, painted = 0;
            for (int y = 0; y < whole.h; ++y)
                for (int x = 0; x < whole.w; ++x) {
                    const int64_t u = int64_t(m.u0) + int64_t(y) * m.duy + int64_t(x) * m.dux;
                    const int64_t v = int64_t(m.v0) + int64_t(y) * m.dvy + int64_t(x) * m.dvx;
                    uint32_t s = 0;
                    if (c.bilinear)
                        texture.SampleBilinearWrap(u + int64_t(m.sx) * 65536,
                                                   v + int64_t(m.sy) * 65536, s);
                    else
                        s = texture.SampleWrap(((u >> 16) + m.sx) * 65536,
                                               ((v >> 16) + m.sy) * 65536);
                    int cover = x < x1 && y < y1 ? 255 : 0;
                    if (c.masked && cover) {
                        const int mx = x + maskDx, my = y + maskDy;
                        cover = mx >= 0 && my >= 0 && mx < mask.width && my < mask.height
                                    ? mask.GetPixel(mx, my)
                                    : 0;
                    }
                    const uint32_t want = cover == 0 || (s >> 24) == 0
                                              ? background
                                              : PaintPixelValue32(background, s, cover);
                    wrong += target.GetPixel(x, y) != want;
                    painted += want != background;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(painted, 1000);
        }
    }
}

// The flat copy of a repeated colour texture is read when it is small beside the area; a fill of
// one tile at a time reads the texture's tiles instead. Both give the same bytes for every
// target depth and the options that change the arithmetic, at every level.
TEST(TextureFill, FlatAndTiledTextureReadsGiveTheSameBytes) {
    CImageTile32 texture(300, 250);  // 75000 texels: larger than one tile's area
    PaintMixedTexture(texture, 5, false);
    CImageTile8 mask(640, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 640; ++x) mask.SetPixel(x, y, uint8_t((x ^ y) & 255));
    struct TCase {
        const char* name;
        int opacity;
        double hueShift;
        bool protectAlpha, binarize, luminanceToAlpha, bilinear;
    };
    const TCase cases[] = {
        {"plain", 255, 0, false, false, false, true},
        {"opacity", 180, 0, false, false, false, true},
        {"lock", 255, 0, true, false, false, true},
        {"hue per pixel", 255, 40, false, false, false, true},
        {"binarize", 200, 0, false, true, false, true},
        {"luminance", 255, 0, false, false, true, true},
        {"nearest", 255, 0, false, false, false, false},
    };
    const TRect area(0, 0, 640, 512);
    for (const int level : {int(kCpuSse2), int(kCpuAvx2)}) {
        TFillLevel scope(level);
        if (!scope.ok) continue;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            TTextureFillParam p;
            p.angle = 0.4;
            p.scale = 0.9;
            p.opacity = c.opacity;
            p.hueShift = c.hueShift;
            p.protectAlpha = c.protectAlpha;
            p.binarize = c.binarize;
            p.luminanceToAlpha = c.luminanceToAlpha;
            p.bilinear = c.bilinear;
            for (const int depth : {32, 8, 1}) {
                CImageTile32 a32(640, 512), b32(640, 512);
                CImageTile8 a8(640, 512), b8(640, 512);
                CImageTile1 a1(640, 512), b1(640, 512);
                a32.FillRect(0, 0, 320, 512, 0x80336699u);
                b32.FillRect(0, 0, 320, 512, 0x80336699u);
                a8.FillRect(0, 0, 320, 512, 90);
                b8.FillRect(0, 0, 320, 512, 90);
                auto fill = [&](CImageTile32& t32, CImageTile8& t8, CImageTile1& t1,
                                const TRect& r) {
                    return TextureFill8(depth == 32 ? &t32 : nullptr, depth == 8 ? &t8 : nullptr,
                                        depth == 1 ? &t1 : nullptr, r, &mask, texture, p,
                                        Threshold());
                };
                ASSERT_TRUE(fill(a32, a8, a1, area));
                for (int ty = 0; ty < 512; ty += 128)
                    for (int tx = 0; tx < 640; tx += 128)
                        ASSERT_TRUE(fill(b32, b8, b1, TRect(tx, ty, 128, 128)));
                int differing = 0;
                for (int y = 0; y < 512; ++y)
                    for (int x = 0; x < 640; ++x)
                        differing += depth == 32  ? a32.GetPixel(x, y) != b32.GetPixel(x, y)
                                     : depth == 8 ? a8.GetPixel(x, y) != b8.GetPixel(x, y)
                                                  : a1.GetPixel(x, y) != b1.GetPixel(x, y);
                EXPECT_EQ(differing, 0) << depth << "-bit";
            }
        }
    }
}

}  // namespace texture_fill_test
}  // namespace neet
