// Filter entries driven with arbitrary parameters, layers and selections: a small document of
// random layers (every depth, masks, hidden and locked ones, offsets) and a random selection,
// then applies and previews of every table filter and of a kernel on the active layer, undos and
// redos. The rules checked: nothing crashes, an apply that does not apply leaves no step, and
// the history steps one at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/controller/controller.h"
#include "filters/core/lut_filters.h"
#include "fuzz/filter_rounds.h"

namespace filters_fuzz {

using namespace neet;
using filter_rounds::Value;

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
            return preview ? TFilterResult::kRefused
                           : FilterLevel(canvas.GetController()->Frame(), p, nullptr);
        }
        case 1: {
            const int b = in.Range(-300, 300), c = in.Range(-300, 300);
            if (preview) PreviewBrightness(canvas, b, c);
            return preview ? TFilterResult::kRefused
                           : FilterBrightness(canvas.GetController()->Frame(), b, c, nullptr);
        }
        case 2: {
            const TToneCurves curves = Curves(in);
            if (preview) PreviewToneCurve(canvas, curves);
            return preview ? TFilterResult::kRefused
                           : FilterToneCurve(canvas.GetController()->Frame(), curves, nullptr);
        }
        case 3: {
            const int n = in.Bool() ? in.Range(-5, 300) : in.I32();
            if (preview) PreviewPosterize(canvas, n);
            return preview ? TFilterResult::kRefused
                           : FilterPosterize(canvas.GetController()->Frame(), n, nullptr);
        }
        case 4:
            return preview ? TFilterResult::kRefused
                           : FilterNegaPosi(canvas.GetController()->Frame(), nullptr);
        default: {
            const bool fail = in.Range(0, 3) == 0;
            // An apply records its step even inside a preview (a dialog's OK does so), which the
            // preview round's check does not allow for: previews only preview.
            if (preview) return TFilterResult::kRefused;
            return ApplyFilterToActiveLayer(
                canvas.GetController()->Frame(), "Filter (Fuzz)", nullptr, [&](TFilterRun& r) {
                    if (CImageTile32* image = r.images.image.As<CImageTile32>())
                        image->FillRect(0, 0, 40, 40, 0xFF00FF00u);
                    if (CImageTile8* image = r.images.image.As<CImageTile8>())
                        image->FillRect(0, 0, 40, 40, 77);
                    return !fail;
                });
        }
    }
}

}  // namespace filters_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return filter_rounds::FilterRounds(data, size, 300, 200, &filters_fuzz::RunOne);
}
