// 3D points, matrices and meshes: constructors and products against Qt's QMatrix4x4, the model
// matrix's order of turns, the builders' vertex and face tables with outward normals, the axis
// fields with ties, and placing objects on the ground.
#include <QMatrix4x4>
#include <QVector3D>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/numeric/math_util.h"
#include "engine/scene3d/mesh3d.h"
#include "engine/scene3d/object3d.h"
#include "engine/scene3d/vector3d.h"

namespace geometry3d_test {

using neet::C3DFaceList;
using neet::C3DMesh;
using neet::C3DObject;
using neet::TMatrix4;
using neet::TPoint3;

// Checks the geometry under the scene from the bottom up: matrices and vector turns, then mesh and
// face tables, then whole objects resting on the ground. Matrix results are compared by mapping
// points through both TMatrix4 and QMatrix4x4, with QtTurn bridging the opposite angle signs and
// ExpectSameMap allowing for Qt's floats. The builders are held to literal tables, because vertex
// order decides the winding and the winding decides the normals; ExpectOutward then tests those
// normals without relying on a table. The grounding tests use objects from the same builders.
constexpr double kRadToDeg = 180.0 / neet::kPi;

// Qt turns counter-clockwise about the axis for column vectors; the scene's turns for row
// vectors are the same matrices with the angle negated.
QMatrix4x4 QtTurn(double a, double x, double y, double z) {
    // QMatrix4x4::rotate takes degrees, the scene's turns take radians.
    QMatrix4x4 q;
    q.rotate(static_cast<float>(-a * kRadToDeg), static_cast<float>(x), static_cast<float>(y),
             static_cast<float>(z));
    return q;
}

void ExpectSameMap(const TMatrix4& m, const QMatrix4x4& q, const TPoint3& p) {
    const TPoint3 ours = m.Transform(p);
    const QVector3D theirs = q.map(QVector3D(float(p.x), float(p.y), float(p.z)));
    // Qt computes in float, so the error grows with the coordinates; the tolerance grows along
    // with them, from 1e-4 at the origin to about 0.06 at (200, 200, 200).
    const double tol = 1e-4 * (1.0 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
    EXPECT_NEAR(ours.x, theirs.x(), tol);
    EXPECT_NEAR(ours.y, theirs.y(), tol);
    EXPECT_NEAR(ours.z, theirs.z(), tol);
}

TEST(Geometry3D, ConstructorsAndProductsMatchQt) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-3.2, 3.2), coord(-200, 200);
    for (int trial = 0; trial < 50; ++trial) {
        const double a = angle(rng), b = angle(rng);
        const TPoint3 p(coord(rng), coord(rng), coord(rng));
        const TPoint3 t(coord(rng), coord(rng), coord(rng));
        ExpectSameMap(TMatrix4::RotationX(a), QtTurn(a, 1, 0, 0), p);
        ExpectSameMap(TMatrix4::RotationY(a), QtTurn(a, 0, 1, 0), p);
        const TPoint3 axis = neet::Normalized(TPoint3(coord(rng), coord(rng), coord(rng)));
        ExpectSameMap(TMatrix4::RotationAxis(axis, a), QtTurn(a, axis.x, axis.y, axis.z), p);
        QMatrix4x4 qt;
        qt.translate(float(t.x), float(t.y), float(t.z));
        ExpectSameMap(TMatrix4::Translation(t.x, t.y, t.z), qt, p);
        QMatrix4x4 qs;
        // The negative factor covers a mirrored axis as well as plain stretching.
        qs.scale(2.0f, -0.5f, 3.0f);
        ExpectSameMap(TMatrix4::Scale(2.0, -0.5, 3.0), qs, p);
        // A * B applies A first; Qt's column form composes the other way round.
        ExpectSameMap(
            TMatrix4::RotationX(a) * TMatrix4::RotationY(b) * TMatrix4::Translation(t.x, t.y, t.z),
            qt * QtTurn(b, 0, 1, 0) * QtTurn(a, 1, 0, 0), p);
    }
    // The axis turn about x is the x turn itself, element by element.
    const TMatrix4 ax = TMatrix4::RotationAxis(TPoint3(1, 0, 0), 0.7),
                   rx = TMatrix4::RotationX(0.7);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ax.m[i], rx.m[i], 1e-15) << i;
    // The vector turns agree with the matrices.
    const TPoint3 p(3, -4, 5);
    const TPoint3 vx = neet::RotatedX(p, 0.3), mx = TMatrix4::RotationX(0.3).Transform(p);
    const TPoint3 vy = neet::RotatedY(p, 0.3), my = TMatrix4::RotationY(0.3).Transform(p);
    // Only the two coordinates that the turn changes are compared.
    EXPECT_NEAR(vx.y, mx.y, 1e-12);
    EXPECT_NEAR(vx.z, mx.z, 1e-12);
    EXPECT_NEAR(vy.x, my.x, 1e-12);
    EXPECT_NEAR(vy.z, my.z, 1e-12);
    // Flattening drops a point straight down onto y = 0 and leaves x and z as they were.
    EXPECT_EQ(TMatrix4::GroundFlattening().Transform(TPoint3(1, 2, 3)), TPoint3(1, 0, 3));
}

TEST(Geometry3D, ModelMatrixTurnsAboutZThenXThenYThenMoves) {
    const double rx = 0.4, ry = -1.1, rz = 2.3;
    const TPoint3 pos(10, 20, -30);
    // With row vectors the leftmost factor acts first, so the product below reads in the order of
    // the turns. Moving has to come last, or the turns would swing the object around the world
    // origin instead of its own.
    const TMatrix4 m = neet::MakeModelMatrix(pos, rx, ry, rz);
    const TMatrix4 expected = TMatrix4::RotationAxis(TPoint3(0, 0, 1), rz) *
                              TMatrix4::RotationX(rx) * TMatrix4::RotationY(ry) *
                              TMatrix4::Translation(pos.x, pos.y, pos.z);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected.m[i], 1e-12) << i;
    QMatrix4x4 q;
    q.translate(10, 20, -30);
    // The same chain for column vectors, written in reverse: the turn about z stands rightmost and
    // is applied first.
    ExpectSameMap(m, q * QtTurn(ry, 0, 1, 0) * QtTurn(rx, 1, 0, 0) * QtTurn(rz, 0, 0, 1),
                  TPoint3(7, -8, 9));
    // The roll alone: x' = x cos rz + y sin rz, y' = -x sin rz + y cos rz.
    const TPoint3 r = neet::MakeModelMatrix(TPoint3(), 0, 0, rz).Transform(TPoint3(1, 0, 0));
    EXPECT_NEAR(r.x, std::cos(rz), 1e-12);
    EXPECT_NEAR(r.y, -std::sin(rz), 1e-12);
    // The scale of an imported mesh comes first.
    const TPoint3 s(2, 3, 4);
    // Scaling (1, 1, 1) by (2, 3, 4) before the turns must equal sending (2, 3, 4) through the
    // unscaled matrix. Applied after them, the factors would stretch along the world's axes
    // instead of the mesh's own.
    const TPoint3 scaled = neet::MakeModelMatrix(pos, rx, ry, rz, &s).Transform(TPoint3(1, 1, 1));
    const TPoint3 plain = m.Transform(TPoint3(2, 3, 4));
    EXPECT_NEAR(scaled.x, plain.x, 1e-12);
    EXPECT_NEAR(scaled.y, plain.y, 1e-12);
    EXPECT_NEAR(scaled.z, plain.z, 1e-12);
}

TEST(Geometry3D, NormalisingTheZeroVectorLeavesItAlone) {
    // Dividing by a length of 0 would give NaN, so the zero vector comes back unchanged.
    EXPECT_EQ(neet::Normalized(TPoint3()), TPoint3());
    C3DMesh mesh;
    const neet::T3DVertex* v = mesh.AddVertex(0, 0, 0);
    // A new vertex starts with its normalised position as its normal: zero at the origin, and (0,
    // 0.6, 0.8) for (0, 3, 4), whose length is 5.
    EXPECT_EQ(v->nx, 0.0);
    EXPECT_EQ(v->ny, 0.0);
    EXPECT_EQ(v->nz, 0.0);
    EXPECT_EQ(v->colour, 0xff808080u);
    const neet::T3DVertex* w = mesh.AddVertex(0, 3, 4);
    EXPECT_DOUBLE_EQ(w->ny, 0.6);
    EXPECT_DOUBLE_EQ(w->nz, 0.8);
    // The mesh holds indices 0 and 1; one past the end and a negative index both give null.
    EXPECT_EQ(mesh.GetVertex(2), nullptr);
    EXPECT_EQ(mesh.GetVertex(-1), nullptr);
}

// Every face's normal points away from the solid's centre.
void ExpectOutward(const C3DMesh& mesh, const C3DFaceList& faces, const TPoint3& centre) {
    // The average of a face's corners, seen from the centre, must lie on the side its normal
    // points to. This needs a centre inside the solid and faces whose indices all exist, since the
    // vertices are used without a null check.
    for (int f = 0; f < faces.FaceCount(); ++f) {
        const neet::T3DFace& face = *faces.GetFace(f);
        TPoint3 mid;
        for (int j = 0; j < face.count; ++j) mid = mid + mesh.GetVertex(face.idx[j])->Position();
        mid = mid * (1.0 / face.count);
        const TPoint3 out = mid - centre;
        const double dot = out.x * face.normal.x + out.y * face.normal.y + out.z * face.normal.z;
        EXPECT_GT(dot, 0.0) << "face " << f;
        EXPECT_NEAR(neet::Length(face.normal), 1.0, 1e-12);
    }
}

TEST(Geometry3D, BoxTablesWithOutwardNormals) {
    C3DObject box;
    box.SetBox(4, 6, 2);
    // The origin is the middle of the base, not of the box: x and z run half the size each way
    // while y runs from 0 to the full height. The first four vertices are the top, the last four
    // the bottom in the same order.
    const double v[8][3] = {{-2, 6, 1}, {2, 6, 1}, {2, 6, -1}, {-2, 6, -1},
                            {-2, 0, 1}, {2, 0, 1}, {2, 0, -1}, {-2, 0, -1}};
    ASSERT_EQ(box.mesh.VertexCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box.mesh.GetVertex(i)->Position(), TPoint3(v[i][0], v[i][1], v[i][2])) << i;
    // The corner order gives the normal by the right-hand rule. For face 0 the edges 0-1 and 1-2
    // are (4, 0, 0) and (0, 0, -2), whose cross product (0, 8, 0) points up.
    const int f[6][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {3, 2, 6, 7},
                         {3, 7, 4, 0}, {1, 0, 4, 5}, {4, 7, 6, 5}};
    ASSERT_EQ(box.faces.FaceCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(box.faces.GetFace(i)->count, 4);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(box.faces.GetFace(i)->idx[j], f[i][j]);
    }
    EXPECT_EQ(box.faces.GetFace(0)->normal, TPoint3(0, 1, 0));
    EXPECT_EQ(box.faces.GetFace(5)->normal, TPoint3(0, -1, 0));
    ExpectOutward(box.mesh, box.faces, TPoint3(0, 3, 0));
    // The same table from bounds.
    C3DMesh b;
    b.MakeBoxFromBounds(-2, 2, 0, 6, -1, 1, 0xff000000);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.GetVertex(i)->Position(), box.mesh.GetVertex(i)->Position());
}

TEST(Geometry3D, RoofStairwayAndPlaneTables) {
    C3DObject roof;
    // The last argument places the ridge along the depth, measured from the +z edge: z = 2 / 2 -
    // 0.5 * 2 = 0 here, and 1 for the value 0 below.
    roof.SetRoof(2, 1, 2, 0.5);
    ASSERT_EQ(roof.mesh.VertexCount(), 6);
    EXPECT_EQ(roof.mesh.GetVertex(0)->Position(), TPoint3(-1, 1, 0));
    EXPECT_EQ(roof.mesh.GetVertex(1)->Position(), TPoint3(1, 1, 0));
    ASSERT_EQ(roof.faces.FaceCount(), 5);
    EXPECT_EQ(roof.faces.GetFace(3)->count, 3);
    EXPECT_EQ(roof.faces.GetFace(4)->count, 3);
    // The centre must be under the slopes: at height 0.3 the roof still reaches 0.7 to each side
    // in z.
    ExpectOutward(roof.mesh, roof.faces, TPoint3(0, 0.3, 0));
    roof.SetRoof(2, 1, 2, 0.0);  // ridge above the +z edge
    EXPECT_EQ(roof.mesh.GetVertex(0)->Position(), TPoint3(-1, 1, 1));

    C3DObject stairs;
    stairs.SetStairway(2, 1, 3, 2);
    // Each step has its own eight vertices, four for the riser and four for the tread, and two
    // faces in that order, so step i starts at vertex 8 * i and face 2 * i.
    ASSERT_EQ(stairs.mesh.VertexCount(), 16);
    ASSERT_EQ(stairs.faces.FaceCount(), 4);
    EXPECT_EQ(stairs.mesh.GetVertex(8)->Position(), TPoint3(-1, 2, 3));   // step 1 riser
    EXPECT_EQ(stairs.mesh.GetVertex(12)->Position(), TPoint3(-1, 2, 6));  // step 1 tread
    for (int i = 0; i < 4; ++i) {
        // Risers face the climber (-z), treads face up.
        const TPoint3 expected = i % 2 == 0 ? TPoint3(0, 0, -1) : TPoint3(0, 1, 0);
        const TPoint3 n = stairs.faces.GetFace(i)->normal;
        EXPECT_NEAR(n.x, expected.x, 1e-12) << i;
        EXPECT_NEAR(n.y, expected.y, 1e-12) << i;
        EXPECT_NEAR(n.z, expected.z, 1e-12) << i;
    }
    // Zero steps must also clear the tables left by the call before.
    stairs.SetStairway(2, 1, 3, 0);
    EXPECT_EQ(stairs.mesh.VertexCount(), 0);
    EXPECT_EQ(stairs.faces.FaceCount(), 0);

    C3DObject plane;
    plane.SetPlane(200, 100, 1, 1);
    ASSERT_EQ(plane.mesh.VertexCount(), 4);
    EXPECT_EQ(plane.mesh.GetVertex(0)->Position(), TPoint3(-100, 0, -50));
    EXPECT_EQ(plane.mesh.GetVertex(3)->Position(), TPoint3(100, 0, 50));
    ASSERT_EQ(plane.faces.FaceCount(), 1);
    // Vertices go row by row, so the last two are swapped to walk around the edge instead of
    // crossing it. This winding gives a normal pointing down, as the check on y shows.
    const int q[4] = {0, 1, 3, 2};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(plane.faces.GetFace(0)->idx[j], q[j]);
    EXPECT_NEAR(plane.faces.GetFace(0)->normal.y, -1.0, 1e-12);
    EXPECT_EQ(plane.faces.GetFace(0)->normal.x, 0.0);
    C3DMesh grid;
    grid.MakePlane(30, 20, 3, 2, 0xff000000);
    EXPECT_EQ(grid.VertexCount(), 12);
    // A 3 by 2 grid has 4 vertices per row. Row 1, column 2 is x = -15 + 2 * 10 = 5 and z = -10 +
    // 1 * 10 = 0.
    EXPECT_EQ(grid.GetVertex(1 * 4 + 2)->Position(), TPoint3(5, 0, 0));
    C3DFaceList none;
    none.MakePlaneFaces(0, 3);
    EXPECT_EQ(none.FaceCount(), 0);
}

TEST(Geometry3D, AxisFieldsWithTies) {
    struct Case {
        double w, h, d;
        int longest, shortest, flat;
    };
    // Axes are numbered 0 to 2 for x, y and z. A tie for an extreme gives -1: 200, 100, 100 has a
    // longest axis but no shortest. The flat axis needs an extent of zero, which these boxes lack.
    const Case cases[] = {
        {100, 100, 100, -1, -1, -1},  // a cube decides nothing
        {100, 50, 200, 2, 1, -1},    {200, 100, 100, 0, -1, -1}, {100, 100, 50, -1, 2, -1},
        {50, 100, 100, -1, 0, -1},   {100, 300, 100, 1, -1, -1},
    };
    for (const Case& c : cases) {
        C3DMesh m;
        m.MakeBox(c.w, c.h, c.d, 0xff000000);
        EXPECT_EQ(m.LongestAxis(), c.longest) << c.w << " " << c.h << " " << c.d;
        EXPECT_EQ(m.ShortestAxis(), c.shortest) << c.w << " " << c.h << " " << c.d;
        EXPECT_EQ(m.FlatAxis(), c.flat);
    }
    C3DMesh plane;
    plane.MakePlane(200, 200, 1, 1, 0xff000000);
    EXPECT_EQ(plane.FlatAxis(), 1);
    EXPECT_EQ(plane.ShortestAxis(), 1);
    // The plane's two sides of 200 tie, so only the flat and the shortest axis are decided.
    EXPECT_EQ(plane.LongestAxis(), -1);
    C3DMesh empty;
    empty.UpdateAxes();
    EXPECT_EQ(empty.LongestAxis(), -1);
    EXPECT_EQ(empty.FlatAxis(), -1);
}

TEST(Geometry3D, PlacingOnTheGroundAfterTurns) {
    C3DObject box;
    box.SetBox(100, 100, 100);
    box.PlaceOnGround(0);
    EXPECT_EQ(box.py, 0.0);
    box.rx = neet::DegToRad(90);
    box.PlaceOnGround(0);
    // Turned about x, the box has its old depth upright, from -50 to 50 around its origin, so the
    // origin must rise by 50.
    EXPECT_NEAR(box.py, 50.0, 1e-9);
    box.rx = 0;
    box.rz = neet::DegToRad(45);  // a corner now points down
    box.PlaceOnGround(10);
    // The base corner 50 from the origin sinks by 50 * sin 45, about 35.36; above a ground at 10
    // that makes about 45.36.
    EXPECT_NEAR(box.py, 10 + 50 / std::sqrt(2.0), 1e-9);
    // The billboard flag plays no part.
    box.billboard = true;
    box.PlaceOnGround(10);
    EXPECT_NEAR(box.py, 10 + 50 / std::sqrt(2.0), 1e-9);
}

TEST(Geometry3D, GroundingAnObjectWithoutFacesKeepsItsHeight) {
    C3DObject stairs;
    stairs.SetStairway(100, 20, 30, 0);
    // A height other than 0 shows that PlaceOnGround leaves py alone when there are no faces to
    // measure, instead of resetting it to the ground.
    stairs.py = 42;
    stairs.PlaceOnGround(0);
    EXPECT_EQ(stairs.py, 42.0);
    C3DObject camera;
    camera.SetCamera(neet::C3DCamera());
    camera.py = -3;
    camera.PlaceOnGround(0);
    EXPECT_EQ(camera.py, -3.0);
}

}  // namespace geometry3d_test
