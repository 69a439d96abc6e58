// The engine object: fresh defaults, the target block per depth, symmetry and per-copy getters.
#include <gtest/gtest.h>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"

namespace neet {
namespace engine_object_test {

// Exercises a CBrushEngine on its own, without running a stroke: setters are called or public
// fields written, and the getters and fields are read back. Each test builds its own engine, so
// nothing carries over from one to the next. The engine refers to layers, selection and work
// images by address, so the target test declares them before the engine and they are destroyed
// after it. State that a stroke would fill, such as copy states and script flags, is written by
// hand here.
TEST(EngineObject, FreshEngineDefaults) {
    CBrushEngine e;
    EXPECT_EQ(e.GetBrushKind(), 21);
    EXPECT_EQ(e.GetCanvasWidth(), 100);
    EXPECT_EQ(e.GetCanvasHeight(), 100);
    EXPECT_EQ(e.GetCanvasDpi(), 600);
    EXPECT_EQ(e.GetCanvasZoom(), 1.0);
    EXPECT_EQ(e.GetCanvasAngle(), 0.0);
    EXPECT_TRUE(e.HasNoSymmetry());
    EXPECT_EQ(e.GetCopyCount(), 1);
    EXPECT_EQ(e.scripts.size(), 1u);
    EXPECT_EQ(e.lastEnd, 999999);
    EXPECT_EQ(e.cachedSegment, 999999);
    EXPECT_EQ(e.targetDepth, kTargetNone);
    EXPECT_EQ(e.guide.index, -1);
    EXPECT_EQ(e.softRadiusFactor, 1.5);
    EXPECT_EQ(e.rotateAlongAllowed, 1);
    EXPECT_EQ(e.GetScriptIndex(), 0);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(e.firstDabPending[s], 1);
        EXPECT_EQ(e.movedAway[s], 0);
        EXPECT_TRUE(e.GetStrokeRecords(s).empty());
    }
    EXPECT_EQ(e.targets.layer32, nullptr);
    EXPECT_EQ(e.targets.density8, nullptr);
    // With no layer attached the target still reports 1 by 1, not 0 by 0.
    EXPECT_EQ(e.GetTargetWidth(), 1);
    EXPECT_EQ(e.GetTargetHeight(), 1);
    EXPECT_TRUE(e.GetStrokeRect().IsEmpty());
}

TEST(EngineObject, SetTargetLayer8After32KeepsOnlyThe8BitTarget) {
    CBrushWorkBuffer work;
    ASSERT_TRUE(work.Prepare(300, 200));
    CImageTile32 layer32(300, 200), backup32(300, 200);
    // The 8-bit layer is smaller than the 32-bit one and than the work buffer, so the later 260 by
    // 150 can only come from the new layer.
    CImageTile8 layer8(260, 150), backup8(260, 150), selection(300, 200);
    CBrushEngine e;
    e.SetTargetLayer32(nullptr, &layer32, &backup32, &selection, &work);
    EXPECT_EQ(e.targetDepth, kTarget32);
    EXPECT_EQ(e.targets.layer32, &layer32);
    EXPECT_EQ(e.GetTargetWidth(), 300);

    // The null selection here must replace the one given with the 32-bit target.
    e.SetTargetLayer8(nullptr, &layer8, &backup8, nullptr, &work);
    EXPECT_EQ(e.targetDepth, kTarget8);
    EXPECT_EQ(e.targets.layer32, nullptr);
    EXPECT_EQ(e.targets.backup32, nullptr);
    EXPECT_EQ(e.targets.selection, nullptr);
    EXPECT_EQ(e.targets.layer8, &layer8);
    EXPECT_EQ(e.targets.backup8, &backup8);
    EXPECT_EQ(e.GetTargetWidth(), 260);
    EXPECT_EQ(e.GetTargetHeight(), 150);
    // The twenty work images point into the buffer.
    EXPECT_EQ(e.targets.density8, &work.density);
    EXPECT_EQ(e.targets.colour32, &work.colour);
    EXPECT_EQ(e.targets.edge1, &work.edge1);
    EXPECT_EQ(e.targets.edge2, &work.edge2);
    EXPECT_EQ(e.targets.stroke64, &work.stroke64);
    EXPECT_EQ(e.targets.stroke32, &work.stroke32);
    EXPECT_EQ(e.targets.stroke8, &work.stroke8);
    // The work buffer holds the liquify images as an array; the target points at its first
    // element.
    EXPECT_EQ(e.targets.liquify64, &work.liquify[0]);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(e.targets.setDensity[s], &work.setDensity[s]);
        EXPECT_EQ(e.targets.setColour[s], &work.setColour[s]);
    }
    EXPECT_EQ(e.targets.blur64, &work.blur);
    EXPECT_EQ(e.targets.merge1, &work.merge1);
    EXPECT_EQ(e.targets.merge8, &work.merge8);
    EXPECT_EQ(e.targets.merge16, &work.merge16);
    EXPECT_EQ(e.targets.merge32, &work.merge32);
    EXPECT_EQ(e.targets.merge64, &work.merge64);

    // Without a work buffer every work pointer is null, not left from the last target.
    e.SetTargetLayer8(nullptr, &layer8, &backup8, nullptr, nullptr);
    EXPECT_EQ(e.targets.density8, nullptr);
    // A missing work buffer does not cancel the target: the layer itself stays attached.
    EXPECT_EQ(e.targets.layer8, &layer8);
}

TEST(EngineObject, SymmetryCopiesAndPerCopyGetters) {
    CBrushEngine e;
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    e.SetSymmetry(mirror);
    EXPECT_FALSE(e.HasNoSymmetry());
    // A mirror counts the stroke itself and its reflection, hence 2.
    EXPECT_EQ(e.GetCopyCount(), 2);
    EXPECT_EQ(e.GetSymmetry().mode, TSymmetry::kMirror);

    // No per-copy state exists before a stroke starts: out-of-range copies give null.
    EXPECT_EQ(e.GetCopyState(0, 0), nullptr);
    EXPECT_EQ(e.GetWaterColorState(0), nullptr);
    // Two entries make copies 0 and 1 valid, so index 2 is the first past the end.
    e.copyStates[1].resize(2);
    e.waterColorStates.resize(2);
    EXPECT_EQ(e.GetCopyState(1, 1), &e.copyStates[1][1]);
    EXPECT_EQ(e.GetCopyState(1, 2), nullptr);
    // The first argument picks one of three slots, 0 to 2; -1 and 3 lie just outside.
    EXPECT_EQ(e.GetCopyState(-1, 0), nullptr);
    EXPECT_EQ(e.GetCopyState(3, 0), nullptr);
    EXPECT_EQ(e.GetWaterColorState(1), &e.waterColorStates[1]);
    EXPECT_EQ(e.GetWaterColorState(2), nullptr);
    EXPECT_EQ(e.GetWaterColorState(-1), nullptr);
}

TEST(EngineObject, SmudgeKinds) {
    CBrushEngine e;
    // The range starts below zero and runs past the last smudge kind, so the kinds around and
    // between the five must answer false.
    for (int k = -1; k <= 22; ++k) {
        e.SetBrushKind(k);
        const bool smudge = k == 7 || k == 8 || k == 9 || k == 16 || k == 17;
        EXPECT_EQ(e.IsSmudgeKind(), smudge) << "kind " << k;
    }
}

TEST(EngineObject, ReloadScriptsAndDirtyGrids) {
    CBrushEngine e;
    // A fresh engine already has these flags at 1, so they are cleared first; otherwise the check
    // below would hold even if the call did nothing.
    for (uint8_t& b : e.firstDabPending) b = 0;
    e.SetReloadScripts(1);
    for (uint8_t b : e.firstDabPending) EXPECT_EQ(b, 1);

    // Tiles are 128 pixels wide, so each grid is 4 by 4. The mark at 10 falls in tile 0 and the
    // one at 300 in tile 2 of each axis.
    e.strokeGrid.Resize(512, 512, 128);
    e.layerCopyGrid.Resize(512, 512, 128);
    e.setCopyGrids[2].Resize(512, 512, 128);
    e.strokeGrid.MarkRect(10, 10, 5, 5);
    e.layerCopyGrid.MarkRect(10, 10, 5, 5);
    e.setCopyGrids[2].MarkRect(300, 300, 5, 5);
    e.ResetDirtyGrids();
    EXPECT_TRUE(e.layerCopyGrid.IsClean());
    EXPECT_TRUE(e.setCopyGrids[2].IsClean());
    EXPECT_FALSE(e.GetDirtyGrid().IsClean());  // the stroke grid is not theirs to reset
}

TEST(EngineObject, CloseScriptsForgetsLoadedInstances) {
    CBrushEngine e;
    e.scripts.resize(3);
    for (CScriptInstance& s : e.scripts) {
        s.loaded = true;
        s.largeUpdate = true;
    }
    e.CloseScripts();
    for (const CScriptInstance& s : e.scripts) {
        EXPECT_FALSE(s.loaded);
        EXPECT_FALSE(s.largeUpdate);
    }
}

}  // namespace engine_object_test
}  // namespace neet
