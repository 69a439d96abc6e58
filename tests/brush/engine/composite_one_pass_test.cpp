// The stroke composite in one pass (RestoreBlendTilesMT) against its two steps one after another:
// the backup copied back over the rectangle (SyncRect), then the work image blended on
// (BlendTilesAlignedMT). Every tile, fill, change counter, pixel and failed allocation must match,
// at every thread count, on every depth pair the stroke composite uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "base/system/parallel.h"
#include "brush/engine/composite_internal.h"
#include "brush/engine/stroke_restore.h"
#include "image/tiles/composite_aligned.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace composite_one_pass_test {

// Not a whole number of tiles either way, so the rectangles meet clipped edge tiles too.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

template <class T>
using Tiles = CImageTile<T, 128>;

uint64_t Mix(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    return v;
}

// Each cell in one of five states by its position and the seed: no tile with fill 0, no tile with
// another fill, a tile of varied pixels, a tile whose top rows are zero, a tile of zeros.
template <class T>
void MakeImage(Tiles<T>& image, uint64_t seed, bool zeroDefaultRows = false) {
    using Pixel = typename Tiles<T>::Pixel;
    ASSERT_TRUE(image.Resize(kWidth, kHeight));
    for (int row = 0; row < image.rows; ++row) {
        for (int col = 0; col < image.columns; ++col) {
            const uint64_t pick = Mix(seed * 131 + uint64_t(col) * 17 + uint64_t(row) * 5) % 5;
            if (pick == 0) continue;
            if (pick == 1) {
                image.SetTileValue(col, row, Pixel(Mix(seed + uint64_t(col)) | 1));
                continue;
            }
            T* tile = image.GetTile(col, row);
            ASSERT_NE(tile, nullptr);
            auto* pixels = reinterpret_cast<Pixel*>(tile->pixels);
            for (int y = 0; y < 128; ++y) {
                for (int x = 0; x < 128; ++x) {
                    Pixel v = Pixel(Mix(seed ^ (uint64_t(y) << 20) ^ uint64_t(x + col * 977)));
                    if (pick == 3 && (y < 40 || zeroDefaultRows)) v = 0;
                    if (pick == 4) v = 0;
                    pixels[y * 128 + x] = v;
                }
            }
        }
    }
}

// Everything of an image the two ways must leave alike: tiles, fills, counters, pixels and
// failed allocations.
template <class T>
bool Same(const Tiles<T>& a, const Tiles<T>& b) {
    if (a.rows != b.rows || a.columns != b.columns) return false;
    if (a.CountFailedAllocations() != b.CountFailedAllocations()) return false;
    const size_t bytes = size_t(Tiles<T>::kTileRowBytes) * 128;
    for (int row = 0; row < a.rows; ++row) {
        for (int col = 0; col < a.columns; ++col) {
            if (a.GetTileFill(col, row) != b.GetTileFill(col, row) ||
                a.GetCounter(col, row) != b.GetCounter(col, row))
                return false;
            const T* p = a.tiles[col + row * a.columns];
            const T* q = b.tiles[col + row * b.columns];
            if ((p == nullptr) != (q == nullptr)) return false;
            if (p && std::memcmp(p->pixels, q->pixels, bytes) != 0) return false;
        }
    }
    return true;
}

struct TCase {
    TRect rect;  // destination coordinates
    int dx;      // source pixel x lands on destination x + dx
    int dy;
    bool failTiles;  // every new destination tile fails
};

const TCase kCases[] = {
    {TRect(130, 5, 200, 150), 0, 0, false},       // off the grid, partial cells only
    {TRect(0, 0, kWidth, kHeight), 0, 0, false},  // every cell, clipped edge tiles whole
    {TRect(128, 128, 256, 128), 0, 0, false},     // exactly two whole cells
    {TRect(0, 0, 512, 384), 0, 0, false},         // 12 whole cells: below the blend's parallel form
    {TRect(0, 128, kWidth, 256), 0, 0, false},    // 10 whole cells, two of them clipped
    {TRect(512, 384, 88, 16), 0, 0, false},       // the clipped corner tile, whole
    {TRect(511, 383, 89, 17), 0, 0, false},       // the corner and a pixel of its neighbours
    {TRect(300, 200, 1, 1), 0, 0, false},         // one pixel
    {TRect(0, 1, kWidth, kHeight - 2), 0, 0, false},  // 20 cells, every one partial
    {TRect(40, 100, 500, 290), 128, -128, false},     // a work image off the layer's origin
    {TRect(40, 100, 500, 290), -256, 0, false},
    {TRect(0, 0, kWidth, kHeight), 0, 0, true},
    {TRect(130, 5, 200, 150), 0, 0, true},
};

std::string CaseName(const TCase& c, int threads, uint64_t seed) {
    std::ostringstream out;
    out << "rect " << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h
        << " offset " << c.dx << "," << c.dy << " threads " << threads
        << (c.failTiles ? " failing" : "") << " seed " << seed;
    return out.str();
}

// The layer copied into both, each with the case's failing tiles, and the two steps run on the
// first.
template <class T, class S>
void TwoSteps(typename TTileTraits<T>::Context ctx, const Tiles<T>& layer, const Tiles<T>& backup,
              const Tiles<S>& work, const TCase& c, Tiles<T>& twoSteps, Tiles<T>& onePass) {
    ASSERT_TRUE(twoSteps.CopyFrom(layer));
    ASSERT_TRUE(onePass.CopyFrom(layer));
    twoSteps.SimulateAllocationFailure(c.failTiles);
    onePass.SimulateAllocationFailure(c.failTiles);
    SyncRect(twoSteps, backup, c.rect);
    BlendTilesAlignedMT(ctx, twoSteps, c.dx, c.dy, work, c.rect.Translated(-c.dx, -c.dy));
}

// Runs one case both ways from the same images and compares what each leaves.
template <class T, class S>
void Check(typename TTileTraits<T>::Context ctx, uint64_t seed) {
    Tiles<T> layer, backup;
    Tiles<S> work;
    MakeImage(layer, seed);
    MakeImage(backup, seed + 1, seed % 2 == 1);
    MakeImage(work, seed + 2);
    for (const TCase& c : kCases) {
        for (int threads : {1, 2, 8, 0}) {
            SCOPED_TRACE(CaseName(c, threads, seed));
            Tiles<T> twoSteps, onePass;
            TwoSteps(ctx, layer, backup, work, c, twoSteps, onePass);
            ASSERT_FALSE(testing::Test::HasFatalFailure());

            typename TTileTraits<T>::Context second = ctx;
            ASSERT_TRUE(
                RestoreBlendTilesMT(second, onePass, backup, c.dx, c.dy, work, c.rect, threads));
            EXPECT_TRUE(Same(onePass, twoSteps));
        }
    }
}

// Work owed to the source's rows: each pixel stepped once, by its position, so a row stepped twice
// or not at all shows in the pixels as well as in the visit counts.
template <class S>
void StepRows(S& tile, int col, int row, int y0, int y1) {
    using Pixel = typename Tiles<S>::Pixel;
    auto* pixels = reinterpret_cast<Pixel*>(tile.pixels);
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 128; ++x)
            pixels[y * 128 + x] = Pixel(pixels[y * 128 + x] * 3u + uint32_t(x + 7 * y + col) + row);
}

template <class S>
struct TOwedRows {
    Tiles<S>* work = nullptr;
    std::map<const void*, std::unique_ptr<std::atomic<int>[]>> visits;  // per claimed tile, per row
    int calls = 0;  // rows calls outside a claimed tile, or claims after a job ran

    static void Claim(void* context, const void* tile) {
        auto* self = static_cast<TOwedRows*>(context);
        auto& rows = self->visits[tile];
        if (rows) ++self->calls;  // claimed twice
        rows.reset(new std::atomic<int>[128]());
    }
    static void Rows(void* context, const void* tile, int y0, int y1) {
        auto* self = static_cast<TOwedRows*>(context);
        const auto found = self->visits.find(tile);
        if (found == self->visits.end()) return;
        for (int y = y0; y < y1; ++y) found->second[y].fetch_add(1);
        self->Step(tile, y0, y1);
    }
    void Step(const void* tile, int y0, int y1) {
        for (int i = 0; i < work->columns * work->rows; ++i)
            if (work->tiles[i] == tile)
                StepRows(*work->tiles[i], i % work->columns, i / work->columns, y0, y1);
    }
};

// The one pass with work owed to the source against that work done first and the two steps after:
// every claimed tile's rows are visited exactly once, the tiles never claimed are stepped after,
// and images and source come out alike.
template <class T, class S>
void CheckOwed(typename TTileTraits<T>::Context ctx, uint64_t seed) {
    Tiles<T> layer, backup;
    MakeImage(layer, seed);
    MakeImage(backup, seed + 1);
    for (const TCase& c : kCases) {
        for (int threads : {1, 2, 8, 0}) {
            SCOPED_TRACE(CaseName(c, threads, seed));
            Tiles<S> work, workFirst;
            MakeImage(work, seed + 2);
            MakeImage(workFirst, seed + 2);
            for (int i = 0; i < workFirst.columns * workFirst.rows; ++i)
                if (workFirst.tiles[i])
                    StepRows(*workFirst.tiles[i], i % workFirst.columns, i / workFirst.columns, 0,
                             128);
            Tiles<T> twoSteps, onePass;
            TwoSteps(ctx, layer, backup, workFirst, c, twoSteps, onePass);
            ASSERT_FALSE(testing::Test::HasFatalFailure());

            TOwedRows<S> owed;
            owed.work = &work;
            TSourceRowsHook hook;
            hook.context = &owed;
            hook.claim = &TOwedRows<S>::Claim;
            hook.rows = &TOwedRows<S>::Rows;
            hook.pixels = 1 << 20;
            typename TTileTraits<T>::Context second = ctx;
            ASSERT_TRUE(RestoreBlendTilesMT(second, onePass, backup, c.dx, c.dy, work, c.rect,
                                            threads, &hook));
            EXPECT_EQ(owed.calls, 0);
            for (const auto& claimed : owed.visits)
                for (int y = 0; y < 128; ++y) ASSERT_EQ(claimed.second[y].load(), 1) << "row " << y;
            for (int i = 0; i < work.columns * work.rows; ++i)
                if (work.tiles[i] && owed.visits.count(work.tiles[i]) == 0)
                    StepRows(*work.tiles[i], i % work.columns, i / work.columns, 0, 128);
            EXPECT_TRUE(Same(onePass, twoSteps));
            EXPECT_TRUE(Same(work, workFirst));
        }
    }
}

class CompositeOnePass : public ::testing::Test {
protected:
    void SetUp() override {
        wasMultiThreaded_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
        SetMultiThreaded(true);
        SetThreadCount(8);
    }
    void TearDown() override {
        SetMultiThreaded(wasMultiThreaded_);
        SetThreadCount(threads_);
    }

    bool wasMultiThreaded_ = true;
    int threads_ = 0;
};

TEST_F(CompositeOnePass, LeavesWhatRestoreThenBlendLeavesOnEveryDepthPair) {
    for (uint64_t seed : {12u, 19u}) {
        Check<CImage8, CImage8>(MakeContext8(kOpNormalKeepAlpha, 200, 180), seed);
        Check<CImage8, CImage16>(MakeContext8(kOpEraseProportional2, 90, 255), seed);
        Check<CImage16, CImage8>(MakeContext16(kOpNormalKeepAlpha, 40000, 50000), seed);
        Check<CImage16, CImage16>(MakeContext16(kOpNormal, 1234, 65535), seed);
        Check<CImage32, CImage8>(MakeContext32(kOpNormal, 0xFF2050C0u, 200), seed);
        Check<CImage32, CImage16>(MakeContext32(kOpEraseProportional, 0xFF2050C0u, 255), seed);
        Check<CImage64, CImage8>(MakeContext64(kOpNormal, 0xFFFF20005000C000ull, 40000), seed);
        Check<CImage64, CImage16>(MakeContext64(kOpErase, 0xFFFF20005000C000ull, 65535), seed);
    }
}

TEST_F(CompositeOnePass, PaintsWhatTheSourceOwesInTheJobsThatBlendIt) {
    for (uint64_t seed : {12u, 19u}) {
        CheckOwed<CImage32, CImage16>(MakeContext32(kOpEraseProportional, 0xFF2050C0u, 255), seed);
        CheckOwed<CImage8, CImage8>(MakeContext8(kOpNormalKeepAlpha, 200, 180), seed);
    }
}

// Where the one pass would not stand for the two steps it declines and changes nothing.
TEST_F(CompositeOnePass, DeclinesWhatItCannotStandForAndLeavesEverythingAlone) {
    Tiles<CImage32> target, backup, small;
    Tiles<CImage16> work;
    MakeImage(target, 5);
    MakeImage(backup, 6);
    MakeImage(work, 7);
    ASSERT_TRUE(small.Resize(kWidth - 1, kHeight));
    Tiles<CImage32> before;  // made as the target was, so its counters match too
    MakeImage(before, 5);
    TPaintContext32 ctx = MakeContext32(kOpNormal, 0xFF000000u, 255);
    const TRect inside(10, 10, 100, 100);
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, target, 0, 0, work, inside));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, small, 0, 0, work, inside));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, backup, 64, 0, work, inside));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, backup, 0, -1, work, inside));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, backup, 0, 0, work, TRect(10, 10, 0, 5)));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, backup, 0, 0, work, TRect(-1, 0, 10, 10)));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, backup, 0, 0, work, TRect(0, 0, kWidth + 1, 1)));
    EXPECT_FALSE(RestoreBlendTilesMT(ctx, target, backup, 0, 0, work, TRect(0, kHeight - 1, 1, 2)));
    EXPECT_FALSE(
        RestoreBlendTilesMT(ctx, target, backup, 0, 0, work, TRect(0x7FFFFFF0, 0, 0x7FFFFFF0, 1)));
    EXPECT_TRUE(Same(target, before));
}

// Threads asked for by the pixels: one per 8192, exactly on each step, at most the limit.
TEST_F(CompositeOnePass, AsksForOneThreadPer8192Pixels) {
    SetThreadCount(8);
    EXPECT_EQ(RestoreBlendThreads(0), 1);
    EXPECT_EQ(RestoreBlendThreads(16383), 1);
    EXPECT_EQ(RestoreBlendThreads(16384), 2);
    EXPECT_EQ(RestoreBlendThreads(8192 * 8 - 1), 7);
    EXPECT_EQ(RestoreBlendThreads(8192 * 8), 8);
    EXPECT_EQ(RestoreBlendThreads(int64_t(1) << 40), 8);
    SetThreadCount(3);
    EXPECT_EQ(RestoreBlendThreads(8192 * 8), 3);
}

}  // namespace composite_one_pass_test
}  // namespace neet
