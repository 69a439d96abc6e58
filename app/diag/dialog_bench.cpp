// The benchmark window: its controls, system lines and the slots that run the benchmarks.
#include "app/diag/dialog_bench.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>
#include <new>

#include "app/diag/dialog_debug.h"
#include "app/window/main_window.h"
#include "base/io/file.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "canvas/report/bench_packed.h"
#include "canvas/report/bench_primitives.h"
#include "canvas/report/bench_run.h"
#include "canvas/report/bench_suite.h"
#include "canvas/report/system_memory.h"
#include "image/qt/window_util.h"
#include "image/tiles/tile_image.h"
#include "net/system/hardware_address.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

// These settings belong to the file, not to one window, so a change reaches every DialogBench. The
// sizes are read when a benchmark runs, the thread count source while a window is built.
DialogBench::TIdealCount gIdealCount = nullptr;
int gStrokeDocumentSide = 5000;
int gStrokeViewSide = 2000;
int gFillSide = 5000;
int gFillPasses = 10;
std::function<void(const neet::CMangaEngine&)> gPackedDecoded;
int gRotateSide = 3000;

// The order must match the cases in onComboFunc: index 0 is a heading that runs nothing, and 1 to
// 12 are the case numbers. A new entry needs a case, a higher upper bound there and, if it works
// on the document, a place in the range that is checked for a canvas.
const char* const kEntries[] = {"---- Benchmark (select to execute) ----",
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

int IdealCount() {
    const int n = gIdealCount ? gIdealCount() : neet::GetIdealThreadCount();
    // A source that returns 0 or less counts as one thread.
    return n < 1 ? 1 : n;
}

MainWindow* Main() {
    return MainWindow::instance();
}

// Every benchmark line goes through the main window, which drops it while the window is hidden.
neet::CBenchLog WindowLog() {
    return neet::CBenchLog([](const std::wstring& line) {
        // The main window is looked up for each line instead of being captured, so a line that
        // arrives when there is none is simply dropped.
        if (MainWindow* main = Main()) main->benchLog(QString::fromStdWString(line));
    });
}

neet::KeshelCanvas* ActiveKeshel() {
    MainWindow* main = Main();
    WidgetCanvas* canvas = main ? main->currentCanvas() : nullptr;
    // Null when there is no main window, no current canvas, or no canvas inside the widget;
    // callers test just this one pointer.
    return canvas ? canvas->canvas() : nullptr;
}

QString Num(uint64_t n) {
    return QString::number(n);
}

}  // namespace

void DialogBench::setIdealThreadCountSource(TIdealCount source) {
    gIdealCount = source;
}

void DialogBench::setPrimitiveSizes(int fillSide, int passes, int rotateSide) {
    gFillSide = fillSide;
    gFillPasses = passes;
    gRotateSide = rotateSide;
}

void DialogBench::setPackedDecodedHook(std::function<void(const neet::CMangaEngine&)> hook) {
    gPackedDecoded = std::move(hook);
}

void DialogBench::setStrokeSizes(int documentSide, int viewSide) {
    gStrokeDocumentSide = documentSide;
    gStrokeViewSide = viewSide;
}

DialogBench::DialogBench(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setContentsMargins(4, 4, 4, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    log = new QTextEdit(this);
    // Must follow the creation of log, which it writes to. The facts are gathered once, so the
    // window shows the state at its construction.
    appendSystemInfo();

    // The clicked signal carries a bool, which is why the button slots take one and ignore it.
    const auto button = [this](const char* text, void (DialogBench::*slot)(bool)) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    const auto row = [](std::initializer_list<QPushButton*> buttons) {
        auto* box = new QHBoxLayout();
        for (QPushButton* b : buttons) box->addWidget(b, 0);
        return box;
    };
    comboFunc = new QComboBox(this);
    for (const char* entry : kEntries) comboFunc->addItem(entry);
    comboFunc->setMaxVisibleItems(100);
    comboThread = new QComboBox(this);
    const int ideal = IdealCount();
    // The label caps the count at 16, the highest choice below: a machine with 24 threads reads
    // "Default (16)".
    comboThread->addItem("Default (" + QString::number(ideal > 16 ? 16 : ideal) + ")");
    // Entry n stands at index n, with the default at 0, and onComboMaxThread relies on this to use
    // the index as the count.
    for (int i = 1; i <= 16; ++i) comboThread->addItem(QString::number(i) + " Threads");
    comboThread->setMaxVisibleItems(100);

    // The stretch of 99 against 1 or 0 for the rest gives the log nearly all the spare height.
    layout->addWidget(log, 99);
    layout->addWidget(button("Clear Log", &DialogBench::onClear), 1);
    layout->addSpacing(10);
    layout->addWidget(button("UpdateView", &DialogBench::onUpdateView), 1);
    layout->addWidget(button("UpdateView Dirty", &DialogBench::onUpdateViewDirty), 1);
    layout->addWidget(button("UpdateView Dirty MT x10", &DialogBench::onUpdateViewDirty2), 1);
    layout->addLayout(row({button("ViewCache", &DialogBench::onViewCache),
                           button("Mipmap", &DialogBench::onOnUpdate),
                           button("Update Vector", &DialogBench::onVector)}),
                      1);
    layout->addLayout(row({button("Stroke", &DialogBench::onStroke),
                           button("Stroke (Current)", &DialogBench::onStroke2)}),
                      1);
    layout->addLayout(row({button("Theoretical Value", &DialogBench::onTheo),
                           button("Theoretical Value 2", &DialogBench::onTheo2)}),
                      1);
    layout->addWidget(comboFunc, 1);
    layout->addWidget(button("Execute Above", &DialogBench::onFuncExecute), 1);
    layout->addSpacing(10);
    layout->addWidget(new QLabel("Set Thread Num", this), 0);
    layout->addWidget(comboThread, 0);
    // Connected only after both boxes are filled. The first item added to an empty box moves its
    // index from -1 to 0, and that signal would already call SetThreadCount(0) while the window is
    // being built.
    connect(comboFunc, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBench::onComboFunc);
    connect(comboThread, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBench::onComboMaxThread);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

QSize DialogBench::sizeHint() const {
    return QSize(neet::ScaleUI(500), neet::ScaleUI(500));
}

void DialogBench::appendLog(const QString& line) {
    log->append(line);
}

QString DialogBench::text() const {
    return log->toPlainText();
}

void DialogBench::logSection(const QString& title) {
    WindowLog().Section(title.toStdWString());
}

void DialogBench::logImprovement(const QString& label, uint64_t slow, uint64_t fast) {
    WindowLog().Improvement(label.toStdWString(), slow, fast);
}

// Writes groups of facts, each closed by an empty line. The screen and memory groups drop out
// together with that line when their source has nothing to give.
void DialogBench::appendSystemInfo() {
    appendLog(QString::number(IdealCount()) + " Threads CPU");
    appendLog(QString());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Qt gives the geometry in device-independent pixels, so the ratio turns it into physical
        // ones: 1280 by 720 at 1.5 becomes 1920 by 1080.
        const QSize px = screen->geometry().size() * screen->devicePixelRatio();
        appendLog(QString::number(int(screen->logicalDotsPerInchX())) + " , " +
                  QString::number(int(screen->logicalDotsPerInchY())) + " dpi ( LOGPIXELS X,Y )");
        appendLog(QString::number(px.width()) + " * " + QString::number(px.height()) +
                  " px ( HORZRES,VERTRES )");
        appendLog(QString());
    }
    neet::TSystemMemory memory;
    if (neet::ReadSystemMemory(memory)) {
        // The shift cuts to whole gigabytes and the division below to whole terabytes, so 131071
        // GB shows as 127 TB.
        const uint64_t tv = memory.totalVirtual >> 30, av = memory.availVirtual >> 30;
        appendLog("MemoryLoad: " + QString::number(memory.loadPercent) + " %");
        appendLog("TotalPhys: " + Num(memory.totalPhys >> 20) + " MB");
        appendLog("AvailPhys: " + Num(memory.availPhys >> 20) + " MB");
        appendLog("TotalVirtual: " + Num(tv) + " GB (" + Num(tv / 1024) + " TB)");
        appendLog("AvailVirtual: " + Num(av) + " GB (" + Num(av / 1024) + " TB)");
        appendLog(QString());
    }
    appendLog("UI FontFamily: " + QApplication::font().family());
    appendLog(QString());
    // These times come from the parent, not from MainWindow::instance as elsewhere here. With any
    // other parent, or none, they read 0 ms.
    const MainWindow* main = qobject_cast<const MainWindow*>(parentWidget());
    const WidgetBrushList* brushList =
        main && main->brushPanel() ? main->brushPanel()->list() : nullptr;
    const auto loaded = [brushList](int mode) {
        return QString::number(brushList ? brushList->loadMilliseconds(mode) : 0) + " ms";
    };
    appendLog("LoadBrush: " + loaded(WidgetBrushList::kModeBrush));
    appendLog("LoadEraser: " + loaded(WidgetBrushList::kModeEraser));
    appendLog("TranslateMenu: " + QString::number(main ? main->translateMenuMilliseconds() : 0) +
              " ms");
    appendLog(QString());
    appendLog("MAC Address: " + neet::hardwareAddress());
    appendLog(QString());
    appendLog("DisplayProfile: " + QString::fromStdWString(neet::GetSharedPath()));
    appendLog(QString());
}

void DialogBench::onClear(bool) {
    log->clear();
}

// Without an active canvas the button does nothing and logs nothing. The wait cursor comes after
// that test and is held to the end of the method; the other view benchmarks below follow the same
// pattern.
void DialogBench::onUpdateView(bool) {
    neet::KeshelCanvas* canvas = ActiveKeshel();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::BenchUpdateView(*canvas, WindowLog());
}

void DialogBench::onUpdateViewDirty(bool) {
    updateViewDirty(1);
}

void DialogBench::onUpdateViewDirty2(bool) {
    updateViewDirty(10);
}

// Shared by the two dirty view buttons, which pass 1 and 10 as the count.
void DialogBench::updateViewDirty(int count) {
    neet::KeshelCanvas* canvas = ActiveKeshel();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::BenchUpdateViewDirty(*canvas, count, WindowLog());
}

void DialogBench::onViewCache(bool) {
    neet::KeshelCanvas* canvas = ActiveKeshel();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::BenchViewCache(*canvas, WindowLog());
}

void DialogBench::onOnUpdate(bool) {
    neet::KeshelCanvas* canvas = ActiveKeshel();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::BenchLayerMipmap(*canvas, WindowLog());
}

void DialogBench::onVector(bool) {
    neet::KeshelCanvas* canvas = ActiveKeshel();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::BenchUpdateVector(*canvas, WindowLog());
}

void DialogBench::onStroke(bool) {
    MainWindow* main = Main();
    if (!main) return;
    neet::CWaitCursorScope wait;
    logSection("[Stroke]");
    // Each kind gets a fresh result and fresh lines, so no run sees the pixels or the report of
    // the one before. Each result goes into a document window of its own, so one click can leave
    // four new documents open.
    for (int kind = 0; kind < 4; ++kind) {
        neet::CImageTile<neet::CImage32, 128> result;
        neet::TReportLines lines;
        neet::BenchStrokeKind(kind, gStrokeDocumentSide, gStrokeDocumentSide, gStrokeViewSide,
                              gStrokeViewSide, result, lines);
        main->benchLogLines(lines);
        main->newCanvasWithMaterial(result);
    }
}

void DialogBench::onStroke2(bool) {
    MainWindow* main = Main();
    neet::CBrushManager* brushes = neet::CMangaManager::Instance().GetBrushManager();
    if (!main || !brushes) return;
    // The stroke runs on a copy, so nothing it does reaches the user's brush.
    std::unique_ptr<neet::CBrushInfo> brush(new (std::nothrow)
                                                neet::CBrushInfo(*brushes->GetCurrentBrush()));
    // The nothrow form gives null instead of an exception when memory is short, and the run is
    // then dropped without a message.
    if (!brush) return;
    neet::CImageTile<neet::CImage32, 128> result;
    neet::TReportLines brushLines, viewLines;
    int64_t ms = 0;
    {
        // The inner block ends the wait cursor before the report is written and the result window
        // opens. That is why the time and the two line lists are declared outside it.
        neet::CWaitCursorScope wait;
        ms = neet::BenchStroke(gStrokeDocumentSide, gStrokeDocumentSide, gStrokeViewSide,
                               gStrokeViewSide, *brush, result, brushLines, viewLines);
    }
    const QString rule = "-----------------------";
    main->benchLog(QString());
    main->benchLog(rule);
    main->benchLog(QString::fromStdWString(brush->name) + "  " + QString::number(ms) + " [ms]");
    main->benchLog(rule);
    main->benchLog("[Brush]");
    main->benchLogLines(brushLines);
    main->benchLog(QString());
    main->benchLog("[View]");
    main->benchLogLines(viewLines);
    main->newCanvasWithMaterial(result);
}

// Needs no canvas, and differs from onTheo2 only in the first argument, 0 here and 1 there.
void DialogBench::onTheo(bool) {
    neet::CWaitCursorScope wait;
    neet::BenchTheoretical(0, WindowLog());
}

void DialogBench::onTheo2(bool) {
    neet::CWaitCursorScope wait;
    neet::BenchTheoretical(1, WindowLog());
}

// Runs as soon as the selection changes, and again from onFuncExecute.
void DialogBench::onComboFunc(int idx) {
    // Stops the heading at index 0 as well as the -1 that a combo box reports when nothing is
    // selected.
    if (idx < 1 || idx > 12) return;
    neet::CWaitCursorScope wait;
    neet::CBenchLog out = WindowLog();
    neet::KeshelCanvas* canvas = ActiveKeshel();
    // Entries 6 to 11 work on the active document.
    if (idx >= 6 && idx <= 11 && !canvas) {
        // Leaving here is what lets cases 6 to 11 use the canvas pointer without a test of their
        // own. The message tells the user why nothing ran, where the view buttons stay silent.
        out.Line(L"No Active Canvas");
        return;
    }
    switch (idx) {
        case 1:
            neet::BenchFill32(out, gFillSide, gFillPasses);
            break;
        case 2:
            neet::BenchFill64(out, gFillSide, gFillPasses);
            break;
        case 3:
            neet::BenchRotate32(out, gRotateSide);
            break;
        case 4:
            neet::BenchPushBrushInfo(out);
            break;
        case 5:
            // Half the passes of the fill tests, rounded up: 10 gives 5, and a setting of 1 still
            // gives 1 instead of 0.
            neet::BenchPixelSetGet(out, gFillSide, (gFillPasses + 1) / 2);
            break;
        case 6:
            neet::BenchRasterize(*canvas, out);
            break;
        case 7:
            neet::BenchEnginePacked(*canvas, out, gPackedDecoded);
            break;
        case 8:
            neet::BenchLayerBoundRect(*canvas, out);
            break;
        case 9:
            neet::BenchResizeView(*canvas, out);
            // Main() needs no test here, as the canvas was reached through it in ActiveKeshel.
            if (WidgetCanvas* widget = Main()->currentCanvas()) widget->onUpdate();
            break;
        case 10:
            neet::BenchUpdateAux(*canvas, out);
            break;
        case 11:
            neet::BenchMergeView(*canvas, out);
            break;
        case 12:
            neet::BenchTextRenderCache(out);
            break;
        default:
            break;
    }
}

// Picking the entry that is already selected sends no index change, so this button is the way to
// repeat a benchmark. The empty line sets the new run apart from the last one and is written even
// when the heading is selected.
void DialogBench::onFuncExecute(bool) {
    if (MainWindow* main = Main()) main->benchLog(QString());
    onComboFunc(comboFunc->currentIndex());
}

void DialogBench::onComboMaxThread(int) {
    // The index is the count itself: "3 Threads" passes 3 and the default entry passes 0.
    neet::SetThreadCount(comboThread->currentIndex());
}

void DialogBench::showEvent(QShowEvent*) {
    // Both profilers are switched on whenever the window appears, so that benchmarks started from
    // it find them enabled.
    neet::GetProfiler().SetEnabled(true);
    neet::GetGridProfiler().SetEnabled(true);
}

void DialogBench::hideEvent(QHideEvent*) {
    // Hiding does not switch the profilers off directly; their state is left to the shared
    // function to settle.
    SyncDiagnosticProfilers();
}
