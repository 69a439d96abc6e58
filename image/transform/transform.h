// The transform record: the geometry of a free, distort or mesh transform that the resamplers
// read (the four box corners, flips, perspective, the mesh of control points) and the state
// flags of a transform in progress. The transform tool builds its behaviour around it.
#pragma once

#include <vector>

#include "base/geometry/point.h"

namespace neet {

class CTransform {
public:
    enum EMode : int { kModeFree = 0, kModeDistort = 1, kModeMesh = 2 };
    static constexpr int kDefaultMeshSize = 5;
    // Mesh columns and rows are held to 1..kMaxMeshSize, so a mesh point always exists.
    static constexpr int kMaxMeshSize = 1024;

    CTransform();

    // Corner i (0..3) of the box: the destination of source corner (0, 0), (w, 0), (w, h),
    // (0, h). Writable in place; null for an index outside 0..3.
    TPoint2* GetCorner(int i) { return static_cast<unsigned>(i) < 4u ? &corners[i] : nullptr; }
    const TPoint2* GetCorner(int i) const {
        return static_cast<unsigned>(i) < 4u ? &corners[i] : nullptr;
    }
    bool GetFlipX() const { return flipX; }
    bool GetFlipY() const { return flipY; }

    int GetMeshColumns() const { return meshColumns; }
    int GetMeshRows() const { return meshRows; }
    // Sets the mesh size (each side held to 1..kMaxMeshSize); every point becomes (0, 0).
    void SetMeshSize(int columns, int rows);
    // Mesh point (column, row), both indexes clamped into the mesh; writable in place.
    TPoint2* GetMeshPoint(int column, int row) { return &meshPoints[MeshIndex(column, row)]; }
    const TPoint2* GetMeshPoint(int column, int row) const {
        return &meshPoints[MeshIndex(column, row)];
    }

    TPoint2 corners[4];
    bool flipX = false;
    bool flipY = false;
    bool perspective = true;
    int mode = kModeFree;
    double translateX = 0.0;
    double translateY = 0.0;
    bool inProgress = false;  // set while a transform is under way
    bool applied = false;     // set once the result was rendered into the layers

private:
    int meshColumns = kDefaultMeshSize;
    int meshRows = kDefaultMeshSize;
    std::vector<TPoint2> meshPoints;

    int MeshIndex(int column, int row) const {
        column = column < 0 ? 0 : (column >= meshColumns ? meshColumns - 1 : column);
        row = row < 0 ? 0 : (row >= meshRows ? meshRows - 1 : row);
        return column + row * meshColumns;
    }
};

}  // namespace neet
