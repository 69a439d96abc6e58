// One brush as a plain value: its kind, sizes, opacity, blend mode, three parameter sets, pen
// post-processing and option table, with the operations on the brush as a whole (copying,
// identity, sizes, kinds and their option lists, lookup tables, the files it refers to).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brush/model/brush_param.h"
#include "brush/model/brush_pp.h"

namespace neet {

class CBrushEngine;
class CImage32;
struct TTipStamp;
class CBrushTipImage;
struct TDabContext;

// Brush kinds.
enum : int32_t {
    kBrushPen = 0,
    kBrushAir = 1,
    kBrushWc = 2,
    kBrushErase = 3,
    kBrushDot = 4,
    kBrushEdge = 5,
    kBrushEdge2 = 6,
    kBrushBlur = 7,
    kBrushFinger = 8,
    kBrushMix = 9,
    kBrushScript = 10,
    kBrushBitmap = 11,
    kBrushBitmapWc = 12,
    kBrushScatter = 13,
    kBrushScatterWc = 14,
    kBrushScatterMix = 15,
    kBrushKind16 = 16,
    kBrushPattern = 17,
    kBrushRoller = 18,
    kBrushUnified = 19,
    kBrushLiquify = 20,
    kBrushKindCount = 21
};

// The parameter block: unified-brush settings and the three parameter sets.
class CBrushProperty {
public:
    static constexpr int kParamCount = 3;

    int32_t uDest = 1;   // 0 "mono", 1 "color", 2 "layer"
    int32_t uOrder = 0;  // 0 "above", 1 "below"
    uint8_t uEraser = 0;
    uint8_t uEraseThrough = 0;
    int32_t uEraseThroughType = 0;  // 0 none, 1 "folder", 2 "selected"
    uint8_t uTriLinear = 1;
    uint8_t uOldTextureApply = 0;
    double uUpdateDeltaMinPx = 0.01;
    CBrushParam params[kParamCount];

    CBrushProperty() = default;
    void SetDefault();
    void SetTriLinear(bool b) { uTriLinear = b ? 1 : 0; }
    void SetOldTextureApply(bool b) { uOldTextureApply = b ? 1 : 0; }
    bool GetOldTextureApply() const { return uOldTextureApply != 0; }
    void SetUpdateDeltaMinPx(double x) { uUpdateDeltaMinPx = x; }
    void ResetFirstMerge() { params[0].uMerge = kMergeNormal; }
    // The stroke goes below the layer ("below").
    bool IsMergeClipping() const { return uOrder == 1; }
};

// Settings of the liquify kind.
struct TLiquifySettings {
    int32_t mode = 0;  // 2 follows the stroke direction
    int32_t amount = 10;
    int32_t value2 = 100;
    int32_t value3 = 1;
    uint8_t flag = 0;  // consulted by the stroke tool when a stroke ends
};

// The option table of a kind or of a brush script, and the script's own fields.
class CBrushScriptParam {
public:
    static constexpr int kSlotCount = 10;

    int32_t count = 0;
    std::wstring names[kSlotCount];
    std::wstring toolTips[kSlotCount];
    int32_t values[kSlotCount];
    int32_t mins[kSlotCount];
    int32_t maxs[kSlotCount];
    int32_t defaults[kSlotCount];
    int32_t offsets[kSlotCount];
    int32_t dependsOn[kSlotCount];
    uint8_t needsTips[kSlotCount];
    int32_t dotSize = 1;
    TLiquifySettings liquify;
    std::wstring scriptFile;
    uint8_t useBase = 0;
    double baseX = -1.0;
    double baseY = -1.0;
    double anchorX = 0.0;
    double anchorY = 0.0;
    uint8_t dabFlag = 0;

    CBrushScriptParam();
    // Resets count and every slot; the liquify settings, script file and anchor stay.
    void SetDefault();
    bool GetUseBase(int32_t kind) const { return kind == kBrushScript && useBase != 0; }
    void ClampValues();
    bool IsCheckbox(int n) const;
    // Moves the values of older brush files to the current option lists.
    void UpgradeOptions1();  // "bitmap"
    void UpgradeOptions2();  // "bitmapwc"
    void UpgradeOptions3();  // "scatter"
    void UpgradeOptions4();  // "scatterwc"
};

class CBrushInfo {
public:
    static constexpr double kMinSize = 0.1;
    static constexpr double kMaxSize = 2000.0;

    int32_t kind = kBrushPen;
    CBrushProperty property;
    int32_t serial = 0;
    uint8_t tablesReady = 0;
    std::wstring name;
    int32_t group = -1;
    int32_t blend = 1;
    double curR = 10.0;
    double R = 10.0;
    double minR = 0.0;
    double alpha = 1.0;
    TBrushPP pp;
    double control = 1.0;
    int32_t correction = -1;
    int32_t aa = 0;  // anti-aliasing: 0 the global setting, 1 on, 2 off
    double sizePower = 1.0;
    double opacityPower = 1.0;
    CBrushScriptParam options;

    CBrushInfo();
    CBrushInfo(const CBrushInfo& other);
    CBrushInfo& operator=(const CBrushInfo& other);
    // Member-wise copy, serial and built tables included; tip caches and texture images are
    // shared by pointer.
    void Assign(const CBrushInfo& other);
    // New serial, kind 0 and the brush-level defaults; the parameter sets and option rows stay.
    void SetDefault();
    void NewSerial();

    CBrushParam& GetParam(int n) { return property.params[n]; }
    const CBrushParam& GetParam(int n) const { return property.params[n]; }
    int CountEnabledParams() const;
    CBrushScriptParam& GetScriptParams() { return options; }
    const CBrushScriptParam& GetScriptParams() const { return options; }
    bool HasScriptBase() const;
    bool UsesScriptFile(const std::wstring& file) const { return options.scriptFile == file; }

    // Sizes are held to 0.1..2000 and the minimum ratio to 0..1; non-finite values are ignored.
    void SetSize(double size, bool both);
    void SetCurrentSize(double size);
    void SetMinSize(double ratio);
    double GetSize() const { return curR; }
    void SetPreset(double size, bool pressWidth, bool pressTrans, double minRatio);
    int32_t GetAlpha16() const;
    int32_t GetAlpha255() const;

    // Files of the enabled parameter sets.
    std::vector<std::wstring> GetTipFiles() const;
    bool UsesTipFile(const std::wstring& file) const;
    std::vector<std::wstring> GetTextureFiles() const;
    bool UsesTextureFile(const std::wstring& file) const;
    std::wstring GetResourceKey() const;

    // Kinds and their option lists.
    void SetType(int32_t newKind);
    void SetTypeErase();
    void SetTypeEdge();
    void SetTypeEdge2();
    void SetTypeBlur();
    void SetTypeFinger();
    void SetTypeBitmap();
    void SetTypeBitmapWc();
    void SetTypeScatter();
    void SetTypeScatterWc();
    void SetTypePattern();
    void SetTypeRoller();
    void SetTypePen();
    void SetTypeAir();
    void SetTypeWc();
    void SetTypeDot();
    void SetTypeMix();
    void SetTypeScript();
    void SetTypeUnified();
    void SetTypeLiquify();
    void AddMixOptions(int a, int b);
    void AddRotationOptions(int a, int b, int c, bool withRandom);
    void AddScatterOptions(int a, int b, int c, bool strong);

    // Fixed unified brushes of the preset dialog and the stroke benchmark.
    void ResetAsPreset1();
    void ResetAsPreset2();
    void ResetAsPreset3();
    void ResetAsPreset4();
    void ResetAsPreset5();
    void ResetAsBenchmark();

    // Turns a brush of a classic kind into the unified kind whose first parameter set paints as
    // the old brush did (brush_convert.cpp). Kinds without a unified counterpart (dot, edge,
    // blur, script, offset copy, pattern, liquify) and unified brushes are refused: false, the
    // brush unchanged.
    bool CanConvertForMenu() const;
    bool ConvertForMenu();
    // When the first tip of the first set names an MDP document in the brush-image folder,
    // appends a copy of that tip for each further layer (layer index 1, 2, ...), up to the 64
    // tips a cache holds. Returns the number of tips added.
    int ExpandTipLayers();

    // The built-in presets, each on a brush just reset to its defaults (brush_presets.cpp): kind,
    // sizes, pressure flags, opacity and the preset's options, then the name.
    void MakePreset1(std::wstring name);
    void MakePreset2(std::wstring name);
    void MakePreset3(std::wstring name);
    void MakePreset4(std::wstring name);
    void MakePreset5(std::wstring name);
    void MakePreset6(std::wstring name);
    void MakePreset7(std::wstring name);
    void MakePreset8(std::wstring name);
    void MakePreset9(std::wstring name);
    void MakePreset10(std::wstring name);
    void MakePreset11(std::wstring name);
    void MakePreset12(std::wstring name);
    void MakePreset13(std::wstring name);
    void MakePreset14(std::wstring name);
    void MakePreset15(std::wstring name);
    void MakePreset16(std::wstring name);
    void MakePreset17(std::wstring name);
    void MakePreset18(std::wstring name);
    void MakePreset19(std::wstring name);
    void MakePreset20(std::wstring name);
    void MakePreset21(std::wstring name);
    void MakePreset22(std::wstring name);
    void MakePreset23(std::wstring name);
    void MakePreset24(std::wstring name);
    void MakePreset25(std::wstring name);
    void MakePreset26(std::wstring name);
    void MakePreset27(std::wstring name);
    void MakePreset28(std::wstring name);
    void MakePreset29(std::wstring name);
    void MakePreset30(std::wstring name);
    void MakePreset31(std::wstring name);
    void MakePreset32(std::wstring name);
    void MakePreset34(std::wstring name);
    void MakePreset35(std::wstring name);

    // A script brush (kind 10) fills its option table from its script: names and ranges of the
    // options it defines, with applyDefaults also their values, its size and minimum ratio; with
    // readName its name. Returns the script's load error (UTF-8), empty when it loads; other kinds
    // are left unchanged. Defined with the script host (brush/script/script_painter.cpp).
    std::string LoadScriptParams(bool applyDefaults, bool readName);
    // LoadScriptParams(true, false) of a brush SetDefault made afresh and given only its kind
    // and script file, as the built-in presets are made. A clean result is remembered per script
    // file and text for the process: each window builds the preset list, and reading the option
    // table runs the script a dozen times, each in a state of its own.
    std::string LoadFreshScriptParams();
    bool IsScriptBrush() const { return kind == kBrushScript; }
    bool IsUnified() const { return kind == kBrushUnified; }
    bool IsKind20() const { return kind == kBrushLiquify; }
    bool IsBitmapKind() const { return kind == kBrushBitmap || kind == kBrushBitmapWc; }
    bool IsEdgeKind() const { return kind == kBrushEdge || kind == kBrushEdge2; }
    bool IsScatterKind() const { return kind >= kBrushScatter && kind <= kBrushScatterMix; }
    bool UsesTipImage() const;
    bool UsesTexture() const;
    bool UsesWaterColor() const;
    bool HasSoftEdge() const;
    bool HasSoftEdgeTip() const;
    bool UsesFlowScale(int n) const;
    bool UsesDrawColor() const;
    bool IsOpaqueEdge() const;
    bool AppliesForeColor() const;
    bool IsEraseThrough() const;
    bool UsesRoller() const;
    bool IsScatterSet(int n) const;
    // The erase kind, a unified brush with its eraser flag, or any other kind whose first set
    // draws transparent.
    bool IsErasingBrush() const;
    // What the brush's preview stroke is painted over (brush/engine/preview.cpp): grey for an
    // erasing brush, a checkerboard for the kinds that smear what lies under them, stripes for a
    // unified brush that mixes with the layer; else the image is left as it is.
    void DrawPreviewBackground(CImage32& image) const;
    // Whether a brush of the kind may paint on a target of the class: 1 a 1-bit layer, 8 an
    // 8-bit layer or the selection, 16 a layer mask, 32 a 32-bit or pen layer, 64 a 64-bit
    // layer. False for a kind outside 0..20.
    static bool CanPaintOnTarget(int32_t kind, int32_t targetClass);

    // Lookup tables of all three sets for a pair of 0xAARRGGBB colours.
    void PrepareTables(uint32_t fore, uint32_t back);
    void ReleaseTables();

    // Size by pen input through the size controls.
    double GetSizeAtPressure(double pressure) const;
    double ScaleByControl(double value, double pressure) const;
    double GetFullPressureSize(int n) const;
    double ApplySizeControl(int n, double size, double pressure, double speed) const;
    // Base dab spacing of a kind, as a fraction of the dab size; n names the set of a unified
    // brush.
    double GetBaseInterval(int32_t forKind, int n) const;

    // Per-dab randomisation of a placed dab: tip size and shape, rotation, tip choice, scatter
    // offset and the dab's random numbers, drawn from the process-wide generator in a fixed
    // order. Not const: the shuffled tip order of a set is rebuilt as the stroke runs.
    void RandomizeDab(const CBrushEngine& engine, TDabContext& dab);
    // Rotation in radians of the dab's unified tip; the seed fixes the per-stroke part.
    double GetTipRotation(const TDabContext& dab, int set, uint32_t seed) const;
    // Whether the dabs of the set depend on the direction of travel, so that the first dab waits
    // until the pen has moved.
    bool UsesStrokeDirection(const CBrushEngine& engine, int set) const;
    // The dab's tip stamp (brush/engine/dab_stamp.h): picks the tip image (a unified set's own
    // tip, else the set's tip cache), its mip level, the stamp's size and place; unless
    // measureOnly is set or the tip is sampled tri-linearly, renders the level image rotated and
    // scaled into the stamp. False when the set has no tip image.
    bool PrepareTipStamp(const TDabContext& dab, const CBrushEngine& engine, bool mono,
                         TTipStamp& stamp, bool measureOnly, bool useMipLevels) const;
    // The dab's tip image with its size, angle (negated for a flipped dab) and the scale that
    // makes its longer side the size; null when the set has none.
    const CBrushTipImage* GetDabTip(const TDabContext& dab, double& size, double& angle,
                                    double& scale) const;
    // Small unified tips that the unified painter stamps straight from two mip levels.
    bool UsesTrilinearTip(const TDabContext& dab, double size) const;
};

// Pressure exponents of a brush: 0 below 0, else p raised to the brush's `control`,
// `opacityPower` or `sizePower` (unchanged when that is exactly 1).
double ApplyCurvePower(const CBrushInfo& brush, double p);
double ApplyCurvePower2(const CBrushInfo& brush, double p);
double ApplyCurvePower3(const CBrushInfo& brush, double p);

// Hands out the next brush serial (one counter for the whole process).
int32_t NextBrushSerial();

}  // namespace neet
