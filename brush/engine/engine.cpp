// The engine object: construction and tear-down, the tool's set-up calls, the target block and
// the getters the painters and script functions read.
#include <cstdint>
#include <new>

#include "base/system/clock.h"
#include "brush/engine/brush_engine.h"
#include "brush/raster/dab_batch.h"
#include "engine/document/work_buffer.h"

namespace neet {

// Holds the brush engine's stroke set-up and answers questions about it. Each SetTargetLayer call
// goes through SetupWorkImage, which records the depth, clears the target block and refills it
// from the work buffer, and then adds its own layer and backup. GetTargetWidth and GetTargetHeight
// use that recorded depth to decide which layer pointer to read. The per-copy state getters answer
// an index outside their list with null, so callers must test the result. The dab batch is
// allocated without throwing, so its pointer can be null after construction.
CBrushEngine::CBrushEngine() : dabBatch(new (std::nothrow) CRoundDabBatch()) {
    guide.Clear();
    targets.Clear();
    // One script instance exists from the start, so copy 0 has an entry before any symmetry is
    // set.
    scripts.resize(1);
}

CBrushEngine::~CBrushEngine() {
    // Runs in the destructor's body because the script instances are still alive here; members are
    // destroyed only after it ends.
    CloseScripts();
}

void CBrushEngine::SetCanvasInfo(int32_t width, int32_t height, int32_t dpi, double angle,
                                 double zoom) {
    canvasWidth = width;
    canvasHeight = height;
    canvasDpi = dpi;
    canvasAngle = angle;
    canvasZoom = zoom;
}

bool CBrushEngine::HasNoSymmetry() const {
    return symmetry.GetCopyCount() == 1;
}

int32_t CBrushEngine::GetCopyCount() const {
    const uint32_t n = symmetry.GetCopyCount();
    // The count is unsigned, so only 0 is raised to 1, and loops over the copies run at least
    // once.
    return n < 1 ? 1 : static_cast<int32_t>(n);
}

void CBrushEngine::SetOrigin(int32_t x, int32_t y) {
    originX = x;
    originY = y;
}

void CBrushEngine::SetPatternImages(CImage32* image32, CImage8* image8, CImage1* image1) {
    pattern32 = image32;
    pattern8 = image8;
    pattern1 = image1;
}

void CBrushEngine::SetTargetLayer64(CMangaEngine* document, CImageTile<CImage64, 128>* layer,
                                    CImageTile<CImage64, 128>* backup,
                                    CImageTile<CImage8, 128>* selection, CBrushWorkBuffer* work) {
    // Must come before the two assignments below: it clears the whole target block and would wipe
    // a layer stored earlier. The other depths follow the same order.
    SetupWorkImage(kTarget64, work, document, selection);
    targets.layer64 = layer;
    targets.backup64 = backup;
}

void CBrushEngine::SetTargetLayer32(CMangaEngine* document, CImageTile<CImage32, 128>* layer,
                                    CImageTile<CImage32, 128>* backup,
                                    CImageTile<CImage8, 128>* selection, CBrushWorkBuffer* work) {
    SetupWorkImage(kTarget32, work, document, selection);
    targets.layer32 = layer;
    targets.backup32 = backup;
}

void CBrushEngine::SetTargetLayer16(CMangaEngine* document, CImageTile<CImage16, 128>* layer,
                                    CImageTile<CImage16, 128>* backup,
                                    CImageTile<CImage8, 128>* selection, CBrushWorkBuffer* work) {
    SetupWorkImage(kTarget16, work, document, selection);
    targets.layer16 = layer;
    targets.backup16 = backup;
}

void CBrushEngine::SetTargetLayer8(CMangaEngine* document, CImageTile<CImage8, 128>* layer,
                                   CImageTile<CImage8, 128>* backup,
                                   CImageTile<CImage8, 128>* selection, CBrushWorkBuffer* work) {
    SetupWorkImage(kTarget8, work, document, selection);
    targets.layer8 = layer;
    targets.backup8 = backup;
}

void CBrushEngine::SetTargetLayer1(CMangaEngine* document, CImageTile<CImage1, 128>* layer,
                                   CImageTile<CImage1, 128>* backup,
                                   CImageTile<CImage8, 128>* selection, CBrushWorkBuffer* work) {
    SetupWorkImage(kTarget1, work, document, selection);
    targets.layer1 = layer;
    targets.backup1 = backup;
}

// Every pointer of the previous target goes, so a painter can never reach a layer of another
// depth left over from an earlier stroke.
void CBrushEngine::SetupWorkImage(int32_t depth, CBrushWorkBuffer* work, CMangaEngine* document,
                                  CImageTile<CImage8, 128>* selection) {
    targetDepth = depth;
    // Clearing comes before the first store, so a null work buffer leaves the work images cleared
    // while document and selection are still set.
    targets.Clear();
    targets.document = document;
    targets.selection = selection;
    if (!work) return;
    const TBrushWorkImages w = work->GetWorkImages();
    targets.density8 = w.density;
    targets.colour32 = w.colour;
    targets.edge1 = w.edge1;
    targets.edge2 = w.edge2;
    targets.stroke64 = w.stroke64;
    targets.stroke32 = w.stroke32;
    targets.stroke8 = w.stroke8;
    targets.liquify64 = w.liquify;
    // Three sets, the same bound GetCopyState checks its set index against.
    for (int s = 0; s < 3; ++s) {
        targets.setDensity[s] = w.setDensity[s];
        targets.setColour[s] = w.setColour[s];
    }
    targets.blur64 = w.blur;
    targets.merge1 = w.merge1;
    targets.merge8 = w.merge8;
    targets.merge16 = w.merge16;
    targets.merge32 = w.merge32;
    targets.merge64 = w.merge64;
}

void CBrushEngine::SetReloadScripts(uint8_t b) {
    // The loop variable is a reference, so the value reaches the stored flags and not a copy of
    // them.
    for (uint8_t& pending : firstDabPending) pending = b;
}

void CBrushEngine::ResetDirtyGrids() {
    layerCopyGrid.Reset();
    for (CDirtyTileGrid& grid : setCopyGrids) grid.Reset();
}

void CBrushEngine::StartTimer() {
    const int64_t now = GetTimeMs();
    // A negative clock value becomes 0, since the cast to unsigned would turn it into a huge start
    // time.
    startTime = now > 0 ? static_cast<uint64_t>(now) : 0;
}

TCopyStrokeState* CBrushEngine::GetCopyState(int set, int copy) {
    if (set < 0 || set >= 3 || copy < 0) return nullptr;
    std::vector<TCopyStrokeState>& states = copyStates[set];
    // The pointer leads into the vector's own storage, so it must not be kept across a call that
    // resizes the list.
    return static_cast<size_t>(copy) < states.size() ? &states[copy] : nullptr;
}

TWaterColorState* CBrushEngine::GetWaterColorState(int copy) {
    // With four states, copies 0 to 3 give a pointer, while 4 and -1 give null.
    if (copy < 0 || static_cast<size_t>(copy) >= waterColorStates.size()) return nullptr;
    return &waterColorStates[copy];
}

bool CBrushEngine::IsSmudgeKind() const {
    return kind == 7 || kind == 8 || kind == 9 || kind == 16 || kind == 17;
}

namespace {

// The layer of the current depth measured by get; 1 without a layer so a stroke still clips.
template <class Get>
int TargetMeasure(int32_t depth, const TBrushTargets& t, Get get) {
    // Only the pointer that matches the depth is looked at, so depth and layer must be set
    // together, as the SetTargetLayer calls do.
    switch (depth) {
        case kTarget64:
            return t.layer64 ? get(*t.layer64) : 1;
        case kTarget32:
            return t.layer32 ? get(*t.layer32) : 1;
        case kTarget16:
            return t.layer16 ? get(*t.layer16) : 1;
        case kTarget8:
            return t.layer8 ? get(*t.layer8) : 1;
        case kTarget1:
            return t.layer1 ? get(*t.layer1) : 1;
        default:
            return 1;
    }
}

}  // namespace

int CBrushEngine::GetTargetWidth() const {
    // The lambda takes auto because the five layers are of different types and each case
    // instantiates it for its own.
    return TargetMeasure(targetDepth, targets, [](const auto& layer) { return layer.width; });
}

int CBrushEngine::GetTargetHeight() const {
    return TargetMeasure(targetDepth, targets, [](const auto& layer) { return layer.height; });
}

}  // namespace neet
