// Stamping a 256 x 256 colour tip turned by 30 degrees and scaled by 0.7 into a 64-bit tiled
// work image with StampTip32 and the layer-normal blend, beside pixman compositing the same tip
// with the same affine transform, bilinear filtering and PIXMAN_OP_OVER into a 32-bit image in
// the same run; and the brush engine's whole tip stamp of one dab (prepare, render, composite)
// for the same tip and transform. Compare the stamps per second (items per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "brush/engine/brush_engine.h"
#include "brush/engine/dab_stamp.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "brush/raster/tip_stamp.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kTip = 256;
constexpr int kTarget = 1024;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;
constexpr double kScale = 0.7;
constexpr double kCentreX = 512.3;
constexpr double kCentreY = 511.7;

// A tip-like picture: coloured noise whose alpha falls off toward the edges.
void Picture(CImage32& img) {
    uint32_t s = 12345;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.RowPtr(y);
        for (int x = 0; x < img.width; ++x) {
            s = s * 1664525u + 1013904223u;
            const int dx = x - img.width / 2, dy = y - img.height / 2;
            const int d = (dx * dx + dy * dy) >> 6;
            const uint32_t alpha = d >= 255 ? 0u : 255u - uint32_t(d);
            row[x] = alpha << 24 | (s >> 8 & 0xFFFFFFu);
        }
    }
}

void BM_StampTip32(benchmark::State& state) {
    CImage32 tip(kTip, kTip);
    Picture(tip);
    CImageTile64 target(kTarget, kTarget);
    target.AllocateAllTiles();
    TPaintContext64 ctx;
    ctx.opacity = 40000;
    for (auto _ : state) {
        StampTip32(ctx, target, kCentreX, kCentreY, kScale, kAngle, tip, 0, {},
                   StampPixel64<BlendLayerNormal64>);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StampTip32)->Unit(benchmark::kMicrosecond);

// One bitmap dab of the tip, uncoloured: the stamp rendered at level 0 (s = 0.7) and laid onto
// the 64-bit work image of a 32-bit layer.
void BM_EngineTipStamp(benchmark::State& state) {
    CImage32 tip(kTip, kTip);
    Picture(tip);
    CBrushTipCache cache;
    cache.LoadImage(tip, L"bench", 0, 0);
    CBrushInfo brush;
    brush.SetType(kBrushBitmap);
    brush.GetParam(0).SetTipCache(&cache);
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokeSettings settings;
    CImageTile64 target(kTarget, kTarget);
    target.AllocateAllTiles();
    CBrushEngine engine;
    engine.targetDepth = kTarget32;
    engine.targets.setColour[0] = &target;
    TDabContext dab(&input, &settings);
    dab.x = kCentreX;
    dab.y = kCentreY;
    dab.tipSize = kTip * kScale;
    dab.angle = kAngle;
    dab.opacity = 40000.0 / 65535.0;
    for (auto _ : state) {
        TTipStamp stamp;
        brush.PrepareTipStamp(dab, engine, false, stamp, false, true);
        engine.CompositeTipStamp(dab, stamp, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    brush.GetParam(0).SetTipCache(nullptr);
}
BENCHMARK(BM_EngineTipStamp)->Unit(benchmark::kMicrosecond);

#if BRELVANE_HAVE_PIXMAN
void BM_PixmanStamp(benchmark::State& state) {
    CImage32 tip(kTip, kTip);
    Picture(tip);
    // pixman reads premultiplied pixels.
    for (int y = 0; y < kTip; ++y) {
        uint32_t* row = tip.RowPtr(y);
        for (int x = 0; x < kTip; ++x) {
            const uint32_t a = row[x] >> 24;
            uint32_t out = a << 24;
            for (int sh = 0; sh < 24; sh += 8) out |= (((row[x] >> sh) & 255u) * a / 255u) << sh;
            row[x] = out;
        }
    }
    CImage32 target(kTarget, kTarget);
    Fill(target, 0u);
    pixman_image_t* src = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kTip, kTip, reinterpret_cast<uint32_t*>(tip.RowPtr(0)), tip.bytesPerRow);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kTarget, kTarget,
                                 reinterpret_cast<uint32_t*>(target.RowPtr(0)), target.bytesPerRow);
    // Target position to tip position: about the stamp centre, unscaled, turned back, onto the
    // tip's centre.
    pixman_f_transform_t f;
    pixman_f_transform_init_translate(&f, -kCentreX, -kCentreY);
    pixman_f_transform_rotate(&f, nullptr, std::cos(-kAngle), std::sin(-kAngle));
    pixman_f_transform_scale(&f, nullptr, 1.0 / kScale, 1.0 / kScale);
    pixman_f_transform_translate(&f, nullptr, kTip / 2.0, kTip / 2.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    // The same box as the stamp's: half extents of the turned tip, rounded up.
    const double c = std::fabs(std::cos(kAngle)), s = std::fabs(std::sin(kAngle));
    const int hw = int(std::ceil(kScale * 0.5 * kTip * (c + s)));
    const int x0 = int(std::floor(kCentreX - hw)), y0 = int(std::floor(kCentreY - hw));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0, y0, 0, 0, x0, y0,
                                 2 * hw + 1, 2 * hw + 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanStamp)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace neet
