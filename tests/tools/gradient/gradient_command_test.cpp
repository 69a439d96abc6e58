#include "tools/gradient/gradient_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/gradient_edit.h"
#include "image/plain/gradient_geometry.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tools/gradient/gradation.h"

namespace gradient_command_test {

using namespace neet;
using namespace neet::controller_test;

// Every pixel of the layer's images and mask, for byte-exact comparisons.
std::vector<uint64_t> Snapshot(CMangaLayer& layer) {
    std::vector<uint64_t> out;
    for (int y = 0; y < layer.GetHeight(); ++y)
        for (int x = 0; x < layer.GetWidth(); ++x) {
            switch (layer.GetKind()) {
                case kLayer64bpp:
                    out.push_back(layer.GetImage64().GetPixel(x, y));
                    break;
                case kLayer32bpp:
                    out.push_back(layer.GetImage32().GetPixel(x, y));
                    break;
                case kLayer8bpp:
                    out.push_back(layer.GetImage8().GetPixel(x, y));
                    break;
                case kLayer1bpp:
                    out.push_back(layer.GetImage1().GetPixel(x, y));
                    break;
                default:
                    break;
            }
            if (layer.GetMask()) out.push_back(layer.GetMask()->image.GetPixel(x, y));
        }
    return out;
}

struct TGradientDoc : TControllerDoc {
    explicit TGradientDoc(int32_t kind = kLayer32bpp) : TControllerDoc(kind) {
        InstallGradientTools();
        Options().SetForeColor(0xFF000000u);
        Options().SetBackColor(0xFFFFFFFFu);
        Options().gradientColorSource = 0;
        Options().gradientType = 0;
        Options().gradientShape = 0;
    }
};

// The option panel's work: the tables of a gradient for the current colours, with its settings.
void PrepareTables(TGradientDoc& t, const CGradient& g) {
    CBrushManager& o = t.Options();
    PrepareGradientTables(g, o.GetForeColor(), o.GetBackColor(), o.gradientTable32,
                          o.gradientTable64);
    o.gradientColorSource = kGradationTable;
}

CGradient Shaped(CGradient g, int type, int spread, bool aa) {
    g.type = type;
    g.spread = spread;
    g.antiAlias = aa ? 1 : 0;
    return g;
}

TEST(GradientCommandTest, DrawsOneStepThatUndoesByteExact) {
    for (int32_t kind : {kLayer64bpp, kLayer32bpp, kLayer8bpp, kLayer1bpp}) {
        TGradientDoc t(kind);
        CMangaLayer& layer = *t.Layer();
        const std::vector<uint64_t> before = Snapshot(layer);
        EXPECT_NE(t.ctl->DrawGradient(0.5, 10.5, 255.5, 10.5), 0) << kind;
        EXPECT_EQ(t.Labels(), std::vector<std::string>{kGradationLabel}) << kind;
        const std::vector<uint64_t> after = Snapshot(layer);
        EXPECT_NE(after, before) << kind;
        t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
        EXPECT_EQ(Snapshot(layer), before) << kind;
    }
}

TEST(GradientCommandTest, BlackToWhiteOnAColourLayer) {
    TGradientDoc t;
    ASSERT_NE(t.ctl->DrawGradient(0.5, 0.5, 255.5, 0.5), 0);
    const auto& image = t.Layer()->GetImage32();
    EXPECT_EQ(image.GetPixel(0, 100), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(255, 5), 0xFFFFFFFFu);
    for (int x = 1; x < 256; ++x)
        EXPECT_GE(image.GetPixel(x, 7) & 0xFF, image.GetPixel(x - 1, 7) & 0xFF) << x;
}

TEST(GradientCommandTest, RefusalsRecordNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* what;
        double x0, y0, x1, y1;
        int kind;
        int setup;  // 0 none, 1 hidden, 2 locked, 3 custom mode, 4 busy, 5 short table
    };
    const TCase cases[] = {
        {"same point", 4.5, 4.5, 4.5, 4.5, kLayer32bpp, 0},
        {"nan", nan, 4.5, 40.5, 4.5, kLayer32bpp, 0},
        {"far apart", 0, 0, 1e12, 0, kLayer32bpp, 0},
        {"far out", -1e12, 0, 1e12, 0, kLayer32bpp, 0},
        {"too close", 4.5, 4.5, 4.5 + 1e-4, 4.5, kLayer32bpp, 0},
        {"hidden", 0, 0, 40, 0, kLayer32bpp, 1},
        {"locked", 0, 0, 40, 0, kLayer32bpp, 2},
        {"custom mode", 0, 0, 40, 0, kLayer32bpp, 3},
        {"busy", 0, 0, 40, 0, kLayer32bpp, 4},
        {"short table", 0, 0, 40, 0, kLayer32bpp, 5},
        {"16-bit layer", 0, 0, 40, 0, kLayer16bpp, 0},
    };
    // Each refusal holds for the two-colour modes and for the gradient object with its tables;
    // the custom mode without tables or with a short one draws nothing either.
    for (bool custom : {false, true}) {
        for (const TCase& c : cases) {
            TGradientDoc t(c.kind);
            CMangaLayer& layer = *t.Layer();
            if (custom || c.setup == 5) PrepareTables(t, CGradient::MakeDefault(L"fb"));
            if (c.setup == 1) layer.SetVisible(0);
            if (c.setup == 2) layer.SetLocked(1);
            if (c.setup == 3) {
                t.Options().gradientColorSource = 3;
                t.Options().gradientTable32.table.clear();
            }
            if (c.setup == 4) t.ctl->Frame().busy = true;
            if (c.setup == 5) t.Options().gradientTable64.table.resize(100);
            const std::vector<uint64_t> before = Snapshot(layer);
            EXPECT_EQ(t.ctl->DrawGradient(c.x0, c.y0, c.x1, c.y1), 0) << c.what << custom;
            EXPECT_FALSE(t.undo->CanUndo()) << c.what << custom;
            EXPECT_EQ(Snapshot(layer), before) << c.what << custom;
        }
    }
}

// Off, then on with 1, 2, 4 and 8 threads: the tile jobs give the same pixels however many run.
TEST(GradientCommandTest, ThreadPoolOnOrOffGivesTheSamePixels) {
    for (int32_t kind : {kLayer64bpp, kLayer32bpp, kLayer8bpp}) {
        for (int type : {0, 1}) {
            std::vector<uint64_t> serial;
            for (int threads : {0, 1, 2, 4, 8}) {
                SetMultiThreaded(threads != 0);
                SetThreadCount(threads);
                TGradientDoc t(kind);
                t.Options().gradientType = type;
                t.Options().gradientShape = 2;
                // Under a pixel apart, as only a caller other than the tool gives.
                ASSERT_NE(t.ctl->DrawGradient(100.2, 90.4, 100.5, 90.6), 0);
                if (threads == 0)
                    serial = Snapshot(*t.Layer());
                else
                    EXPECT_EQ(Snapshot(*t.Layer()), serial)
                        << kind << " type " << type << ", " << threads << " threads";
            }
            SetMultiThreaded(true);
            SetThreadCount(0);
        }
    }
}

TEST(GradientCommandTest, SelectionLimitsAndTheLockKeepsAlpha) {
    TGradientDoc t;
    CMangaLayer& layer = *t.Layer();
    layer.GetImage32().FillRect(0, 0, 64, 64, 0x80102030u);
    layer.SetProtectAlpha(1);
    CMangaSelection* selection = t.doc->GetSelection(t.doc->currentSelection);
    ASSERT_NE(selection, nullptr);
    selection->mask.FillRect(10, 10, 100, 20, 255);
    ASSERT_NE(t.ctl->DrawGradient(0.5, 0.5, 200.5, 0.5), 0);
    const auto& image = layer.GetImage32();
    EXPECT_EQ(image.GetPixel(5, 5), 0x80102030u);    // outside the selection
    EXPECT_EQ(image.GetPixel(20, 15) >> 24, 0x80u);  // alpha kept
    EXPECT_NE(image.GetPixel(20, 15), 0x80102030u);  // colour taken
    EXPECT_EQ(image.GetPixel(80, 15), 0u);           // transparent stays so
    EXPECT_EQ(t.Labels().size(), 1u);
}

TEST(GradientCommandTest, MaskTargetTakesInk) {
    TGradientDoc t;
    CMangaLayer& layer = *t.Layer();
    ASSERT_NE(layer.AddMask(), nullptr);
    ASSERT_TRUE(layer.IsMaskActive());
    const std::vector<uint64_t> before = Snapshot(layer);
    ASSERT_NE(t.ctl->DrawGradient(0.5, 0.5, 200.5, 0.5), 0);
    // Black foreground is full ink on the mask at the start; white none past the end.
    EXPECT_EQ(layer.GetMask()->image.GetPixel(0, 3), 65535);
    EXPECT_EQ(layer.GetMask()->image.GetPixel(201, 3), 0);
    EXPECT_EQ(layer.GetImage32().GetPixel(0, 3), 0u);
    t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
    EXPECT_EQ(Snapshot(layer), before);
}

TEST(GradientCommandTest, TheToolDragDrawsFromPixelCentres) {
    TGradientDoc t;
    t.Tools().SetGradient();
    t.Gesture(1, {{10.2, 20.7}, {60, 20}, {110.9, 20.1}});
    ASSERT_EQ(t.Labels(), std::vector<std::string>{kGradationLabel});
    const auto& image = t.Layer()->GetImage32();
    EXPECT_EQ(image.GetPixel(10, 50), 0xFF000000u);
    // Pixels are placed by their corners, so the full background starts past the end pixel.
    EXPECT_EQ(image.GetPixel(111, 50), 0xFFFFFFFFu);
    EXPECT_EQ(image.GetPixel(110, 50), 0xFFFEFEFEu);
    EXPECT_NE(image.GetPixel(60, 50) & 0xFF, 0u);
}

TEST(GradientTableCommandTest, CustomModeDrawsOneStepThatUndoesByteExact) {
    for (int32_t kind : {int32_t(kLayer64bpp), int32_t(kLayer32bpp), int32_t(kLayer8bpp),
                         int32_t(kLayer1bpp), int32_t(-1)}) {
        for (int type : {0, 1, 2}) {
            TGradientDoc t(kind < 0 ? kLayer32bpp : kind);
            CMangaLayer& layer = *t.Layer();
            if (kind < 0) {
                ASSERT_NE(layer.AddMask(), nullptr);
            }
            PrepareTables(t, Shaped(CGradient::MakeDefault(L"fb"), type, 1, true));
            const std::vector<uint64_t> before = Snapshot(layer);
            EXPECT_NE(t.ctl->DrawGradient(60.5, 60.5, 140.5, 100.5), 0) << kind << "/" << type;
            EXPECT_EQ(t.Labels(), std::vector<std::string>{kGradationTableLabel}) << kind;
            EXPECT_NE(Snapshot(layer), before) << kind << "/" << type;
            t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
            EXPECT_EQ(Snapshot(layer), before) << kind << "/" << type;
        }
    }
}

TEST(GradientTableCommandTest, ConicForegroundToBackground) {
    // Black at the line's angle, turning to white once round, counter-clockwise on screen
    // rows growing downward: a quarter turn lies below the start.
    TGradientDoc t;
    PrepareTables(t, Shaped(CGradient::MakeDefault(L"fb"), kGradientConic, kSpreadPad, false));
    ASSERT_NE(t.ctl->DrawGradient(100, 100, 150, 100), 0);
    const auto& image = t.Layer()->GetImage32();
    EXPECT_EQ(image.GetPixel(140, 100), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(100, 100), 0xFF000000u);  // the centre is position 0
    // Index 16383 below the start, 32767 to its left, 49151 above: channels 63, 127, 191.
    EXPECT_EQ(image.GetPixel(100, 140), 0xFF3F3F3Fu);
    EXPECT_EQ(image.GetPixel(60, 100), 0xFF7F7F7Fu);
    EXPECT_EQ(image.GetPixel(100, 60), 0xFFBFBFBFu);
}

TEST(GradientTableCommandTest, DepthsTakeTheirValues) {
    const CGradient g = Shaped(CGradient::MakeDefault(L"fb"), kGradientLinear, kSpreadPad, false);
    {
        TGradientDoc t(kLayer8bpp);
        PrepareTables(t, g);
        ASSERT_NE(t.ctl->DrawGradient(50, 0, 150, 0), 0);
        const auto& image = t.Layer()->GetImage8();
        EXPECT_EQ(image.GetPixel(10, 9), 255);   // black: full ink
        EXPECT_EQ(image.GetPixel(200, 9), 1);    // the last entry, grey 254
        EXPECT_EQ(image.GetPixel(100, 9), 128);  // index 32767 is grey 127
    }
    {
        TGradientDoc t(kLayer1bpp);
        PrepareTables(t, g);
        ASSERT_NE(t.ctl->DrawGradient(50, 0, 150, 0), 0);
        // Halftoned: full black at the start, the last entry's grey 254 past the end.
        const auto& image = t.Layer()->GetImage1();
        int before = 0, after = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                before += image.GetPixel(x + 10, y);
                after += image.GetPixel(x + 160, y);
            }
        EXPECT_EQ(before, 32 * 32);
        EXPECT_LT(after, 32 * 32 / 16);
    }
    {
        TGradientDoc t;
        ASSERT_NE(t.Layer()->AddMask(), nullptr);
        PrepareTables(t, g);
        ASSERT_NE(t.ctl->DrawGradient(50, 0, 150, 0), 0);
        const auto& mask = t.Layer()->GetMask()->image;
        EXPECT_EQ(mask.GetPixel(10, 9), 65535);
        EXPECT_EQ(mask.GetPixel(200, 9), 1);  // the 64-bit table ends at 65534
        EXPECT_EQ(t.Layer()->GetImage32().GetPixel(10, 9), 0u);
    }
}

TEST(GradientTableCommandTest, SelectionGatesAndTheLockKeepsAlpha) {
    TGradientDoc t;
    CMangaLayer& layer = *t.Layer();
    layer.GetImage32().FillRect(0, 0, 64, 64, 0x80102030u);
    layer.SetProtectAlpha(1);
    CMangaSelection* selection = t.doc->GetSelection(t.doc->currentSelection);
    ASSERT_NE(selection, nullptr);
    selection->mask.FillRect(10, 10, 100, 20, 1);  // any value selects fully
    PrepareTables(t, Shaped(CGradient::MakeDefault(L"fb"), kGradientLinear, kSpreadPad, false));
    ASSERT_NE(t.ctl->DrawGradient(0, 0, 200, 0), 0);
    const auto& image = layer.GetImage32();
    EXPECT_EQ(image.GetPixel(5, 5), 0x80102030u);  // outside the selection
    EXPECT_EQ(image.GetPixel(20, 15), 0x80191919u);
    EXPECT_EQ(image.GetPixel(80, 15), 0u);  // transparent stays so
    EXPECT_EQ(t.Labels().size(), 1u);
}

// --- Memory running out ------------------------------------------------------------------------

struct TFaultCase {
    int32_t kind;
    bool selected;
    bool custom;
    bool parallel;
};

// A layer with tiles over part of it (the fill makes the rest), the selection and the mode of c.
void PrepareFaultDoc(TGradientDoc& t, const TFaultCase& c) {
    if (c.kind == kLayer8bpp)
        t.Layer()->GetImage8().FillRect(0, 0, 140, 60, 90);
    else
        t.Layer()->GetImage32().FillRect(0, 0, 140, 60, 0x80102030u);
    if (c.selected)
        t.doc->GetSelection(t.doc->currentSelection)->mask.FillRect(20, 10, 200, 170, 200);
    if (c.custom)
        PrepareTables(t,
                      Shaped(CGradient::MakeDefault(L"fb"), kGradientRadial, kSpreadReflect, true));
}

int FaultDrag(TGradientDoc& t) {
    return t.ctl->DrawGradient(30.5, 20.5, 220.5, 170.5);
}

// Each allocation of a drag fails in turn, on 8- and 32-bit layers with and without a selection,
// in both modes, serially and on the pool (the custom mode runs on tiles alone). A run that fails
// leaves the layer as it was, no step to undo or redo, and a note for the window; one that goes
// through draws what a run without failures draws. The walk ends with a run no failure reached.
TEST(GradientFaultTest, EveryFailedAllocationLeavesTheLayerAsItWasWithoutAStep) {
    std::vector<TFaultCase> cases;
    for (const int32_t kind : {kLayer8bpp, kLayer32bpp})
        for (const bool selected : {false, true}) {
            cases.push_back({kind, selected, false, false});
            cases.push_back({kind, selected, false, true});
            cases.push_back({kind, selected, true, true});
        }
    for (const TFaultCase& c : cases) {
        SetMultiThreaded(c.parallel);
        const std::string where = std::to_string(c.kind) + (c.selected ? " selected" : "") +
                                  (c.custom ? " custom" : "") + (c.parallel ? " parallel" : "");
        std::vector<uint64_t> drawn;
        {
            TGradientDoc t(c.kind);
            PrepareFaultDoc(t, c);
            ASSERT_NE(FaultDrag(t), 0) << where;
            drawn = Snapshot(*t.Layer());
        }
        bool finished = false;
        int refused = 0;
        for (int64_t n = 1; n < 5000 && !finished; ++n) {
            TGradientDoc t(c.kind);
            PrepareFaultDoc(t, c);
            const std::vector<uint64_t> before = Snapshot(*t.Layer());
            ArmAllocationFailure(n);
            const int flags = FaultDrag(t);
            finished = !AllocationFailureFired();
            DisarmAllocationFailure();
            const std::string at = where + " n " + std::to_string(n);
            if (t.Labels().empty()) {
                ++refused;
                ASSERT_EQ(flags, 0) << at;
                ASSERT_EQ(Snapshot(*t.Layer()), before) << at;
                ASSERT_FALSE(t.undo->CanRedo()) << at;
                ASSERT_TRUE(t.ctl->TakeOutOfMemory()) << at;
                continue;
            }
            ASSERT_EQ(t.Labels().size(), 1u) << at;
            ASSERT_EQ(Snapshot(*t.Layer()), drawn) << at;
            ASSERT_FALSE(t.ctl->TakeOutOfMemory()) << at;
        }
        EXPECT_TRUE(finished) << where;
        EXPECT_GT(refused, 0) << where;
    }
    SetMultiThreaded(true);
}

}  // namespace gradient_command_test
