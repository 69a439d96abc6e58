// Resampling plain images to a new size and the point samplers it rests on: the area average (a
// box filter over the source area one destination pixel stands for), the bilinear and the bicubic
// read at 16.16 positions, for every depth. The templates at the end are the one row renderer
// that the tiled scaling (image/tiles/scale.h) shares, so both give the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "base/system/progress.h"
#include "image/plain/image.h"
#include "image/tiles/sample.h"

namespace neet {

// Resampling modes; any other value draws nothing, unless whole-multiple sizes turn the call
// into a nearest copy.
constexpr int kResampleNearest = 0;
constexpr int kResampleBilinear = 1;
constexpr int kResampleBicubic = 2;
constexpr int kResampleArea = 3;

// --- Point samplers ------------------------------------------------------------------------
// Area average of destination pixel (column, row) of a rescale whose destination pixels are
// stepX by stepY source pixels (16.16). Colours are weighted by alpha, so a clear area is 0 and
// transparent pixels add no colour; an area of one value (one alpha) keeps it exactly; an area
// starting beyond the image, or negative steps, give 0.
void SampleArea(const CImage8& img, int stepX, int stepY, int column, int row, uint8_t& out);
void SampleArea(const CImage16& img, int stepX, int stepY, int column, int row, uint16_t& out);
void SampleArea(const CImage32& img, int stepX, int stepY, int column, int row, uint32_t& out);
void SampleArea(const CImage64& img, int stepX, int stepY, int column, int row, uint64_t& out);
// 8-bit coverage (0..255) of the bits of the area.
void SampleArea8(const CImage1& img, int stepX, int stepY, int column, int row, uint8_t& out);

// Bilinear sample over the four pixels from (x >> 16, y >> 16), weighted by the top fraction
// bytes, colours by alpha; pixels outside read 0. False with 0 when x or y is below -65536 or
// its pixel index is at least the size.
bool SampleFixed(const CImage8& img, int x, int y, uint8_t& out);
bool SampleFixed(const CImage16& img, int x, int y, uint16_t& out);
bool SampleFixed(const CImage32& img, int x, int y, uint32_t& out);
bool SampleFixed(const CImage64& img, int x, int y, uint64_t& out);

// --- Resampling ----------------------------------------------------------------------------
// Stretches the whole source over the whole destination and writes the destination pixels of
// the region (x, y, width, height), clipped to the destination. Sizes that are whole multiples
// (equal sizes included) copy nearest pixels whatever the mode; otherwise nearest and area use
// the size ratios and bilinear and bicubic map corner to corner. Progress is reported after each
// row and cannot cancel. False, with nothing written, when either image is empty, or for
// bilinear and bicubic when the source is too large for 16.16 positions (32768 pixels or more
// along a stretched side). True otherwise, also when the region or the mode leaves nothing to
// draw.
bool ResampleImage8(CImage8& dst, const CImage8& src, int x, int y, int width, int height, int mode,
                    TProgressFunc progress = nullptr);
bool ResampleImage16(CImage16& dst, const CImage16& src, int x, int y, int width, int height,
                     int mode, TProgressFunc progress = nullptr);
bool ResampleImage32(CImage32& dst, const CImage32& src, int x, int y, int width, int height,
                     int mode, TProgressFunc progress = nullptr);
bool ResampleImage64(CImage64& dst, const CImage64& src, int x, int y, int width, int height,
                     int mode, TProgressFunc progress = nullptr);
// Bits to grey levels: the area mode gives coverage, every other mode 255 for a set bit.
bool ResampleImage1To8(CImage8& dst, const CImage1& src, int x, int y, int width, int height,
                       int mode, TProgressFunc progress = nullptr);

// Rescales an interface image by the interface scale times factor (sides rounded up), area
// averaged. Nothing to do (true) when both are 1. False, with the image unchanged, for a null
// image, a factor that is not a positive finite number or a size that cannot be had.
bool ScaleImage32(CImage32* image, double factor);
// Every pixel keeps its alpha and becomes the theme's icon grey (220 dark, 128 light).
void TintIconForTheme(CImage32& image);

// --- Shared with the tiled scaling ---------------------------------------------------------
namespace resample_detail {

// A call worked out: the mode after the whole-multiple rule, the steps and the clipped region.
struct TScalePlan {
    int mode = kResampleNearest;
    int64_t stepX = 0;
    int64_t stepY = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // region, x1 and y1 exclusive
};
enum class TPlanResult { kFail, kNothing, kDraw };
// wide: the source's interpolating samplers take 64-bit positions; otherwise bilinear and
// bicubic fail where positions would pass the int range.
TPlanResult PlanScale(int dstW, int dstH, int srcW, int srcH, int x, int y, int width, int height,
                      int mode, bool wide, TScalePlan& plan);

// s * 255 / t, with s * 255 past 64 bits taken in 128.
inline uint64_t MulDiv255(uint64_t s, uint64_t t) {
    if (s <= UINT64_MAX / 255) return s * 255 / t;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(s) * 255 / t);
}
// The weight of a border pixel: never below 255.
inline uint64_t RaiseWeight(uint64_t w) {
    return w < 255 ? 255 : w;
}
// v * w / 255 as the coverage arithmetic rounds it.
inline uint64_t Contribution(uint64_t v, uint64_t w) {
    const uint64_t t = v * w + 1;
    return (t + (t >> 8)) >> 8;
}

// Single values of 8 or 16 bits; Bit: the 0/1 values of a 1-bit source, whose contributions are
// not divided and which have no all-equal shortcut.
template <class V, bool Bit>
struct TAreaValueSum {
    using Out = V;
    uint64_t s = 0;
    V first = 0;
    uint32_t diff = 0;
    void Start(V v) { first = v; }
    void Border(V v, uint64_t w) {
        if constexpr (Bit) {
            s += v * w;
        } else {
            s += Contribution(v, w);
            diff |= uint32_t(v ^ first);
        }
    }
    void Inside(V v) {
        if constexpr (Bit) {
            s += uint64_t(v) * 65025;
        } else {
            s += uint64_t(v) * 255;
            diff |= uint32_t(v ^ first);
        }
    }
    Out Result(uint64_t t) const {
        if (s == 0) return 0;
        if (!Bit && diff == 0) return first;
        return static_cast<Out>(MulDiv255(s, t));
    }
};

// Colour words B, G, R, A of 8 (32-bit) or 16 bits (64-bit), weighted by alpha.
template <class P>
struct TAreaColourSum {
    using Out = P;
    static constexpr int kBits = sizeof(P) == 4 ? 8 : 16;
    static constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    // 64-bit sums of a large area pass 2^64.
    using Total = typename std::conditional<sizeof(P) == 8, unsigned __int128, uint64_t>::type;
    uint64_t s = 0;
    Total c0 = 0, c1 = 0, c2 = 0;
    uint64_t firstAlpha = 0;
    uint64_t diff = 0;
    void Start(P p) { firstAlpha = uint64_t(p) >> (3 * kBits); }
    void Add(P p, uint64_t c) {
        s += c;
        c0 += c * (p & kMask);
        c1 += c * ((p >> kBits) & kMask);
        c2 += c * ((p >> (2 * kBits)) & kMask);
    }
    void Border(P p, uint64_t w) {
        const uint64_t a = uint64_t(p) >> (3 * kBits);
        diff |= a ^ firstAlpha;
        Add(p, Contribution(a, w));
    }
    void Inside(P p) {
        const uint64_t a = uint64_t(p) >> (3 * kBits);
        diff |= a ^ firstAlpha;
        Add(p, a * 255);
    }
    static uint64_t Channel(Total sum, uint64_t s, double inv) {
        if constexpr (sizeof(P) == 8) {
            if (sum >> 64) return static_cast<uint64_t>(sum / s);
        }
        return DivByReciprocal(static_cast<uint64_t>(sum), s, inv);
    }
    Out Result(uint64_t t) const {
        if (s == 0) return 0;
        const double inv = 1.0 / static_cast<double>(s);
        const uint64_t a = diff == 0 ? firstAlpha : MulDiv255(s, t);
        return static_cast<P>(Channel(c0, s, inv) | Channel(c1, s, inv) << kBits |
                              Channel(c2, s, inv) << (2 * kBits) | a << (3 * kBits));
    }
};

template <class Pixel, bool Bit>
struct TAreaSumOf {
    using Type = TAreaValueSum<Pixel, Bit>;
};
template <>
struct TAreaSumOf<uint32_t, false> {
    using Type = TAreaColourSum<uint32_t>;
};
template <>
struct TAreaSumOf<uint64_t, false> {
    using Type = TAreaColourSum<uint64_t>;
};

// The source columns (or rows) an area covers and their weights in 255ths: head for the first,
// tail for the last, one when they coincide. A last column cut back to the image counts as
// covered to its right edge.
struct TAreaSpan {
    int first = 0, last = -1;
    uint64_t head = 255, tail = 255, one = 255;
};
inline bool AreaSpan(int64_t p0, int64_t step, int size, TAreaSpan& span) {
    if (p0 < 0 || step < 0) return false;
    const int64_t p1 = p0 + step;
    const int64_t c0 = p0 >> 16;
    int64_t c1 = p1 >> 16;
    bool cut = false;
    if (c1 >= size) {
        c1 = int64_t(size) - 1;
        cut = true;
    }
    if (c1 < c0) return false;
    span.first = static_cast<int>(c0);
    span.last = static_cast<int>(c1);
    const int64_t head = 255 - ((p0 >> 8) & 255);
    const int64_t tail = cut ? 255 : ((p1 >> 8) & 255);
    span.head = static_cast<uint64_t>(head);
    span.tail = static_cast<uint64_t>(tail);
    // Both corrections on one column; never negative, since p1 >= p0 in the same column.
    span.one = static_cast<uint64_t>(head + tail - 255);
    return true;
}

// Calls f on each pixel x0..x1 of row y: through the source's ForRow for a bit source, else
// unpacked from its runs.
template <class Source, class F>
void ForEachInRow(const Source& src, int y, int x0, int x1, F&& f) {
    if constexpr (Source::kBit) {
        src.ForRow(y, x0, x1, f);
    } else {
        src.ForRowRuns(y, x0, x1, [&](const auto* p, auto fill, int m) {
            if (p) {
                for (int j = 0; j < m; ++j) f(p[j]);
            } else {
                for (int j = 0; j < m; ++j) f(fill);
            }
        });
    }
}

// One source row of an area into the sum; returns the row's total weight. A source gives
// At (x, y inside), Span (the pixels x0..x1 of row y in one block, or null) and ForRowRuns (calls
// f (pixels or null, fill, count) on runs of them, a null pointer standing for count copies of
// the fill); a bit source gives ForRow (calls f on each pixel x0..x1 of row y) instead.
template <class Source, class Sum>
uint64_t AddAreaRow(const Source& src, Sum& sum, int y, const TAreaSpan& cx, uint64_t wy,
                    bool borderRow) {
    if (cx.first == cx.last) {
        const uint64_t w = RaiseWeight(cx.one * wy);
        sum.Border(src.At(cx.first, y), w);
        return w;
    }
    const uint64_t wf = RaiseWeight(cx.head * wy), wl = RaiseWeight(cx.tail * wy);
    const int inner = cx.last - cx.first - 1;
    const uint64_t wm = borderRow ? RaiseWeight(255 * wy) : 65025;
    if (const auto* p = src.Span(y, cx.first, cx.last)) {
        sum.Border(p[0], wf);
        if (borderRow) {
            for (int i = 1; i <= inner; ++i) sum.Border(p[i], wm);
        } else {
            for (int i = 1; i <= inner; ++i) sum.Inside(p[i]);
        }
        sum.Border(p[inner + 1], wl);
    } else {
        sum.Border(src.At(cx.first, y), wf);
        if (inner > 0) {
            if (borderRow) {
                ForEachInRow(src, y, cx.first + 1, cx.last - 1, [&](auto v) { sum.Border(v, wm); });
            } else {
                ForEachInRow(src, y, cx.first + 1, cx.last - 1, [&](auto v) { sum.Inside(v); });
            }
        }
        sum.Border(src.At(cx.last, y), wl);
    }
    return wf + wl + wm * static_cast<uint64_t>(inner);
}

// The area average of destination pixel (column, row). A source also gives Width, Height,
// Uniform (true with the value when the area lies in one block of one value) and kBit.
template <class Source>
typename TAreaSumOf<typename Source::Pixel, Source::kBit>::Type::Out SampleAreaT(
    const Source& src, int64_t stepX, int64_t stepY, int column, int row) {
    using Sum = typename TAreaSumOf<typename Source::Pixel, Source::kBit>::Type;
    TAreaSpan cx, cy;
    if (!AreaSpan(column * stepX, stepX, src.Width(), cx) ||
        !AreaSpan(row * stepY, stepY, src.Height(), cy))
        return 0;
    if constexpr (!Source::kBit) {
        typename Source::Pixel v;
        if (src.Uniform(cx.first, cy.first, cx.last, cy.last, v)) {
            // What the sums give for one value: the value, or 0 without alpha.
            if constexpr (sizeof(v) >= 4) {
                constexpr int kAlphaShift = sizeof(v) == 4 ? 24 : 48;
                if ((uint64_t(v) >> kAlphaShift) == 0) return 0;
            }
            return v;
        }
    }
    Sum sum;
    sum.Start(src.At(cx.first, cy.first));
    uint64_t t = 0;
    if (cy.first == cy.last) {
        t = AddAreaRow(src, sum, cy.first, cx, cy.one, true);
    } else {
        t += AddAreaRow(src, sum, cy.first, cx, cy.head, true);
        for (int y = cy.first + 1; y < cy.last; ++y) t += AddAreaRow(src, sum, y, cx, 255, false);
        t += AddAreaRow(src, sum, cy.last, cx, cy.tail, true);
    }
    return sum.Result(t);
}

// Channels of a colour word spread to two 32-bit lanes each, B | R and G | A, so that sums of
// up to 65536 words of 16-bit channels stay in their lanes.
template <class Pixel>
inline uint64_t LanesBR(Pixel p) {
    const uint64_t x = p;
    if constexpr (sizeof(Pixel) == 4) {
        return (x & 0xFF) | ((x & 0xFF0000) << 16);
    } else {
        return x & 0x0000FFFF0000FFFFull;
    }
}
template <class Pixel>
inline uint64_t LanesGA(Pixel p) {
    const uint64_t x = p;
    if constexpr (sizeof(Pixel) == 4) {
        return ((x >> 8) & 0xFF) | ((x & 0xFF000000) << 8);
    } else {
        return (x >> 16) & 0x0000FFFF0000FFFFull;
    }
}

// The areas of a run from destination column x into spans, at most `areas` of them, while their
// source columns stay within maxColumns of the first one's first: their count, with last their
// last source column; 0 when the first area starts beyond the source, as every later one does.
// The first area is taken whatever its width.
inline int GatherAreaRun(int64_t stepX, int width, int x, int areas, int maxColumns,
                         TAreaSpan* spans, int& last) {
    if (!AreaSpan(x * stepX, stepX, width, spans[0])) return 0;
    const int first = spans[0].first;
    int count = 1;
    last = spans[0].last;
    while (count < maxColumns && count < areas &&
           AreaSpan((x + count) * stepX, stepX, width, spans[count]) &&
           spans[count].last - first < maxColumns) {
        last = spans[count].last;
        ++count;
    }
    return count;
}

// Area averages of a run of destination pixels of one row of a colour image. An area whose
// pixels are all opaque has one contribution per pair of row and column weight classes, so its
// sums are those weights times the channel sums of its first row, inner rows and last row per
// source column, which are read once per run; this gives exactly what the per-pixel sums give.
// Other areas, and areas too large for the column buffers, take SampleAreaT.
template <class Source, class Pixel>
void RenderAreaRun(const Source& src, int64_t stepX, int64_t stepY, int y, int x0, int n,
                   Pixel* out) {
    constexpr int kBits = sizeof(Pixel) == 4 ? 8 : 16;
    constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    constexpr int kAlphaShift = 3 * kBits;
    constexpr int kMaxColumns = 256;  // source columns per run
    // Rows per area that keep the lanes of a run's inner columns (and so every sum) in range.
    constexpr int kMaxRows = sizeof(Pixel) == 4 ? 4096 : 256;
    constexpr uint64_t kLane = 0xFFFFFFFFull;
    TAreaSpan cy;
    if (!AreaSpan(y * stepY, stepY, src.Height(), cy)) {
        for (int i = 0; i < n; ++i) out[i] = 0;
        return;
    }
    if (cy.last - cy.first >= kMaxRows) {
        for (int i = 0; i < n; ++i) out[i] = SampleAreaT(src, stepX, stepY, x0 + i, y);
        return;
    }
    // Row classes: 0 the first row (the only one when they coincide), 1 the inner rows, 2 the
    // last.
    const bool oneRow = cy.first == cy.last;
    const uint64_t innerRows = oneRow ? 0 : uint64_t(cy.last - cy.first - 1);
    const uint64_t rowWeight[3] = {oneRow ? cy.one : cy.head, 255, cy.tail};
    const uint64_t rowCount[3] = {1, innerRows, oneRow ? 0u : 1u};
    // Contributions of an opaque pixel by row class, then their total over the column's rows:
    // edgeOf(wx) for a first or last column of weight wx (filled on first use), inner for an
    // inner column, whose inner rows count in full.
    uint64_t edgeTable[256][4], inner[4];
    bool known[256] = {};
    auto edgeOf = [&](uint64_t wx) -> const uint64_t* {
        uint64_t* c = edgeTable[wx];
        if (!known[wx]) {
            known[wx] = true;
            for (int r = 0; r < 3; ++r)
                c[r] = rowCount[r] ? Contribution(kMask, RaiseWeight(wx * rowWeight[r])) : 0;
            c[3] = c[0] * rowCount[0] + c[1] * rowCount[1] + c[2] * rowCount[2];
        }
        return c;
    };
    for (int r = 0; r < 3; ++r)
        inner[r] = rowCount[r] == 0 ? 0
                   : r == 1         ? kMask * 255
                                    : Contribution(kMask, RaiseWeight(255 * rowWeight[r]));
    inner[3] = inner[0] * rowCount[0] + inner[1] * rowCount[1] + inner[2] * rowCount[2];
    // Per source column of a run: the first and last rows' pixels and the inner rows' lanes.
    Pixel top[kMaxColumns], bottom[kMaxColumns];
    uint64_t innerBR[kMaxColumns], innerGA[kMaxColumns];
    TAreaSpan spans[kMaxColumns];
    int notOpaque[kMaxColumns + 1];  // columns with a translucent pixel before column k
    uint64_t invFor[16] = {};        // 0: no total yet
    double invOf[16];
    for (int i = 0; i < n;) {
        // The run: the following areas whose columns still fit the buffers.
        int last = 0;
        const int count =
            GatherAreaRun(stepX, src.Width(), x0 + i, n - i, kMaxColumns, spans, last);
        if (count == 0) {
            out[i++] = 0;
            continue;
        }
        const int first = spans[0].first;
        if (spans[0].last - first >= kMaxColumns) {
            out[i] = SampleAreaT(src, stepX, stepY, x0 + i, y);
            ++i;
            continue;
        }
        const int columns = last - first + 1;
        auto copyRow = [&](int row, Pixel* into) {
            int k = 0;
            src.ForRowRuns(row, first, last, [&](const Pixel* p, Pixel fill, int m) {
                if (p) {
                    for (int j = 0; j < m; ++j) into[k + j] = p[j];
                } else {
                    for (int j = 0; j < m; ++j) into[k + j] = fill;
                }
                k += m;
            });
        };
        copyRow(cy.first, top);
        if (!oneRow) copyRow(cy.last, bottom);
        for (int k = 0; k < columns; ++k) innerBR[k] = innerGA[k] = 0;
        for (int row = cy.first + 1; row < cy.last; ++row) {
            int k = 0;
            src.ForRowRuns(row, first, last, [&](const Pixel* p, Pixel fill, int m) {
                if (p) {
                    for (int j = 0; j < m; ++j) {
                        innerBR[k + j] += LanesBR(p[j]);
                        innerGA[k + j] += LanesGA(p[j]);
                    }
                } else {
                    const uint64_t br = LanesBR(fill), ga = LanesGA(fill);
                    for (int j = 0; j < m; ++j) {
                        innerBR[k + j] += br;
                        innerGA[k + j] += ga;
                    }
                }
                k += m;
            });
        }
        const uint64_t opaqueInner = kMask * innerRows;
        notOpaque[0] = 0;
        for (int k = 0; k < columns; ++k)
            notOpaque[k + 1] =
                notOpaque[k] + !((uint64_t(top[k]) >> kAlphaShift) == kMask &&
                                 (oneRow || (uint64_t(bottom[k]) >> kAlphaShift) == kMask) &&
                                 (innerGA[k] >> 32) == opaqueInner);
        for (int a = 0; a < count; ++a, ++i) {
            const TAreaSpan& span = spans[a];
            const int k0 = span.first - first, k1 = span.last - first;
            if (notOpaque[k1 + 1] != notOpaque[k0]) {
                out[i] = SampleAreaT(src, stepX, stepY, x0 + i, y);
                continue;
            }
            // Column groups: the first, the inner ones (their channels added up first) and the
            // last; one column alone carries both corrections.
            uint64_t s = 0, cb = 0, cg = 0, cr = 0;
            auto add = [&](const uint64_t* c, uint64_t width, uint64_t tb, uint64_t tg, uint64_t tr,
                           uint64_t br, uint64_t ga, uint64_t bb, uint64_t bg, uint64_t bR) {
                s += c[3] * width;
                cb += c[0] * tb + c[1] * (br & kLane) + c[2] * bb;
                cg += c[0] * tg + c[1] * (ga & kLane) + c[2] * bg;
                cr += c[0] * tr + c[1] * (br >> 32) + c[2] * bR;
            };
            auto addColumn = [&](const uint64_t* c, int k) {
                const uint64_t t = top[k], b = oneRow ? 0 : uint64_t(bottom[k]);
                add(c, 1, t & kMask, (t >> kBits) & kMask, (t >> (2 * kBits)) & kMask, innerBR[k],
                    innerGA[k], b & kMask, (b >> kBits) & kMask, (b >> (2 * kBits)) & kMask);
            };
            if (k0 == k1) {
                addColumn(edgeOf(span.one), k0);
            } else {
                addColumn(edgeOf(span.head), k0);
                addColumn(edgeOf(span.tail), k1);
                if (k1 - k0 > 1) {
                    uint64_t tBR = 0, tGA = 0, iBR = 0, iGA = 0, bBR = 0, bGA = 0;
                    for (int k = k0 + 1; k < k1; ++k) {
                        tBR += LanesBR(top[k]);
                        tGA += LanesGA(top[k]);
                        iBR += innerBR[k];
                        iGA += innerGA[k];
                        if (!oneRow) {
                            bBR += LanesBR(bottom[k]);
                            bGA += LanesGA(bottom[k]);
                        }
                    }
                    add(inner, uint64_t(k1 - k0 - 1), tBR & kLane, tGA & kLane, tBR >> 32, iBR, iGA,
                        bBR & kLane, bGA & kLane, bBR >> 32);
                }
            }
            // The weight patterns of a row repeat with the step's fraction: the reciprocals of
            // their totals are kept.
            const size_t slot = (s ^ (s >> 7)) & 15;
            if (invFor[slot] != s) {
                invFor[slot] = s;
                invOf[slot] = 1.0 / static_cast<double>(s);
            }
            const double inv = invOf[slot];
            out[i] = static_cast<Pixel>(
                DivByReciprocal(cb, s, inv) | DivByReciprocal(cg, s, inv) << kBits |
                DivByReciprocal(cr, s, inv) << (2 * kBits) | kMask << kAlphaShift);
        }
    }
}

// Areas of at most this many source pixels keep the weighted channel sums of an opaque 32-bit
// area, plus its total weight, below 2^31, and the total below 2^24.
constexpr int64_t kSmallAreaPixels = 128;

// Whether every area of these steps is small: one spans at most (step >> 16) + 2 columns (rows).
inline bool IsSmallAreaStep(int64_t stepX, int64_t stepY) {
    constexpr int64_t kLimit = int64_t(1) << 24;
    if (stepX < 0 || stepY < 0 || stepX >= kLimit || stepY >= kLimit) return false;
    return ((stepX >> 16) + 2) * ((stepY >> 16) + 2) <= kSmallAreaPixels;
}

// The reciprocal of an area's total s (0 < s < 2^24) raised by 2^-40, so that SmallQuotient of a
// sum c < 2^31 whose quotient is at most 255 is exactly floor(c / s): the raise lifts a whole
// quotient above its integer, and keeps every other one below the next, which lies at least 1/s
// away.
inline double SmallReciprocal(int32_t s) {
    return (1.0 / static_cast<double>(s)) * (1.0 + 0x1p-40);
}
inline uint32_t SmallQuotient(uint32_t c, double inv) {
    return static_cast<uint32_t>(static_cast<double>(static_cast<int32_t>(c)) * inv);
}

// RenderAreaRun for 32-bit pixels and small areas (IsSmallAreaStep): the same sums, taken in
// 32 bits from per-column channel planes of the areas' first rows, inner rows and last rows, with
// no wide words to unpack and no correction of the quotients, which share one reciprocal of the
// area's total. Translucent areas take SampleAreaT, as there.
template <class Source>
void RenderSmallAreaRun32(const Source& src, int64_t stepX, int64_t stepY, int y, int x0, int n,
                          uint32_t* out) {
    constexpr int kMaxColumns = 256;  // source columns per run
    TAreaSpan cy;
    if (!AreaSpan(y * stepY, stepY, src.Height(), cy)) {
        for (int i = 0; i < n; ++i) out[i] = 0;
        return;
    }
    const bool oneRow = cy.first == cy.last;
    const int innerRows = oneRow ? 0 : cy.last - cy.first - 1;
    const uint64_t firstRowWeight = oneRow ? cy.one : cy.head;
    // An opaque pixel's contribution by row class (first, inner, last) in a column of one
    // weight, and the column's total over its rows.
    struct TColumnWeights {
        uint32_t top = 0, inside = 0, bottom = 0;
        int32_t total = 0;
    };
    auto weightsOf = [&](uint64_t wx, bool innerColumn) {
        TColumnWeights w;
        w.top = uint32_t(Contribution(255, RaiseWeight(wx * firstRowWeight)));
        if (innerRows > 0)
            w.inside = innerColumn ? 65025u : uint32_t(Contribution(255, RaiseWeight(wx * 255)));
        if (!oneRow) w.bottom = uint32_t(Contribution(255, RaiseWeight(wx * cy.tail)));
        w.total = int32_t(w.top + w.inside * uint32_t(innerRows) + w.bottom);
        return w;
    };
    const TColumnWeights inner = weightsOf(255, true);
    TColumnWeights edges[256];
    bool known[256] = {};
    auto edgeOf = [&](uint64_t wx) -> const TColumnWeights& {
        if (!known[wx]) {
            known[wx] = true;
            edges[wx] = weightsOf(wx, false);
        }
        return edges[wx];
    };
    // Channel planes of a run's columns: the first row, the inner rows' sums and the last row.
    uint32_t topB[kMaxColumns], topG[kMaxColumns], topR[kMaxColumns];
    uint32_t inB[kMaxColumns], inG[kMaxColumns], inR[kMaxColumns], inA[kMaxColumns];
    uint32_t botB[kMaxColumns], botG[kMaxColumns], botR[kMaxColumns];
    bool opaqueEnds[kMaxColumns];
    int notOpaque[kMaxColumns + 1];  // columns with a translucent pixel before column k
    // Per area of a run: the channel sums and the total weight.
    uint32_t sumB[kMaxColumns], sumG[kMaxColumns], sumR[kMaxColumns];
    int32_t totals[kMaxColumns];
    TAreaSpan spans[kMaxColumns];
    for (int i = 0; i < n;) {
        int last = 0;
        const int count =
            GatherAreaRun(stepX, src.Width(), x0 + i, n - i, kMaxColumns, spans, last);
        if (count == 0) {
            out[i++] = 0;
            continue;
        }
        const int first = spans[0].first;
        const int columns = last - first + 1;
        auto eachPixel = [&](int row, auto&& f) {
            int k = 0;
            ForEachInRow(src, row, first, last, [&](auto v) { f(k++, uint32_t(v)); });
        };
        eachPixel(cy.first, [&](int k, uint32_t v) {
            topB[k] = v & 255;
            topG[k] = (v >> 8) & 255;
            topR[k] = (v >> 16) & 255;
            opaqueEnds[k] = (v >> 24) == 255;
        });
        for (int k = 0; k < columns; ++k) inB[k] = inG[k] = inR[k] = inA[k] = 0;
        for (int row = cy.first + 1; row < cy.last; ++row) {
            eachPixel(row, [&](int k, uint32_t v) {
                inB[k] += v & 255;
                inG[k] += (v >> 8) & 255;
                inR[k] += (v >> 16) & 255;
                inA[k] += v >> 24;
            });
        }
        if (oneRow) {
            for (int k = 0; k < columns; ++k) botB[k] = botG[k] = botR[k] = 0;
        } else {
            eachPixel(cy.last, [&](int k, uint32_t v) {
                botB[k] = v & 255;
                botG[k] = (v >> 8) & 255;
                botR[k] = (v >> 16) & 255;
                opaqueEnds[k] = opaqueEnds[k] && (v >> 24) == 255;
            });
        }
        const uint32_t opaqueInner = 255u * uint32_t(innerRows);
        notOpaque[0] = 0;
        for (int k = 0; k < columns; ++k)
            notOpaque[k + 1] = notOpaque[k] + !(opaqueEnds[k] && inA[k] == opaqueInner);
        // The sums first, then the quotients in one loop the compiler can vectorise; translucent
        // areas are redone after.
        int translucent = 0;
        for (int a = 0; a < count; ++a) {
            const TAreaSpan& span = spans[a];
            const int k0 = span.first - first, k1 = span.last - first;
            if (notOpaque[k1 + 1] != notOpaque[k0]) {
                ++translucent;
                sumB[a] = sumG[a] = sumR[a] = 0;
                totals[a] = 1;
                continue;
            }
            // One column alone carries both corrections.
            const bool alone = k0 == k1;
            const TColumnWeights& head = edgeOf(alone ? span.one : span.head);
            uint32_t cb = head.top * topB[k0] + head.inside * inB[k0] + head.bottom * botB[k0];
            uint32_t cg = head.top * topG[k0] + head.inside * inG[k0] + head.bottom * botG[k0];
            uint32_t cr = head.top * topR[k0] + head.inside * inR[k0] + head.bottom * botR[k0];
            int32_t total = head.total;
            if (!alone) {
                const TColumnWeights& tail = edgeOf(span.tail);
                cb += tail.top * topB[k1] + tail.inside * inB[k1] + tail.bottom * botB[k1];
                cg += tail.top * topG[k1] + tail.inside * inG[k1] + tail.bottom * botG[k1];
                cr += tail.top * topR[k1] + tail.inside * inR[k1] + tail.bottom * botR[k1];
                total += tail.total + inner.total * (k1 - k0 - 1);
                for (int k = k0 + 1; k < k1; ++k) {
                    cb += inner.top * topB[k] + inner.inside * inB[k] + inner.bottom * botB[k];
                    cg += inner.top * topG[k] + inner.inside * inG[k] + inner.bottom * botG[k];
                    cr += inner.top * topR[k] + inner.inside * inR[k] + inner.bottom * botR[k];
                }
            }
            sumB[a] = cb;
            sumG[a] = cg;
            sumR[a] = cr;
            totals[a] = total;
        }
        uint32_t* runOut = out + i;
        for (int a = 0; a < count; ++a) {
            const double inv = SmallReciprocal(totals[a]);
            runOut[a] = 0xFF000000u | SmallQuotient(sumR[a], inv) << 16 |
                        SmallQuotient(sumG[a], inv) << 8 | SmallQuotient(sumB[a], inv);
        }
        for (int a = 0; translucent > 0 && a < count; ++a) {
            const int k0 = spans[a].first - first, k1 = spans[a].last - first;
            if (notOpaque[k1 + 1] != notOpaque[k0]) {
                runOut[a] = SampleAreaT(src, stepX, stepY, x0 + i + a, y);
                --translucent;
            }
        }
        i += count;
    }
}

// Whether every area of these steps covers at most three source columns and three rows: both
// steps below two pixels.
inline bool IsTinyAreaStep(int64_t stepX, int64_t stepY) {
    return stepX > 0 && stepY > 0 && stepX < 0x20000 && stepY < 0x20000;
}

// The column layout of up to kTinyChunk destination areas of at most three source columns each:
// per area its first column (counted from the chunk's first) and, per column slot j, whether the
// area has that column, its weight in 255ths (the head, the tail, both or 255) and the
// contribution of an opaque pixel of an inner row there (65025 in an inner column).
constexpr int kTinyChunk = 256;
struct TTinyAreaColumns {
    int32_t first[kTinyChunk];
    int32_t present[3][kTinyChunk];  // -1 where the area has column j, 0 where not
    int32_t weight[3][kTinyChunk];
    int32_t middle[3][kTinyChunk];
};

// Pixels each row handed to TinyAreaRows32 must be readable past the last area's last column.
constexpr int kTinyRowPad = 16;

// The averages of n such areas over rowCount (1 to 3) source rows, each row's pixels from the
// chunk's first column and readable kTinyRowPad past the last area's last: the first row weighs
// firstWeight (both corrections when it is the only one), the last lastWeight, a middle row is
// an inner row. Opaque areas are written as RenderSmallAreaRun32 writes them; translucent[i] is
// set (and out[i] left) for the areas with a pixel that is not opaque.
void TinyAreaRows32(const uint32_t* const* rows, int rowCount, uint32_t firstWeight,
                    uint32_t lastWeight, const TTinyAreaColumns& columns, int n, uint32_t* out,
                    uint8_t* translucent);
// Tests: the instruction-set level (ECpuLevel) of TinyAreaRows32 from now on; false, with nothing
// changed, where that level has no build or the processor lacks it. -1 goes back to the best.
bool ForceTinyAreaLevel(int level);

// A chunk of areas from one destination column on: how many start inside the source (the later
// ones start beyond it), the source columns they span, and their layout.
struct TTinyAreaChunk {
    int valid = 0;
    int first = 0, last = 0;
    TTinyAreaColumns columns;
};

// Lays out the areas of destination columns x .. x + m - 1 (m at most kTinyChunk).
inline void LayOutTinyChunk(int64_t stepX, int width, int x, int m, TTinyAreaChunk& chunk) {
    TTinyAreaColumns& c = chunk.columns;
    chunk.valid = 0;
    for (; chunk.valid < m; ++chunk.valid) {
        const int i = chunk.valid;
        TAreaSpan s;
        if (!AreaSpan(int64_t(x + i) * stepX, stepX, width, s)) break;
        if (i == 0) chunk.first = s.first;
        chunk.last = s.last;
        c.first[i] = s.first - chunk.first;
        const int count = s.last - s.first + 1;
        for (int j = 0; j < 3; ++j) {
            const bool has = j < count;
            const bool inner = j > 0 && j + 1 < count;
            const uint64_t wx = count == 1 ? s.one : j == 0 ? s.head : inner ? 255 : s.tail;
            c.present[j][i] = has ? -1 : 0;
            c.weight[j][i] = has ? int32_t(wx) : 0;
            c.middle[j][i] = !has    ? 0
                             : inner ? 65025
                                     : int32_t(Contribution(255, RaiseWeight(wx * 255)));
        }
    }
}

// The chunks of one run of destination columns, laid out once for every row of a call.
class CTinyAreaLayout {
public:
    // The chunks for these steps and columns, laid out on first use; null when they cannot be
    // kept (the caller lays each chunk out itself).
    const TTinyAreaChunk* Get(int64_t stepX, int width, int x0, int n) {
        if (!chunks || stepX != keyStep || width != keyWidth || x0 != keyX || n != keyN) {
            const int count = (n + kTinyChunk - 1) / kTinyChunk;
            chunks.reset(new (std::nothrow) TTinyAreaChunk[size_t(count)]);
            if (!chunks) return nullptr;
            for (int k = 0; k < count; ++k)
                LayOutTinyChunk(stepX, width, x0 + k * kTinyChunk,
                                std::min(kTinyChunk, n - k * kTinyChunk), chunks[size_t(k)]);
            keyStep = stepX;
            keyWidth = width;
            keyX = x0;
            keyN = n;
        }
        return chunks.get();
    }

private:
    std::unique_ptr<TTinyAreaChunk[]> chunks;
    int64_t keyStep = 0;
    int keyWidth = 0, keyX = 0, keyN = 0;
};

// Area averages of a run of destination pixels of one row for steps of IsTinyAreaStep: the
// areas' columns laid out a chunk at a time (once per call when a layout is kept), their (at
// most three) source rows copied, and the opaque areas summed lane by lane; translucent areas
// take SampleAreaT. The same pixels as RenderSmallAreaRun32.
template <class Source>
void RenderTinyAreaRun32(const Source& src, int64_t stepX, int64_t stepY, int y, int x0, int n,
                         uint32_t* out, CTinyAreaLayout* layout = nullptr) {
    TAreaSpan cy;
    if (!AreaSpan(y * stepY, stepY, src.Height(), cy)) {
        for (int i = 0; i < n; ++i) out[i] = 0;
        return;
    }
    const int rowCount = cy.last - cy.first + 1;
    const uint32_t firstWeight = uint32_t(rowCount == 1 ? cy.one : cy.head);
    const uint32_t lastWeight = uint32_t(cy.tail);
    // Areas advance by less than two columns and span at most three.
    constexpr int kColumns = 2 * kTinyChunk + 4;
    uint32_t rowPixels[3][kColumns + kTinyRowPad];
    const uint32_t* rows[3] = {rowPixels[0], rowPixels[1], rowPixels[2]};
    uint8_t translucent[kTinyChunk];
    const int width = src.Width();
    const TTinyAreaChunk* kept = layout ? layout->Get(stepX, width, x0, n) : nullptr;
    std::unique_ptr<TTinyAreaChunk> own;
    for (int i0 = 0, k = 0; i0 < n; i0 += kTinyChunk, ++k) {
        const int m = std::min(kTinyChunk, n - i0);
        const TTinyAreaChunk* chunk = kept ? kept + k : nullptr;
        if (!chunk) {
            if (!own) own.reset(new (std::nothrow) TTinyAreaChunk);
            if (!own) {
                for (int i = i0; i < n; ++i) out[i] = SampleAreaT(src, stepX, stepY, x0 + i, y);
                return;
            }
            LayOutTinyChunk(stepX, width, x0 + i0, m, *own);
            chunk = own.get();
        }
        const int valid = chunk->valid;
        // Later areas start beyond the source too.
        if (valid < m) {
            for (int i = i0 + valid; i < n; ++i) out[i] = 0;
            n = i0 + m;
        }
        if (valid == 0) return;
        const int columns = chunk->last - chunk->first + 1;
        for (int r = 0; r < rowCount; ++r) {
            uint32_t* into = rowPixels[r];
            int at = 0;
            src.ForRowRuns(cy.first + r, chunk->first, chunk->last,
                           [&](const uint32_t* p, uint32_t fill, int c) {
                               if (p) {
                                   std::copy(p, p + c, into + at);
                               } else {
                                   std::fill(into + at, into + at + c, fill);
                               }
                               at += c;
                           });
            std::fill(into + columns, into + columns + kTinyRowPad, 0u);
        }
        TinyAreaRows32(rows, rowCount, firstWeight, lastWeight, chunk->columns, valid, out + i0,
                       translucent);
        for (int i = 0; i < valid; ++i)
            if (translucent[i]) out[i0 + i] = SampleAreaT(src, stepX, stepY, x0 + i0 + i, y);
    }
}

// The halving's 3 x 3 averages of n opaque 32-bit blocks whose rows are r0, r1 and r2 (2n + 1
// pixels each, block i starting at pixel 2i); the translucent ones are the caller's to redo.
void HalveOpaqueRows32(const uint32_t* r0, const uint32_t* r1, const uint32_t* r2, int n,
                       uint32_t* out);

// Area averages of a run of a halving (both steps exactly two source pixels). An area then
// starts on a pixel edge and ends on the next one, so it covers a 3 x 3 block whose last row and
// column carry the raised border weight; for opaque blocks those weights are constants and the
// sums are taken straight from three copied rows. Translucent blocks, and the areas cut back at
// the source's right or bottom edge, take the general path.
template <class Source, class Pixel>
void RenderHalfRun(const Source& src, int64_t stepX, int64_t stepY, int y, int x0, int n,
                   Pixel* out) {
    constexpr int kBits = sizeof(Pixel) == 4 ? 8 : 16;
    constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    constexpr int kAlphaShift = 3 * kBits;
    constexpr int kChunk = 128;  // destination pixels per copied block of rows
    const int64_t sy0 = int64_t(y) * 2;
    if (y < 0 || x0 < 0 || sy0 + 2 >= src.Height()) {
        RenderAreaRun(src, stepX, stepY, y, x0, n, out);
        return;
    }
    // The weights of an opaque block as the general sums give them: a (head or edge) pixel of
    // the first two rows and columns, the inner pixel, and the raised last row and column.
    const uint64_t wa = Contribution(kMask, 65025), wm = kMask * 255;
    const uint64_t wb = Contribution(kMask, 255);
    const uint64_t total = 3 * wa + wm + 5 * wb;
    const double inv = 1.0 / static_cast<double>(total);
    Pixel rows[3][2 * kChunk + 1];
    const int width = src.Width();
    for (int i0 = 0; i0 < n; i0 += kChunk) {
        const int m = std::min(kChunk, n - i0);
        const int64_t first = (int64_t(x0) + i0) * 2;
        // Areas whose third column lies beyond the source are cut: left to the general path.
        const int64_t fullEnd = std::min<int64_t>(m, (int64_t(width) - 1) / 2 - (x0 + i0));
        const int full = fullEnd < 0 ? 0 : int(fullEnd);
        if (full > 0) {
            const int f = int(first), l = int(first + 2 * full);
            for (int r = 0; r < 3; ++r) {
                Pixel* into = rows[r];
                int k = 0;
                src.ForRowRuns(int(sy0) + r, f, l, [&](const Pixel* p, Pixel fill, int count) {
                    if (p) {
                        std::copy(p, p + count, into + k);
                    } else {
                        std::fill(into + k, into + k + count, fill);
                    }
                    k += count;
                });
            }
        }
        if constexpr (sizeof(Pixel) == 4)
            HalveOpaqueRows32(rows[0], rows[1], rows[2], full, out + i0);
        for (int i = 0; i < m; ++i) {
            Pixel* o = out + i0 + i;
            if (i >= full) {
                *o = SampleAreaT(src, stepX, stepY, x0 + i0 + i, y);
                continue;
            }
            const Pixel* t = rows[0] + 2 * i;
            const Pixel* c = rows[1] + 2 * i;
            const Pixel* b = rows[2] + 2 * i;
            const uint64_t alphas =
                uint64_t(t[0] & t[1] & t[2] & c[0] & c[1] & c[2] & b[0] & b[1] & b[2]) >>
                kAlphaShift;
            if (alphas != kMask) {
                *o = SampleAreaT(src, stepX, stepY, x0 + i0 + i, y);
                continue;
            }
            if constexpr (sizeof(Pixel) == 4) continue;
            uint64_t word = kMask << kAlphaShift;
            for (int ch = 0; ch < 3; ++ch) {
                const int sh = ch * kBits;
                auto v = [&](Pixel p) { return (uint64_t(p) >> sh) & kMask; };
                const uint64_t sum = wa * (v(t[0]) + v(t[1]) + v(c[0])) + wm * v(c[1]) +
                                     wb * (v(t[2]) + v(c[2]) + v(b[0]) + v(b[1]) + v(b[2]));
                word |= DivByReciprocal(sum, total, inv) << sh;
            }
            *o = static_cast<Pixel>(word);
        }
    }
}

// Destination pixels x0 .. x0 + n - 1 of row y in the planned mode. Bilinear leaves a pixel
// whose position is outside the source as it was. A source also gives Nearest (0 outside),
// Bilinear and Bicubic at 16.16 positions, which the plan keeps in the int range unless
// kWidePositions says the source takes them in 64 bits.
// layout, when given, keeps the tiny areas' column layout between the rows of a call.
template <class Source, class Pixel>
void RenderRow(const Source& src, const TScalePlan& plan, int y, int x0, int n, Pixel* out,
               CTinyAreaLayout* layout = nullptr) {
    const int64_t sx = plan.stepX, sy = plan.stepY;
    switch (plan.mode) {
        case kResampleNearest: {
            const int64_t py = (y * sy + sy / 2) >> 16;
            int64_t px = x0 * sx + sx / 2;
            for (int i = 0; i < n; ++i, px += sx) out[i] = src.Nearest(px >> 16, py);
            break;
        }
        case kResampleBilinear: {
            const int64_t py = y * sy;
            int64_t px = x0 * sx;
            for (int i = 0; i < n; ++i, px += sx) {
                Pixel v;
                if (src.Bilinear(px, py, v)) out[i] = v;
            }
            break;
        }
        case kResampleBicubic: {
            const int64_t py = y * sy;
            int64_t px = x0 * sx;
            for (int i = 0; i < n; ++i, px += sx) src.Bicubic(px, py, out[i]);
            break;
        }
        case kResampleArea:
            if constexpr ((sizeof(Pixel) == 4 || sizeof(Pixel) == 8) && !Source::kBit) {
                if (sx == 0x20000 && sy == 0x20000) {
                    RenderHalfRun(src, sx, sy, y, x0, n, out);
                } else if constexpr (sizeof(Pixel) == 4) {
                    if (IsTinyAreaStep(sx, sy)) {
                        RenderTinyAreaRun32(src, sx, sy, y, x0, n, out, layout);
                    } else if (IsSmallAreaStep(sx, sy)) {
                        RenderSmallAreaRun32(src, sx, sy, y, x0, n, out);
                    } else {
                        RenderAreaRun(src, sx, sy, y, x0, n, out);
                    }
                } else {
                    RenderAreaRun(src, sx, sy, y, x0, n, out);
                }
            } else {
                for (int i = 0; i < n; ++i) out[i] = SampleAreaT(src, sx, sy, x0 + i, y);
            }
            break;
        default:
            break;
    }
}

// Rows of a plain destination, written in place; an image without pixels counts as empty.
template <class Img, class P>
struct TPlainDest {
    Img& img;

    int Width() const { return img.pixels ? img.width : 0; }
    int Height() const { return img.pixels ? img.height : 0; }
    bool Prepare(const TScalePlan&) { return true; }
    P* BeginRow(int y, int x0, int, bool) {
        P* r = img.RowPtr(y);
        return r ? r + x0 : nullptr;
    }
    void EndRow(int, int, int) {}
    bool Finish() const { return true; }
};

// A whole call: plan, then each row of the region into the destination. A destination gives
// Width, Height, Prepare (told the plan before the first row), BeginRow (where row y's pixels
// from x0 go; keep: it must hold the old pixels), EndRow and Finish (false when a write
// failed).
template <class Source, class Dest>
bool RunScale(Dest& dst, const Source& src, int x, int y, int width, int height, int mode,
              TProgressFunc progress) {
    TScalePlan plan;
    const TPlanResult r = PlanScale(dst.Width(), dst.Height(), src.Width(), src.Height(), x, y,
                                    width, height, mode, Source::kWidePositions, plan);
    if (r == TPlanResult::kFail) return false;
    if (r == TPlanResult::kNothing) return true;
    const int n = plan.x1 - plan.x0;
    if (!dst.Prepare(plan)) return false;
    CTinyAreaLayout layout;
    for (int row = plan.y0; row < plan.y1; ++row) {
        if (auto* out = dst.BeginRow(row, plan.x0, n, plan.mode == kResampleBilinear)) {
            RenderRow(src, plan, row, plan.x0, n, out, &layout);
            dst.EndRow(row, plan.x0, n);
        }
        ReportProgress(progress, row - plan.y0, plan.y1 - plan.y0);
    }
    return dst.Finish();
}

}  // namespace resample_detail

}  // namespace neet
