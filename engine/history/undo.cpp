// The history ring: items, Begin and Commit, the memory budget and the ring moves of undo and
// redo.
#include "engine/history/undo.h"

#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/history/undo_payload.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The remainder in C++ keeps the sign of the dividend, so a slot counted back past 0 needs the
// extra turn: Wrap(-3) gives -3 + 128 = 125, and Wrap(130) gives 2.
int Wrap(int slot) {
    slot %= kUndoSteps;
    return slot < 0 ? slot + kUndoSteps : slot;
}

// Indexed directly by entry code, so the order must follow TUndoCode. Codes 0 and 5 have an empty
// string to keep the later names in place.
const char* const kCodeNames[] = {
    "",
    "UNDO_ALL",
    "UNDO_DPI",
    "UNDO_BG",
    "UNDO_ROT",
    "",
    "UNDO_GUIDE",
    "UNDO_RECT_64",
    "UNDO_RECT_32",
    "UNDO_RECT_8",
    "UNDO_RECT_1",
    "UNDO_RECT_S",
    "UNDO_RECT_LM",
    "UNDO_LAYER",
    "UNDO_LAYER2",
    "UNDO_LAYER_SELECT",
    "UNDO_LAYER_INDEX",
    "UNDO_LAYER_INDEX_RECT",
    "UNDO_LAYER_LIQUIFY",
    "UNDO_LAYER_LIQUIFY_DONE",
    "UNDO_LAYER_ADD",
    "UNDO_LAYER_DELETE",
    "UNDO_LAYER_CANCEL_FOLDER",
    "UNDO_LAYER_INSERT",
    "UNDO_LAYER_INSERT_MANY",
    "UNDO_LAYER_ADD_LM",
    "UNDO_LAYER_REMOVE_LM",
    "UNDO_LAYER_MERGE",
    "UNDO_LAYER_PROP",
    "UNDO_LAYER_PROP_MANY",
    "UNDO_LAYER_PROP_LM",
    "UNDO_LAYER_VISIBLES",
    "UNDO_LAYER_COMBINE_IN_FOLDER",
    "UNDO_LAYER_MOVE",
    "UNDO_LAYER_MOVE_MANY",
    "UNDO_LAYER_MOVE_EACH",
    "UNDO_VECTOR",
    "UNDO_VECTOR_ADD",
    "UNDO_VECTOR_DELETE",
    "UNDO_VECTOR_PROP",
    "UNDO_VECTOR_INSERT",
    "UNDO_VECTOR_MOVES",
    "UNDO_VECTOR_ROTATES",
    "UNDO_MAT_ADD",
    "UNDO_MAT_DELETE",
    "UNDO_MAT_MOVE",
    "UNDO_MAT_INSERT",
    "UNDO_PEN_32",
    "UNDO_PEN_64",
    "UNDO_PEN_MOVE",
};
// UNDO_PEN_MOVE is the highest code, 49, so the table must have 50 entries. A code added after it
// needs a name here, and this check and the range test in CodeName must then use the new last
// code.
static_assert(sizeof(kCodeNames) / sizeof(kCodeNames[0]) == UNDO_PEN_MOVE + 1,
              "one name per entry code");

// Takes the owning pointer itself, so a payload the step doesn't use counts as 0. The sum is made
// in 64 bits.
template <class P>
int64_t SizeOf(const P& p) {
    return p ? static_cast<int64_t>(p->GetMemorySize()) : 0;
}

}  // namespace

// --- Items ---------------------------------------------------------------------------------------

CMangaUndoItem::CMangaUndoItem() = default;
// Defaulted here and not in the header, which only forward-declares several payload types:
// unique_ptr needs the complete type to delete what it owns.
CMangaUndoItem::~CMangaUndoItem() = default;
CMangaUndoItem::CMangaUndoItem(CMangaUndoItem&&) noexcept = default;
CMangaUndoItem& CMangaUndoItem::operator=(CMangaUndoItem&&) noexcept = default;

// Ring slots are reused, so a field left out here would carry over into the next step recorded in
// the slot. A field added to the item has to be reset here too.
void CMangaUndoItem::Clear() {
    code = UNDO_NONE;
    // swap() frees the storage, which clear() would keep for the slot's next step.
    std::string().swap(label);
    materialImage.reset();
    rect = TRect();
    tiles64.reset();
    tiles32.reset();
    tilesMask.reset();
    tiles8.reset();
    tiles1.reset();
    document.reset();
    layerCopy.reset();
    layerCopy2.reset();
    shape.reset();
    shapeStyle.reset();
    layerProp.reset();
    effectSettings.reset();
    std::vector<CMangaLayerProp>().swap(layerProps);
    value1 = value2 = value3 = value4 = 0;
    real1 = real2 = real3 = real4 = real5 = 0.0;
    std::vector<int32_t>().swap(indices);
    std::vector<int32_t>().swap(ids);
    std::vector<TPoint2>().swap(points);
    materialTag = 0;
    materialGeometry = CMaterialItem();
    selectionState = 0;
    rotation = 0;
    std::vector<CMangaGuide>().swap(guides);
    std::vector<std::pair<int32_t, TLayerLayout>>().swap(layouts);
    std::vector<TUndoShapePlace>().swap(places);
    penStroke.reset();
}

// TrimToBudget decides by this sum, so a new bulky payload must be added here or the budget won't
// see it.
int64_t CMangaUndoItem::GetMemorySize() const {
    int64_t bytes = 0;
    // One allocated tile of 128 x 128 pixels at 4 bytes each takes 65536 bytes; three allocated
    // tiles count 196608.
    if (materialImage) bytes += static_cast<int64_t>(materialImage->CountAllocatedTiles()) * 65536;
    bytes +=
        SizeOf(tiles64) + SizeOf(tiles32) + SizeOf(tilesMask) + SizeOf(tiles8) + SizeOf(tiles1);
    bytes += SizeOf(document) + SizeOf(layerCopy) + SizeOf(layerCopy2);
    bytes += UndoShapeMemorySize(shape.get()) + UndoPlacesMemorySize(places);
    if (penStroke) bytes += static_cast<int64_t>(penStroke->GetMemorySize());
    bytes += static_cast<int64_t>(materialGeometry.points.size() * sizeof(TPoint2));
    return bytes;
}

std::string CMangaUndoItem::CodeName(int code) {
    if (code < 0 || code > UNDO_PEN_MOVE) return std::string();
    return kCodeNames[code];
}

std::wstring CMangaUndoItem::GetDebugText() const {
    const std::string name = GetCodeName();
    // Widening char by char is enough because the names are plain ASCII.
    std::wstring text(name.begin(), name.end());
    auto num = [](int64_t v) { return std::to_wstring(v); };
    // The range test relies on the rectangle codes being consecutive, 7 to 12.
    if ((code >= UNDO_RECT_64 && code <= UNDO_RECT_LM) || code == UNDO_LAYER_INDEX_RECT ||
        code == UNDO_LAYER_LIQUIFY)
        text += L" ,Rect [" + num(rect.x) + L"," + num(rect.y) + L"," + num(rect.w) + L"," +
                num(rect.h) + L"] ";
    if (code == UNDO_LAYER) text += L" ,Index [" + num(value1) + L"] ";
    if (code == UNDO_LAYER2) text += L" ,Index2 [" + num(value1) + L"," + num(value2) + L"] ";
    if (code == UNDO_LAYER_INDEX || code == UNDO_LAYER_INDEX_RECT) {
        text += L" ,Indexes [";
        for (int32_t i : indices) text += num(i) + L", ";
        text += L"] ";
    }
    if (code == UNDO_LAYER_ADD) text += L" ,Add " + num(value1) + L", Active" + num(value2) + L" ";
    if (code == UNDO_LAYER_DELETE) text += L" ,Delete " + num(value1) + L" ";
    return text;
}

// --- The ring ------------------------------------------------------------------------------------

CMangaUndo::CMangaUndo(CMangaEngine* engine)
    : engine(engine),
      undoItems(new CMangaUndoItem[kUndoSteps]),
      redoItems(new CMangaUndoItem[kUndoSteps]) {}

CMangaUndo::~CMangaUndo() {
    ClearAll();
}

// The undone steps must go before position is read, since dropping them moves it back. With
// position 10 and two steps undone, slots 9 and 8 are emptied and slot 8 is returned. In a full
// ring the slot at position holds the oldest step, which is lost here.
CMangaUndoItem* CMangaUndo::Begin() {
    beginTime = GetTimeMs();
    stepTime = GetTimeMs();
    // The undone steps can never be redone now; their payloads go at once instead of lingering
    // in slots that only a later step or a trim would empty.
    DropUndoneSlots();
    undoItems[position].Clear();
    redoItems[position].Clear();
    return &undoItems[position];
}

void CMangaUndo::Commit() {
    // A full ring stays at 128, because the new step took over the slot of the oldest.
    count = count + 1 < kUndoSteps ? count + 1 : kUndoSteps;
    position = position + 1 == kUndoSteps ? 0 : position + 1;
    ++changeCounter;
    if (engine) engine->IncrementEditCount();
    // Until here stepTime held the clock at the start of the step; from here on it holds the time
    // the step took.
    stepTime = GetTimeMs() - stepTime;
    // Runs after count and position take in the new step, so that step is weighed too and is the
    // last to be dropped.
    TrimToBudget();
    ++level;
}

void CMangaUndo::ClearAll() {
    for (int i = 0; i < kUndoSteps; ++i) {
        undoItems[i].Clear();
        redoItems[i].Clear();
    }
    count = 0;
    position = 0;
    undoneOffset = 0;
    level = 0;
}

// position is one past the newest held step, undone ones included, and undoneOffset is zero or
// negative, so position - count is the oldest slot.
void CMangaUndo::TrimToBudget() {
    if (count <= 0) return;
    int64_t total = GetHeldMemorySize();
    // Dropping the oldest steps first keeps the longest run of newest steps that fits. Once only
    // undone steps are left, the newest of them go instead, so the step just undone stays
    // redoable; the last step stays whatever its size.
    while (total > memoryBudget && count > 1) {
        int slot;
        // True while at least one held step can still be undone. With position 5, count 3 and
        // undoneOffset -3 all are undone: slot 4 goes, leaving position 4, count 2 and
        // undoneOffset -2, so slot 2 is still the next to redo.
        if (count > -undoneOffset) {
            slot = Wrap(position - count);
        } else {
            slot = Wrap(position - 1);
            position = slot;
            ++undoneOffset;
        }
        // Must be read before the items are cleared, after which they would count nothing.
        total -= undoItems[slot].GetMemorySize() + redoItems[slot].GetMemorySize();
        undoItems[slot].Clear();
        redoItems[slot].Clear();
        --count;
    }
}

// Reverses the bookkeeping of Commit. It refuses while anything is undone, because the slot before
// position would then be an undone step and not the one just pushed.
bool CMangaUndo::DiscardNewest() {
    if (count == 0 || undoneOffset != 0) return false;
    const int slot = Wrap(position - 1);
    undoItems[slot].Clear();
    redoItems[slot].Clear();
    position = slot;
    --count;
    --level;
    // Views compare the counter: the history moved, even though it moved back.
    ++changeCounter;
    if (engine) engine->DecrementEditCount();
    return true;
}

// Leaves level and the edit count alone, since MoveBack already lowered them for each undone step.
// The change counter is left to the callers: Commit raises it after Begin, and DropUndone does so
// itself.
void CMangaUndo::DropUndoneSlots() {
    if (undoneOffset == 0) return;
    for (int i = 0; i < -undoneOffset; ++i) {
        const int slot = Wrap(position - 1 - i);
        undoItems[slot].Clear();
        redoItems[slot].Clear();
    }
    // The sum can fall below 0: position 1 with three steps undone gives -2, which wraps to 126.
    position = Wrap(position + undoneOffset);
    count += undoneOffset;
    undoneOffset = 0;
}

bool CMangaUndo::DropUndone() {
    if (undoneOffset == 0) return false;
    DropUndoneSlots();
    ++changeCounter;
    return true;
}

int64_t CMangaUndo::GetMemorySize() const {
    int64_t bytes = 0;
    for (int i = 0; i < kUndoSteps; ++i)
        bytes += undoItems[i].GetMemorySize() + redoItems[i].GetMemorySize();
    return bytes;
}

// Walks back from the newest held step, undone ones included, since their payloads take memory
// until they are dropped.
int64_t CMangaUndo::GetHeldMemorySize() const {
    int64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const int slot = Wrap(position - 1 - i);
        bytes += undoItems[slot].GetMemorySize() + redoItems[slot].GetMemorySize();
    }
    return bytes;
}

// position + undoneOffset is one past the newest step that can be undone. With position 2, count 4
// and undoneOffset -1, three steps remain and the result is 126, 127, 0; slot 1 is the undone one.
std::vector<int> CMangaUndo::GetUndoableSlots() const {
    std::vector<int> slots;
    const int undoable = count + undoneOffset;
    for (int i = undoable - 1; i >= 0; --i) slots.push_back(Wrap(position + undoneOffset - 1 - i));
    return slots;
}

// Only the offset moves; position, count and the payloads stay, which is what keeps the step
// redoable. Nothing is checked here, so the caller must know that a step can be undone.
void CMangaUndo::MoveBack() {
    if (engine) engine->DecrementEditCount();
    ++changeCounter;
    --undoneOffset;
    --level;
}

// The exact reverse of MoveBack; calling it with nothing undone would push undoneOffset above 0,
// which the slot arithmetic doesn't allow for.
void CMangaUndo::MoveForward() {
    if (engine) engine->IncrementEditCount();
    ++changeCounter;
    ++level;
    ++undoneOffset;
}

// The payload is already complete in staged, so nothing from here on can fail for want of it. The
// result is always true, and staged must not be relied on afterwards because its payloads have
// moved into the slot.
bool CMangaUndo::CommitStaged(CMangaUndoItem& staged, int64_t started) {
    CMangaUndoItem* item = Begin();
    // The step's time runs from the start of its capture, not from Begin.
    beginTime = started;
    stepTime = started;
    *item = std::move(staged);
    Commit();
    return true;
}

}  // namespace neet
