// The roller: a strip of the brush's tip images laid along the stroke like paint from a roller.
// Each dab maps the strip onto the ribbon between the last two centres, moving along the strip by
// as far as the pen went, so the tips unroll one after another at the size of the dab.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "brush/engine/brush_engine.h"
#include "brush/engine/painter_helpers.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/model/tip_image.h"
#include "brush/raster/quad_tip.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/dab.h"
#include "image/transform/quad.h"

namespace neet {

namespace {

// The running position counts tips; past this the tip index would leave the int range.
constexpr double kMaxStripPosition = 1e9;

// Tint keys live above the tip-choice keys, so a tip's hue jitter is not its choice's twin.
constexpr uint64_t kTintKeyBase = uint64_t(1) << 32;

bool NeedsColouring(const CBrushInfo& brush) {
    return brush.AppliesForeColor() || BrushOption(brush, 1) != 0 || BrushOption(brush, 2) != 0;
}

bool IsPaintable(const CBrushEngine& engine, const TDabContext& dab) {
    auto inRange = [](double v) { return std::isfinite(v) && std::fabs(v) < kMaxDabCoordinate; };
    return inRange(dab.x + engine.originX) && inRange(dab.y + engine.originY) &&
           std::isfinite(dab.radius) && dab.radius > 0.0 && dab.radius < kMaxDabRadius;
}

// What one dab lays: the strip's geometry and the tips' choice.
struct TRollerStrip {
    const CBrushInfo* brush = nullptr;
    int first = 0;  // tip index of the strip's first tip
    int last = 0;   // the cache's last tip index
    uint32_t seed = 0;
    double wanted = 0.0;  // the dab's diameter, the size the tips are shown at
    bool levels = true;
    int tipWidth = 0;  // the first tip's level size: the strip's step and height
    int tipHeight = 0;
    int width = 0;
    bool clearAfterFirst = false;  // draw once, last tip reached: only that tip is shown
};

// The first tip's level size, or false when the cache has no tip for the position.
bool MeasureStrip(TRollerStrip& s, int count) {
    double scale = 1.0;
    const CBrushTipImage* tip = PickRollerTip(s.first, s.last, *s.brush, s.seed, scale);
    if (!tip) return false;
    const CImage8* level = PickTipLevel8(*tip, s.wanted, s.levels);
    s.tipWidth = level->Width();
    s.tipHeight = level->Height();
    if (s.tipWidth <= 0 || s.tipHeight <= 0) return false;
    s.width = count > 1 ? 2 * std::max(s.tipWidth, s.tipHeight) : s.tipWidth;
    return true;
}

template <class Image>
bool PrepareStrip(Image& strip, const TRollerStrip& s) {
    const int h = s.tipHeight + 2;
    if (!strip.Resize(s.width, h) || strip.Width() != s.width || strip.Height() != h) return false;
    Fill(strip, 0);
    return true;
}

// Colour strip for 32- and 64-bit layers: the tips side by side on row 1, tinted when the brush
// colours them.
bool BuildColourStrip(CImage32& strip, const TRollerStrip& s, const TStrokeSettings& settings) {
    if (!PrepareStrip(strip, s)) return false;
    const bool colouring = NeedsColouring(*s.brush);
    CImage32 tinted;
    for (int x = 0, i = s.first; x < s.width; x += s.tipWidth, ++i) {
        double scale = 1.0;
        const CBrushTipImage* tip = PickRollerTip(i, s.last, *s.brush, s.seed, scale);
        if (!tip) continue;
        const CImage32* level = PickTipLevel32(*tip, s.wanted, s.levels);
        if (colouring) {
            CopyFrom(tinted, *level);
            if (tinted.Width() != level->Width() || tinted.Height() != level->Height()) continue;
            TintRollerImage(tinted, *s.brush, settings.foreground, settings.background,
                            kTintKeyBase + static_cast<uint32_t>(i), s.seed);
            Paste(strip, x, 1, tinted);
        } else {
            Paste(strip, x, 1, *level);
        }
    }
    if (s.clearAfterFirst && s.width > s.tipWidth)
        FillRect(strip, s.tipWidth, 0, s.width - s.tipWidth, strip.Height(), 0u);
    return true;
}

// Coverage strip for 1-, 8- and 16-bit layers, from the tips' ink masks.
bool BuildMonoStrip(CImage8& strip, const TRollerStrip& s) {
    if (!PrepareStrip(strip, s)) return false;
    for (int x = 0, i = s.first; x < s.width; x += s.tipWidth, ++i) {
        double scale = 1.0;
        const CBrushTipImage* tip = PickRollerTip(i, s.last, *s.brush, s.seed, scale);
        if (tip) Paste(strip, x, 1, *PickTipLevel8(*tip, s.wanted, s.levels));
    }
    if (s.clearAfterFirst && s.width > s.tipWidth)
        FillRect(strip, s.tipWidth, 0, s.width - s.tipWidth, strip.Height(), uint8_t(0));
    return true;
}

}  // namespace

void PaintDabRoller(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    const CBrushInfo* brush = dab.input ? dab.input->GetBrush() : nullptr;
    if (!brush || !IsPaintable(engine, dab)) return;
    const CBrushParam& set = brush->GetParam(0);
    const int count = set.tipCache ? set.CountTipImages() : 0;
    if (count <= 0) return;
    TCopyStrokeState* state = engine.GetCopyState(dab.set, dab.copyIndex);
    if (!state) return;

    // 1. The ribbon between the older two of the last three centres.
    CPolygon ribbon;
    double advance = 0.0;
    if (!BuildRibbonQuad(*state, dab.x + engine.originX, dab.y + engine.originY, dab.radius, ribbon,
                         advance))
        return;
    TRect box;
    RectFromPoints(box, ribbon.points, -engine.originX, -engine.originY);
    dab.rect.Union(box);

    // 2. Draw once stops when the strip has run out.
    const bool once = BrushOption(*brush, 3) >= 1;
    if (!std::isfinite(state->position) || state->position < 0.0) state->position = 0.0;
    const double before = state->position;
    if (once && before >= count) return;
    if (!(before < kMaxStripPosition)) return;

    TRollerStrip s;
    s.brush = brush;
    s.first = static_cast<int>(before);
    s.last = count - 1;
    s.seed = static_cast<uint32_t>(engine.startTime);
    s.wanted = 2.0 * dab.radius;
    s.levels = !dab.settings || dab.settings->antiAlias != 0;
    if (!MeasureStrip(s, count)) return;
    s.clearAfterFirst = once && count > 1 && s.first >= count - 1;

    // 3. Along the strip by as many tip widths as the pen went.
    const double w = s.tipWidth, h = s.tipHeight;
    const double step = h / w * advance;
    state->position = before + step;

    // 4. The strip mapped onto the ribbon: u along the travel, v across it.
    const double uTrail = w * (before - std::trunc(before));
    const double uLead = uTrail + w * step;
    const double vTop = dab.flip ? h + 2 : 0.0;
    const double vBottom = dab.flip ? 0.0 : h + 2;
    TQuadPoints quad;
    const TPoint2* c = ribbon.points.data();
    quad.AddPoint(c[0].x, c[0].y, uTrail, vTop);
    quad.AddPoint(c[1].x, c[1].y, uLead, vTop);
    quad.AddPoint(c[2].x, c[2].y, uLead, vBottom);
    quad.AddPoint(c[3].x, c[3].y, uTrail, vBottom);

    CQuadPlotter plotter;
    plotter.colour = 0xFF000000u;
    plotter.quality = s.levels ? 1 : 0;
    plotter.wrap = !(once && count == 1);
    plotter.maxWrite = false;
    const double flow = std::isfinite(dab.flow) ? std::clamp(dab.flow, 0.0, 1.0) : 0.0;
    plotter.opacity = static_cast<int>(flow * 255.0);

    const TBrushTargets& t = engine.targets;
    static const TStrokeSettings kDefaultSettings;
    const TStrokeSettings& settings = dab.settings ? *dab.settings : kDefaultSettings;
    switch (engine.targetDepth) {
        case kTarget64:
        case kTarget32: {
            CImageTile64* dst64 = engine.targetDepth == kTarget64 ? t.setColour[0] : nullptr;
            CImageTile32* dst32 = engine.targetDepth == kTarget32 ? t.colour32 : nullptr;
            if (!dst64 && !dst32) return;
            CImage32 strip;
            if (!BuildColourStrip(strip, s, settings)) return;
            if (dst64)
                FillQuadTip64(plotter, *dst64, strip, t.selection, quad);
            else
                FillQuadTip32(plotter, *dst32, strip, t.selection, quad);
            break;
        }
        case kTarget16:
        case kTarget8:
        case kTarget1: {
            CImageTile16* dst16 = engine.targetDepth == kTarget16 ? t.setDensity[0] : nullptr;
            CImageTile8* dst8 = engine.targetDepth != kTarget16 ? t.density8 : nullptr;
            if (!dst16 && !dst8) return;
            CImage8 strip;
            if (!BuildMonoStrip(strip, s)) return;
            if (dst16)
                FillQuadTip16(plotter, *dst16, strip, t.selection, quad);
            else
                FillQuadTip8(plotter, *dst8, strip, t.selection, quad);
            break;
        }
        default:
            return;
    }
    drew = true;
}

}  // namespace neet
