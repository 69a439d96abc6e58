// History payloads of whole layers, layer rectangles, several layers and whole documents.
//
// Restores never write into the target until everything they need is had: a whole layer is built
// as a new layer object and then exchanged with the target, rectangle stores are written into
// scratch images whose written cells are then exchanged into the target's images, and a whole
// document builds its layers and selections before the canvas changes.
#include "engine/history/undo_payload.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

template <class T, class... Args>
std::unique_ptr<T> NewObject(Args&&... args) {
    if (!AllocationAllowed()) return nullptr;
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// Some calls below (layer and engine construction, level and thumbnail tables, halftone
// previews) report a refused allocation only through the process-wide count; a capture or a
// build that saw the count move is refused as a whole.
class CFailureWatch {
public:
    bool Failed() const { return CountFlaggedAllocationFailures() != start; }

private:
    uint64_t start = CountFlaggedAllocationFailures();
};

bool ValidLayerSize(int w, int h) {
    return w >= 1 && h >= 1 && w <= CImageTile32::kMaxSide && h <= CImageTile32::kMaxSide;
}

bool ValidMaskSize(int w, int h) {
    return w >= 1 && h >= 1 && w <= CImageTile16::kMaxSide && h <= CImageTile16::kMaxSide;
}

// Offsets are kept as doubles; they always held integers, so truncation gives them back.
int TruncateOffset(double v) {
    if (!std::isfinite(v)) return 0;
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// rect moved by (-dx, -dy). Far-off coordinates are clamped well past any image side, which
// changes nothing a store keeps and cannot overflow.
TRect MoveRectBack(const TRect& rect, int dx, int dy) {
    constexpr int64_t kFar = int64_t(1) << 30;
    const int64_t x0 = std::max<int64_t>(int64_t(rect.x) - dx, -kFar);
    const int64_t y0 = std::max<int64_t>(int64_t(rect.y) - dy, -kFar);
    const int64_t x1 = std::min<int64_t>(int64_t(rect.x) + rect.w - dx, kFar);
    const int64_t y1 = std::min<int64_t>(int64_t(rect.y) + rect.h - dy, kFar);
    if (x1 <= x0 || y1 <= y0) return TRect();
    return TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// Depth of the pixels a capture keeps for a kind; 0 for kinds whose content is their data
// (folders, vector and adjustment layers). Text and pen layers keep their pixels in rectangles
// too: commands that clear or fill a rectangle of them would otherwise not be undone.
int StoredDepth(int32_t kind) {
    switch (kind) {
        case kLayer1bpp:
        case kLayer8bpp:
        case kLayer16bpp:
        case kLayer32bpp:
        case kLayer64bpp:
        case kLayerText:
        case kLayerPen:
            return LayerKindDepth(kind);
        default:
            return 0;
    }
}

bool KeepsTextData(int32_t kind) {
    return kind == kLayer32bpp || kind == kLayerText || kind == kLayerPen;
}

// The payload's stores and the layer's images of one depth.
template <class T>
struct TDepthSlots;

#define NEET_DEPTH_SLOTS(Img, bits)                                                             \
    template <>                                                                                 \
    struct TDepthSlots<Img> {                                                                   \
        static std::unique_ptr<CMangaUndoTiles<Img>>& Tiles(CMangaUndoLayer& p) {               \
            return p.tiles##bits;                                                               \
        }                                                                                       \
        static const CMangaUndoTiles<Img>* Tiles(const CMangaUndoLayer& p) {                    \
            return p.tiles##bits.get();                                                         \
        }                                                                                       \
        static std::unique_ptr<CMangaUndoTiles<Img>>& Backup(CMangaUndoLayer& p) {              \
            return p.backup##bits;                                                              \
        }                                                                                       \
        static const CMangaUndoTiles<Img>* Backup(const CMangaUndoLayer& p) {                   \
            return p.backup##bits.get();                                                        \
        }                                                                                       \
        static CImageTile<Img, 128>& Image(const CMangaLayer& l) { return l.GetImage##bits(); } \
        static CImageTile<Img, 128>& BackupImage(const CMangaLayer& l) {                        \
            return l.GetBackup##bits();                                                         \
        }                                                                                       \
    };

NEET_DEPTH_SLOTS(CImage1, 1)
NEET_DEPTH_SLOTS(CImage8, 8)
NEET_DEPTH_SLOTS(CImage16, 16)
NEET_DEPTH_SLOTS(CImage32, 32)
NEET_DEPTH_SLOTS(CImage64, 64)
#undef NEET_DEPTH_SLOTS

// Calls f with the slots of a depth (1, 8, 16, 32, 64); true for any other depth.
template <class F>
bool WithDepth(int bits, F&& f) {
    switch (bits) {
        case 1:
            return f(TDepthSlots<CImage1>());
        case 8:
            return f(TDepthSlots<CImage8>());
        case 16:
            return f(TDepthSlots<CImage16>());
        case 32:
            return f(TDepthSlots<CImage32>());
        case 64:
            return f(TDepthSlots<CImage64>());
        default:
            return true;
    }
}

// A new store holding image over rect (null: the whole image); null when memory runs out.
template <class T>
std::unique_ptr<CMangaUndoTiles<T>> SaveStore(const CImageTile<T, 128>& image, const TRect* rect,
                                              bool fold, int mode) {
    std::unique_ptr<CMangaUndoTiles<T>> store = NewObject<CMangaUndoTiles<T>>(mode);
    if (!store || !store->SaveRect(image, rect, fold)) return nullptr;
    return store;
}

// Whether store may write into image: a store that is missing, unsaved or of another size
// leaves the image as it is, which is not a failure.
template <class T>
bool StoreFits(const CMangaUndoTiles<T>* store, const CImageTile<T, 128>& image) {
    return store && store->IsSaved() && store->width == image.width &&
           store->height == image.height;
}

// Writes a store into an image of its own; false only when it fits and still fails (memory,
// damage).
template <class T>
bool RestoreStore(const CMangaUndoTiles<T>* store, CImageTile<T, 128>& image) {
    if (!StoreFits(store, image)) return true;
    return store->Restore(image);
}

bool SameGeometry(const CDirtyTileGrid& a, const CDirtyTileGrid& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.TileSize() == b.TileSize() &&
           a.Columns() == b.Columns() && a.Rows() == b.Rows();
}

// A copy of a grid; null when its cells could not be had.
std::unique_ptr<CDirtyTileGrid> CopyGrid(const CDirtyTileGrid& grid) {
    std::unique_ptr<CDirtyTileGrid> copy = NewObject<CDirtyTileGrid>(grid);
    if (!copy || !SameGeometry(*copy, grid)) return nullptr;
    return copy;
}

// --- Whole layers --------------------------------------------------------------------------------

// The layer a whole payload restores, built beside previous (the layer it will replace, whose
// change state it continues; null for a new one) inside document. Null when memory runs out.
std::unique_ptr<CMangaLayer> BuildWholeLayer(const CMangaUndoLayer& p, const CMangaLayer* previous,
                                             CMangaEngine* document) {
    const CFailureWatch watch;
    std::unique_ptr<CMangaLayer> built = NewObject<CMangaLayer>();
    if (!built) return nullptr;
    if (previous) built->CopyProperties(*previous, document, true);
    built->CopyProperties(*p.layer, document, false);
    const int32_t kind = built->GetKind();

    // A payload of a layer that was never sized gives a layer that is not sized either.
    if (ValidLayerSize(p.width, p.height) && !built->SetSize(p.width, p.height)) return nullptr;

    const bool stored = WithDepth(StoredDepth(kind), [&](auto slots) {
        using S = decltype(slots);
        return RestoreStore(S::Tiles(p), S::Image(*built));
    });
    if (!stored) return nullptr;
    if (KeepsTextData(kind)) built->GetText().CopyFrom(p.layer->GetText());
    if (StoredDepth(kind) != 0) built->OnUpdate();
    if (kind == kLayerPen && p.pen && !built->GetPen().CopyFrom(*p.pen)) return nullptr;
    if (p.overlay) built->GetOverlay().CopyFrom(*p.overlay);
    if (p.overlay) built->GetOverlay().CopySelectionFrom(*p.overlay);

    if (p.maskTiles && ValidMaskSize(p.maskWidth, p.maskHeight)) {
        CMangaLayerMask* mask = built->AddMask(p.maskWidth, p.maskHeight);
        if (!mask) return nullptr;
        mask->Reset();
        if (!RestoreStore(p.maskTiles.get(), mask->image)) return nullptr;
        mask->OnUpdate();
        mask->SetOffset(TruncateOffset(p.maskOfsx), TruncateOffset(p.maskOfsy));
        mask->SetEnabled(p.maskEnabled);
    }
    // Stores 0 unless an enabled mask came back.
    built->SetEditTarget(p.maskTiles ? p.editTarget : 0);
    built->MarkChanged();
    if (p.backupGrid) {
        built->GetBackupGrid() = *p.backupGrid;
        if (!SameGeometry(built->GetBackupGrid(), *p.backupGrid)) return nullptr;
    }
    if (watch.Failed()) return nullptr;
    return built;
}

// Puts a built layer's content into target and points it at document.
void PlaceBuiltLayer(CMangaLayer& target, CMangaLayer& built, CMangaEngine* document) {
    target.SwapWith(built);
    target.SetEngine(document);
    if (CMangaLayerMask* mask = target.GetMask()) mask->engine = document;
}

// --- Rectangles ----------------------------------------------------------------------------------

// Marks the cells of a scratch image that a store did not write.
constexpr uint64_t kUnwrittenCell = UINT64_MAX;

// One store written into a scratch image of its target's size.
template <class T>
struct TStagedImage {
    CImageTile<T, 128>* target = nullptr;
    std::unique_ptr<CImageTile<T, 128>> scratch;

    // False when memory runs out or the store is damaged; the target is not touched.
    bool Stage(const CMangaUndoTiles<T>* store, CImageTile<T, 128>& image) {
        if (!StoreFits(store, image)) return true;
        std::unique_ptr<CImageTile<T, 128>> made = NewObject<CImageTile<T, 128>>();
        if (!made) return false;
        made->defaultFill = image.defaultFill;
        if (!made->Resize(image.width, image.height)) return false;
        made->SetAllCounters(kUnwrittenCell);
        if (!store->Restore(*made)) return false;
        target = &image;
        scratch = std::move(made);
        return true;
    }

    // Exchanges the written cells into the target; the target's old tiles leave with the
    // scratch image. Cannot fail.
    void Commit() {
        if (!target) return;
        CImageTile<T, 128>& a = *target;
        CImageTile<T, 128>& b = *scratch;
        for (int i = 0; i < a.tileCount; ++i) {
            if (b.records[i].changeCounter == kUnwrittenCell) continue;
            std::swap(a.tiles[i], b.tiles[i]);
            std::swap(a.fills[i], b.fills[i]);
            if (!a.noCount) a.records[i].changeCounter = b.records[i].changeCounter;
        }
        scratch.reset();
        target = nullptr;
    }
};

// Everything a rectangle payload writes into one layer, had before the layer changes.
struct TStagedRect {
    CMangaLayer* target = nullptr;
    const CMangaUndoLayer* payload = nullptr;
    TStagedImage<CImage1> image1, backup1;
    TStagedImage<CImage8> image8, backup8;
    TStagedImage<CImage16> image16, backup16, mask;
    TStagedImage<CImage32> image32, backup32;
    TStagedImage<CImage64> image64, backup64;

    TStagedImage<CImage1>& Image(TDepthSlots<CImage1>) { return image1; }
    TStagedImage<CImage8>& Image(TDepthSlots<CImage8>) { return image8; }
    TStagedImage<CImage16>& Image(TDepthSlots<CImage16>) { return image16; }
    TStagedImage<CImage32>& Image(TDepthSlots<CImage32>) { return image32; }
    TStagedImage<CImage64>& Image(TDepthSlots<CImage64>) { return image64; }
    TStagedImage<CImage1>& Backup(TDepthSlots<CImage1>) { return backup1; }
    TStagedImage<CImage8>& Backup(TDepthSlots<CImage8>) { return backup8; }
    TStagedImage<CImage16>& Backup(TDepthSlots<CImage16>) { return backup16; }
    TStagedImage<CImage32>& Backup(TDepthSlots<CImage32>) { return backup32; }
    TStagedImage<CImage64>& Backup(TDepthSlots<CImage64>) { return backup64; }

    bool Stage(const CMangaUndoLayer& p, CMangaLayer& t) {
        const CFailureWatch watch;
        target = &t;
        payload = &p;
        const int depth = StoredDepth(p.layer->GetKind());
        const bool staged = WithDepth(depth, [&](auto slots) {
            using S = decltype(slots);
            return Image(slots).Stage(S::Tiles(p), S::Image(t)) &&
                   Backup(slots).Stage(S::Backup(p), S::BackupImage(t));
        });
        if (!staged) return false;
        if (t.HasMask() && p.maskTiles && !mask.Stage(p.maskTiles.get(), t.GetMask()->image))
            return false;
        return !watch.Failed();
    }

    // The derived images are refreshed after the pixels are in place; a level that cannot be
    // had then is left as the refresh leaves it, the pixels stay restored.
    void Commit(CMangaEngine* document) {
        const CMangaUndoLayer& p = *payload;
        CMangaLayer& t = *target;
        t.CopyProperties(*p.layer, document, false);
        // The copy has no mask, so its properties say the pixels are edited; the target keeps
        // its mask, and with it the edit target it had.
        t.SetEditTarget(p.editTarget);
        const int depth = StoredDepth(t.GetKind());
        WithDepth(depth, [&](auto slots) {
            Image(slots).Commit();
            Backup(slots).Commit();
            return true;
        });
        if (depth != 0) t.OnUpdate();
        if (t.HasMask() && p.maskTiles) {
            mask.Commit();
            t.GetMask()->OnUpdate();
        }
        // A grid of another geometry belongs to a layer of another size; its stores were
        // refused as well.
        if (p.backupGrid && SameGeometry(t.GetBackupGrid(), *p.backupGrid))
            t.GetBackupGrid() = *p.backupGrid;
        t.MarkChanged();
    }
};

// --- Selections ----------------------------------------------------------------------------------

// A new empty selection of a canvas; null when memory runs out.
std::unique_ptr<CMangaSelection> NewEmptySelection(CMangaEngine* document, int w, int h) {
    const CFailureWatch watch;
    std::unique_ptr<CMangaSelection> sel = NewObject<CMangaSelection>();
    if (!sel) return nullptr;
    sel->engine = document;
    if (w >= 1 && h >= 1 && !sel->Resize(w, h)) return nullptr;
    if (watch.Failed()) return nullptr;
    return sel;
}

// The selection a payload restores, built apart from the document's; null when memory runs out.
std::unique_ptr<CMangaSelection> BuildSelection(const CMangaUndoDocument& p,
                                                CMangaEngine* document) {
    const CFailureWatch watch;
    std::unique_ptr<CMangaSelection> sel =
        NewEmptySelection(document, p.selectionWidth, p.selectionHeight);
    if (!sel) return nullptr;
    if (!RestoreStore(p.selectionTiles.get(), sel->mask)) return nullptr;
    if (sel->mask.width > 0 && !sel->RebuildLevels()) return nullptr;
    sel->outline.ClearEdges();
    sel->outline.Invalidate();
    sel->selectionState = p.selectionState;
    if (watch.Failed()) return nullptr;
    return sel;
}

// The layer list's order-independent state: flags and current index, to put back exactly after
// layers were appended and removed again.
struct TListState {
    int32_t count = 0;
    int32_t current = 0;
    int32_t flagCurrent = 0;
    std::vector<uint8_t> selected;

    void Save(const CMangaObjectList& list) {
        count = list.GetCount();
        current = list.GetItems().GetCurrent();
        flagCurrent = list.GetFlags().GetCurrent();
        selected.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) selected[size_t(i)] = list.IsSelected(i) ? 1 : 0;
    }
    void Restore(CMangaObjectList& list) const {
        while (list.GetCount() > count) list.RemoveAt(list.GetCount() - 1);
        list.GetItems().SetCurrent(current);
        list.GetFlags().SetCurrent(flagCurrent);
        for (int32_t i = 0; i < count; ++i) list.SetSelected(i, selected[size_t(i)] != 0);
    }
};

std::unique_ptr<CMangaEngine> NewShell(const CMangaEngine& document) {
    std::unique_ptr<CMangaEngine> shell = NewObject<CMangaEngine>();
    if (shell) shell->display = document.display;
    return shell;
}

bool ValidIndices(const CMangaEngine& document, const std::vector<int32_t>& indices) {
    for (int32_t index : indices)
        if (!document.GetLayer(index)) return false;
    return true;
}

// Runs a capture; one that fails, or saw an allocation refused anywhere below it, leaves the
// payload empty.
template <class Payload, class F>
bool Watched(Payload& payload, F&& capture) {
    const CFailureWatch watch;
    if (capture() && !watch.Failed()) return true;
    payload.Clear();
    return false;
}

}  // namespace

// --- CMangaUndoLayer -----------------------------------------------------------------------------

CMangaUndoLayer::CMangaUndoLayer() = default;

CMangaUndoLayer::~CMangaUndoLayer() {
    Clear();
}

void CMangaUndoLayer::Clear() {
    layer.reset();
    tiles64.reset();
    tiles32.reset();
    tiles16.reset();
    tiles8.reset();
    tiles1.reset();
    backup64.reset();
    backup32.reset();
    backup16.reset();
    backup8.reset();
    backup1.reset();
    maskTiles.reset();
    overlay.reset();
    pen.reset();
    backupGrid.reset();
    width = height = 0;
    editTarget = 0;
    maskWidth = maskHeight = 0;
    maskOfsx = maskOfsy = 0.0;
    maskEnabled = false;
}

bool CMangaUndoLayer::Capture(const CMangaLayer* source, CMangaEngine* document) {
    return Watched(*this, [&] {
        Clear();
        if (!source) return false;
        layer = NewObject<CMangaLayer>();
        if (!layer) return false;
        layer->CopyProperties(*source, document, true);
        const int32_t kind = source->GetKind();

        const bool stored = WithDepth(StoredDepth(kind), [&](auto slots) {
            using S = decltype(slots);
            S::Tiles(*this) = SaveStore(S::Image(*source), nullptr, true, mode);
            return S::Tiles(*this) != nullptr;
        });
        if (!stored) return false;
        if (KeepsTextData(kind)) layer->GetText().CopyFrom(source->GetText());

        if (const CMangaLayerMask* mask = source->GetMask()) {
            maskTiles = SaveStore(mask->image, nullptr, true, mode);
            if (!maskTiles) return false;
            maskWidth = mask->GetWidth();
            maskHeight = mask->GetHeight();
            editTarget = source->GetEditTarget();
            maskOfsx = mask->GetOffsetX();
            maskOfsy = mask->GetOffsetY();
            maskEnabled = mask->IsEnabled();
        }
        if (kind == kLayerPen) {
            pen = NewObject<CMangaLayerPen>();
            if (!pen) return false;
            if (!pen->CopyFrom(source->GetPen())) return false;
        }
        if (source->GetOverlay().HasItems()) {
            overlay = NewObject<CMangaLayerOverlay>();
            if (!overlay) return false;
            overlay->CopyFrom(source->GetOverlay());
            overlay->CopySelectionFrom(source->GetOverlay());
        }
        return CaptureGridAndSize(*source);
    });
}

bool CMangaUndoLayer::CaptureRect(const CMangaLayer* source, CMangaEngine* document,
                                  const TRect& rect, bool withBackups) {
    return Watched(*this, [&] {
        Clear();
        if (!source) return false;
        layer = NewObject<CMangaLayer>();
        if (!layer) return false;
        layer->CopyProperties(*source, document, true);
        editTarget = source->GetEditTarget();

        const TRect inImage = MoveRectBack(rect, source->GetOffsetX(), source->GetOffsetY());
        const bool stored = WithDepth(StoredDepth(source->GetKind()), [&](auto slots) {
            using S = decltype(slots);
            S::Tiles(*this) = SaveStore(S::Image(*source), &inImage, true, mode);
            if (!S::Tiles(*this)) return false;
            const auto& backupImage = S::BackupImage(*source);
            if (!withBackups || !backupImage.HasContent()) return true;
            // Backups are written back tile by tile as they were, so nothing is folded.
            S::Backup(*this) = SaveStore(backupImage, &inImage, false, mode);
            return S::Backup(*this) != nullptr;
        });
        if (!stored) return false;
        if (const CMangaLayerMask* mask = source->GetMask()) {
            const TRect inMask = MoveRectBack(rect, mask->GetOffsetX(), mask->GetOffsetY());
            maskTiles = SaveStore(mask->image, &inMask, true, mode);
            if (!maskTiles) return false;
        }
        return CaptureGridAndSize(*source);
    });
}

bool CMangaUndoLayer::CaptureGridAndSize(const CMangaLayer& source) {
    backupGrid = CopyGrid(source.GetBackupGrid());
    if (!backupGrid) return false;
    width = source.GetWidth();
    height = source.GetHeight();
    return true;
}

bool CMangaUndoLayer::Restore(CMangaLayer* target, CMangaEngine* document) const {
    if (!layer) return true;
    if (!target) return false;
    std::unique_ptr<CMangaLayer> built = BuildWholeLayer(*this, target, document);
    if (!built) return false;
    PlaceBuiltLayer(*target, *built, document);
    return true;
}

bool CMangaUndoLayer::RestoreRect(CMangaLayer* target, CMangaEngine* document) const {
    if (!layer) return true;
    if (!target) return false;
    TStagedRect staged;
    if (!staged.Stage(*this, *target)) return false;
    staged.Commit(document);
    return true;
}

int64_t CMangaUndoLayer::GetMemorySize() const {
    int64_t bytes = 0;
    const auto add = [&bytes](const auto& store) {
        if (store) bytes += store->GetMemorySize();
    };
    add(tiles64);
    add(tiles32);
    add(tiles16);
    add(tiles8);
    add(tiles1);
    add(backup64);
    add(backup32);
    add(backup16);
    add(backup8);
    add(backup1);
    add(maskTiles);
    if (layer) bytes += static_cast<int64_t>(layer->GetMemoryUsage());
    if (overlay) bytes += static_cast<int64_t>(sizeof(CMangaLayerOverlay));
    return bytes;
}

// --- CMangaUndoDocument --------------------------------------------------------------------------

CMangaUndoDocument::CMangaUndoDocument() = default;

CMangaUndoDocument::~CMangaUndoDocument() {
    Clear();
}

void CMangaUndoDocument::Clear() {
    // The layer copies name the shell as their document, so they go first.
    layers.clear();
    selectionTiles.reset();
    shell.reset();
    layerCount = 0;
    layerSelection.clear();
    selectionWidth = selectionHeight = 0;
    selectionState = 0;
    snapState = CMangaSnapState();
    hasSnapState = false;
}

bool CMangaUndoDocument::CaptureAll(CMangaEngine* document, TProgressFunc progress,
                                    const CMangaSnapState* liveRuler) {
    return Watched(*this, [&] {
        Clear();
        if (!document) return false;
        shell = NewShell(*document);
        if (!shell || !shell->CopyStructureFrom(*document)) return false;
        const int count = document->GetLayers()->GetCount();
        layers.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<CMangaUndoLayer> payload = NewObject<CMangaUndoLayer>();
            if (!payload || !payload->Capture(document->GetLayer(i), shell.get())) return false;
            layers.push_back(std::move(payload));
            ReportProgressCount(progress, i, count);
        }
        layerCount = count;
        layerSelection = document->SaveLayerSelection();
        if (!CaptureSelection(document)) return false;
        if (liveRuler) {
            snapState = *liveRuler;
            hasSnapState = true;
        }
        return true;
    });
}

bool CMangaUndoDocument::CaptureLayers(CMangaEngine* document, const std::vector<int32_t>& indices,
                                       bool withSelection) {
    return Watched(*this, [&] {
        Clear();
        if (!document || !ValidIndices(*document, indices)) return false;
        shell = NewShell(*document);
        if (!shell) return false;
        layers.reserve(indices.size());
        for (int32_t index : indices) {
            std::unique_ptr<CMangaUndoLayer> payload = NewObject<CMangaUndoLayer>();
            if (!payload || !payload->Capture(document->GetLayer(index), shell.get())) return false;
            layers.push_back(std::move(payload));
        }
        layerCount = int(layers.size());
        if (withSelection) return CaptureSelection(document);
        return true;
    });
}

bool CMangaUndoDocument::CaptureLayersRect(CMangaEngine* document,
                                           const std::vector<int32_t>& indices, const TRect& rect,
                                           bool withBackups) {
    return Watched(*this, [&] {
        Clear();
        if (!document || !ValidIndices(*document, indices)) return false;
        shell = NewShell(*document);
        if (!shell) return false;
        layers.reserve(indices.size());
        for (int32_t index : indices) {
            std::unique_ptr<CMangaUndoLayer> payload = NewObject<CMangaUndoLayer>();
            if (!payload ||
                !payload->CaptureRect(document->GetLayer(index), shell.get(), rect, withBackups))
                return false;
            layers.push_back(std::move(payload));
        }
        layerCount = int(layers.size());
        return true;
    });
}

bool CMangaUndoDocument::CaptureSelection(CMangaEngine* document) {
    return Watched(*this, [&] {
        selectionTiles.reset();
        if (!document) return false;
        const CMangaSelection* sel = document->GetSelection(document->currentSelection);
        // A document without a selection slot has nothing to keep.
        if (!sel) return true;
        const TRect bounds = sel->mask.GetTileBounds();
        selectionTiles = SaveStore(sel->mask, &bounds, true, mode);
        if (!selectionTiles) return false;
        selectionWidth = sel->mask.width;
        selectionHeight = sel->mask.height;
        selectionState = sel->selectionState;
        return true;
    });
}

bool CMangaUndoDocument::RestoreAll(CMangaEngine* document, TProgressFunc progress,
                                    CMangaSnapState* liveRuler) const {
    // Only a whole-document capture names a layer selection.
    if (!shell || layerSelection.empty()) return true;
    if (!document || document == shell.get() || int(layers.size()) != layerCount) return false;

    // Everything is built first, at the captured canvas (the shell's), so a failure leaves the
    // document as it was.
    std::vector<std::unique_ptr<CMangaLayer>> built;
    built.reserve(layers.size());
    for (int i = 0; i < layerCount; ++i) {
        std::unique_ptr<CMangaLayer> layer =
            BuildWholeLayer(*layers[size_t(i)], nullptr, shell.get());
        if (!layer) return false;
        built.push_back(std::move(layer));
        ReportProgressCount(progress, i, layerCount);
    }
    const int selectionSlots = std::min(shell->GetSelectionCount(), kDocumentMaxSelections);
    std::vector<std::unique_ptr<CMangaSelection>> selections;
    for (int j = 0; j < selectionSlots; ++j) {
        // The restored selection goes into the last slot, the one left current.
        std::unique_ptr<CMangaSelection> sel =
            (j == selectionSlots - 1 && selectionTiles)
                ? BuildSelection(*this, document)
                : NewEmptySelection(document, shell->GetWidth(), shell->GetHeight());
        if (!sel) return false;
        selections.push_back(std::move(sel));
    }

    // The list grows to the captured count with placeholders the built layers are exchanged
    // into; the canvas takes its size. Either can fail, and both are undone then.
    CMangaObjectList& list = *document->GetLayers();
    TListState before;
    before.Save(list);
    const CFailureWatch growing;
    while (list.GetCount() < layerCount) {
        if (!AllocationAllowed() || !list.Append(nullptr)) {
            before.Restore(list);
            return false;
        }
    }
    if (growing.Failed()) {
        before.Restore(list);
        return false;
    }
    if (!document->SetCanvasSize(shell->GetWidth(), shell->GetHeight())) {
        before.Restore(list);
        return false;
    }

    document->CopyDocumentSettings(*shell);
    document->highDepth = shell->highDepth;
    for (int i = 0; i < layerCount; ++i)
        PlaceBuiltLayer(*document->GetLayer(i), *built[size_t(i)], document);
    built.clear();
    while (list.GetCount() > layerCount) list.RemoveAt(list.GetCount() - 1);
    document->DeleteAllSelections();
    for (std::unique_ptr<CMangaSelection>& sel : selections)
        document->selections[document->selectionCount++] = sel.release();
    document->currentSelection = std::max(document->selectionCount - 1, 0);
    if (hasSnapState && liveRuler) *liveRuler = snapState;
    if (liveRuler) document->SetDimScenes(liveRuler->Is3D());
    list.ClearSelection();
    document->RestoreLayerSelection(layerSelection);
    return true;
}

bool CMangaUndoDocument::RestoreLayers(CMangaEngine* document,
                                       const std::vector<int32_t>& indices) const {
    if (layers.empty() && !selectionTiles) return true;
    if (!document || indices.size() != layers.size() || !ValidIndices(*document, indices))
        return false;
    std::vector<std::unique_ptr<CMangaLayer>> built;
    built.reserve(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i]->layer) {
            built.emplace_back();
            continue;
        }
        std::unique_ptr<CMangaLayer> layer =
            BuildWholeLayer(*layers[i], document->GetLayer(indices[i]), document);
        if (!layer) return false;
        built.push_back(std::move(layer));
    }
    std::unique_ptr<CMangaSelection> sel;
    CMangaSelection** slot = nullptr;
    if (selectionTiles) {
        const int current = document->currentSelection;
        if (!document->GetSelection(current)) return false;
        slot = &document->selections[current];
        sel = BuildSelection(*this, document);
        if (!sel) return false;
    }
    for (size_t i = 0; i < built.size(); ++i)
        if (built[i]) PlaceBuiltLayer(*document->GetLayer(indices[i]), *built[i], document);
    if (slot) {
        delete *slot;
        *slot = sel.release();
    }
    return true;
}

bool CMangaUndoDocument::RestoreLayersRect(CMangaEngine* document,
                                           const std::vector<int32_t>& indices,
                                           bool rebuildBackupGrid) const {
    if (layers.empty()) return true;
    if (!document || indices.size() != layers.size() || !ValidIndices(*document, indices))
        return false;
    std::vector<TStagedRect> staged(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i]->layer) continue;
        if (!staged[i].Stage(*layers[i], *document->GetLayer(indices[i]))) return false;
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!staged[i].target) continue;
        staged[i].Commit(document);
        if (rebuildBackupGrid) staged[i].target->MarkBackupTiles();
    }
    return true;
}

bool CMangaUndoDocument::RestoreSelection(CMangaEngine* document) const {
    if (!selectionTiles) return true;
    if (!document) return false;
    const int current = document->currentSelection;
    if (!document->GetSelection(current)) return false;
    std::unique_ptr<CMangaSelection> sel = BuildSelection(*this, document);
    if (!sel) return false;
    delete document->selections[current];
    document->selections[current] = sel.release();
    return true;
}

int64_t CMangaUndoDocument::GetMemorySize() const {
    int64_t bytes = 0;
    if (shell) bytes += static_cast<int64_t>(shell->GetMemorySize());
    if (selectionTiles) bytes += selectionTiles->GetMemorySize();
    for (const std::unique_ptr<CMangaUndoLayer>& payload : layers)
        if (payload) bytes += payload->GetMemorySize();
    return bytes;
}

// A layer's pixels count only when they are that very layer's image as it is: the same layer
// (by id) of the same kind, its 32-bit tiles saved at the image's size.
bool CMangaUndoDocument::HoldsLayerPixels(int index, const CMangaLayer& layer) const {
    if (index < 0 || size_t(index) >= layers.size() || !layers[size_t(index)]) return false;
    const CMangaUndoLayer& copy = *layers[size_t(index)];
    if (layer.GetKind() != kLayer32bpp || !copy.layer || copy.layer->GetId() != layer.GetId() ||
        copy.layer->GetKind() != kLayer32bpp)
        return false;
    const CMangaUndoTiles32* pixels = copy.tiles32.get();
    const CImageTile32& image = layer.GetImage32();
    return pixels && pixels->IsSaved() && pixels->width == image.width &&
           pixels->height == image.height;
}

bool CMangaUndoDocument::RestoreLayerPixels(int index, CImageTile32& image) const {
    if (index < 0 || size_t(index) >= layers.size() || !layers[size_t(index)]) return false;
    const CMangaUndoTiles32* pixels = layers[size_t(index)]->tiles32.get();
    return pixels && pixels->Restore(image);
}

}  // namespace neet
