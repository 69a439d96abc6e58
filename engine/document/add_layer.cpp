// New entries of the layer list: one adder per layer kind, the background layer of an export, a
// layer from given images, a copy of a layer, ids of pasted layers, shapes of vector layers, the
// active layer's mask, selection slots, the panel selection after a paste and folder dissolving.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <set>
#include <string>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kTextLayer = 0;
constexpr int kTextFolder = 2;
constexpr int kTextFrame = 3;
constexpr int kTextMask = 4;
constexpr int kTextStencil = 5;
constexpr int kMaxShapes = 1024;

// The next free id: the highest + 1, or, when the highest is already the int32 limit (a damaged
// file), the smallest positive id no layer holds. skip is the layer being numbered.
int32_t NextFreeId(const CMangaEngine& doc, const CMangaLayer* skip) {
    int32_t highest = 0;
    std::set<int32_t> used;
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        const CMangaLayer* l = doc.GetLayer(i);
        if (l == skip) continue;
        highest = std::max(highest, l->GetId());
        used.insert(l->GetId());
    }
    if (highest < INT32_MAX) return highest + 1;
    int32_t id = 1;
    while (used.count(id)) ++id;
    return id;
}

// Removes a layer just inserted at `at` and puts the panel back as it was before.
void TakeBack(CMangaObjectList& list, int at, const CMangaObjectList::TSelectionState& state) {
    list.RemoveAt(at);
    list.RestoreSelection(state);
}

struct TAddRequest {
    int32_t kind = kLayer32bpp;
    std::wstring name;
    bool relative = false;
    bool below = false;
};

// The steps every adder shares: place, insert, size, number, name and parent. Null, with the
// list and panel as they were, when the list is full or the layer cannot be sized.
CMangaLayer* AddCommon(CMangaEngine& doc, const TAddRequest& request, int* outIndex) {
    CMangaObjectList& list = doc.layers;
    if (list.GetCount() >= kDocumentMaxLayers) return nullptr;
    const bool isFolder = request.kind == kLayerFolder;
    bool inFolder = false;
    bool atActive = request.below;
    int insertIndex = 0;
    CMangaLayer* parent =
        doc.GetInsertParent(inFolder, atActive, isFolder, request.relative, insertIndex);
    const int active = list.GetCurrent();
    if (!request.relative && active >= 0) {
        // A top-level layer must not land inside the block of a folder holding the active layer.
        const int top = doc.GetTopLevelIndex(active);
        if (top >= 0) insertIndex = top + 1;
    } else if (request.relative && request.below && parent != doc.GetLayer(active)) {
        // Below a folder means below its whole block, not among its contents.
        int first = 0, last = 0;
        if (doc.GetFolderBlock(active, first, last)) insertIndex = first;
    }
    const int32_t parentId = parent ? parent->GetId() : -1;

    const CMangaObjectList::TSelectionState before = list.SaveSelection();
    CMangaLayer* layer = list.Insert(insertIndex);
    if (!layer) return nullptr;
    const int at = list.GetCurrent();
    // Adjustment layers hold no pixels: only their link and kind are set, never a size.
    const bool sized = request.kind != kLayerAdjust;
    if (sized ? !layer->Init(request.kind, doc.width, doc.height, &doc)
              : !layer->SetKind(request.kind)) {
        TakeBack(list, at, before);
        return nullptr;
    }
    if (!sized) layer->SetEngine(&doc);
    layer->SetId(NextFreeId(doc, layer));
    layer->SetName(request.name);
    layer->SetParentId(parentId);
    if (outIndex) *outIndex = at;
    return layer;
}

CMangaLayer* AddNamed(CMangaEngine& doc, int32_t kind, int textId, int* index, bool relative,
                      bool below) {
    TAddRequest request;
    request.kind = kind;
    request.name = doc.GenerateLayerName(CMangaEngine::LayerNameWord(textId));
    request.relative = relative;
    request.below = below;
    return AddCommon(doc, request, index);
}

}  // namespace

const wchar_t* CMangaEngine::LayerNameWord(int textId) {
    switch (textId) {
        case kTextLayer:
            return L"Layer";
        case kTextFolder:
            return L"Folder";
        case kTextFrame:
            return L"Frame";
        case kTextMask:
            return L"Mask";
        case kTextStencil:
            return L"Stencil";
        default:
            return L"";
    }
}

// --- One adder per kind ----------------------------------------------------------------------

CMangaLayer* CMangaEngine::AddLayer(int* index, bool relative, bool below) {
    return AddNamed(*this, kLayer32bpp, kTextLayer, index, relative, below);
}

CMangaLayer* CMangaEngine::Add64bppLayer(int* index, bool relative, bool below) {
    return AddNamed(*this, kLayer64bpp, kTextLayer, index, relative, below);
}

CMangaLayer* CMangaEngine::Add16bppLayer(int /*type*/, int* index, bool relative, bool below) {
    return AddNamed(*this, kLayer16bpp, kTextLayer, index, relative, below);
}

CMangaLayer* CMangaEngine::Add8bppLayer(int type, int* index, bool relative, bool below) {
    const int textId = type == 1 ? kTextMask : type == 2 ? kTextStencil : kTextLayer;
    CMangaLayer* layer = AddNamed(*this, kLayer8bpp, textId, index, relative, below);
    if (layer && (type == 1 || type == 2)) {
        layer->SetMasking(1);
        layer->SetMaskingType(type == 1 ? 0 : 1);
    }
    return layer;
}

CMangaLayer* CMangaEngine::Add1bppLayer(int* index, bool relative, bool below) {
    return AddNamed(*this, kLayer1bpp, kTextLayer, index, relative, below);
}

CMangaLayer* CMangaEngine::AddFolder(int* index, bool relative, bool below) {
    const CMangaLayer* active = layers.GetCurrentItem();
    // In animation mode a new frame goes beside the active frame, at the top level.
    const bool newFrame =
        anime && anime->enabled && active && active->IsFolder() && active->IsTopLevel();
    TAddRequest request;
    request.kind = kLayerFolder;
    request.relative = relative && !newFrame;
    request.below = below;
    if (!newFrame) request.name = GenerateLayerName(LayerNameWord(kTextFolder));
    CMangaLayer* layer = AddCommon(*this, request, index);
    if (!layer) return nullptr;
    layer->SetBlendMode(0);
    layer->SetHistogramStale(1);
    if (newFrame)
        layer->SetName(std::wstring(LayerNameWord(kTextFrame)) + L" " +
                       std::to_wstring(CountTopLevelLayers()));
    return layer;
}

CMangaLayer* CMangaEngine::AddVectorLayer(int* index, bool relative, bool below) {
    CMangaLayer* layer = AddNamed(*this, kLayerVector, kTextLayer, index, relative, below);
    // The navigator draws vector layers from the reduced image: refit it to the navigator.
    if (layer && naviImage) SetNaviSize(naviImage->width, naviImage->height);
    return layer;
}

CMangaLayer* CMangaEngine::AddTextLayer(int* index, bool relative, bool below) {
    return AddNamed(*this, kLayerText, kTextLayer, index, relative, below);
}

CMangaLayer* CMangaEngine::AddPenLayer(int* index, bool relative, bool below) {
    CMangaLayer* layer = AddNamed(*this, kLayerPen, kTextLayer, index, relative, below);
    if (layer) layer->SetHistogramStale(1);
    return layer;
}

CMangaLayer* CMangaEngine::AddAdjustLayer(int* index, bool relative, bool below) {
    TAddRequest request;
    request.kind = kLayerAdjust;  // and no name
    request.relative = relative;
    request.below = below;
    return AddCommon(*this, request, index);
}

// --- Other insertions ------------------------------------------------------------------------

CMangaLayer* CMangaEngine::AddBackgroundLayer(uint32_t color) {
    const CMangaObjectList::TSelectionState before = layers.SaveSelection();
    CMangaLayer* layer = layers.Insert(0);
    if (!layer) return nullptr;
    if (!layer->Init(kLayer1bpp, width, height, this)) {
        TakeBack(layers, 0, before);
        return nullptr;
    }
    layer->GetImage1().Clear(1);
    layer->SetId(NextFreeId(*this, layer));
    layer->SetColor(color);
    layer->SetName(L"BG");
    layer->OnUpdate();
    return layer;
}

CMangaLayer* CMangaEngine::AddLayerFromImages(int index, const CImage32* image32,
                                              const CImage8* image8, const CImage1* image1) {
    const CMangaObjectList::TSelectionState before = layers.SaveSelection();
    CMangaLayer* layer = layers.Insert(index);
    if (!layer) return nullptr;
    const int at = layers.GetCurrent();
    bool ok = true;
    bool sized = false;
    // In this order, so that the last image given decides the kind.
    if (image32) {
        ok = ok && layer->Init(kLayer32bpp, image32->width, image32->height, this) &&
             layer->GetImage32().SetFromImage(*image32);
        sized = true;
    }
    if (image8) {
        ok = ok && layer->Init(kLayer8bpp, image8->width, image8->height, this) &&
             layer->GetImage8().SetFromImage(*image8);
        sized = true;
    }
    if (image1) {
        ok = ok && layer->Init(kLayer1bpp, image1->width, image1->height, this) &&
             layer->GetImage1().SetFromImage(*image1);
        sized = true;
    }
    if (!sized) ok = layer->Init(kLayer32bpp, width, height, this);
    if (!ok) {
        TakeBack(layers, at, before);
        return nullptr;
    }
    layer->SetId(NextFreeId(*this, layer));
    layer->SetName(GenerateLayerName(LayerNameWord(kTextLayer)));
    layer->SetHistogramStale(1);
    layer->ClearThumbnails();
    layer->OnUpdate();
    return layer;
}

CMangaLayer* CMangaEngine::InsertLayerCopy(int index, const CMangaLayer* source) {
    if (!source) return nullptr;
    const CMangaObjectList::TSelectionState before = layers.SaveSelection();
    const int at = index < 0 || index >= kDocumentMaxLayers ? layers.GetCount() : index + 1;
    CMangaLayer* layer = layers.Insert(at);
    if (!layer) return nullptr;
    // The copy keeps the source's id; the caller numbers it when both stay in one document.
    if (!layer->CopyFrom(*source, this)) {
        TakeBack(layers, layers.GetCurrent(), before);
        return nullptr;
    }
    return layer;
}

void CMangaEngine::RemapPastedId(CMangaLayer* layer, const CMangaEngine* sourceDocument,
                                 const CMangaLayer* sourceLayer, int32_t baseId) {
    if (!layer || !sourceDocument || !sourceLayer) return;
    const int64_t oldId = layer->GetId();
    const int64_t newId = int64_t(baseId) + (oldId - sourceDocument->GetMinLayerId()) + 1;
    const int32_t oldParent = sourceLayer->GetParentId();
    const bool parentInSource = oldParent != -1 && sourceDocument->GetLayerById(oldParent);
    const int64_t newParent = parentInSource ? oldParent + (newId - oldId) : -1;
    // Ids past the int32 range (a damaged source) leave the copy as it was.
    if (newId < 0 || newId > INT32_MAX || newParent < -1 || newParent > INT32_MAX) return;
    layer->SetId(int32_t(newId));
    layer->SetParentId(int32_t(newParent));
}

CShapeObject* CMangaEngine::AddShape(CMangaLayer* layer, int index) {
    if (!layer || !layer->IsVector()) return nullptr;
    CMangaLayerVector& list = layer->GetVectorList();
    if (list.GetCount() >= kMaxShapes) return nullptr;
    CShapeObject* shape = list.InsertObject(index);
    if (shape) shape->SetOwner(this);
    return shape;
}

void CMangaEngine::AddMaskToActive() {
    CMangaLayer* layer = layers.GetCurrentItem();
    if (layer && !layer->HasMask()) layer->AddMask();
}

CMangaLayer* CMangaEngine::SetClippedIf(CMangaLayer* layer, bool flag) {
    if (layer && flag) layer->SetClipping(1);
    return layer;
}

bool CMangaEngine::AddSelect(int w, int h) {
    if (selectionCount < 0 || selectionCount >= kDocumentMaxSelections) return false;
    CMangaSelection* selection = new (std::nothrow) CMangaSelection();
    if (!selection) return false;
    selection->engine = this;
    if (!selection->Resize(w, h)) {
        delete selection;
        return false;
    }
    selections[selectionCount] = selection;
    currentSelection = selectionCount;
    ++selectionCount;
    return true;
}

void CMangaEngine::SelectLayers(const std::vector<int32_t>& indices) {
    const int n = layers.GetCount();
    const int active = layers.GetCurrent();
    for (int32_t i : indices)
        if (i >= 0 && i < n && i != active) layers.SetSelected(i, true);
    layers.FixSelection();
}

bool CMangaEngine::CancelFolder(int index) {
    const int n = layers.GetCount();
    if (n == 0) return false;
    const int at = std::min(std::max(index, 0), n - 1);
    SetActiveLayer(at);
    const CMangaLayer* folder = layers.GetCurrentItem();
    if (!folder || !folder->IsFolder()) return false;
    const int32_t id = folder->GetId();
    const int32_t parentId = folder->GetParentId();
    // The contents keep their places: the folder's block lies inside its parent's block.
    for (int32_t i : GetSelectedLayersExpanded()) {
        CMangaLayer* layer = GetLayer(i);
        if (layer && layer->GetParentId() == id) layer->SetParentId(parentId);
    }
    layers.RemoveAt(at);
    layers.FixSelection();
    SetActiveLayer(std::min(at, layers.GetCount() - 1));
    return false;
}

}  // namespace neet
