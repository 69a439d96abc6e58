// Whole-canvas geometry: resampling the image to a new size, resizing or trimming the canvas
// around an anchor or a rectangle, turning and mirroring it, and moving several layers at once.
// Every layer, mask, selection, guide and ruler changes together, or nothing does.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/document/layer_pixels_capture.h"
#include "engine/layer/geometry/layer_canvas.h"
#include "engine/layer/geometry/layer_scaled.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "image/tiles/tile_stash.h"

namespace neet {

namespace {

int64_t FloorDiv128(int64_t v) {
    return v >= 0 ? v / 128 : -((-v + 127) / 128);
}

int ClampCanvasSide(int v) {
    return std::min(std::max(v, 1), kDocumentMaxSide);
}

// Sets the working flag and keeps the active layer and panel selection for the operation's end.
class CCanvasOperation {
public:
    explicit CCanvasOperation(CMangaEngine& e) : doc(e), saved(e.SaveLayerSelection()) {
        doc.working = true;
    }
    ~CCanvasOperation() {
        doc.RestoreLayerSelection(saved);
        doc.working = false;
    }

private:
    CMangaEngine& doc;
    std::vector<int32_t> saved;
};

// The test hook: true when the step-th layer or selection is to fail as if memory ran out.
bool HookRefuses(const CMangaEngine& doc, int step) {
    return doc.failCanvasAfter >= 0 && step >= doc.failCanvasAfter;
}

// Tiles one resize lends from layer to layer, and where each layer's came from.
class CTileLending {
public:
    CTileStash<CImage32> stash;

    // Room for every tile the old 32-bit images hold and every cell their new images may have,
    // made before anything is lent; false when a layer's capture is missing or memory is short.
    bool Prepare(CMangaEngine& doc, const CLayerPixelsCapture& saved, double sx, double sy) {
        const int n = doc.GetLayers()->GetCount();
        if (saved.CapturedLayerCount() != n) return false;
        capture = &saved;
        layers.resize(size_t(n));
        size_t room = 0;
        for (int i = 0; i < n; ++i) {
            const CMangaLayer* layer = doc.GetLayer(i);
            if (!layer || layer->GetKind() != kLayer32bpp) continue;
            TLent& lent = layers[size_t(i)];
            lent.saved = saved.HoldsLayerPixels(i, *layer);
            if (!lent.saved) return false;
            const CImageTile32& image = layer->GetImage32();
            if (!AllocationAllowed()) return false;
            lent.cells.reset(new (std::nothrow) int[size_t(std::max(image.tileCount, 1))]);
            if (!lent.cells) return false;
            // The new image's cells, one column and row more for the rounding.
            const double cols = std::ceil(image.width * sx / 128.0) + 1;
            const double rows = std::ceil(image.height * sy / 128.0) + 1;
            room += size_t(image.tileCount) + size_t(cols * rows);
        }
        return stash.Reserve(room);
    }
    // The old image of layer index, its new one had: its tiles go to the stash.
    void Lend(int index, CImageTile32& image) {
        TLent& lent = layers[size_t(index)];
        if (!lent.saved) return;
        lent.done = stash.Lend(image, lent.cells.get(), lent.count);
    }
    // After a failure, the stash holding every tile the new images had: each lending layer gets
    // tiles back at its cells and its pixels and tile counters from the capture, as it was. False
    // when a layer could not be written back whole; its lent cells are then left at their fills.
    bool WriteBack(CMangaEngine& doc) {
        bool whole = true;
        for (size_t i = 0; i < layers.size(); ++i) {
            TLent& lent = layers[i];
            if (!lent.done) continue;
            CMangaLayer* layer = doc.GetLayer(int(i));
            CImageTile32& image = layer->GetImage32();
            if (!stash.Return(image, lent.cells.get(), lent.count) ||
                !capture->RestoreLayerPixels(int(i), image)) {
                whole = false;
                for (int k = 0; k < lent.count; ++k) {
                    const int cell = lent.cells[size_t(k)];
                    image.ClearTile(cell % image.columns, cell / image.columns);
                }
                doc.MarkChangedWithParents(layer);
            }
            lent.done = false;
        }
        return whole;
    }

private:
    struct TLent {
        bool saved = false;
        std::unique_ptr<int[]> cells;
        int count = 0;
        bool done = false;
    };
    const CLayerPixelsCapture* capture = nullptr;
    std::vector<TLent> layers;
};

// The lending of one resize, or null when there is no capture to fall back on or no room for it
// (the resize then asks the pool for every new tile).
std::unique_ptr<CTileLending> PrepareLending(CMangaEngine& doc, const CLayerPixelsCapture* saved,
                                             double sx, double sy) {
    if (!saved || !AllocationAllowed()) return nullptr;
    std::unique_ptr<CTileLending> lending(new (std::nothrow) CTileLending());
    if (!lending || !lending->Prepare(doc, *saved, sx, sy)) return nullptr;
    return lending;
}

}  // namespace

void CMangaEngine::GetAnchorOffset(int w, int h, int anchor, int& x, int& y) const {
    // Whole-int arithmetic in 64 bits: sides are clamped, but callers may pass anything.
    const int64_t W = width, H = height;
    const int64_t col = (anchor >= 0 && anchor <= 8) ? anchor % 3 : 0;
    const int64_t row = (anchor >= 0 && anchor <= 8) ? anchor / 3 : 0;
    const int64_t ox = col == 0 ? 0 : col == 1 ? W / 2 - int64_t(w) / 2 : W - w;
    const int64_t oy = row == 0 ? 0 : row == 1 ? H / 2 - int64_t(h) / 2 : H - h;
    x = int(std::min<int64_t>(std::max<int64_t>(ox, INT32_MIN), INT32_MAX));
    y = int(std::min<int64_t>(std::max<int64_t>(oy, INT32_MIN), INT32_MAX));
}

bool CMangaEngine::ResizeCanvas(int w, int h, int anchor, bool crop, TProgressFunc progress,
                                CMangaSnapState* liveRuler) {
    w = ClampCanvasSide(w);
    h = ClampCanvasSide(h);
    int x = 0, y = 0;
    GetAnchorOffset(w, h, anchor, x, y);
    return CropCanvas(TRect(x, y, w, h), crop, progress, liveRuler);
}

bool CMangaEngine::CropCanvas(const TRect& rect, bool crop, TProgressFunc progress,
                              CMangaSnapState* liveRuler) {
    if (rect.w < 1 || rect.h < 1 || rect.w > kDocumentMaxSide || rect.h > kDocumentMaxSide)
        return false;
    CCanvasOperation frame(*this);
    const int n = layers.GetCount();
    const int total = n + selectionCount;

    // Everything new is built first; the document changes only once all of it is had.
    std::vector<std::unique_ptr<TLayerCanvasChange>> changes{static_cast<size_t>(n)};
    for (int i = 0; i < n; ++i) {
        CMangaLayer* layer = GetLayer(i);
        if (!layer) continue;
        changes[size_t(i)].reset(new (std::nothrow) TLayerCanvasChange());
        if (!changes[size_t(i)] || HookRefuses(*this, i) ||
            !layer->PrepareCanvasChange(rect, crop, *changes[size_t(i)]))
            return false;
        ReportProgressCount(progress, i, total);
    }
    std::vector<std::unique_ptr<CMangaSelection>> newSelections{
        static_cast<size_t>(selectionCount)};
    for (int j = 0; j < selectionCount; ++j) {
        std::unique_ptr<CMangaSelection> s(new (std::nothrow) CMangaSelection());
        if (!s || HookRefuses(*this, n + j) || !s->CopyFrom(*selections[j]) ||
            !s->ResizeCanvas(rect))
            return false;
        s->engine = this;
        newSelections[size_t(j)] = std::move(s);
        ReportProgressCount(progress, n + j, total);
    }
    if (!SetCanvasSize(rect.w, rect.h)) return false;

    for (int i = 0; i < n; ++i) {
        CMangaLayer* layer = GetLayer(i);
        if (!layer || !changes[size_t(i)]) continue;
        layer->CommitCanvasChange(*changes[size_t(i)]);
        changes[size_t(i)].reset();
        MarkChangedWithParents(layer);
    }
    for (int j = 0; j < selectionCount; ++j) {
        delete selections[j];
        selections[j] = newSelections[size_t(j)].release();
    }
    OffsetDrawingAids(-rect.x, -rect.y, liveRuler);
    ReportProgressCount(progress, total, total);
    return true;
}

bool CMangaEngine::ResizeImage(int w, int h, TProgressFunc progress, CMangaSnapState* liveRuler,
                               bool nearest, const CLayerPixelsCapture* saved, bool* unrestored) {
    if (unrestored) *unrestored = false;
    // The factors come from the size the canvas really gets.
    w = ClampCanvasSide(w);
    h = ClampCanvasSide(h);
    const int W = width, H = height;
    const int n = layers.GetCount();
    const int total = n + selectionCount;
    const double sx = double(w) / double(W);
    const double sy = double(h) / double(H);
    CCanvasOperation frame(*this);
    if (!SetCanvasSize(w, h)) return false;

    // Every layer's resampled images are built beside it first, so a failure changes no layer;
    // the old images are only let go once all new ones are had. Selections are small and are
    // copied and put back instead. With a capture, a 32-bit layer's old tiles are lent to the
    // layers after it once its new image is had, and written back from the capture on failure.
    std::unique_ptr<CTileLending> lending = PrepareLending(*this, saved, sx, sy);
    std::vector<std::unique_ptr<TLayerScaled>> scaled{static_cast<size_t>(n)};
    std::vector<std::unique_ptr<CMangaSelection>> savedSelections;
    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
        const CProgressStage stage(progress, i, total);
        CMangaLayer* layer = GetLayer(i);
        scaled[size_t(i)].reset(new (std::nothrow) TLayerScaled());
        if (scaled[size_t(i)] && lending) scaled[size_t(i)]->spare = &lending->stash;
        ok = layer && scaled[size_t(i)] && !HookRefuses(*this, i) &&
             layer->PrepareScale(sx, sy, stage.Progress(), nearest, *scaled[size_t(i)]);
        if (ok && lending) lending->Lend(i, layer->GetImage32());
    }
    for (int j = 0; ok && j < selectionCount; ++j) {
        const CProgressStage stage(progress, n + j, total);
        std::unique_ptr<CMangaSelection> copy(new (std::nothrow) CMangaSelection());
        ok = copy && !HookRefuses(*this, n + j) && copy->CopyFrom(*selections[j]);
        if (!ok) break;
        savedSelections.push_back(std::move(copy));
        ok = selections[j]->Scale(w, h, stage.Progress());
        if (!ok) savedSelections.pop_back();
    }
    if (!ok) {
        if (lending) {
            // Every tile the new images hold goes back to the stash first, so the lent cells
            // are sure of theirs.
            for (auto& s : scaled)
                if (s) lending->stash.TakeAll(s->image32);
            const bool whole = lending->WriteBack(*this);
            if (unrestored) *unrestored = !whole;
        }
        SetCanvasSize(W, H);
        for (size_t j = 0; j < savedSelections.size(); ++j) {
            CMangaSelection* s = selections[j];
            s->CopyFrom(*savedSelections[j]);
            s->engine = this;
        }
        return false;
    }
    // Nothing can fail from here on: the tiles still lent go back to the pool now, so the levels
    // rebuilt below take them instead of pages never touched.
    lending.reset();
    for (int i = 0; i < n; ++i) {
        CMangaLayer* layer = GetLayer(i);
        layer->CommitScale(*scaled[size_t(i)]);
        scaled[size_t(i)].reset();
        // Scaled offsets are truncated; the layer goes back onto the 128 grid around its
        // content, pixels and mask each.
        if (layer->IsBitmap() && !layer->IsOffsetTileAligned()) layer->MoveImage(0, 0);
        if (const CMangaLayerMask* m = layer->GetMask())
            if (m->ofsx % 128 != 0 || m->ofsy % 128 != 0) layer->MoveMask(0, 0);
    }
    for (int i = 0; i < n; ++i)
        if (CMangaLayer* layer = GetLayer(i)) MarkChangedWithParents(layer);
    ScaleDrawingAids(sx, sy, liveRuler);
    return true;
}

bool CMangaEngine::RotateFlipCanvas(int kind, TProgressFunc progress, CMangaSnapState* liveRuler) {
    if (kind < kTurnClockwise || kind > kTurnHalf) return false;
    const bool quarter = kind == kTurnClockwise || kind == kTurnCounterClockwise;
    const int W = width, H = height;
    const int newW = quarter ? H : W;
    const int newH = quarter ? W : H;
    const int inverse = kind == kTurnClockwise          ? kTurnCounterClockwise
                        : kind == kTurnCounterClockwise ? kTurnClockwise
                                                        : kind;
    const int n = layers.GetCount();
    const int total = n + selectionCount;
    CCanvasOperation frame(*this);
    // The new size first, so that the layers lay themselves out on it.
    if (!SetCanvasSize(newW, newH)) return false;

    // A step that fails turns the ones before it back; the layers are laid out on the new
    // canvas only once every turn is done, so that turning back restores them exactly.
    std::vector<uint64_t> stamps(static_cast<size_t>(n), 0);
    int turnedLayers = 0, turnedSelections = 0;
    bool ok = true;
    for (; turnedLayers < n; ++turnedLayers) {
        ReportProgressCount(progress, turnedLayers, total);
        CMangaLayer* layer = GetLayer(turnedLayers);
        if (!layer) continue;
        stamps[size_t(turnedLayers)] = layer->GetChangeStamp();
        if (HookRefuses(*this, turnedLayers) || !layer->TurnImagesWithCanvas(kind, W, H)) {
            ok = false;
            break;
        }
    }
    for (; ok && turnedSelections < selectionCount; ++turnedSelections) {
        ReportProgressCount(progress, n + turnedSelections, total);
        if (HookRefuses(*this, n + turnedSelections) ||
            !TurnTiled(selections[turnedSelections]->mask, kind)) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        for (int j = 0; j < turnedSelections; ++j) TurnTiled(selections[j]->mask, inverse);
        for (int i = 0; i < turnedLayers; ++i) {
            CMangaLayer* layer = GetLayer(i);
            if (!layer) continue;
            layer->TurnImagesWithCanvas(inverse, newW, newH);
            layer->OnImageResized(layer->GetLayerWidth(), layer->GetLayerHeight());
        }
        SetCanvasSize(W, H);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (CMangaLayer* layer = GetLayer(i)) {
            layer->SettleOnCanvas(newW, newH, stamps[size_t(i)]);
            MarkChangedWithParents(layer);
        }
    }
    for (int j = 0; j < selectionCount; ++j) {
        CMangaSelection* s = selections[j];
        s->mask.Optimize();
        AllocMipLevels(s->levels);
        s->RebuildLevels();
        s->outline.ClearEdges();
        s->outline.Invalidate();
        s->ResizePreview();
    }

    // Guides, rulers and the live ruler turn with the canvas, in continuous coordinates.
    switch (kind) {
        case kTurnClockwise:
            TransformDrawingAids(0, -1, 1, 0, H, 0, liveRuler);
            break;
        case kTurnCounterClockwise:
            TransformDrawingAids(0, 1, -1, 0, 0, W, liveRuler);
            break;
        case kTurnFlipHorizontal:
            TransformDrawingAids(-1, 0, 0, 1, W, 0, liveRuler);
            break;
        case kTurnFlipVertical:
            TransformDrawingAids(1, 0, 0, -1, 0, H, liveRuler);
            break;
        default:
            TransformDrawingAids(-1, 0, 0, -1, W, H, liveRuler);
            break;
    }
    ReportProgressCount(progress, total, total);
    return true;
}

bool CMangaEngine::OffsetLayers(const std::vector<TLayerOffset>& moves, bool negate) {
    size_t done = 0;
    bool ok = true;
    for (; done < moves.size(); ++done) {
        const TLayerOffset& m = moves[done];
        CMangaLayer* layer = GetLayer(m.index);
        if (!layer || !(layer->IsBitmap() || layer->IsText() || layer->IsVector())) continue;
        // Negating INT_MIN would overflow; such a move is out of every canvas anyway.
        if (negate && (m.dx == INT32_MIN || m.dy == INT32_MIN)) continue;
        if (!layer->MoveTarget(negate ? -m.dx : m.dx, negate ? -m.dy : m.dy)) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // The moves made so far go back, newest first, so a layer listed twice ends where it was.
        while (done-- > 0) {
            const TLayerOffset& m = moves[done];
            CMangaLayer* layer = GetLayer(m.index);
            if (!layer || !(layer->IsBitmap() || layer->IsText() || layer->IsVector())) continue;
            if (m.dx == INT32_MIN || m.dy == INT32_MIN) continue;
            layer->MoveTarget(negate ? m.dx : -m.dx, negate ? m.dy : -m.dy);
        }
    }
    BackupActiveLayer();
    return ok;
}

void CMangaEngine::GetMaxDisplacement(const CImageTile<CImage64, 128>& field, const TRect& rect,
                                      int& maxX, int& maxY) {
    int64_t mx = 0, my = 0;
    if (rect.w > 0 && rect.h > 0) {
        // Whole tiles around the rectangle, clipped to the grid, in 64 bits against overflow.
        const int64_t c0 = std::max<int64_t>(FloorDiv128(rect.x), 0);
        const int64_t r0 = std::max<int64_t>(FloorDiv128(rect.y), 0);
        const int64_t c1 =
            std::min<int64_t>(FloorDiv128(int64_t(rect.x) + rect.w - 1), field.columns - 1);
        const int64_t r1 =
            std::min<int64_t>(FloorDiv128(int64_t(rect.y) + rect.h - 1), field.rows - 1);
        for (int64_t row = r0; row <= r1; ++row) {
            for (int64_t col = c0; col <= c1; ++col) {
                const CImage64* tile = field.tiles[col + row * field.columns];
                if (!tile) continue;
                for (int j = 0; j < tile->height; ++j) {
                    const uint64_t* p = tile->PixelPtr(0, j);
                    for (int i = 0; i < tile->width; ++i) {
                        const int64_t dx = int32_t(uint32_t(p[i]));
                        const int64_t dy = int32_t(uint32_t(p[i] >> 32));
                        mx = std::max(mx, dx < 0 ? -dx : dx);
                        my = std::max(my, dy < 0 ? -dy : dy);
                    }
                }
            }
        }
    }
    maxX = int(mx >> 16) + 1;
    maxY = int(my >> 16) + 1;
}

}  // namespace neet
