#include "image/plain/gradient_draw.h"

#include <cstdlib>

#include "image/plain/pixel_access.h"

namespace neet {

namespace {

// Per-channel sum of differences at or below which a pixel's corner colour stands for it.
constexpr int kFlatThreshold = 16;

uint32_t Entry(const std::vector<uint32_t>& table, const TGradientParam& r,
               const TGradientGeometry& g, double x, double y) {
    return table[size_t(LookupGradientIndexF(r, g, x, y))];
}

int Channel(uint32_t c, int k) {
    return int((c >> (8 * k)) & 0xFFu);
}

}  // namespace

uint32_t LookupGradientColorAA(const TGradientParam& r, const TGradientGeometry& g,
                               const std::vector<uint32_t>& table, int x, int y) {
    const double fx = x, fy = y;
    const uint32_t e00 = Entry(table, r, g, fx, fy);
    const uint32_t e10 = Entry(table, r, g, fx + 1, fy);
    const uint32_t e01 = Entry(table, r, g, fx, fy + 1);
    const uint32_t e11 = Entry(table, r, g, fx + 1, fy + 1);
    if (e00 == e10 && e00 == e01 && e00 == e11) return e00;
    bool flat = true;
    for (int k = 0; k < 4 && flat; ++k) {
        const int c = Channel(e00, k);
        flat = std::abs(Channel(e10, k) - c) + std::abs(Channel(e01, k) - c) +
                   std::abs(Channel(e11, k) - c) <=
               kFlatThreshold;
    }
    if (flat) return e00;
    int64_t w = 0, sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const uint32_t e = Entry(table, r, g, fx + 0.1 * j, fy + 0.1 * i);
            const int a = Channel(e, 3);
            w += a;
            sb += int64_t(Channel(e, 0)) * a;
            sg += int64_t(Channel(e, 1)) * a;
            sr += int64_t(Channel(e, 2)) * a;
        }
    if (w == 0) return 0;
    return uint32_t(w / 100) << 24 | uint32_t(sr / w) << 16 | uint32_t(sg / w) << 8 |
           uint32_t(sb / w);
}

bool DrawGradientTable32(CImage32& image, const CImageTile<CImage8, 128>* mask, const TRect& rect,
                         int offsetX, int offsetY, const TGradientParam& request,
                         const std::vector<uint32_t>& table) {
    TGradientGeometry g;
    if (!MakeGradientGeometry(g, request)) return false;
    const std::vector<uint32_t> clear(table.size() == 65536 ? 0 : 65536, 0u);
    const std::vector<uint32_t>& t = table.size() == 65536 ? table : clear;
    const TRect a = TRect::Intersect(rect, TRect(image.Width(), image.Height()));
    for (int y = a.y; y < a.Bottom(); ++y)
        for (int x = a.x; x < a.Right(); ++x) {
            if (mask && mask->GetPixel(x, y) == 0) continue;
            const int px = x + offsetX, py = y + offsetY;
            const uint32_t colour = request.antiAlias
                                        ? LookupGradientColorAA(request, g, t, px, py)
                                        : t[size_t(LookupGradientIndex(request, g, px, py))];
            PaintPixel(image, x, y, colour, 255);
        }
    return true;
}

}  // namespace neet
