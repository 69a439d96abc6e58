// The raster test window's rotated sprite kernel beside pixman: forty 32 x 32 sprites turned and
// scaled by 0.75 onto a 1000 x 1000 picture, each by BltRectRotAA32 (normal blend) and by pixman's
// bilinear affine OVER of the same mapping over the same box. Items are sprites. The whole
// "BltRectRotAA Test" picture and the packed-snapshot encode and decode are timed as well. The
// sprites are run once more paired, ours and pixman in turn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "bench/paired_timing.h"
#include "bench/transform_bench_support.h"
#include "canvas/report/raster_tests.h"
#include "engine/document/document.h"
#include "engine/history/engine_packed.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/raster/blt_rect.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Prepares the sprite and document inputs ahead of the timed work, so the loops measure drawing,
// packing or unpacking. Places and FillSprite feed both sprite kernels, which therefore get the
// same centres, angles and source colours; CPixmanSprites premultiplies its copy and works out
// transforms and boxes in its constructor, leaving Run to composite. The sprite destinations are
// not cleared between passes, so later passes blend over earlier results. The two snapshot
// benchmarks share one document, which PackSource builds on first use.
constexpr int kSide = 1000;
constexpr int kSprites = 40;
constexpr int kSprite = 32;
constexpr double kScale = 0.75;
constexpr double kPi = 3.14159265358979323846;

struct TPlace {
    double cx, cy, angle;
};

std::vector<TPlace> Places() {
    std::vector<TPlace> places;
    // Four columns 200 apart, with each sprite 24 lower than the one before, put neighbours in a
    // column 96 apart. A turned sprite is at most about 34 across after scaling, so none overlap
    // or leave the picture. Sprite 5 sits at (301.25, 140), turned by pi/8; the quarter-pixel
    // steps vary the subpixel position.
    for (int i = 0; i < kSprites; ++i)
        places.push_back({100 + 0.25 * i + (i % 4) * 200, 24.0 * i + 20, i / 40.0 * kPi});
    return places;
}

// The stride counts pixels, not bytes, and callers pass kSprite, so the target's rows must lie
// packed one after another. Colours are straight alpha.
void FillSprite(uint32_t* pixels, int stride) {
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x)
            pixels[y * stride + x] =
                (x >= 15 && x < 17 && y >= 15 && y < 17) ? 0xFF00FF00u : 0xC0FF0000u;
}

void DrawSprites(neet::CImage32& dst, const neet::CImage32& sprite,
                 const std::vector<TPlace>& places) {
    for (const TPlace& p : places) {
        // A fresh context per sprite carries no state over from the previous call; its setup is
        // part of the measured time.
        neet::TPaintContext32 ctx;
        neet::InitRasterTestContext(ctx);
        neet::BltRectRotAA32(ctx, dst, p.cx, p.cy, kScale, p.angle, sprite, 0, nullptr, 0, 0,
                             neet::PixelBlendLayerNormal32);
    }
    benchmark::DoNotOptimize(dst.Pixels());
}

void BM_BltRectRotAA32Sprites(benchmark::State& state) {
    neet::CImage32 dst(kSide, kSide), sprite(kSprite, kSprite);
    FillSprite(sprite.RowPtr(0), kSprite);
    const std::vector<TPlace> places = Places();
    for (auto _ : state) DrawSprites(dst, sprite, places);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_BltRectRotAA32Sprites)->Unit(benchmark::kMicrosecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

// The forty sprites by pixman's bilinear affine OVER (premultiplied), each over its box.
class CPixmanSprites {
public:
    CPixmanSprites() : dstPixels(size_t(kSide) * kSide, 0xFFFFFFFFu), srcPixels(kSprite * kSprite) {
        FillSprite(srcPixels.data(), kSprite);
        // pixman works in premultiplied colour.
        for (uint32_t& v : srcPixels) {
            const uint32_t a = v >> 24;
            const auto ch = [&](int shift) {
                // Adding 127 rounds to nearest, and the division binds before the shift. Red 255
                // at alpha 192 gives 49087 / 255 = 192, so 0xC0FF0000 becomes 0xC0C00000.
                return (((v >> shift) & 255u) * a + 127) / 255 << shift;
            };
            v = (a << 24) | ch(16) | ch(8) | ch(0);
        }
        // The images use the vectors' memory directly, so the vectors must not be resized while
        // the images live. The row stride is in bytes here.
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dstPixels.data(), kSide * 4);
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, srcPixels.data(),
                                       kSprite * 4);
        transform_bench::SampleBilinearInside(src);
        for (const TPlace& p : Places()) {
            double ew = 0, eh = 0;
            neet::TRect(0, 0, kSprite, kSprite).RotatedExtent(p.angle, ew, eh);
            const int hw = int(std::ceil(kScale * 0.5 * ew)),
                      hh = int(std::ceil(kScale * 0.5 * eh));
            TJob job;
            job.t = transform_bench::RotationTransform(p.angle, kScale, p.cx, p.cy, kSprite / 2.0,
                                                       kSprite / 2.0);
            job.x0 = int(std::floor(p.cx - hw));
            job.y0 = int(std::floor(p.cy - hh));
            // The extra pixel covers a fractional centre: with cx = 301.25 and hw = 16 the box
            // starts at 285 and is 33 wide, ending at 318, past the sprite's edge limit of 317.25.
            job.w = 2 * hw + 1;
            job.h = 2 * hh + 1;
            jobs.push_back(job);
        }
    }
    // The body runs before the member vectors are destroyed, so the images are released while
    // their pixels still exist.
    ~CPixmanSprites() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    // A copy would hold the same image pointers and release them a second time.
    CPixmanSprites(const CPixmanSprites&) = delete;
    CPixmanSprites& operator=(const CPixmanSprites&) = delete;

    void Run() {
        for (const TJob& j : jobs) {
            // One source image serves all the jobs, so its transform has to be set before each
            // composite.
            pixman_image_set_transform(src, &j.t);
            // The box corner is given as the source origin too, because pixman applies the
            // transform to source coordinates and the job's transform is built around the sprite's
            // centre in the picture.
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, j.x0, j.y0, 0, 0, j.x0,
                                     j.y0, j.w, j.h);
        }
        benchmark::DoNotOptimize(dstPixels.data());
    }

private:
    struct TJob {
        pixman_transform_t t;
        int x0, y0, w, h;
    };
    std::vector<uint32_t> dstPixels, srcPixels;
    std::vector<TJob> jobs;
    pixman_image_t* dst = nullptr;
    pixman_image_t* src = nullptr;
};

void BM_PixmanBilinearOverSprites(benchmark::State& state) {
    CPixmanSprites pixman;
    for (auto _ : state) pixman.Run();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_PixmanBilinearOverSprites)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same comparison with ours and pixman in turn, so both meet the same load.
void BM_PairedSpritesVsPixman(benchmark::State& state) {
    neet::CImage32 dst(kSide, kSide), sprite(kSprite, kSprite);
    FillSprite(sprite.RowPtr(0), kSprite);
    const std::vector<TPlace> places = Places();
    CPixmanSprites pixman;
    // Each side blends onto its own destination, so neither changes what the other reads.
    RunPaired(
        state, [&] { DrawSprites(dst, sprite, places); }, [&] { pixman.Run(); });
}
BENCHMARK(BM_PairedSpritesVsPixman)->Iterations(2000)->Unit(benchmark::kMicrosecond);

#endif

void BM_RotAATestPicture(benchmark::State& state) {
    // Declared without a size, so the drawing call has to size it; the same image is then reused
    // by later iterations.
    neet::CImage32 out;
    for (auto _ : state) {
        neet::DrawBltRectRotAATest(out);
        benchmark::DoNotOptimize(out.Pixels());
    }
}
BENCHMARK(BM_RotAATestPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 4096 x 4096 document of four painted 32-bit layers, packed and unpacked.
neet::CMangaEngine& PackSource() {
    // Built once, on the first call, and never deleted. Both callers ask for it before their timed
    // loops, so painting is not measured.
    static neet::CMangaEngine* doc = [] {
        auto* d = new neet::CMangaEngine();
        d->Initialize(4096, 4096, neet::kLayer32bpp);
        // Starts at 1 because the document is expected to hold one layer after Initialize; the
        // painting loop below needs layers 0 to 3.
        for (int i = 1; i < 4; ++i) d->AddLayer(nullptr, false, false);
        for (int i = 0; i < 4; ++i) {
            auto& image = d->GetLayer(i)->GetImage32();
            // Layer i fills 2048 columns from i * 512 on every third row, so layers partly overlap
            // and rows between stay unpainted. The colour sum peaks at 3583 * 7 + 4095 * 13 + 3 =
            // 78319, well below the alpha bits, so painted pixels stay opaque.
            for (int y = 0; y < 4096; y += 3)
                for (int x = i * 512; x < i * 512 + 2048; ++x)
                    image.SetPixel(x, y, 0xff000000u | uint32_t(x * 7 + y * 13 + i));
        }
        return d;
    }();
    return *doc;
}

void BM_EnginePackedEncode(benchmark::State& state) {
    neet::CMangaEngine& doc = PackSource();
    for (auto _ : state) {
        // A new snapshot per iteration means no pass starts from an earlier result; its
        // construction and destruction are timed too.
        neet::CMangaEnginePacked packed;
        packed.Pack(&doc, nullptr);
        benchmark::DoNotOptimize(packed.GetSize());
    }
}
BENCHMARK(BM_EnginePackedEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnginePackedDecode(benchmark::State& state) {
    neet::CMangaEnginePacked packed;
    packed.Pack(&PackSource(), nullptr);
    for (auto _ : state) {
        // Unpacks into a new document on every pass, so creating and destroying that document
        // counts in the time.
        neet::CMangaEngine target;
        packed.Unpack(&target, nullptr);
        benchmark::DoNotOptimize(target.GetWidth());
    }
}
BENCHMARK(BM_EnginePackedDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
