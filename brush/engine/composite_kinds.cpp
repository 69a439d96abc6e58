// The kinds whose compositing is not one paint operation: the blur kind (the backup blurred and
// mixed back by the density), offset copies (kind 16) and patterns. Each restores the target
// first and then changes only the pixels the density covers.
#include <cmath>
#include <type_traits>

#include "base/numeric/pixel_value.h"
#include "base/system/profiler.h"
#include "brush/engine/composite_internal.h"
#include "brush/engine/stroke_restore.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "image/tiles/gauss_blur.h"

namespace neet {

namespace {

// ((x >> 8) + x) >> 8 of s d + b (255 - d) + 1: the weighted mean of two channels.
inline uint32_t MixChannel(uint32_t s, uint32_t b, uint32_t d) {
    // The +1 and the shifts give the truncated quotient by 255 for 8-bit channels without a
    // division. With s = 200, b = 100, d = 128, x is 38301 and the result is 150. With 16-bit
    // channels x stays at or below 65535 * 255 + 1, well inside 32 bits.
    const uint32_t x = s * d + b * (255 - d) + 1;
    return ((x >> 8) + x) >> 8;
}

// Colour pixels of four channels of Bits bits, alpha in the top channel.
template <class Pixel, int Bits, bool kProtect>
inline Pixel MixColour(Pixel s, Pixel b, uint32_t d) {
    constexpr Pixel mask = (Pixel(1) << Bits) - 1;
    // A backup pixel with zero alpha has no visible colour, so the loop takes the blurred colour
    // whole in that case. Mixing in the hidden colour would tint the edge of the stroke.
    const Pixel alphaB = b >> (3 * Bits);
    Pixel out = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = c * Bits;
        const uint32_t sc = uint32_t((s >> shift) & mask);
        const uint32_t bc = uint32_t((b >> shift) & mask);
        out |= Pixel(alphaB != 0 ? MixChannel(sc, bc, d) : sc) << shift;
    }
    // Under the alpha lock the backup's alpha is kept and only the colour channels move. Otherwise
    // alpha is mixed by the same density weight as the colour.
    const Pixel alpha =
        kProtect ? alphaB : Pixel(MixChannel(uint32_t(s >> (3 * Bits)), uint32_t(alphaB), d));
    return out | alpha << (3 * Bits);
}

// Picks the channel layout from the pixel size: 8 bytes are four 16-bit channels, 4 bytes four
// 8-bit ones, and anything smaller is one plain value. That last case has no alpha channel, so
// kProtect changes nothing there.
template <class Pixel, bool kProtect>
inline Pixel MixBlur(Pixel s, Pixel b, uint32_t d) {
    if constexpr (sizeof(Pixel) == 8)
        return MixColour<Pixel, 16, kProtect>(s, b, d);
    else if constexpr (sizeof(Pixel) == 4)
        return MixColour<Pixel, 8, kProtect>(s, b, d);
    else
        return Pixel(MixChannel(s, b, d));
}

// rect is in target coordinates and must lie inside the images; ox and oy turn a position into the
// document coordinates of the density. Both inputs of the mix come from the backup, not from the
// target, so compositing the same rect again does not blur an earlier result a second time.
template <bool kProtect, class Img>
void MixBlurRect(Img& target, const Img& backup, const Img& blurred, const CImageTile8& density,
                 const TRect& rect, int ox, int oy) {
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        for (int x = rect.x; x < rect.Right(); ++x) {
            const uint32_t d = density.GetPixel(x + ox, y + oy);
            // Zero density leaves the pixel as the caller restored it.
            if (d == 0) continue;
            target.SetPixel(x, y,
                            MixBlur<typename Img::Pixel, kProtect>(blurred.GetPixel(x, y),
                                                                   backup.GetPixel(x, y), d));
        }
    }
}

// Blurs a copy of the backup, restores the target's rect, then mixes by density. The stroke image
// is optional: it only receives the blurred pixels of rect when its size matches, and the mix
// reads the local copy instead.
template <class Img>
void CompositeBlurImpl(CBrushEngine& e, const CBrushInfo& brush, const TRect& rect, Img* target,
                       const Img* backup, Img* stroke) {
    const CImageTile8* density = e.targets.density8;
    if (!target || !backup || !density) return;
    // One pair of coordinates addresses both images below, so differing sizes end the call before
    // anything is written.
    if (target->width != backup->width || target->height != backup->height) return;
    const double radius = GetBlurKindRadius(brush);

    GetProfiler().Start(22);
    // Pixels at the border of rect need neighbours from outside it, so the blurred area is widened
    // before it is clipped to the image. A radius of 10 gives a margin of 32. Without it, seams
    // would show between separately composited rects.
    const int margin = static_cast<int>(3.0 * radius + 2.0);
    TRect area = rect;
    area.Inflate(margin, margin);
    area = TRect::Intersect(area, TRect(backup->width, backup->height));
    // The copy has the full image size so that coordinates match, but only area is filled; pixels
    // outside it must not be read.
    Img blurred;
    // A failed allocation or copy is remembered rather than returned at once, so that the profiler
    // section is closed and the target is still restored below.
    const bool ready = blurred.Resize(backup->width, backup->height) &&
                       blurred.BltCopy(area.x, area.y, *backup, area.x, area.y, area.w, area.h);
    if (ready) {
        CImageFilter filter;
        filter.SetTargetSized(backup->width, backup->height, nullptr);
        filter.rect = area;
        CGaussBlur::Blur(filter, blurred, radius);
        if (stroke && stroke->width == blurred.width && stroke->height == blurred.height)
            SyncRect(*stroke, blurred, rect);
    }
    GetProfiler().Stop(22);

    // The restore must come before the mix, because the mix skips uncovered pixels and would leave
    // earlier results standing there. It also runs when no blurred copy could be made.
    SyncRect(*target, *backup, rect);
    if (!ready) return;
    if (e.protectAlpha)
        MixBlurRect<true>(*target, *backup, blurred, *density, rect, e.originX, e.originY);
    else
        MixBlurRect<false>(*target, *backup, blurred, *density, rect, e.originX, e.originY);
}

}  // namespace

// Option 0 acts as a percentage between a six-hundredth and a sixth of the current radius. With
// curR = 60 and option 0 at 50, h is 0.1, the upper end is 10, and the radius is 0.1 + 9.9 * 0.5 =
// 5.05.
double GetBlurKindRadius(const CBrushInfo& brush) {
    // An infinite size would pass the lower bound below and make the margin's conversion to int
    // undefined, so it counts as zero here.
    const double size = std::isfinite(brush.curR) ? brush.curR : 0.0;
    const double h = size * 0.5 / 300.0;
    const double radius = h + (size * 0.5 / 3.0 - h) * brush.options.values[0] / 100.0;
    return radius >= 0.5 ? radius : 0.5;  // NaN too
}

void CompositeBlur64(CBrushEngine& e, const CBrushInfo& brush, const TRect& rect) {
    CompositeBlurImpl(e, brush, rect, e.targets.layer64, e.targets.backup64, e.targets.stroke64);
}

void CompositeBlur32(CBrushEngine& e, const CBrushInfo& brush, const TRect& rect) {
    CompositeBlurImpl(e, brush, rect, e.targets.layer32, e.targets.backup32, e.targets.stroke32);
}

void CompositeBlur8(CBrushEngine& e, const CBrushInfo& brush, const TRect& rect) {
    CompositeBlurImpl(e, brush, rect, e.targets.layer8, e.targets.backup8, e.targets.stroke8);
}

// --- Offset copies -------------------------------------------------------------------------------

namespace {

// Takes 64 bits because a position plus a copy offset can exceed int. The C++ remainder keeps the
// sign of v, hence the correction: -3 in a width of 10 becomes 7. An empty extent gives 0 instead
// of a division by zero.
inline int WrapClone(int64_t v, int n) {
    if (n <= 0) return 0;
    const int64_t m = v % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

// Reads the source from the backup while writing the target, so a copied pixel is never copied
// again, whatever the offset or loop order. The blend lands on what the target holds on entry;
// nothing here copies the backup back first.
template <bool kProtect>
void CloneRect(CImageTile32& target, const CImageTile32& backup, const CImageTile8& density,
               const TRect& rect, int originX, int originY, int dx, int dy) {
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        for (int x = rect.x; x < rect.Right(); ++x) {
            const int c = density.GetPixel(x + originX, y + originY);
            if (c == 0) continue;
            // The source wraps around the layer, as the 8- and 1-bit copy dabs read it.
            const uint32_t source = backup.GetPixel(WrapClone(int64_t(x) + dx, backup.width),
                                                    WrapClone(int64_t(y) + dy, backup.height));
            if (kProtect)
                target.BlendPixelProtected(x, y, source, c);
            else
                target.BlendPixel(x, y, source, c);
        }
    }
}

}  // namespace

void CompositeClone32(CBrushEngine& e, const CBrushInfo& brush, const TRect& rect) {
    CImageTile32* target = e.targets.layer32;
    const CImageTile32* backup = e.targets.backup32;
    const CImageTile8* density = e.targets.density8;
    if (!target || !backup || !density) return;
    // The offset leads from the painted pixel to its source: dx = 10 shows at x what the backup
    // holds at x + 10. Only parameter set 0 supplies it.
    const int dx = brush.GetParam(0).copyOffsetX;
    const int dy = brush.GetParam(0).copyOffsetY;
    // The transparency lock holds for copies as for every other kind.
    if (e.protectAlpha)
        CloneRect<true>(*target, *backup, *density, rect, e.originX, e.originY, dx, dy);
    else
        CloneRect<false>(*target, *backup, *density, rect, e.originX, e.originY, dx, dy);
}

// --- Patterns ------------------------------------------------------------------------------------

namespace {

// n must be above zero; the samplers meet this because images are chosen only when they have
// pixels. Negative positions continue the tiling without a mirror or gap: -1 in a width of 64
// reads column 63.
inline int WrapIndex(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

// 255 minus the mean of B, G and R of a colour laid over opaque white.
inline uint32_t InkOverWhite(uint32_t c) {
    // Alpha lowers the ink through the white backing: opaque black gives 255, black at alpha 128
    // gives 128, and a fully transparent pixel gives 0 whatever its colour.
    const uint32_t a = c >> 24;
    auto over = [a](uint32_t v) { return (v * a + 255 * (255 - a)) / 255; };
    const uint32_t b = over(c & 0xFF), g = over((c >> 8) & 0xFF), r = over((c >> 16) & 0xFF);
    return 255 - (b + g + r) / 3;
}

// Samplers of the pattern at a document position, each giving a colour with an alpha
// (0xAARRGGBB). One is chosen per composite, so the pixel loops test no settings.
struct TSampleColour {  // the pixels of a tip or of the 32-bit pattern
    // Borrowed, like the image pointers of the other samplers, so the image has to outlive the
    // pixel loop.
    const CImage32* image;
    uint32_t operator()(int x, int y) const {
        const uint32_t* p =
            image->PixelPtr(WrapIndex(x, image->Width()), WrapIndex(y, image->Height()));
        return p ? *p : 0;
    }
};
struct TSampleInk {  // the colour given, with the ink of the 32-bit pattern as alpha
    const CImage32* image;
    // The top byte must be zero, here and in the two samplers below, because the alpha is ORed
    // into it. Callers mask the foreground to 24 bits or pass 0.
    uint32_t rgb;
    uint32_t operator()(int x, int y) const {
        return rgb | InkOverWhite(TSampleColour{image}(x, y)) << 24;
    }
};
struct TSampleValue {  // the colour given, with a tip mask or the 8-bit pattern as alpha
    const CImage8* image;
    uint32_t rgb;
    uint32_t operator()(int x, int y) const {
        const uint8_t* p =
            image->PixelPtr(WrapIndex(x, image->Width()), WrapIndex(y, image->Height()));
        return rgb | uint32_t(p ? *p : 0) << 24;
    }
};
struct TSampleBit {  // the colour given, opaque where the 1-bit pattern is set
    const CImage1* image;
    uint32_t rgb;
    uint32_t operator()(int x, int y) const {
        const int wx = WrapIndex(x, image->Width());
        // Within the byte the lowest bit is the leftmost pixel, so column 10 is bit 2 of its byte.
        const uint8_t* p = image->BytePtr(wx, WrapIndex(y, image->Height()));
        return rgb | (p && ((*p >> (wx & 7)) & 1) ? 0xFF000000u : 0u);
    }
};
// The fallback when no image is available: it ignores the position, so the stroke is filled
// evenly.
struct TSampleSolid {
    uint32_t argb;
    uint32_t operator()(int, int) const { return argb; }
};

// The pattern images a stroke can use: the first cached tip of set 0, else the engine's 32-, 8-
// or 1-bit pattern (the first that has pixels).
struct TPatternImages {
    // When tip is set it wins over the engine's patterns, though one of those may be set beside
    // it. Of the three patterns at most one is non-null.
    const CBrushTipImage* tip = nullptr;
    const CImage32* image32 = nullptr;
    const CImage8* image8 = nullptr;
    const CImage1* image1 = nullptr;

    TPatternImages(const CBrushEngine& e, const CBrushInfo& brush) {
        double scale = 1.0;
        tip = brush.GetParam(0).GetCachedTip(0, scale);
        // Both parts are required, since the 32-bit composite reads either the picture or the mask
        // depending on option 0. An incomplete tip falls back to the engine's patterns.
        if (tip && (!tip->image.HasPixels() || !tip->mask.HasPixels())) tip = nullptr;
        if (e.pattern32 && e.pattern32->HasPixels())
            image32 = e.pattern32;
        else if (e.pattern8 && e.pattern8->HasPixels())
            image8 = e.pattern8;
        else if (e.pattern1 && e.pattern1->HasPixels())
            image1 = e.pattern1;
    }
    // A colour source: a tip's picture or the 32-bit pattern.
    const CImage32* Colour() const { return tip ? &tip->image : image32; }
};

enum TPatternWrite { kWritePaint, kWriteProtected, kWriteErase };

template <int kWrite, bool kTone, class Sample>
void PatternLoop32(CBrushEngine& e, const TRect& rect, Sample sample) {
    // Dereferenced without a test: CompositePattern32 has already checked both images.
    CImageTile32& target = *e.targets.layer32;
    const CImageTile8& density = *e.targets.density8;
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        for (int x = rect.x; x < rect.Right(); ++x) {
            // Density and sampler both use document coordinates, so the pattern stays fixed to the
            // document and lines up across layers with different offsets.
            const int px = x + e.originX, py = y + e.originY;
            const uint32_t d = density.GetPixel(px, py);
            if (d == 0) continue;
            uint32_t c = sample(px, py);
            // Tone drops the colour to black and turns darkness into alpha: an opaque pixel of
            // luminance 155 becomes black at alpha 100, and white vanishes. This also replaces a
            // foreground colour.
            if (kTone) c = ((255 - GetLuminance32(c)) * (c >> 24) / 255) << 24;
            if (kWrite == kWriteErase) {
                const uint32_t p = target.GetPixel(x, y);
                // Erasing lowers alpha and keeps the colour bits. Alpha 200 with an opaque sample
                // and density 128 is cut by 128 to 72; the comparison stops the unsigned
                // subtraction from wrapping below zero.
                const uint32_t a = p >> 24, cut = (c >> 24) * d / 255;
                target.SetPixel(x, y, (p & 0xFFFFFFu) | (a > cut ? a - cut : 0) << 24);
            } else if (kWrite == kWriteProtected) {
                target.BlendPixelProtected(x, y, c, int(d));
            } else {
                target.BlendPixel(x, y, c, int(d));
            }
        }
    }
}

// Runs f with the write mode and tone flag as compile-time values.
template <class F>
void WithPatternModes(bool erase, bool protect, bool tone, F f) {
    // The flags travel as types, not values, so that f can read them from decltype and use them as
    // template arguments.
    auto withTone = [&](auto write) {
        if (tone)
            f(write, std::true_type());
        else
            f(write, std::false_type());
    };
    // Erase is tested first, so it still lowers alpha when the transparency lock is on.
    if (erase)
        withTone(std::integral_constant<int, kWriteErase>());
    else if (protect)
        withTone(std::integral_constant<int, kWriteProtected>());
    else
        withTone(std::integral_constant<int, kWritePaint>());
}

// 8- and 1-bit targets read a source as a colour (its ink) or as a value.
template <bool kErase, bool kTone, bool kColour, class Sample>
void PatternLoop8(CBrushEngine& e, const TRect& rect, Sample sample) {
    CImageTile8& target = *e.targets.layer8;
    const CImageTile8& density = *e.targets.density8;
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        for (int x = rect.x; x < rect.Right(); ++x) {
            const int px = x + e.originX, py = y + e.originY;
            int d = density.GetPixel(px, py);
            if (d == 0) continue;
            const uint32_t c = sample(px, py);
            int value;
            if (kColour) {
                const int a = int(c >> 24);
                // A transparent picture pixel has zero ink, and blending that would lighten the
                // target, so it is passed over instead.
                if (a == 0) continue;
                value = int(InkOverWhite(c));
                d = d * a / 255;
            } else {
                // Value sources carry their strength in the alpha byte; their colour bits are not
                // used.
                value = int(c >> 24);
            }
            const int t = target.GetPixel(x, y);
            if (kErase) {
                const int cut = value * d / 255;
                target.SetPixel(x, y, uint8_t(t > cut ? t - cut : 0));
            } else {
                // A screen of target and pattern, so tone can only raise the value: 100 with 100
                // gives 255 - 155 * 155 / 255 = 161. The density then decides how far the target
                // moves towards it.
                if (kTone) value = 255 - (255 - t) * (255 - value) / 255;
                target.BlendPixel(x, y, uint8_t(value), d);
            }
        }
    }
}

template <bool kErase, bool kTone, bool kColour, class Sample>
void PatternLoop1(CBrushEngine& e, const TRect& rect, Sample sample) {
    CImageTile1& target = *e.targets.layer1;
    const CImageTile8& density = *e.targets.density8;
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        for (int x = rect.x; x < rect.Right(); ++x) {
            const int px = x + e.originX, py = y + e.originY;
            const int d = density.GetPixel(px, py);
            if (d == 0) continue;
            const uint32_t c = sample(px, py);
            bool bit;
            if (kColour) {
                // There is no partial coverage in one bit, so picture pixels below half alpha
                // count as absent and leave the target alone.
                if ((c >> 24) < 128) continue;
                // Dark means set: an average below 128 gives 1.
                bit = GetAverage32(c) < 128;
            } else {
                bit = (c >> 31) != 0;  // the value's top bit
            }
            if (kErase) {
                // Only set pattern bits erase, and only from half density upwards; the other
                // pixels stay.
                if (d >= 128 && bit) target.SetPixel(x, y, 0);
            } else if (!kTone || bit) {
                // Without tone, clear pattern bits are written too and overwrite set target
                // pixels. With tone they are skipped, so the pattern only adds.
                target.SetPixelMasked(x, y, bit ? 1 : 0, d);
            }
        }
    }
}

// The sources of grey and bit targets: a colour, else a value (a missing pattern counts as full).
template <class F>
void WithGreySource(const TPatternImages& images, F f) {
    // The first argument tells f at compile time how to read the sampler's result. A tip is taken
    // by its picture here; its mask serves only the 32-bit composite.
    if (const CImage32* colour = images.Colour())
        f(std::true_type(), TSampleColour{colour});
    else if (images.image8)
        f(std::false_type(), TSampleValue{images.image8, 0});
    else if (images.image1)
        f(std::false_type(), TSampleBit{images.image1, 0});
    else
        f(std::false_type(), TSampleSolid{0xFF000000u});
}

}  // namespace

void CompositePattern32(CBrushEngine& e, const CBrushInfo& brush, const TStrokeSettings& settings,
                        const TRect& rect) {
    if (!e.targets.layer32 || !e.targets.density8) return;
    const TPatternImages images(e, brush);
    const bool useFore = brush.options.values[0] == 1;
    const bool tone = brush.options.values[1] == 1;
    // Opaque black, or the foreground with option 0.
    const uint32_t rgb = useFore ? settings.foreground & 0xFFFFFFu : 0u;
    WithPatternModes(e.erase != 0, e.protectAlpha != 0, tone, [&](auto write, auto withTone) {
        constexpr int w = decltype(write)::value;
        constexpr bool t = decltype(withTone)::value;
        // The order ranks the tip above the 32-, 8- and 1-bit patterns. With option 0, a tip or
        // 32-bit pattern supplies only the alpha and the foreground the colour; without it they
        // keep their own colours. The 8- and 1-bit patterns have none, so they use rgb either way.
        if (images.tip && useFore)
            PatternLoop32<w, t>(e, rect, TSampleValue{&images.tip->mask, rgb});
        else if (images.tip)
            PatternLoop32<w, t>(e, rect, TSampleColour{&images.tip->image});
        else if (images.image32 && useFore)
            PatternLoop32<w, t>(e, rect, TSampleInk{images.image32, rgb});
        else if (images.image32)
            PatternLoop32<w, t>(e, rect, TSampleColour{images.image32});
        else if (images.image8)
            PatternLoop32<w, t>(e, rect, TSampleValue{images.image8, rgb});
        else if (images.image1)
            PatternLoop32<w, t>(e, rect, TSampleBit{images.image1, rgb});
        else
            PatternLoop32<w, t>(e, rect, TSampleSolid{0xFF000000u | rgb});
    });
}

void CompositePattern8(CBrushEngine& e, const CBrushInfo& brush, const TStrokeSettings&,
                       const TRect& rect) {
    if (!e.targets.layer8 || !e.targets.density8) return;
    const TPatternImages images(e, brush);
    const bool tone = brush.options.values[1] == 1;
    WithGreySource(images, [&](auto colour, auto sample) {
        constexpr bool c = decltype(colour)::value;
        // Erasing takes precedence over tone, so the tone flag is fixed to false there. The
        // transparency lock is not consulted, as these pixels have no alpha channel.
        if (e.erase)
            PatternLoop8<true, false, c>(e, rect, sample);
        else if (tone)
            PatternLoop8<false, true, c>(e, rect, sample);
        else
            PatternLoop8<false, false, c>(e, rect, sample);
    });
}

void CompositePattern1(CBrushEngine& e, const CBrushInfo& brush, const TStrokeSettings&,
                       const TRect& rect) {
    if (!e.targets.layer1 || !e.targets.density8) return;
    const TPatternImages images(e, brush);
    const bool tone = brush.options.values[1] == 1;
    // This lambda is instantiated once per source type, so each branch inside must compile for
    // every sampler.
    WithGreySource(images, [&](auto colour, auto sample) {
        constexpr bool c = decltype(colour)::value;
        if (e.erase)
            PatternLoop1<true, false, c>(e, rect, sample);
        else if (tone)
            PatternLoop1<false, true, c>(e, rect, sample);
        else
            PatternLoop1<false, false, c>(e, rect, sample);
    });
}

}  // namespace neet
