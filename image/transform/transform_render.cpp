/*
 * Draws transformed images by turning a distort, mesh or rotation into source-mapped quads and
 * sending them to the quad mapper of the tile's depth. With multithreading off, the quads are
 * drawn one after another on the calling thread. With it on, they become jobs in a
 * CTransformRender, which must be used in the order Init, AddJob, SetupJob, RunJob, Run. RunJob
 * only notes which destination tiles a quad may touch; Run then sorts those notes by tile, makes
 * the tiles and lets workers draw them, one worker to a tile. The destination and sources are held
 * as untyped pointers, and the job kind is what restores their type.
 */
#include "image/transform/transform_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <type_traits>

#include "base/system/parallel.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"
#include "image/transform/quad_subdivide.h"
#include "image/transform/transform.h"

namespace neet {

// The plotter and quad are held by value, but the source is only pointed to, so it must outlive
// the Run that draws the job. Its real type is the tile class that kind stands for; a mismatch
// would make the casts in DrawOneJob and HasNothingToDraw invalid.
struct TTransformJob {
    int kind = 0;
    CQuadPlotter plotter;
    TQuadPoints quad;
    const void* source = nullptr;
};

namespace {

// Must equal the tile size in the destination's type (the 128 of CImageTile), since tile numbers
// and clip rectangles are computed from it.
constexpr int kTile = 128;

// One quad drawn on this thread by the mapper of the tile's depth.
template <class Tile>
bool DrawQuad(const CQuadPlotter& p, Tile& dst, const Tile& src, const TQuadPoints& q) {
    constexpr int bits = Tile::kBitsPerPixel;
    // The branches are constexpr so that only the mapper matching Tile is compiled; the other
    // calls would not accept these argument types.
    if constexpr (bits == 1)
        return DrawMappedQuad1(p, dst, src, nullptr, q);
    else if constexpr (bits == 8)
        return DrawMappedQuad8(p, dst, src, nullptr, q);
    else if constexpr (bits == 16)
        return DrawMappedQuad16(p, dst, src, nullptr, q);
    else if constexpr (bits == 32)
        return DrawMappedQuad32(p, dst, src, nullptr, q);
    else
        return DrawMappedQuad64(p, dst, src, nullptr, q);
}

// Calls f with a null pointer of the tile class of a job kind; nothing for a kind that names no
// depth.
template <class F>
void WithKindTile(int kind, F f) {
    // The null pointer carries nothing but a type: callers take Tile from it with decltype and
    // must not dereference it.
    switch (kind) {
        case kTransformJob1:
            return f(static_cast<CImageTile1*>(nullptr));
        case kTransformJob8:
            return f(static_cast<CImageTile8*>(nullptr));
        case kTransformJob16:
            return f(static_cast<CImageTile16*>(nullptr));
        case kTransformJob32:
            return f(static_cast<CImageTile32*>(nullptr));
        case kTransformJob64:
            return f(static_cast<CImageTile64*>(nullptr));
        default:
            return;
    }
}

// The casts hold because RunJob registers only jobs whose kind equals that of the bound
// destination.
template <class Tile>
bool DrawOneJob(const TTransformJob& job, void* dst, const TMapClip& clip) {
    return DrawMappedQuadClipped(job.plotter, *static_cast<Tile*>(dst),
                                 *static_cast<const Tile*>(job.source), nullptr, job.quad, clip);
}

// Every quad of the list as one tile job each, in list order. False when cancelled or when a
// quad was refused (the others are drawn).
template <class Tile>
bool RunQuadJobs(const CQuadPlotter& plotter, Tile& dst, const Tile& src, const TQuadList& quads,
                 TProgressFunc progress) {
    CTransformRender render;
    render.Init(dst);
    bool all = true;
    for (const TQuadPoints& q : quads) {
        TTransformJob* job = render.AddJob();
        // Nothing has been drawn at this point, as drawing starts only in Run.
        if (!job) return false;
        render.SetupJob(job, plotter, q, src);
        // RunJob stands before && so that it is still called after an earlier quad was refused;
        // the other way round, one refusal would drop all later quads.
        all = render.RunJob(job) && all;
    }
    // Run comes first for the same reason: a refused quad must not stop the accepted ones from
    // being drawn.
    return render.Run(progress) && all;
}

// False when a quad was refused (the others are drawn).
template <class Tile>
bool DrawQuads(const CQuadPlotter& plotter, Tile& dst, const Tile& src, const TQuadList& quads) {
    bool all = true;
    // The draw call stands on the left of && so that a refusal does not skip the remaining quads.
    for (const TQuadPoints& q : quads) all = DrawQuad(plotter, dst, src, q) && all;
    return all;
}

// Returns false with nothing drawn when the grid cannot be cut, but after drawing the accepted
// cells when only some are refused.
template <class Tile>
bool DrawGrid(const CQuadPlotter& plotter, Tile& dst, const Tile& src, const TQuadPoints& quad,
              int cells) {
    TQuadList quads;
    if (!SubdivideQuadBilinear(cells, quad, quads)) return false;
    return DrawQuads(plotter, dst, src, quads);
}

template <class Tile>
bool DrawPerspective(const CQuadPlotter& plotter, Tile& dst, const Tile& src,
                     const TQuadPoints& quad, int steps) {
    TQuadList quads;
    if (!SubdivideQuadPerspective(steps, quad, quads)) return false;
    return DrawQuads(plotter, dst, src, quads);
}

constexpr int kPerspectiveSteps = 6;

template <class Tile>
bool RenderDistortT(const CQuadPlotter& plotter, Tile& dst, const Tile& src,
                    const CTransform& transform, TProgressFunc progress) {
    const bool threaded = IsMultiThreaded();
    // Tested before the quad is checked, so an empty source succeeds even if the transform's
    // corners could not be mapped.
    if (src.width <= 0 || src.height <= 0) return true;
    TQuadPoints quad;
    MakeTransformQuad(quad, transform, src.width, src.height);
    if (!IsQuadMappable(quad)) return false;
    const int w = src.width, h = src.height;
    // Cells per side: one for each 64 pixels of the longer side, but at least 10 and at most
    // kMaxQuadGridCells. A 1920 x 1080 source gives max(10, 30, 16) = 30, if the cap allows it; a
    // 300 x 200 one gives 10.
    const int cells = std::min(std::max({10, w / 64, h / 64}), kMaxQuadGridCells);
    if (!threaded) {
        if (transform.perspective && DrawPerspective(plotter, dst, src, quad, kPerspectiveSteps))
            return true;
        return DrawGrid(plotter, dst, src, quad, cells);
    }
    TQuadList quads;
    if (!transform.perspective || !SubdivideQuadPerspective(kPerspectiveSteps, quad, quads)) {
        // Drops anything a failed perspective cut may have left in the list, so that it is not
        // drawn along with the bilinear grid.
        quads.clear();
        if (!SubdivideQuadBilinear(cells, quad, quads)) return false;
    }
    return RunQuadJobs(plotter, dst, src, quads, progress);
}

// The list order matters where mesh cells overlap: later quads are drawn over earlier ones, in the
// serial loop and also within each tile of the threaded path.
template <class Tile>
bool RenderMeshT(const CQuadPlotter& plotter, Tile& dst, const Tile& src,
                 const CTransform& transform, int subdivisions, TProgressFunc progress) {
    const bool threaded = IsMultiThreaded();
    if (src.width <= 0 || src.height <= 0) return true;
    TMeshArray mesh;
    BuildMeshArray(transform, src.width, src.height, mesh);
    TQuadList quads;
    if (!SplitMeshCells(subdivisions, mesh, quads)) return false;
    if (!threaded) return DrawQuads(plotter, dst, src, quads);
    return RunQuadJobs(plotter, dst, src, quads, progress);
}

// Maps the whole source with a single quad. Each corner is taken as an offset from the source's
// centre, scaled, rotated by the angle in radians and moved to (cx, cy). For a 100 x 50 source at
// (200, 100), scale 1 and a quarter turn (c = 0, s = 1), the top-left offset (-50, -25) lands at
// (200 + 25, 100 - 50) = (225, 50).
template <class Tile>
bool RenderRotatedT(const CQuadPlotter& plotter, Tile& dst, const Tile& src, double cx, double cy,
                    double angle, double sx, double sy, bool flipX, bool flipY,
                    TProgressFunc progress) {
    const bool threaded = IsMultiThreaded();
    if (src.width <= 0 || src.height <= 0) return true;
    const double w = src.width, h = src.height;
    const double c = std::cos(angle), s = std::sin(angle);
    const double ox[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const double oy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    // A flip swaps the source coordinates and leaves the destination corners where they are. With
    // flipX and w = 100, the left corners read u = 100 and the right ones u = 0.
    const double u0 = flipX ? w : 0.0, u1 = flipX ? 0.0 : w;
    const double v0 = flipY ? h : 0.0, v1 = flipY ? 0.0 : h;
    const double us[4] = {u0, u1, u1, u0};
    const double vs[4] = {v0, v0, v1, v1};
    TQuadPoints quad;
    for (int i = 0; i < 4; ++i) {
        quad.AddPoint(cx + sx * ox[i] * c - sy * oy[i] * s, cy + sy * oy[i] * c + sx * ox[i] * s,
                      us[i], vs[i]);
    }
    if (!IsQuadMappable(quad)) return false;
    if (!threaded) return DrawQuad(plotter, dst, src, quad);
    return RunQuadJobs(plotter, dst, src, TQuadList{quad}, progress);
}

}  // namespace

// --- Job lists ---------------------------------------------------------------------------------

struct CTransformRender::TTarget {
    // One tile's share of the work: the half-open range [begin, end) of the sorted registrations_.
    // The indexes are valid only until that vector is sorted again or cleared.
    const CTransformRender* self = nullptr;
    size_t begin = 0;  // registrations of one tile
    size_t end = 0;
    int tile = 0;
};

// One batch of tiles shared by its runners. The counter next is the only member that changes while
// they work, so it alone is atomic.
struct CTransformRender::TTileQueue {
    const TTarget* targets = nullptr;
    int64_t count = 0;
    std::atomic<int64_t> next{0};
};

CTransformRender::CTransformRender() = default;
// Defined here, where TTransformJob is complete, because destroying the unique_ptrs in jobs_ needs
// the full type and the header only declares it.
CTransformRender::~CTransformRender() = default;

void CTransformRender::Bind(int kind, void* dst, int width, int height) {
    kind_ = kind;
    dst_ = dst;
    // Rounded up so that a partly filled last tile counts: a width of 300 gives (300 + 127) / 128
    // = 3 columns. A size of zero or less gives 0, which makes RunJob register nothing, so the
    // divisions by columns_ are never reached.
    columns_ = width > 0 ? (width + kTile - 1) / kTile : 0;
    rows_ = height > 0 ? (height + kTile - 1) / kTile : 0;
    // Registrations point into jobs_, so both lists are emptied together; job pointers from an
    // earlier binding are invalid from here on.
    registrations_.clear();
    jobs_.clear();
}

TTransformJob* CTransformRender::AddJob() {
    TTransformJob* job = new (std::nothrow) TTransformJob();
    if (job) jobs_.emplace_back(job);
    return job;
}

// Registrations refer to the job itself, not to a copy. Changing a job between RunJob and Run
// would draw the new quad in the tiles chosen for the old one.
void CTransformRender::Setup(TTransformJob* job, int kind, const CQuadPlotter& plotter,
                             const TQuadPoints& quad, const void* source) {
    if (!job) return;
    job->kind = kind;
    job->plotter = plotter;
    job->quad = quad;
    job->source = source;
}

namespace {

bool HasNothingToDraw(int kind, const void* source) {
    // Stays true for a kind that names no depth, since WithKindTile then does not call the lambda;
    // such a source is never read.
    bool empty = true;
    WithKindTile(kind, [&](auto* tag) {
        using Tile = std::remove_pointer_t<decltype(tag)>;
        const Tile& src = *static_cast<const Tile*>(source);
        empty = src.width <= 0 || src.height <= 0;
    });
    return empty;
}

}  // namespace

bool CTransformRender::RunJob(TTransformJob* job) {
    // The kind test protects the untyped casts that follow, here and later in the workers.
    if (!job || !dst_ || job->kind != kind_ || !job->source) return false;
    const TQuadPoints& q = job->quad;
    if (q.count < 3 || q.count > 4 || !IsQuadMappable(q)) return false;
    // An empty source or destination draws nothing: no tile is made for it.
    if (columns_ == 0 || rows_ == 0 || HasNothingToDraw(kind_, job->source)) return true;
    double x0 = q.points[0].x, y0 = q.points[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < q.count; ++i) {
        x0 = std::min(x0, q.points[i].x);
        x1 = std::max(x1, q.points[i].x);
        y0 = std::min(y0, q.points[i].y);
        y1 = std::max(y1, q.points[i].y);
    }
    // The bounds grown by a pixel, in tiles, held to the grid before any conversion to int.
    auto toTile = [](double v, int count) {
        // The range reaches one past the grid on both sides, so a quad wholly off the image gives
        // an empty tile range. With 3 columns, one far to the left gives c1 = -1 below c0 = 0, and
        // one far to the right gives c0 = 3 above c1 = 2.
        const double t = std::floor(v / kTile);
        return static_cast<int>(std::clamp(t, -1.0, static_cast<double>(count)));
    };
    const int c0 = std::max(toTile(x0 - 1, columns_), 0);
    const int c1 = std::min(toTile(x1 + 1, columns_), columns_ - 1);
    const int r0 = std::max(toTile(y0 - 1, rows_), 0);
    const int r1 = std::min(toTile(y1 + 1, rows_), rows_ - 1);
    // A convex quad also leaves out the tiles of its bounds that lie wholly outside one of its
    // edges (by more than the pixel of margin), such as the corners of a rotated image's bounds:
    // no pixel is drawn there, so no tile need be made.
    const bool convex = q.count == 4 && IsQuadConvex(q);
    // Twice the signed area; only its sign is used, to tell which side of the edges is inside.
    // Corners running (0, 0), (10, 0), (10, 10), (0, 10) give +200, and the reverse order gives
    // -200.
    double area = 0;
    for (int i = 0; i < q.count; ++i) {
        const TQuadPoint &a = q.points[i], &b = q.points[(i + 1) % q.count];
        area += a.x * b.y - b.x * a.y;
    }
    // True when all four corners of the grown tile lie strictly outside one edge. For the diamond
    // (512, 0), (1024, 512), (512, 1024), (0, 512), the last edge gives side = 512 * (x + y -
    // 512). Tile (0, 0) reaches at most (129, 129), where that is 512 * -254, so the tile is left
    // out. A corner exactly on the edge gives 0 and keeps the tile. The loops assume four corners,
    // which holds because this is called only when convex is true.
    auto outside = [&](int c, int r) {
        const double tx[2] = {c * double(kTile) - 1, (c + 1) * double(kTile) + 1};
        const double ty[2] = {r * double(kTile) - 1, (r + 1) * double(kTile) + 1};
        for (int i = 0; i < 4; ++i) {
            const TQuadPoint &a = q.points[i], &b = q.points[(i + 1) % 4];
            bool allOut = true;
            for (int k = 0; k < 4 && allOut; ++k) {
                const double side =
                    (b.x - a.x) * (ty[k / 2] - a.y) - (b.y - a.y) * (tx[k % 2] - a.x);
                allOut = area > 0 ? side < 0 : side > 0;
            }
            if (allOut) return true;
        }
        return false;
    };
    // Tiles are numbered row by row, and Run and RunTile undo this with % and /. With 3 columns,
    // tile (2, 1) is 2 + 1 * 3 = 5.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!convex || !outside(c, r)) registrations_.push_back({c + r * columns_, job});
    return true;
}

// Counts distinct tile numbers in a sorted copy, leaving the registration order alone. Useful only
// before Run, which empties the list.
int CTransformRender::CountBusyTiles() const {
    std::vector<int> tiles;
    tiles.reserve(registrations_.size());
    for (const TRegistration& reg : registrations_) tiles.push_back(reg.tile);
    std::sort(tiles.begin(), tiles.end());
    return static_cast<int>(std::unique(tiles.begin(), tiles.end()) - tiles.begin());
}

void CTransformRender::RunTile(const TTarget& target) const {
    const CTransformRender& self = *this;
    const int col = target.tile % self.columns_, row = target.tile / self.columns_;
    // Confines every job to this tile, so that workers on different tiles do not write the same
    // pixels. Tile 5 of a 3-column grid gives the rectangle from (256, 128) to (384, 256).
    const TMapClip clip{col * kTile, row * kTile, (col + 1) * kTile, (row + 1) * kTile};
    WithKindTile(self.kind_, [&](auto* tag) {
        using Tile = std::remove_pointer_t<decltype(tag)>;
        for (size_t i = target.begin; i < target.end; ++i)
            DrawOneJob<Tile>(*self.registrations_[i].job, self.dst_, clip);
    });
}

// Sorts the registrations, turns each run of equal tile numbers into one target, makes the tiles,
// then draws the targets batch by batch. registrations_ must stay unchanged while workers run, as
// they read it through the targets' index ranges.
bool CTransformRender::Run(TProgressFunc progress) {
    // Each tile's jobs keep the order they were registered in.
    std::stable_sort(
        registrations_.begin(), registrations_.end(),
        [](const TRegistration& a, const TRegistration& b) { return a.tile < b.tile; });
    std::vector<TTarget> targets;
    for (size_t i = 0; i < registrations_.size();) {
        size_t j = i + 1;
        while (j < registrations_.size() && registrations_[j].tile == registrations_[i].tile) ++j;
        const int tile = registrations_[i].tile;
        // Workers must never allocate: a tile that cannot be had now is left out.
        bool made = false;
        WithKindTile(kind_, [&](auto* tag) {
            using Tile = std::remove_pointer_t<decltype(tag)>;
            made = static_cast<Tile*>(dst_)->GetTile(tile % columns_, tile / columns_) != nullptr;
        });
        if (made) targets.push_back({this, i, j, tile});
        i = j;
    }
    // Runners take the next tile off a shared list, so a thread held up elsewhere leaves its
    // tiles to the others; the list goes in batches with progress reports between them.
    const int threads = GetThreadCount(0);
    // With 8 threads a batch is 512 tiles, so 1300 targets make (1300 + 511) / 512 = 3 batches,
    // the last of 276. With no targets there are no batches, the callback is not reached and the
    // result is true.
    const size_t batch = static_cast<size_t>(threads) * 64;
    const int batches = static_cast<int>((targets.size() + batch - 1) / batch);
    bool cancelled = false;
    for (int b = 0; b < batches && !cancelled; ++b) {
        TTileQueue queue;
        queue.targets = targets.data() + static_cast<size_t>(b) * batch;
        queue.count =
            static_cast<int64_t>(std::min(batch, targets.size() - static_cast<size_t>(b) * batch));
        // One item per runner, all pointing at the same queue, and no more runners than tiles. The
        // queue is local to this pass of the loop, so the runners must be finished with it when
        // run.Run returns.
        std::vector<void*> items(std::min<size_t>(threads, queue.count), &queue);
        TParallelFunc run(&CTransformRender::RunQueue);
        run.Run(items);
        // Cancelling takes effect between batches: tiles already drawn stay drawn. A cancel
        // reported after the last batch still makes the result false.
        cancelled = !ReportProgress(progress, b, batches);
    }
    // Only the registrations go; the jobs stay owned until the next Bind or the destructor, so
    // their pointers remain valid.
    registrations_.clear();
    return !cancelled;
}

void CTransformRender::RunQueue(TParallelFuncParam* param) {
    auto* queue = static_cast<TTileQueue*>(TParallelFuncParam::GetItem(param));
    // fetch_add gives every index to exactly one runner. Relaxed order is enough because the
    // counter only hands out indexes; the targets were filled in before the runners started. Each
    // runner stops on its first index at or past count, so next may end above count.
    for (int64_t i = queue->next.fetch_add(1, std::memory_order_relaxed); i < queue->count;
         i = queue->next.fetch_add(1, std::memory_order_relaxed))
        queue->targets[i].self->RunTile(queue->targets[i]);
}

// --- Entries -----------------------------------------------------------------------------------

void MakeTransformQuad(TQuadPoints& quad, const CTransform& transform, int w, int h) {
    const double us[4] = {0.0, double(w), double(w), 0.0};
    const double vs[4] = {0.0, 0.0, double(h), double(h)};
    // Cleared first so that a quad already holding points can be passed in; the flips come last,
    // once all four corners are there to be mirrored.
    quad.Clear();
    for (int i = 0; i < 4; ++i) {
        const TPoint2* p = transform.GetCorner(i);
        quad.AddPoint(p->x, p->y, us[i], vs[i]);
    }
    if (transform.GetFlipX()) quad.MirrorH();
    if (transform.GetFlipY()) quad.MirrorV();
}

// Stamps out the plain functions for one depth, which keeps the templates private to this source.
// RenderRotated is a member of CQuadPlotter, so it passes itself as the plotter.
#define NEET_TRANSFORM_ENTRIES(BITS, TILE)                                                         \
    bool DrawQuadGrid##BITS(const CQuadPlotter& plotter, TILE& dst, const TILE& src,               \
                            const TQuadPoints& quad, int cells) {                                  \
        return DrawGrid(plotter, dst, src, quad, cells);                                           \
    }                                                                                              \
    bool DrawQuadPerspective##BITS(const CQuadPlotter& plotter, TILE& dst, const TILE& src,        \
                                   const TQuadPoints& quad, int steps) {                           \
        return DrawPerspective(plotter, dst, src, quad, steps);                                    \
    }                                                                                              \
    bool RenderDistort##BITS(const CQuadPlotter& plotter, TILE& dst, const TILE& src,              \
                             const CTransform& transform, TProgressFunc progress) {                \
        return RenderDistortT(plotter, dst, src, transform, progress);                             \
    }                                                                                              \
    bool RenderMesh##BITS(const CQuadPlotter& plotter, TILE& dst, const TILE& src,                 \
                          const CTransform& transform, int subdivisions, TProgressFunc progress) { \
        return RenderMeshT(plotter, dst, src, transform, subdivisions, progress);                  \
    }                                                                                              \
    bool CQuadPlotter::RenderRotated##BITS(TILE& dst, const TILE& src, double cx, double cy,       \
                                           double angle, double sx, double sy, bool flipX,         \
                                           bool flipY, TProgressFunc progress) const {             \
        return RenderRotatedT(*this, dst, src, cx, cy, angle, sx, sy, flipX, flipY, progress);     \
    }

// Another depth would need more than a line here: a job kind, a case in WithKindTile, and branches
// in DrawQuad and in the header's JobKind, whose last branch takes any unlisted depth as 1 bit.
NEET_TRANSFORM_ENTRIES(1, CImageTile1)
NEET_TRANSFORM_ENTRIES(8, CImageTile8)
NEET_TRANSFORM_ENTRIES(16, CImageTile16)
NEET_TRANSFORM_ENTRIES(32, CImageTile32)
NEET_TRANSFORM_ENTRIES(64, CImageTile64)

#undef NEET_TRANSFORM_ENTRIES

}  // namespace neet
