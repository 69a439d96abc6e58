// A check of a document's layer tree that tests run after every structural change: unique ids,
// parents that are folders of the same document, every folder's contents in one block directly
// below it, no layer inside itself, and the active index and panel flags in step with the list.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {
namespace tree_integrity {

inline ::testing::AssertionResult TreeIntegrity(const CMangaEngine& doc) {
    const CMangaObjectList& list = doc.layers;
    const int n = list.GetCount();
    std::ostringstream why;
    if (list.GetFlags().GetCount() != n) {
        why << "flag count " << list.GetFlags().GetCount() << " != layer count " << n;
        return ::testing::AssertionFailure() << why.str();
    }
    if (n > kDocumentMaxLayers) return ::testing::AssertionFailure() << "more than 1024 layers";
    if (n == 0) {
        if (list.GetCurrent() != -1) return ::testing::AssertionFailure() << "active in empty list";
        return ::testing::AssertionSuccess();
    }
    const int active = list.GetCurrent();
    if (active < 0 || active >= n)
        return ::testing::AssertionFailure() << "active index " << active << " outside " << n;
    if (list.GetFlags().GetCurrent() != active)
        return ::testing::AssertionFailure()
               << "flag list current " << list.GetFlags().GetCurrent() << " != active " << active;
    if (!list.IsSelected(active))
        return ::testing::AssertionFailure() << "active layer " << active << " not selected";

    std::set<int32_t> ids;
    for (int i = 0; i < n; ++i) {
        const CMangaLayer* l = list.GetItem(i);
        if (!l) return ::testing::AssertionFailure() << "null layer at " << i;
        if (l->GetId() < 0) return ::testing::AssertionFailure() << "negative id at " << i;
        if (!ids.insert(l->GetId()).second)
            return ::testing::AssertionFailure()
                   << "id " << l->GetId() << " twice (at " << i << ")";
    }
    auto indexOf = [&](int32_t id) {
        for (int j = 0; j < n; ++j)
            if (list.GetItem(j)->GetId() == id) return j;
        return -1;
    };
    for (int i = 0; i < n; ++i) {
        const CMangaLayer* l = list.GetItem(i);
        if (l->GetParentId() == -1) continue;
        const int p = indexOf(l->GetParentId());
        if (p < 0)
            return ::testing::AssertionFailure()
                   << "layer " << i << " names missing parent " << l->GetParentId();
        if (!list.GetItem(p)->IsFolder())
            return ::testing::AssertionFailure() << "parent of " << i << " is no folder";
        if (p <= i)
            return ::testing::AssertionFailure()
                   << "layer " << i << " not below its folder at " << p;
        // Everything between the layer and its folder must lie inside that folder.
        for (int j = i + 1; j < p; ++j) {
            int q = j;
            int steps = 0;
            while (q >= 0 && q != p && steps++ <= n) {
                const int32_t pid = list.GetItem(q)->GetParentId();
                q = pid == -1 ? -1 : indexOf(pid);
            }
            if (q != p)
                return ::testing::AssertionFailure()
                       << "layer " << j << " between " << i << " and its folder " << p
                       << " lies outside that folder";
        }
    }
    return ::testing::AssertionSuccess();
}

// Ids and parent ids in list order, for comparing a tree before and after an operation.
inline std::vector<int32_t> LayerIds(const CMangaEngine& doc) {
    std::vector<int32_t> out;
    for (int i = 0; i < doc.layers.GetCount(); ++i) out.push_back(doc.GetLayer(i)->GetId());
    return out;
}

inline std::vector<int32_t> LayerParents(const CMangaEngine& doc) {
    std::vector<int32_t> out;
    for (int i = 0; i < doc.layers.GetCount(); ++i) out.push_back(doc.GetLayer(i)->GetParentId());
    return out;
}

}  // namespace tree_integrity

#define ExpectTreeIntegrity(doc) EXPECT_TRUE(::neet::tree_integrity::TreeIntegrity(doc))

}  // namespace neet
