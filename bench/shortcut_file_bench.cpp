// The shortcut file and the shortcut dialog's table: loading a Shortcut.ini of all 152 commands
// into the command table beside raw QSettings reading the same 760 values from the same file (goal:
// within 1.5x), and refilling the dialog's Layer category (25 rows) beside a plain QTableWidget
// given the same texts (goal: under one 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/bench_results.h"
#include "ui/dialogs/dialog_shortcut.h"
#include "ui/hub/ui_hub.h"

namespace {

QString gFile;

void BM_TableLoad(benchmark::State& state) {
    CommandTable table;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const bool taken = table.load(gFile);
        benchmark::DoNotOptimize(taken);
    }
    BenchRecord(state, timer, "load");
}
BENCHMARK(BM_TableLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same groups and keys read with the settings class alone, the values kept as the table does.
void BM_RawQSettingsRead(benchmark::State& state) {
    QList<CommandEntry> read;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        read.clear();
        QSettings file(gFile, QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        for (int n = 0;; ++n) {
            const QString group = QString::number(n);
            const QVariant id = file.value(group + "/id");
            if (!id.isValid()) break;
            CommandEntry entry;
            entry.id = id.toString();
            entry.key = file.value(group + "/key").toString();
            entry.ctrl = file.value(group + "/ctrl").toBool();
            entry.shift = file.value(group + "/shift").toBool();
            entry.alt = file.value(group + "/alt").toBool();
            read.append(entry);
        }
        benchmark::DoNotOptimize(read.size());
    }
    BenchRecord(state, timer, "qsettings");
}
BENCHMARK(BM_RawQSettingsRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RefillLayerCategory(benchmark::State& state) {
    DialogShortcut dialog;
    dialog.show();
    dialog.categoryView()->setCurrentIndex(dialog.categoryView()->model()->index(2, 0));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        dialog.refreshTable();
        QApplication::processEvents();
    }
    BenchRecord(state, timer, "refill");
}
BENCHMARK(BM_RefillLayerCategory)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A plain table widget of two stretched columns given the same 25 rows of texts.
void BM_PlainTableFill(benchmark::State& state) {
    QList<CommandEntry> rows;
    UIHub::instance()->commandTable.entriesWithPrefix("Layer", rows);
    QTableWidget table(0, 2);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table.resize(600, 400);
    table.show();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        table.setRowCount(0);
        table.setRowCount(rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            table.setItem(r, 0, new QTableWidgetItem(rows[r].displayName));
            table.setItem(r, 1, new QTableWidgetItem(rows[r].keyLabel()));
        }
        QApplication::processEvents();
    }
    BenchRecord(state, timer, "plain");
}
BENCHMARK(BM_PlainTableFill)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    gFile = root.filePath("Shortcut.ini");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CommandTable& table = UIHub::instance()->commandTable;
    table.setupTexts();
    if (!table.save(gFile)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = BenchResults();
    if (r.count("load") && r.count("qsettings") && r.at("qsettings") > 0)
        std::printf(
            "\nShortcut.ini, 152 groups: table %.3f ms, raw QSettings %.3f ms, ratio %.2f "
            "(goal within 1.5)\n",
            r.at("load"), r.at("qsettings"), r.at("load") / r.at("qsettings"));
    if (r.count("refill") && r.count("plain") && r.at("plain") > 0)
        std::printf(
            "Layer category refill: %.3f ms (goal under 16.7 ms), plain table %.3f ms, "
            "ratio %.2f\n",
            r.at("refill"), r.at("plain"), r.at("refill") / r.at("plain"));
    return 0;
}
