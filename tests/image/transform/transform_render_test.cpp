// Transform resampling: tile jobs against the serial path with multithreading on, off and at one
// thread, job registration, the rotate, distort and mesh entries and their bad input.
#include "image/transform/transform_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/system/parallel.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"
#include "image/transform/transform.h"
#include "tests/base/system/jumping_clock.h"
#include "tests/image/transform/transform_test_util.h"

namespace neet {
namespace transform_render_test {

// The result is cast to the pixel type, which cuts the 32-bit draw to the pixel's width. One bit
// needs its own case, as its pixel type can hold more than 0 and 1, and 64 bits need two draws.
template <class Tile>
typename Tile::Pixel RandomPixel(std::mt19937& rng) {
    using P = typename Tile::Pixel;
    if constexpr (Tile::kBitsPerPixel == 1) return P(rng() & 1);
    if constexpr (Tile::kBitsPerPixel == 64) return P(uint64_t(rng()) << 32 | rng());
    return P(rng());
}

// The same seed gives the same pixels for a given tile type and size, which is how the tests start
// two targets from equal backgrounds.
template <class Tile>
void FillRandom(Tile& img, unsigned seed) {
    transform_test::FillPixels(img, seed, RandomPixel<Tile>);
}

using transform_test::CountDifferences;

// Restores the process-wide thread settings a test changes.
struct ThreadSettings {
    // Runs on early returns from a failed ASSERT as well, so later tests do not inherit a changed
    // mode. The values are those that Use sets for Threads::kOn.
    ~ThreadSettings() {
        SetMultiThreaded(true);
        SetThreadCount(0);
    }
};

// kOne leaves multithreading on but limits it to one thread, which is a different case from kOff:
// the render entries are compared with kOff as the serial path and kOn and kOne as tile jobs.
enum class Threads { kOn, kOff, kOne };
void Use(Threads t) {
    // Both settings are written on every call, so nothing of the previous mode stays behind.
    SetMultiThreaded(t != Threads::kOff);
    SetThreadCount(t == Threads::kOne ? 1 : 0);
}

// Per-depth calls under one name.
#define DEPTH_CALLS(BITS, TILE)                                                                \
    bool Map(const CQuadPlotter& p, TILE& d, const TILE& s, const TQuadPoints& q) {            \
        return DrawMappedQuad##BITS(p, d, s, nullptr, q);                                      \
    }                                                                                          \
    bool Rotate(const CQuadPlotter& p, TILE& d, const TILE& s, double cx, double cy, double a, \
                double sx, double sy, bool fx, bool fy) {                                      \
        return p.RenderRotated##BITS(d, s, cx, cy, a, sx, sy, fx, fy, nullptr);                \
    }                                                                                          \
    bool Distort(const CQuadPlotter& p, TILE& d, const TILE& s, const CTransform& t) {         \
        return RenderDistort##BITS(p, d, s, t, nullptr);                                       \
    }                                                                                          \
    bool Mesh(const CQuadPlotter& p, TILE& d, const TILE& s, const CTransform& t, int k) {     \
        return RenderMesh##BITS(p, d, s, t, k, nullptr);                                       \
    }
// The overloads let the templates below pick the right depth by tile type. They must stand before
// those templates: lookup by argument type searches the namespace of the arguments, not this
// nested one, so later overloads would not be found.
DEPTH_CALLS(1, CImageTile1)
DEPTH_CALLS(8, CImageTile8)
DEPTH_CALLS(16, CImageTile16)
DEPTH_CALLS(32, CImageTile32)
DEPTH_CALLS(64, CImageTile64)
#undef DEPTH_CALLS

using transform_test::Rotated;

// --- Tile jobs against the serial path -----------------------------------------------------------

template <class Tile>
void ExpectJobsMatchSerial(int quality) {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit, quality " << quality);
    ThreadSettings restore;
    Tile src(300, 230);
    FillRandom(src, 21);
    CQuadPlotter plotter;
    plotter.quality = quality;
    // Partial opacity lets the earlier contents show through, so drawing the two quads in the
    // wrong order would change the pixels where they overlap.
    plotter.opacity = 180;
    // Overlapping quads, the second reaching past the left and top, so that order and clipping
    // both count.
    const TQuadPoints quads[2] = {Rotated(200.4, 190.7, 0.52, 300, 230, 1.1),
                                  Rotated(40.2, 30.9, -1.1, 300, 230, 0.8)};
    // The reference draws each quad directly, one after the other, onto the same seed 4 noise that
    // the job target starts with.
    Tile serial(420, 400);
    FillRandom(serial, 4);
    for (const TQuadPoints& q : quads) ASSERT_TRUE(Map(plotter, serial, src, q));
    for (Threads t : {Threads::kOn, Threads::kOff, Threads::kOne}) {
        Use(t);
        Tile jobs(420, 400);
        FillRandom(jobs, 4);
        CTransformRender render;
        // Init binds the list to its target and has to come before the jobs are run.
        render.Init(jobs);
        for (const TQuadPoints& q : quads) {
            TTransformJob* job = render.AddJob();
            ASSERT_NE(job, nullptr);
            render.SetupJob(job, plotter, q, src);
            // RunJob only registers the job with the tiles it may touch; the drawing waits for
            // Run. Both jobs are registered first, so tiles under both quads hold two jobs and
            // must draw them in the order added.
            ASSERT_TRUE(render.RunJob(job));
        }
        // More than four busy tiles means that the work really is spread over several tiles.
        EXPECT_GT(render.CountBusyTiles(), 4);
        ASSERT_TRUE(render.Run(nullptr));
        // Run leaves the tile lists empty, ready for new jobs.
        EXPECT_EQ(render.CountBusyTiles(), 0);
        EXPECT_EQ(CountDifferences(serial, jobs), 0) << "threads " << int(t);
    }
}

TEST(TransformRender, TileJobsGiveTheSerialPixelsOnOffAndAtOneThread) {
    // One-bit images are compared at quality 0 only; the other depths go through all three
    // qualities.
    ExpectJobsMatchSerial<CImageTile1>(0);
    for (int quality = 0; quality <= 2; ++quality) {
        ExpectJobsMatchSerial<CImageTile8>(quality);
        ExpectJobsMatchSerial<CImageTile16>(quality);
        ExpectJobsMatchSerial<CImageTile32>(quality);
        ExpectJobsMatchSerial<CImageTile64>(quality);
    }
}

TEST(TransformRender, JobsRegisterWithTheTilesOfTheirBoundsGrownByAPixel) {
    CImageTile32 dst(512, 512), src(8, 8);
    CQuadPlotter plotter;
    // Tiles are 128 pixels wide and the bounds grow by one pixel. 126.9 grows to 127.9 and stays
    // in the first tile, 127.0 grows to 128 and reaches the second, and 300 grows to 301 and
    // reaches the third. In y the quad stays within the first row.
    struct Case {
        double x1;
        int tiles;
    } cases[] = {{126.9, 1}, {127.0, 2}, {300.0, 3}};
    for (const Case& c : cases) {
        // A new list for each case keeps the counts from adding up.
        CTransformRender render;
        render.Init(dst);
        TQuadPoints q;
        q.AddPoint(10, 10, 0, 0);
        q.AddPoint(c.x1, 10, 8, 0);
        q.AddPoint(c.x1, 20, 8, 8);
        q.AddPoint(10, 20, 0, 8);
        TTransformJob* job = render.AddJob();
        render.SetupJob(job, plotter, q, src);
        ASSERT_TRUE(render.RunJob(job));
        EXPECT_EQ(render.CountBusyTiles(), c.tiles) << c.x1;
    }
}

TEST(TransformRender, ConvexQuadLeavesOutTheTilesOutsideItsEdges) {
    ThreadSettings restore;
    CImageTile32 src(700, 700);
    FillRandom(src, 23);
    CQuadPlotter plotter;
    plotter.quality = 1;
    // A diamond over the whole 8 x 8 tile grid: the corner tiles lie outside its edges.
    const TQuadPoints q = Rotated(512, 512, 0.785398163397, 700, 700, 1.0);
    CImageTile32 serial(1024, 1024), jobs(1024, 1024);
    // The direct drawing is the reference for the pixels and for the tiles that must exist.
    ASSERT_TRUE(DrawMappedQuad32(plotter, serial, src, nullptr, q));
    CTransformRender render;
    render.Init(jobs);
    TTransformJob* job = render.AddJob();
    render.SetupJob(job, plotter, q, src);
    ASSERT_TRUE(render.RunJob(job));
    // The diamond's half diagonal is 700 * 0.7071, about 495, so its bounds run from about 17 to
    // 1007 and touch all 64 tiles. A count below 64 shows that its edges are tested too, not just
    // the bounds.
    EXPECT_LT(render.CountBusyTiles(), 64);
    ASSERT_TRUE(render.Run(nullptr));
    // The corner tile's nearest point (128, 128) lies 384 + 384 = 768 from the centre, counted
    // along the axes, against the diamond's reach of 495.
    EXPECT_FALSE(jobs.IsTileAllocated(0, 0));
    EXPECT_FALSE(jobs.IsTileAllocated(7, 7));
    EXPECT_TRUE(jobs.IsTileAllocated(3, 4));
    EXPECT_EQ(CountDifferences(serial, jobs), 0);
    // Checked in one direction only: tile jobs may allocate a tile that the serial path did not,
    // but may not miss one that it did.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (serial.IsTileAllocated(c, r)) {
                EXPECT_TRUE(jobs.IsTileAllocated(c, r)) << c << ", " << r;
            }
        }
    }
}

TEST(TransformRender, RefusedJobsRegisterNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CImageTile32 dst(256, 256), src(8, 8);
    CImageTile8 src8(8, 8);
    CQuadPlotter plotter;
    CTransformRender render;
    render.Init(dst);
    const TQuadPoints good = Rotated(100, 100, 0.3, 8, 8, 4);
    TQuadPoints bad = good;
    // A source coordinate that is not a number is refused just like a bad target position.
    bad.points[2].u = nan;
    TTransformJob* job = render.AddJob();
    render.SetupJob(job, plotter, bad, src);
    EXPECT_FALSE(render.RunJob(job));
    bad = good;
    // 1e300 is finite, so this is caught by a range limit and not by a test for NaN or infinity.
    bad.points[1].x = 1e300;
    // A refused job can be set up again and is judged afresh by its new contents.
    render.SetupJob(job, plotter, bad, src);
    EXPECT_FALSE(render.RunJob(job));
    render.SetupJob(job, plotter, good, src8);  // an 8-bit job on a 32-bit list
    EXPECT_FALSE(render.RunJob(job));
    EXPECT_FALSE(render.RunJob(nullptr));
    TTransformJob* empty = render.AddJob();  // never set up
    EXPECT_FALSE(render.RunJob(empty));
    EXPECT_EQ(render.CountBusyTiles(), 0);
    // Running a list with no registered jobs succeeds and allocates no tiles.
    EXPECT_TRUE(render.Run(nullptr));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    // A job without a list to join.
    CTransformRender unbound;
    TTransformJob* loose = unbound.AddJob();
    // This list never had Init, so the job is refused although its quad and source are good.
    unbound.SetupJob(loose, plotter, good, src);
    EXPECT_FALSE(unbound.RunJob(loose));
    EXPECT_TRUE(unbound.Run(nullptr));
}

// Kept outside the callback, which receives only the progress record; the test resets it before
// the run it counts.
int gProgressCalls = 0;
bool CancelAtOnce(TProgressInfo*) {
    ++gProgressCalls;
    // Returning false asks Run to stop.
    return false;
}

TEST(TransformRender, CancelStopsBetweenBatchesAndEmptiesTheLists) {
    ThreadSettings restore;
    SetThreadCount(1);  // batches of 64 tiles
    // 2048 x 1024 is 16 x 8 = 128 tiles, exactly two batches of 64, so there is one batch to draw
    // and one to skip.
    CImageTile8 src(8, 8), dst(2048, 1024);
    // A source of solid 255 over a target of zeros tells drawn tiles from skipped ones by a single
    // pixel.
    src.FillRect(0, 0, 8, 8, 255);
    CQuadPlotter plotter;
    CTransformRender render;
    render.Init(dst);
    TQuadPoints q;
    q.AddPoint(0, 0, 0, 0);
    q.AddPoint(2048, 0, 8, 0);
    q.AddPoint(2048, 1024, 8, 8);
    q.AddPoint(0, 1024, 0, 8);
    TTransformJob* job = render.AddJob();
    render.SetupJob(job, plotter, q, src);
    ASSERT_TRUE(render.RunJob(job));
    EXPECT_EQ(render.CountBusyTiles(), 128);
    // Every report passes the throttle, so the first one reaches the callback.
    TJumpingClockScope clock;
    gProgressCalls = 0;
    // The first report comes after a batch has been drawn; its refusal ends the run before the
    // second batch, and Run returns false.
    EXPECT_FALSE(render.Run(CancelAtOnce));
    EXPECT_EQ(gProgressCalls, 1);
    // The tiles that never ran are dropped as well, so a later Run does not resume the cancelled
    // work.
    EXPECT_EQ(render.CountBusyTiles(), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), 255);      // first batch drawn
    EXPECT_EQ(dst.GetPixel(2000, 1000), 0);  // last batch never ran
    EXPECT_TRUE(render.Run(CancelAtOnce));   // nothing left to run
}

// --- Entries -------------------------------------------------------------------------------------

template <class Tile>
void ExpectRotateMatchesOneQuad() {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit");
    ThreadSettings restore;
    Tile src(200, 150);
    FillRandom(src, 8);
    CQuadPlotter plotter;
    plotter.quality = Tile::kBitsPerPixel == 1 ? 0 : 1;
    // The rotated quad with both flips: source corners exchanged.
    TQuadPoints q;
    const double c = std::cos(0.5), s = std::sin(0.5);
    // Half the source size, 100 by 75, measured from the centre, so the quad turns about its
    // middle.
    const double ox[4] = {-100, 100, 100, -100}, oy[4] = {-75, -75, 75, 75};
    // With both flips the top left target corner takes the bottom right source corner (200, 150).
    const double us[4] = {200, 0, 0, 200}, vs[4] = {150, 150, 0, 0};
    // The offsets are scaled first and then turned. For corner 0, x = 160.5 - 120 * cos 0.5 + 67.5
    // * sin 0.5, about 87.55, and y = 140.25 - 67.5 * cos 0.5 - 120 * sin 0.5, about 23.48.
    for (int i = 0; i < 4; ++i)
        q.AddPoint(160.5 + 1.2 * ox[i] * c - 0.9 * oy[i] * s,
                   140.25 + 0.9 * oy[i] * c + 1.2 * ox[i] * s, us[i], vs[i]);
    Tile expected(320, 300);
    ASSERT_TRUE(Map(plotter, expected, src, q));
    for (Threads t : {Threads::kOn, Threads::kOff, Threads::kOne}) {
        Use(t);
        Tile dst(320, 300);
        // The centre, angle, scales and flips have to lead to the same pixels as the quad worked
        // out by hand above, in every thread mode.
        ASSERT_TRUE(Rotate(plotter, dst, src, 160.5, 140.25, 0.5, 1.2, 0.9, true, true));
        EXPECT_EQ(CountDifferences(expected, dst), 0) << "threads " << int(t);
    }
}

TEST(TransformRender, RotateDrawsItsQuadSeriallyAndAsTileJobs) {
    ExpectRotateMatchesOneQuad<CImageTile1>();
    ExpectRotateMatchesOneQuad<CImageTile8>();
    ExpectRotateMatchesOneQuad<CImageTile16>();
    ExpectRotateMatchesOneQuad<CImageTile32>();
    ExpectRotateMatchesOneQuad<CImageTile64>();
}

// Takes x, y pairs for corners 0 to 3, going round from the top left; an order that crosses over
// makes a bow tie.
void SetBox(CTransform& t, const double (&xy)[8]) {
    for (int i = 0; i < 4; ++i) *t.GetCorner(i) = TPoint2{xy[2 * i], xy[2 * i + 1]};
}

TEST(TransformRender, MakeTransformQuadMirrorsTheSourceByTheFlips) {
    CTransform t;
    SetBox(t, {1, 2, 11, 2, 11, 12, 1, 12});
    t.flipX = true;
    TQuadPoints q;
    // The flip exchanges source positions and leaves the target corners alone: with flipX the left
    // corners take u = 40 and the right ones u = 0.
    MakeTransformQuad(q, t, 40, 30);
    ASSERT_EQ(q.count, 4);
    EXPECT_EQ(q.points[0].x, 1);
    EXPECT_EQ(q.points[2].y, 12);
    EXPECT_EQ(q.points[0].u, 40);
    EXPECT_EQ(q.points[1].u, 0);
    EXPECT_EQ(q.points[2].v, 30);
    t.flipY = true;
    // Filling the same quad again replaces its points instead of adding four more.
    MakeTransformQuad(q, t, 40, 30);
    EXPECT_EQ(q.points[0].u, 40);
    EXPECT_EQ(q.points[0].v, 30);
    EXPECT_EQ(q.points[2].u, 0);
    EXPECT_EQ(q.points[2].v, 0);
}

TEST(TransformRender, RectanglePerspectiveGridDrawsItsBilinearGrid) {
    CImageTile32 src(128, 96), grid(300, 300), perspective(300, 300);
    FillRandom(src, 2);
    CQuadPlotter plotter;
    plotter.quality = 1;
    TQuadPoints q;
    q.AddPoint(20.5, 30.25, 0, 0);
    q.AddPoint(270.5, 30.25, 128, 0);
    q.AddPoint(270.5, 230.75, 128, 96);
    q.AddPoint(20.5, 230.75, 0, 96);
    // An upright rectangle has no foreshortening, so the perspective mapping is the same plain
    // scaling as the bilinear one and the two results must agree pixel for pixel.
    ASSERT_TRUE(DrawQuadGrid32(plotter, grid, src, q, 64));
    ASSERT_TRUE(DrawQuadPerspective32(plotter, perspective, src, q, 6));
    EXPECT_EQ(CountDifferences(grid, perspective), 0);
}

TEST(TransformRender, DistortOfABowTieFallsBackToTheBilinearGrid) {
    ThreadSettings restore;
    CImageTile32 src(100, 80);
    FillRandom(src, 6);
    CQuadPlotter plotter;
    CTransform t;
    // The edges from corner 0 to 1 and from 2 to 3 cross at (100, 90), and no perspective view of
    // a rectangle has that outline.
    SetBox(t, {10, 10, 190, 170, 190, 10, 10, 170});  // corners 1 and 2 exchanged
    TQuadPoints q;
    MakeTransformQuad(q, t, 100, 80);
    CImageTile32 none(200, 200);
    // The perspective form refuses the quad before touching the target, which leaves a clean image
    // for the fallback to draw on.
    EXPECT_FALSE(DrawQuadPerspective32(plotter, none, src, q, 6));
    EXPECT_EQ(none.CountAllocatedTiles(), 0);
    CImageTile32 grid(200, 200);
    // The grid argument 10 has to agree with the one RenderDistort32 falls back to, since the
    // comparison is exact; changing it there means changing it here.
    ASSERT_TRUE(DrawQuadGrid32(plotter, grid, src, q, 10));
    for (Threads th : {Threads::kOn, Threads::kOff, Threads::kOne}) {
        Use(th);
        CImageTile32 dst(200, 200);
        ASSERT_TRUE(RenderDistort32(plotter, dst, src, t, nullptr));
        EXPECT_EQ(CountDifferences(grid, dst), 0) << int(th);
    }
}

template <class Tile>
void ExpectDistortJobsMatchSerial() {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit");
    ThreadSettings restore;
    Tile src(140, 100);
    FillRandom(src, 13);
    CQuadPlotter plotter;
    plotter.quality = Tile::kBitsPerPixel == 1 ? 0 : 2;
    // Both mappings are compared, because the flag chooses between perspective and bilinear
    // drawing.
    for (bool perspective : {true, false}) {
        CTransform t;
        // A convex outline with no parallel sides and fractional corners, so neither mapping
        // reduces to a simple shift or scale.
        SetBox(t, {30.5, 20.2, 200.7, 45.1, 230.3, 210.9, 5.6, 180.4});
        t.perspective = perspective;
        // With multithreading off the entry takes the serial path, which gives the reference.
        Use(Threads::kOff);
        Tile serial(260, 240);
        ASSERT_TRUE(Distort(plotter, serial, src, t));
        for (Threads th : {Threads::kOn, Threads::kOne}) {
            Use(th);
            Tile jobs(260, 240);
            ASSERT_TRUE(Distort(plotter, jobs, src, t));
            EXPECT_EQ(CountDifferences(serial, jobs), 0)
                << "perspective " << perspective << " threads " << int(th);
        }
    }
}

TEST(TransformRender, DistortTileJobsGiveTheSerialPixels) {
    ExpectDistortJobsMatchSerial<CImageTile1>();
    ExpectDistortJobsMatchSerial<CImageTile8>();
    ExpectDistortJobsMatchSerial<CImageTile16>();
    ExpectDistortJobsMatchSerial<CImageTile32>();
    ExpectDistortJobsMatchSerial<CImageTile64>();
}

template <class Tile>
void ExpectRegularMeshReproducesTheSource() {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit");
    ThreadSettings restore;
    Tile src(120, 90);
    FillRandom(src, 17);
    CTransform t;
    // Four points a side make three cells a side. At 40 by 30 pixels each they cover 120 x 90,
    // exactly the source size, so the mesh moves nothing.
    t.SetMeshSize(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) *t.GetMeshPoint(c, r) = TPoint2{40.0 * c, 30.0 * r};
    CQuadPlotter plotter;
    for (Threads th : {Threads::kOn, Threads::kOff, Threads::kOne}) {
        Use(th);
        Tile dst(120, 90);
        ASSERT_TRUE(Mesh(plotter, dst, src, t, 8));
        // The target starts clear and the mesh is the identity, so the source itself is the
        // expected result, and gaps or double drawing along cell borders would show up as
        // differences.
        EXPECT_EQ(CountDifferences(src, dst), 0) << int(th);
    }
}

TEST(TransformRender, RegularMeshReproducesTheSourceOnEveryPath) {
    ExpectRegularMeshReproducesTheSource<CImageTile1>();
    ExpectRegularMeshReproducesTheSource<CImageTile8>();
    ExpectRegularMeshReproducesTheSource<CImageTile16>();
    ExpectRegularMeshReproducesTheSource<CImageTile32>();
    ExpectRegularMeshReproducesTheSource<CImageTile64>();
}

TEST(TransformRender, BentMeshTileJobsGiveTheSerialPixels) {
    ThreadSettings restore;
    CImageTile32 src(120, 90);
    FillRandom(src, 19);
    CTransform t;
    t.SetMeshSize(3, 3);
    // Each row shifts right by 9 and the middle column sinks by 11, which bends the cells. Point
    // (1, 2) lies at x = 20 + 70 + 18 = 108 and y = 15 + 120 + 11 = 146; all points stay inside
    // the 260 x 200 target.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            *t.GetMeshPoint(c, r) = TPoint2{20 + 70.0 * c + 9 * r, 15 + 60.0 * r + 11 * (c == 1)};
    CQuadPlotter plotter;
    plotter.quality = 1;
    Use(Threads::kOff);
    CImageTile32 serial(260, 200);
    ASSERT_TRUE(RenderMesh32(plotter, serial, src, t, 40, nullptr));
    for (Threads th : {Threads::kOn, Threads::kOne}) {
        Use(th);
        CImageTile32 jobs(260, 200);
        ASSERT_TRUE(RenderMesh32(plotter, jobs, src, t, 40, nullptr));
        EXPECT_EQ(CountDifferences(serial, jobs), 0) << int(th);
    }
}

// --- Bad input -----------------------------------------------------------------------------------

TEST(TransformRender, BadInputToTheEntriesWritesNothing) {
    ThreadSettings restore;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImageTile32 src(64, 64), empty;
    src.FillRect(0, 0, 64, 64, 0xFF00FF00u);
    CQuadPlotter plotter;
    plotter.quality = 1;
    // The serial and the job path must both refuse bad input.
    for (Threads th : {Threads::kOn, Threads::kOff}) {
        Use(th);
        // One target serves all the calls up to the tile count below, so a write by any of them
        // would be caught there.
        CImageTile32 dst(256, 256);
        EXPECT_FALSE(plotter.RenderRotated32(dst, src, nan, 10, 0, 1, 1, false, false, nullptr));
        EXPECT_FALSE(plotter.RenderRotated32(dst, src, 10, 10, inf, 1, 1, false, false, nullptr));
        // A finite scale or centre can still push the corners out of range, as here and in the
        // next call.
        EXPECT_FALSE(plotter.RenderRotated32(dst, src, 10, 10, 0, 1e300, 1, false, false, nullptr));
        EXPECT_FALSE(plotter.RenderRotated32(dst, src, 1e12, 10, 0, 1, 1, false, false, nullptr));
        // An empty source is not an error: there is nothing to draw, and the call succeeds.
        EXPECT_TRUE(
            plotter.RenderRotated32(dst, empty, 100, 100, 0.3, 2, 2, false, false, nullptr));
        CTransform t;
        SetBox(t, {0, 0, nan, 0, 64, 64, 0, 64});
        EXPECT_FALSE(RenderDistort32(plotter, dst, src, t, nullptr));
        // A valid box again, so that the empty source is the only thing special about the next
        // call.
        SetBox(t, {0, 0, 64, 0, 64, 64, 0, 64});
        EXPECT_TRUE(RenderDistort32(plotter, dst, empty, t, nullptr));
        t.SetMeshSize(2, 2);
        *t.GetMeshPoint(1, 1) = TPoint2{inf, 3};
        EXPECT_FALSE(RenderMesh32(plotter, dst, src, t, 40, nullptr));
        // The mesh still holds its infinite point, so success here shows that an empty source is
        // settled before the mesh points are judged.
        EXPECT_TRUE(RenderMesh32(plotter, dst, empty, t, 40, nullptr));
        EXPECT_FALSE(RenderMesh32(plotter, dst, src, t, 0, nullptr));
        EXPECT_EQ(dst.CountAllocatedTiles(), 0) << int(th);
        // A finite mesh point far beyond the mapper's reach: its cells are refused, the others
        // drawn.
        CImageTile32 part(256, 256);
        // Four by two points make three cells side by side, each 40 by 60 pixels.
        t.SetMeshSize(4, 2);
        for (int c = 0; c < 4; ++c) {
            *t.GetMeshPoint(c, 0) = TPoint2{40.0 * c, 0};
            *t.GetMeshPoint(c, 1) = TPoint2{40.0 * c, 60};
        }
        *t.GetMeshPoint(3, 1) = TPoint2{1e300, 60};  // the first cell's patch does not reach it
        // One refused cell makes the whole call return false even though other cells were drawn,
        // so false does not mean an untouched target here.
        EXPECT_FALSE(RenderMesh32(plotter, part, src, t, 4, nullptr));
        // (10, 10) lies in the first cell, and the source is a single solid colour, so the exact
        // source position does not matter.
        EXPECT_EQ(part.GetPixel(10, 10), 0xFF00FF00u) << int(th);
    }
}

}  // namespace transform_render_test
}  // namespace neet
