// Auto-save through the real main window: the 100 ms tick driven by an injected clock, what holds
// it back, the slice budget, the files of a completed copy with its backups and their pruning,
// the removal after a save and a close, the low-memory warning, the backup folder entry, and the
// recovery question at start with what it opens.
#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QTest>
#include <QTimerEvent>
#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "app/autosave/auto_save_state.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "formats/mdp/auto_save.h"
#include "formats/mdp/mdp_file.h"
#include "tests/app/documents/documents_support.h"
#include "text/messages/tool_text.h"

namespace documents_autosave_test {

using documents_test::DocumentWindowTest;

// Atomic: the auto-save's worker threads read it too.
std::atomic<int64_t> gNow{1000};
int64_t FakeNow() {
    return gNow;
}

// A merge the test holds on the worker until it releases it (at the latest when this goes).
struct THeldMerge {
    THeldMerge() : opened(gate.get_future().share()) {}
    ~THeldMerge() { Release(); }
    void Release() {
        if (released) return;
        released = true;
        gate.set_value();
    }
    neet::TAutoSavePack Pack() const {
        std::shared_future<void> wait = opened;
        return
            [wait](const std::wstring& xml, const std::wstring& binary, const std::wstring& mdp) {
                wait.wait();
                return neet::PackAutoSave(xml, binary, mdp);
            };
    }

    std::promise<void> gate;
    std::shared_future<void> opened;
    bool released = false;
};

class AutoSaveWindow : public DocumentWindowTest {
protected:
    void SetUp() override {
        gNow = 1000;
        neet::SetTimeSource(&FakeNow);
        // Folders an earlier test left would be offered at this window's start.
        for (const char* name : {"autosave", "autosave_backup", "autosave_history"})
            QDir(AppState::instance()->dataFolder() + name).removeRecursively();
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(StartupDone());
        state = &window->autoSave();
        for (const QString& f :
             {state->autosaveFolder, state->backupFolder, state->historyFolder}) {
            QDir(f).removeRecursively();
            QDir().mkpath(f);
        }
        Hook();
    }
    // The window's one-shot start-up step (the recovery offer) has run: it removes the marker.
    // Given up after a minute, so only a step that never runs fails.
    bool StartupDone() {
        return QTest::qWaitFor([this] { return !QFile::exists(window->abortMarkerPath()); }, 60000);
    }
    void Hook() {
        state = &window->autoSave();
        state->hooks.debugLog = [this](const QString& line) { log << line; };
        state->hooks.afterStep = [this](int result) {
            ++steps;
            if (result == neet::kAutoSaveLayerWritten) gNow += stepMs;
        };
    }
    void TearDown() override {
        neet::DisarmAllocationFailure();
        neet::CMangaManager::Instance().GetSettings()->canvasThread = false;
        const QString left = state ? state->autosaveFolder : QString();
        DocumentWindowTest::TearDown();
        neet::SetTimeSource(nullptr);
        // What a test left for recovery would be offered to the next test's window.
        if (!left.isEmpty()) QDir(left).removeRecursively();
    }

    // The window's 100 ms timer fires once, the clock moved on by `advance` first. The window's
    // own timers find no time passed and do nothing.
    void Tick(int64_t advance = 200) {
        gNow += advance;
        QTimerEvent event(window->idleTimer());
        QApplication::sendEvent(window.get(), &event);
    }
    // A document of `layers` layers with an edit, its first auto-save cycle begun.
    WidgetCanvas* Begun(int layers) {
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        if (!canvas) return nullptr;
        neet::CMangaEngine* e = canvas->engine();
        while (e->GetLayers()->GetCount() < layers) e->AddLayer(nullptr, false, false);
        Edit(canvas);
        Tick();
        Tick(neet::kAutoSaveDelayMs);
        EXPECT_TRUE(log.contains("[AutoSave] Begin/Reset...")) << log.join("|").toStdString();
        return canvas;
    }
    // An edit after a completed cycle: the wait starts at the next tick, and a new cycle begins
    // when it has passed.
    void Restart(WidgetCanvas* canvas) {
        Edit(canvas);
        Tick();
        Tick(neet::kAutoSaveDelayMs);
    }
    void Edit(WidgetCanvas* canvas) {
        canvas->engine()->GetLayer(0)->GetImage32().FillRect(1, 1, 9, 9, 0xFF204080u);
        ++canvas->canvas()->GetUndo()->changeCounter;
        canvas->engine()->SetModified();
        canvas->setModified(true);
    }
    // Ticks until the cycle completes and its merge and copies are made (at most `limit`); a
    // merge on the worker is waited for before the next tick, as the window's timer would.
    bool Complete(int limit = 50) {
        for (int i = 0; i < limit; ++i) {
            state->waitForMerge();
            log.clear();
            Tick();
            for (const QString& line : log)
                if (line.startsWith("[AutoSave] Merge - ")) return true;
        }
        return false;
    }
    // Ticks until the cycle's parts are complete and the tick after starts their merge.
    bool StartMerge(int limit = 50) {
        for (int i = 0; i < limit && !state->finishRunning(); ++i) Tick();
        return state->finishRunning();
    }
    // Closes every document window without saving.
    void CloseAll() {
        for (WidgetCanvas* canvas : window->canvasList()) {
            canvas->setModified(false);
            canvas->engine()->ClearModified();
        }
        window->documentArea()->closeAllSubWindows();
        Settle();
    }
    // The pixel the edits paint, in the document stored at path.
    uint32_t StoredPixel(const QString& path) {
        neet::CMangaSession stored(neet::CMangaManager::Instance().NewEngine());
        neet::MDPLoadOptions options = neet::MDPLoadOptions::ForOpening();
        if (!neet::LoadMDP(*stored.GetEngine(), path.toStdWString(), options, nullptr)) return 0;
        return stored.GetEngine()->GetLayer(0)->GetImage32().GetPixel(5, 5);
    }
    // An edit that leaves its own colour.
    void Paint(WidgetCanvas* canvas, uint32_t colour) {
        Edit(canvas);
        canvas->engine()->GetLayer(0)->GetImage32().FillRect(1, 1, 9, 9, colour);
    }
    TAutoSavePaths Paths(WidgetCanvas* canvas) const {
        return state->filePaths(canvas->autoSaveId());
    }
    void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }

    AutoSaveState* state = nullptr;
    QStringList log;
    int steps = 0;
    int64_t stepMs = 0;
};

TEST_F(AutoSaveWindow, NothingRunsWhileAChordKeyIsHeld) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    Edit(canvas);
    Tick();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{Qt::Key_Shift, Qt::ShiftModifier},
                 {Qt::Key_Control, Qt::ControlModifier},
                 {Qt::Key_Alt, Qt::AltModifier},
                 {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& c : cases) {
        QTest::keyPress(window.get(), c.key, c.modifiers);
        steps = 0;
        Tick(neet::kAutoSaveDelayMs);
        EXPECT_EQ(steps, 0) << c.key;
        QTest::keyRelease(window.get(), c.key, Qt::NoModifier);
    }
    Tick();
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(log.contains("[AutoSave] Begin/Reset..."));
}

TEST_F(AutoSaveWindow, NothingRunsMidStrokeWithQueuedEventsOrDuringALongCommand) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    Edit(canvas);
    Tick();
    gNow += neet::kAutoSaveDelayMs;
    steps = 0;
    // A press on the GUI thread: the stroke runs until the release.
    canvas->strokePress(10, 10, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(canvas->canvas()->IsToolBusy());
    Tick();
    EXPECT_EQ(steps, 0);
    canvas->strokeRelease(10, 10, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    Settle();

    // The canvas thread holds a press until its release.
    neet::CMangaManager::Instance().GetSettings()->canvasThread = true;
    canvas->strokePress(20, 20, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(canvas->canvasThread()->HasPending());
    Tick(neet::kAutoSaveIdleMs);
    EXPECT_EQ(steps, 0);
    canvas->strokeRelease(20, 20, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    neet::CMangaManager::Instance().GetSettings()->canvasThread = false;

    // A long command drops the tick whole.
    neet::BeginBusy();
    Tick(neet::kAutoSaveDelayMs);
    EXPECT_EQ(steps, 0);
    neet::EndBusy();
    Tick(neet::kAutoSaveDelayMs);
    EXPECT_EQ(steps, 1);
}

TEST_F(AutoSaveWindow, StepsRunUntilTheirTimeReachesTheBudget) {
    // Each step's duration, and the steps of one slice: the slice ends at 100 ms or more.
    const struct {
        int64_t ms;
        int steps;
    } cases[] = {{40, 3}, {33, 4}, {34, 3}, {49, 3}, {50, 2}, {99, 2}, {100, 1}, {101, 1}, {0, 13}};
    WidgetCanvas* canvas = Begun(12);
    ASSERT_NE(canvas, nullptr);
    for (const auto& c : cases) {
        // A fresh cycle each time: an edit restarts it.
        Edit(canvas);
        stepMs = 0;
        Tick(neet::kAutoSaveIdleMs);  // the new cycle begins
        ASSERT_EQ(canvas->autoSaver().GetNextLayer(), 0);
        stepMs = c.ms;
        steps = 0;
        Tick();
        EXPECT_EQ(steps, c.steps) << c.ms << " ms";
        // Steps of no time go on through the last one, which completes the cycle.
        EXPECT_EQ(canvas->autoSaver().GetNextLayer(), c.steps < 13 ? c.steps : -1) << c.ms;
    }
}

TEST_F(AutoSaveWindow, CompletionWritesTheRecordTheCopyAndItsBackups) {
    state->keepHistory = true;
    state->hooks.seconds = [] { return int64_t(1700000000); };
    WidgetCanvas* canvas = Begun(3);
    ASSERT_NE(canvas, nullptr);
    canvas->engine()->SetTitle(L"/pictures/cover.mdp");
    ASSERT_TRUE(Complete());
    const QString id = canvas->autoSaveId();
    const TAutoSavePaths paths = Paths(canvas);
    EXPECT_EQ(neet::ReadAutoSavePath(paths.info.toStdWString()), L"/pictures/cover.mdp");
    ASSERT_TRUE(neet::IsValidMDP(paths.mdp.toStdWString()));
    const std::string copy = documents_test::ReadBytes(paths.mdp);
    EXPECT_EQ(documents_test::ReadBytes(state->backupFolder + id + ".mdp"), copy);
    EXPECT_EQ(documents_test::ReadBytes(state->historyFolder + id + "1700000000.mdp"), copy);
    EXPECT_EQ(QDir(state->backupFolder).entryList(QDir::Files), QStringList{id + ".mdp"});
    EXPECT_EQ(AppState::instance()->currentStatusText(), uiTextTool(kToolTextAutoSaveDone));
    EXPECT_TRUE(log.contains("[AutoSave History] Copied - " + state->historyFolder + id +
                             "1700000000.mdp"));

    // The copy opens as the document it was.
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    neet::CMangaSession reopened(manager.NewEngine());
    neet::MDPLoadOptions options = neet::MDPLoadOptions::ForOpening();
    ASSERT_TRUE(neet::LoadMDP(*reopened.GetEngine(), paths.mdp.toStdWString(), options, nullptr));
    EXPECT_EQ(reopened.GetEngine()->GetLayers()->GetCount(), 3);
    EXPECT_EQ(reopened.GetEngine()->GetLayer(0)->GetImage32().GetPixel(5, 5), 0xFF204080u);
}

TEST_F(AutoSaveWindow, WithoutHistoryOnlyTheBackupIsCopied) {
    WidgetCanvas* canvas = Begun(1);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(Complete());
    EXPECT_TRUE(QFileInfo::exists(state->backupFolder + canvas->autoSaveId() + ".mdp"));
    EXPECT_TRUE(QDir(state->historyFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(AutoSaveWindow, AFailedCopyKeepsTheOldBackup) {
    WidgetCanvas* canvas = Begun(2);
    ASSERT_NE(canvas, nullptr);
    const QString backup = state->backupFolder + canvas->autoSaveId() + ".mdp";
    WriteFile(backup, "the last good backup");
    state->hooks.copyFile = [](const QString& source, const QString& target) {
        // Half a file, then the disk is full.
        QFile out(target);
        if (out.open(QIODevice::WriteOnly)) out.write("rezorid", 7);
        return false;
    };
    ASSERT_TRUE(Complete());
    EXPECT_EQ(documents_test::ReadBytes(backup), "the last good backup");
    EXPECT_EQ(QDir(state->backupFolder).entryList(QDir::Files),
              QStringList{canvas->autoSaveId() + ".mdp"});

    // The next complete copy replaces it.
    state->hooks.copyFile = nullptr;
    Restart(canvas);
    ASSERT_TRUE(Complete());
    EXPECT_EQ(documents_test::ReadBytes(backup), documents_test::ReadBytes(Paths(canvas).mdp));
}

TEST_F(AutoSaveWindow, BackupsBeyondThirtyDropTheSmallestNumber) {
    WidgetCanvas* canvas = Begun(1);
    ASSERT_NE(canvas, nullptr);
    const QString own = canvas->autoSaveId() + ".mdp";
    // 29 others and this document's own: 30 stay.
    for (int i = 1; i <= 29; ++i) WriteFile(state->backupFolder + QString::number(i) + ".mdp", "b");
    ASSERT_TRUE(Complete());
    EXPECT_EQ(QDir(state->backupFolder).entryList({"*.mdp"}, QDir::Files).size(), 30);
    // One more: 31, and 1.mdp goes.
    WriteFile(state->backupFolder + "30.mdp", "b");
    Restart(canvas);
    ASSERT_TRUE(Complete());
    const QStringList left = QDir(state->backupFolder).entryList({"*.mdp"}, QDir::Files);
    EXPECT_EQ(left.size(), 30);
    EXPECT_FALSE(left.contains("1.mdp"));
    EXPECT_TRUE(left.contains("2.mdp"));
    EXPECT_TRUE(left.contains(own));
}

TEST(AutoSavePrune, ChoiceTakesTheSmallestNumberElseTheFirstListed) {
    const struct {
        QStringList names;
        QString choice;
    } cases[] = {
        {{"5.mdp", "3.mdp", "9.mdp"}, "3.mdp"}, {{"x.mdp", "12.mdp", "-4.mdp"}, "-4.mdp"},
        {{"7.mdp", "07.mdp"}, "7.mdp"},  // equal numbers: the first listed
        {{"abc.mdp", "q.mdp"}, "abc.mdp"},      {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoSaveState::pruneChoice(c.names), c.choice) << c.names.join(",").toStdString();
}

TEST_F(AutoSaveWindow, HistoryCopiesBeyondTwoHundredFortyDropTheOldest) {
    state->keepHistory = true;
    int64_t second = 1700000000;
    state->hooks.seconds = [&second] { return second; };
    WidgetCanvas* canvas = Begun(1);
    ASSERT_NE(canvas, nullptr);
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    const auto addCopies = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString path = state->historyFolder + QString("9%1.mdp").arg(1600000000 + i);
            WriteFile(path, "h");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime));
        }
    };
    addCopies(0, 239);
    ASSERT_TRUE(Complete());
    EXPECT_EQ(QDir(state->historyFolder).entryList({"*.mdp"}, QDir::Files).size(), 240);
    // The next copy makes 241.
    ++second;
    Restart(canvas);
    ASSERT_TRUE(Complete());
    const QStringList left = QDir(state->historyFolder).entryList({"*.mdp"}, QDir::Files);
    EXPECT_EQ(left.size(), 240);
    EXPECT_FALSE(left.contains("91600000000.mdp"));
    EXPECT_TRUE(left.contains("91600000001.mdp"));
    EXPECT_TRUE(left.contains(canvas->autoSaveId() + "1700000001.mdp"));
}

TEST_F(AutoSaveWindow, SaveAndCloseRemoveTheFilesButNeverTheCopies) {
    state->keepHistory = true;
    int64_t second = 1700000000;
    state->hooks.seconds = [&second] { return ++second; };
    WidgetCanvas* canvas = Begun(2);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(Complete());
    const QString id = canvas->autoSaveId();
    const QString folder = Paths(canvas).folder;
    ASSERT_TRUE(canvas->saveToFile(TempPath("saved.mdp"), true, true));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(state->backupFolder + id + ".mdp"));
    EXPECT_EQ(QDir(state->historyFolder).entryList({"*.mdp"}, QDir::Files).size(), 1);

    // An edit after the save starts over; closing the window removes its folder again.
    Edit(canvas);
    Tick();
    Tick(neet::kAutoSaveDelayMs);
    ASSERT_TRUE(Complete());
    ASSERT_TRUE(QFileInfo::exists(folder + "auto_save.mdp"));
    canvas->setModified(false);
    canvas->engine()->ClearModified();
    window->documentArea()->closeAllSubWindows();
    Settle();
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(state->backupFolder + id + ".mdp"));
    EXPECT_EQ(QDir(state->historyFolder).entryList({"*.mdp"}, QDir::Files).size(), 2);
}

TEST_F(AutoSaveWindow, TheMergeRunsOnTheWorkerBetweenTicksAndASaveBeforeItCancelsIt) {
    WidgetCanvas* canvas = Begun(2);
    ASSERT_NE(canvas, nullptr);
    const TAutoSavePaths paths = Paths(canvas);
    const QString backup = state->backupFolder + canvas->autoSaveId() + ".mdp";
    // Zero-time steps: the layers and the XML part in one slice, the merge left for the next.
    log.clear();
    Tick();
    ASSERT_TRUE(log.contains("[AutoSave] Done - 0/" +
                             QString::number(gNow - canvas->autoSaver().GetCycleStart()) + " [ms]"))
        << log.join("|").toStdString();
    EXPECT_TRUE(state->finishPending());
    EXPECT_FALSE(state->finishRunning());
    EXPECT_FALSE(QFileInfo::exists(paths.mdp));
    // The next tick writes the path record and hands the merge to the worker.
    log.clear();
    steps = 0;
    Tick();
    EXPECT_TRUE(state->finishRunning());
    EXPECT_TRUE(QFileInfo::exists(paths.info));
    EXPECT_TRUE(log.isEmpty()) << log.join("|").toStdString();
    // The merge is done on the worker, but its copies wait for a tick.
    state->waitForMerge();
    EXPECT_TRUE(QFileInfo::exists(paths.mdp));
    EXPECT_FALSE(QFileInfo::exists(backup));
    Tick();
    EXPECT_TRUE(log.value(0).startsWith("[AutoSave] Merge - "));
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_FALSE(state->finishPending());
    EXPECT_FALSE(state->finishRunning());
    EXPECT_EQ(steps, 0);

    // Saved between the last step and the merge: nothing comes back.
    Restart(canvas);
    Tick();
    ASSERT_TRUE(state->finishPending());
    ASSERT_TRUE(canvas->saveToFile(TempPath("between.mdp"), true, true));
    EXPECT_FALSE(state->finishPending());
    Tick();
    EXPECT_FALSE(QFileInfo::exists(paths.folder));

    // Saved while the worker merges: the save waits for it, and the files go all the same.
    const std::string good = documents_test::ReadBytes(backup);
    Restart(canvas);
    ASSERT_TRUE(StartMerge());
    ASSERT_TRUE(canvas->saveToFile(TempPath("merging.mdp"), true, true));
    EXPECT_FALSE(state->finishPending());
    EXPECT_FALSE(state->finishRunning());
    Tick();
    EXPECT_FALSE(QFileInfo::exists(paths.folder));
    EXPECT_EQ(documents_test::ReadBytes(backup), good);
}

TEST_F(AutoSaveWindow, TheCopyMergedOnTheWorkerIsTheOneTheTickWouldMerge) {
    WidgetCanvas* canvas = Begun(3);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(Complete());
    const TAutoSavePaths paths = Paths(canvas);
    const QString inTick = TempPath("in_tick.mdp");
    ASSERT_TRUE(neet::PackAutoSave(paths.xml.toStdWString(), paths.binary.toStdWString(),
                                   inTick.toStdWString()));
    const std::string copy = documents_test::ReadBytes(paths.mdp);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(documents_test::ReadBytes(inTick), copy);
    EXPECT_EQ(documents_test::ReadBytes(state->backupFolder + canvas->autoSaveId() + ".mdp"), copy);
}

// An edit at any point of a cycle never spoils the backup: it stays the last complete copy until
// a complete copy of one state of the document replaces it.
TEST_F(AutoSaveWindow, AnEditMidCycleKeepsTheLastGoodBackup) {
    enum class At { kLayerSteps, kBeforeTheMerge, kDuringTheMerge };
    const struct {
        At at;
        const char* what;
        uint32_t copied;  // the colour of the copy that replaces the first backup
    } cases[] = {
        {At::kLayerSteps, "between layer steps", 0xFF00FF00u},
        {At::kBeforeTheMerge, "between the last step and the merge", 0xFF0000FFu},
        {At::kDuringTheMerge, "while the worker merges", 0xFF0000FFu},
    };
    for (const auto& c : cases) {
        WidgetCanvas* canvas = Begun(3);
        ASSERT_NE(canvas, nullptr);
        const QString backup = state->backupFolder + canvas->autoSaveId() + ".mdp";
        ASSERT_TRUE(Complete()) << c.what;
        const std::string good = documents_test::ReadBytes(backup);
        ASSERT_EQ(StoredPixel(backup), 0xFF204080u) << c.what;

        Paint(canvas, 0xFF0000FFu);
        Tick();
        Tick(neet::kAutoSaveDelayMs);
        stepMs = AutoSaveState::kSliceBudgetMs;  // one layer per tick
        Tick();
        stepMs = 0;
        if (c.at != At::kLayerSteps) {
            for (int i = 0; i < 10 && !state->finishPending(); ++i) Tick();
            ASSERT_TRUE(state->finishPending()) << c.what;
        }
        THeldMerge held;
        state->hooks.merge = held.Pack();
        if (c.at == At::kDuringTheMerge) ASSERT_TRUE(StartMerge()) << c.what;
        Paint(canvas, 0xFF00FF00u);
        if (c.at == At::kDuringTheMerge) {
            // The edit falls due while the worker merges: no step rewrites the parts it reads.
            steps = 0;
            Tick();
            Tick(neet::kAutoSaveDelayMs);
            EXPECT_EQ(steps, 0) << c.what;
            EXPECT_TRUE(state->finishRunning()) << c.what;
            EXPECT_EQ(documents_test::ReadBytes(backup), good) << c.what;
        }
        held.Release();
        // The backup is the good one until a complete copy replaces it, and that copy holds one
        // state: the one before the edit when its parts were complete, else the edited one.
        for (int i = 0; i < 50 && documents_test::ReadBytes(backup) == good; ++i) {
            state->waitForMerge();
            Tick();
        }
        EXPECT_NE(documents_test::ReadBytes(backup), good) << c.what;
        EXPECT_EQ(StoredPixel(backup), c.copied) << c.what;
        EXPECT_EQ(StoredPixel(Paths(canvas).mdp), c.copied) << c.what;
        CloseAll();
    }
}

// Closing the document at any point of a cycle removes its files and leaves the backup as the
// last complete copy made it.
TEST_F(AutoSaveWindow, ACloseMidCycleKeepsTheLastGoodBackup) {
    enum class At { kLayerSteps, kBeforeTheMerge, kDuringTheMerge, kMergeDone };
    const struct {
        At at;
        const char* what;
    } cases[] = {
        {At::kLayerSteps, "between layer steps"},
        {At::kBeforeTheMerge, "between the last step and the merge"},
        {At::kDuringTheMerge, "while the worker merges"},
        {At::kMergeDone, "with the merge done and its copies not made"},
    };
    for (const auto& c : cases) {
        WidgetCanvas* canvas = Begun(3);
        ASSERT_NE(canvas, nullptr);
        const QString backup = state->backupFolder + canvas->autoSaveId() + ".mdp";
        const QString folder = Paths(canvas).folder;
        ASSERT_TRUE(Complete()) << c.what;
        const std::string good = documents_test::ReadBytes(backup);

        Paint(canvas, 0xFF0000FFu);
        Tick();
        Tick(neet::kAutoSaveDelayMs);
        stepMs = AutoSaveState::kSliceBudgetMs;
        Tick();
        stepMs = 0;
        if (c.at != At::kLayerSteps) {
            for (int i = 0; i < 10 && !state->finishPending(); ++i) Tick();
            ASSERT_TRUE(state->finishPending()) << c.what;
        }
        THeldMerge held;
        state->hooks.merge = held.Pack();
        if (c.at == At::kDuringTheMerge || c.at == At::kMergeDone) ASSERT_TRUE(StartMerge());
        if (c.at == At::kMergeDone) {
            held.Release();
            state->waitForMerge();
        }
        // The close waits for the worker, which another thread lets go on, before or during it.
        std::thread releaser;
        if (c.at == At::kDuringTheMerge) releaser = std::thread([&held] { held.Release(); });
        CloseAll();
        if (releaser.joinable()) releaser.join();
        EXPECT_TRUE(window->canvasList().empty()) << c.what;
        EXPECT_FALSE(state->finishPending()) << c.what;
        EXPECT_FALSE(state->finishRunning()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(folder)) << c.what;
        EXPECT_EQ(documents_test::ReadBytes(backup), good) << c.what;
        EXPECT_EQ(StoredPixel(backup), 0xFF204080u) << c.what;
    }
}

TEST_F(AutoSaveWindow, LowMemoryWarnsOnceAndRemovesThePartialFiles) {
    WidgetCanvas* canvas = Begun(3);
    ASSERT_NE(canvas, nullptr);
    const TAutoSavePaths paths = Paths(canvas);
    ASSERT_TRUE(QFileInfo::exists(paths.binary));
    script->button(QMessageBox::Ok);
    neet::ArmAllocationFailure(1);
    Tick();
    neet::DisarmAllocationFailure();
    Settle();
    EXPECT_EQ(state->lowMemoryWarnings(), 1);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], uiTextTool(kToolTextAutoSaveNoMemory));
    EXPECT_TRUE(log.contains("[AutoSave] Canceled (Low Memory)"));
    EXPECT_FALSE(QFileInfo::exists(paths.binary));
    EXPECT_FALSE(QFileInfo::exists(paths.xml));
    // Later edits and ticks stay quiet.
    for (int i = 0; i < 5; ++i) {
        Edit(canvas);
        Tick(neet::kAutoSaveDelayMs);
    }
    Settle();
    EXPECT_EQ(state->lowMemoryWarnings(), 1);
    EXPECT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(AutoSaveWindow, BackupEntryOpensTheBackupThenTheHistoryFolder) {
    QStringList opened;
    setOpenFolderHook([&opened](const QString& folder) { opened << folder; });
    Trigger(window->form()->action_FileAutoBackup);
    setOpenFolderHook(nullptr);
    EXPECT_EQ(opened, (QStringList{state->backupFolder, state->historyFolder}));
}

// --- Recovery -----------------------------------------------------------------------------------

class RecoveryWindow : public AutoSaveWindow {
protected:
    // A completed auto-save of a two-layer document titled `title`, moved to the folder `id`.
    void Leave(const QString& id, const QString& title) {
        WidgetCanvas* canvas = Begun(2);
        ASSERT_NE(canvas, nullptr);
        canvas->engine()->SetTitle(title.toStdWString());
        ASSERT_TRUE(Complete());
        const QString from = Paths(canvas).folder;
        ASSERT_TRUE(QDir().rename(from, state->autosaveFolder + id));
        canvas->setModified(false);
        canvas->engine()->ClearModified();
        window->documentArea()->closeAllSubWindows();
        Settle();
        ASSERT_TRUE(window->canvasList().empty());
    }
    // The program starts again on the same data folder; its one-shot step offers the recovery.
    void Restart() {
        window.reset();
        Settle();
        window = std::make_unique<MainWindow>();
        window->resize(1000, 800);
        window->show();
        ASSERT_TRUE(StartupDone());
        Settle();
        Hook();
    }
    // The question whose path ends in one of `yes` is answered Yes, any other No.
    void Answer(int count, const QStringList& yes) {
        for (int i = 0; i < count; ++i) {
            script->push([yes](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                bool take = false;
                for (const QString& end : yes) take = take || box->text().endsWith(end);
                box->button(take ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        }
    }
    bool Exists(const QString& id) const { return QFileInfo::exists(state->autosaveFolder + id); }
    const QString question = uiTextTool(kToolTextRecoverAutoSave) + "\n\n";
};

TEST_F(RecoveryWindow, YesOpensTheDocumentModifiedAtItsPathAndNoRemovesIt) {
    Leave("1500000001", "/work/drawings/first.mdp");
    Leave("1500000002", "/work/drawings/second.mdp");
    Answer(2, {"first.mdp"});
    Restart();
    script->texts.sort();
    EXPECT_EQ(script->texts, (QStringList{question + "/work/drawings/first.mdp",
                                          question + "/work/drawings/second.mdp"}));
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* canvas = window->currentCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "/work/drawings/first.mdp");
    EXPECT_TRUE(canvas->isModified());
    EXPECT_TRUE(canvas->engine()->IsModified());
    EXPECT_EQ(canvas->autoSaveId(), "1500000001");
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 2);
    EXPECT_EQ(canvas->engine()->GetLayer(0)->GetImage32().GetPixel(5, 5), 0xFF204080u);
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
    // Its files stay for the next auto-save; the refused one is gone.
    EXPECT_TRUE(Exists("1500000001/auto_save.mdp"));
    EXPECT_FALSE(Exists("1500000002"));
}

TEST_F(RecoveryWindow, OddFoldersAreSkippedAndOnesWithoutARecordGo) {
    for (const QString& name : {"tmp", "3a", "123", "0", "-5"})
        QDir().mkpath(state->autosaveFolder + name);
    WriteFile(state->autosaveFolder + "123/auto_save.mdp", "whatever");
    Restart();
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_TRUE(Exists("tmp"));
    EXPECT_TRUE(Exists("3a"));
    EXPECT_TRUE(Exists("0"));
    EXPECT_TRUE(Exists("-5"));
    EXPECT_FALSE(Exists("123"));
}

TEST_F(RecoveryWindow, DamagedFoldersNeverCrashAndGoWhenTheyDoNotOpen) {
    // A record that is not XML with a copy that is not MDP, and a record with an XML part alone.
    QDir().mkpath(state->autosaveFolder + "41");
    WriteFile(state->autosaveFolder + "41/auto_save_path.xml", QByteArray("\x00\xff<Zad", 7));
    WriteFile(state->autosaveFolder + "41/auto_save.mdp", "rezorid but no more");
    QDir().mkpath(state->autosaveFolder + "42");
    WriteFile(state->autosaveFolder + "42/auto_save_path.xml", "<Zaduda/>");
    WriteFile(state->autosaveFolder + "42/auto_save.mdi", "<Mdiapp");
    Answer(2, {""});
    Restart();
    EXPECT_EQ(script->texts, (QStringList{question + "Untitled", question + "Untitled"}));
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_FALSE(Exists("41"));
    EXPECT_FALSE(Exists("42"));
}

TEST_F(RecoveryWindow, TheRecoveredSerialIsNoOneElsesNowOrLater) {
    Leave("4000000000", "/a.mdp");
    Leave("4000000100", "/b.mdp");
    // Both come back while an open document holds the second folder's id.
    WidgetCanvas* open = NewDocument(32, 32, 72);
    ASSERT_NE(open, nullptr);
    open->session()->SetId(4000000100);
    Answer(2, {"/a.mdp", "/b.mdp"});
    EXPECT_EQ(state->recover(), 2);
    Settle();
    ASSERT_EQ(window->canvasList().size(), 3u);
    std::set<QString> ids;
    for (WidgetCanvas* canvas : window->canvasList()) ids.insert(canvas->autoSaveId());
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count("4000000000"), 1u);
    EXPECT_EQ(open->autoSaveId(), "4000000100");
    // The one that met the open document's id moved to a folder of its own, files and all.
    for (WidgetCanvas* canvas : window->canvasList()) {
        if (QString::fromStdWString(canvas->engine()->GetTitle()) != "/b.mdp") continue;
        EXPECT_TRUE(Exists(canvas->autoSaveId() + "/auto_save.mdp"));
        EXPECT_TRUE(Exists(canvas->autoSaveId() + "/auto_save_path.xml"));
    }
    EXPECT_FALSE(Exists("4000000100"));
    // A document made later takes none of them, and goes past the recovered ones.
    WidgetCanvas* later = NewDocument(32, 32, 72);
    ASSERT_NE(later, nullptr);
    for (const QString& id : ids) {
        EXPECT_NE(later->autoSaveId(), id);
        if (id != open->autoSaveId()) EXPECT_GT(later->autoSaveId().toLongLong(), id.toLongLong());
    }
}

}  // namespace documents_autosave_test
