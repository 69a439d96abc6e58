// The active layer and the layer panel's selection, the copies of the active layer, its mask and
// the selection taken before a stroke, and the small whole-document refreshes commands run after
// changing the tree.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/document/layer_tree_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The part of {x, y, w, h} inside an image of width x height, in 64 bits so that no corner of a
// huge or negative request overflows; false when nothing is left.
bool ClipToImage(int64_t x, int64_t y, int64_t w, int64_t h, int width, int height, TRect& out) {
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return false;
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    // With x = -10 and w = 30 on an image 100 wide, x0 is 0 and x1 is 20, so out gets a width of
    // 20. The min against the image size also makes the casts back to int below lossless.
    const int64_t x1 = std::min<int64_t>(x + w, width);
    const int64_t y1 = std::min<int64_t>(y + h, height);
    // A rectangle wholly outside ends up with crossed edges: x = 120, w = 10 on a width of 100
    // gives x0 = 120 and x1 = 100. out is not written then.
    if (x1 <= x0 || y1 <= y0) return false;
    out = TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    return true;
}

// Takes an exact match only. A larger rectangle that covers the image is not whole here and goes
// through clipping instead.
bool IsWhole(int x, int y, int w, int h, int width, int height) {
    return x == 0 && y == 0 && w == width && h == height;
}

// Copies {x, y, w, h} of source into backup: whole when the rectangle is the image or the backup
// does not match the image yet, else the tiles meeting the rectangle (wholeTiles) or just its
// pixels.
template <class Tiles>
void BackupRect(Tiles& backup, const Tiles& source, int x, int y, int w, int h, bool wholeTiles) {
    // Copying at equal coordinates needs equal sizes, so a backup of another size is refilled
    // completely. This test comes before the clipping, so even an empty rectangle brings such a
    // backup up to date.
    if (IsWhole(x, y, w, h, source.width, source.height) || backup.width != source.width ||
        backup.height != source.height) {
        backup.CopyFrom(source);
        return;
    }
    TRect r;
    if (!ClipToImage(x, y, w, h, source.width, source.height, r)) return;
    // Tile-wise copying may take pixels beyond the rectangle, out to the edges of the tiles it
    // meets. The layer backups ask for this; the mask and selection backups keep to the exact
    // pixels.
    if (wholeTiles)
        backup.CopyTilesFrom(source, r);
    else
        backup.BltCopy(r.x, r.y, source, r.x, r.y, r.w, r.h);
}

// BackupRect's tile-wise copy of rect made by the pass that rebuilds the chain's levels over
// levelsRect; false, nothing done, where BackupRect would copy whole or the rectangles miss.
template <class B, class L>
bool BackupRectWithLevels(CImageTile<B, 128>& backup, const CImageTile<B, 128>& source,
                          CImageTileMip<B, L>& chain, const TRect& rect, const TRect& levelsRect) {
    TRect r, l;
    // The chain must be built on this very source, because the pass copies into the backup while
    // it walks the chain's base. All tests come before any write, so the caller can still fall
    // back to separate steps.
    if (chain.base != &source ||
        IsWhole(rect.x, rect.y, rect.w, rect.h, source.width, source.height) ||
        backup.width != source.width || backup.height != source.height ||
        !ClipToImage(rect.x, rect.y, rect.w, rect.h, source.width, source.height, r) ||
        !ClipToImage(levelsRect.x, levelsRect.y, levelsRect.w, levelsRect.h, source.width,
                     source.height, l))
        return false;
    // The two areas stay apart: levels are rebuilt over l, while tiles are copied over r.
    chain.RebuildRectCopying(l, kMipLevelCount, backup, r);
    return true;
}

// Puts the rectangle of backup back into image; false when the two do not have one size (a
// backup of another layer or canvas) or the rectangle misses the image.
template <class Tiles>
bool RestoreRect(Tiles& image, const Tiles& backup, const TRect& rect, TRect& done) {
    // Equal sizes do not prove that both images belong to one layer; the caller has to know that.
    // On success, done holds the clipped rectangle, which the callers use to limit their refresh.
    if (backup.width != image.width || backup.height != image.height) return false;
    if (!ClipToImage(rect.x, rect.y, rect.w, rect.h, image.width, image.height, done)) return false;
    image.BltCopy(done.x, done.y, backup, done.x, done.y, done.w, done.h);
    return true;
}

}  // namespace

// --- Active layer and panel selection --------------------------------------------------------

void CMangaEngine::SetActiveLayer(int index) {
    const int n = layers.GetCount();
    // An index out of range is clamped: with 5 layers, -3 gives 0 and 9 gives 4. An empty list
    // gives -1, which skips the selection but still reaches UpdateAll.
    const int b = n == 0 ? -1 : std::min(std::max(index, 0), n - 1);
    if (b >= 0) {
        layers.SetCurrent(b);
        layers.SelectOnly(b);
    }
    UpdateAll(b);
    // Has to follow SetCurrent, since it reads the current item from the list.
    PropagateActiveId();
}

// An unknown id changes nothing. Without the test, the clamping in SetActiveLayer would turn -1
// into layer 0.
void CMangaEngine::SetActiveLayerById(int32_t id) {
    const int index = GetLayerIndexById(id);
    if (index < 0) return;
    SetActiveLayer(index);
}

void CMangaEngine::UpdateActive() {
    UpdateAll(layers.GetCurrent());
    PropagateActiveId();
}

// Writes the active layer's id into every folder on the way up to the top level, which is what
// ActivateLayerOrChild later reads to return to it. An active folder is not recorded, so the
// folders above keep the layer they remembered.
void CMangaEngine::PropagateActiveId() {
    const CMangaLayer* active = layers.GetCurrentItem();
    if (!active || active->IsFolder()) return;
    const int n = layers.GetCount();
    // A damaged tree may name folders in a loop; a climb takes at most n steps.
    int32_t parentId = active->GetParentId();
    for (int steps = 0; parentId != -1 && steps < n; ++steps) {
        CMangaLayer* folder = GetLayerById(parentId);
        if (!folder) break;
        // A parent that is not a folder gets no id, but the climb goes on through it.
        if (folder->IsFolder()) folder->SetActiveChildId(active->GetId());
        parentId = folder->GetParentId();
    }
}

// For a folder, activates the layer it remembers, or its first direct child in list order when it
// remembers none. The folder itself does not become active, and an empty one leaves the active
// layer as it is.
void CMangaEngine::ActivateLayerOrChild(int index) {
    const CMangaLayer* layer = GetLayer(index);
    if (!layer) return;
    if (!layer->IsFolder()) {
        SetActiveLayer(index);
        return;
    }
    const int32_t remembered = layer->GetActiveChildId();
    if (remembered == -1) {
        const int32_t id = layer->GetId();
        for (int i = 0; i < layers.GetCount(); ++i) {
            if (GetLayer(i)->GetParentId() == id) {
                SetActiveLayer(i);
                return;
            }
        }
        return;
    }
    // The id is looked up again because the remembered layer may have left the list; in that case
    // the active layer stays.
    const int child = GetLayerIndexById(remembered);
    if (child >= 0) SetActiveLayer(child);
}

void CMangaEngine::StepFrame(bool forward) {
    if (!anime) return;
    const std::vector<int32_t> frames = anime->BuildFrameList();
    const int count = static_cast<int>(frames.size());
    if (count < 2) return;
    // Frames are compared by top-level index, so a layer nested deep in a frame still counts as
    // being in that frame.
    const int own = GetTopLevelIndex(layers.GetCurrent());
    int at = -1;
    for (int k = 0; k < count; ++k)
        if (frames[k] == own) at = k;
    int next;
    // From outside the frames, forward enters at the first and backward at the last. Adding count
    // before subtracting keeps the modulo from going negative: with 4 frames, stepping back from 0
    // gives (0 + 3) % 4 = 3.
    if (at < 0)
        next = forward ? 0 : count - 1;
    else
        next = forward ? (at + 1) % count : (at + count - 1) % count;
    ActivateLayerOrChild(frames[next]);
}

void CMangaEngine::RestoreLayerSelection(const std::vector<int32_t>& indices) {
    if (indices.empty()) return;
    // Comes first because SetActiveLayer reduces the selection to one layer; run later, it would
    // drop the others. The first index is clamped by that call, while later ones out of range are
    // skipped.
    SetActiveLayer(indices[0]);
    const int n = layers.GetCount();
    for (size_t k = 1; k < indices.size(); ++k)
        if (indices[k] >= 0 && indices[k] < n) layers.SetSelected(indices[k], true);
    layers.FixSelection();
}

CMangaLayer* CMangaEngine::ReplaceLayer(int index, CMangaLayer* layer) {
    return layers.Exchange(index, layer);
}

// The blocks are in list order and carry their meaning by position, which is how RestoreLayerProps
// hands them back.
std::vector<CMangaLayerProp> CMangaEngine::SaveLayerProps() const {
    std::vector<CMangaLayerProp> out;
    out.reserve(size_t(layers.GetCount()));
    for (int i = 0; i < layers.GetCount(); ++i) out.push_back(GetLayer(i)->GetProp());
    return out;
}

bool CMangaEngine::RestoreLayerProps(const std::vector<CMangaLayerProp>& props) {
    const int n = layers.GetCount();
    // Only the count is compared. The layers must stand in the same order as when the blocks were
    // saved, or properties would land on the wrong layers.
    if (props.size() != size_t(n)) return false;
    // Every block is checked first, so that a bad one leaves all layers as they were.
    for (const CMangaLayerProp& p : props)
        if (!IsValidLayerKind(p.kind) || p.mode < kLayerModeFirst || p.mode > kLayerModeLast)
            return false;
    for (int i = 0; i < n; ++i) GetLayer(i)->SetProp(props[size_t(i)]);
    return true;
}

// --- Backups ---------------------------------------------------------------------------------

void CMangaEngine::BackupActiveLayer() {
    // The switch below fills at most one of the five images, so all are cleared first; otherwise
    // the pixels of an earlier layer of another kind would stay behind.
    backup64->ClearToDefault();
    backup32->ClearToDefault();
    backup16->ClearToDefault();
    backup8->ClearToDefault();
    backup1->ClearToDefault();
    const CMangaLayer* layer = layers.GetCurrentItem();
    if (!layer) {
        backupLayerId = -1;
        return;
    }
    backupLayerId = layer->GetId();
    switch (layer->GetKind()) {
        case kLayer64bpp:
            backup64->CopyFrom(layer->GetImage64());
            break;
        case kLayer32bpp:
        case kLayerPen:
            backup32->CopyFrom(layer->GetImage32());
            break;
        case kLayer16bpp:
            backup16->CopyFrom(layer->GetImage16());
            break;
        case kLayer8bpp:
            backup8->CopyFrom(layer->GetImage8());
            break;
        case kLayer1bpp:
            backup1->CopyFrom(layer->GetImage1());
            break;
        // Kinds without pixels of their own leave all five images cleared, though the id is still
        // recorded.
        default:
            break;
    }
    // Sized to the layer, which need not match the canvas.
    brushWork.ResizeStrokeImages(layer->GetWidth(), layer->GetHeight());
}

void CMangaEngine::BackupActiveLayerRect(int x, int y, int w, int h) {
    const CMangaLayer* layer = layers.GetCurrentItem();
    if (!layer) return;
    // Only the rectangle is refreshed when the sizes agree, so the rest of the backup must already
    // hold this layer's pixels from an earlier backup.
    backupLayerId = layer->GetId();
    switch (layer->GetKind()) {
        case kLayer64bpp:
            BackupRect(*backup64, layer->GetImage64(), x, y, w, h, true);
            break;
        case kLayer32bpp:
        case kLayerPen:
            BackupRect(*backup32, layer->GetImage32(), x, y, w, h, true);
            break;
        case kLayer16bpp:
            BackupRect(*backup16, layer->GetImage16(), x, y, w, h, true);
            break;
        case kLayer8bpp:
            BackupRect(*backup8, layer->GetImage8(), x, y, w, h, true);
            break;
        case kLayer1bpp:
            BackupRect(*backup1, layer->GetImage1(), x, y, w, h, true);
            break;
        default:
            break;
    }
    brushWork.ClearStrokeImages();
}

// Saves a second walk over the same tiles by copying the backup while the reduced levels are
// rebuilt. rect limits the backup and levelsRect the levels; both are in the layer's own pixels.
void CMangaEngine::BackupActiveLayerRectWithLevels(const TRect& rect, const TRect& levelsRect) {
    CMangaLayer* layer = layers.GetCurrentItem();
    if (!layer) return;
    bool done = false;
    switch (layer->GetKind()) {
        case kLayer64bpp:
            done = BackupRectWithLevels(*backup64, layer->GetImage64(), layer->GetMip64(), rect,
                                        levelsRect);
            break;
        case kLayer32bpp:
        case kLayerPen:
            done = BackupRectWithLevels(*backup32, layer->GetImage32(), layer->GetMip32(), rect,
                                        levelsRect);
            break;
        case kLayer16bpp:
            done = BackupRectWithLevels(*backup16, layer->GetImage16(), layer->GetMip16(), rect,
                                        levelsRect);
            break;
        case kLayer8bpp:
            done = BackupRectWithLevels(*backup8, layer->GetImage8(), layer->GetMip8(), rect,
                                        levelsRect);
            break;
        case kLayer1bpp:
            done = BackupRectWithLevels(*backup1, layer->GetImage1(), layer->GetMip1(), rect,
                                        levelsRect);
            break;
        default:
            break;
    }
    // Reached when the combined pass refused or the kind has no pixels. The two jobs then run one
    // after the other, and BackupActiveLayerRect records the id and clears the stroke images
    // itself.
    if (!done) {
        layer->UpdateLevelsRect(levelsRect, kMipLevelCount);
        BackupActiveLayerRect(rect.x, rect.y, rect.w, rect.h);
        return;
    }
    // What UpdateLevelsRect does besides the levels.
    layer->UpdateEffect(&levelsRect);
    backupLayerId = layer->GetId();
    brushWork.ClearStrokeImages();
}

// Copies the backup's pixels over the active layer inside rect. The backup is only read, so the
// same area can be restored repeatedly during a stroke.
void CMangaEngine::RestoreActiveLayerRect(const TRect& rect) {
    CMangaLayer* layer = layers.GetCurrentItem();
    // A backup of another layer must never be written into this one.
    if (!layer || layer->GetId() != backupLayerId) return;
    TRect done;
    bool restored = false;
    switch (layer->GetKind()) {
        case kLayer64bpp:
            restored = RestoreRect(layer->GetImage64(), *backup64, rect, done);
            break;
        case kLayer32bpp:
        case kLayerPen:
            restored = RestoreRect(layer->GetImage32(), *backup32, rect, done);
            break;
        case kLayer16bpp:
            restored = RestoreRect(layer->GetImage16(), *backup16, rect, done);
            break;
        case kLayer8bpp:
            restored = RestoreRect(layer->GetImage8(), *backup8, rect, done);
            break;
        case kLayer1bpp:
            restored = RestoreRect(layer->GetImage1(), *backup1, rect, done);
            break;
        default:
            break;
    }
    // Refreshes just what was written: a rect of {-5, -5, 20, 20} restores and updates {0, 0, 15,
    // 15}.
    if (restored && layer->IsBitmapOrPen()) layer->UpdateCacheRect(done);
}

void CMangaEngine::BackupActiveMask() {
    // Cleared before the test, so a layer without a mask does not leave an earlier layer's mask in
    // the backup.
    maskBackup->ClearToDefault();
    const CMangaLayer* layer = layers.GetCurrentItem();
    if (layer && layer->HasMask()) maskBackup->CopyFrom(layer->GetMask()->image);
}

// Without a mask this leaves the backup untouched, unlike BackupActiveMask, which clears it.
void CMangaEngine::BackupActiveMaskRect(int x, int y, int w, int h) {
    const CMangaLayer* layer = layers.GetCurrentItem();
    if (!layer || !layer->HasMask()) return;
    BackupRect(*maskBackup, layer->GetMask()->image, x, y, w, h, false);
}

void CMangaEngine::BackupSelection() {
    // Cleared first so that a missing selection leaves no old mask behind.
    selectionBackup->ClearToDefault();
    if (const CMangaSelection* selection = GetSelection(currentSelection))
        selectionBackup->CopyFrom(selection->mask);
}

void CMangaEngine::BackupSelectionRect(int x, int y, int w, int h) {
    const CMangaSelection* selection = GetSelection(currentSelection);
    if (!selection) return;
    BackupRect(*selectionBackup, selection->mask, x, y, w, h, false);
}

// No id is kept for the selection backup and only the sizes are compared, so it must have been
// taken from the slot that is current now. The levels are rebuilt over the clipped area alone.
void CMangaEngine::RestoreSelectionRect(const TRect& rect) {
    CMangaSelection* selection = GetSelection(currentSelection);
    if (!selection) return;
    TRect done;
    if (RestoreRect(selection->mask, *selectionBackup, rect, done))
        selection->UpdateLevelsRect(done);
}

// These backups live in the layers themselves and cover the whole list, apart from the document's
// single backup of the active layer.
void CMangaEngine::ClearLayerBackups() {
    for (int i = 0; i < layers.GetCount(); ++i) GetLayer(i)->ClearBackups();
}

bool CMangaEngine::HasLayerBackupTiles() const {
    for (int i = 0; i < layers.GetCount(); ++i)
        if (GetLayer(i)->HasBackupTiles()) return true;
    return false;
}

void CMangaEngine::RevertDirtyTiles() {
    for (int i = 0; i < layers.GetCount(); ++i) GetLayer(i)->RestoreFromBackup();
}

// --- Document refreshes ----------------------------------------------------------------------

void CMangaEngine::MarkChangedWithParents(CMangaLayer* layer) {
    // The folders above are marked too, since a change in a layer also changes what its folders
    // show. A parent id that no layer holds ends the climb, and the step limit ends it in a looped
    // tree.
    if (!layer) return;
    layer->MarkChanged();
    const int n = layers.GetCount();
    int32_t parentId = layer->GetParentId();
    for (int steps = 0; parentId != -1 && steps < n; ++steps) {
        CMangaLayer* folder = GetLayerById(parentId);
        if (!folder) break;
        folder->MarkChanged();
        parentId = folder->GetParentId();
    }
}

void CMangaEngine::MarkAllLayersChanged() {
    for (int i = 0; i < layers.GetCount(); ++i) GetLayer(i)->MarkChanged();
}

void CMangaEngine::UpdateLayerBounds() {
    TRect bounds;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* layer = GetLayer(i);
        // Hidden layers count here, unlike in the folder bounds. Folders are left out because
        // their contents are already counted one by one.
        if (!layer->IsFolder()) bounds.Union(layer->GetTileBoundsInDocument());
    }
    contentBounds = bounds;
}

void CMangaEngine::UpdateFolderBounds(int index) {
    CMangaLayer* folder = GetLayer(index);
    if (!folder || !folder->IsFolder()) return;
    TRect bounds;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* layer = GetLayer(i);
        // Only the layer's own visibility is tested, so a visible layer inside a hidden subfolder
        // still adds to the bounds. The cached tile bounds read below must be up to date before
        // this runs.
        if (layer->IsFolder() || !layer->GetVisible()) continue;
        if (IsDescendantOf(i, folder->GetId())) bounds.Union(layer->GetCachedTileBounds());
    }
    folder->SetCachedTileBounds(bounds);
}

// One pass over the layers, each adding its bounds to every folder above it, in the order
// UpdateFolderBounds takes them: a document of many folders is not walked once per folder.
void CMangaEngine::UpdateAllFolderBounds() {
    const int n = layers.GetCount();
    // Keyed by parent id, which may belong to no folder at all; such entries do no harm because
    // the last loop looks up folders only.
    std::unordered_map<int32_t, TRect> bounds;
    for (int i = 0; i < n; ++i) {
        const CMangaLayer* layer = GetLayer(i);
        if (layer->IsFolder() || !layer->GetVisible()) continue;
        const TRect own = layer->GetCachedTileBounds();
        // The folders IsDescendantOf finds the layer in.
        if (layer->GetParentId() != -1) bounds[layer->GetParentId()].Union(own);
        // The direct parent was served above, so each step adds to the parent's own parent. For a
        // layer in folder 7 inside folder 3, the line above serves 7, the step at 7 serves 3, and
        // the step at 3 finds -1 and adds nothing.
        tree_internal::ClimbCached(*this, i, [&](int, const CMangaLayer& parent) {
            if (parent.GetParentId() != -1) bounds[parent.GetParentId()].Union(own);
            return true;
        });
    }
    for (int i = 0; i < n; ++i) {
        CMangaLayer* folder = GetLayer(i);
        if (!folder->IsFolder()) continue;
        // A folder without visible layers has no entry and gets an empty rectangle, which replaces
        // any older bounds.
        const auto found = bounds.find(folder->GetId());
        folder->SetCachedTileBounds(found == bounds.end() ? TRect() : found->second);
    }
}

void CMangaEngine::ResizeLayerMips(CMangaLayer* layer) {
    // Prepared at canvas size even when no layer is given.
    brushWork.Prepare(width, height);
    if (layer) layer->ResizeMipChain();
}

void CMangaEngine::UpdateLayerMipsInRect(const TRect& rect) {
    if (rect.w <= 0 || rect.h <= 0) return;
    for (int i = 0; i < layers.GetCount(); ++i) {
        CMangaLayer* layer = GetLayer(i);
        if (layer->IsFolder()) continue;
        // The whole image, not only the stored bounds, so that stale bounds miss no level.
        TRect r;
        // rect is in document coordinates, so the layer's offset is taken off first: x = 150 with
        // an offset of 100 becomes 50 in the layer. Layers that the rectangle misses are not
        // updated.
        if (ClipToImage(int64_t(rect.x) - layer->GetOffsetX(),
                        int64_t(rect.y) - layer->GetOffsetY(), rect.w, rect.h, layer->GetWidth(),
                        layer->GetHeight(), r))
            layer->UpdateRect(r);
    }
}

void CMangaEngine::UpdateAllThumbnails() {
    for (int i = 0; i < layers.GetCount(); ++i) GetLayer(i)->UpdateThumbnail();
}

void CMangaEngine::SetDpiAndRefresh(int d) {
    // Set before the refresh, so that the halftones are redone at the new value.
    SetDpi(d);
    RefreshHalftones();
}

}  // namespace neet
