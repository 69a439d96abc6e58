// Paint-operation tables shared by every span family, and the row fills.
#include "image/spans/paint.h"

#include <algorithm>

namespace neet {

namespace {

// Blend-mode id of the keep-alpha code 4 + i: normal, add, add2, sub, mul, then div ... hardmix
// in id order, and inverse last.
constexpr int kModeOfKeepAlphaCode[24] = {1,  3,  4,  5,  2,  7,  8,  9,  10, 11, 12, 13,
                                          14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 6};

}  // namespace

PaintOp PaintModeToOp(int mode, bool keepAlpha) {
    const PaintOp base = keepAlpha ? kOpKeepAlphaFirst : kOpLayerFirst;
    for (int i = 0; i < 24; ++i) {
        if (kModeOfKeepAlphaCode[i] == mode) return static_cast<PaintOp>(base + i);
    }
    return base;  // "through" and unknown ids paint as normal
}

int PaintOpToMode(PaintOp op) {
    if (op >= kOpKeepAlphaFirst && op <= kOpKeepAlphaLast)
        return kModeOfKeepAlphaCode[op - kOpKeepAlphaFirst];
    if (op >= kOpLayerFirst && op <= kOpLayerLast) return kModeOfKeepAlphaCode[op - kOpLayerFirst];
    return 0;
}

bool PaintOpNeedsCoverage(PaintOp op) {
    switch (op) {
        case kOpReplace:
        case kOpIntersect:
        case kOpMulKeepAlpha:
        case kOpEraseOutside:
        case kOpMask:
        case kOpCut:
        case kOpPaintOutside:
        case kOpAlphaLimit:
            return false;
        default:
            return true;
    }
}

namespace {

template <class T>
void FillElements(void* row, size_t bytes, T value) {
    if (!row) return;
    if (value == 0) {
        std::memset(row, 0, bytes);
        return;
    }
    T* p = static_cast<T*>(row);
    std::fill(p, p + bytes / sizeof(T), value);
}

}  // namespace

void FillRow1(void* row, size_t bytes, uint32_t value) {
    if (row) std::memset(row, (value & 1) ? 0xFF : 0, bytes);
}
void FillRow8(void* row, size_t bytes, uint8_t value) {
    FillElements(row, bytes, value);
}
void FillRow16(void* row, size_t bytes, uint16_t value) {
    FillElements(row, bytes, value);
}
void FillRow32(void* row, size_t bytes, uint32_t value) {
    FillElements(row, bytes, value);
}
void FillRow64(void* row, size_t bytes, uint64_t value) {
    FillElements(row, bytes, value);
}

}  // namespace neet
