// The comic page object: its page templates, the guide and crop-mark drawing of a kind-11 shape,
// and the thick-line and outline helpers that drawing uses.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;
class CImage8;
template <class T, int N>
class CImageTile;
struct TShapeDrawParam;
struct TShapeStyle;

// Page measures in centimetres; the constructor gives B4.
struct CComicTemplate {
    double innerWidth = 21.2;
    double innerHeight = 30.0;
    double outerWidth = 25.7;
    double outerHeight = 36.4;
    double cutSize = 0.5;
    bool open = false;
    double openOffset = 0.0;

    void SetA4();
    void SetA5();
    void SetB4();
    void SetB5();
    // The measures into a page shape's style (the other style fields stay).
    void ApplyTo(TShapeStyle& style) const;
};

// Two or three pixels thick: H lines grow upwards (and down for 3), V lines leftwards (and right
// for 3). Ends are whole pixels.
void DrawHLine2(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity);
void DrawHLine3(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity);
void DrawVLine2(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity);
void DrawVLine3(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity);

// Four lines, none painting a corner twice; a width or height below 2 still puts the far edge one
// pixel past the near one.
void DrawRectOutline32(CImageTile<CImage32, 128>& image, int x, int y, int w, int h,
                       uint32_t colour, int opacity);

// Guides of a page with the given measures on a canvas of w by h pixels at dpi, into the target
// moved by the drawing parameters and dy rows. Blue guides unless hideGuides, black crop marks
// always. False, nothing drawn, for a non-finite measure or scale.
bool DrawComicPage(CImageTile<CImage32, 128>& target, const TShapeStyle& style, int w, int h,
                   int dpi, const TShapeDrawParam& param, int dy);

// The page picture of the layer thumbnails: one page, or two side by side for a spread.
void DrawComicThumbnail(CImage32& image, bool spread);

}  // namespace neet
