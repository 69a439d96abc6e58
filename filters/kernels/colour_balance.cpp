#include "filters/kernels/colour_balance.h"

namespace neet {

const char* const kColorBalanceLabel = "";

namespace {

TFilterSpec BalanceSpec() {
    TFilterSpec spec;
    spec.label = kColorBalanceLabel;
    spec.testsEditTarget = false;
    spec.reach = 0.0;
    return spec;
}

bool IsNeutral(const TColorBalance& amounts) {
    for (const int a : amounts.amounts)
        if (a > 0) return false;
    return true;
}

// Neutral amounts leave the pixels exactly as they are: the kernel's trip through hue, chroma
// and luma would round some of them.
TFilterKernel BalanceKernel(const TColorBalance& amounts) {
    const bool neutral = IsNeutral(amounts);
    return [amounts, neutral](TFilterRun& run) {
        CImageTile32* image = run.images.image.As<CImageTile32>();
        return neutral || !image || ColorBalance32(run.job, *image, amounts);
    };
}

}  // namespace

TFilterResult FilterColorBalance(CMangaController& frame, const TColorBalance& amounts,
                                 TProgressFunc progress) {
    return ApplyFilterToTargets(frame, BalanceSpec(), progress, BalanceKernel(amounts));
}

void PreviewColorBalance(KeshelCanvas& canvas, const TColorBalance& amounts) {
    PreviewFilterOnTargets(canvas, BalanceSpec(), BalanceKernel(amounts));
}

}  // namespace neet
