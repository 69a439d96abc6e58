// The wand searches with the bucket's region search on a document-sized region, so a layer at
// an offset combines at its place and an intersection clears everything outside the region,
// inside the layer or not.
#include "tools/fill/wand.h"

#include <algorithm>
#include <string>

#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/selection/selection.h"
#include "image/spans/paint.h"
#include "image/tiles/mask_grow.h"
#include "tools/fill/bucket.h"
#include "tools/fill/mask_antialias.h"

namespace neet {

namespace {

// Adding is mode 1; it has no constant here and is what the default branches and out-of-range
// values fall back to.
constexpr int kReplace = 0;
constexpr int kSubtract = 2;
constexpr int kIntersect = 3;

std::string WandLabel(int combine) {
    static const char* const kLabels[] = {"Select (Auto)", "Select (+Auto)", "Select (-Auto)",
                                          "Select (&Auto)"};
    return kLabels[combine >= 0 && combine <= 3 ? combine : 1];
}

// Replace shares the adding operation, because SelectAuto resets the mask before it blits the
// region.
PaintOp WandOp(int combine) {
    switch (combine) {
        case kSubtract:
            return kOpSubKeepAlpha;
        case kIntersect:
            return kOpMulKeepAlpha;
        default:
            return kOpAddKeepAlpha;
    }
}

}  // namespace

// Searches the region, reshapes it, records the undo step and only then changes the mask. Returns
// 0 when nothing was changed, otherwise the refresh flag for the caller.
int SelectAuto(CMangaCanvasController& controller, int x, int y, int combine) {
    if (controller.Frame().busy) return 0;
    controller.Frame().FinishLiquify();
    CMangaEngine* engine = controller.Frame().GetEngine();
    CMangaUndo* undo = controller.Frame().GetUndo();
    CMangaDocumentView* view = controller.Frame().GetView();
    if (!engine || !undo || !view) return 0;
    const int slot = engine->currentSelection;
    CMangaSelection* selection = engine->GetSelection(slot);
    // The region is combined with the mask at the same coordinates, so the mask must have exactly
    // the document's size.
    if (!selection || selection->mask.width != engine->GetWidth() ||
        selection->mask.height != engine->GetHeight())
        return 0;
    const CToolOptions& options = controller.Frame().GetToolOptions();
    if (combine < kReplace || combine > kIntersect) combine = 1;

    // From here to the end there must be no early return, or busy would stay set and later calls
    // would be refused at the top. Failures travel through found instead.
    controller.Frame().busy = true;
    CWaitCursorScope cursor;
    TRegionSearch search;
    search.reference = options.wandReference;
    search.threshold = options.wandTolerance;
    search.gap = options.wandGapClose;
    search.exactMergedBank = true;
    search.selectionWalls = true;
    search.drawVector = true;
    CImageTile8 region;
    // The extend option never turns a failed search into a step.
    bool found = SearchRegion(*engine, search, x, y, nullptr, region) && region.HasContent();
    // A setting of 5 grows by 3, -5 shrinks by 3, and 0 leaves the region as found.
    const int extend = std::clamp(options.wandExpand, -3, 3);
    if (found && extend > 0) found = Grow(region, extend);
    if (found && extend < 0) found = ShrinkMask(region, -extend);
    // Softening comes last so that the ramps lie along the final edge, and the bounds are read
    // after growing may have widened them.
    if (found && options.wandAntialias) AntialiasMask(region, region.GetTileBounds());

    int flags = 0;
    CImageTile8& mask = selection->mask;
    const TRect whole(0, 0, mask.width, mask.height);
    // Intersecting has to visit the whole mask: pixels outside the region are cleared by
    // multiplying with 0, and the region's own tiles would not reach them.
    const TRect tiles = combine == kIntersect ? whole : region.GetTileBounds();
    // Taken before the mask changes, since the view must later hear of the area that was selected
    // until now.
    const TRect before = mask.GetTileBounds();
    // Replace blits only the region's tiles, but its Reset clears everything, so the undo step
    // must cover the whole mask as well.
    const TRect history = combine == kReplace || combine == kIntersect ? whole : tiles;
    const int32_t oldState = selection->selectionState;
    // The step records the state the change leaves.
    if (found) selection->selectionState = CMangaSelection::kStateOther;
    // Pushed while the mask still holds its old pixels. If the push fails, the old state is put
    // back and found turns false, so the mask is left untouched.
    if (found && !undo->PushRectSelection(mask, history, slot, selection->selectionState,
                                          WandLabel(combine))) {
        selection->selectionState = oldState;
        found = false;
    }
    if (found) {
        if (combine == kReplace) mask.Reset();
        TPaintContext8 ctx;
        ctx.op = WandOp(combine);
        ctx.colour = 255;
        ctx.opacity = 255;
        mask.Blt(ctx, tiles.x, tiles.y, region, tiles.x, tiles.y, tiles.w, tiles.h);
        if (combine == kReplace) {
            view->OnSelectionReplaced(selection, TRect::Intersect(tiles, whole));
        } else {
            TRect told = tiles;
            // Covers both the old selection's tiles and the region's, then is clipped to the mask.
            told.Union(before);
            view->OnSelectionRectChanged(selection, TRect::Intersect(told, whole));
        }
        // The outline is dropped only after the mask has its new pixels, as it was traced from the
        // old ones.
        selection->outline.Invalidate();
        flags = refresh::NAVI_R;
    }
    controller.Frame().busy = false;
    return flags;
}

}  // namespace neet
