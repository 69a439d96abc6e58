// The command frame of a canvas: the pending-liquify commit that commands run first, and the
// entry points through which filters record their history step and refresh the layers they
// changed. The document commands themselves are members of this class too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/progress.h"

namespace neet {

class CImage1;
class CImage8;
class CImage32;
struct TTextureFillParam;
template <class T, int N>
class CImageTile;
class CMangaEngine;
class CMangaLayer;
class CMangaUndo;
class CMangaDocumentView;
class CToolOptions;
struct CMangaSnapState;
class CMangaSettings;

// What CMangaController::FillTexture did.
enum class TTextureFillResult {
    kFilled,      // one step recorded, the textures laid
    kNoStep,      // refused before the step, or the step could not be recorded: nothing changed
    kRolledBack,  // a texture failed or was stopped: its step taken back, nothing changed
};

// Kinds of CMangaController::AddLayer that the menus and the layer panel's buttons pass.
enum TAddLayerKind : int {
    kAddFolder = 0,        // blend "through"
    kAddFolderNormal = 1,  // blend "normal"
    kAdd1bpp = 2,
    kAddColour = 7,  // 64-bit in a document compositing at 16 bits per channel, else 32-bit
    kAdd8bpp = 8,
    kAddVector = 9,
    kAdd3D = 10,
    kAddPen = 12,
    kAddAdjust = 13,
    kAddMaskLayer = 14,
    kAddStencilLayer = 15,
};

class CMangaController {
public:
    CMangaController(CMangaDocumentView* view, CMangaUndo* undo) : view(view), undo(undo) {}

    CMangaDocumentView* GetView() const { return view; }
    CMangaUndo* GetUndo() const { return undo; }
    CMangaEngine* GetEngine() const;
    // The colours and tool options the commands read (the foreground, the selection tools'
    // antialiasing and rounding, the panel gaps): the application's, which whoever holds the
    // frame links; a frame not linked reads the defaults.
    void SetToolOptions(const CToolOptions* options) { toolOptions = options; }
    const CToolOptions& GetToolOptions() const;
    // The live snap ruler, which snapped moves follow; null (a frame not linked) snaps to none.
    void SetSnapState(CMangaSnapState* state) { snapState = state; }
    CMangaSnapState* GetSnapState() const { return snapState; }
    // The application's settings: the view and input options the commands read (dither, panel
    // gaps, grid, folder options) and what they leave behind (the copy origin). Null (a frame
    // not linked) reads the defaults and leaves nothing behind.
    void SetSettings(CMangaSettings* value) { settings = value; }
    CMangaSettings* GetSettings() const { return settings; }

    // Makes pending liquify work permanent as one "Liquify Done" step.
    void FinishLiquify();
    // At every pointer press: commits pending liquify unless the liquify tool is current.
    void CommitLiquifyIfPending(bool liquifyToolCurrent);
    // The canvas sets this on every press made with the liquify tool.
    bool liquifyUsed = false;

    // Around a filter of the active layer: one rectangle step of its image (the selection's
    // tile bounds when something is selected, else the whole image), then the refresh. False
    // when nothing was recorded (a layer without a 1-, 8-, 32- or 64-bit image, or memory).
    bool SaveLayerUndo(const std::string& label);
    void RefreshLayer();
    // Around a filter of several layers: one step of their whole copies, then the refresh.
    bool SaveLayersUndo(const std::vector<int32_t>& indices, const std::string& label);
    void RefreshLayers(const std::vector<int32_t>& indices);

    // The rectangle a single-layer filter records and refreshes, in layer coordinates.
    TRect GetFilterRect() const;

    // Fills the active layer's edit target (its 1-, 8-, 32- or 64-bit image, or its layer mask)
    // with colour (0xAARRGGBB; 0 erases) through mask, 8-bit coverage of the document's size,
    // as one history step with the label; the selection is cut out of mask. False, nothing
    // recorded or changed, without an active layer of such a target, on a locked layer, for a
    // mask or selection of another size, an empty coverage, or a step that cannot be had.
    bool FillByMask(uint32_t colour, CImageTile<CImage8, 128>* mask, const std::string& label);

    // Set while a long command runs, so a second one arriving meanwhile refuses.
    bool busy = false;

    // --- The layer creation, property and flag commands (commands_layer.cpp) ---
    // Each records one history step before its change (a new layer, after it) and refuses,
    // recording nothing, where it returns false or when its preconditions fail.

    // Availability of the layer commands, as the menus ask before enabling them.
    bool CanAddLayerMask() const;
    bool HasLayerMask() const;
    bool CanApplyLayerMask() const;
    bool CanConvertTo32() const;
    bool CanConvertTo8() const;
    bool CanConvertTo1() const;
    bool CanFlipLayer() const;
    bool HasMovableContent() const;
    // A transform of the view is open and its pixels float unapplied (conversions wait for it).
    bool IsTransformPending() const;
    // The controls that act on the transformed layers: on unless a transform floats unapplied.
    bool TransformControlsEnabled() const;
    // Committing a floating move: on with a nudge waiting, or an applied free move that moved;
    // never while a transform floats unapplied.
    bool TransformCommitEnabled() const;

    // kind 0..15 (see the layer kinds of the Layer menu); below puts the new layer under the
    // active one instead of above. The new layer becomes active. Kind 10 is a vector layer
    // holding a 3D scene framed around the view's centre.
    void AddLayer(int kind, bool below);
    // A new mask on the active layer, made the edit target; refused on a layer that already has
    // one, on text layers and without an active layer.
    void AddLayerMask();
    // Switches the active layer's mask on or off; off gives the edit target back to the pixels.
    void ToggleMaskEnabled();
    // Bakes the active raster layer's mask into its pixels and removes it.
    void ApplyLayerMask();
    // One selected layer: the active one; otherwise every selected layer. Opacity 0..255 and
    // blend modes outside the known ids refuse.
    void SetLayerOpacity(int opacity);
    void SetLayerBlendMode(int32_t mode);
    void ToggleClipping();
    void ToggleDraft();
    // The foreground colour to every visible, unlocked 1- and 8-bit layer selected in the tree.
    void SetLayerColorToFore();
    // Text styles are not built yet: refuses.
    void PasteTextStyle(const class CTextLayerData& style);
    // The step the layer panel records before it changes visibility; false when it could not be
    // recorded.
    static bool PushLayerVisibles(CMangaEngine* document, CMangaUndo* history);
    // The active layer shown or hidden; record first pushes that step ("Layer Visible").
    void SetActiveLayerVisible(bool visible, bool record);
    // The active 8-bit layer made a mask (type 0) or stencil (type 1) layer, or an ordinary one
    // again when it already masks with that type, as one property step with an empty label.
    // Other layers and types refuse.
    void ConvertMasking(int32_t type);
    // Dissolves the active folder, its members going to its parent. False, nothing recorded,
    // when the active layer is not a folder.
    bool CancelFolder();
    // Gathers the selected layers (with the contents of selected folders) into a new folder.
    void CombineInFolder();
    // One selected: the active layer's copy; otherwise copies of the selected layers.
    void DuplicateLayers();
    // Aligns the selected layers (mode 0..5, centre option, reference kind) as one step; 0.
    int AlignLayers(int mode, int option, int reference);
    // A panel frame (x, y)-(x + width, y + height) on a raster layer, "Add Material (Koma)";
    // false, nothing recorded, on any other layer or a full list.
    bool AddPanelMaterial(int x, int y, int width, int height, int lineWidth, bool useForeColour);
    // The current material removed, "Delete Material"; false without one.
    bool DeleteMaterial();

    // Flags of the layer panel. The toggles give every affected layer the inverse of the active
    // layer's flag: one selected layer is the active one, otherwise every selected layer.
    void ToggleLock();
    void ToggleProtectAlpha();
    // Layer index becomes the only reference layer, or none when it was the reference.
    void ToggleReference(int index);
    // 0xAARRGGBB (0 for none) to the selected layers and the contents of selected folders.
    void SetUiColor(uint32_t colour);
    void ToggleMaskLink(int index, const std::string& label);
    // The debug view's id editor: the layer at index takes id and parentId (-1 the top level) as
    // one property step with an empty label. False, nothing recorded or changed, for a missing
    // layer, a negative id, an id another layer holds, a parent that is no folder or is the layer
    // itself or one of its contents, or a tree the change would leave broken (contents losing
    // their folder, a layer outside its folder's block).
    bool SetLayerIds(int index, int32_t id, int32_t parentId);
    // target 0 the pixels, 1 the mask (taken only while the mask is enabled).
    void SetEditTarget(int index, int target, const std::string& label);
    // The current material one place up or down the list; nothing at the ends.
    void MaterialUp(const std::string& label);
    void MaterialDown(const std::string& label);
    // Panel division (commands_material.cpp). A drag from (x0, y0) to (x1, y1) cuts every
    // frame it crosses exactly twice; the grid splits the current frame rectangle. Each records
    // one step when something is divided; true then.
    bool DivideFrameByLine(int x0, int y0, int x1, int y1, bool noGap);
    bool DivideMaterialFrame(int x0, int y0, int x1, int y1);
    bool DivideMaterial(int x, int y, int rows, int columns, int gapX, int gapY, bool pixels);
    bool DivideMaterialGrid(int rows, int columns);
    // The same on a vector layer's frame shapes (commands_frame_shapes.cpp): the cut takes the
    // settings' panel-gap pair, none with noGap; the grid splits the first frame rectangle that
    // holds (x, y), its gaps in pixels or millimetres. Refused, nothing changed, when the shape
    // list cannot take every new piece.
    bool DivideShapeFrame(int x0, int y0, int x1, int y1, bool noGap);
    bool DivideShapeGrid(int x, int y, int rows, int columns, int gapX, int gapY, bool pixels);
    // The first frame rectangle of the current vector layer that holds (x, y); -1 and false
    // without one.
    bool FindPanelShapeAt(int x, int y, int& index) const;
    // (end of the layer creation, property and flag commands)

    // --- The layer order, duplicate, delete, move and align commands (commands_order.cpp) ---
    // Drops of the layer panel: the layer at index (a folder with its contents), or every
    // selected layer (with the contents of selected folders) when several are selected, goes
    // before position (0 .. count, counted in the list before the move) into the folder parentId;
    // -1 takes the folder of the layer below the position. 0 when refused (a bad index, position
    // or parent, a folder into itself, an unchanged place), nothing recorded or changed; else the
    // refresh flags LAYER_R | CHILD | NAVI_R. Without record the caller keeps its own step.
    int DropLayer(int position, int index, int32_t parentId);
    int PlaceLayer(int position, int index, int32_t parentId, bool record);
    // The two forms of a drop; false when refused.
    bool PlaceOneLayer(int position, int index, int32_t parentId, bool record);
    bool PlaceSelectedLayers(int position, int32_t parentId, bool record);

    // A copy of the current layer (a folder with its contents, as a whole-document step) above
    // it, or copies of the selected layers above the topmost of them; copies take new ids past
    // the highest. Nothing recorded when the copies would pass the layer limit.
    void DuplicateLayer();
    void DuplicateSelectedLayers();

    // The Delete command: the current layer (with a folder's contents, or only its mask while
    // the mask is edited) or the selected layers. False, nothing recorded, when the last layers
    // would go, the current layer is locked in the tree or the step cannot be had. After a
    // single delete the layer below becomes current.
    bool RemoveLayer();
    bool DeleteLayer();
    bool DeleteSelectedLayers();
    // The current layer's mask goes; 0 without one, else refresh flags.
    int RemoveMask();

    // Moves in two phases: drags and nudges only change the moved layers' pending offsets (the
    // selected layers with the contents of selected folders, or a folder whose mask is edited),
    // the commit moves their pixels, masks and text boxes as one step. Moves of vector shapes and
    // pen strokes are refused here; nudges with a selection move its pixels floating in the
    // view's transform (NudgeSelectedPixels).
    // set replaces the pending offset, otherwise it is added to; non-finite offsets are refused.
    void DragLayers(double dx, double dy, bool set);
    void NudgeLayers(int dx, int dy);
    // Sets the pending offset and commits at once, without snapping.
    void MoveLayerBy(int dx, int dy);
    // ApplyPendingMove, then every pending offset cleared; its result.
    int CommitMove(bool snap);
    // Moves by the current layer's move start rounded as floor(v + 0.5): CHILD when that is
    // (0, 0) (the pending offsets stay), 0 when refused (hidden or locked single layer, vector
    // or pen content, memory), else LAYER | OBJECT | NAVI_R | CHILD.
    int ApplyPendingMove(bool snap);
    void ClearPendingMoves();
    // Moves the selected layers' united content onto the canvas by anchor 0..8 (rows top,
    // middle, bottom; columns left, centre, right); another anchor is 0.
    void AlignToCanvas(int anchor);
    // (layer index, dx, dy) triples, each layer by its own offset, as one step; nothing recorded
    // for a bad list, no move at all or a layer whose content cannot be moved here. Always 0.
    int MoveLayersEach(const std::vector<int32_t>& moves);
    // Set by a nudge; the object tool's commit of pending edits commits the move and clears it.
    bool pendingNudge = false;
    // (end of the layer order, duplicate, delete, move and align commands)

    // --- The selection commands (commands_selection.cpp) ---
    // They change the current selection, each as one step of code 11, and return nothing: a
    // refused or empty command records nothing. The shape commands take their box in document
    // pixels (a negative size is turned round), the shape's own size for a rotated view, and a
    // combine mode (0 replace, 1 add, 2 subtract, 3 intersect; any other value is labelled like
    // replace and combined like add). Tool options come from the brush manager, the rotation
    // from the view.
    void SelectAll();
    void SelectClear();
    void SelectInverse();
    void SelectRect(double x, double y, double w, double h, double shapeWidth, double shapeHeight,
                    int mode);
    void SelectEllipse(double x, double y, double w, double h, double shapeWidth,
                       double shapeHeight, int mode);
    void SelectSuperEllipse(double x, double y, double w, double h, double shapeWidth,
                            double shapeHeight, double exponent, int mode);
    void SelectPolygon(const std::vector<TPoint2>& points, int mode, bool smooth);
    void SelectLasso(const std::vector<TPoint2>& points, int mode);
    // Grow, shrink or blur by n pixels (n below 1 records nothing).
    void SelectExtend(int n, bool round, TProgressFunc progress);
    void SelectShrink(int n, bool round, TProgressFunc progress);
    void SelectGauss(int radius, TProgressFunc progress);
    // The opaque pixels of the merged picture in exactly the foreground colour.
    void SelectForeColor();
    void SelectMove(int dx, int dy);
    // The selection becomes its bounding rectangle.
    void SelectToRect();
    // "Select Pixels": the coverage of layer index (source 0 its pixels, 1 its mask) becomes the
    // selection; brightness 1 darkens 32- and 64-bit coverage by luma; add keeps the larger of
    // the old and new value. Folders and vector layers give their drawn pixels, text and pen
    // layers nothing. No step for an index outside the list.
    void SelectFromLayer(int index, int source, int brightness, bool add);
    // (end of the selection commands)

    // --- The clear, depth conversion, fill and merge commands (commands_fill.cpp) ---
    // Set by the canvas while the object-edit tool holds the pointer down on the canvas; Clear
    // and Fill (Selected) refuse meanwhile.
    bool objectToolPressed = false;

    // Clear: the selected layers when more than one is selected, else the active layer. The
    // refresh flags of the command it ran; 0 when refused.
    int ClearLayer();
    // "Clear (Selected)": erases the selection from the active layer's edit target, or clears
    // it whole without a selection. 545, or 0 for no active layer or a hidden or locked one.
    int ClearActiveLayer();
    // "ClearMany (Selected)" or "ClearMany (Whole)": the same for the listed layers, skipping
    // hidden and locked ones, as one step. Always 0; nothing recorded or changed for an empty
    // list, an index outside the list or a step that cannot be had.
    int ClearLayers(const std::vector<int32_t>& indices);
    // Clear Through: ClearLayers for every visible unlocked raster layer with tiles meeting the
    // selection's tile bounds. 0.
    int ClearThrough();

    // The selected eligible layers converted to 32 (64 in a document compositing at 16 bits per
    // channel), 8 or 1 bits as one step. The outputs (may be null) receive the milliseconds the
    // step and the conversion took. False, nothing recorded or changed, when no layer is
    // eligible, the step cannot be had or a conversion fails.
    bool ConvertTo32bpp(int64_t* pushTime, int64_t* convertTime);
    bool ConvertTo8bpp(bool densityFromColour, int64_t* pushTime, int64_t* convertTime);
    bool ConvertTo1bpp(int64_t* pushTime, int64_t* convertTime);
    bool ConvertTo32bpp() { return ConvertTo32bpp(nullptr, nullptr); }
    bool ConvertTo8bpp() { return ConvertTo8bpp(false, nullptr, nullptr); }
    bool ConvertTo1bpp() { return ConvertTo1bpp(nullptr, nullptr); }

    // "Fill (Selected)": colour (0xAARRGGBB) over the selection's tile bounds through the
    // selection, or over the whole edit target without one. 545, or 0 for a hidden or locked
    // layer or while the object-edit tool is pressed.
    int LayerFill(uint32_t colour);
    // "Fill (Texture)": the given textures (any may be null), colour then ink then pattern, over
    // the selected part of the current 32-, 8- or 1-bit layer, or all of it without a selection.
    // Nothing for a busy controller, no current layer, a hidden or locked one or another kind
    // (kNoStep). A texture that fails or whose progress asks to stop takes the step back, the
    // layer as it was (kRolledBack).
    TTextureFillResult FillTexture(const CImageTile<CImage32, 128>* colour,
                                   const CImageTile<CImage8, 128>* ink,
                                   const CImageTile<CImage1, 128>* pattern,
                                   const TTextureFillParam& param);
    // "Fill (Border)": colour over a band of width pixels along the selection's edge, inside
    // (mode 0), outside (1) or centred on it (2); roundCorners grows and shrinks with rounded
    // corners. 545, or 0 for a hidden, locked or vector layer or an empty selection.
    int FillBorder(uint32_t colour, int mode, int width, bool roundCorners, TProgressFunc progress);

    // The options of Merge All, in the order of the merge dialog's check boxes.
    struct TMergeAllOptions {
        bool keepInvisible = false;   // layers not visible in the tree stay as they are
        bool keepText = false;        // text layers stay, undrawn; vector layers keep text shapes
        bool withBackground = false;  // the paper colour goes under the merged layer
    };
    // "Merge All": the document flattened into one 32-bit layer at the bottom, beside the kept
    // layers. False, nothing changed, when the render or the step cannot be had.
    bool MergeAll(const TMergeAllOptions& options);
    // "Merge Down": the active layer into the one below it.
    void MergeDown();
    // "Merge Folder" and "Merge Selected": a step of the whole document, then the merge. False
    // only when the step cannot be had.
    bool MergeFolder();
    bool MergeSelected();
    // The materials of the active raster layer drawn into its pixels (the menu's label is
    // "Merge Material").
    void MergeMaterial(const std::string& label);
    // (end of the clear, depth conversion, fill and merge commands)

    // --- The canvas, mirror and rotate commands (commands_canvas.cpp) ---
    // The whole-document steps (ChangeResolution, ResizeCanvas, Trim) check their input before
    // recording; when the step cannot be had they return false with the document as it was.
    // Should the change itself then run out of memory, the document also stays as it was;
    // ChangeResolution and ResizeCanvas then take their step back (Trim keeps it, restoring
    // that same state).

    // Resamples every layer, selection, guide and ruler to width x height (sides 1 ..
    // kDocumentMaxSide) at dpi (0 or less stores 600) as one "Resolution" step. pushTime and
    // resampleTime (may be null) receive the milliseconds the step and the resampling took.
    // label names the step ("Resolution" for the Edit menu; the timeline's dialog leaves it empty).
    // nearest samples the nearest pixel at any ratio, so no new colour appears.
    bool ChangeResolution(int width, int height, int dpi, int64_t* pushTime, int64_t* resampleTime,
                          TProgressFunc progress, const std::string& label = "Resolution",
                          bool nearest = false);
    // The canvas becomes rect, in the current canvas's coordinates (origin within
    // kDocumentMaxSide of it, sides 1 .. kDocumentMaxSide), as one "Resize" step: layers, guides
    // and rulers move by minus its origin, selections are cut to it, and cropLayers cuts away the
    // layer pixels outside it.
    // label names the step ("Resize" for the expansion; the canvas-size dialog leaves it empty).
    bool ResizeCanvas(const TRect& rect, bool cropLayers, TProgressFunc progress,
                      const std::string& label = "Resize");
    // The canvas becomes the bounds of the selected pixels as one "Trimming" step; a plain
    // rectangle selection is dropped, any other is cut to the new canvas. False, no step, while
    // another long command runs or when no pixel is selected.
    bool Trim(bool cropLayers, TProgressFunc progress);
    // kind 0 a quarter turn right, 1 left, 2 a half turn, 3 a mirror left to right, 4 upside
    // down, with guides and rulers, as one step of the kind. Another kind only marks the document
    // modified (false). False, the document as it was, when the turn or its step cannot be had.
    bool RotateCanvas(int kind, TProgressFunc progress);
    // Every layer moves to the top level, keeping its place in the list (folders stay, empty),
    // as one "Remove Layer Relation" step. The refresh flags, also when nothing could be done.
    int RemoveLayerRelation();
    // A guide appended, or every guide removed, as one step of the guide list. False, no step,
    // for a direction other than 0 and 1 or a position that is not finite.
    bool AddGuide(const struct CMangaGuide& guide);
    bool ClearGuides();
    // Flattens the document into the options' result image; the document is not changed and no
    // step is recorded. False, every result empty, for an unknown depth or range, a print size
    // that is no image size, or a render that cannot be had.
    bool Rasterize(struct TRasterizeOptions& options);
    // Gives other this document's resolution and comic guide, the guide hidden.
    bool CopyPrintSettingsTo(CMangaEngine* other) const;
    // The current layer mirrored left to right or upside down, within the selection's bounds
    // when something is selected and only the selected pixels when the selection is not one
    // rectangle or everything (the selection is then mirrored too); a folder mirrors every layer
    // in it whole. The refresh flags; 0, no step, nothing changed, without a current layer, for
    // an empty folder or one holding shapes, a vector layer, a selection of no pixels, a free
    // selection on a 16-bit layer, or a step that cannot be had.
    int MirrorHorizontal();
    int MirrorVertical();
    // The current layer turned by degrees (a positive angle turns it counter-clockwise on
    // screen) onto an image that holds all of it, with its mask, as one "Rotate Layer" step.
    // The refresh flags; 0, no step, nothing changed, without a current layer, for an angle that
    // is not finite, or when the turned images or the step cannot be had.
    int RotateLayer(double degrees, bool smooth, TProgressFunc progress);
    // (end of the canvas, mirror and rotate commands)

    // --- The free transform commands (commands_transform.cpp) ---
    // Renders the view's open transform into its layers as one "Transform" step: the layers are
    // restored, recorded, cleared where the transform took their pixels and drawn through the
    // box with interpolation 0 nearest, 1 bilinear, 2 bicubic (1-bit pixels always nearest);
    // the transform ends whatever happens. Layers hidden in the tree (unless includeHidden) and
    // locked ones stay restored. The refresh flags; 0, no step, with the layers restored, for no
    // open transform, an untouched one, a step that cannot be had, or a render that fails
    // (growth past the largest image, memory). selectedStrokes: the operation tool is current,
    // so a pen layer's transform takes only its selected strokes.
    int CommitTransform(int interpolation, bool includeHidden, TProgressFunc progress,
                        bool selectedStrokes = false);
    // The arrow keys with a selection: the selected pixels float in the view's transform (taken
    // on the first nudge, with the selection travelling along) and move by (dx, dy), one
    // transform state each. Nothing without a transform on the view.
    void NudgeSelectedPixels(int dx, int dy);
    // (end of the free transform commands)

private:
    // One step labelled `label` that reshapes the whole selection mask (nothing when `usable` is
    // false); `reshape` returns the rectangle the view redraws.
    void ReshapeSelectionMask(const char* label, bool usable,
                              const std::function<TRect(CImageTile<CImage8, 128>&)>& reshape);
    // Kind 10's scene at index 0 of the new vector layer, then the layer drawn; false when
    // memory ran out.
    bool FillStarterScene(CMangaLayer& layer);

    CMangaDocumentView* view = nullptr;
    CMangaUndo* undo = nullptr;
    const CToolOptions* toolOptions = nullptr;
    CMangaSnapState* snapState = nullptr;
    CMangaSettings* settings = nullptr;
};

}  // namespace neet
