// Pen post-processing settings of a brush: pressure multipliers for stylus and finger input, the
// fade-in and fade-out taper and the ink pool at both ends of a finished stroke.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

struct TBrushPP {
    uint8_t enabled = 0;  // "pp"
    double ppStylusMul = 1.0;
    double ppFingerMul = 1.0;
    double ppFadeInLen = 0.5;   // fraction of the stroke length, 0..1
    double ppFadeOutLen = 0.5;  // fraction of the stroke length, 0..1
    int32_t ppFadeFunc = 1;     // 0 "linear", 1 "smooth"
    double ppInkPoolInLen = 0.0;
    double ppInkPoolInAdd = 0.0;
    double ppInkPoolInRandom = 0.0;  // not stored in brush files
    double ppInkPoolOutLen = 0.0;
    double ppInkPoolOutAdd = 0.0;
    double ppInkPoolOutRandom = 0.0;  // not stored in brush files
    int32_t ppInkFunc = 1;            // 0 "linear", 1 "drop"

    TBrushPP() = default;

    // Every default back but `enabled`, which keeps its value.
    void Reset();
    // Reset with both fade lengths 0.
    void ResetNoFade();
    // Each length held to 0..1; a sum above 1 scales both down to sum 1.
    void SetFadeLengths(double in, double out, int32_t curve);
    void Set(double inLen, double inAdd, double inRandom, double outLen, double outAdd,
             double outRandom, int32_t inkCurve);
};

// Texts of the two curve kinds as brush files store them; the readers compare exactly.
std::string FadeFuncName(int32_t curve);  // 1 "smooth", else "linear"
std::string InkFuncName(int32_t curve);   // 1 "drop", else "linear"
int32_t ParseFadeFunc(const std::string& text);
int32_t ParseInkFunc(const std::string& text);

}  // namespace neet
