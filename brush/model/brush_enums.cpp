// Name tables of the brush enumerations and the blend-mode list order of the brush editor.
#include "brush/model/brush_enums.h"

#include <cstddef>

#include "brush/model/brush_param.h"
#include "image/pixel/blend.h"

namespace neet {

namespace {

// Index of a name is its value; a null entry has no name.
template <size_t N>
std::string NameOf(const char* const (&names)[N], int32_t value, const char* other = "") {
    // The sign is tested before the cast, since a negative value would turn into a huge index.
    // Values past the table and null entries both give the fallback.
    if (value < 0 || static_cast<size_t>(value) >= N || names[value] == nullptr) return other;
    return names[value];
}

// The match is exact and case-sensitive. Text that matches no name leaves the field untouched, so
// the caller's earlier value acts as the default.
template <size_t N>
void ParseName(const char* const (&names)[N], int32_t& field, const std::string& text) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i] != nullptr && text == names[i]) field = static_cast<int32_t>(i);
    }
}

// In these tables the position of a name is the number stored in the brush, so reordering or
// inserting entries changes what existing values mean; "layer", for example, must stay at 2.
const char* const kDestNames[] = {"mono", "color", "layer"};
const char* const kOrderNames[] = {"above", "below"};
const char* const kMergeNames[] = {"normal", "clipping", "mask", "stencil"};
const char* const kDrawNames[] = {"normal", "roller"};
const char* const kCurveInputNames[] = {"pressure", "speed", "altitude", "azimuth"};
const char* const kTipShapeNames[] = {"empty", "circle", "bmp", "path"};
const char* const kTipOrderNames[] = {"repeat", "pad", "reflect", "random", "shuffle", "input"};
const char* const kTipIndexOrderNames[] = {"ascend", "descend"};
const char* const kStrokeColorNames[] = {"fore", "bg", "spec", "mat", "grad", "trans"};
// The same order as the stroke colours but without "trans", so value 5 has no name here and the
// text "trans" is ignored.
const char* const kTipColorNames[] = {"fore", "bg", "spec", "mat", "grad"};
const char* const kStrokeMixNames[] = {"none", "wc", "smudge", "blur"};
const char* const kAAModeNames[] = {"global", "on", "off"};
const char* const kRotTypeNames[] = {"none", "along", "azimuth"};
const char* const kPathRuleNames[] = {"evenOdd", "nonZero"};
const char* const kTextureOpNames[] = {"mul", "sub", "mul2"};
// Value 0 has no name: it is written as empty text, and no text parses back to it.
const char* const kEraseThroughNames[] = {nullptr, "folder", "selected"};
const char* const kColorSpaceNames[] = {"HCL", "HSL"};

// The brush editor's blend list; "through", "inverse" and "ldodge" have no place of their own.
const int kBlendList[] = {kBlendNormal,     kBlendMul,    kBlendAdd,        kBlendAdd2,
                          kBlendSub,        kBlendDiv,    kBlendOverlay,    kBlendScreen,
                          kBlendLight,      kBlendDark,   kBlendDiff,       kBlendExclusion,
                          kBlendDodge,      kBlendBurn,   kBlendLBurn,      kBlendSoftLight,
                          kBlendHardLight,  kBlendHue,    kBlendSaturation, kBlendColor,
                          kBlendLuminosity, kBlendHardMix};
// Taken from the array, so the index checks below follow when a mode is added; the list now has 22
// entries, 0 to 21.
constexpr int kBlendListSize = static_cast<int>(sizeof(kBlendList) / sizeof(kBlendList[0]));

}  // namespace

// Unlike most of the name functions here, this one never returns empty text: an unknown value such
// as 7 is written as "layer".
std::string UDestName(int32_t value) {
    return NameOf(kDestNames, value, "layer");
}
// The "layer" fallback works only when writing; unknown text leaves the field as it is.
void ParseUDest(int32_t& field, const std::string& text) {
    ParseName(kDestNames, field, text);
}

std::string UOrderName(int32_t value) {
    return NameOf(kOrderNames, value);
}
void ParseUOrder(int32_t& field, const std::string& text) {
    ParseName(kOrderNames, field, text);
}

std::string UMergeName(int32_t value) {
    return NameOf(kMergeNames, value);
}
void ParseUMerge(int32_t& field, const std::string& text) {
    ParseName(kMergeNames, field, text);
}

std::string UDrawName(int32_t value) {
    return NameOf(kDrawNames, value);
}
void ParseUDraw(int32_t& field, const std::string& text) {
    ParseName(kDrawNames, field, text);
}

std::string CurveInputName(int32_t value) {
    return NameOf(kCurveInputNames, value);
}
// Returns a value instead of filling a field, so unknown text needs a result of its own: it gives
// 0, the same as "pressure".
int32_t ParseCurveInput(const std::string& text) {
    int32_t input = 0;
    ParseName(kCurveInputNames, input, text);
    return input;
}

std::string TipShapeName(int32_t value) {
    return NameOf(kTipShapeNames, value);
}
// Writes straight into the tip's uType, which keeps its value when the text is unknown.
void CBrushTip::ParseShape(const std::string& text) {
    ParseName(kTipShapeNames, uType, text);
}

std::string TipOrderName(int32_t value) {
    return NameOf(kTipOrderNames, value);
}
void ParseTipOrder(int32_t& field, const std::string& text) {
    ParseName(kTipOrderNames, field, text);
}

std::string TipIndexOrderName(int32_t value) {
    return NameOf(kTipIndexOrderNames, value);
}
void ParseTipIndexOrder(int32_t& field, const std::string& text) {
    ParseName(kTipIndexOrderNames, field, text);
}

std::string StrokeColorName(int32_t value) {
    return NameOf(kStrokeColorNames, value);
}
void ParseStrokeColor(int32_t& field, const std::string& text) {
    ParseName(kStrokeColorNames, field, text);
}
// The foreground colour yields empty text and the rest share the stroke colour names. A reader
// that meets the empty text leaves its field alone, so the field must already hold the foreground
// value.
std::string DrawColorName(int32_t value) {
    return value == kStrokeColorFore ? std::string() : StrokeColorName(value);
}

std::string TipColorName(int32_t value) {
    return NameOf(kTipColorNames, value);
}
void ParseTipColor(int32_t& field, const std::string& text) {
    ParseName(kTipColorNames, field, text);
}

std::string StrokeMixName(int32_t value) {
    return NameOf(kStrokeMixNames, value);
}
void ParseStrokeMix(int32_t& field, const std::string& text) {
    ParseName(kStrokeMixNames, field, text);
}

// "global" is the tool's own setting, which a file never needs to state.
std::string AAModeName(int32_t value) {
    return value == 0 ? std::string() : NameOf(kAAModeNames, value);
}
// Still accepts "global" and sets 0 for it, although AAModeName does not write that word.
void ParseAAMode(int32_t& field, const std::string& text) {
    ParseName(kAAModeNames, field, text);
}

std::string RotTypeName(int32_t value) {
    return NameOf(kRotTypeNames, value);
}
void ParseRotType(int32_t& field, const std::string& text) {
    ParseName(kRotTypeNames, field, text);
}

std::string PathRuleName(int32_t value) {
    return NameOf(kPathRuleNames, value);
}
void ParsePathRule(int32_t& field, const std::string& text) {
    ParseName(kPathRuleNames, field, text);
}

std::string TextureOpName(int32_t value) {
    return NameOf(kTextureOpNames, value);
}
void ParseTextureOp(int32_t& field, const std::string& text) {
    ParseName(kTextureOpNames, field, text);
}

std::string EraseThroughTypeName(int32_t value) {
    return NameOf(kEraseThroughNames, value);
}
void ParseEraseThroughType(int32_t& field, const std::string& text) {
    ParseName(kEraseThroughNames, field, text);
}

// Every value but 1 is named "HCL", so an out-of-range value is written as a valid name rather
// than as empty text.
std::string ColorSpaceName(int32_t value) {
    return value == 1 ? "HSL" : "HCL";
}
void ParseColorSpace(int32_t& field, const std::string& text) {
    ParseName(kColorSpaceNames, field, text);
}

// Turns a blend mode into its row in the editor's list. A folder's list has "through" in front,
// which moves the other rows down by one: kBlendMul is row 1 for a layer and row 2 for a folder.
int BlendModeToListIndex(int mode, bool folder) {
    if (folder && mode == kBlendThrough) return 0;
    // A mode that is not in the list keeps position 0 and so shows as normal; this includes
    // kBlendThrough when the list is not a folder's.
    int position = 0;
    for (int i = 0; i < kBlendListSize; ++i) {
        if (kBlendList[i] == mode) position = i;
    }
    return folder ? position + 1 : position;
}

// The reverse of BlendModeToListIndex for listed modes. An index outside the list gives
// kBlendNormal, so the result is a usable mode for any input.
int ListIndexToBlendMode(int index, bool folder) {
    if (folder) {
        if (index == 0) return kBlendThrough;
        // Negative rows are turned away before the decrement, which would overflow on the smallest
        // int.
        if (index < 0) return kBlendNormal;
        // Steps over the "through" row: folder row 2 becomes 1, which is kBlendMul, and the last
        // folder row, 22, becomes 21.
        --index;
    }
    if (index < 0 || index >= kBlendListSize) return kBlendNormal;
    return kBlendList[index];
}

}  // namespace neet
