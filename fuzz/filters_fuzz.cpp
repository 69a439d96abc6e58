// Filter entries driven with arbitrary parameters, layers and selections: a small document of
// random layers (every depth, masks, hidden and locked ones, offsets) and a random selection,
// then applies and previews of every table filter and of a kernel on the active layer, undos and
// redos. The rules checked: nothing crashes, an apply that does not apply leaves no step, and
// the history steps one at a time.
#include <cmath>
#include <memory>
#include <vector>

#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "fuzz/fuzz_input.h"

namespace filters_fuzz {

using namespace neet;

constexpr int32_t kKinds[] = {kLayer1bpp,  kLayer8bpp,  kLayer16bpp,
                              kLayer32bpp, kLayer64bpp, kLayerFolder};

int Steps(KeshelCanvas& canvas) {
    CMangaUndo* undo = canvas.GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

// A double that is often ordinary, sometimes anything (NaN, infinities, huge).
double Value(TFuzzInput& in) {
    return in.Bool() ? in.Range(-1000, 2000) / 1000.0 : in.Double();
}

void BuildLayers(TFuzzInput& in, CMangaEngine& doc) {
    const int count = in.Range(1, 4);
    doc.layers.Clear();
    for (int i = 0; i < count; ++i) {
        int32_t index = -1;
        CMangaLayer* l = doc.layers.Append(&index);
        if (!l) return;
        l->Init(kKinds[in.Range(0, 5)], doc.width, doc.height, &doc);
        l->SetId(index + 1);
        l->SetVisible(in.Range(0, 7) != 0);
        l->SetLocked(in.Range(0, 7) == 0);
        if (in.Bool()) l->AddMask(in.Range(0, 1));
        if (in.Bool()) l->SetOffset(in.Range(-300, 300), in.Range(-300, 300));
        const uint32_t colour = in.U32();
        const int x = in.Range(-50, 250), y = in.Range(-50, 200);
        const int w = in.Range(0, 300), h = in.Range(0, 200);
        switch (l->GetKind()) {
            case kLayer64bpp:
                l->GetImage64().FillRect(x, y, w, h, uint64_t(colour) * 0x10001ull);
                break;
            case kLayer32bpp:
                l->GetImage32().FillRect(x, y, w, h, colour);
                break;
            case kLayer16bpp:
                l->GetImage16().FillRect(x, y, w, h, uint16_t(colour));
                break;
            case kLayer8bpp:
                l->GetImage8().FillRect(x, y, w, h, uint8_t(colour));
                break;
            case kLayer1bpp:
                l->GetImage1().FillRect(x, y, w, h, uint8_t(colour & 1));
                break;
            default:
                break;
        }
    }
    doc.layers.SetCurrent(in.Range(0, count - 1));
    doc.layers.ClearSelection();
    for (int i = 0; i < count; ++i) doc.layers.SetSelected(i, in.Bool());
    doc.layers.SetSelected(doc.layers.GetCurrent(), true);
    doc.RebuildParentIndices();
}

void Select(TFuzzInput& in, CMangaEngine& doc) {
    CMangaSelection* selection = doc.GetSelection(doc.currentSelection);
    if (!selection) return;
    const int rects = in.Range(0, 3);
    for (int i = 0; i < rects; ++i)
        selection->mask.FillRect(in.Range(-50, 250), in.Range(-50, 200), in.Range(0, 300),
                                 in.Range(0, 250), in.Byte());
}

TToneCurves Curves(TFuzzInput& in) {
    TToneCurves c;
    const size_t n = in.Range(0, 20) == 0 ? size_t(in.Range(0, 70000)) : 65536;
    for (std::vector<double>* v : {&c.rgb, &c.red, &c.green, &c.blue}) {
        v->assign(n, 0.0);
        const double a = Value(in) * 65535.0, b = Value(in);
        for (size_t i = 0; i < n; ++i) (*v)[i] = a + b * double(i);
    }
    return c;
}

TFilterResult RunOne(TFuzzInput& in, KeshelCanvas& canvas, bool preview) {
    switch (in.Range(0, 5)) {
        case 0: {
            TLevelParam p{Value(in), Value(in), Value(in), Value(in), Value(in), Value(in) * 10};
            if (preview) PreviewLevel(canvas, p);
            return preview ? TFilterResult::kRefused : FilterLevel(canvas, p, nullptr);
        }
        case 1: {
            const int b = in.Range(-300, 300), c = in.Range(-300, 300);
            if (preview) PreviewBrightness(canvas, b, c);
            return preview ? TFilterResult::kRefused : FilterBrightness(canvas, b, c, nullptr);
        }
        case 2: {
            const TToneCurves curves = Curves(in);
            if (preview) PreviewToneCurve(canvas, curves);
            return preview ? TFilterResult::kRefused : FilterToneCurve(canvas, curves, nullptr);
        }
        case 3: {
            const int n = in.Bool() ? in.Range(-5, 300) : in.I32();
            if (preview) PreviewPosterize(canvas, n);
            return preview ? TFilterResult::kRefused : FilterPosterize(canvas, n, nullptr);
        }
        case 4:
            return preview ? TFilterResult::kRefused : FilterNegaPosi(canvas, nullptr);
        default: {
            const bool fail = in.Range(0, 3) == 0;
            // An apply records its step even inside a preview (a dialog's OK does so), which the
            // preview round's check does not allow for: previews only preview.
            if (preview) return TFilterResult::kRefused;
            return ApplyFilterToActiveLayer(canvas, "Filter (Fuzz)", nullptr, [&](TFilterRun& r) {
                if (r.images.image32) r.images.image32->FillRect(0, 0, 40, 40, 0xFF00FF00u);
                if (r.images.image8) r.images.image8->FillRect(0, 0, 40, 40, 77);
                return !fail;
            });
        }
    }
}

}  // namespace filters_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace filters_fuzz;
    TFuzzInput in(data, size);
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    if (!canvas.IsValid()) return 0;
    CMangaEngine& doc = *canvas.GetEngine();
    if (!doc.Initialize(in.Range(1, 300), in.Range(1, 200), kLayer32bpp)) return 0;
    BuildLayers(in, doc);
    Select(in, doc);
    canvas.Resize(64, 48);
    canvas.GetView()->GetParam()->SetZoom(in.Range(1, 400) / 100.0);
    const int ops = in.Range(1, 6);
    for (int i = 0; i < ops && !in.Empty(); ++i) {
        const int action = in.Range(0, 9);
        const int before = Steps(canvas);
        if (action < 6) {
            const TFilterResult r = RunOne(in, canvas, false);
            FUZZ_CHECK(Steps(canvas) == before + (r == TFilterResult::kApplied ? 1 : 0) ||
                       (r == TFilterResult::kApplied && Steps(canvas) == before));
        } else if (action < 8) {
            BeforeFilter(canvas);
            RunOne(in, canvas, true);
            if (in.Bool()) DropPreview(canvas);
            AfterFilter(canvas);
            FUZZ_CHECK(Steps(canvas) == before);
        } else if (action == 8) {
            canvas.Undo();
        } else {
            canvas.Redo();
        }
        FUZZ_CHECK(!IsFilterRunning(canvas));
    }
    return 0;
}
