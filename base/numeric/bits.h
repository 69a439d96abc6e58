// Bit tables and run operations on 1-bit rows (bit 0 of a byte is the leftmost pixel),
// plus in-place byte-order swaps for big-endian file fields.
#pragma once

#include <cstdint>

namespace neet {

// Read-only tables, constant-initialised before any code runs.
struct TBitTables {
    uint8_t bit[8];          // 1 << k
    uint8_t low[8];          // (1 << k) - 1: bits below k
    uint8_t high[8];         // 0xFF << k, cut to 8 bits: bits k and above
    uint8_t width[9];        // (1 << n) - 1: a run of n bits from bit 0; width[8] = 0xFF
    uint8_t popCount8[256];  // set bits of every byte value
    uint8_t popCount4[16];
    uint8_t popCount2[4];
};

const TBitTables& GetBitTables();

// bit[k] = 1 << k; pixel x of a 1-bit row is GetBitMaskTable()[x & 7] of byte x / 8.
const uint8_t* GetBitMaskTable();

// Raster operations on bits: s is the source (or fill) bit, d the destination bit.
enum : int {
    kBitOpCopy = 0,    // s
    kBitOpAnd = 1,     // d AND s
    kBitOpOr = 2,      // d OR s
    kBitOpAndNot = 3,  // d AND NOT s
    kBitOpXor = 4,     // d XOR s
};

// Applies op with s = value to bits first .. first + count - 1 of the row. Unknown ops and
// count <= 0 leave the row unchanged; bits outside the run are never touched.
void BitRunOp(uint8_t* row, int first, int count, bool value, int op);

// dst bit (dfirst + i) = op(src bit (sfirst + i), dst bit) for i in [0, count).
void BitRunCopy(const uint8_t* src, int sfirst, int count, uint8_t* dst, int dfirst, int op);

// Reverses the 8 bits in place: converts rows between lowest-bit-first and highest-bit-first.
void ReverseBitOrder(uint8_t& b);

void Swap16(void* p);
void Swap32(void* p);
inline void Swap16If(void* p, bool swap) {
    if (swap) Swap16(p);
}
inline void Swap32If(void* p, bool swap) {
    if (swap) Swap32(p);
}
// Size 2 or 4 swaps; any other size does nothing.
void SwapBySize(void* p, int size);

// Unsigned arithmetic: a negative high (a sign-extended byte) must not shift a negative value.
inline uint16_t MakeWord(int low, int high) {
    return static_cast<uint16_t>((static_cast<unsigned>(high) << 8) |
                                 (static_cast<unsigned>(low) & 0xFFu));
}

}  // namespace neet
