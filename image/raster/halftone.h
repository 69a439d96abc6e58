// Grey levels turned into black-and-white pixels: the halftone screen an 8-bit layer can carry
// (dots, horizontal or vertical lines at a line count and resolution) and the 1-bit dithering
// choice that filters and the gradient fill use (that screen, a threshold, or a 4 x 4 matrix).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace neet {

class CImage1;

// Screen kinds, as layers store them.
enum : int32_t {
    kHalftoneNone = 0,
    kHalftoneCircle = 1,  // round dots on a checkerboard of cells: a grid turned by 45 degrees
    kHalftoneXLine = 2,   // horizontal lines
    kHalftoneYLine = 3,   // vertical lines
};

// The 256 patterns of one screen and the tables that pick between them per cell.
class CHalftoneScreen {
public:
    // Cells are never wider than this: a larger one would take seconds and megabytes to build.
    static constexpr int kMaxCell = 256;

    CHalftoneScreen();
    ~CHalftoneScreen();
    CHalftoneScreen(const CHalftoneScreen&) = delete;
    CHalftoneScreen& operator=(const CHalftoneScreen&) = delete;

    // Drops the patterns: type none, cell 1 x 1.
    void Clear();
    // Builds the screen of a type (1..3) for a line count and a resolution in dots per inch; the
    // cell is at least 2 and at most kMaxCell pixels wide. False, with the screen as it was, for
    // another type, a line count that is not positive and finite, a resolution below 1, or
    // patterns that could not be allocated.
    bool Build(int type, double lines, int dpi);
    // Whether grey level v sets pixel (x, y): never for v <= 0, always for v >= 255. The screen
    // repeats on negative coordinates too. Without patterns, a plain threshold at 128.
    int Test(int x, int y, int v) const;

    int Type() const { return type; }
    int CellWidth() const { return cellWidth; }
    int CellHeight() const { return cellHeight; }
    bool IsBuilt() const { return patterns != nullptr; }
    // The pattern of a level, null when not built or for a level outside 0..255.
    const CImage1* Pattern(int level) const;
    // The level tables: the first level of the run of patterns with the level's pixel count, the
    // first level after that run (at most 255), and where the level lies between them in 64ths
    // (-1 when the run is a single level).
    int Lower(int level) const { return lower[level & 255]; }
    int Upper(int level) const { return upper[level & 255]; }
    int Fraction(int level) const { return fraction[level & 255]; }
    // The 8 x 8 ordered-dither indices 0..63, row-major.
    const int32_t* Bayer() const { return bayer; }

private:
    int PixelOf(int pattern, int px, int py) const;

    int32_t bayer[64];
    int32_t lower[256] = {};
    int32_t upper[256] = {};
    int32_t fraction[256] = {};
    std::unique_ptr<CImage1[]> patterns;
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;
    int32_t type = kHalftoneNone;
};

// Dithering modes of the application settings.
enum : int32_t {
    kDitherScreen = 0,     // the halftone circle screen at lines / dpi
    kDitherThreshold = 1,  // v >= 128
    kDitherBayer = 2,      // 4 x 4 ordered matrix
    kDitherRowRamp = 3,    // 4 x 4 ramp, row by row
    kDitherColumnRamp = 4  // 4 x 4 ramp, column by column
};

// The 1-bit dithering choice of the application settings.
struct CDitherSettings {
    CDitherSettings();

    // Stores the mode and builds what it needs (the screen from lines and dpi, or the matrix).
    // A mode outside 0..4, as read from a damaged settings file, turns dithering off: mode 1.
    void SetMode(int newMode);
    // Whether grey level v sets pixel (x, y). Settings changed behind SetMode's back that leave
    // no usable matrix or screen fall back to the threshold.
    bool Test(int x, int y, int v) const;

    int32_t cellSize = 0;
    int32_t mode = kDitherScreen;
    std::vector<int32_t> matrix;  // cellSize * cellSize thresholds / cellSize^2, row-major
    CHalftoneScreen screen;
    int32_t lines = 60;
    int32_t dpi = 600;
};

}  // namespace neet
