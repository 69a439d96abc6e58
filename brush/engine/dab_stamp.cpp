// The tip stamp of one dab: choosing the tip image and its halved level, rendering it rotated and
// scaled, cutting it by the selection and laying it onto the target of every depth.
#include "brush/engine/dab_stamp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/numeric/math_util.h"
#include "base/numeric/pixel_value.h"
#include "base/numeric/random.h"
#include "base/system/profiler.h"
#include "brush/engine/painter_helpers.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "brush/raster/dab_blit.h"
#include "brush/raster/tip_transform.h"
#include "image/pixel/blend.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image_ops.h"
#include "image/raster/dab.h"
#include "image/raster/disc_sample.h"
#include "image/spans/paint.h"
#include "image/tiles/masked_blit.h"

namespace neet {

namespace {

// Turns a dab into a placed, rendered picture and blends it onto the target that the engine's
// depth selects. PrepareTipStamp drives the first half: it gets tip and scale, picks a halved
// level, measures the turned box, places it and renders into a TTipStamp. That stamp is the state
// the later steps share. MaskStamp cuts its image in place, so it has to run after preparing and
// before compositing. The three composite methods only read the stamp and differ in their colour
// source: the stroke settings, a water colour state or a sample of the work image.
constexpr int kProfilePlace = 24;
constexpr int kProfileClear = 25;
constexpr int kProfileRender = 26;
constexpr int kProfileComposite = 27;
constexpr int kProfileMixSample = 19;
constexpr int kProfileBlit = 33;

// No stamp side beyond this: the largest brush drawn from the largest tip turned by 45 degrees
// stays well inside it, and a broken size cannot ask for gigabytes.
constexpr double kMaxStampSide = 16384.0;

// A set outside the range falls to the nearest valid one (-1 becomes 0), because the result also
// indexes the engine's per-set texture offsets.
int SetOf(const TDabContext& dab) {
    return std::clamp(dab.set, 0, CBrushProperty::kParamCount - 1);
}

// The dab set's texture in a paint context, anchored at the engine's texture origin of the set.
template <class Ctx>
void SetStampTexture(Ctx& ctx, const CBrushEngine& engine, const TDabContext& dab) {
    const CBrushInfo* brush = DabBrush(dab);
    // Without a brush the context keeps the texture fields it was constructed with.
    if (!brush) return;
    const int set = SetOf(dab);
    const CBrushParam& param = brush->GetParam(set);
    ctx.texture = param.GetTextureImage(false);
    ctx.textureMode = param.GetTextureOp();
    ctx.textureStrength = param.GetTextureEffect255();
    ctx.textureX = engine.textureOffsetX[set];
    ctx.textureY = engine.textureOffsetY[set];
}

// The colour a mono stamp is painted in: the foreground, pulled toward the background by up to
// the colour jitter (one draw only when there is jitter).
uint32_t JitteredStampColour(const TStrokeSettings& settings, int colourJitter) {
    TPixel32 c = TPixel32::FromWord(settings.foreground);
    if (colourJitter > 0) {
        // Jitter above 100 counts as 100. With a jitter of 40 and a draw of 0.5 the weight is 0.5
        // * 40 * 255 / 100 = 51, so the background is mixed in at 51 of 255.
        const int j = std::min(colourJitter, 100);
        const int w = std::clamp(TruncToInt(Random01() * j * 255.0 / 100.0), 0, 255);
        BlendNormal32(c, TPixel32::FromWord(settings.background), static_cast<uint8_t>(w));
    }
    return c.ToWord();
}

// Either form of the stamp through the blit family of one destination depth.
template <class Ctx, class Tile, class Blit8, class Blit32>
void BlitStamp(Ctx& ctx, Tile& dst, int x, int y, const TTipStamp& stamp, Blit8 blit8,
               Blit32 blit32) {
    if (stamp.mono) {
        if (stamp.mono8) blit8(ctx, dst, x, y, *stamp.mono8, 0, 0, stamp.width, stamp.height);
    } else if (stamp.colour32) {
        blit32(ctx, dst, x, y, *stamp.colour32, 0, 0, stamp.width, stamp.height);
    }
    GetProfiler().Count(kProfileBlit);
}

// False also for a stamp that was prepared successfully but only measured, or left to the
// trilinear path: such a stamp has a size and a position but no picture.
bool HasStampImage(const TTipStamp& stamp) {
    return stamp.mono ? stamp.mono8 != nullptr : stamp.colour32 != nullptr;
}

// Renders the level image into a fresh stamp image of the stamp's size.
template <class Img>
bool RenderStamp(Img*& out, const Img& level, const TTipStamp& stamp, double angle, double scale,
                 bool antiAlias) {
    GetProfiler().Start(kProfileClear);
    // The new image stays local until it is rendered, so a failed allocation or resize leaves the
    // caller's pointer as it was. On success ownership passes to that pointer, whose old value is
    // overwritten without being freed.
    Img* image = new (std::nothrow) Img();
    const bool ok = image && image->Resize(stamp.width, stamp.height);
    // Cleared first so that box corners which a turned tip does not reach start out with no
    // coverage.
    if (ok) Fill(*image, 0);
    GetProfiler().Stop(kProfileClear);
    if (!ok) {
        delete image;
        return false;
    }
    GetProfiler().Start(kProfileRender);
    // The stamp is later laid down at whole pixels (ix, iy), so the fraction lost by truncation
    // has to go into the rendering, or slow strokes would visibly snap to the pixel grid. For
    // stamp.x = 10.75, ix is 10 and -0.75 is passed here. The pivot is the level's centre,
    // truncated to a whole pixel.
    DrawTransformedParallel(*image, level, angle, scale,
                            antiAlias ? kTransformBilinear : kTransformNearest, nullptr, 0, 0,
                            stamp.width, stamp.height, std::trunc(level.Width() * 0.5),
                            std::trunc(level.Height() * 0.5), -(stamp.x - std::trunc(stamp.x)),
                            -(stamp.y - std::trunc(stamp.y)));
    GetProfiler().Stop(kProfileRender);
    out = image;
    return true;
}

// The level image, mirrored into scratch for a flipped dab. Null when the copy fails.
template <class Img>
const Img* FlippedLevel(const Img& level, int flip, Img& scratch) {
    // An unflipped dab gets the level itself, without a copy. For a flipped one the result points
    // into scratch, so scratch must outlive its use; the level belongs to the tip and is never
    // mirrored in place.
    if (flip != 1 && flip != 2) return &level;
    if (!scratch.Resize(level.Width(), level.Height())) return nullptr;
    Paste(scratch, 0, 0, level);
    if (flip == 1)
        MirrorHorizontal(scratch);
    else
        MirrorVertical(scratch);
    return &scratch;
}

}  // namespace

// --- The stamp -----------------------------------------------------------------------------------

void TTipStamp::Free() {
    // The pointers are cleared after deletion because Free runs again from the destructor and at
    // the start of each PrepareTipStamp. Size and position are left alone.
    delete mono8;
    mono8 = nullptr;
    delete colour32;
    colour32 = nullptr;
}

void GetRotatedStampSize(int w, int h, double scale, double angle, int& width, int& height) {
    // A size of 0 x 0 is the failure result, so it is set before the checks. The negated
    // comparison on scale rejects NaN along with zero and negative values.
    width = 0;
    height = 0;
    if (w <= 0 || h <= 0 || !(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(angle))
        return;
    double ew = 0.0, eh = 0.0;
    TRect(0, 0, w, h).RotatedExtent(angle, ew, eh);
    // Rounding noise of the turn (a quarter turn leaves 1e-15 of the other side) is no pixel.
    const double fw = std::ceil(ew * scale - 1e-9);
    const double fh = std::ceil(eh * scale - 1e-9);
    // Tested while still in double, and negated so that NaN fails too; converting an oversized
    // value to int first would be undefined.
    if (!(fw <= kMaxStampSide) || !(fh <= kMaxStampSide)) return;
    // A vanishingly small tip still gets one pixel. A 100 x 50 image at scale 0.3 gives 30 x 15
    // unturned and 15 x 30 after a quarter turn.
    width = std::max(1, static_cast<int>(fw));
    height = std::max(1, static_cast<int>(fh));
}

void PickStampMipLevel(double s, bool useMipLevels, int& level, double& levelScale) {
    level = 0;
    levelScale = s;
    // Scales above 0.5 stay on the base image, and so does NaN because of the negated test.
    if (!useMipLevels || !(s <= 0.5)) return;
    int k = 1;
    double threshold = 0.25;  // 0.5^(k + 1)
    // Halves until the remaining scale lies above 0.5 and at most 1, or the last level is reached.
    // For s = 0.2 the loop passes 0.25, stops at 0.125 with k = 2, and the relative scale becomes
    // 0.2 * 4 = 0.8. Exactly 0.25 also gives level 2, at scale 1.
    while (k < CBrushTipImage::kLevelCount - 1 && !(s > threshold)) {
        ++k;
        threshold *= 0.5;
    }
    level = k;
    levelScale = std::ldexp(s, k);
}

// --- Preparing a dab's stamp ---------------------------------------------------------------------

const CBrushTipImage* CBrushInfo::GetDabTip(const TDabContext& dab, double& size, double& angle,
                                            double& scale) const {
    size = dab.tipSize;
    // Mirroring reverses the sense of a turn, so a flipped dab takes the opposite angle to go with
    // the mirrored image from FlippedLevel.
    angle = dab.flip != 0 ? -dab.angle : dab.angle;
    scale = 0.0;
    const CBrushParam& param = GetParam(SetOf(dab));
    double e = 1.0;
    const CBrushTipImage* tip = nullptr;
    if (IsUnified()) {
        tip = param.GetTipImage(dab.tipIndex, e);
        // The factor reported by GetTipImage is dropped: a unified dab's tipSize alone decides its
        // scale, while other brushes multiply by the factor from GetCachedTip.
        e = 1.0;
    } else {
        tip = param.GetCachedTip(dab.tipIndex, e);
    }
    if (!tip) return nullptr;
    const int longer = std::max(tip->Width(), tip->Height());
    if (longer <= 0) return nullptr;
    // The longer side is fitted to the dab size and the shorter one follows. A 200 x 100 tip at
    // size 50 and factor 1 gets scale 0.25, which makes an unturned stamp of 50 x 25.
    scale = size / longer * e;
    return tip;
}

// When this holds, PrepareTipStamp returns true without rendering, so the caller has to draw the
// tip by other means. Only unified brushes below size 30 qualify, and not while a set mixes with
// the layer.
bool CBrushInfo::UsesTrilinearTip(const TDabContext& dab, double size) const {
    if (!IsUnified() || property.uTriLinear == 0) return false;
    const bool layerMixing = property.uDest == 2 && !GetParam(SetOf(dab)).IsStrokeMixNone();
    return !layerMixing && size < 30.0;
}

// Returns true once the stamp has a size and a position; the picture exists only if neither
// measureOnly nor the trilinear case applied. On false, width and height are 0 and no image is
// held, but the position fields may still carry values from an earlier use.
bool CBrushInfo::PrepareTipStamp(const TDabContext& dab, const CBrushEngine& engine, bool mono,
                                 TTipStamp& stamp, bool measureOnly, bool useMipLevels) const {
    // Needed before reuse, since RenderStamp replaces the image pointer without deleting what it
    // held.
    stamp.Free();
    stamp.width = 0;
    stamp.height = 0;
    stamp.mono = mono;
    double size = 0.0, angle = 0.0, s = 0.0;
    const CBrushTipImage* tip = GetDabTip(dab, size, angle, s);
    if (!tip) return false;
    // A broken size or angle cannot be turned into a picture: no stamp rather than a guess.
    if (!(s > 0.0) || !std::isfinite(s) || !std::isfinite(angle)) return false;
    int level = 0;
    double l = s;
    PickStampMipLevel(s, useMipLevels, level, l);
    const CImage8* level8 = tip->levels8[level] ? tip->levels8[level] : &tip->mask;
    const CImage32* level32 = tip->levels32[level] ? tip->levels32[level] : &tip->image;
    const int lw = mono ? level8->Width() : level32->Width();
    const int lh = mono ? level8->Height() : level32->Height();
    int w = 0, h = 0;
    // Measured on the unflipped level with the level's own scale l, not s. Mirroring keeps width
    // and height, so the box also fits a flipped dab.
    GetRotatedStampSize(lw, lh, l, angle, w, h);
    if (w <= 0 || h <= 0) return false;

    GetProfiler().Start(kProfilePlace);
    const double x = dab.x - w * 0.5;
    const double y = dab.y - h * 0.5;
    // Checked before the casts to int32_t below, as converting a double that does not fit is
    // undefined.
    const bool placeable = std::fabs(x + engine.originX) < kMaxDabCoordinate &&
                           std::fabs(y + engine.originY) < kMaxDabCoordinate;  // also NaN
    if (placeable) {
        stamp.width = w;
        stamp.height = h;
        stamp.x = x;
        stamp.y = y;
        stamp.ix = static_cast<int32_t>(std::trunc(x));
        stamp.iy = static_cast<int32_t>(std::trunc(y));
        // Inverse of the placement used when compositing. With originX = 100 and ix = 20 the
        // stamp's left edge sits at work pixel 120, so work pixel 0 lies at stamp pixel -120.
        stamp.workOffsetX = -engine.originX - stamp.ix;
        stamp.workOffsetY = -engine.originY - stamp.iy;
    }
    // Stopped before the early return so that each start of this slot has its stop.
    GetProfiler().Stop(kProfilePlace);
    if (!placeable) return false;

    if (measureOnly || UsesTrilinearTip(dab, size)) return true;
    const bool aa = StrokeAntiAlias(dab);
    bool ok;
    if (mono) {
        // Declared outside the render call because src may point into it.
        CImage8 scratch;
        const CImage8* src = FlippedLevel(*level8, dab.flip, scratch);
        ok = src && RenderStamp(stamp.mono8, *src, stamp, angle, l, aa);
    } else {
        CImage32 scratch;
        const CImage32* src = FlippedLevel(*level32, dab.flip, scratch);
        ok = src && RenderStamp(stamp.colour32, *src, stamp, angle, l, aa);
    }
    if (!ok) {
        stamp.width = 0;
        stamp.height = 0;
    }
    return ok;
}

// --- Laying it down ------------------------------------------------------------------------------

void TBrushTargets::MaskStamp(TTipStamp& stamp) const {
    // No selection means no restriction, and the stamp stays unchanged.
    if (!selection) return;
    // The selection is laid over the stamp at the work offsets, so it is read in work image
    // coordinates. A stamp without an image passes through both branches untouched.
    if (stamp.mono && stamp.mono8) {
        TPaintContext8 ctx;
        ctx.op = kOpCut;
        ctx.colour = 255;
        ctx.opacity = 255;
        BltTiledToImage(ctx, *stamp.mono8, stamp.workOffsetX, stamp.workOffsetY, *selection, 0, 0,
                        selection->width, selection->height);
    } else if (!stamp.mono && stamp.colour32) {
        TPaintContext32 ctx;
        ctx.op = kOpEraseOutside;
        ctx.colour = TPixel32::FromWord(0xFF000000u);
        ctx.opacity = 255;
        BltTiledToImage(ctx, *stamp.colour32, stamp.workOffsetX, stamp.workOffsetY, *selection, 0,
                        0, selection->width, selection->height);
    }
}

void CBrushEngine::CompositeTipStamp(const TDabContext& dab, const TTipStamp& stamp,
                                     int colourJitter, int hueJitter) {
    if (!HasStampImage(stamp)) return;
    const TStrokeSettings defaults;
    const TStrokeSettings& settings = dab.settings ? *dab.settings : defaults;
    GetProfiler().Start(kProfileComposite);
    // Drawn before the depth is looked at, so the colour jitter uses up the same random number for
    // every target. A colour stamp draws none, as its pixels bring their own colours.
    const uint32_t c =
        stamp.mono ? JitteredStampColour(settings, colourJitter) : settings.foreground;
    switch (targetDepth) {
        case kTarget32:
        case kTarget64: {
            CImageTile64* work = targets.setColour[0];
            // Leaves by break rather than return, here and in the other cases, so the profiler
            // slot is stopped below.
            if (!work) break;
            uint32_t colour = c;
            // Takes its draw after the colour jitter's; swapping the two would change how a seeded
            // stroke replays.
            if (stamp.mono) JitterHue(colour, hueJitter);
            TPaintContext64 ctx;
            ctx.op = kOpNormal;
            ctx.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
            ctx.colour = TPixel64::FromWord(ToPixel64(colour));
            SetStampTexture(ctx, *this, dab);
            // The work image is shifted by the engine's origin, hence the added originX and
            // originY. The layers of the 16, 8 and 1-bit cases take the stamp at its document
            // position instead.
            BlitStamp(ctx, *work, originX + stamp.ix, originY + stamp.iy, stamp,
                      BltImage8ToTiles64Parallel, BltImage32ToTiles64Parallel);
            break;
        }
        case kTarget16: {
            if (!targets.layer16) break;
            TPaintContext16 ctx;
            ctx.op = kOpNormalKeepAlpha;
            ctx.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
            // Grey layers hold density, so the luminance is inverted: black gives 65535, white
            // gives 0. The factor 257 spreads 0..255 exactly over 0..65535.
            ctx.colour = static_cast<uint16_t>(257 * (255 - GetLuminance32(c)));
            SetStampTexture(ctx, *this, dab);
            BlitStamp(ctx, *targets.layer16, stamp.ix, stamp.iy, stamp, BltImage8ToTiles16Parallel,
                      BltImage32ToTiles16Parallel);
            break;
        }
        case kTarget8: {
            if (!targets.layer8) break;
            TPaintContext8 ctx;
            ctx.op = kOpNormalKeepAlpha;
            ctx.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
            ctx.colour = static_cast<uint8_t>(255 - GetLuminance32(c));
            SetStampTexture(ctx, *this, dab);
            BlitStamp(ctx, *targets.layer8, stamp.ix, stamp.iy, stamp, BltImage8ToTiles8Parallel,
                      BltImage32ToTiles8Parallel);
            break;
        }
        case kTarget1: {
            if (!targets.layer1) break;
            TPaintContext1 ctx;
            ctx.colour = 1;
            // Decided by the plain foreground, not the jittered colour, so jitter cannot switch
            // single dabs between adding and removing. Luminance 127 sets pixels, 128 removes
            // them, and an eraser removes them with either.
            const bool dark = GetLuminance32(settings.foreground) < 128;
            ctx.op = erase || !dark ? kOpSubKeepAlpha : kOpUnion;
            ctx.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
            SetStampTexture(ctx, *this, dab);
            BlitStamp(ctx, *targets.layer1, stamp.ix, stamp.iy, stamp, BltImage8ToTiles1,
                      BltImage32ToTiles1);
            break;
        }
        default:
            break;
    }
    GetProfiler().Stop(kProfileComposite);
}

void CBrushEngine::CompositeTipStampWc(const TDabContext& dab, const TTipStamp& stamp,
                                       const TWaterColorState& state) {
    // Only a rendered 8-bit shape is accepted, since the colour comes from the carried state. A
    // 1-bit target falls to the default case and is left as it is.
    if (!stamp.mono || !stamp.mono8) return;
    GetProfiler().Start(kProfileComposite);
    const CImage8& image = *stamp.mono8;
    switch (targetDepth) {
        case kTarget32:
        case kTarget64: {
            CImageTile64* work = targets.setColour[0];
            if (!work) break;
            TPaintContext64 ctx;
            ctx.op = kOpNormal;
            ctx.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
            // A 64-bit target takes the carried colour at full depth; a 32-bit one takes the
            // 8-bit-per-channel value widened to fit the same 64-bit work image.
            ctx.colour = TPixel64::FromWord(targetDepth == kTarget64
                                                ? GetWaterColorPixel64(state)
                                                : Pixel32To64(GetWaterColorPixel32(state)));
            SetStampTexture(ctx, *this, dab);
            BltImage8ToTiles64(ctx, *work, originX + stamp.ix, originY + stamp.iy, image, 0, 0,
                               stamp.width, stamp.height);
            break;
        }
        case kTarget16: {
            if (!targets.layer16) break;
            // The carried grey by coverage; a plain store would write the stamp's coverage
            // itself over its whole box.
            TPaintContext16 ctx;
            ctx.op = erase ? kOpSubKeepAlpha : kOpNormalKeepAlpha;
            ctx.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
            ctx.colour = GetWaterColorPixel16(state);
            SetStampTexture(ctx, *this, dab);
            BltImage8ToTiles16(ctx, *targets.layer16, stamp.ix, stamp.iy, image, 0, 0, stamp.width,
                               stamp.height);
            break;
        }
        case kTarget8: {
            if (!targets.layer8) break;
            TPaintContext8 ctx;
            ctx.op = erase ? kOpSubKeepAlpha : kOpNormalKeepAlpha;
            ctx.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
            ctx.colour = GetWaterColorPixel8(state);
            SetStampTexture(ctx, *this, dab);
            BltImage8ToTiles8(ctx, *targets.layer8, stamp.ix, stamp.iy, image, 0, 0, stamp.width,
                              stamp.height);
            break;
        }
        default:
            break;
    }
    GetProfiler().Stop(kProfileComposite);
}

void CBrushEngine::CompositeTipStampMix(const TDabContext& dab, const TTipStamp& stamp) {
    if (!stamp.mono || !stamp.mono8) return;
    const int a = originX + stamp.ix;
    const int b = originY + stamp.iy;
    // Half the average side, and at least 1 so that a tiny stamp still samples something. A 40 x
    // 40 stamp gives 20, and so does a 60 x 20 one.
    const int g = std::max(1, (stamp.width + stamp.height) / 4);
    const int cx = a + stamp.width / 2;
    const int cy = b + stamp.height / 2;
    const TRect box(a, b, stamp.width, stamp.height);
    const CImage8& image = *stamp.mono8;
    const uint16_t opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
    if (targetDepth == kTarget32 || targetDepth == kTarget64) {
        CImageTile64* work = targets.setColour[0];
        if (!work) return;
        // Has to come before SampleDisc, which reads the work image: the box's layer tiles must be
        // taken over first for the mean to include them.
        if (targetDepth == kTarget64)
            TakeLayerTiles64(box);
        else
            TakeLayerTiles32(box);
        GetProfiler().Start(kProfileMixSample);
        const uint64_t mean = SampleDisc(*work, cx, cy, g);
        GetProfiler().Stop(kProfileMixSample);
        // The top 16 bits are the alpha. A fully transparent mean has no colour to spread, so the
        // dab is skipped. The grey branch has no such exit, because a density of 0 is a value like
        // any other there.
        if ((mean >> 48) == 0) return;
        TPaintContext64 ctx;
        ctx.op = protectAlpha ? kOpBrushOverKeepAlpha : kOpBrushOver;
        ctx.opacity = opacity;
        ctx.colour = TPixel64::FromWord(mean);
        SetStampTexture(ctx, *this, dab);
        BltImage8ToTiles64Parallel(ctx, *work, a, b, image, 0, 0, stamp.width, stamp.height);
        GetProfiler().Count(kProfileBlit);
    } else if (targetDepth == kTarget8 || targetDepth == kTarget16) {
        // Both grey depths are mixed in the same 16-bit work image, which is why the opacity is
        // scaled to 65535 even for an 8-bit layer.
        CImageTile16* work = targets.setDensity[0];
        if (!work) return;
        if (targetDepth == kTarget16)
            TakeLayerTiles16(box);
        else
            TakeLayerTiles8(box);
        GetProfiler().Start(kProfileMixSample);
        const uint16_t mean = SampleDisc(*work, cx, cy, g);
        GetProfiler().Stop(kProfileMixSample);
        TPaintContext16 ctx;
        ctx.op = kOpBrushOver;
        ctx.opacity = opacity;
        ctx.colour = mean;
        SetStampTexture(ctx, *this, dab);
        BltImage8ToTiles16Parallel(ctx, *work, a, b, image, 0, 0, stamp.width, stamp.height);
        GetProfiler().Count(kProfileBlit);
    }
}

}  // namespace neet
