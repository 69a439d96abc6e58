// The yes/no tests with which menus, the layer panel, its drag and drop and the commands decide
// whether an operation on the layers is possible. None changes the document, except the hiding
// of every layer that is not a reference for the fill tools.
#include <vector>

#include "engine/document/document.h"
#include "engine/document/layer_tree_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/material/layer_overlay.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

bool MaskHasContent(const CMangaLayer& l) {
    return l.GetMask() && l.GetMask()->image.HasContent();
}

// The active layer's materials when it has a current item (the index names one of them).
const CMangaLayerOverlay* CurrentMaterials(const CMangaEngine& e, int& current) {
    // The index is written even when null is returned: -1 without a layer, else whatever
    // GetCurrent gave. Callers may use it as an item index only after a non-null result.
    const CMangaLayer* l = e.GetLayer(e.layers.GetCurrent());
    const CMangaLayerOverlay* m = l ? &l->GetOverlay() : nullptr;
    current = m ? m->GetCurrent() : -1;
    return m && current >= 0 && current < m->GetCount() ? m : nullptr;
}

}  // namespace

bool CMangaEngine::CanAddLayer() const {
    return layers.GetCount() < kDocumentMaxLayers;
}

// Several selected layers each count as one new layer. With exactly one selected, the active layer
// decides, and a folder with contents needs room for its contents as well.
bool CMangaEngine::CanDuplicate() const {
    const int n = layers.GetCount();
    const int m = layers.CountSelected();
    if (m != 1) return n + m <= kDocumentMaxLayers;
    const int a = layers.GetCurrent();
    int first = 0, last = 0;
    // Contents sit below their folder in the list: a folder at index 5 whose contents start at 2
    // needs 5 - 2 + 1 = 4 free places.
    if (!GetFolderContentRange(a, first, last)) return n < kDocumentMaxLayers;
    // The folder goes with its whole block.
    return n + (a - first + 1) <= kDocumentMaxLayers;
}

// A failed range lookup is what marks a folder as empty here. Without an active layer the answer
// is no.
bool CMangaEngine::IsSingleOrEmptyFolder() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    if (!l) return false;
    int first = 0, last = 0;
    return !l->IsFolder() || !GetFolderContentRange(layers.GetCurrent(), first, last);
}

// A clipping or masking layer directly above rules this out, because a layer put between would
// part it from the active one. Nothing above the active layer is fine.
bool CMangaEngine::CanAddTopLevelAboveActive() const {
    const int a = layers.GetCurrent();
    const CMangaLayer* l = GetLayer(a);
    if (!CanAddLayer() || !l || !l->IsTopLevel()) return false;
    const CMangaLayer* above = GetLayer(a + 1);
    return !above || !above->IsClippingOrMasking();
}

bool CMangaEngine::CanAddMask() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    return l && !l->HasMask() && !l->IsText();
}

bool CMangaEngine::ActiveHasMask() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    return l && l->HasMask();
}

// Only bitmap layers qualify, so a folder's mask reports false here even though ActiveHasMask
// reports it.
bool CMangaEngine::ActiveMaskEnabled() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    return l && l->IsBitmap() && l->GetMask() && l->GetMask()->IsEnabled();
}

// Tests the layer's own hidden and locked state, not that of its parents; IsLayerEditableInTree
// climbs the tree. An active mask makes a layer of another kind editable without either flag.
bool CMangaEngine::IsActiveEditable(bool allowFolder, bool allowVector) const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    if (!l || l->IsHiddenOrLocked()) return false;
    if (l->IsBitmapOrPen() || l->IsMaskActive()) return true;
    if (l->IsFolder() || l->IsVector()) return allowFolder || allowVector;
    return false;
}

// A folder passes only through its active mask, while bitmap and vector layers pass with or
// without one.
bool CMangaEngine::IsActiveFilterable() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    if (!l || l->IsHiddenOrLocked()) return false;
    return l->IsBitmap() || l->IsVector() || (l->IsFolder() && l->IsMaskActive());
}

// Vector layers are answered by the two tree queries. For the other kinds the parents are climbed,
// and one hidden or locked parent is enough to refuse.
bool CMangaEngine::IsLayerEditableInTree(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l) return false;
    if (l->IsVector()) return IsVisibleInTree(index) && !IsLockedInTree(index);
    if (l->IsFolder() && l->IsHiddenOrLocked()) return false;
    bool blocked = false;
    const tree_internal::TClimbEnd end =
        tree_internal::ClimbById(*this, index, [&](int, const CMangaLayer& parent) {
            // Overwritten at each parent, so the climb has to stop at the first blocked one;
            // otherwise an open parent further up would clear the result.
            blocked = parent.IsHiddenOrLocked();
            return !blocked;
        });
    // A parent cycle is no tree to edit in.
    return !blocked && end != tree_internal::TClimbEnd::kCycle;
}

// One unlocked selected layer with content is enough. Locks are taken through the tree, so a
// locked folder rules out the layers in it.
bool CMangaEngine::AnySelectedHasContent() const {
    const CMangaSelection* selection = GetSelection(currentSelection);
    const bool selectionEmpty = !selection || !selection->IsSelected();
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!layers.IsSelected(i) || IsLockedInTree(i)) continue;
        // Pen layers count only while no selection is active.
        if (l->IsPen() && !selectionEmpty) continue;
        if (HasContent(l)) return true;
    }
    return false;
}

// The lock query works by index, so the pointer is first looked up in the list; a layer that is
// not in this document is refused.
bool CMangaEngine::CanTransformLayer(const CMangaLayer* layer) const {
    if (!layer) return false;
    int index = -1;
    for (int i = 0; i < layers.GetCount(); ++i)
        if (layers.GetItem(i) == layer) index = i;
    if (index < 0 || !layer->GetVisible() || IsLockedInTree(index) || layer->IsText()) return false;
    // With the mask active its content decides, not the pixels: a painted layer whose active mask
    // is empty cannot be transformed.
    if (layer->IsBitmap())
        return layer->IsMaskActive() ? MaskHasContent(*layer) : layer->HasContent();
    if (layer->IsVector()) return !layer->GetVectorList().IsEmpty();
    if (layer->IsFolder()) return layer->IsMaskActive() && MaskHasContent(*layer);
    return false;
}

// With several layers selected, one transformable layer in the expanded selection makes the whole
// operation available; the others may still fail the test.
bool CMangaEngine::CanTransformSelected() const {
    if (layers.CountSelected() > 1) {
        for (int32_t i : GetSelectedLayersExpanded())
            if (CanTransformLayer(GetLayer(i))) return true;
        return false;
    }
    return CanTransformLayer(GetLayer(layers.GetCurrent()));
}

bool CMangaEngine::HasSelection() const {
    const CMangaSelection* selection = GetSelection(currentSelection);
    return selection && selection->IsSelected();
}

// Looks at neither layer kind nor content. ignoreSelection drops only the need for a selection;
// the lock and single-layer conditions stay.
bool CMangaEngine::CanTransformSelection(bool ignoreSelection) const {
    const int a = layers.GetCurrent();
    if (layers.CountSelected() > 1 || !GetLayer(a) || IsLockedInTree(a)) return false;
    return ignoreSelection || HasSelection();
}

// A layer that already clips passes at once, whatever the count, and a masking layer is refused.
// Otherwise one layer among the first count must be non-clipping; a count of zero or less finds
// none and gives false.
bool CMangaEngine::CanSetClipping(int count) const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    if (!l) return false;
    if (l->GetClipping()) return true;
    if (l->GetMasking()) return false;
    const int n = count < layers.GetCount() ? count : layers.GetCount();
    for (int i = 0; i < n; ++i)
        if (!GetLayer(i)->GetClipping()) return true;
    return false;
}

// Exactly one layer must be selected, so an empty panel selection is refused too.
bool CMangaEngine::CanMoveSingle() const {
    const int a = layers.GetCurrent();
    const CMangaLayer* l = GetLayer(a);
    if (!l || !l->GetVisible() || IsLockedInTree(a) || layers.CountSelected() != 1) return false;
    return l->IsBitmap() || (l->IsFolder() && l->IsMaskActive());
}

// Dropping a layer on its own place under the same parent changes nothing and is refused, but the
// same place under another parent goes on to the tests below.
bool CMangaEngine::CanMoveLayer(int target, int source, int32_t targetParentId) const {
    const int n = layers.GetCount();
    if (n == 1) return false;
    const CMangaLayer* s = GetLayer(source);
    if (target == source && s && targetParentId == s->GetParentId()) return false;
    const std::vector<int32_t> expanded = GetSelectedLayersExpanded();
    if (expanded.size() <= 1) {
        const CMangaLayer* t = GetLayer(target);
        const int distance = target - source;
        // For a folder at 5, targets 5 and 6 (distances 0 and 1) skip the descendant test, while 4
        // and 7 take it.
        const bool distant = !s || (s->IsFolder() && (distance > 1 || distance < 0));
        // A folder cannot go into itself.
        if (distant && t && !t->IsTopLevel() && s && s->IsFolder() &&
            IsDescendantOf(target, s->GetId()))
            return false;
        return true;
    }
    // Takes the first and last entries as the ends of the moved range, so the list must be
    // ascending. With 3, 4 and 6 selected, target 5 is refused although it is not selected; 2 and
    // 7 pass.
    return target < expanded.front() || target > expanded.back();
}

// An active mask or a vector layer can be dragged even when empty; the other kinds need content.
bool CMangaEngine::CanStartLayerDrag() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    if (!l || layers.CountSelected() > 1) return false;
    return l->IsMaskActive() || l->IsVector() || HasContent(l);
}

bool CMangaEngine::CanDropIntoFolder() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    return l && layers.CountSelected() <= 1 && l->IsFolder() && layers.GetCount() > 1;
}

// Also requires room for one more layer, so a full document answers false even when the folder has
// contents.
bool CMangaEngine::FolderHasContents() const {
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    int first = 0, last = 0;
    return layers.GetCount() < kDocumentMaxLayers && l && l->IsFolder() &&
           GetFolderContentRange(layers.GetCurrent(), first, last);
}

// Counts the expanded selection, not the entries CountSelected reports.
bool CMangaEngine::HasMultipleSelected() const {
    return GetSelectedLayersExpanded().size() >= 2;
}

bool CMangaEngine::CanRemoveLayer() const {
    const int n = layers.GetCount();
    const int a = layers.GetCurrent();
    const CMangaLayer* l = GetLayer(a);
    if (!l || IsLockedInTree(a)) return false;
    // Comes before the count tests, so an active mask passes even on the document's only layer.
    if (l->IsMaskActive()) return true;
    if (n <= 1 || static_cast<int>(GetSelectedLayersExpanded().size()) >= n) return false;
    if (l->IsFolder()) {
        const int contents = static_cast<int>(GetFolderContents(a).size());
        // At least one layer must remain: of 5 layers, a folder holding 3 leaves 1 and may go,
        // while one holding 4 leaves none.
        return n - contents - 1 >= 1;
    }
    return true;
}

// The upper layer p is the active one and the lower layer q is next below it in the list. Both
// must share a parent, so a merge never crosses a folder's edge.
bool CMangaEngine::CanMergeDown() const {
    const int a = layers.GetCurrent();
    const CMangaLayer* p = GetLayer(a);
    const CMangaLayer* q = GetLayer(a - 1);
    if (a <= 0 || !p || !q) return false;
    if (p->GetParentId() != q->GetParentId()) return false;
    if (p->GetLocked() || q->GetLocked() || p->IsFolder() || q->IsFolder()) return false;
    if (q->IsText() || q->IsVector()) return false;
    // Adjustment layers have no pixels to give or take.
    if (p->GetKind() == kLayerAdjust || q->GetKind() == kLayerAdjust) return false;
    // A merge has nothing to write into on a 16-bit or pen layer below: refuse before the
    // upper layer could be lost.
    if (q->Is16bpp() || q->IsPen()) return false;
    // Nor is there a rule from 16-bit pixels above: the merge would refuse after its step.
    if (p->Is16bpp()) return false;
    // Three pairings pass: two bitmaps, two layers of the same kind, or text or vector above a
    // bitmap.
    if (!(p->IsBitmap() && q->IsBitmap()) && p->GetKind() != q->GetKind() &&
        !(q->IsBitmap() && (p->IsText() || p->IsVector())))
        return false;
    // Below colour layers any blend mode is accepted; on other layers both modes must match.
    if (!q->Is32or64bpp() && p->GetBlendMode() != q->GetBlendMode()) return false;
    // Refuses only an upper layer without 32 or 64-bit colour that clips or masks, and only when
    // the lower one is not 32-bit.
    return q->Is32bpp() || p->Is32or64bpp() || !p->IsClippingOrMasking();
}

// Bitmap and vector layers pass with or without a selection.
bool CMangaEngine::CanFlipLayer() const {
    if (layers.CountSelected() > 1) return false;
    const CMangaLayer* l = GetLayer(layers.GetCurrent());
    if (!l) return false;
    if (l->IsBitmap() || l->IsVector()) return true;
    if (!l->IsFolder()) return false;
    // With a selection only the selected part would turn, which a folder has no pixels for.
    return !HasSelection();
}

// Unites the bounds of the selected layers that are neither hidden nor locked; an empty union
// means there is nothing to move.
bool CMangaEngine::HasMovableContent() const {
    TRect u;
    for (int32_t i : GetSelectedLayers()) {
        const CMangaLayer* l = GetLayer(i);
        if (!l || l->IsHiddenOrLocked()) continue;
        u.Union(l->GetPixelBoundsInDocument());
    }
    return !u.IsEmpty();
}

bool CMangaEngine::IsInsideParentBlock(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l) return false;
    if (l->IsTopLevel()) return true;
    int first = 0, last = 0;
    if (!GetFolderBlock(GetLayerIndexById(l->GetParentId()), first, last)) return false;
    // The upper end is exclusive: a block from 2 to 5 accepts 2, 3 and 4 but not 5.
    return index >= first && index < last;
}

// Each nested layer needs a parent id that exists and a place inside that parent's block. The
// first layer that fails ends the check.
bool CMangaEngine::IsTreeConsistent() const {
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (l->IsTopLevel()) continue;
        if (GetLayerIndexById(l->GetParentId()) < 0 || !IsInsideParentBlock(i)) return false;
    }
    return true;
}

// Folders keep their state, since hiding one would also hide the reference layers in it. The
// earlier visibility is not recorded here, so a caller that wants it back must save it first.
void CMangaEngine::HideNonReferenceLayers() {
    for (int i = 0; i < layers.GetCount(); ++i) {
        CMangaLayer* l = GetLayer(i);
        if (!l->IsFolder() && !IsReferenceInTree(i)) l->SetVisible(0);
    }
}

bool CMangaEngine::CanSelectPrevMaterial() const {
    int current = -1;
    // The lookup must stand first, as it sets the index that the second test reads.
    return CurrentMaterials(*this, current) && current > 0;
}

bool CMangaEngine::CanSelectNextMaterial() const {
    int current = -1;
    const CMangaLayerOverlay* m = CurrentMaterials(*this, current);
    // With 3 items, index 1 has a next one and index 2 does not.
    return m && current + 1 < m->GetCount();
}

// Both flags are written on every call and are false without a current item. A frame rectangle
// sets both, a frame polygon only editable.
void CMangaEngine::GetMaterialKindFlags(bool& editable, bool& isKind1) const {
    int current = -1;
    const CMangaLayerOverlay* m = CurrentMaterials(*this, current);
    const CMaterialObject* item = m ? m->GetItem(current) : nullptr;
    editable = item && (item->kind == kMaterialFrameRect || item->kind == kMaterialFramePoly);
    isKind1 = item && item->kind == kMaterialFrameRect;
}

}  // namespace neet
