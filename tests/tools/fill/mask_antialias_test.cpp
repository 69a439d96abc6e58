// Anti-aliasing of fill masks: the worked edges, the ramp table, and that it never lowers a pixel.
#include "tools/fill/mask_antialias.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace neet {
namespace {

// Reads one whole row across the mask's width, widened to int so that it compares directly with
// the literal lists in the tests.
std::vector<int> Row(const CImageTile8& mask, int y) {
    std::vector<int> out;
    for (int x = 0; x < mask.width; ++x) out.push_back(mask.GetPixel(x, y));
    return out;
}

TEST(MaskAntialiasTest, AStraightEdgeGetsOnePeakAndNothingElseChanges) {
    CImageTile8 mask(6, 8);
    mask.FillRect(0, 5, 6, 3, 255);
    EXPECT_TRUE(AntialiasMask(mask, TRect(0, 0, 6, 8)));
    // Row 4 is the outside row touching the filled rows 5 to 7, so its ramp spans all six pixels.
    // The left half climbs by 64 from 62 to 190 and the right half falls by 64 from 193 to 65.
    EXPECT_EQ(Row(mask, 4), (std::vector<int>{62, 126, 190, 193, 129, 65}));
    for (int y : {0, 1, 2, 3}) EXPECT_EQ(Row(mask, y), std::vector<int>(6, 0)) << y;
    for (int y : {5, 6, 7}) EXPECT_EQ(Row(mask, y), std::vector<int>(6, 255)) << y;
}

TEST(MaskAntialiasTest, AStepCombinesTheRowAndColumnRamps) {
    // The fill is one pixel higher from x = 4 on, so pixel (3, 4) has inside pixels both below it
    // and to its right, and gets a ramp from each pass.
    CImageTile8 mask(8, 8);
    mask.FillRect(0, 5, 4, 3, 255);
    mask.FillRect(4, 4, 4, 4, 255);
    EXPECT_TRUE(AntialiasMask(mask, TRect(0, 0, 8, 8)));
    // A rise of four steps by 255 / 6: 42, 85, 127, 170. The last pixel also has a column ramp of
    // length 1, worth 85, and the two combine as 255 - 85 * 170 / 255 = 198 rather than one
    // replacing the other.
    EXPECT_EQ(Row(mask, 4), (std::vector<int>{42, 85, 127, 198, 255, 255, 255, 255}));
    // Above the higher half lies a separate peak of length 4. Pixel (3, 3) meets the fill only
    // diagonally, so it stays 0.
    EXPECT_EQ(Row(mask, 3), (std::vector<int>{0, 0, 0, 0, 84, 170, 171, 85}));
    for (int y : {0, 1, 2}) EXPECT_EQ(Row(mask, y), std::vector<int>(8, 0)) << y;
}

TEST(MaskAntialiasTest, RampsOfEveryKind) {
    struct TCase {
        int kind, length;
        std::vector<int> alphas;
    };
    // A rise of length n goes up by 255 / (n + 2), so 51 for three pixels and 85 for one. Falls
    // and valleys are 255 less the rise and the peak, entry by entry.
    const TCase cases[] = {
        {kRampRise, 3, {51, 102, 153}},
        {kRampPeak, 3, {102, 153, 51}},
        {kRampFall, 3, {204, 153, 102}},
        {kRampValley, 3, {153, 102, 204}},
        {kRampRise, 1, {85}},
        {kRampPeak, 1, {85}},
        {kRampFall, 1, {170}},
        {kRampValley, 1, {170}},
    };
    for (const TCase& c : cases) {
        CImageTile8 row(8, 1), column(1, 8);
        // Both calls advance the coordinate they are given, so a ramp of length 3 started at 2
        // leaves it at 5, the pixel just past the ramp.
        int x = 2, y = 2;
        PutRampRow(row, c.kind, x, 0, c.length);
        PutRampColumn(column, c.kind, 0, y, c.length);
        EXPECT_EQ(x, 2 + c.length);
        EXPECT_EQ(y, 2 + c.length);
        for (int i = 0; i < c.length; ++i) {
            EXPECT_EQ(row.GetPixel(2 + i, 0), c.alphas[i]) << c.kind << " " << i;
            EXPECT_EQ(column.GetPixel(0, 2 + i), c.alphas[i]) << c.kind << " " << i;
        }
        EXPECT_EQ(row.GetPixel(1, 0), 0);
        EXPECT_EQ(row.GetPixel(2 + c.length, 0), 0);
    }
    // Ramps reaching past the image write nothing there and do not fail.
    CImageTile8 edge(2, 1);
    int x = 1;
    // Only the first of the three steps lands, on the last pixel of the two wide image.
    PutRampRow(edge, kRampRise, x, 0, 3);
    EXPECT_EQ(edge.GetPixel(1, 0), 51);
}

TEST(MaskAntialiasTest, EmptyInputsChangeNothing) {
    CImageTile8 mask(16, 16);
    EXPECT_TRUE(AntialiasMask(mask, TRect(0, 0, 16, 16)));
    EXPECT_FALSE(mask.HasContent());
    mask.FillRect(4, 4, 4, 4, 255);
    // An area of no size counts as success, and the box keeps its width of 4 because no ramp is
    // written beside it.
    EXPECT_TRUE(AntialiasMask(mask, TRect(0, 0, 0, 0)));
    EXPECT_EQ(mask.GetContentBounds().w, 4);
    EXPECT_EQ(mask.GetPixel(3, 3), 0);
}

TEST(MaskAntialiasTest, RandomMasksAreNeverLoweredAndOnlyEdgeNeighboursRise) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        // Sizes run from 1 to 300, from single-pixel rows or columns to images several 128-pixel
        // tiles across.
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 300);
        CImageTile8 mask(w, h);
        for (int k = 0; k < 12; ++k)
            mask.FillRect(int(rng() % w), int(rng() % h), 1 + int(rng() % 60), 1 + int(rng() % 60),
                          255);
        // A row-major copy of the mask, indexed y * w + x, because the call below changes the mask
        // in place.
        std::vector<int> before;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) before.push_back(mask.GetPixel(x, y));
        EXPECT_TRUE(AntialiasMask(mask, mask.GetTileBounds()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int was = before[size_t(y) * w + x], now = mask.GetPixel(x, y);
                ASSERT_GE(now, was) << x << "," << y;
                // Inside pixels already hold 255 and cannot rise, so whatever gets past this line
                // was 0 before.
                if (now == was) continue;
                // A risen pixel was outside and has an inside pixel among its four neighbours.
                bool nearInside = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    // Neighbours beyond the image count as outside, so the border alone never
                    // justifies a risen pixel.
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && before[size_t(ny) * w + nx])
                        nearInside = true;
                }
                ASSERT_TRUE(nearInside) << x << "," << y;
            }
    }
}

// The walk passes over whole tiles read from their fill: masks whose edges lie on tile edges, in
// uniform tiles of 0 and 255 beside written ones, give the same ramps folded as with every tile
// written out.
TEST(MaskAntialiasTest, FoldedTilesGiveTheRampsOfWrittenOnes) {
    // Unused places in the array are rectangles of no size, which fill nothing.
    struct TCase {
        const char* name;
        TRect inside[3];
    };
    const TCase cases[] = {
        {"edges on tile rows and columns", {{128, 128, 128, 128}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"edges a pixel inside tiles", {{127, 1, 130, 127}, {1, 255, 126, 1}, {0, 0, 0, 0}}},
        {"a full tile beside a step", {{0, 0, 128, 128}, {128, 100, 60, 28}, {200, 128, 1, 1}}},
        {"a corner on the grid", {{128, 128, 256, 256}, {127, 127, 1, 1}, {256, 0, 1, 128}}},
    };
    for (const TCase& c : cases) {
        CImageTile8 folded(400, 390), written(400, 390);
        for (const TRect& r : c.inside) {
            folded.FillRect(r.x, r.y, r.w, r.h, 255);
            written.FillRect(r.x, r.y, r.w, r.h, 255);
        }
        folded.Optimize();
        ASSERT_TRUE(written.AllocateAllTiles());
        // Makes sure the two masks really are stored differently; otherwise the comparison below
        // would hold without reading a single folded tile.
        ASSERT_LT(folded.CountAllocatedTiles(), written.CountAllocatedTiles()) << c.name;
        // The ramps go into images of their own, so both passes read the unchanged mask and the
        // column pass adds to what the row pass wrote.
        CImageTile8 edgesFolded(400, 390), edgesWritten(400, 390);
        const TRect all(0, 0, 400, 390);
        AntialiasRows(all, folded, edgesFolded);
        AntialiasColumns(all, folded, edgesFolded);
        AntialiasRows(all, written, edgesWritten);
        AntialiasColumns(all, written, edgesWritten);
        // Counting risen pixels keeps two empty results from passing as equal.
        int risen = 0, differing = 0;
        for (int y = 0; y < 390; ++y)
            for (int x = 0; x < 400; ++x) {
                risen += edgesWritten.GetPixel(x, y) != 0;
                differing += edgesFolded.GetPixel(x, y) != edgesWritten.GetPixel(x, y);
            }
        EXPECT_GT(risen, 0) << c.name;
        EXPECT_EQ(differing, 0) << c.name;
    }
}

}  // namespace
}  // namespace neet
