// The settings backup on a data folder holding 500 brush images (60 MB) and the small settings
// files: the export's copy beside `cp -r` of the same tree, and an import that puts everything in
// force in the window beside the same copy without the reloads. Goals: export within 1.3 times
// `cp -r`, import with reload within 2 times the copy alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/start/app_state.h"
#include "app/start/settings_copy.h"
#include "app/start/settings_names.h"
#include "app/window/main_window.h"
#include "bench/bench_results.h"

namespace {

constexpr int kImages = 500;
constexpr int kImageBytes = 120 * 1024;

QTemporaryDir& Root() {
    static QTemporaryDir root;
    return root;
}

QString Path(const QString& name) {
    return Root().path() + "/" + name;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// The items a backup holds: the brush images make up nearly all of its size.
void MakeSettingsTree(const QString& folder) {
    QDir().mkpath(folder);
    QByteArray bytes(kImageBytes, '\0');
    uint32_t v = 2463534242u;
    for (const TSettingsItem& item : settingsCopyItems()) {
        if (item.folder) {
            QDir().mkpath(folder + "/" + item.name);
            WriteFile(folder + "/" + item.name + "/readme.txt", "settings folder");
        } else {
            WriteFile(folder + "/" + item.name, "[0]\nid=FileNew\n");
        }
    }
    for (int i = 0; i < kImages; ++i) {
        for (char& c : bytes) c = char((v = v * 1664525u + 1013904223u) >> 24);
        WriteFile(folder + "/" + SettingsNames::brushBitmap() + QString("/tip%1.png").arg(i),
                  bytes);
    }
}

// Times only the step, not the clearing before it; the mean goes to the results under key.
template <class Step>
void TimeSteps(benchmark::State& state, const char* key, const std::function<void()>& clear,
               Step step) {
    double ms = 0;
    for (auto _ : state) {
        if (clear) clear();
        QElapsedTimer timer;
        timer.start();
        const bool ok = step();
        ms += double(timer.nsecsElapsed()) * 1e-6;
        if (!ok) state.SkipWithError(key);
    }
    if (state.iterations()) BenchResults()[key] = ms / double(state.iterations());
}

void BM_ExportCopy(benchmark::State& state) {
    TimeSteps(
        state, "export", [] { QDir(Path("export")).removeRecursively(); },
        [] {
            return copySettingsItems(Path("export"), Path("data"), true, {}).copied.size() ==
                   int(settingsCopyItems().size());
        });
}

void BM_CpR(benchmark::State& state) {
    TimeSteps(
        state, "cp -r", [] { QDir(Path("cp")).removeRecursively(); },
        [] {
            return QProcess::execute("cp", {"-r", Path("data"), Path("cp")}) == 0;
        });
}

MainWindow* g_window = nullptr;

void BM_ImportWithReload(benchmark::State& state) {
    TimeSteps(state, "import", {}, [] {
        g_window->copySettingsFolder(AppState::instance()->dataFolder(), Path("data"), true);
        return true;
    });
}

void BM_ImportCopyOnly(benchmark::State& state) {
    TimeSteps(state, "copy alone", {}, [] {
        return copySettingsItems(AppState::instance()->dataFolder(), Path("data"), false, {})
            .failed.isEmpty();
    });
}

// Alternated, so that neither side always finds the page cache warmer.
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportCopyOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportWithReload)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportCopyOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportWithReload)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!Root().isValid()) return 1;
    qputenv(kDataFolderVariable, Path("window").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MakeSettingsTree(Path("data"));
    auto window = std::make_unique<MainWindow>();
    g_window = window.get();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window = nullptr;
    window.reset();
    const auto& r = BenchResults();
    if (r.count("export") && r.count("cp -r") && r.at("cp -r") > 0)
        std::printf("export / cp -r: %.3f (goal <= 1.3)\n", r.at("export") / r.at("cp -r"));
    if (r.count("import") && r.count("copy alone") && r.at("copy alone") > 0)
        std::printf("import with reload / copy alone: %.3f (goal <= 2)\n",
                    r.at("import") / r.at("copy alone"));
    return 0;
}
