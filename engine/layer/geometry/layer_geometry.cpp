// Where a layer stands: the pending move of a drag, committing a move into the image (re-laid out
// so it covers the document and grows left and up in whole tiles), growing the canvas, the
// upkeep after an image size change, and the layer's bounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/document/document.h"
#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/geometry/tile_relayout_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/layer/layer_pen_render.h"

namespace neet {

namespace {

// floor(v + 0.5) kept inside int; a value that is no number reads 0.
int RoundMove(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::floor(v + 0.5);
    if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(r);
}

}  // namespace

// --- Pending move ----------------------------------------------------------------------------

void CMangaLayer::AddMoveOffset(double dx, double dy) {
    prop.moveX += dx;
    prop.moveY += dy;
}

void CMangaLayer::BeginMove() {
    prop.moveStartX = prop.moveX;
    prop.moveStartY = prop.moveY;
}

bool CMangaLayer::HasMoveOffset() const {
    // A NaN compares unequal, so it counts as a pending move.
    return prop.moveX != 0.0 || prop.moveY != 0.0;
}

namespace {

// The axis rule: the component of strictly smaller magnitude is dropped while the lock is on.
double LockedX(const CMangaEngine* e, double x, double y) {
    return (e && e->IsAxisConstrained() && std::fabs(y) > std::fabs(x)) ? 0.0 : x;
}

double LockedY(const CMangaEngine* e, double x, double y) {
    return (e && e->IsAxisConstrained() && std::fabs(x) > std::fabs(y)) ? 0.0 : y;
}

}  // namespace

double CMangaLayer::GetMoveXf() const {
    return LockedX(engine, prop.moveX, prop.moveY);
}
double CMangaLayer::GetMoveYf() const {
    return LockedY(engine, prop.moveX, prop.moveY);
}
double CMangaLayer::GetMoveStartX() const {
    return LockedX(engine, prop.moveStartX, prop.moveStartY);
}
double CMangaLayer::GetMoveStartY() const {
    return LockedY(engine, prop.moveStartX, prop.moveStartY);
}
int CMangaLayer::GetMoveX() const {
    return RoundMove(GetMoveXf());
}
int CMangaLayer::GetMoveY() const {
    return RoundMove(GetMoveYf());
}

// --- Committing a move -----------------------------------------------------------------------

bool CMangaLayer::MoveTarget(int dx, int dy) {
    if (!mask) return MoveImage(dx, dy);
    if (prop.maskLink) {
        if (!MoveImage(dx, dy)) return false;
        if (MoveMask(dx, dy)) return true;
        // The mask could not follow: take the pixels back so the two stay together.
        MoveImage(-dx, -dy);
        return false;
    }
    return prop.editTarget == 1 ? MoveMask(dx, dy) : MoveImage(dx, dy);
}

bool CMangaLayer::MoveImage(int dx, int dy) {
    const int bits = IsBitmapKind(prop.kind) ? LayerKindDepth(prop.kind) : 0;
    switch (prop.kind) {
        case kLayerText:
            text->Offset(dx, dy);
            return true;
        case kLayerPen:
            MovePenStrokes(*this, dx, dy);
            return true;
        case kLayerVector:
        case kLayerFolder:
            // Shapes carry their own positions; their records move with the vector code, which
            // draws them again.
            return true;
        default:
            break;
    }
    if (bits == 0) return false;
    bool ok = false;
    int w = 0, h = 0;
    WithDepth(*images, bits, [&](auto& image, auto&, auto&) {
        ok = RelayoutImage(image, prop.ofsx, prop.ofsy, dx, dy, DocWidth(), DocHeight());
        w = image.width;
        h = image.height;
    });
    if (!ok) return false;
    OnImageResized(w, h);
    MarkChanged();
    return true;
}

bool CMangaLayer::FitToDocument(int width, int height) {
    if (GetWidth() == width && GetHeight() == height && HasNoOffset()) return true;
    return MoveTarget(0, 0);
}

// --- Growing the canvas ----------------------------------------------------------------------

bool CMangaLayer::ExpandCanvas(int top, int bottom, int left, int right) {
    if (top == 0 && bottom == 0 && left == 0 && right == 0) return true;
    if (!IsBitmapKind(prop.kind)) return true;
    bool ok = false;
    WithDepth(*images, LayerKindDepth(prop.kind), [&](auto& image, auto& backup, auto&) {
        if (!ExpandImage(image, top, bottom, left, right)) return;
        ok = true;
        using Img = std::remove_reference_t<decltype(backup)>;
        // The backup grows alike and keeps its pixels: it is held aside while the derived
        // images follow the new size (which sizes backups afresh) and put back after.
        Img grown;
        const bool keep = backup.width > 0 && ExpandImage(backup, top, bottom, left, right) &&
                          backup.width == image.width && backup.height == image.height;
        if (keep) SwapTileImage(grown, backup);
        OnImageResized(image.width, image.height);
        if (keep && backup.width == grown.width && backup.height == grown.height)
            SwapTileImage(backup, grown);
    });
    return ok;
}

// --- After an image size change --------------------------------------------------------------

void CMangaLayer::OnImageResized(int width, int height) {
    if (width >= 1 && height >= 1) {
        layerWidth = width;
        layerHeight = height;
    }
    // Other depths in use keep the layer size, cleared (they hold previews and scratch).
    const int own = LayerKindDepth(prop.kind);
    ForEachDepth(*images, [&](int bits, auto& image, auto&, auto& chain) {
        if (bits == own || image.width <= 0) return;
        if (image.width == layerWidth && image.height == layerHeight) return;
        image.Resize(layerWidth, layerHeight);
        chain.AttachBase(&image);
    });
    ResizeMipChain();
    ResizeBackups();
    overlay->Resize(width, height);
    overlay->Rasterize();
    effect->Resize(width, height);
    RefreshAll(true);
    if (mask) {
        mask->ResizeMipChain();
        mask->OnUpdate();
    }
}

bool CMangaLayer::ResizeMipChain() {
    bool ok = true;
    switch (prop.kind) {
        case kLayer1bpp:
        case kLayer16bpp:
        case kLayer32bpp:
        case kLayer64bpp:
        case kLayerVector:
        case kLayerPen:
            WithDepth(*images, LayerKindDepth(prop.kind),
                      [&](auto& image, auto&, auto& chain) { ok = chain.AttachBase(&image); });
            return ok;
        case kLayer8bpp:
            ok = images->mip8.AttachBase(&images->image8);
            RefreshHalftone();
            return ok;
        default:
            return true;
    }
}

bool CMangaLayer::ResizeBackups() {
    const int w = IsBitmapKind(prop.kind) || prop.kind == kLayerText ? GetWidth() : DocWidth();
    const int h = IsBitmapKind(prop.kind) || prop.kind == kLayerText ? GetHeight() : DocHeight();
    if (w < 1 || h < 1) return false;
    bool ok = true;
    const int own = LayerKindDepth(prop.kind);
    // Only depths in use have backups; unused ones stay without tables.
    ForEachDepth(*images, [&](int bits, auto& image, auto& backup, auto&) {
        if (bits != own && image.width <= 0 && backup.width <= 0) return;
        ok = backup.Resize(w, h) && ok;
    });
    images->backupGrid.Resize(w, h, 128);
    return ok;
}

// --- Bounds ----------------------------------------------------------------------------------

TRect CMangaLayer::GetPixelBounds() const {
    if (!IsBitmapKind(prop.kind) && prop.kind != kLayerPen) return GetTileBounds();
    TRect r;
    WithDepth(*images, LayerKindDepth(prop.kind),
              [&](auto& image, auto&, auto&) { r = image.GetContentBounds(); });
    return r;
}

namespace {

// Offsets read from files may be anything; the sum is kept inside int.
int ClampedSum(int a, int b) {
    const int64_t v = int64_t(a) + b;
    return int(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TRect MovedBy(TRect r, int dx, int dy) {
    if (r.w <= 0 || r.h <= 0) return r;
    r.x = ClampedSum(r.x, dx);
    r.y = ClampedSum(r.y, dy);
    return r;
}

}  // namespace

TRect CMangaLayer::GetTileBoundsInDocument() const {
    const TRect r = GetTileBounds();
    return IsBitmapKind(prop.kind) ? MovedBy(r, prop.ofsx, prop.ofsy) : r;
}

TRect CMangaLayer::GetPixelBoundsInDocument() const {
    const TRect r = GetPixelBounds();
    return IsBitmapKind(prop.kind) ? MovedBy(r, prop.ofsx, prop.ofsy) : r;
}

TRect CMangaLayer::GetContentBoundsCached() {
    ComputeContentBounds();
    return cachedContentBounds;
}

}  // namespace neet
