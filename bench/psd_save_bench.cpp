// PSD writing against peers in the same run. A 4096 x 4096 document of 20 layers in folders, half
// of them masked, each holding a 1024 x 1024 picture, is encoded to memory by the PSD writer and,
// from the same layer pictures and merged image, by ImageMagick's MagickCore PSD coder with
// PackBits rows. The flat CMYK export of a 2048 x 2048 document is measured beside Little CMS
// converting the same RGB pixels to CMYK with the same profiles; both run one untimed warm-up pass
// first (the peer's pixels are made before its timing too), and both also report the CPU time of
// every thread of the process, since the export spreads over the thread pool. Prints the ratios
// at the end.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"
#include "bench/bench_results.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "formats/psd/psd_cmyk.h"
#include "formats/psd/psd_writer.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_MAGICKCORE
#include <magick/MagickCore.h>

#include "bench/magick_room.h"
#endif

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 20;
constexpr int kPicture = 1024;
constexpr int kCmykSide = 2048;

uint32_t Pattern(int x, int y, int layer) {
    return 0xFF000000u | uint32_t((x * 3 + layer * 40) & 0xFF) << 16 |
           uint32_t((y * 5 + layer) & 0xFF) << 8 | uint32_t(((x ^ y) + layer * 7) & 0xFF);
}

// Where layer i's picture lies on the canvas.
int PictureX(int i) {
    return (i * 397) % (kSide - kPicture);
}
int PictureY(int i) {
    return (i * 631) % (kSide - kPicture);
}

// The document, and the pictures and merged image the peer writes, made once.
struct TSaveCase {
    std::unique_ptr<neet::CMangaEngine> doc;
    std::vector<std::vector<uint8_t>> pictures;  // RGBA bytes of each layer's 1024 x 1024
    std::vector<uint8_t> merged;                 // RGBA bytes of the canvas

    TSaveCase() {
        doc = std::make_unique<neet::CMangaEngine>();
        doc->Initialize(kSide, kSide, neet::kLayer32bpp);
        doc->checkerBG = true;
        int index = -1;
        for (int i = 0; i < kLayers; ++i) {
            neet::CMangaLayer* layer = i == 0 ? doc->GetLayer(0) : nullptr;
            if (!layer) {
                // Every fifth layer opens a folder the next ones go into.
                if (i % 5 == 0) doc->AddFolder(&index, false, false);
                layer = doc->AddLayer(&index, true, false);
            }
            std::vector<uint8_t> rgba(size_t(kPicture) * kPicture * 4);
            std::vector<uint32_t> row(size_t(kSide / 128 + 1) * 128);
            auto& image = layer->GetImage32();
            for (int y = 0; y < kPicture; ++y) {
                image.GetSpan(row.data(), 0, PictureY(i) + y, kSide);
                for (int x = 0; x < kPicture; ++x) {
                    const uint32_t p = Pattern(x, y, i);
                    row[size_t(PictureX(i) + x)] = p;
                    uint8_t* q = &rgba[(size_t(y) * kPicture + x) * 4];
                    q[0] = uint8_t(p >> 16);
                    q[1] = uint8_t(p >> 8);
                    q[2] = uint8_t(p);
                    q[3] = 255;
                }
                image.PutSpan(row.data(), 0, PictureY(i) + y, kSide);
            }
            if (i % 2) {
                neet::CMangaLayerMask* mask = layer->AddMask();
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; ++x)
                        mask->image.SetPixel(PictureX(i) + x, PictureY(i) + y, 40000);
            }
            pictures.push_back(std::move(rgba));
        }
        neet::CImageTile<neet::CImage32, 128> composite;
        neet::CMangaDrawOption option;
        option.background = doc->GetBackgroundColor();
        composite.Resize(kSide, kSide);
        neet::CMangaEngine::RenderToImageParallel(&composite, nullptr, doc.get(), option, nullptr);
        merged.resize(size_t(kSide) * kSide * 4);
        std::vector<uint32_t> row(size_t(kSide / 128 + 1) * 128);
        for (int y = 0; y < kSide; ++y) {
            composite.GetSpan(row.data(), 0, y, kSide);
            for (int x = 0; x < kSide; ++x) {
                uint8_t* q = &merged[(size_t(y) * kSide + x) * 4];
                q[0] = uint8_t(row[x] >> 16);
                q[1] = uint8_t(row[x] >> 8);
                q[2] = uint8_t(row[x]);
                q[3] = uint8_t(row[x] >> 24);
            }
        }
    }
};

// CPU milliseconds of every thread of the process so far.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void RecordProcessCpu(benchmark::State& state, double since, const std::string& key) {
    if (state.iterations() > 0)
        BenchResults()[key] = (ProcessCpuMs() - since) / double(state.iterations());
}

TSaveCase& SaveCase() {
    static TSaveCase c;
    return c;
}

void BM_PsdSaveLayered(benchmark::State& state) {
    TSaveCase& c = SaveCase();
    QElapsedTimer timer;
    timer.start();
    int64_t bytes = 0;
    for (auto _ : state) {
        neet::CPSDWriter writer;
        neet::CByteBuffer file;
        if (writer.EncodePSD(*c.doc, nullptr, nullptr, nullptr, file) != neet::EPsdWriteResult::kOk)
            state.SkipWithError("the writer failed");
        bytes = file.GetSize();
        benchmark::DoNotOptimize(file.GetData());
    }
    BenchRecord(state, timer, "ours");
    state.counters["MB"] = double(bytes) / 1048576.0;
}
BENCHMARK(BM_PsdSaveLayered)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#if BRELVANE_HAVE_MAGICKCORE
// Peer: MagickCore's PSD coder writing the merged image and the 20 layer pictures at their
// places, PackBits rows, to memory.
void BM_PeerMagickCorePsdWrite(benchmark::State& state) {
    TSaveCase& c = SaveCase();
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* images = ConstituteImage(kSide, kSide, "RGBA", CharPixel, c.merged.data(), exception);
    for (int i = 0; i < kLayers && images; ++i) {
        Image* layer = ConstituteImage(kPicture, kPicture, "RGBA", CharPixel,
                                       c.pictures[size_t(i)].data(), exception);
        if (!layer) break;
        layer->page.x = PictureX(i);
        layer->page.y = PictureY(i);
        AppendImageToList(&images, layer);
    }
    ImageInfo* info = AcquireImageInfo();
    CopyMagickString(info->magick, "PSD", MaxTextExtent);
    info->compression = RLECompression;
    for (Image* p = images; p; p = GetNextImageInList(p)) p->compression = RLECompression;
    QElapsedTimer timer;
    timer.start();
    size_t length = 0;
    for (auto _ : state) {
        CopyMagickString(images->magick, "PSD", MaxTextExtent);
        void* blob = ImagesToBlob(info, images, &length, exception);
        if (!blob) state.SkipWithError("MagickCore failed");
        RelinquishMagickMemory(blob);
    }
    BenchRecord(state, timer, "magick");
    state.counters["MB"] = double(length) / 1048576.0;
    DestroyImageInfo(info);
    DestroyImageList(images);
    DestroyExceptionInfo(exception);
}
BENCHMARK(BM_PeerMagickCorePsdWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

QByteArray ReadProfile(const char* name) {
    QFile file(QString(BRELVANE_TESTDATA_DIR) + "/icc/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_PsdCmykExport(benchmark::State& state) {
    const QByteArray rgb = ReadProfile("debian-icc-profiles-free/sRGB.icc");
    const QByteArray cmyk = ReadProfile("lcms2-testbed/test1.icc");
    neet::CMangaEngine doc;
    doc.Initialize(kCmykSide, kCmykSide, neet::kLayer32bpp);
    auto& image = doc.GetLayer(0)->GetImage32();
    std::vector<uint32_t> row(size_t(kCmykSide / 128 + 1) * 128);
    for (int y = 0; y < kCmykSide; ++y) {
        image.GetSpan(row.data(), 0, y, kCmykSide);
        for (int x = 0; x < kCmykSide; ++x) row[size_t(x)] = Pattern(x, y, 3);
        image.PutSpan(row.data(), 0, y, kCmykSide);
    }
    neet::CMangaICCProfiles* icc = doc.GetICCProfiles();
    icc->LoadRgbProfile(rgb.constData(), rgb.size());
    icc->LoadCmykProfile(cmyk.constData(), cmyk.size());
    icc->SetEnabled(true);
    icc->SetCmykView(true);
    icc->ResetTransforms();
    {
        neet::CByteBuffer warm;
        neet::EncodePSDCMYK(doc, nullptr, nullptr, nullptr, warm);
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuMs();
    for (auto _ : state) {
        neet::CByteBuffer file;
        if (neet::EncodePSDCMYK(doc, nullptr, nullptr, nullptr, file) != neet::EPsdCmykResult::kOk)
            state.SkipWithError("the export failed");
        benchmark::DoNotOptimize(file.GetData());
    }
    RecordProcessCpu(state, cpu, "cmyk cpu");
    BenchRecord(state, timer, "cmyk");
}
BENCHMARK(BM_PsdCmykExport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Peer: the same RGB pixels through one Little CMS transform from the RGB to the CMYK profile,
// 8-bit RGB in and 16-bit CMYK out as the export converts them, one call per row.
void BM_PeerLcmsRgbToCmyk(benchmark::State& state) {
    const QByteArray rgb = ReadProfile("debian-icc-profiles-free/sRGB.icc");
    const QByteArray cmyk = ReadProfile("lcms2-testbed/test1.icc");
    cmsHPROFILE in = cmsOpenProfileFromMem(rgb.constData(), cmsUInt32Number(rgb.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(cmyk.constData(), cmsUInt32Number(cmyk.size()));
    cmsHTRANSFORM transform = cmsCreateTransform(
        in, TYPE_RGB_8, out, TYPE_CMYK_16, INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<uint8_t> pixels(size_t(kCmykSide) * kCmykSide * 3);
    for (int y = 0; y < kCmykSide; ++y) {
        for (int x = 0; x < kCmykSide; ++x) {
            const uint32_t p = Pattern(x, y, 3);
            uint8_t* q = &pixels[(size_t(y) * kCmykSide + x) * 3];
            q[0] = uint8_t(p >> 16);
            q[1] = uint8_t(p >> 8);
            q[2] = uint8_t(p);
        }
    }
    std::vector<uint16_t> converted(size_t(kCmykSide) * 4);
    auto convertAll = [&] {
        for (int y = 0; y < kCmykSide; ++y)
            cmsDoTransform(transform, &pixels[size_t(y) * kCmykSide * 3], converted.data(),
                           kCmykSide);
        benchmark::DoNotOptimize(converted.data());
    };
    convertAll();
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuMs();
    for (auto _ : state) convertAll();
    RecordProcessCpu(state, cpu, "lcms cpu");
    BenchRecord(state, timer, "lcms");
    cmsDeleteTransform(transform);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}
BENCHMARK(BM_PeerLcmsRgbToCmyk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
#if BRELVANE_HAVE_MAGICKCORE
    bench_magick::UseRoomyPolicy();
    MagickCoreGenesis(argv[0], MagickFalse);
#endif
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("ours") && r.count("magick"))
        std::printf("PSD save: ours %.1f ms, MagickCore %.1f ms, ratio %.2f (bar 1.0)\n",
                    r.at("ours"), r.at("magick"), r.at("ours") / r.at("magick"));
    if (r.count("cmyk") && r.count("lcms"))
        std::printf("CMYK export: ours %.1f ms, cmsDoTransform %.1f ms, ratio %.2f (bar 1.2)\n",
                    r.at("cmyk"), r.at("lcms"), r.at("cmyk") / r.at("lcms"));
    if (r.count("cmyk cpu") && r.count("lcms cpu"))
        std::printf(
            "CMYK export CPU, all threads: ours %.1f ms, cmsDoTransform %.1f ms, ratio %.2f\n",
            r.at("cmyk cpu"), r.at("lcms cpu"), r.at("cmyk cpu") / r.at("lcms cpu"));
#if BRELVANE_HAVE_MAGICKCORE
    MagickCoreTerminus();
#endif
    return 0;
}
