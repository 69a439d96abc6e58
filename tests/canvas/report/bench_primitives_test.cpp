// The primitive benchmarks' checkable facts: the tiles the fill steps leave, the run painter
// against single pixels, the five rotation sizes and the lines of each run on a frozen clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/clock.h"
#include "canvas/report/bench_primitives.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace bench_primitives_test {

// With a clock that stands still every elapsed time is zero, so the tests can compare complete
// output lines.
int64_t FrozenClock() {
    return 42;
}

// Runs each benchmark with the clock frozen and collects its output: the log passes every line to
// a callback that appends it to the vector. A test that runs two benchmarks has to clear the
// vector in between, or the indices and the last line refer to the earlier run.
class BenchPrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override { SetTimeSource(FrozenClock); }
    // GoogleTest calls this even after a failed ASSERT in the test body, so the frozen clock does
    // not reach later tests.
    void TearDown() override { SetTimeSource(nullptr); }
    std::vector<std::wstring> lines;
    CBenchLog log{[this](const std::wstring& line) { lines.push_back(line); }};
};

TEST_F(BenchPrimitivesTest, FillClearsToFillsThenAllocatesEveryTile) {
    const TFillFacts facts = BenchFill32(log, 5000, 1);
    // With tiles of 128 pixels, 39 of them cover 4992 pixels, so a side of 5000 needs a 40th,
    // partly used tile.
    EXPECT_EQ(facts.tiles, 40 * 40);
    // A cleared tile holds only its fill colour and no pixel memory; setting pixels is what
    // allocates it, as the count after the set step shows.
    EXPECT_EQ(facts.allocatedAfterClear, 0);
    EXPECT_TRUE(facts.clearFillsAreColour);
    EXPECT_EQ(facts.allocatedAfterSet, 40 * 40);
    const std::vector<std::wstring> expected = {L"",
                                                L"================================",
                                                L"[Fill CImageTile32]",
                                                L"================================",
                                                L"Fill Once: 0 [ms]",
                                                L"PixelSet: 0 [ms]",
                                                L"PixelSetDA: 0 [ms]",
                                                L"Fill Copy (CachePush/Pop): 0 [ms]"};
    EXPECT_EQ(lines, expected);
}

TEST_F(BenchPrimitivesTest, SixtyFourBitFillWritesItsFourLines) {
    BenchFill64(log, 130, 2);
    // Four heading lines and four timings. This must be an ASSERT, since the indexing below would
    // run past the end of a shorter vector.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], L"[Fill CImageTile64]");
    EXPECT_EQ(lines[7], L"Fill Copy (CachePush/Pop): 0 [ms]");
}

TEST_F(BenchPrimitivesTest, RotationPrintsFiveHalvingSizes) {
    // 48 can be halved four times without a remainder, which gives 48, 24, 12, 6 and 3.
    BenchRotate32(log, 48);
    std::vector<std::wstring> sizes;
    for (const std::wstring& l : lines)
        if (l.find(L" px, 10 times") != std::wstring::npos) sizes.push_back(l);
    const std::vector<std::wstring> expected = {L"48 * 48 px, 10 times", L"24 * 24 px, 10 times",
                                                L"12 * 12 px, 10 times", L"6 * 6 px, 10 times",
                                                L"3 * 3 px, 10 times"};
    EXPECT_EQ(sizes, expected);
    // Per size: the empty line, the size, three timings; no ratio at 0 ms.
    EXPECT_EQ(lines.size(), 4u + 5u * 5u);
    EXPECT_EQ(lines[6], L"Rot (NA): 0 [ms]");
    EXPECT_EQ(lines[7], L"Rot (AA): 0 [ms]");
    EXPECT_EQ(lines[8], L"Rot (AA) MT: 0 [ms]");
}

TEST_F(BenchPrimitivesTest, RotationOfNothingStops) {
    // A size of zero still has its size line written, but no timings follow it, so that line is
    // the last.
    BenchRotate32(log, 0);
    EXPECT_EQ(lines.back(), L"0 * 0 px, 10 times");
    // Both runs end in the same text, so without this the second check would pass on the first
    // run's leftover line.
    lines.clear();
    BenchRotate32(log, 1);  // 1, then 0
    EXPECT_EQ(lines.back(), L"0 * 0 px, 10 times");
}

TEST_F(BenchPrimitivesTest, PixelStepsAndBrushCopies) {
    BenchPixelSetGet(log, 200, 1);
    const std::vector<std::wstring> expected = {L"",
                                                L"================================",
                                                L"[PixelSet/Get]",
                                                L"================================",
                                                L"200 * 200 px, 1 times",
                                                L"",
                                                L"Set (Tiled): 0 [ms]",
                                                L"Set (Tiled/Cache): 0 [ms]",
                                                L"Set (Tiled/DrawXLine): 0 [ms]",
                                                L"",
                                                L"Set (Plain): 0 [ms]",
                                                L"Set (Plain/Ptr): 0 [ms]",
                                                L"",
                                                L"Get (Tiled): 0 [ms]",
                                                L"Get (Tiled/Cache): 0 [ms]",
                                                L"",
                                                L"Get (Plain): 0 [ms]",
                                                L"Get (Plain/Ptr): 0 [ms]"};
    EXPECT_EQ(lines, expected);
    lines.clear();
    BenchPushBrushInfo(log);
    // The indices below rely on exactly eight lines: the four heading lines and then the body,
    // whose first and last lines are checked.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], L"push_back 1000 times CBrushInfo: 0 [ms]");
    EXPECT_EQ(lines[7], L"reserve & push_back 1000 times CBrushInfo: 0 [ms]");
}

// The row read of the pixel steps reads: no tile is allocated or changed by it.
TEST(ReadTiledRows, ReadsWithoutWriting) {
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(300, 200));
    // At 300 x 200 there are 3 x 2 tiles. Column 299 falls in tile column 2, and rows 5 and 150
    // fall in tile rows 0 and 1, so two tiles are written and the other four stay untouched.
    image.SetPixel(299, 5, 7u);
    image.SetPixel(299, 150, 9u);
    const int allocated = image.CountAllocatedTiles();
    // Tile (2, 0) holds the pixel at (299, 5). Its counter must be the same after the read, which
    // would not hold if the read went through a writing access.
    const uint64_t counter = image.GetCounter(2, 0);
    // The result is the sum of the pixels: 7 + 9, with every other pixel reading as 0.
    EXPECT_EQ(ReadTiledRows(image), 16u);
    EXPECT_EQ(image.CountAllocatedTiles(), allocated);
    EXPECT_EQ(image.GetCounter(2, 0), counter);
    // Never resized, so it has no rows to read and the sum stays 0.
    CImageTile<CImage32, 128> empty;
    EXPECT_EQ(ReadTiledRows(empty), 0u);
}

// Both ends of a run are inclusive and may come in either order. The part outside the image is cut
// off, so -50 to 10 paints columns 0 to 10, and 290 to 900 stops at 299. The run from 127 to 128
// crosses a tile border with one pixel on each side. Rows -1 and 200 and runs wholly left or right
// of the image paint nothing.
TEST(DrawXLine, RunsAcrossTilesClippedAndInEitherOrder) {
    const uint32_t c = 0xff102030u;
    const struct {
        int x0, x1, y;
        int first, last;  // painted columns, or first > last for none
    } cases[] = {{0, 299, 5, 0, 299}, {120, 260, 0, 120, 260}, {260, 120, 199, 120, 260},
                 {-50, 10, 7, 0, 10}, {290, 900, 7, 290, 299}, {127, 128, 3, 127, 128},
                 {5, 5, 3, 5, 5},     {0, 299, -1, 1, 0},      {0, 299, 200, 1, 0},
                 {300, 400, 3, 1, 0}, {-9, -1, 3, 1, 0}};
    for (const auto& k : cases) {
        // A new image for each case, so that no earlier run can be mistaken for this one.
        CImageTile<CImage32, 128> image;
        ASSERT_TRUE(image.Resize(300, 200));
        DrawXLine(image, k.x0, k.x1, k.y, c, 255);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                // When first is greater than last no column satisfies both comparisons, so the
                // whole image is expected to be empty.
                const bool in = y == k.y && x >= k.first && x <= k.last;
                ASSERT_EQ(image.GetPixel(x, y), in ? c : 0u) << k.x0 << "," << k.x1 << " " << x;
            }
    }
}

TEST(DrawXLine, OpacityAndFills) {
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(300, 10));
    // At zero opacity the run must return without touching a tile, not blend an invisible colour
    // into newly allocated ones.
    DrawXLine(image, 0, 299, 2, 0xff00ff00u, 0);
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    // A full run over tiles already filled with the colour allocates nothing.
    image.Clear(0xff00ff00u);
    DrawXLine(image, 0, 299, 2, 0xff00ff00u, 255);
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    // A partial opacity replaces towards the colour.
    image.ClearToDefault();
    DrawXLine(image, 0, 10, 1, 0xffffffffu, 128);
    const uint32_t p = image.GetPixel(5, 1);
    // Opacity 128 lands between the empty pixel and full white. Only the two extremes are ruled
    // out, so the test does not depend on how the blend rounds.
    EXPECT_NE(p, 0u);
    EXPECT_NE(p, 0xffffffffu);
    // Column 10 is the last one painted, so its right neighbour stays empty.
    EXPECT_EQ(image.GetPixel(11, 1), 0u);
    // Over 255 counts as 255.
    DrawXLine(image, 0, 10, 1, 0xffffffffu, 1000);
    EXPECT_EQ(image.GetPixel(5, 1), 0xffffffffu);
}

}  // namespace bench_primitives_test
}  // namespace neet

namespace neet {
namespace bench_primitives_set_test {

// Small images and images past the caches (written around them), odd widths included, get
// every pixel and nothing else.
TEST(SetPlainRows, EveryPixelAtEverySize) {
    // 1501 pixels make rows of 6004 bytes, which is not a multiple of 16, so a row's last pixels
    // do not fill a whole 16-byte block. The two large images take about 8.4 and 9 million bytes.
    const struct { int w, h; } sizes[] = {{1, 1}, {7, 3}, {1501, 1400}, {2048, 1100}};
    for (const auto& size : sizes) {
        CImage32 image(size.w, size.h);
        // Confirms that the image got its memory before the rows are written and read through
        // pointers.
        ASSERT_EQ(image.width, size.w);
        SetPlainRows(image, 0xff00ff00u);
        // Wrong pixels are counted so that a failure is reported once per size, not once for each
        // of up to 2.2 million pixels.
        int wrong = 0;
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) wrong += image.RowPtr(y)[x] != 0xff00ff00u;
        EXPECT_EQ(wrong, 0) << size.w << "x" << size.h;
    }
}

}  // namespace bench_primitives_set_test
}  // namespace neet
