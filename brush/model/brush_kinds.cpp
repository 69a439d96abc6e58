// Brush kinds: the option lists each kind installs, the fixed unified brushes of the preset
// dialog and the benchmark, and the predicates by which the program asks what a kind can do.
#include <cstdint>
#include <string>

#include "base/io/convert.h"
#include "brush/model/brush_info.h"

namespace neet {

namespace {

// Option labels, shown by the brush control panel as they stand.
const char kLabelMixEase[] = "混ざりやすさ";
const char kLabelMixRefill[] = "色補充";
const char kLabelRotateAlong[] = "沿って回転";
const char kLabelRotateAngle[] = "回転角";
const char kLabelRotateRandom[] = "ランダム回転";
const char kLabelScatterStrength[] = "散布強さ";
const char kLabelParticleSize[] = "粒子サイズ";
const char kLabelParticleRandom[] = "粒子ランダム";
const char kLabelEraseThrough[] = "貫通消し";
const char kLabelEdgePercent[] = "ふち幅 (%)";
const char kLabelEdgePixels[] = "ふち幅 (px)";
const char kLabelSwapColors[] = "色の入れ替え";
const char kLabelBlurAmount[] = "ぼかし量";
const char kLabelSoftness[] = "柔らかさ";
const char kLabelInterval[] = "描画間隔";
const char kLabelApplyFore[] = "前景色の適用";
const char kLabelColorJitter[] = "色ジッター";
const char kLabelHueJitter[] = "色相ジッター";
const char kLabelRotateRandom2[] = "ランダム回転2";
const char kLabelRandomMaterial[] = "ランダム素材";
const char kLabelMakeTone[] = "トーン化する";
const char kLabelHue[] = "色相";
const char kLabelOneCycle[] = "一巡だけ描画";
const char kLabelRepeat[] = "繰り返し描画";
const char kLabelRandomDraw[] = "ランダム描画";

// Slots run 0 to 9. The helpers below go through this test before they touch a row, so a slot
// number of -1 or 10 leaves the table as it was.
bool IsSlot(int n) {
    return n >= 0 && n < CBrushScriptParam::kSlotCount;
}

// One option row; a slot outside the table is ignored whole, label included.
void SetOption(CBrushScriptParam& options, int slot, const char* label, int32_t min, int32_t max,
               int32_t def) {
    if (!IsSlot(slot)) return;
    options.names[slot] = Utf8ToWString(label);
    options.mins[slot] = min;
    options.maxs[slot] = max;
    options.defaults[slot] = def;
    options.values[slot] = def;
    // Clears what an earlier kind left in the row. SetDependsOn, SetNeedsTips and the offset in
    // AddRotationOptions must therefore come after SetOption for the same slot, or their setting
    // is lost.
    options.offsets[slot] = 0;
    options.dependsOn[slot] = -1;
    options.needsTips[slot] = 0;
}

// The value is the slot index of the governing option; -1, written by SetOption, stands for no
// dependency.
void SetDependsOn(CBrushScriptParam& options, int slot, int32_t on) {
    if (IsSlot(slot)) options.dependsOn[slot] = on;
}

void SetNeedsTips(CBrushScriptParam& options, int slot) {
    if (IsSlot(slot)) options.needsTips[slot] = 1;
}

// Builds a set of kinds with one bit per kind number: KindMask(2, 12) is 4 + 4096 = 4100. The 21
// kinds fit in 32 bits; a kind numbered 32 or higher would need a wider mask here and in KindIn.
template <typename... Kinds>
constexpr uint32_t KindMask(Kinds... kinds) {
    return ((1u << kinds) | ...);
}

bool KindIn(int32_t kind, uint32_t mask) {
    // The range test has to precede the shift, since shifting by a negative count or by 32 and
    // more is undefined. A kind outside 0..20 is in no mask.
    return kind >= 0 && kind < kBrushKindCount && ((mask >> kind) & 1u) != 0;
}

// Soft edge of the first tip of set n; a set without tips has none.
bool FirstTipSoftEdge(const CBrushInfo& brush, int n) {
    // Callers pass n unchecked, so the bounds are tested before the set is indexed.
    if (n < 0 || n >= CBrushProperty::kParamCount) return false;
    const CBrushParam& set = brush.GetParam(n);
    return set.GetTipCount() > 0 && set.GetTip(0).uSoftEdge != 0;
}

// Turns on the pressure input for the opacity of the first set; its other inputs and the other two
// sets are left alone.
void SetPressTrans(CBrushInfo& brush) {
    brush.GetParam(0).uOpacityControl.inputs[kControlPressure] = 1;
}

// Every fixed brush starts as a plain unified brush painting on the layer.
void ResetAsFixedUnified(CBrushInfo& brush) {
    // SetDefault puts the kind back to 0, so SetTypeUnified does its work even on a brush that was
    // already unified instead of returning early. The pressure flag and the destination are
    // written last so that the property reset cannot overwrite them.
    brush.SetDefault();
    brush.SetTypeUnified();
    brush.property.SetDefault();
    SetPressTrans(brush);
    // With destination 2, UsesDrawColor answers false for these brushes.
    brush.property.uDest = 2;
}

// The soft, large round brush that presets 1 and 4 share.
void SetSoftRound(CBrushInfo& brush, int32_t strokeMix) {
    CBrushParam& set = brush.GetParam(0);
    set.uStrokeMix = strokeMix;
    set.uInterval = 0.025;
    CBrushTip& tip = set.EnsureTips(0);
    tip.uSoftEdge = 1;
    tip.uSoftEdgeHardness = 2.0;
    brush.SetSize(100.0, true);
    brush.SetMinSize(0.7);
}

}  // namespace

// Takes the two slots to fill. The row count is left to the caller, which must set it high enough
// to cover both slots.
void CBrushInfo::AddMixOptions(int a, int b) {
    SetOption(options, a, kLabelMixEase, 0, 100, 70);
    SetOption(options, b, kLabelMixRefill, 0, 100, 30);
}

// The slots a, b and c receive the follow-the-stroke switch, the fixed angle and the random
// amount. withRandom changes the starting value of the random row alone: 100 or 0, within the same
// range.
void CBrushInfo::AddRotationOptions(int a, int b, int c, bool withRandom) {
    SetOption(options, a, kLabelRotateAlong, 0, 1, 1);
    // The stored 50 is the neutral angle: with the offset of -50 added below it is shown as 0, and
    // a stored 100 as 50.
    SetOption(options, b, kLabelRotateAngle, 0, 100, 50);
    SetOption(options, c, kLabelRotateRandom, 0, 100, withRandom ? 100 : 0);
    // The angle is shown as -50..50 around no rotation.
    if (IsSlot(b)) options.offsets[b] = -50;
}

// The flag picks starting values and leaves the ranges alone: strength 80 instead of 20, particle
// size 50 instead of 30. Particle randomness starts at 20 either way.
void CBrushInfo::AddScatterOptions(int a, int b, int c, bool strong) {
    SetOption(options, a, kLabelScatterStrength, 1, 100, strong ? 80 : 20);
    SetOption(options, b, kLabelParticleSize, 5, 100, strong ? 50 : 30);
    SetOption(options, c, kLabelParticleRandom, 0, 100, 20);
}

void CBrushInfo::SetType(int32_t newKind) {
    // Choosing the current kind again keeps the option values the brush has; a real change
    // installs the new kind's rows at their defaults.
    if (newKind == kind) return;
    switch (newKind) {
        case kBrushPen:
        case kBrushAir:
        case kBrushDot:
        case kBrushMix:
        case kBrushScript:
        case kBrushKind16:
            // These kinds have no option rows, so a count of 0 is all the table needs. Old rows
            // stay in their slots beyond the count.
            kind = newKind;
            options.count = 0;
            break;
        case kBrushWc:
            // The setters called from here on compare and assign the kind themselves. Assigning it
            // before the call would make them return at once, leaving the previous kind's options
            // in place.
            SetTypeWc();
            break;
        case kBrushErase:
            SetTypeErase();
            break;
        case kBrushEdge:
            SetTypeEdge();
            break;
        case kBrushEdge2:
            SetTypeEdge2();
            break;
        case kBrushBlur:
            SetTypeBlur();
            break;
        case kBrushFinger:
            SetTypeFinger();
            break;
        case kBrushBitmap:
            SetTypeBitmap();
            break;
        case kBrushBitmapWc:
            SetTypeBitmapWc();
            break;
        case kBrushScatter:
            SetTypeScatter();
            break;
        case kBrushScatterWc:
            SetTypeScatterWc();
            break;
        case kBrushScatterMix:
            // This kind has no setter of its own, so its rows are installed here: scatter in slots
            // 0 to 2, rotation in 3 to 5, six in all.
            SetPressTrans(*this);
            kind = kBrushScatterMix;
            options.count = 6;
            AddScatterOptions(0, 1, 2, true);
            AddRotationOptions(3, 4, 5, true);
            break;
        case kBrushPattern:
            SetTypePattern();
            break;
        case kBrushRoller:
            SetTypeRoller();
            break;
        case kBrushUnified:
            SetTypeUnified();
            break;
        // Any other number, such as -1 or 21, also ends here and leaves kind and options
        // unchanged.
        default:
            break;  // liquify only through SetTypeLiquify
    }
}

// Like the setters that follow, it returns early when the kind is already set, so a repeated call
// does not throw away edited values. IsEraseThrough reads slot 0.
void CBrushInfo::SetTypeErase() {
    if (kind == kBrushErase) return;
    kind = kBrushErase;
    options.count = 1;
    SetOption(options, 0, kLabelEraseThrough, 0, 1, 0);
}

void CBrushInfo::SetTypeEdge() {
    if (kind == kBrushEdge) return;
    kind = kBrushEdge;
    options.count = 2;
    SetOption(options, 0, kLabelEdgePercent, 5, 80, 25);
    SetOption(options, 1, kLabelSwapColors, 0, 1, 0);
}

// Same layout as the other edge kind, but the width in slot 0 is in pixels rather than percent, so
// its range and default differ.
void CBrushInfo::SetTypeEdge2() {
    if (kind == kBrushEdge2) return;
    kind = kBrushEdge2;
    options.count = 2;
    SetOption(options, 0, kLabelEdgePixels, 1, 100, 2);
    SetOption(options, 1, kLabelSwapColors, 0, 1, 0);
}

void CBrushInfo::SetTypeBlur() {
    if (kind == kBrushBlur) return;
    kind = kBrushBlur;
    options.count = 1;
    SetOption(options, 0, kLabelBlurAmount, 0, 100, 40);
}

void CBrushInfo::SetTypeFinger() {
    if (kind == kBrushFinger) return;
    kind = kBrushFinger;
    options.count = 1;
    SetOption(options, 0, kLabelSoftness, 0, 100, 50);
}

void CBrushInfo::SetTypeBitmap() {
    if (kind == kBrushBitmap) return;
    kind = kBrushBitmap;
    // The count must stay one above the highest slot filled below, here 8.
    options.count = 9;
    SetOption(options, 0, kLabelInterval, 2, 100, 50);
    AddRotationOptions(1, 2, 3, false);
    // AppliesForeColor reads this row by its number, 4, and the two jitter rows name it as the
    // option they depend on. Moving it means changing all of these together.
    SetOption(options, 4, kLabelApplyFore, 0, 1, 1);
    SetOption(options, 5, kLabelColorJitter, 0, 100, 0);
    SetDependsOn(options, 5, 4);
    SetOption(options, 6, kLabelHueJitter, 0, 100, 0);
    SetDependsOn(options, 6, 4);
    SetOption(options, 7, kLabelRotateRandom2, 0, 100, 0);
    SetOption(options, 8, kLabelRandomMaterial, 0, 1, 0);
    SetNeedsTips(options, 8);
}

void CBrushInfo::SetTypeBitmapWc() {
    if (kind == kBrushBitmapWc) return;
    // The pressure flag belongs to the parameter set, not to the option table, so switching to
    // another kind afterwards does not clear it.
    SetPressTrans(*this);
    kind = kBrushBitmapWc;
    options.count = 8;
    SetOption(options, 0, kLabelInterval, 2, 100, 25);
    AddRotationOptions(1, 2, 3, false);
    AddMixOptions(4, 5);
    SetOption(options, 6, kLabelRotateRandom2, 0, 100, 0);
    SetOption(options, 7, kLabelRandomMaterial, 0, 1, 0);
    SetNeedsTips(options, 7);
}

void CBrushInfo::SetTypeScatter() {
    if (kind == kBrushScatter) return;
    SetPressTrans(*this);
    kind = kBrushScatter;
    options.count = 9;
    AddScatterOptions(0, 1, 2, false);
    AddRotationOptions(3, 4, 5, true);
    // Slot 6 is read by number in AppliesForeColor, and both jitter rows depend on it.
    SetOption(options, 6, kLabelApplyFore, 0, 1, 1);
    SetOption(options, 7, kLabelColorJitter, 0, 100, 40);
    SetDependsOn(options, 7, 6);
    SetOption(options, 8, kLabelHueJitter, 0, 100, 0);
    SetDependsOn(options, 8, 6);
}

void CBrushInfo::SetTypeScatterWc() {
    if (kind == kBrushScatterWc) return;
    SetPressTrans(*this);
    kind = kBrushScatterWc;
    // Three scatter rows, three rotation rows and two mixing rows make the eight.
    options.count = 8;
    AddScatterOptions(0, 1, 2, true);
    AddRotationOptions(3, 4, 5, true);
    AddMixOptions(6, 7);
}

void CBrushInfo::SetTypePattern() {
    if (kind == kBrushPattern) return;
    kind = kBrushPattern;
    options.count = 2;
    SetOption(options, 0, kLabelApplyFore, 0, 1, 0);
    SetOption(options, 1, kLabelMakeTone, 0, 1, 0);
}

void CBrushInfo::SetTypeRoller() {
    if (kind == kBrushRoller) return;
    kind = kBrushRoller;
    options.count = 6;
    // Slot 0 is the one AppliesForeColor checks for this kind, so it has to stay first.
    SetOption(options, 0, kLabelApplyFore, 0, 1, 1);
    SetOption(options, 1, kLabelHue, 0, 100, 0);
    SetOption(options, 2, kLabelHueJitter, 0, 100, 0);
    SetOption(options, 3, kLabelOneCycle, 0, 1, 0);
    SetOption(options, 4, kLabelRepeat, 0, 1, 1);
    SetNeedsTips(options, 4);
    SetOption(options, 5, kLabelRandomDraw, 0, 1, 0);
    SetNeedsTips(options, 5);
}

void CBrushInfo::SetTypePen() {
    if (kind == kBrushPen) return;
    kind = kBrushPen;
    options.count = 0;
}

void CBrushInfo::SetTypeAir() {
    if (kind == kBrushAir) return;
    kind = kBrushAir;
    options.count = 0;
}

void CBrushInfo::SetTypeWc() {
    if (kind == kBrushWc) return;
    kind = kBrushWc;
    options.count = 2;
    AddMixOptions(0, 1);
}

void CBrushInfo::SetTypeDot() {
    if (kind == kBrushDot) return;
    kind = kBrushDot;
    options.count = 0;
}

void CBrushInfo::SetTypeMix() {
    if (kind == kBrushMix) return;
    kind = kBrushMix;
    options.count = 0;
}

void CBrushInfo::SetTypeScript() {
    if (kind == kBrushScript) return;
    kind = kBrushScript;
    options.count = 0;
}

void CBrushInfo::SetTypeUnified() {
    if (kind == kBrushUnified) return;
    kind = kBrushUnified;
    options.count = 0;
    // Textures are switched off in all three sets, but just on a change of kind: a brush that is
    // already unified returned above and keeps its textures.
    for (CBrushParam& set : property.params) set.textureEnabled = 0;
}

void CBrushInfo::SetTypeLiquify() {
    if (kind == kBrushLiquify) return;
    kind = kBrushLiquify;
    options.count = 0;
    // This kind keeps its settings in a struct of its own instead of option rows; entering the
    // kind puts them back to the struct's initial values, such as an amount of 10.
    options.liquify = TLiquifySettings();
}

void CBrushInfo::ResetAsPreset1() {
    ResetAsFixedUnified(*this);
    SetSoftRound(*this, kStrokeMixBlur);
}

void CBrushInfo::ResetAsPreset2() {
    ResetAsFixedUnified(*this);
    CBrushParam& set = GetParam(0);
    set.uDraw = kDrawNormal;
    set.EnsureTips(0).uType = kTipCircle;
    set.uInterval = 0.03;
    set.uPrioritizeAA = 1;
    SetMinSize(0.55);
    // Opacity follows the pressure only, slowly at first.
    CBrushParam::ResetControlFlags(set.uOpacityControl);
    // The reset above also dropped the pressure flag that ResetAsFixedUnified had set, so it is
    // turned on again here.
    set.uOpacityControl.inputs[kControlPressure] = 1;
    // Half pressure gives 0.2 rather than 0.5, while both ends stay at 0 and 1.
    set.uOpacityControl.curves[kControlPressure].SetPoints({{0.0, 0.0}, {0.5, 0.2}, {1.0, 1.0}});
}

void CBrushInfo::ResetAsPreset3() {
    // Builds on preset 2, so a change to that preset's tip, spacing or opacity curve shows up here
    // too; the stroke mix is the one difference.
    ResetAsPreset2();
    GetParam(0).uStrokeMix = kStrokeMixWc;
}

void CBrushInfo::ResetAsPreset4() {
    ResetAsFixedUnified(*this);
    SetSoftRound(*this, kStrokeMixSmudge);
}

// Sets no size of its own, so the size is whatever SetDefault leaves.
void CBrushInfo::ResetAsPreset5() {
    ResetAsFixedUnified(*this);
    CBrushParam& set = GetParam(0);
    set.uStrokeMix = kStrokeMixWc;
    set.uInterval = 0.075;
    set.uWcMix = 100;
    set.uWcWater = 100;
    set.uWcExt = 0;
    set.uOpacity = 0.2;
    SetMinSize(0.7);
}

void CBrushInfo::ResetAsBenchmark() {
    ResetAsFixedUnified(*this);
    CBrushParam& set = GetParam(0);
    set.uPrioritizeAA = 1;
    set.uInterval = 0.05;
}

bool CBrushInfo::UsesTipImage() const {
    // The numbers are the kind constants of the header: the bitmap and scatter kinds, pattern,
    // roller and unified. Kind 16 is left out. The answer comes from the kind alone and does not
    // tell whether a tip is loaded.
    return KindIn(kind, KindMask(11, 12, 13, 14, 15, 17, 18, 19));
}

bool CBrushInfo::UsesTexture() const {
    // Says whether the kind can take a texture, not whether one is switched on. Kind 15 is missing
    // although its scatter relatives 13 and 14 are in.
    return KindIn(kind, KindMask(0, 1, 2, 3, 11, 12, 13, 14, 19));
}

bool CBrushInfo::UsesWaterColor() const {
    return KindIn(kind, KindMask(2, 12, 14, 19));
}

bool CBrushInfo::HasSoftEdge() const {
    return KindIn(kind, KindMask(2, 3, 9, 17, 19));
}

// Unlike HasSoftEdge, which goes by kind alone, this looks at the tip for the erase and unified
// kinds, and then at the first set only. Kinds 1 and 2 count as soft whatever their tip.
bool CBrushInfo::HasSoftEdgeTip() const {
    if (KindIn(kind, KindMask(1, 2))) return true;
    return KindIn(kind, KindMask(3, 19)) && FirstTipSoftEdge(*this, 0);
}

bool CBrushInfo::UsesFlowScale(int n) const {
    if (KindIn(kind, KindMask(1, 7, 8, 20))) return true;
    // Kind 2 depends on its tip here: with a hard first tip HasSoftEdgeTip is still true, but this
    // is false.
    if (KindIn(kind, KindMask(2, 3, 17))) return FirstTipSoftEdge(*this, n);
    if (kind == kBrushUnified) {
        // FirstTipSoftEdge must stay on the left: it establishes that n is a valid set and that
        // the set has a tip before GetTip(0) is reached.
        return FirstTipSoftEdge(*this, n) && GetParam(n).GetTip(0).softEdgeMode == 0;
    }
    return false;
}

bool CBrushInfo::UsesDrawColor() const {
    if (KindIn(kind, KindMask(3, 7, 8, 9, 15))) return false;
    return !(kind == kBrushUnified && property.uDest == 2);
}

bool CBrushInfo::IsOpaqueEdge() const {
    // The opacity must be exactly 1.0, so 0.99 already fails, and pressure must not act on the
    // opacity of the first set.
    return IsEdgeKind() && alpha == 1.0 && !GetParam(0).uOpacityControl.HasInput(kControlPressure);
}

// Slot numbers repeat the layouts installed by SetTypeBitmap, SetTypeScatter and SetTypeRoller and
// must change with them.
bool CBrushInfo::AppliesForeColor() const {
    switch (kind) {
        case kBrushBitmap:
            return options.values[4] > 0;
        case kBrushScatter:
            return options.values[6] > 0;
        case kBrushRoller:
            return options.values[0] > 0;
        default:
            return false;
    }
}

bool CBrushInfo::IsEraseThrough() const {
    // The kind is tested first because slot 0 holds a different option in other kinds. The unified
    // kind needs both of its flags, so erase-through without the eraser gives false.
    if (kind == kBrushErase) return options.values[0] == 1;
    return kind == kBrushUnified && property.uEraser != 0 && property.uEraseThrough != 0;
}

bool CBrushInfo::UsesRoller() const {
    if (kind == kBrushRoller) return true;
    if (kind != kBrushUnified) return false;
    for (const CBrushParam& set : property.params) {
        // One enabled set that draws as a roller is enough; a disabled set is passed over even if
        // it is set to roller.
        if (set.uEnabled != 0 && set.uDraw == kDrawRoller) return true;
    }
    return false;
}

bool CBrushInfo::IsScatterSet(int n) const {
    // For the classic scatter kinds n is ignored, so even -1 gives true; the range of n matters to
    // the unified kind, where it selects the set.
    if (IsScatterKind()) return true;
    if (kind != kBrushUnified || n < 0 || n >= CBrushProperty::kParamCount) return false;
    return GetParam(n).IsScatterActive();
}

}  // namespace neet
