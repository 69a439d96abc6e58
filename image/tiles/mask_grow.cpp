// Mask morphology. Every square operation is two one-dimensional passes of a sliding maximum or
// minimum (van Herk / Gil-Werman: three comparisons per pixel whatever the distance), both run
// along rows; the column pass works on a transposed copy. A pass job owns one band of tile rows
// of its destination and computes every pixel of it from the source, so jobs never write the
// same tile and the result does not depend on their order. Results are built in temporaries and
// put in place by exchanging tile blocks, which cannot fail.
#include "image/tiles/mask_grow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/geometry/polyline.h"
#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"

namespace neet {

namespace {

constexpr int kTile = 128;
constexpr int kTileBytes = kTile * kTile;

// How a pass ended.
enum TPassResult { kPassDone, kPassNoMemory, kPassCancelled };

// out[i] = extreme of line[i .. i + window - 1] for i < count; line holds count + window - 1
// values. prefix and suffix are scratch of the line's length.
template <bool kMax>
void SlideExtreme(const uint8_t* line, int count, int window, uint8_t* prefix, uint8_t* suffix,
                  uint8_t* out) {
    auto ext = [](uint8_t a, uint8_t b) { return kMax ? std::max(a, b) : std::min(a, b); };
    const int len = count + window - 1;
    for (int start = 0; start < len; start += window) {
        const int end = std::min(len, start + window);
        uint8_t p = line[start];
        prefix[start] = p;
        for (int j = start + 1; j < end; ++j) prefix[j] = p = ext(p, line[j]);
        uint8_t s = line[end - 1];
        suffix[end - 1] = s;
        for (int j = end - 2; j >= start; --j) suffix[j] = s = ext(s, line[j]);
    }
    for (int i = 0; i < count; ++i) out[i] = ext(suffix[i], prefix[i + window - 1]);
}

// Row y from x = xs on into line[0 .. len): pixels of the image, and `outside` where (x, y)
// lies outside it (tile pixels past the image edge too).
void ReadLine(const CImageTile8& image, int y, int64_t xs, int len, uint8_t outside,
              uint8_t* line) {
    std::memset(line, outside, static_cast<size_t>(len));
    if (y < 0 || y >= image.height) return;
    const int64_t x0 = std::max<int64_t>(xs, 0);
    const int64_t x1 = std::min<int64_t>(xs + len, image.width);
    const int row = y / kTile, ty = y & (kTile - 1);
    for (int64_t x = x0; x < x1;) {
        const int c = static_cast<int>(x / kTile);
        const int64_t end = std::min<int64_t>(x1, int64_t(c + 1) * kTile);
        const int i = c + row * image.columns;
        uint8_t* dst = line + (x - xs);
        if (const CImage8* t = image.tiles[i])
            std::memcpy(dst, t->pixels + ty * kTile + (x & (kTile - 1)), size_t(end - x));
        else
            std::memset(dst, image.fills[i], size_t(end - x));
        x = end;
    }
}

bool IsUniformBlock(const uint8_t* p, int bytes, uint8_t& value) {
    value = p[0];
    for (int i = 1; i < bytes; ++i)
        if (p[i] != value) return false;
    return true;
}

// One pass over one band of tile rows.
struct TPassJob {
    const CImageTile8* source = nullptr;
    CImageTile8* destination = nullptr;
    int row = 0;
    int n = 0;
    bool isMax = true;
    bool zeroOutside = false;  // a minimum that reads 0 outside the image
    bool failed = false;
};

// The value every in-image pixel of destination tile (c, row) takes when the source cells its
// windows reach are uniform; false when they are not.
bool UniformResult(const TPassJob& job, int c, uint8_t& value) {
    const CImageTile8& src = *job.source;
    const int w = src.width;
    const int64_t lo = int64_t(c) * kTile - job.n;
    const int64_t hi = std::min<int64_t>(int64_t(c) * kTile + kTile - 1, w - 1) + job.n;
    const int c0 = static_cast<int>(std::max<int64_t>(lo, 0) / kTile);
    const int c1 = static_cast<int>(std::min<int64_t>(hi, w - 1) / kTile);
    const int base = job.row * src.columns;
    if (src.tiles[base + c0]) return false;
    value = src.fills[base + c0];
    for (int k = c0 + 1; k <= c1; ++k)
        if (src.tiles[base + k] || src.fills[base + k] != value) return false;
    if (job.zeroOutside && value != 0 && (lo < 0 || hi >= w)) return false;
    return true;
}

void RunPassBand(TPassJob& job) {
    const CImageTile8& src = *job.source;
    CImageTile8& dst = *job.destination;
    const int columns = src.columns;
    const uint8_t neutral = job.isMax ? 0 : 255;
    const uint8_t outside = job.zeroOutside ? 0 : neutral;
    const int window = 2 * job.n + 1;

    std::vector<char> compute(static_cast<size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        uint8_t v = 0;
        if (UniformResult(job, c, v))
            dst.SetTileValue(c, job.row, v);
        else
            compute[c] = 1;
    }

    std::vector<uint8_t> scratch;
    for (int c0 = 0; c0 < columns;) {
        if (!compute[c0]) {
            ++c0;
            continue;
        }
        int c1 = c0;
        while (c1 + 1 < columns && compute[c1 + 1]) ++c1;
        const int count = (c1 - c0 + 1) * kTile;
        const int len = count + window - 1;
        scratch.resize(static_cast<size_t>(len) * 3 + count);
        uint8_t* line = scratch.data();
        uint8_t* prefix = line + len;
        uint8_t* suffix = prefix + len;
        uint8_t* out = suffix + len;
        std::vector<CImage8*> blocks;
        for (int c = c0; c <= c1; ++c) {
            CImage8* t = dst.GetTileNoCheck(c, job.row);
            if (!t) {
                job.failed = true;
                return;
            }
            blocks.push_back(t);
        }
        const int64_t xs = int64_t(c0) * kTile - job.n;
        for (int ty = 0; ty < kTile; ++ty) {
            ReadLine(src, job.row * kTile + ty, xs, len, outside, line);
            if (job.isMax)
                SlideExtreme<true>(line, count, window, prefix, suffix, out);
            else
                SlideExtreme<false>(line, count, window, prefix, suffix, out);
            for (size_t k = 0; k < blocks.size(); ++k)
                std::memcpy(blocks[k]->pixels + ty * kTile, out + k * kTile, kTile);
        }
        for (int c = c0; c <= c1; ++c) {
            uint8_t v = 0;
            if (IsUniformBlock(blocks[c - c0]->pixels, kTileBytes, v))
                dst.SetTileValue(c, job.row, v);
        }
        c0 = c1 + 1;
    }
}

void PassJobEntry(TParallelFuncParam* param) {
    RunPassBand(*static_cast<TPassJob*>(param->item));
}

// destination (a fresh image) = the extreme of source within n pixels along each row.
TPassResult RowPass(const CImageTile8& source, CImageTile8& destination, int n, bool isMax,
                    bool zeroOutside, TProgressFunc progress) {
    if (!destination.Resize(source.width, source.height)) return kPassNoMemory;
    std::vector<TPassJob> jobs(static_cast<size_t>(source.rows));
    std::vector<void*> items;
    for (int r = 0; r < source.rows; ++r) {
        TPassJob& job = jobs[r];
        job.source = &source;
        job.destination = &destination;
        job.row = r;
        job.n = n;
        job.isMax = isMax;
        job.zeroOutside = zeroOutside;
        items.push_back(&job);
    }
    if (!RunParallelQueue(PassJobEntry, items, 0, progress)) return kPassCancelled;
    for (const TPassJob& job : jobs)
        if (job.failed) return kPassNoMemory;
    return kPassDone;
}

// One band of source tile rows turned into the destination's tile columns of the same index,
// so jobs never write the same tile.
struct TTransposeJob {
    const CImageTile8* source = nullptr;
    CImageTile8* destination = nullptr;
    int row = 0;
    bool failed = false;
};

void TransposeBand(TTransposeJob& job) {
    const CImageTile8& source = *job.source;
    CImageTile8& destination = *job.destination;
    const int r = job.row;
    for (int c = 0; c < source.columns; ++c) {
        const int i = c + r * source.columns;
        const CImage8* s = source.tiles[i];
        if (!s) {
            destination.SetTileValue(r, c, source.fills[i]);
            continue;
        }
        CImage8* d = destination.GetTileNoCheck(r, c);
        if (!d) {
            job.failed = true;
            return;
        }
        const uint8_t* sp = s->pixels;
        uint8_t* dp = d->pixels;
        // 8 x 8 blocks keep both sides in few cache lines.
        for (int by = 0; by < kTile; by += 8)
            for (int bx = 0; bx < kTile; bx += 8)
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) dp[x * kTile + y] = sp[y * kTile + x];
    }
}

void TransposeJobEntry(TParallelFuncParam* param) {
    TransposeBand(*static_cast<TTransposeJob*>(param->item));
}

// destination = source with x and y exchanged.
bool Transpose(const CImageTile8& source, CImageTile8& destination) {
    if (!destination.Resize(source.height, source.width)) return false;
    std::vector<TTransposeJob> jobs(static_cast<size_t>(source.rows));
    std::vector<void*> items;
    items.reserve(jobs.size());
    for (int r = 0; r < source.rows; ++r) {
        jobs[r].source = &source;
        jobs[r].destination = &destination;
        jobs[r].row = r;
        items.push_back(&jobs[r]);
    }
    RunParallelQueue(TransposeJobEntry, items);
    for (const TTransposeJob& job : jobs)
        if (job.failed) return false;
    return true;
}

// The square (rows, then columns) extreme of source into result; source stays as it is.
TPassResult SquarePasses(const CImageTile8& source, CImageTile8& result, int n, bool isMax,
                         bool zeroOutside, TProgressFunc progress) {
    CImageTile8 rows, turned, turnedRows;
    TPassResult r = RowPass(source, rows, n, isMax, zeroOutside, progress);
    if (r != kPassDone) return r;
    if (!Transpose(rows, turned)) return kPassNoMemory;
    rows.FreeTiles();
    r = RowPass(turned, turnedRows, n, isMax, zeroOutside, progress);
    if (r != kPassDone) return r;
    turned.FreeTiles();
    return Transpose(turnedRows, result) ? kPassDone : kPassNoMemory;
}

// The column pass alone.
TPassResult ColumnPass(const CImageTile8& source, CImageTile8& result, int n, bool isMax,
                       bool zeroOutside, TProgressFunc progress) {
    CImageTile8 turned, turnedRows;
    if (!Transpose(source, turned)) return kPassNoMemory;
    const TPassResult r = RowPass(turned, turnedRows, n, isMax, zeroOutside, progress);
    if (r != kPassDone) return r;
    turned.FreeTiles();
    return Transpose(turnedRows, result) ? kPassDone : kPassNoMemory;
}

// Raises every pixel of image to at least floor.
void ApplyFloor(CImageTile8& image, uint8_t floor) {
    if (floor == 0) return;
    for (int i = 0; i < image.tileCount; ++i) {
        if (CImage8* t = image.tiles[i]) {
            for (int k = 0; k < kTileBytes; ++k) t->pixels[k] = std::max(t->pixels[k], floor);
        } else {
            image.fills[i] = std::max(image.fills[i], floor);
        }
    }
}

// Whether tile i holds the same pixels in a and b (same grid).
template <class Img>
bool SameTile(const Img& a, const Img& b, int i) {
    constexpr size_t bytes = size_t(Img::kTileRowBytes) * kTile;
    const auto* ta = a.tiles[i];
    const auto* tb = b.tiles[i];
    if (!ta && !tb) return a.fills[i] == b.fills[i];
    if (ta && tb) return std::memcmp(ta->pixels, tb->pixels, bytes) == 0;
    const auto* block = ta ? ta : tb;
    uint8_t fill = ta ? b.fills[i] : a.fills[i];
    if constexpr (Img::kBitsPerPixel == 1) fill = fill ? 0xFF : 0;
    for (size_t k = 0; k < bytes; ++k)
        if (block->pixels[k] != fill) return false;
    return true;
}

// Puts result's tiles into mask where they differ, counting each changed tile; result then holds
// the replaced blocks. Both have one size.
template <class Img>
void Commit(Img& mask, Img& result) {
    for (int i = 0; i < mask.tileCount; ++i) {
        if (SameTile(mask, result, i)) continue;
        std::swap(mask.tiles[i], result.tiles[i]);
        std::swap(mask.fills[i], result.fills[i]);
        mask.TouchTile(i);
    }
}

// --- 1-bit masks as 0 / 255 bytes ----------------------------------------------------------------

bool Widen1(const CImageTile1& source, CImageTile8& destination) {
    if (!destination.Resize(source.width, source.height)) return false;
    for (int i = 0; i < source.tileCount; ++i) {
        const int c = i % source.columns, r = i / source.columns;
        const CImage1* s = source.tiles[i];
        if (!s) {
            destination.SetTileValue(c, r, source.fills[i] ? 255 : 0);
            continue;
        }
        CImage8* d = destination.GetTileNoCheck(c, r);
        if (!d) return false;
        for (int k = 0; k < kTileBytes; ++k)
            d->pixels[k] = ((s->pixels[k >> 3] >> (k & 7)) & 1) ? 255 : 0;
    }
    return true;
}

bool Narrow8(const CImageTile8& source, CImageTile1& destination) {
    if (!destination.Resize(source.width, source.height)) return false;
    for (int i = 0; i < source.tileCount; ++i) {
        const int c = i % source.columns, r = i / source.columns;
        const CImage8* s = source.tiles[i];
        if (!s) {
            destination.SetTileValue(c, r, source.fills[i] ? 1 : 0);
            continue;
        }
        CImage1* d = destination.GetTileNoCheck(c, r);
        if (!d) return false;
        for (int k = 0; k < kTileBytes / 8; ++k) {
            uint8_t b = 0;
            for (int j = 0; j < 8; ++j) b |= uint8_t((s->pixels[k * 8 + j] != 0) << j);
            d->pixels[k] = b;
        }
    }
    return true;
}

// A square grow or shrink of a 1-bit mask through bytes.
bool Square1(CImageTile1& mask, int n, bool isMax, TProgressFunc progress) {
    if (n <= 0 || mask.tileCount == 0) return true;
    n = std::min(n, std::max(mask.width, mask.height));
    CImageTile8 wide, result8;
    CImageTile1 result;
    if (!Widen1(mask, wide)) return false;
    if (SquarePasses(wide, result8, n, isMax, false, progress) != kPassDone) return false;
    wide.FreeTiles();
    if (!Narrow8(result8, result)) return false;
    // A grow's result is never below the mask's default fill.
    if (mask.defaultFill && isMax) result.Clear(1);
    Commit(mask, result);
    return true;
}

// --- Discs -----------------------------------------------------------------------------------

// One sliding window per disc row.
class CDiscWindows {
public:
    bool Init(int n, bool maximum) {
        TDiscSpans spans;
        MakeDiscSpans(spans, n);
        radius = n;
        isMax = maximum;
        const size_t rowsCount = spans.size() / 2;
        halfWidths.resize(rowsCount);
        windows.clear();
        for (size_t k = 0; k < rowsCount; ++k) {
            halfWidths[k] = spans[2 * k + 1].first;
            windows.emplace_back(new (std::nothrow) CSlidingExtreme());
            if (!windows.back() || !windows.back()->Init(2 * halfWidths[k] + 1, maximum))
                return false;
        }
        return true;
    }
    void Start(const CImageTile8& image, int x, int y) {
        for (size_t k = 0; k < windows.size(); ++k)
            windows[k]->Load(image, x - halfWidths[k], y + static_cast<int>(k) - radius);
    }
    void Step(const CImageTile8& image, int x, int y) {
        for (size_t k = 0; k < windows.size(); ++k)
            windows[k]->Push(image.GetPixel(x + halfWidths[k], y + static_cast<int>(k) - radius));
    }
    int Value() const {
        const int stop = isMax ? 255 : 0;
        int v = isMax ? 0 : 255;
        for (const auto& w : windows) {
            v = isMax ? std::max(v, w->Extreme()) : std::min(v, w->Extreme());
            if (v == stop) break;
        }
        return v;
    }

private:
    std::vector<std::unique_ptr<CSlidingExtreme>> windows;
    std::vector<int> halfWidths;
    int radius = 0;
    bool isMax = true;
};

// One band of tile rows of a disc evaluation: result pixels where `where` says so take the disc
// extreme of the mask.
struct TDiscJob {
    const CImageTile8* mask = nullptr;
    // Grow: evaluate where square > cross; shrink: where the mask is not 0 and square is not 255.
    const CImageTile8* square = nullptr;
    const CImageTile8* cross = nullptr;  // grow only
    CImageTile8* result = nullptr;
    int row = 0;
    int n = 0;
    bool isMax = true;
    bool failed = false;
};

bool NeedsDisc(const TDiscJob& job, int x, int y) {
    if (job.isMax) return job.square->GetPixel(x, y) > job.cross->GetPixel(x, y);
    return job.mask->GetPixel(x, y) != 0 && job.square->GetPixel(x, y) != 255;
}

// Whether no pixel of tile (c, row) can need the disc.
bool TileSkipsDisc(const TDiscJob& job, int c) {
    const int i = c + job.row * job.mask->columns;
    if (job.isMax) {
        if (job.square->tiles[i] || job.cross->tiles[i]) return false;
        return job.square->fills[i] <= job.cross->fills[i];
    }
    if (!job.mask->tiles[i] && job.mask->fills[i] == 0) return true;
    return !job.square->tiles[i] && job.square->fills[i] == 255;
}

void RunDiscBand(TDiscJob& job) {
    CDiscWindows disc;
    if (!disc.Init(job.n, job.isMax)) {
        job.failed = true;
        return;
    }
    const CImageTile8& mask = *job.mask;
    CImageTile8& result = *job.result;
    const int y0 = job.row * kTile, y1 = std::min(mask.height, y0 + kTile);
    for (int c = 0; c < mask.columns; ++c) {
        if (TileSkipsDisc(job, c)) continue;
        const int x0 = c * kTile, x1 = std::min(mask.width, x0 + kTile);
        CImage8* t = nullptr;
        for (int y = y0; y < y1; ++y) {
            int last = -2;
            for (int x = x0; x < x1; ++x) {
                if (!NeedsDisc(job, x, y)) continue;
                if (last == x - 1)
                    disc.Step(mask, x, y);
                else
                    disc.Start(mask, x, y);
                last = x;
                const uint8_t v = static_cast<uint8_t>(disc.Value());
                if (!t) {
                    if (!result.tiles[c + job.row * result.columns] &&
                        result.fills[c + job.row * result.columns] == v)
                        continue;
                    t = result.GetTileNoCheck(c, job.row);
                    if (!t) {
                        job.failed = true;
                        return;
                    }
                }
                t->pixels[(y - y0) * kTile + (x - x0)] = v;
            }
        }
    }
}

void DiscJobEntry(TParallelFuncParam* param) {
    RunDiscBand(*static_cast<TDiscJob*>(param->item));
}

// Runs the disc bands; result already holds the values of the pixels that need no disc.
TPassResult DiscPass(const CImageTile8& mask, const CImageTile8& square, const CImageTile8* cross,
                     CImageTile8& result, int n, bool isMax, TProgressFunc progress) {
    std::vector<TDiscJob> jobs(static_cast<size_t>(mask.rows));
    std::vector<void*> items;
    for (int r = 0; r < mask.rows; ++r) {
        TDiscJob& job = jobs[r];
        job.mask = &mask;
        job.square = &square;
        job.cross = cross;
        job.result = &result;
        job.row = r;
        job.n = n;
        job.isMax = isMax;
        items.push_back(&job);
    }
    // A disc's windows hold about 3 n * n values; run fewer at once when they are large.
    const double discBytes = 3.5 * double(n) * n * 8;
    const double budget = 512.0 * 1024 * 1024;
    int threads = 0;
    if (discBytes * GetThreadLimit() > budget)
        threads = std::max(1, static_cast<int>(budget / std::max(discBytes, 1.0)));
    if (!RunParallelQueue(DiscJobEntry, items, threads, progress)) return kPassCancelled;
    for (const TDiscJob& job : jobs)
        if (job.failed) return kPassNoMemory;
    return kPassDone;
}

// The largest value of any pixel inside the image.
uint8_t MaxInside(const CImageTile8& image) {
    uint8_t m = 0;
    for (int r = 0; r < image.rows; ++r) {
        const int h = std::min(kTile, image.height - r * kTile);
        for (int c = 0; c < image.columns; ++c) {
            const int i = c + r * image.columns;
            const int w = std::min(kTile, image.width - c * kTile);
            if (const CImage8* t = image.tiles[i]) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) m = std::max(m, t->pixels[y * kTile + x]);
            } else {
                m = std::max(m, image.fills[i]);
            }
        }
    }
    return m;
}

bool Uniform(CImageTile8& image, int w, int h, uint8_t value) {
    if (!image.Resize(w, h)) return false;
    image.Clear(value);
    return true;
}

// One dilation pass into a destination that is resized and cleared first.
bool Dilate(const CImageTile8& source, CImageTile8& destination, int n, bool rows,
            TProgressFunc progress) {
    if (&source == &destination) return false;
    CImageTile8 result;
    const int reach = std::min(std::max(n, 0), std::max(source.width, source.height));
    TPassResult r = kPassNoMemory;
    if (reach == 0)
        r = result.CopyFrom(source) ? kPassDone : kPassNoMemory;
    else if (rows)
        r = RowPass(source, result, reach, true, false, progress);
    else
        r = ColumnPass(source, result, reach, true, false, progress);
    if (r != kPassDone || !destination.Resize(source.width, source.height)) return false;
    ApplyFloor(result, destination.defaultFill);
    Commit(destination, result);
    return true;
}

}  // namespace

// --- 8-bit masks ---------------------------------------------------------------------------------

bool DilateRows(const CImageTile8& source, CImageTile8& destination, int n,
                TProgressFunc progress) {
    return Dilate(source, destination, n, true, progress);
}

bool DilateColumns(const CImageTile8& source, CImageTile8& destination, int n,
                   TProgressFunc progress) {
    return Dilate(source, destination, n, false, progress);
}

bool Grow(CImageTile8& mask, int n, TProgressFunc progress) {
    if (n <= 0 || mask.tileCount == 0) return true;
    // Past the longer side every window already holds the whole line.
    n = std::min(n, std::max(mask.width, mask.height));
    CImageTile8 result;
    if (SquarePasses(mask, result, n, true, false, progress) != kPassDone) return false;
    ApplyFloor(result, mask.defaultFill);
    Commit(mask, result);
    return true;
}

bool GrowCross(CImageTile8& mask, int n, TProgressFunc progress) {
    if (n <= 0 || mask.tileCount == 0) return true;
    n = std::min(n, std::max(mask.width, mask.height));
    CImageTile8 across, down;
    if (RowPass(mask, across, n, true, false, progress) != kPassDone) return false;
    if (ColumnPass(mask, down, n, true, false, progress) != kPassDone) return false;
    for (int i = 0; i < across.tileCount; ++i) {
        const int c = i % across.columns, r = i / across.columns;
        CImage8* a = across.tiles[i];
        const CImage8* d = down.tiles[i];
        if (!a && !d) {
            across.fills[i] = std::max(across.fills[i], down.fills[i]);
            continue;
        }
        if (!a) {
            // Allocation of a result tile can fail: nothing is in place yet.
            a = across.GetTileNoCheck(c, r);
            if (!a) return false;
        }
        if (d) {
            for (int k = 0; k < kTileBytes; ++k)
                a->pixels[k] = std::max(a->pixels[k], d->pixels[k]);
        } else {
            const uint8_t f = down.fills[i];
            for (int k = 0; k < kTileBytes; ++k) a->pixels[k] = std::max(a->pixels[k], f);
        }
    }
    ApplyFloor(across, mask.defaultFill);
    Commit(mask, across);
    return true;
}

bool GrowRound(CImageTile8& mask, int n, TProgressFunc progress) {
    if (n <= 0 || mask.tileCount == 0) return true;
    const int64_t w1 = mask.width - 1, h1 = mask.height - 1;
    CImageTile8 result;
    if (int64_t(n) * n >= w1 * w1 + h1 * h1) {
        // Every disc holds the whole image.
        if (!Uniform(result, mask.width, mask.height, MaxInside(mask))) return false;
    } else {
        CImageTile8 square;
        if (SquarePasses(mask, square, n, true, false, progress) != kPassDone) return false;
        if (!result.CopyFrom(mask) || !GrowCross(result, n, progress)) return false;
        // The cross lies inside the disc and the disc inside the square: only where they
        // differ is the disc looked at.
        CImageTile8 cross;
        if (!cross.CopyFrom(result)) return false;
        if (DiscPass(mask, square, &cross, result, n, true, progress) != kPassDone) return false;
    }
    ApplyFloor(result, mask.defaultFill);
    Commit(mask, result);
    return true;
}

bool ShrinkMask(CImageTile8& mask, int n, TProgressFunc progress) {
    if (n <= 0 || mask.tileCount == 0) return true;
    n = std::min(n, std::max(mask.width, mask.height));
    CImageTile8 result;
    if (SquarePasses(mask, result, n, false, true, progress) != kPassDone) return false;
    Commit(mask, result);
    return true;
}

bool ShrinkMaskTiles(CImageTile8& mask, int n, TProgressFunc progress) {
    if (n <= 0 || mask.tileCount == 0) return true;
    n = std::min(n, std::max(mask.width, mask.height));
    CImageTile8 result;
    if (SquarePasses(mask, result, n, false, false, progress) != kPassDone) return false;
    Commit(mask, result);
    return true;
}

bool ShrinkRound(CImageTile8& mask, int n, int mode, TProgressFunc progress) {
    if (mode != 1 && mode != 2) return false;
    if (n <= 0 || mask.tileCount == 0) return true;
    CImageTile8 square, result;
    // From this distance on every disc reaches outside the image, and reads 0 there.
    const int allOut = std::min((mask.width + 1) / 2, (mask.height + 1) / 2);
    const int squareN = std::min(n, std::max(mask.width, mask.height));
    if (SquarePasses(mask, square, squareN, false, mode == 1, progress) != kPassDone) return false;
    if (n >= allOut) {
        // Only what the square shrink keeps full stays; everything else meets the outside.
        for (int i = 0; i < square.tileCount; ++i) {
            if (CImage8* t = square.tiles[i]) {
                for (int k = 0; k < kTileBytes; ++k) t->pixels[k] = t->pixels[k] == 255 ? 255 : 0;
            } else {
                square.fills[i] = square.fills[i] == 255 ? 255 : 0;
            }
        }
        Commit(mask, square);
        return true;
    }
    if (!result.CopyFrom(mask)) return false;
    if (DiscPass(mask, square, nullptr, result, n, false, progress) != kPassDone) return false;
    Commit(mask, result);
    return true;
}

// --- 1-bit masks ---------------------------------------------------------------------------------

bool Grow(CImageTile1& mask, int n, TProgressFunc progress) {
    return Square1(mask, n, true, progress);
}

bool Shrink(CImageTile1& mask, int n, TProgressFunc progress) {
    return Square1(mask, n, false, progress);
}

bool FindGaps(const CImageTile1& source, CImageTile1& gaps, int n) {
    if (&source == &gaps) return false;
    if (!gaps.Resize(source.width, source.height)) return false;
    gaps.Clear(0);
    if (n <= 0 || source.tileCount == 0) return true;
    n = std::min(n, std::max(source.width, source.height));
    CImageTile8 wide, grown, closed;
    if (!Widen1(source, wide)) return false;
    if (SquarePasses(wide, grown, n, true, false, nullptr) != kPassDone) return false;
    if (SquarePasses(grown, closed, n, false, false, nullptr) != kPassDone) return false;
    grown.FreeTiles();
    // Keep what closing added: closed and not in the source.
    for (int i = 0; i < closed.tileCount; ++i) {
        const int c = i % closed.columns, r = i / closed.columns;
        const CImage8* s = wide.tiles[i];
        CImage8* t = closed.tiles[i];
        if (!s) {
            if (wide.fills[i]) closed.SetTileValue(c, r, 0);
            continue;
        }
        if (!t) {
            if (!closed.fills[i]) continue;
            t = closed.GetTileNoCheck(c, r);
            if (!t) return false;
        }
        for (int k = 0; k < kTileBytes; ++k)
            if (s->pixels[k]) t->pixels[k] = 0;
    }
    CImageTile1 result;
    if (!Narrow8(closed, result)) return false;
    Commit(gaps, result);
    return true;
}

// --- Plain images --------------------------------------------------------------------------------

bool GrowRoundImage8(CImage8& image, int n) {
    if (n <= 0 || !image.HasPixels()) return true;
    CImageTile8 tiled;
    if (!tiled.SetFromImage(image)) return false;
    if (!GrowRound(tiled, n)) return false;
    tiled.ToImage(image);
    return true;
}

// --- Sliding extreme -----------------------------------------------------------------------------
// A monotone queue: values that can never be the extreme again are dropped as a better one
// arrives, so each value is pushed and dropped once.

CSlidingExtreme::~CSlidingExtreme() {
    std::free(values);
}

bool CSlidingExtreme::Init(int count, bool maximum) {
    std::free(values);
    values = nullptr;
    size = 0;
    if (count < 1) return false;
    // Value and age of each queued entry.
    values = static_cast<int*>(std::malloc(sizeof(int) * 2 * size_t(count)));
    if (!values) return false;
    size = count;
    isMax = maximum;
    position = 0;
    head = 0;
    queued = 0;
    return true;
}

void CSlidingExtreme::Load(const CImageTile8& image, int x, int y) {
    head = 0;
    queued = 0;
    position = 0;
    for (int k = 0; k < size; ++k) Push(image.GetPixel(x + k, y));
}

void CSlidingExtreme::Push(int v) {
    int* ages = values + size;
    const int age = position++;
    // The oldest entry leaves the window as this one enters.
    if (queued > 0 && age - ages[head] >= size) {
        head = head + 1 == size ? 0 : head + 1;
        --queued;
    }
    // Drop the newest entries the new value beats or ties: it outlives them.
    while (queued > 0) {
        const int last = (head + queued - 1) % size;
        if (isMax ? values[last] > v : values[last] < v) break;
        --queued;
    }
    const int slot = (head + queued) % size;
    values[slot] = v;
    ages[slot] = age;
    ++queued;
}

}  // namespace neet
