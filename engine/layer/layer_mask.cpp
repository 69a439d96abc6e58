// The layer mask record and the layer's mask operations: adding, removing, the edit target that
// picks pixels or mask, and baking the mask into the pixels.
#include "engine/layer/layer_mask.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "engine/layer/derived/layer_derived.h"
#include "engine/layer/geometry/tile_relayout_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"

namespace neet {

CMangaLayerMask::CMangaLayerMask() {
    levels.AttachBase(&image);
}

CMangaLayerMask::~CMangaLayerMask() = default;

bool CMangaLayerMask::CopyFrom(const CMangaLayerMask& other) {
    if (&other == this) return true;
    bool ok = image.CopyFrom(other.image);
    levels.AttachBase(&image);
    ok = levels.RebuildFull() && ok;
    levels.OptimizeRect(TRect(image.width, image.height));
    UpdatePreview(&preview);
    enabled = other.enabled;
    ofsx = other.ofsx;
    ofsy = other.ofsy;
    return ok;
}

void CMangaLayerMask::Reset() {
    image.ClearToDefault();
    levels.ClearLevels();
    // The panel shows the preview, so it must not keep the content just cleared.
    UpdatePreview(&preview);
}

void CMangaLayerMask::OnUpdate() {
    levels.RebuildFull();
    levels.OptimizeRect(TRect(image.width, image.height));
    UpdatePreview(&preview);
}

void CMangaLayerMask::UpdateRect(int x, int y, int w, int h) {
    const TRect r(x, y, w, h);
    levels.RebuildRect(r);
    levels.OptimizeRect(r);
    UpdatePreview(&preview);
}

bool CMangaLayerMask::ExpandCanvas(int top, int bottom, int left, int right) {
    if (top == 0 && bottom == 0 && left == 0 && right == 0) return true;
    if (!ExpandImage(image, top, bottom, left, right)) return false;
    ResizeMipChain();
    OnUpdate();
    return true;
}

bool CMangaLayerMask::ResizeMipChain() {
    levels.AttachBase(&image);
    return levels.ResizeLevels();
}

void CMangaLayerMask::UpdatePreview(CImage16* target) {
    DrawMaskPreview(*this, target);
}

// --- Mask operations of the layer --------------------------------------------------------------

bool CMangaLayer::IsMaskEnabled() const {
    return mask && mask->enabled;
}

void CMangaLayer::SetEditTarget(int32_t t) {
    prop.editTarget = (IsMaskEnabled() && t == 1) ? 1 : 0;
}

bool CMangaLayer::IsRasterTarget() const {
    if (mask && prop.editTarget == 1) return true;
    return IsBitmapKind(prop.kind);
}

bool CMangaLayer::IsVectorTarget() const {
    if (mask && prop.editTarget == 1) return false;
    return prop.kind == kLayerVector;
}

void CMangaLayer::GetTargets(bool& pixels, bool& maskTarget) const {
    if (!mask) {
        pixels = true;
        maskTarget = false;
        return;
    }
    if (prop.maskLink) {
        pixels = maskTarget = true;
        return;
    }
    pixels = prop.editTarget == 0;
    maskTarget = prop.editTarget == 1;
}

int CMangaLayer::GetTargetWidth() const {
    return IsMaskActive() ? mask->image.width : GetWidth();
}

int CMangaLayer::GetTargetHeight() const {
    return IsMaskActive() ? mask->image.height : GetHeight();
}

int CMangaLayer::GetTargetOffsetX() const {
    return IsMaskActive() ? mask->ofsx : prop.ofsx;
}

int CMangaLayer::GetTargetOffsetY() const {
    return IsMaskActive() ? mask->ofsy : prop.ofsy;
}

CMangaLayerMask* CMangaLayer::AddMask(int width, int height, int32_t target) {
    // Sizes past the tiled images' limit are refused before anything changes.
    if (width < 1 || height < 1 || width > CImageTile16::kMaxSide ||
        height > CImageTile16::kMaxSide)
        return nullptr;
    if (mask) {
        prop.editTarget = (mask->enabled && target == 1) ? 1 : 0;
        if (mask->image.width != width || mask->image.height != height) {
            if (!mask->image.Resize(width, height)) return nullptr;
            mask->ResizeMipChain();
        }
        mask->UpdatePreview(&mask->preview);
        return mask;
    }
    std::unique_ptr<CMangaLayerMask> made(new (std::nothrow) CMangaLayerMask);
    if (!made) return nullptr;
    made->engine = engine;
    made->owner = this;
    if (!made->image.Resize(width, height) || !made->ResizeMipChain()) return nullptr;
    made->UpdatePreview(&made->preview);
    mask = made.release();
    prop.editTarget = (mask->enabled && target == 1) ? 1 : 0;
    return mask;
}

CMangaLayerMask* CMangaLayer::AddMask(int32_t target) {
    return AddMask(DocWidth(), DocHeight(), target);
}

bool CMangaLayer::RemoveMask() {
    if (!mask) return false;
    delete mask;
    mask = nullptr;
    prop.editTarget = 0;
    return true;
}

bool CMangaLayer::MoveMask(int dx, int dy) {
    if (!mask) return false;
    if (!RelayoutImage(mask->image, mask->ofsx, mask->ofsy, dx, dy, DocWidth(), DocHeight()))
        return false;
    mask->ResizeMipChain();
    mask->OnUpdate();
    return true;
}

namespace {

TPaintContext1 ReplaceContext(TPaintContext1& ctx) {
    InitPaintContext8From1(ctx, kOpReplace);
    return ctx;
}
TPaintContext8 ReplaceContext(TPaintContext8& ctx) {
    InitPaintContext8(ctx, kOpReplace);
    return ctx;
}
TPaintContext16 ReplaceContext(TPaintContext16& ctx) {
    InitPaintContext16(ctx);
    ctx.op = kOpReplace;
    return ctx;
}
TPaintContext32 ReplaceContext(TPaintContext32& ctx) {
    InitPaintContext32(ctx, kOpReplace);
    return ctx;
}
TPaintContext64 ReplaceContext(TPaintContext64& ctx) {
    InitPaintContext64(ctx);
    ctx.op = kOpReplace;
    return ctx;
}

// Lowers the image's coverage (alpha for colour depths, bits from half coverage on) by the mask,
// whose pixel (mx, my) covers image pixel (mx + dx, my + dy): the image is copied through the
// mask onto itself with the compositor's own mask rule, so the baked pixels are the ones the
// layer showed. Only the part the mask's content reaches is touched. False when a tile could
// not be had (the image keeps its pixels where the copy could not be made).
template <class Img>
bool BakeMask(Img& image, const CImageTile16& maskImage, int64_t dx, int64_t dy) {
    const TRect content = maskImage.GetTileBounds();
    if (content.w <= 0 || content.h <= 0 || image.width <= 0 || image.height <= 0) return true;
    const int64_t x0 = std::max<int64_t>(content.x + dx, 0);
    const int64_t y0 = std::max<int64_t>(content.y + dy, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(content.x) + content.w + dx, image.width);
    const int64_t y1 = std::min<int64_t>(int64_t(content.y) + content.h + dy, image.height);
    if (x0 >= x1 || y0 >= y1) return true;
    const TRect r(int(x0), int(y0), int(x1 - x0), int(y1 - y0));

    Img copy;
    if (!copy.Resize(image.width, image.height)) return false;
    if (!copy.CopyRect(image, &r)) return false;
    typename Img::Context ctx;
    ReplaceContext(ctx);
    const TCompositeMaskList masks{TCompositeMask{&maskImage, int32_t(-dx), int32_t(-dy)}};
    const bool ok = Composite(ctx, image, r.x, r.y, copy, r.x, r.y, r.w, r.h, &masks);
    image.OptimizeRect(r);
    return ok;
}

}  // namespace

bool CMangaLayer::ApplyMask() {
    if (!mask || prop.kind == kLayerVector) return false;
    // Offsets from files may lie far apart; the difference is taken in 64 bits and a mask that
    // lands beyond the int range of the image simply misses it.
    const int64_t dx = int64_t(mask->ofsx) - prop.ofsx;
    const int64_t dy = int64_t(mask->ofsy) - prop.ofsy;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) {
        RemoveMask();
        return true;
    }
    const CImageTile16& m = mask->image;
    TLayerImages& im = *images;
    bool ok = true;
    switch (prop.kind) {
        case kLayer64bpp:
            ok = BakeMask(im.image64, m, dx, dy);
            break;
        case kLayer32bpp:
            ok = BakeMask(im.image32, m, dx, dy);
            break;
        case kLayer8bpp:
            ok = BakeMask(im.image8, m, dx, dy);
            break;
        case kLayer1bpp:
            ok = BakeMask(im.image1, m, dx, dy);
            break;
        // Removing the mask alone would show the pixels it hid.
        case kLayer16bpp:
            ok = BakeMask(im.image16, m, dx, dy);
            break;
        default:
            break;
    }
    // A bake that could not finish keeps the mask, so nothing hidden comes back.
    if (!ok) return false;
    RemoveMask();
    return true;
}

}  // namespace neet
