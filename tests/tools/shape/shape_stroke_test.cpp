#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "canvas/controller/tool_command_hooks.h"
#include "engine/document/tool_state.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tests/engine/history/document_digest.h"
#include "tools/shape/install_shape_tools.h"
#include "tools/shape/shape_stroke.h"

namespace neet {
namespace {

using controller_test::kH;
using controller_test::kW;
using controller_test::TControllerDoc;

std::vector<TPoint2> Row(int n, double y = 50.0) {
    std::vector<TPoint2> p;
    for (int i = 0; i < n; ++i) p.emplace_back(20.0 + 10.0 * i, y);
    return p;
}

std::vector<double> Pressures(const std::vector<TStrokePoint>& s) {
    std::vector<double> out;
    for (const TStrokePoint& p : s) out.push_back(p.pen.pressure);
    return out;
}

TEST(ShapeStroke, TaperTable) {
    struct Case {
        std::vector<TPoint2> points;
        bool taper;
        std::vector<double> pressures;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        // J = trunc(1.2) = 1.
        {Row(3), true, {0, 1, 0}},
        // J = 4.
        {Row(10), true, {0, 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25, 0}},
        // J = 2: the middle point is in both ramps, the fall wins.
        {Row(5), true, {0, 0.5, 1, 0.5, 0}},
        // Two points never taper; two equal points are one.
        {Row(2), true, {1, 1}},
        {{{7, 7}, {7, 7}}, true, {1}},
        {Row(4), false, {1, 1, 1, 1}},
        {Row(1), false, {}},
        {{{0, 0}, {nan, 4}, {9, 9}}, false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TStrokePoint> s = BuildShapeStroke(c.points, c.taper, false, false);
        EXPECT_EQ(Pressures(s), c.pressures) << c.points.size() << " points";
        for (size_t i = 0; i < s.size() && s.size() == c.points.size(); ++i) {
            EXPECT_EQ(s[i].x, c.points[i].x);
            EXPECT_EQ(s[i].y, c.points[i].y);
        }
    }
}

TEST(ShapeStroke, ResampledClosedCurveReturnsToItsFirstPoint) {
    const std::vector<TPoint2> square = {{20, 20}, {120, 20}, {120, 120}, {20, 120}};
    for (bool closed : {false, true}) {
        const std::vector<TStrokePoint> s = BuildShapeStroke(square, false, true, closed);
        ASSERT_GT(s.size(), square.size());
        EXPECT_NEAR(s.front().x, 20, 1e-9);
        EXPECT_NEAR(s.front().y, 20, 1e-9);
        const double endX = closed ? 20 : 20, endY = closed ? 20 : 120;
        EXPECT_NEAR(s.back().x, endX, 1e-6) << closed;
        EXPECT_NEAR(s.back().y, endY, 1e-6) << closed;
    }
}

struct TStrokeDoc : TControllerDoc {
    explicit TStrokeDoc(int32_t kind = kLayer32bpp) : TControllerDoc(kind) {
        InstallShapeTools();
        Options().SetForeColor(0xFF000000u);
        Tools().SetBrush();
    }
    int Undo() {
        int code = -1;
        undo->Undo(doc.get(), view.get(), &code);
        return code;
    }
    // Whether the layer has any ink or colour at the document point.
    bool Inked(int x, int y) {
        CMangaLayer* l = Layer();
        x -= l->GetOffsetX();
        y -= l->GetOffsetY();
        switch (l->GetKind()) {
            case kLayer64bpp:
                return l->GetImage64().GetPixel(x, y) != 0;
            case kLayer32bpp:
                return l->GetImage32().GetPixel(x, y) != 0;
            case kLayer8bpp:
                return l->GetImage8().GetPixel(x, y) != 0;
            default:
                return l->GetImage1().GetPixel(x, y) != 0;
        }
    }
    // The stroke's buffers are closed: no work tile held and the stroke input empty.
    void ExpectBuffersClosed(const char* name) {
        EXPECT_EQ(doc->brushWork.GetMemorySize(), 0u) << name;
        EXPECT_EQ(Options().strokeInput.GetCount(), 0) << name;
    }
};

TEST(ShapeStrokeCommand, OneBrushShapeStepAtEveryDepthThatUndoesByteExact) {
    for (int32_t kind : {kLayer32bpp, kLayer64bpp, kLayer8bpp, kLayer1bpp}) {
        TStrokeDoc d(kind);
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_NE(ToolCommandHooks().brushShape(*d.ctl, {{20, 60}, {200, 60}}, false, false, false),
                  0)
            << kind;
        EXPECT_EQ(d.Labels(), (std::vector<std::string>{"Brush (Shape)"})) << kind;
        EXPECT_TRUE(d.Inked(110, 60)) << kind;
        EXPECT_FALSE(d.Inked(110, 120)) << kind;
        d.ExpectBuffersClosed("after a stroke");
        d.Undo();
        EXPECT_EQ(DigestDocument(*d.doc), before) << kind;
    }
}

TEST(ShapeStrokeCommand, OffsetLayerIsStrokedAtTheSameDocumentPosition) {
    // Layers sit on the 128-pixel tile grid; this one is moved left and down by a tile.
    constexpr int kOx = -128, kOy = 128;
    TStrokeDoc plain, moved;
    moved.Layer()->SetOffset(kOx, kOy);
    const std::vector<TPoint2> outline = {{20, 135}, {120, 135}, {120, 185}, {20, 135}};
    ASSERT_TRUE(BrushAlongShape(*plain.ctl, outline, false, false, false));
    ASSERT_TRUE(BrushAlongShape(*moved.ctl, outline, false, false, false));
    int inked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t there = plain.Layer()->GetImage32().GetPixel(x, y);
            inked += there != 0;
            const int lx = x - kOx, ly = y - kOy;  // the moved layer's pixel under (x, y)
            if (lx < 0 || ly < 0 || lx >= kW || ly >= kH) {
                ASSERT_EQ(there, 0u) << x << "," << y;
                continue;
            }
            // The engine dithers soft edges by their place in the layer, so edge pixels may differ
            // a little; a stroke one pixel off would differ by far more along its edges.
            const uint32_t here = moved.Layer()->GetImage32().GetPixel(lx, ly);
            ASSERT_EQ(there & 0xFFFFFFu, here & 0xFFFFFFu) << x << "," << y;
            ASSERT_NEAR(int(there >> 24), int(here >> 24), 16) << x << "," << y;
        }
    EXPECT_GT(inked, 100);
}

// The summed alpha of a layer column: how much ink the stroke put across it.
int ColumnInk(TStrokeDoc& d, int x) {
    int sum = 0;
    for (int y = 0; y < kH; ++y) sum += int(d.Layer()->GetImage32().GetPixel(x, y) >> 24);
    return sum;
}

TEST(ShapeStrokeCommand, TaperedStrokeFadesTowardItsEnds) {
    TStrokeDoc flat, tapered;
    ASSERT_TRUE(BrushAlongShape(*flat.ctl, Row(19, 60), false, false, false));
    ASSERT_TRUE(BrushAlongShape(*tapered.ctl, Row(19, 60), true, false, false));
    // Without taper the stroke carries about the same ink along its length (dab spacing moves
    // it a little); with it the ends carry less than the middle, which matches the flat stroke.
    EXPECT_NEAR(ColumnInk(flat, 35), ColumnInk(flat, 110), 16);
    EXPECT_LT(ColumnInk(tapered, 35), ColumnInk(tapered, 110));
    EXPECT_LT(ColumnInk(tapered, 185), ColumnInk(tapered, 110));
    EXPECT_NEAR(ColumnInk(tapered, 110), ColumnInk(flat, 110), 16);
}

TEST(ShapeStrokeCommand, RefusalsRecordNothingAndLeaveTheBuffersClosed) {
    struct Case {
        const char* name;
        int32_t kind;
        void (*setup)(TStrokeDoc&);
        std::vector<TPoint2> points;
    };
    const std::vector<TPoint2> line = {{20, 60}, {200, 60}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"16-bit layer", kLayer16bpp, [](TStrokeDoc&) {}, line},
        {"vector layer", kLayerVector, [](TStrokeDoc&) {}, line},
        {"hidden", kLayer32bpp, [](TStrokeDoc& d) { d.Layer()->SetVisible(0); }, line},
        {"locked", kLayer32bpp, [](TStrokeDoc& d) { d.Layer()->SetLocked(1); }, line},
        {"busy", kLayer32bpp, [](TStrokeDoc& d) { d.ctl->Frame().busy = true; }, line},
        {"one point", kLayer32bpp, [](TStrokeDoc&) {}, {{20, 60}}},
        {"NaN", kLayer32bpp, [](TStrokeDoc&) {}, {{20, 60}, {nan, 60}, {90, 90}}},
        {"65537 points", kLayer32bpp, [](TStrokeDoc&) {}, Row(65537)},
    };
    for (const Case& c : cases) {
        TStrokeDoc d(c.kind);
        c.setup(d);
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_EQ(ToolCommandHooks().brushShape(*d.ctl, c.points, false, false, false), 0)
            << c.name;
        EXPECT_FALSE(d.undo->CanUndo()) << c.name;
        EXPECT_EQ(DigestDocument(*d.doc), before) << c.name;
        d.ExpectBuffersClosed(c.name);
    }
}

}  // namespace
}  // namespace neet
