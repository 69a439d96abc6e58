/*
 * Maps a document's layer list onto animation frames and answers which frame a layer belongs to,
 * which frames are drawn and which one comes before or after. Frame numbers are counted afresh
 * from the layer list on each call, so they follow edits without any notice. The current frame is
 * different: it is stored when a layer is chosen and compared later by the visibility tests. The
 * onion-skin slots are owned here too, and are handed out as pointers that may be null.
 */
#include "engine/anime/anime.h"

#include <new>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Either allocation may fail and leave a null image; code that uses a slot has to test both
// pointers, as RenderSlot does.
TOnionCache::TOnionCache()
    : mask(new (std::nothrow) CImageTile<CImage8, 128>()),
      color(new (std::nothrow) CImageTile<CImage32, 128>()) {
    maskMips.AttachBase(mask.get());
    colorMips.AttachBase(color.get());
}

TOnionCache::~TOnionCache() {
    // The chains point at the images; drop their levels before the images go.
    maskMips.DestroyLevels();
    colorMips.DestroyLevels();
}

CMangaAnime::CMangaAnime(CMangaEngine* e) : document(e) {}

CMangaAnime::~CMangaAnime() = default;

void CMangaAnime::CopySettingsFrom(const CMangaAnime& other) {
    enabled = other.enabled;
    showNextPrev = other.showNextPrev;
    loop = other.loop;
    // The two counts go through their setters so that the copied values are clamped again.
    SetFps(other.fps);
    SetOnionCount(other.onionCount);
    baseLayer = other.baseLayer;
    onionBlend = other.onionBlend;
}

namespace {

int32_t LayerCount(const CMangaEngine* doc) {
    return doc ? doc->GetLayers()->GetCount() : 0;
}

const CMangaLayer* LayerAt(const CMangaEngine* doc, int32_t i) {
    return doc ? doc->GetLayers()->GetItem(i) : nullptr;
}

bool IsTopLevel(const CMangaLayer* layer) {
    return layer && layer->GetParentId() == -1;
}

}  // namespace

// Counts the top-level entries strictly below i, so a folder's children share its number only when
// they are listed below it. For child, child, folder, layer the results are 0, 0, 0, 1.
int32_t CMangaAnime::GetFrameNumber(int32_t i) const {
    const int32_t n = LayerCount(document);
    if (i < 0 || i >= n) return -1;
    int32_t frames = 0;
    for (int32_t j = 0; j < i; ++j) {
        if (IsTopLevel(LayerAt(document, j))) ++frames;
    }
    return frames;
}

int32_t CMangaAnime::GetFrameLayerIndex(int32_t k) const {
    if (k < 0) return -1;
    const int32_t n = LayerCount(document);
    int32_t seen = 0;
    for (int32_t j = 0; j < n; ++j) {
        if (!IsTopLevel(LayerAt(document, j))) continue;
        if (seen == k) return j;
        ++seen;
    }
    return -1;
}

std::vector<int32_t> CMangaAnime::BuildFrameList() const {
    std::vector<int32_t> list;
    const int32_t n = LayerCount(document);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t top = document->GetTopLevelIndex(i);
        if (top < 0) continue;
        // Only the last entry is compared, so a frame appears once as long as its layers are
        // adjacent.
        if (list.empty() || list.back() != top) list.push_back(top);
    }
    return list;
}

// With frames at 2, 3 and 5 and the base layer on, baseIndex becomes 2 and the list 3, 5. A lone
// frame stays in the list.
void CMangaAnime::GetFrameList(std::vector<int32_t>& list, int32_t& baseIndex) const {
    list = BuildFrameList();
    baseIndex = 0;
    if (baseLayer && list.size() >= 2) {
        baseIndex = list.front();
        list.erase(list.begin());
    }
}

bool CMangaAnime::IsLayerInShownFrame(int32_t i) const {
    return IsFrameShown(GetFrameNumber(i));
}

bool CMangaAnime::IsFrameShown(int32_t frame) const {
    // currentFrame can itself be -1 after SetCurrentFrameFromLayer got a bad index; without this
    // test -1 would match it.
    if (frame < 0) return false;
    if (baseLayer && frame == 0) return true;
    return frame == currentFrame;
}

int32_t CMangaAnime::ActiveFrameNeighbour(int step) const {
    if (!document) return -1;
    const std::vector<int32_t> list = BuildFrameList();
    if (list.size() < 2) return -1;
    const int32_t top = document->GetTopLevelIndex(document->GetLayers()->GetCurrent());
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k] != top) continue;
        // Widened and signed, so stepping back from position 0 gives -1 instead of wrapping.
        const int64_t other = static_cast<int64_t>(k) + step;
        if (other < 0 || other >= static_cast<int64_t>(list.size())) return -1;
        return list[static_cast<size_t>(other)];
    }
    return -1;
}

// Goes by the active layer, not by currentFrame. A layer is excluded only when both top folders
// are found and differ; if either is missing the answer is true.
bool CMangaEngine::IsInActiveOrBaseFrame(int32_t index) const {
    if (!anime || !anime->enabled) return true;
    const CMangaLayer* layer = layers.GetItem(index);
    const CMangaLayer* frame = layer ? GetTopFolderByIdCached(layer->GetId()) : nullptr;
    if (anime->baseLayer && frame && !anime->frameList.empty() &&
        frame == layers.GetItem(anime->frameList.front())) {
        return true;
    }
    const CMangaLayer* active = layers.GetCurrentItem();
    const CMangaLayer* activeFrame = active ? GetTopFolderByIdCached(active->GetId()) : nullptr;
    return !(frame && activeFrame && frame != activeFrame);
}

int32_t CMangaAnime::NextFrameIndex() const {
    return ActiveFrameNeighbour(1);
}

int32_t CMangaAnime::PrevFrameIndex() const {
    return ActiveFrameNeighbour(-1);
}

int32_t CMangaAnime::SetCurrentFrameFromLayer(int32_t i) {
    currentFrame = GetFrameNumber(i);
    return currentFrame;
}

// Clamps instead of refusing: 0 becomes 1 and 500 becomes 120.
void CMangaAnime::SetFps(int32_t value) {
    fps = value < kAnimeMinFps ? kAnimeMinFps : (value > kAnimeMaxFps ? kAnimeMaxFps : value);
}

void CMangaAnime::SetOnionCount(int32_t value) {
    onionCount = value < 1 ? 1 : (value > kAnimeMaxOnionCount ? kAnimeMaxOnionCount : value);
}

// The bound is the array size, not onionCount, so slots beyond the count are returned as well;
// UpdateOnionCaches keeps those empty.
TOnionCache* CMangaAnime::GetPrevCache(int slot) {
    return (slot >= 0 && slot < kAnimeMaxOnionCount) ? &prev[slot] : nullptr;
}

TOnionCache* CMangaAnime::GetNextCache(int slot) {
    return (slot >= 0 && slot < kAnimeMaxOnionCount) ? &next[slot] : nullptr;
}

namespace {

// A chain of a slot that may not exist.
template <class Mips>
Mips* ChainOf(TOnionCache* cache, Mips TOnionCache::*chain) {
    return cache ? &(cache->*chain) : nullptr;
}

}  // namespace

CImageTileMip8* CMangaAnime::GetPrevMaskMips(int slot) {
    return ChainOf(GetPrevCache(slot), &TOnionCache::maskMips);
}

CImageTileMip32* CMangaAnime::GetPrevColorMips(int slot) {
    return ChainOf(GetPrevCache(slot), &TOnionCache::colorMips);
}

CImageTileMip8* CMangaAnime::GetNextMaskMips(int slot) {
    return ChainOf(GetNextCache(slot), &TOnionCache::maskMips);
}

CImageTileMip32* CMangaAnime::GetNextColorMips(int slot) {
    return ChainOf(GetNextCache(slot), &TOnionCache::colorMips);
}

}  // namespace neet
