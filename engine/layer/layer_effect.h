// The watercolour edge effect a layer carries: its settings, its edge masks and the output images
// (with their levels) that the compositor and the view draw instead of the layer's own pixels
// while the effect is on, and the order in which the edge kernels rebuild them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

struct TEdgeEffectParam;

class CMangaLayerEffect {
public:
    using Image1 = CImageTile<CImage1, 128>;
    using Image8 = CImageTile<CImage8, 128>;
    using Image32 = CImageTile<CImage32, 128>;
    using Image64 = CImageTile<CImage64, 128>;

    CMangaLayerEffect();
    ~CMangaLayerEffect();
    CMangaLayerEffect(const CMangaLayerEffect&) = delete;
    CMangaLayerEffect& operator=(const CMangaLayerEffect&) = delete;

    // --- Settings ------------------------------------------------------------------------------
    // Copies the four settings; the images stay (the copy renders its own).
    void CopySettings(const CMangaLayerEffect& other);
    void SetType(int32_t t) { type = t; }
    int32_t GetType() const { return type; }
    // The rim is 1 to 10 pixels wide.
    void SetEdgeWidth(int32_t w) { edgeWidth = w < 1 ? 1 : w > 10 ? 10 : w; }
    int32_t GetEdgeWidth() const { return edgeWidth; }
    // The rim's strength is a byte: files may hold anything.
    void SetEdgeAlpha(int32_t a) { edgeAlpha = a < 0 ? 0 : a > 255 ? 255 : a; }
    int32_t GetEdgeAlpha() const { return edgeAlpha; }
    void SetIgnore(bool on) { ignoreBorder = on; }
    bool GetIgnore() const { return ignoreBorder; }
    // Type 1 or 2: the kinds the document file stores.
    bool IsWatercolor() const { return type == 1 || type == 2; }
    bool IsActive() const { return type != 0; }
    // What the kernels are handed: rim kind 0 for type 1, 1 for type 2, -1 (a plain copy)
    // otherwise; settings held to their ranges whatever was stored in the fields.
    TEdgeEffectParam MakeParam() const;

    // --- Images --------------------------------------------------------------------------------
    // The layer's size; images already made are resized (emptied), the others are made by the
    // first update that needs them. False when an image could not be had (the effect is then
    // empty, and an update tries again).
    bool Resize(int w, int h);
    // Masks, outputs and every level back to their fills; nothing is shown until the next
    // whole update.
    void Clear();
    // Whether an output of that depth holds the layer as last updated (the layer then shows it).
    bool HasOutput32() const { return rendered32; }
    bool HasOutput64() const { return rendered64; }
    // Level 0 is the output, 1..10 its levels; null for another level or an output never made.
    Image32* GetLevel32(int level) const;
    Image64* GetLevel64(int level) const;
    Image8* GetEdgeMask() const { return edgeMask.get(); }
    // Bytes of the tiles and tables the effect holds.
    uint64_t GetMemoryBytes() const;

    // --- Updates -------------------------------------------------------------------------------
    // After the layer's pixels changed: the whole image (rect null) or a rectangle of it. A
    // rectangle update leaves the output inside the rectangle as a whole update would, reading
    // width + 2 pixels around it, and writes nothing outside. With type 0 the effect is cleared
    // instead. An image of another size than the effect's, or an output not yet rendered, makes
    // it a whole update. False when an image or tile could not be had (nothing is then shown
    // from the output).
    bool Update32(const Image32& image, const TRect* rect);
    bool Update64(const Image64& image, const TRect* rect);
    // 8- and 1-bit layers get no rim: the output is the layer drawn in its colour.
    bool Update8bpp(const Image8& image, const TRect* rect, uint32_t colour);
    bool Update1bpp(const Image1& image, const TRect* rect, uint32_t colour);

    int32_t type = 0;  // 0 none, 1 watercolour edge, 2 the stronger one
    int32_t edgeWidth = 3;
    int32_t edgeAlpha = 255;
    bool ignoreBorder = false;  // no rim where the content meets the image border
    int width = 0;
    int height = 0;

private:
    bool Prepare32(int w, int h);
    bool Prepare64(int w, int h);
    bool PrepareMasks(int w, int h);

    std::unique_ptr<Image8> edgeMask;
    std::unique_ptr<Image8> scratchMask;
    std::unique_ptr<Image32> output32;
    std::unique_ptr<CImageTileMip<CImage32, CImage32>> chain32;
    std::unique_ptr<Image64> output64;
    std::unique_ptr<CImageTileMip<CImage64, CImage64>> chain64;
    bool rendered32 = false;
    bool rendered64 = false;
};

}  // namespace neet
