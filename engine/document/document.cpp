// The document record: construction, teardown, settings copies and canvas sizing.
#include "engine/document/document.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "engine/anime/anime.h"
#include "engine/color/icc_profiles.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Brings a side into 1 .. kDocumentMaxSide, so 0 or -5 becomes 1 and no canvas buffer is asked for
// with an empty side.
int ClampSide(int v) {
    return std::min(std::max(v, 1), kDocumentMaxSide);
}

}  // namespace

CMangaEngine::CMangaEngine() {
    Construct();
}

// The tiled images are created here without a size. SetCanvasSize later replaces all of them,
// except naviImage, with images of the canvas size, while width and height start at their header
// default of 10.
void CMangaEngine::Construct() {
    naviImage.reset(new CImage32(1, 1));
    reducedImage.reset(new CImage32(1, 1));
    backup64.reset(new CImageTile<CImage64, 128>());
    backup32.reset(new CImageTile<CImage32, 128>());
    backup16.reset(new CImageTile<CImage16, 128>());
    backup8.reset(new CImageTile<CImage8, 128>());
    backup1.reset(new CImageTile<CImage1, 128>());
    selectionBackup.reset(new CImageTile<CImage8, 128>());
    maskBackup.reset(new CImageTile<CImage16, 128>());
    compositeCache.reset(new CImageTile<CImage32, 128>());
    CreateSubObjects();
}

// The row pointers are set to null without being freed, so this may run only while the document
// owns no rows. SetCanvasSize uses tileCache without a null check and so depends on this having
// run.
void CMangaEngine::CreateSubObjects() {
    working = false;
    layerPanelScroll = 0;
    liquifyPending = false;
    showActiveOnly = false;
    highDepth = 0;
    rowCache = nullptr;
    rowCacheCount = 0;
    fallbackRow = nullptr;
    anime.reset(new CMangaAnime(this));
    tileCache.reset(new CMangaTileCache(this));
    drawer.reset(new CMangaDrawer(this));
    overlayImages.reset(new CMangaOverlayImages(this));
    iccProfiles.reset(new CMangaICCProfiles());
}

CMangaEngine::~CMangaEngine() {
    ClearComposite();
    FreeRowCache();
    // The compositor and the caches refer to the layers, so they go first.
    anime.reset();
    tileCache.reset();
    drawer.reset();
    overlayImages.reset();
    iccProfiles.reset();
    compositeCache.reset();
    DeleteAllSelections();
    layers.Clear();
}

// rowCacheCount must still be the length of the current table. Entries may be null, since delete[]
// ignores null. The members end null and zero, so a second call does nothing.
void CMangaEngine::FreeRowCache() {
    if (rowCache) {
        for (int32_t i = 0; i < rowCacheCount; ++i) delete[] rowCache[i];
        delete[] rowCache;
    }
    rowCache = nullptr;
    rowCacheCount = 0;
    delete[] fallbackRow;
    fallbackRow = nullptr;
}

// Drops the merged rows but keeps the table of pointers and fallbackRow. A null entry means the
// row is not built.
void CMangaEngine::ClearComposite() {
    for (int32_t i = 0; i < rowCacheCount; ++i) {
        delete[] rowCache[i];
        rowCache[i] = nullptr;
    }
    // Back to the default fill with the grid kept: freeing the tiles would also free the
    // tables and leave a sized image without them.
    if (compositeCache) compositeCache->ClearToDefault();
}

void CMangaEngine::CaptureModifierKeys() {
    shiftDown = IsKeyDown(kVkShift);
    ctrlDown = IsKeyDown(kVkControl);
}

void CMangaEngine::DeleteAllSelections() {
    // The reference to the pointer lets the loop null the slot itself. It covers the whole array,
    // not just selectionCount slots, and leaves no dangling pointer.
    for (CMangaSelection*& s : selections) {
        delete s;
        s = nullptr;
    }
    selectionCount = 0;
    currentSelection = 0;
}

void CMangaEngine::CopyDocumentSettings(const CMangaEngine& other) {
    if (&other == this) return;
    modified = other.modified;
    editCount = other.editCount;
    title = other.title;
    comicGuide = other.comicGuide;
    snaps = other.snaps;
    guides = other.guides;
    createTime = other.createTime;
    revision = other.revision;
    // Only the numbers are taken over. The row table, caches and backups keep their own size,
    // which SetCanvasSize alone changes here.
    width = other.width;
    height = other.height;
    dpi = other.dpi;
    checkerBG = other.checkerBG;
    bgColor = other.bgColor;
}

void CMangaEngine::SaveNaviImages(CImage32& image1, CImage32& image2, double& scale) const {
    CopyFrom(image1, *naviImage);
    CopyFrom(image2, *reducedImage);
    scale = reducedScale;
}

void CMangaEngine::RestoreNaviImages(const CImage32& image1, const CImage32& image2, double scale) {
    CopyFrom(*naviImage, image1);
    CopyFrom(*reducedImage, image2);
    reducedScale = scale;
}

namespace {

// A fresh tiled image of the size, or null when its tables cannot be had.
template <class Img>
std::unique_ptr<CImageTile<Img, 128>> NewTiles(int w, int h) {
    std::unique_ptr<CImageTile<Img, 128>> image(new (std::nothrow) CImageTile<Img, 128>());
    // An image whose Resize fails is dropped, so callers need to test only for null.
    if (image && !image->Resize(w, h)) image.reset();
    return image;
}

}  // namespace

// Works in two stages: build every new buffer in locals, then swap them in. Old and new buffers
// exist together for a while, which costs memory but lets a failure return with the old ones still
// in place.
bool CMangaEngine::SetCanvasSize(int w, int h) {
    w = ClampSide(w);
    h = ClampSide(h);
    // Everything that can fail is had before anything changes.
    std::unique_ptr<uint32_t*[]> newRows(new (std::nothrow) uint32_t*[h]());
    // The trailing () zeroes the pixels, which makes this row transparent black.
    std::unique_ptr<uint32_t[]> newFallback(new (std::nothrow) uint32_t[w]());
    auto composite = NewTiles<CImage32>(w, h);
    auto b64 = NewTiles<CImage64>(w, h);
    auto b32 = NewTiles<CImage32>(w, h);
    auto b16 = NewTiles<CImage16>(w, h);
    auto b8 = NewTiles<CImage8>(w, h);
    auto b1 = NewTiles<CImage1>(w, h);
    auto selection = NewTiles<CImage8>(w, h);
    auto mask = NewTiles<CImage16>(w, h);
    std::unique_ptr<CImage32> reduced(new (std::nothrow) CImage32());
    // The null tests come before Resize, so reduced is not used when its allocation failed. Its
    // sides are a quarter, at least 1: a 10 x 3 canvas gives 2 x 1.
    if (!newRows || !newFallback || !composite || !b64 || !b32 || !b16 || !b8 || !b1 ||
        !selection || !mask || !reduced || !reduced->Resize(std::max(w / 4, 1), std::max(h / 4, 1)))
        return false;
    // brushWork is changed in place rather than built aside, so a failure prepares it again for
    // width and height, which still hold the old size here.
    if (!brushWork.Prepare(w, h)) {
        brushWork.Prepare(width, height);
        return false;
    }
    // The tile cache keeps its old picture when it cannot take the new size.
    if (!tileCache->Resize(w, h)) {
        // brushWork has already taken the new size by now and must go back to the old one.
        brushWork.Prepare(width, height);
        return false;
    }

    ClearComposite();
    // Must come before rowCacheCount changes, because the old count tells how many rows to delete.
    FreeRowCache();
    width = w;
    height = h;
    // The raw members take over ownership from the smart pointers, and FreeRowCache deletes them
    // later. The new table starts with every entry null.
    rowCache = newRows.release();
    rowCacheCount = h;
    fallbackRow = newFallback.release();
    compositeCache = std::move(composite);
    backup64 = std::move(b64);
    backup32 = std::move(b32);
    backup16 = std::move(b16);
    backup8 = std::move(b8);
    backup1 = std::move(b1);
    selectionBackup = std::move(selection);
    maskBackup = std::move(mask);
    reducedImage = std::move(reduced);
    return true;
}

}  // namespace neet
