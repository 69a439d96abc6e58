// Drawing helpers of the list panels that follow the interface theme and scale: highlight and
// selection rectangles, the drop-position bar and the glow frame around the current row.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;

// The interface colour 0xFF80C4F7 blended over the rectangle, stronger for the current row.
void DrawHighlightRect(CImage32& image, int x, int y, int w, int h, bool strong);
// A faint wash: white in the dark theme, the interface colour in the light one.
void DrawSelectionRect(CImage32& image, int x, int y, int w, int h);
// A soft bar w pixels long centred between rows y - 1 and y, fading over four rows either side.
void DrawInsertionBar(CImage32& image, int x, int y, int w, uint32_t colour);
// Rings of one-pixel lines around the rectangle (x, y, w, h) moved out by inset (inward when
// negative), trunc(scale) of them side by side (at least one, at most 64), each pixel painted
// once at the opacity. A ring that has shrunk to nothing ends the frame.
void DrawFrameRing(CImage32& image, int x, int y, int w, int h, int inset, uint32_t colour,
                   int opacity, double scale);
// Five rings from the rectangle's border inward, fading from opacity 162 to 48.
void DrawGlowFrame(CImage32& image, int x, int y, int w, int h, uint32_t colour, double scale);

}  // namespace neet
