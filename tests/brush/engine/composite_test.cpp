// Compositing the stroke onto each target depth: which kinds paint on which depth, that a second
// composite changes nothing, that changes stay inside the reported rectangle, which work image,
// operation, colour and opacity each cell of the kind-by-depth table uses, the split into dirty
// rectangles and the empty grid.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "base/system/parallel.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/composite_internal.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite_aligned.h"
#include "tests/brush/engine/composite_rig.h"

namespace neet {
namespace composite_test {

using namespace composite_rig;

// The order matters: the paints flags of a TPaintCell are read by position in this array, so flag
// 2, for example, belongs to the 16-bit target. A change to one order needs the same change to the
// other.
const int kDepths[] = {kTarget64, kTarget32, kTarget16, kTarget8, kTarget1};

// Used for trace messages. The 1-bit target has no case of its own and is reached through the
// default, so an unlisted depth would print as "1" too.
const char* DepthName(int depth) {
    switch (depth) {
        case kTarget64:
            return "64";
        case kTarget32:
            return "32";
        case kTarget16:
            return "16";
        case kTarget8:
            return "8";
        default:
            return "1";
    }
}

// --- Which kinds paint on which depth ------------------------------------------------------------

struct TPaintCell {
    int kind;
    // Copied into the engine's scriptState.drawMode before compositing. The three kBrushScript
    // rows differ by it; the other rows carry 1.
    int scriptMode;
    // Depths that change: 64, 32, 16, 8, 1.
    bool paints[5];
};

// A row tells whether pixels change at each depth, and must hold with erasing off and on alike.
// The kBrushDot row, for instance, changes the 64, 32, 8 and 1-bit targets and leaves the 16-bit
// one as it was. A row of five false flags still expects Composite to return true, because the
// result does not depend on a kind having painted.
const TPaintCell kPaintCells[] = {
    {kBrushPen, 1, {true, true, true, true, true}},
    {kBrushAir, 1, {true, true, true, true, false}},
    {kBrushWc, 1, {true, true, false, false, false}},
    {kBrushErase, 1, {true, true, true, true, true}},
    {kBrushDot, 1, {true, true, false, true, true}},
    {kBrushEdge, 1, {true, true, true, true, true}},
    {kBrushEdge2, 1, {true, true, true, true, true}},
    {kBrushBlur, 1, {true, true, false, true, false}},
    // On 1-bit layers the script's own drawing is the stroke: nothing to composite.
    {kBrushScript, 1, {true, true, true, true, false}},
    {kBrushScript, 0, {true, true, false, false, false}},
    {kBrushScript, 2, {false, false, false, false, false}},
    {kBrushBitmap, 1, {true, true, false, false, false}},
    {kBrushBitmapWc, 1, {true, true, false, false, false}},
    {kBrushScatter, 1, {true, true, false, false, false}},
    {kBrushScatterWc, 1, {true, true, false, false, false}},
    {kBrushKind16, 1, {false, true, false, false, false}},
    {kBrushPattern, 1, {false, true, false, true, true}},
    {kBrushRoller, 1, {true, true, true, true, true}},
    {kBrushLiquify, 1, {false, false, false, false, false}},  // no document
    {25, 1, {false, false, false, false, false}},             // no such kind
};

// Runs each row on all five depths, drawing and erasing, with a fresh rig each time so that no
// state carries over. The layer starts as a copy of its backup, which means that any difference
// from the first snapshot was made by the composite itself.
TEST(Composite, KindsPaintOnTheirDepthsOnlyAndASecondCompositeChangesNothing) {
    for (const TPaintCell& cell : kPaintCells) {
        for (int d = 0; d < 5; ++d) {
            for (bool erasing : {false, true}) {
                const int depth = kDepths[d];
                SCOPED_TRACE(testing::Message()
                             << "kind " << cell.kind << " mode " << cell.scriptMode << " depth "
                             << DepthName(depth) << " erase " << erasing);
                // The origin of 128 puts the work pixels one whole tile to the right of the layer
                // pixels they belong to: layer x 40 is read from work x 168. A composite that
                // ignored the origin would pick up the wrong pixels. The shift has to stay a whole
                // number of tiles for the aligned blend.
                TRig rig(depth, cell.kind, 128, 0);
                rig.engine.scriptState.drawMode = cell.scriptMode;
                rig.engine.erase = erasing ? 1 : 0;
                // The offset-copy kind needs an offset other than zero here, so that it reads
                // backup pixels different from those it writes and its row can show a change. The
                // size and option set below do the same service for the blur kind, whose radius
                // depends on both.
                rig.brush.GetParam(0).copyOffsetX = 7;
                rig.brush.GetParam(0).copyOffsetY = -3;
                rig.brush.curR = 12.0;
                rig.brush.options.values[0] = 50;
                const std::vector<uint64_t> before = TargetPixels(rig, depth);
                TRect out;
                ASSERT_TRUE(rig.Composite(out));
                const std::vector<uint64_t> once = TargetPixels(rig, depth);
                const TRect changed = ChangedBounds(before, once, kLayerW);
                // An empty box means that no pixel changed. The comparison is strict both ways: a
                // kind that starts painting on a depth marked false fails just as one that stops
                // painting on a depth marked true.
                EXPECT_EQ(!changed.IsEmpty(), cell.paints[d]);
                // The reported rectangle may be larger than the change, as pixels with zero
                // density stay equal, but it may not miss a changed pixel, or a caller that
                // redraws by it would show stale pixels.
                EXPECT_TRUE(Covers(out, changed));
                TRect again;
                ASSERT_TRUE(rig.Composite(again));
                // The work images are translucent in places, so blending them onto the result of
                // the first call would darken or erase further. Equality holds because each call
                // begins again from the backup. The marks are the same in both calls, and so is
                // the rectangle.
                EXPECT_EQ(TargetPixels(rig, depth), once);
                EXPECT_EQ(again, out);
            }
        }
    }
}

// Tells apart two extents: the rectangle handed back covers one call's marks, while the engine's
// own rectangle and grid gather all calls of the stroke. The marks span x 10 to 210 and y 20 to
// 160, which gives the united rectangle (10, 20, 200, 140).
TEST(Composite, StrokeRectAndGridCollectEveryCall) {
    TRig rig(kTarget32, kBrushPen);
    CDirtyTileGrid grid(kLayerW, kLayerH);
    grid.MarkRect(TRect(10, 20, 5, 5));
    TRect out;
    ASSERT_TRUE(rig.engine.Composite(rig.brush, rig.settings, out, grid));
    EXPECT_EQ(out, TRect(10, 20, 5, 5));
    CDirtyTileGrid second(kLayerW, kLayerH);
    second.MarkRect(TRect(200, 150, 10, 10));
    ASSERT_TRUE(rig.engine.Composite(rig.brush, rig.settings, out, second));
    EXPECT_EQ(rig.engine.GetStrokeRect(), TRect(10, 20, 200, 140));
    EXPECT_EQ(rig.engine.GetDirtyGrid().GetBounds(), TRect(10, 20, 200, 140));
}

TEST(Composite, AnEmptyGridReturnsFalseAndChangesNothing) {
    for (int depth : kDepths) {
        TRig rig(depth, kBrushPen);
        // A recognisable value that must survive: an empty grid may neither reset the stroke's
        // rectangle nor unite anything with it.
        rig.engine.strokeRect = TRect(1, 2, 3, 4);
        // The target differs from its backup: a composite would restore it.
        rig.layer32.SetPixel(50, 50, 0xFF123456u);
        rig.layer8.SetPixel(50, 50, 77);
        const std::vector<uint64_t> before = TargetPixels(rig, depth);
        CDirtyTileGrid grid(kLayerW, kLayerH);
        // Starts non-empty so that the check below proves the call resets the output even when it
        // returns false. A caller's old rectangle is not left in place.
        TRect out(9, 9, 9, 9);
        EXPECT_FALSE(rig.engine.Composite(rig.brush, rig.settings, out, grid));
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(rig.engine.GetStrokeRect(), TRect(1, 2, 3, 4));
        EXPECT_TRUE(rig.engine.GetDirtyGrid().IsClean());
        EXPECT_EQ(TargetPixels(rig, depth), before);
    }
}

// --- The operation of each cell ------------------------------------------------------------------

enum TWork { kWorkD8, kWorkSD0, kWorkSC0, kWorkC32 };
// kZero serves the airbrush when it erases on the 16 and 8-bit targets. Those cells use the same
// operation as drawing but blend towards value 0, instead of switching to an erasing operation.
enum TColour { kFore, kZero };

// The first six fields are settings given to the rig; the last four describe the paint context and
// source image which the engine is expected to choose for them. The test builds that context by
// hand and compares pixels, so a cell can be checked without looking inside the engine.
struct TOpCell {
    int depth;
    int kind;
    int scriptMode;
    bool erase;
    bool protect;
    bool antiAlias;
    TWork work;
    PaintOp op;  // kOpCount: the blend mode's code (normal, keep-alpha with protection)
    TColour colour;
    bool opacity;  // the stroke opacity, else full
};

// A marker for the table, not an operation to blend with. It must be turned into a real code with
// PaintModeToOp before it reaches a context, as the test does with the cell's protect flag.
constexpr PaintOp kBlend = kOpCount;

// Reading one cell: a pen erasing on a 64-bit target takes its coverage from setDensity[0], uses
// kOpErase and applies the stroke opacity, while kBrushErase on the same target reads the same
// image with kOpEraseProportional at full opacity. Cells of one kind can name different work
// images at different depths: the pen reads density on 32-bit targets and setDensity[0] on 64-bit
// ones.
const TOpCell kOpCells[] = {
    // 64-bit targets.
    {kTarget64, kBrushPen, 1, false, false, true, kWorkSD0, kBlend, kFore, true},
    {kTarget64, kBrushPen, 1, false, true, true, kWorkSD0, kBlend, kFore, true},
    {kTarget64, kBrushPen, 1, true, false, true, kWorkSD0, kOpErase, kFore, true},
    {kTarget64, kBrushErase, 1, false, false, true, kWorkSD0, kOpEraseProportional, kFore, false},
    {kTarget64, kBrushScript, 1, false, false, true, kWorkD8, kBlend, kFore, true},
    {kTarget64, kBrushScript, 1, true, false, true, kWorkD8, kOpEraseProportional, kFore, false},
    {kTarget64, kBrushScript, 0, false, false, true, kWorkSC0, kBlend, kFore, false},
    {kTarget64, kBrushScript, 0, true, false, true, kWorkSC0, kOpEraseProportional, kFore, false},
    {kTarget64, kBrushDot, 1, false, false, true, kWorkD8, kBlend, kFore, true},
    {kTarget64, kBrushDot, 1, true, false, true, kWorkD8, kOpEraseProportional, kFore, true},
    {kTarget64, kBrushDot, 1, false, false, false, kWorkD8, kOpLayerNormalHalf, kFore, true},
    {kTarget64, kBrushDot, 1, false, true, false, kWorkD8, kOpNormalHalf, kFore, true},
    {kTarget64, kBrushDot, 1, true, true, false, kWorkD8, kOpEraseHalf, kFore, true},
    {kTarget64, kBrushAir, 1, false, false, true, kWorkSD0, kBlend, kFore, false},
    {kTarget64, kBrushAir, 1, true, false, true, kWorkSD0, kOpEraseProportional, kFore, false},
    {kTarget64, kBrushWc, 1, false, true, true, kWorkSC0, kBlend, kFore, false},
    {kTarget64, kBrushScatter, 1, true, false, true, kWorkSC0, kOpEraseProportional, kFore, false},
    {kTarget64, kBrushRoller, 1, false, false, true, kWorkSC0, kBlend, kFore, true},
    {kTarget64, kBrushRoller, 1, true, false, true, kWorkSC0, kOpErase, kFore, true},
    // 32-bit targets.
    {kTarget32, kBrushPen, 1, false, false, true, kWorkD8, kBlend, kFore, true},
    {kTarget32, kBrushPen, 1, false, true, true, kWorkD8, kBlend, kFore, true},
    {kTarget32, kBrushPen, 1, true, false, true, kWorkD8, kOpErase, kFore, true},
    {kTarget32, kBrushErase, 1, false, false, true, kWorkSD0, kOpEraseProportional, kFore, false},
    {kTarget32, kBrushScript, 1, false, false, true, kWorkD8, kBlend, kFore, true},
    {kTarget32, kBrushScript, 1, true, false, true, kWorkD8, kOpEraseProportional, kFore, false},
    {kTarget32, kBrushScript, 0, false, false, true, kWorkC32, kBlend, kFore, false},
    {kTarget32, kBrushDot, 1, false, false, false, kWorkD8, kOpLayerNormalHalf, kFore, true},
    {kTarget32, kBrushDot, 1, false, true, false, kWorkD8, kOpNormalHalf, kFore, true},
    {kTarget32, kBrushDot, 1, true, false, false, kWorkD8, kOpEraseHalf, kFore, true},
    {kTarget32, kBrushAir, 1, false, false, true, kWorkSD0, kBlend, kFore, false},
    {kTarget32, kBrushBitmapWc, 1, false, false, true, kWorkSC0, kBlend, kFore, false},
    {kTarget32, kBrushRoller, 1, false, false, true, kWorkC32, kBlend, kFore, true},
    {kTarget32, kBrushRoller, 1, true, false, true, kWorkC32, kOpErase, kFore, true},
    // 16-bit targets.
    {kTarget16, kBrushPen, 1, false, false, true, kWorkSD0, kOpNormalKeepAlpha, kFore, true},
    {kTarget16, kBrushPen, 1, true, false, true, kWorkSD0, kOpSubKeepAlpha, kFore, true},
    {kTarget16, kBrushErase, 1, false, false, true, kWorkSD0, kOpSubKeepAlpha, kFore, false},
    {kTarget16, kBrushScript, 1, true, false, true, kWorkD8, kOpSubKeepAlpha, kFore, false},
    {kTarget16, kBrushAir, 1, false, false, true, kWorkSD0, kOpNormal, kFore, false},
    {kTarget16, kBrushAir, 1, true, false, true, kWorkSD0, kOpNormal, kZero, false},
    {kTarget16, kBrushRoller, 1, false, false, true, kWorkSD0, kOpNormalKeepAlpha, kFore, false},
    // 8-bit targets.
    {kTarget8, kBrushPen, 1, false, false, true, kWorkD8, kOpNormalKeepAlpha, kFore, true},
    {kTarget8, kBrushPen, 1, true, false, true, kWorkD8, kOpSubKeepAlpha, kFore, true},
    {kTarget8, kBrushErase, 1, false, false, true, kWorkSD0, kOpEraseProportional2, kFore, false},
    {kTarget8, kBrushScript, 1, true, false, true, kWorkD8, kOpEraseProportional2, kFore, false},
    {kTarget8, kBrushDot, 1, false, false, true, kWorkD8, kOpNormalKeepAlpha, kFore, false},
    {kTarget8, kBrushDot, 1, true, false, true, kWorkD8, kOpSubKeepAlpha, kFore, false},
    {kTarget8, kBrushDot, 1, false, false, false, kWorkD8, kOpNormalHalf, kFore, false},
    {kTarget8, kBrushDot, 1, true, false, false, kWorkD8, kOpEraseHalf, kFore, false},
    {kTarget8, kBrushAir, 1, false, false, true, kWorkSD0, kOpNormalKeepAlpha, kFore, false},
    {kTarget8, kBrushAir, 1, true, false, true, kWorkSD0, kOpNormalKeepAlpha, kZero, false},
    {kTarget8, kBrushRoller, 1, true, false, true, kWorkD8, kOpSubKeepAlpha, kFore, false},
    // 1-bit targets: the fore colour is dark.
    {kTarget1, kBrushPen, 1, false, false, true, kWorkD8, kOpUnion, kFore, false},
    {kTarget1, kBrushPen, 1, true, false, true, kWorkD8, kOpSubKeepAlpha, kFore, false},
    {kTarget1, kBrushErase, 1, false, false, true, kWorkSD0, kOpSubKeepAlpha, kFore, false},
    {kTarget1, kBrushDot, 1, false, false, true, kWorkD8, kOpNormalHalf, kFore, false},
    {kTarget1, kBrushDot, 1, true, false, true, kWorkD8, kOpEraseHalf, kFore, false},
    {kTarget1, kBrushRoller, 1, false, false, true, kWorkD8, kOpUnion, kFore, false},
};

// The expected target: the backup with the work image blended through a context of the cell.
template <class Img, class Ctx>
std::vector<uint64_t> Expected(TRig& rig, const Img& backup, Ctx ctx, const TOpCell& cell) {
    // Starts from the backup and not from the rig's layer, since the composite replaces earlier
    // results with the backup before it blends. The serial blend is used as the reference, one
    // step after the other.
    Img expected;
    expected.Resize(backup.width, backup.height);
    expected.CopyFrom(backup);
    // The source rectangle is in work coordinates and the offsets bring it back to the layer. With
    // an origin of 128, layer x 40 is read at 168 and lands on 168 - 128 = 40.
    const TRect doc = kPaintArea.Translated(rig.originX, rig.originY);
    const int dx = -rig.originX, dy = -rig.originY;
    switch (cell.work) {
        case kWorkD8:
            BlendTilesAligned(ctx, expected, dx, dy, rig.work.density, doc);
            break;
        case kWorkSD0:
            BlendTilesAligned(ctx, expected, dx, dy, rig.work.setDensity[0], doc);
            break;
        case kWorkSC0:
            // Keeps the 16 and 1-bit contexts from being compiled against the 64-bit colour image.
            // A cell naming kWorkSC0 at one of those depths would get the plain backup as its
            // expectation, so such a pair does not belong in the table.
            if constexpr (!std::is_same_v<Ctx, TPaintContext16> &&
                          !std::is_same_v<Ctx, TPaintContext1>)
                BlendTilesAligned(ctx, expected, dx, dy, rig.work.setColour[0], doc);
            break;
        case kWorkC32:
            // The 32-bit colour image is paired with the 32-bit context alone. At other depths
            // this branch blends nothing and the expectation stays equal to the backup.
            if constexpr (std::is_same_v<Ctx, TPaintContext32>)
                BlendTilesAligned(ctx, expected, dx, dy, rig.work.colour, doc);
            break;
    }
    return Pixels(expected);
}

// For each cell the engine composites from its settings while the test blends the same work image
// through a context filled in by hand. A wrong choice of image, operation, colour or opacity shows
// up as differing pixels. When a kind's handling changes on purpose, its cell has to change with
// it.
TEST(Composite, EachCellUsesItsWorkImageOperationColourAndOpacity) {
    for (const TOpCell& cell : kOpCells) {
        SCOPED_TRACE(testing::Message()
                     << "depth " << DepthName(cell.depth) << " kind " << cell.kind << " erase "
                     << cell.erase << " protect " << cell.protect << " aa " << cell.antiAlias);
        // Shifted by a tile on both axes, so that mixing up the two origins or dropping one of
        // them moves the paint.
        TRig rig(cell.depth, cell.kind, 128, 128);
        rig.brush.blend = 3;  // a blend mode other than normal must reach the context
        rig.engine.scriptState.drawMode = cell.scriptMode;
        rig.engine.erase = cell.erase;
        rig.engine.protectAlpha = cell.protect;
        rig.settings.antiAlias = cell.antiAlias;
        // Resolves the marker with blend mode 3, the value given to the brush above. The protect
        // flag takes part in the choice, which is why cells that differ in nothing else can still
        // expect different operations.
        const PaintOp op = cell.op == kBlend ? PaintModeToOp(3, cell.protect) : cell.op;
        // Read from the current setting rather than assumed, so that the expected blend and the
        // engine's blend work in the same light space whichever way it is set.
        const bool linear = IsLinearLightBlend();
        std::vector<uint64_t> expected;
        switch (cell.depth) {
            case kTarget64: {
                TPaintContext64 ctx;
                InitPaintContext64(ctx);
                ctx.op = op;
                ctx.linear = linear;
                ctx.colour =
                    TPixel64::FromWord(cell.colour == kFore ? Pixel32To64(0xFF336699u) : 0);
                // The fraction is cut to a whole number, not rounded to the nearest. For 0.6 this
                // gives 39321 of 65535, and 153 of 255 at the 8-bit scales below. Comparison is
                // exact, so a different conversion in the engine could fail by one step.
                ctx.opacity = cell.opacity ? uint16_t(0.6 * 65535) : 65535;
                expected = Expected(rig, rig.backup64, ctx, cell);
                break;
            }
            case kTarget32: {
                TPaintContext32 ctx;
                InitPaintContext32(ctx, op);
                ctx.linear = linear;
                ctx.colour = TPixel32::FromWord(cell.colour == kFore ? 0xFF336699u : 0);
                ctx.opacity = cell.opacity ? uint8_t(0.6 * 255) : 255;
                expected = Expected(rig, rig.backup32, ctx, cell);
                break;
            }
            case kTarget16: {
                TPaintContext16 ctx;
                InitPaintContext16(ctx);
                ctx.op = op;
                ctx.linear = linear;
                // Grey targets take the foreground through the settings' own conversion, and zero
                // for the cells that erase by painting towards 0.
                ctx.colour = cell.colour == kFore ? rig.settings.GetFore16() : 0;
                ctx.opacity = cell.opacity ? uint16_t(0.6 * 65535) : 65535;
                expected = Expected(rig, rig.backup16, ctx, cell);
                break;
            }
            case kTarget8: {
                TPaintContext8 ctx;
                InitPaintContext8(ctx, op);
                ctx.linear = linear;
                ctx.colour = cell.colour == kFore ? rig.settings.GetFore8() : 0;
                ctx.opacity = cell.opacity ? uint8_t(0.6 * 255) : 255;
                expected = Expected(rig, rig.backup8, ctx, cell);
                break;
            }
            // The 1-bit context is set up from the operation alone. The colour and opacity columns
            // are not read here, so changing them in a 1-bit cell has no effect on the
            // expectation.
            default: {
                TPaintContext1 ctx;
                InitPaintContext8From1(ctx, op);
                ctx.linear = linear;
                expected = Expected(rig, rig.backup1, ctx, cell);
                break;
            }
        }
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        // Compares the whole layer and not just the paint area, so paint that strays outside the
        // marked rectangle fails as well.
        EXPECT_EQ(TargetPixels(rig, cell.depth), expected);
    }
}

// --- What erasing and protected alpha mean on a colour layer -------------------------------------

TEST(Composite, ProtectedAlphaKeepsTransparentPixelsAndErasingOnlyLowersAlpha) {
    // Mode 0 protects the alpha and mode 1 erases, each on a fresh rig. The opacity is raised to 1
    // first; at the rig's usual 0.6 even full density would leave some alpha behind when erasing,
    // and the zero check below could not hold.
    for (int depth : {kTarget32, kTarget64}) {
        for (int mode = 0; mode < 2; ++mode) {
            SCOPED_TRACE(testing::Message() << DepthName(depth) << " mode " << mode);
            TRig rig(depth, kBrushPen);
            rig.settings.opacity = 1.0;
            if (mode == 0) rig.engine.protectAlpha = 1;
            if (mode == 1) rig.engine.erase = 1;
            TRect out;
            ASSERT_TRUE(rig.Composite(out));
            for (int y = kPaintArea.y; y < kPaintArea.Bottom(); ++y) {
                for (int x = kPaintArea.x; x < kPaintArea.Right(); ++x) {
                    const uint32_t before = static_cast<uint32_t>(BasePixel(x, y));
                    // Both depths are brought to 32-bit words, so one set of alpha checks serves
                    // them. The original comes from BasePixel, the same function that filled the
                    // layer.
                    const uint32_t after = depth == kTarget32
                                               ? rig.layer32.GetPixel(x, y)
                                               : Pixel64To32(rig.layer64.GetPixel(x, y));
                    const uint32_t a0 = before >> 24, a1 = after >> 24;
                    const int density = rig.work.density.GetPixel(x, y);
                    if (mode == 0) {
                        ASSERT_EQ(a1, a0) << x << "," << y;
                    } else {
                        ASSERT_LE(a1, a0) << x << "," << y;
                        // Full density at full opacity must erase completely. At (140, 85) the
                        // density is 100 * 2 + 55 = 255 and the alpha before is 211, so 211 has to
                        // become 0. The exact zero is asked of the 32-bit target, where the pen
                        // reads this density image; the 64-bit pen reads setDensity[0] and is held
                        // to the weaker rule that alpha does not rise.
                        if (density == 255 && depth == kTarget32) {
                            ASSERT_EQ(a1, 0u);
                        }
                    }
                }
            }
        }
    }
}

// --- Kinds with several steps --------------------------------------------------------------------

TEST(Composite, EdgeRingTakesForegroundOutsideAndBackgroundInsideAndClearsItsColourImage) {
    // The rig's discs are both centred on (110, 90), with radii 50 and 30. The point (155, 90) is
    // 45 away, inside the large disc but outside the small one. Option 1 exchanges the two
    // colours, so the outer colour is the foreground at 0 and the background at 1.
    for (int depth : {kTarget32, kTarget64}) {
        for (int swap = 0; swap < 2; ++swap) {
            SCOPED_TRACE(testing::Message() << DepthName(depth) << " swap " << swap);
            TRig rig(depth, kBrushEdge);
            rig.brush.options.values[1] = swap;
            TRect out;
            ASSERT_TRUE(rig.Composite(out));
            auto at = [&](int x, int y) {
                return depth == kTarget32 ? rig.layer32.GetPixel(x, y)
                                          : Pixel64To32(rig.layer64.GetPixel(x, y));
            };
            const uint32_t outer = swap ? 0xFFCC8844u : 0xFF336699u;
            // (155, 90) lies in the outer disc only, (110, 90) in both.
            EXPECT_EQ(at(155, 90), outer);
            // The small disc has coverage 200, not 255, so its centre is a mixture of both
            // colours. That is why the test asks for full alpha and a colour other than the outer
            // one, rather than for the exact inner colour.
            EXPECT_EQ(at(110, 90) & 0xFF000000u, 0xFF000000u);
            EXPECT_NE(at(110, 90), outer);
            // The ring's colour image is empty again over the composited area.
            if (depth == kTarget32)
                EXPECT_EQ(rig.work.colour.GetPixel(110, 90), 0u);
            else
                EXPECT_EQ(rig.work.setColour[0].GetPixel(110, 90), 0u);
        }
    }
}

// The same erase is run on two rigs that differ in depth alone, and the alpha must reach zero on
// both. The opacity is 1 so that a full erase is possible.
TEST(Composite, ErasingWithEdgeAndRollerKindsErasesOn64BitLayersAsOn32Bit) {
    for (int kind : {kBrushEdge, kBrushRoller}) {
        SCOPED_TRACE(kind);
        TRig rig64(kTarget64, kind);
        TRig rig32(kTarget32, kind);
        rig64.engine.erase = rig32.engine.erase = 1;
        rig64.settings.opacity = rig32.settings.opacity = 1.0;
        // The roller's colour image is opaque where the edge ring is.
        for (TRig* rig : {&rig64, &rig32}) {
            // FillWork gives this pixel an alpha of 60 * 2 + 60 = 180, which would erase only part
            // of the layer. Full alpha is written over it in both colour images, since each depth
            // reads its own.
            rig->work.colour.SetPixel(100, 90, 0xFF000000u);
            rig->work.setColour[0].SetPixel(100, 90, Pixel32To64(0xFF000000u));
        }
        TRect out;
        ASSERT_TRUE(rig64.Composite(out));
        ASSERT_TRUE(rig32.Composite(out));
        // Guards the checks that follow: the layer's alpha here starts at 202, so a zero
        // afterwards was made by erasing and not by an already transparent pixel.
        ASSERT_NE(BasePixel(100, 90) >> 24, 0u);
        EXPECT_EQ(rig32.layer32.GetPixel(100, 90) >> 24, 0u);
        EXPECT_EQ(rig64.layer64.GetPixel(100, 90) >> 48, 0u);
    }
}

// A smudge kind keeps a working copy of the layer in the work image and replaces the target with
// it, rather than blending a dab on top. The first composite fills that copy; later ones must use
// it as it stands, or the smudging done in between would be lost.
TEST(Composite, SmudgeKindsCopyTheLayerOnceAndThenReplaceItWithTheirWork) {
    for (int depth : {kTarget64, kTarget32, kTarget16, kTarget8}) {
        SCOPED_TRACE(DepthName(depth));
        TRig rig(depth, kBrushFinger, 128, 0);
        // FillWork's dabs have to go first, as these images hold the copy of the layer for this
        // kind. Both are cleared so that the test body serves the colour depths and the grey ones.
        rig.work.setColour[0].ClearToDefault();
        rig.work.setDensity[0].ClearToDefault();
        const std::vector<uint64_t> before = TargetPixels(rig, depth);
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        // The first touch copies the layer, so replacing gives the layer back.
        EXPECT_EQ(TargetPixels(rig, depth), before);
        // A smudge written into the work image now shows, and the copy is not taken again.
        rig.work.setColour[0].SetPixel(60 + 128, 40, Pixel32To64(0xFF0000FFu));
        // The same pixel is changed in the colour and the grey image, in work coordinates, hence
        // the 128. A repeated copy from the layer would wipe it out. An 8-bit target keeps the
        // high byte of the 16-bit value, so 0x1234 arrives as 0x12.
        rig.work.setDensity[0].SetPixel(60 + 128, 40, 0x1234);
        ASSERT_TRUE(rig.Composite(out));
        switch (depth) {
            case kTarget64:
                EXPECT_EQ(rig.layer64.GetPixel(60, 40), Pixel32To64(0xFF0000FFu));
                break;
            case kTarget32:
                EXPECT_EQ(rig.layer32.GetPixel(60, 40), 0xFF0000FFu);
                break;
            case kTarget16:
                EXPECT_EQ(rig.layer16.GetPixel(60, 40), 0x1234);
                break;
            default:
                EXPECT_EQ(rig.layer8.GetPixel(60, 40), 0x12);
                break;
        }
    }
}

TEST(Composite, BlurMixesTheBlurredBackupByTheDensity) {
    for (int depth : {kTarget64, kTarget32, kTarget8}) {
        SCOPED_TRACE(DepthName(depth));
        TRig rig(depth, kBrushBlur);
        // With option 0 at 100 the radius is 30 / 2 / 3 = 5 pixels, wide enough to alter the
        // layer's ramps visibly. The 16-bit target is left out of this test because the blur kind
        // does not paint there.
        rig.brush.curR = 30.0;
        rig.brush.options.values[0] = 100;
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        // Density 0 keeps the backup; full density takes the blurred backup, which smooths the
        // layer's steep ramps.
        const int x0 = kPaintArea.x, y0 = kPaintArea.y;
        // The first corner of the paint area is where FillWork's ramp starts at 0. The check makes
        // sure of that, as the comparison after it means something only at zero density.
        ASSERT_EQ(rig.work.density.GetPixel(x0, y0), 0);
        const std::vector<uint64_t> now = TargetPixels(rig, depth);
        // The expected word is the base pixel in the form the rig stored it at each depth. The
        // 8-bit layer holds bits 8 to 15 of the base colour, which at x = 40 is 40 * 5 = 200.
        EXPECT_EQ(now[static_cast<size_t>(y0) * kLayerW + x0],
                  depth == kTarget8    ? (BasePixel(x0, y0) >> 8) & 255
                  : depth == kTarget32 ? BasePixel(x0, y0)
                                       : Pixel32To64(static_cast<uint32_t>(BasePixel(x0, y0))));
        // Compares the 8-bit images at each depth, but the result is used for the 8-bit target
        // alone, the one that owns them. There it shows that the blur reaches some pixels, which
        // the zero-density check alone would not tell.
        const TRect changed = ChangedBounds(Pixels(rig.backup8), Pixels(rig.layer8), kLayerW);
        if (depth == kTarget8) {
            EXPECT_FALSE(changed.IsEmpty());
        }
    }
}

// With h as half the size, the radius runs from h / 300 at option 0 to h / 3 at option 100. Size
// 600 gives 1 and 100 at the ends and (1 + 100) / 2 = 50.5 in the middle. Results below 0.5 are
// raised to it, and a size that is negative or not a number ends at 0.5 as well.
TEST(Composite, BlurRadiusFollowsSizeAndOptionAndIsAtLeastAHalf) {
    CBrushInfo brush;
    struct TCase {
        double size;
        int option;
        double radius;
    };
    const TCase cases[] = {
        {600.0, 0, 1.0},      // h = 600 / 2 / 300
        {600.0, 100, 100.0},  // size / 2 / 3
        {600.0, 50, 50.5},
        {150.0, 0, 0.5},  // 0.25 is raised to the least radius
        {std::numeric_limits<double>::quiet_NaN(), 50, 0.5},
        {-40.0, 50, 0.5},
    };
    for (const TCase& c : cases) {
        brush.curR = c.size;
        brush.options.values[0] = c.option;
        EXPECT_DOUBLE_EQ(GetBlurKindRadius(brush), c.radius) << c.size << " " << c.option;
    }
    // Sizes that are not numbers or absurdly large end without a crash.
    TRig rig(kTarget32, kBrushBlur);
    // No pixels are compared for these sizes; the call has to come back and still report the
    // marked area. Infinity and 1e308 matter because a radius derived from them cannot be used as
    // a pixel count without a limit.
    for (double r : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 1e308,
                     std::numeric_limits<double>::infinity()}) {
        rig.brush.curR = r;
        TRect out;
        EXPECT_TRUE(rig.Composite(out));
    }
}

TEST(Composite, OffsetCopyPaintsTheBackupFromItsOffsetThroughTheDensity) {
    // The pixel written at (x, y) comes from the backup at (x + 5, y + 2). Here (50, 60) takes the
    // pixel of (55, 62), whose alpha is 59 where the original has 18, so a change must show.
    TRig rig(kTarget32, kBrushKind16);
    rig.brush.GetParam(0).copyOffsetX = 5;
    rig.brush.GetParam(0).copyOffsetY = 2;
    rig.work.density.ClearToDefault();
    rig.work.density.SetPixel(50, 60, 255);
    rig.work.density.SetPixel(51, 60, 128);
    TRect out;
    ASSERT_TRUE(rig.Composite(out));
    EXPECT_NE(rig.layer32.GetPixel(50, 60), BasePixel(50, 60));
    // Density 0 leaves the backup's pixel.
    EXPECT_EQ(rig.layer32.GetPixel(52, 60), BasePixel(52, 60));
    // Full coverage of an opaque source copies it exactly.
    rig.layer32.SetPixel(0, 0, 0);
    // The source is placed in the backup, not in the layer, because that is where the copy reads.
    // Target (95, 98) plus the offset (5, 2) gives (100, 100). The second composite has to see
    // this new pixel, so nothing of the first one may be reused.
    rig.backup32.SetPixel(100, 100, 0xFF102030u);
    rig.work.density.SetPixel(95, 98, 255);
    ASSERT_TRUE(rig.Composite(out));
    EXPECT_EQ(rig.layer32.GetPixel(95, 98), 0xFF102030u);
}

TEST(Composite, OffsetCopySourcesWrapAroundTheLayer) {
    TRig rig(kTarget32, kBrushKind16);
    const int w = rig.backup32.width;
    const int h = rig.backup32.height;
    // The offsets are held in 64 bits so that the table can add a coordinate to the largest int
    // without overflow. The expected source is the sum modulo the layer size, brought back to zero
    // or above, since % keeps the sign of a negative sum in C++.
    struct Case {
        int64_t dx, dy;
        int x, y;
        int sourceX, sourceY;
    };
    // Offsets past each edge, exactly one layer size back, and x + dx beyond the int range.
    const Case cases[] = {
        {-60, 0, 50, 40, w - 10, 40},
        {w - 10, 0, 60, 42, 50, 42},
        {0, -h, 70, 44, 70, 44},
        {3, h + 1, 80, 46, 83, 47},
        {-w, -50, 90, 48, 90, h - 2},
        {INT32_MAX, 0, 100, 50, int((100 + int64_t(INT32_MAX)) % w), 50},
        {INT32_MIN, INT32_MIN, 110, 52, int(((110 + int64_t(INT32_MIN)) % w + w) % w),
         int(((52 + int64_t(INT32_MIN)) % h + h) % h)},
    };
    // Each case plants an opaque colour at the wrapped source and opens a single density pixel. On
    // a 300 x 200 layer, x 50 with offset -60 gives -10 and wraps to 290; x 100 with the largest
    // int wraps to 47; and (110, 52) with the smallest int on both axes wraps to (162, 4).
    for (const Case& c : cases) {
        rig.brush.GetParam(0).copyOffsetX = int(c.dx);
        rig.brush.GetParam(0).copyOffsetY = int(c.dy);
        rig.backup32.SetPixel(c.sourceX, c.sourceY, 0xFF405060u);
        rig.work.density.ClearToDefault();
        rig.work.density.SetPixel(c.x, c.y, 255);
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        EXPECT_EQ(rig.layer32.GetPixel(c.x, c.y), 0xFF405060u) << c.dx << "," << c.dy;
    }
}

TEST(Composite, PatternPaintsTheForegroundOrPatternThroughTheDensity) {
    TRig rig(kTarget32, kBrushPattern);
    // Layer and backup are cleared together. Clearing the layer alone would not last, as the
    // composite puts the backup's pixels back before painting.
    rig.layer32.Clear(0);
    rig.backup32.Clear(0);
    rig.work.density.ClearToDefault();
    rig.work.density.SetPixel(50, 40, 255);
    rig.work.density.SetPixel(51, 40, 255);
    // A pattern two pixels wide repeats across the layer, so its first pixel falls on even x and
    // its second on odd x. At x 50 it is 255 and lets the colour through; at x 51 it is 0 and
    // blocks it in spite of full density.
    CImage8 pattern(2, 1);
    *pattern.PixelPtr(0, 0) = 255;
    *pattern.PixelPtr(1, 0) = 0;
    rig.engine.SetPatternImages(nullptr, &pattern, nullptr);
    rig.brush.options.values[0] = 1;  // the foreground colour
    TRect out;
    ASSERT_TRUE(rig.Composite(out));
    EXPECT_EQ(rig.layer32.GetPixel(50, 40), 0xFF336699u);
    EXPECT_EQ(rig.layer32.GetPixel(51, 40) >> 24, 0u);
    // Erasing lowers the alpha by the pattern's alpha times the density.
    rig.backup32.SetPixel(50, 40, 0xFFFFFFFFu);
    rig.backup32.SetPixel(51, 40, 0xFFFFFFFFu);
    rig.engine.erase = 1;
    ASSERT_TRUE(rig.Composite(out));
    EXPECT_EQ(rig.layer32.GetPixel(50, 40) >> 24, 0u);
    EXPECT_EQ(rig.layer32.GetPixel(51, 40), 0xFFFFFFFFu);
}

// A 1-bit pattern acts as full or no coverage on both kinds of layer: x 50 meets the set bit and
// becomes 255 or 1, x 51 meets the clear bit and stays 0. The loop prepares both layers in each
// rig, although each engine paints only the one it points at.
TEST(Composite, PatternOnGreyAndBitLayers) {
    TRig rig8(kTarget8, kBrushPattern);
    TRig rig1(kTarget1, kBrushPattern);
    CImage1 bits(2, 1);
    *bits.BytePtr(0, 0) = 1;  // pixel 0 set, pixel 1 clear
    for (TRig* rig : {&rig8, &rig1}) {
        rig->layer8.Clear(0);
        rig->backup8.Clear(0);
        rig->layer1.Clear(0);
        rig->backup1.Clear(0);
        rig->work.density.ClearToDefault();
        rig->work.density.SetPixel(50, 40, 255);
        rig->work.density.SetPixel(51, 40, 255);
        rig->engine.SetPatternImages(nullptr, nullptr, &bits);
        TRect out;
        ASSERT_TRUE(rig->Composite(out));
    }
    EXPECT_EQ(rig8.layer8.GetPixel(50, 40), 255);
    EXPECT_EQ(rig8.layer8.GetPixel(51, 40), 0);
    EXPECT_EQ(rig1.layer1.GetPixel(50, 40), 1);
    EXPECT_EQ(rig1.layer1.GetPixel(51, 40), 0);
}

TEST(Composite, PatternMakesToneFromTheColour) {
    CImage32 grey(1, 1);
    *grey.PixelPtr(0, 0) = 0xFF808080u;  // luminance 128, ink 127
    TRig rig32(kTarget32, kBrushPattern);
    TRig rig8(kTarget8, kBrushPattern);
    for (TRig* rig : {&rig32, &rig8}) {
        rig->layer32.Clear(0);
        rig->backup32.Clear(0);
        // A base value of 100 instead of 0 makes the 8-bit result depend on what lay beneath. In
        // whole numbers 155 * 128 / 255 is 77, and 255 - 77 gives the expected 178; over a zero
        // base the test could not tell blending from plain replacement.
        rig->layer8.Clear(100);
        rig->backup8.Clear(100);
        rig->work.density.ClearToDefault();
        rig->work.density.SetPixel(50, 40, 255);
        rig->engine.SetPatternImages(&grey, nullptr, nullptr);
        rig->brush.options.values[1] = 1;
        TRect out;
        ASSERT_TRUE(rig->Composite(out));
    }
    // On a colour layer the tone is black with the ink as its alpha: grey 128 leaves 255 - 128 =
    // 127, which is 0x7F. The pattern's grey itself does not appear in the colour channels.
    EXPECT_EQ(rig32.layer32.GetPixel(50, 40), 0x7F000000u);
    // 255 - (255 - 100) (255 - 127) / 255
    EXPECT_EQ(rig8.layer8.GetPixel(50, 40), 178);
    EXPECT_EQ(rig8.layer8.GetPixel(51, 40), 100);
}

// --- Dirty rectangles ----------------------------------------------------------------------------

TEST(UseDirtyRectList, SplitsAtExactlySixteenThousandPixelsAndHalfCoverage) {
    // The setting is shared by the whole process, so it is saved here and put back at the end;
    // otherwise later tests would composite in another mode than the one they started with.
    const bool was = IsBrushDirtyView();
    SetBrushDirtyView(true);
    struct TCase {
        TRect a, b;
        bool split;
    };
    // The marks lie in two cells (a cell's marks unite); the bounding box of the first three is
    // 128 x 128 = 16384 pixels and the marks cover the stated share of it.
    const TCase cases[] = {
        {TRect(64, 0, 64, 64), TRect(128, 60, 64, 68), false},  // 51 %
        {TRect(64, 0, 64, 64), TRect(128, 64, 64, 64), true},   // 50 %
        {TRect(64, 0, 1, 1), TRect(191, 127, 1, 1), true},      // 0 %
        {TRect(64, 0, 64, 64), TRect(128, 65, 63, 64), false},  // 127 x 129 = 16383 pixels
    };
    for (const TCase& c : cases) {
        CDirtyTileGrid grid(512, 512);
        grid.MarkRect(c.a);
        grid.MarkRect(c.b);
        // With the second argument true, two conditions must both hold: a bounding box of at least
        // 16384 pixels and at most half of it marked. The fourth case covers just under half of
        // its box, so it is turned down by its area alone, one pixel short.
        EXPECT_EQ(UseDirtyRectList(grid, true), c.split) << grid.GetCoverage();
        // With false, size and coverage do not count: each of these grids is split while the
        // setting is on. With the setting off, as checked below, neither form splits.
        EXPECT_TRUE(UseDirtyRectList(grid, false));
    }
    SetBrushDirtyView(false);
    CDirtyTileGrid grid(512, 512);
    grid.MarkRect(TRect(0, 0, 1, 1));
    grid.MarkRect(TRect(300, 300, 1, 1));
    EXPECT_FALSE(UseDirtyRectList(grid, true));
    EXPECT_FALSE(UseDirtyRectList(grid, false));
    SetBrushDirtyView(was);
}

TEST(Composite, SparseAreasAreCompositedRectangleByRectangle) {
    const bool was = IsBrushDirtyView();
    for (bool on : {true, false}) {
        SetBrushDirtyView(on);
        TRig rig(kTarget32, kBrushPen);
        // A pixel between the two marks differs from the backup: only compositing the whole
        // bounding rectangle restores it.
        rig.layer32.SetPixel(100, 100, 0xFF00FF00u);
        // An empty density image leaves restoring from the backup as the sole visible effect, so
        // the pixel at (100, 100) tells which area was processed.
        rig.work.density.ClearToDefault();
        CDirtyTileGrid grid(kLayerW, kLayerH);
        grid.MarkRect(TRect(0, 0, 10, 10));
        grid.MarkRect(TRect(250, 190, 10, 10));
        TRect out;
        // The box is 260 x 200 = 52000 pixels with just 200 of them marked, well inside the limits
        // for splitting. The reported rectangle is the full box in both modes; the split changes
        // what is processed, not what is reported.
        ASSERT_TRUE(rig.engine.Composite(rig.brush, rig.settings, out, grid));
        EXPECT_EQ(out, TRect(0, 0, 260, 200));
        EXPECT_EQ(rig.layer32.GetPixel(100, 100),
                  on ? 0xFF00FF00u : static_cast<uint32_t>(BasePixel(100, 100)));
    }
    SetBrushDirtyView(was);
}

TEST(Composite, ScriptKindMergesItsInstancesGridsAndGrowsTheRectangle) {
    TRig rig(kTarget32, kBrushScript);
    // The marks are in the second instance's grid and the caller's grid is empty. Composite must
    // merge the instances' grids before it looks for an empty grid, or it would return false here.
    rig.engine.scripts.resize(2);
    for (CScriptInstance& s : rig.engine.scripts) s.dirtyGrid.Resize(kLayerW, kLayerH);
    rig.engine.scripts[1].dirtyGrid.MarkRect(TRect(20, 20, 300, 10));
    CDirtyTileGrid grid(kLayerW, kLayerH);
    TRect out;
    ASSERT_TRUE(rig.engine.Composite(rig.brush, rig.settings, out, grid));
    // The mark is first cut to the layer, from x 20 to 300, and then grown by 2 pixels on each
    // side, giving x 18 to 302 and y 18 to 32. The grown rectangle therefore reaches past the
    // layer's right edge, and code that uses it has to cope with that.
    EXPECT_EQ(out, TRect(18, 18, 284, 14));
    // The flag is set on the first instance even though the marks came from the second. After the
    // merge the instance's grid is clean, so its marks are not counted again, and the caller's
    // grid holds them.
    EXPECT_TRUE(rig.engine.scripts[0].largeUpdate);
    EXPECT_TRUE(rig.engine.scripts[1].dirtyGrid.IsClean());
    EXPECT_FALSE(grid.IsClean());
}

// --- Threads and bad input -----------------------------------------------------------------------

TEST(Composite, SerialAndParallelGiveTheSamePixels) {
    const bool wasMulti = IsMultiThreaded();
    // 5 x 4 tiles, more than the 16 from which the tile compositor runs jobs.
    constexpr int kW = 640, kH = 512;
    std::vector<std::vector<uint64_t>> results;
    // A count of 0 stands for the run with threading switched off, and its pixels are the
    // reference for the others. Each run builds its own images and engine, so that the thread
    // setting is the one thing that differs.
    for (int threads : {0, 1, 2, 8}) {
        SetMultiThreaded(threads != 0);
        SetThreadCount(threads);
        CBrushWorkBuffer work;
        ASSERT_TRUE(work.Prepare(kW + 128, kH));
        CImageTile64 layer, backup;
        layer.Resize(kW, kH);
        backup.Resize(kW, kH);
        // Fills every third row and every second column with half-transparent pixels. Neighbouring
        // pixels then differ in what lies beneath the stroke, and a row or tile handled twice or
        // skipped by a job changes the result.
        for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 2) backup.SetPixel(x, y, Pixel32To64(0x80FF0000u | x));
        layer.CopyFrom(backup);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                work.setDensity[0].SetPixel(x + 128, y, static_cast<uint16_t>((x * y) & 0xFFFF));
        CBrushEngine engine;
        engine.SetTargetLayer64(nullptr, &layer, &backup, nullptr, &work);
        engine.kind = kBrushPen;
        engine.originX = 128;
        CBrushInfo brush;
        TStrokeSettings settings;
        settings.opacity = 0.7;
        CDirtyTileGrid grid(kW, kH);
        grid.MarkRect(TRect(0, 0, kW, kH));
        TRect out;
        ASSERT_TRUE(engine.Composite(brush, settings, out, grid));
        results.push_back(Pixels(layer));
    }
    SetThreadCount(0);
    SetMultiThreaded(wasMulti);
    // Exact equality is asked for: the way tiles are shared out among jobs may not influence a
    // single bit of the result.
    for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << i;
}

TEST(Composite, ClipToSizeKeepsThePartOnTheLayer) {
    const struct {
        TRect rect, clipped;
    } cases[] = {
        {TRect(-5, -3, 20, 10), TRect(0, 0, 15, 7)},
        {TRect(-5, 40, 20, 10), TRect(0, 40, 15, 10)},
        {TRect(40, -3, 20, 10), TRect(40, 0, 20, 7)},
        {TRect(-1, -1, 2, 2), TRect(0, 0, 1, 1)},
        {TRect(-30, -30, 30, 300), TRect()},
        {TRect(-10, -10, 400, 300), TRect(0, 0, 300, 200)},
        {TRect(290, 195, 20, 20), TRect(290, 195, 10, 5)},
        {TRect(300, 0, 5, 5), TRect()},
    };
    // The part cut off on the left or top must also come off the size: (-5, -3, 20, 10) ends at x
    // 15 and y 7, so its clipped form is 15 x 7. Ends are exclusive, so a rectangle that ends at 0
    // or starts at 300 has nothing on the layer and gives the empty rectangle.
    for (const auto& c : cases) {
        const TRect r = ClipToSize(c.rect, kLayerW, kLayerH);
        EXPECT_EQ(r, c.clipped) << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x"
                                << c.rect.h;
    }
}

// Goes straight to CompositeRect, without a dirty grid. Marking a grid first could cut the
// rectangle to the layer and hide how CompositeRect itself treats one that hangs over the edge.
void CompositeDepth(TRig& rig, int depth, const TRect& area) {
    rig.engine.CompositeRect(rig.brush, rig.settings, area, depth);
}

TEST(Composite, ARectangleStartingLeftOfOrAboveTheLayerPaintsOnlyItsPartOnTheLayer) {
    // The paint area starts at (40, 30): each rectangle ends inside it, so a clip that kept the
    // width or height would paint past the right or bottom end.
    const struct {
        TRect rect, onLayer;
    } cases[] = {
        {TRect(-60, 35, 170, 60), TRect(0, 35, 110, 60)},
        {TRect(60, -50, 70, 130), TRect(60, 0, 70, 80)},
        {TRect(-60, -50, 170, 130), TRect(0, 0, 110, 80)},
    };
    for (int depth : kDepths) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << DepthName(depth) << " " << c.rect.x << "," << c.rect.y);
            TRig clipped(depth, kBrushPen), exact(depth, kBrushPen);
            const std::vector<uint64_t> before = TargetPixels(exact, depth);
            CompositeDepth(clipped, depth, c.rect);
            CompositeDepth(exact, depth, c.onLayer);
            const std::vector<uint64_t> after = TargetPixels(exact, depth);
            // Without this check, two layers that were both left untouched would count as equal
            // and the comparison below would prove nothing.
            EXPECT_NE(after, before);
            EXPECT_EQ(TargetPixels(clipped, depth), after);
        }
    }
}

TEST(Composite, BadRectanglesAndMissingImagesEndQuietly) {
    for (int depth : kDepths) {
        TRig rig(depth, kBrushPen);
        const std::vector<uint64_t> before = TargetPixels(rig, depth);
        // The depth passed here is independent of the one the rig points at, so most of these
        // calls also ask for a depth whose target was not set. The rectangles cover one wholly off
        // the layer, a huge one, a negative size, and positions whose right or bottom end does not
        // fit in an int.
        rig.engine.CompositeRect(rig.brush, rig.settings, TRect(-1000000, -5, 10, 10), kTarget32);
        rig.engine.CompositeRect(rig.brush, rig.settings, TRect(1 << 29, 1 << 29, 1 << 30, 1 << 30),
                                 kTarget64);
        rig.engine.CompositeRect(rig.brush, rig.settings, TRect(0, 0, -5, -5), kTarget8);
        rig.engine.CompositeRect(rig.brush, rig.settings, TRect(INT_MAX - 5, 0, 100, 100),
                                 kTarget16);
        rig.engine.CompositeRect(rig.brush, rig.settings, TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                                 kTarget1);
        // Calls the inner step directly with the rig's own depth, so a rectangle whose right end
        // passes the int range has to be handled there too and not just by CompositeRect.
        rig.engine.CompositeCore(rig.brush, rig.settings, TRect(INT_MAX - 1, 0, 10, 10), depth);
        EXPECT_EQ(TargetPixels(rig, depth), before);
    }
    // No target at all.
    CBrushEngine engine;
    CBrushInfo brush;
    TStrokeSettings settings;
    CDirtyTileGrid grid(64, 64);
    grid.MarkRect(TRect(0, 0, 10, 10));
    TRect out;
    for (int depth : kDepths) {
        engine.targetDepth = depth;
        for (int kind = 0; kind < 22; ++kind) {
            engine.kind = kind;
            brush.kind = kind;
            // True reports that the grid had marks, not that anything was painted. The same grid
            // serves all depths and kinds, so this also relies on Composite leaving the caller's
            // marks in place; if it cleared them, the second call would return false.
            EXPECT_TRUE(engine.Composite(brush, settings, out, grid));
        }
    }
}

}  // namespace composite_test
}  // namespace neet
