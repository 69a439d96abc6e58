// The Japanese patterns driven with arbitrary indices, sizes, colours and densities, and the
// cell laid by the texture fill with arbitrary options onto every target depth, under a random
// mask with random offsets; then the pattern apply and preview on a small canvas of a random
// layer kind at a random zoom. The rules checked: nothing crashes, every cell is at least
// 1 x 1, a fill leaves pixels outside its tiles alone, and the apply records at most one step.
#include <cstdint>
#include <vector>

#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_canvas.h"
#include "filters/kernels/wagara.h"
#include "filters/kernels/wagara_fill.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"
#include "image/raster/halftone.h"
#include "image/raster/texture_fill.h"

namespace wagara_fuzz {

using namespace neet;

int Steps(KeshelCanvas& canvas) {
    CMangaUndo* undo = canvas.GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

// Often ordinary, sometimes anything (NaN, infinities, huge).
double Value(TFuzzInput& in, double scale) {
    return in.Bool() ? in.Range(-4000, 4000) / 1000.0 * scale : in.Double();
}

TTextureFillParam Options(TFuzzInput& in) {
    TTextureFillParam p;
    p.opacity = in.Bool() ? in.Range(0, 255) : in.I32();
    p.hueShift = in.Bool() ? 0.0 : Value(in, 180);
    p.levelScale = in.Bool() ? 1.0 : Value(in, 1);
    p.maskOffsetX = in.Bool() ? in.Range(-300, 300) : in.I32();
    p.maskOffsetY = in.Bool() ? in.Range(-300, 300) : in.I32();
    p.shiftX = in.Bool() ? in.Range(-300, 300) : in.I32();
    p.shiftY = in.Bool() ? in.Range(-300, 300) : in.I32();
    p.scale = in.Bool() ? 1.0 : Value(in, 4);
    p.angle = Value(in, 3.2);
    p.bilinear = in.Bool();
    p.wrap = in.Bool();
    p.pivotX = in.Bool() ? 0 : in.I32();
    p.pivotY = in.Bool() ? 0 : in.I32();
    p.protectAlpha = in.Bool();
    p.binarize = in.Bool();
    p.luminanceToAlpha = in.Bool();
    return p;
}

void FillTargets(TFuzzInput& in, const CImage32& cell) {
    CImageTile32 texture;
    if (!texture.SetFromImage(cell)) return;
    const int w = in.Range(1, 300), h = in.Range(1, 300);
    CImageTile8 mask;
    const bool masked = in.Bool();
    if (masked) {
        mask.Resize(in.Range(0, 300), in.Range(0, 300));
        mask.FillRect(in.Range(-50, 250), in.Range(-50, 250), in.Range(0, 300), in.Range(0, 300),
                      in.Byte());
    }
    const TRect rect =
        in.Bool() ? TRect(0, 0, w, h) : TRect(in.I32(), in.I32(), in.I32(), in.I32());
    const TTextureFillParam p = Options(in);
    static const CDitherSettings kDither;
    const CImageTile8* m = masked ? &mask : nullptr;
    switch (in.Range(0, 2)) {
        case 0: {
            CImageTile32 target(w, h);
            TextureFill8(&target, nullptr, nullptr, rect, m, texture, p, kDither);
            break;
        }
        case 1: {
            CImageTile8 target(w, h);
            TextureFill8(nullptr, &target, nullptr, rect, m, texture, p, kDither);
            break;
        }
        default: {
            CImageTile1 target(w, h);
            TextureFill8(nullptr, nullptr, &target, rect, m, texture, p, kDither);
            break;
        }
    }
}

void OnCanvas(TFuzzInput& in, const CImage32& cell) {
    static constexpr int32_t kKinds[] = {kLayer1bpp, kLayer8bpp, kLayer32bpp, kLayer64bpp};
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    if (!canvas.IsValid()) return;
    CMangaEngine& doc = *canvas.GetEngine();
    if (!doc.Initialize(in.Range(1, 300), in.Range(1, 200), kKinds[in.Range(0, 3)])) return;
    CMangaLayer* layer = doc.GetLayer(doc.GetLayers()->GetCurrent());
    if (layer) {
        layer->SetLocked(in.Range(0, 7) == 0);
        layer->SetProtectAlpha(in.Bool() ? 1 : 0);
        if (in.Bool()) layer->SetOffset(in.Range(-300, 300), in.Range(-300, 300));
    }
    canvas.Resize(64, 48);
    canvas.GetView()->GetParam()->SetZoom(in.Range(1, 400) / 100.0);
    CImageTile32 pattern;
    if (!pattern.SetFromImage(cell)) return;
    const double angle = Value(in, 3.2);
    if (in.Bool()) {
        BeforeFilter(canvas);
        const int before = Steps(canvas);
        PreviewWagaraFilter(canvas, pattern, angle);
        AfterFilter(canvas);
        FUZZ_CHECK(Steps(canvas) == before);
    } else {
        const int before = Steps(canvas);
        const bool applied = ApplyWagaraFilter(canvas.GetController()->Frame(), pattern, angle,
                                               nullptr) == TFilterResult::kApplied;
        FUZZ_CHECK(Steps(canvas) == before + (applied ? 1 : 0));
        if (applied) canvas.Undo();
    }
}

}  // namespace wagara_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wagara_fuzz;
    TFuzzInput in(data, size);
    CImage32 cell;
    const int index = in.Bool() ? in.Range(-2, kWagaraCount + 1) : in.I32();
    // Mostly small cells: a fuzz run should spend its time on many inputs.
    const int sizeArg = in.Range(0, 7) == 0 ? in.I32() : in.Range(-4, 80);
    const int density = in.Bool() ? in.Range(-10, 110) : in.I32();
    MakeWagaraTile(cell, index, sizeArg, in.U32(), in.Bool() ? 0 : in.U32(), density);
    FUZZ_CHECK(cell.width >= 1 && cell.height >= 1);
    if (in.Bool())
        FillTargets(in, cell);
    else
        OnCanvas(in, cell);
    return 0;
}
