// The selection object: its mask queries, derived levels, canvas changes, and the outline cache
// with its level choice, tracing and dashed drawing.
#include "engine/selection/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "base/numeric/math_util.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/scale.h"

namespace selection_test {

using neet::CImage32;
using neet::CImageTile8;
using neet::CMangaOutlineEdge;
using neet::CMangaOutlineLevel;
using neet::CMangaSelection;
using neet::TRect;

using Edge = std::tuple<int, int, int>;  // x, y, vertical

// The two dash colours and the background all differ, so a pixel that still holds kBackground was
// not drawn on. WrittenPixels rests on this: a test that drew with kBackground would see nothing.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kBackground = 0x12345678u;

// Keeps the order of the list and its repeats, so a comparison with PlainTrace also checks in
// which order the tracer emits edges. UniqueEdges drops both, for comparison with ReferenceEdges.
std::vector<Edge> EdgesOf(const CMangaOutlineLevel& level) {
    std::vector<Edge> out;
    for (const CMangaOutlineEdge& e : level.edges) out.emplace_back(e.x, e.y, e.vertical);
    return out;
}

// Every unit edge between a set and an unset pixel (outside counts as unset), worked out pixel
// by pixel.
std::set<Edge> ReferenceEdges(const CImageTile8& image) {
    // A vertical edge (x, y, 1) lies between pixels x - 1 and x of row y, a horizontal one (x, y,
    // 0) between rows y - 1 and y. Pixel (10, 20) alone thus gives (10, 20, 1), (11, 20, 1), (10,
    // 20, 0) and (10, 21, 0). The loops run up to and including width and height, because the
    // right and bottom canvas borders are listed at those coordinates. GetPixel is expected to
    // read 0 outside the image.
    std::set<Edge> out;
    const auto set = [&](int x, int y) { return image.GetPixel(x, y) != 0; };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x <= image.width; ++x)
            if (set(x - 1, y) != set(x, y)) out.emplace(x, y, 1);
    for (int y = 0; y <= image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (set(x, y - 1) != set(x, y)) out.emplace(x, y, 0);
    return out;
}

// The trace written out as plainly as it can be: tile by tile over the bounds and one tile
// more, every pixel read through GetPixel, in the order the outline lists its edges.
std::vector<Edge> PlainTrace(const CImageTile8& image) {
    std::vector<Edge> out;
    const int W = image.width, H = image.height;
    const TRect r = image.GetTileBounds();
    // A mask with no tiles in use returns here, before the border loops at the end.
    if (r.IsEmpty()) return out;
    const auto set = [&](int x, int y) { return image.GetPixel(x, y) != 0; };
    // True for a tile inside the grid that has pixels of its own or a fill other than the default.
    // InGrid must come first, since the caller also asks about column -1 and row -1.
    const auto held = [&](int c, int row) {
        return image.InGrid(c, row) &&
               (image.IsTileAllocated(c, row) || image.GetTileFill(c, row) != image.defaultFill);
    };
    // True when nothing in the tile is set. An allocated tile has its 128 x 128 bytes scanned, and
    // one that holds only zeros is then judged by its fill like the others. The loop below also
    // asks about tiles off the grid, so both tile queries must accept such positions.
    const auto zero = [&](int c, int row) {
        if (image.IsTileAllocated(c, row)) {
            const uint8_t* p = image.tiles[c + row * image.columns]->pixels;
            if (std::any_of(p, p + 128 * 128, [](uint8_t v) { return v != 0; })) return false;
        }
        return image.GetTileFill(c, row) == 0;
    };
    // Compares one pixel with its left and upper neighbours, so an edge belongs to the pixel on
    // its right or below it. The vertical edge goes out before the horizontal one, and the exact
    // list comparisons depend on that order. Tiles on the right and bottom can reach past the
    // canvas, hence the early return. The edges at x == W and y == H are therefore left to the
    // border loops at the end.
    const auto test = [&](int px, int py) {
        if (px >= W || py >= H) return;
        if (set(px - 1, py) != set(px, py)) out.emplace_back(px, py, 1);
        if (set(px, py - 1) != set(px, py)) out.emplace_back(px, py, 0);
    };
    // The range goes past the last tile because the right and bottom edges of a tile's content are
    // found from the next tile over. With r.y 0 and r.h 300, the last row is 300 / 128 + 1 = 3,
    // one beyond the tile rows 0 to 2.
    for (int ty = r.y / 128; ty <= r.y / 128 + r.h / 128 + 1; ++ty)
        for (int tx = r.x / 128; tx <= r.x / 128 + r.w / 128 + 1; ++tx) {
            // The left and upper neighbours count too, since this tile records the edges on its
            // own left and top sides. An empty tile to the right of a selected one still has to be
            // visited.
            if (!held(tx, ty) && !held(tx - 1, ty) && !held(tx, ty - 1)) continue;
            if (zero(tx, ty) && zero(tx - 1, ty) && zero(tx, ty - 1)) continue;
            // Only an allocated tile can have edges in its interior. A tile held as a fill has one
            // value throughout, so testing its left column and top row is enough.
            if (image.IsTileAllocated(tx, ty))
                for (int j = 1; j < 128; ++j)
                    for (int i = 1; i < 128; ++i) test(tx * 128 + i, ty * 128 + j);
            // The left column starts at the corner and the top row at 1, so the corner pixel is
            // tested once. These two loops follow the interior, and the order of the list depends
            // on that as well.
            for (int j = 0; j < 128; ++j) test(tx * 128, ty * 128 + j);
            for (int i = 1; i < 128; ++i) test(tx * 128 + i, ty * 128);
        }
    // The canvas frame is appended last. Its right and bottom sides come from here alone, because
    // test rejects x == W and y == H. The top and left sides were already found above, as pixels
    // outside read as unset, so they appear twice: pixel (0, 0) alone gives (0, 0, 1) and (0, 0,
    // 0) two times each.
    for (int x = 0; x < W; ++x) {
        if (set(x, 0)) out.emplace_back(x, 0, 0);
        if (set(x, H - 1)) out.emplace_back(x, H, 0);
    }
    for (int y = 0; y < H; ++y) {
        if (set(0, y)) out.emplace_back(0, y, 1);
        if (set(W - 1, y)) out.emplace_back(W, y, 1);
    }
    return out;
}

// Loses order and repeats, which is what makes the result comparable with ReferenceEdges, where a
// border edge is listed once.
std::set<Edge> UniqueEdges(const CMangaOutlineLevel& level) {
    const std::vector<Edge> v = EdgesOf(level);
    return std::set<Edge>(v.begin(), v.end());
}

// Compares values, not storage: a fill tile and an allocated tile with the same pixels match. A
// size mismatch ends this helper but not the test that called it. The first four differing pixels
// are printed and the rest only counted, so a wholly wrong mask doesn't flood the log.
void ExpectSamePixels(const CImageTile8& a, const CImageTile8& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y) && ++differing < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(a.GetPixel(x, y))
                              << " vs " << int(b.GetPixel(x, y));
    EXPECT_EQ(differing, 0);
}

// Writes the mask directly, so the levels, the outline marks and the state have to be brought into
// step by hand afterwards. Everything stays in tile fills and no tile is allocated.
void SelectAll(CMangaSelection& s) {
    s.mask.Clear(255);
    s.FillLevels();
    s.outline.Invalidate();
    s.selectionState = CMangaSelection::kStateAll;
}

// A mask with something of every kind: a uniform 255 tile, a uniform partial value, an allocated
// all-zero tile, soft pixels crossing tile borders, and pixels on the right and bottom borders.
void PaintMixed(CMangaSelection& s) {
    // Needs a canvas wider than 256 and taller than 128 pixels, because tile (2, 1) must exist for
    // the assertion below.
    CImageTile8& m = s.mask;
    m.SetTileValue(1, 0, 255);
    m.SetTileValue(0, 1, 77);
    // The call is made for its effect: asking for a writable tile allocates it, which makes it
    // differ in storage, though not in value, from an empty tile.
    ASSERT_NE(m.GetTile(2, 1), nullptr);  // allocated, all zero
    // The sequence of mt19937 is laid down by the C++ standard, so a fixed seed paints the same
    // pixels on each run and platform.
    std::mt19937 rng(7);
    for (int i = 0; i < 900; ++i) {
        // x runs from 100 to 179 and y from 100 to 189, so the cloud straddles the tile borders at
        // 128 in both directions.
        const int x = 100 + static_cast<int>(rng() % 80), y = 100 + static_cast<int>(rng() % 90);
        // 1 + rng() % 255 lies in 1 to 255, never 0, so each of these writes leaves a set pixel,
        // however faint.
        m.SetPixel(x, y, static_cast<uint8_t>(1 + rng() % 255));
    }
    for (int y = 0; y < m.height; y += 3) m.SetPixel(m.width - 1, y, 255);
    for (int x = 0; x < m.width; x += 5) m.SetPixel(x, m.height - 1, 9);
    // The steps above touched the mask alone. The levels are rebuilt and the traced marks dropped
    // so that a later Prepare works from the new pixels.
    s.RebuildLevels();
    s.outline.Invalidate();
    s.selectionState = CMangaSelection::kStateOther;
}

// The set says where something was drawn, not in which colour. Overlapping runs count once.
std::set<std::pair<int, int>> WrittenPixels(const CImage32& image) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (neet::GetPixel(image, x, y) != kBackground) out.emplace(x, y);
    return out;
}

CImage32 Screen(int w, int h) {
    CImage32 image(w, h);
    neet::Fill(image, kBackground);
    return image;
}

// --- Construction and queries ------------------------------------------------------------------

TEST(Selection, NewSelectionIsEmptyAndDrawsNothing) {
    CMangaSelection s;
    EXPECT_EQ(s.engine, nullptr);
    EXPECT_EQ(s.mask.width, 0);
    EXPECT_EQ(s.selectionState, 0);
    // The outline reads the chain of levels and the chain reads the mask, both inside the same
    // selection object.
    EXPECT_EQ(s.outline.levels, &s.levels);
    EXPECT_EQ(s.levels.base, &s.mask);
    EXPECT_EQ(s.outline.currentLevel, -1);
    EXPECT_EQ(s.outline.zoom, 1.0);
    for (bool t : s.outline.traced) EXPECT_FALSE(t);
    EXPECT_FALSE(s.IsSelected());
    // A null mask image doesn't by itself mean that nothing is selected: a fully selected canvas
    // returns null as well. IsSelected tells the two apart.
    EXPECT_EQ(s.GetMaskImage(), nullptr);
    EXPECT_EQ(s.GetMemorySize(), 0u);

    ASSERT_TRUE(s.Resize(300, 200));
    EXPECT_FALSE(s.IsSelected());
    EXPECT_EQ(s.GetMaskImage(), nullptr);
    // 50 x 33: the canvas's aspect inside 50 x 50, cleared.
    EXPECT_EQ(s.preview.width, 50);
    // The longer side becomes 50 and the other follows the aspect: 200 * 50 / 300 is 33.3, which
    // gives 33.
    EXPECT_EQ(s.preview.height, 33);
    EXPECT_EQ(neet::GetPixel(s.preview, 10, 10), 0);
    CImage32 screen = Screen(64, 64);
    s.outline.PickLevel(1.0);
    s.outline.Prepare(0, 0, 0.0, 1.0, false);
    s.outline.SetClip(0, 0, 64, 64);
    s.outline.Draw(screen, 0, kWhite, kBlack, 0, 0);
    EXPECT_TRUE(WrittenPixels(screen).empty());
}

TEST(Selection, AllFillsAreSelectedWithoutAMaskImage) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 200));
    SelectAll(s);
    EXPECT_TRUE(s.IsSelected());
    EXPECT_EQ(s.mask.CountAllocatedTiles(), 0);
    EXPECT_EQ(s.GetMaskImage(), nullptr);
    EXPECT_EQ(s.GetMemorySize(), 0u);
    EXPECT_EQ(neet::GetPixel(s.preview, 0, 0), 255);
    // A fully selected canvas costs no memory at any depth: the reduced levels hold the value as
    // fills, just as the mask does.
    for (int k = 1; k <= 10; ++k) {
        const CImageTile8* level = s.levels.GetLevel(k);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->CountAllocatedTiles(), 0);
        EXPECT_EQ(level->GetPixel(0, 0), 255) << k;
    }

    // The outline is the frame of the canvas, the right and bottom sides on the last column
    // and row.
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    // Compared as sets, because the trace lists the top and left sides of the canvas twice.
    EXPECT_EQ(UniqueEdges(s.outline.level[0]), ReferenceEdges(s.mask));
    // The screen is 10 pixels larger than the canvas each way. The right side is listed at x 300
    // but drawn at 299, and a pixel that landed on 300 would show up here.
    CImage32 screen = Screen(310, 210);
    s.outline.SetClip(0, 0, 310, 210);
    s.outline.Draw(screen, 0, kWhite, kBlack, 0, 0);
    std::set<std::pair<int, int>> frame;
    for (int x = 0; x < 300; ++x) frame.insert({x, 0}), frame.insert({x, 199});
    for (int y = 0; y < 200; ++y) frame.insert({0, y}), frame.insert({299, y});
    EXPECT_EQ(WrittenPixels(screen), frame);
}

// A selection held only in tile fills is still a selection of part of the canvas: masked
// operations must see it, not take the whole layer.
TEST(Selection, MaskImageJudgedByFillsAsWellAsPixels) {
    // One way of painting a 300 x 200 mask and the two answers expected for it. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*paint)(CImageTile8&);
        bool selected;
        bool maskImage;
    };
    // The two answers follow different rules. IsSelected is true as soon as a tile is allocated,
    // even if it holds zeros, or has a fill other than 0. GetMaskImage looks at the values: it
    // returns null when everything is 0 or everything is 255, and the mask in the other cases, so
    // 128 throughout still counts as a mask.
    const Case cases[] = {
        {"empty", [](CImageTile8&) {}, false, false},
        {"one fill tile of 255", [](CImageTile8& m) { m.SetTileValue(0, 0, 255); }, true, true},
        {"one soft fill tile", [](CImageTile8& m) { m.SetTileValue(1, 1, 40); }, true, true},
        {"every fill 128", [](CImageTile8& m) { m.Clear(128); }, true, true},
        {"every fill 255", [](CImageTile8& m) { m.Clear(255); }, true, false},
        {"one pixel", [](CImageTile8& m) { m.SetPixel(5, 5, 255); }, true, true},
        {"allocated zeros", [](CImageTile8& m) { m.GetTile(0, 0); }, true, false},
        {"fills 255, last pixel 254",
         [](CImageTile8& m) {
             // Pixel (299, 199) is the last one of the canvas and the only one that isn't 255. A
             // scan that stopped early, or that looked at fills alone, would take this mask for a
             // full selection.
             m.Clear(255);
             m.SetPixel(299, 199, 254);
         },
         true, true},
    };
    for (const Case& c : cases) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(300, 200));
        c.paint(s.mask);
        EXPECT_EQ(s.IsSelected(), c.selected) << c.name;
        EXPECT_EQ(s.GetMaskImage() != nullptr, c.maskImage) << c.name;
        // The const overload has to give the same answer as the other one.
        const CMangaSelection& cs = s;
        EXPECT_EQ(cs.GetMaskImage() != nullptr, c.maskImage) << c.name;
        if (c.maskImage) {
            EXPECT_EQ(s.GetMaskImage(), &s.mask) << c.name;
        }
    }
}

TEST(Selection, MemoryCountsAllocatedTilesOfMaskAndLevels) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(600, 600));
    s.mask.SetPixel(10, 10, 255);
    s.mask.SetPixel(300, 300, 255);
    s.mask.SetTileValue(4, 4, 255);  // a fill costs nothing
    // A tile is 128 x 128 pixels of one byte, so 16384 bytes. Pixels (10, 10) and (300, 300) fall
    // in tiles (0, 0) and (2, 2), which makes two.
    EXPECT_EQ(s.GetMemorySize(), 2u * 16384u);
    ASSERT_TRUE(s.RebuildLevels());
    uint64_t levelTiles = 0;
    // How many tiles the reductions need is counted rather than fixed here. The test asks only
    // that the reported size is the sum over the mask and levels 1 to 10.
    for (int k = 1; k <= 10; ++k) levelTiles += s.levels.GetLevel(k)->CountAllocatedTiles();
    EXPECT_GT(levelTiles, 0u);
    EXPECT_EQ(s.GetMemorySize(), (2u + levelTiles) * 16384u);
}

TEST(Selection, ClearEmptiesMaskLevelsAndEdgesButKeepsTracedMarksAndPreview) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    PaintMixed(s);
    s.FillLevels();  // preview 255
    // FillLevels has just overwritten the levels with 255, so they are rebuilt from the mask to
    // give Clear real content to empty. The preview is not touched by this and stays at 255.
    ASSERT_TRUE(s.RebuildLevels());
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    ASSERT_FALSE(s.outline.level[0].edges.empty());
    s.Clear();
    EXPECT_FALSE(s.IsSelected());
    EXPECT_EQ(s.mask.CountAllocatedTiles(), 0);
    EXPECT_EQ(s.selectionState, 0);
    EXPECT_EQ(s.outline.currentLevel, -1);
    EXPECT_TRUE(s.outline.level[0].edges.empty());
    // The mark stays set although the list is now empty. A marked level is not traced again, so a
    // mask painted after Clear needs an Invalidate before its outline can appear.
    EXPECT_TRUE(s.outline.traced[0]);
    EXPECT_EQ(neet::GetPixel(s.preview, 3, 3), 255);
    for (int k = 1; k <= 10; ++k) EXPECT_FALSE(s.levels.GetLevel(k)->HasContent()) << k;
}

TEST(Selection, LevelsFillResetAndRectUpdates) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(700, 500));
    s.FillLevels();
    for (int k = 1; k <= 10; ++k) {
        const CImageTile8* l = s.levels.GetLevel(k);
        EXPECT_EQ(l->CountAllocatedTiles(), 0);
        for (int i = 0; i < l->tileCount; ++i) EXPECT_EQ(l->fills[i], 255);
    }
    EXPECT_EQ(neet::GetPixel(s.preview, 0, 0), 255);
    s.ResetLevels();
    for (int k = 1; k <= 10; ++k) EXPECT_FALSE(s.levels.GetLevel(k)->HasContent());
    EXPECT_EQ(neet::GetPixel(s.preview, 0, 0), 0);

    // A rectangle update gives the levels of a whole rebuild.
    PaintMixed(s);
    // A second selection with the same content is the reference: it rebuilds its levels from
    // scratch while s updates only a rectangle.
    CMangaSelection whole;
    ASSERT_TRUE(whole.CopyFrom(s));
    ASSERT_TRUE(whole.RebuildLevels());
    // The rectangle covers rows 300 to 389 and so crosses the tile border at 384.
    s.mask.FillRect(400, 300, 70, 90, 200);
    whole.mask.FillRect(400, 300, 70, 90, 200);
    ASSERT_TRUE(whole.RebuildLevels());
    ASSERT_TRUE(s.UpdateLevelsRect(TRect(400, 300, 70, 90)));
    for (int k = 1; k <= 10; ++k)
        ExpectSamePixels(*s.levels.GetLevel(k), *whole.levels.GetLevel(k));
    // The rectangle lies wholly outside the 700 x 500 canvas. There is nothing to update, and the
    // call reports that with false.
    EXPECT_FALSE(s.UpdateLevelsRect(5000, 5000, 10, 10));

    // Cleared and redrawn only inside a rectangle: the levels hold only that part.
    s.mask.Reset();
    s.mask.FillRect(130, 140, 20, 20, 255);
    // Empties the levels and then rebuilds them from this rectangle alone. That matches a full
    // rebuild only because the mask holds nothing outside the rectangle, so anyone using this call
    // must ensure the same.
    ASSERT_TRUE(s.ResetLevelsRect(130, 140, 20, 20));
    whole.mask.Reset();
    whole.mask.FillRect(130, 140, 20, 20, 255);
    ASSERT_TRUE(whole.RebuildLevels());
    for (int k = 1; k <= 10; ++k)
        ExpectSamePixels(*s.levels.GetLevel(k), *whole.levels.GetLevel(k));
    EXPECT_EQ(neet::GetPixel(s.preview, 0, 0), 0);
}

TEST(Selection, FillLevelsWithoutBaseDoesNothing) {
    // A chain with no base has no image to take its sizes from. GetLevel may return null here or
    // an empty level, and the test accepts both.
    neet::CImageTileMip8 chain;
    neet::FillLevels8(chain, 255);
    for (int k = 1; k <= 10; ++k)
        if (chain.GetLevel(k)) {
            EXPECT_FALSE(chain.GetLevel(k)->HasContent());
        }
}

TEST(Selection, CopyFromTakesContentAndLeavesLevelsToRetrace) {
    CMangaSelection a;
    ASSERT_TRUE(a.Resize(300, 260));
    PaintMixed(a);
    a.selectionState = CMangaSelection::kStateOther;
    ASSERT_TRUE(a.outline.Prepare(0, 0, 0.0, 1.0, false));

    CMangaSelection b;
    ASSERT_TRUE(b.CopyFrom(a));
    ExpectSamePixels(b.mask, a.mask);
    for (int k = 1; k <= 10; ++k) ExpectSamePixels(*b.levels.GetLevel(k), *a.levels.GetLevel(k));
    EXPECT_EQ(b.selectionState, a.selectionState);
    EXPECT_EQ(b.GetMemorySize(), a.GetMemorySize());
    // The edge lists are copied but the traced marks are not, so the copy traces again at its next
    // Prepare.
    EXPECT_EQ(EdgesOf(b.outline.level[0]), EdgesOf(a.outline.level[0]));
    EXPECT_EQ(b.preview.width, a.preview.width);
    for (bool t : b.outline.traced) EXPECT_FALSE(t);

    // A selection that had traced its levels drops the marks too: the copied lists need not
    // match the copied mask.
    CMangaSelection c;
    ASSERT_TRUE(c.Resize(300, 260));
    c.mask.SetPixel(1, 1, 255);
    ASSERT_TRUE(c.outline.Prepare(0, 0, 0.0, 1.0, false));
    // The mask of a changes after its trace, so its edge list lacks this pixel. Copying the list
    // together with its mark would leave c with an outline that doesn't fit its mask.
    a.mask.SetPixel(200, 200, 255);  // a's lists are now stale
    a.outline.Invalidate();
    ASSERT_TRUE(c.CopyFrom(a));
    EXPECT_FALSE(c.outline.traced[0]);
    // PickLevel returns true when the chosen level still has to be traced. It would return false
    // if the old mark of c had outlived the copy.
    EXPECT_TRUE(c.outline.PickLevel(1.0));
    ASSERT_TRUE(c.outline.Prepare(0, 0, 0.0, 1.0, false));
    EXPECT_EQ(UniqueEdges(c.outline.level[0]), ReferenceEdges(c.mask));
}

// --- Tracing -------------------------------------------------------------------------------------

TEST(SelectionOutline, SinglePixel) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    s.mask.SetPixel(10, 20, 255);
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    // The order shows how the trace works. Visiting pixel (10, 20) yields its left and top edges,
    // the right edge is found as the left side of (11, 20), and the bottom edge as the top side of
    // (10, 21).
    const std::vector<Edge> expected = {{10, 20, 1}, {10, 20, 0}, {11, 20, 1}, {10, 21, 0}};
    EXPECT_EQ(EdgesOf(s.outline.level[0]), expected);
    EXPECT_EQ(s.outline.level[0].width, 300);
    EXPECT_EQ(s.outline.level[0].height, 300);
}

TEST(SelectionOutline, CornerPixelTopAndLeftEdgesTwice) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    s.mask.SetPixel(0, 0, 255);
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    std::vector<Edge> got = EdgesOf(s.outline.level[0]);
    // The repeats are appended at the end by the frame pass. Sorting brings them together, so this
    // test checks how often each edge comes and not in which order.
    std::sort(got.begin(), got.end());
    const std::vector<Edge> expected = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1},
                                        {0, 0, 1}, {0, 1, 0}, {1, 0, 1}};
    EXPECT_EQ(got, expected);
}

TEST(SelectionOutline, LastPixelGivesRightAndBottomBorders) {
    // Right on a tile border and inside a tile.
    for (const int side : {256, 300}) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(side, side));
        // The right and bottom edges lie at x == side and y == side, where there is no pixel to
        // find them from. At 256 there isn't even a tile beyond the border, while at 300 the last
        // tile reaches past the canvas. Both must give the same four edges.
        s.mask.SetPixel(side - 1, side - 1, 255);
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
        std::vector<Edge> got = EdgesOf(s.outline.level[0]);
        std::sort(got.begin(), got.end());
        const int l = side - 1;
        const std::vector<Edge> expected = {{l, l, 0}, {l, l, 1}, {l, side, 0}, {side, l, 1}};
        EXPECT_EQ(got, expected) << side;
    }
}

TEST(SelectionOutline, ValuesOneAnd255CountAlike) {
    CMangaSelection a, b;
    ASSERT_TRUE(a.Resize(200, 200));
    ASSERT_TRUE(b.Resize(200, 200));
    for (int y = 30; y < 140; ++y)
        for (int x = 50; x < 131; ++x) {
            // 7 is 2 modulo 5, so each row has two set pixels in five, for example x 50 and 53 but
            // not 51 or 52 in row 30. The box crosses the tile borders at 128 both ways. A
            // threshold anywhere between 1 and 255 would leave a without edges.
            const bool on = ((x * 7 + y * 3) % 5) < 2;
            a.mask.SetPixel(x, y, on ? 1 : 0);
            b.mask.SetPixel(x, y, on ? 255 : 0);
        }
    ASSERT_TRUE(a.outline.Prepare(0, 0, 0.0, 1.0, false));
    ASSERT_TRUE(b.outline.Prepare(0, 0, 0.0, 1.0, false));
    EXPECT_EQ(EdgesOf(a.outline.level[0]), EdgesOf(b.outline.level[0]));
    EXPECT_FALSE(a.outline.level[0].edges.empty());
}

// The trace against the pixel-by-pixel boundary, over tile borders, uniform tiles of any value,
// allocated zero tiles, image sizes on and off the tile grid.
TEST(SelectionOutline, TraceMatchesPixelBoundary) {
    // 384 x 256 fills its tiles exactly, 300 x 260 and 129 x 130 cut their last tiles, and 1 x 1
    // has all its edges on the canvas border.
    const std::pair<int, int> sizes[] = {{300, 260}, {384, 256}, {129, 130}, {1, 1}};
    for (const auto& size : sizes) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(size.first, size.second));
        // PaintMixed needs a third tile column, so the small sizes get scattered pixels instead.
        if (size.first > 256) {
            PaintMixed(s);
        } else {
            std::mt19937 rng(size.first);
            for (int i = 0; i < 2000; ++i)
                s.mask.SetPixel(static_cast<int>(rng() % size.first),
                                static_cast<int>(rng() % size.second), 255);
            // Replaces the 255 that the loop left with a soft value, which must still count as
            // set.
            if (size.first == 1) s.mask.SetPixel(0, 0, 3);
        }
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
        EXPECT_EQ(UniqueEdges(s.outline.level[0]), ReferenceEdges(s.mask))
            << size.first << "x" << size.second;
        // The set comparison above proves that the right edges are there. This one also fixes
        // their order and how often each is listed.
        EXPECT_EQ(EdgesOf(s.outline.level[0]), PlainTrace(s.mask));
        // Only the top and left borders come twice.
        const std::vector<Edge> all = EdgesOf(s.outline.level[0]);
        std::set<Edge> seen;
        for (const Edge& e : all)
            if (!seen.insert(e).second) {
                EXPECT_TRUE((std::get<0>(e) == 0 && std::get<2>(e) == 1) ||
                            (std::get<1>(e) == 0 && std::get<2>(e) == 0));
            }
    }
}

TEST(SelectionOutline, UniformTilesHaveOnlyTheirBorder) {
    // A block of whole fill tiles in the middle of a large canvas: the outline is its frame.
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(4000, 3000));
    // 17 columns by 7 rows of fills, which is 2176 x 896 pixels and a frame of 6144 edges. Borders
    // between equal neighbouring tiles must give no edge. The block doesn't touch the canvas
    // border, so nothing is listed twice.
    for (int r = 5; r < 12; ++r)
        for (int c = 3; c < 20; ++c) s.mask.SetTileValue(c, r, 255);
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    const int w = 17 * 128, h = 7 * 128;
    EXPECT_EQ(s.outline.level[0].edges.size(), static_cast<size_t>(2 * w + 2 * h));
    EXPECT_EQ(EdgesOf(s.outline.level[0]), PlainTrace(s.mask));
    // Tracing only reads the mask. Turning fills into real tiles on the way would cost memory on
    // large canvases.
    EXPECT_EQ(s.mask.CountAllocatedTiles(), 0);
}

// Tiles of every kind side by side, edge tiles cut by the canvas: the same edges in the same
// order as the plain trace.
TEST(SelectionOutline, MixedTilePatternsTraceInOrder) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        CMangaSelection s;
        // 6 x 4 tiles. The last column is cut to 60 pixels and the last row to 116.
        ASSERT_TRUE(s.Resize(700, 500));
        for (int row = 0; row < s.mask.rows; ++row)
            for (int col = 0; col < s.mask.columns; ++col) {
                switch (rng() % 6) {
                    case 0:
                        break;
                    case 1:
                        s.mask.SetTileValue(col, row, 255);
                        break;
                    case 2:
                        s.mask.SetTileValue(col, row, 3);
                        break;
                    case 3:
                        s.mask.GetTile(col, row);
                        break;  // allocated, all zero
                    case 4:
                        s.mask.SetTileValue(col, row, 255);
                        s.mask.GetTile(col, row);  // allocated, all 255
                        break;
                    default:
                        // Writes 0, 127 or 254 at random places. In the cut tiles some positions
                        // lie past the canvas, up to x 767 on a width of 700, and SetPixel has to
                        // ignore those. C++ doesn't fix the order in which the three rng() calls
                        // run, so the pattern may differ between compilers. The check holds
                        // regardless, since both sides read the same mask.
                        for (int i = 0; i < 300; ++i)
                            s.mask.SetPixel(col * 128 + static_cast<int>(rng() % 128),
                                            row * 128 + static_cast<int>(rng() % 128),
                                            static_cast<uint8_t>(rng() % 3 * 127));
                }
            }
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
        EXPECT_EQ(EdgesOf(s.outline.level[0]), PlainTrace(s.mask)) << seed;
        EXPECT_EQ(UniqueEdges(s.outline.level[0]), ReferenceEdges(s.mask)) << seed;
    }
}

TEST(SelectionOutline, ReducedLevelsAreTracedFromTheChain) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(900, 700));
    s.mask.FillRect(100, 100, 400, 300, 255);
    s.mask.FillRect(600, 50, 3, 3, 255);
    // Reduced outlines are traced from the chain, not from the mask, so the levels have to be up
    // to date before Prepare.
    ASSERT_TRUE(s.RebuildLevels());
    for (const double zoom : {0.3, 0.2, 0.1, 0.003}) {
        double residual = 0;
        // Each level halves the one before it, and the residual is the scaling left to do when
        // drawing: 0.3 gives level 1 at 0.6, 0.1 gives level 3 at 0.8, and 0.003 gives level 8 at
        // 0.768.
        const int k = neet::ChooseOutlineLevel(zoom, &residual);
        ASSERT_GT(k, 0);
        EXPECT_TRUE(s.outline.PickLevel(zoom));
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, zoom, false));
        EXPECT_EQ(s.outline.currentLevel, k);
        EXPECT_EQ(s.outline.level[k].scale, residual);
        EXPECT_EQ(UniqueEdges(s.outline.level[k]), ReferenceEdges(*s.levels.GetLevel(k))) << zoom;
        EXPECT_FALSE(s.outline.PickLevel(zoom));  // traced now
    }
}

TEST(SelectionOutline, InvalidateRetracesKeepsOldEdgesUntilThen) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    s.mask.SetPixel(10, 20, 255);
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    const std::vector<Edge> before = EdgesOf(s.outline.level[0]);
    s.mask.SetPixel(50, 50, 255);
    // Without an invalidation the level is not traced again.
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    EXPECT_EQ(EdgesOf(s.outline.level[0]), before);
    EXPECT_EQ(s.outline.Invalidate(), 0);
    EXPECT_EQ(s.outline.currentLevel, -1);
    // Invalidate drops the traced marks and the current level but leaves the lists in place until
    // the next trace replaces them.
    EXPECT_EQ(EdgesOf(s.outline.level[0]), before);
    EXPECT_TRUE(s.outline.PickLevel(1.0));
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    EXPECT_EQ(UniqueEdges(s.outline.level[0]), ReferenceEdges(s.mask));
    // The reverse of Invalidate: the lists go and the marks stay, so the outline remains empty
    // until it is invalidated.
    s.outline.ClearEdges();
    EXPECT_TRUE(s.outline.level[0].edges.empty());
    EXPECT_TRUE(s.outline.traced[0]);
}

// --- Level choice
// ---------------------------------------------------------------------------------

TEST(SelectionOutline, LevelAndResidualByZoom) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double zoom;
        int level;
        double residual;
    };
    // A zoom above 0.5 stays on level 0 and is its own residual. Below that, level k is the one
    // that brings zoom * 2^k above 0.5 and at most 1: 0.2 * 4 = 0.8 gives level 2, and 0.001 * 512
    // = 0.512 gives level 9. The nextafter rows take the nearest double above a limit, to show on
    // which side the limit itself falls. Everything that can't be drawn gives -1.
    const Case cases[] = {
        {3.0, 0, 3.0},
        {1.0, 0, 1.0},
        {0.75, 0, 0.75},
        {std::nextafter(0.5, 1.0), 0, std::nextafter(0.5, 1.0)},
        {0.5, 1, 1.0},  // on the threshold: the next level, whole
        {0.3, 1, 0.6},
        {0.25, 2, 1.0},
        {0.2, 2, 0.8},
        {0.001, 9, 0.512},
        {1.0 / 512, 9, 1.0},
        {std::nextafter(1.0 / 1024, 1.0), 9, std::nextafter(1.0 / 1024, 1.0) * 512},
        {1.0 / 1024, -1, 0},  // the tenth reduction is never used
        {0.0005, -1, 0},
        {1024.0, 0, 1024.0},
        {1025.0, -1, 0},
        {0.0, -1, 0},
        {-1.0, -1, 0},
        {nan, -1, 0},
        {inf, -1, 0},
        {-inf, -1, 0},
    };
    for (const Case& c : cases) {
        double residual = -7;
        EXPECT_EQ(neet::ChooseOutlineLevel(c.zoom, &residual), c.level) << c.zoom;
        if (c.level >= 0) {
            EXPECT_DOUBLE_EQ(residual, c.residual) << c.zoom;
        }
        // A new outline has no traced levels, so PickLevel returns true for each valid zoom. It
        // returns false here only because no level was chosen.
        neet::CMangaSelectionOutline o;
        EXPECT_EQ(o.PickLevel(c.zoom), c.level >= 0) << c.zoom;
        EXPECT_EQ(o.currentLevel, c.level);
    }
}

TEST(SelectionOutline, PrepareRefusesBadZoomAndAngle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(100, 100));
    s.mask.SetPixel(10, 10, 255);
    CImage32 screen = Screen(100, 100);
    s.outline.SetClip(0, 0, 100, 100);
    // The pairs are angle first, then zoom.
    for (const auto& [angle, zoom] : {std::pair<double, double>{0.0, nan},
                                      {nan, 1.0},
                                      {std::numeric_limits<double>::infinity(), 1.0},
                                      {0.0, 1e300},
                                      {0.0, -3.0}}) {
        EXPECT_FALSE(s.outline.Prepare(0, 0, angle, zoom, false));
        // A refused Prepare also drops the current level, so the Draw that follows has nothing to
        // work on. It must refuse before tracing, as no level may end up marked.
        EXPECT_EQ(s.outline.currentLevel, -1);
        s.outline.Draw(screen, 0, kWhite, kBlack, 0, 0);
    }
    EXPECT_TRUE(WrittenPixels(screen).empty());
    for (bool t : s.outline.traced) EXPECT_FALSE(t);

    // A level whose fields were set by hand to absurd values draws nothing either.
    CMangaOutlineLevel level;
    level.AddEdge(1, 1, 1);
    level.clip = TRect(0, 0, 100, 100);
    // Draw checks the fields of the level itself and doesn't rely on Prepare having filtered them.
    for (const double scale : {nan, 0.0, -1.0, 1e12}) {
        level.scale = scale;
        level.Draw(screen, 0, kWhite, kBlack, 0, 0);
    }
    level.scale = 1.0;
    level.angle = nan;
    level.Draw(screen, 0, kWhite, kBlack, 0, 0);
    EXPECT_TRUE(WrittenPixels(screen).empty());
    // A huge angle is taken round the circle, not truncated to an int.
    level.angle = 1e300;
    // Draw stores the reduced angle back into the level, which is why the range can be checked
    // afterwards.
    level.Draw(screen, 0, kWhite, kBlack, 50, 50);
    EXPECT_GE(level.angle, 0.0);
    EXPECT_LT(level.angle, 2 * neet::kPi);
}

TEST(SelectionOutline, PrepareWithoutChainMarksTraced) {
    // Without a chain there is nothing to trace, yet Prepare succeeds: it stores the view in the
    // chosen level and marks that level as traced with an empty list.
    neet::CMangaSelectionOutline o;
    EXPECT_TRUE(o.Prepare(3, 4, 0.0, 0.3, true));
    EXPECT_EQ(o.currentLevel, 1);
    EXPECT_TRUE(o.traced[1]);
    EXPECT_EQ(o.zoom, 0.3);
    EXPECT_EQ(o.level[1].originX, 3);
    EXPECT_EQ(o.level[1].originY, 4);
    EXPECT_TRUE(o.level[1].flip);
    EXPECT_TRUE(o.level[1].edges.empty());
}

// --- Drawing
// --------------------------------------------------------------------------------------

TEST(SelectionOutline, ZoomThreeDrawsRunsOfThree) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    s.mask.SetPixel(10, 20, 255);
    for (const bool flip : {false, true}) {
        CImage32 screen = Screen(200, 120);
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 3.0, flip));
        s.outline.SetClip(0, 0, 200, 120);
        // A flipped view runs to the left of its origin. Starting at 100 keeps it on the screen,
        // with the sides of the pixel at x 70 and 67.
        const int ox = flip ? 100 : 0;
        s.outline.Draw(screen, 0, kWhite, kBlack, ox, 0);
        std::set<std::pair<int, int>> expected;
        const int sign = flip ? -1 : 1;
        // An edge is drawn as a run of zoom pixels from its anchor, which is the edge position
        // times 3. The anchor (30, 60) belongs to both the left and the top run, and the corner
        // (33, 63) to none, so 11 pixels are written.
        for (int j = 0; j < 3; ++j) {
            expected.insert({ox + sign * 30, 60 + j});         // left side: down from its anchor
            expected.insert({ox + sign * 33, 60 + j});         // right side
            expected.insert({ox + sign * 30 + sign * j, 60});  // top: right, or left flipped
            expected.insert({ox + sign * 30 + sign * j, 63});  // bottom
        }
        EXPECT_EQ(WrittenPixels(screen), expected) << flip;
    }
}

TEST(SelectionOutline, ZoomedOutUsesFixedPointOffsets) {
    CMangaOutlineLevel level;
    level.width = level.height = 1000;
    level.AddEdge(7, 9, 1);
    level.AddEdge(999, 501, 0);
    level.scale = 0.75;
    level.clip = TRect(0, 0, 1000, 1000);
    CImage32 screen = Screen(1000, 1000);
    level.Draw(screen, 0, kWhite, kBlack, 0, 0);
    // The factor is 0.75 in 16.16 fixed point, 49152. The shift rounds down: 9 * 0.75 = 6.75
    // becomes 6 and 501 * 0.75 = 375.75 becomes 375. Below zoom 1, an edge is a single pixel.
    const int64_t f = static_cast<int64_t>(0.75 * 65536);
    const std::set<std::pair<int, int>> expected = {{int((7 * f) >> 16), int((9 * f) >> 16)},
                                                    {int((999 * f) >> 16), int((501 * f) >> 16)}};
    EXPECT_EQ(WrittenPixels(screen), expected);
}

TEST(SelectionOutline, DashesOfFourMoveWithPhase) {
    CMangaOutlineLevel level;
    level.width = level.height = 100;
    for (int y = 0; y < 40; ++y) level.AddEdge(5, y, 1);    // one vertical line
    for (int x = 10; x < 50; ++x) level.AddEdge(x, 60, 0);  // one horizontal line
    level.clip = TRect(0, 0, 100, 100);
    // Bit 2 of coordinate plus phase picks the colour: 0 to 3 is white, 4 to 7 black. Phase 1
    // makes the first black dash start at 3 instead of 4. With phase -3, coordinates 0 to 2 give
    // -1 after the shift and so are black, which means a negative phase continues the pattern
    // without a break at zero.
    for (const int phase : {0, 1, 4, 7, -3}) {
        CImage32 screen = Screen(100, 100);
        level.Draw(screen, phase, kWhite, kBlack, 0, 0);
        for (int y = 0; y < 40; ++y)
            EXPECT_EQ(neet::GetPixel(screen, 5, y), ((y + phase) >> 2) & 1 ? kBlack : kWhite)
                << phase << " y " << y;
        for (int x = 10; x < 50; ++x)
            EXPECT_EQ(neet::GetPixel(screen, x, 60), ((x + phase) >> 2) & 1 ? kBlack : kWhite)
                << phase << " x " << x;
    }
}

// Which screen coordinate a vertical edge takes its dash from, by view angle: x on a
// quarter-turned view (45 to 135 and 225 to 315 whole degrees), y otherwise.
TEST(SelectionOutline, QuarterTurnedViewTakesDashFromOtherCoordinate) {
    struct Case {
        double degrees;
        bool quarter;
    };
    // The angle is cut to whole degrees before the test, so 135.5 still counts as 135 and is
    // quarter-turned while 136.5 is not. Negative angles are taken round the circle first: -90
    // becomes 270.
    const Case cases[] = {{0.0, false},  {44.5, false},  {45.5, true},   {90.0, true},
                          {135.5, true}, {136.5, false}, {224.5, false}, {225.5, true},
                          {315.5, true}, {316.5, false}, {-90.0, true},  {-180.0, false}};
    for (const Case& c : cases) {
        CMangaOutlineLevel level;
        level.width = level.height = 100;
        level.AddEdge(0, 0, 1);  // anchored at the drawing origin whatever the angle
        level.angle = neet::DegToRad(c.degrees);
        level.clip = TRect(0, 0, 100, 100);
        CImage32 screen = Screen(100, 100);
        // Screen x 4 lies in a black dash, y 10 in a white one.
        level.Draw(screen, 0, kWhite, kBlack, 4, 10);
        EXPECT_EQ(neet::GetPixel(screen, 4, 10), c.quarter ? kBlack : kWhite) << c.degrees;
    }
}

TEST(SelectionOutline, RotatedRunsFollowTheAngle) {
    CMangaOutlineLevel level;
    level.width = level.height = 100;
    level.AddEdge(2, 0, 1);
    level.AddEdge(0, 2, 0);
    level.scale = 3.0;
    level.angle = neet::kPi;  // half a turn
    level.clip = TRect(0, 0, 100, 100);
    for (const bool flip : {false, true}) {
        level.flip = flip;
        CImage32 screen = Screen(100, 100);
        level.Draw(screen, 0, kWhite, kBlack, 50, 50);
        // Offsets and runs turned by 180 degrees: x and y negated (x back again when flipped).
        const int sx = flip ? 1 : -1;
        std::set<std::pair<int, int>> expected;
        // Unflipped, the vertical edge has its offset of 6 turned to x 44 and runs upwards from y
        // 50 to 48. The horizontal edge lands on y 44 and runs left from x 50 to 48.
        for (int j = 0; j < 3; ++j) {
            expected.insert({50 + sx * 6, 50 - j});
            expected.insert({50 + sx * j, 50 - 6});
        }
        EXPECT_EQ(WrittenPixels(screen), expected) << flip;
    }
}

TEST(SelectionOutline, ClipTestsTheAnchorOnly) {
    CMangaOutlineLevel level;
    level.width = level.height = 100;
    level.scale = 4.0;
    level.AddEdge(9, 2, 0);   // anchor (36, 8): on the last clip column, run leaves it
    level.AddEdge(10, 2, 0);  // anchor (40, 8): just outside
    level.AddEdge(2, 1, 1);   // anchor (8, 4): left of the clip
    level.AddEdge(3, 1, 1);   // anchor (12, 4): on the first clip column
    // Covers columns 12 to 36, since 12 + 25 = 37 is already outside.
    level.clip = TRect(12, 0, 25, 50);
    CImage32 screen = Screen(100, 100);
    level.Draw(screen, 0, kWhite, kBlack, 0, 0);
    std::set<std::pair<int, int>> expected;
    // The run that starts at 36 is drawn in full to 39, past the clip. A caller has to allow for
    // up to one run length, less a pixel, beyond the clip rectangle.
    for (int j = 0; j < 4; ++j) expected.insert({36 + j, 8}), expected.insert({12, 4 + j});
    EXPECT_EQ(WrittenPixels(screen), expected);
}

TEST(SelectionOutline, DrawNeverWritesOutsideTheImage) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    SelectAll(s);
    ASSERT_TRUE(s.outline.Prepare(-10, -10, 0.3, 5.0, true));
    // The right and bottom of this clip come to 1073741823, which still fits an int. The clip
    // covers far more than the image, so it rejects nothing that could land on the screen.
    s.outline.SetClip(INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX);
    CImage32 screen = Screen(40, 30);
    // Extreme phase and offsets: adding an edge position to these must not overflow, and whatever
    // falls off the screen must be skipped.
    s.outline.Draw(screen, INT_MAX, kWhite, kBlack, INT_MAX, INT_MIN);
    s.outline.Draw(screen, INT_MIN, kWhite, kBlack, 20, 20);
    // The second draw, placed at (20, 20), does reach the screen, so the test can't pass merely
    // because nothing was drawn.
    EXPECT_FALSE(WrittenPixels(screen).empty());
    CImage32 empty;
    s.outline.Draw(empty, 0, kWhite, kBlack, 0, 0);
}

TEST(SelectionOutline, DrawNeedsAPreparedTracedLevel) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(100, 100));
    s.mask.SetPixel(10, 10, 255);
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    s.outline.SetClip(0, 0, 100, 100);
    s.outline.Invalidate();  // current level -1 until the next Prepare
    CImage32 screen = Screen(100, 100);
    s.outline.Draw(screen, 0, kWhite, kBlack, 0, 0);
    EXPECT_TRUE(WrittenPixels(screen).empty());
    // The old edge list is still there after Invalidate, and now the level is chosen again. Draw
    // therefore has to look at the traced mark and not at whether the list has edges.
    s.outline.PickLevel(1.0);  // chosen, not traced
    s.outline.Draw(screen, 0, kWhite, kBlack, 0, 0);
    EXPECT_TRUE(WrittenPixels(screen).empty());
    ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
    s.outline.Draw(screen, 0, kWhite, kBlack, 0, 0);
    // Left and top edges of the pixel share their first screen pixel.
    const std::set<std::pair<int, int>> expected = {{10, 10}, {11, 10}, {10, 11}};
    EXPECT_EQ(WrittenPixels(screen), expected);
}

// --- Canvas changes ---------------------------------------------------------------------------

void ExpectAllSelectedWithoutTiles(const CMangaSelection& s) {
    EXPECT_TRUE(s.IsSelected());
    EXPECT_EQ(s.mask.CountAllocatedTiles(), 0);
    // Looks at the fills themselves and not at pixels, so tiles cut by the canvas border are held
    // to the same value. The assertion stops at the first wrong tile.
    for (int i = 0; i < s.mask.tileCount; ++i) ASSERT_EQ(s.mask.fills[i], 255) << i;
    EXPECT_EQ(s.GetMaskImage(), nullptr);
    EXPECT_EQ(s.selectionState, CMangaSelection::kStateAll);
}

TEST(SelectionCanvas, SelectAllSurvivesScale) {
    // A half, one and a half times, exactly double, and a size smaller than one tile. Resampling
    // along the borders must not turn 255 into something slightly less.
    for (const auto& size : {std::pair<int, int>{500, 350}, {1500, 1100}, {2000, 1400}, {3, 2}}) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(1000, 700));
        SelectAll(s);
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
        ASSERT_TRUE(s.Scale(size.first, size.second));
        EXPECT_EQ(s.mask.width, size.first);
        EXPECT_EQ(s.mask.height, size.second);
        ExpectAllSelectedWithoutTiles(s);
        EXPECT_EQ(s.mask.GetMemorySize(), 0u);
        EXPECT_EQ(s.levels.GetLevel(1)->width, neet::MipLevelSide(size.first, 1));
        EXPECT_EQ(s.levels.GetLevel(1)->GetPixel(0, 0), 255);
        for (bool t : s.outline.traced) EXPECT_FALSE(t);
        // Unlike Invalidate, a change of size also drops the edge lists, because the old
        // coordinates belong to another canvas.
        EXPECT_TRUE(s.outline.level[0].edges.empty());
        EXPECT_EQ(s.outline.currentLevel, -1);
    }
}

// Uniform tiles are taken whole, the rest resampled: the pixels are those of one area scale of
// the whole mask.
TEST(SelectionCanvas, ScaleEqualsAreaScaleOfWholeMask) {
    // Exactly half, exactly double, an uneven ratio, and one axis shrinking while the other grows.
    const std::pair<int, int> sizes[] = {{150, 130}, {600, 520}, {451, 333}, {40, 700}};
    for (const auto& size : sizes) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(300, 260));
        PaintMixed(s);
        // The reference has to be made before Scale is called, as that replaces the mask it is
        // computed from.
        CImageTile8 reference;
        reference.Resize(size.first, size.second);
        ASSERT_TRUE(neet::ScaleTile8(reference, s.mask, 0, 0, size.first, size.second, 3));
        // A refusal from the callback does not cut the scale short.
        ASSERT_TRUE(s.Scale(size.first, size.second, [](neet::TProgressInfo*) { return false; }));
        ExpectSamePixels(s.mask, reference);
        EXPECT_EQ(s.selectionState, CMangaSelection::kStateOther);
        // The levels were rebuilt from the new mask.
        CImageTile8 level;
        level.Resize(s.levels.GetLevel(1)->width, s.levels.GetLevel(1)->height);
        neet::CImageTileMip8::ReduceLevel(&level, &s.mask);
        ExpectSamePixels(*s.levels.GetLevel(1), level);
    }
}

TEST(SelectionCanvas, ScaleOfEmptySelectionOnlyResizes) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 300));
    // Scale must go by the mask and not by this stored state, and set the state right again.
    s.selectionState = CMangaSelection::kStateRect;  // out of step with the mask
    ASSERT_TRUE(s.Scale(100, 80));
    EXPECT_EQ(s.mask.width, 100);
    EXPECT_EQ(s.mask.height, 80);
    EXPECT_FALSE(s.IsSelected());
    EXPECT_EQ(s.selectionState, CMangaSelection::kStateNone);
}

TEST(SelectionCanvas, SelectAllSurvivesResizeCanvas) {
    // Cropped inside the old canvas, off the tile grid: still everything, still no tile.
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(1000, 700));
    SelectAll(s);
    // The crop ends at 837 x 646, inside the old canvas. As its origin is off the tile grid, a new
    // tile is pieced together from up to four old ones and still has to end up as a fill.
    ASSERT_TRUE(s.ResizeCanvas(TRect(37, 91, 800, 555)));
    EXPECT_EQ(s.mask.width, 800);
    ExpectAllSelectedWithoutTiles(s);

    // Grown by (10, 20) on the top left: the old canvas moves by (10, 20) and the new strip is
    // not selected; whole tiles away from the strip stay fills.
    CMangaSelection g;
    ASSERT_TRUE(g.Resize(1000, 700));
    SelectAll(g);
    // The rectangle is in old canvas coordinates and its origin becomes pixel (0, 0) of the new
    // canvas, so negative values add space on the left and top. 1010 is 10 + 1000, leaving no new
    // space on the right.
    ASSERT_TRUE(g.ResizeCanvas(TRect(-10, -20, 1010, 720)));
    EXPECT_EQ(g.mask.GetPixel(9, 500), 0);
    EXPECT_EQ(g.mask.GetPixel(500, 19), 0);
    EXPECT_EQ(g.mask.GetPixel(10, 20), 255);
    EXPECT_EQ(g.mask.GetPixel(1009, 719), 255);
    EXPECT_EQ(g.mask.GetContentBounds(), TRect(10, 20, 1000, 700));
    // Tile (3, 3) covers pixels 384 to 511 both ways, well clear of the new strip.
    EXPECT_FALSE(g.mask.IsTileAllocated(3, 3));
    EXPECT_EQ(g.mask.GetTileFill(3, 3), 255);
    EXPECT_EQ(g.GetMaskImage(), &g.mask);
    // What was a full selection is now a rectangle within a larger canvas, so the state changes
    // with it.
    EXPECT_EQ(g.selectionState, CMangaSelection::kStateRect);
}

TEST(SelectionCanvas, ResizeCanvasMovesContent) {
    // In turn: grown on the top left, cropped by exactly one tile column, cropped inside, grown on
    // all sides, and moved wholly off the old canvas, which leaves nothing selected.
    const TRect rects[] = {TRect(-10, -20, 310, 280), TRect(128, 0, 172, 260),
                           TRect(50, 70, 100, 100), TRect(-300, -300, 900, 900),
                           TRect(500, 500, 40, 40)};
    for (const TRect& r : rects) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(300, 260));
        PaintMixed(s);
        CImageTile8 reference;
        reference.Resize(r.w, r.h);
        // Reads may fall outside the old canvas, where GetPixel gives 0. That is also the value
        // new space must get.
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                reference.SetPixel(x, y, s.mask.GetPixel(x + r.x, y + r.y));
        ASSERT_TRUE(s.ResizeCanvas(r));
        ExpectSamePixels(s.mask, reference);
        EXPECT_EQ(s.selectionState, reference.HasContent() ? CMangaSelection::kStateOther
                                                           : CMangaSelection::kStateNone);
        // No tile is kept that holds one value.
        for (int row = 0; row < s.mask.rows; ++row)
            for (int col = 0; col < s.mask.columns; ++col) {
                if (!s.mask.IsTileAllocated(col, row)) continue;
                // The cell is cut to the canvas, so what a border tile holds beyond the edge has
                // no say in whether it counts as uniform.
                const TRect cell =
                    TRect::Intersect(TRect(col * 128, row * 128, 128, 128), TRect(0, 0, r.w, r.h));
                std::set<int> values;
                for (int y = cell.y; y < cell.Bottom(); ++y)
                    for (int x = cell.x; x < cell.Right(); ++x)
                        values.insert(s.mask.GetPixel(x, y));
                // An allocated tile with a single value would make GetMemorySize larger than
                // needed, so it has to be turned back into a fill.
                EXPECT_GT(values.size(), 1u) << col << "," << row;
            }
        ASSERT_TRUE(s.outline.Prepare(0, 0, 0.0, 1.0, false));
        EXPECT_EQ(UniqueEdges(s.outline.level[0]), ReferenceEdges(s.mask));
    }
}

// A canvas change that cannot have the tiles it needs leaves the selection as it was instead of
// half made.
TEST(SelectionCanvas, TileFailureLeavesSelectionAsItWas) {
    for (int which = 0; which < 2; ++which) {
        CMangaSelection s;
        ASSERT_TRUE(s.Resize(300, 260));
        // The selection is held in fills alone. Both changes below put tile borders at new places,
        // so tiles with mixed values are needed, and with them an allocation.
        s.mask.SetTileValue(0, 0, 255);
        s.mask.SetTileValue(1, 1, 100);
        s.selectionState = CMangaSelection::kStateOther;
        CMangaSelection before;
        ASSERT_TRUE(before.CopyFrom(s));
        // Set after the copy was taken, so that before is built without failures.
        s.mask.SimulateAllocationFailure(true);
        if (which == 0) {
            EXPECT_FALSE(s.Scale(451, 333));
        } else {
            EXPECT_FALSE(s.ResizeCanvas(TRect(5, 7, 290, 250)));
        }
        ExpectSamePixels(s.mask, before.mask);
        EXPECT_EQ(s.selectionState, CMangaSelection::kStateOther);
        EXPECT_EQ(s.levels.GetLevel(1)->width, neet::MipLevelSide(300, 1));
        // RebuildLevels was not called after the fills were set, yet the levels must match the
        // kept mask once the failed call has returned. Level 1 pixel (100, 100) stands for mask
        // pixels around (200, 200), in tile (1, 1) with its value of 100.
        EXPECT_EQ(s.levels.GetLevel(1)->GetPixel(0, 0), 255);
        EXPECT_EQ(s.levels.GetLevel(1)->GetPixel(100, 100), 100);
    }
}

TEST(SelectionCanvas, BadSizesChangeNothing) {
    CMangaSelection s;
    ASSERT_TRUE(s.Resize(300, 260));
    PaintMixed(s);
    CMangaSelection before;
    ASSERT_TRUE(before.CopyFrom(s));
    // One more than the longest side allowed, so it is the smallest size that must be refused.
    const int big = CImageTile8::kMaxSide + 1;
    EXPECT_FALSE(s.Scale(0, 10));
    EXPECT_FALSE(s.Scale(10, -1));
    EXPECT_FALSE(s.Scale(big, 10));
    EXPECT_FALSE(s.Scale(INT_MAX, INT_MAX));
    EXPECT_FALSE(s.ResizeCanvas(TRect(0, 0, 0, 10)));
    EXPECT_FALSE(s.ResizeCanvas(TRect(0, 0, 10, -5)));
    EXPECT_FALSE(s.ResizeCanvas(TRect(-5, -5, big, 100)));
    EXPECT_FALSE(s.Resize(0, 0));
    EXPECT_FALSE(s.Resize(big, 1));
    ExpectSamePixels(s.mask, before.mask);
    EXPECT_EQ(s.selectionState, before.selectionState);

    // Origins near the int limits address nothing of the old canvas: an empty new one.
    ASSERT_TRUE(s.ResizeCanvas(TRect(INT_MIN, INT_MAX, 100, 100)));
    EXPECT_FALSE(s.IsSelected());
    EXPECT_EQ(s.selectionState, CMangaSelection::kStateNone);
    // The limits are swapped between the axes, so both x and y meet INT_MIN and INT_MAX. This uses
    // before, because s is already empty at this point.
    ASSERT_TRUE(before.ResizeCanvas(TRect(INT_MAX, INT_MIN, 100, 100)));
    EXPECT_FALSE(before.IsSelected());
}

}  // namespace selection_test
