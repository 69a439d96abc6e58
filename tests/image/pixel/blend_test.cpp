// Blend modes: rounding divisions, mode ids and names, kernel lookup, the per-pixel kernels of
// every mode for 32- and 64-bit pixels, and the gamma tables.
#include "image/pixel/blend.h"
#include "image/pixel/blend_layer_reciprocal.h"
#include "image/pixel/opaque_normal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace neet {
namespace blend_test {

// ---------------------------------------------------------------------------------------------
// Rounding divisions

// On the range the 8-bit kernels feed it (products of two bytes and a little more) the
// division is exactly floor(x / 255).
TEST(Div255, EqualsIntegerDivisionOverTwoByteProducts) {
    // 65789 is 255 * 257 + 254, the last number whose quotient is 257. The largest product of two
    // bytes is 65025, which leaves 764 for the rounding terms that kernels add before dividing.
    for (int32_t x = 0; x <= 65789; ++x) ASSERT_EQ(Div255(x), x / 255) << x;
}

// Soft light feeds products of three bytes; there it may fall one below the quotient.
TEST(Div255, StaysWithinOneBelowQuotientOverThreeByteProducts) {
    // The loop ends at 16581375, well inside int32_t. The error goes one way only: a result above
    // the true quotient fails, so a kernel that divides this way can come out a step darker but
    // not brighter.
    for (int32_t x = 0; x <= 255 * 255 * 255; ++x) {
        const int32_t q = x / 255;
        const int32_t v = Div255(x);
        ASSERT_TRUE(v == q || v == q - 1) << x;
    }
}

// The exact range ends on 65789: one more and the result is one short.
TEST(Div255, ExactRangeEndsAt65789) {
    // The first miss falls on a whole multiple, 258 * 255 = 65790, where a slightly low
    // approximation has no remainder to hide its error. Feeding larger values to a kernel
    // therefore costs exactness first on clean quotients.
    EXPECT_EQ(Div255(65789), 257);
    EXPECT_EQ(Div255(65790), 257);  // 65790 / 255 = 258
}

// 254 and 65024 are each one below a multiple of 255 and must not round up; 255 and 65025 are the
// multiples themselves.
TEST(Div255, EdgeValues) {
    EXPECT_EQ(Div255(0), 0);
    EXPECT_EQ(Div255(254), 0);
    EXPECT_EQ(Div255(255), 1);
    EXPECT_EQ(Div255(65024), 254);
    EXPECT_EQ(Div255(65025), 255);
    // Multiples are the strictest inputs for a truncating approximation, and 255 * k is what a
    // channel k gives at full weight, so a miss here would darken pixels blended at full strength.
    for (int32_t k = 0; k <= 255; ++k) EXPECT_EQ(Div255(255 * k), k);
}

// The quotient changes only at multiples of 65535, so two values on each side of each of them
// catch a result that steps too early or too late. The last group reaches 65535 * 65535 + 2, just
// past the largest product of two channels.
TEST(Div65535, EqualsIntegerDivisionAroundEveryMultiple) {
    for (uint64_t k = 0; k <= 65535; ++k) {
        for (int e = -2; e <= 2; ++e) {
            // Below zero the unsigned x would wrap to a huge number far outside the range of the
            // division.
            if (k == 0 && e < 0) continue;
            // A negative offset becomes a number near 2^64, and the unsigned addition wraps back,
            // so k = 1 and e = -1 give 65534.
            const uint64_t x = 65535 * k + uint64_t(int64_t(e));
            ASSERT_EQ(Div65535(x), x / 65535) << x;
        }
    }
}

// Complements the test around the multiples with about a million spread values. The step 4093
// shares no factor with 65535 = 3 * 5 * 17 * 257, so the remainders vary from one sample to the
// next instead of repeating a short cycle.
TEST(Div65535, EqualsIntegerDivisionOnDenseSweep) {
    const uint64_t top = 65535ull * 65535ull;
    for (uint64_t x = 0; x <= top; x += 4093) ASSERT_EQ(Div65535(x), x / 65535) << x;
    // The first 2^20 values cover tiny products, such as those of near-clear pixels, without gaps.
    for (uint64_t x = 0; x < (1u << 20); ++x) ASSERT_EQ(Div65535(x), x / 65535) << x;
    // The top end is gapless too, since an approximation error that grows with x would show there
    // first. The 64-bit counter lets the loop include its last value without wrapping.
    for (uint64_t x = top - (1u << 20); x <= top; ++x) ASSERT_EQ(Div65535(x), x / 65535) << x;
}

TEST(Div65535, EdgeValues) {
    EXPECT_EQ(Div65535(0), 0u);
    EXPECT_EQ(Div65535(65534), 0u);
    EXPECT_EQ(Div65535(65535), 1u);
    // Full times full must come back as full: a result of 65534 would make an opaque source at
    // full weight slightly transparent.
    EXPECT_EQ(Div65535(65535ull * 65535ull), 65535u);
}

// ---------------------------------------------------------------------------------------------
// Pixel records

TEST(Pixel, WordsMatchMemoryOrder) {
    // Blue sits in the lowest bits and alpha in the highest, so 0x80402010 reads as alpha, red,
    // green, blue from the left. Each channel holds a different value, so a swapped pair shows.
    // The hexadecimal words in the kernel tables rely on this order.
    const TPixel32 p = TPixel32::FromWord(0x80402010u);
    EXPECT_EQ(p.b, 0x10);
    EXPECT_EQ(p.g, 0x20);
    EXPECT_EQ(p.r, 0x40);
    EXPECT_EQ(p.a, 0x80);
    EXPECT_EQ(p.ToWord(), 0x80402010u);
    // The same order with 16 bits a channel: masks such as 0xFFFF000000000000 in the later tests
    // select alpha because of it.
    const TPixel64 q = TPixel64::FromWord(0x8000400020001000ull);
    EXPECT_EQ(q.b, 0x1000);
    EXPECT_EQ(q.g, 0x2000);
    EXPECT_EQ(q.r, 0x4000);
    EXPECT_EQ(q.a, 0x8000);
    EXPECT_EQ(q.ToWord(), 0x8000400020001000ull);
    uint32_t w = 0xAABBCCDDu;
    TPixel32 m;
    // The copy below is only valid if the record has no padding and fills the word exactly.
    static_assert(sizeof m == sizeof w, "one word");
    // Fills the record as raw memory without going through FromWord, so ToWord has to agree with
    // the bytes as they lie and not merely undo FromWord.
    std::memcpy(&m, &w, sizeof w);
    EXPECT_EQ(m.ToWord(), w);
}

// The two-channels-a-word normal blend over opaque pixels gives BlendNormal32's words: every
// weight of the colour (an opaque colour at every opacity gives every weight) with every pair
// of colour and pixel channel values, each channel of the pair's pixel different so that a
// carry between fields shows; then translucent colours at every opacity.
TEST(OpaqueNormal32, EqualsBlendNormal32OverOpaquePixels) {
    // Blends one pixel both ways and compares whole words, alpha included. The three destination
    // channels always differ from one another, since each is dc with a different set of bits
    // flipped: none, all, or those of 0x5A.
    const auto check = [](const TPixel32& s, int w, uint32_t dc) {
        const TPixel32 d{uint8_t(dc), uint8_t(255 - dc), uint8_t(dc ^ 0x5A), 255};
        // BlendNormal32 works in place, so it gets its own copy and d stays intact for the other
        // form.
        TPixel32 want = d;
        BlendNormal32(want, s, uint8_t(w));
        // Colour and weight go into the object, and only the destination word is passed to Over.
        // Whatever is prepared from the colour must therefore hold for each destination value
        // tried.
        return TOpaqueNormal32(s, uint8_t(w)).Over(d.ToWord()) == want.ToWord();
    };
    // Mismatches are counted, not asserted one by one: there are over 16 million comparisons, and
    // a broken kernel would otherwise flood the log.
    int wrong = 0;
    for (int w = 0; w < 256; ++w)
        for (uint32_t sc = 0; sc < 256; ++sc) {
            // As sc runs through 0 to 255, each source channel takes all 256 values, each in a
            // different order, so the fields of a word carry unlike products.
            const TPixel32 s{uint8_t(sc), uint8_t(sc ^ 0x33), uint8_t(255 - sc), 255};
            for (uint32_t dc = 0; dc < 256; ++dc) wrong += !check(s, w, dc);
        }
    // A translucent colour has its alpha multiplied into the weight first, so these 6 * 256 * 86
    // cases check that product and its truncation. Alpha 0 is included, where the pixel has to
    // stay as it was.
    for (int sa : {0, 1, 77, 128, 200, 254})
        for (int w = 0; w < 256; ++w)
            for (uint32_t dc = 0; dc < 256; dc += 3)
                wrong += !check(TPixel32{uint8_t(dc * 7), 255, 0, uint8_t(sa)}, w, dc);
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------------------------
// Mode ids and names

struct ModeRow {
    // Ids run from 0 to 24 in table order. They are written out by hand so that a renumbered mode
    // fails against this table.
    int id;
    // The exact lower-case spelling that BlendModeFromName accepts and BlendModeName returns.
    const char* name;
    // The keep form changes colour only and leaves the destination alpha alone; the layer form
    // also writes the source-over alpha. They share one signature, so only the layer flag of the
    // lookup tells which one a caller gets.
    TBlendFunc32 keep32, layer32;
    // The 16-bit-a-channel pair. Both are null for a mode without 64-bit kernels, and the lookup
    // must then return null as well instead of some substitute.
    TBlendFunc64 keep64, layer64;
};

// Rows 0 and 6 carry nulls: "through" has no kernel in either width and "inverse" only 32-bit
// ones. Writing the functions out, not deriving them from the lookup, is what exposes two swapped
// entries. A new mode needs its row here, at the position of its id.
const ModeRow kModes[] = {
    {0, "through", nullptr, nullptr, nullptr, nullptr},
    {1, "normal", BlendNormal32, BlendLayerNormal32, BlendNormal64, BlendLayerNormal64},
    {2, "mul", BlendMul32, BlendLayerMul32, BlendMul64, BlendLayerMul64},
    {3, "add", BlendAdd32, BlendLayerAdd32, BlendAdd64, BlendLayerAdd64},
    {4, "add2", BlendAdd232, BlendLayerAdd232, BlendAdd264, BlendLayerAdd264},
    {5, "sub", BlendSub32, BlendLayerSub32, BlendSub64, BlendLayerSub64},
    {6, "inverse", BlendInverse32, BlendLayerInverse32, nullptr, nullptr},
    {7, "div", BlendDiv32, BlendLayerDiv32, BlendDiv64, BlendLayerDiv64},
    {8, "overlay", BlendOverlay32, BlendLayerOverlay32, BlendOverlay64, BlendLayerOverlay64},
    {9, "screen", BlendScreen32, BlendLayerScreen32, BlendScreen64, BlendLayerScreen64},
    {10, "light", BlendLight32, BlendLayerLight32, BlendLight64, BlendLayerLight64},
    {11, "dark", BlendDark32, BlendLayerDark32, BlendDark64, BlendLayerDark64},
    {12, "diff", BlendDiff32, BlendLayerDiff32, BlendDiff64, BlendLayerDiff64},
    {13, "exclusion", BlendExclusion32, BlendLayerExclusion32, BlendExclusion64,
     BlendLayerExclusion64},
    {14, "dodge", BlendDodge32, BlendLayerDodge32, BlendDodge64, BlendLayerDodge64},
    {15, "burn", BlendBurn32, BlendLayerBurn32, BlendBurn64, BlendLayerBurn64},
    {16, "ldodge", BlendLDodge32, BlendLayerLDodge32, BlendLDodge64, BlendLayerLDodge64},
    {17, "lburn", BlendLBurn32, BlendLayerLBurn32, BlendLBurn64, BlendLayerLBurn64},
    {18, "softlight", BlendSoftLight32, BlendLayerSoftLight32, BlendSoftLight64,
     BlendLayerSoftLight64},
    {19, "hardlight", BlendHardLight32, BlendLayerHardLight32, BlendHardLight64,
     BlendLayerHardLight64},
    {20, "hue", BlendHue32, BlendLayerHue32, BlendHue64, BlendLayerHue64},
    {21, "saturation", BlendSaturation32, BlendLayerSaturation32, BlendSaturation64,
     BlendLayerSaturation64},
    {22, "color", BlendColor32, BlendLayerColor32, BlendColor64, BlendLayerColor64},
    {23, "luminosity", BlendLuminosity32, BlendLayerLuminosity32, BlendLuminosity64,
     BlendLayerLuminosity64},
    {24, "hardmix", BlendHardMix32, BlendLayerHardMix32, BlendHardMix64, BlendLayerHardMix64},
};

TEST(BlendMode, EveryIdHasItsNameAndKernels) {
    // Fails as soon as a mode is added to the count without a row in the table, so the loop below
    // cannot skip it silently.
    ASSERT_EQ(sizeof kModes / sizeof kModes[0], size_t(kBlendModeCount));
    for (const ModeRow& m : kModes) {
        // Adds the mode name to each failure in the loop, since the checks themselves print only
        // ids and function addresses.
        SCOPED_TRACE(m.name);
        EXPECT_EQ(BlendModeName(m.id), m.name);
        // Checked in both directions, as the two conversions could disagree: a name that is not
        // found gives 1, which only "normal" may give.
        EXPECT_EQ(BlendModeFromName(m.name), m.id);
        // Compares addresses, not results, so a lookup that returns another mode's kernel fails
        // even where both happen to compute the same colours, as add and ldodge do.
        EXPECT_EQ(GetBlendFunc32(m.id, false), m.keep32);
        EXPECT_EQ(GetBlendFunc32(m.id, true), m.layer32);
        EXPECT_EQ(GetBlendFunc64(m.id, false), m.keep64);
        EXPECT_EQ(GetBlendFunc64(m.id, true), m.layer64);
    }
}

// The two fallbacks differ: an unknown id is named "normal" but gets no kernel. Code that blends
// by id must therefore check for null and cannot count on a silent normal blend.
TEST(BlendMode, UnknownIdsAreNormalAndHaveNoKernel) {
    EXPECT_EQ(BlendModeName(99), "normal");
    // 25 is the first id past the table, where an off-by-one bounds check would read beyond the
    // end.
    EXPECT_EQ(BlendModeName(25), "normal");
    EXPECT_EQ(BlendModeName(-1), "normal");
    EXPECT_EQ(GetBlendFunc32(25, false), nullptr);
    // A negative id would pass a check against the upper bound alone.
    EXPECT_EQ(GetBlendFunc32(-1, true), nullptr);
    EXPECT_EQ(GetBlendFunc64(1000, true), nullptr);
}

TEST(BlendMode, NamesMatchExactlyOrGiveNormal) {
    // "through" is the one name that gives 0. A failed lookup gives 1, so 0 is a real mode and not
    // an error value.
    EXPECT_EQ(BlendModeFromName("through"), 0);
    // Case counts: "Burn" is not "burn", which would be 15.
    EXPECT_EQ(BlendModeFromName("Burn"), 1);
    EXPECT_EQ(BlendModeFromName("THROUGH"), 1);
    EXPECT_EQ(BlendModeFromName(""), 1);
    // A longer and a shorter word around "burn" rule out prefix matching in either direction.
    EXPECT_EQ(BlendModeFromName("burnt"), 1);
    EXPECT_EQ(BlendModeFromName("bur"), 1);
    EXPECT_EQ(BlendModeFromName(" burn"), 1);
    // The string holds six characters, with a zero byte after "burn". A comparison that stops at
    // that byte would see "burn" and return 15; comparing the full length gives the fallback.
    EXPECT_EQ(BlendModeFromName(std::string("burn\0x", 6)), 1);
    EXPECT_EQ(BlendModeFromName("hardmix"), 24);
}

// ---------------------------------------------------------------------------------------------
// Kernel tables. Each row: mode name, layer form?, destination, source, weight, expected pixel.
// 32-bit rows use d = (B 40, G 128, R 230) and s = (B 200, G 100, R 20) so that the keyed modes
// take both branches within one pixel; the last rows of each mode blend a colour with itself.

struct Row32 {
    // A name, not an id, so running a row also passes through BlendModeFromName. A misspelt name
    // would turn into "normal" there and fail on its expected pixel, except where normal gives the
    // same result.
    const char* mode;
    // False rows keep the destination alpha, so the top byte of want equals that of d. True rows
    // compose it; their destination alphas run from clear and opaque to partly transparent values.
    bool layer;
    // Words in alpha, red, green, blue order. 0x80E68028 is alpha 128, red 230, green 128 and blue
    // 40.
    uint32_t d, s;
    // Opacity from 0 to 255, cut to a byte at the call. It multiplies with the source alpha:
    // weight 200 on alpha 192 gives an effective 38400 / 255 = 150.
    int w;
    // The exact word, with truncation included. "mul" at full weight: blue 200 * 40 / 255 = 31.4,
    // green 100 * 128 / 255 = 50.2 and red 20 * 230 / 255 = 18.04, which gives 0x12321F under the
    // unchanged alpha 0x80.
    uint32_t want;
};

struct Row64 {
    const char* mode;
    bool layer;
    // Four hexadecimal digits a channel: 0x9C40EA6080002710 is alpha 40000, red 60000, green 32768
    // and blue 10000.
    uint64_t d, s;
    // Held as int because it reaches 65535, which a signed 16-bit field could not store; the call
    // narrows it to uint16_t.
    int w;
    // Not always what the 32-bit rows suggest. A colour blended onto itself by hue, saturation,
    // color or luminosity comes back exact in 32 bits, but here green drops from 3A98 to 3A97 and
    // blue from B3B0 to B3AF.
    uint64_t want;
};

// clang-format off
const Row32 kRows32[] = {
    {"normal", false, 0x80E68028, 0xFF1464C8, 255, 0x801464C8},
    {"normal", false, 0x80E68028, 0xC01464C8, 200, 0x806A6F86},
    {"normal", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFE68028},
    {"normal", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"mul", false, 0x80E68028, 0xFF1464C8, 255, 0x8012321F},
    {"mul", false, 0x80E68028, 0xC01464C8, 200, 0x80695222},
    {"mul", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF12321F},
    {"mul", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x331F0E7F},
    {"add", false, 0x80E68028, 0xFF1464C8, 255, 0x80FAE4F0},
    {"add", false, 0x80E68028, 0xC01464C8, 200, 0x80F1BA9D},
    {"add", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFFAE4F0},
    {"add", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33B478FF},
    {"add2", false, 0x80E68028, 0xFF1464C8, 255, 0x80FAE4F0},
    {"add2", false, 0x80E68028, 0xC01464C8, 200, 0x80F1BA9D},
    {"add2", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFFAE4F0},
    {"add2", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33B478FF},
    {"sub", false, 0x80E68028, 0xFF1464C8, 255, 0x80D21C00},
    {"sub", false, 0x80E68028, 0xC01464C8, 200, 0x80DA4510},
    {"sub", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF0000A0},
    {"sub", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33000000},
    {"inverse", false, 0x80E68028, 0xFF1464C8, 255, 0x80297F4D},
    {"inverse", false, 0x80E68028, 0xC01464C8, 200, 0x80777F3D},
    {"inverse", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF297F4D},
    {"inverse", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x338AA395},
    {"div", false, 0x80E68028, 0xFF1464C8, 255, 0x80FFFF32},
    {"div", false, 0x80E68028, 0xC01464C8, 200, 0x80F4CA2D},
    {"div", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF16C6FF},
    {"div", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33FDFBFE},
    {"overlay", false, 0x80E68028, 0xFF1464C8, 255, 0x80D0643E},
    {"overlay", false, 0x80E68028, 0xC01464C8, 200, 0x80D96F34},
    {"overlay", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF2464A2},
    {"overlay", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x333F1CD3},
    {"screen", false, 0x80E68028, 0xFF1464C8, 255, 0x80E8B2D1},
    {"screen", false, 0x80E68028, 0xC01464C8, 200, 0x80E79D8B},
    {"screen", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFE8B2D1},
    {"screen", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33956AE9},
    {"light", false, 0x80E68028, 0xFF1464C8, 255, 0x80E680C8},
    {"light", false, 0x80E68028, 0xC01464C8, 200, 0x80E68086},
    {"light", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFE680C8},
    {"light", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"dark", false, 0x80E68028, 0xFF1464C8, 255, 0x80146428},
    {"dark", false, 0x80E68028, 0xC01464C8, 200, 0x806A6F28},
    {"dark", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF146428},
    {"dark", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"diff", false, 0x80E68028, 0xFF1464C8, 255, 0x80D21CA0},
    {"diff", false, 0x80E68028, 0xC01464C8, 200, 0x80DA456E},
    {"diff", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFD21CA0},
    {"diff", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33000000},
    {"exclusion", false, 0x80E68028, 0xFF1464C8, 255, 0x80D680B2},
    {"exclusion", false, 0x80E68028, 0xC01464C8, 200, 0x80DC8079},
    {"exclusion", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFD680B2},
    {"exclusion", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33755C6A},
    {"dodge", false, 0x80E68028, 0xFF1464C8, 255, 0x80F9D2B6},
    {"dodge", false, 0x80E68028, 0xC01464C8, 200, 0x80F1B07B},
    {"dodge", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFC4C8ED},
    {"dodge", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x338A4EFF},
    {"burn", false, 0x80E68028, 0xFF1464C8, 255, 0x80000000},
    {"burn", false, 0x80E68028, 0xC01464C8, 200, 0x805E3410},
    {"burn", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF000000},
    {"burn", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33000095},
    {"ldodge", false, 0x80E68028, 0xFF1464C8, 255, 0x80FAE4F0},
    {"ldodge", false, 0x80E68028, 0xC01464C8, 200, 0x80F1BA9D},
    {"ldodge", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFFAE4F0},
    {"ldodge", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33B478FF},
    {"lburn", false, 0x80E68028, 0xFF1464C8, 255, 0x80000000},
    {"lburn", false, 0x80E68028, 0xC01464C8, 200, 0x805E3410},
    {"lburn", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF000000},
    {"lburn", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x33000069},
    {"softlight", false, 0x80E68028, 0xFF1464C8, 255, 0x80D27149},
    {"softlight", false, 0x80E68028, 0xC01464C8, 200, 0x80DA773B},
    {"softlight", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF3C63A9},
    {"softlight", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x334823C1},
    {"hardlight", false, 0x80E68028, 0xFF1464C8, 255, 0x802464A3},
    {"hardlight", false, 0x80E68028, 0xC01464C8, 200, 0x80736F70},
    {"hardlight", false, 0xFF1464C8, 0xFFE68028, 255, 0xFFD1653E},
    {"hardlight", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x333F1CD3},
    {"hue", false, 0x80E68028, 0xFF1464C8, 255, 0x8056A1FF},
    {"hue", false, 0x80E68028, 0xC01464C8, 200, 0x809193A6},
    {"hue", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF974600},
    {"hue", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"saturation", false, 0x80E68028, 0xFF1464C8, 255, 0x80E1812D},
    {"saturation", false, 0x80E68028, 0xC01464C8, 200, 0x80E3802A},
    {"saturation", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF1064CE},
    {"saturation", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"color", false, 0x80E68028, 0xFF1464C8, 255, 0x8056A1FF},
    {"color", false, 0x80E68028, 0xC01464C8, 200, 0x809193A6},
    {"color", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF974600},
    {"color", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"luminosity", false, 0x80E68028, 0xFF1464C8, 255, 0x80974600},
    {"luminosity", false, 0x80E68028, 0xC01464C8, 200, 0x80B75D10},
    {"luminosity", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF56A1FF},
    {"luminosity", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x335A3CB4},
    {"hardmix", false, 0x80E68028, 0xFF1464C8, 255, 0x80000000},
    {"hardmix", false, 0x80E68028, 0xC01464C8, 200, 0x805E3410},
    {"hardmix", false, 0xFF1464C8, 0xFFE68028, 255, 0xFF000000},
    {"hardmix", false, 0x335A3CB4, 0xFF5A3CB4, 255, 0x330000FF},
    {"normal", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"normal", true, 0xFFE68028, 0xC01464C8, 200, 0xFF6A6F86},
    {"normal", true, 0x80E68028, 0xC01464C8, 200, 0xCB4A6B9E},
    {"normal", true, 0x401464C8, 0xFFE68028, 255, 0xFFE68028},
    {"normal", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"mul", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"mul", true, 0xFFE68028, 0xC01464C8, 200, 0xFF695222},
    {"mul", true, 0x80E68028, 0xC01464C8, 200, 0xCB56616C},
    {"mul", true, 0x401464C8, 0xFFE68028, 255, 0xFFB06C25},
    {"mul", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD6472DA3},
    {"add", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"add", true, 0xFFE68028, 0xC01464C8, 200, 0xFFF1BA9D},
    {"add", true, 0x80E68028, 0xC01464C8, 200, 0xCB8C8A9D},
    {"add", true, 0x401464C8, 0xFFE68028, 255, 0xFFEB995A},
    {"add", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD6754ECA},
    {"add2", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"add2", true, 0xFFE68028, 0xC01464C8, 200, 0xFFF1BA9D},
    {"add2", true, 0x80E68028, 0xC01464C8, 200, 0xCB8C8A9D},
    {"add2", true, 0x401464C8, 0xFFE68028, 255, 0xFFEB995A},
    {"add2", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD6754ED9},
    {"sub", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"sub", true, 0xFFE68028, 0xC01464C8, 200, 0xFFDA4510},
    {"sub", true, 0x80E68028, 0xC01464C8, 200, 0xCB835B65},
    {"sub", true, 0x401464C8, 0xFFE68028, 255, 0xFFAC5F46},
    {"sub", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD63E297D},
    {"inverse", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"inverse", true, 0xFFE68028, 0xC01464C8, 200, 0xFF777F3D},
    {"inverse", true, 0x80E68028, 0xC01464C8, 200, 0xCB5B7277},
    {"inverse", true, 0x401464C8, 0xFFE68028, 255, 0xFFB67F31},
    {"inverse", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD6685AAA},
    {"div", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"div", true, 0xFFE68028, 0xC01464C8, 200, 0xFFF4CA2D},
    {"div", true, 0x80E68028, 0xC01464C8, 200, 0xCB8E9170},
    {"div", true, 0x401464C8, 0xFFE68028, 255, 0xFFB1915D},
    {"div", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD68B75CA},
    {"overlay", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"overlay", true, 0xFFE68028, 0xC01464C8, 200, 0xFFD96F34},
    {"overlay", true, 0x80E68028, 0xC01464C8, 200, 0xCB836C73},
    {"overlay", true, 0x401464C8, 0xFFE68028, 255, 0xFFB57846},
    {"overlay", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65131BD},
    {"screen", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"screen", true, 0xFFE68028, 0xC01464C8, 200, 0xFFE79D8B},
    {"screen", true, 0x80E68028, 0xC01464C8, 200, 0xCB887F96},
    {"screen", true, 0x401464C8, 0xFFE68028, 255, 0xFFE68C52},
    {"screen", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD66B49C3},
    {"light", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"light", true, 0xFFE68028, 0xC01464C8, 200, 0xFFE68086},
    {"light", true, 0x80E68028, 0xC01464C8, 200, 0xCB887394},
    {"light", true, 0x401464C8, 0xFFE68028, 255, 0xFFE68050},
    {"light", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"dark", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"dark", true, 0xFFE68028, 0xC01464C8, 200, 0xFF6A6F28},
    {"dark", true, 0x80E68028, 0xC01464C8, 200, 0xCB566C6E},
    {"dark", true, 0x401464C8, 0xFFE68028, 255, 0xFFB17828},
    {"dark", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"diff", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"diff", true, 0xFFE68028, 0xC01464C8, 200, 0xFFDA456E},
    {"diff", true, 0x80E68028, 0xC01464C8, 200, 0xCB835B8A},
    {"diff", true, 0x401464C8, 0xFFE68028, 255, 0xFFE06646},
    {"diff", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD63E297D},
    {"exclusion", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"exclusion", true, 0xFFE68028, 0xC01464C8, 200, 0xFFDC8079},
    {"exclusion", true, 0x80E68028, 0xC01464C8, 200, 0xCB84738F},
    {"exclusion", true, 0x401464C8, 0xFFE68028, 255, 0xFFE1804A},
    {"exclusion", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD662459D},
    {"dodge", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"dodge", true, 0xFFE68028, 0xC01464C8, 200, 0xFFF1B07B},
    {"dodge", true, 0x80E68028, 0xC01464C8, 200, 0xCB8C8690},
    {"dodge", true, 0x401464C8, 0xFFE68028, 255, 0xFFDD9259},
    {"dodge", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD66841CA},
    {"burn", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"burn", true, 0xFFE68028, 0xC01464C8, 200, 0xFF5E3410},
    {"burn", true, 0x80E68028, 0xC01464C8, 200, 0xCB525565},
    {"burn", true, 0x401464C8, 0xFFE68028, 255, 0xFFAC5F1D},
    {"burn", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD63E29AA},
    {"ldodge", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"ldodge", true, 0xFFE68028, 0xC01464C8, 200, 0xFFF1BA9D},
    {"ldodge", true, 0x80E68028, 0xC01464C8, 200, 0xCB8C8A9D},
    {"ldodge", true, 0x401464C8, 0xFFE68028, 255, 0xFFEB995A},
    {"ldodge", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD6754ECA},
    {"lburn", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"lburn", true, 0xFFE68028, 0xC01464C8, 200, 0xFF5E3410},
    {"lburn", true, 0x80E68028, 0xC01464C8, 200, 0xCB525565},
    {"lburn", true, 0x401464C8, 0xFFE68028, 255, 0xFFAC5F1D},
    {"lburn", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD63E299D},
    {"softlight", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"softlight", true, 0xFFE68028, 0xC01464C8, 200, 0xFFDA773B},
    {"softlight", true, 0x80E68028, 0xC01464C8, 200, 0xCB836F76},
    {"softlight", true, 0x401464C8, 0xFFE68028, 255, 0xFFBB7848},
    {"softlight", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65434B7},
    {"hardlight", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"hardlight", true, 0xFFE68028, 0xC01464C8, 200, 0xFF736F70},
    {"hardlight", true, 0x80E68028, 0xC01464C8, 200, 0xCB5A6C8B},
    {"hardlight", true, 0x401464C8, 0xFFE68028, 255, 0xFFE0792D},
    {"hardlight", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65131BD},
    {"hue", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"hue", true, 0xFFE68028, 0xC01464C8, 200, 0xFF9193A6},
    {"hue", true, 0x80E68028, 0xC01464C8, 200, 0xCB667BA1},
    {"hue", true, 0x401464C8, 0xFFE68028, 255, 0xFFD2711D},
    {"hue", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"saturation", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"saturation", true, 0xFFE68028, 0xC01464C8, 200, 0xFFE3802A},
    {"saturation", true, 0x80E68028, 0xC01464C8, 200, 0xCB87736F},
    {"saturation", true, 0x401464C8, 0xFFE68028, 255, 0xFFB07851},
    {"saturation", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"color", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"color", true, 0xFFE68028, 0xC01464C8, 200, 0xFF9193A6},
    {"color", true, 0x80E68028, 0xC01464C8, 200, 0xCB667BA1},
    {"color", true, 0x401464C8, 0xFFE68028, 255, 0xFFD2711D},
    {"color", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"luminosity", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"luminosity", true, 0xFFE68028, 0xC01464C8, 200, 0xFFB75D10},
    {"luminosity", true, 0x80E68028, 0xC01464C8, 200, 0xCB756565},
    {"luminosity", true, 0x401464C8, 0xFFE68028, 255, 0xFFC1885D},
    {"luminosity", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD65A3CB4},
    {"hardmix", true, 0x00E68028, 0xC01464C8, 200, 0x961464C8},
    {"hardmix", true, 0xFFE68028, 0xC01464C8, 200, 0xFF5E3410},
    {"hardmix", true, 0x80E68028, 0xC01464C8, 200, 0xCB525565},
    {"hardmix", true, 0x401464C8, 0xFFE68028, 255, 0xFFAC5F1D},
    {"hardmix", true, 0x995A3CB4, 0x995A3CB4, 255, 0xD63E29CA},
};

// 64-bit rows: d = (B 10000, G 32768, R 60000), s = (B 50000, G 25000, R 5000).
const Row64 kRows64[] = {
    {"normal", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40138861A8C350ULL},
    {"normal", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40865371DE6FD2ULL},
    {"normal", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEA6080002710ULL},
    {"normal", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A98B3B0ULL},
    {"mul", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C4011E130D41DCDULL},
    {"mul", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40858E5B2122BFULL},
    {"mul", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF11E130D41DCDULL},
    {"mul", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x23281F880D697E20ULL},
    {"add", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40FDE8E1A8EA60ULL},
    {"add", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40F378AD798203ULL},
    {"add", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFFDE8E1A8EA60ULL},
    {"add", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328B3B07530FFFFULL},
    {"add2", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40FDE8E1A8EA60ULL},
    {"add2", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40F378AD798203ULL},
    {"add2", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFFDE8E1A8EA60ULL},
    {"add2", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328B3B07530FFFFULL},
    {"sub", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40D6D81E580000ULL},
    {"sub", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40E147528614DFULL},
    {"sub", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF000000009C40ULL},
    {"sub", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328000000000000ULL},
    {"div", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40FFFFFFFF3332ULL},
    {"div", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40F471BB9A2CB6ULL},
    {"div", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF1555C34EFFFFULL},
    {"div", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328FFFDFFFBFFFEULL},
    {"overlay", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40D80D61A83B9BULL},
    {"overlay", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40E1D771DE30A0ULL},
    {"overlay", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF23C361A89926ULL},
    {"overlay", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x23283F101AD2D281ULL},
    {"screen", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40EC07B0D4CC93ULL},
    {"screen", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40EB2496BC7423ULL},
    {"screen", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEC07B0D4CC93ULL},
    {"screen", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328942867C7E940ULL},
    {"light", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40EA608000C350ULL},
    {"light", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40EA6080006FD2ULL},
    {"light", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEA608000C350ULL},
    {"light", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A98B3B0ULL},
    {"dark", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40138861A82710ULL},
    {"dark", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40865371DE2710ULL},
    {"dark", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF138861A82710ULL},
    {"dark", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A98B3B0ULL},
    {"diff", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40D6D81E589C40ULL},
    {"diff", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40E14752865DA2ULL},
    {"diff", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFD6D81E589C40ULL},
    {"diff", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328000000000000ULL},
    {"exclusion", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40DA258000AEC5ULL},
    {"exclusion", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40E2D180006642ULL},
    {"exclusion", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFDA258000AEC5ULL},
    {"exclusion", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232874A05A5E6B20ULL},
    {"dodge", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40FDBBCEF1A4C7ULL},
    {"dodge", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40F363A4C2619AULL},
    {"dodge", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFE736C350E67BULL},
    {"dodge", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x23288A6C4BFCFFFFULL},
    {"burn", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40000000000000ULL},
    {"burn", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C407D3B446414DFULL},
    {"burn", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF000000000000ULL},
    {"burn", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328000000009349ULL},
    {"ldodge", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40FDE8E1A8EA60ULL},
    {"ldodge", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40F378AD798203ULL},
    {"ldodge", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFFDE8E1A8EA60ULL},
    {"ldodge", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328B3B07530FFFFULL},
    {"lburn", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40000000000000ULL},
    {"lburn", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C407D3B446414DFULL},
    {"lburn", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF000000000000ULL},
    {"lburn", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x2328000000006761ULL},
    {"softlight", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40D99970D4471BULL},
    {"softlight", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40E28F78EF35FBULL},
    {"softlight", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF3E1061A8A324ULL},
    {"softlight", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232848762218C1BCULL},
    {"hardlight", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C4023C361A89925ULL},
    {"hardlight", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C408DE271DE5C30ULL},
    {"hardlight", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFD80D61A83B9BULL},
    {"hardlight", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x23283F101AD2D280ULL},
    {"hue", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40575BA24FFFFFULL},
    {"hue", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40A5E98FFA8C15ULL},
    {"hue", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF956744080000ULL},
    {"hue", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A97B3AFULL},
    {"saturation", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40E1F38236322BULL},
    {"saturation", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40E67381072C3BULL},
    {"saturation", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF0C426311CF92ULL},
    {"saturation", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A97B3AFULL},
    {"color", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40575BA24FFFFFULL},
    {"color", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40A5E98FFA8C15ULL},
    {"color", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF956744080000ULL},
    {"color", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A97B3AFULL},
    {"luminosity", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40956744080000ULL},
    {"luminosity", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C40C2CE641214DFULL},
    {"luminosity", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF575BA24FFFFFULL},
    {"luminosity", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232859D83A97B3AFULL},
    {"hardmix", false, 0x9C40EA6080002710ULL, 0xFFFF138861A8C350ULL, 65535, 0x9C40000000000000ULL},
    {"hardmix", false, 0x9C40EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x9C407D3B446414DFULL},
    {"hardmix", false, 0xFFFF138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFF000000000000ULL},
    {"hardmix", false, 0x232859D83A98B3B0ULL, 0xFFFF59D83A98B3B0ULL, 65535, 0x232800000000FFFFULL},
    {"normal", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"normal", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF865371DE6FD2ULL},
    {"normal", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A61DA6CB78A59ULL},
    {"normal", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEA6080002710ULL},
    {"normal", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A98B3B0ULL},
    {"mul", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"mul", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF858E5B2122BFULL},
    {"mul", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A6EEF66456462ULL},
    {"mul", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB5846CAB24CDULL},
    {"mul", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60748932D36A3D3ULL},
    {"add", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"add", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFF378AD798203ULL},
    {"add", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A97358471874BULL},
    {"add", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEF2497D756BFULL},
    {"add", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60774714BF1CA47ULL},
    {"add2", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"add2", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFF378AD798203ULL},
    {"add2", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A97358471874BULL},
    {"add2", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEF2497D756BFULL},
    {"add2", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60774714BF1D9A7ULL},
    {"sub", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"sub", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFE147528614DFULL},
    {"sub", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A908A631E5F4DULL},
    {"sub", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB12760BF43ACULL},
    {"sub", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6073F3D293E7E7BULL},
    {"div", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"div", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFF471BB9A2CB6ULL},
    {"div", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A9790899E6809ULL},
    {"div", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB65C906E5C06ULL},
    {"div", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6078B097509CA47ULL},
    {"overlay", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"overlay", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFE1D771DE30A0ULL},
    {"overlay", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A90BF6E9A6978ULL},
    {"overlay", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB9E2789742EAULL},
    {"overlay", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60751E9312FBCCFULL},
    {"screen", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"screen", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFEB2496BC7423ULL},
    {"screen", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A94287C1C8235ULL},
    {"screen", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEAC78BEB4F78ULL},
    {"screen", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6076B1B47F8C38BULL},
    {"light", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"light", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFEA6080006FD2ULL},
    {"light", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A93E073C780A0ULL},
    {"light", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEA6080004D35ULL},
    {"light", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A98B3B0ULL},
    {"dark", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"dark", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF865371DE2710ULL},
    {"dark", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A6F376E9A65F7ULL},
    {"dark", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB5EC78972710ULL},
    {"dark", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A98B3B0ULL},
    {"diff", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"diff", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFE14752865DA2ULL},
    {"diff", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A908A631E79F6ULL},
    {"diff", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFE59B682843ACULL},
    {"diff", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6073F3D293E7E7BULL},
    {"exclusion", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"exclusion", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFE2D180006642ULL},
    {"exclusion", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A911B73C77D1FULL},
    {"exclusion", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFE66980004831ULL},
    {"exclusion", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60761C544009E33ULL},
    {"dodge", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"dodge", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFF363A4C2619AULL},
    {"dodge", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A972D813F7B6AULL},
    {"dodge", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFE99A906F55CBULL},
    {"dodge", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60768393FBDCA47ULL},
    {"burn", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"burn", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF7D3B446414DFULL},
    {"burn", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A6BE25DF05F4DULL},
    {"burn", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB12760BF1D86ULL},
    {"burn", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6073F3D293EAA17ULL},
    {"ldodge", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"ldodge", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFF378AD798203ULL},
    {"ldodge", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A97358471874BULL},
    {"ldodge", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFEF2497D756BFULL},
    {"ldodge", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60774714BF1CA47ULL},
    {"lburn", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"lburn", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF7D3B446414DFULL},
    {"lburn", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A6BE25DF05F4DULL},
    {"lburn", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB12760BF1D86ULL},
    {"lburn", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6073F3D293E9D17ULL},
    {"softlight", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"softlight", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFE28F78EF35FBULL},
    {"softlight", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A910371316B6FULL},
    {"softlight", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFC04E7897455BULL},
    {"softlight", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60754B23356B7D8ULL},
    {"hardlight", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"hardlight", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF8DE271DE5C30ULL},
    {"hardlight", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A71FC6E9A796FULL},
    {"hardlight", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFE5E678972C13ULL},
    {"hardlight", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60751E9312FBCCFULL},
    {"hue", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"hue", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFA5E98FFA8C15ULL},
    {"hue", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A7ACA79A28AFBULL},
    {"hue", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFD5A1715B1D86ULL},
    {"hue", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A97B3AFULL},
    {"saturation", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"saturation", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFE67381072C3BULL},
    {"saturation", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A926F742867DCULL},
    {"saturation", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB42578EF5033ULL},
    {"saturation", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A97B3AFULL},
    {"color", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"color", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFA5E98FFA8C15ULL},
    {"color", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A7ACA79A28AFBULL},
    {"color", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFD5A1715B1D86ULL},
    {"color", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A97B3AFULL},
    {"luminosity", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"luminosity", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFFC2CE641214DFULL},
    {"luminosity", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A8560698C5F4DULL},
    {"luminosity", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFC67B88605C06ULL},
    {"luminosity", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD60759D83A97B3AFULL},
    {"hardmix", true, 0x0000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0x7736138861A8C350ULL},
    {"hardmix", true, 0xFFFFEA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xFFFF7D3B446414DFULL},
    {"hardmix", true, 0x8000EA6080002710ULL, 0xC350138861A8C350ULL, 40000, 0xBB9A6BE25DF05F4DULL},
    {"hardmix", true, 0x3E80138861A8C350ULL, 0xFFFFEA6080002710ULL, 65535, 0xFFFFB12760BF1D86ULL},
    {"hardmix", true, 0x985859D83A98B3B0ULL, 0x985859D83A98B3B0ULL, 65535, 0xD6073F3D293ECA47ULL},
};
// clang-format on

TEST(BlendKernel32, TableOfEveryModeBothForms) {
    // Goes from name to id to kernel the way a caller would, then compares the whole pixel. A
    // failure names the mode, the form and the inputs, and the loop goes on to the next row.
    for (const Row32& r : kRows32) {
        const int id = BlendModeFromName(r.mode);
        const TBlendFunc32 f = GetBlendFunc32(id, r.layer);
        // Has to stop the test, since the next step calls through the pointer.
        ASSERT_NE(f, nullptr) << r.mode;
        TPixel32 d = TPixel32::FromWord(r.d);
        // For the second "normal" row the effective alpha is 150, so blue is (200 * 150 + 40 *
        // 105) / 255 = 134, green (100 * 150 + 128 * 105) / 255 = 111 and red (20 * 150 + 230 *
        // 105) / 255 = 106. That is 0x6A6F86, with alpha 0x80 as before.
        f(d, TPixel32::FromWord(r.s), uint8_t(r.w));
        EXPECT_EQ(d.ToWord(), r.want) << r.mode << (r.layer ? " layer" : " keep") << std::hex
                                      << " d=" << r.d << " s=" << r.s << std::dec << " w=" << r.w;
    }
}

// Same path as the 32-bit table but with its own lookup and kernels. The table holds no "inverse"
// rows, because that mode has no 64-bit kernel and the null check would fail.
TEST(BlendKernel64, TableOfEveryModeBothForms) {
    for (const Row64& r : kRows64) {
        const int id = BlendModeFromName(r.mode);
        const TBlendFunc64 f = GetBlendFunc64(id, r.layer);
        ASSERT_NE(f, nullptr) << r.mode;
        TPixel64 d = TPixel64::FromWord(r.d);
        // For the second "normal" row the effective alpha is 50000 * 40000 / 65535 = 30518. Blue
        // becomes (50000 * 30518 + 10000 * 35017) / 65535 = 28626, or 0x6FD2. The true quotient is
        // 28626.99, so a rounding division would be one too high.
        f(d, TPixel64::FromWord(r.s), uint16_t(r.w));
        EXPECT_EQ(d.ToWord(), r.want) << r.mode << (r.layer ? " layer" : " keep") << std::hex
                                      << " d=" << r.d << " s=" << r.s << std::dec << " w=" << r.w;
    }
}

// Guards the tables themselves: a mode without rows would otherwise go untested while both table
// tests still pass.
TEST(BlendKernel, TablesCoverEveryModeInBothForms) {
    // Starts at 1 because "through" has no kernel to test.
    for (int id = 1; id < kBlendModeCount; ++id) {
        const std::string name = BlendModeName(id);
        int keep32 = 0, layer32 = 0, keep64 = 0, layer64 = 0;
        for (const Row32& r : kRows32) {
            // The left side is a std::string, so this compares text and not the addresses of two
            // literals.
            if (name == r.mode) ++(r.layer ? layer32 : keep32);
        }
        for (const Row64& r : kRows64) {
            if (name == r.mode) ++(r.layer ? layer64 : keep64);
        }
        // Minimums, so further rows may be added freely. The four keep cases are full weight,
        // partial weight, the two colours swapped, and a colour on itself.
        EXPECT_GE(keep32, 4) << name;
        // The five layer cases use a clear, an opaque and a half-transparent destination, then an
        // opaque source over a faint pixel, and a translucent colour on itself.
        EXPECT_GE(layer32, 5) << name;
        // The exception follows the null 64-bit entries of this mode in kModes; without it the two
        // checks would count zero rows and fail.
        if (id != kBlendInverse) {
            EXPECT_GE(keep64, 4) << name;
            EXPECT_GE(layer64, 5) << name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Rules every kernel keeps, over random pixels.

class EveryMode : public ::testing::TestWithParam<int> {};

// Weight and source alpha are multiplied, so a zero in either means no coverage. The whole word
// has to survive, including the colour of a clear destination, so a kernel must not normalise or
// clear a pixel it does not cover.
TEST_P(EveryMode, ZeroWeightOrTransparentSourceLeavesPixel32) {
    // Seeding with the mode id gives each mode its own pixels and makes a failure repeat on the
    // next run.
    std::mt19937 rng(GetParam());
    for (bool layer : {false, true}) {
        const TBlendFunc32 f = GetBlendFunc32(GetParam(), layer);
        for (int i = 0; i < 2000; ++i) {
            const uint32_t dw = rng(), sw = rng();
            TPixel32 d = TPixel32::FromWord(dw);
            f(d, TPixel32::FromWord(sw), 0);
            ASSERT_EQ(d.ToWord(), dw);
            // Only the source alpha is masked off; its colour and the weight stay random. The same
            // d can be reused because the check before has shown that it is unchanged.
            f(d, TPixel32::FromWord(sw & 0x00FFFFFFu), uint8_t(rng()));
            ASSERT_EQ(d.ToWord(), dw);
        }
    }
}

// The 64-bit forms of the same rule. A kernel that truncates its products could lose one step even
// at zero coverage, as the shift in BlendValue16 would, so the untouched pixel needs checking here
// separately.
TEST_P(EveryMode, ZeroWeightOrTransparentSourceLeavesPixel64) {
    std::mt19937_64 rng(GetParam());
    for (bool layer : {false, true}) {
        const TBlendFunc64 f = GetBlendFunc64(GetParam(), layer);
        // Skips the mode with no 64-bit kernel, which would otherwise be a call through null.
        if (!f) continue;
        for (int i = 0; i < 2000; ++i) {
            const uint64_t dw = rng(), sw = rng();
            TPixel64 d = TPixel64::FromWord(dw);
            f(d, TPixel64::FromWord(sw), 0);
            ASSERT_EQ(d.ToWord(), dw);
            // The mask clears the top 16 bits, where alpha lies, and keeps the three colour
            // channels.
            f(d, TPixel64::FromWord(sw & 0x0000FFFFFFFFFFFFull), uint16_t(rng()));
            ASSERT_EQ(d.ToWord(), dw);
        }
    }
}

// Random alphas on both pixels and random weights: the destination alpha may steer nothing it
// would change itself. Callers can rely on this to recolour a layer without altering its shape.
TEST_P(EveryMode, KeepAlphaNeverMovesAlpha) {
    std::mt19937_64 rng(GetParam() + 100);
    const TBlendFunc32 f32 = GetBlendFunc32(GetParam(), false);
    const TBlendFunc64 f64 = GetBlendFunc64(GetParam(), false);
    for (int i = 0; i < 2000; ++i) {
        TPixel32 d = TPixel32::FromWord(uint32_t(rng()));
        // Taken before the call, since the kernel overwrites d.
        const uint8_t a = d.a;
        // The order in which the two random arguments are drawn is up to the compiler, so the
        // pixels may differ between builds; the rule has to hold for each of them.
        f32(d, TPixel32::FromWord(uint32_t(rng())), uint8_t(rng()));
        ASSERT_EQ(d.a, a);
        // Ends only the 64-bit half of the pass; the 32-bit check above has already run.
        if (!f64) continue;
        TPixel64 e = TPixel64::FromWord(rng());
        const uint16_t b = e.a;
        f64(e, TPixel64::FromWord(rng()), uint16_t(rng()));
        ASSERT_EQ(e.a, b);
    }
}

// Onto a transparent pixel every layer kernel writes the source colour at the effective alpha;
// onto an opaque pixel it writes the keep-alpha result and stays opaque.
TEST_P(EveryMode, LayerFormOverClearAndOpaque32) {
    // The offset in the seed gives this test other pixels than the ones before it.
    std::mt19937 rng(GetParam() + 200);
    const TBlendFunc32 keep = GetBlendFunc32(GetParam(), false);
    const TBlendFunc32 layer = GetBlendFunc32(GetParam(), true);
    for (int i = 0; i < 3000; ++i) {
        const TPixel32 s = TPixel32::FromWord(rng());
        const uint8_t w = uint8_t(rng());
        // One random colour is used twice, first with alpha 0 and then with alpha 255, so both
        // halves of the pass start from the same colour channels.
        const uint32_t rgb = rng() & 0x00FFFFFFu;
        TPixel32 clear = TPixel32::FromWord(rgb);
        layer(clear, s, w);
        // The effective alpha, truncated: weight 200 on alpha 192 gives 150. The product is at
        // most 65025, so the division is exact.
        const int a = Div255(w * s.a);
        // The unrounded product decides. Weight 1 on alpha 200 gives a product of 200 and an alpha
        // of 0, yet the pixel is still written: it takes the source colour at alpha 0. Only a zero
        // product leaves it untouched.
        if (a == 0 && w * s.a == 0) {
            ASSERT_EQ(clear.ToWord(), rgb);
        } else {
            // The old colour of a clear pixel must not leak into the result, so the three channels
            // are those of the source without a rounding loss.
            ASSERT_EQ(clear.ToWord(), (TPixel32{s.b, s.g, s.r, uint8_t(a)}.ToWord()))
                << std::hex << s.ToWord() << " w=" << int(w);
        }
        TPixel32 opaque = TPixel32::FromWord(rgb | 0xFF000000u);
        // A second copy for the keep form, as both kernels write in place.
        TPixel32 kept = opaque;
        layer(opaque, s, w);
        keep(kept, s, w);
        if (GetParam() == kBlendNormal) {
            // Plain source-over divides by the unrounded alpha: at most one step apart.
            ASSERT_EQ(opaque.a, 255);
            // A case with a difference: s = 254 at alpha 254 and w = 2 over d = 0. The product is
            // 508 and the alpha 1. The keep form gives 254 / 255 = 0, while the layer form gives
            // 254 * 508 / 65278 = 1.
            ASSERT_LE(std::abs(opaque.b - kept.b), 1);
            ASSERT_LE(std::abs(opaque.g - kept.g), 1);
            ASSERT_LE(std::abs(opaque.r - kept.r), 1);
        } else {
            // For the other modes the two forms agree to the bit over an opaque pixel, so a
            // flattened background may use either one.
            ASSERT_EQ(opaque.ToWord(), kept.ToWord()) << std::hex << s.ToWord() << " w=" << int(w);
        }
    }
}

// Stricter than the 32-bit test in one place, as normal gets no tolerance, and different in
// another, the treatment of alphas that truncate to 0.
TEST_P(EveryMode, LayerFormOverClearAndOpaque64) {
    std::mt19937_64 rng(GetParam() + 300);
    const TBlendFunc64 keep = GetBlendFunc64(GetParam(), false);
    const TBlendFunc64 layer = GetBlendFunc64(GetParam(), true);
    // Without 64-bit kernels there is nothing to run, and the test passes for that mode.
    if (!layer) return;
    for (int i = 0; i < 3000; ++i) {
        const TPixel64 s = TPixel64::FromWord(rng());
        const uint16_t w = uint16_t(rng());
        const uint64_t rgb = rng() & 0x0000FFFFFFFFFFFFull;
        TPixel64 clear = TPixel64::FromWord(rgb);
        layer(clear, s, w);
        // The widening is needed because two 16-bit values multiply as int, and the product can
        // reach 4294836225.
        const uint64_t a = Div65535(uint64_t(w) * s.a);
        // Unlike in 32 bits, the truncated alpha decides. Weight 1 on alpha 60000 gives a nonzero
        // product but a = 0, and the pixel keeps its old colour.
        if (a == 0) {
            ASSERT_EQ(clear.ToWord(), rgb);
        } else {
            ASSERT_EQ(clear.ToWord(), (TPixel64{s.b, s.g, s.r, uint16_t(a)}.ToWord()));
        }
        // The mask sets all 16 alpha bits, which makes the pixel opaque without changing its
        // colour.
        TPixel64 opaque = TPixel64::FromWord(rgb | 0xFFFF000000000000ull);
        TPixel64 kept = opaque;
        layer(opaque, s, w);
        keep(kept, s, w);
        // Normal is exact here too, because its 64-bit layer form weights with the truncated
        // alpha. Over an opaque pixel the result alpha is 65535 and the destination weight 65535 -
        // a, just as in the keep form.
        ASSERT_EQ(opaque.ToWord(), kept.ToWord());
    }
}

// The result alpha is source-over: Div255(T) of the unrounded alpha sum (truncating for inverse),
// and a zero sum leaves the pixel alone.
TEST_P(EveryMode, LayerAlphaIsSourceOver32) {
    // Here the destination alpha is random as well, so this covers the range between the clear and
    // opaque ends of the tests before.
    std::mt19937 rng(GetParam() + 400);
    const TBlendFunc32 layer = GetBlendFunc32(GetParam(), true);
    for (int i = 0; i < 3000; ++i) {
        TPixel32 d = TPixel32::FromWord(rng());
        const TPixel32 s = TPixel32::FromWord(rng());
        const uint8_t w = uint8_t(rng());
        const int p = w * s.a;
        // The sum is the new coverage plus what is left of the old, all times 255. With both
        // alphas 153 at full weight, p = 39015 and t = 39015 + 39015 - 153 * 153 = 54621, which
        // gives alpha 214, the 0xD6 of the table.
        const int t = 255 * d.a + p - d.a * (GetParam() == kBlendInverse ? p / 255 : Div255(p));
        // Kept for the untouched case, where the colour is compared as well as alpha.
        const TPixel32 before = d;
        layer(d, s, w);
        // Zero only if the destination is clear and the product p is zero. Dividing the colours by
        // this sum would then be a division by zero, so the kernels have to return early.
        if (t == 0) {
            ASSERT_EQ(d, before);
        } else {
            // t is at most 65279, inside the range where Div255 is exact, so both branches ask for
            // the same alpha.
            ASSERT_EQ(d.a, GetParam() == kBlendInverse ? t / 255 : Div255(t));
        }
    }
}

// The upper bound is exclusive, so ids 1 to kBlendModeCount - 1 run and a new mode joins these
// tests by itself. Id 0 stays out because it has no kernel, and several tests call the 32-bit one
// without a null check.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::Range(1, int(kBlendModeCount)),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // The mode name becomes part of the test name. GoogleTest accepts
                             // only letters, digits and underscores there and needs the names to
                             // differ, so a mode name with a space or hyphen would break the
                             // suite.
                             return BlendModeName(i.param);
                         });

// ---------------------------------------------------------------------------------------------
// Channel edge cases at full weight of an opaque source: the kernel writes B(d, s).

int Channel32(TBlendFunc32 f, int d, int s) {
    // All three channels are equal, which makes one channel enough to read back. That suits modes
    // working channel by channel; the hue family would see a grey pixel without hue. d and s must
    // lie in 0 to 255 or the casts cut them.
    TPixel32 p{uint8_t(d), uint8_t(d), uint8_t(d), 255};
    // Opaque source and full weight give an effective alpha of 255, so no share of the old value
    // is mixed in.
    f(p, TPixel32{uint8_t(s), uint8_t(s), uint8_t(s), 255}, 255);
    return p.b;
}

// Same method with 65535 as full scale. The destination comes first, unlike in the value helpers
// below, which take the source first.
uint64_t Channel64(TBlendFunc64 f, uint64_t d, uint64_t s) {
    TPixel64 p{uint16_t(d), uint16_t(d), uint16_t(d), 65535};
    f(p, TPixel64{uint16_t(s), uint16_t(s), uint16_t(s), 65535}, 65535);
    return p.b;
}

// These are the inputs where the divisor of the mode reaches zero or full scale. Dodge by white
// lifts any value above 0 to white but leaves black black; burn by black mirrors that, and only
// white survives it.
TEST(BlendChannel, DodgeBurnDivAtTheEnds) {
    for (int d = 0; d <= 255; ++d) {
        EXPECT_EQ(Channel32(BlendDodge32, d, 255), d > 0 ? 255 : 0) << d;
        EXPECT_EQ(Channel32(BlendBurn32, d, 0), d < 255 ? 0 : 255) << d;
        EXPECT_EQ(Channel32(BlendDiv32, d, 255), d) << d;
    }
    // A full sweep is replaced by values at and next to both ends, one small value and the middle.
    for (uint64_t d : {0ull, 1ull, 300ull, 32768ull, 65534ull, 65535ull}) {
        EXPECT_EQ(Channel64(BlendDodge64, d, 65535), d > 0 ? 65535u : 0u) << d;
        EXPECT_EQ(Channel64(BlendBurn64, d, 0), d < 65535 ? 0u : 65535u) << d;
        EXPECT_EQ(Channel64(BlendDiv64, d, 65535), d) << d;
    }
}

// The result turns white when d + s reaches full scale: 127 + 127 = 254 stays black and 127 + 128
// = 255 is white. In between there is no grey, so being one off in the comparison flips a channel
// completely.
TEST(BlendChannel, HardMixThreshold) {
    EXPECT_EQ(Channel32(BlendHardMix32, 127, 127), 0);
    EXPECT_EQ(Channel32(BlendHardMix32, 127, 128), 255);
    EXPECT_EQ(Channel32(BlendHardMix32, 0, 254), 0);
    EXPECT_EQ(Channel32(BlendHardMix32, 0, 255), 255);
    EXPECT_EQ(Channel64(BlendHardMix64, 30000, 35534), 0u);
    // 30000 + 35535 = 65535 is the first sum to reach the limit.
    EXPECT_EQ(Channel64(BlendHardMix64, 30000, 35535), 65535u);
}

TEST(BlendChannel, OverlayIsOneStepBelowTextbookAtTheTop) {
    // The upper branch uses 511 - 2d, not 510 - 2d: with d = 255 and s = 0 that leaves 255 - 1 *
    // 255 / 255 = 254, so white under black loses a step.
    EXPECT_EQ(Channel32(BlendOverlay32, 255, 0), 254);
    // The same 511 makes the branches meet at the switch: d = 128 gives 255 - 255 * 255 / 255 = 0,
    // and d = 127 gives 2 * 127 * 0 / 255 = 0.
    EXPECT_EQ(Channel32(BlendOverlay32, 128, 0), 0);
    EXPECT_EQ(Channel32(BlendOverlay32, 127, 0), 0);
    EXPECT_EQ(Channel32(BlendOverlay32, 128, 255), 255);
    // d >= 128: 255 - (511 - 2d)(255 - s)/255; 200 over 100: 255 - 111*155/255 = 255 - 67.
    EXPECT_EQ(Channel32(BlendOverlay32, 200, 100), 188);
    // d < 128: 2ds/255; 100 over 200: 40000/255 = 156.
    EXPECT_EQ(Channel32(BlendOverlay32, 100, 200), 156);
    // The helper takes the source first: s = 0, d = 65535 gives 65535 - (131071 - 131070) * 65535
    // / 65535 = 65534, the value the kernel writes in the next check.
    EXPECT_EQ(OverlayValue16(0, 65535), 65534u);
    EXPECT_EQ(Channel64(BlendOverlay64, 65535, 0), 65534u);
    // First value of the upper branch: 65535 - (131071 - 65536) = 0.
    EXPECT_EQ(Channel64(BlendOverlay64, 32768, 0), 0u);
    EXPECT_EQ(OverlayValue16(65535, 32767), 65534u);  // 2*32767*65535/65535
}

TEST(BlendChannel, SoftLight8AtTheEnds) {
    // The shared square-root table supplies the bright end, so this test and the kernel depend on
    // it being built already.
    const uint8_t* sq = GetGammaTables().sqrt8;
    for (int d = 0; d <= 255; ++d) {
        // With a white source the square term has weight 0 and the table entry full weight, so the
        // entry has to come through the division unchanged.
        EXPECT_EQ(SoftLightValue8(255, d), sq[d]) << d;
        // With a black source only the square is left, d * d / 255. The expected value repeats the
        // nested Div255 because that division may fall one short on products of three bytes; a
        // plain / could differ by a step.
        EXPECT_EQ(SoftLightValue8(0, d), Div255(Div255(255 * d * d))) << d;
        EXPECT_EQ(Channel32(BlendSoftLight32, d, 255), sq[d]) << d;
    }
    // s = 100: 55*d*d/255/255 + 200*d/255 with d = 100: 550000/255 = 2156, /255 = 8; + 78.
    EXPECT_EQ(SoftLightValue8(100, 100), 86);
    // s = 200: 110*100/255 + sqrt8[100]*145/255 = 43 + 159*145/255 = 43 + 90.
    EXPECT_EQ(SoftLightValue8(200, 100), 133);
}

// The arguments are source, then destination, and the results are truncated to whole numbers after
// scaling by 65535.
TEST(BlendChannel, SixteenBitFloatHelpers) {
    EXPECT_EQ(SoftLightValue16(0, 65535), 65535u);
    EXPECT_EQ(SoftLightValue16(65535, 0), 0u);
    // A source near one half leaves the destination as it is, here without losing a step.
    EXPECT_EQ(SoftLightValue16(32768, 32768), 32768u);
    EXPECT_EQ(SoftLightValue16(65535, 40000), 51199u);  // sqrt(0.610361) * 65535
    // The darkening side: with s = 0.1526 and d = 0.6104, (1 - 2s) * d * d + 2s * d = 0.4451,
    // times 65535 = 29170.9.
    EXPECT_EQ(SoftLightValue16(10000, 40000), 29170u);
    // At the switch between the two halves the result stays at the middle value.
    EXPECT_EQ(HardLightValue16(32768, 32768), 32768u);
    EXPECT_EQ(HardLightValue16(0, 40000), 0u);
    EXPECT_EQ(HardLightValue16(65535, 100), 65535u);
    // Below one half the mode multiplies by twice the source, and a white destination passes that
    // through: 2 * 16384 = 32768.
    EXPECT_EQ(HardLightValue16(16384, 65535), 32768u);
    // 65535 = 255 * 257, so the step lands on both ends and gives a grid of 256 by 256 pairs.
    for (uint64_t s = 0; s <= 65535; s += 257) {
        for (uint64_t d = 0; d <= 65535; d += 257) {
            // The kernels store 16 bits a channel, so a result of 65536 from a float that rounds
            // up would wrap to black if narrowed.
            ASSERT_LE(SoftLightValue16(s, d), 65535u);
            ASSERT_LE(HardLightValue16(s, d), 65535u);
        }
    }
}

// Darkness of the source sets the strength: a white source changes nothing and a black one inverts
// fully. Between them the value moves by (255 - 2d) * k / 255 with k = 255 - s, so bright values
// fall and dark ones rise.
TEST(BlendChannel, InverseFollowsTheDarkOfTheSource) {
    for (int d = 0; d <= 255; ++d) {
        // The step has to be exactly 0 here, also for d above 127, where 255 - 2d is negative and
        // a shift rounds downwards.
        EXPECT_EQ(Channel32(BlendInverse32, d, 255), d) << d;
        EXPECT_EQ(Channel32(BlendInverse32, d, 0), 255 - d) << d;
    }
    // d = 40, s = 100 at a = 255: k = 155, h = 175*155 + 1 = 27126, d + 106 = 146.
    EXPECT_EQ(Channel32(BlendInverse32, 40, 100), 146);
    // d = 200: h = -145*155 + 1 = -22474, h >> 8 = -88, (-22474 - 88) >> 8 = -89: 111.
    EXPECT_EQ(Channel32(BlendInverse32, 200, 100), 111);
}

// Add and add2 agree while the sum stays in range. Once it passes 255 they part, because add
// clamps first and mixes afterwards, while add2 scales the source and clamps last.
TEST(BlendChannel, AddAndAdd2AtHalfAlpha) {
    // add: b = min(255, 100 + 200) = 255, mixed at a = 128: (255*128 + 100*127)/255 = 177.
    TPixel32 d{100, 100, 100, 255};
    BlendAdd32(d, TPixel32{200, 200, 200, 128}, 255);
    // The clamp has cost brightness: only 255 and not 300 enters the mix.
    EXPECT_EQ(d.b, 177);
    // add2: 100 + 200*128/255 = 100 + 100.
    d = TPixel32{100, 100, 100, 255};
    BlendAdd232(d, TPixel32{200, 200, 200, 128}, 255);
    EXPECT_EQ(d.b, 200);
    d = TPixel32{100, 100, 100, 255};
    BlendAdd232(d, TPixel32{250, 250, 250, 255}, 255);
    // Scaled by full alpha the sum is 350, so the last step has to clamp; a plain byte store would
    // give 94.
    EXPECT_EQ(d.b, 255);
    TPixel64 e{10000, 10000, 10000, 65535};
    BlendAdd264(e, TPixel64{40000, 40000, 40000, 32768}, 65535);
    // 40000 * 32768 / 65535 = 20000.3, truncated before the addition.
    EXPECT_EQ(e.b, 10000 + 20000);
}

// The two modes have separate ids and kernels but must give the same pixels, both in the keep and
// in the layer form.
TEST(BlendChannel, LDodgeIsAdd) {
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        const TPixel32 d = TPixel32::FromWord(rng()), s = TPixel32::FromWord(rng());
        const uint8_t w = uint8_t(rng());
        // Four copies of one destination, since each kernel overwrites the pixel it is given.
        TPixel32 x = d, y = d, u = d, v = d;
        BlendAdd32(x, s, w);
        BlendLDodge32(y, s, w);
        BlendLayerAdd32(u, s, w);
        BlendLayerLDodge32(v, s, w);
        ASSERT_EQ(x, y);
        ASSERT_EQ(u, v);
    }
}

// ---------------------------------------------------------------------------------------------
// Hand-worked layer cases (the table rows above come from the same rules).

TEST(BlendLayer, NormalOverHalfTransparent32) {
    // P = 200*192 = 38400, a = 150, T = 255*128 + 38400 - 128*150 = 51840, alpha 203.
    // B: (200*38400 + 40*105*128)/51840 = 158; G: (100*38400 + 128*13440)/51840 = 107;
    // R: (20*38400 + 230*13440)/51840 = 74.
    TPixel32 d{40, 128, 230, 128};
    // The source weighs 38400 and the destination 105 * 128 = 13440, and together they make T =
    // 51840. As the weights add up to the divisor, two equal colours give the same colour back.
    BlendLayerNormal32(d, TPixel32{200, 100, 20, 192}, 200);
    EXPECT_EQ(d, (TPixel32{158, 107, 74, 203}));
}

// Modes other than normal need two results: X, the blended colour mixed in as if the destination
// were opaque, and N, the normal blend. The weight of X follows the destination alpha, so over a
// clear pixel it is 0 and the source colour comes through unblended.
TEST(BlendLayer, MulOverHalfTransparent32) {
    // As above, W = (51840 + 510) >> 8 = 204, then 128*204/255 = 102.
    // B: b = 200*40/255 = 31, X = (31*150 + 40*105)/255 = 34, N = 158 -> (34*102 + 158*153)/255
    // = 108.
    TPixel32 d{40, 128, 230, 128};
    BlendLayerMul32(d, TPixel32{200, 100, 20, 192}, 200);
    EXPECT_EQ(d.b, 108);
    EXPECT_EQ(d.a, 203);
}

// Here the truncated alpha 30518 weighs the source, and the channels are divided by the result
// alpha itself: 17508 + 30518 = 48026. The 32-bit normal blend uses the untruncated product and
// sum instead.
TEST(BlendLayer, NormalOverHalfTransparent64) {
    // a = 50000*40000/65535 = 30518, G = (32768*65535 + 2e9 - 32768*30518)/65535 = 48026,
    // A' = 35017*32768/65535 = 17508; B: (10000*17508 + 50000*30518)/48026 = 35417.
    TPixel64 d{10000, 32768, 60000, 32768};
    BlendLayerNormal64(d, TPixel64{50000, 25000, 5000, 50000}, 40000);
    EXPECT_EQ(d.a, 48026);
    EXPECT_EQ(d.b, 35417);
}

// The layer-normal 64-bit channels are whole quotients by the result alpha G: the truncated
// integer division, also where the quotient is whole, where G is 1 and where the numerator
// reaches a multiple of G minus one.
TEST(BlendLayer, NormalChannels64AreTruncatedQuotients) {
    // Works the blend out again with ordinary 64-bit division. The kernel may reach its quotients
    // another way, but it has to land on these numbers exactly.
    auto expected = [](TPixel64 d, const TPixel64& s, uint16_t w) {
        const uint64_t a = Div65535(uint64_t(s.a) * w);
        // The subtraction cannot go below zero, as a is at most 65535 and d.a * 65535 is added
        // first.
        const uint64_t g = Div65535(uint64_t(d.a) * 65535 + uint64_t(s.a) * w - d.a * a);
        // Happens only for a clear destination with an effective alpha of 0. The pixel is handed
        // back with its old colour, and the division below is avoided.
        if (g == 0) return d;
        const uint64_t keep = Div65535((65535 - a) * d.a);
        auto ch = [&](uint64_t dc, uint64_t sc) {
            // keep and a are the truncated parts of the sum that g truncates as a whole, so keep +
            // a is at most g and the quotient stays within 65535.
            const uint64_t v = (dc * keep + sc * a) / g;
            return uint16_t(v > 65535 ? 65535 : v);
        };
        return TPixel64{ch(d.b, s.b), ch(d.g, s.g), ch(d.r, s.r), uint16_t(g)};
    };
    // Both ends with their neighbours, the step from 8 to 9 bits, and the middle. Crossed for two
    // alphas and the weight with four channel values, they give 11 * 11 * 11 * 4 = 5324 cases.
    const uint16_t edges[] = {0, 1, 2, 255, 256, 257, 32767, 32768, 65279, 65534, 65535};
    std::vector<std::array<uint16_t, 5>> cases;  // d.a, s.a, w, d channel, s channel
    for (uint16_t da : edges)
        for (uint16_t sa : edges)
            for (uint16_t w : edges)
                for (uint16_t dc : {uint16_t(0), uint16_t(1), uint16_t(65534), uint16_t(65535)})
                    cases.push_back({da, sa, w, dc, uint16_t(65535 - dc)});
    std::mt19937 rng(7);
    // The fixed seed and the stored case list make the run repeatable: together with the edge
    // cases 405324 blends are compared.
    for (int i = 0; i < 400000; ++i) {
        const uint32_t r = rng(), q = rng();
        // Small alphas give small G, where the quotients are most often whole.
        const uint16_t da = uint16_t(i % 3 == 0 ? r & 7 : r);
        // Every third case gets a source alpha of 0 to 7, another third a destination alpha that
        // small, and the rest use the full range for both.
        const uint16_t sa = uint16_t(i % 3 == 1 ? (r >> 16) & 7 : r >> 16);
        // One draw supplies both alphas from its halves and a second the weight and destination
        // channel; the elements in braces are evaluated from left to right.
        cases.push_back({da, sa, uint16_t(q), uint16_t(q >> 16), uint16_t(rng())});
    }
    int bad = 0;
    for (const auto& k : cases) {
        // The case stores one source channel, and green and red are derived from it by flipping
        // half or all of its bits, so each blend tests three different numerators against one
        // divisor.
        const TPixel64 s{k[4], uint16_t(k[4] ^ 0x5555), uint16_t(~k[4]), k[1]};
        TPixel64 d{k[3], uint16_t(k[3] ^ 0xAAAA), uint16_t(~k[3]), k[0]};
        const TPixel64 want = expected(d, s, k[2]);
        // Runs after want has been computed, since it overwrites the d that the expected value is
        // based on.
        BlendLayerNormal64(d, s, k[2]);
        // Counts each mismatch but reports only the first five, which keeps the log readable when
        // a formula is wrong for a whole range.
        if (d != want && ++bad <= 5)
            ADD_FAILURE() << "d.a " << k[0] << " s.a " << k[1] << " w " << k[2] << " channels "
                          << k[3] << ", " << k[4];
    }
    // The reports above stop after five, so this line gives the full extent of a failure.
    EXPECT_EQ(bad, 0);
}

// The reciprocal form of the layer-normal 32-bit blend equals the dividing one for every
// destination alpha, source alpha and weight: blue and green at the channel extremes (the largest
// numerators, and 0), red varied.
TEST(BlendLayer, NormalByReciprocalEqualsNormal32Everywhere) {
    int bad = 0;
    // Nothing is sampled: 256^3 combinations of the alphas and the weight, each with two colour
    // sets, make 33,554,432 comparisons. A divisor that the reciprocal gets wrong even once cannot
    // slip through.
    for (int da = 0; da < 256; ++da)
        for (int sa = 0; sa < 256; ++sa)
            for (int w = 0; w < 256; ++w) {
                // Mixes the three loop counters modulo 256, so red takes in-between values that
                // the extreme channels do not cover.
                const uint8_t r = uint8_t(da * 31 + sa * 17 + w * 7);
                // Swaps blue and green between white over black and black over white, so both
                // channels see both extremes.
                for (const bool flip : {false, true}) {
                    const TPixel32 s{uint8_t(flip ? 0 : 255), uint8_t(flip ? 255 : 0), r,
                                     uint8_t(sa)};
                    TPixel32 want{uint8_t(flip ? 255 : 0), uint8_t(flip ? 0 : 255), uint8_t(~r),
                                  uint8_t(da)};
                    // Both kernels start from the same pixel; want still holds the destination at
                    // this point.
                    TPixel32 got = want;
                    BlendLayerNormal32(want, s, uint8_t(w));
                    BlendLayerNormal32Reciprocal(got, s, uint8_t(w));
                    // Compares the full pixel, so a wrong alpha is caught even where the colours
                    // agree.
                    if (got != want && ++bad <= 5)
                        ADD_FAILURE() << "d.a " << da << " s.a " << sa << " w " << w;
                }
            }
    EXPECT_EQ(bad, 0);
}

// ---------------------------------------------------------------------------------------------
// Gamma tables

TEST(GammaTables, BuiltBeforeMain) {
    // The shared tables must be usable without a build call here; the soft-light test already
    // reads sqrt8 through the same function.
    const TGammaTables& t = GetGammaTables();
    // Asserted, because a null table would crash the tests that index it instead of failing them
    // cleanly.
    ASSERT_NE(t.sqrt8, nullptr);
    ASSERT_NE(t.gamma8, nullptr);
    ASSERT_NE(t.degamma8, nullptr);
    ASSERT_NE(t.gamma16, nullptr);
    ASSERT_NE(t.degamma16, nullptr);
}

TEST(GammaTables, KnownEntries) {
    // Entries are truncated, not rounded: sqrt8[128] is 180.66 and stored as 180. The gamma curve
    // is x^1.8 and degamma its inverse, so degamma8[128] = 255 * 0.50196^(1/1.8) = 173.9 becomes
    // 173.
    const TGammaTables& t = GetGammaTables();
    EXPECT_EQ(t.sqrt8[0], 0);
    EXPECT_EQ(t.sqrt8[64], 127);  // 255 * sqrt(0.25098) = 127.75
    EXPECT_EQ(t.sqrt8[128], 180);
    EXPECT_EQ(t.sqrt8[255], 255);
    EXPECT_EQ(t.gamma8[0], 0);
    EXPECT_EQ(t.gamma8[64], 21);
    EXPECT_EQ(t.gamma8[128], 73);  // 255 * 0.50196^1.8 = 73.7
    EXPECT_EQ(t.gamma8[200], 164);
    EXPECT_EQ(t.gamma8[255], 255);
    EXPECT_EQ(t.degamma8[64], 118);
    EXPECT_EQ(t.degamma8[128], 173);
    EXPECT_EQ(t.degamma8[255], 255);
    // The 16-bit curves follow the same exponents on a scale of 65535: 32768 gives 65535 * 0.5^1.8
    // = 18820.5, stored as 18820. Both ends map to themselves, so black and white are not shifted.
    EXPECT_EQ(t.gamma16[0], 0u);
    EXPECT_EQ(t.gamma16[1000], 35u);
    EXPECT_EQ(t.gamma16[32768], 18820u);
    EXPECT_EQ(t.gamma16[60000], 55910u);
    EXPECT_EQ(t.gamma16[65535], 65535u);
    EXPECT_EQ(t.degamma16[1000], 6416u);
    EXPECT_EQ(t.degamma16[32768], 44590u);
    EXPECT_EQ(t.degamma16[65535], 65535u);
}

TEST(GammaTables, CurvesRiseAndRoundTripClosely) {
    const TGammaTables& t = GetGammaTables();
    // Starts at 1 because each entry is compared with the one before it.
    for (int i = 1; i < 256; ++i) {
        // Equal neighbours are allowed and do occur: near black the curve is so flat that
        // gamma8[1] truncates to 0, like gamma8[0].
        ASSERT_GE(t.gamma8[i], t.gamma8[i - 1]);
        ASSERT_GE(t.degamma8[i], t.degamma8[i - 1]);
        ASSERT_GE(t.sqrt8[i], t.sqrt8[i - 1]);
        // An exponent above 1 darkens values between 0 and 1, and its inverse brightens them. This
        // pair of checks fails if the two tables are swapped.
        ASSERT_LE(t.gamma8[i], i);
        ASSERT_GE(t.degamma8[i], i);
    }
    for (int i = 1; i < 65536; ++i) {
        // The 16-bit tables have 65536 entries each, so the loop reads up to index 65535.
        ASSERT_GE(t.gamma16[i], t.gamma16[i - 1]);
        ASSERT_GE(t.degamma16[i], t.degamma16[i - 1]);
    }
    // Going into linear light and back truncates twice; the loss shrinks away from black.
    for (int i = 1024; i < 65536; i += 7) {
        // For i = 1024 the first table gives 36 and the second brings that back as 1012, a loss of
        // 12.
        const int back = int(t.degamma16[t.gamma16[i]]);
        // Both lookups truncate downwards, so a value can only come back equal or darker.
        ASSERT_LE(back, i);
        ASSERT_GE(back, i - 16) << i;
    }
}

// Builds a separate set of tables, so that freeing can be tested without taking the shared ones
// away from other tests.
TEST(GammaTables, BuildAndFreeOwnCopy) {
    // Starts with null pointers; BuildGammaTables fills them in and FreeGammaTables releases them,
    // so each build needs its own free.
    TGammaTables t{};
    BuildGammaTables(t);
    const TGammaTables& g = GetGammaTables();
    // Has to run before the free, while t still points to its tables.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.gamma8[i], g.gamma8[i]);
    FreeGammaTables(t);
    // Freeing must also reset the pointers, so that an emptied set can be told from a built one.
    EXPECT_EQ(t.sqrt8, nullptr);
    EXPECT_EQ(t.degamma16, nullptr);
}

}  // namespace blend_test
}  // namespace neet
