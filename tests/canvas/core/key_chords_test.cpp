/*
 * Checks the recorder that turns key presses and releases into the chord now held, in press order,
 * and into taps. Most tests feed events to a CMangaKeyState and then query it, with time coming
 * from a fake clock that moves only when a test adds to it. The choice between Ctrl and Alt as the
 * subtracting key is a setting outside the recorder, so the fixture restores it after each test.
 * Polling of the physical keys goes through a replaceable function and needs no recorded events.
 * The last test shares one recorder between a writing and a reading thread.
 */
#include "canvas/core/key_chords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"

namespace key_chords_test {

using namespace neet;

constexpr uint64_t kShift = kVkShift;
constexpr uint64_t kCtrl = kVkControl;
constexpr uint64_t kAlt = kVkAlt;
constexpr uint64_t kSpace = kVkSpace;

// Milliseconds returned by FakeNow. Only differences matter, so a test may go on adding to it from
// case to case without resetting it.
int64_t g_nowMs = 0;
int64_t FakeNow() {
    return g_nowMs;
}

class KeyChordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nowMs = 5000;
        SetTimeSource(&FakeNow);
    }
    // The time source and the Alt setting outlive the fixture object; without this the last row of
    // the chord table would decide how later tests read Ctrl and Alt.
    void TearDown() override {
        SetTimeSource(nullptr);
        SetUseAltModifier(false);
    }
    CMangaKeyState keys;
};

TEST_F(KeyChordsTest, NewStateIsEmpty) {
    EXPECT_TRUE(keys.IsEmpty());
    EXPECT_EQ(keys.GetPosition(), 0);
    EXPECT_TRUE(keys.IsExactly({}));
    EXPECT_FALSE(keys.IsChordShift());
    uint64_t ms = 0;
    EXPECT_FALSE(keys.WasTapped(0, ms));  // zeroed events are no press/release pair
}

// Press and Release return true only when they record an event, and the position counts recorded
// events. Shift down, Shift again, a stray Ctrl release, Shift up and Shift up again therefore end
// at position 2, not 5.
TEST_F(KeyChordsTest, AutoRepeatAndStrayReleasesRecordNothing) {
    EXPECT_TRUE(keys.Press(kShift));
    EXPECT_FALSE(keys.Press(kShift));
    EXPECT_EQ(keys.GetPosition(), 1);
    EXPECT_FALSE(keys.Release(kCtrl));
    EXPECT_EQ(keys.GetPosition(), 1);
    EXPECT_TRUE(keys.Release(kShift));
    EXPECT_FALSE(keys.Release(kShift));
    EXPECT_EQ(keys.GetPosition(), 2);
    EXPECT_TRUE(keys.IsEmpty());
}

TEST_F(KeyChordsTest, ChordsKeepPressOrderAndExactSets) {
    keys.Press(kSpace);
    EXPECT_TRUE(keys.IsChordSpace());
    EXPECT_FALSE(keys.IsChordSpaceCtrl());
    keys.Press(kCtrl);
    EXPECT_EQ(keys.GetNewestChord(), (std::vector<uint64_t>{kSpace, kCtrl}));
    EXPECT_TRUE(keys.IsChordSpaceCtrl());
    EXPECT_FALSE(keys.IsChordSpace());
    EXPECT_FALSE(keys.IsChordCtrl());
    keys.Press(kAlt);
    EXPECT_TRUE(keys.IsChordSpaceCtrlAlt());
    EXPECT_FALSE(keys.IsChordSpaceCtrl());
    keys.Release(kAlt);
    // Space was pressed first, so this takes a key from the front of the chord; Ctrl, pressed
    // after it and still held, must remain alone.
    keys.Release(kSpace);
    EXPECT_EQ(keys.GetNewestChord(), (std::vector<uint64_t>{kCtrl}));
    EXPECT_TRUE(keys.IsChordCtrl());
    EXPECT_FALSE(keys.IsChordSpaceCtrl());
}

// Each chord test against every chord of a small table: true exactly where the table says.
TEST_F(KeyChordsTest, ChordTestTable) {
    using K = CMangaKeyState;
    struct Test {
        const char* name;
        bool (K::*test)() const;
    };
    const Test tests[] = {
        {"Shift", &K::IsChordShift},
        {"Ctrl", &K::IsChordCtrl},
        {"Alt", &K::IsChordAlt},
        {"Space", &K::IsChordSpace},
        {"A", &K::IsChordA},
        {"Z", &K::IsChordZ},
        {"AltCtrl", &K::IsChordAltCtrl},
        {"AltShift", &K::IsChordAltShift},
        {"Rotate", &K::IsRotateChord},
        {"EmptyOrShift", &K::IsEmptyOrShift},
        {"Add", &K::IsAddChord},
        {"Subtract", &K::IsSubtractChord},
        {"Intersect", &K::IsIntersectChord},
        {"NoCombine", &K::HasNoCombineChord},
        {"ToolKeys", &K::AllowsToolKeys},
        {"MoveKeys", &K::AllowsMoveKeys},
    };
    // One chord in press order, the Alt setting it is tested under, and the names of the tests
    // that must be true. Any test not named must be false, so a new entry in the tests table has
    // to be added to each row where it holds.
    struct Row {
        std::vector<uint64_t> chord;
        bool altSubtracts;
        std::vector<const char*> trueTests;
    };
    // The setting swaps the roles of Ctrl and Alt: Ctrl alone subtracts when it is off and
    // combines nothing when it is on, while Alt alone does the reverse.
    const std::vector<Row> rows = {
        {{}, false, {"EmptyOrShift", "NoCombine", "ToolKeys", "MoveKeys"}},
        {{kShift}, false, {"Shift", "EmptyOrShift", "Add", "ToolKeys", "MoveKeys"}},
        {{kCtrl}, false, {"Ctrl", "Subtract", "ToolKeys", "MoveKeys"}},
        {{kCtrl}, true, {"Ctrl", "NoCombine"}},
        {{kAlt}, false, {"Alt", "NoCombine"}},
        {{kAlt}, true, {"Alt", "Subtract", "ToolKeys", "MoveKeys"}},
        {{kCtrl, kShift}, false, {"Intersect", "ToolKeys", "MoveKeys"}},
        {{kShift, kCtrl}, true, {"NoCombine", "MoveKeys"}},
        {{kShift, kAlt}, true, {"AltShift", "Intersect", "ToolKeys"}},
        {{kShift, kAlt}, false, {"AltShift", "NoCombine"}},
        {{kAlt, kCtrl}, false, {"AltCtrl", "NoCombine"}},
        {{kVkNonConvert}, false, {"Rotate", "NoCombine"}},
        {{kSpace, kShift}, false, {"Rotate", "NoCombine"}},
        {{kAlt, kSpace}, false, {"Rotate", "NoCombine"}},
        {{kSpace}, false, {"Space", "NoCombine"}},
        {{kVkA}, false, {"A", "NoCombine"}},
        {{kVkZ}, false, {"Z", "NoCombine"}},
        {{kShift, kVkZ}, false, {"NoCombine"}},
    };
    for (const Row& r : rows) {
        CMangaKeyState k;
        SetUseAltModifier(r.altSubtracts);
        // A key listed twice in a row would be taken as auto-repeat and return false, which ends
        // the test here instead of checking a shorter chord than the row states.
        for (uint64_t key : r.chord) ASSERT_TRUE(k.Press(key));
        for (const Test& t : tests) {
            bool want = false;
            // Compares the text, since equal literals need not share an address. A misspelt name
            // matches no test, so the test it was meant for is expected to be false.
            for (const char* n : r.trueTests) want = want || std::string(n) == t.name;
            EXPECT_EQ((k.*t.test)(), want)
                << t.name << " chord of " << r.chord.size() << " keys, first "
                << (r.chord.empty() ? 0 : r.chord[0]) << ", alt subtracts " << r.altSubtracts;
        }
    }
}

// A tap is a release right after the press of the same key, less than 200 ms apart.
TEST_F(KeyChordsTest, TapsUpToButNotIncluding200Ms) {
    const struct {
        int64_t held;
        bool quick;
    } cases[] = {{0, true}, {199, true}, {200, false}, {1000, false}};
    for (const auto& c : cases) {
        CMangaKeyState k;
        k.Press(kVkNonConvert);
        g_nowMs += c.held;
        k.Release(kVkNonConvert);
        // A value no case expects, so the 0 ms case fails if WasTapped leaves the output
        // unwritten.
        uint64_t ms = 12345;
        EXPECT_TRUE(k.WasTapped(kVkNonConvert, ms)) << c.held;
        EXPECT_EQ(ms, static_cast<uint64_t>(c.held));
        EXPECT_EQ(k.WasQuickTap(kVkNonConvert), c.quick) << c.held;
        EXPECT_FALSE(k.WasTapped(kShift, ms));
    }
}

TEST_F(KeyChordsTest, AnotherKeyInBetweenIsNoTap) {
    keys.Press(kVkNonConvert);
    keys.Press(kShift);
    keys.Release(kShift);
    // The newest event is now the release of this key, but the one before it is the release of
    // Shift, so the two do not form a press and release of one key.
    keys.Release(kVkNonConvert);
    uint64_t ms = 0;
    EXPECT_FALSE(keys.WasTapped(kVkNonConvert, ms));
    EXPECT_FALSE(keys.WasQuickTap(kVkNonConvert));
    // A press still held is no tap either.
    keys.Press(kVkNonConvert);
    EXPECT_FALSE(keys.WasTapped(kVkNonConvert, ms));
}

// The ring wraps after 64 events: the next event overwrites slot 0 and the newest chord stays
// right, and a tap across the wrap is still found.
TEST_F(KeyChordsTest, RingWrapsAndKeepsTheNewestChord) {
    keys.Press(kCtrl);  // held through the whole run
    for (int i = 0; i < 31; ++i) {
        keys.Press(kShift);
        keys.Release(kShift);
    }
    // One Ctrl press and 31 pairs of Shift events make 1 + 62 = 63; the next event is the 64th and
    // brings the position back to 0.
    EXPECT_EQ(keys.GetPosition(), 63);
    keys.Press(kVkNonConvert);
    EXPECT_EQ(keys.GetPosition(), 0);
    EXPECT_EQ(keys.GetNewestChord(), (std::vector<uint64_t>{kCtrl, kVkNonConvert}));
    g_nowMs += 50;
    keys.Release(kVkNonConvert);
    EXPECT_EQ(keys.GetPosition(), 1);
    EXPECT_TRUE(keys.WasQuickTap(kVkNonConvert));
    EXPECT_TRUE(keys.IsChordCtrl());
    // These 400 events overwrite the whole ring several times, the Ctrl press included, yet Ctrl
    // must stay in the chord. A held key may not depend on its press event still being in the
    // ring. The position ends at 401 % 64 = 17.
    for (int i = 0; i < 200; ++i) {
        keys.Press(kAlt);
        keys.Release(kAlt);
    }
    EXPECT_EQ(keys.GetPosition(), (1 + 400) % 64);
    EXPECT_TRUE(keys.IsChordCtrl());
}

// A key held at the moment of clearing is out of the chord until pressed again; its release
// before that is ignored.
TEST_F(KeyChordsTest, ClearForgetsHeldKeys) {
    keys.Press(kSpace);
    keys.Press(kShift);
    keys.Clear();
    EXPECT_EQ(keys.GetPosition(), 0);
    EXPECT_TRUE(keys.IsEmpty());
    EXPECT_FALSE(keys.Release(kSpace));
    EXPECT_TRUE(keys.Press(kShift));  // auto-repeat of the held key brings it back
    EXPECT_TRUE(keys.IsChordShift());
}

// Stands in for the keyboard. It is global because FakeDown is passed as a plain function and can
// capture nothing, so each test must clear it before use.
bool g_down[256] = {};
bool FakeDown(int key) {
    return key >= 0 && key < 256 && g_down[key];
}

TEST_F(KeyChordsTest, PhysicalPollCoversItsListOnly) {
    std::fill(std::begin(g_down), std::end(g_down), false);
    EXPECT_TRUE(CMangaKeyState::NoKeyPhysicallyHeld(&FakeDown));
    EXPECT_FALSE(CMangaKeyState::IsEscapeDown(&FakeDown));
    // Polled codes are paired with close neighbours that are not, to pin the ends of the ranges:
    // 90 counts but 91 does not, 121 but not 122, 34 but not 35, and 108 is skipped between 107
    // and 109.
    const struct {
        int key;
        bool polled;
    } cases[] = {{65, true},   {90, true},  {48, true},  {57, true},   {8, true},   {29, true},
                 {27, true},   {34, true},  {107, true}, {109, true},  {112, true}, {121, true},
                 {122, false}, {91, false}, {10, false}, {108, false}, {35, false}};
    for (const auto& c : cases) {
        // Only one key may be down per case; a polled key left over from the case before would
        // hide that an unpolled one is ignored.
        std::fill(std::begin(g_down), std::end(g_down), false);
        g_down[c.key] = true;
        EXPECT_EQ(CMangaKeyState::NoKeyPhysicallyHeld(&FakeDown), !c.polled) << c.key;
    }
    std::fill(std::begin(g_down), std::end(g_down), false);
    g_down[kVkEscape] = true;
    EXPECT_TRUE(CMangaKeyState::IsEscapeDown(&FakeDown));
    g_down[kVkEscape] = false;
}

// The GUI thread records while the canvas thread asks: every answer is one whole chord.
TEST_F(KeyChordsTest, ConcurrentRecordingAndTestsSeeWholeChords) {
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::vector<uint64_t> c = keys.GetNewestChord();
            // The writer nests Ctrl inside Shift, so only these three chords ever exist. Ctrl
            // alone, or Ctrl before Shift, would mean a half-updated chord was read.
            const bool whole = c.empty() || c == std::vector<uint64_t>{kShift} ||
                               c == std::vector<uint64_t>{kShift, kCtrl};
            if (!whole) ++torn;
            // This is a separate query and may see a later chord than the one above, which does no
            // harm because move keys are allowed in all three.
            if (!keys.AllowsMoveKeys()) ++torn;
        }
    });
    for (int i = 0; i < 20000; ++i) {
        keys.Press(kShift);
        keys.Press(kCtrl);
        keys.Release(kCtrl);
        keys.Release(kShift);
    }
    stop = true;
    // The reader uses the fixture's recorder and this function's locals, so it must end before
    // they go away and before the count is final.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(keys.IsEmpty());
}

}  // namespace key_chords_test
