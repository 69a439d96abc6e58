/*
 * Checks the bit-run fill and copy, the bit tables, byte reversal and the byte-order helpers
 * against hand-worked bytes and a slow model. GetBit, SetBit and RefOp form that model: they apply
 * an op one bit at a time to a copy of a random row, and the result is compared with the whole row
 * the fast routine wrote. Comparing whole rows is what catches stray writes outside the run. Bits
 * are numbered from the lowest bit of byte 0 upward, and both the model and the expected bytes
 * rely on that order. Fixed seeds make the random rows repeat from run to run.
 */
#include "base/numeric/bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace bits_test {

using neet::BitRunCopy;
using neet::BitRunOp;

// Bit i sits in byte i / 8 at weight 1 << (i & 7), lowest bit first: bit 10 is mask 0x04 of byte
// 1. The index must be non-negative and inside the row.
int GetBit(const std::vector<uint8_t>& row, int i) {
    return (row[i / 8] >> (i & 7)) & 1;
}

void SetBit(std::vector<uint8_t>& row, int i, int v) {
    if (v) {
        row[i / 8] |= uint8_t(1 << (i & 7));
    } else {
        // The complement is taken in int and has its upper bits set, so the cast cuts it back to
        // eight: i = 2 gives 0xFB.
        row[i / 8] &= uint8_t(~(1 << (i & 7)));
    }
}

// Truth table of the ops on single bits, s from the source and d from the destination. Both must
// be 0 or 1, since case 3 uses the logical !s where a byte-wide version would need ~s. An op
// outside 0..4 returns d, which is the rule that unknown ops leave the destination alone.
int RefOp(int op, int s, int d) {
    switch (op) {
        case 0:
            return s;
        case 1:
            return d & s;
        case 2:
            return d | s;
        case 3:
            return d & !s;
        case 4:
            return d ^ s;
        default:
            return d;
    }
}

// The generator comes in by reference so that successive calls continue one sequence; a copy would
// repeat the same bytes.
std::vector<uint8_t> RandomRow(std::mt19937& rng, size_t bytes) {
    std::vector<uint8_t> row(bytes);
    for (auto& b : row) b = uint8_t(rng());
    return row;
}

TEST(BitTables, MatchTheirDefinitions) {
    const neet::TBitTables& t = neet::GetBitTables();
    // This compares addresses, not contents: the accessor must return the very table inside t.
    EXPECT_EQ(neet::GetBitMaskTable(), t.bit);
    const uint8_t bit[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    // low[n] holds the bits below bit n and high[n] the bits from n up, so the two are
    // complements: low[3] = 0x07 and high[3] = 0xF8.
    const uint8_t low[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F};
    const uint8_t high[8] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};
    EXPECT_EQ(0, std::memcmp(t.bit, bit, 8));
    EXPECT_EQ(0, std::memcmp(t.low, low, 8));
    EXPECT_EQ(0, std::memcmp(t.high, high, 8));
    // width[n] has the n lowest bits set and reaches n = 8, a full byte.
    EXPECT_EQ(t.width[1], 0x01);
    EXPECT_EQ(t.width[3], 0x07);
    EXPECT_EQ(t.width[8], 0xFF);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(t.popCount8[v], __builtin_popcount(v)) << v;
    for (int v = 0; v < 16; ++v) EXPECT_EQ(t.popCount4[v], __builtin_popcount(v)) << v;
    EXPECT_EQ(t.popCount2[0], 0);
    EXPECT_EQ(t.popCount2[3], 2);
}

TEST(BitRunOp, FillsRunAcrossByteBoundaryAndXorRestores) {
    std::vector<uint8_t> row(3, 0);
    // The run covers bits 3..12: bits 3..7 of byte 0 give 0xF8 and bits 0..4 of byte 1 give 0x1F.
    BitRunOp(row.data(), 3, 10, true, neet::kBitOpCopy);
    EXPECT_EQ(row[0], 0xF8);
    EXPECT_EQ(row[1], 0x1F);
    EXPECT_EQ(row[2], 0x00);
    // Xor with 1 flips the same ten bits, all set at this point, back to 0.
    BitRunOp(row.data(), 3, 10, true, neet::kBitOpXor);
    EXPECT_EQ(row, std::vector<uint8_t>(3, 0));
}

TEST(BitRunOp, ZeroOrNegativeCountAndUnknownOpChangeNothing) {
    std::vector<uint8_t> row = {0x5A, 0xA5};
    const std::vector<uint8_t> before = row;
    BitRunOp(row.data(), 3, 0, true, neet::kBitOpCopy);
    BitRunOp(row.data(), 3, -5, true, neet::kBitOpCopy);
    // The count covers both bytes, so an op number wrongly treated as a fill would show in the
    // row.
    BitRunOp(row.data(), 0, 16, true, 5);
    BitRunOp(row.data(), 0, 16, true, -1);
    EXPECT_EQ(row, before);
}

// Every op, value, start and length (runs ending inside, on and past byte boundaries) against a
// bit-by-bit model; bits outside the run must stay as they were.
TEST(BitRunOp, MatchesBitwiseModel) {
    std::mt19937 rng(7);
    for (int op = 0; op <= 5; ++op) {
        for (int value = 0; value <= 1; ++value) {
            for (int first = 0; first < 20; ++first) {
                for (int count = 0; count <= 40; ++count) {
                    // Nine bytes are 72 bits and the longest run ends at bit 58 (19 + 40 - 1), so
                    // the last byte stays outside the runs and reveals an overrun.
                    std::vector<uint8_t> row = RandomRow(rng, 9);
                    std::vector<uint8_t> expected = row;
                    for (int i = first; i < first + count; ++i) {
                        // Reads row while it is still untouched, so the call under test has to
                        // come after this loop.
                        SetBit(expected, i, RefOp(op, value, GetBit(row, i)));
                    }
                    BitRunOp(row.data(), first, count, value != 0, op);
                    ASSERT_EQ(row, expected) << "op " << op << " value " << value << " first "
                                             << first << " count " << count;
                }
            }
        }
    }
}

TEST(BitRunCopy, UnalignedCopyTouchesOnlyTheRun) {
    // Source bits 4..11 = 1; destination bits 6..13 must become 1, nothing else.
    const uint8_t src[2] = {0xF0, 0x0F};
    uint8_t dst[3] = {0x00, 0x00, 0x00};
    // Source and destination start at different bit offsets, 4 and 6, so whole bytes cannot simply
    // be moved: dst bits 6..7 give 0xC0 and bits 8..13 give 0x3F.
    BitRunCopy(src, 4, 8, dst, 6, neet::kBitOpCopy);
    EXPECT_EQ(dst[0], 0xC0);
    EXPECT_EQ(dst[1], 0x3F);
    EXPECT_EQ(dst[2], 0x00);

    uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    const uint8_t zeros[2] = {0x00, 0x00};
    // The inverse case shows that copy writes zeros too and clears only the run: byte 0 loses bits
    // 6..7 and becomes 0x3F.
    BitRunCopy(zeros, 4, 8, ones, 6, neet::kBitOpCopy);
    EXPECT_EQ(ones[0], 0x3F);
    EXPECT_EQ(ones[1], 0xC0);
    EXPECT_EQ(ones[2], 0xFF);
}

TEST(BitRunCopy, ZeroCountAndUnknownOpChangeNothing) {
    const uint8_t src[2] = {0xFF, 0xFF};
    uint8_t dst[2] = {0x12, 0x34};
    BitRunCopy(src, 0, 0, dst, 0, neet::kBitOpCopy);
    BitRunCopy(src, 0, -3, dst, 0, neet::kBitOpCopy);
    BitRunCopy(src, 0, 16, dst, 0, 9);
    EXPECT_EQ(dst[0], 0x12);
    EXPECT_EQ(dst[1], 0x34);
}

TEST(BitRunCopy, MatchesBitwiseModel) {
    std::mt19937 rng(11);
    for (int op = 0; op <= 5; ++op) {
        // Starts 0..9 on both sides pair up all bit offsets within a byte and also cover starts in
        // the second byte. With at most 35 bits the last one touched is bit 43, inside the 64-bit
        // rows.
        for (int sfirst = 0; sfirst < 10; ++sfirst) {
            for (int dfirst = 0; dfirst < 10; ++dfirst) {
                for (int count = 0; count <= 35; ++count) {
                    const std::vector<uint8_t> src = RandomRow(rng, 8);
                    std::vector<uint8_t> dst = RandomRow(rng, 8);
                    std::vector<uint8_t> expected = dst;
                    for (int i = 0; i < count; ++i) {
                        SetBit(expected, dfirst + i,
                               RefOp(op, GetBit(src, sfirst + i), GetBit(dst, dfirst + i)));
                    }
                    BitRunCopy(src.data(), sfirst, count, dst.data(), dfirst, op);
                    ASSERT_EQ(dst, expected) << "op " << op << " sfirst " << sfirst << " dfirst "
                                             << dfirst << " count " << count;
                }
            }
        }
    }
}

TEST(ReverseBitOrder, MirrorsTheByte) {
    uint8_t b = 0x01;
    neet::ReverseBitOrder(b);
    EXPECT_EQ(b, 0x80);
    b = 0xF0;
    neet::ReverseBitOrder(b);
    EXPECT_EQ(b, 0x0F);
    b = 0x35;  // 0011 0101 -> 1010 1100
    neet::ReverseBitOrder(b);
    EXPECT_EQ(b, 0xAC);
    for (int v = 0; v < 256; ++v) {
        uint8_t x = uint8_t(v);
        neet::ReverseBitOrder(x);
        for (int k = 0; k < 8; ++k) ASSERT_EQ((x >> k) & 1, (v >> (7 - k)) & 1) << v;
    }
}

TEST(ByteOrder, SwapsInPlace) {
    uint8_t two[2] = {0x12, 0x34};
    neet::Swap16(two);
    EXPECT_EQ(two[0], 0x34);
    EXPECT_EQ(two[1], 0x12);
    // The steps build on each other: the bytes are already swapped here, false must leave them so,
    // and true brings the first order back.
    neet::Swap16If(two, false);
    EXPECT_EQ(two[0], 0x34);
    neet::Swap16If(two, true);
    EXPECT_EQ(two[0], 0x12);

    uint8_t four[4] = {1, 2, 3, 4};
    neet::Swap32(four);
    EXPECT_EQ(four[0], 4);
    EXPECT_EQ(four[1], 3);
    EXPECT_EQ(four[2], 2);
    EXPECT_EQ(four[3], 1);
    neet::Swap32If(four, false);
    EXPECT_EQ(four[0], 4);
    neet::Swap32If(four, true);
    EXPECT_EQ(four[0], 1);
}

TEST(ByteOrder, SwapBySizeOnlyForTwoAndFour) {
    // All eight bytes are compared, so a swap must leave the bytes past its size alone. Size 8
    // passes through unswapped, as do 1 and 0.
    struct Case {
        int size;
        uint8_t expected[8];
    };
    const Case cases[] = {
        {2, {2, 1, 3, 4, 5, 6, 7, 8}}, {4, {4, 3, 2, 1, 5, 6, 7, 8}}, {8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}}, {0, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        neet::SwapBySize(bytes, c.size);
        EXPECT_EQ(0, std::memcmp(bytes, c.expected, 8)) << "size " << c.size;
    }
}

TEST(ByteOrder, MakeWordCutsTo16Bits) {
    EXPECT_EQ(neet::MakeWord(0x34, 0x12), 0x1234);
    EXPECT_EQ(neet::MakeWord(0x1FF, 0x12), 0x12FF);  // only the low byte of low counts
    EXPECT_EQ(neet::MakeWord(0x00, 0x1AB), 0xAB00);  // high is cut to 16 bits after the shift
    // Sign-extended bytes (a char field read as int) still give their bit pattern.
    EXPECT_EQ(neet::MakeWord(-1, -1), 0xFFFF);
    // -128 shifted left by eight has 0x8000 in its low 16 bits, and 0x34 fills the low byte.
    EXPECT_EQ(neet::MakeWord(0x34, -128), 0x8034);
}

}  // namespace bits_test
