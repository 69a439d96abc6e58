// The overlay painter of one canvas view: the canvas buttons, the two-tone lines, handles, turned
// guide lines and cached labels that every overlay is drawn from, the ruler images and the clip
// rectangle it keeps for its view, and the drawing of the grid, the snap rulers and the symmetry
// ruler (those live in snap_drawing.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/raster/line.h"

namespace neet {

class CBrushEngine;
class CImageView;
class CMangaLayer;
class CMangaLayerOverlay;
class CMaterialObject;
class CMangaView;
class CShapeObject;
class CTextRenderCache;
class CTextRenderer;
struct TSegment;
struct TSymmetry;

// One clickable image on top of the canvas. The canvas widget decides what the actions do.
class CMangaViewButton {
public:
    using Action = int (*)(CMangaViewButton* button, double x, double y);
    using UserAction = int (*)(void* user, double x, double y);

    // The action with the button, else the user action with the user data; 0 with neither.
    int Invoke(double x, double y);
    bool HasAction() const { return action != nullptr || userAction != nullptr; }

    Action action = nullptr;
    UserAction userAction = nullptr;  // used only while action is null
    void* user = nullptr;
    CImage32 image;  // 1 x 1 until set
    TRect rect;      // screen pixels: where the image shows and where it reacts
    bool visible = false;
};

// The first visible button, in list order, whose rectangle contains (x, y) (right and bottom
// edges excluded); null when none does.
CMangaViewButton* FindHandle(std::vector<CMangaViewButton>& buttons, int x, int y);
const CMangaViewButton* FindHandle(const std::vector<CMangaViewButton>& buttons, int x, int y);

// --- Line primitives of the overlays (screen or work-image pixels, clipped to the image) -------

// count rows of the run from min(x0, x1) to max(x0, x1) inclusive, each pixel painted at the
// opacity; run i lies at row y + i, or y + i - count / 2 when centred. False when nothing was
// painted.
bool HLineThick(CImage32& image, int x0, int x1, int y, int count, bool centred, uint32_t colour,
                int opacity);
// The same with columns: run i at column x + i, or x + i - count / 2 when centred.
bool VLineThick(CImage32& image, int x, int y0, int y1, int count, bool centred, uint32_t colour,
                int opacity);
// A two-tone line: the aliased line in colour, then a companion line in companion shifted by
// one pixel (down when |dx| > |dy|, else right), both at the opacity. Overlays stay visible on
// any background this way.
bool DrawTwoToneLine(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour,
                     uint32_t companion, int opacity);

// The aliased line (one pixel per step along the major axis, the minor coordinate rounded by
// + 0.5 and truncation) painting only the pixels inside area; an empty area means the whole
// image. Which pixels belong to the line never depends on the area, so a line redrawn piece by
// piece over several areas comes out the same as drawn at once. False when nothing was painted.
bool DrawLineInArea(CImage32& image, const TRect& area, double x0, double y0, double x1, double y1,
                    uint32_t colour, int opacity);
bool DrawTwoToneLineInArea(CImage32& image, const TRect& area, double x0, double y0, double x1,
                           double y1, uint32_t colour, uint32_t companion, int opacity);

// Where the curve ruler's edit box was drawn, in screen pixels, for the edit tools' hit tests.
// Each view keeps its own: a stroke on the input thread redraws without touching the shared ruler.
struct TCurveRulerAreas {
    std::vector<TPoint2> polyline;  // the smoothed curve on the screen
    TRect titleBar;
    TRect closeButton;
    TRect rotateButton;
    TRect flipVButton;
    TRect mirrorButton;
    TRect resizeRight;
    TRect resizeBottom;
    TRect resizeCorner;

    void Clear() { *this = TCurveRulerAreas(); }
};

// The ruler-editing values that only the on-canvas editing sets, kept per view beside the live
// ruler.
struct TSnapRulerEdit {
    double parallelSpacing = 1.0;  // held to 0.2 .. 10 when drawn, times 50 work pixels
    bool hideCurveMarkers = false;
    bool curvePivotStored = false;
    TPoint2 curvePivot;  // document pixels
};

// Icons of the curve ruler's edit box; any 20 x 20 images serve, empty ones are skipped.
struct TCurveRulerIcons {
    CImage32 rotate;
    CImage32 close;
    CImage32 flipV;
    CImage32 mirror;
};

// The comic-material toolbar under the current material: five square buttons in a row.
enum TMaterialButton : int {
    kMaterialButtonRotate = 0,
    kMaterialButtonUp = 1,
    kMaterialButtonDown = 2,
    kMaterialButtonDelete = 3,
    kMaterialButtonProperty = 4,
};
constexpr int kMaterialButtonSize = 30;
constexpr int kMaterialToolbarWidth = 5 * kMaterialButtonSize;
// Whether the button can act on the overlay's current material (dimmed when not).
bool MaterialButtonEnabled(const CMangaLayerOverlay& overlay, int button);

class CMangaViewPainter {
public:
    static constexpr int kMaterialImages = 5;  // rotate, up, down, delete, properties
    static constexpr int kLabelCacheSize = 200;

    explicit CMangaViewPainter(CMangaView* owner);
    ~CMangaViewPainter();
    CMangaViewPainter(const CMangaViewPainter&) = delete;
    CMangaViewPainter& operator=(const CMangaViewPainter&) = delete;

    // --- Object state ------------------------------------------------------------------------
    CMangaView* GetOwner() const { return owner; }
    // Copies the source into material image 0..4; other indices do nothing.
    void SetMaterialButtonImage(int index, const CImage32& source);
    const CImage32& GetMaterialButtonImage(int index) const;
    void SetRulerCursor(int x, int y) {
        rulerCursorX = x;
        rulerCursorY = y;
    }
    int GetRulerCursorX() const { return rulerCursorX; }
    int GetRulerCursorY() const { return rulerCursorY; }
    void SetClipRect(const TRect& r) { clipRect = r; }
    // Every drawing call paints only inside this rectangle (empty: the whole target): the view
    // redraws one area at a time, and pixels outside it are not cleared before the next pass.
    void SetDrawArea(const TRect& r) { drawArea = r; }
    const TRect& GetDrawArea() const { return drawArea; }
    // The four ruler strips: plain and with the pointer mark; the ruler drawing sizes and fills
    // them, the overlay pass copies the marked ones.
    CImageView& HorizontalRuler() { return *rulerH; }
    CImageView& VerticalRuler() { return *rulerV; }
    CImageView& HorizontalRulerWithCursor() { return *rulerHCursor; }
    CImageView& VerticalRulerWithCursor() { return *rulerVCursor; }
    CTextRenderCache& LabelCache() { return *labelCache; }
    std::vector<CMangaViewButton>& Buttons() { return buttons; }
    const std::vector<CMangaViewButton>& Buttons() const { return buttons; }

    // --- Primitives (document points go through the owner's DocumentToScreen) ------------------
    // Two-tone screen line: black-or-colour line and a white companion, both at the opacity.
    void DrawDocumentLine(CImage32& target, const TPoint2& a, const TPoint2& b, uint32_t colour,
                          int opacity);
    void DrawDocumentLineDim(CImage32& target, const TPoint2& a, const TPoint2& b);
    // Top edge left to right, right edge down, bottom edge right to left, left edge up; each a
    // two-tone line at opacity 128.
    void DrawDocumentRect(CImage32& target, const TRect& r, uint32_t colour);
    void DrawDocumentRectBlack(CImage32& target, const TRect& r);
    // Fewer than two points draw nothing; two a plain two-tone line; more are smoothed on the
    // screen first, the companion shift decided once from the first and last points.
    void DrawDocumentPolyline(CImage32& target, const std::vector<TPoint2>& points, int opacity);
    void DrawDocumentPolylineDim(CImage32& target, const std::vector<TPoint2>& points);
    // Round handle of diameter handle size x 1.2 x scale, an inner disc of 0.6 of it.
    void DrawHandleDot(CImage32& target, const TPoint2& p, uint32_t outer, uint32_t inner,
                       double scale);
    // Square handle: ceil(handle size) rounded up to even, with a light centre of 0.7 of it
    // (also even); highlighted swaps the two colours.
    void DrawSquareHandle(CImage32& target, const TPoint2& p, bool highlighted);
    // A line laid out in unturned screen space around the document centre's screen position,
    // turned with the view; skipped when the clip rectangle is set and both ends lie beyond
    // one of its edges.
    void DrawRotatedLine(CImage32& target, const TPoint2& a, const TPoint2& b, uint32_t colour,
                         int opacity, bool thick);
    // The text rendered once per text and font through the label cache, composited at (x, y) in
    // the colour at full opacity.
    void DrawLabel(CImage32& target, const CTextRenderer& font, int x, int y, uint32_t colour,
                   const std::wstring& text);
    // Each document rectangle as a translucent fill (opacity 64) one pixel inside its screen
    // corners.
    void DrawRectList(CImage32& target, const std::vector<TRect>& rects, uint32_t colour);
    // Every visible button's image at its rectangle's top-left corner, later ones on top.
    void DrawButtons(CImage32& target);

    // --- Grid, snap rulers and symmetry ruler (snap_drawing.cpp) -------------------------------
    // Into the work image within area (work-image pixels), while the view renders.
    void DrawGrid(CImage32& work, const TRect& area);
    void DrawSnapRuler(CImage32& work, const TRect& area);
    void DrawPixelGrid(CImage32& work, const TRect& area, bool highlight);
    void DrawCmGrid(CImage32& work, const TRect& area, bool highlight);
    void DrawMmGrid(CImage32& work, const TRect& area, bool highlight);
    // The main lines of a grid in physical units, every stepX / stepY document pixels.
    void DrawUnitGridLines(CImage32& work, const TRect& area, uint32_t colour, int64_t nx,
                           int64_t ny, double stepX, double stepY);
    void DrawDivisionGrid(CImage32& work, const TRect& area, bool highlight);
    // Into the overlay image within area (screen pixels), by the overlay pass.
    void DrawCurveRuler(CImage32& overlay, const TRect& area);
    // Whether DrawCurveRuler draws anything now.
    bool CurveRulerShown() const;
    void DrawSymmetryRuler(CImage32& overlay, const TRect& area, const TSymmetry& symmetry);
    void DrawSymmetrySegment(CImage32& overlay, const TPoint2& a, const TPoint2& b, int opacity);
    void DrawSymmetryCross(CImage32& overlay, const TPoint2& p);
    void DrawSymmetryFreeLine(CImage32& overlay, const TSegment& line);

    // --- Object handles and guides (object_handles.cpp), into the overlay image ----------------
    // The selected shapes of a vector layer, highlighted when more than one is selected.
    void DrawVectorHandles(CImage32& overlay, const CMangaLayer* layer);
    void DrawShapeHandles(CImage32& overlay, const CShapeObject* shape, bool highlighted);
    // The document's guides, each reaching one document size beyond both edges.
    void DrawGuides(CImage32& overlay);
    // Comic materials (material_handles.cpp): outlines, the current one's handles and its
    // toolbar, whose place is kept in materialToolbar.
    void DrawMaterialHandles(CImage32& overlay, const CMangaLayer* layer);
    TRect PlaceMaterialToolbar(const CMaterialObject& material, int width, int height) const;
    // Pen strokes of a pen layer (pen_handles.cpp): the box and its eight round handles around
    // the selected strokes, and square handles along each selected stroke (copy 0 of the
    // symmetry), one at least every 15 screen pixels and at both ends.
    void DrawPenSelectionBox(CImage32& overlay, const CMangaLayer* layer);
    void DrawPenHandles(CImage32& overlay, const CMangaLayer* layer, const TSymmetry& symmetry);
    void DrawPenStrokeHandles(CImage32& overlay, const CMangaLayer* layer,
                              const TSymmetry& symmetry, int index);
    // The centre line through the points of every stroke (copy 0 of the symmetry), anti-aliased,
    // each in its stroke's colour; and one stroke's line in the highlight red.
    void DrawPenStrokes(CImage32& overlay, const CMangaLayer* layer, const TSymmetry& symmetry);
    void DrawPenStrokeHighlight(CImage32& overlay, const CMangaLayer* layer,
                                const TSymmetry& symmetry, int index);
    // The view pixels that a stroke's line, highlight and handles can touch, within the view;
    // the null rectangle when nothing of them shows there or no stroke has the index. The second
    // covers every stroke of the layer.
    TRect PenStrokeArea(const CMangaLayer* layer, const TSymmetry& symmetry, int index) const;
    TRect PenStrokesArea(const CMangaLayer* layer, const TSymmetry& symmetry) const;
    static constexpr uint32_t kPenHighlightColour = 0xFFFF0000u;
    // The tiles of the layer still waiting for the progressive redraw, as translucent green
    // boxes within the layer's image.
    void DrawPenDirtyRects(CImage32& overlay, const CMangaLayer* layer);
    static constexpr uint32_t kPenDirtyColour = 0xFF00FF00u;
    // Debug point markers (point_markers.cpp): the dabs of the engine's last stroke, and the
    // accepted input points of the last brush stroke (document points).
    void DrawStrokePoints(CImage32& overlay, const CBrushEngine& engine);
    void DrawInputPoints(CImage32& overlay, const std::vector<TPoint2>& points);

    // The curve ruler's last drawn edit box and polyline (valid after a redraw).
    const TCurveRulerAreas& CurveRulerAreas() const { return curveAreas; }
    TSnapRulerEdit& SnapRulerEdit() { return snapEdit; }

    // --- Switches ------------------------------------------------------------------------------
    bool vectorHandles = true;  // the overlay pass draws vector handles only while set
    TRect materialToolbar;      // screen pixels, where the comic-material toolbar was drawn

private:
    // The view's zoom and handle size, read through the owner.
    double Zoom() const;
    double HandleSize() const;
    void ToScreen(const TPoint2& p, double& x, double& y) const;
    // Document point to work-image pixels.
    TPoint2 ToWork(double x, double y) const;
    void DrawGridVLine(CImage32& work, const TRect& area, int x, uint32_t colour, int opacity);
    void DrawGridHLine(CImage32& work, const TRect& area, int y, uint32_t colour, int opacity);
    void DrawSnapLine(CImage32& work, const TRect& area, TPoint2 a, TPoint2 b, int opacity);
    void DrawSnapCross(CImage32& image, const TPoint2& c, int half, int opacity);
    void DrawParallelRuler(CImage32& work, const TRect& area);
    void DrawCrisscrossRuler(CImage32& work, const TRect& area);
    void DrawVanishingRuler(CImage32& work, const TRect& area);
    void DrawRadialRuler(CImage32& work, const TRect& area);
    void DrawCircleRuler(CImage32& work, const TRect& area);
    bool SnapRulerShown() const;
    void DrawPenStrokeLine(CImage32& overlay, const CMangaLayer* layer, const TSymmetry& symmetry,
                           int index, uint32_t colour);
    // The area of strokes first..last (indices inside the list).
    TRect PenStrokeRangeArea(const CMangaLayer* layer, const TSymmetry& symmetry, int first,
                             int last) const;
    // Round handles at document points, clipped to the draw area.
    void DrawPointMarkers(CImage32& target, const std::vector<TPoint2>& points, uint32_t outer,
                          uint32_t inner, double scale);

    CMangaView* owner;
    CImage32 materialImages[kMaterialImages];
    std::unique_ptr<CImageView> rulerH;
    std::unique_ptr<CImageView> rulerV;
    std::unique_ptr<CImageView> rulerHCursor;
    std::unique_ptr<CImageView> rulerVCursor;
    int rulerCursorX = 0;
    int rulerCursorY = 0;
    std::vector<CMangaViewButton> buttons;
    std::unique_ptr<CTextRenderCache> labelCache;
    TRect clipRect;
    TRect drawArea;
    TCurveRulerAreas curveAreas;
    TSnapRulerEdit snapEdit;
    TCurveRulerIcons curveIcons;
};

}  // namespace neet
