// Decoded brush tips: the 32-bit tip picture with its 8-bit ink mask and ten halved copies of
// both, the 64-slot caches the parameter sets of a brush point into, and the per-brush set of
// those caches with the texture images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/plain/image.h"

namespace neet {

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
};

}  // namespace neet
