// MDP documents at full size: a 4096 x 4096 document of 20 layers (smooth strokes over about a
// third of the canvas on every layer, one layer with a mask, one 8-bit layer) saved, fast-saved
// after one layer changed, and opened; beside libpng writing the flattened image at its default
// settings and reading it back, in the same run. Also the longest auto-save step of a whole
// cycle, and the whole auto-save as the main window's ticks drive it. The last benchmark prints
// the ratios the format aims for: a save within 2x libpng's write, an open within 3x its read, a
// fast save within 0.25x a full save, no auto-save step over 100 ms, no tick over 100 ms plus
// one layer step, and the ticks' total (first tick to backup, the worker's merge included) within
// 2x libpng's write.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/autosave/auto_save_state.h"
#include "base/io/file.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "formats/mdp/auto_save.h"
#include "formats/mdp/fast_save.h"
#include "formats/mdp/mdp_file.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PNG
#include <png.h>
#endif

namespace {

using namespace neet;

constexpr int kSide = 4096;
constexpr int kLayers = 20;
constexpr int kStrokesPerLayer = 6;
constexpr int kStrokeWidth = 230;  // six strokes of this width cover about a third
constexpr int kEightBitLayer = 7;
constexpr int kMaskedLayer = 12;
constexpr int kChangedLayer = 15;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The best time of each measured operation, for the ratios at the end.
struct TBest {
    double save = 0, fastSave = 0, open = 0, pngWrite = 0, pngRead = 0, autoSaveStep = 0;
    double autoSaveTicks = 0, tickOverStep = 0, longestTick = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}
void Keep(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

// Wavy strokes with soft edges and colours that change slowly along them, as brushes leave.
void PaintStrokes(CMangaLayer& layer, int index) {
    const bool eightBit = layer.GetKind() == kLayer8bpp;
    for (int s = 0; s < kStrokesPerLayer; ++s) {
        const double base = (s + 0.5) * kSide / kStrokesPerLayer;
        const double phase = index * 0.7 + s * 1.3;
        for (int x = 0; x < kSide; ++x) {
            const int centre = int(base + 180.0 * std::sin(x / 300.0 + phase));
            for (int dy = -kStrokeWidth / 2; dy < kStrokeWidth / 2; ++dy) {
                const int y = centre + dy;
                if (y < 0 || y >= kSide) continue;
                const int edge = kStrokeWidth / 2 - std::abs(dy);
                const uint32_t alpha = edge >= 24 ? 255u : uint32_t(edge * 255 / 24);
                if (eightBit) {
                    layer.GetImage8().SetPixel(x, y, uint8_t(alpha));
                } else {
                    const uint32_t r = uint32_t(x >> 4) & 0xFF, g = uint32_t(index * 12 + s * 30);
                    const uint32_t b = uint32_t(y >> 4) & 0xFF;
                    layer.GetImage32().SetPixel(x, y, alpha << 24 | r << 16 | (g & 0xFF) << 8 | b);
                }
            }
        }
    }
}

struct TBenchFiles {
    QTemporaryDir dir;
    std::wstring Path(const wchar_t* name) const { return dir.path().toStdWString() + L"/" + name; }
};

TBenchFiles& Files() {
    static TBenchFiles files;
    return files;
}

CMangaEngine* Document() {
    static std::unique_ptr<CMangaEngine> doc;
    if (doc) return doc.get();
    std::unique_ptr<CMangaEngine> made(new CMangaEngine());
    if (!made->Initialize(kSide, kSide, kLayer32bpp)) return nullptr;
    for (int i = 0; i < kLayers; ++i) {
        CMangaLayer* layer = i == 0                ? made->GetLayer(0)
                             : i == kEightBitLayer ? made->Add8bppLayer(0, nullptr, false, false)
                                                   : made->AddLayer(nullptr, false, false);
        if (!layer) return nullptr;
        PaintStrokes(*layer, i);
        if (i == kMaskedLayer) {
            CMangaLayerMask* mask = layer->AddMask(kSide, kSide, 0);
            if (!mask) return nullptr;
            mask->image.FillRect(0, 0, kSide / 2, kSide, 0xFFFF);
            for (int y = 0; y < kSide; ++y)
                for (int x = kSide / 2; x < kSide / 2 + 256; ++x)
                    mask->image.SetPixel(x, y, uint16_t(65535 - (x - kSide / 2) * 256));
        }
    }
    doc = std::move(made);
    return doc.get();
}

// The flattened picture, as every PNG export makes it.
CImage32* Flattened() {
    static std::unique_ptr<CImage32> picture;
    if (picture) return picture.get();
    CMangaEngine* doc = Document();
    if (!doc) return nullptr;
    CImageTile<CImage32, 128> merged(kSide, kSide);
    CMangaDrawOption option;
    if (!CMangaEngine::RenderToImageParallel(&merged, nullptr, doc, option, nullptr))
        return nullptr;
    std::unique_ptr<CImage32> made(new CImage32(kSide, kSide));
    merged.ToImage(*made);
    picture = std::move(made);
    return picture.get();
}

void Save(benchmark::State& state) {
    CMangaEngine* doc = Document();
    if (!doc) return state.SkipWithError("no memory for the document");
    const std::wstring path = Files().Path(L"full.mdp");
    for (auto _ : state) {
        MDPSaveOptions options;
        const auto started = std::chrono::steady_clock::now();
        if (!SaveMDP(*doc, path, options)) return state.SkipWithError("the save failed");
        Keep(Best().save, Seconds(started));
    }
    state.counters["MiB"] = double(GetFileSize(path)) / (1 << 20);
}

// The save in its two halves: encoding the parts, and packing, verifying and renaming.
void SaveParts(benchmark::State& state) {
    CMangaEngine* doc = Document();
    if (!doc) return state.SkipWithError("no memory for the document");
    const std::wstring xml = Files().Path(L"parts.mdi");
    const std::wstring target = Files().Path(L"parts.mdp");
    double write = 0, pack = 0;
    for (auto _ : state) {
        MDPSaveOptions options;
        auto started = std::chrono::steady_clock::now();
        if (!WriteMDPParts(*doc, xml, options)) return state.SkipWithError("writing failed");
        Keep(write, Seconds(started));
        started = std::chrono::steady_clock::now();
        if (PackMDPReplacing(xml, ReplaceExtension(xml, L".mdibin"), target) != kMDPResultOk)
            return state.SkipWithError("packing failed");
        Keep(pack, Seconds(started));
    }
    state.counters["write_ms"] = write * 1000;
    state.counters["pack_verify_ms"] = pack * 1000;
}

void FastSave(benchmark::State& state) {
    CMangaEngine* doc = Document();
    if (!doc) return state.SkipWithError("no memory for the document");
    const std::wstring path = Files().Path(L"fast.mdp");
    MDPSaveOptions options;
    if (!SaveMDP(*doc, path, options)) return state.SkipWithError("the first save failed");
    for (auto _ : state) {
        state.PauseTiming();
        CMangaLayer* layer = doc->GetLayer(kChangedLayer);
        layer->GetImage32().FillRect(100, 100, 200, 200, 0xFF123456u);
        layer->MarkChanged();
        state.ResumeTiming();
        MDPFastSaveParam param;
        MDPSaveOptions full;
        const auto started = std::chrono::steady_clock::now();
        if (SaveMDPFast(*doc, param, path, full) != EFastSaveResult::kFast)
            return state.SkipWithError("the fast path was not taken");
        Keep(Best().fastSave, Seconds(started));
    }
}

void Open(benchmark::State& state) {
    CMangaEngine* doc = Document();
    if (!doc) return state.SkipWithError("no memory for the document");
    const std::wstring path = Files().Path(L"open.mdp");
    MDPSaveOptions save;
    if (!SaveMDP(*doc, path, save)) return state.SkipWithError("the save failed");
    for (auto _ : state) {
        std::unique_ptr<CMangaEngine> opened(new CMangaEngine());
        MDPLoadOptions options = MDPLoadOptions::ForOpening();
        const auto started = std::chrono::steady_clock::now();
        if (!LoadMDP(*opened, path, options, nullptr)) return state.SkipWithError("open failed");
        Keep(Best().open, Seconds(started));
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}

void AutoSaveCycle(benchmark::State& state) {
    CMangaEngine* doc = Document();
    if (!doc) return state.SkipWithError("no memory for the document");
    const std::wstring folder = Files().Path(L"");
    CMangaUndo history(doc);
    for (auto _ : state) {
        int64_t clock = 0;
        CAutoSave autoSave([&clock] { return clock; });
        history.Begin();
        history.Commit();
        doc->SetModified();
        autoSave.IsDue(*doc, history);
        clock += kAutoSaveDelayMs + kAutoSaveIdleMs;
        double longest = 0;
        int result = kAutoSaveBegan;
        while (result == kAutoSaveBegan || result == kAutoSaveLayerWritten) {
            const auto started = std::chrono::steady_clock::now();
            result =
                autoSave.Step(*doc, history, folder + kAutoSaveXml, folder + kAutoSaveBinary, 0);
            longest = std::max(longest, Seconds(started));
        }
        if (result != kAutoSaveComplete) return state.SkipWithError("the cycle failed");
        if (!PackAutoSave(folder + kAutoSaveXml, folder + kAutoSaveBinary, folder + kAutoSaveMdp))
            return state.SkipWithError("packing failed");
        Keep(Best().autoSaveStep, longest);
        state.counters["longest_step_ms"] = longest * 1000;
    }
}

// The cycle as the window's 100 ms ticks run it: slices of layer steps within the budget, then
// the tick that starts the merge on the worker, the ticks that find it still running, and the
// one that copies the backup. Ticks run back to back (a millisecond apart while the worker
// merges) and are timed on the real clock; the total is the time from the first tick to the
// backup, the worker's merge included.
void AutoSaveByTicks(benchmark::State& state) {
    CMangaEngine* doc = Document();
    if (!doc) return state.SkipWithError("no memory for the document");
    const QString data = QString::fromStdWString(Files().Path(L""));
    CMangaUndo history(doc);
    for (auto _ : state) {
        int64_t clock = 0;
        CAutoSave autoSave([&clock] { return clock; });
        AutoSaveState driver;
        driver.setFolders(data);
        driver.hooks.debugLog = [](const QString&) {};
        driver.hooks.statusText = [](const QString&) {};
        auto mark = std::chrono::steady_clock::now();
        double sliceStep = 0, longestStep = 0;
        driver.hooks.afterStep = [&](int) {
            sliceStep = std::max(sliceStep, Seconds(mark));
            mark = std::chrono::steady_clock::now();
        };
        QFile::remove(data + "autosave_backup/1.mdp");
        history.Begin();
        history.Commit();
        doc->SetModified();
        autoSave.IsDue(*doc, history);
        clock += kAutoSaveDelayMs + kAutoSaveIdleMs;
        double blocked = 0, longestTick = 0, overStep = 0;
        int ticks = 0, result = kAutoSaveBegan;
        const auto first = std::chrono::steady_clock::now();
        while (result == kAutoSaveBegan || result == kAutoSaveLayerWritten ||
               driver.finishPending()) {
            if (driver.finishRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sliceStep = 0;
            const auto started = mark = std::chrono::steady_clock::now();
            result = driver.runSlice(autoSave, *doc, history, QStringLiteral("1"));
            const double tick = Seconds(started);
            blocked += tick;
            ++ticks;
            longestTick = std::max(longestTick, tick);
            longestStep = std::max(longestStep, sliceStep);
            // What a tick spent beyond the budget and its own longest step.
            overStep = std::max(overStep, tick - 0.1 - sliceStep);
        }
        const double total = Seconds(first);
        if (!QFile::exists(data + "autosave_backup/1.mdp"))
            return state.SkipWithError("the cycle failed");
        Keep(Best().autoSaveTicks, total);
        Keep(Best().tickOverStep, overStep);
        Keep(Best().longestTick, longestTick);
        state.counters["ticks"] = ticks;
        state.counters["blocked_ms"] = blocked * 1000;
        state.counters["total_ms"] = total * 1000;
        state.counters["longest_tick_ms"] = longestTick * 1000;
        state.counters["longest_layer_step_ms"] = longestStep * 1000;
        state.counters["tick_over_budget_plus_step_ms(<=0)"] = overStep * 1000;
    }
}

#if BRELVANE_HAVE_PNG
// libpng at its default settings: filters, zlib level and strategy as it picks them.
bool WritePngStream(FILE* f, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);  // the words are 0xAARRGGBB: in memory B, G, R, A
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPngStream(FILE* f, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const bool sized = png_get_image_width(png, info) == kSide &&
                       png_get_image_height(png, info) == kSide &&
                       png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA;
    if (sized) {
        png_set_bgr(png);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return sized;
}

QByteArray PngName() {
    return QString::fromStdWString(Files().Path(L"flat.png")).toLocal8Bit();
}

void PngWrite(benchmark::State& state) {
    CImage32* picture = Flattened();
    if (!picture) return state.SkipWithError("no flattened image");
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(picture->RowPtr(y));
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        FILE* f = std::fopen(PngName().constData(), "wb");
        if (!f) return state.SkipWithError("no PNG file");
        const bool ok = WritePngStream(f, rows);
        if (std::fclose(f) != 0 || !ok) return state.SkipWithError("libpng failed");
        Keep(Best().pngWrite, Seconds(started));
    }
    state.counters["MiB"] = double(GetFileSize(Files().Path(L"flat.png"))) / (1 << 20);
}

void PngRead(benchmark::State& state) {
    CImage32 picture(kSide, kSide);
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(picture.RowPtr(y));
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        FILE* f = std::fopen(PngName().constData(), "rb");
        if (!f) return state.SkipWithError("no PNG file (PngWrite runs first)");
        const bool ok = ReadPngStream(f, rows);
        std::fclose(f);
        if (!ok) return state.SkipWithError("libpng failed");
        Keep(Best().pngRead, Seconds(started));
    }
}
#endif

// The ratios of the best times measured above.
void Goals(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    const TBest& b = Best();
    if (b.pngWrite > 0) state.counters["save/pngWrite(<=2)"] = b.save / b.pngWrite;
    if (b.pngRead > 0) state.counters["open/pngRead(<=3)"] = b.open / b.pngRead;
    if (b.save > 0) state.counters["fast/save(<=0.25)"] = b.fastSave / b.save;
    state.counters["longest_autosave_step_ms(<=100)"] = b.autoSaveStep * 1000;
    if (b.pngWrite > 0)
        state.counters["autosave_ticks/pngWrite(<=2)"] = b.autoSaveTicks / b.pngWrite;
    state.counters["tick_over_budget_plus_step_ms(<=0)"] = b.tickOverStep * 1000;
    state.counters["longest_tick_ms"] = b.longestTick * 1000;
}

}  // namespace

#if BRELVANE_HAVE_PNG
BENCHMARK(PngWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PngRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(Save)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveParts)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FastSave)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Open)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AutoSaveCycle)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AutoSaveByTicks)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Goals)->Iterations(1);
