// The selection commands: select all, clear and invert, the shape selections with their four
// combine modes, grow, shrink and blur, selection by the foreground colour, moving the selection
// and reducing it to its bounding rectangle. Each records one step of the selection's tiles
// before it changes the mask, then tells the view.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/geometry/outline.h"
#include "base/geometry/polyline.h"
#include "base/geometry/vector_path.h"
#include "base/system/parallel.h"
#include "base/system/wait_cursor.h"
#include "engine/command/command_scopes_internal.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/raster/polygon.h"
#include "image/tiles/coverage_from.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/gauss_blur.h"
#include "image/tiles/mask_grow.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kModeReplace = 0;
constexpr int kModeSubtract = 2;
constexpr int kModeIntersect = 3;
constexpr int kTile = CImageTile8::kTileSize;
// Shape coordinates are held this far inside the int range before they are truncated, so that
// the few sums made of them cannot overflow; such a shape lies far off any canvas anyway.
constexpr double kFarCoordinate = 268435456.0;

// What a selection command works on: the current selection and its slot.
struct TTarget {
    CMangaEngine* engine = nullptr;
    CMangaDocumentView* view = nullptr;
    CMangaUndo* undo = nullptr;
    CMangaSelection* selection = nullptr;
    const CToolOptions* options = nullptr;
    int slot = 0;

    CImageTile8& Mask() const { return selection->mask; }
    TRect Whole() const { return TRect(0, 0, selection->mask.width, selection->mask.height); }
    // The step before the change; false (nothing recorded) when it cannot be had.
    bool Push(const TRect& rect, const std::string& label) const {
        return undo->PushRectSelection(selection->mask, rect, slot, selection->selectionState,
                                       label);
    }
};

// False without a document, history, view or a sized current selection.
bool TakeTarget(const CMangaController& controller, TTarget& t) {
    t.engine = controller.GetEngine();
    t.view = controller.GetView();
    t.undo = controller.GetUndo();
    t.options = &controller.GetToolOptions();
    if (!t.engine || !t.view || !t.undo) return false;
    t.slot = t.engine->currentSelection;
    t.selection = t.engine->GetSelection(t.slot);
    return t.selection && t.selection->mask.tiles && t.selection->mask.width > 0 &&
           t.selection->mask.height > 0;
}

const CToolOptions& ToolOptions(const TTarget& t) {
    return *t.options;
}

// The rounding amount held to 0..1; 0 when it is not a number.
double RoundingAmount(const CToolOptions& options) {
    const double a = options.selectRoundingAmount;
    return std::isnan(a) ? 0.0 : std::min(std::max(a, 0.0), 1.0);
}

// The view's rotation; 0 when it is not a finite angle.
double ViewAngle(const TTarget& t) {
    const double a = t.view->GetShapeParam().angle;
    return std::isfinite(a) ? a : 0.0;
}

double ClampCoordinate(double v) {
    return std::min(std::max(v, -kFarCoordinate), kFarCoordinate);
}

int TruncCoordinate(double v) {
    return static_cast<int>(std::trunc(ClampCoordinate(v)));
}

bool AllFinite(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// "Select (Rect)", "Select (+Rect)", "Select (-Rect)", "Select (&Rect)" and the like; a mode
// outside 0..3 is labelled like replace.
std::string ShapeLabel(const char* shape, int mode) {
    static const char* const kMarks[] = {"", "+", "-", "&"};
    const char* mark = mode >= 0 && mode <= 3 ? kMarks[mode] : "";
    return std::string("Select (") + mark + shape + ")";
}

// The compositor code that combines a drawn shape into the mask; a mode outside 0..3 adds.
PaintOp CombineOp(int mode) {
    switch (mode) {
        case kModeSubtract:
            return kOpSubKeepAlpha;
        case kModeIntersect:
            return kOpMulKeepAlpha;
        default:
            return kOpNormalKeepAlpha;
    }
}

// On a rotated view the shape rectangle is a square about the box centre wide enough for the
// shape turned by any angle.
TRect RotatedShapeSquare(double cx, double cy, double shapeWidth, double shapeHeight) {
    const double d = std::sqrt(shapeWidth * shapeWidth / 4 + shapeHeight * shapeHeight / 4);
    const double s = ClampCoordinate(2 * std::sqrt(2.0) * d + 10);
    return TRect(TruncCoordinate(cx - s / 2), TruncCoordinate(cy - s / 2), TruncCoordinate(s),
                 TruncCoordinate(s));
}

// The pixels a filled outline can reach, from the one holding its smallest coordinates to the
// one holding its largest, cut to a width x height canvas.
TRect ReachedPixels(const std::vector<TPoint2>& points, int width, int height) {
    if (points.empty()) return TRect();
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const TPoint2& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const double left = std::max(std::floor(x0), 0.0), top = std::max(std::floor(y0), 0.0);
    const double right = std::min(std::floor(x1) + 1, double(width));
    const double bottom = std::min(std::floor(y1) + 1, double(height));
    if (!(right > left) || !(bottom > top)) return TRect();
    return TRect(int(left), int(top), int(right - left), int(bottom - top));
}

TRect Union(TRect a, const TRect& b) {
    a.Union(b);
    return a;
}

// A shape selection made ready by its command: what to draw and how to record and report it.
struct TShapeJob {
    int mode = 0;
    std::string label;
    TRect shapeRect;  // the shape rectangle R
    int state = CMangaSelection::kStateOther;
    // Drawn as an integer rectangle, or as a polygon of the points.
    bool integerRect = false;
    TRect rect;
    std::vector<TPoint2> points;
    bool nonZero = false;
    // The polygon reports over other rectangles than the box shapes.
    bool polygon = false;
};

void DrawShape(const TShapeJob& job, bool antialias, CImageTile8& image) {
    if (job.integerRect) {
        image.FillRect(job.rect.x, job.rect.y, job.rect.w, job.rect.h, 255);
        return;
    }
    CPolygonFiller filler(true);
    if (!antialias) {
        filler.aaEnds = false;
        filler.supersample = false;
    }
    if (job.nonZero) filler.SetNonZero();
    filler.FillTile(&image, job.points, 255, 255);
}

// The common part of the shape selections: the step, the drawing into the mask (straight in
// when replacing, through a temporary image otherwise) and the notification.
void RunShape(const TTarget& t, TShapeJob job) {
    CWaitCursorScope cursor;
    CImageTile8& mask = t.Mask();
    const TRect whole = t.Whole();
    // A filled outline may reach a pixel past the rectangle its command names (an edge at a
    // fraction); the step must hold every tile it changes.
    if (!job.integerRect)
        job.shapeRect = Union(job.shapeRect, ReachedPixels(job.points, whole.w, whole.h));
    const bool replace = job.mode == kModeReplace;
    const TRect before = mask.GetTileBounds();
    const TRect history = replace                      ? whole
                          : job.mode == kModeIntersect ? Union(job.shapeRect, before)
                                                       : job.shapeRect;

    // The temporary image comes before the step, so that a missing one records nothing.
    CImageTile8 shape;
    if (!replace && !shape.Resize(whole.w, whole.h)) return;
    if (!t.Push(history, job.label)) return;
    t.selection->selectionState = job.state;

    const bool antialias = ToolOptions(t).selectAntialias;
    if (replace) {
        mask.Reset();
        DrawShape(job, antialias, mask);
    } else {
        DrawShape(job, antialias, shape);
        TPaintContext8 ctx;
        ctx.op = CombineOp(job.mode);
        ctx.colour = 255;
        ctx.opacity = 255;
        mask.Blt(ctx, 0, 0, shape, 0, 0, whole.w, whole.h);
    }

    const TRect shapePart = TRect::Intersect(job.shapeRect, whole);
    if (job.polygon) {
        const TRect told = replace ? Union(before, shapePart) : TRect::Intersect(history, whole);
        t.view->OnSelectionRectChanged(t.selection, told);
    } else if (replace) {
        t.view->OnSelectionReplaced(t.selection, shapePart);
    } else {
        t.view->OnSelectionRectChanged(t.selection, Union(shapePart, before));
    }
    t.selection->outline.Invalidate();
}

// Every allocated tile complemented byte by byte, every fill value complemented.
void InvertMask(CImageTile8& mask) {
    for (int row = 0; row < mask.rows; ++row) {
        for (int col = 0; col < mask.columns; ++col) {
            if (!mask.IsTileAllocated(col, row)) {
                mask.SetTileValue(col, row, uint8_t(255 - mask.GetTileFill(col, row)));
                continue;
            }
            CImage8* tile = mask.tiles[col + row * mask.columns];
            mask.TouchTileAt(col, row);
            uint8_t* p = tile->pixels;
            for (int i = 0; i < kTile * kTile; ++i) p[i] = uint8_t(~p[i]);
        }
    }
}

// The merged picture is drawn this many columns at a time, a whole number of tiles: each worker
// keeps one such chunk, small enough to stay in its core's cache.
constexpr int kColourChunkColumns = 4 * kTile;

// One band of tile rows of "Select (ForeColor)". Bands write disjoint mask tiles, so workers
// need no locks.
struct TColourBandJob {
    CMangaDrawer* drawer = nullptr;
    const CMangaDrawOption* option = nullptr;
    CImageTile8* mask = nullptr;
    uint32_t want = 0;
    int band = 0;
    std::unique_ptr<CImage32>* chunks = nullptr;  // one per worker slot, made on first use
};

// Mask tile (col, row) from w x h merged pixels, rows stride words apart: 255 where a pixel is
// want, 0 elsewhere; a tile wholly of want or wholly without it costs no pixels.
void MarkTileOfColour(CImageTile8& mask, int col, int row, const uint32_t* source, size_t stride,
                      int w, int h, uint32_t want) {
    uint8_t marks[kTile * kTile];
    int matches = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = source + size_t(y) * stride;
        uint8_t* d = marks + y * kTile;
        for (int x = 0; x < w; ++x) {
            d[x] = s[x] == want ? 255 : 0;
            matches += d[x] & 1;
        }
    }
    if (matches == 0) return;
    if (matches == w * h) {
        mask.SetTileValue(col, row, 255);
        return;
    }
    CImage8* out = mask.GetTile(col, row);
    if (!out) return;
    for (int y = 0; y < h; ++y) std::memcpy(out->pixels + y * kTile, marks + y * kTile, size_t(w));
    mask.TouchTileAt(col, row);
}

void ColourBandEntry(TParallelFuncParam* param) {
    const TColourBandJob& job = *static_cast<const TColourBandJob*>(param->item);
    const int slot = param->threadIndex;
    if (slot < 0 || slot >= kMaxThreads) return;
    CImageTile8& mask = *job.mask;
    const int columns = std::min(mask.width, kColourChunkColumns);
    std::unique_ptr<CImage32>& chunk = job.chunks[slot];
    if (!chunk) chunk.reset(new (std::nothrow) CImage32());
    if (!chunk) return;
    if (chunk->width != columns || chunk->height != kTile || !chunk->HasPixels()) {
        if (!chunk->Resize(columns, kTile) || !chunk->HasPixels()) return;
    }
    const size_t stride = size_t(chunk->bytesPerRow) / sizeof(uint32_t);
    const int h = std::min(kTile, mask.height - job.band * kTile);
    for (int x0 = 0; x0 < mask.width; x0 += columns) {
        job.drawer->Draw(chunk.get(), nullptr, *job.option, job.band, -x0, slot);
        for (int cx = 0; cx < columns && x0 + cx < mask.width; cx += kTile) {
            const int w = std::min(kTile, mask.width - (x0 + cx));
            MarkTileOfColour(mask, (x0 + cx) / kTile, job.band,
                             reinterpret_cast<const uint32_t*>(chunk->pixels) + cx, stride, w, h,
                             job.want);
        }
    }
}

// Sets to 255 the pixels of an empty mask of the document's size where the merged picture is
// exactly colour: opaque, with the same red, green and blue. The picture is merged as the
// document's merged-image cache merges it, over a transparent background, band by band on the
// thread pool.
void MarkPixelsOfColour(CMangaEngine& engine, CImageTile8& mask, uint32_t colour) {
    if (!engine.drawer) return;
    CMangaDrawOption option;
    option.background = 0;
    option.ignoreHalftone = true;
    option.activeOnly = engine.GetShowActiveOnly();
    std::unique_ptr<CImage32> chunks[kMaxThreads];
    std::vector<TColourBandJob> jobs(size_t(mask.rows));
    std::vector<void*> items;
    items.reserve(jobs.size());
    for (int band = 0; band < mask.rows; ++band) {
        TColourBandJob& job = jobs[size_t(band)];
        job.drawer = engine.drawer.get();
        job.option = &option;
        job.mask = &mask;
        job.want = colour | 0xFF000000u;
        job.band = band;
        job.chunks = chunks;
        items.push_back(&job);
    }
    TParallelFunc run(ColourBandEntry);
    run.Run(items);
}

// The ellipse (exponent 0) and the super-ellipse of the exponent.
void SelectEllipseShape(CMangaController& controller, double x, double y, double w, double h,
                        double shapeWidth, double shapeHeight, double exponent, int mode) {
    if (controller.busy) return;
    controller.FinishLiquify();
    TTarget t;
    if (!TakeTarget(controller, t) || !AllFinite({x, y, w, h, shapeWidth, shapeHeight})) return;
    NormalizeRectD(x, y, w, h);
    // A click without a drag.
    if (w * h == 0 && shapeWidth * shapeHeight == 0) {
        if (HasAnyTile(t.Mask())) controller.SelectClear();
        return;
    }

    const double angle = ViewAngle(t);
    const bool rotated = angle != 0.0;
    const double cx = x + w / 2, cy = y + h / 2;
    TShapeJob job;
    job.mode = mode;
    // Replacing with a super-ellipse is recorded as an ellipse.
    const bool superEllipse = exponent > 0.0 && mode >= 1 && mode <= 3;
    job.label = ShapeLabel(superEllipse ? "SuperEllipse" : "Ellipse", mode);
    job.shapeRect = rotated ? RotatedShapeSquare(cx, cy, shapeWidth, shapeHeight)
                            : TRect(TruncCoordinate(x) - 2, TruncCoordinate(y) - 2,
                                    TruncCoordinate(w) + 4, TruncCoordinate(h) + 4);
    const double ow = rotated ? shapeWidth : w, oh = rotated ? shapeHeight : h;
    CPolygon outline;
    if (exponent > 0.0)
        outline.MakeSuperellipse(cx, cy, ow, oh, exponent, rotated ? angle : 0.0);
    else
        outline.MakeEllipse(cx, cy, ow, oh, rotated ? angle : 0.0);
    job.points = std::move(outline.points);
    RunShape(t, std::move(job));
}

// A grow or shrink by more than the canvas' width plus height gives the same mask as by that.
int ClampDistance(int n, const CImageTile8& mask) {
    return std::min<int64_t>(n, int64_t(mask.width) + mask.height);
}

}  // namespace

// --- Whole-selection commands -------------------------------------------------------------------

void CMangaController::SelectAll() {
    if (busy) return;
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), "Select (All)")) return;
    // Fill values only: no tile memory however large the canvas.
    t.Mask().Clear(255);
    t.selection->selectionState = CMangaSelection::kStateAll;
    view->OnSelectionFilled(t.selection);
    t.selection->outline.Invalidate();
}

void CMangaController::SelectClear() {
    if (busy) return;
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t) || !HasAnyTile(t.Mask())) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), "Select (Clear)")) return;
    t.selection->Clear();
    view->OnSelectionCleared(t.selection);
}

void CMangaController::SelectInverse() {
    if (busy) return;
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), "Select (Inverse)")) return;
    InvertMask(t.Mask());
    t.selection->outline.Invalidate();
    t.selection->selectionState = CMangaSelection::kStateOther;
    view->OnSelectionRectChanged(t.selection, t.Whole());
}

// --- Shape selections ---------------------------------------------------------------------------

void CMangaController::SelectRect(double x, double y, double w, double h, double shapeWidth,
                                  double shapeHeight, int mode) {
    if (busy) return;
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t) || !AllFinite({x, y, w, h, shapeWidth, shapeHeight})) return;
    NormalizeRectD(x, y, w, h);
    const double angle = ViewAngle(t);
    const bool rotated = angle != 0.0;
    const CToolOptions& options = ToolOptions(t);
    const bool rounding = options.selectRounding;

    // A plain rectangle is cut to the canvas; one wholly outside it selects nothing.
    bool empty = false;
    if (!rotated && !rounding)
        empty = !NormalizeClipRectD(t.Mask().width, t.Mask().height, x, y, w, h);
    if (empty || (w * h == 0 && shapeWidth * shapeHeight == 0)) {
        if (HasAnyTile(t.Mask())) SelectClear();
        return;
    }

    TShapeJob job;
    job.mode = mode;
    job.label = ShapeLabel("Rect", mode);
    const double cx = x + w / 2, cy = y + h / 2;
    job.shapeRect = rotated ? RotatedShapeSquare(cx, cy, shapeWidth, shapeHeight)
                            : TRect(TruncCoordinate(x), TruncCoordinate(y), TruncCoordinate(w),
                                    TruncCoordinate(h));
    job.state = mode == kModeReplace && !rotated && !rounding ? CMangaSelection::kStateRect
                                                              : CMangaSelection::kStateOther;
    const double amount = RoundingAmount(options);
    CPolygon outline;
    if (rounding) {
        outline.MakeRoundRectRotated(cx, cy, shapeWidth, shapeHeight, rotated ? angle : 0.0,
                                     amount);
        job.points = std::move(outline.points);
    } else if (rotated) {
        outline.MakeRect(cx, cy, shapeWidth, shapeHeight, angle);
        job.points = std::move(outline.points);
    } else {
        job.integerRect = true;
        job.rect = job.shapeRect;
    }
    RunShape(t, std::move(job));
}

void CMangaController::SelectEllipse(double x, double y, double w, double h, double shapeWidth,
                                     double shapeHeight, int mode) {
    SelectEllipseShape(*this, x, y, w, h, shapeWidth, shapeHeight, 0.0, mode);
}

void CMangaController::SelectSuperEllipse(double x, double y, double w, double h, double shapeWidth,
                                          double shapeHeight, double exponent, int mode) {
    // A zero, negative or non-finite exponent describes no shape.
    if (!(exponent > 0.0) || !std::isfinite(exponent)) return;
    SelectEllipseShape(*this, x, y, w, h, shapeWidth, shapeHeight, exponent, mode);
}

void CMangaController::SelectPolygon(const std::vector<TPoint2>& points, int mode, bool smooth) {
    if (busy) return;
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    for (const TPoint2& p : points)
        if (!AllFinite({p.x, p.y})) return;

    TShapeJob job;
    job.mode = mode;
    job.label = ShapeLabel("Polygon", mode);
    job.polygon = true;
    job.nonZero = true;
    const CToolOptions& options = ToolOptions(t);
    if (options.selectRounding && smooth && points.size() >= 3) {
        CVectorPath path;
        path.FromPolylineSmooth(points, RoundingAmount(options));
        path.ToPoints(job.points);
    } else {
        job.points = points;
    }
    for (const TPoint2& p : job.points)
        job.shapeRect.AddPoint(TruncCoordinate(p.x), TruncCoordinate(p.y));
    job.shapeRect.Inflate(1, 1);
    RunShape(t, std::move(job));
}

void CMangaController::SelectLasso(const std::vector<TPoint2>& points, int mode) {
    std::vector<TPoint2> curve;
    ResamplePolyline(points, curve, 0.0, false);
    SelectPolygon(curve, mode, false);
}

// --- Grow, shrink and blur ----------------------------------------------------------------------

void CMangaController::ReshapeSelectionMask(const char* label, bool usable,
                                            const std::function<TRect(CImageTile8&)>& reshape) {
    if (busy) return;
    CBusyScope hold(busy);
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t) || !usable) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), label)) return;
    const TRect changed = reshape(t.Mask());
    t.selection->outline.Invalidate();
    t.selection->selectionState = CMangaSelection::kStateOther;
    view->OnSelectionRectChanged(t.selection, changed);
}

void CMangaController::SelectExtend(int n, bool round, TProgressFunc progress) {
    ReshapeSelectionMask("Select (Extend)", n >= 1, [&](CImageTile8& mask) {
        n = ClampDistance(n, mask);
        if (round)
            GrowRound(mask, n, progress);
        else
            Grow(mask, n, progress);
        return mask.GetTileBounds();
    });
}

void CMangaController::SelectShrink(int n, bool round, TProgressFunc progress) {
    ReshapeSelectionMask("Select (Shrink)", n >= 1, [&](CImageTile8& mask) {
        const TRect before = mask.GetTileBounds();
        n = ClampDistance(n, mask);
        if (round)
            ShrinkMaskRound(mask, n, 1, progress);
        else
            ShrinkMask(mask, n, progress);
        return before;
    });
}

void CMangaController::SelectGauss(int radius, TProgressFunc progress) {
    ReshapeSelectionMask("Select (Gauss)", radius >= 1, [&](CImageTile8& mask) {
        CImageFilter filter;
        filter.SetTargetSized(mask.width, mask.height, progress);
        CGaussBlur::Blur8(filter, mask, radius);
        return mask.GetTileBounds();
    });
}

// --- Selection by colour, move, bounding rectangle ----------------------------------------------

void CMangaController::SelectForeColor() {
    if (busy) return;
    CBusyScope hold(busy);
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    CImageTile8& mask = t.Mask();
    if (mask.width != t.engine->GetWidth() || mask.height != t.engine->GetHeight()) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), "Select (ForeColor)")) return;
    const uint32_t colour = ToolOptions(t).GetForeColor();
    mask.Reset();
    MarkPixelsOfColour(*t.engine, mask, colour);
    // What the view's notification would do, but for optimising the tiles: the marking leaves
    // no uniform tile allocated.
    t.selection->RebuildLevels();
    t.selection->outline.Invalidate();
    t.selection->selectionState = CMangaSelection::kStateOther;
    t.engine->BackupSelectionRect(0, 0, mask.width, mask.height);
    view->InvalidateCache();
    t.engine->ClearComposite();
}

void CMangaController::SelectMove(int dx, int dy) {
    if (busy) return;
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    CWaitCursorScope cursor;
    CImageTile8& mask = t.Mask();
    // The copy comes before the step, so that a missing one records nothing.
    CImageTile8 copy;
    if (!copy.Resize(mask.width, mask.height) || !copy.CopyFrom(mask)) return;
    if (!t.Push(t.Whole(), "Select (Move)")) return;
    mask.Reset();
    // Content moved past the canvas edge is lost; a move by the canvas size or more loses all.
    if (int64_t(std::abs(int64_t(dx))) < mask.width &&
        int64_t(std::abs(int64_t(dy))) < mask.height) {
        TPaintContext8 ctx;
        ctx.op = kOpUnion;
        mask.Blt(ctx, dx, dy, copy, 0, 0, mask.width, mask.height);
    }
    mask.Optimize();
    t.selection->outline.Invalidate();
    t.selection->selectionState = CMangaSelection::kStateOther;
    view->OnSelectionReplaced(t.selection, mask.GetTileBounds());
}

void CMangaController::SelectToRect() {
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), "Select (to Rect)")) return;
    CImageTile8& mask = t.Mask();
    const TRect r = mask.GetContentBounds();
    mask.Reset();
    if (!r.IsEmpty()) mask.FillRect(r.x, r.y, r.w, r.h, 255);
    t.selection->outline.Invalidate();
    t.selection->selectionState = CMangaSelection::kStateRect;
    view->OnSelectionRectChanged(t.selection, r);
}

// --- Selection from layer content ---------------------------------------------------------------

namespace {

// Offsets of layer images lie on the tile grid; anything else would be a damaged layer, read as
// the tile holding the offset.
int TileOffset(int offset) {
    return offset >= 0 ? offset / kTile : -((kTile - 1 - offset) / kTile);
}

// The layer's drawn pixels (a folder with its contents, a vector layer's shapes) into the mask
// through a temporary image of the document's size.
void CoverDrawnLayer(CMangaEngine& engine, CMangaLayer& layer, CImageTile8& mask, bool add,
                     bool brightness) {
    CImageTile32 drawn;
    if (layer.IsFolder()) {
        if (!engine.RenderLayerToTiledImage(nullptr, &drawn, &layer)) return;
    } else {
        if (!drawn.Resize(engine.GetWidth(), engine.GetHeight())) return;
        CMangaDrawOption option;
        option.background = 0;
        option.targetLayerId = layer.GetId();
        if (!engine.RenderToTiledImage(nullptr, drawn, option)) return;
    }
    CoverageFrom32(mask, drawn, 0, 0, add, brightness);
}

void CoverLayer(CMangaEngine& engine, CMangaLayer& layer, int source, CImageTile8& mask, bool add,
                bool brightness) {
    if (source == 1) {
        CMangaLayerMask* layerMask = layer.GetMask();
        if (layerMask)
            CoverageFrom16(mask, layerMask->image, TileOffset(layerMask->GetOffsetX()),
                           TileOffset(layerMask->GetOffsetY()), add);
        return;
    }
    const int tx = TileOffset(layer.GetOffsetX()), ty = TileOffset(layer.GetOffsetY());
    switch (layer.GetKind()) {
        case kLayerFolder:
        case kLayerVector:
            CoverDrawnLayer(engine, layer, mask, add, brightness);
            break;
        case kLayer64bpp:
            CoverageFrom64(mask, layer.GetImage64(), tx, ty, add, brightness);
            break;
        case kLayer32bpp:
            CoverageFrom32(mask, layer.GetImage32(), tx, ty, add, brightness);
            break;
        case kLayer8bpp:
            CoverageFrom8(mask, layer.GetImage8(), tx, ty, add);
            break;
        case kLayer1bpp:
            CoverageFrom1(mask, layer.GetImage1(), tx, ty, add);
            break;
        default:  // text and pen layers hold no coverage of their own
            break;
    }
}

}  // namespace

void CMangaController::SelectFromLayer(int index, int source, int brightness, bool add) {
    FinishLiquify();
    TTarget t;
    if (!TakeTarget(*this, t)) return;
    CMangaLayer* layer = t.engine->GetLayer(index);
    if (!layer) return;
    CWaitCursorScope cursor;
    if (!t.Push(t.Whole(), "Select Pixels")) return;
    CImageTile8& mask = t.Mask();
    const TRect before = mask.GetTileBounds();
    if (!add) mask.Reset();
    CoverLayer(*t.engine, *layer, source, mask, add, brightness == 1);
    t.selection->selectionState = CMangaSelection::kStateOther;
    t.view->OnSelectionRectChanged(t.selection, Union(before, mask.GetTileBounds()));
    t.selection->outline.Invalidate();
}

}  // namespace neet
