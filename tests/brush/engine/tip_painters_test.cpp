// The tip-image painters and the offset copy: the depths each one paints on, what they paint
// there, and their refusal of empty caches and broken numbers; recorded strokes of every one
// replay to the same pixels at every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/system/parallel.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painter_helpers.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "engine/document/work_buffer.h"
#include "image/plain/image_ops.h"
#include "replay_harness.h"
#include "tip_test_tips.h"

namespace neet {
namespace tip_painters_test {

constexpr int kDocSize = 256;
constexpr int kOrigin = 32;  // the layer lies inside the document, off its corner
// 224 pixels. Dabs and layers use layer coordinates, while the work images use document
// coordinates, so a work pixel is read at the layer position plus kOrigin.
constexpr int kLayerSize = kDocSize - kOrigin;
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The tests loop over all of these, including depths a kind does not paint on, where the painter
// has to leave everything as it was.
const int32_t kDepths[] = {kTarget1, kTarget8, kTarget16, kTarget32, kTarget64};
const int32_t kTipKinds[] = {kBrushBitmap,    kBrushBitmapWc,   kBrushScatter,
                             kBrushScatterWc, kBrushScatterMix, kBrushKind16};

// Calls one painter directly, without StartStroke or a bound target, so the constructor fills in
// by hand the engine fields that a painter reads.
struct TipFixture {
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CBrushWorkBuffer work;
    CImageTile1 layer1;
    CImageTile8 layer8;
    CImageTile16 layer16;
    CImageTile32 layer32;
    CImageTile64 layer64;
    CImage32 picture;
    // Owns the tips that the brush paints with, so it has to stay alive as long as dabs are
    // painted.
    std::unique_ptr<CBrushTipCache> cache;

    TipFixture(int32_t depth, int32_t kind) : picture(64, 48) {
        brush.SetType(kind);
        brush.GetParam(0).uEnabled = 1;
        input.SetBrush(&brush);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(work.Prepare(kDocSize, kDocSize));
        // All five layers get their size whatever the depth under test. That lets the hashes read
        // each of them and notice a painter that writes to the wrong one.
        layer1.Resize(kLayerSize, kLayerSize);
        layer8.Resize(kLayerSize, kLayerSize);
        layer16.Resize(kLayerSize, kLayerSize);
        layer32.Resize(kLayerSize, kLayerSize);
        layer64.Resize(kLayerSize, kLayerSize);
        engine.kind = kind;
        engine.targetDepth = depth;
        engine.originX = kOrigin;
        engine.originY = kOrigin;
        TBrushTargets& t = engine.targets;
        t.layer1 = &layer1;
        t.layer8 = &layer8;
        t.layer16 = &layer16;
        t.layer32 = &layer32;
        t.layer64 = &layer64;
        t.density8 = &work.density;
        t.colour32 = &work.colour;
        for (int s = 0; s < 3; ++s) {
            t.setDensity[s] = &work.setDensity[s];
            t.setColour[s] = &work.setColour[s];
        }
        // The water-colour kinds read and update slot 0, which StartStroke would otherwise have
        // made.
        engine.waterColorStates.resize(1);
        settings.foreground = 0xFF203040u;
        settings.background = 0xFFFFFFFFu;
        test::DrawGradientEllipse(picture);
        // The picture must be drawn before its tips are built from it.
        cache = test::AttachTips(brush, &picture, 1);
    }

    // A layer with something to pick up, mix and copy: values that change along x.
    void PatternLayers() {
        for (int y = 0; y < kLayerSize; ++y) {
            for (int x = 0; x < kLayerSize; ++x) {
                // Runs from 0 at the left to 253 at x = 223, so it always fits a byte. Multiplying
                // by 257 spreads it over 16 bits with the same byte twice, up to 65021.
                const uint32_t v = uint32_t(x * 255 / kLayerSize);
                // Stripes four pixels wide that repeat every 8 pixels, because a single bit cannot
                // hold a gradient.
                layer1.SetPixel(x, y, (x / 4) % 2);
                layer8.SetPixel(x, y, uint8_t(v));
                layer16.SetPixel(x, y, uint16_t(v * 257));
                layer32.SetPixel(x, y, 0xFF000000u | v << 16 | 0x40u);
                // The same colour as the 32-bit layer at 16 bits a channel: opaque, v in red, no
                // green and a constant 0x4040 in blue.
                layer64.SetPixel(x, y, 0xFFFF000000000000ull | uint64_t(v * 257) << 32 | 0x4040u);
            }
        }
    }

    // A resting dab at full strength: the previous position equals the current one, so it has no
    // direction of travel, and it counts as the first of its stroke. The radius is half the tip
    // size.
    TDabContext Dab(double x, double y, double size) {
        TDabContext dab(&input, &settings);
        dab.x = x;
        dab.y = y;
        dab.previousX = x;
        dab.previousY = y;
        dab.radius = size / 2;
        dab.tipSize = size;
        dab.opacity = 1.0;
        dab.flow = 1.0;
        dab.first = 1;
        return dab;
    }

    bool Paint(TDabContext& dab) {
        bool drew = false;
        // The painter is looked up by kind alone and finds the depth in the engine. The flag
        // starts out false, so a painter that refuses the dab only has to leave it alone.
        GetPainterForKind(engine.kind)(engine, dab, drew);
        return drew;
    }

    // The pixels of every layer, folded into one number.
    uint64_t LayerHash() const {
        uint64_t h = 1469598103934665603ull;
        // Each value is xored in before the multiplication, so the result depends on the order of
        // the pixels as well as on their values. The product wraps at 64 bits, which is well
        // defined for unsigned numbers.
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (int y = 0; y < kLayerSize; ++y) {
            for (int x = 0; x < kLayerSize; ++x) {
                mix(layer1.GetPixel(x, y));
                mix(layer8.GetPixel(x, y));
                mix(layer16.GetPixel(x, y));
                mix(layer32.GetPixel(x, y));
                mix(layer64.GetPixel(x, y));
            }
        }
        return h;
    }

    // Every pixel the painters may write, layers and work images.
    uint64_t Hash() const {
        // On 32 and 64 bits a stamp lands in the set's colour image and not in the layer, so the
        // layer hash alone would miss it. Only set 0 is folded in, the one the fixture enables.
        uint64_t h = LayerHash();
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (int y = 0; y < kDocSize; ++y) {
            for (int x = 0; x < kDocSize; ++x) {
                mix(work.density.GetPixel(x, y));
                mix(work.setDensity[0].GetPixel(x, y));
                mix(work.setColour[0].GetPixel(x, y));
            }
        }
        return h;
    }
};

// The depths the painter of each kind draws on.
bool PaintsOn(int32_t kind, int32_t depth) {
    switch (kind) {
        case kBrushBitmap:
        case kBrushScatter:
            return true;
        case kBrushBitmapWc:
        case kBrushScatterWc:
        case kBrushScatterMix:
            return depth != kTarget1;
        case kBrushKind16:
            return depth == kTarget1 || depth == kTarget8 || depth == kTarget32;
        default:
            // A kind added to kTipKinds without a case here would be expected to paint on no depth
            // at all.
            return false;
    }
}

TEST(TipPainters, EachKindPaintsOnItsDepthsOnly) {
    for (int32_t kind : kTipKinds) {
        for (int32_t depth : kDepths) {
            TipFixture f(depth, kind);
            f.PatternLayers();
            // The stripes repeat every 8 pixels and 42 leaves 2 over, so the copied bits differ
            // from those they replace. An offset of 40 would copy each bit onto an equal one and
            // the hash would not change.
            f.brush.GetParam(0).copyOffsetX = 42;  // not a whole number of 1-bit stripes
            // Taken after the pattern is laid down, so that any difference is the painter's doing.
            const uint64_t before = f.Hash();
            TDabContext dab = f.Dab(100.3, 90.6, 40.0);
            const bool drew = f.Paint(dab);
            const bool paints = PaintsOn(kind, depth);
            EXPECT_EQ(drew, paints) << "kind " << kind << " depth " << depth;
            EXPECT_EQ(f.Hash() != before, paints) << "kind " << kind << " depth " << depth;
            EXPECT_EQ(dab.rect.IsEmpty(), !paints) << "kind " << kind << " depth " << depth;
            if (paints) {
                // The rect holds the dab's centre and the stamp around it.
                EXPECT_TRUE(dab.rect.Contains(100, 90)) << "kind " << kind << " depth " << depth;
                // The 64 x 48 tip is scaled to put its longer side at the dab's size, so size 40
                // gives a stamp of 40 x 30. The bound is the shorter side.
                EXPECT_GE(dab.rect.w, 30) << "kind " << kind << " depth " << depth;
            }
        }
    }
}

TEST(TipPainters, StampLandsAroundTheDabOnEveryDepth) {
    for (int32_t depth : kDepths) {
        TipFixture f(depth, kBrushBitmap);
        f.brush.options.values[4] = 1;  // colourise: a mono stamp
        TDabContext dab = f.Dab(80.0, 70.0, 64.0);
        ASSERT_TRUE(f.Paint(dab));
        // Stamp 64 x 48 from (48, 46).
        EXPECT_EQ(dab.rect, TRect(48, 46, 64, 48));
        // The stamp covers rows 46 to 93, so the second probe of each depth, at row 100, lies
        // below it.
        const int cx = 80, cy = 70;
        switch (depth) {
            case kTarget1:
                EXPECT_EQ(f.layer1.GetPixel(cx, cy), 1);
                EXPECT_EQ(f.layer1.GetPixel(cx, cy + 30), 0);
                break;
            case kTarget8:
                EXPECT_GT(f.layer8.GetPixel(cx, cy), 100);
                EXPECT_EQ(f.layer8.GetPixel(cx, cy + 30), 0);
                break;
            case kTarget16:
                EXPECT_GT(f.layer16.GetPixel(cx, cy), 100 * 257);
                EXPECT_EQ(f.layer16.GetPixel(cx, cy + 30), 0);
                break;
            default: {
                // Depths 32 and 64 share this branch, as both collect the stamp in the set's
                // 64-bit colour image.
                const uint64_t p = f.work.setColour[0].GetPixel(cx + kOrigin, cy + kOrigin);
                // The top 16 bits are alpha. Red sits in bits 32 to 47, so the shift by 40 below
                // reads its high byte; 0x20 widened to 0x2020 still shows 0x20 there.
                EXPECT_GT(p >> 48, 100u * 257);
                // The foreground's colour, red 0x20.
                EXPECT_EQ((p >> 40) & 0xFF, 0x20u);
                EXPECT_EQ(f.work.setColour[0].GetPixel(cx + kOrigin, cy + kOrigin + 30), 0u);
                break;
            }
        }
    }
}

TEST(TipPainters, WithoutATipImageNothingIsPainted) {
    for (int32_t kind :
         {kBrushBitmap, kBrushBitmapWc, kBrushScatter, kBrushScatterWc, kBrushScatterMix}) {
        for (int32_t depth : kDepths) {
            TipFixture f(depth, kind);
            f.PatternLayers();
            // kBrushKind16 is left out of the kinds above because it copies pixels in discs and
            // needs no tip.
            f.brush.GetParam(0).SetTipCache(nullptr);
            const uint64_t before = f.Hash();
            TDabContext dab = f.Dab(100.0, 90.0, 40.0);
            // An arbitrary rect that a refused dab must hand back unchanged.
            dab.rect = TRect(1, 2, 3, 4);
            EXPECT_FALSE(f.Paint(dab)) << "kind " << kind << " depth " << depth;
            EXPECT_EQ(dab.rect, TRect(1, 2, 3, 4));
            EXPECT_EQ(f.Hash(), before);
            // A cache with only its blank first slot leaves the pixels too (the mixing kind
            // still takes the layer's pixels into its work image).
            CBrushTipCache blank;
            f.brush.GetParam(0).SetTipCache(&blank);
            const uint64_t layers = f.LayerHash();
            // The result is not checked, since the mixing kind may count taking up the layer's
            // pixels as drawing.
            f.Paint(dab);
            EXPECT_EQ(f.LayerHash(), layers) << "kind " << kind << " depth " << depth;
            if (kind != kBrushScatterMix) {
                EXPECT_EQ(f.Hash(), before) << "kind " << kind << " depth " << depth;
            }
        }
    }
}

TEST(TipPainters, ScatterOnOneBitWithALightColourClearsBits) {
    TipFixture f(kTarget1, kBrushScatter);
    // Starts with all bits set, so that a cleared bit shows where the stamp landed.
    f.layer1.FillRect(0, 0, kLayerSize, kLayerSize, 1);
    f.brush.options.values[6] = 1;
    f.settings.foreground = 0xFFF0F0F0u;
    TDabContext dab = f.Dab(100.0, 100.0, 64.0);
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_EQ(f.layer1.GetPixel(100, 100), 0);
    // A stamp 48 rows tall around row 100 ends before row 124, so row 130 must keep its bit.
    EXPECT_EQ(f.layer1.GetPixel(100, 130), 1);
    EXPECT_EQ(f.layer1.GetPixel(10, 10), 1);
    // A dark colour sets them again; the erase flag clears whatever the colour.
    f.settings.foreground = 0xFF101010u;
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_EQ(f.layer1.GetPixel(100, 100), 1);
    // The foreground is still the dark colour that has just set the bit, so only the erase flag
    // can explain its clearing.
    f.engine.erase = 1;
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_EQ(f.layer1.GetPixel(100, 100), 0);
}

TEST(TipPainters, ColourJitterPullsTowardTheBackground) {
    TipFixture f(kTarget32, kBrushBitmap);
    f.brush.options.values[4] = 1;
    f.brush.options.values[5] = 100;
    f.settings.foreground = 0xFF000000u;
    f.settings.background = 0xFFFFFFFFu;
    // Over many dabs some come out lighter than the foreground, never lighter than the back.
    int lighter = 0;
    for (int i = 0; i < 20; ++i) {
        // Wiped before each dab, so that the pixel read below shows this dab's colour alone and
        // not a blend with earlier ones.
        f.work.setColour[0].FillRect(0, 0, kDocSize, kDocSize, 0);
        TDabContext dab = f.Dab(100.0, 100.0, 64.0);
        ASSERT_TRUE(f.Paint(dab));
        const uint64_t p = f.work.setColour[0].GetPixel(100 + kOrigin, 100 + kOrigin);
        // Reads the 16-bit red. The foreground is black, and 0x0101 is one 8-bit step above it, so
        // rounding alone does not count as lighter.
        lighter += ((p >> 32) & 0xFFFF) > 0x0101;
    }
    EXPECT_GT(lighter, 0);
}

// A solid square tip: its stamp is full coverage inside.
void UseSolidTip(TipFixture& f) {
    // At the centre of a solid stamp the painted pixel is the state's colour itself, so tests can
    // compare for equality where a soft tip would only blend toward it.
    CImage32 square(32, 32);
    Fill(square, 0xFF000000u);
    // The new cache is built and attached first; the assignment then frees the old one, which the
    // brush no longer uses.
    f.cache = test::AttachTips(f.brush, &square, 1);
}

TEST(TipPainters, BitmapWcOnSixteenBitsKeepsTheFirstColour) {
    TipFixture f(kTarget16, kBrushBitmapWc);
    f.PatternLayers();
    UseSolidTip(f);
    f.brush.options.values[4] = 100;  // mixing would pull hard toward the layer
    f.brush.options.values[5] = 0;
    TWaterColorState& state = f.engine.waterColorStates[0];
    // A layer share of 0.0 gives the 20000 no weight: the state starts at the full ink of black,
    // far from the pattern's values.
    state.Init16(20000, 0xFF000000u, 0.0, 1.0);
    const uint16_t first = GetWaterColorPixel16(state);
    // The pattern's 8-bit levels at these places are 45, 113 and 204, so any pick-up would shift
    // the colour from dab to dab.
    for (double x : {40.0, 100.0, 180.0}) {
        TDabContext dab = f.Dab(x, 60.0, 32.0);
        ASSERT_TRUE(f.Paint(dab));
        EXPECT_EQ(f.layer16.GetPixel(int(x), 60), first) << x;
    }
    // Checks the state as well as the pixels, as a change to it would only show in a later dab.
    EXPECT_EQ(GetWaterColorPixel16(state), first);
    // On 8 bits the same dabs pick the layer up.
    TipFixture g(kTarget8, kBrushBitmapWc);
    g.PatternLayers();
    UseSolidTip(g);
    g.brush.options.values[4] = 100;
    // The seed is full ink, 255, while the layer holds 204 at x = 180, so picking the layer up
    // must move the colour.
    g.engine.waterColorStates[0].Init8(20, 0xFF000000u, 0.0, 1.0);
    const uint8_t first8 = GetWaterColorPixel8(g.engine.waterColorStates[0]);
    TDabContext dab = g.Dab(180.0, 60.0, 32.0);
    ASSERT_TRUE(g.Paint(dab));
    EXPECT_NE(GetWaterColorPixel8(g.engine.waterColorStates[0]), first8);
}

TEST(TipPainters, ScatterMixOverTransparentPixelsPaintsNothing) {
    TipFixture f(kTarget32, kBrushScatterMix);
    TDabContext dab = f.Dab(100.0, 100.0, 40.0);
    // The painter reports a drawn dab even here; what the test asks for is that the alpha stays
    // zero under and around the stamp.
    EXPECT_TRUE(f.Paint(dab));
    for (int y = 60; y < 140; ++y)
        for (int x = 60; x < 140; ++x)
            ASSERT_EQ(f.work.setColour[0].GetPixel(x + kOrigin, y + kOrigin) >> 48, 0u);
    // Over an opaque layer, blue left of x = 100 and red from there, the mean colour is laid
    // on: red pixels under the stamp turn bluer than those of the same tile outside it.
    TipFixture g(kTarget32, kBrushScatterMix);
    g.layer32.FillRect(0, 0, 100, kLayerSize, 0xFF0000FFu);
    g.layer32.FillRect(100, 0, kLayerSize - 100, kLayerSize, 0xFFFF0000u);
    TDabContext second = g.Dab(100.0, 100.0, 40.0);
    EXPECT_TRUE(g.Paint(second));
    const uint64_t under = g.work.setColour[0].GetPixel(110 + kOrigin, 100 + kOrigin);
    // The same column 100 rows further down, clear of the stamp, where the work image just holds
    // the pixels taken from the layer.
    const uint64_t beside = g.work.setColour[0].GetPixel(110 + kOrigin, 200 + kOrigin);
    // Without this check an untouched, empty work image would pass as the reference for the
    // comparison below.
    EXPECT_NE(beside >> 48, 0u);
    // The low 16 bits are blue, which is zero in the red half of the layer. The margin of 1000 out
    // of 65535 keeps rounding from passing as a mix.
    EXPECT_GT(under & 0xFFFF, (beside & 0xFFFF) + 1000);
}

TEST(TipPainters, OffsetCopyWrapsAroundTheImage) {
    TipFixture f(kTarget8, kBrushKind16);
    f.PatternLayers();
    // Source 10 pixels to the left, given as an offset that passes the right edge.
    f.brush.GetParam(0).copyOffsetX = kLayerSize - 10;
    // Without soft edges each pixel of the disc is a plain copy, so the test can ask for equal
    // values.
    f.settings.antiAlias = 0;
    const uint8_t expected = f.layer8.GetPixel(90, 100);
    TDabContext dab = f.Dab(100.5, 100.5, 16.0);
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_EQ(f.layer8.GetPixel(100, 100), expected);
    // Left of the image's start the source wraps to its right end.
    f.brush.GetParam(0).copyOffsetX = -20;
    // Pixel 5 minus 20 is -15, which wraps to 224 - 15 = 209. The first dab ended near x = 108, so
    // this source still holds the pattern.
    const uint8_t wrapped = f.layer8.GetPixel(kLayerSize - 15, 50);
    TDabContext edge = f.Dab(5.5, 50.5, 6.0);
    ASSERT_TRUE(f.Paint(edge));
    EXPECT_EQ(f.layer8.GetPixel(5, 50), wrapped);
}

TEST(TipPainters, BrokenNumbersPaintNothingAndDoNotCrash) {
    struct Bad {
        double x, size, angle;
    };
    // In turn: a zero, a negative and an enormous size, an angle that is NaN, then a position that
    // is NaN and one far beyond the range of int.
    const Bad cases[] = {{100.0, 0.0, 0.0},   {100.0, -3.0, 0.0}, {100.0, 1e6, 0.0},
                         {100.0, 20.0, kNan}, {kNan, 20.0, 0.0},  {1e300, 20.0, 0.0}};
    for (int32_t kind : kTipKinds) {
        for (int32_t depth : kDepths) {
            TipFixture f(depth, kind);
            for (const Bad& c : cases) {
                TDabContext dab = f.Dab(c.x, 100.0, c.size);
                dab.angle = c.angle;
                const bool drew = f.Paint(dab);
                // The offset copy draws discs and takes no angle or tip size.
                if (kind != kBrushKind16 || !std::isfinite(c.x) || c.x > 1e9) {
                    EXPECT_FALSE(drew) << "kind " << kind << " depth " << depth;
                }
            }
            // Tip sizes of one pixel and below still paint (or not) without trouble.
            for (double size : {1.0, 0.01}) {
                // Below one pixel the scaled tip may round away to nothing, so only a normal
                // return is asked for and the result is ignored.
                TDabContext dab = f.Dab(50.0, 50.0, size);
                f.Paint(dab);
            }
        }
    }
}

// --- Replayed strokes ----------------------------------------------------------------------

class TipReplay : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        // The thread settings belong to the whole process. They are saved before the assertions
        // because a failed one leaves SetUp early, and TearDown still runs and restores these
        // fields.
        wasMultiThreaded_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
        ASSERT_TRUE(test::LoadStrokeFile("stroke_wave.txt", wave_));
        ASSERT_TRUE(test::LoadStrokeFile("stroke_loops.txt", loops_));
    }
    void TearDown() override {
        SetMultiThreaded(wasMultiThreaded_);
        SetThreadCount(threads_);
    }

    static uint64_t Replay(const std::vector<test::TReplaySample>& samples,
                           const test::TReplayOptions& o, test::CReplayTarget* target = nullptr) {
        // Brush, pictures and tips are made anew for each run, so no run can pass state on to the
        // next through them.
        CBrushInfo brush = test::MakeReplayBrush(o.kind);
        CImage32 pictures[2] = {CImage32(64, 48), CImage32(20, 40)};
        for (CImage32& p : pictures) test::DrawGradientEllipse(p);
        // Has to outlive the replay below, as the brush paints from it; returning the call's
        // result keeps it alive until the stroke is done.
        std::unique_ptr<CBrushTipCache> cache = test::AttachTips(brush, pictures, 2);
        // Sources near the edges wrap round the target on 1 and 8 bits.
        brush.GetParam(0).copyOffsetX = -37;
        brush.GetParam(0).copyOffsetY = 23;
        return test::ReplayStroke(samples, brush, o, target);
    }

    std::vector<test::TReplaySample> wave_;
    std::vector<test::TReplaySample> loops_;
    bool wasMultiThreaded_ = true;
    int threads_ = 0;
};

TEST_P(TipReplay, SamePixelsOnEveryRunAndThreadCount) {
    const int32_t kind = GetParam();
    for (int32_t depth : kDepths) {
        test::TReplayOptions o;
        o.kind = kind;
        o.depth = depth;
        o.seed = 4242;
        o.settings.foreground = 0xFF2050C0u;
        o.settings.background = 0xFFF0E0A0u;
        o.settings.baseSize = 24.0;
        o.settings.opacity = 0.85;
        // Picks the stroke by the parity of kind plus depth, so both recordings get used without
        // running each combination twice. It is a copy because the next line shortens it.
        std::vector<test::TReplaySample> samples = (kind + depth) % 2 ? wave_ : loops_;
        // The minimum keeps resize from padding a short recording with default samples.
        samples.resize(std::min<size_t>(samples.size(), 120));
        SetMultiThreaded(false);
        test::CReplayTarget first(depth, 320, 240);
        const uint64_t serial = Replay(samples, o, &first);
        // Guards against an empty success: equal hashes prove nothing if a stroke that should
        // paint left the target as it was.
        EXPECT_EQ(first.Unchanged(), !PaintsOn(kind, depth)) << "depth " << depth;
        // A second serial run has to match before threads come in, which shows that the fixed seed
        // settles all random choices.
        EXPECT_EQ(Replay(samples, o), serial) << "depth " << depth;
        SetMultiThreaded(true);
        // One thread with multi-threading switched on is tried too, besides the serial run, since
        // the setting and the count are separate.
        for (int threads : {1, 2, 8}) {
            SetThreadCount(threads);
            EXPECT_EQ(Replay(samples, o), serial) << "depth " << depth << " threads " << threads;
        }
    }
}

// Each kind becomes a test of its own, so a failure names the kind while the depths are looped
// over inside.
INSTANTIATE_TEST_SUITE_P(TipKinds, TipReplay, ::testing::ValuesIn(kTipKinds));

}  // namespace tip_painters_test
}  // namespace neet
