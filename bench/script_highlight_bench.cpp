// Highlighting a 5,000-line brush script in the script editor's text area, beside
// KSyntaxHighlighting's Lua definition colouring the same text in the same kind of document; and
// one keystroke at line 2,500 re-highlighted. Goals: the whole text within 1x the peer, the
// keystroke within one 60 Hz frame (16.7 ms). The paired run times both in turn in each iteration,
// so that a shared machine's load falls on both alike.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

#include "bench/bench_results.h"
#include "bench/paired_timing.h"
#include "ui/panels/brush/script/bs_samples.h"
#include "ui/panels/brush/script/code_editor.h"

#ifdef BRELVANE_HAVE_KSYNTAX
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/SyntaxHighlighter>
#include <KSyntaxHighlighting/Theme>
#endif

namespace {

// The samples repeated up to 5,000 lines: words, strings and comments as real scripts mix them.
QString ScriptOf5000Lines() {
    QStringList lines;
    int n = 0;
    while (lines.size() < 5000) {
        const QString sample = brushScriptSample(n % kBrushScriptSampleCount);
        for (const QString& line : sample.split('\n'))
            if (lines.size() < 5000) lines << line;
        ++n;
    }
    return lines.join('\n');
}

void BM_HighlightBS(benchmark::State& state) {
    const QString text = ScriptOf5000Lines();
    QTextDocument document;
    document.setPlainText(text);
    HighlighterBS highlighter(&document);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) highlighter.rehighlight();
    BenchRecord(state, timer, "ours");
}

void BM_KeystrokeAtLine2500(benchmark::State& state) {
    WidgetCodeEditor editor;
    editor.resize(600, 600);
    editor.setPlainText(ScriptOf5000Lines());
    HighlighterBS highlighter(editor.document());
    QTextCursor cursor(editor.document()->findBlockByNumber(2499));
    cursor.movePosition(QTextCursor::EndOfBlock);
    bool add = true;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // A character typed, then taken back, so that the text stays the same size.
        if (add)
            cursor.insertText("x");
        else
            cursor.deletePreviousChar();
        add = !add;
    }
    BenchRecord(state, timer, "keystroke");
}

#ifdef BRELVANE_HAVE_KSYNTAX
void BM_HighlightKSyntax(benchmark::State& state) {
    const QString text = ScriptOf5000Lines();
    QTextDocument document;
    document.setPlainText(text);
    KSyntaxHighlighting::Repository repository;
    KSyntaxHighlighting::SyntaxHighlighter highlighter(&document);
    highlighter.setTheme(repository.defaultTheme(KSyntaxHighlighting::Repository::LightTheme));
    highlighter.setDefinition(repository.definitionForName("Lua"));
    if (!highlighter.definition().isValid()) {
        state.SkipWithError("no Lua definition");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) highlighter.rehighlight();
    BenchRecord(state, timer, "ksyntax");
}
BENCHMARK(BM_HighlightKSyntax)->Unit(benchmark::kMillisecond);

void BM_HighlightPaired(benchmark::State& state) {
    const QString text = ScriptOf5000Lines();
    QTextDocument ourDocument, peerDocument;
    ourDocument.setPlainText(text);
    peerDocument.setPlainText(text);
    HighlighterBS ours(&ourDocument);
    KSyntaxHighlighting::Repository repository;
    KSyntaxHighlighting::SyntaxHighlighter peer(&peerDocument);
    peer.setTheme(repository.defaultTheme(KSyntaxHighlighting::Repository::LightTheme));
    peer.setDefinition(repository.definitionForName("Lua"));
    if (!peer.definition().isValid()) {
        state.SkipWithError("no Lua definition");
        return;
    }
    RunPaired(
        state, [&] { ours.rehighlight(); }, [&] { peer.rehighlight(); });
}
BENCHMARK(BM_HighlightPaired)->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

BENCHMARK(BM_HighlightBS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeAtLine2500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("ours") && r.count("ksyntax") && r.at("ksyntax") > 0)
        std::printf("5,000 lines / KSyntaxHighlighting Lua: %.2f (goal within 1)\n",
                    r.at("ours") / r.at("ksyntax"));
    if (r.count("keystroke"))
        std::printf("keystroke at line 2,500: %.3f ms (goal within 16.7)\n", r.at("keystroke"));
    return 0;
}
