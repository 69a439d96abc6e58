// Walks that write a tiled image row by row or tile by tile (row compositors, blits, fills, span
// painters, conversions, tile copies, tile-aligned compositors) when some tile they need cannot be
// allocated: the call reports failure, every tile that exists is still written as it would have
// been, and a walk that needs no new tile still succeeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace alloc_failure_test {

// 5 x 5 tiles, the last column and row partial; enough cells for the parallel tile compositors.
constexpr int kSide = 520;

// A non-zero value of each depth, and a context that paints it.
template <class T>
struct TDepth;
template <>
struct TDepth<CImage1> {
    static constexpr uint8_t kValue = 1;
    static void Colour(TPaintContext1& c) { c.colour = 1; }
};
template <>
struct TDepth<CImage8> {
    static constexpr uint8_t kValue = 200;
    static void Colour(TPaintContext8& c) { c.colour = kValue; }
};
template <>
struct TDepth<CImage16> {
    static constexpr uint16_t kValue = 40000;
    static void Colour(TPaintContext16& c) { c.colour = kValue; }
};
template <>
struct TDepth<CImage32> {
    static constexpr uint32_t kValue = 0xFF3366CCu;
    static void Colour(TPaintContext32& c) { c.colour = TPixel32::FromWord(kValue); }
};
template <>
struct TDepth<CImage64> {
    static constexpr uint64_t kValue = 0xFFFF80004000C000ull;
    static void Colour(TPaintContext64& c) { c.colour = TPixel64::FromWord(kValue); }
};

template <class T>
typename CImageTile<T>::Context PaintingContext(PaintOp op) {
    typename CImageTile<T>::Context ctx;
    ctx.op = op;
    TDepth<T>::Colour(ctx);
    return ctx;
}

// Tile (0, 0) alone exists and holds a mark; row buffer 0 is made. With starve, every tile still
// to be made fails, so the walk meets tiles it can write and tiles it cannot.
template <class T>
void MakeHalfBuilt(CImageTile<T>& img, bool starve) {
    ASSERT_TRUE(img.Resize(kSide, kSide));
    img.SetPixel(3, 3, TDepth<T>::kValue);
    ASSERT_TRUE(img.IsTileAllocated(0, 0));
    ASSERT_NE(img.FirstRowBuffer(), nullptr);
    img.SimulateAllocationFailure(starve);
}

// Every tile of the image allocated, holding the depth's value.
template <class T>
void MakeFull(CImageTile<T>& img) {
    ASSERT_TRUE(img.Resize(kSide, kSide));
    ASSERT_TRUE(img.FillRect(0, 0, kSide, kSide, TDepth<T>::kValue));
    ASSERT_EQ(img.CountAllocatedTiles(), img.tileCount);
}

template <class T>
using TOp = std::pair<std::string, std::function<bool(CImageTile<T>&)>>;

// Every walk of the depth, each over the whole image, so it needs tiles besides (0, 0).
template <class T>
std::vector<TOp<T>> WalksNeedingNewTiles(const CImageTile<T>& full, const T& plain,
                                         const CImageTile<CImage1>& full1,
                                         const CImageTile<CImage8>& full8,
                                         const CImageTile<CImage32>& full32) {
    using Tile = CImageTile<T>;
    const auto v = TDepth<T>::kValue;
    std::vector<TOp<T>> ops = {
        {"Blt",
         [&](Tile& d) {
             auto c = PaintingContext<T>(kOpNormal);
             return d.Blt(c, 0, 0, full, 0, 0, kSide, kSide);
         }},
        {"BltCopy", [&](Tile& d) { return d.BltCopy(0, 0, full, 0, 0, kSide, kSide); }},
        {"Paste", [&](Tile& d) { return d.Paste(0, 0, full); }},
        {"FillRect", [&](Tile& d) { return d.FillRect(0, 0, kSide, kSide, v); }},
        {"FillRectOp unaligned",
         [&](Tile& d) {
             auto c = PaintingContext<T>(kOpReplace);
             return d.FillRectOp(c, 1, 1, kSide - 2, kSide - 2);
         }},
        {"PaintHSpan",
         [&](Tile& d) { return d.PaintHSpan(0, kSide - 1, 5, v, Tile::kFullOpacity); }},
        {"PaintHSpanAA",
         [&](Tile& d) { return d.PaintHSpanAA(0.5, kSide - 0.5, 5, v, Tile::kFullOpacity); }},
        {"SetFromImage", [&](Tile& d) { return d.SetFromImage(plain); }},
        {"CopyRect",
         [&](Tile& d) {
             const TRect all(0, 0, kSide, kSide);
             return d.CopyRect(full, &all);
         }},
        // At 32 and 64 bits the image's tiles come to a pooled copy, at 1 and 8 a serial one.
        {"CopyTilesFrom",
         [&](Tile& d) { return d.CopyTilesFrom(full, TRect(0, 0, kSide, kSide)); }},
        {"CopyFrom", [&](Tile& d) { return d.CopyFrom(full); }},
        {"EnsureTilesInRect", [](Tile& d) { return d.EnsureTilesInRect(0, 0, kSide, kSide); }},
        {"AllocateAllTiles", [](Tile& d) { return d.AllocateAllTiles(); }},
        {"Composite",
         [&](Tile& d) {
             auto c = PaintingContext<T>(kOpReplace);
             return Composite(c, d, 0, 0, full, 0, 0, kSide, kSide);
         }},
        {"Composite masked",
         [&](Tile& d) {
             CImageTile<CImage16> mask(kSide, kSide);
             mask.SetTileValue(4, 4, 65535);
             const TCompositeMaskList masks = {{&mask, 0, 0}};
             auto c = PaintingContext<T>(kOpNormal);
             return Composite(c, d, 0, 0, full, 0, 0, kSide, kSide, &masks);
         }},
    };
    if constexpr (std::is_same_v<T, CImage32> || std::is_same_v<T, CImage64>) {
        ops.push_back({"BlendRect", [v](Tile& d) {
                           return d.BlendRect(0, 0, kSide, kSide, v, Tile::kFullOpacity / 2);
                       }});
    }
    if constexpr (!std::is_same_v<T, CImage8>) {
        ops.push_back({"Composite from 8", [&](Tile& d) {
                           auto c = PaintingContext<T>(kOpNormal);
                           return Composite(c, d, 0, 0, full8, 0, 0, kSide, kSide);
                       }});
    }
    if constexpr (std::is_same_v<T, CImage1> || std::is_same_v<T, CImage8> ||
                  std::is_same_v<T, CImage64>) {
        ops.push_back({"Composite from 32", [&](Tile& d) {
                           auto c = PaintingContext<T>(kOpReplace);
                           return Composite(c, d, 0, 0, full32, 0, 0, kSide, kSide);
                       }});
    }
    if constexpr (std::is_same_v<T, CImage32>) {
        ops.push_back({"Composite from 1", [&](Tile& d) {
                           auto c = PaintingContext<T>(kOpNormal);
                           return Composite(c, d, 0, 0, full1, 0, 0, kSide, kSide);
                       }});
    }
    if constexpr (std::is_same_v<T, CImage1> || std::is_same_v<T, CImage8>) {
        ops.push_back({"BltImage", [&](Tile& d) {
                           auto c = PaintingContext<T>(kOpReplace);
                           return BltImage(c, d, 0, 0, plain, 0, 0, kSide, kSide);
                       }});
    }
    if constexpr (std::is_same_v<T, CImage64>) {
        ops.push_back({"CopyRectMasked64", [&](Tile& d) {
                           return CopyRectMasked64(d, full32, TRect(0, 0, kSide, kSide), nullptr);
                       }});
    }
    const TRect all(0, 0, kSide, kSide);
    if constexpr (std::is_same_v<T, CImage8>) {
        ops.push_back({"CompositeTiles", [&, all](Tile& d) {
                           auto c = PaintingContext<T>(kOpNormal);
                           return CompositeTiles(c, d, 0, 0, full8, all);
                       }});
        ops.push_back({"CompositeTilesParallel", [&, all](Tile& d) {
                           auto c = PaintingContext<T>(kOpNormal);
                           return CompositeTilesParallel(c, d, 0, 0, full8, all);
                       }});
    }
    if constexpr (std::is_same_v<T, CImage32> || std::is_same_v<T, CImage64>) {
        ops.push_back({"CompositeTilesFrom8", [&, all](Tile& d) {
                           auto c = PaintingContext<T>(kOpNormal);
                           return CompositeTilesFrom8(c, d, 0, 0, full8, all);
                       }});
        ops.push_back({"CompositeTilesFrom8Parallel", [&, all](Tile& d) {
                           auto c = PaintingContext<T>(kOpNormal);
                           return CompositeTilesFrom8Parallel(c, d, 0, 0, full8, all);
                       }});
    }
    return ops;
}

template <class T>
class TileAllocationFailureTest : public ::testing::Test {};

using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(TileAllocationFailureTest, Depths);

// Tile (0, 0) exists, the others cannot be had: each walk reports failure, yet tile (0, 0) ends
// exactly as the same walk leaves it when nothing fails. With tiles to be had again, it succeeds.
TYPED_TEST(TileAllocationFailureTest, AWalkThatMissesATileReportsIt) {
    using T = TypeParam;
    using Tile = CImageTile<T>;
    Tile full;
    MakeFull(full);
    T plain;
    full.ToImage(plain);
    CImageTile<CImage1> full1;
    CImageTile<CImage8> full8;
    CImageTile<CImage32> full32;
    MakeFull(full1);
    MakeFull(full8);
    MakeFull(full32);
    for (const TOp<T>& op : WalksNeedingNewTiles<T>(full, plain, full1, full8, full32)) {
        SCOPED_TRACE(op.first);
        Tile want, got;
        MakeHalfBuilt(want, false);
        MakeHalfBuilt(got, true);
        ASSERT_TRUE(op.second(want));
        ASSERT_GT(want.CountAllocatedTiles(), 1);  // the walk does need new tiles
        const uint64_t failedBefore = got.CountFailedAllocations();
        EXPECT_FALSE(op.second(got));
        EXPECT_GT(got.CountFailedAllocations(), failedBefore);
        // Only tile (0, 0) can exist (SetFromImage and CopyFrom clear it first).
        EXPECT_LE(got.CountAllocatedTiles(), 1);
        if (got.IsTileAllocated(0, 0)) {
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << x << "," << y;
        }
        got.SimulateAllocationFailure(false);
        EXPECT_TRUE(op.second(got));
        EXPECT_EQ(got.CountAllocatedTiles(), want.CountAllocatedTiles());
    }
}

// PutSpan's false for a row it need not write is no failure: with allocations failing, walks that
// only write the tile that exists, or only zeros over untouched default tiles, still succeed.
TYPED_TEST(TileAllocationFailureTest, AWalkNeedingNoNewTileSucceeds) {
    using T = TypeParam;
    using Tile = CImageTile<T>;
    const auto v = TDepth<T>::kValue;
    Tile empty(kSide, kSide);
    ASSERT_NE(empty.FirstRowBuffer(), nullptr);
    const std::vector<TOp<T>> ops = {
        {"FillRect inside the tile", [v](Tile& d) { return d.FillRect(0, 0, 128, 128, v); }},
        {"FillRect of zeros", [](Tile& d) { return d.FillRect(0, 0, kSide, kSide, 0); }},
        {"PaintHSpan ending on the tile edge",
         [v](Tile& d) { return d.PaintHSpan(0, 127, 5, v, Tile::kFullOpacity); }},
        {"BltCopy of an empty image",
         [&](Tile& d) { return d.BltCopy(0, 0, empty, 0, 0, kSide, kSide); }},
        {"Composite of an empty image",
         [&](Tile& d) {
             auto c = PaintingContext<T>(kOpReplace);
             return Composite(c, d, 0, 0, empty, 0, 0, kSide, kSide);
         }},
        {"EnsureTilesInRect of the tile",
         [](Tile& d) { return d.EnsureTilesInRect(0, 0, 128, 128); }},
        {"CopyRect of fills only",
         [&](Tile& d) {
             const TRect all(0, 0, kSide, kSide);
             return d.CopyRect(empty, &all);
         }},
    };
    for (const TOp<T>& op : ops) {
        SCOPED_TRACE(op.first);
        Tile img;
        MakeHalfBuilt(img, true);
        const uint64_t failedBefore = img.CountFailedAllocations();
        EXPECT_TRUE(op.second(img));
        EXPECT_EQ(img.CountFailedAllocations(), failedBefore);
        EXPECT_LE(img.CountAllocatedTiles(), 1);
    }
}

// The counter counts every failed tile, pixel writers included, and no success.
TEST(TileAllocationFailure, CounterCountsEachFailedTile) {
    CImageTile32 img(kSide, kSide);
    EXPECT_EQ(img.CountFailedAllocations(), 0u);
    img.SetPixel(0, 0, 0xFF000001u);
    EXPECT_EQ(img.CountFailedAllocations(), 0u);
    img.SimulateAllocationFailure(true);
    img.SetPixel(1, 1, 0xFF000002u);    // tile (0, 0) exists
    img.SetPixel(200, 1, 0xFF000003u);  // tile (1, 0) fails
    img.SetPixel(200, 2, 0);            // its fill: needs no tile
    EXPECT_EQ(img.CountFailedAllocations(), 1u);
    EXPECT_FALSE(img.EnsureTilesInRect(0, 0, 3 * 128, 128));  // (1, 0) and (2, 0)
    EXPECT_EQ(img.CountFailedAllocations(), 3u);
    EXPECT_EQ(img.GetPixel(1, 1), 0xFF000002u);
    EXPECT_EQ(img.GetPixel(200, 1), 0u);
}

// --- Row jobs on their own slots ----------------------------------------------------------------

struct TBandComposite {
    CImageTile32* dst = nullptr;
    const CImageTile32* src = nullptr;
    int band = 0;  // tile row
    bool result = false;
};

void CompositeBand(TParallelFuncParam* param) {
    auto* job = static_cast<TBandComposite*>(param->item);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.slot = param->threadIndex;
    const int y = job->band * 128;
    job->result = Composite(ctx, *job->dst, 0, y, *job->src, 0, y, job->dst->width, 128);
}

// Row jobs compositing tile rows of one destination at once: every job whose rows reach a tile
// that cannot be had reports it, threads on or off; the tile rows that exist are all painted.
TEST(TileAllocationFailure, RowJobsReportTheTilesTheyMiss) {
    CImageTile32 src;
    MakeFull(src);
    const bool was = IsMultiThreaded();
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        CImageTile32 dst(kSide, kSide);
        for (int slot = 0; slot < CImageTile32::kRowBufferSlots; ++slot)
            ASSERT_NE(dst.RowBuffer(slot), nullptr);
        for (int band = 0; band < dst.rows; band += 2)
            ASSERT_TRUE(dst.EnsureTilesInRect(0, band * 128, kSide, 1));
        dst.SimulateAllocationFailure(true);
        std::vector<TBandComposite> jobs(static_cast<size_t>(dst.rows));
        std::vector<void*> items;
        for (int band = 0; band < dst.rows; ++band) {
            jobs[band] = {&dst, &src, band, false};
            items.push_back(&jobs[band]);
        }
        SetMultiThreaded(threaded);
        TParallelFunc run(CompositeBand);
        run.threads = CImageTile32::kRowBufferSlots;
        run.Run(items);
        SetMultiThreaded(was);
        ASSERT_EQ(run.state, kParallelFinished);
        for (int band = 0; band < dst.rows; ++band) {
            // A band whose own tiles all exist may still hear of a neighbour's failure at once.
            if (band % 2) {
                EXPECT_FALSE(jobs[band].result) << band;
            } else if (!threaded) {
                EXPECT_TRUE(jobs[band].result) << band;
            }
        }
        EXPECT_EQ(dst.CountAllocatedTiles(), 3 * dst.columns);
        for (int band = 0; band < dst.rows; band += 2)
            EXPECT_EQ(dst.GetPixel(kSide - 1, band * 128 + 1), TDepth<CImage32>::kValue) << band;
    }
}

}  // namespace alloc_failure_test
}  // namespace neet
