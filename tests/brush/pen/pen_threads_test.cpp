// A pen layer of many crossing strokes redrawn on the thread pool at several thread counts gives
// the serial redraw's bytes and dab records, whatever the strokes are: pen and airbrush, pressure
// on opacity, erasers, symmetric copies, strokes off the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/symmetry.h"
#include "base/numeric/random.h"
#include "base/system/parallel.h"
#include "brush/model/brush_control.h"
#include "brush/pen/pen_strokes.h"

namespace neet {
namespace pen_threads_test {

constexpr int kW = 640;
constexpr int kH = 512;
constexpr int kStrokes = 50;

struct TLcg {
    uint64_t state = 777;
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

// Curved strokes across many tiles: every fifth an airbrush, every seventh an eraser, every
// eleventh mirrored, a few running off the page.
void AddStrokes(CPenStrokeList& list) {
    // The strokes' seeds come from the process-wide generator: the same ones for every list.
    SRand(4321);
    TLcg random;
    CBrushEngine recorder;
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    for (int i = 0; i < kStrokes; ++i) {
        CBrushInfo brush;
        if (i % 5 == 4) brush.SetType(kBrushAir);
        brush.SetSize(3 + (i * 7) % 32, true);
        brush.GetParam(0).uOpacityControl.inputs[kControlPressure] = i % 2;
        CStrokeInput input;
        input.SetBrush(&brush);
        const double x0 = -60 + random.Next() * (kW + 120), y0 = -60 + random.Next() * (kH + 120);
        const double angle = random.Next() * 6.283, length = 60 + random.Next() * 400;
        for (int k = 0; k < 30; ++k) {
            const double t = k / 29.0;
            TStrokePoint p;
            p.Set(x0 + std::cos(angle + t) * length * t, y0 + std::sin(angle + t) * length * t,
                  0.6 - 0.4 * std::cos(6.283 * t));
            input.points.push_back(p);
        }
        TStrokeSettings colour;
        colour.foreground = 0xFF000000u | uint32_t(random.Next() * 0xFFFFFF);
        colour.erase = i % 7 == 6 ? 1 : 0;
        recorder.SetBrushKind(brush.kind);
        recorder.SetSymmetry(i % 11 == 10 ? mirror : TSymmetry());
        ASSERT_TRUE(list.AddStroke(input, recorder, colour, TRect(), CDirtyTileGrid()));
    }
}

struct TRun {
    std::vector<uint32_t> pixels;
    std::vector<std::vector<TDabContext>> dabs;
};

// Every stroke's dabs rebuilt and every tile rendered, with the pool on (threads > 0) or off.
TRun RedrawOnce(CPenStrokeList& list, int threads) {
    SetMultiThreaded(threads > 0);
    SetThreadCount(threads > 0 ? threads : 0);
    CImageTile32 target(kW, kH), second(kW, kH);
    list.MarkAllChanged();
    list.Rasterize(target, &second, 600, true);
    bool done = false;
    for (int calls = 0; !done && calls < 100000; ++calls) list.Render(target, &second, done, 0);
    TRun run;
    EXPECT_TRUE(done);
    size_t apart = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            run.pixels.push_back(target.GetPixel(x, y));
            apart += second.GetPixel(x, y) != run.pixels.back() ? 1 : 0;
        }
    EXPECT_EQ(apart, 0u) << "the second image differs";
    for (const CPenStroke& s : list.GetStrokes()) run.dabs.push_back(s.dabs);
    return run;
}

bool SameDab(const TDabContext& a, const TDabContext& b) {
    return a.x == b.x && a.y == b.y && a.radius == b.radius && a.opacity == b.opacity &&
           a.flow == b.flow && a.copyIndex == b.copyIndex && a.dabIndex == b.dabIndex &&
           a.random[0] == b.random[0] && a.random[3] == b.random[3];
}

size_t CountApart(const TRun& a, const TRun& b) {
    size_t apart = a.pixels.size() == b.pixels.size() ? 0 : a.pixels.size() + b.pixels.size();
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        apart += a.pixels[i] != b.pixels[i] ? 1 : 0;
    if (a.dabs.size() != b.dabs.size()) return apart + 1;
    for (size_t s = 0; s < a.dabs.size(); ++s) {
        if (a.dabs[s].size() != b.dabs[s].size()) {
            ++apart;
            continue;
        }
        for (size_t d = 0; d < a.dabs[s].size(); ++d)
            apart += SameDab(a.dabs[s][d], b.dabs[s][d]) ? 0 : 1;
    }
    return apart;
}

// Each count redraws a fresh list twice: the second rebuild reuses the records' room and must
// give the first one's dabs and pixels.
TEST(PenThreads, EveryThreadCountGivesTheSerialRedrawByteForByte) {
    const bool wasThreaded = IsMultiThreaded();
    const int configured = GetConfiguredThreadCount();
    TRun serial;
    for (int threads : {0, 1, 2, 8}) {
        CPenStrokeList list;
        AddStrokes(list);
        const TRun first = RedrawOnce(list, threads);
        const TRun again = RedrawOnce(list, threads);
        EXPECT_EQ(CountApart(first, again), 0u) << threads << " threads";
        if (threads == 0) {
            serial = first;
            size_t painted = 0;
            for (uint32_t p : serial.pixels) painted += (p >> 24) != 0 ? 1 : 0;
            ASSERT_GT(painted, serial.pixels.size() / 10);
        } else {
            EXPECT_EQ(CountApart(serial, first), 0u) << threads << " threads";
        }
    }
    SetThreadCount(configured);
    SetMultiThreaded(wasThreaded);
}

}  // namespace pen_threads_test
}  // namespace neet
