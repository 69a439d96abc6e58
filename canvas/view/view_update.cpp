// The view update pipeline: a document rectangle (or the whole document) becomes view pixels
// through cached view tiles at the display level, the unrotated work image, the rotated display
// image and the overlays, presented into the screen image and queued for repaint.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/overlay/rulers.h"
#include "canvas/view/transform_footprint.h"
#include "canvas/view/view.h"
#include "canvas/view/view_bands.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_renderer.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "image/plain/image_ops.h"
#include "image/plain/rotator.h"
#include "image/spans/paint.h"
#include "image/tiles/composite_pairs.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Updates up to this many view pixels prefetch their rows; larger ones stream anyway.
constexpr int64_t kPrefetchPixels = 128 * 128;
// Screen rectangles from this many pixels are composed and cleared in bands on the pool.
constexpr int64_t kParallelComposePixels = 256 * 256;

int TruncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

// One tile to render on a worker.
struct TViewTileJob {
    int x = 0;
    int y = 0;
    int level = 0;
    double scale = 1.0;
    int slot = -1;
    CMangaViewTileCache* cache = nullptr;
    CMangaViewRenderer* renderer = nullptr;
    // A filter preview's cache with tiles still to move: the cell's own are moved right before
    // it is drawn, so it reads them from the processor's cache.
    CMangaViewLayerCache* planned = nullptr;
};

// The tiles of one frame, taken one at a time by the workers from a shared counter: a worker
// that starts late or is held up by the system takes fewer, instead of holding up the frame with
// a fixed share. Each worker draws with its own slot.
struct TViewTileQueue {
    std::vector<TViewTileJob>* jobs = nullptr;
    std::atomic<size_t> next{0};
};

void RenderTileGroup(TParallelFuncParam* param) {
    int thread = 0;
    auto* queue = static_cast<TViewTileQueue*>(GetParallelParam(param, &thread, nullptr, nullptr));
    if (!queue) return;
    const size_t count = queue->jobs->size();
    for (size_t k = queue->next.fetch_add(1); k < count; k = queue->next.fetch_add(1)) {
        TViewTileJob* job = &(*queue->jobs)[k];
        GetProfiler().Start(5);
        if (job->planned)
            job->planned->RevealCell(
                TRect(int(job->x * job->scale), int(job->y * job->scale), 128, 128));
        job->cache->RenderSlot(job->renderer, job->slot, job->x, job->y, job->level, job->scale,
                               thread);
        GetProfiler().Stop(5);
    }
}

// Renders every job on up to the thread count of workers.
void ParallelForTileGroups(std::vector<TViewTileJob>& jobs, int requested) {
    if (jobs.empty()) return;
    const int t = GetThreadCount(requested);
    const size_t workers = size_t(t) < jobs.size() ? size_t(t) : jobs.size();
    TViewTileQueue queue;
    queue.jobs = &jobs;
    // One item per worker, each the same queue: the item's thread index names its slot.
    std::vector<TViewTileQueue*> items(workers, &queue);
    TParallelFunc run(RenderTileGroup);
    run.Run(items);
}

// Asks for the cache lines of a rectangle of a large image ahead of writing it. The view's
// images are far larger than the caches, so a small update misses on every row of each; asked
// for together, the misses overlap with the tile rendering instead of stalling the copies one
// row after another.
template <int kForWrite>
void PrefetchRows(const CImage32& image, const TRect& rect) {
    const TRect r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.w <= 0 || r.h <= 0 || !image.HasPixels()) return;
    constexpr int kLineWords = 16;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint32_t* row = image.RowPtr(y);
        for (int x = r.x & ~(kLineWords - 1); x < r.x + r.w; x += kLineWords)
            __builtin_prefetch(row + x, kForWrite);
        __builtin_prefetch(row + r.x + r.w - 1, kForWrite);
    }
}

void PrefetchRect(const CImage32& image, const TRect& rect) {
    PrefetchRows<1>(image, rect);
}

// One view tile's copy into the work image: all of it, or (at scale 1 and above) the part the
// update covers, enlarged by the render scale above 1.
struct TComposePiece {
    const CImage32* tile = nullptr;
    TRect source;  // in the tile
    TRect target;  // in the work image
    bool whole = true;
};

// The copy of the tile of a cell (document pixels) to its place in the work image; area is the
// document rectangle being updated.
TComposePiece PieceOf(const CImage32& tile, const TRect& cell, const TRect& place,
                      const TRect& area, double m, double mag) {
    TComposePiece piece;
    piece.tile = &tile;
    piece.target = place;
    piece.source = TRect(0, 0, tile.width, tile.height);
    if (m >= 1.0) {
        const TRect c = TRect::Intersect(cell, area);
        if (c.w > 0 && c.h > 0 && (c.w != 128 || c.h != 128)) {
            const int cx = c.x & 127, cy = c.y & 127;
            const int k = mag <= 1 ? 1 : int(mag);
            piece.whole = false;
            piece.source = TRect(cx, cy, c.w, c.h);
            piece.target = TRect(place.x + cx * k, place.y + cy * k, c.w * k, c.h * k);
        }
    }
    return piece;
}

// Whether the composition of the visible cells writes every pixel of the work image: each cell
// has its tile, and their copies (side by side on the cell grid, never overlapping) together
// cover the image.
bool PiecesCoverWork(CMangaViewTileCache& cache, const TRect& area, double m, double mag,
                     const CImage32& work) {
    const std::vector<TRect>& cells = cache.visibleTiles;
    const std::vector<TRect>& places = cache.workRects;
    const TRect all(0, 0, work.width, work.height);
    int64_t covered = 0;
    for (size_t i = 0; i < cells.size() && i < places.size(); ++i) {
        const CImage32* tile = cache.Find(cells[i].x, cells[i].y, m);
        if (!tile) return false;
        const TRect t =
            TRect::Intersect(PieceOf(*tile, cells[i], places[i], area, m, mag).target, all);
        if (t.w > 0 && t.h > 0) covered += int64_t(t.w) * t.h;
    }
    return covered == int64_t(all.w) * all.h;
}

// Asks for the rows of the cached tiles that the update of area will copy. A frame draws all its
// tiles before its updates compose them one by one, and by then a tile drawn early has left the
// processor's cache: fetched together with the rows the copies write, the misses overlap.
void PrefetchPieceSources(CMangaViewTileCache& cache, const TRect& area, double m, double mag) {
    const std::vector<TRect>& cells = cache.visibleTiles;
    const std::vector<TRect>& places = cache.workRects;
    for (size_t i = 0; i < cells.size() && i < places.size(); ++i) {
        const CImage32* tile = cache.Find(cells[i].x, cells[i].y, m);
        if (tile) PrefetchRows<0>(*tile, PieceOf(*tile, cells[i], places[i], area, m, mag).source);
    }
}

// What every copy of one composition shares; without a painter no grid is drawn.
struct TComposeRun {
    CImage32* work = nullptr;
    CMangaViewPainter* painter = nullptr;
    TRect document;  // the document's pixels in the work image
    double mag = 1.0;
};

void ComposePieces(const TComposeRun& run, const TComposePiece* first, const TComposePiece* last) {
    CImage32& work = *run.work;
    for (const TComposePiece* p = first; p != last; ++p) {
        const TRect& t = p->target;
        const TRect& s = p->source;
        if (run.mag <= 1) {
            if (p->whole)
                Paste(work, t.x, t.y, *p->tile);
            else
                PasteRectAt(work, t.x, t.y, *p->tile, s.x, s.y, s.w, s.h);
        } else if (p->whole) {
            StretchPaste(work, t, *p->tile);
        } else {
            // The blit writes its context's position and dirty area: one per copy.
            TPaintContext32 replace;
            replace.op = kOpReplace;
            StretchBlt(work, replace, t.x, t.y, t.w, t.h, *p->tile, s.x, s.y, s.w, s.h);
        }
        if (!run.painter) continue;
        const TRect clip = TRect::Intersect(t, run.document);
        if (clip.w > 0 && clip.h > 0) run.painter->DrawGrid(work, clip);
    }
}

struct TComposeGroup {
    const TComposeRun* run = nullptr;
    const TComposePiece* first = nullptr;
    const TComposePiece* last = nullptr;
};

void ComposeGroup(TParallelFuncParam* param) {
    auto* group = static_cast<TComposeGroup*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    if (group) ComposePieces(*group->run, group->first, group->last);
}

// A whole view image set to one colour, in row bands on the pool when it is large: a full
// update clears two screen-sized images before the tiles are drawn, which one thread does in
// about a millisecond while the rest wait.
void FillView(CImage32& image, uint32_t colour) {
    FillInRowBands(image, TRect(0, 0, image.width, image.height), colour);
}

// Unturned, unscaled and unmirrored, the rotator's nearest sampling maps every display pixel to
// the work pixel at the same place: a plain copy gives the same pixels for less.
bool CopiesWorkPlainly(double angle, double residual, bool smooth, const double flips[2],
                       const CImage32& work, const CImage32& display) {
    return angle == 0 && residual == 1.0 && !smooth && flips[0] == 1.0 && flips[1] == 1.0 &&
           work.width == display.width && work.height == display.height;
}

uint32_t RandomOpaqueColour() {
    const uint32_t r = uint32_t(std::rand()) & 255, g = uint32_t(std::rand()) & 255;
    const uint32_t b = uint32_t(std::rand()) & 255;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

bool IsOffAxisAngle(double radians) {
    if (radians == 0) return false;
    const double d = RadToDeg(radians);
    for (double q : {90.0, 180.0, 270.0, 360.0})
        if (std::fabs(d - q) < 0.1) return false;
    return true;
}

int ViewBandsFor(const TRect& r) {
    if (!IsMultiThreaded() || int64_t(r.w) * r.h < kParallelComposePixels) return 1;
    return GetThreadsForItems(r.h, 128);
}

size_t TileGroupsFor(double levelPixels, size_t tiles, int threads) {
    if (levelPixels < double(kParallelTilePixels)) return std::min<size_t>(tiles, 1);
    return std::min(tiles, size_t(std::max(threads, 1)));
}

void FillInRowBands(CImage32& image, const TRect& rect, uint32_t colour) {
    const TRect r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.w <= 0 || r.h <= 0) return;
    const int n = ViewBandsFor(r);
    if (n > 1)
        ForRowBands(r, n, [&image, colour](const TRect& part) { FillTRect(image, part, colour); });
    else
        FillTRect(image, r, colour);
}

size_t DisjointPieces(const TRect* rects, size_t count, const TRect& clip, TRect* out) {
    TRect clipped[kDisjointSources];
    size_t n = 0;
    TRect bounds;
    for (size_t i = 0; i < count; ++i) {
        const TRect r = TRect::Intersect(rects[i], clip);
        if (r.w <= 0 || r.h <= 0) continue;
        bounds.Union(r);
        if (n < kDisjointSources) clipped[n] = r;
        ++n;
    }
    if (n == 0) return 0;
    if (n > kDisjointSources) {
        out[0] = bounds;
        return 1;
    }
    // Slabs between consecutive top and bottom edges: within one, the same rectangles cross
    // every row, and their column runs, merged, are the pieces.
    int edges[2 * kDisjointSources];
    for (size_t i = 0; i < n; ++i) {
        edges[2 * i] = clipped[i].y;
        edges[2 * i + 1] = clipped[i].Bottom();
    }
    std::sort(edges, edges + 2 * n);
    const size_t edgeCount = size_t(std::unique(edges, edges + 2 * n) - edges);
    size_t pieces = 0;
    for (size_t e = 0; e + 1 < edgeCount; ++e) {
        const int top = edges[e], bottom = edges[e + 1];
        std::pair<int, int> runs[kDisjointSources];
        size_t runCount = 0;
        for (size_t i = 0; i < n; ++i)
            if (clipped[i].y <= top && clipped[i].Bottom() >= bottom)
                runs[runCount++] = {clipped[i].x, clipped[i].Right()};
        std::sort(runs, runs + runCount);
        for (size_t i = 0; i < runCount;) {
            int right = runs[i].second;
            size_t j = i + 1;
            for (; j < runCount && runs[j].first <= right; ++j)
                right = std::max(right, runs[j].second);
            out[pieces++] = TRect(runs[i].first, top, right - runs[i].first, bottom - top);
            i = j;
        }
    }
    return pieces;
}

namespace {

// The bounds of the view cells to render, in document pixels scaled to their level.
TRect CellsAtLevel(const std::vector<TRect>& cells, double scale) {
    TRect bounds;
    for (const TRect& c : cells) bounds.Union(c);
    if (bounds.w <= 0 || bounds.h <= 0) return TRect();
    const int x0 = int(std::floor(bounds.x * scale)), y0 = int(std::floor(bounds.y * scale));
    const int x1 = int(std::ceil((double(bounds.x) + bounds.w) * scale));
    const int y1 = int(std::ceil((double(bounds.y) + bounds.h) * scale));
    return TRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

void CMangaView::ChooseRenderScale(double mipScale, double remainder, double zoomValue) {
    if (zoomValue > 1) {
        double s = 128;
        for (double c : {2.0, 4.0, 8.0, 16.0, 32.0, 64.0}) {
            if (c >= zoomValue) {
                s = c;
                break;
            }
        }
        renderScale = s;
        residualScale = zoomValue / s;
    } else {
        renderScale = mipScale;
        residualScale = remainder;
    }
}

void CMangaView::GetWorkImageSize(int w, int h, double residual, int& outWidth,
                                  int& outHeight) const {
    const double t = param->GetAngle();
    if (residual == 1.0 && t == 0) {
        outWidth = w;
        outHeight = h;
        return;
    }
    double ew = 0, eh = 0;
    TRect(0, 0, w + 2, h + 2).RotatedExtent(t, ew, eh);
    outWidth = TruncInt(ew / residual + 1);
    outHeight = TruncInt(eh / residual + 1);
    if (outWidth & 1) ++outWidth;
    if (outHeight & 1) ++outHeight;
}

void CMangaView::ResizeWorkImage(double residual) {
    int w = 1, h = 1;
    GetWorkImageSize(screen->width, screen->height, residual, w, h);
    work->Resize(w, h);
    AdviseLargePages(*work);
}

void CMangaView::CollectVisibleTiles(int x, int y, int w, int h, double m, double mag, double r) {
    std::vector<TRect>& listA = tileCache->visibleTiles;
    std::vector<TRect>& listB = tileCache->workRects;
    listA.clear();
    listB.clear();
    const int g = CMangaViewTileCache::SquareSide(m);
    if (g <= 0) return;
    TRect cells(x, y, w, h);
    cells.ToGridCells(g);
    const TViewFrame f = Frame();
    const double k = m * mag;
    workOriginX = TruncInt(work->width * 0.5 - f.dw * 0.5 * k + param->GetScrollX() / r);
    workOriginY = TruncInt(work->height * 0.5 - f.dh * 0.5 * k + param->GetScrollY() / r);
    const int side = TruncInt(std::ceil(mag * 128));
    for (int j = cells.y; j < cells.y + cells.h; ++j) {
        const int64_t top = int64_t(TruncInt(j * 128.0 * mag)) + workOriginY;
        if (top + side < 0 || top >= work->height) continue;
        for (int i = cells.x; i < cells.x + cells.w; ++i) {
            const int64_t left = int64_t(TruncInt(i * 128.0 * mag)) + workOriginX;
            if (left + side < 0 || left >= work->width) continue;
            listB.push_back(TRect(int(left), int(top), side, side));
            listA.push_back(TRect(i * g, j * g, g, g));
        }
    }
}

void CMangaView::FillTiles(const TViewUpdateOptions& options, double m, int level,
                           const TRect& area) {
    const std::vector<TRect>& listA = tileCache->visibleTiles;
    const size_t n = listA.size();
    if (n == 0) return;
    CProfiler& profiler = GetProfiler();
    if (IsMultiThreaded() && n >= 16) {
        CMangaViewLayerCache* planned = layerCache->HasPlanned() ? layerCache.get() : nullptr;
        std::vector<TViewTileJob> jobs;
        for (const TRect& tile : listA) {
            profiler.Start(4);
            const int slot = tileCache->Acquire(tile.x, tile.y, m);
            profiler.Stop(4);
            if (slot < 0) continue;
            profiler.Count(6);
            TViewTileJob job;
            job.x = tile.x;
            job.y = tile.y;
            job.level = level;
            job.scale = m;
            job.slot = slot;
            job.cache = tileCache.get();
            job.renderer = renderer.get();
            job.planned = planned;
            jobs.push_back(job);
        }
        ParallelForTileGroups(jobs, 0);
        return;
    }
    layerCache->Settle();
    profiler.Start(5);
    const int64_t start = GetTimeMs();
    for (const TRect& tile : listA) {
        // A cached tile redraws only its stale part: a stroke segment touches a few pixels of
        // the tiles it meets.
        const int slot = tileCache->Acquire(tile.x, tile.y, m);
        if (slot >= 0) {
            tileCache->RenderSlotWithin(renderer.get(), slot, tile.x, tile.y, level, m, area, -1);
            profiler.Count(6);
        }
        if (options.timeBudgetMs != 0 && GetTimeMs() - start >= options.timeBudgetMs) break;
    }
    profiler.Stop(5);
}

bool CMangaView::ComposesOnDisplay(bool full, double m, const TViewUpdateOptions& options) const {
    // Below a zoom of 1 a partial update composes whole tiles, more than it copies to the
    // display; a full update composes them all either way, and saves the copy of the frame.
    if (m < 1.0 && !full) return false;
    const double angle = param->GetAngle();
    const double flips[2] = {param->GetFlipX(), param->GetFlipY()};
    return CopiesWorkPlainly(angle, residualScale, UseSmoothing(residualScale, angle, options),
                             flips, *work, *display);
}

void CMangaView::CatchUpWork() {
    const TRect r = TRect::Intersect(workBehind, TRect(0, 0, work->width, work->height));
    workBehind = TRect();
    if (r.w <= 0 || r.h <= 0 || work->width != display->width || work->height != display->height)
        return;
    PasteRectAt(*work, r.x, r.y, *display, r.x, r.y, r.w, r.h);
}

void CMangaView::ComposeTiles(int x, int y, int w, int h, bool full, double m, double mag,
                              const TViewUpdateOptions& options) {
    CProfiler& profiler = GetProfiler();
    profiler.Start(7);
    // A small update's copy from the work image to the display would be one more pass over
    // images far larger than the caches: its tiles go to the display at once.
    const bool onDisplay = ComposesOnDisplay(full, m, options);
    CImage32& target = onDisplay ? *display : *work;
    const std::vector<TRect>& listA = tileCache->visibleTiles;
    const std::vector<TRect>& listB = tileCache->workRects;
    // The copies are listed first (the cache's look-up stamps its slots, so it stays on this
    // thread), then made on the pool with the grid drawn over each while it is in the cache.
    thread_local std::vector<TComposePiece> pieces;
    pieces.clear();
    TRect dirty;
    const TRect area(x, y, w, h);
    for (size_t i = 0; i < listA.size() && i < listB.size(); ++i) {
        const CImage32* tile = tileCache->Find(listA[i].x, listA[i].y, m);
        if (!tile) continue;
        const TComposePiece piece = PieceOf(*tile, listA[i], listB[i], area, m, mag);
        dirty.Union(piece.target);
        pieces.push_back(piece);
    }
    // The grid and the snap rulers go into the work image so that they turn and scale with the
    // document; only where tiles were just composed, since the rest keeps its lines.
    const TViewFrame f = Frame();
    const TRect document(workOriginX, workOriginY, TruncInt(f.dw * m * mag),
                         TruncInt(f.dh * m * mag));
    TComposeRun run;
    run.work = &target;
    run.painter = options.interactive ? nullptr : painter.get();
    run.document = document;
    run.mag = mag;
    if (IsMultiThreaded() && pieces.size() >= 16) {
        const size_t groups = std::min(pieces.size(), size_t(GetThreadCount(0)));
        std::vector<TComposeGroup> jobs(groups);
        std::vector<TComposeGroup*> items;
        const size_t per = (pieces.size() + groups - 1) / groups;
        for (size_t g = 0; g < groups; ++g) {
            jobs[g].run = &run;
            jobs[g].first = pieces.data() + std::min(pieces.size(), g * per);
            jobs[g].last = pieces.data() + std::min(pieces.size(), (g + 1) * per);
            items.push_back(&jobs[g]);
        }
        TParallelFunc compose(ComposeGroup);
        compose.Run(items);
    } else {
        ComposePieces(run, pieces.data(), pieces.data() + pieces.size());
    }
    profiler.Stop(7);
    profiler.Start(8);
    if (!options.interactive) {
        const TRect clip = TRect::Intersect(dirty, document);
        if (clip.w > 0 && clip.h > 0) painter->DrawSnapRuler(target, clip);
    }
    profiler.Stop(8);
    if (onDisplay) {
        // A full update leaves the whole display ahead, background included.
        workBehind.Union(full ? TRect(0, 0, display->width, display->height) : dirty);
        return;
    }

    const TRect sr = DocumentRectToScreenRect(x, y, w, h);
    profiler.Start(9);
    const double angle = param->GetAngle();
    const bool smooth = UseSmoothing(residualScale, angle, options);
    const int cx = TruncInt(work->width * 0.5), cy = TruncInt(work->height * 0.5);
    const double factors[2] = {param->GetFlipX(), param->GetFlipY()};
    const bool parallel = IsMultiThreaded();
    if (CopiesWorkPlainly(angle, residualScale, smooth, factors, *work, *display)) {
        const TRect part = full
                               ? TRect(0, 0, display->width, display->height)
                               : TRect::Intersect(sr, TRect(0, 0, display->width, display->height));
        const auto copy = [this](const TRect& p) {
            PasteRectAt(*display, p.x, p.y, *work, p.x, p.y, p.w, p.h);
        };
        if (part.w > 0 && part.h > 0) {
            const int n = ViewBandsFor(part);
            if (n > 1)
                ForRowBands(part, n, copy);
            else
                copy(part);
        }
        profiler.Stop(9);
        return;
    }
    if (full) {
        if (parallel)
            CImageRotator::DrawParallel(*display, *work, angle, residualScale, smooth, factors, cx,
                                        cy);
        else
            CImageRotator::Draw(*display, *work, angle, residualScale, smooth, factors, cx, cy);
    } else {
        const TRect part = TRect::Intersect(sr, TRect(0, 0, display->width, display->height));
        if (part.w > 0 && part.h > 0) {
            if (parallel && (int64_t(part.w) * part.h) / 16384 >= 16)
                CImageRotator::DrawRectParallel(*display, *work, angle, residualScale, smooth,
                                                factors, part.x, part.y, part.w, part.h, cx, cy);
            else
                CImageRotator::DrawRect(*display, *work, angle, residualScale, smooth, factors,
                                        part.x, part.y, part.w, part.h, cx, cy);
        }
    }
    profiler.Stop(9);
}

TRect CMangaView::DocumentRectToScreenRect(int x, int y, int w, int h) const {
    const double R = renderScale;
    double sx = 0, sy = 0;
    DocumentToScreen(x + w * 0.5, y + h * 0.5, sx, sy);
    if (param->IsTransformed()) {
        const int side = TruncInt(std::sqrt(2.0) * std::max(w, h) * R + 2);
        return TRect(TruncInt(sx - side / 2), TruncInt(sy - side / 2), side, side);
    }
    const double ws = w * R, hs = h * R;
    return TRect(TruncInt(sx - std::trunc(ws * 0.5) - 1), TruncInt(sy - std::trunc(hs * 0.5) - 1),
                 TruncInt(ws) + 2, TruncInt(hs) + 2);
}

bool CMangaView::UseSmoothing(double r, double t, const TViewUpdateOptions& options) const {
    bool s = r != 1.0 || IsOffAxisAngle(t);
    if (options.interactive && IsOffAxisAngle(t)) s = false;
    return options.smoothing && !options.noSmoothing ? s : false;
}

void CMangaView::ComposeScreen(const TRect& r) {
    // The overlay is clear outside what was drawn on it: the display alone shows there. Only
    // the drawn rectangles are blended, not their bounds: the rulers along two edges would
    // otherwise blend the whole view.
    TRect inked[kDisjointPieces];
    const size_t inkedCount = DisjointPieces(overlayInk.data(), overlayInk.size(), r, inked);
    const auto compose = [this, &inked, inkedCount](const TRect& part) {
        PasteRectAt(*screen, part.x, part.y, *display, part.x, part.y, part.w, part.h);
        for (size_t i = 0; i < inkedCount; ++i) {
            const TRect o = TRect::Intersect(part, inked[i]);
            if (o.IsEmpty()) continue;
            // Each band has its own context: the blit writes the context's position and dirty
            // area.
            TPaintContext32 ctx;
            ctx.op = kOpNormal;
            BltImageRect(ctx, *screen, o.x, o.y, *overlay, o.x, o.y, o.w, o.h);
        }
    };
    const int n = ViewBandsFor(r);
    if (n > 1)
        ForRowBands(r, n, compose);
    else
        compose(r);
    if (Settings().debugUpdateRegion) BlendTRect(*screen, r, RandomOpaqueColour(), 64);
}

void CMangaView::Present(const TRect& rect, const TViewUpdateOptions& options) {
    const TRect r = TRect::Intersect(rect, TRect(0, 0, screen->width, screen->height));
    if (r.w <= 0 || r.h <= 0) return;
    CProfiler& profiler = GetProfiler();
    profiler.Start(10);
    {
        // The whole frame goes in under the lock the window paints under; its repaint is queued
        // once it is complete.
        std::lock_guard<std::mutex> lock(screenMutex);
        ComposeScreen(r);
    }
    if (options.queueRepaint) AddPending(screen.get(), r.x, r.y, r.w, r.h);
    profiler.Stop(10);
}

void CMangaView::UpdateRect(int x, int y, int w, int h, const TViewUpdateOptions& options) {
    UpdateRectPresenting(x, y, w, h, options, TRect());
}

void CMangaView::UpdateRectPresenting(int x, int y, int w, int h, const TViewUpdateOptions& options,
                                      const TRect& alsoPresent) {
    if (!engine) return;
    const int dw = engine->GetWidth(), dh = engine->GetHeight();
    const bool full = x == 0 && y == 0 && w == 0 && h == 0;
    // Only the extra screen rectangle: its overlays drawn again over the display as it is.
    const auto presentAlone = [&] {
        if (alsoPresent.w <= 0 || alsoPresent.h <= 0) return;
        DrawOverlays(alsoPresent, options);
        Present(alsoPresent, options);
    };
    if (full) {
        w = dw;
        h = dh;
    }
    const TMipLevel mip = param->GetMipLevel();
    if (!full && !ClipUpdateRect(x, y, w, h, mip.level)) {
        presentAlone();
        return;
    }
    // A zoom below every display level has nothing to render (the zoom range never gets there).
    if (mip.level < 0) {
        if (full) {
            CatchUpWork();
            FillView(*display, Settings().referenceBackground);
        }
        return;
    }
    ChooseRenderScale(mip.scale, mip.remainder, param->GetZoom());
    const double mag = renderScale > 1 ? renderScale : 1.0;
    const double r = renderScale > 1 ? residualScale : mip.remainder;
    // A full update decides where it composes once the work image has its size.
    if (!full && !ComposesOnDisplay(false, mip.scale, options)) CatchUpWork();
    CProfiler& profiler = GetProfiler();
    if (full) {
        if (options.resizeWork) {
            profiler.Start(1);
            ResizeWorkImage(residualScale);
            profiler.Stop(1);
        }
        if (!ComposesOnDisplay(true, mip.scale, options)) CatchUpWork();
        // A plain copy of the work image writes every display pixel; a turned or scaled one
        // leaves the background around it.
        const double angle = param->GetAngle();
        const double flips[2] = {param->GetFlipX(), param->GetFlipY()};
        if (!CopiesWorkPlainly(angle, residualScale, UseSmoothing(residualScale, angle, options),
                               flips, *work, *display))
            FillView(*display, Settings().referenceBackground);
        if (Settings().rulerShown) {
            profiler.Start(2);
            UpdateRulers(*painter);
            profiler.Stop(2);
        }
    }
    const bool onDisplay = ComposesOnDisplay(full, mip.scale, options);
    // Small updates too: a drag on a mesh point repaints only the part it changed.
    renderer->PrepareMeshQuads(mip.level);
    // Whatever tiles render now show the transform as it is.
    footprint->Note(*transform, renderer->MeshCellBounds());
    CollectVisibleTiles(x, y, w, h, mip.scale, mag, r);
    if (!full) {
        // A small update: the rows it will write in the work, display, overlay and screen
        // images are fetched while the tiles render.
        const TRect sr = DocumentRectToScreenRect(x, y, w, h);
        if (int64_t(sr.w) * sr.h <= kPrefetchPixels) {
            if (!onDisplay && work->width == display->width && work->height == display->height)
                PrefetchRect(*work, sr);
            PrefetchRect(*display, sr);
            // The overlay is read only where something was drawn on it.
            if (options.overlays && !OverlayInkWithin(sr).IsEmpty()) PrefetchRect(*overlay, sr);
            PrefetchRect(*screen, sr);
            if (!options.renderTiles)
                PrefetchPieceSources(*tileCache, TRect(x, y, w, h), mip.scale, mag);
        }
    }
    if (options.renderTiles) {
        // A filter preview's copies get the tiles these cells draw before they are drawn: each
        // cell's as its render starts, where a parallel render takes them.
        if (layerCache->IsActive())
            layerCache->RevealLater(CellsAtLevel(tileCache->visibleTiles, mip.scale));
        profiler.Start(3);
        FillTiles(options, mip.scale, mip.level, TRect(x, y, w, h));
        layerCache->Settle();
        profiler.Stop(3);
    }
    // A resized work image shows the background wherever the tiles leave it, and only there.
    if (full && options.resizeWork &&
        !PiecesCoverWork(*tileCache, TRect(x, y, w, h), mip.scale, mag, *work))
        FillView(onDisplay ? *display : *work, Settings().referenceBackground);
    ComposeTiles(x, y, w, h, full, mip.scale, mag, options);
    TRect presented = full ? TRect(0, 0, width, height) : DocumentRectToScreenRect(x, y, w, h);
    if (!full && alsoPresent.w > 0 && alsoPresent.h > 0) presented.Union(alsoPresent);
    DrawOverlays(presented, options);
    Present(presented, options);
}

bool CMangaView::ClipUpdateRect(int& x, int& y, int& w, int& h, int level) const {
    const int dw = engine->GetWidth(), dh = engine->GetHeight();
    const TRect c =
        w > 0 && h > 0 ? TRect::Intersect(TRect(x, y, w, h), TRect(0, 0, dw, dh)) : TRect();
    if (c.w <= 0 || c.h <= 0) return false;
    x = c.x;
    y = c.y;
    w = c.w;
    h = c.h;
    if (level > 0) {
        // A changed document pixel changes the whole level pixel over it, which reaches past
        // the rectangle: the presented part covers whole level pixels.
        const int64_t step = int64_t(1) << level;
        const int64_t x0 = (int64_t(x) / step) * step, y0 = (int64_t(y) / step) * step;
        const int64_t x1 = std::min<int64_t>((int64_t(x) + w + step - 1) / step * step, dw);
        const int64_t y1 = std::min<int64_t>((int64_t(y) + h + step - 1) / step * step, dh);
        x = int(x0);
        y = int(y0);
        w = int(x1 - x0);
        h = int(y1 - y0);
    }
    return true;
}

namespace {

// One cached view tile and the document rectangles of it to draw, in their order.
struct TTilePartsJob {
    int slot = -1;
    int x = 0;
    int y = 0;
    std::vector<TRect> parts;
};

// What one worker draws: its tiles' parts, with its own scratch slot of the renderer.
struct TTilePartsGroup {
    std::vector<TTilePartsJob*> jobs;
    CMangaViewTileCache* cache = nullptr;
    CMangaViewRenderer* renderer = nullptr;
    int level = 0;
    double scale = 1.0;
};

void RenderTileParts(const TTilePartsGroup& group, int thread) {
    for (const TTilePartsJob* job : group.jobs) {
        for (size_t i = 0; i < job->parts.size(); ++i) {
            // Once a part left the slot clean the later parts have nothing to draw, as the
            // cache's look-up tells an update of them (a fresh slot reads clean too: not the
            // first part).
            const TViewTileSlot* slot = group.cache->GetSlot(job->slot);
            if (!slot || (i > 0 && slot->dirty.IsEmpty())) break;
            group.cache->RenderSlotWithin(group.renderer, job->slot, job->x, job->y, group.level,
                                          group.scale, job->parts[i], thread);
        }
    }
}

void RenderTilePartsGroup(TParallelFuncParam* param) {
    int thread = 0;
    auto* group = static_cast<TTilePartsGroup*>(GetParallelParam(param, &thread, nullptr, nullptr));
    if (group) RenderTileParts(*group, thread);
}

}  // namespace

bool CMangaView::RenderTilesWithin(const std::vector<TRect>& rects) {
    if (!engine || rects.empty() || !IsMultiThreaded() || layerCache->IsActive()) return false;
    const TMipLevel mip = param->GetMipLevel();
    if (mip.level < 0) return false;
    ChooseRenderScale(mip.scale, mip.remainder, param->GetZoom());
    const double mag = renderScale > 1 ? renderScale : 1.0;
    const double r = renderScale > 1 ? residualScale : mip.remainder;
    renderer->PrepareMeshQuads(mip.level);
    footprint->Note(*transform, renderer->MeshCellBounds());
    // The tiles are listed on this thread: looking them up stamps and fills the cache's slots.
    std::vector<TTilePartsJob> jobs;
    std::vector<int> jobOfSlot(size_t(tileCache->GetSlotCount()), -1);
    double levelPixels = 0.0;
    for (TRect area : rects) {
        if (!ClipUpdateRect(area.x, area.y, area.w, area.h, mip.level)) continue;
        levelPixels += double(area.w) * area.h * mip.scale * mip.scale;
        CollectVisibleTiles(area.x, area.y, area.w, area.h, mip.scale, mag, r);
        for (const TRect& tile : tileCache->visibleTiles) {
            const int slot = tileCache->Acquire(tile.x, tile.y, mip.scale);
            if (slot < 0 || size_t(slot) >= jobOfSlot.size()) continue;
            const int known = jobOfSlot[size_t(slot)];
            // A slot taken again for another tile means the cache cannot hold them all at once:
            // the updates draw their own tiles then.
            if (known >= 0 && (jobs[size_t(known)].x != tile.x || jobs[size_t(known)].y != tile.y))
                return false;
            if (known < 0) {
                jobOfSlot[size_t(slot)] = int(jobs.size());
                TTilePartsJob job;
                job.slot = slot;
                job.x = tile.x;
                job.y = tile.y;
                jobs.push_back(std::move(job));
            }
            jobs[size_t(jobOfSlot[size_t(slot)])].parts.push_back(area);
        }
    }
    // Nor may a tile listed first have been dropped for a later one.
    for (const TTilePartsJob& job : jobs)
        if (!tileCache->Find(job.x, job.y, mip.scale)) return false;
    const size_t groupCount = TileGroupsFor(levelPixels, jobs.size(), GetThreadCount(0));
    if (groupCount == 0) return true;
    std::vector<TTilePartsGroup> groups(groupCount);
    for (TTilePartsGroup& g : groups) {
        g.cache = tileCache.get();
        g.renderer = renderer.get();
        g.level = mip.level;
        g.scale = mip.scale;
    }
    for (size_t j = 0; j < jobs.size(); ++j) groups[j % groupCount].jobs.push_back(&jobs[j]);
    // One tile, or a frame too small to share out, is drawn here as a serial update would.
    if (groupCount == 1) {
        RenderTileParts(groups[0], -1);
        return true;
    }
    std::vector<TTilePartsGroup*> items;
    for (TTilePartsGroup& g : groups) items.push_back(&g);
    TParallelFunc run(RenderTilePartsGroup);
    run.Run(items);
    return true;
}

namespace {

// Document coordinates are held here before they become ints: far enough outside any document
// and view, and a difference of two still fits.
constexpr double kStepLimit = double(1 << 29);

int StepCoordinate(double v) {
    return int(v < -kStepLimit ? -kStepLimit : v > kStepLimit ? kStepLimit : v);
}

}  // namespace

void CMangaView::UpdateTransformStep(const TViewUpdateOptions& options) {
    if (!engine) return;
    if (transform->IsIdle() || engine->IsWorking()) {
        Update(options);
        return;
    }
    const TMipLevel mip = param->GetMipLevel();
    if (mip.level < 0) return;
    renderer->PrepareMeshQuads(mip.level);
    TQuadBounds changed;
    bool moved = false;
    const int dw = engine->GetWidth(), dh = engine->GetHeight();
    if (!footprint->Step(*transform, renderer->MeshCellBounds(), changed, moved)) {
        // Nothing is known of what the tiles show: all of them are drawn again.
        InvalidateDocumentRect(TRect(0, 0, dw, dh));
        Update(options);
        return;
    }
    if (!moved || !(changed.x0 <= changed.x1) || !(changed.y0 <= changed.y1)) return;
    // A reduced level's pixel, its filter taps and a free box's level copy (up to a level
    // pixel larger, times the box's scale) reach past the exact bounds.
    const double sx = std::fabs(transform->GetScaleX()), sy = std::fabs(transform->GetScaleY());
    const double reach = sx >= sy ? sx : sy;  // a scale that is not a number reaches anywhere
    const double wide = (2.0 + double(1 << mip.level)) * (1.0 + (reach >= 1.0 ? reach : 1.0));
    const double grow = wide <= kStepLimit ? wide : kStepLimit;
    const int x0 = StepCoordinate(std::floor(changed.x0 - grow));
    const int y0 = StepCoordinate(std::floor(changed.y0 - grow));
    const int x1 = StepCoordinate(std::ceil(changed.x1 + grow));
    const int y1 = StepCoordinate(std::ceil(changed.y1 + grow));
    const TRect area(x0, y0, x1 - x0, y1 - y0);
    const TRect inside = TRect::Intersect(area, TRect(0, 0, dw, dh));
    if (inside.w > 0 && inside.h > 0) InvalidateDocumentRect(inside);
    // The box and its handles may lie outside the document: their part of the screen is
    // presented as well, grown by a handle.
    double sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    const double corners[4][2] = {{double(x0), double(y0)},
                                  {double(x1), double(y0)},
                                  {double(x1), double(y1)},
                                  {double(x0), double(y1)}};
    for (int i = 0; i < 4; ++i) {
        double sx = 0, sy = 0;
        DocumentToScreen(corners[i][0], corners[i][1], sx, sy);
        sx0 = i == 0 ? sx : std::min(sx0, sx);
        sy0 = i == 0 ? sy : std::min(sy0, sy);
        sx1 = i == 0 ? sx : std::max(sx1, sx);
        sy1 = i == 0 ? sy : std::max(sy1, sy);
    }
    const double radius = Settings().handleRadius;
    const double handle = (radius >= 0.0 && radius <= 1024.0 ? radius : 1024.0) + 4.0;
    const auto onScreen = [](double v, int side) {
        return int(v < -1.0 ? -1.0 : v > side + 1.0 ? side + 1.0 : v);
    };
    const int px0 = onScreen(std::floor(sx0 - handle), width);
    const int py0 = onScreen(std::floor(sy0 - handle), height);
    const int px1 = onScreen(std::ceil(sx1 + handle), width);
    const int py1 = onScreen(std::ceil(sy1 + handle), height);
    const TRect screenPart =
        TRect::Intersect(TRect(px0, py0, px1 - px0, py1 - py0), TRect(0, 0, width, height));
    if (inside.w > 0 && inside.h > 0) {
        UpdateRectPresenting(inside.x, inside.y, inside.w, inside.h, options, screenPart);
    } else if (screenPart.w > 0 && screenPart.h > 0) {
        DrawOverlays(screenPart, options);
        Present(screenPart, options);
    }
}

}  // namespace neet
