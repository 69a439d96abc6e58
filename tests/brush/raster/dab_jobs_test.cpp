/*
 * Checks how records are dealt into groups and run, and how one blit record paints its part of a
 * tile. The scheduling tests build probe records that share one order list and one mutex, run
 * them, then read back that order and the thread and run count left in each record. The blit tests
 * run single records and compare pixels inside and around the painted rectangle. The last test
 * paints a grid of tiles serially and again under several thread settings, expecting equal pixels.
 */
#include "brush/raster/dab_jobs.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

#include "base/system/parallel.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace dab_jobs_test {

// Fixture for the tests that change the parallel settings. TearDown runs even after a failed
// ASSERT has left the test body, so later tests do not inherit the changed values.
class DabJobs : public ::testing::Test {
protected:
    void SetUp() override {
        wasMulti_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    void TearDown() override {
        SetMultiThreaded(wasMulti_);
        SetThreadCount(threads_);
    }
    bool wasMulti_ = true;
    int threads_ = 0;
};

// A record that notes when and where it ran.
struct TProbeJob {
    int index = 0;
    std::vector<int>* order = nullptr;
    std::mutex* lock = nullptr;
    std::thread::id thread;
    int runs = 0;
    // thread and runs belong to this record and are written without the lock. The order list is
    // shared by the records of a run, so the append needs it.
    void Run() {
        thread = std::this_thread::get_id();
        ++runs;
        std::lock_guard<std::mutex> hold(*lock);
        order->push_back(index);
    }
};

// The records point at the caller's order and lock, so both must outlive the run. The assignment
// from {i, &order, &lock} leaves thread and runs at their defaults.
std::vector<TProbeJob> Probes(int n, std::vector<int>& order, std::mutex& lock) {
    std::vector<TProbeJob> jobs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) jobs[size_t(i)] = {i, &order, &lock};
    return jobs;
}

// Record k lands in group k modulo the group count, and a group keeps its records ascending: 7
// records in 3 groups give {0, 3, 6}, {1, 4} and {2, 5}. No records and no groups still yield one
// group.
TEST(DabJobDeal, RoundRobinIntoTheGivenGroups) {
    const auto two = DealDabJobs(40, 2);
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(two[0].size(), 20u);
    ASSERT_EQ(two[1].size(), 20u);
    for (uint64_t k = 0; k < 20; ++k) {
        EXPECT_EQ(two[0][k], 2 * k);
        EXPECT_EQ(two[1][k], 2 * k + 1);
    }
    const auto one = DealDabJobs(40, 1);
    ASSERT_EQ(one.size(), 1u);
    for (uint64_t k = 0; k < 40; ++k) EXPECT_EQ(one[0][k], k);
    const auto three = DealDabJobs(7, 3);
    EXPECT_EQ(three[0], (std::vector<uint64_t>{0, 3, 6}));
    EXPECT_EQ(three[2], (std::vector<uint64_t>{2, 5}));
    EXPECT_EQ(DealDabJobs(0, 0).size(), 1u);
}

TEST_F(DabJobs, SerialRunPaintsGroupZeroFirst) {
    SetMultiThreaded(false);
    SetThreadCount(4);
    std::vector<int> order;
    std::mutex lock;
    auto jobs = Probes(40, order, lock);
    // The explicit 2 wins over the four configured threads. With threading off the groups run one
    // after the other on the calling thread, so all even records come before the odd ones.
    RunDabJobs(jobs, 2);
    std::vector<int> expected;
    for (int i = 0; i < 40; i += 2) expected.push_back(i);
    for (int i = 1; i < 40; i += 2) expected.push_back(i);
    EXPECT_EQ(order, expected);
    for (const TProbeJob& j : jobs) EXPECT_EQ(j.thread, std::this_thread::get_id());
}

TEST_F(DabJobs, NoMoreRecordsThanThreadsRunOneItemEach) {
    SetMultiThreaded(false);
    SetThreadCount(4);
    std::vector<int> order;
    std::mutex lock;
    // Exactly the thread count: the per-record path, in record order.
    auto four = Probes(4, order, lock);
    RunDabJobs(four, 0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // One past it: four groups.
    order.clear();
    auto five = Probes(5, order, lock);
    // A group count of 0 leaves the choice to the runner: five records over four threads are dealt
    // as {0, 4}, {1}, {2}, {3} and run in that order.
    RunDabJobs(five, 0);
    EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 2, 3}));
}

TEST_F(DabJobs, EveryRecordRunsOnceWhateverTheThreads) {
    SetMultiThreaded(true);
    for (int threads : {1, 2, 8}) {
        SetThreadCount(threads);
        for (int n : {0, 1, 7, 40, 333}) {
            std::vector<int> order;
            std::mutex lock;
            auto jobs = Probes(n, order, lock);
            RunDabJobs(jobs, 0);
            ASSERT_EQ(int(order.size()), n);
            for (const TProbeJob& j : jobs) EXPECT_EQ(j.runs, 1);
            // A single record stays on the calling thread even with threading on.
            if (n == 1) EXPECT_EQ(jobs[0].thread, std::this_thread::get_id());
        }
    }
    std::vector<int> order;
    std::mutex lock;
    auto each = Probes(9, order, lock);
    RunDabJobsEach(each);
    EXPECT_EQ(order.size(), 9u);
}

// --- Tile blits ---------------------------------------------------------------------------------

TEST(TileBlitJob, RowsFollowTheSourceAndSkipRowsOutsideIt) {
    CImage8 source(20, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) SetPixel(source, x, y, uint8_t(10 * y + x + 1));
    CImage8 tile(128, 128);
    Fill(tile, 200);
    TTileBlitJob8x8 job;
    InitPaintContext8(job.ctx, kOpReplace);
    job.rect = BltRect(2, 1, 5, 6, 0, 0);
    job.tileX = 128;
    job.tileY = 256;
    job.source = &source;
    job.tile = &tile;
    job.tileRect = TRect(10, 20, 5, 6);
    job.Run();
    // Rows 20..22 read source rows 1..3; rows 23..25 start below the source and stay.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 5; ++i) {
            // Tile pixel (9, 0) lies outside tileRect and still holds 200, so it stands in for the
            // value each painted pixel had before the run.
            const uint8_t expected = job.ctx.PaintPixelCoverage8(
                tile.PixelPtr(9, 0), source.PixelPtr(2 + i, 1 + r));  // from an untouched 200
            EXPECT_EQ(*tile.PixelPtr(10 + i, 20 + r), expected) << r << " " << i;
        }
    for (int r = 23; r < 26; ++r) EXPECT_EQ(*tile.PixelPtr(10, r), 200) << r;
    EXPECT_EQ(*tile.PixelPtr(9, 20), 200);
    EXPECT_EQ(*tile.PixelPtr(15, 20), 200);
    // Run advances the record's own rect one source row per tile row, skipped rows included: 1 + 6
    // = 7. Running the same record again would therefore read from lower down.
    EXPECT_EQ(job.rect.srcY, 7);
    EXPECT_EQ(job.ctx.x, 138);
    EXPECT_EQ(job.ctx.y, 256 + 25);  // set before each row, painted or not
}

TEST(TileBlitJob, OverlongRecordsStopAtTheTileAndSourceEdges) {
    CImage32 source(8, 8);
    Fill(source, 0xFF102030u);
    CImage16 tile(128, 128);
    Fill(tile, 7);
    TTileBlitJob32x16 job;
    InitPaintContext16(job.ctx);
    job.source = &source;
    job.tile = &tile;
    job.rect = BltRect(4, 0, 500, 500, 0, 0);
    job.tileRect = TRect(120, 120, 500, 500);
    job.Run();  // sanitizers catch a read or write past either image
    EXPECT_EQ(*tile.PixelPtr(119, 120), 7);
    // Source columns 4..7 land on tile columns 120..123, and rows 120..127 are the last eight of
    // the tile.
    EXPECT_NE(*tile.PixelPtr(120, 120), 7);
    EXPECT_NE(*tile.PixelPtr(123, 127), 7);
    EXPECT_EQ(*tile.PixelPtr(124, 120), 7);  // the source has four columns left from x = 4
    TTileBlitJob8x64 none;
    none.Run();  // no source, no tile: nothing
}

TEST_F(DabJobs, TileBlitsDoNotDependOnTheThreads) {
    CImage8 source(128 * 6, 128 * 3);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            SetPixel(source, x, y, uint8_t((x * 7 + y * 3) & 255));
    auto paint = [&](bool multi, int threads) {
        SetMultiThreaded(multi);
        SetThreadCount(threads);
        // Sized once up front, because the records keep pointers to the elements and a growing
        // vector would move them.
        std::vector<CImage64> tiles(18);
        std::vector<TTileBlitJob8x64> jobs;
        for (int i = 0; i < 18; ++i) {
            tiles[size_t(i)].Resize(128, 128);
            Fill(tiles[size_t(i)], 0xFFFF000000000000ull);
        }
        for (int i = 0; i < 18; ++i) {
            TTileBlitJob8x64 job;
            InitPaintContext64(job.ctx);
            job.ctx.op = kOpNormal;
            job.ctx.colour = TPixel64{100, 20000, 40000, 65535};
            const int col = i % 6, row = i / 6;
            job.rect = BltRect(col * 128, row * 128, 128, 128, 0, 0);
            job.tileX = col * 128;
            job.tileY = row * 128;
            job.source = &source;
            job.tile = &tiles[size_t(i)];
            job.tileRect = TRect(0, 0, 128, 128);
            jobs.push_back(job);
        }
        RunTileBlitJobs(jobs, std::min(GetThreadLimit(), std::max(1, int(jobs.size()) / 16)));
        std::vector<uint64_t> out;
        for (const CImage64& t : tiles)
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) out.push_back(*t.PixelPtr(x, y));
        return out;
    };
    const auto serial = paint(false, 0);
    // Source value here is 5 x 7 = 35, so a run that painted nothing cannot pass as equal results.
    EXPECT_NE(serial[5], 0xFFFF000000000000ull);
    for (int threads : {1, 2, 8}) EXPECT_TRUE(paint(true, threads) == serial) << threads;
}

}  // namespace dab_jobs_test
}  // namespace neet
