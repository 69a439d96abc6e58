// Recorded strokes of unified brushes with one, two and three parameter sets, circle, path and
// bitmap tips, normal, scatter and roller sets, into mono, colour and layer destinations: the
// same pixels on every run and at 1, 2, 4 and 8 threads; and a stroke below the layer leaves its
// opaque pixels alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "replay_harness.h"

namespace neet {
namespace unified_replay_test {

using test::TReplayOptions;
using test::TReplaySample;

// A soft-edged blot of w x h in one colour, with a hole so that flips and turns show.
CImage32 MakeTipPicture(int w, int h, uint32_t rgb) {
    CImage32 image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixel centres are mapped to -1..1 on both axes, so the blot is an ellipse that fills
            // w x h: for w = 12, x = 0 gives (0.5 - 6) / 6, about -0.92.
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double d = std::sqrt(dx * dx + dy * dy);
            // In a 12 x 16 picture the hole covers columns 7 to 11 and rows 0 to 4, one corner
            // only, so a mirrored or half-turned tip differs from the original.
            const bool hole = x > w / 2 && y < h / 3;
            // Alpha falls with the square of the distance: half way out it is 255 * 0.75, cut to
            // 191. The colour is ORed in below it, so rgb must come with an empty top byte.
            const uint32_t a = d >= 1.0 || hole ? 0 : static_cast<uint32_t>(255 * (1.0 - d * d));
            *image.PixelPtr(x, y) = a << 24 | rgb;
        }
    }
    return image;
}

enum TTipKind { kCircle, kPath, kBitmap };
enum TSetStyle { kNormal, kScatter, kRoller };

struct TConfig {
    const char* name;
    int sets;
    int dest;  // 0 mono, 1 colour, 2 layer
    TTipKind tip;
    TSetStyle style;  // of the last set
    int depth;
    int strokeMix = kStrokeMixNone;
};

// The names become test names once their spaces are underscores, so they must stay unique and hold
// only letters, digits and spaces.
const TConfig kConfigs[] = {
    {"mono circle", 1, 0, kCircle, kNormal, kTarget32},
    {"mono circle 16", 1, 0, kCircle, kNormal, kTarget16},
    {"mono path 8", 2, 0, kPath, kScatter, kTarget8},
    {"mono bitmap", 3, 0, kBitmap, kRoller, kTarget32},
    {"colour circle", 2, 1, kCircle, kRoller, kTarget32},
    {"colour path", 3, 1, kPath, kScatter, kTarget64},
    {"colour bitmap", 1, 1, kBitmap, kNormal, kTarget32},
    {"colour bitmap 3", 3, 1, kBitmap, kScatter, kTarget64},
    {"layer circle wc", 1, 2, kCircle, kNormal, kTarget32, kStrokeMixWc},
    {"layer path smudge", 2, 2, kPath, kNormal, kTarget64, kStrokeMixSmudge},
    {"layer bitmap blur", 3, 2, kBitmap, kScatter, kTarget32, kStrokeMixBlur},
    {"layer circle", 3, 2, kCircle, kRoller, kTarget8},
    {"colour bitmap roller", 1, 1, kBitmap, kRoller, kTarget32},
    {"mono bitmap roller 16", 1, 0, kBitmap, kRoller, kTarget16},
    {"layer smudge roller", 1, 2, kCircle, kRoller, kTarget64, kStrokeMixSmudge},
};

// Serves both TEST_P and TEST_F. The TEST_F cases build their own TConfig, because GetParam has no
// value outside a parameterised test.
class UnifiedReplay : public ::testing::TestWithParam<TConfig> {
protected:
    // The thread settings are saved before the first ASSERT, since TearDown runs even when SetUp
    // fails and would otherwise restore the member defaults.
    void SetUp() override {
        wasMultiThreaded_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
        ASSERT_TRUE(test::LoadStrokeFile("stroke_wave.txt", wave_));
        // Cuts the recording to 120 samples to bound the run time; a shorter recording would be
        // padded with default samples.
        wave_.resize(120);
        const uint32_t colours[3] = {0x203080u, 0xA04010u, 0x108040u};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(cache_.LoadImage(MakeTipPicture(12 + 5 * i, 16 - 3 * i, colours[i]),
                                         L"tip" + std::to_wstring(i), i, 0));
    }
    void TearDown() override {
        SetMultiThreaded(wasMultiThreaded_);
        SetThreadCount(threads_);
    }

    // Fills in all three sets whatever c.sets is; only uEnabled tells the used ones apart. The
    // sets point at the fixture's cache_, so the brush must not outlive the fixture.
    CBrushInfo MakeBrush(const TConfig& c) {
        CBrushInfo brush = test::MakeReplayBrush(kBrushUnified);
        brush.property.uDest = c.dest;
        for (int s = 0; s < 3; ++s) {
            CBrushParam& set = brush.GetParam(s);
            set.uEnabled = s < c.sets ? 1 : 0;
            set.tipCache = &cache_;
            set.uInterval = 0.2 + 0.1 * s;
            set.uStrokeMix = c.strokeMix;
            set.uStrokeColor = s % 2 ? kStrokeColorBack : kStrokeColorFore;
            set.tips.resize(static_cast<size_t>(1 + s));
            // Set s has s + 1 tips and tip order s, so a three-set brush runs through repeat, pad
            // and reflect with one, two and three tips.
            set.tipOrder = s;
            for (size_t i = 0; i < set.tips.size(); ++i) {
                CBrushTip& tip = set.tips[i];
                tip.uType = c.tip == kCircle ? kTipCircle : c.tip == kPath ? kTipPath : kTipBmp;
                tip.uMul = 80 + 20 * int(i);
                tip.uTransformX = 100;
                tip.uTransformY = 70 + 15 * int(i);
                tip.uRotRandomPer = 30.0;
                tip.uSoftEdge = i == 1 ? 1 : 0;
                tip.colorJitter.hue = 10 * int(i);
                if (c.tip == kPath) tip.ParsePath("M 0 0 L 10 0 L 10 4 L 4 4 L 4 10 L 0 10 Z");
            }
            // Only the last enabled set takes the scatter or roller style, so with several sets
            // the styled one is mixed with normal ones.
            if (s == c.sets - 1 && c.style == kScatter) {
                set.scatterEnabled = 1;
                set.uSpread = 1.5;
            }
            if (s == c.sets - 1 && c.style == kRoller) set.uDraw = kDrawRoller;
        }
        return brush;
    }

    // Builds a fresh brush on each call, so no state carries over between runs. The fixed seed
    // matters because the tips turn at random (uRotRandomPer). Pass a target only when its pixels
    // are to be inspected afterwards.
    uint64_t Replay(const TConfig& c, test::CReplayTarget* target = nullptr) {
        CBrushInfo brush = MakeBrush(c);
        TReplayOptions o;
        o.kind = kBrushUnified;
        o.depth = c.depth;
        o.seed = 4242;
        o.settings.foreground = 0xFF2050C0u;
        o.settings.background = 0xFFF0E0A0u;
        o.settings.baseSize = 16.0;
        o.settings.opacity = 0.9;
        return test::ReplayStroke(wave_, brush, o, target);
    }

    std::vector<TReplaySample> wave_;
    CBrushTipCache cache_;
    bool wasMultiThreaded_ = true;
    int threads_ = 0;
};

TEST_P(UnifiedReplay, SamePixelsOnEveryRunAndThreadCount) {
    const TConfig& c = GetParam();
    SetMultiThreaded(false);
    test::CReplayTarget target(c.depth, 320, 240);
    const uint64_t serial = Replay(c, &target);
    // Without this check a stroke that paints nothing would pass, as blank results are equal at
    // every thread count.
    EXPECT_FALSE(target.Unchanged()) << "the stroke paints";
    // Still single-threaded: a difference here means the stroke itself is not repeatable, apart
    // from any threading.
    EXPECT_EQ(Replay(c), serial);
    SetMultiThreaded(true);
    for (int threads : {1, 2, 4, 8}) {
        SetThreadCount(threads);
        EXPECT_EQ(Replay(c), serial) << "threads " << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(Configs, UnifiedReplay, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<TConfig>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// Each destination makes nine replays, three tips by one to three sets, and each is compared with
// those before it, 36 pairs in all. The list starts anew per destination, so mono and colour
// results are not compared.
TEST_F(UnifiedReplay, EverySetAndTipKindLeavesItsOwnMark) {
    SetMultiThreaded(true);
    for (int dest : {0, 1}) {
        std::vector<uint64_t> hashes;
        for (TTipKind tip : {kCircle, kPath, kBitmap}) {
            for (int sets = 1; sets <= 3; ++sets) {
                const TConfig c = {"mark", sets, dest, tip, kNormal, kTarget32};
                const uint64_t h = Replay(c);
                for (uint64_t other : hashes)
                    EXPECT_NE(h, other) << dest << " " << tip << " " << sets;
                hashes.push_back(h);
            }
        }
    }
}

TEST_F(UnifiedReplay, StrokeBelowLeavesOpaquePixelsAlone) {
    const TConfig c = {"below", 2, 1, kCircle, kNormal, kTarget32};
    CBrushInfo brush = MakeBrush(c);
    // Order 1 is "below" in the order names, so the stroke goes under what the layer already
    // holds.
    brush.property.uOrder = 1;
    TReplayOptions o;
    o.kind = kBrushUnified;
    o.depth = kTarget32;
    o.settings.baseSize = 16.0;
    test::CReplayTarget target(kTarget32, 320, 240);
    test::ReplayStroke(wave_, brush, o, &target);
    int opaque = 0, changed = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const uint32_t before = target.backup32.GetPixel(x, y);
            const uint32_t after = target.layer32.GetPixel(x, y);
            if ((before >> 24) == 0xFF) {
                ++opaque;
                // ASSERT rather than EXPECT stops at the first wrong pixel instead of reporting up
                // to 76800 of them.
                ASSERT_EQ(after, before) << x << "," << y;
            } else if (after != before) {
                ++changed;
            }
        }
    }
    // Both counts guard against an empty test: the layer must hold opaque pixels to protect, and
    // the stroke must have reached others.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(changed, 0) << "the stroke shows through where the layer is not opaque";
}

}  // namespace unified_replay_test
}  // namespace neet
