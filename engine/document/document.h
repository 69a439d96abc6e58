// One open document: its size, resolution, paper, title and time stamps, the layer list with the
// panel's selected flags, the selection slots, the rulers, guides and comic page guide, the
// active layer's backups and the merged-image caches, and the copy of the display settings its
// layer refresh reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/object_list.h"
#include "base/system/progress.h"
#include "engine/document/document_display.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/work_buffer.h"

namespace neet {

class CImage1;
class CImage8;
class CImage16;
class CImage32;
class CImage64;
template <class T, int N>
class CImageTile;
class CMangaLayer;
class CMangaSelection;
class CMangaEngine;
class CLayerPixelsCapture;
struct CMangaSnapState;

constexpr int32_t kDocumentMaxSide = CBrushWorkBuffer::kMaxSide;
constexpr int32_t kDocumentMaxLayers = kPtrListCapacity;
constexpr int32_t kDocumentMaxSelections = 16;
constexpr int32_t kDocumentDefaultDpi = 600;

// --- Objects the document owns; the compositor, animation, tile cache and colour management
// live in engine/render, engine/anime and engine/color.

class CMangaAnime;
class CMangaTileCache;
class CMangaDrawer;
struct CMangaDrawOption;
struct CMangaLayerProp;
class CMangaOverlayImages;
class CMangaICCProfiles;

// --- The document record ---------------------------------------------------------------------

class CMangaEngine {
public:
    CMangaEngine();
    ~CMangaEngine();
    CMangaEngine(const CMangaEngine&) = delete;
    CMangaEngine& operator=(const CMangaEngine&) = delete;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetDpi() const { return dpi; }
    // Resolutions below 1 become the default.
    void SetDpi(int d) { dpi = d > 0 ? d : kDocumentDefaultDpi; }
    std::wstring GetTitle() const { return title; }
    void SetTitle(const std::wstring& s) { title = s; }
    bool IsModified() const { return modified; }
    void SetModified() { modified = true; }
    void ClearModified() { modified = false; }
    int64_t GetEditCount() const { return editCount; }
    void IncrementEditCount() { ++editCount; }
    void DecrementEditCount() { --editCount; }
    int64_t GetCreateTime() const { return createTime; }
    void SetCreateTime(int64_t t) { createTime = t; }
    uint64_t GetRevision() const { return revision; }
    void IncrementRevision() { ++revision; }
    bool IsShiftDown() const { return shiftDown; }
    bool IsCtrlDown() const { return ctrlDown; }
    // Shift and Ctrl as the window system holds them now.
    void CaptureModifierKeys();
    bool IsAxisConstrained() const { return constrainAxis; }
    void SetAxisConstrained(bool b) { constrainAxis = b; }
    bool GetVectorHighlight() const { return vectorHighlight; }
    int32_t GetVectorHighlightIndex() const { return vectorHighlightIndex; }
    void SetVectorHighlight(bool b, int32_t i) {
        vectorHighlight = b;
        vectorHighlightIndex = i;
    }
    bool IsWorking() const { return working; }
    bool GetShowActiveOnly() const { return showActiveOnly; }
    void SetShowActiveOnly(bool b) { showActiveOnly = b; }
    // Whether 3D scene pictures draw dimmed, as they do under the 3D ruler. Whoever changes the
    // live ruler keeps it in step; it is a display state and never saved.
    bool GetDimScenes() const { return dimScenes; }
    void SetDimScenes(bool b) { dimScenes = b; }
    CMangaObjectList* GetLayers() { return &layers; }
    const CMangaObjectList* GetLayers() const { return &layers; }
    CMangaAnime* GetAnime() { return anime.get(); }
    CMangaOverlayImages* GetOverlayImages() { return overlayImages.get(); }
    TRect* GetContentBounds() { return &contentBounds; }
    CMangaSelection* GetSelection(int i) const {
        return (i >= 0 && i < selectionCount && i < kDocumentMaxSelections) ? selections[i]
                                                                            : nullptr;
    }
    int GetSelectionCount() const { return selectionCount; }

    // The settings of another document (state, title, drawing aids, time stamps, size, dpi,
    // paper); no layer, selection or cache, and the checkerboard's colour pair stays.
    void CopyDocumentSettings(const CMangaEngine& other);
    // The navigator's images and scale out to a caller and back.
    void SaveNaviImages(CImage32& image1, CImage32& image2, double& scale) const;
    void RestoreNaviImages(const CImage32& image1, const CImage32& image2, double scale);

    // Sides clamped to 1 .. kDocumentMaxSide; the canvas-sized caches and backups follow,
    // cleared. False, with the size and every buffer as they were, when one cannot be had.
    bool SetCanvasSize(int w, int h);
    // Empties the merged-row cache and the composite image.
    void ClearComposite();
    void DeleteAllSelections();

    // --- State and settings -------------------------------------------------------------------
    bool modified = false;
    int64_t editCount = 0;
    std::wstring title = L"Untitled";
    int64_t createTime = 0;  // seconds since 1970-01-01 UTC; 0 until the first save
    uint64_t revision = 0;
    int32_t width = 10;
    int32_t height = 10;
    int32_t dpi = kDocumentDefaultDpi;
    uint32_t bgColor = 0xFFFFFFFFu;  // 0xAARRGGBB
    bool checkerBG = true;
    bool checkerDark = false;
    std::unique_ptr<CImage32> naviImage;
    std::unique_ptr<CImage32> reducedImage;
    double reducedScale = 0.25;

    // Copies of the active layer's image of its depth, its mask and the selection, taken before
    // a stroke or filter changes them.
    std::unique_ptr<CImageTile<CImage64, 128>> backup64;
    std::unique_ptr<CImageTile<CImage32, 128>> backup32;
    std::unique_ptr<CImageTile<CImage16, 128>> backup16;
    std::unique_ptr<CImageTile<CImage8, 128>> backup8;
    std::unique_ptr<CImageTile<CImage1, 128>> backup1;
    std::unique_ptr<CImageTile<CImage8, 128>> selectionBackup;
    std::unique_ptr<CImageTile<CImage16, 128>> maskBackup;
    int32_t backupLayerId = -1;

    bool vectorHighlight = false;
    int32_t vectorHighlightIndex = -1;
    CMangaComicGuide comicGuide;
    std::vector<CMangaSnap> snaps;
    std::vector<CMangaGuide> guides;
    bool shiftDown = false;
    bool ctrlDown = false;
    bool constrainAxis = false;
    bool working = false;
    int32_t layerPanelScroll = 0;
    bool liquifyPending = false;
    // Erasing through layers passes over clipping layers.
    bool eraseThroughSkipsClipping = false;
    bool showActiveOnly = false;
    bool dimScenes = false;
    int32_t highDepth = 0;
    // Set by the window that shows the document from the application's settings.
    TDocumentDisplay display;

    // --- Layers and selections ----------------------------------------------------------------
    CMangaObjectList layers;
    int32_t selectionCount = 0;
    CMangaSelection* selections[kDocumentMaxSelections] = {};
    int32_t currentSelection = 0;

    // --- Caches -------------------------------------------------------------------------------
    std::unique_ptr<CImageTile<CImage32, 128>> compositeCache;
    TRect contentBounds;
    // One entry per document row, each null or an owned row of width merged pixels.
    uint32_t** rowCache = nullptr;
    int32_t rowCacheCount = 0;
    // Handed out when a cached row cannot be built: transparent black.
    uint32_t* fallbackRow = nullptr;

    std::unique_ptr<CMangaAnime> anime;
    std::unique_ptr<CMangaTileCache> tileCache;
    std::unique_ptr<CMangaDrawer> drawer;
    std::unique_ptr<CMangaOverlayImages> overlayImages;
    std::unique_ptr<CMangaICCProfiles> iccProfiles;
    CBrushWorkBuffer brushWork;

    // --- Layer tree queries and command availability ------------------------------------------
    // Every climb to a parent takes at most as many steps as there are layers, so a corrupt tree
    // (a folder inside itself, two folders naming each other) ends every query; an index outside
    // the list or a missing layer gives the "none" answer (null, -1, false, 0).

    // Lookup, ids and names.
    CMangaLayer* GetLayer(int index) const;
    CMangaLayer* GetLayerById(int32_t id) const;  // the first with that id; null for -1
    int GetLayerIndexById(int32_t id) const;
    int GetParentIndex(int index) const;  // found by id; -1 at top level or when missing
    CMangaLayer* GetTopFolderById(int32_t id) const;
    CMangaLayer* GetTopFolderByIdCached(int32_t id) const;
    int GetTopLevelIndex(int index) const;
    int CountTopLevelLayers() const;
    int32_t GetMaxLayerId() const;  // 0 for an empty list
    int32_t GetMinLayerId() const;  // 9999999 for an empty list
    int32_t GetNextLayerId() const;
    bool ListContainsLayerId(const std::vector<int32_t>& indices, int32_t id) const;
    class CShapeObject* GetVectorObject(int index, int objectIndex) const;
    // base + the smallest n >= 1 that no layer is named exactly.
    std::wstring GenerateLayerName(const std::wstring& base) const;

    // Folder structure.
    bool IsDescendantOf(int index, int32_t folderId) const;
    std::vector<int32_t> GetFolderContents(int index) const;
    bool GetFolderBlock(int index, int& first, int& last) const;
    bool GetFolderContentRange(int index, int& first, int& last) const;
    int GetFolderDepth(int index) const;
    int GetPanelIndent(int index, bool& clipMark) const;

    // Flags through the tree.
    bool IsVisibleInTree(int index) const;
    bool IsVisibleInTreeCached(int index, bool& broken) const;
    bool IsLockedInTree(int index) const;
    bool IsReferenceInTree(int index) const;
    bool IsDraftInTree(int index) const;
    bool IsSelectedInTree(int index) const;
    bool IsAncestorSelected(int index) const;
    bool IsLayerSelected(int index) const;
    bool AreAncestorsOpen(int index) const;
    void OpenAncestors(int index);
    bool IsOrContainsHiddenRaster(int index) const;
    // Raster and pen layers: pixels of their depth; a folder: a tile in one of its raster layers.
    bool HasContent(const CMangaLayer* layer) const;

    // Clipping groups and pass-through folders, asked by the compositor for every band.
    bool IsClipGroupBase(int index) const;
    int GetClipBase(int index) const;
    // The nearest layer at or below index in the same folder that can be a clip base (index
    // itself when it can be one); -1 when none.
    int FindClipBaseIndex(int index) const;
    CImage32* GetClipBaseCache32(int index, TRect*& rect, int& baseIndex, int slot) const;
    CImage64* GetClipBaseCache64(int index, TRect*& rect, int& baseIndex, int slot) const;
    // ends is set, and returned, for a clipping or masking layer with visible ancestors whose
    // group ends with it.
    bool EndsClipGroup(int index, bool& ends) const;
    int GetClipGroupBaseIfLast(int index) const;
    int GetThroughDestination(int index, bool& visible, int& opacity, int skipIndex) const;
    std::vector<int32_t> GetThroughAncestors(int index, bool directParentOnly) const;
    void RebuildThroughLists(bool directParentOnly);
    // The list RebuildThroughLists stored for a layer index; empty outside the list.
    const std::vector<int32_t>& GetThroughList(int index) const;
    void InvalidateLayerCaches(int slot);

    // Layer panel rows.
    void GetPanelLayers(std::vector<CMangaLayer*>& outLayers,
                        std::vector<int32_t>& outIndices) const;
    int GetPanelRow(int index) const;
    int RowToLayerIndex(const std::vector<int32_t>& rows, int row) const;

    // Placement of a new layer.
    CMangaLayer* GetInsertParent(bool& inFolder, bool& atActive, bool emptyFolderClosed,
                                 bool useActive, int& insertIndex) const;
    bool ShouldNewLayerClip(bool& clip) const;

    // Layer sets for commands (ascending indices unless said).
    std::vector<int32_t> SaveLayerSelection() const;
    std::vector<int32_t> GetPanelSelection() const;
    std::vector<int32_t> GetSelectedLayers() const;
    std::vector<int32_t> GetSelectedLayersExpanded() const;
    std::vector<int32_t> GetSelectedRoots() const;
    std::vector<int32_t> GetSelectedBitmapLayers() const;
    std::vector<int32_t> GetSelectedTextLayers() const;
    std::vector<int32_t> GetSelectedWithContents(bool rasterOnly) const;
    std::vector<int32_t> GetFilterTargets() const;
    int GetFilterTargetDepth() const;
    std::vector<int32_t> GetLayersInRect(const TRect& rect, bool selectedOnly,
                                         bool skipClipping) const;

    // Bounds for the transform and object tools.
    TRect GetFolderContentBounds(int index, bool exact) const;
    TRect GetEditBounds(bool exact) const;

    // Document-wide tests.
    bool HasTextLayer() const;
    bool AnyLayerDirty() const;
    bool HasMisplacedRasterLayers() const;
    uint64_t GetLargestLayerBytes() const;

    // Repairs of the tree's bookkeeping (ids, parent ids, cached parent indices).
    void RebuildParentIndices();
    void FixDuplicateIds();
    // After loading: parents naming nothing, parent cycles and layers outside their parent's
    // block go to the top level, keeping their places in the list.
    void RepairTree();

    // Availability tests of layer commands.
    bool CanAddLayer() const;
    bool CanDuplicate() const;
    bool IsSingleOrEmptyFolder() const;
    bool CanAddTopLevelAboveActive() const;
    bool CanAddMask() const;
    bool ActiveHasMask() const;
    bool ActiveMaskEnabled() const;
    bool IsActiveEditable(bool allowFolder, bool allowVector) const;
    bool IsActiveFilterable() const;
    bool IsLayerEditableInTree(int index) const;
    bool AnySelectedHasContent() const;
    bool CanTransformLayer(const CMangaLayer* layer) const;
    bool CanTransformSelected() const;
    bool HasSelection() const;
    bool CanTransformSelection(bool ignoreSelection) const;
    bool CanSetClipping(int count) const;
    bool CanMoveSingle() const;
    bool CanMoveLayer(int target, int source, int32_t targetParentId) const;
    bool CanStartLayerDrag() const;
    bool CanDropIntoFolder() const;
    bool FolderHasContents() const;
    bool HasMultipleSelected() const;
    bool CanRemoveLayer() const;
    bool CanMergeDown() const;
    // One layer selected at most, and it is a raster or vector layer, or a folder while nothing
    // is selected on the canvas (a folder turns only whole).
    bool CanFlipLayer() const;
    // Some visible, unlocked layer among the selected ones (and the contents of selected folders)
    // has pixels.
    bool HasMovableContent() const;
    bool IsInsideParentBlock(int index) const;
    bool IsTreeConsistent() const;
    // The active layer's comic materials: whether a current item has one before it or after it,
    // and whether it is a frame (editable) and a rectangular one; all false without a current
    // item.
    bool CanSelectPrevMaterial() const;
    bool CanSelectNextMaterial() const;
    void GetMaterialKindFlags(bool& editable, bool& isKind1) const;
    // Hides every non-folder layer that is not a reference layer, itself or through a folder.
    void HideNonReferenceLayers();

    // Pass-through ancestors per layer index, filled by RebuildThroughLists.
    std::vector<std::vector<int32_t>> throughLists;
    // (end of layer tree queries)

    // --- Full renders, region maps and single-layer renders -----------------------------------
    // Every render cuts the document into 128-row bands drawn by the compositor; a null drawer
    // means the document's own. Failures (no target, a target that cannot be sized, a band image
    // that cannot be had) return false.

    // bgColor, or 0 (transparent) with the checker background.
    uint32_t GetBackgroundColor() const;
    // Bands pasted into a flat image, clipped to it; progress once per band.
    bool RenderToImage(CMangaDrawer* drawer, CImage32& target, const CMangaDrawOption& option,
                       TProgressFunc progress);
    // Bands united into an empty tiled image of any size; uniform tiles stay unallocated.
    bool RenderToTiledImage(CMangaDrawer* drawer, CImageTile<CImage32, 128>& target,
                            const CMangaDrawOption& option);
    bool RenderToTiledImage64(CMangaDrawer* drawer, CImageTile<CImage64, 128>& target,
                              const CMangaDrawOption& option);
    // Only the bands meeting rows firstRow .. firstRow + rowCount - 1 (a band just touching the
    // range counts); progress is still reported for every band.
    bool RenderRowsToTiledImage(CMangaDrawer* drawer, CImageTile<CImage32, 128>& target,
                                const CMangaDrawOption& option, int firstRow, int rowCount,
                                TProgressFunc progress);
    bool RenderRowsToTiledImage64(CMangaDrawer* drawer, CImageTile<CImage64, 128>& target,
                                  const CMangaDrawOption& option, int firstRow, int rowCount,
                                  TProgressFunc progress);
    // The bands as jobs of the parallel-for, into a 32-bit target (replaced) and/or an 8-bit one;
    // a target layer's clipping, masking and draft flags are off for the duration.
    static bool RenderToImageParallel(CImageTile<CImage32, 128>* target32,
                                      CImageTile<CImage8, 128>* target8, CMangaEngine* document,
                                      const CMangaDrawOption& option, TProgressFunc progress);
    // The same bands drawn into a flat target of the document's size, as RenderToImage draws it.
    // opaque, when given, tells whether every pixel came out with alpha 255.
    static bool RenderToFlatImageParallel(CImage32& target, CMangaEngine* document,
                                          const CMangaDrawOption& option, TProgressFunc progress,
                                          bool* opaque = nullptr);
    // 8-bit map of where the merged picture differs from `reference` (beyond the option's
    // tolerance), band jobs in parallel; bands wholly clear of `rect` (when given) are left out.
    static bool RenderRegionMap(CImageTile<CImage8, 128>* target, CMangaEngine* document,
                                const CMangaDrawOption& option, uint32_t reference,
                                const TRect* rect, TProgressFunc progress);
    // The same tile by tile on this thread; with a hint image, tiles with no hint content within
    // one tile are left out.
    bool RenderRegionMapTiles(CMangaDrawer* drawer, CImageTile<CImage8, 128>* target,
                              const CImageTile<CImage8, 128>* hint, const CMangaDrawOption& option,
                              uint32_t reference);
    // One layer's own pixels (or a folder drawn alone) into a target sized to the document.
    bool RenderLayerToTiledImage(CMangaDrawer* drawer, CImageTile<CImage32, 128>* target,
                                 CMangaLayer* layer);
    // A folder's contents at full opacity, as normal even when pass-through, raster layers only.
    static bool RenderFolderContents(int folderIndex, CImageTile<CImage32, 128>* target,
                                     CMangaEngine* document, TProgressFunc progress);
    // Clears the clipping and masking flags outside a folder's contents and of the folder itself,
    // returning every layer's property block in list order to restore afterwards.
    static std::vector<CMangaLayerProp> IsolateFolderForRender(CMangaEngine* document,
                                                               int folderIndex);
    static void RestoreLayerPropsAll(const std::vector<CMangaLayerProp>& saved,
                                     CMangaEngine* document);
    // (end of full renders)

    // --- Animation frames and frame renders ---------------------------------------------------
    // Whether layer index belongs to the frame of the active layer or, with the base layer on,
    // to the base frame. True outside animation mode and whenever either frame cannot be found.
    bool IsInActiveOrBaseFrame(int32_t index) const;
    // Frame list[k] drawn alone into target at the document's size, the base frame under it when
    // the base layer is on and baseIndex names another, visible layer. A hidden frame gives an
    // empty target; nothing is written when list[k] names no layer.
    static void RenderFrameToImage(CImageTile<CImage32, 128>* target, CMangaEngine* document,
                                   const std::vector<int32_t>& list, int32_t k, int32_t baseIndex);
    // Lays every pixel of target over the paper colour (white with the checkerboard).
    static void FlattenOnBackground(CImageTile<CImage32, 128>* target, CMangaEngine* document);
    // (end of animation frames)

    // --- Colour management --------------------------------------------------------------------
    CMangaICCProfiles* GetICCProfiles() { return iccProfiles.get(); }
    const CMangaICCProfiles* GetICCProfiles() const { return iccProfiles.get(); }
    // (end of colour management)

    // --- Full update and composite sampling -------------------------------------------------
    // After the active layer or the tree changed: re-takes the active layer's backups, sizes the
    // stroke work images, rebuilds the tree caches and, in animation mode, the frame data. Each
    // step is timed in profiler slots 81..86.
    void UpdateAll(int index);
    // After a layer was added: refreshes it, makes the current index (clamped into the list)
    // active and selected alone, then runs the full update.
    void RefreshAfterInsert(CMangaLayer* layer);
    // Bakes the active layer's mask into its pixels; nothing (no update) without a mask.
    void ApplyActiveMask();
    // Row y of the merged picture (width pixels; transparent background), composited 64 rows
    // at a time and kept until ClearComposite. With withSelection the selection pulls selected
    // pixels toward mid-grey; such rows are kept apart from the plain ones and are rebuilt from
    // them at each call, so they follow the current selection. Null for a row outside the
    // document, or with withSelection and no current selection; a row that cannot be had comes
    // back transparent.
    const uint32_t* GetCompositeRow(int y, bool withSelection);
    // 8-bit layers re-apply their halftone screens at the document's resolution.
    void RefreshHalftones();
    void ClearStrokeWork(bool clearBackups);
    // After a save: no layer is marked changed.
    void ClearChangedFlags();

    // Merged pixel at a point from the document-sized composite cache, one 128 x 128 tile
    // rendered on first use (transparent background); 0 outside the canvas.
    uint32_t GetCompositePixel(int x, int y);
    // Merged pixel over the document background, row y rendered fresh (nothing cached); 0
    // outside the canvas. The mono form draws 1- and 8-bit colours as black or white.
    uint32_t SampleCompositeRow(int x, int y);
    uint32_t SampleCompositeRowMono(int x, int y);
    // Merged pixel composited over opaque white. With keepTransparency a point outside the
    // canvas gives 0 and a transparent pixel comes back as it is.
    uint32_t GetCompositeColor(int x, int y, bool blackInk, bool hideDrafts, bool keepTransparency);
    // Indices, top down, of the layers with a visible pixel (or a material item) at a document
    // point; clipping layers count only where their base has one. False when none.
    bool PickLayersAt(int x, int y, bool skipDrafts, std::vector<int32_t>& indices) const;
    // A nearest-sampled snapshot of source (document pixels) at outWidth x outHeight, each
    // layer blended per pixel (no folders, clipping or masks) and laid over white. False for an
    // empty source or an output side outside 1..kDocumentMaxSide (out untouched), and when the
    // output cannot be had.
    bool RenderScaledPreview(const TRect& source, int outWidth, int outHeight, CImage32& out) const;

    // Liquify: the displacement map of the canvas (per pixel a 16.16 x offset in the low and a
    // 16.16 y offset in the high 32 bits; 0 moves nothing) and its companion image, sized to
    // the canvas on first use; null when that cannot be had.
    CImageTile<CImage64, 128>* GetLiquifyMap();
    // One liquify step: every selected, visible and unlocked layer is drawn from its backup
    // through the map inside rect (document pixels). With whole the rectangle first grows by
    // the largest displacement in it and each layer's newly touched cells are copied into its
    // backup first.
    // mode 0 nearest, 1 bilinear, 2 bicubic. Nothing without an active layer.
    void ApplyLiquifyToLayers(int mode, const TRect& rect, bool whole, bool markChanged);
    // Both displacement images back to no displacement; every layer's backups freed.
    void ResetLiquify();
    std::unique_ptr<CImageTile<CImage64, 128>> liquifyMap;
    std::unique_ptr<CImageTile<CImage64, 128>> liquifyMapCopy;

    // Selection-tinted merged rows, built on demand from the plain rows. Both row tables hold
    // rows of cachedRowWidth pixels; a table of another size is started again.
    std::vector<std::unique_ptr<uint32_t[]>> tintedRows;
    int32_t cachedRowWidth = 0;
    // Tests: the merged band and row allocations fail.
    bool failCompositeAllocations = false;
    // (end of full update and composite sampling)

    // --- Rulers, guides and comic guide -------------------------------------------------------
    // Stores the live ruler under name at the front of snaps, dropping the oldest beyond ten.
    void StoreSnapFromState(const CMangaSnapState& state, const std::wstring& name);
    // Fits the comic guide to the document's size and resolution; returns its margin.
    double ResetComicGuide();
    // The guides, the stored rulers and liveRuler (the window's ruler, may be null) moved or
    // scaled with the canvas (vertical guides by x, horizontal ones by y). Non-finite factors
    // change nothing and return false.
    void OffsetDrawingAids(int dx, int dy, CMangaSnapState* liveRuler);
    bool ScaleDrawingAids(double sx, double sy, CMangaSnapState* liveRuler);
    // The same under the map p -> (xx p.x + xy p.y + tx, yx p.x + yy p.y + ty) of a flip or
    // quarter turn: guides keep or exchange their direction with the axes, and when the axes
    // exchange a defined single-page comic guide exchanges its widths and heights (units stay).
    // False, nothing changed, for a value that is not finite or a map that tilts the axes.
    bool TransformDrawingAids(double xx, double xy, double yx, double yy, double tx, double ty,
                              CMangaSnapState* liveRuler);
    // (end of rulers, guides and comic guide)

    // --- Active layer, panel selection, adding layers ------------------------------------------
    // Changing the active layer re-takes its backups through the full update. Adders change only
    // the list and the new layer: they return it current and alone selected (null, nothing
    // added, when the list is full), and the caller records history and makes it active.

    // Active layer and panel selection. An index is clamped into the list.
    void SetActiveLayer(int index);
    // Nothing happens when no layer has the id.
    void SetActiveLayerById(int32_t id);
    void UpdateActive();
    // Every folder holding the active layer remembers it as its active child (not for a folder).
    void PropagateActiveId();
    // A folder hands over to its remembered child, or to its lowest content when it has none.
    void ActivateLayerOrChild(int index);
    void StepFrame(bool forward);
    // The first entry becomes active, the further valid ones join the panel selection.
    void RestoreLayerSelection(const std::vector<int32_t>& indices);
    std::vector<CMangaLayerProp> SaveLayerProps() const;
    // False, no layer changed, when the vector does not match the layer count.
    bool RestoreLayerProps(const std::vector<CMangaLayerProp>& props);

    // Backups of the active layer's image of its depth, its mask and the current selection.
    void BackupActiveLayer();
    void BackupActiveLayerRect(int x, int y, int w, int h);
    // BackupActiveLayerRect(rect) and the layer's UpdateLevelsRect(levelsRect) of every level
    // (both layer pixels) at once: the tiles the first level reads are copied in its pass, so a
    // stroke's end reads them once.
    void BackupActiveLayerRectWithLevels(const TRect& rect, const TRect& levelsRect);
    // Nothing when the backups were taken of another layer (backupLayerId) or another size.
    void RestoreActiveLayerRect(const TRect& rect);
    void BackupActiveMask();
    void BackupActiveMaskRect(int x, int y, int w, int h);
    void BackupSelection();
    void BackupSelectionRect(int x, int y, int w, int h);
    void RestoreSelectionRect(const TRect& rect);
    void ClearLayerBackups();
    // Some layer still holds backup tiles of a liquify not yet made permanent.
    bool HasLayerBackupTiles() const;
    void RevertDirtyTiles();

    // Whole-document refreshes after structural changes.
    void MarkChangedWithParents(CMangaLayer* layer);
    void MarkAllLayersChanged();
    void UpdateLayerBounds();
    void UpdateFolderBounds(int index);
    void UpdateAllFolderBounds();
    void ResizeLayerMips(CMangaLayer* layer);
    void UpdateLayerMipsInRect(const TRect& rect);
    void UpdateAllThumbnails();
    void SetDpiAndRefresh(int dpi);

    // Adders, one per kind. index (may be null) receives the insert position; relative places
    // the layer by the active one (into an open active folder, else beside the active layer in
    // its folder), below puts it under the active layer (a folder: under its whole block);
    // without relative the layer goes to the top level above the entry holding the active one.
    // The id is the highest + 1 (the smallest free one past the int32 range).
    CMangaLayer* AddLayer(int* index, bool relative, bool below);
    CMangaLayer* Add64bppLayer(int* index, bool relative, bool below);
    CMangaLayer* Add16bppLayer(int type, int* index, bool relative, bool below);
    // type 1: a mask layer, type 2: a stencil layer, anything else a plain 8-bit layer.
    CMangaLayer* Add8bppLayer(int type, int* index, bool relative, bool below);
    CMangaLayer* Add1bppLayer(int* index, bool relative, bool below);
    // In animation mode with a frame folder active: a new frame "Frame n" beside it.
    CMangaLayer* AddFolder(int* index, bool relative, bool below);
    CMangaLayer* AddVectorLayer(int* index, bool relative, bool below);
    CMangaLayer* AddTextLayer(int* index, bool relative, bool below);
    CMangaLayer* AddPenLayer(int* index, bool relative, bool below);
    // An adjustment layer: not sized and not named.
    CMangaLayer* AddAdjustLayer(int* index, bool relative, bool below);
    // A 1-bit layer named "BG" at the bottom with every pixel set in the given colour.
    CMangaLayer* AddBackgroundLayer(uint32_t color);
    // A layer at index from the given images (null ones skipped, the last given decides the kind).
    CMangaLayer* AddLayerFromImages(int index, const CImage32* image32, const CImage8* image8,
                                    const CImage1* image1);
    // A full copy of source, ids included (the caller renumbers), at index + 1.
    CMangaLayer* InsertLayerCopy(int index, const CMangaLayer* source);
    // After a copy from another document: the copy's id (and a parent id that names a layer of
    // the source) moves to follow baseId, keeping pasted folders and contents linked.
    static void RemapPastedId(CMangaLayer* layer, const CMangaEngine* sourceDocument,
                              const CMangaLayer* sourceLayer, int32_t baseId);
    // A new shape at index of a vector layer, current and alone selected; null for another kind,
    // a missing layer or a full list.
    class CShapeObject* AddShape(CMangaLayer* layer, int index);
    void AddMaskToActive();
    CMangaLayer* SetClippedIf(CMangaLayer* layer, bool flag);
    // A new selection slot of w x h made current. False, nothing changed, when all slots are in
    // use or the size is refused.
    bool AddSelect(int w, int h);
    // Adds the valid indices other than the active layer to the panel selection.
    void SelectLayers(const std::vector<int32_t>& indices);
    // Dissolves the folder at index: its contents move to the folder's parent, the folder entry
    // goes. Always false.
    bool CancelFolder(int index);
    // The default name words of new layers.
    static const wchar_t* LayerNameWord(int textId);
    // Puts layer at index and hands back the layer that was there, not destroyed (the history
    // owns it); panel flags cleared and the active layer selected again. Null, nothing changed,
    // for an index outside the list or no layer.
    CMangaLayer* ReplaceLayer(int index, CMangaLayer* layer);
    // (end of active layer, panel selection, adding layers)

    // --- Duplicate, delete and depth conversion ----------------------------------------------
    // Every operation here checks first and refuses (false or null) before it changes anything:
    // a copy that would pass 1024 layers, a layer index outside the list, a conversion without a
    // pixel rule. The caller records history before calling and makes a new layer active.

    // A copy of the active layer (same name, id = highest + 1) directly above it, made active;
    // index (may be null) receives its position. A folder with contents is copied whole through
    // InsertCopies and gives null; null also when the list has no room.
    CMangaLayer* DuplicateActiveLayer(int* index);
    // Copies of a folder block (bottom to top, ending with the folder) above the folder at
    // folderIndex, ids moved past the highest id and parents inside the block re-mapped; the
    // folder copy keeps its source's parent. The index above the folder, or -1, nothing
    // inserted, when the block does not fit or an argument is bad.
    int InsertCopies(const std::vector<CMangaLayer*>& block, int folderIndex);
    // Copies of the selected layers (with the contents of selected folders) above the topmost
    // of them, forming the same tree; false, nothing changed, when they do not fit.
    bool DuplicateSelectedLayers();
    // Removes a layer, a folder with all its contents; false for an index outside the list.
    bool DeleteLayer(int index);
    // RemoveSelectedLayers without force: the last layers of a document stay.
    bool DeleteSelectedLayers();
    // Removes the selected layers and the contents of selected folders; layers left without
    // their folder go to the top level. False when nothing was removed.
    bool RemoveSelectedLayers(bool force);
    // Destroys the active layer's mask; false when it has none.
    bool RemoveActiveMask();
    // The internal clipboard: this document becomes a copy of other's settings and size with
    // copies of other's selected layers (and the contents of selected folders), each cut to
    // other's first selection when that holds pixels, the canvas then cropped to the selection's
    // bounds; with no layer selected, one empty 32-bit layer. The topmost layer ends active.
    // False when other is this document or a size or copy cannot be had.
    bool CopySelectedLayersFrom(const CMangaEngine& other);

    // Depth conversions of one raster layer in place. True when the layer ends in the target
    // kind (at once when it already has it); false, nothing changed, for a layer of this
    // document that has no pixel rule to the target (16-bit, folder, adjustment; text, vector and
    // pen layers to 64 bits), a layer not in this document, or an image that cannot be had. The
    // progress callback's cancel answer is not heeded.
    bool ConvertTo1bpp(CMangaLayer* layer, TProgressFunc progress);
    // densityFromColour: every set bit of a 1-bit layer takes 255 - luma(colour) and the colour
    // becomes black (merging); otherwise 255 in the kept colour.
    bool ConvertTo8bpp(CMangaLayer* layer, bool densityFromColour, TProgressFunc progress);
    bool ConvertTo32bpp(CMangaLayer* layer, TProgressFunc progress);
    bool ConvertTo64bpp(CMangaLayer* layer, TProgressFunc progress);
    // Selected, visible, unlocked, non-masking layers a "to bits" command converts (1, 8, 32),
    // ascending; only layers a conversion accepts are listed.
    std::vector<int32_t> GetLayersToConvert(int bits) const;
    // Some 1- or 8-bit layer has a colour other than opaque black and opaque white.
    bool HasColouredMonoLayers() const;
    // (end of duplicate, delete and depth conversion)

    // --- Merging layers --------------------------------------------------------------------------
    // Each folds layers into one raster layer and returns false, with nothing changed, when it
    // refuses. The caller records history first.

    // The layer at index goes into the one below it (1-, 8-, 32- or 64-bit; an upper layer of
    // another depth is converted to the lower one's, text, vector and pen layers rasterised
    // first) and is deleted; its enabled mask is baked into its own pixels first, so the lower
    // layer's mask and pixels stay as they were. Refused when either layer is missing or has no
    // pixel path between them (a 16-bit, folder, text, vector, pen or adjustment layer below; a
    // 16-bit, folder or adjustment layer above). The merged layer ends active and alone
    // selected. Memory that runs out part way also gives false, but then the upper layer may be
    // converted and the lower one partly painted: the caller puts both back from its copies.
    bool MergeDown(int index);
    // The active folder and its contents become one 32-bit layer in the folder's place, drawn as
    // the compositor draws the folder. Refused when the active layer is not a folder, the list
    // is full or the render cannot be had.
    bool MergeFolder();
    // The layers selected in the panel (with the contents of selected folders) become one layer
    // of the document's compositing depth, drawn as the compositor draws them. Refused for fewer
    // than two layers or a render that cannot be had.
    bool MergeSelected();
    // (end of merging layers)

    // --- Reset, sizing, copies and canvas geometry --------------------------------------------
    // An empty canvas of w x h (sides clamped to 1 .. kDocumentMaxSide): no layer, one empty
    // selection, no overlay image, the comic guide fitted to the canvas and switched off. Title,
    // resolution, depth and colour settings stay. False, with the document as it was, when the
    // canvas-sized buffers or the selection cannot be had.
    bool Reset(int w, int h);
    // Reset, then one layer of the kind (id 0, named "Layer1"), active and alone selected.
    // False, with an empty canvas, for a kind a layer cannot have or memory that cannot be had.
    bool Initialize(int w, int h, int32_t kind);
    // One 32-bit layer per image, bottom first; asFrames puts each in a folder of its own (one
    // animation frame per image). No image gives a 320 x 240 canvas with one 32-bit layer.
    bool InitializeFromImages(const std::vector<const CImage32*>& images, bool asFrames);
    // A document of the source's size whose one layer (kind of the source's depth) holds it.
    bool InitializeFromTiles1(const CImageTile<CImage1, 128>& source);
    bool InitializeFromTiles8(const CImageTile<CImage8, 128>& source);
    bool InitializeFromTiles32(const CImageTile<CImage32, 128>& source);
    bool InitializeFromTiles64(const CImageTile<CImage64, 128>& source);
    bool InitializeFromImage1(const CImage1& source);
    bool InitializeFromImage8(const CImage8& source);
    bool InitializeFromImage32(const CImage32& source);
    void SetHighDepth(int32_t value) { highDepth = value; }
    // 16- and 64-bit first layers make a high-depth document.
    void SetHighDepthFromKind(int32_t kind) { highDepth = (kind == 5 || kind == 3) ? 1 : 0; }
    bool IsHighDepth() const { return highDepth == 1; }
    bool IsStandardDepth() const { return highDepth == 0; }
    // The navigator image of w x h and the reduced image at the largest power-of-two fraction of
    // the canvas the navigator still holds. False, nothing changed, for a side below 1.
    bool SetNaviSize(int w, int h);
    // Settings, depth, canvas size, one empty layer per layer of other and as many selections
    // (at most kDocumentMaxSelections), the last current.
    bool CopyStructureFrom(const CMangaEngine& other);
    // A whole copy of other: layers (ids renumbered from 1), selections, overlay images, active
    // layer. False when a size or tile cannot be had (the copy is then incomplete).
    bool CopyDocumentFrom(const CMangaEngine& other);
    // Bytes of the canvas caches; with each layer's images and the selections; with each
    // layer's backups and chains too.
    uint64_t GetCacheMemorySize() const;
    uint64_t GetMemorySize() const;
    uint64_t GetTotalMemorySize() const;

    // Canvas geometry. Each changes the canvas, every layer (pixels, offsets, masks), every
    // selection, the guides, the stored rulers and liveRuler together, and keeps the active
    // layer and panel selection. liveRuler is the ruler of the window the change is made in;
    // null for a document no window works in. `working` is set while they run. False, with the
    // document as it was, when memory cannot be had or an argument is refused.

    // Resamples every layer and selection to w x h (sides clamped to 1 .. kDocumentMaxSide);
    // nearest takes the layers' and masks' nearest pixels instead of averaging areas. saved: a
    // whole capture of this document taken just before (the history step of the resize), which
    // lets each 32-bit layer hand its old tiles to the layers after it instead of every new
    // image asking the pool; a failure then writes the lent tiles back from it. unrestored, when
    // given, tells whether such a failure could not write them all back (the layers it missed are
    // left at their fills, their pixels only in saved).
    bool ResizeImage(int w, int h, TProgressFunc progress, CMangaSnapState* liveRuler,
                     bool nearest = false, const CLayerPixelsCapture* saved = nullptr,
                     bool* unrestored = nullptr);
    // The canvas becomes w x h placed by anchor 0..8 (rows top, middle, bottom; columns left,
    // centre, right); crop drops what falls outside, otherwise layers keep it off-canvas.
    bool ResizeCanvas(int w, int h, int anchor, bool crop, TProgressFunc progress,
                      CMangaSnapState* liveRuler);
    // Whether a raster layer is offset or its image differs from the canvas in size.
    bool HasLayersOutsideCanvas() const;
    // Where a w x h canvas placed by anchor starts on the current one; an unknown anchor is 0.
    void GetAnchorOffset(int w, int h, int anchor, int& x, int& y) const;
    // The canvas becomes rect, given in the current canvas's coordinates.
    bool CropCanvas(const TRect& rect, bool crop, TProgressFunc progress,
                    CMangaSnapState* liveRuler);
    // kind: 0 quarter turn clockwise, 1 counter-clockwise, 2 mirror left-right, 3 mirror
    // top-bottom, 4 half turn; other kinds are refused.
    bool RotateFlipCanvas(int kind, TProgressFunc progress, CMangaSnapState* liveRuler);
    bool RotateCanvasRight(TProgressFunc progress, CMangaSnapState* liveRuler) {
        return RotateFlipCanvas(0, progress, liveRuler);
    }
    bool RotateCanvasLeft(TProgressFunc progress, CMangaSnapState* liveRuler) {
        return RotateFlipCanvas(1, progress, liveRuler);
    }
    bool FlipCanvasHorizontal(TProgressFunc progress, CMangaSnapState* liveRuler) {
        return RotateFlipCanvas(2, progress, liveRuler);
    }
    bool FlipCanvasVertical(TProgressFunc progress, CMangaSnapState* liveRuler) {
        return RotateFlipCanvas(3, progress, liveRuler);
    }
    bool RotateCanvas180(TProgressFunc progress, CMangaSnapState* liveRuler) {
        return RotateFlipCanvas(4, progress, liveRuler);
    }
    // One layer's own move: raster, text and vector layers move their edit target.
    struct TLayerOffset {
        int32_t index = 0;
        int32_t dx = 0;
        int32_t dy = 0;
    };
    // Moves each listed layer by (dx, dy), or back with negate; then re-takes the backups.
    // False, with every layer where it was, when a move cannot be had.
    bool OffsetLayers(const std::vector<TLayerOffset>& moves, bool negate);
    // Largest displacement, in whole pixels + 1, of the liquify field (16.16 x in the low and y in
    // the high 32 bits) over the allocated tiles meeting rect widened to whole tiles; 1 and 1
    // when none.
    static void GetMaxDisplacement(const CImageTile<CImage64, 128>& field, const TRect& rect,
                                   int& maxX, int& maxY);
    // Tests: the canvas geometry refuses, as when memory runs out, once this many layers and
    // selections have been prepared (negative: never).
    int32_t failCanvasAfter = -1;
    // (end of reset, sizing, copies and canvas geometry)

private:
    void Construct();
    void CreateSubObjects();
    void FreeRowCache();
};

}  // namespace neet
