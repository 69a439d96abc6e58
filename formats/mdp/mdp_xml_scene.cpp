// The 3D scene element of a vector shape: written with exact reals, read with every number
// checked and held to what the scene arithmetic and memory can take.
#include "formats/mdp/mdp_xml_scene.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "engine/vector/shape_object.h"
#include "formats/mdp/mdp_xml_values_internal.h"
#include "formats/mdp/mdp_xml_vector.h"

namespace neet {

namespace {

// Writes the 3D scene of a vector shape as an element tree and rebuilds the shape from it. Both
// directions handle the box, the flags, the counters, the scene camera and then the objects. While
// reading, one TSceneRead goes through all the helpers and collects damage, and all objects draw
// on the same vertex and face budgets. The picture is made last, from the finished scene. The keys
// here are matched to the list's counters by index, so their order must follow that of the
// counters.
const char* const kCounterKeys[C3DObjectList::kCounters] = {"camera", "box", "plane", "roof",
                                                            "stairway"};

void SetReal(TiXmlElement* e, const char* name, double value) {
    SetAttributeString(e, name, MdpExactReal(value));
}

void SetInt(TiXmlElement* e, const char* name, int value) {
    SetAttributeString(e, name, std::to_string(value));
}

// Serves both the scene's own "Camera" element and objects of the camera kind. The target is
// stored as ax, ay, az and the fov as "angle"; ReadCamera relies on the same names.
void WriteCamera(TiXmlElement* e, const T3DCameraParams& c) {
    SetReal(e, "ax", c.target.x);
    SetReal(e, "ay", c.target.y);
    SetReal(e, "az", c.target.z);
    SetReal(e, "distance", c.distance);
    SetReal(e, "rx", c.rx);
    SetReal(e, "ry", c.ry);
    SetReal(e, "rz", c.rz);
    SetReal(e, "angle", c.fov);
}

// Vertices carry no number of their own: a face names them by their place, so they must be written
// in index order.
void WriteMesh(TiXmlElement* object, const C3DObject& o) {
    TiXmlElement* vertices = new TiXmlElement("Vertices");
    const C3DMesh& mesh = o.GetMeshData();
    for (int i = 0; i < mesh.VertexCount(); ++i) {
        const T3DVertex* v = mesh.GetVertex(i);
        TiXmlElement* e = new TiXmlElement("Vertex");
        SetReal(e, "x", v->x);
        SetReal(e, "y", v->y);
        SetReal(e, "z", v->z);
        vertices->LinkEndChild(e);
    }
    object->LinkEndChild(vertices);
    // Despite its name, the "Mesh" element holds only the faces.
    TiXmlElement* faces = new TiXmlElement("Mesh");
    const C3DFaceList& list = o.GetFaces();
    for (int i = 0; i < list.FaceCount(); ++i) {
        const T3DFace* f = list.GetFace(i);
        TiXmlElement* e = new TiXmlElement("Face");
        SetInt(e, "num", f->count);
        SetInt(e, "idx0", f->idx[0]);
        SetInt(e, "idx1", f->idx[1]);
        SetInt(e, "idx2", f->idx[2]);
        // A triangle gets no idx3, and the reader asks for it only when "num" is 4.
        if (f->count == 4) SetInt(e, "idx3", f->idx[3]);
        faces->LinkEndChild(e);
    }
    object->LinkEndChild(faces);
}

// For solids and meshes x, y and z are sizes, while the position goes to px, py and pz. A kind
// outside the switch is written without a type but with its placement, and the reader accepts a
// missing type without reporting damage.
void WriteObject(TiXmlElement* e, const C3DObject& o) {
    switch (o.kind) {
        case k3DCamera:
            SetAttributeString(e, "type", "camera");
            WriteCamera(e, o.camera);
            SetAttributeBool(e, "defaultCamera", o.defaultCamera);
            break;
        case k3DBox:
            SetAttributeString(e, "type", "box");
            SetReal(e, "x", o.boxW);
            SetReal(e, "y", o.boxH);
            SetReal(e, "z", o.boxD);
            break;
        case k3DRoof:
            SetAttributeString(e, "type", "roof");
            SetReal(e, "x", o.roofW);
            SetReal(e, "y", o.roofH);
            SetReal(e, "z", o.roofD);
            SetReal(e, "m", o.roofM);
            break;
        case k3DStairway:
            SetAttributeString(e, "type", "stairway");
            SetReal(e, "x", o.stairW);
            SetReal(e, "y", o.stairH);
            SetReal(e, "z", o.stairD);
            SetInt(e, "n", o.stairN);
            break;
        case k3DPlane:
            SetAttributeString(e, "type", "plane_xz");
            SetReal(e, "x", o.planeX);
            SetReal(e, "z", o.planeZ);
            SetAttributeBool(e, "stage", o.stage);
            break;
        case k3DMesh:
            SetAttributeString(e, "type", "obj");
            SetReal(e, "x", o.meshSize.x);
            SetReal(e, "y", o.meshSize.y);
            SetReal(e, "z", o.meshSize.z);
            WriteMesh(e, o);
            break;
        default:
            break;
    }
    // A camera has already stored its own rx, ry and rz; writing the placement as well would
    // replace them, since an element holds one attribute per name.
    if (o.kind != k3DCamera) {
        SetReal(e, "px", o.px);
        SetReal(e, "py", o.py);
        SetReal(e, "pz", o.pz);
        SetReal(e, "rx", o.rx);
        SetReal(e, "ry", o.ry);
        SetReal(e, "rz", o.rz);
        SetInt(e, "divlong", o.divLong);
        SetInt(e, "divshort", o.divShort);
    }
    SetAttributeWString(e, "name", o.name);
    SetAttributeBool(e, "visible", o.visible);
    // Alpha is masked off to leave six digits, so 0xff000080 is stored as 000080. The reader makes
    // the colour opaque again.
    SetAttributeString(e, "color", IntToHex(o.colour & 0xffffffu, 6));
    SetAttributeBool(e, "billboard", o.billboard);
}

// One element's numbers, each checked: text that is no number keeps the default and counts as
// damage; a value past its limit is held there, as the other shapes' coordinates are.
struct TSceneRead {
    // Only ever set, never cleared, so one bad value anywhere marks the whole scene.
    bool damaged = false;

    // Going past the limit is not damage: with a limit of 100, the text "250" gives 100 and leaves
    // the flag alone.
    double Real(const TiXmlElement* e, const char* name, double def, double limit) {
        double v = def;
        if (!MdpReadReal(e, name, def, v)) damaged = true;
        return std::clamp(v, -limit, limit);
    }
    double Length(const TiXmlElement* e, const char* name, double def = 0.0) {
        return Real(e, name, def, kMdpMax3DLength);
    }
    double Angle(const TiXmlElement* e, const char* name, double def = 0.0) {
        return Real(e, name, def, kMdpMax3DAngle);
    }
    // No range is applied here. Callers that need one use IntWithin or check the result
    // themselves, as face indices are checked through SetMesh.
    int Int(const TiXmlElement* e, const char* name, int def) {
        int v = def;
        if (!MdpReadInt(e, name, def, v)) damaged = true;
        return v;
    }
    int IntWithin(const TiXmlElement* e, const char* name, int def, int lo, int hi) {
        return std::clamp(Int(e, name, def), lo, hi);
    }
};

// Each absent attribute falls back to def: the scene's present camera for the "Camera" element, a
// newly made camera for a camera object.
T3DCameraParams ReadCamera(const TiXmlElement* e, TSceneRead& read, const T3DCameraParams& def) {
    T3DCameraParams c = def;
    c.target.x = read.Length(e, "ax", def.target.x);
    c.target.y = read.Length(e, "ay", def.target.y);
    c.target.z = read.Length(e, "az", def.target.z);
    c.distance = read.Length(e, "distance", def.distance);
    c.rx = read.Angle(e, "rx", def.rx);
    c.ry = read.Angle(e, "ry", def.ry);
    if (!GetAttributeString(e, "rz").empty()) c.rz = read.Angle(e, "rz", def.rz);
    c.fov = read.Angle(e, "angle", def.fov);
    return c;
}

// The imported mesh of an "obj" object within the scene's remaining budgets.
void ReadMesh(const TiXmlElement* e, C3DObject& o, TSceneRead& read, int& vertexBudget,
              int& faceBudget) {
    // The mesh is gathered in local lists and handed over in one call, because faces can be
    // checked against the vertices only when both are complete.
    C3DMesh vertices;
    C3DFaceList faces;
    const TiXmlElement* list = e->FirstChildElement("Vertices");
    for (const TiXmlElement* v = list ? list->FirstChildElement("Vertex") : nullptr; v;
         v = v->NextSiblingElement("Vertex")) {
        // The budget is shared by the scene: what one object uses up is gone for the next.
        // Vertices past it are dropped, and faces that name them then fall out in SetMesh.
        if (vertexBudget <= 0) {
            read.damaged = true;
            break;
        }
        --vertexBudget;
        const double x = read.Length(v, "x"), y = read.Length(v, "y"), z = read.Length(v, "z");
        vertices.AddVertex(x, y, z);
    }
    list = e->FirstChildElement("Mesh");
    for (const TiXmlElement* f = list ? list->FirstChildElement("Face") : nullptr; f;
         f = f->NextSiblingElement("Face")) {
        if (faceBudget <= 0) {
            read.damaged = true;
            break;
        }
        // Charged before the face is looked at, so faces with a bad "num" use up the budget too
        // and the loop stays bounded.
        --faceBudget;
        const int num = read.Int(f, "num", 0);
        const int i0 = read.Int(f, "idx0", 0), i1 = read.Int(f, "idx1", 0);
        const int i2 = read.Int(f, "idx2", 0);
        // Only triangles and quads exist here. A missing "num" reads as 0 and so counts as damage.
        if (num == 4)
            faces.AddQuad(i0, i1, i2, read.Int(f, "idx3", 0));
        else if (num == 3)
            faces.AddTriangle(i0, i1, i2);
        else
            read.damaged = true;
    }
    const double sx = read.Length(e, "x"), sy = read.Length(e, "y"), sz = read.Length(e, "z");
    // Counted before SetMesh, which leaves faces out silently; the difference is the only sign of
    // it. With 8 vertices, numbered 0 to 7, a face naming vertex 8 turns 12 faces into 11 and
    // marks the scene damaged.
    const int kept = faces.FaceCount();
    o.SetMesh(vertices, faces, sx, sy, sz);
    // Faces naming vertices the mesh does not have are left out.
    if (o.GetFaces().FaceCount() != kept) read.damaged = true;
}

// An attribute that is present but empty counts as not given, so the object keeps the value it
// already has.
bool Given(const TiXmlElement* e, const char* name) {
    return !GetAttributeString(e, name).empty();
}

// The colour comes first: the builders give it to the vertices.
void ReadObject(const TiXmlElement* e, C3DObject& o, TSceneRead& read, int& vertexBudget,
                int& faceBudget) {
    const std::string colour = GetAttributeString(e, "color");
    // Without a colour the object is opaque black. Alpha is forced to full, so "000080" gives
    // 0xff000080.
    const uint32_t c = colour.empty() ? 0xff000000u : (ParseHex(colour) | 0xff000000u);
    o.colour = c;
    o.name = GetAttributeWString(e, "name");
    if (Given(e, "visible")) o.visible = ParseBool(GetAttributeString(e, "visible"));
    if (Given(e, "billboard")) o.billboard = ParseBool(GetAttributeString(e, "billboard"));
    const std::string type = GetAttributeString(e, "type");
    if (type == "camera") {
        C3DCamera camera;
        camera.SetFromParams(ReadCamera(e, read, camera.GetParams()));
        o.SetCamera(camera);
        o.defaultCamera = MdpReadBool(e, "defaultCamera", false);
        // Must leave here: on a camera element rx, ry and rz are the camera's own angles, and the
        // code below would take them for an object's placement.
        return;
    }
    if (type == "box") {
        o.SetBox(read.Length(e, "x"), read.Length(e, "y"), read.Length(e, "z"));
    } else if (type == "roof") {
        const double w = read.Length(e, "x"), h = read.Length(e, "y"), d = read.Length(e, "z");
        o.SetRoof(w, h, d, read.Length(e, "m"));
    } else if (type == "stairway") {
        const double w = read.Length(e, "x"), h = read.Length(e, "y"), d = read.Length(e, "z");
        // The step count is bounded before the stairs are built, as their geometry grows with it.
        o.SetStairway(w, h, d, read.IntWithin(e, "n", 0, 0, k3DMaxSteps));
    } else if (type == "plane_xz") {
        o.SetPlane(read.Length(e, "x"), read.Length(e, "z"), 1, 1);
        // Read after SetPlane, so that the value in the file is the one that stays.
        if (Given(e, "stage")) o.stage = ParseBool(GetAttributeString(e, "stage"));
    } else if (type == "obj") {
        ReadMesh(e, o, read, vertexBudget, faceBudget);
    } else if (!type.empty()) {
        // A kind this program does not know keeps only its placement.
        read.damaged = true;
    }
    o.px = read.Length(e, "px");
    o.py = read.Length(e, "py");
    o.pz = read.Length(e, "pz");
    o.rx = read.Angle(e, "rx");
    o.ry = read.Angle(e, "ry");
    o.rz = read.Angle(e, "rz");
    // Applied to every kind except the camera, after its shape is built. A missing value asks for
    // 1, and anything outside the allowed range is moved to the nearer end.
    o.SetDivisions(read.IntWithin(e, "divlong", 1, k3DMinDivisions, k3DMaxDivisions),
                   read.IntWithin(e, "divshort", 1, k3DMinDivisions, k3DMaxDivisions));
    o.SetColor(c);
}

}  // namespace

// Fills the element the caller passes in; the child elements belong to it once linked. A shape
// without an object list still gets all three children, with counters of 0 and no objects.
void WriteSceneXml(TiXmlElement* s, const CShapeObject& shape) {
    SetAttributeString(s, "type", "3d");
    SetInt(s, "x", shape.box.x);
    SetInt(s, "y", shape.box.y);
    SetInt(s, "w", shape.box.w);
    SetInt(s, "h", shape.box.h);
    const C3DScene& scene = shape.GetScene();
    SetAttributeBool(s, "culling", scene.GetCulling());
    SetAttributeBool(s, "shadowing", scene.GetShadowing());
    const C3DObjectList* list = shape.Get3DList();
    TiXmlElement* counts = new TiXmlElement("ObjectCount");
    for (int i = 0; i < C3DObjectList::kCounters; ++i)
        SetInt(counts, kCounterKeys[i], list ? list->counters[i] : 0);
    s->LinkEndChild(counts);
    TiXmlElement* camera = new TiXmlElement("Camera");
    WriteCamera(camera, scene.GetParams());
    s->LinkEndChild(camera);
    TiXmlElement* objects = new TiXmlElement("Objects");
    for (int i = 0; list && i < list->GetCount(); ++i) {
        TiXmlElement* e = new TiXmlElement("Object");
        WriteObject(e, *list->GetItem(i));
        objects->LinkEndChild(e);
    }
    // The current object is the one the picture marks and perspective snapping follows.
    if (list && list->GetCount() > 0) SetInt(objects, "current", list->GetCurrent());
    s->LinkEndChild(objects);
}

// Damage does not undo anything: the shape keeps what could be read. pictureBytes is a running
// total that the caller carries from scene to scene; with null the picture's size is not limited
// here.
bool ReadSceneXml(const TiXmlElement* s, CShapeObject& shape, uint64_t* pictureBytes) {
    TSceneRead read;
    // Has to come first: the scene and the object list used below belong to a 3D shape, and the
    // list is dereferenced without a check.
    shape.Set3DScene(shape.style.name);
    const double limit = kMdpMaxShapeCoord;
    // Read as reals, so a fractional number is not damage, and held to the limit before the
    // conversion to int. The limit works both ways, so w and h can still be negative.
    const int x = MdpDoubleToInt(read.Real(s, "x", 0.0, limit));
    const int y = MdpDoubleToInt(read.Real(s, "y", 0.0, limit));
    const int w = MdpDoubleToInt(read.Real(s, "w", 0.0, limit));
    const int h = MdpDoubleToInt(read.Real(s, "h", 0.0, limit));
    shape.box.Set(x, y, w, h);
    C3DScene& scene = shape.GetScene();
    scene.SetCulling(MdpReadBool(s, "culling", false));
    scene.SetShadowing(MdpReadBool(s, "shadowing", true));
    C3DObjectList& list = *shape.Get3DList();
    // The counters are taken from the file as they stand, not worked out from the objects that
    // follow.
    if (const TiXmlElement* counts = s->FirstChildElement("ObjectCount"))
        for (int i = 0; i < C3DObjectList::kCounters; ++i)
            list.counters[i] = read.Int(counts, kCounterKeys[i], 0);
    // Without a "Camera" element the scene keeps the camera it has.
    if (const TiXmlElement* camera = s->FirstChildElement("Camera"))
        scene.SetFromParams(ReadCamera(camera, read, scene.GetParams()));
    // Set once per scene, outside the loop, so that many objects together cannot exceed what one
    // may use.
    int vertexBudget = kMdpMax3DVertices, faceBudget = kMdpMax3DFaces;
    const TiXmlElement* objects = s->FirstChildElement("Objects");
    for (const TiXmlElement* e = objects ? objects->FirstChildElement("Object") : nullptr; e;
         e = e->NextSiblingElement("Object")) {
        // The object joins the list first and is filled in place, so it stays there even when
        // reading it finds damage.
        C3DObject* o = list.AddObject(nullptr);
        if (!o) {
            // Past the list's capacity the rest is passed over.
            read.damaged = true;
            break;
        }
        ReadObject(e, *o, read, vertexBudget, faceBudget);
    }
    if (objects && objects->Attribute("current")) {
        const int current = read.Int(objects, "current", -1);
        // An index outside the list is ignored and not reported: with 3 objects, 0 to 2 are taken.
        // Text that is no number gives -1, which fails here too, but counts as damage.
        if (current >= 0 && current < list.GetCount()) {
            list.SetCurrent(current);
            list.SelectOnly(current);
        }
    }
    // Runs after the stored choice is in place, and also when the file names no current object.
    list.SelectFirstIfCamera();
    const TRect part = shape.ScenePictureRect();
    // Four bytes a pixel, with negative sides taken as 0. The product is 64 bits wide because
    // 50000 x 50000 already needs 10000000000 bytes.
    const uint64_t bytes = uint64_t(std::max(0, part.w)) * uint64_t(std::max(0, part.h)) * 4u;
    // Tested before the picture is made. A refused scene adds nothing to the total, so a smaller
    // one may still fit: with a budget of 100 and 70 used, 40 is refused but a later 20 is drawn.
    if (pictureBytes && *pictureBytes + bytes > kMdpScenePictureBudget) {
        // Past the budget the scene stays without a picture, and the layer reads as damaged.
        read.damaged = true;
    } else {
        if (pictureBytes) *pictureBytes += bytes;
        // Needs the box, camera and objects in their final state. If it fails, the scene itself
        // stays and its bytes remain counted.
        if (!shape.UpdateCache()) read.damaged = true;
    }
    return !read.damaged;
}

}  // namespace neet
