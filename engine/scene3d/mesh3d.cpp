// Mesh bounds, axis classification and the built-in object builders.
#include "engine/scene3d/mesh3d.h"

#include <algorithm>

namespace neet {

// Fills the vertex list and the face list of an object, which are tied together only by vertex
// numbers. Each mesh builder empties its list, appends vertices through AddColoredVertex in a
// fixed order and finishes by classifying the axes. The matching face builder names those vertices
// by position, so a change to the order in one must be made in the other. Face normals come last,
// because UpdateNormals needs both lists filled. The pointer returned for a new vertex holds only
// until the next append, which may move the storage.
T3DVertex* C3DMesh::AddColoredVertex(double x, double y, double z, uint32_t colour) {
    T3DVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    const TPoint3 n = Normalized(TPoint3(x, y, z));
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
    v.colour = colour;
    vertices.push_back(v);
    return &vertices.back();
}

void C3DMesh::GetBounds(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                        double& maxZ) const {
    if (vertices.empty()) return;
    // Seeding from the first vertex instead of zero keeps the origin out of the result: x values 5
    // to 9 give 5 and 9, not 0 and 9.
    minX = maxX = vertices[0].x;
    minY = maxY = vertices[0].y;
    minZ = maxZ = vertices[0].z;
    for (const T3DVertex& v : vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        minZ = std::min(minZ, v.z);
        maxZ = std::max(maxZ, v.z);
    }
}

void C3DMesh::UpdateAxes() {
    longestAxis = shortestAxis = flatAxis = -1;
    if (vertices.empty()) return;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    GetBounds(x0, x1, y0, y1, z0, z1);
    const double a = x1 - x0, b = y1 - y0, c = z1 - z0;
    // The strict comparisons leave a tie at -1. Extents 100, 20, 100 have no longest axis, but the
    // shortest is 1.
    if (a > b && a > c)
        longestAxis = 0;
    else if (a < b && b > c)
        longestAxis = 1;
    else if (a < c && b < c)
        longestAxis = 2;
    if (a < b && a < c)
        shortestAxis = 0;
    else if (a > b && b < c)
        shortestAxis = 1;
    else if (a > c && b > c)
        shortestAxis = 2;
    // The later test wins when several extents are zero, so a mesh with a single vertex reports 2.
    // The exact comparison works for MakePlane, which writes y as 0.0 for each vertex.
    if (a == 0) flatAxis = 0;
    if (b == 0) flatAxis = 1;
    if (c == 0) flatAxis = 2;
}

void C3DMesh::Reset() {
    vertices.clear();
    longestAxis = shortestAxis = flatAxis = -1;
}

void C3DMesh::Clear() {
    // Swapping with a temporary gives the memory back, whereas Reset keeps the capacity for the
    // next build.
    std::vector<T3DVertex>().swap(vertices);
    longestAxis = shortestAxis = flatAxis = -1;
}

void C3DMesh::CopyFrom(const C3DMesh& other) {
    if (&other != this) vertices = other.vertices;
    // The axes are computed afresh from the vertices now held, not taken from the other mesh.
    UpdateAxes();
}

void C3DMesh::MakeBox(double w, double h, double d, uint32_t colour) {
    // The box is centred on x and z but rises from y = 0: a 100-unit cube spans -50 to 50, 0 to
    // 100 and -50 to 50.
    const double hw = w / 2, hd = d / 2;
    MakeBoxFromBounds(-hw, hw, 0.0, h, -hd, hd, colour);
}

void C3DMesh::MakeBoxFromBounds(double minX, double maxX, double minY, double maxY, double minZ,
                                double maxZ, uint32_t colour) {
    Reset();
    // Vertices 0 to 3 go round the maxY side and 4 to 7 round the minY side in the same order, so
    // vertex i + 4 lies opposite vertex i. MakeBoxFaces relies on this.
    AddColoredVertex(minX, maxY, maxZ, colour);
    AddColoredVertex(maxX, maxY, maxZ, colour);
    AddColoredVertex(maxX, maxY, minZ, colour);
    AddColoredVertex(minX, maxY, minZ, colour);
    AddColoredVertex(minX, minY, maxZ, colour);
    AddColoredVertex(maxX, minY, maxZ, colour);
    AddColoredVertex(maxX, minY, minZ, colour);
    AddColoredVertex(minX, minY, minZ, colour);
    UpdateAxes();
}

void C3DMesh::MakePlane(double sx, double sz, int columns, int rows, uint32_t colour) {
    Reset();
    if (columns >= 1 && rows >= 1) {
        const int n = std::min(columns, k3DMaxPlaneCells), m = std::min(rows, k3DMaxPlaneCells);
        vertices.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(m + 1));
        // Row by row with n + 1 vertices to a row. With sx = 200 and two columns, x takes the
        // values -100, 0 and 100.
        for (int i = 0; i <= m; ++i)
            for (int j = 0; j <= n; ++j)
                AddColoredVertex(sx / n * j - sx / 2, 0.0, sz / m * i - sz / 2, colour);
    }
    UpdateAxes();
}

void C3DMesh::MakeRoof(double w, double h, double d, double ridge, uint32_t colour) {
    Reset();
    // The ridge is a fraction of the depth measured from +d/2: 0.5 puts it at z = 0, and 0.25 with
    // d = 100 puts it at z = 25.
    const double hw = w / 2, rz = (0.5 - ridge) * d;
    AddColoredVertex(-hw, h, rz, colour);
    AddColoredVertex(hw, h, rz, colour);
    AddColoredVertex(-hw, 0.0, -d / 2, colour);
    AddColoredVertex(hw, 0.0, -d / 2, colour);
    AddColoredVertex(-hw, 0.0, d / 2, colour);
    AddColoredVertex(hw, 0.0, d / 2, colour);
    UpdateAxes();
}

void C3DMesh::MakeStairway(double w, double stepH, double stepD, int steps, uint32_t colour) {
    Reset();
    const int n = std::clamp(steps, 0, k3DMaxSteps);
    const double hw = w / 2;
    vertices.reserve(static_cast<size_t>(n) * 8);
    for (int i = 0; i < n; ++i) {
        // Step i is a riser at z0 and a tread at y1. With stepH 20 and stepD 30, step 2 covers y
        // 40 to 60 and z 60 to 90. The shared edge is stored twice, which gives each step its own
        // block of eight vertices.
        const double y0 = i * stepH, y1 = (i + 1) * stepH, z0 = i * stepD, z1 = (i + 1) * stepD;
        AddColoredVertex(-hw, y1, z0, colour);
        AddColoredVertex(hw, y1, z0, colour);
        AddColoredVertex(hw, y0, z0, colour);
        AddColoredVertex(-hw, y0, z0, colour);
        AddColoredVertex(-hw, y1, z1, colour);
        AddColoredVertex(hw, y1, z1, colour);
        AddColoredVertex(hw, y1, z0, colour);
        AddColoredVertex(-hw, y1, z0, colour);
    }
    UpdateAxes();
}

void C3DFaceList::AddTriangle(int i0, int i1, int i2) {
    T3DFace f;
    // The fourth index stays 0 for a triangle; count is what keeps readers off it.
    f.count = 3;
    f.idx[0] = i0;
    f.idx[1] = i1;
    f.idx[2] = i2;
    faces.push_back(f);
}

void C3DFaceList::AddQuad(int i0, int i1, int i2, int i3) {
    T3DFace f;
    f.count = 4;
    f.idx[0] = i0;
    f.idx[1] = i1;
    f.idx[2] = i2;
    f.idx[3] = i3;
    faces.push_back(f);
}

bool FaceIsValid(const T3DFace& face, int vertexCount) {
    // The count is checked before the loop because idx has room for four entries only.
    if (face.count != 3 && face.count != 4) return false;
    for (int j = 0; j < face.count; ++j)
        if (face.idx[j] < 0 || face.idx[j] >= vertexCount) return false;
    return true;
}

void C3DFaceList::UpdateNormals(const C3DMesh& mesh) {
    for (T3DFace& f : faces) {
        f.normal = TPoint3();
        // GetVertex returns null for an index out of range, so an invalid face must be skipped
        // before its corners are read.
        if (!FaceIsValid(f, mesh.VertexCount())) continue;
        const TPoint3 p = mesh.GetVertex(f.idx[0])->Position();
        const TPoint3 q = mesh.GetVertex(f.idx[1])->Position();
        const TPoint3 r = mesh.GetVertex(f.idx[2])->Position();
        f.normal = Normalized(FaceNormal(p, q, r));
    }
}

int C3DFaceList::DropInvalid(int vertexCount) {
    const size_t before = faces.size();
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                               [&](const T3DFace& f) { return !FaceIsValid(f, vertexCount); }),
                faces.end());
    return static_cast<int>(before - faces.size());
}

void C3DFaceList::MakeBoxFaces() {
    Reset();
    AddQuad(0, 1, 2, 3);
    AddQuad(1, 5, 6, 2);
    AddQuad(3, 2, 6, 7);
    AddQuad(3, 7, 4, 0);
    AddQuad(1, 0, 4, 5);
    AddQuad(4, 7, 6, 5);
}

void C3DFaceList::MakePlaneFaces(int columns, int rows) {
    Reset();
    if (columns < 1 || rows < 1) return;
    // The limits must match those in MakePlane, since n also sets the row stride used below.
    const int n = std::min(columns, k3DMaxPlaneCells), m = std::min(rows, k3DMaxPlaneCells);
    faces.reserve(static_cast<size_t>(n) * static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            // With n = 2 a row holds three vertices, so the cell at i = 1, j = 0 has v = 3 and the
            // corners 3, 4, 7, 6.
            const int v = i * (n + 1) + j;
            AddQuad(v, v + 1, v + n + 2, v + n + 1);
        }
    }
}

void C3DFaceList::MakeRoofFaces() {
    Reset();
    // Vertices 0 and 1 are the ridge, 2 and 3 the edge at -d/2, 4 and 5 the edge at +d/2. The
    // quads are the two slopes and the underside; the triangles close the ends.
    AddQuad(0, 1, 3, 2);
    AddQuad(2, 3, 5, 4);
    AddQuad(1, 0, 4, 5);
    AddTriangle(0, 2, 4);
    AddTriangle(1, 5, 3);
}

void C3DFaceList::MakeStairwayFaces(int steps) {
    Reset();
    const int n = std::clamp(steps, 0, k3DMaxSteps);
    for (int i = 0; i < n; ++i) {
        AddQuad(8 * i, 8 * i + 1, 8 * i + 2, 8 * i + 3);
        AddQuad(8 * i + 4, 8 * i + 5, 8 * i + 6, 8 * i + 7);
    }
}

}  // namespace neet
