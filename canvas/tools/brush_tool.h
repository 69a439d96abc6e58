// The freehand brush tool of one canvas: it smooths the pointer samples of a press-drag-release
// gesture, snaps them to the active ruler, paints them through the stroke engine into the layer,
// its mask or the selection, shows the changed tiles in the view and records the stroke as one
// history step. The ruler projections themselves live in ruler_snap.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/stroke_input.h"
#include "canvas/tools/ruler_snap.h"

namespace neet {

class CBrushInfo;
class CBrushManager;
class CMangaEngine;
class CMangaKeyState;
class CMangaLayer;
class CMangaSelection;
class CMangaSettings;
class CMangaToolState;
class CMangaUndo;
class CMangaView;
struct CMangaSnapState;

// What the tool dispatcher knows of the pointer and the controller's modes, read by the brush
// tool; the dispatcher owns it and keeps it current.
struct TBrushPointerState {
    int32_t pressedButton = 0;  // 0 none, 1 primary, 2 secondary, 4 middle
    double pressX = 0.0;        // press position, document pixels
    double pressY = 0.0;
    double lastBrushX = 0.0;  // end of the last brush input, document pixels
    double lastBrushY = 0.0;
    double pointerX = 0.0;  // snap state's pointer position for the curve hit test
    double pointerY = 0.0;
    bool penActive = false;            // a tablet pen stroke is under way
    bool pointerInput = false;         // samples come from pointer messages (first pressure scaled)
    bool barrelButton = false;         // the pen's barrel button is held
    bool nearCurve = false;            // the press landed near the curve ruler
    int64_t curveCommitMs = -1000000;  // when a curve drawn with Ctrl was last committed
    bool ctrlLatched = false;          // the controller's Ctrl latch of opaque edge brushes
    bool normalMode = true;            // the controller is in its normal mode
    bool transformRunning = false;     // the view's transform object has a transform in progress
    // Held keys by virtual-key code; null asks the window system.
    bool (*isKeyDown)(int virtualKey) = nullptr;
};

// The records the tool works on; the controller fills them and they outlive the tool.
struct TBrushToolLinks {
    CMangaEngine* engine = nullptr;
    CMangaUndo* undo = nullptr;
    CMangaView* view = nullptr;  // may be null: nothing is shown
    CBrushManager* brushManager = nullptr;
    CMangaToolState* toolState = nullptr;
    CMangaSnapState* snapState = nullptr;
    CMangaSettings* settings = nullptr;
    CMangaKeyState* keys = nullptr;  // may be null: no chord
    TBrushPointerState* pointer = nullptr;
};

// Where the points of a stroke are painted.
enum EBrushTarget : int32_t {
    kBrushTargetLayer = 0,
    kBrushTargetMask = 1,
    kBrushTargetSelection = 2
};

// Why a stroke cannot start on the current layer (GetBlockReason).
enum EBrushBlock : int32_t {
    kBrushBlockNone = 0,
    kBrushBlockHidden = 1,
    kBrushBlockLocked = 2,
    kBrushBlockPenEditing = 3,
    kBrushBlockDepth = 4,
};

class CMangaBrushTool {
public:
    static constexpr int64_t kSlowSegmentMs = 50;
    static constexpr int64_t kThrottleMs = 100;
    static constexpr double kDirectionPixels = 15.0;
    static constexpr int kHeldCellPixels = 32;

    explicit CMangaBrushTool(const TBrushToolLinks& links);
    CMangaBrushTool(const CMangaBrushTool&) = delete;
    CMangaBrushTool& operator=(const CMangaBrushTool&) = delete;

    const TBrushToolLinks& Links() const { return links; }

    // --- Questions of the canvas, the dispatcher and the cursor -------------------------------
    bool IsThreadEligible() const;
    bool CanStroke() const { return GetBlockReason() == kBrushBlockNone; }
    int GetBlockReason() const;
    bool CanPaintLayerDepth() const;
    bool CheckModifierKeys() const;
    bool IsStroking() const { return stroking.load(std::memory_order_acquire); }
    int FindCurveRulerPoint() const;

    // --- The stroke ------------------------------------------------------------------------------
    // point in document coordinates; it is moved into target coordinates in place.
    void AddPoint(TStrokePoint& point, bool force, bool paint);
    // points in target coordinates.
    void DrawSegment(std::vector<TStrokePoint>& points, bool paint);
    // The release point in document coordinates; always 0.
    int EndStroke(const TStrokePoint& release);
    int EndStrokeAtLastPoint();
    void CancelStroke(bool& undoAfter);
    void ResetStroke();
    // While held, the view is not drawn after each painted segment: the changed rectangles
    // gather and are shown together when the hold ends or ShowHeldView is called, so a backlog
    // of samples is worked off without a redraw per sample. The stroke's end shows them too.
    void HoldView(bool hold);
    bool IsViewHeld() const { return viewHeld; }
    void ShowHeldView();

    void RecordEraseThrough(CMangaLayer* layer, const TRect& rect);
    void RecordLiquify(CMangaLayer* layer, const TRect& rect);
    void CommitBackupRect(CMangaLayer* layer, const TRect& rect);
    // CommitBackupRect with FlushLevels, in one pass over the layer's tiles when the stale
    // levels are the layer's from the first.
    void CommitBackupAndLevels(CMangaLayer* layer, const TRect& rect);

    // --- Stroke set-up ---------------------------------------------------------------------------
    void SetUpSmoothing();
    void SetUpEngine(bool erase);
    void SetUpDrawColor();

    // --- Ruler snapping (ruler_snap.cpp) ---------------------------------------------------------
    bool IsRulerSnapActive() const;
    void SnapPoint(TStrokePoint& point);
    void FixRulerDirection();
    void ProjectParallel(double x, double y, double& outX, double& outY) const;
    void ProjectGrid(double x, double y, double& outX, double& outY) const;
    void ProjectObject(double x, double y, double& outX, double& outY) const;
    void ProjectCrisscrossAll(CStrokeInput& input);
    void ProjectParallelAll(CStrokeInput& input);
    void ProjectGridAll(CStrokeInput& input);
    void ProjectGuideAll(CStrokeInput& input);
    void ProjectObjectAll(CStrokeInput& input);

    // --- Coordinates -----------------------------------------------------------------------------
    EBrushTarget GetTarget() const;
    void ToLayerPoint(TStrokePoint& p) const;
    void ToDocumentPoint(TStrokePoint& p) const;
    void ToLayerPoint(double& x, double& y) const;
    void ToDocumentPoint(double& x, double& y) const;

    // --- State -----------------------------------------------------------------------------------
    const std::vector<TStrokePoint>& GetAccepted() const { return accepted; }
    int32_t GetDrawnCount() const { return drawnCount; }
    bool IsDirectionFixed() const { return directionFixed; }
    const TStrokeSettings& GetDrawColor() const { return drawColor; }
    // The dispatcher adds each pointer move (view pixels) to it, then scales it by 0.7.
    double direction[2] = {0.0, 0.0};
    // The directional ruler's decisions and options.
    TRulerSnapChoice snapChoice;

private:
    bool IsSelectionPen() const;
    bool IsEraseThroughBrush() const;
    CMangaLayer* CurrentLayer() const;
    int CurrentLayerIndex() const;
    bool KeyDown(int virtualKey) const;
    void TargetOffset(int& dx, int& dy) const;
    // Sets the engine's target for the layer image of the given pass depth (1, 8, 32, 64), the
    // mask or the selection; false when the image is missing.
    bool SetUpTarget(int depth);
    // byCells: shows the grid's cells even where the dirty-tile view would show the rectangle.
    void ShowRect(const TRect& targetRect, const CDirtyTileGrid* grid, bool overlays,
                  bool byCells = false);
    // Adds a painted segment's rectangle to what the held view will show.
    void HoldRect(const TRect& rect, const CDirtyTileGrid* grid, bool overlays);
    // The side of the cells a held view gathers its segments in, in document pixels: 32 view
    // pixels at the level the view shows, up to the layer's 128.
    int HeldCellSide() const;
    // Levels of the layer chain the view reads at its zoom (10 without a view).
    int ShownLevelCount() const;
    // The layer's levels over a painted rectangle: those the view shows now, the rest marked
    // stale and rebuilt by FlushLevels, so a segment does not rebuild levels nobody reads.
    void RefreshLayerLevels(CMangaLayer& layer, const TRect& rect);
    // Rebuilds every stale level (at stroke end, or before the view reads a stale one); with
    // backupRect, the active layer's backup of it is made in the same pass.
    void FlushLevels(const TRect* backupRect = nullptr);
    void ProjectAll(CStrokeInput& input, int kind);
    void ProjectOne(double& x, double& y, int kind) const;
    void RepaintAfterFix(const TRect& area);

    TBrushToolLinks links;
    bool directionFixed = false;
    TStrokeSettings drawColor;
    // Set and cleared by the thread that strokes; the GUI thread reads it to choose how to repaint.
    std::atomic<bool> stroking{false};
    int32_t drawnCount = 0;
    int64_t lastPaintTime = 0;
    bool slowSegments = false;
    TStrokePoint lastPoint;
    std::vector<TStrokePoint> accepted;
    // Set when the stroke erases because of the Z chord or the select eraser.
    bool chordErase = false;
    // The layer rectangle whose levels above staleFrom wait for FlushLevels, of layer
    // staleLayerId.
    TRect staleRect;
    int32_t staleLayerId = -1;
    int staleFrom = 0;
    // Kept between segments so that a segment allocates nothing.
    std::vector<TStrokePoint> segmentPoints;
    CDirtyTileGrid segmentGrid;
    CDirtyTileGrid rangeGrid;
    std::vector<TRect> shownRects;
    std::vector<TRect> shownCells;
    std::vector<TRect> shownViewRects;
    // The layer cells a held view's finer rectangles meet, and their runs.
    CDirtyTileGrid levelGrid;
    std::vector<TRect> levelRects;
    // What painted segments changed while the view was held (target coordinates); heldGrid is
    // used only when the segments came with their dirty tiles.
    bool viewHeld = false;
    TRect heldRect;
    CDirtyTileGrid heldGrid;
    bool heldHasGrid = false;
    bool heldOverlays = true;
    // The selection mask the stroke is clipped to, asked once a stroke (asking walks every tile
    // of the mask) and again only when the document's selection or its tile table is replaced.
    bool strokeSelectionKnown = false;
    const CMangaSelection* strokeSelection = nullptr;
    const void* strokeSelectionTiles = nullptr;
    CImageTile<CImage8, 128>* strokeSelectionMask = nullptr;
};

}  // namespace neet
