// Camera poses, scene objects and the scene list's operations.
#include "engine/scene3d/object3d.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"

namespace neet {

// Keeps camera poses, turns an object's stored parameters into vertices and faces, and edits the
// list of scene objects. The shape setters store their parameters and the kind, then RebuildMesh
// derives the geometry; an imported mesh has no such parameters, so its lists are copied instead.
// The colour has to be set before the shape, because the builders write it into the vertices, and
// PlaceOnGround has to follow the shape, because it measures the faces. A camera's eye is derived
// too, so UpdateEye must run after a change to the angles, target or distance.
C3DCamera::C3DCamera() : rx(DegToRad(-30.0)) {
    UpdateEye();
}

void C3DCamera::UpdateEye() {
    // The x turn comes before the y turn, and rz plays no part. With both angles 0 and distance
    // 600, the eye lies at the target's z minus 600.
    const TPoint3 dir = RotatedY(RotatedX(TPoint3(0, 0, 1), rx), ry);
    eye = target - dir * distance;
}

void C3DCamera::SetFromParams(const T3DCameraParams& p) {
    rx = p.rx;
    ry = p.ry;
    rz = p.rz;
    fov = p.fov;
    target = p.target;
    distance = p.distance;
    UpdateEye();
}

bool C3DCamera::Equals(const T3DCameraParams& p) const {
    // The eye is not compared, since UpdateEye derives it from values that are.
    return distance == p.distance && rx == p.rx && ry == p.ry && rz == p.rz &&
           target.x == p.target.x && target.y == p.target.y && target.z == p.target.z &&
           fov == p.fov;
}

T3DCameraParams C3DCamera::GetParams() const {
    T3DCameraParams p;
    p.target = target;
    p.distance = distance;
    p.rx = rx;
    p.ry = ry;
    p.rz = rz;
    p.fov = fov;
    return p;
}

void C3DObject::SetBox(double w, double h, double d) {
    boxW = w;
    boxH = h;
    boxD = d;
    // RebuildMesh chooses the builder by kind, so kind must be set before the call.
    kind = k3DBox;
    RebuildMesh();
}

void C3DObject::SetPlane(double x, double z, int columns, int rows) {
    planeX = x;
    planeZ = z;
    // At least one cell is kept, so a count of 0 becomes 1 here, while MakePlane itself would
    // leave the mesh empty.
    planeColumns = std::clamp(columns, 1, k3DMaxPlaneCells);
    planeRows = std::clamp(rows, 1, k3DMaxPlaneCells);
    kind = k3DPlane;
    RebuildMesh();
}

void C3DObject::SetRoof(double w, double h, double d, double ridge) {
    roofW = w;
    roofH = h;
    roofD = d;
    roofM = ridge;
    kind = k3DRoof;
    RebuildMesh();
}

void C3DObject::SetStairway(double w, double stepH, double stepD, int steps) {
    stairW = w;
    stairH = stepH;
    stairD = stepD;
    stairN = std::clamp(steps, 0, k3DMaxSteps);
    kind = k3DStairway;
    RebuildMesh();
}

namespace {

// size / extent, or 1 when that is no finite, non-zero number (a flat or degenerate mesh).
double MeshScale(double size, double lo, double hi) {
    // A size of 200 over vertices from -25 to 25 gives 4. A zero extent divides to infinity or NaN
    // and a zero size gives 0; each falls back to 1.
    const double s = size / (hi - lo);
    return std::isfinite(s) && s != 0.0 ? s : 1.0;
}

}  // namespace

void C3DObject::SetMesh(const C3DMesh& vertices, const C3DFaceList& faceList, double sx, double sy,
                        double sz) {
    mesh.CopyFrom(vertices);
    faces.CopyFrom(faceList);
    // The vertices must already be in place, since their count decides which faces survive.
    // Normals follow, so that only the remaining faces are worked on.
    faces.DropInvalid(mesh.VertexCount());
    faces.UpdateNormals(mesh);
    // GetBounds writes nothing for an empty mesh; without this, the bounds of an earlier mesh
    // would stay and feed the scale.
    for (double& b : meshBounds) b = 0.0;
    mesh.GetBounds(meshBounds[0], meshBounds[1], meshBounds[2], meshBounds[3], meshBounds[4],
                   meshBounds[5]);
    kind = k3DMesh;
    meshSize = TPoint3(sx, sy, sz);
    // The vertices keep their own units; the scale is applied through the model matrix.
    meshScale = TPoint3(MeshScale(sx, meshBounds[0], meshBounds[1]),
                        MeshScale(sy, meshBounds[2], meshBounds[3]),
                        MeshScale(sz, meshBounds[4], meshBounds[5]));
}

void C3DObject::SetCamera(const C3DCamera& c) {
    camera = c.GetParams();
    defaultCamera = false;
    kind = k3DCamera;
}

void C3DObject::SetDivisions(int longSide, int shortSide) {
    divLong = std::clamp(longSide, k3DMinDivisions, k3DMaxDivisions);
    divShort = std::clamp(shortSide, k3DMinDivisions, k3DMaxDivisions);
}

void C3DObject::RebuildMesh() {
    mesh.Reset();
    faces.Reset();
    switch (kind) {
        case k3DBox:
            // The vertices take the colour as it is now. Changing the field later does not alter
            // them until the next rebuild.
            mesh.MakeBox(boxW, boxH, boxD, colour);
            faces.MakeBoxFaces();
            break;
        case k3DPlane:
            mesh.MakePlane(planeX, planeZ, planeColumns, planeRows, colour);
            faces.MakePlaneFaces(planeColumns, planeRows);
            break;
        case k3DRoof:
            mesh.MakeRoof(roofW, roofH, roofD, roofM, colour);
            faces.MakeRoofFaces();
            break;
        case k3DStairway:
            mesh.MakeStairway(stairW, stairH, stairD, stairN, colour);
            faces.MakeStairwayFaces(stairN);
            break;
        // Other kinds are left with empty lists. That includes k3DMesh, whose geometry cannot be
        // made again from parameters.
        default:
            return;
    }
    faces.UpdateNormals(mesh);
}

void C3DObject::PlaceOnGround(double y) {
    // The matrix leaves out the position, so the lowest corner is measured from the object's own
    // origin. A box 100 high turned half round about z reaches down to -100, and y = 0 then gives
    // py = 100.
    const TMatrix4 m =
        MakeModelMatrix(TPoint3(), rx, ry, rz, kind == k3DMesh ? &meshScale : nullptr);
    double lowest = k3DFar;
    bool any = false;
    const int n = mesh.VertexCount();
    // Walking the faces instead of the vertices ignores vertices that no valid face uses.
    for (const T3DFace& f : faces.Faces()) {
        if (!FaceIsValid(f, n)) continue;
        for (int j = 0; j < f.count; ++j) {
            lowest = std::min(lowest, m.Transform(mesh.GetVertex(f.idx[j])->Position()).y);
            any = true;
        }
    }
    if (any) py = y - lowest;
}

void C3DObject::CopyFrom(const C3DObject* other) {
    if (!other || other == this) return;
    // Copying is done by hand because the copy operations are deleted; a new field needs a line
    // here or duplicates and copied scenes lose it.
    kind = other->kind;
    camera = other->camera;
    defaultCamera = other->defaultCamera;
    boxW = other->boxW;
    boxH = other->boxH;
    boxD = other->boxD;
    planeX = other->planeX;
    planeZ = other->planeZ;
    planeColumns = other->planeColumns;
    planeRows = other->planeRows;
    stage = other->stage;
    roofW = other->roofW;
    roofH = other->roofH;
    roofD = other->roofD;
    roofM = other->roofM;
    stairW = other->stairW;
    stairH = other->stairH;
    stairD = other->stairD;
    stairN = other->stairN;
    std::copy(other->meshBounds, other->meshBounds + 6, meshBounds);
    meshSize = other->meshSize;
    meshScale = other->meshScale;
    colour = other->colour;
    visible = other->visible;
    name = other->name;
    px = other->px;
    py = other->py;
    pz = other->pz;
    ry = other->ry;
    rx = other->rx;
    rz = other->rz;
    billboard = other->billboard;
    divLong = other->divLong;
    divShort = other->divShort;
    RebuildMesh();
    // This has to follow RebuildMesh, which empties both lists for this kind. The copied faces
    // bring their normals along.
    if (kind == k3DMesh) {
        mesh.CopyFrom(other->mesh);
        faces.CopyFrom(other->faces);
    }
}

TMatrix4 C3DObject::ModelMatrix(double cameraYaw) const {
    return MakeModelMatrix(Position(), rx, billboard ? cameraYaw : ry, rz,
                           kind == k3DMesh ? &meshScale : nullptr);
}

void C3DObject::GetMeshParams(double bounds[6], TPoint3& size, TPoint3& scale) const {
    std::copy(meshBounds, meshBounds + 6, bounds);
    size = meshSize;
    scale = meshScale;
}

C3DObject* C3DObjectList::AddBox(uint32_t c) {
    C3DObject* o = AddObject(nullptr);
    if (!o) return nullptr;
    // Alpha is forced to full, so 0x0040ff40 becomes 0xff40ff40.
    o->colour = c | 0xff000000u;
    o->SetBox(100, 100, 100);
    o->PlaceOnGround(0);
    return o;
}

C3DObject* C3DObjectList::AddPlane(uint32_t c) {
    C3DObject* o = AddObject(nullptr);
    if (!o) return nullptr;
    o->colour = c | 0xff000000u;
    o->SetPlane(200, 200, 1, 1);
    o->PlaceOnGround(0);
    return o;
}

C3DObject* C3DObjectList::DuplicateSelected(int32_t* index) {
    const int32_t cur = GetCurrent();
    const C3DObject* source = GetItem(cur);
    // With no current object the new one goes in at index 0. Without a source it stays an empty
    // object of kind 0, and index is not written.
    C3DObject* o = InsertObject(cur < 0 ? 0 : cur + 1);
    if (!o) return nullptr;
    if (source) {
        // The source did not move: the copy went in after it.
        o->CopyFrom(source);
        if (index) *index = GetCurrent();
    }
    return o;
}

int C3DObjectList::FindDefaultCamera() const {
    for (int i = 0; i < GetCount(); ++i) {
        const C3DObject* o = GetItem(i);
        // CopyFrom copies the mark as well, so two cameras may carry it; the lower index wins.
        if (o->kind == k3DCamera && o->defaultCamera) return i;
    }
    return -1;
}

bool C3DObjectList::DeleteSelected() {
    const int32_t cur = GetCurrent();
    if (cur < 0 || cur >= GetCount()) return false;
    // This must be asked before the removal, after which the object is gone and cur may name its
    // successor.
    const bool wasDefault = FindDefaultCamera() == cur;
    if (!RemoveAt(cur)) return false;
    if (wasDefault) {
        for (int i = 0; i < GetCount(); ++i) {
            if (GetItem(i)->kind == k3DCamera) {
                SetDefaultCamera(i);
                break;
            }
        }
    }
    return true;
}

int C3DObjectList::CountKind(int k) const {
    int n = 0;
    for (int i = 0; i < GetCount(); ++i) n += GetItem(i)->kind == k ? 1 : 0;
    return n;
}

void C3DObjectList::SetDefaultCamera(int index) {
    for (int i = 0; i < GetCount(); ++i) {
        C3DObject* o = GetItem(i);
        // The mark is taken from the other cameras in the same pass. An index that names no
        // camera, such as -1, leaves none marked.
        if (o->kind == k3DCamera) o->defaultCamera = i == index;
    }
}

int C3DObjectList::FindGround() const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->IsGround()) return i;
    return -1;
}

void C3DObjectList::SelectFirstIfCamera() {
    const C3DObject* o = GetCurrentItem();
    // Nothing changes unless the current object is a camera. Index 0 is taken whatever its kind,
    // so it may be a camera too.
    if (GetCount() == 0 || !o || o->kind != k3DCamera) return;
    SetCurrent(0);
    SelectOnly(0);
}

void C3DObjectList::CopyScene(const C3DObjectList* other) {
    // Without this test, Clear would empty the source before it was read.
    if (other == this) return;
    Clear();
    // The counters are zeroed ahead of the null test, so a null source also restarts the
    // numbering.
    std::fill(counters, counters + kCounters, 0);
    if (!other) return;
    std::copy(other->counters, other->counters + kCounters, counters);
    for (int i = 0; i < other->GetCount(); ++i) {
        C3DObject* o = AddObject(nullptr);
        // A full list ends the copy early, leaving fewer objects than the source has.
        if (!o) break;
        o->CopyFrom(other->GetItem(i));
    }
    const int32_t cur = other->GetItems().GetCurrent();
    // AddObject makes each new object current, so the source's choice is restored only now, and
    // checked against this list's count because the copy may be shorter.
    if (cur >= 0 && cur < GetCount()) {
        SetCurrent(cur);
        SelectOnly(cur);
    }
}

}  // namespace neet
