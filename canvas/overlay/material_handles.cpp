// The overlay of a raster layer's comic materials: every material's outline, the current one's
// handles and the toolbar of five buttons under it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/system/ui_scale.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// Rounds down on both sides of zero, where a cast to int would turn -0.5 into 0 instead of -1.
TPoint2 Floored(const TPoint2& p) {
    return TPoint2(std::floor(p.x), std::floor(p.y));
}

// Handle points of the current material: box handles, or a polygon's vertices then its edge
// middles (the closing edge included).
std::vector<TPoint2> MaterialHandlePoints(const CMaterialObject& m) {
    if (m.kind != kMaterialFramePoly) return m.GetHandles();
    const std::vector<TPoint2>& p = m.geometry.points;
    std::vector<TPoint2> out = p;
    // The vertices come first and the middles follow in edge order, so a triangle gives 6 points:
    // 0 to 2 are vertices and 3 to 5 edge middles. The modulo pairs the last vertex with the
    // first.
    for (size_t j = 0; j < p.size(); ++j) {
        const TPoint2& b = p[(j + 1) % p.size()];
        out.emplace_back((p[j].x + b.x) * 0.5, (p[j].y + b.y) * 0.5);
    }
    return out;
}

}  // namespace

// Without a current material every button is disabled. Up and down depend on the place in the
// list: of three materials, index 2 cannot go up and index 0 cannot go down.
bool MaterialButtonEnabled(const CMangaLayerOverlay& overlay, int button) {
    const CMaterialObject* m = overlay.GetCurrentItem();
    if (!m) return false;
    const int current = overlay.GetCurrent();
    switch (button) {
        case kMaterialButtonRotate:
            return m->kind == kMaterialBitmap;
        case kMaterialButtonUp:
            return current < overlay.GetCount() - 1;
        case kMaterialButtonDown:
            return current > 0;
        case kMaterialButtonDelete:
            return true;
        case kMaterialButtonProperty:
            return m->kind != kMaterialBitmap;
        default:
            return false;
    }
}

TRect CMangaViewPainter::PlaceMaterialToolbar(const CMaterialObject& m, int width,
                                              int height) const {
    const TPoint2 anchor(m.GetCenter().x, m.GetLowestCorner().y);
    double ax = 0.0, ay = 0.0;
    ToScreen(anchor, ax, ay);
    // Converting a double outside the range of int is undefined, so the position is limited before
    // the casts below; a non-finite one falls back to 0. The limit also leaves room for the
    // offsets and the toolbar width added later.
    const double limit = 1.0e9;
    ax = std::isfinite(ax) ? std::clamp(ax, -limit, limit) : 0.0;
    ay = std::isfinite(ay) ? std::clamp(ay, -limit, limit) : 0.0;
    // Clear of the rulers, then pushed back inside the view.
    int x = std::max(int(ax - 60), ScaleUI(35));
    // The right and bottom limits are applied after the ruler margins and win over them, so in a
    // view too small for both the toolbar may cover the rulers.
    if (x + kMaterialToolbarWidth > width) x = width - kMaterialToolbarWidth;
    int y = std::max(int(ay + 5), ScaleUI(20));
    if (y + kMaterialButtonSize > height) y = height - kMaterialButtonSize;
    return TRect(x, y, kMaterialToolbarWidth, kMaterialButtonSize);
}

void CMangaViewPainter::DrawMaterialHandles(CImage32& target, const CMangaLayer* layer) {
    if (!layer) return;
    const CMangaLayerOverlay& overlay = layer->GetOverlay();
    if (!overlay.HasItems()) return;
    const int current = overlay.GetCurrent();
    for (int i = 0; i < overlay.GetCount(); ++i) {
        const CMaterialObject* m = overlay.GetItem(i);
        if (!m) continue;
        const int opacity = i == current ? 128 : 64;
        const std::vector<TPoint2> outline = m->GetOutline();
        // The modulo closes the outline from the last point back to the first; an empty outline
        // skips the loop and never reaches the division.
        for (size_t j = 0; j < outline.size(); ++j)
            DrawDocumentLine(target, Floored(outline[j]),
                             Floored(outline[(j + 1) % outline.size()]), 0xFF000000u, opacity);
        if (i != current) continue;
        for (const TPoint2& p : MaterialHandlePoints(*m))
            DrawSquareHandle(target, Floored(p), false);
    }
    const CMaterialObject* m = overlay.GetCurrentItem();
    if (!m) return;
    materialToolbar = PlaceMaterialToolbar(*m, target.width, target.height);
    // An empty draw area means no clipping, not that nothing is drawn.
    auto inArea = [&](const TRect& r) {
        return drawArea.IsEmpty() ? r : TRect::Intersect(r, drawArea);
    };
    FillTRect(target, inArea(materialToolbar), 0xFFFFFFFFu);
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    for (int b = 0; b < kMaterialImages; ++b) {
        const CImage32& image = materialImages[b];
        const TRect at(materialToolbar.x + kMaterialButtonSize * b, materialToolbar.y, image.width,
                       image.height);
        const TRect r = inArea(at);
        if (r.w <= 0 || r.h <= 0) continue;
        ctx.opacity = MaterialButtonEnabled(overlay, b) ? 255 : 64;
        // The source offset is what the clip cut off: a button at x 100 clipped to start at 110 is
        // copied from image column 10, so the visible part stays in place.
        Blt(target, ctx, r.x, r.y, image, r.x - at.x, r.y - at.y, r.w, r.h);
    }
}

}  // namespace neet
