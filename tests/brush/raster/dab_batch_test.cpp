#include "brush/raster/dab_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "image/plain/pixel_access.h"
#include "image/raster/dab_depth_internal.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace dab_batch_test {

// The image is not a whole number of tiles wide or high, so dabs run over its right and bottom
// edges into partial tiles as well as over the left and top ones.
constexpr int kWidth = 700;
constexpr int kHeight = 520;

struct TStep {
    double x, y, r;
    bool soft;
    bool maxMode;
    bool masked;
    bool textured;
    uint16_t opacity;
};

// A run of n dabs from (x0, y0) to (x1, y1) of one style; the opacity steps through a few values.
std::vector<TStep> Line(double x0, double y0, double x1, double y1, int n, double r, bool soft,
                        bool maxMode, bool masked = false, bool textured = false) {
    std::vector<TStep> out;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / (n - 1) : 0.0;
        const uint16_t opacity = static_cast<uint16_t>(20000 + (i * 7919) % 45535);
        out.push_back(
            {x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, soft, maxMode, masked, textured, opacity});
    }
    return out;
}

struct TCase {
    std::string name;
    std::vector<TStep> steps;
};

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    // The airbrush of the benchmark: soft r 75 dabs 1.5 pixels apart, over a tile corner.
    cases.push_back({"soft air r50", Line(90, 100, 170, 160, 54, 75.0, true, false)});
    // The pen keeps the larger coverage; small dabs across the corners at (128, 128), (256, 256).
    cases.push_back({"pen r5", Line(110, 110, 300, 300, 80, 5.0, false, true)});
    cases.push_back({"pen r500", Line(300, 250, 380, 260, 5, 500.0, false, true)});
    cases.push_back({"soft r500", Line(380, 260, 300, 250, 4, 500.0, true, false)});
    // Over every edge of the image, centres outside it included.
    std::vector<TStep> edges = Line(-20, 30, 720, 30, 40, 40.0, true, false);
    for (const TStep& s : Line(690, -10, 690, 530, 30, 25.0, false, true)) edges.push_back(s);
    for (const TStep& s : Line(720, 530, -20, 500, 30, 60.0, true, false)) edges.push_back(s);
    cases.push_back({"layer edges", edges});
    // Selection and texture on, soft and hard.
    std::vector<TStep> masked = Line(100, 440, 600, 470, 40, 50.0, true, false, true, true);
    for (const TStep& s : Line(600, 300, 100, 560, 40, 30.0, false, true, true, false))
        masked.push_back(s);
    cases.push_back({"masked textured", masked});
    // Plain dabs may fill whole tiles: they come between gathered ones and must see them painted.
    std::vector<TStep> mixed = Line(200, 200, 400, 200, 20, 90.0, true, false);
    mixed.push_back({300, 260, 200, false, false, false, false, 65535});
    for (const TStep& s : Line(400, 200, 200, 300, 20, 90.0, true, false)) mixed.push_back(s);
    mixed.push_back({320, 250, 220, false, false, true, false, 30000});
    for (const TStep& s : Line(250, 250, 450, 350, 10, 20.0, false, true)) mixed.push_back(s);
    cases.push_back({"plain fills between", mixed});
    return cases;
}

struct TRun {
    std::vector<uint64_t> pixels;
    std::vector<TCellState> cells;
    size_t pendingAfterPlain = 0;  // parts the batch still held right after each plain dab
};

template <class Dab>
using TTiledOf = CImageTile<typename TRoundDabTileOf<Dab>::Tile, 128>;

bool Draw(const TRoundDab16& d, CImageTile16& t, const TCircle& c, const TDabMaskTexture& e,
          CRoundDabBatch* b) {
    TRoundDabStats stats;
    return DrawRoundDab16(d, t, c, e, stats, b);
}
bool Draw(const TRoundDab8& d, CImageTile8& t, const TCircle& c, const TDabMaskTexture& e,
          CRoundDabBatch* b) {
    TRoundDabStats stats;
    return DrawRoundDab8(d, t, c, e, stats, b);
}
bool Draw(const TRoundDab64& d, CImageTile64& t, const TCircle& c, const TDabMaskTexture& e,
          CRoundDabBatch* b) {
    TRoundDabStats stats;
    return DrawRoundDab64(d, t, c, e, stats, b);
}

// The fixed scene: an image with a painted band, a selection with a hole and a graded row, and
// a texture. Made before any allocation failure is armed.
template <class Tiled>
struct TScene {
    Tiled image;
    CImageTile8 mask;
    CImage8 texture{5, 3};

    TScene() {
        image.Resize(kWidth, kHeight);
        for (int y = 140; y < 300; ++y)
            for (int x = 0; x < kWidth; x += 3)
                image.SetPixel(x, y, static_cast<typename Tiled::Pixel>(x * 40503u));
        mask.Resize(kWidth, kHeight);
        mask.Clear(255);
        for (int x = 0; x < kWidth; ++x) mask.SetPixel(x, 450, 40);
        mask.SetTileValue(2, 3, 0);
        mask.SetTileValue(3, 3, 120);
        for (int i = 0; i < 15; ++i) SetPixel(texture, i % 5, i / 5, uint8_t(i * 17));
    }
};

// The steps drawn one by one (no batch) or gathered into one batch and finished at the end.
template <class Dab>
TRun Paint(const Dab& base, const std::vector<TStep>& steps, CRoundDabBatch* batch,
           TScene<TTiledOf<Dab>>& scene) {
    TRun run;
    if (batch) batch->Begin();
    for (const TStep& s : steps) {
        Dab dab = base;
        dab.falloff = s.soft;
        dab.maxMode = s.maxMode;
        dab.opacity =
            static_cast<decltype(dab.opacity)>(s.opacity >> (sizeof(dab.opacity) == 1 ? 8 : 0));
        TDabMaskTexture extra;
        extra.mask = s.masked ? &scene.mask : nullptr;
        extra.texture = s.textured ? &scene.texture : nullptr;
        extra.textureX = 3;
        Draw(dab, scene.image, TCircle{s.x, s.y, s.r}, extra, batch);
        if (batch && !s.soft && !s.maxMode && !s.textured)
            run.pendingAfterPlain += batch->PendingParts();
    }
    if (batch) batch->Finish();
    run.pixels = Pixels(scene.image);
    run.cells = Cells(scene.image);
    return run;
}

template <class Dab>
TRun PaintFresh(const Dab& base, const std::vector<TStep>& steps, CRoundDabBatch* batch) {
    TScene<TTiledOf<Dab>> scene;
    return Paint(base, steps, batch, scene);
}

class DabBatch : public ::testing::Test {
protected:
    void SetUp() override {
        wasMulti_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    void TearDown() override {
        DisarmAllocationFailure();
        SetMultiThreaded(wasMulti_);
        SetThreadCount(threads_);
    }

    // Every case drawn one by one on one thread, then gathered at 1, 2, 4 and 8 threads: the
    // same pixels, tiles, fills and change counters.
    template <class Dab>
    void CheckEveryCase(const Dab& base) {
        for (const TCase& c : Cases()) {
            SetMultiThreaded(false);
            const TRun serial = PaintFresh(base, c.steps, nullptr);
            SetMultiThreaded(true);
            for (int threads : {1, 2, 4, 8}) {
                SetThreadCount(threads);
                CRoundDabBatch batch;
                const TRun gathered = PaintFresh(base, c.steps, &batch);
                EXPECT_TRUE(gathered.pixels == serial.pixels) << c.name << ", " << threads;
                EXPECT_TRUE(gathered.cells == serial.cells) << c.name << ", " << threads;
                EXPECT_EQ(gathered.pendingAfterPlain, 0u) << c.name << ", " << threads;
                EXPECT_EQ(batch.PendingParts(), 0u);
                EXPECT_FALSE(batch.IsGathering());
            }
        }
    }

    bool wasMulti_ = true;
    int threads_ = 0;
};

TEST_F(DabBatch, GatheredDabsPaintAsOneByOne16) {
    TRoundDab16 d;
    d.colour = 50000;
    CheckEveryCase(d);
}

TEST_F(DabBatch, GatheredDabsPaintAsOneByOne8) {
    TRoundDab8 d;
    d.colour = 180;
    CheckEveryCase(d);
}

TEST_F(DabBatch, GatheredDabsPaintAsOneByOne64) {
    TRoundDab64 d;
    d.colour = 0xFFFF200030004000ull;
    CheckEveryCase(d);
}

// Leaves blocks in the process's tile pool that hold written pixels, as a stroke's work image
// leaves them when it is cleared: the next tiles made take them again.
template <class Tiled>
void LeaveWrittenBlocks() {
    Tiled used;
    ASSERT_TRUE(used.Resize(kWidth * 2, kHeight * 2));
    ASSERT_TRUE(used.AllocateAllTiles());
    for (int i = 0; i < used.tileCount; ++i)
        std::fill_n(used.tiles[i]->pixels, size_t(128) * 128 * sizeof(typename Tiled::Pixel),
                    uint8_t(0xA5));
}

// Tiles the gathered dabs make are not set to their fill on the calling thread but by the jobs
// that paint them: over blocks still holding another image's pixels, every case comes out as
// one by one, also where the fill is not zero (whole tiles filled by plain dabs between).
TEST_F(DabBatch, TilesMadeOverWrittenBlocksPaintAsOneByOne) {
    TRoundDab16 d16;
    d16.colour = 50000;
    TRoundDab64 d64;
    d64.colour = 0xFFFF200030004000ull;
    for (const TCase& c : Cases()) {
        SetMultiThreaded(false);
        const TRun serial16 = PaintFresh(d16, c.steps, nullptr);
        const TRun serial64 = PaintFresh(d64, c.steps, nullptr);
        SetMultiThreaded(true);
        for (int threads : {1, 2, 8}) {
            SetThreadCount(threads);
            CRoundDabBatch batch16, batch64;
            LeaveWrittenBlocks<CImageTile16>();
            const TRun gathered16 = PaintFresh(d16, c.steps, &batch16);
            LeaveWrittenBlocks<CImageTile64>();
            const TRun gathered64 = PaintFresh(d64, c.steps, &batch64);
            EXPECT_TRUE(gathered16.pixels == serial16.pixels) << c.name << ", " << threads;
            EXPECT_TRUE(gathered16.cells == serial16.cells) << c.name << ", " << threads;
            EXPECT_TRUE(gathered64.pixels == serial64.pixels) << c.name << ", " << threads;
        }
    }
}

// Tiles split into bands of rows of any height paint as whole tiles do: every case at 8 threads
// with the bands forced from 1 (whole tiles) to one row each.
TEST_F(DabBatch, BandsOfEveryHeightPaintAsWholeTiles) {
    TRoundDab16 d16;
    d16.colour = 50000;
    TRoundDab64 d64;
    d64.colour = 0xFFFF200030004000ull;
    SetMultiThreaded(true);
    SetThreadCount(8);
    for (const TCase& c : Cases()) {
        CRoundDabBatch whole16, whole64;
        whole16.SetBands(1);
        whole64.SetBands(1);
        const TRun serial16 = PaintFresh(d16, c.steps, &whole16);
        const TRun serial64 = PaintFresh(d64, c.steps, &whole64);
        for (int bands : {2, 3, 7, 8, 128}) {
            CRoundDabBatch batch16, batch64;
            batch16.SetBands(bands);
            batch64.SetBands(bands);
            const TRun banded16 = PaintFresh(d16, c.steps, &batch16);
            const TRun banded64 = PaintFresh(d64, c.steps, &batch64);
            EXPECT_TRUE(banded16.pixels == serial16.pixels) << c.name << ", " << bands;
            EXPECT_TRUE(banded16.cells == serial16.cells) << c.name << ", " << bands;
            EXPECT_TRUE(banded64.pixels == serial64.pixels) << c.name << ", " << bands;
        }
    }
}

// Bands per tile: about four jobs a thread where the tiles alone are fewer, at most eight, none
// on one thread.
TEST(DabBatchBands, FourJobsAThreadAtMostEightBands) {
    const struct {
        size_t tiles;
        int threads;
        int bands;
    } rows[] = {
        {0, 8, 1}, {1, 1, 1}, {9, 1, 1},  {1, 2, 8},  {1, 8, 8},  {4, 8, 8},  {5, 8, 7},
        {6, 8, 6}, {8, 8, 4}, {11, 8, 3}, {16, 8, 2}, {31, 8, 2}, {32, 8, 1}, {100, 8, 1},
        {3, 2, 3}, {8, 2, 1}, {7, 2, 2},  {2, 4, 8},  {4, 4, 4},  {16, 4, 1}, {15, 4, 2},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RoundDabBands(r.tiles, r.threads), r.bands) << r.tiles << " " << r.threads;
}

// Parts handed over to a composite: the tiles it claims are painted in the bands it asks for, the
// others by Finish, and the image comes out as one dab after another. Nothing kept, or parts of
// another depth kept besides, and there is nothing to hand over.
TEST_F(DabBatch, HandedOverPartsPaintInTheCompositesBandsAndTheRestAtFinish) {
    TRoundDab16 d;
    d.colour = 50000;
    for (const TCase& c : Cases()) {
        SetMultiThreaded(false);
        const TRun serial = PaintFresh(d, c.steps, nullptr);
        SetMultiThreaded(true);
        SetThreadCount(4);
        for (const int bandRows : {128, 37, 1}) {
            TScene<CImageTile16> scene;
            CRoundDabBatch batch;
            TSourceRowsHook hook;
            EXPECT_FALSE(batch.HandOver(scene.image, hook));
            batch.Begin();
            for (const TStep& st : c.steps) {
                TRoundDab16 dab = d;
                dab.falloff = st.soft;
                dab.maxMode = st.maxMode;
                dab.opacity = st.opacity;
                TDabMaskTexture extra;
                extra.mask = st.masked ? &scene.mask : nullptr;
                extra.texture = st.textured ? &scene.texture : nullptr;
                extra.textureX = 3;
                Draw(dab, scene.image, TCircle{st.x, st.y, st.r}, extra, &batch);
            }
            batch.StopGathering();
            EXPECT_FALSE(batch.IsGathering());
            if (batch.PendingParts() > 0) {
                ASSERT_TRUE(batch.HandOver(scene.image, hook)) << c.name;
                EXPECT_GT(hook.pixels, 0);
                // Every other tile claimed, its rows asked for in bands of bandRows.
                for (int i = 0; i < scene.image.tileCount; i += 2) {
                    const CImage16* tile = scene.image.tiles[i];
                    if (!tile) continue;
                    hook.claim(hook.context, tile);
                    for (int y = 0; y < 128; y += bandRows)
                        hook.rows(hook.context, tile, y, std::min(y + bandRows, 128));
                }
            }
            batch.Finish();
            EXPECT_EQ(batch.PendingParts(), 0u);
            EXPECT_TRUE(Pixels(scene.image) == serial.pixels) << c.name << ", " << bandRows;
            EXPECT_TRUE(Cells(scene.image) == serial.cells) << c.name << ", " << bandRows;
        }
    }
    TScene<CImageTile16> scene;
    CImageTile8 other;
    ASSERT_TRUE(other.Resize(kWidth, kHeight));
    CRoundDabBatch batch;
    batch.Begin();
    TRoundDab8 d8;
    d8.colour = 200;
    d8.falloff = true;
    Draw(d8, other, TCircle{300, 300, 60}, TDabMaskTexture(), &batch);
    d.falloff = true;
    Draw(d, scene.image, TCircle{300, 300, 60}, TDabMaskTexture(), &batch);
    batch.StopGathering();
    TSourceRowsHook hook;
    EXPECT_FALSE(batch.HandOver(scene.image, hook));
    EXPECT_FALSE(batch.HandOver(other, hook));
    batch.Finish();
    EXPECT_GT(scene.image.GetPixel(300, 300), 0);
    EXPECT_GT(other.GetPixel(300, 300), 0);
}

// A batch that is not gathering paints at once, as if there were none.
TEST_F(DabBatch, IdleBatchPaintsAtOnce) {
    CRoundDabBatch batch;
    TScene<CImageTile16> scene;
    TRoundDab16 d;
    d.colour = 65535;
    d.falloff = true;
    TRoundDabStats stats;
    ASSERT_TRUE(
        DrawRoundDab16(d, scene.image, TCircle{300, 300, 60}, TDabMaskTexture(), stats, &batch));
    EXPECT_EQ(batch.PendingParts(), 0u);
    EXPECT_GT(scene.image.GetPixel(300, 300), 0);
    // Tiles that are there already: a tile a gathered dab makes holds no set pixels until the
    // batch paints it.
    ASSERT_TRUE(scene.image.EnsureTilesInRect(40, 360, 121, 121));
    batch.Begin();
    ASSERT_TRUE(
        DrawRoundDab16(d, scene.image, TCircle{100, 420, 60}, TDabMaskTexture(), stats, &batch));
    EXPECT_EQ(batch.PendingParts(), 4u);  // the dab's four tiles, none painted yet
    EXPECT_EQ(scene.image.GetPixel(100, 420), 0);
    batch.Finish();
    EXPECT_GT(scene.image.GetPixel(100, 420), 0);
}

// Falloff weights of one size are copied once for the whole batch; dabs of changing size each
// keep their own even though the driver's table is rebuilt for every one.
TEST_F(DabBatch, EveryDabKeepsTheWeightsOfItsOwnSize) {
    std::vector<TStep> steps;
    for (int i = 0; i < 30; ++i)
        steps.push_back({150.0 + 13 * i, 200.0 + 5 * (i % 4), 20.0 + 4 * (i % 5), true, false,
                         false, false, 50000});
    TRoundDab16 d;
    d.colour = 65535;
    SetMultiThreaded(false);
    const TRun serial = PaintFresh(d, steps, nullptr);
    SetMultiThreaded(true);
    SetThreadCount(8);
    CRoundDabBatch batch;
    EXPECT_TRUE(PaintFresh(d, steps, &batch).pixels == serial.pixels);
}

// Every tile allocation of a gathered run is still an allocation point of its own, met in the
// same order as one by one: failing each in turn leaves the same image both ways, and the walk
// reaches every one of them.
TEST_F(DabBatch, AllocationFailureWalkMeetsEveryTileInOrder) {
    const std::vector<TStep> steps = Cases()[4].steps;  // over the layer edges
    TRoundDab16 d;
    d.colour = 40000;
    int64_t points = 0;
    int tilesMade = 0;
    {
        TScene<CImageTile16> scene;
        const int before = scene.image.CountAllocatedTiles();
        // Each run builds its falloff weights afresh, none kept from an earlier one.
        ForgetFalloffWeights();
        ArmAllocationFailure(int64_t(1) << 40);
        SetMultiThreaded(false);
        Paint(d, steps, nullptr, scene);
        points = AllocationPointsPassed();
        DisarmAllocationFailure();
        tilesMade = scene.image.CountAllocatedTiles() - before;
    }
    ASSERT_GT(tilesMade, 10);
    // Besides the tiles, the falloff tables are allocation points.
    ASSERT_GT(points, tilesMade);
    uint64_t tilesFailed = 0;
    for (int64_t n = 1; n <= points; ++n) {
        TScene<CImageTile16> serialScene;
        SetMultiThreaded(false);
        ForgetFalloffWeights();
        ArmAllocationFailure(n);
        const TRun serial = Paint(d, steps, nullptr, serialScene);
        const bool serialFired = AllocationFailureFired();
        DisarmAllocationFailure();

        TScene<CImageTile16> scene;
        SetMultiThreaded(true);
        SetThreadCount(8);
        CRoundDabBatch batch;
        ForgetFalloffWeights();
        ArmAllocationFailure(n);
        const TRun gathered = Paint(d, steps, &batch, scene);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();

        EXPECT_TRUE(serialFired) << n;
        EXPECT_TRUE(fired) << n;
        EXPECT_EQ(scene.image.CountFailedAllocations(), serialScene.image.CountFailedAllocations())
            << n;
        tilesFailed += scene.image.CountFailedAllocations();
        EXPECT_TRUE(gathered.pixels == serial.pixels) << n;
        EXPECT_TRUE(gathered.cells == serial.cells) << n;
    }
    EXPECT_EQ(tilesFailed, static_cast<uint64_t>(tilesMade));
}

}  // namespace dab_batch_test
}  // namespace neet
