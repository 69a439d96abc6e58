// The text of a text layer or text shape with its whole style, and a text layer's payload (the
// text plus where its rendered block stands in the document).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/rect.h"

namespace neet {

class CTextRenderer;
template <class T, int N>
class CImageTile;
class CImage32;

// Units of cs, cm and lm.
constexpr int32_t kTextUnitPoint = 0;
constexpr int32_t kTextUnitPixel = 1;
// Alignment of each line within the block.
constexpr int32_t kTextAlignStart = 0;
constexpr int32_t kTextAlignCenter = 1;
constexpr int32_t kTextAlignEnd = 2;
// Converted lengths are held to -this .. this pixels.
constexpr int32_t kMaxTextLength = 5000;
// Edge widths are held to 0 .. this pixels wherever they come from.
constexpr int32_t kMaxTextEdge = 32;

// Plain data: the renderers read it, the text dialog writes it, the document reader and writer
// store it. Every field is public; the few accessors keep the line list's ownership rules.
class CTextData {
public:
    CTextData() = default;

    // Every field, the lines replaced (not appended to).
    void CopyFrom(const CTextData& other);

    std::wstring GetFace() const { return font; }
    void SetFont(const std::wstring& face, int32_t charSetCode) {
        font = face;
        charSet = charSetCode;
    }
    uint32_t GetColor() const { return color; }

    void AddLine(std::wstring line) { lines.push_back(std::move(line)); }
    void SetLines(const std::vector<std::wstring>& list) { lines = list; }
    std::vector<std::wstring> GetLines() const { return lines; }
    int32_t LineCount() const { return int32_t(lines.size()); }
    // The caller keeps 0 <= index < LineCount(); outside it gives an empty string.
    std::wstring GetLine(int32_t index) const;
    // Empty when there are no lines.
    std::wstring GetFirstLine() const;

    // A face whose name starts with "@" is the vertical variant of the face without it.
    bool IsVerticalFace() const { return !font.empty() && font[0] == L'@'; }

    // A length of this record in pixels at dpi: points scale by dpi / 72, pixels stay. A
    // non-finite value gives 0; the result is held to -kMaxTextLength .. kMaxTextLength and cut
    // toward zero.
    int32_t LengthToPixels(double value, int32_t dpi) const;
    static int32_t LengthToPixels(double value, int32_t unit, int32_t dpi);

    // The renderer of this record at dpi (face, style, anti-aliasing, height from cs, spacing
    // from cm); its colour stays at the default. lineSpacing receives lm in pixels.
    void MakeRenderer(CTextRenderer& out, int32_t dpi, int32_t& lineSpacing) const;

    // Edge widths as the renderers use them: held to 0 .. kMaxTextEdge.
    int32_t InnerEdge() const;
    int32_t OuterEdge() const;

    std::wstring font;
    int32_t charSet = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool under = false;
    bool column = false;
    int32_t unit = kTextUnitPoint;
    double cs = 10.0;
    double cm = 0.0;
    double lm = 0.0;
    int32_t align = kTextAlignStart;
    bool antialias = true;
    uint32_t color = 0xff000000u;
    double rotRad = 0.0;
    uint32_t edgeColor = 0xffffffffu;
    uint32_t edgeColor2 = 0xff000000u;
    int32_t edgePixel = 0;
    int32_t edgePixel2 = 0;
    std::vector<std::wstring> lines;
};

// A text layer's payload: the text and the document position of its rendered block's top-left
// corner.
class CTextLayerData : public CTextData {
public:
    CTextLayerData() = default;

    // The text and the offset.
    void CopyFrom(const CTextLayerData& other) {
        CTextData::CopyFrom(other);
        offsetX = other.offsetX;
        offsetY = other.offsetY;
    }
    // The text only; the offset stays (pasting a style or a dialog's result).
    void CopyTextFrom(const CTextData& other) { CTextData::CopyFrom(other); }

    void Offset(int32_t dx, int32_t dy) {
        offsetX += dx;
        offsetY += dy;
    }
    void SetOffset(int32_t x, int32_t y) {
        offsetX = x;
        offsetY = y;
    }
    int32_t GetOffsetX() const { return offsetX; }
    int32_t GetOffsetY() const { return offsetY; }
    // {offset, size of the layer's rendered image}.
    TRect GetRect(const CImageTile<CImage32, 128>& image) const;

    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

}  // namespace neet
