// Names of the brush enumerations as the brush file stores them, with their readers, and the
// order in which the brush editor lists the blend modes.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

// Writers give the stored text of a value; an empty text means the codec writes no key.
// Readers compare the text with every name, exactly and case-sensitively, and store the value
// of the last match; a text that names nothing leaves the field as it was.

// Destination of a unified stroke: 0 "mono", 1 "color", 2 "layer" (any other value writes
// "layer").
std::string UDestName(int32_t value);
void ParseUDest(int32_t& field, const std::string& text);

// Stacking order of a unified stroke: 0 "above", 1 "below".
std::string UOrderName(int32_t value);
void ParseUOrder(int32_t& field, const std::string& text);

// Merge mode of a set: 0 "normal", 1 "clipping", 2 "mask", 3 "stencil".
std::string UMergeName(int32_t value);
void ParseUMerge(int32_t& field, const std::string& text);

// Drawing of a set: 0 "normal", 1 "roller".
std::string UDrawName(int32_t value);
void ParseUDraw(int32_t& field, const std::string& text);

// Input of a control curve: 0 "pressure", 1 "speed", 2 "altitude", 3 "azimuth"; the reader
// gives 0 for any other text.
std::string CurveInputName(int32_t value);
int32_t ParseCurveInput(const std::string& text);

// Tip shape: 0 "empty", 1 "circle", 2 "bmp", 3 "path" (read by CBrushTip::ParseShape).
std::string TipShapeName(int32_t value);

// Order of the tips ("uIndex"): 0 "repeat", 1 "pad", 2 "reflect", 3 "random", 4 "shuffle",
// 5 "input".
std::string TipOrderName(int32_t value);
void ParseTipOrder(int32_t& field, const std::string& text);

// Direction of the tip index ("uOrder" of the tips): 0 "ascend", 1 "descend".
std::string TipIndexOrderName(int32_t value);
void ParseTipIndexOrder(int32_t& field, const std::string& text);

// Colour source of a set: 0 "fore", 1 "bg", 2 "spec", 3 "mat", 4 "grad", 5 "trans".
std::string StrokeColorName(int32_t value);
void ParseStrokeColor(int32_t& field, const std::string& text);
// The same at brush level ("drawColor"), where the foreground (0) is not written.
std::string DrawColorName(int32_t value);

// Colour source of a tip: 0 "fore", 1 "bg", 2 "spec", 3 "mat", 4 "grad".
std::string TipColorName(int32_t value);
void ParseTipColor(int32_t& field, const std::string& text);

// Colour mixing of a set: 0 "none", 1 "wc", 2 "smudge", 3 "blur".
std::string StrokeMixName(int32_t value);
void ParseStrokeMix(int32_t& field, const std::string& text);

// Anti-alias mode: 0 "global" (read, never written), 1 "on", 2 "off".
std::string AAModeName(int32_t value);
void ParseAAMode(int32_t& field, const std::string& text);

// Rotation of a tip: 0 "none", 1 "along", 2 "azimuth".
std::string RotTypeName(int32_t value);
void ParseRotType(int32_t& field, const std::string& text);

// Fill rule of a path tip: 0 "evenOdd", 1 "nonZero".
std::string PathRuleName(int32_t value);
void ParsePathRule(int32_t& field, const std::string& text);

// Texture operation: 0 "mul", 1 "sub", 2 "mul2".
std::string TextureOpName(int32_t value);
void ParseTextureOp(int32_t& field, const std::string& text);

// What an erasing unified brush erases through: 1 "folder", 2 "selected" (0, none, is not
// written).
std::string EraseThroughTypeName(int32_t value);
void ParseEraseThroughType(int32_t& field, const std::string& text);

// Colour space of colour offsets and jitter: 0 "HCL", 1 "HSL" (any value but 1 writes "HCL").
std::string ColorSpaceName(int32_t value);
void ParseColorSpace(int32_t& field, const std::string& text);

// Position of a blend mode in the brush editor's list; modes without a place of their own and
// unknown ids give the position of "normal". The folder list puts "through" first.
int BlendModeToListIndex(int mode, bool folder);
// The blend mode at a list position; positions outside the list give "normal".
int ListIndexToBlendMode(int index, bool folder);

}  // namespace neet
