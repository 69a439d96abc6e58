// The layer compositor and the overlay images.
#include "engine/render/drawer.h"

#include <bitset>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "engine/anime/anime.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/overlay_images.h"
#include "image/plain/image_ops.h"
#include "image/plain/ready_buffer.h"
#include "image/qt/debug_dump.h"
#include "image/spans/paint_init.h"
#include "image/tiles/masked_blit.h"
// The compositor needs the tiled-to-plain pairs the masked blitters do not export (32- and
// 8-bit sources onto 32-bit images) and a masked plain source; the shared row walk gives them
// without a second copy of the walk.
#include "image/tiles/masked_rows_internal.h"

namespace neet {

// --- Overlay images --------------------------------------------------------------------------

bool CMangaOverlayImage::CopyFrom(const CMangaOverlayImage& other) {
    x = other.x;
    y = other.y;
    if (&other == this) return true;
    if (!image.CopyFrom(other.image)) return false;
    // The levels are derived from the image, so they are rebuilt after the copy has replaced it.
    return levels.RebuildAll();
}

CMangaOverlayImages::~CMangaOverlayImages() {
    Clear();
}

CMangaOverlayImage* CMangaOverlayImages::Add() {
    // Returns null when the list is full, as it does when memory runs out, so callers have to test
    // the result.
    if (count < 0 || count >= kCapacity) return nullptr;
    CMangaOverlayImage* entry = new (std::nothrow) CMangaOverlayImage();
    if (!entry) return nullptr;
    // The count grows only after the allocation has succeeded, so a failed Add leaves no empty
    // slot below it.
    items[count++] = entry;
    return entry;
}

CMangaOverlayImage* CMangaOverlayImages::Get(int i) const {
    return (i >= 0 && i < count && i < kCapacity) ? items[i] : nullptr;
}

void CMangaOverlayImages::Clear() {
    for (int i = 0; i < kCapacity; ++i) {
        // The list owns its entries: pointers handed out by Add or Get end here.
        delete items[i];
        items[i] = nullptr;
    }
    count = 0;
}

// --- Compositor ------------------------------------------------------------------------------

namespace {

using Tiled1 = CImageTile<CImage1, 128>;
using Tiled8 = CImageTile<CImage8, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// Positions past this are far outside any document; the band is then left with its background
// instead of letting offsets wrap.
constexpr int64_t kMaxPosition = int64_t(1) << 30;

// A plain source copied into a row of the caller's before the masks reduce it, so a folder
// buffer can be merged through its mask without a tiled copy of it.
template <class Image>
struct TMaskedPlainSource {
    using Elem = typename masked_rows::TRowKind<Image>::Elem;
    const Image& image;
    Elem* buffer;

    bool Acquire() { return buffer != nullptr; }
    int Width() const { return image.width; }
    int Height() const { return image.height; }
    bool HasContent(int, int, int) const { return true; }
    // Copies only the span asked for, but at its own column, and returns the start of the row, so
    // that x indexes the copy as it does the image. The copy is what keeps the masks from altering
    // the folder buffer.
    void* Read(int x, int y, int n) const {
        std::memcpy(buffer + x, image.RowPtr(y) + x, size_t(n) * sizeof(Elem));
        return buffer;
    }
};

// One row of the widest target per thread, kept between calls.
template <class Elem>
Elem* ScratchRow(int width) {
    // There is one vector for each element type and thread, and it only grows. A pointer from here
    // lasts until the same thread asks for a wider row.
    thread_local std::vector<Elem> row;
    if (width <= 0) return nullptr;
    if (row.size() < size_t(width)) {
        try {
            row.resize(size_t(width));
        } catch (...) {
            // Lack of memory becomes a null row, which TMaskedPlainSource::Acquire reports as
            // failure.
            return nullptr;
        }
    }
    return row.data();
}

// Merges a whole band buffer through masks. Source and destination both start at (0, 0), so dst
// has to cover the same band as src.
template <class Image, class Ctx>
bool BltPlainMasked(Ctx& ctx, Image& dst, const Image& src, const TCompositeMaskList& masks) {
    using Elem = typename TMaskedPlainSource<Image>::Elem;
    TMaskedPlainSource<Image> from{src, ScratchRow<Elem>(src.width)};
    masked_rows::TPlainDest<Image> to{dst};
    return masked_rows::WalkRows<Image, Image>(ctx, to, from, 0, 0, 0, 0, src.width, src.height,
                                               false, &masks);
}

bool BltTiled32ToImage32Whole(TPaintContext32& ctx, CImage32& dst, int x, int y, const Tiled32& src,
                              const TCompositeMaskList* masks) {
    return masked_rows::TiledToPlain(ctx, dst, x, y, src, 0, 0, src.width, src.height, masks);
}

bool BltTiled8ToImage32Whole(TPaintContext32& ctx, CImage32& dst, int x, int y, const Tiled8& src,
                             const TCompositeMaskList* masks) {
    return masked_rows::TiledToPlain(ctx, dst, x, y, src, 0, 0, src.width, src.height, masks);
}

// A mask offset held inside the int range; any offset past the limit misses every mask.
int32_t MaskOffset(int64_t v) {
    return int32_t(v < -kMaxPosition ? -kMaxPosition : v > kMaxPosition ? kMaxPosition : v);
}

// Decision lines of one band, built only while the debug dump is on.
class CTrace {
public:
    explicit CTrace(bool enabled) : on(enabled) {}
    bool IsOn() const { return on; }
    void Line(const char* text) {
        if (on) lines.emplace_back(text);
    }
    void Line(const char* text, int64_t number) {
        if (on) lines.push_back(text + std::to_string(number));
    }
    // Lines are only collected until this is called, and the destructor writes nothing, so Draw
    // flushes on every way out once the trace exists.
    void Flush() {
        if (on) DumpTextLines(lines, "rasterize");
    }

private:
    bool on;
    std::vector<std::string> lines;
};

// The two destinations of one draw; either may be null.
struct TDest {
    CImage32* d32 = nullptr;
    CImage64* d64 = nullptr;
};

// Working storage shared by the drawers of one thread. Two drawers alive on the same thread would
// overwrite each other's mask list and vector image.
struct TThreadScratch {
    TCompositeMaskList masks;
    std::unique_ptr<Tiled32> vectorScratch;
};

TThreadScratch& ThreadScratch() {
    thread_local TThreadScratch scratch;
    return scratch;
}

// Composites the document's layers into one band, from the lowest index up. A layer goes to the
// band itself, to the buffer of the folder that holds it, or to the clip buffer of its group's
// base. A folder buffer is merged when the loop reaches the folder, and a clip buffer after the
// group's last member, so both rely on members being drawn first. The buffers belong to the layers
// and are picked by slot, so bands running at once need different slots.
class CBandDrawer {
public:
    CBandDrawer(CMangaEngine& doc, const CMangaDrawOption& opt, CImage32* target32,
                CImage64* target64, int xOff, int yOff, int workerSlot, CTrace& tr)
        : document(doc),
          option(opt),
          t32(target32),
          t64(target64),
          xOffset(xOff),
          yOffset(yOff),
          slot(workerSlot),
          slotHasBuffers(workerSlot >= -1 && workerSlot < kLayerScratchSlots),
          trace(tr) {}

    void DrawLayers();

private:
    void DrawLayer(int i);
    // The clip buffers of base b of this call: made ready the first time a call asks for them.
    TDest ClipBuffers(int b);
    void DrawPixels(CMangaLayer& layer, int kind, const TDest& dest, TPaintContext32& c32,
                    TPaintContext64& c64, int x, int y);
    // The visible shapes of a vector layer drawn into the thread's scratch, moved by (x, y).
    void RasterizeLayerShapes(const CMangaLayer& layer, int x, int y, Tiled32& scratch) const;

    CMangaEngine& document;
    const CMangaDrawOption& option;
    CImage32* t32;
    CImage64* t64;
    int xOffset;
    int yOffset;
    int slot;
    bool slotHasBuffers;
    CTrace& trace;
    CMangaLayer* targetLayer = nullptr;
    CMangaLayer* activeLayer = nullptr;
    int activeIndex = -1;
    // Index of the folder that received the contents of a pass-through target folder, or -1.
    // DrawLayer sets it at the target and tests it again when it reaches that folder.
    int throughDest = -1;
    // Top-level entries below the layer being drawn: its animation frame.
    int32_t frameOfLayer = 0;
    // One bit per layer, kept by the drawer and not by the layer, so a clip buffer filled by an
    // earlier band is made ready again on its first use here.
    std::bitset<kDocumentMaxLayers> clipReady;
    // The pass-through ancestors of the last layer asked for, by its parent index.
    int throughKey = -2;
    std::vector<int32_t> throughAncestors;
    // Scratch of the calling thread, kept between bands so no band allocates them again.
    TCompositeMaskList& masks = ThreadScratch().masks;
    std::unique_ptr<Tiled32>& vectorScratch = ThreadScratch().vectorScratch;
};

void CBandDrawer::RasterizeLayerShapes(const CMangaLayer& layer, int x, int y,
                                       Tiled32& scratch) const {
    // Bands of one render run at once over the same shapes, so each builds its geometry into a
    // record of its own and leaves the shapes' caches alone.
    TShapeDrawParam param;
    param.tx = x;
    param.ty = y;
    param.aaMode = uint32_t(layer.GetAntiAlias());
    param.hideGuides = !option.drawGuides;
    param.hideText = option.skipText;
    TShapeGeometry geometry;
    const CMangaLayerVector& shapes = layer.GetVectorList();
    // Selected shapes show where a pending move takes them; all of them when the layer goes
    // with others.
    const int moveX = layer.GetMoveX(), moveY = layer.GetMoveY();
    const bool everyShape = layer.MovesEveryShape();
    for (int i = 0; i < shapes.GetCount(); ++i) {
        const CShapeObject* shape = shapes.GetItem(i);
        if (!shape->style.visible) continue;
        const bool moved = everyShape || shapes.IsSelected(i);
        param.ox = moved ? moveX : 0;
        param.oy = moved ? moveY : 0;
        // The geometry record is reused for the next shape, so each shape has to be composited
        // before the loop goes on.
        shape->BuildGeometry(geometry, param);
        shape->Composite(scratch, param, geometry, 0, -1);
    }
}

// Either pointer of the result is null when that depth is not being drawn or its buffer has no
// pixels, so callers test the pointers and need no other check.
TDest CBandDrawer::ClipBuffers(int b) {
    TDest out;
    CMangaLayer* base = document.GetLayer(b);
    if (!base || !slotHasBuffers || b < 0 || b >= kDocumentMaxLayers) return out;
    // Only the first request of a call prepares the buffers; doing it again would lose what
    // earlier members of the group have drawn.
    if (!clipReady[size_t(b)]) {
        ReadyBuffer(base->GetClipBuffer32(slot), t32);
        ReadyBuffer(base->GetClipBuffer64(slot), t64);
        clipReady[size_t(b)] = true;
    }
    CImage32* c32 = t32 ? base->GetClipBuffer32(slot) : nullptr;
    CImage64* c64 = t64 ? base->GetClipBuffer64(slot) : nullptr;
    out.d32 = c32 && c32->HasPixels() ? c32 : nullptr;
    out.d64 = c64 && c64->HasPixels() ? c64 : nullptr;
    return out;
}

void CBandDrawer::DrawLayers() {
    const CMangaObjectList& layers = *document.GetLayers();
    const int count = layers.GetCount();
    activeIndex = layers.GetCurrent();
    activeLayer = document.GetLayer(activeIndex);
    if (option.targetLayerId != -1) {
        targetLayer = document.GetLayerById(option.targetLayerId);
        // An unknown target draws nothing; going on with a null target would draw the whole
        // document instead.
        if (!targetLayer) return;
    }
    // Frame numbers counted on the way up: asking the animation per layer would walk the list
    // below every layer again.
    frameOfLayer = 0;
    for (int i = 0; i < count && i < kDocumentMaxLayers; ++i) {
        DrawLayer(i);
        const CMangaLayer* layer = document.GetLayer(i);
        // Counted after the layer is drawn, so the first top-level entry and everything listed
        // before it belong to frame 0. Children do not advance the count.
        if (layer && layer->GetParentId() == -1) ++frameOfLayer;
    }
}

void CBandDrawer::DrawLayer(int i) {
    CMangaLayer* layerPtr = document.GetLayer(i);
    if (!layerPtr) return;
    CMangaLayer& layer = *layerPtr;

    if (trace.IsOn()) {
        if (i > 0) trace.Line("");
        trace.Line(("*** Layer Index: " + std::to_string(i) + " ***").c_str());
        if (layer.IsBitmap())
            trace.Line("Type: Bitmap");
        else if (layer.IsFolder())
            trace.Line("Type: Folder");
        else if (layer.IsVector())
            trace.Line("Type: Vector");
        else
            trace.Line("Type: ");
    }

    // Hidden top members of a clip group still come through, so the group is merged.
    bool broken = false;
    bool processed = document.IsVisibleInTreeCached(i, broken);
    if (!processed && layer.IsClippingOrMasking()) {
        // Only the last member triggers the merge of the clip buffer further down. Returning early
        // for a hidden one would lose the whole group; its own pixels are held back later by
        // drawFlag.
        bool ends = false;
        document.EndsClipGroup(i, ends);
        processed = ends;
    }
    if (!processed) {
        trace.Line("LVF Ignored");
        return;
    }

    bool visible = layer.GetVisible() != 0;
    int opacity = layer.GetAlpha();
    const bool active = i == activeIndex;

    // This folder lies outside the target's subtree but holds the target's pixels, so it has to
    // pass the filter below or they would never be merged.
    if (i == throughDest) {
        trace.Line("* Through Dest Folder");
    } else if (targetLayer && &layer != targetLayer &&
               !document.IsDescendantOf(i, option.targetLayerId)) {
        trace.Line("Unbelonged Layer");
        return;
    }

    const bool canBase = layer.IsClipBase();
    int baseIndex = -1;
    {
        TRect* rect = nullptr;
        int b32 = -1, b64 = -1;
        if (t32) document.GetClipBaseCache32(i, rect, b32, slot);
        if (t64) document.GetClipBaseCache64(i, rect, b64, slot);
        // A layer that cannot be a base needs one at each depth being drawn; without it there is
        // no buffer to clip against.
        if (!canBase && ((t32 && b32 < 0) || (t64 && b64 < 0))) {
            trace.Line("Clip Buffer Not Found");
            return;
        }
        baseIndex = t32 ? b32 : b64;
    }
    CMangaLayer* base = document.GetLayer(baseIndex);
    // Clipped layers disappear together with a hidden base, even if they are visible themselves.
    if (base && !base->GetVisible()) {
        trace.Line("Clipping Base Invisible");
        return;
    }

    // Pass-through folders fold their visibility and opacity into the layer; the first normal
    // folder receives it.
    const int destFolder = document.GetThroughDestination(i, visible, opacity, -1);
    TDest dest{t32, t64};
    if (destFolder >= 0) {
        CMangaLayer* folder = document.GetLayer(destFolder);
        trace.Line("Target Folder Index: ", destFolder);
        if (!folder || !slotHasBuffers) return;
        // The first layer to reach a folder prepares its buffers and clears the flag. The flag
        // also tells the merge step below whether anything was sent to the folder: while it is
        // still set, the buffers are not used.
        if (folder->GetFolderBufferPending(slot)) {
            ReadyBuffer(folder->GetFolderBuffer32(slot), t32);
            ReadyBuffer(folder->GetFolderBuffer64(slot), t64);
            folder->SetFolderBufferPending(0, slot);
            trace.Line("First Folder Init");
        }
        CImage32* f32 = t32 ? folder->GetFolderBuffer32(slot) : nullptr;
        CImage64* f64 = t64 ? folder->GetFolderBuffer64(slot) : nullptr;
        dest.d32 = f32 && f32->HasPixels() ? f32 : nullptr;
        dest.d64 = f64 && f64->HasPixels() ? f64 : nullptr;
        // The children of a pass-through target have already been drawn into destFolder, so that
        // folder is remembered and let through when its turn comes.
        if (&layer == targetLayer && layer.IsFolder() && layer.IsThrough()) {
            throughDest = destFolder;
            trace.Line("* FolderThroughIndex: ", destFolder);
        }
    }
    // A single layer drawn alone would otherwise land in a folder buffer that no folder of this
    // call merges, and the render would come out empty.
    if (&layer == targetLayer && !layer.IsFolder()) dest = TDest{t32, t64};

    bool createdClip = false;
    if (canBase && !layer.IsClippingOrMasking() && document.IsClipGroupBase(i)) {
        if (slotHasBuffers && i < kDocumentMaxLayers) {
            // A base starts its group with a fresh buffer. Marking it ready keeps ClipBuffers from
            // preparing it again when the members ask for it.
            ReadyBuffer(layer.GetClipBuffer32(slot), t32);
            ReadyBuffer(layer.GetClipBuffer64(slot), t64);
            clipReady[size_t(i)] = true;
        }
        trace.Line("Clipping Buffer Created");
        createdClip = true;
    }

    bool draftAllowed = option.drawDraft || !document.IsDraftInTree(i);
    if (!targetLayer) {
        const CMangaAnime* anime = document.GetAnime();
        // Animation hides layers only when the whole document is drawn; a single target is shown
        // whatever its frame.
        if (anime && anime->enabled) visible = visible && anime->IsFrameShown(frameOfLayer);
    } else if (option.rasterOnly) {
        // Among the target's layers only bitmaps and folders stay visible. Folders are kept
        // because their buffers carry the bitmaps inside them, and draft layers are let in
        // whatever drawDraft says.
        if (!layer.IsBitmap()) visible = visible && layer.IsFolder();
        draftAllowed = true;
    }

    // Drawing the active layer alone uses merge type 0, so a clipped layer goes straight to its
    // destination and not into a group buffer that might never be merged.
    const int merge = option.activeOnly ? 0
                                        : CombineFlagsToLevel(layer.GetClipping() != 0,
                                                              layer.GetMasking() != 0, createdClip);
    if (trace.IsOn()) {
        // The table has four entries, so merge has to stay within 0 to 3.
        static const char* const kSuffix[4] = {"", " (Clip)", " (Mask)", " (Base)"};
        trace.Line(("Merge Type: " + std::to_string(merge) + kSuffix[merge]).c_str());
    }

    // Adding the layer and band offsets in 64 bits keeps extreme values from wrapping before the
    // range test below.
    int64_t x = int64_t(layer.GetOffsetX()) + xOffset;
    int64_t y = int64_t(layer.GetOffsetY()) + yOffset;
    if (layer.IsText()) {
        x += layer.GetText().offsetX;
        y += layer.GetText().offsetY;
    }
    const bool placed =
        x >= -kMaxPosition && x <= kMaxPosition && y >= -kMaxPosition && y <= kMaxPosition;

    // The list is shared by the whole thread, so it still holds the masks of the layer drawn
    // before.
    masks.clear();
    bool activePixelsOnly = false;
    if (activeLayer) {
        bool pixels = false, maskTarget = false;
        activeLayer->GetTargets(pixels, maskTarget);
        activePixelsOnly = pixels && !maskTarget;
    }
    // When the active layer is a pass-through folder with its pixels and not its mask as the
    // target, a raster render leaves the folder masks out.
    const bool skipThroughMasks = option.rasterOnly && activeLayer && activeLayer->IsFolder() &&
                                  activeLayer->IsThrough() && activePixelsOnly;
    // Folders take no pass-through masks here, because their contents already went through the
    // masks when each child was drawn.
    if (!skipThroughMasks && !layer.IsFolder()) {
        // Siblings climb the same chain: the list is asked for once per run of them.
        if (layer.GetParentIndex() != throughKey) {
            throughAncestors = document.GetThroughAncestors(i, option.targetLayerId != -1);
            throughKey = layer.GetParentIndex();
        }
        const std::vector<int32_t>& ancestors = throughAncestors;
        for (int32_t a : ancestors) {
            CMangaLayer* folder = document.GetLayer(a);
            if (!folder || !folder->IsMaskEnabled()) continue;
            const CMangaLayerMask* mask = folder->GetMask();
            // The band offset is part of x and is taken off again, which leaves the layer's
            // position relative to the mask. With a layer at 30, a mask at 10 and a band offset of
            // -128, x is -98 and the result is -98 - 10 + 128 = 20.
            masks.push_back({&mask->image, MaskOffset(x - mask->GetOffsetX() - xOffset),
                             MaskOffset(y - mask->GetOffsetY() - yOffset)});
            trace.Line("BltRectMask Added (ID): ", folder->GetId());
        }
        if (!ancestors.empty()) trace.Line("ApplyThroughMask");
    }

    bool ownMaskAdded = false;
    const bool skipOwnMask =
        option.rasterOnly &&
        (i == throughDest || (activeLayer && activeLayer->IsFolder() && !activeLayer->IsThrough() &&
                              &layer == activeLayer));
    if (!skipOwnMask && layer.IsMaskEnabled()) {
        const CMangaLayerMask* mask = layer.GetMask();
        masks.push_back({&mask->image, MaskOffset(x - mask->GetOffsetX() - xOffset),
                         MaskOffset(y - mask->GetOffsetY() - yOffset)});
        trace.Line("ApplyDatMask");
        // Remembered because the folder merge below clears the list and places the same mask anew
        // for a source of the band's size.
        ownMaskAdded = true;
    }

    const bool drawFlag = visible && draftAllowed;

    int kind = LayerDrawKind(layer, !option.ignoreHalftone, true);
    // Kind 0 stops the layer's own pixels only; the folder merge and the end of a clip group still
    // run.
    if (!drawFlag) kind = 0;

    bool shown = !option.activeOnly || active;
    // This holds back the layer's own pixels and materials but not the folder merge, so a selected
    // layer still comes out of a folder that is not selected.
    if (option.selectedOnly) shown = shown && document.IsSelectedInTree(i);

    // One context pair per layer, of the operation its merge type draws with.
    const PaintOp op = LayerMergeOp(layer, merge);
    TPaintContext32 c32;
    TPaintContext64 c64;
    InitPaintContext32ForSlot(c32, op, slot);
    InitPaintContext64ForSlot(c64, op, slot);
    const bool linear = GetCompositeOption();
    c32.linear = linear;
    c64.linear = linear;
    // Opacity is clamped before it is narrowed, so 300 becomes 255 and does not wrap to 44.
    // Multiplying by 257 then maps 255 to 65535, the full 16-bit range.
    c32.opacity = uint8_t(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    c64.opacity = uint16_t(c32.opacity * 257u);
    c32.colour = TPixel32::FromWord(DrawingColour32(layer.GetColor(), option));
    c64.colour = TPixel64::FromWord(DrawingColour64(layer.GetColor(), option));

    // A merge type other than 0 sends the pixels to the group's clip buffer. The base goes there
    // too, so the members that follow have something to be clipped against.
    const TDest drawDest = merge == 0 ? dest : ClipBuffers(baseIndex);
    // The conversion of x and y to int relies on placed having held both within the limit.
    if (shown && kind != 0 && placed) DrawPixels(layer, kind, drawDest, c32, c64, int(x), int(y));
    // Comic materials sit in document coordinates, over the layer, outside its masks.
    if (shown && drawFlag && layer.GetOverlay().HasItems()) {
        const Tiled32& materials = layer.GetOverlay().GetImage();
        if (drawDest.d32)
            BltTiled32ToImage32Whole(c32, *drawDest.d32, xOffset, yOffset, materials, nullptr);
        if (drawDest.d64) BltTiledWhole(c64, *drawDest.d64, xOffset, yOffset, materials, nullptr);
        trace.Line("Draw Layer Overlay");
    }

    bool forced = false;
    // A target goes straight to the caller's images, since folders above it are not part of this
    // render. A pass-through folder is left out because its contents already went to another
    // destination.
    if (targetLayer && &layer == targetLayer && !(layer.IsFolder() && layer.IsThrough())) {
        trace.Line("Force Merge Folder");
        dest = TDest{t32, t64};
        forced = true;
    }

    // A target folder is merged even when it is hidden, so rendering it alone still gives its
    // contents.
    if (layer.IsFolder() && (drawFlag || forced) && slotHasBuffers &&
        !layer.GetFolderBufferPending(slot)) {
        const TDest mergeDest = merge == 0 ? dest : ClipBuffers(baseIndex);
        CImage32* src32 = t32 ? layer.GetFolderBuffer32(slot) : nullptr;
        CImage64* src64 = t64 ? layer.GetFolderBuffer64(slot) : nullptr;
        if (ownMaskAdded) {
            const CMangaLayerMask* mask = layer.GetMask();
            // The offset is measured from the folder buffer, whose first pixel is the band's
            // corner. For yOffset -256 and a mask at 10 it is -(10 - 256) = 246: row 0 of the band
            // is document row 256, which is row 246 of the mask.
            masks.clear();
            masks.push_back(
                {&mask->image, -(mask->GetOffsetX() + xOffset), -(mask->GetOffsetY() + yOffset)});
            if (mergeDest.d32 && src32 && src32->HasPixels())
                BltPlainMasked(c32, *mergeDest.d32, *src32, masks);
            if (mergeDest.d64 && src64 && src64->HasPixels())
                BltPlainMasked(c64, *mergeDest.d64, *src64, masks);
        } else {
            if (mergeDest.d32 && src32 && src32->HasPixels())
                Blt(*mergeDest.d32, c32, 0, 0, *src32, 0, 0, src32->width, src32->height);
            if (mergeDest.d64 && src64 && src64->HasPixels())
                BltImage64ToImage64Whole(c64, *mergeDest.d64, 0, 0, *src64);
        }
        trace.Line("Folder Merged");
    }

    // Runs after the layer's own drawing because the last member has to be in the buffer before
    // the group is pasted.
    const int groupBase = document.GetClipGroupBaseIfLast(i);
    if (groupBase >= 0) {
        CMangaLayer* b = document.GetLayer(groupBase);
        // A buffer not made ready in this call may hold another band's pixels, so it is not
        // pasted.
        if (b && slotHasBuffers && groupBase < kDocumentMaxLayers && clipReady[size_t(groupBase)]) {
            const TDest from = ClipBuffers(groupBase);
            // The base was drawn into its buffer with the normal operation, so its blend mode is
            // applied here, once, to the group as a whole.
            const PaintOp baseOp = PaintOp(b->GetBlendOp());
            if (dest.d32 && from.d32) {
                TPaintContext32 p32;
                InitPaintContext32ForSlot(p32, baseOp, slot);
                p32.linear = linear;
                PasteWith(*dest.d32, p32, 0, 0, *from.d32);
            }
            if (dest.d64 && from.d64) {
                TPaintContext64 p64;
                InitPaintContext64ForSlot(p64, baseOp, slot);
                p64.linear = linear;
                PasteWith(*dest.d64, p64, 0, 0, *from.d64);
            }
        }
        trace.Line("Merge Clipping Buffer: ", groupBase);
    }
}

void CBandDrawer::DrawPixels(CMangaLayer& layer, int kind, const TDest& dest, TPaintContext32& c32,
                             TPaintContext64& c64, int x, int y) {
    // The blitters take a null pointer, not an empty list, when there is no mask.
    const TCompositeMaskList* m = masks.empty() ? nullptr : &masks;
    switch (kind) {
        // Text, pen strokes and layers showing an effect arrive here as well, since LayerDrawKind
        // gives them all 4.
        case 4: {
            if (layer.IsText() && option.skipText) {
                trace.Line("Skip 32 bpp");
                return;
            }
            const Tiled32* src = layer.GetMipLevel32(0);
            if (!src) return;
            if (dest.d32) BltTiled32ToImage32Whole(c32, *dest.d32, x, y, *src, m);
            if (dest.d64) BltTiledWhole(c64, *dest.d64, x, y, *src, m);
            trace.Line("Draw 32 bpp");
            return;
        }
        case 5: {
            const Tiled64* src = layer.GetMipLevel64(0);
            if (!src) return;
            if (dest.d32) BltTiledWhole(c32, *dest.d32, x, y, *src, m);
            if (dest.d64) BltTiledWhole(c64, *dest.d64, x, y, *src, m);
            trace.Line("Draw 64 bpp");
            return;
        }
        case 2: {
            const Tiled8& src = layer.GetImage8();
            if (dest.d32) BltTiled8ToImage32Whole(c32, *dest.d32, x, y, src, m);
            if (dest.d64) BltTiledWhole(c64, *dest.d64, x, y, src, m);
            trace.Line("Draw 8 bpp");
            return;
        }
        case 1: {
            const Tiled1& src = layer.GetImage1();
            if (dest.d32) BltTiledWhole(c32, *dest.d32, x, y, src, m);
            if (dest.d64) BltTiledWhole(c64, *dest.d64, x, y, src, m);
            trace.Line("Draw 1 bpp");
            return;
        }
        case 7: {
            // The objects are rasterised into a band-sized scratch image, which is then drawn
            // like a 32-bit layer; an empty scratch still goes through the context, as erasing
            // codes act on an empty source.
            const int w = t32 ? t32->width : t64->width;
            const int h = t32 ? t32->height : t64->height;
            if (!vectorScratch) vectorScratch.reset(new (std::nothrow) Tiled32());
            if (!vectorScratch) return;
            if (vectorScratch->width != w || vectorScratch->height != h) {
                if (!vectorScratch->Resize(w, h)) return;
            } else {
                // The image is kept between layers and bands, so the shapes of the previous vector
                // layer have to be wiped first.
                vectorScratch->ClearToDefault();
            }
            RasterizeLayerShapes(layer, xOffset, yOffset, *vectorScratch);
            if (dest.d32) BltTiled32ToImage32Whole(c32, *dest.d32, 0, 0, *vectorScratch, m);
            if (dest.d64) BltTiledWhole(c64, *dest.d64, 0, 0, *vectorScratch, m);
            trace.Line("Draw Vector");
            return;
        }
        default:
            return;
    }
}

}  // namespace

void CMangaDrawer::Draw(CImage32* target32, CImage64* target64, const CMangaDrawOption& option,
                        int band, int xOffset, int slot) {
    // A target without pixels counts as absent, which lets the code below test the pointers alone.
    if (target32 && !target32->HasPixels()) target32 = nullptr;
    if (target64 && !target64->HasPixels()) target64 = nullptr;
    if (!target32 && !target64) return;

    // The band number counts in target heights, so band 3 of a 128-pixel target starts at document
    // row 384 and yOffset is -384. Given both targets, the 32-bit one sets the height.
    const int h = target32 ? target32->height : target64->height;
    const int64_t yOffset64 = -int64_t(band) * h;
    // The background goes in before the early returns that follow, so a call that draws no layers
    // still leaves defined pixels.
    if (target32) Fill(*target32, option.background);
    if (target64) Fill(*target64, Pixel32To64(option.background));
    if (!engine) return;

    // Only slot 0 writes a trace, so of several bands at work the dump describes that slot's.
    CTrace trace(slot == 0 && IsDumpEnabled());
    const bool inRange = yOffset64 >= -kMaxPosition && yOffset64 <= kMaxPosition &&
                         int64_t(xOffset) >= -kMaxPosition && int64_t(xOffset) <= kMaxPosition;
    if (!inRange) {
        trace.Flush();
        return;
    }
    const int yOffset = int(yOffset64);
    const bool slotHasBuffers = slot >= -1 && slot < kLayerScratchSlots;
    // Has to come before the first layer is drawn, because the folder and clip state of this slot
    // may date from an earlier band.
    if (slotHasBuffers) engine->InvalidateLayerCaches(slot);
    if (option.targetLayerId != -1 && !engine->GetLayerById(option.targetLayerId)) {
        trace.Flush();
        return;
    }

    CBandDrawer(*engine, option, target32, target64, xOffset, yOffset, slot, trace).DrawLayers();

    // Overlay images go on last with the normal operation, so they lie over the finished layers
    // whatever the blend modes beneath.
    if (CMangaOverlayImages* overlays = engine->GetOverlayImages()) {
        for (int k = 0; k < overlays->GetCount(); ++k) {
            const CMangaOverlayImage* entry = overlays->Get(k);
            if (!entry) continue;
            const int64_t ox = int64_t(entry->x) + xOffset;
            const int64_t oy = int64_t(entry->y) + yOffset;
            if (ox < -kMaxPosition || ox > kMaxPosition || oy < -kMaxPosition || oy > kMaxPosition)
                continue;
            if (target32) {
                TPaintContext32 c32;
                InitPaintContext32ForSlot(c32, kOpNormal, slot);
                BltTiled32ToImage32Whole(c32, *target32, int(ox), int(oy), entry->image, nullptr);
            }
            if (target64) {
                TPaintContext64 c64;
                InitPaintContext64ForSlot(c64, kOpNormal, slot);
                BltTiledWhole(c64, *target64, int(ox), int(oy), entry->image, nullptr);
            }
        }
    }

    // Colour management runs on the finished 32-bit band, after all blending; a 64-bit target is
    // left as composited.
    if (option.colorManage && target32 && engine->iccProfiles)
        engine->iccProfiles->TransformImage(*target32);
    trace.Flush();
}

void CMangaDrawer::DrawTile(CImage32* tile, const CMangaDrawOption& option, int column, int row) {
    if (!tile || tile->width != 128 || tile->height != 128) return;
    // With the column held to 2^22, 128 times it is at most 2^29, inside int and below
    // kMaxPosition. The row needs no such test, as Draw multiplies it in 64 bits and checks the
    // range.
    if (column < -(1 << 22) || column > (1 << 22)) return;
    Draw(tile, nullptr, option, row, -128 * column, -1);
}

uint32_t DrawingColour32(uint32_t colour, const CMangaDrawOption& option) {
    if (option.monochrome) colour = GetLuminance32(colour) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
    // Black ink is applied after the monochrome step and so overrides it, turning even a colour
    // that became white into black.
    if (option.blackInk) colour = 0xFF000000u;
    return colour;
}

uint64_t DrawingColour64(uint32_t colour, const CMangaDrawOption& option) {
    constexpr uint64_t kBlack = uint64_t(0xFFFF) << 48;
    uint64_t c = Pixel32To64(colour);
    // The split lies at half of the 16-bit range: a luminance of 0x7FFF gives opaque black and
    // 0x8000 opaque white.
    if (option.monochrome) c = GetLuminance64(c) > 0x7FFF ? ~uint64_t(0) : kBlack;
    if (option.blackInk) c = kBlack;
    return c;
}

// Returns the code that DrawPixels switches on. Kinds without pixels of their own, such as
// folders, keep 0 and are skipped there.
int LayerDrawKind(const CMangaLayer& layer, bool halftone, bool effectOnVector) {
    int kind = 0;
    switch (layer.GetKind()) {
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            kind = 4;
            break;
        case kLayer64bpp:
            kind = 5;
            break;
        case kLayer8bpp:
            // Code 1 draws the halftoned 1-bit image, 2 the plain 8-bit one. DrawLayer passes
            // false for halftone when the option ignores it, so the layer then comes out in its
            // grey tones.
            kind = (halftone && layer.GetHalftoneType() != 0) ? 1 : 2;
            break;
        case kLayer1bpp:
            kind = 1;
            break;
        case kLayerVector:
            kind = 7;
            break;
        default:
            break;
    }
    // A watercolour edge is drawn from its output, which level 0 of the layer's chain gives while
    // the effect is shown: 64-bit for 64-bit layers, a coloured 32-bit one for 1- and 8-bit ones.
    if (kind != 0 && kind != 5 && (effectOnVector || kind != 7) && layer.ShowsEffect()) kind = 4;
    return kind;
}

// Clipped and masking layers act on the clip buffer, so their operation has to suit it. The base
// takes the default, normal, and its own blend mode waits until the group is pasted.
PaintOp LayerMergeOp(const CMangaLayer& layer, int merge) {
    switch (merge) {
        case 0:
            return PaintOp(layer.GetBlendOp());
        case 1:
            return PaintOp(layer.GetBlendOpKeepAlpha());
        case 2:
            return layer.GetMaskingType() == 1 ? kOpEraseOutside : kOpErase;
        default:
            return kOpNormal;
    }
}

}  // namespace neet
