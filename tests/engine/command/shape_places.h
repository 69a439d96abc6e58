// Shared by the vector command tests: the bit-exact record of a vector layer's shapes and the
// flags a committed shape move returns.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"

namespace neet {
namespace command_test {

constexpr int kMovedFlags = 291;

// Every coordinate of every shape, bit for bit, and the selection.
inline std::vector<uint64_t> Places(const CMangaLayer& layer) {
    std::vector<uint64_t> out;
    auto bits = [&out](double v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        out.push_back(b);
    };
    const CShapeList& list = layer.GetVectorList().GetList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CShapeObject* s = list.GetItem(i);
        out.push_back(uint64_t(uint32_t(s->box.x)) << 32 | uint32_t(s->box.y));
        out.push_back(uint64_t(uint32_t(s->box.w)) << 32 | uint32_t(s->box.h));
        for (const TPoint2& p : s->points) {
            bits(p.x);
            bits(p.y);
        }
        out.push_back(list.IsSelected(i) ? 1 : 0);
    }
    return out;
}

}  // namespace command_test
}  // namespace neet
