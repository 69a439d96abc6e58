// The canvas view of one document window: its transform, the work, display, overlay and screen
// images, the tile renderer and caches it owns, the mappings between view and document pixels,
// the scroll-bar coupling, invalidation, the update pipeline and the pending-repaint list that
// the canvas drains. It is the document's view as well, so commands and the history redraw it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "base/geometry/symmetry.h"
#include "canvas/view/view_param.h"
#include "engine/document/document_view.h"
#include "image/plain/image.h"
#include "image/qt/screen_image.h"
#include "image/spans/paint.h"

namespace neet {

class CBrushEngine;
class CBrushInfo;
class CImageFilter;
class CMangaEngine;
class CMangaLayer;
class CMangaToolState;
class CToolOptions;
class CMangaViewLayerCache;
class CMangaViewPainter;
class CMangaViewRenderer;
class CMangaViewTileCache;
class CTransform;
class CTransformFootprint;
class CMangaSettings;
struct CMangaSnapState;

// The options of one view update.
struct TViewUpdateOptions {
    bool interactive = false;  // the view itself is being turned or dragged
    bool noSmoothing = false;
    bool smoothing = true;
    bool overlays = true;
    int64_t timeBudgetMs = 0;  // serial tile rendering stops after this long; 0 never
    bool resizeWork = true;    // a full update first sizes and clears the work image
    bool curveRuler = true;
    bool penStrokes = false;
    int32_t penHoverStroke = -1;
    bool queueRepaint = true;  // the presented rectangle joins the pending list
    bool renderTiles = true;   // false: RenderTilesWithin already drew the tiles of the update
};

// What the overlays mark on a pen layer between updates, kept by the view so that every redraw
// of any part of it draws the same: the centre lines of every stroke, and the stroke under the
// pointer. Both belong to the layer with the id; while another layer is current neither shows.
struct TPenOverlayMarks {
    int32_t layerId = -1;
    bool strokeLines = false;
    int32_t hoverStroke = -1;  // -1 none
};

// A scroll bar the view is coupled with; the window's widget adapts its own bar to this.
class CViewScrollBar {
public:
    virtual ~CViewScrollBar() = default;
    virtual int GetMaximum() const = 0;
    virtual int GetValue() const = 0;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPageStep(int step) = 0;
    virtual void SetValue(int value) = 0;
};

// The document-side notifications reach the tile caches through the overridden invalidation
// calls, and the shape parameters are read from this view's transform.
class CMangaView : public CMangaDocumentView {
public:
    // Views are held to this many pixels on a side.
    static constexpr int kMaxViewSide = 16384;

    explicit CMangaView(CMangaEngine* document);
    ~CMangaView() override;
    CMangaView(const CMangaView&) = delete;
    CMangaView& operator=(const CMangaView&) = delete;

    // --- Accessors -----------------------------------------------------------------------------
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    CImageViewWin32* GetScreenImage() { return screen.get(); }
    CImageViewWin32* GetScreenCopy() { return screenCopy.get(); }
    // Whoever draws on the overlay image directly may draw anywhere: all of it is presented
    // with its overlays from then on.
    CImage32* GetOverlayImage() {
        MarkOverlayDrawn(TRect(0, 0, overlay->width, overlay->height));
        return overlay.get();
    }
    CImage32* GetDisplayImage() { return display.get(); }
    // Up to date: tiles composed straight into the display are copied back first.
    CImage32* GetWorkImage() {
        CatchUpWork();
        return work.get();
    }
    CMangaViewParam* GetParam() { return param.get(); }
    const CMangaViewParam* GetParam() const { return param.get(); }
    CMangaViewRenderer* GetRenderer() { return renderer.get(); }
    CMangaViewTileCache* GetTileCache() { return tileCache.get(); }
    CMangaViewLayerCache* GetLayerCache() { return layerCache.get(); }
    CTransform* GetTransform() { return transform.get(); }
    CMangaViewPainter* GetPainter() { return painter.get(); }
    void SetScrollBars(CViewScrollBar* horizontal, CViewScrollBar* vertical) {
        hScrollBar = horizontal;
        vScrollBar = vertical;
    }
    void SetCurrentBrush(CBrushInfo* brush) { currentBrush = brush; }
    CBrushInfo* GetCurrentBrush() const { return currentBrush; }
    void SetPointerInside(bool inside) {
        pointerInside = inside;
        pointerRect.Clear();
    }
    bool IsPointerInside() const { return pointerInside; }
    // The application's settings the view draws by: its link, or the defaults without one.
    const CMangaSettings& Settings() const;

    // Screen, its copy, display and overlay images and the tile cache take the size; the work
    // image waits for the next full update. False, nothing changed, for a side below 1 or above
    // kMaxViewSide.
    bool SetSize(int w, int h);

    // --- Mappings (view pixels <-> document pixels) ---------------------------------------------
    void ScreenToDocument(double sx, double sy, double& dx, double& dy) const;
    void DocumentToScreen(double dx, double dy, double& sx, double& sy) const;
    void GetCenterInDocument(double& x, double& y) const;
    void GetViewCentre(double& x, double& y) const override { GetCenterInDocument(x, y); }
    void CenterOn(double x, double y);
    void CenterDocument() override;
    // Scrolls so that the document point shows at the view point.
    void PlaceDocumentPoint(double x, double y, int vx, int vy);
    TRect GetVisibleDocumentRect() const;
    void SnapScreenAngle(double& x0, double& y0, double& x1, double& y1) const;
    void SnapScreenAngleInt(bool skip, int x0, int y0, int& x1, int& y1) const;
    void SnapScreenAngleIf(bool flag, double& x0, double& y0, double& x1, double& y1) const;
    void ScalePointFromRectOrigin(double x, double y, double s, const TRect& r, double& ox,
                                  double& oy) const;
    TViewFrame Frame() const;
    // The frame of the rotated forms: the screen image's size.
    TViewFrame ScreenFrame() const;

    // --- Scroll bars ---------------------------------------------------------------------------
    void UpdateScrollRange();
    void SyncScrollBars();
    void OnScrollBarsMoved();

    // --- Invalidation (document pixels) ----------------------------------------------------------
    void InvalidateDocumentRect(int x, int y, int w, int h) {
        InvalidateDocumentRect(TRect(x, y, w, h));
    }
    void InvalidateDocumentRect(const TRect& r) override;
    void InvalidateRect(const TRect& r) { InvalidateDocumentRect(r); }
    void InvalidateComposite(int x, int y, int w, int h);
    void InvalidateCache() override;

    // --- The document side ----------------------------------------------------------------------
    // The transform's angle, zoom and horizontal mirror; setting them goes through the transform.
    TViewShapeParam GetShapeParam() const override;
    void SetShapeParam(const TViewShapeParam& p) override;

    // --- Update requests -----------------------------------------------------------------------
    void Update(const TViewUpdateOptions& options);
    void UpdateAll() override;
    void UpdateInteractive();
    // One step of a transform drag: the part of the document whose preview, box or handles the
    // step changed is drawn again and presented, the rest of the view stays as it is. Without a
    // floating transform, a full update.
    void UpdateTransformStep(const TViewUpdateOptions& options);
    void RebuildAll();
    void RebuildWithDraftFilter();
    void Refresh() { RebuildWithDraftFilter(); }
    // Progressive redraw of filter previews while the settings allow it; true when it rendered
    // some dirty tile.
    bool RedrawPreview(bool keep);
    // Tiles the current picture still lacks: dirty ones and visible ones with no slot (a
    // cleared cache drawn within a budget leaves those).
    int CountTilesLeft() const;
    // A filter preview's job for a layer of the layer cache: the visible area in the cache's
    // level pixels of the layer's edit target, the target's offset at that level, and the
    // selection's level mask when the selection holds part of the canvas (else none).
    void GetLayerDrawInfo(const CMangaLayer* layer, CImageFilter& job);
    // The pipeline for a document rectangle; all four 0 is the whole document.
    void UpdateRect(int x, int y, int w, int h, const TViewUpdateOptions& options);
    // The stale parts of the view tiles under many small document rectangles drawn in one round
    // of the pool, each tile's parts in turn on one worker; updates of the rectangles with
    // renderTiles off then only compose them. False, nothing drawn, where the tiles must be
    // drawn by each update (a filter preview's cache, more tiles than the cache holds at once).
    bool RenderTilesWithin(const std::vector<TRect>& rects);
    void RenderRectDefault(const TRect& r) { UpdateRect(r.x, r.y, r.w, r.h, TViewUpdateOptions()); }
    void RenderRect(const TRect& r, const TViewUpdateOptions& options) {
        UpdateRect(r.x, r.y, r.w, r.h, options);
    }
    void UpdateFull();
    void RedrawOverlays();
    // The overlays cleared and drawn again within the view rectangle, which is then presented.
    void RedrawOverlayArea(const TRect& area);
    // The pointer marks of the rulers moved: only the two strips are redrawn and presented.
    void RefreshRulers();
    void DrawOverlayFull() { DrawOverlayFullWith(TViewUpdateOptions()); }
    void DrawOverlayFullWith(const TViewUpdateOptions& options);
    // Clears the rectangle of the overlay image and draws the view-space overlays there.
    void DrawOverlays(const TRect& rect, const TViewUpdateOptions& options);
    // The bounds of the part of a view rectangle where the overlay image may hold drawn pixels;
    // null where it is known to be clear, so that nothing there is cleared or blended.
    TRect OverlayInkWithin(const TRect& r) const;
    // The box, edge handles or mesh of a transform in progress.
    void DrawTransformBox();
    // The symmetry the overlays show strokes with: the tools' own, with the move and operation
    // tools included on a pen layer; the default one without a current layer.
    TSymmetry OverlaySymmetry(const CMangaLayer* layer) const;
    // The view pixels the pen marks of one stroke of the current layer can cover, and those of
    // all its strokes; null when the current layer is no pen layer.
    TRect PenStrokeOverlayArea(int index) const;
    TRect PenStrokesOverlayArea() const;
    // The view pixels of the current pen layer's tiles still waiting for their redraw; null
    // when none waits.
    TRect PenPendingOverlayArea() const;
    // Outlines of the allocated tiles of a raster layer's image, or of its backup image.
    void DrawLayerTileRects(const CMangaLayer& layer, bool backup);
    // The Help menu's debug displays within area, each under its switch (view_debug.cpp).
    void DrawDebugOverlays(const TRect& area, const CMangaLayer* layer);
    // Every 128-pixel cell of a raster layer outlined, with its tile's change counter on a label.
    void DrawLayerTileEditCounts(const TRect& area, const CMangaLayer& layer);

    // --- Pipeline steps ------------------------------------------------------------------------
    void ChooseRenderScale(double mipScale, double remainder, double zoomValue);
    void GetWorkImageSize(int w, int h, double residual, int& outWidth, int& outHeight) const;
    void ResizeWorkImage(double residual);
    void CollectVisibleTiles(int x, int y, int w, int h, double m, double mag, double r);
    // Renders the stale visible tiles; area is the document rectangle being updated.
    void FillTiles(const TViewUpdateOptions& options, double m, int level, const TRect& area);
    void ComposeTiles(int x, int y, int w, int h, bool full, double m, double mag,
                      const TViewUpdateOptions& options);
    TRect DocumentRectToScreenRect(int x, int y, int w, int h) const;
    bool UseSmoothing(double r, double t, const TViewUpdateOptions& options) const;
    void Present(const TRect& rect, const TViewUpdateOptions& options);

    // --- Pending repaints ----------------------------------------------------------------------
    // Marks a rectangle of an image for repaint (locked while the canvas thread is on).
    void AddPending(const CImage32* image, int x, int y, int w, int h);
    void AddPendingImage(const CImage32* image);
    void InvalidateScreen() { AddPendingImage(screen.get()); }
    // The consumer's drain: under the mutex, hands every entry over and empties the list.
    void TakePending(CDirtyImageList& out);
    // Entries waiting (under the mutex).
    int CountPending();
    std::mutex& PendingMutex() { return pendingMutex; }
    // Held while the screen image or its copy is written (presenting, sprites, the saved copy)
    // and by the window while it paints from them: the canvas thread presents while the window
    // paints, and a frame must never reach the window half drawn.
    std::mutex& ScreenMutex() { return screenMutex; }

    // --- Other operations ----------------------------------------------------------------------
    void SaveScreenCopy();
    void DrawSprite(int x, int y, const CImage32& image);
    int64_t GetMemorySize() const;
    // Vector shapes have no rasteriser yet; a vector layer contributes nothing.
    void RefreshVectorLayers(int n) {}
    void RefreshAllVectorLayers() { RefreshVectorLayers(-1); }

    // --- State ---------------------------------------------------------------------------------
    double renderScale = 1.0;
    double residualScale = 1.0;
    int workOriginX = 0;
    int workOriginY = 0;
    TRect highlightRect;
    TPenOverlayMarks penMarks;
    // The accepted input points of the last brush stroke (document pixels), and the stroke
    // engine whose placed dabs the fragment display marks; both are the canvas thread's.
    std::vector<TPoint2> lastStroke;
    const CBrushEngine* strokeEngine = nullptr;
    // The application's tool state, which the overlays follow (symmetry rulers, operation
    // handles, the grid and snap ruler shown while painting); null draws none of those. The
    // canvas controller sets it.
    const CMangaToolState* toolState = nullptr;
    // The tool options whose symmetry centre the symmetry ruler marks; null marks none. The
    // canvas controller sets it.
    const CToolOptions* toolOptions = nullptr;
    // The live snap ruler the overlays draw (and whose vanishing point they settle); null draws
    // none. The canvas controller sets it.
    CMangaSnapState* snapState = nullptr;
    // The settings the view draws by (grid, rulers, checkerboard, zoom steps); null draws by
    // the defaults. The canvas controller sets it.
    const CMangaSettings* settings = nullptr;

private:
    // The display image with the overlays over it into a rectangle of the screen (inside it);
    // the caller holds the screen mutex.
    void ComposeScreen(const TRect& r);
    // UpdateRect presenting the screen rectangle alsoPresent as well (its overlays drawn again),
    // also when the document rectangle is empty.
    void UpdateRectPresenting(int x, int y, int w, int h, const TViewUpdateOptions& options,
                              const TRect& alsoPresent);
    // A partial update's document rectangle clipped to the document and, at a reduced level,
    // grown to whole level pixels; false when nothing of it is left.
    bool ClipUpdateRect(int& x, int& y, int& w, int& h, int level) const;
    // Whether a partial update composes its tiles straight into the display image: unturned,
    // unscaled and unmirrored at a zoom of whole tile parts, where the work image would only
    // be copied there as it is. The work image then lags behind in workBehind.
    bool ComposesOnDisplay(bool full, double m, const TViewUpdateOptions& options) const;
    // Brings the work image up to the display where it lags, before anything reads it or the
    // display changes otherwise.
    void CatchUpWork();
    // The view pixels the overlays can draw on now: the ruler strips and the visible canvas
    // buttons, or the whole view when a source that may draw anywhere is on.
    void OverlayReach(const TViewUpdateOptions& options, const CMangaLayer* layer,
                      std::vector<TRect>& out) const;
    // The overlay image may hold drawn pixels within the rectangle from now on; within the
    // painter's draw area, or anywhere without one.
    void MarkOverlayDrawn(const TRect& r);
    void MarkPainterAreaDrawn();
    // Whether a debug display of the Help menu is on.
    bool DebugOverlaysShown() const;

    std::unique_ptr<CMangaViewParam> param;
    std::unique_ptr<CTransform> transform;
    std::unique_ptr<CMangaViewPainter> painter;
    std::unique_ptr<CMangaViewRenderer> renderer;
    std::unique_ptr<CMangaViewLayerCache> layerCache;
    std::unique_ptr<CMangaViewTileCache> tileCache;
    // What of the transform preview the view's tiles may show.
    std::unique_ptr<CTransformFootprint> footprint;
    CViewScrollBar* hScrollBar = nullptr;
    CViewScrollBar* vScrollBar = nullptr;
    CDirtyImageList pending;
    std::mutex pendingMutex;
    std::mutex screenMutex;
    CBrushInfo* currentBrush = nullptr;
    std::unique_ptr<CImageViewWin32> screen;
    std::unique_ptr<CImageViewWin32> screenCopy;
    std::unique_ptr<CImage32> work;
    std::unique_ptr<CImage32> display;
    std::unique_ptr<CImage32> overlay;
    int width = 1;
    int height = 1;
    bool pointerInside = true;
    TRect pointerRect;
    // Where the display holds tiles composed straight into it that the work image lacks.
    TRect workBehind;
    // Where the overlay image may hold drawn pixels, in a few rectangles that may overlap; it is
    // clear everywhere else, so nothing there is cleared again or blended onto the screen.
    // Changed under the screen mutex by the thread that draws the overlays.
    std::vector<TRect> overlayInk;
    std::vector<TRect> overlayReach;  // scratch
};

// The selection display's context: operation 61 in the highlight tint, or operation 4 in the
// select-pen colour, which wins when both are asked.
void SetSelectionTintContext(TPaintContext32& ctx, const CMangaSettings& settings, bool highlight,
                             bool selectPen);
// Not within 0.1 degree of a quarter turn (0 itself is on axis).
bool IsOffAxisAngle(double radians);
// Asks the system to back a large image's pixels with 2 MB pages where it can: the view's images
// are larger than the caches, and a stroke segment writes a few pixels on each of many rows of
// every one, so they share far fewer address translations. Only advice: pixels never change.
void AdviseLargePages(CImage32& image);

}  // namespace neet
