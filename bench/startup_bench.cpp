// Start-up: each start is a fresh offscreen process, timed from its start to the main window's
// first paint. The anchor in the same run is a minimal Qt program showing a QMainWindow with an
// empty menu bar; the peer is a plain Qt program building the same form, bars and docks without
// any of the program's start-up steps. All run as modes of this program. Japanese starts are timed
// in turns with English ones. After the timings, one start is forced to write its start-up log
// and the times of its named steps are printed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>

#include "app/form/main_window_form.h"
#include "app/start/program.h"
#include "app/window/main_window.h"

namespace {

// Says "painted" on stdout at the window's first paint and ends the process's event loop.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget* window) : window(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done && watched == window && event->type() == QEvent::Paint) {
            done = true;
            std::printf("painted\n");
            std::fflush(stdout);
            QTimer::singleShot(0, window, [w = window] { w->close(); });
        }
        return false;
    }

private:
    QWidget* window;
    bool done = false;
};

int runAnchor(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar();
    FirstPaintWatch watch(&window);
    window.showMaximized();
    return app.exec();
}

// The form's menus and actions, a tool bar of the tools, the undo bar, the snap bars and ten docks
// holding empty frames, as a plain Qt program builds them.
int runPlain(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    auto* tools = new QToolBar("ToolBar", &window);
    tools->setObjectName("ToolBar");
    for (int i = 0; i < 19; ++i) {
        QAction* action = tools->addAction(QIcon(":/images/tool_brush.png"), QString());
        action->setCheckable(true);
    }
    window.addToolBar(Qt::LeftToolBarArea, tools);
    for (const char* name : {"UndoBar", "BrushBar", "DotBar", "SelectPenBar"}) {
        auto* bar = new QToolBar(name, &window);
        bar->setObjectName(name);
        for (int i = 0; i < 11; ++i) bar->addAction(QIcon(":/images/tool_dot.png"), QString());
        window.addToolBar(Qt::TopToolBarArea, bar);
    }
    for (int i = 0; i < 10; ++i) {
        auto* dock = new QDockWidget(QString::number(i));
        dock->setObjectName(QString("Dock%1").arg(i));
        dock->setWidget(new QFrame);
        window.addDockWidget(i < 6 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
    }
    window.setDockNestingEnabled(true);
    FirstPaintWatch watch(&window);
    window.showMaximized();
    return app.exec();
}

int runBrelvane(int argc, char** argv) {
    std::unique_ptr<FirstPaintWatch> watch;
    // The mode is no file to open: a start-up step reached before the first paint would hold the
    // child on the message that it cannot be opened.
    return runProgram(std::min(argc, 1), argv, [&watch](MainWindow& window) {
        // A pen interface is chosen: the first start's question would hold the child.
        window.setTabletApiChoice(1);
        watch = std::make_unique<FirstPaintWatch>(&window);
    });
}

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

QProcessEnvironment ChildEnvironment() {
    const QString root = Scratch().path();
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRELVANE_DATA_DIR", root + "/data");
    env.insert("TMPDIR", root);
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Milliseconds from starting the process to its first paint; negative when it never painted.
double StartToFirstPaint(const char* mode) {
    QProcess process;
    process.setProcessEnvironment(ChildEnvironment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {mode});
    QByteArray out;
    while (!out.contains("painted") && process.state() != QProcess::NotRunning &&
           clock.elapsed() < 30000) {
        process.waitForReadyRead(5);
        out += process.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    process.waitForFinished(30000);
    return out.contains("painted") ? ms : -1.0;
}

void RunStarts(benchmark::State& state, const char* mode) {
    for (auto _ : state) {
        const double ms = StartToFirstPaint(mode);
        if (ms < 0) {
            state.SkipWithError("the process never painted its window");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_StartAnchorMainWindow(benchmark::State& state) {
    RunStarts(state, "--anchor");
}
BENCHMARK(BM_StartAnchorMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartPlainBarsAndDocks(benchmark::State& state) {
    RunStarts(state, "--plain");
}
BENCHMARK(BM_StartPlainBarsAndDocks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_StartBrelvane(benchmark::State& state) {
    RunStarts(state, "--brelvane");
}
BENCHMARK(BM_StartBrelvane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The stored interface language of the children's data folder: an index of Help > Language, or
// none (removed) for the automatic choice.
void StoreLanguageIndex(const char* index) {
    const QString data = Scratch().path() + "/data";
    QDir().mkpath(data);
    QFile file(data + "/Language.ini");
    if (!index) {
        file.remove();
        return;
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray("[language]\nindex=") + index + "\n");
}

// A Japanese start and an English one in turns, so that the machine's load falls on both alike.
// The time is the Japanese start's; the counters give the English mean and both ratios.
void BM_StartJapaneseBesideEnglish(benchmark::State& state) {
    double japanese = 0, english = 0, bestJapanese = 0, bestEnglish = 0;
    int pairs = 0;
    for (auto _ : state) {
        StoreLanguageIndex("2");
        const double ja = StartToFirstPaint("--brelvane");
        StoreLanguageIndex("1");
        const double en = StartToFirstPaint("--brelvane");
        if (ja < 0 || en < 0) {
            state.SkipWithError("the process never painted its window");
            break;
        }
        state.SetIterationTime(ja / 1000.0);
        japanese += ja;
        english += en;
        bestJapanese = pairs == 0 ? ja : std::min(bestJapanese, ja);
        bestEnglish = pairs == 0 ? en : std::min(bestEnglish, en);
        ++pairs;
    }
    StoreLanguageIndex(nullptr);
    if (pairs == 0 || english <= 0) return;
    state.counters["en_mean_ms"] = english / pairs;
    state.counters["ja/en_mean"] = japanese / english;
    state.counters["ja/en_best"] = bestJapanese / bestEnglish;
    std::printf(
        "Start-up, Japanese / English: %.3f of the means, %.3f of the best (goal within "
        "1.1)\n",
        japanese / english, bestJapanese / bestEnglish);
}
BENCHMARK(BM_StartJapaneseBesideEnglish)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// One start after a start that "did not finish": its log lists every named step with its time.
void PrintForcedStartupLog() {
    const QString data = Scratch().path() + "/data";
    QDir().mkpath(data);
    QFile(data + "/_Abort.dat").open(QIODevice::WriteOnly);
    if (StartToFirstPaint("--brelvane") < 0) return;
    QFile log(data + "/StartupLog.txt");
    if (!log.open(QIODevice::ReadOnly)) return;
    std::printf("\nNamed start-up steps of a forced start-up log:\n");
    static const QRegularExpression end("^(\\s*)End: (.*) \\[(\\d+) ms\\]$");
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n')) {
        const QRegularExpressionMatch m = end.match(line);
        if (m.hasMatch()) {
            std::printf("%s%-28s %5s ms\n", m.captured(1).toUtf8().constData(),
                        m.captured(2).toUtf8().constData(), m.captured(3).toUtf8().constData());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && QString(argv[1]) == "--anchor") return runAnchor(argc, argv);
    if (argc >= 2 && QString(argv[1]) == "--brelvane") return runBrelvane(argc, argv);
    if (argc >= 2 && QString(argv[1]) == "--plain") return runPlain(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintForcedStartupLog();
    benchmark::Shutdown();
    return 0;
}
