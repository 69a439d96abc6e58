// The history's tile stores: which tiles a save keeps, how empty, uniform and painted tiles come
// back, change counters, and the refusals (unsaved store, another size, no memory, damage).
#include "engine/history/undo_tiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/io/bit_stream.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Everything a caller can see of one tile cell.
struct TCellState {
    bool allocated = false;
    uint64_t fill = 0;
    uint64_t counter = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const TCellState& o) const {
        return allocated == o.allocated && fill == o.fill && counter == o.counter &&
               bytes == o.bytes;
    }
};

template <class T>
TCellState CellState(const CImageTile<T, 128>& image, int col, int row) {
    TCellState s;
    s.allocated = image.IsTileAllocated(col, row);
    s.fill = image.GetTileFill(col, row);
    s.counter = image.GetCounter(col, row);
    if (s.allocated) {
        const uint8_t* p = image.tiles[col + row * image.columns]->pixels;
        s.bytes.assign(p, p + CImageTile<T, 128>::kTileRowBytes * 128);
    }
    return s;
}

template <class T>
std::vector<TCellState> Snapshot(const CImageTile<T, 128>& image) {
    std::vector<TCellState> all;
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c) all.push_back(CellState(image, c, r));
    return all;
}

// A pixel value that varies with the position, never 0, within the depth.
template <class T>
typename CImageTile<T, 128>::Pixel Value(int x, int y) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    if constexpr (CImageTile<T, 128>::kBitsPerPixel == 1) {
        return static_cast<Pixel>(((x ^ y) & 1) | ((x % 3) == 0));
    } else {
        return static_cast<Pixel>(0x0101010101010101ull *
                                  static_cast<uint64_t>(1 + (x + 3 * y) % 200));
    }
}

template <class T>
typename CImageTile<T, 128>::Pixel Full() {
    return static_cast<typename CImageTile<T, 128>::Pixel>(
        CImageTile<T, 128>::kBitsPerPixel == 1 ? 1 : ~0ull);
}

// 3 x 2 tiles of 300 x 200 pixels: (0,0) painted, (1,0) all one colour but allocated, (2,0)
// unallocated with a non-zero fill, (0,1) unallocated at 0, (1,1) painted across the edge into
// (2,1), which is cut by the image's right edge.
template <class T>
void Paint(CImageTile<T, 128>& image) {
    ASSERT_TRUE(image.Resize(300, 200));
    for (int y = 0; y < 128; y += 3)
        for (int x = 0; x < 128; x += 5) image.SetPixel(x, y, Value<T>(x, y));
    image.GetTile(1, 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 128; x < 256; ++x) image.SetPixel(x, y, Full<T>());
    image.SetTileValue(2, 0, Full<T>());
    for (int y = 130; y < 200; y += 2)
        for (int x = 200; x < 300; ++x) image.SetPixel(x, y, Value<T>(x, y));
    ASSERT_TRUE(image.IsTileAllocated(1, 0));
    ASSERT_FALSE(image.IsTileAllocated(2, 0));
}

// Changes every tile, so a restore has everything to put back.
template <class T>
void Scribble(CImageTile<T, 128>& image) {
    image.Clear(static_cast<typename CImageTile<T, 128>::Pixel>(0));
    for (int y = 0; y < image.height; y += 7)
        for (int x = 0; x < image.width; x += 11) image.SetPixel(x, y, Value<T>(y, x));
}

template <class T>
class UndoTilesTest : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(UndoTilesTest, Depths);

TYPED_TEST(UndoTilesTest, WholeImageRoundTripInBothModes) {
    for (int mode : {0, 1}) {
        for (bool fold : {false, true}) {
            CImageTile<TypeParam, 128> image;
            Paint(image);
            const auto before = Snapshot(image);
            CMangaUndoTiles<TypeParam> store(mode);
            ASSERT_TRUE(store.SaveRect(image, nullptr, fold));
            EXPECT_TRUE(store.IsSaved());
            Scribble(image);
            ASSERT_TRUE(store.Restore(image));
            auto after = Snapshot(image);
            // Folding turns the one-colour allocated tile into its value; all else is exact.
            if (fold) {
                EXPECT_FALSE(after[1].allocated);
                EXPECT_EQ(after[1].fill, static_cast<uint64_t>(Full<TypeParam>()));
                after[1] = before[1];
            }
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_TRUE(after[i] == before[i])
                    << "mode " << mode << " fold " << fold << " cell " << i;
            // The store is kept: a second restore gives the same image.
            Scribble(image);
            ASSERT_TRUE(store.Restore(image));
            EXPECT_TRUE(Snapshot(image) == Snapshot(image));
            auto again = Snapshot(image);
            if (fold) again[1] = before[1];
            EXPECT_TRUE(again == before);
        }
    }
}

TYPED_TEST(UndoTilesTest, EmptyAndFilledUnallocatedTiles) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    Scribble(image);
    image.FillRect(0, 0, 300, 200, Full<TypeParam>());
    ASSERT_TRUE(store.Restore(image));
    // (0,1) was empty at 0: back to unallocated with the default fill.
    EXPECT_FALSE(image.IsTileAllocated(0, 1));
    EXPECT_EQ(image.GetTileFill(0, 1), image.defaultFill);
    // (2,0) had another fill: unallocated with that fill.
    EXPECT_FALSE(image.IsTileAllocated(2, 0));
    EXPECT_EQ(image.GetTileFill(2, 0), Full<TypeParam>());
    EXPECT_EQ(image.GetPixel(299, 127), Full<TypeParam>());
}

// The cells a rectangle saves: exactly those it touches, whole, clipped to the image.
TYPED_TEST(UndoTilesTest, RectangleSavesTheTilesItTouches) {
    struct TCase {
        TRect rect;
        std::vector<int> cells;  // indices col + row * 3 restored
    };
    const std::vector<TCase> cases = {
        {TRect(130, 5, 1, 1), {1}},
        {TRect(127, 127, 2, 2), {0, 1, 3, 4}},  // the pixels either side of a corner
        {TRect(128, 128, 1, 1), {4}},           // exactly on the corner
        {TRect(127, 0, 1, 1), {0}},             // the last pixel of a tile
        {TRect(250, 150, 10000, 10000), {4, 5}},
        {TRect(-50, -50, 60, 60), {0}},
        {TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), {}},
        {TRect(0, 0, INT_MAX, INT_MAX), {0, 1, 2, 3, 4, 5}},
        {TRect(300, 0, 5, 5), {}},  // just right of the image
        {TRect(10, 10, 0, 5), {}},
        {TRect(10, 10, -5, -5), {}},
    };
    for (const TCase& c : cases) {
        CImageTile<TypeParam, 128> image;
        Paint(image);
        const auto before = Snapshot(image);
        CMangaUndoTiles<TypeParam> store;
        ASSERT_TRUE(store.SaveRect(image, &c.rect, false));
        Scribble(image);
        const auto scribbled = Snapshot(image);
        ASSERT_TRUE(store.Restore(image));
        const auto after = Snapshot(image);
        for (int i = 0; i < 6; ++i) {
            const bool saved = std::find(c.cells.begin(), c.cells.end(), i) != c.cells.end();
            EXPECT_TRUE(after[i] == (saved ? before[i] : scribbled[i]))
                << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h << " cell "
                << i;
        }
    }
}

// Counters come back whole, above 32 bits too, and the no-count switch leaves them alone.
TYPED_TEST(UndoTilesTest, ChangeCountersRestored) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    const uint64_t big = (uint64_t{1} << 32) + 7;
    image.records[0].changeCounter = big;
    image.records[2].changeCounter = UINT64_MAX;
    const auto before = Snapshot(image);
    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, false));
    Scribble(image);
    ASSERT_TRUE(store.Restore(image));
    EXPECT_EQ(image.GetCounter(0, 0), big);
    EXPECT_EQ(image.GetCounter(2, 0), UINT64_MAX);
    EXPECT_TRUE(Snapshot(image) == before);

    Scribble(image);
    image.noCount = true;
    std::vector<uint64_t> counters;
    for (int i = 0; i < 6; ++i) counters.push_back(image.records[i].changeCounter);
    ASSERT_TRUE(store.Restore(image));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.records[i].changeCounter, counters[i]);
    EXPECT_EQ(image.GetPixel(0, 0), Value<TypeParam>(0, 0));
}

TYPED_TEST(UndoTilesTest, RefusesUnsavedStoreAndAnotherSize) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    const auto before = Snapshot(image);
    CMangaUndoTiles<TypeParam> fresh;
    EXPECT_FALSE(fresh.Restore(image));
    EXPECT_EQ(fresh.GetMemorySize(), 0);

    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    for (auto size : {std::pair<int, int>{301, 200}, {300, 199}, {0, 0}}) {
        CImageTile<TypeParam, 128> other;
        ASSERT_TRUE(other.Resize(size.first, size.second));
        if (size.first > 0) other.SetPixel(1, 1, Full<TypeParam>());
        const auto otherBefore = Snapshot(other);
        EXPECT_FALSE(store.Restore(other));
        EXPECT_TRUE(Snapshot(other) == otherBefore);
    }
    EXPECT_TRUE(Snapshot(image) == before);
}

TYPED_TEST(UndoTilesTest, EmptyDirtyGridLeavesStoreUnsaved) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    CDirtyTileGrid grid(300, 200);
    CMangaUndoTiles<TypeParam> store;
    EXPECT_TRUE(store.SaveDirty(image, grid, true));
    EXPECT_FALSE(store.IsSaved());
    EXPECT_FALSE(store.Restore(image));

    grid.MarkRect(TRect(140, 150, 3, 3));  // cell (1,1) only
    const auto before = Snapshot(image);
    ASSERT_TRUE(store.SaveDirty(image, grid, true));
    Scribble(image);
    const auto scribbled = Snapshot(image);
    ASSERT_TRUE(store.Restore(image));
    const auto after = Snapshot(image);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(after[i] == (i == 4 ? before[i] : scribbled[i])) << i;
}

// A restore that cannot have its tiles writes nothing and says so.
TYPED_TEST(UndoTilesTest, RestoreWithoutTileMemoryFailsBeforeWriting) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, false));
    image.Clear(static_cast<typename CImageTile<TypeParam, 128>::Pixel>(0));
    // One tile left allocated, so the first painted record finds its tile and the next does not.
    image.SetPixel(5, 5, Full<TypeParam>());
    const auto before = Snapshot(image);
    image.SimulateAllocationFailure(true);
    EXPECT_FALSE(store.Restore(image));
    EXPECT_TRUE(Snapshot(image) == before);
    image.SimulateAllocationFailure(false);
    EXPECT_TRUE(store.Restore(image));
}

// A save that cannot have its memory is reported and never passes for a saved step, even over
// an earlier good save.
TYPED_TEST(UndoTilesTest, FailedSaveIsReportedAndUnsaved) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    store.SimulateAllocationFailure(true);
    EXPECT_FALSE(store.SaveRect(image, nullptr, true));
    EXPECT_FALSE(store.IsSaved());
    const auto before = Snapshot(image);
    EXPECT_FALSE(store.Restore(image));
    EXPECT_TRUE(Snapshot(image) == before);
    store.SimulateAllocationFailure(false);
    EXPECT_TRUE(store.SaveRect(image, nullptr, true));
    EXPECT_TRUE(store.Restore(image));
}

// A rectangle wholly outside saves zero tiles: saved, and restoring changes nothing.
TYPED_TEST(UndoTilesTest, RectangleOutsideSavesNothing) {
    CImageTile<TypeParam, 128> image;
    Paint(image);
    const TRect outside(1000, 1000, 10, 10);
    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, &outside, true));
    EXPECT_TRUE(store.IsSaved());
    Scribble(image);
    const auto scribbled = Snapshot(image);
    EXPECT_TRUE(store.Restore(image));
    EXPECT_TRUE(Snapshot(image) == scribbled);
    EXPECT_GT(store.GetMemorySize(), 0);
    EXPECT_EQ(store.GetMemorySize() % 1024, 0);
    EXPECT_GE(store.GetMemorySize(), store.GetStoredBytes());
}

// Damaged records are refused without a crash; what the first reading pass can see leaves the
// image untouched.
TEST(UndoTiles32Test, DamagedRecordsRefused) {
    struct TCase {
        const char* what;
        int offset;
        int32_t value;
        bool untouched;
    };
    // Record 0 (the painted tile (0,0)): column at 4, row 8, kind 12, counter 16 and 20, byte
    // count 24, compressed bytes from 28.
    const TCase cases[] = {
        {"huge tile count", 0, INT32_MAX, true},
        {"negative tile count", 0, -1, true},
        {"one record too many", 0, 2, true},
        {"column outside", 4, 3, true},
        {"negative row", 8, -1, true},
        {"unknown kind", 12, 77, true},
        {"huge byte count", 24, INT32_MAX, true},
        {"byte count past the end", 24, 65536, true},
        {"zero byte count", 24, 0, true},
        {"garbled block", 28, -1, false},
    };
    for (const TCase& c : cases) {
        CImageTile<CImage32, 128> image;
        Paint(image);
        const TRect first(0, 0, 1, 1);
        CMangaUndoTiles32 store;
        ASSERT_TRUE(store.SaveRect(image, &first, false));
        ASSERT_GT(store.GetStoredBytes(), 32);
        std::memcpy(store.GetStream()->GetBuffer() + c.offset, &c.value, 4);
        Scribble(image);
        const auto before = Snapshot(image);
        EXPECT_FALSE(store.Restore(image)) << c.what;
        if (c.untouched) {
            EXPECT_TRUE(Snapshot(image) == before) << c.what;
        }
    }
}

// Only tiles with varying pixels cost more than a record head.
TEST(UndoTiles32Test, RecordSizes) {
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(256, 128));
    image.SetTileValue(1, 0, 0xFF102030u);
    CMangaUndoTiles32 store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    // count, an empty record (5 ints) and a uniform one (5 ints and the value).
    EXPECT_EQ(store.GetStoredBytes(), 4 + 20 + 24);
    image.SetPixel(3, 3, 0xFF00FF00u);
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    EXPECT_GT(store.GetStoredBytes(), 48);
    EXPECT_LT(store.GetStoredBytes(), 4 + 24 + 24 + 65536 / 8);
}

// A tile that does not compress is kept as its raw bytes, never more; the buffer the history
// counts is the records rounded up to the next 1024-byte step.
TEST(UndoTiles32Test, IncompressibleTileKeptRaw) {
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(128, 128));
    uint32_t seed = 99;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.SetPixel(x, y, seed);
        }
    const auto before = Snapshot(image);
    CMangaUndoTiles32 store(1);
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    EXPECT_EQ(store.GetStoredBytes(), 4 + 24 + 65536);
    EXPECT_EQ(store.GetMemorySize(), 1024 * (store.GetStoredBytes() / 1024 + 1));
    image.Clear(0);
    ASSERT_TRUE(store.Restore(image));
    EXPECT_TRUE(Snapshot(image) == before);
}

// Modes other than compression keep tiles raw, so no mode loses pixels.
TEST(UndoTiles32Test, OtherModesKeepTilesRaw) {
    for (int mode : {0, 2, -1, INT_MAX}) {
        CImageTile<CImage32, 128> image;
        Paint(image);
        const auto before = Snapshot(image);
        CMangaUndoTiles32 store(mode);
        EXPECT_EQ(store.GetMode(), mode);
        ASSERT_TRUE(store.SaveRect(image, nullptr, false));
        Scribble(image);
        ASSERT_TRUE(store.Restore(image)) << mode;
        EXPECT_TRUE(Snapshot(image) == before) << mode;
    }
}

// An empty image saves zero tiles and restores into an empty image only.
TEST(UndoTiles8Test, EmptyImage) {
    CImageTile<CImage8, 128> empty;
    CMangaUndoTiles8 store;
    ASSERT_TRUE(store.SaveRect(empty, nullptr, true));
    EXPECT_EQ(store.GetStoredBytes(), 4);
    EXPECT_TRUE(store.Restore(empty));
    CImageTile<CImage8, 128> one;
    ASSERT_TRUE(one.Resize(1, 1));
    EXPECT_FALSE(store.Restore(one));
}

// Cells a grid flags beyond the image are not saved.
TEST(UndoTiles8Test, DirtyGridLargerThanImage) {
    CImageTile<CImage8, 128> image;
    ASSERT_TRUE(image.Resize(200, 100));
    image.SetPixel(150, 50, 9);
    CDirtyTileGrid grid(1000, 1000);
    grid.MarkRect(TRect(140, 40, 500, 500));
    CMangaUndoTiles8 store;
    ASSERT_TRUE(store.SaveDirty(image, grid, true));
    EXPECT_TRUE(store.IsSaved());
    image.Clear(0);
    ASSERT_TRUE(store.Restore(image));
    EXPECT_EQ(image.GetPixel(150, 50), 9);
}

// 1-bit tiles fold only when every byte is 0x00 or every byte is 0xFF.
TEST(UndoTiles1Test, OneBitFolding) {
    CImageTile<CImage1, 128> image;
    ASSERT_TRUE(image.Resize(384, 128));
    image.FillRect(0, 0, 128, 128, 1);
    image.FillRect(128, 0, 128, 128, 1);
    image.SetPixel(255, 127, 0);  // one bit off: stays a pixel tile
    image.GetTile(2, 0);          // allocated, all zero
    CMangaUndoTiles1 store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, true));
    image.Clear(0);
    ASSERT_TRUE(store.Restore(image));
    EXPECT_FALSE(image.IsTileAllocated(0, 0));
    EXPECT_EQ(image.GetTileFill(0, 0), 1);
    EXPECT_TRUE(image.IsTileAllocated(1, 0));
    EXPECT_EQ(image.GetPixel(254, 127), 1);
    EXPECT_EQ(image.GetPixel(255, 127), 0);
    EXPECT_FALSE(image.IsTileAllocated(2, 0));
    EXPECT_EQ(image.GetTileFill(2, 0), 0);
}

}  // namespace
}  // namespace neet
