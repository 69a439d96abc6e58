// Swirl and wave kernels. A row is done in two passes: the geometry writes where each pixel
// reads from (one map type per distortion, so no pixel asks which one runs), then the depth's
// sampler reads the copy there with 8-bit weights per axis, so a position on a pixel centre reads
// that pixel exactly. Bands of tile rows run on the pool; each writes only its own rows.
#include "filters/kernels/swirl_wave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "filters/kernels/kernel_rows.h"

namespace neet {

const char* const kSwirlLabel = "Filter (Swirl)";
const char* const kWaveLabel = "Filter (Wave)";

namespace {

using namespace kernels;

constexpr int kSwirlWeightOne = 256;  // per axis; two axes make 65536
constexpr double kSwirlTwoPi = 2 * 3.14159265358979323846;

// Replaces NaN before the clamps see it, since min and max give no dependable answer for it.
// Infinities pass through and end up at a bound.
double NumberOr(double v, double otherwise) {
    return std::isnan(v) ? otherwise : v;
}

// The centre and reach every map shares: the image's middle and half its shorter side.
struct TSwirlGeometry {
    // Positions are in pixel-centre coordinates, where pixel i lies at i + 0.5. An image of 100 by
    // 60 has its centre at (50, 30) and a radius of 30.
    double cx = 0, cy = 0, radius = 0;
    TSwirlGeometry(int w, int h) : cx(w * 0.5), cy(h * 0.5), radius(std::min(w, h) * 0.5) {}
};

// Turns each position about the centre by an angle that fades to 0 at the edge of the disc;
// everything outside reads itself.
struct TSwirlMap {
    TSwirlGeometry g;
    double angle = 0, inverseRadius = 0;
    TSwirlMap(int w, int h, double a) : g(w, h), angle(ClampSwirlAngle(a)) {
        // An image with no width or height has radius 0; the inverse is then 0 instead of
        // infinite.
        inverseRadius = g.radius > 0 ? 1.0 / g.radius : 0.0;
    }

    // Pixels a .. b - 1 of row y can move: those whose centre lies inside the disc.
    void Span(int y, int& a, int& b) const {
        // Half the chord that the disc cuts from this row, by Pythagoras from the row's distance
        // to the centre.
        const double dy = y + 0.5 - g.cy;
        const double half2 = g.radius * g.radius - dy * dy;
        if (half2 <= 0) {
            // An empty span tells DistortOf to skip the row.
            a = b = 0;
            return;
        }
        const double half = std::sqrt(half2);
        // Rounded outwards, so no moving pixel is missed; the extra ones turn by 0. The span may
        // leave the image: at 100 by 100, row 50 gives -1 to 101, and the caller has to clip it.
        a = int(std::floor(g.cx - half - 0.5));
        b = int(std::ceil(g.cx + half - 0.5)) + 1;
    }

    // Maps backwards, from the pixel being written to the place it reads, so the picture appears
    // to turn the opposite way.
    void Source(double px, double py, double& sx, double& sy) const {
        const double dx = px - g.cx, dy = py - g.cy;
        // t is 1 at the centre and 0 from the radius outwards. Squaring it makes the turn die out
        // smoothly at the rim: halfway out, t = 0.5 leaves a quarter of the angle.
        const double t = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) * inverseRadius);
        const double a = angle * t * t;
        const double s = std::sin(a), c = std::cos(a);
        sx = g.cx + c * dx - s * dy;
        sy = g.cy + s * dx + c * dy;
    }
};

// Moves each reading position along the line through the centre by a sine of its distance, which
// forms concentric rings.
struct TWaveMap {
    TSwirlGeometry g;
    double amplitude = 0, frequency = 0;
    TWaveMap(int w, int h, double amp, double length)
        : g(w, h), amplitude(ClampWaveAmplitude(amp)) {
        // Radians per pixel, so that one wavelength of distance is one full period.
        frequency = kSwirlTwoPi / ClampWaveLength(length);
    }

    void Span(int, int& a, int& b) const {
        // Any pixel of a row may move, so the span is far wider than the clip and DistortOf cuts
        // it down.
        a = INT32_MIN / 2;
        b = INT32_MAX / 2;
    }

    void Source(double px, double py, double& sx, double& sy) const {
        const double dx = px - g.cx, dy = py - g.cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        // At the centre itself dx and dy are 0 and any factor leaves the pixel.
        const double k = amplitude * std::sin(frequency * d) / std::max(d, 1e-12);
        sx = px + dx * k;
        sy = py + dy * k;
    }
};

// Bilinear read of the copy at a position in pixel-centre coordinates, clamped to the image.
template <class Img>
struct TSwirlSampler {
    using P = typename Img::Pixel;
    static constexpr bool kColour = TDepthOf<Img>::kColour;
    static constexpr int kShift = TDepthOf<Img>::kShift;

    // Not owned; the copy must outlive the sampler and stay unchanged while the bands read it.
    const Img* copy = nullptr;
    double maxX = 0, maxY = 0;

    explicit TSwirlSampler(const Img& c) : copy(&c), maxX(c.width - 1), maxY(c.height - 1) {}

    P At(double sx, double sy) const {
        // Taking off 0.5 turns a centre coordinate into a pixel index. A position of 10.75 gives u
        // = 10.25, so pixel 10 weighs 192 and pixel 11 weighs 64 on this axis. Positions outside
        // the image read its edge pixels.
        const double u = std::min(std::max(sx - 0.5, 0.0), maxX);
        const double v = std::min(std::max(sy - 0.5, 0.0), maxY);
        const int x0 = int(u), y0 = int(v);
        // On the last column or row both neighbours are the same pixel, which keeps the reads
        // inside the image.
        const int x1 = std::min(x0 + 1, int(maxX)), y1 = std::min(y0 + 1, int(maxY));
        // Rounding can give the full 256; the whole weight then goes to the next pixel. The four
        // products add up to exactly 65536 in every case.
        const uint64_t fx = uint64_t((u - x0) * kSwirlWeightOne + 0.5);
        const uint64_t fy = uint64_t((v - y0) * kSwirlWeightOne + 0.5);
        const uint64_t w[4] = {(kSwirlWeightOne - fx) * (kSwirlWeightOne - fy),
                               fx * (kSwirlWeightOne - fy), (kSwirlWeightOne - fx) * fy, fx * fy};
        const P p[4] = {copy->GetPixel(x0, y0), copy->GetPixel(x1, y0), copy->GetPixel(x0, y1),
                        copy->GetPixel(x1, y1)};
        if constexpr (kColour) {
            constexpr uint64_t m = (uint64_t(1) << kShift) - 1;
            uint64_t sa = 0, sc[3] = {0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                const uint64_t q = p[i];
                // Colours are weighted by alpha as well as by distance, so hidden colour in clear
                // pixels does not bleed in. Midway between an opaque red and a clear pixel at 8
                // bits, the result is red 255 with alpha 128, not a darkened red.
                const uint64_t wa = (q >> (3 * kShift)) * w[i];
                sa += wa;
                for (int c = 0; c < 3; ++c) sc[c] += ((q >> (c * kShift)) & m) * wa;
            }
            // Nothing visible under the four: the nearest pixel, so clear areas stay as they were.
            if (sa == 0)
                return p[int(fx * 2 > kSwirlWeightOne) + 2 * int(fy * 2 > kSwirlWeightOne)];
            // sa is above 0 here. Even with 16-bit channels the sums stay below 2^48, so a double
            // holds them exactly.
            const double inv = 1.0 / double(sa);
            // Alpha is the plain weighted mean: the weights total 65536, so adding half of that
            // and shifting by 16 rounds to nearest.
            uint64_t out = ((sa + 32768) >> 16) << (3 * kShift);
            // The colours are divided by the alpha sum to undo the weighting; the cap keeps a
            // channel from spilling into the bits of the next.
            for (int c = 0; c < 3; ++c)
                out |= std::min(m, uint64_t(double(sc[c]) * inv + 0.5)) << (c * kShift);
            return P(out);
        } else {
            uint64_t s = 0;
            for (int i = 0; i < 4; ++i) s += uint64_t(p[i]) * w[i];
            return P((s + 32768) >> 16);
        }
    }
};

// Shared by both distortions: Span limits the work of a row, Source says where each pixel reads,
// and the sampler fetches it. The copy has to be a separate image, because a pixel may read from
// rows that another band is writing.
template <class Img, class Map>
bool DistortOf(const CImageFilter& job, Img& image, const Img& copy, const Map& map) {
    using P = typename Img::Pixel;
    // The sampler clamps to the copy's size and the map is built from the image's, so the two must
    // agree.
    if (copy.width != image.width || copy.height != image.height) return false;
    const TClip clip = ClipOf(job.rect, image.width, image.height);
    if (clip.Empty()) return true;
    const TSwirlSampler<Img> sampler(copy);
    const auto band = [&](int y0, int y1) {
        // Sized once per band for the widest possible span, as a row's span never exceeds the
        // clip.
        const size_t cap = size_t(clip.Width());
        std::vector<P> orig(cap), out(cap);
        std::vector<uint8_t> cov(cap);
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            int a = 0, b = 0;
            map.Span(y, a, b);
            a = std::max(a, clip.x0);
            b = std::min(b, clip.x1);
            if (a >= b) continue;
            const int n = b - a;
            // The value mixed back under partial coverage comes from the copy, not from the image.
            ReadRow(copy, y, a, n, orig.data());
            ReadCoverageRow(job, y, a, n, cov.data());
            const double py = y + 0.5;
            for (int i = 0; i < n; ++i) {
                double sx = 0, sy = 0;
                map.Source(a + i + 0.5, py, sx, sy);
                out[size_t(i)] = Cover<Img>(sampler.At(sx, sy), orig[size_t(i)], cov[size_t(i)]);
            }
            // Only the span is written; pixels of the row outside it are not touched.
            ok &= WriteRow(image, y, a, n, out.data());
        }
        return ok;
    };
    return ForEachBand(clip, job.progress, band);
}

template <class Img>
bool SwirlOf(const CImageFilter& job, Img& image, const Img& copy, double angle) {
    // The map is built from the whole image and not from the job's rectangle, so a selection
    // limits what changes without moving the centre.
    return DistortOf(job, image, copy, TSwirlMap(image.width, image.height, angle));
}

template <class Img>
bool WaveOf(const CImageFilter& job, Img& image, const Img& copy, double amplitude,
            double wavelength) {
    return DistortOf(job, image, copy, TWaveMap(image.width, image.height, amplitude, wavelength));
}

// The image filtered against a copy of itself made here; false when the copy cannot be had.
template <class Img, class Run>
bool AgainstCopy(Img& image, const Run& run) {
    // Local to this call, so it exists only while run works. Both steps must succeed before the
    // image is changed.
    Img copy;
    if (!copy.Resize(image.width, image.height) || !copy.CopyFrom(image)) return false;
    return run(image, copy);
}

// The same on the target image; bits are left as they are.
template <class Run>
bool TargetAgainstCopy(const TFilterImages& images, const Run& run) {
    // The depth is tested at compile time, so the distortion code is not instantiated for 1-bit
    // images and no copy is made of them.
    return images.image.Visit([&run](auto& image) {
        if constexpr (kTileDepth<decltype(image)> == 1)
            return true;
        else
            return AgainstCopy(image, run);
    });
}

// Apply and preview both build their spec here, so their settings stay alike.
TFilterSpec DistortSpec(const char* label) {
    TFilterSpec spec;
    spec.label = label;
    spec.maskKernel = true;
    return spec;
}

// The angle is held by value, since the kernel is returned and outlives this call. It needs no
// scaling with the image: the radius is taken from whichever image the run passes in.
TFilterKernel SwirlKernel(double angle) {
    return [angle](TFilterRun& run) {
        const CImageFilter& job = run.job;
        const auto go = [&](auto& image, const auto& copy) {
            return SwirlOf(job, image, copy, angle);
        };
        return TargetAgainstCopy(run.images, go);
    };
}

TFilterKernel WaveKernel(double amplitude, double wavelength) {
    return [amplitude, wavelength](TFilterRun& run) {
        const CImageFilter& job = run.job;
        // Unlike the swirl's angle, these are lengths in pixels and must follow the run's scale.
        // TWaveMap clamps them again afterwards, so a wavelength scaled below the minimum is
        // raised to it.
        const double amp = run.Scaled(amplitude), length = run.Scaled(wavelength);
        const auto go = [&](auto& image, const auto& copy) {
            return WaveOf(job, image, copy, amp, length);
        };
        return TargetAgainstCopy(run.images, go);
    };
}

}  // namespace

// Clamping twice changes nothing, so the filter entries and TSwirlMap can both call this, and the
// kernels accept unclamped angles.
double ClampSwirlAngle(double radians) {
    return std::min(std::max(NumberOr(radians, 0.0), -kMaxSwirlAngle), kMaxSwirlAngle);
}

double ClampWaveAmplitude(double pixels) {
    return std::min(std::max(NumberOr(pixels, 0.0), -kMaxWaveAmplitude), kMaxWaveAmplitude);
}

// NaN turns into the shortest wavelength here, not into 0, which would make the frequency
// infinite.
double ClampWaveLength(double pixels) {
    return std::min(std::max(NumberOr(pixels, kMinWaveLength), kMinWaveLength), kMaxWaveLength);
}

// Evaluates the same map as the kernel for a single position. Pass pixel centres, such as 10.5 for
// column 10, to get what the kernel reads.
void SwirlSource(int w, int h, double angle, double px, double py, double& sx, double& sy) {
    TSwirlMap(w, h, angle).Source(px, py, sx, sy);
}

void WaveSource(int w, int h, double amplitude, double wavelength, double px, double py, double& sx,
                double& sy) {
    TWaveMap(w, h, amplitude, wavelength).Source(px, py, sx, sy);
}

// The typed entries take a copy prepared by the caller and return false when its size differs; the
// filter entries below make their own through AgainstCopy.
bool Swirl8(const CImageFilter& job, CImageTile8& image, const CImageTile8& copy, double angle) {
    return SwirlOf(job, image, copy, angle);
}
bool Swirl16(const CImageFilter& job, CImageTile16& image, const CImageTile16& copy, double angle) {
    return SwirlOf(job, image, copy, angle);
}
bool Swirl32(const CImageFilter& job, CImageTile32& image, const CImageTile32& copy, double angle) {
    return SwirlOf(job, image, copy, angle);
}
bool Swirl64(const CImageFilter& job, CImageTile64& image, const CImageTile64& copy, double angle) {
    return SwirlOf(job, image, copy, angle);
}
bool Wave8(const CImageFilter& job, CImageTile8& image, const CImageTile8& copy, double amplitude,
           double wavelength) {
    return WaveOf(job, image, copy, amplitude, wavelength);
}
bool Wave16(const CImageFilter& job, CImageTile16& image, const CImageTile16& copy,
            double amplitude, double wavelength) {
    return WaveOf(job, image, copy, amplitude, wavelength);
}
bool Wave32(const CImageFilter& job, CImageTile32& image, const CImageTile32& copy,
            double amplitude, double wavelength) {
    return WaveOf(job, image, copy, amplitude, wavelength);
}
bool Wave64(const CImageFilter& job, CImageTile64& image, const CImageTile64& copy,
            double amplitude, double wavelength) {
    return WaveOf(job, image, copy, amplitude, wavelength);
}

// An out-of-range angle is brought into range and applied, not refused.
TFilterResult ApplySwirlFilter(CMangaController& frame, double angle, TProgressFunc progress) {
    return ApplyFilterToTargets(frame, DistortSpec(kSwirlLabel), progress,
                                SwirlKernel(ClampSwirlAngle(angle)));
}

void PreviewSwirlFilter(KeshelCanvas& canvas, double angle) {
    PreviewFilterOnTargets(canvas, DistortSpec(kSwirlLabel), SwirlKernel(ClampSwirlAngle(angle)));
}

TFilterResult ApplyWaveFilter(CMangaController& frame, double amplitude, double wavelength,
                              TProgressFunc progress) {
    return ApplyFilterToTargets(
        frame, DistortSpec(kWaveLabel), progress,
        WaveKernel(ClampWaveAmplitude(amplitude), ClampWaveLength(wavelength)));
}

// Uses the same clamps and kernel as ApplyWaveFilter, so the two treat the settings alike.
void PreviewWaveFilter(KeshelCanvas& canvas, double amplitude, double wavelength) {
    PreviewFilterOnTargets(canvas, DistortSpec(kWaveLabel),
                           WaveKernel(ClampWaveAmplitude(amplitude), ClampWaveLength(wavelength)));
}

}  // namespace neet
