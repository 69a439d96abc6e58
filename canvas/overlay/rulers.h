// The ruler strips along the top and left edges of a canvas view: where the ticks and numbers of
// centimetres, inches or document pixels fall, the strips' colours, drawing both strips into the
// painter's ruler images and the pointer marker on their copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {

class CImage32;
class CMangaViewPainter;
class CTextRenderer;

enum ERulerUnit : int { kRulerCm = 0, kRulerInch = 1, kRulerPixel = 2 };

// Strip thickness in interface pixels: the top strip's height, the left strip's width.
int RulerTopHeight();
int RulerLeftWidth();

// What one strip is laid out from.
struct TRulerAxis {
    int unit = kRulerCm;
    double zoom = 1.0;
    int dpi = 0;
    int documentLength = 0;    // document width (top strip) or height (left strip), pixels
    double origin = 0.0;       // screen position of the document origin along the strip
    int stripLength = 0;       // the strip's width (top) or height (left)
    bool rotated = false;      // ticks both ways from the origin, half as many again
    bool reversed = false;     // numbered towards the left (top strip of a flipped view)
    double labelWidth = 28.0;  // width of "9999" in the label font (pixel unit only)
};

// One place along a strip: a tick (when tick is set) length pixels deep from the base line and
// width pixels wide (centred), and a number label when text is not empty.
struct TRulerTick {
    int pos = 0;
    bool tick = true;
    int length = 0;
    int width = 1;
    std::wstring text;
    bool bold = false;  // the origin's number
};

// The ticks of one strip in drawing order. Ticks crowd no closer than four interface pixels in
// centimetres and inches (below 50 interface pixels per unit only whole units, below 12 no
// numbers); in pixels the ones, tens and hundreds appear only when "9999" fits between them.
// Positions beyond the strip, not finite or of a resolution of 0 or less leave their ticks out;
// the origin's tick always stays.
std::vector<TRulerTick> LayoutRulerTicks(const TRulerAxis& axis);

// Strip colours: background and ink (ticks and numbers), 0xAARRGGBB.
struct TRulerColours {
    uint32_t background = 0xffffffffu;
    uint32_t ink = 0xff000000u;
};
// The dark interface has its own pair; the top strip of a flipped view is always dark.
TRulerColours RulerColours(bool darkInterface, bool flippedTopStrip);
// Red on the light, unflipped view; light grey otherwise.
uint32_t RulerMarkerColour(bool darkInterface, bool flipped);

// The font of the numbers: the renderer's defaults at 12 interface pixels.
CTextRenderer RulerLabelFont(bool bold);

// Sizes the four ruler images of the painter for a view of width x height. A strip whose size
// changes holds its plain background until drawn; one that keeps its size keeps its pixels.
// Sizes below 1 leave them as they were.
void ResizeRulers(CMangaViewPainter& painter, int width, int height);
// Both graduated strips for the owner view's document, zoom, scroll, angle, flip, ruler unit and
// theme.
void DrawRulers(CMangaViewPainter& painter);
// The marked copies: the strips with the pointer marker and the corner box.
void DrawRulerCursor(CMangaViewPainter& painter);
// DrawRulers, then DrawRulerCursor.
void UpdateRulers(CMangaViewPainter& painter);

// One strip: background, the two base lines and the ticks with their labels (through the
// painter's label cache). horizontal picks the top strip's geometry.
void DrawRulerStrip(CMangaViewPainter& painter, CImage32& strip, bool horizontal,
                    const std::vector<TRulerTick>& ticks, const TRulerColours& colours);

}  // namespace neet
