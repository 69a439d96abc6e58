// Text drawn with Qt's font engine: font settings that measure and draw a string shaped as one
// line, one cell per character, a 1-bit surface for monochrome text, and the small cache of
// rendered strings (8-bit coverage images) behind the canvas overlays' labels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"

class QFont;
class QImage;
class QPainter;

namespace neet {

class CImageViewWin32;

// Side and area limits of one rendered text block; a larger block is refused and its output
// left 1 x 1, while measuring still reports the full size.
constexpr int kMaxTextBlockSide = 20000;
constexpr int64_t kMaxTextBlockPixels = int64_t(1) << 25;
// Pixel heights are held to 1 .. this.
constexpr int kMaxTextPixelHeight = 5000;

// False until a QGuiApplication exists: without one there is no font engine, and every drawing
// call below measures empty rectangles and draws nothing.
bool IsTextRenderingAvailable();

// Font settings. Nothing is held between calls: each drawing call builds its font from the
// settings, so a change takes effect at the next call.
class CTextRenderer {
public:
    // Where the font comes from.
    enum { kFontDefaultGui = 0, kFontSystem = 1, kFontFromSettings = 2 };

    CTextRenderer() = default;

    // The character set is kept and compared but Qt picks glyphs by the text itself.
    void SetFace(const std::wstring& face, int charSet) {
        this->face = face;
        this->charSet = charSet;
    }
    void SetSize(int height) { this->height = height; }
    int GetSize() const { return height; }
    void SetCharSpacing(int spacing) { charSpacing = spacing; }
    void SetBold(bool on) { bold = on; }
    void SetItalic(bool on) { italic = on; }
    void SetUnderline(bool on) { underline = on; }
    void SetStrikeOut(bool on) { strikeOut = on; }
    void SetColor(uint32_t colour) { this->colour = colour; }
    void SetAntialias(bool on) { antialias = on; }

    int FontSource() const { return fontSource; }
    const std::wstring& Face() const { return face; }
    int CharSet() const { return charSet; }
    int CharSpacing() const { return charSpacing; }
    bool Bold() const { return bold; }
    bool Italic() const { return italic; }
    uint32_t Color() const { return colour; }
    bool Antialias() const { return antialias; }

    // Every setting equal (the cache's key besides the text).
    bool SameSettings(const CTextRenderer& other) const;

    // The font these settings select: the face (an "@" face picks the family without the mark)
    // at the pixel height (held to 1 .. kMaxTextPixelHeight; 0 keeps the default size) with
    // weight, slant, lines, anti-aliasing, whole-pixel advances and the character spacing as
    // absolute letter spacing; an empty face or another source gives the application's font.
    QFont MakeFont() const;

    // Measures the text at (x, y) and, when draw is set and a painter is given, draws it there in
    // the renderer's colour (RGB only). The line is shaped as a whole (CTextLine); each character
    // (grapheme) is one cell of (x, y, advance, line height), and x moves on by advance +
    // character spacing; a cell is widened by the spacing only when it is positive. out is the
    // union of the cells; an empty text gives (x, y, 1, line height). The painter's state is
    // restored.
    void DrawChars(QPainter* painter, const std::wstring& text, int x, int y, TRect& out,
                   bool draw) const;

    // Measures at (x, y); when draw is set, composites the text anti-aliased in the renderer's
    // colour (normal blend, full opacity) onto the destination at the measured rectangle, an
    // italic text widened by half the line height. False when the text could not be rendered
    // (no font engine, or a block over the limits); out is measured in any case.
    bool DrawText(CImage32& destination, const std::wstring& text, int x, int y, TRect& out,
                  bool draw) const;
    // An opaque image of exactly the text's size: the text in the renderer's colour on white.
    bool DrawSample(CImage32& output, const std::wstring& text) const;
    // An 8-bit coverage image of the text's size: 255 where the glyphs are solid, 0 outside.
    // A block over the limits leaves a 1 x 1 image of 0 and returns false.
    bool DrawCoverage(CImage8& output, const std::wstring& text) const;
    // Straight into the caller's pixels in the renderer's colour; nothing cleared or blended.
    void DrawTextInRect(CImageViewWin32& view, const std::wstring& text, int x, int y, TRect& out,
                        bool draw) const;

private:
    int fontSource = kFontFromSettings;
    std::wstring face = L"MS UI Gothic";
    int charSet = 128;
    int height = 10;
    int charSpacing = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t colour = 0xff000000u;
    bool antialias = false;
};

// A 1-bit surface for monochrome text: black (0) where nothing was drawn, white (1) where the
// caller painted white through Image().
class CDibSection1 {
public:
    CDibSection1() = default;
    ~CDibSection1();
    CDibSection1(const CDibSection1&) = delete;
    CDibSection1& operator=(const CDibSection1&) = delete;

    // A fresh all-black surface; false, with none left, for a size below 1 or over the text-block
    // limits, or when the memory cannot be had.
    bool Create(int w, int h);
    void Release();
    // The surface to paint on; null while none exists.
    QImage* Image() { return image.get(); }
    int Width() const { return width; }
    int Height() const { return height; }
    int BitCount() const { return bitCount; }
    // The surface into the 1-bit image, white as set bits; false, image untouched, without a
    // surface or when the resize fails.
    bool CopyTo(CImage1& output) const;

private:
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::unique_ptr<QImage> image;
};

// Rendered strings by settings and text. Searched linearly; on a miss, the least recently used
// entry goes once more than the capacity are held, so at most capacity + 1 are kept.
class CTextRenderCache {
public:
    CTextRenderCache() = default;
    ~CTextRenderCache();
    CTextRenderCache(const CTextRenderCache&) = delete;
    CTextRenderCache& operator=(const CTextRenderCache&) = delete;

    // The coverage of the text with the settings into output; hit tells whether it came from
    // the cache. False when the rendering was refused (output 1 x 1); such renderings are not kept.
    bool Render(const CTextRenderer& settings, CImage8& output, const std::wstring& text,
                bool& hit);
    // Clears the cache and sets the capacity (0 and above).
    void SetCapacity(int count);
    int Capacity() const { return capacity; }
    int Count() const { return int(entries.size()); }
    // Every entry gone; the use counter keeps counting.
    void Clear();

private:
    struct TEntry {
        CTextRenderer settings;
        std::wstring text;
        std::unique_ptr<CImage8> image;
        uint64_t stamp = 0;
    };
    std::vector<TEntry> entries;
    uint64_t useCounter = 0;
    int capacity = 10;
};

}  // namespace neet
