// Bringing a document into a known state: reset, a new document with its first layer (empty or
// from an image of each depth), the navigator's sizes, copies between documents and the memory
// questions.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace document_reset_test {

TEST(DocumentReset, ClampsSidesAndKeepsSettings) {
    CMangaEngine doc;
    doc.SetTitle(L"kept");
    doc.SetDpi(350);
    doc.SetHighDepth(1);
    doc.comicGuide.visible = true;
    ASSERT_TRUE(doc.Initialize(50, 40, kLayer32bpp));
    // The Initialize before this gives Reset a layer to remove. Both sides are out of range: 0 is
    // raised to 1 and 40000 is cut to the largest side, and the call still succeeds.
    ASSERT_TRUE(doc.Reset(0, 40000));
    EXPECT_EQ(doc.width, 1);
    EXPECT_EQ(doc.height, kDocumentMaxSide);
    EXPECT_EQ(doc.layers.GetCount(), 0);
    // A reset document is not without a selection: it keeps one, and that one is empty.
    EXPECT_EQ(doc.GetSelectionCount(), 1);
    EXPECT_FALSE(doc.GetSelection(0)->IsSelected());
    EXPECT_EQ(doc.GetTitle(), L"kept");
    EXPECT_EQ(doc.GetDpi(), 350);
    EXPECT_TRUE(doc.IsHighDepth());
    // The comic guide does not belong to the kept settings, unlike the title, the resolution and
    // the high-depth flag set alongside it.
    EXPECT_FALSE(doc.comicGuide.visible);
}

TEST(DocumentReset, InitializeMakesOneActiveLayerWithIdZero) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(200, 100, kLayer8bpp));
    ASSERT_EQ(doc.layers.GetCount(), 1);
    const CMangaLayer* l = doc.GetLayer(0);
    EXPECT_EQ(l->GetId(), 0);
    EXPECT_EQ(l->GetKind(), kLayer8bpp);
    EXPECT_EQ(l->GetName(), L"Layer1");
    EXPECT_EQ(l->GetWidth(), 200);
    EXPECT_EQ(l->GetHeight(), 100);
    EXPECT_EQ(doc.layers.GetCurrent(), 0);
    EXPECT_TRUE(doc.layers.IsSelected(0));
    EXPECT_EQ(doc.GetSelectionCount(), 1);
    // Id 0 counts as taken, so the next layer gets 1. Code that treats 0 as "no layer" would
    // misread the first layer of a new document.
    CMangaLayer* next = doc.AddLayer(nullptr, false, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetId(), 1);
}

TEST(DocumentReset, InitializeRefusesKindsALayerCannotHave) {
    // Values below and above the range of kinds. The refusal must come before a layer is added, as
    // the empty list shows.
    for (const int32_t kind : {0, 11, -3}) {
        CMangaEngine doc;
        EXPECT_FALSE(doc.Initialize(20, 20, kind)) << kind;
        EXPECT_EQ(doc.layers.GetCount(), 0) << kind;
    }
}

TEST(DocumentReset, HighDepthFromKind) {
    CMangaEngine doc;
    const int32_t kinds[] = {1, 2, 3, 4, 5, 6};
    const bool high[] = {false, false, true, false, true, false};
    for (int i = 0; i < 6; ++i) {
        // One document is used for all kinds, so the flag also has to go off again: kind 3 turns
        // it on, 4 off, 5 on and 6 off.
        doc.SetHighDepthFromKind(kinds[i]);
        EXPECT_EQ(doc.IsHighDepth(), high[i]) << kinds[i];
        EXPECT_EQ(doc.IsStandardDepth(), !high[i]) << kinds[i];
    }
}

// Level i is the first whose half-power fits the navigator: 4000 x 3000 at 0.5^5 is 125 x 93.75,
// so a navigator exactly 125 wide takes level 4, one pixel narrower level 5.
TEST(DocumentReset, NaviSizeChoosesTheLevelOnTheBoundary) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(4000, 3000));
    ASSERT_TRUE(doc.SetNaviSize(200, 150));
    // Level 4 is 0.5^4 = 0.0625. Its half-power gives 125 x 93.75, which fits 200 x 150, while
    // that of level 3 gives 250 x 187.5 and does not. The reduced image is 4000 / 16 = 250 wide,
    // and 3000 / 16 = 187.5 is cut to 187.
    EXPECT_DOUBLE_EQ(doc.reducedScale, 0.0625);
    EXPECT_EQ(doc.reducedImage->width, 250);
    EXPECT_EQ(doc.reducedImage->height, 187);
    EXPECT_EQ(doc.naviImage->width, 200);
    ASSERT_TRUE(doc.SetNaviSize(125, 94));
    EXPECT_DOUBLE_EQ(doc.reducedScale, 0.0625);
    ASSERT_TRUE(doc.SetNaviSize(124, 94));
    EXPECT_DOUBLE_EQ(doc.reducedScale, 0.03125);
    ASSERT_TRUE(doc.SetNaviSize(1, 1));
    // The levels end at 10. Its half-power would still be 4000 / 2048, about 1.95 pixels, which is
    // too wide for a navigator of 1, but no smaller scale is taken. The sides 3.9 and 2.9 are cut
    // to 3 and 2.
    EXPECT_DOUBLE_EQ(doc.reducedScale, 1.0 / 1024);
    EXPECT_EQ(doc.reducedImage->width, 3);
    EXPECT_EQ(doc.reducedImage->height, 2);
    EXPECT_FALSE(doc.SetNaviSize(0, 10));
    EXPECT_FALSE(doc.SetNaviSize(10, -1));
    // The refused sizes leave the navigator image from the last good call in place.
    EXPECT_EQ(doc.naviImage->width, 1);
}

TEST(DocumentReset, InitializeFromPlainImages) {
    CImage32 image32(70, 30);
    // The last pixel of the image: it arrives only if the full width and height are copied.
    SetPixel(image32, 69, 29, 0xFF123456u);
    CMangaEngine a;
    ASSERT_TRUE(a.InitializeFromImage32(image32));
    EXPECT_EQ(a.width, 70);
    EXPECT_EQ(a.height, 30);
    EXPECT_EQ(a.GetLayer(0)->GetImage32().GetPixel(69, 29), 0xFF123456u);

    CImage8 image8(33, 17);
    SetPixel(image8, 32, 16, uint8_t(201));
    CMangaEngine b;
    ASSERT_TRUE(b.InitializeFromImage8(image8));
    EXPECT_EQ(b.GetLayer(0)->GetKind(), kLayer8bpp);
    EXPECT_EQ(b.GetLayer(0)->GetImage8().GetPixel(32, 16), 201);

    // Column 8 is the ninth pixel of a row, and row 129 lies in the second row of tiles, so the
    // copy has to get past both the first eight pixels and the first tile.
    CImage1 image1(9, 130);
    SetPixel(image1, 8, 129, 1);
    // A clear pixel beside the set one shows that bits are copied one for one and do not smear
    // into their neighbour.
    SetPixel(image1, 7, 129, 0);
    CMangaEngine c;
    ASSERT_TRUE(c.InitializeFromImage1(image1));
    EXPECT_EQ(c.GetLayer(0)->GetKind(), kLayer1bpp);
    EXPECT_EQ(c.GetLayer(0)->GetImage1().GetPixel(8, 129), 1);
    EXPECT_EQ(c.GetLayer(0)->GetImage1().GetPixel(7, 129), 0);

    // Images without pixels make no document.
    CImage32 e32(0, 0);
    CImage8 e8(0, 0);
    CImage1 e1(0, 0);
    // Makes sure the images really are without pixels, so that the refusals below are about that
    // and nothing else.
    ASSERT_EQ(e32.width, 0);
    ASSERT_EQ(e8.width, 0);
    ASSERT_EQ(e1.width, 0);
    CMangaEngine d;
    EXPECT_FALSE(d.InitializeFromImage32(e32));
    EXPECT_FALSE(d.InitializeFromImage8(e8));
    EXPECT_FALSE(d.InitializeFromImage1(e1));
    EXPECT_EQ(d.layers.GetCount(), 0);
}

TEST(DocumentReset, InitializeFromTiledImages) {
    CImageTile<CImage64, 128> t64;
    ASSERT_TRUE(t64.Resize(130, 129));
    // At 130 x 129 this pixel is the last one of tile (1, 1), which is cut off on both sides.
    t64.SetPixel(129, 128, 0xFFFF123456789ABCull);
    CMangaEngine a;
    ASSERT_TRUE(a.InitializeFromTiles64(t64));
    EXPECT_EQ(a.GetLayer(0)->GetKind(), kLayer64bpp);
    EXPECT_EQ(a.GetLayer(0)->GetImage64().GetPixel(129, 128), 0xFFFF123456789ABCull);

    CImageTile<CImage8, 128> t8;
    ASSERT_TRUE(t8.Resize(5, 5));
    t8.SetPixel(4, 4, 77);
    CMangaEngine b;
    ASSERT_TRUE(b.InitializeFromTiles8(t8));
    EXPECT_EQ(b.GetLayer(0)->GetImage8().GetPixel(4, 4), 77);

    // Never resized, so it has no pixels and makes no document.
    CImageTile<CImage32, 128> empty;
    CMangaEngine c;
    EXPECT_FALSE(c.InitializeFromTiles32(empty));

    // One pixel wider than a canvas can be: refused, the document as it was.
    CImageTile<CImage32, 128> wide;
    ASSERT_TRUE(wide.Resize(kDocumentMaxSide + 1, 1));
    // The earlier refusal left c usable. It gets a small document now so that the next refusal has
    // something it could damage.
    ASSERT_TRUE(c.Initialize(20, 10, kLayer32bpp));
    EXPECT_FALSE(c.InitializeFromTiles32(wide));
    EXPECT_EQ(c.width, 20);
    EXPECT_EQ(c.layers.GetCount(), 1);
    CImageTile<CImage32, 128> widest;
    ASSERT_TRUE(widest.Resize(kDocumentMaxSide, 1));
    // Exactly the largest side is still accepted, and it replaces the 20 x 10 document.
    EXPECT_TRUE(c.InitializeFromTiles32(widest));
    EXPECT_EQ(c.width, kDocumentMaxSide);
}

TEST(DocumentReset, InitializeFromImagesAsFrames) {
    CMangaEngine none;
    // An empty list is not an error: it gives a 320 x 240 document with one 32-bit layer.
    ASSERT_TRUE(none.InitializeFromImages({}, false));
    EXPECT_EQ(none.width, 320);
    EXPECT_EQ(none.height, 240);
    ASSERT_EQ(none.layers.GetCount(), 1);
    EXPECT_EQ(none.GetLayer(0)->GetKind(), kLayer32bpp);

    CImage32 first(40, 20), second(40, 20);
    SetPixel(first, 1, 1, 0xFF0000FFu);
    SetPixel(second, 2, 2, 0xFF00FF00u);
    CMangaEngine plain;
    ASSERT_TRUE(plain.InitializeFromImages({&first, &second}, false));
    ASSERT_EQ(plain.layers.GetCount(), 2);
    EXPECT_EQ(plain.GetLayer(1)->GetImage32().GetPixel(2, 2), 0xFF00FF00u);

    CMangaEngine frames;
    ASSERT_TRUE(frames.InitializeFromImages({&first, &second}, true));
    // As frames, two images come with two folders, which makes four layers. The loop looks for
    // image layers by kind and so does not depend on where the folders stand in the list.
    ASSERT_EQ(frames.layers.GetCount(), 4);
    int images = 0;
    for (int i = 0; i < frames.layers.GetCount(); ++i) {
        const CMangaLayer* l = frames.GetLayer(i);
        if (l->IsFolder()) continue;
        ++images;
        const CMangaLayer* parent = frames.GetLayerById(l->GetParentId());
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(parent->IsFolder());
    }
    EXPECT_EQ(images, 2);
    EXPECT_TRUE(frames.IsTreeConsistent());
}

TEST(DocumentReset, CopyDocumentFromCopiesLayersSelectionsAndOverlays) {
    CMangaEngine source;
    ASSERT_TRUE(source.Initialize(150, 90, kLayer32bpp));
    CMangaLayer* folder = source.AddFolder(nullptr, false, false);
    ASSERT_NE(folder, nullptr);
    source.RefreshAfterInsert(folder);
    CMangaLayer* inner = source.AddLayer(nullptr, false, false);
    ASSERT_NE(inner, nullptr);
    inner->SetParentId(folder->GetId());
    // Brings the inner layer to row 1, below its folder. The parent id and the order have both
    // changed by now, so the parent indices must be rebuilt before the tree can be checked.
    source.layers.Move(1, source.GetLayerIndexById(inner->GetId()));
    source.RebuildParentIndices();
    ASSERT_TRUE(source.IsTreeConsistent());
    source.GetLayer(0)->GetImage32().SetPixel(149, 89, 0xFFABCDEFu);
    // Selects x 3 to 7 and y 4 to 9; the copy is checked at the first corner, (3, 4).
    ASSERT_TRUE(source.GetSelection(0)->mask.FillRect(3, 4, 5, 6, 255));
    ASSERT_NE(source.GetOverlayImages()->Add(), nullptr);
    source.SetActiveLayer(1);

    CMangaEngine copy;
    ASSERT_TRUE(copy.CopyDocumentFrom(source));
    EXPECT_EQ(copy.width, 150);
    EXPECT_EQ(copy.height, 90);
    ASSERT_EQ(copy.layers.GetCount(), source.layers.GetCount());
    EXPECT_EQ(copy.GetLayer(0)->GetImage32().GetPixel(149, 89), 0xFFABCDEFu);
    // The source's lowest id (0) becomes 1; the folder link moves along.
    EXPECT_EQ(copy.GetMinLayerId(), 1);
    const CMangaLayer* copiedInner = copy.GetLayer(1);
    // Looks the folder up by the copied parent id. If the ids were shifted but the links were not,
    // this would find no folder or the wrong layer.
    const CMangaLayer* copiedFolder = copy.GetLayerById(copiedInner->GetParentId());
    ASSERT_NE(copiedFolder, nullptr);
    EXPECT_TRUE(copiedFolder->IsFolder());
    EXPECT_TRUE(copy.IsTreeConsistent());
    EXPECT_EQ(copy.GetSelectionCount(), 1);
    EXPECT_EQ(copy.GetSelection(0)->mask.GetPixel(3, 4), 255);
    EXPECT_EQ(copy.GetOverlayImages()->GetCount(), 1);
    EXPECT_EQ(copy.layers.GetCurrent(), 1);
    // Copying a document onto itself is refused.
    EXPECT_FALSE(copy.CopyDocumentFrom(copy));
}

TEST(DocumentReset, CopyStructureFromMatchesCounts) {
    CMangaEngine source;
    ASSERT_TRUE(source.Initialize(60, 50, kLayer32bpp));
    ASSERT_NE(source.AddLayer(nullptr, false, false), nullptr);
    // A second selection, which also becomes the current one, so both the number and the index
    // have something to carry over.
    ASSERT_TRUE(source.AddSelect(60, 50));
    source.SetHighDepth(1);
    CMangaEngine copy;
    ASSERT_TRUE(copy.CopyStructureFrom(source));
    EXPECT_EQ(copy.layers.GetCount(), 2);
    EXPECT_EQ(copy.GetSelectionCount(), 2);
    EXPECT_EQ(copy.currentSelection, 1);
    EXPECT_TRUE(copy.IsHighDepth());
    EXPECT_EQ(copy.width, 60);
}

TEST(DocumentReset, MemoryCountsPaintedTiles) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(300, 300, kLayer32bpp));
    const uint64_t cache = doc.GetCacheMemorySize();
    const uint64_t before = doc.GetMemorySize();
    const uint64_t totalBefore = doc.GetTotalMemorySize();
    // One pixel is enough to allocate its whole tile: 128 x 128 pixels of 4 bytes, or 65536 bytes.
    // The document's size grows by exactly that, the cache size does not move, and the total may
    // grow by more.
    doc.GetLayer(0)->GetImage32().SetPixel(200, 200, 0xFF000000u);
    EXPECT_EQ(doc.GetCacheMemorySize(), cache);
    EXPECT_EQ(doc.GetMemorySize() - before, 128u * 128u * 4u);
    EXPECT_GE(doc.GetTotalMemorySize() - totalBefore, 128u * 128u * 4u);
    EXPECT_GT(doc.GetMemorySize(), cache);
}

}  // namespace document_reset_test
}  // namespace neet
