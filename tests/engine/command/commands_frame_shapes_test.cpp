// Panel division on a vector layer: frame rectangles and polygons cut by a drag with the panel
// gaps of the settings (or none), the grid of a frame rectangle, the list order of the pieces,
// and one exact "Div Frame" step or none.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/object_list.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/vector/frame_divide.h"
#include "engine/vector/vector_layer.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_frame_shapes_test {

using namespace command_test;

struct TFrameDoc : TCommandDoc {
    CMangaSettings settings;
    TFrameDoc() : TCommandDoc(kLayerVector) {
        controller.SetSettings(&settings);
        // Pixels, so that the cases read as the gaps they set.
        settings.frameGapUnit = 1;
    }
    CMangaLayerVector& Shapes() { return Layer()->GetVectorList(); }
    CShapeObject* Shape(int i) { return Shapes().GetItem(i); }
    CShapeObject* AddFrameRect(int x, int y, int w, int h, int lineWidth = 3) {
        CShapeObject* s = doc.AddShape(Layer(), Shapes().GetCount());
        EXPECT_NE(s, nullptr);
        if (s) s->SetRectFrame(x, y, w, h, lineWidth);
        return s;
    }
    CShapeObject* AddFramePolygon(const std::vector<TPoint2>& points) {
        CShapeObject* s = doc.AddShape(Layer(), Shapes().GetCount());
        EXPECT_NE(s, nullptr);
        if (s) s->SetFrame(points, 2);
        return s;
    }
    void Undo() {
        int code = -1;
        undo.Undo(&doc, &view, &code);
    }
    void Redo() {
        int code = -1;
        undo.Redo(&doc, &view, &code);
    }
    // Runs the command, which must record exactly one step that undoes and redoes exactly.
    void ExpectOneExactStep(const std::function<void()>& run, const std::string& label) {
        const TDocumentDigest before = DigestDocument(doc);
        const size_t steps = Steps().size();
        run();
        ASSERT_EQ(Steps().size(), steps + 1);
        EXPECT_EQ(Steps().back(), std::make_pair(int(UNDO_LAYER), label));
        EXPECT_TRUE(doc.IsModified());
        const TDocumentDigest after = DigestDocument(doc);
        Undo();
        TDocumentDigest now = DigestDocument(doc);
        EXPECT_EQ(now, before) << "undo\n" << DescribeDigestDifference(before, now);
        Redo();
        now = DigestDocument(doc);
        EXPECT_EQ(now, after) << "redo\n" << DescribeDigestDifference(after, now);
    }
};

std::string Text(const TRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

TEST(FrameShapeDivide, AVerticalCutLeavesExactlyTheGapBetweenTwoRectangles) {
    const struct {
        int gap;
        int unit;  // 1 pixels, else millimetres at 600 dpi
        const char* first;
        const char* second;
    } cases[] = {
        {4, 1, "0,0 198x300", "202,0 198x300"},
        {5, 1, "0,0 197x300", "202,0 198x300"},  // odd: one more pixel on the new side
        {1, 1, "0,0 199x300", "200,0 200x300"},
        {0, 1, "0,0 200x300", "200,0 200x300"},
        // 2 mm at 600 dpi is 47 pixels.
        {2, 0, "0,0 176x300", "223,0 177x300"},
        // Settings files can hold anything: held to 0..100 pixels.
        {-7, 1, "0,0 200x300", "200,0 200x300"},
        {1000000, 1, "0,0 150x300", "250,0 150x300"},
    };
    for (const auto& c : cases) {
        TFrameDoc d;
        d.settings.frameGapX = c.gap;
        d.settings.frameGapUnit = c.unit;
        d.AddFrameRect(0, 0, 400, 300, 5);
        d.ExpectOneExactStep(
            [&] { EXPECT_TRUE(d.controller.DivideFrameByLine(200, -10, 200, 320, false)); },
            "Div Frame");
        ASSERT_EQ(d.Shapes().GetCount(), 2) << c.gap;
        EXPECT_EQ(d.Shape(0)->GetKind(), kShapeRectFrame);
        EXPECT_EQ(d.Shape(1)->GetKind(), kShapeRectFrame);
        EXPECT_EQ(Text(d.Shape(0)->box), c.first) << c.gap << " unit " << c.unit;
        EXPECT_EQ(Text(d.Shape(1)->box), c.second) << c.gap << " unit " << c.unit;
        EXPECT_EQ(d.Shape(1)->style.r, 5);
    }
}

TEST(FrameShapeDivide, AHorizontalCutTakesTheYGapAndThePieceKeepsTheWholeStyle) {
    TFrameDoc d;
    d.settings.frameGapX = 4;
    d.settings.frameGapY = 9;
    CShapeObject* s = d.AddFrameRect(10, 20, 300, 200, 4);
    s->style.colour = 0xff336699u;
    s->style.opacity = 200;
    s->style.name = L"Panel 1";
    d.ExpectOneExactStep(
        [&] { EXPECT_TRUE(d.controller.DivideFrameByLine(0, 100, 400, 100, false)); }, "Div Frame");
    ASSERT_EQ(d.Shapes().GetCount(), 2);
    // half 5, parity 1: the first ends at 95, the second starts at 104.
    EXPECT_EQ(Text(d.Shape(0)->box), "10,20 300x75");
    EXPECT_EQ(Text(d.Shape(1)->box), "10,104 300x116");
    const TShapeStyle& made = d.Shape(1)->style;
    EXPECT_EQ(made.colour, 0xff336699u);
    EXPECT_EQ(made.opacity, 200);
    EXPECT_EQ(made.name, L"Panel 1");
    EXPECT_EQ(made.r, 4);
    EXPECT_EQ(d.Shape(1)->GetOwner(), &d.doc);
}

// The gaps are the application's, given to the frame.
TEST(FrameShapeDivide, TheCutTakesTheGapsOfTheFramesSettings) {
    TFrameDoc d;
    d.settings.frameGapY = 9;
    d.AddFrameRect(10, 20, 300, 200, 4);
    ASSERT_TRUE(d.controller.DivideFrameByLine(0, 100, 400, 100, false));
    ASSERT_EQ(d.Shapes().GetCount(), 2);
    EXPECT_EQ(Text(d.Shape(0)->box), "10,20 300x75");
    EXPECT_EQ(Text(d.Shape(1)->box), "10,104 300x116");
}

TEST(FrameShapeDivide, WithCtrlTheRectanglesMeetAtTheCutWhateverTheGap) {
    TFrameDoc d;
    d.settings.frameGapX = 40;
    d.AddFrameRect(0, 0, 400, 300);
    ASSERT_TRUE(d.controller.DivideFrameByLine(200, -10, 200, 320, true));
    EXPECT_EQ(Text(d.Shape(0)->box), "0,0 200x300");
    EXPECT_EQ(Text(d.Shape(1)->box), "200,0 200x300");
}

// The distance of p from the line through the cut.
double DistanceToLine(const TPoint2& p, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    return std::fabs((p.x - x0) * dy - (p.y - y0) * dx) / std::hypot(dx, dy);
}

TEST(FrameShapeDivide, ASlantedCutGivesTwoPolygonsWithEdgesParallelToItAtTheHalfGap) {
    TFrameDoc d;
    d.settings.frameGapX = 10;  // the cut runs more up than across: the x gap, half 5
    d.AddFrameRect(0, 0, 400, 300);
    const double x0 = 150, y0 = -20, x1 = 250, y1 = 320;
    ASSERT_TRUE(d.controller.DivideFrameByLine(int(x0), int(y0), int(x1), int(y1), false));
    ASSERT_EQ(d.Shapes().GetCount(), 2);
    const CShapeObject& a = *d.Shape(0);
    const CShapeObject& b = *d.Shape(1);
    ASSERT_EQ(a.GetKind(), kShapeFrame);
    ASSERT_EQ(b.GetKind(), kShapeFrame);
    // The left piece: top-left, the two points beside the cut, bottom-left.
    ASSERT_EQ(a.points.size(), 4u);
    ASSERT_EQ(b.points.size(), 4u);
    EXPECT_EQ(a.points[0].x, 0);
    EXPECT_EQ(a.points[3].y, 300);
    EXPECT_EQ(b.points[1].x, 400);
    for (const TPoint2& p : {a.points[1], a.points[2], b.points[0], b.points[3]})
        EXPECT_NEAR(DistanceToLine(p, x0, y0, x1, y1), 5.0, 1e-9) << p.x << "," << p.y;
    // Left of the cut for the first piece, right of it for the second.
    EXPECT_LT(a.points[1].x, b.points[0].x);
    EXPECT_LT(a.points[2].x, b.points[3].x);
    // Parallel: the new edge runs along the cut.
    const double cross =
        (a.points[2].x - a.points[1].x) * (y1 - y0) - (a.points[2].y - a.points[1].y) * (x1 - x0);
    EXPECT_NEAR(cross, 0.0, 1e-6);
    EXPECT_EQ(a.points[1].y, 0);
    EXPECT_EQ(a.points[2].y, 300);
}

TEST(FrameShapeDivide, EitherDragDirectionGivesTheSamePieces) {
    const int cuts[][4] = {{200, -10, 200, 320}, {150, -20, 250, 320}, {-5, 40, 420, 260}};
    for (const auto& k : cuts) {
        TFrameDoc forward, backward;
        forward.settings.frameGapX = backward.settings.frameGapX = 7;
        forward.settings.frameGapY = backward.settings.frameGapY = 6;
        forward.AddFrameRect(0, 0, 400, 300);
        backward.AddFrameRect(0, 0, 400, 300);
        ASSERT_TRUE(forward.controller.DivideFrameByLine(k[0], k[1], k[2], k[3], false));
        ASSERT_TRUE(backward.controller.DivideFrameByLine(k[2], k[3], k[0], k[1], false));
        for (int i = 0; i < 2; ++i) {
            const CShapeObject& f = *forward.Shape(i);
            const CShapeObject& b = *backward.Shape(i);
            EXPECT_EQ(f.GetKind(), b.GetKind()) << k[0];
            EXPECT_EQ(Text(f.box), Text(b.box)) << k[0];
            ASSERT_EQ(f.points.size(), b.points.size()) << k[0];
            for (size_t j = 0; j < f.points.size(); ++j) {
                EXPECT_NEAR(f.points[j].x, b.points[j].x, 1e-9) << k[0] << " " << j;
                EXPECT_NEAR(f.points[j].y, b.points[j].y, 1e-9) << k[0] << " " << j;
            }
        }
    }
}

TEST(FrameShapeDivide, APolygonPieceIsCutAgainAlongItsOwnVertexOrder) {
    TFrameDoc d;
    d.settings.frameGapX = 4;
    d.settings.frameGapY = 4;
    d.AddFrameRect(0, 0, 400, 300);
    ASSERT_TRUE(d.controller.DivideFrameByLine(150, -20, 250, 320, false));
    // A horizontal cut through both polygons: four pieces.
    d.ExpectOneExactStep(
        [&] { EXPECT_TRUE(d.controller.DivideFrameByLine(-10, 150, 410, 150, false)); },
        "Div Frame");
    ASSERT_EQ(d.Shapes().GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const CShapeObject& s = *d.Shape(i);
        EXPECT_EQ(s.GetKind(), kShapeFrame);
        // Every piece lies wholly above or below the gap.
        double top = 1e9, bottom = -1e9;
        for (const TPoint2& p : s.points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        EXPECT_TRUE(bottom <= 148.0 + 1e-9 || top >= 152.0 - 1e-9)
            << i << " " << top << " " << bottom;
    }
}

TEST(FrameShapeDivide, CutsThatDoNotCrossTwiceRecordNothing) {
    TFrameDoc d;
    d.AddFrameRect(0, 0, 400, 300);
    // A concave frame: a U whose arms a horizontal cut crosses four times.
    d.AddFramePolygon(
        {{10, 320}, {90, 320}, {90, 380}, {70, 380}, {70, 340}, {30, 340}, {30, 380}, {10, 380}});
    const TDocumentDigest before = DigestDocument(d.doc);
    // Ends inside the rectangle: one crossing.
    EXPECT_FALSE(d.controller.DivideFrameByLine(200, -10, 200, 150, false));
    // Crosses the U's arms four times.
    EXPECT_FALSE(d.controller.DivideFrameByLine(0, 360, 100, 360, false));
    // Misses everything; the same point twice.
    EXPECT_FALSE(d.controller.DivideFrameByLine(450, 0, 450, 380, false));
    EXPECT_FALSE(d.controller.DivideFrameByLine(20, 20, 20, 20, false));
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(DigestDocument(d.doc), before);
}

TEST(FrameShapeDivide, AGapWiderThanTheFrameLeavesItWhole) {
    TFrameDoc d;
    d.settings.frameGapX = 100;
    // A thin slanted frame: the offset lines miss the crossed edges.
    d.AddFramePolygon({{0, 0}, {60, 0}, {60, 300}, {0, 300}});
    EXPECT_FALSE(d.controller.DivideFrameByLine(10, -10, 50, 310, false));
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_EQ(d.Shapes().GetCount(), 1);
}

TEST(FrameShapeDivide, FramesCutBySideAndPiecesAreNotCutAgainByTheSameDrag) {
    TFrameDoc d;
    d.settings.frameGapY = 6;
    d.AddFrameRect(0, 0, 190, 300);
    d.AddFrameRect(210, 0, 190, 300);
    // Not a frame: left alone.
    d.doc.AddShape(d.Layer(), 2)->SetRect(0, 0, 400, 300);
    ASSERT_TRUE(d.controller.DivideFrameByLine(-10, 100, 410, 100, false));
    ASSERT_EQ(d.Shapes().GetCount(), 5);
    EXPECT_EQ(d.Steps().size(), 1u);
    EXPECT_EQ(Text(d.Shape(0)->box), "0,0 190x97");
    EXPECT_EQ(Text(d.Shape(1)->box), "210,0 190x97");
    EXPECT_EQ(d.Shape(2)->GetKind(), kShapeRect);
    // The new pieces come after every shape there was, in the order of their frames.
    EXPECT_EQ(Text(d.Shape(3)->box), "0,103 190x197");
    EXPECT_EQ(Text(d.Shape(4)->box), "210,103 190x197");
}

TEST(FrameShapeDivide, AFullListRefusesTheCutBeforeAnythingChanges) {
    TFrameDoc d;
    d.AddFrameRect(0, 0, 400, 300);
    while (d.Shapes().GetCount() < kPtrListCapacity) d.AddFrameRect(450, 0, 10, 10);
    EXPECT_FALSE(d.controller.DivideFrameByLine(200, -10, 200, 320, false));
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_EQ(Text(d.Shape(0)->box), "0,0 400x300");
}

TEST(FrameShapeDivide, GridCellsAndTheirListOrder) {
    TFrameDoc d;
    d.doc.AddShape(d.Layer(), 0)->SetRect(0, 0, 10, 10);
    d.AddFrameRect(0, 0, 1000, 600, 6);
    d.ExpectOneExactStep([&] { EXPECT_TRUE(d.controller.DivideMaterial(5, 5, 2, 3, 4, 8, true)); },
                         "Div Frame (Vector)");
    ASSERT_EQ(d.Shapes().GetCount(), 7);
    EXPECT_EQ(d.Shape(0)->GetKind(), kShapeRect);
    // Each cell goes in at the frame's place: the last cell first, the frame itself last.
    const char* want[] = {"668,304 330x296", "334,304 330x296", "0,304 330x296",
                          "668,0 330x296",   "334,0 330x296",   "0,0 330x296"};
    for (int i = 0; i < 6; ++i) {
        const CShapeObject& s = *d.Shape(i + 1);
        EXPECT_EQ(s.GetKind(), kShapeRectFrame) << i;
        EXPECT_EQ(Text(s.box), want[i]) << i;
        EXPECT_EQ(s.style.r, 6) << i;
    }
}

TEST(FrameShapeDivide, GridGapsInMillimetresAndRefusals) {
    {
        TFrameDoc d;
        d.AddFrameRect(0, 0, 1000, 600);
        // 1 mm at 600 dpi is 23 pixels: cells (1000 - 23) / 2 by (600 - 23) / 2.
        ASSERT_TRUE(d.controller.DivideMaterial(0, 0, 2, 2, 1, 1, false));
        EXPECT_EQ(Text(d.Shape(3)->box), "0,0 488x288");
        EXPECT_EQ(Text(d.Shape(0)->box), "511,311 488x288");
    }
    TFrameDoc d;
    d.AddFrameRect(100, 100, 300, 200);
    int index = 5;
    EXPECT_FALSE(d.controller.FindPanelShapeAt(0, 0, index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(d.controller.FindPanelShapeAt(100, 100, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(d.controller.FindPanelShapeAt(400, 150, index));  // right edge outside
    // No frame rectangle at the point, no rows, cells of no size.
    EXPECT_FALSE(d.controller.DivideMaterial(0, 0, 2, 2, 1, 1, true));
    EXPECT_FALSE(d.controller.DivideMaterial(150, 150, 0, 2, 1, 1, true));
    EXPECT_FALSE(d.controller.DivideMaterial(150, 150, 2, 300, 1, 1, true));
    EXPECT_TRUE(d.Steps().empty());
}

// Cells that no longer fit in the list are left out, in cell order; the frame itself always
// becomes the first cell, so even a full list divides in one exact step.
TEST(FrameShapeDivide, GridCellsPastAFullListAreLeftOut) {
    struct TCase {
        int free;  // places left in the list before the division
        std::vector<const char*> cells;
    };
    // A 2 x 2 grid of the 300 x 200 frame at (100, 100) with gaps 1 needs three new places.
    const TCase cases[] = {
        {3, {"250,200 149x99", "100,200 149x99", "250,100 149x99", "100,100 149x99"}},
        {2, {"100,200 149x99", "250,100 149x99", "100,100 149x99"}},
        {1, {"250,100 149x99", "100,100 149x99"}},
        {0, {"100,100 149x99"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.free);
        TFrameDoc d;
        d.AddFrameRect(100, 100, 300, 200);
        while (d.Shapes().GetCount() < kPtrListCapacity - c.free) d.AddFrameRect(450, 0, 10, 10);
        d.ExpectOneExactStep(
            [&] { EXPECT_TRUE(d.controller.DivideMaterial(150, 150, 2, 2, 1, 1, true)); },
            "Div Frame (Vector)");
        EXPECT_EQ(d.Shapes().GetCount(), kPtrListCapacity - c.free + int(c.cells.size()) - 1);
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(Text(d.Shape(int(i))->box), c.cells[i]) << i;
        EXPECT_EQ(Text(d.Shape(int(c.cells.size()))->box), "450,0 10x10");
    }
}

}  // namespace commands_frame_shapes_test
}  // namespace neet
