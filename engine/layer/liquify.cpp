// Liquify of a layer from its backup, and the two operations that work on the backup tiles as a
// whole: exchanging them with the layer's and marking them in the backup grid.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/geometry/tile_job_runners.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "image/tiles/layer_tile_helpers.h"

namespace neet {

namespace {

constexpr int kTile = 128;

void RunJobs(std::vector<TDisplaceJobItem<CImage1>>& jobs) {
    RunDisplaceJobs1(jobs);
}
void RunJobs(std::vector<TDisplaceJobItem<CImage8>>& jobs) {
    RunDisplaceJobs8(jobs);
}
void RunJobs(std::vector<TDisplaceJobItem<CImage32>>& jobs) {
    RunDisplaceJobs32(jobs);
}
void RunJobs(std::vector<TDisplaceJobItem<CImage64>>& jobs) {
    RunDisplaceJobs64(jobs);
}

// Floor division by the tile side, for cell rectangles that might lie left of or above 0.
int64_t TileOf(int64_t v) {
    return v >= 0 ? v / kTile : -((-v + kTile - 1) / kTile);
}

// The displacement of the 128 x 128 layer-image square at (x, y) of the document: the map's own
// tile when the square is one of its tiles, otherwise the square gathered pixel by pixel into
// scratch (layers whose offsets are not whole tiles, or uniform map tiles). out is null when
// nothing in the square moves. False when scratch could not be had.
bool DisplacementOf(const CImageTile<CImage64, 128>& map, int64_t x, int64_t y,
                    std::vector<std::unique_ptr<CImage64>>& scratch, const CImage64*& out) {
    out = nullptr;
    if (x % kTile == 0 && y % kTile == 0) {
        const int64_t c = x / kTile, r = y / kTile;
        if (c < 0 || r < 0 || c >= map.columns || r >= map.rows) return true;
        const int i = int(c + r * map.columns);
        out = map.tiles[i];
        if (out || map.fills[i] == 0) return true;
    }
    // Squares wholly outside the map move nothing.
    if (x + kTile <= 0 || y + kTile <= 0 || x >= map.width || y >= map.height) return true;
    std::unique_ptr<CImage64> tile(new (std::nothrow) CImage64());
    if (!tile || !tile->Resize(kTile, kTile)) return false;
    bool any = false;
    for (int i = 0; i < kTile; ++i) {
        uint64_t* row = tile->PixelPtrUnchecked(0, i);
        for (int j = 0; j < kTile; ++j) {
            const int64_t px = x + j, py = y + i;
            const bool inside = px >= 0 && py >= 0 && px < map.width && py < map.height;
            row[j] = inside ? map.GetPixel(int(px), int(py)) : 0;
            any |= row[j] != 0;
        }
    }
    if (!any) return true;
    out = tile.get();
    scratch.push_back(std::move(tile));
    return true;
}

template <class T>
bool Liquify(CImageTile<T, 128>& image, CImageTile<T, 128>& backup,
             const std::vector<TRect>& newCells, const CImageTile<CImage64, 128>& map, int mode,
             const TRect& documentRect, int offsetX, int offsetY) {
    // A backup of another size cannot hold the layer's tiles: rendering from it would lose them.
    if (backup.width != image.width || backup.height != image.height) return false;
    if (!image.tiles) return true;  // an empty image has nothing to move
    bool ok = true;
    // The originals, the first time a cell is touched; the backup tile is made even where the
    // layer tile is only a fill, so the walk below renders that place too.
    for (const TRect& cell : newCells) {
        if (cell.w <= 0 || cell.h <= 0) continue;
        const int64_t c = TileOf(cell.x), r = TileOf(cell.y);
        if (c < 0 || r < 0 || c >= backup.columns || r >= backup.rows) continue;
        if (!backup.CopyTile(int(c), int(r), image) || !backup.GetTile(int(c), int(r))) ok = false;
    }
    if (documentRect.IsEmpty()) return ok;
    // The layer tiles the document rectangle reaches, clipped to the image.
    const int64_t lx0 = std::max<int64_t>(int64_t(documentRect.x) - offsetX, 0);
    const int64_t ly0 = std::max<int64_t>(int64_t(documentRect.y) - offsetY, 0);
    const int64_t lx1 =
        std::min<int64_t>(int64_t(documentRect.x) + documentRect.w - int64_t(offsetX), image.width);
    const int64_t ly1 = std::min<int64_t>(
        int64_t(documentRect.y) + documentRect.h - int64_t(offsetY), image.height);
    if (lx0 >= lx1 || ly0 >= ly1) return ok;
    const int c0 = int(lx0 / kTile), c1 = int((lx1 - 1) / kTile);
    const int r0 = int(ly0 / kTile), r1 = int((ly1 - 1) / kTile);
    std::vector<std::unique_ptr<CImage64>> scratch;
    std::vector<TDisplaceJobItem<T>> jobs;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int i = c + r * backup.columns;
            // Never taken and empty: the layer tile is not the liquify's to draw.
            if (!backup.tiles[i] && backup.fills[i] == 0) continue;
            const CImage64* displacement = nullptr;
            T* destination = nullptr;
            if (!DisplacementOf(map, int64_t(c) * kTile + offsetX, int64_t(r) * kTile + offsetY,
                                scratch, displacement) ||
                !(destination = image.GetTile(c, r))) {
                ok = false;
                continue;
            }
            TDisplaceJobItem<T> job;
            job.displacement = displacement;
            job.column = c;
            job.row = r;
            job.mode = (mode >= 0 && mode <= 2) ? mode : 0;
            job.source = &backup;
            job.destination = destination;
            jobs.push_back(job);
        }
    }
    RunJobs(jobs);
    return ok;
}

}  // namespace

bool CMangaLayer::ApplyLiquify(const std::vector<TRect>& newCells, const Image64& displacement,
                               int mode, const TRect& documentRect) {
    TLayerImages& im = *images;
    const int ox = prop.ofsx, oy = prop.ofsy;
    switch (prop.kind) {
        case kLayer64bpp:
            return Liquify(im.image64, im.backup64, newCells, displacement, mode, documentRect, ox,
                           oy);
        case kLayer32bpp:
            return Liquify(im.image32, im.backup32, newCells, displacement, mode, documentRect, ox,
                           oy);
        case kLayer8bpp:
            return Liquify(im.image8, im.backup8, newCells, displacement, mode, documentRect, ox,
                           oy);
        case kLayer1bpp:
            return Liquify(im.image1, im.backup1, newCells, displacement, mode, documentRect, ox,
                           oy);
        default:
            return true;
    }
}

bool CMangaLayer::SwapBackupTiles() {
    if (!IsBitmapKind(prop.kind)) return true;
    bool ok = true;
    WithDepth(*images, LayerKindDepth(prop.kind),
              [&ok](auto& image, auto& backup, auto&) { ok = SwapContentTiles(image, backup); });
    return ok;
}

void CMangaLayer::MarkBackupTiles() {
    TLayerImages& im = *images;
    im.backupGrid.Reset();
    if (!IsBitmapKind(prop.kind)) return;
    std::vector<TRect> rects;
    WithDepth(im, LayerKindDepth(prop.kind),
              [&rects](auto&, auto& backup, auto&) { backup.GetTileRects(rects); });
    for (const TRect& r : rects) im.backupGrid.MarkRect(r);
}

}  // namespace neet
