// Pen post-processing settings: resets, the held fade lengths and the names of the curve kinds.
#include "brush/model/brush_pp.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

// A length that is not a number keeps the stored value; an infinite one takes the nearer bound.
double HoldLength(double v, double stored) {
    if (std::isnan(v)) return stored;
    return std::min(std::max(v, 0.0), 1.0);
}

void StoreFinite(double& field, double v) {
    if (std::isfinite(v)) field = v;
}

}  // namespace

void TBrushPP::Reset() {
    const uint8_t keep = enabled;
    *this = TBrushPP();
    enabled = keep;
}

void TBrushPP::ResetNoFade() {
    Reset();
    ppFadeInLen = 0.0;
    ppFadeOutLen = 0.0;
}

void TBrushPP::SetFadeLengths(double in, double out, int32_t curve) {
    double a = HoldLength(in, ppFadeInLen);
    double b = HoldLength(out, ppFadeOutLen);
    const double sum = a + b;
    if (sum > 1) {
        a /= sum;
        b /= sum;
    }
    ppFadeInLen = a;
    ppFadeOutLen = b;
    ppFadeFunc = curve;
}

void TBrushPP::Set(double inLen, double inAdd, double inRandom, double outLen, double outAdd,
                   double outRandom, int32_t inkCurve) {
    StoreFinite(ppInkPoolInLen, inLen);
    StoreFinite(ppInkPoolInAdd, inAdd);
    StoreFinite(ppInkPoolInRandom, inRandom);
    StoreFinite(ppInkPoolOutLen, outLen);
    StoreFinite(ppInkPoolOutAdd, outAdd);
    StoreFinite(ppInkPoolOutRandom, outRandom);
    ppInkFunc = inkCurve;
}

std::string FadeFuncName(int32_t curve) {
    return curve == 1 ? "smooth" : "linear";
}

std::string InkFuncName(int32_t curve) {
    return curve == 1 ? "drop" : "linear";
}

int32_t ParseFadeFunc(const std::string& text) {
    return text == "smooth" ? 1 : 0;
}

int32_t ParseInkFunc(const std::string& text) {
    return text == "drop" ? 1 : 0;
}

}  // namespace neet
