#include "image/transform/transform.h"

#include <cstddef>

namespace neet {

CTransform::CTransform() : meshPoints(std::size_t(kDefaultMeshSize) * kDefaultMeshSize) {}

void CTransform::SetMeshSize(int columns, int rows) {
    auto hold = [](int n) { return n < 1 ? 1 : (n > kMaxMeshSize ? kMaxMeshSize : n); };
    meshColumns = hold(columns);
    meshRows = hold(rows);
    meshPoints.assign(std::size_t(meshColumns) * std::size_t(meshRows), TPoint2());
}

}  // namespace neet
