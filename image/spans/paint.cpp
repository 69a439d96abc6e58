// Paint-operation tables shared by every span family, and the row fills.
#include "image/spans/paint.h"

#include <algorithm>
#include <initializer_list>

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

// A set of codes 0..70, built from inclusive ranges {first, last, first, last, ...}.
struct TOpSet {
    uint64_t bits[2] = {0, 0};
    constexpr TOpSet(std::initializer_list<int> ranges) {
        for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
            const int* r = ranges.begin() + i;
            for (int op = r[0]; op <= r[1]; ++op) bits[op >> 6] |= uint64_t(1) << (op & 63);
        }
    }
    constexpr bool Has(PaintOp op) const { return (bits[op >> 6] >> (op & 63)) & 1; }
};

// The codes whose spans change some destination pixel under a zero source, per destination
// depth and source kind, in the order of TSpanSource. The spans' own dispatch tables decide
// this, not the code alone: the defaults of the low depths copy or threshold the source, so
// most codes paint there; the test of this rule runs every span over a zero source.
constexpr int kSourceKinds = 5;
constexpr TOpSet kPaintsUnderZero[5][kSourceKinds] = {
    // 1 bit (no 64-bit sources)
    {{0, 1, 4, 6, 8, 57, 59, 70}, {59, 59}, {59, 59}, {}, {}},
    // 8 bits (no mask sources); code 63 is left to the key
    {{},
     {0, 1, 3, 3, 6, 6, 8, 27, 29, 57, 59, 59, 61, 62, 64, 67, 69, 69},
     {0, 3, 5, 6, 8, 27, 29, 51, 53, 53, 55, 59, 61, 70},
     {0, 3, 5, 6, 8, 27, 29, 70},
     {0, 3, 5, 6, 8, 70}},
    // 16 bits (no mask sources)
    {{},
     {0, 3, 5, 6, 8, 27, 29, 55, 57, 57, 59, 59, 61, 70},
     {0, 1, 3, 3, 5, 6, 8, 27, 29, 51, 53, 53, 55, 59, 61, 70},
     {0, 70},
     {0, 27, 29, 70}},
    // 32 bits
    {{0, 1, 53, 70},
     {0, 0, 53, 53, 61, 61},
     {0, 3, 53, 53, 55, 70},
     {0, 1, 3, 3, 53, 53, 55, 62, 65, 70},
     {0, 3, 53, 53, 55, 70}},
    // 64 bits
    {{53, 53},
     {53, 53, 66, 66},
     {0, 3, 53, 53, 55, 70},
     {0, 3, 53, 57, 59, 70},
     {0, 1, 3, 3, 53, 53, 55, 70}},
};

template <int Bits>
constexpr int DepthIndex() {
    return Bits == 1 ? 0 : Bits == 8 ? 1 : Bits == 16 ? 2 : Bits == 32 ? 3 : 4;
}

template <int Bits>
constexpr bool HasSourceKind(TSpanSource source) {
    if (source == TSpanSource::kMask1) return Bits == 1 || Bits == 32 || Bits == 64;
    if (source == TSpanSource::kImage64) return Bits != 1;
    return true;
}

}  // namespace

template <int Bits>
bool SpanKeepsZeroSource(const TPaintContext<Bits>& ctx, TSpanSource source) {
    const int kind = static_cast<int>(source);
    if (kind < 0 || kind >= kSourceKinds || !HasSourceKind<Bits>(source)) return false;
    if (static_cast<unsigned>(ctx.op) >= static_cast<unsigned>(kOpCount)) return false;
    // The 8-bit keyed copy of coverage passes over source values equal to its key.
    if constexpr (Bits == 8) {
        if (ctx.op == kOpKeyedCopy && source == TSpanSource::kCoverage8) return ctx.key == 0;
    }
    return !kPaintsUnderZero[DepthIndex<Bits>()][kind].Has(ctx.op);
}
template bool SpanKeepsZeroSource(const TPaintContext1&, TSpanSource);
template bool SpanKeepsZeroSource(const TPaintContext8&, TSpanSource);
template bool SpanKeepsZeroSource(const TPaintContext16&, TSpanSource);
template bool SpanKeepsZeroSource(const TPaintContext32&, TSpanSource);
template bool SpanKeepsZeroSource(const TPaintContext64&, TSpanSource);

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
