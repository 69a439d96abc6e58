#include "tests/app/process/program_child.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "app/form/main_window_form.h"
#include "app/start/program.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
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

}  // namespace

int runChildScenario(const QString& scenario, int argc, char** argv) {
    setOpenFolderHook([](const QString& folder) { say("openFolder=" + folder); });
    return runProgram(argc, argv, [scenario](MainWindow& window) {
        say("shown=1");
        say("abortAtShow=" + QString::number(QFile::exists(window.abortMarkerPath()) ? 1 : 0));
        reportWindow(window);
        if (scenario == "stay") {
            // Runs until the test kills it; says when the one-shot start-up step is done.
            QTimer::singleShot(800, &window, [&window] {
                say("abortAfterStartup=" +
                    QString::number(QFile::exists(window.abortMarkerPath()) ? 1 : 0));
                say("ready=1");
            });
        } else if (scenario == "startup") {
            QTimer::singleShot(800, &window, [&window] {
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
        } else {
            // "close": straight back out through the ordinary close.
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        }
    });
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

TChildResult runChild(const TChildFolders& folders, const QString& scenario, int timeoutMs) {
    QDir().mkpath(folders.tmp + "/runtime");
    QFile::setPermissions(folders.tmp + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(folders.Environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(), {"--child", scenario});
    TChildResult result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}
