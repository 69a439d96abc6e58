// Running out of memory in the history: for every allocation a push, an undo or a redo makes,
// that allocation fails in turn. A push that cannot capture its step reports false and leaves the
// history exactly as it was (undone steps still redo, no empty step) and the document untouched;
// an undo or redo that cannot be had reports code -1 and changes neither the history nor the
// document. A failure the operation gets round leaves a whole step behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/document_digest.h"
#include "tests/engine/history/random_edits.h"

namespace neet {
namespace undo_memory_test {

// Small, so that a walk over every allocation stays short: two tile columns, one row, and one
// layer of each kind the steps need.
constexpr int kWidth = 150;
constexpr int kHeight = 100;
// No operation here passes this many allocation points; a walk that does has lost its way.
constexpr int64_t kMostPoints = 20000;

// Layer indices of the document, bottom to top.
constexpr int k8Bit = 0;
constexpr int k32Bit = 1;      // moved, with a mask
constexpr int kInner1Bit = 2;  // the folder's one member
constexpr int kFolder = 3;
constexpr int kPen = 4;

template <class Img>
void PaintBlock(Img& image, int x, int y, typename Img::Pixel flat, typename Img::Pixel step) {
    image.FillRect(x, y, 60, 50, flat);
    for (int py = y; py < y + 25; ++py)
        for (int px = x; px < x + 30; ++px)
            image.SetPixel(px, py, static_cast<typename Img::Pixel>(step * (px + 3 * py)));
}

// An 8-bit layer, a moved 32-bit layer with a mask, a folder holding a 1-bit layer and a pen
// layer above it, each with pixels, and a rectangle selected. The lean form, for the steps that
// copy several layers (whose walks grow with the square of the layers' allocations), has only
// the 8-bit and the 32-bit layer.
bool BuildSmallDocument(CMangaEngine& doc, bool lean) {
    if (!doc.Reset(kWidth, kHeight)) return false;
    int index = -1;
    CMangaLayer* l8 = doc.Add8bppLayer(0, &index, true, false);
    CMangaLayer* l32 = l8 ? doc.AddLayer(&index, true, false) : nullptr;
    CMangaLayer* folder = l32 && !lean ? doc.AddFolder(&index, true, false) : nullptr;
    CMangaLayer* inner = folder ? doc.Add1bppLayer(&index, true, false) : nullptr;
    CMangaLayer* pen = inner ? doc.AddPenLayer(&index, false, false) : nullptr;
    if (!l32) return false;
    if (!lean && (!pen || doc.GetLayer(kInner1Bit) != inner || doc.GetLayer(kFolder) != folder ||
                  doc.GetLayer(kPen) != pen))
        return false;
    PaintBlock(l8->GetImage8(), 70, 30, uint8_t(90), uint8_t(7));
    PaintBlock(l32->GetImage32(), 20, 10, 0xFF208040u, 0x01030507u);
    if (inner) PaintBlock(inner->GetImage1(), 40, 40, uint8_t(1), uint8_t(1));
    if (pen) PaintBlock(pen->GetImage32(), 90, 5, 0xC0101010u, 0x00010203u);
    if (!l32->MoveTarget(-30, 20)) return false;
    CMangaLayerMask* mask = l32->AddMask(0);
    if (!mask) return false;
    PaintBlock(mask->image, 10, 10, uint16_t(50000), uint16_t(97));
    mask->OnUpdate();
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) doc.GetLayer(i)->OnUpdate();
    CMangaSelection* sel = doc.GetSelection(doc.currentSelection);
    if (!sel) return false;
    sel->mask.FillRect(30, 20, 70, 50, 255);
    sel->selectionState = CMangaSelection::kStateRect;
    sel->RebuildLevels();
    return true;
}

// Everything about the history a failed push or a refused undo must leave as it was.
struct THistorySnapshot {
    int count = 0;
    int position = 0;
    int offset = 0;
    int level = 0;
    bool canUndo = false;
    bool canRedo = false;
    uint64_t changeCounter = 0;
    int64_t memory = 0;
    int64_t editCount = 0;
    // "u<slot> <code> <label>" and "r<slot> ..." for every item that holds a step.
    std::vector<std::string> items;

    bool operator==(const THistorySnapshot& o) const {
        return count == o.count && position == o.position && offset == o.offset &&
               level == o.level && canUndo == o.canUndo && canRedo == o.canRedo &&
               changeCounter == o.changeCounter && memory == o.memory && editCount == o.editCount &&
               items == o.items;
    }
};

void PrintTo(const THistorySnapshot& s, std::ostream* os) {
    *os << "count " << s.count << " position " << s.position << " offset " << s.offset << " level "
        << s.level << " undo " << s.canUndo << " redo " << s.canRedo << " counter "
        << s.changeCounter << " bytes " << s.memory << " edits " << s.editCount;
    for (const std::string& item : s.items) *os << " [" << item << "]";
}

THistorySnapshot Snapshot(THistoryWorld& w) {
    CMangaUndo& u = w.undo;
    THistorySnapshot s;
    s.count = u.GetCount();
    s.position = u.GetPosition();
    s.offset = u.GetUndoneOffset();
    s.level = u.level;
    s.canUndo = u.CanUndo();
    s.canRedo = u.CanRedo();
    s.changeCounter = u.changeCounter;
    s.memory = u.GetMemorySize();
    s.editCount = w.doc.GetEditCount();
    for (int slot = 0; slot < kUndoSteps; ++slot) {
        const CMangaUndoItem* undo = u.GetUndoItem(slot);
        const CMangaUndoItem* redo = u.GetRedoItem(slot);
        if (!undo->IsEmpty())
            s.items.push_back("u" + std::to_string(slot) + " " + std::to_string(undo->code) + " " +
                              undo->label);
        if (!redo->IsEmpty())
            s.items.push_back("r" + std::to_string(slot) + " " + std::to_string(redo->code) + " " +
                              redo->label);
    }
    return s;
}

// A selection step, recorded over the tiles it changes as the selection commands record it.
void SelectStep(THistoryWorld& w, const TRect& area, uint8_t value, const char* label) {
    CMangaSelection* sel = w.doc.GetSelection(w.doc.currentSelection);
    w.undo.PushRectSelection(sel->mask, area, w.doc.currentSelection, sel->selectionState, label);
    sel->mask.FillRect(area.x, area.y, area.w, area.h, value);
    sel->mask.Optimize();
    sel->selectionState =
        sel->IsSelected() ? CMangaSelection::kStateOther : CMangaSelection::kStateNone;
    sel->RebuildLevels();
}

// The small document with the given layer current and a history of three steps, the last two
// (a guide and a selection step) undone. states[k] is the document after k steps.
struct TFixture {
    THistoryWorld world{17};
    std::vector<TDocumentDigest> states;
};

constexpr int kUndoneCodes[] = {UNDO_GUIDE, UNDO_RECT_S};

std::unique_ptr<TFixture> MakeFixture(int current, bool lean) {
    auto f = std::make_unique<TFixture>();
    THistoryWorld& w = f->world;
    if (!BuildSmallDocument(w.doc, lean)) return nullptr;
    w.doc.SetActiveLayer(current);
    // Sized before any walk: the first use of the liquify map allocates it.
    if (!w.doc.GetLiquifyMap()) return nullptr;
    f->states.push_back(DigestDocument(w.doc, &w.ruler));
    SelectStep(w, TRect(5, 5, 60, 40), 255, "Select (+Rect)");
    f->states.push_back(DigestDocument(w.doc, &w.ruler));
    w.undo.PushGuides(&w.doc, "Guide Add");
    CMangaGuide guide;
    guide.position = 33;
    w.doc.guides.push_back(guide);
    f->states.push_back(DigestDocument(w.doc, &w.ruler));
    SelectStep(w, TRect(0, 0, 80, 30), 0, "Select (-Rect)");
    f->states.push_back(DigestDocument(w.doc, &w.ruler));
    int code = 0;
    w.undo.Undo(&w.doc, &w.view, &code);
    w.undo.Undo(&w.doc, &w.view, &code);
    if (w.undo.GetUndoneOffset() != -2) return nullptr;
    return f;
}

// One command's step: the layer current before it, its push and the change it records (none
// where the change needs a tool's state the test does not have).
struct TStepCase {
    const char* name;
    // Steps that copy several layers walk the lean document.
    bool lean;
    int current;
    int code;
    std::function<bool(THistoryWorld&)> push;
    std::function<void(THistoryWorld&)> change;
};

std::vector<TStepCase> StepCases() {
    auto layer = [](THistoryWorld& w, int i) { return w.doc.GetLayer(i); };
    auto selection = [](THistoryWorld& w) { return w.doc.GetSelection(w.doc.currentSelection); };
    const TRect rect(0, 0, 140, 90);
    const TRect clear(20, 20, 100, 60);
    return {
        {"PushRect32", false, k32Bit, UNDO_RECT_32,
         [=](THistoryWorld& w) {
             return w.undo.PushRect32(layer(w, k32Bit)->GetImage32(), rect, k32Bit, "Brush");
         },
         [=](THistoryWorld& w) {
             layer(w, k32Bit)->GetImage32().FillRect(10, 10, 100, 70, 0xFF4080C0u);
         }},
        {"PushRectMask", false, k32Bit, UNDO_RECT_LM,
         [=](THistoryWorld& w) {
             CMangaLayerMask* mask = layer(w, k32Bit)->GetMask();
             return w.undo.PushRectMask(mask->image, rect, k32Bit, "Brush");
         },
         [=](THistoryWorld& w) {
             CMangaLayerMask* mask = layer(w, k32Bit)->GetMask();
             mask->image.FillRect(0, 0, 120, 80, 40000);
             mask->OnUpdate();
         }},
        {"PushLayer", false, k32Bit, UNDO_LAYER,
         [=](THistoryWorld& w) {
             return w.undo.PushLayer(layer(w, k32Bit), k32Bit, "Layer Mirror");
         },
         [=](THistoryWorld& w) {
             TurnTiled(layer(w, k32Bit)->GetImage32(), kTurnFlipHorizontal);
             layer(w, k32Bit)->OnUpdate();
         }},
        {"PushLayers", true, k32Bit, UNDO_LAYER_INDEX,
         [=](THistoryWorld& w) {
             return w.undo.PushLayers(&w.doc, {k8Bit, k32Bit}, true, "ClearMany (Whole)");
         },
         [=](THistoryWorld& w) {
             layer(w, k8Bit)->GetImage8().ClearToDefault();
             layer(w, k32Bit)->GetImage32().ClearToDefault();
             selection(w)->mask.Reset();
             selection(w)->selectionState = CMangaSelection::kStateNone;
         }},
        {"PushLayersRect", true, k32Bit, UNDO_LAYER_INDEX_RECT,
         [=](THistoryWorld& w) {
             return w.undo.PushLayersRect(&w.doc, {k8Bit, k32Bit}, clear, false,
                                          "ClearMany (Selected)");
         },
         [=](THistoryWorld& w) {
             for (int i : {k8Bit, k32Bit}) {
                 CMangaLayer* l = layer(w, i);
                 const TRect t = clear.Translated(-l->GetOffsetX(), -l->GetOffsetY());
                 if (i == k8Bit) l->GetImage8().FillRect(t.x, t.y, t.w, t.h, 0);
                 if (i == k32Bit) l->GetImage32().FillRect(t.x, t.y, t.w, t.h, 0);
             }
         }},
        {"PushAll", true, k32Bit, UNDO_ALL,
         [](THistoryWorld& w) { return w.undo.PushAll(&w.doc, "Resize", nullptr); },
         [](THistoryWorld& w) { w.doc.ResizeImage(120, 90, nullptr, &w.ruler); }},
        {"PushLayerDelete", false, kPen, UNDO_LAYER_DELETE,
         [=](THistoryWorld& w) {
             return w.undo.PushLayerDelete(layer(w, kPen), kPen, "Layer (Delete)");
         },
         [](THistoryWorld& w) { w.doc.DeleteLayer(kPen); }},
        {"PushLayerMerge", false, k32Bit, UNDO_LAYER_MERGE,
         [=](THistoryWorld& w) {
             return w.undo.PushLayerMerge(layer(w, k32Bit), k32Bit, layer(w, k8Bit), k8Bit,
                                          "Merge Down");
         },
         [](THistoryWorld& w) { w.doc.MergeDown(k32Bit); }},
        {"PushLayerSelect", false, k32Bit, UNDO_LAYER_SELECT,
         [=](THistoryWorld& w) {
             return w.undo.PushLayerSelect(layer(w, k32Bit), k32Bit, selection(w), "Layer Mirror");
         },
         [=](THistoryWorld& w) {
             TurnTiled(layer(w, k32Bit)->GetImage32(), kTurnFlipHorizontal);
             layer(w, k32Bit)->OnUpdate();
             TurnTiled(selection(w)->mask, kTurnFlipHorizontal);
             selection(w)->RebuildLevels();
         }},
        {"PushRectSelection", false, k32Bit, UNDO_RECT_S,
         [=](THistoryWorld& w) {
             CMangaSelection* sel = selection(w);
             return w.undo.PushRectSelection(sel->mask, TRect(0, 0, kWidth, kHeight), 0,
                                             sel->selectionState, "Select (All)");
         },
         [=](THistoryWorld& w) {
             selection(w)->mask.Clear(255);
             selection(w)->selectionState = CMangaSelection::kStateAll;
             selection(w)->FillLevels();
         }},
        {"PushLayerRemoveMask", false, k32Bit, UNDO_LAYER_REMOVE_LM,
         [=](THistoryWorld& w) {
             return w.undo.PushLayerRemoveMask(layer(w, k32Bit), k32Bit, "Remove Mask");
         },
         [](THistoryWorld& w) { w.doc.RemoveActiveMask(); }},
        {"PushCancelFolder", false, kFolder, UNDO_LAYER_CANCEL_FOLDER,
         [=](THistoryWorld& w) {
             return w.undo.PushCancelFolder(&w.doc, layer(w, kFolder), kFolder, "Cancel Folder");
         },
         [](THistoryWorld& w) { w.doc.CancelFolder(kFolder); }},
        {"PushLayerProp", false, k32Bit, UNDO_LAYER_PROP,
         [=](THistoryWorld& w) {
             return w.undo.PushLayerProp(k32Bit, layer(w, k32Bit)->GetProp(), TUndoEffectSettings(),
                                         "Opacity");
         },
         [=](THistoryWorld& w) { layer(w, k32Bit)->SetAlpha(77); }},
        {"PushLiquifyDone", true, k32Bit, UNDO_LAYER_LIQUIFY_DONE,
         [=](THistoryWorld& w) {
             return w.undo.PushLiquifyDone(&w.doc, {k32Bit}, *w.doc.GetLiquifyMap(), rect,
                                           "Liquify Done");
         },
         nullptr},
    };
}

// The document after the case's step, made without any failure.
bool AfterStep(const TStepCase& c, TDocumentDigest& after) {
    std::unique_ptr<TFixture> f = MakeFixture(c.current, c.lean);
    if (!f || !c.push(f->world)) return false;
    if (c.change) c.change(f->world);
    after = DigestDocument(f->world.doc, &f->world.ruler);
    return true;
}

void ExpectState(const TDocumentDigest& expected, THistoryWorld& w, const std::string& what) {
    const TDocumentDigest now = DigestDocument(w.doc, &w.ruler);
    EXPECT_TRUE(SameDocumentState(expected, now)) << what << "\n"
                                                  << DescribeDigestDifference(expected, now);
}

int Move(THistoryWorld& w, bool undo) {
    int code = -2;
    if (undo)
        w.undo.Undo(&w.doc, &w.view, &code);
    else
        w.undo.Redo(&w.doc, &w.view, &code);
    return code;
}

// The fixture's two undone steps redo, each to its recorded state, and are undone again.
void ExpectUndoneStepsRedo(TFixture& f) {
    THistoryWorld& w = f.world;
    for (size_t k = 2; k <= 3; ++k) {
        EXPECT_EQ(Move(w, false), kUndoneCodes[k - 2]) << "redo of undone step " << k;
        ExpectState(f.states[k], w, "redo of undone step " + std::to_string(k));
    }
    EXPECT_EQ(Move(w, true), kUndoneCodes[1]);
    EXPECT_EQ(Move(w, true), kUndoneCodes[0]);
    ExpectState(f.states[1], w, "the undone steps undone again");
}

// Parameters from here on name the same cases with every tile store spread over four threads,
// where tiles are made and written by the pool's workers.
constexpr size_t kParallelCase = 1000;

class UndoOutOfMemory : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        if (GetParam() < kParallelCase) return;
        threads = GetConfiguredThreadCount();
        multi = IsMultiThreaded();
        SetThreadCount(4);
        SetMultiThreaded(true);
        SetUndoTileThreading(TTileThreading::kParallel);
    }
    void TearDown() override {
        DisarmAllocationFailure();
        if (GetParam() < kParallelCase) return;
        SetUndoTileThreading(TTileThreading::kAuto);
        SetThreadCount(threads);
        SetMultiThreaded(multi);
    }
    const TStepCase& Case() {
        static const std::vector<TStepCase> cases = StepCases();
        return cases[GetParam() % kParallelCase];
    }

private:
    int threads = 0;
    bool multi = false;
};

// Each allocation of the push fails in turn. A failed push leaves the fixture as it was, so the
// next allocation is tried on the same one; a push that got round its failure is checked whole
// and the fixture made again.
TEST_P(UndoOutOfMemory, PushThatCannotCaptureChangesNothing) {
    const TStepCase& c = Case();
    TDocumentDigest after;
    ASSERT_TRUE(AfterStep(c, after));
    std::unique_ptr<TFixture> f = MakeFixture(c.current, c.lean);
    ASSERT_TRUE(f);
    int failures = 0;
    for (int64_t n = 1; n <= kMostPoints; ++n) {
        SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(n));
        THistoryWorld& w = f->world;
        const THistorySnapshot before = Snapshot(w);
        ArmAllocationFailure(n);
        const bool ok = c.push(w);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        ++failures;
        if (!ok) {
            ASSERT_EQ(Snapshot(w), before);
            ExpectState(f->states[1], w, "the document after a failed push");
            ExpectUndoneStepsRedo(*f);
            continue;
        }
        // The push got round the failure: its step must be whole.
        ASSERT_EQ(w.undo.GetCount(), 2);
        EXPECT_EQ(w.undo.GetUndoItem((w.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps)->code,
                  c.code);
        if (c.change) {
            c.change(w);
            EXPECT_EQ(Move(w, true), c.code);
            ExpectState(f->states[1], w, "undo of a step whose push got round a failure");
            EXPECT_EQ(Move(w, false), c.code);
            ExpectState(after, w, "redo of a step whose push got round a failure");
        }
        f = MakeFixture(c.current, c.lean);
        ASSERT_TRUE(f);
    }
    EXPECT_GT(failures, 0) << "the push passed no allocation point";
}

// Each allocation of the undo fails in turn; a refused undo leaves everything for the next try,
// an undo that got round its failure is checked and redone.
TEST_P(UndoOutOfMemory, UndoThatCannotBeHadChangesNothing) {
    const TStepCase& c = Case();
    if (!c.change) GTEST_SKIP() << "no change to undo";
    TDocumentDigest after;
    ASSERT_TRUE(AfterStep(c, after));
    std::unique_ptr<TFixture> f = MakeFixture(c.current, c.lean);
    ASSERT_TRUE(f);
    THistoryWorld& w = f->world;
    ASSERT_TRUE(c.push(w));
    c.change(w);
    int refused = 0;
    for (int64_t n = 1; n <= kMostPoints; ++n) {
        SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(n));
        const THistorySnapshot before = Snapshot(w);
        int code = -2;
        ArmAllocationFailure(n);
        w.undo.Undo(&w.doc, &w.view, &code);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (code == -1) {
            ++refused;
            ASSERT_EQ(Snapshot(w), before);
            ExpectState(after, w, "the document after a refused undo");
            continue;
        }
        EXPECT_EQ(code, c.code);
        ExpectState(f->states[1], w, "the undone step");
        if (!fired) break;
        EXPECT_EQ(Move(w, false), c.code);
        ExpectState(after, w, "redo after an undo that got round a failure");
    }
    EXPECT_GT(refused, 0) << "no allocation failure refused the undo";
}

TEST_P(UndoOutOfMemory, RedoThatCannotBeHadChangesNothing) {
    const TStepCase& c = Case();
    if (!c.change) GTEST_SKIP() << "no change to redo";
    TDocumentDigest after;
    ASSERT_TRUE(AfterStep(c, after));
    std::unique_ptr<TFixture> f = MakeFixture(c.current, c.lean);
    ASSERT_TRUE(f);
    THistoryWorld& w = f->world;
    ASSERT_TRUE(c.push(w));
    c.change(w);
    ASSERT_EQ(Move(w, true), c.code);
    for (int64_t n = 1; n <= kMostPoints; ++n) {
        SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(n));
        const THistorySnapshot before = Snapshot(w);
        int code = -2;
        ArmAllocationFailure(n);
        w.undo.Redo(&w.doc, &w.view, &code);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (code == -1) {
            ASSERT_EQ(Snapshot(w), before);
            ExpectState(f->states[1], w, "the document after a refused redo");
            continue;
        }
        EXPECT_EQ(code, c.code);
        ExpectState(after, w, "the redone step");
        if (!fired) break;
        EXPECT_EQ(Move(w, true), c.code);
        ExpectState(f->states[1], w, "undo after a redo that got round a failure");
    }
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
    return std::string(StepCases()[info.param % kParallelCase].name) +
           (info.param >= kParallelCase ? "Parallel" : "");
}

INSTANTIATE_TEST_SUITE_P(Steps, UndoOutOfMemory, ::testing::Range<size_t>(0, StepCases().size()),
                         CaseName);

// The steps whose restores write whole layers and documents.
std::vector<size_t> ParallelCases() {
    std::vector<size_t> out;
    const std::vector<TStepCase> cases = StepCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const int code = cases[i].code;
        if (code == UNDO_ALL || code == UNDO_LAYER || code == UNDO_LAYER_INDEX ||
            code == UNDO_RECT_32)
            out.push_back(kParallelCase + i);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(ParallelSteps, UndoOutOfMemory, ::testing::ValuesIn(ParallelCases()),
                         CaseName);

}  // namespace undo_memory_test
}  // namespace neet
