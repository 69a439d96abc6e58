// Ink boxes and comparisons of rendered text.
#include "text_render_support.h"

#include <algorithm>

namespace neet {

CTextData PixelText(const std::vector<std::wstring>& lines, double size, const std::wstring& face) {
    CTextData t;
    t.SetFont(face, 0);
    t.unit = kTextUnitPixel;
    t.cs = size;
    t.antialias = false;
    t.SetLines(lines);
    return t;
}

TRect InkBox(const CImage32& image, int level) {
    // The minimums start one past the last column and row and the maximums at -1, so the first
    // matching pixel sets all four. If nothing matches, x1 stays -1, which is how the empty case
    // is told apart below.
    int x0 = image.Width(), y0 = image.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (int(row[x] >> 24) < level) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return TRect();
    // The maximums are inclusive, hence the + 1: ink in columns 3 to 7 gives a width of 5.
    return TRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

std::vector<uint8_t> InkMask(const CImage32& image, const TRect& box, int level) {
    std::vector<uint8_t> out;
    // Goes row by row, so masks of equally sized boxes line up index by index. The box must lie
    // inside the image, because the pixel pointers are read without a check.
    for (int y = box.y; y < box.Bottom(); ++y)
        for (int x = box.x; x < box.Right(); ++x)
            out.push_back(int(*image.PixelPtr(x, y) >> 24) >= level ? 1 : 0);
    return out;
}

double InkAgreement(const CImage32& a, const CImage32& b, int level) {
    const TRect ba = InkBox(a, level), bb = InkBox(b, level);
    // Only the sizes of the boxes must match, so the same glyph at another position still agrees.
    // The empty case returns here, which also keeps the division below from dividing by zero.
    if (ba.w != bb.w || ba.h != bb.h || ba.IsEmpty()) return 0.0;
    const std::vector<uint8_t> ma = InkMask(a, ba, level), mb = InkMask(b, bb, level);
    size_t same = 0;
    for (size_t i = 0; i < ma.size(); ++i) same += ma[i] == mb[i];
    return double(same) / double(ma.size());
}

bool SameBlock(const CImage32& a, int sx, int sy, const CImage32& b, int dx, int dy, int w, int h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t* pa = a.PixelPtr(sx + x, sy + y);
            const uint32_t* pb = b.PixelPtr(dx + x, dy + y);
            // A null pixel pointer in either image counts as a difference.
            if (!pa || !pb || *pa != *pb) return false;
        }
    }
    return true;
}

bool AllTransparent(const CImage32& image) {
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < image.Width(); ++x)
            if (row[x] >> 24) return false;
    }
    return true;
}

}  // namespace neet
