#include "tests/app/process/program_child.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QTimerEvent>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/autosave/auto_save_state.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/program.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/auto_save.h"
#include "tests/app/process/menu_texts_child.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/prefs/dialog_pen.h"
#include "ui/settings/window_state_manager.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString menuTitles(const MainWindow& window) {
    QStringList titles;
    for (QAction* action : window.menuBar()->actions()) {
        if (action->menu()) titles << action->menu()->title();
    }
    return titles.join('|');
}

void reportWindow(const MainWindow& window) {
    say("languageId=" + QString::number(window.languageId()));
    say("translate=" + QString::number(window.languageTranslate() ? 1 : 0));
    say("maximized=" + QString::number(window.isMaximized() ? 1 : 0));
    say("saveMdpFast=" + QString::number(window.saveMdpFast() ? 1 : 0));
    say("menus=" + menuTitles(window));
}

QString dockReport(const MainWindow& window, int index) {
    const QDockWidget* dock = window.dock(index);
    return QString::number(dock && !dock->isHidden() ? 1 : 0) + "," +
           QString::number(int(window.dockWidgetArea(const_cast<QDockWidget*>(dock))));
}

void reportLayout(const MainWindow& window, const QString& when) {
    say(when + "Brush=" + dockReport(window, kDockBrush));
    say(when + "Layer=" + dockReport(window, kDockLayer));
    say(when + "Maximized=" + QString::number(window.isMaximized() ? 1 : 0));
    say(when + "Size=" + QString::number(window.width()) + "x" + QString::number(window.height()));
    say(when + "Status=" + QString::number(window.statusBar()->isHidden() ? 0 : 1));
}

// The window as the settings left it, once at the show and again when the layout has settled;
// then the scenario's change and the close.
void runLayoutScenario(MainWindow& window, const QString& scenario) {
    reportLayout(window, "shown");
    WindowStateManager* manager = window.windowStateManager();
    const auto settled = [&window, scenario] {
        reportLayout(window, "settled");
        if (scenario == "layout-arrange") {
            window.showNormal();
            window.resize(900, 700);
            window.addDockWidget(Qt::RightDockWidgetArea, window.dock(kDockBrush));
        } else if (scenario == "layout-close-brush") {
            window.form()->action_WindowBrush->trigger();
        } else if (scenario == "layout-minimized") {
            window.showMinimized();
        }
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    };
    // A first start restores once the initial layout is recorded, a later one at once.
    if (manager && (manager->restorePending() || !manager->hasInitialState())) {
        QObject::connect(manager, &WindowStateManager::restoreFinished, &window, settled);
    } else {
        QTimer::singleShot(0, &window, settled);
    }
}

// The auto-save scenarios' clock: it moves only when the scenario moves it. Atomic: worker
// threads read it too.
std::atomic<int64_t> gChildNow{1000};
int64_t ChildNow() {
    return gChildNow;
}

QString oneLine(QString text) {
    return text.replace('\n', "\\n");
}

// Runs `then` once the window's one-shot start-up step (which removes the marker) is done.
void afterStartup(MainWindow& window, std::function<void()> then) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, then] {
        if (QFile::exists(window.abortMarkerPath())) return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(20);
}

void idleTick(MainWindow& window, int64_t advance) {
    gChildNow += advance;
    QTimerEvent event(window.idleTimer());
    QCoreApplication::sendEvent(&window, &event);
}

// An auto-save tick skips while the canvas thread still holds events (those of the window's own
// set-up, on a loaded machine); the scenario waits until the thread has emptied its queue, giving
// up after a minute.
void drainCanvas(WidgetCanvas* canvas) {
    QCoreApplication::processEvents();
    if (neet::KeshelCanvasThread* thread = canvas->canvasThread()) thread->WaitDrained(60000);
    QCoreApplication::processEvents();
}

void editDocument(WidgetCanvas* canvas, uint32_t colour) {
    canvas->engine()->GetLayer(0)->GetImage32().FillRect(2, 2, 20, 10, colour);
    ++canvas->canvas()->GetUndo()->changeCounter;
    canvas->engine()->SetModified();
    canvas->setModified(true);
}

// A document auto-saved once, then a second cycle begun on a later edit; the test kills the
// process there.
void autoSaveThenHang(MainWindow& window) {
    neet::SetTimeSource(&ChildNow);
    auto* canvas = new WidgetCanvas(&window);
    if (!canvas->canvas()->InitDocument(64, 48, neet::kLayer32bpp, 72)) {
        say("failed=init");
        return;
    }
    canvas->engine()->AddLayer(nullptr, false, false);
    window.addCanvasWindow(canvas, "/pictures/kept.mdp");
    // Each layer takes the slice's whole budget: one layer per tick.
    window.autoSave().hooks.afterStep = [](int result) {
        if (result == neet::kAutoSaveLayerWritten) gChildNow += AutoSaveState::kSliceBudgetMs;
    };
    const auto tick = [&window, canvas](int64_t advance) {
        drainCanvas(canvas);
        idleTick(window, advance);
    };
    editDocument(canvas, 0xFF336699u);
    tick(200);
    tick(neet::kAutoSaveDelayMs);
    for (int i = 0; i < 100 && !window.autoSave().finishRunning(); ++i) tick(200);
    // The merge runs on a worker; the tick after it has finished makes the copies.
    window.autoSave().waitForMerge();
    tick(200);
    editDocument(canvas, 0xFF000000u);
    tick(200);
    tick(neet::kAutoSaveDelayMs);
    tick(200);
    say("id=" + canvas->autoSaveId());
    say("layerStep=" + QString::number(canvas->autoSaver().GetNextLayer()));
    say("ready=1");
}

// Runs then once the window's one-shot start-up step has run to its end (its timer gone and no
// question of it open), however late a loaded machine lets it fire.
void afterStartupStep(MainWindow& window, std::function<void()> then) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, then] {
        if (window.startupTimer() != 0 || QApplication::activeModalWidget()) return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(10);
}

// Answers every message box: the recovery question with `answer`, anything else (the close's
// question about the modified document) with No.
void answerBoxes(MainWindow& window, QMessageBox::StandardButton answer) {
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        const bool recovery = box->text().startsWith(uiTextTool(kToolTextRecoverAutoSave));
        if (recovery) say("question=" + oneLine(box->text()));
        QAbstractButton* button = box->button(recovery ? answer : QMessageBox::No);
        if (button) button->click();
    });
    timer->start(10);
}

void reportRecovery(MainWindow& window) {
    const std::vector<WidgetCanvas*> canvases = window.canvasList();
    say("canvases=" + QString::number(canvases.size()));
    say("recent=" + QString::number(AppState::instance()->recentFiles().size()));
    if (canvases.empty()) return;
    WidgetCanvas* canvas = canvases.front();
    say("title=" + QString::fromStdWString(canvas->engine()->GetTitle()));
    say("modified=" + QString::number(canvas->isModified() ? 1 : 0));
    say("recoveredId=" + canvas->autoSaveId());
    say("layers=" + QString::number(canvas->engine()->GetLayers()->GetCount()));
    say("pixel=" + QString::number(canvas->engine()->GetLayer(0)->GetImage32().GetPixel(5, 5), 16));
    const TAutoSavePaths paths = window.autoSave().filePaths(canvas->autoSaveId());
    say("kept=" + QString::number(QFile::exists(paths.mdp) ? 1 : 0));
}

// Answers every message box with its escape button (or its only one), saying its text first.
void answerMessages(MainWindow& window) {
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        say("message=" + oneLine(box->text()));
        QAbstractButton* button = box->escapeButton();
        if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
        if (button) button->click();
    });
    timer->start(10);
}

// Answers the first-start pen question as it shows, with OK: "pen-tablet-pc" checks Tablet PC
// first, any other scenario leaves it as it opened. Says what the question showed.
class TPenQuestionAnswer : public QObject {
public:
    TPenQuestionAnswer(QObject* owner, bool tabletPc) : QObject(owner), tabletPc(tabletPc) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<DialogTabletAPI*>(watched);
        if (!dialog || event->type() != QEvent::Show) return false;
        say("penQuestion=" + QString::number(dialog->choice()));
        if (tabletPc) dialog->tabletPcButton->setChecked(true);
        asked = dialog;
        seen = true;
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return false;
    }
    // No question shown, or the one shown is gone (its answer taken in).
    bool settled() const { return !seen || asked.isNull(); }

private:
    bool tabletPc;
    bool seen = false;
    QPointer<QDialog> asked;
};

// Counts the window's one-shot timer events, dropped or not, and runs `then` at the n-th.
class TStartupTickCounter : public QObject {
public:
    TStartupTickCounter(MainWindow& window, int n, std::function<void()> then)
        : QObject(&window), window(window), remaining(n), then(std::move(then)) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Timer || remaining <= 0) return false;
        if (static_cast<QTimerEvent*>(event)->timerId() != window.startupTimer()) return false;
        if (--remaining == 0) QTimer::singleShot(0, &window, then);
        return false;
    }

private:
    MainWindow& window;
    int remaining;
    std::function<void()> then;
};

void reportCommandLine(MainWindow& window) {
    const std::vector<WidgetCanvas*> canvases = window.canvasList();
    say("canvases=" + QString::number(canvases.size()));
    QStringList titles;
    for (WidgetCanvas* canvas : canvases)
        titles << QString::fromStdWString(canvas->engine()->GetTitle());
    say("titles=" + titles.join('|'));
    WidgetCanvas* active = window.currentCanvas();
    say("active=" + (active ? QString::fromStdWString(active->engine()->GetTitle()) : QString()));
    say("recent=" + AppState::instance()->recentFiles().join('|'));
}

}  // namespace

int runChildScenario(const QString& scenario, int argc, char** argv) {
    if (scenario.startsWith("picture-write-kill:"))
        return runPictureWriteChild(scenario.section(':', 1), argc, argv);
    if (scenario == "mdp-save-kill") return runMdpSaveKillChild(argc, argv);
    setOpenFolderHook([](const QString& folder) { say("openFolder=" + folder); });
    // The program sees its own path and, as its command line, whatever follows "--".
    std::vector<char*> args{argv[0]};
    for (int i = 3; i < argc; ++i) {
        if (QString(argv[i]) != "--") continue;
        args.insert(args.end(), argv + i + 1, argv + argc);
        break;
    }
    const int count = int(args.size());
    args.push_back(nullptr);
    return runProgram(count, args.data(), [scenario](MainWindow& window) {
        auto* pen = new TPenQuestionAnswer(
            &window, scenario == "pen-tablet-pc" || scenario == "pen-tablet-pc-crash");
        say("shown=1");
        say("abortAtShow=" + QString::number(QFile::exists(window.abortMarkerPath()) ? 1 : 0));
        reportWindow(window);
        if (scenario == "stay") {
            // Runs until the test kills it; says when the one-shot start-up step is done.
            afterStartupStep(window, [&window] {
                say("abortAfterStartup=" +
                    QString::number(QFile::exists(window.abortMarkerPath()) ? 1 : 0));
                say("ready=1");
            });
        } else if (scenario == "startup") {
            afterStartupStep(window, [&window] {
                say("abortAfterStartup=" +
                    QString::number(QFile::exists(window.abortMarkerPath()) ? 1 : 0));
                window.close();
            });
        } else if (scenario.startsWith("layout-")) {
            runLayoutScenario(window, scenario);
        } else if (scenario == "close-twice") {
            QTimer::singleShot(0, &window, [&window] {
                QCloseEvent first;
                QCoreApplication::sendEvent(&window, &first);
                say("firstAccepted=" + QString::number(first.isAccepted() ? 1 : 0));
                say("configAfterFirst=" +
                    QString::number(QFile::exists(window.configPath()) ? 1 : 0));
                QFile::remove(window.configPath());
                QCloseEvent second;
                QCoreApplication::sendEvent(&window, &second);
                say("secondAccepted=" + QString::number(second.isAccepted() ? 1 : 0));
                say("writes=" + QString::number(window.settingsWriteCount()));
                window.close();
            });
        } else if (scenario == "autosave-kill") {
            afterStartup(window, [&window] { autoSaveThenHang(window); });
        } else if (scenario == "autosave-recover-yes" || scenario == "autosave-recover-no") {
            answerBoxes(window, scenario.endsWith("yes") ? QMessageBox::Yes : QMessageBox::No);
            afterStartup(window, [&window] {
                reportRecovery(window);
                window.close();
            });
        } else if (scenario == "command-line-busy") {
            // A document whose controller runs a long command holds the one-shot step back
            // through three of its ticks; once the command ends the step runs.
            auto* canvas = new WidgetCanvas(&window);
            if (!canvas->canvas()->InitDocument(64, 48, neet::kLayer32bpp, 72)) {
                say("failed=init");
                return;
            }
            window.addCanvasWindow(canvas, "busy");
            canvas->controller()->Frame().busy = true;
            answerMessages(window);
            new TStartupTickCounter(window, 3, [&window, canvas] {
                say("abortWhileBusy=" +
                    QString::number(QFile::exists(window.abortMarkerPath()) ? 1 : 0));
                say("canvasesWhileBusy=" + QString::number(window.canvasList().size()));
                canvas->controller()->Frame().busy = false;
                afterStartup(window, [&window] {
                    reportCommandLine(window);
                    window.close();
                });
            });
        } else if (scenario == "command-line") {
            answerMessages(window);
            afterStartup(window, [&window] {
                reportCommandLine(window);
                window.close();
            });
        } else if (scenario == "pen-none" || scenario == "pen-tablet-pc") {
            // Once the one-shot step has run and its question is answered.
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, pen] {
                if (window.startupTimer() != 0 || !pen->settled()) return;
                poll->stop();
                say("tabletApi=" + QString::number(window.tabletApiChoice()));
                window.close();
            });
            poll->start(20);
        } else if (scenario == "pen-tablet-pc-crash") {
            // The question answered, then the process ends as a crash would: no close, no exit
            // handlers.
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, pen] {
                if (window.startupTimer() != 0 || !pen->settled()) return;
                poll->stop();
                say("tabletApi=" + QString::number(window.tabletApiChoice()));
                std::_Exit(0);
            });
            poll->start(20);
        } else if (scenario == "menu-texts") {
            reportMenuTexts(window);
        } else {
            // "close": straight back out through the ordinary close.
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        }
    });
}

TChildFolders TChildFolders::In(const QString& root) {
    TChildFolders folders;
    folders.root = root;
    folders.data = root + "/data";
    folders.tmp = root + "/tmp";
    QDir().mkpath(folders.tmp);
    return folders;
}

QProcessEnvironment TChildFolders::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRELVANE_DATA_DIR", data);
    env.insert("TMPDIR", tmp);
    env.insert("XDG_RUNTIME_DIR", tmp + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C");
    env.insert("LC_ALL", "C");
    return env;
}

QStringList TChildResult::Lines() const {
    return out.split('\n', Qt::SkipEmptyParts);
}

QString TChildResult::Value(const QString& key) const {
    for (const QString& line : Lines()) {
        if (line.startsWith(key + "=")) return line.mid(key.size() + 1);
    }
    return QString();
}

TChildResult runChild(const TChildFolders& folders, const QString& scenario,
                      const QStringList& files) {
    QDir().mkpath(folders.tmp + "/runtime");
    QFile::setPermissions(folders.tmp + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(folders.Environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{"--child", scenario, "--"} + files);
    TChildResult result;
    result.finished = process.waitForFinished(-1);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

QByteArray readUntil(QProcess& child, const QByteArray& marker) {
    QByteArray out;
    while (!out.contains(marker)) {
        if (!child.waitForReadyRead(1000) && child.state() == QProcess::NotRunning) break;
        out += child.readAllStandardOutput();
    }
    out += child.readAllStandardOutput();
    return out;
}
