// Random round trips through the history: a seeded generator makes edits of every kind on a
// document with folders, masks, offsets and every raster depth, each recorded by its push; the
// document's digest after each is kept, and undo to the start, redo to the end and random mixes
// of undo, redo and new edits must reach exactly the recorded digests. The same runs go under
// budgets that drop steps, and with the tile stores on one thread against four.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_tiles.h"
#include "engine/selection/selection.h"
#include "tests/engine/history/document_digest.h"
#include "tests/engine/history/random_edits.h"

namespace neet {
namespace undo_roundtrip_test {

constexpr int kCanvasWidth = 300;
constexpr int kCanvasHeight = 200;
constexpr int kEdits = 200;
constexpr int kMixActions = 200;

struct TStep {
    const char* edit = "";
    TEditRecord record;
};

// One seed's run: states[k] is the digest before step k, steps[k] the edit that led on to
// states[k + 1]; cur is the state the document is in. The two lists follow the history as it
// drops steps (undone ones at a new edit, the oldest past 128).
class CRoundTrip {
public:
    explicit CRoundTrip(uint32_t seed) : world(seed), seed(seed) {}

    bool Start() {
        if (!BuildTestDocument(world.doc, kCanvasWidth, kCanvasHeight, seed, &world.ruler)) {
            ADD_FAILURE() << "seed " << seed << ": the test document could not be built";
            return false;
        }
        states.push_back(DigestDocument(world.doc, &world.ruler));
        return true;
    }

    // False after a failure was reported.
    bool Edit(const char* phase) {
        ++action;
        CMangaUndo& undo = world.undo;
        const uint64_t before = undo.changeCounter;
        TEditRecord record;
        const TEditKind* kind = ApplyRandomEdit(world, record);
        if (!kind) return true;
        TDocumentDigest now = DigestDocument(world.doc, &world.ruler);
        if (undo.changeCounter == before) {
            if (!SameDocumentState(states[size_t(cur)], now))
                return Fail(phase, kind->name, record,
                            "the edit changed the document without a history step",
                            states[size_t(cur)], now);
            return true;
        }
        const CMangaUndoItem* item =
            undo.GetUndoItem((undo.GetPosition() + kUndoSteps - 1) % kUndoSteps);
        if (item->code != record.code || item->label != record.label)
            return Fail(phase, kind->name, record,
                        "the newest step holds code " + std::to_string(item->code) + " '" +
                            item->label + "'",
                        now, now);
        states.resize(size_t(cur) + 1);
        steps.resize(size_t(cur));
        states.push_back(std::move(now));
        steps.push_back(TStep{kind->name, record});
        while (states.size() > size_t(undo.GetCount()) + 1) {
            states.erase(states.begin());
            steps.erase(steps.begin());
        }
        cur = static_cast<int>(states.size()) - 1;
        return CheckRing(phase);
    }

    bool Undo(const char* phase) {
        ++action;
        const TStep& step = steps[size_t(cur) - 1];
        int code = -2;
        world.undo.Undo(&world.doc, &world.view, &code);
        if (code != step.record.code)
            return Fail(phase, step.edit, step.record, "undo reported code " + std::to_string(code),
                        states[size_t(cur) - 1], DigestDocument(world.doc, &world.ruler));
        --cur;
        return Compare(phase, "undo", step) && CheckRing(phase);
    }

    bool Redo(const char* phase) {
        ++action;
        const TStep& step = steps[size_t(cur)];
        int code = -2;
        world.undo.Redo(&world.doc, &world.view, &code);
        if (code != step.record.code)
            return Fail(phase, step.edit, step.record, "redo reported code " + std::to_string(code),
                        states[size_t(cur) + 1], DigestDocument(world.doc, &world.ruler));
        ++cur;
        return Compare(phase, "redo", step) && CheckRing(phase);
    }

    bool CanUndo() const { return cur > 0; }
    bool CanRedo() const { return size_t(cur) + 1 < states.size(); }
    int Current() const { return cur; }
    int Steps() const { return static_cast<int>(steps.size()); }

    THistoryWorld world;

private:
    bool Compare(const char* phase, const char* move, const TStep& step) {
        const TDocumentDigest now = DigestDocument(world.doc, &world.ruler);
        if (SameDocumentState(states[size_t(cur)], now)) return true;
        return Fail(phase, step.edit, step.record,
                    std::string(move) + " did not reach the recorded state " + std::to_string(cur),
                    states[size_t(cur)], now);
    }

    bool CheckRing(const char* phase) {
        const CMangaUndo& undo = world.undo;
        const bool ok = states.size() == size_t(undo.GetCount()) + 1 &&
                        cur == undo.GetCount() + undo.GetUndoneOffset() &&
                        undo.CanUndo() == CanUndo() && undo.CanRedo() == CanRedo();
        if (ok) return true;
        ADD_FAILURE() << "seed " << seed << ", action " << action << " (" << phase
                      << "): the ring holds " << undo.GetCount() << " steps, offset "
                      << undo.GetUndoneOffset() << "; expected " << states.size() - 1
                      << " steps at state " << cur;
        return false;
    }

    bool Fail(const char* phase, const char* edit, const TEditRecord& record,
              const std::string& what, const TDocumentDigest& expected,
              const TDocumentDigest& actual) {
        ADD_FAILURE() << "seed " << seed << ", action " << action << " (" << phase << "), state "
                      << cur << ", edit '" << edit << "' code " << record.code << " '"
                      << record.label << "' " << record.detail << ": " << what << "\n"
                      << DescribeDigestDifference(expected, actual);
        return false;
    }

    uint32_t seed;
    int action = 0;
    int cur = 0;
    std::vector<TDocumentDigest> states;
    std::vector<TStep> steps;
};

class UndoRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(UndoRoundTrip, EveryStateReachedEqualsTheRecordedOne) {
    CRoundTrip run(GetParam());
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < kEdits; ++i)
        if (!run.Edit("edits")) return;
    ASSERT_GT(run.Steps(), kEdits / 2) << "too few edits applied to mean anything";

    while (run.CanUndo())
        if (!run.Undo("undo to the start")) return;
    EXPECT_FALSE(run.world.undo.CanUndo());
    int code = -2;
    const TDocumentDigest start = DigestDocument(run.world.doc, &run.world.ruler);
    EXPECT_EQ(run.world.undo.Undo(&run.world.doc, &run.world.view, &code), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(DigestDocument(run.world.doc, &run.world.ruler), start)
        << "an undo past the start changed the document";

    while (run.CanRedo())
        if (!run.Redo("redo to the end")) return;
    EXPECT_FALSE(run.world.undo.CanRedo());
    code = -2;
    EXPECT_EQ(run.world.undo.Redo(&run.world.doc, &run.world.view, &code), 0);
    EXPECT_EQ(code, -1);

    TEditRng choice(GetParam() + 7919u);
    for (int i = 0; i < kMixActions; ++i) {
        const int pick = choice.Int(0, 99);
        bool ok = true;
        if (pick < 40 && run.CanUndo())
            ok = run.Undo("mix");
        else if (pick < 70 && run.CanRedo())
            ok = run.Redo("mix");
        else
            ok = run.Edit("mix");
        if (!ok) return;
    }
    while (run.CanUndo())
        if (!run.Undo("final undo")) return;
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoRoundTrip, ::testing::Values(1u, 2u, 3u, 4u, 5u));

// Under a budget that drops steps (at the edits, and at the undos whose redo capture no longer
// fits), every step the history still holds is undone, the step just undone is redone and must
// give back exactly the state before its undo, and undone again. The budgets walk down from what
// the whole history takes to nothing, where only the newest step is ever kept.
class CBudgetWalk {
public:
    CBudgetWalk(uint32_t seed, int64_t budget) : world(seed), seed(seed), budget(budget) {}

    bool Run(int edits) {
        if (!BuildTestDocument(world.doc, kCanvasWidth, kCanvasHeight, seed, &world.ruler)) {
            ADD_FAILURE() << "seed " << seed << ": the test document could not be built";
            return false;
        }
        world.undo.SetMemoryBudget(budget);
        states.push_back(DigestDocument(world.doc, &world.ruler));
        for (int i = 0; i < edits; ++i) {
            const uint64_t before = world.undo.changeCounter;
            TEditRecord record;
            if (!ApplyRandomEdit(world, record) || world.undo.changeCounter == before) continue;
            states.push_back(DigestDocument(world.doc, &world.ruler));
        }
        heldAfterEdits = world.undo.GetCount();
        heldBytesAfterEdits = world.undo.GetHeldMemorySize();
        // states[cur] is the document now; an undo leads to states[cur - 1].
        int cur = static_cast<int>(states.size()) - 1;
        while (world.undo.CanUndo()) {
            const int countBefore = world.undo.GetCount();
            if (!Move(false, states[size_t(cur) - 1], cur, "undo")) return false;
            if (world.undo.GetCount() < countBefore) droppedAtUndo = true;
            if (!world.undo.CanRedo()) {
                ADD_FAILURE() << Where(cur) << ": the step just undone cannot be redone";
                return false;
            }
            if (!Move(true, states[size_t(cur)], cur, "redo of the step just undone")) return false;
            if (!Move(false, states[size_t(cur) - 1], cur, "second undo")) return false;
            --cur;
        }
        undone = static_cast<int>(states.size()) - 1 - cur;
        return true;
    }

    THistoryWorld world;
    int heldAfterEdits = 0;
    int64_t heldBytesAfterEdits = 0;
    int undone = 0;
    bool droppedAtUndo = false;

private:
    bool Move(bool redo, const TDocumentDigest& expected, int cur, const char* what) {
        int code = -2;
        if (redo)
            world.undo.Redo(&world.doc, &world.view, &code);
        else
            world.undo.Undo(&world.doc, &world.view, &code);
        if (code < 0) {
            ADD_FAILURE() << Where(cur) << ": the " << what << " was refused";
            return false;
        }
        const TDocumentDigest now = DigestDocument(world.doc, &world.ruler);
        if (SameDocumentState(expected, now)) return true;
        ADD_FAILURE() << Where(cur) << ": the " << what << " (code " << code
                      << ") did not reach the recorded state\n"
                      << DescribeDigestDifference(expected, now);
        return false;
    }

    std::string Where(int cur) const {
        return "seed " + std::to_string(seed) + ", budget " + std::to_string(budget) + ", state " +
               std::to_string(cur);
    }

    uint32_t seed;
    int64_t budget;
    std::vector<TDocumentDigest> states;
};

TEST(UndoRoundTripBudget, EveryHeldStepUndoesAndTheStepJustUndoneRedoesExactly) {
    constexpr int kBudgetEdits = 60;
    for (const uint32_t seed : {11u, 12u}) {
        // What the history takes when nothing is dropped.
        CBudgetWalk unbounded(seed, INT64_MAX);
        ASSERT_TRUE(unbounded.Run(kBudgetEdits));
        const int steps = unbounded.heldAfterEdits;
        ASSERT_GT(steps, kBudgetEdits / 2);
        EXPECT_EQ(unbounded.undone, steps);
        const int64_t whole = unbounded.heldBytesAfterEdits;
        bool droppedAtEdits = false, droppedAtUndo = false;
        // Down to nothing: then only steps that hold no bytes are kept beside the newest.
        for (int64_t budget = whole;; budget /= 3) {
            CBudgetWalk walk(seed, budget);
            if (!walk.Run(kBudgetEdits)) return;
            droppedAtEdits |= walk.heldAfterEdits < steps;
            droppedAtUndo |= walk.droppedAtUndo;
            if (budget == 0) break;
        }
        EXPECT_TRUE(droppedAtEdits) << "seed " << seed << ": no budget dropped a step";
        EXPECT_TRUE(droppedAtUndo) << "seed " << seed << ": no undo dropped a step";
    }
}

// Every tile store of two runs from the same seed works on one thread in the one and over four
// in the other: each push keeps the same bytes and each undo and redo, whole documents and every
// depth included, gives the same document.
TEST(UndoRoundTripThreading, ParallelStepsEqualSerialOnes) {
    constexpr int kThreadEdits = 80;
    const int threads = GetConfiguredThreadCount();
    const bool multi = IsMultiThreaded();
    SetThreadCount(4);
    SetMultiThreaded(true);
    THistoryWorld serial(21), parallel(21);
    THistoryWorld* worlds[2] = {&serial, &parallel};
    const TTileThreading ways[2] = {TTileThreading::kSerial, TTileThreading::kParallel};
    // Runs one action in both worlds and compares them after it; false after a reported failure.
    const auto both = [&](const char* what, int k, const std::function<void(THistoryWorld&)>& f) {
        TDocumentDigest digests[2];
        int64_t held[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            SetUndoTileThreading(ways[i]);
            f(*worlds[i]);
            digests[i] = DigestDocument(worlds[i]->doc, &worlds[i]->ruler);
            held[i] = worlds[i]->undo.GetHeldMemorySize();
        }
        SetUndoTileThreading(TTileThreading::kAuto);
        if (digests[0] == digests[1] && held[0] == held[1]) return true;
        ADD_FAILURE() << what << " " << k << ": held " << held[0] << " and " << held[1] << "\n"
                      << DescribeDigestDifference(digests[0], digests[1]);
        return false;
    };
    bool ok = both("build", 0, [](THistoryWorld& w) {
        EXPECT_TRUE(BuildTestDocument(w.doc, kCanvasWidth, kCanvasHeight, 21, &w.ruler));
    });
    int wholeDocument = 0;
    for (int k = 0; ok && k < kThreadEdits; ++k)
        ok = both("edit", k, [&](THistoryWorld& w) {
            TEditRecord record;
            ApplyRandomEdit(w, record);
            if (&w == &serial && record.code == UNDO_ALL) ++wholeDocument;
        });
    for (int k = 0; ok && serial.undo.CanUndo(); ++k)
        ok = both("undo", k, [](THistoryWorld& w) { w.undo.Undo(&w.doc, &w.view, nullptr); });
    for (int k = 0; ok && serial.undo.CanRedo(); ++k)
        ok = both("redo", k, [](THistoryWorld& w) { w.undo.Redo(&w.doc, &w.view, nullptr); });
    SetThreadCount(threads);
    SetMultiThreaded(multi);
    EXPECT_GT(wholeDocument, 0);
}

// The state comparison takes the selection's shape state as it is: a rectangle, all or a free
// shape with the same pixels are three different states.
TEST(UndoRoundTripCompare, SelectionStatesAreComparedExactly) {
    auto digest = [](const char* state, const char* tile) {
        TDocumentDigest d;
        d.lines = {"canvas: 10x10", std::string("selection: slots 1 current 0 state ") + state,
                   std::string("selection mask tile 0,0: ") + tile};
        return d;
    };
    struct TCase {
        const char* expected;
        const char* actual;
        const char* tile;
        bool same;
    };
    const TCase cases[] = {
        {"1", "3", "P 12ab", false}, {"2", "3", "U ff", false}, {"3", "1", "P 12ab", false},
        {"1", "2", "U ff", false},   {"0", "3", "U 0", false},  {"3", "0", "U 0", false},
        {"1", "1", "P 12ab", true},  {"2", "2", "U ff", true},  {"3", "3", "P 12ab", true},
        {"0", "0", "U 0", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SameDocumentState(digest(c.expected, c.tile), digest(c.actual, c.tile)), c.same)
            << c.expected << " -> " << c.actual << " over " << c.tile;

    TDocumentDigest otherCanvas = digest("1", "P 12ab");
    otherCanvas.lines[0] = "canvas: 10x11";
    EXPECT_FALSE(SameDocumentState(digest("1", "P 12ab"), otherCanvas));
    TDocumentDigest otherPixels = digest("1", "P 12ac");
    EXPECT_FALSE(SameDocumentState(digest("1", "P 12ab"), otherPixels));
}

}  // namespace undo_roundtrip_test
}  // namespace neet
