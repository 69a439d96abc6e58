// Repairs of the tree's bookkeeping after loading or copying: cached parent indices, duplicate
// ids, and parent links a file got wrong (naming nothing, naming a layer below, cycles, layers
// outside their folder's block). Only ids, parent ids and cached indices change; every layer
// keeps its place in the list.
#include <unordered_set>

#include "engine/document/document.h"
#include "engine/document/layer_tree_internal.h"
#include "engine/layer/layer.h"

namespace neet {

void CMangaEngine::RebuildParentIndices() {
    const int n = layers.GetCount();
    for (int i = 0; i < n; ++i) {
        CMangaLayer* l = GetLayer(i);
        l->SetParentIndex(-1);
        const int32_t parentId = l->GetParentId();
        if (parentId == -1) continue;
        // From the layer's own place upward, wrapping, so the nearest folder above wins when a
        // file repeats an id.
        for (int k = 0; k < n; ++k) {
            const int j = (i + k) % n;
            if (GetLayer(j)->GetId() == parentId) {
                l->SetParentIndex(j);
                break;
            }
        }
    }
}

void CMangaEngine::FixDuplicateIds() {
    const int n = layers.GetCount();
    std::unordered_set<int32_t> seen;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        CMangaLayer* l = GetLayer(i);
        if (seen.insert(l->GetId()).second) continue;
        const int32_t shared = l->GetId();
        int32_t fresh = GetNextLayerId();
        // Past the largest id the next free one is searched from 0.
        if (fresh == GetMaxLayerId())
            for (fresh = 0; GetLayerIndexById(fresh) >= 0; ++fresh) {
            }
        l->SetId(fresh);
        seen.insert(fresh);
        // Which of the two folders a member belonged to cannot be told; members of both go to
        // the top level, keeping their places.
        for (int j = 0; j < n; ++j)
            if (GetLayer(j)->GetParentId() == shared) GetLayer(j)->SetParentId(-1);
        changed = true;
    }
    if (changed) RebuildParentIndices();
}

void CMangaEngine::RepairTree() {
    const int n = layers.GetCount();
    // A parent id naming no layer, or naming the layer itself or one at or below it: a folder
    // lies above its contents, and holding to that breaks every parent cycle a file can carry.
    for (int i = 0; i < n; ++i) {
        CMangaLayer* l = GetLayer(i);
        if (l->GetParentId() == -1) continue;
        const int p = GetLayerIndexById(l->GetParentId());
        if (p <= i) l->SetParentId(-1);
    }
    RebuildParentIndices();
    // Layers outside their folder's block (with a non-folder parent, or separated from it by a
    // layer of another folder) go to the top level, from the top of the list down so that the
    // blocks of the folders above are settled first.
    for (int i = n - 1; i >= 0; --i) {
        CMangaLayer* l = GetLayer(i);
        if (l->GetParentId() == -1) continue;
        if (!IsInsideParentBlock(i)) {
            l->SetParentId(-1);
            l->SetParentIndex(-1);
        }
    }
    RebuildParentIndices();
}

}  // namespace neet
