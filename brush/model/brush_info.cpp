/*
 * Keeps a brush's settings and derives from them what a stroke needs: sizes under pressure, dab
 * intervals, opacity as integers, and the picture files in use. Sizes start from curR and pass
 * through MixSize, which applies the size control of one parameter set and the minimum ratio minR.
 * PrepareTables samples gradients and active control curves into tables held by the sets, and
 * ReleaseTables drops them; tablesReady records which state holds. Each default-built brush takes
 * a serial from one shared counter, and copies keep the serial of their source until NewSerial is
 * called.
 */
#include "brush/model/brush_info.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>

namespace neet {

namespace {

double ClampSize(double size) {
    // NaN fails both comparisons and would come through unchanged, which is why the size setters
    // reject non-finite values before calling this.
    return size < CBrushInfo::kMinSize   ? CBrushInfo::kMinSize
           : size > CBrushInfo::kMaxSize ? CBrushInfo::kMaxSize
                                         : size;
}

// Full size at evaluation 1, the fraction minR of it at 0.
double MixSize(const CBrushControl& control, double value, double minR, double pressure,
               double speed) {
    // Without a pressure or speed input the size stays whole and minR has no effect.
    if (!control.UsesPressureOrSpeed()) return value;
    const double e = control.Evaluate(pressure, speed);
    // For value 10, minR 0.2 and an evaluation of 0.5 this gives 0.5 x (10 - 2) + 2 = 6.
    return e * (value - value * minR) + value * minR;
}

// An option value moved into a slot a hundred times larger, held to what an int can carry.
int32_t TimesHundred(int32_t v) {
    // The product is formed in 64 bits because it can leave the 32-bit range: 30,000,000 becomes
    // 3,000,000,000, which is then held to INT32_MAX.
    const int64_t x = static_cast<int64_t>(v) * 100;
    if (x > INT32_MAX) return INT32_MAX;
    if (x < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// An older option list grown by new slots at `at`: the next `moved` values move up behind the
// inserted ones, the first of them (a whole number then) into hundredths.
void InsertSlots(int32_t* values, int at, std::initializer_list<int32_t> inserted, int moved) {
    const int n = static_cast<int>(inserted.size());
    // Source and target overlap, so the copy runs from the end; a forward copy would overwrite
    // values not yet moved. The array must have room up to at + n + moved. The scaling and the
    // inserted values follow only once the old ones are out of the way.
    std::copy_backward(values + at, values + at + moved, values + at + n + moved);
    values[at + n] = TimesHundred(values[at + n]);
    std::copy(inserted.begin(), inserted.end(), values + at);
}

double PowerOf(double p, double exponent) {
    // The negated test catches NaN as well as negative input, and both give 0. Values above 1 are
    // not limited. An exponent of 1 skips the call to pow.
    if (!(p >= 0.0)) return 0.0;
    return exponent != 1.0 ? std::pow(p, exponent) : p;
}

}  // namespace

int32_t NextBrushSerial() {
    // The first serial is 1. Relaxed ordering is enough because only the uniqueness of the number
    // matters and no other data is handed over with it.
    static std::atomic<int32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CBrushProperty::SetDefault() {
    uDest = 1;
    uOrder = 0;
    uEraser = 0;
    uEraseThrough = 0;
    uEraseThroughType = 0;
    uTriLinear = 1;
    uOldTextureApply = 0;
    uUpdateDeltaMinPx = 0.01;
    for (int n = 0; n < kParamCount; ++n) {
        // Only the first set starts enabled, so a new brush draws with one set until others are
        // switched on.
        params[n].uEnabled = n == 0 ? 1 : 0;
        params[n].SetDefault();
    }
}

CBrushScriptParam::CBrushScriptParam() {
    SetDefault();
}

void CBrushScriptParam::SetDefault() {
    count = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        names[i] = L"name";
        toolTips[i].clear();
        values[i] = 50;
        mins[i] = 0;
        maxs[i] = 100;
        defaults[i] = 50;
        offsets[i] = 0;
        dependsOn[i] = -1;
        needsTips[i] = 0;
    }
    dotSize = 1;
    useBase = 0;
    // Both coordinates at -1 mean that no base point is set; HasScriptBase tests for exactly this
    // pair.
    baseX = -1.0;
    baseY = -1.0;
    dabFlag = 0;
}

void CBrushScriptParam::ClampValues() {
    // All slots are clamped, not just the first count of them. The upper bound is applied last, so
    // it wins should a slot's minimum exceed its maximum.
    for (int i = 0; i < kSlotCount; ++i) {
        if (values[i] < mins[i]) values[i] = mins[i];
        if (values[i] > maxs[i]) values[i] = maxs[i];
    }
}

bool CBrushScriptParam::IsCheckbox(int n) const {
    // A parameter whose range is exactly 0 to 1 is treated as a checkbox. An index outside the
    // slots gives false before any array is read.
    return n >= 0 && n < kSlotCount && mins[n] == 0 && maxs[n] == 1;
}

void CBrushScriptParam::UpgradeOptions1() {
    // Values 1, 2, 3, 4, 5, 6 become 1, 2, 50, 300, 4, 5, 6. Like the other upgrades it does not
    // detect a list already converted, so a second call would shift and scale again.
    InsertSlots(values, 2, {50}, 4);
}

void CBrushScriptParam::UpgradeOptions2() {
    // Here three values move, slots 2 to 4 into 3 to 5, so what slot 5 held is overwritten and
    // slot 6 stays as it was.
    InsertSlots(values, 2, {50}, 3);
}

void CBrushScriptParam::UpgradeOptions3() {
    // Slots 3 to 6 move to 5 to 8: an old value of 2 in slot 3 ends up as 200 in slot 5, behind
    // the new 0 and 50.
    InsertSlots(values, 3, {0, 50}, 4);
}

void CBrushScriptParam::UpgradeOptions4() {
    InsertSlots(values, 3, {0, 50}, 3);
}

CBrushInfo::CBrushInfo() {
    // SetDefault leaves the parameter sets alone, so the constructor has to initialise them here;
    // a later SetDefault on a used brush keeps its tips, textures and controls.
    property.SetDefault();
    SetDefault();
}

// Copies straight from the source: building the defaults first would only be overwritten, and
// would spend a serial.
CBrushInfo::CBrushInfo(const CBrushInfo& other)
    : kind(other.kind),
      property(other.property),
      serial(other.serial),
      tablesReady(other.tablesReady),
      name(other.name),
      group(other.group),
      blend(other.blend),
      curR(other.curR),
      R(other.R),
      minR(other.minR),
      alpha(other.alpha),
      pp(other.pp),
      control(other.control),
      correction(other.correction),
      aa(other.aa),
      sizePower(other.sizePower),
      opacityPower(other.opacityPower),
      options(other.options) {}

CBrushInfo& CBrushInfo::operator=(const CBrushInfo& other) {
    Assign(other);
    return *this;
}

// The copy constructor lists the same fields, so a new field has to be added in both places or
// copies lose it. The serial is copied too; a copy that is to count as a different brush needs
// NewSerial. The tables travel inside property, which keeps tablesReady true for the copy.
void CBrushInfo::Assign(const CBrushInfo& other) {
    if (this == &other) return;
    kind = other.kind;
    property = other.property;
    serial = other.serial;
    tablesReady = other.tablesReady;
    name = other.name;
    group = other.group;
    blend = other.blend;
    curR = other.curR;
    R = other.R;
    minR = other.minR;
    alpha = other.alpha;
    pp = other.pp;
    control = other.control;
    correction = other.correction;
    aa = other.aa;
    sizePower = other.sizePower;
    opacityPower = other.opacityPower;
    options = other.options;
}

void CBrushInfo::SetDefault() {
    serial = NextBrushSerial();
    kind = kBrushPen;
    options.count = 0;
    name = L"NONAME";
    curR = 10.0;
    R = 10.0;
    alpha = 1.0;
    control = 1.0;
    sizePower = 1.0;
    opacityPower = 1.0;
    group = -1;
    blend = 1;
    minR = 0.0;
    correction = -1;
    aa = 0;
    tablesReady = 0;
    pp.Reset();
}

void CBrushInfo::NewSerial() {
    serial = NextBrushSerial();
}

int CBrushInfo::CountEnabledParams() const {
    int n = 0;
    for (const CBrushParam& p : property.params) n += p.uEnabled != 0 ? 1 : 0;
    return n;
}

bool CBrushInfo::HasScriptBase() const {
    return kind == kBrushScript && options.useBase != 0 &&
           !(options.baseX == -1.0 && options.baseY == -1.0);
}

void CBrushInfo::SetSize(double size, bool both) {
    // A non-finite size is ignored and both sizes stay as they are. R receives the clamped value,
    // not the one passed in.
    if (!std::isfinite(size)) return;
    curR = ClampSize(size);
    if (both) R = curR;
}

void CBrushInfo::SetCurrentSize(double size) {
    if (!std::isfinite(size)) return;
    curR = ClampSize(size);
}

void CBrushInfo::SetMinSize(double ratio) {
    if (!std::isfinite(ratio)) return;
    minR = ratio < 0.0 ? 0.0 : ratio > 1.0 ? 1.0 : ratio;
}

void CBrushInfo::SetPreset(double size, bool pressWidth, bool pressTrans, double minRatio) {
    SetSize(size, true);
    // Presets switch pressure on or off in set 0 alone; other inputs of its controls keep their
    // state.
    property.params[0].uSizeControl.inputs[kControlPressure] = pressWidth ? 1 : 0;
    property.params[0].uOpacityControl.inputs[kControlPressure] = pressTrans ? 1 : 0;
    SetMinSize(minRatio);
}

int32_t CBrushInfo::GetAlpha16() const {
    const double a = alpha > 1.0 ? 1.0 : alpha > 0.0 ? alpha : 0.0;  // NaN becomes 0
    // The fraction is cut off, not rounded: an alpha of 0.5 gives 32767, and GetAlpha255 likewise
    // gives 127.
    return static_cast<int32_t>(a * 65535.0);
}

int32_t CBrushInfo::GetAlpha255() const {
    const double a = alpha > 1.0 ? 1.0 : alpha > 0.0 ? alpha : 0.0;
    return static_cast<int32_t>(a * 255.0);
}

// Only the enabled sets are visited: a disabled set keeps its tips and texture but draws
// nothing, and an enabled set behind it must still protect its files.
std::vector<std::wstring> CBrushInfo::GetTipFiles() const {
    // A unified brush lists only its picture tips, since its other shapes need no file. Other
    // kinds list each tip, so the result can contain empty names and duplicates.
    std::vector<std::wstring> files;
    for (const CBrushParam& p : property.params) {
        if (p.uEnabled == 0) continue;
        for (const CBrushTip& tip : p.tips)
            if (kind != kBrushUnified || tip.uType == kTipBmp) files.push_back(tip.uFile);
    }
    return files;
}

// Unlike GetTipFiles this does not look at the tip's type. Names are compared exactly, so a
// difference in case counts as another file.
bool CBrushInfo::UsesTipFile(const std::wstring& file) const {
    for (const CBrushParam& p : property.params) {
        if (p.uEnabled == 0) continue;
        for (const CBrushTip& tip : p.tips)
            if (tip.uFile == file) return true;
    }
    return false;
}

std::vector<std::wstring> CBrushInfo::GetTextureFiles() const {
    std::vector<std::wstring> files;
    for (const CBrushParam& p : property.params)
        if (p.uEnabled != 0 && !p.textureFile.empty()) files.push_back(p.textureFile);
    return files;
}

bool CBrushInfo::UsesTextureFile(const std::wstring& file) const {
    for (const CBrushParam& p : property.params)
        if (p.uEnabled != 0 && p.textureFile == file) return true;
    return false;
}

std::wstring CBrushInfo::GetResourceKey() const {
    // Only the first set counts, and of its tips only the first; a brush without tips contributes
    // an empty tip name.
    const CBrushParam& first = property.params[0];
    std::wstring key = first.tips.empty() ? std::wstring() : first.tips[0].uFile;
    key += first.textureFile;
    key += options.scriptFile;
    return key;
}

void CBrushInfo::PrepareTables(uint32_t fore, uint32_t back) {
    for (CBrushParam& p : property.params) {
        p.uGrad.MakeTable32(p.gradTable32, fore, back);
        p.uGrad.MakeTable64(p.gradTable64, fore, back);
        // Type, spread and anti-aliasing are copied beside the colours, so both tables describe
        // the whole gradient.
        p.gradTable32.type = p.gradTable64.type = p.uGrad.type;
        p.gradTable32.spread = p.gradTable64.spread = p.uGrad.spread;
        p.gradTable32.antialias = p.gradTable64.antialias = p.uGrad.antiAlias != 0;
    }
    // Many controls share a curve (every default falling curve is the same): each distinct
    // curve is sampled once and copied to the others. The identity is written directly, which
    // is cheaper than a copy.
    struct TSampled {
        // These pointers lead into the brush's own controls. They stay valid because no set or
        // control is added or removed while the loops run.
        const CEditCurve* curve;
        const std::vector<double>* table;
    };
    std::vector<TSampled> sampled;
    for (CBrushParam& p : property.params) {
        for (int c = 0; c < CBrushParam::kControlCount; ++c) {
            CBrushControl& control = *p.GetControl(c);
            for (int i = 0; i < kControlInputCount; ++i) {
                // Inputs that are off get no new table, so after switching one on the tables have
                // to be prepared again.
                if (control.inputs[i] == 0) continue;
                const CEditCurve& curve = control.curves[i];
                std::vector<double>& table = control.tables[i];
                if (curve.IsIdentity()) {
                    curve.BuildTable16(table);
                    continue;
                }
                const TSampled* same = nullptr;
                for (const TSampled& s : sampled) {
                    // Curves count as equal when their control points match. Each control still
                    // receives its own copy of the samples, so tables can be released
                    // independently.
                    if (s.curve->ControlPoints() == curve.ControlPoints()) {
                        same = &s;
                        break;
                    }
                }
                if (same) {
                    table.assign(same->table->begin(), same->table->end());
                } else {
                    curve.BuildTable16(table);
                    sampled.push_back({&curve, &table});
                }
            }
        }
    }
    tablesReady = 1;
}

void CBrushInfo::ReleaseTables() {
    // The flag makes a repeated call harmless. It must be cleared at the end, or the brush would
    // claim tables that are gone.
    if (tablesReady == 0) return;
    for (CBrushParam& p : property.params) {
        for (int c = 0; c < CBrushParam::kControlCount; ++c) p.GetControl(c)->ReleaseTables();
        p.gradTable32.table.clear();
        p.gradTable64.table.clear();
    }
    tablesReady = 0;
}

double CBrushInfo::GetSizeAtPressure(double pressure) const {
    // With no stroke to measure, speed is taken as the middle value 0.5; the size control is that
    // of set 0.
    return MixSize(property.params[0].uSizeControl, curR, minR, pressure, 0.5);
}

double CBrushInfo::ScaleByControl(double value, double pressure) const {
    return MixSize(property.params[0].uSizeControl, value, minR, pressure, 0.5);
}

double CBrushInfo::GetFullPressureSize(int n) const {
    // An index outside the sets returns the plain current size, with no control applied.
    if (n < 0 || n >= CBrushProperty::kParamCount) return curR;
    return MixSize(property.params[n].uSizeControl, curR, minR, 1.0, 0.5);
}

double CBrushInfo::ApplySizeControl(int n, double size, double pressure, double speed) const {
    if (n < 0 || n >= CBrushProperty::kParamCount) return size;
    return MixSize(property.params[n].uSizeControl, size, minR, pressure, speed);
}

double CBrushInfo::GetBaseInterval(int32_t forKind, int n) const {
    switch (forKind) {
        case kBrushAir:
        case kBrushWc:
        case kBrushKind16:
        case kBrushPattern:
        case kBrushRoller:
            return 0.15;
        case kBrushErase: {
            // A soft-edged eraser is spaced like the airbrush, at 0.15; a hard one, or one without
            // tips, uses 0.1.
            const CBrushParam& first = property.params[0];
            return !first.tips.empty() && first.tips[0].uSoftEdge != 0 ? 0.15 : 0.1;
        }
        case kBrushBlur:
            return 0.2;
        case kBrushFinger:
        case kBrushLiquify:
            return 0.05;
        case kBrushScript:
            return 0.01;
        case kBrushBitmap:
        case kBrushBitmapWc:
            // The first option is a percentage that is doubled: 50 gives 50 / 100 x 2 = 1.0.
            return options.values[0] / 100.0 * 2.0;
        case kBrushScatter:
        case kBrushScatterWc:
            return 0.02;
        case kBrushUnified: {
            if (n < 0 || n >= CBrushProperty::kParamCount) return 0.1;
            const CBrushParam& p = property.params[n];
            double s = p.uInterval;
            // Scattering and the roller replace the set's own interval. After doubling, scatter
            // gives 0.02, the same as the classic scatter brushes, the roller gives 0.1, and a
            // uInterval of 0.1 gives 0.2.
            if (p.uDraw == kDrawNormal && p.scatterEnabled != 0) s = 0.01;
            if (p.uDraw == kDrawRoller) s = 0.05;
            return 2.0 * s;
        }
        default:
            return 0.1;
    }
}

double ApplyCurvePower(const CBrushInfo& brush, double p) {
    // The three functions differ only in the exponent they take from the brush: control here, then
    // opacityPower, then sizePower. With an exponent of 2, a pressure of 0.5 becomes 0.25.
    return PowerOf(p, brush.control);
}

double ApplyCurvePower2(const CBrushInfo& brush, double p) {
    return PowerOf(p, brush.opacityPower);
}

double ApplyCurvePower3(const CBrushInfo& brush, double p) {
    return PowerOf(p, brush.sizePower);
}

}  // namespace neet
