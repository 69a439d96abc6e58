// Points, directions and 4 x 4 matrices of the 3D scene, all in doubles. Points are row vectors
// multiplied on the left (p' = p * M), so row 3 holds the translation and A * B applies A first.
#pragma once

namespace neet {

struct TPoint3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    TPoint3() = default;
    TPoint3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    TPoint3 operator+(const TPoint3& o) const { return TPoint3(x + o.x, y + o.y, z + o.z); }
    TPoint3 operator-(const TPoint3& o) const { return TPoint3(x - o.x, y - o.y, z - o.z); }
    TPoint3 operator*(double f) const { return TPoint3(x * f, y * f, z * f); }
    bool operator==(const TPoint3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const TPoint3& o) const { return !(*this == o); }
    bool IsZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
};

double Length(const TPoint3& p);
TPoint3 Cross(const TPoint3& a, const TPoint3& b);
// Scaled to length; the zero vector stays as it is (it has no direction).
TPoint3 Normalized(const TPoint3& p, double length = 1.0);
// Turns in the scene's sense: about x, y' = y cos a + z sin a; about y, x' = x cos a - z sin a.
TPoint3 RotatedX(const TPoint3& p, double a);
TPoint3 RotatedY(const TPoint3& p, double a);
// (p1 - p0) x (p2 - p1), not normalised: points out of a face whose corners run clockwise on a
// y-down screen seen from outside.
TPoint3 FaceNormal(const TPoint3& p0, const TPoint3& p1, const TPoint3& p2);

struct TMatrix4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& At(int r, int c) { return m[r * 4 + c]; }
    double At(int r, int c) const { return m[r * 4 + c]; }

    static TMatrix4 Identity() { return TMatrix4(); }
    static TMatrix4 Translation(double tx, double ty, double tz);
    static TMatrix4 RotationX(double a);
    static TMatrix4 RotationY(double a);
    // About a unit axis; about (1, 0, 0) it is RotationX.
    static TMatrix4 RotationAxis(const TPoint3& axis, double a);
    static TMatrix4 Scale(double sx, double sy, double sz);
    // Drops every point straight down onto y = 0.
    static TMatrix4 GroundFlattening();

    TMatrix4 operator*(const TMatrix4& b) const;
    // w is ignored: every matrix built here keeps column 3 at (0, 0, 0, 1).
    TPoint3 Transform(const TPoint3& p) const {
        return TPoint3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                       p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    }
};

// Turns about z by rz, then about x by rx, then about y by ry, then the move to position; a scale
// (for imported meshes) comes before everything when given.
TMatrix4 MakeModelMatrix(const TPoint3& position, double rx, double ry, double rz,
                         const TPoint3* scale = nullptr);
// World to view space for an eye turned by pitch rx and yaw ry: the camera looks along +z with +y
// up on the screen and +x to the right.
TMatrix4 MakeViewMatrix(const TPoint3& eye, double rx, double ry);

}  // namespace neet
