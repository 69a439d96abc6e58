// The engine side of a brush script's drawing and pixel reading: every shape goes to the image the
// script draw mode and the target depth select (the colour or density work image, or the layer),
// through a scratch image when the selection or the erase mode must be applied after
// rasterising, and its area is marked in the current script copy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_engine.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/raster/dab.h"
#include "image/raster/disc_sample.h"
#include "image/raster/polygon.h"
#include "image/tiles/composite.h"

namespace neet {

namespace {

using Tile1 = CImageTile<CImage1, 128>;
using Tile8 = CImageTile<CImage8, 128>;
using Tile32 = CImageTile<CImage32, 128>;
using Tile64 = CImageTile<CImage64, 128>;

// Draw modes of a script.
constexpr int kModeColour = 0;
// On the 64, 32 and 8 bit depths shapes go to the density image. A 1 bit layer is drawn to
// directly in this mode too, because its branch is tested first.
constexpr int kModeDensity = 1;
// On the 64 and 32 bit depths this writes to the layer in layer coordinates, while colour mode
// writes to a work image in document coordinates. At 8 and 1 bit both modes write to the layer.
constexpr int kModeLayer = 2;

// Keeps sums of script coordinates and the origin inside int.
int AddSat(int64_t a, int64_t b) {
    // The sum is formed in 64 bits, where two values of int size cannot overflow, and is clamped
    // afterwards: INT32_MAX plus 10 stays INT32_MAX.
    const int64_t s = a + b;
    return int(std::min<int64_t>(std::max<int64_t>(s, INT32_MIN), INT32_MAX));
}

// Truncation toward zero that saturates at the int limits; NaN gives 0.
int TruncSat(double v) {
    // Only NaN differs from itself. The range tests must precede the cast, since converting a
    // double outside the int range is undefined. 3.9 gives 3 and -3.9 gives -3.
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return int(v);
}

// The colour of a shape on every depth. Shapes take the plain mean of the channels as their
// grey; single pixels take the luminance instead.
struct TShapeInk {
    uint32_t colour = 0xFF000000u;
    // Opacity 0..255, kept apart from the colour; the 64 bit routes widen it by 257.
    int alpha = 255;

    // Integer division drops the remainder; pure red gives 255 / 3 = 85.
    int Mean() const {
        return int(((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3;
    }
    // 8 bit layers store ink, not brightness: 0 is white and 255 black. Pure red becomes 170,
    // which Grey8 reads back as grey 85.
    uint8_t Ink8() const { return uint8_t(255 - Mean()); }
    // Dark colours set the bit, light ones clear it: red with mean 85 gives 1, yellow with mean
    // 170 gives 0.
    int Bit1() const { return Mean() < 128 ? 1 : 0; }
    uint64_t Colour64() const { return ToPixel64(colour); }
};

// The scratch image in the given size, made (or remade) when it is missing or of another size.
template <class T>
CImageTile<T, 128>* EnsureScratch(std::unique_ptr<CImageTile<T, 128>>& slot, int w, int h) {
    // The slot keeps ownership and the caller borrows the pointer. A null result means that no
    // scratch image could be had, and the callers then skip the drawing. Reuse relies on every
    // user having cleared what it drew.
    if (w < 1 || h < 1) return nullptr;
    if (slot && slot->width == w && slot->height == h) return slot.get();
    std::unique_ptr<CImageTile<T, 128>> made(new CImageTile<T, 128>());
    // The new image is sized before it replaces the old one, so a failed Resize leaves the slot as
    // it was.
    if (!made->Resize(w, h)) return nullptr;
    slot = std::move(made);
    return slot.get();
}

// Gives the scratch image's area back to its zero fill, so its tiles do not stay allocated.
template <class Tile>
void ClearScratch(Tile& scratch, const TRect& area) {
    // The area has to cover everything that was drawn, not just the part the selection kept;
    // leftovers would show up in the next shape that uses the scratch image.
    scratch.FillRect(area.x, area.y, area.w, area.h, 0);
    scratch.OptimizeRect(area);
}

TRect ImageRect(int w, int h) {
    return TRect(0, 0, w, h);
}

// --- Shapes
// --------------------------------------------------------------------------------------- Each
// draws itself moved by (dx, dy) into an image of any depth, and names the area it may touch there
// (Bounds) and the area marked in the script copy (Marked, in layer pixels).

struct TRectShape {
    int x, y, w, h;

    // Works in 64 bits because x + dx + w can pass the int range. An empty rectangle comes back
    // for a non-positive size or when nothing is left after clamping.
    TRect Bounds(int dx, int dy) const {
        if (w <= 0 || h <= 0) return TRect();
        const int64_t x0 = int64_t(x) + dx, y0 = int64_t(y) + dy;
        const int64_t x1 = x0 + w, y1 = y0 + h;
        // Only the part inside the int range can meet an image.
        const int64_t cx0 = std::max<int64_t>(x0, INT32_MIN / 2),
                      cy0 = std::max<int64_t>(y0, INT32_MIN / 2);
        // Halving both limits keeps the difference representable: from INT32_MIN / 2 to INT32_MAX
        // / 2 is exactly INT32_MAX. A rectangle starting at 2,000,000,000 lies beyond the upper
        // limit and comes out empty.
        const int64_t cx1 = std::min<int64_t>(x1, INT32_MAX / 2),
                      cy1 = std::min<int64_t>(y1, INT32_MAX / 2);
        if (cx1 <= cx0 || cy1 <= cy0) return TRect();
        return TRect(int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0));
    }
    TRect Marked() const { return Bounds(0, 0); }

    // The rectangle through a paint context of the image's depth.
    template <class T, class Colour>
    void Fill(CImageTile<T, 128>& image, int dx, int dy, PaintOp op, Colour colour,
              int opacity) const {
        typename TTileTraits<T>::Context ctx;
        ctx.op = op;
        ctx.colour = colour;
        // The cast follows the field type of the context, so one template serves opacities of
        // 0..65535 on 64 bit images and 0..255 on the others.
        ctx.opacity = static_cast<decltype(ctx.opacity)>(opacity);
        const TRect r = TRect::Intersect(Bounds(dx, dy), ImageRect(image.width, image.height));
        if (r.w > 0 && r.h > 0) image.FillRectOp(ctx, r.x, r.y, r.w, r.h);
    }
    // The Draw overloads share one argument order so that the routing templates can call them on
    // any depth. This one expects an opacity already widened to 16 bits.
    void Draw(Tile64& image, int dx, int dy, uint64_t colour, int opacity16) const {
        Fill(image, dx, dy, kOpNormal, TPixel64::FromWord(colour), opacity16);
    }
    void Draw(Tile32& image, int dx, int dy, uint32_t colour, int opacity) const {
        Fill(image, dx, dy, kOpNormal, TPixel32::FromWord(colour), opacity);
    }
    void Draw(Tile8& image, int dx, int dy, uint8_t value, int opacity) const {
        Fill(image, dx, dy, kOpNormalKeepAlpha, value, opacity);
    }
    // One bit has no partial coverage, so the opacity is ignored and the bit replaces what was
    // there; 0 therefore clears.
    void Draw(Tile1& image, int dx, int dy, int bit, int) const {
        Fill(image, dx, dy, kOpReplace, uint8_t(bit & 1), 255);
    }
};

// Points moved by (dx, dy); the list itself when there is nothing to move.
const std::vector<TPoint2>& Moved(const std::vector<TPoint2>& points, int dx, int dy,
                                  std::vector<TPoint2>& room) {
    // The result refers either to the caller's list or to room, so both must outlive its use. Not
    // copying matters for lists that may hold a million points.
    if (dx == 0 && dy == 0) return points;
    room.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        room[i] = TPoint2(points[i].x + dx, points[i].y + dy);
    return room;
}

struct TPolygonShape {
    // Borrowed, not copied: the list must live until the routing call that uses this shape has
    // returned.
    const std::vector<TPoint2>& points;
    bool antialias;

    TRect Bounds(int dx, int dy) const {
        TRect r;
        RectFromPoints(r, points, dx, dy);
        return r;
    }
    TRect Marked() const { return Bounds(0, 0); }

    // Serves the 32, 8 and 1 bit images. For Tile64 the plain overload below is preferred over
    // this template; it passes the colour by address.
    template <class Image, class Colour>
    void Draw(Image& image, int dx, int dy, Colour colour, int opacity) const {
        // Declared outside the FillTile call because Moved may return a reference to it.
        std::vector<TPoint2> room;
        CPolygonFiller filler(antialias);
        filler.FillTile(&image, Moved(points, dx, dy, room), colour, opacity);
    }
    void Draw(Tile64& image, int dx, int dy, uint64_t colour, int opacity16) const {
        std::vector<TPoint2> room;
        CPolygonFiller filler(antialias);
        filler.FillTile(&image, Moved(points, dx, dy, room), &colour, opacity16);
    }
};

struct TPolylinesShape {
    // Also borrowed. All polylines go to the filler in one call, whose name differs with the
    // depth, so every depth has an overload of its own.
    const TPolygonList& lines;
    bool antialias;

    TRect Bounds(int dx, int dy) const {
        TRect r;
        RectFromPolylines(r, lines, dx, dy);
        return r;
    }
    TRect Marked() const { return Bounds(0, 0); }

    const TPolygonList& MovedLines(int dx, int dy, TPolygonList& room) const {
        if (dx == 0 && dy == 0) return lines;
        room.resize(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            std::vector<TPoint2> scratch;
            // The assignment copies the moved points out of scratch, which dies at the end of each
            // round. The untouched list was already returned above, so Moved does fill scratch
            // here.
            room[i] = Moved(lines[i], dx, dy, scratch);
        }
        return room;
    }
    void Draw(Tile64& image, int dx, int dy, uint64_t colour, int opacity16) const {
        TPolygonList room;
        CPolygonFiller filler(antialias);
        filler.FillPolygons64(&image, MovedLines(dx, dy, room), colour, opacity16);
    }
    void Draw(Tile32& image, int dx, int dy, uint32_t colour, int opacity) const {
        TPolygonList room;
        CPolygonFiller filler(antialias);
        filler.FillPolygonsTiled2(&image, MovedLines(dx, dy, room), colour, opacity);
    }
    void Draw(Tile8& image, int dx, int dy, uint8_t value, int opacity) const {
        TPolygonList room;
        CPolygonFiller filler(antialias);
        filler.FillPolygonsTiled(&image, MovedLines(dx, dy, room), value, opacity);
    }
    void Draw(Tile1& image, int dx, int dy, int bit, int opacity) const {
        TPolygonList room;
        CPolygonFiller filler(antialias);
        filler.FillPolygonsTiled1(&image, MovedLines(dx, dy, room), bit, opacity);
    }
};

// --- Routing
// --------------------------------------------------------------------------------------

// The part of area (in the coordinates of an image drawn at offset (dx, dy) from the selection)
// that the selection covers; the whole area without a selection.
TRect UnderSelection(const TRect& area, const Tile8* selection, int dx, int dy) {
    if (!selection) return area;
    // Expresses the selection's extent in the area's coordinates. With an offset of (100, 50) and
    // a selection of 800 x 600 the rectangle is (-100, -50, 800, 600), so x runs from -100 to 699.
    // This limits the extent; the selection's values are applied by Composite.
    return TRect::Intersect(area, TRect(-dx, -dy, selection->width, selection->height));
}

// Colour layers: the shape into D at (dx, dy), through the scratch image when there is a
// selection.
template <class Shape, class Tile, class Colour, class Ctx>
void RouteColour(const Shape& shape, Tile* dest, int dx, int dy, Tile* scratch,
                 const Tile8* selection, int ox, int oy, Colour colour, int opacity, Ctx weight,
                 Ctx paint) {
    // A missing work image just skips the drawing; RouteShape still marks the area.
    if (!dest) return;
    if (!selection) {
        shape.Draw(*dest, dx, dy, colour, opacity);
        return;
    }
    if (!scratch) return;
    // The scratch image uses layer coordinates, so the shape is drawn there unmoved. The selection
    // is then read at (ox, oy) and the destination written at (dx, dy), which differ when the
    // destination is the layer itself.
    const TRect area =
        TRect::Intersect(shape.Bounds(0, 0), ImageRect(scratch->width, scratch->height));
    if (area.w <= 0 || area.h <= 0) return;
    // The opacity goes in here, so the paint context used below carries none of its own.
    shape.Draw(*scratch, 0, 0, colour, opacity);
    const TRect kept = UnderSelection(area, selection, ox, oy);
    if (kept.w > 0 && kept.h > 0) {
        // The scratch image is first weighted by the selection and then painted into the
        // destination; in the other order the selection would have no effect on the result.
        Composite(weight, *scratch, kept.x, kept.y, *selection, kept.x + ox, kept.y + oy, kept.w,
                  kept.h);
        Composite(paint, *dest, kept.x + dx, kept.y + dy, *scratch, kept.x, kept.y, kept.w, kept.h);
    }
    // Runs even when nothing was kept, since the shape is already in the scratch image by then.
    ClearScratch(*scratch, area);
}

// Chooses the destination by depth and mode; the first branch that fits wins, so the order
// matters: 1 bit layers come before the density test and take every known mode. Shapes arrive in
// layer pixels.
template <class Shape>
void RouteShape(CBrushEngine& e, const Shape& shape, const TShapeInk& ink) {
    TBrushTargets& t = e.targets;
    TScriptDrawState& s = e.scriptState;
    const int mode = s.drawMode;
    // Adding the origin turns a layer position into a document position, the coordinates of the
    // selection and of the colour and density work images.
    const int ox = e.originX, oy = e.originY;
    const Tile8* sel = t.selection;
    const bool erase = e.erase != 0;
    const int alpha = ink.alpha;
    const bool drawing = mode == kModeColour || mode == kModeDensity || mode == kModeLayer;
    const int depth = e.targetDepth;
    const int w = e.GetTargetWidth(), h = e.GetTargetHeight();

    if (!drawing) {
        // Nothing is drawn in an unknown mode; the area is still marked below.
    } else if (depth == kTarget1 && t.layer1) {
        Tile1& layer = *t.layer1;
        const int bit = ink.Bit1();
        if (!sel && !erase) {
            shape.Draw(layer, 0, 0, bit, 255);
        } else if (Tile1* scratch = EnsureScratch(s.scratch1, w, h)) {
            const TRect area = TRect::Intersect(shape.Bounds(0, 0), ImageRect(w, h));
            if (area.w > 0 && area.h > 0) {
                // The scratch image holds a pure mask here, set to 1 whatever the ink; the colour
                // and the erase mode enter with the operation chosen below.
                shape.Draw(*scratch, 0, 0, 1, 255);
                const TRect kept = UnderSelection(area, sel, ox, oy);
                if (kept.w > 0 && kept.h > 0) {
                    if (sel) {
                        TPaintContext1 cut;
                        cut.op = kOpCut;
                        Composite(cut, *scratch, kept.x, kept.y, *sel, kept.x + ox, kept.y + oy,
                                  kept.w, kept.h);
                    }
                    TPaintContext1 put;
                    // Dark ink adds the mask's pixels to the layer. Light ink and erasing both
                    // take them away, as a 1 bit layer has no separate white.
                    put.op = bit == 1 && !erase ? kOpUnion : kOpSubKeepAlpha;
                    Composite(put, layer, kept.x, kept.y, *scratch, kept.x, kept.y, kept.w, kept.h);
                }
                ClearScratch(*scratch, area);
            }
        }
    } else if (mode == kModeDensity &&
               (depth == kTarget64 || depth == kTarget32 || depth == kTarget8)) {
        Tile8* density = t.density8;
        // This scratch image has the size of the density image and uses document coordinates,
        // unlike the others. The shape is therefore drawn at (ox, oy) and the selection read
        // without an offset.
        Tile8* scratch =
            density ? EnsureScratch(s.scratchDocument8, density->width, density->height) : nullptr;
        if (scratch) {
            const TRect area =
                TRect::Intersect(shape.Bounds(ox, oy), ImageRect(scratch->width, scratch->height));
            if (area.w > 0 && area.h > 0) {
                shape.Draw(*scratch, ox, oy, uint8_t(255), alpha);
                const TRect kept = UnderSelection(area, sel, 0, 0);
                if (kept.w > 0 && kept.h > 0) {
                    if (sel) {
                        TPaintContext8 cut;
                        cut.op = kOpCut;
                        cut.colour = 255;
                        Composite(cut, *scratch, kept.x, kept.y, *sel, kept.x, kept.y, kept.w,
                                  kept.h);
                    }
                    TPaintContext8 merge;
                    // Keeps the larger of the two values, so overlapping shapes do not build up:
                    // 60 drawn over 100 stays 100.
                    merge.op = kOpMax;
                    merge.colour = 255;
                    Composite(merge, *density, kept.x, kept.y, *scratch, kept.x, kept.y, kept.w,
                              kept.h);
                }
                ClearScratch(*scratch, area);
            }
        }
    } else if (depth == kTarget64 && t.layer64) {
        // Layer mode draws at offset 0 into the layer; otherwise the work image takes the shape
        // moved by the origin. The selection's offset is the origin in both cases.
        const bool inLayer = mode == kModeLayer;
        Tile64* dest = inLayer ? t.layer64 : t.setColour[0];
        TPaintContext64 weight, paint;
        weight.op = kOpEraseOutside;
        paint.op = kOpNormal;
        // 257 maps 0..255 exactly onto 0..65535: 255 becomes 65535 and 128 becomes 32896. The
        // scratch image is requested only when there is a selection, as RouteColour draws directly
        // without one.
        RouteColour(shape, dest, inLayer ? 0 : ox, inLayer ? 0 : oy,
                    sel ? EnsureScratch(s.scratch64, w, h) : nullptr, sel, ox, oy, ink.Colour64(),
                    alpha * 257, weight, paint);
    } else if (depth == kTarget32 && t.layer32) {
        const bool inLayer = mode == kModeLayer;
        Tile32* dest = inLayer ? t.layer32 : t.colour32;
        TPaintContext32 weight, paint;
        weight.op = kOpEraseOutside;
        paint.op = kOpNormal;
        // The same route as for 64 bits, but here the alpha stays in 0..255.
        RouteColour(shape, dest, inLayer ? 0 : ox, inLayer ? 0 : oy,
                    sel ? EnsureScratch(s.scratch32, w, h) : nullptr, sel, ox, oy, ink.colour,
                    alpha, weight, paint);
    } else if (depth == kTarget8 && t.layer8) {
        Tile8& layer = *t.layer8;
        if (!sel && !erase) {
            shape.Draw(layer, 0, 0, ink.Ink8(), alpha);
        } else if (Tile8* scratch = EnsureScratch(s.scratch8, w, h)) {
            const TRect area = TRect::Intersect(shape.Bounds(0, 0), ImageRect(w, h));
            if (area.w > 0 && area.h > 0) {
                // Drawn at full strength as a mask. The ink value and the alpha are applied once,
                // in the final composite below.
                shape.Draw(*scratch, 0, 0, uint8_t(255), 255);
                const TRect kept = UnderSelection(area, sel, ox, oy);
                if (kept.w > 0 && kept.h > 0) {
                    if (sel) {
                        TPaintContext8 cut;
                        cut.op = kOpCut;
                        cut.colour = 255;
                        Composite(cut, *scratch, kept.x, kept.y, *sel, kept.x + ox, kept.y + oy,
                                  kept.w, kept.h);
                    }
                    TPaintContext8 put;
                    // Erasing subtracts the mask from the stored ink at the given alpha, so the
                    // script's colour does not matter; otherwise the ink value is blended in.
                    put.op = erase ? kOpSubKeepAlpha : kOpNormalKeepAlpha;
                    put.colour = erase ? 255 : ink.Ink8();
                    put.opacity = uint8_t(alpha);
                    Composite(put, layer, kept.x, kept.y, *scratch, kept.x, kept.y, kept.w, kept.h);
                }
                ClearScratch(*scratch, area);
            }
        }
    }
    // Reached from every branch, so the area is marked even in an unknown mode or when the
    // destination was missing. It is given in layer pixels and is not clipped to the selection.
    e.MarkScriptDirty(shape.Marked());
}

// The layer n places from the document's current one, with the move from the current layer's
// pixels to its pixels; null when there is none.
const CMangaLayer* LayerFromCurrent(const CMangaEngine* doc, int n, int& dx, int& dy) {
    if (!doc) return nullptr;
    const CMangaObjectList* list = doc->GetLayers();
    // An empty list gives -1; the range test below then rejects every index, because the count is
    // 0.
    const int current = list->GetCount() > 0 ? list->GetCurrent() : -1;
    // Added in 64 bits because n comes from the script and could overflow an int.
    const int64_t k = int64_t(current) + n;
    if (k < 0 || k >= list->GetCount()) return nullptr;
    const CMangaLayer* layer = doc->GetLayer(int(k));
    if (!layer) return nullptr;
    const CMangaLayer* base = current >= 0 ? doc->GetLayer(current) : nullptr;
    const int64_t bx = base ? base->GetOffsetX() : 0, by = base ? base->GetOffsetY() : 0;
    // Goes through document coordinates. With the current layer at offset 100 and the other at 30,
    // dx is 70: pixel 5 of the current layer is document position 105 and pixel 75 of the other.
    dx = AddSat(bx, -int64_t(layer->GetOffsetX()));
    dy = AddSat(by, -int64_t(layer->GetOffsetY()));
    return layer;
}

// Keeps the high byte of each 16 bit channel without rounding: 0xFFFF800012340000 becomes
// 0xFF801200.
uint32_t Narrow64(uint64_t p) {
    return uint32_t(((p >> 56) & 0xFF) << 24 | ((p >> 40) & 0xFF) << 16 | ((p >> 24) & 0xFF) << 8 |
                    ((p >> 8) & 0xFF));
}

// The inverse of Ink8, and opaque: stored 0 reads as white, 170 as grey 85. The ink amount itself
// is what ScriptGetAlpha returns.
uint32_t Grey8(uint8_t v) {
    const uint32_t g = 255u - v;
    return 0xFF000000u | g << 16 | g << 8 | g;
}

// The pixel of a layer image of any depth as 0xAARRGGBB.
uint32_t ReadPixel(int depth, const Tile64* i64, const Tile32* i32, const Tile8* i8,
                   const Tile1* i1, int x, int y) {
    // Only the image matching the depth is looked at, so callers may pass null for the rest.
    switch (depth) {
        case kTarget64:
            return i64 ? Narrow64(i64->GetPixel(x, y)) : 0;
        case kTarget32:
            return i32 ? i32->GetPixel(x, y) : 0;
        case kTarget8:
            return i8 ? Grey8(i8->GetPixel(x, y)) : 0;
        case kTarget1:
            // A missing 1 bit image reads as opaque white, like an unset pixel, while the other
            // depths give 0.
            return i1 && i1->GetPixel(x, y) ? 0xFF000000u : 0xFFFFFFFFu;
        default:
            return 0;
    }
}

}  // namespace

// --- Drawing
// --------------------------------------------------------------------------------------

void CBrushEngine::ScriptFillRect(int x, int y, int w, int h, uint32_t colour, int alpha) {
    RouteShape(*this, TRectShape{x, y, w, h}, TShapeInk{colour, alpha & 0xFF});
}

void CBrushEngine::ScriptFillPolygon(const std::vector<TPoint2>& points, uint32_t colour,
                                     int alpha) {
    // The antialias setting is taken at the moment of drawing, so changing it later does not
    // affect shapes already filled.
    RouteShape(*this, TPolygonShape{points, scriptState.antialias},
               TShapeInk{colour, alpha & 0xFF});
}

void CBrushEngine::ScriptFillPolygons(const std::vector<std::vector<TPoint2>>& lines,
                                      uint32_t colour, int alpha) {
    RouteShape(*this, TPolylinesShape{lines, scriptState.antialias},
               TShapeInk{colour, alpha & 0xFF});
}

// Does not go through RouteShape: the dab renderers take the selection as a mask in the target, so
// a scratch image is needed just for erasing on 8 bit layers.
void CBrushEngine::ScriptDrawDab(double x, double y, double r, uint32_t colour, int alpha) {
    const TShapeInk ink{colour, alpha & 0xFF};
    const TCircle layerCircle{x, y, r};
    // The same circle in document coordinates, for the density and colour work images.
    const TCircle docCircle{x + originX, y + originY, r};
    const int mode = scriptState.drawMode;
    const bool drawing = mode == kModeColour || mode == kModeDensity || mode == kModeLayer;
    TBrushTargets& t = targets;
    CImageTile8* sel = t.selection;
    // Each mask belongs to the circle of the same coordinates: layer positions need the origin
    // added to reach the selection, document positions do not. Mixing the pairs would shift the
    // selection.
    const TDabTarget layerMask{sel, originX, originY, nullptr};
    const TDabTarget docMask{sel, 0, 0, nullptr};
    const int supersample = r < 5 ? 5 : 4;
    const bool aa = scriptState.antialias;

    // Written as a negated comparison so that a NaN radius is caught too; r <= 0.0 would let it
    // through.
    if (!drawing || !(r > 0.0)) {
        // Nothing to draw; the area is still marked below.
    } else if (targetDepth == kTarget1 && t.layer1) {
        const int bit = erase ? 0 : ink.Bit1();
        if (sel) {
            TDabStyle8 style;
            style.colour = uint8_t(bit);
            style.opacity = 255;
            style.antiAlias = aa;
            style.supersample = supersample;
            RenderDab1(style, *t.layer1, layerCircle, layerMask);
        } else {
            // Used without a selection; this call takes neither mask nor style, so the antialias
            // setting has no influence on it.
            FillCircle1(bit, *t.layer1, x, y, r);
        }
    } else if (mode == kModeDensity &&
               (targetDepth == kTarget64 || targetDepth == kTarget32 || targetDepth == kTarget8)) {
        // Tested inside the branch, so that a missing density image ends the drawing here and does
        // not fall through to the colour branches.
        if (t.density8) {
            TDabStyle8 style;
            style.colour = 255;
            style.opacity = uint8_t(ink.alpha);
            style.antiAlias = aa;
            style.supersample = supersample;
            RenderDab8(style, *t.density8, docCircle, docMask);
        }
    } else if (targetDepth == kTarget64 && t.layer64) {
        TDabStyle64 style;
        style.colour = ink.Colour64();
        // Widened as in RouteShape; alpha 255 gives the full 65535.
        style.opacity = uint16_t(ink.alpha * 257);
        style.antiAlias = aa;
        style.supersample = supersample;
        if (mode == kModeLayer)
            RenderDab64(style, *t.layer64, layerCircle, layerMask);
        else if (t.setColour[0])
            RenderDab64(style, *t.setColour[0], docCircle, docMask);
    } else if (targetDepth == kTarget32 && t.layer32) {
        TDabStyle32 style;
        style.colour = ink.colour;
        style.opacity = uint8_t(ink.alpha);
        style.antiAlias = aa;
        style.supersample = supersample;
        if (mode == kModeLayer)
            RenderDab32(style, *t.layer32, layerCircle, layerMask);
        else if (t.colour32)
            RenderDab32(style, *t.colour32, docCircle, docMask);
    } else if (targetDepth == kTarget8 && t.layer8) {
        TDabStyle8 style;
        style.antiAlias = aa;
        style.supersample = supersample;
        if (!erase) {
            style.colour = ink.Ink8();
            style.opacity = uint8_t(ink.alpha);
            RenderDab8(style, *t.layer8, layerCircle, layerMask);
        } else if (CImageTile8* scratch =
                       EnsureScratch(scriptState.scratch8, t.layer8->width, t.layer8->height)) {
            // The dab is drawn as a mask into the scratch image and then subtracted from the
            // layer. Alpha and selection are already in the mask, so the subtraction runs at full
            // opacity; RouteShape applies the alpha in the last step instead.
            style.colour = 255;
            style.opacity = uint8_t(ink.alpha);
            if (RenderDab8(style, *scratch, layerCircle, layerMask)) {
                const TRect area = TRect::Intersect(CircleBounds(layerCircle),
                                                    ImageRect(scratch->width, scratch->height));
                if (area.w > 0 && area.h > 0) {
                    TPaintContext8 put;
                    put.op = kOpSubKeepAlpha;
                    put.colour = 255;
                    put.opacity = 255;
                    neet::Composite(put, *t.layer8, area.x, area.y, *scratch, area.x, area.y,
                                    area.w, area.h);
                    ClearScratch(*scratch, area);
                }
            }
        }
    }
    // The box leaves one pixel of margin around the circle. For x = 10.5 and r = 3 it starts at 6
    // and is 8 wide, covering 6 to 13, while the circle spans 7.5 to 13.5. Huge values saturate.
    MarkScriptDirty(
        TRect(TruncSat(x - r - 1), TruncSat(y - r - 1), TruncSat(2 * r + 2), TruncSat(2 * r + 2)));
}

void CBrushEngine::ScriptSetPixel(int x, int y, int r, int g, int b, int a) {
    const uint32_t colour =
        0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
    int alpha = a & 0xFF;
    const int lum = GetLuminance32(colour);
    // The document position, used for the selection and the work images; x and y themselves
    // address the layer.
    const int dx = AddSat(x, originX), dy = AddSat(y, originY);
    const TBrushTargets& t = targets;
    const int mode = scriptState.drawMode;
    const bool drawing = mode == kModeColour || mode == kModeDensity || mode == kModeLayer;
    const int s = t.selection ? t.selection->GetPixel(dx, dy) : 255;
    if (t.selection) {
        // Multiplies alpha by the selection and divides by 255 with shifts. For s = 128 and alpha
        // = 255, p is 32641, p >> 8 is 127, and 32768 >> 8 gives 128. Full selection leaves alpha
        // unchanged.
        const int p = s * alpha + 1;
        alpha = (p + (p >> 8)) >> 8;
    }

    if (!drawing) {
    } else if (targetDepth == kTarget1 && t.layer1) {
        // Stands before the alpha test, so alpha has no influence on 1 bit layers. A partly
        // selected pixel is written from 128 upwards.
        if (!t.selection || s >= 128) t.layer1->SetPixel(x, y, lum < 128 && !erase ? 1 : 0);
    } else if (alpha <= 0) {
    } else if (mode == kModeDensity &&
               (targetDepth == kTarget64 || targetDepth == kTarget32 || targetDepth == kTarget8)) {
        // The same keep-the-larger rule as for shapes, applied to one pixel.
        if (t.density8 && alpha > t.density8->GetPixel(dx, dy))
            t.density8->SetPixel(dx, dy, uint8_t(alpha));
    } else if (targetDepth == kTarget64 && t.layer64) {
        if (mode == kModeLayer)
            t.layer64->BlendPixel(x, y, ToPixel64(colour), alpha * 257);
        else if (t.setColour[0])
            t.setColour[0]->BlendPixel(dx, dy, ToPixel64(colour), alpha * 257);
    } else if (targetDepth == kTarget32 && t.layer32) {
        if (mode == kModeLayer)
            t.layer32->PaintPixel(x, y, colour, alpha);
        else if (t.colour32)
            t.colour32->PaintPixel(dx, dy, colour, alpha);
    } else if (targetDepth == kTarget8 && t.layer8) {
        // Erasing clears the pixel completely for any alpha above 0; an alpha of 0 was already
        // caught above.
        if (erase)
            t.layer8->SetPixel(x, y, 0);
        else
            t.layer8->BlendPixel(x, y, uint8_t(255 - lum), alpha);
    }
    // Marks the pixel in layer coordinates even if nothing was written.
    MarkScriptPixel(x, y);
}

void CBrushEngine::ScriptReset() {
    TBrushTargets& t = targets;
    // The images belong to the engine and are shared by its script copies. If every copy restored
    // them, one copy's reset could wipe what another had drawn, so just copy 0 does it.
    if (currentCopy == 0) {
        // A layer without a backup is left as it is.
        if (t.layer64 && t.backup64) t.layer64->CopyFrom(*t.backup64);
        if (t.layer32 && t.backup32) t.layer32->CopyFrom(*t.backup32);
        if (t.layer8 && t.backup8) t.layer8->CopyFrom(*t.backup8);
        if (t.layer1 && t.backup1) t.layer1->CopyFrom(*t.backup1);
        if (t.setColour[0]) t.setColour[0]->ClearToDefault();
        if (t.colour32) t.colour32->ClearToDefault();
        if (t.setDensity[0]) t.setDensity[0]->ClearToDefault();
        if (t.density8) t.density8->ClearToDefault();
    }
    // Each copy forgets its own marked area. The range test covers an index that matches no script
    // instance.
    if (currentCopy >= 0 && currentCopy < int64_t(scripts.size())) {
        CScriptInstance& instance = scripts[size_t(currentCopy)];
        instance.dirtyRect.Clear();
        instance.dirtyGrid.Reset();
    }
}

// --- Reading
// --------------------------------------------------------------------------------------

uint32_t CBrushEngine::ScriptGetPixel(int x, int y) const {
    const TBrushTargets& t = targets;
    // Reads the layer image in layer coordinates. What was drawn into the colour or density work
    // image does not show up here.
    return ReadPixel(targetDepth, t.layer64, t.layer32, t.layer8, t.layer1, x, y);
}

int CBrushEngine::ScriptGetAlpha(int x, int y) const {
    const TBrushTargets& t = targets;
    // Needed besides ScriptGetPixel, which reports 8 and 1 bit pixels as opaque. Here an 8 bit
    // layer answers with its stored ink amount and a 1 bit layer with 0 or 255.
    switch (targetDepth) {
        case kTarget64:
            return t.layer64 ? int(t.layer64->GetPixel(x, y) >> 56) : 0;
        case kTarget32:
            return t.layer32 ? int(t.layer32->GetPixel(x, y) >> 24) : 0;
        case kTarget8:
            return t.layer8 ? t.layer8->GetPixel(x, y) : 0;
        case kTarget1:
            return t.layer1 && t.layer1->GetPixel(x, y) ? 255 : 0;
        default:
            return 0;
    }
}

uint32_t CBrushEngine::ScriptGetLayerPixel(int x, int y, int n) const {
    int dx = 0, dy = 0;
    const CMangaLayer* layer = LayerFromCurrent(targets.document, n, dx, dy);
    if (!layer) return 0;
    const int lx = AddSat(x, dx), ly = AddSat(y, dy);
    // The layer's own kind decides how it is read, since it may have another depth than the
    // engine's target.
    switch (layer->GetKind()) {
        case kLayer64bpp:
            return ReadPixel(kTarget64, &layer->GetImage64(), nullptr, nullptr, nullptr, lx, ly);
        case kLayer32bpp:
            return ReadPixel(kTarget32, nullptr, &layer->GetImage32(), nullptr, nullptr, lx, ly);
        case kLayer8bpp:
            return ReadPixel(kTarget8, nullptr, nullptr, &layer->GetImage8(), nullptr, lx, ly);
        case kLayer1bpp:
            return ReadPixel(kTarget1, nullptr, nullptr, nullptr, &layer->GetImage1(), lx, ly);
        default:
            return 0;
    }
}

uint32_t CBrushEngine::ScriptCircleAverage(double x, double y, double r) const {
    const TBrushTargets& t = targets;
    const int cx = TruncSat(x), cy = TruncSat(y), cr = TruncSat(r);
    switch (targetDepth) {
        case kTarget64:
            return t.layer64 ? Narrow64(SampleDisc(*t.layer64, cx, cy, cr)) : 0;
        case kTarget32:
            return t.layer32 ? SampleDisc(*t.layer32, cx, cy, cr) : 0;
        case kTarget8:
            // The average ink goes into the alpha byte with black as the colour, unlike the opaque
            // grey that ReadPixel gives for the same depth.
            return t.layer8 ? uint32_t(SampleDisc(*t.layer8, cx, cy, cr)) << 24 : 0;
        default:
            return 0;
    }
}

void CBrushEngine::ScriptCircleAverageF(double x, double y, double r, double& red, double& green,
                                        double& blue, double& alpha) const {
    // Set first, so the outputs are defined for a 1 bit target or a missing image too.
    red = green = blue = alpha = 0.0;
    const TBrushTargets& t = targets;
    const int cx = TruncSat(x), cy = TruncSat(y), cr = TruncSat(r);
    if (targetDepth == kTarget64 && t.layer64) {
        const uint64_t p = SampleDisc(*t.layer64, cx, cy, cr);
        // Uses all 16 bits: 0x8000 gives 0.50001, where the byte kept by Narrow64 would give 128 /
        // 255 = 0.50196.
        red = double((p >> 32) & 0xFFFF) / 65535.0;
        green = double((p >> 16) & 0xFFFF) / 65535.0;
        blue = double(p & 0xFFFF) / 65535.0;
        alpha = double(p >> 48) / 65535.0;
    } else if (targetDepth == kTarget32 && t.layer32) {
        const uint32_t p = SampleDisc(*t.layer32, cx, cy, cr);
        red = double((p >> 16) & 0xFF) / 255.0;
        green = double((p >> 8) & 0xFF) / 255.0;
        blue = double(p & 0xFF) / 255.0;
        alpha = double(p >> 24) / 255.0;
    } else if (targetDepth == kTarget8 && t.layer8) {
        // An 8 bit layer has ink but no colour, so red, green and blue stay 0.
        alpha = double(SampleDisc(*t.layer8, cx, cy, cr)) / 255.0;
    }
}

}  // namespace neet
