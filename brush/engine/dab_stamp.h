// The prepared tip image of one dab (its rotated, scaled and mip-picked picture and where it lands
// in the work images), its masking by the selection and the three ways it is laid onto the
// stroke's target; also the soft-circle and path tips that the roller strips are built from.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "brush/engine/brush_engine.h"

namespace neet {

class CBrushInfo;
class CBrushTip;
class CBrushTipImage;
class CImage8;
class CImage32;

// The tip of one dab. Owns whichever image it holds; painters keep it on the stack and call Free
// on every path (the destructor frees too).
struct TTipStamp {
    CImage8* mono8 = nullptr;
    CImage32* colour32 = nullptr;
    bool mono = true;  // an 8-bit shape (true) or a 32-bit colour image (false)
    int32_t width = 0;
    int32_t height = 0;
    double x = 0.0;  // document position of the top-left corner
    double y = 0.0;
    int32_t ix = 0;  // trunc(x), trunc(y)
    int32_t iy = 0;
    int32_t workOffsetX = 0;  // where work pixel (0, 0) lies in stamp pixels: -originX - ix
    int32_t workOffsetY = 0;

    TTipStamp() = default;
    ~TTipStamp() { Free(); }
    TTipStamp(const TTipStamp&) = delete;
    TTipStamp& operator=(const TTipStamp&) = delete;

    void Free();
    // The stamp's integer box (ix, iy, width, height).
    TRect Box() const { return TRect(ix, iy, width, height); }
};

// Bounding box of a w x h image rotated by angle (radians), each side times scale, rounded up.
void GetRotatedStampSize(int w, int h, double scale, double angle, int& width, int& height);

// CBrushInfo::PrepareTipStamp, CBrushInfo::GetDabTip and CBrushInfo::UsesTrilinearTip (declared
// with the brush) prepare a dab's stamp; TBrushTargets::MaskStamp and the engine's
// CompositeTipStamp, CompositeTipStampMix and CompositeTipStampWc lay it down.

// The mip level k (0..10) and the scale relative to it for the scale s of the base image.
void PickStampMipLevel(double s, bool useMipLevels, int& level, double& levelScale);

// Strip tips. The image becomes n x n with n = 2 - trunc(-2 radius), cleared, and gets an
// anti-aliased (or hard) disc of the radius at its centre with the strength (0..255); the 32-bit
// form paints it in the colour (0xAARRGGBB). False, image emptied, for a radius that is not
// finite and positive or a side beyond the tip limit.
bool DrawSoftCircle(CImage8& image, double radius, int strength, bool antialias);
bool DrawSoftCircle(CImage32& image, double radius, int strength, uint32_t colour, bool antialias);
// The tip's path fitted into an image of height n (n as above) and width n x path width / path
// height, filled with the value or colour at the strength by the tip's fill rule. False, image
// emptied, for an unparsed or flat path or a bad radius.
bool DrawPathTip(CImage8& image, const CBrushTip& tip, double radius, int value, int strength,
                 bool antialias);
bool DrawPathTip(CImage32& image, const CBrushTip& tip, double radius, uint32_t colour,
                 int strength, bool antialias);

}  // namespace neet
