// Monochrome, gradient map and line extraction: colour steps, kernels and canvas entries.
#include "filters/kernels/monochrome.h"

#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_image.h"
#include "engine/layer/layer_kind.h"
#include "filters/kernels/colour_tiles.h"
#include "image/plain/gradient.h"

namespace neet {

// Every filter is built in layers: a functor turns one pixel into another, a function per depth
// runs it over the job's tiles with RunColourTiles, and an entry wraps that in a TFilterKernel for
// the canvas. The gradient map and line extraction use the same kernel for apply and preview, so
// both compute pixels alike. Monochrome and line extraction apply through ApplyFilterToTargets,
// while the gradient map's apply does its own target checks, undo step and rollback. Lookup tables
// are finished before the first pixel is processed and only read after that.
const char* const kMonoLumaLabel = "Filter (Mono/Y)";
const char* const kMonoAverageLabel = "Filter (Mono/RGB)";
const char* const kGradientMapLabel = "Filter (GradMap)";
const char* const kLineExtractLabel = "Filter (LineExt)";

namespace {

constexpr size_t kTableSize = 65536;

// Keeps the alpha of p and puts g in all three colour channels. g must fit in 8 bits, since it is
// not masked and a larger value would spill into the next channel.
uint32_t Grey32(uint32_t p, uint32_t g) {
    return (p & 0xFF000000u) | g << 16 | g << 8 | g;
}
uint64_t Grey64(uint64_t p, uint64_t g) {
    return (p & 0xFFFF000000000000ull) | g << 32 | g << 16 | g;
}
// The sum reaches at most 196605, far below overflow, and the division truncates: channels 65535,
// 0 and 1 give 65536 / 3 = 21845.
uint64_t Average64(uint64_t p) {
    return ((p & 0xFFFF) + ((p >> 16) & 0xFFFF) + ((p >> 32) & 0xFFFF)) / 3;
}

struct TLuma32 {
    uint32_t operator()(uint32_t p) const { return Grey32(p, uint32_t(GetLuminance32(p))); }
};
struct TLuma64 {
    uint64_t operator()(uint64_t p) const { return Grey64(p, uint64_t(GetLuminance64(p))); }
};
struct TAverage32 {
    uint32_t operator()(uint32_t p) const { return Grey32(p, uint32_t(GetAverage32(p))); }
};
struct TAverage64 {
    uint64_t operator()(uint64_t p) const { return Grey64(p, Average64(p)); }
};

struct TGradMap32 {
    const uint32_t* table;
    uint32_t operator()(uint32_t p) const {
        // Multiplying by 257 spreads 0..255 over the whole 65536-entry table: 0 stays 0, 128 picks
        // 32896 and 255 picks 65535, the last entry.
        const uint32_t c = table[GetLuminance32(p) * 257];
        // Product of both alphas divided by 255, rounded down, without a division. For 128 and
        // 128, x is 16385, x >> 8 is 64, and (64 + 16385) >> 8 gives 64; 255 and 255 give exactly
        // 255.
        const uint32_t x = (c >> 24) * (p >> 24) + 1;
        return (c & 0x00FFFFFFu) | (((x >> 8) + x) >> 8) << 24;
    }
};
struct TGradMap64 {
    const uint64_t* table;
    uint64_t operator()(uint64_t p) const {
        const uint64_t c = table[GetLuminance64(p)];
        // The same division by 65535. The operands are 64 bits wide, so the product of two 16-bit
        // alphas cannot overflow.
        const uint64_t x = (c >> 48) * (p >> 48) + 1;
        return (c & 0xFFFFFFFFFFFFull) | (((x >> 16) + x) >> 16) << 48;
    }
};

struct TLineExt32 {
    const uint8_t* table;
    uint32_t operator()(uint32_t p) const {
        // Each channel goes through the level table separately before the luminance is taken, so
        // the correction acts on the colour and not on the finished grey. The alpha of p is left
        // out of q and enters only in the product below.
        const uint32_t q = uint32_t(table[(p >> 16) & 0xFF]) << 16 |
                           uint32_t(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
        // Darkness times alpha, then the same rounding-down division by 255. A corrected luminance
        // of 55 at alpha 255 gives t = 51001 and (199 + 51001) >> 8 = 200. Only the alpha byte is
        // returned, so the colour is black.
        const uint32_t t = (255 - uint32_t(GetLuminance32(q))) * (p >> 24) + 1;
        return (((t >> 8) + t) >> 8) << 24;
    }
};
struct TLineExt64 {
    const uint16_t* table;
    uint64_t operator()(uint64_t p) const {
        const uint64_t q = uint64_t(table[(p >> 32) & 0xFFFF]) << 32 |
                           uint64_t(table[(p >> 16) & 0xFFFF]) << 16 | table[p & 0xFFFF];
        const uint64_t t = (65535 - uint64_t(GetLuminance64(q))) * (p >> 48) + 1;
        return (((t >> 16) + t) >> 16) << 48;
    }
};

// A reach of 0 fits these filters because each result depends on its own pixel alone, never on
// neighbours.
TFilterSpec ColourSpec(const char* label) {
    TFilterSpec spec;
    spec.label = label;
    spec.testsEditTarget = false;
    spec.reach = 0.0;
    return spec;
}

TFilterKernel MonoKernel(int mode) {
    return [mode](TFilterRun& run) {
        return VisitColourImage(run.images, [&](auto& image) {
            constexpr bool k64 = kTileDepth<decltype(image)> == 64;
            if constexpr (k64) {
                if (mode == kMonoLuma) return MonoY64(run.job, image);
                if (mode == kMonoAverage) return MonoRGB64(run.job, image);
            } else {
                if (mode == kMonoLuma) return MonoY32(run.job, image);
                if (mode == kMonoAverage) return MonoRGB32(run.job, image);
            }
            // An unknown mode reports success without touching the image, so it is not mistaken
            // for a failure or a stop.
            return true;
        });
    };
}

// The tables of a gradient for the drawing tools' colours (opaque black and white without
// them); built once per apply or preview.
struct TGradientTables {
    TGradientTable32 t32;
    TGradientTable64 t64;
};

// Fills the tables of both depths, because the kernel chooses between them only when it sees the
// image.
void MakeGradientTables(const CToolOptions* colours, const CGradient& gradient,
                        TGradientTables& out) {
    uint32_t fore = 0xFF000000u, back = 0xFFFFFFFFu;
    if (colours) {
        fore = colours->GetForeColor();
        back = colours->GetBackColor();
    }
    gradient.MakeTable32(out.t32, fore, back);
    gradient.MakeTable64(out.t64, fore, back);
}

// Captures the tables by reference, which spares copying 65536 entries per depth; the caller must
// keep them alive for as long as the kernel may run.
TFilterKernel GradientMapKernel(const TGradientTables& tables) {
    return [&tables](TFilterRun& run) {
        return VisitColourImage(run.images, [&](auto& image) {
            if constexpr (kTileDepth<decltype(image)> == 64)
                return GradientMap64(run.job, image, tables.t64.table);
            else
                return GradientMap32(run.job, image, tables.t32.table);
        });
    };
}

TFilterKernel LineExtractKernel(const TLevelParam& level) {
    return ColourDepthKernel(level, LineExtract64, LineExtract32);
}

}  // namespace

bool MonoY32(const CImageFilter& job, CImageTile32& image) {
    return RunColourTiles(job, image, TLuma32(), TMixColours());
}
bool MonoY64(const CImageFilter& job, CImageTile64& image) {
    return RunColourTiles(job, image, TLuma64(), TMixColours());
}
bool MonoRGB32(const CImageFilter& job, CImageTile32& image) {
    return RunColourTiles(job, image, TAverage32(), TMixColours());
}
bool MonoRGB64(const CImageFilter& job, CImageTile64& image) {
    return RunColourTiles(job, image, TAverage64(), TMixColours());
}

bool GradientMap32(const CImageFilter& job, CImageTile32& image,
                   const std::vector<uint32_t>& table) {
    // TGradMap32 indexes the table without a bounds check, so the size has to be settled here. The
    // zeroed replacement has alpha 0, which makes the alpha product 0 for every pixel mapped
    // through it.
    if (table.size() == kTableSize)
        return RunColourTiles(job, image, TGradMap32{table.data()}, TMixColours());
    const std::vector<uint32_t> clear(kTableSize, 0);
    return RunColourTiles(job, image, TGradMap32{clear.data()}, TMixColours());
}

bool GradientMap64(const CImageFilter& job, CImageTile64& image,
                   const std::vector<uint64_t>& table) {
    if (table.size() == kTableSize)
        return RunColourTiles(job, image, TGradMap64{table.data()}, TMixColours());
    const std::vector<uint64_t> clear(kTableSize, 0);
    return RunColourTiles(job, image, TGradMap64{clear.data()}, TMixColours());
}

bool LineExtract32(const CImageFilter& job, CImageTile32& image, const TLevelParam& level) {
    uint8_t table[256];
    // The table is made before any tile is visited, so a refused level record returns with the
    // image unchanged.
    if (!MakeLevelTable8(level, table)) return false;
    return RunColourTiles(job, image, TLineExt32{table}, TMixThreshold());
}

bool LineExtract64(const CImageFilter& job, CImageTile64& image, const TLevelParam& level) {
    // One entry per 16-bit channel value, so a channel indexes it directly; at 128 KB it is held
    // on the heap, unlike the 256 bytes of the 8-bit table.
    std::vector<uint16_t> table(kTableSize);
    if (!MakeLevelTable16(level, table.data())) return false;
    return RunColourTiles(job, image, TLineExt64{table.data()}, TMixThreshold());
}

TFilterResult FilterMono(CMangaController& frame, int mode, TProgressFunc progress) {
    const char* label =
        mode == kMonoLuma ? kMonoLumaLabel : (mode == kMonoAverage ? kMonoAverageLabel : "");
    return ApplyFilterToTargets(frame, ColourSpec(label), progress, MonoKernel(mode));
}

TFilterResult FilterGradientMap(CMangaController& frame, const CToolOptions* colours,
                                const CGradient& gradient, TProgressFunc progress) {
    // Must come first, as the engine is dereferenced just below.
    if (!IsFrameReady(frame)) return TFilterResult::kNoTarget;
    CMangaController& controller = frame;
    if (controller.busy) return TFilterResult::kBusy;
    CMangaEngine& engine = *frame.GetEngine();
    if (engine.GetLayers()->GetCount() == 0) return TFilterResult::kNoTarget;
    const int index = engine.GetLayers()->GetCurrent();
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer || layer->IsMaskActive()) return TFilterResult::kNoTarget;
    const int kind = layer->GetKind();
    if (kind != kLayer32bpp && kind != kLayer64bpp) return TFilterResult::kNoTarget;

    TGradientTables tables;
    MakeGradientTables(colours, gradient, tables);
    TFilterRun run;
    run.layer = layer;
    run.layerIndex = index;
    run.images.image = GetLayerImage(*layer);

    controller.busy = true;
    // The engine's flag may already be set by a caller, so its old value is restored at the end;
    // busy was checked to be false above and can simply be cleared.
    const bool wasWorking = engine.working;
    engine.working = true;
    // Remembers whether the progress asked to stop, since the kernel returns the same false for a
    // stop and for a failure.
    const CStopTracker tracker(progress);
    TFilterResult result = TFilterResult::kApplied;
    // The undo step is saved before the first pixel changes, as the rollback below depends on it.
    // Without a step the kernel does not run, but control still reaches the lines that reset both
    // flags.
    if (!controller.SaveLayerUndo(kGradientMapLabel)) {
        result = TFilterResult::kNoStep;
    } else {
        SetupFilterJob(run.job, engine, *layer, tracker.Progress());
        if (GradientMapKernel(tables)(run)) {
            controller.RefreshLayer();
            engine.SetModified();
        } else {
            result = tracker.StopAsked() ? TFilterResult::kStopped : TFilterResult::kFailed;
            int code = -1;
            // The kernel may have written some tiles before it gave up, so the step just saved is
            // undone, then dropped so that the abandoned change is not left to redo.
            frame.GetUndo()->Undo(frame.GetEngine(), frame.GetView(), &code);
            frame.GetUndo()->DropUndone();
        }
    }
    engine.working = wasWorking;
    controller.busy = false;
    return result;
}

void PreviewGradientMap(KeshelCanvas& canvas, const CGradient& gradient) {
    TGradientTables tables;
    // A canvas without a controller passes null, for which MakeGradientTables falls back to opaque
    // black and white.
    MakeGradientTables(canvas.GetController() ? canvas.GetController()->GetToolSettings() : nullptr,
                       gradient, tables);
    PreviewFilterOnActiveLayer(canvas, GradientMapKernel(tables));
}

TFilterResult FilterLineExtract(CMangaController& frame, const TLevelParam& level,
                                TProgressFunc progress) {
    // Checked before the targets are handled, so a bad record gives kRefused rather than a failure
    // from inside the kernel.
    if (!IsValidLevelParam(level)) return TFilterResult::kRefused;
    return ApplyFilterToTargets(frame, ColourSpec(kLineExtractLabel), progress,
                                LineExtractKernel(level));
}

void PreviewLineExtract(KeshelCanvas& canvas, const TLevelParam& level) {
    if (IsValidLevelParam(level))
        PreviewFilterOnTargets(canvas, ColourSpec(kLineExtractLabel), LineExtractKernel(level));
}

}  // namespace neet
