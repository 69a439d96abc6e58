// Text layers: a 10,000-glyph block (100 lines of 100 Latin and kana characters, 32 px,
// anti-aliased, IPAGothic) rendered through RenderTextToImage beside QPainter::drawText of the
// same lines into a QImage with the same font; then the same block with edges, in an "@" face
// written vertically, and rotated 30 degrees. Items are glyphs.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_results.h"
#include "engine/text/text_data.h"
#include "engine/text/text_render.h"
#include "image/plain/image.h"
#include "image/qt/text_renderer.h"

namespace {

constexpr int kLines = 100;
constexpr int kChars = 100;

std::vector<std::wstring> Lines() {
    const std::wstring latin = L"The quick brown fox jumps";
    const std::wstring kana = L"\u3042\u3044\u3046\u3048\u304a\u30ab\u30ad\u30af\u30b1\u30b3";
    std::vector<std::wstring> lines;
    for (int i = 0; i < kLines; ++i) {
        std::wstring line;
        for (int c = 0; line.size() < size_t(kChars); ++c)
            line +=
                (c + i) % 2 ? latin[size_t(c + i) % latin.size()] : kana[size_t(c) % kana.size()];
        lines.push_back(line);
    }
    return lines;
}

neet::CTextData Block() {
    neet::CTextData t;
    t.SetFont(L"IPAGothic", 128);
    t.unit = neet::kTextUnitPixel;
    t.cs = 32;
    t.antialias = true;
    t.SetLines(Lines());
    return t;
}

// Times one variant of the block. The style, null for the plain block, changes the text once
// before the timer starts, and one output image serves all iterations. The key names the result
// for main, which looks up "ours", "edges", "vertical" and "rotated".
void RenderOurs(benchmark::State& state, const char* key, void (*style)(neet::CTextData&)) {
    neet::CTextData t = Block();
    if (style) style(t);
    neet::CImage32 out;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!neet::RenderTextToImage(t, out, 72)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.Pixels());
    }
    BenchRecord(state, timer, key);
    state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kChars);
}

void BM_RenderTextToImage(benchmark::State& state) {
    RenderOurs(state, "ours", nullptr);
}

void BM_QPainterDrawText(benchmark::State& state) {
    neet::CTextRenderer r;
    int32_t spacing = 0;
    // Takes the QFont from the block's own renderer at the same 72 that RenderOurs passes, so both
    // sides draw with matching font settings.
    Block().MakeRenderer(r, 72, spacing);
    const QFont font = r.MakeFont();
    std::vector<QString> lines;
    for (const std::wstring& l : Lines()) lines.push_back(QString::fromStdWString(l));
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l));
    const int lineHeight = metrics.height();
    // Sized before timing to the widest line's advance and 100 line heights, with a small margin,
    // so the loop neither measures nor allocates the image.
    QImage image(width + 1, lineHeight * kLines + 3, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // drawText blends over what is there, so without clearing, the anti-aliased edges would
        // darken with each iteration. The clearing counts in the time.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < kLines; ++i)
            painter.drawText(QPointF(0, i * lineHeight + metrics.ascent()), lines[size_t(i)]);
        // Painting must be finished before the pixels are handed on below.
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    BenchRecord(state, timer, "qt");
    state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kChars);
}

void BM_RenderTextEdges(benchmark::State& state) {
    RenderOurs(state, "edges", [](neet::CTextData& t) {
        t.edgePixel = 2;
        t.edgePixel2 = 3;
    });
}

void BM_RenderTextVertical(benchmark::State& state) {
    RenderOurs(state, "vertical", [](neet::CTextData& t) {
        t.SetFont(L"@IPAGothic", 128);
        t.column = true;
    });
}

void BM_RenderTextRotated(benchmark::State& state) {
    RenderOurs(state, "rotated", [](neet::CTextData& t) { t.rotRad = M_PI / 6; });
}

BENCHMARK(BM_RenderTextToImage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QPainterDrawText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RenderTextEdges)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RenderTextVertical)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RenderTextRotated)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    // A benchmark filter may leave out either side, and the ratio needs both. With 12 for ours and
    // 10 for Qt it prints 1.20. The styled variants are compared with "ours", so they are printed
    // only inside this check.
    if (r.count("ours") && r.count("qt") && r.at("qt") > 0) {
        std::printf("RenderTextToImage / QPainter::drawText: %.2f (goal <= 1.5)\n",
                    r.at("ours") / r.at("qt"));
        for (const char* k : {"edges", "vertical", "rotated"})
            if (r.count(k))
                std::printf("%s: %.1f ms (%.2f x plain)\n", k, r.at(k), r.at(k) / r.at("ours"));
    }
    return 0;
}
