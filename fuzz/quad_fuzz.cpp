// Mapped quads at every depth: corners and source positions from the input (NaN, infinities,
// huge and negative values included) drawn directly, clipped to a random grid of pieces, as
// bilinear and perspective grids, rotated, distorted and through random meshes, on small tiled
// images. What must hold: a refused or non-finite draw writes nothing; the fast rows give the
// samplers' pixels; pieces give the whole draw; tile jobs give the serial pixels; the cutters
// return finite quads in the counts they promise, or refuse and append nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/system/parallel.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"
#include "image/transform/quad_subdivide.h"
#include "image/transform/transform.h"
#include "image/transform/transform_render.h"

namespace {

using namespace neet;

// A number from the input: mostly within [lo, hi] (often on quarter pixels, where edge rules
// bite), otherwise one of the values that break arithmetic.
double Number(TFuzzInput& in, double lo, double hi) {
    // The first byte picks the kind of value: 0 to 10 give the special cases, 11 to 127 a quarter
    // step and 128 to 255 a 16-bit fraction of the range. Callers must therefore expect results
    // outside lo and hi, and non-finite ones.
    const uint8_t kind = in.Byte();
    const double inf = std::numeric_limits<double>::infinity();
    switch (kind) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            return 1e300;
        case 4:
            return -1e300;
        case 5:
            // Adding -2 to 2 lands on both sides of the limit and on it, and a double holds these
            // whole numbers exactly, so a comparison that is off by one shows up.
            return std::ldexp(1.0, 30) + in.Range(-2, 2);  // the mapper's limit
        case 6:
            return -std::ldexp(1.0, 30) + in.Range(-2, 2);
        case 7:
            return std::ldexp(1.0, 31);
        case 8:
            // The smallest positive double: it is not zero, yet dividing 1 by it overflows to
            // infinity.
            return 4.9e-324;
        case 9:
            return in.Double();
        case 10:
            return 1e7 * (in.Range(-100, 100));
        default:
            break;
    }
    // For lo = -60 and hi = 320 the draw runs from 0 to 1520, so 1 gives -59.75 and 1520 gives 320
    // itself.
    if (kind < 128) return lo + in.Range(0, int((hi - lo) * 4)) * 0.25;
    return lo + (hi - lo) * (in.U16() / 65535.0);
}

bool Finite(const TQuadPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.u) && std::isfinite(p.v);
}

// Fills an image with pixels from a small generator seeded by the input: flat, or varied.
template <class Tile>
void Fill(Tile& img, TFuzzInput& in) {
    using P = typename Tile::Pixel;
    // Kind 0 keeps the image as constructed, 1 fills it flat, 2 mixes two extreme pixels and 3
    // writes noise. The seed is read before the kind is acted on, so each kind takes the same
    // reads from the input.
    const int kind = in.Range(0, 3);
    uint64_t state = in.U32() | 1;
    auto next = [&state]() {
        // A xorshift step maps zero to zero, which would make the whole image blank. The seed has
        // its low bit set for that reason, and from a nonzero state the steps never reach zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    if (kind == 0) return;  // left at the fill value
    if (kind == 1) {
        img.FillRect(0, 0, img.width, img.height, P(next()));
        return;
    }
    // The two low bits decide, so about three pixels in four have all bits set and the rest are
    // zero.
    if (kind == 2) {
        // Opaque or clear pixels of few values, where colour weighting by alpha is exact.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) img.SetPixel(x, y, (next() & 3) ? P(~P(0)) : P(0));
        return;
    }
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.SetPixel(x, y, P(next()));
}

// Pixels are read row by row through GetPixel, so two images compare equal when they show the same
// pixels, however their tiles hold them. An image without width or height gives an empty vector.
// The size itself is not recorded, so compare only images of one size.
template <class Tile>
std::vector<typename Tile::Pixel> Snapshot(const Tile& img) {
    std::vector<typename Tile::Pixel> out;
    out.reserve(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(img.GetPixel(x, y));
    return out;
}

// Per-depth entries under one name.
template <class Tile>
struct Ops;
// The primary template has no body, so a tile type without a specialisation fails to compile. Each
// wrapper pastes the depth into the name of the function it calls, which lets RunDraws be written
// once. Only Map takes a mask; Rotate unpacks its five numbers from the array in order.
#define NEET_FUZZ_DEPTH(BITS)                                                                     \
    template <>                                                                                   \
    struct Ops<CImageTile##BITS> {                                                                \
        using Tile = CImageTile##BITS;                                                            \
        static bool Map(const CQuadPlotter& p, Tile& d, const Tile& s, const CImageTile8* m,      \
                        const TQuadPoints& q) {                                                   \
            return DrawMappedQuad##BITS(p, d, s, m, q);                                           \
        }                                                                                         \
        static bool Grid(const CQuadPlotter& p, Tile& d, const Tile& s, const TQuadPoints& q,     \
                         int cells) {                                                             \
            return DrawQuadGrid##BITS(p, d, s, q, cells);                                         \
        }                                                                                         \
        static bool Perspective(const CQuadPlotter& p, Tile& d, const Tile& s,                    \
                                const TQuadPoints& q, int steps) {                                \
            return DrawQuadPerspective##BITS(p, d, s, q, steps);                                  \
        }                                                                                         \
        static bool Rotate(const CQuadPlotter& p, Tile& d, const Tile& s, const double* a,        \
                           bool fx, bool fy) {                                                    \
            return p.RenderRotated##BITS(d, s, a[0], a[1], a[2], a[3], a[4], fx, fy, nullptr);    \
        }                                                                                         \
        static bool Distort(const CQuadPlotter& p, Tile& d, const Tile& s, const CTransform& t) { \
            return RenderDistort##BITS(p, d, s, t, nullptr);                                      \
        }                                                                                         \
        static bool Mesh(const CQuadPlotter& p, Tile& d, const Tile& s, const CTransform& t,      \
                         int k) {                                                                 \
            return RenderMesh##BITS(p, d, s, t, k, nullptr);                                      \
        }                                                                                         \
        static void Init(CTransformRender& r, Tile& d) { r.Init(d); }                             \
        static void Setup(CTransformRender& r, TTransformJob* j, const CQuadPlotter& p,           \
                          const TQuadPoints& q, const Tile& s) {                                  \
            r.SetupJob(j, p, q, s);                                                               \
        }                                                                                         \
    };
NEET_FUZZ_DEPTH(1)
NEET_FUZZ_DEPTH(8)
NEET_FUZZ_DEPTH(16)
NEET_FUZZ_DEPTH(32)
NEET_FUZZ_DEPTH(64)
#undef NEET_FUZZ_DEPTH

struct TScene {
    // ReadPlotter may point the plotter at the texture held beside it. The scene must therefore
    // outlive each draw and stay where it is: a copied scene could leave the plotter pointing into
    // the old one. RunDraws keeps it as a local and hands it on by reference.
    CQuadPlotter plotter;
    CImage8 texture;
    CImageTile8 mask;
    // Only the mapped quad draw passes the mask on; the other draws run without one.
    bool useMask = false;
    // Asks for a second run with multithreading on, or for tile jobs to run with it.
    bool threads = false;
};

// None of these settings enters the predicted results in RunDraws, which rest on points, counts
// and sizes alone. An odd quality, opacity or texture mode must therefore not turn an otherwise
// good quad into a refusal.
void ReadPlotter(TFuzzInput& in, TScene& scene) {
    CQuadPlotter& p = scene.plotter;
    p.colour = in.U32();
    p.quality = in.Range(-1, 3);
    p.wrap = in.Bool();
    p.maxWrite = in.Bool();
    p.opacity = in.Range(-300, 600);
    p.textureMode = in.Range(-1, 3);
    p.textureStrength = in.Range(-10, 300);
    p.textureOffsetX = in.I32();
    p.textureOffsetY = in.I32();
    if (in.Bool()) {
        // When either side is 0 the texture is never sized and the loops are expected to find no
        // pixels, yet the plotter still gets its address. That tries a texture which is present
        // but empty.
        const int w = in.Range(0, 9), h = in.Range(0, 9);
        if (w > 0 && h > 0) scene.texture.Resize(w, h);
        for (int y = 0; y < scene.texture.Height(); ++y)
            for (int x = 0; x < scene.texture.Width(); ++x)
                *scene.texture.PixelPtr(x, y) = in.Byte();
        p.texture = &scene.texture;
    }
    scene.useMask = in.Bool();
    if (scene.useMask) {
        // The mask size is drawn without regard to the destination, so a mask may be empty,
        // smaller than the area drawn or larger than it.
        scene.mask.Resize(in.Range(0, 200), in.Range(0, 200));
        Fill(scene.mask, in);
    }
    scene.threads = in.Bool();
}

void ReadQuad(TFuzzInput& in, TQuadPoints& quad, int srcW, int srcH) {
    quad.Clear();
    // A quad has room for four points. Up to five are offered, so the fifth must be turned down,
    // and the quad can also end up with too few points to draw.
    const int count = in.Range(0, 5);
    for (int i = 0; i < count; ++i) {
        const double x = Number(in, -60, 320), y = Number(in, -60, 320);
        const double u = Number(in, -20, srcW + 20), v = Number(in, -20, srcH + 20);
        const bool added = quad.AddPoint(x, y, u, v);
        FUZZ_CHECK(added == (i < 4));
    }
}

// Only the points in use are looked at, so an empty quad counts as finite. Callers that need three
// or four points test the count themselves.
bool QuadFinite(const TQuadPoints& quad) {
    for (int i = 0; i < quad.count; ++i)
        if (!Finite(quad.points[i])) return false;
    return true;
}

// The corners and the mesh nodes are read separately, and either set may hold non-finite values.
// The distortion draw is judged by the corners and the mesh draw by the nodes, so one transform
// can be good for one and refused by the other.
void ReadTransform(TFuzzInput& in, CTransform& t) {
    for (int i = 0; i < 4; ++i) {
        const double x = Number(in, -60, 320), y = Number(in, -60, 320);
        *t.GetCorner(i) = TPoint2{x, y};
    }
    t.flipX = in.Bool();
    t.flipY = in.Bool();
    t.perspective = in.Bool();
    // Sizes from -1 are requested, but at least one row and one column must remain. The loops
    // below therefore ask the transform for its size and do not use the requested numbers.
    const int columns = in.Range(-1, 7), rows = in.Range(-1, 7);
    t.SetMeshSize(columns, rows);
    FUZZ_CHECK(t.GetMeshColumns() >= 1 && t.GetMeshRows() >= 1);
    // A regular grid over the source, each point moved by the input.
    const bool regular = in.Bool();
    for (int r = 0; r < t.GetMeshRows(); ++r)
        for (int c = 0; c < t.GetMeshColumns(); ++c) {
            // Six columns stand 50 apart, from 0 to 250. A single column would divide by zero, so
            // it is placed at 0.
            const double gx = t.GetMeshColumns() > 1 ? c * 250.0 / (t.GetMeshColumns() - 1) : 0;
            const double gy = t.GetMeshRows() > 1 ? r * 250.0 / (t.GetMeshRows() - 1) : 0;
            // In a regular mesh a node moves by at most 8. Even with seven columns, about 41.7
            // apart, neighbours keep their order. Otherwise the grid position is subtracted here
            // and added back below, so the node lands about where Number put it, or stays
            // non-finite.
            const double dx = regular ? in.Range(-8, 8) : Number(in, -80, 330) - gx;
            const double dy = regular ? in.Range(-8, 8) : Number(in, -80, 330) - gy;
            *t.GetMeshPoint(c, r) = TPoint2{gx + dx, gy + dy};
        }
}

bool CornersFinite(const CTransform& t) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(t.GetCorner(i)->x) || !std::isfinite(t.GetCorner(i)->y)) return false;
    return true;
}

bool MeshFinite(const CTransform& t) {
    for (int r = 0; r < t.GetMeshRows(); ++r)
        for (int c = 0; c < t.GetMeshColumns(); ++c)
            if (!std::isfinite(t.GetMeshPoint(c, r)->x) || !std::isfinite(t.GetMeshPoint(c, r)->y))
                return false;
    return true;
}

// The draw into a copy with multithreading on must give the serial pixels. An empty source
// draws nothing and is no failure.
template <class Tile, class Draw>
void SerialThenThreaded(const TScene& scene, const Tile& src, Tile& dst, bool mustRefuse,
                        Draw draw) {
    // Both runs must start from the same pixels, so the copy is taken before the serial draw
    // changes dst. The draw callback may be called twice and must do the same work each time.
    const auto before = Snapshot(dst);
    Tile copy;
    if (scene.threads) FUZZ_CHECK(copy.CopyFrom(dst));
    SetMultiThreaded(false);
    const bool ok = draw(dst);
    // The flag works one way: when it is set the draw has to refuse, but when it is clear a
    // refusal is still accepted. A refusal must leave the pixels alone only in the first case;
    // callers wanting more check it themselves.
    if (mustRefuse) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(Snapshot(dst) == before);
    }
    // Callers leave an empty source out of mustRefuse, since this line demands success for it and
    // the two demands would clash.
    if (src.width <= 0 || src.height <= 0) FUZZ_CHECK(ok && Snapshot(dst) == before);
    if (!scene.threads) return;
    SetMultiThreaded(true);
    // The setting is global, so it goes back to off at once and later serial draws are not
    // affected. The threaded run has to agree with the serial one in its result as well as its
    // pixels, even where both refuse.
    const bool okThreaded = draw(copy);
    SetMultiThreaded(false);
    FUZZ_CHECK(okThreaded == ok);
    FUZZ_CHECK(Snapshot(copy) == Snapshot(dst));
}

// The order of reads is fixed: source, destination, plotter, then the operation with its own
// numbers. Sizes start at 0, so empty images reach the draws too.
template <class Tile>
void RunDraws(TFuzzInput& in) {
    using O = Ops<Tile>;
    TScene scene;
    Tile src(in.Range(0, 150), in.Range(0, 150));
    Fill(src, in);
    Tile dst(in.Range(0, 260), in.Range(0, 260));
    Fill(dst, in);
    ReadPlotter(in, scene);
    const CImageTile8* mask = scene.useMask ? &scene.mask : nullptr;

    // The value 5 has no case of its own and goes to the mesh draw in the default branch.
    const int op = in.Range(0, 6);
    switch (op) {
        case 0: {
            TQuadPoints quad;
            ReadQuad(in, quad, src.width, src.height);
            TMapClip cuts;  // a 3 x 3 grid of pieces at these lines
            cuts.x0 = in.Range(-10, 270);
            cuts.x1 = in.Range(-10, 270);
            cuts.y0 = in.Range(-10, 270);
            cuts.y1 = in.Range(-10, 270);
            // The implication runs one way: a mappable quad must be finite, but a finite one may
            // still be turned down, for instance for lying past the limit.
            const bool mappable = IsQuadMappable(quad);
            FUZZ_CHECK(!mappable || QuadFinite(quad));
            // Three images start from the same pixels: dst gets the fast rows, slow the samplers
            // and pieces the nine clipped draws.
            Tile slow, pieces;
            FUZZ_CHECK(slow.CopyFrom(dst) && pieces.CopyFrom(dst));
            const auto before = Snapshot(dst);
            SetQuadMapperFastPaths(true);
            const bool ok = O::Map(scene.plotter, dst, src, mask, quad);
            // This prediction is exact in both directions. The source size is not part of it, so a
            // good quad over an empty source must still report success.
            FUZZ_CHECK(ok == (mappable && quad.count >= 3));
            if (!ok) {
                FUZZ_CHECK(Snapshot(dst) == before);
                return;
            }
            // The switch belongs to the mapper as a whole and not to one draw, so it is turned on
            // again before the pieces are drawn and before the next input runs.
            SetQuadMapperFastPaths(false);
            FUZZ_CHECK(O::Map(scene.plotter, slow, src, mask, quad));
            SetQuadMapperFastPaths(true);
            FUZZ_CHECK(Snapshot(slow) == Snapshot(dst));
            // The outer lines lie at the ends of int, so the pieces cover the whole plane. Cuts of
            // 40 and -5 are sorted into min, -5, 40, max; equal cuts make the middle piece empty.
            const int xs[4] = {std::numeric_limits<int>::min(), std::min(cuts.x0, cuts.x1),
                               std::max(cuts.x0, cuts.x1), std::numeric_limits<int>::max()};
            const int ys[4] = {std::numeric_limits<int>::min(), std::min(cuts.y0, cuts.y1),
                               std::max(cuts.y0, cuts.y1), std::numeric_limits<int>::max()};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    // Neighbouring pieces share a line. A pixel there must be drawn by exactly one
                    // of them, since a translucent draw applied twice would give another colour
                    // than the whole draw. Each piece must report success, even one that meets no
                    // pixel.
                    const TMapClip clip{xs[i], ys[j], xs[i + 1], ys[j + 1]};
                    FUZZ_CHECK(DrawMappedQuadClipped(scene.plotter, pieces, src, mask, quad, clip));
                }
            FUZZ_CHECK(Snapshot(pieces) == Snapshot(dst));
            break;
        }
        case 1: {
            TQuadPoints quad;
            ReadQuad(in, quad, src.width, src.height);
            // Half the choices try -1 to 24 cells, the others one more than the maximum, which has
            // to be refused.
            const int cells = in.Bool() ? in.Range(-1, 24) : kMaxQuadGridCells + 1;
            const bool refused =
                !QuadFinite(quad) || quad.count < 4 || cells < 1 || cells > kMaxQuadGridCells;
            const auto before = Snapshot(dst);
            const bool ok = O::Grid(scene.plotter, dst, src, quad, cells);
            // Only refusals known beforehand are checked. The outcome for other quads is left
            // open.
            if (refused) {
                FUZZ_CHECK(!ok);
                FUZZ_CHECK(Snapshot(dst) == before);
            }
            break;
        }
        case 2: {
            TQuadPoints quad;
            ReadQuad(in, quad, src.width, src.height);
            // Zero steps is a valid count here, whereas the grid above needs at least one cell.
            const int steps = in.Bool() ? in.Range(-1, 5) : kMaxPerspectiveSteps + 1;
            const bool refused =
                !QuadFinite(quad) || quad.count < 4 || steps < 0 || steps > kMaxPerspectiveSteps;
            const auto before = Snapshot(dst);
            const bool ok = O::Perspective(scene.plotter, dst, src, quad, steps);
            if (refused) FUZZ_CHECK(!ok);
            // Any refusal, foreseen or not, must leave the destination as it was.
            if (!ok) FUZZ_CHECK(Snapshot(dst) == before);
            break;
        }
        case 3: {
            double a[5];
            a[0] = Number(in, -50, 300);
            a[1] = Number(in, -50, 300);
            a[2] = Number(in, -7, 7);
            a[3] = Number(in, -3, 3);
            a[4] = Number(in, -3, 3);
            const bool fx = in.Bool(), fy = in.Bool();
            bool finite = true;
            for (double v : a) finite = finite && std::isfinite(v);
            // One quad: a refusal draws nothing at all.
            const auto before = Snapshot(dst);
            bool ok = true;
            // An empty source counts as success even with non-finite numbers, so it is kept out of
            // the expected refusals.
            const bool refused = !finite && src.width > 0 && src.height > 0;
            // The lambda also stores its result outside. After a threaded run it holds that run's
            // answer, which the helper has already found equal to the serial one, so the test
            // below holds for either.
            SerialThenThreaded(scene, src, dst, refused, [&](Tile& d) {
                ok = O::Rotate(scene.plotter, d, src, a, fx, fy);
                return ok;
            });
            if (!ok) FUZZ_CHECK(Snapshot(dst) == before);
            break;
        }
        case 4: {
            CTransform t;
            ReadTransform(in, t);
            const bool refused = !CornersFinite(t) && src.width > 0 && src.height > 0;
            SerialThenThreaded(scene, src, dst, refused,
                               [&](Tile& d) { return O::Distort(scene.plotter, d, src, t); });
            break;
        }
        case 6: {
            // Tile jobs of several quads against the same quads drawn in order on this thread.
            Tile serial;
            // The copy is taken before any job runs, and receives the accepted quads one after
            // another.
            FUZZ_CHECK(serial.CopyFrom(dst));
            CTransformRender render;
            O::Init(render, dst);
            const int jobs = in.Range(0, 4);
            for (int j = 0; j < jobs; ++j) {
                TQuadPoints quad;
                // The quad goes out of scope before render.Run, so a job must not go on relying on
                // it. The source, the scene and dst live until the end of the case.
                ReadQuad(in, quad, src.width, src.height);
                TTransformJob* job = render.AddJob();
                FUZZ_CHECK(job != nullptr);
                // One job in eight is left without setup, and RunJob must then turn it down. The
                // quad is read in both cases.
                const bool setUp = in.Range(0, 7) != 0;
                if (setUp) O::Setup(render, job, scene.plotter, quad, src);
                const bool accepted = render.RunJob(job);
                FUZZ_CHECK(accepted == (setUp && quad.count >= 3 && IsQuadMappable(quad)));
                // Overlapping quads blend, so their order shows in the pixels: the jobs must come
                // out as if drawn in the order they were added. Refused jobs are skipped here and
                // must leave no trace in dst.
                if (accepted) FUZZ_CHECK(O::Map(scene.plotter, serial, src, nullptr, quad));
            }
            SetMultiThreaded(scene.threads);
            // Running must succeed with no jobs at all, and no tile may still be marked busy
            // afterwards.
            FUZZ_CHECK(render.Run(nullptr));
            SetMultiThreaded(false);
            FUZZ_CHECK(render.CountBusyTiles() == 0);
            FUZZ_CHECK(Snapshot(serial) == Snapshot(dst));
            break;
        }
        default: {
            CTransform t;
            ReadTransform(in, t);
            const int k = in.Bool() ? in.Range(-1, 10) : kMaxMeshSubdivisions + in.Range(1, 2);
            // A mesh of one row or column has no cells: nothing to draw and nothing to refuse.
            const bool cells = t.GetMeshColumns() >= 2 && t.GetMeshRows() >= 2;
            // A bad subdivision count is refused even for a mesh without cells, while a non-finite
            // node matters only when there are cells. A 1 x 5 mesh with a NaN node and k = 3 is
            // not expected to fail; with k = 0 it is.
            const bool refused = (k < 1 || k > kMaxMeshSubdivisions || (cells && !MeshFinite(t))) &&
                                 src.width > 0 && src.height > 0;
            SerialThenThreaded(scene, src, dst, refused,
                               [&](Tile& d) { return O::Mesh(scene.plotter, d, src, t, k); });
            break;
        }
    }
}

// Looks only at quads from the given index on, so that those placed in the list beforehand are not
// judged. Each new quad must have all four points.
bool ListFinite(const TQuadList& list, size_t from) {
    for (size_t i = from; i < list.size(); ++i) {
        if (list[i].count != 4) return false;
        for (int j = 0; j < 4; ++j)
            if (!Finite(list[i].points[j])) return false;
    }
    return true;
}

// The cutters and helpers without drawing.
void RunCutters(TFuzzInput& in) {
    TQuadPoints quad;
    ReadQuad(in, quad, 100, 100);
    TQuadList list(in.Range(0, 2));  // a list that already holds quads keeps them
    const size_t kept = list.size();

    const int cells = in.Range(-1, 40);
    if (SubdivideQuadBilinear(cells, quad, list)) {
        // With 4 cells, 16 quads are added behind the ones already there.
        FUZZ_CHECK(list.size() == kept + size_t(cells) * size_t(cells));
        FUZZ_CHECK(ListFinite(list, kept));
    } else {
        FUZZ_CHECK(list.size() == kept);
    }
    list.resize(kept);
    // Columns and rows outside the grid are passed on purpose. The call has to cope with them, but
    // its result is checked only for a full finite quad and indices within 0 to cells.
    const int column = in.Range(-3, 50), row = in.Range(-3, 50);
    const TQuadPoint p = InterpolateQuad(cells, quad, column, row);
    if (QuadFinite(quad) && quad.count == 4 && cells >= 1 && column >= 0 && column <= cells &&
        row >= 0 && row <= cells) {
        // A point of the bilinear patch is a weighted mean of the corners: within their box.
        double lo[4], hi[4];
        for (int k = 0; k < 4; ++k) {
            const TQuadPoint& q = quad.points[k];
            const double v[4] = {q.x, q.y, q.u, q.v};
            for (int j = 0; j < 4; ++j) {
                lo[j] = k == 0 ? v[j] : std::min(lo[j], v[j]);
                hi[j] = k == 0 ? v[j] : std::max(hi[j], v[j]);
            }
        }
        const double got[4] = {p.x, p.y, p.u, p.v};
        for (int j = 0; j < 4; ++j) {
            // Components with corners beyond 1e150 are left unchecked. For the rest the slack
            // allows for rounding in proportion to size: bounds of 0 and 100 allow 1e-10.
            if (std::fabs(lo[j]) > 1e150 || std::fabs(hi[j]) > 1e150) continue;
            const double slack = (std::fabs(lo[j]) + std::fabs(hi[j])) * 1e-12;
            FUZZ_CHECK(got[j] >= lo[j] - slack && got[j] <= hi[j] + slack);
        }
    }

    const bool convex = IsQuadConvex(quad);
    const int steps = in.Range(-1, 6);
    if (SubdivideQuadPerspective(steps, quad, list)) {
        // Success proves a convex quad, but a convex one may still be refused. The steps are
        // checked before the next line, where a negative shift count would be undefined.
        FUZZ_CHECK(convex && steps >= 0);
        // Each step splits a quad into four, so 3 steps add 64 quads.
        FUZZ_CHECK(list.size() == kept + (size_t(1) << (2 * steps)));
        FUZZ_CHECK(ListFinite(list, kept));
    } else {
        FUZZ_CHECK(list.size() == kept);
    }

    TPoint2 c[4];
    for (TPoint2& q : c) q = TPoint2{Number(in, -100, 400), Number(in, -100, 400)};
    TPerspectiveMidpoints mid;
    // The midpoints are not checked; the call is made for its arithmetic on extreme corners.
    PerspectiveMidpoints(c[0], c[1], c[2], c[3], mid);

    TSegment a, b;
    a.x1 = Number(in, -100, 100);
    a.y1 = Number(in, -100, 100);
    a.x2 = Number(in, -100, 100);
    a.y2 = Number(in, -100, 100);
    b.x1 = Number(in, -100, 100);
    b.y1 = Number(in, -100, 100);
    b.x2 = Number(in, -100, 100);
    b.y2 = Number(in, -100, 100);
    const bool parallel = SegmentsParallel(a, b);
    FUZZ_CHECK(parallel == SegmentsParallel(b, a));
    // Taken before snapping, which changes the segments. One that counted as vertical must then
    // have exactly equal x values.
    const bool va = IsSegmentVertical(a), vb = IsSegmentVertical(b);
    SnapVerticalSegments(a, b);
    if (va) FUZZ_CHECK(a.x1 == a.x2);
    if (vb) FUZZ_CHECK(b.x1 == b.x2);

    CTransform t;
    ReadTransform(in, t);
    const int w = in.Bool() ? in.Range(-5, 300) : in.I32();
    const int h = in.Bool() ? in.Range(-5, 300) : in.I32();
    TMeshArray mesh;
    BuildMeshArray(t, w, h, mesh);
    // An empty array stands for a refusal and passes. Otherwise only u and v must be finite, as x
    // and y may carry non-finite nodes over from the transform.
    if (!mesh.empty()) {
        FUZZ_CHECK(mesh.size() == size_t(t.GetMeshRows()));
        for (const auto& r : mesh) FUZZ_CHECK(r.size() == size_t(t.GetMeshColumns()));
        for (const auto& r : mesh)
            for (const TQuadPoint& n : r) FUZZ_CHECK(std::isfinite(n.u) && std::isfinite(n.v));
    }
    const int ec = in.Bool() ? in.Range(-3, 10) : in.I32();
    const int er = in.Bool() ? in.Range(-3, 10) : in.I32();
    GetMeshNodeExtrapolated(mesh, ec, er);

    const int k = in.Bool() ? in.Range(-1, 12) : kMaxMeshSubdivisions + 1;
    // The single point at 7 is a marker: a refused patch must leave the grid in just this state.
    TPatchGrid grid(1, std::vector<TPoint2>(1, TPoint2{7, 7}));
    const int pc = in.Range(-2, 8), pr = in.Range(-2, 8);
    if (EvaluateMeshPatch(k, grid, mesh, pc, pr)) {
        FUZZ_CHECK(k >= 1 && k <= kMaxMeshSubdivisions && !mesh.empty());
        // A patch of k cells a side has k + 1 points a side, so k = 4 gives 5 x 5.
        FUZZ_CHECK(grid.size() == size_t(k) + 1);
        for (const auto& r : grid) FUZZ_CHECK(r.size() == size_t(k) + 1);
        TQuadList cellQuads;
        BuildMeshCellQuads(k, grid, mesh, pc, pr, cellQuads);
    } else {
        FUZZ_CHECK(grid.size() == 1 && grid[0].size() == 1 && grid[0][0].x == 7);
    }

    // Unlike the two cutters above, this one replaces what the list held. The old quads must be
    // gone on success and on refusal alike, so no kept count appears in the checks.
    TQuadList split(in.Range(0, 2));
    if (SplitMeshCells(k, mesh, split)) {
        // The outer size is tested first because mesh[0] does not exist in an empty mesh. Nodes of
        // 4 x 3 make 6 cells, and k = 2 turns them into 24 quads.
        if (mesh.size() >= 2 && mesh[0].size() >= 2) {
            const size_t cellsInMesh = (mesh.size() - 1) * (mesh[0].size() - 1);
            FUZZ_CHECK(split.size() == cellsInMesh * size_t(k) * size_t(k));
        } else {
            FUZZ_CHECK(split.empty());
        }
        FUZZ_CHECK(ListFinite(split, 0));
    } else {
        FUZZ_CHECK(split.empty());
    }
}

// The point store and the edge filler.
void RunPoints(TFuzzInput& in) {
    TQuadPoints quad;
    ReadQuad(in, quad, 50, 50);
    const int i = in.Bool() ? in.Range(-2, 6) : in.I32();
    // Starting from 1 shows that the zeros for a bad index were really written.
    double x = 1, y = 1;
    quad.GetXY(x, y, i);
    if (i < 0 || i > 3) FUZZ_CHECK(x == 0 && y == 0);
    // All four slots can be reached whatever the count is, so a quad of two points still hands out
    // slot 3.
    FUZZ_CHECK((quad.PointAt(i) != nullptr) == (i >= 0 && i <= 3));
    TQuadPoint copy;
    quad.CopyPoint(copy, i);
    const TQuadPoints before = quad;
    quad.MirrorH();
    quad.MirrorH();
    quad.MirrorV();
    quad.MirrorV();
    // Bytes are compared because NaN is not equal to itself. Mirroring twice must give back the
    // exact bits, not just close values.
    FUZZ_CHECK(std::memcmp(&before, &quad, sizeof quad) == 0);
    const double scale = Number(in, -4, 4), dx = Number(in, -100, 100), dy = Number(in, -100, 100);
    quad.OffsetAndScale(scale, dx, dy);
    Length2(TPoint2{Number(in, -1e3, 1e3), Number(in, -1e3, 1e3)});

    CQuadFiller filler;
    const int edges = in.Range(0, 5);
    for (int e = 0; e < edges; ++e) {
        // Indices -1 and 4 make PointAt return null, so AddEdge is also tried with missing points
        // and must refuse them.
        const int a = in.Range(-1, 4), b = in.Range(-1, 4);
        const bool added = filler.AddEdge(quad.PointAt(a), quad.PointAt(b));
        FUZZ_CHECK(!added || (quad.PointAt(a) && quad.PointAt(b)));
    }
    FUZZ_CHECK(filler.count <= 4);
    const int rowsToTry = in.Range(0, 8);
    for (int r = 0; r < rowsToTry; ++r) {
        // Edges that were never added and heights far outside them are asked for as well. The
        // results are dropped; only the call itself is tried.
        const int e = in.Range(-1, 4);
        const double yy = Number(in, -100, 400);
        double ex = 0, eu = 0, ev = 0;
        filler.Interpolate(e, yy, ex, eu, ev);
    }
}

}  // namespace

// Values 0 to 4 pick a depth, 5 the cutters and 6 the point store. Threading is a global setting,
// so it is turned off before the choice for reproducible serial draws and on again at the end,
// also after RunDraws returns early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    SetMultiThreaded(false);
    switch (in.Range(0, 6)) {
        case 0:
            RunDraws<CImageTile1>(in);
            break;
        case 1:
            RunDraws<CImageTile8>(in);
            break;
        case 2:
            RunDraws<CImageTile16>(in);
            break;
        case 3:
            RunDraws<CImageTile32>(in);
            break;
        case 4:
            RunDraws<CImageTile64>(in);
            break;
        case 5:
            RunCutters(in);
            break;
        default:
            RunPoints(in);
            break;
    }
    SetMultiThreaded(true);
    return 0;
}
