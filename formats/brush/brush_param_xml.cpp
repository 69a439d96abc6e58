// Parameter sets of unified brushes as "uStroke" elements: controls with their curves, gradient,
// water colour, scatter, colour offset and jitter, texture and tips.
#include <tinyxml.h>

#include <vector>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "brush/model/brush_enums.h"
#include "formats/brush/brush_xml.h"
#include "formats/brush/brush_xml_internal.h"
#include "image/pixel/blend.h"
#include "image/plain/gradient_xml.h"

namespace neet {

namespace {

// Stops of one stop list of an embedded gradient.
constexpr int kMaxEmbeddedStops = 1024;

// An empty text writes no attribute at all, so a value without a name is left out of the file
// instead of being stored as an empty string.
void SetIf(TiXmlElement* e, const char* key, const std::string& text) {
    if (!text.empty()) SetAttributeString(e, key, text);
}

// Appends a control element when the control has an enabled input.
void AppendControl(TiXmlElement* parent, const char* name, const CBrushControl& control) {
    // The element is filled before it is known whether it is needed. LinkEndChild hands it to the
    // parent, which then owns it; an element that stays unlinked has no owner and must be deleted
    // here.
    TiXmlElement* e = new TiXmlElement(name);
    if (WriteBrushControlXml(control, e))
        parent->LinkEndChild(e);
    else
        delete e;
}

// Clears the control (with the falling curve when falling is set) and reads the child.
bool ReadControlChild(const TiXmlElement* parent, const char* name, CBrushControl& control,
                      bool clear, bool falling) {
    // Clearing comes before the child is looked up, so a file without the element ends with the
    // reset control and not with old inputs. A missing child counts as success. The gradient
    // control is the one caller that passes clear as false.
    if (clear) {
        if (falling)
            CBrushParam::ResetControls(control);
        else
            CBrushParam::ResetControlFlags(control);
    }
    const TiXmlElement* child = parent->FirstChildElement(name);
    return !child || ReadBrushControlXml(control, child);
}

// An int key read only when present; the field keeps its value otherwise.
bool IntIf(const TiXmlElement* e, const char* key, int def, int32_t& field) {
    // This matters where a value is read twice, first from flat keys and then from a child
    // element: a key missing in the child must not reset what the flat key gave.
    if (BrushAttr(e, key).empty()) return true;
    return BrushAttrInt(e, key, def, field);
}

// An int stored as a floating-point text and truncated.
bool TruncatedInt(const TiXmlElement* e, const char* key, int32_t& field) {
    double v = 0.0;
    if (!BrushAttrDouble(e, key, 0.0, v)) return false;
    // The range is checked before the cast, because converting a double outside the range of
    // int32_t is undefined in C++. "-12.7" becomes -12, and "3000000000" is refused.
    if (v < -2147483648.0 || v > 2147483647.0) return false;
    field = int32_t(v);
    return true;
}

// "HSL" is the one text that selects HSL; other non-empty texts give HCL. Missing text keeps the
// field. The result is true in every case, so ReadShift ignores it.
bool ReadColorSpace(const TiXmlElement* e, const char* key, int32_t& field) {
    const std::string text = BrushAttr(e, key);
    if (!text.empty()) field = text == "HSL" ? kColorSpaceHsl : kColorSpaceHcl;
    return true;
}

// Colour offset or jitter keys under a prefix ("uColorOfs" flat, "u" in the child).
template <class T>
bool ReadShift(const TiXmlElement* e, const std::string& prefix, T& shift, int32_t* alpha) {
    // The prefix forms the key: "uColorOfs" gives "uColorOfsHue" on the set's own element, and "u"
    // gives "uHue" in the child.
    ReadColorSpace(e, (prefix + "CS").c_str(), shift.cs);
    if (!IntIf(e, (prefix + "Hue").c_str(), 0, shift.hue) ||
        !IntIf(e, (prefix + "Sat").c_str(), 0, shift.sat) ||
        !IntIf(e, (prefix + "Light").c_str(), 0, shift.light))
        return false;
    // The colour offset passes null because it has no alpha to read; both jitters pass theirs.
    return !alpha || IntIf(e, (prefix + "Alpha").c_str(), 0, *alpha);
}

void WriteScatter(const CBrushParam& set, TiXmlElement* e) {
    SetAttributeBool(e, "uEnabled", set.scatterEnabled != 0);
    SetAttributeDouble(e, "uTimes", set.uTimes);
    SetAttributeDouble(e, "uSizePer", set.uSizePer);
    SetAttributeDouble(e, "uRandomPer", set.uRandomPer);
    SetAttributeDouble(e, "uSpread", set.uSpread);
    SetAttributeBool(e, "uPoint", set.uPoint != 0);
    SetAttributeDouble(e, "uPointDensityPer", set.uPointDensityPer);
}

bool ReadScatter(CBrushParam& set, const TiXmlElement* e, const std::string& p) {
    // A missing key means off. When a uScatter child follows the flat keys, its own uEnabled
    // therefore decides, even if the flat key had switched scatter on.
    set.scatterEnabled = BrushAttrBool(e, (p + "Enabled").c_str(), false) ? 1 : 0;
    // Inactive scatter is a valid result. The values below are then not read and keep what they
    // held.
    if (!set.IsScatterActive()) return true;
    if (!BrushAttrDouble(e, (p + "Times").c_str(), 10.0, set.uTimes) ||
        !BrushAttrDouble(e, (p + "SizePer").c_str(), 50.0, set.uSizePer) ||
        !BrushAttrDouble(e, (p + "RandomPer").c_str(), 50.0, set.uRandomPer) ||
        !BrushAttrDouble(e, (p + "Spread").c_str(), 1.0, set.uSpread))
        return false;
    set.uPoint = BrushAttrBool(e, (p + "Point").c_str(), false) ? 1 : 0;
    return BrushAttrDouble(e, (p + "PointDensityPer").c_str(), 150.0, set.uPointDensityPer);
}

void WriteTexture(const CBrushParam& set, TiXmlElement* e) {
    // The element is written just for an enabled texture, so the flag is a constant here.
    SetAttributeBool(e, "uEnabled", true);
    SetAttributeInt(e, "uTarget", set.uTarget);
    SetAttributeWString(e, "uFile", set.textureFile);
    SetAttributeInt(e, "uOp", set.uOp);
    SetAttributeDouble(e, "uEffect", set.uEffect);
    // From here on, values equal to the defaults that ReadTexture passes for missing keys (1.0, 0
    // and false) are left out. A changed default has to be changed on both sides, or old files
    // read differently.
    if (set.textureSizeMul != 1.0) SetAttributeDouble(e, "uSizeMul", set.textureSizeMul);
    if (set.uBrightness != 0) SetAttributeInt(e, "uBrightness", set.uBrightness);
    if (set.uContrast != 0) SetAttributeInt(e, "uContrast", set.uContrast);
    if (set.uInvert) SetAttributeBool(e, "uInvert", true);
    if (set.uInvertErasing) SetAttributeBool(e, "uInvertErasing", true);
    if (set.uRandomOfs) SetAttributeBool(e, "uRandomOfs", true);
    AppendControl(e, "uEffectControl", set.uEffectControl);
}

// Texture keys under a prefix; the effect control lies in the element named control, read
// from parent. flat leaves out the key that only the child element has.
bool ReadTexture(CBrushParam& set, const TiXmlElement* e, const std::string& p,
                 const TiXmlElement* parent, const char* control, bool flat) {
    set.SetTextureEnabled(BrushAttrBool(e, (p + "Enabled").c_str(), false));
    set.textureFile = BrushFileNamePart(Utf8ToWString(BrushAttr(e, (p + "File").c_str())));
    // A file name alone is enough to enable the texture: with uFile="paper.png" and no uEnabled,
    // the test fails and the next line switches it on. Just a texture that is off and has no file
    // stops here, with its other values unchanged.
    if (!set.GetTextureEnabled() && set.textureFile.empty()) return true;
    set.SetTextureEnabled(true);
    if (!BrushAttrInt(e, (p + "Target").c_str(), 0, set.uTarget) ||
        !BrushAttrInt(e, (p + "Op").c_str(), 1, set.uOp) ||
        !BrushAttrDouble(e, (p + "Effect").c_str(), 0.5, set.uEffect))
        return false;
    // The effect control is the one control reset with the falling curve. Flat keys have it beside
    // them as uTextureEffectControl; the child element has it inside as uEffectControl.
    if (!ReadControlChild(parent, control, set.uEffectControl, true, true)) return false;
    if (!BrushAttrDouble(e, (p + "SizeMul").c_str(), 1.0, set.textureSizeMul) ||
        !TruncatedInt(e, (p + "Brightness").c_str(), set.uBrightness) ||
        !TruncatedInt(e, (p + "Contrast").c_str(), set.uContrast))
        return false;
    set.uInvert = BrushAttrBool(e, (p + "Invert").c_str(), false) ? 1 : 0;
    if (!flat) set.uInvertErasing = BrushAttrBool(e, "uInvertErasing", false) ? 1 : 0;
    set.uRandomOfs = BrushAttrBool(e, (p + "RandomOfs").c_str(), false) ? 1 : 0;
    return true;
}

// The shape decides which attributes are written: a file for a bitmap, a path for a path tip, and
// rotation for shapes other than the circle. ReadTip tests the same shapes, so the conditions in
// both have to change together.
void WriteTip(const CBrushTip& tip, TiXmlElement* e) {
    SetAttributeString(e, "uType", TipShapeName(tip.uType));
    if (tip.uType == kTipBmp) {
        SetAttributeWString(e, "uFile", tip.uFile);
        if (tip.uLayerIndex != 0) SetAttributeInt(e, "uLayerIndex", tip.uLayerIndex);
    }
    if (tip.uType == kTipPath) {
        SetAttributeString(e, "uPath", tip.path.uPath);
        SetIf(e, "uPathRule", PathRuleName(tip.path.uPathRule));
    }
    if (tip.uType != kTipCircle) {
        SetIf(e, "uRotType", RotTypeName(tip.uRotType));
        if (tip.uRotDeg != 0.0) SetAttributeDouble(e, "uRotDeg", tip.uRotDeg);
        if (tip.uRotRandomPer != 0.0) SetAttributeDouble(e, "uRotRandomPer", tip.uRotRandomPer);
        if (tip.uRotStrokeRandomPer != 0.0)
            SetAttributeDouble(e, "uRotStrokeRandomPer", tip.uRotStrokeRandomPer);
    }
    // Left out at 100. ReadTip then keeps the value the tip already has, rather than setting 100
    // itself.
    if (tip.uMul != 100) SetAttributeInt(e, "uMul", tip.uMul);
    if (tip.uTransformX != 100) SetAttributeInt(e, "uTransformX", tip.uTransformX);
    if (tip.uTransformY != 100) SetAttributeInt(e, "uTransformY", tip.uTransformY);
    SetAttributeInt(e, "uWeight", tip.uWeight);
    SetAttributeBool(e, "uStrokeColor", tip.uStrokeColor != 0);
    SetIf(e, "uColor", TipColorName(tip.uColor));
    // The fixed colour is stored just when the tip's colour source asks for it, and ReadTip looks
    // for it under the same condition.
    if (tip.uColor == kStrokeColorSpec) SetAttributeColor(e, "uColorSpec", tip.uColorSpec);
    if (tip.uOpacity != 100) SetAttributeInt(e, "uOpacity", tip.uOpacity);
    const TColorJitter& j = tip.colorJitter;
    if (j.cs != 0) SetAttributeString(e, "uColorJitterCS", ColorSpaceName(j.cs));
    if (j.hue != 0) SetAttributeInt(e, "uColorJitterHue", j.hue);
    if (j.sat != 0) SetAttributeInt(e, "uColorJitterSat", j.sat);
    if (j.light != 0) SetAttributeInt(e, "uColorJitterLight", j.light);
    if (j.alpha != 0) SetAttributeInt(e, "uColorJitterAlpha", j.alpha);
    // Hardness goes with the soft edge; without the attribute the reader sets it to 1.0.
    if (tip.uSoftEdge) {
        SetAttributeBool(e, "uSoftEdge", true);
        SetAttributeDouble(e, "uSoftEdgeHardness", tip.uSoftEdgeHardness);
    }
}

bool ReadTip(CBrushTip& tip, const TiXmlElement* e) {
    // The shape is read first, because the branches below choose their keys by it.
    tip.ParseShape(BrushAttr(e, "uType"));
    if (tip.uType == kTipBmp) {
        tip.uFile = BrushFileNamePart(Utf8ToWString(BrushAttr(e, "uFile")));
        if (!IntIf(e, "uLayerIndex", 0, tip.uLayerIndex)) return false;
    }
    if (tip.uType == kTipPath) {
        tip.ParsePath(BrushAttr(e, "uPath"));
        ParsePathRule(tip.path.uPathRule, BrushAttr(e, "uPathRule"));
    }
    if (tip.uType != kTipCircle) {
        // The rotation type is built up in steps: none, then along the stroke when uRotAlong is
        // true, then uRotType applied on top. WriteTip writes uRotType and not uRotAlong, so the
        // boolean is an input form only.
        tip.uRotType = kRotNone;
        if (BrushAttrBool(e, "uRotAlong", false)) tip.uRotType = kRotAlong;
        ParseRotType(tip.uRotType, BrushAttr(e, "uRotType"));
        if (!BrushAttrDouble(e, "uRotDeg", 0.0, tip.uRotDeg) ||
            !BrushAttrDouble(e, "uRotRandomPer", 0.0, tip.uRotRandomPer) ||
            !BrushAttrDouble(e, "uRotStrokeRandomPer", 0.0, tip.uRotStrokeRandomPer))
            return false;
    }
    if (!IntIf(e, "uMul", 100, tip.uMul) || !IntIf(e, "uTransformX", 100, tip.uTransformX) ||
        !IntIf(e, "uTransformY", 100, tip.uTransformY) || !IntIf(e, "uWeight", 10, tip.uWeight))
        return false;
    // uStrokeColor is applied when present, and uColor is parsed after it, on top of the mode it
    // set. Swapping the two would let the boolean override the more detailed key.
    if (!BrushAttr(e, "uStrokeColor").empty())
        tip.SetStrokeColorMode(BrushAttrBool(e, "uStrokeColor", false));
    ParseTipColor(tip.uColor, BrushAttr(e, "uColor"));
    // This depends on the source just parsed, so it has to follow ParseTipColor.
    if (tip.uColor == kStrokeColorSpec) tip.uColorSpec = ParseColor(BrushAttr(e, "uColorSpec"));
    if (!IntIf(e, "uOpacity", 100, tip.uOpacity)) return false;
    TColorJitter& j = tip.colorJitter;
    // A tip keeps its jitter in flat keys such as uColorJitterHue. It has no child element for it,
    // unlike the parameter set.
    if (!ReadShift(e, "uColorJitter", j, &j.alpha)) return false;
    tip.uSoftEdge = BrushAttrBool(e, "uSoftEdge", false) ? 1 : 0;
    return BrushAttrDouble(e, "uSoftEdgeHardness", 1.0, tip.uSoftEdgeHardness);
}

}  // namespace

// Writes one uInput for each enabled input and returns whether there was one, which AppendControl
// uses to drop an empty element. The curve of a disabled input is not saved.
bool WriteBrushControlXml(const CBrushControl& control, TiXmlElement* element) {
    bool any = false;
    for (int i = 0; i < kControlInputCount; ++i) {
        if (!control.inputs[i]) continue;
        TiXmlElement* input = new TiXmlElement("uInput");
        SetAttributeString(input, "uType", CurveInputName(i));
        // An identity curve is stored as an input without uPoints; on reading, such an input
        // leaves the control's curve as it was.
        if (!control.curves[i].IsIdentity()) {
            std::string points;
            // The points become one flat run of numbers separated by single spaces, x before y:
            // "x0 y0 x1 y1". The reader splits at single spaces, so the separator has to stay the
            // same in both.
            for (const TPoint2& p : control.curves[i].ControlPoints()) {
                if (!points.empty()) points += ' ';
                points += DoubleToString(p.x) + ' ' + DoubleToString(p.y);
            }
            SetAttributeString(input, "uPoints", points);
        }
        element->LinkEndChild(input);
        any = true;
    }
    return any;
}

// This switches inputs on and switches none off. A caller that wants exactly the inputs of the
// file has to reset the control first, as ReadControlChild does when clear is set.
bool ReadBrushControlXml(CBrushControl& control, const TiXmlElement* element) {
    for (const TiXmlElement* input = element->FirstChildElement("uInput"); input;
         input = input->NextSiblingElement("uInput")) {
        const int n = ParseCurveInput(BrushAttr(input, "uType"));
        control.inputs[n] = 1;
        const std::string text = BrushAttr(input, "uPoints");
        if (text.empty()) continue;
        std::vector<TPoint2> points;
        double pending = 0.0;
        bool half = false;
        size_t start = 0;
        // Numbers are paired through half: for "0 0 1 0.5" the first 0 is held in pending, the
        // second completes (0, 0), 1 is held, and 0.5 completes (1, 0.5). An odd number at the end
        // is dropped. The last piece ends at text.size(), so start moves one past it and the loop
        // stops. Once kMaxBrushCurvePoints are stored, the rest of the text is ignored without an
        // error.
        while (start <= text.size() && points.size() < size_t(kMaxBrushCurvePoints)) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            double v = 0.0;
            // One piece that is not a number fails the whole read, and the false passes up through
            // ReadControlChild to the caller of ReadBrushParamXml.
            if (!ToDouble(text.substr(start, end - start), 0.0, v)) return false;
            if (half) points.emplace_back(pending, v);
            pending = v;
            half = !half;
            start = end + 1;
        }
        control.curves[n].SetPoints(points);
    }
    return true;
}

// Scatter, colour offset, colour jitter and texture are written as child elements, although
// ReadBrushParamXml also takes them as flat keys. Optional attributes are left out at their
// neutral value, which keeps the element short.
void WriteBrushParamXml(const CBrushParam& set, TiXmlElement* e) {
    SetAttributeBool(e, "uEnabled", set.uEnabled != 0);
    SetAttributeString(e, "uMerge", UMergeName(set.uMerge));
    // Blend 1 is not written; a reader then leaves the blend the set already has.
    if (set.uBlend != 1) SetAttributeString(e, "uBlend", BlendModeName(set.uBlend));
    SetAttributeString(e, "uDraw", UDrawName(set.uDraw));
    SetAttributeDouble(e, "uInterval", set.uInterval);
    if (set.uSizeMul != 1.0) SetAttributeDouble(e, "uSizeMul", set.uSizeMul);
    if (set.uOpacity != 1.0) SetAttributeDouble(e, "uOpacity", set.uOpacity);
    SetAttributeBool(e, "uOpacityByInterval", set.uOpacityByInterval != 0);
    if (set.uAA == 1 || set.uAA == 2) SetAttributeString(e, "uAA", AAModeName(set.uAA));
    if (set.uAASoftness > 0) SetAttributeInt(e, "uAASoftness", set.uAASoftness);
    if (set.uPrioritizeAA) SetAttributeBool(e, "uPrioritizeAA", true);
    const int32_t source = set.uStrokeColor;
    // The range test relies on the order of the enumerators from kStrokeColorBack to
    // kStrokeColorGrad. A source outside it writes no attribute, so a new source has to be placed
    // inside the range to be saved.
    if (source >= kStrokeColorBack && source <= kStrokeColorGrad)
        SetAttributeString(e, "uStrokeColor", TipColorName(source));
    if (source == kStrokeColorSpec) SetAttributeColor(e, "uStrokeColorSpec", set.uStrokeColorSpec);
    // The three water values and their three controls are saved in this mix mode alone, and the
    // reader asks for them under the same condition.
    const bool wc = set.uStrokeMix == kStrokeMixWc;
    if (set.uStrokeMix >= kStrokeMixWc && set.uStrokeMix <= kStrokeMixBlur)
        SetAttributeString(e, "uStrokeMix", StrokeMixName(set.uStrokeMix));
    if (wc) {
        SetAttributeInt(e, "uWcMix", set.uWcMix);
        SetAttributeInt(e, "uWcWater", set.uWcWater);
        SetAttributeInt(e, "uWcExt", set.uWcExt);
    }
    if (set.uOfsXPer != 0.0) SetAttributeDouble(e, "uOfsXPer", set.uOfsXPer);
    if (set.uOfsYPer != 0.0) SetAttributeDouble(e, "uOfsYPer", set.uOfsYPer);

    AppendControl(e, "uSizeControl", set.uSizeControl);
    AppendControl(e, "uOpacityControl", set.uOpacityControl);
    // Gradient and gradient control are stored just while the gradient is the colour source; for
    // another source they do not reach the file.
    if (source == kStrokeColorGrad) {
        TiXmlElement* grad = new TiXmlElement("uGrad");
        WriteGradientXml(set.uGrad, grad);
        e->LinkEndChild(grad);
        AppendControl(e, "uGradControl", set.uGradControl);
    }
    if (wc) {
        AppendControl(e, "uWcMixControl", set.uWcMixControl);
        AppendControl(e, "uWcWaterControl", set.uWcWaterControl);
        AppendControl(e, "uWcExtControl", set.uWcExtControl);
    }
    if (set.IsScatterActive()) {
        TiXmlElement* scatter = new TiXmlElement("uScatter");
        WriteScatter(set, scatter);
        e->LinkEndChild(scatter);
    }
    const TColorOffset& o = set.uColorOfs;
    // The element appears when at least one value differs from 0, and inside it the zeros are left
    // out again. The reader keeps its own value for a missing key.
    if (o.cs != 0 || o.hue != 0 || o.sat != 0 || o.light != 0) {
        TiXmlElement* ofs = new TiXmlElement("uColorOfs");
        if (o.cs != 0) SetAttributeString(ofs, "uCS", ColorSpaceName(o.cs));
        if (o.hue != 0) SetAttributeInt(ofs, "uHue", o.hue);
        if (o.sat != 0) SetAttributeInt(ofs, "uSat", o.sat);
        if (o.light != 0) SetAttributeInt(ofs, "uLight", o.light);
        e->LinkEndChild(ofs);
    }
    const TColorJitter& j = set.uColorJitter;
    if (j.cs != 0 || j.hue != 0 || j.sat != 0 || j.light != 0 || j.alpha != 0) {
        TiXmlElement* jit = new TiXmlElement("uColorJitter");
        if (j.cs != 0) SetAttributeString(jit, "uCS", ColorSpaceName(j.cs));
        if (j.hue != 0) SetAttributeInt(jit, "uHue", j.hue);
        if (j.sat != 0) SetAttributeInt(jit, "uSat", j.sat);
        if (j.light != 0) SetAttributeInt(jit, "uLight", j.light);
        if (j.alpha != 0) SetAttributeInt(jit, "uAlpha", j.alpha);
        e->LinkEndChild(jit);
    }
    AppendControl(e, "uOfsControl", set.uOfsControl);
    // A disabled texture writes nothing, not even its file name. A file name in the element would
    // switch the texture on again when read.
    if (set.GetTextureEnabled()) {
        TiXmlElement* texture = new TiXmlElement("uTexture");
        WriteTexture(set, texture);
        e->LinkEndChild(texture);
    }
    AppendControl(e, "uTipIndexControl", set.uTipIndexControl);
    // Written even when the set has no tips, because the element also carries the tip order.
    TiXmlElement* tips = new TiXmlElement("uTips");
    // The names cross over: tipOrder is stored as uIndex and tipIndexOrder as uOrder. The reader
    // uses the same pairs, so exchanging them on one side would swap the two settings in existing
    // files.
    SetAttributeString(tips, "uIndex", TipOrderName(set.tipOrder));
    SetAttributeString(tips, "uOrder", TipIndexOrderName(set.tipIndexOrder));
    if (set.uDrawCount > 0) SetAttributeInt(tips, "uDrawCount", set.uDrawCount);
    for (const CBrushTip& tip : set.tips) {
        TiXmlElement* t = new TiXmlElement("uTip");
        WriteTip(tip, t);
        tips->LinkEndChild(t);
    }
    e->LinkEndChild(tips);
}

// Reads flat keys first and the child elements after them, so the child has the last word where a
// file has both. The first bad number returns false with the set partly filled, so a caller must
// not use the set after a failure.
bool ReadBrushParamXml(CBrushParam& set, const TiXmlElement* e) {
    set.uEnabled = BrushAttrBool(e, "uEnabled", false) ? 1 : 0;
    ParseUMerge(set.uMerge, BrushAttr(e, "uMerge"));
    if (!BrushAttr(e, "uBlend").empty()) set.uBlend = BlendModeFromName(BrushAttr(e, "uBlend"));
    ParseUDraw(set.uDraw, BrushAttr(e, "uDraw"));
    // The interval is read into a local first because it has to go through SetInterval; a missing
    // key gives 0.1.
    double interval = 0.1;
    if (!BrushAttrDouble(e, "uInterval", 0.1, interval)) return false;
    set.SetInterval(interval);
    if (!BrushAttrDouble(e, "uSizeMul", 1.0, set.uSizeMul)) return false;
    if (!ReadControlChild(e, "uSizeControl", set.uSizeControl, true, false)) return false;
    if (!BrushAttrDouble(e, "uOpacity", 1.0, set.uOpacity)) return false;
    set.uOpacityByInterval = BrushAttrBool(e, "uOpacityByInterval", false) ? 1 : 0;
    if (!ReadControlChild(e, "uOpacityControl", set.uOpacityControl, true, false)) return false;
    ParseAAMode(set.uAA, BrushAttr(e, "uAA"));
    if (!BrushAttrInt(e, "uAASoftness", 0, set.uAASoftness)) return false;
    set.uPrioritizeAA = BrushAttrBool(e, "uPrioritizeAA", false) ? 1 : 0;

    // The source comes first, since it decides whether a fixed colour or a gradient is read at
    // all.
    ParseTipColor(set.uStrokeColor, BrushAttr(e, "uStrokeColor"));
    if (set.uStrokeColor == kStrokeColorSpec)
        set.uStrokeColorSpec = ParseColor(BrushAttr(e, "uStrokeColorSpec"));
    if (set.uStrokeColor == kStrokeColorGrad) {
        if (const TiXmlElement* grad = e->FirstChildElement("uGrad")) {
            // Both stop lists are counted before the gradient is parsed, so an oversized one is
            // refused before its stops are read. 1024 stops in a list pass and 1025 fail the whole
            // set.
            for (const char* list : {"Controls", "ControlsSrc"}) {
                const TiXmlElement* stops = grad->FirstChildElement(list);
                if (stops && CountChildElements(stops, "Control") > kMaxEmbeddedStops) return false;
            }
            if (!ReadGradientXml(set.uGrad, grad)) return false;
        }
        // Not cleared first: without a uGradControl child the control keeps the inputs it had, and
        // with one the inputs read are added to them.
        if (!ReadControlChild(e, "uGradControl", set.uGradControl, false, false)) return false;
    }
    ParseStrokeMix(set.uStrokeMix, BrushAttr(e, "uStrokeMix"));
    // In other mix modes the water values are not touched and keep what the set held before.
    if (set.uStrokeMix == kStrokeMixWc) {
        if (!BrushAttrInt(e, "uWcMix", 70, set.uWcMix) ||
            !BrushAttrInt(e, "uWcWater", 70, set.uWcWater) ||
            !BrushAttrInt(e, "uWcExt", 0, set.uWcExt) ||
            !ReadControlChild(e, "uWcMixControl", set.uWcMixControl, true, false) ||
            !ReadControlChild(e, "uWcWaterControl", set.uWcWaterControl, true, false) ||
            !ReadControlChild(e, "uWcExtControl", set.uWcExtControl, true, false))
            return false;
    }
    // Flat keys and child differ here from the colour shifts below. An active child sets every
    // scatter value, taking the default for a missing key, so nothing of the flat values remains.
    if (!ReadScatter(set, e, "uScatter")) return false;
    if (const TiXmlElement* s = e->FirstChildElement("uScatter"))
        if (!ReadScatter(set, s, "u")) return false;
    // Here the two forms merge key by key: with uColorOfsHue="10" on the set and a child that
    // holds just uSat="5", the result is hue 10 and saturation 5.
    if (!ReadShift(e, "uColorOfs", set.uColorOfs, nullptr)) return false;
    if (const TiXmlElement* s = e->FirstChildElement("uColorOfs"))
        if (!ReadShift(s, "u", set.uColorOfs, nullptr)) return false;
    if (!ReadShift(e, "uColorJitter", set.uColorJitter, &set.uColorJitter.alpha)) return false;
    if (const TiXmlElement* s = e->FirstChildElement("uColorJitter"))
        if (!ReadShift(s, "u", set.uColorJitter, &set.uColorJitter.alpha)) return false;
    if (!BrushAttrDouble(e, "uOfsXPer", 0.0, set.uOfsXPer) ||
        !BrushAttrDouble(e, "uOfsYPer", 0.0, set.uOfsYPer) ||
        !ReadControlChild(e, "uOfsControl", set.uOfsControl, true, false))
        return false;
    // A uTexture child replaces the flat texture. If it has neither uEnabled nor uFile, the file
    // name is emptied and the texture ends up off, whatever the flat keys said.
    if (!ReadTexture(set, e, "uTexture", e, "uTextureEffectControl", true)) return false;
    if (const TiXmlElement* t = e->FirstChildElement("uTexture"))
        if (!ReadTexture(set, t, "u", t, "uEffectControl", false)) return false;
    // The flat names are uTipIndex, uTipOrder and uTipDrawCount; the same three settings in uTips
    // are read afterwards and applied over them.
    ParseTipOrder(set.tipOrder, BrushAttr(e, "uTipIndex"));
    ParseTipIndexOrder(set.tipIndexOrder, BrushAttr(e, "uTipOrder"));
    if (!IntIf(e, "uTipDrawCount", 0, set.uDrawCount)) return false;
    if (!ReadControlChild(e, "uTipIndexControl", set.uTipIndexControl, true, false)) return false;
    const TiXmlElement* tips = e->FirstChildElement("uTips");
    // A set without uTips is valid and keeps the tips it already has.
    if (!tips) return true;
    ParseTipOrder(set.tipOrder, BrushAttr(tips, "uIndex"));
    ParseTipIndexOrder(set.tipIndexOrder, BrushAttr(tips, "uOrder"));
    if (!IntIf(tips, "uDrawCount", 0, set.uDrawCount)) return false;
    int i = 0;
    // Tips past kMaxBrushXmlTips are skipped without an error, which bounds how many one file can
    // create. Tip i of the file is read into tip i of the set, so the order of the elements is
    // kept.
    for (const TiXmlElement* t = tips->FirstChildElement("uTip"); t && i < kMaxBrushXmlTips;
         t = t->NextSiblingElement("uTip"), ++i) {
        if (!ReadTip(set.EnsureTips(i), t)) return false;
    }
    return true;
}

}  // namespace neet
