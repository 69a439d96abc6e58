// The clipboard commands: what goes to the system clipboard on copy and cut, and the layers a
// paste adds.
#include "engine/command/clipboard.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/command/command_scopes_internal.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "engine/vector/vector_layer.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

template <class Img>
using TTiled = CImageTile<Img, 128>;

// Document position of a copied image's top-left corner.
struct TOrigin {
    int x = 0;
    int y = 0;
};

// The selection's 8-bit coverage put through op onto dst, selection pixel (sx + i, sy + j)
// governing dst pixel (i, j).
template <class Img>
bool PaintSelection(TTiled<Img>& dst, PaintOp op, const TTiled<CImage8>& sel, int dx, int dy) {
    // The whole mask is laid with its corner at (dx, dy) of dst, so mask pixel (i, j) governs dst
    // pixel (i + dx, j + dy). With dx = -40, mask column 40 falls on dst column 0.
    typename TTiled<Img>::Context ctx;
    ctx.op = op;
    return Composite(ctx, dst, dx, dy, sel, 0, 0, sel.width, sel.height);
}
// An 8-bit target takes the coverage through its own same-depth composite.
template <>
bool PaintSelection(TTiled<CImage8>& dst, PaintOp op, const TTiled<CImage8>& sel, int dx, int dy) {
    TPaintContext8 ctx;
    ctx.op = op;
    return Composite(ctx, dst, dx, dy, sel, 0, 0, sel.width, sel.height);
}

// Operations masking a copy to the selection and erasing the selection from a layer.
template <class Img>
constexpr PaintOp KeepInsideOp() {
    // Colour images and single-channel images need different operations for the same result, so
    // the pixel type picks one at compile time.
    return std::is_same<Img, CImage32>::value || std::is_same<Img, CImage64>::value
               ? kOpEraseOutside
               : kOpCut;
}
template <class Img>
constexpr PaintOp EraseInsideOp() {
    return std::is_same<Img, CImage32>::value || std::is_same<Img, CImage64>::value ? kOpErase
                                                                                    : PaintOp(7);
}

// A new w x h image receiving rect r of the source at its origin with a plain copy; null when it
// cannot be had.
template <class Img>
std::unique_ptr<TTiled<Img>> CopyOut(const TTiled<Img>& source, int srcX, int srcY, int w, int h) {
    // An empty rectangle gives null just as a failed allocation does; callers treat both as no
    // copy.
    if (w <= 0 || h <= 0) return nullptr;
    auto out = std::make_unique<TTiled<Img>>();
    if (!out->Resize(w, h)) return nullptr;
    typename TTiled<Img>::Context ctx;
    ctx.op = kOpReplace;
    // Nothing left after clipping (a layer wholly outside the bounds) leaves the copy empty.
    const uint64_t failed = out->CountFailedAllocations();
    Composite(ctx, *out, 0, 0, source, srcX, srcY, w, h);
    // Composite's own result is not used, as an empty overlap is a valid outcome. Only a higher
    // failure count means that pixels are missing, and then the incomplete copy is dropped.
    if (out->CountFailedAllocations() != failed) return nullptr;
    return out;
}

// What a copy of one image sends: cut to the selection's bounds and masked by it when it holds
// something; else the whole image, or, with a negative offset, the part from its content's
// top-left corner on. origin receives the document position of the result's corner.
template <class Img>
std::unique_ptr<TTiled<Img>> CutForCopy(const TTiled<Img>& image, int ox, int oy,
                                        const CMangaSelection* selection, const TRect& bounds,
                                        TOrigin& origin, bool& whole) {
    // The result has three forms: an image to send, null with whole set, which means that the
    // source itself is to be sent, and null with whole false, which means that there is nothing to
    // send.
    whole = false;
    origin = TOrigin();
    if (selection) {
        // bounds is in document coordinates and the source in the layer's own, so the layer offset
        // is subtracted: a selection starting at x = 100 on a layer at offset 30 reads from column
        // 70. The copy has the size of the bounds even where the layer does not reach.
        auto out = CopyOut(image, bounds.x - ox, bounds.y - oy, bounds.w, bounds.h);
        if (!out) return nullptr;
        // Pixel (0, 0) of the copy is document pixel (bounds.x, bounds.y), so the document-size
        // mask moves back by that much.
        PaintSelection(*out, KeepInsideOp<Img>(), selection->mask, -bounds.x, -bounds.y);
        origin = TOrigin{bounds.x, bounds.y};
        return out;
    }
    // The copy runs from the content's corner to the image's right and bottom edges, not to the
    // end of the content: with a width of 500 and content from column 20, it is 480 wide.
    if (ox < 0 || oy < 0) {
        const TRect content = image.GetContentBounds();
        if (content.w <= 0 || content.h <= 0) return nullptr;
        return CopyOut(image, content.x, content.y, image.width - content.x,
                       image.height - content.y);
    }
    whole = true;
    return nullptr;
}

// One overload for each pixel type, so that the templates below can send any depth with the same
// call.
bool Put(CSystemClipboard& c, const TTiled<CImage32>& i) {
    return c.PutImage32(i);
}
bool Put(CSystemClipboard& c, const TTiled<CImage64>& i) {
    return c.PutImage64(i);
}
bool Put(CSystemClipboard& c, const TTiled<CImage16>& i) {
    return c.PutImage16(i);
}
bool Put(CSystemClipboard& c, const TTiled<CImage8>& i) {
    return c.PutImage8(i);
}
bool Put(CSystemClipboard& c, const TTiled<CImage1>& i) {
    return c.PutImage1(i);
}

template <class Img>
bool CopyImage(CSystemClipboard& clipboard, const TTiled<Img>& image, int ox, int oy,
               const CMangaSelection* selection, const TRect& bounds, TOrigin& origin) {
    // The cut image is destroyed on return, and several callers pass a local image too, so the
    // clipboard must be done with the reference by the time Put returns.
    bool whole = false;
    std::unique_ptr<TTiled<Img>> cut = CutForCopy(image, ox, oy, selection, bounds, origin, whole);
    if (whole) return Put(clipboard, image);
    return cut && Put(clipboard, *cut);
}

// The current selection when it holds something, with the exact bounds of its pixels.
const CMangaSelection* ActiveSelection(const CMangaEngine& engine, TRect& bounds) {
    // bounds has a meaning only when the result is not null; it is then at least one pixel in each
    // direction, and callers rely on that without checking again.
    const CMangaSelection* selection = engine.GetSelection(engine.currentSelection);
    if (!selection || !selection->IsSelected()) return nullptr;
    bounds = selection->mask.GetContentBounds();
    if (bounds.w <= 0 || bounds.h <= 0) return nullptr;
    return selection;
}

// The copy's origin and source kept in the application's settings for the paste; nothing
// without them.
void SetOrigin(CMangaSettings* settings, CMangaEngine& engine, int x, int y, bool withDpi) {
    // Both copy commands pass withDpi as true. The cut command passes false, which leaves the
    // stored resolution as it was.
    if (!settings) return;
    settings->copyOriginX = x;
    settings->copyOriginY = y;
    settings->copySource = &engine;
    if (withDpi) settings->SetCopyResolution(engine.GetDpi());
}

// The selected layers (none inside another selected one) composited bottom to top into a
// document-size image, each with its blend and opacity; hidden layers count, masks do not.
// Kinds without a flat 32-bit picture here (64-bit, 16-bit, vector, pen) are left out.
bool MergeSelected(CMangaEngine& engine, TTiled<CImage32>& merged) {
    // This is the only failure reported. A selected layer that is missing or cannot be rendered is
    // skipped, and the others are still merged.
    if (!merged.Resize(engine.GetWidth(), engine.GetHeight())) return false;
    // Layer indices grow from bottom to top, so sorting them gives the painting order; without it
    // an upper layer could end up under a lower one.
    std::vector<int32_t> roots = engine.GetSelectedRoots();
    std::sort(roots.begin(), roots.end());
    for (int32_t i : roots) {
        CMangaLayer* layer = engine.GetLayer(i);
        if (!layer) continue;
        TPaintContext32 ctx;
        ctx.op = PaintOp(layer->GetBlendOp());
        ctx.opacity = layer->GetAlpha();
        const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
        if (layer->IsFolder()) {
            TTiled<CImage32> folder;
            // A rendered folder is laid at (0, 0), without the layer offset used for the other
            // kinds, because its picture is already in document coordinates.
            if (!layer->RenderToTiledImage(folder, &engine, nullptr)) continue;
            Composite(ctx, merged, 0, 0, folder, 0, 0, folder.width, folder.height);
        } else if (layer->Is32bpp() || layer->IsText()) {
            const TTiled<CImage32>& image = layer->GetImage32();
            Composite(ctx, merged, ox, oy, image, 0, 0, image.width, image.height);
        } else if (layer->Is8bpp()) {
            // An 8-bit layer stores coverage only and is painted in the layer's colour. The top
            // byte is forced to 0xFF, so 0x00336699 becomes 0xFF336699, and transparency comes
            // from the coverage and the layer's opacity alone.
            ctx.colour = TPixel32::FromWord(layer->GetColor() | 0xFF000000u);
            const TTiled<CImage8>& image = layer->GetImage8();
            Composite(ctx, merged, ox, oy, image, 0, 0, image.width, image.height);
        } else if (layer->Is1bpp()) {
            ctx.colour = TPixel32::FromWord(layer->GetColor() | 0xFF000000u);
            const TTiled<CImage1>& image = layer->GetImage1();
            Composite(ctx, merged, ox, oy, image, 0, 0, image.width, image.height);
        }
    }
    return true;
}

// The cut of one depth: the step, the selected pixels to the clipboard, then erased.
template <class Img, class Push>
bool CutImage(CMangaEngine& engine, CSystemClipboard& clipboard, TTiled<Img>& image, int index,
              const CMangaSelection* selection, const TRect& bounds, const TRect& r, Push push) {
    // Two rectangles describe the same area: r is the selection's bounds in layer coordinates and
    // may reach past the image, while onImage is worked out with the image's size for the undo
    // step.
    const TRect onImage = OnImage(bounds, engine.GetLayer(index)->GetOffsetX(),
                                  engine.GetLayer(index)->GetOffsetY(), image.width, image.height);
    // The step must be recorded while the image still has its old pixels. If that fails, neither
    // the layer nor the clipboard has been touched.
    if (!push(image, onImage)) return false;
    // The copy is taken before the erase below, which removes the same pixels from the layer.
    std::unique_ptr<TTiled<Img>> out = CopyOut(image, r.x, r.y, r.w, r.h);
    if (out) {
        PaintSelection(*out, KeepInsideOp<Img>(), selection->mask, -bounds.x, -bounds.y);
        Put(clipboard, *out);
    }
    const CMangaLayer* layer = engine.GetLayer(index);
    // Here the mask goes onto the layer itself, so it moves by the layer's offset and not by the
    // bounds: at offset 30, mask column 100 erases layer column 70.
    PaintSelection(image, EraseInsideOp<Img>(), selection->mask, -layer->GetOffsetX(),
                   -layer->GetOffsetY());
    return true;
}

template <class Img>
bool CutWhole(CMangaUndo& undo, CSystemClipboard& clipboard, CMangaLayer& layer, int index,
              TTiled<Img>& image) {
    // The whole layer is recorded before it is cleared; when that fails the cut stops with nothing
    // changed.
    if (!undo.PushLayer(&layer, index, "Cut")) return false;
    Put(clipboard, image);
    image.ClearToDefault();
    layer.ResetTargetDerived();
    return true;
}

// The image's bottom-right corner at (x + w, y + h) needs the layer to reach that far.
bool GrowTo(CMangaEngine& engine, CMangaLayer& layer, int64_t right, int64_t bottom) {
    // The sums are 64-bit, so a large position plus a large size cannot overflow. Growth is at the
    // right and bottom only, which keeps existing pixels where they are: a layer 1000 wide that
    // must reach 1300 gains 300 columns.
    const int64_t w = layer.GetLayerWidth(), h = layer.GetLayerHeight();
    const int64_t dw = std::max<int64_t>(0, right - w), dh = std::max<int64_t>(0, bottom - h);
    if (dw == 0 && dh == 0) return true;
    // The limit is tested before the growth is narrowed to int for ExpandCanvas.
    if (w + dw > TTiled<CImage32>::kMaxSide || h + dh > TTiled<CImage32>::kMaxSide) return false;
    if (!layer.ExpandCanvas(0, int(dh), 0, int(dw))) return false;
    // The mips follow the layer's size, so they are resized after each growth.
    engine.ResizeLayerMips(&layer);
    return true;
}

}  // namespace

// Picks what to copy in a fixed order: several selected layers are merged, otherwise an active
// mask wins over its layer's picture, otherwise the layer's kind decides. The result tells whether
// the clipboard took an image.
bool CopyToClipboard(CMangaController& controller, CSystemClipboard& clipboard) {
    CMangaEngine* engine = controller.GetEngine();
    if (!engine) return false;
    CWaitCursorScope cursor;
    TRect bounds;
    // bounds is filled in only along with a selection; without one CutForCopy does not look at it.
    const CMangaSelection* selection = ActiveSelection(*engine, bounds);
    TOrigin origin;
    bool sent = false;

    CMangaLayer* layer = engine->layers.GetCurrentItem();
    // The merged image has the document's size and starts at its corner, so it is copied with
    // offset (0, 0). An active mask plays no part while more than one layer is selected.
    if (engine->layers.CountSelected() > 1) {
        TTiled<CImage32> merged;
        if (MergeSelected(*engine, merged))
            sent = CopyImage(clipboard, merged, 0, 0, selection, bounds, origin);
    } else if (layer && layer->IsMaskActive()) {
        // A mask has an offset of its own, which is used here in place of the layer's.
        const CMangaLayerMask* mask = layer->GetMask();
        sent = CopyImage(clipboard, mask->image, mask->GetOffsetX(), mask->GetOffsetY(), selection,
                         bounds, origin);
    } else if (layer) {
        const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
        if (layer->IsText()) {
            // Text is sent as its whole picture, whatever is selected.
            sent = clipboard.PutImage32(layer->GetImage32());
        } else if (layer->IsFolder()) {
            TTiled<CImage32> folder;
            if (layer->RenderToTiledImage(folder, engine, nullptr))
                sent = CopyImage(clipboard, folder, 0, 0, selection, bounds, origin);
        } else if (layer->Is32bpp()) {
            sent = CopyImage(clipboard, layer->GetImage32(), ox, oy, selection, bounds, origin);
        } else if (layer->Is8bpp()) {
            sent = CopyImage(clipboard, layer->GetImage8(), ox, oy, selection, bounds, origin);
        } else if (layer->Is1bpp()) {
            sent = CopyImage(clipboard, layer->GetImage1(), ox, oy, selection, bounds, origin);
        } else if (layer->Is64bpp()) {
            // Deep layers reach other programs flattened to 32 or 8 bits.
            sent = CopyImage(clipboard, layer->GetImage64(), ox, oy, selection, bounds, origin);
        } else if (layer->Is16bpp()) {
            // A layer that matches none of these kinds leaves sent false, and nothing is put on
            // the clipboard.
            sent = CopyImage(clipboard, layer->GetImage16(), ox, oy, selection, bounds, origin);
        }
    }
    SetOrigin(controller.GetSettings(), *engine, origin.x, origin.y, true);
    return sent;
}

// Unlike CopyToClipboard, this ignores which layers are selected and renders the document as a
// whole; the selection then cuts the result. A failed render returns before the stored copy origin
// is changed.
bool CopyMergedToClipboard(CMangaController& controller, CSystemClipboard& clipboard) {
    CMangaEngine* engine = controller.GetEngine();
    if (!engine) return false;
    CWaitCursorScope cursor;
    TRect bounds;
    const CMangaSelection* selection = ActiveSelection(*engine, bounds);
    TTiled<CImage32> merged;
    if (!merged.Resize(engine->GetWidth(), engine->GetHeight())) return false;
    // What the window shows: the paper colour under the layers, transparent over the checker.
    CMangaDrawOption option;
    option.background = engine->GetBackgroundColor();
    if (!engine->RenderToTiledImage(nullptr, merged, option)) return false;
    TOrigin origin;
    const bool sent = CopyImage(clipboard, merged, 0, 0, selection, bounds, origin);
    SetOrigin(controller.GetSettings(), *engine, origin.x, origin.y, true);
    return sent;
}

// Takes pixels off the current layer as one "Cut" step and returns kCutRefresh, or 0 when no pixel
// was cut. With no selection, wholeLayer decides between emptying the layer and leaving it alone.
int CutToClipboard(CMangaController& controller, CSystemClipboard& clipboard, bool wholeLayer) {
    // This runs before the layer is looked up, so that the cut works on the layer as the finished
    // liquify leaves it.
    controller.FinishLiquify();
    CMangaEngine* engine = controller.GetEngine();
    CMangaUndo* undo = controller.GetUndo();
    CMangaDocumentView* view = controller.GetView();
    if (!engine || !undo || !view) return 0;
    const int index = engine->layers.GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer) return 0;
    CWaitCursorScope cursor;
    TRect bounds;
    const CMangaSelection* selection = ActiveSelection(*engine, bounds);
    // Nothing to cut, yet the settings still record this document as the copy source, with origin
    // (0, 0).
    if (!selection && !wholeLayer) {
        SetOrigin(controller.GetSettings(), *engine, 0, 0, false);
        if (CMangaSettings* settings = controller.GetSettings()) settings->copySource = engine;
        return 0;
    }
    // Only bitmap layers of these four depths can be cut. A 16-bit layer is refused here although
    // CopyToClipboard accepts it; the stored origin then stays, and only the source changes.
    if (!layer->IsBitmap() ||
        !(layer->Is1bpp() || layer->Is8bpp() || layer->Is32bpp() || layer->Is64bpp())) {
        if (CMangaSettings* settings = controller.GetSettings()) settings->copySource = engine;
        return 0;
    }
    const bool whole = !selection;
    // For a whole cut these bounds only supply the stored origin, (0, 0). CutWhole clears the
    // entire image, including parts outside the document.
    if (whole) bounds = TRect(0, 0, engine->GetWidth(), engine->GetHeight());
    const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
    // The same area in layer coordinates. It can start below zero: bounds at x = 100 on a layer at
    // offset 150 give -50.
    const TRect r(bounds.x - ox, bounds.y - oy, bounds.w, bounds.h);

    bool done = false;
    // The check above lets no other depth through, so one of the branches runs, and done then
    // tells whether its undo step was recorded.
    if (whole) {
        if (layer->Is64bpp()) done = CutWhole(*undo, clipboard, *layer, index, layer->GetImage64());
        if (layer->Is32bpp()) done = CutWhole(*undo, clipboard, *layer, index, layer->GetImage32());
        if (layer->Is8bpp()) done = CutWhole(*undo, clipboard, *layer, index, layer->GetImage8());
        if (layer->Is1bpp()) done = CutWhole(*undo, clipboard, *layer, index, layer->GetImage1());
    } else {
        // The undo list has a separate function for each depth, so each branch hands CutImage the
        // one that fits its image.
        if (layer->Is64bpp())
            done = CutImage(*engine, clipboard, layer->GetImage64(), index, selection, bounds, r,
                            [&](const TTiled<CImage64>& i, const TRect& rr) {
                                return undo->PushRect64(i, rr, index, "Cut");
                            });
        if (layer->Is32bpp())
            done = CutImage(*engine, clipboard, layer->GetImage32(), index, selection, bounds, r,
                            [&](const TTiled<CImage32>& i, const TRect& rr) {
                                return undo->PushRect32(i, rr, index, "Cut");
                            });
        if (layer->Is8bpp())
            done = CutImage(*engine, clipboard, layer->GetImage8(), index, selection, bounds, r,
                            [&](const TTiled<CImage8>& i, const TRect& rr) {
                                return undo->PushRect8(i, rr, index, "Cut");
                            });
        if (layer->Is1bpp())
            done = CutImage(*engine, clipboard, layer->GetImage1(), index, selection, bounds, r,
                            [&](const TTiled<CImage1>& i, const TRect& rr) {
                                return undo->PushRect1(i, rr, index, "Cut");
                            });
    }
    // Without a recorded step the layer was not changed, so the settings and the view are left
    // alone as well.
    if (!done) return 0;
    // The origin is the corner of the cut area, from which a later paste takes its position. It is
    // stored only once the cut has happened.
    if (CMangaSettings* settings = controller.GetSettings()) {
        settings->copyOriginX = bounds.x;
        settings->copyOriginY = bounds.y;
        settings->copySource = engine;
    }
    engine->MarkChangedWithParents(layer);
    // A selection cut changes pixels only inside r, so the view is told of that rectangle instead
    // of the whole layer.
    if (whole)
        view->OnLayerChanged(layer);
    else
        view->OnLayerRectChanged(layer, r);
    engine->SetModified();
    return kCutRefresh;
}

namespace {

// Turns the flat image into tiles, which the shape's setters take. The choice is made at compile
// time because each setter accepts one pixel type only.
template <class Img>
bool SetPastedBitmap(CShapeObject& shape, const Img& image) {
    TTiled<Img> tiled;
    if (!tiled.SetFromImage(image)) return false;
    if constexpr (std::is_same<Img, CImage32>::value)
        return shape.SetBitmap32FromTile(tiled, kShapeBitmap);
    else if constexpr (std::is_same<Img, CImage8>::value)
        return shape.SetBitmap8FromTile(tiled, kShapeBitmap);
    else
        return shape.SetBitmap1FromTile(tiled, kShapeBitmap);
}

// The pasted image as one bitmap shape of the vector layer at index, placed at (x, y) at the
// document's resolution, as one "Paste (...)" step. False, nothing changed or recorded, when the
// list is full, the layer is locked or memory runs out.
bool PasteAsShape(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                  const CImage32* image32, const CImage8* image8, const CImage1* image1, int x,
                  int y, const std::string& label) {
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer || layer->GetLocked()) return false;
    CMangaLayerVector& shapes = layer->GetVectorList();
    const int at = shapes.GetInsertIndex();
    // The selection and the current shape are noted before AddShape, so that takeBack can restore
    // them as they were.
    const std::vector<int32_t> selected = shapes.GetList().GetSelectedIndices();
    const int32_t current = shapes.GetList().GetCurrent();
    CShapeObject* shape = engine.AddShape(layer, at);
    if (!shape) return false;
    // The new shape is removed first because the noted indices belong to the list without it. With
    // an insertion at 2, the shape noted as 3 sits at 4 until the removal brings it back to 3.
    const auto takeBack = [&]() {
        shapes.RemoveAt(at);
        CShapeList& list = shapes.GetList();
        list.ClearSelection();
        for (int32_t i : selected) list.SetSelected(i, true);
        list.SetCurrent(current);
    };
    // image1 is used without a test when the other two are null, so at least one image must be
    // given; PasteAsLayer makes sure of that through its size check.
    const bool set = image32  ? SetPastedBitmap(*shape, *image32)
                     : image8 ? SetPastedBitmap(*shape, *image8)
                              : SetPastedBitmap(*shape, *image1);
    if (!set) {
        takeBack();
        return false;
    }
    shape->SetPosition(x, y);
    shape->style.dpi = engine.GetDpi();
    // The step is recorded once the shape has its bitmap, position and resolution, so a failure up
    // to here needs only takeBack.
    if (!undo.PushVectorAdd(index, at, label)) {
        takeBack();
        return false;
    }
    // The number is taken only after the step is recorded, so a paste that was taken back does not
    // use one. The text is plain ASCII, so it can be copied character by character.
    const std::string name = "Bitmap " + std::to_string(shapes.NextId());
    shape->style.name.assign(name.begin(), name.end());
    // From here on a step exists, so takeBack alone would not be enough; TakeBackUndrawnStep deals
    // with the step, and its answer decides the result.
    if (!view.OnLayerChanged(layer)) return TakeBackUndrawnStep(engine, undo, view) != 0;
    engine.SetModified();
    engine.UpdateActive();
    return true;
}

}  // namespace

// Exactly one of the three images should be given: with several, the size would come from the last
// one and the pixels from the first. A current vector layer receives a shape; otherwise a new
// layer of the image's depth is added.
bool PasteAsLayer(CMangaController& controller, const CImage32* image32, const CImage8* image8,
                  const CImage1* image1, int x, int y, const std::string& label) {
    controller.FinishLiquify();
    CMangaEngine* engine = controller.GetEngine();
    CMangaUndo* undo = controller.GetUndo();
    CMangaDocumentView* view = controller.GetView();
    // Negative positions are refused, since the new layer is only ever grown to the right and
    // downwards.
    if (!engine || !undo || !view || x < 0 || y < 0) return false;
    const int previous = engine->layers.GetCurrent();
    const CMangaLayer* active = engine->GetLayer(previous);
    if (!active) return false;
    int w = 0, h = 0;
    if (image32) w = image32->Width(), h = image32->Height();
    if (image8) w = image8->Width(), h = image8->Height();
    if (image1) w = image1->Width(), h = image1->Height();
    // Both far edges are checked in 64 bits before anything is added. With no image given, w and h
    // are still 0 and the paste ends here too.
    if (w <= 0 || h <= 0 || int64_t(x) + w > TTiled<CImage32>::kMaxSide ||
        int64_t(y) + h > TTiled<CImage32>::kMaxSide)
        return false;
    CWaitCursorScope cursor;
    if (active->IsVector())
        return PasteAsShape(*engine, *undo, *view, previous, image32, image8, image1, x, y, label);

    // Asked before the new layer is added, while the layer pasted over is still the current one.
    bool clip = false;
    engine->ShouldNewLayerClip(clip);
    int index = -1;
    CMangaLayer* layer = image32  ? engine->AddLayer(&index, true, false)
                         : image8 ? engine->Add8bppLayer(0, &index, true, false)
                                  : engine->Add1bppLayer(&index, true, false);
    if (!layer) return false;
    if (image8) layer->SetColor(0);
    if (clip) layer->SetClipping(1);
    // Until PushLayerAdd succeeds there is no undo step, so removing the layer and activating the
    // previous one is enough to go back.
    const auto takeBack = [&]() {
        engine->layers.RemoveAt(index);
        engine->SetActiveLayer(previous);
    };
    // The layer must be large enough before the pixels go in, or the part beyond its edge would be
    // lost: 500 columns pasted at x = 800 need a width of 1300.
    if (!GrowTo(*engine, *layer, int64_t(x) + w, int64_t(y) + h)) {
        takeBack();
        return false;
    }
    bool copied = false;
    if (image32) {
        copied = BltImageToTiles(layer->GetImage32(), x, y, *image32);
    } else if (image8) {
        TPaintContext8 ctx;
        copied = BltImage(ctx, layer->GetImage8(), x, y, *image8, 0, 0, w, h);
    } else {
        TPaintContext1 ctx;
        copied = BltImage(ctx, layer->GetImage1(), x, y, *image1, 0, 0, w, h);
    }
    // The step is recorded after the pixels are in place. A failed copy and a failed step are
    // handled alike, as neither leaves a step behind.
    if (!copied || !undo->PushLayerAdd(index, previous, label)) {
        takeBack();
        return false;
    }
    engine->SetActiveLayer(index);
    view->OnLayerChanged(layer);
    view->InvalidateCache();
    engine->UpdateLayerBounds();
    engine->SetModified();
    engine->UpdateActive();
    return true;
}

// Returns 0 without a document or content, otherwise kPasteRefresh, even when PasteAsLayer refused
// the image; the result does not tell whether a layer was added.
int PasteClipboardContent(CMangaController& controller, const TClipboardContent& content) {
    controller.FinishLiquify();
    CMangaEngine* engine = controller.GetEngine();
    if (!engine || content.depth <= 0) return 0;
    // Without settings the paste lands at the document's corner.
    int32_t x = 0, y = 0;
    if (const CMangaSettings* settings = controller.GetSettings())
        settings->GetCopyOrigin(x, y, engine);
    if (content.depth == 32)
        PasteAsLayer(controller, &content.image32, nullptr, nullptr, x, y, "Paste (32bpp)");
    else if (content.depth == 8)
        PasteAsLayer(controller, nullptr, &content.image8, nullptr, x, y, "Paste (8bpp)");
    else if (content.depth == 1)
        PasteAsLayer(controller, nullptr, nullptr, &content.image1, x, y, "Paste (1bpp)");
    return kPasteRefresh;
}

// An unreadable or empty clipboard returns 0 before the document is touched.
int PasteSystemClipboard(CMangaController& controller, CSystemClipboard& clipboard) {
    TClipboardContent content;
    if (!clipboard.Read(content) || content.depth <= 0) return 0;
    return PasteClipboardContent(controller, content);
}

// Copies the layers of another document into this one, moved by the corner of bounds; its width
// and height are not used. The return value is the same on success and failure, so callers cannot
// tell them apart by it.
int PasteLayersFrom(CMangaController& controller, const CMangaEngine& source, const TRect& bounds) {
    CMangaEngine* engine = controller.GetEngine();
    CMangaUndo* undo = controller.GetUndo();
    CMangaDocumentView* view = controller.GetView();
    const int n = source.layers.GetCount();
    // A document cannot be pasted into itself, as the inserted copies would change the source
    // being read. The layer limit is checked for the whole set at once, so a paste never stops
    // halfway because of it.
    if (!engine || !undo || !view || engine == &source || n == 0 ||
        engine->layers.GetCount() + n > kDocumentMaxLayers)
        return kPasteOwnRefresh;
    const std::string label = "Paste Own Clipboard";
    // Read before any copy is inserted: the new ids are based on the highest id the document had
    // by itself.
    const int32_t maxId = engine->GetMaxLayerId();
    const int previous = engine->layers.GetCurrent();

    // A single layer needs only a layer-add step, while several layers are covered by one step
    // recording the whole document.
    if (n == 1) {
        const CMangaLayer* from = source.GetLayer(0);
        const CMangaLayer* current = engine->GetLayer(previous);
        // The copy joins the folder of the current layer, or the top level (-1) when there is
        // none. This is read before the insertion, which changes the list and its current layer.
        const int32_t parent = current ? current->GetParentId() : -1;
        CMangaLayer* copy = engine->InsertLayerCopy(previous < 0 ? -1 : previous, from);
        if (!copy) return kPasteOwnRefresh;
        // InsertLayerCopy leaves the copy as the current layer, which is how its index is found
        // here and in the loop below.
        const int added = engine->layers.GetCurrent();
        if (!copy->MoveImage(bounds.x, bounds.y) || !undo->PushLayerAdd(added, previous, label)) {
            engine->layers.RemoveAt(added);
            engine->SetActiveLayer(previous);
            return kPasteOwnRefresh;
        }
        // The ids carried over from the source could clash with ids here or name the wrong parent,
        // so both are replaced before the parent indices are rebuilt from them.
        copy->SetId(maxId + 1);
        copy->SetParentId(parent);
        engine->RebuildParentIndices();
        engine->SetActiveLayer(added);
        view->InvalidateCache();
        engine->UpdateLayerBounds();
        engine->MarkChangedWithParents(copy);
        engine->SetModified();
        engine->UpdateActive();
        return kPasteOwnRefresh;
    }

    // The document is recorded before the first insertion, so undoing returns to the state without
    // copies. If recording fails, nothing has changed yet.
    if (!undo->PushAll(engine, label, nullptr)) return kPasteOwnRefresh;
    std::vector<int32_t> added;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const CMangaLayer* from = source.GetLayer(i);
        CMangaLayer* copy = engine->InsertLayerCopy(-1, from);
        if (!copy) {
            ok = false;
            break;
        }
        // Noted before the move, so that a copy whose move fails is also among those removed
        // below.
        added.push_back(engine->layers.GetCurrent());
        if (!copy->MoveImage(bounds.x, bounds.y)) ok = false;
        CMangaEngine::RemapPastedId(copy, &source, from, maxId);
    }
    // The copies are removed from the last to the first, so that the remaining indices stay valid:
    // with 5, 6 and 7 added, removing 5 first would shift the other two.
    if (!ok) {
        // The document goes back to the recorded state and the step is dropped.
        for (auto it = added.rbegin(); it != added.rend(); ++it) engine->layers.RemoveAt(*it);
        engine->SetActiveLayer(previous);
        undo->DiscardNewest();
        return kPasteOwnRefresh;
    }
    // Done once all copies are in, since a copy's parent may itself be a copy inserted later.
    engine->RebuildParentIndices();
    // PlaceSelectedLayers works on the selection, so the copies are selected first. With six
    // layers and layer 2 current, copies start at 6 and are moved to 3; with layer 5 current, they
    // already start at 6 and stay.
    engine->SelectLayers(added);
    // Copies appended right above the layer that was current (the topmost, always at the top
    // level) are in place already.
    if (added.front() != previous + 1) controller.PlaceSelectedLayers(previous + 1, -1, false);
    view->InvalidateCache();
    engine->UpdateLayerBounds();
    engine->MarkAllLayersChanged();
    engine->SetModified();
    engine->UpdateActive();
    return kPasteOwnRefresh;
}

}  // namespace neet
