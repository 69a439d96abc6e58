// Recorded strokes replayed sample by sample: the same pixels on every run and with
// multithreading off or on at 1, 2, 4 and 8 threads, for every plain kind on every target depth;
// and paint wherever the compositing table says the kind paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "replay_harness.h"

namespace neet {
namespace pipeline_replay_test {

using test::TReplayOptions;
using test::TReplaySample;

// Kinds without tips or scripts; liquify runs on the work buffer alone.
const int32_t kPlainKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 20};
const int32_t kDepths[] = {kTarget1, kTarget8, kTarget16, kTarget32, kTarget64};

// The cells of the compositing table where a kind changes its target.
bool Paints(int32_t kind, int32_t depth) {
    switch (kind) {
        case 0:
        case 3:
        case 5:
        case 6:
            return true;
        case 4:
            return depth != kTarget16;
        case 1:
        case 8:
        case 9:
            return depth != kTarget1;
        case 2:
            return depth == kTarget32 || depth == kTarget64;
        case 7:
            return depth == kTarget32 || depth == kTarget64 || depth == kTarget8;
        default:
            return false;  // the pattern kind needs a pattern source to show anything
    }
}

class PipelineReplay : public ::testing::Test {
protected:
    void SetUp() override {
        wasMultiThreaded_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
        ASSERT_TRUE(test::LoadStrokeFile("stroke_wave.txt", wave_));
        ASSERT_TRUE(test::LoadStrokeFile("stroke_loops.txt", loops_));
        ASSERT_EQ(wave_.size(), 300u);
    }
    void TearDown() override {
        SetMultiThreaded(wasMultiThreaded_);
        SetThreadCount(threads_);
    }

    static TReplayOptions Options(int32_t kind, int32_t depth) {
        TReplayOptions o;
        o.kind = kind;
        o.depth = depth;
        o.seed = 777;
        o.settings.foreground = 0xFF2050C0u;
        o.settings.background = 0xFFF0E0A0u;
        o.settings.baseSize = 14.0;
        o.settings.opacity = 0.85;
        o.settings.erase = kind == 3 ? 1 : 0;
        return o;
    }
    static uint64_t Replay(const std::vector<TReplaySample>& samples, const TReplayOptions& o) {
        CBrushInfo brush = test::MakeReplayBrush(o.kind);
        return test::ReplayStroke(samples, brush, o);
    }

    std::vector<TReplaySample> wave_;
    std::vector<TReplaySample> loops_;
    bool wasMultiThreaded_ = true;
    int threads_ = 0;
};

class PipelineReplayKind : public PipelineReplay, public ::testing::WithParamInterface<int32_t> {};

TEST_P(PipelineReplayKind, SamePixelsOnEveryRunAndThreadCount) {
    const int32_t kind = GetParam();
    for (int32_t depth : kDepths) {
        const TReplayOptions o = Options(kind, depth);
        std::vector<TReplaySample> samples = (kind + depth) % 2 ? wave_ : loops_;
        // Finger and liquify copy the layer around every dab; a shorter stroke shows as much.
        if (kind == kBrushFinger || kind == kBrushLiquify) samples.resize(90);
        SetMultiThreaded(false);
        const uint64_t serial = Replay(samples, o);
        EXPECT_EQ(Replay(samples, o), serial) << "depth " << depth;
        SetMultiThreaded(true);
        for (int threads : {1, 2, 4, 8}) {
            SetThreadCount(threads);
            EXPECT_EQ(Replay(samples, o), serial) << "depth " << depth << " threads " << threads;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlainKinds, PipelineReplayKind, ::testing::ValuesIn(kPlainKinds));

TEST_F(PipelineReplay, MirroredStrokeIsRepeatableToo) {
    TReplayOptions o = Options(0, kTarget32);
    o.symmetry.mode = TSymmetry::kMirror;
    SetMultiThreaded(false);
    const uint64_t serial = Replay(loops_, o);
    SetMultiThreaded(true);
    SetThreadCount(8);
    EXPECT_EQ(Replay(loops_, o), serial);
    // The mirror adds paint the single stroke does not have.
    o.symmetry.mode = TSymmetry::kNone;
    EXPECT_NE(Replay(loops_, o), serial);
}

TEST_F(PipelineReplay, KindsPaintWhereTheTableSaysSo) {
    SetMultiThreaded(true);
    for (int32_t kind : kPlainKinds) {
        for (int32_t depth : kDepths) {
            if (!Paints(kind, depth)) continue;
            const TReplayOptions o = Options(kind, depth);
            test::CReplayTarget target(depth, 320, 240);
            CBrushInfo brush = test::MakeReplayBrush(kind);
            test::ReplayStroke(wave_, brush, o, &target);
            EXPECT_FALSE(target.Unchanged()) << "kind " << kind << " depth " << depth;
        }
    }
}

}  // namespace pipeline_replay_test
}  // namespace neet
