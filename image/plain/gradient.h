// The colour gradient record that the gradient tool, the gradient editor and list, gradient
// files, brush parameter sets and the gradient map filter share; its 65536-entry colour lookup
// tables; and the gradient tool's request record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {

// One colour stop; plain data, copied freely.
struct TGradientStop {
    enum ColourType : int32_t { kForeground = 0, kBackground = 1, kOwnColour = 2 };
    enum Interpolation : int32_t {
        kFlat = 0,
        kLinear = 1,
        kSmooth50 = 2,
        kSmooth = 3,
        kCubic = 4,
        kQuint = 5
    };

    double position = 0.0;  // 0 .. 1 along the gradient
    int32_t colourType = kForeground;
    uint32_t colour = 0xFF000000u;    // 0xAARRGGBB, read for kOwnColour only
    double alpha = 1.0;               // 0 .. 1
    int32_t interpolation = kLinear;  // the curve from this stop to the next
};

// A lookup table as renderers index it with a 16-bit gradient position. level is the coverage
// scale of the black-to-white ramp that gradients with fewer than two stops give; type, spread
// and antialias are copies of the gradient's, written by the owner.
// Working space of CGradient::MakeTableEntries32, kept by its caller between calls.
struct TGradientEntryScratch {
    std::vector<uint32_t> source;
    std::vector<int> indices;
};

struct TGradientTable32 {
    std::vector<uint32_t> table;
    int64_t level = 255;
    int32_t type = 0;
    int32_t spread = 0;
    bool antialias = true;
};

struct TGradientTable64 {
    std::vector<uint64_t> table;  // four 16-bit channels, alpha in the top bits
    int64_t level = 65535;
    int32_t type = 0;
    int32_t spread = 0;
    bool antialias = true;
};

// A named gradient: its stops, the shape options renderers read, and a saved copy of all of
// them that the editor's revert restores. Held by value and copied whole.
class CGradient {
public:
    static constexpr int kTableSize = 65536;
    static constexpr int kMaxRepeat = 32;

    std::wstring name;
    int32_t type = 0;       // 0 linear, 1 radial, 2 conic
    int32_t spread = 0;     // 0 none (clamped), 1 repeat, 2 reflect
    int32_t antiAlias = 1;  // used as a bool
    int32_t hue = 0;        // degrees added to the hue of 32-bit table colours
    int32_t repeat = 1;     // how often the tables repeat the stops: once below 2, at most 32
    std::wstring savedName;
    int32_t savedType = 0;
    int32_t savedSpread = 0;
    int32_t savedAntiAlias = 1;
    int32_t savedHue = 0;
    int32_t savedRepeat = 1;
    std::vector<TGradientStop> stops;
    std::vector<TGradientStop> savedStops;
    int32_t stored = 1;  // written to the list or a file; only the low byte counts
    std::wstring importFileName;

    // Name, type and spread set, the other options back at their defaults, no stops; the revert
    // point is left alone.
    void Reset(const std::wstring& newName, int32_t newType, int32_t newSpread);
    // Pins the first of two or more stops to 0 and the last to 1; after a flat stop the last one
    // takes its colour word, so the colour it would never show is not kept either. Then sets the
    // revert point when asked. list is `stops` or `savedStops`.
    void NormalizeEnds(std::vector<TGradientStop>& list, bool setRevertPoint);
    // Foreground to background colour, linear, no spread, revert point set.
    static CGradient MakeDefault(const std::wstring& newName);

    // A stop of colour type fore or back keeps the colour word 0xFF000000.
    void AddStop(int32_t colourType, double alpha, int32_t interpolation, double position);
    void AddSpecStop(uint32_t colour, double alpha, int32_t interpolation, double position);

    bool GetStoredFlag() const { return (stored & 0xFF) != 0; }
    void SetStoredFlag(bool on) { stored = on ? 1 : 0; }

    // The revert point: the name, the five options and the stops.
    void SetRevertPoint();
    void Revert();
    // True when anything differs from the revert point (exact compares, doubles included).
    bool IsModified() const;

    // Fill the 65536 entries for the given foreground and background colours (0xAARRGGBB; their
    // alpha is not used). A table of any other size is made 65536 entries first. Positions,
    // alphas, repeat counts and hues out of range are held to their ranges.
    void MakeTable32(TGradientTable32& out, uint32_t foreground, uint32_t background) const;
    // Only the listed entries (ascending, once each, 0 .. 65535) as MakeTable32 makes them, for
    // a drawing that reads few of them; the others are left as they are. Stops out of order
    // fill the whole table instead.
    void MakeTableEntries32(TGradientTable32& out, uint32_t foreground, uint32_t background,
                            const std::vector<int>& entries, TGradientEntryScratch& scratch) const;
    // The same in 16 bits per channel; the hue has no effect here.
    void MakeTable64(TGradientTable64& out, uint32_t foreground, uint32_t background) const;
};

// Attribute texts of the gradient's XML form; a null text counts as absent.
int32_t GradientTypeFromText(const char* text);           // "radial" 1, "conic" 2, else 0
int32_t GradientSpreadFromText(const char* text);         // "repeat" 1, "reflect" 2, else 0
int32_t GradientAntiAliasFromText(const char* text);      // "false" 0, anything else 1
int32_t GradientColourTypeFromText(const char* text);     // "bg" 1, "spec" 2, else 0
int32_t GradientInterpolationFromText(const char* text);  // unknown names give linear

// The gradient tool's request: the line from start to end, shape and spread, and two flags.
struct TGradientParam {
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    int32_t type = 0;
    int32_t spread = 0;
    uint8_t antiAlias = 0;
    uint8_t option = 0;

    // The line, type and spread; the flags are left as they are.
    void Set(double x0, double y0, double x1, double y1, int32_t newType, int32_t newSpread);
};

// The gradient tool's line, starting from (100, 100) to (200, 150), linear, no spread,
// anti-aliased.
class CGradientLine {
public:
    CGradientLine();
    TGradientParam request;
};

}  // namespace neet
