// The benchmark window in the real main window: made once from the Help menu, its lists and
// system lines, the thread entry, and every button and entry with and without a document on a
// frozen clock, each leaving the switch, the thread count, the view and the documents as found.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/diag/dialog_bench.h"
#include "app/diag/dialog_debug.h"
#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/report/bench_run.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace bench_window_test {

using documents_test::CopyDocument;
using documents_test::HistorySteps;
using documents_test::TDocumentCopy;

// Drives the benchmark window through its buttons and combo entries and judges it by the text it
// adds to its log. The fixture swaps the process-wide time source for a constant and shrinks the
// benchmark sizes, so timings come out as 0 ms and whole lines can be compared. A typical test
// sets a thread count or switch, keeps a copy of the log, runs an entry and hands the copy to
// LinesAfter, then checks that the settings and the document are unchanged. The clock, thread
// count, switch and sizes outlive a single window, so TearDown puts them back.
int64_t FrozenClock() {
    // The value itself does not matter: a span between two readings is 777 - 777 = 0, which is why
    // the tests expect "0 [ms]".
    return 777;
}

// Kept outside InjectedIdeal because that function takes no arguments; a test changes this before
// it builds a dialog.
int gIdeal = 1;
int InjectedIdeal() {
    return gIdeal;
}

class BenchWindowTest : public documents_test::DocumentWindowTest {
protected:
    void SetUp() override {
        // The base fixture goes first because it makes the main window; an override that skipped
        // it would leave the tests without one.
        DocumentWindowTest::SetUp();
        neet::SetTimeSource(FrozenClock);
        neet::SetThreadCount(0);
        neet::SetMultiThreaded(true);
        // The strokes run on a 96 by 96 canvas with 48 as the second size.
        // StrokeOpensFourWindowsEqualToTheirKinds repeats both numbers when it computes its
        // expected images, so change them together.
        DialogBench::setStrokeSizes(96, 48);
        // These show up in the log: 130 and 1 give "130 * 130 px, 1 times" for PixelSet/Get, and
        // 40 gives "40 * 40 px" for Rotate32. The expected heads in
        // ThePrimitiveEntriesWriteTheirLines depend on them.
        DialogBench::setPrimitiveSizes(130, 1, 40);
    }
    void TearDown() override {
        DialogBench::setStrokeSizes(5000, 2000);
        DialogBench::setPrimitiveSizes(5000, 10, 3000);
        // Cleared here too, because a failed ASSERT in ListsAndSystemLines returns before that
        // test's own reset and would leave the injected count in place for later tests.
        DialogBench::setIdealThreadCountSource(nullptr);
        neet::SetTimeSource(nullptr);
        neet::SetThreadCount(0);
        neet::SetMultiThreaded(true);
        // The base teardown comes last, mirroring SetUp, so the globals are back before the
        // fixture takes its own state down.
        DocumentWindowTest::TearDown();
    }

    // Shows the window on each call, and LinesAfter, Button and Click all go through it. A test
    // that needs the window hidden must therefore keep the returned reference and work on that,
    // since calling any of these helpers would bring the window back.
    DialogBench& Bench() {
        window->showBenchmarkWindow();
        return *window->benchmarkWindow();
    }
    // The log's lines written after `before`.
    QStringList LinesAfter(const QString& before) {
        const QString all = Bench().text();
        // Holds only while the log grows at its end. If the log was cleared in between, the prefix
        // no longer matches and the remainder would mean nothing.
        EXPECT_TRUE(all.startsWith(before));
        QString rest = all.mid(before.size());
        // Removes just one newline, the separator after the old last line. A second one stands for
        // an empty line that was really written, such as the one that opens a Section.
        if (rest.startsWith('\n')) rest.remove(0, 1);
        // Tells "nothing written" from "one empty line written": unchanged text gives an empty
        // list, while an added empty line leaves an empty remainder that splits into one empty
        // string. WithoutADocument relies on the difference.
        return rest.isEmpty() && all == before ? QStringList() : rest.split('\n');
    }
    // Matches the whole caption, so "UpdateView" does not pick up "UpdateView Dirty". When no
    // button has the text, the failure is recorded here and null is returned, so callers must
    // check for it.
    QPushButton* Button(const QString& text) {
        for (QPushButton* b : Bench().findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    // Sends a mouse click instead of calling the slot, so the button's connection is tested as
    // well. A missing button was already reported by Button, so the null case just skips the
    // click.
    void Click(const QString& text) {
        if (QPushButton* b = Button(text)) QTest::mouseClick(b, Qt::LeftButton);
        Settle();
    }
};

const QStringList kEquals = {"", "================================"};

// The four lines that open most reports. The empty string comes first because the report sets
// itself off from the text above it, and it counts when line totals such as 4 + 6 + 3 are checked.
QStringList Section(const QString& title) {
    return {"", "================================", title, "================================"};
}

TEST_F(BenchWindowTest, TheHelpMenuMakesOneWindowAndTogglesIt) {
    // Asks the window directly instead of using Bench(), which would show the dialog itself and so
    // hide whether it was already there.
    DialogBench* bench = window->benchmarkWindow();
    ASSERT_NE(bench, nullptr);  // the fixture showed it
    EXPECT_EQ(bench->windowTitle(), "Benchmark Log");
    EXPECT_EQ(bench->parentWidget(), window.get());
    QAction* action = window->form()->action_HelpBenchDialog;
    // The dialog starts visible, so the first trigger has to hide it and the second has to show it
    // again.
    Trigger(action);
    EXPECT_FALSE(bench->isVisible());
    Trigger(action);
    EXPECT_TRUE(bench->isVisible());
    // Unlike the menu action this is not a toggle: two calls in a row must leave the dialog
    // visible, which is what lets Bench() be called repeatedly.
    window->showBenchmarkWindow();
    window->showBenchmarkWindow();
    EXPECT_TRUE(bench->isVisible());
    EXPECT_EQ(window->benchmarkWindow(), bench);
    // A second dialog parented to the main window would be found here even if benchmarkWindow()
    // still returned the first.
    EXPECT_EQ(window->findChildren<DialogBench*>().size(), 1);
}

TEST_F(BenchWindowTest, ListsAndSystemLines) {
    // The default entry is capped at 16 while the first log line is not: an ideal count of 24
    // gives "Default (16)" but "24 Threads CPU". The case of 16 sits right on the cap.
    const struct {
        int ideal;
        const char* entry;
        const char* first;
    } cases[] = {{1, "Default (1)", "1 Threads CPU"},
                 {8, "Default (8)", "8 Threads CPU"},
                 {16, "Default (16)", "16 Threads CPU"},
                 {24, "Default (16)", "24 Threads CPU"}};
    for (const auto& c : cases) {
        gIdeal = c.ideal;
        DialogBench::setIdealThreadCountSource(InjectedIdeal);
        // A fresh dialog for each case, built after the source is set, because the entry text and
        // the first log line are expected to be there straight after construction.
        DialogBench bench(window.get());
        // The default entry plus 1 to 16 threads. Item n therefore means n threads, and the other
        // tests pass an index where they want a count.
        ASSERT_EQ(bench.threadCombo()->count(), 17);
        EXPECT_EQ(bench.threadCombo()->itemText(0), c.entry);
        EXPECT_EQ(bench.threadCombo()->itemText(1), "1 Threads");
        EXPECT_EQ(bench.threadCombo()->itemText(16), "16 Threads");
        EXPECT_EQ(bench.text().split('\n').value(0), c.first);
    }
    DialogBench::setIdealThreadCountSource(nullptr);

    DialogBench& bench = Bench();
    // The order matters beyond this test: others choose entries by number, such as 7 for
    // EnginePacked and 12 for Text Render Cache. Inserting an entry shifts those numbers. Entry 0
    // is a title.
    const QStringList entries = {"---- Benchmark (select to execute) ----",
                                 "Fill32",
                                 "Fill64",
                                 "Rotate32",
                                 "push CBrushInfo",
                                 "PixelSet/Get",
                                 "Rasterize",
                                 "EnginePacked",
                                 "Layer Bound Rect",
                                 "Resize View",
                                 "Update Aux",
                                 "Merge View",
                                 "Text Render Cache"};
    QStringList seen;
    for (int i = 0; i < bench.benchmarkCombo()->count(); ++i)
        seen << bench.benchmarkCombo()->itemText(i);
    EXPECT_EQ(seen, entries);
    EXPECT_EQ(bench.benchmarkCombo()->maxVisibleItems(), 100);
    EXPECT_EQ(bench.threadCombo()->maxVisibleItems(), 100);
    for (const char* text :
         {"Clear Log", "UpdateView", "UpdateView Dirty", "UpdateView Dirty MT x10", "ViewCache",
          "Mipmap", "Update Vector", "Stroke", "Stroke (Current)", "Theoretical Value",
          "Theoretical Value 2", "Execute Above"})
        EXPECT_NE(Button(text), nullptr);

    // The screen and memory lines agree with Qt and the kernel.
    const QStringList lines = bench.text().split('\n');
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The cast drops the fraction, as the log line must too: a resolution of 96.9 would be written
    // as 96.
    EXPECT_TRUE(lines.contains(QString::number(int(screen->logicalDotsPerInchX())) + " , " +
                               QString::number(int(screen->logicalDotsPerInchY())) +
                               " dpi ( LOGPIXELS X,Y )"));
    // On Linux the first line of this file is the total memory in kB, so two reads give the key
    // and the number. Shifting right by 10 turns kB into MB: 16384000 kB becomes 16000 MB.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    meminfo >> key >> kb;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_TRUE(lines.contains("TotalPhys: " + QString::number(kb >> 10) + " MB"));
    // A fixed text, not read from the machine: 128 TB is 128 * 1024 = 131072 GB, the size of a
    // 47-bit address space.
    EXPECT_TRUE(lines.contains("TotalVirtual: 131072 GB (128 TB)"));
    EXPECT_TRUE(lines.contains("UI FontFamily: " + QGuiApplication::font().family()));
    // The value differs between machines, so only the presence of the line is checked; the same
    // goes for the display profile below.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("MAC Address: "); }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("DisplayProfile: "); }));
    EXPECT_EQ(bench.sizeHint(), QSize(500, 500));
}

// "EnginePacked" packs the active document twice and decodes each snapshot into a private
// document equal to it; the active document, its history and the switch stay as they were.
TEST_F(BenchWindowTest, EnginePackedDecodesDocumentsEqualToTheActiveOne) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(250, 150), 8);
    ASSERT_TRUE(Drain(canvas));
    Trigger(window->form()->action_LayerAddFolder);
    const neet::TDocumentDigest digest = DocDigest(canvas);
    const std::vector<int> steps = HistorySteps(canvas);
    std::vector<neet::TDocumentDigest> decoded;
    // Keeps a digest instead of the engine reference, so the comparisons further down do not need
    // the decoded documents to be alive still.
    DialogBench::setPackedDecodedHook(
        [&decoded](const neet::CMangaEngine& e) { decoded.push_back(neet::DigestDocument(e)); });
    DialogBench& bench = Bench();
    // Set to the value that is not the default, so the check after the run can tell a restored
    // switch from one simply left on.
    neet::SetMultiThreaded(false);
    const QString before = bench.text();
    bench.benchmarkCombo()->setCurrentIndex(7);
    // The hook holds a reference to the local vector, so it is removed as soon as the entry has
    // run and before an ASSERT can leave the test. This works because changing the index runs the
    // benchmark before setCurrentIndex returns.
    DialogBench::setPackedDecodedHook(nullptr);
    const QStringList lines = LinesAfter(before);
    // Four header lines, six for the two timed passes with an empty line after each, and three for
    // the sizes.
    ASSERT_EQ(lines.size(), 4 + 6 + 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, 10), Section("[EnginePacked]") << "Encode MT: 0 [ms]"
                                                          << "Decode MT: 0 [ms]"
                                                          << ""
                                                          << "Encode ST: 0 [ms]"
                                                          << "Decode ST: 0 [ms]"
                                                          << "");
    EXPECT_TRUE(lines[10].startsWith("Core Size: ") && lines[10].endsWith(" MB"));
    // A document this small packs to less than a megabyte, so the whole-megabyte figure is 0.
    EXPECT_EQ(lines[11], "EnginePacked MT Size: 0 MB");
    EXPECT_EQ(lines[12], "EnginePacked ST Size: 0 MB");
    // One decoded document from the multi-threaded pass and one from the single-threaded pass;
    // both must match the source.
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], digest) << neet::DescribeDigestDifference(digest, decoded[0]);
    EXPECT_EQ(decoded[1], digest);
    EXPECT_EQ(DocDigest(canvas), digest);
    EXPECT_EQ(HistorySteps(canvas), steps);
    EXPECT_EQ(window->canvasList().size(), 1u);
    EXPECT_FALSE(neet::IsMultiThreaded());
    // Without a document: the one line.
    CloseAll();
    const QString empty = bench.text();
    // Entry 7 is still the current one, and choosing it again would run nothing. Going through the
    // title entry first makes the next call a real change, and the title itself adds no line when
    // chosen.
    bench.benchmarkCombo()->setCurrentIndex(0);
    bench.benchmarkCombo()->setCurrentIndex(7);
    EXPECT_EQ(LinesAfter(empty), QStringList({"No Active Canvas"}));
}

// The brush and eraser list load times are the ones the brush list panel kept at start.
TEST_F(BenchWindowTest, TheBrushListLoadLinesShowThePanelsTimes) {
    WidgetBrushList* list = window->brushPanel()->list();
    const int64_t brush = list->loadMilliseconds(WidgetBrushList::kModeBrush);
    const int64_t eraser = list->loadMilliseconds(WidgetBrushList::kModeEraser);
    // Two different numbers, so that swapped modes would show up as wrong lines.
    list->setLoadMilliseconds(WidgetBrushList::kModeBrush, 37);
    list->setLoadMilliseconds(WidgetBrushList::kModeEraser, 5);
    // Builds a new dialog because the load lines are written when a dialog is made; the one the
    // fixture opened earlier would not show 37 and 5.
    const QStringList lines = DialogBench(window.get()).text().split('\n');
    EXPECT_TRUE(lines.contains("LoadBrush: 37 ms"));
    EXPECT_TRUE(lines.contains("LoadEraser: 5 ms"));
    list->setLoadMilliseconds(WidgetBrushList::kModeBrush, brush);
    list->setLoadMilliseconds(WidgetBrushList::kModeEraser, eraser);
}

TEST_F(BenchWindowTest, TheThreadEntrySetsTheParallelForLimit) {
    DialogBench& bench = Bench();
    bench.threadCombo()->setCurrentIndex(3);
    EXPECT_EQ(neet::GetThreadLimit(), 3);
    // Hidden, the count stays.
    bench.hide();
    EXPECT_EQ(neet::GetThreadLimit(), 3);
    bench.show();
    bench.threadCombo()->setCurrentIndex(1);
    EXPECT_EQ(neet::GetThreadLimit(), 1);
    bench.threadCombo()->setCurrentIndex(0);
    // The default entry stores 0 instead of a fixed count, so the configured value is checked here
    // and not the limit, which may depend on the machine.
    EXPECT_EQ(neet::GetConfiguredThreadCount(), 0);
}

TEST_F(BenchWindowTest, LinesSentWhileHiddenNeverAppear) {
    DialogBench& bench = Bench();
    bench.hide();
    window->benchLog("lost");
    // Called directly, since Click would go through Bench() and show the window first.
    bench.onTheo(false);
    // Showing the window again proves that the lines were dropped and not held back until it
    // became visible.
    bench.show();
    EXPECT_FALSE(bench.text().contains("lost"));
    EXPECT_FALSE(bench.text().contains("Theoretical"));
}

TEST_F(BenchWindowTest, WithoutADocument) {
    DialogBench& bench = Bench();
    QString before = bench.text();
    // The document buttons write nothing.
    for (const char* text : {"UpdateView", "UpdateView Dirty", "UpdateView Dirty MT x10",
                             "ViewCache", "Mipmap", "Update Vector"})
        Click(text);
    EXPECT_EQ(bench.text(), before);
    // "Execute Above" on the title entry: one empty line.
    Click("Execute Above");
    EXPECT_EQ(LinesAfter(before), QStringList({""}));
    // Entries 6 to 11 need a document.
    for (int idx = 6; idx <= 11; ++idx) {
        before = bench.text();
        bench.benchmarkCombo()->setCurrentIndex(idx);
        EXPECT_EQ(LinesAfter(before), QStringList({"No Active Canvas"})) << idx;
    }
    // Choosing the current entry again runs nothing; "Execute Above" runs it again.
    before = bench.text();
    bench.benchmarkCombo()->setCurrentIndex(11);
    EXPECT_EQ(bench.text(), before);
    Click("Execute Above");
    // The old copy still serves because re-choosing entry 11 added nothing. "Execute Above" puts
    // an empty line ahead of the entry's own output, while choosing from the list does not.
    EXPECT_EQ(LinesAfter(before), QStringList({"", "No Active Canvas"}));
    before = bench.text();
    Click("Clear Log");
    EXPECT_EQ(bench.text(), "");
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_TRUE(neet::IsMultiThreaded());
}

TEST_F(BenchWindowTest, TheoreticalLinesOnAFrozenClock) {
    DialogBench& bench = Bench();
    // Two threads and the switch off are both away from the fixture's settings. The buttons run a
    // multi-threaded and a single-threaded pass, so the last two checks show that both settings
    // are put back afterwards.
    bench.threadCombo()->setCurrentIndex(2);
    neet::SetMultiThreaded(false);
    const QString before = bench.text();
    Click("Theoretical Value");
    Click("Theoretical Value 2");
    QStringList expected = Section("[Theoretical]");
    expected << "Theoretical (MT): 0 [ms]"
             << "Theoretical (ST): 0 [ms]";
    expected << Section("[Theoretical 2]");
    expected << "Theoretical 2 (MT): 0 [ms]"
             << "Theoretical 2 (ST): 0 [ms]";
    EXPECT_EQ(LinesAfter(before), expected);
    EXPECT_FALSE(neet::IsMultiThreaded());
    EXPECT_EQ(neet::GetThreadLimit(), 2);
}

// Every button and document entry on a document: the lines each writes, and nothing of the
// document, its history, the switch, the thread count or the view size changes.
TEST_F(BenchWindowTest, EveryDocumentButtonLeavesTheDocumentAsItWas) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(40, 30), 6);
    ASSERT_TRUE(Drain(canvas));
    // Set explicitly so that the later check does not depend on what the stroke did to the flag; a
    // benchmark that cleared it would be noticed.
    canvas->setModified(true);
    const TDocumentCopy document = CopyDocument(canvas);
    const std::vector<int> steps = HistorySteps(canvas);
    neet::CMangaView* view = canvas->view();
    const int viewW = view->GetWidth(), viewH = view->GetHeight();
    DialogBench& bench = Bench();
    // Neither 4 threads nor the switched-off state below is the fixture's setting, so a benchmark
    // that reset them to the defaults would fail the check.
    bench.threadCombo()->setCurrentIndex(4);
    neet::SetMultiThreaded(false);

    // Run after each case against the copy taken before the first one, so a change fails at the
    // case that made it, and the text passed in names that case.
    const auto check = [&](const std::string& what) {
        EXPECT_EQ(window->currentCanvas(), canvas) << what;
        EXPECT_EQ(window->canvasList().size(), 1u) << what;
        const TDocumentCopy after = CopyDocument(canvas);
        EXPECT_EQ(after.pixels, document.pixels) << what;
        EXPECT_EQ(after.names, document.names) << what;
        EXPECT_EQ(HistorySteps(canvas), steps) << what;
        EXPECT_TRUE(canvas->isModified()) << what;
        EXPECT_EQ(view->GetWidth(), viewW) << what;
        EXPECT_EQ(view->GetHeight(), viewH) << what;
        EXPECT_FALSE(neet::IsMultiThreaded()) << what;
        EXPECT_EQ(neet::GetThreadLimit(), 4) << what;
    };
    const QString dash = "-------------------------";
    // A null button means the case is run by choosing its list entry. Head and tail may overlap:
    // for "Mipmap" the last head line is also the tail, so a report of exactly six lines satisfies
    // both.
    const struct {
        const char* button;
        int entry;
        QStringList head;  // the first lines; report lines in between are not compared
        QStringList tail;
    } cases[] = {
        {"UpdateView", 0, Section("[UpdateView]"), {"UpdateView (ST): 0 [ms] ", dash, dash}},
        {"UpdateView Dirty",
         0,
         Section("[UpdateViewDirty] * 1"),
         {"UpdateView Dirty (ST): 0 [ms]", dash, dash, dash}},
        {"UpdateView Dirty MT x10",
         0,
         Section("[UpdateViewDirty] * 10"),
         {"UpdateView Dirty (MT): 0 [ms]", dash}},
        {"ViewCache",
         0,
         Section("[GetViewCache]") << "GetViewCache (MT): 0 [ms]"
                                   << "Size: 64 * 48"
                                   << "GetViewCache (ST): 0 [ms]"
                                   << "Size: 64 * 48" << dash,
         {"GetViewCache (ST): 0 [ms]", "Size: 64 * 48", dash}},
        {"Mipmap",
         0,
         Section("[Layer OnUpdate]") << "Layer Mipmap (MT): 0 [ms]"
                                     << "Layer Mipmap (ST): 0 [ms]",
         {"Layer Mipmap (ST): 0 [ms]"}},
        {"Update Vector",
         0,
         Section("[UpdateVectorBuffer]") << "UpdateVectorBuffer (MT): 0 [ms]"
                                         << "UpdateVectorBuffer (ST): 0 [ms]",
         {"UpdateVectorBuffer (ST): 0 [ms]"}},
        {nullptr,
         8,
         Section("[Layer Bound Rect]") << "[0] " + QString::fromStdWString(document.names[0]),
         {"", "Total: 0 [ms]"}},
        {nullptr,
         9,
         Section("[Resize View]") << "ResizeView: 0 [ms]"
                                  << "ClientWidth: " + QString::number(viewW)
                                  << "ClientHeight: " + QString::number(viewH),
         {}},
        {nullptr,
         10,
         Section("[Update Aux]") << "UpdateAux: 0 [ms]"
                                 << "UpdateAux 10 times: 0 [ms]",
         {}},
        {nullptr,
         11,
         Section("[Merge View]") << "MergeView: 0 [ms]"
                                 << "MergeView 10 times: 0 [ms]",
         {}},
    };
    for (const auto& c : cases) {
        const std::string what = c.button ? c.button : std::to_string(c.entry);
        const QString before = bench.text();
        if (c.button)
            Click(c.button);
        else
            bench.benchmarkCombo()->setCurrentIndex(c.entry);
        Settle();
        const QStringList lines = LinesAfter(before);
        ASSERT_GE(lines.size(), c.head.size()) << what;
        EXPECT_EQ(lines.mid(0, c.head.size()), c.head) << what;
        // An empty tail means the end of the report is left unchecked, not that nothing may follow
        // the head.
        if (!c.tail.isEmpty()) {
            EXPECT_EQ(lines.mid(lines.size() - c.tail.size()), c.tail) << what;
        }
        // Times of 0 ms give no ratio.
        EXPECT_FALSE(lines.join('\n').contains("Improvement")) << what;
        check(what);
    }
    // One MT line for ten rebuilds.
    const QString before = bench.text();
    Click("UpdateView Dirty MT x10");
    const QStringList x10 = LinesAfter(before);
    EXPECT_EQ(x10.count("UpdateView Dirty (MT): 0 [ms]"), 1);
    EXPECT_EQ(x10.filter("(ST)").size(), 0);
    check("x10");
}

TEST_F(BenchWindowTest, MipmapOnAFolderWritesOnlyTheFolderMessage) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_LayerAddFolder);
    neet::CMangaEngine* e = canvas->engine();
    const neet::CMangaLayer* folder = e->GetLayer(e->layers.GetCurrent());
    ASSERT_NE(folder, nullptr);
    // Makes sure the added folder is the current layer; otherwise the click would measure an
    // ordinary layer and the test would prove nothing about folders.
    ASSERT_TRUE(folder->IsFolder());
    DialogBench& bench = Bench();
    const QString before = bench.text();
    Click("Mipmap");
    // The message stands alone, without the section header that "Mipmap" writes for an ordinary
    // layer.
    EXPECT_EQ(LinesAfter(before), QStringList({"Folder mipmap cannot be retrieved"}));
    // The other buttons on the lone folder: no crash, the lines as usual.
    for (const char* text : {"UpdateView", "UpdateView Dirty", "ViewCache", "Update Vector"})
        Click(text);
    for (int idx : {8, 9, 10, 11}) bench.benchmarkCombo()->setCurrentIndex(idx);
    // This line comes from entry 8, Layer Bound Rect, so that report still reaches its end with
    // the folder present.
    EXPECT_TRUE(bench.text().contains("Total: 0 [ms]"));
}

TEST_F(BenchWindowTest, AOneByOneDocumentRunsEveryButton) {
    WidgetCanvas* canvas = NewDocument(1, 1, 72);
    ASSERT_NE(canvas, nullptr);
    const TDocumentCopy document = CopyDocument(canvas);
    DialogBench& bench = Bench();
    for (const char* text : {"UpdateView", "UpdateView Dirty", "UpdateView Dirty MT x10",
                             "ViewCache", "Mipmap", "Update Vector"})
        Click(text);
    for (int idx = 8; idx <= 11; ++idx) bench.benchmarkCombo()->setCurrentIndex(idx);
    // Written by "ViewCache", which here has to build a cache of a single pixel.
    EXPECT_TRUE(bench.text().contains("Size: 1 * 1"));
    EXPECT_EQ(CopyDocument(canvas).pixels, document.pixels);
}

TEST_F(BenchWindowTest, StrokeOpensFourWindowsEqualToTheirKinds) {
    DialogBench& bench = Bench();
    const QString before = bench.text();
    Click("Stroke");
    const std::vector<WidgetCanvas*> canvases = window->canvasList();
    // The test opens no document itself, so the four canvases are those the button made, and their
    // place in the list is the stroke kind used as the index below.
    ASSERT_EQ(canvases.size(), 4u);
    const QStringList lines = LinesAfter(before);
    EXPECT_EQ(lines.mid(0, 4), Section("[Stroke]"));
    const char* labels[] = {"Stroke OldPen (8):  0 ms", "Stroke Unified (16):  0 ms",
                            "Stroke Unified (64):  0 ms", "Stroke Unified (AA Soft):  0 ms"};
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(lines.contains(labels[kind])) << kind;
        neet::CImageTile<neet::CImage32, 128> expected;
        neet::TReportLines report;
        // Recomputes the stroke with the sizes given in SetUp, so the window's canvas can be
        // compared with it pixel by pixel instead of against a stored image.
        neet::BenchStrokeKind(kind, 96, 96, 48, 48, expected, report);
        WidgetCanvas* canvas = canvases[kind];
        EXPECT_EQ(window->canvasTitle(canvas), "Untitled");
        // The finished image arrives without an undo step, so a user cannot undo a benchmark
        // canvas back to blank.
        EXPECT_TRUE(HistorySteps(canvas).empty());
        const neet::CMangaEngine* e = canvas->engine();
        ASSERT_EQ(e->GetWidth(), 96);
        ASSERT_EQ(e->GetLayers()->GetCount(), 1);
        const auto& image = e->GetLayer(0)->GetImage32();
        // Counting gives one message for 96 * 96 = 9216 pixels instead of one for each difference.
        // The painted count guards against two blank images, which would also be equal.
        int differing = 0, painted = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                differing += image.GetPixel(x, y) != expected.GetPixel(x, y);
                painted += image.GetPixel(x, y) != 0;
            }
        EXPECT_EQ(differing, 0) << kind;
        EXPECT_GT(painted, 0) << kind;
    }
    EXPECT_TRUE(neet::IsMultiThreaded());
}

TEST_F(BenchWindowTest, StrokeWithTheCurrentBrushLeavesItAsItWas) {
    neet::CBrushInfo* brush = neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    // Copied before the run because the pointer leads to the manager's own brush; comparing
    // through it afterwards would only compare the brush with itself.
    const std::wstring name = brush->name;
    const double size = brush->GetSize();
    DialogBench& bench = Bench();
    const QString before = bench.text();
    Click("Stroke (Current)");
    // The same pointer must come back: a run that left another brush current, even an identical
    // one, fails here.
    EXPECT_EQ(neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush(), brush);
    EXPECT_EQ(brush->name, name);
    EXPECT_EQ(brush->GetSize(), size);
    ASSERT_EQ(window->canvasList().size(), 1u);
    EXPECT_EQ(window->canvasTitle(window->canvasList()[0]), "Untitled");
    const QStringList lines = LinesAfter(before);
    const QString rule = "-----------------------";
    ASSERT_GE(lines.size(), 5);
    // This report has its own opening, with dashed rules and the brush's name and time between
    // them, so Section does not fit.
    EXPECT_EQ(lines.mid(0, 5),
              QStringList({"", rule, QString::fromStdWString(name) + "  0 [ms]", rule, "[Brush]"}));
    EXPECT_TRUE(lines.contains("[View]"));
}

TEST_F(BenchWindowTest, TheProfilersCountWhileEitherWindowIsShown) {
    // From here on the test uses the two references directly, as another Bench() call would show
    // the window and upset the sequence of hides.
    DialogBench& bench = Bench();
    EXPECT_TRUE(neet::GetProfiler().IsEnabled());
    window->showDebugWindow();
    DialogDebug& debug = *window->debugWindow();
    debug.hide();
    // The benchmark window is still shown.
    EXPECT_TRUE(neet::GetProfiler().IsEnabled());
    EXPECT_TRUE(neet::GetGridProfiler().IsEnabled());
    bench.hide();
    EXPECT_FALSE(neet::GetProfiler().IsEnabled());
    EXPECT_FALSE(neet::GetGridProfiler().IsEnabled());
    debug.show();
    EXPECT_TRUE(neet::GetProfiler().IsEnabled());
    bench.show();
    bench.hide();
    // Closing the benchmark window must not stop counting for the debug window. With the earlier
    // half, this covers both directions: hiding either one leaves the profilers on while the other
    // is shown.
    EXPECT_TRUE(neet::GetProfiler().IsEnabled());
    debug.hide();
    EXPECT_FALSE(neet::GetProfiler().IsEnabled());
}

// The list's primitive entries, run from the list, each its header first; the document ones
// leave the document as it was, and those that need none write the same without one.
TEST_F(BenchWindowTest, ThePrimitiveEntriesWriteTheirLines) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(250, 150), 8);
    ASSERT_TRUE(Drain(canvas));
    const TDocumentCopy document = CopyDocument(canvas);
    const std::vector<int> steps = HistorySteps(canvas);
    DialogBench& bench = Bench();
    // The count covers the whole report including the head: Fill32 writes 8 lines, of which the
    // first 5 are compared. Entry 12 has no section header, so its head is the entire output of 5
    // lines.
    const struct {
        int entry;
        QStringList head;
        int count;  // lines written
    } cases[] = {
        {1, Section("[Fill CImageTile32]") << "Fill Once: 0 [ms]", 8},
        {2, Section("[Fill CImageTile64]") << "Fill Once: 0 [ms]", 8},
        {3,
         Section("[Rotate CImage32]") << ""
                                      << "40 * 40 px, 10 times",
         4 + 25},
        {4, Section("[push CBrushInfo]") << "push_back 1000 times CBrushInfo: 0 [ms]", 8},
        {5, Section("[PixelSet/Get]") << "130 * 130 px, 1 times", 18},
        {6,
         Section("[Rasterize]") << "Rasterize: 0 [ms]"
                                << "RasterizeFast MT: 0 [ms]"
                                << "RasterizeFast ST: 0 [ms]",
         7},
        {12,
         QStringList({"TextRender 1000 times: 0 [ms]", "TextRenderCache 1000 times: 0 [ms]",
                      "Cached Count: 990", "TextRenderCache (Overflow) 1000 times: 0 [ms]",
                      "Cached Count: 0"}),
         5},
    };
    const auto run = [&](bool withDocument) {
        for (const auto& c : cases) {
            // Rasterize alone needs a document; without one it writes "No Active Canvas".
            if (!withDocument && c.entry == 6) continue;
            const QString before = bench.text();
            // The entries rise within a run, and the second run starts at 1 while the combo still
            // stands at 12, so each choice is a change and runs.
            bench.benchmarkCombo()->setCurrentIndex(c.entry);
            const QStringList lines = LinesAfter(before);
            EXPECT_EQ(lines.size(), c.count) << c.entry << " " << withDocument;
            EXPECT_EQ(lines.mid(0, c.head.size()), c.head) << c.entry << " " << withDocument;
        }
    };
    run(true);
    EXPECT_EQ(CopyDocument(canvas).pixels, document.pixels);
    EXPECT_EQ(HistorySteps(canvas), steps);
    EXPECT_EQ(window->canvasList().size(), 1u);
    // Several of these entries time a single-threaded pass as well, so the switch has to be on
    // again once they are done.
    EXPECT_TRUE(neet::IsMultiThreaded());
    // The same lines with no document open, and no document is made.
    CloseAll();
    run(false);
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_TRUE(neet::IsMultiThreaded());
}

}  // namespace bench_window_test
