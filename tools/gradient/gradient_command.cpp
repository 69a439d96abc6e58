#include "tools/gradient/gradient_command.h"

#include "base/numeric/pixel_value.h"
#include "base/system/parallel.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/command/document_view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "tools/gradient/gradation.h"

namespace neet {

const std::string kGradationLabel = "Gradation";

namespace {

constexpr int kGradationRefresh =
    refresh::LAYER | refresh::NAVI | refresh::OBJECT_R | refresh::CHILD_R;

// 8-bit layers, 1-bit layers and masks hold ink: black is full ink.
uint8_t InkOf(uint32_t colour) {
    return uint8_t(255 - GetLuminance32(colour));
}

// What the renderers of one target share.
struct TGradationTarget {
    const TSelectionTiles* selection = nullptr;
    TRect rect;
    int offsetX = 0, offsetY = 0;
    TGradientParam request;
    int mode = 0;
    uint32_t fore = 0, back = 0;
};

// Records the step over the target's part of the rectangle, then draws in place. False when
// the step cannot be had (nothing changed); r receives the recorded rectangle.
template <class Image, class Push, class Draw>
bool RecordAndDraw(Image& image, const TRect& rect, TRect& r, Push&& push, Draw&& draw) {
    r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.IsEmpty() || !push(image, r)) return false;
    draw(image);
    return true;
}

}  // namespace

int DrawGradation(CMangaCanvasController& c, double x0, double y0, double x1, double y1) {
    c.FinishLiquify();
    if (x0 == x1 && y0 == y1) return 0;
    CMangaEngine* engine = c.GetEngine();
    CMangaUndo* undo = c.GetUndo();
    CMangaDocumentView* view = c.GetView();
    CBrushManager* options = c.GetToolSettings();
    if (!engine || !undo || !view || !options || c.busy) return 0;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked()) return 0;
    const int mode = options->gradientColorSource;
    if (mode < kGradationForeBack || mode > kGradationClearFore) return 0;

    const bool onMask = layer->IsMaskActive();
    const int kind = layer->GetKind();
    if (!onMask && kind != kLayer64bpp && kind != kLayer32bpp && kind != kLayer8bpp &&
        kind != kLayer1bpp)
        return 0;

    TGradationTarget t;
    t.offsetX = onMask ? layer->GetMask()->GetOffsetX() : layer->GetOffsetX();
    t.offsetY = onMask ? layer->GetMask()->GetOffsetY() : layer->GetOffsetY();
    t.request.Set(x0 - t.offsetX, y0 - t.offsetY, x1 - t.offsetX, y1 - t.offsetY,
                  options->gradientType, options->gradientShape);
    t.request.antiAlias = 1;
    t.request.option = layer->GetProtectAlpha() ? 1 : 0;
    if (!IsDrawableGradientLine(t.request)) return 0;
    t.mode = mode;
    t.fore = options->GetForeColor();
    t.back = options->GetBackColor();
    CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    if (selection && selection->mask.HasContent()) {
        t.selection = &selection->mask;
        t.rect = selection->mask.GetTileBounds().Translated(-t.offsetX, -t.offsetY);
    } else {
        t.rect = onMask ? TRect(layer->GetMask()->image.width, layer->GetMask()->image.height)
                        : TRect(layer->GetWidth(), layer->GetHeight());
    }

    c.busy = true;
    CWaitCursorScope cursor;
    const bool parallel = IsMultiThreaded();
    const bool keep = t.request.option != 0;
    TRect r;
    bool done = false;
    if (onMask) {
        done = RecordAndDraw(
            layer->GetMask()->image, t.rect, r,
            [&](auto& image, const TRect& rr) {
                return undo->PushRectMask(image, rr, index, kGradationLabel);
            },
            [&](auto& image) {
                const uint16_t fg = Pixel8To16(InkOf(t.fore)), bg = Pixel8To16(InkOf(t.back));
                (parallel ? RenderGradationTiles16 : RenderGradation16)(
                    image, t.selection, t.rect, t.offsetX, t.offsetY, t.request, fg, bg, t.mode,
                    nullptr);
            });
        if (done) view->OnMaskRectChanged(layer, r);
    } else {
        switch (kind) {
            case kLayer64bpp:
                done = RecordAndDraw(
                    layer->GetImage64(), t.rect, r,
                    [&](auto& image, const TRect& rr) {
                        return undo->PushRect64(image, rr, index, kGradationLabel);
                    },
                    [&](auto& image) {
                        (parallel ? RenderGradationTiles64 : RenderGradation64)(
                            image, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                            Pixel32To64(t.fore), Pixel32To64(t.back), t.mode, nullptr);
                        if (keep) image.Optimize();
                    });
                break;
            case kLayer32bpp:
                done = RecordAndDraw(
                    layer->GetImage32(), t.rect, r,
                    [&](auto& image, const TRect& rr) {
                        return undo->PushRect32(image, rr, index, kGradationLabel);
                    },
                    [&](auto& image) {
                        (parallel ? RenderGradationTiles32 : RenderGradation32)(
                            image, t.selection, t.rect, t.offsetX, t.offsetY, t.request, t.fore,
                            t.back, t.mode, nullptr);
                        if (keep) image.Optimize();
                    });
                break;
            case kLayer8bpp:
                done = RecordAndDraw(
                    layer->GetImage8(), t.rect, r,
                    [&](auto& image, const TRect& rr) {
                        return undo->PushRect8(image, rr, index, kGradationLabel);
                    },
                    [&](auto& image) {
                        (parallel ? RenderGradationTiles8 : RenderGradation8)(
                            image, t.selection, t.rect, t.offsetX, t.offsetY, t.request,
                            InkOf(t.fore), InkOf(t.back), t.mode, nullptr);
                    });
                break;
            default:
                done = RecordAndDraw(
                    layer->GetImage1(), t.rect, r,
                    [&](auto& image, const TRect& rr) {
                        return undo->PushRect1(image, rr, index, kGradationLabel);
                    },
                    [&](auto& image) {
                        RenderGradation1(image, t.selection, t.rect, t.offsetX, t.offsetY,
                                         t.request, InkOf(t.fore), InkOf(t.back), t.mode,
                                         c.GetSettings()->ditherSettings, nullptr);
                    });
                break;
        }
        if (done) view->OnLayerRectChanged(layer, r);
    }
    c.busy = false;
    if (!done) return 0;
    engine->SetModified();
    return kGradationRefresh;
}

void InstallGradientTools() {
    ToolCommandHooks().drawGradient = DrawGradation;
}

}  // namespace neet
