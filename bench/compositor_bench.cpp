// Throughput of the span compositor over one 128 x 128 tile, in Mpixel/s: the normal blend from
// 8-bit coverage onto 32- and 64-bit rows, from 16-bit coverage and from 32- and 64-bit image
// rows (also through a paper texture), add, multiply and hue, and the same operations done by
// pixman as a reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/span_internal.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace neet;

constexpr int kTile = 128;
constexpr int kPixels = kTile * kTile;

// A soft round dab filling the tile: full in the middle, a wide anti-aliased rim, empty corners.
std::vector<uint8_t> MakeDabMask() {
    std::vector<uint8_t> m(kPixels);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const double d = std::hypot(x - 63.5, y - 63.5) / 64.0;
            const double v = d < 0.5 ? 1.0 : d < 1.0 ? (1.0 - d) * 2.0 : 0.0;
            m[y * kTile + x] = uint8_t(v * 255.0 + 0.5);
        }
    }
    return m;
}

// A colourful source layer with every kind of alpha.
std::vector<TPixel32> MakeImage() {
    std::vector<TPixel32> s(kPixels);
    for (int i = 0; i < kPixels; ++i) {
        s[i] =
            TPixel32{uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 3), uint8_t((i * 5) ^ (i >> 7))};
    }
    return s;
}

const TPixel32 kOpaqueBackground{200, 180, 160, 255};
// Premultiplied equal of a half-transparent straight-alpha background (150, 130, 110, 128).
const TPixel32 kHalfBackground{75, 65, 55, 128};
const TPixel32 kHalfStraight{150, 130, 110, 128};
const TPixel32 kBrush{40, 90, 220, 255};

void SetRate(benchmark::State& state) {
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// 8-bit coverage onto 32-bit rows; opaque destination unless reset is set, in which case every
// pass starts again from a half-transparent tile (the copy is timed too, as for pixman).
void Coverage8To32(benchmark::State& state, PaintOp op, bool reset) {
    const std::vector<uint8_t> mask = MakeDabMask();
    const TPixel32 bg = reset ? kHalfStraight : kOpaqueBackground;
    std::vector<TPixel32> pristine(kPixels, bg), dst(kPixels, bg);
    TPaintContext32 ctx;
    ctx.op = op;
    ctx.colour = kBrush;
    const TPaintContext32::SpanCoverage8 span = ctx.GetSpanFuncCoverage8();
    for (auto _ : state) {
        if (reset) std::memcpy(dst.data(), pristine.data(), kPixels * sizeof(TPixel32));
        for (int y = 0; y < kTile; ++y) {
            RunSpanColor32(ctx, span, mask.data() + y * kTile, 0, dst.data() + y * kTile, 0, kTile);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void Coverage8To64(benchmark::State& state, PaintOp op) {
    const std::vector<uint8_t> mask = MakeDabMask();
    std::vector<TPixel64> dst(kPixels, TPixel64{51400, 46260, 41120, 65535});
    TPaintContext64 ctx;
    ctx.op = op;
    ctx.colour = TPixel64{10280, 23130, 56540, 65535};
    const TPaintContext64::SpanCoverage8 span = ctx.GetSpanFuncCoverage8();
    for (auto _ : state) {
        for (int y = 0; y < kTile; ++y) {
            RunSpanCoverage8x64(ctx, span, mask.data() + y * kTile, 0, dst.data() + y * kTile, 0,
                                kTile);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// The normal blend onto 64-bit rows on the SSE2 blocks, the fallback where AVX2 is missing.
void Coverage8To64Sse2(benchmark::State& state) {
    span::SetCoverage64SpanLevel(0);
    Coverage8To64(state, kOpNormal);
    if (!span::SetCoverage64SpanLevel(2)) span::SetCoverage64SpanLevel(0);
}

// 32-bit image rows; a half-transparent destination (half set) starts every pass again from the
// pristine tile, the copy timed too, as for pixman.
void Image32To32(benchmark::State& state, PaintOp op, bool half = false) {
    const std::vector<TPixel32> src = MakeImage();
    const TPixel32 bg = half ? kHalfStraight : kOpaqueBackground;
    std::vector<TPixel32> pristine(kPixels, bg), dst(kPixels, bg);
    TPaintContext32 ctx;
    ctx.op = op;
    const TPaintContext32::SpanImage32 span = ctx.GetSpanFuncImage32();
    for (auto _ : state) {
        if (half) std::memcpy(dst.data(), pristine.data(), kPixels * sizeof(TPixel32));
        for (int y = 0; y < kTile; ++y) {
            RunSpanImage32(ctx, span, src.data() + y * kTile, 0, dst.data() + y * kTile, 0, kTile);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// A 61 x 37 paper texture, so that rows and columns wrap at odd places.
void FillTexture(CImage8& t) {
    for (int i = 0; i < t.width * t.height; ++i) t.pixels[i] = uint8_t(128 + (i * 89) % 128);
}

// 64-bit image rows (layers and folder results of 64-bit documents) onto 32- and 64-bit rows at a
// partial opacity; half-transparent destinations take the layer kernels. A textured run
// subtracts the texture's inverse after the opacity.
template <class Ctx, class P>
void Image64To(benchmark::State& state, PaintOp op, P background, bool textured = false) {
    const std::vector<TPixel32> src32 = MakeImage();
    std::vector<TPixel64> src(kPixels);
    for (int i = 0; i < kPixels; ++i) src[i] = TPixel64::FromWord(Pixel32To64(src32[i].ToWord()));
    std::vector<P> dst(kPixels, background);
    Ctx ctx;
    ctx.op = op;
    ctx.opacity = typename Ctx::Opacity(ctx.opacity / 5 * 4);
    CImage8 texture(61, 37);
    FillTexture(texture);
    if (textured) ctx.texture = &texture;
    const typename Ctx::SpanImage64 span = ctx.GetSpanFuncImage64();
    for (auto _ : state) {
        for (int y = 0; y < kTile; ++y) {
            RunSpanRows(ctx, span, src.data() + y * kTile, 0, dst.data() + y * kTile, 0, kTile);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
void Image64To32(benchmark::State& state, PaintOp op, bool half) {
    Image64To<TPaintContext32>(state, op, half ? kHalfStraight : kOpaqueBackground);
}
void Image64To64(benchmark::State& state, PaintOp op, bool half) {
    const TPixel32 bg = half ? kHalfStraight : kOpaqueBackground;
    Image64To<TPaintContext64>(state, op, TPixel64::FromWord(Pixel32To64(bg.ToWord())));
}
void Image64To32Textured(benchmark::State& state, PaintOp op) {
    Image64To<TPaintContext32>(state, op, kOpaqueBackground, true);
}
void Image64To64Textured(benchmark::State& state, PaintOp op) {
    Image64To<TPaintContext64>(state, op,
                               TPixel64::FromWord(Pixel32To64(kOpaqueBackground.ToWord())), true);
}

// 16-bit coverage (stroke buffers) onto 32-bit rows.
void Coverage16To32(benchmark::State& state, PaintOp op) {
    const std::vector<uint8_t> mask8 = MakeDabMask();
    std::vector<uint16_t> mask(kPixels);
    for (int i = 0; i < kPixels; ++i) mask[i] = uint16_t(mask8[i] * 257);
    std::vector<TPixel32> dst(kPixels, kOpaqueBackground);
    TPaintContext32 ctx;
    ctx.op = op;
    ctx.colour = kBrush;
    const TPaintContext32::SpanCoverage16 span = ctx.GetSpanFuncCoverage16();
    for (auto _ : state) {
        for (int y = 0; y < kTile; ++y) {
            RunSpanCoverage16x32(ctx, span, mask.data() + y * kTile, 0, dst.data() + y * kTile, 0,
                                 kTile);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

BENCHMARK_CAPTURE(Coverage8To32, normal_opaque_dst, kOpNormal, false);
BENCHMARK_CAPTURE(Coverage8To32, normal_half_dst, kOpNormal, true);
BENCHMARK_CAPTURE(Coverage8To32, multiply, kOpMul, false);
BENCHMARK_CAPTURE(Coverage8To32, hue, kOpHue, false);
BENCHMARK_CAPTURE(Coverage8To64, normal, kOpNormal);
BENCHMARK(Coverage8To64Sse2);
BENCHMARK_CAPTURE(Coverage8To64, multiply, kOpMul);
BENCHMARK_CAPTURE(Coverage8To64, hue, kOpHue);
BENCHMARK_CAPTURE(Coverage16To32, normal, kOpNormal);
BENCHMARK_CAPTURE(Image32To32, normal, kOpNormal);
BENCHMARK_CAPTURE(Image32To32, normal_half_dst, kOpNormal, true);
BENCHMARK_CAPTURE(Image32To32, multiply, kOpMul);
BENCHMARK_CAPTURE(Image32To32, hue, kOpHue);
BENCHMARK_CAPTURE(Image64To32, add, kOpAdd, false);
BENCHMARK_CAPTURE(Image64To32, add_half_dst, kOpAdd, true);
BENCHMARK_CAPTURE(Image64To32, multiply, kOpMul, false);
BENCHMARK_CAPTURE(Image64To32, hue, kOpHue, false);
BENCHMARK_CAPTURE(Image64To64, add, kOpAdd, false);
BENCHMARK_CAPTURE(Image64To64, add_half_dst, kOpAdd, true);
BENCHMARK_CAPTURE(Image64To64, multiply, kOpMul, false);
BENCHMARK_CAPTURE(Image64To64, hue, kOpHue, false);
BENCHMARK_CAPTURE(Image64To32Textured, add, kOpAdd);
BENCHMARK_CAPTURE(Image64To32Textured, multiply, kOpMul);
BENCHMARK_CAPTURE(Image64To64Textured, add, kOpAdd);
BENCHMARK_CAPTURE(Image64To64Textured, multiply, kOpMul);
BENCHMARK_CAPTURE(Image64To64Textured, hue, kOpHue);

#if BRELVANE_HAVE_PIXMAN

// pixman_image_composite32(OVER, solid, a8 mask, a8r8g8b8): the reference for Coverage8To32.
void PixmanSolidOverA8(benchmark::State& state, bool reset) {
    std::vector<uint8_t> mask = MakeDabMask();
    const TPixel32 bg = reset ? kHalfBackground : kOpaqueBackground;
    std::vector<TPixel32> pristine(kPixels, bg), dst(kPixels, bg);
    pixman_image_t* maskImage = pixman_image_create_bits(
        PIXMAN_a8, kTile, kTile, reinterpret_cast<uint32_t*>(mask.data()), kTile);
    pixman_image_t* dstImage = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kTile, kTile, reinterpret_cast<uint32_t*>(dst.data()), kTile * 4);
    const pixman_color_t colour = {uint16_t(kBrush.r * 257), uint16_t(kBrush.g * 257),
                                   uint16_t(kBrush.b * 257), 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        if (reset) std::memcpy(dst.data(), pristine.data(), kPixels * sizeof(TPixel32));
        pixman_image_composite32(PIXMAN_OP_OVER, solid, maskImage, dstImage, 0, 0, 0, 0, 0, 0,
                                 kTile, kTile);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(dstImage);
    pixman_image_unref(maskImage);
    SetRate(state);
}

// pixman_image_composite32(OVER, a8r8g8b8 image, none, a8r8g8b8): the reference for Image32To32
// and its half-transparent variant (pixman works on premultiplied pixels, so the source is
// premultiplied once beforehand).
void PixmanImageOver(benchmark::State& state, bool half) {
    std::vector<TPixel32> src = MakeImage();
    for (TPixel32& p : src) {
        p.b = uint8_t(Div255(p.b * p.a));
        p.g = uint8_t(Div255(p.g * p.a));
        p.r = uint8_t(Div255(p.r * p.a));
    }
    const TPixel32 bg = half ? kHalfBackground : kOpaqueBackground;
    std::vector<TPixel32> pristine(kPixels, bg), dst(kPixels, bg);
    pixman_image_t* srcImage = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kTile, kTile, reinterpret_cast<uint32_t*>(src.data()), kTile * 4);
    pixman_image_t* dstImage = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kTile, kTile, reinterpret_cast<uint32_t*>(dst.data()), kTile * 4);
    for (auto _ : state) {
        if (half) std::memcpy(dst.data(), pristine.data(), kPixels * sizeof(TPixel32));
        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, nullptr, dstImage, 0, 0, 0, 0, 0, 0,
                                 kTile, kTile);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dstImage);
    pixman_image_unref(srcImage);
    SetRate(state);
}

BENCHMARK_CAPTURE(PixmanImageOver, opaque_dst, false);
BENCHMARK_CAPTURE(PixmanImageOver, half_dst, true);
BENCHMARK_CAPTURE(PixmanSolidOverA8, opaque_dst, false);
BENCHMARK_CAPTURE(PixmanSolidOverA8, half_dst, true);

#endif

}  // namespace
