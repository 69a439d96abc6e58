// The selection commands: each records one labelled step of the selection whose undo and redo
// give the document back, refusals record nothing, and the pixels, states and history
// rectangles of the shapes in their four combine modes, the grow, shrink, blur, colour, move and
// bounding-rectangle commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/system/alloc_fault.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_selection_test {

using namespace command_test;
using TSteps = std::vector<std::pair<int, std::string>>;
using TPoints = std::vector<TPoint2>;
using TExpected = std::function<int(int, int)>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// A document of kW x kH with one empty 32-bit layer and an empty selection.
struct TSelDoc : TCommandDoc {
    TSelDoc() : TCommandDoc(kLayer32bpp) {}

    CImageTile8& Mask() { return Selection()->mask; }
    int State() { return Selection()->selectionState; }
    void SetViewAngle(double radians) {
        TViewShapeParam p = view.GetShapeParam();
        p.angle = radians;
        view.SetShapeParam(p);
    }

    // The selection as a command would leave it after drawing into the mask directly.
    void Settle(int state) {
        Selection()->selectionState = state;
        view.OnSelectionChanged(Selection());
    }
    // A hard 60 x 40 block at (200, 100) with a soft edge column at x = 260.
    void SelectBlock() {
        Mask().FillRect(200, 100, 60, 40, 255);
        Mask().FillRect(260, 100, 1, 40, 100);
        Settle(CMangaSelection::kStateOther);
    }

    int Undo() {
        int code = -1;
        undo.Undo(&doc, &view, &code);
        return code;
    }
    int Redo() {
        int code = -1;
        undo.Redo(&doc, &view, &code);
        return code;
    }
    // The rectangle of the newest step.
    TRect LastRect() {
        const std::vector<int> slots = undo.GetUndoableSlots();
        return slots.empty() ? TRect(-1, -1, -1, -1) : undo.GetUndoItem(slots.back())->rect;
    }
};

// Pixels of the mask that differ from expected, with the first one named.
::testing::AssertionResult MaskIs(const CImageTile8& mask, const TExpected& expected) {
    int wrong = 0;
    std::string first;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const int want = expected(x, y), got = mask.GetPixel(x, y);
            if (want == got) continue;
            if (wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        std::to_string(got) + ", not " + std::to_string(want);
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ; first " << first;
}

TExpected InRect(int rx, int ry, int rw, int rh) {
    return [=](int x, int y) { return x >= rx && x < rx + rw && y >= ry && y < ry + rh ? 255 : 0; };
}

// Every tile unallocated with the fill value.
bool AllFills(const CImageTile8& mask, int value) {
    for (int row = 0; row < mask.rows; ++row)
        for (int col = 0; col < mask.columns; ++col)
            if (mask.IsTileAllocated(col, row) || mask.GetTileFill(col, row) != value) return false;
    return true;
}

const TPoints kTriangle{{50.5, 40.5}, {150.5, 60.5}, {80.5, 140.5}};

// --- The command table ---------------------------------------------------------------------------

struct TCommandCase {
    std::string name;
    std::function<void(TSelDoc&)> setup;
    std::function<void(TSelDoc&)> run;
    std::string label;  // empty: the command refuses
    int state = CMangaSelection::kStateOther;
    TRect history = TRect(0, 0, kW, kH);  // kAnyRect: not checked
    bool changesNothing = false;          // a recorded step that leaves the document as it was
};

const TRect kAnyRect(-1, -1, -1, -1);

void Empty(TSelDoc&) {}
void Block(TSelDoc& d) {
    d.SelectBlock();
}
void Everything(TSelDoc& d) {
    d.Mask().Clear(255);
    d.Settle(CMangaSelection::kStateAll);
}

std::vector<TCommandCase> CommandTable() {
    const int kOther = CMangaSelection::kStateOther;
    // The block's tiles span (128, 0, 256, 256): intersect steps cover them.
    std::vector<TCommandCase> t = {
        {"all", Empty, [](TSelDoc& d) { d.controller.SelectAll(); }, "Select (All)",
         CMangaSelection::kStateAll},
        {"clear", Block, [](TSelDoc& d) { d.controller.SelectClear(); }, "Select (Clear)",
         CMangaSelection::kStateNone},
        {"clear of nothing", Empty, [](TSelDoc& d) { d.controller.SelectClear(); }, ""},
        {"inverse", Block, [](TSelDoc& d) { d.controller.SelectInverse(); }, "Select (Inverse)"},
        {"rect", Block,
         [](TSelDoc& d) { d.controller.SelectRect(10.7, 20.2, 30.9, 40.5, 30.9, 40.5, 0); },
         "Select (Rect)", CMangaSelection::kStateRect},
        {"rect add", Block,
         [](TSelDoc& d) { d.controller.SelectRect(10.7, 20.2, 30.9, 40.5, 30.9, 40.5, 1); },
         "Select (+Rect)", kOther, TRect(10, 20, 30, 40)},
        {"rect subtract", Everything,
         [](TSelDoc& d) { d.controller.SelectRect(10.7, 20.2, 30.9, 40.5, 30.9, 40.5, 2); },
         "Select (-Rect)", kOther, TRect(10, 20, 30, 40)},
        // The history covers the shape and the tiles selected before.
        {"rect intersect", Block,
         [](TSelDoc& d) { d.controller.SelectRect(10.7, 20.2, 30.9, 40.5, 30.9, 40.5, 3); },
         "Select (&Rect)", kOther, TRect(10, 0, 374, 256)},
        {"rect of another mode", Block,
         [](TSelDoc& d) { d.controller.SelectRect(10, 20, 30, 40, 30, 40, 9); }, "Select (Rect)",
         kOther, TRect(10, 20, 30, 40)},
        // A click without a drag clears what is selected, and with nothing selected does nothing.
        {"rect click", Block, [](TSelDoc& d) { d.controller.SelectRect(30, 30, 0, 0, 0, 0, 1); },
         "Select (Clear)", CMangaSelection::kStateNone},
        {"rect click on nothing", Empty,
         [](TSelDoc& d) { d.controller.SelectRect(30, 30, 0, 0, 0, 0, 0); }, ""},
        {"rect outside the canvas", Block,
         [](TSelDoc& d) { d.controller.SelectRect(-50, -50, 40, 40, 40, 40, 0); }, "Select (Clear)",
         CMangaSelection::kStateNone},
        {"rect outside the canvas on nothing", Empty,
         [](TSelDoc& d) { d.controller.SelectRect(-10, -10, -40, -40, 40, 40, 1); }, ""},
        {"ellipse", Block,
         [](TSelDoc& d) { d.controller.SelectEllipse(100, 100, 50, 30, 50, 30, 0); },
         "Select (Ellipse)"},
        {"ellipse add", Block,
         [](TSelDoc& d) { d.controller.SelectEllipse(100, 100, 50, 30, 50, 30, 1); },
         "Select (+Ellipse)", kOther, TRect(98, 98, 54, 34)},
        {"ellipse subtract", Everything,
         [](TSelDoc& d) { d.controller.SelectEllipse(150, 130, -50, -30, 50, 30, 2); },
         "Select (-Ellipse)", kOther, TRect(98, 98, 54, 34)},
        {"ellipse intersect", Block,
         [](TSelDoc& d) { d.controller.SelectEllipse(100, 100, 50, 30, 50, 30, 3); },
         "Select (&Ellipse)", kOther, TRect(98, 0, 286, 256)},
        {"ellipse click", Block,
         [](TSelDoc& d) { d.controller.SelectEllipse(100, 100, 0, 30, 0, 30, 3); },
         "Select (Clear)", CMangaSelection::kStateNone},
        {"ellipse click on nothing", Empty,
         [](TSelDoc& d) { d.controller.SelectEllipse(100, 100, 50, 0, 0, 0, 1); }, ""},
        {"super-ellipse", Block,
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(100, 100, 50, 30, 50, 30, 4, 0); },
         "Select (Ellipse)"},
        {"super-ellipse add", Block,
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(100, 100, 50, 30, 50, 30, 2, 1); },
         "Select (+SuperEllipse)", kOther, TRect(98, 98, 54, 34)},
        {"super-ellipse subtract", Everything,
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(100, 100, 50, 30, 50, 30, 4, 2); },
         "Select (-SuperEllipse)", kOther, TRect(98, 98, 54, 34)},
        {"super-ellipse intersect", Block,
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(100, 100, 50, 30, 50, 30, 0.5, 3); },
         "Select (&SuperEllipse)", kOther, TRect(98, 0, 286, 256)},
        {"polygon", Block, [](TSelDoc& d) { d.controller.SelectPolygon(kTriangle, 0, false); },
         "Select (Polygon)"},
        {"polygon add", Block, [](TSelDoc& d) { d.controller.SelectPolygon(kTriangle, 1, false); },
         "Select (+Polygon)", kOther, TRect(49, 39, 103, 103)},
        {"polygon subtract", Everything,
         [](TSelDoc& d) { d.controller.SelectPolygon(kTriangle, 2, true); }, "Select (-Polygon)",
         kOther, TRect(49, 39, 103, 103)},
        {"polygon intersect", Block,
         [](TSelDoc& d) { d.controller.SelectPolygon(kTriangle, 3, false); }, "Select (&Polygon)",
         kOther, TRect(49, 0, 335, 256)},
        // Too few points to draw: still a step, and replacing leaves the mask empty.
        {"polygon of two points", Block,
         [](TSelDoc& d) {
             d.controller.SelectPolygon({{10, 10}, {90, 90}}, 0, false);
         },
         "Select (Polygon)"},
        {"polygon of no points", Block,
         [](TSelDoc& d) { d.controller.SelectPolygon({}, 1, false); }, "Select (+Polygon)", kOther,
         TRect(), true},
        {"lasso", Block, [](TSelDoc& d) { d.controller.SelectLasso(kTriangle, 0); },
         "Select (Polygon)"},
        // The curve through the points may swing past them.
        {"lasso subtract", Everything, [](TSelDoc& d) { d.controller.SelectLasso(kTriangle, 2); },
         "Select (-Polygon)", kOther, kAnyRect},
        {"extend", Block, [](TSelDoc& d) { d.controller.SelectExtend(5, false, nullptr); },
         "Select (Extend)"},
        {"extend round", Block, [](TSelDoc& d) { d.controller.SelectExtend(5, true, nullptr); },
         "Select (Extend)"},
        {"shrink", Block, [](TSelDoc& d) { d.controller.SelectShrink(3, false, nullptr); },
         "Select (Shrink)"},
        {"shrink round", Block, [](TSelDoc& d) { d.controller.SelectShrink(3, true, nullptr); },
         "Select (Shrink)"},
        {"gauss", Block, [](TSelDoc& d) { d.controller.SelectGauss(4, nullptr); },
         "Select (Gauss)"},
        {"fore colour",
         [](TSelDoc& d) {
             d.Layer()->GetImage32().FillRect(30, 40, 50, 20, 0xFF123456u);
             d.Layer()->OnUpdate();
             d.options.SetForeColor(0x80123456u);
         },
         [](TSelDoc& d) { d.controller.SelectForeColor(); }, "Select (ForeColor)"},
        {"move", Block, [](TSelDoc& d) { d.controller.SelectMove(-30, 17); }, "Select (Move)"},
        {"to rect", Block, [](TSelDoc& d) { d.controller.SelectToRect(); }, "Select (to Rect)",
         CMangaSelection::kStateRect},
    };
    return t;
}

TEST(SelectionCommands, TableOfStepsUndoAndRedo) {
    for (const TCommandCase& c : CommandTable()) {
        SCOPED_TRACE(c.name);
        TSelDoc d;
        c.setup(d);
        const TDocumentDigest before = DigestDocument(d.doc);
        c.run(d);
        const TDocumentDigest after = DigestDocument(d.doc);
        EXPECT_FALSE(d.controller.busy);
        if (c.label.empty()) {
            EXPECT_EQ(d.undo.GetCount(), 0);
            EXPECT_EQ(after, before) << DescribeDigestDifference(before, after);
            continue;
        }
        ASSERT_EQ(d.Steps(), (TSteps{{UNDO_RECT_S, c.label}}));
        if (c.history != kAnyRect) EXPECT_EQ(d.LastRect(), c.history);
        EXPECT_EQ(d.State(), c.state);
        if (c.changesNothing)
            EXPECT_EQ(after, before);
        else
            EXPECT_NE(after, before);

        EXPECT_EQ(d.Undo(), UNDO_RECT_S);
        TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << "undo\n" << DescribeDigestDifference(before, now);
        EXPECT_EQ(d.Redo(), UNDO_RECT_S);
        now = DigestDocument(d.doc);
        EXPECT_TRUE(SameDocumentState(after, now)) << "redo\n"
                                                   << DescribeDigestDifference(after, now);
        EXPECT_EQ(d.Undo(), UNDO_RECT_S);
        now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << "second undo\n" << DescribeDigestDifference(before, now);
    }
}

// While the re-entry flag is set every command refuses except "Select (to Rect)"; the holding
// commands leave the flag clear once they are done.
TEST(SelectionCommands, ReentryFlagRefusesAllButToRect) {
    for (const TCommandCase& c : CommandTable()) {
        if (c.label.empty()) continue;
        SCOPED_TRACE(c.name);
        TSelDoc d;
        c.setup(d);
        const TDocumentDigest before = DigestDocument(d.doc);
        d.controller.busy = true;
        c.run(d);
        EXPECT_TRUE(d.controller.busy);
        if (c.label == "Select (to Rect)") {
            EXPECT_EQ(d.Steps(), (TSteps{{UNDO_RECT_S, c.label}}));
            continue;
        }
        EXPECT_EQ(d.undo.GetCount(), 0);
        EXPECT_EQ(DigestDocument(d.doc), before);
    }
}

// Runs a hook once, the first time the view's caches are invalidated after it was set.
class CHookSink : public CRecordingSink {
public:
    void InvalidateCache() override {
        CRecordingSink::InvalidateCache();
        if (!hook) return;
        const std::function<void()> h = std::move(hook);
        hook = nullptr;
        h();
    }
    std::function<void()> hook;
};

// The long commands hold the flag until they are done, so a command arriving while they tell
// the view (as one may while their progress lets the interface run) refuses; the others do not.
TEST(SelectionCommands, LongCommandsHoldTheFlagWhileTheyWork) {
    const struct {
        std::string name;
        std::function<void(CMangaController&)> run;
        bool holds;
    } cases[] = {
        {"extend", [](CMangaController& c) { c.SelectExtend(2, false, nullptr); }, true},
        {"shrink", [](CMangaController& c) { c.SelectShrink(2, true, nullptr); }, true},
        {"gauss", [](CMangaController& c) { c.SelectGauss(2, nullptr); }, true},
        {"fore colour", [](CMangaController& c) { c.SelectForeColor(); }, true},
        {"inverse", [](CMangaController& c) { c.SelectInverse(); }, false},
        {"rect", [](CMangaController& c) { c.SelectRect(5, 5, 9, 9, 9, 9, 1); }, false},
        {"move", [](CMangaController& c) { c.SelectMove(3, 3); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TSelDoc d;
        d.SelectBlock();
        CHookSink sink;
        d.view.SetSink(&sink);
        bool told = false, busyMeanwhile = false;
        sink.hook = [&] {
            told = true;
            busyMeanwhile = d.controller.busy;
            d.controller.SelectAll();
        };
        k.run(d.controller);
        EXPECT_TRUE(told);
        EXPECT_EQ(busyMeanwhile, k.holds);
        EXPECT_FALSE(d.controller.busy);
        EXPECT_EQ(d.undo.GetCount(), k.holds ? 1 : 2);
    }
}

// --- Bad input -----------------------------------------------------------------------------------

TEST(SelectionCommands, BadInputRecordsNothing) {
    const std::vector<std::pair<std::string, std::function<void(TSelDoc&)>>> cases = {
        {"rect NaN", [](TSelDoc& d) { d.controller.SelectRect(kNaN, 0, 10, 10, 10, 10, 0); }},
        {"rect NaN size", [](TSelDoc& d) { d.controller.SelectRect(0, 0, 10, 10, kNaN, 10, 1); }},
        {"ellipse infinite",
         [](TSelDoc& d) {
             d.controller.SelectEllipse(0, 0, std::numeric_limits<double>::infinity(), 10, 10, 10,
                                        1);
         }},
        {"super-ellipse exponent 0",
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(0, 0, 10, 10, 10, 10, 0, 1); }},
        {"super-ellipse negative exponent",
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(0, 0, 10, 10, 10, 10, -2, 1); }},
        {"super-ellipse NaN exponent",
         [](TSelDoc& d) { d.controller.SelectSuperEllipse(0, 0, 10, 10, 10, 10, kNaN, 1); }},
        {"polygon NaN point",
         [](TSelDoc& d) {
             d.controller.SelectPolygon({{0, 0}, {kNaN, 5}, {9, 9}}, 0, false);
         }},
        {"lasso NaN point",
         [](TSelDoc& d) {
             d.controller.SelectLasso({{0, 0}, {20, 5}, {9, kNaN}}, 1);
         }},
        {"extend 0", [](TSelDoc& d) { d.controller.SelectExtend(0, false, nullptr); }},
        {"extend negative", [](TSelDoc& d) { d.controller.SelectExtend(INT_MIN, true, nullptr); }},
        {"shrink 0", [](TSelDoc& d) { d.controller.SelectShrink(0, true, nullptr); }},
        {"gauss 0", [](TSelDoc& d) { d.controller.SelectGauss(0, nullptr); }},
        {"gauss negative", [](TSelDoc& d) { d.controller.SelectGauss(-3, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TSelDoc d;
        d.SelectBlock();
        const TDocumentDigest before = DigestDocument(d.doc);
        c.second(d);
        EXPECT_EQ(d.undo.GetCount(), 0);
        EXPECT_EQ(DigestDocument(d.doc), before);
        EXPECT_FALSE(d.controller.busy);
    }
}

// Sizes far past any canvas are cut or held, not overflowed: each gives one step that undoes.
TEST(SelectionCommands, AbsurdSizesStillGiveOneUndoableStep) {
    const std::vector<std::pair<std::string, std::function<void(TSelDoc&)>>> cases = {
        {"rect",
         [](TSelDoc& d) { d.controller.SelectRect(-1e300, -1e300, 2e300, 2e300, 0, 0, 1); }},
        {"ellipse", [](TSelDoc& d) { d.controller.SelectEllipse(-1e12, 5, 3e12, 1e9, 1, 1, 1); }},
        {"rotated rect",
         [](TSelDoc& d) {
             d.SetViewAngle(1.0);
             d.controller.SelectRect(0, 0, 10, 10, 1e200, 1e200, 3);
         }},
        {"polygon",
         [](TSelDoc& d) {
             d.controller.SelectPolygon({{-1e300, 0}, {1e300, 10}, {0, 1e300}}, 2, false);
         }},
        {"extend", [](TSelDoc& d) { d.controller.SelectExtend(INT_MAX, false, nullptr); }},
        {"shrink", [](TSelDoc& d) { d.controller.SelectShrink(INT_MAX, true, nullptr); }},
        {"move", [](TSelDoc& d) { d.controller.SelectMove(INT_MIN, INT_MAX); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TSelDoc d;
        d.SelectBlock();
        const TDocumentDigest before = DigestDocument(d.doc);
        c.second(d);
        ASSERT_EQ(d.undo.GetCount(), 1);
        EXPECT_EQ(d.Undo(), UNDO_RECT_S);
        EXPECT_EQ(DigestDocument(d.doc), before);
    }
}

// --- Whole-selection commands --------------------------------------------------------------------

TEST(SelectionCommands, SelectAllHoldsNoTileAndInvertingItEmptiesTheFills) {
    TSelDoc d;
    d.controller.SelectAll();
    EXPECT_TRUE(AllFills(d.Mask(), 255));
    EXPECT_EQ(d.State(), CMangaSelection::kStateAll);
    // Everything selected already: still a step.
    d.controller.SelectAll();
    EXPECT_EQ(d.undo.GetCount(), 2);
    d.controller.SelectInverse();
    EXPECT_TRUE(AllFills(d.Mask(), 0));
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);
}

TEST(SelectionCommands, InverseComplementsPixelsAndFills) {
    TSelDoc d;
    d.controller.SelectInverse();
    EXPECT_TRUE(AllFills(d.Mask(), 255));
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);

    TSelDoc e;
    e.SelectBlock();
    e.controller.SelectInverse();
    EXPECT_TRUE(MaskIs(e.Mask(), [](int x, int y) {
        if (y < 100 || y >= 140 || x < 200 || x > 260) return 255;
        return x == 260 ? 155 : 0;
    }));
}

// --- Shapes --------------------------------------------------------------------------------------

TEST(SelectionCommands, RectangleSelectsTheTruncatedIntegerRectangle) {
    TSelDoc d;
    d.SelectBlock();
    d.controller.SelectRect(10.7, 20.2, 30.9, 40.5, 30.9, 40.5, 0);
    EXPECT_TRUE(MaskIs(d.Mask(), InRect(10, 20, 30, 40)));
    EXPECT_EQ(d.State(), CMangaSelection::kStateRect);
    EXPECT_EQ(d.LastRect(), TRect(0, 0, kW, kH));

    // A box crossing the canvas edge is cut to it.
    d.controller.SelectRect(kW - 5.5, kH - 3, 20, 20, 20, 20, 0);
    EXPECT_TRUE(MaskIs(d.Mask(), InRect(kW - 6, kH - 3, 6, 3)));

    // The subtract mode cuts exactly that rectangle out of what is selected.
    TSelDoc e;
    e.Mask().FillRect(0, 0, 100, 100, 255);
    e.Settle(CMangaSelection::kStateRect);
    e.controller.SelectRect(10.7, 20.2, 30.9, 40.5, 30.9, 40.5, 2);
    EXPECT_TRUE(MaskIs(e.Mask(), [](int x, int y) {
        return InRect(0, 0, 100, 100)(x, y) && !InRect(10, 20, 30, 40)(x, y) ? 255 : 0;
    }));
    EXPECT_EQ(e.LastRect(), TRect(10, 20, 30, 40));
    EXPECT_EQ(e.State(), CMangaSelection::kStateOther);
}

TEST(SelectionCommands, RotatedViewUsesTheSquareAboutTheCentre) {
    TSelDoc d;
    d.SetViewAngle(0.5);
    // Box centre (125, 115); shape 60 x 80: d = 50, side int(2 sqrt 2 50 + 10) = 151.
    d.controller.SelectEllipse(100, 100, 50, 30, 60, 80, 1);
    EXPECT_EQ(d.LastRect(), TRect(49, 39, 151, 151));
    EXPECT_EQ(d.Mask().GetContentBounds().IsEmpty(), false);
    EXPECT_TRUE(TRect::Intersect(d.Mask().GetContentBounds(), TRect(49, 39, 151, 151)) ==
                d.Mask().GetContentBounds());

    // A rotated rectangle in replace mode is no longer a plain rectangle.
    d.controller.SelectRect(100, 100, 50, 30, 60, 80, 0);
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);
    // The turned rectangle covers its centre, and not the box's corner far from the turn.
    EXPECT_EQ(d.Mask().GetPixel(125, 115), 255);
}

TEST(SelectionCommands, RoundingTurnsTheRectangleIntoARoundedShape) {
    TSelDoc d;
    d.options.selectRounding = true;
    d.options.selectRoundingAmount = 1.0;
    d.controller.SelectRect(100, 100, 60, 60, 60, 60, 0);
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);
    EXPECT_EQ(d.Mask().GetPixel(130, 130), 255);
    // Fully rounded: the corner pixel lies outside the circle.
    EXPECT_EQ(d.Mask().GetPixel(100, 100), 0);
    EXPECT_EQ(d.Mask().GetPixel(159, 159), 0);
}

// A rounded rectangle whose far edges lie at fractions reaches a pixel beyond the integer
// rectangle of its box: here the first column of the next tile, which the step must hold.
TEST(SelectionCommands, StepHoldsEveryTileAShapeReaches) {
    TSelDoc d;
    d.SelectBlock();
    const TDocumentDigest before = DigestDocument(d.doc);
    d.options.selectRounding = true;
    d.options.selectRoundingAmount = 0.2;
    d.controller.SelectRect(100.7, 20.6, 27.9, 30.9, 27.9, 30.9, 1);
    ASSERT_GT(d.Mask().GetPixel(128, 35), 0);
    EXPECT_EQ(d.Undo(), UNDO_RECT_S);
    const TDocumentDigest now = DigestDocument(d.doc);
    EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
}

// The four combine modes pixel by pixel against the drawn coverage c of the shape and the mask
// value m before: add m + (255 - m) c / 255, subtract max(0, m - c), intersect m c / 255, all
// divisions truncated, and intersect clears everything outside the shape, fill tiles included.
TEST(SelectionCommands, CombineModesPerPixel) {
    const auto base = [](TSelDoc& d) {
        for (int y = 40; y < 200; ++y)
            for (int x = 80; x < 300; ++x) d.Mask().SetPixel(x, y, uint8_t((x + 2 * y) % 256));
        d.Mask().SetTileValue(3, 2, 255);
        d.Settle(CMangaSelection::kStateOther);
    };
    const auto shape = [](TSelDoc& d, int mode) {
        d.controller.SelectEllipse(100.3, 60.6, 150.2, 90.1, 150.2, 90.1, mode);
    };
    TSelDoc coverage;
    shape(coverage, 0);
    TSelDoc before;
    base(before);

    const struct {
        int mode;
        std::function<int(int, int)> combine;
    } cases[] = {
        {0, [](int, int c) { return c; }},
        {1, [](int m, int c) { return (255 * m + c * (255 - m)) / 255; }},
        {2, [](int m, int c) { return std::max(0, m - c); }},
        {3, [](int m, int c) { return m * c / 255; }},
        // Another mode combines as add.
        {-1, [](int m, int c) { return (255 * m + c * (255 - m)) / 255; }},
    };
    int partial = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int c = coverage.Mask().GetPixel(x, y);
            partial += c > 0 && c < 255;
        }
    ASSERT_GT(partial, 100) << "the shape has no anti-aliased edge to test";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        TSelDoc d;
        base(d);
        shape(d, k.mode);
        EXPECT_TRUE(MaskIs(d.Mask(), [&](int x, int y) {
            return k.combine(before.Mask().GetPixel(x, y), coverage.Mask().GetPixel(x, y));
        }));
    }
}

TEST(SelectionCommands, AntiAliasOffGivesHardEdges) {
    TSelDoc d;
    d.options.selectAntialias = false;
    d.controller.SelectEllipse(100.3, 60.6, 150.2, 90.1, 150.2, 90.1, 0);
    int set = 0;
    EXPECT_TRUE(MaskIs(d.Mask(), [&](int x, int y) {
        const int v = d.Mask().GetPixel(x, y);
        set += v == 255;
        return v == 0 ? 0 : 255;
    }));
    EXPECT_GT(set, 10000);
}

// Teeth one pixel wide at even columns: every row of them crosses 2 x teeth edges, here 400.
TPoints Battlement(int teeth) {
    TPoints p;
    for (int k = 0; k < teeth; ++k) {
        p.emplace_back(2.0 * k, 10);
        p.emplace_back(2.0 * k + 1, 10);
        p.emplace_back(2.0 * k + 1, 50);
        p.emplace_back(2.0 * k + 2, 50);
    }
    p.emplace_back(2.0 * teeth, 60);
    p.emplace_back(0, 60);
    return p;
}

TEST(SelectionCommands, PolygonWithHundredsOfCrossingsOnARowIsDrawn) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TSelDoc d;
        d.controller.SelectPolygon(Battlement(200), mode, false);
        EXPECT_TRUE(MaskIs(d.Mask(), [](int x, int y) {
            if (x >= 400) return 0;
            if (y >= 50 && y < 60) return 255;
            return y >= 10 && y < 50 && x % 2 == 0 ? 255 : 0;
        }));
    }
}

TEST(SelectionCommands, PolygonFillsByTheNonZeroRule) {
    // A pentagram: its centre is wound twice and stays selected.
    TPoints star;
    for (int i = 0; i < 5; ++i) {
        const double a = -kPi / 2 + i * 4 * kPi / 5;
        star.emplace_back(200 + 100 * std::cos(a), 190 + 100 * std::sin(a));
    }
    TSelDoc d;
    d.controller.SelectPolygon(star, 0, false);
    EXPECT_EQ(d.Mask().GetPixel(200, 190), 255);
}

TEST(SelectionCommands, LassoAndSmoothPolygonFollowACurveThroughThePoints) {
    const TPoints square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    TSelDoc plain, smooth;
    plain.controller.SelectPolygon(square, 0, true);
    EXPECT_EQ(plain.Mask().GetPixel(101, 101), 255);
    EXPECT_EQ(plain.Mask().GetPixel(150, 85), 0);
    smooth.options.selectRounding = true;
    smooth.controller.SelectPolygon(square, 0, true);
    // The smooth closed curve passes through the corners and swings out between them, here
    // about 18 pixels above the top edge's middle.
    EXPECT_EQ(smooth.Mask().GetPixel(101, 101), 255);
    EXPECT_EQ(smooth.Mask().GetPixel(150, 85), 255);
    EXPECT_EQ(smooth.Mask().GetPixel(150, 78), 0);
    // Without the smooth flag rounding does nothing.
    TSelDoc sharp;
    sharp.options.selectRounding = true;
    sharp.controller.SelectPolygon(square, 0, false);
    EXPECT_TRUE(MaskIs(sharp.Mask(), [&](int x, int y) { return plain.Mask().GetPixel(x, y); }));
}

TEST(SelectionCommands, ASmoothedTriangleSwingsOutBetweenItsCorners) {
    // Three points are enough for a smooth closed curve: the bottom edge's curve bulges about 47
    // pixels below the edge's middle.
    const TPoints triangle{{100, 300}, {300, 300}, {200, 100}};
    TSelDoc sharp, smooth;
    sharp.controller.SelectPolygon(triangle, 0, true);
    EXPECT_EQ(sharp.Mask().GetPixel(200, 330), 0);
    smooth.options.selectRounding = true;
    smooth.controller.SelectPolygon(triangle, 0, true);
    EXPECT_EQ(smooth.Mask().GetPixel(200, 250), 255);
    EXPECT_EQ(smooth.Mask().GetPixel(200, 330), 255);
    EXPECT_EQ(smooth.Mask().GetPixel(200, 355), 0);
}

TEST(SelectionCommands, RoundingAmountAboveItsMaximumActsAsTheMaximum) {
    const TPoints square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const std::function<void(TSelDoc&)> shapes[] = {
        [&](TSelDoc& d) { d.controller.SelectPolygon(square, 0, true); },
        [](TSelDoc& d) { d.controller.SelectRect(100, 100, 120, 80, 120, 80, 0); },
    };
    auto select = [](const std::function<void(TSelDoc&)>& shape, double amount, TSelDoc& d) {
        d.options.selectRounding = true;
        d.options.selectRoundingAmount = amount;
        shape(d);
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TSelDoc most, half;
        select(shapes[i], 1.0, most);
        select(shapes[i], 0.5, half);
        // The amount matters up to the maximum...
        EXPECT_FALSE(MaskIs(half.Mask(), [&](int x, int y) { return most.Mask().GetPixel(x, y); }));
        // ...and no further.
        for (double amount : {1.0 + 1e-9, 1.5, 40.0, std::numeric_limits<double>::infinity()}) {
            TSelDoc over;
            select(shapes[i], amount, over);
            EXPECT_TRUE(MaskIs(over.Mask(), [&](int x, int y) {
                return most.Mask().GetPixel(x, y);
            })) << amount;
        }
    }
}

// --- Grow, shrink, blur --------------------------------------------------------------------------

TEST(SelectionCommands, ExtendASinglePixelSquareAndRound) {
    TSelDoc d;
    d.Mask().SetPixel(200, 150, 255);
    d.Settle(CMangaSelection::kStateOther);
    d.controller.SelectExtend(5, false, nullptr);
    EXPECT_TRUE(MaskIs(d.Mask(), InRect(195, 145, 11, 11)));
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);

    TSelDoc r;
    r.Mask().SetPixel(200, 150, 255);
    r.Settle(CMangaSelection::kStateOther);
    r.controller.SelectExtend(5, true, nullptr);
    EXPECT_TRUE(MaskIs(r.Mask(), [](int x, int y) {
        const int dx = std::abs(x - 200), dy = std::abs(y - 150);
        if (dy > 5) return 0;
        return dx <= int(std::sqrt(25.0 - dy * dy)) ? 255 : 0;
    }));
    EXPECT_EQ(r.Mask().GetPixel(205, 155), 0);
}

TEST(SelectionCommands, ShrinkPullsTheEdgeIn) {
    for (bool round : {false, true}) {
        SCOPED_TRACE(round);
        TSelDoc d;
        d.Mask().FillRect(100, 100, 20, 20, 255);
        d.Settle(CMangaSelection::kStateRect);
        d.controller.SelectShrink(3, round, nullptr);
        EXPECT_TRUE(MaskIs(d.Mask(), InRect(103, 103, 14, 14)));
        // Shrinking by half the side and more empties it.
        d.controller.SelectShrink(7, round, nullptr);
        EXPECT_TRUE(MaskIs(d.Mask(), [](int, int) { return 0; }));
    }
}

TEST(SelectionCommands, GaussSoftensTheEdgeOnly) {
    TSelDoc d;
    d.Mask().FillRect(100, 100, 100, 100, 255);
    d.Settle(CMangaSelection::kStateRect);
    d.controller.SelectGauss(3, nullptr);
    EXPECT_EQ(d.Mask().GetPixel(150, 150), 255);
    EXPECT_EQ(d.Mask().GetPixel(50, 50), 0);
    const int edge = d.Mask().GetPixel(100, 150);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    EXPECT_GT(d.Mask().GetPixel(98, 150), 0);
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);
}

// --- Colour, move, bounding rectangle ------------------------------------------------------------

TEST(SelectionCommands, ForeColorSelectsOpaquePixelsOfExactlyThatColourInTheMergedPicture) {
    TSelDoc d;
    CImageTile32& image = d.Layer()->GetImage32();
    // One whole tile and a rectangle across tiles of the colour; beside them the colour at alpha
    // 254 and a colour one step off in blue.
    image.FillRect(128, 128, 128, 128, 0xFF123456u);
    image.FillRect(20, 10, 40, 20, 0xFF123456u);
    image.FillRect(60, 10, 10, 20, 0xFE123456u);
    image.FillRect(20, 30, 40, 5, 0xFF123457u);
    d.Layer()->OnUpdate();
    // A layer above tints part of the rectangle: the merged colour there differs.
    CMangaLayer* above = d.Append(kLayer32bpp);
    above->GetImage32().FillRect(20, 10, 5, 5, 0x80FF0000u);
    above->OnUpdate();
    d.options.SetForeColor(0x80123456u);  // stored opaque
    d.SelectBlock();
    // A merged tile cached before is freed with the rest.
    d.doc.GetCompositePixel(0, 0);
    d.controller.SelectForeColor();
    EXPECT_TRUE(MaskIs(d.Mask(), [](int x, int y) {
        if (InRect(20, 10, 5, 5)(x, y)) return 0;
        return InRect(128, 128, 128, 128)(x, y) || InRect(20, 10, 40, 20)(x, y) ? 255 : 0;
    }));
    // The whole tile costs a fill value only.
    EXPECT_FALSE(d.Mask().IsTileAllocated(1, 1));
    // The reduced level and the document's backup follow the new mask.
    ASSERT_NE(d.Selection()->levels.GetLevel(1), nullptr);
    EXPECT_EQ(d.Selection()->levels.GetLevel(1)->GetPixel(100, 100), 255);
    EXPECT_EQ(d.Selection()->levels.GetLevel(1)->GetPixel(110, 60), 0);
    ASSERT_NE(d.doc.selectionBackup, nullptr);
    EXPECT_TRUE(
        MaskIs(*d.doc.selectionBackup, [&](int x, int y) { return d.Mask().GetPixel(x, y); }));
    ASSERT_NE(d.doc.compositeCache, nullptr);
    EXPECT_EQ(d.doc.compositeCache->CountAllocatedTiles(), 0);
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);
}

TEST(SelectionCommands, MoveLosesWhatCrossesTheEdge) {
    TSelDoc d;
    d.Mask().FillRect(kW - 20, 50, 20, 10, 255);
    d.Settle(CMangaSelection::kStateRect);
    d.controller.SelectMove(10, 0);
    EXPECT_TRUE(MaskIs(d.Mask(), InRect(kW - 10, 50, 10, 10)));
    EXPECT_EQ(d.State(), CMangaSelection::kStateOther);
    // Back again: the lost columns stay lost.
    d.controller.SelectMove(-10, 0);
    EXPECT_TRUE(MaskIs(d.Mask(), InRect(kW - 20, 50, 10, 10)));
    // A whole selection moved by the canvas width is gone; one pixel less keeps one column.
    TSelDoc a;
    a.controller.SelectAll();
    a.controller.SelectMove(kW - 1, 0);
    EXPECT_TRUE(MaskIs(a.Mask(), InRect(kW - 1, 0, 1, kH)));
    a.controller.SelectAll();
    a.controller.SelectMove(-kW, 0);
    EXPECT_TRUE(MaskIs(a.Mask(), [](int, int) { return 0; }));
}

TEST(SelectionCommands, ToRectFillsTheBoundsAndEmptyStaysEmpty) {
    TSelDoc d;
    d.controller.SelectToRect();
    ASSERT_EQ(d.undo.GetCount(), 1);
    EXPECT_TRUE(AllFills(d.Mask(), 0));
    EXPECT_EQ(d.State(), CMangaSelection::kStateRect);

    TSelDoc e;
    e.Mask().SetPixel(30, 40, 1);
    e.Mask().SetPixel(300, 200, 90);
    e.Settle(CMangaSelection::kStateOther);
    e.controller.SelectToRect();
    EXPECT_TRUE(MaskIs(e.Mask(), InRect(30, 40, 271, 161)));
    EXPECT_EQ(e.State(), CMangaSelection::kStateRect);
}

// --- Out of memory -------------------------------------------------------------------------------

// Whatever allocation fails, the command either records nothing and changes nothing, or its
// step brings the document back.
TEST(SelectionCommands, AllocationFailuresLoseNothing) {
    const std::vector<std::pair<std::string, std::function<void(TSelDoc&)>>> cases = {
        {"rect add", [](TSelDoc& d) { d.controller.SelectRect(10, 20, 300, 40, 300, 40, 1); }},
        {"ellipse intersect",
         [](TSelDoc& d) { d.controller.SelectEllipse(100, 60, 250, 90, 250, 90, 3); }},
        {"polygon", [](TSelDoc& d) { d.controller.SelectPolygon(kTriangle, 0, false); }},
        {"inverse", [](TSelDoc& d) { d.controller.SelectInverse(); }},
        {"extend", [](TSelDoc& d) { d.controller.SelectExtend(4, true, nullptr); }},
        {"move", [](TSelDoc& d) { d.controller.SelectMove(40, 40); }},
        {"fore colour", [](TSelDoc& d) { d.controller.SelectForeColor(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (int64_t n = 1;; ++n) {
            SCOPED_TRACE(n);
            TSelDoc d;
            d.SelectBlock();
            const TDocumentDigest before = DigestDocument(d.doc);
            ArmAllocationFailure(n);
            c.second(d);
            const int64_t passed = AllocationPointsPassed();
            DisarmAllocationFailure();
            if (d.undo.GetCount() == 0) {
                EXPECT_EQ(DigestDocument(d.doc), before);
            } else {
                EXPECT_EQ(d.Undo(), UNDO_RECT_S);
                EXPECT_EQ(DigestDocument(d.doc), before);
            }
            if (passed < n) break;
        }
    }
}

}  // namespace commands_selection_test
}  // namespace neet
