// Halftone screens: pattern banks built once per setting change, then per-pixel look-ups.
#include "image/raster/halftone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/numeric/bits.h"
#include "base/numeric/math_util.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"

namespace neet {

namespace {

constexpr int kLevels = 256;

constexpr int32_t kBayer8[64] = {
    0,  32, 8,  40, 2,  34, 10, 42,  //
    48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38,  //
    60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41,  //
    51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37,  //
    63, 31, 55, 23, 61, 29, 53, 21,
};

constexpr int32_t kBayer4[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Floor division and its remainder for a positive divisor, so screens repeat on negative
// coordinates instead of reading before their patterns.
inline void Split(int64_t v, int64_t d, int64_t& q, int64_t& r) {
    q = v / d;
    r = v - q * d;
    if (r < 0) {
        r += d;
        --q;
    }
}

int CountSet(const CImage1& img) {
    const TBitTables& t = GetBitTables();
    const int full = img.width >> 3, rest = img.width & 7;
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.RowPtr(y);
        for (int i = 0; i < full; ++i) n += t.popCount8[row[i]];
        if (rest) n += t.popCount8[row[full] & t.width[rest]];
    }
    return n;
}

void SetBit(CImage1& img, int x, int y) {
    *img.BytePtrUnchecked(x, y) |= GetBitMaskTable()[x & 7];
}

// Copy of src into dst (same size), every pixel inverted when asked; padding bits stay clear.
void CopyBits(CImage1& dst, const CImage1& src, bool invert) {
    const TBitTables& t = GetBitTables();
    const int bytes = (src.width + 7) >> 3, rest = src.width & 7;
    const uint8_t flip = invert ? 0xFF : 0x00;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* s = src.RowPtr(y);
        uint8_t* d = dst.RowPtr(y);
        for (int i = 0; i < bytes; ++i) d[i] = s[i] ^ flip;
        if (rest) d[bytes - 1] &= t.width[rest];
    }
}

// Pixel indices (x + n * y) of an n x n cell by squared distance of their centres from the cell
// centre, nearest or farthest first, row-major among equals.
std::vector<int> GrowthOrder(int n, bool farthestFirst) {
    std::vector<int> order(size_t(n) * n);
    std::vector<int64_t> dist(order.size());
    for (int i = 0; i < n * n; ++i) {
        order[i] = i;
        // Doubled coordinates keep the centre (n / 2, n / 2) on the integer grid.
        const int64_t dx = 2 * (i % n) + 1 - n, dy = 2 * (i / n) + 1 - n;
        dist[i] = dx * dx + dy * dy;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return farthestFirst ? dist[a] > dist[b] : dist[a] < dist[b];
    });
    // The centre pixel itself is never grown from the corners.
    if (farthestFirst && !order.empty() && dist[order.back()] == 0) order.pop_back();
    return order;
}

// Small cells: sources 0..127 grow a dot from the centre, 128..255 grow from the corners.
void BuildSmallDots(CImage1* patterns, int n) {
    const int area = n * n;
    for (int half = 0; half < 2; ++half) {
        const std::vector<int> order = GrowthOrder(n, half == 1);
        for (int j = 0; j < 128; ++j) {
            CImage1& p = patterns[128 * half + j];
            Fill(p, 0);
            const int count = std::min<int>(j * area / 128, int(order.size()));
            for (int k = 0; k < count; ++k) SetBit(p, order[k] % n, order[k] / n);
        }
    }
}

// Large cells: of 1024 dots of growing radius, source j is the first whose share of set pixels
// is nearest j / 127; the upper half of the levels are the lower half's sources inverted.
bool BuildLargeDots(CImage1* patterns, int n) {
    constexpr int kDots = 1024;
    CImage1 dot;
    if (!dot.Resize(n, n)) return false;
    TDabStyle8 style;
    style.colour = 1;
    style.opacity = 255;
    style.supersample = 20;
    style.stepX = 1;
    style.stepY = 1;
    const double cx = 0.5 * n + 0.25, cy = 0.5 * n + 1.0 / 6.0;
    const auto draw = [&](int k) {
        Fill(dot, 0);
        FillCircle(style, dot, TCircle{cx, cy, k / 1023.0 * 0.5 * std::sqrt(2.0) * 1.1 * n});
    };
    std::vector<int> counts(kDots);
    for (int k = 0; k < kDots; ++k) {
        draw(k);
        counts[k] = CountSet(dot);
    }
    // |count / n^2 - j / 127| compared exactly as |127 count - j n^2|.
    const int64_t area = int64_t(n) * n;
    for (int j = 0; j < 128; ++j) {
        int best = 0;
        int64_t bestGap = -1;
        for (int k = 0; k < kDots; ++k) {
            const int64_t gap = std::llabs(127 * int64_t(counts[k]) - j * area);
            if (bestGap < 0 || gap < bestGap) {
                bestGap = gap;
                best = k;
            }
        }
        draw(best);
        CopyBits(patterns[j], dot, false);
        CopyBits(patterns[255 - j], dot, true);
    }
    return true;
}

// Lines: level i sets pixels in row-major (or column-major) order while 100 i / 256 keeps up
// with the share already set; level 255 sets every pixel.
void BuildLines(CImage1* patterns, int n, bool columns) {
    const int area = n * n;
    for (int i = 0; i < kLevels; ++i) {
        CImage1& p = patterns[i];
        Fill(p, i == kLevels - 1 ? 1 : 0);
        if (i == 0 || i == kLevels - 1) continue;
        const int target = 100 * i / 256;
        for (int a = 0; a < area && target >= 100 * a / area; ++a) {
            if (columns)
                SetBit(p, a / n, a % n);
            else
                SetBit(p, a % n, a / n);
        }
    }
}

}  // namespace

CHalftoneScreen::CHalftoneScreen() {
    std::copy(kBayer8, kBayer8 + 64, bayer);
}

CHalftoneScreen::~CHalftoneScreen() = default;

void CHalftoneScreen::Clear() {
    patterns.reset();
    cellWidth = 1;
    cellHeight = 1;
    type = kHalftoneNone;
    std::fill(lower, lower + kLevels, 0);
    std::fill(upper, upper + kLevels, 0);
    std::fill(fraction, fraction + kLevels, 0);
}

bool CHalftoneScreen::Build(int newType, double lines, int dpi) {
    if (newType < kHalftoneCircle || newType > kHalftoneYLine) return false;
    if (!(lines > 0) || !std::isfinite(lines) || dpi < 1) return false;
    // A cell under 2 pixels (1 dpi documents, 72 dpi at 150 lines) would leave no room for a
    // pattern and divide by zero; a huge one would take seconds and megabytes.
    const double cell = dpi / lines;
    const double side = newType == kHalftoneCircle ? cell / std::sqrt(2.0) : cell;
    const int n = side >= kMaxCell ? kMaxCell : std::max(2, int(RoundHalfAway(side)));

    std::unique_ptr<CImage1[]> built(new (std::nothrow) CImage1[kLevels]);
    if (!built) return false;
    for (int i = 0; i < kLevels; ++i)
        if (!built[i].Resize(n, n)) return false;
    if (newType == kHalftoneCircle) {
        if (n * n < 256)
            BuildSmallDots(built.get(), n);
        else if (!BuildLargeDots(built.get(), n))
            return false;
    } else {
        BuildLines(built.get(), n, newType == kHalftoneYLine);
    }

    Clear();
    patterns = std::move(built);
    type = newType;
    cellWidth = patterns[0].width;
    cellHeight = patterns[0].height;
    int counts[kLevels];
    for (int i = 0; i < kLevels; ++i) counts[i] = CountSet(patterns[i]);
    for (int first = 0; first < kLevels;) {
        int end = first + 1;
        while (end < kLevels && counts[end] == counts[first]) ++end;
        const int next = std::min(end, kLevels - 1);
        for (int i = first; i < end; ++i) {
            lower[i] = first;
            upper[i] = next;
            fraction[i] = next - first > 1 ? (i - first) * 64 / (next - first) : -1;
        }
        first = end;
    }
    return true;
}

const CImage1* CHalftoneScreen::Pattern(int level) const {
    if (!patterns || level < 0 || level >= kLevels) return nullptr;
    return &patterns[level];
}

int CHalftoneScreen::PixelOf(int pattern, int px, int py) const {
    return (*patterns[pattern].BytePtrUnchecked(px, py) >> (px & 7)) & 1;
}

int CHalftoneScreen::Test(int x, int y, int v) const {
    if (v <= 0) return 0;
    if (v >= 255) return 1;
    if (!patterns) return v >= 128;
    int64_t cx, cy, px, py;
    Split(x, cellWidth, cx, px);
    Split(y, cellHeight, cy, py);
    const int f = fraction[v];
    const int ix = int(px), iy = int(py);
    if (type == kHalftoneCircle) {
        if ((cx + cy) & 1) {
            if (v < 128) return 0;
        } else if (v >= 128) {
            return 1;
        }
        if (f <= 0) return PixelOf(v, ix, iy);
        const int64_t u = cx + (cx + cy) / 2;
        const int b = bayer[(u & 7) + ((cy - u) & 7) * 8];
        if (upper[v] == 128 || upper[v] == 255) return f >= b ? 1 : PixelOf(lower[v], ix, iy);
        return PixelOf(f >= b ? upper[v] : lower[v], ix, iy);
    }
    if (f <= 0) return PixelOf(v, ix, iy);
    const int b = bayer[(cx & 7) + (cy & 7) * 8];
    return PixelOf(f < b ? lower[v] : upper[v], ix, iy);
}

CDitherSettings::CDitherSettings() {
    SetMode(kDitherScreen);
}

void CDitherSettings::SetMode(int newMode) {
    if (newMode < kDitherScreen || newMode > kDitherColumnRamp) newMode = kDitherThreshold;
    mode = newMode;
    switch (mode) {
        case kDitherScreen:
            screen.Build(kHalftoneCircle, lines, dpi);
            break;
        case kDitherBayer:
            cellSize = 4;
            matrix.assign(kBayer4, kBayer4 + 16);
            break;
        case kDitherRowRamp:
            cellSize = 4;
            matrix.resize(16);
            for (int k = 0; k < 16; ++k) matrix[k] = k;
            break;
        case kDitherColumnRamp:
            cellSize = 4;
            matrix.resize(16);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) matrix[i + 4 * j] = 4 * i + j;
            break;
        default:
            break;
    }
}

bool CDitherSettings::Test(int x, int y, int v) const {
    switch (mode) {
        case kDitherScreen:
            return screen.Test(x, y, v) != 0;
        case kDitherBayer:
        case kDitherRowRamp:
        case kDitherColumnRamp: {
            const int64_t size = cellSize;
            if (size <= 0 || matrix.size() != size_t(size * size)) break;
            int64_t q, px, py;
            Split(x, size, q, px);
            Split(y, size, q, py);
            const int64_t t = std::min<int64_t>(size * size * matrix[size_t(px + size * py)], 255);
            return v > t;
        }
        default:
            break;
    }
    return v >= 128;
}

}  // namespace neet
