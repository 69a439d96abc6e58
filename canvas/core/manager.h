// The process-wide core of the canvas side: the tool state, live ruler, brush manager, settings
// and pen presence that every open document shares, the internal clipboard, and the table
// of 32 open documents that canvases attach to and release.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/geometry/rect.h"
#include "engine/command/session.h"

namespace neet {

class CBrushInfo;
class CBrushManager;
class CMangaEngine;
class CMangaSettings;
struct CMangaSnapState;
class CMangaToolState;
class CMangaUndo;
class CMangaManager;

// The pen's presence and pose for the cursor and the tools' questions; its samples travel in the
// pointer events only. The GUI thread writes the pen flags while the canvas thread asks whether
// the pen is active, so they are atomic; the pose is only read on the GUI thread.
struct CMangaTabletState {
    // The pen came into proximity once this run; never cleared.
    std::atomic<bool> tabletSeen{false};
    // Between the pen's proximity enter and leave.
    std::atomic<bool> inProximity{false};
    double altitude = 0.0;  // 1 upright, 0 flat; -1 while the right button is held on the canvas
    double azimuth = 0.0;   // fraction of a full turn in [0, 1)

    // Altitude and azimuth from the pen's tilt angles in degrees.
    void SetTilt(double tiltX, double tiltY);
    // The right button makes the samples act as the secondary button until it is released;
    // the release sets the pen upright.
    void PressRightButton() { altitude = -1.0; }
    void ReleaseRightButton() { altitude = 1.0; }
};

// The internal clipboard: a document of its own and the region it was copied from.
struct CMangaOwnClipboard {
    std::unique_ptr<CMangaSession> document;  // null when empty
    TRect rect;
};

class CMangaManager {
public:
    static constexpr int kDocumentSlots = 32;
    // HeapTest never asks for less than this.
    static constexpr uint64_t kHeapTestMinBytes = 64ull << 20;

    // The shared instance, made on first use (GUI thread, before any canvas thread runs) and
    // kept until the process ends.
    static CMangaManager& Instance();

    // A private core with its own tool state, brushes, settings and documents (reference-image
    // window, benchmark runs, brush previews). An owned record that cannot be had stays null.
    CMangaManager();
    ~CMangaManager();
    CMangaManager(const CMangaManager&) = delete;
    CMangaManager& operator=(const CMangaManager&) = delete;

    CMangaToolState* GetToolState() const { return toolState.get(); }
    CMangaSnapState* GetSnapState() const { return snapState.get(); }
    CBrushManager* GetBrushManager() const { return brushManager.get(); }
    CMangaSettings* GetSettings() const { return settings.get(); }
    CMangaTabletState* GetTabletState() const { return tabletState.get(); }
    CMangaOwnClipboard& GetOwnClipboard() { return ownClipboard; }

    // A new document linked to this core's records and drawn as its settings ask; null when
    // memory ran out.
    std::unique_ptr<CMangaEngine> NewEngine();
    // After the settings changed: every held document draws its layers as they now ask (the
    // layers' pictures follow at their next refresh).
    void ApplySettingsToDocuments();
    // A new, empty document of this core's records in a session of its own; null, or a session
    // that is not valid, when memory ran out.
    std::unique_ptr<CMangaSession> NewSession();

    // --- Document slots ------------------------------------------------------------------------
    // Stores a new document in the lowest free slot with count 1. Null, with nothing created,
    // when all slots are taken or the document cannot be made.
    CMangaSession* AttachSession();
    // A further canvas on a held document: its count grows by one. Null for a document the
    // table does not hold.
    CMangaSession* AddRefSession(CMangaSession* document);
    // A canvas closed: the count drops, and at 0 the document and its history are deleted and
    // the slot freed. A document the table does not hold is ignored.
    void ReleaseSession(CMangaSession* document);
    // Canvases on the document; 0 for one the table does not hold.
    int GetSlotRefCount(const CMangaSession* document) const;
    bool HasFreeSlot() const;
    // The document of a slot; null when free or outside the table.
    CMangaSession* GetSlotSession(int slot) const;

    // The id the canvas gives a new document: the time in whole seconds, or one more than the
    // last id when the time is not larger, so ids strictly increase within a run.
    int64_t MakeDocumentId(int64_t nowSeconds);
    // A document took the id from elsewhere (a recovered auto-save): later ids stay above it.
    void ReserveDocumentId(int64_t id) {
        if (id > lastDocumentId) lastDocumentId = id;
    }

    // --- Settings presets and switches ---------------------------------------------------------
    // The main window's preset, applied before the settings file is read.
    void ApplyWindowPreset();
    bool IsSingleTouchPaint() const { return singleTouchPaint; }
    void SetSingleTouchPaint(bool b) { singleTouchPaint = b; }
    bool IsMultiTouchRotate() const { return multiTouchRotate; }
    void SetMultiTouchRotate(bool b) { multiTouchRotate = b; }

    // The brush manager's current brush for the tool: its pattern, liquify or dot brush for
    // those brush sub-modes, else `brush` (the brush list's brush or eraser). True when the dot
    // brush is active.
    bool SelectToolBrush(CBrushInfo* brush);

    // The memory the engine's largest layer needs with every tile of its grid allocated, at
    // least kHeapTestMinBytes, through requiredBytes; whether a block of that size can be
    // allocated now (it is freed at once).
    static bool HeapTest(const CMangaEngine& engine, uint64_t& requiredBytes);
    // Bytes of the layer grid of the largest raster layer with every tile allocated.
    static uint64_t GetLargestLayerMemory(const CMangaEngine& engine);

private:
    int FindSlot(const CMangaSession* document) const;

    std::unique_ptr<CMangaToolState> toolState;
    std::unique_ptr<CMangaSnapState> snapState;
    std::unique_ptr<CBrushManager> brushManager;
    std::unique_ptr<CMangaSettings> settings;
    std::unique_ptr<CMangaTabletState> tabletState;
    CMangaOwnClipboard ownClipboard;
    bool singleTouchPaint = false;
    bool multiTouchRotate = false;
    std::array<std::unique_ptr<CMangaSession>, kDocumentSlots> documents;
    std::array<int32_t, kDocumentSlots> refCounts{};
    int64_t lastDocumentId = 0;
};

// Long document commands bracket their work with these: the wait cursor shows in between.
void BeginBusy();
void EndBusy();
// Between a BeginBusy and its EndBusy: the window's timers leave the document alone.
bool IsBusy();

}  // namespace neet
