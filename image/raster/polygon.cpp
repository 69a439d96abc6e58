// Scanline polygon filling. The workers are templates over a small target adaptor (span fills and
// pixel writes of one image class), the fill rule and, for the general worker, the pixel write;
// the coverage pipeline runs stage by stage over each row, so no pixel branches on a setting.
#include "image/raster/polygon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/plain/texture_cover.h"
#include "image/raster/dab.h"
#include "image/raster/falloff_table.h"
#include "image/raster/wrap_internal.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// Sample lines sit this far below their nominal y, so they never pass exactly through a vertex.
constexpr double kSampleNudge = 0.00123456789;
// Room for this many crossings per sample line is made up front; a band with more edges grows
// it, since an edge crosses a line at most once.
constexpr size_t kInitialCrossings = 256;
// Crossings of this many or fewer are sorted in place by insertion.
constexpr int kInsertionSortLimit = 32;
// Crossings are kept within this range: far enough outside every image to draw the same, near
// enough that any later integer conversion is defined.
constexpr double kFarX = 1e15;
constexpr int kBandRows = 16;

// --- Target adaptors -----------------------------------------------------------------------------

struct TTargetImage32 {
    using Colour = uint32_t;
    static constexpr bool kWide = false;
    CImage32& img;
    int Width() const { return img.width; }
    int Height() const { return img.height; }
    uint64_t FailedTiles() const { return 0; }
    void Span(int a, int b, int y, Colour c, int o) { HLineBlend(img, a, b, y, c, o); }
    void SpanAA(double x0, double x1, int y, Colour c, int o) { HLineAA(img, x0, x1, y, c, o); }
    void Paint(int x, int y, Colour c, int k) { PaintPixel(img, x, y, c, k); }
    void Max(int x, int y, Colour c, int k) { MaxAlphaPixel(img, x, y, c, k); }
    void Cover(int, int, Colour, int) {}
};

// 1-, 8-, 32- and 64-bit tiles; the 64-bit ones take opacity and coverage on the 0..65535 scale
// and blend their pixels.
template <class T>
struct TTargetTile {
    using Image = CImageTile<T, 128>;
    using Colour = typename Image::Pixel;
    static constexpr bool kWide = std::is_same<T, CImage64>::value;
    Image& img;
    int Width() const { return img.width; }
    int Height() const { return img.height; }
    // Pixel writes cannot return a tile they could not have; the image counts them.
    uint64_t FailedTiles() const { return img.CountFailedAllocations(); }
    void Span(int a, int b, int y, Colour c, int o) { img.PaintHSpan(a, b, y, c, o); }
    void SpanAA(double x0, double x1, int y, Colour c, int o) { img.PaintHSpanAA(x0, x1, y, c, o); }
    void Paint(int x, int y, Colour c, int k) {
        if constexpr (std::is_same<T, CImage1>::value)
            img.SetPixelMasked(x, y, Colour(c & 1), k);
        else if constexpr (kWide)
            img.BlendPixel(x, y, c, k);
        else
            img.PaintPixel(x, y, c, k);
    }
    void Max(int x, int y, Colour c, int k) { img.MaxPixel(x, y, c, k); }
    void Cover(int x, int y, Colour c, int k) { img.CoverPixel(x, y, c, k); }
};
using TTargetTile64 = TTargetTile<CImage64>;

// 16-bit tiles: opacity and weights on the 0..65535 scale. Spans blend toward the value rather
// than store it, and the maximum write scales the value by the weight first.
struct TTargetTile16 {
    using Image = CImageTile<CImage16, 128>;
    using Colour = uint16_t;
    static constexpr bool kWide = true;
    Image& img;
    int Width() const { return img.width; }
    int Height() const { return img.height; }
    // Pixel writes cannot return a tile they could not have; the image counts them.
    uint64_t FailedTiles() const { return img.CountFailedAllocations(); }
    void Span(int a, int b, int y, Colour c, int o) { HLineBlend(img, a, b, y, c, uint16_t(o)); }
    void SpanAA(double x0, double x1, int y, Colour c, int o) {
        HLineAA(img, x0, x1, y, c, uint16_t(o));
    }
    void Paint(int x, int y, Colour c, int k) { img.BlendPixel(x, y, c, k); }
    void Max(int x, int y, Colour c, int k) {
        img.MaxPixel(x, y, Colour(Div65535(uint64_t(c) * uint64_t(k))));
    }
    // Makes the pixel's tile and counts a change on it; the pixel stays.
    void Cover(int x, int y, Colour c, int k) { img.CoverPixel(x, y, c, k); }
};

// Plain 8-bit images (tip images): spans and pixels mix by the 8-bit weight.
struct TTargetImage8 {
    using Colour = uint8_t;
    static constexpr bool kWide = false;
    CImage8& img;
    int Width() const { return img.width; }
    int Height() const { return img.height; }
    uint64_t FailedTiles() const { return 0; }
    void Span(int a, int b, int y, Colour c, int o) { HLine(img, a, b, y, c, o); }
    void SpanAA(double x0, double x1, int y, Colour c, int o) { HLineAA(img, x0, x1, y, c, o); }
    void Paint(int x, int y, Colour c, int k) { PaintPixel(img, x, y, c, k); }
    void Max(int x, int y, Colour c, int k) { MaxPixelScaled(img, x, y, c, k); }
    void Cover(int, int, Colour, int) {}
};

// --- Crossings and spans -------------------------------------------------------------------------

inline int64_t Mul(int64_t a, int64_t b) {
    const int64_t t = a * b + 1;
    return (t + (t >> 8)) >> 8;
}

// A coverage scaled by an 8-bit factor. The rounded byte product is exact only for two bytes, so
// a 16-bit coverage divides exactly: full coverage times 255 stays full.
template <bool Wide>
inline int64_t ScaleCover(int64_t c, int64_t k) {
    if constexpr (Wide)
        return c * k / 255;
    else
        return Mul(c, k);
}

// One crossing of a sample line and the direction of its edge.
struct TCrossing {
    double x;
    uint8_t down;
};

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The crossings of one sample line, in storage that grows to the edges of the current band.
class CCrossingBuffer {
public:
    // Room for n crossings; false (the old room kept) when it cannot be had.
    bool Reserve(size_t n) {
        n = std::max(n, kInitialCrossings);
        if (n <= capacity) return true;
        if (n > SIZE_MAX / sizeof(TCrossing)) return false;
        TCrossing* grown = static_cast<TCrossing*>(AllocFlagged(n * sizeof(TCrossing)));
        if (!grown) return false;
        block.reset(grown);
        capacity = n;
        return true;
    }
    TCrossing* Data() const { return block.get(); }
    size_t Capacity() const { return capacity; }

private:
    std::unique_ptr<TCrossing, TFreeDeleter> block;
    size_t capacity = 0;
};

// Stable, so crossings at equal x keep their edge order for the winding sums.
void SortCrossings(TCrossing* c, int n) {
    if (n > kInsertionSortLimit) {
        std::stable_sort(c, c + n,
                         [](const TCrossing& a, const TCrossing& b) { return a.x < b.x; });
        return;
    }
    for (int k = 1; k < n; ++k) {
        const TCrossing v = c[k];
        int j = k;
        for (; j > 0 && c[j - 1].x > v.x; --j) c[j] = c[j - 1];
        c[j] = v;
    }
}

// Crossings of one sample line, sorted ascending. The buffer holds room for every edge of band.
int CollectCrossings(const CPolygonEdgeList& band, double y, TCrossing* c) {
    int n = 0;
    const int count = band.Count();
    for (int i = 0; i < count; ++i) {
        double x;
        if (!band.EdgeX(i, y, x) || std::isnan(x)) continue;
        c[n].x = std::min(std::max(x, -kFarX), kFarX);
        c[n].down = band.EdgeDirection(i);
        ++n;
    }
    SortCrossings(c, n);
    return n;
}

// The band of the rows from row on, prepared, with room for its crossings. False when that
// room cannot be had.
bool LoadBand(const CPolygonEdgeList& edges, int64_t row, CPolygonEdgeList& band,
              CCrossingBuffer& crossings) {
    band.Clear();
    edges.EdgesInBand(band, double(row), kBandRows);
    band.PrepareEdges();
    return crossings.Reserve(size_t(band.Count()));
}

// Even-odd pairs (an unpaired last crossing is ignored) or non-zero intervals.
template <bool NonZero, class Emit>
void ForEachSpan(const TCrossing* c, int n, Emit emit) {
    if constexpr (!NonZero) {
        for (int k = 0; k + 1 < n; k += 2) emit(c[k].x, c[k + 1].x);
    } else {
        int winding = 0;
        bool drawn = false;
        double lastEnd = 0.0;
        for (int k = 0; k + 1 < n; ++k) {
            winding += c[k].down ? 1 : -1;
            if (winding == 0) continue;
            double x0 = c[k].x;
            // Meeting the previous interval: start on its pixel, so no seam shows.
            if (drawn && x0 == lastEnd) x0 = std::trunc(x0);
            drawn = true;
            lastEnd = c[k + 1].x;
            emit(x0, c[k + 1].x);
        }
    }
}

// Pixels a .. a + n of a span without anti-aliased ends; always at least pixel a.
inline void SpanPixels(double x0, double x1, int& a, int& last) {
    a = static_cast<int>(x0 + 0.5);
    const int b = static_cast<int>(x1 + 0.5);
    int n = b - a;
    if (n > 0) --n;
    last = a + n;
}

// Keeps far span ends at a distance that draws the same and converts to int safely. The left end
// stays at -2 or below: int(x0 + 0.5) must remain negative, or a span ending before pixel 0's
// centre would paint it.
inline void NearSpan(double& x0, double& x1, int width) {
    if (x0 < -2.0) x0 = -2.0;
    if (x1 > width + 1.0) x1 = width + 1.0;
}

// --- Plain worker --------------------------------------------------------------------------------

template <bool NonZero, class Target>
bool FillPlain(const CPolygonFiller& f, Target& t, const CPolygonEdgeList& edges,
               typename Target::Colour colour, int opacity, int firstRow, int lastRow) {
    const int width = t.Width();
    CPolygonEdgeList band;
    band.edges.reserve(edges.edges.size());
    CCrossingBuffer crossings;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        if (row == firstRow || row % kBandRows == 0) {
            if (!LoadBand(edges, row, band, crossings)) return false;
        }
        const int n = CollectCrossings(band, double(row), crossings.Data());
        if (n == 0 || (n & 1) || !f.draw) continue;
        const int y = int(row);
        ForEachSpan<NonZero>(crossings.Data(), n, [&](double x0, double x1) {
            if (x1 < 0 || x0 >= width || x0 == x1) return;
            x0 = std::max(x0, 0.0);
            x1 = std::min(x1, double(width));
            if (f.aaEnds) {
                t.SpanAA(x0, x1, y, colour, opacity);
            } else {
                int a, last;
                SpanPixels(x0, x1, a, last);
                t.Span(a, last, y, colour, opacity);
            }
        });
    }
    return true;
}

// --- General worker ------------------------------------------------------------------------------

enum EWrite { kWritePaint, kWriteMax, kWriteCover };

// The coverage pipeline of one row over columns c0..c1 of cov; each stage is its own loop.
template <bool Wide>
void ShadeRow(const CPolygonFiller& f, int32_t* cov, int c0, int c1, int row, int opacity) {
    if constexpr (Wide) {
        for (int c = c0; c <= c1; ++c) cov[c] = int32_t(int64_t(cov[c]) * opacity / 255);
    } else if (opacity != 255) {
        for (int c = c0; c <= c1; ++c) cov[c] = int32_t(Mul(cov[c], opacity));
    }

    if (const CFalloffTable* r = f.radial; r && r->table) {
        const int64_t div = std::max<int32_t>(r->radiusInt, 1);
        const int64_t dy = int64_t(row) - r->centerYi;
        for (int c = c0; c <= c1; ++c) {
            const int64_t dx = int64_t(c) - r->centerXi;
            const int64_t d2 = dx * dx + dy * dy;
            cov[c] = d2 < r->radiusSq
                         ? int32_t(ScaleCover<Wide>(cov[c], int64_t(r->table[(4 * d2) / div])))
                         : 0;
        }
    }

    if (const CImage8* tex = f.texture) {
        // The texture wraps, so offsets reduce to within its size and sums stay in range.
        const int ty = WrapInto(int64_t(row) + f.textureOffsetY, tex->height);
        const int tx = WrapInto(f.textureOffsetX, tex->width);
        WithTextureCover<Wide>(
            f.textureMode, std::clamp(f.textureStrength, 0, 255), [&](auto cover) {
                for (int c = c0; c <= c1; ++c)
                    cov[c] = int32_t(cover(int64_t(cov[c]), int64_t(SampleWrap(*tex, c + tx, ty))));
            });
    }

    if (f.threshold) {
        // On the 16-bit scale the same halfway cut, with full coverage as the set value.
        const int32_t half = Wide ? 32768 : 128;
        const int32_t full = Wide ? 65535 : 255;
        for (int c = c0; c <= c1; ++c) cov[c] = cov[c] < half ? 0 : full;
    }

    if (const CImageTile<CImage8, 128>* m = f.mask) {
        // Outside the mask the coverage clears. Columns are split where the mask begins and
        // ends, in 64 bits, so that no offset near the int limits overflows.
        const int64_t my = int64_t(row) + f.maskOffsetY, dx = f.maskOffsetX;
        int64_t in0 = c0, in1 = c0;
        if (my >= 0 && my < m->height) {
            in0 = std::clamp<int64_t>(-dx, c0, int64_t(c1) + 1);
            in1 = std::clamp<int64_t>(int64_t(m->width) - dx, in0, int64_t(c1) + 1);
        }
        for (int c = c0; c < in0; ++c) cov[c] = 0;
        for (int64_t c = in0; c < in1; ++c) {
            const int v = m->GetPixel(int(c + dx), int(my));
            if (v != 255) cov[c] = int32_t(ScaleCover<Wide>(cov[c], v));
        }
        for (int64_t c = in1; c <= c1; ++c) cov[c] = 0;
    }
}

template <bool NonZero, EWrite Write, class Target>
bool FillGeneral(const CPolygonFiller& f, Target& t, const CPolygonEdgeList& edges,
                 typename Target::Colour colour, int opacity, int firstRow, int lastRow) {
    const int width = t.Width(), height = t.Height();
    if (width < 1) return false;
    const int subRows = f.supersample ? 4 * std::min(std::max(f.quality, 1), 4) : 1;
    CImage8 buffer;
    if (!buffer.Resize(width, subRows)) return false;
    std::memset(buffer.pixels, 0, size_t(buffer.bytesPerRow) * size_t(subRows));
    std::unique_ptr<int32_t, TFreeDeleter> covBlock(
        static_cast<int32_t*>(AllocFlagged(sizeof(int32_t) * size_t(width))));
    if (!covBlock) return false;
    int32_t* cov = covBlock.get();
    const size_t stride = size_t(buffer.bytesPerRow);

    CPolygonEdgeList band;
    band.edges.reserve(edges.edges.size());
    CCrossingBuffer crossings;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        if (row == firstRow || row % kBandRows == 0) {
            if (!LoadBand(edges, row, band, crossings)) return false;
        }
        int left = INT_MAX, right = INT_MIN;
        for (int j = 0; j < subRows; ++j) {
            const double y = double(row) + (j + 0.5) / subRows;
            const int n = CollectCrossings(band, y, crossings.Data());
            if (!f.draw) continue;
            ForEachSpan<NonZero>(crossings.Data(), n, [&](double x0, double x1) {
                if (x1 < 0 || x0 >= width || x0 == x1) return;
                NearSpan(x0, x1, width);
                int first, last;
                if (f.aaEnds) {
                    HLineAA(buffer, x0, x1, j, 255, 255);
                    first = int(std::max(x0, 0.0));
                    last = int(std::min(x1, double(width - 1)));
                } else {
                    SpanPixels(x0, x1, first, last);
                    HLine(buffer, first, last, j, 255, 255);
                    first = std::max(first, 0);
                    last = std::min(last, width - 1);
                }
                if (first > last) return;
                left = std::min(left, first);
                right = std::max(right, last);
            });
        }
        if (left > right) continue;

        // Average the sub-rows, clearing them for the next row.
        for (int c = left; c <= right; ++c) {
            int sum = 0;
            uint8_t* p = buffer.pixels + c;
            for (int j = 0; j < subRows; ++j, p += stride) {
                sum += *p;
                *p = 0;
            }
            cov[c] = sum / subRows;
        }
        if (row < 0 || row >= height) continue;
        const int y = int(row);
        ShadeRow<Target::kWide>(f, cov, left, right, y, opacity);
        for (int c = left; c <= right; ++c) {
            if constexpr (Write == kWriteCover)
                t.Cover(c, y, colour, cov[c]);
            else if constexpr (Write == kWriteMax)
                t.Max(c, y, colour, cov[c]);
            else
                t.Paint(c, y, colour, cov[c]);
        }
    }
    return true;
}

template <bool NonZero, class Target>
bool FillGeneralAnyWrite(const CPolygonFiller& f, Target& t, const CPolygonEdgeList& edges,
                         typename Target::Colour colour, int opacity, int firstRow, int lastRow) {
    if (f.coverWrite)
        return FillGeneral<NonZero, kWriteCover>(f, t, edges, colour, opacity, firstRow, lastRow);
    if (f.maxWrite)
        return FillGeneral<NonZero, kWriteMax>(f, t, edges, colour, opacity, firstRow, lastRow);
    return FillGeneral<NonZero, kWritePaint>(f, t, edges, colour, opacity, firstRow, lastRow);
}

template <class Target>
int ClampOpacity(int opacity) {
    return std::min(std::max(opacity, 0), Target::kWide ? 65535 : 255);
}

// The worker chosen by the fill rule and IsPlain.
template <class Target>
bool FillRows(const CPolygonFiller& f, Target& t, const CPolygonEdgeList& edges,
              typename Target::Colour colour, int opacity, int firstRow, int lastRow) {
    opacity = ClampOpacity<Target>(opacity);
    const bool nonZero = f.fillRule != 0;
    if (f.IsPlain())
        return nonZero ? FillPlain<true>(f, t, edges, colour, opacity, firstRow, lastRow)
                       : FillPlain<false>(f, t, edges, colour, opacity, firstRow, lastRow);
    return nonZero ? FillGeneralAnyWrite<true>(f, t, edges, colour, opacity, firstRow, lastRow)
                   : FillGeneralAnyWrite<false>(f, t, edges, colour, opacity, firstRow, lastRow);
}

// One row worker with its opacity brought into the target's range.
template <bool NonZero, bool Plain, class Target>
bool RunWorker(const CPolygonFiller& f, Target t, const CPolygonEdgeList& edges,
               typename Target::Colour colour, int opacity, int firstRow, int lastRow) {
    opacity = ClampOpacity<Target>(opacity);
    const uint64_t failed = t.FailedTiles();
    bool ok;
    if constexpr (Plain)
        ok = FillPlain<NonZero>(f, t, edges, colour, opacity, firstRow, lastRow);
    else
        ok = FillGeneralAnyWrite<NonZero>(f, t, edges, colour, opacity, firstRow, lastRow);
    return ok && t.FailedTiles() == failed;  // a tile that could not be had was not painted
}

// Truncation toward zero of a vertex y that is far from every image stays an int.
inline int TruncRow(double y) {
    return int(std::trunc(std::min(std::max(y, -1073741824.0), 1073741824.0)));
}

// The edges of one closed polygon, less those wholly above row 0 or wholly below the image.
void AddPolygonEdges(CPolygonEdgeList& edges, const std::vector<TPoint2>& points, int height) {
    const size_t n = points.size();
    for (size_t i = 1; i <= n; ++i) {
        const TPoint2* a = &points[i - 1];
        const TPoint2* b = &points[i % n];
        if (a->y < 0 && b->y < 0) continue;
        if (a->y > height && b->y > height) continue;
        edges.AddEdge(a, b);
    }
}

bool AllFinite(const std::vector<TPoint2>& points) {
    for (const TPoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Rows top - 1 .. bottom + 1 of the vertices' extent, the vertex rows kept within the image.
template <class Target>
bool FillEdgesOver(const CPolygonFiller& f, Target& t, const CPolygonEdgeList& edges, double minY,
                   double maxY, typename Target::Colour colour, int opacity) {
    const int height = t.Height();
    const int firstRow = std::max(std::max(TruncRow(minY), 0) - 1, f.rowLimitFirst);
    const int lastRow = std::min(std::min(TruncRow(maxY), height - 1) + 1, f.rowLimitLast);
    const uint64_t failed = t.FailedTiles();
    const bool ok = FillRows(f, t, edges, colour, opacity, firstRow, lastRow);
    return ok && t.FailedTiles() == failed;  // a tile that could not be had was not painted
}

template <class Target>
bool FillPoints(const CPolygonFiller& f, Target& t, const std::vector<TPoint2>& points,
                typename Target::Colour colour, int opacity) {
    const size_t n = points.size();
    if (n < 3 || !AllFinite(points)) return false;
    const int height = t.Height();
    if (t.Width() < 1 || height < 1) return false;
    double minY = points[0].y, maxY = points[0].y;
    for (const TPoint2& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int top = TruncRow(minY), bottom = TruncRow(maxY);
    if (std::max(top, 0) >= height || bottom < 0) return false;
    CPolygonEdgeList edges;
    edges.edges.reserve(n);
    AddPolygonEdges(edges, points, height);
    return FillEdgesOver(f, t, edges, minY, maxY, colour, opacity);
}

// Every polygon of three or more points into one edge list, filled in one pass.
template <class Target>
bool FillPolygonList(const CPolygonFiller& f, Target& t, const TPolygonList& polygons,
                     typename Target::Colour colour, int opacity) {
    size_t edgeCount = 0;
    for (const std::vector<TPoint2>& points : polygons) {
        if (points.size() < 3) continue;
        if (!AllFinite(points)) return false;
        edgeCount += points.size();
    }
    const int height = t.Height();
    if (t.Width() < 1 || height < 1) return false;
    if (edgeCount == 0) return true;
    CPolygonEdgeList edges;
    edges.edges.reserve(edgeCount);
    bool any = false;
    double minY = 0.0, maxY = 0.0;
    for (const std::vector<TPoint2>& points : polygons) {
        if (points.size() < 3) continue;
        for (const TPoint2& p : points) {
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
        AddPolygonEdges(edges, points, height);
    }
    return FillEdgesOver(f, t, edges, minY, maxY, colour, opacity);
}

}  // namespace

// --- Edge list -----------------------------------------------------------------------------------

void CPolygonEdgeList::EdgesInBand(CPolygonEdgeList& out, double y0, double h) const {
    const double y1 = y0 + h;
    for (const TPolygonEdge& e : edges) {
        const double a = e.start->y, b = e.end->y;
        if (std::max(a, b) >= y0 && std::min(a, b) <= y1) out.AddEdge(e.start, e.end);
    }
}

void CPolygonEdgeList::PrepareEdges() {
    for (TPolygonEdge& e : edges) {
        const double dy = e.end->y - e.start->y;
        e.slope = dy != 0.0 ? (e.end->x - e.start->x) / dy : 0.0;
        e.down = e.end->y > e.start->y;
    }
}

bool CPolygonEdgeList::EdgeX(int i, double y, double& x) const {
    if (static_cast<unsigned>(i) >= edges.size()) return false;
    const TPolygonEdge& e = edges[static_cast<size_t>(i)];
    const TPoint2* top = e.start->y > e.end->y ? e.end : e.start;
    const TPoint2* bottom = top == e.start ? e.end : e.start;
    if (top->y == bottom->y) return false;
    const double yp = y + kSampleNudge;
    if (yp < top->y || yp > bottom->y) return false;
    x = top->x + e.slope * (yp - top->y);
    return true;
}

// --- Filler --------------------------------------------------------------------------------------

void CPolygonFiller::InitDefault() {
    *this = CPolygonFiller(false);
}

// The public entries only wrap their image in its target; t is taken by value so each is one line.
namespace {

template <class Target>
bool FillInto(const CPolygonFiller& f, Target t, const TPolygonList& polygons,
              typename Target::Colour colour, int opacity) {
    return FillPolygonList(f, t, polygons, colour, opacity);
}

template <class Target>
bool FillInto(const CPolygonFiller& f, Target t, const std::vector<TPoint2>& points,
              typename Target::Colour colour, int opacity) {
    return FillPoints(f, t, points, colour, opacity);
}

}  // namespace

bool CPolygonFiller::FillPolygons16(CImageTile16* target, const TPolygonList& polygons,
                                    uint16_t value, int opacity) {
    return target && FillInto(*this, TTargetTile16{*target}, polygons, value, opacity);
}

bool CPolygonFiller::FillPolygons64(CImageTile64* target, const TPolygonList& polygons,
                                    uint64_t colour, int opacity) {
    return target && FillInto(*this, TTargetTile64{*target}, polygons, colour, opacity);
}

bool CPolygonFiller::FillPolygonsImage8(CImage8* target, const TPolygonList& polygons,
                                        uint8_t value, int opacity) {
    return target && FillInto(*this, TTargetImage8{*target}, polygons, value, opacity);
}

bool CPolygonFiller::FillPolygonsImage32(CImage32* target, const TPolygonList& polygons,
                                         uint32_t colour, int opacity) {
    return target && FillInto(*this, TTargetImage32{*target}, polygons, colour, opacity);
}

bool CPolygonFiller::FillPolygonsTiled1(CImageTile1* target, const TPolygonList& polygons,
                                        int value, int opacity) {
    return target &&
           FillInto(*this, TTargetTile<CImage1>{*target}, polygons, uint8_t(value & 1), opacity);
}

bool CPolygonFiller::FillPolygonsTiled(CImageTile8* target, const TPolygonList& polygons,
                                       uint8_t value, int opacity) {
    return target && FillInto(*this, TTargetTile<CImage8>{*target}, polygons, value, opacity);
}

bool CPolygonFiller::FillPolygonsTiled2(CImageTile32* target, const TPolygonList& polygons,
                                        uint32_t colour, int opacity) {
    return target && FillInto(*this, TTargetTile<CImage32>{*target}, polygons, colour, opacity);
}

bool CPolygonFiller::FillImage(CImage32* target, const std::vector<TPoint2>& points,
                               uint32_t colour, int opacity) {
    return target && FillInto(*this, TTargetImage32{*target}, points, colour, opacity);
}

bool CPolygonFiller::FillTile(CImageTile<CImage1, 128>* target, const std::vector<TPoint2>& points,
                              int colour, int opacity) {
    return target &&
           FillInto(*this, TTargetTile<CImage1>{*target}, points, uint8_t(colour & 1), opacity);
}

bool CPolygonFiller::FillTile(CImageTile<CImage8, 128>* target, const std::vector<TPoint2>& points,
                              int colour, int opacity) {
    return target &&
           FillInto(*this, TTargetTile<CImage8>{*target}, points, uint8_t(colour), opacity);
}

bool CPolygonFiller::FillTile(CImageTile<CImage32, 128>* target, const std::vector<TPoint2>& points,
                              uint32_t colour, int opacity) {
    return target && FillInto(*this, TTargetTile<CImage32>{*target}, points, colour, opacity);
}

bool CPolygonFiller::FillTile(CImageTile<CImage64, 128>* target, const std::vector<TPoint2>& points,
                              const uint64_t* colour, int opacity) {
    return target && colour && FillInto(*this, TTargetTile64{*target}, points, *colour, opacity);
}

// Row workers: every target has all four, each fixed to its rule and worker at compile time.
// ColourType is the entry's parameter, Ready(colour) its check and Value(colour) what is painted.
#define NEET_POLYGON_WORKERS(Image, ColourType, Target, Ready, Value, EvenOdd, NonZero,            \
                             EvenOddPlain, NonZeroPlain)                                           \
    bool CPolygonFiller::EvenOdd(Image* target, const CPolygonEdgeList& edges, ColourType colour,  \
                                 int opacity, int firstRow, int lastRow) {                         \
        return target && (Ready) &&                                                                \
               RunWorker<false, false>(*this, Target{*target}, edges, (Value), opacity, firstRow,  \
                                       lastRow);                                                   \
    }                                                                                              \
    bool CPolygonFiller::NonZero(Image* target, const CPolygonEdgeList& edges, ColourType colour,  \
                                 int opacity, int firstRow, int lastRow) {                         \
        return target && (Ready) &&                                                                \
               RunWorker<true, false>(*this, Target{*target}, edges, (Value), opacity, firstRow,   \
                                      lastRow);                                                    \
    }                                                                                              \
    bool CPolygonFiller::EvenOddPlain(Image* target, const CPolygonEdgeList& edges,                \
                                      ColourType colour, int opacity, int firstRow, int lastRow) { \
        return target && (Ready) &&                                                                \
               RunWorker<false, true>(*this, Target{*target}, edges, (Value), opacity, firstRow,   \
                                      lastRow);                                                    \
    }                                                                                              \
    bool CPolygonFiller::NonZeroPlain(Image* target, const CPolygonEdgeList& edges,                \
                                      ColourType colour, int opacity, int firstRow, int lastRow) { \
        return target && (Ready) &&                                                                \
               RunWorker<true, true>(*this, Target{*target}, edges, (Value), opacity, firstRow,    \
                                     lastRow);                                                     \
    }

NEET_POLYGON_WORKERS(CImage32, uint32_t, TTargetImage32, true, colour, FillEdgesEvenOdd,
                     FillEdgesNonZero, FillEdgesEvenOddPlain, FillEdgesNonZeroPlain)
NEET_POLYGON_WORKERS(CImageTile1, int, TTargetTile<CImage1>, true, uint8_t(colour & 1),
                     FillEdgesEvenOdd, FillEdgesNonZero, FillEdgesEvenOddPlain,
                     FillEdgesNonZeroPlain)
NEET_POLYGON_WORKERS(CImageTile8, int, TTargetTile<CImage8>, true, uint8_t(colour),
                     FillEdgesEvenOdd, FillEdgesNonZero, FillEdgesEvenOddPlain,
                     FillEdgesNonZeroPlain)
NEET_POLYGON_WORKERS(CImageTile32, uint32_t, TTargetTile<CImage32>, true, colour, FillEdgesEvenOdd,
                     FillEdgesNonZero, FillEdgesEvenOddPlain, FillEdgesNonZeroPlain)
NEET_POLYGON_WORKERS(CImageTile64, const uint64_t*, TTargetTile64, colour != nullptr, *colour,
                     FillEdgesEvenOdd, FillEdgesNonZero, FillEdgesEvenOddPlain,
                     FillEdgesNonZeroPlain)
NEET_POLYGON_WORKERS(CImageTile16, uint16_t, TTargetTile16, true, colour, FillEvenOdd16,
                     FillNonZero16, FillEvenOddDirect16, FillNonZeroDirect16)
NEET_POLYGON_WORKERS(CImage8, uint8_t, TTargetImage8, true, colour, FillEvenOddImage8,
                     FillNonZeroImage8, FillEvenOddDirectImage8, FillNonZeroDirectImage8)

#undef NEET_POLYGON_WORKERS

// --- Hard 1-bit disc
// ------------------------------------------------------------------------------

bool FillCircle1(int value, CImageTile1& image, double x, double y, double r) {
    if (!(r > 0.0) || r > kMaxDabRadius) return false;
    if (!(std::fabs(x) <= kMaxDabCoordinate) || !(std::fabs(y) <= kMaxDabCoordinate)) return false;
    const int left = std::max(int(std::floor(x - r)), 0);
    const int top = std::max(int(std::floor(y - r)), 0);
    const int right = std::min(int(std::ceil(x + r)), image.width);
    const int bottom = std::min(int(std::ceil(y + r)), image.height);
    if (left >= right || top >= bottom) return false;
    const uint8_t bit = uint8_t(value & 1);
    const double r2 = r * r;
    for (int i = top; i < bottom; ++i) {
        const double dy = i - y;
        const double d = r2 - dy * dy;
        if (d <= 0.0) continue;
        const double h = std::sqrt(d);
        const int a = std::max(0, int(std::trunc(x - h)));
        const int b = std::min(image.width, int(std::trunc(x + h)));
        if (b < 0 || a >= image.width) continue;
        image.PaintHSpan(a, b, i, bit, 255);
    }
    return true;
}

// --- Span fillers of 16-bit tiles ----------------------------------------------------------------

namespace {

// One row of the 16-bit image through a solid context of the given code.
bool SolidSpan16(CImageTile16& image, int x0, int x1, int y, uint16_t value, uint16_t opacity,
                 PaintOp op) {
    if (y < 0 || y >= image.height) return false;
    if (x1 < x0) std::swap(x0, x1);
    if (x1 < 0 || x0 >= image.width) return false;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.width - 1);
    TPaintContext16 ctx;
    ctx.op = op;
    ctx.opacity = opacity;
    ctx.colour = value;
    return image.FillRectOp(ctx, x0, y, x1 - x0 + 1, 1);
}

}  // namespace

// On 16-bit rows the solid run mixes by the opacity under code 4 and stores under code 28.
bool HLineBlend(CImageTile16& image, int x0, int x1, int y, uint16_t value, uint16_t opacity) {
    return SolidSpan16(image, x0, x1, y, value, opacity, kOpNormalKeepAlpha);
}

bool HLineMax(CImageTile16& image, int x0, int x1, int y, uint16_t value, uint16_t opacity) {
    return SolidSpan16(image, x0, x1, y, value, opacity, kOpMax);
}

bool HLineAA(CImageTile16& image, double x0, double x1, int y, uint16_t value, uint16_t opacity) {
    return image.PaintHSpanAA(x0, x1, y, value, opacity);
}

}  // namespace neet
