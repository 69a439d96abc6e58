// The camera of a 3D scene with its render state: draws the scene's objects as a perspective line
// drawing (edges, face grids, horizon, axis icons) with ground shadows into a second image, picks
// the object under a point, and keeps the vanishing points and edge directions of the selected
// object that perspective snapping reads.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "engine/scene3d/object3d.h"

namespace neet {

class CImage32;

// What one render handed to the image drawers, for callers that draw the same picture elsewhere
// or check it: every segment after near clipping and projection, and every shadow polygon.
struct T3DRenderTrace {
    struct TLine {
        double x0, y0, x1, y1;
        uint32_t colour;
        int opacity;
        bool thick;
    };
    std::vector<TLine> lines;
    std::vector<std::vector<TPoint2>> shadows;
    std::vector<uint32_t> shadowColours;

    void Clear() {
        lines.clear();
        shadows.clear();
        shadowColours.clear();
    }
};

class C3DScene : public C3DCamera {
public:
    C3DScene() = default;
    C3DScene(const C3DScene&) = delete;
    C3DScene& operator=(const C3DScene&) = delete;

    void SetObjectList(C3DObjectList* l) { list = l; }
    C3DObjectList* GetObjectList() const { return list; }
    // Axis icons for the selected object's x, y and z edges (borrowed; null draws none). Pure
    // blue pixels (0xff0000ff) stay transparent.
    void SetIcons(const CImage32* x, const CImage32* y, const CImage32* z) {
        icons[0] = x;
        icons[1] = y;
        icons[2] = z;
    }
    bool GetCulling() const { return culling; }
    bool GetShadowing() const { return shadowing; }
    void SetCulling(bool on) { culling = on; }
    void SetShadowing(bool on) { shadowing = on; }
    void SetDim(bool on) { dim = on; }
    bool GetDim() const { return dim; }
    // The camera pose, culling and shadowing; nothing else.
    void CopyFrom(const C3DScene& other);

    // Stores the viewport and derives the scale (its diagonal), the focal factor and the roll.
    void SetViewport(const TRect& rect);
    const TRect& GetViewport() const { return viewport; }
    double GetScale() const { return scale; }
    double GetFocal() const { return focal; }
    // A view-space point to the screen; z = 0 gives the viewport centre.
    TPoint2 Project(const TPoint3& p) const { return ProjectRolled(p, roll); }

    // Draws the scene over image (filled by the caller) and its shadows into shadow (filled
    // with the key colour 0xffff0000 by the caller; null draws none). Nothing without a list.
    void Render(CImage32& image, CImage32* shadow, const TRect& rect);
    // After a render into part of the view: moves the viewport, the vanishing points and the
    // trace by (dx, dy), so that they read as if the whole view had been drawn at its origin.
    void MoveViewport(int dx, int dy);
    // The index of the nearest object face under (x, y); the ground, or -1, when none.
    int Pick(const TRect& rect, double x, double y);

    const std::vector<TPoint2>& GetVanishingPoints() const { return vanishingPoints; }
    const std::vector<double>& GetVanishingDirections() const { return vanishingDirections; }
    // Borrowed; every following render records into it (cleared at the start of each).
    void SetTrace(T3DRenderTrace* t) { trace = t; }

    double nearDistance = 2.0;

private:
    TPoint2 ProjectRolled(const TPoint3& p, double r) const;
    void DrawHorizon(CImage32& image, const TMatrix4& view);
    void DrawObject(CImage32& image, const C3DObject& obj, bool selected, const TMatrix4& view);
    void DrawShadow(CImage32& shadow, const C3DObject& obj, bool selected, const TMatrix4& view);
    void DrawGrid(CImage32& image, const C3DObject& obj, const TPoint3* c, const TPoint3* model,
                  uint32_t colour);
    void AddVanishing(const TPoint3* c);
    // Near-clips the view-space segment, projects and draws it.
    void DrawSegment(CImage32& image, TPoint3 p, TPoint3 q, uint32_t colour, bool thick);
    void DrawIcon(CImage32& image, const TPoint3& a, const TPoint3& b, int which);

    C3DObjectList* list = nullptr;
    const CImage32* icons[3] = {nullptr, nullptr, nullptr};
    std::vector<TPoint2> vanishingPoints;
    std::vector<double> vanishingDirections;
    bool dim = false;
    bool culling = false;
    bool shadowing = true;
    TRect viewport{0, 0, 640, 480};
    double scale = 0.0;
    double focal = 1.0;
    double roll = 0.0;
    T3DRenderTrace* trace = nullptr;
    // Reused between renders.
    std::vector<const C3DObject*> order;
    std::vector<double> depths;
    std::vector<TPoint2> polygon;
};

}  // namespace neet
