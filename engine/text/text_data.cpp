// The text record's copy, line access, length conversion and renderer set-up.
#include "engine/text/text_data.h"

#include <algorithm>
#include <cmath>

#include "image/qt/text_renderer.h"
#include "image/tiles/tile_image.h"

namespace neet {

void CTextData::CopyFrom(const CTextData& other) {
    // Without this, clearing lines below would empty the source too. Fields are copied one by one,
    // so a new field of the record has to be added here.
    if (&other == this) return;
    SetFont(other.font, other.charSet);
    bold = other.bold;
    italic = other.italic;
    strike = other.strike;
    under = other.under;
    column = other.column;
    unit = other.unit;
    cs = other.cs;
    cm = other.cm;
    lm = other.lm;
    antialias = other.antialias;
    color = other.color;
    rotRad = other.rotRad;
    edgeColor = other.edgeColor;
    edgePixel = other.edgePixel;
    edgeColor2 = other.edgeColor2;
    edgePixel2 = other.edgePixel2;
    align = other.align;
    lines.clear();
    lines.reserve(other.lines.size());
    for (const std::wstring& line : other.lines) lines.push_back(line);
}

std::wstring CTextData::GetLine(int32_t index) const {
    if (index < 0 || index >= LineCount()) return std::wstring();
    return lines[size_t(index)];
}

std::wstring CTextData::GetFirstLine() const {
    return lines.empty() ? std::wstring() : lines[0];
}

// Any unit code other than points counts as pixels. 10 points at 96 dpi are 10 / 72 * 96 = 13.33,
// cut to 13.
int32_t CTextData::LengthToPixels(double value, int32_t unitCode, int32_t dpi) {
    // NaN and infinities would reach an int conversion; lengths from files and settings can be
    // anything, so they count as nothing.
    if (!std::isfinite(value)) return 0;
    const double pixels = unitCode == kTextUnitPoint ? value / 72.0 * double(dpi) : value;
    // A huge finite length can still overflow to infinity in the multiplication. Clamping comes
    // before the cast because converting an out-of-range double to int is undefined.
    if (!std::isfinite(pixels)) return 0;
    const double held = std::clamp(pixels, -double(kMaxTextLength), double(kMaxTextLength));
    return int32_t(std::trunc(held));
}

int32_t CTextData::LengthToPixels(double value, int32_t dpi) const {
    return LengthToPixels(value, unit, dpi);
}

// Only the returned width is held: a stored 40 gives 32 and -3 gives 0, while edgePixel keeps its
// value.
int32_t CTextData::InnerEdge() const {
    return std::clamp(edgePixel, 0, kMaxTextEdge);
}

int32_t CTextData::OuterEdge() const {
    return std::clamp(edgePixel2, 0, kMaxTextEdge);
}

void CTextData::MakeRenderer(CTextRenderer& out, int32_t dpi, int32_t& lineSpacing) const {
    // Starts from a fresh renderer so that no setting from an earlier use of out remains. Line
    // spacing is handed back separately, and alignment, rotation and edges are left to the caller.
    out = CTextRenderer();
    out.SetFace(font, charSet);
    out.SetBold(bold);
    out.SetItalic(italic);
    out.SetStrikeOut(strike);
    out.SetUnderline(under);
    out.SetAntialias(antialias);
    out.SetSize(LengthToPixels(cs, dpi));
    out.SetCharSpacing(LengthToPixels(cm, dpi));
    lineSpacing = LengthToPixels(lm, dpi);
}

TRect CTextLayerData::GetRect(const CImageTile<CImage32, 128>& image) const {
    return TRect(offsetX, offsetY, image.width, image.height);
}

}  // namespace neet
