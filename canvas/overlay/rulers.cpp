// Ruler strips: tick layout in centimetres, inches and pixels, and their drawing.
#include "canvas/overlay/rulers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/geometry/rect.h"
#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "image/qt/text_renderer.h"
#include "image/raster/line.h"

namespace neet {

namespace {

// More ticks than the largest document has millimetres at 1 dpi; only absurd input reaches it.
constexpr double kMaxTickCount = double(1 << 21);

// The negated test sends NaN, zero and negative counts to 0. The cap comes before the cast, so a
// huge or infinite count cannot overflow int. In a rotated view a count of 100 becomes 150.
int TickCount(double count, bool rotated) {
    if (rotated) count *= 1.5;
    if (!(count > 0)) return 0;
    return int(std::min(count, kMaxTickCount));
}

// The strip position of tick k, or false when it lies outside the strip.
bool TickPosition(double k, double step, const TRulerAxis& axis, int& pos) {
    // NaN fails the range test, which also runs before the cast to int. With step 4.5 and origin
    // 10, tick 3 lands at 23.5 and takes position 23. A position equal to stripLength still
    // passes.
    const double p = std::floor(k * step + axis.origin);
    if (!(p >= 0 && p <= axis.stripLength)) return false;
    pos = int(p);
    return true;
}

// Lays out tenths of a centimetre or inch, j being the number of tenths from the origin. The
// document's length sets how many there are and the zoom how far apart they stand: 2540 pixels at
// 254 dpi are 10 inches, so j runs from 0 to 100. Without a positive dpi both count and step stay
// 0, which leaves just the origin's tick.
void LayoutPhysical(const TRulerAxis& axis, std::vector<TRulerTick>& ticks) {
    const bool resolved = axis.dpi > 0;
    const double perUnit =
        axis.unit == kRulerInch ? InchesToPixels(1, axis.dpi) : CmToPixels(1, axis.dpi);
    const double u = resolved ? perUnit * axis.zoom : 0.0;
    double count = 0;
    if (resolved) {
        const double tenths = double(axis.documentLength) * 10;
        count =
            axis.unit == kRulerInch ? SafeDivide(tenths, axis.dpi) : PixelsToCm(tenths, axis.dpi);
    }
    const int n = TickCount(std::trunc(count), axis.rotated);
    const int gap = ScaleUI(20);
    const int minTickGap = ScaleUI(4);
    // u is the screen length of one whole unit. If ScaleUI returns its argument, a unit of 15
    // pixels gets numbers but no tenths, and the 20 pixel gap lets a number through at 0, 30, 60
    // and so on, at every second unit.
    const bool numbered = u >= ScaleUI(12);
    const bool everyTenth = u >= ScaleUI(50);
    const int t = std::max(1, ScaleUI(1));
    const int passes = axis.rotated ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // Both start far below any strip position, so the first visible tick and label pass their
        // gap tests, and 64 bits keep the subtraction from overflowing. They restart with each
        // pass because the second one walks the other way from the origin.
        int64_t lastTick = -9999999;
        int64_t lastLabel = -9999999;
        for (int j = 0; j <= n; ++j) {
            double k = pass == 0 ? j : -double(j);
            if (axis.reversed) k = -k;
            int pos = 0;
            if (!TickPosition(k, u / 10, axis, pos)) continue;
            TRulerTick tick;
            tick.pos = pos;
            tick.length = j % 10 == 0 ? ScaleUI(15) : j % 5 == 0 ? ScaleUI(8) : ScaleUI(4);
            tick.width = j % 100 == 0 ? 2 * t : t;
            // The order of these tests matters: every tenth whole unit ignores the crowding test,
            // the next line drops fractions when units are short, and the origin comes last so
            // that nothing above can remove it.
            bool drawTick = j % 100 == 0 || std::llabs(pos - lastTick) > minTickGap;
            if (!everyTenth && j % 10 != 0) drawTick = false;
            if (j == 0) drawTick = true;
            const bool label =
                j % 10 == 0 && (j == 0 || std::llabs(pos - lastLabel) > gap) && numbered;
            if (!drawTick && !label) continue;
            tick.tick = drawTick;
            if (label) {
                tick.text = std::to_wstring(j / 10);
                tick.bold = j == 0;
                lastLabel = pos;
            }
            if (drawTick) lastTick = pos;
            ticks.push_back(tick);
        }
    }
}

// Walks the document pixels and thins the ticks by the room a label needs. A labelWidth of 28 asks
// for 35 screen pixels: at zoom 4 the ones are too close, but the tens stand 40 apart and are
// drawn. At zoom 0.5 the tens are 5 apart and drop out, leaving the hundreds at 50.
void LayoutPixels(const TRulerAxis& axis, std::vector<TRulerTick>& ticks) {
    const int gap = ScaleUI(30);
    const double spacing = std::isfinite(axis.labelWidth) ? axis.labelWidth * 1.25 : 0.0;
    const int fit = TruncToInt(spacing);
    const bool ones = fit <= axis.zoom;
    const bool tens = fit <= axis.zoom * 10;
    const bool hundreds = fit <= axis.zoom * 100;
    const int n = TickCount(double(axis.documentLength), axis.rotated);
    const int t = std::max(1, ScaleUI(1));
    const int passes = axis.rotated ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int64_t lastLabel = -99999;
        for (int j = 0; j <= n; ++j) {
            double k = pass == 0 ? j : -double(j);
            if (axis.reversed) k = -k;
            int pos = 0;
            if (!TickPosition(k, axis.zoom, axis, pos)) continue;
            // Tens and hundreds start as drawn and are taken out again when too dense. The
            // thousands and the origin are put back last, so they survive however small the zoom
            // is.
            bool drawn = j % 10 == 0 || ones;
            if (j % 10 == 0 && j % 100 != 0 && !tens) drawn = false;
            if (j % 100 == 0 && !hundreds) drawn = false;
            if (j == 0 || j % 1000 == 0) drawn = true;
            if (!drawn) continue;
            TRulerTick tick;
            tick.pos = pos;
            tick.length = j % 100 == 0 ? ScaleUI(15) : j % 10 == 0 ? ScaleUI(8) : ScaleUI(4);
            tick.width = j % 1000 == 0 || (ones && j % 10 == 0) ? 2 * t : t;
            // The gap counts from the last number written, not from the last tick. When single
            // pixels show, numbers are held to multiples of 5; at zoom 40 each tick would
            // otherwise clear the 30 pixel gap and carry one.
            if (std::llabs(pos - lastLabel) > gap && !(ones && j % 5 != 0)) {
                tick.text = std::to_wstring(j);
                tick.bold = j == 0;
                lastLabel = pos;
            }
            ticks.push_back(tick);
        }
    }
}

// The outline of (x, y, w, h) with each pixel painted once at the opacity.
void BlendOutline(CImage32& image, int x, int y, int w, int h, uint32_t colour, int opacity) {
    if (w <= 0 || h <= 0) return;
    HLineBlend(image, x, x + w - 1, y, colour, opacity);
    if (h > 1) HLineBlend(image, x, x + w - 1, y + h - 1, colour, opacity);
    // The sides leave out the first and last rows, which the horizontal lines have already
    // covered; a corner blended twice would come out stronger than the rest at partial opacity.
    if (h > 2) {
        VLineBlend(image, x, y + 1, y + h - 2, colour, opacity);
        if (w > 1) VLineBlend(image, x + w - 1, y + 1, y + h - 2, colour, opacity);
    }
}

}  // namespace

int RulerTopHeight() {
    return ScaleUI(20);
}

int RulerLeftWidth() {
    return ScaleUI(35);
}

std::vector<TRulerTick> LayoutRulerTicks(const TRulerAxis& axis) {
    std::vector<TRulerTick> ticks;
    if (!std::isfinite(axis.origin) || !std::isfinite(axis.zoom) || !(axis.zoom > 0)) return ticks;
    if (axis.unit == kRulerPixel)
        LayoutPixels(axis, ticks);
    else
        LayoutPhysical(axis, ticks);
    return ticks;
}

TRulerColours RulerColours(bool darkInterface, bool flippedTopStrip) {
    if (flippedTopStrip) return {0xff202020u, 0xffe0e0e0u};
    if (darkInterface) return {0xff404040u, 0xffe0e0e0u};
    return {0xffffffffu, 0xff000000u};
}

uint32_t RulerMarkerColour(bool darkInterface, bool flipped) {
    return darkInterface || flipped ? 0xffe0e0e0u : 0xffff0000u;
}

CTextRenderer RulerLabelFont(bool bold) {
    CTextRenderer font;
    font.SetSize(ScaleUI(12));
    font.SetBold(bold);
    return font;
}

void ResizeRulers(CMangaViewPainter& painter, int width, int height) {
    if (width < 1 || height < 1) return;
    // A strip of a new size is shown by every overlay pass before the next full update draws
    // it: plain background until then, never the allocator's leftovers.
    const bool dark = IsDarkTheme();
    const auto size = [](CImage32& strip, int w, int h, uint32_t background) {
        if (strip.Width() == w && strip.Height() == h) return;
        if (strip.Resize(w, h)) Fill(strip, background);
    };
    const bool flipped = painter.GetOwner() && painter.GetOwner()->GetParam() &&
                         painter.GetOwner()->GetParam()->IsFlippedX();
    const uint32_t top = RulerColours(dark, flipped).background;
    const uint32_t left = RulerColours(dark, false).background;
    size(painter.HorizontalRuler(), width, RulerTopHeight(), top);
    size(painter.HorizontalRulerWithCursor(), width, RulerTopHeight(), top);
    size(painter.VerticalRuler(), RulerLeftWidth(), height, left);
    size(painter.VerticalRulerWithCursor(), RulerLeftWidth(), height, left);
}

void DrawRulerStrip(CMangaViewPainter& painter, CImage32& strip, bool horizontal,
                    const std::vector<TRulerTick>& ticks, const TRulerColours& colours) {
    // Screen-image strips keep their pixels outside the plain block, so only the size tells.
    if (strip.Width() < 1 || strip.Height() < 1) return;
    Fill(strip, colours.background);
    const int w = strip.Width();
    const int h = strip.Height();
    const int inset = ScaleUI(2);
    if (horizontal) {
        DrawLineClipped32(strip, 0, h - 1, w - 1, h - 1, colours.ink, 255);
        DrawLineClipped32(strip, 0, h - 2, w - 1, h - 2, colours.ink, 255);
    } else {
        DrawLineClipped32(strip, w - 1, 0, w - 1, h - 1, colours.ink, 255);
        DrawLineClipped32(strip, w - 2, 0, w - 2, h - 1, colours.ink, 255);
    }
    // Ticks grow from the same edge as the base lines: in a top strip 20 high, a tick of length 15
    // covers rows 4 to 19.
    for (const TRulerTick& tick : ticks) {
        if (tick.tick) {
            if (horizontal)
                VLineThick(strip, tick.pos, (h - 1) - tick.length, h - 1, tick.width, true,
                           colours.ink, 255);
            else
                HLineThick(strip, (w - 1) - tick.length, w - 1, tick.pos, tick.width, true,
                           colours.ink, 255);
        }
        if (tick.text.empty()) continue;
        const CTextRenderer font = RulerLabelFont(tick.bold);
        if (horizontal)
            painter.DrawLabel(strip, font, tick.pos + inset, inset, colours.ink, tick.text);
        else
            painter.DrawLabel(strip, font, inset, tick.pos + inset, colours.ink, tick.text);
    }
}

void DrawRulers(CMangaViewPainter& painter) {
    CMangaView* view = painter.GetOwner();
    if (!view || !view->GetEngine() || !view->GetParam()) return;
    const CMangaEngine& doc = *view->GetEngine();
    const CMangaViewParam& param = *view->GetParam();
    const bool dark = IsDarkTheme();
    const bool flipped = param.IsFlippedX();

    TRect measured;
    // No target image is passed; the call is made for the extent it leaves in measured, which
    // becomes the label width that LayoutPixels plans for.
    RulerLabelFont(false).DrawChars(nullptr, L"9999", 0, 0, measured, false);
    double ox = 0, oy = 0;
    view->DocumentToScreen(0, 0, ox, oy);

    TRulerAxis axis;
    const int unit = view->Settings().rulerUnit;
    axis.unit = unit == kRulerInch || unit == kRulerPixel ? unit : kRulerCm;
    axis.zoom = param.GetZoom();
    axis.dpi = doc.GetDpi();
    axis.rotated = param.GetAngle() != 0.0;
    axis.labelWidth = measured.w > 0 ? measured.w : ScaleUI(28);

    // Both strips share one axis: the unit, zoom, dpi, rotation and label width set above stay,
    // and each call replaces the rest before laying out. The left strip passes false for reversed,
    // so the flipped colours go to the top strip alone.
    auto drawStrip = [&](CImage32& strip, bool horizontal, int documentLength, double origin,
                         bool reversed) {
        axis.documentLength = documentLength;
        axis.origin = origin;
        axis.stripLength = horizontal ? strip.Width() : strip.Height();
        axis.reversed = reversed;
        DrawRulerStrip(painter, strip, horizontal, LayoutRulerTicks(axis),
                       RulerColours(dark, reversed));
    };
    drawStrip(painter.HorizontalRuler(), true, doc.GetWidth(), ox, flipped);
    drawStrip(painter.VerticalRuler(), false, doc.GetHeight(), oy, false);
}

void DrawRulerCursor(CMangaViewPainter& painter) {
    CMangaView* view = painter.GetOwner();
    const bool flipped = view && view->GetParam() && view->GetParam()->IsFlippedX();
    const bool dark = IsDarkTheme();
    const uint32_t marker = RulerMarkerColour(dark, flipped);
    CImage32& top = painter.HorizontalRulerWithCursor();
    CImage32& left = painter.VerticalRulerWithCursor();
    // Starting from fresh copies removes the marker of the previous pointer position without
    // drawing the graduated strips again. DrawRulers has to have filled them first, as
    // UpdateRulers arranges.
    CopyFrom<CImage32>(top, painter.HorizontalRuler());
    CopyFrom<CImage32>(left, painter.VerticalRuler());
    const int h = RulerTopHeight();
    const int w = RulerLeftWidth();
    const int x = painter.GetRulerCursorX();
    const int y = painter.GetRulerCursorY();
    VLineBlend(top, x, 0, h, marker, 128);
    // The marker is two pixels wide; the test keeps x + 1 from overflowing int.
    if (x < INT_MAX) VLineBlend(top, x + 1, 0, h, marker, 128);
    HLineBlend(left, 0, w, y, marker, 128);
    if (y < INT_MAX) HLineBlend(left, 0, w, y + 1, marker, 128);
    // The corner box comes after the marker and is opaque, so it covers the ticks, numbers and
    // marker in the corner where the two strips meet.
    BlendRect(left, 0, 0, w - 1, h - 1, dark ? 0xff404040u : 0xffffffffu, 255);
    BlendOutline(left, 0, 0, w - 2, h - 2, dark ? 0xffe0e0e0u : 0xff000000u, 127);
}

void UpdateRulers(CMangaViewPainter& painter) {
    DrawRulers(painter);
    DrawRulerCursor(painter);
}

}  // namespace neet
