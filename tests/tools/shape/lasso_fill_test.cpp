#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "canvas/controller/tool_command_hooks.h"
#include "engine/document/tool_state.h"
#include "engine/selection/selection.h"
#include "image/raster/polygon.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tests/engine/history/document_digest.h"
#include "tools/shape/install_shape_tools.h"
#include "tools/shape/lasso_fill.h"

namespace neet {
namespace {

using Mask = CImageTile<CImage8, 128>;

std::vector<TPoint2> Circle(double cx, double cy, double r, int n = 64) {
    std::vector<TPoint2> p;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// The lasso rasterised as the tool does: hard edges, non-zero rule.
void Lasso(Mask& area, const std::vector<TPoint2>& points, uint8_t value = 255) {
    CPolygonFiller filler(false);
    filler.SetNonZero();
    ASSERT_TRUE(filler.FillTile(&area, points, value, 255));
}

// White paper with a black ring of radius 30 around (50, 50), broken over `gap` pixels at the
// top when gap is not 0.
void Ring(CImageTile<CImage32, 128>& image, int gap) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double d = std::hypot(x - 50, y - 50);
            const bool line = d >= 29 && d <= 31.5 && !(y < 50 && std::abs(x - 50) * 2 < gap);
            image.SetPixel(x, y, line ? 0xFF000000u : 0xFFFFFFFFu);
        }
}

TEST(LassoClosedAreas, CircleInsideFillsAndItsLineOnlyWithAll) {
    CImageTile<CImage32, 128> paper(100, 100);
    Ring(paper, 0);
    for (int kind : {kAreaTransparentOrWhite, kAreaAll}) {
        Mask area(100, 100), fill(100, 100);
        Lasso(area, Circle(50, 50, 45));
        TClosedAreaOptions o;
        o.areaKind = kind;
        EXPECT_GT(FindClosedAreas32(fill, paper, area, o), 0);
        EXPECT_EQ(fill.GetPixel(50, 50), 255) << kind;
        EXPECT_EQ(fill.GetPixel(50, 20), kind == kAreaAll ? 255 : 0) << kind;  // on the line
        EXPECT_EQ(fill.GetPixel(50, 10), 0) << kind;  // between line and lasso: runs out
        EXPECT_EQ(fill.GetPixel(2, 2), 0) << kind;    // outside the lasso
    }
}

TEST(LassoClosedAreas, GapClosingSealsABreakThatOtherwiseLeaks) {
    CImageTile<CImage32, 128> paper(100, 100);
    Ring(paper, 3);
    for (int gap : {0, 2}) {
        Mask area(100, 100), fill(100, 100);
        Lasso(area, Circle(50, 50, 45));
        TClosedAreaOptions o;
        o.gapSize = gap;
        FindClosedAreas32(fill, paper, area, o);
        EXPECT_EQ(fill.GetPixel(50, 50), gap ? 255 : 0) << gap;
        EXPECT_EQ(fill.GetPixel(50, 10), 0) << gap;
    }
}

// 8-bit ink: 255 on the lines. Boxes of lines around interiors of 4 (2 x 2) and 5 (5 x 1) pixels.
TEST(LassoClosedAreas, NarrowRuleLeavesOutGroupsOfAtMostFourPixels) {
    Mask ink(64, 32);
    auto box = [&](int x, int y, int w, int h) {  // the interior; the line goes round it
        ink.FillRect(x - 1, y - 1, w + 2, h + 2, 255);
        ink.FillRect(x, y, w, h, 0);
    };
    box(5, 5, 2, 2);
    box(20, 5, 5, 1);
    for (bool narrow : {true, false}) {
        Mask area(64, 32), fill(64, 32);
        area.FillRect(0, 0, 64, 32, 255);  // a lasso over the whole canvas
        TClosedAreaOptions o;
        o.narrow = narrow;
        FindClosedAreas8(fill, ink, area, o);
        EXPECT_EQ(fill.GetPixel(5, 5), narrow ? 0 : 255) << narrow;
        EXPECT_EQ(fill.GetPixel(6, 6), narrow ? 0 : 255) << narrow;
        EXPECT_EQ(fill.GetPixel(20, 5), 255) << narrow;
        EXPECT_EQ(fill.GetPixel(24, 5), 255) << narrow;
    }
}

TEST(LassoClosedAreas, GroupReachingTheLassoEdgeIsDroppedOneReachingTheCanvasEdgeKept) {
    // A vertical line at x = 20 splits the canvas; a lasso over the left part reaching beyond the
    // canvas keeps the part left of the line, which meets only lines and the canvas edge. A lasso
    // inside the open right part fills nothing.
    Mask ink(64, 32);
    ink.FillRect(20, 0, 1, 32, 255);
    Mask area(64, 32), fill(64, 32);
    Lasso(area, {{-10, -10}, {25, -10}, {25, 42}, {-10, 42}});
    Lasso(area, {{40, 10}, {55, 10}, {55, 20}, {40, 20}});
    FindClosedAreas8(fill, ink, area, TClosedAreaOptions());
    EXPECT_EQ(fill.GetPixel(0, 0), 255);
    EXPECT_EQ(fill.GetPixel(19, 31), 255);
    EXPECT_EQ(fill.GetPixel(20, 5), 0);  // the line
    EXPECT_EQ(fill.GetPixel(22, 5), 0);  // right of the line: runs out of the lasso
    EXPECT_EQ(fill.GetPixel(47, 15), 0);
}

TEST(LassoClosedAreas, BarrierTablePerDepth) {
    auto grey32 = [](int a, int v) { return uint32_t(a) << 24 | uint32_t(v) * 0x010101u; };
    auto grey64 = [](int a, int v) {
        return uint64_t(a) << 48 | uint64_t(v) << 32 | uint64_t(v) << 16 | uint64_t(v);
    };
    struct Case {
        uint32_t p32;
        int kind;
        int t;
        bool barrier;
    };
    const std::vector<Case> cases = {
        {grey32(200, 100), 0, 128, true},
        {grey32(200, 100), 1, 128, true},
        {grey32(200, 100), 2, 128, true},
        {grey32(100, 20), 0, 128, false},
        {grey32(100, 20), 1, 128, false},
        {grey32(100, 20), 2, 128, true},
        {grey32(128, 255), 1, 128, true},
        {grey32(127, 255), 1, 128, false},
        {grey32(0, 127), 2, 128, true},
        {grey32(0, 128), 2, 128, false},
        {grey32(128, 127), 0, 128, true},
        {grey32(128, 128), 3, 128, false},
        {grey32(1, 254), 0, 1, true},
        {grey32(0, 0), 0, 1, false},
        // The mean is rounded down: (0 + 0 + 254) / 3 = 84, against 255 - t.
        {0xFF0000FEu, 2, 171, true},
        {0xFF0000FEu, 2, 172, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBarrier32(c.p32, c.kind, c.t), c.barrier)
            << std::hex << c.p32 << std::dec << " kind " << c.kind << " t " << c.t;
    // 16-bit channels: the limits scaled by 256.
    EXPECT_TRUE(IsBarrier64(grey64(128 * 256, 0), 1, 128));
    EXPECT_FALSE(IsBarrier64(grey64(128 * 256 - 1, 0), 1, 128));
    EXPECT_TRUE(IsBarrier64(grey64(0, 65535 - 128 * 256), 2, 128));
    EXPECT_FALSE(IsBarrier64(grey64(0, 65535 - 128 * 256 + 1), 2, 128));
    EXPECT_TRUE(IsBarrier64(grey64(200 * 256, 100 * 256), 0, 128));
    EXPECT_FALSE(IsBarrier64(grey64(100 * 256, 20 * 256), 0, 128));

    // 8 bits: ink at least the tolerance is a line whatever the kind; 1 bit: a set bit.
    for (int kind = 0; kind < 4; ++kind) {
        Mask ink(8, 1), area(8, 1), fill(8, 1);
        ink.SetPixel(2, 0, 127);
        ink.SetPixel(4, 0, 128);
        area.FillRect(0, 0, 8, 1, 255);
        TClosedAreaOptions o;
        o.areaKind = kind;
        o.tolerance = 128;
        o.narrow = false;
        EXPECT_EQ(FindClosedAreas8(fill, ink, area, o), 2) << kind;  // split at x = 4 only
        EXPECT_EQ(fill.GetPixel(2, 0), 255) << kind;
        EXPECT_EQ(fill.GetPixel(4, 0), kind == kAreaAll ? 255 : 0) << kind;
    }
    CImageTile<CImage1, 128> bits(8, 1);
    bits.SetPixel(3, 0, 1);
    Mask area(8, 1), fill(8, 1);
    area.FillRect(0, 0, 8, 1, 255);
    TClosedAreaOptions o;
    o.narrow = false;
    EXPECT_EQ(FindClosedAreas1(fill, bits, area, o), 2);
    EXPECT_EQ(fill.GetPixel(3, 0), 0);
    EXPECT_EQ(fill.GetPixel(0, 0), 255);
}

TEST(LassoClosedAreas, SoftSelectionReducesTheArea) {
    // The lasso fills at opacity 100; a selection of s keeps area pixels where 100 > 255 - s.
    Mask ink(32, 32);
    ink.FillRect(4, 4, 20, 20, 255);
    ink.FillRect(5, 5, 18, 18, 0);
    for (int s : {155, 156, 255}) {
        Mask area(32, 32), fill(32, 32), selection(32, 32);
        area.FillRect(0, 0, 32, 32, 100);
        selection.FillRect(0, 0, 32, 32, uint8_t(s));
        TClosedAreaOptions o;
        o.value = 100;
        o.selection = &selection;
        FindClosedAreas8(fill, ink, area, o);
        EXPECT_EQ(fill.GetPixel(10, 10), s > 155 ? 100 : 0) << s;
    }
    // A selection over part of the box: the group reaches the selection's edge and drops.
    Mask area(32, 32), fill(32, 32), selection(32, 32);
    area.FillRect(0, 0, 32, 32, 255);
    selection.FillRect(0, 0, 12, 32, 255);
    TClosedAreaOptions o;
    o.selection = &selection;
    FindClosedAreas8(fill, ink, area, o);
    EXPECT_FALSE(fill.HasContent());
}

TEST(LassoClosedAreas, MismatchedSizesWriteNothing) {
    Mask ink(32, 32), area(32, 32), fill(32, 31);
    area.FillRect(0, 0, 32, 32, 255);
    EXPECT_EQ(FindClosedAreas8(fill, ink, area, TClosedAreaOptions()), 0);
    EXPECT_FALSE(fill.HasContent());
    Mask fill2(32, 32), empty(32, 32);
    EXPECT_EQ(FindClosedAreas8(fill2, ink, empty, TClosedAreaOptions()), 0);
    EXPECT_FALSE(fill2.HasContent());
}

// --- The command ---------------------------------------------------------------------------------

using controller_test::TControllerDoc;

struct TLassoDoc : TControllerDoc {
    TLassoDoc() {
        InstallShapeTools();
        Options().SetForeColor(0xFF3060C0u);
        Options().lassoFillClosedArea = 1;
        Options().lassoFillAntialias = 0;
        // A black square outline on the layer, the rest transparent.
        Layer()->GetImage32().FillRect(40, 40, 60, 60, 0xFF000000u);
        Layer()->GetImage32().FillRect(43, 43, 54, 54, 0);
        doc->BackupActiveLayer();
    }
};

TEST(LassoClosedCommand, OneStepThatUndoesByteExact) {
    for (int reference : {0, 1}) {
        TLassoDoc d;
        d.Options().lassoFillList1 = reference;
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillLasso, Circle(70, 70, 55, 48)), 0);
        EXPECT_EQ(d.Labels(), (std::vector<std::string>{"FillLasso (Closed)"})) << reference;
        EXPECT_EQ(d.Layer()->GetImage32().GetPixel(70, 70), 0xFF3060C0u) << reference;
        EXPECT_EQ(d.Layer()->GetImage32().GetPixel(41, 70), 0xFF000000u) << reference;
        EXPECT_EQ(d.Layer()->GetImage32().GetPixel(30, 70), 0u) << reference;
        int code = -1;
        d.undo->Undo(d.doc.get(), d.view.get(), &code);
        EXPECT_EQ(DigestDocument(*d.doc), before) << reference;
    }
}

TEST(LassoClosedCommand, SpecifiedLayerReadsOnlyTheReferenceLayers) {
    // The box outline lies on the current layer, made the reference; a visible line on another
    // layer splits the box. The canvas sees the split, the reference layers do not.
    for (int reference : {0, 2}) {
        TLassoDoc d;
        d.Layer()->SetReference(1);
        int32_t index = -1;
        CMangaLayer* other = d.doc->layers.Append(&index);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(
            other->Init(kLayer32bpp, controller_test::kW, controller_test::kH, d.doc.get()));
        other->SetId(d.doc->GetMaxLayerId() + 1);
        other->GetImage32().FillRect(69, 40, 3, 60, 0xFF000000u);
        d.doc->layers.SetCurrent(0);
        d.doc->RebuildParentIndices();
        d.Options().lassoFillList1 = reference;
        const TDocumentDigest before = DigestDocument(*d.doc);
        ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillLasso, Circle(70, 70, 55, 48)), 0);
        const CImageTile<CImage32, 128>& image = d.Layer()->GetImage32();
        EXPECT_EQ(image.GetPixel(50, 70), 0xFF3060C0u) << reference;
        EXPECT_EQ(image.GetPixel(70, 70) == 0xFF3060C0u, reference == 2) << reference;
        EXPECT_TRUE(other->GetVisible()) << reference;
        int code = -1;
        d.undo->Undo(d.doc.get(), d.view.get(), &code);
        EXPECT_EQ(DigestDocument(*d.doc), before) << reference;
    }
}

TEST(LassoClosedCommand, ExpandGrowsAndShrinksUnderTheLines) {
    for (int expand : {-1, 0, 2}) {
        TLassoDoc d;
        d.Options().lassoFillExpand = expand;
        ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillLasso, Circle(70, 70, 55, 48)), 0);
        const CImageTile<CImage32, 128>& image = d.Layer()->GetImage32();
        EXPECT_EQ(image.GetPixel(43, 70) == 0xFF3060C0u, expand >= 0) << expand;
        EXPECT_EQ(image.GetPixel(41, 70) == 0xFF3060C0u, expand >= 2) << expand;
        EXPECT_EQ(image.GetPixel(40, 70) == 0xFF3060C0u, false) << expand;
    }
}

TEST(LassoClosedCommand, AntiAliasingSoftensTheEdgeOnlyWhenOn) {
    // A black ring: its inside has a staircase edge, which anti-aliasing ramps over the ring's
    // inner pixels; without it every pixel is the colour, black or clear.
    for (bool antialias : {false, true}) {
        TLassoDoc d;
        d.Options().lassoFillAntialias = antialias ? 1 : 0;
        CImageTile<CImage32, 128>& image = d.Layer()->GetImage32();
        image.Reset();
        for (int y = 30; y < 111; ++y)
            for (int x = 30; x < 111; ++x) {
                const double r = std::hypot(x - 70, y - 70);
                if (r >= 30 && r <= 33) image.SetPixel(x, y, 0xFF000000u);
            }
        d.doc->BackupActiveLayer();
        ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillLasso, Circle(70, 70, 55, 48)), 0);
        int between = 0;
        for (int y = 30; y < 111; ++y)
            for (int x = 30; x < 111; ++x) {
                const uint32_t p = image.GetPixel(x, y);
                if (p != 0 && p != 0xFF000000u && p != 0xFF3060C0u) ++between;
            }
        EXPECT_EQ(between > 0, antialias) << between;
        EXPECT_EQ(image.GetPixel(70, 70), 0xFF3060C0u);
        EXPECT_EQ(image.GetPixel(70, 70 - 32), 0xFF000000u);  // the ring's middle stays black
    }
}

TEST(LassoClosedCommand, BadLassosAndEmptyResultsRecordNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TPoint2> huge = Circle(70, 70, 55, 1000000);
    struct Case {
        const char* name;
        std::vector<TPoint2> lasso;
        void (*setup)(TLassoDoc&);
    };
    const std::vector<Case> cases = {
        {"NaN", {{10, 10}, {nan, 10}, {90, 90}, {10, 90}}, [](TLassoDoc&) {}},
        {"a million points", huge, [](TLassoDoc&) {}},
        {"inside one open region", Circle(20, 20, 10), [](TLassoDoc&) {}},
        {"hidden", Circle(70, 70, 55), [](TLassoDoc& d) { d.Layer()->SetVisible(0); }},
        {"two points", {{10, 10}, {90, 90}}, [](TLassoDoc&) {}},
    };
    for (const Case& c : cases) {
        TLassoDoc d;
        c.setup(d);
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_EQ(ToolCommandHooks().fillShape(*d.ctl, kFillLasso, c.lasso), 0) << c.name;
        EXPECT_FALSE(d.undo->CanUndo()) << c.name;
        EXPECT_EQ(DigestDocument(*d.doc), before) << c.name;
    }
}

}  // namespace
}  // namespace neet
