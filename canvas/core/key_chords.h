// The keys held on one canvas as a short history of chords (the set of keys held after each key
// event) with the time of each event, and the chord tests the tools ask: each compares the
// newest chord with an exact set, so Space, Space+Ctrl and Space+Ctrl+Alt stay distinct.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace neet {

// Virtual-key codes the chord tests use beyond those of base/system/key_state.h.
constexpr uint64_t kVkNonConvert = 29;
constexpr uint64_t kVkA = 65;
constexpr uint64_t kVkZ = 90;

struct TKeyEvent {
    uint64_t key = 0;
    bool down = false;
    uint64_t timeMs = 0;
};

// Recorded on the GUI thread, read there and on the canvas thread: every access takes the lock.
class CMangaKeyState {
public:
    static constexpr int kRingSize = 64;
    // A press and release closer than this is a tap.
    static constexpr uint64_t kTapMs = 200;

    CMangaKeyState();

    // False, with nothing recorded, when the key is already held (auto-repeat).
    bool Press(uint64_t key);
    // False, with nothing recorded, when the key is not held.
    bool Release(uint64_t key);
    // Forgets every chord (the events stay); keys held now count again only after a new press.
    void Clear();

    bool IsEmpty() const;
    bool IsExactly(std::initializer_list<uint64_t> keys) const;
    bool IsExactlyKey(uint64_t key) const { return IsExactly({key}); }
    // The newest event released the key and the one before pressed it; elapsedMs is the time
    // between them.
    bool WasTapped(uint64_t key, uint64_t& elapsedMs) const;
    // The tap rule of the non-convert key: pressed and released less than kTapMs apart.
    bool WasQuickTap(uint64_t key) const;

    // Asks the platform about each key of the polling list; true when none is held. The query
    // is replaceable for tests.
    using TKeyQuery = bool (*)(int virtualKey);
    static bool NoKeyPhysicallyHeld(TKeyQuery isDown = nullptr);
    static bool IsHeld(int virtualKey, TKeyQuery isDown = nullptr);
    static bool IsEscapeDown(TKeyQuery isDown = nullptr);

    // --- Chord tests ---------------------------------------------------------------------------
    bool IsChordShift() const;
    bool IsChordCtrl() const;
    bool IsChordAlt() const;
    bool IsChordSpace() const;
    bool IsChordA() const;
    bool IsChordZ() const;
    bool IsChordAltCtrl() const;
    bool IsChordAltShift() const;
    bool IsChordSpaceCtrl() const;
    bool IsChordSpaceCtrlAlt() const;
    bool IsRotateChord() const;
    bool IsEmptyOrShift() const;
    // Selection combining; the subtract key is Alt while the Alt modifier switch is on, else
    // Ctrl.
    bool IsAddChord() const;
    bool IsSubtractChord() const;
    bool IsIntersectChord() const;
    bool HasNoCombineChord() const;
    bool AllowsToolKeys() const;
    bool AllowsMoveKeys() const;

    // The ring as stored, for inspection.
    int GetPosition() const;
    std::vector<uint64_t> GetNewestChord() const;

private:
    static int Newest(int position) { return (position + kRingSize - 1) % kRingSize; }
    static uint64_t SubtractKey();
    bool IsExactlyLocked(std::initializer_list<uint64_t> keys) const;
    void Write(uint64_t key, bool down, std::vector<uint64_t> chord);

    mutable std::mutex mutex;
    int position = 0;
    std::vector<std::vector<uint64_t>> chords;
    std::vector<TKeyEvent> events;
};

}  // namespace neet
