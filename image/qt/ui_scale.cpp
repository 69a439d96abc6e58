/*
 * Paints translucent markers onto a 32-bit image: filled boxes, a horizontal bar that fades above
 * and below, and rectangular outlines. The fills and the bar go through BlendRect, the outlines
 * through DrawLineClipped32. DrawGlowFrame stacks five calls to DrawFrameRing, which thickens its
 * outline with the scale.
 */
#include "image/qt/ui_scale.h"

#include <cmath>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"

namespace neet {

void DrawHighlightRect(CImage32& image, int x, int y, int w, int h, bool strong) {
    BlendRect(image, x, y, w, h, UIColorDefault(), strong ? 196 : 148);
}

void DrawSelectionRect(CImage32& image, int x, int y, int w, int h) {
    if (IsDarkTheme())
        BlendRect(image, x, y, w, h, 0xFFFFFFFFu, 12);
    else
        BlendRect(image, x, y, w, h, UIColorDefault(), 24);
}

void DrawInsertionBar(CImage32& image, int x, int y, int w, uint32_t colour) {
    // Row offsets from y: ten rows from y - 5 to y + 4, strongest over the four from y - 2 to y +
    // 1.
    static const struct {
        int from, to, opacity;
    } kRows[] = {{-2, 1, 192}, {-3, -3, 128}, {2, 2, 128}, {-4, -4, 64},
                 {3, 3, 64},   {-5, -5, 48},  {4, 4, 48}};
    for (const auto& band : kRows) {
        for (int d = band.from; d <= band.to; ++d) {
            // Rows off the image are skipped before they can leave the int range.
            const long long row = static_cast<long long>(y) + d;
            if (row < 0 || row >= image.height) continue;
            BlendRect(image, x, static_cast<int>(row), w, 1, colour, band.opacity);
        }
    }
}

void DrawFrameRing(CImage32& image, int x, int y, int w, int h, int inset, uint32_t colour,
                   int opacity, double scale) {
    constexpr int kMaxRings = 64;
    int t = 1;
    // The thickness is the scale cut to a whole number, so 2.7 gives 2 rings.
    if (std::isfinite(scale) && scale >= 1.0) t = scale >= kMaxRings ? kMaxRings : int(scale);
    // 64-bit box: insets and sizes near the int limits must not wrap.
    const long long c = static_cast<long long>(inset) * t;
    // A positive inset grows the box outward: x 10, w 20, inset 1 and t 2 give columns 8 to 31.
    long long bx = x - c;
    long long by = y - c;
    long long bw = w + 2 * c - 1;
    long long bh = h + 2 * c - 1;
    const auto line = [&](long long x0, long long y0, long long x1, long long y1) {
        DrawLineClipped32(image, double(x0), double(y0), double(x1), double(y1), colour, opacity);
    };
    for (int i = 0; i < t && bw >= 0 && bh >= 0; ++i) {
        // Edges that would repeat a pixel of an edge already drawn are left out.
        line(bx, by, bx + bw, by);
        if (bh > 0) line(bx, by + bh, bx + bw, by + bh);
        if (bh > 1) {
            line(bx, by + 1, bx, by + bh - 1);
            if (bw > 0) line(bx + bw, by + 1, bx + bw, by + bh - 1);
        }
        ++bx;
        ++by;
        bw -= 2;
        bh -= 2;
    }
}

void DrawGlowFrame(CImage32& image, int x, int y, int w, int h, uint32_t colour, double scale) {
    static const int kOpacity[5] = {162, 162, 128, 64, 48};
    // Each step moves inward by the ring thickness, so the five outlines touch without
    // overlapping.
    for (int ring = 0; ring < 5; ++ring)
        DrawFrameRing(image, x, y, w, h, -ring, colour, kOpacity[ring], scale);
}

}  // namespace neet
