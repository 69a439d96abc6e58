/*
 * Checks shape filling at two depths. The mask tests call PaintShapeMask or BuildShapePolygons
 * directly and read the 8-bit mask pixel by pixel. The command tests send drag points through
 * ToolCommandHooks().fillShape on a controller document, then look at the layer's pixels, the undo
 * labels and a document digest. That hook is reached through InstallShapeTools, which the
 * fixture's constructor runs before a test can call it. Digests are taken just before the command,
 * so equality after an undo or a refusal means that nothing the digest covers was left changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "base/geometry/symmetry.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer_mask.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tests/engine/history/document_digest.h"
#include "tools/shape/install_shape_tools.h"
#include "tools/shape/shape_fill.h"

namespace neet {
namespace {

using controller_test::kH;
using controller_test::kW;
using controller_test::TControllerDoc;

using Mask = CImageTile<CImage8, 128>;

// Keeps w and h signed, as a drag gives them, and puts their absolute values in the last two
// fields. Box(79, 67, -70.5, -60.75) therefore carries 70.5 and 60.75 as its size, while the signs
// still tell which way the drag went.
TShapeBox Box(double x, double y, double w, double h) {
    return TShapeBox{x, y, w, h, std::fabs(w), std::fabs(h)};
}

// Copies the mask row by row from the top, so two masks of the same size give equal vectors
// exactly when each pixel matches.
std::vector<uint8_t> Pixels(const Mask& m) {
    std::vector<uint8_t> out;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.push_back(m.GetPixel(x, y));
    return out;
}

// Five tips on a circle of radius r. The path is left open, with no repeat of the first tip at the
// end.
std::vector<TPoint2> Star(double cx, double cy, double r) {
    // Each tip joined to the next but one: the centre is wound twice.
    std::vector<TPoint2> p;
    for (int k = 0; k < 5; ++k) {
        // Starts at -90 degrees, which is straight up because y grows downwards, and turns 144
        // degrees a step. Star(40, 40, 30) has its first tip at (40, 10), so (40, 15) lies just
        // inside that arm.
        const double a = -M_PI / 2 + k * 4 * M_PI / 5;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// Corners in order round the square, with the first one not repeated. Square(10, 10, 60) ends at
// (10, 70).
std::vector<TPoint2> Square(double x, double y, double s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

// The fill symmetry ruler is process-wide: each test that sets it puts it back.
struct TRulerScope {
    // The copy is made when the scope object is constructed, so declare it before the first write
    // to the ruler; later it would save the test's own setting.
    TSymmetry saved = GetFillSymmetry();
    // A destructor also runs when a failed ASSERT returns early from the test, so the next test
    // still finds the old ruler.
    ~TRulerScope() { GetFillSymmetry() = saved; }
};

// --- The mask -----------------------------------------------------------------------------------

TEST(ShapeMask, RectangleTruncatesEachValueOnItsOwnWhateverTheAntialiasing) {
    for (bool aa : {true, false}) {
        Mask m(64, 32);
        TFillShapeStyle s;
        s.antialias = aa;
        s.opacity = 200;
        ASSERT_TRUE(
            PaintShapeMask(m, EShapeFillKind::kRect, Box(10.7, 5.2, 20.9, 3.9), {}, s, nullptr));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // Position and size are cut separately: 10.7 becomes 10 and 20.9 becomes 20,
                // giving columns 10 to 29; 5.2 and 3.9 become 5 and 3, giving rows 5 to 7.
                // Truncating the far edges instead, 31.6 to 31 and 9.1 to 9, would add column 30
                // and row 8.
                const bool in = x >= 10 && x <= 29 && y >= 5 && y <= 7;
                ASSERT_EQ(m.GetPixel(x, y), in ? 200 : 0) << x << "," << y << " aa " << aa;
            }
    }
}

TEST(ShapeMask, EllipseOutlineHasOnePointPerEightPixelsFrom32To512) {
    struct Case {
        double w, h;
        size_t points;
    };
    // int(r * 2 pi / 8): 40 wide gives 15 (raised to 32), 2000 gives 785 (cut to 512), and the
    // larger half-axis decides.
    for (const Case& c :
         std::vector<Case>{{40, 40, 32}, {2000, 100, 512}, {100, 2000, 512}, {200, 60, 78}}) {
        // Starts as true so that the check for false below proves the call wrote to it.
        bool nonZero = true;
        const TPolygonList p = BuildShapePolygons(EShapeFillKind::kEllipse, Box(0, 0, c.w, c.h), {},
                                                  TFillShapeStyle(), nonZero);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].size(), c.points) << c.w << "x" << c.h;
        EXPECT_FALSE(nonZero);
    }
}

// Tells the two fill rules apart by one pixel in the middle. A frame needs its inner outline to
// cut a hole, while the star's centre, wound twice, would come out empty under an even-odd rule
// and must be filled.
TEST(ShapeMask, FramesKeepTheirHoleAndAStarFillsWhole) {
    struct Case {
        EShapeFillKind kind;
        TShapeBox box;
        std::vector<TPoint2> points;
        TPoint2 inside;  // in the hole, or the star's twice-wound centre
        TPoint2 band;    // on the shape's filled part
        bool hole;
    };
    // The band points of the 60-wide frames sit 4 pixels in from the left edge at x = 10, and
    // their inside points sit 30 in, so the style's default frame width has to fall between those
    // two.
    const std::vector<Case> cases = {
        {EShapeFillKind::kRectFrame, Box(10, 10, 60, 60), {}, {40, 40}, {14, 40}, true},
        {EShapeFillKind::kEllipseFrame, Box(10, 10, 60, 60), {}, {40, 40}, {14, 40}, true},
        {EShapeFillKind::kPolygonFrame, {}, Square(10, 10, 60), {40, 40}, {14, 40}, true},
        {EShapeFillKind::kPolygon, {}, Star(40, 40, 30), {40, 40}, {40, 15}, false},
        // A frame as thick as half the box fills the whole ellipse.
        {EShapeFillKind::kEllipseFrame, Box(10, 10, 20, 60), {}, {20, 40}, {12, 40}, false},
    };
    for (const Case& c : cases) {
        Mask m(80, 80);
        TFillShapeStyle s;
        ASSERT_TRUE(PaintShapeMask(m, c.kind, c.box, c.points, s, nullptr)) << int(c.kind);
        EXPECT_EQ(m.GetPixel(int(c.inside.x), int(c.inside.y)), c.hole ? 0 : 255) << int(c.kind);
        EXPECT_EQ(m.GetPixel(int(c.band.x), int(c.band.y)), 255) << int(c.kind);
        // A pixel outside each of the shapes, so a mask that was simply flooded with 255 fails
        // here.
        EXPECT_EQ(m.GetPixel(2, 2), 0) << int(c.kind);
    }
}

TEST(ShapeMask, WithoutAntialiasingOnlyZeroOrTheOpacityIsWritten) {
    struct Case {
        EShapeFillKind kind;
        TShapeBox box;
        std::vector<TPoint2> points;
    };
    // Fractional boxes and points make the edges cut through pixels, which is what gives partial
    // coverage when antialiasing is on.
    const std::vector<Case> cases = {
        {EShapeFillKind::kEllipse, Box(3.3, 4.6, 70.2, 51.7), {}},
        {EShapeFillKind::kSuperEllipse, Box(3.3, 4.6, 70.2, 51.7), {}},
        {EShapeFillKind::kEllipseFrame, Box(3.3, 4.6, 70.2, 51.7), {}},
        {EShapeFillKind::kPolygon, {}, Star(40.3, 39.8, 33.1)},
        {EShapeFillKind::kLine, {}, {{5.5, 7.2}, {70.1, 30.9}, {20.4, 75.3}}},
    };
    for (const Case& c : cases) {
        for (bool aa : {false, true}) {
            Mask m(80, 80);
            TFillShapeStyle s;
            s.antialias = aa;
            s.opacity = 130;
            s.exponent = 4.0;
            ASSERT_TRUE(PaintShapeMask(m, c.kind, c.box, c.points, s, nullptr));
            // The distinct values in the mask. Comparing with exactly {0, 130} also requires that
            // something was painted and that something was left blank.
            std::set<int> values;
            for (uint8_t v : Pixels(m)) values.insert(v);
            if (!aa)
                EXPECT_EQ(values, (std::set<int>{0, 130})) << int(c.kind);
            else  // the same shape with soft edges has partial values: the case can fail
                EXPECT_GT(values.size(), 2u) << int(c.kind);
        }
    }
}

// A drag can start from any corner, so a box with negative sizes has to cover the same pixels as
// its positive twin, rounded corners included.
TEST(ShapeMask, ReversedDragsGiveTheSameMask) {
    for (EShapeFillKind kind : {EShapeFillKind::kRect, EShapeFillKind::kEllipse,
                                EShapeFillKind::kSuperEllipse, EShapeFillKind::kEllipseFrame}) {
        for (bool round : {false, true}) {
            TFillShapeStyle s;
            s.roundCorners = round;
            s.roundness = 0.5;
            Mask forward(96, 96), back(96, 96);
            ASSERT_TRUE(PaintShapeMask(forward, kind, Box(8.5, 6.25, 70.5, 60.75), {}, s, nullptr));
            // The same rectangle from its opposite corner: 8.5 + 70.5 = 79 and 6.25 + 60.75 = 67,
            // all exact in binary. For the plain rectangle the left edge must be worked out before
            // truncation: 79 - 70.5 = 8.5 gives column 8, but 79 - 70 would start at 9.
            ASSERT_TRUE(PaintShapeMask(back, kind, Box(79, 67, -70.5, -60.75), {}, s, nullptr));
            EXPECT_EQ(Pixels(forward), Pixels(back)) << int(kind) << " round " << round;
        }
    }
}

TEST(ShapeMask, MirrorRulerPaintsBothCopiesIntoOneMask) {
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    mirror.mirrorAxis = TSymmetry::kVertical;
    ASSERT_EQ(mirror.GetCopyCount(), 2u);
    Mask m(100, 40);
    TFillShapeStyle s;
    s.opacity = 90;
    // The box spans x from 5 to 25, so on a mask 100 wide its mirror image spans 75 to 95. The
    // copies do not overlap, and each should hold the plain opacity of 90.
    ASSERT_TRUE(PaintShapeMask(m, EShapeFillKind::kEllipse, Box(5, 5, 20, 20), {}, s, &mirror));
    EXPECT_EQ(m.GetPixel(15, 15), 90);
    EXPECT_EQ(m.GetPixel(84, 15), 90);  // mirrored about x = 50
    // Lies in the gap between the copies, on the axis itself, so joining the two into one shape
    // would show here.
    EXPECT_EQ(m.GetPixel(50, 15), 0);
}

TEST(ShapeMask, BadInputDrawsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        EShapeFillKind kind;
        TShapeBox box;
        std::vector<TPoint2> points;
    };
    // Each case fails for one reason: a value that is not finite, or too few distinct points for
    // the kind. A polygon or its frame needs three, a line two.
    const std::vector<Case> cases = {
        {EShapeFillKind::kRect, Box(nan, 0, 10, 10), {}},
        {EShapeFillKind::kEllipse, Box(0, 0, inf, 10), {}},
        {EShapeFillKind::kPolygon, {}, {{0, 0}, {nan, 5}, {5, 5}}},
        {EShapeFillKind::kPolygon, {}, {{0, 0}, {5, 5}}},
        {EShapeFillKind::kPolygon, {}, {{0, 0}, {5, 5}, {0, 0}}},  // two once the repeat goes
        {EShapeFillKind::kLine, {}, {{3, 3}}},
        {EShapeFillKind::kPolygonFrame, {}, {{0, 0}, {9, 9}}},
    };
    for (const Case& c : cases) {
        Mask m(32, 32);
        // The return value and the mask are checked separately, since a call could report failure
        // after it had already painted part of a shape.
        EXPECT_FALSE(PaintShapeMask(m, c.kind, c.box, c.points, TFillShapeStyle(), nullptr))
            << int(c.kind);
        EXPECT_FALSE(m.HasContent()) << int(c.kind);
    }
}

// --- The command --------------------------------------------------------------------------------

struct TShapeDoc : TControllerDoc {
    // The layer kind is a parameter so that the refusal test can open a 16-bit document; the other
    // tests use the 32-bit default.
    explicit TShapeDoc(int32_t kind = kLayer32bpp) : TControllerDoc(kind) {
        InstallShapeTools();
        Options().SetForeColor(0xFF204060u);
        // Full opacity without soft edges makes a filled pixel equal the foreground colour
        // exactly, so tests can compare with 0xFF204060 and need no tolerance.
        Options().fillShapeOpacity = 255;
        Options().fillShapeAntialias = 0;
    }
    // Undoes one step and returns the code the history wrote, or -1 if it wrote none.
    int Undo() {
        int code = -1;
        undo->Undo(doc.get(), view.get(), &code);
        return code;
    }
};

TEST(ShapeFillCommand, EachShapeIsOneStepThatUndoesByteExact) {
    struct Case {
        int32_t mode;
        std::vector<TPoint2> points;
        TPoint2 inside;
    };
    // Box shapes take two opposite corners of a drag, but the ellipse frame is given four outline
    // points. For the three frame modes the probe lies 3 or 4 pixels in from the left edge, on the
    // band, because their centre is a hole.
    const std::vector<Case> cases = {
        {kFillRect, {{10, 10}, {60, 40}}, {30, 20}},
        {kFillEllipse, {{10, 10}, {60, 40}}, {35, 25}},
        {kFillSuperEllipse, {{10, 10}, {60, 40}}, {35, 25}},
        {kFillPolygon, Square(20, 20, 40), {40, 40}},
        {kFillLine, {{10, 50}, {100, 50}}, {50, 50}},
        {kFillRectFrame, {{10, 10}, {100, 100}}, {14, 50}},
        {kFillEllipse2, {{10, 10}, {100, 100}}, {13, 55}},
        {kFillEllipseFrame, Square(10, 10, 90), {14, 50}},
    };
    for (const Case& c : cases) {
        TShapeDoc d;
        // A new document for each case keeps the label list down to that case's single step.
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_NE(ToolCommandHooks().fillShape(*d.ctl, c.mode, c.points), 0) << c.mode;
        EXPECT_EQ(d.Labels(), (std::vector<std::string>{"Fill Shape (Layer)"})) << c.mode;
        EXPECT_EQ(d.Layer()->GetImage32().GetPixel(int(c.inside.x), int(c.inside.y)), 0xFF204060u)
            << c.mode;
        d.Undo();
        EXPECT_EQ(DigestDocument(*d.doc), before) << c.mode;
    }
}

TEST(ShapeFillCommand, AMirrorRulerGivesOneStep) {
    TRulerScope ruler;
    // Clears whatever ruler was in force, so that the mode set next is the one thing that differs
    // from the default.
    GetFillSymmetry() = TSymmetry();
    GetFillSymmetry().mode = TSymmetry::kMirror;
    TShapeDoc d;
    ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillEllipse, {{10, 10}, {50, 50}}), 0);
    // Both copies have to go in one history step, or a single undo would leave one ellipse behind.
    EXPECT_EQ(d.Labels().size(), 1u);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(30, 30), 0xFF204060u);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(kW - 1 - 30, 30), 0xFF204060u);
}

TEST(ShapeFillCommand, ReversedDragPaintsTheSamePixels) {
    TShapeDoc a, b;
    // Soft edges are turned on in both documents so that partial edge pixels are compared too, not
    // just the solid inside.
    a.Options().fillShapeAntialias = 1;
    b.Options().fillShapeAntialias = 1;
    ASSERT_NE(ToolCommandHooks().fillShape(*a.ctl, kFillEllipse, {{12.5, 9}, {80, 70.25}}), 0);
    ASSERT_NE(ToolCommandHooks().fillShape(*b.ctl, kFillEllipse, {{80, 70.25}, {12.5, 9}}), 0);
    EXPECT_EQ(DigestDocument(*a.doc), DigestDocument(*b.doc));
}

TEST(ShapeFillCommand, SquareAndFromCentreOptionsShapeTheDraggedBox) {
    struct Case {
        bool square, centre;
        std::vector<TPoint2> drag;
        TRect filled;  // the rectangle's pixels, exactly
    };
    // Square takes the longer side and keeps the drag's direction: from (40, 40) to (30, 10) the
    // sides are 10 and 30, so 30 is used up and left, reaching (10, 10). From the centre, the drag
    // is half the size: (50, 50) to (45, 58) gives 5 and 8, 8 wins, and the box runs from 42 to
    // 58.
    const std::vector<Case> cases = {
        {false, false, {{10, 10}, {40, 20}}, TRect(10, 10, 30, 10)},
        {true, false, {{10, 10}, {40, 20}}, TRect(10, 10, 30, 30)},
        {true, false, {{40, 40}, {30, 10}}, TRect(10, 10, 30, 30)},
        {false, true, {{50, 50}, {60, 55}}, TRect(40, 45, 20, 10)},
        {true, true, {{50, 50}, {45, 58}}, TRect(42, 42, 16, 16)},
    };
    for (const Case& c : cases) {
        TShapeDoc d;
        d.Options().fillShapeConstrain = c.square;
        d.Options().fillShapeFromCenter = c.centre;
        ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillRect, c.drag), 0);
        // The 80 by 80 area holds each expected rectangle with room to spare, the furthest edge
        // being at 60, so pixels filled outside it are caught as well as missing ones.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(d.Layer()->GetImage32().GetPixel(x, y) != 0, c.filled.Contains(x, y))
                    << x << "," << y << " square " << c.square << " centre " << c.centre;
    }
}

TEST(ShapeFillCommand, MaskTargetIsLabelledAsTheMask) {
    TShapeDoc d;
    // Adding the mask is expected to make it the active target, which the next line confirms;
    // otherwise the fill would go to the layer's pixels.
    ASSERT_NE(d.Layer()->AddMask(kW, kH, 1), nullptr);
    ASSERT_TRUE(d.Layer()->IsMaskActive());
    // Taken after the mask is added, since the undo removes the fill and not the mask.
    const TDocumentDigest before = DigestDocument(*d.doc);
    ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillRect, {{4, 4}, {30, 30}}), 0);
    EXPECT_EQ(d.Labels(), (std::vector<std::string>{"Fill Shape (Mask)"}));
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(10, 10), 0u);  // the pixels untouched
    d.Undo();
    EXPECT_EQ(DigestDocument(*d.doc), before);
}

TEST(ShapeFillCommand, TransparentColourErases) {
    TShapeDoc d;
    // Written straight into the image, so the green is there without a history step of its own.
    d.Layer()->GetImage32().FillRect(0, 0, kW, kH, 0xFF00FF00u);
    d.Options().SetForeColor(0);
    ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillRect, {{4, 4}, {30, 30}}), 0);
    // Looks at alpha alone. Ordinary blending of a fully transparent colour would leave the green
    // as it was, so zero alpha shows that the fill replaced the pixels.
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(10, 10) >> 24, 0u);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(40, 40), 0xFF00FF00u);
}

TEST(ShapeFillCommand, RefusalsRecordNothing) {
    struct Case {
        const char* name;
        int32_t kind;
        void (*setup)(TShapeDoc&);
        std::vector<TPoint2> points;
        int32_t mode;
    };
    // A good drag for the box modes, so those cases are refused because of their setup or layer
    // kind. The same two points are too few for a polygon.
    const std::vector<TPoint2> box = {{4, 4}, {40, 40}};
    const std::vector<Case> cases = {
        {"hidden", kLayer32bpp, [](TShapeDoc& d) { d.Layer()->SetVisible(0); }, box, kFillRect},
        {"locked", kLayer32bpp, [](TShapeDoc& d) { d.Layer()->SetLocked(1); }, box, kFillRect},
        {"busy", kLayer32bpp, [](TShapeDoc& d) { d.ctl->Frame().busy = true; }, box, kFillEllipse},
        {"16-bit", kLayer16bpp, [](TShapeDoc&) {}, box, kFillRect},
        {"two points", kLayer32bpp, [](TShapeDoc&) {}, box, kFillPolygon},
        {"no drag", kLayer32bpp, [](TShapeDoc&) {}, {{4, 4}, {4, 40}}, kFillRect},
        {"NaN",
         kLayer32bpp,
         [](TShapeDoc&) {},
         {{4, 4}, {std::numeric_limits<double>::quiet_NaN(), 9}, {40, 40}},
         kFillPolygon},
        {"bucket mode", kLayer32bpp, [](TShapeDoc&) {}, box, kFillBucket},
    };
    for (const Case& c : cases) {
        TShapeDoc d(c.kind);
        // Runs before the digest, so hiding or locking the layer is not mistaken for a change made
        // by the refused command.
        c.setup(d);
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_EQ(ToolCommandHooks().fillShape(*d.ctl, c.mode, c.points), 0) << c.name;
        EXPECT_FALSE(d.undo->CanUndo()) << c.name;
        EXPECT_EQ(DigestDocument(*d.doc), before) << c.name;
    }
}

TEST(ShapeFillCommand, PlainLassoFillsItsSmoothedOutlineAsOneShapeStep) {
    TShapeDoc d;
    // Differs from the 255 the fixture gives to fillShapeOpacity, so the centre's alpha shows
    // which of the two options the lasso uses.
    d.Options().lassoFillOpacity = 128;
    std::vector<TPoint2> lasso;
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * M_PI * k / 24;
        lasso.emplace_back(100 + 40 * std::cos(a), 90 + 40 * std::sin(a));
    }
    ASSERT_NE(ToolCommandHooks().fillShape(*d.ctl, kFillLasso, lasso), 0);
    EXPECT_EQ(d.Labels(), (std::vector<std::string>{"Fill Shape (Layer)"}));
    const uint32_t centre = d.Layer()->GetImage32().GetPixel(100, 90);
    EXPECT_NEAR(int(centre >> 24), 128, 1);
    // 70 pixels above the centre of a lasso with radius 40, so well outside it.
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(100, 20), 0u);
}

TEST(ShapeFillCommand, BadLassosAreRefusedAndRecordNothing) {
    std::vector<TPoint2> huge;
    huge.reserve(1000000);
    for (int k = 0; k < 1000000; ++k) {
        const double a = 2 * M_PI * k / 1000000;
        huge.emplace_back(100 + 40 * std::cos(a), 90 + 40 * std::sin(a));
    }
    // These two lists differ by a single point, which pins the limit: 65536 is accepted and 65537
    // refused. Both follow about 24 degrees of the circle, so the accepted polygon is a thin
    // sliver that still has to fill something.
    std::vector<TPoint2> limit(huge.begin(), huge.begin() + 65536);
    std::vector<TPoint2> over(huge.begin(), huge.begin() + 65537);
    std::vector<TPoint2> nan = {{10, 10}, {60, 10}, {std::nan(""), 50}, {10, 60}};
    struct Case {
        const char* name;
        // Points at the vectors above instead of copying a million points into the table; they
        // must outlive it.
        const std::vector<TPoint2>* points;
        int32_t mode;
        bool fills;
    };
    const std::vector<Case> cases = {
        {"a million points", &huge, kFillLasso, false},
        {"a million polygon points", &huge, kFillPolygon, false},
        {"NaN", &nan, kFillLasso, false},
        {"65536 points", &limit, kFillPolygon, true},
        {"65537 points", &over, kFillPolygon, false},
    };
    for (const Case& c : cases) {
        TShapeDoc d;
        const TDocumentDigest before = DigestDocument(*d.doc);
        EXPECT_EQ(ToolCommandHooks().fillShape(*d.ctl, c.mode, *c.points) != 0, c.fills) << c.name;
        EXPECT_EQ(d.undo->CanUndo(), c.fills) << c.name;
        if (!c.fills) EXPECT_EQ(DigestDocument(*d.doc), before) << c.name;
    }
}

}  // namespace
}  // namespace neet
