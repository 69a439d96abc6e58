// The fill, gradient, wand and shape commands live in tools/, a layer above the controller; the
// controller reaches them through this table, which tools/ fills in once at start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

class CMangaCanvasController;

// Each entry answers as the controller's command of the same name does (refresh flags, 0 for
// nothing done); an entry left empty does nothing and records nothing.
struct TToolCommandHooks {
    std::function<int(CMangaCanvasController&, int32_t fillMode, const std::vector<TPoint2>&)>
        fillShape;
    std::function<int(CMangaCanvasController&, int x, int y)> fillBucket;
    std::function<int(CMangaCanvasController&, const std::vector<TPoint2>&, bool ctrlHeld)>
        fillBucketDrag;
    std::function<int(CMangaCanvasController&, int x, int y, int combine)> selectAuto;
    std::function<int(CMangaCanvasController&, double x0, double y0, double x1, double y1)>
        drawGradient;
    std::function<int(CMangaCanvasController&, const std::vector<TPoint2>&, bool closed, bool curve,
                      bool taper)>
        brushShape;
};

// The one table; set its entries before the first document opens (the main thread only).
TToolCommandHooks& ToolCommandHooks();

}  // namespace neet
