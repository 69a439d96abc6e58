// Whole rows of tiled images read into and written from contiguous lines, a filter rectangle
// clipped to an image, and the tile-row bands that parallel filter passes are cut into, so that
// no two jobs ever share a tile.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"

namespace neet {
namespace tile_rows {

constexpr int kRowTile = 128;

// Calls visit(at, count, pixels, fill) for each tile's part of row y within x0 .. x0 + n - 1 and
// the image, at counted from x0: pixels points into the tile's row, or is null for a tile not
// made, whose pixels are all fill. Parts outside the image are not visited.
template <class Img, class Visit>
void VisitRow(const Img& img, int y, int x0, int n, Visit&& visit) {
    using P = typename Img::Pixel;
    if (y < 0 || y >= img.height) return;
    const int a = std::max(x0, 0);
    const int b = static_cast<int>(std::min<int64_t>(int64_t(x0) + n, img.width));
    const int row = y / kRowTile, ty = y & (kRowTile - 1);
    for (int x = a; x < b;) {
        const int c = x / kRowTile;
        const int end = std::min(b, (c + 1) * kRowTile);
        const int i = c + row * img.columns;
        if (const auto* t = img.tiles[i])
            visit(x - x0, end - x,
                  reinterpret_cast<const P*>(t->pixels) + ty * kRowTile + (x & (kRowTile - 1)),
                  P(0));
        else
            visit(x - x0, end - x, static_cast<const P*>(nullptr), img.fills[i]);
        x = end;
    }
}

// Pixels x0 .. x0 + n - 1 of row y into out; 0 outside the image.
template <class Img>
void ReadRow(const Img& img, int y, int x0, int n, typename Img::Pixel* out) {
    using P = typename Img::Pixel;
    std::fill_n(out, n, P(0));
    VisitRow(img, y, x0, n, [out](int at, int count, const P* pixels, P fill) {
        if (pixels)
            std::memcpy(out + at, pixels, size_t(count) * sizeof(P));
        else
            std::fill_n(out + at, count, fill);
    });
}

// Adds n to the change counter of tile `index`, as n calls of TouchTile would.
template <class Img>
void TouchTileTimes(Img& img, int index, uint64_t n) {
    if (n && !img.noCount)
        __atomic_fetch_add(&img.records[index].changeCounter, n, __ATOMIC_RELAXED);
}

// Writes n pixels into row y from x0 (inside the image). A segment that only repeats the fill of
// an unallocated tile makes no tile. False when a tile could not be had (its part is skipped).
// With a tally, a tile written is counted in tally[column - x0 / kRowTile] instead of touched,
// for a job that writes many rows of its tiles and touches each once at the end (TouchTileTimes):
// tiles' counters share cache lines, and a touch per row would bounce them between threads.
template <class Img>
bool WriteRow(Img& img, int y, int x0, int n, const typename Img::Pixel* in,
              uint32_t* tally = nullptr) {
    using P = typename Img::Pixel;
    bool ok = true;
    const int row = y / kRowTile, ty = y & (kRowTile - 1);
    for (int x = x0; x < x0 + n;) {
        const int c = x / kRowTile;
        const int end = std::min(x0 + n, (c + 1) * kRowTile);
        const int i = c + row * img.columns;
        const P* src = in + (x - x0);
        auto* t = img.tiles[i];
        if (!t) {
            const P f = img.fills[i];
            bool same = true;
            for (int k = 0; k < end - x && same; ++k) same = src[k] == f;
            if (same) {
                x = end;
                continue;
            }
            t = img.GetTileNoCheck(c, row);
            if (!t) {
                ok = false;
                x = end;
                continue;
            }
        } else if (tally) {
            ++tally[c - x0 / kRowTile];
        } else {
            img.TouchTile(i);
        }
        std::memcpy(reinterpret_cast<P*>(t->pixels) + ty * kRowTile + (x & (kRowTile - 1)), src,
                    size_t(end - x) * sizeof(P));
        x = end;
    }
    return ok;
}

// A filter rectangle clipped to a w x h image.
struct TClip {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    int Width() const { return x1 - x0; }
};

inline TClip ClipOf(const TRect& rect, int w, int h) {
    auto clamp = [](int64_t v, int hi) {
        return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, 0), hi));
    };
    TClip c;
    c.x0 = clamp(rect.x, w);
    c.x1 = clamp(int64_t(rect.x) + rect.w, w);
    c.y0 = clamp(rect.y, h);
    c.y1 = clamp(int64_t(rect.y) + rect.h, h);
    return c;
}

template <class Job>
void JobEntry(TParallelFuncParam* param) {
    static_cast<Job*>(param->item)->Run();
}

// Runs every job (on the pool when parallel, else here) and tells whether all succeeded; a
// pass its progress stopped has not. The jobs go to a shared queue that every thread takes from
// until it is empty, so no thread idles behind one that a busy machine has not run. Without a
// progress callback its workers then linger a few milliseconds, so the next pass of a filter
// finds them running instead of waking them again; with one, the calling thread reports between
// its own jobs while no other job is under way.
template <class Job>
bool RunJobs(std::vector<Job>& jobs, bool parallel, TProgressFunc progress = nullptr) {
    if (parallel && !progress) {
        RunIndexQueuePass(
            [](void* context, int64_t i) {
                (*static_cast<std::vector<Job>*>(context))[size_t(i)].Run();
            },
            &jobs, int64_t(jobs.size()), 0);
    } else if (parallel) {
        std::vector<void*> items;
        items.reserve(jobs.size());
        for (Job& job : jobs) items.push_back(&job);
        // A stop leaves the jobs after it undone: the pass has not succeeded.
        if (!RunParallelQueue(JobEntry<Job>, items, 0, progress, kLingerPass)) return false;
    } else {
        for (Job& job : jobs) job.Run();
    }
    for (const Job& job : jobs)
        if (job.failed) return false;
    return true;
}

// One job per tile row band (rows) or tile column (columns) the clip meets.
template <class Job, class Make>
std::vector<Job> BandJobs(const TClip& clip, bool rows, Make make) {
    std::vector<Job> jobs;
    const int a = rows ? clip.y0 : clip.x0;
    const int b = rows ? clip.y1 : clip.x1;
    for (int start = a; start < b;) {
        const int end = std::min(b, (start / kRowTile + 1) * kRowTile);
        jobs.push_back(make(start, end));
        start = end;
    }
    return jobs;
}

// One job per block of tiles the clip meets, `across` tile columns wide and `down` tile rows
// tall, row of blocks after row of blocks: make(x0, x1, y0, y1) over the block's part of the clip.
// Two jobs never share a tile, and a pass cut this finely leaves little for a last job to finish
// while the other threads wait.
template <class Job, class Make>
std::vector<Job> CellJobs(const TClip& clip, int across, int down, Make make) {
    std::vector<Job> jobs;
    const int64_t stepX = int64_t(kRowTile) * std::max(1, across);
    const int64_t stepY = int64_t(kRowTile) * std::max(1, down);
    // Made at once: a large pass has thousands of jobs, and growing the list copies them again.
    auto blocks = [](int a, int b, int64_t step) {
        return a < b ? size_t((b - 1) / step - a / step + 1) : size_t(0);
    };
    jobs.reserve(blocks(clip.x0, clip.x1, stepX) * blocks(clip.y0, clip.y1, stepY));
    for (int y = clip.y0; y < clip.y1;) {
        const int ye = int(std::min<int64_t>(clip.y1, (y / stepY + 1) * stepY));
        for (int x = clip.x0; x < clip.x1;) {
            const int xe = int(std::min<int64_t>(clip.x1, (x / stepX + 1) * stepX));
            jobs.push_back(make(x, xe, y, ye));
            x = xe;
        }
        y = ye;
    }
    return jobs;
}

}  // namespace tile_rows
}  // namespace neet
