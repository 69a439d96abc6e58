// The material list of a layer: adding, copying, moving and scaling items, and rendering them
// into the layer's material image (bitmaps composited or mapped from a mip level, frames filled
// as even-odd bands).
#include "engine/material/layer_overlay.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/outline.h"
#include "image/plain/image_ops.h"
#include "image/raster/polygon.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/flip_turn.h"
#include "image/transform/quad.h"

namespace neet {

namespace {

// Keeps a layer's placed bitmaps and panel frames in one ordered list and draws them, first to
// last, into a tiled image with a mip chain. Moving, scaling and turning change the items first,
// then the size, then call Rasterize, which clears the image, draws the list and rebuilds the
// levels. Each bitmap item also has its own chain, read when it is drawn reduced, so a change to
// its pixels must be followed by a rebuild of that chain. While the list is empty the image is 0 x
// 0 and just width and height are remembered.
constexpr int kMaxOverlaySide = 32760;

// Rounds halves away from zero and keeps the result within 1 to kMaxOverlaySide: 101 at 0.5 gives
// 50.5 and so 51. The negated test also sends NaN to 1.
int ScaledSide(int side, double s) {
    const double v = std::round(side * s);
    if (!(v >= 1.0)) return 1;
    return v > kMaxOverlaySide ? kMaxOverlaySide : static_cast<int>(v);
}

bool CopyBitmap(CMaterialObject& item, const CImageTile<CImage32, 128>& source) {
    // An empty source counts as copied whatever CopyFrom returns. The levels are sized after the
    // copy because they follow the bitmap's size.
    const bool ok = item.bitmap.CopyFrom(source) || source.width <= 0 || source.height <= 0;
    item.mip.ResizeLevels();
    item.mip.RebuildFull();
    return ok;
}

}  // namespace

// Halves bound and g together until s lies above bound. For 0.3 the first bound, 0.25, is already
// below it, giving level 1 and g 0.5; exactly 0.25 is not above that bound and goes on to level 2
// with g 0.25.
int ChooseMaterialLevel(double s, double& g) {
    g = 1.0;
    if (!(s > 0.0) || !std::isfinite(s)) return -1;
    if (s > 0.5) return 0;
    double bound = 0.25;  // 0.5^(i + 1)
    g = 0.5;
    for (int i = 1; i < kMipLevelCount; ++i, bound *= 0.5, g *= 0.5)
        if (s > bound) return i;
    return kMipLevelCount;
}

// The chain is pointed at the image without sizing its levels: every layer has an overlay, and
// the levels are sized only once there is something to draw.
CMangaLayerOverlay::CMangaLayerOverlay() {
    // The pointer stays good for the overlay's lifetime because image is a member and the class
    // cannot be copied.
    mip.base = &image;
}

CMangaLayerOverlay::~CMangaLayerOverlay() = default;

// The capacity is checked before the list is touched, so a refused item changes nothing. Callers
// fill in kind and geometry afterwards.
CMaterialObject* CMangaLayerOverlay::NewItem(int index) {
    if (items.GetCount() >= kPtrListCapacity) return nullptr;
    return index == -1 ? items.Append(nullptr) : items.Insert(index);
}

bool CMangaLayerOverlay::InsertFrame(int index, const CMaterialItem& item, bool rectangle,
                                     bool rasterize) {
    CMaterialObject* added = NewItem(index);
    if (!added) return false;
    added->kind = rectangle ? kMaterialFrameRect : kMaterialFramePoly;
    added->geometry = item;
    return rasterize ? Rasterize() : true;
}

bool CMangaLayerOverlay::AddFrame(const CMaterialItem& item, bool rectangle, bool rasterize) {
    return InsertFrame(-1, item, rectangle, rasterize);
}

bool CMangaLayerOverlay::InsertBitmap(int index, const CImage32& picture, const CMaterialItem& item,
                                      bool rasterize) {
    CMaterialObject* added = NewItem(index);
    if (!added) return false;
    added->kind = kMaterialBitmap;
    // A failed picture copy does not take the item out again: it stays in the list with its
    // geometry, and the failure shows in the result alone.
    const bool ok = added->SetBitmap(picture);
    added->geometry = item;
    return (rasterize ? Rasterize() : true) && ok;
}

bool CMangaLayerOverlay::AddBitmap(const CImage32& picture, const CMaterialItem& item,
                                   bool rasterize) {
    return InsertBitmap(-1, picture, item, rasterize);
}

bool CMangaLayerOverlay::InsertBitmapFromTiled(int index, const CImageTile<CImage32, 128>& source,
                                               const CMaterialItem& item, bool rasterize) {
    CMaterialObject* added = NewItem(index);
    if (!added) return false;
    added->kind = kMaterialBitmap;
    const bool ok = CopyBitmap(*added, source);
    added->geometry = item;
    // Rasterize comes before ok in the && so that the image is redrawn even when the bitmap copy
    // failed.
    return (rasterize ? Rasterize() : true) && ok;
}

bool CMangaLayerOverlay::AddBitmapFromTiled(const CImageTile<CImage32, 128>& source,
                                            const CMaterialItem& item, bool rasterize) {
    return InsertBitmapFromTiled(-1, source, item, rasterize);
}

void CMangaLayerOverlay::Clear() {
    items.Clear();
    Rasterize();
}

bool CMangaLayerOverlay::CopyFrom(const CMangaLayerOverlay& other) {
    // Without this test, clearing the list would empty the source as well.
    if (&other == this) return true;
    items.Clear();
    bool ok = true;
    for (int i = 0; i < other.GetCount(); ++i) {
        const CMaterialObject* source = other.GetItem(i);
        if (source->kind == kMaterialBitmap) {
            // The items go in undrawn, and the single Rasterize at the end renders them together
            // at the new size.
            ok = InsertBitmapFromTiled(-1, source->bitmap, source->geometry, false) && ok;
        } else {
            CMaterialObject* added = NewItem(-1);
            if (!added) return false;
            added->kind = source->kind;
            added->geometry = source->geometry;
        }
    }
    Resize(other.width, other.height);
    return Rasterize() && ok;
}

// Flags are matched by index, so lists of different length are left alone.
void CMangaLayerOverlay::CopySelectionFrom(const CMangaLayerOverlay& other) {
    if (other.GetCount() != GetCount() || !HasItems()) return;
    for (int i = 0; i < GetCount(); ++i) items.SetSelected(i, other.items.IsSelected(i));
    items.SetCurrent(other.GetCurrent());
    items.FixSelection();
}

void CMangaLayerOverlay::Resize(int w, int h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    // Resizing clears the image even when the size stays.
    if (image.width > 0 || image.height > 0 || HasItems()) {
        // SizeImage does nothing when the size already matches, so the image goes through 0 x 0 to
        // make it allocate afresh and drop the old pixels.
        image.Resize(0, 0);
        SizeImage();
    }
}

// The first item added gets the image its real size here, and an emptied list shrinks it to 0 x 0.
// The levels are resized only along with the image.
bool CMangaLayerOverlay::SizeImage() {
    const int w = HasItems() ? width : 0, h = HasItems() ? height : 0;
    if (image.width == w && image.height == h) return true;
    const bool ok = image.Resize(w, h);
    mip.ResizeLevels();
    return ok;
}

// The parameters hide the members of the same names; Resize stores the new size.
void CMangaLayerOverlay::Offset(int dx, int dy, int width, int height) {
    for (int i = 0; i < items.GetCount(); ++i) {
        items.GetItem(i)->geometry.Offset(dx, dy);
    }
    Resize(width, height);
    Rasterize();
}

// Factors that are zero, negative or not finite leave both the items and the size as they were.
void CMangaLayerOverlay::Scale(double sx, double sy) {
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0.0) || !(sy > 0.0)) return;
    for (int i = 0; i < items.GetCount(); ++i) {
        CMaterialItem& g = items.GetItem(i)->geometry;
        g.x *= sx;
        g.mulx *= sx;
        g.x0 *= sx;
        g.x1 *= sx;
        g.y *= sy;
        g.muly *= sy;
        g.y0 *= sy;
        g.y1 *= sy;
        for (TPoint2& p : g.points) {
            p.x *= sx;
            p.y *= sy;
        }
    }
    Resize(ScaledSide(width, sx), ScaledSide(height, sy));
    Rasterize();
}

// canvasW and canvasH are the sides before the turn. In a 100 x 50 canvas the point (10, 20) goes
// to (30, 10) clockwise and to (20, 90) counter-clockwise, both within the new 50 x 100.
void CMangaLayerOverlay::Turn(int turn, int canvasW, int canvasH) {
    if (turn < kTurnClockwise || turn > kTurnHalf) return;
    const double w = canvasW, h = canvasH;
    auto map = [&](double& x, double& y) {
        // x and y are references, so the old values are saved before either is overwritten.
        const double px = x, py = y;
        switch (turn) {
            case kTurnClockwise:
                x = h - py, y = px;
                break;
            case kTurnCounterClockwise:
                x = py, y = w - px;
                break;
            case kTurnFlipHorizontal:
                x = w - px;
                break;
            case kTurnFlipVertical:
                y = h - py;
                break;
            default:
                x = w - px, y = h - py;
                break;
        }
    };
    for (int i = 0; i < items.GetCount(); ++i) {
        CMaterialObject* item = items.GetItem(i);
        CMaterialItem& g = item->geometry;
        map(g.x, g.y);
        map(g.x0, g.y0);
        map(g.x1, g.y1);
        for (TPoint2& p : g.points) map(p.x, p.y);
        // Turning can reverse the corners: flipped in a width of 100, x0 10 and x1 30 become 90
        // and 70.
        if (item->kind == kMaterialFrameRect) item->Normalize();
        if (item->kind != kMaterialBitmap) continue;
        // Quarter and half turns go into the angle alone, leaving the bitmap's pixels and levels
        // untouched.
        if (turn == kTurnClockwise) g.rot += M_PI / 2;
        if (turn == kTurnCounterClockwise) g.rot -= M_PI / 2;
        if (turn == kTurnHalf) g.rot += M_PI;
        if (turn == kTurnFlipHorizontal || turn == kTurnFlipVertical) {
            // A mirrored picture turned the other way.
            TurnTiled(item->bitmap, turn);
            // The levels still hold the unmirrored picture; a flip keeps the sides, so they need
            // no resizing.
            item->mip.RebuildFull();
            g.rot = -g.rot;
        }
    }
    const bool quarter = turn == kTurnClockwise || turn == kTurnCounterClockwise;
    Resize(quarter ? canvasH : canvasW, quarter ? canvasW : canvasH);
    Rasterize();
}

void CMangaLayerOverlay::ToGray() {
    for (int i = 0; i < items.GetCount(); ++i) {
        CMaterialObject* item = items.GetItem(i);
        if (item->kind != kMaterialBitmap) continue;
        CImageTile<CImage32, 128>& b = item->bitmap;
        for (int r = 0; r < b.rows; ++r)
            for (int c = 0; c < b.columns; ++c)
                if (CImage32* tile = b.GetTile(c, r)) BitOp(*tile, 7, 0);
        // Reduced drawing reads these levels instead of the bitmap, and would still show colour
        // without the rebuild.
        item->mip.RebuildFull();
    }
}

bool CMangaLayerOverlay::HasFrames() const {
    for (int i = 0; i < items.GetCount(); ++i)
        if (items.GetItem(i)->kind != kMaterialBitmap) return true;
    return false;
}

int64_t CMangaLayerOverlay::GetMemorySize() const {
    int64_t bytes = 0;
    for (int i = 0; i < items.GetCount(); ++i) bytes += items.GetItem(i)->GetMemorySize();
    return bytes;
}

// Draws one bitmap centred on its position, skipping it when a scale is not positive and finite or
// the angle is not finite.
void CMangaLayerOverlay::RasterizeBitmap(const CMaterialObject& item) {
    const CMaterialItem& g = item.geometry;
    const int w = item.bitmap.width, h = item.bitmap.height;
    if (w <= 0 || h <= 0 || !(g.mulx > 0.0) || !(g.muly > 0.0) || !std::isfinite(g.mulx) ||
        !std::isfinite(g.muly) || !std::isfinite(g.rot))
        return;
    const double limit = kMaterialCoordLimit;
    // A coordinate that is not finite becomes 0 and the rest are clamped before the cast, since
    // converting an out-of-range double to int is undefined.
    const int ix =
        static_cast<int>(std::floor(std::clamp(std::isfinite(g.x) ? g.x : 0.0, -limit, limit)));
    const int iy =
        static_cast<int>(std::floor(std::clamp(std::isfinite(g.y) ? g.y : 0.0, -limit, limit)));
    // At full size and no angle the pixels are composited directly, without resampling. A bitmap
    // 101 wide at x 200 starts at 150, as w / 2 drops the half.
    if (g.mulx == 1.0 && g.muly == 1.0 && g.rot == 0.0) {
        TPaintContext32 ctx;
        InitPaintContext32(ctx, kOpNormal);
        ctx.opacity = 255;
        Composite(ctx, image, ix - w / 2, iy - h / 2, item.bitmap, 0, 0, w, h);
        return;
    }
    double factor = 1.0;
    // The level follows the mean of the two scales, and factor is then divided out of each. Scales
    // 0.2 and 0.6 average 0.4, which picks level 1 and draws it at 0.4 and 1.2.
    const int level = ChooseMaterialLevel((g.mulx + g.muly) / 2, factor);
    const CImageTile<CImage32, 128>* source = level == 0 ? &item.bitmap : item.mip.GetLevel(level);
    if (!source || source->width <= 0 || source->height <= 0) return;
    CQuadPlotter plotter;
    plotter.quality = 1;
    plotter.colour = 0xff000000u;
    plotter.opacity = 255;
    plotter.RenderRotated32(image, *source, ix, iy, g.rot, g.mulx / factor, g.muly / factor, false,
                            false, nullptr);
}

void CMangaLayerOverlay::RasterizeFrame(const std::vector<TPoint2>& outline,
                                        const CMaterialItem& g) {
    // Fewer than three points enclose no area.
    if (outline.size() < 3) return;
    std::vector<std::vector<TPoint2>> rings;
    CPolygon::MakeOffsetOutline(rings, outline, std::max(0, g.frameWidth), true);
    // A band wider than the panel covers it whole instead of turning inside out.
    DropInvertedInnerRing(rings);
    CPolygonFiller filler(false);
    // Both rings are filled in one call so that even-odd filling leaves the panel's inside
    // unpainted. The colour's own alpha is replaced by full opacity.
    filler.FillPolygonsTiled2(&image, rings, g.colour | 0xff000000u, 255);
}

bool CMangaLayerOverlay::Rasterize() {
    SizeImage();
    // SizeImage leaves the pixels alone when the size is unchanged, so the previous render has to
    // be cleared here.
    image.ClearToDefault();
    for (int i = 0; i < items.GetCount(); ++i) {
        const CMaterialObject* item = items.GetItem(i);
        if (item->kind == kMaterialBitmap)
            RasterizeBitmap(*item);
        else if (item->kind == kMaterialFrameRect || item->kind == kMaterialFramePoly)
            RasterizeFrame(item->GetOutline(), item->geometry);
    }
    // With no items or no size there is nothing to reduce, which counts as success.
    if (image.width <= 0 || image.height <= 0) {
        mip.ClearLevels();
        return true;
    }
    return mip.RebuildFull();
}

// Reads each item's full bitmap at quality 0 and writes straight into the chosen level, so frames
// are missing there until the level is made from the full image again.
void CMangaLayerOverlay::RenderLevel(double scale) {
    double g = 1.0;
    const int level = ChooseMaterialLevel(scale, g);
    if (level < 0) return;
    CImageTile<CImage32, 128>* target = level == 0 ? &image : mip.GetLevel(level);
    if (!target) return;
    target->ClearToDefault();
    CQuadPlotter plotter;
    plotter.quality = 0;
    plotter.colour = 0xff000000u;
    plotter.opacity = 255;
    for (int i = 0; i < items.GetCount(); ++i) {
        const CMaterialObject* item = items.GetItem(i);
        const CMaterialItem& m = item->geometry;
        if (item->kind != kMaterialBitmap || !(m.mulx > 0.0) || !(m.muly > 0.0)) continue;
        // Positions shrink with the level: at scale 0.3 g is 0.5, and an item at x 301 is drawn at
        // 150.
        plotter.RenderRotated32(*target, item->bitmap, std::trunc(g * m.x), std::trunc(g * m.y),
                                m.rot, m.mulx * g, m.muly * g, false, false, nullptr);
    }
    if (level < kMipLevelCount) mip.RebuildLevel(level);
}

// Later items are drawn over earlier ones, so the search runs from the end to find the topmost
// first.
int CMangaLayerOverlay::FindMaterialInBox(int px, int py) const {
    for (int i = items.GetCount() - 1; i >= 0; --i)
        if (items.GetItem(i)->HitTest(px, py)) return i;
    return -1;
}

int FindMaterialAt(const CMangaLayerOverlay& overlay, int px, int py, uint32_t& pixel) {
    pixel = 0;
    for (int i = overlay.GetCount() - 1; i >= 0; --i) {
        const uint32_t sample = overlay.GetItem(i)->SamplePixel(px, py);
        // The top byte is alpha, so this accepts an alpha of 1 or more, while 0x00ffffff lets the
        // search go on to the item below.
        if (sample >= 0x01000000u) {
            pixel = sample;
            return i;
        }
    }
    return -1;
}

}  // namespace neet
