// Painters of the kinds that stamp a tip image instead of a disc (bitmap, scatter and their
// water-colour and mixing forms) and of the offset copy, which copies the layer's own pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "brush/engine/brush_engine.h"
#include "brush/engine/dab_stamp.h"
#include "brush/engine/painter_helpers.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "brush/raster/round_dab.h"
#include "image/raster/dab.h"

namespace neet {

namespace {

// Option slots of the stamping kinds.
constexpr int kBitmapColourise = 4;
constexpr int kBitmapColourJitter = 5;
constexpr int kBitmapHueJitter = 6;
// Slot numbers have meaning only within one kind: 4 and 5 are ease and refill here, but colourise
// and colour jitter for the plain bitmap kind above. An entry point must pass the slots of its own
// kind.
constexpr int kBitmapWcEase = 4;
constexpr int kBitmapWcRefill = 5;
constexpr int kScatterColourise = 6;
constexpr int kScatterColourJitter = 7;
constexpr int kScatterHueJitter = 8;
constexpr int kScatterWcEase = 6;
constexpr int kScatterWcRefill = 7;

bool IsColourDepth(int depth) {
    return depth == kTarget32 || depth == kTarget64;
}

// Depths the water-colour and mixing stamps have an image for.
bool IsGreyOrColourDepth(int depth) {
    // Relies on the depth constants being ordered. A 16-bit layer passes too, although
    // PickUpWaterColor has no case for it and leaves the carried colour alone.
    return depth >= kTarget8 && depth <= kTarget64;
}

// Prepares the dab's stamp, grows the dab's rectangle by its box and cuts it by the selection.
bool PrepareMaskedStamp(CBrushEngine& engine, const CBrushInfo& brush, TDabContext& dab, bool mono,
                        TTipStamp& stamp) {
    // On false nothing has been added to the dab's rectangle and the callers return at once,
    // without reaching Free. On true the caller composites the stamp and then frees it. The box is
    // added before the selection cuts the stamp, so the rectangle covers the stamp as it was
    // prepared.
    if (!brush.PrepareTipStamp(dab, engine, mono, stamp, false, StrokeAntiAlias(dab))) return false;
    dab.rect.Union(stamp.Box());
    engine.targets.MaskStamp(stamp);
    return true;
}

void PaintStamp(CBrushEngine& engine, TDabContext& dab, bool& drew, int colourise, int colourJitter,
                int hueJitter) {
    const CBrushInfo* brush = DabBrush(dab);
    if (!brush || engine.targetDepth < kTarget1 || engine.targetDepth > kTarget64) return;
    TTipStamp stamp;
    // A colourise option above zero asks for a mono stamp; zero or less asks for one that is not
    // mono.
    if (!PrepareMaskedStamp(engine, *brush, dab, BrushOption(*brush, colourise) > 0, stamp)) return;
    engine.CompositeTipStamp(dab, stamp, BrushOption(*brush, colourJitter),
                             BrushOption(*brush, hueJitter));
    drew = true;
    stamp.Free();
}

// The water-colour pick-up of the plain water-colour kind: four samples at d = r / k from the
// centre move the carried colour. 16-bit layers keep the colour they started with.
void PickUpWaterColor(const CBrushEngine& engine, const TDabContext& dab, TWaterColorState& state,
                      double ease, double refill) {
    // A factor of zero or less falls back to 1.5. With radius 30 that gives d = 20, so the samples
    // are the corners of a square 40 pixels wide, about 28 pixels from the centre.
    const double k = engine.softRadiusFactor > 0.0 ? engine.softRadiusFactor : 1.5;
    const double d = dab.radius / k;
    auto px = [](double v) {
        // Clamped before the cast, because converting a double outside the int range is undefined.
        // NaN and infinities become 0.
        return std::isfinite(v) ? static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9))) : 0;
    };
    const int l = px(dab.x - d), r = px(dab.x + d), t = px(dab.y - d), b = px(dab.y + d);
    // Read in pairs, the two arrays give the corners (l,t), (r,t), (r,b) and (l,b).
    const int xs[4] = {l, r, r, l};
    const int ys[4] = {t, t, b, b};
    switch (engine.targetDepth) {
        case kTarget64: {
            uint64_t samples[4];
            for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor64(xs[i], ys[i]);
            UpdateWaterColor64(state, samples, ease, refill, 0.0);
            break;
        }
        case kTarget32: {
            uint32_t samples[4];
            for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor32(xs[i], ys[i]);
            UpdateWaterColor32(state, samples, ease, refill, 0.0);
            break;
        }
        case kTarget8: {
            uint8_t samples[4];
            for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor8(xs[i], ys[i]);
            UpdateWaterColor8(state, samples, ease, refill, 0.0);
            break;
        }
        default:
            break;
    }
}

void PaintStampWc(CBrushEngine& engine, TDabContext& dab, bool& drew, int easeSlot,
                  int refillSlot) {
    const CBrushInfo* brush = DabBrush(dab);
    if (!brush || !IsGreyOrColourDepth(engine.targetDepth)) return;
    // The carried colour is kept per symmetry copy, so one copy does not pick up paint on behalf
    // of another.
    TWaterColorState* state = engine.GetWaterColorState(dab.copyIndex);
    if (!state) return;
    // The options are percentages held to 0..100, so ease ends at 0.2 at most and refill at 0.15.
    // A setting of 50 gives 0.1 and 0.075.
    const double ease = std::clamp(BrushOption(*brush, easeSlot), 0, 100) / 100.0 * 0.2;
    const double refill = std::clamp(BrushOption(*brush, refillSlot), 0, 100) / 100.0 * 0.15;
    TTipStamp stamp;
    // Prepared before the pick-up, so a dab without a stamp leaves the carried colour as it was.
    // The pick-up in turn comes before compositing, so the samples do not contain this dab's own
    // paint.
    if (!brush->PrepareTipStamp(dab, engine, true, stamp, false, StrokeAntiAlias(dab))) return;
    PickUpWaterColor(engine, dab, *state, ease, refill);
    dab.rect.Union(stamp.Box());
    engine.targets.MaskStamp(stamp);
    engine.CompositeTipStampWc(dab, stamp, *state);
    drew = true;
    stamp.Free();
}

}  // namespace

void PaintDabBitmap(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    PaintStamp(engine, dab, drew, kBitmapColourise, kBitmapColourJitter, kBitmapHueJitter);
}

void PaintDabScatter(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    PaintStamp(engine, dab, drew, kScatterColourise, kScatterColourJitter, kScatterHueJitter);
}

void PaintDabBitmapWc(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    PaintStampWc(engine, dab, drew, kBitmapWcEase, kBitmapWcRefill);
}

void PaintDabScatterWc(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    PaintStampWc(engine, dab, drew, kScatterWcEase, kScatterWcRefill);
}

void PaintDabScatterMix(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = DabBrush(dab);
    const int depth = engine.targetDepth;
    if (!brush || !IsGreyOrColourDepth(depth)) return;
    // The copy grids start afresh once per stroke, not per symmetry copy: a later copy would
    // otherwise have the first one's tiles taken again over its paint.
    if (dab.first != 0 && dab.copyIndex == 0) {
        // The size comes from the image that matches the depth: colour for 32 and 64 bits, density
        // for the others. If that image is absent both stay 0 and the grids are resized to
        // nothing.
        int w = 0, h = 0;
        if (IsColourDepth(depth) && engine.targets.setColour[0]) {
            w = engine.targets.setColour[0]->width;
            h = engine.targets.setColour[0]->height;
        } else if (!IsColourDepth(depth) && engine.targets.setDensity[0]) {
            w = engine.targets.setDensity[0]->width;
            h = engine.targets.setDensity[0]->height;
        }
        engine.layerCopyGrid.Resize(w, h, 128, true);
        engine.setCopyGrids[0].Resize(w, h, 128, true);
    }
    TTipStamp stamp;
    if (!PrepareMaskedStamp(engine, *brush, dab, true, stamp)) return;
    engine.CompositeTipStampMix(dab, stamp);
    drew = true;
    stamp.Free();
}

void PaintDabCopy(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = DabBrush(dab);
    const int depth = engine.targetDepth;
    if (!brush || (depth != kTarget1 && depth != kTarget8 && depth != kTarget32)) return;
    auto inRange = [](double v) { return std::isfinite(v) && std::fabs(v) < kMaxDabCoordinate; };
    // The radius tests are written as negated comparisons so that a NaN radius returns here as
    // well. A radius of exactly 0 goes on.
    if (!inRange(dab.x + engine.originX) || !inRange(dab.y + engine.originY) ||
        !(dab.radius >= 0.0) || !(dab.radius < kMaxDabRadius))
        return;
    DabRectGrow(dab);
    const CBrushParam& first = brush->GetParam(0);
    const bool soft = !first.tips.empty() && first.tips[0].uSoftEdge != 0;
    const bool dither = brush->options.dabFlag != 0;
    const bool aa = StrokeAntiAlias(dab);
    // A 32-bit layer gets no pixels moved in this branch: the dab only lays coverage into the
    // 8-bit density image, and the copy offsets are not read. The 8- and 1-bit layers copy
    // directly, with the offsets.
    if (depth == kTarget32) {
        CImageTile8* density = engine.targets.density8;
        if (!density) return;
        TDabStyle8 style;
        style.colour = 255;
        style.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
        style.antiAlias = aa;
        style.supersample = dab.quality;
        style.stepX = dab.xSteps;
        style.stepY = dab.ySteps;
        style.falloff = soft;
        style.falloffPower = 1.0;
        style.dither = dither;
        style.maxMode = false;
        TDabTarget where;
        where.mask = engine.targets.selection;
        TCircle c;
        // The density image is addressed in work pixels, so the origin is added to the centre
        // here.
        c.x = dab.x + engine.originX;
        c.y = dab.y + engine.originY;
        c.r = dab.radius;
        RenderDab8(style, *density, c, where);
    } else {
        TRoundDab8 d;
        d.colour = 0;
        d.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
        d.antiAlias = aa;
        d.supersample = 4;
        d.stepX = 1;
        d.stepY = 1;
        d.copyWrite = true;
        d.falloff = soft;
        d.falloffKind = 0;
        d.falloffPower = 1.0;
        d.dither = dither;
        d.maxMode = false;
        TCircle c;
        c.x = dab.x;
        c.y = dab.y;
        c.r = dab.radius;
        TDabMask mask;
        mask.mask = engine.targets.selection;
        // The circle stays in layer pixels in this branch, so the origin travels with the mask
        // instead, to find the matching selection pixel.
        mask.dx = engine.originX;
        mask.dy = engine.originY;
        if (depth == kTarget8) {
            if (!engine.targets.layer8) return;
            d.DrawCopy8(*engine.targets.layer8, c, mask, first.copyOffsetX, first.copyOffsetY);
        } else {
            if (!engine.targets.layer1) return;
            d.DrawCopy1(*engine.targets.layer1, c, mask, first.copyOffsetX, first.copyOffsetY);
        }
    }
    drew = true;
}

}  // namespace neet
