/*
 * Exercises the core object that owns the shared tool, snap, brush, settings and tablet records
 * and a fixed table of counted document sessions. The tests build their own core on the stack,
 * attach sessions to it, and read slots, counts and linked pointers back, so cores do not
 * influence one another. Session pointers are borrowed from the table: the release of the last
 * reference deletes the session, and only the slot may be asked about it afterwards. The
 * allocation fault and the brush dirty view are process-wide, so the tests that switch them on
 * switch them off again before they end.
 */
#include "canvas/core/manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"

namespace {

using namespace neet;

TEST(Manager, NewCoreHoldsItsRecordsAndNoDocument) {
    CMangaManager m;
    // Asserted, not just expected, because the tool and tablet records are dereferenced further
    // down and a null would crash the whole run.
    ASSERT_NE(m.GetToolState(), nullptr);
    ASSERT_NE(m.GetSnapState(), nullptr);
    ASSERT_NE(m.GetBrushManager(), nullptr);
    ASSERT_NE(m.GetSettings(), nullptr);
    ASSERT_NE(m.GetTabletState(), nullptr);
    EXPECT_TRUE(m.GetToolState()->IsBrush());
    EXPECT_FALSE(m.IsSingleTouchPaint());
    EXPECT_FALSE(m.IsMultiTouchRotate());
    EXPECT_EQ(m.GetOwnClipboard().document, nullptr);
    EXPECT_TRUE(m.HasFreeSlot());
    for (int i = 0; i < CMangaManager::kDocumentSlots; ++i) EXPECT_EQ(m.GetSlotSession(i), nullptr);
    // Valid indices run from 0 to 31, so -1 and 32 are the nearest misses on either side; both
    // answer null instead of reading past the table.
    EXPECT_EQ(m.GetSlotSession(-1), nullptr);
    EXPECT_EQ(m.GetSlotSession(32), nullptr);
    const CMangaTabletState& t = *m.GetTabletState();
    EXPECT_FALSE(t.tabletSeen || t.inProximity);
    EXPECT_EQ(t.altitude + t.azimuth, 0.0);
}

TEST(Manager, TheSharedInstanceIsOne) {
    EXPECT_EQ(&CMangaManager::Instance(), &CMangaManager::Instance());
}

// Documents link to the records of the core that made them, in the engine's order.
TEST(Manager, DocumentsShareTheCoreRecords) {
    CMangaManager m;
    CMangaSession* d = m.AttachSession();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsValid());
    CMangaEngine* e = d->GetEngine();
    // GetToolOptions gives a reference, so comparing its address proves that the controller works
    // on the core's brush manager itself and not on a copy.
    EXPECT_EQ(&d->GetController()->GetToolOptions(), m.GetBrushManager());
    EXPECT_EQ(d->GetController()->GetSnapState(), m.GetSnapState());
    ASSERT_NE(d->GetUndo(), nullptr);
    EXPECT_EQ(d->GetUndo()->GetSnapState(), m.GetSnapState());
    EXPECT_EQ(d->GetId(), 0);
}

// A held document draws its layers as the core's settings ask, from its making and after each
// change of the settings; a document made elsewhere keeps the defaults.
TEST(Manager, DocumentsDrawAsTheSettingsAsk) {
    CMangaManager m;
    ASSERT_NE(m.GetSettings(), nullptr);
    // All three values differ from the defaults checked at the end of this test, so a session that
    // ignored the settings could not pass by luck.
    m.GetSettings()->layerThumbMin = true;
    m.GetSettings()->penTileMode = 0;
    m.GetSettings()->thumbnailSize = 48;
    CMangaSession* first = m.AttachSession();
    ASSERT_NE(first, nullptr);
    // A reference into the live engine, read before the settings change below.
    const TDocumentDisplay& made = first->GetEngine()->display;
    EXPECT_TRUE(made.thumbnailsOfTiles);
    EXPECT_FALSE(made.penByTile);
    EXPECT_EQ(made.thumbnailSize, 48);
    CMangaSession* second = m.AttachSession();
    ASSERT_NE(second, nullptr);

    // Both sessions were made under the first set of values, so the loop after the apply call
    // shows that it reaches every held document and not just the newest.
    m.GetSettings()->layerThumbMin = false;
    m.GetSettings()->penTileMode = 1;
    m.GetSettings()->thumbnailSize = 40;
    EXPECT_TRUE(first->GetEngine()->display.thumbnailsOfTiles);  // until they are applied
    m.ApplySettingsToDocuments();
    for (CMangaSession* d : {first, second}) {
        const TDocumentDisplay& now = d->GetEngine()->display;
        EXPECT_FALSE(now.thumbnailsOfTiles);
        EXPECT_TRUE(now.penByTile);
        EXPECT_EQ(now.thumbnailSize, 40);
    }
    // This engine is made without a core, so no settings are ever applied to it.
    const CMangaEngine alone;
    EXPECT_FALSE(alone.display.thumbnailsOfTiles);
    EXPECT_TRUE(alone.display.penByTile);
    EXPECT_EQ(alone.display.thumbnailSize, kDefaultThumbnailSize);
}

// A document opened while the 3D ruler is chosen draws its scenes dimmed from the start; under
// any other ruler they are bright.
TEST(Manager, NewDocumentsDimTheirScenesOnlyUnderThe3DRuler) {
    const struct {
        int32_t kind;
        bool dim;
    } cases[] = {{kSnap3D, true}, {kSnapOff, false}, {kSnapGrid, false}, {kSnapVanishing, false}};
    for (const auto& c : cases) {
        CMangaManager m;
        // The ruler is chosen before anything is made, because the test is about the state a
        // document starts with, not about a later change of ruler.
        m.GetSnapState()->kind = c.kind;
        // The bare engine belongs to this test through the unique_ptr, while the session below
        // belongs to the core's table. Both ways of making a document must take over the dimming.
        const std::unique_ptr<CMangaEngine> e = m.NewEngine();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetDimScenes(), c.dim) << c.kind;
        CMangaSession* d = m.AttachSession();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetEngine()->GetDimScenes(), c.dim) << c.kind;
    }
}

TEST(Manager, ThirtyThreeDocumentsDoNotFit) {
    CMangaManager m;
    std::vector<CMangaSession*> docs;
    for (int i = 0; i < 32; ++i) {
        docs.push_back(m.AttachSession());
        ASSERT_NE(docs.back(), nullptr) << i;
        EXPECT_EQ(m.GetSlotSession(i), docs.back());
        // After step i there are i + 1 slots taken: at i = 30 one is still free, at i = 31 the
        // table is full.
        EXPECT_EQ(m.HasFreeSlot(), i < 31) << i;
    }
    EXPECT_EQ(m.AttachSession(), nullptr);
    // Runs after the refused attach to show that the refusal neither replaced a held session nor
    // changed a count.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(m.GetSlotSession(i), docs[i]) << i;
        EXPECT_EQ(m.GetSlotRefCount(docs[i]), 1) << i;
    }
    // Freeing one slot makes room again, in that slot.
    m.ReleaseSession(docs[17]);
    EXPECT_TRUE(m.HasFreeSlot());
    CMangaSession* again = m.AttachSession();
    ASSERT_NE(again, nullptr);
    // Slot 17 is the only hole in a full table, so the new session has to land there, whatever its
    // address is.
    EXPECT_EQ(m.GetSlotSession(17), again);
}

TEST(Manager, TwoCanvasesOnOneDocument) {
    CMangaManager m;
    CMangaSession* a = m.AttachSession();
    CMangaSession* b = m.AttachSession();
    ASSERT_TRUE(a && b);
    // AddRefSession hands back the same pointer, with the count going from 1 to 2. It takes two
    // releases to empty the slot: the first only lowers the count, the second deletes the session.
    EXPECT_EQ(m.AddRefSession(a), a);
    EXPECT_EQ(m.GetSlotRefCount(a), 2);
    m.ReleaseSession(a);
    EXPECT_EQ(m.GetSlotRefCount(a), 1);
    EXPECT_EQ(m.GetSlotSession(0), a);
    m.ReleaseSession(a);  // deleted: the pointer is not used again below
    EXPECT_EQ(m.GetSlotSession(0), nullptr);
    // The lowest free slot is taken first.
    CMangaSession* c = m.AttachSession();
    EXPECT_EQ(m.GetSlotSession(0), c);
    EXPECT_EQ(m.GetSlotSession(1), b);
    EXPECT_EQ(m.GetSlotRefCount(b), 1);
}

TEST(Manager, DocumentsTheTableDoesNotHoldAreIgnored) {
    CMangaManager m;
    CMangaManager other;
    CMangaSession* mine = m.AttachSession();
    // A valid session, but held by another core. Whether m owns a session is decided by its own
    // table, not by the state of the session.
    CMangaSession* foreign = other.AttachSession();
    ASSERT_TRUE(mine && foreign);
    for (CMangaSession* d : {foreign, static_cast<CMangaSession*>(nullptr)}) {
        EXPECT_EQ(m.GetSlotRefCount(d), 0);
        EXPECT_EQ(m.AddRefSession(d), nullptr);
        // Must do nothing here. Were the foreign session deleted, the last check of this test
        // would find it gone from the core that owns it.
        m.ReleaseSession(d);
    }
    EXPECT_EQ(m.GetSlotRefCount(mine), 1);
    EXPECT_EQ(other.GetSlotRefCount(foreign), 1);
}

// A failed allocation on the way leaves the table as it was: the attach either fails with no
// slot taken, or (where the document absorbs the failure itself) gives a whole document.
TEST(Manager, AttachThatRunsOutOfMemoryTakesNoSlot) {
    CMangaManager m;
    CMangaSession* first = m.AttachSession();
    ASSERT_NE(first, nullptr);
    // A limit that is never reached lets the attach succeed while the allocation points are
    // counted, which gives the loop below its upper bound. The release is counted as well, so
    // every n can fire inside the attach only as long as the release passes no point of its own.
    ArmAllocationFailure(INT64_MAX);
    m.ReleaseSession(m.AttachSession());
    const int64_t points = AllocationPointsPassed();
    DisarmAllocationFailure();
    ASSERT_GT(points, 0);
    for (int64_t n = 1; n <= points; ++n) {
        // Fails the n-th allocation point, so the loop walks the failure through every place on
        // the attach path, one at a time.
        ArmAllocationFailure(n);
        CMangaSession* d = m.AttachSession();
        const bool fired = AllocationFailureFired();
        // Disarmed before any check, so that the expectations and the release below run with
        // allocation working normally.
        DisarmAllocationFailure();
        EXPECT_TRUE(fired) << n;
        if (d) {
            EXPECT_TRUE(d->IsValid()) << n;
            // Slot 0 stays with the first session, so a successful attach takes slot 1.
            EXPECT_EQ(m.GetSlotSession(1), d) << n;
            m.ReleaseSession(d);
        }
        // Holds for both outcomes: after a failed attach the slot was never taken, after a
        // successful one the release has just emptied it.
        EXPECT_EQ(m.GetSlotSession(1), nullptr) << n;
        EXPECT_EQ(m.GetSlotRefCount(first), 1) << n;
    }
}

TEST(Manager, DocumentIdsStrictlyIncrease) {
    CMangaManager m;
    // The id is the given time or the last id plus one, whichever is larger. A repeated 100 gives
    // 101, a clock set back to 50 gives 102, 200 jumps ahead and is taken as it is, and -5 still
    // gives 201.
    const struct {
        int64_t now;
        int64_t id;
    } steps[] = {{100, 100}, {100, 101}, {50, 102}, {102, 103}, {200, 200}, {-5, 201}};
    for (const auto& s : steps) EXPECT_EQ(m.MakeDocumentId(s.now), s.id) << s.now;
}

TEST(Manager, WindowPresetSetsTheSettingsAndTheDirtyRepaint) {
    CMangaManager m;
    // Starts from false so that the true found later can only come from the preset.
    SetBrushDirtyView(false);
    CMangaSettings& s = *m.GetSettings();
    // Set to values the preset has to overwrite: the reversal goes back to false and the step from
    // 45 to 30.
    s.wheelReverse = true;
    s.rotateStep = 45;
    m.ApplyWindowPreset();
    EXPECT_FALSE(s.rulerShown);
    EXPECT_FALSE(s.grid.gridShown);
    EXPECT_EQ(s.selectHighlight, 3);
    EXPECT_FALSE(s.wheelReverse);
    EXPECT_EQ(s.rotateStep, 30);
    EXPECT_TRUE(s.rightSpoit);
    EXPECT_EQ(s.zoomType, 1);
    EXPECT_EQ(s.layerFolderType, 1);
    EXPECT_TRUE(IsBrushDirtyView());
    // The switch outlives this core, so it is turned off again for the tests that follow.
    SetBrushDirtyView(false);
}

TEST(Manager, TouchSwitches) {
    CMangaManager m;
    m.SetSingleTouchPaint(true);
    m.SetMultiTouchRotate(true);
    EXPECT_TRUE(m.IsSingleTouchPaint());
    EXPECT_TRUE(m.IsMultiTouchRotate());
    m.SetSingleTouchPaint(false);
    EXPECT_FALSE(m.IsSingleTouchPaint());
    // Turning one switch off leaves the other on; the two are kept apart.
    EXPECT_TRUE(m.IsMultiTouchRotate());
}

TEST(Manager, ToolBrushFollowsTheBrushSubMode) {
    CMangaManager m;
    CBrushManager& b = *m.GetBrushManager();
    CMangaToolState& t = *m.GetToolState();
    // Stands for the brush the caller picked from its list. Getting its address back means that
    // the tool has no brush of its own to put in its place.
    CBrushInfo list;
    struct Case {
        const char* name;
        void (CMangaToolState::*set)();
        CBrushInfo* want;
        bool dot;
    };
    const Case cases[] = {
        {"brush", &CMangaToolState::SetBrush, &list, false},
        {"eraser", &CMangaToolState::SetEraser, &list, false},
        {"dot", &CMangaToolState::SetDotBrush, &b.dotBrush, true},
        {"liquify", &CMangaToolState::SetLiquify, &b.liquifyBrush, false},
        {"bucket", &CMangaToolState::SetBucket, &list, false},
        {"hand", &CMangaToolState::SetHand, &list, false},
    };
    // One tool state goes through all the cases, so each setter also has to cope with what the
    // previous one left behind. The result of SelectToolBrush is true for the dot brush alone.
    for (const Case& c : cases) {
        (t.*c.set)();
        EXPECT_EQ(m.SelectToolBrush(&list), c.dot) << c.name;
        EXPECT_EQ(b.GetCurrentBrush(), c.want) << c.name;
    }
    // The fields are written directly here to reach combinations of tool and sub-mode without
    // going through a setter.
    t.tool = kToolBrush;
    t.brushMode = kBrushModePattern;
    EXPECT_FALSE(m.SelectToolBrush(&list));
    EXPECT_EQ(b.GetCurrentBrush(), &b.patternBrush);
    // A dot sub-mode left behind does not count for another tool.
    t.brushMode = kBrushModeDot;
    t.tool = kToolFill;
    EXPECT_FALSE(m.SelectToolBrush(&list));
    EXPECT_EQ(b.GetCurrentBrush(), &list);
}

// Largest grid with every tile allocated, never below 64 MiB.
TEST(Manager, HeapTestSizesTheLargestLayerGrid) {
    struct Case {
        int w;
        int h;
        int32_t kind;
        uint64_t bytes;
    };
    // The floor is 67,108,864 bytes. A 20000 x 20000 layer at 1 bit needs 157 x 157 tiles of 2048
    // bytes, about 50 million, and so is raised to it.
    const uint64_t minBytes = 64ull << 20;
    // Tiles are 128 pixels square and a partly covered one counts in full: 20000 / 128 = 156.25
    // gives 157 per side. At 64 bits a tile takes 128 x 128 x 8 = 131072 bytes, so that row comes
    // to about 3.2 billion bytes, more than a signed 32-bit number can hold.
    const Case cases[] = {
        {1, 1, kLayer64bpp, minBytes},
        {128, 128, kLayer32bpp, minBytes},
        {4096, 4096, kLayer32bpp, minBytes},            // 1024 tiles x 64 KiB: exactly 64 MiB
        {4097, 4096, kLayer32bpp, 33ull * 32 * 65536},  // one more column of tiles
        {20000, 20000, kLayer64bpp, 157ull * 157 * 131072},
        {20000, 20000, kLayer1bpp, minBytes},
        {20000, 20000, kLayer8bpp, 157ull * 157 * 16384},
        {20000, 20000, kLayerPen, 157ull * 157 * 65536},
    };
    for (const Case& c : cases) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(c.w, c.h));
        int32_t index = -1;
        CMangaLayer* l = doc.layers.Append(&index);
        ASSERT_NE(l, nullptr);
        l->Init(c.kind, c.w, c.h, &doc);
        uint64_t required = 0;
        // The size is handed back through the reference, apart from the result, which says whether
        // that much could be allocated.
        const bool ok = CMangaManager::HeapTest(doc, required);
        EXPECT_EQ(required, c.bytes) << c.w << "x" << c.h << " kind " << c.kind;
        EXPECT_TRUE(ok) << c.w << "x" << c.h << " kind " << c.kind;
    }
}

TEST(Manager, HeapTestReportsAFailedAllocationWithItsSize) {
    CMangaEngine doc;
    uint64_t required = 0;
    // Armed after the document is built, so the first allocation to fail lies inside HeapTest. The
    // document has no layers, which also shows that the floor applies to an empty one.
    ArmAllocationFailure(1);
    EXPECT_FALSE(CMangaManager::HeapTest(doc, required));
    DisarmAllocationFailure();
    EXPECT_EQ(required, 64ull << 20);
}

TEST(Manager, TabletPoseAndRightButton) {
    CMangaTabletState t;
    t.SetTilt(0, 0);
    EXPECT_NEAR(t.altitude, 1.0, 1e-12);
    // The altitude also carries the right button: it reads -1 while the button is held and 1 again
    // after the release.
    t.PressRightButton();
    EXPECT_EQ(t.altitude, -1.0);
    t.ReleaseRightButton();
    EXPECT_EQ(t.altitude, 1.0);
    t.SetTilt(NAN, 30);  // not finite: upright
    EXPECT_TRUE(std::isfinite(t.altitude) && std::isfinite(t.azimuth));
}

// The clipboard document survives the closing of every canvas and goes with the core.
TEST(Manager, ClipboardDocumentIsNoSlot) {
    CMangaManager m;
    // NewSession makes a session outside the table, and the clipboard owns it through its smart
    // pointer.
    m.GetOwnClipboard().document = m.NewSession();
    ASSERT_TRUE(m.GetOwnClipboard().document->IsValid());
    CMangaSession* d = m.AttachSession();
    m.ReleaseSession(d);
    EXPECT_NE(m.GetOwnClipboard().document, nullptr);
    // Since no slot holds it, its reference count reads 0 even though the document is alive.
    EXPECT_EQ(m.GetSlotRefCount(m.GetOwnClipboard().document.get()), 0);
    EXPECT_EQ(m.GetSlotSession(0), nullptr);
}

}  // namespace
