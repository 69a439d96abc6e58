// Undo and redo of the shape steps of a vector layer: every code restores the shapes bit for
// bit (points, style, bitmaps), the selection, the current index and the layer's pixels, refuses
// cleanly when memory runs out, and passes over steps whose indices name nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/vector/vector_layer.h"
#include "tests/engine/history/undo_apply_util.h"

namespace neet {
namespace undo_vector_test {

using undo_test::Mix;
using undo_test::PixelSum;
using undo_test::TRecordingSink;

constexpr int kW = 160;
constexpr int kH = 120;

// Copying the bytes makes the comparison exact, with no tolerance: 0.0 and -0.0 count as
// different, and a NaN equals another with the same bits, neither of which == on doubles would
// give.
uint64_t Bits(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every field of a shape that a file or a drawing can tell apart, bit for bit.
uint64_t ShapeDigest(const CShapeObject& s) {
    // Each value is mixed into the running hash, so order counts as well as content: two points
    // swapped give another digest. The kind seeds the hash before the other fields go in.
    uint64_t h = Mix(uint64_t(s.style.kind) + 1);
    auto add = [&h](uint64_t v) { h = Mix(h ^ v) + 0x9e3779b97f4a7c15ull; };
    const TShapeStyle& st = s.style;
    add(st.visible);
    for (wchar_t c : st.name) add(uint64_t(c));
    add(st.colour);
    add(st.opacity);
    add(st.aa);
    add(st.oddEven);
    // Going through uint32_t keeps a negative value from spreading its sign into the upper half:
    // -1 is added as 0xffffffff.
    add(uint64_t(uint32_t(st.r)));
    add(st.round);
    add(Bits(st.roundRate));
    add(Bits(st.m));
    add(st.open);
    add(Bits(st.zoomx));
    add(Bits(st.zoomy));
    // Two 32-bit numbers share one word, the first in the upper half. The rectangle at (10, 12)
    // adds 0x0000000A0000000C. Without the inner uint32_t a negative y would sign-extend and
    // overwrite the half that holds x.
    add(uint64_t(uint32_t(s.box.x)) << 32 | uint32_t(s.box.y));
    add(uint64_t(uint32_t(s.box.w)) << 32 | uint32_t(s.box.h));
    add(Bits(s.angle));
    for (const TPoint2& p : s.points) {
        add(Bits(p.x));
        add(Bits(p.y));
    }
    for (const TPoint3Value& p : s.curvePoints) {
        add(Bits(p.x));
        add(Bits(p.y));
        add(Bits(p.z));
    }
    add(uint64_t(s.depth));
    // Pixels are read at depth 32 alone; for other shapes the depth is the only thing the digest
    // takes from the bitmap side.
    if (s.depth == 32) add(PixelSum(s.image32, 0, 0));
    return h;
}

// A snapshot of what undo has to put back. The digests stand in list order, so a step that merely
// reorders shapes changes the snapshot too, and since it holds values instead of pointers it stays
// usable after shapes are removed or replaced.
struct TVectorState {
    std::vector<uint64_t> shapes;
    std::vector<int32_t> selected;
    int32_t current = -1;
    uint64_t pixels = 0;

    bool operator==(const TVectorState& o) const {
        return shapes == o.shapes && selected == o.selected && current == o.current &&
               pixels == o.pixels;
    }
    bool operator!=(const TVectorState& o) const { return !(*this == o); }
};

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ on two states fails, so it
// must stay in the namespace of TVectorState. It prints the number of shapes, since the digests
// themselves would tell a reader nothing.
void PrintTo(const TVectorState& s, std::ostream* os) {
    *os << s.shapes.size() << " shapes, current " << s.current << ", selected";
    for (int32_t i : s.selected) *os << " " << i;
    *os << ", pixels " << s.pixels;
}

// Reads the layer's pixels as they are and does not draw the shapes first. After a direct edit the
// caller must call RasterizeVector, or the pixels still show the shapes from before; after Undo or
// Redo nobody calls it, so the snapshot also proves that those redraw the layer.
TVectorState State(const CMangaLayer& layer) {
    TVectorState s;
    const CShapeList& list = layer.GetVectorList().GetList();
    for (int i = 0; i < list.GetCount(); ++i) s.shapes.push_back(ShapeDigest(*list.GetItem(i)));
    s.selected = list.GetSelectedIndices();
    s.current = list.GetCurrent();
    s.pixels = PixelSum(layer.GetImage32(), 0, 0);
    return s;
}

// A 32-bit layer under a vector layer (index 1) holding a rectangle, a polygon with fractional
// points, a line, a bitmap and a hidden ellipse; the polygon is current and alone selected.
struct TSetup {
    TSetup() : doc(std::make_unique<CMangaEngine>()), undo(doc.get()) {
        EXPECT_TRUE(doc->Reset(kW, kH));
        // The order fixes the indices used throughout: the 32-bit layer is 0 and the vector layer
        // is 1, which is the layer index passed to nearly every push below.
        for (int32_t kind : {int32_t(kLayer32bpp), int32_t(kLayerVector)}) {
            CMangaLayer* l = doc->layers.Append(nullptr);
            EXPECT_TRUE(l && l->Init(kind, kW, kH, doc.get()));
        }
        doc->SetActiveLayer(1);
        CMangaLayer* v = Vector();
        CShapeObject* rect = doc->AddShape(v, 0);
        rect->SetRect(10, 12, 40, 30);
        rect->style.colour = 0xff2040c0u;
        CShapeObject* poly = doc->AddShape(v, 1);
        // Coordinates such as 60.1 and 20.9 have no exact binary form, so moving or turning the
        // polygon and then computing the way back would easily miss the old bits. Shapes on whole
        // pixels would hide such a loss.
        poly->SetPolygon({{60.1, 10.3}, {110.7, 20.9}, {90.35, 70.05}, {55.5, 50.25}}, false, 1);
        poly->style.aa = true;
        poly->style.colour = 0xffc02020u;
        CShapeObject* line = doc->AddShape(v, 2);
        line->SetLine({{5.25, 100.5}, {150.75, 90.125}}, false, 1, 4);
        CImageTile<CImage32, 128> bits;
        EXPECT_TRUE(bits.Resize(9, 7));
        bits.FillRect(0, 0, 9, 7, 0xff00ff00u);
        CShapeObject* bitmap = doc->AddShape(v, 3);
        EXPECT_TRUE(bitmap->SetBitmap32FromTile(bits, kShapeBitmap));
        bitmap->SetPosition(120, 40);
        CShapeObject* hidden = doc->AddShape(v, 4);
        hidden->SetEllipse(20, 60, 30, 30);
        hidden->style.visible = false;
        // Set after the last AddShape, so the starting current index and selection do not depend
        // on what adding shapes does to them.
        List().SetCurrent(1);
        List().SelectOnly(1);
        // Draws the shapes once so that the pixels match the list before an edit. The reference
        // setup in a later test is compared by these pixels.
        v->RasterizeVector();
    }
    CMangaLayer* Vector() const { return doc->GetLayer(1); }
    CShapeList& List() const { return Vector()->GetVectorList().GetList(); }
    CShapeObject* Shape(int i) const { return List().GetItem(i); }
    // Both calls report through code which kind of step they applied; the tests read that member
    // instead of the return value.
    int Undo() { return undo.Undo(doc.get(), &view, &code); }
    int Redo() { return undo.Redo(doc.get(), &view, &code); }

    // Members are built in this order and destroyed in reverse. The document comes first because
    // the history and the view are given its pointer, and the sink comes before the view, which is
    // given its address.
    std::unique_ptr<CMangaEngine> doc;
    CMangaUndo undo;
    TRecordingSink sink;
    CMangaDocumentView view{doc.get(), &sink};
    int code = 0;
};

// One row of the table the two table-driven tests share. The edit does the whole job of a command
// on a fresh TSetup, while code and label are what the recorded step must carry afterwards.
struct TCase {
    const char* name;
    // Records the step and makes the change, as a command does; false when the push refused.
    std::function<bool(TSetup&)> edit;
    int code;
    const char* label;
};

std::vector<TCase> Cases() {
    std::vector<TCase> t;
    t.push_back({"a shape edited whole",
                 [](TSetup& s) {
                     // The push comes before the change because the step has to keep the shape as
                     // it was. The arguments after the shape are the layer index and then the
                     // shape's index in the list.
                     if (!s.undo.PushVector(s.Shape(1), 1, 1, "Anchor (Add)")) return false;
                     s.Shape(1)->points.push_back(TPoint2(70.4, 66.6));
                     s.Shape(1)->style.oddEven = true;
                     return true;
                 },
                 UNDO_VECTOR, "Anchor (Add)"});
    t.push_back({"a bitmap edited whole",
                 [](TSetup& s) {
                     // Changes both the pixels and a style field of one shape, so a step that kept
                     // only the style, or only the bitmap, would fail the comparison.
                     if (!s.undo.PushVector(s.Shape(3), 1, 3, "Transform (Stroke)")) return false;
                     s.Shape(3)->image32.FillRect(2, 2, 3, 3, 0xffff0000u);
                     s.Shape(3)->style.zoomx = 1.5;
                     return true;
                 },
                 UNDO_VECTOR, "Transform (Stroke)"});
    t.push_back({"a shape added above the current one",
                 [](TSetup& s) {
                     // An add is recorded the other way round from the edits: the shape is
                     // inserted and finished first, then the push names only its layer and index.
                     // The index is taken before AddShape, as the insert position may differ once
                     // the list has grown.
                     const int at = s.Vector()->GetVectorList().GetInsertIndex();
                     CShapeObject* added = s.doc->AddShape(s.Vector(), at);
                     if (!added) return false;
                     added->SetRect(30.5, 40.5, 20, 10);
                     added->style.opacity = 128;
                     return s.undo.PushVectorAdd(1, at, "Add (Rect)");
                 },
                 UNDO_VECTOR_ADD, "Add (Rect)"});
    t.push_back({"the current shape removed",
                 [](TSetup& s) {
                     // The push needs the shape while it is still in the list, so it precedes
                     // RemoveAt. Current and selection then go to shape 0, which means undo must
                     // restore both to 1 besides bringing the shape back.
                     if (!s.undo.PushVectorDelete(s.Shape(1), 1, 1, "Delete")) return false;
                     s.List().RemoveAt(1);
                     s.List().SetCurrent(0);
                     s.List().SelectOnly(0);
                     return true;
                 },
                 UNDO_VECTOR_DELETE, "Delete"});
    t.push_back({"a shape's style changed",
                 [](TSetup& s) {
                     if (!s.undo.PushVectorProp(s.Shape(1), 1, 1, "Style")) return false;
                     s.Shape(1)->style.colour = 0xff10ff10u;
                     s.Shape(1)->style.opacity = 77;
                     s.Shape(1)->style.aa = false;
                     return true;
                 },
                 UNDO_VECTOR_PROP, "Style"});
    t.push_back({"a shape moved up the order",
                 [](TSetup& s) {
                     // The step takes the old index and then the new one, 1 and 3, while Move gets
                     // them as 3, 1. The shapes 0 1 2 3 4 end up as 0 2 3 1 4, and the selection
                     // follows the moved shape to 3.
                     if (!s.undo.PushVectorInsert(1, 1, 3, "Upper")) return false;
                     s.List().Move(3, 1);
                     s.List().SelectOnly(3);
                     return true;
                 },
                 UNDO_VECTOR_INSERT, "Upper"});
    t.push_back({"selected shapes moved, the hidden one left",
                 [](TSetup& s) {
                     for (int i : {0, 1, 2, 4}) s.List().SetSelected(i, true);
                     s.List().FixSelection();
                     // The step is given the fractional offset, but the shapes move by its
                     // whole-pixel part: 12.7 becomes 12 and -3.2 becomes -3. Redo must land on
                     // the same places, not 12.7 pixels away.
                     if (!s.undo.PushVectorMoves(s.Vector(), 1, 12.7, -3.2, "Move Vector"))
                         return false;
                     for (int i : {0, 1, 2}) s.Shape(i)->Offset(12, -3);
                     // The command leaves the moved shapes selected.
                     s.List().SetSelected(4, false);
                     return true;
                 },
                 UNDO_VECTOR_MOVES, "Move Vector"});
    t.push_back({"selected shapes turned",
                 [](TSetup& s) {
                     for (int i : {1, 2}) s.List().SetSelected(i, true);
                     // The step and the shapes get the same three numbers. Turning by 0.3 and then
                     // by -0.3 would not in general return the same doubles, yet undo is held to
                     // the exact bits.
                     if (!s.undo.PushVectorRotates(s.Vector(), 1, 0.3, 80.5, 60.25, "Rotate"))
                         return false;
                     for (int i : {1, 2}) s.Shape(i)->Rotate(0.3, 80.5, 60.25);
                     return true;
                 },
                 UNDO_VECTOR_ROTATES, "Rotate"});
    return t;
}

class UndoVectorTest : public ::testing::TestWithParam<TCase> {};

TEST_P(UndoVectorTest, UndoAndRedoRestoreShapesSelectionAndPixels) {
    const TCase& c = GetParam();
    TSetup s;
    // Before the edit the selection is as the edit expects it; the moves select more first.
    ASSERT_TRUE(c.edit(s));
    // The edits change shapes without drawing them, so the layer is drawn here before its state is
    // taken as the result redo has to reproduce.
    s.Vector()->RasterizeVector();
    const TVectorState after = State(*s.Vector());
    // The position is the slot after the newest step in a ring of kUndoSteps. Adding kUndoSteps
    // before subtracting one keeps the result in range: position 1 gives slot 0, and position 0
    // gives the last slot instead of -1.
    const int slot = (s.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps;
    EXPECT_EQ(s.undo.GetUndoItem(slot)->code, c.code);
    EXPECT_EQ(s.undo.GetUndoItem(slot)->label, c.label);

    // The state before, rebuilt on a second document by the same setup and the selection step
    // of the edit (undo puts back the selection the step recorded, not the setup's).
    s.Undo();
    EXPECT_EQ(s.code, c.code);
    const TVectorState undone = State(*s.Vector());
    // Guards against an undo that does nothing, which would pass the comparisons that follow. The
    // second round of undo and redo shows that a step survives being applied and can be used
    // again.
    EXPECT_NE(undone, after);
    s.Redo();
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(State(*s.Vector()), after);
    s.Undo();
    EXPECT_EQ(State(*s.Vector()), undone);
    s.Redo();
    EXPECT_EQ(State(*s.Vector()), after);
    // Undo and redo redraw the whole view.
    EXPECT_GT(s.sink.invalidateCache, 0);

    // Every allocation of the undo and the redo failing in turn: refused or whole.
    undo_test::WalkAllocationFailures(*s.doc, s.undo, s.view);
    // The walk ends with the step undone, so one plain redo must still reach the edited state
    // after all the failed attempts.
    EXPECT_EQ(State(*s.Vector()), undone);
    s.Redo();
    EXPECT_EQ(State(*s.Vector()), after);
}

INSTANTIATE_TEST_SUITE_P(Codes, UndoVectorTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a shape's style changed" becomes
                             // a_shape_s_style_changed. Case names must therefore still differ
                             // after the replacement. The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// The state before each edit is the setup's, except for the selection the moves make first.
TEST(UndoVector, UndoGivesTheStateBeforeTheEdit) {
    for (const TCase& c : Cases()) {
        TSetup s;
        TSetup reference;
        // For these two codes the edit selects shapes before it pushes, so the recorded selection
        // is not the setup's. The reference gets the same selection calls, FixSelection included,
        // so its current index matches as well.
        const bool selectsFirst = c.code == UNDO_VECTOR_MOVES || c.code == UNDO_VECTOR_ROTATES;
        if (c.code == UNDO_VECTOR_ROTATES) {
            for (int i : {1, 2}) reference.List().SetSelected(i, true);
        } else if (selectsFirst) {
            for (int i : {0, 1, 2, 4}) reference.List().SetSelected(i, true);
            reference.List().FixSelection();
        }
        ASSERT_TRUE(c.edit(s)) << c.name;
        s.Undo();
        TVectorState expected = State(*reference.Vector());
        if (c.code == UNDO_VECTOR_MOVES) expected.selected = {0, 1, 2};
        // The hidden shape was selected but did not move: undo leaves the moved ones selected.
        EXPECT_EQ(State(*s.Vector()), expected) << c.name;
    }
}

TEST(UndoVector, UndoOfAnAddSelectsTheShapeBelowAndRedoBringsItBackAtItsIndex) {
    TSetup s;
    // Inserted at 2, so the shape below it is 1, and that is what undo must make current and
    // select.
    CShapeObject* added = s.doc->AddShape(s.Vector(), 2);
    added->SetEllipse(1, 2, 30, 40);
    ASSERT_TRUE(s.undo.PushVectorAdd(1, 2, "Add (Ellipse)"));
    // Taken before the undo, which removes the shape from the list; after the redo the shape is
    // looked up again by index instead of through the old pointer.
    const uint64_t digest = ShapeDigest(*added);
    s.Undo();
    EXPECT_EQ(s.List().GetCount(), 5);
    EXPECT_EQ(s.List().GetCurrent(), 1);
    EXPECT_EQ(s.List().GetSelectedIndices(), std::vector<int32_t>({1}));
    s.Redo();
    ASSERT_EQ(s.List().GetCount(), 6);
    EXPECT_EQ(ShapeDigest(*s.Shape(2)), digest);
    EXPECT_EQ(s.List().GetCurrent(), 2);
    EXPECT_EQ(s.List().GetSelectedIndices(), std::vector<int32_t>({2}));
}

// With index 0 there is no shape below, and index minus one would be -1. The test requires exactly
// one selected shape and that it is the current one.
TEST(UndoVector, UndoOfAnAddAtTheBottomLeavesTheNewBottomSelected) {
    TSetup s;
    s.doc->AddShape(s.Vector(), 0)->SetRect(0, 0, 5, 5);
    ASSERT_TRUE(s.undo.PushVectorAdd(1, 0, "Add (Rect)"));
    s.Undo();
    EXPECT_EQ(s.List().GetCount(), 5);
    EXPECT_EQ(s.List().GetSelectedIndices().size(), 1u);
    EXPECT_EQ(s.List().GetSelectedIndices()[0], s.List().GetCurrent());
}

// Without the kept places (a step as the offsets alone describe it) the whole-pixel parts of the
// offsets move the shapes back, truncated toward zero.
TEST(UndoVector, MovesWithoutKeptPlacesUseTheTruncatedOffsets) {
    TSetup s;
    s.List().SelectOnly(0);
    ASSERT_TRUE(s.undo.PushVectorMoves(s.Vector(), 1, -7.9, 4.9, "Move Vector"));
    // Truncation gives -7 and 4, where rounding down would give -8. The box at (10, 12) goes to
    // (3, 16), and undo subtracts the same whole numbers to return to (10, 12).
    s.Shape(0)->Offset(-7, 4);
    const int slot = (s.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps;
    // Emptying the places forces undo and redo to work from the offsets; otherwise the kept places
    // would be used and the truncation would go untested.
    s.undo.GetUndoItem(slot)->places.clear();
    s.Undo();
    EXPECT_EQ(s.Shape(0)->box.x, 10);
    EXPECT_EQ(s.Shape(0)->box.y, 12);
    s.Redo();
    EXPECT_EQ(s.Shape(0)->box.x, 3);
    EXPECT_EQ(s.Shape(0)->box.y, 16);
}

TEST(UndoVector, MovesKeepOnlySelectedVisibleShapesAscending) {
    TSetup s;
    // Selected in falling order on top of shape 1, which the setup selected. The step must sort
    // them and leave out shape 4, which is hidden.
    for (int i : {4, 2, 0}) s.List().SetSelected(i, true);
    ASSERT_TRUE(s.undo.PushVectorMoves(s.Vector(), 1, 1, 1, "Move Vector"));
    const int slot = (s.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps;
    EXPECT_EQ(s.undo.GetUndoItem(slot)->indices, std::vector<int32_t>({0, 1, 2}));
}

// Steps whose layer or shape index names nothing restore nothing and do not fail.
TEST(UndoVector, StepsNamingNothingPassOver) {
    TSetup s;
    const TVectorState before = State(*s.Vector());
    // The pushes accept each of these, so the indices have to be checked when a step is applied.
    // In turn: no shape 99, a layer that is not a vector layer, positions -1 and 40 outside a list
    // of five, and no layer 7.
    ASSERT_TRUE(s.undo.PushVectorAdd(1, 99, "Add (Rect)"));
    ASSERT_TRUE(s.undo.PushVectorAdd(0, 1, "Add (Rect)"));
    ASSERT_TRUE(s.undo.PushVectorInsert(1, -1, 40, "Upper"));
    ASSERT_TRUE(s.undo.PushVectorAdd(7, 0, "Add (Rect)"));
    for (int i = 0; i < 4; ++i) {
        s.Undo();
        EXPECT_NE(s.code, -1);
    }
    for (int i = 0; i < 4; ++i) {
        s.Redo();
        EXPECT_NE(s.code, -1);
    }
    EXPECT_EQ(State(*s.Vector()), before);
}

TEST(UndoVector, PushesRefuseWithoutAShapeOrAVectorLayer) {
    TSetup s;
    EXPECT_FALSE(s.undo.PushVector(nullptr, 1, 0, "Anchor (Add)"));
    EXPECT_FALSE(s.undo.PushVectorDelete(nullptr, 1, 0, "Delete"));
    EXPECT_FALSE(s.undo.PushVectorProp(nullptr, 1, 0, "Style"));
    EXPECT_FALSE(s.undo.PushVectorMoves(s.doc->GetLayer(0), 0, 1, 1, "Move Vector"));
    EXPECT_FALSE(s.undo.PushVectorRotates(nullptr, 0, 1, 0, 0, "Rotate"));
    // A refused push must not take up a step either.
    EXPECT_EQ(s.undo.GetCount(), 0);
}

// A push whose copy cannot be had records nothing.
TEST(UndoVector, APushOutOfMemoryLeavesTheHistoryAsItWas) {
    TSetup s;
    ASSERT_TRUE(s.undo.PushVectorAdd(1, 0, "Add (Rect)"));
    // The undo leaves one step waiting for redo. A push that cleared it before making its copy
    // would lose it when the copy fails; CanRedo below catches that, and the count still includes
    // the undone step.
    s.Undo();
    ArmAllocationFailure(1);
    EXPECT_FALSE(s.undo.PushVector(s.Shape(3), 1, 3, "Anchor (Add)"));
    DisarmAllocationFailure();
    EXPECT_EQ(s.undo.GetCount(), 1);
    EXPECT_TRUE(s.undo.CanRedo());
}

// The budget counts the kept shapes: a kept bitmap's tiles and a polygon's points.
TEST(UndoVector, KeptShapesCountInTheHistorysMemory) {
    TSetup s;
    // The checks compare growth against this baseline and are lower bounds, because a step may
    // also count its own bookkeeping on top of the shapes it keeps.
    const int64_t empty = s.undo.GetMemorySize();
    ASSERT_TRUE(s.undo.PushVector(s.Shape(3), 1, 3, "Transform (Stroke)"));
    const int64_t withBitmap = s.undo.GetMemorySize();
    EXPECT_GE(withBitmap - empty, int64_t(s.Shape(3)->image32.GetMemorySize()));
    for (int i : {0, 1, 2}) s.List().SetSelected(i, true);
    ASSERT_TRUE(s.undo.PushVectorMoves(s.Vector(), 1, 2, 2, "Move Vector"));
    EXPECT_GE(s.undo.GetMemorySize() - withBitmap,
              int64_t(s.Shape(1)->points.size() * sizeof(TPoint2)));
}

}  // namespace undo_vector_test
}  // namespace neet
