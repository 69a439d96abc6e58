/*
 * Works out the print rectangle and checks the typed scale; text that is no integer becomes 0,
 * which lies below the smallest scale, so one range test rejects both bad text and bad values.
 */
#include "ui/dialogs/print/print_layout.h"

#include <cmath>

#include "base/geometry/rect.h"

namespace {

// Past this a side is no picture any printer draws; it also keeps every sum in int.
constexpr double kLargestSide = 1.0e8;

}  // namespace

int printScaleFromText(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

bool printScaleAccepted(int mode, const QString& text) {
    if (mode != kPrintImageResolution) return true;
    const int scale = printScaleFromText(text);
    return scale >= kPrintScaleMin && scale <= kPrintScaleMax;
}

bool printTargetRect(int paperW, int paperH, int mode, int scale, int dpi, int imageW, int imageH,
                     int docDpi, QRect& target) {
    // The target is cleared first, so a false return leaves an empty rectangle.
    target = QRect();
    if (paperW <= 0 || paperH <= 0 || imageW <= 0 || imageH <= 0) return false;
    const int p = paperW - 1;
    const int q = paperH - 1;
    if (mode != kPrintImageResolution) {
        const neet::TRect fit = neet::TRect::FitAspect(p, q, imageW, imageH);
        if (fit.w <= 0 || fit.h <= 0) return false;
        const int left = p / 2 - fit.w / 2;
        const int top = q / 2 - fit.h / 2;
        target = QRect(left, top, fit.w, fit.h);
        return true;
    }
    if (dpi <= 0 || docDpi <= 0 || scale < kPrintScaleMin || scale > kPrintScaleMax) return false;
    // With scale 50, dpi 300 and docDpi 600, s is 0.25: an image 4000 wide prints 1000 wide, and
    // on paper 2481 wide left is 1240 - 500 = 740.
    const double s = (scale / 100.0) * (double(dpi) / double(docDpi));
    const double w = std::trunc(imageW * s);
    const double h = std::trunc(imageH * s);
    // Tested while still double, because converting an out-of-range double to int is undefined.
    if (!(w >= 1.0 && h >= 1.0 && w <= kLargestSide && h <= kLargestSide)) return false;
    const int left = p / 2 - int(imageW * s * 0.5);
    const int top = q / 2 - int(imageH * s * 0.5);
    target = QRect(left, top, int(w), int(h));
    return true;
}
