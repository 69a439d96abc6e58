// The document record: a new document's state, resolution and size rules, the history counter,
// settings copies between documents, the navigator images, and teardown with layers and
// selections in place.
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "engine/render/tile_cache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "base/system/ui_scale.h"
#include "engine/document/app_settings.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace document_test {

using neet::CImage32;
using neet::CMangaEngine;
using neet::CMangaGuide;
using neet::CMangaLayer;
using neet::CMangaSelection;
using neet::CMangaSettings;
using neet::CMangaSnap;
using neet::kDefaultThumbnailSize;

// Checks a record that has had no calls made on it. An ASSERT that fails in here returns from this
// helper only, so the calling test still runs its own checks afterwards.
void ExpectNewDocument(const CMangaEngine& doc) {
    EXPECT_EQ(doc.GetWidth(), 10);
    EXPECT_EQ(doc.GetHeight(), 10);
    EXPECT_EQ(doc.GetDpi(), 600);
    EXPECT_EQ(doc.GetTitle(), L"Untitled");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetEditCount(), 0);
    EXPECT_EQ(doc.GetCreateTime(), 0);
    EXPECT_EQ(doc.GetRevision(), 0u);
    EXPECT_EQ(doc.GetLayers()->GetCount(), 0);
    EXPECT_EQ(doc.GetLayers()->GetCurrent(), -1);
    EXPECT_EQ(doc.GetSelectionCount(), 0);
    EXPECT_EQ(doc.GetSelection(0), nullptr);
    // With no selections the current index is still 0, not -1 as for layers, so GetSelection(0)
    // has to answer null for an empty list.
    EXPECT_EQ(doc.currentSelection, 0);
    EXPECT_EQ(doc.bgColor, 0xFFFFFFFFu);
    EXPECT_TRUE(doc.checkerBG);
    EXPECT_FALSE(doc.checkerDark);
    EXPECT_EQ(doc.backupLayerId, -1);
    EXPECT_FALSE(doc.GetVectorHighlight());
    EXPECT_EQ(doc.GetVectorHighlightIndex(), -1);
    EXPECT_EQ(doc.highDepth, 0);
    EXPECT_FALSE(doc.IsWorking());
    EXPECT_DOUBLE_EQ(doc.reducedScale, 0.25);
    // These two must stop the helper when null, because the size checks below read through both
    // pointers.
    ASSERT_NE(doc.naviImage, nullptr);
    ASSERT_NE(doc.reducedImage, nullptr);
    EXPECT_EQ(doc.naviImage->width, 1);
    EXPECT_EQ(doc.reducedImage->height, 1);
    ASSERT_NE(doc.backup32, nullptr);
    EXPECT_EQ(doc.backup32->CountAllocatedTiles(), 0);
    EXPECT_TRUE(doc.snaps.empty());
    EXPECT_TRUE(doc.guides.empty());
    EXPECT_FALSE(doc.comicGuide.defined);
    EXPECT_DOUBLE_EQ(doc.comicGuide.bleed, 0.3);
    EXPECT_DOUBLE_EQ(doc.comicGuide.outerWidth, 10.0);
    EXPECT_EQ(doc.comicGuide.dpi, 600);
    // The row table and the fallback row do not exist until SetCanvasSize has run, even though the
    // record already reports 10 by 10. Code that reads rows has to allow for null here.
    EXPECT_EQ(doc.rowCache, nullptr);
    EXPECT_EQ(doc.fallbackRow, nullptr);
    EXPECT_NE(doc.anime, nullptr);
    EXPECT_NE(doc.tileCache, nullptr);
    EXPECT_NE(doc.drawer, nullptr);
    EXPECT_NE(doc.overlayImages, nullptr);
    EXPECT_NE(doc.iccProfiles, nullptr);
    // The drawer points back at the record that holds it, so the pointer must be this document's
    // own address.
    EXPECT_EQ(doc.drawer->engine, &doc);
}

TEST(Document, NewRecordDefaults) {
    CMangaEngine own;
    ExpectNewDocument(own);
    // No window has handed it display settings: it draws as the defaults ask.
    EXPECT_TRUE(own.display.penByTile);
    EXPECT_EQ(own.display.thumbnailSize, kDefaultThumbnailSize);
    EXPECT_FALSE(own.display.thumbnailsOfTiles);
    EXPECT_FALSE(own.GetDimScenes());
}

TEST(Document, ThumbnailSettingFollowsInterfaceScale) {
    // One const object gives all three sizes below: the size is worked out from the interface
    // scale at each call, not stored. 36 at scale 1.0 becomes 36 * 1.5 = 54 and 36 * 2 = 72.
    const CMangaSettings settings;
    EXPECT_FALSE(settings.layerThumbMin);
    // The scale is shared by the whole process, so it is kept here and put back at the end. The
    // checks between are EXPECT, which carry on after a failure and so still reach the restore.
    const double old = neet::GetUIScale();
    neet::SetUIScale(1.0);
    EXPECT_EQ(settings.GetThumbnailSize(), 36);
    neet::SetUIScale(2.0);
    EXPECT_EQ(settings.GetThumbnailSize(), 72);
    neet::SetUIScale(1.5);
    EXPECT_EQ(settings.GetThumbnailSize(), 54);
    neet::SetUIScale(old);
}

TEST(Document, DpiBelowOneBecomesTheDefault) {
    CMangaEngine doc;
    const struct {
        int given;
        int stored;
    } cases[] = {{0, 600}, {-5, 600}, {INT_MIN, 600}, {1, 1}, {350, 350}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        // Puts a known value in first, so a stored 600 must come from the call under test and not
        // from the constructor or the case before.
        doc.SetDpi(123);
        doc.SetDpi(c.given);
        EXPECT_EQ(doc.GetDpi(), c.stored) << c.given;
    }
}

TEST(Document, EditCountFollowsRecordUndoAndRedo) {
    CMangaEngine doc;
    // Three steps recorded and two undone leave 3 - 2 = 1; the increment after that stands for a
    // redo and gives 2.
    for (int i = 0; i < 3; ++i) doc.IncrementEditCount();
    doc.DecrementEditCount();
    doc.DecrementEditCount();
    EXPECT_EQ(doc.GetEditCount(), 1);
    doc.IncrementEditCount();
    EXPECT_EQ(doc.GetEditCount(), 2);
    doc.SetModified();
    EXPECT_TRUE(doc.IsModified());
    doc.ClearModified();
    EXPECT_FALSE(doc.IsModified());
}

TEST(Document, CanvasSizeIsClampedAndCachesFollow) {
    const struct {
        int w, h;
        // Each side is held to 1..32760 on its own, and a size out of range is corrected, not
        // refused: 0 by 40000 succeeds as 1 by 32760. 32760 and 32761 test both sides of the upper
        // limit.
        int expectW, expectH;
    } cases[] = {
        {0, 40000, 1, 32760},         {40000, 0, 32760, 1}, {-5, -5, 1, 1},
        {INT_MIN, INT_MAX, 1, 32760}, {1, 1, 1, 1},         {32760, 3, 32760, 3},
        {32761, 2, 32760, 2},         {300, 130, 300, 130}, {3, 7, 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // A fresh record for each size, so the caches checked below can only have got their sizes
        // from this one call.
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(c.w, c.h));
        EXPECT_EQ(doc.GetWidth(), c.expectW);
        EXPECT_EQ(doc.GetHeight(), c.expectH);
        EXPECT_EQ(doc.compositeCache->width, c.expectW);
        EXPECT_EQ(doc.compositeCache->height, c.expectH);
        EXPECT_EQ(doc.backup64->width, c.expectW);
        EXPECT_EQ(doc.backup1->height, c.expectH);
        EXPECT_EQ(doc.selectionBackup->width, c.expectW);
        EXPECT_EQ(doc.maskBackup->height, c.expectH);
        EXPECT_EQ(doc.tileCache->GetWidth(), c.expectW);
        EXPECT_EQ(doc.brushWork.height, c.expectH);
        // A quarter of the canvas, never an empty image.
        EXPECT_EQ(doc.reducedImage->width, std::max(c.expectW / 4, 1));
        // The division drops the remainder before the floor of 1 applies: 300 by 130 gives 75 by
        // 32, while 3 by 7 gives 0 raised to 1, and 1.
        EXPECT_EQ(doc.reducedImage->height, std::max(c.expectH / 4, 1));
        ASSERT_NE(doc.rowCache, nullptr);
        // The table has one entry per canvas row, so its count follows the height, while the
        // fallback row is read up to the width.
        EXPECT_EQ(doc.rowCacheCount, c.expectH);
        ASSERT_NE(doc.fallbackRow, nullptr);
        EXPECT_EQ(doc.fallbackRow[0], 0u);
        EXPECT_EQ(doc.fallbackRow[c.expectW - 1], 0u);
    }
}

TEST(Document, ResizingDropsCachedRowsAndBackups) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(200, 150));
    // The record takes over rows put in its table and frees them itself, so they are allocated
    // with new[] and not deleted here. 149 is the last row of a canvas 150 high.
    doc.rowCache[10] = new uint32_t[200]();
    doc.rowCache[149] = new uint32_t[200]();
    doc.backup32->SetPixel(5, 5, 0xFF102030u);
    doc.compositeCache->SetPixel(199, 149, 0xFF000000u);
    // Makes sure a tile really exists, or the zero count after the resize would prove nothing.
    ASSERT_GT(doc.backup32->CountAllocatedTiles(), 0);

    // Clearing empties the rows and the composite's tiles but keeps the table itself, which is why
    // its entries can still be read and filled below.
    doc.ClearComposite();
    EXPECT_EQ(doc.rowCache[10], nullptr);
    EXPECT_EQ(doc.rowCache[149], nullptr);
    EXPECT_EQ(doc.compositeCache->CountAllocatedTiles(), 0);

    // A row 200 pixels wide is in place when the canvas shrinks to 64. Kept, it would have the
    // wrong length for the new width, so each entry must come back null.
    doc.rowCache[0] = new uint32_t[200]();
    ASSERT_TRUE(doc.SetCanvasSize(64, 32));
    EXPECT_EQ(doc.rowCacheCount, 32);
    for (int y = 0; y < 32; ++y) EXPECT_EQ(doc.rowCache[y], nullptr) << y;
    EXPECT_EQ(doc.backup32->CountAllocatedTiles(), 0);
    EXPECT_EQ(doc.backup32->width, 64);
    // A cached row left in place when the record goes is freed with it (checked by the leak
    // checker).
    doc.rowCache[31] = new uint32_t[64]();
}

TEST(Document, CopyDocumentSettingsLeavesCheckerColoursAndContent) {
    // Every setting given to the source differs from a new record's default, so a match in the
    // target shows that it was copied.
    CMangaEngine source;
    source.SetModified();
    source.IncrementEditCount();
    source.SetTitle(L"Page 12");
    source.SetCreateTime(1700000000);
    source.IncrementRevision();
    ASSERT_TRUE(source.SetCanvasSize(640, 480));
    source.SetDpi(350);
    source.checkerBG = false;
    source.checkerDark = true;
    source.bgColor = 0xFF204060u;
    source.comicGuide.defined = true;
    source.comicGuide.outerWidth = 18.2;
    CMangaSnap snap;
    snap.type = 3;
    snap.name = L"curve";
    snap.points.push_back({1.5, 2.5});
    source.snaps.push_back(snap);
    CMangaGuide guide;
    guide.direction = 1;
    guide.position = 12.5;
    source.guides.push_back(guide);
    // Gives the source one layer, so the target's layer count of 0 further down shows that content
    // stays behind.
    ASSERT_NE(source.GetLayers()->Append(nullptr), nullptr);

    CMangaEngine target;
    // Set by hand so the later check holds whatever the default is: the source has true, and the
    // target must keep its own false.
    target.checkerDark = false;
    target.CopyDocumentSettings(source);
    EXPECT_TRUE(target.IsModified());
    EXPECT_EQ(target.GetEditCount(), 1);
    EXPECT_EQ(target.GetTitle(), L"Page 12");
    EXPECT_EQ(target.GetCreateTime(), 1700000000);
    EXPECT_EQ(target.GetRevision(), 1u);
    EXPECT_EQ(target.GetWidth(), 640);
    EXPECT_EQ(target.GetHeight(), 480);
    EXPECT_EQ(target.GetDpi(), 350);
    EXPECT_FALSE(target.checkerBG);
    EXPECT_EQ(target.bgColor, 0xFF204060u);
    EXPECT_FALSE(target.checkerDark);
    EXPECT_TRUE(target.comicGuide.defined);
    EXPECT_DOUBLE_EQ(target.comicGuide.outerWidth, 18.2);
    ASSERT_EQ(target.snaps.size(), 1u);
    EXPECT_EQ(target.snaps[0].name, L"curve");
    ASSERT_EQ(target.snaps[0].points.size(), 1u);
    EXPECT_DOUBLE_EQ(target.snaps[0].points[0].y, 2.5);
    ASSERT_EQ(target.guides.size(), 1u);
    EXPECT_DOUBLE_EQ(target.guides[0].position, 12.5);
    EXPECT_EQ(target.GetLayers()->GetCount(), 0);
    EXPECT_EQ(target.GetSelectionCount(), 0);

    // Copying from itself changes nothing.
    target.CopyDocumentSettings(target);
    EXPECT_EQ(target.GetTitle(), L"Page 12");
}

TEST(Document, GuideInitGivesTheDefaultLine) {
    CMangaGuide guide;
    // All three fields start away from their defaults, so Init has to write each of them to pass.
    guide.direction = 1;
    guide.position = -3.0;
    guide.color = 0;
    guide.Init();
    EXPECT_EQ(guide.direction, 0);
    EXPECT_EQ(guide.position, 0.0);
    EXPECT_EQ(guide.color, 0xFF00E0E0u);
}

TEST(Document, NaviImagesRoundTrip) {
    CMangaEngine doc;
    // The two images differ in size and are marked in their last pixels, (19, 9) and (7, 3), so
    // swapped images or a copy cut short would show.
    ASSERT_TRUE(doc.naviImage->Resize(20, 10));
    ASSERT_TRUE(doc.reducedImage->Resize(8, 4));
    *doc.naviImage->PixelPtr(19, 9) = 0xFF112233u;
    *doc.reducedImage->PixelPtr(7, 3) = 0xFF445566u;
    doc.reducedScale = 0.125;

    CImage32 saved1, saved2;
    double scale = 0.0;
    doc.SaveNaviImages(saved1, saved2, scale);
    EXPECT_EQ(saved1.width, 20);
    EXPECT_EQ(*saved2.PixelPtr(7, 3), 0xFF445566u);
    EXPECT_EQ(scale, 0.125);

    // A reduced render resizes the pair for its own target, then puts them back.
    ASSERT_TRUE(doc.naviImage->Resize(3, 3));
    // Both sizes and the scale now differ from the saved ones, so the restore has to bring back
    // dimensions as well as pixels, and the saved images must not share the document's storage.
    ASSERT_TRUE(doc.reducedImage->Resize(5, 5));
    doc.reducedScale = 1.0;
    doc.RestoreNaviImages(saved1, saved2, scale);
    EXPECT_EQ(doc.naviImage->width, 20);
    EXPECT_EQ(doc.naviImage->height, 10);
    EXPECT_EQ(*doc.naviImage->PixelPtr(19, 9), 0xFF112233u);
    EXPECT_EQ(doc.reducedImage->width, 8);
    EXPECT_EQ(*doc.reducedImage->PixelPtr(7, 3), 0xFF445566u);
    EXPECT_EQ(doc.reducedScale, 0.125);
}

TEST(Document, ModifierKeysAreCapturedNotKept) {
    CMangaEngine doc;
    // Both flags start as held, so the capture has to overwrite them with the real key state
    // rather than add to it.
    doc.shiftDown = true;
    doc.ctrlDown = true;
    // No window system here: no key is held.
    doc.CaptureModifierKeys();
    EXPECT_FALSE(doc.IsShiftDown());
    EXPECT_FALSE(doc.IsCtrlDown());
}

TEST(Document, LayerListHoldsAtMostTheLimit) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(256, 256));
    neet::CMangaObjectList* layers = doc.GetLayers();
    // Each append goes to the end and reports its position, so the index equals the number of
    // layers already there.
    for (int i = 0; i < neet::kDocumentMaxLayers; ++i) {
        int32_t index = -1;
        ASSERT_NE(layers->AppendNewLayer(&index), nullptr) << i;
        ASSERT_EQ(index, i);
    }
    // At the limit both ways of adding a layer return null, so callers must test the result. A
    // null index pointer is accepted by the append.
    EXPECT_EQ(layers->AppendNewLayer(nullptr), nullptr);
    EXPECT_EQ(layers->InsertNewLayerAt(0), nullptr);
    EXPECT_EQ(layers->GetCount(), neet::kDocumentMaxLayers);
    // No panel flag is added for a layer that was refused.
    EXPECT_EQ(layers->GetFlags().GetCount(), neet::kDocumentMaxLayers);
    // The refused calls must not move the current layer or the selection: both stay with the last
    // layer that was added.
    EXPECT_EQ(layers->GetCurrent(), neet::kDocumentMaxLayers - 1);
    EXPECT_EQ(layers->CountSelected(), 1);
    layers->DeleteAllLayers();
    EXPECT_EQ(layers->GetCount(), 0);
    EXPECT_EQ(layers->GetFlags().GetCount(), 0);

    // The list is empty again, so 5 lies past its end; the insert still succeeds and makes the new
    // layer current.
    CMangaLayer* layer = layers->InsertNewLayerAt(5);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->Init(neet::kLayer32bpp, 256, 256, &doc));
    EXPECT_EQ(layers->GetCurrentItem(), layer);
}

TEST(Document, TeardownFreesLayersAndSelections) {
    // Never reset: no layers, no row cache.
    { CMangaEngine untouched; }
    {
        // Held by pointer so the record can be destroyed at a chosen point, inside the test.
        auto doc = std::make_unique<CMangaEngine>();
        ASSERT_TRUE(doc->SetCanvasSize(300, 200));
        for (int i = 0; i < 3; ++i) {
            CMangaLayer* layer = doc->GetLayers()->Insert(0);
            ASSERT_NE(layer, nullptr);
            ASSERT_TRUE(layer->Init(neet::kLayer32bpp, 300, 200, doc.get()));
        }
        for (int i = 0; i < 2; ++i) {
            // Storing the selection in the array and counting it hands it to the document, which
            // frees it at teardown; nothing here deletes it.
            auto* selection = new CMangaSelection();
            selection->engine = doc.get();
            ASSERT_TRUE(selection->Resize(300, 200));
            doc->selections[doc->selectionCount++] = selection;
        }
        EXPECT_EQ(doc->GetSelection(1), doc->selections[1]);
        // Two selections make 0 and 1 the valid indexes; one past the end and a negative index
        // both give null.
        EXPECT_EQ(doc->GetSelection(2), nullptr);
        EXPECT_EQ(doc->GetSelection(-1), nullptr);
        doc.reset();  // the leak checker sees anything left behind
    }
    {
        CMangaEngine doc;
        // This selection was never sized or given an engine, and the canvas size was never set, so
        // deleting must not depend on any of these.
        doc.selections[0] = new CMangaSelection();
        doc.selectionCount = 1;
        doc.currentSelection = 0;
        doc.DeleteAllSelections();
        EXPECT_EQ(doc.GetSelectionCount(), 0);
        // The slot is cleared as well as the count, so the destructor that runs at the end of this
        // block finds no pointer to free a second time.
        EXPECT_EQ(doc.selections[0], nullptr);
    }
}

}  // namespace document_test
