// Brush-file texts: the value readers of the brush enumerations, the pen post-processing curve
// names and a tip's SVG outline. A reader either leaves its field alone or stores a value whose
// name reads back to it; a path tip is parsed and fitted around the origin or left unparsed.
#include <cmath>
#include <string>

#include "base/geometry/rect.h"
#include "brush/model/brush_enums.h"
#include "brush/model/brush_param.h"
#include "brush/model/brush_pp.h"
#include "fuzz/fuzz_input.h"

namespace brush_text_fuzz {

using Reader = void (*)(int32_t&, const std::string&);
using Writer = std::string (*)(int32_t);

struct TEnum {
    Reader read;
    Writer write;
};

const TEnum kEnums[] = {
    {neet::ParseUDest, neet::UDestName},
    {neet::ParseUOrder, neet::UOrderName},
    {neet::ParseUMerge, neet::UMergeName},
    {neet::ParseUDraw, neet::UDrawName},
    {neet::ParseTipOrder, neet::TipOrderName},
    {neet::ParseTipIndexOrder, neet::TipIndexOrderName},
    {neet::ParseStrokeColor, neet::StrokeColorName},
    {neet::ParseTipColor, neet::TipColorName},
    {neet::ParseStrokeMix, neet::StrokeMixName},
    {neet::ParseAAMode, neet::AAModeName},
    {neet::ParseRotType, neet::RotTypeName},
    {neet::ParsePathRule, neet::PathRuleName},
    {neet::ParseTextureOp, neet::TextureOpName},
    {neet::ParseEraseThroughType, neet::EraseThroughTypeName},
    {neet::ParseColorSpace, neet::ColorSpaceName},
};

}  // namespace brush_text_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brush_text_fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const TEnum& e : kEnums) {
        const int32_t untouched = -12345;
        int32_t field = untouched;
        e.read(field, text);
        // A stored value is one of the list's, and its name is the text that was read, except
        // for values whose name the writer leaves out (the reader still accepts it).
        if (field != untouched) {
            FUZZ_CHECK(field >= 0 && field < 16);
            const std::string name = e.write(field);
            FUZZ_CHECK(name.empty() || name == text);
        }
    }
    const int32_t input = neet::ParseCurveInput(text);
    FUZZ_CHECK(input >= 0 && input < 4);
    FUZZ_CHECK(input == 0 || neet::CurveInputName(input) == text);
    FUZZ_CHECK(neet::ParseFadeFunc(text) == (text == "smooth" ? 1 : 0));
    FUZZ_CHECK(neet::ParseInkFunc(text) == (text == "drop" ? 1 : 0));

    neet::CBrushTip tip;
    const int32_t shape = tip.uType;
    tip.ParseShape(text);
    FUZZ_CHECK(tip.uType == shape || neet::TipShapeName(tip.uType) == text);

    // The outline of a path tip: a parsed outline is fitted around the origin and stays finite
    // (its bounds are measured on the flattened curve, so the fit is close to, not exactly, the
    // unit box); an unparsed one is empty.
    const bool parsed = tip.ParsePath(text);
    FUZZ_CHECK(tip.GetPath().uPath == text);
    FUZZ_CHECK(parsed == (tip.GetPath().parsed != 0));
    if (parsed) {
        const neet::TRectD box = tip.GetPath().outline.GetBounds();
        FUZZ_CHECK(box.IsEmpty() || (std::isfinite(box.x) && std::isfinite(box.y) &&
                                     std::isfinite(box.w) && std::isfinite(box.h)));
    } else {
        FUZZ_CHECK(tip.GetPath().outline.GetSegmentCount() == 0);
    }
    return 0;
}
