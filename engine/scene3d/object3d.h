// The camera pose of a 3D scene, the scene's objects (boxes, planes, roofs, stairways, imported
// meshes and stored cameras) and the scene's object list with its add, duplicate, delete and copy
// operations.
#pragma once

#include <cstdint>
#include <string>

#include "base/system/object_list.h"
#include "engine/scene3d/mesh3d.h"
#include "engine/scene3d/vector3d.h"

namespace neet {

enum E3DKind : int32_t {
    k3DNone = 0,
    k3DCamera = 1,
    k3DBox = 2,
    k3DPlane = 3,
    k3DRoof = 4,
    k3DStairway = 5,
    k3DMesh = 7,
};

constexpr uint32_t Default3DBoxColor = 0xff40ff40;
constexpr uint32_t Default3DGroundColor = 0xffd0d0d0;
// Start of every depth search and of the ground object's depth.
constexpr double k3DFar = 999999999.9;
// Grid divisions a face may take; more lines than pixels say nothing.
constexpr int k3DMinDivisions = 1;
constexpr int k3DMaxDivisions = 100;

// The pose a stored camera object keeps.
struct T3DCameraParams {
    TPoint3 target;
    double distance = 600.0;
    double rx = 0.0;
    double ry = 0.0;
    double rz = 0.0;
    double fov = 90.0;
};

class C3DCamera {
public:
    C3DCamera();

    // eye = target - distance * the view direction turned by rx, then ry.
    void UpdateEye();
    void SetFromParams(const T3DCameraParams& p);
    // Exact comparison of the eight stored values.
    bool Equals(const T3DCameraParams& p) const;
    T3DCameraParams GetParams() const;
    TMatrix4 ViewMatrix() const { return MakeViewMatrix(eye, rx, ry); }

    TPoint3 eye;
    double ry = 0.0;
    double rx = 0.0;
    double rz = 0.0;
    double fov = 90.0;
    TPoint3 target;
    double distance = 600.0;
};

class C3DObject {
public:
    C3DObject() = default;
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;

    void SetBox(double w, double h, double d);
    void SetPlane(double x, double z, int columns, int rows);
    void SetRoof(double w, double h, double d, double ridge);
    // Steps are held to 0..k3DMaxSteps.
    void SetStairway(double w, double stepH, double stepD, int steps);
    // Copies the vertices and the faces that name existing vertices; an axis along which the
    // vertices do not spread (or the size is not finite) keeps scale 1.
    void SetMesh(const C3DMesh& vertices, const C3DFaceList& faceList, double sx, double sy,
                 double sz);
    void SetCamera(const C3DCamera& camera);
    void SetColor(uint32_t c) { colour = c | 0xff000000u; }
    // Held to k3DMinDivisions..k3DMaxDivisions.
    void SetDivisions(int longSide, int shortSide);
    void RebuildMesh();
    // Sets py so that the lowest face corner, turned (and scaled), lies at height y; an object
    // with no face corner keeps its py.
    void PlaceOnGround(double y);
    void CopyFrom(const C3DObject* other);
    bool IsGround() const { return kind == k3DPlane && stage; }
    // With billboard the camera's yaw replaces the object's.
    TMatrix4 ModelMatrix(double cameraYaw) const;
    void MoveXZ(double dx, double dz) {
        px += dx;
        pz += dz;
    }
    void MoveY(double dy) { py += dy; }

    uint32_t GetColor() const { return colour; }
    bool IsVisible() const { return visible; }
    const C3DMesh& GetMeshData() const { return mesh; }
    const C3DFaceList& GetFaces() const { return faces; }
    void GetBoxSize(double& w, double& h, double& d) const {
        w = boxW;
        h = boxH;
        d = boxD;
    }
    void GetStairwayParams(double& w, double& stepH, double& stepD, int& steps) const {
        w = stairW;
        stepH = stairH;
        stepD = stairD;
        steps = stairN;
    }
    // bounds: min x, max x, min y, max y, min z, max z.
    void GetMeshParams(double bounds[6], TPoint3& size, TPoint3& scale) const;
    TPoint3 Position() const { return TPoint3(px, py, pz); }

    int32_t kind = k3DNone;
    T3DCameraParams camera;
    bool defaultCamera = false;
    double boxW = 0.0, boxH = 0.0, boxD = 0.0;
    double planeX = 0.0, planeZ = 0.0;
    int32_t planeColumns = 1, planeRows = 1;
    bool stage = false;
    double roofW = 0.0, roofH = 0.0, roofD = 0.0, roofM = 0.5;
    double stairW = 0.0, stairH = 0.0, stairD = 0.0;
    int32_t stairN = 0;
    double meshBounds[6] = {0, 0, 0, 0, 0, 0};
    TPoint3 meshSize;
    TPoint3 meshScale{1.0, 1.0, 1.0};
    uint32_t colour = 0xffff0000;
    bool visible = true;
    C3DMesh mesh;
    C3DFaceList faces;
    std::wstring name;
    double px = 0.0, py = 0.0, pz = 0.0;
    double ry = 0.0, rx = 0.0, rz = 0.0;
    bool billboard = false;
    int32_t divLong = 1, divShort = 1;
};

// The scene's objects, bottom (index 0) to top, and the counters that number new objects' names.
class C3DObjectList : public CObjectList<C3DObject> {
public:
    enum { kCounterCamera, kCounterBox, kCounterPlane, kCounterRoof, kCounterStairway, kCounters };

    // A constructed object (kind 0) at the end, current and alone selected; the index goes to
    // index. Null when the list is full.
    C3DObject* AddObject(int32_t* index) { return Append(index); }
    C3DObject* InsertObject(int32_t i) { return Insert(i); }
    // A 100-unit box, or a 200 x 200 plane, of the colour standing on the ground.
    C3DObject* AddBox(uint32_t colour);
    C3DObject* AddPlane(uint32_t colour);
    // A copy of the current object right after it, made current; its index goes to index.
    C3DObject* DuplicateSelected(int32_t* index);
    // Removes the current object; deleting the default camera hands the mark to the first
    // camera left.
    bool DeleteSelected();
    int CountKind(int kind) const;
    void SetDefaultCamera(int index);
    // The first camera marked as default, or -1.
    int FindDefaultCamera() const;
    int FindGround() const;
    void SelectFirstIfCamera();
    // This list becomes a copy of other (counters, objects, current index); null empties it.
    void CopyScene(const C3DObjectList* other);

    int32_t counters[kCounters] = {0, 0, 0, 0, 0};
};

}  // namespace neet
