// How the layer list looks: the rows with their marks, thumbnails, names and badges, and during
// a drag the faded rows with the insertion line or the folder glow. The same render records
// the hovered row's hit rectangles that the press handler uses.
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <string>

#include "base/system/ui_scale.h"
#include "canvas/view/reduced_draw.h"
#include "canvas/view/view.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"
#include "image/qt/screen_image.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/line.h"
#include "image/spans/paint_init.h"
#include "ui/panels/layers/layer_debug_text.h"
#include "ui/panels/layers/layer_list_view.h"
#include "ui/widgets/color_picker.h"

// Facts about one visible row. paintRows fills it afresh for each row it draws, and paintRow and
// paintRightSide only read it. Both paint as if the row had no indent; x and y say where the
// finished row lands in the list image.
struct LayerListView::TRowRecord {
    // Counted from the bottom of the list, the same way as hoverRow and ctrlMarkRow, so it can be
    // compared with them directly. The drawing loop counts from the top instead.
    int position = 0;
    int layer = 0;
    int current = 0;
    bool selected = false;
    int x = 0;
    int y = 0;
    bool clipIndent = false;
    int depth = 0;
    // 1 for all rows but the lowest, 0 for that one. It is added to the height of the row's
    // frames, which pushes their bottom edge past the row image so that the next row's top line
    // closes the row.
    int notLast = 0;
    uint32_t lineColour = 0xff202020u;
};

namespace {

constexpr uint32_t kAccent = 0xff3399ffu;
constexpr uint32_t kHighlight = 0xff80c4f7u;
constexpr uint32_t kRowDark = 0xff5c5c5cu;
constexpr uint32_t kRowLight = 0xffffffffu;
constexpr uint32_t kKeyBlue = 0xff0000ffu;
// Thumbnail column width before the UI scale.
constexpr int kThumbWidthDesign = 36;

int sz(int n) {
    return neet::ScaleUI(n);
}

uint32_t rowColour() {
    return neet::IsDarkTheme() ? kRowDark : kRowLight;
}

uint32_t textColour() {
    return neet::IsDarkTheme() ? 0xffffffffu : 0xff000000u;
}

// Nested outlines, one per whole UI scale step, from the rectangle's edge inward.
void frameRect(neet::CImage32& image, int x, int y, int w, int h, uint32_t colour, int opacity,
               int out) {
    // The cast drops the fraction, so a scale of 1.75 still gives one outline and 2.0 gives two.
    // The max keeps one outline at scales below 1.
    const int n = std::max(1, static_cast<int>(neet::GetUIScale()));
    // A positive out grows the rectangle on each side: a width of 30 with out 2 starts two pixels
    // further left and becomes 34 wide.
    drawRectFrame(image, x - out, y - out, w + 2 * out, h + 2 * out, colour, opacity, n);
}

// An icon drawn through a context of the given operation.
void paintIcon(neet::CImage32& dst, int x, int y, const neet::CImage32& icon, neet::PaintOp op,
               uint32_t colour, int opacity) {
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, op);
    // The colour goes in both as the key and as the paint colour, because the operation decides
    // which of them matters. Callers pass kKeyBlue with the keyed copy and 0 with the others.
    ctx.key = neet::TPixel32::FromWord(colour);
    ctx.colour = neet::TPixel32::FromWord(colour);
    ctx.opacity = static_cast<uint8_t>(opacity);
    neet::Blt(dst, ctx, x, y, icon, 0, 0, icon.Width(), icon.Height());
}

// Coverage rows (8 or 16 bits) through the context at (x, y), clipped to the destination.
template <class Src, class Img, class Fn>
void paintCoverage(neet::CImage32& dst, const neet::TPaintContext32& ctx, Fn fn, int x, int y,
                   const Img& src) {
    // The visible source columns are x0 up to but not including x1. A source 36 wide placed at x =
    // -3 in a destination 20 wide gives x0 = 3 and x1 = min(36, 23) = 23, so 20 pixels land from
    // column 0 on.
    const int x0 = std::max(0, -x);
    const int x1 = std::min(src.Width(), dst.Width() - x);
    // This also covers a context whose operation yields no span function for this coverage depth;
    // nothing is painted then.
    if (x1 <= x0 || !fn) return;
    for (int sy = 0; sy < src.Height(); ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst.Height()) continue;
        const Src* row = src.RowPtr(sy);
        neet::TPixel32* out = reinterpret_cast<neet::TPixel32*>(dst.PixelPtr(0, dy));
        // Both row pointers stand at column 0 and the starts are passed separately, so source
        // column x0 must be paired with destination column x + x0.
        neet::RunSpanRows(ctx, fn, row, x0, out, x + x0, x1 - x0);
    }
}

void paintCoverage8(neet::CImage32& dst, const neet::TPaintContext32& ctx, int x, int y,
                    const neet::CImage8& src) {
    // The span function is picked from the context's operation, so the context has to be
    // initialised before this call.
    paintCoverage<uint8_t>(dst, ctx, ctx.GetSpanFuncCoverage8(), x, y, src);
}

void paintCoverage16(neet::CImage32& dst, const neet::TPaintContext32& ctx, int x, int y,
                     const neet::CImage16& src) {
    paintCoverage<uint16_t>(dst, ctx, ctx.GetSpanFuncCoverage16(), x, y, src);
}

void checkerboard(neet::CImage32& image, int x, int y, int w, int h) {
    // The cell has to be positive, since both loops advance by it. With a cell of 8, a width of 36
    // gives four full squares and a last one cut to 4.
    const int cell = neet::ScaleUIStep(8);
    // Cell by cell, clipped by the fill, so no pixel asks which square it is in.
    for (int cy = 0, row = 0; cy < h; cy += cell, ++row)
        for (int cx = 0, column = 0; cx < w; cx += cell, ++column)
            neet::FillRect(image, x + cx, y + cy, std::min(cell, w - cx), std::min(cell, h - cy),
                           ((row + column) & 1) ? 0xffe0e0e0u : 0xffffffffu);
}

// A horizontal line of the colour at the opacity from x0 to the right edge.
void hline(neet::CImage32& image, int x0, int y, uint32_t colour, int opacity) {
    neet::BlendRect(image, x0, y, image.Width() - x0, 1, colour, opacity);
}

std::wstring layerLabel(const neet::CMangaLayer& l) {
    std::wstring text = l.GetName();
    if (l.GetMasking()) text += l.IsStencilType() ? L" [Stencil]" : L" [Mask]";
    // Rounded to whole percent, so alpha 128 reads 50% and alpha 254 rounds to 100 and shows no
    // figure at all.
    const int percent = static_cast<int>(std::lround(l.GetAlpha() * 100.0 / 255.0));
    const bool halftone = l.Is8bpp() && l.GetHalftoneType() != 0;
    // Both facts share one pair of brackets: an 8-bit halftone layer at half opacity with 60 lines
    // reads "Name [50% 60L]", and either part can stand alone.
    if (percent != 100 || halftone) {
        text += L" [";
        if (percent != 100) text += std::to_wstring(percent) + L"%";
        if (halftone) {
            if (percent != 100) text += L" ";
            text += std::to_wstring(l.GetHalftoneLine()) + L"L";
        }
        text += L"]";
    }
    // Prefixes are added after the suffixes, and the reference mark comes last, so it ends up
    // outermost, as in ">> !!! Name [Mask]".
    if (l.GetMasking() && !l.Is8bpp()) text = L"!!! " + text;
    if (l.GetProp().reference) text = L">> " + text;
    return text;
}

}  // namespace

// Tells what the pointer is on in the hovered row: 1 for the eye cell, 2 for the eye cell with
// Shift held, 3 for a folder's icon and 0 for anything else or no row. paintRows asks once and
// hands the answer to each row, because 2 changes rows other than the hovered one.
int LayerListView::hoverKind(neet::CMangaController* controller, const TLayerListKeys& keys) const {
    neet::CMangaEngine* doc = controller ? controller->GetEngine() : nullptr;
    if (!doc || hoverRow < 0) return 0;
    const int layer = layerAtRow(controller, hoverRow);
    // Measured from the row's own left edge. With an indent of 24, a pointer at 30 gives 6, inside
    // the eye cell; a pointer in the indent gives a negative value and matches nothing.
    const int e = hoverX - indentOf(doc, layer);
    if (e >= 0 && e < iconSize()) return keys.shift ? 2 : 1;
    const neet::CMangaLayer* l = doc->GetLayer(layer);
    if (l && l->IsFolder() && e >= iconSize() && e < iconSize() + thumbSize()) return 3;
    return 0;
}

void LayerListView::paintRows(QPainter* painter, neet::CMangaController* controller,
                              const TLayerListKeys& keys) {
    for (int i : {kIconGear, kIconPlus, kIconMinus}) neet::TintIconForTheme(scaled[i]);
    // The drop flag and the three hit rectangles are reset first, so a paint with no document or
    // no hovered row leaves them empty instead of keeping those of the last paint.
    dropAllowed = false;
    layerThumbRect.Clear();
    maskThumbRect.Clear();
    linkRect.Clear();
    neet::Fill(*listImage, neet::ThemeColorGrey());
    neet::CMangaEngine* doc = controller ? controller->GetEngine() : nullptr;
    if (doc) {
        // Ordered from the bottom row to the top one, so the loop below reads it backwards: with 5
        // rows, i = 0 is the top of the list and takes entry 4.
        const std::vector<int32_t> indices = panelRows(controller);
        const int count = static_cast<int>(indices.size());
        const int h = rowHeight();
        const int sc = scroll();
        int position = -1, type = -1;
        dropPosition(controller, position, type);
        const int kind = hoverKind(controller, keys);
        bool folderFrame = false;
        // Whether the drop is allowed has to be settled before any row is painted, because the
        // dragged rows fade only when it is. A position of -1 means there is no insertion point.
        if (position != -1) {
            const int index = doc->RowToLayerIndex(indices, position);
            TLayerDropTarget target;
            if (dropTarget(controller, target) &&
                canDrop(controller, index, dragLayer, target.parentId)) {
                dropAllowed = true;
                const neet::CMangaLayer* at = doc->GetLayer(index);
                // The glow replaces the insertion line only when the drop falls on the middle of a
                // row that is a folder.
                folderFrame = type == kDropCenter && at && at->IsFolder();
            }
        }
        // One row image serves all rows in turn. The width is held to at least 1 so that a list
        // with no width still gives a real image.
        rowImage->Resize(std::max(1, listImage->Width()), h);
        int previousIndent = 0;
        for (int i = 0; i < count; ++i) {
            const int y = i * h - sc;
            // Rows wholly outside the list are skipped. With a height of 40 and a scroll of 100,
            // row 1 spans -60 to -20 and is left out, while row 2 starts at -20 and is drawn. The
            // indent is still noted, as the next row's top line starts from it.
            if (y + h <= 0 || y >= listImage->Height()) {
                previousIndent = indentOf(doc, indices[count - 1 - i]);
                continue;
            }
            TRowRecord r;
            r.position = count - 1 - i;
            r.layer = indices[static_cast<size_t>(r.position)];
            r.current = doc->layers.GetCurrent();
            // The current layer counts as selected even when the selection doesn't list it.
            r.selected = doc->layers.IsSelected(r.layer) || r.layer == r.current;
            bool clip = false;
            r.depth = doc->GetPanelIndent(r.layer, clip);
            r.clipIndent = clip;
            r.x = indentOf(doc, r.layer);
            r.y = y;
            r.notLast = i == count - 1 ? 0 : 1;
            // The image still holds the row painted before, so it has to be filled completely each
            // time.
            neet::Fill(*rowImage, rowColour());
            paintRow(*rowImage, controller, r, kind, keys);
            // A white veil at about half strength, laid over the finished row so that its text and
            // thumbnails fade along with the background.
            if (dragArmed && r.selected && dropAllowed) neet::BlendAll(*rowImage, 0xffffffffu, 128);
            // The row is copied from its column 0 but lands at the indent, so its last r.x columns
            // are cut off. paintRightSide allows for this when it places things at the right edge.
            neet::PasteRectAt(*listImage, r.x, y, *rowImage, 0, 0, rowImage->Width() - r.x, h);
            // This must follow the paste, which would cover it. Starting at the indent of the row
            // above closes that row's bottom edge even where this row is set further in: after
            // indent 0, a row at 24 still gets its line from 0.
            neet::BlendRect(*listImage, i == 0 ? 0 : previousIndent, y,
                            listImage->Width() - (i == 0 ? 0 : previousIndent), 1, r.lineColour,
                            255);
            // Drawn on the list image after the paste, so the row cannot hide it. Adding leaves
            // the background unchanged where the icon is black and multiplying where it is white,
            // hence an inverted icon for the dark theme.
            if (r.clipIndent) {
                const int cx = iconSize() * r.depth - iconMargin() / 2 + sz(5);
                if (neet::IsDarkTheme())
                    paintIcon(*listImage, cx, y + sz(18), scaled[kIconClipInverted],
                              neet::kOpAddKeepAlpha, 0, 255);
                else
                    paintIcon(*listImage, cx, y + sz(18), scaled[kIconClip], neet::kOpMulKeepAlpha,
                              0, 255);
            }
            previousIndent = r.x;
        }
        if (dropAllowed) {
            const int hoverLayer = layerAtRow(controller, hoverRow);
            // For a drop below the bottom, the line takes its indent from the layer one index
            // lower. The max below keeps that index from going under 0.
            const int depthOf = type == kDropBottomBelow ? hoverLayer - 1 : hoverLayer;
            const int x = iconSize() * doc->GetFolderDepth(std::max(0, depthOf));
            // The lower edge of the row at this position. With 5 rows of height 40, no scroll and
            // position 2, that row is third from the top, spans 80 to 120, and this gives 120. The
            // folder glow therefore starts one row height higher.
            const int my = (count - position) * h - sc;
            if (folderFrame) {
                // Five one-pixel frames, each one pixel further in and none stronger than the one
                // before, make the glow fade towards the middle of the row.
                const int opacities[] = {162, 162, 128, 64, 48};
                for (int k = 0; k < 5; ++k)
                    drawRectFrame(*listImage, x + k, my - h + k, listImage->Width() - x - 2 * k,
                                  h - 2 * k, kAccent, opacities[k], 1);
            } else {
                // Four strong pixel rows, from my - 2 to my + 1, straddle the edge. The single
                // lines that follow add three weaker ones on each side, so the bar is 10 pixels
                // high in all.
                neet::BlendRect(*listImage, x, my - 2, listImage->Width() - x, 4, kAccent, 192);
                hline(*listImage, x, my - 3, kAccent, 128);
                hline(*listImage, x, my + 2, kAccent, 128);
                hline(*listImage, x, my - 4, kAccent, 64);
                hline(*listImage, x, my + 3, kAccent, 64);
                hline(*listImage, x, my - 5, kAccent, 48);
                hline(*listImage, x, my + 4, kAccent, 48);
            }
        }
    }
    // Without a painter the list image and hit rectangles are still brought up to date; only the
    // copy to the screen is left out.
    if (painter) listImage->Draw(painter, 0, imageY);
}

// Centres the folder icon or the layer's thumbnail in a square of the row's height that starts at
// bx, and leaves its place in layerThumbRect. paintMask reads that rectangle, so this has to run
// first.
void LayerListView::paintThumbnail(neet::CImage32& row, const neet::CMangaLayer& l, int bx,
                                   bool hovered, int kind) {
    const int h = rowHeight();
    if (l.IsFolder()) {
        const neet::CImage32& icon =
            scaled[l.GetFolderOpen() ? kIconFolderOpen : kIconFolderClosed];
        const int x = bx + h / 2 - icon.Width() / 2;
        const int y = h / 2 - icon.Height() / 2;
        paintIcon(row, x, y, icon, neet::kOpKeyedCopy, kKeyBlue, hovered && kind == 3 ? 196 : 255);
        // A folder is finished here: its icon area becomes the hit rectangle, and it gets neither
        // the thumbnail outline nor the active rings.
        layerThumbRect.Set(x, y, icon.Width(), icon.Height());
        return;
    }
    int w = 0, th = 0;
    if (l.Is1or8bpp()) {
        w = l.GetThumb8().Width();
        th = l.GetThumb8().Height();
    } else if (l.Is16bpp()) {
        w = l.GetThumb16().Width();
        th = l.GetThumb16().Height();
    } else if (l.Is64bpp()) {
        w = l.GetThumb64().Width();
        th = l.GetThumb64().Height();
    } else {
        w = l.GetThumb32().Width();
        th = l.GetThumb32().Height();
    }
    // With a row height of 40, bx 32 and a thumbnail 30 wide, x is 32 + 20 - 15 = 37.
    const int x = bx + h / 2 - w / 2;
    const int y = h / 2 - th / 2;
    neet::TPaintContext32 ctx;
    if (l.GetMasking()) {
        // A stencil shows white content on black, other masking layers black content on white. The
        // thumbnail supplies only the shape, and the content colour is set through the context.
        const bool stencil = l.GetMaskingType() == 1;
        neet::FillRect(row, x, y, w, th, stencil ? 0xff000000u : 0xffffffffu);
        const uint32_t content = stencil ? 0xffffffffu : 0xff000000u;
        if (l.Is1or8bpp()) {
            neet::InitPaintContext32(ctx, neet::kOpNormal);
            ctx.colour = neet::TPixel32::FromWord(content);
            paintCoverage8(row, ctx, x, y, l.GetThumb8());
        } else if (l.Is32bppOrPen() || l.IsVector() || l.IsText()) {
            neet::InitPaintContext32(ctx, neet::kOpTint);
            ctx.colour = neet::TPixel32::FromWord(content);
            neet::Blt(row, ctx, x, y, l.GetThumb32(), 0, 0, w, th);
        }
    } else {
        checkerboard(row, x, y, w, th);
        neet::InitPaintContext32(ctx, neet::kOpNormalKeepAlpha);
        // The layer colour has to be in the context before the draw, because the 8-bit and 16-bit
        // thumbnails are coverage values that carry no colour of their own.
        ctx.colour = neet::TPixel32::FromWord(l.GetColor());
        if (l.Is1or8bpp())
            paintCoverage8(row, ctx, x, y, l.GetThumb8());
        else if (l.Is16bpp())
            paintCoverage16(row, ctx, x, y, l.GetThumb16());
        else if (!l.Is64bpp())
            neet::Blt(row, ctx, x, y, l.GetThumb32(), 0, 0, w, th);
    }
    frameRect(row, x, y, w, th, 0xff000000u, 128, 0);
    // The rings tell which of layer and mask is active, so a layer without a mask gets none. They
    // lie outside the thumbnail, 1 and 2 pixels out, and hide none of it at a scale of 1.
    if (l.HasMask() && l.IsLayerActive()) {
        frameRect(row, x, y, w, th, 0xffffffffu, 255, 1);
        frameRect(row, x, y, w, th, 0xff808080u, 255, 2);
    }
    layerThumbRect.Set(x, y, w, th);
}

// Draws the mask's thumbnail mo pixels to the right of the layer's, then the link box between the
// two. The layer must have a mask, since GetMask is used without a check, and paintThumbnail must
// already have run for this row.
void LayerListView::paintMask(neet::CImage32& row, const neet::CMangaLayer& l, int bx, int mo,
                              bool marked, bool shift) {
    const int h = rowHeight();
    const neet::CImage16& thumb = l.GetMask()->preview;
    const int w = thumb.Width();
    const int th = thumb.Height();
    const int x = bx + mo + h / 2 - w / 2;
    const int y = h / 2 - th / 2;
    neet::FillRect(row, x, y, w, th, 0xffffffffu);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    ctx.colour = neet::TPixel32::FromWord(0xff000000u);
    // The preview serves as coverage for black over the white fill, so a higher mask value looks
    // darker.
    paintCoverage16(row, ctx, x, y, thumb);
    // A disabled mask is crossed out with two red diagonals. They come before the outline, which
    // is then drawn over their ends.
    if (!l.GetMask()->IsEnabled()) {
        neet::DrawLineClipped32(row, x, y, x + w - 2, y + th - 2, 0xffff0000u, 255);
        neet::DrawLineClipped32(row, x, y + th - 1, x + w - 2, y + 1, 0xffff0000u, 255);
    }
    frameRect(row, x, y, w, th, 0xff000000u, 128, 0);
    if (l.IsMaskActive()) {
        frameRect(row, x, y, w, th, 0xff808080u, 255, 2);
        frameRect(row, x, y, w, th, 0xffffffffu, 255, 1);
    }
    maskThumbRect.Set(x, y, w, th);
    if (marked) {
        // Only the icon's size is used here, which gives the Ctrl mark the same size on the mask
        // as on the layer thumbnail.
        const neet::CImage32& icon = scaled[kIconFolderOpen];
        const int mx = bx + mo + h / 2 - icon.Width() / 2;
        const int my = h / 2 - icon.Height() / 2;
        neet::BlendRect(row, mx, my, icon.Width(), icon.Height(), 0xffffffffu, 128);
        drawRectFrame(row, mx, my, icon.Width(), icon.Height(), shift ? 0xfff05050u : kAccent, 255,
                      2);
    }
    // The link box sits between the two thumbnails, centred on the layer's.
    const int mid = (layerThumbRect.Right() + x) / 2;
    const int cy = layerThumbRect.y + layerThumbRect.h / 2;
    linkRect.Set(mid - sz(5), cy - sz(5), sz(10), sz(10));
    neet::FillTRect(row, linkRect, 0xffffffffu);
    // A linked mask darkens the box except for a one-pixel white edge; an unlinked one leaves it
    // plain white.
    if (l.GetMaskLink())
        neet::FillRect(row, linkRect.x + 1, linkRect.y + 1, linkRect.w - 2, linkRect.h - 2,
                       0xff404040u);
}

void LayerListView::paintRow(neet::CImage32& row, neet::CMangaController* controller,
                             const TRowRecord& r, int kind, const TLayerListKeys& keys) {
    neet::CMangaEngine* doc = controller->GetEngine();
    const neet::CMangaLayer* lp = doc->GetLayer(r.layer);
    // Leaving before the hit rectangles are touched keeps those already recorded for the hovered
    // row.
    if (!lp) return;
    const neet::CMangaLayer& l = *lp;
    const int h = rowHeight();
    const int eye = iconSize();
    // Several rows can be selected, but only one matches hoverRow, and that row alone decides the
    // hit rectangles.
    const bool hovered = r.position == hoverRow;
    const bool current = r.layer == r.current;
    // The part of the row that stays visible after the paste at the indent. The row frame ends
    // here, so its right side isn't cut off.
    const int width = row.Width() - r.x;
    // The hit rectangles are worked out in row coordinates and kept for the hovered row only.
    const neet::TRect savedLayer = layerThumbRect, savedMask = maskThumbRect, savedLink = linkRect;
    // Cleared so that a row without a mask cannot inherit the mask and link rectangles of another
    // row.
    layerThumbRect.Clear();
    maskThumbRect.Clear();
    linkRect.Clear();
    // 1. Highlight.
    if (r.selected)
        neet::BlendRect(row, eye, 0, row.Width() - eye, h, kHighlight, current ? 196 : 148);
    else if (hovered && dragLayer == -1 && kind == 0)
        neet::BlendRect(row, 0, 0, row.Width(), h, neet::IsDarkTheme() ? 0xffffffffu : kHighlight,
                        neet::IsDarkTheme() ? 12 : 24);
    // 2. Eye cell.
    if (l.GetUiColor() != 0) neet::FillRect(row, 0, 0, eye, h, l.GetUiColor());
    if (l.GetVisible()) {
        neet::TCircleFillOption style;
        style.colour = 0xffbfbfbfu;
        neet::FillCircleAA(style, row, neet::TCircle{eye / 2.0, h / 2.0, 5 * neet::GetUIScale()});
        style.colour = 0xffd7d7d7u;
        neet::FillCircleAA(style, row, neet::TCircle{eye / 2.0, h / 2.0, 2.5 * neet::GetUIScale()});
    }
    frameRect(row, 0, 0, eye, h + r.notLast, r.lineColour, 255, 0);
    // Kind 1 tints the eye cell of the hovered row. Kind 2, with Shift held, tints the eye cells
    // of all the other rows instead.
    if ((kind == 1 && hovered) || (kind == 2 && !hovered))
        neet::BlendRect(row, 0, 0, eye, h, kHighlight, 24);
    // 3-5. Thumbnails and the Ctrl marks.
    const int bx = eye + sz(2) + eye / 4;
    paintThumbnail(row, l, bx, hovered, kind);
    const bool markHere = ctrlMarkRow == r.position;
    if (markHere && ctrlMarkOnMask == 0) {
        const neet::CImage32& icon = scaled[kIconFolderOpen];
        const int mx = bx + h / 2 - icon.Width() / 2;
        const int my = h / 2 - icon.Height() / 2;
        neet::BlendRect(row, mx, my, icon.Width(), icon.Height(), 0xffffffffu, 128);
        drawRectFrame(row, mx, my, icon.Width(), icon.Height(), keys.shift ? 0xfff05050u : kAccent,
                      255, 2);
    }
    int mo = 0;
    if (l.HasMask()) {
        // This adds one and a half times bx, since the product is negative and then subtracted.
        // With bx 32 and a scale of 1 it gives 12 + 48 = 60. The name below moves right by the
        // same amount, so it clears the mask.
        mo = sz(12) - static_cast<int>(bx * -1.5);
        paintMask(row, l, bx, mo, markHere && ctrlMarkOnMask == 1, keys.shift);
    }
    // 6. Name, or the debug text while the debug layer view is on.
    const int thumbW = static_cast<int>(kThumbWidthDesign * neet::GetUIScale());
    // A copy, because size, weight and colour differ from row to row and the shared renderer must
    // stay as it was set up.
    neet::CTextRenderer text = textRenderer;
    text.SetSize(h / 3);
    text.SetBold(current);
    text.SetColor(textColour());
    const std::wstring label =
        neet::IsDebugLayerView() ? LayerDebugText(*doc, r.layer) : layerLabel(l);
    drawText(row, text, label, eye + mo + sz(8) + eye / 2 + thumbW, sz(13));
    // 7. Row frame.
    frameRect(row, 0, 0, width, h + r.notLast, r.lineColour, 255, 0);
    // 8. The right side.
    paintRightSide(row, controller, r, hovered);
    // 9. The folder preview while the pointer is on the folder's icon.
    if (l.IsFolder() && r.layer == previewFolder)
        paintFolderPreview(row, *doc, controller->GetSettings(), r.layer, bx);
    // The helpers have overwritten the rectangles with this row's own, so a row that isn't hovered
    // puts back what was there before.
    if (!hovered) {
        layerThumbRect = savedLayer;
        maskThumbRect = savedMask;
        linkRect = savedLink;
    } else {
        // From row to list coordinates: a thumbnail at (37, 5) in a row placed at (24, 80) becomes
        // (61, 85). Empty rectangles stay unmoved, so they still read as empty.
        for (neet::TRect* rect : {&layerThumbRect, &maskThumbRect, &linkRect})
            if (!rect->IsEmpty()) rect->Offset(r.x, r.y);
    }
}

namespace {

// Mixes one value into a running key (64-bit FNV-1a over the value's bytes).
void MixKey(uint64_t& key, uint64_t value) {
    // The low byte goes in first. The result depends on the order of the calls as well as on the
    // values, so the mixing order has to be the same each time.
    for (int i = 0; i < 8; ++i) {
        key ^= (value >> (8 * i)) & 0xFF;
        key *= 1099511628211ull;
    }
}

// What the folder's composite depends on: the document size and, for the folder and every layer
// in it, its id, pixels, place and the properties that blend it.
uint64_t FolderPreviewKey(const neet::CMangaEngine& doc, int index) {
    // Whatever changes how the folder looks has to be mixed in below; a property left out would
    // let paintFolderPreview go on showing an old picture.
    uint64_t key = 14695981039346656037ull;
    // Two 32-bit numbers share one value. The cast to unsigned before the OR matters for the
    // offsets below: -5 would otherwise fill the upper half with ones and wipe out its partner.
    MixKey(key, uint64_t(doc.GetWidth()) << 32 | uint32_t(doc.GetHeight()));
    int first = index, last = index;
    // A folder without content is keyed by itself alone. Otherwise the loop's min and max take in
    // the folder's own index, whichever side of its content it lies on.
    if (!doc.GetFolderContentRange(index, first, last)) first = last = index;
    for (int i = std::min(first, index); i <= std::max(last, index); ++i) {
        const neet::CMangaLayer* l = doc.GetLayer(i);
        if (!l) continue;
        const neet::TLayerLayout layout = l->GetLayout();
        MixKey(key, uint64_t(uint32_t(l->GetId())) << 32 | uint32_t(l->GetParentId()));
        MixKey(key, l->GetChangeCounter());
        MixKey(key, l->GetChangeStamp());
        MixKey(key, uint64_t(uint32_t(layout.ofsx)) << 32 | uint32_t(layout.ofsy));
        // The fields sit in separate bits: blend mode from bit 32, alpha from bit 16, visibility
        // at bit 8 and clipping at bit 0, so a change in one cannot cancel a change in another.
        MixKey(key, uint64_t(uint32_t(l->GetBlendMode())) << 32 | uint64_t(l->GetAlpha()) << 16 |
                        uint64_t(l->GetVisible()) << 8 | uint64_t(l->GetClipping()));
        MixKey(key, uint64_t(l->GetColor()) << 8 | uint64_t(l->HasMask() && l->IsMaskEnabled()));
    }
    return key;
}

}  // namespace

// Shows a small composite of the folder beside its icon. One picture is kept, and it is rendered
// again only when the folder, its content key or the fitted size differs, so moving the pointer
// doesn't recompose the folder at each paint.
void LayerListView::paintFolderPreview(neet::CImage32& row, neet::CMangaEngine& doc,
                                       const neet::CMangaSettings* settings, int index, int bx) {
    const neet::CImage32& icon = scaled[kIconFolderOpen];
    const neet::TRect fit =
        neet::FitAspectSize(icon.Width() - 4, icon.Height() - 4, doc.GetWidth(), doc.GetHeight());
    // A very long or narrow document can shrink to less than a pixel on one side; there is nothing
    // to show then.
    if (fit.w < 1 || fit.h < 1) return;
    const neet::CMangaLayer* folder = doc.GetLayer(index);
    const uint64_t key = FolderPreviewKey(doc, index);
    const bool fresh = previewId == folder->GetId() && previewKey == key &&
                       previewImage.Width() == fit.w && previewImage.Height() == fit.h;
    if (!fresh) {
        // The list's own view of the document: the canvas's view keeps its caches untouched.
        neet::CMangaView view(&doc);
        view.settings = settings;
        // The stored picture is marked invalid before it is overwritten. If the resize or the
        // drawing fails, the early return leaves it so, and the next paint tries again.
        previewId = -1;
        if (!previewImage.Resize(fit.w, fit.h) ||
            !neet::DrawLayerThumbnail(view, previewImage, index))
            return;
        previewId = folder->GetId();
        previewKey = key;
        ++previewRenders;
    }
    const int x = sz(41) + bx;
    const int y = rowHeight() / 2 - fit.h / 2;
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    neet::Blt(row, ctx, x, y, previewImage, 0, 0, fit.w, fit.h);
    drawRectFrame(row, x, y, fit.w, fit.h, 0xff000000u, 192, 1);
}

// Gets the text as 8-bit coverage through the cache and lays the colour on while painting.
// textCoverage is shared by all calls, so it must be painted before the next text is rendered. If
// rendering fails, nothing is drawn.
void LayerListView::drawText(neet::CImage32& row, const neet::CTextRenderer& settings,
                             const std::wstring& text, int x, int y) {
    bool hit = false;
    if (!textCache.Render(settings, textCoverage, text, hit)) return;
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    ctx.colour = neet::TPixel32::FromWord(settings.Color());
    paintCoverage8(row, ctx, x, y, textCoverage);
}

void LayerListView::paintRightSide(neet::CImage32& row, neet::CMangaController* controller,
                                   const TRowRecord& r, bool hovered) {
    neet::CMangaEngine* doc = controller->GetEngine();
    const neet::CMangaLayer& l = *doc->GetLayer(r.layer);
    const int h = rowHeight();
    // Turns list coordinates into row coordinates, undoing the later paste at the indent. With a
    // list 300 wide and an indent of 24, the last 24 columns are lost, so the visible right edge
    // is 300 - 24 = 276.
    const int ni = -r.x;
    const bool current = r.layer == r.current;
    const neet::CImage32& gear = scaled[kIconGear];
    const neet::CImage32& plus = scaled[kIconPlus];
    const int gearCol = gear.Width() + sz(4);
    const bool gearShown = current || (hovered && hoverX >= gearLeft());
    // Badges move left by the gear's column only when the gear is shown; otherwise they sit at the
    // edge.
    const int reserve = gearShown ? gearCol : 0;
    int shift = 0;
    const int b = sz(10);
    // The current row has no toggle, matching the rule that it counts as selected anyway.
    const bool onToggle = hovered && !current && hoverX >= selectToggleLeft() &&
                          hoverX < selectToggleLeft() + selectToggleWidth();
    if (onToggle) {
        const bool selected = doc->layers.IsSelected(r.layer);
        paintIcon(row, selectToggleLeft() + ni, selectToggleTop(),
                  scaled[selected ? kIconMinus : kIconPlus], neet::kOpNormalKeepAlpha, 0, 96);
        // Only the minus pushes the colour badge to the left; the plus leaves it in place.
        if (selected) shift = -(sz(4) + plus.Width());
    }
    neet::CTextRenderer small = textRenderer;
    small.SetSize(h / 4);
    small.SetColor(textColour());
    const int badgeY = h - b - sz(5);
    if (l.Is1or8bpp() && !l.GetMasking()) {
        const int x = row.Width() + ni - reserve - b - sz(4) + shift;
        // The alpha is forced to full so that the swatch shows the layer's colour whatever alpha
        // is stored with it.
        neet::FillRect(row, x, badgeY, b, b, l.GetColor() | 0xff000000u);
        drawRectFrame(row, x, badgeY, b, b, 0xff808080u, 255, 1);
        drawText(row, small, l.Is1bpp() ? L"1" : L"8", x - sz(8), badgeY);
    }
    if (l.Is16bpp() || l.Is64bpp()) {
        int x = row.Width() + ni - reserve - b - sz(25) - sz(8);
        if (onToggle) x -= 2 * gearCol;
        drawText(row, small, L"16bit/ch", x, badgeY);
    }
    if (l.IsPen()) drawText(row, small, L"V", row.Width() + ni - reserve - sz(4) - sz(8), badgeY);
    // Placed from the left edge, across the border of the eye cell, so unlike the badges it needs
    // no correction for the indent.
    if (l.GetLocked())
        paintIcon(row, iconSize() - sz(3), sz(14), scaled[kIconLock], neet::kOpKeyedCopy, kKeyBlue,
                  255);
    if (l.GetDraft())
        neet::Paste(row, row.Width() + ni - reserve - sz(15), sz(6), scaled[kIconDraft]);
    if (gearShown) {
        // It stays 0 for a selected row that isn't the current one: room for the gear is kept
        // there, but no gear is drawn.
        int opacity = 0;
        if (current)
            opacity = hoverX >= gearLeft() && hoverRow != -1 ? 255 : 210;
        else if (!doc->layers.IsSelected(r.layer))
            opacity = 96;
        if (opacity > 0)
            paintIcon(row, ni + gearLeft(), gearTop(), gear, neet::kOpNormalKeepAlpha, 0, opacity);
    }
}
