// Process-wide interface values that every panel reads without owning them: the interface scale
// and its rounding helpers, the dark-theme flag and its colours, the display names of keys, the
// engine's global switches, and a few small geometry helpers used beside them.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

class CDirtyTileGrid;

// Interface scale: design pixels to screen pixels, held within 0.1 .. 3.0 (1.0 at start). A
// value that is not a number leaves the scale as it was.
void SetUIScale(double x);
double GetUIScale();
double ScaleUIf(double x);
double ScaleUIf2(double a, double b);
// Rounded up, so a scaled margin never comes out narrower than designed; a product within
// rounding noise of a whole number counts as that number. Held to the int range.
int ScaleUI(int n);
int ScaleUIMul(int n, double factor);
// 1 below scale 1, else the whole part of the scale.
int ScaleUIInt();
// n doubled once for each of scale >= 2, >= 4 and >= 8 (icons and checkers step by powers of
// two); the Mul form uses scale x factor. Held to the int range.
int ScaleUIStep(int n);
int ScaleUIStepMul(int n, double factor);

// Theme: the dark flag picks between the two colour sets (0xAARRGGBB).
void SetDarkTheme(bool dark);
bool IsDarkTheme();
uint32_t ThemeColorListBack();
uint32_t ThemeColorGrey();
uint32_t ThemeColorSubText();
uint32_t ThemeColorText();
// The panel colour and the canvas surround, the two squares of the swatch grids' checkerboard.
uint32_t UiPanelColor();
uint32_t UiCanvasBackColor();

// Display name of a Windows-style virtual-key code; empty for keys without one.
std::wstring KeyName(int virtualKey);

// Global switches, written on the GUI thread and read anywhere.
bool IsDebugLayerView();
void SetDebugLayerView(bool on);
bool IsBrushDirtyView();
void SetBrushDirtyView(bool on);
bool UseAltModifier();
void SetUseAltModifier(bool on);
// Linear-light compositing of brushes and of layers; nothing turns either on yet.
bool IsLinearLightBlend();
bool GetCompositeOption();

// Whether a stroke's dirty area is repainted as several rectangles rather than one bound: never
// while dirty splitting is off; always when not restricted; otherwise only for a bound of at
// least 16384 pixels that the dirty cells fill to at most half.
bool ShouldSplitDirty(const CDirtyTileGrid& grid, bool restricted);

// 3 when c, else 2 when b, else 1 when a, else 0.
int CombineFlagsToLevel(bool a, bool b, bool c);

// Both offsets take the larger magnitude, each keeping its sign (zero counts as negative).
void ConstrainSquare(double& dx, double& dy);
// Each side held to 1 .. 32760.
void ClampImageSize(int& w, int& h);

// 3 x 3 matrix in row-major order, for homogeneous 2-D transforms of gradient geometry.
struct TMatrix3 {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // this = this x other.
    void Multiply(const TMatrix3& other);
};

// Pen tilt in degrees to azimuth (0 .. 1 of a turn, a quarter turn from the x axis) and
// altitude (0 .. 1, 1 upright). Tilts that are not finite count as upright.
void TiltToAzimuthAltitude(double tiltX, double tiltY, double& azimuth, double& altitude);

}  // namespace neet
