/*
 * Puts brush tips and parameter sets into their default state and answers questions about them
 * that need no tip images or textures. Both constructors go through SetDefault, and a set's
 * SetDefault goes on to reset its first tip, its controls and its texture settings, so new and
 * reused objects take the same path. Image and cache pointers are borrowed: a reset drops them
 * without freeing anything, and they have to be handed over again afterwards. The setters here
 * keep out non-finite numbers, because the stored pressure and speed later feed the control
 * curves.
 */
#include "brush/model/brush_param.h"

#include <cmath>

#include "base/numeric/pixel_value.h"

namespace neet {

CBrushTip::CBrushTip() {
    SetDefault();
}

void CBrushTip::SetDefault() {
    uType = kTipCircle;
    uFile.clear();
    uStrokeColor = 1;
    uColor = 0;
    uLayerIndex = 0;
    uOpacity = 100;
    uMul = 100;
    uTransformX = 100;
    uTransformY = 100;
    uWeight = 10;
    uRotType = kRotAlong;
    uRotDeg = 0.0;
    uRotRandomPer = 0.0;
    uRotStrokeRandomPer = 0.0;
    uSoftEdge = 0;
    uSoftEdgeHardness = 1.0;
    softEdgeMode = 1;
    uColorSpec = UIColorDefault();
}

CBrushParam::CBrushParam() {
    SetDefault();
}

void CBrushParam::SetDefault() {
    uMerge = kMergeNormal;
    uBlend = 1;
    uDraw = kDrawNormal;
    uStrokeColor = kStrokeColorFore;
    uStrokeMix = kStrokeMixNone;
    uInterval = 0.1;
    // In a reused set the resize keeps the old first tip with its values, hence the separate reset
    // of that tip below.
    tips.resize(1);
    tips[0].SetDefault();
    // The old order may name tips that are gone now.
    tipIndexList.clear();
    tipCache = nullptr;
    controlPressure = 0.0;
    controlSpeed = 0.0;
    uOpacity = 1.0;
    uOpacityByInterval = 0;
    uOpacityControl.inputs[kControlPressure] = 1;
    uSizeMul = 1.0;
    uSizeControl.inputs[kControlPressure] = 1;
    uAA = 0;
    uAASoftness = 0;
    uStrokeColorSpec = UIColorDefault();
    uGrad = CGradient::MakeDefault(std::wstring());
    uGradControl.inputs[kControlPressure] = 1;
    uPrioritizeAA = 0;
    uOfsXPer = 0.0;
    uOfsYPer = 0.0;
    ResetControlFlags(uOfsControl);
    wcAroundEnabled = 0;
    uWcAround = 70;
    uWcBrush = 30;
    uWcMix = 70;
    uWcWater = 70;
    uWcExt = 0;
    ResetControls(uWcMixControl);
    ResetControls(uWcWaterControl);
    ResetControls(uWcExtControl);
    rollState[0] = rollState[1] = 0.0;
    scatterEnabled = 0;
    uTimes = 10.0;
    uSizePer = 50.0;
    uRandomPer = 50.0;
    uSpread = 1.0;
    uPoint = 0;
    uPointDensityPer = 150.0;
    uColorOfs = TColorOffset();
    uColorJitter = TColorJitter();
    pressureMul = 1.0;
    tipOrder = 0;
    tipIndexOrder = 0;
    uDrawCount = 0;
    uTipIndexControl.inputs[kControlPressure] = 1;
    scatterCarry[0] = scatterCarry[1] = 0.0;
    // The lookup tables stay: a brush whose tables are marked built may be painting with them.
    ResetTexture(true);
}

// With clearFile false the file name and the image pointers stay, but the scaled copy still shows
// the old size and brightness until RebuildTexture runs.
void CBrushParam::ResetTexture(bool clearFile) {
    if (clearFile) {
        textureFile.clear();
        // With no source there is nothing left to rebuild.
        textureSource = nullptr;
        textureScaled = nullptr;
        textureMask = nullptr;
    }
    textureEnabled = 1;
    uTarget = 0;
    uOp = 1;
    uEffect = 0.5;
    ResetControls(uEffectControl);
    uInvert = 0;
    uInvertErasing = 0;
    textureSizeMul = 1.0;
    uBrightness = 0;
    uContrast = 0;
    uRandomOfs = 0;
}

void CBrushParam::ResetControls(CBrushControl& control) {
    for (int i = 0; i < kControlInputCount; ++i) {
        control.inputs[i] = 0;
        // Reset has to come first: Invert turns the identity into the falling line, so a curve
        // left from before would end up in some other shape.
        control.curves[i].Reset();
        control.curves[i].Invert();
    }
}

void CBrushParam::ResetControlFlags(CBrushControl& control) {
    for (int i = 0; i < kControlInputCount; ++i) {
        control.inputs[i] = 0;
        control.curves[i].Reset();
    }
}

CBrushControl* CBrushParam::GetControl(int n) {
    // Casting const away is sound here because this overload runs only on a non-const object.
    return const_cast<CBrushControl*>(static_cast<const CBrushParam*>(this)->GetControl(n));
}

// Numbers 0 to 8 match kControlCount, so a loop below that count never sees null; a new control
// needs both a case and a higher count.
const CBrushControl* CBrushParam::GetControl(int n) const {
    switch (n) {
        case 0:
            return &uOpacityControl;
        case 1:
            return &uSizeControl;
        case 2:
            return &uGradControl;
        case 3:
            return &uOfsControl;
        case 4:
            return &uWcMixControl;
        case 5:
            return &uWcWaterControl;
        case 6:
            return &uWcExtControl;
        case 7:
            return &uTipIndexControl;
        case 8:
            return &uEffectControl;
        default:
            return nullptr;
    }
}

CBrushTip& CBrushParam::AddTip() {
    tips.emplace_back();
    return tips.back();
}

// Missing tips are filled in with defaults: n = 2 on a one-tip set grows it to three. The returned
// reference lasts only until the list grows again.
CBrushTip& CBrushParam::EnsureTips(int n) {
    // A negative index from a damaged file names the first tip rather than memory before it.
    const size_t want = n > 0 ? static_cast<size_t>(n) : 0;
    if (want >= tips.size()) tips.resize(want + 1);
    return tips[want];
}

bool CBrushParam::IsSingleBmpTip() const {
    return tips.size() == 1 && tips[0].uType == kTipBmp;
}

void CBrushParam::SetInterval(double x) {
    // NaN fails both comparisons below and would otherwise be stored as the interval.
    if (!std::isfinite(x)) return;
    uInterval = x < 0.01 ? 0.01 : x > 10.0 ? 10.0 : x;
}

// The two values are checked separately, so a bad pressure keeps the last good one while a valid
// speed is still taken.
void CBrushParam::SetControlInput(double pressure, double speed) {
    if (std::isfinite(pressure)) controlPressure = pressure;
    if (std::isfinite(speed)) controlSpeed = speed;
}

// 2 forces antialiasing off and 1 forces it on; other values, the default 0 among them, leave the
// choice to the caller.
bool CBrushParam::GetAAMode(bool defaultOn) const {
    if (uAA == 2) return false;
    if (uAA == 1) return true;
    return defaultOn;
}

// A freshly reset set answers false: its tip rotates along the stroke, but turning a circle
// changes nothing.
bool CBrushParam::UsesStrokeDirection() const {
    if (uDraw == kDrawRoller) return true;
    if (uDraw != kDrawNormal) return false;
    for (const CBrushTip& tip : tips)
        if (tip.uType != kTipCircle && tip.uRotType == kRotAlong) return true;
    return false;
}

}  // namespace neet
