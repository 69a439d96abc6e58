// The vertex and face lists of one 3D object and the builders of the built-in kinds (box, plane,
// roof, stairway), all in object space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene3d/vector3d.h"

namespace neet {

// Limits that keep a scene from a file or a typed field bounded: a plane's grid and a stairway's
// steps past these would only make millions of vertices nobody can see.
constexpr int k3DMaxPlaneCells = 1000;
constexpr int k3DMaxSteps = 1000;

struct T3DVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double nx = 0.0;  // the position as a unit direction
    double ny = 0.0;
    double nz = 0.0;
    uint32_t colour = 0xff808080;

    TPoint3 Position() const { return TPoint3(x, y, z); }
};

struct T3DFace {
    int32_t count = 3;  // 3 or 4
    int32_t idx[4] = {0, 0, 0, 0};
    TPoint3 normal;
};

class C3DMesh {
public:
    T3DVertex* AddVertex(double x, double y, double z) {
        return AddColoredVertex(x, y, z, 0xff808080);
    }
    T3DVertex* AddColoredVertex(double x, double y, double z, uint32_t colour);
    int VertexCount() const { return static_cast<int>(vertices.size()); }
    const T3DVertex* GetVertex(int i) const {
        return i >= 0 && i < VertexCount() ? &vertices[static_cast<size_t>(i)] : nullptr;
    }
    // Min and max along x, y and z; with no vertex the outputs are left alone.
    void GetBounds(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                   double& maxZ) const;
    void UpdateAxes();
    void Reset();
    void Clear();
    void CopyFrom(const C3DMesh& other);

    // Each builder starts from an empty mesh and ends with UpdateAxes.
    void MakeBox(double w, double h, double d, uint32_t colour);
    void MakeBoxFromBounds(double minX, double maxX, double minY, double maxY, double minZ,
                           double maxZ, uint32_t colour);
    // Columns and rows past k3DMaxPlaneCells are held there; none gives no vertex.
    void MakePlane(double sx, double sz, int columns, int rows, uint32_t colour);
    void MakeRoof(double w, double h, double d, double ridge, uint32_t colour);
    // Steps are held to 0..k3DMaxSteps.
    void MakeStairway(double w, double stepH, double stepD, int steps, uint32_t colour);

    // Axis numbers 0 x, 1 y, 2 z; -1 when not decided (ties) or not computed.
    int LongestAxis() const { return longestAxis; }
    int ShortestAxis() const { return shortestAxis; }
    int FlatAxis() const { return flatAxis; }

    const std::vector<T3DVertex>& Vertices() const { return vertices; }

private:
    std::vector<T3DVertex> vertices;
    int longestAxis = -1;
    int shortestAxis = -1;
    int flatAxis = -1;
};

class C3DFaceList {
public:
    int FaceCount() const { return static_cast<int>(faces.size()); }
    const T3DFace* GetFace(int i) const {
        return i >= 0 && i < FaceCount() ? &faces[static_cast<size_t>(i)] : nullptr;
    }
    void AddTriangle(int i0, int i1, int i2);
    void AddQuad(int i0, int i1, int i2, int i3);
    void Reset() { faces.clear(); }
    void Clear() { std::vector<T3DFace>().swap(faces); }
    void CopyFrom(const C3DFaceList& other) { faces = other.faces; }
    // Unit normals from the first three corners; a face naming a vertex the mesh lacks keeps a
    // zero normal.
    void UpdateNormals(const C3DMesh& mesh);
    // Removes faces that name a vertex outside the mesh or have a corner count other than 3 or 4.
    // Returns how many went.
    int DropInvalid(int vertexCount);

    void MakeBoxFaces();
    void MakePlaneFaces(int columns, int rows);
    void MakeRoofFaces();
    void MakeStairwayFaces(int steps);

    const std::vector<T3DFace>& Faces() const { return faces; }

private:
    std::vector<T3DFace> faces;
};

// True when every corner of the face names a vertex of a mesh of vertexCount vertices.
bool FaceIsValid(const T3DFace& face, int vertexCount);

}  // namespace neet
