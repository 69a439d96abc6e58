// The 32-bit tiled bilinear row at every instruction-set level against the point sampler: walks
// of every direction and step over opaque, clear and half-clear pixels, unallocated tiles with
// fills, tile seams, the image's edges and positions far outside give the same words.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "image/tiles/sample.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace sample_row_test {

// Holds the rows at one level for a scope.
struct TRowLevel {
    explicit TRowLevel(int level) : ok(SetTileBilinearCpuLevel(level)) {}
    ~TRowLevel() { SetTileBilinearCpuLevel(-1); }
    bool ok;
};

void Paint(CImageTile<CImage32, 128>& img) {
    std::mt19937 rng(17);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Tile (1, 1) stays unallocated with a fill; a band of clear and half-clear pixels.
            if (x >= 128 && x < 256 && y >= 128 && y < 256) continue;
            uint32_t p = uint32_t(rng());
            if (y % 40 < 8)
                p &= 0x00FFFFFFu;
            else if (y % 40 < 16)
                p = (p & 0x00FFFFFFu) | (uint32_t(rng() % 255) << 24);
            else
                p |= 0xFF000000u;
            img.SetPixel(x, y, p);
        }
    img.FillRect(128, 128, 128, 128, 0x80402010u);
}

TEST(SampleRow, EveryLevelGivesThePointSamplersWords) {
    CImageTile<CImage32, 128> img(300, 260);
    Paint(img);
    std::mt19937 rng(23);
    std::uniform_int_distribution<int64_t> pos(-20 * 65536, 320 * 65536);
    std::uniform_int_distribution<int64_t> step(-3 * 65536, 3 * 65536);
    struct TWalk {
        int64_t x, y, dx, dy;
        int n;
    };
    std::vector<TWalk> walks = {
        {0, 0, 1 << 16, 0, 128},                       // along the first row
        {126 << 16, 5 << 16, 1 << 16, 0, 16},          // across a tile seam
        {-(1 << 16), 3 << 16, 1 << 16, 1 << 15, 40},   // in from outside
        {140 << 16, 140 << 16, 7000, 3000, 64},        // inside the unallocated tile
        {10 << 16, 10 << 16, int64_t(1) << 44, 0, 9},  // absurd steps
    };
    for (int i = 0; i < 400; ++i)
        walks.push_back({pos(rng), pos(rng), step(rng), step(rng), 1 + int(rng() % 130)});
    for (int level : {int(kCpuSse2), int(kCpuAvx2)}) {
        TRowLevel scope(level);
        if (!scope.ok) continue;
        SCOPED_TRACE(level);
        int differing = 0;
        for (const TWalk& w : walks) {
            std::vector<uint32_t> row(size_t(w.n));
            img.SampleBilinearRow(w.x, w.y, w.dx, w.dy, w.n, row.data());
            uint64_t x = uint64_t(w.x), y = uint64_t(w.y);
            for (int i = 0; i < w.n; ++i, x += uint64_t(w.dx), y += uint64_t(w.dy)) {
                uint32_t want = 0;
                img.SampleBilinear(int64_t(x), int64_t(y), want);
                differing += row[size_t(i)] != want;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace sample_row_test
}  // namespace neet
