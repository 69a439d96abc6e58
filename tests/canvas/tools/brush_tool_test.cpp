// The brush tool: strokes from pointer samples against the stroke engine's replay of the
// accepted points, one history step per stroke with its label, undo, clicks, strokes that paint
// nothing, the flush at release, blocked layers and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/tools/tool_fixture.h"

namespace neet {
namespace brush_tool_test {

using tool_test::Pixels32;
using tool_test::Replay;
using tool_test::TToolDoc;

// Exercises the brush tool through a fixture document, judging it by painted pixels, accepted
// points, history steps and the view's mip levels. Most tests build a fresh TToolDoc, send a
// press, some drags and a release, then compare pixel snapshots from before and after and undo
// back to the first. Pixels written straight into a layer need BackupActiveLayer before the
// stroke, so that undo returns to them. The dirty-tile flag, the symmetry and the time source
// outlive a fixture, so tests that change them set them back. Many probes use (90, 65), (40, 40)
// or (110, 70) because those are points of this line.
const std::vector<TPoint2> kLine = {{20, 30}, {28, 34},  {40, 40},  {55, 52},  {70, 60},
                                    {90, 65}, {110, 70}, {130, 90}, {150, 100}};

TEST(BrushTool, MouseAndPenStrokesEqualTheEngineReplayOfTheAcceptedPoints) {
    for (const double pressure : {1.0, 0.6}) {
        SCOPED_TRACE(pressure);
        TToolDoc d;
        d.Stroke(kLine, pressure);
        ASSERT_FALSE(d.tool->IsStroking());
        const std::vector<TStrokePoint> accepted = d.tool->GetAccepted();
        // The release adds flush points after the samples, so the accepted list must be longer
        // than the nine points of the line.
        ASSERT_GT(accepted.size(), kLine.size());
        const std::vector<uint32_t> painted = Pixels32(*d.Layer());
        // The replay takes the tool's own accepted points and draw colour, so this compares the
        // painting alone, not how the pointer samples were filtered.
        EXPECT_EQ(painted, Replay(accepted, d.tool->GetDrawColor(), d.Brush()));
        // Two untouched layers would also be equal. Comparing with an image made of the first
        // pixel alone proves that the stroke left something visible.
        EXPECT_NE(painted, std::vector<uint32_t>(painted.size(), painted.front()));
    }
}

TEST(BrushTool, EachStrokeRecordsOneBrushStepAndUndoRestoresTheLayer) {
    TToolDoc d;
    d.Layer()->GetImage32().FillRect(0, 0, 64, 64, 0xFF336699u);
    // The fill bypassed the tool. Without a fresh backup, undo would have the state before the
    // fill to go back to, and the last comparison would fail.
    d.doc->BackupActiveLayer();
    const std::vector<uint32_t> before = Pixels32(*d.Layer());
    d.Stroke(kLine);
    EXPECT_EQ(d.Steps(), 1);
    EXPECT_EQ(d.NewestLabel(), "Brush");
    EXPECT_TRUE(d.doc->IsModified());
    const std::vector<uint32_t> after = Pixels32(*d.Layer());
    EXPECT_NE(after, before);
    // A second stroke well below the first one, so that each undo has its own distinct state to
    // return to: first the layer with one stroke, then the filled layer.
    d.Stroke({{10, 150}, {60, 160}, {120, 170}});
    EXPECT_EQ(d.Steps(), 2);
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(Pixels32(*d.Layer()), after);
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(Pixels32(*d.Layer()), before);
}

TEST(BrushTool, HistoryByRectangleAndByDirtyTilesBothRestore) {
    for (const bool tiles : {false, true}) {
        SCOPED_TRACE(tiles);
        // The flag is global rather than part of the document, so its old value is kept and set
        // back at the end of each round.
        const bool was = IsBrushDirtyView();
        SetBrushDirtyView(tiles);
        TToolDoc d;
        const std::vector<uint32_t> before = Pixels32(*d.Layer());
        // A long diagonal makes the two ways differ: its bounding rectangle spans most of the area
        // while the painted band touches only part of it.
        d.Stroke({{5, 5}, {200, 180}});
        EXPECT_EQ(d.Steps(), 1);
        ASSERT_TRUE(d.Undo());
        EXPECT_EQ(Pixels32(*d.Layer()), before);
        SetBrushDirtyView(was);
    }
}

TEST(BrushTool, AClickPaintsOneDabAndRecordsAStep) {
    TToolDoc d;
    d.Press(100, 80);
    d.Release(100, 80);
    // A press and release at one spot leave a single accepted point. No flush points are added
    // here, unlike after a drag.
    EXPECT_EQ(d.tool->GetAccepted().size(), 1u);
    EXPECT_EQ(d.Steps(), 1);
    // The top byte of a 32-bit pixel is its alpha, so the shift by 24 asks for a fully opaque
    // centre. The next check, 20 pixels to the right, bounds the size of the dab.
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(100, 80) >> 24, 255u);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(120, 80), 0u);
}

TEST(BrushTool, AStrokeThatPaintsNothingRecordsNoStep) {
    TToolDoc d;
    // Every point is at least 450 pixels above and to the left of the canvas, so no dab can reach
    // the layer and there is nothing to record.
    d.Stroke({{-500, -500}, {-480, -490}, {-450, -470}});
    EXPECT_EQ(d.Steps(), 0);
    EXPECT_FALSE(d.tool->IsStroking());
    EXPECT_FALSE(d.doc->IsModified());
}

TEST(BrushTool, TheFlushEndsTheStrokeAtTheReleasePoint) {
    // The first three fields set up the stroke; endPressure and firstPressure are the values
    // expected in the last and first accepted points.
    struct TCase {
        double pressure;
        int window;
        bool bothZero;
        double endPressure;
        double firstPressure;
    };
    const TCase cases[] = {
        {1.0, 0, false, 1.0, 1.0},  // the mouse ends at full pressure
        {1.0, 5, false, 1.0, 1.0},
        {0.6, 5, false, 0.0, 0.6},  // the pen tapers to 0 through the flush points
        {1.0, 3, true, 0.0, 0.0},   // both ends zero
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressure << " " << c.window << " " << c.bothZero);
        TToolDoc d;
        d.Brush().correction = c.window;
        d.Manager().bothEndsZero = c.bothZero ? 1 : 0;
        d.Press(30, 30, c.pressure);
        d.Drag(60, 40, c.pressure);
        d.Drag(90, 70, c.pressure);
        d.Release(120, 100, c.pressure);
        // Read after the release: the accepted points stay available once the stroke has ended.
        const std::vector<TStrokePoint>& a = d.tool->GetAccepted();
        ASSERT_FALSE(a.empty());
        // However strong the smoothing, the flush has to land exactly on the release point and not
        // on a smoothed position short of it.
        EXPECT_DOUBLE_EQ(a.back().x, 120.0);
        EXPECT_DOUBLE_EQ(a.back().y, 100.0);
        EXPECT_DOUBLE_EQ(a.back().pen.pressure, c.endPressure);
        EXPECT_DOUBLE_EQ(a.front().pen.pressure, c.firstPressure);
        // Window + 3 flush points follow the three samples.
        EXPECT_EQ(a.size(), static_cast<size_t>(3 + c.window + 3));
    }
}

TEST(BrushTool, PointerMessagesScaleTheFirstPressure) {
    TToolDoc d;
    // With this flag set, only the first point of a stroke has its pressure scaled down.
    d.pointer.pointerInput = true;
    d.Press(30, 30, 0.8);
    d.Drag(40, 30, 0.8);
    // Counted before the release, because the flush would add more points to the list.
    ASSERT_EQ(d.tool->GetAccepted().size(), 2u);
    // 0.8 becomes 0.28 for the first point, while the second keeps its 0.8.
    EXPECT_DOUBLE_EQ(d.tool->GetAccepted()[0].pen.pressure, 0.8 * 0.35);
    EXPECT_DOUBLE_EQ(d.tool->GetAccepted()[1].pen.pressure, 0.8);
    d.Release(40, 30, 0.8);
}

TEST(BrushTool, PressureGammaAboveItsMaximumActsAsTheMaximum) {
    // Half pressure throughout, so that the gamma shapes every dab.
    auto paint = [](double gamma, double expectExponent) {
        TToolDoc d;
        d.Manager().pressureGamma = gamma;
        d.Stroke(kLine, 0.5);
        // An exact comparison is intended: a gamma above the maximum must turn into 4.0 itself,
        // and one below it must pass unchanged.
        EXPECT_EQ(d.tool->GetDrawColor().pressureExponent, expectExponent) << gamma;
        return Pixels32(*d.Layer());
    };
    // The reference image, painted at exactly the maximum.
    const std::vector<uint32_t> most = paint(4.0, 4.0);
    // Shows that the gamma does change the pixels at this pressure. If it did not, the equalities
    // below would hold without any limit at work.
    EXPECT_NE(paint(3.5, 3.5), most);
    // The values run from a hair above the limit to infinity, which must be held to 4.0 as well
    // and not spoil the dabs.
    for (double gamma : {4.0 + 1e-9, 4.5, 1e6, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(paint(gamma, 4.0), most) << gamma;
}

TEST(BrushTool, PointsAreStoredInLayerCoordinates) {
    // Raster layers lie on the tile grid.
    TToolDoc d;
    // Both offsets are multiples of 128, one positive and one negative, to check the sign of the
    // conversion on each axis.
    d.Layer()->SetOffset(128, -128);
    d.doc->BackupActiveLayer();
    d.Press(150, 50);
    ASSERT_EQ(d.tool->GetAccepted().size(), 1u);
    // Layer position is canvas position minus offset: 150 - 128 = 22 across and 50 - (-128) = 178
    // down.
    EXPECT_DOUBLE_EQ(d.tool->GetAccepted()[0].x, 22.0);
    EXPECT_DOUBLE_EQ(d.tool->GetAccepted()[0].y, 178.0);
    // The pointer state keeps the last position in canvas coordinates, untouched by the layer's
    // offset.
    EXPECT_DOUBLE_EQ(d.pointer.lastBrushX, 150.0);
    EXPECT_DOUBLE_EQ(d.pointer.lastBrushY, 50.0);
    d.Release(150, 50);
    // The dab is looked up in the layer's own pixels, so it has to be at the converted position
    // and not at (150, 50).
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(22, 178) >> 24, 255u);
    EXPECT_EQ(d.Steps(), 1);
}

TEST(BrushTool, EveryLayerDepthRecordsAStepThatUndoes) {
    for (const int32_t kind : {kLayer1bpp, kLayer8bpp, kLayer32bpp, kLayer64bpp}) {
        SCOPED_TRACE(kind);
        TToolDoc d(kind);
        // Pixels of all four depths are widened to 64 bits, so one comparison serves every kind.
        // The lambda reads the layer afresh at each call, which lets it be used before the stroke,
        // after it and after the undo.
        auto snapshot = [&]() {
            std::vector<uint64_t> out;
            CMangaLayer* l = d.Layer();
            for (int y = 0; y < tool_test::kH; ++y)
                for (int x = 0; x < tool_test::kW; ++x) {
                    // The image read must match the layer's kind; exactly one of these four tests
                    // holds in each round, so each pixel adds one value.
                    if (kind == kLayer1bpp) out.push_back(l->GetImage1().GetPixel(x, y));
                    if (kind == kLayer8bpp) out.push_back(l->GetImage8().GetPixel(x, y));
                    if (kind == kLayer32bpp) out.push_back(l->GetImage32().GetPixel(x, y));
                    if (kind == kLayer64bpp) out.push_back(l->GetImage64().GetPixel(x, y));
                }
            return out;
        };
        const std::vector<uint64_t> before = snapshot();
        d.Stroke(kLine);
        EXPECT_EQ(d.Steps(), 1);
        EXPECT_EQ(d.NewestLabel(), "Brush");
        EXPECT_NE(snapshot(), before);
        ASSERT_TRUE(d.Undo());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST(BrushTool, TheSelectionPenPaintsTheSelectionWithItsLabel) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TToolDoc d;
        // The selection pen takes both this tool choice and the active flag set below it.
        d.Tools().SetSelectPen();
        d.Settings().selectToolActive = true;
        d.Settings().selectPenMode = mode;
        CMangaSelection* s = d.doc->GetSelection(d.doc->currentSelection);
        ASSERT_NE(s, nullptr);
        // Erasing needs something to erase, so mode 1 starts from a full selection. Otherwise the
        // probed pixel could not change.
        if (mode == 1) s->mask.FillRect(0, 0, tool_test::kW, tool_test::kH, 255);
        const uint8_t before = s->mask.GetPixel(90, 65);
        const std::vector<uint32_t> layer = Pixels32(*d.Layer());
        d.Stroke(kLine);
        EXPECT_EQ(d.Steps(), 1);
        EXPECT_EQ(d.NewestLabel(), mode == 0 ? "SelectPen" : "SelectErase");
        EXPECT_NE(s->mask.GetPixel(90, 65), before);
        // The stroke goes into the selection mask only; the layer under it must keep every pixel.
        EXPECT_EQ(Pixels32(*d.Layer()), layer);
        ASSERT_TRUE(d.Undo());
        EXPECT_EQ(s->mask.GetPixel(90, 65), before);
    }
}

TEST(BrushTool, EachStrokeFollowsTheSelectionAsItIsWhenTheStrokeStarts) {
    TToolDoc d;
    CMangaSelection* s = d.doc->GetSelection(d.doc->currentSelection);
    ASSERT_NE(s, nullptr);
    const std::vector<uint32_t> blank = Pixels32(*d.Layer());
    // (40, 40) lies inside the selection made below, (110, 70) outside it.
    auto paintedAt = [&](int x, int y) {
        // Compares with the snapshot of the empty layer, which is stored row by row: pixel (40,
        // 40) is at index 40 * kW + 40.
        return d.Layer()->GetImage32().GetPixel(x, y) != blank[size_t(y) * tool_test::kW + x];
    };
    // An empty selection restricts nothing, so both probe points get painted.
    d.Stroke(kLine);
    EXPECT_TRUE(paintedAt(40, 40));
    EXPECT_TRUE(paintedAt(110, 70));
    ASSERT_TRUE(d.Undo());
    ASSERT_EQ(Pixels32(*d.Layer()), blank);

    // Selects the columns 0 to 79 over the full height, which puts the edge between the two probe
    // points.
    s->mask.FillRect(0, 0, 80, tool_test::kH, 255);
    // The mask was written directly, so the levels derived from it have to be rebuilt before the
    // next stroke uses the selection.
    s->RebuildLevels();
    d.Stroke(kLine);
    EXPECT_TRUE(paintedAt(40, 40));
    EXPECT_FALSE(paintedAt(110, 70));
    ASSERT_TRUE(d.Undo());

    // Emptied again in place (the same tile table): the next stroke paints everywhere.
    s->Clear();
    // A tool that kept the earlier selection, or noticed a change only by a new tile table, would
    // leave (110, 70) blank here.
    d.Stroke(kLine);
    EXPECT_TRUE(paintedAt(40, 40));
    EXPECT_TRUE(paintedAt(110, 70));
}

TEST(BrushTool, BlockReasonsFollowTheLayerAndTheTool) {
    // The first five fields describe the layer and the tool; reason is the block reason they must
    // give.
    struct TCase {
        int32_t layerKind;
        bool hidden;
        bool locked;
        int32_t brushKind;
        bool eraserTool;
        int reason;
    };
    // When a layer is both hidden and locked, hidden is the reason reported. On a 1-bit layer two
    // of the brush kinds are refused for depth, while the air brush is let through.
    const TCase cases[] = {
        {kLayer32bpp, false, false, kBrushPen, false, kBrushBlockNone},
        {kLayer32bpp, true, false, kBrushPen, false, kBrushBlockHidden},
        {kLayer32bpp, true, true, kBrushPen, false, kBrushBlockHidden},
        {kLayer32bpp, false, true, kBrushPen, false, kBrushBlockLocked},
        {kLayer1bpp, false, false, kBrushWc, false, kBrushBlockDepth},
        {kLayer1bpp, false, false, kBrushBlur, false, kBrushBlockDepth},
        {kLayer1bpp, false, false, kBrushAir, false, kBrushBlockNone},
        // Only the plain brush checks the depth.
        {kLayer1bpp, false, false, kBrushWc, true, kBrushBlockNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layerKind << " " << c.brushKind);
        TToolDoc d(c.layerKind);
        d.Layer()->SetVisible(c.hidden ? 0 : 1);
        d.Layer()->SetLocked(c.locked ? 1 : 0);
        d.Brush().kind = c.brushKind;
        if (c.eraserTool) d.Tools().SetEraser();
        EXPECT_EQ(d.tool->GetBlockReason(), c.reason);
        // CanStroke must agree with the reason in every case, and so must a real press below.
        EXPECT_EQ(d.tool->CanStroke(), c.reason == kBrushBlockNone);
        d.Press(50, 50);
        EXPECT_EQ(d.tool->IsStroking(), c.reason == kBrushBlockNone);
        // The release comes even where the press was refused; it must neither start a stroke nor
        // leave one running.
        d.Release(60, 60);
        EXPECT_FALSE(d.tool->IsStroking());
    }
}

TEST(BrushTool, ModifierKeysRefuseTheStroke) {
    struct TCase {
        int key;
        int32_t shapeMode;
        bool ok;
    };
    // A key of 0 means none held. Shift refuses the stroke in shape mode 0 but is allowed in shape
    // mode 1, and Control does not refuse it.
    const TCase cases[] = {
        {0, 0, true},   {kVkSpace, 0, false}, {kVkAlt, 0, false},  {29, 0, false},
        {65, 0, false}, {kVkShift, 0, false}, {kVkShift, 1, true}, {kVkControl, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.shapeMode);
        TToolDoc d;
        if (c.key) tool_test::HeldKeys().insert(c.key);
        d.Manager().shapeMode = c.shapeMode;
        EXPECT_EQ(d.tool->CheckModifierKeys(), c.ok);
        // Thread eligibility is stricter than the key check: Shift in shape mode 1 passes the
        // check, yet any shape mode other than 0 rules the thread out.
        EXPECT_EQ(d.tool->IsThreadEligible(), c.ok && c.shapeMode == 0);
    }
}

TEST(BrushTool, ThreadEligibilityNeedsAPaintingButtonAndADrawableLayer) {
    struct TCase {
        int button;
        bool rightSpoit;
        bool hidden;
        bool selectPen;
        bool ok;
    };
    // Buttons 1 and 2 can paint, but button 2 loses that when rightSpoit is on. A hidden layer
    // blocks the brush and not the selection pen, since that one paints the selection instead of
    // the layer.
    const TCase cases[] = {
        {1, false, false, false, true},  {2, false, false, false, true},
        {2, true, false, false, false},  {4, false, false, false, false},
        {0, false, false, false, false}, {1, false, true, false, false},
        {1, false, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << c.rightSpoit << c.hidden << c.selectPen);
        TToolDoc d;
        d.pointer.pressedButton = c.button;
        d.Settings().rightSpoit = c.rightSpoit;
        d.Layer()->SetVisible(c.hidden ? 0 : 1);
        if (c.selectPen) {
            d.Tools().SetSelectPen();
            d.Settings().selectToolActive = true;
        }
        EXPECT_EQ(d.tool->IsThreadEligible(), c.ok);
    }
}

TEST(BrushTool, TheZChordAndTheRightButtonErase) {
    for (const int how : {0, 1}) {
        SCOPED_TRACE(how);
        TToolDoc d;
        // An opaque layer makes erasing visible: the alpha at the dab must fall from 255 to 0.
        d.Layer()->GetImage32().FillRect(0, 0, tool_test::kW, tool_test::kH, 0xFF00FF00u);
        d.doc->BackupActiveLayer();
        TStrokePoint p;
        p.Set(100, 100, 1.0);
        // Two separate ways to the same result. Each round uses only one of them, so each must be
        // enough by itself.
        if (how == 0) {
            d.keys.Press(kVkZ);
        } else {
            p.pen.altitude = -1.0;  // the right button
        }
        d.pointer.pressedButton = 1;
        // The point goes to the tool directly instead of through Press, so that it can carry the
        // altitude set above. That is also why pressedButton is set by hand.
        d.tool->AddPoint(p, false, true);
        d.Release(100, 100);
        EXPECT_EQ(d.Layer()->GetImage32().GetPixel(100, 100) >> 24, 0u);
        EXPECT_EQ(d.Steps(), 1);
    }
}

TEST(BrushTool, AHiddenOrLockedLayerDuringAStrokeCancelsIt) {
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock);
        TToolDoc d;
        const std::vector<uint32_t> before = Pixels32(*d.Layer());
        d.Press(20, 20);
        d.Drag(80, 60);
        d.Drag(120, 90);
        // Makes sure there is paint to take back; otherwise the comparison after the release would
        // prove nothing.
        ASSERT_NE(Pixels32(*d.Layer()), before);
        if (lock)
            d.Layer()->SetLocked(1);
        else
            d.Layer()->SetVisible(0);
        // The layer changed without the tool being told. This is the next call it gets, and it has
        // to end in a cancel, not in a recorded step.
        d.Release(130, 95);
        EXPECT_FALSE(d.tool->IsStroking());
        EXPECT_EQ(d.Steps(), 0);
        EXPECT_EQ(Pixels32(*d.Layer()), before);
        // The collected input must be emptied too, or its points could run into the next stroke.
        EXPECT_EQ(d.Manager().strokeInput.GetCount(), 0);
    }
}

TEST(BrushTool, SwitchingTheToolDuringAStrokeCancelsIt) {
    TToolDoc d;
    const std::vector<uint32_t> before = Pixels32(*d.Layer());
    d.Press(20, 20);
    d.Drag(80, 60);
    // The tool is changed between two pointer events, so the release arrives while another tool is
    // selected.
    d.Tools().SetBucket();
    d.Release(90, 70);
    EXPECT_FALSE(d.tool->IsStroking());
    EXPECT_EQ(d.Steps(), 0);
    EXPECT_EQ(Pixels32(*d.Layer()), before);
}

TEST(BrushTool, CancelRestoresTheLayerAndTheNextStrokeStartsClean) {
    TToolDoc d;
    const std::vector<uint32_t> before = Pixels32(*d.Layer());
    d.Press(20, 20);
    d.Drag(80, 60);
    // Starts as true so that reading false afterwards proves that CancelStroke wrote it. An
    // ordinary brush stroke is restored on the spot and leaves no step to undo.
    bool undoAfter = true;
    d.tool->CancelStroke(undoAfter);
    EXPECT_FALSE(undoAfter);
    EXPECT_FALSE(d.tool->IsStroking());
    EXPECT_EQ(Pixels32(*d.Layer()), before);
    EXPECT_EQ(d.Steps(), 0);
    // A full stroke after the cancel: had the cancel left old points or an old backup behind, the
    // step count or the undo would show it.
    d.Stroke(kLine);
    EXPECT_EQ(d.Steps(), 1);
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(Pixels32(*d.Layer()), before);
}

// Levels 1..count of the layer against a chain rebuilt whole from its pixels: every pixel and
// every tile's form.
void ExpectFreshLevels(CMangaLayer& layer, int count) {
    CImageTileMip32 fresh;
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is still
    // reported.
    ASSERT_TRUE(fresh.AttachBase(&layer.GetImage32()));
    ASSERT_TRUE(fresh.RebuildFull());
    // Tile forms are compared below, so the fresh chain must be optimised as well. Otherwise a
    // tile of one colour might still be allocated here while the layer's level holds it as a plain
    // fill.
    fresh.OptimizeRect(TRect(layer.GetWidth(), layer.GetHeight()));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i + 1);
        // Index i holds level i + 1, because level 0 is the layer's own image. A count of 0
        // therefore checks nothing, as at zoom 1.0.
        const CImageTile32& a = *layer.GetMip32().levels[i];
        const CImageTile32& b = *fresh.levels[i];
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        for (int r = 0; r < a.rows; ++r)
            for (int c = 0; c < a.columns; ++c) {
                ASSERT_EQ(a.IsTileAllocated(c, r), b.IsTileAllocated(c, r)) << c << "," << r;
                // An unallocated tile has no pixels of its own, only a fill value, so the fill is
                // compared.
                if (!a.IsTileAllocated(c, r)) {
                    ASSERT_EQ(a.GetTileFill(c, r), b.GetTileFill(c, r));
                }
            }
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
    }
}

std::vector<uint32_t> DisplayPixels(CMangaView& view) {
    const CImage32& image = *view.GetDisplayImage();
    std::vector<uint32_t> out;
    // Copies exactly width pixels from each row's start, so the result does not depend on how the
    // rows are laid out in memory.
    for (int y = 0; y < image.height; ++y)
        out.insert(out.end(), image.RowPtr(y), image.RowPtr(y) + image.width);
    return out;
}

// What a fresh view of the document shows at the zoom after a whole update.
std::vector<uint32_t> FreshDisplay(TToolDoc& d, double zoom) {
    CMangaView fresh(d.doc.get());
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(fresh.SetSize(tool_test::kW, tool_test::kH));
    fresh.GetParam()->SetZoom(zoom);
    // Size and scroll are fixed here, so the result can be compared with the fixture's view only
    // while that view has the same size and stands at (0, 0).
    fresh.GetParam()->SetScroll(0, 0);
    fresh.Update(TViewUpdateOptions());
    return DisplayPixels(fresh);
}

void SetZoomAndShow(TToolDoc& d, double zoom) {
    d.view->GetParam()->SetZoom(zoom);
    // Setting the zoom changes only the parameter; the whole update redraws the display for it.
    d.view->Update(TViewUpdateOptions());
}

TEST(BrushTool, TheLevelsAndTheViewFollowTheStrokeAtEveryZoom) {
    // Zoom 0.5 is the first that reads level 1; 0.3 reads level 1, 0.125 level 3.
    const struct {
        double zoom;
        int level;
    } cases[] = {{1.0, 0}, {0.5, 1}, {0.3, 1}, {0.125, 3}};
    // Shown segment by segment, or held and shown together (as a backlog on the canvas thread
    // is) in rectangles finer than the layer's cells, which a thin brush makes many.
    for (const auto& c : cases)
        for (const bool held : {false, true}) {
            SCOPED_TRACE(c.zoom);
            SCOPED_TRACE(held);
            TToolDoc d;
            d.Brush().SetSize(held ? 4.0 : 20.0, true);
            SetZoomAndShow(d, c.zoom);
            // Confirms the level written in the table, since the checks below look at just that
            // many levels.
            ASSERT_EQ(d.view->GetParam()->GetMipLevel().level, c.level);
            d.Press(kLine.front().x, kLine.front().y);
            // Set after the press, so the first dab is handled as usual and only the drags are
            // held.
            d.tool->HoldView(held);
            for (size_t i = 1; i < kLine.size(); ++i) {
                d.Drag(kLine[i].x, kLine[i].y);
                // While the view is held it is allowed to lag behind the layer, so there is
                // nothing to compare until it is shown.
                if (held) continue;
                // Mid-stroke, the levels the view reads are up to date, and so is what it shows.
                ExpectFreshLevels(*d.Layer(), c.level);
                ASSERT_EQ(DisplayPixels(*d.view), FreshDisplay(d, c.zoom)) << i;
            }
            if (held) {
                // Everything held since the press must appear in this one call, with the levels it
                // reads brought up to date first.
                d.tool->ShowHeldView();
                ExpectFreshLevels(*d.Layer(), c.level);
                ASSERT_EQ(DisplayPixels(*d.view), FreshDisplay(d, c.zoom));
                d.tool->HoldView(false);
            }
            d.Release(kLine.back().x, kLine.back().y);
            // Mid-stroke only the levels being read need to be current; after the release all of
            // them must be, whatever the zoom.
            ExpectFreshLevels(*d.Layer(), kMipLevelCount);
            EXPECT_EQ(DisplayPixels(*d.view), FreshDisplay(d, c.zoom));
            ASSERT_TRUE(d.Undo());
            // Undo changes the pixels too, so the levels have to follow it as well.
            ExpectFreshLevels(*d.Layer(), kMipLevelCount);
        }
}

// Every pixel of the document's 32-bit backup, row by row.
std::vector<uint32_t> BackupPixels32(const CMangaEngine& doc) {
    std::vector<uint32_t> out;
    // Reads the 32-bit backup without checking the pointer, so it may be called only while a
    // 32-bit layer is backed up.
    const CImageTile32& image = *doc.backup32;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// Each release leaves the backup holding the layer and every level current, whether the levels
// were rebuilt at the release in the pass that copies the backup (zoom 1) or partly kept up
// during the stroke (zoom 0.5); undo then goes back stroke by stroke.
TEST(BrushTool, EachReleaseLeavesTheBackupAndLevelsOfTheLayerForTheNextStroke) {
    const std::vector<std::vector<TPoint2>> strokes = {
        kLine, {{200, 20}, {150, 60}, {30, 150}}, {{10, 180}, {240, 10}}};
    for (const double zoom : {1.0, 0.5}) {
        SCOPED_TRACE(zoom);
        TToolDoc d;
        d.Brush().SetSize(20.0, true);
        SetZoomAndShow(d, zoom);
        // Entry 0 is the layer before any stroke and entry i the layer after i strokes.
        std::vector<std::vector<uint32_t>> after = {Pixels32(*d.Layer())};
        for (const std::vector<TPoint2>& stroke : strokes) {
            d.Stroke(stroke);
            after.push_back(Pixels32(*d.Layer()));
            EXPECT_EQ(d.doc->backupLayerId, d.Layer()->GetId());
            // The next stroke's undo depends on this: a backup that missed part of this stroke
            // would bring back wrong pixels later.
            EXPECT_EQ(BackupPixels32(*d.doc), after.back());
            ExpectFreshLevels(*d.Layer(), kMipLevelCount);
        }
        EXPECT_NE(after[1], after[2]);
        // Counts down with an unsigned index, so the loop stops at 0 and uses i - 1. With three
        // strokes the undos must give after[2], after[1] and after[0].
        for (size_t i = strokes.size(); i > 0; --i) {
            ASSERT_TRUE(d.Undo());
            EXPECT_EQ(Pixels32(*d.Layer()), after[i - 1]);
            ExpectFreshLevels(*d.Layer(), kMipLevelCount);
        }
    }
}

TEST(BrushTool, ZoomingOutMidStrokeShowsUpToDateLevels) {
    TToolDoc d;
    d.Brush().SetSize(20.0, true);
    SetZoomAndShow(d, 1.0);
    d.Press(kLine[0].x, kLine[0].y);
    for (size_t i = 1; i < 5; ++i) d.Drag(kLine[i].x, kLine[i].y);
    // Up to here the view read the layer itself. The new zoom reads level 2, so the levels must
    // catch up with everything painted since the press and not just with the next segment.
    SetZoomAndShow(d, 0.25);
    d.Drag(kLine[5].x, kLine[5].y);
    ExpectFreshLevels(*d.Layer(), 2);
    EXPECT_EQ(DisplayPixels(*d.view), FreshDisplay(d, 0.25));
    d.Release(kLine[5].x, kLine[5].y);
    ExpectFreshLevels(*d.Layer(), kMipLevelCount);
    EXPECT_EQ(DisplayPixels(*d.view), FreshDisplay(d, 0.25));
}

TEST(BrushTool, ZoomChangesBetweenSegmentsLeaveEveryLevelAsAFullRebuild) {
    // The zoom of each segment of one stroke: in, out, and back and forth across levels.
    const std::vector<std::vector<double>> cases = {
        {0.125, 1.0}, {1.0, 0.125, 1.0}, {0.5, 0.125, 0.3, 1.0, 0.125}, {0.3, 0.3, 0.5}};
    for (const std::vector<double>& zooms : cases) {
        SCOPED_TRACE(testing::PrintToString(zooms));
        TToolDoc d;
        d.Brush().SetSize(20.0, true);
        SetZoomAndShow(d, zooms.front());
        d.Press(kLine[0].x, kLine[0].y);
        for (size_t i = 0; i < zooms.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "segment " << i);
            SetZoomAndShow(d, zooms[i]);
            // Segment i ends at point i + 1. The longest list has five zooms and so reaches point
            // 5, within the nine points of the line.
            d.Drag(kLine[i + 1].x, kLine[i + 1].y);
            const int level = d.view->GetParam()->GetMipLevel().level;
            // A negative level is taken to mean that every level has to be current.
            ExpectFreshLevels(*d.Layer(), level < 0 ? kMipLevelCount : level);
            ASSERT_EQ(DisplayPixels(*d.view), FreshDisplay(d, zooms[i])) << i;
        }
        // Released where the last drag ended.
        d.Release(kLine[zooms.size()].x, kLine[zooms.size()].y);
        ExpectFreshLevels(*d.Layer(), kMipLevelCount);
        EXPECT_EQ(DisplayPixels(*d.view), FreshDisplay(d, zooms.back()));
    }
}

TEST(BrushTool, ACancelledStrokeLeavesLevelsOfTheRestoredPixels) {
    TToolDoc d;
    d.Brush().SetSize(20.0, true);
    SetZoomAndShow(d, 1.0);
    d.Press(20, 20);
    d.Drag(80, 60);
    d.Drag(150, 120);
    bool undoAfter = true;
    d.tool->CancelStroke(undoAfter);
    ExpectFreshLevels(*d.Layer(), kMipLevelCount);
    // This pixel of level 1 covers the layer around (50, 40), which lies on the cancelled segment
    // from (20, 20) to (80, 60). It must be empty again.
    EXPECT_EQ(d.Layer()->GetMip32().levels[0]->GetPixel(25, 20), 0u);
    EXPECT_EQ(DisplayPixels(*d.view), FreshDisplay(d, 1.0));
}

TEST(BrushTool, BadInputEndsWithNoStrokeRunning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TToolDoc d;
    // A release without a press, a cancel without a stroke.
    TStrokePoint r;
    r.Set(10, 10, 1.0);
    // With no stroke running, the end call returns 0 and does nothing else that is checked here.
    EXPECT_EQ(d.tool->EndStroke(r), 0);
    bool undoAfter = true;
    d.tool->CancelStroke(undoAfter);
    EXPECT_FALSE(undoAfter);
    // Non-finite positions start nothing.
    for (const double v : {nan, inf, -inf}) {
        TStrokePoint p;
        p.x = v;
        p.y = 10;
        // The button is down, so only the broken position can be the reason for refusing the
        // point.
        d.pointer.pressedButton = 1;
        d.tool->AddPoint(p, false, true);
        EXPECT_FALSE(d.tool->IsStroking());
    }
    // Non-finite pressure is held to its range; moves with broken positions are skipped and a
    // broken release still ends the stroke.
    TStrokePoint p;
    p.Set(40, 40, 1.0);
    p.pen.pressure = nan;
    d.tool->AddPoint(p, false, true);
    EXPECT_TRUE(d.tool->IsStroking());
    TStrokePoint q;
    q.x = nan;
    q.y = inf;
    // The broken move is dropped but the stroke goes on, as the next valid point shows.
    d.tool->AddPoint(q, false, true);
    TStrokePoint m;
    m.Set(60, 50, 1.0);
    m.pen.pressure = inf;
    d.tool->AddPoint(m, false, true);
    for (const TStrokePoint& a : d.tool->GetAccepted()) {
        EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
        // Every comparison with NaN is false, so these two checks catch a NaN pressure as well as
        // one outside 0 to 1.
        EXPECT_GE(a.pen.pressure, 0.0);
        EXPECT_LE(a.pen.pressure, 1.0);
    }
    TStrokePoint broken;
    broken.x = nan;
    d.tool->EndStroke(broken);
    EXPECT_FALSE(d.tool->IsStroking());
    // The stroke ended by a broken release is kept and recorded, not cancelled.
    EXPECT_EQ(d.Steps(), 1);
    // A repeated press simply continues the stroke.
    d.Press(10, 10);
    d.Press(12, 12);
    d.Release(12, 12);
    EXPECT_FALSE(d.tool->IsStroking());
    // Without a pressed button only a forced point is taken.
    d.pointer.pressedButton = 0;
    TStrokePoint s;
    s.Set(30, 30, 1.0);
    d.tool->AddPoint(s, false, true);
    EXPECT_FALSE(d.tool->IsStroking());
}

TEST(BrushTool, ADocumentWithoutLayersStartsNoStroke) {
    // Built by hand because TToolDoc comes with a layer. The tool is declared after everything its
    // links point to, so it is destroyed first.
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc = core.NewEngine();
    ASSERT_TRUE(doc);
    CMangaUndo history(doc.get());
    TBrushPointerState pointer;
    pointer.isKeyDown = tool_test::FakeKeyDown;
    pointer.pressedButton = 1;
    TBrushToolLinks links;
    links.engine = doc.get();
    links.undo = &history;
    links.brushManager = core.GetBrushManager();
    links.toolState = core.GetToolState();
    links.snapState = core.GetSnapState();
    links.settings = core.GetSettings();
    links.pointer = &pointer;
    CMangaBrushTool tool(links);
    // Having no active layer is reported with the same reason as a hidden one.
    EXPECT_EQ(tool.GetBlockReason(), kBrushBlockHidden);
    EXPECT_FALSE(tool.IsThreadEligible());
    TStrokePoint p;
    p.Set(5, 5, 1.0);
    tool.AddPoint(p, false, true);
    EXPECT_FALSE(tool.IsStroking());
    EXPECT_EQ(tool.EndStroke(p), 0);
    EXPECT_EQ(history.GetUndoableSlots().size(), 0u);
}

TEST(BrushTool, EraseThroughRecordsOneBrushesStepOverEveryLayer) {
    TToolDoc d;
    // This pointer is used again after Append, so the test relies on layers keeping their address
    // when the list grows.
    CMangaLayer* lower = d.Layer(0);
    int32_t index = -1;
    CMangaLayer* upper = d.doc->layers.Append(&index);
    ASSERT_NE(upper, nullptr);
    ASSERT_TRUE(upper->Init(kLayer32bpp, tool_test::kW, tool_test::kH, d.doc.get()));
    // An id above the largest one in use keeps the two layers distinct.
    upper->SetId(d.doc->GetMaxLayerId() + 1);
    d.doc->RebuildParentIndices();
    lower->GetImage32().FillRect(0, 0, tool_test::kW, tool_test::kH, 0xFF0000FFu);
    upper->GetImage32().FillRect(0, 0, tool_test::kW, tool_test::kH, 0xFFFF0000u);
    d.doc->SetActiveLayer(index);
    // Done once the upper layer is filled and active, so that the backup holds its final pixels.
    d.doc->BackupActiveLayer();
    const std::vector<uint32_t> lowerBefore = Pixels32(*lower);
    const std::vector<uint32_t> upperBefore = Pixels32(*upper);
    d.Brush().SetType(kBrushErase);
    // Set after SetType and confirmed by the check below, as this option is what turns plain
    // erasing into erasing through every layer.
    d.Brush().options.values[0] = 1;
    ASSERT_TRUE(d.Brush().IsEraseThrough());
    d.Stroke(kLine);
    EXPECT_EQ(d.Steps(), 1);
    EXPECT_EQ(d.NewestLabel(), "Brushes");
    EXPECT_EQ(lower->GetImage32().GetPixel(90, 65) >> 24, 0u);
    EXPECT_EQ(upper->GetImage32().GetPixel(90, 65) >> 24, 0u);
    // The tiles saved for the other layers must be let go once the step is recorded.
    EXPECT_FALSE(d.doc->HasLayerBackupTiles());
    // A single undo has to restore both layers, since they share one step.
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(Pixels32(*lower), lowerBefore);
    EXPECT_EQ(Pixels32(*upper), upperBefore);
}

TEST(BrushTool, LiquifyStrokesRecordLiquifyAndACancelAsksForUndo) {
    TToolDoc d;
    // Stripes of four filled rows in every eight. Liquify moves existing pixels, so on an empty
    // layer it would have nothing to change.
    for (int y = 0; y < tool_test::kH; y += 8)
        d.Layer()->GetImage32().FillRect(0, y, tool_test::kW, 4, 0xFF000000u);
    d.doc->BackupActiveLayer();
    d.Tools().SetLiquify();
    d.Manager().SelectToolBrush(kBrushModeLiquify, nullptr);
    ASSERT_TRUE(d.Brush().IsKind20());
    d.Stroke({{60, 60}, {70, 62}, {80, 64}, {95, 66}, {110, 70}});
    EXPECT_EQ(d.Steps(), 1);
    EXPECT_EQ(d.NewestLabel(), "Liquify");
    // A stroke cut short by a second finger is recorded, and the canvas undoes it.
    d.Press(60, 100);
    d.Drag(80, 104);
    d.Drag(100, 108);
    // Starts as false, so that true afterwards proves it was set by the cancel.
    bool undoAfter = false;
    d.tool->CancelStroke(undoAfter);
    EXPECT_FALSE(d.tool->IsStroking());
    // Unlike an ordinary brush stroke, this one is recorded even when cancelled, hence the second
    // step below; the flag tells the caller to undo it.
    EXPECT_TRUE(undoAfter);
    EXPECT_EQ(d.Steps(), 2);
}

// Shared by both clocks. It moves on with each reading and not with real time, so the tests depend
// on how often the tool reads the clock, and each sets it to 0 before installing one.
int64_t gFakeNow = 0;
int64_t FakeClock() {
    return gFakeNow += 40;
}  // every reading 40 ms later
int64_t SlowClock() {
    return gFakeNow += 15;
}  // every reading 15 ms later: several points wait for each painted segment

TEST(BrushTool, SlowSegmentsOnTheCanvasThreadArePaintedTogetherAndAllAtRelease) {
    TToolDoc d;
    // The throttle is exercised with this setting on.
    d.Settings().canvasThread = true;
    gFakeNow = 0;
    SetTimeSource(FakeClock);
    d.Press(20, 20);
    // Each segment seems to take more than 50 ms: the next ones wait for 100 ms to pass.
    d.Drag(40, 30);
    d.Drag(60, 40);
    const int accepted = static_cast<int>(d.tool->GetAccepted().size());
    EXPECT_EQ(accepted, 3);
    // All three points were accepted but not all painted: throttling delays the painting and never
    // drops input.
    EXPECT_LT(d.tool->GetDrawnCount(), accepted);
    d.Release(100, 60);
    // Puts the normal time source back before the checks.
    SetTimeSource(nullptr);
    d.Settings().canvasThread = false;
    EXPECT_EQ(d.Steps(), 1);
    // The part not painted while throttled is painted by the flush.
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(60, 40) >> 24, 255u);
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(100, 60) >> 24, 255u);
}

TEST(BrushTool, PointsHeldBackByTheThrottlePaintWhatTheyPaintOneByOne) {
    // A fast wave: long curved segments, where the spacing of dabs shows most.
    std::vector<TPoint2> wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back(TPoint2(10 + 5.9 * i, 96 + 70 * std::sin(i * 0.7)));
    TToolDoc plain;
    // The reference stroke, painted before the false clock is installed and without the canvas
    // thread setting.
    plain.Stroke(wave);
    TToolDoc throttled;
    throttled.Settings().canvasThread = true;
    gFakeNow = 0;
    SetTimeSource(SlowClock);
    throttled.Press(wave[0].x, wave[0].y);
    bool heldBack = false;
    for (size_t i = 1; i < wave.size(); ++i) {
        throttled.Drag(wave[i].x, wave[i].y);
        // Being one point behind does not count as held back; two or more points must be waiting.
        heldBack = heldBack || throttled.tool->GetDrawnCount() + 1 <
                                   static_cast<int>(throttled.tool->GetAccepted().size());
    }
    // Without this the test could pass with no throttling at all, comparing two strokes painted in
    // the same way.
    EXPECT_TRUE(heldBack);
    throttled.Release(wave.back().x, wave.back().y);
    SetTimeSource(nullptr);
    throttled.Settings().canvasThread = false;
    ASSERT_EQ(throttled.tool->GetAccepted().size(), plain.tool->GetAccepted().size());
    // Compared inside EXPECT_TRUE, so that a failure does not print two whole images.
    EXPECT_TRUE(Pixels32(*throttled.Layer()) == Pixels32(*plain.Layer()));
}

TEST(BrushTool, SymmetryPaintsEveryCopyInOneStep) {
    TToolDoc d;
    // The symmetry is global. It is reset to its defaults before the mode is set, so that no
    // earlier setting takes part, and put back right after the stroke.
    const TSymmetry saved = GetBrushSymmetry();
    GetBrushSymmetry() = TSymmetry();
    GetBrushSymmetry().mode = TSymmetry::kMirror;
    const std::vector<uint32_t> before = Pixels32(*d.Layer());
    d.Stroke({{20, 40}, {40, 50}, {60, 60}});
    GetBrushSymmetry() = saved;
    // Mirrored across the vertical axis through the canvas centre.
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(40, 50) >> 24, 255u);
    // Column x maps to kW - 1 - x, because pixel columns are counted from 0 to kW - 1.
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(tool_test::kW - 1 - 40, 50) >> 24, 255u);
    EXPECT_EQ(d.Steps(), 1);
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(Pixels32(*d.Layer()), before);
}

TEST(BrushTool, TheLayerMaskIsPaintedAndRestoredByItsStep) {
    TToolDoc d;
    ASSERT_NE(d.Layer()->AddMask(), nullptr);
    ASSERT_TRUE(d.Layer()->IsMaskActive());
    // The mask is now what gets painted, so it is the mask, not the layer, that needs a backup for
    // undo.
    d.doc->BackupActiveMask();
    const std::vector<uint32_t> pixels = Pixels32(*d.Layer());
    // The reference is also read after the undo, so the test relies on the step restoring this
    // same mask image in place.
    const CImageTile<CImage16, 128>& mask = d.Layer()->GetMask()->image;
    const uint16_t before = mask.GetPixel(90, 65);
    d.Stroke(kLine);
    EXPECT_EQ(d.Steps(), 1);
    EXPECT_EQ(d.NewestLabel(), "Brush");
    EXPECT_NE(mask.GetPixel(90, 65), before);
    // With the mask active, the layer's own pixels must not change.
    EXPECT_EQ(Pixels32(*d.Layer()), pixels);
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(mask.GetPixel(90, 65), before);
}

TEST(BrushTool, PenPostProcessingRepaintsTheStrokeAsOneStep) {
    TToolDoc d;
    d.Brush().pp.enabled = 1;
    const std::vector<uint32_t> before = Pixels32(*d.Layer());
    d.Stroke(kLine, 0.8);
    // Painting the stroke again at its end must not add a second step, and the one undo below has
    // to remove the result completely.
    EXPECT_EQ(d.Steps(), 1);
    EXPECT_NE(Pixels32(*d.Layer()), before);
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(Pixels32(*d.Layer()), before);
}

}  // namespace brush_tool_test
}  // namespace neet
