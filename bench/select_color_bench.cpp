// "Select (ForeColor)" on a 4000 x 3000 document beside a plain scan of the same picture. The
// document holds one 32-bit layer painted with eight colours in small blocks, a few of them
// partly transparent; the command composites the merged picture tile by tile, compares every
// pixel with the foreground colour into the selection and frees the merged picture again. The
// peer scans a pre-rendered plain 32-bit image of the same picture and writes 255 or 0 per pixel
// into a plain 8-bit image. The history and the selection are emptied between runs, outside the
// timing, so each run records an empty step. Items are pixels, so items_per_second / 1e6 is
// Mpixel/s; the goal is at least 0.5 of the peer's rate.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/system/parallel.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr uint32_t kFore = 0xFF2060A0u;

// Blocks of 37 x 23 pixels cycling through eight colours, every third colour slot half
// transparent in odd block rows; about one pixel in eight is the foreground colour.
uint32_t PicturePixel(int x, int y) {
    static const uint32_t kColours[8] = {kFore,       0xFFFFFFFFu, 0xFF000000u, 0xFF2060A1u,
                                         0xFFC04020u, 0xFF10A050u, 0xFE2060A0u, 0xFF808080u};
    const int bx = x / 37, by = y / 23;
    uint32_t c = kColours[(bx + 3 * by) & 7];
    if ((by & 1) && ((bx + 3 * by) % 3) == 0) c = (c & 0x00FFFFFFu) | 0x80000000u;
    return c;
}

void Finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void SelectForeColor(benchmark::State& state) {
    neet::CMangaEngine doc;
    if (!doc.Initialize(kWidth, kHeight, neet::kLayer32bpp)) {
        state.SkipWithError("no document");
        return;
    }
    neet::CImageTile32& image = doc.GetLayer(0)->GetImage32();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image.SetPixel(x, y, PicturePixel(x, y));
    doc.GetLayer(0)->OnUpdate();
    neet::CToolOptions options;
    options.SetForeColor(kFore);
    neet::CMangaDocumentView view(&doc);
    neet::CMangaUndo undo(&doc);
    neet::CMangaController controller(&view, &undo);
    controller.SetToolOptions(&options);
    neet::CMangaSelection* selection = doc.GetSelection(doc.currentSelection);
    for (auto _ : state) {
        state.PauseTiming();
        undo.ClearAll();
        selection->Clear();
        state.ResumeTiming();
        controller.SelectForeColor();
        benchmark::DoNotOptimize(selection->mask.tiles);
    }
    if (selection->mask.GetPixel(0, 0) != 255 || selection->mask.GetPixel(37, 0) != 0)
        state.SkipWithError("wrong selection");
    Finish(state);
}
void BM_SelectForeColor(benchmark::State& state) {
    SelectForeColor(state);
}
BENCHMARK(BM_SelectForeColor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the calling thread alone.
void BM_SelectForeColorOneThread(benchmark::State& state) {
    neet::SetMultiThreaded(false);
    SelectForeColor(state);
    neet::SetMultiThreaded(true);
}
BENCHMARK(BM_SelectForeColorOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerScanPlainImage(benchmark::State& state) {
    neet::CImage32 picture;
    neet::CImage8 out;
    if (!picture.Resize(kWidth, kHeight) || !out.Resize(kWidth, kHeight)) {
        state.SkipWithError("no image");
        return;
    }
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row =
            reinterpret_cast<uint32_t*>(picture.pixels + size_t(y) * picture.bytesPerRow);
        for (int x = 0; x < kWidth; ++x) row[x] = PicturePixel(x, y);
    }
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const uint32_t* s =
                reinterpret_cast<const uint32_t*>(picture.pixels + size_t(y) * picture.bytesPerRow);
            uint8_t* d = out.pixels + size_t(y) * out.bytesPerRow;
            for (int x = 0; x < kWidth; ++x) d[x] = s[x] == kFore ? 255 : 0;
        }
        benchmark::DoNotOptimize(out.pixels);
        benchmark::ClobberMemory();
    }
    if (out.pixels[0] != 255 || out.pixels[37] != 0) state.SkipWithError("wrong scan");
    Finish(state);
}
BENCHMARK(BM_PeerScanPlainImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
