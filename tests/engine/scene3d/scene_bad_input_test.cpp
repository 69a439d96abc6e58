// Hostile scenes render and pick into a small image without a crash, a hang or a huge
// allocation: NaN, infinite and 1e300 sizes, angles and positions, absurd divisions and steps,
// faces naming missing vertices, a million vertices, flat meshes, degenerate fields of view and
// viewports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene3d/scene3d.h"
#include "image/plain/image.h"

namespace scene_bad_input_test {

using neet::C3DObject;
using neet::C3DObjectList;
using neet::C3DScene;
using neet::CImage32;
using neet::TRect;

// Builds scenes from extreme values and sends each through RenderAndPick, which draws into a small
// image, picks at good and bad points, and returns the number of traced lines. Many of the tests
// pass simply by finishing; others also bound that number or check how a setter clamps its input.
// Bad data enters both through setters such as SetMesh and SetDivisions and by writing the fields
// directly, so the drawing has to hold up without the setters' checks.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Renders and picks at a few points; the trace's size shows nothing ran away.
size_t RenderAndPick(C3DObjectList& list, C3DScene& scene, const TRect& vp) {
    // The scene belongs to the caller while the trace is local, so the trace has to be detached
    // before returning; otherwise the scene would keep a pointer to a destroyed object.
    scene.SetObjectList(&list);
    neet::T3DRenderTrace trace;
    scene.SetTrace(&trace);
    CImage32 image(64, 48), shadow(64, 48);
    scene.Render(image, &shadow, vp);
    for (double x : {0.0, 32.0, 63.0, kNaN, 1e300})
        for (double y : {0.0, 24.0, kNaN}) {
            const int picked = scene.Pick(vp, x, y);
            // A pick gives -1 or an index into the list, even for NaN coordinates.
            EXPECT_GE(picked, -1);
            EXPECT_LT(picked, list.GetCount());
        }
    scene.SetTrace(nullptr);
    return trace.lines.size();
}

TEST(SceneBadInput, NonFiniteAndHugeValues) {
    // The tiny 1e-300 is not zero, but dividing by it can overflow, so it tests another case than
    // 0.0 does.
    const double values[] = {kNaN, kInf, -kInf, 1e300, -1e300, 0.0, 1e-300};
    for (double v : values) {
        C3DObjectList list;
        list.AddBox(0xff000000)->SetBox(v, 100, 100);
        list.AddBox(0xff000000)->ry = v;
        C3DObject* o = list.AddBox(0xff000000);
        o->px = v;
        o->rz = v;
        list.AddPlane(0xff000000)->SetPlane(v, v, 1, 1);
        list.AddObject(nullptr)->SetRoof(100, v, 100, v);
        // Item 4 is the roof, after three boxes and the plane.
        list.GetItem(4)->PlaceOnGround(v);
        list.AddObject(nullptr)->SetStairway(v, 10, v, 5);
        C3DScene scene;
        scene.rx = v;
        scene.distance = v;
        scene.rz = v;
        scene.UpdateEye();
        EXPECT_LT(RenderAndPick(list, scene, TRect(0, 0, 64, 48)), 10000u) << v;
        // A second scene with an ordinary pose, so that the bad field of view is tried without a
        // bad eye position masking it.
        C3DScene level;
        level.fov = v;
        EXPECT_LT(RenderAndPick(list, level, TRect(0, 0, 64, 48)), 10000u) << v;
    }
}

TEST(SceneBadInput, FieldsOfViewAndViewports) {
    C3DObjectList list;
    list.AddBox(0xff000000);
    list.AddPlane(0xff000000)->stage = true;
    for (double fov : {0.0, 180.0, kNaN, -1.0, 1e9}) {
        // Empty, enormous, far-off and negative viewports are crossed with each angle; the image
        // stays 64 by 48 throughout.
        for (const TRect& vp :
             {TRect(0, 0, 0, 0), TRect(0, 0, 1000000000, 48), TRect(0, 0, 64, 1000000000),
              TRect(-1000000000, 0, 64, 48), TRect(0, 0, -64, -48), TRect(0, 0, 64, 48)}) {
            C3DScene scene;
            scene.fov = fov;
            RenderAndPick(list, scene, vp);
        }
    }
}

TEST(SceneBadInput, DivisionsAndStepsOfABillionStayBounded) {
    C3DObjectList list;
    C3DObject* box = list.AddBox(0xff000000);
    box->SetDivisions(1000000000, 1000000000);
    // Both counts are clamped by the setter. The direct writes below go past it.
    EXPECT_EQ(box->divLong, neet::k3DMaxDivisions);
    EXPECT_EQ(box->divShort, neet::k3DMaxDivisions);
    // As a file reader might store them, unchecked: the drawing holds them too.
    box->divLong = 1000000000;
    box->divShort = -1000000000;
    C3DObject* stairs = list.AddObject(nullptr);
    stairs->SetStairway(100, 10, 10, 1000000000);
    EXPECT_EQ(stairs->stairN, neet::k3DMaxSteps);
    // The step count is clamped before the vertices are built, eight to a step; a negative count
    // builds none.
    EXPECT_EQ(stairs->mesh.VertexCount(), 8 * neet::k3DMaxSteps);
    stairs->SetStairway(100, 10, 10, -5);
    EXPECT_EQ(stairs->mesh.VertexCount(), 0);
    C3DObject* plane = list.AddObject(nullptr);
    plane->SetPlane(100, 100, 1000000000, -3);
    // Too many columns are cut to the limit and a negative row count becomes 1, which leaves two
    // rows of vertices.
    EXPECT_EQ(plane->mesh.VertexCount(), (neet::k3DMaxPlaneCells + 1) * 2);
    C3DScene scene;
    list.SetCurrent(0);
    list.SelectOnly(0);
    const size_t lines = RenderAndPick(list, scene, TRect(0, 0, 64, 48));
    // 6 faces of at most 99 + 99 grid lines and 4 edges, the plane's 1000 quads, the horizon.
    EXPECT_LE(lines, 6u * (99 + 99 + 4) + 4000u + 1u);
}

TEST(SceneBadInput, FacesNamingMissingVerticesAreDroppedAndSkipped) {
    neet::C3DMesh mesh;
    mesh.AddVertex(0, 0, 0);
    mesh.AddVertex(10, 0, 0);
    mesh.AddVertex(0, 10, 0);
    neet::C3DFaceList faces;
    // Only this face is valid for three vertices. The next one is off by one, and the quads name a
    // negative and a huge index.
    faces.AddTriangle(0, 1, 2);
    faces.AddTriangle(0, 1, 3);
    faces.AddQuad(0, 1, 2, -1);
    faces.AddQuad(0, 1, 2, 2000000000);
    C3DObjectList list;
    C3DObject* o = list.AddObject(nullptr);
    o->SetMesh(mesh, faces, 10, 10, 10);
    EXPECT_EQ(o->faces.FaceCount(), 1);
    // Faces set behind the reader's back are skipped by every user.
    C3DObject* raw = list.AddObject(nullptr);
    // Filling the fields by hand skips the filter in SetMesh, so all four faces stay and each
    // later step has to check the indices itself.
    raw->kind = neet::k3DMesh;
    raw->mesh.CopyFrom(mesh);
    raw->faces.CopyFrom(faces);
    raw->faces.UpdateNormals(raw->mesh);
    // A face with a missing vertex gets a zero normal, and culling below has to cope with it.
    EXPECT_EQ(raw->faces.GetFace(1)->normal, neet::TPoint3());
    raw->py = 7;
    raw->PlaceOnGround(0);
    EXPECT_EQ(raw->py, 0.0);  // from the one valid face
    C3DScene scene;
    scene.SetCulling(true);
    RenderAndPick(list, scene, TRect(0, 0, 64, 48));
    int32_t index = -1;
    // The object added last is the current one, so this copies raw, bad faces included.
    C3DObject* copy = list.DuplicateSelected(&index);
    EXPECT_EQ(copy->faces.FaceCount(), 4);  // a copy keeps what it was given
    RenderAndPick(list, scene, TRect(0, 0, 64, 48));
}

TEST(SceneBadInput, AMillionVertices) {
    neet::C3DMesh mesh;
    for (int i = 0; i < 1000000; ++i) mesh.AddVertex(i % 1000, i / 1000, (i * 7) % 13);
    neet::C3DFaceList faces;
    // Stopping at i + 2 keeps all three corners in range: 333333 triangles use vertices 0 to
    // 999998, and the last vertex stays unused.
    for (int i = 0; i + 2 < 1000000; i += 3) faces.AddTriangle(i, i + 1, i + 2);
    C3DObjectList list;
    C3DObject* o = list.AddObject(nullptr);
    o->SetMesh(mesh, faces, 100, 100, 100);
    EXPECT_EQ(o->faces.FaceCount(), 333333);
    C3DScene scene;
    scene.SetShadowing(false);
    RenderAndPick(list, scene, TRect(0, 0, 64, 48));
}

TEST(SceneBadInput, FlatAndEmptyMeshesKeepAFiniteScale) {
    neet::C3DMesh mesh;
    mesh.AddVertex(0, 5, 0);
    mesh.AddVertex(10, 5, 0);
    mesh.AddVertex(0, 5, 10);
    neet::C3DFaceList faces;
    faces.AddTriangle(0, 2, 1);
    C3DObjectList list;
    C3DObject* flat = list.AddObject(nullptr);
    flat->SetMesh(mesh, faces, 100, 100, kNaN);
    // Scale is size over extent, 100 / 10 in x. Where the extent is 0 or the size is NaN the
    // factor becomes 1, which keeps infinity and NaN out of the model matrix.
    EXPECT_EQ(flat->meshScale.x, 10.0);
    EXPECT_EQ(flat->meshScale.y, 1.0);  // no extent
    EXPECT_EQ(flat->meshScale.z, 1.0);  // no size
    flat->PlaceOnGround(0);
    // With a y scale of 1 the mesh lies at height 5, so grounding moves it down as readily as it
    // moves others up.
    EXPECT_EQ(flat->py, -5.0);
    C3DObject* empty = list.AddObject(nullptr);
    empty->SetMesh(neet::C3DMesh(), neet::C3DFaceList(), 1, 1, 1);
    // With no faces to measure, the height stays as set.
    empty->py = 3;
    empty->PlaceOnGround(0);
    EXPECT_EQ(empty->py, 3.0);
    C3DScene scene;
    RenderAndPick(list, scene, TRect(0, 0, 64, 48));
}

}  // namespace scene_bad_input_test
