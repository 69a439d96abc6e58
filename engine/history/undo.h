// The history of one document: a ring of 128 steps held under a 64 MiB budget, each step an undo
// item (what undoing puts back) and a redo item (what redoing puts back, captured by the undo),
// the push operation of every entry code, and undo and redo.
//
// Every push captures its payload before the ring moves, so a push that runs out of memory
// reports false and leaves the history exactly as it was (undone steps still redoable, no empty
// step). An undo whose redo capture or restore cannot be had refuses the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "engine/document/drawing_aids.h"
#include "engine/history/undo_vector.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_fill_mask.h"
#include "engine/material/material_item.h"
#include "engine/pen/layer_pen.h"

namespace neet {

class CDirtyTileGrid;
class CShapeObject;
class CMangaSelection;
class CMangaDocumentView;
struct CMangaSnapState;
template <class T>
class CMangaUndoTiles;
class CMangaUndoLayer;
class CMangaUndoDocument;

// Entry codes; the code alone says how a step is captured, undone and redone. 5 has no name.
enum TUndoCode : int32_t {
    UNDO_NONE = 0,
    UNDO_ALL = 1,
    UNDO_DPI = 2,
    UNDO_BG = 3,
    UNDO_ROT = 4,
    UNDO_HIGH_DEPTH = 5,
    UNDO_GUIDE = 6,
    UNDO_RECT_64 = 7,
    UNDO_RECT_32 = 8,
    UNDO_RECT_8 = 9,
    UNDO_RECT_1 = 10,
    UNDO_RECT_S = 11,
    UNDO_RECT_LM = 12,
    UNDO_LAYER = 13,
    UNDO_LAYER2 = 14,
    UNDO_LAYER_SELECT = 15,
    UNDO_LAYER_INDEX = 16,
    UNDO_LAYER_INDEX_RECT = 17,
    UNDO_LAYER_LIQUIFY = 18,
    UNDO_LAYER_LIQUIFY_DONE = 19,
    UNDO_LAYER_ADD = 20,
    UNDO_LAYER_DELETE = 21,
    UNDO_LAYER_CANCEL_FOLDER = 22,
    UNDO_LAYER_INSERT = 23,
    UNDO_LAYER_INSERT_MANY = 24,
    UNDO_LAYER_ADD_LM = 25,
    UNDO_LAYER_REMOVE_LM = 26,
    UNDO_LAYER_MERGE = 27,
    UNDO_LAYER_PROP = 28,
    UNDO_LAYER_PROP_MANY = 29,
    UNDO_LAYER_PROP_LM = 30,
    UNDO_LAYER_VISIBLES = 31,
    UNDO_LAYER_COMBINE_IN_FOLDER = 32,
    UNDO_LAYER_MOVE = 33,
    UNDO_LAYER_MOVE_MANY = 34,
    UNDO_LAYER_MOVE_EACH = 35,
    UNDO_VECTOR = 36,
    UNDO_VECTOR_ADD = 37,
    UNDO_VECTOR_DELETE = 38,
    UNDO_VECTOR_PROP = 39,
    UNDO_VECTOR_INSERT = 40,
    UNDO_VECTOR_MOVES = 41,
    UNDO_VECTOR_ROTATES = 42,
    UNDO_MAT_ADD = 43,
    UNDO_MAT_DELETE = 44,
    UNDO_MAT_MOVE = 45,
    UNDO_MAT_INSERT = 46,
    UNDO_PEN_32 = 47,
    UNDO_PEN_64 = 48,
    UNDO_PEN_MOVE = 49,
};

// The refresh flags commands and undo return for the main window's panel refresh.
namespace refresh {
constexpr int LAYER = 0x1;
constexpr int OBJECT = 0x2;
constexpr int BRUSHCONTROL = 0x4;
constexpr int COLOR = 0x8;
constexpr int NAVI = 0x10;
constexpr int NAVI_R = 0x20;
constexpr int ALIGN = 0x40;
constexpr int OBJECT_R = 0x80;
constexpr int CHILD = 0x100;
constexpr int CHILD_R = 0x200;
constexpr int BRUSHLIST = 0x400;
constexpr int LAYER_R = 0x800;
}  // namespace refresh

constexpr int kUndoSteps = 128;
// Bytes the held steps may take together; the newest step is kept even when it alone is larger.
constexpr int64_t kUndoMemoryBudget = 67108864;

// The four settings of a layer's watercolour effect that property history keeps.
struct TUndoEffectSettings {
    int32_t kind = 0;
    int32_t edgeWidth = 0;
    int32_t alpha = 0;
    uint8_t ignore = 0;
};

// One half of a step. Which code fills which field is told at each push.
class CMangaUndoItem {
public:
    CMangaUndoItem();
    ~CMangaUndoItem();
    CMangaUndoItem(CMangaUndoItem&&) noexcept;
    CMangaUndoItem& operator=(CMangaUndoItem&&) noexcept;
    CMangaUndoItem(const CMangaUndoItem&) = delete;
    CMangaUndoItem& operator=(const CMangaUndoItem&) = delete;

    // Code 0, every payload freed, label and lists emptied, numbers zeroed.
    void Clear();
    // Bytes the payloads hold: the material image, the 64-, 32-, 8- and 1-bit tile stores, the
    // layer mask store, the document payload and both layer payloads.
    int64_t GetMemorySize() const;
    // The name of the code; empty for 0, 5 and codes outside 1..49.
    std::string GetCodeName() const { return CodeName(code); }
    static std::string CodeName(int code);
    // One line for the history's debug listing.
    std::wstring GetDebugText() const;
    bool IsEmpty() const { return code == UNDO_NONE; }

    int32_t code = UNDO_NONE;
    std::string label;
    std::unique_ptr<CImageTile<CImage32, 128>> materialImage;
    TRect rect;
    std::unique_ptr<CMangaUndoTiles<CImage64>> tiles64;
    std::unique_ptr<CMangaUndoTiles<CImage32>> tiles32;
    std::unique_ptr<CMangaUndoTiles<CImage16>> tilesMask;
    std::unique_ptr<CMangaUndoTiles<CImage8>> tiles8;
    std::unique_ptr<CMangaUndoTiles<CImage1>> tiles1;
    std::unique_ptr<CMangaUndoDocument> document;
    std::unique_ptr<CMangaUndoLayer> layerCopy;
    std::unique_ptr<CMangaUndoLayer> layerCopy2;
    std::unique_ptr<CShapeObject> shape;
    std::unique_ptr<TShapeStyle> shapeStyle;
    std::unique_ptr<CMangaLayerProp> layerProp;
    std::unique_ptr<TUndoEffectSettings> effectSettings;
    std::vector<CMangaLayerProp> layerProps;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t value4 = 0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    double real4 = 0.0;
    double real5 = 0.0;
    std::vector<int32_t> indices;
    std::vector<int32_t> ids;
    std::vector<TPoint2> points;
    int32_t materialTag = 0;
    // Material steps: the whole geometry record of the material (colour and tag included).
    CMaterialItem materialGeometry;
    int32_t selectionState = 0;
    int32_t rotation = 0;
    std::vector<CMangaGuide> guides;
    // Moves and turns: the layouts of the layers they move (layer index, layout), put back after
    // the move or turn is taken back or done again.
    std::vector<std::pair<int32_t, TLayerLayout>> layouts;
    // Shape moves and turns: the places of the listed shapes, one per entry of indices.
    std::vector<TUndoShapePlace> places;
    // Pen strokes: the stroke a brush step added, put back by its redo.
    std::unique_ptr<CPenContent> penStroke;
};

class CMangaUndo : public CFillHistory {
public:
    explicit CMangaUndo(CMangaEngine* engine);
    ~CMangaUndo() override;
    CMangaUndo(const CMangaUndo&) = delete;
    CMangaUndo& operator=(const CMangaUndo&) = delete;

    CMangaEngine* GetEngine() const { return engine; }
    // The live ruler of the window the document is worked in: whole-document steps keep it and
    // canvas turns taken back or done again move it. Null (a history not linked) leaves every
    // ruler alone.
    void SetSnapState(CMangaSnapState* state) { snapState = state; }
    CMangaSnapState* GetSnapState() const { return snapState; }

    // --- The ring ------------------------------------------------------------------------------
    // Begin drops the undone steps, empties both items of the next slot and returns its undo
    // item; Commit closes the step (count, position, counters, step time, budget, level).
    // Nothing else touches the history in between. Neither allocates.
    CMangaUndoItem* Begin();
    void Commit();
    bool CanUndo() const { return count != 0 && count + undoneOffset != 0; }
    bool CanRedo() const { return undoneOffset != 0; }
    void ClearAll();
    static void ClearItem(CMangaUndoItem* item) {
        if (item) item->Clear();
    }
    // Drops the oldest steps until the held ones fit the budget; the newest always stays.
    void TrimToBudget();
    // The budget the held steps keep to (kUndoMemoryBudget unless set); a lower one takes effect
    // at the next push or undo.
    void SetMemoryBudget(int64_t bytes) { memoryBudget = bytes; }
    // slot 0..127, unchecked.
    CMangaUndoItem* GetUndoItem(int slot) { return &undoItems[slot]; }
    CMangaUndoItem* GetRedoItem(int slot) { return &redoItems[slot]; }
    int GetPosition() const { return position; }
    int GetCount() const { return count; }
    int GetUndoneOffset() const { return undoneOffset; }
    // Takes back the newest step of a command whose change failed after it was recorded and that
    // left the document as it was: the step goes as if it had never been pushed (the steps its
    // push dropped stay dropped). False, nothing changed, when the newest step is undone or there
    // is none.
    bool DiscardNewest();
    // Forgets the undone steps at once, as the next push would: a command that took its own
    // step back by Undo after its change failed leaves nothing to redo. False when none is
    // undone.
    bool DropUndone();
    // Bytes held by all 256 items.
    int64_t GetMemorySize() const;
    // Bytes held by the steps the ring keeps (the sum the budget bounds).
    int64_t GetHeldMemorySize() const;
    // The slots of the steps that can still be undone, oldest first (what the history lists).
    std::vector<int> GetUndoableSlots() const;

    // --- Push operations -----------------------------------------------------------------------
    // Each records one step and returns true; false, with the history exactly as it was, when the
    // payload cannot be had. The rectangle forms record nothing (and return true) for the null
    // rectangle, the dirty forms for a clean grid. Indices are positions in the layer list.
    bool PushAll(CMangaEngine* document, const std::string& label, TProgressFunc progress);
    bool PushDpi(int oldDpi, int newDpi, const std::string& label);
    bool PushBackground(CMangaEngine* document, const std::string& label);
    // rotation: 0 right, 1 left, 2 half turn, 3 mirror, 4 upside down. Called before the turn:
    // the layouts of every layer of the document are kept (none without a document; the form
    // without one takes the history's own).
    bool PushRotate(CMangaEngine* document, int rotation, const std::string& label);
    bool PushRotate(int rotation, const std::string& label) {
        return PushRotate(engine, rotation, label);
    }
    // value 0: compositing at 8 bits per channel, 1: at 16.
    bool PushHighDepth(int value, const std::string& label);
    bool PushGuides(CMangaEngine* document, const std::string& label);
    bool PushRect64(const CImageTile<CImage64, 128>& image, const TRect& rect, int layerIndex,
                    const std::string& label) override;
    bool PushRect32(const CImageTile<CImage32, 128>& image, const TRect& rect, int layerIndex,
                    const std::string& label) override;
    bool PushRect8(const CImageTile<CImage8, 128>& image, const TRect& rect, int layerIndex,
                   const std::string& label) override;
    bool PushRect1(const CImageTile<CImage1, 128>& image, const TRect& rect, int layerIndex,
                   const std::string& label) override;
    bool PushDirty64(const CImageTile<CImage64, 128>& image, const CDirtyTileGrid& grid,
                     int layerIndex, const std::string& label);
    bool PushDirty32(const CImageTile<CImage32, 128>& image, const CDirtyTileGrid& grid,
                     int layerIndex, const std::string& label);
    bool PushDirty8(const CImageTile<CImage8, 128>& image, const CDirtyTileGrid& grid,
                    int layerIndex, const std::string& label);
    bool PushDirty1(const CImageTile<CImage1, 128>& image, const CDirtyTileGrid& grid,
                    int layerIndex, const std::string& label);
    // Records a step for every rectangle, the null one included.
    bool PushRectSelection(const CImageTile<CImage8, 128>& image, const TRect& rect, int slot,
                           int selectionState, const std::string& label);
    bool PushRectMask(const CImageTile<CImage16, 128>& image, const TRect& rect, int layerIndex,
                      const std::string& label) override;
    // After the strokes moved: undo moves them back by (-dx, -dy), redo again by (dx, dy).
    bool PushPenMove(int layerIndex, double dx, double dy, const std::vector<int32_t>& strokes,
                     const std::string& label);
    bool PushPen32(const CImageTile<CImage32, 128>& image, const TRect& rect, int layerIndex,
                   const std::string& label);
    bool PushLayer(const CMangaLayer* layer, int index, const std::string& label);
    // Both layers whole (code 14).
    bool PushLayer2(const CMangaLayer* layer, int index, const CMangaLayer* layer2, int index2,
                    const std::string& label);
    bool PushLayerSelect(const CMangaLayer* layer, int index, const CMangaSelection* selection,
                         const std::string& label);
    bool PushLayers(CMangaEngine* document, const std::vector<int32_t>& indices, bool withSelection,
                    const std::string& label);
    bool PushLayersRect(CMangaEngine* document, const std::vector<int32_t>& indices,
                        const TRect& rect, bool withBackups, const std::string& label);
    // mapCopy: the second copy of the displacement map, as it was before the drag.
    bool PushLiquify(CMangaEngine* document, const std::vector<int32_t>& indices,
                     const CImageTile<CImage64, 128>& mapCopy, const TRect& rect,
                     const std::string& label);
    bool PushLiquifyDone(CMangaEngine* document, const std::vector<int32_t>& indices,
                         const CImageTile<CImage64, 128>& map, const TRect& rect,
                         const std::string& label);
    // Called after the layer was added.
    bool PushLayerAdd(int newIndex, int previousCurrent, const std::string& label);
    bool PushLayerDelete(const CMangaLayer* layer, int index, const std::string& label);
    bool PushCancelFolder(CMangaEngine* document, const CMangaLayer* folder, int folderIndex,
                          const std::string& label);
    bool PushLayerInsert(CMangaEngine* document, int destination, int source,
                         const std::string& label);
    bool PushLayerInsertMany(CMangaEngine* document, const std::string& label);
    bool PushLayerAddMask(int index, const std::string& label);
    // The mask's pixels, enabled flag, offsets and size, and the layer's edit target.
    bool PushLayerRemoveMask(const CMangaLayer* layer, int index, const std::string& label);
    bool PushLayerMerge(const CMangaLayer* upper, int upperIndex, const CMangaLayer* lower,
                        int lowerIndex, const std::string& label);
    bool PushLayerProp(int index, const CMangaLayerProp& prop, const TUndoEffectSettings& effect,
                       const std::string& label);
    bool PushLayerPropMany(CMangaEngine* document, const std::vector<int32_t>& indices,
                           const std::string& label);
    bool PushLayerMaskEnable(const CMangaLayer* layer, int index, const std::string& label);
    bool PushLayerVisibles(CMangaEngine* document, const std::string& label);
    bool PushCombineInFolder(CMangaEngine* document, const std::string& label);
    // The moves are pushed before the change: they keep the layouts of the layers they move, so
    // that taking the move back leaves the images laid out as the earlier steps recorded them.
    bool PushLayerMove(const CMangaLayer* layer, int index, int dx, int dy,
                       const std::string& label);
    bool PushLayerMoveMany(CMangaEngine* document, const std::vector<int32_t>& indices, int dx,
                           int dy, const std::string& label);
    bool PushLayerMoveMany(const std::vector<int32_t>& indices, int dx, int dy,
                           const std::string& label) {
        return PushLayerMoveMany(engine, indices, dx, dy, label);
    }
    // triples: (layer index, dx, dy) one after another.
    bool PushLayerMoveEach(CMangaEngine* document, const std::vector<int32_t>& triples,
                           const std::string& label);
    bool PushLayerMoveEach(const std::vector<int32_t>& triples, const std::string& label) {
        return PushLayerMoveEach(engine, triples, label);
    }

    // --- Vector shapes (layer index, then index in the layer's shape list) ---------------------
    // Before the shape is edited: the whole shape.
    bool PushVector(const CShapeObject* shape, int layerIndex, int shapeIndex,
                    const std::string& label);
    // After the shape was added at shapeIndex.
    bool PushVectorAdd(int layerIndex, int shapeIndex, const std::string& label);
    // Before the shape at shapeIndex is removed.
    bool PushVectorDelete(const CShapeObject* shape, int layerIndex, int shapeIndex,
                          const std::string& label);
    // Before the shape's style changes.
    bool PushVectorProp(const CShapeObject* shape, int layerIndex, int shapeIndex,
                        const std::string& label);
    // The shape that stood at from now stands at to.
    bool PushVectorInsert(int layerIndex, int from, int to, const std::string& label);
    // Before the selected visible shapes of the layer move by (dx, dy) (whole pixels are kept)
    // or turn by angle (radians) about (cx, cy).
    bool PushVectorMoves(const CMangaLayer* layer, int layerIndex, double dx, double dy,
                         const std::string& label);
    bool PushVectorRotates(const CMangaLayer* layer, int layerIndex, double angle, double cx,
                           double cy, const std::string& label);

    // --- Comic materials (current material of the layer's overlay) ----------------------------
    bool PushMaterialAdd(const CMangaLayer* layer, int layerIndex, const std::string& label);
    bool PushMaterialDelete(const CMangaLayer* layer, int layerIndex, const std::string& label);
    // layerColour, when given, is the layer's colour before the step: the properties dialog's
    // picker writes the layer colour as it goes, and the step takes that back too.
    bool PushMaterialMove(const CMangaLayer* layer, int layerIndex, const std::string& label,
                          const uint32_t* layerColour = nullptr);
    bool PushMaterialInsert(int layerIndex, int from, int to, const std::string& label);

    // --- Undo and redo -------------------------------------------------------------------------
    // The refresh flags of the step undone or redone; *code gets its entry code, or -1 when
    // nothing was undone or redone (nothing to do, or the step refused because memory ran out,
    // in which case the history and the document are as they were).
    int Undo(CMangaEngine* document, CMangaDocumentView* view, int* code);
    int Redo(CMangaEngine* document, CMangaDocumentView* view, int* code);
    // direction 0 undo, 1 redo.
    int Apply(int direction, CMangaEngine* document, CMangaDocumentView* view, int* code);
    // Moves the ring one step back after capturing the current state into that step's redo item
    // and returns the undo item; null, nothing changed, when nothing can be undone or the
    // capture cannot be had.
    CMangaUndoItem* FetchUndo(CMangaEngine* document);
    // Moves the ring one step forward and returns that step's redo item; null when nothing is
    // undone.
    CMangaUndoItem* FetchRedo();
    // A new layer at index made from item's layer copy and marked changed. False, the list as
    // it was, when the list is full or the layer cannot be had.
    bool InsertLayerCopy(CMangaEngine* document, CMangaUndoItem* item, int index);
    // The refresh flags undo and redo return for a code, and whether they redraw the whole view.
    static int RefreshFlagsFor(int code);
    static bool IsPartialRefreshCode(int code);

    // --- State read by the rest of the program ----------------------------------------------
    int tileCompression = 1;
    uint64_t changeCounter = 1;
    int64_t beginTime = 0;
    int64_t stepTime = 0;
    // Steps applied since creation or the last ClearAll (0: no edit applied).
    int level = 0;

private:
    // Runs Begin, moves staged into the slot and closes the step: the commit of every push.
    // started: the clock when the push began its capture.
    bool CommitStaged(CMangaUndoItem& staged, int64_t started);
    void DropUndoneSlots();
    void MoveBack();
    void MoveForward();

    CMangaEngine* engine = nullptr;
    CMangaSnapState* snapState = nullptr;
    std::unique_ptr<CMangaUndoItem[]> undoItems;
    std::unique_ptr<CMangaUndoItem[]> redoItems;
    int count = 0;
    int position = 0;
    int undoneOffset = 0;
    int64_t memoryBudget = kUndoMemoryBudget;
};

}  // namespace neet
