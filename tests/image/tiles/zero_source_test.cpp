// The rule by which the tiled compositors skip source rows without content, checked against the
// span functions themselves: for every depth, source kind and code 0..70, a span run over a zero
// source under many contexts keeps every destination pixel exactly when the rule says skip.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "image/plain/image.h"
#include "image/raster/falloff.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"

namespace zero_source_test {

using neet::CFalloffTable;
using neet::CImage8;
using neet::PaintOp;
using neet::TPaintContext;
using neet::TPixel32;
using neet::TPixel64;
using neet::TSpanSource;

// Destination rows that reach the thresholds of the span families: every 8-bit value, the
// 16-bit values near 0, 128, 32768 and 65535 and a spread between, and pixel words whose alpha
// and colour channels each take the empty, full, half and off-by-one values.
std::vector<uint8_t> Rows1() {
    return {0x00, 0xFF, 0x5A, 0xA5, 0x01, 0x80};
}
std::vector<uint8_t> Rows8() {
    std::vector<uint8_t> v;
    for (int i = 0; i < 256; ++i) v.push_back(uint8_t(i));
    return v;
}
std::vector<uint16_t> Rows16() {
    std::vector<uint16_t> v;
    for (int i = 0; i < 65536; i += 97) v.push_back(uint16_t(i));
    for (int c : {0, 128, 255, 256, 32768, 65535})
        for (int d = -3; d <= 3; ++d)
            if (c + d >= 0 && c + d <= 65535) v.push_back(uint16_t(c + d));
    return v;
}
std::vector<TPixel32> Rows32() {
    std::vector<TPixel32> v;
    for (uint32_t a : {0u, 1u, 0x7Fu, 0x80u, 0xFEu, 0xFFu})
        for (uint32_t r : {0u, 0x40u, 0xFFu})
            for (uint32_t g : {0u, 0x80u, 0xFFu})
                for (uint32_t b : {0u, 0x13u, 0xFFu})
                    v.push_back(TPixel32::FromWord(a << 24 | r << 16 | g << 8 | b));
    return v;
}
std::vector<TPixel64> Rows64() {
    std::vector<TPixel64> v;
    for (uint64_t a : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFEu, 0xFFFFu})
        for (uint64_t r : {0u, 0x4000u, 0xFFFFu})
            for (uint64_t g : {0u, 0x8000u, 0xFFFFu})
                for (uint64_t b : {0u, 0x1357u, 0xFFFFu})
                    v.push_back(TPixel64::FromWord(a << 48 | r << 32 | g << 16 | b));
    return v;
}

template <int Bits>
auto Rows() {
    if constexpr (Bits == 1) return Rows1();
    if constexpr (Bits == 8) return Rows8();
    if constexpr (Bits == 16) return Rows16();
    if constexpr (Bits == 32) return Rows32();
    if constexpr (Bits == 64) return Rows64();
}

// A texture of every sample value, a falloff around the row's first pixels.
struct TProbeShared {
    CImage8 texture;
    CFalloffTable falloff;
    TProbeShared() {
        texture.Resize(256, 1);
        for (int i = 0; i < 256; ++i) texture.pixels[i] = uint8_t(255 - i);
        neet::BuildFalloffTable(falloff, 40.0, 255, 0, 1.0);
    }
};

const TProbeShared& Shared() {
    static const TProbeShared shared;
    return shared;
}

template <class Colour>
Colour ColourOf(uint64_t word) {
    if constexpr (std::is_same_v<Colour, TPixel32>) {
        return TPixel32::FromWord(uint32_t(word));
    } else if constexpr (std::is_same_v<Colour, TPixel64>) {
        return TPixel64::FromWord(word);
    } else {
        return Colour(word);
    }
}

// Contexts that differ in every setting a span reads besides its code: opacity, colour, key,
// linear light, texture in each mode and order, falloff, difference-mask reference.
template <int Bits>
std::vector<TPaintContext<Bits>> Contexts(PaintOp op) {
    using Ctx = TPaintContext<Bits>;
    using Colour = typename Ctx::Colour;
    std::vector<Ctx> out;
    auto add = [&](auto change) {
        Ctx c;
        c.op = op;
        change(c);
        out.push_back(c);
    };
    add([](Ctx&) {});
    add([](Ctx& c) {
        c.opacity = typename Ctx::Opacity(c.opacity / 2);
        c.colour = ColourOf<Colour>(0x8000'7FFF'4000'1234ull);
    });
    add([](Ctx& c) { c.colour = ColourOf<Colour>(0); });
    add([](Ctx& c) { c.colour = ColourOf<Colour>(~0ull); });
    add([](Ctx& c) {
        c.linear = true;
        c.colour = ColourOf<Colour>(0x8000'7FFF'4000'1234ull);
    });
    add([](Ctx& c) { c.key = ColourOf<Colour>(0x0101'0101'0101'0101ull); });
    add([](Ctx& c) {
        c.reference = TPixel32::FromWord(0xFF808080u);
        c.tolerance = 0;
    });
    for (int mode = 0; mode < 3; ++mode)
        for (bool first : {false, true})
            add([&](Ctx& c) {
                c.texture = const_cast<CImage8*>(&Shared().texture);
                c.textureMode = mode;
                c.textureStrength = 200;
                c.textureFirst = first;
            });
    add([](Ctx& c) { c.falloff = &Shared().falloff; });
    return out;
}

// Runs the span of the kind over dst with a zero source of the same length.
template <int Bits, class Row>
void RunZeroSource(const TPaintContext<Bits>& ctx, TSpanSource kind, Row& dst) {
    const int n = static_cast<int>(dst.size()) * (Bits == 1 ? 8 : 1);
    auto run = [&](auto fn, auto zero) {
        std::vector<decltype(zero)> src(static_cast<size_t>(n), zero);
        if constexpr (Bits == 1)
            fn(ctx, dst.data(), 0, src.data(), n);
        else
            fn(ctx, dst.data(), src.data(), n);
    };
    switch (kind) {
        case TSpanSource::kMask1:
            if constexpr (Bits == 1 || Bits == 32 || Bits == 64) {
                const std::vector<uint8_t> mask(static_cast<size_t>(n) / 8 + 1, 0);
                ctx.GetSpanFuncMask()(ctx, dst.data(), 0, mask.data(), 0, n);
            }
            break;
        case TSpanSource::kCoverage8:
            run(ctx.GetSpanFuncCoverage8(), uint8_t(0));
            break;
        case TSpanSource::kCoverage16:
            run(ctx.GetSpanFuncCoverage16(), uint16_t(0));
            break;
        case TSpanSource::kImage32:
            run(ctx.GetSpanFuncImage32(), TPixel32::FromWord(0));
            break;
        case TSpanSource::kImage64:
            if constexpr (Bits != 1) run(ctx.GetSpanFuncImage64(), TPixel64::FromWord(0));
            break;
    }
}

template <class Row>
bool SameRows(const Row& a, const Row& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if constexpr (std::is_same_v<typename Row::value_type, TPixel32> ||
                      std::is_same_v<typename Row::value_type, TPixel64>) {
            if (a[i].ToWord() != b[i].ToWord()) return false;
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

constexpr TSpanSource kKinds[] = {TSpanSource::kMask1, TSpanSource::kCoverage8,
                                  TSpanSource::kCoverage16, TSpanSource::kImage32,
                                  TSpanSource::kImage64};

template <int Bits>
bool HasDispatcher(TSpanSource kind) {
    if (kind == TSpanSource::kMask1) return Bits == 1 || Bits == 32 || Bits == 64;
    if (kind == TSpanSource::kImage64) return Bits != 1;
    return true;
}

// For every kind and code: where the rule says keep, no probe context changes a pixel; where it
// says paint, some context with the same key does (the rule is not merely cautious).
template <int Bits>
void CheckRuleAgainstSpans() {
    const auto rows = Rows<Bits>();
    for (TSpanSource kind : kKinds) {
        for (int code = 0; code < neet::kOpCount; ++code) {
            const PaintOp op = static_cast<PaintOp>(code);
            const std::vector<TPaintContext<Bits>> contexts = Contexts<Bits>(op);
            if (!HasDispatcher<Bits>(kind)) {
                EXPECT_FALSE(neet::SpanKeepsZeroSource(contexts[0], kind));
                continue;
            }
            std::vector<bool> changes;
            for (const TPaintContext<Bits>& ctx : contexts) {
                auto dst = rows;
                RunZeroSource<Bits>(ctx, kind, dst);
                changes.push_back(!SameRows(dst, rows));
            }
            for (size_t i = 0; i < contexts.size(); ++i) {
                const bool keeps = neet::SpanKeepsZeroSource(contexts[i], kind);
                const std::string where = std::to_string(Bits) + " bits, kind " +
                                          std::to_string(int(kind)) + ", code " +
                                          std::to_string(code) + ", context " + std::to_string(i);
                if (keeps) {
                    EXPECT_FALSE(changes[i]) << "said to keep but paints: " << where;
                    continue;
                }
                bool someChange = false;
                for (size_t j = 0; j < contexts.size(); ++j)
                    if (SameRows(
                            std::vector<typename TPaintContext<Bits>::Colour>{contexts[j].key},
                            std::vector<typename TPaintContext<Bits>::Colour>{contexts[i].key}))
                        someChange = someChange || changes[j];
                EXPECT_TRUE(someChange) << "said to paint but keeps: " << where;
            }
        }
    }
}

TEST(SpanKeepsZeroSource, AgreesWithEverySpanOfOneBitDestinations) {
    CheckRuleAgainstSpans<1>();
}
TEST(SpanKeepsZeroSource, AgreesWithEverySpanOfEightBitDestinations) {
    CheckRuleAgainstSpans<8>();
}
TEST(SpanKeepsZeroSource, AgreesWithEverySpanOfSixteenBitDestinations) {
    CheckRuleAgainstSpans<16>();
}
TEST(SpanKeepsZeroSource, AgreesWithEverySpanOfThirtyTwoBitDestinations) {
    CheckRuleAgainstSpans<32>();
}
TEST(SpanKeepsZeroSource, AgreesWithEverySpanOfSixtyFourBitDestinations) {
    CheckRuleAgainstSpans<64>();
}

TEST(SpanKeepsZeroSource, KeyedCopyOfCoverageKeepsOnlyUnderAZeroKey) {
    neet::TPaintContext8 ctx;
    ctx.op = neet::kOpKeyedCopy;
    EXPECT_TRUE(neet::SpanKeepsZeroSource(ctx, TSpanSource::kCoverage8));
    ctx.key = 1;
    EXPECT_FALSE(neet::SpanKeepsZeroSource(ctx, TSpanSource::kCoverage8));
    uint8_t d = 200;
    const uint8_t zero = 0;
    EXPECT_NE(ctx.PaintPixelCoverage8(&d, &zero), 200);
}

// Codes outside 0..70 reach a dispatcher's default, which the rule does not vouch for; nor does it
// for a kind that is not one of the five.
TEST(SpanKeepsZeroSource, CodesOutsideTheTableAndUnknownKindsNeverSkip) {
    for (int code : {-1, int(neet::kOpCount), 1000, INT_MIN, INT_MAX}) {
        neet::TPaintContext32 ctx;
        ctx.op = static_cast<PaintOp>(code);
        EXPECT_FALSE(neet::SpanKeepsZeroSource(ctx, TSpanSource::kCoverage8)) << code;
        neet::TPaintContext8 c8;
        c8.op = static_cast<PaintOp>(code);
        EXPECT_FALSE(neet::SpanKeepsZeroSource(c8, TSpanSource::kCoverage8)) << code;
    }
    neet::TPaintContext32 ctx;
    ctx.op = neet::kOpNormal;
    EXPECT_TRUE(neet::SpanKeepsZeroSource(ctx, TSpanSource::kCoverage8));
    EXPECT_FALSE(neet::SpanKeepsZeroSource(ctx, static_cast<TSpanSource>(5)));
    EXPECT_FALSE(neet::SpanKeepsZeroSource(ctx, static_cast<TSpanSource>(-1)));
}

}  // namespace zero_source_test
