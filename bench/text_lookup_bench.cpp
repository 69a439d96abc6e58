// Every id of every text table read from the data, through the full lookup and translation pass,
// in each of the nine languages with texts of their own, under Qt's Japanese catalogue as the
// program installs it; beside QCoreApplication::translate of as many of Qt's own strings that
// the same catalogue holds, in the same run. Compare the time per text: the lookup should stay
// within 1.5 x of Qt's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "bench/bench_results.h"
#include "text/language/ui_language.h"
#include "text/messages/table_list.h"

namespace {

// Source texts of Qt's own catalogue, by context, which its Japanese file translates.
const char* const kQtTexts[][2] = {
    {"QPlatformTheme", "OK"},          {"QPlatformTheme", "Cancel"},
    {"QPlatformTheme", "Apply"},       {"QPlatformTheme", "Close"},
    {"QPlatformTheme", "Save"},        {"QPlatformTheme", "Open"},
    {"QPlatformTheme", "&Yes"},        {"QPlatformTheme", "&No"},
    {"QPlatformTheme", "Discard"},     {"QPlatformTheme", "Help"},
    {"QPlatformTheme", "Reset"},       {"QPlatformTheme", "Retry"},
    {"QFileDialog", "Look in:"},       {"QFileDialog", "File &name:"},
    {"QFileDialog", "Files of type:"}, {"QColorDialog", "&Red:"},
    {"QColorDialog", "&Green:"},       {"QColorDialog", "Bl&ue:"},
    {"QWidgetTextControl", "&Undo"},   {"QWidgetTextControl", "&Redo"},
};

std::unique_ptr<QTranslator> g_japanese;

int TextsPerLanguage() {
    int n = 0;
    for (const TTextTableEntry& t : textTables()) n += t.last + 1;
    return n;
}

void BM_TableLookup(benchmark::State& state) {
    UILanguage* language = UILanguage::instance();
    int64_t texts = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int id = kLangJapanese; id <= kLangRussian; ++id) {
            language->setLanguageId(id);
            for (const TTextTableEntry& t : textTables())
                for (int i = 0; i <= t.last; ++i) benchmark::DoNotOptimize(t.lookUp(i));
        }
        texts += int64_t(TextsPerLanguage()) * 9;
    }
    language->setLanguageId(kLangEnglish);
    state.SetItemsProcessed(texts);
    BenchRecord(state, timer, "lookup");
}

void BM_QtTranslate(benchmark::State& state) {
    const int count = TextsPerLanguage() * 9;
    const int kinds = int(std::size(kQtTexts));
    int64_t texts = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const auto& t = kQtTexts[i % kinds];
            benchmark::DoNotOptimize(QCoreApplication::translate(t[0], t[1]));
        }
        texts += count;
    }
    state.SetItemsProcessed(texts);
    BenchRecord(state, timer, "qt");
}

BENCHMARK(BM_TableLookup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtTranslate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    g_japanese = std::make_unique<QTranslator>();
    if (!g_japanese->load(QLocale("ja"), "qt", "_",
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        std::fprintf(stderr, "Qt's Japanese catalogue is not installed (qttranslations5-l10n)\n");
        return 1;
    }
    QCoreApplication::installTranslator(g_japanese.get());
    if (QCoreApplication::translate("QPlatformTheme", "Cancel") == "Cancel") {
        std::fprintf(stderr, "Qt's Japanese catalogue does not translate Cancel\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = BenchResults();
    if (r.count("lookup") && r.count("qt") && r.at("qt") > 0)
        std::printf("table lookup / Qt translate per text: %.3f (goal <= 1.5), %d texts a run\n",
                    r.at("lookup") / r.at("qt"), TextsPerLanguage() * 9);
    QCoreApplication::removeTranslator(g_japanese.get());
    return 0;
}
