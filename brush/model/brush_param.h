// One parameter set of a brush (spacing, size and opacity controls, colour source, mixing,
// scatter, colour offset and jitter, texture and tips) and one tip (a dab shape: circle, bitmap
// or vector path) with their defaults, accessors and predicates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/vector_path.h"
#include "brush/model/brush_control.h"
#include "brush/model/color_jitter.h"
#include "image/plain/gradient.h"

namespace neet {

class CBrushTipCache;
class CBrushTipImage;
class CImage8;
struct TPenInput;

enum : int32_t { kTipEmpty = 0, kTipCircle = 1, kTipBmp = 2, kTipPath = 3 };
enum : int32_t { kRotNone = 0, kRotAlong = 1, kRotAzimuth = 2 };
enum : int32_t {
    kStrokeColorFore = 0,
    kStrokeColorBack = 1,
    kStrokeColorSpec = 2,
    kStrokeColorMat = 3,
    kStrokeColorGrad = 4,
    kStrokeColorTrans = 5
};
enum : int32_t { kStrokeMixNone = 0, kStrokeMixWc = 1, kStrokeMixSmudge = 2, kStrokeMixBlur = 3 };
enum : int32_t { kMergeNormal = 0, kMergeClipping = 1, kMergeMask = 2, kMergeStencil = 3 };
enum : int32_t { kDrawNormal = 0, kDrawRoller = 1 };

// Outline of a path tip: SVG path text, parsed lazily into a path fitted into a unit box.
struct TTipPath {
    uint8_t parsed = 0;
    int32_t uPathRule = 0;  // 0 "evenOdd", 1 "nonZero"
    std::string uPath = "M 0 0 L 10 5 L 0 10 L 3 5 Z";
    CVectorPath outline;

    // Stores the text and parses it; false (and unparsed) for empty or malformed text.
    bool ParsePath(const std::string& text);
};

class CBrushTip {
public:
    int32_t uType = kTipCircle;
    std::wstring uFile;
    TTipPath path;
    uint8_t uStrokeColor = 1;
    int32_t uColor = 0;
    int32_t uLayerIndex = 0;
    int32_t uOpacity = 100;
    int32_t uMul = 100;
    int32_t uTransformX = 100;
    int32_t uTransformY = 100;
    int32_t uWeight = 10;
    int32_t uRotType = kRotAlong;
    double uRotDeg = 0.0;
    double uRotRandomPer = 0.0;
    double uRotStrokeRandomPer = 0.0;
    uint8_t uSoftEdge = 0;
    double uSoftEdgeHardness = 1.0;
    int32_t softEdgeMode = 1;
    uint32_t uColorSpec = 0xFF80C4F7u;
    TColorJitter colorJitter;

    CBrushTip();
    // Every default but the path and the colour jitter; empties the file.
    void SetDefault();

    bool ParsePath(const std::string& text) { return path.ParsePath(text); }
    // Tip shape from its text ("empty", "circle", "bmp", "path"); other texts leave it.
    void ParseShape(const std::string& text);

    void SetFile(const std::wstring& name) { uFile = name; }
    void ClearFile() { uFile.clear(); }
    std::wstring GetFile() const { return uFile; }
    void SetColorSource(int32_t c) { uColor = c; }
    void SetStrokeColorMode(bool b) { uStrokeColor = b ? 1 : 0; }
    bool GetStrokeColorMode() const { return uStrokeColor != 0; }
    TTipPath& GetPath() { return path; }
    const TTipPath& GetPath() const { return path; }
    std::string GetPathSource() const { return path.uPath; }

    bool IsColorFore() const { return uColor == 0; }
    bool IsColorBack() const { return uColor == 1; }
    bool IsColorSpec() const { return uColor == 2; }
    bool IsColorMat() const { return uColor == 3; }
    bool IsColorGrad() const { return uColor == 4; }
    bool IsRotNone() const { return uRotType == kRotNone; }
    bool IsRotAlong() const { return uRotType == kRotAlong; }
    bool IsRotAzimuth() const { return uRotType == kRotAzimuth; }
};

class CBrushParam {
public:
    uint8_t uEnabled = 0;
    int32_t uMerge = 0;
    int32_t uBlend = 1;
    int32_t uDraw = 0;
    int32_t uStrokeColor = 0;
    int32_t uStrokeMix = 0;
    double uInterval = 0.1;
    std::vector<CBrushTip> tips;
    CBrushTipCache* tipCache = nullptr;  // owned by the brush manager
    double controlPressure = 0.0;
    double controlSpeed = 0.0;
    double uOpacity = 1.0;
    uint8_t uOpacityByInterval = 0;
    CBrushControl uOpacityControl;
    double uSizeMul = 1.0;
    CBrushControl uSizeControl;
    int32_t uAA = 0;
    int32_t uAASoftness = 0;
    uint32_t uStrokeColorSpec = 0xFF80C4F7u;
    CGradient uGrad;
    CBrushControl uGradControl;
    TGradientTable32 gradTable32;
    TGradientTable64 gradTable64;
    uint8_t uPrioritizeAA = 0;
    double uOfsXPer = 0.0;
    double uOfsYPer = 0.0;
    CBrushControl uOfsControl;
    uint8_t wcAroundEnabled = 0;
    int32_t uWcAround = 70;
    int32_t uWcBrush = 30;
    int32_t uWcMix = 70;
    int32_t uWcWater = 70;
    int32_t uWcExt = 0;
    CBrushControl uWcMixControl;
    CBrushControl uWcWaterControl;
    CBrushControl uWcExtControl;
    double rollState[2] = {0.0, 0.0};
    uint8_t scatterEnabled = 0;
    double uTimes = 10.0;
    double uSizePer = 50.0;
    double uRandomPer = 50.0;
    double uSpread = 1.0;
    uint8_t uPoint = 0;
    double uPointDensityPer = 150.0;
    TColorOffset uColorOfs;
    TColorJitter uColorJitter;
    double pressureMul = 1.0;
    int32_t tipOrder = 0;
    int32_t tipIndexOrder = 0;
    int32_t uDrawCount = 0;
    CBrushControl uTipIndexControl;
    std::vector<int32_t> tipIndexList;
    CImage8* textureSource = nullptr;  // not owned
    CImage8* textureScaled = nullptr;  // not owned
    CImage8* textureMask = nullptr;    // not owned
    std::wstring textureFile;
    uint8_t textureEnabled = 1;
    int32_t uTarget = 0;
    int32_t uOp = 1;
    double uEffect = 0.5;
    CBrushControl uEffectControl;
    uint8_t uInvert = 0;
    uint8_t uInvertErasing = 0;
    double textureSizeMul = 1.0;
    int32_t uBrightness = 0;
    int32_t uContrast = 0;
    uint8_t uRandomOfs = 0;
    double scatterCarry[2] = {0.0, 0.0};
    // Offset copies (kind 16): the source point the copy tool chose minus the press point.
    int32_t copyOffsetX = 0;
    int32_t copyOffsetY = 0;

    static constexpr int kControlCount = 9;

    CBrushParam();
    // Every default but `uEnabled`.
    void SetDefault();
    void ResetTexture(bool clearFile);
    // Clears the four flags and gives every curve the falling shape (0, 1)-(1, 0).
    static void ResetControls(CBrushControl& control);
    // Clears the four flags and gives every curve the identity.
    static void ResetControlFlags(CBrushControl& control);

    // The nine controls in a fixed order, for loops over all of them.
    CBrushControl* GetControl(int n);
    const CBrushControl* GetControl(int n) const;

    int GetTipCount() const { return static_cast<int>(tips.size()); }
    CBrushTip& GetTip(int n) { return tips[n]; }
    const CBrushTip& GetTip(int n) const { return tips[n]; }
    CBrushTip& AddTip();
    CBrushTip& EnsureTips(int n);
    bool IsSingleBmpTip() const;

    // Held to 0.01..10; a non-finite value is not stored.
    void SetInterval(double x);
    void SetTipCache(CBrushTipCache* cache) { tipCache = cache; }
    void SetControlInput(double pressure, double speed);

    void SetTextureEnabled(bool b) { textureEnabled = b ? 1 : 0; }
    bool GetTextureEnabled() const { return textureEnabled != 0; }
    void SetTextureOp(int32_t op) { uOp = op; }
    int32_t GetTextureOp() const { return uOp; }
    void SetTextureRandom(bool b) { uRandomOfs = b ? 1 : 0; }
    bool GetTextureRandom() const { return uRandomOfs != 0; }
    void SetTextureEffect(double e) { uEffect = e; }
    double GetTextureEffect() const { return uEffect; }
    void SetTextureFile(const std::wstring& name) { textureFile = name; }
    std::wstring GetTextureFile() const { return textureFile; }
    bool GetInvertErasing() const { return uInvertErasing != 0; }
    bool GetAAMode(bool defaultOn) const;

    // Predicates over the enumerations.
    bool IsColorFore() const { return uStrokeColor == kStrokeColorFore; }
    bool IsColorBack() const { return uStrokeColor == kStrokeColorBack; }
    bool IsColorSpec() const { return uStrokeColor == kStrokeColorSpec; }
    bool IsColorMat() const { return uStrokeColor == kStrokeColorMat; }
    bool IsColorGrad() const { return uStrokeColor == kStrokeColorGrad; }
    bool IsColorTrans() const { return uStrokeColor == kStrokeColorTrans; }
    bool IsDrawNormal() const { return uDraw == kDrawNormal; }
    bool IsDrawRoller() const { return uDraw == kDrawRoller; }
    bool IsScatterActive() const { return uDraw == kDrawNormal && scatterEnabled != 0; }
    bool UsesStrokeDirection() const;
    bool IsStrokeMixNone() const { return uStrokeMix == kStrokeMixNone; }
    bool IsStrokeMixSmudge() const { return uStrokeMix == kStrokeMixSmudge; }
    bool IsStrokeMixBlur() const { return uStrokeMix == kStrokeMixBlur; }
    bool IsMergeNormal() const { return uMerge == kMergeNormal; }
    bool IsMergeClipping() const { return uMerge == kMergeClipping; }
    bool IsMergeMask() const { return uMerge == kMergeMask; }
    bool IsMergeStencil() const { return uMerge == kMergeStencil; }

    // Tip images of the set's cache.
    int CountTipImages() const;
    // The image of the (n mod filled)-th filled slot; none without a cache or filled slots.
    const CBrushTipImage* GetCachedTip(int n, double& scale) const;
    const CBrushTipImage* GetTipImage(int n, double& scale) const;
    // 0..count-1 shuffled by count x 10 random swaps; empty without tips.
    void BuildTipIndexList();
    // Parses every path tip not parsed yet.
    void LoadPathTips();
    // Tip of the dab-th dab by the set's tip order and direction; the seed fixes the weighted
    // draws of one stroke. 0 without tips. Not const: the shuffled order is rebuilt at the start
    // of every round.
    int PickTipIndex(int dabIndex, double speed, const TPenInput& pen, uint32_t seed);

    // Texture images: the source, its scaled and adjusted copy and the inverse of that.
    void SetImages(CImage8* source, CImage8* scaled, CImage8* mask);
    // False when memory runs out while resizing; the copies are then left empty.
    bool RebuildTexture();
    CImage8* GetTextureImage(bool alt) const;
    CImage8* GetTextureBuffer(bool alt) const;
    int32_t GetTextureEffect255() const;
};

}  // namespace neet
