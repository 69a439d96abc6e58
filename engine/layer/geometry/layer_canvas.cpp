// Re-basing a layer on a changed canvas (grown, shrunk or trimmed around an origin) and turning or
// mirroring it with the canvas. New images are built beside the old ones and put in place only
// when every one of them could be had.
#include "engine/layer/geometry/layer_canvas.h"

#include <cstdint>

#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/layer/layer_pen_render.h"
#include "engine/vector/vector_layer.h"
#include "image/tiles/flip_turn.h"

namespace neet {

namespace {

// Canvas origins beyond this are refused: moves by minus the origin must stay in int range.
constexpr int64_t kOriginLimit = int64_t(1) << 30;

CImageTile1& Target(TLayerCanvasChange& c, const CImageTile1&) {
    return c.image1;
}
CImageTile8& Target(TLayerCanvasChange& c, const CImageTile8&) {
    return c.image8;
}
CImageTile16& Target(TLayerCanvasChange& c, const CImageTile16&) {
    return c.image16;
}
CImageTile32& Target(TLayerCanvasChange& c, const CImageTile32&) {
    return c.image32;
}
CImageTile64& Target(TLayerCanvasChange& c, const CImageTile64&) {
    return c.image64;
}

// fresh becomes the rect.w x rect.h window of source, whose origin lies at (ofsx, ofsy) of the
// old canvas; what falls outside is dropped and the rest of the window is the default fill.
template <class Img>
bool BuildCut(const Img& source, int64_t ofsx, int64_t ofsy, const TRect& rect, Img& fresh) {
    fresh.defaultFill = source.defaultFill;
    if (!fresh.Resize(rect.w, rect.h)) return false;
    int64_t dx = ofsx - rect.x, dy = ofsy - rect.y;
    int64_t sx = 0, sy = 0, w = source.width, h = source.height;
    if (dx < 0) {
        sx = -dx;
        w -= sx;
        dx = 0;
    }
    if (dy < 0) {
        sy = -dy;
        h -= sy;
        dy = 0;
    }
    if (dx + w > rect.w) w = rect.w - dx;
    if (dy + h > rect.h) h = rect.h - dy;
    if (w > 0 && h > 0) {
        if (!fresh.BltCopy(int(dx), int(dy), source, int(sx), int(sy), int(w), int(h)) ||
            fresh.CountFailedAllocations())
            return false;
    }
    fresh.Optimize();
    return true;
}

// fresh holds the content of source moved by (dx, dy) and laid out for a docW x docH canvas, as a
// move lays it out; the new offsets go to newX, newY.
template <class Img>
bool BuildRelayout(const Img& source, int ofsx, int ofsy, int dx, int dy, int docW, int docH,
                   Img& fresh, int& newX, int& newY) {
    fresh.defaultFill = source.defaultFill;
    const TRect b = source.GetContentBounds();
    if (b.w <= 0 || b.h <= 0) {
        if (!fresh.Resize(docW, docH)) return false;
        newX = newY = 0;
        return true;
    }
    TRelayoutPlan plan;
    if (!PlanRelayout(b, ofsx, ofsy, dx, dy, docW, docH, Img::kMaxSide, plan)) return false;
    if (!fresh.Resize(plan.width, plan.height)) return false;
    if (!fresh.BltCopy(plan.pasteX, plan.pasteY, source, b.x, b.y, b.w, b.h) ||
        fresh.CountFailedAllocations())
        return false;
    fresh.Optimize();
    newX = plan.ofsx;
    newY = plan.ofsy;
    return true;
}

// The depth whose image a canvas change re-bases: the kind's own for raster kinds, the drawn
// 32-bit image of text, vector and pen layers; 0 for folders.
int CanvasDepth(int32_t kind) {
    if (IsBitmapKind(kind)) return LayerKindDepth(kind);
    if (kind == kLayerText || kind == kLayerVector || kind == kLayerPen) return 32;
    return 0;
}

int InverseTurn(int turn) {
    return turn == kTurnClockwise          ? kTurnCounterClockwise
           : turn == kTurnCounterClockwise ? kTurnClockwise
                                           : turn;
}

// New offset of an image of lw x lh at (ox, oy) after the canvas W x H turns.
void TurnOffset(int turn, int64_t ox, int64_t oy, int64_t lw, int64_t lh, int64_t W, int64_t H,
                int64_t& nx, int64_t& ny) {
    const int64_t d = lw - W, f = lh - H;
    switch (turn) {
        case kTurnClockwise:
            nx = -f - oy;
            ny = ox;
            break;
        case kTurnCounterClockwise:
            nx = oy;
            ny = -d - ox;
            break;
        case kTurnFlipHorizontal:
            nx = -d - ox;
            ny = oy;
            break;
        case kTurnFlipVertical:
            nx = ox;
            ny = -f - oy;
            break;
        default:
            nx = -d - ox;
            ny = -f - oy;
            break;
    }
}

bool FitsInt(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

bool CMangaLayer::PrepareCanvasChange(const TRect& rect, bool crop, TLayerCanvasChange& c) const {
    c.ready = false;
    if (rect.w < 1 || rect.h < 1 || rect.w > CImageTile16::kMaxSide ||
        rect.h > CImageTile16::kMaxSide)
        return false;
    if (rect.x > kOriginLimit || rect.x < -kOriginLimit || rect.y > kOriginLimit ||
        rect.y < -kOriginLimit)
        return false;
    c.dx = -rect.x;
    c.dy = -rect.y;
    c.bits = CanvasDepth(prop.kind);
    c.width = rect.w;
    c.height = rect.h;
    c.ofsx = prop.ofsx;
    c.ofsy = prop.ofsy;
    bool ok = true;
    if (c.bits) {
        WithDepth(*images, c.bits, [&](auto& image, auto&, auto&) {
            auto& fresh = Target(c, image);
            // Drawn images of text, vector and pen layers always show the canvas itself.
            if (crop || !IsBitmapKind(prop.kind)) {
                ok = BuildCut(image, prop.ofsx, prop.ofsy, rect, fresh);
                c.ofsx = c.ofsy = 0;
            } else {
                ok = BuildRelayout(image, prop.ofsx, prop.ofsy, c.dx, c.dy, rect.w, rect.h, fresh,
                                   c.ofsx, c.ofsy);
            }
            c.width = fresh.width;
            c.height = fresh.height;
        });
        if (!ok) return false;
    }
    c.hasMask = mask != nullptr;
    if (mask) {
        if (crop) {
            ok = BuildCut(mask->image, mask->ofsx, mask->ofsy, rect, c.mask);
            c.maskX = c.maskY = 0;
        } else {
            ok = BuildRelayout(mask->image, mask->ofsx, mask->ofsy, c.dx, c.dy, rect.w, rect.h,
                               c.mask, c.maskX, c.maskY);
        }
        if (!ok) return false;
    }
    c.ready = true;
    return true;
}

void CMangaLayer::CommitCanvasChange(TLayerCanvasChange& c) {
    if (!c.ready) return;
    const uint64_t stamp = GetChangeStamp();
    if (c.bits)
        WithDepth(*images, c.bits,
                  [&](auto& image, auto&, auto&) { SwapTileImage(image, Target(c, image)); });
    prop.ofsx = c.ofsx;
    prop.ofsy = c.ofsy;
    if (mask && c.hasMask) {
        SwapTileImage(mask->image, c.mask);
        mask->ofsx = c.maskX;
        mask->ofsy = c.maskY;
    }
    if (prop.kind == kLayerText) text->Offset(c.dx, c.dy);
    if (overlay->HasItems()) overlay->Offset(c.dx, c.dy, c.width, c.height);
    OnImageResized(c.width, c.height);
    if (prop.kind == kLayerPen) MovePenStrokes(*this, c.dx, c.dy, true);
    SetChangeStamp(stamp + 1);
    MarkChanged();
    c.ready = false;
}

bool CMangaLayer::ResizeCanvas(const TRect& rect, bool crop) {
    TLayerCanvasChange change;
    if (!PrepareCanvasChange(rect, crop, change)) return false;
    CommitCanvasChange(change);
    return true;
}

bool CMangaLayer::TurnWithCanvas(int turn, int canvasW, int canvasH) {
    if (turn < kTurnClockwise || turn > kTurnHalf || canvasW < 1 || canvasH < 1) return false;
    const bool quarter = turn == kTurnClockwise || turn == kTurnCounterClockwise;
    const uint64_t stamp = GetChangeStamp();
    if (!TurnImagesWithCanvas(turn, canvasW, canvasH)) return false;
    SettleOnCanvas(quarter ? canvasH : canvasW, quarter ? canvasW : canvasH, stamp);
    return true;
}

bool CMangaLayer::TurnImagesWithCanvas(int turn, int canvasW, int canvasH) {
    if (turn < kTurnClockwise || turn > kTurnHalf || canvasW < 1 || canvasH < 1) return false;
    const int bits = CanvasDepth(prop.kind);
    // Offsets first, so that a turn refused for its numbers changes nothing.
    int64_t nx = prop.ofsx, ny = prop.ofsy, mx = 0, my = 0;
    int lw = canvasW, lh = canvasH;
    if (bits)
        WithDepth(*images, bits, [&](auto& image, auto&, auto&) {
            lw = image.width;
            lh = image.height;
        });
    if (IsBitmapKind(prop.kind))
        TurnOffset(turn, prop.ofsx, prop.ofsy, lw, lh, canvasW, canvasH, nx, ny);
    if (mask)
        TurnOffset(turn, mask->ofsx, mask->ofsy, mask->image.width, mask->image.height, canvasW,
                   canvasH, mx, my);
    if (!FitsInt(nx) || !FitsInt(ny) || !FitsInt(mx) || !FitsInt(my)) return false;

    bool ok = true;
    if (bits)
        WithDepth(*images, bits, [&](auto& image, auto&, auto&) { ok = TurnTiled(image, turn); });
    if (!ok) return false;
    if (mask && !TurnTiled(mask->image, turn)) {
        // The pixels go back so that they and the mask stay together.
        if (bits)
            WithDepth(*images, bits,
                      [&](auto& image, auto&, auto&) { TurnTiled(image, InverseTurn(turn)); });
        return false;
    }
    prop.ofsx = int(nx);
    prop.ofsy = int(ny);
    if (mask) {
        mask->ofsx = int(mx);
        mask->ofsy = int(my);
    }
    // Shapes carry their own positions: they turn on the canvas as it was.
    if (prop.kind == kLayerVector)
        for (int i = 0; i < shapes->GetCount(); ++i)
            shapes->GetItem(i)->TurnWithCanvas(turn, canvasW, canvasH);
    if (overlay->HasItems()) overlay->Turn(turn, canvasW, canvasH);
    if (prop.kind == kLayerPen) TurnPenStrokes(*this, turn, canvasW, canvasH);
    return true;
}

void CMangaLayer::SettleOnCanvas(int canvasW, int canvasH, uint64_t stamp) {
    const int bits = CanvasDepth(prop.kind);
    int w = canvasW, h = canvasH;
    if (bits)
        WithDepth(*images, bits, [&](auto& image, auto&, auto&) {
            // Back on the 128 grid around the content; should that fail the image still shows
            // the right picture at its exact offset.
            if (IsBitmapKind(prop.kind) && (prop.ofsx != 0 || prop.ofsy != 0 ||
                                            image.width != canvasW || image.height != canvasH))
                RelayoutImage(image, prop.ofsx, prop.ofsy, 0, 0, canvasW, canvasH);
            w = image.width;
            h = image.height;
        });
    if (mask && (mask->ofsx != 0 || mask->ofsy != 0 || mask->image.width != canvasW ||
                 mask->image.height != canvasH))
        RelayoutImage(mask->image, mask->ofsx, mask->ofsy, 0, 0, canvasW, canvasH);
    OnImageResized(w, h);
    // A vector layer's picture is drawn anew from its turned shapes.
    if (prop.kind == kLayerVector) RasterizeVector();
    if (prop.kind == kLayerPen) MovePenStrokes(*this, 0.0, 0.0, true);
    SetChangeStamp(stamp + 1);
    MarkChanged();
}

}  // namespace neet
