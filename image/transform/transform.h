// The floating transform of one canvas view: the box geometry of a free, distort or mesh
// transform (translation, angle, scales, flips, four corners, mesh points), the step history of
// an open transform, and the entries holding the captured layer pixels. Capturing, restoring and
// committing layers is the document's work (engine/command/transform_layers.h).
#pragma once

#include <memory>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "image/transform/transform_entry.h"

namespace neet {

// The geometry of a transform, copied whole into and out of the step history.
struct TTransformState {
    enum EMode : int { kModeFree = 0, kModeDistort = 1, kModeMesh = 2 };
    static constexpr int kDefaultMeshSize = 5;

    int mode = kModeFree;
    bool anchorCenter = true;  // "Fix Center"; false is "Fix Diagonal"
    bool flipX = false;
    bool flipY = false;
    // Translation of the box centre from the source rectangle's centre, document pixels.
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;  // radians, kept in [0, 2 pi] by SetAngle
    double scaleX = 1.0;
    double scaleY = 1.0;
    // The translation at the end of the last move of a move-started transform.
    double moveOriginX = 0.0;
    double moveOriginY = 0.0;
    bool perspective = true;
    // Top-left, top-right, bottom-right, bottom-left of the unrotated box, document pixels.
    TPoint2 corners[4];
    bool optionA = false;  // mesh: left-right symmetry
    bool optionB = false;  // mesh: up-down symmetry

protected:
    int meshColumns = kDefaultMeshSize;
    int meshRows = kDefaultMeshSize;
    // Row by row: point (column, row) at column + meshColumns * row.
    std::vector<TPoint2> meshPoints =
        std::vector<TPoint2>(std::size_t(kDefaultMeshSize) * kDefaultMeshSize);
};

// The state is the transform's own fields, so that the box readers (overlays, renderers) see it
// directly; PushState and Undo copy it whole.
class CTransform : public TTransformState {
public:
    // Mesh columns and rows are held to 1..kMaxMeshSize, so a mesh point always exists.
    static constexpr int kMaxMeshSize = 1024;

    CTransform();
    ~CTransform();
    CTransform(const CTransform&) = delete;
    CTransform& operator=(const CTransform&) = delete;
    CTransform(CTransform&&) = default;
    CTransform& operator=(CTransform&&) = default;

    // --- Lifecycle (the document's capture runs between ResetForCapture and the Begin call) ---
    // The state a capture starts from: not cut unless asked, free mode, no flips, translation,
    // angle and move origin 0, scales 1, mesh options off. Anchor, perspective, corners, mesh and
    // the mesh lock stay. The entries of an earlier transform are freed.
    void ResetForCapture(bool cut, const TRect& source);
    // A move of selected pixels (startedByMove), or the transform command in each mode: the
    // transform becomes active, its history holds the start state (always free mode). Distort
    // and mesh then lay out the corners or the mesh from that state.
    void BeginMove();
    void BeginFree();
    void BeginDistort();
    void BeginMesh();
    // Frees the entries and ends the transform; the layers are not restored.
    void End();
    bool IsActive() const { return inProgress; }
    // No transform in progress: what the canvas's reduced copies and the view renderer ask.
    bool IsIdle() const { return !inProgress; }
    bool IsStartedByMove() const { return startedByMove; }
    bool IsCut() const { return cutSource; }
    const TRect& GetSourceRect() const { return sourceRect; }

    // --- Step history ---
    void PushState();
    // Steps back to the last pushed state; with only the start state left, cancel is set and
    // nothing changes (the caller restores and ends the transform).
    void Undo(bool& cancel);
    int HistorySize() const { return static_cast<int>(history.size()); }

    // --- Geometry ---
    // The corners from the free-mode values (exact translation; flips are the renderer's).
    void ResetGeometry();
    // ResetGeometry, then the mesh points as an even grid over the corners.
    void ResetMesh();
    // Size held to 1..kMaxMeshSize per side, the points laid as an even grid over the corners as
    // they are; the mode and the corners stay (ResetMesh lays the mesh over the free box).
    void SetMeshSize(int columns, int rows);
    int GetMeshColumns() const { return meshColumns; }
    int GetMeshRows() const { return meshRows; }
    // Corner i (0..3), writable in place; null for an index outside 0..3.
    TPoint2* GetCorner(int i) { return static_cast<unsigned>(i) < 4u ? &corners[i] : nullptr; }
    const TPoint2* GetCorner(int i) const {
        return static_cast<unsigned>(i) < 4u ? &corners[i] : nullptr;
    }
    // The corner on the same horizontal (0-1, 2-3) or vertical (0-3, 1-2) edge. An index below 0
    // gives 1 and 3, above 3 gives 2 and 0, never a place outside the table.
    static int GetHorizontalNeighbour(int i);
    static int GetVerticalNeighbour(int i);
    void GetCornerCentroid(double& cx, double& cy) const;
    void RotateCorners(double cx, double cy, double a);
    // Mesh point (column, row), both indexes clamped into the mesh; writable in place.
    TPoint2* GetMeshPoint(int column, int row) { return &meshPoints[MeshIndex(column, row)]; }
    const TPoint2* GetMeshPoint(int column, int row) const {
        return &meshPoints[MeshIndex(column, row)];
    }
    const std::vector<TPoint2>& GetMeshPoints() const { return meshPoints; }
    void GetMeshCentroid(double& cx, double& cy) const;
    void TranslateMesh(double dx, double dy);
    void RotateMesh(double cx, double cy, double a);
    // Moves the corners and every mesh point (the translation x, y stays): the commit uses it to
    // put the box into one layer's coordinates.
    void Translate(double dx, double dy);
    // The free box's outline: top-left, top-centre, top-right, right-centre, bottom-right,
    // bottom-centre, bottom-left, left-centre, turned by the angle about the snapped centre.
    void GetOutline(std::vector<TPoint2>& out) const;
    // The corner box's mean diagonal over the source's; 1 when either is 0.
    double GetDiagonalScale() const;
    double GetMeshScale() const { return 1.0; }
    // The mean absolute scale of the free box.
    double GetMeanScale() const;

    // --- Values ---
    double GetX() const { return x; }
    double GetY() const { return y; }
    // Whole pixels (floor(v + 0.5)) when both scales are exactly 1 or the anchor is the centre.
    double GetXSnapped() const;
    double GetYSnapped() const;
    double GetAngle() const { return angle; }
    double GetScaleX() const { return scaleX; }
    double GetScaleY() const { return scaleY; }
    bool GetFlipX() const { return flipX; }
    bool GetFlipY() const { return flipY; }
    bool GetAnchor() const { return anchorCenter; }
    bool GetOptionA() const { return optionA; }
    bool GetOptionB() const { return optionB; }
    double GetMoveOriginX() const { return moveOriginX; }
    double GetMoveOriginY() const { return moveOriginY; }
    void SetX(double v) { x = v; }
    void SetY(double v) { y = v; }
    void SetScaleX(double v) { scaleX = v; }
    void SetScaleY(double v) { scaleY = v; }
    void SetFlipX(bool v) { flipX = v; }
    void SetFlipY(bool v) { flipY = v; }
    void SetAnchor(bool center) { anchorCenter = center; }
    void SetOptionA(bool v) { optionA = v; }
    void SetOptionB(bool v) { optionB = v; }
    void SetMoveOriginX(double v) { moveOriginX = v; }
    void SetMoveOriginY(double v) { moveOriginY = v; }
    // Stored within [0, 2 pi]; 0 and 2 pi both stay. A value that is not finite is ignored.
    void SetAngle(double a);
    void SetDistortMode() { mode = kModeDistort; }
    bool IsFreeMode() const { return mode == kModeFree; }
    bool IsDistortMode() const { return mode == kModeDistort; }
    bool IsMeshMode() const { return mode == kModeMesh; }
    // Not free mode, or a translation, angle, scale other than 1 or a flip.
    bool IsModified() const;
    bool GetMeshLock() const { return meshLock; }
    void SetMeshLock(bool v) { meshLock = v; }

    // --- The floating preview of a nudge: the selection travels with the content ---
    bool IsApplied() const { return applied; }
    void Apply(bool withSelection) {
        applied = true;
        selectionTravels = withSelection;
    }
    bool SelectionTravels() const { return applied && selectionTravels; }

    // --- Entries (one per captured layer) ---
    int EntryCount() const { return static_cast<int>(entries.size()); }
    // The first entry of the layer position, or -1.
    int FindEntry(int layerIndex) const;
    int GetEntryLayerIndex(int i) const { return entries[i]->layerIndex; }
    TTransformEntry* GetEntry(int i) { return entries[i].get(); }
    const TTransformEntry* GetEntry(int i) const { return entries[i].get(); }
    // Takes ownership; false (the entry freed) when it cannot be stored.
    bool AddEntry(std::unique_ptr<TTransformEntry> entry);

    bool inProgress = false;  // active: from a start until End
    bool applied = false;     // shown as a floating preview (nudges)

private:
    TRect sourceRect;
    bool startedByMove = false;
    bool cutSource = false;
    bool meshLock = false;
    bool selectionTravels = false;
    std::vector<TTransformState> history;
    std::vector<std::unique_ptr<TTransformEntry>> entries;

    void Begin();
    void LayMeshOverCorners();
    int MeshIndex(int column, int row) const {
        column = column < 0 ? 0 : (column >= meshColumns ? meshColumns - 1 : column);
        row = row < 0 ? 0 : (row >= meshRows ? meshRows - 1 : row);
        return column + row * meshColumns;
    }
};

}  // namespace neet
