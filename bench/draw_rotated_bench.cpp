// Putting plain 32-bit images into other images: a 1024 x 1024 image drawn turned 30 degrees
// about its centre into a 1024 x 1024 destination with nearest and bilinear sampling, beside
// QPainter drawing the same (premultiplied ARGB, opaque source, with and without smooth
// transforms); a 2048 x 2048 image copied into a tiled image beside QPainter's source copy into
// a QImage; and a tiled 32-bit layer blitted into a plain 64-bit image with and without a 16-bit
// mask. Items are destination pixels, so items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>

#include "image/plain/draw_rotated.h"
#include "image/plain/image.h"
#include "image/spans/paint_init.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"

namespace {

// Even, so kSide / 2 is the exact centre, 512, which both drawing functions pass as a whole
// number.
constexpr int kSide = 1024;
constexpr int kBlit = 2048;
// Radians for DrawImageRotated. DrawQt gives QPainter its own 30.0 in degrees, so a new angle must
// be set in both places or the two stop drawing the same picture.
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

// Alpha is 255 for every pixel, and each channel is masked to 8 bits so the shifts cannot overlap.
// At (100, 8), r is 302 & 255 = 46, g is 40 + 12 = 52 and b is 108 * 7 & 255 = 244, giving
// 0xFF2E34F4.
uint32_t SourcePixel(int x, int y) {
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void Fill(neet::CImage32& img) {
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.RowPtr(y);
        for (int x = 0; x < img.width; ++x) row[x] = SourcePixel(x, y);
    }
}

QImage QtCopy(const neet::CImage32& img) {
    QImage q(img.width, img.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height; ++y) {
        const uint32_t* row = img.RowPtr(y);
        // Each row is located through scanLine, as the two image types need not share a row
        // stride.
        auto* out = reinterpret_cast<uint32_t*>(q.scanLine(y));
        for (int x = 0; x < img.width; ++x) out[x] = row[x];  // opaque: premultiplied as is
    }
    return q;
}

// Callers pass quality 0 for nearest and 1 for bilinear. The rate counts the whole destination,
// including the corners the turned square does not reach; DrawQt counts the same way, so the two
// rates can be compared.
void DrawOurs(benchmark::State& state, int quality) {
    neet::CImage32 src(kSide, kSide), dst(kSide, kSide);
    Fill(src);
    neet::CQuadPlotter p;
    p.quality = quality;
    for (auto _ : state) {
        neet::DrawImageRotated(p, dst, kSide / 2, kSide / 2, kAngle, 1.0, false, src, kSide / 2,
                               kSide / 2);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void DrawQt(benchmark::State& state, bool smooth) {
    neet::CImage32 plain(kSide, kSide);
    Fill(plain);
    const QImage src = QtCopy(plain);
    QImage dst(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the painter's default mode blends over what is
    // there, so the destination is cleared first.
    dst.fill(0);
    for (auto _ : state) {
        QPainter painter(&dst);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        // QPainter applies the last transform to a point first, so the image is placed with its
        // centre on the origin, turned there, then moved to the destination's centre. Source point
        // (512, 512) stays at (512, 512), while corner (0, 0) lands near (324.6, -187.4), outside
        // the picture. Swapping translate and rotate would move the pivot.
        painter.translate(kSide / 2, kSide / 2);
        painter.rotate(30.0);
        painter.drawImage(-kSide / 2, -kSide / 2, src);
        painter.end();
        benchmark::DoNotOptimize(dst.bits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_DrawRotatedNearest(benchmark::State& state) {
    DrawOurs(state, 0);
}
void BM_QtRotatedNearest(benchmark::State& state) {
    DrawQt(state, false);
}
void BM_DrawRotatedBilinear(benchmark::State& state) {
    DrawOurs(state, 1);
}
void BM_QtRotatedBilinear(benchmark::State& state) {
    DrawQt(state, true);
}
BENCHMARK(BM_DrawRotatedNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtRotatedNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRotatedBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtRotatedBilinear)->Unit(benchmark::kMillisecond);

void BM_BltImageToTiles(benchmark::State& state) {
    neet::CImage32 src(kBlit, kBlit);
    Fill(src);
    neet::CImageTile<neet::CImage32, 128> dst(kBlit, kBlit);
    // Done ahead of the loop, so the first iteration does not differ from the later ones by making
    // tiles.
    dst.AllocateAllTiles();
    for (auto _ : state) {
        neet::BltImageToTiles(dst, 0, 0, src);
        benchmark::DoNotOptimize(dst.tiles);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kBlit) * kBlit);
}
void BM_QtSourceCopy(benchmark::State& state) {
    neet::CImage32 plain(kBlit, kBlit);
    Fill(plain);
    const QImage src = QtCopy(plain);
    QImage dst(kBlit, kBlit, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&dst);
        // Source mode replaces pixels instead of blending. The picture covers the whole
        // destination, which is why it needs no clearing beforehand.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, src);
        painter.end();
        benchmark::DoNotOptimize(dst.bits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kBlit) * kBlit);
}
BENCHMARK(BM_BltImageToTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSourceCopy)->Unit(benchmark::kMillisecond);

// The mask is built for both variants, so their set-up is alike and only the pointer given to the
// blit differs.
void MaskedBlit(benchmark::State& state, bool masked) {
    neet::CImage32 plain(kBlit, kBlit);
    Fill(plain);
    neet::CImageTile<neet::CImage32, 128> src(kBlit, kBlit);
    src.SetFromImage(plain);
    neet::CImageTile<neet::CImage16, 128> mask(kBlit, kBlit);
    // Sets one pixel in fifteen, which puts some in every 128 x 128 tile. The largest value is
    // 2045 * 31 + 2046 = 65441, so the 16-bit cast never wraps; a larger kBlit would make it wrap.
    for (int y = 0; y < kBlit; y += 3)
        for (int x = 0; x < kBlit; x += 5) mask.SetPixel(x, y, uint16_t(x * 31 + y));
    // The list holds the mask's address, so the mask has to outlive every blit in the loop.
    const neet::TCompositeMaskList list{neet::TCompositeMask{&mask, 0, 0}};
    neet::CImage64 dst(kBlit, kBlit);
    neet::TPaintContext64 ctx;
    neet::InitPaintContext64ForSlot(ctx, neet::kOpNormal, 0);
    for (auto _ : state) {
        neet::BltTiledWhole(ctx, dst, 0, 0, src, masked ? &list : nullptr);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kBlit) * kBlit);
}
void BM_BltTiled32ToImage64(benchmark::State& state) {
    MaskedBlit(state, false);
}
void BM_BltTiled32ToImage64Masked(benchmark::State& state) {
    MaskedBlit(state, true);
}
BENCHMARK(BM_BltTiled32ToImage64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BltTiled32ToImage64Masked)->Unit(benchmark::kMillisecond);

}  // namespace
