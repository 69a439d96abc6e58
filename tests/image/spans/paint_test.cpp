// Paint-operation tables, context defaults, row fills and span runners.
#include "image/spans/paint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <type_traits>
#include <vector>

namespace neet {
namespace paint_test {

// Checks the mapping between blend modes and paint codes in both directions, the values a fresh
// context carries, which bytes the row fills touch, and the pointers and offsets that the runners
// hand to a span. The code tests compare against tables written out in full. The runner tests pass
// recording functions in place of real spans; these write to one global record, which each test
// resets before a run and reads afterwards.
TEST(PaintModeToOp, MapsEveryModeWithAndWithoutAlphaLock) {
    struct Case {
        // keep is the code expected with the alpha locked, full the one without. In each row full
        // is keep + 24, as in 4 and 28 for mode 1. The codes do not follow mode order: mode 2
        // gives 8, mode 3 gives 5 and mode 6 gives 27, so no single offset leads from mode to
        // code.
        int mode, keep, full;
    };
    const Case cases[] = {{1, 4, 28},
                          {2, 8, 32},
                          {3, 5, 29},
                          {4, 6, 30},
                          {5, 7, 31},
                          {6, 27, 51},
                          {7, 9, 33},
                          {8, 10, 34},
                          {9, 11, 35},
                          {10, 12, 36},
                          {11, 13, 37},
                          {12, 14, 38},
                          {13, 15, 39},
                          {14, 16, 40},
                          {15, 17, 41},
                          {16, 18, 42},
                          {17, 19, 43},
                          {18, 20, 44},
                          {19, 21, 45},
                          {20, 22, 46},
                          {21, 23, 47},
                          {22, 24, 48},
                          {23, 25, 49},
                          {24, 26, 50},
                          // "through" and unknown ids paint as normal
                          {0, 4, 28},
                          {25, 4, 28},
                          {-1, 4, 28},
                          {1000, 4, 28}};
    for (const Case& c : cases) {
        EXPECT_EQ(PaintModeToOp(c.mode, true), c.keep) << "mode " << c.mode;
        EXPECT_EQ(PaintModeToOp(c.mode, false), c.full) << "mode " << c.mode;
    }
}

TEST(PaintModeToOp, OpToModeInvertsTheMapOnBothRanges) {
    // Only modes 1 to 24 survive the round trip. Mode 0 and unknown modes share codes 4 and 28
    // with mode 1, so they would come back as 1.
    for (int mode = 1; mode <= 24; ++mode) {
        EXPECT_EQ(PaintOpToMode(PaintModeToOp(mode, true)), mode);
        EXPECT_EQ(PaintOpToMode(PaintModeToOp(mode, false)), mode);
    }
    // 3 and 52 lie just outside the blend codes 4..51, and 70 and 71 sit on either side of the end
    // of the known codes. None has a blend mode, so the answer is 0.
    for (int op : {-1, 0, 3, 52, 70, 71})
        EXPECT_EQ(PaintOpToMode(static_cast<PaintOp>(op)), 0) << op;
}

// Each blend-mode code is named for the mode it reaches, in both ranges.
TEST(PaintOp, BlendCodesAreNamedForTheirModes) {
    struct Case {
        PaintOp keep, full;
        int mode;
    };
    const Case cases[] = {
        {kOpNormalKeepAlpha, kOpNormal, kBlendNormal},
        {kOpAddKeepAlpha, kOpAdd, kBlendAdd},
        {kOpAdd2KeepAlpha, kOpAdd2, kBlendAdd2},
        {kOpSubKeepAlpha, kOpSub, kBlendSub},
        {kOpMulKeepAlpha, kOpMul, kBlendMul},
        {kOpDivKeepAlpha, kOpDiv, kBlendDiv},
        {kOpOverlayKeepAlpha, kOpOverlay, kBlendOverlay},
        {kOpScreenKeepAlpha, kOpScreen, kBlendScreen},
        {kOpLightKeepAlpha, kOpLight, kBlendLight},
        {kOpDarkKeepAlpha, kOpDark, kBlendDark},
        {kOpDiffKeepAlpha, kOpDiff, kBlendDiff},
        {kOpExclusionKeepAlpha, kOpExclusion, kBlendExclusion},
        {kOpDodgeKeepAlpha, kOpDodge, kBlendDodge},
        {kOpBurnKeepAlpha, kOpBurn, kBlendBurn},
        {kOpLDodgeKeepAlpha, kOpLDodge, kBlendLDodge},
        {kOpLBurnKeepAlpha, kOpLBurn, kBlendLBurn},
        {kOpSoftLightKeepAlpha, kOpSoftLight, kBlendSoftLight},
        {kOpHardLightKeepAlpha, kOpHardLight, kBlendHardLight},
        {kOpHueKeepAlpha, kOpHue, kBlendHue},
        {kOpSaturationKeepAlpha, kOpSaturation, kBlendSaturation},
        {kOpColorKeepAlpha, kOpColor, kBlendColor},
        {kOpLuminosityKeepAlpha, kOpLuminosity, kBlendLuminosity},
        {kOpHardMixKeepAlpha, kOpHardMix, kBlendHardMix},
        {kOpInverseKeepAlpha, kOpInverse, kBlendInverse},
    };
    // A set drops duplicates, so 24 rows with two codes each reach 48 entries only if no two names
    // share a value.
    std::set<int> seen;
    for (const Case& c : cases) {
        // Adds the mode's name to any failure message from this pass of the loop.
        SCOPED_TRACE(BlendModeName(c.mode));
        EXPECT_EQ(PaintOpToMode(c.keep), c.mode);
        EXPECT_EQ(PaintOpToMode(c.full), c.mode);
        EXPECT_EQ(PaintModeToOp(c.mode, true), c.keep);
        EXPECT_EQ(PaintModeToOp(c.mode, false), c.full);
        seen.insert(c.keep);
        seen.insert(c.full);
    }
    // Both ranges, every code once.
    EXPECT_EQ(seen.size(), 48u);
    // With 48 distinct codes, a lowest of 4 and a highest of 51 leave no gap between the two
    // ranges.
    EXPECT_EQ(*seen.begin(), kOpKeepAlphaFirst);
    EXPECT_EQ(*seen.rbegin(), kOpLayerLast);
}

// Codes from stored files may lie outside 0..70: a PaintOp holds any int unchanged.
TEST(PaintOp, HoldsEveryIntCode) {
    // An enum with a fixed underlying type of int can hold any int. Without one, casting a value
    // outside the range of its enumerators would be undefined.
    static_assert(std::is_same<std::underlying_type_t<PaintOp>, int>::value,
                  "stored codes are ints");
    for (int code : {INT_MIN, -1, 71, 1000, INT_MAX})
        EXPECT_EQ(static_cast<int>(static_cast<PaintOp>(code)), code);
}

TEST(PaintOpNeedsCoverage, FalseExactlyForTheCodesThatPaintUnderZeroCoverage) {
    const std::set<int> noCoverage = {0, 1, 8, 53, 55, 59, 61, 66};
    // Runs past both ends of 0..70, so unknown codes are checked too; they are expected to need
    // coverage.
    for (int op = -3; op <= 80; ++op) {
        EXPECT_EQ(PaintOpNeedsCoverage(static_cast<PaintOp>(op)), noCoverage.count(op) == 0)
            << "code " << op;
    }
}

TEST(PaintContext, DefaultsMatchTheInitialisers) {
    TPaintContext32 c32;
    EXPECT_EQ(c32.slot, -1);
    EXPECT_EQ(c32.op, 0);
    EXPECT_EQ(c32.opacity, 255);
    EXPECT_FALSE(c32.linear);
    // Opaque black, with the alpha in the top byte. The 64-bit context below holds the same colour
    // with 0xFFFF in its top 16 bits.
    EXPECT_EQ(c32.colour.ToWord(), 0xFF000000u);
    EXPECT_EQ(c32.key.ToWord(), 0u);
    EXPECT_EQ(c32.reference.ToWord(), 0u);
    EXPECT_EQ(c32.tolerance, 1);
    EXPECT_EQ(c32.texture, nullptr);
    EXPECT_EQ(c32.textureMode, 1);
    EXPECT_EQ(c32.textureStrength, 255);
    EXPECT_FALSE(c32.textureFirst);
    EXPECT_EQ(c32.falloff, nullptr);
    EXPECT_TRUE(c32.dirty.IsEmpty());

    TPaintContext64 c64;
    EXPECT_EQ(c64.opacity, 65535);
    EXPECT_EQ(c64.colour.ToWord(), 0xFFFF000000000000ull);
    TPaintContext16 c16;
    EXPECT_EQ(c16.opacity, 65535);
    EXPECT_EQ(c16.colour, 65535);
    TPaintContext8 c8;
    EXPECT_EQ(c8.opacity, 255);
    EXPECT_EQ(c8.colour, 255);
    TPaintContext1 c1;
    EXPECT_EQ(c1.colour & 1, 1);
}

TEST(FillRow, ZeroClearsEveryByteOtherValuesWholeElementsOnly) {
    uint8_t buf[10];
    std::memset(buf, 0xAB, sizeof buf);
    // The size is in bytes, not elements. Ten bytes hold two 32-bit elements and 2 spare bytes,
    // and a zero fill clears those as well.
    FillRow32(buf, 10, 0);
    for (uint8_t b : buf) EXPECT_EQ(b, 0);

    std::memset(buf, 0xAB, sizeof buf);
    FillRow32(buf, 10, 0x11223344u);
    uint32_t w[2];
    // Copied out instead of read through a cast pointer, because buf is only a byte array and need
    // not be aligned for uint32_t.
    std::memcpy(w, buf, 8);
    EXPECT_EQ(w[0], 0x11223344u);
    EXPECT_EQ(w[1], 0x11223344u);
    EXPECT_EQ(buf[8], 0xAB);
    EXPECT_EQ(buf[9], 0xAB);

    // Aligned as a row of 64-bit elements would be. Twenty bytes hold two of them, so the 4 bytes
    // from index 16 must keep 0xCD.
    alignas(8) uint8_t b64[20];
    std::memset(b64, 0xCD, sizeof b64);
    FillRow64(b64, 20, 0x0102030405060708ull);
    uint64_t q[2];
    std::memcpy(q, b64, 16);
    EXPECT_EQ(q[0], 0x0102030405060708ull);
    EXPECT_EQ(q[1], 0x0102030405060708ull);
    EXPECT_EQ(b64[16], 0xCD);

    alignas(2) uint8_t b16[5];
    std::memset(b16, 0xCD, sizeof b16);
    FillRow16(b16, 5, 0xBEEF);
    uint16_t h[2];
    std::memcpy(h, b16, 4);
    EXPECT_EQ(h[0], 0xBEEF);
    EXPECT_EQ(h[1], 0xBEEF);
    EXPECT_EQ(b16[4], 0xCD);

    uint8_t b8[3] = {1, 2, 3};
    FillRow8(b8, 2, 9);
    EXPECT_EQ(b8[0], 9);
    EXPECT_EQ(b8[1], 9);
    EXPECT_EQ(b8[2], 3);
}

TEST(FillRow, OneBitRowsTakeTheLowestBitOfTheValue) {
    uint8_t b[3] = {0x12, 0x34, 0x56};
    // 3 is binary 11, so bit 0 is set and each byte, eight pixels, becomes 0xFF. The size counts
    // bytes here too.
    FillRow1(b, 3, 3);
    for (uint8_t v : b) EXPECT_EQ(v, 0xFF);
    FillRow1(b, 3, 2);  // non-zero, but bit 0 clear
    for (uint8_t v : b) EXPECT_EQ(v, 0x00);
    FillRow1(nullptr, 3, 1);  // no row: nothing
}

// A span that records its arguments, to see what the runners pass.
struct Recorded {
    int calls = 0;
    const void* dst = nullptr;
    const void* src = nullptr;
    // -1 marks a position that the recorder was not given: after RecordRows both start and srcBit
    // still hold it.
    int start = -1;
    int srcBit = -1;
    int count = -1;
};
// The recorders' parameters leave no room for a result, so they report through this global. Assign
// a fresh Recorded() before each check, or calls and pointers from an earlier run remain.
Recorded g_rec;

void RecordRows(const TPaintContext32&, TPixel32* d, const uint16_t* s, int n) {
    ++g_rec.calls;
    g_rec.dst = d;
    g_rec.src = s;
    g_rec.count = n;
}
void RecordBits(const TPaintContext1&, uint8_t* d, int bit, const uint16_t* s, int n) {
    ++g_rec.calls;
    g_rec.dst = d;
    g_rec.start = bit;
    g_rec.src = s;
    g_rec.count = n;
}
void RecordMask(const TPaintContext32&, TPixel32* d, int start, const uint8_t* m, int bit, int n) {
    ++g_rec.calls;
    g_rec.dst = d;
    g_rec.start = start;
    g_rec.src = m;
    g_rec.srcBit = bit;
    g_rec.count = n;
}

TEST(SpanRunner, AdvancesBothRowsToTheirStarts) {
    TPaintContext32 ctx;
    TPixel32 dst[8];
    uint16_t cov[8] = {};
    g_rec = Recorded();
    // Coverage starts at element 2 and the destination at pixel 5. Both pointers arrive already
    // advanced, in whole elements rather than bytes, so the span needs only the count.
    RunSpanCoverage16x32(ctx, RecordRows, cov, 2, dst, 5, 3);
    EXPECT_EQ(g_rec.calls, 1);
    EXPECT_EQ(g_rec.dst, dst + 5);
    EXPECT_EQ(g_rec.src, cov + 2);
    EXPECT_EQ(g_rec.count, 3);
}

TEST(SpanRunner, MissingRowIsANoOp) {
    TPaintContext32 ctx;
    TPixel32 dst[4];
    // Can stay uninitialised because no span may run here, so nothing reads it.
    uint16_t cov[4];
    g_rec = Recorded();
    // Either row being null must stop the call. The record is not reset between the three runs, so
    // one count of 0 covers them all.
    RunSpanCoverage16x32(ctx, RecordRows, nullptr, 0, dst, 0, 4);
    RunSpanCoverage16x32(ctx, RecordRows, cov, 0, nullptr, 0, 4);
    RunSpanMask1(ctx, RecordMask, nullptr, 0, dst, 0, 4);
    EXPECT_EQ(g_rec.calls, 0);
}

TEST(SpanRunner, BitDestinationsAndMasksPassRowsUnadvanced) {
    TPaintContext1 c1;
    uint8_t bits[4];
    uint16_t cov[16] = {};
    g_rec = Recorded();
    // Pixel 11 lies inside the second byte, where no pointer can name it, so the row start and the
    // bit index travel separately. The 16-bit coverage is still advanced by 3.
    RunSpanCoverage16x1(c1, RecordBits, cov, 3, bits, 11, 5);
    EXPECT_EQ(g_rec.dst, bits);
    EXPECT_EQ(g_rec.start, 11);
    EXPECT_EQ(g_rec.src, cov + 3);

    TPaintContext32 c32;
    TPixel32 dst[4];
    uint8_t mask[2];
    g_rec = Recorded();
    // The destination is not advanced either, although its pixels are whole 32-bit values: the
    // span gets the row start with index 2, beside mask bit 9.
    RunSpanMask1(c32, RecordMask, mask, 9, dst, 2, 2);
    EXPECT_EQ(g_rec.dst, dst);
    EXPECT_EQ(g_rec.start, 2);
    EXPECT_EQ(g_rec.src, mask);
    EXPECT_EQ(g_rec.srcBit, 9);
}

}  // namespace paint_test
}  // namespace neet
