// The Fill tool's shapes on a vector layer: each mode adds one object of its kind at the insert
// index, with the colour, fill opacity and anti-aliasing and a name from the id counter, as one
// "Add (...)" step that undoes and redoes exactly; bad input and refusals record nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/document/tool_state.h"
#include "engine/vector/vector_layer.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tests/engine/history/document_digest.h"
#include "tools/shape/install_shape_tools.h"

namespace neet {
namespace {

using controller_test::TControllerDoc;

// A vector-layer document with the options that end up in a new object's style. The opacity of 180
// is below full on purpose for the tests: finding it in a shape's style shows that it came from
// the options. Round corners start off, so a test that wants them has to turn them on.
struct TVectorShapeDoc : TControllerDoc {
    TVectorShapeDoc() : TControllerDoc(kLayerVector) {
        InstallShapeTools();
        Options().SetForeColor(0xFF204060u);
        Options().fillShapeOpacity = 180;
        Options().fillShapeAntialias = 1;
        Options().fillShapeRoundCorner = 0;
        Options().shapeLineWidth = 6;
    }
    CMangaLayerVector& Shapes() { return Layer()->GetVectorList(); }
    // Reads the label of each slot that can be undone, so the length of the result is the number
    // of steps on the undo side.
    std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (int slot : undo->GetUndoableSlots()) out.push_back(undo->GetUndoItem(slot)->label);
        return out;
    }
    // Returns the hook's flags unchanged: zero means the fill was refused, anything else that it
    // went through.
    int Fill(int32_t mode, const std::vector<TPoint2>& points) {
        return ToolCommandHooks().fillShape(*ctl, mode, points);
    }
};

std::vector<TPoint2> VectorSquare(double x, double y, double s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

TEST(VectorAdd, EachFillModeAddsOneObjectOfItsKind) {
    struct Case {
        int32_t mode;
        std::vector<TPoint2> points;
        int kind;
        const char* label;
        const wchar_t* name;
        TPoint2 inside;
    };
    // Several modes share an object kind. The super-ellipse is stored as a polygon, and both
    // kFillEllipse2 and kFillEllipseFrame become a kShapeFrame. Each name ends in 1 because each
    // case starts a new document with its own id counter.
    const std::vector<Case> cases = {
        {kFillRect, {{10, 10}, {60, 40}}, kShapeRect, "Add (Rect)", L"Rect 1", {30, 20}},
        {kFillEllipse,
         {{10, 10}, {60, 40}},
         kShapeEllipse,
         "Add (Ellipse)",
         L"Ellipse 1",
         {35, 25}},
        {kFillSuperEllipse,
         {{10, 10}, {60, 40}},
         kShapePolygon,
         "Add (Polygon)",
         L"Polygon 1",
         {35, 25}},
        {kFillPolygon,
         VectorSquare(20, 20, 40),
         kShapePolygon,
         "Add (Polygon)",
         L"Polygon 1",
         {40, 40}},
        {kFillLine, {{10, 50}, {100, 50}}, kShapeLine, "Add (Line)", L"Line 1", {50, 50}},
        {kFillRectFrame,
         {{10, 10}, {100, 100}},
         kShapeRectFrame,
         "Add (RectFrame)",
         L"RectFrame 1",
         {12, 50}},
        {kFillEllipseFrame,
         VectorSquare(10, 10, 90),
         kShapeFrame,
         "Add (Frame)",
         L"Frame 1",
         {12, 50}},
        {kFillEllipse2, {{10, 10}, {100, 100}}, kShapeFrame, "Add (Frame)", L"Frame 1", {12, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TVectorShapeDoc d;
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_NE(d.Fill(c.mode, c.points), 0);
        EXPECT_EQ(d.Labels(), std::vector<std::string>{c.label});
        ASSERT_EQ(d.Shapes().GetCount(), 1);
        // Points into the layer's list, so it is read before the undo takes the object out and not
        // used after that.
        const CShapeObject* s = d.Shapes().GetItem(0);
        EXPECT_EQ(s->GetKind(), c.kind);
        EXPECT_EQ(s->style.name, c.name);
        EXPECT_EQ(s->style.colour, 0xFF204060u);
        EXPECT_EQ(s->style.opacity, 180);
        EXPECT_TRUE(s->style.aa);
        // The object must also have been drawn into the layer's image; a shape that is in the list
        // but not in the picture fails here.
        EXPECT_NE(d.Layer()->GetImage32().GetPixel(int(c.inside.x), int(c.inside.y)), 0u);
        int code = -1;
        d.undo->Undo(d.doc.get(), d.view.get(), &code);
        EXPECT_EQ(code, UNDO_VECTOR_ADD);
        EXPECT_EQ(d.Shapes().GetCount(), 0);
        EXPECT_EQ(DigestDocument(*d.doc), before);
        // Redo has to bring back the same name. Building a fresh object instead could draw another
        // id from the counter and give, say, Rect 2.
        d.undo->Redo(d.doc.get(), d.view.get(), &code);
        ASSERT_EQ(d.Shapes().GetCount(), 1);
        EXPECT_EQ(d.Shapes().GetItem(0)->style.name, c.name);
    }
}

// New shapes go above the current one and take the next id.
TEST(VectorAdd, ShapesGoToTheInsertIndexWithTheNextId) {
    // The rectangle takes id 1 and the ellipse id 2. With the rectangle at index 0 made current,
    // the polygon goes in at index 1 with id 3 and pushes the ellipse up to index 2. The counter
    // is shared by the kinds, so the first polygon is still number 3.
    TVectorShapeDoc d;
    ASSERT_NE(d.Fill(kFillRect, {{10, 10}, {40, 40}}), 0);
    ASSERT_NE(d.Fill(kFillEllipse, {{50, 10}, {90, 40}}), 0);
    d.Shapes().GetList().SetCurrent(0);
    d.Shapes().GetList().SelectOnly(0);
    ASSERT_NE(d.Fill(kFillPolygon, VectorSquare(20, 60, 30)), 0);
    ASSERT_EQ(d.Shapes().GetCount(), 3);
    EXPECT_EQ(d.Shapes().GetItem(1)->style.name, L"Polygon 3");
    EXPECT_EQ(d.Shapes().GetItem(2)->style.name, L"Ellipse 2");
    // The new shape becomes the current one, so a further add would go above it.
    EXPECT_EQ(d.Shapes().GetList().GetCurrent(), 1);
}

// The rounded-corner option rounds the rectangle object.
TEST(VectorAdd, TheCornerOptionRoundsTheRectangle) {
    TVectorShapeDoc d;
    d.Options().fillShapeRoundCorner = 1;
    ASSERT_NE(d.Fill(kFillRect, {{10, 10}, {60, 40}}), 0);
    EXPECT_TRUE(d.Shapes().GetItem(0)->style.round);
}

TEST(VectorAdd, RefusalsAndBadInputRecordNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*setup)(TVectorShapeDoc&);
        int32_t mode;
        std::vector<TPoint2> points;
    };
    // A box needs both width and height: the drag from (4, 4) to (4, 40) is 36 high but has no
    // width, so it is refused. NaN is tried both as a polygon point and as a drag corner, since
    // the two are turned into shapes differently.
    const std::vector<Case> cases = {
        {"hidden",
         [](TVectorShapeDoc& d) { d.Layer()->SetVisible(0); },
         kFillRect,
         {{4, 4}, {40, 40}}},
        {"locked",
         [](TVectorShapeDoc& d) { d.Layer()->SetLocked(1); },
         kFillRect,
         {{4, 4}, {40, 40}}},
        {"no drag", [](TVectorShapeDoc&) {}, kFillRect, {{4, 4}, {4, 40}}},
        {"two polygon points", [](TVectorShapeDoc&) {}, kFillPolygon, {{4, 4}, {40, 40}}},
        {"one line point", [](TVectorShapeDoc&) {}, kFillLine, {{4, 4}}},
        {"NaN point", [](TVectorShapeDoc&) {}, kFillPolygon, {{4, 4}, {nan, 9}, {40, 40}}},
        {"NaN box", [](TVectorShapeDoc&) {}, kFillEllipse, {{nan, 4}, {40, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVectorShapeDoc d;
        // Has to come before the digest, or hiding or locking the layer would look like a change
        // made by the refused fill.
        c.setup(d);
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_EQ(d.Fill(c.mode, c.points), 0);
        EXPECT_FALSE(d.undo->CanUndo());
        EXPECT_EQ(d.Shapes().GetCount(), 0);
        EXPECT_EQ(DigestDocument(*d.doc), before);
    }
}

// Each allocation of an add failing in turn: a refused add leaves the document, the earlier shape
// and its selection and the history as they were.
TEST(VectorAdd, AnAddThatRunsOutOfMemoryLeavesNothing) {
    // The digest leaves out a vector layer's picture, which is drawn from its shapes.
    const auto picture = [](TVectorShapeDoc& d) {
        // A rolling hash of the pixels in row order. Multiplying by 31 at each step makes a
        // pixel's place count as well as its value, and the unsigned sum simply wraps on overflow.
        const CImageTile<CImage32, 128>& im = d.Layer()->GetImage32();
        uint64_t sum = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) sum = sum * 31 + im.GetPixel(x, y);
        return sum;
    };
    int refused = 0;
    // Fails the first allocation, then the second in a new document, and so on. If a whole add
    // passes 12 allocation points, n = 13 is never reached, passed is 12 and the loop ends. The
    // bound of 10000 just keeps it finite.
    for (int64_t n = 1; n < 10000; ++n) {
        TVectorShapeDoc d;
        ASSERT_NE(d.Fill(kFillRect, {{10, 10}, {40, 40}}), 0);
        // Taken after the first rectangle is in, because a refused second add must leave that
        // shape and its step alone.
        const TDocumentDigest before = DigestDocument(*d.doc);
        const int steps = int(d.Labels().size());
        const uint64_t drawn = picture(d);
        // Armed after the setup and snapshots, so that their allocations are not counted against
        // n.
        ArmAllocationFailure(n);
        const int flags = d.Fill(kFillPolygon, VectorSquare(20, 60, 30));
        // The count is read before disarming, and disarming comes before the checks, whose own
        // allocations must not be made to fail.
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        if (flags == 0) {
            ++refused;
            EXPECT_EQ(DigestDocument(*d.doc), before) << n;
            EXPECT_EQ(int(d.Labels().size()), steps) << n;
            EXPECT_FALSE(d.undo->CanRedo()) << n;
            EXPECT_EQ(d.Shapes().GetCount(), 1) << n;
            EXPECT_EQ(picture(d), drawn) << n;
        } else {
            // An add that reports success must really have added the polygon, even if an
            // allocation failed on the way.
            EXPECT_EQ(d.Shapes().GetCount(), 2) << n;
        }
        if (passed < n) break;
    }
    // Guards against an empty pass: if no allocation were ever made to fail, the checks for a
    // refused add would not have run at all.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace neet
