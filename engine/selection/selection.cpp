// The selection object: mask upkeep, derived levels and preview, and the canvas changes.
#include "engine/selection/selection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/plain/image_ops.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/scale.h"

namespace neet {

namespace {

constexpr int kTile = 128;
constexpr int kAreaMode = 3;  // the area-average resampling mode

using CTile8 = CImageTile<CImage8, 128>;

// The fill shared by every source tile the rectangle (source pixels, inside the image) meets,
// when none of them is allocated.
bool UniformSource(const CTile8& src, int x0, int y0, int x1, int y1, uint8_t& value) {
    const int c0 = x0 / kTile, c1 = x1 / kTile, r0 = y0 / kTile, r1 = y1 / kTile;
    bool first = true;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = c + r * src.columns;
            if (src.tiles[i]) return false;
            if (first) {
                value = src.fills[i];
                first = false;
            } else if (src.fills[i] != value) {
                return false;
            }
        }
    return !first;
}

bool ValidCanvasSide(int side) {
    return side >= 1 && side <= CTile8::kMaxSide;
}

}  // namespace

void FillLevels8(CImageTileMip<CImage8, CImage8>& chain, uint8_t value) {
    if (!chain.base) return;
    for (CTile8* level : chain.levels)
        if (level) level->Clear(value);
}

CMangaSelection::CMangaSelection() {
    levels.AttachBase(&mask);
    outline.levels = &levels;
}

CMangaSelection::~CMangaSelection() = default;

bool CMangaSelection::Resize(int width, int height) {
    if (!ValidCanvasSide(width) || !ValidCanvasSide(height)) return false;
    const bool sized = mask.Resize(width, height);
    selectionState = kStateNone;
    AllocMipLevels(levels);
    outline.ClearEdges();
    outline.Invalidate();
    const bool fitted = ResizePreview();
    ClearPreview();
    return sized && fitted;
}

bool CMangaSelection::CopyFrom(const CMangaSelection& other) {
    if (&other == this) return true;
    engine = other.engine;
    bool ok = mask.CopyFrom(other.mask);
    for (int k = 0; k < kMipLevelCount; ++k) {
        CTile8* to = levels.levels[k];
        const CTile8* from = other.levels.levels[k];
        if (to && from) ok &= to->CopyFrom(*from);
    }
    if (preview.Resize(other.preview.width, other.preview.height) && preview.pixels &&
        other.preview.pixels) {
        std::memcpy(preview.pixels, other.preview.pixels,
                    static_cast<size_t>(preview.bytesPerRow) * static_cast<size_t>(preview.height));
    } else {
        ok = false;
    }
    for (int k = 0; k < kOutlineLevelCount; ++k) {
        ok &= outline.level[k].CopyEdges(other.outline.level[k]);
        // The other's lists may be stale (it keeps them until it retraces), and this one's
        // traced marks say nothing about them.
        outline.traced[k] = false;
    }
    selectionState = other.selectionState;
    return ok;
}

uint64_t CMangaSelection::GetMemorySize() const {
    return static_cast<uint64_t>(mask.GetMemorySize()) + static_cast<uint64_t>(levels.LevelBytes());
}

bool CMangaSelection::IsSelected() const {
    return mask.tiles != nullptr && mask.HasContent();
}

CImageTile<CImage8, 128>* CMangaSelection::GetMaskImage() {
    return GetSelectionExtent(mask) == TSelectionExtent::kPart ? &mask : nullptr;
}

const CImageTile<CImage8, 128>* CMangaSelection::GetMaskImage() const {
    return GetSelectionExtent(mask) == TSelectionExtent::kPart ? &mask : nullptr;
}

void CMangaSelection::Clear() {
    mask.Reset();
    levels.ClearLevels();
    outline.ClearEdges();
    selectionState = kStateNone;
}

bool CMangaSelection::UpdateLevelsRect(int x, int y, int w, int h) {
    TRect r(x, y, w, h);
    r.AlignToGrid(kTile);
    return levels.RebuildRect(r);
}

bool CMangaSelection::RebuildLevels() {
    return levels.RebuildFull();
}

void CMangaSelection::ResetLevels() {
    levels.ClearLevels();
    ClearPreview();
}

void CMangaSelection::FillLevels() {
    FillLevels8(levels, 255);
    Fill(preview, 255);
}

bool CMangaSelection::ResetLevelsRect(int x, int y, int w, int h) {
    TRect r(x, y, w, h);
    r.AlignToGrid(kTile);
    levels.ClearLevels();
    const bool ok = levels.RebuildRect(r);
    ClearPreview();
    return ok;
}

bool CMangaSelection::ResizePreview() {
    const TRect fit = TRect::FitAspect(kPreviewBox, kPreviewBox, mask.width, mask.height);
    // A very long canvas would fit as 0 pixels across; keep one.
    return preview.Resize(std::max(fit.w, 1), std::max(fit.h, 1));
}

void CMangaSelection::ClearPreview() {
    Fill(preview, 0);
}

bool CMangaSelection::BeginCanvasChange(CTile8& old, int width, int height) {
    if (!old.CopyFrom(mask)) return false;
    if (mask.Resize(width, height)) return true;
    mask.CopyFrom(old);
    return false;
}

bool CMangaSelection::RestoreAfterFailure(const CTile8& old) {
    // A half-made mask would select what nobody selected; the old one is what the user had.
    mask.CopyFrom(old);
    AfterCanvasChange();
    return false;
}

void CMangaSelection::AfterCanvasChange() {
    AllocMipLevels(levels);
    levels.RebuildFull();
    outline.ClearEdges();
    outline.Invalidate();
}

bool CMangaSelection::Scale(int width, int height, TProgressFunc progress) {
    if (!ValidCanvasSide(width) || !ValidCanvasSide(height)) return false;
    const int oldW = mask.width, oldH = mask.height;
    bool ok = true;
    // Fills count as content: a selection of whole tiles (Select All) has no tile allocated.
    if (mask.HasContent() && oldW > 0 && oldH > 0) {
        CTile8 old;
        if (!BeginCanvasChange(old, width, height)) return false;
        // The step the resampler plans for the area mode, so that the source columns a
        // destination tile reads are known: where they lie in uniform tiles of one value, the
        // destination tile is that value without a pixel being computed or a tile allocated.
        const int64_t stepX = static_cast<int64_t>(double(old.width) / width * 65536.0);
        const int64_t stepY = static_cast<int64_t>(double(old.height) / height * 65536.0);
        const auto sourceRange = [](int64_t d0, int64_t d1, int64_t step, int size, int& s0,
                                    int& s1) {
            s0 = static_cast<int>(std::max<int64_t>(0, ((d0 * step) >> 16) - 1));
            s1 = static_cast<int>(std::min<int64_t>(size - 1, ((d1 * step) >> 16) + 1));
        };
        for (int row = 0; row < mask.rows; ++row) {
            const int y0 = row * kTile, y1 = std::min(height, y0 + kTile);
            int sy0, sy1;
            sourceRange(y0, y1, stepY, old.height, sy0, sy1);
            int runStart = -1;  // first column of a run of tiles to resample
            for (int col = 0; col <= mask.columns; ++col) {
                bool resample = false;
                if (col < mask.columns) {
                    const int x0 = col * kTile, x1 = std::min(width, x0 + kTile);
                    int sx0, sx1;
                    sourceRange(x0, x1, stepX, old.width, sx0, sx1);
                    uint8_t v = 0;
                    if (UniformSource(old, sx0, sy0, sx1, sy1, v)) {
                        mask.SetTileValue(col, row, v);
                    } else {
                        resample = true;
                    }
                }
                if (resample && runStart < 0) runStart = col;
                if (!resample && runStart >= 0) {
                    const int x0 = runStart * kTile;
                    const int x1 = std::min(width, col * kTile);
                    ok &= ScaleTile8(mask, old, x0, y0, x1 - x0, y1 - y0, kAreaMode, nullptr);
                    runStart = -1;
                }
            }
            ReportProgress(progress, row, mask.rows);
        }
        if (!ok) return RestoreAfterFailure(old);
    } else if (!mask.Resize(width, height)) {
        // Nothing was selected, so the old size is all there is to restore.
        mask.Resize(oldW, oldH);
        return false;
    }
    if (!mask.HasContent()) selectionState = kStateNone;
    AfterCanvasChange();
    return true;
}

bool CMangaSelection::ResizeCanvas(const TRect& rect) {
    if (!ValidCanvasSide(rect.w) || !ValidCanvasSide(rect.h)) return false;
    const int oldW = mask.width, oldH = mask.height;
    bool ok = true;
    if (mask.HasContent() && oldW > 0 && oldH > 0) {
        CTile8 old;
        if (!BeginCanvasChange(old, rect.w, rect.h)) return false;
        for (int row = 0; row < mask.rows; ++row) {
            for (int col = 0; col < mask.columns; ++col) {
                // The destination tile inside the new canvas, and where it reads from the old.
                const int64_t dx0 = int64_t(col) * kTile, dy0 = int64_t(row) * kTile;
                const int64_t dx1 = std::min<int64_t>(rect.w, dx0 + kTile);
                const int64_t dy1 = std::min<int64_t>(rect.h, dy0 + kTile);
                const int64_t sx0 = std::max<int64_t>(0, dx0 + rect.x);
                const int64_t sy0 = std::max<int64_t>(0, dy0 + rect.y);
                const int64_t sx1 = std::min<int64_t>(oldW, dx1 + rect.x);
                const int64_t sy1 = std::min<int64_t>(oldH, dy1 + rect.y);
                if (sx1 <= sx0 || sy1 <= sy0) continue;  // beyond the old canvas: unselected
                const bool whole =
                    sx1 - sx0 == dx1 - dx0 && sy1 - sy0 == dy1 - dy0;  // nothing clipped off
                uint8_t v = 0;
                if (UniformSource(old, int(sx0), int(sy0), int(sx1 - 1), int(sy1 - 1), v) &&
                    (whole || v == 0)) {
                    mask.SetTileValue(col, row, v);
                    continue;
                }
                ok &= mask.BltCopy(int(sx0 - rect.x), int(sy0 - rect.y), old, int(sx0), int(sy0),
                                   int(sx1 - sx0), int(sy1 - sy0));
                mask.OptimizeTile(col, row, false);
            }
        }
        if (!ok) return RestoreAfterFailure(old);
    } else if (!mask.Resize(rect.w, rect.h)) {
        mask.Resize(oldW, oldH);
        return false;
    }
    if (!mask.HasContent()) {
        selectionState = kStateNone;
    } else if (selectionState == kStateAll &&
               (rect.x < 0 || rect.y < 0 || int64_t(rect.x) + rect.w > oldW ||
                int64_t(rect.y) + rect.h > oldH)) {
        // The old canvas, all selected, is now one rectangle inside the larger one.
        selectionState = kStateRect;
    }
    AfterCanvasChange();
    return true;
}

}  // namespace neet
