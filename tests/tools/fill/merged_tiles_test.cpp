// The merged picture the region searches read tile by tile: every tile equals the merged rows of
// the same document (layers with offsets, masks, folders, hidden and reference layers, every
// depth, with and without the selection's tint), a search composites only the tiles it reaches
// and finds the region a plain search of the merged rows finds, and tiles that cannot be had
// fail the search.
#include "tools/fill/merged_tiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "tests/engine/document/tree_fixture.h"
#include "tools/fill/flood_fill.h"

namespace neet {
namespace {

// Not a multiple of the tile side, nor of the merged rows' 64-row bands.
constexpr int kSideW = 300;
constexpr int kSideH = 270;

struct TSpot {
    int x, y;
};

// A small deterministic generator, so every run draws the same documents.
struct TRandom {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

// Rectangles of a few colours, so regions are large and meet each other.
void Paint(CMangaLayer& layer, TRandom& random) {
    static const uint32_t kColours[] = {0xff000000u, 0xffffffffu, 0x80ff0000u, 0xff2040c0u, 0};
    for (int i = 0; i < 24; ++i) {
        const int x = random.Below(kSideW) - 20, y = random.Below(kSideH) - 20;
        const int w = 1 + random.Below(120), h = 1 + random.Below(120);
        const uint32_t c = kColours[random.Below(5)];
        switch (layer.GetKind()) {
            case kLayer1bpp:
                layer.GetImage1().FillRect(x, y, w, h, uint8_t(c != 0));
                break;
            case kLayer8bpp:
                layer.GetImage8().FillRect(x, y, w, h, uint8_t(c >> 24));
                break;
            case kLayer32bpp:
                layer.GetImage32().FillRect(x, y, w, h, c);
                break;
            case kLayer64bpp:
                layer.GetImage64().FillRect(x, y, w, h, Pixel32To64(c));
                break;
            default:
                break;
        }
    }
}

struct TDocCase {
    const char* name;
    std::vector<tree_fixture::TTreeRow> rows;
    // Per row: the layer's offset, and whether it gets a mask.
    std::vector<TSpot> offsets;
    int masked = -1;
    bool referenceOnly = false;
};

std::unique_ptr<CMangaEngine> MakeDocument(const TDocCase& c, uint32_t seed) {
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->SetCanvasSize(kSideW, kSideH)) return nullptr;
    TRandom random{seed};
    for (size_t i = 0; i < c.rows.size(); ++i) {
        CMangaLayer* layer = tree_fixture::AppendLayer(*doc, c.rows[i].kind);
        if (!layer) return nullptr;
        tree_fixture::ApplyRow(*doc, int(i), c.rows[i]);
        Paint(*layer, random);
        if (i < c.offsets.size()) layer->SetOffset(c.offsets[i].x, c.offsets[i].y);
        if (int(i) == c.masked) {
            CMangaLayerMask* mask = layer->AddMask();
            if (!mask) return nullptr;
            mask->image.FillRect(40, 30, 150, 170, 0xffff);
            mask->image.FillRect(100, 0, 30, kSideH, 0x8000);
        }
    }
    tree_fixture::FinishTree(*doc, c.rows);
    if (c.referenceOnly) doc->HideNonReferenceLayers();
    auto* selection = new CMangaSelection();
    selection->engine = doc.get();
    if (!selection->Resize(kSideW, kSideH)) return nullptr;
    selection->mask.FillRect(50, 60, 200, 150, 255);
    selection->mask.FillRect(0, 200, 130, 40, 100);
    doc->selections[doc->selectionCount] = selection;
    doc->currentSelection = doc->selectionCount++;
    return doc;
}

const std::vector<TDocCase>& DocCases() {
    using tree_fixture::TTreeRow;
    static const std::vector<TDocCase> cases = {
        {"one colour layer", {{kLayer32bpp, -1, ""}}, {}, -1, false},
        {"every depth stacked",
         {{kLayer64bpp, -1, ""}, {kLayer8bpp, -1, ""}, {kLayer1bpp, -1, ""}, {kLayer32bpp, -1, ""}},
         {},
         -1,
         false},
        {"offsets across tile and band edges",
         {{kLayer32bpp, -1, ""}, {kLayer8bpp, -1, ""}, {kLayer32bpp, -1, ""}},
         {{0, 0}, {-37, 91}, {130, -70}},
         -1,
         false},
        {"a masked layer", {{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, ""}}, {}, 1, false},
        {"folders, a hidden layer and clipping",
         {{kLayer32bpp, -1, ""},
          {kLayerFolder, -1, ""},
          {kLayer32bpp, 1, ""},
          {kLayer32bpp, 1, "h"},
          {kLayer32bpp, 1, "c"}},
         {},
         -1,
         false},
        {"reference layers alone",
         {{kLayer32bpp, -1, "r"}, {kLayer8bpp, -1, ""}, {kLayer32bpp, -1, "r"}},
         {{0, 0}, {0, 0}, {64, 65}},
         -1,
         true},
    };
    return cases;
}

TEST(MergedTilesTest, EveryTileEqualsTheMergedRowsOfTheSameDocument) {
    for (const TDocCase& c : DocCases()) {
        for (const bool tinted : {false, true}) {
            const std::string where = std::string(c.name) + (tinted ? " tinted" : " plain");
            std::unique_ptr<CMangaEngine> doc = MakeDocument(c, 7);
            ASSERT_TRUE(doc) << where;
            CMergedTiles merged;
            ASSERT_TRUE(merged.Begin(*doc, tinted)) << where;
            // Tiles asked for in an order of their own, then all at once.
            TRandom random{3};
            for (int i = 0; i < 400; ++i) {
                const int x = random.Below(kSideW), y = random.Below(kSideH);
                const uint32_t* row = doc->GetCompositeRow(y, tinted);
                ASSERT_EQ(merged.Pixel(x, y), row[x]) << where << " at " << x << "," << y;
            }
            ASSERT_TRUE(merged.ComposeAll()) << where;
            int differing = 0;
            for (int y = 0; y < kSideH; ++y) {
                const uint32_t* row = doc->GetCompositeRow(y, tinted);
                for (int x = 0; x < kSideW; ++x)
                    differing += merged.Image().GetPixel(x, y) != row[x];
            }
            EXPECT_EQ(differing, 0) << where;
            EXPECT_FALSE(merged.Failed()) << where;
        }
    }
}

// The region of (x, y) by a plain 4-connected walk over the merged rows.
std::vector<uint8_t> RowRegion(CMangaEngine& doc, int x, int y, int threshold, bool tinted) {
    const int w = doc.GetWidth(), h = doc.GetHeight();
    std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(h));
    for (int py = 0; py < h; ++py) {
        const uint32_t* row = doc.GetCompositeRow(py, tinted);
        rows[size_t(py)].assign(row, row + w);
    }
    const uint32_t seed = rows[size_t(y)][size_t(x)];
    std::vector<uint8_t> region(size_t(w) * size_t(h), 0);
    std::deque<TSpot> open{{x, y}};
    region[size_t(y) * size_t(w) + size_t(x)] = 255;
    while (!open.empty()) {
        const TSpot p = open.front();
        open.pop_front();
        const TSpot next[] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const TSpot& n : next) {
            if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
            uint8_t& at = region[size_t(n.y) * size_t(w) + size_t(n.x)];
            if (at || ColorDiffers32(rows[size_t(n.y)][size_t(n.x)], seed, threshold)) continue;
            at = 255;
            open.push_back(n);
        }
    }
    return region;
}

std::vector<uint8_t> MaskBytes(const CImageTile8& mask) {
    std::vector<uint8_t> out;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) out.push_back(mask.GetPixel(x, y));
    return out;
}

TEST(MergedTilesTest, TheMergedSearchFindsTheRegionOfTheMergedRows) {
    const int thresholds[] = {1, 30, 254};
    for (const TDocCase& c : DocCases()) {
        for (const bool tinted : {false, true}) {
            std::unique_ptr<CMangaEngine> doc = MakeDocument(c, 11);
            ASSERT_TRUE(doc);
            TRandom random{5};
            for (int k = 0; k < 6; ++k) {
                const int x = random.Below(kSideW), y = random.Below(kSideH);
                const int threshold = thresholds[k % 3];
                const std::string where = std::string(c.name) + (tinted ? " tinted" : " plain") +
                                          " seed " + std::to_string(x) + "," + std::to_string(y) +
                                          " threshold " + std::to_string(threshold);
                CImageTile8 mask(kSideW, kSideH);
                ASSERT_TRUE(
                    MakeReferenceMask(*doc, mask, x, y, 255, threshold, tinted, nullptr, nullptr))
                    << where;
                EXPECT_EQ(MaskBytes(mask), RowRegion(*doc, x, y, threshold, tinted)) << where;
            }
        }
    }
}

// A closed box in one corner of a large document: the search composites only the tiles the box
// meets and their neighbours, and its region is the box's inside.
TEST(MergedTilesTest, ASearchCompositesOnlyTheTilesItReaches) {
    constexpr int kSide = 2048;  // 16 x 16 tiles
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(kSide, kSide));
    CMangaLayer* layer = tree_fixture::AppendLayer(*doc, kLayer32bpp);
    ASSERT_TRUE(layer);
    doc->RebuildParentIndices();
    CImageTile32& image = layer->GetImage32();
    image.Clear(0xffffffffu);
    const TRect box(100, 90, 200, 60);  // in tiles (0..2, 0..1)
    image.FillRect(box.x, box.y, box.w, box.h, 0xff000000u);
    image.FillRect(box.x + 1, box.y + 1, box.w - 2, box.h - 2, 0xffffffffu);

    CMergedTiles merged;
    ASSERT_TRUE(merged.Begin(*doc, false));
    CImageTile8 mask(kSide, kSide);
    ASSERT_TRUE(SearchMergedTiles(merged, mask, 150, 120, 255, 1, nullptr, nullptr));
    EXPECT_EQ(mask.GetContentBounds(), TRect(box.x + 1, box.y + 1, box.w - 2, box.h - 2));
    int inside = 0;
    for (uint8_t v : MaskBytes(mask)) inside += v == 255;
    EXPECT_EQ(inside, (box.w - 2) * (box.h - 2));
    EXPECT_EQ(merged.CountComposed(), 3 * 2);
    EXPECT_EQ(merged.Image().CountAllocatedTiles(), 3 * 2);

    // The same click outside the box reaches the whole document.
    CImageTile8 outside(kSide, kSide);
    ASSERT_TRUE(SearchMergedTiles(merged, outside, 5, 5, 255, 1, nullptr, nullptr));
    EXPECT_EQ(merged.CountComposed(), 16 * 16);
    EXPECT_EQ(outside.GetPixel(kSide - 1, kSide - 1), 255);
    EXPECT_EQ(outside.GetPixel(150, 120), 0);

    // Kept for the next search, the tiles are composited again from the document as it is then.
    image.FillRect(box.x, box.y, box.w, box.h, 0xffffffffu);
    ASSERT_TRUE(merged.Begin(*doc, false));
    EXPECT_EQ(merged.CountComposed(), 0);
    CImageTile8 again(kSide, kSide);
    ASSERT_TRUE(SearchMergedTiles(merged, again, 150, 120, 255, 1, nullptr, nullptr));
    EXPECT_EQ(again.GetPixel(kSide - 1, kSide - 1), 255);
    EXPECT_EQ(again.GetPixel(box.x, box.y), 255);
}

// Tiles that cannot be composited fail the search with or without the selection's tint, so no
// region is made from a picture the search could not see; without them the same search works.
TEST(MergedTilesTest, TilesThatCannotBeHadFailTheSearch) {
    for (const bool tinted : {false, true}) {
        std::unique_ptr<CMangaEngine> doc = MakeDocument(DocCases()[0], 13);
        ASSERT_TRUE(doc);
        CImageTile8 mask(kSideW, kSideH);
        doc->failCompositeAllocations = true;
        EXPECT_FALSE(MakeReferenceMask(*doc, mask, 10, 10, 255, 1, tinted, nullptr, nullptr))
            << tinted;
        doc->failCompositeAllocations = false;
        EXPECT_TRUE(MakeReferenceMask(*doc, mask, 10, 10, 255, 1, tinted, nullptr, nullptr))
            << tinted;
    }
    // A document without its compositor, or a tinted search without a selection, has no picture.
    std::unique_ptr<CMangaEngine> doc = MakeDocument(DocCases()[0], 13);
    ASSERT_TRUE(doc);
    doc->currentSelection = 5;  // an empty slot
    CMergedTiles merged;
    EXPECT_FALSE(merged.Begin(*doc, true));
    EXPECT_TRUE(merged.Begin(*doc, false));
    doc->drawer.reset();
    EXPECT_FALSE(merged.Begin(*doc, false));
}

// The area limit stops the search once the runs' bounding box reaches it: exactly on the
// region's box it fails, one pixel more and it finds the whole region.
TEST(MergedTilesTest, TheAreaLimitStopsTheSearchExactlyOnIt) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(kSideW, kSideH));
    CMangaLayer* layer = tree_fixture::AppendLayer(*doc, kLayer32bpp);
    ASSERT_TRUE(layer);
    doc->RebuildParentIndices();
    const TRect inside(31, 41, 150, 170);
    layer->GetImage32().FillRect(inside.x - 1, inside.y - 1, inside.w + 2, inside.h + 2,
                                 0xff000000u);
    layer->GetImage32().FillRect(inside.x, inside.y, inside.w, inside.h, 0xffffffffu);
    const int32_t area = inside.w * inside.h;
    struct TCase {
        int32_t limit;
        bool found;
    };
    for (const TCase& c : {TCase{area - 1, false}, TCase{area, false}, TCase{area + 1, true}}) {
        CImageTile8 mask(kSideW, kSideH);
        EXPECT_EQ(MakeReferenceMask(*doc, mask, 100, 100, 255, 1, false, nullptr, &c.limit),
                  c.found)
            << c.limit;
        if (c.found) EXPECT_EQ(mask.GetContentBounds(), inside);
    }
}

// A search's merged tiles stay for the next click only while they fit the kept budget: a grid of
// exactly the budget is kept, one tile column more is given back when the search ends.
TEST(MergedTilesTest, TilesPastTheKeptBudgetAreGivenBackAfterTheSearch) {
    constexpr int kTileBytes = 128 * 128 * 4;
    static_assert(CMergedTiles::kKeptBytes == size_t(2048) * kTileBytes, "64 x 32 tiles");
    for (const auto& [width, kept] : {std::pair{64 * 128, 64 * 32}, std::pair{65 * 128, 0}}) {
        auto doc = std::make_unique<CMangaEngine>();
        ASSERT_TRUE(doc->SetCanvasSize(width, 32 * 128));
        CMangaLayer* layer = tree_fixture::AppendLayer(*doc, kLayer32bpp);
        ASSERT_TRUE(layer);
        doc->RebuildParentIndices();
        layer->GetImage32().Clear(0xffffffffu);
        CImageTile8 mask(width, 32 * 128);
        ASSERT_TRUE(MakeReferenceMask(*doc, mask, 5, 5, 255, 1, false, nullptr, nullptr));
        EXPECT_EQ(mask.GetPixel(width - 1, 32 * 128 - 1), 255) << width;
        EXPECT_EQ(ThreadMergedTiles().Image().CountAllocatedTiles(), kept) << width;
    }
}

}  // namespace
}  // namespace neet
