// Printing against Qt's own PDF output in the same run. A 4096 x 4096 document of 8 layers, each
// holding a 1024 x 1024 picture, is printed as the File menu prints it (the whole document over
// white into the print picture kept between prints, then drawn fitted on an A4 page of a 300 dpi
// PDF printer); the peer is QPainter drawing the same finished QImage into the same kind of PDF
// printer, also in turn with ours, as an ARGB32 image and as the opaque RGB32 one ours hands
// over. A first print, whose picture is new memory, is timed apart, and the render alone into new
// memory and into an image made once. The print preview's redraw of the same picture is measured
// beside QImage::scaled fitting it into the 250-pixel preview. Prints the ratios and the
// preview's share of a 60 Hz frame at the end.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/window/settings_commands.h"
#include "bench/bench_results.h"
#include "bench/paired_timing.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "ui/dialogs/print/dialog_print.h"
#include "ui/dialogs/print/print_layout.h"

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 8;
constexpr int kPicture = 1024;
constexpr int kDpi = 300;

uint32_t Pattern(int x, int y, int layer) {
    return 0xFF000000u | uint32_t((x * 3 + layer * 40) & 0xFF) << 16 |
           uint32_t((y * 5 + layer) & 0xFF) << 8 | uint32_t(((x ^ y) + layer * 7) & 0xFF);
}

struct TPrintCase {
    std::unique_ptr<neet::CMangaEngine> doc;
    neet::CImage32 rendered;
    QImage picture;
    // The same pixels as Qt holds an opaque image.
    QImage opaquePicture;
    QTemporaryDir folder;

    TPrintCase() {
        doc = std::make_unique<neet::CMangaEngine>();
        doc->Initialize(kSide, kSide, neet::kLayer32bpp);
        int index = -1;
        std::vector<uint32_t> row(size_t(kSide / 128 + 1) * 128);
        for (int i = 0; i < kLayers; ++i) {
            neet::CMangaLayer* layer =
                i == 0 ? doc->GetLayer(0) : doc->AddLayer(&index, true, false);
            auto& image = layer->GetImage32();
            const int px = (i * 397) % (kSide - kPicture);
            const int py = (i * 631) % (kSide - kPicture);
            for (int y = 0; y < kPicture; ++y) {
                image.GetSpan(row.data(), 0, py + y, kSide);
                for (int x = 0; x < kPicture; ++x) row[size_t(px + x)] = Pattern(x, y, i);
                image.PutSpan(row.data(), 0, py + y, kSide);
            }
        }
        renderForPrint(*doc, rendered);
        picture =
            QImage(rendered.Pixels(), kSide, kSide, rendered.BytesPerRow(), QImage::Format_ARGB32);
        opaquePicture =
            QImage(rendered.Pixels(), kSide, kSide, rendered.BytesPerRow(), QImage::Format_RGB32);
    }
    std::unique_ptr<QPrinter> Printer(const char* name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(folder.path() + "/" + name + ".pdf");
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setResolution(kDpi);
        printer->setFullPage(true);
        return printer;
    }
    QRect Target(QPrinter& printer) const {
        const QRect paper = printer.pageLayout().fullRectPixels(kDpi);
        QRect target;
        printTargetRect(paper.width(), paper.height(), kPrintFit, 100, kDpi, kSide, kSide, 350,
                        target);
        return target;
    }
};

TPrintCase& Case() {
    static TPrintCase c;
    return c;
}

// One print as File > Print makes it once the dialog is answered: the render into the kept
// picture, the page, and the picture's pages offered back.
void PrintOurs(TPrintCase& c) {
    neet::CImage32& image = keptPrintPicture();
    bool opaque = false;
    if (!renderForPrint(*c.doc, image, &opaque)) return;
    const QImage picture = printImageOf(image, opaque);
    auto printer = c.Printer("ours");
    printPicture(*printer, picture, c.Target(*printer));
    restPrintPicture();
}

// Prints after the first, into the kept picture.
void BM_PrintDocument(benchmark::State& state) {
    TPrintCase& c = Case();
    PrintOurs(c);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) PrintOurs(c);
    BenchRecord(state, timer, "ours");
}
BENCHMARK(BM_PrintDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A first print: the picture let go before each, so its render asks for new memory.
void BM_PrintDocumentFirst(benchmark::State& state) {
    TPrintCase& c = Case();
    int64_t ns = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        releasePrintPicture();
        timer.start();
        PrintOurs(c);
        ns += timer.nsecsElapsed();
    }
    if (state.iterations() > 0)
        BenchResults()["ours first"] = double(ns) * 1e-6 / double(state.iterations());
}
BENCHMARK(BM_PrintDocumentFirst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PeerQPainterPdf(benchmark::State& state) {
    TPrintCase& c = Case();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        auto printer = c.Printer("peer");
        QPainter painter(printer.get());
        painter.drawImage(QRectF(c.Target(*printer)), c.picture, QRectF(c.picture.rect()));
        painter.end();
    }
    BenchRecord(state, timer, "peer");
}
BENCHMARK(BM_PeerQPainterPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Ours and the peer in turn within each iteration, so that both meet the same load. With the
// argument 1 the peer draws the picture as an opaque (RGB32) image, as ours hands it to the
// printer; with 0 as an ARGB32 one.
void BM_PairedPrintAgainstQPainter(benchmark::State& state) {
    TPrintCase& c = Case();
    const QImage& peerPicture = state.range(0) != 0 ? c.opaquePicture : c.picture;
    PrintOurs(c);
    RunPaired(
        state, [&] { PrintOurs(c); },
        [&] {
            auto printer = c.Printer("peer");
            QPainter painter(printer.get());
            painter.drawImage(QRectF(c.Target(*printer)), peerPicture, QRectF(peerPicture.rect()));
            painter.end();
        });
    BenchResults()[state.range(0) != 0 ? "paired wall rgb32" : "paired wall"] =
        state.counters["ratio_wall"];
}
BENCHMARK(BM_PairedPrintAgainstQPainter)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->UseRealTime();

// The render of the print picture alone, into new memory as a print makes it and into an image
// made once: what the render itself costs beside the fresh pages.
void BM_RenderForPrint(benchmark::State& state) {
    TPrintCase& c = Case();
    const bool fresh = state.range(0) != 0;
    neet::CImage32 made;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (fresh) {
            neet::CImage32 image;
            benchmark::DoNotOptimize(renderForPrint(*c.doc, image));
        } else {
            benchmark::DoNotOptimize(renderForPrint(*c.doc, made));
        }
    }
    BenchRecord(state, timer, fresh ? "render fresh" : "render made");
}
BENCHMARK(BM_RenderForPrint)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

void BM_PreviewRedraw(benchmark::State& state) {
    TPrintCase& c = Case();
    DialogPrint dialog(QRect(0, 0, 2480, 3508), kDpi, c.picture, 350);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) dialog.redraw();
    BenchRecord(state, timer, "preview");
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_PeerScaledPreview(benchmark::State& state) {
    TPrintCase& c = Case();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QImage small =
            c.picture.scaled(250, 250, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(small.constBits());
    }
    BenchRecord(state, timer, "scaled");
}
BENCHMARK(BM_PeerScaledPreview)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("ours") && r.count("peer"))
        std::printf(
            "Print to PDF: ours %.1f ms, QPainter into QPrinter %.1f ms, ratio %.2f (goal 1.25)\n",
            r.at("ours"), r.at("peer"), r.at("ours") / r.at("peer"));
    if (r.count("ours first") && r.count("peer"))
        std::printf("  a first print (new picture memory): %.1f ms, ratio %.2f\n",
                    r.at("ours first"), r.at("ours first") / r.at("peer"));
    if (r.count("paired wall"))
        std::printf(
            "  in turn with the peer: ratio %.2f wall (the render's workers are not in "
            "the thread CPU)\n",
            r.at("paired wall"));
    if (r.count("paired wall rgb32"))
        std::printf("  in turn with the peer drawing it as an RGB32 image: ratio %.2f wall\n",
                    r.at("paired wall rgb32"));
    if (r.count("render fresh") && r.count("render made"))
        std::printf("  render alone: %.1f ms into new memory, %.1f ms into an image made once\n",
                    r.at("render fresh"), r.at("render made"));
    if (r.count("preview") && r.count("scaled"))
        std::printf("Preview redraw: %.2f ms, QImage::scaled %.2f ms, ratio %.2f\n",
                    r.at("preview"), r.at("scaled"), r.at("preview") / r.at("scaled"));
    PrintFrameShare("preview");
    return 0;
}
