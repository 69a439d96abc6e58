// Drawing aids a document keeps with its pixels: the stored rulers, the guide lines and the comic
// page guide with its units, reset rule and crop marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

class CImage32;
template <class T, int N>
class CImageTile;
struct CMangaSnapState;

constexpr int kMaxStoredSnaps = 10;

// One stored ruler; type 0 parallel lines, 1 radial, 2 circles, 3 curve, 4 vanishing point.
struct CMangaSnap {
    using TPoint = TPoint2;

    int32_t type = 0;
    std::wstring name;
    double rad = 0.0;  // parallel lines, radians
    int32_t x = 0;     // centre of the radial and circle rulers
    int32_t y = 0;
    std::vector<TPoint> points;  // curve
    bool ellipse = false;
    bool close = false;
    TPoint vanish[4];
    int32_t vanishCount = 0;

    void Init() { *this = CMangaSnap(); }
    // Frees the point list and empties the name; the other fields stay.
    void Clear();

    // Takes the live ruler by its kind; kinds without a stored form leave the record as it was.
    void FromState(const CMangaSnapState& state);
    // Makes this ruler the live one and ends on-canvas editing.
    void ToState(CMangaSnapState& state) const;

    // The canvas changes: see CMangaSnapState.
    void Offset(int dx, int dy);
    bool Scale(double sx, double sy);
    bool Transform(double xx, double xy, double yx, double yy, double tx, double ty);

private:
    // Calls f on the curve points and the four vanishing points.
    template <class F>
    void ForEachPoint(F f);
};

// Puts a ruler at the front of a list, newest first, dropping the oldest beyond ten.
void StoreSnap(std::vector<CMangaSnap>& snaps, const CMangaSnap& snap);

// A guide line: direction 0 is a vertical line at x = position, 1 a horizontal one.
struct CMangaGuide {
    void Init() { *this = CMangaGuide(); }
    int32_t direction = 0;
    double position = 0.0;
    uint32_t color = 0xFF00E0E0u;
};

// The comic page guide; sizes in their unit (0 pixels, 1 centimetres, 2 inches).
struct CMangaComicGuide {
    bool visible = false;
    bool defined = false;
    int32_t dpi = 600;
    bool spread = false;
    double bleed = 0.3;  // centimetres
    double spineWidth = 0.0;
    double innerWidth = 5.0;
    double innerHeight = 5.0;
    double outerWidth = 10.0;
    double outerHeight = 10.0;
    int32_t innerWidthUnit = 1;
    int32_t innerHeightUnit = 1;
    int32_t outerWidthUnit = 1;
    int32_t outerHeightUnit = 1;

    // Fits the page to a document of w by h pixels at dpi (all sizes in centimetres) and returns
    // the margin between the outer and inner frames.
    double Reset(int w, int h, int dpi);

    // Sizes in pixels at d dots per inch by each size's own unit.
    double OuterWidthPx(int d) const;
    double OuterHeightPx(int d) const;
    double InnerWidthPx(int d) const;
    double InnerHeightPx(int d) const;

    // "cm", "inch" or "px", and back (exact, case-sensitive; anything else is pixels).
    static const char* UnitName(int unit);
    static int ParseUnit(const std::string& text);
    static double ToPixels(double value, int unit, int d);

    // Crop marks in opaque black round the page (or the spread) centred in the image. False,
    // nothing drawn, when a size is not finite or no mark meets the image.
    bool DrawCropMarks(CImageTile<CImage32, 128>& image, int d) const;
};

}  // namespace neet
