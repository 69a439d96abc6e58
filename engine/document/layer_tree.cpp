// Questions about the layer tree: lookups, folder blocks, flags that count the folders above a
// layer, clipping groups and pass-through folders for the compositor, panel rows, the placement
// of new layers and the layer sets commands work on.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/layer_tree_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

using tree_internal::ClimbById;
using tree_internal::ClimbCached;
using tree_internal::IsPassThroughFolder;
using tree_internal::TClimbEnd;

namespace {

// GetMinLayerId gives this for an empty list only. With layers present the first id replaces it
// outright, so ids above it still compare correctly.
constexpr int32_t kEmptyMinLayerId = 9999999;

// Counts only the image that belongs to the layer's kind, with pen layers sharing the 32-bit one.
// Kinds without a raster image count 0, so GetLargestLayerBytes gives them no weight.
int AllocatedTilesOfKind(const CMangaLayer& l) {
    switch (l.GetKind()) {
        case kLayer64bpp:
            return l.GetImage64().CountAllocatedTiles();
        case kLayer32bpp:
        case kLayerPen:
            return l.GetImage32().CountAllocatedTiles();
        case kLayer16bpp:
            return l.GetImage16().CountAllocatedTiles();
        case kLayer8bpp:
            return l.GetImage8().CountAllocatedTiles();
        case kLayer1bpp:
            return l.GetImage1().CountAllocatedTiles();
        default:
            return 0;
    }
}

// Tile or exact bounds of the image of a raster layer's depth, in layer coordinates; 16-bit
// layers give nothing.
TRect RasterBounds(const CMangaLayer& l, bool exact) {
    // Pen layers fall into the default here, unlike in AllocatedTilesOfKind, so GetEditBounds
    // reads their 32-bit image itself.
    switch (l.GetKind()) {
        case kLayer64bpp:
            return exact ? l.GetImage64().GetContentBounds() : l.GetImage64().GetTileBounds();
        case kLayer32bpp:
            return exact ? l.GetImage32().GetContentBounds() : l.GetImage32().GetTileBounds();
        case kLayer8bpp:
            return exact ? l.GetImage8().GetContentBounds() : l.GetImage8().GetTileBounds();
        case kLayer1bpp:
            return exact ? l.GetImage1().GetContentBounds() : l.GetImage1().GetTileBounds();
        default:
            return TRect();
    }
}

// Works on a copy of r and returns an empty rectangle unmoved, so shifting nothing never gives it
// a position that a later union might pick up.
TRect Moved(TRect r, int dx, int dy) {
    if (!r.IsEmpty()) r.Offset(dx, dy);
    return r;
}

}  // namespace

// --- Lookup, ids and names ---------------------------------------------------------------------

CMangaLayer* CMangaEngine::GetLayer(int index) const {
    // Callers in this code rely on null for an index outside the list: -1 arrives from failed
    // lookups, and index + 1 from tests on the layer above the topmost one.
    return layers.GetItem(index);
}

CMangaLayer* CMangaEngine::GetLayerById(int32_t id) const {
    const int i = GetLayerIndexById(id);
    return i < 0 ? nullptr : layers.GetItem(i);
}

int CMangaEngine::GetLayerIndexById(int32_t id) const {
    // -1 is the parent id of a top-level layer, so it must never match an entry. Without this test
    // a lookup of "no parent" could find one.
    if (id == -1) return -1;
    const int n = layers.GetCount();
    for (int i = 0; i < n; ++i) {
        const CMangaLayer* l = layers.GetItem(i);
        // With duplicate ids the lowest entry wins.
        if (l && l->GetId() == id) return i;
    }
    return -1;
}

// -1 stands for three cases the caller cannot tell apart: no such layer, a top-level layer, and a
// parent id that names no layer.
int CMangaEngine::GetParentIndex(int index) const {
    const CMangaLayer* l = GetLayer(index);
    return l ? GetLayerIndexById(l->GetParentId()) : -1;
}

namespace {

// The top-level ancestor-or-self reached by a climb, -1 when the climb does not get there.
template <class Climb>
int TopLevelOf(const CMangaEngine& e, int index, Climb climb) {
    // Starting from the layer itself makes a top-level layer its own answer. The callback never
    // stops the climb, so top ends as the last ancestor visited.
    int top = index;
    const TClimbEnd end = climb(e, index, [&](int p, const CMangaLayer&) {
        top = p;
        return true;
    });
    // When the parent chain breaks or loops, the last ancestor reached is not a real root, so it
    // is dropped in favour of -1.
    return end == TClimbEnd::kTopLevel ? top : -1;
}

// Each climb is wrapped in an object so that TopLevelOf can take either as an argument. The first
// finds parents by id, the second goes by the parent indices stored in the layers.
constexpr auto kById = [](const CMangaEngine& e, int i, auto&& f) { return ClimbById(e, i, f); };
constexpr auto kCached = [](const CMangaEngine& e, int i, auto&& f) {
    return ClimbCached(e, i, f);
};

CMangaLayer* FolderOrNull(CMangaLayer* l) {
    return l && l->IsFolder() ? l : nullptr;
}

}  // namespace

// A top-level folder answers with itself. A top-level layer of another kind gives null through
// FolderOrNull, and so does an unknown id, whose index is -1.
CMangaLayer* CMangaEngine::GetTopFolderById(int32_t id) const {
    return FolderOrNull(GetLayer(TopLevelOf(*this, GetLayerIndexById(id), kById)));
}

CMangaLayer* CMangaEngine::GetTopFolderByIdCached(int32_t id) const {
    return FolderOrNull(GetLayer(TopLevelOf(*this, GetLayerIndexById(id), kCached)));
}

int CMangaEngine::GetTopLevelIndex(int index) const {
    return TopLevelOf(*this, index, kById);
}

// Only a parent id of -1 counts. A layer whose parent id names no layer is left out until
// LiftOrphans or the like resets it.
int CMangaEngine::CountTopLevelLayers() const {
    int n = 0;
    for (int i = 0; i < layers.GetCount(); ++i)
        if (layers.GetItem(i)->GetParentId() == -1) ++n;
    return n;
}

// The first layer's id seeds the maximum, so a list holding only negative ids reports the largest
// of them and not 0. An empty list gives 0, which makes 1 the first id handed out.
int32_t CMangaEngine::GetMaxLayerId() const {
    int32_t best = 0;
    for (int i = 0; i < layers.GetCount(); ++i)
        best = i == 0 ? layers.GetItem(i)->GetId() : std::max(best, layers.GetItem(i)->GetId());
    return best;
}

int32_t CMangaEngine::GetMinLayerId() const {
    int32_t best = kEmptyMinLayerId;
    for (int i = 0; i < layers.GetCount(); ++i)
        best = i == 0 ? layers.GetItem(i)->GetId() : std::min(best, layers.GetItem(i)->GetId());
    return best;
}

int32_t CMangaEngine::GetNextLayerId() const {
    const int32_t top = GetMaxLayerId();
    // An id read from a file may be the largest int; the next one must not wrap.
    return top == INT32_MAX ? top : top + 1;
}

// The vector holds list indices while id is a layer id, so each index is resolved before
// comparing. Indices without a layer are skipped.
bool CMangaEngine::ListContainsLayerId(const std::vector<int32_t>& indices, int32_t id) const {
    for (int32_t i : indices) {
        const CMangaLayer* l = GetLayer(i);
        if (l && l->GetId() == id) return true;
    }
    return false;
}

// The kind is tested before the vector list is touched. The range of objectIndex is left to the
// list's own GetItem.
CShapeObject* CMangaEngine::GetVectorObject(int index, int objectIndex) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l || !l->IsVector()) return nullptr;
    return l->GetVectorList().GetItem(objectIndex);
}

// Appends the smallest free number to base. With base "Layer" and the names "Layer1" and "Layer3",
// n is 2, slots 1 and 3 get marked, and the result is "Layer2".
std::wstring CMangaEngine::GenerateLayerName(const std::wstring& base) const {
    // At most count names can be taken, so one of 1 .. count + 1 is free.
    const int n = layers.GetCount();
    // Slots run from 0 to n + 1. Slot 0 stays unused because numbering starts at 1.
    std::vector<bool> taken(static_cast<size_t>(n) + 2, false);
    for (int i = 0; i < n; ++i) {
        const std::wstring& name = layers.GetItem(i)->GetName();
        // A name equal to base carries no number. Skipping it also guarantees that digits below
        // has a first character to read.
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        const std::wstring digits = name.substr(base.size());
        // At most five digits keeps v at 99999 or less, so it cannot overflow. A leading zero is
        // skipped because "Layer01" is a different name from the "Layer1" that would be generated.
        if (digits.size() > 5 || digits[0] == L'0') continue;
        int v = 0;
        bool ok = true;
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9') {
                ok = false;
                break;
            }
            v = v * 10 + (c - L'0');
        }
        // Larger numbers cannot affect the result, and marking them would write past the end of
        // taken.
        if (ok && v >= 1 && v <= n + 1) taken[static_cast<size_t>(v)] = true;
    }
    int k = 1;
    while (taken[static_cast<size_t>(k)]) ++k;
    return base + std::to_wstring(k);
}

// --- Folder structure --------------------------------------------------------------------------

bool CMangaEngine::IsDescendantOf(int index, int32_t folderId) const {
    const CMangaLayer* l = GetLayer(index);
    // Without the -1 test every top-level layer would pass as a descendant of "no folder".
    if (!l || folderId == -1) return false;
    if (l->GetParentId() == folderId) return true;
    bool found = false;
    // The climb compares each ancestor's own parent id, one level further up than the check above.
    // For a layer in folder 7, itself in folder 3, the question about 3 fails on the direct parent
    // 7 and succeeds when the climb visits folder 7.
    ClimbCached(*this, index, [&](int, const CMangaLayer& parent) {
        found = parent.GetParentId() == folderId;
        return !found;
    });
    return found;
}

// Scans the whole list rather than the run below the folder, so contents that stand apart in a
// damaged tree are included. The result is in list order and leaves out the folder itself.
std::vector<int32_t> CMangaEngine::GetFolderContents(int index) const {
    std::vector<int32_t> out;
    const CMangaLayer* folder = GetLayer(index);
    if (!folder || !folder->IsFolder()) return out;
    for (int j = 0; j < layers.GetCount(); ++j)
        if (IsDescendantOf(j, folder->GetId())) out.push_back(j);
    return out;
}

// Contents sit directly below their folder in the list, so the block ends at the folder. For a
// folder at 5 with contents at 3 and 4 it is [3, 5], both ends included. An empty folder still
// returns true, with first and last equal to index; on false neither is written.
bool CMangaEngine::GetFolderBlock(int index, int& first, int& last) const {
    const CMangaLayer* folder = GetLayer(index);
    if (!folder || !folder->IsFolder()) return false;
    last = index;
    first = index;
    for (int j = index - 1; j >= 0; --j) {
        // The first outsider ends the block, so the range never covers a layer from elsewhere.
        // DeleteLayer removes this range entry by entry and depends on that.
        if (!IsDescendantOf(j, folder->GetId())) break;
        first = j;
    }
    return true;
}

// Here last is the folder's own index and serves as an exclusive end: contents at 3 and 4 under a
// folder at 5 give first 3, last 5. Unlike GetFolderBlock it returns false for an empty folder,
// and it searches from the bottom, so in a damaged tree the range can span layers that are not
// contents.
bool CMangaEngine::GetFolderContentRange(int index, int& first, int& last) const {
    const CMangaLayer* folder = GetLayer(index);
    if (!folder || !folder->IsFolder()) return false;
    for (int j = 0; j < index; ++j) {
        if (IsDescendantOf(j, folder->GetId())) {
            first = j;
            last = index;
            return true;
        }
    }
    return false;
}

// A top-level layer has depth 0. On a broken chain the count covers just the ancestors the climb
// reached.
int CMangaEngine::GetFolderDepth(int index) const {
    int depth = 0;
    ClimbById(*this, index, [&](int, const CMangaLayer&) {
        ++depth;
        return true;
    });
    return depth;
}

int CMangaEngine::GetPanelIndent(int index, bool& clipMark) const {
    const CMangaLayer* l = GetLayer(index);
    // Written on every call, false for a missing layer, so the caller need not initialise it.
    clipMark = l && l->IsClippingOrMasking();
    return GetFolderDepth(index);
}

// --- Flags through the tree --------------------------------------------------------------------

bool CMangaEngine::IsVisibleInTree(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l || !l->GetVisible()) return false;
    bool hidden = false;
    // The climb stops at the first hidden folder. Since only an end at the top level counts as
    // visible, a layer with a missing parent or a loop above it is treated as hidden too.
    const TClimbEnd end = ClimbById(*this, index, [&](int, const CMangaLayer& parent) {
        hidden = !parent.GetVisible();
        return !hidden;
    });
    return end == TClimbEnd::kTopLevel;
}

// Answers like IsVisibleInTree but over cached parent indices, and tells damage apart from plain
// hiding through broken. RebuildThroughLists uses it for every layer.
bool CMangaEngine::IsVisibleInTreeCached(int index, bool& broken) const {
    broken = false;
    const CMangaLayer* l = GetLayer(index);
    if (!l) {
        broken = true;
        return false;
    }
    // A layer cached as its own parent is reported before its visibility is looked at, so the
    // damage shows even on a hidden layer.
    if (l->GetParentIndex() == index) {
        broken = true;
        return false;
    }
    if (!l->GetVisible()) return false;
    bool hidden = false;
    const TClimbEnd end = ClimbCached(*this, index, [&](int p, const CMangaLayer& parent) {
        // The same self-parent test for each folder on the way up, made before its visibility
        // decides anything.
        if (parent.GetParentIndex() == p) {
            broken = true;
            return false;
        }
        hidden = !parent.GetVisible();
        return !hidden;
    });
    // A hidden folder ends the climb first, so damage further up goes unreported in that call.
    if (end == TClimbEnd::kMissing || end == TClimbEnd::kCycle) broken = true;
    return end == TClimbEnd::kTopLevel;
}

namespace {

// The layer or an ancestor found by id has a flag set.
template <class Flag>
bool AnyInTree(const CMangaEngine& e, int index, Flag&& flag) {
    const CMangaLayer* l = e.GetLayer(index);
    if (!l) return false;
    // The layer's own flag is tested first because the climb visits only the folders above it. A
    // flag found below a break in the chain still counts.
    if (flag(index, *l)) return true;
    bool found = false;
    ClimbById(e, index, [&](int p, const CMangaLayer& parent) {
        found = flag(p, parent);
        return !found;
    });
    return found;
}

}  // namespace

bool CMangaEngine::IsLockedInTree(int index) const {
    return AnyInTree(*this, index, [](int, const CMangaLayer& l) { return l.GetLocked() != 0; });
}

bool CMangaEngine::IsReferenceInTree(int index) const {
    return AnyInTree(*this, index, [](int, const CMangaLayer& l) { return l.IsReference() != 0; });
}

bool CMangaEngine::IsDraftInTree(int index) const {
    return AnyInTree(*this, index, [](int, const CMangaLayer& l) { return l.GetDraft() != 0; });
}

// The panel flag is kept in the list and not in the layer, which is why the flag test receives the
// index as well.
bool CMangaEngine::IsSelectedInTree(int index) const {
    return AnyInTree(*this, index,
                     [this](int i, const CMangaLayer&) { return layers.IsSelected(i); });
}

// Asks only about the folders above; the layer's own flag is left to IsLayerSelected.
bool CMangaEngine::IsAncestorSelected(int index) const {
    bool found = false;
    ClimbCached(*this, index, [&](int p, const CMangaLayer&) {
        found = layers.IsSelected(p);
        return !found;
    });
    return found;
}

// Asks the same as IsSelectedInTree, but through cached parent indices, so after a change to the
// tree it is only as current as those indices. The copy and delete operations take their sets from
// the version that climbs by id.
bool CMangaEngine::IsLayerSelected(int index) const {
    return layers.IsSelected(index) || IsAncestorSelected(index);
}

bool CMangaEngine::AreAncestorsOpen(int index) const {
    if (!GetLayer(index)) return false;
    bool closed = false;
    const TClimbEnd end = ClimbById(*this, index, [&](int, const CMangaLayer& parent) {
        closed = !parent.GetFolderOpen();
        return !closed;
    });
    // A missing parent counts as open here, unlike in IsVisibleInTree, so an orphaned layer keeps
    // its panel row and can still be reached by the user.
    return end == TClimbEnd::kTopLevel || end == TClimbEnd::kMissing;
}

void CMangaEngine::OpenAncestors(int index) {
    ClimbById(*this, index, [&](int p, const CMangaLayer&) {
        // The climb hands out const layers, so the folder is fetched again by index to change it.
        // The layer at index itself is left alone.
        GetLayer(p)->SetFolderOpen(1);
        return true;
    });
}

bool CMangaEngine::IsOrContainsHiddenRaster(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l) return false;
    // Outside folders any kind of layer counts, not just raster ones. Inside a folder only raster
    // contents do, judged by their own flags; the folder's visibility and that of nested folders
    // play no part.
    if (!l->IsFolder()) return !l->GetVisible();
    int first = 0, last = 0;
    if (!GetFolderContentRange(index, first, last)) return false;
    for (int j = first; j < last; ++j) {
        const CMangaLayer* c = GetLayer(j);
        if (c->IsBitmap() && !c->GetVisible()) return true;
    }
    return false;
}

bool CMangaEngine::HasContent(const CMangaLayer* layer) const {
    if (!layer) return false;
    // Text and vector layers are neither raster, pen nor folder, so they end in false below
    // whatever they hold.
    if (layer->IsBitmapOrPen()) return layer->HasContent();
    if (!layer->IsFolder()) return false;
    // The folder's own contents: asking it of a folder other than the active one must not
    // answer for the active folder instead.
    int index = -1;
    for (int i = 0; i < layers.GetCount(); ++i)
        if (layers.GetItem(i) == layer) index = i;
    int first = 0, last = 0;
    if (!GetFolderContentRange(index, first, last)) return false;
    TRect u;
    for (int j = first; j < last; ++j) {
        const CMangaLayer* c = GetLayer(j);
        // Only raster contents widen the union, so a folder holding nothing but text or vector
        // layers has no content by this test.
        if (c->IsBitmap()) u.Union(c->GetTileBoundsInDocument());
    }
    return !u.IsEmpty();
}

// --- Clipping groups and pass-through folders --------------------------------------------------

bool CMangaEngine::IsClipGroupBase(int index) const {
    // A base has neither flag itself and has a sibling directly above it that does not start a
    // group of its own.
    const CMangaLayer* l = GetLayer(index);
    if (!l || l->IsClippingOrMasking()) return false;
    for (int j = index + 1; j < layers.GetCount(); ++j) {
        const CMangaLayer* above = GetLayer(j);
        // Entries with another parent, such as the contents of a sibling folder, lie between
        // siblings in the list and are passed over. The first true sibling decides, whatever
        // follows it.
        if (above->GetParentId() != l->GetParentId()) continue;
        return !above->IsClipBase();
    }
    return false;
}

// Applies to flagged layers only; a layer with neither flag gets -1, although it may be a base.
// The result is the nearest sibling below with neither flag, or -1 when the group has nothing to
// stand on.
int CMangaEngine::GetClipBase(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l || !l->IsClippingOrMasking()) return -1;
    for (int j = index; j >= 0; --j) {
        const CMangaLayer* below = GetLayer(j);
        if (below->GetParentId() == l->GetParentId() && !below->IsClippingOrMasking()) return j;
    }
    return -1;
}

// Unlike GetClipBase this takes any layer and tests it first, so a base returns its own index.
int CMangaEngine::FindClipBaseIndex(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l) return -1;
    for (int j = index; j >= 0; --j) {
        const CMangaLayer* below = GetLayer(j);
        if (below->GetParentId() == l->GetParentId() && below->IsClipBase()) return j;
    }
    return -1;
}

namespace {

// The buffer getter comes in as a member pointer, so one body serves both pixel depths. Image and
// rectangle are those of the base layer, not of the layer at index. Without a base, baseIndex is
// -1 and both pointers are null.
template <class Image>
Image* ClipBaseCache(const CMangaEngine& e, int index, TRect*& rect, int& baseIndex, int slot,
                     Image* (CMangaLayer::*buffer)(int) const) {
    baseIndex = e.FindClipBaseIndex(index);
    rect = nullptr;
    const CMangaLayer* base = e.GetLayer(baseIndex);
    if (!base) return nullptr;
    rect = base->GetClipBufferRect(slot);
    return (base->*buffer)(slot);
}

}  // namespace

CImage32* CMangaEngine::GetClipBaseCache32(int index, TRect*& rect, int& baseIndex,
                                           int slot) const {
    return ClipBaseCache(*this, index, rect, baseIndex, slot, &CMangaLayer::GetClipBuffer32);
}

CImage64* CMangaEngine::GetClipBaseCache64(int index, TRect*& rect, int& baseIndex,
                                           int slot) const {
    return ClipBaseCache(*this, index, rect, baseIndex, slot, &CMangaLayer::GetClipBuffer64);
}

// The return value and ends are the same. A layer under a hidden folder or in a broken chain never
// ends a group, while its own visibility is not asked.
bool CMangaEngine::EndsClipGroup(int index, bool& ends) const {
    ends = false;
    const CMangaLayer* l = GetLayer(index);
    if (!l || !l->IsClippingOrMasking()) return false;
    bool hidden = false;
    const TClimbEnd end = ClimbCached(*this, index, [&](int, const CMangaLayer& parent) {
        hidden = !parent.GetVisible();
        return !hidden;
    });
    if (end != TClimbEnd::kTopLevel) return false;
    // Only the very next list entry is examined. GetClipGroupBaseIfLast differs in that it skips
    // entries of other folders and looks on for siblings.
    const CMangaLayer* above = GetLayer(index + 1);
    ends = !above || !above->IsClippingOrMasking() || above->GetParentId() != l->GetParentId();
    return ends;
}

// Gives the base only for the topmost member of its group. With a base at 0 and clipped siblings
// at 1 and 2, index 1 gives -1 because 2 follows, and index 2 gives 0.
int CMangaEngine::GetClipGroupBaseIfLast(int index) const {
    const CMangaLayer* l = GetLayer(index);
    if (!l || !l->IsClippingOrMasking()) return -1;
    const int base = GetClipBase(index);
    if (base < 0) return -1;
    // Above the layer, members of the same folder share its base until the first one with
    // neither flag; a pass-through folder among them does not count as a later member.
    for (int j = index + 1; j < layers.GetCount(); ++j) {
        const CMangaLayer* above = GetLayer(j);
        if (above->GetParentId() != l->GetParentId()) continue;
        if (!above->IsClippingOrMasking()) break;
        if (!IsPassThroughFolder(*above)) return -1;
    }
    return base;
}

// Finds the nearest folder above that is not pass-through, or -1 when there is none. On the way
// visible is only ever cleared and opacity only scaled, so the caller must set both beforehand.
int CMangaEngine::GetThroughDestination(int index, bool& visible, int& opacity,
                                        int skipIndex) const {
    int destination = -1;
    ClimbById(*this, index, [&](int p, const CMangaLayer& parent) {
        if (!IsPassThroughFolder(parent)) {
            destination = p;
            return false;
        }
        // The skipped folder adds neither its visibility nor its opacity, but the climb goes on
        // through it.
        if (p != skipIndex) {
            if (!parent.GetVisible()) visible = false;
            // Wide, so an opacity out of 0..255 from a caller cannot overflow.
            opacity = static_cast<int>(int64_t(parent.GetAlpha()) * opacity / 255);
        }
        return true;
    });
    return destination;
}

// Lists the pass-through folders above a layer, nearest first. Folders themselves get an empty
// list.
std::vector<int32_t> CMangaEngine::GetThroughAncestors(int index, bool directParentOnly) const {
    std::vector<int32_t> out;
    const CMangaLayer* l = GetLayer(index);
    if (!l || l->IsFolder()) return out;
    ClimbCached(*this, index, [&](int p, const CMangaLayer& parent) {
        if (IsPassThroughFolder(parent)) out.push_back(p);
        // With directParentOnly the climb ends after the first parent, even when that one is not
        // pass-through and the list stays empty.
        return !directParentOnly;
    });
    return out;
}

// Must run after the parent indices are rebuilt, as UpdateAll does, since both the visibility test
// and the ancestor climb here read them. Hidden layers and those in a broken chain keep an empty
// list.
void CMangaEngine::RebuildThroughLists(bool directParentOnly) {
    const int n = layers.GetCount();
    throughLists.assign(static_cast<size_t>(n), std::vector<int32_t>());
    for (int i = 0; i < n; ++i) {
        bool broken = false;
        if (IsVisibleInTreeCached(i, broken))
            throughLists[static_cast<size_t>(i)] = GetThroughAncestors(i, directParentOnly);
    }
}

// The shared empty vector lets a reference be returned for any index. A reference to a real list
// lasts only until the next RebuildThroughLists, which replaces them all.
const std::vector<int32_t>& CMangaEngine::GetThroughList(int index) const {
    static const std::vector<int32_t> none;
    if (index < 0 || index >= static_cast<int>(throughLists.size())) return none;
    return throughLists[static_cast<size_t>(index)];
}

void CMangaEngine::InvalidateLayerCaches(int slot) {
    // An unknown slot falls back to slot 0 rather than being refused, which keeps the index passed
    // on within range.
    if (slot < 0 || slot >= kLayerScratchSlots) slot = 0;
    for (int i = 0; i < layers.GetCount(); ++i) layers.GetItem(i)->SetFolderBufferPending(1, slot);
}

// --- Layer panel rows --------------------------------------------------------------------------

void CMangaEngine::GetPanelLayers(std::vector<CMangaLayer*>& outLayers,
                                  std::vector<int32_t>& outIndices) const {
    // Both vectors are filled together, so the same position in each describes the same layer,
    // running from the bottom of the list to the top.
    outLayers.clear();
    outIndices.clear();
    for (int i = 0; i < layers.GetCount(); ++i) {
        if (!AreAncestorsOpen(i)) continue;
        outLayers.push_back(GetLayer(i));
        outIndices.push_back(i);
    }
}

// Rows count from the top of the list, opposite to the order of GetPanelLayers. With five layers
// and every folder open, index 3 is row 1.
int CMangaEngine::GetPanelRow(int index) const {
    if (!GetLayer(index) || !AreAncestorsOpen(index)) return -1;
    int row = 0;
    for (int i = layers.GetCount() - 1; i > index; --i)
        if (AreAncestorsOpen(i)) ++row;
    return row;
}

// A row past the end gives the layer count, which is one past the last valid index, so the result
// can serve as an insert position but must be checked before it is used as a layer.
int CMangaEngine::RowToLayerIndex(const std::vector<int32_t>& rows, int row) const {
    if (row < 0) return 0;
    if (row >= static_cast<int>(rows.size())) return layers.GetCount();
    return rows[static_cast<size_t>(row)];
}

// --- Placement of a new layer ------------------------------------------------------------------

CMangaLayer* CMangaEngine::GetInsertParent(bool& inFolder, bool& atActive, bool emptyFolderClosed,
                                           bool useActive, int& insertIndex) const {
    const int n = layers.GetCount();
    const int active = layers.GetCurrent();
    // The default place is just above the active layer, or 0 in an empty list.
    insertIndex = n == 0 ? 0 : active + 1;
    if (!useActive) return nullptr;
    CMangaLayer* current = GetLayer(active);
    // Without an active layer both flags are set and the index is passed on as it stands. Here and
    // below inFolder and atActive are only ever set to true, so the caller has to initialise them.
    if (!current) {
        inFolder = true;
        atActive = true;
        insertIndex = active;
        return nullptr;
    }
    int first = 0, last = 0;
    // A new layer goes inside an open folder. With emptyFolderClosed an open folder without
    // contents is treated as closed, so the layer lands beside it instead.
    if (current->IsFolder() && current->GetFolderOpen() &&
        !(emptyFolderClosed && !GetFolderContentRange(active, first, last))) {
        inFolder = true;
        atActive = true;
        // Contents lie below their folder, so inserting at the folder's own index makes the new
        // layer its topmost content: a folder at 5 moves to 6 and the layer takes 5.
        insertIndex = active;
        return current;
    }
    CMangaLayer* parent = GetLayer(GetParentIndex(active));
    if (parent) inFolder = true;
    // Here atActive is read as the caller's input and asks for the place below the active layer
    // instead of above it.
    if (atActive) insertIndex = active;
    return parent;
}

// A layer put between the active one and a clipping layer above it would cut into that group, so
// it is to clip as well. Folders on either side rule this out.
bool CMangaEngine::ShouldNewLayerClip(bool& clip) const {
    const int active = layers.GetCurrent();
    const CMangaLayer* current = GetLayer(active);
    const CMangaLayer* above = GetLayer(active + 1);
    clip = current && above && above->GetClipping() && !above->IsFolder() && !current->IsFolder();
    return clip;
}

// --- Layer sets --------------------------------------------------------------------------------

std::vector<int32_t> CMangaEngine::SaveLayerSelection() const {
    std::vector<int32_t> out;
    const int active = layers.GetCount() > 0 ? layers.GetCurrent() : -1;
    // The active layer always comes first, flagged or not, and an empty list gives a single -1.
    // The result is therefore never empty, and the rest follows in list order.
    out.push_back(active);
    for (int i = 0; i < layers.GetCount(); ++i)
        if (i != active && layers.IsSelected(i)) out.push_back(i);
    return out;
}

std::vector<int32_t> CMangaEngine::GetPanelSelection() const {
    return layers.GetSelectedIndices();
}

// Contents of a selected folder are included, found through cached parent indices.
// GetSelectedLayersExpanded collects the same kind of set but climbs by id, which suits callers
// that change the tree.
std::vector<int32_t> CMangaEngine::GetSelectedLayers() const {
    std::vector<int32_t> out;
    for (int i = 0; i < layers.GetCount(); ++i)
        if (IsLayerSelected(i)) out.push_back(i);
    return out;
}

std::vector<int32_t> CMangaEngine::GetSelectedLayersExpanded() const {
    std::vector<int32_t> out;
    for (int i = 0; i < layers.GetCount(); ++i)
        if (IsSelectedInTree(i)) out.push_back(i);
    return out;
}

// Drops each layer that has another listed layer above it, so an operation on whole folders meets
// every layer once. With a folder at 5 and its contents 3 and 4 all selected, only 5 remains.
std::vector<int32_t> CMangaEngine::GetSelectedRoots() const {
    const std::vector<int32_t> selected = GetSelectedLayers();
    std::vector<bool> listed(static_cast<size_t>(layers.GetCount()), false);
    for (int32_t i : selected) listed[static_cast<size_t>(i)] = true;
    std::vector<int32_t> out;
    for (int32_t i : selected) {
        bool underListed = false;
        ClimbById(*this, i, [&](int p, const CMangaLayer&) {
            // The table of flags makes this a direct lookup for each ancestor instead of a search
            // through selected.
            underListed = listed[static_cast<size_t>(p)];
            return !underListed;
        });
        if (!underListed) out.push_back(i);
    }
    return out;
}

namespace {

// Selected (itself or through a folder), visible and unlocked layers of which kindTest holds.
std::vector<int32_t> SelectedEditable(const CMangaEngine& e,
                                      bool (CMangaLayer::*kindTest)() const) {
    std::vector<int32_t> out;
    for (int i = 0; i < e.layers.GetCount(); ++i) {
        const CMangaLayer* l = e.GetLayer(i);
        if (e.IsLayerSelected(i) && !l->IsHiddenOrLocked() && (l->*kindTest)()) out.push_back(i);
    }
    return out;
}

}  // namespace

std::vector<int32_t> CMangaEngine::GetSelectedBitmapLayers() const {
    return SelectedEditable(*this, &CMangaLayer::IsBitmap);
}

std::vector<int32_t> CMangaEngine::GetSelectedTextLayers() const {
    return SelectedEditable(*this, &CMangaLayer::IsText);
}

std::vector<int32_t> CMangaEngine::GetSelectedWithContents(bool rasterOnly) const {
    std::vector<int32_t> out;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!IsLayerSelected(i)) continue;
        // A mask is enough to stay in the set, so a masked folder or text layer passes rasterOnly.
        // Hidden and locked layers are not filtered out here.
        if (rasterOnly && !l->HasMask() && !l->IsBitmapOrPen()) continue;
        out.push_back(i);
    }
    return out;
}

std::vector<int32_t> CMangaEngine::GetFilterTargets() const {
    std::vector<int32_t> out;
    const int active = layers.GetCurrent();
    const CMangaLayer* current = GetLayer(active);
    // An active folder whose mask is being edited is the only target. It is taken before any test
    // for hidden or locked, and the rest of the selection is ignored.
    if (current && current->IsFolder() && current->IsMaskActive()) {
        out.push_back(active);
        return out;
    }
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!IsLayerSelected(i) || l->IsHiddenOrLocked()) continue;
        if (l->IsBitmap() || (l->IsFolder() && l->IsMaskActive())) out.push_back(i);
    }
    return out;
}

// The deepest raster target decides: a 1-bit and a 32-bit layer together give 32. 64-bit layers
// count as 32 and 16-bit ones as 8. Folder masks are not counted, so 0 is possible even when
// GetFilterTargets is not empty.
int CMangaEngine::GetFilterTargetDepth() const {
    bool has32 = false, has8 = false, has1 = false;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!IsLayerSelected(i) || l->IsHiddenOrLocked() || !l->IsBitmap()) continue;
        has32 = has32 || l->Is32or64bpp();
        has8 = has8 || l->Is8or16bpp();
        has1 = has1 || l->Is1bpp();
    }
    return has32 ? 32 : has8 ? 8 : has1 ? 1 : 0;
}

std::vector<int32_t> CMangaEngine::GetLayersInRect(const TRect& rect, bool selectedOnly,
                                                   bool skipClipping) const {
    std::vector<int32_t> out;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        // Visibility and locks are taken through the tree, so a hidden or locked folder excludes
        // everything inside it.
        if (l->IsFolder() || !IsVisibleInTree(i) || IsLockedInTree(i)) continue;
        if (selectedOnly && !IsSelectedInTree(i)) continue;
        if (skipClipping && l->GetClipping()) continue;
        // Tile bounds are in the layer's own coordinates, so the rectangle is moved the opposite
        // way: x 100 with a layer offset of 30 is tested at 70.
        const TRect moved = Moved(rect, -l->GetOffsetX(), -l->GetOffsetY());
        if (!TRect::Intersect(l->GetTileBounds(), moved).IsEmpty()) out.push_back(i);
    }
    return out;
}

// --- Bounds ------------------------------------------------------------------------------------

TRect CMangaEngine::GetFolderContentBounds(int index, bool exact) const {
    TRect u;
    int first = 0, last = 0;
    if (!GetFolderContentRange(index, first, last)) return u;
    // The folder sits at last and is left out. Each raster layer's bounds are shifted by its
    // offset before the union, so the result is in document coordinates.
    for (int j = first; j < last; ++j) {
        const CMangaLayer* c = GetLayer(j);
        if (c->IsBitmap())
            u.Union(Moved(RasterBounds(*c, exact), c->GetOffsetX(), c->GetOffsetY()));
    }
    return u;
}

// A selection with content takes precedence and the layers are then not looked at. Otherwise the
// result is the union over the layers flagged in the panel, by their own flags only.
TRect CMangaEngine::GetEditBounds(bool exact) const {
    CMangaSelection* selection = GetSelection(currentSelection);
    if (selection && selection->IsSelected()) {
        // Tile bounds of the selection are returned without the one-pixel margin that the exact
        // bounds get.
        if (!exact) return selection->mask.GetTileBounds();
        TRect r = selection->mask.GetContentBounds();
        r.Inflate(1, 1);
        return r;
    }
    TRect u;
    for (int i = 0; i < layers.GetCount(); ++i) {
        if (!layers.IsSelected(i)) continue;
        const CMangaLayer* l = GetLayer(i);
        bool pixels = false, maskTarget = false;
        // Pixels and mask are separate targets, and one layer may add both to the union.
        l->GetTargets(pixels, maskTarget);
        if (pixels) {
            if (l->IsFolder()) {
                u.Union(GetFolderContentBounds(i, exact));
            } else if (l->IsBitmap()) {
                u.Union(Moved(RasterBounds(*l, exact), l->GetOffsetX(), l->GetOffsetY()));
            } else if (l->IsPen()) {
                // Selected strokes are the pen tool's; until they exist the content counts.
                u.Union(Moved(
                    exact ? l->GetImage32().GetContentBounds() : l->GetImage32().GetTileBounds(),
                    l->GetOffsetX(), l->GetOffsetY()));
            }
        }
        if (maskTarget && l->GetMask()) {
            const CMangaLayerMask* m = l->GetMask();
            // The mask has an offset of its own, so it is placed by that and not by the layer's.
            u.Union(Moved(exact ? m->image.GetContentBounds() : m->image.GetTileBounds(),
                          m->GetOffsetX(), m->GetOffsetY()));
        }
    }
    // On this path the margin is added to tile bounds as well as to exact ones.
    u.Inflate(1, 1);
    return u;
}

// --- Document-wide tests -----------------------------------------------------------------------

bool CMangaEngine::HasTextLayer() const {
    for (int i = 0; i < layers.GetCount(); ++i)
        if (GetLayer(i)->IsText()) return true;
    return false;
}

// Stops at the first layer whose backup grid has something marked.
bool CMangaEngine::AnyLayerDirty() const {
    for (int i = 0; i < layers.GetCount(); ++i)
        if (!GetLayer(i)->GetBackupGrid().IsClean()) return true;
    return false;
}

// True as soon as one raster layer does not cover the canvas exactly, through either an offset or
// a different size. Other kinds are ignored.
bool CMangaEngine::HasMisplacedRasterLayers() const {
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!l->IsBitmap()) continue;
        if (!l->HasNoOffset() || l->GetWidth() != width || l->GetHeight() != height) return true;
    }
    return false;
}

// Measures allocated tiles only, so a large but mostly empty layer weighs little. The count is
// widened to 64 bits before the multiplication to keep the product from overflowing. Masks are not
// included.
uint64_t CMangaEngine::GetLargestLayerBytes() const {
    uint64_t best = 0;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        const uint64_t bytes =
            static_cast<uint64_t>(AllocatedTilesOfKind(*l)) * TileBytesOfKind(l->GetKind());
        best = std::max(best, bytes);
    }
    return best;
}

}  // namespace neet
