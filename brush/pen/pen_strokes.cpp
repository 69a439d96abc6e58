// Pen strokes: recording, copies, dab rebuilding and the progressive render of a pen layer.
#include "brush/pen/pen_strokes.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/random.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// Keeps recorded strokes with their own brush, colour and seed, and turns them back into pixels.
// RedabStroke places a stroke's dabs and finds the tiles they touch. Rasterize starts a render,
// and Render is then called until it reports done, each call stopping once its time budget is
// spent. Tile mode clears and redraws the tiles in pendingTiles with the strokes that meet them;
// stroke mode starts from an empty layer and draws the strokes in order, a slice of points at a
// time. Both draw into work through the one engine and copy the changed tiles to the target.
constexpr int kPenTile = CPenStrokeList::kTile;

// Edges are half open and an empty rectangle meets nothing: one from x 0 with width 64 does not
// meet one that starts at x 64.
bool Meets(const TRect& a, const TRect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w &&
           a.y < b.y + b.h && b.y < a.y + a.h;
}

// One worker's share of a batch. The list and the engine are borrowed and common to the jobs; only
// the tiles differ.
struct TPenTileJob {
    CPenStrokeList* list = nullptr;
    CBrushEngine* engine = nullptr;
    std::vector<TRect> tiles;
};

// An exact copy: a grid's assignment would leave the copy clean until its next mark.
void CopyGrid(CDirtyTileGrid& to, const CDirtyTileGrid& from) {
    to.Resize(from.Width(), from.Height(), from.TileSize());
    to.Merge(from);
}

// The brush tool paints a stroke one point at a time as the points come, symmetric copies
// included; a stroke it painted again whole at its end (pressure post-processing) was placed in
// one run.
bool PlacedWhole(const CPenStroke& stroke) {
    return stroke.brush.pp.enabled != 0;
}

// Runs on a pool thread. RenderTilesParallel deals each tile of the batch to one job, so two
// workers do not draw into the same tile.
void RenderTileGroup(TParallelFuncParam* param) {
    auto* job = static_cast<TPenTileJob*>(param->item);
    for (const TRect& tile : job->tiles) job->list->RenderTile(*job->engine, tile);
}

}  // namespace

// --- Strokes ------------------------------------------------------------------------------------

CPenStroke::CPenStroke() {
    // The input refers to the brush by address, so it has to point at this object's own member.
    input.SetBrush(&brush);
}

CPenStroke::CPenStroke(const CPenStroke& other) : CPenStroke() {
    Assign(other);
}

CPenStroke& CPenStroke::operator=(const CPenStroke& other) {
    if (this != &other) Assign(other);
    return *this;
}

// The input is copied field by field so that its brush pointer is not taken over from other. A
// field added to the stroke needs a line here, or copies lose it.
void CPenStroke::Assign(const CPenStroke& other) {
    needsDabs = other.needsDabs;
    selected = other.selected;
    colour = other.colour;
    brush = other.brush;
    brushKind = other.brushKind;
    symmetry = other.symmetry;
    input.window = other.input.window;
    input.points = other.input.points;
    input.windowSize = other.input.windowSize;
    input.smooth = other.input.smooth;
    input.averageXY = other.input.averageXY;
    input.averagePressure = other.input.averagePressure;
    dabs = other.dabs;
    dabRects = other.dabRects;
    rect = other.rect;
    CopyGrid(tiles, other.tiles);
    renderTime = other.renderTime;
    seed = other.seed;
    // Has to follow the copy of the dabs, which still point into other until now.
    Repoint();
}

// Ties the input and the dabs to this object's own brush, input and colour. Without it a copy
// would read the source's members, even after the source is gone.
void CPenStroke::Repoint() {
    input.SetBrush(&brush);
    for (TDabContext& dab : dabs) {
        dab.input = &input;
        dab.settings = &colour;
    }
}

// Counts capacity rather than size, since reserved room takes memory too.
size_t CPenStroke::GetMemorySize() const {
    return sizeof(CPenStroke) + input.points.capacity() * sizeof(TStrokePoint) +
           input.window.capacity() * sizeof(TStrokePoint) + dabs.capacity() * sizeof(TDabContext) +
           dabRects.capacity() * sizeof(TRect);
}

// --- The list -----------------------------------------------------------------------------------

CPenStrokeList::CPenStrokeList()
    : changedTiles(0, 0, kTile),
      currentTiles(0, 0, kTile),
      previousTiles(0, 0, kTile),
      pendingTiles(0, 0, kTile) {}

CPenStrokeList::~CPenStrokeList() = default;

// Returns the pen layer's stroke list and makes one if the layer has no content. Null means that
// the layer holds content of another kind or that the list could not be allocated. The layer owns
// the list.
CPenStrokeList* CPenStrokeList::Of(CMangaLayerPen& pen) {
    if (CPenStrokeList* list = Find(pen)) return list;
    if (pen.GetContent()) return nullptr;
    std::unique_ptr<CPenStrokeList> made(new (std::nothrow) CPenStrokeList);
    if (!made) return nullptr;
    // Taken before the move, which leaves made empty.
    CPenStrokeList* raw = made.get();
    pen.SetContent(std::move(made));
    return raw;
}

CPenStrokeList* CPenStrokeList::Find(const CMangaLayerPen& pen) {
    return dynamic_cast<CPenStrokeList*>(pen.GetContent());
}

// Copies the strokes, the mode and the clock but not the work image, the engine or the waiting
// tiles, so the clone has to be rendered anew.
std::unique_ptr<CPenContent> CPenStrokeList::Clone() const {
    std::unique_ptr<CPenStrokeList> copy(new (std::nothrow) CPenStrokeList);
    if (!copy) return nullptr;
    copy->strokes = strokes;
    copy->tileMode = tileMode;
    copy->clock = clock;
    return copy;
}

std::unique_ptr<CPenContent> CPenStrokeList::CloneStroke(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    std::unique_ptr<CPenStrokeList> copy(new (std::nothrow) CPenStrokeList);
    if (!copy) return nullptr;
    copy->strokes.push_back(strokes[index]);
    return copy;
}

// Refuses content of another kind and changes nothing then. The strokes are flagged because their
// dabs and tiles were measured on the other list's canvas, which may differ in size.
bool CPenStrokeList::AppendFrom(const CPenContent& other) {
    const auto* list = dynamic_cast<const CPenStrokeList*>(&other);
    if (!list) return false;
    for (const CPenStroke& s : list->strokes) {
        strokes.push_back(s);
        strokes.back().needsDabs = true;
    }
    return true;
}

void CPenStrokeList::RemoveLast() {
    if (!strokes.empty()) strokes.pop_back();
}

// Only the records go, as in RemoveLast; the pixels change with a later render.
int CPenStrokeList::RemoveSelected() {
    const size_t before = strokes.size();
    // Kept strokes are assigned to earlier places in their old order, one more reason why
    // assignment must repoint the dabs.
    strokes.erase(std::remove_if(strokes.begin(), strokes.end(),
                                 [](const CPenStroke& s) { return s.selected; }),
                  strokes.end());
    return static_cast<int>(before - strokes.size());
}

unsigned CPenStrokeList::CountSelected() const {
    unsigned n = 0;
    for (const CPenStroke& s : strokes) n += s.selected ? 1 : 0;
    return n;
}

size_t CPenStrokeList::GetMemorySize() const {
    size_t bytes = sizeof(*this);
    for (const CPenStroke& s : strokes) bytes += s.GetMemorySize();
    return bytes;
}

// Takes a copy of everything, the brush included, as the input only refers to it. The given rect
// and tiles stand for the painted stroke until the first rebuild measures its dabs.
bool CPenStrokeList::AddStroke(const CStrokeInput& input, const CBrushEngine& engineUsed,
                               const TStrokeSettings& colour, const TRect& rect,
                               const CDirtyTileGrid& tiles) {
    if (input.GetCount() == 0 || input.GetCount() > kMaxPoints || !input.GetBrush()) return false;
    CPenStroke stroke;
    stroke.needsDabs = true;
    stroke.colour = colour;
    stroke.brush = *input.GetBrush();
    stroke.brushKind = engineUsed.GetBrushKind();
    stroke.symmetry = engineUsed.GetSymmetry();
    stroke.input.points = input.points;
    stroke.input.window = input.window;
    stroke.input.windowSize = input.windowSize;
    stroke.input.smooth = input.smooth;
    stroke.input.averageXY = input.averageXY;
    stroke.input.averagePressure = input.averagePressure;
    stroke.rect = rect;
    CopyGrid(stroke.tiles, tiles);
    // Chosen once, so that every rebuild of this stroke's dabs repeats its jitter.
    stroke.seed = static_cast<uint32_t>(Rand()) << 15 ^ static_cast<uint32_t>(Rand());
    // The stored copy points at its own members; those of the local stroke end with this call.
    strokes.push_back(stroke);
    return true;
}

// Null for an index out of range. Do not keep the pointer across adding or removing strokes.
CPenStroke* CPenStrokeList::GetStroke(int index) {
    return index >= 0 && index < GetCount() ? &strokes[index] : nullptr;
}

const CPenStroke* CPenStrokeList::GetStroke(int index) const {
    return index >= 0 && index < GetCount() ? &strokes[index] : nullptr;
}

// False when the layer's content is of another kind, when no list can be made, or when AddStroke
// turns the input down.
bool AddPenStroke(CMangaLayerPen& pen, const CStrokeInput& input, const CBrushEngine& engine,
                  const TStrokeSettings& colour, const TRect& rect, const CDirtyTileGrid& tiles) {
    CPenStrokeList* list = CPenStrokeList::Of(pen);
    return list && list->AddStroke(input, engine, colour, rect, tiles);
}

// --- Dabs ---------------------------------------------------------------------------------------

int64_t CPenStrokeList::Now() const {
    // A clock set by the owner replaces the system time for budgets and measured times alike.
    return clock.now ? clock.now() : GetTimeMs();
}

// Also sets rendering, as Render otherwise reports done at once. Switching it off leaves a running
// render alone.
void CPenStrokeList::SetRedabAll(bool on) {
    rebuildAll = on;
    if (on) rendering = true;
}

// Both marks are needed: the strokes' flags make RedabStrokes rebuild them, and rebuildAll makes
// BeginRender queue their tiles.
void CPenStrokeList::MarkAllChanged() {
    for (CPenStroke& s : strokes) s.needsDabs = true;
    SetRedabAll(true);
}

// Rebuilds the dabs, their rectangles and the covered tiles from the recorded points. The engine
// must exist and work must have the layer's size, because the tile grid is laid out from it.
void CPenStrokeList::RedabStroke(CPenStroke& stroke) {
    CBrushEngine& e = *engine;
    stroke.tiles.Resize(work.width, work.height, kTile);
    stroke.rect.Clear();
    stroke.dabs.clear();
    stroke.dabRects.clear();
    // The stroke's own kind, symmetry and eraser flag, as it was drawn.
    e.SetBrushKind(stroke.brushKind);
    e.SetSymmetry(stroke.symmetry);
    e.SetEraseMode(stroke.colour.erase);
    stroke.input.SetBrush(&stroke.brush);
    // Read from the brush again, since an edit such as ScaleAll may have changed its size after
    // the recording.
    stroke.colour.baseSize = stroke.brush.GetSize();
    stroke.colour.opacity = stroke.brush.alpha;
    // Starts from the stroke's seed each time, so a moved stroke keeps its scatter instead of
    // changing with every edit.
    CRandomSequence random(stroke.seed);
    {
        CRandomScope scope(random);
        // Only there because the placing calls take a grid; the stroke's tiles come from
        // MarkDabRects below.
        CDirtyTileGrid scratch(work.width, work.height, kTile);
        const bool placed =
            PlacedWhole(stroke)
                ? e.DrawStrokeRecords(stroke.dabs, stroke.input, stroke.colour, scratch, 0)
                : e.DrawPointRecords(stroke.dabs, stroke.input, stroke.colour, scratch, 0);
        // A stroke whose placing failed is left without dabs, and RenderTile passes over it. Its
        // flag is cleared all the same, so it is not tried again until the next edit.
        if (!placed) stroke.dabs.clear();
    }
    for (TDabContext& dab : stroke.dabs) {
        dab.input = &stroke.input;
        dab.settings = &stroke.colour;
    }
    stroke.dabRects.reserve(stroke.dabs.size());
    // Keeps dabRects[i] in step with dabs[i]; RenderTile uses one index for both.
    for (const TDabContext& dab : stroke.dabs) stroke.dabRects.push_back(e.GetDabRect(dab, 0));
    MarkDabRects(stroke.dabs, stroke.tiles, stroke.rect);
    stroke.needsDabs = false;
}

// Without an engine the flags stay set, so a later call can still do the work.
void CPenStrokeList::RedabStrokes() {
    if (!engine) engine.reset(new (std::nothrow) CBrushEngine);
    if (!engine) return;
    for (CPenStroke& stroke : strokes)
        if (stroke.needsDabs) RedabStroke(stroke);
}

// Rebuilds the flagged strokes and queues the tiles to redraw. When a stroke moves from one tile
// to the next, the old tile comes from before and the new one from currentTiles, and both become
// pending. It does not start a render; Rasterize does.
void CPenStrokeList::MarkStrokeChanged(int index) {
    if (index < 0 || index >= GetCount()) return;
    // Saved first, because currentTiles is overwritten with this edit's tiles below.
    CopyGrid(previousTiles, currentTiles);
    // The tiles the stroke covered before this edit: on a first edit the previous grid does not
    // hold them, and the old pixels would stay.
    const CDirtyTileGrid before(strokes[index].tiles);
    RedabStrokes();
    CopyGrid(currentTiles, strokes[index].tiles);
    if (pendingTiles.Width() != work.width || pendingTiles.Height() != work.height)
        pendingTiles.Resize(work.width, work.height, kTile);
    pendingTiles.Merge(currentTiles);
    pendingTiles.Merge(previousTiles);
    pendingTiles.Merge(before);
}

// The union of the strokes' tiles. Flagged strokes have to be rebuilt first, or their old tiles
// are collected.
CDirtyTileGrid CPenStrokeList::CollectStrokeTiles(int w, int h) const {
    CDirtyTileGrid grid(w, h, kTile);
    for (const CPenStroke& s : strokes) grid.Merge(s.tiles);
    return grid;
}

// --- Rendering ----------------------------------------------------------------------------------

void CPenStrokeList::PrepareEngine(CBrushEngine& e) {
    // Makes work the image the engine draws into. Called once work has its size and the buffer is
    // prepared, and again before each slice in stroke mode.
    e.SetCanvasInfo(work.width, work.height, dpi, 0.0, 1.0);
    e.SetTargetLayer32(nullptr, &work, nullptr, nullptr, workBuffer.get());
}

void CPenStrokeList::Rasterize(CImageTile32& target, CImageTile32* second, int documentDpi,
                               bool tiles) {
    tileMode = tiles;
    // Holds the start time while the render runs and the time it took once it is done.
    renderClock = Now();
    dpi = documentDpi > 0 ? documentDpi : 600;
    rendering = true;
    nextStroke = 0;
    strokeProgress = 0;
    BeginRender(target, second);
}

// Fits the images and grids to the target and readies the engine. Stroke mode empties the layer;
// tile mode keeps its pixels and redraws only pending tiles, so a small edit stays cheap.
void CPenStrokeList::BeginRender(CImageTile32& target, CImageTile32* second) {
    const int w = target.width, h = target.height;
    if (work.width != w || work.height != h) {
        work.Resize(w, h);
        // Every stroke's tiles were measured on the old size.
        for (CPenStroke& s : strokes) s.needsDabs = true;
        rebuildAll = true;
    }
    bounds = TRect(0, 0, w, h);
    if (!tileMode) {
        target.Reset();
        if (second) second->Reset();
        work.Reset();
        strokeBase.Reset();
        // Every stroke is drawn again from an empty layer: no tile is left waiting.
        pendingTiles.Reset();
    }
    changedTiles.Resize(w, h, kTile);
    currentTiles.Resize(w, h, kTile, false);
    if (pendingTiles.Width() != w || pendingTiles.Height() != h) pendingTiles.Resize(w, h, kTile);
    if (!workBuffer) workBuffer.reset(new (std::nothrow) CBrushWorkBuffer);
    if (!engine) engine.reset(new (std::nothrow) CBrushEngine);
    if (!workBuffer || !engine || !workBuffer->Prepare(w, h)) {
        // Nothing can be drawn: the render ends with what the layer holds.
        rendering = false;
        return;
    }
    PrepareEngine(*engine);
    // Stroke mode does not need this step, as it rebuilds each flagged stroke when its turn comes.
    if (tileMode && rebuildAll) {
        rebuildAll = false;
        // Has to run before the tiles are collected, which are right only after the rebuild.
        RedabStrokes();
        CopyGrid(pendingTiles, CollectStrokeTiles(w, h));
        // A tile that held strokes before the edit is cleared too.
        pendingTiles.Merge(previousTiles);
        pendingTiles.Merge(currentTiles);
        // Tiles that already hold pixels are queued as well, so what removed strokes left behind
        // is cleared. Clipping to bounds keeps tiles at the right and bottom edges inside the
        // grid.
        std::vector<TRect> held;
        work.GetTileRects(held);
        for (const TRect& r : held) pendingTiles.MarkRect(TRect::Intersect(r, bounds));
        target.GetTileRects(held);
        for (const TRect& r : held) pendingTiles.MarkRect(TRect::Intersect(r, bounds));
    }
}

// Does one portion of the work. While done comes back false the caller has to call again; with no
// render running it is true at once.
void CPenStrokeList::Render(CImageTile32& target, CImageTile32* second, bool& done,
                            int64_t budgetMs) {
    done = false;
    if (!rendering) {
        done = true;
        return;
    }
    if (target.width != work.width || target.height != work.height) {
        // The layer was resized under the render: begin again on the new size.
        BeginRender(target, second);
        if (!rendering) {
            done = true;
            return;
        }
    }
    if (tileMode)
        RenderByTile(target, second, done, budgetMs);
    else
        RenderByStroke(target, second, done, budgetMs);
}

// Redraws one tile of work from nothing, the strokes in list order, so later ones lie on top. It
// may run on several threads at once for different tiles.
void CPenStrokeList::RenderTile(CBrushEngine& e, const TRect& tile) {
    e.ClearTileAt(tile);
    for (const CPenStroke& stroke : strokes) {
        if (!Meets(stroke.rect, tile) || stroke.dabs.empty()) continue;
        if (stroke.brushKind == kBrushPen) {
            // The live pen's disc and blend, so that a redrawn stroke gives the live pixels. The
            // blend covers only the dabs' part of the tile.
            TRect touched;
            for (size_t i = 0; i < stroke.dabs.size(); ++i)
                if (Meets(stroke.dabRects[i], tile)) {
                    e.PaintPenDabTile(stroke.dabs[i], tile);
                    touched.Union(TRect::Intersect(stroke.dabRects[i], tile));
                }
            e.FlushPenTile(stroke.brush, stroke.colour, stroke.colour.erase != 0, tile, &touched);
            continue;
        }
        // The dabs gather in the engine's density first and are laid down once in the stroke's
        // colour, before the next stroke begins.
        for (size_t i = 0; i < stroke.dabs.size(); ++i)
            if (Meets(stroke.dabRects[i], tile)) e.BlendDabTile(stroke.dabs[i], tile);
        // Erasers take their coverage out of what the strokes below laid.
        e.FlushDensityTile(stroke.colour.foreground, tile,
                           stroke.colour.erase ? kOpErase : kOpNormal);
    }
}

void CPenStrokeList::RenderTilesParallel(const std::vector<TRect>& batch) {
    // Every tile a job writes exists before the jobs start, so no worker allocates.
    CImageTile16* density = engine->targets.setDensity[0];
    CImageTile8* density8 = engine->targets.density8;
    for (const TRect& r : batch) {
        work.EnsureTilesInRect(r.x, r.y, r.w, r.h);
        if (density) density->EnsureTilesInRect(r.x, r.y, r.w, r.h);
        if (density8) density8->EnsureTilesInRect(r.x, r.y, r.w, r.h);
    }
    const int t = std::max(1, GetThreadCount(0));
    // No more groups than tiles, dealt in turn: 5 tiles on 4 threads make 4 groups, and the first
    // gets tiles 0 and 4.
    const int groups = std::min<int>(t, static_cast<int>(batch.size()));
    // Sized once, so the addresses put in items below stay valid.
    std::vector<TPenTileJob> jobs(groups);
    for (size_t j = 0; j < batch.size(); ++j) jobs[j % groups].tiles.push_back(batch[j]);
    std::vector<void*> items;
    for (TPenTileJob& job : jobs) {
        job.list = this;
        job.engine = engine.get();
        items.push_back(&job);
    }
    TParallelFunc run(&RenderTileGroup);
    // The jobs are locals and the caller copies the tiles next, so the work has to be finished
    // when this returns.
    run.Run(items);
}

void CPenStrokeList::CopyChanged(CImageTile32& target, CImageTile32* second,
                                 const CDirtyTileGrid& grid) {
    std::vector<TRect> rects;
    grid.GetDirtyRects(rects);
    for (const TRect& r : rects) {
        // Dirty rectangles start on tile corners, so the division gives the exact column and row.
        const int col = r.x / kPenTile, row = r.y / kPenTile;
        target.CopyTile(col, row, work);
        if (second && second->width == work.width && second->height == work.height)
            second->CopyTile(col, row, work);
    }
}

// Draws pending tiles until the budget is spent or none is left, then copies the drawn ones to the
// target. A tile leaves pendingTiles as it is taken, so the next call goes on with the rest.
void CPenStrokeList::RenderByTile(CImageTile32& target, CImageTile32* second, bool& done,
                                  int64_t budgetMs) {
    done = false;
    std::vector<TRect> rects;
    pendingTiles.GetDirtyRects(rects);
    CDirtyTileGrid local(work.width, work.height, kTile);
    const int64_t start = Now();
    if (rects.empty()) done = true;
    size_t taken = 0;
    while (!done) {
        if (IsMultiThreaded()) {
            const size_t n = std::min<size_t>(kBatch, rects.size() - taken);
            std::vector<TRect> batch(rects.begin() + taken, rects.begin() + taken + n);
            for (const TRect& r : batch) {
                local.MarkRect(r);
                pendingTiles.ClearCell(r.x / kPenTile, r.y / kPenTile);
            }
            RenderTilesParallel(batch);
            taken += n;
        } else {
            const TRect& r = rects[taken++];
            RenderTile(*engine, r);
            local.MarkRect(r);
            pendingTiles.ClearCell(r.x / kPenTile, r.y / kPenTile);
        }
        // Checked after drawing, so even a budget of 0 gets something done in each call. If it
        // runs out on the last tile, done stays false and the next call finds nothing pending and
        // finishes.
        if (Now() - start >= budgetMs) break;
        if (taken >= rects.size()) done = true;
    }
    CopyGrid(changedTiles, local);
    CopyChanged(target, second, changedTiles);
    if (done) {
        rendering = false;
        renderClock = Now() - renderClock;
    }
}

// Draws the next slice of a stroke into work and returns true when the stroke is complete.
// strokeProgress carries the position between calls, and the engine and strokeRandom go on from
// where the last slice stopped.
bool CPenStrokeList::RenderStroke(CPenStroke& stroke, CImageTile32& target, CImageTile32* second) {
    const int64_t begun = Now();
    CBrushEngine& e = *engine;
    stroke.input.SetBrush(&stroke.brush);
    stroke.colour.baseSize = stroke.brush.GetSize();
    stroke.colour.opacity = stroke.brush.alpha;
    if (strokeProgress == 0) {
        e.SetBrushKind(stroke.brushKind);
        e.SetEraseMode(stroke.colour.erase);
        e.SetSymmetry(stroke.symmetry);
    }
    const int count = stroke.input.GetCount();
    if (count == 0) return true;
    bool finished = false;
    // Point by point the held-back points are placed last, as the tool's release drains them.
    const bool whole = PlacedWhole(stroke);
    const int held = CBrushEngine::HeldBackPoints(stroke.input);
    // With 10 points and 2 held back, point by point takes 12 steps: step 3 draws the range 0 to 1
    // and step 12 the range 9 to 10.
    const int steps = whole ? count : count + held;
    const int b = std::min(steps, strokeProgress + kStrokeSlice);
    TRect drawn;
    CDirtyTileGrid grid(work.width, work.height, kTile);
    // Seeded at the first slice only, so the cuts between slices do not change the jitter.
    if (strokeProgress == 0) strokeRandom.Seed(stroke.seed);
    // The base holds the layer without the stroke in progress, as it receives a stroke only when
    // that is finished. The second image serves if given, otherwise strokeBase.
    CImageTile32* base = second;
    if (!base) {
        if (strokeBase.width != work.width || strokeBase.height != work.height)
            strokeBase.Resize(work.width, work.height);
        base = &strokeBase;
    }
    {
        CRandomScope scope(strokeRandom);
        e.SetTargetLayer32(nullptr, &work, base, nullptr, workBuffer.get());
        if (strokeProgress == 0) {
            e.lastEnd = CBrushEngine::kNewStroke;
            e.cachedSegment = CBrushEngine::kNewStroke;
        }
        if (whole) {
            e.DrawRange(stroke.input, stroke.colour, strokeProgress, b, drawn, grid);
        } else {
            // Point by point, as the brush tool drew it.
            CDirtyTileGrid range(work.width, work.height, kTile);
            for (int n = strokeProgress + 1; n <= b; ++n) {
                TRect part;
                range.Resize(work.width, work.height, kTile, true);
                if (!e.DrawRange(stroke.input, stroke.colour, n - 1 - held, n - held, part, range))
                    continue;
                drawn.Union(part);
                grid.Merge(range);
            }
        }
    }
    // Zero means both finished and ready for the next stroke; with at least one step done an
    // unfinished slice cannot end on it.
    strokeProgress = b >= steps ? 0 : b;
    finished = strokeProgress == 0;
    if (!drawn.IsEmpty()) {
        changedTiles.Merge(grid);
        std::vector<TRect> rects;
        grid.GetDirtyRects(rects);
        for (const TRect& r : rects) target.CopyTile(r.x / kPenTile, r.y / kPenTile, work);
    }
    // The finished stroke joins the base for the strokes above it, and the buffer is emptied for
    // the next one. The copy relies on stroke.tiles, hence the rebuild in RenderByStroke.
    if (finished) {
        CopyChanged(*base, nullptr, stroke.tiles);
        workBuffer->Clear(true);
    }
    stroke.renderTime = Now() - begun;
    return finished;
}

// Draws slices until the budget is spent or the strokes run out. At least one slice is drawn per
// call while strokes remain.
void CPenStrokeList::RenderByStroke(CImageTile32& target, CImageTile32* second, bool& done,
                                    int64_t budgetMs) {
    const int64_t start = Now();
    for (;;) {
        done = false;
        if (!rendering) return;
        if (nextStroke >= GetCount()) {
            rendering = false;
            renderClock = Now() - renderClock;
            done = true;
            return;
        }
        CPenStroke& stroke = strokes[nextStroke];
        // Needed although RenderStroke draws from the points: the test against bounds and the
        // final copy use the rectangle and tiles found here.
        if (stroke.needsDabs) RedabStroke(stroke);
        PrepareEngine(*engine);
        // A stroke wholly outside the canvas counts as finished without being drawn.
        const bool finished = !Meets(stroke.rect, bounds) || RenderStroke(stroke, target, second);
        if (finished) {
            ++nextStroke;
            strokeProgress = 0;
        }
        if (Now() - start >= budgetMs) return;
    }
}

}  // namespace neet
