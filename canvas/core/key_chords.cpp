/*
 * Records key presses and releases in two parallel rings, one of events and one of the full chord
 * held after each event. Press and Release copy the newest chord, change the copy and store it
 * through Write, which advances the shared position. The chord tests then compare the newest chord
 * with fixed key sets, while the tap tests read the last two events. A mutex guards the rings and
 * the position. The physical-key queries bypass the rings and ask the platform, or a query
 * function passed in.
 */
#include "canvas/core/key_chords.h"

#include <algorithm>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"

namespace neet {

namespace {

constexpr uint64_t kShift = kVkShift;
constexpr uint64_t kCtrl = kVkControl;
constexpr uint64_t kAlt = kVkAlt;
constexpr uint64_t kSpace = kVkSpace;

// The keys asked of the platform before a chord is taken for stale: letters, digits, editing
// and navigation keys, the modifiers, and F1..F10.
std::vector<int> PollingList() {
    std::vector<int> keys;
    for (int k = 65; k <= 90; ++k) keys.push_back(k);
    for (int k = 48; k <= 57; ++k) keys.push_back(k);
    for (int k : {8, 9, 12, 13, 16, 17, 18, 27, 32, 37, 38, 39, 40, 45, 46, 107, 109, 29, 33, 34})
        keys.push_back(k);
    for (int k = 112; k <= 121; ++k) keys.push_back(k);
    return keys;
}

bool Contains(const std::vector<uint64_t>& chord, uint64_t key) {
    return std::find(chord.begin(), chord.end(), key) != chord.end();
}

}  // namespace

// Both rings get their full size here, so the newest slot can be read before any key arrives and
// holds an empty chord.
CMangaKeyState::CMangaKeyState() : chords(kRingSize), events(kRingSize) {}

uint64_t CMangaKeyState::SubtractKey() {
    return UseAltModifier() ? kAlt : kCtrl;
}

// The caller must hold the mutex. The event and the resulting chord share one slot, and position
// ends up on the next slot to overwrite.
void CMangaKeyState::Write(uint64_t key, bool down, std::vector<uint64_t> chord) {
    events[position] = TKeyEvent{key, down, static_cast<uint64_t>(GetTimeMs())};
    chords[position] = std::move(chord);
    position = (position + 1) % kRingSize;
}

bool CMangaKeyState::Press(uint64_t key) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<uint64_t>& newest = chords[Newest(position)];
    // A repeated press of a held key adds no event, so a chord never holds a key twice and a long
    // hold keeps its first press time.
    if (Contains(newest, key)) return false;
    // Copied, because the older slot must keep the chord as it was before this press.
    std::vector<uint64_t> chord = newest;
    chord.push_back(key);
    Write(key, true, std::move(chord));
    return true;
}

bool CMangaKeyState::Release(uint64_t key) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<uint64_t>& newest = chords[Newest(position)];
    if (!Contains(newest, key)) return false;
    std::vector<uint64_t> chord;
    for (uint64_t k : newest)
        if (k != key) chord.push_back(k);
    Write(key, false, std::move(chord));
    return true;
}

void CMangaKeyState::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    position = 0;
    // After the rewind to 0 the newest slot is the last one of the ring, so emptying only the
    // first would leave an old chord in force.
    for (auto& c : chords) c.clear();
}

bool CMangaKeyState::IsEmpty() const {
    std::lock_guard<std::mutex> lock(mutex);
    return chords[Newest(position)].empty();
}

// The caller must hold the mutex, which lets several tests judge the same chord under one lock.
// Order doesn't matter: with equal sizes and no repeated keys, finding each held key in the list
// proves the sets equal. Shift+Ctrl+A fails against Shift+Ctrl on size alone.
bool CMangaKeyState::IsExactlyLocked(std::initializer_list<uint64_t> keys) const {
    const std::vector<uint64_t>& newest = chords[Newest(position)];
    if (newest.size() != keys.size()) return false;
    for (uint64_t k : newest)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) return false;
    return true;
}

bool CMangaKeyState::IsExactly(std::initializer_list<uint64_t> keys) const {
    std::lock_guard<std::mutex> lock(mutex);
    return IsExactlyLocked(keys);
}

// True when the last two events are the press and release of this key; an event of another key in
// between breaks the tap. Pressed at 1000 and released at 1120, it gives 120. On false, elapsedMs
// is left untouched.
bool CMangaKeyState::WasTapped(uint64_t key, uint64_t& elapsedMs) const {
    std::lock_guard<std::mutex> lock(mutex);
    const TKeyEvent& release = events[Newest(position)];
    // Adding kRingSize before subtracting keeps the index from going negative when position is 0
    // or 1.
    const TKeyEvent& press = events[(position + kRingSize - 2) % kRingSize];
    if (release.key != key || release.down || press.key != key || !press.down) return false;
    elapsedMs = release.timeMs - press.timeMs;
    return true;
}

bool CMangaKeyState::WasQuickTap(uint64_t key) const {
    uint64_t ms = 0;
    return WasTapped(key, ms) && ms < kTapMs;
}

bool CMangaKeyState::NoKeyPhysicallyHeld(TKeyQuery isDown) {
    static const std::vector<int> keys = PollingList();
    if (!isDown) isDown = &IsKeyDown;
    for (int k : keys)
        if (isDown(k)) return false;
    return true;
}

bool CMangaKeyState::IsHeld(int virtualKey, TKeyQuery isDown) {
    return (isDown ? isDown : &IsKeyDown)(virtualKey);
}

bool CMangaKeyState::IsEscapeDown(TKeyQuery isDown) {
    return IsHeld(kVkEscape, isDown);
}

int CMangaKeyState::GetPosition() const {
    std::lock_guard<std::mutex> lock(mutex);
    return position;
}

// Returns a copy, so the caller can read it after the lock is gone.
std::vector<uint64_t> CMangaKeyState::GetNewestChord() const {
    std::lock_guard<std::mutex> lock(mutex);
    return chords[Newest(position)];
}

// --- Chord tests ---------------------------------------------------------------------------------

bool CMangaKeyState::IsChordShift() const {
    return IsExactly({kShift});
}
bool CMangaKeyState::IsChordCtrl() const {
    return IsExactly({kCtrl});
}
bool CMangaKeyState::IsChordAlt() const {
    return IsExactly({kAlt});
}
bool CMangaKeyState::IsChordSpace() const {
    return IsExactly({kSpace});
}
bool CMangaKeyState::IsChordA() const {
    return IsExactly({kVkA});
}
bool CMangaKeyState::IsChordZ() const {
    return IsExactly({kVkZ});
}
bool CMangaKeyState::IsChordAltCtrl() const {
    return IsExactly({kAlt, kCtrl});
}
bool CMangaKeyState::IsChordAltShift() const {
    return IsExactly({kAlt, kShift});
}
bool CMangaKeyState::IsChordSpaceCtrl() const {
    return IsExactly({kSpace, kCtrl});
}
bool CMangaKeyState::IsChordSpaceCtrlAlt() const {
    return IsExactly({kSpace, kCtrl, kAlt});
}

bool CMangaKeyState::IsRotateChord() const {
    std::lock_guard<std::mutex> lock(mutex);
    return IsExactlyLocked({kVkNonConvert}) || IsExactlyLocked({kSpace, kShift}) ||
           IsExactlyLocked({kSpace, kAlt});
}

bool CMangaKeyState::IsEmptyOrShift() const {
    std::lock_guard<std::mutex> lock(mutex);
    return chords[Newest(position)].empty() || IsExactlyLocked({kShift});
}

bool CMangaKeyState::IsAddChord() const {
    return IsExactly({kShift});
}

bool CMangaKeyState::IsSubtractChord() const {
    return IsExactly({SubtractKey()});
}

bool CMangaKeyState::IsIntersectChord() const {
    return IsExactly({kShift, SubtractKey()});
}

// Also true for an empty chord and for larger ones such as Shift+Space, since only the three exact
// combinations are ruled out.
bool CMangaKeyState::HasNoCombineChord() const {
    const uint64_t sub = SubtractKey();
    std::lock_guard<std::mutex> lock(mutex);
    return !IsExactlyLocked({kShift}) && !IsExactlyLocked({sub}) && !IsExactlyLocked({kShift, sub});
}

bool CMangaKeyState::AllowsToolKeys() const {
    const uint64_t sub = SubtractKey();
    std::lock_guard<std::mutex> lock(mutex);
    return chords[Newest(position)].empty() || IsExactlyLocked({kShift}) ||
           IsExactlyLocked({sub}) || IsExactlyLocked({kShift, sub});
}

bool CMangaKeyState::AllowsMoveKeys() const {
    const uint64_t sub = SubtractKey();
    std::lock_guard<std::mutex> lock(mutex);
    return chords[Newest(position)].empty() || IsExactlyLocked({kShift}) ||
           IsExactlyLocked({sub}) || IsExactlyLocked({kShift, kCtrl});
}

}  // namespace neet
