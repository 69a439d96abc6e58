// The command frame: committing pending liquify, the filters' history and refresh entry points,
// and the fill through a coverage mask.
#include "engine/command/controller.h"
#include "engine/command/command_scopes_internal.h"

#include <algorithm>
#include <cstdint>

#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_fill_mask.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Uniform tiles inside r (layer coordinates) of the image of the layer's kind become fills.
void OptimizeLayerRect(CMangaLayer& layer, const TRect& r) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            layer.GetImage64().OptimizeRect(r);
            break;
        case kLayer32bpp:
        case kLayerPen:
            layer.GetImage32().OptimizeRect(r);
            break;
        case kLayer16bpp:
            layer.GetImage16().OptimizeRect(r);
            break;
        case kLayer8bpp:
            layer.GetImage8().OptimizeRect(r);
            break;
        case kLayer1bpp:
            layer.GetImage1().OptimizeRect(r);
            break;
        default:
            break;
    }
}

using FillMember = TRect (*)(uint32_t, CImageTile<CImage8, 128>*, CMangaEngine*, CFillHistory*,
                             std::string);

// The fill of the layer's edit target; null when it has none a fill can write.
FillMember PickFill(const CMangaLayer& layer) {
    if (layer.IsMaskActive()) return FillLayerByMask16;
    switch (layer.GetKind()) {
        case kLayer1bpp:
            return FillLayerByMask1;
        case kLayer8bpp:
            return FillLayerByMask8;
        case kLayer32bpp:
            return FillLayerByMask32;
        case kLayer64bpp:
            return FillLayerByMask64;
        default:
            return nullptr;
    }
}

}  // namespace

CMangaEngine* CMangaController::GetEngine() const {
    return view ? view->GetEngine() : nullptr;
}

const CToolOptions& CMangaController::GetToolOptions() const {
    static const CToolOptions defaults;
    return toolOptions ? *toolOptions : defaults;
}

// --- Pending liquify -----------------------------------------------------------------------------

void CMangaController::FinishLiquify() {
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    CWaitCursorScope cursor;
    CImageTile<CImage64, 128>* map = engine->liquifyMap.get();
    const TRect bounds = map ? map->GetContentBounds() : TRect();
    CMangaLayer* active = engine->GetLayers()->GetCurrentItem();
    if (bounds.IsEmpty() && (!active || active->GetBackupGrid().IsClean())) return;

    // Pixels moved from beyond the displaced area changed too.
    TRect grown = bounds;
    if (!bounds.IsEmpty()) {
        int reachX = 1, reachY = 1;
        CMangaEngine::GetMaxDisplacement(*map, bounds, reachX, reachY);
        grown.Inflate(reachX, reachY);
    }
    const std::vector<int32_t> touched = engine->GetLayersInRect(grown, true, false);
    if (undo) {
        // The step holds the map; one of the canvas size stands in when none was ever made.
        CImageTile<CImage64, 128>* recorded = map ? map : engine->GetLiquifyMap();
        // Without memory for the step the liquify still becomes permanent, unrecorded: keeping
        // it pending would let the next drag redraw over what later commands change.
        if (recorded) undo->PushLiquifyDone(engine, touched, *recorded, grown, "Liquify Done");
    }

    if (active) {
        const TRect local = OnImage(bounds, active->GetOffsetX(), active->GetOffsetY(),
                                    active->GetWidth(), active->GetHeight());
        if (!local.IsEmpty()) {
            OptimizeLayerRect(*active, local);
            engine->BackupActiveLayerRect(local.x, local.y, local.w, local.h);
        }
    }
    engine->ResetLiquify();
}

void CMangaController::CommitLiquifyIfPending(bool liquifyToolCurrent) {
    if (liquifyToolCurrent) return;
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    if (!liquifyUsed && !engine->liquifyPending && !engine->HasLayerBackupTiles()) return;
    FinishLiquify();
    liquifyUsed = false;
    engine->liquifyPending = false;
}

// --- Filter entry points -------------------------------------------------------------------------

TRect CMangaController::GetFilterRect() const {
    CMangaEngine* engine = GetEngine();
    if (!engine) return TRect();
    const CMangaLayer* layer = engine->GetLayers()->GetCurrentItem();
    if (!layer || !HasRectStepImage(*layer)) return TRect();
    const int w = layer->GetWidth(), h = layer->GetHeight();
    if (w <= 0 || h <= 0) return TRect();
    const CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    if (!selection || !selection->IsSelected()) return TRect(0, 0, w, h);
    return OnImage(selection->mask.GetTileBounds(), layer->GetOffsetX(), layer->GetOffsetY(), w, h);
}

bool CMangaController::SaveLayerUndo(const std::string& label) {
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return false;
    CMangaLayer* layer = engine->GetLayers()->GetCurrentItem();
    if (!layer) return false;
    // No rectangle step holds 16-bit pixels: the whole layer is kept, or undo would lose them.
    if (layer->Is16bpp()) return undo->PushLayer(layer, engine->GetLayers()->GetCurrent(), label);
    if (!HasRectStepImage(*layer)) return false;
    const TRect r = GetFilterRect();
    if (r.IsEmpty()) return false;
    return PushLayerRect(*undo, *layer, r, engine->GetLayers()->GetCurrent(), label);
}

void CMangaController::RefreshLayer() {
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    CMangaLayer* layer = engine->GetLayers()->GetCurrentItem();
    if (!layer) return;
    if (layer->Is16bpp()) {
        layer->Optimize();
        view->OnLayerChanged(layer);
        return;
    }
    if (!HasRectStepImage(*layer)) return;
    const TRect r = GetFilterRect();
    layer->Optimize();
    view->OnLayerRectChanged(layer, r);
}

bool CMangaController::SaveLayersUndo(const std::vector<int32_t>& indices,
                                      const std::string& label) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || indices.empty()) return false;
    const int count = engine->GetLayers()->GetCount();
    for (const int32_t i : indices)
        if (i < 0 || i >= count) return false;
    return undo->PushLayers(engine, indices, false, label);
}

void CMangaController::RefreshLayers(const std::vector<int32_t>& indices) {
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    for (const int32_t i : indices) {
        CMangaLayer* layer = engine->GetLayer(i);
        if (!layer) continue;
        layer->Optimize();
        if (layer->IsMaskActive())
            view->OnMaskChanged(layer);
        else
            view->OnLayerChanged(layer);
    }
}

// --- Fill through a coverage mask ------------------------------------------------------------

bool CMangaController::FillByMask(uint32_t colour, CImageTile<CImage8, 128>* mask,
                                  const std::string& label) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !mask) return false;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || engine->IsLockedInTree(index)) return false;
    const FillMember fill = PickFill(*layer);
    if (!fill) return false;

    CWaitCursorScope cursor;
    // The fill records its own step first; a null rectangle means nothing was recorded or
    // changed (refused input, an empty coverage, a step that could not be had).
    const TRect r = fill(colour, mask, engine, undo, label);
    if (r.IsEmpty()) return false;
    if (layer->IsMaskActive())
        view->OnMaskRectChanged(layer, r);
    else
        view->OnLayerRectChanged(layer, r);
    engine->SetModified();
    return true;
}

}  // namespace neet
