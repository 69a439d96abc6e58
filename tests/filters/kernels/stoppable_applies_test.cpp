// The applies of noise, cloud, sand, speed lines and the Japanese pattern on a tall canvas: their
// results pinned by a checksum of every layer's pixels, the same at one and at eight threads and
// with a progress function that lets them go on, and a stop at the first or a middle report that
// leaves every layer as it was and no step.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/noise.h"
#include "filters/kernels/wagara.h"
#include "filters/kernels/wagara_fill.h"
#include "image/plain/image.h"
#include "tests/filters/core/filter_fixture.h"

namespace neet {
namespace stoppable_applies_test {

// Tall enough for many tile row bands, so that every apply runs in several rounds.
constexpr int kWidth = 300;
constexpr int kHeight = 2200;

template <class Img>
uint64_t Checksum(uint64_t sum, const Img& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            sum = sum * 1099511628211ull + uint64_t(img.GetPixel(x, y));
    return sum;
}

// Every layer's image of its kind and its mask.
uint64_t LayersChecksum(const CMangaEngine& engine) {
    uint64_t sum = 14695981039346656037ull;
    for (int i = 0; i < engine.GetLayers()->GetCount(); ++i) {
        const CMangaLayer& l = *engine.GetLayer(i);
        if (l.Is32bpp()) sum = Checksum(sum, l.GetImage32());
        if (l.Is64bpp()) sum = Checksum(sum, l.GetImage64());
        if (l.Is8bpp()) sum = Checksum(sum, l.GetImage8());
        if (l.Is1bpp()) sum = Checksum(sum, l.GetImage1());
        if (const CMangaLayerMask* mask = l.GetMask()) sum = Checksum(sum, mask->image);
    }
    return sum;
}

// The rows below the fixture's content painted with a gradient of the layer's kind.
void PaintBelow(CMangaLayer& l) {
    for (int y = 150; y < kHeight; ++y) {
        const uint32_t g = uint32_t(y * 7) & 0xFF;
        if (l.Is32bpp()) l.GetImage32().FillRect(0, y, kWidth, 1, 0xFF000000u | g * 0x010101u);
        if (l.Is64bpp())
            l.GetImage64().FillRect(0, y, kWidth, 1, 0xFFFF000000000000ull | g * 0x010101010101ull);
        if (l.Is8bpp()) l.GetImage8().FillRect(0, y, kWidth, 1, uint8_t(g));
        if (l.Is1bpp()) l.GetImage1().FillRect(0, y, kWidth, 1, uint8_t(y & 1));
    }
}

// A seigaiha cell of opaque ink on a transparent background, as a tiled texture.
void MakePattern(CImageTile32& pattern) {
    CImage32 cell;
    MakeWagaraTile(cell, 0, 40, 0xFF102030u, 0, 40);
    ASSERT_TRUE(pattern.SetFromImage(cell));
}

using TApply = std::function<TFilterResult(KeshelCanvas&, TProgressFunc)>;

struct TCase {
    const char* name;
    std::vector<tree_fixture::TTreeRow> rows;
    TApply apply;
    uint64_t pinned;  // the layers' checksum after the apply
};

std::vector<TCase> Cases() {
    CConcentratedLines concentrated;
    concentrated.widthRandom = 0.3;
    CFlowLines flow;
    flow.direction = 0.4;
    CUrchinLines urchin;
    urchin.taperOuter = urchin.taperInner = true;
    auto centred = [](auto lines, double cx, double cy, uint32_t seed) {
        return [=](KeshelCanvas& c, TProgressFunc p) {
            return ApplySpeedLineFilter(c.GetController()->Frame(),
                                        c.GetController()->GetToolSettings(), lines, cx, cy, seed,
                                        p);
        };
    };
    auto wagara = [](double angle) {
        return [angle](KeshelCanvas& c, TProgressFunc p) {
            CImageTile32 pattern;
            MakePattern(pattern);
            return ApplyWagaraFilter(c.GetController()->Frame(), pattern, angle, p);
        };
    };
    return {
        {"colour noise",
         {{kLayer32bpp, -1, "s"}, {kLayer8bpp, -1, "s"}, {kLayer1bpp, -1, "sa"}},
         [](KeshelCanvas& c, TProgressFunc p) {
             return ApplyNoiseFilter(c.GetController()->Frame(), 0.4, kNoiseColor, p);
         },
         15082294369081972885ull},
        {"monochrome noise",
         {{kLayer64bpp, -1, "s"}, {kLayer32bpp, -1, "sk"}, {kLayer8bpp, -1, "sa"}},
         [](KeshelCanvas& c, TProgressFunc p) {
             return ApplyNoiseFilter(c.GetController()->Frame(), 0.7, kNoiseMonochrome, p);
         },
         6756525623147740604ull},
        {"concentrated lines",
         {{kLayer32bpp, -1, "sa"}},
         centred(concentrated, 150, 900, 77),
         10964906966817451270ull},
        {"flow lines",
         {{kLayer8bpp, -1, "sa"}},
         [flow](KeshelCanvas& c, TProgressFunc p) {
             return ApplySpeedLineFilter(c.GetController()->Frame(),
                                         c.GetController()->GetToolSettings(), flow, 5, p);
         },
         6128507896357012820ull},
        {"urchin lines",
         {{kLayer1bpp, -1, "sa"}},
         centred(urchin, 120, 1000, 9),
         12222381575040817188ull},
        {"cloud",
         {{kLayer32bpp, -1, "sa"}},
         [](KeshelCanvas& c, TProgressFunc p) {
             return ApplyCloudFilter(c.GetController()->Frame(),
                                     c.GetController()->GetToolSettings(), 12345, p);
         },
         17419044574566929509ull},
        {"sand on ink",
         {{kLayer8bpp, -1, "sa"}},
         [](KeshelCanvas& c, TProgressFunc p) {
             return ApplySandFilter(c.GetController()->Frame(),
                                    c.GetController()->GetToolSettings(), 678, p);
         },
         123002109246421464ull},
        {"pattern, turned", {{kLayer32bpp, -1, "sa"}}, wagara(0.5), 17118835361891304829ull},
        {"pattern on ink", {{kLayer8bpp, -1, "sa"}}, wagara(0.0), 8181259499112886490ull},
        {"pattern on bits", {{kLayer1bpp, -1, "sa"}}, wagara(-0.3), 15217326987477757609ull},
    };
}

class StoppableAppliesTest : public FilterCanvasTest {
protected:
    void BuildTall(const TCase& c) {
        Build(c.rows, kWidth, kHeight);
        for (int i = 0; i < Engine().GetLayers()->GetCount(); ++i) PaintBelow(*Layer(i));
        canvas->GetController()->GetToolSettings()->SetForeColor(0xFF0000FF);
    }
    void TearDown() override {
        SetThreadCount(0);
        FilterCanvasTest::TearDown();
    }
};

// The results as they were before the applies could be stopped, at one and at eight threads.
TEST_F(StoppableAppliesTest, ResultsArePinned) {
    for (const TCase& c : Cases()) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(threads));
            SetThreadCount(threads);
            BuildTall(c);
            const int steps = Steps();
            ASSERT_EQ(c.apply(*canvas, nullptr), TFilterResult::kApplied);
            EXPECT_EQ(Steps(), steps + 1);
            EXPECT_EQ(LayersChecksum(Engine()), c.pinned) << std::hex << LayersChecksum(Engine());
        }
    }
}

// Every reading of the clock is past the report throttle; the reports are counted and the one
// numbered gStopAt (from 1; 0 never) asks to stop.
int64_t gClock = 0;
int64_t SteppingClock() {
    return gClock += 1000;
}
int gReports = 0;
int gStopAt = 0;
bool CountingProgress(TProgressInfo*) {
    return ++gReports != gStopAt;
}

TEST_F(StoppableAppliesTest, AStopAtTheFirstOrAMiddleReportLeavesNoTrace) {
    SetTimeSource(&SteppingClock);
    for (const TCase& c : Cases()) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(threads));
            SetThreadCount(threads);
            // Let go on, the apply reports in several rounds and gives the pinned result.
            BuildTall(c);
            gReports = 0;
            gStopAt = 0;
            ASSERT_EQ(c.apply(*canvas, &CountingProgress), TFilterResult::kApplied);
            EXPECT_EQ(LayersChecksum(Engine()), c.pinned);
            const int reports = gReports;
            ASSERT_GE(reports, 3);
            // On eight threads the queue reports while its items run, so how many reports a run
            // makes depends on the threads' timing; every run makes a second one.
            const int middle = threads == 1 ? (reports + 1) / 2 : 2;
            for (const int stopAt : {1, middle}) {
                SCOPED_TRACE("stop at " + std::to_string(stopAt));
                BuildTall(c);
                const TDocumentDigest before = Digest();
                const int steps = Steps();
                gReports = 0;
                gStopAt = stopAt;
                EXPECT_EQ(c.apply(*canvas, &CountingProgress), TFilterResult::kStopped);
                EXPECT_EQ(gReports, stopAt);
                EXPECT_EQ(Steps(), steps);
                EXPECT_FALSE(canvas->GetUndo()->CanRedo());
                EXPECT_FALSE(IsFilterRunning(canvas->GetController()->Frame()));
                EXPECT_TRUE(SameDocumentState(before, Digest()))
                    << DescribeDigestDifference(before, Digest());
            }
        }
    }
    gStopAt = 0;
}

}  // namespace stoppable_applies_test
}  // namespace neet
