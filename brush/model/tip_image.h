// Decoded brush tips: the 32-bit tip picture with its 8-bit ink mask and ten halved copies of
// both, the 64-slot caches the parameter sets of a brush point into, and the per-brush set of
// those caches with the texture images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/plain/image.h"

namespace neet {

class CBrushInfo;

class CBrushTipImage {
public:
    static constexpr int kLevelCount = 11;  // level 0 and ten halved levels

    std::wstring name;
    int32_t layerIndex = 0;
    uint8_t hasAlpha = 0;
    CImage32 image;
    CImage32* levels32[kLevelCount] = {};  // [0] is &image, the rest owned
    CImage8 mask;
    CImage8* levels8[kLevelCount] = {};  // [0] is &mask, the rest owned

    CBrushTipImage();
    ~CBrushTipImage();
    CBrushTipImage(const CBrushTipImage&) = delete;
    CBrushTipImage& operator=(const CBrushTipImage&) = delete;

    // Copies the picture and derives the mask (255 minus the luminance over white) and both
    // pyramids. False when memory runs out; the tip is then left as an empty 1 x 1 tip.
    bool SetImage(const CImage32& picture, const std::wstring& newName, int32_t newLayerIndex);

    int Width() const { return image.Width(); }
    int Height() const { return image.Height(); }
};

// Level k (1..10) of a pyramid whose level 0 and level k - 1 are given. The level must already
// have its size.
bool BuildTipLevel32(CImage32& level, const CImage32& level0, const CImage32& previous);
bool BuildTipLevel8(CImage8& level, const CImage8& level0, const CImage8& previous);

class CBrushTipCache {
public:
    static constexpr int kSlotCount = 64;

    // 64 empty slots, then slot 0 holds an empty tip image.
    CBrushTipCache();
    ~CBrushTipCache();
    CBrushTipCache(const CBrushTipCache&) = delete;
    CBrushTipCache& operator=(const CBrushTipCache&) = delete;

    // A slot outside 0..63 is ignored (false). False also when memory runs out; the slot is then
    // empty.
    bool LoadImage(const CImage32& picture, const std::wstring& name, int slot, int32_t layerIndex);
    bool LoadImageNoName(const CImage32& picture, int slot, int32_t layerIndex);
    void ClearExceptFirst();
    int CountFilled() const;
    // Largest side of the slot's image over the largest side in the cache; 1.0 for an empty or
    // out-of-range slot.
    double GetRelativeScale(int slot) const;
    // A slot outside 0..63 counts as 0; an empty slot gives slot 0's image (maybe none).
    const CBrushTipImage* GetImage(int slot, double& scale) const;
    const CBrushTipImage* GetImageAt(int slot) const;
    // The n-th filled slot (0-based) or -1.
    int FindFilledSlot(int n) const;

private:
    std::unique_ptr<CBrushTipImage> slots_[kSlotCount];
};

// The tip caches and texture images of the brush in use: one 64-slot cache per parameter set,
// and per set the texture's source, its scaled copy and the scaled copy's inverse, which the
// set's texture pointers name while it is attached.
class CBrushTipCacheSet {
public:
    static constexpr int kSetCount = 3;

    CBrushTipCache caches[kSetCount];
    CImage8 textureSources[kSetCount];
    CImage8 textureScaled[kSetCount];
    CImage8 textureMasks[kSetCount];

    CBrushTipCacheSet() = default;
    CBrushTipCacheSet(const CBrushTipCacheSet&) = delete;
    CBrushTipCacheSet& operator=(const CBrushTipCacheSet&) = delete;

    // Null outside 0..2.
    CBrushTipCache* GetCache(int set) {
        return set >= 0 && set < kSetCount ? &caches[set] : nullptr;
    }

    // --- Loading a brush's images (brush_images.cpp) ------------------------------------------
    // Tips come from the brush-image folder (a name missing there falls back to the embedded
    // preset picture of that name), textures from the brush-texture folder. Each loader returns
    // true when every file it tried loaded; a failure leaves an empty tip or the grey default
    // texture, so the brush still paints.
    //
    // For the canvas: classic kinds through LoadClassicImages; a unified brush loads the tips of
    // its enabled sets (not their textures).
    bool LoadBrushImages(CBrushInfo& brush);
    // For previews: as LoadBrushImages, with a unified brush's textures too. Loading goes on
    // after a failure.
    bool LoadPreviewImages(CBrushInfo& brush);
    // The tips of all three sets, enabled or not; always true (the brush list).
    bool LoadAllSetImages(CBrushInfo& brush);
    // The first set's tip (for the kinds that use a tip image) into cache 0, its texture by the
    // file's type, and a script brush's option table from its script. A tip that fails leaves an
    // empty tip in slot 0, never the previous brush's.
    bool LoadClassicImages(CBrushInfo& brush);
    // Frees slots 1..63 of the cache, then an MDP document's layers into slots 0, 1, ... or any
    // other picture into slot 0. False for a file that does not load or a cache outside 0..2.
    bool LoadTipImageFile(int cache, const std::wstring& path, int32_t kind);
    // Frees slots 1..63 of cache k, attaches it to set k and loads every bitmap tip of the set
    // into the slot of its index (an unnamed tip gets a 1 x 1 image). A failed file empties its
    // slot; the others still load.
    bool LoadSetTipImages(CBrushInfo& brush, int k);
    // By the texture file's lower-cased extension: ".mdp", ".png", else the empty texture (true).
    bool LoadSetTexture(CBrushInfo& brush, int k);
    // The empty texture: 32 x 32 of 128, detached from the set.
    void ResetSetTexture(CBrushInfo& brush, int k);
    // The bottom 8-bit layer of an MDP document, attached to the set when the kind may carry a
    // texture and a file is named. False when a named file does not load.
    bool LoadSetTextureMdp(CBrushInfo& brush, int k);
    // A picture as ink density (alpha x (255 - luma) / 255), attached to the set. False when the
    // file cannot be read; the texture then stays the empty one.
    bool LoadSetTexturePng(CBrushInfo& brush, int k);
};

}  // namespace neet
