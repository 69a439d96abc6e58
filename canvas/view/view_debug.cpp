// The Help menu's debug displays over the view: the last stroke's dabs and input points, the
// document's and the current layer's bounds, the allocated tiles of a layer's image and of its
// copy, and every tile cell of a layer's image with its change counter.
#include <string>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_debug.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"
#include "image/qt/text_renderer.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Each display has its own settings switch, and DrawDebugOverlays tests them one after another,
// drawing through the view's painter into its overlay image. The stroke displays need no layer;
// the rest work on the layer passed in. Layer geometry is held in the layer's own pixels, so its
// offset is added before a rectangle goes to the painter as document coordinates.
constexpr uint32_t kDocumentBoundsColour = 0xFF808080u;
constexpr uint32_t kLayerBoundsColour = 0xFF000000u;
constexpr uint32_t kEditCountInk = 0xFF404040u;
constexpr uint32_t kEditCountPaper = 0xFFFFFFFFu;

// What stays the same for all cells of one call, whatever the pixel format. The pointers are
// borrowed from the view; ox and oy are the layer's offset.
struct TEditCountPass {
    CMangaView* view;
    CMangaViewPainter* painter;
    CImage32* overlay;
    TRect area;
    int ox;
    int oy;
    CTextRenderer font;
};

template <class Tiled>
void DrawEditCountCells(TEditCountPass& pass, const Tiled& image) {
    constexpr int N = 128;
    for (int row = 0; row < image.rows; ++row) {
        for (int col = 0; col < image.columns; ++col) {
            TRect r(col * N, row * N, N, N);
            // With a layer offset of (10, -5), the cell at column 2, row 1 moves from (256, 128)
            // to (266, 123).
            r.Offset(pass.ox, pass.oy);
            pass.painter->DrawDocumentRectBlack(*pass.overlay, r);
            double x = 0, y = 0;
            pass.view->DocumentToScreen(r.x, r.y, x, y);
            // The inset of 4 is added after the conversion, so it is view pixels and does not grow
            // with the zoom.
            const int tx = TruncToInt(x) + 4, ty = TruncToInt(y) + 4;
            // A label starting past the area cannot reach into it.
            if (tx >= pass.area.x + pass.area.w || ty >= pass.area.y + pass.area.h) continue;
            const std::wstring text = TileEditCountLabel(image, col, row);
            TRect box;
            // This call is made for the box it fills in; the paper has to be laid before
            // DrawLabel, or it would cover the text.
            pass.font.DrawText(*pass.overlay, text, tx, ty, box, false);
            box.Inflate(2, 2);
            FillTRect(*pass.overlay, TRect::Intersect(box, pass.area), kEditCountPaper);
            pass.painter->DrawLabel(*pass.overlay, pass.font, tx, ty, kEditCountInk, text);
        }
    }
}

}  // namespace

void CMangaView::DrawLayerTileEditCounts(const TRect& area, const CMangaLayer& layer) {
    MarkPainterAreaDrawn();
    TEditCountPass pass{this,           painter.get(),      overlay.get(),
                        area,           layer.GetOffsetX(), layer.GetOffsetY(),
                        CTextRenderer()};
    pass.font.SetSize(ScaleUI(12));
    pass.font.SetColor(kEditCountInk);
    if (layer.Is64bpp())
        DrawEditCountCells(pass, layer.GetImage64());
    else if (layer.Is32bpp())
        DrawEditCountCells(pass, layer.GetImage32());
    else if (layer.Is16bpp())
        DrawEditCountCells(pass, layer.GetImage16());
    else if (layer.Is8bpp())
        DrawEditCountCells(pass, layer.GetImage8());
    else if (layer.Is1bpp())
        DrawEditCountCells(pass, layer.GetImage1());
}

// Tests the switches alone: with no stroke engine or no layer, true can still mean that nothing is
// drawn.
bool CMangaView::DebugOverlaysShown() const {
    const CMangaSettings& s = Settings();
    return s.debugShowFragment || s.debugShowStroke || s.debugLayerBound || s.debugLayerTile ||
           s.debugLayerTileEditCount || s.debugCopyTile;
}

void CMangaView::DrawDebugOverlays(const TRect& area, const CMangaLayer* layer) {
    const CMangaSettings& settings = Settings();
    if (settings.debugShowFragment && strokeEngine)
        painter->DrawStrokePoints(*overlay, *strokeEngine);
    if (settings.debugShowStroke) painter->DrawInputPoints(*overlay, lastStroke);
    if (!layer) return;
    if (settings.debugLayerBound && engine) {
        const TRect all = *engine->GetContentBounds();
        if (!all.IsEmpty()) painter->DrawDocumentRect(*overlay, all, kDocumentBoundsColour);
        // A copy, because Offset moves it in place. Empty bounds are skipped before the offset is
        // applied.
        TRect own = layer->GetCachedTileBounds();
        if (!own.IsEmpty()) {
            own.Offset(layer->GetOffsetX(), layer->GetOffsetY());
            painter->DrawDocumentRect(*overlay, own, kLayerBoundsColour);
        }
    }
    if (settings.debugLayerTile) DrawLayerTileRects(*layer, false);
    if (settings.debugLayerTileEditCount) DrawLayerTileEditCounts(area, *layer);
    // Drawn last, so these rectangles lie over the edit count labels when both displays are on.
    if (settings.debugCopyTile) DrawLayerTileRects(*layer, true);
}

}  // namespace neet
