/*
 * Applies copy, AND, OR, AND-NOT and XOR to runs of bits that may start and end inside a byte,
 * taking the source from a constant fill or from a second bit row. The public run functions check
 * their arguments and turn the runtime op into a template argument, so the byte loops contain no
 * switch. Bytes only partly covered by a run go through a masked write whose masks come from one
 * table built at compile time. The bit reversal and byte swaps at the end work on their own.
 */
#include "base/numeric/bits.h"

namespace neet {

namespace {

constexpr TBitTables BuildBitTables() {
    TBitTables t{};
    for (int k = 0; k < 8; ++k) {
        t.bit[k] = static_cast<uint8_t>(1 << k);
        t.low[k] = static_cast<uint8_t>((1 << k) - 1);
        // The cast drops what is shifted past bit 7: k = 3 gives 0x7F8, stored as 0xF8.
        t.high[k] = static_cast<uint8_t>(0xFF << k);
    }
    for (int n = 0; n <= 8; ++n) t.width[n] = static_cast<uint8_t>((1 << n) - 1);
    for (int v = 0; v < 256; ++v) {
        int c = 0;
        for (int b = v; b != 0; b >>= 1) c += b & 1;
        t.popCount8[v] = static_cast<uint8_t>(c);
        if (v < 16) t.popCount4[v] = static_cast<uint8_t>(c);
        if (v < 4) t.popCount2[v] = static_cast<uint8_t>(c);
    }
    return t;
}

constexpr TBitTables kBitTables = BuildBitTables();

template <int Op>
inline uint8_t ApplyOp(uint8_t d, uint8_t s) {
    if constexpr (Op == kBitOpCopy) return s;
    if constexpr (Op == kBitOpAnd) return d & s;
    if constexpr (Op == kBitOpOr) return d | s;
    if constexpr (Op == kBitOpAndNot) return d & static_cast<uint8_t>(~s);
    if constexpr (Op == kBitOpXor) return d ^ s;
    return d;
}

// Bits where mask is 0 are written back as they were, so a run can share its end bytes with
// neighbouring pixels.
template <int Op>
inline void PutMasked(uint8_t* p, uint8_t s, uint8_t mask) {
    *p = static_cast<uint8_t>((*p & ~mask) | (ApplyOp<Op>(*p, s) & mask));
}

// Splits the run into a partial first byte, whole bytes and a partial last byte. With first = 5
// and count = 14 the masks are 0xE0 (3 bits), one full byte (8 bits) and 0x07 (3 bits).
template <int Op>
void RunOp(uint8_t* row, int first, int count, uint8_t fill) {
    uint8_t* p = row + first / 8;
    const int off = first & 7;
    if (off != 0) {
        // A run may end inside its first byte: first = 2, count = 3 gives mask 0x1C and leaves
        // count 0, so nothing further is written.
        const int n = count < 8 - off ? count : 8 - off;
        PutMasked<Op>(p, fill, static_cast<uint8_t>(kBitTables.width[n] << off));
        ++p;
        count -= n;
    }
    for (; count >= 8; count -= 8, ++p) *p = ApplyOp<Op>(*p, fill);
    // Without the test, a run ending on a byte boundary would access the byte after it, possibly
    // past the row.
    if (count > 0) PutMasked<Op>(p, fill, kBitTables.width[count]);
}

// Each step takes the bits left in one source byte; when they straddle a destination byte
// boundary the low part goes to the first byte and the high part to the next.
template <int Op>
void RunCopy(const uint8_t* src, int sfirst, int count, uint8_t* dst, int dfirst) {
    const uint8_t* s = src + sfirst / 8;
    uint8_t* d = dst + dfirst / 8;
    int soff = sfirst & 7;
    int doff = dfirst & 7;
    while (count > 0) {
        const int n = count < 8 - soff ? count : 8 - soff;
        const unsigned bits = (static_cast<unsigned>(*s) >> soff) & kBitTables.width[n];
        // Up to 15 bits wide: 8 source bits at doff = 5 have mask 0x1FE0, so 0xE0 applies to this
        // byte and 0x1F to the next.
        const unsigned v = bits << doff;
        const unsigned m = static_cast<unsigned>(kBitTables.width[n]) << doff;
        PutMasked<Op>(d, static_cast<uint8_t>(v), static_cast<uint8_t>(m));
        // Tests the mask, not the value, because zero source bits must also be applied; d + 1 is
        // accessed only when the run reaches it.
        if (m > 0xFF)
            PutMasked<Op>(d + 1, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(m >> 8));
        count -= n;
        soff += n;
        if (soff == 8) {
            soff = 0;
            ++s;
        }
        doff += n;
        // doff is at most 7 + 8 = 15 here, so one subtraction is enough.
        if (doff >= 8) {
            doff -= 8;
            ++d;
        }
    }
}

}  // namespace

const TBitTables& GetBitTables() {
    return kBitTables;
}

const uint8_t* GetBitMaskTable() {
    return kBitTables.bit;
}

void BitRunOp(uint8_t* row, int first, int count, bool value, int op) {
    // A negative first would pick a wrong bit: -1 / 8 is 0 while -1 & 7 is 7.
    if (row == nullptr || count <= 0 || first < 0) return;
    const uint8_t fill = value ? 0xFF : 0x00;
    switch (op) {
        case kBitOpCopy:
            RunOp<kBitOpCopy>(row, first, count, fill);
            break;
        case kBitOpAnd:
            RunOp<kBitOpAnd>(row, first, count, fill);
            break;
        case kBitOpOr:
            RunOp<kBitOpOr>(row, first, count, fill);
            break;
        case kBitOpAndNot:
            RunOp<kBitOpAndNot>(row, first, count, fill);
            break;
        case kBitOpXor:
            RunOp<kBitOpXor>(row, first, count, fill);
            break;
        default:
            break;
    }
}

void BitRunCopy(const uint8_t* src, int sfirst, int count, uint8_t* dst, int dfirst, int op) {
    if (src == nullptr || dst == nullptr || count <= 0 || sfirst < 0 || dfirst < 0) return;
    switch (op) {
        case kBitOpCopy:
            RunCopy<kBitOpCopy>(src, sfirst, count, dst, dfirst);
            break;
        case kBitOpAnd:
            RunCopy<kBitOpAnd>(src, sfirst, count, dst, dfirst);
            break;
        case kBitOpOr:
            RunCopy<kBitOpOr>(src, sfirst, count, dst, dfirst);
            break;
        case kBitOpAndNot:
            RunCopy<kBitOpAndNot>(src, sfirst, count, dst, dfirst);
            break;
        case kBitOpXor:
            RunCopy<kBitOpXor>(src, sfirst, count, dst, dfirst);
            break;
        default:
            break;
    }
}

// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40, 0x80.
void ReverseBitOrder(uint8_t& b) {
    unsigned v = b;
    v = ((v & 0xF0u) >> 4) | ((v & 0x0Fu) << 4);
    v = ((v & 0xCCu) >> 2) | ((v & 0x33u) << 2);
    v = ((v & 0xAAu) >> 1) | ((v & 0x55u) << 1);
    b = static_cast<uint8_t>(v);
}

// Works bytewise, so p needs no alignment.
void Swap16(void* p) {
    uint8_t* b = static_cast<uint8_t*>(p);
    const uint8_t t = b[0];
    b[0] = b[1];
    b[1] = t;
}

void Swap32(void* p) {
    uint8_t* b = static_cast<uint8_t*>(p);
    uint8_t t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

void SwapBySize(void* p, int size) {
    if (size == 2) {
        Swap16(p);
    } else if (size == 4) {
        Swap32(p);
    }
}

}  // namespace neet
