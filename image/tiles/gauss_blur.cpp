// Gaussian blur kernels. Rows are read into contiguous lines and written back a tile segment at
// a time; columns are swept row by row over one tile column, with one running sum or
// accumulator per column, so no pass reads pixels one by one. Colour pixels are split into an
// alpha plane and three alpha-weighted colour planes before they are summed.
#include "image/tiles/gauss_blur.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "image/tiles/tile_rows.h"

namespace neet {

namespace {

using namespace tile_rows;

constexpr int kTile = 128;
// Largest radius the direct convolution takes: its sums then stay within 32 bits below 64-bit
// pixels.
constexpr double kDirectRadiusLimit = 100.0;

// Pixel word, accumulator of the direct convolution, and the layout of each depth: one plane of
// plain values, or alpha and three colour channels of kShift bits each.
template <class Img>
struct TDepth;
template <>
struct TDepth<CImageTile8> {
    using Pixel = uint8_t;
    using Acc = uint32_t;
    static constexpr int kPlanes = 1;
    static constexpr int kShift = 8;
};
template <>
struct TDepth<CImageTile16> {
    using Pixel = uint16_t;
    using Acc = uint32_t;
    static constexpr int kPlanes = 1;
    static constexpr int kShift = 16;
};
template <>
struct TDepth<CImageTile32> {
    using Pixel = uint32_t;
    using Acc = uint32_t;
    static constexpr int kPlanes = 4;
    static constexpr int kShift = 8;
};
template <>
struct TDepth<CImageTile64> {
    using Pixel = uint64_t;
    using Acc = uint64_t;
    static constexpr int kPlanes = 4;
    static constexpr int kShift = 16;
};

template <class Img>
using PixelOf = typename TDepth<Img>::Pixel;

template <class Img>
constexpr uint64_t kChannelMask = (uint64_t(1) << TDepth<Img>::kShift) - 1;

// Alpha (or the plain value) and the alpha-weighted channels of p into planes[k][i].
template <class Img, class S>
inline void Split(PixelOf<Img> p, S* const* planes, size_t i) {
    if constexpr (TDepth<Img>::kPlanes == 1) {
        planes[0][i] = S(p);
    } else {
        constexpr int s = TDepth<Img>::kShift;
        constexpr uint64_t m = kChannelMask<Img>;
        const S a = S(uint64_t(p) >> (3 * s));
        planes[0][i] = a;
        planes[1][i] = a * S((uint64_t(p) >> (2 * s)) & m);
        planes[2][i] = a * S((uint64_t(p) >> s) & m);
        planes[3][i] = a * S(uint64_t(p) & m);
    }
}

// The pixel of the sums: alpha = total / weight and each channel = its sum / total, truncated;
// 0 when total is 0. Plain values: total / weight.
template <class Img, class S>
inline PixelOf<Img> Join(S total, S weight, S r, S g, S b) {
    using P = PixelOf<Img>;
    if (total == 0 || weight == 0) return 0;
    if constexpr (TDepth<Img>::kPlanes == 1) {
        return P(total / weight);
    } else {
        constexpr int s = TDepth<Img>::kShift;
        return P(uint64_t(total / weight) << (3 * s) | uint64_t(r / total) << (2 * s) |
                 uint64_t(g / total) << s | uint64_t(b / total));
    }
}

template <class P>
bool AnyNonZero(const P* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return true;
    return false;
}

// floor(x / d) for every 32-bit x by one multiplication: with m = floor(2^64 / d) + 1 the error
// m * d - 2^64 is at most d, so x times it stays below 2^64 and the high half of x * m is exact.
// The plain depths divide each sum by a weight total that changes only near the edges.
class CExactDivider {
public:
    void Set(uint32_t d) {
        d_ = d;
        m_ = d > 1 ? ~uint64_t(0) / d + 1 : 0;
    }
    uint32_t Divisor() const { return d_; }
    uint32_t operator()(uint32_t x) const {
        if (d_ <= 1) return x;
        return uint32_t((static_cast<unsigned __int128>(x) * m_) >> 64);
    }

private:
    uint32_t d_ = 0;
    uint64_t m_ = 0;
};

// floor(x / d) for x below 2^24 with a 32-bit multiplier, so rows of it vectorise: with 2^l >= d,
// m = ceil(2^(24 + l) / d) is below 2^26 and exact for every such x (Granlund and Montgomery). An
// 8-bit depth's sums stay below 2^24: at most 255 times a weight total of 64 * 601.
struct CShortDivider {
    uint32_t mult = 0;
    int shift = 0;
    void Set(uint32_t d) {
        int l = 0;
        while ((uint64_t(1) << l) < d) ++l;
        shift = 24 + l;
        mult = d ? uint32_t(((uint64_t(1) << shift) + d - 1) / d) : 0;
    }
};

// Join of a plain depth's sum with the divider's weight total.
template <class Img>
inline PixelOf<Img> JoinPlain(uint32_t total, const CExactDivider& weight) {
    if (total == 0 || weight.Divisor() == 0) return 0;
    return PixelOf<Img>(weight(total));
}

// --- Weighted sums of rows ----------------------------------------------------------------------

// dst[j] += w * src[j] and dst[j] += w * (a[j] + b[j]) over m entries. Sums wrap as unsigned
// integers do, so adding the two taps of a symmetric weight first gives the same totals with half
// the multiplications. The 32-bit forms are built per instruction set: without SSE4.1 a vector
// of 32-bit products takes several shuffles.
template <class Acc>
inline void MacRowPlain(Acc* dst, const Acc* src, Acc w, int m) {
    for (int j = 0; j < m; ++j) dst[j] += w * src[j];
}
template <class Acc>
inline void MacPairPlain(Acc* dst, const Acc* a, const Acc* b, Acc w, int m) {
    for (int j = 0; j < m; ++j) dst[j] += w * (a[j] + b[j]);
}

struct TMacRows {
    void (*row)(uint32_t* dst, const uint32_t* src, uint32_t w, int m);
    void (*pair)(uint32_t* dst, const uint32_t* a, const uint32_t* b, uint32_t w, int m);
    // out[j] = (total[j] * mult) >> shift: an 8-bit depth's sums over one weight total (see
    // CShortDivider).
    void (*divide8)(const uint32_t* total, uint8_t* out, int m, uint32_t mult, int shift);
};

#define NEET_MAC_ROWS(Name, Attr)                                                            \
    Attr void MacRow##Name(uint32_t* dst, const uint32_t* src, uint32_t w, int m) {          \
        for (int j = 0; j < m; ++j) dst[j] += w * src[j];                                    \
    }                                                                                        \
    Attr void MacPair##Name(uint32_t* dst, const uint32_t* a, const uint32_t* b, uint32_t w, \
                            int m) {                                                         \
        for (int j = 0; j < m; ++j) dst[j] += w * (a[j] + b[j]);                             \
    }                                                                                        \
    Attr void Divide8##Name(const uint32_t* total, uint8_t* out, int m, uint32_t mult,       \
                            int shift) {                                                     \
        for (int j = 0; j < m; ++j) out[j] = uint8_t((uint64_t(total[j]) * mult) >> shift);  \
    }                                                                                        \
    const TMacRows kMacRows##Name = {&MacRow##Name, &MacPair##Name, &Divide8##Name};

NEET_MAC_ROWS(Sse2, )
#if defined(__x86_64__) || defined(__i386__)
NEET_MAC_ROWS(Sse41, __attribute__((target("sse4.1"))))
NEET_MAC_ROWS(Avx2, __attribute__((target("avx2"))))
CCpuDispatch<const TMacRows*> g_macRows({&kMacRowsSse2, &kMacRowsSse41, &kMacRowsAvx2, nullptr});
#else
CCpuDispatch<const TMacRows*> g_macRows({&kMacRowsSse2, nullptr, nullptr, nullptr});
#endif
#undef NEET_MAC_ROWS

template <class Acc>
inline void MacRow(Acc* dst, const Acc* src, Acc w, int m) {
    if constexpr (std::is_same_v<Acc, uint32_t>)
        g_macRows.Get()->row(dst, src, w, m);
    else
        MacRowPlain(dst, src, w, m);
}
template <class Acc>
inline void MacPair(Acc* dst, const Acc* a, const Acc* b, Acc w, int m) {
    if constexpr (std::is_same_v<Acc, uint32_t>)
        g_macRows.Get()->pair(dst, a, b, w, m);
    else
        MacPairPlain(dst, a, b, w, m);
}

// --- Direct convolution --------------------------------------------------------------------------

struct TWeights {
    std::vector<uint32_t> w;       // w[|k|]
    std::vector<uint32_t> prefix;  // prefix[k + n + 1] = sum of w[|j|] for j = -n .. k
    int n = 0;
    bool Make(double radius) {
        std::vector<int> table;
        if (!CGaussBlur::GaussWeights(radius, table)) return false;
        n = static_cast<int>(table.size()) - 1;
        w.assign(table.begin(), table.end());
        prefix.assign(static_cast<size_t>(2 * n + 2), 0);
        for (int k = -n; k <= n; ++k) prefix[k + n + 1] = prefix[k + n] + w[std::abs(k)];
        return true;
    }
    // Sum of the weights of the taps of position i that lie in 0 .. len - 1.
    uint32_t InRange(int i, int len) const {
        const int lo = std::max(-n, -i), hi = std::min(n, len - 1 - i);
        return prefix[hi + n + 1] - prefix[lo + n];
    }
};

// Rows y0 .. y1 - 1 at columns x0 .. x1 - 1 of the clip; taps past the clip's sides are missing,
// so a row cut into several jobs sums as it does whole.
template <class Img>
struct TGaussRowsJob {
    using D = TDepth<Img>;
    using Acc = typename D::Acc;
    const Img* source = nullptr;
    Img* destination = nullptr;
    const TWeights* weights = nullptr;
    TClip clip;
    int y0 = 0, y1 = 0;
    int x0 = 0, x1 = 0;
    // When set, byte x - clip.x0 of it becomes 1 where a written row is not 0 at column x (the
    // job's own columns only).
    uint8_t* nonZero = nullptr;
    bool failed = false;

    void Run() {
        constexpr int kChunk = 256;
        const int n = weights->n;
        const int len = clip.x1 - clip.x0;
        const int width = x1 - x0;
        // The pixels in reach of the job's columns.
        const int lo = std::max(clip.x0, x0 - n), hi = std::min(clip.x1, x1 + n);
        const size_t padded = size_t(width) + 2 * size_t(n);
        std::vector<PixelOf<Img>> line(static_cast<size_t>(hi - lo)),
            out(static_cast<size_t>(width));
        std::vector<Acc> planeStore(padded * D::kPlanes, 0),
            accStore(static_cast<size_t>(kChunk) * D::kPlanes);
        Acc* base[4] = {};  // column x0 - n
        Acc* planes[4] = {};
        Acc* acc[4] = {};
        CExactDivider divider;
        const Acc full = weights->prefix.back();
        CShortDivider fullShort;
        fullShort.Set(uint32_t(full));
        for (int p = 0; p < D::kPlanes; ++p) {
            base[p] = planeStore.data() + p * padded;
            planes[p] = base[p] + n;
            acc[p] = accStore.data() + p * kChunk;
        }
        // Failures gather here, not in the job, whose neighbours in the list run beside it.
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            ReadRow(*source, y, lo, hi - lo, line.data());
            if (!AnyNonZero(line.data(), hi - lo)) continue;
            for (int i = 0; i < hi - lo; ++i) Split<Img>(line[i], base, size_t(lo - x0 + n + i));
            for (int i0 = 0; i0 < width; i0 += kChunk) {
                const int m = std::min(kChunk, width - i0);
                // Position of the chunk's first pixel within the clip's row.
                const int g0 = x0 - clip.x0 + i0;
                for (int p = 0; p < D::kPlanes; ++p) std::fill_n(acc[p], m, Acc(0));
                // Planes are padded by n zeros on both sides, so every tap pairs.
                for (int p = 0; p < D::kPlanes; ++p)
                    MacRow(acc[p], planes[p] + i0, Acc(weights->w[0]), m);
                for (int k = 1; k <= n; ++k) {
                    const Acc wk = weights->w[k];
                    if (wk == 0) continue;
                    for (int p = 0; p < D::kPlanes; ++p)
                        MacPair(acc[p], planes[p] + i0 + k, planes[p] + i0 - k, wk, m);
                }
                // Pixels whose taps all lie in the row share the full total.
                int j0 = 0, j1 = 0;
                if constexpr (std::is_same_v<Img, CImageTile8>) {
                    j0 = std::clamp(n - g0, 0, m);
                    j1 = std::clamp(len - n - g0, j0, m);
                    g_macRows.Get()->divide8(acc[0] + j0, out.data() + i0 + j0, j1 - j0,
                                             fullShort.mult, fullShort.shift);
                }
                for (int j = 0; j < m; ++j) {
                    if (j == j0 && j1 > j0) {
                        j = j1 - 1;
                        continue;
                    }
                    const int i = g0 + j;
                    const Acc wsum = i >= n && i + n < len ? full : weights->InRange(i, len);
                    if constexpr (D::kPlanes == 1) {
                        if (wsum != divider.Divisor()) divider.Set(wsum);
                        out[i0 + j] = JoinPlain<Img>(acc[0][j], divider);
                    } else {
                        out[i0 + j] =
                            Join<Img, Acc>(acc[0][j], wsum, acc[1][j], acc[2][j], acc[3][j]);
                    }
                }
            }
            if (nonZero) {
                uint8_t* flags = nonZero + (x0 - clip.x0);
                for (int j = 0; j < width; ++j) flags[j] |= uint8_t(out[j] != 0);
            }
            ok &= WriteRow(*destination, y, x0, width, out.data());
        }
        failed = !ok;
    }
};

// Rows y0 .. y1 - 1 of columns x0 .. x1 - 1, the taps reaching over the whole clip.
template <class Img>
struct TGaussColumnsJob {
    using D = TDepth<Img>;
    using Acc = typename D::Acc;
    const Img* source = nullptr;
    Img* destination = nullptr;
    const TWeights* weights = nullptr;
    TClip clip;
    int x0 = 0, x1 = 0;
    int y0 = 0, y1 = 0;
    // When set, `bands` rows of clip width telling which columns of the source are not 0 (any
    // row of them that is); the job then need not read the whole column to know.
    const uint8_t* nonZero = nullptr;
    int bands = 0;
    bool failed = false;

    void Run() {
        const int n = weights->n;
        const int bw = x1 - x0;
        const int len = clip.y1 - clip.y0;
        std::vector<PixelOf<Img>> line(static_cast<size_t>(bw)), out(static_cast<size_t>(bw)),
            joined(static_cast<size_t>(bw));
        // Columns whose pixels in the rectangle are all 0 stay as they are.
        std::vector<char> has(static_cast<size_t>(bw), 0);
        bool any = false, all = true;
        if (nonZero) {
            const size_t width = size_t(clip.x1 - clip.x0);
            for (int b = 0; b < bands; ++b) {
                const uint8_t* flags = nonZero + size_t(b) * width + size_t(x0 - clip.x0);
                for (int j = 0; j < bw; ++j) has[j] |= char(flags[j]);
            }
        } else {
            for (int y = clip.y0; y < clip.y1; ++y) {
                ReadRow(*source, y, x0, bw, line.data());
                for (int j = 0; j < bw; ++j) has[j] |= line[j] != 0;
            }
        }
        for (int j = 0; j < bw; ++j) {
            any |= has[j] != 0;
            all &= has[j] != 0;
        }
        if (!any) return;
        // A ring of the split rows in reach of the current one.
        const int ring = 2 * n + 1;
        std::vector<Acc> ringStore(static_cast<size_t>(ring) * D::kPlanes * bw),
            accStore(static_cast<size_t>(D::kPlanes) * bw);
        auto ringRow = [&](int y, int p) {
            return ringStore.data() +
                   (static_cast<size_t>((y - clip.y0) % ring) * D::kPlanes + p) * bw;
        };
        auto load = [&](int y) {
            ReadRow(*source, y, x0, bw, line.data());
            Acc* planes[4] = {};
            for (int p = 0; p < D::kPlanes; ++p) planes[p] = ringRow(y, p);
            for (int j = 0; j < bw; ++j) Split<Img>(line[j], planes, size_t(j));
        };
        int loaded = std::max(clip.y0, y0 - n);  // rows below this are in the ring
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            const int last = std::min(clip.y1 - 1, y + n);
            for (; loaded <= last; ++loaded) load(loaded);
            Acc* acc[4] = {};
            for (int p = 0; p < D::kPlanes; ++p) {
                acc[p] = accStore.data() + size_t(p) * bw;
                std::fill_n(acc[p], bw, Acc(0));
            }
            const int k0 = std::max(-n, clip.y0 - y), k1 = std::min(n, clip.y1 - 1 - y);
            // Taps with their mirror in range pair; those past the other edge go alone.
            const int both = std::min(-k0, k1);
            for (int p = 0; p < D::kPlanes; ++p)
                MacRow(acc[p], ringRow(y, p), Acc(weights->w[0]), bw);
            for (int k = 1; k <= both; ++k) {
                const Acc wk = weights->w[k];
                if (wk == 0) continue;
                for (int p = 0; p < D::kPlanes; ++p)
                    MacPair(acc[p], ringRow(y + k, p), ringRow(y - k, p), wk, bw);
            }
            for (int k = k0; k < -both; ++k) {
                const Acc wk = weights->w[-k];
                if (wk == 0) continue;
                for (int p = 0; p < D::kPlanes; ++p) MacRow(acc[p], ringRow(y + k, p), wk, bw);
            }
            for (int k = both + 1; k <= k1; ++k) {
                const Acc wk = weights->w[k];
                if (wk == 0) continue;
                for (int p = 0; p < D::kPlanes; ++p) MacRow(acc[p], ringRow(y + k, p), wk, bw);
            }
            const Acc wsum = weights->InRange(y - clip.y0, len);
            if (!all) ReadRow(*destination, y, x0, bw, out.data());
            if constexpr (std::is_same_v<Img, CImageTile8>) {
                CShortDivider divider;
                divider.Set(uint32_t(wsum));
                if (all) {
                    g_macRows.Get()->divide8(acc[0], out.data(), bw, divider.mult, divider.shift);
                } else {
                    g_macRows.Get()->divide8(acc[0], joined.data(), bw, divider.mult,
                                             divider.shift);
                    for (int j = 0; j < bw; ++j)
                        if (has[j]) out[j] = joined[j];
                }
            } else if constexpr (D::kPlanes == 1) {
                CExactDivider divider;
                divider.Set(wsum);
                for (int j = 0; j < bw; ++j)
                    if (has[j]) out[j] = JoinPlain<Img>(acc[0][j], divider);
            } else {
                for (int j = 0; j < bw; ++j)
                    if (has[j])
                        out[j] = Join<Img, Acc>(acc[0][j], wsum, acc[1][j], acc[2][j], acc[3][j]);
            }
            ok &= WriteRow(*destination, y, x0, bw, out.data());
        }
        failed = !ok;
    }
};

// --- Box passes ----------------------------------------------------------------------------------

// Window sums of a box pass: count, alpha (or value) and three weighted channels.
template <class Img, class S>
struct TBoxSums {
    S count = 0, a = 0, r = 0, g = 0, b = 0;
    void Add(PixelOf<Img> p) {
        ++count;
        Change<true>(p);
    }
    void Remove(PixelOf<Img> p) {
        --count;
        Change<false>(p);
    }
    template <bool kAdd>
    void Change(PixelOf<Img> p) {
        S v[4];
        S* planes[4] = {v, v + 1, v + 2, v + 3};
        Split<Img, S>(p, planes, 0);
        if constexpr (TDepth<Img>::kPlanes == 1) {
            a = kAdd ? a + v[0] : a - v[0];
        } else {
            a = kAdd ? a + v[0] : a - v[0];
            r = kAdd ? r + v[1] : r - v[1];
            g = kAdd ? g + v[2] : g - v[2];
            b = kAdd ? b + v[3] : b - v[3];
        }
    }
    // Alpha is the plain mean, colour the alpha-weighted mean; plain values the mean.
    PixelOf<Img> Mean() const {
        if constexpr (TDepth<Img>::kPlanes == 1)
            return Join<Img, S>(a, count, 0, 0, 0);
        else
            return Join<Img, S>(a, count, r, g, b);
    }
};

// One box blur of radius r along a line: out[i] for i in a .. b - 1 from in[a .. b - 1].
template <class Img, class S>
void BoxLine(const PixelOf<Img>* in, PixelOf<Img>* out, int a, int b, int64_t r) {
    TBoxSums<Img, S> sums;
    const int64_t first = std::min<int64_t>(b - 1, a + r);
    for (int64_t e = a; e <= first; ++e) sums.Add(in[e]);
    for (int i = a; i < b; ++i) {
        out[i] = sums.Mean();
        const int64_t e = i + r + 1;
        if (e < b) sums.Add(in[e]);
        const int64_t l = i - r;
        if (l >= a) sums.Remove(in[l]);
    }
}

// Whether the sums of a window of 2r + 1 pixels fit 32 bits at this depth.
template <class Img>
bool Fits32(int64_t r) {
    const uint64_t most =
        TDepth<Img>::kPlanes == 1 ? kChannelMask<Img> : kChannelMask<Img> * kChannelMask<Img>;
    return uint64_t(2 * r + 1) * most < (uint64_t(1) << 32);
}

template <class Img>
void BoxLineAny(const PixelOf<Img>* in, PixelOf<Img>* out, int a, int b, int64_t r) {
    if (Fits32<Img>(r))
        BoxLine<Img, uint32_t>(in, out, a, b, r);
    else
        BoxLine<Img, uint64_t>(in, out, a, b, r);
}

// Box passes along the rows of one band: `passes` times (1 or 3), alternating between the two
// images as in the public passes.
template <class Img>
struct TBoxRowsJob {
    const Img* once = nullptr;  // the single pass reads this source and leaves it alone
    Img* source = nullptr;
    Img* destination = nullptr;
    TClip clip;
    int r = 0;
    int passes = 3;
    int y0 = 0, y1 = 0;
    bool failed = false;

    void Run() {
        const Img& src = once ? *once : *source;
        const int lo = static_cast<int>(std::max<int64_t>(int64_t(clip.x0) - r, 0));
        const int hi = static_cast<int>(std::min<int64_t>(int64_t(clip.x1) + r, src.width - 1));
        const int len = hi - lo + 1;
        const int a = clip.x0 - lo, b = clip.x1 - lo;
        std::vector<PixelOf<Img>> s(static_cast<size_t>(len)), d(static_cast<size_t>(len));
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            ReadRow(src, y, lo, len, s.data());
            // A single pass writes only what it computes; three read back what the first wrote
            // or, when it was skipped, what the destination held.
            if (passes > 1) ReadRow(*destination, y, lo, len, d.data());
            bool wroteS = false, wroteD = false;
            for (int p = 0; p < passes; ++p) {
                const bool toD = (p & 1) == 0;
                const PixelOf<Img>* in = toD ? s.data() : d.data();
                if (!AnyNonZero(in, len)) continue;
                BoxLineAny<Img>(in, toD ? d.data() : s.data(), a, b, r);
                (toD ? wroteD : wroteS) = true;
            }
            if (wroteS) ok &= WriteRow(*source, y, clip.x0, b - a, s.data() + a);
            if (wroteD) ok &= WriteRow(*destination, y, clip.x0, b - a, d.data() + a);
        }
        failed = !ok;
    }
};

// One box pass down the columns x0 .. x1 - 1 of one tile column, from one image into another.
template <class Img, class S>
bool BoxColumnPass(const Img& from, Img& to, const TClip& clip, int x0, int x1, int64_t r) {
    const int bw = x1 - x0;
    const int lo = static_cast<int>(std::max<int64_t>(clip.y0 - r, 0));
    const int hi = static_cast<int>(std::min<int64_t>(int64_t(clip.y1) + r, from.height - 1));
    std::vector<PixelOf<Img>> line(static_cast<size_t>(bw)), out(static_cast<size_t>(bw));
    std::vector<char> has(static_cast<size_t>(bw), 0);
    for (int y = lo; y <= hi; ++y) {
        ReadRow(from, y, x0, bw, line.data());
        for (int j = 0; j < bw; ++j) has[j] |= line[j] != 0;
    }
    bool any = false, all = true;
    for (int j = 0; j < bw; ++j) {
        any |= has[j] != 0;
        all &= has[j] != 0;
    }
    if (!any) return true;
    std::vector<TBoxSums<Img, S>> sums(static_cast<size_t>(bw));
    auto change = [&](int y, bool add) {
        ReadRow(from, y, x0, bw, line.data());
        if (add)
            for (int j = 0; j < bw; ++j) sums[j].Add(line[j]);
        else
            for (int j = 0; j < bw; ++j) sums[j].Remove(line[j]);
    };
    const int64_t first = std::min<int64_t>(clip.y1 - 1, clip.y0 + r);
    for (int64_t y = clip.y0; y <= first; ++y) change(static_cast<int>(y), true);
    bool ok = true;
    for (int y = clip.y0; y < clip.y1; ++y) {
        if (!all) ReadRow(to, y, x0, bw, out.data());
        for (int j = 0; j < bw; ++j)
            if (has[j]) out[j] = sums[j].Mean();
        ok &= WriteRow(to, y, x0, bw, out.data());
        if (y + r + 1 < clip.y1) change(static_cast<int>(y + r + 1), true);
        if (y - r >= clip.y0) change(static_cast<int>(y - r), false);
    }
    return ok;
}

template <class Img>
struct TBoxColumnsJob {
    const Img* once = nullptr;
    Img* source = nullptr;
    Img* destination = nullptr;
    TClip clip;
    int r = 0;
    int passes = 3;
    int x0 = 0, x1 = 0;
    bool failed = false;

    void Run() {
        for (int p = 0; p < passes; ++p) {
            const Img& from = p == 0 && once ? *once : ((p & 1) == 0 ? *source : *destination);
            Img& to = (p & 1) == 0 ? *destination : *source;
            const bool ok = Fits32<Img>(r)
                                ? BoxColumnPass<Img, uint32_t>(from, to, clip, x0, x1, r)
                                : BoxColumnPass<Img, uint64_t>(from, to, clip, x0, x1, r);
            failed |= !ok;
        }
    }
};

// --- Mask mix ------------------------------------------------------------------------------------

inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t m) {
    const uint32_t a = q * m + p * (255 - m) + 1;
    return ((a >> 8) + a) >> 8;
}

template <class Img>
PixelOf<Img> MixPixel(PixelOf<Img> t, PixelOf<Img> b, uint32_t m) {
    using P = PixelOf<Img>;
    if constexpr (TDepth<Img>::kPlanes == 1) {
        return P(Mix(t, b, m));
    } else {
        constexpr int s = TDepth<Img>::kShift;
        constexpr uint64_t mask = kChannelMask<Img>;
        const uint64_t ta = uint64_t(t) >> (3 * s), ba = uint64_t(b) >> (3 * s);
        uint64_t out = uint64_t(Mix(uint32_t(ta), uint32_t(ba), m)) << (3 * s);
        for (int k = 0; k < 3; ++k) {
            const int shift = k * s;
            const uint64_t tc = (uint64_t(t) >> shift) & mask, bc = (uint64_t(b) >> shift) & mask;
            const uint64_t c = ta == 0 ? bc : (tc == bc ? tc : Mix(uint32_t(tc), uint32_t(bc), m));
            out |= c << shift;
        }
        return P(out);
    }
}

template <class Img>
struct TMixJob {
    const CImageFilter* ctx = nullptr;
    const Img* target = nullptr;
    const Img* blurred = nullptr;
    Img* out = nullptr;  // may be blurred: each row is read before it is written
    TClip clip;
    int y0 = 0, y1 = 0;
    bool failed = false;

    void Run() {
        const int len = clip.x1 - clip.x0;
        std::vector<PixelOf<Img>> t(static_cast<size_t>(len)), b(static_cast<size_t>(len)),
            o(static_cast<size_t>(len));
        std::vector<uint8_t> m(static_cast<size_t>(len));
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            // Mask pixel (x + offsetX, y + offsetY); far offsets only read outside it.
            const int64_t my = int64_t(y) + ctx->offsetY, mx = int64_t(clip.x0) + ctx->offsetX;
            if (my < 0 || my >= ctx->mask->height || mx >= ctx->mask->width || mx + len <= 0)
                std::fill(m.begin(), m.end(), uint8_t(0));
            else
                ReadRow(*ctx->mask, int(my), int(mx), len, m.data());
            ReadRow(*target, y, clip.x0, len, t.data());
            ReadRow(*blurred, y, clip.x0, len, b.data());
            for (int i = 0; i < len; ++i) {
                const uint32_t mv = m[i];
                o[i] = mv == 0 ? t[i] : (mv == 255 ? b[i] : MixPixel<Img>(t[i], b[i], mv));
            }
            ok &= WriteRow(*out, y, clip.x0, len, o.data());
        }
        failed = !ok;
    }
};

// Rows of blurred over the clip into out, for a mix without a mask.
template <class Img>
bool CopyClip(const TClip& clip, Img& out, const Img& blurred) {
    const int len = clip.x1 - clip.x0;
    std::vector<PixelOf<Img>> row(static_cast<size_t>(len));
    bool ok = true;
    for (int y = clip.y0; y < clip.y1; ++y) {
        ReadRow(blurred, y, clip.x0, len, row.data());
        ok &= WriteRow(out, y, clip.x0, len, row.data());
    }
    return ok;
}

template <class Img>
bool MixMasked(const CImageFilter& ctx, Img& out, const Img& target, const Img& blurred) {
    if (target.width != blurred.width || target.height != blurred.height ||
        out.width != target.width || out.height != target.height)
        return false;
    const TClip clip = ClipOf(ctx.rect, target.width, target.height);
    if (clip.Empty()) return true;
    if (!ctx.mask) return CopyClip(clip, out, blurred);
    auto jobs = BandJobs<TMixJob<Img>>(clip, true, [&](int a, int b) {
        TMixJob<Img> job;
        job.ctx = &ctx;
        job.target = &target;
        job.blurred = &blurred;
        job.out = &out;
        job.clip = clip;
        job.y0 = a;
        job.y1 = b;
        return job;
    });
    return RunJobs(jobs, true);
}

// --- Whole blurs ---------------------------------------------------------------------------------

// The tiles a clip meets, grown by `reach` pixels: first and last columns and rows.
struct TCellRange {
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
};

template <class Img>
TCellRange CellsOf(const Img& img, const TClip& clip, int64_t reach) {
    TCellRange cells;
    cells.c0 = int(std::max<int64_t>(clip.x0 - reach, 0) / kTile);
    cells.c1 = int(std::min<int64_t>(clip.x1 + reach, img.width - 1) / kTile);
    cells.r0 = int(std::max<int64_t>(clip.y0 - reach, 0) / kTile);
    cells.r1 = int(std::min<int64_t>(clip.y1 + reach, img.height - 1) / kTile);
    return cells;
}

// Whether tile i holds the same pixels in a and b.
template <class Img>
bool SameTile(const Img& a, const Img& b, int i) {
    using P = PixelOf<Img>;
    constexpr size_t count = size_t(kTile) * kTile;
    const auto* ta = a.tiles[i];
    const auto* tb = b.tiles[i];
    if (!ta && !tb) return a.fills[i] == b.fills[i];
    if (ta && tb) return std::memcmp(ta->pixels, tb->pixels, count * sizeof(P)) == 0;
    const P* block = reinterpret_cast<const P*>((ta ? ta : tb)->pixels);
    const P fill = ta ? b.fills[i] : a.fills[i];
    for (size_t k = 0; k < count; ++k)
        if (block[k] != fill) return false;
    return true;
}

// The finished result into the image: tiles are exchanged, not copied, so this cannot fail. The
// tiles go to the pool: comparing a large layer's tiles on one thread would keep the others
// waiting at the end.
template <class Img>
void Commit(Img& image, Img& result, const TCellRange& cells) {
    if (cells.c1 < cells.c0 || cells.r1 < cells.r0) return;
    struct TCommit {
        Img* image;
        Img* result;
        TCellRange cells;
    } run{&image, &result, cells};
    const int64_t columns = cells.c1 - cells.c0 + 1;
    RunIndexQueueLingering(
        [](void* context, int64_t k) {
            auto* r = static_cast<TCommit*>(context);
            const int64_t columns = r->cells.c1 - r->cells.c0 + 1;
            const int c = r->cells.c0 + int(k % columns), row = r->cells.r0 + int(k / columns);
            const int i = c + row * r->image->columns;
            if (SameTile(*r->image, *r->result, i)) return;
            std::swap(r->image->tiles[i], r->result->tiles[i]);
            std::swap(r->image->fills[i], r->result->fills[i]);
            r->image->TouchTile(i);
        },
        &run, columns * (cells.r1 - cells.r0 + 1), 0);
}

// A copy of image's tiles over cells into copy (image's size, the other tiles empty). The cells
// go to the pool, each call making and filling a tile of its own: done on one thread, the copy
// of a large layer would hold every other thread up before the first pass.
template <class Img>
bool CopyCells(const Img& image, Img& copy, const TCellRange& cells) {
    if (!copy.Resize(image.width, image.height)) return false;
    if (cells.c1 < cells.c0 || cells.r1 < cells.r0) return true;
    struct TCopy {
        const Img* from;
        Img* to;
        TCellRange cells;
        std::atomic<bool> failed{false};
    } run{&image, &copy, cells};
    const int64_t columns = cells.c1 - cells.c0 + 1;
    RunIndexQueueLingering(
        [](void* context, int64_t i) {
            auto* r = static_cast<TCopy*>(context);
            const int64_t columns = r->cells.c1 - r->cells.c0 + 1;
            const int c = r->cells.c0 + int(i % columns), row = r->cells.r0 + int(i / columns);
            if (!r->to->CopyTile(c, row, *r->from))
                r->failed.store(true, std::memory_order_relaxed);
        },
        &run, columns * (cells.r1 - cells.r0 + 1), 0);
    return !run.failed.load(std::memory_order_relaxed);
}

bool ReportPass(TProgressFunc progress, bool threaded, int done, int total) {
    if (threaded) return ReportProgressCount(progress, done, total);
    return ReportProgressPercent(progress, 100.0 * done / total);
}

// Tile columns a row job takes: two, so one chunk of sums covers a job and the pixels read past
// its sides for the taps are a small part of what it reads.
constexpr int kRowJobTiles = 2;

// With nonZero (clip width bytes per tile row band the clip meets, zeroed), the rows also note
// which columns came out non-zero, for the column pass that follows.
template <class Img>
bool GaussRowsImpl(const CImageFilter& ctx, Img& destination, const Img& source,
                   const TWeights& weights, bool parallel, uint8_t* nonZero = nullptr) {
    const TClip clip = ClipOf(ctx.rect, source.width, source.height);
    if (clip.Empty()) return true;
    const size_t width = size_t(clip.Width());
    auto jobs =
        CellJobs<TGaussRowsJob<Img>>(clip, kRowJobTiles, 1, [&](int x0, int x1, int y0, int y1) {
            TGaussRowsJob<Img> job;
            job.source = &source;
            job.destination = &destination;
            job.weights = &weights;
            job.clip = clip;
            job.x0 = x0;
            job.x1 = x1;
            job.y0 = y0;
            job.y1 = y1;
            if (nonZero) job.nonZero = nonZero + size_t(y0 / kTile - clip.y0 / kTile) * width;
            return job;
        });
    return RunJobs(jobs, parallel);
}

// Bands of nonZero a rows pass over the clip fills.
inline int NonZeroBands(const TClip& clip) {
    return clip.Empty() ? 0 : (clip.y1 - 1) / kTile - clip.y0 / kTile + 1;
}

// Without nonZero each job sweeps a whole tile column, as it must read all of it to know which
// columns are 0; with it, each sweeps one tile, starting with the rows above in reach.
template <class Img>
bool GaussColumnsImpl(const CImageFilter& ctx, Img& destination, const Img& source,
                      const TWeights& weights, bool parallel, const uint8_t* nonZero = nullptr) {
    const TClip clip = ClipOf(ctx.rect, source.width, source.height);
    if (clip.Empty()) return true;
    auto make = [&](int x0, int x1, int y0, int y1) {
        TGaussColumnsJob<Img> job;
        job.source = &source;
        job.destination = &destination;
        job.weights = &weights;
        job.clip = clip;
        job.x0 = x0;
        job.x1 = x1;
        job.y0 = y0;
        job.y1 = y1;
        job.nonZero = nonZero;
        job.bands = NonZeroBands(clip);
        return job;
    };
    auto jobs = nonZero ? CellJobs<TGaussColumnsJob<Img>>(clip, 1, 1, make)
                        : BandJobs<TGaussColumnsJob<Img>>(clip, false, [&](int a, int b) {
                              return make(a, b, clip.y0, clip.y1);
                          });
    return RunJobs(jobs, parallel);
}

// Box passes: rows (columns) of the clip, `passes` per line, source `once` for a single pass.
template <class Img>
bool BoxImpl(const CImageFilter& ctx, Img& destination, Img* source, const Img* once, int r,
             int passes, bool rows, bool parallel) {
    const Img& src = once ? *once : *source;
    if (&src == &destination || src.width != destination.width || src.height != destination.height)
        return false;
    const TClip clip = ClipOf(ctx.rect, src.width, src.height);
    if (clip.Empty() || r < 0) return true;
    // Past the longer side a window already holds the whole line.
    r = std::min(r, std::max(src.width, src.height));
    if (rows) {
        auto jobs = BandJobs<TBoxRowsJob<Img>>(clip, true, [&](int a, int b) {
            TBoxRowsJob<Img> job;
            job.once = once;
            job.source = source;
            job.destination = &destination;
            job.clip = clip;
            job.r = r;
            job.passes = passes;
            job.y0 = a;
            job.y1 = b;
            return job;
        });
        return RunJobs(jobs, parallel);
    }
    auto jobs = BandJobs<TBoxColumnsJob<Img>>(clip, false, [&](int a, int b) {
        TBoxColumnsJob<Img> job;
        job.once = once;
        job.source = source;
        job.destination = &destination;
        job.clip = clip;
        job.r = r;
        job.passes = passes;
        job.x0 = a;
        job.x1 = b;
        return job;
    });
    return RunJobs(jobs, parallel);
}

// Refuses what cannot be a radius; true in `none` when there is nothing to do.
bool CheckRadius(double radius, bool& none) {
    none = false;
    if (std::isnan(radius) || std::isinf(radius)) return false;
    none = !(radius > 0);
    return true;
}

template <class Img>
bool BlurImpl(const CImageFilter& ctx, Img& image, double radius, bool direct) {
    bool none = false;
    if (!CheckRadius(radius, none)) return false;
    const TClip clip = ClipOf(ctx.rect, image.width, image.height);
    if (none || clip.Empty()) return true;
    const int box = radius >= double(INT_MAX) ? INT_MAX : static_cast<int>(radius);
    direct = direct || box <= kGaussDirectMaxRadius;
    TWeights weights;
    if (direct && !weights.Make(radius)) return false;
    const int reach = direct ? 0 : std::min(box, std::max(image.width, image.height));
    const bool threaded = IsMultiThreaded();
    const TCellRange cells = CellsOf(image, clip, 0);

    // The result is built in `result`, a copy of the image's tiles in reach; the image is only
    // read until it is complete.
    Img result, work, output;
    // Nothing watches the counters of these: column jobs side by side would otherwise count on
    // the same cache lines at every row.
    result.noCount = work.noCount = output.noCount = true;
    if (!CopyCells(image, result, CellsOf(image, clip, reach))) return false;
    if (!work.Resize(image.width, image.height)) return false;
    const bool masked = ctx.mask != nullptr;
    if (masked && !output.Resize(image.width, image.height)) return false;
    TProgressFunc progress = ctx.progress;
    if (direct) {
        std::vector<uint8_t> nonZero(size_t(NonZeroBands(clip)) * size_t(clip.Width()), 0);
        if (!GaussRowsImpl(ctx, work, image, weights, true, nonZero.data())) return false;
        ReportPass(progress, false, 1, 2);
        if (!GaussColumnsImpl(ctx, masked ? output : result, work, weights, true, nonZero.data()))
            return false;
        ReportPass(progress, false, 2, 2);
        if (masked && !MixMasked(ctx, result, image, output)) return false;
    } else if constexpr (TDepth<Img>::kPlanes == 4) {
        if (!BoxImpl<Img>(ctx, work, &result, nullptr, box, 3, true, true)) return false;
        ReportPass(progress, threaded, 1, 2);
        if (!BoxImpl<Img>(ctx, result, &work, nullptr, box, 3, false, true)) return false;
        ReportPass(progress, threaded, 2, 2);
        if (masked && !MixMasked(ctx, result, image, result)) return false;
    } else {
        Img& d = masked ? output : result;
        for (int p = 0; p < 6; ++p) {
            const bool rows = (p & 1) == 0;
            const bool ok =
                rows ? BoxImpl<Img>(ctx, work, nullptr, p == 0 ? &result : &d, box, 1, true, true)
                     : BoxImpl<Img>(ctx, d, nullptr, &work, box, 1, false, true);
            if (!ok) return false;
            ReportPass(progress, false, p + 1, 6);
        }
        if (masked && !MixMasked(ctx, result, image, output)) return false;
    }
    Commit(image, result, cells);
    return true;
}

// Rows of source (any depth that widens to Img) over rect into the same place of destination.
template <class Img, class Src>
bool CopyRowsWidened(const Src& source, Img& destination, const TClip& clip) {
    const int len = clip.x1 - clip.x0;
    std::vector<PixelOf<Src>> in(static_cast<size_t>(len));
    std::vector<PixelOf<Img>> out(static_cast<size_t>(len));
    bool ok = true;
    for (int y = clip.y0; y < clip.y1; ++y) {
        ReadRow(source, y, clip.x0, len, in.data());
        for (int i = 0; i < len; ++i) {
            if constexpr (std::is_same<Src, Img>::value)
                out[i] = in[i];
            else
                out[i] = Pixel32To64(in[i]);
        }
        ok &= WriteRow(destination, y, clip.x0, len, out.data());
    }
    return ok;
}

template <class Src>
bool BlurRectImpl(CImageTile64& destination, int x, int y, const Src& source, const TRect& rect,
                  double radius) {
    bool none = false;
    if (!CheckRadius(radius, none)) return false;
    // Both sides are cut to their images; what is left of rect is blurred and written.
    const TClip src = ClipOf(rect, source.width, source.height);
    if (src.Empty()) return true;
    // Source pixel (sx, sy) goes to (sx + dx, sy + dy).
    const int64_t dx = int64_t(x) - rect.x, dy = int64_t(y) - rect.y;
    const int64_t tx0 = std::max<int64_t>(src.x0 + dx, 0);
    const int64_t ty0 = std::max<int64_t>(src.y0 + dy, 0);
    const int64_t tx1 = std::min<int64_t>(src.x1 + dx, destination.width);
    const int64_t ty1 = std::min<int64_t>(src.y1 + dy, destination.height);
    if (tx0 >= tx1 || ty0 >= ty1) return true;
    const TRect target(int(tx0), int(ty0), int(tx1 - tx0), int(ty1 - ty0));
    // The pixels the taps of the rectangle reach: 1 + int(3 radius) on each side.
    const int side = std::max(source.width, source.height);
    const int margin = none ? 0 : 1 + static_cast<int>(3.0 * std::min(radius, double(side)));
    const TClip grown = ClipOf(TRect(src.x0 - margin, src.y0 - margin, src.x1 - src.x0 + 2 * margin,
                                     src.y1 - src.y0 + 2 * margin),
                               source.width, source.height);
    CImageTile64 work;
    if (!work.Resize(source.width, source.height)) return false;
    if (!CopyRowsWidened(source, work, grown)) return false;
    CImageFilter ctx;
    ctx.rect = TRect(grown.x0, grown.y0, grown.x1 - grown.x0, grown.y1 - grown.y0);
    if (!CGaussBlur::Blur64(ctx, work, radius)) return false;
    // Tiles first: once they exist the rows below cannot fail.
    if (!destination.EnsureTilesInRect(target.x, target.y, target.w, target.h)) return false;
    std::vector<uint64_t> row(static_cast<size_t>(target.w));
    for (int k = 0; k < target.h; ++k) {
        ReadRow(work, int(target.y - dy + k), int(target.x - dx), target.w, row.data());
        WriteRow(destination, target.y + k, target.x, target.w, row.data());
    }
    return true;
}

}  // namespace

bool CGaussBlur::GaussWeights(double radius, std::vector<int>& weights) {
    weights.clear();
    if (!(radius > 0) || !(radius <= kDirectRadiusLimit)) return false;
    const int n = static_cast<int>(3 * radius);
    weights.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        weights[i] = static_cast<int>(std::exp(-(i * i) / (radius * 2 * radius)) * 64);
    return true;
}

bool CGaussBlur::Blur8(const CImageFilter& ctx, CImageTile8& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}
bool CGaussBlur::Blur16(const CImageFilter& ctx, CImageTile16& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}
bool CGaussBlur::Blur32(const CImageFilter& ctx, CImageTile32& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}
bool CGaussBlur::Blur64(const CImageFilter& ctx, CImageTile64& image, double radius) {
    return BlurImpl(ctx, image, radius, false);
}

template <class Img>
bool CGaussBlur::BlurDirect(const CImageFilter& ctx, Img& image, double radius) {
    return BlurImpl(ctx, image, radius, true);
}

template <class Img>
bool CGaussBlur::ApplyMasked(const CImageFilter& ctx, Img& target, const Img& blurred) {
    if (!ctx.mask) {
        if (target.width != blurred.width || target.height != blurred.height) return false;
        const TClip clip = ClipOf(ctx.rect, target.width, target.height);
        return clip.Empty() || CopyClip(clip, target, blurred);
    }
    return MixMasked(ctx, target, target, blurred);
}

template <class Img>
bool CGaussBlur::GaussRows(const CImageFilter& ctx, Img& destination, const Img& source,
                           double radius) {
    TWeights weights;
    if (&destination == &source || destination.width != source.width ||
        destination.height != source.height || !weights.Make(radius))
        return false;
    return GaussRowsImpl(ctx, destination, source, weights, false);
}

template <class Img>
bool CGaussBlur::GaussColumns(const CImageFilter& ctx, Img& destination, const Img& source,
                              double radius) {
    TWeights weights;
    if (&destination == &source || destination.width != source.width ||
        destination.height != source.height || !weights.Make(radius))
        return false;
    return GaussColumnsImpl(ctx, destination, source, weights, false);
}

template <class Img>
bool CGaussBlur::BoxRows(const CImageFilter& ctx, Img& destination, Img& source, int r, int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, true, false);
    ReportProgressPercent(ctx.progress, 50.0 * (pass + 1));
    return ok;
}

template <class Img>
bool CGaussBlur::BoxColumns(const CImageFilter& ctx, Img& destination, Img& source, int r,
                            int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, false, false);
    ReportProgressPercent(ctx.progress, 50.0 * (pass + 1));
    return ok;
}

template <class Img>
bool CGaussBlur::BoxRowsParallel(const CImageFilter& ctx, Img& destination, Img& source, int r,
                                 int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, true, true);
    ReportProgressCount(ctx.progress, pass + 1, 2);
    return ok;
}

template <class Img>
bool CGaussBlur::BoxColumnsParallel(const CImageFilter& ctx, Img& destination, Img& source, int r,
                                    int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, &source, nullptr, r, 3, false, true);
    ReportProgressCount(ctx.progress, pass + 1, 2);
    return ok;
}

template <class Img>
bool CGaussBlur::BoxRowsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r,
                             int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, nullptr, &source, r, 1, true, false);
    ReportProgressPercent(ctx.progress, 100.0 * (pass + 1) / 6);
    return ok;
}

template <class Img>
bool CGaussBlur::BoxColumnsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r,
                                int pass) {
    const bool ok = BoxImpl<Img>(ctx, destination, nullptr, &source, r, 1, false, false);
    ReportProgressPercent(ctx.progress, 100.0 * (pass + 1) / 6);
    return ok;
}

#define BRELVANE_GAUSS_ALL(Img)                                                         \
    template bool CGaussBlur::BlurDirect(const CImageFilter&, Img&, double);            \
    template bool CGaussBlur::ApplyMasked(const CImageFilter&, Img&, const Img&);       \
    template bool CGaussBlur::GaussRows(const CImageFilter&, Img&, const Img&, double); \
    template bool CGaussBlur::GaussColumns(const CImageFilter&, Img&, const Img&, double);
BRELVANE_GAUSS_ALL(CImageTile8)
BRELVANE_GAUSS_ALL(CImageTile16)
BRELVANE_GAUSS_ALL(CImageTile32)
BRELVANE_GAUSS_ALL(CImageTile64)
#undef BRELVANE_GAUSS_ALL

#define BRELVANE_GAUSS_COLOUR(Img)                                                        \
    template bool CGaussBlur::BoxRows(const CImageFilter&, Img&, Img&, int, int);         \
    template bool CGaussBlur::BoxColumns(const CImageFilter&, Img&, Img&, int, int);      \
    template bool CGaussBlur::BoxRowsParallel(const CImageFilter&, Img&, Img&, int, int); \
    template bool CGaussBlur::BoxColumnsParallel(const CImageFilter&, Img&, Img&, int, int);
BRELVANE_GAUSS_COLOUR(CImageTile32)
BRELVANE_GAUSS_COLOUR(CImageTile64)
#undef BRELVANE_GAUSS_COLOUR

#define BRELVANE_GAUSS_GREY(Img)                                                            \
    template bool CGaussBlur::BoxRowsOnce(const CImageFilter&, Img&, const Img&, int, int); \
    template bool CGaussBlur::BoxColumnsOnce(const CImageFilter&, Img&, const Img&, int, int);
BRELVANE_GAUSS_GREY(CImageTile8)
BRELVANE_GAUSS_GREY(CImageTile16)
#undef BRELVANE_GAUSS_GREY

bool BlurRect(CImageTile64& destination, int x, int y, const CImageTile64& source,
              const TRect& rect, double radius) {
    return BlurRectImpl(destination, x, y, source, rect, radius);
}

bool BlurRectFrom32(CImageTile64& destination, int x, int y, const CImageTile32& source,
                    const TRect& rect, double radius) {
    return BlurRectImpl(destination, x, y, source, rect, radius);
}

bool SetGaussBlurKernelLevel(int level) {
    if (level >= 0) return g_macRows.Force(level);
    g_macRows.ForceBest();
    return true;
}

}  // namespace neet
