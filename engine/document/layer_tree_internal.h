// Climbs from a layer to its folders, shared by the tree queries, the repairs and the command
// tests. Every climb stops after as many steps as the list has layers, so a parent cycle read
// from a file ends it instead of looping.
#pragma once

#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {
namespace tree_internal {

// How a climb ended.
enum class TClimbEnd {
    kTopLevel,  // a parent id (or cached index) of -1
    kMissing,   // a parent id naming no layer, or a cached index outside the list
    kCycle,     // more steps than layers: the parents form a loop
    kStopped,   // the visitor asked to stop
    kBadStart,  // the start index is outside the list
};

// Visits every ancestor of layer index, nearest first, finding each parent by id (the first
// layer in list order with that id). visit(parentIndex, parentLayer) returns false to stop.
template <class F>
TClimbEnd ClimbById(const CMangaEngine& e, int index, F&& visit) {
    const CMangaLayer* layer = e.GetLayer(index);
    if (!layer) return TClimbEnd::kBadStart;
    const int count = e.layers.GetCount();
    for (int steps = 0; steps < count; ++steps) {
        const int32_t parentId = layer->GetParentId();
        if (parentId == -1) return TClimbEnd::kTopLevel;
        const int p = e.GetLayerIndexById(parentId);
        if (p < 0) return TClimbEnd::kMissing;
        layer = e.GetLayer(p);
        if (!visit(p, *layer)) return TClimbEnd::kStopped;
    }
    return TClimbEnd::kCycle;
}

// The same through the cached parent indices; an index outside the list ends it as missing.
template <class F>
TClimbEnd ClimbCached(const CMangaEngine& e, int index, F&& visit) {
    const CMangaLayer* layer = e.GetLayer(index);
    if (!layer) return TClimbEnd::kBadStart;
    const int count = e.layers.GetCount();
    for (int steps = 0; steps < count; ++steps) {
        const int p = layer->GetParentIndex();
        if (p == -1) return TClimbEnd::kTopLevel;
        layer = e.GetLayer(p);
        if (!layer) return TClimbEnd::kMissing;
        if (!visit(p, *layer)) return TClimbEnd::kStopped;
    }
    return TClimbEnd::kCycle;
}

inline bool IsPassThroughFolder(const CMangaLayer& l) {
    return l.IsFolder() && l.IsThrough();
}

}  // namespace tree_internal
}  // namespace neet
