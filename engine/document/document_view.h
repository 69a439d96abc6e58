// The document's side of a view: what a command or the history tells after it changed a layer, a
// mask or the selection. The engine-side refresh (derived images, backups, change marks, content
// bounds) runs here; the canvas view derives from it and redraws, or a sink hears of it.
#pragma once

#include "base/geometry/rect.h"

namespace neet {

class CMangaEngine;
class CMangaLayer;
class CMangaSelection;
class CTransform;

// The canvas view's side of a change. With no sink installed the engine side still runs.
class CMangaViewSink {
public:
    virtual ~CMangaViewSink() = default;
    // Every cached view tile is stale.
    virtual void InvalidateCache() = 0;
    // The view's tiles over a document rectangle are stale.
    virtual void InvalidateDocumentRect(const TRect& rect) = 0;
    // Redraw the whole view.
    virtual void UpdateAll() = 0;
    // The canvas size changed: centre the document in the view.
    virtual void CenterDocument() = 0;
};

// How the canvas view shows the document; shape commands build their shapes turned by the angle.
struct TViewShapeParam {
    double angle = 0.0;  // radians, kept in [0, 2 pi]
    double zoom = 1.0;   // 1.0 shows 100 %
    double flip = 1.0;   // -1.0 mirrors horizontally
};

// The canvas view overrides the refresh calls and the shape parameters; without it (history
// tests, tools run headless) the engine side runs alone and the sink, when installed, hears of it.
class CMangaDocumentView {
public:
    explicit CMangaDocumentView(CMangaEngine* engine, CMangaViewSink* sink = nullptr)
        : engine(engine), sink(sink) {}
    virtual ~CMangaDocumentView() = default;
    CMangaDocumentView(const CMangaDocumentView&) = delete;
    CMangaDocumentView& operator=(const CMangaDocumentView&) = delete;

    CMangaEngine* GetEngine() const { return engine; }
    void SetSink(CMangaViewSink* s) { sink = s; }

    // The floating transform of the view: the canvas view owns one; a headless view has the one
    // attached to it, or none.
    virtual CTransform* GetTransform() { return attachedTransform; }
    void AttachTransform(CTransform* transform) { attachedTransform = transform; }

    // How the document is shown now.
    virtual TViewShapeParam GetShapeParam() const { return shape; }
    virtual void SetShapeParam(const TViewShapeParam& p) { shape = p; }

    // Every display tile of the composite cache dirty, and the view's cache emptied.
    virtual void InvalidateCache();
    // The rectangle only, in the composite cache and the view; an empty one does nothing.
    virtual void InvalidateDocumentRect(const TRect& rect);
    void InvalidateDocRect(const TRect& rect) { InvalidateDocumentRect(rect); }
    virtual void UpdateAll();
    virtual void CenterDocument();
    // The document point under the middle of the view; headless, the document's centre.
    virtual void GetViewCentre(double& x, double& y) const;

    // Layers (rectangles in layer coordinates). The whole-layer calls are false when a vector
    // layer's picture could not be drawn (it is then empty; the rest is still refreshed).
    bool OnLayerChanged(CMangaLayer* layer);
    void OnLayerRectChanged(CMangaLayer* layer, int x, int y, int w, int h);
    void OnLayerRectChanged(CMangaLayer* layer, const TRect& r) {
        OnLayerRectChanged(layer, r.x, r.y, r.w, r.h);
    }
    bool OnLayerReplaced(CMangaLayer* layer, bool retakeBackup);
    void OnLayerCleared(CMangaLayer* layer);
    // Masks (rectangles in mask coordinates); false, nothing done, when the layer has no mask.
    bool OnMaskChanged(CMangaLayer* layer);
    bool OnMaskRectChanged(CMangaLayer* layer, int x, int y, int w, int h);
    bool OnMaskRectChanged(CMangaLayer* layer, const TRect& r) {
        return OnMaskRectChanged(layer, r.x, r.y, r.w, r.h);
    }
    void OnMaskCleared(CMangaLayer* layer);
    // The selection; these do not mark the document modified.
    void OnSelectionChanged(CMangaSelection* selection);
    void OnSelectionRectChanged(CMangaSelection* selection, int x, int y, int w, int h);
    void OnSelectionRectChanged(CMangaSelection* selection, const TRect& r) {
        OnSelectionRectChanged(selection, r.x, r.y, r.w, r.h);
    }
    void OnSelectionCleared(CMangaSelection* selection);
    void OnSelectionFilled(CMangaSelection* selection);
    void OnSelectionReplaced(CMangaSelection* selection, const TRect& rect);

protected:
    CMangaEngine* engine = nullptr;

private:
    // Modified, changed marks up the tree, and (withBounds) the document's content bounds.
    void MarkLayerChanged(CMangaLayer* layer, bool withBounds);

    CMangaViewSink* sink = nullptr;
    TViewShapeParam shape;
    CTransform* attachedTransform = nullptr;
};

}  // namespace neet
