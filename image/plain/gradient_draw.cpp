/*
 * Turns a gradient request into pixels by two routes. The table route maps each pixel position to
 * one of 65536 precomputed colours and, when smoothing is on, averages 100 points inside a pixel
 * whose corner colours differ enough; linear gradients that vary with x alone get shorter row
 * drawers. One row drawer keeps position plans between calls and has the gradient fill just the
 * table entries it reads, so its plans, scratch space and table form shared working state. The
 * two-colour route needs no table and computes an 8-bit position per pixel. The preview picks
 * between the routes after painting a checkerboard.
 */
#include "image/plain/gradient_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/system/ui_scale.h"
#include "image/pixel/blend.h"
#include "image/plain/pixel_access.h"

namespace neet {

namespace {

// Per-channel sum of differences at or below which a pixel's corner colour stands for it.
constexpr int kFlatThreshold = 16;

// Both depths: four channels of Bits bits each, alpha highest.
template <class Pixel, int Bits>
struct TChannels {
    // The channel is widened to a signed 64-bit value so that callers can subtract channels and
    // sum alpha-weighted products of 16-bit channels without wrapping.
    static int64_t Get(Pixel c, int k) {
        return int64_t((c >> (Bits * k)) & ((Pixel(1) << Bits) - 1));
    }
    // Nothing is masked here, so each argument must already fit in Bits bits. The averaging
    // callers meet this because a weighted mean cannot exceed the largest sample.
    static Pixel Make(int64_t a, int64_t r, int64_t g, int64_t b) {
        return Pixel(a) << (3 * Bits) | Pixel(r) << (2 * Bits) | Pixel(g) << Bits | Pixel(b);
    }
};

// The supersampling grid of an anti-aliased pixel: kSamples x kSamples points from its corner.
constexpr int kSamples = 10;
// Corner 7 gives 7.0, 7.1 and so on to 7.9. The far edge is left out because it is the first
// sample of the next pixel. The plan and the direct drawers share this formula, so they sample the
// same positions.
inline double SampleAt(double corner, int k) {
    return corner + 0.1 * k;
}

// Looks up the four corners first and takes the 100 samples only when the corners disagree. A
// pixel with matching corners is therefore never sampled, even if the gradient changes inside it.
template <class Pixel, int Bits>
Pixel LookupAA(const TGradientParam& r, const TGradientGeometry& g, const std::vector<Pixel>& table,
               int x, int y) {
    using C = TChannels<Pixel, Bits>;
    auto entry = [&](double px, double py) {
        return table[size_t(LookupGradientIndexF(r, g, px, py))];
    };
    const double fx = x, fy = y;
    const Pixel e00 = entry(fx, fy), e10 = entry(fx + 1, fy);
    const Pixel e01 = entry(fx, fy + 1), e11 = entry(fx + 1, fy + 1);
    if (e00 == e10 && e00 == e01 && e00 == e11) return e00;
    bool flat = true;
    for (int k = 0; k < 4 && flat; ++k) {
        const int64_t c = C::Get(e00, k);
        // The limit applies to the three differences added together, per channel: 5, 5 and 6 still
        // count as flat, while 5, 6 and 6 do not. It is the same number at both depths, so 16-bit
        // tables reach the sampling at much smaller relative differences.
        flat = std::abs(C::Get(e10, k) - c) + std::abs(C::Get(e01, k) - c) +
                   std::abs(C::Get(e11, k) - c) <=
               kFlatThreshold;
    }
    if (flat) return e00;
    // Colours are weighted by their alpha so that transparent samples do not tint the result. With
    // 50 samples of opaque red and 50 of clear black, w is 12750, giving alpha 127 and red still
    // 255; a plain mean would darken the red to 127.
    int64_t w = 0, sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < kSamples; ++i)
        for (int j = 0; j < kSamples; ++j) {
            const Pixel e = entry(SampleAt(fx, j), SampleAt(fy, i));
            const int64_t a = C::Get(e, 3);
            w += a;
            sb += C::Get(e, 0) * a;
            sg += C::Get(e, 1) * a;
            sr += C::Get(e, 2) * a;
        }
    // When every sample is fully transparent there is no weight to divide by, so the result is
    // clear.
    if (w == 0) return 0;
    return C::Make(w / 100, sr / w, sg / w, sb / w);
}

}  // namespace

// The table is indexed without a size check, so it must hold all 65536 entries;
// DrawGradientTable32 makes sure of that before calling.
uint32_t LookupGradientColorAA(const TGradientParam& r, const TGradientGeometry& g,
                               const std::vector<uint32_t>& table, int x, int y) {
    return LookupAA<uint32_t, 8>(r, g, table, x, y);
}

uint64_t LookupGradientColorAA64(const TGradientParam& r, const TGradientGeometry& g,
                                 const std::vector<uint64_t>& table, int x, int y) {
    return LookupAA<uint64_t, 16>(r, g, table, x, y);
}

// The mask is read at image coordinates while the gradient is evaluated at the offset position.
// Any nonzero mask value paints at full opacity; partial values do not scale it. A refused
// geometry returns false before a pixel is touched.
bool DrawGradientTable32(CImage32& image, const CImageTile<CImage8, 128>* mask, const TRect& rect,
                         int offsetX, int offsetY, const TGradientParam& request,
                         const std::vector<uint32_t>& table) {
    TGradientGeometry g;
    if (!MakeGradientGeometry(g, request)) return false;
    // A table of the wrong size is replaced by one of zeros, which keeps every lookup inside the
    // vector. With a proper table this vector is empty and costs no allocation.
    const std::vector<uint32_t> clear(table.size() == 65536 ? 0 : 65536, 0u);
    const std::vector<uint32_t>& t = table.size() == 65536 ? table : clear;
    const TRect a = TRect::Intersect(rect, TRect(image.Width(), image.Height()));
    for (int y = a.y; y < a.Bottom(); ++y)
        for (int x = a.x; x < a.Right(); ++x) {
            if (mask && mask->GetPixel(x, y) == 0) continue;
            const int px = x + offsetX, py = y + offsetY;
            const uint32_t colour = request.antiAlias
                                        ? LookupGradientColorAA(request, g, t, px, py)
                                        : t[size_t(LookupGradientIndex(request, g, px, py))];
            PaintPixel(image, x, y, colour, 255);
        }
    return true;
}

namespace {

// Whether a pixel whose colour depends on x alone takes its left corner's colour: the corners
// pair up (top with bottom), so each difference counts twice against the threshold.
inline bool LineCornersFlat(uint32_t e00, uint32_t e10) {
    using C = TChannels<uint32_t, 8>;
    if (e00 == e10) return true;
    for (int k = 0; k < 4; ++k) {
        const int64_t c = C::Get(e00, k);
        // A channel difference of 8 gives 16 and is flat; 9 gives 18 and is not. This matches the
        // sum LookupAA forms when the top and bottom corners are equal.
        if (2 * std::abs(C::Get(e10, k) - c) > kFlatThreshold) return false;
    }
    return true;
}

// The smoothed colour of such a pixel: each of its 10 sample rows repeats the first, so the 10
// columns counted ten times give the sums of all 100 samples, and the result, exactly.
// sample(j) is the table colour of the j-th column.
template <class Sample>
uint32_t LineColourAA(uint32_t e00, uint32_t e10, const Sample& sample) {
    using C = TChannels<uint32_t, 8>;
    if (LineCornersFlat(e00, e10)) return e00;
    int64_t w = 0, sr = 0, sg = 0, sb = 0;
    for (int j = 0; j < kSamples; ++j) {
        const uint32_t e = sample(j);
        const int64_t a = C::Get(e, 3);
        w += a;
        sb += C::Get(e, 0) * a;
        sg += C::Get(e, 1) * a;
        sr += C::Get(e, 2) * a;
    }
    w *= kSamples;
    sr *= kSamples;
    sg *= kSamples;
    sb *= kSamples;
    if (w == 0) return 0;
    return C::Make(w / 100, sr / w, sg / w, sb / w);
}

// The geometry of a request DrawGradientLine32 draws: linear, its colour following x alone.
bool LineGeometry(TGradientGeometry& g, const TGradientParam& request) {
    // The order matters: g.b is meaningful only after MakeGradientGeometry has succeeded.
    return request.type == kGradientLinear && MakeGradientGeometry(g, request) && g.b == 0.0;
}

// Compares the fields the plan's positions depend on, plus the smoothing flag that decides whether
// samples are stored. The option flag is left out because planning does not read it.
bool SameRequest(const TGradientParam& a, const TGradientParam& b) {
    return a.startX == b.startX && a.startY == b.startY && a.endX == b.endX && a.endY == b.endY &&
           a.type == b.type && a.spread == b.spread && a.antiAlias == b.antiAlias;
}

// The plan of the request, width and offset, made when none of the kept ones is; null for a
// request the line drawing refuses.
const TGradientLinePlan* FindLinePlan(TGradientLineWork& work, const TGradientParam& request,
                                      int width, int offsetX) {
    // Plans hold table positions and no colours, so a changed gradient or colour pair can still
    // reuse them. The returned pointer refers into work.plans and lasts only until a later call
    // adds a plan or clears the list.
    for (const TGradientLinePlan& p : work.plans)
        if (p.width == width && p.offsetX == offsetX && SameRequest(p.request, request)) return &p;
    TGradientGeometry g;
    if (width <= 0 || !LineGeometry(g, request)) return nullptr;
    // A list shows a handful of spreads and smoothings; anything more is a changed view.
    constexpr size_t kKeptPlans = 8;
    if (work.plans.size() >= kKeptPlans) work.plans.clear();
    work.plans.emplace_back();
    TGradientLinePlan& p = work.plans.back();
    p.request = request;
    p.width = width;
    p.offsetX = offsetX;
    // The line's y only enters through g.b, which is 0.
    const double fy = request.startY;
    const auto index = [&](double px) { return LookupGradientIndexF(request, g, px, fy); };
    // One more corner than pixels, since pixel x uses corners x and x + 1.
    p.corners.resize(size_t(width) + 1);
    for (int x = 0; x <= width; ++x) p.corners[size_t(x)] = index(double(x + offsetX));
    p.cornerReads = p.corners;
    // MakeTableEntries32 requires its list ascending and without duplicates, whereas neighbouring
    // corners may share an entry and a repeating or reflected gradient may run backwards.
    std::sort(p.cornerReads.begin(), p.cornerReads.end());
    p.cornerReads.erase(std::unique(p.cornerReads.begin(), p.cornerReads.end()),
                        p.cornerReads.end());
    p.samples.clear();
    if (request.antiAlias) {
        // Ten positions per pixel in one flat array: pixel 3 owns elements 30 to 39.
        p.samples.resize(size_t(width) * kSamples);
        for (int x = 0; x < width; ++x)
            for (int j = 0; j < kSamples; ++j)
                p.samples[size_t(x) * kSamples + size_t(j)] =
                    index(SampleAt(double(x + offsetX), j));
    }
    return &p;
}

}  // namespace

// Fills the table in two passes: the corner entries first, then the samples of those pixels whose
// corner colours turn out to differ. Other entries keep whatever they held, so afterwards the
// table must not be taken as a complete one for this gradient.
bool DrawGradientLinePlanned(uint32_t* out, int width, int offsetX, const TGradientParam& request,
                             const CGradient& g, uint32_t foreground, uint32_t background,
                             TGradientTable32& table, TGradientLineWork& work) {
    const TGradientLinePlan* plan = FindLinePlan(work, request, width, offsetX);
    if (!plan) return false;
    g.MakeTableEntries32(table, foreground, background, plan->cornerReads, work.scratch);
    // Taken after the first fill, which may resize the table. The second fill finds 65536 entries
    // already there, so the pointer stays good.
    const uint32_t* t = table.table.data();
    const int* corner = plan->corners.data();
    if (!request.antiAlias) {
        for (int x = 0; x < width; ++x) out[x] = t[corner[x]];
        return true;
    }
    // Only pixels whose corners differ read their samples.
    const int* samples = plan->samples.data();
    work.wanted.clear();
    for (int x = 0; x < width; ++x)
        if (!LineCornersFlat(t[corner[x]], t[corner[x + 1]]))
            work.wanted.insert(work.wanted.end(), samples + x * kSamples,
                               samples + (x + 1) * kSamples);
    if (!work.wanted.empty()) {
        std::sort(work.wanted.begin(), work.wanted.end());
        work.wanted.erase(std::unique(work.wanted.begin(), work.wanted.end()), work.wanted.end());
        // Entries outside the list are left alone, so the corner colours from the first pass are
        // still valid for the final loop.
        g.MakeTableEntries32(table, foreground, background, work.wanted, work.scratch);
    }
    for (int x = 0; x < width; ++x) {
        const int* s = samples + x * kSamples;
        // LineColourAA calls the sampler only when LineCornersFlat fails, the same test that built
        // the wanted list, so no unfilled sample entry is read.
        out[x] = LineColourAA(t[corner[x]], t[corner[x + 1]], [&](int j) { return t[s[j]]; });
    }
    return true;
}

bool DrawGradientLine32(CImage32& image, int y, int offsetX, int offsetY,
                        const TGradientParam& request, const std::vector<uint32_t>& table) {
    TGradientGeometry g;
    if (!LineGeometry(g, request) || table.size() != 65536 || y < 0 || y >= image.Height())
        return false;
    const double fy = double(y + offsetY);
    const auto index = [&](double px) {
        return table[size_t(LookupGradientIndexF(request, g, px, fy))];
    };
    const int w = image.Width();
    if (!request.antiAlias) {
        for (int x = 0; x < w; ++x) PaintPixel(image, x, y, index(double(x + offsetX)), 255);
        return true;
    }
    // Each pixel's right corner is the next one's left.
    uint32_t left = index(double(offsetX));
    for (int x = 0; x < w; ++x) {
        const double fx = double(x + offsetX);
        const uint32_t right = index(fx + 1);
        const auto sample = [&](int j) { return index(SampleAt(fx, j)); };
        PaintPixel(image, x, y, LineColourAA(left, right, sample), 255);
        left = right;
    }
    return true;
}

// Collects the entries a table drawing of the rect may read. Colours are unknown here, so the
// flat-corner shortcut cannot be applied and a smoothed pixel marks all its corners and samples.
// The result can thus hold more than a drawing uses.
void GradientTableReads(const TGradientParam& request, const TRect& rect, int offsetX, int offsetY,
                        std::vector<int>& out) {
    out.clear();
    TGradientGeometry g;
    if (!MakeGradientGeometry(g, request)) return;
    std::vector<uint8_t> read(65536, 0);
    const auto mark = [&](double x, double y) {
        read[size_t(LookupGradientIndexF(request, g, x, y))] = 1;
    };
    for (int y = rect.y; y < rect.Bottom(); ++y)
        for (int x = rect.x; x < rect.Right(); ++x) {
            const double fx = x + offsetX, fy = y + offsetY;
            mark(fx, fy);
            if (!request.antiAlias) continue;
            mark(fx + 1, fy);
            mark(fx, fy + 1);
            mark(fx + 1, fy + 1);
            for (int i = 0; i < kSamples; ++i)
                for (int j = 0; j < kSamples; ++j) mark(SampleAt(fx, j), SampleAt(fy, i));
        }
    // Walking the flags in order yields the ascending, duplicate-free list that MakeTableEntries32
    // expects.
    for (int i = 0; i < 65536; ++i)
        if (read[size_t(i)]) out.push_back(i);
}

namespace {

// The 8-bit position of one pixel for the two-colour renderer.
struct TTwoColourLine {
    int type = 0, spread = 0;
    int64_t a = 0, b = 0, c = 0;  // linear, 16.16
    double sx = 0, sy = 0, len2 = 0, len = 0;

    // Shifting the 16.16 value by 8 leaves 256 steps per gradient length. For t = 300, no spread
    // gives 255, repeat gives 44 and reflect gives 255 - 44 = 211; reflect folds negative
    // positions to positive first.
    int Linear(int x, int y) const {
        const int64_t t = (a * x + b * y + c) >> 8;
        switch (spread) {
            case 0:
                return t < 0 ? 0 : (t > 254 ? 255 : int(t));
            case 1:
                return int(t & 255);
            default: {
                const int64_t v = t < 0 ? -t : t;
                return (v >> 8) & 1 ? 255 - int(v & 255) : int(v & 255);
            }
        }
    }
    // Without spread the position follows the squared distance and needs no root: halfway out
    // gives 63. Repeat and reflect follow the distance itself, where halfway gives 127.
    int Radial(int x, int y) const {
        const double dx = x - sx, dy = y - sy;
        const double d2 = dy * dy + dx * dx;
        if (spread == 0) return d2 >= len2 ? 255 : int(d2 * 255 / len2);
        const int64_t v = d2 == 0 ? 0 : int64_t(std::sqrt(d2) * 255 / len);
        if (spread == 1) return int(v & 255);
        return (v >> 8) & 1 ? 255 - int(v & 255) : int(v & 255);
    }
};

}  // namespace

// Here the mask is read at the offset position and the gradient at the plain one, the reverse of
// DrawGradientTable32, and mask values scale the opacity. False means either a refused request or
// a stop through progress; in the latter case the rows already painted remain.
bool DrawGradientTwoColor32(CImage32& image, const CImageTile<CImage8, 128>* mask,
                            const TRect& rect, int offsetX, int offsetY,
                            const TGradientParam& request, uint32_t colourA, uint32_t colourB,
                            int mode, TProgressFunc progress) {
    const bool keep = request.option != 0;
    const TRect area = keep ? TRect::Intersect(rect, TRect(image.Width(), image.Height())) : rect;
    TTwoColourLine line;
    line.sx = request.startX;
    line.sy = request.startY;
    const double dx = request.endX - request.startX, dy = request.endY - request.startY;
    line.len2 = dx * dx + dy * dy;
    if (!(line.len2 > 0)) return false;  // NaN too
    line.len = std::sqrt(line.len2);
    // Past these the 16.16 positions and the radial values would leave 64-bit range.
    constexpr double kFar = 1073741824.0, kShort = 1.0 / 65536.0;
    // Written as a negated chain of "within range" tests so that a NaN coordinate fails too.
    if (!(std::fabs(request.startX) <= kFar && std::fabs(request.startY) <= kFar &&
          std::fabs(request.endX) <= kFar && std::fabs(request.endY) <= kFar) ||
        line.len < kShort)
        return false;
    line.type = request.type;
    line.spread = request.spread < 0 || request.spread > 2 ? 0 : request.spread;
    const double theta = std::atan2(dy, dx);
    const double cs = std::cos(theta), sn = std::sin(theta);
    // Projects the pixel onto the line, scaled so that start is 0 and end is 65536. A line from
    // (0, 0) to (256, 0) gives a = 256 and b = c = 0, so x = 128 lands on position 128.
    line.a = int64_t(cs / line.len * 65536);
    line.b = int64_t(sn / line.len * 65536);
    line.c = int64_t(-(line.sx * cs + line.sy * sn) / line.len * 65536);
    const bool linear = line.type == 0;
    // Types other than linear and radial, and modes outside 0 to 2, paint nothing yet return true.
    if (!linear && line.type != 1) return true;
    if (mode < 0 || mode > 2) return true;
    for (int y = area.y; y < area.Bottom(); ++y) {
        for (int x = area.x; x < area.Right(); ++x) {
            int m = 255;
            if (mask) {
                const int mx = x + offsetX, my = y + offsetY;
                // The unsigned casts turn negative coordinates into huge values, so one comparison
                // per axis rejects both sides. Pixels beyond the mask are skipped.
                if (unsigned(mx) >= unsigned(mask->width) || unsigned(my) >= unsigned(mask->height))
                    continue;
                m = mask->GetPixel(mx, my);
                if (m == 0) continue;
            }
            const int t = linear ? line.Linear(x, y) : line.Radial(x, y);
            uint32_t colour = colourA;
            int opacity;
            // Mode 0 mixes colourB into colourA by t and leaves the opacity to the mask. Modes 1
            // and 2 use colourA alone, fading it out or in along the gradient: with a full mask, t
            // = 55 gives opacity 200 in mode 1 and 55 in mode 2.
            if (mode == 0) {
                TPixel32 d = TPixel32::FromWord(colourA);
                BlendNormal32(d, TPixel32::FromWord(colourB), uint8_t(t));
                colour = d.ToWord();
                opacity = Div255(m * 255);
            } else {
                opacity = Div255((mode == 1 ? 255 - t : t) * m);
                if (opacity == 0) continue;
            }
            if (keep)
                BlendPixel(image, x, y, colour, opacity);
            else
                PaintPixel(image, x, y, colour, opacity);
        }
        if (!ReportProgress(progress, y - area.y, area.h)) return false;
    }
    return true;
}

void PrepareGradientTables(const CGradient& gradient, uint32_t foreground, uint32_t background,
                           TGradientTable32& table32, TGradientTable64& table64) {
    gradient.MakeTable32(table32, foreground, background);
    gradient.MakeTable64(table64, foreground, background);
    // Copied here because the renderers' tables carry these settings beside the colours; they must
    // be refreshed whenever the gradient's options change.
    table32.type = table64.type = gradient.type;
    table32.spread = table64.spread = gradient.spread;
    table32.antialias = table64.antialias = gradient.antiAlias != 0;
}

void DrawGradientPreview(CImage32& image, int mode, int type, int spread, uint32_t colour1,
                         uint32_t colour2, const CGradient& gradient, TGradientTable32& table32,
                         TGradientTable64& table64) {
    constexpr int kCustom = 3;
    Checker(image, 0xFFFFFFFFu, 0xFFD0D0D0u, ScaleUIStep(8));
    // The custom mode takes shape and spread from the gradient, overriding the arguments, and uses
    // the two colours as its foreground and background.
    if (mode == kCustom) {
        type = gradient.type;
        spread = gradient.spread;
    }
    const double w = image.Width(), h = image.Height();
    // A plain linear gradient spans the full width. With a spread it is shortened, for a width of
    // 100 to x = 20 to 80, so that the repeated or reflected parts show at both sides.
    int x0 = 0, y0 = int(0.5 * h), x1 = int(w), y1 = int(0.5 * h);
    if (type != 0) {
        x0 = int(0.2 * w);
        y0 = int(0.2 * h);
        x1 = int(0.6 * w);
        y1 = int(0.8 * h);
    } else if (spread != 0) {
        x0 = int(0.2 * w);
        x1 = int(0.8 * w);
    }
    TGradientParam request;
    // Set leaves the flags alone, so antiAlias is assigned separately below, and option keeps its
    // default 0, which selects PaintPixel in the two-colour renderer.
    request.Set(x0, y0, x1, y1, type, spread);
    const TRect all(image.Width(), image.Height());
    if (mode == kCustom) {
        PrepareGradientTables(gradient, colour1, colour2, table32, table64);
        request.antiAlias = gradient.antiAlias != 0 ? 1 : 0;
        DrawGradientTable32(image, nullptr, all, 0, 0, request, table32.table);
    } else {
        request.antiAlias = 1;
        DrawGradientTwoColor32(image, nullptr, all, 0, 0, request, colour1, colour2, mode, nullptr);
    }
}

}  // namespace neet
