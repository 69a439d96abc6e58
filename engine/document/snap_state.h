// The live ruler of the drawing assist (one per process, linked by every document): its kind,
// centre, vanishing points and curve points with the on-canvas editing state, the moves and
// scales that follow canvas changes, and the snapping of points to the grid.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"

namespace neet {

// Ruler kinds of the live state.
enum ESnapKind : int32_t {
    kSnapOff = 0,
    kSnapParallel = 1,
    kSnapCrisscross = 2,
    kSnapVanishing = 3,
    kSnapRadial = 4,
    kSnapCircle = 5,
    kSnapCurve = 6,
    kSnap3D = 7,
    kSnapGrid = 8,
    kSnapGuide = 9,
    kSnapPolyline = 11,
};

// The grid part of the application settings, read by point snapping and the grid drawing.
// Units: 0 pixels, 1 centimetres, 2 millimetres, 3 divisions of the canvas.
enum EGridUnit : int32_t {
    kGridPixels = 0,
    kGridCentimetres = 1,
    kGridMillimetres = 2,
    kGridDivisions = 3
};

struct CMangaGridSetting {
    // Limits of the setters.
    static constexpr int32_t kPixelMin = 5;
    static constexpr int32_t kPixelMax = 1000;
    static constexpr double kCmMin = 0.1;
    static constexpr double kCmMax = 100.0;
    static constexpr double kMmMin = 1.0;
    static constexpr double kMmMax = 1000.0;
    static constexpr int32_t kDivMin = 1;
    static constexpr int32_t kDivMax = 100;
    static constexpr int32_t kSubMin = 1;
    static constexpr int32_t kSubMax = 10;

    int32_t unit = kGridCentimetres;
    bool gridShown = true;
    int32_t pixelX = 100;
    int32_t pixelY = 100;
    double cmX = 1.0;
    double cmY = 1.0;
    double mmX = 10.0;
    double mmY = 10.0;
    double reservedX = 1.0;  // kept with the record, read by nothing yet
    double reservedY = 1.0;
    int32_t divX = 2;
    int32_t divY = 2;
    int32_t subdivisions = 1;
    bool pixelGridShown = true;
    int32_t latticeMajorPeriod = 8;  // every 8th lattice line stronger, every 64th stronger still
    double latticeMinZoom = 6.0;     // the pixel lattice shows from this zoom up

    bool IsGridShown() const { return gridShown; }
    void SetGridShown(bool b) { gridShown = b; }
    bool IsPixelGridShown() const { return pixelGridShown; }
    void SetPixelGridShown(bool b) { pixelGridShown = b; }
    int32_t GetUnit() const { return unit; }
    double GetCmX() const { return cmX; }
    double GetCmY() const { return cmY; }
    int32_t GetSubdivisions() const { return subdivisions; }

    // Store within the limits above and leave the unit alone; a value that is not a number
    // leaves the size as it was.
    void SetPixelX(int32_t v);
    void SetPixelY(int32_t v);
    void SetCmX(double v);
    void SetCmY(double v);
    void SetMmX(double v);
    void SetMmY(double v);
    void SetDivX(int32_t v);
    void SetDivY(int32_t v);
    void SetSubdivisions(int32_t v);
    // Both sizes and the unit, as the grid dialog sets them.
    void SetPixels(int32_t x, int32_t y);
    void SetCm(double x, double y);
    void SetMm(double x, double y);
    void SetDivisions(int32_t x, int32_t y);

    // The settings file numbers millimetres 3 and divisions 2; other values pass unchanged.
    static int32_t UnitFromFile(int32_t stored);
    static int32_t UnitToFile(int32_t unit);

    // Both centimetre sizes exactly 1 and one centimetre at least 100 screen pixels: the grid
    // then snaps to millimetres.
    bool UseMillimetreSubGrid(double zoom, int dpi) const;
};

struct CMangaSnapState {
    CMangaSnapState();

    int32_t gridSnap = 0;  // 1: shape drags of the fill and selection tools snap to the grid
    int32_t kind = kSnapOff;
    int32_t centreX = 10;  // radial and circle rulers, document pixels
    int32_t centreY = 10;
    TPoint2 vanish[4];  // the first two and the last two each fix a line
    int32_t vanishCount = 0;
    int32_t vanishX = 0;  // intersection of the two lines, kept by the ruler drawing
    int32_t vanishY = 0;
    double angle = 0.0;     // parallel ruler direction, radians
    int32_t parallelX = 0;  // parallel ruler's origin, document pixels
    int32_t parallelY = 0;
    std::vector<TPoint2> points;       // curve being edited
    std::vector<TPoint2> savedPoints;  // curve as a cancelled or finished drag leaves it
    std::vector<TPoint2> extraPoints;  // moved and scaled with the other two
    std::vector<TPoint2> polyline;     // polyline ruler, document pixels
    TRect panel;                       // on-canvas control panel, screen pixels
    bool movingPanel = false;
    bool pointSelected = false;
    int32_t selectedPoint = -1;
    TPoint2 cursor;  // cross shown while the vanishing points are placed
    bool editFlag = false;
    bool close = false;
    bool ellipse = false;
    bool savedEllipse = false;
    bool draggingPoint = false;
    uint64_t createdMs = 0;
    TRect closeButton;
    TRect flipVButton;
    TRect flipHButton;
    TRect rotateButton;
    bool rotating = false;
    int64_t rotateStart = 0;
    TRect scaleXHandle;
    TRect scaleYHandle;
    TRect scaleBothHandle;
    bool scalingX = false;
    bool scalingY = false;
    bool scalingBoth = false;
    int32_t hover[5] = {-1, -1, -1, -1, -1};
    bool editing = false;

    bool IsCircle() const { return kind == kSnapCircle; }
    bool IsCurve() const { return kind == kSnapCurve; }
    bool IsCircleOrCurve() const { return IsCircle() || IsCurve(); }
    bool IsPolyline() const { return kind == kSnapPolyline; }
    bool Is3D() const { return kind == kSnap3D; }
    bool IsGrid() const { return kind == kSnapGrid; }
    bool IsGuide() const { return kind == kSnapGuide; }

    // --- On-canvas editing steps
    void BeginEdit();
    // 65 points round the ellipse, the last equal to the first. Non-finite arguments leave the
    // curve as it was and return false.
    bool MakeEllipseCurve(double cx, double cy, double rx, double ry);
    void CommitEllipse();
    void RevertCurve();
    // Mirrors the curve within its own extent; fewer than 2 points do nothing.
    void FlipCurveX();
    void FlipCurveY();
    void EndPanelDrag();
    void EndRotate();
    void EndScale();
    void EndPointDrag();
    void ResetHover();
    void ResetVanishing();
    bool IsEditing() const;
    // Screen point in the panel or one of the scale handles.
    bool HitTest(int x, int y) const;

    // --- Canvas changes: the centre and every point move (or scale) together; angles stay.
    // Scaled centres truncate; centres saturate at the int range. Non-finite factors change
    // nothing and return false.
    void Offset(int dx, int dy);
    bool Scale(double sx, double sy);
    // Every point p becomes (xx p.x + xy p.y + tx, yx p.x + yy p.y + ty), the centre rounded to
    // the nearest pixel, the parallel angle turned with the map; for the quarter turns and flips
    // of the canvas.
    bool Transform(double xx, double xy, double yx, double yy, double tx, double ty);
};

// Snaps (x, y) to the grid step of its unit (see the source for the rule). False, nothing
// written, for null settings or a non-finite or absurd position; a step under a thousandth of a
// pixel (or none at all) leaves that coordinate as it is.
bool SnapToGrid(const CMangaGridSetting* grid, double zoom, int docWidth, int docHeight, int dpi,
                double x, double y, double& outX, double& outY);

// Rounds (x, y) to whole pixels, snapped to the grid first when the grid is shown and the live
// state asks for it. Null grid settings or a non-finite position: false, nothing written.
bool SnapPoint(const CMangaSnapState& state, const CMangaGridSetting* grid, double zoom,
               int docWidth, int docHeight, int dpi, double x, double y, double& outX,
               double& outY);

}  // namespace neet
