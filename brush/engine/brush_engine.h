// The stroke engine: the object that turns the points of one stroke into spaced, randomised dabs,
// has the painter of the brush kind draw them into the work images and composites the work onto
// the target layer; with the records it shares with the painters (the dab, the stroke settings,
// the target block, the per-copy states and the stroke guide).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "base/geometry/symmetry.h"
#include "base/geometry/vector_path.h"
#include "brush/model/stroke_input.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

struct lua_State;

namespace neet {

enum TScriptStatus : int32_t;

class CBrushInfo;
class CBrushScriptParam;
class CRoundDabBatch;
class CBrushEngine;
struct TTipStamp;
class CBrushWorkBuffer;
class CMangaEngine;
struct CMangaSnapState;
struct TScriptContext;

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
    // Cuts a prepared tip stamp by the selection (nothing without one); dab_stamp.cpp.
    void MaskStamp(TTipStamp& stamp) const;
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

// One running copy of a brush script (one per symmetry copy of the stroke). The Lua state and
// its context (engine, copy, memory and time limits; brush/script/script_context.h) are owned
// and closed by the script host (CloseScripts, the engine's destructor); an instance is moved,
// never copied.
struct CScriptInstance {
    lua_State* lua = nullptr;
    TScriptContext* context = nullptr;
    bool loaded = false;
    TRect dirtyRect;
    CDirtyTileGrid dirtyGrid;
    bool largeUpdate = false;
    std::vector<std::string> log;  // bs_debug_log lines; only the first copy's are kept

    CScriptInstance() = default;
    CScriptInstance(const CScriptInstance&) = delete;
    CScriptInstance& operator=(const CScriptInstance&) = delete;
    CScriptInstance(CScriptInstance&& other) noexcept;
    CScriptInstance& operator=(CScriptInstance&& other) noexcept;
    ~CScriptInstance();
    // Closes the Lua state and frees its context; the instance is then not loaded.
    void Close();
};

// The drawing state the bs_ functions read and draw through; one per engine, shared by its
// copies. Draw mode, guide and interval belong to the engine (not to the process) so that a
// preview on another thread cannot change a running stroke.
struct TScriptDrawState {
    double direction[2] = {0.0, 0.0};  // unit stroke direction at the dab
    double normal[2] = {0.0, 0.0};     // the direction turned by +90 degrees
    std::vector<TPoint2> polygon;      // bs_polygon points
    CVectorPath bezier;                // built by the bs_bezier_ functions
    uint32_t foreground = 0xFF000000u;
    uint32_t background = 0xFFFFFFFFu;
    double width = 1.0;
    double widthMax = 1.0;
    double widthMin = 0.5;
    double opacity = 1.0;
    bool antialias = true;
    int32_t values[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    double baseX = -1.0;  // (-1, -1): no base point
    double baseY = -1.0;
    // Scratch images of the layer's size (and an 8-bit one of the document's size) in which a
    // shape is rasterised when the selection or the erase mode must be applied afterwards.
    std::unique_ptr<CImageTile<CImage64, 128>> scratch64;
    std::unique_ptr<CImageTile<CImage32, 128>> scratch32;
    std::unique_ptr<CImageTile<CImage8, 128>> scratch8;
    std::unique_ptr<CImageTile<CImage1, 128>> scratch1;
    std::unique_ptr<CImageTile<CImage8, 128>> scratchDocument8;
    std::string errorText;  // message of the last failed load or main call
    int32_t drawMode = 0;   // 0 colour image, 1 density image, 2 the layer itself
    int32_t guide = 0;
    double interval = 0.0;  // the script's own dab spacing in pixels; 0 leaves it to the brush
    bool preview = false;   // set while a brush preview renders
    // Where every copy's own random generator starts at each load (bs_srand moves it on); the
    // brush tool sets it per stroke, a preview from its seed.
    uint32_t randomSeed = 1;
    // A copy failed or hit a limit, or the stroke's script time ran out: no copy runs until the
    // next stroke loads them afresh.
    bool stopped = false;
    int64_t strokeMs = 0;  // script-clock time of this stroke's loads and calls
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
    // The round dabs of one PaintDabs call, painted tile by tile on the thread pool; kept from
    // call to call so that their room is reused. Null when it could not be had: dabs are then
    // painted one by one.
    std::unique_ptr<CRoundDabBatch> dabBatch;
    // A call's dabs are gathered into the batch from this many pixels of dab squares on (0: any
    // call), when the kind allows it and more than one thread may run. The composite of such a
    // call has about twice the pixels, enough for two threads, and its jobs paint the gathered
    // dabs too: one airbrush dab of radius 50 (drawn at 75) already pays for the round.
    int64_t gatherPixels = kGatherPixels;
    static constexpr int64_t kGatherPixels = 16384;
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
    // The finger kind's copy of the pixels a dab picks up, kept so dabs allocate nothing.
    std::vector<uint64_t> smudgeSource;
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
    // The unified painter's centre-mode water-colour reservoir of each set: colour and amount.
    uint64_t wcReservoir[3] = {0, 0, 0};
    double wcReservoirAmount[3] = {0.0, 0.0, 0.0};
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
    void SetupWorkImage(int32_t depth, CBrushWorkBuffer* work, CMangaEngine* document,
                        CImageTile<CImage8, 128>* selection);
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

    // --- Brush scripts (brush/script/script_host.cpp) -------------------------------------------
    // (Re)creates the current copy's Lua state and runs the brush's script file; the first copy
    // also resets the drawing state and closes every other copy's state.
    void LoadScript(CStrokeInput& input);
    // Test run: loads, calls main(0, 0, 1) and closes every state; the error text stays.
    bool RunScriptMain(CStrokeInput& input);
    // Queries: each loads the script afresh, asks the first copy and closes every state. False
    // (outputs untouched) when the script does not load or the function is missing or fails.
    bool ReadUseBase(CStrokeInput& input, bool& useBase);
    bool ReadDefaultName(CStrokeInput& input, std::wstring& name);
    bool ReadDefaultSize(CStrokeInput& input, double& size, double& minRatio);
    bool ReadParam(CStrokeInput& input, int n, std::wstring& name, int32_t& minimum,
                   int32_t& maximum, int32_t& defaultValue);
    // Calls every copy's last(x, y, pressure) and composites what they drew; false when a
    // loaded copy has no last function or no copy is loaded.
    bool ScriptLast(CStrokeInput& input, const TStrokeSettings& settings, double x, double y,
                    double pressure);
    // Script time the stroke has left for its next load or call, on the script clock.
    int64_t ScriptTimeLeft() const;
    // After a load or call of a copy: charges its time to the stroke. A failure, a limit or the
    // end of the stroke's script time switches every copy off for the rest of the stroke, keeps
    // the message as the error text and says so once in the first copy's log. False when the
    // copies are off.
    bool ChargeScriptRun(const CScriptInstance& instance, TScriptStatus status,
                         const std::string& message);
    CScriptInstance* GetScript(int index);
    int GetScriptCount() const { return static_cast<int>(scripts.size()); }
    bool IsFirstScript() const { return currentCopy == 0; }
    int32_t GetOriginX() const { return originX; }
    int32_t GetOriginY() const { return originY; }

    // --- Pipeline --------------------------------------------------------------------------------
    // The newest points DrawSegment leaves for a later call: a curved segment needs the points
    // after it.
    static int HeldBackPoints(const CStrokeInput& input) { return input.smooth == 1 ? 3 : 2; }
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
    // The records of the set's dabs as the brush tool places them while the stroke is drawn:
    // each point its own range, the newest points held back for the curve and placed at the end,
    // symmetric copies with each range (DrawStrokeRecords places the whole stroke in one run,
    // which spaces the dabs otherwise). The records move into out; the engine keeps none.
    bool DrawPointRecords(std::vector<TDabContext>& out, CStrokeInput& input,
                          const TStrokeSettings& settings, CDirtyTileGrid& grid, int set);
    bool PrepareSegment(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                        CDirtyTileGrid& grid);
    bool PlaceDabs(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                   std::vector<TDabContext>& out, int set);
    bool InterpolateDab(TDabContext& dab, int index, double fraction, double& segmentLength,
                        double& relativeDistance, int set);
    double GetDabStep(const CBrushInfo& brush, double radius, double segmentLength,
                      double baseInterval, bool scatter) const;
    // keepGathered: gathered dabs stay in the batch (painted by the next Composite, or first
    // thing by the next call), so the composite's jobs can paint them band by band.
    bool PaintDabs(std::vector<TDabContext>& dabs, CDirtyTileGrid& grid, bool keepGathered = false);
    // Whether PaintDabs gathers these dabs into the batch: a kind whose painter only lays
    // coverage into work images through the round-dab driver and reads nothing another dab of
    // the call writes, enough pixels, and more than one thread.
    bool GathersDabs(const std::vector<TDabContext>& dabs) const;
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
    void CompositeRect(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& area,
                       int32_t depth);
    // 64- and 32-bit targets, which composite the same kinds but for the 32-bit clone and pattern.
    template <int Bits>
    void CompositeColour(const CBrushInfo& brush, const TStrokeSettings& settings,
                         const TRect& rect, const TRect& doc);
    void Composite16(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect,
                     const TRect& doc);
    void Composite8(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect,
                    const TRect& doc);
    void Composite1(const CBrushInfo& brush, const TStrokeSettings& settings, const TRect& rect,
                    const TRect& doc);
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
    // A prepared tip stamp onto the target of the engine's depth: plain, mixing with the colour
    // under it, or in the water-colour state's colour (dab_stamp.cpp).
    void CompositeTipStamp(const TDabContext& dab, const TTipStamp& stamp, int colourJitter,
                           int hueJitter);
    void CompositeTipStampMix(const TDabContext& dab, const TTipStamp& stamp);
    void CompositeTipStampWc(const TDabContext& dab, const TTipStamp& stamp,
                             const TWaterColorState& state);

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

    // --- Script drawing primitives (brush/script/script_draw.cpp) --------------------------------
    // Positions are layer pixels; colours opaque 0xAARRGGBB with an alpha 0..255. Each draws into
    // the images the script draw mode and the target depth select and marks its area in the
    // current script instance, also when nothing could be drawn.
    void ScriptDrawDab(double x, double y, double r, uint32_t colour, int alpha);
    void ScriptSetPixel(int x, int y, int r, int g, int b, int a);
    void ScriptFillRect(int x, int y, int w, int h, uint32_t colour, int alpha);
    void ScriptFillPolygon(const std::vector<TPoint2>& points, uint32_t colour, int alpha);
    void ScriptFillPolygons(const std::vector<std::vector<TPoint2>>& lines, uint32_t colour,
                            int alpha);
    // Readers of the target layer (and of the layer n places from the current one), 0xAARRGGBB.
    uint32_t ScriptGetPixel(int x, int y) const;
    int ScriptGetAlpha(int x, int y) const;
    uint32_t ScriptGetLayerPixel(int x, int y, int n) const;
    uint32_t ScriptCircleAverage(double x, double y, double r) const;
    // The same average as fractions 0..1; all 0 without a target.
    void ScriptCircleAverageF(double x, double y, double r, double& red, double& green,
                              double& blue, double& alpha) const;
    // The first copy puts the layer back to its backup and clears the work images; every copy
    // forgets its own dirty area.
    void ScriptReset();

    // --- Pen-layer redraw: a stroke's dabs repainted one tile at a time (pen_redraw.cpp) ---------
    // Document square a dab of the set may touch: ceil(2r) around its whole-pixel centre, grown
    // by 2; a scattered unified set measures its tip stamp instead. Null for a dab without finite
    // numbers.
    TRect GetDabRect(const TDabContext& dab, int set = 0) const;
    // Adds the dab (keeping the larger coverage) to the set-0 16-bit density tile under the
    // tile rectangle's corner (document coordinates).
    void BlendDabTile(const TDabContext& dab, const TRect& tile);
    // Paints that density tile, if it holds anything, onto the 32-bit layer tile in the colour
    // (0xAARRGGBB) with the paint operation (normal, or erase for eraser strokes) and clears it.
    void FlushDensityTile(uint32_t colour, const TRect& tile, int32_t op = 28);
    // FlushDensityTile in the foreground of the dab's stroke settings (black without them).
    void TouchWorkTile(const TDabContext& dab, const TRect& tile);
    // The live pen's disc of a dab (8-bit coverage at the dab's flow, kept at the larger) in the
    // 8-bit density tile under the tile rectangle's corner, with the pixels the live stroke lays.
    void PaintPenDabTile(const TDabContext& dab, const TRect& tile);
    // Blends that density tile onto the 32-bit layer tile as the live pen composites its stroke
    // (its colour in the brush's blend, or erased for an eraser, at the stroke's opacity) and
    // clears it. Reads no per-stroke state of the engine, so tiles may flush side by side.
    // A within rectangle (document coordinates) holding every dab of the tile limits the blend
    // to it, where the blend leaves pixels alone under zero coverage.
    void FlushPenTile(const CBrushInfo& brush, const TStrokeSettings& settings, bool eraser,
                      const TRect& tile, const TRect* within = nullptr);
    // Frees the 32-bit layer tile holding the pixel (or the rectangle's corner).
    void ClearTileAt(int x, int y);
    void ClearTileAt(const TRect& tile) { ClearTileAt(tile.x, tile.y); }

    // --- Previews (preview.cpp) ----------------------------------------------------------------
    // A thumbnail of a copy of the brush whose pictures are loaded into a cache set of its own,
    // with the failure badge when they did not all load (imagesLoaded, when given, says which).
    // Returns a script brush's error text.
    static std::string RenderPreview(const CBrushInfo& brush, CImage32& destination, uint32_t seed,
                                     bool* imagesLoaded = nullptr);

    // --- Time-sliced painting --------------------------------------------------------------------
    bool PaintDabSlice(std::vector<TDabContext>& dabs, CStrokeInput& input,
                       const TStrokeSettings& settings, TRect& changed, CDirtyTileGrid& grid,
                       int& cursor, int64_t budgetMs);
};

// Strokes of the script kind begun in this process (one per stroke, not per symmetry copy).
uint32_t GetScriptStrokeCount();

// The text a script brush with script file `name` runs (a bare name is looked up in the script
// folder), as LoadScript reads it; false with `error` set when the file is too large, empty for
// a missing or unreadable file (brush/script/script_host.cpp).
bool ReadBrushScriptText(const std::wstring& name, std::string& text, std::string& error);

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
