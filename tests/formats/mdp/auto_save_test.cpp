/*
 * Drives a document's auto-save cycle with a clock that the tests move by hand, from an edit
 * through the step-by-step writing of an XML part and a binary part to their merge into one MDP
 * recovery copy. Document, undo history and saver live in one fixture, and the tests check the
 * code that a step returns. IsDue or a tick has to run once after an edit, because that call
 * starts the wait that later calls measure. Injected allocation and write failures show that a
 * failed step ends saving and that a failed merge leaves the previous copy as it was.
 */
#include "formats/mdp/auto_save.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_write_fault.h"
#include "tests/formats/mdp/mdp_test_util.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace auto_save_test {

class MdpAutoSave : public ::testing::Test {
protected:
    void SetUp() override {
        doc = mdptest::NewDocument(260, 180);
        ASSERT_TRUE(doc);
        doc->GetLayer(0)->GetImage32().FillRect(10, 10, 100, 60, 0xFF336699u);
        // With the layer the document starts with, the 8-bit, second 32-bit and 1-bit layers make
        // four, so a full cycle reports kAutoSaveLayerWritten four times. The mask below adds no
        // step of its own.
        CMangaLayer* eight = doc->Add8bppLayer(0, nullptr, false, false);
        ASSERT_TRUE(eight);
        eight->GetImage8().FillRect(40, 50, 130, 70, 180);
        CMangaLayer* top = doc->AddLayer(nullptr, false, false);
        ASSERT_TRUE(top);
        top->GetImage32().FillRect(150, 100, 90, 70, 0x80FF0000u);
        CMangaLayerMask* mask = top->AddMask(260, 180, 0);
        ASSERT_TRUE(mask);
        mask->image.FillRect(0, 0, 200, 150, 0x9000);
        ASSERT_TRUE(doc->Add1bppLayer(nullptr, false, false));
        // The title is a path with a non-ASCII letter; it has to survive the trip through the info
        // file, since the recovered title is compared with it.
        doc->SetTitle(L"/home/user/Zeichnung \u00fc.mdp");
        history.reset(new CMangaUndo(doc.get()));
        folder = dir.Path(L"");
        xml = folder + kAutoSaveXml;
        binary = folder + kAutoSaveBinary;
    }

    // One recorded edit.
    void Edit() {
        // An empty Begin and Commit pair is enough to move the history on. SetModified is needed
        // as well, because a document without that flag is not saved even if its history has
        // moved.
        history->Begin();
        history->Commit();
        doc->SetModified();
    }
    int Step() { return autoSave.Step(*doc, *history, xml, binary, 0); }
    // An edit, the waits passed, and a whole cycle; the results of its steps.
    std::vector<int> EditAndRunCycle() {
        Edit();
        autoSave.IsDue(*doc, *history);  // starts the wait
        // 60000 + 5000 ms covers both the wait after the change and the wait after the last input,
        // so the first Step begins a cycle instead of returning kAutoSaveNotDue.
        now += kAutoSaveDelayMs + kAutoSaveIdleMs;
        std::vector<int> results;
        // The bound keeps a cycle that never ends from hanging the test; four layers need six
        // steps. The result that ends the loop is stored too, so back() is the outcome of the
        // cycle.
        for (int i = 0; i < 20; ++i) {
            results.push_back(Step());
            if (results.back() != kAutoSaveBegan && results.back() != kAutoSaveLayerWritten) break;
        }
        return results;
    }
    // Reads the packed copy and the info file from the folder, so Pack or a completed tick cycle
    // must come first. The recovered document has to count as modified, since its content has not
    // been saved under its own path.
    void ExpectCopyOpensAsTheDocument() {
        CMangaEngine recovered;
        MDPLoadOptions options;
        ASSERT_TRUE(LoadAutoSave(recovered, folder, options));
        EXPECT_TRUE(options.failedLayers.empty());
        EXPECT_EQ("", CompareLayerPixels(*doc, recovered));
        EXPECT_EQ(doc->GetTitle(), recovered.GetTitle());
        EXPECT_TRUE(recovered.IsModified());
    }
    void Pack() {
        ASSERT_TRUE(WriteAutoSavePath(folder + kAutoSaveInfo, doc->GetTitle()));
        ASSERT_TRUE(PackAutoSave(xml, binary, folder + kAutoSaveMdp));
    }

    // Declared before autoSave, whose clock reads this member through the captured this, so the
    // value is set before the saver is constructed.
    int64_t now = 1000;
    CAutoSave autoSave{[this] { return now; }};
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc;
    // Holds a raw pointer to the document. Being declared after doc, it is destroyed first and
    // never outlives what it points to.
    std::unique_ptr<CMangaUndo> history;
    std::wstring folder, xml, binary;
};

TEST_F(MdpAutoSave, ACycleWaitsSixtySecondsAfterAChangeAndFiveAfterTheLastStroke) {
    Edit();
    EXPECT_FALSE(autoSave.IsDue(*doc, *history));  // the wait starts at 1000
    // A stroke inside the wait does not restart it: at 61000 the stroke is 21000 ms old, well past
    // the 5000 ms idle time, so only the time since the change decides the first table.
    now = 40000;
    autoSave.NoteUserInput();
    struct TCase {
        int64_t at;
        bool due;
    };
    const TCase cases[] = {
        {60999, false},  // 59999 ms after the change
        {61000, true},   // 60000 ms after it, 21000 after the stroke
    };
    for (const TCase& c : cases) {
        now = c.at;
        EXPECT_EQ(c.due, autoSave.IsDue(*doc, *history)) << c.at;
    }
    // The wait after the change is long over by now, so only the idle time decides: 74999 is 4999
    // ms after the stroke, 75000 is 5000 ms. The earlier true from IsDue began no cycle; only Step
    // does that.
    now = 70000;
    autoSave.NoteUserInput();
    const TCase afterStroke[] = {{74999, false}, {75000, true}};
    for (const TCase& c : afterStroke) {
        now = c.at;
        EXPECT_EQ(c.due, autoSave.IsDue(*doc, *history)) << c.at;
    }
}

TEST_F(MdpAutoSave, ACycleWritesOneLayerPerStepAndTheCopyOpensAsTheDocument) {
    const std::vector<int> results = EditAndRunCycle();
    const std::vector<int> expected = {kAutoSaveBegan,        kAutoSaveLayerWritten,
                                       kAutoSaveLayerWritten, kAutoSaveLayerWritten,
                                       kAutoSaveLayerWritten, kAutoSaveComplete};
    EXPECT_EQ(expected, results);
    Pack();
    EXPECT_TRUE(VerifyMDP(folder + kAutoSaveMdp));
    ExpectCopyOpensAsTheDocument();
    // The copy is of the current state: nothing is due however long one waits.
    now += 10 * kAutoSaveDelayMs;
    EXPECT_FALSE(autoSave.IsDue(*doc, *history));
    EXPECT_EQ(kAutoSaveNotDue, Step());
}

TEST_F(MdpAutoSave, AnEditDuringACycleStartsItOverWithAnEmptyBinaryPart) {
    Edit();
    autoSave.IsDue(*doc, *history);
    now += kAutoSaveDelayMs + kAutoSaveIdleMs;
    ASSERT_EQ(kAutoSaveBegan, Step());
    ASSERT_EQ(kAutoSaveLayerWritten, Step());
    ASSERT_EQ(kAutoSaveLayerWritten, Step());
    // Counts the layers written so far in this cycle, which is also the index of the layer the
    // next step will write.
    EXPECT_EQ(2, autoSave.GetNextLayer());

    doc->GetLayer(0)->GetImage32().FillRect(0, 0, 5, 5, 0xFF00FF00u);
    Edit();
    // The clock has not moved since the edit, yet the step begins again at once: a restart inside
    // a cycle does not go through the waits a second time.
    EXPECT_EQ(kAutoSaveBegan, Step());
    EXPECT_EQ(0, autoSave.GetNextLayer());
    // The two layers already written belong to the abandoned attempt. The binary part must be
    // emptied before layer 0 is written again, or old blocks would stay in it.
    EXPECT_EQ(0, GetFileSize(binary));
    int result = kAutoSaveBegan;
    while (result == kAutoSaveBegan || result == kAutoSaveLayerWritten) result = Step();
    EXPECT_EQ(kAutoSaveComplete, result);
    Pack();
    ExpectCopyOpensAsTheDocument();
}

TEST_F(MdpAutoSave, ARunOfExactly128EditsStillLooksChanged) {
    ASSERT_EQ(kAutoSaveComplete, EditAndRunCycle().back());
    const int ring = history->GetPosition();
    for (int i = 0; i < 128; ++i) Edit();
    // The position is an index into a ring of 128, so 128 edits bring back the value it had when
    // the copy was written. A saver that compared positions alone would take the document for
    // unchanged.
    EXPECT_EQ(ring, history->GetPosition()) << "the ring index has come round";
    autoSave.IsDue(*doc, *history);
    now += kAutoSaveDelayMs + kAutoSaveIdleMs;
    EXPECT_TRUE(autoSave.IsDue(*doc, *history));
}

TEST_F(MdpAutoSave, ADocumentThatIsNotModifiedIsNeverSaved) {
    Edit();
    // The history has moved but the flag is gone, so the flag alone must hold the saver back
    // through five full waits.
    doc->ClearModified();
    for (int i = 0; i < 5; ++i) {
        now += kAutoSaveDelayMs + kAutoSaveIdleMs;
        EXPECT_EQ(kAutoSaveNotDue, Step()) << i;
    }
    // Beginning a cycle creates the binary part, so its absence shows that no cycle was started.
    EXPECT_FALSE(FileExists(binary));
}

TEST_F(MdpAutoSave, NoStepRunsWhileTheCanvasThreadHasQueuedEvents) {
    bool busy = true;
    autoSave.SetBusyCheck([&busy] { return busy; });
    Edit();
    autoSave.IsDue(*doc, *history);
    now += kAutoSaveDelayMs + kAutoSaveIdleMs;
    EXPECT_EQ(kAutoSaveNotDue, Step());
    busy = false;
    EXPECT_EQ(kAutoSaveBegan, Step());
    EXPECT_EQ(kAutoSaveLayerWritten, Step());
    busy = true;
    // Being busy in the middle of a cycle pauses it without cancelling: the step reports
    // kAutoSaveNotDue and the next layer stays 1, so writing can go on from there.
    EXPECT_EQ(kAutoSaveNotDue, Step());
    EXPECT_EQ(1, autoSave.GetNextLayer());
}

TEST_F(MdpAutoSave, FailuresCancelTheCycleForGood) {
    struct TCase {
        const char* what;
        bool missingFolder;
        bool memory;
        bool write;
        // One step is the beginning, so the failure hits the first layer. Five are the beginning
        // and four layers, so it hits the last step, which writes the XML part.
        int stepsBefore;  // steps that pass before the failure is set up
    };
    const TCase cases[] = {
        {"binary part cannot be created", true, false, false, 0},
        {"memory probe fails", false, true, false, 1},
        {"a block write fails", false, false, true, 1},
        {"the XML part's chunks fail", false, false, true, 5},
    };
    for (const TCase& c : cases) {
        int64_t clock = 0;
        // A saver and clock for each case, because a cancelled saver stays cancelled and would
        // spoil the cases after it.
        CAutoSave save([&clock] { return clock; });
        Edit();
        save.IsDue(*doc, *history);
        clock += kAutoSaveDelayMs + kAutoSaveIdleMs;
        const std::wstring bin = c.missingFolder ? folder + L"missing/x.mdibin" : binary;
        for (int i = 0; i < c.stepsBefore; ++i)
            ASSERT_NE(kAutoSaveCancelled, save.Step(*doc, *history, xml, bin, 0)) << c.what;
        // Armed only after the earlier steps have passed, so that a count of 1 fails the first
        // allocation or write of the step under test.
        if (c.memory) ArmAllocationFailure(1);
        if (c.write) ArmMDPWriteFailure(1);
        EXPECT_EQ(kAutoSaveCancelled, save.Step(*doc, *history, xml, bin, 0)) << c.what;
        DisarmAllocationFailure();
        DisarmMDPWriteFailure();
        EXPECT_TRUE(save.HasFailed()) << c.what;
        // Neither a new edit nor ten times the delay brings the saver back to life.
        Edit();
        clock += 10 * kAutoSaveDelayMs;
        EXPECT_FALSE(save.IsDue(*doc, *history)) << c.what;
        EXPECT_EQ(kAutoSaveNotDue, save.Step(*doc, *history, xml, bin, 0)) << c.what;
    }
}

TEST_F(MdpAutoSave, TheRecoveryCopyIsReplacedOnlyByACompleteOne) {
    ASSERT_EQ(kAutoSaveComplete, EditAndRunCycle().back());
    Pack();
    const std::wstring copy = folder + kAutoSaveMdp;
    const std::vector<uint8_t> good = ReadBytes(copy);

    // Makes the new parts differ from the packed copy. Without this change the comparison with the
    // old bytes would hold even if a failed merge had replaced the copy.
    doc->GetLayer(1)->GetImage8().FillRect(0, 0, 30, 30, 9);
    ASSERT_EQ(kAutoSaveComplete, EditAndRunCycle().back());
    int64_t n = 1;
    // Fails the first write, then the second and so on, until a run ends before the armed write is
    // reached. If a merge made 7 writes, n = 1 to 7 would fail and n = 8 would succeed and replace
    // the copy.
    for (; n < 1000; ++n) {
        ArmMDPWriteFailure(n);
        const bool packed = PackAutoSave(xml, binary, copy);
        const bool fired = MDPWriteFailureFired();
        DisarmMDPWriteFailure();
        if (!fired) {
            EXPECT_TRUE(packed);
            break;
        }
        EXPECT_FALSE(packed) << n;
        ASSERT_EQ(good, ReadBytes(copy)) << n;
    }
    // Proves that at least two different writes were made to fail, so the loop did not end before
    // testing anything.
    EXPECT_GT(n, 2);
    ExpectCopyOpensAsTheDocument();

    // Parts that do not make a valid file leave the copy as it is.
    const std::vector<uint8_t> latest = ReadBytes(copy);
    ASSERT_TRUE(WriteBytes(binary, {1, 2, 3}));
    EXPECT_FALSE(PackAutoSave(xml, binary, copy));
    EXPECT_EQ(latest, ReadBytes(copy));
    // The four are the XML part, the binary part, the info file and the copy.
    EXPECT_EQ(4u, dir.Files().size()) << "no temporary stays beside the copy";
}

TEST_F(MdpAutoSave, TheMergeOnTheWorkerWritesTheBytesOfTheMergeInTheTick) {
    ASSERT_EQ(kAutoSaveComplete, EditAndRunCycle().back());
    ASSERT_TRUE(WriteAutoSavePath(folder + kAutoSaveInfo, doc->GetTitle()));
    // The reference for the worker's output: the same two parts merged by a direct call, compared
    // byte for byte below.
    const std::wstring inTick = folder + L"in_tick.mdp";
    ASSERT_TRUE(PackAutoSave(xml, binary, inTick));
    CAutoSaveMerge merge;
    EXPECT_FALSE(merge.IsRunning());
    EXPECT_FALSE(merge.IsDone());
    ASSERT_TRUE(merge.Start(xml, binary, folder + kAutoSaveMdp));
    EXPECT_TRUE(merge.IsRunning());
    // One merge at a time: a second would write the same copy.
    EXPECT_FALSE(merge.Start(xml, binary, folder + L"second.mdp"));
    merge.WaitUntilDone();
    EXPECT_TRUE(merge.IsDone());
    // The result can be taken once. Taking it frees the merge, and a second call has nothing to
    // give and returns false.
    EXPECT_TRUE(merge.TakeResult());
    EXPECT_FALSE(merge.IsRunning());
    EXPECT_FALSE(merge.TakeResult());
    EXPECT_FALSE(FileExists(folder + L"second.mdp"));
    const std::vector<uint8_t> copy = ReadBytes(folder + kAutoSaveMdp);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(ReadBytes(inTick), copy);
    ExpectCopyOpensAsTheDocument();
}

TEST_F(MdpAutoSave, AMergeOfBadPartsOnTheWorkerKeepsThePreviousCopy) {
    ASSERT_EQ(kAutoSaveComplete, EditAndRunCycle().back());
    Pack();
    const std::wstring copy = folder + kAutoSaveMdp;
    const std::vector<uint8_t> good = ReadBytes(copy);
    // The loop overwrites the binary part on disk, so its bytes are kept here to build the cases
    // and to restore the file afterwards.
    const std::vector<uint8_t> xmlPart = ReadBytes(xml), binaryPart = ReadBytes(binary);
    struct TCase {
        const char* what;
        std::wstring xml, binary;
        std::vector<uint8_t> binaryBytes;
    };
    const TCase cases[] = {
        {"no XML part", folder + L"missing.mdi", binary, binaryPart},
        {"no binary part", xml, folder + L"missing.mdibin", binaryPart},
        {"a damaged binary part", xml, binary, {1, 2, 3}},
        {"a cut binary part", xml, binary,
         std::vector<uint8_t>(binaryPart.begin(), binaryPart.begin() + binaryPart.size() / 2)},
    };
    for (const TCase& c : cases) {
        // Writes to the fixture's binary path, whichever path the case passes to Start. The cases
        // that name a missing file get the intact bytes, so the missing part is their only defect.
        ASSERT_TRUE(WriteBytes(binary, c.binaryBytes));
        CAutoSaveMerge merge;
        ASSERT_TRUE(merge.Start(c.xml, c.binary, copy)) << c.what;
        EXPECT_FALSE(merge.TakeResult()) << c.what;
        EXPECT_EQ(good, ReadBytes(copy)) << c.what;
    }
    ASSERT_TRUE(WriteBytes(binary, binaryPart));
    EXPECT_EQ(xmlPart, ReadBytes(xml));
    EXPECT_EQ(4u, dir.Files().size()) << "no temporary stays beside the copy";
}

TEST_F(MdpAutoSave, TheInfoFileRecordsThePath) {
    const std::wstring info = folder + kAutoSaveInfo;
    // Quotes, an ampersand and angle brackets would break an XML attribute unless escaped, so they
    // test writer and reader together, along with characters outside ASCII.
    ASSERT_TRUE(WriteAutoSavePath(info, L"/tmp/\u6f2b\u753b \"one\" & <two>.mdp"));
    EXPECT_EQ(L"/tmp/\u6f2b\u753b \"one\" & <two>.mdp", ReadAutoSavePath(info));

    struct TCase {
        const char* content;  // null: no file
        const wchar_t* expected;
    };
    // An absent file, text that is not XML and a foreign root element fall back to Untitled. The
    // right root without a path gives an empty string instead, and the XML declaration is
    // optional.
    const TCase cases[] = {
        {nullptr, L"Untitled"},
        {"not xml <<<", L"Untitled"},
        {"<?xml version=\"1.0\"?><Other path=\"a\"/>", L"Untitled"},
        {"<?xml version=\"1.0\"?><Zaduda/>", L""},
        {"<Zaduda path=\"/a/b.mdp\"/>", L"/a/b.mdp"},
    };
    for (const TCase& c : cases) {
        // The file from the write above or from the previous case must go first, or the case
        // without a file would read old content.
        RemoveFile(info);
        if (c.content) {
            const std::string text = c.content;
            ASSERT_TRUE(WriteBytes(info, std::vector<uint8_t>(text.begin(), text.end())));
        }
        EXPECT_EQ(std::wstring(c.expected), ReadAutoSavePath(info))
            << (c.content ? c.content : "none");
    }
}

TEST_F(MdpAutoSave, TheTimerTickRunsACycleAndLeavesARecoveryCopy) {
    Edit();
    std::vector<int> results;
    // 2000 ticks of 100 ms make 200 seconds, far more than the cycle needs, so a saver that never
    // completes ends the loop instead of hanging it.
    for (int tick = 0; tick < 2000 && (results.empty() || results.back() != kAutoSaveComplete);
         ++tick) {
        now += 100;
        results.push_back(RunAutoSaveTick(autoSave, *doc, *history, folder));
    }
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(kAutoSaveComplete, results.back());
    // The first tick (at 1100 ms) starts the wait; 60000 ms later the cycle begins.
    ASSERT_GT(results.size(), 601u);
    // Entry i belongs to the tick at 1100 + 100 * i ms. Entry 599 is at 61000, 59900 ms into the
    // wait, and entry 600 at 61100 is exactly 60000 ms in.
    EXPECT_EQ(kAutoSaveNotDue, results[599]);
    EXPECT_EQ(kAutoSaveBegan, results[600]);
    ExpectCopyOpensAsTheDocument();

    // A cancelled cycle removes the canvas's files.
    doc->GetLayer(0)->GetImage32().FillRect(0, 0, 3, 3, 0xFF000000u);
    Edit();
    // Two ticks are needed: the first only notices the edit and starts the wait, and the second, a
    // full delay later, begins the cycle.
    now += kAutoSaveDelayMs;
    RunAutoSaveTick(autoSave, *doc, *history, folder);
    now += kAutoSaveDelayMs;
    ASSERT_EQ(kAutoSaveBegan, RunAutoSaveTick(autoSave, *doc, *history, folder));
    // Armed after the cycle has begun, so the failure falls in a layer step. The cancelling tick
    // then removes the earlier recovery copy along with the parts, which is why the folder ends up
    // empty.
    ArmAllocationFailure(1);
    EXPECT_EQ(kAutoSaveCancelled, RunAutoSaveTick(autoSave, *doc, *history, folder));
    DisarmAllocationFailure();
    EXPECT_TRUE(dir.Files().empty());
}

}  // namespace auto_save_test
}  // namespace neet
