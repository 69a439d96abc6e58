#include "image/plain/gradient_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/numeric/math_util.h"

namespace neet {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Truncation toward zero in 64 bits, so that repeat and reflect keep their period at points many
// thousand line lengths away (an int saturates past about 32768 of them). Only values beyond
// 2^62, which no drawable line reaches, are held there; NaN gives 0.
int64_t TruncRaw(double v) {
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    if (!(v > -kLimit)) return v != v ? 0 : -int64_t(kLimit);
    if (v >= kLimit) return int64_t(kLimit);
    return int64_t(v);
}

}  // namespace

bool MakeGradientGeometry(TGradientGeometry& out, const TGradientParam& request) {
    out.startX = request.startX;
    out.startY = request.startY;
    out.endX = request.endX;
    out.endY = request.endY;
    const double dx = request.endX - request.startX;
    const double dy = request.endY - request.startY;
    out.angle = SafeAtan2(dy, dx);
    const double l2 = dy * dy + dx * dx;
    if (l2 == 0.0) return false;
    out.length2 = l2;
    out.length = std::sqrt(l2);
    out.inverseLength = 1.0 / out.length;
    // Translate to the start, rotate by -angle, scale by 1 / L; the first row of that product.
    const double cs = std::cos(out.angle), sn = std::sin(out.angle);
    out.a = cs * out.inverseLength;
    out.b = sn * out.inverseLength;
    out.c = -(request.startX * cs + request.startY * sn) * out.inverseLength;
    return true;
}

int LookupGradientIndexF(const TGradientParam& request, const TGradientGeometry& g, double x,
                         double y) {
    int64_t r = 0;
    switch (request.type) {
        case kGradientLinear:
            r = TruncRaw((g.a * x + g.b * y + g.c) * 65535.0);
            break;
        case kGradientRadial: {
            const double ddx = x - g.startX, ddy = y - g.startY;
            const double d2 = ddy * ddy + ddx * ddx;
            r = d2 == 0.0 ? 0 : TruncRaw(std::sqrt(d2) * 65535.0 / g.length);
            break;
        }
        case kGradientConic: {
            double phi = SafeAtan2(y - g.startY, x - g.startX) - g.angle;
            if (phi < 0) phi += kTwoPi;
            if (phi >= kTwoPi) phi -= kTwoPi;
            r = TruncRaw(phi * 65535.0 / kTwoPi);
            break;
        }
        default:
            return 0;
    }
    switch (request.spread) {
        case kSpreadPad:
            return r < 0 ? 0 : (r > 65535 ? 65535 : int(r));
        case kSpreadRepeat:
            return int(r & 0xFFFF);
        case kSpreadReflect: {
            const uint64_t v = r < 0 ? 0u - uint64_t(r) : uint64_t(r);
            return (v >> 16) & 1 ? int(65535 - (v & 0xFFFF)) : int(v & 0xFFFF);
        }
        default:
            return int(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    }
}

}  // namespace neet
