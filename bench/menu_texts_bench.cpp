// The start-up text passes on the real window: the menu pass (every menu title and entry the menu
// tables label) and the command table's names and categories, in Japanese, each against one 60 Hz
// frame. Beside them in the same run: the same passes in English, and a peer that puts as many
// ready-made texts on the same actions and menus with QAction::setText and QMenu::setTitle.
// Before each pass the form's own English texts are put back, untimed, so every pass changes
// every text as it does at start-up.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/window/main_window.h"
#include "bench/bench_results.h"
#include "text/language/ui_language.h"
#include "ui/hub/command_table.h"

namespace {

MainWindow* gWindow = nullptr;

// Every action and menu of the window with its text.
struct TTexts {
    std::vector<std::pair<QAction*, QString>> actions;
    std::vector<std::pair<QMenu*, QString>> menus;
};

TTexts Snapshot() {
    TTexts t;
    for (QAction* a : gWindow->findChildren<QAction*>()) t.actions.emplace_back(a, a->text());
    for (QMenu* m : gWindow->findChildren<QMenu*>()) t.menus.emplace_back(m, m->title());
    return t;
}

void Apply(const TTexts& t) {
    for (const auto& a : t.actions) a.first->setText(a.second);
    for (const auto& m : t.menus) m.first->setTitle(m.second);
}

// The texts the Japanese pass changes, as the peer sets them.
TTexts gForm;
TTexts gJapaneseChanged;

void UseLanguage(int id) {
    UILanguage::instance()->setLanguageId(id);
    UILanguage::instance()->setTranslate(true);
}

std::string Key(const char* what, int language) {
    return std::string(what) + (language == kLangJapanese ? " ja" : " en");
}

// Times `work` in each iteration after an untimed `prepare`; keeps the mean milliseconds as key.
void TimeEach(benchmark::State& state, const std::string& key, const std::function<void()>& prepare,
              const std::function<void()>& work) {
    double total = 0;
    for (auto _ : state) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        work();
        const double s = clock.nsecsElapsed() * 1e-9;
        state.SetIterationTime(s);
        total += s;
    }
    if (state.iterations() > 0) BenchResults()[key] = total * 1e3 / double(state.iterations());
}

void BM_MenuPass(benchmark::State& state) {
    const int language = int(state.range(0));
    UseLanguage(language);
    TimeEach(
        state, Key("menu pass", language), [] { Apply(gForm); }, [] { gWindow->InitMenuTexts(); });
    UseLanguage(kLangEnglish);
}
BENCHMARK(BM_MenuPass)
    ->Arg(kLangJapanese)
    ->Arg(kLangEnglish)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_SetTextPeer(benchmark::State& state) {
    TimeEach(
        state, "setText peer", [] { Apply(gForm); }, [] { Apply(gJapaneseChanged); });
}
BENCHMARK(BM_SetTextPeer)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetupTexts(benchmark::State& state) {
    const int language = int(state.range(0));
    UseLanguage(language);
    CommandTable table;
    TimeEach(
        state, Key("setupTexts", language), [] {}, [&table] { table.setupTexts(); });
    UseLanguage(kLangEnglish);
}
BENCHMARK(BM_SetupTexts)
    ->Arg(kLangJapanese)
    ->Arg(kLangEnglish)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void PrintRatio(const char* key, const char* peer) {
    const auto& r = BenchResults();
    if (r.count(key) && r.count(peer) && r.at(peer) > 0)
        std::printf("%s / %s: %.2f\n", key, peer, r.at(key) / r.at(peer));
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<MainWindow> window;
    const int code = RunWindowBenchmarks(
        argc, argv,
        [&] {
            window = std::make_unique<MainWindow>();
            gWindow = window.get();
            gForm = Snapshot();
            UseLanguage(kLangJapanese);
            gWindow->InitMenuTexts();
            const TTexts japanese = Snapshot();
            UseLanguage(kLangEnglish);
            for (size_t i = 0; i < japanese.actions.size(); ++i)
                if (japanese.actions[i].second != gForm.actions[i].second)
                    gJapaneseChanged.actions.push_back(japanese.actions[i]);
            for (size_t i = 0; i < japanese.menus.size(); ++i)
                if (japanese.menus[i].second != gForm.menus[i].second)
                    gJapaneseChanged.menus.push_back(japanese.menus[i]);
            Apply(gForm);
            std::printf("The Japanese menu pass changes %zu entries and %zu menu titles.\n",
                        gJapaneseChanged.actions.size(), gJapaneseChanged.menus.size());
            return !gJapaneseChanged.actions.empty();
        },
        [&] {
            gWindow = nullptr;
            window.reset();
        });
    if (code != 0) return code;
    std::printf("\n");
    PrintFrameShare("menu pass ja");
    PrintFrameShare("setupTexts ja");
    PrintRatio("menu pass ja", "menu pass en");
    PrintRatio("menu pass ja", "setText peer");
    PrintRatio("setupTexts ja", "setupTexts en");
    return 0;
}
