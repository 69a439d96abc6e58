// 3D scenes in MDP files: every object kind (meshes of triangles and quads), the counters, the
// camera, culling and shadowing save and reopen equal, and a second save is byte-equal but its
// time; absurd and broken scene elements load what they can, clamped, and name the layer when
// something was lost, without huge allocations.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_xml_scene.h"
#include "formats/mdp/mdp_xml_vector.h"
#include "tests/formats/mdp/mdp_vector_fixture.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_xml_scene_test {

using mdptest::CTempDir;

// Prints the value as hexadecimal floating point, which loses no bits, so two doubles that differ
// in the last place give different texts. The longest finite double takes about 24 characters,
// well within the 64.
std::string Exact(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Everything a scene shape keeps that a file carries, with reals bit for bit.
std::string Describe(const CShapeObject& s) {
    // The whole state goes into one string so that a test compares two shapes with a single
    // equality, and a failure prints both texts. A field left out here is a field the round trip
    // test does not cover.
    std::string d = "box " + std::to_string(s.box.x) + "," + std::to_string(s.box.y) + "," +
                    std::to_string(s.box.w) + "," + std::to_string(s.box.h);
    const C3DScene& scene = s.GetScene();
    // The eye is printed next to the parameters because it is worked out from them by UpdateEye. A
    // load that restored the angles but kept an old eye would match on the parameters and differ
    // here.
    const T3DCameraParams c = scene.GetParams();
    d += " camera " + Exact(c.target.x) + " " + Exact(c.target.y) + " " + Exact(c.target.z) + " " +
         Exact(c.distance) + " " + Exact(c.rx) + " " + Exact(c.ry) + " " + Exact(c.rz) + " " +
         Exact(c.fov) + " eye " + Exact(scene.eye.x) + " " + Exact(scene.eye.y) + " " +
         Exact(scene.eye.z) + " culling " + std::to_string(scene.GetCulling()) + " shadowing " +
         std::to_string(scene.GetShadowing());
    // A shape without an object list ends its description here, so it can never equal the
    // description of a scene that has one, even an empty one.
    const C3DObjectList* list = s.Get3DList();
    if (!list) return d + " no list";
    d += " counters";
    for (int32_t n : list->counters) d += " " + std::to_string(n);
    for (int i = 0; i < list->GetCount(); ++i) {
        const C3DObject& o = *list->GetItem(i);
        d += "\n" + std::to_string(i) + " kind " + std::to_string(o.kind);
        // Cameras are described by their pose, other kinds by placement, turn and divisions.
        // Neither branch prints the other's fields, so a camera's px or a box's camera may change
        // in a round trip without a difference here.
        if (o.kind == k3DCamera)
            d += " cam " + Exact(o.camera.target.x) + " " + Exact(o.camera.target.y) + " " +
                 Exact(o.camera.target.z) + " " + Exact(o.camera.distance) + " " +
                 Exact(o.camera.rx) + " " + Exact(o.camera.ry) + " " + Exact(o.camera.rz) + " " +
                 Exact(o.camera.fov) + " default " + std::to_string(o.defaultCamera);
        else
            d += " at " + Exact(o.px) + " " + Exact(o.py) + " " + Exact(o.pz) + " turn " +
                 Exact(o.rx) + " " + Exact(o.ry) + " " + Exact(o.rz) + " div " +
                 std::to_string(o.divLong) + " " + std::to_string(o.divShort);
        // The dimensions of every kind are printed for every object, not just those of its own
        // kind. A reader that put a roof's size into the box fields would show up, and fields a
        // kind does not use must come back as they were.
        d += " box " + Exact(o.boxW) + " " + Exact(o.boxH) + " " + Exact(o.boxD) + " plane " +
             Exact(o.planeX) + " " + Exact(o.planeZ) + " stage " + std::to_string(o.stage) +
             " roof " + Exact(o.roofW) + " " + Exact(o.roofH) + " " + Exact(o.roofD) + " " +
             Exact(o.roofM) + " stair " + Exact(o.stairW) + " " + Exact(o.stairH) + " " +
             Exact(o.stairD) + " " + std::to_string(o.stairN) + " size " + Exact(o.meshSize.x) +
             " " + Exact(o.meshSize.y) + " " + Exact(o.meshSize.z) + " scale " +
             Exact(o.meshScale.x) + " " + Exact(o.meshScale.y) + " " + Exact(o.meshScale.z);
        // Each wide character is cut to one char, which keeps ASCII names distinct. The objects
        // built by FillScene have ASCII names; the scene's own name has an accent, so the test
        // compares that one separately as a wide string.
        std::string name(o.name.begin(), o.name.end());
        d += " colour " + std::to_string(o.colour) + " visible " + std::to_string(o.visible) +
             " billboard " + std::to_string(o.billboard) + " name " + name;
        const C3DMesh& mesh = o.GetMeshData();
        d += " vertices";
        for (int v = 0; v < mesh.VertexCount(); ++v)
            d += " " + Exact(mesh.GetVertex(v)->x) + "," + Exact(mesh.GetVertex(v)->y) + "," +
                 Exact(mesh.GetVertex(v)->z);
        d += " faces";
        // The corner count goes before the indices, so a quad reads " 4: 0 1 2 3" and a triangle "
        // 3: 3 2 4". Face order and the starting corner count as differences too.
        for (int f = 0; f < o.GetFaces().FaceCount(); ++f) {
            const T3DFace* face = o.GetFaces().GetFace(f);
            d += " " + std::to_string(face->count) + ":";
            for (int k = 0; k < face->count; ++k) d += " " + std::to_string(face->idx[k]);
        }
    }
    return d;
}

// A scene holding every object kind with fractional values everywhere.
void FillScene(CShapeObject& s) {
    // This comes first because the scene and the object list used below are those of a 3D scene
    // shape; the list is dereferenced without a check.
    s.Set3DScene(L"Scene \u00e9");
    // The frame starts left of the canvas, so the negative position has to survive the file as
    // well as the size.
    s.box.Set(-12, 30, 321, 207);
    C3DScene& scene = s.GetScene();
    // Most of these values have no short decimal form, so a writer that rounds to a few digits
    // reads back a neighbouring double and fails the bit for bit comparison.
    scene.ry = 0.7853981633974483;
    scene.rx = -0.1234567890123;
    scene.rz = 0.3;
    scene.fov = 61.25;
    scene.distance = 612.125;
    // Written with six decimals, 1e-7 would become 0.000000, so this coordinate shows whether very
    // small values survive.
    scene.target = TPoint3(1.5, -2.25, 1e-7);
    // The eye follows from the angles, distance and target, so it is refreshed after they are all
    // set. Otherwise the description would hold an eye that a reopened scene does not reproduce.
    scene.UpdateEye();
    // Culling on and shadowing off are both the opposite of what a scene loads with when the file
    // says nothing, as the "empty" case below shows, so a lost attribute cannot pass for a saved
    // one.
    scene.SetCulling(true);
    scene.SetShadowing(false);
    C3DObjectList& list = *s.Get3DList();
    // The counters become 3, 10, 17 and so on, each different, so two that trade places in the
    // file are noticed.
    for (int i = 0; i < C3DObjectList::kCounters; ++i) list.counters[i] = 3 + i * 7;

    C3DObject* camera = list.AddObject(nullptr);
    // The pose is built apart and its eye refreshed before it is handed to the object. It differs
    // from the scene's own camera, so mixing the two up on load would show.
    C3DCamera pose;
    pose.ry = 1.0 / 3.0;
    pose.rz = -0.2;
    pose.fov = 35.5;
    pose.target = TPoint3(4, 5, 6.0001);
    pose.UpdateEye();
    camera->SetCamera(pose);
    camera->defaultCamera = true;
    camera->name = L"Camera1";

    C3DObject* box = list.AddBox(0xff123456u);
    // Width, height and depth differ, as do the three turns below, so swapped axes cannot go
    // unnoticed.
    box->SetBox(100.5, 40.25, 70.125);
    box->px = 10.1;
    box->pz = -20.2;
    box->rx = 0.1;
    box->ry = 0.2;
    box->rz = 0.3;
    box->SetDivisions(7, 3);
    box->name = L"Box1";
    box->billboard = true;

    C3DObject* plane = list.AddPlane(Default3DGroundColor);
    plane->SetPlane(364.5, 273.75, 1, 1);
    plane->stage = true;
    plane->visible = false;
    plane->name = L"Stage";

    C3DObject* roof = list.AddObject(nullptr);
    roof->colour = 0xff00ff00u;
    // All four roof numbers differ from each other, so each must come back in its own field.
    roof->SetRoof(80.5, 30.25, 60, 0.375);
    roof->py = 12.5;
    roof->name = L"Roof";

    C3DObject* stairs = list.AddObject(nullptr);
    stairs->colour = 0xff0000ffu;
    stairs->SetStairway(50, 10.5, 12.25, 9);
    stairs->name = L"Stairs";

    // A mesh of a quad and two triangles.
    C3DObject* mesh = list.AddObject(nullptr);
    // Vertices 0 to 3 are the corners of a 10.5 by 5.25 rectangle at z 0, and vertex 4 lies apart
    // from it at z 3.5. The quad uses the rectangle, and each triangle joins one of its edges to
    // vertex 4.
    C3DMesh vertices;
    vertices.AddVertex(0, 0, 0);
    vertices.AddVertex(10.5, 0, 0);
    vertices.AddVertex(10.5, 5.25, 0);
    vertices.AddVertex(0, 5.25, 0);
    vertices.AddVertex(5, 9.125, 3.5);
    C3DFaceList faces;
    faces.AddQuad(0, 1, 2, 3);
    faces.AddTriangle(3, 2, 4);
    faces.AddTriangle(0, 3, 4);
    // The size is twice the extent of the vertices on each axis: 10.5 to 21, 9.125 to 18.25 and
    // 3.5 to 7. The mesh therefore carries a real scale, which a load that kept just the vertices
    // would lose.
    mesh->SetMesh(vertices, faces, 21, 18.25, 7);
    mesh->SetColor(0xffabcdefu);
    mesh->name = L"Mesh";
    mesh->rz = 2.5;

    // Index 1 is the box, while the last object is the mesh at 5. A load that finds no usable
    // current object falls back to the last one, as the cases below show, so choosing the box
    // proves that the choice was stored.
    list.SetCurrent(1);
    // The picture is drawn after the current object is chosen, because it marks that object. The
    // assertion returns from this function alone, which is why the function must return void.
    ASSERT_TRUE(s.UpdateCache());
}

// Gives back a shape owned by the layer's list, so the caller must not delete it, or null when no
// layer could be added. The shape is not a scene yet; FillScene makes it one.
CShapeObject* AddSceneLayer(CMangaEngine& doc) {
    CMangaLayer* layer = doc.AddVectorLayer(nullptr, false, false);
    if (!layer) return nullptr;
    CShapeObject* s = layer->GetVectorList().AddObject(nullptr);
    // The owner is the document whose settings the shape follows when it is drawn, such as the
    // dimming that a later test turns on.
    s->SetOwner(&doc);
    return s;
}

// The XML part without its save time.
std::string WithoutUpdateTime(const std::string& xml) {
    // Each side of a comparison goes through the same parser and printer, so what is compared is
    // elements, attributes and their order. The save time has to go because two saves may fall at
    // different times.
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    TiXmlElement* root = doc.FirstChildElement("Zaduda");
    if (!root) return std::string();
    // RemoveChild also deletes the element, so the pointer must not be used afterwards.
    if (TiXmlElement* time = root->FirstChildElement("UpdateTime")) root->RemoveChild(time);
    TiXmlPrinter printer;
    root->Accept(&printer);
    return printer.Str();
}

// Describes the built scene, saves it twice, reopens the first file and compares fields,
// selection, vanishing data and pixels, then saves the reopened document to see that nothing
// drifts on a second trip.
TEST(MdpSceneFile, EveryObjectKindSavesAndReopensEqual) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(400, 300);
    CShapeObject* scene = AddSceneLayer(*doc);
    ASSERT_NE(scene, nullptr);
    FillScene(*scene);
    // Taken before any save, so the reopened scene is held against the scene as built, not as a
    // save might have left it.
    const std::string saved = Describe(*scene);
    // Camera, box, plane, roof, stairs and mesh make six. An object missing here would otherwise
    // be missing from both descriptions and still compare equal.
    ASSERT_EQ(scene->Get3DList()->GetCount(), 6);

    const std::wstring first = dir.File(L"first.mdp");
    const std::wstring second = dir.File(L"second.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, first, save));
    ASSERT_TRUE(SaveMDP(*doc, second, save));
    const std::string xml = mdptest::XmlPartOf(first);
    EXPECT_EQ(WithoutUpdateTime(mdptest::XmlPartOf(second)), WithoutUpdateTime(xml));
    EXPECT_EQ(mdptest::BinaryPartOf(second), mdptest::BinaryPartOf(first));
    EXPECT_NE(xml.find("type=\"3d\""), std::string::npos);
    EXPECT_NE(xml.find("type=\"plane_xz\""), std::string::npos);
    // The quad is the one face with a fourth corner, and that corner is vertex 3, so this text
    // proves that quads are written whole and not cut down to triangles.
    EXPECT_NE(xml.find("idx3=\"3\""), std::string::npos);

    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(loaded, first, options));
    EXPECT_TRUE(options.failedLayers.empty());
    // The new document brings one layer of its own, so the scene's layer is the second, at index
    // 1.
    ASSERT_EQ(loaded.GetLayers()->GetCount(), 2);
    const CMangaLayerVector& shapes = loaded.GetLayer(1)->GetVectorList();
    ASSERT_EQ(shapes.GetCount(), 1);
    const CShapeObject& back = *shapes.GetItem(0);
    EXPECT_EQ(back.GetKind(), kShapeScene);
    EXPECT_EQ(back.style.name, L"Scene \u00e9");
    EXPECT_EQ(Describe(back), saved);
    // The picture is drawn again from the scene, as it was.
    ASSERT_EQ(back.depth, 32);
    ASSERT_EQ(back.image32.width, scene->image32.width);
    // The current object (the box, not the last object) comes back, and with it the picture
    // that marks it and the vanishing data that snapping follows.
    EXPECT_EQ(back.Get3DList()->GetCurrent(), 1);
    // Being current and being selected are separate states, and the load has to restore both.
    EXPECT_TRUE(back.Get3DList()->IsSelected(1));
    EXPECT_EQ(back.GetScene().GetVanishingPoints().size(),
              scene->GetScene().GetVanishingPoints().size());
    EXPECT_EQ(back.GetScene().GetVanishingDirections(), scene->GetScene().GetVanishingDirections());
    // The fatal assertion stops at the first differing pixel; with 321 by 207, or 66447, pixels a
    // nonfatal one could flood the log.
    for (int y = 0; y < 207; ++y)
        for (int x = 0; x < 321; ++x)
            ASSERT_EQ(back.image32.GetPixel(x, y), scene->image32.GetPixel(x, y)) << x << "," << y;

    // Saving the reopened document writes the same scene.
    const std::wstring third = dir.File(L"third.mdp");
    ASSERT_TRUE(SaveMDP(loaded, third, save));
    const std::string again = mdptest::XmlPartOf(third);
    // Just the scene element is cut out, from its opening tag up to its end tag, so the save time
    // and the rest of the document play no part. The space after S keeps longer element names that
    // start with S from matching.
    const size_t a = xml.find("<S "), b = again.find("<S ");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(again.substr(b, again.find("</S>", b) - b), xml.substr(a, xml.find("</S>", a) - a));
}

// The fixture's layers with the shapes layer's "S" elements replaced.
std::string ShapesXml(const std::string& shapes) {
    // The shapes layer comes second, after the paper, so the tests find it at index 1. The canvas
    // is 200 by 150, which bounds the scene pictures in the cases below.
    return vectorfixture::XmlWithLayers(
        "<Layer name=\"Paper\" width=\"200\" height=\"150\" id=\"0\" binType=\"2\" "
        "bin=\"layer0img\" type=\"32bpp\" />\n"
        "<Layer name=\"Shapes\" width=\"200\" height=\"150\" id=\"1\" type=\"vector\">\n" +
        shapes + "</Layer>\n");
}

// Both strings go in as raw XML without escaping, so a caller can pass any broken attribute text,
// but must write quotes and tags itself.
std::string Scene(const std::string& attributes, const std::string& children) {
    return "<S type=\"3d\" " + attributes + ">" + children + "</S>\n";
}

// The element gets no "current" attribute; the cases about the current object write the element
// out themselves.
std::string Objects(const std::string& objects) {
    return "<Objects>" + objects + "</Objects>";
}

// The exact size is reserved first, since some cases repeat an element once for every vertex a
// scene may hold.
std::string Repeat(const std::string& text, int n) {
    std::string out;
    out.reserve(text.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// One case of the table: the "S" elements to load, whether the layer must be named as having lost
// something, and an optional check that is given the layer's first shape.
struct TBadScene {
    std::string what;
    std::string shapes;
    bool failed;
    std::function<void(const CShapeObject&)> check;
};

// The sizes are compared first, so the pixel loop never reads one picture outside the other's
// bounds.
bool SamePicture(const CImageTile<CImage32, 128>& a, const CImageTile<CImage32, 128>& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Dimming under the 3D ruler belongs to the window, not the file: a document that dims its
// scenes saves the same file, and a scene opened into one is drawn dimmed, exactly as its source
// is when drawn again there.
TEST(MdpSceneFile, DimmingIsNotSavedAndAnOpenedSceneFollowsItsDocument) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(400, 300);
    CShapeObject* scene = AddSceneLayer(*doc);
    ASSERT_NE(scene, nullptr);
    FillScene(*scene);
    ASSERT_FALSE(scene->GetScene().GetDim());
    CImageTile<CImage32, 128> bright;
    // A copy is needed because the redraw below overwrites the scene's own picture with the dimmed
    // one.
    ASSERT_TRUE(bright.CopyFrom(scene->image32));
    const std::wstring plain = dir.File(L"plain.mdp");
    const std::wstring dimmed = dir.File(L"dimmed.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, plain, save));
    doc->SetDimScenes(true);
    // The redraw is what carries the document's setting into the scene and its picture, so the
    // flag is checked after it.
    ASSERT_TRUE(scene->UpdateCache());
    ASSERT_TRUE(scene->GetScene().GetDim());
    // Makes sure that dimming changes at least one pixel of this scene; without that, the
    // comparisons at the end could not tell the two states apart.
    ASSERT_FALSE(SamePicture(scene->image32, bright));
    ASSERT_TRUE(SaveMDP(*doc, dimmed, save));
    EXPECT_EQ(WithoutUpdateTime(mdptest::XmlPartOf(dimmed)),
              WithoutUpdateTime(mdptest::XmlPartOf(plain)));
    EXPECT_EQ(mdptest::BinaryPartOf(dimmed), mdptest::BinaryPartOf(plain));

    // Both rounds open the same undimmed file, so any difference comes from the receiving
    // document. By now the source's picture is the dimmed one and the copy holds the bright one.
    for (const bool dim : {false, true}) {
        CMangaEngine loaded;
        // Set before the load, because the scene is drawn while the file opens.
        loaded.SetDimScenes(dim);
        MDPLoadOptions options;
        ASSERT_TRUE(mdptest::LoadForOpening(loaded, plain, options));
        ASSERT_EQ(loaded.GetLayers()->GetCount(), 2);
        const CShapeObject& back = *loaded.GetLayer(1)->GetVectorList().GetItem(0);
        EXPECT_EQ(back.GetScene().GetDim(), dim);
        EXPECT_TRUE(SamePicture(back.image32, dim ? scene->image32 : bright)) << dim;
    }
}

// The cases keep one rule: a readable number out of range is clamped silently, while text that is
// no finite number, an index to nothing, an unknown type or an item past a limit counts as lost
// and names the layer. The file opens in every case.
TEST(MdpSceneFile, BrokenAndAbsurdScenesLoadWhatTheyCanAndNameTheLayer) {
    const std::string frame = "x=\"0\" y=\"0\" w=\"64\" h=\"48\"";
    const std::vector<TBadScene> cases = {
        {"empty", Scene(frame, ""), false,
         [](const CShapeObject& s) {
             // With no camera and no objects, these are the values a scene starts from, and
             // nothing counts as lost.
             EXPECT_EQ(s.Get3DList()->GetCount(), 0);
             EXPECT_EQ(s.GetScene().distance, 600.0);
             EXPECT_FALSE(s.GetScene().GetCulling());
             EXPECT_TRUE(s.GetScene().GetShadowing());
         }},
        {"nan and inf sizes",
         Scene(frame, Objects("<Object type=\"box\" x=\"nan\" y=\"inf\" z=\"-inf\" />")), true,
         [](const CShapeObject& s) {
             // Infinity is not clamped to the largest length as 1e300 is below; like "nan" it is
             // not accepted as a number, and the field stays at 0.
             const C3DObject& o = *s.Get3DList()->GetItem(0);
             EXPECT_EQ(o.kind, k3DBox);
             EXPECT_EQ(o.boxW, 0.0);
             EXPECT_EQ(o.boxH, 0.0);
         }},
        {"1e300 sizes and angles",
         Scene(frame, Objects("<Object type=\"box\" x=\"1e300\" y=\"-1e300\" z=\"5\" "
                              "rx=\"1e300\" ry=\"-1e300\" px=\"1e300\" />")),
         false,
         [](const CShapeObject& s) {
             // Huge but finite values go to the limit and keep their sign, so -1e300 becomes the
             // negative limit, and the layer is not named.
             const C3DObject& o = *s.Get3DList()->GetItem(0);
             EXPECT_EQ(o.boxW, kMdpMax3DLength);
             EXPECT_EQ(o.boxH, -kMdpMax3DLength);
             EXPECT_EQ(o.rx, kMdpMax3DAngle);
             EXPECT_EQ(o.ry, -kMdpMax3DAngle);
             EXPECT_EQ(o.px, kMdpMax3DLength);
         }},
        {"camera of 1e300 and fov nan",
         Scene(frame, "<Camera distance=\"1e300\" rx=\"1e300\" angle=\"nan\" />"), true,
         [](const CShapeObject& s) {
             // The huge distance and angle are clamped, which alone would not name the layer. The
             // unreadable field of view does, and leaves the default of 90.
             EXPECT_EQ(s.GetScene().distance, kMdpMax3DLength);
             EXPECT_EQ(s.GetScene().rx, kMdpMax3DAngle);
             EXPECT_EQ(s.GetScene().fov, 90.0);
         }},
        {"fov 0 and 180",
         Scene(frame, "<Camera angle=\"0\" />") + Scene(frame, "<Camera angle=\"180\" />"), false,
         [](const CShapeObject& s) { EXPECT_EQ(s.GetScene().fov, 0.0); }},
        {"divisions and steps of 1e9",
         Scene(frame, Objects("<Object type=\"stairway\" x=\"10\" y=\"1\" z=\"1\" n=\"1000000000\" "
                              "divlong=\"1000000000\" divshort=\"-5\" />")),
         false,
         [](const CShapeObject& s) {
             // 1000000000 still fits an int, so it is read and then clamped to the maximum, while
             // -5 is raised to the minimum. The next case uses 99999999999, which does not fit;
             // that counts as unreadable and leaves 0 steps.
             const C3DObject& o = *s.Get3DList()->GetItem(0);
             EXPECT_EQ(o.stairN, k3DMaxSteps);
             EXPECT_EQ(o.divLong, k3DMaxDivisions);
             EXPECT_EQ(o.divShort, k3DMinDivisions);
         }},
        {"steps beyond int",
         Scene(frame,
               Objects("<Object type=\"stairway\" x=\"10\" y=\"1\" z=\"1\" n=\"99999999999\" />")),
         true, [](const CShapeObject& s) { EXPECT_EQ(s.Get3DList()->GetItem(0)->stairN, 0); }},
        {"junk in the size fields",
         Scene(frame, Objects("<Object type=\"roof\" x=\"wide\" y=\"1 0\" z=\"1e\" m=\"\" />")),
         true,
         [](const CShapeObject& s) {
             // Text that merely begins with a number is refused as a whole: "1 0" gives 0, not 1.
             const C3DObject& o = *s.Get3DList()->GetItem(0);
             EXPECT_EQ(o.kind, k3DRoof);
             EXPECT_EQ(o.roofW, 0.0);
             EXPECT_EQ(o.roofH, 0.0);
         }},
        {"faces naming missing vertices and of five corners",
         Scene(frame, Objects("<Object type=\"obj\" x=\"1\" y=\"1\" z=\"1\"><Vertices>"
                              "<Vertex x=\"0\" y=\"0\" z=\"0\" /><Vertex x=\"1\" y=\"0\" z=\"0\" />"
                              "<Vertex x=\"0\" y=\"1\" z=\"0\" /></Vertices><Mesh>"
                              "<Face num=\"3\" idx0=\"0\" idx1=\"1\" idx2=\"2\" />"
                              "<Face num=\"3\" idx0=\"0\" idx1=\"1\" idx2=\"3\" />"
                              "<Face num=\"4\" idx0=\"0\" idx1=\"1\" idx2=\"2\" idx3=\"-1\" />"
                              "<Face num=\"5\" idx0=\"0\" idx1=\"1\" idx2=\"2\" />"
                              "</Mesh></Object>")),
         true,
         [](const CShapeObject& s) {
             // Three vertices allow the indices 0 to 2, so the first face is kept. The others are
             // dropped for naming vertex 3, for naming vertex -1 and for having five corners, yet
             // the mesh itself stays.
             const C3DObject& o = *s.Get3DList()->GetItem(0);
             EXPECT_EQ(o.kind, k3DMesh);
             EXPECT_EQ(o.GetMeshData().VertexCount(), 3);
             EXPECT_EQ(o.GetFaces().FaceCount(), 1);
         }},
        {"a flat mesh",
         Scene(frame,
               Objects("<Object type=\"obj\" x=\"5\" y=\"5\" z=\"5\"><Vertices>"
                       "<Vertex x=\"0\" y=\"0\" z=\"0\" /><Vertex x=\"1\" y=\"0\" z=\"0\" />"
                       "<Vertex x=\"0\" y=\"0\" z=\"1\" /></Vertices><Mesh>"
                       "<Face num=\"3\" idx0=\"0\" idx1=\"1\" idx2=\"2\" /></Mesh></Object>")),
         false,
         [](const CShapeObject& s) {
             // The scale is the size divided by the vertices' extent, so x gives 5 / 1 = 5. All
             // vertices lie at y 0, where the division would be by zero, and the scale stays 1.
             const C3DObject& o = *s.Get3DList()->GetItem(0);
             EXPECT_EQ(o.meshScale.y, 1.0);
             EXPECT_EQ(o.meshScale.x, 5.0);
         }},
        {"vertices past the scene's limit",
         Scene(frame, Objects("<Object type=\"obj\" x=\"1\" y=\"1\" z=\"1\"><Vertices>" +
                              Repeat("<Vertex x=\"1\" y=\"2\" z=\"3\"/>", kMdpMax3DVertices + 5) +
                              "</Vertices></Object>")),
         true,
         [](const CShapeObject& s) {
             // The five vertices too many are dropped and the layer is named. The next case holds
             // exactly the limit and must load without being named, which pins the boundary from
             // both sides.
             EXPECT_EQ(s.Get3DList()->GetItem(0)->GetMeshData().VertexCount(), kMdpMax3DVertices);
         }},
        {"vertices exactly at the limit",
         Scene(frame, Objects("<Object type=\"obj\" x=\"1\" y=\"1\" z=\"1\"><Vertices>" +
                              Repeat("<Vertex x=\"1\" y=\"2\" z=\"3\"/>", kMdpMax3DVertices) +
                              "</Vertices></Object>")),
         false,
         [](const CShapeObject& s) {
             EXPECT_EQ(s.Get3DList()->GetItem(0)->GetMeshData().VertexCount(), kMdpMax3DVertices);
         }},
        {"objects past the list's capacity",
         Scene(frame, Objects(Repeat("<Object type=\"box\" x=\"1\" y=\"1\" z=\"1\" />", 1025))),
         true, [](const CShapeObject& s) { EXPECT_EQ(s.Get3DList()->GetCount(), 1024); }},
        {"1024 objects",
         Scene(frame, Objects(Repeat("<Object type=\"box\" x=\"1\" y=\"1\" z=\"1\" />", 1024))),
         false, [](const CShapeObject& s) { EXPECT_EQ(s.Get3DList()->GetCount(), 1024); }},
        {"frame 1e9 wide", Scene("x=\"0\" y=\"0\" w=\"1000000000\" h=\"3\"", ""), false,
         [](const CShapeObject& s) {
             // The frame is clamped, but even the clamped width is far more than the picture may
             // hold, so frame and picture are checked apart.
             EXPECT_EQ(s.box.w, int(kMdpMaxShapeCoord));
             // The picture holds no more than the 200 x 150 canvas can show.
             EXPECT_EQ(s.image32.width, 200);
             // The frame's own 3 is less than the canvas height, so here the frame sets the limit.
             EXPECT_EQ(s.image32.height, 3);
         }},
        {"frame 0 wide", Scene("x=\"0\" y=\"0\" w=\"0\" h=\"48\"", ""), false,
         [](const CShapeObject& s) { EXPECT_EQ(s.depth, 0); }},
        {"unknown object type", Scene(frame, Objects("<Object type=\"torus\" px=\"3\" />")), true,
         [](const CShapeObject& s) {
             // The object keeps its place in the list and its position is read, though its kind is
             // unknown.
             EXPECT_EQ(s.Get3DList()->GetItem(0)->kind, k3DNone);
             EXPECT_EQ(s.Get3DList()->GetItem(0)->px, 3.0);
         }},
        {"a camera current first",
         Scene(frame, Objects("<Object type=\"box\" x=\"1\" y=\"1\" z=\"1\" />"
                              "<Object type=\"camera\" defaultCamera=\"true\" />")),
         false,
         [](const CShapeObject& s) {
             // The last object is a camera, and a camera does not become current, so the box does.
             // The camera still keeps its default mark.
             EXPECT_EQ(s.Get3DList()->GetCurrent(), 0);
             EXPECT_TRUE(s.Get3DList()->GetItem(1)->defaultCamera);
         }},
        {"the stored current object",
         Scene(frame,
               "<Objects current=\"0\"><Object type=\"box\" x=\"1\" y=\"1\" z=\"1\" />"
               "<Object type=\"plane_xz\" x=\"1\" z=\"1\" /></Objects>"),
         false,
         [](const CShapeObject& s) {
             // Without the attribute the plane, being last, would be current. The selection must
             // follow the stored choice and leave the plane out.
             EXPECT_EQ(s.Get3DList()->GetCurrent(), 0);
             EXPECT_TRUE(s.Get3DList()->IsSelected(0));
             EXPECT_FALSE(s.Get3DList()->IsSelected(1));
         }},
        {"a stored current camera gives way to the first object",
         Scene(frame,
               "<Objects current=\"1\"><Object type=\"box\" x=\"1\" y=\"1\" z=\"1\" />"
               "<Object type=\"camera\" /><Object type=\"box\" x=\"1\" y=\"1\" "
               "z=\"1\" /></Objects>"),
         false, [](const CShapeObject& s) { EXPECT_EQ(s.Get3DList()->GetCurrent(), 0); }},
        {"a current object past the list and one below it",
         Scene(frame,
               "<Objects current=\"2\"><Object type=\"box\" x=\"1\" y=\"1\" z=\"1\" />"
               "<Object type=\"plane_xz\" x=\"1\" z=\"1\" /></Objects>") +
             Scene(frame,
                   "<Objects current=\"-1\"><Object type=\"box\" x=\"1\" y=\"1\" "
                   "z=\"1\" /></Objects>"),
         false, [](const CShapeObject& s) { EXPECT_EQ(s.Get3DList()->GetCurrent(), 1); }},
        {"junk as the current object",
         Scene(frame,
               "<Objects current=\"first\"><Object type=\"box\" x=\"1\" y=\"1\" "
               "z=\"1\" /><Object type=\"plane_xz\" x=\"1\" z=\"1\" /></Objects>"),
         true, [](const CShapeObject& s) { EXPECT_EQ(s.Get3DList()->GetCurrent(), 1); }},
    };
    for (const TBadScene& c : cases) {
        // Adds the name of the case to each failure below, since all cases share the same
        // assertions.
        SCOPED_TRACE(c.what);
        CTempDir dir;
        // Document, options and folder are new for each case, so layers named by one case cannot
        // leak into the next.
        CMangaEngine doc;
        MDPLoadOptions options;
        ASSERT_TRUE(vectorfixture::WriteFixtureFile(dir.File(L"bad.mdp"), ShapesXml(c.shapes)));
        ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"bad.mdp"), options));
        // The whole list is compared, so a layer that lost several things must still be named
        // once.
        EXPECT_EQ(options.failedLayers,
                  c.failed ? std::vector<std::wstring>{L"Shapes"} : std::vector<std::wstring>{});
        ASSERT_EQ(doc.GetLayers()->GetCount(), 2);
        const CMangaLayerVector& shapes = doc.GetLayer(1)->GetVectorList();
        // Two of the cases hold two scenes, so the count is a lower bound; the check sees the
        // first scene.
        ASSERT_GE(shapes.GetCount(), 1);
        ASSERT_EQ(shapes.GetItem(0)->GetKind(), kShapeScene);
        if (c.check) c.check(*shapes.GetItem(0));
    }
}

// A file whose canvas is w x h holding one vector layer of the given shapes.
std::string SmallCanvasXml(int w, int h, const std::string& shapes) {
    // There is no paper layer here, so the vector layer is at index 0.
    std::string xml = vectorfixture::XmlWithLayers(
        "<Layer name=\"Shapes\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
        "\" id=\"1\" type=\"vector\">\n" + shapes + "</Layer>\n");
    const std::string root = "<Zaduda width=\"200\" height=\"150\"";
    // The fixture writes its root as 200 by 150, and that text is replaced by the wanted size. If
    // the text is not found the result is empty, which a caller can assert on rather than test the
    // wrong canvas.
    const size_t at = xml.find(root);
    if (at == std::string::npos) return std::string();
    return xml.replace(
        at, root.size(),
        "<Zaduda width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"");
}

// Guards the memory a file can claim through big frames: each scene must hold just the part of its
// picture that the canvas can show, and that part must match the full picture pixel by pixel.
TEST(MdpSceneFile, AThousandHugeScenesOpenHoldingNoMoreThanTheCanvasShows) {
    // 1024 scenes, the most a layer holds, each in a 4096 x 4096 frame on a 24 x 16 canvas.
    const std::string box = Objects("<Object type=\"box\" x=\"100\" y=\"100\" z=\"100\" />");
    const std::string shapes =
        Repeat(Scene("x=\"-100\" y=\"-50\" w=\"4096\" h=\"4096\"", box), 1024);
    CTempDir dir;
    const std::string xml = SmallCanvasXml(24, 16, shapes);
    ASSERT_FALSE(xml.empty());
    ASSERT_TRUE(vectorfixture::WriteFixtureFile(dir.File(L"many.mdp"), xml));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"many.mdp"), options));
    EXPECT_TRUE(options.failedLayers.empty());
    ASSERT_EQ(doc.GetWidth(), 24);
    const CMangaLayerVector& list = doc.GetLayer(0)->GetVectorList();
    ASSERT_EQ(list.GetCount(), 1024);
    // Summed in 64 bits, because pictures of the full frame size would come to 4096 x 4096 x 4
    // bytes, or 64 MiB, for each scene and 64 GiB for all of them.
    uint64_t bytes = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CShapeObject& s = *list.GetItem(i);
        ASSERT_EQ(s.depth, 32) << i;
        // The canvas taken square on its longer side, where the frame covers it.
        ASSERT_EQ(s.scenePicture, TRect(100, 50, 24, 24)) << i;
        // The frame starts at -100, -50, so the canvas corner lies at 100, 50 inside it, and the
        // square side is the longer canvas side, 24 rather than 16.
        bytes += uint64_t(s.image32.width) * uint64_t(s.image32.height) * 4u;
    }
    // The sum comes to 2359296 bytes, a little over 2 MiB for the whole layer.
    EXPECT_EQ(bytes, 1024u * 24u * 24u * 4u);
    // What shows is drawn as before: the same part of the picture of the whole frame, which a
    // scene without a canvas still gets.
    TiXmlDocument element;
    element.Parse(Scene("x=\"-100\" y=\"-50\" w=\"4096\" h=\"4096\"", box).c_str());
    // This shape is given no owner, so there is no canvas to cut its picture down to.
    CShapeObject whole;
    ASSERT_TRUE(ReadSceneXml(element.RootElement(), whole));
    ASSERT_EQ(whole.image32.width, kScenePictureMaxSide);
    // The first and the last scene stand for the rest, which keeps the pixel comparison short and
    // still covers both ends of the list.
    for (const int i : {0, 1023}) {
        const CShapeObject& s = *list.GetItem(i);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(s.image32.GetPixel(x, y), whole.image32.GetPixel(x + 100, y + 50))
                    << i << ": " << x << "," << y;
    }
}

// Calls the layer reader directly with a running byte count that is already nearly used up, so the
// limit is reached with one small scene instead of a file that fills the budget.
TEST(MdpSceneFile, ScenePicturesPastTheBudgetAreRefusedAndTheLayerNamed) {
    const std::string one =
        SmallCanvasXml(24, 16, Scene("x=\"0\" y=\"0\" w=\"4096\" h=\"4096\"", ""));
    TiXmlDocument xml;
    xml.Parse(one.c_str());
    const TiXmlElement* layer =
        xml.RootElement()->FirstChildElement("Layers")->FirstChildElement("Layer");
    ASSERT_NE(layer, nullptr);
    // The canvas is 24 by 16 and pictures are taken square on the longer side, so this scene needs
    // 24 x 24 x 4 = 2304 bytes.
    const uint64_t picture = 24u * 24u * 4u;
    // The first value leaves exactly 2304 bytes and the picture fits; the second leaves 2303 and
    // it does not.
    for (const uint64_t used :
         {kMdpScenePictureBudget - picture, kMdpScenePictureBudget - picture + 1}) {
        const bool fits = used + picture <= kMdpScenePictureBudget;
        SCOPED_TRACE(fits);
        // The document has the same 24 by 16 size as the XML, since the picture is cut to the
        // canvas of the document that receives the layer.
        auto doc = mdptest::NewDocument(24, 16);
        CMangaLayer* vector = doc->AddVectorLayer(nullptr, false, false);
        ASSERT_NE(vector, nullptr);
        uint64_t counted = used;
        // The count is both read and updated by the call. The result is false when something was
        // lost, which here means the picture was refused.
        EXPECT_EQ(ReadVectorXml(*vector, layer, nullptr, "v", nullptr, nullptr, &counted), fits);
        const CMangaLayerVector& list = vector->GetVectorList();
        ASSERT_EQ(list.GetCount(), 1);
        // Refused, the scene stays without a picture, and nothing draws it later.
        EXPECT_EQ(list.GetItem(0)->depth, fits ? 32 : 0);
        // A picture that fits brings the count exactly to the budget, while a refused one adds
        // nothing, so its size is not charged.
        EXPECT_EQ(counted, fits ? kMdpScenePictureBudget : used);
        // Drawing the layer is the moment when a missing picture could be made after all, which
        // would get round the budget, so the depth is checked again afterwards.
        vector->RasterizeVector();
        EXPECT_EQ(list.GetItem(0)->depth, fits ? 32 : 0);
    }
}

}  // namespace mdp_xml_scene_test
}  // namespace neet
