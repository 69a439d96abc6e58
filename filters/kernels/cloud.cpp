// Cloud and Sand kernels: the noise of the rectangle's part inside the image into a float buffer
// (a job per tile row band, each with its own extremes), then the ramp written by bands.
#include "filters/kernels/cloud.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "base/numeric/noise.h"
#include "base/numeric/random.h"
#include "filters/kernels/kernel_rows.h"
#include "image/pixel/blend.h"
#include "image/plain/pixel_access.h"

namespace neet {

namespace {

using namespace kernels;

// Fills the visible part of a rectangle with noise shaded between two colours. Cloud32 and Cloud8
// build a 256-entry ramp and hand it to CloudOf, which checks the input, lets TNoiseJob bands fill
// a shared float buffer, merges their extremes and then has TShadeJob turn each value into a ramp
// index. Shading must wait for all the noise, because the lowest and highest value of the whole
// clip set the scale. Both stages read the same TField, which is complete before the first job
// runs.
constexpr double kCloudMaxFeature = 512.0;

// Owns nothing: job, params and values point at data that CloudOf keeps alive until both stages
// are done.
struct TField {
    const CImageFilter* job = nullptr;
    const TCloudParams* params = nullptr;
    TClip clip;
    float* values = nullptr;  // clip.Width() per row
    double step = 1.0;        // noise units per pixel
    double x0 = 0.0, y0 = 0.0;
};

// Keeps its extremes to itself, so bands can run side by side without a lock; CloudOf merges them
// afterwards.
struct TNoiseJob {
    const TField* f = nullptr;
    int y0 = 0, y1 = 0;
    float lo = 99999.0f, hi = -99999.0f;
    bool failed = false;

    void Run() {
        const TField& s = *f;
        const TRect& r = s.job->rect;
        const int n = s.clip.Width();
        for (int y = y0; y < y1; ++y) {
            float* out = s.values + size_t(y - s.clip.y0) * size_t(n);
            // Measured from the rectangle's corner, not the clip's, so a rectangle hanging over
            // the image edge shows a cut pattern and not a shifted one.
            const double ny = (y - r.y) * s.step + s.y0;
            for (int i = 0; i < n; ++i) {
                // The 64-bit sum avoids int overflow when the rectangle starts far outside the
                // image.
                const double nx = s.x0 + double(int64_t(s.clip.x0) + i - r.x) * s.step;
                const float v =
                    float(OctavePerlinNoisePlane(nx, ny, s.params->octaves, s.params->persistence));
                out[i] = v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
};

// Writes rows y0 .. y1 - 1 from the ramp; kMask and kProtect pick the write.
template <class Img, bool kMask, bool kProtect>
struct TShadeJob {
    using P = typename Img::Pixel;
    const TField* f = nullptr;
    Img* image = nullptr;
    const P* ramp = nullptr;
    float lo = 0.0f, scale = 0.0f;
    // Without a mask or protection the ramp colour simply replaces the pixel, so transparent
    // pixels become opaque. Protection exists only in the 32-bit branch, since a density has no
    // alpha to test.
    P Write(P old, P c, uint32_t k) const {
        if constexpr (Img::kBitsPerPixel == 8) {
            if constexpr (kMask) return Cover<Img>(c, old, k);
            return c;
        } else {
            if constexpr (kProtect) {
                if ((old >> 24) == 0) return old;
                TPixel32 d = TPixel32::FromWord(old);
                BlendLayerNormal32(d, TPixel32::FromWord(c), uint8_t(kMask ? k : 255));
                return d.ToWord();
            } else if constexpr (kMask) {
                return k == 0 ? old : PaintPixelValue32(old, c, int(k));
            } else {
                return c;
            }
        }
    }

    // Each call has its own row and coverage buffers, so bands share no scratch memory. A failed
    // row write doesn't end the loop: the remaining rows are still written and the failure is
    // reported at the end.
    bool Rows(int y0, int y1) const {
        const TField& s = *f;
        const int n = s.clip.Width();
        bool ok = true;
        std::vector<P> row(static_cast<size_t>(n));
        std::vector<uint8_t> cov(static_cast<size_t>(n));
        for (int y = y0; y < y1; ++y) {
            const float* v = s.values + size_t(y - s.clip.y0) * size_t(n);
            ReadRow(*image, y, s.clip.x0, n, row.data());
            if constexpr (kMask) ReadCoverageRow(*s.job, y, s.clip.x0, n, cov.data());
            for (int i = 0; i < n; ++i) {
                // No value lies below lo, so the index can't be negative; the minimum holds the
                // top end at the last entry.
                const int index = std::min(255, int((v[i] - lo) * scale));
                row[size_t(i)] = Write(row[size_t(i)], ramp[index], kMask ? cov[size_t(i)] : 255);
            }
            ok &= WriteRow(*image, y, s.clip.x0, n, row.data());
        }
        return ok;
    }
};

template <class Img, bool kMask, bool kProtect>
bool Shade(const TField& f, Img& image, const typename Img::Pixel* ramp, float lo, float scale) {
    TShadeJob<Img, kMask, kProtect> shade;
    shade.f = &f;
    shade.image = &image;
    shade.ramp = ramp;
    shade.lo = lo;
    shade.scale = scale;
    return ForEachBand(f.clip, f.job->progress, [&](int y0, int y1) { return shade.Rows(y0, y1); });
}

template <class Img>
bool CloudOf(const CImageFilter& job, Img& image, const typename Img::Pixel* ramp,
             const TCloudParams& params) {
    const TRect& r = job.rect;
    if (r.w <= 0 || r.h <= 0 || params.octaves < 1 || !std::isfinite(params.persistence))
        return false;
    TCloudParams p = params;
    p.octaves = std::min(p.octaves, kMaxCloudOctaves);
    // The shorter side sets the feature size: 200 x 100 gives g = 100 and spans 2 x 1 noise units,
    // while 2000 x 1000 is held at 512.
    const double g = std::min(double(std::min(r.w, r.h)), kCloudMaxFeature);
    TField f;
    f.job = &job;
    f.params = &p;
    f.clip = ClipOf(r, image.width, image.height);
    if (f.clip.Empty()) return true;
    f.step = 1.0 / g;
    CRandomSequence seq(uint32_t(p.seed));
    // x takes the first draw and y the second; swapping them would change the pattern of every
    // seed.
    f.x0 = seq.Next() % 255;
    f.y0 = seq.Next() % 255;
    const size_t count = size_t(f.clip.Width()) * size_t(f.clip.y1 - f.clip.y0);
    std::unique_ptr<float[]> values(new (std::nothrow) float[count]);
    if (!values) return false;
    f.values = values.get();

    auto noise = tile_rows::BandJobs<TNoiseJob>(f.clip, true, [&](int a, int b) {
        TNoiseJob j;
        j.f = &f;
        j.y0 = a;
        j.y1 = b;
        return j;
    });
    // The noise is most of the work: a stop is heard between its bands too.
    if (!tile_rows::RunJobs(noise, true, job.progress)) return false;
    float lo = 99999.0f, hi = -99999.0f;
    for (const TNoiseJob& j : noise) {
        lo = std::min(lo, j.lo);
        hi = std::max(hi, j.hi);
    }
    float range = hi - lo;
    // Flat noise would divide by zero. With a range of 1 each index is 0 and the area takes the
    // background colour.
    if (range == 0.0f) range = 1.0f;
    // The extra half makes the highest value land near 255.5 and truncate to 255 despite rounding.
    // With extremes -0.5 and 0.5, a value of 0 gives 127.75, so entry 127.
    const float scale = 255.5f / range;
    const bool mask = job.mask != nullptr;
    const bool protect = Img::kBitsPerPixel == 32 && p.protectAlpha;
    if (mask && protect) return Shade<Img, true, true>(f, image, ramp, lo, scale);
    if (mask) return Shade<Img, true, false>(f, image, ramp, lo, scale);
    if (protect) return Shade<Img, false, true>(f, image, ramp, lo, scale);
    return Shade<Img, false, false>(f, image, ramp, lo, scale);
}

// Exact at both ends and truncated between: back 0, fore 200 and k 128 give 25600 / 255 = 100.
uint32_t RampByte(uint32_t back, uint32_t fore, uint32_t k) {
    return (back * (255 - k) + fore * k) / 255;
}

}  // namespace

TCloudParams CloudParamsOf(int kind, uint64_t seed, bool protectAlpha) {
    TCloudParams p;
    if (kind == kSand) {
        p.octaves = 8;
        p.persistence = 1.0;
    }
    p.seed = seed;
    p.protectAlpha = protectAlpha;
    return p;
}

bool Cloud32(const CImageFilter& job, CImageTile32& image, uint32_t fore, uint32_t back,
             const TCloudParams& params) {
    uint32_t ramp[256];
    for (uint32_t k = 0; k < 256; ++k) {
        // Alpha starts full and the loop mixes just the three colour bytes, so the alpha of fore
        // and back is ignored.
        uint32_t c = 0xFF000000u;
        for (int s = 0; s < 24; s += 8)
            c |= RampByte((back >> s) & 0xFF, (fore >> s) & 0xFF, k) << s;
        ramp[k] = c;
    }
    return CloudOf(job, image, ramp, params);
}

bool Cloud8(const CImageFilter& job, CImageTile8& image, uint8_t fore, uint8_t back,
            const TCloudParams& params) {
    uint8_t ramp[256];
    for (uint32_t k = 0; k < 256; ++k) ramp[k] = uint8_t(RampByte(back, fore, k));
    return CloudOf(job, image, ramp, params);
}

}  // namespace neet
