// Flips of tiled-image rectangles. Rows are read tile segment by tile segment into a scratch line
// and written back the way the pixel writer would store them one by one (an unallocated tile is
// only allocated for a value other than its fill), so the result, the allocations and the
// counters match a pixel-by-pixel flip without a tile lookup per pixel.
#include "image/tiles/mirror.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/blit.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kN = 128;

template <class T>
using Tile = CImageTile<T, kN>;
template <class T>
using PixelOf = typename Tile<T>::Pixel;

// A 1-bit fill is stored in a byte; only its low bit is a pixel.
template <class T>
PixelOf<T> FillAt(const Tile<T>& img, int index) {
    if constexpr (Tile<T>::kBitsPerPixel == 1) {
        return img.fills[index] & 1;
    } else {
        return img.fills[index];
    }
}

// Pixels [x, x + n) of row y, which lie inside the image, into line (1-bit: a byte per pixel).
template <class T>
void ReadRow(const Tile<T>& img, int x, int y, int n, PixelOf<T>* line) {
    const int row = y / kN;
    const size_t rowOffset = static_cast<size_t>(y & (kN - 1)) * Tile<T>::kTileRowBytes;
    const int end = x + n;
    while (x < end) {
        const int col = x / kN, tx = x & (kN - 1);
        const int m = std::min(kN - tx, end - x);
        const int i = col + row * img.columns;
        if (const T* t = img.tiles[i]) {
            const uint8_t* src = t->pixels + rowOffset;
            if constexpr (Tile<T>::kBitsPerPixel == 1) {
                for (int k = 0; k < m; ++k) line[k] = (src[(tx + k) >> 3] >> ((tx + k) & 7)) & 1;
            } else {
                std::memcpy(line, reinterpret_cast<const PixelOf<T>*>(src) + tx,
                            static_cast<size_t>(m) * sizeof(PixelOf<T>));
            }
        } else {
            std::fill_n(line, m, FillAt(img, i));
        }
        line += m;
        x += m;
    }
}

// Tiles whose new content is decided as a whole: unallocated tiles wholly inside the rectangle
// whose mirrored area is a single fill. The row walk passes over them and they take that fill
// at the end, so flipping between flat tiles allocates nothing.
template <class T>
struct TFlipPlan {
    int col0 = 0;
    int row0 = 0;
    int cols = 0;
    std::vector<uint8_t> marked;                      // cols x tile rows of the rectangle
    std::vector<uint8_t> wholeRow;                    // every tile of the tile row is marked
    std::vector<std::pair<int, PixelOf<T>>> entries;  // (tile index, new fill)

    const uint8_t* RowMarks(int tileRow) const {
        return marked.data() + static_cast<size_t>(tileRow - row0) * cols;
    }
};

// mirrorX and mirrorY map a coordinate to the one it is flipped to (identity on the other axis).
template <class T, class MapX, class MapY>
void BuildPlan(const Tile<T>& img, const TRect& r, MapX mirrorX, MapY mirrorY, TFlipPlan<T>& plan) {
    plan.col0 = r.x / kN;
    plan.row0 = r.y / kN;
    const int col1 = (r.x + r.w - 1) / kN, row1 = (r.y + r.h - 1) / kN;
    plan.cols = col1 - plan.col0 + 1;
    plan.marked.assign(static_cast<size_t>(plan.cols) * (row1 - plan.row0 + 1), 0);
    plan.wholeRow.assign(static_cast<size_t>(row1 - plan.row0 + 1), 0);
    for (int tr = plan.row0; tr <= row1; ++tr) {
        int markedInRow = 0;
        for (int tc = plan.col0; tc <= col1; ++tc) {
            const int i = tc + tr * img.columns;
            if (img.tiles[i]) continue;
            // The tile's part inside the image must lie wholly in the rectangle.
            const int x0 = tc * kN, x1 = std::min(x0 + kN, img.width);
            const int y0 = tr * kN, y1 = std::min(y0 + kN, img.height);
            if (x0 < r.x || y0 < r.y || x1 > r.x + r.w || y1 > r.y + r.h) continue;
            const int sx0 = std::min(mirrorX(x0), mirrorX(x1 - 1)) / kN;
            const int sx1 = std::max(mirrorX(x0), mirrorX(x1 - 1)) / kN;
            const int sy0 = std::min(mirrorY(y0), mirrorY(y1 - 1)) / kN;
            const int sy1 = std::max(mirrorY(y0), mirrorY(y1 - 1)) / kN;
            const PixelOf<T> v = FillAt(img, sx0 + sy0 * img.columns);
            bool flat = true;
            for (int sr = sy0; sr <= sy1 && flat; ++sr) {
                for (int sc = sx0; sc <= sx1 && flat; ++sc) {
                    const int si = sc + sr * img.columns;
                    flat = !img.tiles[si] && FillAt(img, si) == v;
                }
            }
            if (!flat) continue;
            plan.marked[static_cast<size_t>(tr - plan.row0) * plan.cols + (tc - plan.col0)] = 1;
            plan.entries.emplace_back(i, v);
            ++markedInRow;
        }
        plan.wholeRow[static_cast<size_t>(tr - plan.row0)] = markedInRow == plan.cols;
    }
}

template <class T>
void AddToCounter(Tile<T>& img, int index, int n) {
    if (!img.noCount) img.records[index].changeCounter += static_cast<uint64_t>(n);
}

// line into pixels [x, x + n) of row y, with the pixel writer's rules: an unallocated tile takes
// the pixels from the first one that differs from its fill (the earlier ones equal the fill the
// new tile starts with) and stays as it is when none differs. Tiles marked in the plan are passed
// over. A tile that cannot be allocated loses its pixels.
template <class T>
void WriteRow(Tile<T>& img, int x, int y, int n, const PixelOf<T>* line, const TFlipPlan<T>& plan) {
    const int row = y / kN;
    const size_t rowOffset = static_cast<size_t>(y & (kN - 1)) * Tile<T>::kTileRowBytes;
    const uint8_t* marks = plan.RowMarks(row);
    const int end = x + n;
    while (x < end) {
        const int col = x / kN, tx = x & (kN - 1);
        const int m = std::min(kN - tx, end - x);
        const int i = col + row * img.columns;
        if (!marks[col - plan.col0]) {
            T* t = img.tiles[i];
            int from = 0;
            if (!t) {
                const PixelOf<T> fill = FillAt(img, i);
                while (from < m && line[from] == fill) ++from;
                if (from < m) t = img.GetTileNoCheck(col, row);
            }
            if (t) {
                uint8_t* dst = t->pixels + rowOffset;
                if constexpr (Tile<T>::kBitsPerPixel == 1) {
                    for (int k = from; k < m; ++k) {
                        const int p = tx + k;
                        uint8_t& b = dst[p >> 3];
                        b = uint8_t((b & ~(1u << (p & 7))) | (unsigned(line[k] & 1) << (p & 7)));
                    }
                } else {
                    std::memcpy(reinterpret_cast<PixelOf<T>*>(dst) + tx + from, line + from,
                                static_cast<size_t>(m - from) * sizeof(PixelOf<T>));
                }
                AddToCounter(img, i, m - from);
            }
        }
        line += m;
        x += m;
    }
}

template <class T>
void ApplyPlan(Tile<T>& img, const TFlipPlan<T>& plan) {
    for (const auto& e : plan.entries) {
        img.SetTileValue(e.first % img.columns, e.first / img.columns, e.second);
    }
}

template <class T>
bool MirrorHorizontalT(Tile<T>& img, const TRect& rect, TProgressFunc progress) {
    TRect r = rect;
    if (!ClipRect(img.width, img.height, r)) return false;
    std::unique_ptr<PixelOf<T>[]> line(new (std::nothrow) PixelOf<T>[static_cast<size_t>(r.w)]);
    if (!line) return false;
    const int sum = r.x + (r.x + r.w - 1);  // x and sum - x swap places
    TFlipPlan<T> plan;
    BuildPlan(
        img, r, [sum](int x) { return sum - x; }, [](int y) { return y; }, plan);
    const uint64_t failedBefore = img.CountFailedAllocations();
    for (int y = r.y; y < r.y + r.h; ++y) {
        if (!plan.wholeRow[static_cast<size_t>(y / kN - plan.row0)]) {
            ReadRow(img, r.x, y, r.w, line.get());
            std::reverse(line.get(), line.get() + r.w);
            WriteRow(img, r.x, y, r.w, line.get(), plan);
        }
        ReportProgress(progress, y - r.y, r.h);
    }
    ApplyPlan(img, plan);
    return img.CountFailedAllocations() == failedBefore;
}

template <class T>
bool MirrorVerticalT(Tile<T>& img, const TRect& rect, TProgressFunc progress) {
    TRect r = rect;
    if (!ClipRect(img.width, img.height, r)) return false;
    // Rows are swapped in pairs; a middle row maps onto itself and is left as it is.
    std::unique_ptr<PixelOf<T>[]> lines(new (std::nothrow)
                                            PixelOf<T>[static_cast<size_t>(r.w) * 2]);
    if (!lines) return false;
    PixelOf<T>* upper = lines.get();
    PixelOf<T>* lower = upper + r.w;
    const int sum = r.y + (r.y + r.h - 1);
    TFlipPlan<T> plan;
    BuildPlan(
        img, r, [](int x) { return x; }, [sum](int y) { return sum - y; }, plan);
    const uint64_t failedBefore = img.CountFailedAllocations();
    const int pairs = r.h / 2;
    for (int k = 0; k < pairs; ++k) {
        const int ya = r.y + k, yb = sum - ya;
        const bool wholeA = plan.wholeRow[static_cast<size_t>(ya / kN - plan.row0)];
        const bool wholeB = plan.wholeRow[static_cast<size_t>(yb / kN - plan.row0)];
        if (!wholeA || !wholeB) {
            ReadRow(img, r.x, ya, r.w, upper);
            ReadRow(img, r.x, yb, r.w, lower);
            if (!wholeA) WriteRow(img, r.x, ya, r.w, lower, plan);
            if (!wholeB) WriteRow(img, r.x, yb, r.w, upper, plan);
        }
        ReportProgress(progress, k, pairs);
    }
    ApplyPlan(img, plan);
    return img.CountFailedAllocations() == failedBefore;
}

}  // namespace

template <class Image>
bool MirrorHorizontal(CImageTile<Image, 128>& image, const TRect& rect, TProgressFunc progress) {
    return MirrorHorizontalT(image, rect, progress);
}

template <class Image>
bool MirrorVertical(CImageTile<Image, 128>& image, const TRect& rect, TProgressFunc progress) {
    return MirrorVerticalT(image, rect, progress);
}

template bool MirrorHorizontal(CImageTile<CImage1, 128>&, const TRect&, TProgressFunc);
template bool MirrorHorizontal(CImageTile<CImage8, 128>&, const TRect&, TProgressFunc);
template bool MirrorHorizontal(CImageTile<CImage16, 128>&, const TRect&, TProgressFunc);
template bool MirrorHorizontal(CImageTile<CImage32, 128>&, const TRect&, TProgressFunc);
template bool MirrorHorizontal(CImageTile<CImage64, 128>&, const TRect&, TProgressFunc);
template bool MirrorVertical(CImageTile<CImage1, 128>&, const TRect&, TProgressFunc);
template bool MirrorVertical(CImageTile<CImage8, 128>&, const TRect&, TProgressFunc);
template bool MirrorVertical(CImageTile<CImage16, 128>&, const TRect&, TProgressFunc);
template bool MirrorVertical(CImageTile<CImage32, 128>&, const TRect&, TProgressFunc);
template bool MirrorVertical(CImageTile<CImage64, 128>&, const TRect&, TProgressFunc);

}  // namespace neet
