/*
 * Creates the records that the open documents share and keeps the documents themselves in a fixed
 * table of counted slots. NewSession builds an engine, wraps it in a session and gives its
 * controller and undo bare pointers to the brush manager, snap state and settings, so these must
 * outlive the session. AttachSession stores such a session with count 1; AddRefSession and
 * ReleaseSession then move the count until the slot is emptied. Records are allocated without
 * throwing and may be null, so code that dereferences them tests first. The busy cursor and its
 * depth belong to the process, not to one manager.
 */
#include "canvas/core/manager.h"

#include <algorithm>
#include <new>

#include "base/system/heap_probe.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"

namespace neet {

namespace {

constexpr int kTileSide = 128;

uint64_t TilesAcross(int side) {
    // Rounds up, so a side of 128 gives 1 tile and 129 gives 2. The sum is done in 64 bits so a
    // side near the int limit cannot overflow.
    return side > 0 ? (static_cast<uint64_t>(side) + kTileSide - 1) / kTileSide : 0;
}

template <class T>
std::unique_ptr<T> MakeNoThrow() {
    return std::unique_ptr<T>(new (std::nothrow) T());
}

TCursorHandle g_busyCursor;
// A depth, not a flag, so that brackets may nest: IsBusy stays true until the outermost EndBusy.
int g_busyDepth = 0;

}  // namespace

// --- Tablet sample -------------------------------------------------------------------------------

void CMangaTabletState::SetTilt(double tiltX, double tiltY) {
    TiltToAzimuthAltitude(tiltX, tiltY, azimuth, altitude);
}

// --- Document ------------------------------------------------------------------------------------

// --- Manager -------------------------------------------------------------------------------------

CMangaManager& CMangaManager::Instance() {
    // Never deleted: canvases and statics of other files may still reach it at exit.
    static CMangaManager* instance = new CMangaManager();
    return *instance;
}

CMangaManager::CMangaManager()
    : toolState(MakeNoThrow<CMangaToolState>()),
      snapState(MakeNoThrow<CMangaSnapState>()),
      brushManager(MakeNoThrow<CBrushManager>()),
      settings(MakeNoThrow<CMangaSettings>()),
      tabletState(MakeNoThrow<CMangaTabletState>()) {}

// The documents go first: they link to the shared records until they are gone.
CMangaManager::~CMangaManager() {
    // Slots are emptied whatever their counts, so the canvases of a private manager must be
    // destroyed before it: their destructor still calls ReleaseSession.
    for (auto& d : documents) d.reset();
    ownClipboard.document.reset();
    toolState.reset();
    snapState.reset();
    brushManager.reset();
    settings.reset();
    tabletState.reset();
}

std::unique_ptr<CMangaEngine> CMangaManager::NewEngine() {
    std::unique_ptr<CMangaEngine> engine(new (std::nothrow) CMangaEngine());
    if (engine && settings) engine->display = settings->GetDocumentDisplay();
    // Scenes opened under the 3D ruler show dimmed from the start.
    if (engine && snapState) engine->SetDimScenes(snapState->Is3D());
    return engine;
}

void CMangaManager::ApplySettingsToDocuments() {
    if (!settings) return;
    const TDocumentDisplay display = settings->GetDocumentDisplay();
    // Only sessions in the table are reached; the clipboard's document and sessions handed out by
    // NewSession alone keep their display.
    for (const auto& slot : documents)
        if (slot && slot->GetEngine()) slot->GetEngine()->display = display;
}

std::unique_ptr<CMangaSession> CMangaManager::NewSession() {
    std::unique_ptr<CMangaEngine> engine = NewEngine();
    if (!engine) return nullptr;
    std::unique_ptr<CMangaSession> session(new (std::nothrow) CMangaSession(std::move(engine)));
    // The session's commands read the shared tool options, live snap ruler and settings.
    if (session && session->GetController()) {
        session->GetController()->SetToolOptions(brushManager.get());
        session->GetController()->SetSnapState(snapState.get());
        session->GetController()->SetSettings(settings.get());
        session->GetUndo()->SetSnapState(snapState.get());
    }
    return session;
}

int CMangaManager::FindSlot(const CMangaSession* document) const {
    // A free slot holds null too, so without this test a null document would match the first free
    // slot.
    if (!document) return -1;
    for (int i = 0; i < kDocumentSlots; ++i)
        if (documents[i].get() == document) return i;
    return -1;
}

CMangaSession* CMangaManager::AttachSession() {
    for (int i = 0; i < kDocumentSlots; ++i) {
        if (documents[i]) continue;
        std::unique_ptr<CMangaSession> d = NewSession();
        // NewSession can return a session that is not valid; it is dropped here and the slot stays
        // free.
        if (!d || !d->IsValid()) return nullptr;
        documents[i] = std::move(d);
        refCounts[i] = 1;
        return documents[i].get();
    }
    return nullptr;
}

CMangaSession* CMangaManager::AddRefSession(CMangaSession* document) {
    const int i = FindSlot(document);
    if (i < 0) return nullptr;
    ++refCounts[i];
    return document;
}

void CMangaManager::ReleaseSession(CMangaSession* document) {
    const int i = FindSlot(document);
    if (i < 0) return;
    // With two canvases on a document the first release leaves 1 and returns; the second reaches 0
    // and deletes it.
    if (--refCounts[i] > 0) return;
    refCounts[i] = 0;
    documents[i].reset();
}

int CMangaManager::GetSlotRefCount(const CMangaSession* document) const {
    const int i = FindSlot(document);
    return i < 0 ? 0 : refCounts[i];
}

bool CMangaManager::HasFreeSlot() const {
    return std::any_of(documents.begin(), documents.end(), [](const auto& d) { return !d; });
}

CMangaSession* CMangaManager::GetSlotSession(int slot) const {
    // The cast turns a negative slot into a huge number, so one comparison rejects both ends.
    return static_cast<unsigned>(slot) < kDocumentSlots ? documents[slot].get() : nullptr;
}

int64_t CMangaManager::MakeDocumentId(int64_t nowSeconds) {
    // With a last id of 100, a time of 105 gives 105; a second call at 105 gives 106, and a clock
    // set back to 90 gives 107.
    lastDocumentId = nowSeconds > lastDocumentId ? nowSeconds : lastDocumentId + 1;
    return lastDocumentId;
}

void CMangaManager::ApplyWindowPreset() {
    if (settings) {
        settings->rulerShown = false;
        settings->grid.gridShown = false;
        settings->selectHighlight = 3;
        settings->wheelReverse = false;
        settings->rotateStep = 30;
        settings->rightSpoit = true;
        settings->zoomType = 1;
        settings->layerFolderType = 1;
    }
    // Set even without a settings record, since this switch is not one of its fields.
    SetBrushDirtyView(true);
}

bool CMangaManager::SelectToolBrush(CBrushInfo* brush) {
    const bool brushTool = toolState && toolState->IsBrushFamily();
    // Outside the brush family the stored brushMode is ignored, so `brush` is passed with the
    // plain mode and the result is false.
    const int32_t subMode = brushTool ? toolState->brushMode : kBrushModeBrush;
    if (brushManager) brushManager->SelectToolBrush(subMode, brush);
    return subMode == kBrushModeDot;
}

uint64_t CMangaManager::GetLargestLayerMemory(const CMangaEngine& engine) {
    uint64_t best = 0;
    for (int i = 0; i < engine.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* l = engine.GetLayer(i);
        if (!l) continue;
        // A 300 by 200 layer covers 3 by 2 tiles, so it counts 6 times the tile size of its kind.
        const uint64_t bytes = TilesAcross(l->GetWidth()) * TilesAcross(l->GetHeight()) *
                               TileBytesOfKind(l->GetKind());
        best = std::max(best, bytes);
    }
    return best;
}

bool CMangaManager::HeapTest(const CMangaEngine& engine, uint64_t& requiredBytes) {
    requiredBytes = std::max(GetLargestLayerMemory(engine), kHeapTestMinBytes);
    return CanAllocateNow(requiredBytes);
}

void BeginBusy() {
    g_busyCursor = BeginWaitCursor();
    ++g_busyDepth;
}

void EndBusy() {
    RestoreCursor(g_busyCursor);
    // An unmatched EndBusy leaves the depth at 0, so the next BeginBusy is still reported.
    if (g_busyDepth > 0) --g_busyDepth;
}

bool IsBusy() {
    return g_busyDepth > 0;
}

}  // namespace neet
