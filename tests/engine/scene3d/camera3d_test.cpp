// The camera: its eye for several poses, projections against QMatrix4x4::lookAt with a matching
// perspective, the viewport centre at z = 0, the focal factor's edge angles, roll, and the near
// clipping of segments.
#include <QMatrix4x4>
#include <QVector3D>
#include <QVector4D>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/numeric/math_util.h"
#include "engine/scene3d/scene3d.h"
#include "image/plain/image.h"

namespace camera3d_test {

using neet::C3DCamera;
using neet::C3DScene;
using neet::DegToRad;
using neet::TPoint2;
using neet::TPoint3;
using neet::TRect;

// Pins down the camera's conventions, first on C3DCamera alone and then through C3DScene, which
// takes the same pose fields and adds a viewport. A pose is written into the fields, UpdateEye
// derives the eye from it, ViewMatrix carries world points into view space with depth along +z,
// and Project turns those into pixels. Expected values come from poses worked by hand and from
// QtProject, a separate path built on Qt's matrices. The last test goes through Render and reads
// the drawn lines back from a trace.
TEST(Camera3D, EyeForPoses) {
    C3DCamera c;
    EXPECT_NEAR(c.eye.x, 0.0, 1e-9);
    EXPECT_NEAR(c.eye.y, 300.0, 1e-9);
    EXPECT_NEAR(c.eye.z, -600 * std::cos(DegToRad(30)), 1e-9);
    struct Pose {
        double ry, rx, d;
        TPoint3 target, eye;
    };
    // The rows fit eye = target + d * (sin ry * cos rx, -sin rx, -cos ry * cos rx). In the last
    // row cos ry is 0, so z drops out, and x and y both come to -10 / sqrt(2).
    const Pose poses[] = {
        {DegToRad(90), 0, 100, TPoint3(10, 0, 0), TPoint3(110, 0, 0)},
        {DegToRad(180), 0, 50, TPoint3(0, 5, 0), TPoint3(0, 5, 50)},
        {0, DegToRad(-90), 200, TPoint3(1, 2, 3), TPoint3(1, 202, 3)},  // straight down
        {DegToRad(-90), DegToRad(45), 10, TPoint3(),
         TPoint3(-10 / std::sqrt(2.0), -10 / std::sqrt(2.0), 0)},
    };
    for (const Pose& p : poses) {
        c.ry = p.ry;
        c.rx = p.rx;
        c.distance = p.d;
        c.target = p.target;
        // The eye is derived from the pose fields, so it has to be worked out again after they
        // change.
        c.UpdateEye();
        EXPECT_NEAR(c.eye.x, p.eye.x, 1e-9);
        EXPECT_NEAR(c.eye.y, p.eye.y, 1e-9);
        EXPECT_NEAR(c.eye.z, p.eye.z, 1e-9);
        // The eye looks at the target: it lands on the view axis.
        const TPoint3 t = c.ViewMatrix().Transform(p.target);
        EXPECT_NEAR(t.x, 0.0, 1e-9);
        EXPECT_NEAR(t.y, 0.0, 1e-9);
        EXPECT_NEAR(t.z, p.d, 1e-9);
    }
}

TEST(Camera3D, EqualsComparesEveryValueExactly) {
    C3DCamera c;
    c.target = TPoint3(1, 2, 3);
    c.rz = 0.25;
    c.UpdateEye();
    const neet::T3DCameraParams same = c.GetParams();
    EXPECT_TRUE(c.Equals(same));
    for (int field = 0; field < 8; ++field) {
        // A fresh copy each time, so that a single value differs, and by one step of double
        // precision; a comparison with a tolerance would miss it.
        neet::T3DCameraParams p = same;
        double* values[8] = {&p.distance, &p.rx,       &p.ry,       &p.rz,
                             &p.target.x, &p.target.y, &p.target.z, &p.fov};
        *values[field] = std::nextafter(*values[field], 1e9);
        EXPECT_FALSE(c.Equals(p)) << field;
    }
    C3DCamera d;
    d.SetFromParams(same);
    EXPECT_TRUE(d.Equals(same));
    // With ry = 0 and target x = 1 the eye's x is 1, not the 0 of a new camera, so SetFromParams
    // has to refresh the eye too.
    EXPECT_NEAR(d.eye.x, c.eye.x, 1e-12);
}

// Qt's camera looks along -z with x to the right, ours along +z: mirroring x makes the two the
// same picture.
TPoint2 QtProject(const C3DScene& s, const TRect& vp, const TPoint3& p) {
    const double scale = std::sqrt(double(vp.w) * vp.w + double(vp.h) * vp.h);
    const double focal = std::tan(neet::kPi / 2 - DegToRad(s.fov) / 2);
    // The scene scales by the viewport's diagonal, Qt by its height, so the angle is converted:
    // half the height is focal * scale * tan(vertical / 2). For 640x480 at 90 degrees the scale is
    // 800 and the focal factor 1, giving 2 * atan(0.3), about 33.4 degrees.
    const double vertical = 2 * std::atan(vp.h / (2 * focal * scale)) * 180 / neet::kPi;
    QMatrix4x4 proj;
    proj.perspective(float(vertical), float(vp.w) / float(vp.h), 0.5f, 100000.0f);
    QMatrix4x4 roll;
    roll.rotate(float(s.rz * 180 / neet::kPi), 0, 0, 1);
    QMatrix4x4 view;
    view.lookAt(QVector3D(float(-s.eye.x), float(s.eye.y), float(s.eye.z)),
                QVector3D(float(-s.target.x), float(s.target.y), float(s.target.z)),
                QVector3D(0, 1, 0));
    // Column vectors read from right to left: view, then roll about the view axis, then
    // perspective.
    const QVector4D clip = proj * roll * view * QVector4D(float(-p.x), float(p.y), float(p.z), 1);
    const double nx = clip.x() / clip.w(), ny = clip.y() / clip.w();
    return TPoint2(vp.x + vp.w * 0.5 + nx * vp.w * 0.5, vp.y + vp.h * 0.5 - ny * vp.h * 0.5);
}

TEST(Camera3D, ProjectionsMatchLookAtWithAMatchingPerspective) {
    struct Pose {
        double ryDeg, rxDeg, rzDeg, fov, d;
        TPoint3 target;
        TRect vp;
    };
    const Pose poses[] = {
        {0, -30, 0, 90, 600, TPoint3(), TRect(0, 0, 640, 480)},
        {37, -12, 0, 60, 350, TPoint3(20, 10, -40), TRect(0, 0, 800, 600)},
        {-135, -45, 0, 30, 900, TPoint3(-5, 0, 5), TRect(10, 20, 300, 500)},
        {200, 20, 0, 120, 250, TPoint3(0, 50, 0), TRect(0, 0, 64, 48)},
        {45, -10, 25, 90, 600, TPoint3(), TRect(0, 0, 640, 480)},  // rolled
        {-80, -60, -70, 75, 500, TPoint3(3, 4, 5), TRect(5, 5, 400, 400)},
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coord(-150, 150);
    for (const Pose& pose : poses) {
        C3DScene s;
        s.ry = DegToRad(pose.ryDeg);
        s.rx = DegToRad(pose.rxDeg);
        s.rz = DegToRad(pose.rzDeg);
        s.fov = pose.fov;
        s.distance = pose.d;
        s.target = pose.target;
        s.UpdateEye();
        s.SetViewport(pose.vp);
        const neet::TMatrix4 view = s.ViewMatrix();
        for (int i = 0; i < 40; ++i) {
            const TPoint3 p = pose.target + TPoint3(coord(rng), coord(rng), coord(rng));
            const TPoint3 v = view.Transform(p);
            // Offsets reach at most 150 * sqrt(3), about 260, so only the pose at distance 250 can
            // bring a point this near or behind the eye, where dividing by the depth magnifies
            // Qt's float rounding.
            if (v.z < 10) continue;
            const TPoint2 ours = s.Project(v);
            const TPoint2 qt = QtProject(s, pose.vp, p);
            EXPECT_NEAR(ours.x, qt.x, 0.001) << pose.ryDeg << " " << i;
            EXPECT_NEAR(ours.y, qt.y, 0.001) << pose.ryDeg << " " << i;
        }
    }
}

TEST(Camera3D, ViewportScaleFocalAndTheCentre) {
    C3DScene s;
    s.SetViewport(TRect(10, 20, 640, 480));
    EXPECT_DOUBLE_EQ(s.GetScale(), 800.0);
    EXPECT_NEAR(s.GetFocal(), 1.0, 1e-15);
    // A depth of 0 cannot be divided by; such a point goes to the exact centre whatever its x and
    // y.
    const TPoint2 c = s.Project(TPoint3(123, -45, 0));
    EXPECT_EQ(c.x, 10 + 320.0);
    EXPECT_EQ(c.y, 20 + 240.0);
    // A point at the half angle lands one diagonal from the centre.
    const TPoint2 edge = s.Project(TPoint3(1, 0, 1));
    // 330 + 1 * 800 = 1130 lies far outside the viewport: Project does not clip.
    EXPECT_NEAR(edge.x, 330 + 800, 1e-9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN and angles not strictly between 0 and 180 fall back to the factor that 90 degrees gives.
    for (double fov : {0.0, 180.0, 200.0, -5.0, nan}) {
        s.fov = fov;
        s.SetViewport(TRect(0, 0, 640, 480));
        EXPECT_EQ(s.GetFocal(), 1.0) << fov;
    }
    s.fov = 60;
    s.SetViewport(TRect(0, 0, 640, 480));
    EXPECT_NEAR(s.GetFocal(), std::sqrt(3.0), 1e-12);
    s.SetViewport(TRect(0, 0, 0, 0));
    EXPECT_EQ(s.GetScale(), 0.0);
}

TEST(Camera3D, RollTurnsTheProjectedPicture) {
    C3DScene s;
    s.rz = DegToRad(90);
    s.SetViewport(TRect(0, 0, 100, 100));
    // (u, v) = (1, 0) turns to (0, 1): straight up on the screen.
    const TPoint2 p = s.Project(TPoint3(1, 0, 1));
    const double diag = std::sqrt(2.0) * 100;
    EXPECT_NEAR(p.x, 50, 1e-9);
    EXPECT_NEAR(p.y, 50 - diag, 1e-9);
}

TEST(Camera3D, SegmentsAreCutAtTheNearDistance) {
    // A camera at the origin looking along +z: view space is world space.
    neet::C3DObjectList list;
    neet::C3DObject* o = list.AddObject(nullptr);
    neet::C3DMesh mesh;
    mesh.AddVertex(-1, 1, 1);
    mesh.AddVertex(3, -1, 3);
    mesh.AddVertex(5, 1, 0.5);  // with vertex 0, wholly before the near distance
    neet::C3DFaceList faces;
    faces.AddTriangle(0, 1, 2);
    o->SetMesh(mesh, faces, 4, 2, 2.5);
    // SetMesh fits the mesh to the given sizes, here 4 over an extent of 6 in x; a scale of 1 puts
    // the vertices back at the coordinates given above.
    o->meshScale = TPoint3(1, 1, 1);
    list.AddObject(nullptr);  // current, so the mesh draws without its bounding box
    C3DScene s;
    s.rx = 0;
    s.distance = 0;
    s.UpdateEye();
    s.SetObjectList(&list);
    neet::T3DRenderTrace trace;
    s.SetTrace(&trace);
    neet::CImage32 image(64, 48);
    s.Render(image, nullptr, TRect(0, 0, 64, 48));
    // Horizon, then edges 0-1 (cut) and 1-2 (cut); 2-0 lies before the near plane.
    ASSERT_EQ(trace.lines.size(), 3u);
    const TPoint2 cut = s.Project(TPoint3(1, 0, 2));  // halfway from z 1 to z 3
    EXPECT_NEAR(trace.lines[1].x0, cut.x, 1e-9);
    EXPECT_NEAR(trace.lines[1].y0, cut.y, 1e-9);
    const TPoint2 end = s.Project(TPoint3(3, -1, 3));
    EXPECT_NEAR(trace.lines[1].x1, end.x, 1e-9);
    // Going from z 3 to 0.5, depth 2 is reached at (3 - 2) / 2.5 = 0.4 of the edge, so the cut is
    // at (3.8, -0.2, 2).
    const TPoint2 cut2 = s.Project(TPoint3(3 + 2 * 0.4, -1 + 2 * 0.4, 2));
    EXPECT_NEAR(trace.lines[2].x1, cut2.x, 1e-9);
    EXPECT_NEAR(trace.lines[2].y1, cut2.y, 1e-9);
    EXPECT_FALSE(trace.lines[1].thick);  // meshes draw one-pixel lines
}

}  // namespace camera3d_test
