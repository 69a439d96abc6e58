// Names of the brush enumerations both ways, and the brush editor's blend-mode list.
#include "brush/model/brush_enums.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "brush/model/brush_param.h"

namespace neet {
namespace brush_enums_test {

// One enumeration with its writer and reader. The reader gets the field by reference and leaves it
// alone when it does not know the text, which is why the tests preload it with a marker.
struct TEnumCase {
    const char* title;
    std::string (*write)(int32_t);
    void (*read)(int32_t&, const std::string&);
    std::vector<std::string> written;                   // text written for value 0, 1, ...
    // Kept apart from the written texts because the two differ: anti-alias value 0 is written as
    // an empty text but read from "global".
    std::vector<std::pair<std::string, int>> readable;  // every text the reader knows
    std::string outside;                                // text written for values not listed
};

// The table is built once, on the first call, and shared by the loops below. A new enumeration or
// value needs only an entry here.
const std::vector<TEnumCase>& EnumCases() {
    static const std::vector<TEnumCase> cases = {
        {"destination",
         UDestName,
         ParseUDest,
         {"mono", "color", "layer"},
         {{"mono", 0}, {"color", 1}, {"layer", 2}},
         "layer"},
        {"order", UOrderName, ParseUOrder, {"above", "below"}, {{"above", 0}, {"below", 1}}, ""},
        {"merge",
         UMergeName,
         ParseUMerge,
         {"normal", "clipping", "mask", "stencil"},
         {{"normal", 0}, {"clipping", 1}, {"mask", 2}, {"stencil", 3}},
         ""},
        {"drawing",
         UDrawName,
         ParseUDraw,
         {"normal", "roller"},
         {{"normal", 0}, {"roller", 1}},
         ""},
        {"tip order",
         TipOrderName,
         ParseTipOrder,
         {"repeat", "pad", "reflect", "random", "shuffle", "input"},
         {{"repeat", 0}, {"pad", 1}, {"reflect", 2}, {"random", 3}, {"shuffle", 4}, {"input", 5}},
         ""},
        {"tip index order",
         TipIndexOrderName,
         ParseTipIndexOrder,
         {"ascend", "descend"},
         {{"ascend", 0}, {"descend", 1}},
         ""},
        {"stroke colour",
         StrokeColorName,
         ParseStrokeColor,
         {"fore", "bg", "spec", "mat", "grad", "trans"},
         {{"fore", 0}, {"bg", 1}, {"spec", 2}, {"mat", 3}, {"grad", 4}, {"trans", 5}},
         ""},
        {"brush draw colour",
         DrawColorName,
         ParseStrokeColor,
         {"", "bg", "spec", "mat", "grad", "trans"},
         {{"fore", 0}, {"bg", 1}, {"spec", 2}, {"mat", 3}, {"grad", 4}, {"trans", 5}},
         ""},
        {"tip colour",
         TipColorName,
         ParseTipColor,
         {"fore", "bg", "spec", "mat", "grad"},
         {{"fore", 0}, {"bg", 1}, {"spec", 2}, {"mat", 3}, {"grad", 4}},
         ""},
        {"stroke mix",
         StrokeMixName,
         ParseStrokeMix,
         {"none", "wc", "smudge", "blur"},
         {{"none", 0}, {"wc", 1}, {"smudge", 2}, {"blur", 3}},
         ""},
        {"anti-alias",
         AAModeName,
         ParseAAMode,
         {"", "on", "off"},
         {{"global", 0}, {"on", 1}, {"off", 2}},
         ""},
        {"rotation",
         RotTypeName,
         ParseRotType,
         {"none", "along", "azimuth"},
         {{"none", 0}, {"along", 1}, {"azimuth", 2}},
         ""},
        {"path fill rule",
         PathRuleName,
         ParsePathRule,
         {"evenOdd", "nonZero"},
         {{"evenOdd", 0}, {"nonZero", 1}},
         ""},
        {"texture operation",
         TextureOpName,
         ParseTextureOp,
         {"mul", "sub", "mul2"},
         {{"mul", 0}, {"sub", 1}, {"mul2", 2}},
         ""},
        {"erase-through scope",
         EraseThroughTypeName,
         ParseEraseThroughType,
         {"", "folder", "selected"},
         {{"folder", 1}, {"selected", 2}},
         ""},
        {"colour space",
         ColorSpaceName,
         ParseColorSpace,
         {"HCL", "HSL"},
         {{"HCL", 0}, {"HSL", 1}},
         "HCL"},
    };
    return cases;
}

// The same text with its first letter in the other case.
std::string FlipFirstCase(std::string text) {
    // The text must not be empty and must start with an ASCII letter, whose two cases lie 32
    // apart: "mask" becomes "Mask" and "HCL" becomes "hCL".
    char& c = text[0];
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c + 32);
    return text;
}

TEST(BrushEnums, EveryValueWritesItsText) {
    for (const TEnumCase& e : EnumCases()) {
        SCOPED_TRACE(e.title);
        for (size_t v = 0; v < e.written.size(); ++v) {
            EXPECT_EQ(e.write(static_cast<int32_t>(v)), e.written[v]) << "value " << v;
        }
    }
}

// The first value past the list and the integer extremes must all give the fallback. It is empty
// except for the destination, "layer", and the colour space, "HCL".
TEST(BrushEnums, ValuesOutsideTheListWriteTheFallback) {
    for (const TEnumCase& e : EnumCases()) {
        SCOPED_TRACE(e.title);
        const int32_t past = static_cast<int32_t>(e.written.size());
        for (int32_t v : {-1, past, past + 1, INT_MAX, INT_MIN}) {
            EXPECT_EQ(e.write(v), e.outside) << "value " << v;
        }
    }
}

TEST(BrushEnums, EveryTextReadsBackItsValue) {
    for (const TEnumCase& e : EnumCases()) {
        SCOPED_TRACE(e.title);
        for (const auto& [text, value] : e.readable) {
            // No text stands for 77, so a reader that ignores a text it should know leaves the
            // marker and fails the check.
            int32_t field = 77;
            e.read(field, text);
            EXPECT_EQ(field, value) << text;
            // A written text reads back the value it came from.
            const std::string again = e.write(value);
            // Values written as an empty text, such as brush draw colour 0, cannot be read back,
            // so they are skipped.
            if (!again.empty()) {
                field = 77;
                e.read(field, again);
                EXPECT_EQ(field, value) << again;
            }
        }
    }
}

TEST(BrushEnums, ReadersAreExactAndCaseSensitive) {
    for (const TEnumCase& e : EnumCases()) {
        SCOPED_TRACE(e.title);
        // Digits are in the list because a number must not be taken as the value itself.
        std::vector<std::string> wrong = {"", "unknown", "0", "1"};
        for (const auto& [text, value] : e.readable) {
            wrong.push_back(FlipFirstCase(text));
            wrong.push_back(text + " ");
            wrong.push_back(" " + text);
            wrong.push_back(text.substr(0, text.size() - 1));
            // An embedded zero character catches a reader that compares C strings, as it would
            // stop there and accept the text.
            wrong.push_back(text + std::string(1, '\0'));
        }
        for (const std::string& text : wrong) {
            bool known = false;  // "mul" is "mul2" cut short
            // Shortening "mul2" gives "mul", which is a valid text for 0 and would rightly change
            // the field, so such texts are left out.
            for (const auto& named : e.readable) known = known || named.first == text;
            if (known) continue;
            int32_t field = 77;
            e.read(field, text);
            EXPECT_EQ(field, 77) << "'" << text << "'";
        }
    }
}

// Both reads work on the same field: the unknown spelling keeps stencil, 3, and only the exact one
// changes it to mask, 2.
TEST(BrushEnums, MaskWithCapitalLeavesTheMergeMode) {
    int32_t merge = 3;
    ParseUMerge(merge, "Mask");
    EXPECT_EQ(merge, 3);
    ParseUMerge(merge, "mask");
    EXPECT_EQ(merge, 2);
}

TEST(BrushEnums, PartEdgeCases) {
    EXPECT_EQ(UDestName(7), "layer");
    EXPECT_EQ(UOrderName(5), "");
    EXPECT_EQ(ColorSpaceName(2), "HCL");
    EXPECT_EQ(AAModeName(0), "");
    EXPECT_EQ(DrawColorName(0), "");
    EXPECT_EQ(EraseThroughTypeName(0), "");
}

// This reader returns its value instead of filling a field, so it has no row in the table. An
// unknown text gives 0, the same as "pressure", and a caller cannot tell the two apart.
TEST(BrushEnums, CurveInputs) {
    const char* names[] = {"pressure", "speed", "altitude", "azimuth"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(CurveInputName(i), names[i]);
        EXPECT_EQ(ParseCurveInput(names[i]), i);
    }
    for (int32_t v : {-1, 4, INT_MAX, INT_MIN}) EXPECT_EQ(CurveInputName(v), "") << v;
    for (const char* text : {"", "Speed", "tilt", "azimuth ", "pressure2"}) {
        EXPECT_EQ(ParseCurveInput(text), 0) << text;
    }
}

TEST(BrushEnums, TipShapes) {
    const char* names[] = {"empty", "circle", "bmp", "path"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(TipShapeName(i), names[i]);
        CBrushTip tip;
        // 9 is outside the four shapes, so a ParseShape that did nothing would be noticed, even
        // for shape 0.
        tip.uType = 9;
        tip.ParseShape(TipShapeName(i));
        EXPECT_EQ(tip.uType, i);
    }
    for (int32_t v : {-1, 4, INT_MAX, INT_MIN}) EXPECT_EQ(TipShapeName(v), "") << v;
    CBrushTip tip;
    // Starts from a valid shape other than the default case of 0, to show that an unknown text
    // keeps the current shape and does not reset it.
    tip.uType = kTipPath;
    for (const char* text : {"", "Bmp", "BMP", "circle ", "bitmap"}) {
        tip.ParseShape(text);
        EXPECT_EQ(tip.uType, kTipPath) << text;
    }
}

// The brush editor's list from position 0 on, as the blend-mode ids it shows.
const int kListedModes[] = {1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12,
                            13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24};
// Must equal the length of kListedModes, as the loops index it up to this bound: the ids 0 to 24
// without 0, 6 and 16.
constexpr int kListSize = 22;

// For folders, mode 0 takes the first position and the rest move down by one: mode 7 is at
// position 5 without the folder flag and at 6 with it.
TEST(BrushEnums, BlendListBothWays) {
    for (int p = 0; p < kListSize; ++p) {
        const int mode = kListedModes[p];
        EXPECT_EQ(ListIndexToBlendMode(p, false), mode) << p;
        EXPECT_EQ(BlendModeToListIndex(mode, false), p) << mode;
        EXPECT_EQ(ListIndexToBlendMode(p + 1, true), mode) << p;
        EXPECT_EQ(BlendModeToListIndex(mode, true), p + 1) << mode;
    }
    EXPECT_EQ(ListIndexToBlendMode(0, true), 0);
    EXPECT_EQ(BlendModeToListIndex(0, true), 0);
    EXPECT_EQ(BlendModeToListIndex(24, true), 22);
    EXPECT_EQ(ListIndexToBlendMode(22, true), 24);
}

TEST(BrushEnums, BlendModesWithoutAPlaceGiveNormal) {
    // Through (outside folders), inverse, ldodge and unknown ids.
    for (int mode : {0, 6, 16, -1, 25, 1000, INT_MAX, INT_MIN}) {
        EXPECT_EQ(BlendModeToListIndex(mode, false), 0) << mode;
    }
    // Mode 0 is missing from this loop because folders do list it. Normal is mode 1, found at
    // position 1 here and at 0 in the list without folders.
    for (int mode : {6, 16, -1, 25, 1000, INT_MAX, INT_MIN}) {
        EXPECT_EQ(BlendModeToListIndex(mode, true), 1) << mode;
    }
    // Every one of the 25 ids lands on a position that shows it, or on "normal".
    for (int mode = 0; mode < 25; ++mode) {
        for (bool folder : {false, true}) {
            // Goes to a position and back: mode 6 has no place, so it lands on the position of
            // normal and returns as 1.
            const int shown = ListIndexToBlendMode(BlendModeToListIndex(mode, folder), folder);
            const bool placed = mode != 6 && mode != 16 && (mode != 0 || folder);
            EXPECT_EQ(shown, placed ? mode : 1) << mode << " folder " << folder;
        }
    }
}

TEST(BrushEnums, PositionsOutsideTheListGiveNormal) {
    for (int p : {-1, kListSize, kListSize + 1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(ListIndexToBlendMode(p, false), 1) << p;
    }
    // The folder list is one entry longer, so position 22 is valid here, showing mode 24, and 23
    // is the first one outside.
    for (int p : {-1, kListSize + 1, kListSize + 2, INT_MAX, INT_MIN}) {
        EXPECT_EQ(ListIndexToBlendMode(p, true), 1) << p;
    }
    EXPECT_EQ(ListIndexToBlendMode(0, false), 1);
}

}  // namespace brush_enums_test
}  // namespace neet
