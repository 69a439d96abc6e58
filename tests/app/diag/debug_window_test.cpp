// The debug window in the real main window: the Help command, the numbered log by a table of
// writes, the status lines, the device and memory buttons and the mip-tile export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/diag/dialog_bench.h"
#include "app/diag/dialog_debug.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "base/system/clock.h"
#include "canvas/report/memory_report.h"
#include "tests/app/documents/documents_support.h"
#include "tests/base/system/ui_scale_guard.h"
#include "ui/widgets/widget_log_view.h"

namespace debug_window_test {

int64_t FrozenClock() {
    return 31;
}

class DebugWindowTest : public documents_test::DocumentWindowTest {
protected:
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        setOpenFolderHook({});
        DialogDebug::setDumpEnabled(false);
        DocumentWindowTest::TearDown();
    }
    // The window's canvas watch logs a line when the active document changes; it runs here, now,
    // so that its timer cannot add that line between a test's snapshot and its check.
    DialogDebug& Debug() {
        if (!window->debugWindow()) Trigger(window->form()->action_HelpDebugDialog);
        window->debugWindow()->show();
        window->onCanvasWatchTick();
        return *window->debugWindow();
    }
    void Click(const QString& text) {
        for (QPushButton* b : Debug().findChildren<QPushButton*>())
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                Settle();
                return;
            }
        ADD_FAILURE() << text.toStdString();
    }
    QStringList LinesAfter(const QString& before) {
        QString rest = Debug().text().mid(before.size());
        if (rest.startsWith('\n')) rest.remove(0, 1);
        return rest.split('\n');
    }
};

TEST_F(DebugWindowTest, TheHelpCommandMakesOneWindowAndTogglesIt) {
    ASSERT_EQ(window->debugWindow(), nullptr);
    QAction* action = window->form()->action_HelpDebugDialog;
    Trigger(action);
    DialogDebug* debug = window->debugWindow();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->parentWidget(), window.get());
    EXPECT_TRUE(debug->isVisible());
    Trigger(action);
    EXPECT_FALSE(debug->isVisible());
    Trigger(action);
    EXPECT_TRUE(debug->isVisible());
    window->showDebugWindow();
    window->showDebugWindow();
    EXPECT_TRUE(debug->isVisible());
    EXPECT_EQ(debug->windowTitle(), "Debug Log");
    EXPECT_EQ(window->debugWindow(), debug);
    EXPECT_EQ(window->findChildren<DialogDebug*>().size(), 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(debug->infoText(i), "---") << i;
    EXPECT_EQ(debug->filterField()->placeholderText(), "Filtering word...");
    EXPECT_TRUE(debug->isAddLog());
    EXPECT_FALSE(debug->isAddWMLog());
}

TEST_F(DebugWindowTest, OneCounterNumbersBothKindsByATableOfWrites) {
    DialogDebug& debug = Debug();
    Click("Clear");
    const int n = MainWindow::debugLineCounter();
    const struct {
        bool addLog, addWM, shown;
        bool pointer;  // a pointer-message line, else an ordinary one
        const char* line;
        bool appears;
    } writes[] = {
        {true, false, true, false, "a", true},      {true, false, true, true, "p", false},
        {true, true, true, true, "q", true},        {false, true, true, false, "b", false},
        {false, true, true, true, "r", true},       {false, false, true, false, "c", false},
        {false, false, true, true, "s", false},     {true, true, false, false, "hidden", false},
        {true, true, false, true, "hidden", false}, {true, true, true, false, "d", true},
    };
    QStringList expected;
    int number = n;
    for (const auto& w : writes) {
        debug.setAddLog(w.addLog);
        debug.setAddWMLog(w.addWM);
        debug.setVisible(w.shown);
        if (w.pointer)
            window->pointerLog(w.line);
        else
            window->debugLog(w.line);
        if (w.appears) expected << "[" + QString::number(number++) + "] " + w.line << "";
    }
    debug.show();
    EXPECT_EQ(debug.text().split('\n'), expected);
    EXPECT_EQ(MainWindow::debugLineCounter(), number);
    // "Clear" keeps the count; typing in the filter changes nothing.
    Click("Clear");
    EXPECT_EQ(debug.text(), "");
    QTest::keyClicks(debug.filterField(), "zzz");
    window->debugLog("e");
    EXPECT_EQ(debug.text(), "[" + QString::number(number) + "] e\n");
    debug.setAddLog(true);
    debug.setAddWMLog(false);
}

// The counter is unsigned 32-bit: past 2^31 it keeps counting up, past 2^32 it starts at 0.
TEST_F(DebugWindowTest, TheCounterIsUnsigned) {
    DialogDebug& debug = Debug();
    Click("Clear");
    MainWindow::setDebugLineCounter(2147483647u);
    window->debugLog("a");
    window->pointerLog("dropped");  // "Add WM Log" is clear
    window->debugLog("b");
    MainWindow::setDebugLineCounter(4294967295u);
    window->debugLog("c");
    window->debugLog("d");
    EXPECT_EQ(debug.text(), "[2147483647] a\n\n[2147483648] b\n\n[4294967295] c\n\n[0] d\n");
}

TEST_F(DebugWindowTest, StatusLinesArriveWhileHiddenAndOutOfRangeOnesAreIgnored) {
    DialogDebug& debug = Debug();
    debug.hide();
    for (int i = 0; i < 9; ++i) window->debugStatus(i, "s" + QString::number(i));
    window->debugStatus(-1, "x");
    window->debugStatus(9, "x");
    debug.setInfoText(-1, "y");
    debug.setInfoText(9, "y");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(debug.infoText(i), "s" + QString::number(i));
    window->debugStatusTiming(0, "mousePress", 16);
    EXPECT_EQ(debug.infoText(0), "mousePress: 16 ms -> 62 fps");
}

TEST_F(DebugWindowTest, DeviceInformationAtScaleOneAndAHalf) {
    ScaleGuard scale(1.5);
    DialogDebug& debug = Debug();
    EXPECT_EQ(debug.sizeHint(), QSize(450, 750));
    const QString before = debug.text();
    Click("Device Information");
    const QStringList lines = LinesAfter(before);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "baseDpi: 96");
    EXPECT_TRUE(lines[1].startsWith("logicalDotsPerInchX (UIMag): "));
    EXPECT_EQ(lines[2], "UIMag: 1.5");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "MainWindow devicePixelRatio: " +
                            QString::number(window->devicePixelRatioF(), 'g', 6));
    EXPECT_EQ(lines[5], "");
}

TEST_F(DebugWindowTest, HeapMemoryUsedIsTheMemoryReport) {
    DialogDebug& debug = Debug();
    QString before = debug.text();
    Click("Heap Memory Used");
    Click("Export Mip Tiles");
    EXPECT_EQ(debug.text(), before);  // no document: nothing

    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    // The canvas thread's drawing settles first, so the report cannot change under the click.
    ASSERT_TRUE(Drain(canvas));
    // The report's timings read the frozen clock.
    neet::SetTimeSource(FrozenClock);
    // The report read first: the button's own lines add nothing to the document.
    QStringList expected;
    expected << QString::fromStdWString(neet::FormatMemorySummary(*canvas->canvas())) << "";
    for (const std::wstring& line : neet::FormatMemoryReport(*canvas->canvas()))
        expected << QString::fromStdWString(line);
    expected << "";
    before = Debug().text();
    Click("Heap Memory Used");
    QStringList lines = LinesAfter(before);
    EXPECT_EQ(lines, expected);
}

TEST_F(DebugWindowTest, ExportMipTilesReachesTheFolderAndWritesOnlyWithTheDumpOn) {
    QStringList opened;
    setOpenFolderHook([&opened](const QString& folder) { opened << folder; });
    Debug();
    Click("Export Mip Tiles");
    EXPECT_TRUE(opened.isEmpty());  // no document

    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Settle();
    const QString folder = AppState::instance()->debugFolder();
    QDir(folder).removeRecursively();
    Click("Export Mip Tiles");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], folder);
    EXPECT_TRUE(QDir(folder).entryList({"*.png"}).isEmpty());

    DialogDebug::setDumpEnabled(true);
    Click("Export Mip Tiles");
    EXPECT_EQ(opened.size(), 2);
    const QStringList files = QDir(folder).entryList({"mip_tile_*.png"});
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QImage image(folder + "/" + name);
        EXPECT_EQ(image.width(), 128) << name.toStdString();
    }
    QDir(folder).removeRecursively();
}

// The log shows each line as written, markup included; a view scrolled to its end follows new
// lines, one scrolled up stays where the reader left it; Ctrl+A and Ctrl+C copy the whole log.
TEST_F(DebugWindowTest, TheLogFollowsItsEndShowsLinesAsWrittenAndCopies) {
    DialogDebug& debug = Debug();
    Click("Clear");
    WidgetLogView* view = debug.findChild<WidgetLogView*>();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    const uint32_t first = uint32_t(MainWindow::debugLineCounter());
    for (int i = 0; i < 400; ++i) window->debugLog("line " + QString::number(i));
    Settle();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);
    for (int i = 0; i < 50; ++i) window->debugLog("later " + QString::number(i));
    Settle();
    EXPECT_EQ(bar->value(), 10);

    bar->setValue(bar->maximum());
    window->debugLog("<b>bold</b> & <i>not</i>");
    Settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    // The program may log lines of its own meanwhile (a slow machine's timing notes), so only
    // this test's lines are checked: all there, in order, numbered upwards from the first.
    QStringList own;
    QList<uint32_t> numbers;
    for (const QString& line : debug.text().split('\n')) {
        const int close = line.indexOf("] ");
        if (!line.startsWith('[') || close < 0) continue;
        const QString text = line.mid(close + 2);
        if (!text.startsWith("line ") && !text.startsWith("later ") && !text.startsWith("<b>")) {
            continue;
        }
        own.append(text);
        numbers.append(line.mid(1, close - 1).toUInt());
    }
    ASSERT_EQ(own.size(), 451);
    EXPECT_EQ(own[0], "line 0");
    EXPECT_EQ(numbers[0], first);
    EXPECT_EQ(own[449], "later 49");
    EXPECT_EQ(own[450], "<b>bold</b> & <i>not</i>");
    for (int i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]) << i;

    QApplication::clipboard()->clear();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), debug.text());
}

}  // namespace debug_window_test
