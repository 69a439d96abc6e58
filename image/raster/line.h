// One-pixel-wide straight lines: aliased into 1-bit tiled images, anti-aliased with an opacity
// ramp into 8- and 32-bit tiled images (the speed-line filters' thinnest strokes), and the
// aliased 32-bit line of frame rings on plain images.
#pragma once

#include <cstdint>

#include "image/tiles/image_fwd.h"

namespace neet {

struct TRect;

// Every drawer clips the line to the image along its major axis first and returns false, with
// nothing written, when an end is not finite, the image has no pixels or the line lies wholly
// outside; true otherwise. Ends far beyond the image are held to a finite range before they
// become pixel positions, so no coordinate can overflow.

// One pixel per step along the major axis, the start rounded to the nearest pixel and the minor
// coordinate rounded by + 0.5 and truncation. The bit takes value's low bit, and only when flags
// has bit 0x80; without it nothing is written.
bool DrawLine(CImageTile<CImage1, 128>& image, double x0, double y0, double x1, double y1,
              int value, int flags);

// Anti-aliased: each step along the major axis paints two pixels across it, weighted by the
// fraction of the minor position, at an opacity ramping from startOpacity at (x0, y0) to
// endOpacity at (x1, y1) (each clamped to 0..255), so a line drawn from either end gives the same
// pixels. Positions step in 16.16 fixed point held in 64 bits. A pixel whose share comes out as 0
// is not touched at all.
bool DrawLineAA(CImageTile<CImage32, 128>& image, double x0, double y0, int startOpacity, double x1,
                double y1, int endOpacity, uint32_t colour);
bool DrawLineAA(CImageTile<CImage8, 128>& image, double x0, double y0, int startOpacity, double x1,
                double y1, int endOpacity, uint8_t value);

// Aliased line on a plain image: every pixel from the start's to the end's along the major axis,
// the minor coordinate rounded by + 0.5 and truncation, painted at opacity (clamped to 0..255).
// False too for an opacity of 0 or less, which would paint nothing.
bool DrawLineClipped32(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                       int opacity);

// The aliased line and the same line again one pixel across its main direction (y + 1 when it
// is wider than tall, else x + 1): two pixels wide. False when neither reaches the image.
bool DrawLineThick32(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                     int opacity);

// Anti-aliased line on a plain image at full opacity: the two-pixel steps of DrawLineAA.
bool DrawLineClippedAA32(CImage32& image, double x0, double y0, double x1, double y1,
                         uint32_t colour);
// The same painting only the pixels inside area (an empty area: the whole image). The steps are
// taken on the line clipped to the image, never to the area, so a line drawn piece by piece over
// several areas gives the pixels it gives drawn at once. False when nothing was painted.
bool DrawLineClippedAA32(CImage32& image, const TRect& area, double x0, double y0, double x1,
                         double y1, uint32_t colour);

// Outline of the rectangle (x, y, w, h) in four lines, no pixel painted twice, so translucent
// colours stay even at the corners. False, nothing written, for an empty rectangle or when the
// outline misses the image.
bool DrawRect32(CImage32& image, int x, int y, int w, int h, uint32_t colour, bool antiAlias);
// The aliased outline at an opacity (clamped to 0..255), the far edges at x + w - 1 and y + h - 1,
// or one pixel past the start when the side is under 2, so the frame always shows both edges;
// the side edges leave out the corner pixels. False when no edge reaches the image.
bool DrawRect32(CImage32& image, int x, int y, int w, int h, uint32_t colour, int opacity);
// The outline of the whole image.
bool DrawFrame32(CImage32& image, uint32_t colour, bool antiAlias);
// The line in colour1 and beside it a line in colour2 one pixel across the main direction (down
// for lines wider than tall, else right), so guides and previews show on any background. False
// when neither line reaches the image or an end is not finite.
bool DrawLine32(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour1,
                uint32_t colour2, bool antiAlias);

}  // namespace neet
