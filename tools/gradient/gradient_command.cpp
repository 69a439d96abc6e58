#include "tools/gradient/gradient_command.h"

#include "base/numeric/pixel_value.h"
#include "base/system/parallel.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/pixel/blend.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/composite_pairs.h"
#include "tools/gradient/gradation.h"
#include "tools/gradient/gradient_table.h"

namespace neet {

const std::string kGradationLabel = "Gradation";
const std::string kGradationTableLabel = "Gradation2";

namespace {

constexpr int kGradationRefresh =
    refresh::LAYER | refresh::NAVI | refresh::OBJECT_R | refresh::CHILD_R;

// 8-bit layers, 1-bit layers and masks hold ink: black is full ink.
uint8_t InkOf(uint32_t colour) {
    return uint8_t(255 - GetLuminance32(colour));
}

// What the renderers of one target share.
struct TGradationTarget {
    CMangaEngine* engine = nullptr;
    CMangaUndo* undo = nullptr;
    CMangaDocumentView* view = nullptr;
    CBrushManager* options = nullptr;
    CMangaLayer* layer = nullptr;
    int index = 0;
    int kind = 0;
    bool onMask = false;
    const TSelectionTiles* selection = nullptr;
    TRect rect;
    int offsetX = 0, offsetY = 0;
    TGradientParam request;
    int mode = 0;
    uint32_t fore = 0, back = 0;
};

// What recording and drawing came to.
enum class TDrawOutcome {
    kNothing,  // nothing to draw on: no step, nothing changed
    kNoStep,   // the step could not be recorded: nothing changed
    kDrawn,    // the step recorded and the gradient drawn
    kUndrawn,  // the step recorded, but memory ran out part way through the drawing
};

// Records the step over the target's part of the rectangle, then draws in place; draw answers
// false when it could not finish. r receives the recorded rectangle.
template <class Image, class Push, class Draw>
TDrawOutcome RecordAndDraw(Image& image, const TRect& rect, TRect& r, Push&& push, Draw&& draw) {
    r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.IsEmpty()) return TDrawOutcome::kNothing;
    if (!push(image, r)) return TDrawOutcome::kNoStep;
    // A tile the writers could not have leaves no other trace.
    const uint64_t failed = image.CountFailedAllocations();
    const bool drawn = draw(image) && image.CountFailedAllocations() == failed;
    return drawn ? TDrawOutcome::kDrawn : TDrawOutcome::kUndrawn;
}

// Records the step on the edit target of t and runs the drawing of its depth: the mask, or the
// layer's 64-, 32-, 8- or 1-bit image.
template <class Mask, class Draw64, class Draw32, class Draw8, class Draw1>
TDrawOutcome RecordAndDrawTarget(const TGradationTarget& t, const std::string& label, TRect& r,
                                 Mask&& mask, Draw64&& draw64, Draw32&& draw32, Draw8&& draw8,
                                 Draw1&& draw1) {
    CMangaLayer* layer = t.layer;
    CMangaUndo* undo = t.undo;
    const int index = t.index;
    if (t.onMask)
        return RecordAndDraw(
            layer->GetMask()->image, t.rect, r,
            [&](auto& image, const TRect& rr) {
                return undo->PushRectMask(image, rr, index, label);
            },
            mask);
    switch (t.kind) {
        case kLayer64bpp:
            return RecordAndDraw(
                layer->GetImage64(), t.rect, r,
                [&](auto& image, const TRect& rr) {
                    return undo->PushRect64(image, rr, index, label);
                },
                draw64);
        case kLayer32bpp:
            return RecordAndDraw(
                layer->GetImage32(), t.rect, r,
                [&](auto& image, const TRect& rr) {
                    return undo->PushRect32(image, rr, index, label);
                },
                draw32);
        case kLayer8bpp:
            return RecordAndDraw(
                layer->GetImage8(), t.rect, r,
                [&](auto& image, const TRect& rr) {
                    return undo->PushRect8(image, rr, index, label);
                },
                draw8);
        default:
            return RecordAndDraw(
                layer->GetImage1(), t.rect, r,
                [&](auto& image, const TRect& rr) {
                    return undo->PushRect1(image, rr, index, label);
                },
                draw1);
    }
}

// The common start of both gradient commands: the refusals, the edit target, the line moved
// into it (type and spread left for the caller), the selection and the rectangle. False when
// nothing may be drawn.
bool BeginGradient(CMangaCanvasController& c, double x0, double y0, double x1, double y1,
                   TGradationTarget& t) {
    c.Frame().FinishLiquify();
    if (x0 == x1 && y0 == y1) return false;
    t.engine = c.Frame().GetEngine();
    t.undo = c.Frame().GetUndo();
    t.view = c.Frame().GetView();
    t.options = c.GetToolSettings();
    if (!t.engine || !t.undo || !t.view || !t.options || c.Frame().busy) return false;
    t.index = t.engine->GetLayers()->GetCurrent();
    t.layer = t.engine->GetLayer(t.index);
    if (!t.layer || t.layer->IsHiddenOrLocked()) return false;
    CMangaLayer* layer = t.layer;
    t.onMask = layer->IsMaskActive();
    t.kind = layer->GetKind();
    if (!t.onMask && t.kind != kLayer64bpp && t.kind != kLayer32bpp && t.kind != kLayer8bpp &&
        t.kind != kLayer1bpp)
        return false;
    t.offsetX = t.onMask ? layer->GetMask()->GetOffsetX() : layer->GetOffsetX();
    t.offsetY = t.onMask ? layer->GetMask()->GetOffsetY() : layer->GetOffsetY();
    t.request.Set(x0 - t.offsetX, y0 - t.offsetY, x1 - t.offsetX, y1 - t.offsetY, 0, 0);
    t.request.option = layer->GetProtectAlpha() ? 1 : 0;
    if (!IsDrawableGradientLine(t.request)) return false;
    CMangaSelection* selection = t.engine->GetSelection(t.engine->currentSelection);
    if (selection && selection->mask.HasContent()) {
        t.selection = &selection->mask;
        t.rect = selection->mask.GetTileBounds().Translated(-t.offsetX, -t.offsetY);
    } else {
        t.rect = t.onMask ? TRect(layer->GetMask()->image.width, layer->GetMask()->image.height)
                          : TRect(layer->GetWidth(), layer->GetHeight());
    }
    return true;
}

// The end of both: the change reported and the document marked. A gradient that memory did not
// suffice for is taken back with its step, so nothing is left to redo, and noted for the window.
int EndGradient(CMangaCanvasController& c, const TGradationTarget& t, TDrawOutcome outcome,
                const TRect& r) {
    c.Frame().busy = false;
    if (outcome == TDrawOutcome::kUndrawn) {
        int code = 0;
        t.undo->Undo(t.engine, t.view, &code);
        t.undo->DropUndone();
    }
    if (outcome == TDrawOutcome::kUndrawn || outcome == TDrawOutcome::kNoStep) c.NoteOutOfMemory();
    if (outcome != TDrawOutcome::kDrawn) return 0;
    if (t.onMask)
        t.view->OnMaskRectChanged(t.layer, r);
    else
        t.view->OnLayerRectChanged(t.layer, r);
    t.engine->SetModified();
    return kGradationRefresh;
}

}  // namespace

int DrawGradation(CMangaCanvasController& c, double x0, double y0, double x1, double y1) {
    TGradationTarget t;
    if (!BeginGradient(c, x0, y0, x1, y1, t)) return 0;
    const CBrushManager* options = t.options;
    const int mode = options->gradientColorSource;
    if (mode < kGradationForeBack || mode > kGradationClearFore) return 0;
    t.request.type = options->gradientType;
    t.request.spread = options->gradientShape;
    t.request.antiAlias = 1;
    t.mode = mode;
    t.fore = options->GetForeColor();
    t.back = options->GetBackColor();
    c.Frame().busy = true;
    CWaitCursorScope cursor;
    const bool parallel = IsMultiThreaded();
    const bool keep = t.request.option != 0;
    // Without a progress callback nothing asks to stop, so a renderer's false is memory.
    TRect r;
    const TDrawOutcome outcome = RecordAndDrawTarget(
        t, kGradationLabel, r,
        [&](CImageTile<CImage16, 128>& image) {
            const uint16_t fg = Pixel8To16(InkOf(t.fore)), bg = Pixel8To16(InkOf(t.back));
            return (parallel ? RenderGradationTiles16 : RenderGradation16)(
                image, t.selection, t.rect, t.offsetX, t.offsetY, t.request, fg, bg, t.mode,
                nullptr);
        },
        [&](CImageTile<CImage64, 128>& image) {
            if (!(parallel ? RenderGradationTiles64 : RenderGradation64)(
                    image, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                    Pixel32To64(t.fore), Pixel32To64(t.back), t.mode, nullptr))
                return false;
            if (keep) image.Optimize();
            return true;
        },
        [&](CImageTile<CImage32, 128>& image) {
            if (!(parallel ? RenderGradationTiles32 : RenderGradation32)(
                    image, t.selection, t.rect, t.offsetX, t.offsetY, t.request, t.fore, t.back,
                    t.mode, nullptr))
                return false;
            if (keep) image.Optimize();
            return true;
        },
        [&](CImageTile<CImage8, 128>& image) {
            return (parallel ? RenderGradationTiles8 : RenderGradation8)(
                image, t.selection, t.rect, t.offsetX, t.offsetY, t.request, InkOf(t.fore),
                InkOf(t.back), t.mode, nullptr);
        },
        [&](CImageTile<CImage1, 128>& image) {
            return RenderGradation1(image, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                                    InkOf(t.fore), InkOf(t.back), t.mode,
                                    c.GetSettings()->ditherSettings, nullptr);
        });
    return EndGradient(c, t, outcome, r);
}

namespace {

// The layer's bits recomputed over r: the gradient image over black or white, then halftoned.
void HalftoneOver(CImageTile<CImage1, 128>& bits, const CImageTile<CImage32, 128>& colour,
                  const TRect& r, const CDitherSettings& dither) {
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) {
            const uint32_t g = colour.GetPixel(x, y);
            if (g == 0) continue;  // clear: black stays black, white stays white
            TPixel32 p = TPixel32::FromWord(bits.GetPixel(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
            BlendLayerNormal32(p, TPixel32::FromWord(g), 255);
            bits.SetPixel(x, y, dither.Test(x, y, 255 - GetLuminance32(p.ToWord())) ? 1 : 0);
        }
}

}  // namespace

int DrawGradientTable(CMangaCanvasController& c, double x0, double y0, double x1, double y1) {
    TGradationTarget t;
    if (!BeginGradient(c, x0, y0, x1, y1, t)) return 0;
    const TGradientTable32& table32 = t.options->gradientTable32;
    const TGradientTable64& table64 = t.options->gradientTable64;
    if (table32.table.size() != size_t(CGradient::kTableSize) ||
        table64.table.size() != size_t(CGradient::kTableSize))
        return 0;
    t.request.type = table32.type;
    t.request.spread = table32.spread;
    t.request.antiAlias = table32.antialias ? 1 : 0;
    c.Frame().busy = true;
    CWaitCursorScope cursor;
    const bool keep = t.request.option != 0;
    // 8-bit, 1-bit and mask targets take the colours through a clear colour image.
    auto colour32 = [&](CImageTile<CImage32, 128>& colour, int w, int h) {
        return colour.Resize(w, h) &&
               RenderGradientTiles32(colour, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                                     table32.table, nullptr);
    };
    // The colour image's own failures count too: rows it could not give were not drawn.
    TRect r;
    const TDrawOutcome outcome = RecordAndDrawTarget(
        t, kGradationTableLabel, r,
        [&](CImageTile<CImage16, 128>& image) {
            CImageTile<CImage64, 128> colour;
            if (!colour.Resize(image.width, image.height) ||
                !RenderGradientTiles64(colour, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                                       table64.table, nullptr))
                return false;
            TPaintContext16 ctx;
            InitPaintContext16(ctx);
            ctx.op = kOpNormal;
            Composite(ctx, image, r.x, r.y, colour, r.x, r.y, r.w, r.h);
            return colour.CountFailedAllocations() == 0;
        },
        [&](CImageTile<CImage64, 128>& image) {
            if (!RenderGradientTiles64(image, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                                       table64.table, nullptr))
                return false;
            if (keep) image.Optimize();
            return true;
        },
        [&](CImageTile<CImage32, 128>& image) {
            if (!RenderGradientTiles32(image, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                                       table32.table, nullptr))
                return false;
            if (keep) image.Optimize();
            return true;
        },
        [&](CImageTile<CImage8, 128>& image) {
            CImageTile<CImage32, 128> colour;
            if (!colour32(colour, image.width, image.height)) return false;
            TPaintContext8 ctx;
            InitPaintContext8(ctx, kOpNormal);
            Composite(ctx, image, r.x, r.y, colour, r.x, r.y, r.w, r.h);
            return colour.CountFailedAllocations() == 0;
        },
        [&](CImageTile<CImage1, 128>& image) {
            CImageTile<CImage32, 128> colour;
            if (!colour32(colour, image.width, image.height)) return false;
            HalftoneOver(image, colour, r, c.GetSettings()->ditherSettings);
            return true;
        });
    return EndGradient(c, t, outcome, r);
}

int DrawGradientTool(CMangaCanvasController& c, double x0, double y0, double x1, double y1) {
    const CBrushManager* options = c.GetToolSettings();
    if (options && options->gradientColorSource == kGradationTable)
        return DrawGradientTable(c, x0, y0, x1, y1);
    return DrawGradation(c, x0, y0, x1, y1);
}

void InstallGradientTools() {
    ToolCommandHooks().drawGradient = DrawGradientTool;
}

}  // namespace neet
