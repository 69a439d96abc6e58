// Stroke start: per-set reset, the stroke grid, per-copy states, the script stroke count, the
// water-colour seed per target depth and which brushes erase.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "replay_harness.h"

namespace neet {
namespace stroke_start_test {

// Both colours are packed as alpha, red, green, blue from the top byte down and are opaque.
// Neither has any green, so the tests can read a mix off red and blue alone.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A water-colour start on a 32-bit layer of 256 x 256 pixels filled with one colour.
struct TWaterStart {
    // The input and the engine are given the addresses of members of this struct, so a copy of a
    // TWaterStart would still refer to the brush and layers of the one it was copied from.
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CImageTile32 layer{256, 256};
    CImageTile32 backup{256, 256};

    TWaterStart(int32_t kind, uint32_t fill) {
        brush.SetType(kind);
        brush.GetParam(0).uEnabled = 1;
        brush.SetSize(20.0, true);
        input.SetBrush(&brush);
        engine.SetBrushKind(kind);
        layer.FillRect(0, 0, 256, 256, fill);
        engine.SetTargetLayer32(nullptr, &layer, &backup, nullptr, nullptr);
        // InitWaterColorState fills a slot that must already exist. StartStroke, which sizes this
        // vector to one state per copy, is not called here, so the slot is made by hand.
        engine.waterColorStates.resize(1);
        settings.foreground = kBlue;
    }
    // Returns a reference to slot 0, which the next call fills again, so one seed has to be
    // checked before another is asked for.
    const TWaterColorState& Seed(double x = 100, double y = 100) {
        engine.InitWaterColorState(0, input, settings, x, y);
        return engine.waterColorStates[0];
    }
};

TEST(StrokeStart, WaterColourPicksUpTheLayerByItsMixOption) {
    struct TCase {
        int32_t kind;
        // The index of the mix option depends on the kind: 1 for kBrushWc, 7 for kBrushScatterWc
        // and 5 for kBrushBitmapWc.
        int option;
        int value;
        uint32_t fill;
        double red, blue;  // expected channels
    };
    // The option is the percentage of brush colour kept; the rest comes from the layer, scaled by
    // the layer's alpha. A value of 30 over opaque red gives red 178.5 and blue 76.5. A value of 0
    // over red with alpha 128 gives red 128 and blue 127.
    const TCase cases[] = {
        {kBrushWc, 1, 30, kRed, 255 * 0.7, 255 * 0.3},  // 70 % of the way to the layer
        {kBrushWc, 1, 30, 0x00FF0000u, 0.0, 255.0},     // transparent: the brush colour
        {kBrushWc, 1, 100, kRed, 0.0, 255.0},           // no pick-up at all
        {kBrushWc, 1, 0, kRed, 255.0, 0.0},             // all pick-up
        {kBrushScatterWc, 7, 0, kRed, 255.0, 0.0},      // the sampled colour
        {kBrushBitmapWc, 5, 50, kRed, 127.5, 127.5},    // half way
        {kBrushWc, 1, 0, 0x80FF0000u, 255 * 128 / 255.0, 255 - 255 * 128 / 255.0},  // by alpha
    };
    for (const TCase& c : cases) {
        TWaterStart w(c.kind, c.fill);
        w.brush.options.values[c.option] = c.value;
        const TWaterColorState& s = w.Seed();
        EXPECT_EQ(s.alpha, 1.0);
        // The packed colour stays the plain brush colour; only the channels hold the mix.
        EXPECT_EQ(s.colour32, kBlue);
        EXPECT_NEAR(s.channels[0], c.red, 1e-9) << "kind " << c.kind << " value " << c.value;
        EXPECT_NEAR(s.channels[1], 0.0, 1e-9);
        EXPECT_NEAR(s.channels[2], c.blue, 1e-9) << "kind " << c.kind << " value " << c.value;
    }
}

TEST(StrokeStart, WaterColourSamplesOnlyInsideTheLayer) {
    // Part of the pick-up grid hangs off the left edge: outside reads as transparent, so the
    // mean alpha drops while the colour stays the layer's. Grid points are truncated toward
    // zero, so those just left of 0 still read column 0.
    TWaterStart w(kBrushWc, kRed);
    w.brush.options.values[1] = 0;
    const double size = w.brush.GetSize();
    const double x = 0.3;
    int inside = 0;
    // Mirrors one row of the 17 x 17 sampling grid, which starts size / 4 left of x and spans half
    // the size. For size 20 it starts at -4.7 in steps of 0.625. Point 6 falls on -0.95 and
    // truncates to 0, so points 6 to 16 count and inside is 11.
    for (int j = 0; j < 17; ++j)
        if (static_cast<int>(x - size / 4.0 + j * size / 32.0) >= 0) ++inside;
    // The grid has to straddle the edge; with all points in or all out, the drop in mean alpha
    // would go untested.
    ASSERT_GT(inside, 0);
    ASSERT_LT(inside, 17);
    const TWaterColorState& s = w.Seed(x, 100);
    // All 17 rows lie inside because y is 100. The whole-number division loses nothing, since 255
    // * 17 / 289 is exactly 15: 11 columns give a mean alpha of 165, hence red 165 and blue 90.
    const double f = (255 * 17 * inside / 289) / 255.0;
    EXPECT_NEAR(s.channels[0], 255.0 * f, 1e-9);
    EXPECT_NEAR(s.channels[2], 255.0 * (1 - f), 1e-9);
    // Far outside, even at absurd positions: the brush colour.
    for (double x : {-1e9, 1e300, std::nan("")}) {
        // C++ does not define the conversion of NaN or of a double beyond the range of int, so
        // such positions must be sorted out before they are cast to pixel indices.
        const TWaterColorState& far = w.Seed(x, x);
        EXPECT_EQ(far.channels[0], 0.0);
        EXPECT_EQ(far.channels[2], 255.0);
    }
}

TEST(StrokeStart, WaterColourSeedPerDepth) {
    TWaterColorState s;
    // The arguments are the layer's colour, the brush colour, the layer's share and the alpha.
    // Channels run up to 65535 here, so a share of 0.7 gives red 45874.5 and blue 19660.5.
    s.Init64(Pixel32To64(kRed), kBlue, 0.7, 1.0);
    EXPECT_EQ(s.colour64, Pixel32To64(kBlue));
    EXPECT_NEAR(s.channels[0], 65535 * 0.7, 1e-9);
    EXPECT_NEAR(s.channels[2], 65535 * 0.3, 1e-9);

    // Grey layers hold ink and ignore alpha: ink of blue = 255 - luminance.
    const int ink8 = 255 - GetLuminance32(kBlue);
    // The value starts at the brush's ink and moves toward the layer's by the given share: were
    // the ink 240, a layer value of 200 at 0.25 would give 230.
    s.Init8(200, kBlue, 0.25, 1.0);
    EXPECT_EQ(s.value8, ink8);
    EXPECT_DOUBLE_EQ(s.channels[0], (200 - ink8) * 0.25 + ink8);
    // Taken from the luminance of the widened colour and not scaled up from ink8, which would
    // carry 8-bit rounding along.
    const int ink16 = 65535 - GetLuminance64(Pixel32To64(kBlue));
    s.Init16(1000, kBlue, 0.5, 1.0);
    EXPECT_EQ(s.value16, ink16);
    EXPECT_DOUBLE_EQ(s.channels[0], (1000 - ink16) * 0.5 + ink16);
}

TEST(StrokeStart, WaterColourOnGreyLayersUsesThePlainMean) {
    CBrushInfo brush;
    brush.SetType(kBrushWc);
    brush.options.values[1] = 0;
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokeSettings settings;
    settings.foreground = 0xFF000000u;  // full ink
    CBrushEngine engine;
    engine.SetBrushKind(kBrushWc);
    engine.waterColorStates.resize(1);
    CImageTile8 layer8(256, 256), backup8(256, 256);
    // On a uniform fill the mean is 77 wherever the grid points fall, so the expected value needs
    // no model of the grid.
    layer8.FillRect(0, 0, 256, 256, 77);
    engine.SetTargetLayer8(nullptr, &layer8, &backup8, nullptr, nullptr);
    engine.InitWaterColorState(0, input, settings, 100, 100);
    EXPECT_EQ(engine.waterColorStates[0].value8, 255);
    EXPECT_DOUBLE_EQ(engine.waterColorStates[0].channels[0], 77.0);
    CImageTile16 layer16(256, 256), backup16(256, 256);
    layer16.FillRect(0, 0, 256, 256, 30000);
    // The same engine and state slot serve again, so the 16-bit seed has to replace what the 8-bit
    // one left in channels[0].
    engine.SetTargetLayer16(nullptr, &layer16, &backup16, nullptr, nullptr);
    engine.InitWaterColorState(0, input, settings, 100, 100);
    EXPECT_EQ(engine.waterColorStates[0].value16, 65535);
    EXPECT_DOUBLE_EQ(engine.waterColorStates[0].channels[0], 30000.0);
}

TEST(StrokeStart, ResetsSetsAndPreparesOneStatePerCopy) {
    CBrushInfo brush;
    brush.SetType(kBrushWc);
    brush.GetParam(0).uEnabled = 1;
    // Leftovers of an earlier stroke are planted in different sets, the carry here and more below,
    // so that a reset which skips a set or a field shows up.
    brush.GetParam(1).scatterCarry[0] = 0.7;
    brush.GetParam(1).scatterCarry[1] = 12.0;
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokePoint first;
    first.Set(30, 40, 1.0);
    input.AddPoint(first);
    TStrokeSettings settings;
    CBrushEngine engine;
    engine.SetBrushKind(kBrushRoller);
    TSymmetry rotation;
    rotation.mode = TSymmetry::kRotation;
    rotation.count = 3;
    engine.SetSymmetry(rotation);
    engine.strokeRecords[1].resize(4);
    engine.lastRadius[2] = 9.0;
    // One used copy state stands where three are due. Resizing the vector alone would keep its
    // point and position, as resize leaves existing elements untouched.
    engine.copyStates[0].resize(1);
    engine.copyStates[0][0].points.push_back(TPoint2(1, 1));
    engine.copyStates[0][0].position = 5.0;

    CDirtyTileGrid reference(300, 200, 128);
    engine.StartStroke(input, settings, reference, first);
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(engine.strokeRecords[s].empty());
        // The last dab position is seeded with the stroke's first point in each set, not with
        // zero.
        EXPECT_EQ(engine.lastDabX[s], 30.0);
        EXPECT_EQ(engine.lastDabY[s], 40.0);
        EXPECT_EQ(engine.lastRadius[s], 0.0);
        EXPECT_EQ(brush.GetParam(s).scatterCarry[0], 0.0);
        EXPECT_EQ(brush.GetParam(s).scatterCarry[1], 0.0);
        ASSERT_EQ(engine.copyStates[s].size(), 3u);
        for (const TCopyStrokeState& c : engine.copyStates[s]) {
            EXPECT_TRUE(c.points.empty());
            EXPECT_EQ(c.position, 0.0);
        }
    }
    EXPECT_EQ(engine.scripts.size(), 3u);
    EXPECT_EQ(engine.waterColorStates.size(), 3u);  // the brush picks up colour
    EXPECT_EQ(engine.GetDirtyGrid().Width(), 300);
    EXPECT_EQ(engine.GetDirtyGrid().Height(), 200);
    EXPECT_GE(engine.GetStrokeRandom(), 0.0);
    EXPECT_LE(engine.GetStrokeRandom(), 1.0);
}

TEST(StrokeStart, StrokeGridKeepsItsMarksWhenTheSizeMatches) {
    CBrushInfo brush;
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokePoint first;
    input.AddPoint(first);
    TStrokeSettings settings;
    CBrushEngine engine;
    engine.SetBrushKind(kBrushPen);
    CDirtyTileGrid reference(300, 200, 128);
    engine.StartStroke(input, settings, reference, first);
    // Marked straight on the engine's grid because no dab is drawn here; the second start, with a
    // reference of equal size, must keep the mark.
    engine.strokeGrid.MarkRect(10, 10, 4, 4);
    engine.StartStroke(input, settings, reference, first);
    EXPECT_FALSE(engine.GetDirtyGrid().IsClean());
    // One pixel more in width already counts as another size and must give an unmarked grid.
    CDirtyTileGrid other(301, 200, 128);
    engine.StartStroke(input, settings, other, first);
    EXPECT_TRUE(engine.GetDirtyGrid().IsClean());
}

TEST(StrokeStart, ScriptStrokesCountOncePerStroke) {
    CBrushInfo brush;
    brush.SetType(kBrushScript);
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokePoint first;
    input.AddPoint(first);
    TStrokeSettings settings;
    CBrushEngine engine;
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    engine.SetSymmetry(mirror);
    CDirtyTileGrid reference(64, 64, 128);
    // The counter lives outside the engine, so earlier tests may have raised it already; only the
    // difference means anything.
    const uint32_t before = GetScriptStrokeCount();
    engine.SetBrushKind(kBrushScript);
    engine.StartStroke(input, settings, reference, first);
    EXPECT_EQ(GetScriptStrokeCount(), before + 1);
    // The brush itself is still of type kBrushScript, so this shows that the count follows the
    // engine's kind.
    engine.SetBrushKind(kBrushPen);
    engine.StartStroke(input, settings, reference, first);
    EXPECT_EQ(GetScriptStrokeCount(), before + 1);
}

TEST(StrokeStart, UnifiedStrokesLoadTheirPathTips) {
    CBrushInfo brush;
    brush.SetType(kBrushUnified);
    CBrushTip& tip = brush.GetParam(1).EnsureTips(0);
    tip.uType = kTipPath;
    // The unparsed tip sits in set 1, so a start that loaded the tips of set 0 alone would fail
    // here.
    tip.path.parsed = 0;
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokePoint first;
    input.AddPoint(first);
    TStrokeSettings settings;
    CBrushEngine engine;
    engine.SetBrushKind(kBrushUnified);
    CDirtyTileGrid reference(64, 64, 128);
    engine.StartStroke(input, settings, reference, first);
    EXPECT_EQ(brush.GetParam(1).GetTip(0).path.parsed, 1);
}

TEST(StrokeStart, ErasingBrushes) {
    CBrushInfo brush;
    brush.SetType(kBrushErase);
    EXPECT_TRUE(brush.IsErasingBrush());
    brush.SetType(kBrushPen);
    EXPECT_FALSE(brush.IsErasingBrush());
    brush.GetParam(0).uStrokeColor = kStrokeColorTrans;
    EXPECT_TRUE(brush.IsErasingBrush());
    // The unified kind asks its eraser flag only.
    brush.SetType(kBrushUnified);
    brush.GetParam(0).uStrokeColor = kStrokeColorTrans;
    brush.property.uEraser = 0;
    EXPECT_FALSE(brush.IsErasingBrush());
    brush.property.uEraser = 1;
    // A foreground stroke colour does not stop the unified kind from erasing once its flag is set.
    brush.GetParam(0).uStrokeColor = kStrokeColorFore;
    EXPECT_TRUE(brush.IsErasingBrush());
}

TEST(StrokeStart, ANewStrokeDoesNotReuseTheLastStrokesSegmentLength) {
    // The first stroke measures a 3-pixel segment 0; the next stroke's segment 0 is 300 pixels
    // long and must be stepped by its own length, or its dabs fall 40 pixels apart.
    CBrushInfo brush = test::MakeReplayBrush(kBrushPen);
    test::CReplayTarget target(kTarget32, 320, 240);
    CBrushEngine engine;
    engine.SetBrushKind(kBrushPen);
    TStrokeSettings settings;
    settings.baseSize = 40.0;
    const std::vector<double> strokes[2] = {{0, 3, 4}, {0, 300, 301, 302}};
    for (const auto& xs : strokes) {
        // The input is new for each stroke while the engine stays, so lengths the engine remembers
        // from the first stroke could reach the second.
        CStrokeInput input;
        input.SetBrush(&brush);
        input.smooth = 0;
        engine.SetReloadScripts(1);
        for (double x : xs) {
            TStrokePoint p;
            p.Set(x + 5, 100, 1.0);
            // The count before adding is the index of the new point, 0 for the first point of a
            // stroke.
            const int before = input.GetCount();
            input.AddPoint(p);
            target.Bind(engine);
            TRect rect;
            CDirtyTileGrid grid(320, 240, 128);
            engine.DrawSegment(input, settings, before, rect, grid);
        }
    }
    const std::vector<TDabContext>& dabs = engine.GetStrokeRecords(0);
    // 300 pixels in steps of 2.4 take 125 dabs, while gaps of 40 pixels would leave about 8. The
    // check also keeps the loop below from passing on a nearly empty list.
    ASSERT_GT(dabs.size(), 100u);
    for (size_t i = 1; i < dabs.size(); ++i)
        EXPECT_LE(dabs[i].x - dabs[i - 1].x, 2.4 + 1e-9) << "dab " << i;
}

}  // namespace stroke_start_test
}  // namespace neet
