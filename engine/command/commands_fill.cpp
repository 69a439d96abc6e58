// The commands that clear, fill, convert and merge layers. Each finishes a pending liquify,
// records one history step before it changes anything and then tells the view what changed.
// Where the change itself fails part way (memory), the step is taken back again, so the
// document returns to the state before the command and no half-made step can be redone.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "engine/command/command_scopes_internal.h"
#include "engine/command/controller.h"
#include "engine/command/pen_commands.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/pixel/blend.h"
#include "image/raster/texture_fill.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/mask_grow.h"
#include "image/tiles/tile_grid_swap.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

using Coverage = CImageTile<CImage8, 128>;

// What a command that changed the current layer hands to the panel refresh.
constexpr int kLayerChangedFlags = refresh::LAYER | refresh::NAVI_R | refresh::CHILD_R;
// The shape kind of a text shape.
constexpr int32_t kTextShapeKind = 8;

// 8-bit layers and layer masks store ink: black is full ink, white none.
uint8_t InkOf(uint32_t colour) {
    return uint8_t(255 - GetLuminance32(colour));
}

// Undoes the step just recorded and drops it, for a change that failed part way. When even the
// undo cannot be had the step stays, so the user can still take the change back.
void TakeBackStep(CMangaUndo& undo, CMangaEngine& engine, CMangaDocumentView* view) {
    int code = -1;
    undo.Undo(&engine, view, &code);
    // Begin drops the undone steps; nothing is committed after it.
    if (code >= 0) undo.Begin();
}

// --- The images a command paints -------------------------------------------------------------
// Per depth: the history step, the value a colour paints, the paint contexts of a colour and of
// erasing through 8-bit coverage, and the composite of that coverage.

template <class Ctx>
Ctx MakeContext(PaintOp op);
template <>
TPaintContext64 MakeContext<TPaintContext64>(PaintOp op) {
    TPaintContext64 ctx;
    InitPaintContext64(ctx);
    ctx.op = op;
    ctx.linear = IsLinearLightBlend();
    return ctx;
}
template <>
TPaintContext32 MakeContext<TPaintContext32>(PaintOp op) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, op);
    ctx.linear = IsLinearLightBlend();
    return ctx;
}
template <>
TPaintContext8 MakeContext<TPaintContext8>(PaintOp op) {
    TPaintContext8 ctx;
    InitPaintContext8(ctx, op);
    return ctx;
}
template <>
TPaintContext16 MakeContext<TPaintContext16>(PaintOp op) {
    TPaintContext16 ctx;
    InitPaintContext16(ctx);
    ctx.op = op;
    return ctx;
}
template <>
TPaintContext1 MakeContext<TPaintContext1>(PaintOp op) {
    TPaintContext1 ctx;
    InitPaintContext8From1(ctx, op);
    return ctx;
}

struct TTarget64 {
    using Image = CImageTile<CImage64, 128>;
    using Context = TPaintContext64;
    static constexpr bool kColourDepth = true;
    static constexpr bool kMask = false;
    static bool Push(CMangaUndo& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect64(i, r, index, label);
    }
    static uint64_t Value(uint32_t colour) { return Pixel32To64(colour); }
    static void SetColour(Context& ctx, uint32_t colour) {
        ctx.colour = TPixel64::FromWord(Value(colour));
    }
    static PaintOp FillOp(bool keepAlpha) { return keepAlpha ? kOpNormalKeepAlpha : kOpNormal; }
    static PaintOp EraseOp(bool /*scaleMask*/) { return kOpErase; }
    // A fill value under the colour at full strength, its alpha kept.
    static uint64_t KeepAlpha(uint64_t fill, uint32_t colour) {
        TPixel64 d = TPixel64::FromWord(fill);
        if (d.a == 0) return 0;
        BlendNormal64(d, TPixel64::FromWord(Value(colour)), 65535);
        return d.ToWord();
    }
};

struct TTarget32 {
    using Image = CImageTile<CImage32, 128>;
    using Context = TPaintContext32;
    static constexpr bool kColourDepth = true;
    static constexpr bool kMask = false;
    static bool Push(CMangaUndo& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect32(i, r, index, label);
    }
    static uint32_t Value(uint32_t colour) { return colour; }
    static void SetColour(Context& ctx, uint32_t colour) {
        ctx.colour = TPixel32::FromWord(colour);
    }
    static PaintOp FillOp(bool keepAlpha) { return keepAlpha ? kOpNormalKeepAlpha : kOpNormal; }
    static PaintOp EraseOp(bool /*scaleMask*/) { return kOpErase; }
    static uint32_t KeepAlpha(uint32_t fill, uint32_t colour) {
        TPixel32 d = TPixel32::FromWord(fill);
        if (d.a == 0) return 0;
        BlendNormal32(d, TPixel32::FromWord(colour), 255);
        return d.ToWord();
    }
};

struct TTarget8 {
    using Image = CImageTile<CImage8, 128>;
    using Context = TPaintContext8;
    static constexpr bool kColourDepth = false;
    static constexpr bool kMask = false;
    static bool Push(CMangaUndo& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect8(i, r, index, label);
    }
    static uint8_t Value(uint32_t colour) { return InkOf(colour); }
    static void SetColour(Context& ctx, uint32_t colour) { ctx.colour = Value(colour); }
    static PaintOp FillOp(bool) { return kOpNormalKeepAlpha; }
    static PaintOp EraseOp(bool) { return kOpSubKeepAlpha; }
    static uint8_t KeepAlpha(uint8_t fill, uint32_t) { return fill; }
};

struct TTarget1 {
    using Image = CImageTile<CImage1, 128>;
    using Context = TPaintContext1;
    static constexpr bool kColourDepth = false;
    static constexpr bool kMask = false;
    static bool Push(CMangaUndo& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect1(i, r, index, label);
    }
    // Any colour sets ink.
    static uint8_t Value(uint32_t) { return 1; }
    static void SetColour(Context& ctx, uint32_t) { ctx.colour = 1; }
    // Sets the bit where the coverage is at least half.
    static PaintOp FillOp(bool) { return kOpUnion; }
    static PaintOp EraseOp(bool) { return kOpSubKeepAlpha; }
    static uint8_t KeepAlpha(uint8_t fill, uint32_t) { return fill; }
};

// The layer mask: 16-bit coverage of the amount hidden.
struct TTargetMask {
    using Image = CImageTile<CImage16, 128>;
    using Context = TPaintContext16;
    static constexpr bool kColourDepth = false;
    static constexpr bool kMask = true;
    static bool Push(CMangaUndo& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRectMask(i, r, index, label);
    }
    static uint16_t Value(uint32_t colour) { return Pixel8To16(InkOf(colour)); }
    static void SetColour(Context& ctx, uint32_t colour) { ctx.colour = Value(colour); }
    static PaintOp FillOp(bool) { return kOpNormalKeepAlpha; }
    // Clearing one layer scales what the mask hides by one minus the coverage; clearing several
    // takes the coverage away.
    static PaintOp EraseOp(bool scaleMask) {
        return scaleMask ? kOpEraseProportional2 : kOpSubKeepAlpha;
    }
    static uint16_t KeepAlpha(uint16_t fill, uint32_t) { return fill; }
};

// Calls fn(traits, image, offset x, offset y) for the layer's edit target: its mask, or the
// pixels of a 1-, 8-, 32- or 64-bit layer, and returns its result; otherwise for any other kind.
template <class Fn>
int WithEditTarget(CMangaLayer& layer, int otherwise, Fn&& fn) {
    if (layer.IsMaskActive()) {
        CMangaLayerMask& mask = *layer.GetMask();
        return fn(TTargetMask{}, mask.image, mask.GetOffsetX(), mask.GetOffsetY());
    }
    const int ox = layer.GetOffsetX();
    const int oy = layer.GetOffsetY();
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return fn(TTarget64{}, layer.GetImage64(), ox, oy);
        case kLayer32bpp:
            return fn(TTarget32{}, layer.GetImage32(), ox, oy);
        case kLayer8bpp:
            return fn(TTarget8{}, layer.GetImage8(), ox, oy);
        case kLayer1bpp:
            return fn(TTarget1{}, layer.GetImage1(), ox, oy);
        default:
            return otherwise;
    }
}

// Paints coverage (document coordinates) onto the image placed at (ox, oy) over r, a rectangle
// of the image. False when a tile or row buffer could not be had (part may be painted).
template <class Tr>
bool PaintCoverage(typename Tr::Context& ctx, typename Tr::Image& image, const TRect& r,
                   const Coverage& coverage, int ox, int oy) {
    if (r.IsEmpty()) return true;
    const uint64_t failed = image.CountFailedAllocations() + coverage.CountFailedAllocations();
    // r lies on the image, so these sums are inside the document's range.
    const int sx = r.x + ox;
    const int sy = r.y + oy;
    if constexpr (std::is_same_v<typename Tr::Image, Coverage>) {
        Composite(ctx, image, r.x, r.y, coverage, sx, sy, r.w, r.h);
    } else {
        Composite(ctx, image, r.x, r.y, coverage, sx, sy, r.w, r.h);
    }
    return image.CountFailedAllocations() + coverage.CountFailedAllocations() == failed;
}

// Every pixel of a colour image takes the colour and keeps its alpha; a tile without pixels
// changes its fill value only, so no tile memory is taken for it. False when a row buffer or
// tile could not be had (part may be painted).
template <class Tr>
bool FillKeepAlpha(typename Tr::Image& image, uint32_t colour) {
    typename Tr::Context ctx = MakeContext<typename Tr::Context>(kOpNormalKeepAlpha);
    Tr::SetColour(ctx, colour);
    const uint64_t failed = image.CountFailedAllocations();
    for (int row = 0; row < image.rows; ++row) {
        for (int col = 0; col < image.columns; ++col) {
            if (image.IsTileAllocated(col, row)) {
                image.FillRectOp(ctx, col * 128, row * 128, 128, 128);
            } else {
                const auto fill = image.GetTileFill(col, row);
                const auto painted = Tr::KeepAlpha(fill, colour);
                if (painted != fill) image.SetTileValue(col, row, painted);
            }
        }
    }
    return image.CountFailedAllocations() == failed;
}

// The image of the layer's own kind back to its default (every tile freed).
void ClearKindImage(CMangaLayer& layer) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            layer.GetImage64().ClearToDefault();
            break;
        case kLayer32bpp:
            layer.GetImage32().ClearToDefault();
            break;
        case kLayer16bpp:
            layer.GetImage16().ClearToDefault();
            break;
        case kLayer8bpp:
            layer.GetImage8().ClearToDefault();
            break;
        case kLayer1bpp:
            layer.GetImage1().ClearToDefault();
            break;
        default:
            break;
    }
}

// Tells the view about a changed rectangle of the layer's edit target.
template <class Tr>
void NotifyRect(CMangaDocumentView& view, CMangaLayer* layer, const TRect& r) {
    if (r.IsEmpty()) return;
    if constexpr (Tr::kMask) {
        view.OnMaskRectChanged(layer, r);
    } else {
        view.OnLayerRectChanged(layer, r);
    }
}

// The selection of the document when it holds something, else null.
CMangaSelection* ActiveSelection(CMangaEngine& engine) {
    CMangaSelection* selection = engine.GetSelection(engine.currentSelection);
    return selection && selection->IsSelected() ? selection : nullptr;
}

// Records the rectangle step over the image's part of the document area and paints coverage
// there with ctx. -1 when the step cannot be had (nothing changed), 0 when the paint failed
// part way (the step is recorded), 1 when done; r receives the painted rectangle.
template <class Tr>
int RecordAndPaint(CMangaUndo& undo, typename Tr::Context& ctx, typename Tr::Image& image,
                   const TRect& area, const Coverage& coverage, int ox, int oy, int index,
                   const std::string& label, TRect& r) {
    r = OnImage(area, ox, oy, image.width, image.height);
    if (!Tr::Push(undo, image, r, index, label)) return -1;
    if (!PaintCoverage<Tr>(ctx, image, r, coverage, ox, oy)) return 0;
    image.OptimizeRect(r);
    return 1;
}

// --- Merge All ---------------------------------------------------------------------------------

bool HasTextShape(const CMangaLayer& layer) {
    if (!layer.IsVector()) return false;
    return layer.GetVectorList().HasText();
}

// Which layers Merge All leaves as they are, in list order.
std::vector<bool> ChooseKeptLayers(const CMangaEngine& engine,
                                   const CMangaController::TMergeAllOptions& options) {
    const int n = engine.GetLayers()->GetCount();
    std::vector<bool> keep(size_t(n), false);
    if (!options.keepInvisible && !options.keepText) return keep;
    for (int i = 0; i < n; ++i) {
        const CMangaLayer* layer = engine.GetLayer(i);
        if (!layer) continue;
        bool kept = (options.keepInvisible && !engine.IsVisibleInTree(i)) ||
                    (options.keepText && (layer->IsText() || HasTextShape(*layer)));
        if (!kept && layer->IsFolder()) {
            for (const int32_t j : engine.GetFolderContents(i)) {
                const CMangaLayer* inner = engine.GetLayer(j);
                if (!inner) continue;
                if ((options.keepInvisible && !inner->GetVisible()) ||
                    (options.keepText && (inner->IsText() || HasTextShape(*inner)))) {
                    kept = true;
                    break;
                }
            }
        }
        keep[size_t(i)] = kept;
    }
    return keep;
}

// Removes every shape but the text shapes, last to first, keeping the selected flags in step.
void KeepOnlyTextShapes(CMangaLayer& layer) {
    CMangaLayerVector& list = layer.GetVectorList();
    for (int i = list.GetCount(); i-- > 0;) {
        if (list.GetItem(i)->GetKind() == kTextShapeKind) continue;
        list.RemoveAt(i);
    }
}

// --- Depth conversion ----------------------------------------------------------------------

bool ConvertOne(CMangaEngine& engine, CMangaLayer* layer, int bits, bool densityFromColour) {
    switch (bits) {
        case 32:
            if (!engine.IsHighDepth()) return engine.ConvertTo32bpp(layer, nullptr);
            // A text layer has no rule straight to 64 bits: it is drawn at 32 bits first.
            if (layer->IsText() && !engine.ConvertTo32bpp(layer, nullptr)) return false;
            return engine.ConvertTo64bpp(layer, nullptr);
        case 8:
            return engine.ConvertTo8bpp(layer, densityFromColour, nullptr);
        case 1:
            return engine.ConvertTo1bpp(layer, nullptr);
        default:
            return false;
    }
}

bool ConvertSelected(CMangaController& controller, int bits, bool densityFromColour,
                     int64_t* pushTime, int64_t* convertTime, const std::string& label) {
    controller.FinishLiquify();
    CMangaEngine* engine = controller.GetEngine();
    CMangaUndo* undo = controller.GetUndo();
    CMangaDocumentView* view = controller.GetView();
    if (!engine || !undo) return false;
    CWaitCursorScope cursor;
    const std::vector<int32_t> eligible = engine->GetLayersToConvert(bits);
    if (eligible.empty()) return false;

    int64_t started = GetTimeMs();
    if (pushTime) *pushTime = started;
    const bool pushed = undo->PushLayers(engine, eligible, false, label);
    if (pushTime) *pushTime = GetTimeMs() - started;
    if (!pushed) return false;

    started = GetTimeMs();
    if (convertTime) *convertTime = started;
    bool converted = true;
    for (const int32_t i : eligible) {
        if (!ConvertOne(*engine, engine->GetLayer(i), bits, densityFromColour)) {
            converted = false;
            break;
        }
    }
    if (convertTime) *convertTime = GetTimeMs() - started;
    if (!converted) {
        TakeBackStep(*undo, *engine, view);
        return false;
    }
    for (const int32_t i : eligible) view->OnLayerChanged(engine->GetLayer(i));
    engine->SetModified();
    return true;
}

// The pairs the document's merge-down takes: pixels below of 1, 8, 32 or 64 bits, and above a
// layer that reaches them (raster, or text, vector and pen layers once drawn).
bool CanMergePair(const CMangaLayer& upper, const CMangaLayer& lower) {
    const int32_t below = lower.GetKind();
    const int32_t above = upper.GetKind();
    const bool receives =
        below == kLayer1bpp || below == kLayer8bpp || below == kLayer32bpp || below == kLayer64bpp;
    const bool gives = above == kLayer1bpp || above == kLayer8bpp || above == kLayer32bpp ||
                       above == kLayer64bpp || above == kLayerText || above == kLayerVector ||
                       above == kLayerPen;
    return receives && gives;
}

const std::string kClearLabel = "Clear (Selected)";
const std::string kFillLabel = "Fill (Selected)";
const std::string kBorderLabel = "Fill (Border)";

}  // namespace

// --- Clear ---------------------------------------------------------------------------------------

int CMangaController::ClearLayer() {
    if (objectToolPressed) return 0;
    CMangaEngine* engine = GetEngine();
    if (!engine) return 0;
    CMangaObjectList* layers = engine->GetLayers();
    if (layers->CountSelected() > 1) return ClearLayers(layers->GetSelectedIndices());
    return ClearActiveLayer();
}

int CMangaController::ClearActiveLayer() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return 0;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked()) return 0;
    CMangaSelection* selection = ActiveSelection(*engine);
    CWaitCursorScope cursor;
    const int strokes = ClearPenStrokes(*engine, *undo, *view, index, selection != nullptr);
    if (strokes >= 0) return strokes > 0 ? kLayerChangedFlags : 0;

    return WithEditTarget(*layer, kLayerChangedFlags, [&](auto tr, auto& image, int ox, int oy) {
        using Tr = decltype(tr);
        if (selection) {
            auto ctx = MakeContext<typename Tr::Context>(Tr::EraseOp(true));
            TRect r;
            const int done = RecordAndPaint<Tr>(*undo, ctx, image, selection->mask.GetTileBounds(),
                                                selection->mask, ox, oy, index, kClearLabel, r);
            if (done < 0) return 0;
            if (done == 0) {
                TakeBackStep(*undo, *engine, view);
                return 0;
            }
            NotifyRect<Tr>(*view, layer, r);
        } else {
            if (!Tr::Push(*undo, image, image.GetTileBounds(), index, kClearLabel)) return 0;
            if constexpr (Tr::kMask) {
                layer->GetMask()->Reset();
                view->OnMaskCleared(layer);
            } else {
                image.ClearToDefault();
                view->OnLayerCleared(layer);
            }
        }
        engine->SetModified();
        return kLayerChangedFlags;
    });
}

int CMangaController::ClearLayers(const std::vector<int32_t>& indices) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return 0;
    std::vector<int32_t> list = indices;
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    const int count = engine->GetLayers()->GetCount();
    if (list.empty() || list.front() < 0 || list.back() >= count) return 0;
    CMangaSelection* selection = ActiveSelection(*engine);
    const TRect bounds = selection ? selection->mask.GetTileBounds() : TRect();
    CWaitCursorScope cursor;

    const bool pushed =
        selection ? undo->PushLayersRect(engine, list, bounds, false, "ClearMany (Selected)")
                  : undo->PushLayers(engine, list, false, "ClearMany (Whole)");
    if (!pushed) return 0;

    bool failed = false;
    for (const int32_t i : list) {
        CMangaLayer* layer = engine->GetLayer(i);
        if (!layer || layer->IsHiddenOrLocked()) continue;
        if (selection) {
            WithEditTarget(*layer, 0, [&](auto tr, auto& image, int ox, int oy) {
                using Tr = decltype(tr);
                const TRect r = OnImage(bounds, ox, oy, image.width, image.height);
                auto ctx = MakeContext<typename Tr::Context>(Tr::EraseOp(false));
                if (!PaintCoverage<Tr>(ctx, image, r, selection->mask, ox, oy)) {
                    failed = true;
                    return 0;
                }
                image.OptimizeRect(r);
                NotifyRect<Tr>(*view, layer, r);
                return 0;
            });
            if (failed) break;
        } else if (layer->IsMaskActive()) {
            layer->GetMask()->Reset();
            view->OnMaskCleared(layer);
        } else if (layer->IsBitmap()) {
            ClearKindImage(*layer);
            view->OnLayerCleared(layer);
        }
    }
    if (failed) {
        TakeBackStep(*undo, *engine, view);
        return 0;
    }
    engine->SetModified();
    return 0;
}

int CMangaController::ClearThrough() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine) return 0;
    CMangaSelection* selection = ActiveSelection(*engine);
    if (!selection) return 0;
    const TRect bounds = selection->mask.GetTileBounds();
    std::vector<int32_t> list;
    for (int i = 0; i < engine->GetLayers()->GetCount(); ++i) {
        const CMangaLayer* layer = engine->GetLayer(i);
        if (!layer || layer->IsHiddenOrLocked() || !layer->IsBitmapOrPen()) continue;
        const TRect tiles = layer->GetTileBoundsInDocument();
        if (tiles.IsEmpty() || TRect::Intersect(tiles, bounds).IsEmpty()) continue;
        list.push_back(i);
    }
    if (list.empty()) return 0;
    return ClearLayers(list);
}

// --- Depth conversion ----------------------------------------------------------------------

bool CMangaController::ConvertTo32bpp(int64_t* pushTime, int64_t* convertTime) {
    return ConvertSelected(*this, 32, false, pushTime, convertTime, "Layer (to 32bpp)");
}

bool CMangaController::ConvertTo8bpp(bool densityFromColour, int64_t* pushTime,
                                     int64_t* convertTime) {
    return ConvertSelected(*this, 8, densityFromColour, pushTime, convertTime, "Layer (to 8bpp)");
}

bool CMangaController::ConvertTo1bpp(int64_t* pushTime, int64_t* convertTime) {
    return ConvertSelected(*this, 1, false, pushTime, convertTime, "Layer (to 1bpp)");
}

// --- Fill ----------------------------------------------------------------------------------------

int CMangaController::LayerFill(uint32_t colour) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return 0;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked() || objectToolPressed) return 0;
    CMangaSelection* selection = ActiveSelection(*engine);
    CWaitCursorScope cursor;

    return WithEditTarget(*layer, kLayerChangedFlags, [&](auto tr, auto& image, int ox, int oy) {
        using Tr = decltype(tr);
        const bool keepAlpha = Tr::kColourDepth && layer->GetProtectAlpha();
        TRect r;
        if (selection) {
            auto ctx = MakeContext<typename Tr::Context>(Tr::FillOp(keepAlpha));
            Tr::SetColour(ctx, colour);
            const int done = RecordAndPaint<Tr>(*undo, ctx, image, selection->mask.GetTileBounds(),
                                                selection->mask, ox, oy, index, kFillLabel, r);
            if (done < 0) return 0;
            if (done == 0) {
                TakeBackStep(*undo, *engine, view);
                return 0;
            }
        } else {
            r = TRect(0, 0, image.width, image.height);
            if (!Tr::Push(*undo, image, r, index, kFillLabel)) return 0;
            if (keepAlpha) {
                if (!FillKeepAlpha<Tr>(image, colour)) {
                    TakeBackStep(*undo, *engine, view);
                    return 0;
                }
                image.OptimizeRect(r);
            } else {
                // Fill values only: the tiles are freed, whatever they held.
                image.Clear(Tr::Value(colour));
            }
        }
        NotifyRect<Tr>(*view, layer, r);
        engine->SetModified();
        return kLayerChangedFlags;
    });
}

int CMangaController::FillBorder(uint32_t colour, int mode, int width, bool roundCorners,
                                 TProgressFunc progress) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return 0;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked() || layer->IsVector()) return 0;
    CMangaSelection* selection = ActiveSelection(*engine);
    if (!selection) return 0;
    CWaitCursorScope cursor;

    // Past the canvas's width plus height every band covers the same pixels, so the grow and
    // shrink distances never need to be larger.
    const Coverage& selected = selection->mask;
    const int reach = int(std::min<int64_t>(
        std::max(width, 0), int64_t(selected.width) + int64_t(selected.height) + 2));
    auto grow = [&](Coverage& m, int n) {
        return roundCorners ? GrowRound(m, n, progress) : Grow(m, n, progress);
    };
    auto shrink = [&](Coverage& m, int n) {
        return roundCorners ? ShrinkMaskRound(m, n, 1, progress) : ShrinkMask(m, n, progress);
    };

    // The band is built before the step: a band that cannot be had then leaves nothing behind.
    Coverage band;
    Coverage inner;
    bool built = true;
    switch (mode) {
        case 0:
            built = band.CopyFrom(selected) && inner.CopyFrom(selected) && shrink(inner, reach);
            break;
        case 1:
            built = band.CopyFrom(selected) && grow(band, reach) && inner.CopyFrom(selected);
            break;
        case 2:
            built = band.CopyFrom(selected) && grow(band, reach / 2 + reach % 2) &&
                    inner.CopyFrom(selected) && shrink(inner, reach / 2);
            break;
        default:
            // An unknown mode paints nothing.
            built = band.Resize(selected.width, selected.height);
            break;
    }
    if (!built) return 0;
    if (inner.width == band.width && inner.height == band.height) {
        TPaintContext8 minus = MakeContext<TPaintContext8>(kOpSubKeepAlpha);
        const uint64_t failed = band.CountFailedAllocations();
        Composite(minus, band, 0, 0, inner, 0, 0, band.width, band.height);
        if (band.CountFailedAllocations() != failed) return 0;
    }
    // Tiles the subtraction emptied must not widen the band's bounds.
    band.Optimize();
    const TRect area = band.GetTileBounds();

    return WithEditTarget(*layer, kLayerChangedFlags, [&](auto tr, auto& image, int ox, int oy) {
        using Tr = decltype(tr);
        // The transparency lock is not consulted here.
        auto ctx = MakeContext<typename Tr::Context>(Tr::FillOp(false));
        Tr::SetColour(ctx, colour);
        TRect r;
        const int done =
            RecordAndPaint<Tr>(*undo, ctx, image, area, band, ox, oy, index, kBorderLabel, r);
        if (done < 0) return 0;
        if (done == 0) {
            TakeBackStep(*undo, *engine, view);
            return 0;
        }
        NotifyRect<Tr>(*view, layer, r);
        if (!r.IsEmpty()) engine->SetModified();
        return kLayerChangedFlags;
    });
}

// --- Merge ---------------------------------------------------------------------------------------

bool CMangaController::MergeAll(const TMergeAllOptions& options) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return false;
    CWaitCursorScope cursor;

    // The composite and the choice change nothing, so they come before the step: when either
    // cannot be had, no step is left behind.
    CImageTile<CImage32, 128> merged;
    if (!merged.Resize(engine->GetWidth(), engine->GetHeight())) return false;
    CMangaDrawOption option;
    option.background = options.withBackground ? engine->GetBackgroundColor() : 0;
    option.skipText = options.keepText;
    if (!engine->RenderToTiledImage(nullptr, merged, option)) return false;
    const std::vector<bool> keep = ChooseKeptLayers(*engine, options);

    if (!undo->PushAll(engine, "Merge All", nullptr)) return false;

    CMangaObjectList* layers = engine->GetLayers();
    if (options.keepText) {
        for (int i = 0; i < layers->GetCount(); ++i) {
            CMangaLayer* layer = engine->GetLayer(i);
            // A hidden layer kept for being hidden was not drawn: its shapes stay.
            if (!layer || !layer->IsVector()) continue;
            if (options.keepInvisible && !engine->IsVisibleInTree(i)) continue;
            KeepOnlyTextShapes(*layer);
        }
    }
    for (int i = layers->GetCount() - 1; i >= 0; --i)
        if (!keep[size_t(i)]) layers->RemoveAt(i);
    engine->RebuildParentIndices();

    int at = -1;
    CMangaLayer* layer = engine->AddLayer(&at, false, false);
    if (!layer) {
        TakeBackStep(*undo, *engine, view);
        return false;
    }
    if (at != 0) layers->Move(0, at);
    layer->SetParentId(-1);
    layer->SetOffset(0, 0);
    SwapTileGrid(layer->GetImage32(), merged);
    engine->RebuildParentIndices();
    layer->OnUpdate();
    engine->SetActiveLayer(0);
    if (options.withBackground) {
        engine->checkerBG = true;
        engine->bgColor = 0;
    }
    engine->MarkChangedWithParents(layer);
    engine->UpdateLayerBounds();
    engine->SetModified();
    view->InvalidateCache();
    view->UpdateAll();
    return true;
}

void CMangaController::MergeDown() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* upper = engine->GetLayer(index);
    CMangaLayer* lower = engine->GetLayer(index - 1);
    // Pairs the merge refuses record nothing.
    if (!upper || !lower || !CanMergePair(*upper, *lower)) return;
    CWaitCursorScope cursor;
    if (!undo->PushLayerMerge(upper, index, lower, index - 1, "Merge Down")) return;
    if (!engine->MergeDown(index)) {
        // A merge that failed part way leaves the upper layer beside the half-painted lower one;
        // without it the document has the shape the step's undo puts both layers back into.
        if (engine->GetLayer(index) == upper) engine->GetLayers()->RemoveAt(index);
        TakeBackStep(*undo, *engine, view);
        return;
    }
    view->InvalidateCache();
}

bool CMangaController::MergeFolder() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return false;
    CWaitCursorScope cursor;
    if (!undo->PushAll(engine, "Merge Folder", nullptr)) return false;
    if (engine->MergeFolder()) view->InvalidateCache();
    return true;
}

bool CMangaController::MergeSelected() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo) return false;
    CWaitCursorScope cursor;
    if (!undo->PushAll(engine, "Merge Selected", nullptr)) return false;
    if (engine->MergeSelected()) view->InvalidateCache();
    return true;
}

void CMangaController::MergeMaterial(const std::string& /*label*/) {
    FinishLiquify();
    // The layers' materials cannot be drawn here: drawing none and then removing them would lose
    // them, so the command records nothing and leaves the layer as it is.
}

// --- Texture fill --------------------------------------------------------------------------------

namespace {

// The kernels in their order over one target image of the layer; false as soon as one fails.
bool RunTextureKernels(CImageTile32* t32, CImageTile8* t8, CImageTile1* t1, const TRect& area,
                       const CImageTile8* mask, const CImageTile32* colour, const CImageTile8* ink,
                       const CImageTile1* pattern, const TTextureFillParam& param,
                       const CDitherSettings& dither) {
    if (colour && !TextureFill8(t32, t8, t1, area, mask, *colour, param, dither)) return false;
    if (ink && !TextureFill64(t32, t8, t1, area, mask, *ink, param, dither)) return false;
    return !pattern || TextureFill32(t32, t8, t1, area, mask, *pattern, param, dither);
}

}  // namespace

TTextureFillResult CMangaController::FillTexture(const CImageTile32* colour, const CImageTile8* ink,
                                                 const CImageTile1* pattern,
                                                 const TTextureFillParam& options) {
    FinishLiquify();
    if (busy) return TTextureFillResult::kNoStep;
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view) return TTextureFillResult::kNoStep;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked()) return TTextureFillResult::kNoStep;
    if (!layer->Is32bpp() && !layer->Is8bpp() && !layer->Is1bpp())
        return TTextureFillResult::kNoStep;
    // Settings no texture can be laid with are refused before the step.
    TTextureMapping mapping;
    if (!ComputeTextureMapping(options, 1.0, 1.0, mapping)) return TTextureFillResult::kNoStep;

    const CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    const CImageTile8* mask = nullptr;
    TRect area = selection ? selection->mask.GetTileBounds() : TRect();
    if (!area.IsEmpty()) {
        mask = &selection->mask;
    } else {
        area = selection ? TRect(0, 0, selection->mask.width, selection->mask.height)
                         : TRect(0, 0, engine->GetWidth(), engine->GetHeight());
    }
    // The kernels work in layer pixels and add the offset back to meet the selection.
    const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
    area.x -= ox;
    area.y -= oy;
    TTextureFillParam param = options;
    param.maskOffsetX = ox;
    param.maskOffsetY = oy;
    static const CDitherSettings kDefaultDither;
    const CDitherSettings& dither = settings ? settings->ditherSettings : kDefaultDither;
    static const char* const kLabel = "Fill (Texture)";
    CWaitCursorScope cursor;

    TRect changed;
    bool laid = true;
    if (layer->Is32bpp()) {
        auto& image = layer->GetImage32();
        changed = TRect::Intersect(area, TRect(0, 0, image.width, image.height));
        if (!TTarget32::Push(*undo, image, changed, index, kLabel))
            return TTextureFillResult::kNoStep;
        laid = RunTextureKernels(&image, nullptr, nullptr, area, mask, colour, ink, pattern, param,
                                 dither);
    } else if (layer->Is8bpp()) {
        auto& image = layer->GetImage8();
        changed = TRect::Intersect(area, TRect(0, 0, image.width, image.height));
        if (!TTarget8::Push(*undo, image, changed, index, kLabel))
            return TTextureFillResult::kNoStep;
        laid = RunTextureKernels(nullptr, &image, nullptr, area, mask, colour, ink, pattern, param,
                                 dither);
    } else {
        auto& image = layer->GetImage1();
        changed = TRect::Intersect(area, TRect(0, 0, image.width, image.height));
        if (!TTarget1::Push(*undo, image, changed, index, kLabel))
            return TTextureFillResult::kNoStep;
        laid = RunTextureKernels(nullptr, nullptr, &image, area, mask, colour, ink, pattern, param,
                                 dither);
    }
    // A fill stopped or failed half way is taken back with its step: the layer as it was.
    if (!laid) {
        int code = 0;
        undo->Undo(engine, view, &code);
        undo->DropUndone();
        return TTextureFillResult::kRolledBack;
    }
    NotifyRect<TTarget32>(*view, layer, changed);
    engine->SetModified();
    return TTextureFillResult::kFilled;
}

}  // namespace neet
