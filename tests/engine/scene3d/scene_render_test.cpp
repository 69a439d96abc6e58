// Rendering a scene: depth order, culling, face grids, the horizon, shadows, axis icons and the
// vanishing data of the selected object; picking the object under a point.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/numeric/math_util.h"
#include "engine/scene3d/scene3d.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"

namespace scene_render_test {

using neet::C3DObject;
using neet::C3DObjectList;
using neet::C3DScene;
using neet::CImage32;
using neet::DegToRad;
using neet::T3DRenderTrace;
using neet::TPoint2;
using neet::TPoint3;
using neet::TRect;

void Fill(CImage32& image, uint32_t colour) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) *image.PixelPtr(x, y) = colour;
}

int Count(const CImage32& image, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += *image.PixelPtr(x, y) == colour ? 1 : 0;
    return n;
}

struct Fixture {
    C3DObjectList list;
    C3DScene scene;
    T3DRenderTrace trace;
    CImage32 image{640, 480};
    CImage32 shadow{640, 480};
    TRect vp{0, 0, 640, 480};

    Fixture() {
        scene.SetObjectList(&list);
        scene.SetTrace(&trace);
    }
    void Render() {
        Fill(image, 0xffffffffu);
        Fill(shadow, 0xffff0000u);
        scene.Render(image, &shadow, vp);
    }
    // Lines of the colour in drawing order, thick (edges) or thin (grids).
    int Lines(uint32_t colour, bool thick) const {
        int n = 0;
        for (const auto& l : trace.lines) n += l.colour == colour && l.thick == thick ? 1 : 0;
        return n;
    }
};

TEST(SceneRender, NoListDrawsNothingAndPicksNothing) {
    C3DScene scene;
    CImage32 image(64, 48);
    Fill(image, 0xffffffffu);
    scene.Render(image, nullptr, TRect(0, 0, 64, 48));
    EXPECT_EQ(Count(image, 0xffffffffu), 64 * 48);
    EXPECT_EQ(scene.Pick(TRect(0, 0, 64, 48), 32, 24), -1);
}

TEST(SceneRender, GroundFirstThenFarthestTiesKeepListOrder) {
    Fixture f;
    C3DObject* near = f.list.AddBox(0xff000001);
    near->pz = -200;
    C3DObject* far = f.list.AddBox(0xff000002);
    far->pz = 300;
    C3DObject* tie = f.list.AddBox(0xff000003);
    tie->pz = 300;
    C3DObject* ground = f.list.AddPlane(0xff000004);
    ground->stage = true;
    ground->SetPlane(2000, 2000, 1, 1);
    ground->pz = -300;  // nearer than every box, drawn first all the same
    f.scene.SetShadowing(false);
    f.Render();
    std::vector<uint32_t> order;
    for (const auto& l : f.trace.lines)
        if (order.empty() || order.back() != l.colour) order.push_back(l.colour);
    const std::vector<uint32_t> expected = {0xff000000u, 0xff000004u, 0xff000002u, 0xff000003u,
                                            0xff000001u};
    EXPECT_EQ(order, expected);  // the horizon is black
}

TEST(SceneRender, CullingDropsExactlyTheFacesTurnedAway) {
    for (double yawDeg : {0.0, 30.0, 135.0, -100.0}) {
        Fixture f;
        C3DObject* box = f.list.AddBox(0xff0000ffu);
        box->SetBox(120, 80, 60);
        box->ry = 0.3;
        box->px = 20;
        f.scene.ry = DegToRad(yawDeg);
        f.scene.UpdateEye();
        f.scene.SetCulling(true);
        f.Render();
        // Faces seen from the eye: the outward normal points towards it.
        const neet::TMatrix4 m = box->ModelMatrix(f.scene.ry);
        int facing = 0;
        for (const neet::T3DFace& face : box->faces.Faces()) {
            TPoint3 mid, corners[4];
            for (int j = 0; j < 4; ++j) {
                corners[j] = m.Transform(box->mesh.GetVertex(face.idx[j])->Position());
                mid = mid + corners[j] * 0.25;
            }
            const TPoint3 n = neet::FaceNormal(corners[0], corners[1], corners[2]);
            const TPoint3 toEye = f.scene.eye - mid;
            facing += n.x * toEye.x + n.y * toEye.y + n.z * toEye.z > 0 ? 1 : 0;
        }
        EXPECT_GE(facing, 1);
        EXPECT_LE(facing, 3);
        EXPECT_EQ(f.Lines(0xff0000ffu, true), 4 * facing) << yawDeg;
        f.scene.SetCulling(false);
        f.Render();
        EXPECT_EQ(f.Lines(0xff0000ffu, true), 24);
    }
}

TEST(SceneRender, GridsFollowTheLongShortAndSquareRules) {
    Fixture f;
    // 200 x 200 x 100: z is the shortest axis, no longest (tie), no flat axis.
    C3DObject* box = f.list.AddBox(0xff00ff00u);
    box->SetBox(200, 200, 100);
    box->SetDivisions(4, 2);
    f.scene.SetShadowing(false);
    f.Render();
    // Square +-z faces take the long divisions both ways (3 + 3 lines each); top, bottom and the
    // +-x sides have one long side (3 lines) and one short (1 line).
    EXPECT_EQ(f.Lines(0xff00ff00u, false), 2 * 6 + 4 * 4);
    // 100 x 100 x 200: no shortest axis, so the square ends take the short divisions.
    box->SetBox(100, 100, 200);
    f.Render();
    EXPECT_EQ(f.Lines(0xff00ff00u, false), 2 * 2 + 4 * 4);
    // The default divisions draw no inner line.
    box->SetDivisions(1, 1);
    f.Render();
    EXPECT_EQ(f.Lines(0xff00ff00u, false), 0);
    EXPECT_EQ(f.Lines(0xff00ff00u, true), 24);
}

TEST(SceneRender, EveryTenthGridLineIsDarker) {
    for (int div : {10, 25}) {
        Fixture f;
        C3DObject* plane = f.list.AddPlane(0xff00ff00u);
        plane->SetDivisions(div, div);  // a square plane is flat: the short divisions apply
        f.Render();
        const int all = static_cast<int>(f.trace.lines.size()) - 1 - 4;  // horizon, edges
        EXPECT_EQ(all, 2 * (div - 1));
        EXPECT_EQ(f.Lines(0xff00ff00u, false), 2 * (div - 1) - 2 * ((div - 1) / 10));
        // Black over the colour at coverage 32.
        EXPECT_EQ(f.Lines(0xff00df00u, false), 2 * ((div - 1) / 10)) << div;
    }
}

TEST(SceneRender, HorizonOnlyInsideTwiceTheHeight) {
    // Eye at ground level, looking level: the horizon is the viewport's middle row, which the
    // viewport's offset moves by whole pixels.
    struct Case {
        int vy;
        bool drawn;
    };
    const Case cases[] = {
        {72 - 24, true}, {71, true}, {72, false}, {-96 - 24, true}, {-97 - 24, false}};
    for (const Case& c : cases) {
        C3DObjectList list;
        C3DScene scene;
        scene.SetObjectList(&list);
        scene.rx = 0;
        scene.UpdateEye();
        T3DRenderTrace trace;
        scene.SetTrace(&trace);
        CImage32 image(64, 48);
        scene.Render(image, nullptr, TRect(0, c.vy, 64, 48));
        ASSERT_EQ(trace.lines.size(), c.drawn ? 1u : 0u) << c.vy;
        if (c.drawn) {
            EXPECT_EQ(trace.lines[0].y0, c.vy + 24.0);
            EXPECT_EQ(trace.lines[0].x0, 32 - 128.0);
            EXPECT_EQ(trace.lines[0].x1, 32 + 128.0);
            EXPECT_EQ(trace.lines[0].opacity, 96);
        }
    }
    // Looking straight down leaves it out.
    C3DObjectList list;
    C3DScene scene;
    scene.SetObjectList(&list);
    scene.rx = DegToRad(-89);
    scene.UpdateEye();
    T3DRenderTrace trace;
    scene.SetTrace(&trace);
    CImage32 image(64, 48);
    scene.Render(image, nullptr, TRect(0, 0, 64, 48));
    EXPECT_TRUE(trace.lines.empty());
}

TEST(SceneRender, TheHorizonStaysPutAsTheCameraTurns) {
    // fov 90, pitch -10 degrees: the horizon lies tan(10 degrees) diagonals above the centre.
    const double expected = 240 - std::tan(DegToRad(10)) * 800;
    for (double yawDeg : {0.0, 45.0, -45.0, 90.0, -135.0, 135.0, 180.0, 300.0}) {
        C3DObjectList list;
        C3DScene scene;
        scene.SetObjectList(&list);
        scene.rx = DegToRad(-10);
        scene.ry = DegToRad(yawDeg);
        scene.UpdateEye();
        T3DRenderTrace trace;
        scene.SetTrace(&trace);
        CImage32 image(640, 480);
        scene.Render(image, nullptr, TRect(0, 0, 640, 480));
        ASSERT_EQ(trace.lines.size(), 1u) << yawDeg;
        EXPECT_NEAR(trace.lines[0].y0, expected, 0.01) << yawDeg;
        EXPECT_NEAR(trace.lines[0].y1, expected, 0.01) << yawDeg;
    }
}

TEST(SceneRender, ShadowsOfFacesPastTheNearPlaneOnly) {
    Fixture f;
    C3DObject* box = f.list.AddBox(0xff0000ffu);
    box->py = 50;  // floating: its shadow lies on the ground below it
    C3DObject* ground = f.list.AddPlane(0xffd0d0d0u);
    ground->stage = true;
    f.Render();
    EXPECT_EQ(f.trace.shadows.size(), 6u);  // the ground casts none
    EXPECT_GT(Count(f.shadow, 0xff000000u), 1000);
    // The shadow is the box's footprint: its corners are the projected ground corners.
    const neet::TMatrix4 view = f.scene.ViewMatrix();
    const TPoint2 corner = f.scene.Project(view.Transform(TPoint3(-50, 0, 50)));
    bool found = false;
    for (const auto& poly : f.trace.shadows)
        for (const TPoint2& p : poly)
            found |= std::fabs(p.x - corner.x) < 1e-9 && std::fabs(p.y - corner.y) < 1e-9;
    EXPECT_TRUE(found);
    // The camera inside the box's footprint: only faces whose dropped corners all lie past the
    // near distance cast a shadow.
    f.scene.distance = 1;
    f.scene.UpdateEye();
    f.Render();
    const neet::TMatrix4 flat =
        box->ModelMatrix(f.scene.ry) * neet::TMatrix4::GroundFlattening() * f.scene.ViewMatrix();
    size_t past = 0;
    for (const neet::T3DFace& face : box->faces.Faces()) {
        bool all = true;
        for (int j = 0; j < face.count; ++j)
            all &= flat.Transform(box->mesh.GetVertex(face.idx[j])->Position()).z >= 2.0;
        past += all ? 1 : 0;
    }
    EXPECT_EQ(past, 1u);  // the far side only
    EXPECT_EQ(f.trace.shadows.size(), past);
    // Shadowing off draws none; dim lightens shadows of objects not selected.
    f.scene.distance = 600;
    f.scene.UpdateEye();
    f.scene.SetShadowing(false);
    f.Render();
    EXPECT_EQ(Count(f.shadow, 0xffff0000u), 640 * 480);
    f.scene.SetShadowing(true);
    f.scene.SetDim(true);
    f.list.SetCurrent(1);
    f.list.SelectOnly(1);
    f.Render();
    ASSERT_FALSE(f.trace.shadowColours.empty());
    EXPECT_EQ(f.trace.shadowColours[0], 0xff808080u);
}

TEST(SceneRender, DimLightensObjectsOtherThanTheSelectedOne) {
    Fixture f;
    f.list.AddBox(0xff000000u);
    f.list.AddBox(0xff0000ffu)->px = 300;
    f.scene.SetDim(true);
    f.Render();
    EXPECT_EQ(f.Lines(0xff0000ffu, true), 24);  // selected
    // White over black at coverage 196.
    EXPECT_EQ(f.Lines(0xffc4c4c4u, true), 24);
}

TEST(SceneRender, AxisIconsOnTheSelectedBoxOnly) {
    Fixture f;
    CImage32 icons[3];
    const uint32_t colours[3] = {0xffff8000u, 0xff00a000u, 0xff8000ffu};
    for (int k = 0; k < 3; ++k) {
        icons[k].Resize(6, 6);
        Fill(icons[k], colours[k]);
        *icons[k].PixelPtr(0, 0) = 0xff0000ffu;  // the key stays transparent
    }
    f.scene.SetIcons(&icons[0], &icons[1], &icons[2]);
    f.list.AddBox(0xff000000u);
    f.Render();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Count(f.image, colours[k]), 35) << k;
    EXPECT_EQ(Count(f.image, 0xff0000ffu), 0);
    // The y icon sits at the middle of the +x side's first edge.
    const neet::TMatrix4 mv = f.list.GetItem(0)->ModelMatrix(f.scene.ry) * f.scene.ViewMatrix();
    const TPoint2 mid = f.scene.Project(mv.Transform(TPoint3(50, 50, 50)));
    EXPECT_EQ(*f.image.PixelPtr(int(mid.x) + 3, int(mid.y) + 3), colours[1]);
    // Not selected: no icons.
    f.list.AddPlane(0xff000000u)->px = 5000;
    f.Render();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Count(f.image, colours[k]), 0) << k;
}

// Where the lines through a, b and through c, d meet (independent of the scene's helper).
bool Meet(const TPoint2& a, const TPoint2& b, const TPoint2& c, const TPoint2& d, TPoint2& out) {
    const double d1x = b.x - a.x, d1y = b.y - a.y, d2x = d.x - c.x, d2y = d.y - c.y;
    const double den = d1x * d2y - d1y * d2x;
    if (den == 0) return false;
    const double t = ((c.x - a.x) * d2y - (c.y - a.y) * d2x) / den;
    out = TPoint2(a.x + d1x * t, a.y + d1y * t);
    return true;
}

TEST(SceneRender, VanishingPointsAreTheCrossingsOfTheProjectedEdges) {
    Fixture f;
    C3DObject* box = f.list.AddBox(0xff000000u);
    box->ry = 0.4;
    f.scene.ry = 0.2;
    f.scene.UpdateEye();
    f.Render();
    const neet::TMatrix4 mv = box->ModelMatrix(f.scene.ry) * f.scene.ViewMatrix();
    std::vector<TPoint2> expected;
    std::vector<double> directions;
    for (const neet::T3DFace& face : box->faces.Faces()) {
        TPoint2 s[4];
        for (int j = 0; j < 4; ++j)
            s[j] = f.scene.Project(mv.Transform(box->mesh.GetVertex(face.idx[j])->Position()));
        const int pairs[2][4] = {{0, 1, 3, 2}, {1, 2, 3, 0}};
        for (const auto& p : pairs) {
            const double a1 = std::atan2(s[p[1]].y - s[p[0]].y, s[p[1]].x - s[p[0]].x);
            const double a2 = std::atan2(s[p[3]].y - s[p[2]].y, s[p[3]].x - s[p[2]].x);
            double diff = std::fabs(std::remainder(a1 - a2, neet::kPi));
            TPoint2 m;
            if (diff < DegToRad(0.1))
                directions.push_back(a1);
            else if (Meet(s[p[0]], s[p[1]], s[p[2]], s[p[3]], m))
                expected.push_back(m);
        }
    }
    const auto& points = f.scene.GetVanishingPoints();
    ASSERT_EQ(points.size(), expected.size());
    ASSERT_EQ(points.size(), 12u);  // pitched and turned: no edge pair stays parallel
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-6 * (1 + std::fabs(expected[i].x)));
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-6 * (1 + std::fabs(expected[i].y)));
    }
    EXPECT_TRUE(f.scene.GetVanishingDirections().empty());
    // Level and square on: the uprights and the crosswise edges stay parallel on the screen.
    box->ry = 0;
    f.scene.ry = 0;
    f.scene.rx = 0;
    f.scene.target = TPoint3(0, 50, 0);
    f.scene.UpdateEye();
    f.Render();
    std::set<long> kinds;
    for (double a : f.scene.GetVanishingDirections())
        kinds.insert(std::lround(std::fabs(a) * 180 / neet::kPi));
    EXPECT_EQ(kinds, (std::set<long>{0, 90, 180}));
    // One vanishing point straight ahead: the centre of the view.
    ASSERT_FALSE(f.scene.GetVanishingPoints().empty());
    for (const TPoint2& p : f.scene.GetVanishingPoints()) {
        EXPECT_NEAR(p.x, 320, 1e-6);
        EXPECT_NEAR(p.y, 240, 1e-6);
    }
}

TEST(ScenePick, TheNearestFaceWins) {
    Fixture f;
    f.scene.rx = 0;
    f.scene.target = TPoint3(0, 50, 0);
    f.scene.UpdateEye();
    f.list.AddBox(0xff000000u)->pz = 300;  // behind
    f.list.AddBox(0xff000000u);            // in front
    EXPECT_EQ(f.scene.Pick(f.vp, 320, 240), 1);
    f.list.GetItem(0)->pz = -300;
    EXPECT_EQ(f.scene.Pick(f.vp, 320, 240), 0);
    // Hidden objects and cameras are passed over.
    f.list.GetItem(0)->visible = false;
    EXPECT_EQ(f.scene.Pick(f.vp, 320, 240), 1);
    f.list.GetItem(1)->SetCamera(neet::C3DCamera());
    EXPECT_EQ(f.scene.Pick(f.vp, 320, 240), -1);
}

TEST(ScenePick, AnExactEdgeHitsNothingAndEmptySpaceGivesTheGround) {
    Fixture f;
    // Two triangles sharing the diagonal of a square facing the camera; fov 0 keeps the focal
    // factor at exactly 1, so the corners land on whole pixels and the centre lies exactly on
    // the diagonal.
    C3DObject* o = f.list.AddObject(nullptr);
    neet::C3DMesh mesh;
    mesh.AddVertex(-75, -75, 0);
    mesh.AddVertex(75, -75, 0);
    mesh.AddVertex(75, 75, 0);
    mesh.AddVertex(-75, 75, 0);
    neet::C3DFaceList faces;
    faces.AddTriangle(0, 2, 1);
    faces.AddTriangle(0, 3, 2);
    o->SetMesh(mesh, faces, 150, 150, 0);
    f.scene.rx = 0;
    f.scene.fov = 0;
    f.scene.UpdateEye();
    EXPECT_EQ(f.scene.Pick(f.vp, 320, 240), -1);  // on the shared edge
    EXPECT_EQ(f.scene.Pick(f.vp, 330, 240), 0);
    EXPECT_EQ(f.scene.Pick(f.vp, 310, 240), 0);
    EXPECT_EQ(f.scene.Pick(f.vp, 5, 5), -1);
    C3DObject* ground = f.list.AddPlane(0xffd0d0d0u);
    ground->stage = true;
    EXPECT_EQ(f.scene.Pick(f.vp, 320, 240), 1);
    EXPECT_EQ(f.scene.Pick(f.vp, 5, 5), 1);
}

}  // namespace scene_render_test

namespace scene_render_test {

TEST(SceneRender, ASelectedImportedMeshShowsItsScaledBoundingBox) {
    Fixture f;
    C3DObject* o = f.list.AddObject(nullptr);
    neet::C3DMesh mesh;
    mesh.AddVertex(-1, 0, -1);
    mesh.AddVertex(1, 0, -1);
    mesh.AddVertex(0, 2, 1);
    neet::C3DFaceList faces;
    faces.AddTriangle(0, 1, 2);
    o->SetMesh(mesh, faces, 100, 100, 100);
    o->SetColor(0xff102030u);
    f.scene.SetShadowing(false);
    f.Render();
    EXPECT_EQ(f.Lines(0xff102030u, false), 3);  // the mesh's own edges, one pixel wide
    EXPECT_EQ(f.Lines(0xff102030u, true), 24);  // the box: six faces of four edges
    // The box spans the scaled bounds: its first corner is (min x, max y, max z) times 50.
    const neet::TMatrix4 mv = o->ModelMatrix(f.scene.ry) * f.scene.ViewMatrix();
    const TPoint2 corner = f.scene.Project(mv.Transform(TPoint3(-1, 2, 1)));
    const neet::TMatrix4 plain =
        neet::MakeModelMatrix(o->Position(), 0, 0, 0) * f.scene.ViewMatrix();
    const TPoint2 expected = f.scene.Project(plain.Transform(TPoint3(-50, 100, 50)));
    EXPECT_NEAR(corner.x, expected.x, 1e-9);
    bool found = false;
    for (const auto& l : f.trace.lines)
        found |=
            l.thick && std::fabs(l.x0 - expected.x) < 1e-9 && std::fabs(l.y0 - expected.y) < 1e-9;
    EXPECT_TRUE(found);
    // Not selected: no box.
    f.list.AddObject(nullptr);
    f.Render();
    EXPECT_EQ(f.Lines(0xff102030u, true), 0);
}

TEST(SceneRender, BillboardsTurnWithTheCamera) {
    C3DObject o;
    o.SetBox(10, 20, 30);
    o.ry = 0.3;
    o.rx = 0.2;
    o.billboard = true;
    const neet::TMatrix4 a = o.ModelMatrix(1.25);
    o.billboard = false;
    o.ry = 1.25;
    const neet::TMatrix4 b = o.ModelMatrix(-2.0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], b.m[i]) << i;
}

TEST(SceneRender, CopyFromTakesThePoseCullingAndShadowingOnly) {
    C3DScene a, b;
    a.ry = 0.5;
    a.rx = -0.2;
    a.rz = 0.1;
    a.fov = 45;
    a.target = TPoint3(1, 2, 3);
    a.distance = 77;
    a.SetCulling(true);
    a.SetShadowing(false);
    a.SetDim(true);
    a.SetViewport(TRect(0, 0, 10, 10));
    b.CopyFrom(a);
    EXPECT_TRUE(b.Equals(a.GetParams()));
    a.UpdateEye();
    EXPECT_NEAR(b.eye.x, a.eye.x, 1e-12);
    EXPECT_NEAR(b.eye.z, a.eye.z, 1e-12);
    EXPECT_TRUE(b.GetCulling());
    EXPECT_FALSE(b.GetShadowing());
    EXPECT_FALSE(b.GetDim());
    EXPECT_EQ(b.GetViewport().w, 640);
}

}  // namespace scene_render_test

namespace scene_render_test {

TEST(SceneRender, EdgesWithinATenthOfADegreeCountAsParallel) {
    // A quad facing a level camera with focal factor 1: its screen picture is its own shape.
    // The bottom edge runs along x, the top edge climbs by the angle.
    for (double deg : {0.0999, 0.1001}) {
        Fixture f;
        C3DObject* o = f.list.AddObject(nullptr);
        o->kind = neet::k3DPlane;
        const double rise = 200 * std::tan(DegToRad(deg));
        o->mesh.AddVertex(-100, 0, 0);
        o->mesh.AddVertex(100, 0, 0);
        o->mesh.AddVertex(100, 100 + rise, 0);
        o->mesh.AddVertex(-100, 100, 0);
        o->faces.AddQuad(0, 1, 2, 3);
        f.scene.rx = 0;
        f.scene.fov = 0;
        f.scene.UpdateEye();
        f.Render();
        const auto& directions = f.scene.GetVanishingDirections();
        const auto& points = f.scene.GetVanishingPoints();
        if (deg < 0.1) {
            EXPECT_EQ(directions.size(), 2u);  // the sides are upright, the others near enough
            EXPECT_TRUE(points.empty());
        } else {
            ASSERT_EQ(directions.size(), 1u);
            EXPECT_NEAR(std::fabs(directions[0]), neet::kPi / 2, 1e-12);
            ASSERT_EQ(points.size(), 1u);
            // The top edge meets the bottom one's line far to the left.
            EXPECT_NEAR(points[0].y, 240, 1e-6);
            EXPECT_NEAR(points[0].x, 320 + (-100 - 100 / std::tan(DegToRad(deg))) * 800 / 600,
                        1e-3);
        }
    }
}

}  // namespace scene_render_test
