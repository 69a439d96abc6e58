// Small tip pictures for the tip-stamp and tip-painter tests, and a tip cache that holds them.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "image/plain/image.h"

namespace neet {
namespace test {

// An ellipse filling the picture, opaque, dark on the left and lighter to the right (so its
// ink mask runs from about 215 down to 40 and a mirror shows), transparent outside.
inline void DrawGradientEllipse(CImage32& picture) {
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w * 0.5) / (w * 0.5);
            const double dy = (y + 0.5 - h * 0.5) / (h * 0.5);
            uint32_t p = 0;
            if (dx * dx + dy * dy <= 1.0) {
                const uint32_t v = uint32_t(40 + 175 * x / (w > 1 ? w - 1 : 1));
                p = 0xFF000000u | v << 16 | (v / 2) << 8 | (255 - v);
            }
            *picture.PixelPtr(x, y) = p;
        }
    }
}

// A cache with the given pictures in its first slots, set as set 0's cache of the brush.
inline std::unique_ptr<CBrushTipCache> AttachTips(CBrushInfo& brush, const CImage32* pictures,
                                                  int count) {
    std::unique_ptr<CBrushTipCache> cache(new CBrushTipCache);
    for (int i = 0; i < count; ++i) cache->LoadImage(pictures[i], L"tip", i, 0);
    brush.GetParam(0).SetTipCache(cache.get());
    return cache;
}

}  // namespace test
}  // namespace neet
