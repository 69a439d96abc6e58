// The filter dialog tests' look at a preview: every pixel of the active layer's cache copy, at
// whatever depth the copy holds, folded into one number.
#pragma once

#include <cstdint>

#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "ui/canvas/widget_canvas.h"

namespace documents_test {

// 0 while the view keeps no copy.
inline uint64_t CacheCopySum(WidgetCanvas* canvas) {
    const neet::CMangaViewLayerCache* cache = canvas->canvas()->GetView()->GetLayerCache();
    if (!cache->IsActive() || cache->GetCount() == 0) return 0;
    const neet::TViewLayerCacheEntry* e = cache->GetEntry(0);
    uint64_t sum = 0;
    const auto fold = [&sum](const auto* image) {
        if (!image) return;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) sum = sum * 31 + uint64_t(image->GetPixel(x, y));
    };
    fold(e->image64.get());
    fold(e->image32.get());
    fold(e->image8.get());
    fold(e->image1.get());
    return sum;
}

}  // namespace documents_test
