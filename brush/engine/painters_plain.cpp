// Painters of the brush kinds whose mark is a disc: pen, air, water colour, erase, dot, the two
// edge kinds, blur, finger, mix, pattern and liquify. Most put coverage into a work image and
// leave the colour to the compositing; every one grows the dab's rectangle first.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/pixel_value.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painter_helpers.h"
#include "brush/engine/painters.h"
#include "brush/engine/stroke_restore.h"
#include "brush/model/brush_info.h"
#include "brush/model/color_jitter.h"
#include "brush/raster/round_dab.h"
#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/raster/dab.h"
#include "image/raster/disc_sample.h"

namespace neet {

namespace {

// Slot numbers handed to the profiler: the first is counted once for each pen dab that reaches a
// drawing depth, the second brackets the disc sampling in PaintDabMix with Start and Stop.
constexpr int kProfilePenDabs = 33;
constexpr int kProfileMixSample = 19;
// The smudge never takes more than this of the picked-up pixels, so no dab replaces them outright.
constexpr int kFingerMaxOpacity = 250;

// Positions a painter can turn into pixel indices: finite and inside the renderers' range, with
// the previous position too (the smudge kinds read from there).
bool IsPaintable(const CBrushEngine& engine, const TDabContext& dab) {
    // The work origin is added before the test because the sum is what later gets cast to int, as
    // in PaintDots and PaintDabMix, and casting a double outside the int range is undefined. NaN
    // and infinity fail here as well. A radius of exactly 0 passes, a negative one does not.
    auto inRange = [](double v) { return std::isfinite(v) && std::fabs(v) < kMaxDabCoordinate; };
    return inRange(dab.x + engine.originX) && inRange(dab.y + engine.originY) &&
           inRange(dab.previousX + engine.originX) && inRange(dab.previousY + engine.originY) &&
           std::isfinite(dab.radius) && dab.radius >= 0.0 && dab.radius < kMaxDabRadius;
}

// The common entry: nothing for a dab without a brush or with unusable numbers, else the
// rectangle grown. The stroke settings may be missing in tests of single dabs.
const CBrushInfo* BeginDab(const CBrushEngine& engine, TDabContext& dab) {
    // The checks come before DabRectGrow, so a rejected dab leaves its rectangle untouched and the
    // painter returns without setting drew. The painters test the target depth only after this
    // call, so a depth they don't handle has already grown the rectangle although nothing is
    // drawn. A dab at x = 10 with radius 3 grows it from 5, 10 pixels wide.
    const CBrushInfo* brush = DabBrush(dab);
    if (!brush || !IsPaintable(engine, dab)) return nullptr;
    DabRectGrow(dab);
    return brush;
}

bool BrushDither(const CBrushInfo& brush) {
    return brush.options.dabFlag != 0;
}

// A set without tips counts as hard; the emptiness test also has to come first, because it guards
// the access to tips[0].
bool FirstTipSoft(const CBrushInfo& brush) {
    const CBrushParam& set = brush.GetParam(0);
    return !set.tips.empty() && set.tips[0].uSoftEdge != 0;
}

// Dab positions are in layer pixels and the work images are shifted by the origin, so with originX
// = 64 a dab at 10.5 is drawn at 74.5. GrowByWorkRect and PaintAir1 subtract the same origin to
// come back. Code that draws straight into a layer must not use this circle.
TCircle WorkCircle(const CBrushEngine& engine, const TDabContext& dab) {
    TCircle c;
    c.x = dab.x + engine.originX;
    c.y = dab.y + engine.originY;
    c.r = dab.radius;
    return c;
}

// The selection mask, with set 0's texture when the kind takes it.
TDabMaskTexture MaskTexture(const CBrushEngine& engine, const CBrushInfo& brush, bool texture) {
    // The mask is only borrowed from the engine's targets and can be null when there is no
    // selection. Mode 1 and strength 255 are what stays in the record when the texture is not
    // asked for or is switched off; otherwise the mode is held to 0 to 2 and the offsets are those
    // of set 0.
    TDabMaskTexture extra;
    extra.mask = engine.targets.selection;
    extra.textureMode = 1;
    extra.textureStrength = 255;
    if (texture) {
        const CBrushParam& set = brush.GetParam(0);
        if (set.GetTextureEnabled()) {
            extra.texture = set.GetTextureImage(false);
            extra.textureMode = std::clamp(set.GetTextureOp(), 0, 2);
            extra.textureStrength = set.GetTextureEffect255();
            extra.textureX = engine.textureOffsetX[0];
            extra.textureY = engine.textureOffsetY[0];
        }
    }
    return extra;
}

// The record defaults every disc starts from; the callers set what their kind changes.
template <class Dab>
void InitDab(Dab& d, bool antiAlias, int grid, int stepX, int stepY) {
    // This has to run before the caller's own settings, since it overwrites falloff, dither,
    // maxMode and the rest. It sets neither colour nor opacity, nor the pick-up, displacement and
    // keepAlpha fields, so each painter fills in those it needs afterwards.
    d.linearLight = false;
    d.antiAlias = antiAlias;
    d.softEdge = 0;
    d.supersample = grid;
    d.stepX = stepX;
    d.stepY = stepY;
    d.copyWrite = true;
    d.noShortcut = false;
    d.falloff = false;
    d.falloffKind = 0;
    d.falloffPower = 1.0;
    d.perPixel = false;
    d.dither = false;
    d.maxMode = false;
}

template <class Dab>
void InitDabGrid(Dab& d, bool antiAlias, const TDabContext& dab) {
    // Takes the sampling grid and the steps from the dab, where the other kinds pass InitDab a
    // fixed grid of 3 or 5 with steps of 1.
    InitDab(d, antiAlias, dab.quality, dab.xSteps, dab.ySteps);
}

// The 16-bit density disc of the pen, air and erase kinds into the set-0 density image, into
// the engine's batch while it gathers.
void DrawDensity16(CBrushEngine& engine, const TRoundDab16& d, const TCircle& c,
                   const TDabMaskTexture& extra) {
    // A missing image is passed over silently and the caller isn't told, so the painters still
    // report drew in that case. The stats are needed by the renderer's signature and dropped here.
    CImageTile16* target = engine.targets.setDensity[0];
    if (!target) return;
    TRoundDabStats stats;
    DrawRoundDab16(d, *target, c, extra, stats, engine.dabBatch.get());
}

// The target is a parameter because the 8-bit kinds draw into different images: density8 for pen
// and blur, edge1 and edge2 for the edge kinds. Each may be null on its own and is then skipped.
void DrawDensity8(CBrushEngine& engine, CImageTile8* target, const TRoundDab8& d, const TCircle& c,
                  const TDabMaskTexture& extra) {
    if (!target) return;
    TRoundDabStats stats;
    DrawRoundDab8(d, *target, c, extra, stats, engine.dabBatch.get());
}

// Rectangle of work pixels moved into target pixels and unioned into the dab's rectangle.
void GrowByWorkRect(const CBrushEngine& engine, TDabContext& dab, const TRect& work) {
    dab.rect.Union(work.Translated(-engine.originX, -engine.originY));
}

// --- 1-bit air -------------------------------------------------------------------------------

// The airbrush on a 1-bit layer builds its coverage up in the set-0 density image like every
// other depth; the layer is then rebuilt over the dab from its backup with that coverage
// dithered in, so redrawing a stroke gives the same bits instead of piling dabs onto the layer.
template <bool Bit>
void DitherDensityInto1(CBrushEngine& engine, const TRect& layerRect) {
    // Both images are dereferenced unchecked: PaintAir1 has tested them and clipped layerRect to
    // the layer. The loop runs in layer pixels, and only the density lookup adds the origin.
    CImageTile1& layer = *engine.targets.layer1;
    const CImageTile16& density = *engine.targets.setDensity[0];
    const int ox = engine.originX;
    const int oy = engine.originY;
    for (int y = layerRect.y; y < layerRect.Bottom(); ++y) {
        for (int x = layerRect.x; x < layerRect.Right(); ++x) {
            // The shift brings 16-bit density down to 0 to 255, so 0x8000 becomes 128 and sets the
            // pixel wherever the noise is 128 or less. The d > 0 test keeps uncovered pixels out
            // even where the noise is 0. Pixels that fail keep what the backup restored. The noise
            // depends on the layer position alone, which makes the pattern repeatable from dab to
            // dab.
            const int d = density.GetPixel(x + ox, y + oy) >> 8;
            if (d > 0 && d >= DabNoise(x, y)) layer.SetPixel(x, y, Bit ? 1 : 0);
        }
    }
}

void PaintAir1(CBrushEngine& engine, const CBrushInfo& brush, TDabContext& dab) {
    CImageTile1* layer = engine.targets.layer1;
    CImageTile16* density = engine.targets.setDensity[0];
    // Both images are needed: the density carries the stroke's coverage from dab to dab and the
    // layer is derived from it. Without either one, nothing is changed.
    if (!layer || !density) return;
    TRoundDab16 d;
    InitDab(d, true, 5, 1, 1);
    d.colour = 65535;
    d.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
    d.falloff = true;
    const TDabMaskTexture extra = MaskTexture(engine, brush, false);
    const TCircle c = WorkCircle(engine, dab);
    TRoundDabStats stats;
    // Drawn without the engine's batch, because DitherDensityInto1 reads the density image just
    // below and has to find this dab in it.
    DrawRoundDab16(d, *density, c, extra, stats);
    TRect box = CircleBounds(c).Translated(-engine.originX, -engine.originY);
    box = TRect::Intersect(box, TRect(0, 0, layer->width, layer->height));
    if (box.w <= 0 || box.h <= 0) return;
    // The backup goes in before the dithering, over the same box. In the other order it would wipe
    // out the bits just set; without it, bits from the previous dabs would stay whatever the
    // present density says.
    if (engine.targets.backup1) SyncRect(*layer, *engine.targets.backup1, box);
    // The covered pixels become 1 only when the stroke is not erasing, has settings and its
    // foreground is dark. Erasing, a light colour or missing settings all write 0 instead.
    const bool set = !engine.erase && dab.settings && IsDarkColor(dab.settings->foreground);
    if (set)
        DitherDensityInto1<true>(engine, box);
    else
        DitherDensityInto1<false>(engine, box);
}

// --- Dot -------------------------------------------------------------------------------------

// The dot's square: (size + 1) pixels each way with fractional first and last rows and columns.
void PaintDots(CBrushEngine& engine, const CBrushInfo& brush, TDabContext& dab) {
    CImageTile8* target = engine.targets.density8;
    if (!target) return;
    // Held so that the square's far corner stays inside the int range of pixel positions.
    const int s = std::clamp(brush.options.dotSize, 0, 1 << 20);
    double X = engine.originX + dab.x;
    double Y = engine.originY + dab.y;
    const bool snap = dab.copyCount == 1;
    if (snap) {
        // With a single copy the centre is put on a grid of 1/17 pixel plus half a step. For
        // dotSize 2 and X = 10.3, 175/17 + 1/34 gives about 10.3235; less 1 that is 9.3235, and
        // the fraction 0.3235 * 17 = 5.5 truncates to 5/17. With an even size the half step keeps
        // that second truncation in the middle of a step, away from rounding errors.
        X = std::trunc(17.0 * X) / 17.0 + 1.0 / 34.0;
        Y = std::trunc(17.0 * Y) / 17.0 + 1.0 / 34.0;
    }
    X -= s / 2.0;
    Y -= s / 2.0;
    const double fx0 = std::floor(X);
    const double fy0 = std::floor(Y);
    double fx = X - fx0;
    double fy = Y - fy0;
    if (snap) {
        fx = std::trunc(17.0 * fx) / 17.0;
        fy = std::trunc(17.0 * fy) / 17.0;
    }
    const int x0 = static_cast<int>(fx0);
    const int y0 = static_cast<int>(fy0);
    const int x1 = x0 + s;
    const int y1 = y0 + s;
    // BeginDab grew the rectangle by the dab's radius, but the square's size comes from dotSize,
    // so its real extent is added here. It is s + 1 wide because x1 and y1 are themselves part of
    // the square.
    GrowByWorkRect(engine, dab, TRect(x0, y0, s + 1, s + 1));

    const CImageTile8* mask = engine.targets.selection;
    // Only the loop limits are clipped. The weights below still compare with x0 and x1, so a
    // square cut off by the image border keeps full weight at the cut instead of getting a
    // fractional edge there.
    const int cx0 = std::max(x0, 0);
    const int cy0 = std::max(y0, 0);
    const int cx1 = std::min(x1, target->width - 1);
    const int cy1 = std::min(y1, target->height - 1);
    for (int y = cy0; y <= cy1; ++y) {
        // The first row or column gets what the fraction leaves over and the last gets the
        // fraction, so the weights add up to the size. With s = 3 and fx = 0.25 the four columns
        // weigh 0.75, 1, 1 and 0.25, in all 3.
        const double wy = y == y1 ? fy : y == y0 ? 1.0 - fy : 1.0;
        for (int x = cx0; x <= cx1; ++x) {
            const double wx = x == x1 ? fx : x == x0 ? 1.0 - fx : 1.0;
            int c = static_cast<int>(wx * wy * 256.0);
            if (mask) {
                // Scales c by mask / 255 without a division. Full coverage 256 under mask 255
                // gives p = 65281, then (65281 + 255) >> 8 = 256, so a full mask changes nothing,
                // and mask 0 gives 0. Because c can be 256, it is held to 255 before it is stored.
                const int p = c * mask->GetPixel(x, y) + 1;
                c = (p + (p >> 8)) >> 8;
            }
            target->MaxPixel(x, y, static_cast<uint8_t>(std::min(c, 255)), 255);
        }
    }
}

// --- Water colour ----------------------------------------------------------------------------

struct TWcCorners {
    // The same index in x and y names one corner, in the order top left, top right, bottom right,
    // bottom left.
    int x[4];
    int y[4];
};

// The four corners of the pick-up square, d = r / k away from the centre.
TWcCorners WaterColorCorners(const CBrushEngine& engine, const TDabContext& dab) {
    // A factor that is not positive falls back to 1.5, which also avoids a division by zero. With
    // k = 1.5 a dab of radius 15 at (100, 50) picks up at x = 90 and 110 and y = 40 and 60. These
    // are layer pixels without the origin, as the PickWaterColor methods expect.
    const double k = engine.softRadiusFactor > 0.0 ? engine.softRadiusFactor : 1.5;
    const double d = dab.radius / k;
    auto px = [](double v) { return static_cast<int>(std::trunc(v)); };
    const int l = px(dab.x - d), r = px(dab.x + d), t = px(dab.y - d), b = px(dab.y + d);
    return TWcCorners{{l, r, r, l}, {t, t, b, b}};
}

void PaintWaterColor64(CBrushEngine& engine, const CBrushInfo& brush, TDabContext& dab,
                       TWaterColorState& state, double ease, double refill, bool to64) {
    CImageTile64* target = engine.targets.setColour[0];
    // Leaving before the pick-up means the carried ink in state does not advance for a dab that
    // can't be drawn.
    if (!target) return;
    const TWcCorners k = WaterColorCorners(engine, dab);
    uint64_t colour;
    if (to64) {
        uint64_t samples[4];
        // The pick-up must come before the drawing: PickWaterColor64 and PickWaterColor32 blend in
        // the same work image this dab goes into, so in the other order the dab would pick up its
        // own paint.
        for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor64(k.x[i], k.y[i]);
        UpdateWaterColor64(state, samples, ease, refill, 0.0);
        colour = GetWaterColorPixel64(state);
    } else {
        // For a 32-bit layer the ink is picked up and carried at 8 bits a channel and widened only
        // at the end, because the work image is 64-bit for both depths.
        uint32_t samples[4];
        for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor32(k.x[i], k.y[i]);
        UpdateWaterColor32(state, samples, ease, refill, 0.0);
        colour = Pixel32To64(GetWaterColorPixel32(state));
    }
    TRoundDab64 d;
    InitDab(d, StrokeAntiAlias(dab), 5, 1, 1);
    d.colour = colour;
    d.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
    d.falloff = FirstTipSoft(brush);
    d.dither = BrushDither(brush);
    TRoundDabStats stats;
    DrawRoundDab64(d, *target, WorkCircle(engine, dab), MaskTexture(engine, brush, true), stats);
}

// 8- and 16-bit layers take the carried ink straight into the layer image.
template <class Dab, class Tile, class Sample>
void PaintWaterColorGrey(CBrushEngine& engine, const CBrushInfo& brush, TDabContext& dab,
                         Tile* layer, Sample value, int opacity) {
    if (!layer) return;
    Dab d;
    InitDab(d, StrokeAntiAlias(dab), 5, 1, 1);
    // The layer itself is the target here, so there is no later step to turn paint into erasing;
    // an erasing stroke paints the value 0 directly.
    d.colour = engine.erase ? Sample(0) : value;
    d.opacity = static_cast<decltype(d.opacity)>(opacity);
    d.falloff = FirstTipSoft(brush);
    d.dither = BrushDither(brush);
    // The circle stays in layer pixels. WorkCircle would add the origin and put the dab in the
    // wrong place, because this painter writes to the layer and not to a work image.
    TCircle c;
    c.x = dab.x;
    c.y = dab.y;
    c.r = dab.radius;
    TDabMaskTexture extra = MaskTexture(engine, brush, true);
    // The selection lies on the document's grid and the layer on its own: the dab's part of it
    // is moved onto the layer's grid first.
    CImageTile8 shifted;
    // With originX = 64, layer pixel 10 has to read selection pixel 74. Only the dab's bounding
    // box is copied, as the disc looks at nothing beyond it. The shifted image is declared outside
    // this block because extra.mask points to it until the disc is drawn. If it can't be
    // allocated, the dab is left out rather than painted without its selection.
    if (extra.mask && (engine.originX != 0 || engine.originY != 0)) {
        extra.mask = &shifted;
        const TRect box = CircleBounds(c);
        if (!shifted.Resize(layer->width, layer->height)) return;
        shifted.BltCopy(box.x, box.y, *engine.targets.selection, box.x + engine.originX,
                        box.y + engine.originY, box.w, box.h);
    }
    TRoundDabStats stats;
    // The choice is made at compile time, so the branch whose renderer doesn't take this Dab and
    // Tile type is never instantiated.
    if constexpr (sizeof(Sample) == 2)
        DrawRoundDab16(d, *layer, c, extra, stats);
    else
        DrawRoundDab8(d, *layer, c, extra, stats);
}

// --- Finger and mix ------------------------------------------------------------------------

// The layer-copy grids start afresh with the stroke's first dab (once, not per symmetry copy,
// so a later copy does not make the first one's tiles be taken again over its paint).
template <class Image>
void ResetCopyGrids(CBrushEngine& engine, const Image& work) {
    engine.layerCopyGrid.Resize(work.width, work.height, 128, true);
    engine.setCopyGrids[0].Resize(work.width, work.height, 128, true);
}

bool IsStrokeStart(const TDabContext& dab) {
    return dab.first != 0 && dab.copyIndex == 0;
}

// The 1 x 1 rectangle at (x, y) inflated by trunc(r + 2), moved into work coordinates.
TRect SmudgeRect(const CBrushEngine& engine, double x, double y, double r) {
    // For x = 20.7, r = 5.5 and no origin, n is 7 and the rectangle covers pixels 13 to 27. The
    // position is cut to a whole pixel before the origin is added, the same way PaintDabFinger
    // works out sourceX and sourceY.
    const int n = static_cast<int>(r + 2.0);
    TRect rect(static_cast<int>(x) + engine.originX, static_cast<int>(y) + engine.originY, 1, 1);
    rect.Inflate(n, n);
    return rect;
}

// Maps option 0 from 0 to 100 onto a falloff power of 1.0 to 3.0, so 50 gives 2.0.
double FingerPower(const CBrushInfo& brush) {
    return 1.0 + 2.0 * std::clamp(BrushOption(brush, 0), 0, 100) / 100.0;
}

// Whether every pixel of the smudge disc c would pick up its own value: the source position
// (sourceX, sourceY) lies at the disc's own pixel (the pen moved less than a pixel) and the disc's
// pixels inside the work image all lie in the held source rectangle. Such a dab changes nothing.
bool PicksUpItself(const TCircle& c, int sourceX, int sourceY, const TRect& source, int width,
                   int height) {
    // Both positions are compared as whole work pixels: a move from 10.2 to 10.8 gives 10 twice
    // and counts as standing still. A disc entirely outside the image has no pixel to change and
    // also gives true. The containment test is needed because the pick-up reads 0 outside the
    // source rectangle, which would change a pixel there even without movement.
    if (sourceX != static_cast<int64_t>(c.x) || sourceY != static_cast<int64_t>(c.y)) return false;
    TRect box = CircleBounds(c);
    if (!ClipRect(width, height, box) || box.w <= 0 || box.h <= 0) return true;
    TRect held = source;
    if (!ClipRect(width, height, held)) return false;
    return box.x >= held.x && box.y >= held.y && box.Right() <= held.Right() &&
           box.Bottom() <= held.Bottom();
}

}  // namespace

// --- Pick-up -------------------------------------------------------------------------------------

uint8_t CBrushEngine::PickWaterColor8(int x, int y) const {
    // Reading the layer alone is enough for this depth and for 16 bits: PaintWaterColorGrey draws
    // into the layer, so the stroke's earlier dabs are already in it. The 32- and 64-bit versions
    // have to add them from the work image.
    return targets.layer8 ? targets.layer8->GetPixel(x, y) : 0;
}

uint16_t CBrushEngine::PickWaterColor16(int x, int y) const {
    return targets.layer16 ? targets.layer16->GetPixel(x, y) : 0;
}

uint32_t CBrushEngine::PickWaterColor32(int x, int y) const {
    if (!targets.layer32) return 0;
    // Outside the layer the pick-up is empty, even if the work image holds paint at that place.
    if (x < 0 || y < 0 || x >= targets.layer32->width || y >= targets.layer32->height) return 0;
    TPixel32 p = TPixel32::FromWord(targets.layer32->GetPixel(x, y));
    // The stroke's earlier dabs are still in the work image and not in the layer, so they are
    // blended over the layer pixel at full strength. The brush then picks up the colour as it
    // appears. Only the work image lookup adds the origin.
    if (targets.setColour[0]) {
        const uint64_t paint = targets.setColour[0]->GetPixel(x + originX, y + originY);
        BlendLayerNormal32(p, TPixel32::FromWord(Pixel64To32(paint)), 255);
    }
    return p.ToWord();
}

uint64_t CBrushEngine::PickWaterColor64(int x, int y) const {
    if (!targets.layer64) return 0;
    if (x < 0 || y < 0 || x >= targets.layer64->width || y >= targets.layer64->height) return 0;
    TPixel64 p = TPixel64::FromWord(targets.layer64->GetPixel(x, y));
    // The same composite as in PickWaterColor32, kept at 16 bits a channel, so full strength is
    // 65535 and the paint needs no narrowing.
    if (targets.setColour[0]) {
        const uint64_t paint = targets.setColour[0]->GetPixel(x + originX, y + originY);
        BlendLayerNormal64(p, TPixel64::FromWord(paint), 65535);
    }
    return p.ToWord();
}

// --- Painters ------------------------------------------------------------------------------------

void PaintDabPen(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    // A 1-bit layer can't hold partial coverage, so edge smoothing is off there whatever the
    // stroke settings say.
    const bool aa = StrokeAntiAlias(dab) && engine.targetDepth != kTarget1;
    const TCircle c = WorkCircle(engine, dab);
    const TDabMaskTexture extra = MaskTexture(engine, *brush, true);
    switch (engine.targetDepth) {
        case kTarget16:
        case kTarget64: {
            TRoundDab16 d;
            InitDabGrid(d, aa, dab);
            d.colour = 65535;
            // The pen's disc takes its strength from dab.flow, where the other kinds in these
            // painters use dab.opacity.
            d.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.flow));
            d.dither = BrushDither(*brush);
            // Overlapping dabs keep the greater coverage instead of adding up, so close spacing
            // doesn't darken the stroke. The 8-bit case below needs the same setting.
            d.maxMode = true;
            DrawDensity16(engine, d, c, extra);
            break;
        }
        case kTarget1:
        case kTarget8:
        case kTarget32: {
            TRoundDab8 d;
            InitDabGrid(d, aa, dab);
            d.colour = 255;
            d.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.flow));
            d.dither = BrushDither(*brush);
            d.maxMode = true;
            DrawDensity8(engine, engine.targets.density8, d, c, extra);
            break;
        }
        default:
            return;
    }
    GetProfiler().Count(kProfilePenDabs);
    drew = true;
}

void PaintDabAir(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    switch (engine.targetDepth) {
        case kTarget8:
        case kTarget16:
        case kTarget32:
        case kTarget64: {
            TRoundDab16 d;
            InitDab(d, StrokeAntiAlias(dab), 5, 1, 1);
            d.colour = 65535;
            d.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
            // maxMode stays off, unlike for the pen, so overlapping dabs build up. That is also
            // why even 8- and 32-bit layers use the 16-bit density image: many faint dabs would
            // lose their small steps in 8 bits.
            d.falloff = true;
            d.dither = BrushDither(*brush);
            DrawDensity16(engine, d, WorkCircle(engine, dab), MaskTexture(engine, *brush, true));
            break;
        }
        case kTarget1:
            PaintAir1(engine, *brush, dab);
            break;
        default:
            return;
    }
    drew = true;
}

void PaintDabWaterColor(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    // The range test relies on the depth constants rising from kTarget1 to kTarget64. It also lets
    // the last else below take 8 bits for granted.
    if (depth < kTarget8 || depth > kTarget64) return;
    // The carried ink is kept for each copy index, so the copies of a symmetric stroke don't mix
    // their colours.
    TWaterColorState* state = engine.GetWaterColorState(dab.copyIndex);
    if (!state) return;
    // Option 0 gives an ease of 0 to 0.2 and option 1 a refill of 0 to 0.15; 50 in both gives 0.1
    // and 0.075.
    const double ease = std::clamp(BrushOption(*brush, 0), 0, 100) / 100.0 * 0.2;
    const double refill = std::clamp(BrushOption(*brush, 1), 0, 100) / 100.0 * 0.15;
    if (depth == kTarget32 || depth == kTarget64) {
        PaintWaterColor64(engine, *brush, dab, *state, ease, refill, depth == kTarget64);
    } else {
        const TWcCorners k = WaterColorCorners(engine, dab);
        if (depth == kTarget16) {
            uint16_t samples[4];
            // All four corners are read before the layer is painted, since the disc goes into the
            // very image they are read from.
            for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor16(k.x[i], k.y[i]);
            UpdateWaterColor16(*state, samples, ease, refill, 0.0);
            PaintWaterColorGrey<TRoundDab16>(engine, *brush, dab, engine.targets.layer16,
                                             GetWaterColorPixel16(*state),
                                             ScaleOpacity<65535>(dab.opacity));
        } else {
            uint8_t samples[4];
            for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor8(k.x[i], k.y[i]);
            UpdateWaterColor8(*state, samples, ease, refill, 0.0);
            PaintWaterColorGrey<TRoundDab8>(engine, *brush, dab, engine.targets.layer8,
                                            GetWaterColorPixel8(*state),
                                            ScaleOpacity<255>(dab.opacity));
        }
    }
    drew = true;
}

void PaintDabErase(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    if (depth < kTarget1 || depth > kTarget64) return;
    const bool soft = FirstTipSoft(*brush);
    const bool aa = StrokeAntiAlias(dab) && depth != kTarget1;
    TRoundDab16 d;
    InitDabGrid(d, aa, dab);
    d.colour = 65535;
    d.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
    d.falloff = soft;
    // Soft erasing builds up; a hard eraser keeps the single-dab value where dabs overlap.
    d.maxMode = !soft;
    const TCircle c = WorkCircle(engine, dab);
    // Dithered erasing on 1-, 8- and 32-bit layers goes through DrawDab16 with the selection
    // alone: set 0's texture is not applied and the disc is drawn at once, not through the batch.
    // The other cases take the texture and may be batched.
    const bool plainDither = BrushDither(*brush) && depth != kTarget16 && depth != kTarget64;
    if (plainDither) {
        d.dither = true;
        CImageTile16* target = engine.targets.setDensity[0];
        if (target) {
            TDabTarget where;
            where.mask = engine.targets.selection;
            DrawDab16(d, *target, c, where);
        }
    } else {
        d.dither = BrushDither(*brush);
        DrawDensity16(engine, d, c, MaskTexture(engine, *brush, true));
    }
    drew = true;
}

void PaintDabDot(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    if (depth != kTarget1 && depth != kTarget8 && depth != kTarget32 && depth != kTarget64) return;
    PaintDots(engine, *brush, dab);
    drew = true;
}

namespace {

// Both edge kinds: the outer disc into the first edge image, the inner one (when there is one)
// into the second; the compositing paints the ring between them.
void PaintEdges(CBrushEngine& engine, const CBrushInfo& brush, TDabContext& dab, double inner) {
    TRoundDab8 d;
    InitDabGrid(d, StrokeAntiAlias(dab), dab);
    d.colour = 255;
    d.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
    d.dither = BrushDither(brush);
    // Keeping the maximum makes each edge image the union of its discs, so the ring follows the
    // outline of the whole stroke instead of appearing around each dab.
    d.maxMode = true;
    const TDabMaskTexture extra = MaskTexture(engine, brush, false);
    TCircle c = WorkCircle(engine, dab);
    DrawDensity8(engine, engine.targets.edge1, d, c, extra);
    // An inner radius of 0 leaves the second image untouched, so the dab counts as solid ring.
    // Otherwise the same record is used again and only the radius changes.
    if (inner != 0.0) {
        c.r = inner;
        DrawDensity8(engine, engine.targets.edge2, d, c, extra);
    }
}

}  // namespace

void PaintDabEdge(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    if (engine.targetDepth < kTarget1 || engine.targetDepth > kTarget64) return;
    // The width is a percentage of the radius: radius 50 with option 20 gives an inner radius of
    // 40. The limit of 80 keeps at least a fifth of the radius inside the ring.
    const int w = std::clamp(BrushOption(*brush, 0), 5, 80);
    PaintEdges(engine, *brush, dab, dab.radius * (1.0 - w / 100.0));
    drew = true;
}

void PaintDabEdge2(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    if (engine.targetDepth < kTarget1 || engine.targetDepth > kTarget64) return;
    // Here the width is in pixels: radius 30 with option 8 gives an inner radius of 22. Radius 5
    // with the same option is held at 0, and PaintEdges then draws the outer disc alone.
    const int w = std::clamp(BrushOption(*brush, 0), 1, 100);
    PaintEdges(engine, *brush, dab, std::max(0.0, dab.radius - w));
    drew = true;
}

void PaintDabBlur(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    if (depth != kTarget8 && depth != kTarget32 && depth != kTarget64) return;
    TRoundDab8 d;
    InitDab(d, StrokeAntiAlias(dab), 3, 1, 1);
    d.colour = 255;
    d.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
    d.falloff = true;
    DrawDensity8(engine, engine.targets.density8, d, WorkCircle(engine, dab),
                 MaskTexture(engine, *brush, false));
    drew = true;
}

void PaintDabFinger(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    // Full opacity scales to 255, is held to 250 and becomes 64000 in the 16-bit range of the
    // disc, short of the full 65535.
    const int opacity = std::min(ScaleOpacity<255>(dab.opacity), kFingerMaxOpacity) * 256;
    const TRect source = SmudgeRect(engine, dab.previousX, dab.previousY, dab.radius);
    // The tiles under the new disc are taken too: a tile painted before it is taken would be
    // overwritten by the layer's pixels when it is.
    TRect taken = source;
    taken.Union(SmudgeRect(engine, dab.x, dab.y, dab.radius));
    const int sourceX = static_cast<int>(dab.previousX) + engine.originX;
    const int sourceY = static_cast<int>(dab.previousY) + engine.originY;
    const TCircle c = WorkCircle(engine, dab);
    if (depth == kTarget32 || depth == kTarget64) {
        CImageTile64* work = engine.targets.setColour[0];
        if (!work) return;
        // The grids must be reset before the tiles are taken, or tiles marked by the previous
        // stroke would be treated as already held and this stroke would smudge old pixels.
        if (IsStrokeStart(dab)) ResetCopyGrids(engine, *work);
        if (depth == kTarget64)
            engine.TakeLayerTiles64(taken);
        else
            engine.TakeLayerTiles32(taken);
        // The test comes after the tiles are taken, so the work image holds the layer's pixels
        // here even when the dab itself changes nothing.
        if (PicksUpItself(c, sourceX, sourceY, source, work->width, work->height)) {
            drew = true;
            return;
        }
        // The source as it stands before this dab, held plainly in storage kept from dab to
        // dab; past the source rectangle it reads 0.
        TPickupSource picked;
        // The disc writes into the image it reads from, so without a separate source it would pick
        // up pixels it has already smudged.
        MakePickupSource(*work, source, engine.smudgeSource, picked);
        TRoundDab64 d;
        InitDab(d, StrokeAntiAlias(dab), 3, 1, 1);
        d.colour = 0;
        d.opacity = static_cast<uint16_t>(opacity);
        d.falloff = true;
        d.falloffPower = FingerPower(*brush);
        // The colour 0 set above is not what gets painted; the pixels come from picked, which must
        // live until the disc is drawn. pickupDx and pickupDy receive the source position in work
        // pixels, not the distance moved.
        d.pickupPlain = &picked;
        d.pickupDx = sourceX;
        d.pickupDy = sourceY;
        d.pickupKeepAlpha = engine.protectAlpha != 0;
        TRoundDabStats stats;
        DrawRoundDab64(d, *work, c, MaskTexture(engine, *brush, false), stats);
        drew = true;
    } else if (depth == kTarget8 || depth == kTarget16) {
        CImageTile16* work = engine.targets.setDensity[0];
        if (!work) return;
        if (IsStrokeStart(dab)) ResetCopyGrids(engine, *work);
        if (depth == kTarget16)
            engine.TakeLayerTiles16(taken);
        else
            engine.TakeLayerTiles8(taken);
        CImageTile16 copy;
        // Only the source rectangle is copied, although the image has the full size so that work
        // coordinates fit both. If the memory can't be had, the dab smudges nothing but still
        // counts as drawn.
        if (copy.Resize(work->width, work->height)) {
            copy.CopyRect(*work, &source);
            TRoundDab16 d;
            InitDab(d, StrokeAntiAlias(dab), 3, 1, 1);
            d.colour = 0;
            d.opacity = static_cast<uint16_t>(opacity);
            d.falloff = true;
            d.falloffPower = FingerPower(*brush);
            TDabMask mask;
            mask.mask = engine.targets.selection;
            d.DrawSmudge(*work, c, mask, &copy, sourceX, sourceY);
        }
        drew = true;
    }
}

void PaintDabMix(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    if (depth < kTarget8 || depth > kTarget64) return;
    const TRect rect = SmudgeRect(engine, dab.x, dab.y, dab.radius);
    const double k = engine.softRadiusFactor > 0.0 ? engine.softRadiusFactor : 1.5;
    // The sampling radius is rounded to the nearest pixel and is at least 1: radius 10 with factor
    // 1.5 gives 6.67 + 0.5, cut to 7. The limit of 1e9 keeps the cast inside int when a tiny
    // factor makes the quotient huge.
    const int g = std::max(1, static_cast<int>(std::min(dab.radius / k + 0.5, 1e9)));
    const int cx = static_cast<int>(dab.x + engine.originX);
    const int cy = static_cast<int>(dab.y + engine.originY);
    const TCircle c = WorkCircle(engine, dab);
    const bool soft = FirstTipSoft(*brush);
    const int opacity = ScaleOpacity<65535>(dab.opacity);
    if (depth == kTarget32 || depth == kTarget64) {
        CImageTile64* work = engine.targets.setColour[0];
        if (!work) return;
        if (IsStrokeStart(dab)) ResetCopyGrids(engine, *work);
        if (depth == kTarget64)
            engine.TakeLayerTiles64(rect);
        else
            engine.TakeLayerTiles32(rect);
        GetProfiler().Start(kProfileMixSample);
        // The mean is read from the work image after the layer's tiles are in it and before this
        // dab is drawn, so it contains the layer and the earlier dabs but not the dab itself.
        const uint64_t mean = SampleDisc(*work, cx, cy, g);
        GetProfiler().Stop(kProfileMixSample);
        // When the top 16 bits of the mean are 0 there is nothing to spread, and the disc is
        // skipped; drew is set all the same.
        if ((mean >> 48) != 0) {
            TRoundDab64 d;
            InitDab(d, StrokeAntiAlias(dab), 3, 1, 1);
            d.colour = mean;
            d.opacity = static_cast<uint16_t>(opacity);
            d.falloff = soft;
            d.noShortcut = engine.protectAlpha != 0;
            // A locked alpha stays as it was: the work image replaces the layer afterwards.
            d.keepAlpha = engine.protectAlpha != 0;
            d.perPixel = true;
            TRoundDabStats stats;
            DrawRoundDab64(d, *work, c, MaskTexture(engine, *brush, false), stats);
        }
    } else {
        CImageTile16* work = engine.targets.setDensity[0];
        if (!work) return;
        if (IsStrokeStart(dab)) ResetCopyGrids(engine, *work);
        if (depth == kTarget16)
            engine.TakeLayerTiles16(rect);
        else
            engine.TakeLayerTiles8(rect);
        GetProfiler().Start(kProfileMixSample);
        const uint16_t mean = SampleDisc(*work, cx, cy, g);
        GetProfiler().Stop(kProfileMixSample);
        // A mean of 0 draws nothing, so mixing over an empty area does not pull the pixels around
        // it down to 0.
        if (mean != 0) {
            TRoundDab16 d;
            InitDab(d, StrokeAntiAlias(dab), 3, 1, 1);
            d.colour = mean;
            d.opacity = static_cast<uint16_t>(opacity);
            d.falloff = soft;
            TDabTarget where;
            where.mask = engine.targets.selection;
            DrawDab16(d, *work, c, where);
        }
    }
    drew = true;
}

void PaintDabPattern(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    const int depth = engine.targetDepth;
    if (depth != kTarget1 && depth != kTarget8 && depth != kTarget32) return;
    CImageTile8* target = engine.targets.density8;
    if (target) {
        TRoundDab8 d;
        InitDabGrid(d, StrokeAntiAlias(dab), dab);
        d.colour = 255;
        d.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.opacity));
        d.falloff = FirstTipSoft(*brush);
        d.dither = BrushDither(*brush);
        // Overlapping dabs keep the greater coverage, as with the pen. The disc takes the
        // selection but no texture, and is drawn directly instead of through the batch.
        d.maxMode = true;
        TDabTarget where;
        where.mask = engine.targets.selection;
        DrawDab8(d, *target, WorkCircle(engine, dab), where);
    }
    drew = true;
}

void PaintDabLiquify(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = BeginDab(engine, dab);
    if (!brush) return;
    CImageTile64* liquify = engine.targets.liquify64;
    // The liquify image takes the place of a depth test: the painter works at whatever target
    // depth as long as that image exists, and otherwise returns without setting drew.
    if (!liquify) return;
    const TCircle c = WorkCircle(engine, dab);
    const TRect box = CircleBounds(c);
    CImageTile64 copy;
    if (box.w > 0 && box.h > 0 && copy.Resize(liquify->width, liquify->height)) {
        // The disc reads the displacements from before this dab while it writes new ones, so it
        // needs its own copy. The dab's bounding box is all that is copied.
        copy.CopyRect(*liquify, &box);
        TRoundDab64 d;
        InitDab(d, StrokeAntiAlias(dab), 5, 1, 1);
        d.colour = 0xFFFF000000000000ull;
        d.opacity = static_cast<uint16_t>(ScaleOpacity<65535>(dab.opacity));
        d.falloff = true;
        d.dither = BrushDither(*brush);
        d.displacement = &copy;
        d.liquifyKind = brush->options.liquify.mode;
        d.liquifyStrength = std::clamp(brush->options.liquify.amount, 0, 100);
        // The movement since the previous position, in pixels: from (10, 20) to (13, 18) it is (3,
        // -2). The origin would cancel out, so it is left off, and a dab that has not moved gives
        // (0, 0).
        d.directionX = dab.x - dab.previousX;
        d.directionY = dab.y - dab.previousY;
        TRoundDabStats stats;
        DrawRoundDab64(d, *liquify, c, MaskTexture(engine, *brush, true), stats);
    }
    drew = true;
}

}  // namespace neet
