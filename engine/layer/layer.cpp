// The layer object: construction, sizing of the depths in use, copies, kind-dependent sizes and
// blend operations, change state and the compositor's scratch.
#include "engine/layer/layer.h"

#include <utility>

#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint.h"

namespace neet {

// Ties each mip chain to the address of its base image. SwapWith exchanges whole TLayerImages
// objects, so chain and image stay together.
TLayerImages::TLayerImages() {
    mip64.AttachBase(&image64);
    mip32.AttachBase(&image32);
    mip16.AttachBase(&image16);
    mip8.AttachBase(&image8);
    mip1.AttachBase(&image1);
}

// All parts exist from construction on, and the methods here use them without null checks; the
// mask alone may be missing.
CMangaLayer::CMangaLayer()
    : overlay(new CMangaLayerOverlay),
      effect(new CMangaLayerEffect),
      shapes(new CMangaLayerVector),
      pen(new CMangaLayerPen),
      text(new CTextLayerData),
      images(new TLayerImages) {
    pen->SetOwner(this);
}

CMangaLayer::~CMangaLayer() {
    RemoveMask();
}

// Without a document the size is 1 x 1, which still passes as a valid layer size.
int CMangaLayer::DocWidth() const {
    return engine ? engine->GetWidth() : 1;
}

int CMangaLayer::DocHeight() const {
    return engine ? engine->GetHeight() : 1;
}

// --- Sizing ----------------------------------------------------------------------------------

namespace {

// One limit, that of the 32-bit image, serves all depths, so a layer can gain another depth later
// at the same size.
bool ValidLayerSize(int w, int h) {
    return w >= 1 && h >= 1 && w <= CImageTile32::kMaxSide && h <= CImageTile32::kMaxSide;
}

// Sizes the image, its backup and its mip levels together. Each call stands before the && with ok,
// so a failure does not short-circuit the steps after it and the three are still brought towards
// the same size.
template <class Img, class Mip>
bool SizeOneDepth(Img& image, Img& backup, Mip& chain, int w, int h) {
    bool ok = image.Resize(w, h);
    ok = backup.Resize(w, h) && ok;
    chain.AttachBase(&image);
    return chain.ResizeLevels() && ok;
}

// Calls f(image, backup, mip chain) with the images of one depth (1, 8, 16, 32 or 64 bits) and
// returns what it returns; false for any other number.
template <class F>
bool WithDepthImages(TLayerImages& im, int bits, F&& f) {
    switch (bits) {
        case 1:
            return f(im.image1, im.backup1, im.mip1);
        case 8:
            return f(im.image8, im.backup8, im.mip8);
        case 16:
            return f(im.image16, im.backup16, im.mip16);
        case 32:
            return f(im.image32, im.backup32, im.mip32);
        case 64:
            return f(im.image64, im.backup64, im.mip64);
        default:
            return false;
    }
}

}  // namespace

// A width above 0 is the mark of a depth that has been sized. An unknown number of bits counts as
// not prepared.
bool CMangaLayer::IsDepthPrepared(int bits) const {
    return WithDepthImages(
        *images, bits, [](const auto& image, const auto&, const auto&) { return image.width > 0; });
}

// Sizes a depth on first use, at the size the layer last took. A depth already in use returns
// early, so its pixels are not touched.
bool CMangaLayer::PrepareDepth(int bits) {
    if (IsDepthPrepared(bits)) return true;
    if (!ValidLayerSize(layerWidth, layerHeight)) return false;
    const int w = layerWidth, h = layerHeight;
    return WithDepthImages(*images, bits, [&](auto& image, auto& backup, auto& mip) {
        return SizeOneDepth(image, backup, mip, w, h);
    });
}

// Sizing all five depths would give an empty layer of a 20000 x 20000 canvas about 5 MB of tables
// it never reads; only the kind's depth and depths already in use are sized.
bool CMangaLayer::ResizeInUse(int w, int h, int bits) {
    // Returns false when any depth failed, but goes on with the others and records the new size
    // all the same. A caller that gets false must not assume the layer kept its old size.
    TLayerImages& im = *images;
    bool ok = true;
    // Sizing one depth leaves the others as they are, so each is asked just before its turn.
    const auto size = [&](auto& image, auto& backup, auto& mip) {
        return SizeOneDepth(image, backup, mip, w, h);
    };
    // An 8-bit layer that also has its 32-bit image in use sizes those two and leaves 64, 16 and 1
    // alone. With a bits value that names no depth, only the depths already in use are sized.
    for (int depth : {64, 32, 16, 8, 1})
        if (depth == bits || IsDepthPrepared(depth)) ok = WithDepthImages(im, depth, size) && ok;
    // One grid of 128-pixel cells serves the backups of all depths, so it is sized once, outside
    // the loop.
    im.backupGrid.Resize(w, h, 128);
    layerWidth = w;
    layerHeight = h;
    overlay->Resize(w, h);
    overlay->Rasterize();
    effect->Resize(w, h);
    return ok;
}

// Bad arguments are refused before anything changes. After that the kind is set even when sizing
// failed, so a false result can leave a layer with its document and kind set but incomplete
// images.
bool CMangaLayer::Init(int32_t kind, int width, int height, CMangaEngine* document) {
    if (!IsValidLayerKind(kind) || !ValidLayerSize(width, height)) return false;
    engine = document;
    // The depth comes from the argument, since prop.kind still holds the previous kind at this
    // point.
    const bool ok = ResizeInUse(width, height, LayerKindDepth(kind));
    prop.kind = kind;
    return ok;
}

// False has two meanings: for a size out of range nothing has changed, while after a failed
// allocation the layer already records the new size.
bool CMangaLayer::SetSize(int width, int height) {
    if (!ValidLayerSize(width, height)) return false;
    return ResizeInUse(width, height, LayerKindDepth(prop.kind));
}

// Counts the tiles of the kind's main image only, not backups, mip levels or tables. Kinds not
// listed, text and vector among them, report 0.
uint64_t CMangaLayer::GetImageBytes() const {
    const TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer64bpp:
            // A tile has 128 x 128 = 16384 pixels: 131072 bytes at 8 bytes a pixel, down to 2048
            // at one bit. The count is widened first, because 40000 such tiles already pass 32
            // bits.
            return uint64_t(im.image64.tileCount) * 131072u;
        case kLayer32bpp:
        case kLayerPen:
            return uint64_t(im.image32.tileCount) * 65536u;
        case kLayer16bpp:
            return uint64_t(im.image16.tileCount) * 32768u;
        case kLayer8bpp:
            return uint64_t(im.image8.tileCount) * 16384u;
        case kLayer1bpp:
            return uint64_t(im.image1.tileCount) * 2048u;
        default:
            return 0;
    }
}

namespace {

// The size of the image that sizes the kind (text layers draw into the 32-bit one); false for
// kinds the document sizes.
bool KindImageSize(const TLayerImages& im, int32_t kind, int& w, int& h) {
    // Returns true so that each case can pass its result straight on.
    const auto take = [&](const auto& image) {
        w = image.width;
        h = image.height;
        return true;
    };
    // Pen and vector layers are absent although they draw into the 32-bit image: their size is the
    // document's, so they fall to the default.
    switch (kind) {
        case kLayer1bpp:
            return take(im.image1);
        case kLayer8bpp:
            return take(im.image8);
        case kLayer16bpp:
            return take(im.image16);
        case kLayer32bpp:
        case kLayerText:
            return take(im.image32);
        case kLayer64bpp:
            return take(im.image64);
        default:
            return false;
    }
}

}  // namespace

// A kind whose image was never sized (the kind was set after sizing) has the layer's size.
int CMangaLayer::GetWidth() const {
    // Three sources in order: the document for kinds without a sizing image, then the image
    // itself, then the recorded layer size while the image is still unsized.
    int w = 0, h = 0;
    if (!KindImageSize(*images, prop.kind, w, h)) return DocWidth();
    return w > 0 ? w : layerWidth;
}

int CMangaLayer::GetHeight() const {
    int w = 0, h = 0;
    if (!KindImageSize(*images, prop.kind, w, h)) return DocHeight();
    return h > 0 ? h : layerHeight;
}

// The lumi flag matters for the add operation alone; with every other mode it is ignored.
int CMangaLayer::GetBlendOp() const {
    const PaintOp op = PaintModeToOp(prop.mode, false);
    return (op == kOpAdd && prop.lumi) ? kOpAdd2 : op;
}

// The same choice among the operations that keep the destination's alpha. A new lumi variant has
// to be added in both methods.
int CMangaLayer::GetBlendOpKeepAlpha() const {
    const PaintOp op = PaintModeToOp(prop.mode, true);
    return (op == kOpAddKeepAlpha && prop.lumi) ? kOpAdd2KeepAlpha : op;
}

// --- Copies ----------------------------------------------------------------------------------

void CMangaLayer::CopyProperties(const CMangaLayer& other, CMangaEngine* document,
                                 bool withChangeState) {
    // Copying onto itself does nothing at all; even the document argument is ignored then.
    if (&other == this) return;
    engine = document;
    prop.CopyFrom(other.prop);
    // The target may name the mask only while this layer has an enabled one.
    if (!IsMaskEnabled()) prop.editTarget = 0;
    // Without the change state the layer keeps its own counter and time, so the copy of the
    // settings does not pass for the source's history. The isNew flag is taken over either way.
    if (withChangeState) {
        changed = other.changed;
        changeCounter = other.changeCounter;
        changeTime = other.changeTime;
    }
    isNew = other.isNew;
    effect->CopySettings(*other.effect);
    // Only the part that belongs to the kind is copied. The switch reads this layer's own prop, so
    // it must stay after the copy of the properties above.
    switch (prop.kind) {
        case kLayer8bpp:
            SetHalftone(other.prop.halftoneType, other.prop.halftoneLine, true);
            break;
        case kLayerVector:
            shapes->CopyFrom(*other.shapes);
            break;
        case kLayerText:
            text->CopyFrom(*other.text);
            break;
        case kLayerPen:
            pen->CopyFrom(*other.pen);
            break;
        default:
            break;
    }
    // The qualifier is needed because the member CopyFrom hides the free function of that name.
    // There is no 1-bit thumbnail to copy.
    neet::CopyFrom(images->thumb64, other.images->thumb64);
    neet::CopyFrom(images->thumb32, other.images->thumb32);
    neet::CopyFrom(images->thumb16, other.images->thumb16);
    neet::CopyFrom(images->thumb8, other.images->thumb8);
}

namespace {

// Copies the base image and those mip levels that exist on both sides. A level missing on either
// side is skipped without counting as a failure, so the chain should be sized before this is
// called.
template <class Img, class Mip>
bool CopyDepth(Img& image, Mip& chain, const Img& srcImage, const Mip& srcChain) {
    bool ok = image.CopyFrom(srcImage);
    chain.AttachBase(&image);
    for (int i = 0; i < kMipLevelCount; ++i) {
        if (chain.levels[i] && srcChain.levels[i])
            ok = chain.levels[i]->CopyFrom(*srcChain.levels[i]) && ok;
    }
    return ok;
}

}  // namespace

// The order matters: the properties bring the kind, SetSize uses the kind to choose the depth, and
// CopyDepth needs the mip levels that SetSize made. A failure is remembered while the remaining
// steps go on, so false means a partial copy.
bool CMangaLayer::CopyFrom(const CMangaLayer& other, CMangaEngine* document) {
    if (&other == this) return true;
    CopyProperties(other, document, true);
    // For a folder the copied settings are the whole copy, and the pixel steps below do not apply.
    if (prop.kind == kLayerFolder) return true;

    bool ok = true;
    const TLayerImages& s = *other.images;
    TLayerImages& d = *images;
    // A text layer is sized to its block, which differs between copies: a copy kept at its own
    // size would clip the block or hold mip levels and backups of the wrong size.
    ok = SetSize(other.GetWidth(), other.GetHeight());
    switch (prop.kind) {
        case kLayer64bpp:
            ok = CopyDepth(d.image64, d.mip64, s.image64, s.mip64) && ok;
            break;
        // These four kinds share the 32-bit image, pen and vector layers for their drawing and
        // text layers for their rendered block.
        case kLayer32bpp:
        case kLayerPen:
        case kLayerVector:
        case kLayerText:
            ok = CopyDepth(d.image32, d.mip32, s.image32, s.mip32) && ok;
            break;
        case kLayer16bpp:
            ok = CopyDepth(d.image16, d.mip16, s.image16, s.mip16) && ok;
            break;
        case kLayer8bpp:
            ok = CopyDepth(d.image8, d.mip8, s.image8, s.mip8) && ok;
            // The halftone settings were applied in CopyProperties, before the new pixels arrived,
            // so the screen is refreshed once they are in place.
            RefreshHalftone();
            break;
        case kLayer1bpp:
            ok = CopyDepth(d.image1, d.mip1, s.image1, s.mip1) && ok;
            break;
        default:
            break;
    }
    if (other.overlay->HasItems()) overlay->CopyFrom(*other.overlay);
    // The copy's rim is rendered from its own pixels.
    if (effect->IsActive()) UpdateEffect(nullptr);

    // CopyProperties sets the edit target to 0 when this layer has no enabled mask yet, which is
    // why the target is set again once the mask has been added and filled.
    if (other.mask) {
        CMangaLayerMask* m = AddMask(DocWidth(), DocHeight(), 1);
        if (m) {
            ok = m->CopyFrom(*other.mask) && ok;
            // A copy edits what its source edits, not always the mask.
            SetEditTarget(other.prop.editTarget);
        } else {
            ok = false;
        }
    } else {
        RemoveMask();
    }
    // Taken last, when the pixels the bounds describe are in place.
    cachedTileBounds = GetTileBounds();
    return ok;
}

// Exchanges the parts by pointer, so no tile is copied and no image memory is needed. A member
// added to the class must be added here too, or it stays behind with the wrong layer's content.
void CMangaLayer::SwapWith(CMangaLayer& other) {
    if (&other == this) return;
    std::swap(engine, other.engine);
    std::swap(prop, other.prop);
    std::swap(mask, other.mask);
    std::swap(overlay, other.overlay);
    std::swap(effect, other.effect);
    std::swap(shapes, other.shapes);
    std::swap(pen, other.pen);
    std::swap(text, other.text);
    std::swap(images, other.images);
    std::swap(layerWidth, other.layerWidth);
    std::swap(layerHeight, other.layerHeight);
    std::swap(cachedTileBounds, other.cachedTileBounds);
    std::swap(cachedContentBounds, other.cachedContentBounds);
    std::swap(changed, other.changed);
    std::swap(changeTime, other.changeTime);
    std::swap(changeCounter, other.changeCounter);
    std::swap(isNew, other.isNew);
    std::swap(histogramStale, other.histogramStale);
    std::swap(pendingRefresh, other.pendingRefresh);
    std::swap(folderBufferPending, other.folderBufferPending);
    // The pen record and the mask name the layer that owns them.
    pen->SetOwner(this);
    // Both directions are set again, because the swap carried the back pointers along and each
    // would still name the other layer.
    other.pen->SetOwner(&other);
    if (mask) mask->owner = this;
    if (other.mask) other.mask->owner = &other;
}

// --- Change state ----------------------------------------------------------------------------

void CMangaLayer::MarkChanged() {
    // The counter rises with each call, so two changes within the same millisecond can still be
    // told apart, which the time alone cannot do.
    changed = true;
    changeTime = static_cast<uint64_t>(GetTimeMs());
    ++changeCounter;
    isNew = false;
    histogramStale = true;
    pendingRefresh = true;
}

// --- Members ---------------------------------------------------------------------------------

CMangaLayer::Image64& CMangaLayer::GetImage64() const {
    // The accessors are const yet hand out a modifiable image, since const covers the pointer to
    // the images and not what it points to. The image may still be unsized (width 0) until
    // PrepareDepth. After SwapWith a reference taken earlier belongs to the other layer.
    return images->image64;
}
CMangaLayer::Image32& CMangaLayer::GetImage32() const {
    return images->image32;
}
CMangaLayer::Image16& CMangaLayer::GetImage16() const {
    return images->image16;
}
CMangaLayer::Image8& CMangaLayer::GetImage8() const {
    return images->image8;
}
CMangaLayer::Image1& CMangaLayer::GetImage1() const {
    return images->image1;
}
// A backup is sized together with its image, so it is usable exactly for the depths that are
// prepared. Writing to it does not mark the backup grid by itself.
CMangaLayer::Image64& CMangaLayer::GetBackup64() const {
    return images->backup64;
}
CMangaLayer::Image32& CMangaLayer::GetBackup32() const {
    return images->backup32;
}
CMangaLayer::Image16& CMangaLayer::GetBackup16() const {
    return images->backup16;
}
CMangaLayer::Image8& CMangaLayer::GetBackup8() const {
    return images->backup8;
}
CMangaLayer::Image1& CMangaLayer::GetBackup1() const {
    return images->backup1;
}
CDirtyTileGrid& CMangaLayer::GetBackupGrid() const {
    return images->backupGrid;
}
// The chain reads from the image of the same depth it is attached to; its levels get their size
// along with that image.
CMangaLayer::Mip64& CMangaLayer::GetMip64() const {
    return images->mip64;
}
CMangaLayer::Mip32& CMangaLayer::GetMip32() const {
    return images->mip32;
}
CMangaLayer::Mip16& CMangaLayer::GetMip16() const {
    return images->mip16;
}
CMangaLayer::Mip8& CMangaLayer::GetMip8() const {
    return images->mip8;
}
CMangaLayer::Mip1& CMangaLayer::GetMip1() const {
    return images->mip1;
}
// Sizing the layer does not size the thumbnails, so their dimensions are independent of GetWidth
// and GetHeight.
CImage64& CMangaLayer::GetThumb64() const {
    return images->thumb64;
}
CImage32& CMangaLayer::GetThumb32() const {
    return images->thumb32;
}
CImage16& CMangaLayer::GetThumb16() const {
    return images->thumb16;
}
CImage8& CMangaLayer::GetThumb8() const {
    return images->thumb8;
}
CHalftoneScreen& CMangaLayer::GetHalftoneScreen() const {
    return images->halftone;
}

namespace {

// Negative slots mean slot 0; from kLayerScratchSlots on there is none.
int ScratchSlot(int slot) {
    // Slot -3 gives 0 and slot kLayerScratchSlots gives -1, which the buffer getters turn into
    // null.
    if (slot < 0) return 0;
    return slot < kLayerScratchSlots ? slot : -1;
}

}  // namespace

// The buffer stays the property of the layer, and the caller must test for null when the slot may
// be too high.
CImage32* CMangaLayer::GetFolderBuffer32(int slot) const {
    const int s = ScratchSlot(slot);
    return s < 0 ? nullptr : &images->folder32[s];
}
CImage64* CMangaLayer::GetFolderBuffer64(int slot) const {
    const int s = ScratchSlot(slot);
    return s < 0 ? nullptr : &images->folder64[s];
}
CImage32* CMangaLayer::GetClipBuffer32(int slot) const {
    const int s = ScratchSlot(slot);
    return s < 0 ? nullptr : &images->clip32[s];
}
CImage64* CMangaLayer::GetClipBuffer64(int slot) const {
    const int s = ScratchSlot(slot);
    return s < 0 ? nullptr : &images->clip64[s];
}
TRect* CMangaLayer::GetClipBufferRect(int slot) const {
    const int s = ScratchSlot(slot);
    return s < 0 ? nullptr : &images->clipRect[s];
}

void CMangaLayer::SetFolderBufferPending(uint8_t v, int slot) {
    // Unlike the buffer getters, a slot that is too high also means slot 0 here, so such a call
    // overwrites the flag of slot 0.
    if (slot < 0 || slot >= kLayerScratchSlots) slot = 0;
    folderBufferPending[slot] = v;
}

uint8_t CMangaLayer::GetFolderBufferPending(int slot) const {
    // Must map slots just as the setter does, so that a value set with any slot number is read
    // back with the same one.
    if (slot < 0 || slot >= kLayerScratchSlots) slot = 0;
    return folderBufferPending[slot];
}

}  // namespace neet
