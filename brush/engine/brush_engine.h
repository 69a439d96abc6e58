// The stroke engine: the object that turns the points of one stroke into spaced, randomised dabs,
// has the painter of the brush kind draw them into the work images and composites the work onto
// the target layer; with the records it shares with the painters (the dab, the stroke settings,
// the target block, the per-copy states and the stroke guide).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "base/geometry/symmetry.h"
#include "brush/model/stroke_input.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CBrushInfo;
class CBrushScriptParam;
class CBrushEngine;
class CBrushWorkBuffer;
class CMangaEngine;
struct CMangaSnapState;

// Target depth kinds.
enum : int32_t {
    kTargetNone = 0,
    kTarget1 = 1,
    kTarget8 = 2,
    kTarget16 = 3,
    kTarget32 = 4,
    kTarget64 = 5
};

// What the tool hands to every drawing call of a stroke; the engine only reads it.
struct TStrokeSettings {
    uint32_t foreground = 0xFF000000u;
    uint32_t background = 0xFFFFFFFFu;
    uint8_t erase = 0;
    uint8_t antiAlias = 1;
    double pressureExponent = 1.0;
    double baseSize = 1.0;
    double opacity = 1.0;

    TStrokeSettings() = default;
    // Previews: base size and opacity from the brush.
    explicit TStrokeSettings(const CBrushInfo& brush);

    // The colours and opacity per target depth.
    bool GetFore1() const;
    uint8_t GetFore8() const;
    uint16_t GetFore16() const;
    bool GetBack1() const;
    uint8_t GetBack8() const;
    uint16_t GetBack16() const;
    uint64_t GetBack64() const;
    int32_t GetOpacity8() const;
    int32_t GetOpacity16() const;
};

// One dab: placed by the pipeline, randomised, painted by the painter of the kind and kept in
// the engine's stroke records.
struct TDabContext {
    TRect rect;  // area the painter changed
    CStrokeInput* input = nullptr;
    const TStrokeSettings* settings = nullptr;
    int32_t dabIndex = 0;
    int32_t set = 0;
    int32_t copyCount = 1;
    int32_t copyIndex = 0;
    int32_t flip = 0;  // 0 none, 1 left to right, 2 top to bottom
    uint8_t draw = 1;
    double x = 0.0;
    double y = 0.0;
    double speed = 0.0;
    TPenInput pen;
    double radius = 0.0;
    double distance = 1.0;
    int32_t quality = 5;
    int32_t xSteps = 1;
    int32_t ySteps = 1;
    double previousX = 0.0;
    double previousY = 0.0;
    uint8_t first = 0;
    int32_t pointIndex = 0;
    double fraction = 0.0;
    double opacity = 1.0;
    double flow = 1.0;
    // The random block of the per-dab randomisation.
    int32_t tipIndex = 0;
    double angle = 0.0;
    double tipSize = 1.0;
    double tipWidth = 1.0;
    double tipHeight = 1.0;
    double random[4] = {0.0, 0.0, 0.0, 0.0};

    TDabContext() = default;
    TDabContext(CStrokeInput* strokeInput, const TStrokeSettings* strokeSettings)
        : input(strokeInput), settings(strokeSettings) {}
};

// The engine's target block: the document, the target layer's image and stroke backup per depth
// (only the target depth is set), the selection mask and the twenty work images of the work
// buffer in its order. None is owned.
struct TBrushTargets {
    CMangaEngine* document = nullptr;
    CImageTile<CImage64, 128>* layer64 = nullptr;
    CImageTile<CImage32, 128>* layer32 = nullptr;
    CImageTile<CImage16, 128>* layer16 = nullptr;
    CImageTile<CImage8, 128>* layer8 = nullptr;
    CImageTile<CImage1, 128>* layer1 = nullptr;
    CImageTile<CImage64, 128>* backup64 = nullptr;
    CImageTile<CImage32, 128>* backup32 = nullptr;
    CImageTile<CImage16, 128>* backup16 = nullptr;
    CImageTile<CImage8, 128>* backup8 = nullptr;
    CImageTile<CImage1, 128>* backup1 = nullptr;
    CImageTile<CImage8, 128>* selection = nullptr;
    // Work images.
    CImageTile<CImage8, 128>* density8 = nullptr;   // D8
    CImageTile<CImage32, 128>* colour32 = nullptr;  // C32
    CImageTile<CImage8, 128>* edge1 = nullptr;      // E1
    CImageTile<CImage8, 128>* edge2 = nullptr;      // E2
    CImageTile<CImage64, 128>* stroke64 = nullptr;  // S, in the active layer's coordinates
    CImageTile<CImage32, 128>* stroke32 = nullptr;
    CImageTile<CImage8, 128>* stroke8 = nullptr;
    CImageTile<CImage64, 128>* liquify64 = nullptr;
    CImageTile<CImage16, 128>* setDensity[3] = {nullptr, nullptr, nullptr};  // SD0..SD2
    CImageTile<CImage64, 128>* setColour[3] = {nullptr, nullptr, nullptr};   // SC0..SC2
    CImageTile<CImage64, 128>* blur64 = nullptr;                             // B
    CImageTile<CImage1, 128>* merge1 = nullptr;                              // M per depth
    CImageTile<CImage8, 128>* merge8 = nullptr;
    CImageTile<CImage16, 128>* merge16 = nullptr;
    CImageTile<CImage32, 128>* merge32 = nullptr;
    CImageTile<CImage64, 128>* merge64 = nullptr;

    TBrushTargets() = default;
    void Clear() { *this = TBrushTargets(); }
};

// Per symmetry copy: the state of the roller and unified painters.
struct TCopyStrokeState {
    int32_t state = 0;
    std::vector<TPoint2> points;  // the last centre points, oldest first
    double position = 0.0;        // running position along the tip strip
};

// Per symmetry copy: the colour a water-colour stroke carries.
struct TWaterColorState {
    double alpha = 1.0;
    double channels[3] = {0.0, 0.0, 0.0};  // red, green, blue (8/16-bit: the value in [0])
    uint32_t colour32 = 0;                 // the fresh colour per target depth
    uint64_t colour64 = 0;
    uint16_t value16 = 0;
    uint8_t value8 = 0;

    // Seeds the state at stroke start from the layer's mean pixel under the first point and the
    // brush colour (ARGB): the pick-up moves the colour toward the sample by mix, weighted by the
    // sample's alpha on colour layers.
    void Init32(uint32_t sampled, uint32_t brush, double mix, double startAlpha);
    void Init64(uint64_t sampled, uint32_t brush, double mix, double startAlpha);
    void Init16(uint16_t sampled, uint32_t brush, double mix, double startAlpha);
    void Init8(uint8_t sampled, uint32_t brush, double mix, double startAlpha);
};

// The guide polyline of the snapping ruler that a stroke follows, and the point reached on it.
class CStrokeGuide {
public:
    std::vector<TPoint2> points;  // target coordinates
    int32_t index = -1;

    void Clear() {
        points.clear();
        index = -1;
    }
};

// One running copy of a brush script and the drawing state the script functions work on. The
// script host fills them in; the engine constructs, resizes and closes them.
struct CScriptInstance {
    bool loaded = false;
    bool largeUpdate = false;
    TRect dirtyRect;
    CDirtyTileGrid dirtyGrid;
};

struct TScriptDrawState {
    int32_t drawMode = 1;   // 0 colour into the colour image, 1 coverage into the density image
    double interval = 0.0;  // the script's own dab spacing in pixels; 0 leaves it to the brush
};

// A painter draws one dab for the engine's kind and target depth.
using TPainter = void (*)(CBrushEngine& engine, TDabContext& dab, bool& drew);

class CBrushEngine {
public:
    static constexpr int32_t kNoKind = 21;
    static constexpr int32_t kNewStroke = 999999;

    int32_t textureOffsetX[3] = {0, 0, 0};
    int32_t textureOffsetY[3] = {0, 0, 0};
    int32_t kind = kNoKind;
    int32_t targetDepth = kTargetNone;
    CMangaSnapState* snapState = nullptr;
    CStrokeGuide guide;
    int32_t canvasWidth = 100;
    int32_t canvasHeight = 100;
    int32_t canvasDpi = 600;
    double canvasAngle = 0.0;
    double canvasZoom = 1.0;
    TSymmetry symmetry;
    uint8_t drawOnce = 0;
    double softRadiusFactor = 1.5;
    uint8_t protectAlpha = 0;
    uint8_t erase = 0;
    std::vector<TDabContext> strokeRecords[3];
    // The dabs a drawing call places, kept from call to call so that their room is reused.
    std::vector<TDabContext> placedDabs;
    std::vector<int32_t> dabCounters[3];
    uint64_t startTime = 0;
    double strokeRandom = 0.0;
    uint8_t rotateAlongAllowed = 1;
    int32_t originX = 0;
    int32_t originY = 0;
    TBrushTargets targets;
    CImage32* pattern32 = nullptr;
    CImage8* pattern8 = nullptr;
    CImage1* pattern1 = nullptr;
    TRect strokeRect;
    CDirtyTileGrid strokeGrid;
    CDirtyTileGrid layerCopyGrid;
    CDirtyTileGrid setCopyGrids[3];
    std::vector<TCopyStrokeState> copyStates[3];
    std::vector<TWaterColorState> waterColorStates;
    std::vector<CScriptInstance> scripts;
    int64_t currentCopy = 0;
    uint8_t firstDabPending[3] = {1, 1, 1};
    uint8_t movedAway[3] = {0, 0, 0};
    double firstPointX[3] = {0.0, 0.0, 0.0};
    double firstPointY[3] = {0.0, 0.0, 0.0};
    double lastDabX[3] = {0.0, 0.0, 0.0};
    double lastDabY[3] = {0.0, 0.0, 0.0};
    double lastRadius[3] = {0.0, 0.0, 0.0};
    int32_t lastEnd = kNewStroke;
    int32_t cachedSegment = kNewStroke;
    double cachedSegmentLength = 0.0;
    uint64_t dabColour[3] = {0, 0, 0};
    double setRandom[3] = {0.0, 0.0, 0.0};
    TScriptDrawState scriptState;

    CBrushEngine();
    ~CBrushEngine();
    CBrushEngine(const CBrushEngine&) = delete;
    CBrushEngine& operator=(const CBrushEngine&) = delete;

    // --- Set-up by the tool ---------------------------------------------------------------------
    void SetCanvasInfo(int32_t width, int32_t height, int32_t dpi, double angle, double zoom);
    void SetSymmetry(const TSymmetry& s) { symmetry = s; }
    bool HasNoSymmetry() const;
    TSymmetry GetSymmetry() const { return symmetry; }
    int32_t GetCopyCount() const;
    void SetOrigin(int32_t x, int32_t y);
    void SetProtectAlpha(uint8_t b) { protectAlpha = b; }
    void SetEraseMode(uint8_t b) { erase = b; }
    void SetPatternImages(CImage32* image32, CImage8* image8, CImage1* image1);
    void SetSnapState(CMangaSnapState* state) { snapState = state; }
    CMangaSnapState* GetSnapState() const { return snapState; }
    void SetBrushKind(int32_t k) { kind = k; }
    int32_t GetBrushKind() const { return kind; }
    void SetTargetLayer64(CMangaEngine* document, CImageTile<CImage64, 128>* layer,
                          CImageTile<CImage64, 128>* backup, CImageTile<CImage8, 128>* selection,
                          CBrushWorkBuffer* work);
    void SetTargetLayer32(CMangaEngine* document, CImageTile<CImage32, 128>* layer,
                          CImageTile<CImage32, 128>* backup, CImageTile<CImage8, 128>* selection,
                          CBrushWorkBuffer* work);
    void SetTargetLayer16(CMangaEngine* document, CImageTile<CImage16, 128>* layer,
                          CImageTile<CImage16, 128>* backup, CImageTile<CImage8, 128>* selection,
                          CBrushWorkBuffer* work);
    void SetTargetLayer8(CMangaEngine* document, CImageTile<CImage8, 128>* layer,
                         CImageTile<CImage8, 128>* backup, CImageTile<CImage8, 128>* selection,
                         CBrushWorkBuffer* work);
    void SetTargetLayer1(CMangaEngine* document, CImageTile<CImage1, 128>* layer,
                         CImageTile<CImage1, 128>* backup, CImageTile<CImage8, 128>* selection,
                         CBrushWorkBuffer* work);
    void SetupWorkImage(int32_t depth, CBrushWorkBuffer* work);
    void SetReloadScripts(uint8_t b);
    void ResetDirtyGrids();
    void StartTimer();

    const TRect& GetStrokeRect() const { return strokeRect; }
    const CDirtyTileGrid& GetDirtyGrid() const { return strokeGrid; }
    uint64_t GetStartTime() const { return startTime; }
    double GetStrokeRandom() const { return strokeRandom; }
    int64_t GetScriptIndex() const { return currentCopy; }
    TCopyStrokeState* GetCopyState(int set, int copy);
    TWaterColorState* GetWaterColorState(int copy);
    int32_t GetCanvasWidth() const { return canvasWidth; }
    int32_t GetCanvasHeight() const { return canvasHeight; }
    int32_t GetCanvasDpi() const { return canvasDpi; }
    double GetCanvasAngle() const { return canvasAngle; }
    double GetCanvasZoom() const { return canvasZoom; }
    bool IsSmudgeKind() const;
    void CloseScripts();
    // Size of the target image of the target depth; 1 without a target.
    int GetTargetWidth() const;
    int GetTargetHeight() const;

    // --- Pipeline --------------------------------------------------------------------------------
    bool DrawSegment(CStrokeInput& input, const TStrokeSettings& settings, int previousCount,
                     TRect& outRect, CDirtyTileGrid& grid);
    bool DrawRange(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                   TRect& outRect, CDirtyTileGrid& grid);
    bool DrawWholeStroke(CStrokeInput& input, const TStrokeSettings& settings, TRect& outRect,
                         CDirtyTileGrid& grid);
    bool DrawRangeOnce(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                       TRect& outRect, CDirtyTileGrid& grid);
    bool DrawStrokeRecords(std::vector<TDabContext>& out, CStrokeInput& input,
                           const TStrokeSettings& settings, CDirtyTileGrid& grid, int set);
    bool PrepareSegment(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                        CDirtyTileGrid& grid);
    bool PlaceDabs(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                   std::vector<TDabContext>& out, int set);
    bool InterpolateDab(TDabContext& dab, int index, double fraction, double& segmentLength,
                        double& relativeDistance, int set);
    double GetDabStep(const CBrushInfo& brush, double radius, double segmentLength,
                      double baseInterval, bool scatter) const;
    bool PaintDabs(std::vector<TDabContext>& dabs, CDirtyTileGrid& grid);
    bool PaintDab(TPainter painter, TDabContext& dab, CDirtyTileGrid& grid);
    void ApplySymmetry(int copy, double& x, double& y) const;
    void InitCopyStates(CStrokeInput& input, const TStrokeSettings& settings);

    // --- Stroke start ----------------------------------------------------------------------------
    void StartStroke(CStrokeInput& input, const TStrokeSettings& settings,
                     const CDirtyTileGrid& referenceGrid, const TStrokePoint& firstPoint);
    void InitWaterColorState(int copy, CStrokeInput& input, const TStrokeSettings& settings,
                             double x, double y);

    // --- Compositing -----------------------------------------------------------------------------
    bool Composite(const CBrushInfo& brush, const TStrokeSettings& settings, TRect& outRect,
                   CDirtyTileGrid& grid);
    void Composite64(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect);
    void Composite32(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect);
    void Composite16(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect);
    void Composite8(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect);
    void Composite1(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect);
    void CompositeCore(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect,
                       int32_t depth);
    void EraseThroughLayers(const CBrushInfo& brush, const TRect& documentRect,
                            const CImageTile<CImage16, 128>& density);
    void CompositeLiquify(const CBrushInfo& brush, const TRect& rect);
    void TakeLayerTiles64(const TRect& documentRect);
    void TakeLayerTiles32(const TRect& documentRect);
    void TakeLayerTiles16(const TRect& documentRect);
    void TakeLayerTiles8(const TRect& documentRect);
    void TakeLayerTilesForSet(int set, const TRect& documentRect);
    void TakeLayerTilesBlurred(int set, const TRect& documentRect, double radius);

    // --- Stroke records, guide and painter helpers -----------------------------------------------
    const std::vector<TDabContext>& GetStrokeRecords(int set) const;
    double GetStrokeLength(int set) const;
    double GetStrokeLengthFrom(int set) const;
    int FindNearestDab(int set, const TPoint2& point) const;
    void BuildLine(const CMangaSnapState* state, double x, double y, int32_t originX,
                   int32_t originY);
    void BuildPoints(std::vector<TStrokePoint>& out, const CMangaSnapState* state,
                     const TStrokePoint& current, const TStrokePoint& previous);
    bool StepGuide(TPoint2& out, double x, double y, bool closed);
    bool GuideNeedsClosing(const CMangaSnapState* state) const;
    void MarkScriptPixel(int x, int y);
    void MarkScriptDirty(const TRect& rect);
    // The water-colour pick-up of one target pixel, 0 outside the layer; on 32 and 64 bits with
    // the paint this stroke has laid (the set-0 colour image) over it.
    uint8_t PickWaterColor8(int x, int y) const;
    uint16_t PickWaterColor16(int x, int y) const;
    uint32_t PickWaterColor32(int x, int y) const;
    uint64_t PickWaterColor64(int x, int y) const;

    // --- Time-sliced painting --------------------------------------------------------------------
    bool PaintDabSlice(std::vector<TDabContext>& dabs, CStrokeInput& input,
                       const TStrokeSettings& settings, TRect& changed, CDirtyTileGrid& grid,
                       int& cursor, int64_t budgetMs);
};

// Strokes of the script kind begun in this process (one per stroke, not per symmetry copy).
uint32_t GetScriptStrokeCount();

// Painter of a kind; any kind outside 0..20 gets the pen painter.
TPainter GetPainterForKind(int32_t kind);
// Unions the dab's square (centre +- radius + 2) into its rectangle.
void DabRectGrow(TDabContext& dab);
void MarkDabDirty(const TRect& rect, CDirtyTileGrid& grid);
// Whether a call's area is composited (and redrawn) rectangle by rectangle: with the brush-dirty
// switch on, for symmetric strokes, or for a bounding area of 16384 pixels or more that the dirty
// rectangles cover at most half of.
bool UseDirtyRectList(const CDirtyTileGrid& grid, bool singleCopy);
// Resets the grid and the rectangle, then marks every dab's square (its whole-pixel centre grown
// by the whole radius + 2) in both.
void MarkDabRects(const std::vector<TDabContext>& dabs, CDirtyTileGrid& grid, TRect& rect);
// The union of the whole-pixel points moved by (dx, dy), grown by 2; null for no points. Points
// that are not finite are skipped.
void RectFromPoints(TRect& out, const std::vector<TPoint2>& points, int dx, int dy);
void RectFromPolylines(TRect& out, const std::vector<std::vector<TPoint2>>& lines, int dx, int dy);

// Particle size 2r x percent / 100, lowered by up to random percent (one Random01 drawn only when
// random > 0).
double ScaleRandom(double r, int percent, int random);
// Particles one placed dab emits for a per-step count: the distance to the previous dab in dab
// diameters times the count; 0 for a zero or broken radius.
double GetScatterCount(const TDabContext& dab, double count);
// Per-step particle count of an option: option n / 100 x 121.
double GetScatterDensity(const CBrushScriptParam& options, int n);
// Shifts the hue of an ARGB colour by up to +-percent / 2 of a turn (one Random01); alpha,
// saturation and value stay. Nothing happens (and nothing is drawn) for percent <= 0.
void JitterHue(uint32_t& colour, int percent);
// ARGB colour widened to a 64-bit pixel.
uint64_t ToPixel64(uint32_t colour);

}  // namespace neet
