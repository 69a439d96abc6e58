#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/composite_aligned.h"
#include "image/tiles/composite_low_depth.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/tile_test_util.h"

namespace composite_aligned_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::PaintOp;
using neet::TPixel32;
using neet::TPixel64;
using neet::TRect;
template <class T>
using Tile = neet::CImageTile<T, 128>;
template <class T>
using Pix = typename Tile<T>::Pixel;
template <class T>
using Ctx = typename neet::TTileTraits<T>::Context;

// Restores the switch and the configured thread count whatever a test does with them.
class ThreadGuard {
public:
    ThreadGuard() : multi_(neet::IsMultiThreaded()), count_(neet::GetConfiguredThreadCount()) {}
    ~ThreadGuard() {
        neet::SetMultiThreaded(multi_);
        neet::SetThreadCount(count_);
    }

private:
    bool multi_;
    int count_;
};

template <class D, class S>
struct Pair {
    using Dst = D;
    using Src = S;
};

// A varied pixel of the depth from a seed: zeros, full values, partial ones, every alpha kind.
template <class T>
Pix<T> Sample(uint32_t seed) {
    seed = seed * 2654435761u;
    const uint32_t h = seed >> 8;
    if constexpr (std::is_same_v<T, CImage1>) {
        return Pix<T>(h & 1);
    } else if constexpr (std::is_same_v<T, CImage8>) {
        return Pix<T>((h % 4 == 0) ? 0 : (h % 4 == 1) ? 255 : h & 255);
    } else if constexpr (std::is_same_v<T, CImage16>) {
        return Pix<T>((h % 4 == 0) ? 0 : (h % 4 == 1) ? 65535 : h & 65535);
    } else if constexpr (std::is_same_v<T, CImage32>) {
        const uint32_t a = (h % 4 == 0) ? 0 : (h % 4 == 1) ? 255 : (h >> 3) & 255;
        return a == 0 ? 0u : (a << 24) | (seed * 40503u & 0xFFFFFFu);
    } else {
        const uint64_t a = (h % 4 == 0) ? 0 : (h % 4 == 1) ? 65535 : (h >> 3) & 65535;
        const uint64_t c = uint64_t(seed) * 0x9E3779B97F4A7C15ull;
        return a == 0 ? 0ull : (a << 48) | (c & 0xFFFFFFFFFFFFull);
    }
}

// The full value of a source: full coverage or an opaque colour.
template <class S>
Pix<S> Full() {
    if constexpr (std::is_same_v<S, CImage32>)
        return 0xFF4080C0u;
    else if constexpr (std::is_same_v<S, CImage64>)
        return 0xFFFF400080C0F000ull;
    else
        return Pix<S>(~Pix<S>(0));
}

// A work image of cols x rows tiles: empty tiles, uniform ones at a full and a partial value,
// painted ones, and painted tiles that are mostly zero.
template <class S>
void MakeSource(Tile<S>& src, int cols, int rows) {
    ASSERT_TRUE(src.Resize(cols * 128, rows * 128));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            switch ((c * 3 + r * 5) % 5) {
                case 0:
                    break;
                case 1:
                    src.SetTileValue(c, r, Full<S>());
                    break;
                case 2:
                    src.SetTileValue(c, r, Sample<S>(7 + c));
                    break;
                case 3:
                    for (int y = 0; y < 128; ++y)
                        for (int x = 0; x < 128; ++x)
                            src.SetPixel(c * 128 + x, r * 128 + y, Sample<S>(x * 131 + y * 7 + c));
                    break;
                default:
                    for (int y = 0; y < 128; y += 9)
                        for (int x = y % 5; x < 128; x += 5)
                            src.SetPixel(c * 128 + x, r * 128 + y, Sample<S>(x + y * 3));
            }
        }
    }
}

// A layer with a painted block, a uniform tile at a non-default fill and unallocated tiles.
template <class D>
void MakeDest(Tile<D>& dst, int w, int h) {
    ASSERT_TRUE(dst.Resize(w, h));
    for (int y = 100; y < 300; ++y)
        for (int x = 90; x < 400; ++x) dst.SetPixel(x, y, Sample<D>(x * 17 + y));
    dst.SetTileValue(3, 2, Sample<D>(3));
    dst.SetTileValue(1, 2, Sample<D>(12));
}

template <class D>
void Setup(Ctx<D>& ctx, PaintOp op) {
    ctx = Ctx<D>();
    ctx.op = op;
    if constexpr (std::is_same_v<D, CImage32>) {
        ctx.colour = TPixel32::FromWord(0xFF2050A0u);
        ctx.opacity = 210;
    } else if constexpr (std::is_same_v<D, CImage64>) {
        ctx.colour = TPixel64::FromWord(0xFFFF20005000A000ull);
        ctx.opacity = 50000;
    } else if constexpr (std::is_same_v<D, CImage16>) {
        ctx.colour = 40000;
        ctx.opacity = 50000;
    } else if constexpr (std::is_same_v<D, CImage8>) {
        ctx.colour = 200;
        ctx.opacity = 170;
    } else {
        ctx.colour = 1;
    }
}

// The one-pixel span of the pair, the reference the tile paths are held to.
template <class D, class S>
Pix<D> PaintOne(const Ctx<D>& ctx, Pix<D> d, Pix<S> s) {
    auto elem = [](auto w, auto kind) {
        using E = typename decltype(kind)::type;
        if constexpr (std::is_same_v<E, TPixel32> || std::is_same_v<E, TPixel64>)
            return E::FromWord(w);
        else
            return E(w);
    };
    using DE = typename Ctx<D>::Colour;
    DE p = elem(d, std::common_type<DE>());
    auto run = [&](auto fn, auto v) {
        if constexpr (std::is_same_v<D, CImage1>)
            fn(ctx, &p, 0, &v, 1);
        else
            fn(ctx, &p, &v, 1);
    };
    if constexpr (std::is_same_v<S, CImage8>)
        run(ctx.GetSpanFuncCoverage8(), uint8_t(s));
    else if constexpr (std::is_same_v<S, CImage16>)
        run(ctx.GetSpanFuncCoverage16(), uint16_t(s));
    else if constexpr (std::is_same_v<S, CImage32>)
        run(ctx.GetSpanFuncImage32(), TPixel32::FromWord(s));
    else
        run(ctx.GetSpanFuncImage64(), TPixel64::FromWord(s));
    if constexpr (std::is_same_v<D, CImage1>)
        return Pix<D>(p & 1);
    else if constexpr (std::is_same_v<DE, TPixel32> || std::is_same_v<DE, TPixel64>)
        return p.ToWord();
    else
        return Pix<D>(p);
}

// Everything the forms must agree on: pixels, allocation, fills of unallocated tiles, counters.
template <class D>
struct State {
    std::vector<Pix<D>> pixels;
    std::vector<bool> allocated;
    std::vector<Pix<D>> fills;  // of unallocated tiles, 0 for allocated ones
    std::vector<uint64_t> counters;

    explicit State(const Tile<D>& t) : pixels(neet::tile_test::Pixels<D>(t)) {
        for (int i = 0; i < t.tileCount; ++i) {
            allocated.push_back(t.tiles[i] != nullptr);
            fills.push_back(t.tiles[i] ? Pix<D>(0) : t.fills[i]);
            counters.push_back(t.records[i].changeCounter);
        }
    }
};

template <class D>
void ExpectSameState(const State<D>& a, const State<D>& b, const char* what) {
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    // Counted only when they differ: a loop over a million pixels costs more than the blend.
    size_t differ = 0;
    if (a.pixels != b.pixels)
        for (size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
    EXPECT_EQ(differ, 0u) << what;
    EXPECT_EQ(a.allocated, b.allocated) << what;
    EXPECT_EQ(a.fills, b.fills) << what;
    EXPECT_EQ(a.counters, b.counters) << what;
}

// A scene: source, destination layout, offset and rectangle (partial tiles on every side, a
// column beyond the source's grid, a tile row off the destination).
struct Scene {
    int cols, rows;  // of the source
    int dx = 128, dy = -128;
    TRect rect;
    int dstW, dstH;
    Scene(int c, int r)
        : cols(c),
          rows(r),
          rect(70, 100, c * 128 + 10, (r - 1) * 128 + 20),
          dstW(c * 128 + 200),
          dstH(r * 128 - 100) {}
};

template <class D, class S>
void BuildScene(const Scene& s, Tile<S>& src, Tile<D>& dst) {
    MakeSource<S>(src, s.cols, s.rows);
    MakeDest<D>(dst, s.dstW, s.dstH);
}

// Ops with kernels of their own on some pair, defaults and codes that paint under zero coverage.
const PaintOp kOps[] = {neet::kOpReplace,
                        neet::kOpUnion,
                        neet::kOpInvert,
                        neet::kOpNormalKeepAlpha,
                        neet::kOpSubKeepAlpha,
                        neet::kOpMulKeepAlpha,
                        neet::kOpNormal,
                        neet::kOpScreen,
                        neet::kOpInverse,
                        neet::kOpErase,
                        neet::kOpEraseOutside,
                        neet::kOpEraseProportional,
                        neet::kOpMask,
                        neet::kOpBrushOver,
                        neet::kOpMax,
                        neet::kOpCut,
                        neet::kOpEraseProportional2,
                        neet::kOpNormalHalf,
                        neet::kOpEraseHalf};

// A smaller set for the runs that repeat every form.
const PaintOp kThreadOps[] = {neet::kOpReplace, neet::kOpInvert,       neet::kOpNormalKeepAlpha,
                              neet::kOpNormal,  neet::kOpEraseOutside, neet::kOpMax,
                              neet::kOpCut,     neet::kOpEraseHalf};

template <class P>
class BlendTilesAlignedTest : public ::testing::Test {};

using AllPairs =
    ::testing::Types<Pair<CImage16, CImage16>, Pair<CImage16, CImage8>, Pair<CImage1, CImage16>,
                     Pair<CImage1, CImage8>, Pair<CImage32, CImage32>, Pair<CImage32, CImage16>,
                     Pair<CImage32, CImage64>, Pair<CImage64, CImage64>, Pair<CImage64, CImage16>,
                     Pair<CImage8, CImage16>, Pair<CImage8, CImage64>, Pair<CImage8, CImage8>,
                     Pair<CImage32, CImage8>, Pair<CImage64, CImage8>>;
TYPED_TEST_SUITE(BlendTilesAlignedTest, AllPairs);

// The serial form gives the one-pixel span at every pixel of the rectangle that lands on the
// layer, with the span position in source coordinates (a texture shows it), and nothing else.
TYPED_TEST(BlendTilesAlignedTest, SerialFormIsThePerPixelSpan) {
    using D = typename TypeParam::Dst;
    using S = typename TypeParam::Src;
    CImage8 texture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) *texture.PixelPtr(x, y) = uint8_t(x * 50 + y * 20);
    const Scene s(4, 4);
    Tile<S> src;
    Tile<D> base;
    BuildScene(s, src, base);
    const std::vector<Pix<D>> basePixels = neet::tile_test::Pixels<D>(base);
    const std::vector<Pix<S>> srcPixels = neet::tile_test::Pixels<S>(src);
    for (const PaintOp op : kOps) {
        for (const bool textured : {false, true}) {
            Tile<D> dst;
            MakeDest<D>(dst, s.dstW, s.dstH);
            Ctx<D> ctx;
            Setup<D>(ctx, op);
            if (textured) ctx.texture = &texture;
            ASSERT_TRUE(neet::BlendTilesAligned(ctx, dst, s.dx, s.dy, src, s.rect)) << op;
            const std::vector<Pix<D>> got = neet::tile_test::Pixels<D>(dst);
            size_t differ = 0;
            for (int y = 0; y < dst.height; ++y) {
                for (int x = 0; x < dst.width; ++x) {
                    const int sx = x - s.dx, sy = y - s.dy;
                    const size_t at = size_t(y) * size_t(dst.width) + size_t(x);
                    Pix<D> want = basePixels[at];
                    if (s.rect.Contains(sx, sy)) {
                        ctx.x = sx;
                        ctx.y = sy;
                        // The rectangle reaches past the source, which reads 0 there.
                        const bool inside = sx >= 0 && sy >= 0 && sx < src.width && sy < src.height;
                        const Pix<S> from =
                            inside ? srcPixels[size_t(sy) * size_t(src.width) + size_t(sx)] : 0;
                        want = PaintOne<D, S>(ctx, want, from);
                    }
                    differ += got[at] != want;
                }
            }
            EXPECT_EQ(differ, 0u) << "op " << op << (textured ? " textured" : "");
        }
    }
}

// Runs the parallel entry on a fresh layer; every run must leave the same state.
template <class D, class S>
State<D> RunParallel(const Scene& s, const Tile<S>& src, const Ctx<D>& setup, bool noCount) {
    Tile<D> dst;
    MakeDest<D>(dst, s.dstW, s.dstH);
    dst.noCount = noCount;
    Ctx<D> ctx = setup;
    EXPECT_TRUE(neet::BlendTilesAlignedMT(ctx, dst, s.dx, s.dy, src, s.rect));
    EXPECT_EQ(ctx.x, setup.x);  // the jobs work on copies
    EXPECT_EQ(ctx.y, setup.y);
    return State<D>(dst);
}

// Serial and parallel give the same pixels; the parallel entry differs only where it kept a
// fully covered unallocated tile under a uniform source uniform, and gives the same state with
// multithreading off and on at 1, 2 and 8 threads.
TYPED_TEST(BlendTilesAlignedTest, SerialAndParallelAgree) {
    using D = typename TypeParam::Dst;
    using S = typename TypeParam::Src;
    ThreadGuard guard;
    const Scene s(9, 8);  // 70 jobs: two groups where two threads may run
    Tile<S> src;
    MakeSource<S>(src, s.cols, s.rows);
    for (const PaintOp op : kThreadOps) {
        for (const bool noCount : {false, true}) {
            if (noCount && op != neet::kOpNormal) continue;
            Ctx<D> ctx;
            Setup<D>(ctx, op);
            Tile<D> before, serial;
            MakeDest<D>(before, s.dstW, s.dstH);
            MakeDest<D>(serial, s.dstW, s.dstH);
            serial.noCount = noCount;
            ASSERT_TRUE(neet::BlendTilesAligned(ctx, serial, s.dx, s.dy, src, s.rect));
            const State<D> was(before), ser(serial);

            neet::SetMultiThreaded(false);
            const State<D> off = RunParallel<D, S>(s, src, ctx, noCount);
            EXPECT_EQ(off.pixels, ser.pixels) << "op " << op;
            // Where the two forms part: kept uniform in place of allocated.
            const bool skipZero = neet::PaintOpNeedsCoverage(op) &&
                                  neet::SpanKeepsZeroSource(ctx, neet::TTileTraits<S>::kSpanSource);
            for (int i = 0; i < before.tileCount; ++i) {
                const int c = i % before.columns - s.dx / 128, r = i / before.columns - s.dy / 128;
                const TRect square(c * 128, r * 128, 128, 128);
                const bool full = TRect::Intersect(square, s.rect).Area() == 128 * 128;
                const bool uniform = !src.IsTileAllocated(c, r);
                const bool skipped = skipZero && uniform && full && src.GetTileFill(c, r) == 0;
                const bool kept = !was.allocated[size_t(i)] && uniform && full && !skipped;
                if (kept) {
                    EXPECT_FALSE(off.allocated[size_t(i)]) << "op " << op << " tile " << i;
                    const bool changed = off.fills[size_t(i)] != was.fills[size_t(i)];
                    EXPECT_EQ(off.counters[size_t(i)],
                              was.counters[size_t(i)] + (changed && !noCount ? 1 : 0))
                        << "op " << op << " tile " << i;
                } else {
                    EXPECT_EQ(off.allocated[size_t(i)], ser.allocated[size_t(i)])
                        << "op " << op << " tile " << i;
                    EXPECT_EQ(off.fills[size_t(i)], ser.fills[size_t(i)]);
                    EXPECT_EQ(off.counters[size_t(i)], ser.counters[size_t(i)])
                        << "op " << op << " tile " << i;
                }
                if (noCount) {
                    EXPECT_EQ(off.counters[size_t(i)], was.counters[size_t(i)]);
                }
            }

            neet::SetMultiThreaded(true);
            for (const int threads : {1, 2, 8}) {
                neet::SetThreadCount(threads);
                const State<D> on = RunParallel<D, S>(s, src, ctx, noCount);
                ExpectSameState(on, off, "threads on vs off");
            }
        }
    }
}

// With enough jobs for eight threads, the threaded entry still matches the serial form.
TYPED_TEST(BlendTilesAlignedTest, EightThreadsMatchTheSerialForm) {
    using D = typename TypeParam::Dst;
    using S = typename TypeParam::Src;
    ThreadGuard guard;
    Scene s(18, 16);  // 285 jobs
    Tile<S> src;
    CImage8 texture(7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) *texture.PixelPtr(x, y) = uint8_t(x * 30 + y * 9);
    Ctx<D> ctx;
    Setup<D>(ctx, neet::kOpNormal);
    ctx.texture = &texture;  // every tile a job
    Tile<D> serial;
    BuildScene(s, src, serial);
    ASSERT_TRUE(neet::BlendTilesAligned(ctx, serial, s.dx, s.dy, src, s.rect));
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(8);
    const State<D> on = RunParallel<D, S>(s, src, ctx, false);
    ExpectSameState(on, State<D>(serial), "eight threads vs serial");
}

// Offsets off the tile grid, empty rectangles and rectangles that miss the layer are refused
// with nothing changed; absurd coordinates neither crash nor allocate.
TYPED_TEST(BlendTilesAlignedTest, RefusalsChangeNothing) {
    using D = typename TypeParam::Dst;
    using S = typename TypeParam::Src;
    struct Case {
        int dx, dy;
        TRect rect;
    };
    const Case cases[] = {
        {64, 0, TRect(0, 0, 512, 512)},
        {0, -1, TRect(0, 0, 512, 512)},
        {129, 128, TRect(0, 0, 512, 512)},
        {0, 0, TRect(0, 0, 0, 0)},
        {0, 0, TRect(10, 10, 0, 300)},
        {0, 0, TRect(10, 10, -5, 300)},
        {0, 0, TRect(512, 0, 300, 300)},     // right of the layer
        {-1024, 0, TRect(0, 0, 1024, 512)},  // moved off to the left
        {0, 0, TRect(-2000000000, -2000000000, 2100000000, 10)},
        {INT_MIN, 0, TRect(0, 0, INT_MAX, INT_MAX)},
        {0, INT_MIN + 128, TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX)},
        {128, 0, TRect(INT_MAX - 10, 0, 10, 10)},
    };
    Tile<S> src;
    MakeSource<S>(src, 4, 4);
    for (const Case& c : cases) {
        for (const int form : {0, 1}) {
            Tile<D> dst;
            MakeDest<D>(dst, 512, 512);
            const State<D> before(dst);
            Ctx<D> ctx;
            Setup<D>(ctx, neet::kOpNormal);
            const bool ok = form ? neet::BlendTilesAlignedMT(ctx, dst, c.dx, c.dy, src, c.rect)
                                 : neet::BlendTilesAligned(ctx, dst, c.dx, c.dy, src, c.rect);
            EXPECT_FALSE(ok) << c.dx << "," << c.dy << " " << c.rect.x << "," << c.rect.y;
            ExpectSameState(State<D>(dst), before, "refused");
        }
    }
}

// The parallel split starts at 16 tile cells: 15 stay serial (every tile allocated), 16 and 17
// keep fully covered tiles under a uniform source uniform; the pixels are the same throughout.
TYPED_TEST(BlendTilesAlignedTest, SixteenCellsIsTheParallelThreshold) {
    using D = typename TypeParam::Dst;
    using S = typename TypeParam::Src;
    struct Case {
        int cols, rows;
        bool parallel;
    };
    for (const Case& c : {Case{3, 5, false}, Case{4, 4, true}, Case{17, 1, true}}) {
        Tile<S> src;
        ASSERT_TRUE(src.Resize(17 * 128, 5 * 128));
        src.Clear(Full<S>());
        const TRect rect(0, 0, c.cols * 128, c.rows * 128);
        Tile<D> serial, parallel;
        ASSERT_TRUE(serial.Resize(src.width, src.height));
        ASSERT_TRUE(parallel.Resize(src.width, src.height));
        Ctx<D> ctx;
        Setup<D>(ctx, neet::kOpNormal);
        ASSERT_TRUE(neet::BlendTilesAligned(ctx, serial, 0, 0, src, rect));
        ASSERT_TRUE(neet::BlendTilesAlignedMT(ctx, parallel, 0, 0, src, rect));
        EXPECT_EQ(State<D>(parallel).pixels, State<D>(serial).pixels) << c.cols << "x" << c.rows;
        EXPECT_EQ(serial.CountAllocatedTiles(), c.cols * c.rows);
        EXPECT_EQ(parallel.CountAllocatedTiles(), c.parallel ? 0 : c.cols * c.rows)
            << c.cols << "x" << c.rows;
    }
}

// Uniform source tiles, skipped or kept uniform, give what the row compositor gives with the
// same context.
template <class D, class S>
bool RowReference(Ctx<D>& ctx, Tile<D>& dst, const Tile<S>& src, const TRect& r) {
    if constexpr (std::is_same_v<D, S>)
        return neet::Composite(ctx, dst, r.x, r.y, src, r.x, r.y, r.w, r.h);
    else if constexpr (std::is_same_v<S, CImage8>)
        return neet::Composite(ctx, dst, r.x, r.y, src, r.x, r.y, r.w, r.h);
    else
        return neet::Composite(ctx, dst, r.x, r.y, src, r.x, r.y, r.w, r.h);
}

template <class P>
class UniformTilesTest : public ::testing::Test {};
// The pairs that have a row compositor.
using RowPairs =
    ::testing::Types<Pair<CImage16, CImage16>, Pair<CImage16, CImage8>, Pair<CImage1, CImage16>,
                     Pair<CImage1, CImage8>, Pair<CImage32, CImage32>, Pair<CImage32, CImage16>,
                     Pair<CImage64, CImage64>, Pair<CImage64, CImage16>, Pair<CImage8, CImage8>,
                     Pair<CImage32, CImage8>, Pair<CImage64, CImage8>>;
TYPED_TEST_SUITE(UniformTilesTest, RowPairs);

TYPED_TEST(UniformTilesTest, MatchTheRowCompositor) {
    using D = typename TypeParam::Dst;
    using S = typename TypeParam::Src;
    for (const PaintOp op : kOps) {
        // A source of uniform tiles only: zero, full and partial, on a layer with all kinds.
        Tile<S> src;
        ASSERT_TRUE(src.Resize(6 * 128, 5 * 128));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                src.SetTileValue(c, r, (c + r) % 3 == 0 ? Pix<S>(0) : Sample<S>(uint32_t(c * r)));
        Tile<D> rows, tiles;
        MakeDest<D>(rows, src.width, src.height);
        MakeDest<D>(tiles, src.width, src.height);
        const TRect rect(0, 0, src.width, src.height - 40);
        Ctx<D> ctx;
        Setup<D>(ctx, op);
        RowReference<D, S>(ctx, rows, src, rect);
        Setup<D>(ctx, op);
        ASSERT_TRUE(neet::BlendTilesAlignedMT(ctx, tiles, 0, 0, src, rect));
        EXPECT_EQ(State<D>(tiles).pixels, State<D>(rows).pixels) << "op " << op;
    }
}

// An erase under a work image with nothing in it touches no tile over whole tiles; a rectangle
// that cuts a tile allocates and counts that tile, its pixels unchanged.
TEST(BlendTilesAlignedEdgeTest, EmptyWorkImageUnderErase) {
    Tile<CImage16> src(512, 512);
    Tile<CImage32> dst(512, 512);
    dst.SetTileValue(1, 1, 0xFF00FF00u);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpErase);
    const State<CImage32> before(dst);
    ASSERT_TRUE(neet::BlendTilesAligned(ctx, dst, 0, 0, src, TRect(0, 0, 512, 512)));
    ExpectSameState(State<CImage32>(dst), before, "whole tiles");

    ASSERT_TRUE(neet::BlendTilesAligned(ctx, dst, 0, 0, src, TRect(130, 130, 100, 128)));
    EXPECT_TRUE(dst.IsTileAllocated(1, 1));
    EXPECT_EQ(dst.CountAllocatedTiles(), 2);  // (1, 1) and (1, 2)
    EXPECT_GT(dst.GetCounter(1, 1), before.counters[size_t(1 + 4)]);
    EXPECT_EQ(State<CImage32>(dst).pixels, before.pixels);
}

// A soft edge paints by position like a texture, so no tile under it may be settled by one value.
TEST(BlendTilesAlignedEdgeTest, SoftEdgeTilesAreComposited) {
    Tile<CImage8> src(1024, 1024);
    src.Clear(255);
    neet::CFalloffTable falloff;
    // Indexed by 4 d^2 / r, so 4 r weights.
    falloff.table = static_cast<uint64_t*>(std::malloc(1200 * sizeof(uint64_t)));
    ASSERT_NE(falloff.table, nullptr);
    for (int i = 0; i < 1200; ++i) falloff.table[i] = uint64_t(65535 - i * 50);
    falloff.radiusInt = 300;
    falloff.radiusSq = 90000;
    ASSERT_TRUE(falloff.SetCenter(500, 500));
    neet::TPaintContext16 ctx;
    neet::InitPaintContext16(ctx);
    ctx.op = neet::kOpNormal;
    ctx.falloff = &falloff;
    Tile<CImage16> serial(1024, 1024), parallel(1024, 1024);
    ASSERT_TRUE(neet::BlendTilesAligned(ctx, serial, 0, 0, src, TRect(0, 0, 1024, 1024)));
    ASSERT_TRUE(neet::BlendTilesAlignedMT(ctx, parallel, 0, 0, src, TRect(0, 0, 1024, 1024)));
    EXPECT_EQ(State<CImage16>(parallel).pixels, State<CImage16>(serial).pixels);
    EXPECT_EQ(parallel.CountAllocatedTiles(), 64);
}

// A destination tile that cannot be allocated fails the call; the tiles already there are done.
TEST(BlendTilesAlignedEdgeTest, ATileThatCannotBeHadIsReported) {
    ThreadGuard guard;
    Tile<CImage16> src(4 * 128, 5 * 128);
    for (int y = 0; y < src.height; y += 3) src.SetPixel(y % src.width, y, 65535);
    for (const bool threads : {false, true}) {
        neet::SetMultiThreaded(threads);
        for (const int form : {0, 1}) {
            Tile<CImage64> dst(src.width, src.height);
            dst.GetTile(0, 0);
            dst.SimulateAllocationFailure(true);
            neet::TPaintContext64 ctx;
            neet::InitPaintContext64(ctx);
            ctx.op = neet::kOpNormal;
            const TRect all(0, 0, src.width, src.height);
            EXPECT_FALSE(form ? neet::BlendTilesAlignedMT(ctx, dst, 0, 0, src, all)
                              : neet::BlendTilesAligned(ctx, dst, 0, 0, src, all));
            EXPECT_EQ(dst.CountAllocatedTiles(), 1);
            EXPECT_EQ(dst.GetPixel(0, 0), 0xFFFF000000000000ull);  // the tile that was there
        }
    }
}

// A thread per full 32 jobs, at least one, at most the limit.
TEST(TileBlendJobsTest, ThreadsPerJobs) {
    ThreadGuard guard;
    neet::SetThreadCount(16);
    struct Case {
        size_t jobs;
        int threads;
    };
    for (const Case& c :
         {Case{0, 1}, Case{1, 1}, Case{40, 1}, Case{63, 1}, Case{64, 2}, Case{100, 3},
          Case{511, 15}, Case{512, 16}, Case{100000, 16}, Case{SIZE_MAX, 16}})
        EXPECT_EQ(neet::TileBlendThreads(c.jobs), c.threads) << c.jobs;
    neet::SetThreadCount(8);
    EXPECT_EQ(neet::TileBlendThreads(1000), 8);
}

// Every job runs exactly once, however many runners take them from the queue, and the caller's
// context stays as it was.
TEST(TileBlendJobsTest, EveryJobRunsOnce) {
    ThreadGuard guard;
    neet::SetMultiThreaded(true);
    for (const int count : {0, 1, 5, 40, 100}) {
        for (const int threads : {1, 3, 16}) {
            Tile<CImage16> dst(128 * count + 1, 128);
            dst.Clear(60000);
            dst.EnsureTilesInRect(0, 0, dst.width, 128);
            neet::TPaintContext16 ctx;
            neet::InitPaintContext16(ctx);
            ctx.op = neet::kOpSubKeepAlpha;  // a second run would subtract again
            std::vector<neet::TTileBlendJob<CImage16, CImage8>> jobs(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                auto& job = jobs[static_cast<size_t>(i)];
                job.context = &ctx;
                job.fill = 40;
                job.destination = dst.tiles[i];
                job.tile = TRect(i * 128, 0, 128, 128);
                job.part = TRect(0, 0, 128, 128);
            }
            neet::RunTileBlendJobs(jobs, threads);
            EXPECT_EQ(ctx.x, 0);
            EXPECT_EQ(ctx.y, 0);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(dst.GetPixel(i * 128 + 77, 33), 60000 - 40 * 257)
                    << count << " " << threads;
        }
    }
}

}  // namespace composite_aligned_test
