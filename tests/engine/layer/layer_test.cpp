// The layer object: defaults, sizing of the depths in use, kind-dependent sizes and blend
// operations, copies with and without change state or mask, change state and scratch slots.
#include "engine/layer/layer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_test {

// Most tests size a layer with Init or build it bare, act on it, and compare properties, image
// sizes and pixels. Init sizes the image, backup and mip chain of one depth, and PrepareDepth adds
// others later, so IsDepthPrepared is the check for what a layer costs. The copy tests run in two
// steps: CopyProperties takes over settings and kind records, while CopyFrom also brings pixels,
// levels and the mask. Change state is tested apart, because a copy may either take it over or
// keep the target's own.
TEST(Layer, NewLayerDefaults) {
    CMangaLayer layer;
    const CMangaLayerProp& p = layer.GetProp();
    EXPECT_EQ(p.kind, kLayer32bpp);
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_EQ(p.visible, 1);
    EXPECT_EQ(p.color, 0xFF000000u);
    EXPECT_EQ(p.uiColor, 0u);
    EXPECT_EQ(p.frameNum, 1);
    EXPECT_EQ(p.folderOpen, 1);
    EXPECT_EQ(p.maskLink, 1);
    EXPECT_EQ(p.halftoneLine, 60);
    EXPECT_EQ(p.halftoneDensityValue, 10);
    EXPECT_EQ(p.parentId, -1);
    EXPECT_EQ(p.parentIndex, -1);
    EXPECT_EQ(p.editTarget, 0);
    EXPECT_TRUE(p.name.empty());
    EXPECT_TRUE(layer.IsNew());
    EXPECT_FALSE(layer.IsChanged());
    // A new layer needs saving although nothing in it has changed: being new is reason enough.
    EXPECT_TRUE(layer.NeedsSave());
    EXPECT_FALSE(layer.HasMask());
    EXPECT_EQ(layer.GetEngine(), nullptr);
    // The pen record points back at its layer from construction on, before any Init or SetKind.
    EXPECT_EQ(layer.GetPen().owner, &layer);
    // Nothing sized before Init: an unused layer costs no tables.
    for (int bits : {1, 8, 16, 32, 64}) EXPECT_FALSE(layer.IsDepthPrepared(bits)) << bits;
}

TEST(Layer, PropInitRestoresDefaults) {
    CMangaLayerProp p;
    p.kind = kLayerText;
    p.alpha = 3;
    p.name = L"x";
    // Init is run on a block already altered in its numbers and its string, so it must reset the
    // fields and not rely on a fresh object.
    p.Init();
    EXPECT_EQ(p.kind, kLayer32bpp);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_TRUE(p.name.empty());
}

TEST(Layer, InitSizesOnlyTheDepthOfTheKind) {
    struct Case {
        int32_t kind;
        int bits;  // 0: no image
    };
    // Vector, text and pen layers draw into the 32-bit image, so they size that depth. A folder
    // sizes none.
    const Case cases[] = {{kLayer1bpp, 1},    {kLayer8bpp, 8},   {kLayer16bpp, 16},
                          {kLayer32bpp, 32},  {kLayer64bpp, 64}, {kLayerFolder, 0},
                          {kLayerVector, 32}, {kLayerText, 32},  {kLayerPen, 32}};
    auto doc = MakeTestDocument(300, 200);
    for (const Case& c : cases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(c.kind, 300, 200, doc.get())) << c.kind;
        EXPECT_EQ(layer.GetKind(), c.kind);
        EXPECT_EQ(layer.GetEngine(), doc.get());
        // Going through the five depths also shows that no depth beyond the expected one was
        // sized.
        for (int bits : {1, 8, 16, 32, 64})
            EXPECT_EQ(layer.IsDepthPrepared(bits), bits == c.bits) << c.kind << " " << bits;
        EXPECT_EQ(layer.GetWidth(), 300);
        EXPECT_EQ(layer.GetHeight(), 200);
    }
}

TEST(Layer, InitSizesImageBackupAndChain) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, nullptr));
    EXPECT_EQ(layer.GetImage32().width, 1000);
    EXPECT_EQ(layer.GetBackup32().height, 500);
    // The chain refers to the layer's own image and does not hold a copy of it, so the levels are
    // made from the live pixels.
    EXPECT_EQ(layer.GetMip32().base, &layer.GetImage32());
    ASSERT_NE(layer.GetMip32().GetLevel(1), nullptr);
    // Level 1 has half the side lengths of the image: 1000 x 500 becomes 500 x 250.
    EXPECT_EQ(layer.GetMip32().GetLevel(1)->width, 500);
    EXPECT_EQ(layer.GetMip32().GetLevel(1)->height, 250);
}

TEST(Layer, InitRefusesBadKindsAndSizesAndKeepsTheLayer) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    layer.GetImage32().SetPixel(5, 5, 0xFF112233u);
    // One more than the largest side an image may have, to test the limit right at its edge.
    const int big = CMangaLayer::Image32::kMaxSide + 1;
    struct Case {
        int32_t kind;
        int w, h;
    };
    // Kinds run from 1 to 10, so 0 and 11 are the nearest bad ones. In the last row the product of
    // the sides does not fit in 32 bits, so the sides have to be checked before anything is
    // multiplied.
    const Case bad[] = {{0, 10, 10},
                        {11, 10, 10},
                        {-1, 10, 10},
                        {kLayer32bpp, 0, 10},
                        {kLayer32bpp, 10, 0},
                        {kLayer32bpp, -5, 10},
                        {kLayer32bpp, big, 10},
                        {kLayer32bpp, 10, big},
                        {kLayer8bpp, INT32_MAX, INT32_MAX}};
    for (const Case& c : bad) {
        // Init must check its arguments before it touches the layer. If it resized or cleared
        // first, a refused call would cost the user the pixel checked below.
        EXPECT_FALSE(layer.Init(c.kind, c.w, c.h, nullptr)) << c.kind << " " << c.w << " " << c.h;
        EXPECT_EQ(layer.GetKind(), kLayer32bpp);
        EXPECT_EQ(layer.GetWidth(), 100);
        EXPECT_EQ(layer.GetImage32().GetPixel(5, 5), 0xFF112233u);
    }
    // SetSize keeps the same rule: a refused size leaves the pixels as they were.
    EXPECT_FALSE(layer.SetSize(0, 0));
    EXPECT_FALSE(layer.SetSize(big, 1));
    EXPECT_EQ(layer.GetImage32().GetPixel(5, 5), 0xFF112233u);
}

TEST(Layer, PrepareDepthSizesAnUnusedDepthOnFirstUse) {
    CMangaLayer layer;
    // PrepareDepth takes its size from the layer, so before Init there is nothing to size by and
    // it fails.
    EXPECT_FALSE(layer.PrepareDepth(64));  // no size yet
    ASSERT_TRUE(layer.Init(kLayer32bpp, 260, 130, nullptr));
    EXPECT_FALSE(layer.IsDepthPrepared(64));
    // Preparing a depth sizes its image, backup and chain together, just as Init does for the
    // depth of the kind.
    ASSERT_TRUE(layer.PrepareDepth(64));
    EXPECT_EQ(layer.GetImage64().width, 260);
    EXPECT_EQ(layer.GetBackup64().height, 130);
    ASSERT_NE(layer.GetMip64().GetLevel(1), nullptr);
    EXPECT_EQ(layer.GetMip64().GetLevel(1)->width, 130);
    // 24 is not one of the five depths, so it is refused even though the layer now has a size.
    EXPECT_FALSE(layer.PrepareDepth(24));
    // A prepared depth follows later sizes.
    ASSERT_TRUE(layer.SetSize(400, 300));
    EXPECT_EQ(layer.GetImage64().width, 400);
    EXPECT_EQ(layer.GetImage32().width, 400);
    // SetSize resizes the depths in use and does not prepare further ones, so the 16-bit image
    // stays without tables.
    EXPECT_FALSE(layer.IsDepthPrepared(16));
}

TEST(Layer, EmptyLayerOfALargeCanvasStaysUnderFourMegabytes) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 20000, 20000, nullptr));
    // The sum takes in the depths that were never prepared, so tables allocated for them by
    // mistake would count against the limit too.
    size_t bytes =
        layer.GetImage64().GetTableMemorySize() + layer.GetImage32().GetTableMemorySize() +
        layer.GetImage16().GetTableMemorySize() + layer.GetImage8().GetTableMemorySize() +
        layer.GetImage1().GetTableMemorySize() + layer.GetBackup64().GetTableMemorySize() +
        layer.GetBackup32().GetTableMemorySize() + layer.GetBackup16().GetTableMemorySize() +
        layer.GetBackup8().GetTableMemorySize() + layer.GetBackup1().GetTableMemorySize();
    // Levels are numbered from 1, and GetLevel may return null where a chain has no such level, so
    // each pointer is tested before use.
    for (int i = 1; i <= kMipLevelCount; ++i) {
        if (auto* l = layer.GetMip32().GetLevel(i)) bytes += l->GetTableMemorySize();
        if (auto* l = layer.GetMip64().GetLevel(i)) bytes += l->GetTableMemorySize();
        if (auto* l = layer.GetMip16().GetLevel(i)) bytes += l->GetTableMemorySize();
        if (auto* l = layer.GetMip8().GetLevel(i)) bytes += l->GetTableMemorySize();
        if (auto* l = layer.GetMip1().GetLevel(i)) bytes += l->GetTableMemorySize();
    }
    // The limit is 4194304 bytes. With tiles of 128 pixels the canvas has 157 x 157 = 24649 tiles,
    // which leaves about 170 bytes a tile for the images, backups and levels together.
    EXPECT_LE(bytes, size_t(4) << 20);
    // Row buffers come with the first write, so an image that was only sized has none.
    EXPECT_EQ(layer.GetImage32().CountRowBuffers(), 0);
}

TEST(Layer, WidthOfKindsWithoutOwnImageIsTheDocumentSize) {
    auto doc = MakeTestDocument(640, 480);
    for (int32_t kind : {kLayerVector, kLayerPen, kLayerFolder}) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kind, 640, 480, doc.get()));
        // A folder has no 32-bit image to resize. For the others the image is made smaller than
        // the document, so the two possible answers differ.
        if (kind != kLayerFolder) {
            ASSERT_TRUE(layer.GetImage32().Resize(100, 50));
        }
        EXPECT_EQ(layer.GetWidth(), 640) << kind;
        EXPECT_EQ(layer.GetHeight(), 480) << kind;
        EXPECT_EQ(layer.GetTargetWidth(), 640) << kind;
    }
    // A text layer goes the other way: its size is that of its image, even when the document is
    // larger.
    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 640, 480, doc.get()));
    ASSERT_TRUE(text.GetImage32().Resize(100, 50));
    EXPECT_EQ(text.GetWidth(), 100);
    EXPECT_EQ(text.GetHeight(), 50);

    // With no document to ask, the size falls back to 1 x 1, so it is never zero.
    CMangaLayer orphan;
    orphan.SetKind(kLayerFolder);
    EXPECT_EQ(orphan.GetWidth(), 1);
    EXPECT_EQ(orphan.GetHeight(), 1);
}

TEST(Layer, BlendOperations) {
    struct Case {
        int32_t mode;
        uint8_t lumi;
        int op;
        int keepAlphaOp;
    };
    // In these rows the lumi flag matters for mode 3 alone, which moves from 29 to 30, the
    // operation of mode 4. The keep-alpha operation is the plain one less 24 in each row, as in 29
    // and 5.
    const Case cases[] = {
        {3, 0, 29, 5}, {3, 1, 30, 6}, {1, 0, 28, 4}, {1, 1, 28, 4},
        {4, 0, 30, 6}, {4, 1, 30, 6}, {2, 1, 32, 8},
    };
    for (const Case& c : cases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.SetBlendMode(c.mode));
        layer.SetLumi(c.lumi);
        EXPECT_EQ(layer.GetBlendOp(), c.op) << c.mode << " " << int(c.lumi);
        EXPECT_EQ(layer.GetBlendOpKeepAlpha(), c.keepAlphaOp) << c.mode << " " << int(c.lumi);
    }
}

TEST(Layer, Alpha16) {
    CMangaLayer layer;
    // The 8-bit alpha is multiplied by 257, which maps 255 exactly to 65535: 128 gives 32896 and 1
    // gives 257.
    const int cases[][2] = {{255, 65535}, {128, 32896}, {0, 0}, {1, 257}};
    for (const auto& c : cases) {
        ASSERT_TRUE(layer.SetAlpha(c[0]));
        EXPECT_EQ(layer.GetAlpha16(), c[1]) << c[0];
    }
}

TEST(Layer, ScratchSlotsClampAsDocumented) {
    CMangaLayer layer;
    // A negative slot means slot 0, while a slot past 15 gives null, so callers of these getters
    // must check the pointer.
    EXPECT_EQ(layer.GetFolderBuffer32(-1), layer.GetFolderBuffer32(0));
    EXPECT_EQ(layer.GetFolderBuffer64(-7), layer.GetFolderBuffer64(0));
    EXPECT_NE(layer.GetClipBuffer32(15), nullptr);
    EXPECT_NE(layer.GetClipBuffer32(15), layer.GetClipBuffer32(0));
    EXPECT_EQ(layer.GetFolderBuffer32(16), nullptr);
    EXPECT_EQ(layer.GetFolderBuffer64(16), nullptr);
    EXPECT_EQ(layer.GetClipBuffer32(16), nullptr);
    EXPECT_EQ(layer.GetClipBuffer64(1000), nullptr);
    EXPECT_EQ(layer.GetClipBufferRect(16), nullptr);
    EXPECT_EQ(layer.GetClipBufferRect(-1), layer.GetClipBufferRect(0));

    // The arguments are the value and then the slot. Here a slot past the end falls back to slot
    // 0, unlike the buffer getters, which return null for 16.
    layer.SetFolderBufferPending(1, 16);
    EXPECT_EQ(layer.GetFolderBufferPending(0), 1);
    layer.SetFolderBufferPending(0, -1);
    EXPECT_EQ(layer.GetFolderBufferPending(0), 0);
    // 15 is the last real slot. Slot 0 must stay 0, which shows that the value was not redirected
    // there.
    layer.SetFolderBufferPending(1, 15);
    EXPECT_EQ(layer.GetFolderBufferPending(15), 1);
    EXPECT_EQ(layer.GetFolderBufferPending(0), 0);
    EXPECT_EQ(layer.GetFolderBufferPending(99), 0);
}

TEST(Layer, ChangeState) {
    CMangaLayer layer;
    layer.MarkChanged();
    layer.MarkChanged();
    // The counter goes up with each call, while the changed, new and stale states are plain flags.
    EXPECT_EQ(layer.GetChangeCounter(), 2u);
    EXPECT_TRUE(layer.IsChanged());
    EXPECT_FALSE(layer.IsNew());
    EXPECT_TRUE(layer.IsHistogramStale());
    // Taking the refresh also clears it. Two marks leave one pending refresh, so the second call
    // returns false.
    EXPECT_TRUE(layer.TakePendingRefresh());
    EXPECT_FALSE(layer.TakePendingRefresh());

    CMangaLayer fresh;
    EXPECT_TRUE(fresh.NeedsSave());
    // Clearing the changed state also ends the new state, otherwise the layer would go on asking
    // to be saved.
    fresh.SetChanged(0);
    EXPECT_FALSE(fresh.NeedsSave());
    EXPECT_FALSE(fresh.IsNew());
}

TEST(Layer, CopyPropertiesWithoutChangeStateKeepsTheTargetsButCopiesNew) {
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer source;
    // The source is marked twice and the target once, so counts of 2 and 1 show whose change state
    // was kept.
    source.MarkChanged();
    source.MarkChanged();
    source.SetName(L"Ink");
    source.SetAlpha(40);
    CMangaLayer target;
    target.MarkChanged();
    const uint64_t time = target.GetChangeTime();
    // MarkChanged has just cleared the new flag. It is set again so that the copy from the source,
    // which is not new, can be seen to clear it.
    target.SetNew(1);

    target.CopyProperties(source, doc.get(), false);
    EXPECT_EQ(target.GetName(), L"Ink");
    EXPECT_EQ(target.GetAlpha(), 40);
    EXPECT_EQ(target.GetEngine(), doc.get());
    EXPECT_EQ(target.GetChangeCounter(), 1u);
    EXPECT_EQ(target.GetChangeTime(), time);
    EXPECT_FALSE(target.IsNew());  // copied from the source

    // By default the change state is copied as well, so the target now takes over the source's
    // count of 2.
    target.CopyProperties(source, doc.get());
    EXPECT_EQ(target.GetChangeCounter(), 2u);
}

TEST(Layer, CopyPropertiesCopiesKindRecords) {
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer vec;
    ASSERT_TRUE(vec.Init(kLayerVector, 100, 100, doc.get()));
    vec.GetVectorList().AddObject(nullptr)->SetRect(1, 2, 3, 4);
    vec.GetVectorList().AddObject(nullptr)->SetRect(5, 6, 7, 8);
    // This leaves object 1 selected and object 0 not, so the copied selection can be checked index
    // by index.
    vec.GetVectorList().ClearSelection({1});
    CMangaLayer copy;
    copy.CopyProperties(vec, doc.get());
    ASSERT_EQ(copy.GetVectorList().GetCount(), 2);
    EXPECT_EQ(copy.GetVectorList().GetItem(1)->GetBounds(), TRect(5, 6, 7, 8));
    // The objects are duplicated and not shared, so an edit of the copy leaves the source's shapes
    // alone.
    EXPECT_NE(copy.GetVectorList().GetItem(1), vec.GetVectorList().GetItem(1));
    EXPECT_TRUE(copy.GetVectorList().IsSelected(1));
    EXPECT_FALSE(copy.GetVectorList().IsSelected(0));

    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 100, 100, doc.get()));
    text.GetText().offsetX = 17;
    CMangaLayer textCopy;
    textCopy.CopyProperties(text, doc.get());
    EXPECT_EQ(textCopy.GetText().offsetX, 17);
}

TEST(Layer, CopyFromCopiesPixelsAndLevels) {
    auto doc = MakeTestDocument(300, 300);
    for (int32_t kind : {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp}) {
        CMangaLayer source;
        ASSERT_TRUE(source.Init(kind, 300, 260, doc.get()));
        switch (kind) {
            case kLayer1bpp:
                source.GetImage1().SetPixel(200, 10, 1);
                break;
            case kLayer8bpp:
                source.GetImage8().SetPixel(200, 10, 99);
                break;
            case kLayer16bpp:
                source.GetImage16().SetPixel(200, 10, 999);
                break;
            case kLayer32bpp:
                source.GetImage32().SetPixel(200, 10, 0xFF010203u);
                break;
            default:
                source.GetImage64().SetPixel(200, 10, 0xFFFF000100020003ull);
                break;
        }
        // The levels are brought up to date before the copy, since the copy is compared with them
        // below. SetPixel is called on the image and not on the chain.
        source.GetMip32().RebuildFull();
        source.GetMip64().RebuildFull();
        CMangaLayer copy;
        ASSERT_TRUE(copy.CopyFrom(source, doc.get())) << kind;
        EXPECT_EQ(copy.GetKind(), kind);
        EXPECT_EQ(copy.GetWidth(), 300);
        EXPECT_EQ(copy.GetHeight(), 260);
        // The pixel at x 200, y 10 lies in the second tile column, 128 to 255, and the first row.
        // The bounds are that one tile, given as left, top, width and height.
        EXPECT_EQ(copy.GetCachedTileBounds(), TRect(128, 0, 128, 128)) << kind;
        switch (kind) {
            case kLayer1bpp:
                EXPECT_EQ(copy.GetImage1().GetPixel(200, 10), 1);
                break;
            case kLayer8bpp:
                EXPECT_EQ(copy.GetImage8().GetPixel(200, 10), 99);
                break;
            case kLayer16bpp:
                EXPECT_EQ(copy.GetImage16().GetPixel(200, 10), 999);
                break;
            case kLayer32bpp:
                EXPECT_EQ(copy.GetImage32().GetPixel(200, 10), 0xFF010203u);
                // Level 1 halves the position, so (200, 10) is found at (100, 5). The nonzero
                // check after it rules out two empty levels that merely agree.
                EXPECT_EQ(copy.GetMip32().GetLevel(1)->GetPixel(100, 5),
                          source.GetMip32().GetLevel(1)->GetPixel(100, 5));
                EXPECT_NE(copy.GetMip32().GetLevel(1)->GetPixel(100, 5), 0u);
                break;
            default:
                EXPECT_EQ(copy.GetImage64().GetPixel(200, 10), 0xFFFF000100020003ull);
                EXPECT_NE(copy.GetMip64().GetLevel(1)->GetPixel(100, 5), 0u);
                break;
        }
    }
}

TEST(Layer, CopyFromWithAndWithoutMask) {
    auto doc = MakeTestDocument(200, 200);
    CMangaLayer source;
    ASSERT_TRUE(source.Init(kLayer32bpp, 200, 200, doc.get()));
    // The mask has a size unlike the layer's 200 x 200, so a copy sized from the layer would be
    // noticed.
    ASSERT_NE(source.AddMask(256, 128, 0), nullptr);
    source.GetMask()->image.SetPixel(3, 4, 5000);
    source.GetMask()->SetOffset(-128, 0);

    CMangaLayer copy;
    ASSERT_TRUE(copy.CopyFrom(source, doc.get()));
    ASSERT_TRUE(copy.HasMask());
    // The copy gets a mask object of its own, and its owner must name the copy, not the source.
    EXPECT_NE(copy.GetMask(), source.GetMask());
    EXPECT_EQ(copy.GetMask()->owner, &copy);
    EXPECT_EQ(copy.GetMask()->GetWidth(), 256);
    EXPECT_EQ(copy.GetMask()->image.GetPixel(3, 4), 5000);
    EXPECT_EQ(copy.GetMask()->GetOffsetX(), -128);
    // The copy edits the pixels as its source does, not the mask it was given.
    EXPECT_EQ(copy.GetEditTarget(), 0);

    CMangaLayer plain;
    ASSERT_TRUE(plain.Init(kLayer32bpp, 200, 200, doc.get()));
    // This copy goes onto a layer that already has a mask. The source has none, so the old mask
    // must go and not survive under the new pixels.
    ASSERT_TRUE(copy.CopyFrom(plain, doc.get()));
    EXPECT_FALSE(copy.HasMask());
    EXPECT_EQ(copy.GetEditTarget(), 0);
}

TEST(Layer, CopyFromALayerNeverSizedReportsFailure) {
    CMangaLayer blank;  // constructed, never given a size
    CMangaLayer copy;
    ASSERT_TRUE(copy.Init(kLayer32bpp, 64, 64, nullptr));
    copy.GetImage32().SetPixel(1, 1, 0xFF000000u);
    EXPECT_FALSE(copy.CopyFrom(blank, nullptr));
    EXPECT_EQ(copy.GetKind(), kLayer32bpp);
    // A failed copy is not undone: the black pixel set above is gone. A caller that needs the old
    // contents must keep them elsewhere, unlike with a refused Init.
    EXPECT_FALSE(copy.HasContent());
    EXPECT_TRUE(copy.CopyFrom(copy, nullptr));  // a copy onto itself changes nothing
}

TEST(Layer, CopyFromAFolderCopiesPropertiesOnly) {
    auto doc = MakeTestDocument(200, 200);
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 200, 200, doc.get()));
    folder.SetName(L"Folder1");
    // Mode 0 on a folder is what IsThrough reports, so this also shows that the mode was copied.
    folder.SetBlendMode(0);
    CMangaLayer copy;
    ASSERT_TRUE(copy.CopyFrom(folder, doc.get()));
    EXPECT_TRUE(copy.IsFolder());
    EXPECT_EQ(copy.GetName(), L"Folder1");
    EXPECT_TRUE(copy.IsThrough());
    // A folder has no pixels to copy, so success here must not depend on an image and must not
    // size one.
    for (int bits : {1, 8, 16, 32, 64}) EXPECT_FALSE(copy.IsDepthPrepared(bits));
}

TEST(Layer, ImageBytesCountTheWholeGrid) {
    struct Case {
        int32_t kind;
        uint64_t perTile;
    };
    // A tile has 128 x 128 = 16384 pixels, which gives 131072 bytes at 64 bits and 2048 at one
    // bit. Text and vector layers count as 0 although Init sizes a 32-bit image for them; a pen
    // layer does count.
    const Case cases[] = {{kLayer64bpp, 131072}, {kLayer32bpp, 65536}, {kLayerPen, 65536},
                          {kLayer16bpp, 32768},  {kLayer8bpp, 16384},  {kLayer1bpp, 2048},
                          {kLayerFolder, 0},     {kLayerText, 0},      {kLayerVector, 0}};
    for (const Case& c : cases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(c.kind, 300, 129, nullptr));  // 3 x 2 tiles
        // No pixel has been written, so the figure comes from the grid and not from tiles in use.
        // For 32 bits it is 6 x 65536 = 393216.
        EXPECT_EQ(layer.GetImageBytes(), 6 * c.perTile) << c.kind;
    }
}

}  // namespace layer_test
}  // namespace neet
