// The strokes of a pen layer: each recorded stroke with its brush, colour, symmetry and points,
// their dabs rebuilt from the points after an edit, the progressive tile-by-tile (or
// stroke-by-stroke) render into the layer, and the selection, hit tests and geometry edits the
// pen gestures, layer commands and transforms call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/symmetry.h"
#include "base/numeric/random.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/stroke_input.h"
#include "engine/document/work_buffer.h"
#include "engine/pen/layer_pen.h"

namespace neet {

class CMangaLayer;

// One recorded stroke. Its dab records point at its own input and colour, so copies re-point
// them.
class CPenStroke {
public:
    bool needsDabs = false;
    bool selected = false;
    TStrokeSettings colour;
    CBrushInfo brush;
    int32_t brushKind = 0;
    TSymmetry symmetry;
    CStrokeInput input;
    std::vector<TDabContext> dabs;
    // The square each dab may touch, measured when the dabs were rebuilt.
    std::vector<TRect> dabRects;
    TRect rect;
    CDirtyTileGrid tiles;
    int64_t renderTime = 0;
    uint32_t seed = 1;

    CPenStroke();
    CPenStroke(const CPenStroke& other);
    CPenStroke& operator=(const CPenStroke& other);
    void Assign(const CPenStroke& other);
    // Bytes of points and dab records.
    size_t GetMemorySize() const;

private:
    void Repoint();
};

// Where a stroke list renders and how long a render may take.
struct TPenRenderClock {
    int64_t (*now)() = nullptr;  // null: the process clock
};

class CPenStrokeList : public CPenContent {
public:
    // The most points a stroke may hold (from a file or a drawing).
    static constexpr int kMaxPoints = 1 << 20;
    static constexpr int kTile = 128;
    static constexpr int kBatch = 64;
    static constexpr int kStrokeSlice = 50;

    CPenStrokeList();
    ~CPenStrokeList() override;

    // The list of the layer's pen record, made when it has none yet.
    static CPenStrokeList* Of(CMangaLayerPen& pen);
    static CPenStrokeList* Find(const CMangaLayerPen& pen);

    // --- CPenContent --------------------------------------------------------------------------
    std::unique_ptr<CPenContent> Clone() const override;
    std::unique_ptr<CPenContent> CloneStroke(int index) const override;
    bool AppendFrom(const CPenContent& other) override;
    void RemoveLast() override;
    int RemoveSelected() override;
    int GetCount() const override { return static_cast<int>(strokes.size()); }
    unsigned CountSelected() const override;
    size_t GetMemorySize() const override;
    void Rasterize(CImageTile32& target, CImageTile32* second, int dpi, bool tileMode) override;
    void Render(CImageTile32& target, CImageTile32* second, bool& done, int64_t budgetMs) override;
    bool IsRendering() const override { return rendering; }
    void MarkAllChanged() override;
    CDirtyTileGrid& ChangedTiles() override { return changedTiles; }
    void MoveStrokes(const std::vector<int>& indices, double dx, double dy) override;
    void MoveAll(double dx, double dy) override;
    void ScaleAll(double sx, double sy, bool scaleBrush) override;
    void FlipRotate(int kind, int w, int h) override;
    void TransformByQuad(const TRect& source, const TPoint2 corners[4], bool all) override;
    void TransformByPlacement(const TPenPlacement& placement, bool all) override;

    // --- Recording ------------------------------------------------------------------------------
    // Appends a stroke drawn with the input's brush by the engine (its kind and symmetry), in the
    // colour, with the rect and tiles it covered; its dabs are rebuilt at the next render. False
    // without points, with more than kMaxPoints, or without memory.
    bool AddStroke(const CStrokeInput& input, const CBrushEngine& engine,
                   const TStrokeSettings& colour, const TRect& rect, const CDirtyTileGrid& tiles);
    CPenStroke* GetStroke(int index);
    const CPenStroke* GetStroke(int index) const;
    const std::vector<CPenStroke>& GetStrokes() const { return strokes; }

    // --- Rendering ----------------------------------------------------------------------------
    void SetRedabAll(bool on);
    void SetClock(int64_t (*now)()) { clock.now = now; }
    void RedabStrokes();
    void MarkStrokeChanged(int index);
    CDirtyTileGrid CollectStrokeTiles(int w, int h) const;
    const CDirtyTileGrid& PendingTiles() const { return pendingTiles; }

    // --- Selection and hit tests ----------------------------------------------------------------
    void ClearSelection();
    void SelectInRect(int x, int y, int w, int h, int mode);
    std::vector<int> GetSelectedIndices() const;
    TRect GetSelectionBounds() const;
    TRect GetSelectedStrokeRect() const;
    bool HitSelection(double x, double y) const;
    int HitHandle(double x, double y, double zoom) const;
    int HitStroke(double x, double y, double zoom) const;
    int NearestStroke(int x, int y) const;

    // --- Geometry edits -----------------------------------------------------------------------
    void MoveStroke(int index, double dx, double dy);
    void MoveSelected(double dx, double dy);
    void StretchSelected(const std::vector<CPenStroke>& start, const TRect& bounds, int handle,
                         double x, double y);

private:
    int64_t Now() const;
    void BeginRender(CImageTile32& target, CImageTile32* second);
    void RenderByTile(CImageTile32& target, CImageTile32* second, bool& done, int64_t budgetMs);
    void RenderByStroke(CImageTile32& target, CImageTile32* second, bool& done, int64_t budgetMs);
    bool RenderStroke(CPenStroke& stroke, CImageTile32& target, CImageTile32* second);
    void RenderTilesParallel(const std::vector<TRect>& tiles);
    void CopyChanged(CImageTile32& target, CImageTile32* second, const CDirtyTileGrid& grid);
    void PrepareEngine(CBrushEngine& e);
    void RedabStroke(CPenStroke& stroke);

public:
    // Paints the strokes meeting the tile into the work image with the engine (one per worker).
    void RenderTile(CBrushEngine& e, const TRect& tile);

private:
    std::vector<CPenStroke> strokes;
    TPenRenderClock clock;
    int64_t renderClock = 0;
    CImageTile32 work;
    TRect bounds;
    int dpi = 600;
    bool rebuildAll = true;
    bool tileMode = true;
    std::unique_ptr<CBrushEngine> engine;
    std::unique_ptr<CBrushWorkBuffer> workBuffer;
    CDirtyTileGrid changedTiles;
    CDirtyTileGrid currentTiles;
    CDirtyTileGrid previousTiles;
    CDirtyTileGrid pendingTiles;
    bool rendering = false;
    int nextStroke = 0;
    int strokeProgress = 0;
    // The jitter of the stroke being drawn stroke by stroke, carried across its slices.
    CRandomSequence strokeRandom;
    // The layer before the stroke being drawn, when the owner hands no second image.
    CImageTile32 strokeBase;
};

// The brush tool's end of a stroke on a pen layer: the stroke recorded in the layer's list
// (made when it has none). False when it could not be kept.
bool AddPenStroke(CMangaLayerPen& pen, const CStrokeInput& input, const CBrushEngine& engine,
                  const TStrokeSettings& colour, const TRect& rect, const CDirtyTileGrid& tiles);

}  // namespace neet
