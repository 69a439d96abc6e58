// Auto-save: the crash-recovery copy of an open document, written in small steps between the
// user's edits (one layer's pixel blocks per step, the XML part last) and packed into one MDP
// file that replaces the previous copy only once it is complete. An edit during a cycle starts
// the cycle over, so a finished copy always shows one state of the document; the packing runs on
// a worker thread, as it reads only the files the cycle wrote. Also the info file that records
// the document's path beside the copy, and the recovery that opens a copy again.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "formats/mdp/mdp_options.h"

namespace neet {

class CMangaEngine;
class CMangaUndo;
class CPackWriter;

// Milliseconds, monotonic; injected so that tests drive the waits without sleeping.
using TAutoSaveClock = std::function<int64_t()>;
// True while the canvas thread still has queued events (a stroke in progress).
using TAutoSaveBusy = std::function<bool()>;

// Names of one canvas's auto-save files inside its folder.
extern const wchar_t* const kAutoSaveXml;     // "auto_save.mdi"
extern const wchar_t* const kAutoSaveBinary;  // "auto_save.mdibin"
extern const wchar_t* const kAutoSaveMdp;     // "auto_save.mdp"
extern const wchar_t* const kAutoSaveInfo;    // "auto_save_path.xml"

// Waits: a cycle starts this long after the first change, and this long after the last stroke.
constexpr int64_t kAutoSaveDelayMs = 60000;
constexpr int64_t kAutoSaveIdleMs = 5000;
// Free memory a step makes sure of before it encodes.
constexpr int64_t kAutoSaveMemoryProbe = 33554432;
// Encoding time one timer tick may spend.
constexpr int64_t kAutoSaveTickBudgetMs = 100;

// Step results.
constexpr int kAutoSaveBegan = 0;
constexpr int kAutoSaveLayerWritten = 1;
constexpr int kAutoSaveComplete = 2;
constexpr int kAutoSaveNotDue = 3;
constexpr int kAutoSaveCancelled = 4;

// The auto-save progress of one canvas. The document state is the history's change counter,
// which moves with every edit, undo and redo and never comes back to an earlier value.
class CAutoSave {
public:
    // A null clock reads the program clock.
    explicit CAutoSave(TAutoSaveClock clock = nullptr);
    ~CAutoSave();
    CAutoSave(const CAutoSave&) = delete;
    CAutoSave& operator=(const CAutoSave&) = delete;

    // No step is due while busy answers true.
    void SetBusyCheck(TAutoSaveBusy busy) { m_busy = std::move(busy); }

    void CloseWriter();
    // A new chunk writer on the path (created or truncated); false when it cannot be opened.
    bool OpenWriter(const std::wstring& binaryPath);
    // Allocates and frees the probe; on failure the object fails and the writer is closed.
    bool CheckMemory();

    // Whether a step should run now (starts the wait on the first check after a change).
    bool IsDue(const CMangaEngine& document, const CMangaUndo& history);
    // Only restarts the wait; the save command calls it after a successful save.
    void ResetCycle() { m_timerRunning = false; }
    // A stroke ended.
    void NoteUserInput() { m_lastInput = Now(); }

    // One step of the cycle: kAutoSaveNotDue, kAutoSaveBegan (a new cycle, nothing written),
    // kAutoSaveLayerWritten (one layer's chunks), kAutoSaveComplete (the XML part and the rest of
    // the binary part written and closed) or kAutoSaveCancelled (a failure: memory, a file that
    // cannot be created or written; nothing is auto-saved for this canvas any more). compress is
    // that of MDPSaveOptions (0 block-compresses).
    int Step(CMangaEngine& document, const CMangaUndo& history, const std::wstring& xmlPath,
             const std::wstring& binaryPath, int compress);

    bool HasFailed() const { return m_failed; }
    int GetNextLayer() const { return m_nextLayer; }
    int64_t GetEncodeTime() const { return m_encodeTime; }
    int64_t GetCycleStart() const { return m_cycleStart; }

private:
    int64_t Now() const { return m_clock ? m_clock() : 0; }

    TAutoSaveClock m_clock;
    TAutoSaveBusy m_busy;
    bool m_cycleRunning = false;
    uint64_t m_cycleState = 0;  // the change counter the running cycle saves
    bool m_hasSaved = false;
    uint64_t m_savedState = 0;  // the change counter of the last completed copy
    bool m_timerRunning = false;
    int64_t m_timerStart = 0;
    int64_t m_lastInput = 0;
    int64_t m_encodeTime = 0;
    int64_t m_cycleStart = 0;
    std::unique_ptr<CPackWriter> m_writer;
    bool m_failed = false;
    int m_nextLayer = -1;
};

// The info file: the document's title (its path once saved) in the "path" attribute of the
// root "Zaduda". False when it cannot be written.
bool WriteAutoSavePath(const std::wstring& infoPath, const std::wstring& title);
// The recorded title; "Untitled" when the file cannot be read or parsed or has no "Zaduda"
// root, empty when the root has no "path".
std::wstring ReadAutoSavePath(const std::wstring& infoPath);
// Packs the two parts into the recovery copy, which is replaced only by a complete, verified
// file. False when packing failed (the previous copy stays).
bool PackAutoSave(const std::wstring& xmlPath, const std::wstring& binaryPath,
                  const std::wstring& mdpPath);
// Packs the parts (xml, binary) into the copy (mdp) as PackAutoSave does.
using TAutoSavePack = std::function<bool(
    const std::wstring& xmlPath, const std::wstring& binaryPath, const std::wstring& mdpPath)>;

// The merge of a completed cycle's two parts into the recovery copy, run on a worker thread:
// packing, checking and flushing tens of megabytes takes longer than a tick may block. The worker
// reads only the part files, never the document, so edits go on meanwhile; whoever writes the
// parts again (a new cycle, a removal) waits until IsRunning answers false or calls WaitUntilDone
// first. Only the owner's thread calls these; the worker hands back nothing but its result.
class CAutoSaveMerge {
public:
    CAutoSaveMerge() = default;
    ~CAutoSaveMerge() { WaitUntilDone(); }
    CAutoSaveMerge(const CAutoSaveMerge&) = delete;
    CAutoSaveMerge& operator=(const CAutoSaveMerge&) = delete;

    // Starts PackAutoSave (or pack, which tests hold on the worker) on the worker; false, with
    // nothing started, while one is running or when no thread can be had.
    bool Start(const std::wstring& xmlPath, const std::wstring& binaryPath,
               const std::wstring& mdpPath, TAutoSavePack pack = nullptr);
    // A merge was started and its result not yet taken.
    bool IsRunning() const { return m_result.valid(); }
    // The worker has finished and its result waits to be taken; false when none runs.
    bool IsDone() const;
    // Blocks until the worker has finished (at once when none runs); the result stays.
    void WaitUntilDone() const;
    // Waits for the worker and takes its result: that of the pack; false when none ran.
    bool TakeResult();

private:
    std::future<bool> m_result;
};

// Removes the four files of the folder (which ends in "/").
void RemoveAutoSaveFiles(const std::wstring& folder);

// What the main window's timer does for one canvas each tick: steps while they fit the tick's
// encoding budget, then on completion writes the info file and packs the copy, and on a
// cancellation removes the folder's files. The last step's result.
int RunAutoSaveTick(CAutoSave& autoSave, CMangaEngine& document, const CMangaUndo& history,
                    const std::wstring& folder);

// Opens the recovery copy of the folder into document (as a document is opened), titled with
// the recorded path and marked modified. False when the copy does not load.
bool LoadAutoSave(CMangaEngine& document, const std::wstring& folder, MDPLoadOptions& options);

}  // namespace neet
