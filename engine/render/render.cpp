// The full renders of a document: band by band into flat and tiled images, serially or as jobs
// of the parallel-for, the region maps of the bucket fill, the renders of a single layer or
// folder, the document's background colour and the benchmark's quick tile path.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/render/render_jobs_internal.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

using Tiled8 = CImageTile<CImage8, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// Rounds up so that a partial last band counts: with 128-row bands, 300 rows give (300 + 127) /
// 128 = 3 and 256 rows give 383 / 128 = 2. A zero or negative height gives 0.
int BandCount(int height) {
    return height > 0 ? (height + kRenderBandRows - 1) / kRenderBandRows : 0;
}

// A drawer passed by the caller wins over the document's own. The result can still be null, so
// callers test it before drawing.
CMangaDrawer* DrawerOf(CMangaEngine& document, CMangaDrawer* drawer) {
    return drawer ? drawer : document.drawer.get();
}

// The display transforms are made once here, before any band job may ask for them.
void PrepareColourManagement(CMangaEngine& document, const CMangaDrawOption& option) {
    if (option.colorManage && document.iccProfiles) document.iccProfiles->CreateAllTransforms();
}

// The drawing colour of 1- and 8-bit layers under the option's monochrome and black-ink rules.
// One band of the serial tiled renders: drawn chunk by chunk, united into the empty target, its
// tiles optimised.
bool StoreBand32(CMangaDrawer& drawer, Tiled32& target, const CMangaDrawOption& option,
                 CImage32& chunk, int k) {
    const int y = k * kRenderBandRows;
    // Slot -1 marks a caller outside any parallel job; the paint context below is set up with the
    // same value. The store function receives each chunk with its target column x and its used
    // width w.
    const bool ok = DrawBandInChunks(drawer, chunk, target.width, option, k, -1,
                                     [&](CImage32& c, int x, int w) {
                                         TPaintContext32 ctx;
                                         // Nothing here clears the band first, so pixels left in
                                         // the target by an earlier render would be combined with
                                         // the new ones.
                                         InitPaintContext32ForSlot(ctx, kOpUnion, -1);
                                         return BltToTiles(ctx, target, x, y, c, 0, 0, w, c.height);
                                     });
    // Runs once per band, after its last chunk is stored, and also when a chunk failed. On the
    // last band the rectangle can reach below the target: for 300 rows, band 2 spans rows 256 to
    // 383.
    target.OptimizeRect(TRect(0, y, target.width, kRenderBandRows));
    return ok;
}

// The 64-bit twin of StoreBand32. Both are handed to RenderRows as its store step, so their
// parameter order must stay the same.
bool StoreBand64(CMangaDrawer& drawer, Tiled64& target, const CMangaDrawOption& option,
                 CImage64& chunk, int k) {
    const int y = k * kRenderBandRows;
    const bool ok = DrawBandInChunks(drawer, chunk, target.width, option, k, -1,
                                     [&](CImage64& c, int x, int w) {
                                         TPaintContext64 ctx;
                                         InitPaintContext64ForSlot(ctx, kOpUnion, -1);
                                         return BltImage(ctx, target, x, y, c, 0, 0, w, c.height);
                                     });
    target.OptimizeRect(TRect(0, y, target.width, kRenderBandRows));
    return ok;
}

// The loop shared by the serial tiled renders. Band, the pixel type of the chunk, appears in no
// parameter, so callers have to name it explicitly; the other types are deduced. The store step
// runs once for each band that meets the requested rows.
template <class Band, class Target, class Store>
bool RenderRows(CMangaEngine& document, CMangaDrawer* drawer, Target& target,
                const CMangaDrawOption& option, int64_t firstRow, int64_t rowCount,
                TProgressFunc progress, bool withProgress, Store store) {
    CMangaDrawer* d = DrawerOf(document, drawer);
    if (!d || target.width <= 0 || target.height <= 0) return false;
    // One chunk image serves all bands, so its content is only meaningful within a single store
    // call.
    Band chunk;
    const int bands = BandCount(target.height);
    // A failed band turns the result false but does not stop the loop, so the remaining bands are
    // still drawn.
    bool ok = true;
    for (int k = 0; k < bands; ++k) {
        // Reported before the band is drawn, and for skipped bands too, so progress follows the
        // whole target and not the requested rows. A target of 300 rows reports 0, 1 and 2 of 2.
        if (withProgress) ReportProgressCount(progress, k, target.height / kRenderBandRows);
        // 64-bit arithmetic keeps the sums below from overflowing. For firstRow 128 and rowCount
        // 100, band 0 ends at 128 and counts as touching, band 1 starts before 228 and is drawn,
        // and band 2 starts at 256 and is skipped.
        const int64_t top = int64_t(k) * kRenderBandRows;
        // A band that only touches the range still counts.
        if (top + kRenderBandRows >= firstRow && top < firstRow + rowCount)
            ok &= store(*d, target, option, chunk, k);
    }
    return ok;
}

// A layer's own image united into the empty target at its offset. 64-bit pixels reach the 32-bit
// target through a band image, as there is no tiled 64-to-32 composite.
bool Composite64Layer(CMangaLayer& layer, Tiled32& target) {
    const Tiled64& source = layer.GetImage64();
    CImage32 band;
    // The band spans the full target width, so a single image is enough and no chunking is needed.
    // If it cannot be had, nothing has been drawn yet.
    if (!band.Resize(target.width, kRenderBandRows)) return false;
    bool ok = true;
    for (int k = 0; k < BandCount(target.height); ++k) {
        const int y = k * kRenderBandRows;
        // The band image is reused, so without this the previous band's pixels would show wherever
        // the layer is transparent.
        Fill(band, 0u);
        TPaintContext32 ctx;
        InitPaintContext32ForSlot(ctx, kOpNormal, -1);
        // The layer's vertical offset is made relative to the band: with offset 200 and the band
        // at y = 128, the layer starts at band row 72, which is document row 200.
        BltTiledWhole(ctx, band, layer.GetOffsetX(), layer.GetOffsetY() - y, source);
        // The context is set up again because the two steps use different operations: normal to
        // draw the layer into the cleared band, union to put the band into the target.
        InitPaintContext32ForSlot(ctx, kOpUnion, -1);
        ok &= BltToTiles(ctx, target, 0, y, band, 0, 0, band.width, band.height);
        target.OptimizeRect(TRect(0, y, band.width, band.height));
    }
    return ok;
}

// Remembers and clears the flags of the target layer that would tie it to its neighbours.
struct TTargetFlags {
    // Stays null for id -1 or an id the document does not know; the destructor then has nothing to
    // restore.
    CMangaLayer* layer = nullptr;
    uint8_t clipping = 0;
    uint8_t masking = 0;
    uint8_t draft = 0;

    TTargetFlags(CMangaEngine& document, int32_t id) {
        if (id == -1) return;
        layer = document.GetLayerById(id);
        if (!layer) return;
        clipping = layer->GetClipping();
        masking = layer->GetMasking();
        draft = layer->GetDraft();
        // Without clipping and masking the layer no longer depends on its neighbours, and without
        // the draft flag it is drawn even when the option leaves drafts out.
        layer->SetClipping(0);
        layer->SetMasking(0);
        layer->SetDraft(0);
    }
    // Restores on every way out of the enclosing scope. The layer is held by plain pointer, so it
    // must not be deleted while this object lives.
    ~TTargetFlags() {
        if (!layer) return;
        layer->SetClipping(clipping);
        layer->SetMasking(masking);
        layer->SetDraft(draft);
    }
};

// Finds the layer by pointer identity, not by id; a layer that belongs to another document gives
// -1.
int IndexOfLayer(const CMangaEngine& document, const CMangaLayer* layer) {
    for (int i = 0; i < document.layers.GetCount(); ++i)
        if (document.layers.GetItem(i) == layer) return i;
    return -1;
}

// Tile (c, r) of a 1- or 8-bit layer image, or `scratch` filled with the tile's fill value; null
// when the fill is 0 (nothing to paint) or the scratch cannot be had.
template <class Img>
const Img* TileOrFill(CImageTile<Img, 128>& image, int c, int r, std::unique_ptr<Img>& scratch) {
    // An allocated tile is returned directly, without a copy, so the result belongs to the image
    // and must not be freed.
    if (image.IsTileAllocated(c, r)) return image.PeekTile(c, r);
    const auto v = image.GetTileFill(c, r);
    if (!v) return nullptr;
    // The scratch belongs to the caller and is created on first need, then refilled on later
    // calls. A returned pointer to it is therefore good only until the next uniform tile is
    // requested.
    if (!scratch) scratch.reset(new (std::nothrow) Img());
    if (!scratch || !scratch->Resize(128, 128) || !scratch->HasPixels()) return nullptr;
    Fill(*scratch, v);
    return scratch.get();
}

// run(source row, tile row) for the 128 rows of a document tile, the context told where each is.
template <class Img, class Run>
void PaintTileRows(CImage32& tile, TPaintContext32& ctx, const Img& source, int column, int row,
                   Run run) {
    for (int y = 0; y < 128; ++y) {
        // Positions are in document pixels, not tile pixels: for column 2, row 3 and y = 5 the
        // context gets x = 256 and y = 389.
        ctx.x = 128 * column;
        ctx.y = 128 * row + y;
        run(source.RowPtr(y), reinterpret_cast<TPixel32*>(tile.RowPtr(y)));
    }
}

}  // namespace

// --- Options and background -------------------------------------------------------------------

void CMangaDrawOption::SetBackground(const CMangaEngine& document, uint32_t colour) {
    background = document.checkerBG ? colour : document.bgColor;
}

// Gives fully transparent 0 when the checker is shown, whereas SetBackground lets the caller
// choose the colour for that case.
uint32_t CMangaEngine::GetBackgroundColor() const {
    return checkerBG ? 0u : bgColor;
}

// --- Serial band renders ----------------------------------------------------------------------

bool CMangaEngine::RenderToImage(CMangaDrawer* drawer, CImage32& target,
                                 const CMangaDrawOption& option, TProgressFunc progress) {
    CMangaDrawer* d = DrawerOf(*this, drawer);
    if (!d || !target.HasPixels()) return false;
    CImage32 chunk;
    // An inclusive bound. 300 rows give 2 and three drawn bands; 256 rows also give 2, where the
    // third step only reports, so progress still ends at 2 of 2.
    const int last = target.height / kRenderBandRows;
    bool ok = true;
    for (int k = 0; k <= last; ++k) {
        // The last step of an exact multiple of 128 rows lies below the target: nothing to draw.
        if (int64_t(k) * kRenderBandRows < target.height) {
            ok &= DrawBandInChunks(
                *d, chunk, target.width, option, k, -1, [&](CImage32& c, int x, int w) {
                    // A flat target needs no paint context or tile optimising; the chunk is pasted
                    // at its place. The paste reports no failure, so only DrawBandInChunks itself
                    // can make the result false.
                    PasteRectAt(target, x, k * kRenderBandRows, c, 0, 0, w, c.height);
                    return true;
                });
        }
        ReportProgressCount(progress, k, last);
    }
    return ok;
}

bool CMangaEngine::RenderToTiledImage(CMangaDrawer* drawer, CImageTile<CImage32, 128>& target,
                                      const CMangaDrawOption& option) {
    // The huge row count means no lower limit. Halving INT64_MAX leaves room for RenderRows to add
    // firstRow without overflow.
    return RenderRows<CImage32>(*this, drawer, target, option, 0, INT64_MAX / 2, nullptr, false,
                                StoreBand32);
}

bool CMangaEngine::RenderToTiledImage64(CMangaDrawer* drawer, CImageTile<CImage64, 128>& target,
                                        const CMangaDrawOption& option) {
    return RenderRows<CImage64>(*this, drawer, target, option, 0, INT64_MAX / 2, nullptr, false,
                                StoreBand64);
}

// Whole bands are drawn, so rows beside the requested ones change too: firstRow 130 with rowCount
// 10 redraws rows 128 to 255.
bool CMangaEngine::RenderRowsToTiledImage(CMangaDrawer* drawer, CImageTile<CImage32, 128>& target,
                                          const CMangaDrawOption& option, int firstRow,
                                          int rowCount, TProgressFunc progress) {
    return RenderRows<CImage32>(*this, drawer, target, option, firstRow, rowCount, progress, true,
                                StoreBand32);
}

bool CMangaEngine::RenderRowsToTiledImage64(CMangaDrawer* drawer, CImageTile<CImage64, 128>& target,
                                            const CMangaDrawOption& option, int firstRow,
                                            int rowCount, TProgressFunc progress) {
    return RenderRows<CImage64>(*this, drawer, target, option, firstRow, rowCount, progress, true,
                                StoreBand64);
}

// --- Parallel renders and region maps -----------------------------------------------------------

namespace {

// Every band of the document as a job of the parallel-for, each writing where `targets` says.
bool RenderBandsParallel(CMangaEngine& document, const CMangaDrawOption& option,
                         const CMangaBandJob& targets, TProgressFunc progress) {
    const int bands = BandCount(document.GetHeight());
    if (bands == 0 || document.GetWidth() <= 0) return false;
    // Must come before the jobs start, as they read the layer's flags, and must live until
    // RunBandJobs has returned.
    TTargetFlags flags(document, option.targetLayerId);
    PrepareColourManagement(document, option);
    // Every job starts as a copy of the same targets, so all jobs share the target images and
    // differ only in their band number.
    std::vector<CMangaBandJob> jobs(static_cast<size_t>(bands), targets);
    for (int k = 0; k < bands; ++k) {
        CMangaBandJob& job = jobs[static_cast<size_t>(k)];
        job.document = &document;
        // Jobs keep addresses of the document and the option, so both must outlive the run.
        job.option = &option;
        job.band = k;
    }
    return RunBandJobs(jobs, progress);
}

}  // namespace

bool CMangaEngine::RenderToImageParallel(CImageTile<CImage32, 128>* target32,
                                         CImageTile<CImage8, 128>* target8, CMangaEngine* document,
                                         const CMangaDrawOption& option, TProgressFunc progress) {
    // Either target may be null, but not both. Sizes are not compared here; the layer and folder
    // renders below resize their target to the document first.
    if (!document || !document->drawer || (!target32 && !target8)) return false;
    CMangaBandJob targets;
    targets.target32 = target32;
    targets.target8 = target8;
    return RenderBandsParallel(*document, option, targets, progress);
}

bool CMangaEngine::RenderToFlatImageParallel(CImage32& target, CMangaEngine* document,
                                             const CMangaDrawOption& option, TProgressFunc progress,
                                             bool* opaque) {
    // Cleared before the checks, so an early failure cannot leave a stale true behind.
    if (opaque) *opaque = false;
    if (!document || !document->drawer || !target.HasPixels()) return false;
    // Bands are cut from the document's height, so the flat target has to match the document
    // exactly.
    if (target.width != document->GetWidth() || target.height != document->GetHeight())
        return false;
    // One flag shared by all the jobs, hence atomic. It is handed to them only when the caller
    // asked about opacity.
    std::atomic<bool> translucent{false};
    CMangaBandJob targets;
    targets.flat = &target;
    if (opaque) targets.flatTranslucent = &translucent;
    const bool ok = RenderBandsParallel(*document, option, targets, progress);
    // A failed render counts as not opaque even if no translucent pixel was found, since some
    // bands may be missing.
    if (opaque) *opaque = ok && !translucent.load();
    return ok;
}

bool CMangaEngine::RenderRegionMap(CImageTile<CImage8, 128>* target, CMangaEngine* document,
                                   const CMangaDrawOption& option, uint32_t reference,
                                   const TRect* rect, TProgressFunc progress) {
    if (!target || !document || !document->drawer) return false;
    const int bands = BandCount(document->GetHeight());
    if (bands == 0 || document->GetWidth() <= 0) return false;
    PrepareColourManagement(*document, option);
    std::vector<CMangaRegionBandJob> jobs;
    jobs.reserve(static_cast<size_t>(bands));
    for (int k = 0; k < bands; ++k) {
        const int64_t top = int64_t(k) * kRenderBandRows;
        // Only bands clearly apart from the rectangle are left out. For y = 128 and h = 10, band 0
        // ends at 128 and is kept as touching, band 1 is kept, and band 2 starts at 256, past 138,
        // and is skipped. A null rectangle keeps every band.
        if (rect && (int64_t(rect->y) + rect->h < top || top + kRenderBandRows < rect->y)) continue;
        CMangaRegionBandJob job;
        job.target = target;
        job.document = document;
        job.option = &option;
        job.reference = reference;
        // The job carries the document's band number, not its place in the list, because skipped
        // bands leave gaps between the two.
        job.band = k;
        jobs.push_back(job);
    }
    return RunRegionBandJobs(jobs, progress);
}

bool CMangaEngine::RenderRegionMapTiles(CMangaDrawer* drawer, CImageTile<CImage8, 128>* target,
                                        const CImageTile<CImage8, 128>* hint,
                                        const CMangaDrawOption& option, uint32_t reference) {
    CMangaDrawer* d = DrawerOf(*this, drawer);
    if (!d || !target) return false;
    CImage32 tile;
    // DrawTile does nothing for any size but 128 x 128.
    if (!tile.Resize(128, 128)) return false;
    TPaintContext8 ctx;
    // Set up once for all tiles: the blit below compares each rendered tile with the reference
    // colour, using the option's tolerance, and writes the outcome into the 8-bit target.
    InitPaintContext8(ctx, kOpDifferenceMask);
    ctx.reference = TPixel32::FromWord(reference);
    ctx.tolerance = option.tolerance;
    bool ok = true;
    for (int i = 0; i < target->rows; ++i) {
        for (int j = 0; j < target->columns; ++j) {
            // Where the hint has no tiles around this position, nothing is rendered and the target
            // tile keeps what it held.
            if (hint && hint->CountTilesAround(j, i, 1) == 0) continue;
            d->DrawTile(&tile, option, j, i);
            ok &= BltImage(ctx, *target, 128 * j, 128 * i, tile, 0, 0, 128, 128);
        }
    }
    return ok;
}

// --- Single layer or folder ---------------------------------------------------------------------

bool CMangaEngine::RenderLayerToTiledImage(CMangaDrawer* drawer, CImageTile<CImage32, 128>* target,
                                           CMangaLayer* layer) {
    if (!target || !layer) return false;
    if (!target->Resize(width, height)) return false;
    if (layer->IsFolder()) {
        const int index = IndexOfLayer(*this, layer);
        if (index < 0) return false;
        // Clears the clipping and masking of everything outside the folder's contents. No return
        // may be added between here and the restore, or the document would keep the cleared flags.
        const std::vector<CMangaLayerProp> saved = IsolateFolderForRender(this, index);
        CMangaDrawOption option;
        // A transparent background, so that the result holds the folder's pixels alone.
        option.background = 0;
        option.targetLayerId = layer->GetId();
        const bool ok = RenderToTiledImage(drawer, *target, option);
        RestoreLayerPropsAll(saved, this);
        return ok;
    }
    const int x = layer->GetOffsetX();
    const int y = layer->GetOffsetY();
    TPaintContext32 ctx;
    // The layer's own image is composited directly, without the band compositor. Its alpha and
    // blend mode are not put into the context, so they do not affect the result.
    switch (layer->GetKind()) {
        case kLayer1bpp: {
            const auto& image = layer->GetImage1();
            // An empty layer is a success: the target has its new size and nothing is painted.
            if (image.CountContentTiles() == 0) return true;
            InitPaintContext32ForSlot(ctx, kOpUnion, -1);
            return Composite(ctx, *target, x, y, image, 0, 0, image.width, image.height);
        }
        case kLayer8bpp: {
            const auto& image = layer->GetImage8();
            if (image.CountContentTiles() == 0) return true;
            InitPaintContext32ForSlot(ctx, kOpNormal, -1);
            return Composite(ctx, *target, x, y, image, 0, 0, image.width, image.height);
        }
        case kLayer32bpp: {
            const auto& image = layer->GetImage32();
            if (image.CountContentTiles() == 0) return true;
            InitPaintContext32ForSlot(ctx, kOpUnion, -1);
            // At whole-tile offsets (nearly always) each target tile is a job of its own.
            const bool overlaps = int64_t(x) < target->width && int64_t(y) < target->height &&
                                  int64_t(x) + image.width > 0 && int64_t(y) + image.height > 0;
            // Offsets such as (-256, 128) qualify, while x = 64 would make one source tile
            // straddle two target tiles. Layers lying wholly outside the target take the ordinary
            // path.
            if (x % 128 == 0 && y % 128 == 0 && overlaps)
                return CompositeImageTilesParallel(ctx, *target, x, y, image,
                                                   TRect(0, 0, image.width, image.height));
            return Composite(ctx, *target, x, y, image, 0, 0, image.width, image.height);
        }
        case kLayer64bpp:
            if (layer->GetImage64().CountContentTiles() == 0) return true;
            return Composite64Layer(*layer, *target);
        // Other layer kinds have no image to composite here; they succeed with nothing painted.
        default:
            return true;
    }
}

bool CMangaLayer::RenderToTiledImage(Image32& target, CMangaEngine* document,
                                     TProgressFunc progress) {
    if (!document) return false;
    // The null drawer selects the document's own. This direct path does not report progress.
    if (!IsFolder()) return document->RenderLayerToTiledImage(nullptr, &target, this);
    const uint8_t alpha = prop.alpha;
    // The folder is rendered at full opacity, so its own alpha is not baked into the pixels. The
    // old value goes back below even when the resize or the render fails.
    prop.alpha = 255;
    bool ok = target.Resize(document->GetWidth(), document->GetHeight());
    if (ok) {
        CMangaDrawOption option;
        option.background = 0;
        option.targetLayerId = prop.id;
        ok = CMangaEngine::RenderToImageParallel(&target, nullptr, document, option, progress);
    }
    prop.alpha = alpha;
    return ok;
}

bool CMangaEngine::RenderFolderContents(int folderIndex, CImageTile<CImage32, 128>* target,
                                        CMangaEngine* document, TProgressFunc progress) {
    if (!target || !document) return false;
    CMangaLayer* folder = document->layers.GetItem(folderIndex);
    if (!folder || !folder->IsFolder()) return false;
    const uint8_t alpha = folder->GetAlpha();
    const int32_t mode = folder->GetBlendMode();
    // The folder's own opacity and through mode are overridden for the render, which yields its
    // contents as a separate image. Both are put back at the end.
    folder->SetAlpha(255);
    if (folder->IsThrough()) folder->SetBlendMode(1);
    // Taken after the overrides above, so the saved properties contain the temporary alpha and
    // blend mode.
    const std::vector<CMangaLayerProp> saved = IsolateFolderForRender(document, folderIndex);
    bool ok = target->Resize(document->GetWidth(), document->GetHeight());
    if (ok) {
        CMangaDrawOption option;
        option.background = 0;
        option.targetLayerId = folder->GetId();
        option.rasterOnly = true;
        ok = RenderToImageParallel(target, nullptr, document, option, progress);
    }
    RestoreLayerPropsAll(saved, document);
    // These two calls must follow RestoreLayerPropsAll, which has just written the temporary alpha
    // and blend mode back into the folder.
    folder->SetBlendMode(mode);
    folder->SetAlpha(alpha);
    return ok;
}

std::vector<CMangaLayerProp> CMangaEngine::IsolateFolderForRender(CMangaEngine* document,
                                                                  int folderIndex) {
    std::vector<CMangaLayerProp> saved;
    if (!document) return saved;
    const int count = document->layers.GetCount();
    saved.reserve(static_cast<size_t>(count));
    // Properties are saved by list position, so layers must not be added, removed or reordered
    // before RestoreLayerPropsAll.
    for (int i = 0; i < count; ++i) saved.push_back(document->layers.GetItem(i)->GetProp());
    // The range -1 to -2 is empty. If the folder has no content range, no layer matches it and all
    // of them lose their flags.
    int first = -1;
    int last = -2;
    if (!document->GetFolderContentRange(folderIndex, first, last)) {
        first = -1;
        last = -2;
    }
    for (int i = 0; i < count; ++i) {
        // Layers inside the folder keep the clipping and masking among themselves, while the
        // folder itself is always cleared. For folder 5 with contents 2 to 4, layers 2, 3 and 4
        // are left alone and 0, 1, 5 and above are cleared.
        if (i >= first && i <= last && i != folderIndex) continue;
        CMangaLayer* l = document->layers.GetItem(i);
        l->SetClipping(0);
        l->SetMasking(0);
    }
    return saved;
}

void CMangaEngine::RestoreLayerPropsAll(const std::vector<CMangaLayerProp>& saved,
                                        CMangaEngine* document) {
    if (!document) return;
    // Bounded by both lengths: a block list from another document must not read past either.
    const size_t n = std::min(saved.size(), static_cast<size_t>(document->layers.GetCount()));
    // The whole property set is written back, so any other property changed since the save is
    // undone as well.
    for (size_t i = 0; i < n; ++i) document->layers.GetItem(static_cast<int>(i))->SetProp(saved[i]);
}

// --- Quick tile path
// ------------------------------------------------------------------------------

void CMangaDrawer::DrawTileQuick(CImage32* tile, const CMangaDrawOption& option, int column,
                                 int row) {
    if (!engine || !tile || tile->width != 128 || tile->height != 128 || !tile->pixels) return;
    Fill(*tile, engine->checkerBG ? 0u : option.background);
    // The scratch tiles are shared by all layers of this call and allocated only if a uniform
    // non-zero tile turns up.
    std::unique_ptr<CImage8> fill8;
    std::unique_ptr<CImage1> fill1;
    const CMangaObjectList& layers = engine->layers;
    for (int i = 0; i < layers.GetCount(); ++i) {
        CMangaLayer* layer = layers.GetItem(i);
        if (!layer) continue;
        const int kind = layer->GetKind();
        // Only 1-, 8- and 32-bit layers take part; the rest are passed over.
        if (kind != kLayer32bpp && kind != kLayer8bpp && kind != kLayer1bpp) continue;
        TPaintContext32 ctx;
        InitPaintContext32(ctx, static_cast<PaintOp>(layer->GetBlendOp()));
        ctx.opacity = layer->GetAlpha();
        ctx.colour = TPixel32::FromWord(DrawingColour32(layer->GetColor(), option));
        // Converts the document tile to the layer's own tile: at column 5 with offset 256, the
        // layer's column is 5 - 2 = 3. The division drops any part of an offset smaller than a
        // tile.
        const int c = column - layer->GetOffsetX() / 128;
        const int r = row - layer->GetOffsetY() / 128;
        if (kind == kLayer32bpp) {
            Tiled32& image = layer->GetImage32();
            if (const CImage32* t = image.IsTileAllocated(c, r) ? image.PeekTile(c, r) : nullptr) {
                PasteWith(*tile, ctx, 0, 0, *t);
            } else if (const uint32_t v = image.GetTileFill(c, r)) {
                // A uniform tile has no pixels to paste, so its fill value replaces the drawing
                // colour and the whole tile is painted with it. A fill of 0 paints nothing.
                ctx.colour = TPixel32::FromWord(v);
                FillWith(*tile, ctx);
            }
        } else if (kind == kLayer8bpp) {
            if (const CImage8* t = TileOrFill(layer->GetImage8(), c, r, fill8)) {
                // The 8-bit pixels act as coverage for the drawing colour set above, not as
                // colours themselves.
                const auto span = ctx.GetSpanFuncCoverage8();
                PaintTileRows(*tile, ctx, *t, column, row, [&](const uint8_t* s, TPixel32* d) {
                    RunSpanRows(ctx, span, s, 0, d, 0, 128);
                });
            }
        } else if (const CImage1* t = TileOrFill(layer->GetImage1(), c, r, fill1)) {
            // The 1-bit pixels choose where the drawing colour goes, through the mask span in
            // place of the coverage span.
            const auto span = ctx.GetSpanFuncMask();
            PaintTileRows(*tile, ctx, *t, column, row, [&](const uint8_t* s, TPixel32* d) {
                RunSpanMask1(ctx, span, s, 0, d, 0, 128);
            });
        }
    }
}

}  // namespace neet
