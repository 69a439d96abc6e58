// Copying layers (one, a folder with its contents, the panel selection) and removing them (one
// with its folder contents, the panel selection, the active layer's mask). Copies take ids past
// the document's highest, so they never collide; every operation checks the room and its
// arguments first, and a copy that fails half-way is taken back, so a refused call leaves the
// list, the ids and the panel flags as they were.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The panel flags and the current index, to put back after a copy is taken back.
struct TPanelSnapshot {
    std::vector<uint8_t> flags;
    int32_t current = -1;
};

TPanelSnapshot TakeSnapshot(const CMangaObjectList& list) {
    TPanelSnapshot s;
    for (int32_t i = 0; i < list.GetCount(); ++i) s.flags.push_back(list.IsSelected(i) ? 1 : 0);
    s.current = list.GetCurrent();
    return s;
}

// Removes the entries [first, last] that an operation inserted and restores the snapshot taken
// before the inserts.
void TakeBackInserted(CMangaObjectList& list, int first, int last, const TPanelSnapshot& s) {
    for (int i = last; i >= first; --i) list.RemoveAt(i);
    if (list.GetCount() != static_cast<int32_t>(s.flags.size())) return;
    for (int32_t i = 0; i < list.GetCount(); ++i) list.SetSelected(i, s.flags[size_t(i)] != 0);
    list.SetCurrent(s.current);
    list.FixSelection();
}

// Layers whose folder is gone (or never was) go to the top level.
void LiftOrphans(CMangaEngine& doc) {
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        CMangaLayer* l = doc.GetLayer(i);
        if (l->GetParentId() != -1 && !doc.GetLayerById(l->GetParentId())) l->SetParentId(-1);
    }
}

bool HasRoom(const CMangaObjectList& list, size_t n) {
    return size_t(list.GetCount()) + n <= size_t(kDocumentMaxLayers);
}

// Inserts a copy of source at index; null, nothing left behind, when the copy fails.
CMangaLayer* InsertCopyAt(CMangaEngine& doc, int index, const CMangaLayer& source) {
    CMangaLayer* layer = doc.layers.InsertNewLayerAt(index);
    if (!layer) return nullptr;
    doc.layers.ClearSelection();
    doc.layers.FixSelection();
    if (!layer->CopyFrom(source, &doc)) {
        doc.layers.RemoveAt(index);
        return nullptr;
    }
    layer->SetChanged(1);
    return layer;
}

}  // namespace

CMangaLayer* CMangaEngine::DuplicateActiveLayer(int* index) {
    const int active = layers.GetCurrent();
    CMangaLayer* source = GetLayer(active);
    if (!source) return nullptr;
    if (source->IsFolder()) {
        int first = active, last = active;
        if (GetFolderBlock(active, first, last) && first < active) {
            std::vector<CMangaLayer*> block;
            for (int i = first; i <= active; ++i) block.push_back(GetLayer(i));
            InsertCopies(block, active);
            return nullptr;
        }
    }
    const int64_t id = int64_t(GetMaxLayerId()) + 1;
    if (id > INT32_MAX || !HasRoom(layers, 1)) return nullptr;
    const TPanelSnapshot before = TakeSnapshot(layers);
    const int at = active + 1;
    CMangaLayer* copy = InsertCopyAt(*this, at, *source);
    if (!copy) {
        TakeBackInserted(layers, at, at - 1, before);
        return nullptr;
    }
    copy->SetId(int32_t(id));
    copy->SetName(source->GetName());
    copy->UpdateThumbnail();
    if (index) *index = at;
    SetActiveLayer(at);
    return copy;
}

int CMangaEngine::InsertCopies(const std::vector<CMangaLayer*>& block, int folderIndex) {
    const int n = static_cast<int>(block.size());
    if (n == 0 || !GetLayer(folderIndex) || !HasRoom(layers, block.size())) return -1;
    int64_t minId = INT32_MAX;
    for (const CMangaLayer* l : block) {
        // Only layers of this document: their ids are what the new ids are measured against.
        bool found = false;
        for (int i = 0; l && i < layers.GetCount() && !found; ++i) found = GetLayer(i) == l;
        if (!found) return -1;
        minId = std::min<int64_t>(minId, l->GetId());
    }
    const int64_t shift = int64_t(GetMaxLayerId()) - minId + 1;
    for (const CMangaLayer* l : block)
        if (int64_t(l->GetId()) + shift > INT32_MAX ||
            (l->GetParentId() != -1 && int64_t(l->GetParentId()) + shift > INT32_MAX))
            return -1;

    const int32_t folderParent = block.back()->GetParentId();
    const TPanelSnapshot before = TakeSnapshot(layers);
    for (int i = 0; i < n; ++i) {
        const CMangaLayer& source = *block[size_t(i)];
        CMangaLayer* copy = InsertCopyAt(*this, folderIndex + i + 1, source);
        if (!copy) {
            TakeBackInserted(layers, folderIndex + 1, folderIndex + i, before);
            return -1;
        }
        copy->SetId(int32_t(source.GetId() + shift));
        // The folder's copy stands beside its source, in the same parent; so does a layer whose
        // parent is not in the block (a damaged tree), which would otherwise name no layer.
        const int32_t p = source.GetParentId();
        bool inBlock = false;
        for (int k = 0; k < n && !inBlock; ++k) inBlock = block[size_t(k)]->GetId() == p;
        if (i < n - 1) copy->SetParentId(inBlock ? int32_t(p + shift) : folderParent);
    }
    SetActiveLayer(folderIndex + n);
    return folderIndex + 1;
}

bool CMangaEngine::DuplicateSelectedLayers() {
    const std::vector<int32_t> set = GetSelectedLayersExpanded();
    if (set.empty() || !HasRoom(layers, set.size())) return false;
    const int64_t base = int64_t(GetMaxLayerId()) + 1;
    if (base + int64_t(set.size()) - 1 > INT32_MAX) return false;
    std::vector<int32_t> ids;
    for (int32_t i : set) ids.push_back(GetLayer(i)->GetId());
    const int top = set.back();
    const int32_t topParent = GetLayer(top)->GetParentId();

    const TPanelSnapshot before = TakeSnapshot(layers);
    for (size_t k = 0; k < ids.size(); ++k) {
        const CMangaLayer* source = GetLayerById(ids[k]);
        CMangaLayer* copy = source ? InsertCopyAt(*this, top + int(k) + 1, *source) : nullptr;
        if (!copy) {
            TakeBackInserted(layers, top + 1, top + int(k), before);
            return false;
        }
        copy->SetId(int32_t(base + int64_t(k)));
        int32_t parent = topParent;
        for (size_t m = 0; m < ids.size(); ++m)
            if (source->GetParentId() == ids[m]) parent = int32_t(base + int64_t(m));
        copy->SetParentId(parent);
    }
    // The last copy made is current and becomes the active layer.
    SetActiveLayer(layers.GetCurrent());
    return true;
}

bool CMangaEngine::DeleteLayer(int index) {
    if (!GetLayer(index)) return false;
    int first = index, last = index;
    if (!GetFolderBlock(index, first, last)) first = last = index;
    for (int i = last; i >= first; --i) layers.RemoveAt(i);
    // Contents of a damaged tree that stood apart from their folder's block stay, at the top.
    LiftOrphans(*this);
    SetActiveLayer(layers.GetCurrent());
    return true;
}

bool CMangaEngine::DeleteSelectedLayers() {
    return RemoveSelectedLayers(false);
}

bool CMangaEngine::RemoveSelectedLayers(bool force) {
    const std::vector<int32_t> set = GetSelectedLayersExpanded();
    if (set.empty()) return false;
    if (!force && set.size() >= size_t(layers.GetCount())) return false;
    for (size_t k = set.size(); k-- > 0;) layers.RemoveAt(set[k]);
    if (layers.GetCount() == 0) return true;
    LiftOrphans(*this);
    SetActiveLayer(layers.GetCurrent());
    return true;
}

bool CMangaEngine::RemoveActiveMask() {
    CMangaLayer* layer = layers.GetCurrentItem();
    if (!layer || !layer->HasMask()) return false;
    layer->RemoveMask();
    layer->OnUpdate();
    UpdateAll(layers.GetCurrent());
    PropagateActiveId();
    return true;
}

bool CMangaEngine::CopySelectedLayersFrom(const CMangaEngine& other) {
    if (&other == this) return false;
    CopyDocumentSettings(other);
    if (!Reset(other.width, other.height)) return false;
    const CMangaSelection* selection = other.GetSelection(0);
    const bool cut = selection && selection->IsSelected();
    bool ok = true;
    for (int32_t i : other.GetSelectedLayersExpanded()) {
        CMangaLayer* layer = layers.AppendNewLayer(nullptr);
        if (!layer) {
            ok = false;
            break;
        }
        if (!layer->CopyFrom(*other.GetLayer(i), this)) ok = false;
        if (cut) layer->ClipToSelection(selection->mask);
    }
    if (layers.GetCount() == 0) return Initialize(other.width, other.height, kLayer32bpp) && ok;
    // A layer copied without its folder goes to the top level.
    LiftOrphans(*this);
    DeleteAllSelections();
    if (!AddSelect(width, height)) ok = false;
    if (cut) {
        const TRect bounds = selection->mask.GetContentBounds();
        // The copy is a document of its own: no window's ruler moves with its crop.
        if (bounds.w > 0 && bounds.h > 0 && !CropCanvas(bounds, true, nullptr, nullptr)) ok = false;
    }
    SetActiveLayer(layers.GetCount() - 1);
    return ok;
}

}  // namespace neet
