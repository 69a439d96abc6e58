// The brush tool: stroke start, segment painting, the history step at release and cancelling.
#include "canvas/tools/brush_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/core/key_chords.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/mip.h"

namespace neet {

namespace {

// Virtual-key codes of the Non-Convert key on Japanese keyboards and of the letter A.
// CheckModifierKeys refuses a stroke while either is held.
constexpr int kVkNonConvertKey = 29;
constexpr int kVkAKey = 65;
// With curve snapping a press is refused until this long after the curve was committed: at 299 ms
// it is still refused, at 300 ms it passes.
constexpr int64_t kCurveCommitGuardMs = 300;
// AddPoint applies this while the smoothed input is still empty and the pointer state has
// pointerInput set, so a pressure of 0.8 enters as 0.28. Later points keep their pressure.
constexpr double kPointerPressureScale = 0.35;
// Values of a brush parameter's uStrokeColor that the set-up acts on: this one replaces the
// foreground by the parameter's own colour, the next one turns the stroke into an erasing one.
constexpr int kColourSourceSpec = 2;
constexpr int kColourSourceTrans = 5;

// The layer's pass depth: 64, 32 (also pen layers and folders), 8, 1; 0 for other kinds.
int LayerPassDepth(const CMangaLayer& layer) {
    if (layer.Is64bpp()) return 64;
    if (layer.Is32bppOrPen()) return 32;
    // A folder can be painted only once its 32-bit surface is prepared. Otherwise the 0 reaches
    // SetUpTarget, whose default case refuses the segment.
    if (layer.IsFolder()) return layer.IsDepthPrepared(32) ? 32 : 0;
    if (layer.Is8bpp()) return 8;
    if (layer.Is1bpp()) return 1;
    return 0;
}

// Each rectangle shown takes its own pass through the view (its tiles, copies, overlays and
// presentation), which costs about what drawing this many of its pixels does: neighbouring parts
// are shown as one where the pixels their union adds between them are fewer.
constexpr int64_t kJoinSlackPixels = 256;

int64_t AreaOf(const TRect& r) {
    // Widened before the multiplication, so that large rectangles do not overflow int.
    return int64_t(r.w) * r.h;
}

// Whether two parts that do not overlap are cheaper shown as their union.
bool WorthJoining(const TRect& a, const TRect& b) {
    // Two 10 x 10 parts touching at a corner have a 20 x 20 union: 400 - 200 = 200 added pixels,
    // so they join. With a gap of 10 rows between them the union is 20 x 30 and adds 400, so they
    // stay apart. Overlapping parts would have their shared pixels subtracted twice and look
    // cheaper than they are.
    TRect u = a;
    u.Union(b);
    return AreaOf(u) - AreaOf(a) - AreaOf(b) <= kJoinSlackPixels;
}

// The dirty cells as rectangles to show. With symmetry every cell's square on its own;
// otherwise the painted part of each cell, joined to its neighbour in the row and then to the
// joined parts right above where the union adds little between them. Cells apart in a row stay
// apart and a cell shows only what was painted in it, so a held ring of segments draws neither
// the untouched tiles between its sides nor the untouched corners of its tiles. spans is
// scratch.
void SplitRects(const CDirtyTileGrid& grid, bool perCell, std::vector<TRect>& spans,
                std::vector<TRect>& out) {
    out.clear();
    if (perCell) {
        grid.GetDirtyRects(out);
        return;
    }
    // spans holds each run's columns and rows in the cells' own units beside out's area.
    spans.clear();
    // The pixel bounds become half-open column and row ranges: x 128 and width 256 at side 128
    // give columns 1 and 2. The division is exact only because the bounds lie on cell edges.
    const TRect tiles = grid.GetTileBounds();
    const int side = grid.TileSize();
    const int col0 = tiles.x / side, col1 = (tiles.x + tiles.w) / side;
    const int row0 = tiles.y / side, row1 = (tiles.y + tiles.h) / side;
    for (int row = row0; row < row1; ++row) {
        // Where this row's runs begin in out. It keeps a run from joining the last one of the row
        // above and guards the back() calls below against an empty list.
        const size_t rowStart = out.size();
        for (int col = col0; col < col1; ++col) {
            const CDirtyTileGrid::Cell* cell = grid.GetCell(col, row);
            if (!cell || !cell->dirty) continue;
            // A cell flagged without its area shows whole.
            const TRect part =
                cell->area.IsEmpty() ? TRect(col * side, row * side, side, side) : cell->area;
            // The run must end exactly at this column, so a clean cell between two dirty ones
            // breaks it: dirty columns 3, 4 and 6 give at least two runs. The cost is judged
            // against the whole run gathered so far, not only its last cell.
            if (out.size() > rowStart && spans.back().Right() == col &&
                WorthJoining(out.back(), part)) {
                out.back().Union(part);
                ++spans.back().w;
            } else {
                out.push_back(part);
                spans.push_back(TRect(col, row, 1, 1));
            }
        }
    }
    // The second pass joins runs downwards and compacts both lists in place. kept never passes i,
    // and the entry is copied out first, so no unread entry is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const TRect area = out[i], span = spans[i];
        size_t above = 0;
        // Only a part with the same first column, the same width and a bottom edge at this row
        // takes the run. Spans (2, 0, 3, 1) and (2, 1, 3, 1) become (2, 0, 3, 2) if their areas
        // are worth joining.
        while (above < kept && !(spans[above].x == span.x && spans[above].w == span.w &&
                                 spans[above].Bottom() == span.y && WorthJoining(out[above], area)))
            ++above;
        if (above < kept) {
            out[above].Union(area);
            ++spans[above].h;
        } else {
            out[kept] = area;
            spans[kept++] = span;
        }
    }
    // Only out is cut to length. spans keeps its stale tail, which does not matter as it is
    // cleared before its next use here.
    out.resize(kept);
}

}  // namespace

// A stroke begins with the first AddPoint that passes its checks. Each point goes on to
// DrawSegment, which smooths, paints and shows it. EndStroke drains the smoothing and records the
// history step, CancelStroke puts the backup back, and both finish through ResetStroke. The links
// are pointers that may be null, so entry points test those they need.
CMangaBrushTool::CMangaBrushTool(const TBrushToolLinks& l) : links(l) {}

// --- Small queries -------------------------------------------------------------------------------

bool CMangaBrushTool::IsSelectionPen() const {
    // Missing settings count as off. Code that has seen this return true, or a selection target,
    // may therefore use links.settings without testing it again.
    return links.settings && links.settings->selectToolActive;
}

bool CMangaBrushTool::IsEraseThroughBrush() const {
    return links.brushManager && links.brushManager->GetCurrentBrush()->IsEraseThrough();
}

CMangaLayer* CMangaBrushTool::CurrentLayer() const {
    return links.engine ? links.engine->layers.GetCurrentItem() : nullptr;
}

int CMangaBrushTool::CurrentLayerIndex() const {
    return links.engine ? links.engine->layers.GetCurrent() : -1;
}

bool CMangaBrushTool::KeyDown(int virtualKey) const {
    // A key function set in the pointer state replaces the system's key state entirely, so every
    // key question of the tool has to come through here to agree with it.
    if (links.pointer && links.pointer->isKeyDown) return links.pointer->isKeyDown(virtualKey);
    return IsKeyDown(virtualKey);
}

EBrushTarget CMangaBrushTool::GetTarget() const {
    // The selection pen wins over an active mask, and the mask over the layer's pixels. Nothing is
    // remembered: each call answers from the live state, and offset, backup and history type all
    // follow from the answer.
    if (IsSelectionPen()) return kBrushTargetSelection;
    const CMangaLayer* layer = CurrentLayer();
    if (layer && layer->IsMaskActive()) return kBrushTargetMask;
    return kBrushTargetLayer;
}

void CMangaBrushTool::TargetOffset(int& dx, int& dy) const {
    // The zeros stand for the selection, which lies in document coordinates, and for the case
    // without a current layer.
    dx = dy = 0;
    const CMangaLayer* layer = CurrentLayer();
    if (!layer) return;
    switch (GetTarget()) {
        case kBrushTargetSelection:
            break;
        case kBrushTargetMask:
            dx = layer->GetMask()->GetOffsetX();
            dy = layer->GetMask()->GetOffsetY();
            break;
        case kBrushTargetLayer:
            dx = layer->GetOffsetX();
            dy = layer->GetOffsetY();
            break;
    }
}

void CMangaBrushTool::ToLayerPoint(double& x, double& y) const {
    int dx = 0, dy = 0;
    TargetOffset(dx, dy);
    x -= dx;
    y -= dy;
}

void CMangaBrushTool::ToDocumentPoint(double& x, double& y) const {
    int dx = 0, dy = 0;
    TargetOffset(dx, dy);
    x += dx;
    y += dy;
}

void CMangaBrushTool::ToLayerPoint(TStrokePoint& p) const {
    ToLayerPoint(p.x, p.y);
}
void CMangaBrushTool::ToDocumentPoint(TStrokePoint& p) const {
    ToDocumentPoint(p.x, p.y);
}

// --- Questions -----------------------------------------------------------------------------------

bool CMangaBrushTool::CheckModifierKeys() const {
    const CMangaSnapState* snap = links.snapState;
    // A curve ruler adds its own conditions: no Ctrl, the pointer near the curve, and the guard
    // time since the last commit run out. Without pointer state the nearness is unknown, and the
    // stroke is refused.
    if (snap && snap->kind == kSnapCurve) {
        if (KeyDown(kVkControl)) return false;
        if (!links.pointer || !links.pointer->nearCurve) return false;
        if (GetTimeMs() - links.pointer->curveCommitMs < kCurveCommitGuardMs) return false;
    }
    if (KeyDown(kVkSpace) || KeyDown(kVkAlt) || KeyDown(kVkNonConvertKey) || KeyDown(kVkAKey))
        return false;
    // Shift blocks only freehand strokes; with a shape mode set it is let through. A missing brush
    // manager counts as freehand.
    const bool freehand = !links.brushManager || links.brushManager->shapeMode == 0;
    if (freehand && KeyDown(kVkShift)) return false;
    return true;
}

bool CMangaBrushTool::IsThreadEligible() const {
    // Every unmet condition answers false, so only a plain freehand stroke with a pressed button
    // in normal mode qualifies. All four links are required before anything is read through them.
    if (!links.engine || !links.brushManager || !links.toolState || !links.pointer) return false;
    if (!CheckModifierKeys()) return false;
    if (!IsSelectionPen() && links.toolState->tool != kToolBrush) return false;
    if (links.brushManager->shapeMode != 0) return false;
    const int button = links.pointer->pressedButton;
    if (links.settings && links.settings->rightSpoit && button == 2) return false;
    if (button == 4 || button == 0) return false;
    if (links.pointer->transformRunning) return false;
    // The controller's CanDrawOnLayer: normal mode, a visible unlocked layer or the selection pen.
    if (!links.pointer->normalMode) return false;
    // A current layer is needed even for the selection pen, but only the other targets also need
    // it visible and unlocked, its folders in the tree included.
    const int index = CurrentLayerIndex();
    if (index < 0) return false;
    if (IsSelectionPen()) return true;
    return links.engine->IsVisibleInTree(index) && !links.engine->IsLockedInTree(index);
}

int CMangaBrushTool::GetBlockReason() const {
    const int index = CurrentLayerIndex();
    // The first reason found is the one returned, so a layer both hidden and locked reports
    // hidden. A missing engine reports hidden too.
    if (!links.engine || !links.engine->IsVisibleInTree(index)) return kBrushBlockHidden;
    if (links.engine->IsLockedInTree(index)) return kBrushBlockLocked;
    const CMangaLayer* layer = links.engine->GetLayer(index);
    if (layer && layer->IsPen() && layer->HasPendingPenWork()) return kBrushBlockPenEditing;
    if (!CanPaintLayerDepth()) return kBrushBlockDepth;
    return kBrushBlockNone;
}

bool CMangaBrushTool::CanPaintLayerDepth() const {
    if (!links.brushManager) return false;
    const int32_t kind = links.brushManager->GetCurrentBrush()->kind;
    int depth = 0;
    if (IsSelectionPen()) {
        // The selection mask is painted as an 8-bit surface and a layer mask as a 16-bit one,
        // matching the SetTargetLayer8 and SetTargetLayer16 calls in SetUpTarget.
        depth = 8;
    } else {
        // The depth matters only to the brush. Other tools, and the case without a layer, are not
        // refused here.
        if (!links.toolState || !links.toolState->IsBrush()) return true;
        const CMangaLayer* layer = CurrentLayer();
        if (!layer) return true;
        // The mask is tested first because it is what gets painted, whatever the depth of the
        // layer beneath. A layer that fits no branch leaves depth at 0, and the brush's own rule
        // decides.
        if (layer->IsMaskActive())
            depth = 16;
        else if (layer->Is32bppOrPen())
            depth = 32;
        else if (layer->Is8bpp())
            depth = 8;
        else if (layer->Is1bpp())
            depth = 1;
        else if (layer->Is64bpp())
            depth = 64;
    }
    return CBrushInfo::CanPaintOnTarget(kind, depth);
}

int CMangaBrushTool::FindCurveRulerPoint() const {
    const CMangaSnapState* snap = links.snapState;
    if (!snap || snap->IsEditing() || snap->kind != kSnapCurve || !links.view || !links.pointer)
        return -1;
    // The curve's screen polyline is the drawing's; the document points stand in for it.
    double px = 0.0, py = 0.0;
    // Distances are measured on the screen, so the reach stays the same at every zoom.
    links.view->DocumentToScreen(links.pointer->pointerX, links.pointer->pointerY, px, py);
    int best = -1;
    // The limit is also the starting best. A point exactly at the limit is not taken, of two
    // equally near points the earlier wins, and -1 remains when none is closer.
    double bestDistance = 100.0 * ScaleUIf(1.0);
    for (size_t i = 0; i < snap->points.size(); ++i) {
        double sx = 0.0, sy = 0.0;
        links.view->DocumentToScreen(snap->points[i].x, snap->points[i].y, sx, sy);
        const double d = std::hypot(sx - px, sy - py);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// --- Stroke set-up -------------------------------------------------------------------------------

void CMangaBrushTool::SetUpSmoothing() {
    CBrushManager& bm = *links.brushManager;
    CStrokeInput& input = bm.strokeInput;
    const CBrushInfo& brush = *bm.GetCurrentBrush();
    // A negative correction in the brush means that the manager's general value applies. With
    // brush -1, manager 4 and an active pen, the window is 5.
    int window = brush.correction >= 0 ? brush.correction : bm.correction;
    if (links.pointer && links.pointer->penActive) ++window;
    // Comes after the pen's extra step, so a freehand stroke with snapping on has a window of
    // exactly 0.
    if (bm.shapeMode == 0 && links.snapState && links.snapState->kind != kSnapOff) window = 0;
    input.windowSize = std::max(window, 0);
    input.SetAverageXY(true);
    input.SetAveragePressure(true);
    input.smooth = 1;
}

void CMangaBrushTool::SetUpEngine(bool erase) {
    CBrushManager& bm = *links.brushManager;
    CBrushEngine& engine = bm.engine;
    const CBrushInfo& brush = *bm.GetCurrentBrush();
    const unsigned seed = static_cast<unsigned>(GetTimeMs() * 10);
    // The C generator and the brush scripts start each stroke from the same seed.
    std::srand(seed);
    engine.scriptState.randomSeed = seed;
    engine.SetPatternImages(nullptr, nullptr, nullptr);
    // The engine outlives the stroke, so erase mode is first put back to 0; otherwise an erasing
    // stroke would leave it on for the next one.
    engine.SetEraseMode(0);
    engine.SetSymmetry(GetBrushSymmetry());
    // Read once and kept for the stroke: SetUpDrawColor and EndStroke use the stored value, so
    // releasing the chord midway changes nothing. ResetStroke clears it.
    chordErase = links.keys && links.keys->IsChordZ();
    const bool erases = erase || chordErase || bm.IsTransparent() ||
                        (links.pointer && links.pointer->barrelButton) ||
                        brush.GetParam(0).uStrokeColor == kColourSourceTrans;
    int32_t kind = brush.kind;
    if (links.toolState && links.toolState->IsPatternBrush()) kind = kBrushKind16;
    if (erases) {
        // Kinds that move, blend or stamp existing pixels have no erasing form here and are
        // replaced by the plain eraser. Other kinds keep their shape and erase through the mode
        // alone.
        engine.SetEraseMode(1);
        if (kind == kBrushBlur || kind == kBrushFinger || kind == kBrushMix ||
            kind == kBrushKind16 || kind == kBrushPattern)
            kind = kBrushErase;
    }
    // The selection pen overrides everything chosen above: the brush keeps its own kind, and only
    // selectPenMode sets the engine's erase mode. The Z chord acts through the colour instead, in
    // SetUpDrawColor.
    if (IsSelectionPen()) {
        kind = brush.kind;
        engine.SetEraseMode(links.settings->selectPenMode == 1 ? 1 : 0);
    }
    engine.SetBrushKind(kind);
}

void CMangaBrushTool::SetUpDrawColor() {
    CBrushManager& bm = *links.brushManager;
    const CBrushInfo& brush = *bm.GetCurrentBrush();
    // Starts from defaults so that nothing carries over from the last stroke. This has to run
    // after SetUpEngine, whose erase mode and chordErase it reads.
    drawColor = TStrokeSettings();
    drawColor.foreground = bm.GetForeColor();
    drawColor.background = bm.GetBackColor();
    drawColor.erase = bm.engine.erase;
    // Clamped to 0.2..4: 0.1 becomes 0.2, and infinity becomes 4. A NaN fails both comparisons and
    // passes through unchanged, which the next line turns into 1.
    drawColor.pressureExponent = std::min(std::max(bm.pressureGamma, 0.2), 4.0);
    if (!std::isfinite(drawColor.pressureExponent)) drawColor.pressureExponent = 1.0;
    drawColor.baseSize = brush.GetSize();
    drawColor.opacity = brush.alpha;
    drawColor.antiAlias = bm.brushAA ? 1 : 0;
    if (!brush.IsUnified()) {
        // 1 forces anti-aliasing on and 2 forces it off; other values leave the manager's setting.
        const int32_t aa = brush.GetParam(0).uAA;
        if (aa == 1) drawColor.antiAlias = 1;
        if (aa == 2) drawColor.antiAlias = 0;
        if (brush.GetParam(0).uStrokeColor == kColourSourceSpec)
            drawColor.foreground = brush.GetParam(0).uStrokeColorSpec | 0xFF000000u;
    }
    if (brush.kind == kBrushDot) drawColor.baseSize = brush.options.dotSize;
    // Last, so that it overrides the brush's colour and smoothing choices. On the selection mask
    // black adds and white takes away.
    if (IsSelectionPen()) {
        const bool erase = links.settings->selectPenMode == 1 || chordErase;
        drawColor.foreground = erase ? 0xFFFFFFFFu : 0xFF000000u;
        drawColor.antiAlias = bm.selectPenAntialias ? 1 : 0;
    }
}

// --- Targets and view ----------------------------------------------------------------------------

bool CMangaBrushTool::SetUpTarget(int depth) {
    CMangaEngine* doc = links.engine;
    CBrushEngine& engine = links.brushManager->engine;
    CMangaLayer* layer = CurrentLayer();
    if (!doc || !layer) return false;
    CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
    const void* tiles = selection ? static_cast<const void*>(selection->mask.tiles) : nullptr;
    // The mask lookup is kept for the stroke and repeated only when the selection or its tile
    // storage changes. AddPoint and ResetStroke drop the known flag, so that a selection edited in
    // place between strokes is asked again.
    if (!strokeSelectionKnown || selection != strokeSelection || tiles != strokeSelectionTiles) {
        strokeSelectionMask =
            selection && selection->IsSelected() ? selection->GetMaskImage() : nullptr;
        strokeSelection = selection;
        strokeSelectionTiles = tiles;
        strokeSelectionKnown = true;
    }
    CImageTile<CImage8, 128>* selectionMask = strokeSelectionMask;
    int ox = 0, oy = 0;
    TargetOffset(ox, oy);
    engine.SetOrigin(ox, oy);
    switch (GetTarget()) {
        case kBrushTargetSelection: {
            // The selection itself is the target here, so no selection mask is passed to limit the
            // painting, and alpha protection is off.
            if (!selection) return false;
            engine.SetProtectAlpha(0);
            engine.SetTargetLayer8(doc, &selection->mask, doc->selectionBackup.get(), nullptr,
                                   &doc->brushWork);
            return true;
        }
        case kBrushTargetMask:
            engine.SetProtectAlpha(0);
            engine.SetTargetLayer16(doc, &layer->GetMask()->image, doc->maskBackup.get(),
                                    selectionMask, &doc->brushWork);
            return true;
        case kBrushTargetLayer:
            break;
    }
    engine.SetProtectAlpha(layer->GetProtectAlpha());
    // Only a layer target looks at the depth. 0, for an unprepared folder or an unknown layer
    // kind, ends in the default case and nothing is painted.
    switch (depth) {
        case 64:
            engine.SetTargetLayer64(doc, &layer->GetImage64(), doc->backup64.get(), selectionMask,
                                    &doc->brushWork);
            return true;
        case 32:
            engine.SetTargetLayer32(doc, &layer->GetImage32(), doc->backup32.get(), selectionMask,
                                    &doc->brushWork);
            return true;
        case 8:
            engine.SetTargetLayer8(doc, &layer->GetImage8(), doc->backup8.get(), selectionMask,
                                   &doc->brushWork);
            return true;
        case 1:
            engine.SetTargetLayer1(doc, &layer->GetImage1(), doc->backup1.get(), selectionMask,
                                   &doc->brushWork);
            return true;
        default:
            return false;
    }
}

// Takes a rectangle in target coordinates, refreshes what the view reads from it (levels, outline
// or halftone), then shifts it to document coordinates and draws. Without a grid the rectangle is
// shown whole; with byCells it is split regardless of ShouldSplitDirty.
void CMangaBrushTool::ShowRect(const TRect& targetRect, const CDirtyTileGrid* grid, bool overlays,
                               bool byCells) {
    if (targetRect.IsEmpty()) return;
    CMangaLayer* layer = CurrentLayer();
    const EBrushTarget target = GetTarget();
    std::vector<TRect>& rects = shownRects;
    rects.clear();
    const CBrushEngine& engine = links.brushManager->engine;
    if (grid && (byCells || ShouldSplitDirty(*grid, engine.HasNoSymmetry())))
        SplitRects(*grid, !engine.HasNoSymmetry(), shownCells, rects);
    else
        rects.push_back(targetRect);
    // The reduced levels the view reads are rebuilt a level tile at a time: rectangles finer
    // than the layer's cells share those tiles, so the levels go by the runs of layer cells the
    // rectangles meet, each rebuilt once.
    const bool levelsByCells = target == kBrushTargetLayer && layer && rects.size() > 1 &&
                               ShownLevelCount() > 0 && grid && grid->TileSize() < 128;
    if (levelsByCells) {
        // Sixteen held cells of 32 pixels fit in one 128-pixel layer cell. Marking them in this
        // coarser grid makes them one rebuild instead of up to sixteen of the same level tiles.
        levelGrid.Resize(grid->Width(), grid->Height(), 128, true);
        for (const TRect& r : rects) levelGrid.MarkRect(r);
        SplitRects(levelGrid, false, shownCells, levelRects);
        for (const TRect& r : levelRects) RefreshLayerLevels(*layer, r);
    }
    int ox = 0, oy = 0;
    TargetOffset(ox, oy);
    TViewUpdateOptions options;
    options.overlays = overlays;
    std::vector<TRect>& shownAreas = shownViewRects;
    shownAreas.clear();
    // A copy on purpose: it is inflated and shifted below, while rects stays in target
    // coordinates.
    for (TRect r : rects) {
        if (r.IsEmpty()) continue;
        if (target == kBrushTargetSelection) {
            if (CMangaSelection* s = links.engine->GetSelection(links.engine->currentSelection)) {
                s->UpdateLevelsRect(r);
                s->outline.Invalidate();
            }
        } else if (target == kBrushTargetMask) {
            layer->GetMask()->UpdateRect(r);
            TRect l = r;
            // From mask to layer coordinates through the document: x 10 with a mask offset of 30
            // and a layer offset of 12 becomes 28. The layer is refreshed too, since a changed
            // mask changes how it looks.
            l.Offset(ox - layer->GetOffsetX(), oy - layer->GetOffsetY());
            layer->UpdateRect(l);
        } else if (layer) {
            // The levels are rebuilt before the rectangle grows by the effect reach, because the
            // pixels changed only inside the painted part. The growth is for the view alone.
            if (!levelsByCells) RefreshLayerLevels(*layer, r);
            if (layer->Is8bpp()) layer->DrawHalftoneRect(r);
            // A watercolour rim moves around the stroke too; the view shows that much more.
            r.Inflate(layer->GetEffectReach(), layer->GetEffectReach());
        }
        r.Offset(ox, oy);
        // Without a view the layer data above is still brought up to date; only the drawing is
        // left out.
        if (!links.view) continue;
        links.view->InvalidateRect(r);
        shownAreas.push_back(r);
    }
    // A held frame's many rectangles draw their tiles in one round of the pool, then each is
    // composed; a segment's few go one after another, below what a round of the pool costs.
    if (byCells && shownAreas.size() > 1)
        options.renderTiles = !links.view->RenderTilesWithin(shownAreas);
    // Drawing starts only after every rectangle has been invalidated, and tiles already rendered
    // together above are not rendered again.
    for (const TRect& r : shownAreas) links.view->RenderRect(r, options);
}

void CMangaBrushTool::HoldRect(const TRect& rect, const CDirtyTileGrid* grid, bool overlays) {
    if (rect.IsEmpty()) return;
    // An empty heldRect is the mark that nothing is held. The first segment then decides whether a
    // grid is kept, and sets its cell size from the current zoom, which stays until the next
    // batch.
    if (heldRect.IsEmpty()) {
        heldHasGrid = grid != nullptr;
        if (grid) heldGrid.Resize(grid->Width(), grid->Height(), HeldCellSide(), true);
    } else if (heldHasGrid != (grid != nullptr) || heldOverlays != overlays ||
               (grid &&
                (heldGrid.Width() != grid->Width() || heldGrid.Height() != grid->Height()))) {
        // A segment unlike the held ones: what is held goes first, in its order.
        ShowHeldView();
        // Goes no deeper than one level: ShowHeldView has emptied heldRect, so this call takes the
        // first branch and starts a new batch.
        HoldRect(rect, grid, overlays);
        return;
    }
    heldOverlays = overlays;
    heldRect.Union(rect);
    if (grid) heldGrid.Merge(*grid);
}

void CMangaBrushTool::HoldView(bool hold) {
    // Releasing shows what was gathered before the flag changes. While it is set, DrawSegment
    // hands its results to HoldRect instead of drawing them.
    if (!hold) ShowHeldView();
    viewHeld = hold;
}

void CMangaBrushTool::ShowHeldView() {
    if (heldRect.IsEmpty()) return;
    // The bounds are copied and emptied before drawing, so the batch counts as closed. heldGrid
    // keeps its cells for this draw and is resized when the next batch opens.
    const TRect rect = heldRect;
    heldRect = TRect();
    // The segments' bounds together enclose much they never touched (the inside of a curve):
    // what is held shows by its cells.
    ShowRect(rect, heldHasGrid ? &heldGrid : nullptr, heldOverlays, true);
}

int CMangaBrushTool::HeldCellSide() const {
    // A frame's segments run through many cells without filling them: at 128 document pixels
    // the painted part of a cell a stroke crosses on a slant is nearly all of it, so the view
    // drew several times what was painted. Cells of 32 view pixels follow the stroke closely
    // and are still few enough that each drawn rectangle pays its way.
    const int level = links.view ? links.view->GetParam()->GetMipLevel().level : 0;
    // The side doubles with each reduced level, so that a cell covers about the same screen area,
    // and stops at the layer's cell size. From a base of 32 it is 32, 64 and 128 for levels 0, 1
    // and 2, and 128 beyond.
    return level <= 0 ? kHeldCellPixels : std::min(kHeldCellPixels << std::min(level, 2), 128);
}

int CMangaBrushTool::ShownLevelCount() const {
    // Without a view there is nothing to tell which levels are read, so all of them count. Level 0
    // needs none, as the view then reads the layer's own pixels.
    if (!links.view) return kMipLevelCount;
    const int level = links.view->GetParam()->GetMipLevel().level;
    // Below the last level's zoom the view may read any of them.
    return level < 0 ? kMipLevelCount : std::min(level, kMipLevelCount);
}

void CMangaBrushTool::RefreshLayerLevels(CMangaLayer& layer, const TRect& rect) {
    // During a stroke only the levels the view reads are rebuilt at once. The rest is noted in
    // staleRect, and staleFrom holds how many levels are current there.
    const int shown = ShownLevelCount();
    // One stale record serves one layer and one promise of current levels. If the layer differs,
    // or the view now reads 3 levels where only 1 was kept, the old area is brought up to date
    // first.
    if (!staleRect.IsEmpty() && (layer.GetId() != staleLayerId || shown > staleFrom)) FlushLevels();
    layer.UpdateLevelsRect(rect, shown);
    // All levels are current now. An older stale area cannot remain either, since the flush above
    // runs whenever shown is larger than staleFrom.
    if (shown >= kMipLevelCount) return;
    if (staleRect.IsEmpty()) {
        staleLayerId = layer.GetId();
        staleFrom = shown;
    }
    // The union may only promise what holds over all of it. If one part has 2 current levels and
    // the next has 1, staleFrom becomes 1 and the flush redoes level 2 over both.
    staleFrom = std::min(staleFrom, shown);
    staleRect.Union(rect);
}

// Rebuilds the levels left stale and empties the record. With backupRect the same pass also copies
// that rectangle to the active layer's backup, which needs the stale layer to be the current one
// and no level kept current, as CommitBackupAndLevels checks.
void CMangaBrushTool::FlushLevels(const TRect* backupRect) {
    if (staleRect.IsEmpty()) return;
    // One rebuild over the union: it shares the level tiles among the pool's workers, and the
    // untouched tiles inside cost little (most are one value).
    const TRect rect = staleRect;
    staleRect = TRect();
    // The view redraws only when its zoom moved to a level that was left stale.
    const bool render = links.view && ShownLevelCount() > staleFrom;
    CMangaLayer* layer = CurrentLayer();
    // The current layer may have changed since the area was noted, so it is looked up by id. If
    // the layer no longer exists, the record is simply dropped.
    if (!layer || layer->GetId() != staleLayerId)
        layer = links.engine ? links.engine->GetLayerById(staleLayerId) : nullptr;
    if (!layer) return;
    // Levels up to staleFrom were kept current over every rectangle of the union.
    if (backupRect)
        links.engine->BackupActiveLayerRectWithLevels(*backupRect, rect);
    else
        layer->UpdateLevelsRect(rect, kMipLevelCount, staleFrom + 1);
    if (!render) return;
    TRect shown = rect;
    shown.Offset(layer->GetOffsetX(), layer->GetOffsetY());
    links.view->InvalidateRect(shown);
    links.view->RenderRect(shown, TViewUpdateOptions());
}

// --- The stroke ----------------------------------------------------------------------------------

void CMangaBrushTool::AddPoint(TStrokePoint& point, bool force, bool paint) {
    // Takes a point in document coordinates and leaves it in target coordinates, with pen values
    // clamped and speed filled in, so a caller that needs the original has to pass a copy. force
    // accepts points after the button is up, as the draining in EndStroke needs.
    if (!links.engine || !links.brushManager || !links.pointer) return;
    if (!force && links.pointer->pressedButton == 0) return;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    CBrushManager& bm = *links.brushManager;
    CMangaLayer* layer = CurrentLayer();
    if (!layer || GetBlockReason() != kBrushBlockNone) return;
    CBrushInfo& brush = *bm.GetCurrentBrush();
    if (!IsSelectionPen()) {
        // The selection pen skips this check because it does not write to the layer.
        const bool wide = brush.IsEraseThrough() || brush.IsKind20() || layer->IsMaskActive();
        if (!links.engine->IsActiveEditable(wide, wide)) return;
    }
    if (brush.options.GetUseBase(brush.kind) && KeyDown(kVkControl)) return;
    point.pen.Clamp();
    CBrushEngine& engine = bm.engine;
    engine.SetSnapState(links.snapState);
    CStrokeInput& input = bm.strokeInput;
    // Both tests are needed: smoothing may still have accepted nothing after the first point, and
    // the stroking flag then keeps the second one from starting the stroke again.
    if (input.GetCount() == 0 && !stroking) {
        slowSegments = false;
        stroking = true;
        strokeSelectionKnown = false;
        directionFixed = false;
        lastPoint = point;
        accepted.clear();
        drawnCount = 0;
        SetUpSmoothing();
        // Negative altitude selects erasing. The order of the three set-ups matters, as the draw
        // colour reads what the engine set-up decided.
        SetUpEngine(point.pen.altitude < 0.0);
        SetUpDrawColor();
        engine.StartTimer();
        // The backups are taken before the first pixel changes. The layer's is copied only when
        // the backup belongs to another layer, since EndStroke keeps it current after each stroke;
        // mask and selection are copied at every start.
        if (links.engine->backupLayerId != layer->GetId()) links.engine->BackupActiveLayer();
        if (GetTarget() == kBrushTargetMask) links.engine->BackupActiveMask();
        if (GetTarget() == kBrushTargetSelection) links.engine->BackupSelection();
        int ox = 0, oy = 0;
        TargetOffset(ox, oy);
        engine.BuildLine(links.snapState, point.x, point.y, ox, oy);
        lastPoint = point;
        // From here on lastPoint is in target coordinates, like the point handed to BuildPoints
        // with it.
        ToLayerPoint(lastPoint);
    }
    if (input.GetCount() == 0) {
        if (links.pointer->pointerInput) point.pen.pressure *= kPointerPressureScale;
        if (bm.bothEndsZero) point.pen.pressure = 0.0;
    }
    // Stored in document coordinates, so it has to come before the conversion below.
    links.pointer->lastBrushX = point.x;
    links.pointer->lastBrushY = point.y;
    ToLayerPoint(point);
    point.speed = 0.0;
    // Speed is the screen distance from the last accepted point divided by speedRange, capped at
    // 1: with a range of 50, 20 pixels give 0.4 and 80 give 1. The accepted points are in target
    // coordinates, so both ends go back to the document first.
    if (!accepted.empty() && bm.speedRange != 0 && links.view) {
        double ax = point.x, ay = point.y, bx = accepted.back().x, by = accepted.back().y;
        ToDocumentPoint(ax, ay);
        ToDocumentPoint(bx, by);
        double sax = 0, say = 0, sbx = 0, sby = 0;
        links.view->DocumentToScreen(ax, ay, sax, say);
        links.view->DocumentToScreen(bx, by, sbx, sby);
        const double speed = std::hypot(sax - sbx, say - sby) / bm.speedRange;
        point.speed = std::isfinite(speed) ? std::min(std::max(speed, 0.0), 1.0) : 0.0;
    }
    std::vector<TStrokePoint>& list = segmentPoints;
    engine.BuildPoints(list, links.snapState, point, lastPoint);
    // Moved on only after BuildPoints has used the former value.
    lastPoint = point;
    DrawSegment(list, paint);
}

// Feeds the points to the smoothing, then paints everything accepted since the last painted call.
// With paint false the points are still accepted, so a later call catches up.
void CMangaBrushTool::DrawSegment(std::vector<TStrokePoint>& points, bool paint) {
    if (points.empty() || !links.engine || !links.brushManager) return;
    CMangaLayer* layer = CurrentLayer();
    if (!layer) return;
    // The view may have zoomed to a level left stale since the last segment, and this one may
    // paint nothing that would bring it up to date.
    if (!staleRect.IsEmpty() && ShownLevelCount() > staleFrom) FlushLevels();
    CBrushManager& bm = *links.brushManager;
    CBrushEngine& engine = bm.engine;
    CStrokeInput& input = bm.strokeInput;
    const int kind = links.snapState ? links.snapState->kind : kSnapOff;
    if (bm.shapeMode == 0 && kind != kSnapOff && kind != kSnapCircle && kind != kSnapCurve) {
        // The direction is settled only once, after more than two accepted points and a screen
        // distance of at least kDirectionPixels from the start; a shorter movement would not tell
        // where the stroke is heading.
        if (IsDirectionalSnapKind(kind) && input.GetCount() > 2 && !directionFixed && links.view &&
            !accepted.empty()) {
            double ax = accepted.front().x, ay = accepted.front().y;
            double bx = points.back().x, by = points.back().y;
            ToDocumentPoint(ax, ay);
            ToDocumentPoint(bx, by);
            double sax = 0, say = 0, sbx = 0, sby = 0;
            links.view->DocumentToScreen(ax, ay, sax, say);
            links.view->DocumentToScreen(bx, by, sbx, sby);
            if (std::hypot(sax - sbx, say - sby) >= kDirectionPixels) {
                FixRulerDirection();
                directionFixed = true;
            }
        }
        // Only the newest point is drawn to the ruler here; those before it in the list go on as
        // BuildPoints made them.
        SnapPoint(points.back());
    }
    const CBrushInfo& brush = *bm.GetCurrentBrush();
    double angle = 0.0, zoom = 1.0;
    if (links.view) {
        angle = links.view->GetParam()->GetAngle();
        zoom = links.view->GetParam()->GetZoom();
    }
    engine.SetCanvasInfo(links.engine->GetWidth(), links.engine->GetHeight(),
                         links.engine->GetDpi(), angle, zoom);
    engine.scriptState.baseX = brush.options.baseX;
    engine.scriptState.baseY = brush.options.baseY;
    const int64_t now = GetTimeMs();
    // The throttle applies only once a segment has proved slow and the canvas thread is on. It
    // delays the painting, not the input.
    if (links.settings && links.settings->canvasThread && slowSegments &&
        now - lastPaintTime < kThrottleMs)
        paint = false;
    bool any = false;
    for (const TStrokePoint& p : points) {
        TStrokePoint out;
        if (input.AddPointSmoothed(p, out)) {
            accepted.push_back(out);
            any = true;
        }
    }
    // drawnCount is left alone here, so nothing is lost: with 5 points drawn and 3 held back, the
    // next painted call sees 9 and paints the ends 6 to 9.
    if (!any || !paint) return;
    lastPaintTime = now;
    const int prev = drawnCount;
    drawnCount = input.GetCount();

    const EBrushTarget target = GetTarget();
    const int depth = target == kBrushTargetLayer ? LayerPassDepth(*layer) : 0;
    if (!SetUpTarget(depth)) return;
    TRect rect;
    CDirtyTileGrid& grid = segmentGrid;
    grid.Resize(engine.GetTargetWidth(), engine.GetTargetHeight(), 128, true);
    // Each new point is painted as its own engine segment, as if it had come alone: the engine
    // spaces the dabs of a run of segments differently, so points held back by the throttle or
    // handed on together would otherwise leave other pixels than the same points one by one.
    bool painted = false;
    for (int count = std::max(prev, 0) + 1; count <= drawnCount; ++count) {
        TRect part;
        rangeGrid.Resize(engine.GetTargetWidth(), engine.GetTargetHeight(), 128, true);
        // The curve holds back its newest points, so each range lags by that number: with one held
        // back, count 6 paints from 4 to 5. EndStroke's extra points bring out the rest.
        const int held = CBrushEngine::HeldBackPoints(input);
        if (!engine.DrawRange(input, drawColor, count - 1 - held, count - held, part, rangeGrid))
            continue;
        painted = true;
        rect.Union(part);
        grid.Merge(rangeGrid);
    }
    if (painted) {
        const bool overlays = target != kBrushTargetSelection;
        const bool eraseThrough = target == kBrushTargetLayer && IsEraseThroughBrush();
        // Erasing through shows every layer under the stroke at once: nothing of it is held.
        if (viewHeld && !eraseThrough) {
            HoldRect(rect, target == kBrushTargetLayer ? &grid : nullptr, overlays);
        } else {
            ShowHeldView();
            ShowRect(rect, target == kBrushTargetLayer ? &grid : nullptr, overlays);
        }
        if (eraseThrough) {
            // Every layer under the stroke changed, not only the current one.
            TRect doc = rect;
            // The rectangle is in the current layer's coordinates, but the other layers have their
            // own offsets, so the shared refresh goes through document coordinates.
            doc.Offset(layer->GetOffsetX(), layer->GetOffsetY());
            links.engine->UpdateLayerMipsInRect(doc);
            if (links.view) {
                links.view->InvalidateRect(doc);
                links.view->RenderRect(doc, TViewUpdateOptions());
            }
        }
    }
    // Measures painting and showing together. Once set, the throttle stays on for the rest of the
    // stroke.
    if (GetTimeMs() - now > kSlowSegmentMs) slowSegments = true;
}

// Takes the release point in document coordinates, finishes the painting, records the history step
// and brings the backup up to the new state. The result is 0 on every path.
int CMangaBrushTool::EndStroke(const TStrokePoint& releasePoint) {
    if (!stroking || !links.engine || !links.brushManager || !links.undo) return 0;
    ShowHeldView();
    CMangaLayer* layer = CurrentLayer();
    if (!layer) return 0;
    if (GetBlockReason() != kBrushBlockNone) {
        // A layer hidden or locked while the stroke ran: the stroke is taken back, not left
        // running unrecorded.
        bool undoAfter = false;
        // This cannot loop: CancelStroke calls back into EndStroke only when nothing blocks the
        // layer.
        CancelStroke(undoAfter);
        return 0;
    }
    CBrushManager& bm = *links.brushManager;
    CBrushEngine& engine = bm.engine;
    CStrokeInput& input = bm.strokeInput;
    CBrushInfo& brush = *bm.GetCurrentBrush();
    const bool eraseThrough = brush.IsEraseThrough();
    slowSegments = false;
    const EBrushTarget target = GetTarget();
    if (target == kBrushTargetLayer && (!links.toolState || links.toolState->tool != kToolBrush)) {
        // The tool changed under the stroke: it is taken back (sound behaviour).
        bool undoAfter = false;
        CancelStroke(undoAfter);
        return 0;
    }
    const int index = CurrentLayerIndex();
    std::string label = "Brush";
    // Holding the Ctrl latch suppresses post-processing for this stroke. Masks never get it, and
    // the selection branch below switches it off as well.
    bool postProcess = brush.pp.enabled != 0 && !(links.pointer && links.pointer->ctrlLatched) &&
                       target != kBrushTargetMask;
    if (target == kBrushTargetSelection) {
        label = links.settings->selectPenMode == 1 ? "SelectErase" : "SelectPen";
        const bool erase = links.settings->selectPenMode == 1 || chordErase;
        // The colour is chosen again because the pen's mode may have changed since the press; the
        // draining points below are painted with it.
        drawColor.foreground = erase ? 0xFFFFFFFFu : 0xFF000000u;
        postProcess = false;
    }
    // The flush: the smoothing window drains and the points the curve holds back are painted,
    // so that the stroke ends at the release point. Only a click, whose every point lies on the
    // release point, has nothing to drain; a stroke that returns to its press point has.
    if (input.GetCount() > 0 && std::isfinite(releasePoint.x) && std::isfinite(releasePoint.y)) {
        const bool click = std::all_of(accepted.begin(), accepted.end(), [&](TStrokePoint p) {
            ToDocumentPoint(p);
            return p.x == releasePoint.x && p.y == releasePoint.y;
        });
        if (!click) {
            TStrokePoint flush = releasePoint;
            flush.speed = 0.0;
            // A full pressure of 1.0 is kept to the end; any other value tapers to 0.
            flush.pen.pressure = releasePoint.pen.pressure == 1.0 ? 1.0 : 0.0;
            if (bm.bothEndsZero) flush.pen.pressure = 0.0;
            // Enough copies of the release point to fill the smoothing window and push out the
            // points the curve holds back: a window of 5 gives 8.
            const int count = std::max(input.windowSize, 0) + 3;
            for (int i = 0; i < count; ++i) {
                // A fresh copy each time, because AddPoint moves its argument to target
                // coordinates and would shift it again on the next round.
                TStrokePoint p = flush;
                AddPoint(p, true, true);
            }
        }
    }
    const int kind = links.snapState ? links.snapState->kind : kSnapOff;
    // A short stroke may end before the distance test in DrawSegment was met, so the ruler
    // direction is settled here at the latest.
    if (!directionFixed && IsRulerSnapActive() && IsDirectionalSnapKind(kind)) {
        FixRulerDirection();
        directionFixed = true;
    }
    // Read after the draining, which may have enlarged it.
    TRect rect = engine.GetStrokeRect();
    if (brush.IsScriptBrush() && input.GetCount() > 0 &&
        (links.toolState->IsBrush() || IsSelectionPen()) && SetUpTarget(LayerPassDepth(*layer))) {
        const TStrokePoint last = input.GetLastPoint();
        if (engine.ScriptLast(input, drawColor, last.x, last.y, last.pen.pressure)) {
            TRect scriptRect;
            for (int i = 0; i < engine.GetScriptCount(); ++i) {
                CScriptInstance* script = engine.GetScript(i);
                if (!script) continue;
                scriptRect.Union(script->dirtyRect);
                // What the scripts painted at the end has to reach both the stroke's grid and its
                // rectangle, since the history step is cut from one or the other.
                engine.strokeGrid.Merge(script->dirtyGrid);
            }
            rect.Union(scriptRect);
            engine.strokeRect.Union(scriptRect);
            ShowRect(scriptRect, nullptr, true);
        }
    }
    // A plain stroke's levels wait for its backup copy, which reads the same tiles (below).
    const bool levelsWithBackup =
        !rect.IsEmpty() && target == kBrushTargetLayer && !links.toolState->IsLiquify() &&
        !(eraseThrough && (layer->IsBitmap() || layer->IsFolder())) && !postProcess;
    if (!levelsWithBackup) FlushLevels();
    const CDirtyTileGrid& grid = engine.GetDirtyGrid();
    if (!rect.IsEmpty()) {
        CMangaEngine* doc = links.engine;
        bool recorded = true;
        if (target == kBrushTargetSelection) {
            CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
            // In each branch the order is fixed: the history step takes the old pixels from the
            // backup, and only then is the backup overwritten with the new ones. Reversed, undo
            // would restore the finished stroke.
            recorded = links.undo->PushRectSelection(
                *doc->selectionBackup, rect, selection ? doc->currentSelection : -1, 3, label);
            doc->BackupSelectionRect(rect.x, rect.y, rect.w, rect.h);
            if (selection) {
                selection->UpdateLevelsRect(rect);
                selection->outline.Invalidate();
                selection->selectionState = CMangaSelection::kStateOther;
            }
        } else if (target == kBrushTargetMask) {
            recorded = links.undo->PushRectMask(*doc->maskBackup, rect, index, label);
            doc->BackupActiveMaskRect(rect.x, rect.y, rect.w, rect.h);
        } else if (links.toolState->IsLiquify() ||
                   (eraseThrough && (layer->IsBitmap() || layer->IsFolder()))) {
            if (links.toolState->IsLiquify())
                RecordLiquify(layer, rect);
            else
                RecordEraseThrough(layer, rect);
            CommitBackupRect(layer, rect);
        } else {
            if (postProcess) {
                // Post-processing reshapes the pressure of the whole stroke, so the painted pixels
                // are taken back from the backup and the stroke is drawn again in one go.
                input.ApplyPressurePost(brush.pp);
                input.smooth = 1;
                doc->ClearStrokeWork(false);
                doc->RestoreActiveLayerRect(rect);
                const TRect before = rect;
                TRect repainted;
                CDirtyTileGrid repaintGrid(layer->GetWidth(), layer->GetHeight(), 128);
                if (SetUpTarget(LayerPassDepth(*layer)) &&
                    engine.DrawWholeStroke(input, drawColor, repainted, repaintGrid)) {
                    rect = repainted;
                    // The first painting may have covered more than the second. Its area stays
                    // included, so that the pixels taken back there are shown and recorded as
                    // well.
                    rect.Union(before);
                }
                TRect shown = rect;
                ShowRect(shown, nullptr, true);
                FlushLevels();
            }
            if (layer->IsPen()) AddPenStroke(layer->GetPen(), input, engine, drawColor, rect, grid);
            // Tile-wise steps use the stroke's own grid. A post-processed repaint marks
            // repaintGrid instead, so it is recorded by rectangle, and pen layers have their own
            // kind of step.
            const bool byTiles = IsBrushDirtyView() && !postProcess && !layer->IsPen();
            if (layer->Is64bpp())
                recorded = byTiles ? links.undo->PushDirty64(*doc->backup64, grid, index, label)
                                   : links.undo->PushRect64(*doc->backup64, rect, index, label);
            else if (layer->IsPen())
                recorded = links.undo->PushPen32(*doc->backup32, rect, index, label);
            else if (layer->Is32bpp() || layer->IsFolder())
                recorded = byTiles ? links.undo->PushDirty32(*doc->backup32, grid, index, label)
                                   : links.undo->PushRect32(*doc->backup32, rect, index, label);
            else if (layer->Is8bpp())
                recorded = byTiles ? links.undo->PushDirty8(*doc->backup8, grid, index, label)
                                   : links.undo->PushRect8(*doc->backup8, rect, index, label);
            else if (layer->Is1bpp())
                recorded = byTiles ? links.undo->PushDirty1(*doc->backup1, grid, index, label)
                                   : links.undo->PushRect1(*doc->backup1, rect, index, label);
            if (levelsWithBackup)
                CommitBackupAndLevels(layer, rect);
            else
                CommitBackupRect(layer, rect);
            layer->UpdateThumbnail();
        }
        (void)recorded;
        TRect documentRect = rect;
        int ox = 0, oy = 0;
        TargetOffset(ox, oy);
        documentRect.Offset(ox, oy);
        if (target != kBrushTargetSelection) layer->StoreTileBounds();
        if (links.view)
            links.view->InvalidateComposite(documentRect.x, documentRect.y, documentRect.w,
                                            documentRect.h);
        // The Ctrl latch ends: the work buffer is cleared, and erase-through backups dropped.
        doc->ClearStrokeWork(eraseThrough);
        doc->SetModified();
        // RecordLiquify and RecordEraseThrough mark the layers they handle themselves.
        if (!eraseThrough && !links.toolState->IsLiquify() &&
            !(layer->IsFolder() && !layer->IsMaskActive()) && target != kBrushTargetSelection)
            layer->MarkChanged();
    }
    if (links.view && links.brushManager) {
        // Kept for the "Show Last Stroke" display, also when nothing was painted.
        const CStrokeInput& input = links.brushManager->strokeInput;
        // Copied before ResetStroke empties the input.
        std::vector<TPoint2>& kept = links.view->lastStroke;
        kept.clear();
        for (int n = 0; n < input.GetCount(); ++n)
            kept.emplace_back(input.GetPoint(n)->x, input.GetPoint(n)->y);
    }
    ResetStroke();
    return 0;
}

int CMangaBrushTool::EndStrokeAtLastPoint() {
    TStrokePoint p = lastPoint;
    // lastPoint is kept in target coordinates, while EndStroke expects document coordinates.
    ToDocumentPoint(p);
    return EndStroke(p);
}

// Takes the stroke back from the backups without a history step, except for liquify. undoAfter is
// true when the stroke was recorded after all and the caller has to undo that step.
void CMangaBrushTool::CancelStroke(bool& undoAfter) {
    undoAfter = false;
    ShowHeldView();
    if (!stroking || !links.brushManager || !links.engine) return;
    CBrushEngine& engine = links.brushManager->engine;
    // Copied now, because ResetStroke empties the engine's rectangle before the restoring below
    // uses it.
    const TRect rect = engine.GetStrokeRect();
    if (links.toolState && links.toolState->IsLiquify() && !rect.IsEmpty() &&
        GetBlockReason() == kBrushBlockNone) {
        // A liquify drag can change several layers, so it is finished as a normal step, which undo
        // can then reverse as a whole.
        undoAfter = true;
        EndStrokeAtLastPoint();
        return;
    }
    const EBrushTarget target = GetTarget();
    int ox = 0, oy = 0;
    TargetOffset(ox, oy);
    ResetStroke();
    if (rect.IsEmpty()) return;
    CMangaEngine* doc = links.engine;
    TRect shown = rect;
    if (target == kBrushTargetSelection) {
        doc->RestoreSelectionRect(rect);
        if (CMangaSelection* s = doc->GetSelection(doc->currentSelection)) s->outline.Invalidate();
    } else if (target == kBrushTargetMask) {
        CMangaLayer* layer = CurrentLayer();
        if (layer && layer->GetMask() && doc->maskBackup)
            layer->GetMask()->image.CopyRect(*doc->maskBackup, &rect);
        if (layer && layer->GetMask()) layer->GetMask()->UpdateRect(rect);
        doc->ClearStrokeWork(true);
        shown.Offset(ox, oy);
    } else {
        // Where layers hold backup tiles of their own, every changed layer is reverted from them
        // and they are dropped. Otherwise the active layer's rectangle comes back from the
        // document's backup.
        if (doc->HasLayerBackupTiles()) {
            doc->RevertDirtyTiles();
            doc->ClearLayerBackups();
        } else {
            doc->RestoreActiveLayerRect(rect);
        }
        doc->ClearStrokeWork(true);
        if (CMangaLayer* layer = CurrentLayer()) layer->UpdateRect(rect);
        shown.Offset(ox, oy);
    }
    if (links.view) {
        links.view->InvalidateRect(shown);
        links.view->RenderRect(shown, TViewUpdateOptions());
    }
}

void CMangaBrushTool::ResetStroke() {
    stroking = false;
    // Showing can leave further levels stale, so it comes before the flush. Both need the layer as
    // painted, and the held view also needs the engine's symmetry setting, so they precede the
    // clearing.
    ShowHeldView();
    FlushLevels();
    if (!links.brushManager) return;
    CBrushManager& bm = *links.brushManager;
    bm.strokeInput.Clear();
    bm.engine.strokeRect = TRect();
    bm.engine.strokeGrid.Reset();
    bm.engine.SetReloadScripts(1);
    drawnCount = 0;
    chordErase = false;
    strokeSelectionKnown = false;
}

void CMangaBrushTool::RecordEraseThrough(CMangaLayer* layer, const TRect& rect) {
    CMangaEngine* doc = links.engine;
    TRect documentRect = rect;
    documentRect.Offset(layer->GetOffsetX(), layer->GetOffsetY());
    // The layers are looked up in document coordinates, since each has its own offset.
    std::vector<int32_t> indices =
        doc->GetLayersInRect(documentRect, false, doc->eraseThroughSkipsClipping);
    // The step keeps the layers as they were before the stroke: their backups hold that state.
    for (int32_t i : indices)
        if (CMangaLayer* l = doc->GetLayer(i)) l->SwapBackupTiles();
    // Pushed between two swaps: the first puts the old pixels into the layers for the step to
    // read, the second in the loop below brings the painted ones back. The backups may be cleared
    // only after that second swap.
    links.undo->PushLayersRect(doc, indices, documentRect, false, "Brushes");
    for (int32_t i : indices) {
        CMangaLayer* l = doc->GetLayer(i);
        if (!l) continue;
        l->SwapBackupTiles();
        l->ClearBackups();
        l->UpdateThumbnail();
        if (!l->IsFolder()) l->MarkChanged();
    }
}

void CMangaBrushTool::RecordLiquify(CMangaLayer* layer, const TRect& rect) {
    CMangaEngine* doc = links.engine;
    TRect documentRect = rect;
    // Aligned in layer coordinates, before the offset is added, so that the edges fall on the
    // layer's own tiles.
    documentRect.AlignToGrid(128);
    documentRect.Offset(layer->GetOffsetX(), layer->GetOffsetY());
    std::vector<int32_t> indices = doc->GetLayersInRect(documentRect, true, false);
    // The second image of the pair holds the displacement as it was before the drag.
    CImageTile<CImage64, 128>& source = doc->brushWork.liquify[1];
    links.undo->PushLiquify(doc, indices, source, documentRect, "Liquify");
    for (int32_t i : indices) {
        CMangaLayer* l = doc->GetLayer(i);
        if (!l) continue;
        l->UpdateThumbnail();
        l->MarkChanged();
    }
    // After the step has been recorded the second image catches up with the first, and so holds
    // the starting state for the next drag.
    source.CopyRect(doc->brushWork.liquify[0], &documentRect);
}

void CMangaBrushTool::CommitBackupRect(CMangaLayer* layer, const TRect& rect) {
    if (!layer || rect.IsEmpty()) return;
    links.engine->BackupActiveLayerRect(rect.x, rect.y, rect.w, rect.h);
}

void CMangaBrushTool::CommitBackupAndLevels(CMangaLayer* layer, const TRect& rect) {
    // The first level's pass reads the tiles the backup copies only when no level of the layer
    // was kept current during the stroke.
    if (layer && !rect.IsEmpty() && !staleRect.IsEmpty() && staleFrom == 0 &&
        staleLayerId == layer->GetId() && layer == CurrentLayer()) {
        // Here one pass does both jobs: the levels over the whole stale area and the backup over
        // rect, which need not be the same rectangle.
        FlushLevels(&rect);
        return;
    }
    // In all other cases the two run separately. FlushLevels does nothing if no area is stale, so
    // the backup is still copied.
    FlushLevels();
    CommitBackupRect(layer, rect);
}

}  // namespace neet
