// An 8-bit texture laid over coverage values: the blend, subtract and multiply modes with their
// strength, and the walk of a mask and a wrapped texture along one row of coverage. The polygon
// filler, the quad mapper and rotated drawing all shade through these, so that one texture
// gives the same coverage whichever of them draws.
#pragma once

#include <cstdint>
#include <type_traits>

#include "image/plain/image.h"
#include "image/tiles/sample.h"

namespace neet {

// Texture modes as brushes and plotters store them.
constexpr int kTextureBlend = 0;     // coverage mixed toward coverage x texel by the strength
constexpr int kTextureSubtract = 1;  // the texel's missing part, times the strength, taken away
constexpr int kTextureMultiply = 2;  // coverage x texel, then x strength

namespace texture_cover_detail {

// x / 255 as the coverage arithmetic truncates it, in the caller's integer type.
template <class I>
constexpr I Div255(I x) {
    return ((x + 1) + ((x + 1) >> 8)) >> 8;
}

}  // namespace texture_cover_detail

// One mode as a functor over a coverage c (0..255, or 0..65535 when kWide) and a texel t
// (0..255), with the strength s (0..255). A subtracted texel counts in 257ths on the wide
// scale. The multiply's second product is not exact for wide coverage, so a wide full-strength
// multiply is its own functor (kFull) that skips it; on the byte scale a full strength changes
// nothing, which lets every narrow mode run without a branch. A caller that already knows the
// strength is full may also take kFull for a narrow multiply or for a subtract, to save the
// product (the values are the same).
template <int kMode, bool kWide = false, bool kFull = false>
struct TTextureCover {
    static_assert(kMode >= kTextureBlend && kMode <= kTextureMultiply, "no such texture mode");
    static_assert(!kFull || kMode != kTextureBlend, "a full-strength blend has no form of its own");
    int s = 255;

    template <class I>
    I operator()(I c, I t) const {
        using texture_cover_detail::Div255;
        const I k = static_cast<I>(s);
        if constexpr (kMode == kTextureBlend) {
            return Div255(Div255(c * t) * k + (255 - k) * c);
        } else if constexpr (kMode == kTextureSubtract) {
            I m = kFull ? 255 - t : Div255((255 - t) * k);
            if constexpr (kWide) m *= 257;
            return c > m ? c - m : 0;
        } else {
            const I v = Div255(c * t);
            if constexpr (kFull) return v;
            return Div255(v * k);
        }
    }
};

// Calls f with the functor of mode at the given strength, chosen once for a whole draw so that
// the loops it runs test no setting per pixel; false, with f not called, for any other mode.
template <bool kWide, class F>
bool WithTextureCover(int mode, int strength, F&& f) {
    switch (mode) {
        case kTextureBlend:
            f(TTextureCover<kTextureBlend, kWide>{strength});
            return true;
        case kTextureSubtract:
            f(TTextureCover<kTextureSubtract, kWide>{strength});
            return true;
        case kTextureMultiply:
            if constexpr (kWide) {
                if (strength == 255) {
                    f(TTextureCover<kTextureMultiply, true, true>{strength});
                    return true;
                }
            }
            f(TTextureCover<kTextureMultiply, kWide>{strength});
            return true;
        default:
            return false;
    }
}

// No texture: the coverage passes unchanged.
struct TNoTexture {
    int s = 255;
};

// What a row of coverage is made of: an optional mask (read by GetPixel(x, y)) and an optional
// wrapped texture placed at a texel offset, with its strength.
template <class Mask>
struct TCoverInputs {
    const Mask* mask = nullptr;
    const CImage8* texture = nullptr;
    int strength = 255;
    int64_t offsetX = 0;
    int64_t offsetY = 0;
};

// Coverage along one row from column x0: the mask value (or 255), then the texture through the
// functor Texture. With a TTextureCover the inputs must hold a texture with pixels; TNoTexture
// reads none. The texel column steps with the pixel, wrapped without a division.
template <class Mask, bool kMask, class Texture>
class TRowCover {
public:
    TRowCover(const TCoverInputs<Mask>& in, int x0, int y)
        : mask_(in.mask), y_(y), texture_{in.strength} {
        if constexpr (kTextured) {
            const CImage8& tex = *in.texture;
            width_ = tex.width;
            tx_ = static_cast<int>(WrapFloorMod64(x0 + in.offsetX, tex.width));
            row_ = tex.PixelPtrUnchecked(
                0, static_cast<int>(WrapFloorMod64(y + in.offsetY, tex.height)));
        }
    }
    // Coverage of column x, the next column of the row.
    int Next(int x) {
        int c = 255;
        if constexpr (kMask) c = mask_->GetPixel(x, y_);
        if constexpr (kTextured) {
            const int t = row_[tx_];
            if (++tx_ == width_) tx_ = 0;
            c = texture_(c, t);
        }
        return c;
    }

private:
    static constexpr bool kTextured = !std::is_same<Texture, TNoTexture>::value;
    const Mask* mask_;
    int y_;
    Texture texture_;
    int width_ = 0;
    int tx_ = 0;
    const uint8_t* row_ = nullptr;
};

}  // namespace neet
