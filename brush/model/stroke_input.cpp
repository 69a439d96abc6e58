// Stroke points, the smoothing window, interpolation along the stroke and the pen
// post-processing pass.
#include "brush/model/stroke_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/geometry/polyline.h"
#include "base/numeric/math_util.h"
#include "base/numeric/random.h"
#include "brush/model/brush_pp.h"

namespace neet {

namespace {

// A missing reading (NaN) takes the fallback; anything else, infinities included, is held to
// lo..hi.
double HoldTo(double v, double lo, double hi, double fallback) {
    // NaN has to be caught first: every comparison with it is false, so max and min would hand it
    // straight back.
    if (std::isnan(v)) return fallback;
    return std::min(std::max(v, lo), hi);
}

// Settings read from brush files may be anything; a value that is not finite counts as the
// neutral one instead of spreading into every pressure.
double FiniteOr(double v, double neutral) {
    return std::isfinite(v) ? v : neutral;
}

// Takes 64 bits so that callers can add 1 or 2 to any int index without overflow. The count must
// be at least 1; callers return early on an empty list.
int ClampIndex(int64_t i, int count) {
    if (i < 0) return 0;
    if (i >= count) return count - 1;
    return static_cast<int>(i);
}

double Distance(const TStrokePoint& a, const TStrokePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A + (B - A) * f truncated: the whole value is not negative, so truncation is a floor of the
// fractional step (also when B is earlier than A). Fractions far outside 0..1 saturate.
uint64_t InterpolateTime(uint64_t a, uint64_t b, double f) {
    // From 10 to 13 at 0.5 the step is floor(1.5) = 1, giving 11; from 13 to 10 it is floor(-1.5)
    // = -2, giving 11 as well.
    const double step = std::floor((static_cast<double>(b) - static_cast<double>(a)) * f);
    if (step < 0) {
        // Unsigned subtraction would wrap to a huge time, so a step back past zero stops at 0.
        if (-step >= static_cast<double>(a)) return 0;
        return a - static_cast<uint64_t>(-step);
    }
    const uint64_t room = std::numeric_limits<uint64_t>::max() - a;
    // The room may round up when converted to double. This test keeps the cast below in range, and
    // the integer test after it catches a step that slipped past because of the rounding.
    if (step >= static_cast<double>(room)) return std::numeric_limits<uint64_t>::max();
    const uint64_t s = static_cast<uint64_t>(step);
    return s > room ? std::numeric_limits<uint64_t>::max() : a + s;
}

// The fields that both interpolation forms take between P1 and P2 alike.
void InterpolateShared(const TStrokePoint& a, const TStrokePoint& b, double f, TStrokePoint& out) {
    out.pen.altitude = a.pen.altitude + (b.pen.altitude - a.pen.altitude) * f;
    out.speed = a.speed + (b.speed - a.speed) * f;
    // The azimuth is a fraction of a full turn, so it needs the wrap-around blend; a plain one
    // between 0.9 and 0.1 would sweep the long way round.
    out.pen.azimuth = InterpolateHue(a.pen.azimuth, b.pen.azimuth, f);
    out.time = InterpolateTime(a.time, b.time, f);
}

// Smoothstep of the ink pool's "drop" curve.
double Drop(double a) {
    // Flat at both ends: 0 stays 0, 0.25 becomes 0.15625, 0.5 stays 0.5 and 1 stays 1.
    return (3 - 2 * a) * a * a;
}

}  // namespace

void TPenInput::Clamp() {
    pressure = HoldTo(pressure, 0.0, 1.0, 1.0);
    altitude = HoldTo(altitude, -1.0, 1.0, 1.0);
    azimuth = HoldTo(azimuth, 0.0, 1.0, 0.25);
    aux = HoldTo(aux, 0.0, 1.0, 0.0);
}

void TStrokePoint::Set(double px, double py, double p) {
    x = px;
    y = py;
    pen = TPenInput(p);
    time = 0;
    speed = 0.0;
    Clamp();
}

void TStrokePoint::Clamp() {
    pen.Clamp();
    speed = HoldTo(speed, 0.0, 1.0, 0.0);
}

TPenEvent::TPenEvent(double px, double py, const TPenInput& sample, uint64_t t) {
    x = px;
    y = py;
    pen = sample;
    time = t;
    speed = 0.0;
    Clamp();
}

// The base Set replaces the pen sample and zeroes the time, so altitude and time must be stored
// after it. The second Clamp is there for the new altitude.
void TPenEvent::Set(double px, double py, double p, double altitude, uint64_t t) {
    TStrokePoint::Set(px, py, p);
    pen.altitude = altitude;
    time = t;
    Clamp();
}

// Blends two values on a circle of length 1 along the shorter arc. From 0.9 to 0.1 at 0.75, b
// becomes 1.1, the blend gives 1.05 and the result is 0.05. One subtraction is enough for inputs
// and t within 0..1.
double InterpolateHue(double a, double b, double t) {
    if (std::fabs(a - b) <= 0.5) return a + (b - a) * t;
    if (a < b)
        a += 1;
    else
        b += 1;
    const double r = a + (b - a) * t;
    return r >= 1 ? r - 1 : r;
}

// Adds up the chords of n equal parameter steps along the curve. A segment without a neighbour on
// both sides is measured as a straight line, so with four points only segment 1 is measured as a
// curve. An index past the end gives 0, since both ends clamp to the same point.
double CurveSegmentLength(const std::vector<TStrokePoint>& points, int i, int n) {
    const int count = static_cast<int>(points.size());
    if (count == 0) return 0.0;
    const int64_t k = i;
    if (k - 1 < 0 || k + 1 >= count || k + 2 >= count)
        return Distance(points[ClampIndex(k, count)], points[ClampIndex(k + 1, count)]);
    const TStrokePoint& p0 = points[i - 1];
    const TStrokePoint& p1 = points[i];
    const TStrokePoint& p2 = points[i + 1];
    const TStrokePoint& p3 = points[i + 2];
    const int steps = std::max(n, 1);
    const double dt = 1.0 / steps;
    double px = p1.x;
    double py = p1.y;
    double t = 0.0;
    double sum = 0.0;
    for (int s = 0; s < steps; ++s) {
        t += dt;
        const double x = CatmullRom(p0.x, p1.x, p2.x, p3.x, t);
        const double y = CatmullRom(p0.y, p1.y, p2.y, p3.y, t);
        sum += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
        px = x;
        py = y;
    }
    return sum;
}

bool CStrokeInput::AddPoint(const TStrokePoint& p) {
    TStrokePoint out;
    return AddPointSmoothed(p, out);
}

bool CStrokeInput::AddPointSmoothed(const TStrokePoint& p, TStrokePoint& out) {
    // Clamp leaves positions alone, and one NaN here would spoil every average while it stayed in
    // the window. A refused point changes neither the stroke nor out.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    TStrokePoint q = p;
    q.Clamp();
    if (windowSize > 0) {
        const size_t size = static_cast<size_t>(windowSize);
        // The window keeps the clamped input, not the averaged result, so smoothing is not fed
        // back into itself. The first point is repeated to fill it, which makes the stroke start
        // exactly there.
        window.push_back(q);
        while (window.size() < size) window.push_back(q);
        // A loop, not one removal, so a window made smaller mid-stroke shrinks at once.
        while (window.size() > size + 1) window.erase(window.begin());
        double sx = 0.0;
        double sy = 0.0;
        double sp = 0.0;
        for (const TStrokePoint& w : window) {
            sx += w.x;
            sy += w.y;
            sp += w.pen.pressure;
        }
        // The count can be one above windowSize. With size 3, a first x of 0 fills three entries;
        // a second x of 8 makes four, and the average is 2.
        const double n = static_cast<double>(window.size());
        if (averageXY) {
            q.x = sx / n;
            q.y = sy / n;
        }
        if (averagePressure) q.pen.pressure = sp / n;
    }
    points.push_back(q);
    out = q;
    return true;
}

void CStrokeInput::Clear() {
    window.clear();
    points.clear();
}

// The pointer leads into the vector, so adding or clearing points can invalidate it.
TStrokePoint* CStrokeInput::GetPoint(int n) {
    if (n < 0 || n >= GetCount()) return nullptr;
    return &points[n];
}

const TStrokePoint* CStrokeInput::GetPoint(int n) const {
    if (n < 0 || n >= GetCount()) return nullptr;
    return &points[n];
}

TStrokePoint CStrokeInput::GetLastPoint() const {
    if (points.empty()) return TStrokePoint();
    return points.back();
}

int CStrokeInput::FindNearestPoint(double x, double y) const {
    int best = -1;
    double bestD = 0.0;
    for (int i = 0; i < GetCount(); ++i) {
        const double dx = points[i].x - x;
        const double dy = points[i].y - y;
        // Squared distances order the same way as real ones, which saves the root. On a tie the
        // earlier point wins, and an empty stroke gives -1.
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

bool CStrokeInput::Interpolate(int index, double f, TStrokePoint& out, double* length) const {
    return smooth == 1 ? InterpolateCurved(index, f, out, length)
                       : InterpolateStraight(index, f, out, length);
}

bool CStrokeInput::InterpolateStraight(int index, double f, TStrokePoint& out,
                                       double* length) const {
    const int count = GetCount();
    if (count == 0 || !std::isfinite(f)) return false;
    // Indices past either end clamp, so from the last point onward both ends are the same point
    // and the length is 0. The fraction is not clamped: values outside 0..1 extrapolate.
    const TStrokePoint& a = points[ClampIndex(index, count)];
    const TStrokePoint& b = points[ClampIndex(int64_t(index) + 1, count)];
    out.x = a.x + (b.x - a.x) * f;
    out.y = a.y + (b.y - a.y) * f;
    out.pen.pressure = a.pen.pressure + (b.pen.pressure - a.pen.pressure) * f;
    InterpolateShared(a, b, f, out);
    if (length) *length = Distance(a, b);
    return true;
}

bool CStrokeInput::InterpolateCurved(int index, double f, TStrokePoint& out, double* length) const {
    const int count = GetCount();
    if (count == 0 || !std::isfinite(f)) return false;
    const int64_t i = index;
    // At the stroke's ends the missing outer neighbours are replaced by the end point itself.
    const TStrokePoint& p0 = points[ClampIndex(i - 1, count)];
    const TStrokePoint& p1 = points[ClampIndex(i, count)];
    const TStrokePoint& p2 = points[ClampIndex(i + 1, count)];
    const TStrokePoint& p3 = points[ClampIndex(i + 2, count)];
    out.x = CatmullRom(p0.x, p1.x, p2.x, p3.x, f);
    out.y = CatmullRom(p0.y, p1.y, p2.y, p3.y, f);
    out.pen.pressure =
        CatmullRom(p0.pen.pressure, p1.pen.pressure, p2.pen.pressure, p3.pen.pressure, f);
    InterpolateShared(p1, p2, f, out);
    if (length) *length = CurveSegmentLength(points, ClampIndex(i, count), kCurveSubdivisions);
    return true;
}

double CStrokeInput::GetTotalLength() const {
    double sum = 0.0;
    for (size_t i = 1; i < points.size(); ++i) sum += Distance(points[i - 1], points[i]);
    return sum;
}

// Rewrites the stored pressures in place, so a second call would process them again. The order
// matters: scaling finds the peak that the fades build on, the ink pools add to the faded result,
// and the last step brings everything back to at most 1.
void CStrokeInput::ApplyPressurePost(const TBrushPP& pp) {
    const size_t n = points.size();
    if (n < 2) return;
    // arc[k]: length along the points from the first to point k; the last is the total.
    std::vector<double> arc(n, 0.0);
    for (size_t k = 1; k < n; ++k) arc[k] = arc[k - 1] + Distance(points[k - 1], points[k]);
    const double total = arc[n - 1];
    // Later steps divide by the total, so a stroke that never moves is left as it is. The negated
    // test also catches NaN.
    if (!(total > 0) || !std::isfinite(total)) return;

    double mean = 0.0;
    for (const TStrokePoint& p : points) mean += p.pen.pressure;
    mean /= static_cast<double>(n);
    // Fingers and mice deliver full pressure, so a high mean means no stylus.
    const double mul = mean >= 0.75 ? FiniteOr(pp.ppFingerMul, 1.0) : FiniteOr(pp.ppStylusMul, 1.0);
    double top = 0.0;
    for (TStrokePoint& p : points) {
        p.pen.pressure *= mul;
        top = std::max(top, p.pen.pressure);
    }

    const double fadeIn = FiniteOr(pp.ppFadeInLen, 0.0);
    const double fadeOut = FiniteOr(pp.ppFadeOutLen, 0.0);
    if ((fadeIn != 0 || fadeOut != 0) && n >= 5) {
        const bool sine = pp.ppFadeFunc == 1;
        for (size_t j = 0; j < n; ++j) {
            // Positions are fractions of the stroke, taken at the preceding point. Five points 10
            // apart give 0, 0, 0.25, 0.5 and 0.75; a fade-in of 0.5 then yields factors 0, 0, 0.5,
            // 1 and 1.
            const double a = j == 0 ? 0.0 : arc[j - 1] / total;
            double e = 1.0;
            if (fadeIn != 0 && a < fadeIn) {
                e = a / fadeIn;
                if (sine) e = std::sin(e * kPi / 2);
            }
            // Where the two fades overlap, this one replaces the fade-in factor instead of
            // multiplying it.
            if (fadeOut != 0 && a > 1 - fadeOut) {
                e = 1 - (a - (1 - fadeOut)) / fadeOut;
                if (sine) e = std::sin(e * kPi / 2);
            }
            // With a fade set, the whole stroke takes the scaled peak times the factor, so the
            // pen's own variation is dropped even between the fades.
            points[j].pen.pressure = std::min(std::max(e * top, 0.0), 1.0);
        }
    }

    const double poolIn = FiniteOr(pp.ppInkPoolInLen, 0.0);
    const double poolOut = FiniteOr(pp.ppInkPoolOutLen, 0.0);
    if (poolIn != 0 || poolOut != 0) {
        const double inPx = poolIn * total;
        const double outPx = poolOut * total;
        // Both draws happen in this order whenever the pool runs, so a seeded sequence repeats.
        const double startAmount =
            FiniteOr(pp.ppInkPoolInAdd, 0.0) + Random01() * FiniteOr(pp.ppInkPoolInRandom, 0.0);
        const double endAmount =
            FiniteOr(pp.ppInkPoolOutAdd, 0.0) + Random01() * FiniteOr(pp.ppInkPoolOutRandom, 0.0);
        const bool drop = pp.ppInkFunc == 1;
        for (size_t j = 0; j < n; ++j) {
            const double s = arc[j];
            double& pressure = points[j].pen.pressure;
            // The strict test also keeps a zero length from reaching the division. With a total of
            // 200 and a pool of 0.1 the reach is 20; at 5 along, a is 0.25 and three quarters of
            // the amount is added, or 0.84375 of it with the drop curve.
            if (inPx > s) {
                double a = s / inPx;
                if (drop) a = Drop(a);
                pressure += (1 - a) * startAmount;
            }
            // Mirrors the start: the full amount lands on the last point. On a short stroke both
            // pools may add to the same point.
            if (s > total - outPx) {
                double a = (total - s) / outPx;
                if (drop) a = Drop(a);
                pressure += (1 - a) * endAmount;
            }
        }
    }

    double peak = 0.0;
    for (const TStrokePoint& p : points) peak = std::max(peak, p.pen.pressure);
    // Dividing the whole stroke keeps its proportions, where clipping would flatten the peaks:
    // with a peak of 1.25, a pressure of 0.5 becomes 0.4.
    if (peak > 1)
        for (TStrokePoint& p : points) p.pen.pressure /= peak;
}

// The points were already averaged when they were added, so the window's contents are not carried
// over.
void CStrokePath::Assign(const CStrokeInput& input) {
    CopyPoints(points, input.points);
    windowSize = input.windowSize;
    smooth = input.smooth;
}

}  // namespace neet
