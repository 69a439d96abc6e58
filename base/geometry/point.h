// The plain two-double point shared by geometry code: polygon vertices, polylines, point lists.
#pragma once

namespace neet {

struct TPoint2 {
    double x = 0.0;
    double y = 0.0;

    TPoint2() = default;
    TPoint2(double px, double py) : x(px), y(py) {}

    bool operator==(const TPoint2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TPoint2& o) const { return !(*this == o); }
    // Both coordinates compare equal (so a NaN coordinate is never equal).
    bool Equals(const TPoint2& o) const { return *this == o; }
};

}  // namespace neet
