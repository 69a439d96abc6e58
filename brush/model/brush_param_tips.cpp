// The tip images and textures a parameter set reads from the caches, and path tip parsing.
#include <climits>
#include <cmath>
#include <utility>

#include "base/numeric/random.h"
#include "brush/model/brush_param.h"
#include "brush/model/tip_image.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {

namespace {

constexpr int kBitNot = 3;  // BitOp kind: every byte v becomes 255 - v

// n mod count in 0..count - 1 for any n; count must be positive.
int WrapIndex(int n, int count) {
    const int r = n % count;
    return r < 0 ? r + count : r;
}

// A non-negative draw wider than one Rand() so that long lists shuffle evenly too.
int RandomIndexDraw() {
    return (Rand() << 15) | Rand();
}

// int(side x mul) for a finite positive mul, INT_MAX when that does not fit (such a size is then
// refused by the allocation).
int ScaledSide(int side, double mul) {
    const double v = side * mul;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

bool TTipPath::ParsePath(const std::string& text) {
    // The text may be uPath itself: keep a copy before emptying it.
    std::string source = text;
    parsed = 0;
    outline.Clear();
    uPath = std::move(source);
    if (uPath.empty()) return false;
    if (!outline.ParseSvg(uPath)) {
        // A half-read outline is no outline.
        outline.Clear();
        return false;
    }
    outline.FitInto(0.0, 0.0, 1.0, 1.0);
    parsed = 1;
    return true;
}

int CBrushParam::CountTipImages() const {
    return tipCache ? tipCache->CountFilled() : 0;
}

const CBrushTipImage* CBrushParam::GetCachedTip(int n, double& scale) const {
    scale = 1.0;
    if (!tipCache) return nullptr;
    const int filled = tipCache->CountFilled();
    if (filled == 0) return nullptr;
    // The filled slots may have gaps: the n-th filled one, not slot n.
    const int slot = tipCache->FindFilledSlot(WrapIndex(n, filled));
    return tipCache->GetImage(slot, scale);
}

const CBrushTipImage* CBrushParam::GetTipImage(int n, double& scale) const {
    scale = 1.0;
    if (!tipCache || tips.empty()) return nullptr;
    return tipCache->GetImage(WrapIndex(n, GetTipCount()), scale);
}

void CBrushParam::BuildTipIndexList() {
    const int count = GetTipCount();
    tipIndexList.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) tipIndexList[static_cast<size_t>(i)] = i;
    for (int i = 0; i < count * 10; ++i) {
        const int a = RandomIndexDraw() % count;
        const int c = RandomIndexDraw() % count;
        if (a != c)
            std::swap(tipIndexList[static_cast<size_t>(a)], tipIndexList[static_cast<size_t>(c)]);
    }
}

void CBrushParam::LoadPathTips() {
    for (CBrushTip& tip : tips)
        if (tip.uType == kTipPath && tip.path.parsed == 0) tip.path.ParsePath(tip.path.uPath);
}

void CBrushParam::SetImages(CImage8* source, CImage8* scaled, CImage8* mask) {
    textureSource = source;
    textureScaled = scaled;
    textureMask = mask;
    RebuildTexture();
}

bool CBrushParam::RebuildTexture() {
    if (!textureSource || !textureScaled) return true;
    CImage8& scaled = *textureScaled;
    // A source shared with the scaled copy is read from a copy of its own.
    CImage8 sourceCopy;
    const CImage8* source = textureSource;
    if (textureSource == textureScaled) {
        CopyFrom(sourceCopy, *textureSource);
        source = &sourceCopy;
    }
    const double mul = std::isfinite(textureSizeMul) && textureSizeMul > 0.0 ? textureSizeMul : 1.0;
    bool ok = true;
    if (mul == 1.0) {
        CopyFrom(scaled, *source);
        ok = scaled.Width() == source->Width() && scaled.Height() == source->Height();
    } else {
        const int w = ScaledSide(source->Width(), mul);
        const int h = ScaledSide(source->Height(), mul);
        ok = scaled.Resize(w, h);
        if (ok) {
            Fill(scaled, uint8_t(0));
            ok = ResampleImage8(scaled, *source, 0, 0, w, h,
                                mul < 1.0 ? kResampleArea : kResampleBilinear);
        }
    }
    if (ok && textureMask) ok = textureMask->Resize(scaled.Width(), scaled.Height());
    if (!ok) {
        scaled.Resize(1, 1);
        Fill(scaled, uint8_t(0));
        if (textureMask) {
            textureMask->Resize(1, 1);
            Fill(*textureMask, uint8_t(0));
        }
        return false;
    }
    // Brightness of ink density runs the other way: more brightness is less ink.
    const int brightness = uBrightness < -255 ? 255 : uBrightness > 255 ? -255 : -uBrightness;
    scaled.ApplyBrightnessContrast(brightness, uContrast);
    if (uInvert) BitOp(scaled, kBitNot, 0);
    if (textureMask) {
        CopyFrom(*textureMask, scaled);
        BitOp(*textureMask, kBitNot, 0);
    }
    return true;
}

CImage8* CBrushParam::GetTextureImage(bool alt) const {
    if (uTarget == 1) return nullptr;
    return alt ? textureMask : textureScaled;
}

CImage8* CBrushParam::GetTextureBuffer(bool alt) const {
    if (uTarget == 0) return nullptr;
    return alt ? textureMask : textureScaled;
}

int32_t CBrushParam::GetTextureEffect255() const {
    double e = uEffect;
    if (uTarget == 0) e *= uEffectControl.Evaluate(controlPressure, controlSpeed);
    // A fraction beyond 0..1 (or none at all) would give no valid 8-bit strength.
    if (!(e > 0.0)) return 0;
    if (e > 1.0) e = 1.0;
    return static_cast<int32_t>(e * 255.0);
}

}  // namespace neet
