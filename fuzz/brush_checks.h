// Checks the brush harnesses share: what any brush read from outside bytes must hold.
#pragma once

#include <cmath>
#include <string>

#include "brush/model/brush_info.h"
#include "formats/brush/brush_xml.h"
#include "fuzz/fuzz_input.h"

namespace brush_checks {

// Both slash kinds are refused on every platform. Only a name that is entirely "." or ".." is
// refused for its dots, so "a..b" passes, and so does an empty name.
inline bool PlainName(const std::wstring& name) {
    return name.find_first_of(L"/\\") == std::wstring::npos && name != L"." && name != L"..";
}

// False for NaN and for both infinities.
inline bool Finite(double v) {
    return std::isfinite(v);
}

// Sizes and ratios in their ranges, every number finite, tip and curve counts within the
// limits, and every file name a plain name inside its folder.
inline void CheckBrush(const neet::CBrushInfo& b) {
    // These range checks also refuse NaN, because each comparison with NaN is false; that is why
    // the ranged fields need no separate Finite call.
    FUZZ_CHECK(b.R >= neet::CBrushInfo::kMinSize && b.R <= neet::CBrushInfo::kMaxSize);
    FUZZ_CHECK(b.curR >= neet::CBrushInfo::kMinSize && b.curR <= neet::CBrushInfo::kMaxSize);
    FUZZ_CHECK(b.minR >= 0.0 && b.minR <= 1.0);
    FUZZ_CHECK(b.alpha >= 0.0 && b.alpha <= 1.0);
    FUZZ_CHECK(b.control >= 0.01 && b.control <= 4.0);
    // Only the lower end is bounded here; -1 is the smallest value accepted.
    FUZZ_CHECK(b.correction >= -1);
    const neet::TBrushPP& pp = b.pp;
    // The post-processing numbers are held to being finite, with no range imposed on them.
    FUZZ_CHECK(Finite(pp.ppStylusMul) && Finite(pp.ppFingerMul) && Finite(pp.ppFadeInLen) &&
               Finite(pp.ppFadeOutLen) && Finite(pp.ppInkPoolInLen) && Finite(pp.ppInkPoolOutLen) &&
               Finite(pp.ppInkPoolInAdd) && Finite(pp.ppInkPoolOutAdd));
    FUZZ_CHECK(PlainName(b.options.scriptFile));
    for (const neet::CBrushParam& p : b.property.params) {
        // Of each parameter's numbers only the interval has a range; those in the next check may
        // be negative or large as long as they are finite.
        FUZZ_CHECK(p.uInterval >= 0.01 && p.uInterval <= 10.0);
        FUZZ_CHECK(Finite(p.uSizeMul) && Finite(p.uOpacity) && Finite(p.uEffect) &&
                   Finite(p.textureSizeMul) && Finite(p.uOfsXPer) && Finite(p.uOfsYPer) &&
                   Finite(p.uTimes) && Finite(p.uSizePer) && Finite(p.uRandomPer) &&
                   Finite(p.uSpread) && Finite(p.uPointDensityPer));
        FUZZ_CHECK(PlainName(p.textureFile));
        // The limit is per parameter, not for the brush as a whole.
        FUZZ_CHECK(p.tips.size() <= size_t(neet::kMaxBrushXmlTips));
        for (const neet::CBrushTip& t : p.tips) {
            FUZZ_CHECK(PlainName(t.uFile));
            FUZZ_CHECK(Finite(t.uRotDeg) && Finite(t.uRotRandomPer) &&
                       Finite(t.uRotStrokeRandomPer) && Finite(t.uSoftEdgeHardness));
        }
        // Every control index is visited, and the point limit applies to each curve by itself, so
        // a control with several curves may hold more points in total.
        for (int c = 0; c < neet::CBrushParam::kControlCount; ++c) {
            const neet::CBrushControl* control = p.GetControl(c);
            for (const neet::CEditCurve& curve : control->curves)
                FUZZ_CHECK(curve.ControlPoints().size() <= size_t(neet::kMaxBrushCurvePoints));
        }
    }
}

}  // namespace brush_checks
