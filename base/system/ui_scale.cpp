/*
 * Holds the interface scale and several on/off switches as independent process-wide atomics, and
 * derives pixel sizes and theme colours from them on each call, so there is nothing to refresh
 * after a change. Integer sizes are either multiplied by the scale and rounded up, or doubled in
 * whole steps; both ways saturate at the int range. The remaining functions are stateless helpers
 * for key names, drag constraints, size limits, matrices and tilt.
 */
#include "base/system/ui_scale.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "base/geometry/rect.h"

namespace neet {

namespace {

// Relaxed atomics: a reader on another thread may see the old value for one operation, which is
// all the interface needs, without a data race.
std::atomic<double> g_uiScale{1.0};
std::atomic<bool> g_darkTheme{false};
std::atomic<bool> g_debugLayerView{false};
std::atomic<bool> g_brushDirtyView{false};
std::atomic<bool> g_useAltModifier{false};

constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 3.0;

double Scale() {
    return g_uiScale.load(std::memory_order_relaxed);
}

// Converting NaN or an out-of-range double to int is undefined, so NaN becomes 0 and large values
// stop at the int limits. The rest truncate toward zero.
int SaturateToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// A product such as 10 x 1.1 lands a hair above 11; that noise must not round up to 12.
int CeilScaled(double v) {
    // An infinite value would get an infinite slack, and their difference is NaN, which would end
    // as 0 instead of the int limit.
    if (!std::isfinite(v)) return SaturateToInt(v);
    const double slack = 1e-12 * (std::fabs(v) > 1.0 ? std::fabs(v) : 1.0);
    return SaturateToInt(std::ceil(v - slack));
}

// Doubles at 2, 4 and 8. The scale alone stops at 3.0, so the later steps need a factor: n = 8 at
// scale 2.0 with factor 2.0 gives s = 4.0 and 32.
int StepBy(int n, double s) {
    long long v = n;
    if (s >= 2.0) v *= 2;
    if (s >= 4.0) v *= 2;
    if (s >= 8.0) v *= 2;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void SetUIScale(double x) {
    // NaN would pass both limit tests below, so it is dropped and the previous scale stays.
    if (!(x == x)) return;
    if (x < kMinScale) x = kMinScale;
    if (x > kMaxScale) x = kMaxScale;
    g_uiScale.store(x, std::memory_order_relaxed);
}

double GetUIScale() {
    return Scale();
}

double ScaleUIf(double x) {
    return Scale() * x;
}

double ScaleUIf2(double a, double b) {
    return Scale() * a * b;
}

int ScaleUI(int n) {
    return CeilScaled(n * Scale());
}

int ScaleUIMul(int n, double factor) {
    return CeilScaled(n * Scale() * factor);
}

// Truncates, so 2.9 gives 2; the result lies between 1 and 3.
int ScaleUIInt() {
    const double s = Scale();
    return s < 1.0 ? 1 : static_cast<int>(s);
}

int ScaleUIStep(int n) {
    return StepBy(n, Scale());
}

int ScaleUIStepMul(int n, double factor) {
    return StepBy(n, Scale() * factor);
}

void SetDarkTheme(bool dark) {
    g_darkTheme.store(dark, std::memory_order_relaxed);
}

bool IsDarkTheme() {
    return g_darkTheme.load(std::memory_order_relaxed);
}

uint32_t ThemeColorListBack() {
    return IsDarkTheme() ? 0xFF5C5C5Cu : 0xFFFFFFFFu;
}

uint32_t ThemeColorGrey() {
    return IsDarkTheme() ? 0xFF4A4747u : 0xFF808080u;
}

uint32_t ThemeColorSubText() {
    return IsDarkTheme() ? 0xFFC0C0C0u : 0xFF606060u;
}

uint32_t ThemeColorText() {
    return IsDarkTheme() ? 0xFFFFFFFFu : 0xFF000000u;
}

uint32_t UiPanelColor() {
    return IsDarkTheme() ? 0xFF585858u : 0xFFFFFFFFu;
}

uint32_t UiCanvasBackColor() {
    return IsDarkTheme() ? 0xFF404040u : 0xFFE8E8E8u;
}

// Key 96 gives "Num0", 112 "F1" and 135 "F24"; an unlisted key gives an empty string.
std::wstring KeyName(int key) {
    if (key >= 96 && key <= 105) return L"Num" + std::to_wstring(key - 96);
    if (key >= 112 && key <= 135) return L"F" + std::to_wstring(key - 111);
    switch (key) {
        case 8:
            return L"BackSpace";
        case 9:
            return L"Tab";
        case 13:
            return L"Enter";
        case 16:
            return L"Shift";
        case 17:
            return L"Ctrl";
        case 18:
            return L"Alt";
        case 27:
            return L"Esc";
        case 29:  // the Japanese keyboard's no-conversion key
            return L"\u7121\u5909\u63DB";
        case 32:
            return L"Space";
        case 33:
            return L"PageUp";
        case 34:
            return L"PageDown";
        case 35:
            return L"End";
        case 36:
            // Home, under the name the shortcut lists have always shown for it.
            return L"Gine";
        case 37:
            return L"Left";
        case 38:
            return L"Up";
        case 39:
            return L"Right";
        case 40:
            return L"Down";
        case 45:
            return L"Insert";
        case 46:
            return L"Delete";
        case 107:
            return L"+";
        case 109:
            return L"-";
        default:
            return std::wstring();
    }
}

bool IsDebugLayerView() {
    return g_debugLayerView.load(std::memory_order_relaxed);
}

void SetDebugLayerView(bool on) {
    g_debugLayerView.store(on, std::memory_order_relaxed);
}

bool IsBrushDirtyView() {
    return g_brushDirtyView.load(std::memory_order_relaxed);
}

void SetBrushDirtyView(bool on) {
    g_brushDirtyView.store(on, std::memory_order_relaxed);
}

bool UseAltModifier() {
    return g_useAltModifier.load(std::memory_order_relaxed);
}

void SetUseAltModifier(bool on) {
    g_useAltModifier.store(on, std::memory_order_relaxed);
}

bool IsLinearLightBlend() {
    return false;
}

bool GetCompositeOption() {
    return false;
}

// Unrestricted calls depend on the flag alone. Restricted ones also need a bounding box of at
// least 16384, such as 128 x 128, and a coverage of 50 or less.
bool ShouldSplitDirty(const CDirtyTileGrid& grid, bool restricted) {
    if (!IsBrushDirtyView()) return false;
    if (!restricted) return true;
    const TRect box = grid.GetBounds();
    const long long area = static_cast<long long>(box.w) * box.h;
    return area >= 16384 && grid.GetCoverage() <= 50;
}

// The highest flag set wins: a and b together give 2.
int CombineFlagsToLevel(bool a, bool b, bool c) {
    if (c) return 3;
    if (b) return 2;
    return a ? 1 : 0;
}

// The shorter side takes the longer one's length and keeps its own sign: (5, -3) becomes (5, -5).
// Zero counts as negative.
void ConstrainSquare(double& dx, double& dy) {
    const double ax = std::fabs(dx);
    const double ay = std::fabs(dy);
    if (ax > ay)
        dy = dy > 0.0 ? ax : -ax;
    else
        dx = dx > 0.0 ? ay : -ay;
}

// Each side is limited separately, so proportions can change: 40000 x 100 becomes 32760 x 100.
void ClampImageSize(int& w, int& h) {
    constexpr int kMaxSide = 32760;
    w = w < 1 ? 1 : (w > kMaxSide ? kMaxSide : w);
    h = h < 1 ? 1 : (h > kMaxSide ? kMaxSide : h);
}

void TMatrix3::Multiply(const TMatrix3& other) {
    // Row-major product, this times other. It is gathered in a copy because the old elements are
    // needed until the end, also when other is this matrix.
    double r[9];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[row * 3 + col] = m[row * 3] * other.m[col] + m[row * 3 + 1] * other.m[3 + col] +
                               m[row * 3 + 2] * other.m[6 + col];
    for (int i = 0; i < 9; ++i) m[i] = r[i];
}

// Takes degrees. Azimuth is a fraction of a turn in [0, 1), altitude runs from 0 (flat) to 1
// (upright). Tilt (30, 0) gives azimuth 0.25 and altitude acos(0.5) / 90 degrees, about 0.667.
void TiltToAzimuthAltitude(double tiltX, double tiltY, double& azimuth, double& altitude) {
    constexpr double kPi = 3.14159265358979323846;
    if (!std::isfinite(tiltX) || !std::isfinite(tiltY)) tiltX = tiltY = 0.0;
    const double a = std::sin(tiltX * kPi / 180.0);
    const double b = std::sin(tiltY * kPi / 180.0);
    double az = std::atan2(b, a) / (2.0 * kPi);
    if (az < 0.0) az += 1.0;
    az += 0.25;
    if (az >= 1.0) az -= 1.0;
    azimuth = az;
    const double sum = a * a + b * b;
    double r = sum > 0.0 ? std::sqrt(sum) : 0.0;
    // Two large tilts can exceed 1: (60, 60) gives about 1.22, for which acos would return NaN.
    if (r > 1.0) r = 1.0;
    double alt = std::acos(r) / (kPi / 2.0);
    if (alt > 1.0) alt = 1.0;
    altitude = alt;
}

}  // namespace neet
