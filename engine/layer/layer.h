// A layer of a document: its property block and the layer object, which owns one tiled image per
// depth with backups and mip chains, thumbnails, an optional mask, the material, effect, shape,
// pen and text records and the compositor's per-worker scratch. Only the image of the layer's own
// depth is sized up front; the others stay empty until a caller asks for them (PrepareDepth), so
// an empty layer of a large canvas costs the tables of one depth, not five.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>  // liquify15: the cell list of ApplyLiquify

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "engine/layer/layer_kind.h"
#include "image/tiles/image_fwd.h"

namespace neet {

class CDirtyTileGrid;
class CHalftoneScreen;
class CTextLayerData;
class CMangaEngine;
class CMangaLayerMask;
class CMangaSelection;
class CMangaLayerOverlay;
class CMangaLayerEffect;
class CMangaLayerVector;
class CMangaLayerPen;
struct TLayerImages;
struct TLayerCanvasChange;
struct TLayerScaled;
struct TLayerRotation;

// Blend-mode ids a layer may carry: 0 "through" (folders) to 24 "hard mix".
constexpr int32_t kLayerModeFirst = 0;
constexpr int32_t kLayerModeLast = 24;
// Worker slots of the compositor's scratch buffers.
constexpr int kLayerScratchSlots = 16;

// The property block of a layer, copied whole for property history.
struct CMangaLayerProp {
    int32_t id = 0;
    int32_t parentId = -1;
    int32_t parentIndex = -1;
    int32_t kind = kLayer32bpp;
    int32_t mode = 1;  // normal
    uint8_t lumi = 0;  // an "add" layer composites as "add2"
    uint8_t visible = 1;
    uint8_t alpha = 255;
    uint32_t color = 0xFF000000u;  // 0xAARRGGBB, drawing colour of 1- and 8-bit layers
    uint32_t uiColor = 0;
    uint8_t draft = 0;
    uint8_t locked = 0;
    uint8_t clipping = 0;
    uint8_t protectAlpha = 0;
    uint8_t reference = 0;
    int32_t frameNum = 1;
    uint8_t folderOpen = 1;
    int32_t editTarget = 0;  // 0 the pixels, 1 the mask
    uint8_t maskLink = 1;
    int32_t ofsx = 0;
    int32_t ofsy = 0;
    double moveX = 0.0;
    double moveY = 0.0;
    double moveStartX = 0.0;
    double moveStartY = 0.0;
    uint8_t masking = 0;
    int32_t maskingType = 0;  // 0 mask, 1 stencil
    int32_t halftoneType = 0;
    int32_t halftoneLine = 60;
    int32_t halftoneDensityType = 0;
    int32_t halftoneDensityValue = 10;
    int32_t aa = 0;
    std::wstring name;
    // A folder's remembered active child: the id of the layer inside it that was active last.
    int32_t activeChildId = -1;

    void Init() { *this = CMangaLayerProp(); }
    void CopyFrom(const CMangaLayerProp& other) {
        if (&other != this) *this = other;
    }
};

// Where a layer's images lie: the image of its kind (size and the layer offsets) and its mask
// (offsets and size). History steps that move or turn layers keep it, because the tiles earlier
// steps recorded are only valid in the layout they were taken in.
struct TLayerLayout {
    int ofsx = 0;
    int ofsy = 0;
    int width = 0;
    int height = 0;
    bool hasMask = false;
    int maskOfsx = 0;
    int maskOfsy = 0;
    int maskWidth = 0;
    int maskHeight = 0;

    bool operator==(const TLayerLayout& o) const {
        return ofsx == o.ofsx && ofsy == o.ofsy && width == o.width && height == o.height &&
               hasMask == o.hasMask && maskOfsx == o.maskOfsx && maskOfsy == o.maskOfsy &&
               maskWidth == o.maskWidth && maskHeight == o.maskHeight;
    }
    bool operator!=(const TLayerLayout& o) const { return !(*this == o); }
};

class CMangaLayer {
public:
    using Image1 = CImageTile<CImage1, 128>;
    using Image8 = CImageTile<CImage8, 128>;
    using Image16 = CImageTile<CImage16, 128>;
    using Image32 = CImageTile<CImage32, 128>;
    using Image64 = CImageTile<CImage64, 128>;
    using Mip1 = CImageTileMip<CImage1, CImage8>;
    using Mip8 = CImageTileMip<CImage8, CImage8>;
    using Mip16 = CImageTileMip<CImage16, CImage16>;
    using Mip32 = CImageTileMip<CImage32, CImage32>;
    using Mip64 = CImageTileMip<CImage64, CImage64>;

    CMangaLayer();
    ~CMangaLayer();
    CMangaLayer(const CMangaLayer&) = delete;
    CMangaLayer& operator=(const CMangaLayer&) = delete;

    // --- Lifetime ------------------------------------------------------------------------------
    // Sizes the layer for a document and stores the kind. False, with the layer as it was, for a
    // kind outside 1..9, a side below 1 or past the tiled images' limit, or tables that cannot be
    // had.
    bool Init(int32_t kind, int width, int height, CMangaEngine* document);
    // Gives the images in use (the depth of the kind and any depth prepared before) a new, empty
    // size, with their backups and chains. False, with the layer as it was, when a size is bad or
    // cannot be had.
    bool SetSize(int width, int height);
    // Sizes the image, backup and chain of one depth (1, 8, 16, 32, 64) to the layer size if
    // they are still empty. False for another depth or when the tables cannot be had.
    bool PrepareDepth(int bits);
    bool IsDepthPrepared(int bits) const;
    // The size every image in use has (the document size for layers without an image).
    int GetLayerWidth() const { return layerWidth; }
    int GetLayerHeight() const { return layerHeight; }

    // Settings of another layer inside a document; pixels are not copied. The change state goes
    // along only when withChangeState is set; the new flag always does.
    void CopyProperties(const CMangaLayer& other, CMangaEngine* document, bool withChangeState);
    void CopyProperties(const CMangaLayer& other, CMangaEngine* document) {
        CopyProperties(other, document, true);
    }
    // Properties, pixels of the kind with their levels, overlay and mask. False when a size or
    // tile could not be had (what could be copied is).
    bool CopyFrom(const CMangaLayer& other, CMangaEngine* document);
    // Bytes of the image of the kind if every tile of its grid held pixels; 0 without an image.
    uint64_t GetImageBytes() const;
    // Exchanges everything the two layers hold, so that a layer built beside this one takes its
    // place while the document keeps pointing at the same object.
    void SwapWith(CMangaLayer& other);

    // --- Kinds ---------------------------------------------------------------------------------
    int32_t GetKind() const { return prop.kind; }
    bool Is1bpp() const { return prop.kind == kLayer1bpp; }
    bool Is8bpp() const { return prop.kind == kLayer8bpp; }
    bool Is16bpp() const { return prop.kind == kLayer16bpp; }
    bool Is32bpp() const { return prop.kind == kLayer32bpp; }
    bool Is64bpp() const { return prop.kind == kLayer64bpp; }
    bool IsFolder() const { return prop.kind == kLayerFolder; }
    bool IsVector() const { return prop.kind == kLayerVector; }
    bool IsText() const { return prop.kind == kLayerText; }
    bool IsPen() const { return prop.kind == kLayerPen; }
    bool IsBitmap() const { return IsBitmapKind(prop.kind); }
    bool IsBitmapOrPen() const { return IsBitmapOrPenKind(prop.kind); }
    bool Is32or64bpp() const { return Is32or64bppKind(prop.kind); }
    bool Is32bppOrPen() const { return prop.kind == kLayer32bpp || prop.kind == kLayerPen; }
    bool Uses32bppImage() const { return Uses32bppImageKind(prop.kind); }
    bool IsBitmapOrFolder() const { return IsBitmapOrFolderKind(prop.kind); }
    bool Is8or16bpp() const { return Is8or16bppKind(prop.kind); }
    bool Is1or8bpp() const { return Is1or8bppKind(prop.kind); }
    bool IsBitmapFolderOrPen() const { return IsBitmapFolderOrPenKind(prop.kind); }

    // --- Edit target ---------------------------------------------------------------------------
    bool IsRasterTarget() const;
    bool IsVectorTarget() const;
    int32_t GetEditTarget() const { return prop.editTarget; }
    // Stores t (0 or 1) only while an enabled mask exists; otherwise 0.
    void SetEditTarget(int32_t t);
    bool IsLayerActive() const { return !mask || prop.editTarget == 0; }
    bool IsMaskActive() const { return mask && prop.editTarget == 1; }
    bool IsMaskEnabled() const;
    void GetTargets(bool& pixels, bool& maskTarget) const;
    int GetTargetWidth() const;
    int GetTargetHeight() const;
    int GetTargetOffsetX() const;
    int GetTargetOffsetY() const;

    // --- Mask ----------------------------------------------------------------------------------
    // The mask, created or resized; null when it cannot be had (the layer keeps what it had).
    CMangaLayerMask* AddMask(int width, int height, int32_t target);
    CMangaLayerMask* AddMask(int width, int height) { return AddMask(width, height, 1); }
    CMangaLayerMask* AddMask(int32_t target);
    CMangaLayerMask* AddMask() { return AddMask(1); }
    bool RemoveMask();
    // Moves the mask content by (dx, dy) document pixels and re-lays the mask image out around
    // it (offsets multiples of 128, covering the document). False without a mask, or when the
    // new size is out of range or cannot be had (the mask is then as it was).
    bool MoveMask(int dx, int dy);
    // Bakes the mask into the pixels of the kind and removes it; true when a mask was removed.
    bool ApplyMask();
    bool HasMask() const { return mask != nullptr; }
    CMangaLayerMask* GetMask() const { return mask; }

    // --- Property reads ------------------------------------------------------------------------
    const CMangaLayerProp& GetProp() const { return prop; }
    uint8_t GetAlpha() const { return prop.alpha; }
    int GetAlpha16() const { return prop.alpha * 65535 / 255; }
    int32_t GetBlendMode() const { return prop.mode; }
    bool IsThrough() const { return prop.mode == 0; }
    uint32_t GetColor() const { return prop.color; }
    uint32_t GetUiColor() const { return prop.uiColor; }
    uint8_t GetVisible() const { return prop.visible; }
    uint8_t GetLocked() const { return prop.locked; }
    bool IsHiddenOrLocked() const { return !prop.visible || prop.locked; }
    uint8_t GetDraft() const { return prop.draft; }
    uint8_t GetClipping() const { return prop.clipping; }
    uint8_t GetProtectAlpha() const { return prop.protectAlpha; }
    uint8_t IsReference() const { return prop.reference; }
    uint8_t GetMasking() const { return prop.masking; }
    int32_t GetMaskingType() const { return prop.maskingType; }
    bool IsMaskType() const { return prop.maskingType == 0; }
    bool IsStencilType() const { return prop.maskingType == 1; }
    bool IsClippingOrMasking() const { return prop.clipping || prop.masking; }
    bool IsClipBase() const {
        return (prop.kind == kLayerFolder && prop.mode == 0) || !(prop.clipping || prop.masking);
    }
    int32_t GetHalftoneType() const { return prop.halftoneType; }
    int32_t GetHalftoneLine() const { return prop.halftoneLine; }
    int32_t GetAntiAlias() const { return prop.aa; }
    const std::wstring& GetName() const { return prop.name; }
    int32_t GetId() const { return prop.id; }
    int32_t GetParentId() const { return prop.parentId; }
    int32_t GetParentIndex() const { return prop.parentIndex; }
    int32_t GetActiveChildId() const { return prop.activeChildId; }
    bool IsTopLevel() const { return prop.parentId == -1; }
    uint8_t GetFolderOpen() const { return prop.folderOpen; }
    int32_t GetFrameNumber() const { return prop.frameNum; }
    uint8_t GetMaskLink() const { return prop.maskLink; }
    int GetOffsetX() const { return prop.ofsx; }
    int GetOffsetY() const { return prop.ofsy; }
    // Size of the image of the kind; the document size for folders, vector and pen layers.
    int GetWidth() const;
    int GetHeight() const;
    // Paint-operation codes the layer composites with, with and without keeping the
    // destination alpha.
    int GetBlendOp() const;
    int GetBlendOpKeepAlpha() const;
    CMangaEngine* GetEngine() const { return engine; }
    // Links an adjustment layer, which is never sized, to its document.
    void SetEngine(CMangaEngine* document) { engine = document; }

    // --- Property setters (store only; refreshing and history are the caller's) ----------------
    // Values from files go through these: a value out of range is refused with false and the
    // field keeps its value.
    bool SetAlpha(int alpha);
    bool SetBlendMode(int32_t mode);
    void SetLumi(uint8_t v) { prop.lumi = v ? 1 : 0; }
    void SetVisible(uint8_t v) { prop.visible = v ? 1 : 0; }
    void SetLocked(uint8_t v) { prop.locked = v ? 1 : 0; }
    void SetClipping(uint8_t v) { prop.clipping = v ? 1 : 0; }
    void SetProtectAlpha(uint8_t v) { prop.protectAlpha = v ? 1 : 0; }
    void SetMasking(uint8_t v) { prop.masking = v ? 1 : 0; }
    bool SetMaskingType(int32_t type);
    void SetDraft(uint8_t v) { prop.draft = v ? 1 : 0; }
    void SetReference(uint8_t v) { prop.reference = v ? 1 : 0; }
    void SetFolderOpen(uint8_t v) { prop.folderOpen = v ? 1 : 0; }
    void SetMaskLink(uint8_t v) { prop.maskLink = v ? 1 : 0; }
    bool SetFrameNumber(int32_t frames);
    void SetColor(uint32_t colour) { prop.color = colour; }
    void SetUiColor(uint32_t colour) { prop.uiColor = colour; }
    bool SetKind(int32_t kind);
    void SetAntiAlias(int32_t aa) { prop.aa = aa; }
    void SetId(int32_t id) { prop.id = id; }
    void SetParentId(int32_t id) { prop.parentId = id; }
    void SetParentIndex(int32_t index) { prop.parentIndex = index; }
    void SetActiveChildId(int32_t id) { prop.activeChildId = id; }
    void SetName(std::wstring name) { prop.name = std::move(name); }
    void SetOffset(int x, int y) {
        prop.ofsx = x;
        prop.ofsy = y;
    }
    void SetMoveOffset(double x, double y);
    // The whole block; a kind or mode out of range refuses it all.
    bool SetProp(const CMangaLayerProp& other);
    void SetCachedTileBounds(const TRect& r) { cachedTileBounds = r; }
    TRect GetCachedTileBounds() const { return cachedTileBounds; }
    void SetFolderBufferPending(uint8_t v, int slot);
    uint8_t GetFolderBufferPending(int slot) const;
    // Every tile counter of the image of the kind.
    void SetChangeStamp(uint64_t stamp);
    uint64_t GetChangeStamp() const;
    // Halftone screen of an 8-bit layer: nothing on other kinds (false), a type outside 0..3
    // refused; the line count is kept at 5 or more.
    bool SetHalftone(int32_t type, int32_t lines, bool resizePreview);
    void RefreshHalftone();

    // --- Change state --------------------------------------------------------------------------
    void MarkChanged();
    void SetChanged(uint8_t v) {
        changed = v != 0;
        isNew = false;
    }
    void SetNew(uint8_t v) { isNew = v != 0; }
    void SetHistogramStale(uint8_t v) { histogramStale = v != 0; }
    bool IsChanged() const { return changed; }
    bool IsNew() const { return isNew; }
    bool NeedsSave() const { return changed || isNew; }
    bool IsHistogramStale() const { return histogramStale; }
    uint64_t GetChangeCounter() const { return changeCounter; }
    uint64_t GetChangeTime() const { return changeTime; }
    bool TakePendingRefresh() {
        const bool was = pendingRefresh;
        pendingRefresh = false;
        return was;
    }

    // --- Content queries -----------------------------------------------------------------------
    bool HasContent() const;
    bool HasPendingPenWork() const;
    bool HasSelectedPointShape() const;
    // Colour under a document point (radius 0: one pixel, else the square of side 2r + 1).
    bool SampleColor(int x, int y, uint32_t& colour, int radius, bool keepAlpha) const;

    // --- Bounds and tile counting (kind groups) --------------------------------------------------
    // Union of the 128-pixel squares of the kind's image that hold tiles or a non-zero fill, in
    // layer-image coordinates; the text box of a text layer; the document of folders and vector
    // layers.
    TRect GetTileBounds() const;
    void StoreTileBounds();
    void ComputeContentBounds();
    TRect GetCachedContentBounds() const { return cachedContentBounds; }
    void EnableTileCounters();
    void DisableTileCounters();

    // --- Derived images and change tracking ------------------------------------------------------
    // Levels, halftone preview, cached tile bounds and (with the flag) thumbnails after the
    // pixels of the kind changed: whole, or over a rectangle of layer-image pixels.
    void OnUpdate() { RefreshAll(true); }
    // Vector layers: the 32-bit image drawn anew from the shapes, pending move included, and its
    // levels. False when memory ran out: the image is then left empty rather than half drawn.
    // Other kinds: nothing to draw, true.
    bool RasterizeVector();
    // Vector layers: every text shape rendered again (text follows the document's resolution),
    // then the image drawn anew when one of them was. Other kinds: nothing.
    void RenderVectorTexts();
    // A pending move carries every shape of the layer, as when it goes with other layers (several
    // selected, or a folder current); otherwise only the selected shapes.
    bool MovesEveryShape() const;
    // Text layers: the 32-bit image becomes the text rendered at the document's resolution (the
    // size of the rendered block, placed at the text offset), levels, bounds and thumbnails
    // follow and the layer is marked changed. False, nothing changed, on other kinds or when the
    // block was refused or memory ran out.
    bool RenderText();
    // Pen layers: a render of the strokes begun (RasterizePen) and run to its end; RenderPen
    // first marks every stroke changed (after a restore). RenderPendingPen continues a render for
    // about budgetMs and hands back the area it drew, refreshed, in changed; done says whether
    // the render ended. Other kinds: nothing.
    void RasterizePen();
    void RenderPen();
    void RenderPendingPen(int64_t budgetMs, TRect& changed, bool& done);
    // Vector layers draw their image anew first; false when that ran out of memory (the rest
    // is still refreshed, from the empty image).
    bool RefreshAll(bool withThumbnails);
    void UpdateCache(int x, int y, int w, int h, bool withThumbnails = true);
    void UpdateCacheRect(const TRect& r) { UpdateCache(r.x, r.y, r.w, r.h, true); }
    void UpdateCacheRect(const TRect& r, bool withThumbnails) {
        UpdateCache(r.x, r.y, r.w, r.h, withThumbnails);
    }
    // Only the levels of the kind's chain (painting calls this per stroke rectangle).
    void UpdateRect(int x, int y, int w, int h);
    void UpdateRect(const TRect& r) { UpdateRect(r.x, r.y, r.w, r.h); }
    // Only levels firstLevel..levelCount (none when levelCount is below firstLevel); a stroke
    // keeps the levels the view shows up to date and rebuilds the rest once at its end, starting
    // below the ones already current.
    void UpdateLevelsRect(const TRect& r, int levelCount, int firstLevel = 1);
    // After the edit target was cleared whole: its levels and previews back to empty.
    void ResetTargetDerived();
    // Uniform tiles of the kind's image become fills.
    void Optimize();
    // The watercolour edge: on (any type but 0), and shown (its output of the layer's depth holds
    // the current pixels; 1- and 8-bit layers show a coloured 32-bit one).
    bool HasEffect() const;
    bool ShowsEffect() const;
    // Renders the effect after the pixels changed, whole (null) or over a rectangle of the
    // layer image; nothing while it is off or for kinds without pixels of their own. False when
    // its images could not be had.
    bool UpdateEffect(const TRect* rect);
    // How far around changed pixels the shown effect output changes with them: 0 while the
    // effect is not shown, else its rim width plus one.
    int GetEffectReach() const;
    // Level 0 is the image, 1..10 the chain levels, anything else null. While the effect is
    // shown these are its output and levels, which the compositor and the view draw.
    Image32* GetMipLevel32(int level) const;
    Image64* GetMipLevel64(int level) const;
    // The levels of the chain rebuilt from another image of the layer's size (filter previews);
    // the chain keeps the layer image as its base. False for another size.
    bool RebuildMipFrom32(Image32& source);
    bool RebuildMipFrom64(Image64& source);
    // A one-colour 32-bit layer becomes 1-bit (all opaque) or 8-bit, and an 8-bit layer of only
    // 0 and 255 becomes 1-bit. True when the depth changed; false, with the layer as it was,
    // when it may not or the new image cannot be had.
    bool ReduceDepth();
    // Draws the layer into the target of its kind (null targets are passed over). The layer's
    // own thumbnails are first fitted into the thumbnail square; other targets keep their size.
    void MakeThumbnail(CImage64* t64, CImage32* t32, CImage16* t16, CImage8* t8, bool wholeLayer);
    void UpdateThumbnail();

    // --- Geometry, moves, scale and memory -------------------------------------------------------
    // Pending move of a drag (document pixels). With the document's axis lock on, the smaller
    // component reads 0 (equal magnitudes keep both); the int forms round as floor(v + 0.5).
    void AddMoveOffset(double dx, double dy);
    void BeginMove();
    bool HasMoveOffset() const;
    double GetMoveXf() const;
    double GetMoveYf() const;
    double GetMoveStartX() const;
    double GetMoveStartY() const;
    int GetMoveX() const;
    int GetMoveY() const;
    // Moves what painting edits (pixels, mask or both) by (dx, dy) and re-lays the image out:
    // it covers the document, grows left and up in whole tiles and right and down to the
    // content. False, with the layer as it was, when the new size is out of range or cannot be
    // had.
    bool MoveTarget(int dx, int dy);
    bool MoveImage(int dx, int dy);
    // Brings a loaded layer into that shape when its size or offsets differ from it.
    bool FitToDocument(int width, int height);
    // The layout of the image of the kind and of the mask (see TLayerLayout); layers without a
    // raster image of their own give their size and offsets all the same.
    TLayerLayout GetLayout() const;
    // Lays the image of the kind (raster kinds only) and the mask (when both the layer and the
    // layout have one) out at exactly the recorded offsets and sizes, every pixel kept at its
    // document position; what follows the image size follows as after a move. False, with the
    // layer as it was, when a size is out of range, the frame would not hold the content, or the
    // new images cannot be had.
    bool SetLayout(const TLayerLayout& layout);
    bool IsOffsetTileAligned() const { return prop.ofsx % 128 == 0 && prop.ofsy % 128 == 0; }
    bool HasNoOffset() const { return prop.ofsx == 0 && prop.ofsy == 0; }
    // Grows the raster image and its backup by margins (negative ones crop); offsets kept.
    bool ExpandCanvas(int top, int bottom, int left, int right);
    // Derived images follow a new image size: chain, backups, overlay, effect, mask levels.
    void OnImageResized(int width, int height);
    bool ResizeBackups();
    bool ResizeMipChain();
    // Exact bounds of the non-zero pixels of the kind's image (layer coordinates), and both
    // bounds moved into the document for raster kinds.
    TRect GetPixelBounds() const;
    TRect GetTileBoundsInDocument() const;
    TRect GetPixelBoundsInDocument() const;
    TRect GetContentBoundsCached();
    // Resamples the layer (and its mask) by the factors when the document is resized. False,
    // with the layer as it was, for factors that are not finite and positive, a size out of
    // range or memory that cannot be had. nearest samples the nearest pixel at any ratio.
    bool Scale(double sx, double sy, TProgressFunc progress = nullptr, bool nearest = false);
    // The same in two steps for a document that resamples every layer or none: Prepare builds the
    // scaled images beside the layer (false, nothing changed, when they cannot be had); Commit
    // puts them in place and cannot fail. The document's new size is set before Commit.
    bool PrepareScale(double sx, double sy, TProgressFunc progress, bool nearest,
                      TLayerScaled& scaled) const;
    void CommitScale(TLayerScaled& scaled);
    // --- Canvas resize and turns (layer_canvas.cpp) ---------------------------------------------
    // Re-bases the layer on a new canvas given as a rectangle of the old one (origin negative
    // when the canvas grows left or up); the document has the new size already. crop cuts the
    // pixels and the mask to the canvas (offsets 0); otherwise both move by minus the origin and
    // are kept whole, re-laid out on the 128 grid. Change stamp raised, layer marked changed.
    // False, with the layer as it was, when the new images cannot be had.
    bool ResizeCanvas(const TRect& rect, bool crop);
    // The same in two steps for a document that changes every layer or none: Prepare builds the
    // new images beside the layer (false, nothing changed, when they cannot be had); Commit puts
    // them in place and cannot fail.
    bool PrepareCanvasChange(const TRect& rect, bool crop, TLayerCanvasChange& change) const;
    void CommitCanvasChange(TLayerCanvasChange& change);
    // The layer turned or mirrored with a canvasW x canvasH canvas (turn codes of TurnTiled);
    // pixels and mask turn, their offsets follow and both are re-laid out on the new canvas.
    // False, with the layer as it was, for an unknown code or memory that cannot be had.
    bool TurnWithCanvas(int turn, int canvasW, int canvasH);
    // The same in two steps for a document: the first turns pixels and mask and their offsets
    // only (the inverse turn undoes it exactly); the second lays both out on the new canvas,
    // refreshes the derived images and sets the change stamp to stamp + 1.
    bool TurnImagesWithCanvas(int turn, int canvasW, int canvasH);
    void SettleOnCanvas(int canvasW, int canvasH, uint64_t stamp);
    // (end of canvas resize and turns)
    // --- Rotation by an angle (layer_rotate.cpp) ---------------------------------------------
    // Turns the layer about its centre by angle (radians; a positive angle turns the content
    // counter-clockwise on screen): the image of its depth (kinds 1 to 5) and its mask are drawn
    // turned onto images that hold the whole turned rectangle plus 2 pixels on each side, the
    // offsets keep the content centred where it was, and both are re-laid out on the 128 grid.
    // Right angles are always sampled nearest, so they stay exact; otherwise smooth samples
    // bilinearly (never for 1-bit pixels). A text layer turns its text angle the other way
    // (kept within -pi to pi) and a folder or pen layer turns only its mask; a vector layer is
    // left alone. False, with the layer as it was, for an angle that is not finite, a turned size
    // beyond the tiled images' limit or memory that cannot be had.
    bool Rotate(double angle, bool smooth, TProgressFunc progress = nullptr);
    // The same in two steps, for a command that records its history step in between: Prepare
    // builds the turned images beside the layer (false, nothing changed, as Rotate refuses);
    // Commit puts them in place and cannot fail.
    bool PrepareRotation(double angle, bool smooth, TLayerRotation& rotation,
                         TProgressFunc progress = nullptr) const;
    void CommitRotation(TLayerRotation& rotation);
    // (end of rotation by an angle)
    // Byte counts: the object, scratch, images, backups, chains, effect, pen, overlay,
    // thumbnails, mask.
    static constexpr int kMemoryItemCount = 10;
    void GetMemoryItems(uint64_t items[kMemoryItemCount]) const;
    uint64_t GetMemoryUsage() const;
    // Pixel bytes in allocated tiles and scratch images only.
    uint64_t GetTileMemory() const;
    // KiB of the kind's image and its chain, for the layer panel.
    int64_t GetImageMemoryKB() const;

    // --- Pixel operations: backups, clipping, colour analyses, flat renders ---------------------
    // The backups keep the earlier content of tiles a long edit reshapes. Clearing frees them and
    // unmarks every cell; restoring puts each marked tile back into the image of the kind (a
    // backup tile never written gives its fill) and refreshes the derived images over them.
    // Restoring is false, with nothing changed, when no cell is marked, the kind has no raster
    // image or the backup does not have the image's size; the marks stay.
    void ClearBackups();
    bool HasBackupTiles() const;
    bool RestoreFromBackup();
    // Erases the pixels of the kind (1, 2, 4, 5) where the selection, 8-bit coverage in document
    // coordinates, does not cover them; pixels beyond the selection count as not covered. An
    // empty selection clips nothing. True when the layer was clipped.
    bool ClipToSelection(const Image8& selection);
    // Scans the visible pixels of the 32-bit image (a non-zero fill of an absent tile counts as
    // one pixel): opaqueSingle stays true while all are opaque and of one colour, single while
    // all share one colour, which colour receives with alpha 0 (it is left alone when every pixel
    // is transparent). False as soon as both flags fell.
    bool AnalyzeColors32(bool& opaqueSingle, bool& single, uint32_t& colour) const;
    // Every pixel and absent-tile fill of the 8-bit image is 0 or 255.
    bool IsBinary8() const;
    // The layer's own pixels (kinds 1, 2, 4; 1- and 8-bit ones as opaque black ink) into a flat
    // image sized to the content bounds, or to the whole layer without crop; colour, opacity,
    // blend, mask and offsets are not applied. False, target untouched, when the bounds are
    // empty or the kind has no such image; false also when the target cannot be sized.
    bool RenderToImage(CImage32& target, bool crop) const;
    // Full renders: the layer drawn alone into a target sized to the document (a folder with its
    // contents at full opacity, through the parallel render). False without a document.
    bool RenderToTiledImage(Image32& target, CMangaEngine* document, TProgressFunc progress);
    // Empties the 1-, 8-, 32- and 64-bit images (and their levels) the kind does not use; the
    // 16-bit image is kept.
    void FreeOtherDepths();
    void ClearThumbnails();
    // Something a tool could edit: never on a locked layer; always on folders, text and 16-bit
    // layers; pixels (tiles or a non-zero fill) on 1-, 8-, 32-, 64-bit and pen layers; a selected
    // shape other than a comic frame on vector layers.
    bool HasEditableContent() const;

    // --- Fill through a coverage mask (layer_fill_rects.cpp) ------------------------------------
    // The working rectangles of a fill through mask (8-bit coverage in document coordinates):
    // documentRect the exact bounds of its non-zero pixels; targetRect those bounds moved by minus
    // the offset of the edit target (the mask's while the mask is edited, else the layer's) and,
    // when the selection has content (a tile allocated or a non-zero fill), clipped to its tile
    // bounds moved the same way. False, both null, when a move would leave the int range.
    bool GetMaskFillRects(const CMangaSelection* selection, const Image8& mask, TRect& documentRect,
                          TRect& targetRect) const;

    // --- liquify15: liquify from the backups, backup tile exchange, halftone preview
    // --------------- One liquify step of a raster layer (kinds 1, 2, 4, 5; others untouched): the
    // cells listed (128 x 128 rectangles, layer coordinates) first take a copy of the layer's tiles
    // into the backup, then every layer tile the document rectangle reaches is drawn from the
    // backup moved by the displacement map (document-sized, 16.16 x in the low and y in the high 32
    // bits; absent tiles move nothing). mode 0 nearest, 1 bilinear, 2 bicubic; another mode is
    // nearest. False, with the tiles that could be drawn drawn, when a tile could not be had.
    bool ApplyLiquify(const std::vector<TRect>& newCells, const Image64& displacement, int mode,
                      const TRect& documentRect);
    // Exchanges the pixels of the image of the kind and its backup wherever the backup holds
    // something. False when a tile could not be had (that cell stays as it was).
    bool SwapBackupTiles();
    // The backup grid marks exactly the allocated tiles of the kind's backup.
    void MarkBackupTiles();
    // An 8-bit layer with a screen: its 1-bit preview drawn from the coverage over a rectangle
    // (layer-image pixels), with the preview's levels. Nothing on other layers. False when a
    // tile could not be had.
    bool DrawHalftone(int x, int y, int w, int h);
    bool DrawHalftoneRect(const TRect& r) { return DrawHalftone(r.x, r.y, r.w, r.h); }
    // The preview emptied and drawn again over the whole coverage.
    bool RebuildHalftone();
    // (end of liquify15)

    // --- Members -------------------------------------------------------------------------------
    Image64& GetImage64() const;
    Image32& GetImage32() const;
    Image16& GetImage16() const;
    Image8& GetImage8() const;
    Image1& GetImage1() const;
    Image64& GetBackup64() const;
    Image32& GetBackup32() const;
    Image16& GetBackup16() const;
    Image8& GetBackup8() const;
    Image1& GetBackup1() const;
    CDirtyTileGrid& GetBackupGrid() const;
    Mip64& GetMip64() const;
    Mip32& GetMip32() const;
    Mip16& GetMip16() const;
    Mip8& GetMip8() const;
    Mip1& GetMip1() const;
    CImage64& GetThumb64() const;
    CImage32& GetThumb32() const;
    CImage16& GetThumb16() const;
    CImage8& GetThumb8() const;
    CHalftoneScreen& GetHalftoneScreen() const;
    CMangaLayerOverlay& GetOverlay() const { return *overlay; }
    CMangaLayerEffect& GetEffect() const { return *effect; }
    CMangaLayerVector& GetVectorList() const { return *shapes; }
    CMangaLayerPen& GetPen() const { return *pen; }
    CTextLayerData& GetText() const { return *text; }

    // Compositor scratch of a worker slot: a negative slot means 0, 16 or more has none.
    CImage32* GetFolderBuffer32(int slot) const;
    CImage64* GetFolderBuffer64(int slot) const;
    CImage32* GetClipBuffer32(int slot) const;
    CImage64* GetClipBuffer64(int slot) const;
    TRect* GetClipBufferRect(int slot) const;

private:
    friend class CMangaLayerMask;

    bool ResizeInUse(int w, int h, int bits);
    int DocWidth() const;
    int DocHeight() const;

    CMangaEngine* engine = nullptr;
    CMangaLayerProp prop;
    CMangaLayerMask* mask = nullptr;
    std::unique_ptr<CMangaLayerOverlay> overlay;
    std::unique_ptr<CMangaLayerEffect> effect;
    std::unique_ptr<CMangaLayerVector> shapes;
    std::unique_ptr<CMangaLayerPen> pen;
    std::unique_ptr<CTextLayerData> text;
    std::unique_ptr<TLayerImages> images;
    int layerWidth = 0;
    int layerHeight = 0;
    TRect cachedTileBounds;
    TRect cachedContentBounds;
    bool changed = false;
    uint64_t changeTime = 0;
    uint64_t changeCounter = 0;
    bool isNew = true;
    bool histogramStale = false;
    bool pendingRefresh = false;
    uint8_t folderBufferPending[kLayerScratchSlots] = {};
};

}  // namespace neet
