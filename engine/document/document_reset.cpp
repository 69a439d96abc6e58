// Bringing a document into a known state: an empty canvas, a new document with its first layer
// (empty or from an image), copies of whole documents, the navigator's sizes and the memory
// questions of the debug report and the history budget.
#include <algorithm>
#include <cmath>

#include "base/system/startup_log.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The one layer of a new document: id 0, the first default name, active and alone selected.
CMangaLayer* AddFirstLayer(CMangaEngine& doc, int32_t kind) {
    // Append reports the new layer's position here, so a layer that fails Init can be taken out
    // again by that same index and no half-built layer stays in the list.
    int32_t index = -1;
    CMangaLayer* layer = doc.layers.Append(&index);
    if (!layer) return nullptr;
    if (!layer->Init(kind, doc.width, doc.height, &doc)) {
        doc.layers.RemoveAt(index);
        return nullptr;
    }
    layer->SetName(doc.GenerateLayerName(CMangaEngine::LayerNameWord(0)));
    layer->UpdateThumbnail();
    return layer;
}

// An image that was never allocated counts as zero bytes, so callers can add up optional buffers
// without testing each one.
template <class Img>
uint64_t TileBytes(const std::unique_ptr<Img>& image) {
    return image ? uint64_t(image->GetMemorySize()) : 0;
}

// Both factors are widened to 64 bits before the multiplication: a 30000 by 30000 image at four
// bytes a pixel needs 3.6 billion bytes, more than a signed 32-bit int holds. A missing image or a
// negative height gives zero.
uint64_t RowBytes(const std::unique_ptr<CImage32>& image) {
    return image ? uint64_t(image->BytesPerRow()) * uint64_t(std::max(image->height, 0)) : 0;
}

}  // namespace

// The size is tried first, so a refused one returns before layers, selections and overlays are
// cleared. On success the document has no layers and one fresh selection of canvas size; callers
// such as Initialize add the first layer. The result after clearing is that of AddSelect, so false
// can also mean an already emptied document.
bool CMangaEngine::Reset(int w, int h) {
    DebugLogBegin("Engine Resize");
    const bool sized = SetCanvasSize(w, h);
    // Ends the log step before the early return below, so a refused size doesn't leave the step
    // open.
    DebugLogEnd();
    if (!sized) return false;
    DebugLogBegin("Engine Clear");
    layers.Clear();
    DeleteAllSelections();
    overlayImages->Clear();
    DebugLogEnd();
    DebugLogBegin("Engine AddSelect");
    const bool selected = AddSelect(width, height);
    DebugLogEnd();
    DebugLogBegin("Engine Comic");
    ResetComicGuide();
    comicGuide.visible = false;
    DebugLogEnd();
    return selected;
}

// Once Reset has succeeded the old content is gone, even if adding the first layer then fails.
bool CMangaEngine::Initialize(int w, int h, int32_t kind) {
    if (!Reset(w, h)) return false;
    if (!AddFirstLayer(*this, kind)) return false;
    SetActiveLayer(layers.GetCurrent());
    return true;
}

// The first image sets the canvas size and becomes the bottom layer; each later one goes at the
// origin of a layer of its own. An empty list gives a blank 320 by 240 document. A null or failing
// first image ends the call, while a later failure only skips that image and its folder and makes
// the final result false.
bool CMangaEngine::InitializeFromImages(const std::vector<const CImage32*>& images, bool asFrames) {
    if (images.empty()) return Initialize(320, 240, kLayer32bpp);
    if (!images[0] || !InitializeFromImage32(*images[0])) return false;
    bool ok = true;
    for (size_t k = 0; k < images.size(); ++k) {
        if (k > 0) {
            CMangaLayer* layer = images[k] ? AddLayer(nullptr, false, false) : nullptr;
            if (!layer || !BltImageToTiles(layer->GetImage32(), 0, 0, *images[k])) {
                ok = false;
                continue;
            }
            layer->OnUpdate();
            RefreshAfterInsert(layer);
        }
        if (asFrames) {
            // Fetched before AddFolder, so it is still the image layer whatever the new folder
            // does to the current index.
            CMangaLayer* active = layers.GetCurrentItem();
            CMangaLayer* folder = AddFolder(nullptr, false, false);
            if (!folder || !active) {
                ok = false;
                continue;
            }
            // The folder goes on top; the image moves into it, directly below.
            active->SetParentId(folder->GetId());
            // Positions are looked up by id because adding the folder may have shifted them. With
            // the image at 0 and the folder at 1 nothing moves; with the image at 2 and the folder
            // at 5 the call is Move(4, 2), destination first.
            const int at = GetLayerIndexById(active->GetId());
            const int folderAt = GetLayerIndexById(folder->GetId());
            if (at >= 0 && folderAt >= 0 && at != folderAt - 1) {
                layers.Move(folderAt - 1, at);
            }
            // Parent links are set by id, but the indices derived from them depend on list order,
            // so they are rebuilt after the move. The active index is looked up anew for the same
            // reason.
            RebuildParentIndices();
            SetActiveLayer(GetLayerIndexById(active->GetId()));
        }
    }
    return ok;
}

namespace {

// A source the canvas can hold whole; anything else is refused before the document changes.
bool FitsCanvas(int w, int h) {
    return w >= 1 && h >= 1 && w <= kDocumentMaxSide && h <= kDocumentMaxSide;
}

// The accessor picks the layer image whose pixel type matches the source. Sizes are compared
// before the copy, and a failure from that point on leaves the new blank document in place, not
// the previous one.
template <class Img>
bool InitFromTiles(CMangaEngine& doc, const Img& source, int32_t kind,
                   Img& (CMangaLayer::*get)() const) {
    if (!FitsCanvas(source.width, source.height)) return false;
    if (!doc.Initialize(source.width, source.height, kind)) return false;
    CMangaLayer* layer = doc.GetLayer(0);
    if (!layer || (layer->*get)().width != source.width ||
        (layer->*get)().height != source.height || !((layer->*get)().CopyFrom(source)))
        return false;
    // The pixels went straight into the tile image, so the layer has to be told of the change
    // before the document refreshes from it.
    layer->OnUpdate();
    doc.UpdateAll(doc.layers.GetCurrent());
    return true;
}

}  // namespace

// In this and the next three methods the layer kind and the accessor must name the same depth. The
// compiler checks the accessor against the source type, but the kind is a plain integer it can't
// check.
bool CMangaEngine::InitializeFromTiles1(const CImageTile<CImage1, 128>& source) {
    return InitFromTiles(*this, source, kLayer1bpp, &CMangaLayer::GetImage1);
}
bool CMangaEngine::InitializeFromTiles8(const CImageTile<CImage8, 128>& source) {
    return InitFromTiles(*this, source, kLayer8bpp, &CMangaLayer::GetImage8);
}
bool CMangaEngine::InitializeFromTiles32(const CImageTile<CImage32, 128>& source) {
    return InitFromTiles(*this, source, kLayer32bpp, &CMangaLayer::GetImage32);
}
bool CMangaEngine::InitializeFromTiles64(const CImageTile<CImage64, 128>& source) {
    return InitFromTiles(*this, source, kLayer64bpp, &CMangaLayer::GetImage64);
}

// The plain-image versions take the canvas size from the source and paste it at the origin,
// converting rows to tiles instead of copying tiles. The size check comes before Initialize, so an
// unusable source leaves the document as it was.
bool CMangaEngine::InitializeFromImage1(const CImage1& source) {
    if (!FitsCanvas(source.width, source.height)) return false;
    if (!Initialize(source.width, source.height, kLayer1bpp)) return false;
    CMangaLayer* layer = GetLayer(0);
    if (!layer || !PasteImage1(layer->GetImage1(), 0, 0, source)) return false;
    layer->OnUpdate();
    UpdateAll(layers.GetCurrent());
    return true;
}

bool CMangaEngine::InitializeFromImage8(const CImage8& source) {
    if (!FitsCanvas(source.width, source.height)) return false;
    if (!Initialize(source.width, source.height, kLayer8bpp)) return false;
    CMangaLayer* layer = GetLayer(0);
    if (!layer || !PasteImage8(layer->GetImage8(), 0, 0, source)) return false;
    layer->OnUpdate();
    UpdateAll(layers.GetCurrent());
    return true;
}

// Also the first step of InitializeFromImages, which relies on it to set the canvas size.
bool CMangaEngine::InitializeFromImage32(const CImage32& source) {
    if (!FitsCanvas(source.width, source.height)) return false;
    if (!Initialize(source.width, source.height, kLayer32bpp)) return false;
    CMangaLayer* layer = GetLayer(0);
    if (!layer || !BltImageToTiles(layer->GetImage32(), 0, 0, source)) return false;
    layer->OnUpdate();
    UpdateAll(layers.GetCurrent());
    return true;
}

// Both images are built in locals and stored together with their scale only when everything
// succeeded, so a failure keeps the previous navigator intact.
bool CMangaEngine::SetNaviSize(int w, int h) {
    if (w < 1 || h < 1 || w > kDocumentMaxSide || h > kDocumentMaxSide) return false;
    std::unique_ptr<CImage32> navi(new (std::nothrow) CImage32());
    if (!navi || !navi->Resize(w, h)) return false;
    // Finds the last halving before the canvas would fit the navigator. A 4000 by 3000 canvas with
    // a 300 by 225 navigator first fits at 1/16 (250 by 187.5), so level is 3 and the reduced
    // image is 500 by 375 at scale 1/8. If even 1/1024 doesn't fit, level stays 10.
    int level = 10;
    for (int i = 0; i < 10; ++i) {
        const double f = std::ldexp(1.0, -(i + 1));
        if (w >= width * f && h >= height * f) {
            level = i;
            break;
        }
    }
    const double scale = std::ldexp(1.0, -level);
    // Truncation could give zero on a very narrow canvas: 10 pixels at 1/128 becomes 0, so each
    // side is held to at least 1.
    const int rw = std::max(int(width * scale), 1);
    const int rh = std::max(int(height * scale), 1);
    std::unique_ptr<CImage32> reduced(new (std::nothrow) CImage32());
    if (!reduced || !reduced->Resize(rw, rh)) return false;
    naviImage = std::move(navi);
    reducedImage = std::move(reduced);
    reducedScale = scale;
    return true;
}

// Copies settings and counts but no content: every layer starts as a blank 32bpp one, whatever its
// source is. Copying from itself is refused, since clearing the layers would destroy the source.
bool CMangaEngine::CopyStructureFrom(const CMangaEngine& other) {
    if (&other == this) return false;
    if (!SetCanvasSize(other.width, other.height)) return false;
    CopyDocumentSettings(other);
    highDepth = other.highDepth;
    layers.Clear();
    bool ok = true;
    for (int i = 0; i < other.layers.GetCount(); ++i) {
        int32_t index = -1;
        CMangaLayer* layer = layers.Append(&index);
        if (!layer || !layer->Init(kLayer32bpp, width, height, this)) ok = false;
    }
    // The loop below appends at selectionCount, so the old selections have to be gone first.
    DeleteAllSelections();
    const int n = std::min(other.selectionCount, kDocumentMaxSelections);
    for (int j = 0; j < n; ++j) {
        CMangaSelection* s = new (std::nothrow) CMangaSelection();
        if (!s) {
            ok = false;
            break;
        }
        s->engine = this;
        selections[selectionCount++] = s;
    }
    // The last selection becomes current, so three give index 2; with none the index is 0.
    currentSelection = std::max(selectionCount - 1, 0);
    return ok;
}

// Builds the structure first, then fills layers and selections by matching index. A failed item
// makes the result false but doesn't stop the rest from being copied.
bool CMangaEngine::CopyDocumentFrom(const CMangaEngine& other) {
    if (&other == this) return false;
    bool ok = CopyStructureFrom(other);
    const int32_t base = 0;
    for (int i = 0; i < layers.GetCount(); ++i) {
        CMangaLayer* layer = GetLayer(i);
        const CMangaLayer* source = other.GetLayer(i);
        if (!layer || !source) continue;
        if (!layer->CopyFrom(*source, this)) ok = false;
        RemapPastedId(layer, &other, source, base);
    }
    for (int j = 0; j < selectionCount; ++j) {
        if (!selections[j]->CopyFrom(*other.selections[j])) ok = false;
        // Set after CopyFrom so the selection points to this document, whatever the copy wrote
        // there.
        selections[j]->engine = this;
    }
    overlayImages->Clear();
    for (int k = 0; k < other.overlayImages->GetCount(); ++k) {
        CMangaOverlayImage* item = overlayImages->Add();
        const CMangaOverlayImage* source = other.overlayImages->Get(k);
        if (!item || !source || !item->CopyFrom(*source)) ok = false;
    }
    // The source's active index is clamped to the layers present here: 5 with only four layers
    // becomes 3, and an empty document gets 0.
    const int active = other.layers.GetCount() > 0 ? other.layers.GetCurrent() : 0;
    SetActiveLayer(std::min(std::max(active, 0), std::max(layers.GetCount() - 1, 0)));
    return ok;
}

// Counts working buffers only, no layers or selections; both totals below start from it.
uint64_t CMangaEngine::GetCacheMemorySize() const {
    return RowBytes(naviImage) + RowBytes(reducedImage) + brushWork.GetMemorySize() +
           TileBytes(compositeCache) + TileBytes(backup64) + TileBytes(backup32) +
           TileBytes(backup16) + TileBytes(backup8) + TileBytes(backup1);
}

// Adds the object's own size and, for layers, their tile memory alone.
uint64_t CMangaEngine::GetMemorySize() const {
    uint64_t bytes = GetCacheMemorySize() + sizeof(CMangaEngine);
    for (int i = 0; i < layers.GetCount(); ++i)
        if (const CMangaLayer* layer = GetLayer(i)) bytes += layer->GetTileMemory();
    for (int j = 0; j < selectionCount; ++j) bytes += selections[j]->GetMemorySize();
    return bytes;
}

// Differs from GetMemorySize in asking layers for GetMemoryUsage and in leaving out the size of
// the document object, so the two results aren't interchangeable.
uint64_t CMangaEngine::GetTotalMemorySize() const {
    uint64_t bytes = GetCacheMemorySize();
    for (int i = 0; i < layers.GetCount(); ++i)
        if (const CMangaLayer* layer = GetLayer(i)) bytes += layer->GetMemoryUsage();
    for (int j = 0; j < selectionCount; ++j) bytes += selections[j]->GetMemorySize();
    return bytes;
}

}  // namespace neet
