// The history's tile stores: which tiles a save keeps, how empty, uniform and painted tiles come
// back, change counters, and the refusals (unsaved store, another size, no memory, damage); saves
// and restores spread over threads give the same records and the same image as on one thread.
#include "engine/history/undo_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/io/bit_stream.h"
#include "base/io/block_compress.h"
#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace undo_tiles_test {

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

// 5 x 4 tiles of 600 x 500 pixels, the last column and row cut by the edges: painted tiles of
// varied content, one of noise that does not compress, an allocated one-colour tile, an
// unallocated tile with a non-zero fill and unallocated tiles at 0.
template <class T>
void PaintMany(CImageTile<T, 128>& image) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    ASSERT_TRUE(image.Resize(600, 500));
    uint32_t seed = 7;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const int i = c + r * 5;
            const int x0 = c * 128, y0 = r * 128;
            const int x1 = std::min(x0 + 128, 600), y1 = std::min(y0 + 128, 500);
            if (i % 5 == 0) continue;
            if (i == 3) {
                image.SetTileValue(c, r, Full<T>());
                continue;
            }
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    Pixel v = Full<T>();
                    if (i == 11)
                        v = static_cast<Pixel>((static_cast<uint64_t>(seed) << 32) | (seed >> 7));
                    else if (i != 7 && (x + y * i) % (i + 2) == 0)
                        v = Value<T>(x * i, y);
                    image.SetPixel(x, y, v);
                }
        }
    ASSERT_TRUE(image.IsTileAllocated(2, 1));  // cell 7, one colour
    ASSERT_FALSE(image.IsTileAllocated(3, 0));
}

// Workers even on a small machine, and the pool switched on; both put back afterwards.
class TThreadsGuard {
public:
    TThreadsGuard() : count(GetConfiguredThreadCount()), on(IsMultiThreaded()) {
        SetThreadCount(4);
        SetMultiThreaded(true);
    }
    ~TThreadsGuard() {
        SetThreadCount(count);
        SetMultiThreaded(on);
    }

private:
    int count;
    bool on;
};

// The records of a store, as bytes.
template <class T>
std::vector<uint8_t> Records(CMangaUndoTiles<T>& store) {
    const uint8_t* p = store.GetStream()->GetBuffer();
    return std::vector<uint8_t>(p, p + store.GetStoredBytes());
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

// Tiles settled on several threads are written in the order of the serial save: the records are
// the same bytes for every kind of save, mode and fold, and so is the buffer the history counts.
TYPED_TEST(UndoTilesTest, ParallelSaveWritesTheSerialBytes) {
    const TThreadsGuard threads;
    CImageTile<TypeParam, 128> image;
    PaintMany(image);
    CDirtyTileGrid grid(600, 500);
    grid.MarkRect(TRect(130, 10, 300, 5));     // cells 1 to 3 of row 0
    grid.MarkRect(TRect(300, 300, 300, 200));  // cells 2 to 4 of rows 2 and 3
    const TRect part(200, 100, 300, 200);
    using Save = bool (*)(CMangaUndoTiles<TypeParam>&, const CImageTile<TypeParam, 128>&,
                          const CDirtyTileGrid&, const TRect&, bool);
    const std::pair<const char*, Save> saves[] = {
        {"whole", [](auto& s, const auto& im, const auto&, const TRect&,
                     bool fold) { return s.SaveRect(im, nullptr, fold); }},
        {"part", [](auto& s, const auto& im, const auto&, const TRect& r,
                    bool fold) { return s.SaveRect(im, &r, fold); }},
        {"dirty", [](auto& s, const auto& im, const auto& g, const TRect&,
                     bool fold) { return s.SaveDirty(im, g, fold); }},
    };
    for (const auto& save : saves)
        for (int mode : {0, 1})
            for (bool fold : {false, true}) {
                SCOPED_TRACE(std::string(save.first) + " mode " + std::to_string(mode) + " fold " +
                             std::to_string(fold));
                CMangaUndoTiles<TypeParam> serial(mode);
                serial.SetThreading(TTileThreading::kSerial);
                ASSERT_TRUE(save.second(serial, image, grid, part, fold));
                ASSERT_GT(serial.GetStoredBytes(), 4);
                for (TTileThreading t : {TTileThreading::kParallel, TTileThreading::kAuto}) {
                    CMangaUndoTiles<TypeParam> other(mode);
                    other.SetThreading(t);
                    ASSERT_TRUE(save.second(other, image, grid, part, fold));
                    EXPECT_EQ(other.GetMemorySize(), serial.GetMemorySize());
                    EXPECT_TRUE(Records(other) == Records(serial));
                }
            }
}

// Auto spreads a save from two 32-bit tiles on: one painted tile, exactly two and three give the
// serial bytes.
TEST(UndoTiles32Test, AutoThreadingAroundItsThreshold) {
    const TThreadsGuard threads;
    CImageTile<CImage32, 128> image;
    PaintMany(image);
    for (int tiles : {1, 2, 3}) {
        const TRect r(128, 128, 128 * tiles, 1);  // cells 6, 7 and 8, each with a tile
        CMangaUndoTiles32 serial, automatic;
        serial.SetThreading(TTileThreading::kSerial);
        ASSERT_TRUE(serial.SaveRect(image, &r, false));
        ASSERT_TRUE(automatic.SaveRect(image, &r, false));
        EXPECT_TRUE(Records(automatic) == Records(serial)) << tiles;
    }
}

// A restore spread over threads writes exactly what the serial one writes, counters included.
TYPED_TEST(UndoTilesTest, ParallelRestoreMatchesSerial) {
    const TThreadsGuard threads;
    CImageTile<TypeParam, 128> image;
    PaintMany(image);
    image.records[8].changeCounter = (uint64_t{1} << 40) + 3;
    const auto before = Snapshot(image);
    for (int mode : {0, 1}) {
        CMangaUndoTiles<TypeParam> store(mode);
        ASSERT_TRUE(store.SaveRect(image, nullptr, false));
        std::vector<TCellState> restored[2];
        int k = 0;
        for (TTileThreading t : {TTileThreading::kSerial, TTileThreading::kParallel}) {
            CImageTile<TypeParam, 128> target;
            ASSERT_TRUE(target.Resize(600, 500));
            Scribble(target);
            store.SetThreading(t);
            ASSERT_TRUE(store.Restore(target));
            restored[k++] = Snapshot(target);
        }
        EXPECT_TRUE(restored[0] == before) << mode;
        EXPECT_TRUE(restored[1] == before) << mode;
    }
}

// Every allocation of a parallel save fails in turn: the failure is reported, the store is left
// unsaved (an earlier save included) and the image untouched; past the last point the save
// succeeds with the serial bytes.
TYPED_TEST(UndoTilesTest, ParallelSaveWalksEveryAllocationFailure) {
    const TThreadsGuard threads;
    CImageTile<TypeParam, 128> image;
    PaintMany(image);
    const auto before = Snapshot(image);
    CMangaUndoTiles<TypeParam> reference;
    reference.SetThreading(TTileThreading::kSerial);
    ASSERT_TRUE(reference.SaveRect(image, nullptr, true));
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        ASSERT_LT(n, 1000) << "the save never got past its allocations";
        CMangaUndoTiles<TypeParam> store;
        const TRect corner(0, 0, 1, 1);
        ASSERT_TRUE(store.SaveRect(image, &corner, true));
        store.SetThreading(TTileThreading::kParallel);
        ArmAllocationFailure(n);
        const bool ok = store.SaveRect(image, nullptr, true);
        const bool fired = AllocationFailureFired();
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        EXPECT_TRUE(Snapshot(image) == before) << n;
        if (!fired) {
            EXPECT_LT(passed, n);
            ASSERT_TRUE(ok);
            EXPECT_TRUE(Records(store) == Records(reference));
            break;
        }
        ++failures;
        EXPECT_FALSE(ok) << n;
        EXPECT_FALSE(store.IsSaved()) << n;
        EXPECT_EQ(store.GetStoredBytes(), 0) << n;
        EXPECT_FALSE(store.Restore(image)) << n;
    }
    // The scratch of each runner, the packed tiles and the records.
    EXPECT_GT(failures, 4);
}

// Every tile allocation of a parallel restore fails in turn: the failure is reported before a
// pixel is written; past the last point the image comes back whole.
TYPED_TEST(UndoTilesTest, ParallelRestoreWalksEveryAllocationFailure) {
    const TThreadsGuard threads;
    CImageTile<TypeParam, 128> image;
    PaintMany(image);
    const auto saved = Snapshot(image);
    CMangaUndoTiles<TypeParam> store;
    ASSERT_TRUE(store.SaveRect(image, nullptr, false));
    store.SetThreading(TTileThreading::kParallel);
    image.Clear(static_cast<typename CImageTile<TypeParam, 128>::Pixel>(0));
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        ASSERT_LT(n, 1000) << "the restore never got past its allocations";
        const auto before = Snapshot(image);
        ArmAllocationFailure(n);
        const bool ok = store.Restore(image);
        const bool fired = AllocationFailureFired();
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_LT(passed, n);
            ASSERT_TRUE(ok);
            EXPECT_TRUE(Snapshot(image) == saved);
            break;
        }
        ++failures;
        EXPECT_FALSE(ok) << n;
        EXPECT_TRUE(Snapshot(image) == before) << n;
    }
    EXPECT_GT(failures, 0);
}

// The decoder takes the level from the block: a store whose tile was packed at either level of
// the block compressor restores, whichever level the depth's tiles are packed at now.
TYPED_TEST(UndoTilesTest, BlocksOfEitherLevelRestore) {
    using Tiled = CImageTile<TypeParam, 128>;
    constexpr int kRaw = Tiled::kTileRowBytes * 128;
    Tiled image;
    PaintMany(image);
    const auto before = Snapshot(image);
    // Cells 1 (painted) and 11 (noise, kept raw): the raw record leaves room for a first record
    // of any block size.
    for (int level : {1, 2}) {
        CMangaUndoTiles<TypeParam> store(1);
        CDirtyTileGrid grid(600, 500);
        grid.MarkRect(TRect(128, 0, 1, 1));
        grid.MarkRect(TRect(128, 256, 1, 1));
        ASSERT_TRUE(store.SaveDirty(image, grid, false));
        uint8_t* records = store.GetStream()->GetBuffer();
        int32_t kind = 0, size = 0;
        std::memcpy(&kind, records + 12, 4);
        std::memcpy(&size, records + 24, 4);
        ASSERT_EQ(kind, 1);
        std::vector<uint8_t> block(static_cast<size_t>(fastlz_bound(kRaw)));
        const uint8_t* pixels = image.tiles[1]->pixels;
        const int packed = level == 1 ? fastlz1_compress(pixels, kRaw, block.data())
                                      : fastlz2_compress(pixels, kRaw, block.data());
        ASSERT_GT(packed, 0);
        ASSERT_LT(packed, kRaw);
        ASSERT_EQ(block[0] >> 5, level - 1);
        ASSERT_LE(28 + packed, store.GetStoredBytes());
        const int32_t one = 1;
        std::memcpy(records, &one, 4);  // the first record only
        std::memcpy(records + 24, &packed, 4);
        std::memcpy(records + 28, block.data(), static_cast<size_t>(packed));
        Tiled target;
        ASSERT_TRUE(target.Resize(600, 500));
        Scribble(target);
        ASSERT_TRUE(store.Restore(target)) << level;
        EXPECT_TRUE(CellState(target, 1, 0) == before[1]) << level;
    }
}

// A cell recorded twice is damage a save never writes: refused before anything is written, for
// uniform and for packed records.
TEST(UndoTiles32Test, CellRecordedTwiceRefused) {
    for (bool packed : {false, true}) {
        CImageTile<CImage32, 128> image;
        ASSERT_TRUE(image.Resize(256, 128));
        for (int c = 0; c < 2; ++c) {
            image.SetTileValue(c, 0, 0xFF102030u);
            if (packed) image.SetPixel(c * 128 + 5, 5, 0xFF00FF00u);
        }
        CMangaUndoTiles32 store;
        ASSERT_TRUE(store.SaveRect(image, nullptr, true));
        uint8_t* records = store.GetStream()->GetBuffer();
        int32_t second = 28;  // a uniform record: 5 ints and the value
        if (packed) {
            int32_t size = 0;
            std::memcpy(&size, records + 24, 4);
            second = 28 + (size + 3) / 4 * 4;
        }
        int32_t col = -1;
        std::memcpy(&col, records + second, 4);
        ASSERT_EQ(col, 1);
        const int32_t zero = 0;
        std::memcpy(records + second, &zero, 4);
        Scribble(image);
        const auto before = Snapshot(image);
        for (TTileThreading t : {TTileThreading::kSerial, TTileThreading::kParallel}) {
            store.SetThreading(t);
            EXPECT_FALSE(store.Restore(image)) << packed;
            EXPECT_TRUE(Snapshot(image) == before) << packed;
        }
    }
}

// Damaged records are refused without a crash; what the first reading pass can see leaves the
// image untouched, and a block that does not unpack leaves its cell at its fill, whether the
// cell had a tile or the restore made one for it.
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
            continue;
        }
        CImageTile<CImage32, 128> fresh;
        ASSERT_TRUE(fresh.Resize(300, 200));
        EXPECT_FALSE(store.Restore(fresh)) << c.what;
        for (const CImageTile<CImage32, 128>* target : {&image, &fresh}) {
            EXPECT_FALSE(target->IsTileAllocated(0, 0)) << c.what;
            EXPECT_EQ(target->GetTileFill(0, 0), 0u) << c.what;
        }
    }
}

// A save takes the tiles of the donor offered for its image as they are (leaving those cells of
// the donor unallocated) and counts them in its memory; other donors, sizes and closed donations
// give nothing. Whatever was taken, the image comes back exactly, also a second time.
TEST(UndoTiles32Test, DonatedTilesAreTakenAsTheyAre) {
    struct TCase {
        const char* what;
        int donorWidth;
        bool open;
        bool ownImage;
        int taken;
    };
    // Paint's image has four allocated tiles: (0,0), (1,0), (1,1) and (2,1).
    const TCase cases[] = {
        {"offered", 300, true, true, 4},
        {"donor of another size", 301, true, true, 0},
        {"donation closed before the save", 300, false, true, 0},
        {"donor offered for another image", 300, true, false, 0},
    };
    constexpr int64_t kTileBytes = 128 * 128 * 4;
    for (const TCase& c : cases) {
        CImageTile<CImage32, 128> image, other, donor;
        Paint(image);
        Paint(other);
        const auto before = Snapshot(image);
        ASSERT_TRUE(donor.CopyFrom(image));
        if (c.donorWidth != donor.width) {
            ASSERT_TRUE(donor.Resize(c.donorWidth, 200));
            ASSERT_TRUE(donor.CopyTile(0, 0, image));
        }
        const int donorTiles = donor.CountAllocatedTiles();
        CMangaUndoTiles32 store;
        {
            std::unique_ptr<CUndoTileDonation> donation(new CUndoTileDonation());
            donation->Offer(c.ownImage ? image : other, donor);
            if (!c.open) donation.reset();
            ASSERT_TRUE(store.SaveRect(image, nullptr, false)) << c.what;
        }
        EXPECT_EQ(store.GetAdoptedCount(), c.taken) << c.what;
        EXPECT_EQ(donor.CountAllocatedTiles(), donorTiles - c.taken) << c.what;
        EXPECT_GE(store.GetMemorySize(), c.taken * kTileBytes) << c.what;
        for (int round = 0; round < 2; ++round) {
            Scribble(image);
            ASSERT_TRUE(store.Restore(image)) << c.what;
            EXPECT_TRUE(Snapshot(image) == before) << c.what << " round " << round;
        }
    }
}

// A taken tile's record names its place in the store's list; a place outside it is damage,
// refused before the image is touched.
TEST(UndoTiles32Test, DamagedTakenTileIndexRefused) {
    for (int32_t index : {-1, 1, 4, INT32_MAX}) {
        CImageTile<CImage32, 128> image, donor;
        Paint(image);
        ASSERT_TRUE(donor.CopyFrom(image));
        const TRect first(0, 0, 1, 1);
        CMangaUndoTiles32 store;
        {
            CUndoTileDonation donation;
            donation.Offer(image, donor);
            ASSERT_TRUE(store.SaveRect(image, &first, false));
        }
        ASSERT_EQ(store.GetAdoptedCount(), 1);
        // Record 0: column at 4, row 8, kind 12, counter 16 and 20, the index at 24.
        int32_t kind = 0;
        std::memcpy(&kind, store.GetStream()->GetBuffer() + 12, 4);
        ASSERT_EQ(kind, CMangaUndoTiles32::kKindAdopted);
        std::memcpy(store.GetStream()->GetBuffer() + 24, &index, 4);
        Scribble(image);
        const auto scribbled = Snapshot(image);
        EXPECT_FALSE(store.Restore(image)) << index;
        EXPECT_TRUE(Snapshot(image) == scribbled) << index;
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

}  // namespace undo_tiles_test
}  // namespace neet
