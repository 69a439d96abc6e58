// The tool side of a canvas controller: the pointer and key entry points of one canvas, the
// temporary tool modes the held keys give, the long-press timer, the
// picks, predicates and view steps the tools ask, and the shape finish. The document commands
// are those of the engine's command frame, which this class holds over its canvas's view and
// hands out through Frame(); the tool dispatcher asks for them in its answers, which this class
// carries out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "brush/model/stroke_input.h"
#include "canvas/controller/material_edit.h"
#include "canvas/controller/pen_operation.h"
#include "canvas/controller/status_texts.h"
#include "canvas/controller/tool_commands.h"
#include "canvas/controller/tool_requests.h"
#include "canvas/controller/transform_handles.h"
#include "canvas/controller/vector_edit.h"
#include "canvas/core/key_chords.h"
#include "canvas/input/pointer_event.h"
#include "engine/command/controller.h"

namespace neet {

class CBrushManager;
class CMangaBrushTool;
class CMangaManager;
class CMangaSettings;
class CMangaShapePreview;
class CMangaToolState;
class CMangaView;
class CVectorEditTool;
struct CMangaSnapState;
struct CMangaTabletState;

class CMangaCanvasController {
    // This canvas's own frame rather than the session's: its view is this canvas's view, which
    // redraws and holds the floating transform, and one document may be shown in several
    // canvases. Declared first, so it is made before and destroyed after the tools that reach it.
    CMangaController frame;

public:
    using TPreviewCallback = std::function<void(CMangaCanvasController&)>;

    // The view, history and the core's shared records (tool state, snap state, brush manager,
    // settings, tablet state) are not owned and must outlive the controller.
    CMangaCanvasController(CMangaView* view, CMangaUndo* history, CMangaManager& core);
    ~CMangaCanvasController();
    CMangaCanvasController(const CMangaCanvasController&) = delete;
    CMangaCanvasController& operator=(const CMangaCanvasController&) = delete;

    // --- Links ---------------------------------------------------------------------------------
    // The command frame over this canvas's view and the document's history: the document
    // commands, and what filters, codecs and engine calls take.
    CMangaController& Frame() { return frame; }
    const CMangaController& Frame() const { return frame; }
    CMangaView* GetCanvasView() const { return canvasView; }
    CMangaUndo* GetHistory() const { return frame.GetUndo(); }
    CBrushManager* GetToolSettings() const { return toolSettings; }
    CMangaTabletState* GetPenInput() const { return penInput; }
    CMangaToolState* GetToolState() const { return toolState; }
    CMangaSnapState* GetSnapState() const { return snapState; }
    CMangaSettings* GetSettings() const { return settings; }
    CMangaBrushTool* GetBrushTool() const { return brushTool.get(); }
    CMangaShapePreview* GetShapePreview() const { return shapePreview.get(); }
    CVectorEditTool* GetDispatcher() const { return dispatcher.get(); }
    CMangaKeyState& GetKeys() { return keys; }
    const CMangaKeyState& GetKeys() const { return keys; }

    // Physical key state: the platform's, or the test's query.
    bool IsKeyHeld(int vk) const;
    void SetKeyQuery(CMangaKeyState::TKeyQuery query) { keyQuery = query; }

    // --- Pointer entry points (buttons 1 primary, 2 secondary, 4 middle) ------------------------
    // The canvas hands every pointer event on here.
    int OnPointerPress(int button, const TPointerEvent& event);
    int OnPointerMove(const TPointerEvent& event);
    int OnPointerDrag(int button, const TPointerEvent& event);
    // The move of the contact that holds the tool: OnPointerMove then OnPointerDrag at the
    // event's point, the owner's state read once unless the move asked for what may change it.
    int OnPointerMoveDrag(int button, const TPointerEvent& event);
    int OnPointerRelease(int button, const TPointerEvent& event);
    // An event built here at the view position (x, y), stamped now: for callers without a canvas.
    int OnPress(int button, double x, double y, double pressure);
    int OnPressPen(int button, double x, double y, const TPenInput& pen);
    int OnMove(double x, double y);
    int OnDrag(int button, double x, double y, double pressure);
    int OnDragPen(int button, double x, double y, const TPenInput& pen);
    int OnRelease(int button, double x, double y, double pressure);
    // A double click of the primary button (the widget's event), after its press.
    int OnDoubleClick();
    void CancelTabletStroke(bool& undoAfter);
    void OnTimer(bool& longPressHandled, bool& redrawNeeded);
    // One slice of the current pen layer's pending redraw; whether it drew anything.
    bool RenderPenSlice();
    void RefreshPreviewAfterMove();
    void RunPreviewCallback();

    // --- Keys ----------------------------------------------------------------------------------
    int OnKeyPress(uint64_t vk);
    int OnKeyRelease(uint64_t vk);
    void UpdateTempMode();
    void ResetKeyState();
    int CommitPendingEdit();
    int DropPendingMoves();
    void ResetTool(bool resetKeys);
    int32_t GetTempMode() const { return tempMode; }
    // At a release: the temporary mode and the view catch up with deferred key events.
    void ApplyDeferredKeys();

    // --- Mode ----------------------------------------------------------------------------------
    void SetMode(uint32_t m);
    void SetPreviewCallback(TPreviewCallback callback) { previewCallback = std::move(callback); }
    uint32_t GetMode() const { return mode; }

    // --- View steps ----------------------------------------------------------------------------
    int WheelZoom(double delta);
    int WheelZoomAt(double x, double y, double delta);
    int ZoomInAt(double x, double y);
    int ZoomIn();
    int ZoomOutAt(double x, double y);
    int ZoomOut();
    void ZoomByDrag(double x0, double y0, double x1, double y1, double amount);
    // direction set turns back to the previous multiple of step degrees, clear to the next.
    int RotateViewStep(bool direction, int step);
    void NavigatorScrollTo(double x, double y);
    // Scales the zoom by 1 - amount / 100, held to 0.5..2, about the document point (x, y).
    void NavigatorZoomBy(double x, double y, double amount);
    void NavigatorRelease();
    void RefreshView();

    // --- Picks (document pixels) ---------------------------------------------------------------
    bool CanPickColorAt(int x, int y, bool invert) const;
    bool CanPickColorAtPointer(bool invert) const;
    bool CanPickColorAtPoint(const TPoint2& at, bool invert) const;
    int PickColorAt(int x, int y, bool invert);
    // The averaged composite colour (0xAARRGGBB) at (x, y); false when nothing was sampled.
    bool SampleColorAt(uint32_t& colour, int x, int y) const;
    int PickLayerAt(int x, int y, bool toggle);
    // The same at a document point, the press's for the tools (not a number picks nothing).
    int PickLayerAtPoint(double x, double y, bool toggle);
    void GetLayersAt(std::vector<int32_t>& out, int x, int y) const;
    bool PickTextTarget(int32_t& layer) const;
    // The text layer whose block holds the document point, as PickTextTarget picks it.
    bool TextLayerAt(double x, double y, int32_t& layer) const;
    bool PickVectorLayerAt(int32_t& layer, int32_t& shape, bool select);
    bool CanAddTextAt(int x, int y) const;
    int32_t MaterialAtPointer() const;
    int32_t CurvePointAtPointer() const;

    // --- Predicates ----------------------------------------------------------------------------
    bool CanDrawOnLayer() const;
    bool CanUseTextTool(bool newText, int32_t hitLayer) const;
    bool CanUseSelectionTools() const;
    bool CanUseShapeOnLayer() const;
    bool IsPointerInDocument() const;
    bool IsPointerInSelection() const;
    // A selection holds a value above zero at the document point (false off the document).
    bool IsSelectedAt(double x, double y) const;
    uint8_t SelectionValueAtPointer() const;
    bool IsCtrlChord() const { return keys.IsExactlyKey(17); }
    bool NoKeyHeld() const { return keys.IsEmpty(); }
    bool AllowsToolKeys() const { return keys.AllowsToolKeys(); }
    bool IsPenActive() const;
    bool IsSubpixelStroke() const;
    bool HasPendingEdit() const;
    bool IsCtrlLatched() const { return ctrlLatch; }
    bool IsNormalMode() const { return mode == 0; }
    bool IsFreeTransformActive() const;
    bool IsStroking() const;
    // 0 new, 1 add, 2 subtract, 3 intersect.
    int SelectCombineMode() const;
    double DragDeltaX() const;
    double DragDeltaY() const;

    // --- Status texts --------------------------------------------------------------------------
    // The position text at the pointer, the dispatcher's now without an argument.
    void UpdateStatusText();
    void UpdateStatusText(const TToolPointer& pointer);
    // The position and the colour under the pointer.
    void UpdatePickStatus(const TToolPointer& pointer);
    void UpdateShapeStatus();
    void UpdateDistanceStatus();
    void ClearStatusText();
    // Copies: the canvas thread replaces the texts while the window reads them.
    std::wstring GetStatusText() const;
    std::wstring GetColorText() const;
    // What decided the tool hint at the last status update; the colour text, when there is one,
    // stands in the hint's place. The window turns the hint into words of its language.
    TToolHintState GetToolHintState() const;

    // --- Commands the tools ask for --------------------------------------------------------------
    // The ruler ellipse in the box from the press to the pointer (document pixels); with check, a
    // box too small is refused.
    bool SetRulerEllipseFromDrag(const TPoint2& press, const TPoint2& pointer, bool check);
    // The base-point cross through the pointer's view position.
    void DrawBaseCross(const TToolPointer& pointer);
    bool BeginCtrlLatch();
    bool EndCtrlLatch();
    // The points collected by a polygon, line or lasso tool become its shape, fill or selection;
    // the collection is emptied. A moving selection makes no selection of them.
    int FinishShape(const std::vector<TPoint2>& points, bool selectionMove);
    // Strokes the points with the brush as one "Brush (Shape)" step: a line, an open or closed
    // outline, or a curve; with taper the pressure rises from 0 and falls back to 0 at the ends.
    int BrushShape(const std::vector<TPoint2>& points, bool closed, bool curve, bool taper = false);

    // --- Commands of the fill, gradient, wand and comic tools --------------------------------
    // The dispatcher asks for them in its answers; each is a document command of its tool.
    // The filled shape of a fill sub-mode (box corners for the box shapes, else the points).
    int FillShape(int32_t fillMode, const std::vector<TPoint2>& points);
    int FillBucket(int x, int y);
    int FillBucketDrag(const std::vector<TPoint2>& points, bool ctrlHeld);
    int SelectAuto(int x, int y, int combine);
    int DrawGradient(double x0, double y0, double x1, double y1);
    int DividePanel(int x0, int y0, int x1, int y1, bool ctrl);
    // A command of these tools that ran out of memory, its step taken back or never recorded,
    // notes it; the canvas takes the note after the pointer's release and tells the user.
    void NoteOutOfMemory() { outOfMemory.store(true, std::memory_order_release); }
    bool TakeOutOfMemory() { return outOfMemory.exchange(false, std::memory_order_acq_rel); }

    // --- The rest of the dispatcher's commands -------------------------------------------------
    // The owner's state now, its point questions answered at document point (x, y).
    void FillToolContext(TToolContext& context, double x, double y) const;
    // One request of the dispatcher's answers carried out here: what the command answers.
    int CarryOut(const TToolRequest& request);
    void BeginPointerGesture(bool liquifyTool);
    void EndPointerGesture();
    void BeginLayerMove(bool axisConstrained);
    // The frame's commands of the same names, as the dispatcher asks them.
    void SelectRect(double x, double y, double w, double h, double shapeWidth, double shapeHeight,
                    int mode);
    void SelectEllipse(double x, double y, double w, double h, double shapeWidth,
                       double shapeHeight, int mode);
    void SelectSuperEllipse(double x, double y, double w, double h, double shapeWidth,
                            double shapeHeight, double exponent, int mode);
    void SelectMove(int dx, int dy);
    void SelectClear();
    void DragLayers(double dx, double dy, bool set);
    int CommitMove(bool snap);
    void ClearPendingMoves();
    // The operation tool on vector shapes (vector_edit.cpp), at the pointer given.
    int HoverObjects(const TToolPointer& pointer);
    // edits: the press may change the current layer (the dispatcher's answer to CanDrawOnLayer).
    int PressObjects(int button, bool edits, const TToolPointer& pointer);
    int DoubleClickObjects();
    int DragObjects(const TToolPointer& pointer);
    int ReleaseObjects(int button, const TToolPointer& pointer);
    // Selects the current vector layer's shapes that meet the rectangle (0 replace, 1 add,
    // 2 remove); a rectangle without area picks the topmost shape under its corner instead.
    int SelectObjectsInRect(double x, double y, double w, double h, int mode);
    // Rectangle selection (rect_select.cpp), mode 0 replace, 1 add, 2 remove (layers) or toggle
    // (shapes); neither records a step. Layers: the visible raster and text layers whose pixels
    // meet the rectangle, or a click's layer; refresh flags. Shapes: those of the current vector
    // layer with an outline point inside, else the one under the corner, else the nearest.
    int SelectLayersInRect(int x, int y, int w, int h, int mode);
    void SelectShapesInRect(int x, int y, int w, int h, int mode);
    bool RubberBandShown() const;

    // --- Fields --------------------------------------------------------------------------------
    bool keyDuringStroke = false;
    bool baseCrossShown = false;
    bool ctrlLatch = false;
    TOperationHover operationHover;
    TMaterialGesture materialGesture;
    TPenOperation penOperation;
    TTransformHover transformHover;
    std::vector<TPoint2> shapePoints;
    int64_t scalar64 = -1;
    uint16_t flagWord = 0;
    void (*materialButtonAction)() = nullptr;
    bool layerPicked = false;
    bool layersHit = false;  // the last rectangle selection of layers found one
    // The select-mode buttons' combine mode (0 new, 1 add, 2 subtract, 3 intersect).
    int32_t selectCombineOption = 0;
    // Set between a registered press and its release (on whichever thread runs the pointer
    // events). While the canvas thread runs a stroke, key events only record their key: the
    // temporary mode and the view follow at the release, on the stroke's thread.
    std::atomic<bool> pointerBusy{false};
    std::atomic<bool> keysDeferred{false};

private:
    std::atomic<bool> outOfMemory{false};
    void FullUpdate();
    // True when a key event arrives while the canvas thread runs the pointer: it is deferred.
    bool DeferKeyEvent();
    // The document's snapshot of the held Shift and Ctrl keys.
    void SnapshotModifiers();
    // The dispatcher's answer carried out to the end of its event; the event's refresh flags.
    int Run(TToolAnswer answer);
    TPointerEvent EventAt(int32_t kind, double x, double y, const TPenInput& pen) const;
    // After a zoom about view point (x, y): a running free transform's drag follows the document
    // that moved under the pointer. The zoom's refresh flags.
    int FollowZoom(double x, double y);
    TToolContext ContextAt(double x, double y) const;
    // Without a point: the point questions answer false, and the selection is left unread.
    TToolContext OwnerContext() const;
    bool IsInDocument(double x, double y) const;
    uint8_t SelectionValueAt(double x, double y) const;

    CMangaView* canvasView;
    CBrushManager* toolSettings;
    CMangaTabletState* penInput;
    CMangaToolState* toolState;
    CMangaSnapState* snapState;
    CMangaSettings* settings;
    CMangaManager& core;
    std::unique_ptr<CMangaBrushTool> brushTool;
    std::unique_ptr<CMangaShapePreview> shapePreview;
    std::unique_ptr<CVectorEditTool> dispatcher;
    CMangaKeyState keys;
    CMangaKeyState::TKeyQuery keyQuery = nullptr;
    uint32_t mode = 0;
    TPreviewCallback previewCallback;
    // Guards the two texts: written on the thread that runs the pointer, read by the window.
    mutable std::mutex statusMutex;
    std::wstring statusText;
    std::wstring colorText;
    TToolHintState hintState;
    int32_t tempMode = 0;
    TToolHintState CurrentToolHintState() const;
};

}  // namespace neet
