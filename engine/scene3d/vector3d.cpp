// The arithmetic of 3D points and matrices.
#include "engine/scene3d/vector3d.h"

#include <cmath>

namespace neet {

// Provides the vector operations and builds the matrices that carry points from object to world to
// view space. The matrix builders start from the identity that a new TMatrix4 holds and overwrite
// only the entries they need. MakeModelMatrix and MakeViewMatrix chain them with the step that
// acts first on the left.
double Length(const TPoint3& p) {
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

TPoint3 Cross(const TPoint3& a, const TPoint3& b) {
    return TPoint3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

TPoint3 Normalized(const TPoint3& p, double length) {
    const double l = Length(p);
    if (l == 0.0) return p;
    return p * (length / l);
}

TPoint3 RotatedX(const TPoint3& p, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return TPoint3(p.x, p.y * c + p.z * s, -p.y * s + p.z * c);
}

TPoint3 RotatedY(const TPoint3& p, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return TPoint3(p.x * c - p.z * s, p.y, p.x * s + p.z * c);
}

TPoint3 FaceNormal(const TPoint3& p0, const TPoint3& p1, const TPoint3& p2) {
    return Cross(p1 - p0, p2 - p1);
}

TMatrix4 TMatrix4::Translation(double tx, double ty, double tz) {
    TMatrix4 r;
    r.m[12] = tx;
    r.m[13] = ty;
    r.m[14] = tz;
    return r;
}

TMatrix4 TMatrix4::RotationX(double a) {
    TMatrix4 r;
    const double c = std::cos(a), s = std::sin(a);
    r.At(1, 1) = c;
    r.At(1, 2) = -s;
    r.At(2, 1) = s;
    r.At(2, 2) = c;
    return r;
}

TMatrix4 TMatrix4::RotationY(double a) {
    TMatrix4 r;
    const double c = std::cos(a), s = std::sin(a);
    r.At(0, 0) = c;
    r.At(0, 2) = s;
    r.At(2, 0) = -s;
    r.At(2, 2) = c;
    return r;
}

// k is used as given, so it must already have length 1 for the result to be a pure turn.
TMatrix4 TMatrix4::RotationAxis(const TPoint3& k, double a) {
    TMatrix4 r;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    r.At(0, 0) = t * k.x * k.x + c;
    r.At(0, 1) = t * k.x * k.y - s * k.z;
    r.At(0, 2) = t * k.x * k.z + s * k.y;
    r.At(1, 0) = t * k.x * k.y + s * k.z;
    r.At(1, 1) = t * k.y * k.y + c;
    r.At(1, 2) = t * k.y * k.z - s * k.x;
    r.At(2, 0) = t * k.x * k.z - s * k.y;
    r.At(2, 1) = t * k.y * k.z + s * k.x;
    r.At(2, 2) = t * k.z * k.z + c;
    return r;
}

TMatrix4 TMatrix4::Scale(double sx, double sy, double sz) {
    TMatrix4 r;
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    return r;
}

TMatrix4 TMatrix4::GroundFlattening() {
    TMatrix4 r;
    // With no translation in y either, the height becomes 0 and the rest stays: (3, 7, 2) goes to
    // (3, 0, 2).
    r.m[5] = 0.0;
    return r;
}

TMatrix4 TMatrix4::operator*(const TMatrix4& b) const {
    TMatrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i * 4 + j] = m[i * 4] * b.m[j] + m[i * 4 + 1] * b.m[4 + j] +
                             m[i * 4 + 2] * b.m[8 + j] + m[i * 4 + 3] * b.m[12 + j];
        }
    }
    return r;
}

TMatrix4 MakeModelMatrix(const TPoint3& position, double rx, double ry, double rz,
                         const TPoint3* scale) {
    const TMatrix4 a = TMatrix4::RotationX(rx) * TMatrix4::RotationY(ry);
    // The roll turns about the object's own forward axis as the other two turns left it.
    const TPoint3 k = a.Transform(TPoint3(0, 0, 1));
    // Rolling last about the turned axis equals rolling first about z. k keeps length 1 because a
    // only turns it.
    TMatrix4 m = a * TMatrix4::RotationAxis(k, rz) *
                 TMatrix4::Translation(position.x, position.y, position.z);
    // Multiplied on the left so that it stretches along the object's own axes, before any turn.
    if (scale) m = TMatrix4::Scale(scale->x, scale->y, scale->z) * m;
    return m;
}

// Undoes the camera pose in reverse: the eye moves to the origin, then yaw and pitch are turned
// back. With the eye at (0, 5, 0) and no turn, (0, 5, 10) becomes (0, 0, 10), straight ahead.
TMatrix4 MakeViewMatrix(const TPoint3& eye, double rx, double ry) {
    return TMatrix4::Translation(-eye.x, -eye.y, -eye.z) * TMatrix4::RotationY(-ry) *
           TMatrix4::RotationX(-rx);
}

}  // namespace neet
