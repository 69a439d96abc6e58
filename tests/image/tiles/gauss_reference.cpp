// The reference blur, pass by pass as plainly as it can be written.
#include "tests/image/tiles/gauss_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace neet {
namespace gauss_reference {

namespace {

// Blurs a tile image inside a clip rectangle, optionally through a mask, with plain per-pixel
// loops. Blur picks the method by radius: up to 8 a direct Gaussian, above that three box averages
// per axis. Each axis pass walks the clipped rows or columns and hands one line at a time to
// GaussLine or BoxLine, which see it through TLine and so need not know its direction. Passes
// alternate between the image and a work image of the same size, since a line's source must stay
// intact while its destination is written. With a mask, the result is built apart from the
// original and ApplyMasked merges the two last.
template <class Img>
constexpr bool kColour = Img::kBitsPerPixel >= 32;
// Bits per channel, used only in the colour branches; grey pixels are handled as one whole value.
template <class Img>
constexpr int kShift = Img::kBitsPerPixel == 64 ? 16 : 8;

template <class Img>
uint64_t Channel(uint64_t p, int k) {  // 0 blue, 1 green, 2 red, 3 alpha
    return (p >> (k * kShift<Img>)) & ((uint64_t(1) << kShift<Img>)-1);
}

// Half-open ranges: x1 and y1 are the first column and row outside the area.
struct TClip {
    int x0, x1, y0, y1;
};

// The far edge is summed in 64 bits so x + w cannot overflow before clamping. On a 10 wide image,
// x = -5 and w = 20 give x0 = 0 and x1 = 10.
TClip Clip(const CImageFilter& ctx, int w, int h) {
    auto c = [](int64_t v, int hi) { return int(std::min<int64_t>(std::max<int64_t>(v, 0), hi)); };
    return {c(ctx.rect.x, w), c(int64_t(ctx.rect.x) + ctx.rect.w, w), c(ctx.rect.y, h),
            c(int64_t(ctx.rect.y) + ctx.rect.h, h)};
}

// One row (column) of an image: pixel i of line `index`.
template <class Img>
struct TLine {
    Img* img;
    bool row;
    int index;
    typename Img::Pixel Get(int i) const {
        return row ? img->GetPixel(i, index) : img->GetPixel(index, i);
    }
    void Set(int i, typename Img::Pixel v) const {
        if (row)
            img->SetPixel(i, index, v);
        else
            img->SetPixel(index, i, v);
    }
};

// One half of the symmetric kernel, centre first, out to three times r, in whole 64ths rounded
// down. For r = 1 this gives 64, 38, 8, 0, so the outermost taps may count for nothing.
std::vector<int> Weights(double r) {
    const int n = int(3 * r);
    std::vector<int> w(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) w[i] = int(std::exp(-(i * i) / (r * 2 * r)) * 64);
    return w;
}

template <class Img>
void GaussLine(TLine<Img> src, TLine<Img> dst, int a, int b, const std::vector<int>& w) {
    using P = typename Img::Pixel;
    bool any = false;
    for (int i = a; i < b; ++i) any |= src.Get(i) != 0;
    // An all-zero source line leaves the destination line as it was; no zeros are written.
    if (!any) return;
    const int n = int(w.size()) - 1;
    for (int x = a; x < b; ++x) {
        uint64_t W = 0, T = 0, s[3] = {0, 0, 0};
        for (int k = -n; k <= n; ++k) {
            const int j = x + k;
            if (j < a || j >= b) continue;
            const uint64_t v = uint64_t(w[std::abs(k)]);
            W += v;
            const uint64_t p = src.Get(j);
            if constexpr (kColour<Img>) {
                // Colour is weighted by alpha as well as by the kernel, so transparent pixels lend
                // no colour to their neighbours, though their weight still counts in W and lowers
                // the resulting alpha.
                const uint64_t f = v * Channel<Img>(p, 3);
                if (f) {
                    T += f;
                    for (int c = 0; c < 3; ++c) s[c] += f * Channel<Img>(p, c);
                }
            } else {
                T += v * p;
            }
        }
        uint64_t out = 0;
        // W is at least 64 because the centre tap is always in range, but T is zero when every
        // weighted neighbour is, and the colour is divided by T.
        if (T != 0) {
            if constexpr (kColour<Img>) {
                out = (T / W) << (3 * kShift<Img>);
                for (int c = 0; c < 3; ++c) out |= (s[c] / T) << (c * kShift<Img>);
            } else {
                out = T / W;
            }
        }
        dst.Set(x, P(out));
    }
}

template <class Img>
void BoxLine(TLine<Img> src, TLine<Img> dst, int a, int b, int r, int length) {
    using P = typename Img::Pixel;
    const int lo = std::clamp(a - r, 0, length - 1), hi = std::clamp(b + r, 0, length - 1);
    if (lo > hi) return;
    bool any = false;
    // This test reaches up to r pixels beyond a..b, so a non-zero pixel there is enough to have
    // the line written, though it never enters the sums.
    for (int i = lo; i <= hi; ++i) any |= src.Get(i) != 0;
    if (!any) return;
    uint64_t c = 0, A = 0, s[3] = {0, 0, 0};
    // Removing a pixel reads it from the source again, so source and destination must be different
    // lines, or the sums would no longer match what was added.
    auto change = [&](int i, bool add) {
        const uint64_t p = src.Get(i);
        c = add ? c + 1 : c - 1;
        if constexpr (kColour<Img>) {
            const uint64_t al = Channel<Img>(p, 3);
            if (al == 0) return;
            A = add ? A + al : A - al;
            for (int k = 0; k < 3; ++k)
                s[k] = add ? s[k] + al * Channel<Img>(p, k) : s[k] - al * Channel<Img>(p, k);
        } else {
            A = add ? A + p : A - p;
        }
    };
    // Starting r early fills the window before the first output. In each step the leading pixel
    // enters, the average is written, and only then does the trailing pixel leave.
    for (int i = a - r; i <= b + r; ++i) {
        const int e = i + r;
        if (a <= e && e < b) change(e, true);
        if (a <= i && i < b) {
            uint64_t out = 0;
            if constexpr (kColour<Img>) {
                if (c != 0 && A != 0) {
                    out = (A / c) << (3 * kShift<Img>);
                    for (int k = 0; k < 3; ++k) out |= (s[k] / A) << (k * kShift<Img>);
                }
            } else {
                out = c == 0 ? 0 : A / c;
            }
            dst.Set(i, P(out));
        }
        const int l = i - r;
        if (a <= l && l < b) change(l, false);
    }
}

// The mask's mix of one channel at either depth: the quotient (q m + p (255 - m)) / 255
// truncated, the weights summing to the full value so that p = q stays p.
uint32_t Mix(uint32_t p, uint32_t q, uint32_t m) {
    return uint32_t((uint64_t(q) * m + uint64_t(p) * (255 - m)) / 255);
}

template <class Img>
void CopyImage(Img& dst, const Img& src) {
    dst.Resize(src.width, src.height);
    for (int r = 0; r < src.rows; ++r)
        for (int c = 0; c < src.columns; ++c) dst.CopyTile(c, r, src);
}

template <class Img>
void BlurDirect(const CImageFilter& ctx, Img& image, double radius) {
    Img work(image.width, image.height);
    if (ctx.mask) {
        // The masked merge still needs the unblurred image, so the column pass must not write over
        // it.
        Img out(image.width, image.height);
        GaussRows(ctx, work, image, radius);
        GaussColumns(ctx, out, work, radius);
        ApplyMasked(ctx, image, out);
    } else {
        GaussRows(ctx, work, image, radius);
        GaussColumns(ctx, image, work, radius);
    }
}

}  // namespace

// The const_cast only fits the source into TLine; GaussLine never calls Set on it.
template <class Img>
void GaussRows(const CImageFilter& ctx, Img& destination, const Img& source, double radius) {
    const TClip k = Clip(ctx, source.width, source.height);
    const auto w = Weights(radius);
    for (int y = k.y0; y < k.y1; ++y)
        GaussLine<Img>({const_cast<Img*>(&source), true, y}, {&destination, true, y}, k.x0, k.x1,
                       w);
}

template <class Img>
void GaussColumns(const CImageFilter& ctx, Img& destination, const Img& source, double radius) {
    const TClip k = Clip(ctx, source.width, source.height);
    const auto w = Weights(radius);
    for (int x = k.x0; x < k.x1; ++x)
        GaussLine<Img>({const_cast<Img*>(&source), false, x}, {&destination, false, x}, k.y0, k.y1,
                       w);
}

// Three box passes approximate a Gaussian. They go back and forth, so the source is overwritten by
// the second pass and the result ends in the destination.
template <class Img>
void BoxRows(const CImageFilter& ctx, Img& destination, Img& source, int r) {
    const TClip k = Clip(ctx, source.width, source.height);
    for (int y = k.y0; y < k.y1; ++y) {
        TLine<Img> s{&source, true, y}, d{&destination, true, y};
        BoxLine(s, d, k.x0, k.x1, r, source.width);
        BoxLine(d, s, k.x0, k.x1, r, source.width);
        BoxLine(s, d, k.x0, k.x1, r, source.width);
    }
}

template <class Img>
void BoxColumns(const CImageFilter& ctx, Img& destination, Img& source, int r) {
    const TClip k = Clip(ctx, source.width, source.height);
    for (int x = k.x0; x < k.x1; ++x) {
        TLine<Img> s{&source, false, x}, d{&destination, false, x};
        BoxLine(s, d, k.y0, k.y1, r, source.height);
        BoxLine(d, s, k.y0, k.y1, r, source.height);
        BoxLine(s, d, k.y0, k.y1, r, source.height);
    }
}

// A single pass that leaves the source unchanged, for callers that alternate the axes themselves.
template <class Img>
void BoxRowsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r) {
    const TClip k = Clip(ctx, source.width, source.height);
    for (int y = k.y0; y < k.y1; ++y)
        BoxLine<Img>({const_cast<Img*>(&source), true, y}, {&destination, true, y}, k.x0, k.x1, r,
                     source.width);
}

template <class Img>
void BoxColumnsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r) {
    const TClip k = Clip(ctx, source.width, source.height);
    for (int x = k.x0; x < k.x1; ++x)
        BoxLine<Img>({const_cast<Img*>(&source), false, x}, {&destination, false, x}, k.y0, k.y1, r,
                     source.height);
}

// Requires ctx.mask to be set. Mask coordinates are the image's shifted by the offset; 0 keeps the
// target pixel and 255 takes the blurred one whole.
template <class Img>
void ApplyMasked(const CImageFilter& ctx, Img& target, const Img& blurred) {
    using P = typename Img::Pixel;
    const TClip k = Clip(ctx, blurred.width, blurred.height);
    for (int y = k.y0; y < k.y1; ++y)
        for (int x = k.x0; x < k.x1; ++x) {
            const uint32_t m = ctx.mask->GetPixel(x + ctx.offsetX, y + ctx.offsetY);
            const uint64_t t = target.GetPixel(x, y), b = blurred.GetPixel(x, y);
            if (m == 0) continue;
            if (m == 255) {
                target.SetPixel(x, y, P(b));
                continue;
            }
            uint64_t out = 0;
            if constexpr (kColour<Img>) {
                const uint64_t ta = Channel<Img>(t, 3);
                for (int c = 0; c < 3; ++c) {
                    const uint64_t tc = Channel<Img>(t, c), bc = Channel<Img>(b, c);
                    // A fully transparent target has no meaningful colour, so the blurred colour
                    // is taken unmixed; alpha is still mixed below.
                    const uint64_t v =
                        ta == 0 ? bc : (tc != bc ? Mix(uint32_t(tc), uint32_t(bc), m) : tc);
                    out |= v << (c * kShift<Img>);
                }
                out |= uint64_t(Mix(uint32_t(ta), uint32_t(Channel<Img>(b, 3)), m))
                       << (3 * kShift<Img>);
            } else {
                out = Mix(uint32_t(t), uint32_t(b), m);
            }
            target.SetPixel(x, y, P(out));
        }
}

template <class Img>
void Blur(const CImageFilter& ctx, Img& image, double radius) {
    // The fraction counts only on the direct path: 8.9 still goes there and blurs with 8.9, while
    // 9.7 becomes a box radius of 9.
    const int a = int(radius);
    if (a <= 8) {
        BlurDirect(ctx, image, radius);
        return;
    }
    Img work(image.width, image.height);
    if constexpr (kColour<Img>) {
        // The box passes overwrite their source, so with a mask they run on a copy and the image
        // stays unblurred for the merge.
        Img copy;
        Img* s = &image;
        if (ctx.mask) {
            CopyImage(copy, image);
            s = &copy;
        }
        BoxRows(ctx, work, *s, a);
        BoxColumns(ctx, *s, work, a);
        if (ctx.mask) ApplyMasked(ctx, image, copy);
    } else {
        Img out(image.width, image.height);
        Img& d = ctx.mask ? out : image;
        // Grey alternates rows and columns, where colour does all rows first. Each pass rounds
        // down, so changing the order can change the pixels. Only the first pass reads the image
        // as source; later ones continue from d.
        BoxRowsOnce(ctx, work, image, a);
        BoxColumnsOnce(ctx, d, work, a);
        BoxRowsOnce(ctx, work, d, a);
        BoxColumnsOnce(ctx, d, work, a);
        BoxRowsOnce(ctx, work, d, a);
        BoxColumnsOnce(ctx, d, work, a);
        if (ctx.mask) ApplyMasked(ctx, image, out);
    }
}

// The templates are defined here, not in a header, so other sources can link only against the
// image types instantiated below.
#define REFERENCE_ALL(Img)                                                     \
    template void Blur(const CImageFilter&, Img&, double);                     \
    template void GaussRows(const CImageFilter&, Img&, const Img&, double);    \
    template void GaussColumns(const CImageFilter&, Img&, const Img&, double); \
    template void BoxRows(const CImageFilter&, Img&, Img&, int);               \
    template void BoxColumns(const CImageFilter&, Img&, Img&, int);            \
    template void BoxRowsOnce(const CImageFilter&, Img&, const Img&, int);     \
    template void BoxColumnsOnce(const CImageFilter&, Img&, const Img&, int);  \
    template void ApplyMasked(const CImageFilter&, Img&, const Img&);
REFERENCE_ALL(CImageTile8)
REFERENCE_ALL(CImageTile16)
REFERENCE_ALL(CImageTile32)
REFERENCE_ALL(CImageTile64)
#undef REFERENCE_ALL

}  // namespace gauss_reference
}  // namespace neet
