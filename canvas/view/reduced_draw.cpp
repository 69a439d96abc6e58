// The reduced drawing runs the view renderer's layer walk over the whole document at one mip
// level, so a reduced picture composites exactly as the view tiles do.
#include "canvas/view/reduced_draw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "base/system/parallel.h"
#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/plain/image_ops.h"
#include "image/plain/image_rows.h"
#include "image/plain/resample.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Draws a document, or one layer or folder of it, into a plain 32-bit image at a power-of-two
// reduction. The public entry points pick a zoom, and most of them end in DrawReducedStrip, which
// turns the zoom into a mip level, fills the target, runs the layer walk and lays the selection
// tint on top. Parallel drawing cuts the target into strips that differ only in their row offset.
// DrawLayerReduced calls the walk itself after rewriting the layers' properties. Drafts and single
// layers are selected by changing the document's own layers for the length of a call, so scoped
// savers must outlive the drawing.
constexpr int kMaxReducedLevel = 9;

// Each transparent or partly transparent pixel laid on the background, every alpha made 255.
void FlattenOnto(CImage32& target, uint32_t background) {
    // Colours are not premultiplied, so each channel is p * a + b * (255 - a), divided by 255.
    for (int y = 0; y < target.height; ++y) {
        uint32_t* row = target.RowPtr(y);
        for (int x = 0; x < target.width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 255) continue;
            if (a == 0) {
                row[x] = background | 0xFF000000u;
                continue;
            }
            uint32_t out = 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                // The added 1 and the two shifts divide by 255 without a division. Channel 200 at
                // alpha 128 over 255 gives 57986, then (226 + 57986) >> 8 = 227. Without the 1,
                // white over white would come out as 254.
                const uint32_t v =
                    ((p >> sh) & 255) * a + ((background >> sh) & 255) * (255 - a) + 1;
                out |= ((((v >> 8) + v) >> 8) & 255) << sh;
            }
            row[x] = out;
        }
    }
}

// Lays the selection's tint over a finished strip. The mask level is already reduced as far as the
// picture, so the offsets are target pixels and need no scaling.
void DrawSelectionTint(const CMangaSettings& settings, CMangaEngine& doc, CImage32& target,
                       int level, int slot, int colOffset, int rowOffset) {
    // The settings first: asking the mask walks all its tiles.
    const bool pen = settings.selectToolActive;
    // Either the active selection tool or a highlight setting of 2 or 3 is enough to draw the
    // tint; both flags go on to the tint context, which gets to know which of them applied.
    const bool highlight = settings.selectHighlight == 2 || settings.selectHighlight == 3;
    if (!pen && !highlight) return;
    CMangaSelection* selection = doc.GetSelection(doc.currentSelection);
    if (!selection || !HasAnyTile(selection->mask)) return;
    const CImageTile<CImage8, 128>* mask =
        level == 0 ? &selection->mask : selection->levels.GetLevel(level);
    // A level the selection's chain does not have leaves the picture without a tint.
    if (!mask) return;
    TPaintContext32 ctx;
    InitPaintContext32ForSlot(ctx, kOpNormal, slot);
    SetSelectionTintContext(ctx, settings, highlight, pen);
    BltTiledWhole(ctx, target, colOffset, rowOffset, *mask);
}

// Draft layers leave the picture like hidden ones while this lives: their visible flags are
// cleared and given back. Only the calling thread's drawing does this, never a strip job.
class CDraftHider {
public:
    CDraftHider(CMangaEngine& doc, bool hide) : document(doc) {
        if (!hide) return;
        for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
            CMangaLayer* layer = doc.GetLayer(i);
            // Only layers switched off here are recorded, so a draft layer that was already hidden
            // stays hidden afterwards.
            if (!layer || !layer->GetDraft() || !layer->GetVisible()) continue;
            layer->SetVisible(0);
            hidden.push_back(i);
        }
    }
    ~CDraftHider() {
        // Layers are found again by index, so the layer list must keep its order while this object
        // lives.
        for (int i : hidden)
            if (CMangaLayer* layer = document.GetLayer(i)) layer->SetVisible(1);
    }
    CDraftHider(const CDraftHider&) = delete;
    CDraftHider& operator=(const CDraftHider&) = delete;

private:
    CMangaEngine& document;
    std::vector<int> hidden;
};

void DrawReducedStrip(CMangaView& view, CImage32& target, double zoom,
                      const CMangaReducedDrawOptions& options, int slot, int colOffset,
                      int rowOffset);

// What one strip needs. The pointers are borrowed from DrawReducedParallelAt's locals and
// arguments, which stay alive until the parallel run has ended.
struct TStripJob {
    CMangaView* view = nullptr;
    CImage32* strip = nullptr;
    double zoom = 1.0;
    const CMangaReducedDrawOptions* options = nullptr;
    int colOffset = 0;
    int rowOffset = 0;
};

void RunStripJob(TParallelFuncParam* param) {
    int thread = 0;
    auto* job = static_cast<TStripJob*>(GetParallelParam(param, &thread, nullptr, nullptr));
    if (!job) return;
    // The worker's number serves as the row-buffer slot, which keeps strips drawn at the same time
    // out of each other's buffers.
    DrawReducedStrip(*job->view, *job->strip, job->zoom, *job->options, thread, job->colOffset,
                     job->rowOffset);
}

}  // namespace

// Halves the scale until the zoom lies above the next halving. Zoom 0.25 fails 0.25 > 0.25 at
// level 1 and gives level 2 with residual 1; zoom 0.3 gives level 1 with residual 0.6. An exact
// power of two leaves a residual of exactly 1, which the drawing code tests for. The negated
// comparison also turns NaN away.
int ReducedLevelOf(double zoom, double& residual) {
    residual = 1.0;
    if (!(zoom > 0.0)) return -1;
    if (zoom > 0.5) {
        residual = zoom;
        return 0;
    }
    double scale = 0.5;
    for (int k = 1; k <= kMaxReducedLevel; ++k, scale *= 0.5) {
        if (zoom > scale * 0.5) {
            residual = zoom / scale;
            return k;
        }
    }
    return -1;
}

namespace {

void DrawReducedStrip(CMangaView& view, CImage32& target, double zoom,
                      const CMangaReducedDrawOptions& options, int slot, int colOffset,
                      int rowOffset) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc || !target.HasPixels()) return;
    // Positions use the zoom as the view transform clamps it.
    CMangaViewParam param(&view);
    // The zoom is set and read back so that the level is chosen from the clamped value and not
    // from the one passed in.
    param.SetZoom(zoom);
    const double z = param.GetZoom();
    double residual = 1.0;
    const int level = ReducedLevelOf(z, residual);

    // A transparent document is composited on zero pixels, and the background is put under the
    // result afterwards; otherwise the layers are drawn straight onto the background. The fill
    // also clears old pixels, which redrawing in place depends on.
    Fill(target, doc->checkerBG ? 0u : options.background);
    // Only an exact power of two is drawn. At any other zoom the target keeps just its background.
    if (level >= 0 && residual == 1.0) {
        // The offsets are turned back into a document origin: at level 2 the scale is 0.25, so a
        // strip with rowOffset -64 starts at document row 256.
        const double scale = std::ldexp(1.0, -level);
        // Target row = floor(document row x scale) + rowOffset (columns alike): an exact whole
        // origin, as the scale is a power of two.
        const TRect rect(int(std::lround(-colOffset / scale)), int(std::lround(-rowOffset / scale)),
                         doc->GetWidth(), doc->GetHeight());
        if (view.GetRenderer()) view.GetRenderer()->RenderLayers(&target, rect, level, scale, slot);
    }
    if (doc->checkerBG) FlattenOnto(target, options.background);
    // The tint comes after the flattening, so it blends with the finished opaque picture.
    if (options.showSelection && level >= 0 && residual == 1.0)
        DrawSelectionTint(view.Settings(), *doc, target, level, slot, colOffset, rowOffset);
}

}  // namespace

void DrawReduced(CMangaView& view, CImage32& target, double zoom,
                 const CMangaReducedDrawOptions& options, int slot, int rowOffset) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc || !target.HasPixels()) return;
    // Must stay in scope until the drawing returns, as its destructor gives the draft layers their
    // visibility back.
    CDraftHider drafts(*doc, !options.includeDraft);
    DrawReducedStrip(view, target, zoom, options, slot, 0, rowOffset);
}

// Rounds up so that the strips cover every row: 100 rows on 3 threads give a height of 34, and the
// last strip has 32 rows left to cover.
int ReducedStripHeight(int targetHeight, int threads) {
    if (threads < 1) threads = 1;
    if (targetHeight < 1) return 0;
    return (targetHeight + threads - 1) / threads;
}

namespace {

// The target is the part of the picture from (left, top) on.
void DrawReducedParallelAt(CMangaView& view, CImage32& target, double zoom,
                           const CMangaReducedDrawOptions& options, int left, int top) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc || !target.HasPixels()) return;
    // Created before any strip starts and destroyed after the last has finished, so the workers
    // see one unchanging set of visible flags.
    CDraftHider drafts(*doc, !options.includeDraft);
    // A few changed rows are one strip: more would cost more in hand-offs than they save.
    constexpr int kMinStripRows = 32;
    // The strip count is the smallest of the thread limit, kMaxThreads and one per 32 full rows,
    // but at least 1. With a limit of 8, 100 rows make 3 strips and 20 rows make 1.
    const int n = std::min(
        {std::max(GetThreadLimit(), 1), kMaxThreads, std::max(1, target.height / kMinStripRows)});
    const int h = ReducedStripHeight(target.height, n);
    // A target whose rows lie in one block is drawn in place, each strip a window on its rows;
    // any other draws into strip images pasted back.
    const bool inPlace = target.IsLinear();
    std::vector<std::unique_ptr<CImage32>> strips;
    std::vector<TStripJob> jobs;
    strips.reserve(n);
    jobs.reserve(n);
    // The second condition stops the loop once the rounded-up strip height has already covered the
    // target, so no strip starts below the last row.
    for (int i = 0; i < n && i * h < target.height; ++i) {
        std::unique_ptr<CImage32> strip(inPlace ? new (std::nothrow) CImage32Rows(target, i * h, h)
                                                : new (std::nothrow) CImage32());
        // No job has run yet at this point, so falling back to one serial drawing with the calling
        // thread's slot (-1) loses nothing.
        if (!strip || (!inPlace && !strip->Resize(target.width, h)) || !strip->HasPixels()) {
            // Without strip memory the picture is drawn in one piece.
            DrawReducedStrip(view, target, zoom, options, -1, -left, -top);
            return;
        }
        TStripJob job;
        job.view = &view;
        job.strip = strip.get();
        job.zoom = zoom;
        job.options = &options;
        job.colOffset = -left;
        // Strip i begins at picture row top + i * h, and the offset is its negative: top 100,
        // height 34 and i = 2 give -168.
        job.rowOffset = -top - i * h;
        jobs.push_back(job);
        strips.push_back(std::move(strip));
    }
    // The addresses are taken only after jobs is complete, since growing the vector could move its
    // elements.
    std::vector<TStripJob*> items;
    for (TStripJob& job : jobs) items.push_back(&job);
    TParallelFunc run(RunStripJob);
    run.threads = n;
    run.Run(items);
    // Strips that are windows on the target have already written their pixels there; only separate
    // images need copying back.
    if (!inPlace)
        for (size_t i = 0; i < strips.size(); ++i) Paste(target, 0, int(i) * h, *strips[i]);
}

}  // namespace

void DrawReducedParallel(CMangaView& view, CImage32& target, double zoom,
                         const CMangaReducedDrawOptions& options) {
    DrawReducedParallelAt(view, target, zoom, options, 0, 0);
}

// Going one power of two above the fitting size leaves pixels for the later averaging to shrink. A
// 1000 x 800 document for 300 x 300 fits at 0.25, so 0.5 is returned and the picture is 500 x 400.
// The bound of 64 ends the loop even for a target size of zero.
double FitScalePow2(const CMangaEngine& document, int width, int height) {
    double e = 1.0;
    const double w = document.GetWidth(), h = document.GetHeight();
    for (int k = 0; k < 64 && (w * e > width || h * e > height); ++k) e *= 0.5;
    return 2.0 * e > 1.0 ? 1.0 : 2.0 * e;
}

bool FitPow2Size(const CMangaEngine& document, int maxWidth, int maxHeight, int& width, int& height,
                 double& scale) {
    double e = 1.0;
    const double w = document.GetWidth(), h = document.GetHeight();
    for (int k = 0; k < 64 && (w * e > maxWidth || h * e > maxHeight); ++k) e *= 0.5;
    // The scale and the size are written even when the result is false, so callers must look at
    // the return value first. Sizes are cut down to whole pixels: 1001 columns at 0.25 become 250.
    scale = e;
    width = int(w * e);
    height = int(h * e);
    return width >= 2 && height >= 2;
}

bool RenderFitPow2(CMangaView& view, CImage32& target, int maxWidth, int maxHeight,
                   const CMangaReducedDrawOptions& options, double& scale) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc) return false;
    int tw = 0, th = 0;
    if (!FitPow2Size(*doc, maxWidth, maxHeight, tw, th, scale)) return false;
    if (!target.Resize(tw, th)) return false;
    // A view of its own: the strips run the walk with the worker slots only.
    std::unique_ptr<CMangaView> temporary(new (std::nothrow) CMangaView(doc));
    if (!temporary) return false;
    // The selection tint reads its colours and switches through the view's settings, so the
    // temporary view needs the caller's.
    temporary->settings = view.settings;
    DrawReducedParallel(*temporary, target, scale, options);
    // The flip is read from the caller's view, as the temporary one does not carry it, and is
    // applied to finished rows; the drawing itself is always unmirrored.
    if (options.applyFlipX && view.GetParam() && view.GetParam()->IsFlippedX()) {
        for (int y = 0; y < target.height; ++y) {
            uint32_t* row = target.RowPtr(y);
            std::reverse(row, row + target.width);
        }
    }
    return true;
}

bool RedrawFitPow2Rect(CMangaView& view, CImage32& target, double scale, const TRect& rect,
                       const CMangaReducedDrawOptions& options) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc || !target.HasPixels()) return false;
    // The rectangle is clipped to the target first; one that lies wholly outside leaves nothing to
    // do and counts as success.
    const TRect r = TRect::Intersect(rect, TRect(0, 0, target.width, target.height));
    if (r.w <= 0 || r.h <= 0) return true;
    const bool flip = options.applyFlipX && view.GetParam() && view.GetParam()->IsFlippedX();
    std::unique_ptr<CMangaView> temporary(new (std::nothrow) CMangaView(doc));
    if (!temporary) return false;
    temporary->settings = view.settings;
    // Mirrors each row of a freshly drawn piece. It may only be given pixels drawn in this call,
    // as reversing an already mirrored row would undo it.
    const auto unmirror = [flip](CImage32& image) {
        if (!flip) return;
        for (int y = 0; y < image.height; ++y) {
            uint32_t* row = image.RowPtr(y);
            std::reverse(row, row + image.width);
        }
    };
    // Whole rows are drawn where they lie.
    if (r.x == 0 && r.w == target.width && target.IsLinear()) {
        // With the full width the mirrored start column is 0 as well, so no column offset is
        // needed, and only the rows from r.y on are overwritten.
        CImage32Rows rows(target, r.y, r.h);
        if (!rows.HasPixels()) return false;
        DrawReducedParallelAt(*temporary, rows, scale, options, 0, r.y);
        unmirror(rows);
        return true;
    }
    // Drawn unmirrored: a mirrored picture's columns come from the other side.
    const int left = flip ? target.width - r.x - r.w : r.x;
    CImage32 part;
    if (!part.Resize(r.w, r.h)) return false;
    DrawReducedParallelAt(*temporary, part, scale, options, left, r.y);
    unmirror(part);
    return Paste(target, r.x, r.y, part);
}

namespace {

// Every layer's property block and mask switch, given back whole when this goes.
class CLayerPropsSaver {
public:
    explicit CLayerPropsSaver(CMangaEngine& doc) : document(doc) {
        for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
            const CMangaLayer* layer = doc.GetLayer(i);
            // An index without a layer still gets an entry in both lists, which keeps them in step
            // with the layer indices used when restoring.
            props.push_back(layer ? layer->GetProp() : CMangaLayerProp());
            masks.push_back(layer && layer->GetMask() && layer->GetMask()->IsEnabled());
        }
    }
    ~CLayerPropsSaver() {
        for (size_t i = 0; i < props.size(); ++i) {
            CMangaLayer* layer = document.GetLayer(int(i));
            if (!layer) continue;
            // The mask switch first: the property block's edit target depends on it.
            if (layer->GetMask()) layer->GetMask()->SetEnabled(masks[i]);
            layer->SetProp(props[i]);
        }
    }
    CLayerPropsSaver(const CLayerPropsSaver&) = delete;
    CLayerPropsSaver& operator=(const CLayerPropsSaver&) = delete;

private:
    CMangaEngine& document;
    std::vector<CMangaLayerProp> props;
    std::vector<bool> masks;
};

// Whether index lies in the folder at folder (the folder itself excluded); bounded against a
// broken parent chain.
bool IsInside(const CMangaEngine& doc, int index, int folder) {
    // The walk starts at the parent, so a layer is never inside itself. A sound chain cannot have
    // more steps than there are layers, which makes the count a sufficient bound.
    const int n = doc.GetLayers()->GetCount();
    int p = doc.GetLayer(index) ? doc.GetLayer(index)->GetParentIndex() : -1;
    for (int steps = 0; p >= 0 && steps < n; ++steps) {
        if (p == folder) return true;
        const CMangaLayer* parent = doc.GetLayer(p);
        p = parent ? parent->GetParentIndex() : -1;
    }
    return false;
}

}  // namespace

// Draws through the ordinary layer walk by rewriting the real layers so that only the chosen one
// contributes, then restoring them. Nothing else may draw or edit the document meanwhile, as it
// would meet the altered properties.
void DrawLayerReduced(CMangaView& view, CImage32& target, int index, double zoom, uint32_t fill) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc || !target.HasPixels()) return;
    Fill(target, doc->checkerBG ? 0u : fill);
    CMangaLayer* chosen = doc->GetLayer(index);
    if (!chosen) {
        if (doc->checkerBG) FlattenOnto(target, fill);
        return;
    }
    CMangaViewParam param(&view);
    param.SetZoom(zoom);
    double residual = 1.0;
    const int level = ReducedLevelOf(param.GetZoom(), residual);
    if (level >= 0 && residual == 1.0 && view.GetRenderer()) {
        // Has to be taken before the loop changes the first layer; it restores everything at the
        // end of this block.
        CLayerPropsSaver saved(*doc);
        const bool folder = chosen->IsFolder();
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i) {
            CMangaLayer* layer = doc->GetLayer(i);
            if (!layer) continue;
            if (layer->GetMask()) layer->GetMask()->SetEnabled(false);
            CMangaLayerProp prop = layer->GetProp();
            // For a chosen folder, the layers within it keep their own visibility, mode, opacity
            // and clipping; just their mask is switched off. With a plain layer chosen, nothing
            // counts as inside.
            const bool inside = folder && IsInside(*doc, i, index);
            if ((i == index || inside) && layer->Is1bpp() && level > 0) {
                // A 1-bit layer without its reduction would be left out: it is built.
                const auto* reduced = layer->GetMip1().GetLevel(level);
                if (!reduced || reduced->width == 0 || reduced->height == 0) {
                    auto& chain = layer->GetMip1();
                    // The chain is rebuilt from its base, so it must point at this layer's own
                    // image first.
                    if (chain.base != &layer->GetImage1()) chain.AttachBase(&layer->GetImage1());
                    chain.RebuildAll();
                }
            }
            if (i == index) {
                // The chosen layer is shown even if it is hidden in the document, but keeps its
                // mode and opacity.
                prop.visible = 1;
                prop.clipping = 0;
                prop.masking = 0;
            } else if (!inside) {
                prop.clipping = 0;
                prop.masking = 0;
                if (IsInside(*doc, index, i)) {
                    // An enclosing folder only lets the picture through.
                    prop.visible = 1;
                    prop.mode = 0;
                    prop.alpha = 255;
                } else {
                    // Everything that is neither chosen, inside the chosen folder nor enclosing it
                    // is hidden.
                    prop.visible = 0;
                }
            }
            layer->SetProp(prop);
        }
        const double scale = std::ldexp(1.0, -level);
        view.GetRenderer()->RenderLayers(&target, TRect(0, 0, doc->GetWidth(), doc->GetHeight()),
                                         level, scale, -1);
    }
    // Also reached when the zoom could not be drawn, in which case the target ends up as the plain
    // fill colour.
    if (doc->checkerBG) FlattenOnto(target, fill);
}

bool DrawLayerThumbnail(CMangaView& view, CImage32& target, int index) {
    CMangaEngine* doc = view.GetEngine();
    if (!doc || !target.HasPixels()) return false;
    // A 4000 x 1000 document for a 64 x 64 target fits at 1/64, so it is drawn at 1/32 as 125 x 31
    // and then averaged down. The minimum of 1 below keeps a very narrow document from losing a
    // side.
    const double z = FitScalePow2(*doc, target.width, target.height);
    const int w = std::max(1, int(doc->GetWidth() * z));
    const int h = std::max(1, int(doc->GetHeight() * z));
    std::unique_ptr<CImage32> picture(new (std::nothrow) CImage32());
    if (!picture || !picture->Resize(w, h)) return false;
    DrawLayerReduced(view, *picture, index, z, 0xFFFFFFFFu);
    return ResampleImage32(target, *picture, 0, 0, target.width, target.height, kResampleArea);
}

// Stops while the picture is still up to twice the target, so the averaging shrinks it. For 4000 x
// 3000 into 300 x 300 it halves three times to 500 x 375, whose half, 250 x 187.5, fits. Sizes
// stay fractional, so no rounding builds up.
int ReducedHalvings(int documentWidth, int documentHeight, int targetWidth, int targetHeight) {
    int i = 0;
    double w = documentWidth, h = documentHeight;
    while (i < 10 && (w / 2 > targetWidth || h / 2 > targetHeight)) {
        w /= 2;
        h /= 2;
        ++i;
    }
    return i;
}

bool RenderReducedDocument(CMangaEngine& document, CImage32& target) {
    if (!target.HasPixels()) return false;
    const int i =
        ReducedHalvings(document.GetWidth(), document.GetHeight(), target.width, target.height);
    const double scale = std::ldexp(1.0, -i);
    const int w = std::max(1, int(document.GetWidth() * scale));
    const int h = std::max(1, int(document.GetHeight() * scale));
    std::unique_ptr<CImage32> reduced(new (std::nothrow) CImage32());
    std::unique_ptr<CMangaView> view(new (std::nothrow) CMangaView(&document));
    if (!reduced || !view || !reduced->Resize(w, h)) return false;
    CMangaReducedDrawOptions options;
    // A transparent document is laid on white here, not on the checkerboard's mean colour that
    // GetDisplayBackground gives.
    options.background = document.checkerBG ? 0xFFFFFFFFu : document.bgColor;
    options.showSelection = 0;
    // With drafts included, the draft hider changes no layer flags during this drawing.
    options.includeDraft = 1;
    DrawReduced(*view, *reduced, scale, options, -1, 0);
    return ResampleImage32(target, *reduced, 0, 0, target.width, target.height, kResampleArea);
}

uint32_t GetDisplayBackground(const CMangaView& view) {
    const CMangaEngine* engine = view.GetEngine();
    if (!engine) return 0;
    const CMangaEngine& document = *engine;
    if (!document.checkerBG) return document.bgColor;
    const CMangaSettings& settings = view.Settings();
    const uint32_t a = document.checkerDark ? settings.checkerDark1 : settings.checkerLight1;
    const uint32_t b = document.checkerDark ? settings.checkerDark2 : settings.checkerLight2;
    // Alpha comes from the first colour alone, while each colour channel is averaged separately so
    // that no carry reaches its neighbour: 255 and 204 give 229.
    uint32_t out = a & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8)
        out |= (((((a >> sh) & 255) + ((b >> sh) & 255)) / 2) & 255) << sh;
    return out;
}

}  // namespace neet
