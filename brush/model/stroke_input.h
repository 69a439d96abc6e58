// The points of one brush stroke: pen samples, stroke points, the stroke input that smooths them
// and answers interpolation queries of the renderer, the saved copy of a finished stroke, and the
// pen post-processing pass that rewrites the pressures of a finished stroke.
#pragma once

#include <cstdint>
#include <vector>

namespace neet {

class CBrushInfo;
struct TBrushPP;

// One pen sample.
struct TPenInput {
    double pressure = 1.0;  // 0..1
    double altitude = 1.0;  // 0 flat .. 1 upright; -1 marks the alternate button
    double azimuth = 0.25;  // turns, 0..1
    double aux = 0.0;       // 0..1

    TPenInput() = default;
    explicit TPenInput(double p) : pressure(p) {}

    // Each value held to its range; a value that is not a number takes the field's default
    // (a missing reading), an infinite one the nearer bound.
    void Clamp();
};

// One stroke point; the layout (64 bytes, x, y and pressure first) is shared with pen events.
struct TStrokePoint {
    double x = 0.0;
    double y = 0.0;
    TPenInput pen;
    uint64_t time = 0;   // ms of the global clock
    double speed = 0.0;  // 0..1

    TStrokePoint() = default;

    // Position and pressure; the other pen values, time and speed at their defaults; clamped.
    void Set(double px, double py, double pressure);
    // Pen values and speed held to their ranges.
    void Clamp();
};

// A stroke point built from an input event. It adds no fields, so pen events and stroke points
// go into the same vectors.
struct TPenEvent : TStrokePoint {
    TPenEvent() = default;
    TPenEvent(double px, double py, const TPenInput& sample, uint64_t t);

    using TStrokePoint::Set;
    void Set(double px, double py, double pressure, double altitude, uint64_t t);
};

static_assert(sizeof(TStrokePoint) == 64, "stroke points are 64 bytes");
static_assert(sizeof(TPenEvent) == sizeof(TStrokePoint), "pen events add no fields");

// Circular interpolation of two values in 0..1 (hues, azimuths): across 1 when they lie more
// than half a turn apart.
double InterpolateHue(double a, double b, double t);

// Length of the Catmull-Rom segment from point i to point i + 1, summed over n chords. The first
// and the last segment (no point before i or none after i + 1) are measured as one chord. 0 for
// an empty list; n below 1 counts as 1.
double CurveSegmentLength(const std::vector<TStrokePoint>& points, int i, int n);

// The input of one stroke.
class CStrokeInput {
public:
    static constexpr int kCurveSubdivisions = 4;

    std::vector<TStrokePoint> window;  // most recent raw points
    int32_t windowSize = 0;            // 0 switches smoothing off
    std::vector<TStrokePoint> points;  // accepted (smoothed) points
    uint8_t smooth = 1;                // 1 Catmull-Rom, 0 straight interpolation
    uint8_t averageXY = 1;
    uint8_t averagePressure = 1;
    CBrushInfo* brush = nullptr;  // not owned

    CStrokeInput() = default;

    void SetBrush(CBrushInfo* b) { brush = b; }
    CBrushInfo* GetBrush() const { return brush; }
    void SetAverageXY(bool on) { averageXY = on ? 1 : 0; }
    void SetAveragePressure(bool on) { averagePressure = on ? 1 : 0; }

    // Appends a smoothed copy of the point. A point whose x or y is not finite is refused (false,
    // nothing changes); pen values and speed are held to their ranges before smoothing.
    bool AddPoint(const TStrokePoint& p);
    // As AddPoint, also handing back the accepted point; out is untouched when refused.
    bool AddPointSmoothed(const TStrokePoint& p, TStrokePoint& out);

    // Empties the window and the points; size, flags and brush stay.
    void Clear();

    int GetCount() const { return static_cast<int>(points.size()); }
    // Null outside 0..count-1.
    TStrokePoint* GetPoint(int n);
    const TStrokePoint* GetPoint(int n) const;
    // A default point when the list is empty.
    TStrokePoint GetLastPoint() const;
    // By squared distance, the lower index on a tie; -1 when empty.
    int FindNearestPoint(double x, double y) const;

    // The point at index + fraction, indices held to the list, curved or straight by `smooth`;
    // `aux` of out is left as it was. With length set, also the length of segment index. False
    // (out untouched) for an empty list or a fraction that is not finite.
    bool Interpolate(int index, double f, TStrokePoint& out, double* length = nullptr) const;
    bool InterpolateStraight(int index, double f, TStrokePoint& out,
                             double* length = nullptr) const;
    bool InterpolateCurved(int index, double f, TStrokePoint& out, double* length = nullptr) const;

    // The point at index + fraction and the point a hundredth of a segment further on (moving
    // into the next segment past its end), pressures held to 0..1. False when either cannot be
    // interpolated.
    bool InterpolatePair(int index, double f, TStrokePoint& a, TStrokePoint& b) const;

    // Sum of the chords between consecutive points; 0 below two points.
    double GetTotalLength() const;

    // Rewrites the pressures of the finished stroke: stylus or finger multiplier, fade taper,
    // ink pool at the ends, normalised to at most 1.
    void ApplyPressurePost(const TBrushPP& pp);

    static void CopyPoints(std::vector<TStrokePoint>& dst, const std::vector<TStrokePoint>& src) {
        dst = src;
    }
};

// The saved copy of a finished stroke: only points, windowSize and smooth are filled.
class CStrokePath : public CStrokeInput {
public:
    void Assign(const CStrokeInput& input);
};

}  // namespace neet
