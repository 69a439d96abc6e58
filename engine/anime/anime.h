// Frame animation of a document: its settings, the list of frames (the top-level entries of the
// layer list), the frame being shown and the onion-skin pictures of its neighbours.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/tiles/mip.h"

namespace neet {

class CMangaEngine;

constexpr int32_t kAnimeMinFps = 1;
constexpr int32_t kAnimeMaxFps = 120;
constexpr int32_t kAnimeMaxOnionCount = 3;

// One onion-skin picture: an 8-bit mask of the frame and, when skins are drawn in colour, its
// 32-bit picture, each with its mip chain (level 0 is the image itself).
struct TOnionCache {
    TOnionCache();
    ~TOnionCache();
    TOnionCache(const TOnionCache&) = delete;
    TOnionCache& operator=(const TOnionCache&) = delete;

    std::unique_ptr<CImageTile<CImage8, 128>> mask;
    CImageTileMip8 maskMips;
    std::unique_ptr<CImageTile<CImage32, 128>> color;
    CImageTileMip32 colorMips;
};

class CMangaAnime {
public:
    explicit CMangaAnime(CMangaEngine* e);
    ~CMangaAnime();
    CMangaAnime(const CMangaAnime&) = delete;
    CMangaAnime& operator=(const CMangaAnime&) = delete;

    // The persistent settings of another document's animation; frames and caches are rebuilt.
    void CopySettingsFrom(const CMangaAnime& other);

    // Number of top-level entries below layer index i; -1 for an index outside the list.
    int32_t GetFrameNumber(int32_t i) const;
    // Index of the k-th top-level entry from the bottom; -1 when there is none.
    int32_t GetFrameLayerIndex(int32_t k) const;
    // The top-level entry of every layer in list order, repeats in a row dropped: one per frame.
    // A layer whose climb finds no top-level entry (a broken tree) belongs to no frame.
    std::vector<int32_t> BuildFrameList() const;
    // The frame list; with the base layer on and two frames or more, the first frame is taken
    // out and given as the base (0 otherwise).
    void GetFrameList(std::vector<int32_t>& list, int32_t& baseIndex) const;
    // Whether the compositor draws layer i in animation mode: it is in the frame shown, or in
    // the base frame when that is on. False for an index outside the list.
    bool IsLayerInShownFrame(int32_t i) const;
    // The same answer for a layer whose frame number is already known (a caller walking the
    // list bottom to top counts the top-level entries as it goes); false for a negative frame.
    bool IsFrameShown(int32_t frame) const;
    // Layer index of the frame after / before the one holding the active layer; -1 when there
    // is none (no wrap-around) or fewer than two frames.
    int32_t NextFrameIndex() const;
    int32_t PrevFrameIndex() const;
    // Shows the frame of layer i and returns its number.
    int32_t SetCurrentFrameFromLayer(int32_t i);

    void SetFps(int32_t value);
    void SetOnionCount(int32_t value);
    int32_t GetFps() const { return fps; }
    int32_t GetOnionCount() const { return onionCount; }

    // Re-renders the onion-skin slots around the frame of layer i (the frame shown).
    void UpdateOnionCaches(int32_t i);

    // Slot 0..2 (the frame 1..3 steps away); null for another slot.
    CImageTileMip8* GetPrevMaskMips(int slot);
    CImageTileMip32* GetPrevColorMips(int slot);
    CImageTileMip8* GetNextMaskMips(int slot);
    CImageTileMip32* GetNextColorMips(int slot);
    TOnionCache* GetPrevCache(int slot);
    TOnionCache* GetNextCache(int slot);

    CMangaEngine* document;
    bool enabled = false;
    bool showNextPrev = true;
    bool loop = false;
    int32_t fps = 24;
    int32_t onionCount = 1;
    int32_t currentFrame = 0;
    bool baseLayer = false;
    int32_t onionBlend = 0;  // 0 by luminance, 1 by opacity, 2 with colour
    TOnionCache prev[kAnimeMaxOnionCount];
    TOnionCache next[kAnimeMaxOnionCount];
    std::vector<int32_t> frameList;

private:
    void RenderSlot(TOnionCache& cache, int32_t frame);
    void ClearSlot(TOnionCache& cache);
    int32_t ActiveFrameNeighbour(int step) const;
};

}  // namespace neet
