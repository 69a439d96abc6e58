// The program's own TIFF reader and BMP writers at full size, each beside a peer in the same
// run: a 4096 x 4096 uncompressed RGB TIFF (strips of 16 rows, directory at offset 8) read into
// 32-bit pixels by ReadTIFF and by libtiff's TIFFReadRGBAImageOriented; a 4096 x 4096 picture
// written as a 24-bit and a 32-bit BMP into memory by our writers and by Qt's BMP writer. Each
// pair takes turns in one loop; the last benchmark prints the ratios of the best times, whose
// goal is 1.0 or below.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_results.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/tiff/tiff_reader.h"
#include "image/plain/image.h"

#if BRELVANE_HAVE_TIFF
#include <tiffio.h>
#endif

namespace {

using namespace neet;

constexpr int kSide = 4096;
constexpr int kRowsPerStrip = 16;

struct TBest {
    double tiffOurs = 0, tiffLibtiff = 0, bmp24Ours = 0, bmp24Qt = 0, bmp32Ours = 0, bmp32Qt = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}

// Smooth colours with some detail, as a painting has.
uint32_t PixelAt(int x, int y) {
    const uint32_t r = uint32_t((x * 255) / kSide);
    const uint32_t g = uint32_t((y * 255) / kSide);
    const uint32_t b = uint32_t((x ^ y) & 0xFF);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}

// The test file, made once in a temporary folder.
const std::wstring& TiffPath() {
    static QTemporaryDir dir;
    static std::wstring path;
    if (!path.empty()) return path;
    const uint32_t strips = kSide / kRowsPerStrip;
    const uint32_t stripBytes = kSide * 3 * kRowsPerStrip;
    const uint16_t entries = 10;
    const uint32_t directoryEnd = 8 + 2 + 12 * entries + 4;
    const uint32_t bitsAt = directoryEnd;
    const uint32_t offsetsAt = bitsAt + 6 + 2;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t pixelsAt = countsAt + 4 * strips;
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    Put32(b, 8);
    Put16(b, entries);
    const uint32_t tags[entries][4] = {{256, 4, 1, kSide},
                                       {257, 4, 1, kSide},
                                       {258, 3, 3, bitsAt},
                                       {259, 3, 1, 1},
                                       {262, 3, 1, 2},
                                       {273, 4, strips, offsetsAt},
                                       {277, 3, 1, 3},
                                       {278, 3, 1, kRowsPerStrip},
                                       {279, 4, strips, countsAt},
                                       {284, 3, 1, 1}};
    for (const auto& t : tags) {
        Put16(b, t[0]);
        Put16(b, t[1]);
        Put32(b, t[2]);
        Put32(b, t[3]);
    }
    Put32(b, 0);
    for (int i = 0; i < 3; ++i) Put16(b, 8);
    Put16(b, 0);
    for (uint32_t i = 0; i < strips; ++i) Put32(b, pixelsAt + i * stripBytes);
    for (uint32_t i = 0; i < strips; ++i) Put32(b, stripBytes);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t p = PixelAt(x, y);
            b.insert(b.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    }
    QFile file(dir.path() + "/rgb.tif");
    if (file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) == qint64(b.size()))
        path = file.fileName().toStdWString();
    return path;
}

const CImage32& Picture() {
    static CImage32 picture;
    if (picture.Width() == kSide) return picture;
    picture.Resize(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) *picture.PixelPtr(x, y) = PixelAt(x, y);
    return picture;
}

bool ReadOurs(const std::wstring& path) {
    CImage32 image;
    int dpi = 0;
    int kind = 0;
    const bool ok = ReadTIFF(&image, nullptr, nullptr, dpi, kind, path);
    benchmark::DoNotOptimize(image.Pixels());
    return ok;
}

#if BRELVANE_HAVE_TIFF
bool ReadLibtiff(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return false;
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    const int ok =
        TIFFReadRGBAImageOriented(tiff, kSide, kSide, pixels.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    benchmark::DoNotOptimize(pixels.data());
    return ok != 0;
}
#endif

// Ours and the peer take turns in every iteration, so that a change in the machine's load
// meets both; the best time of each is kept.
void TiffRead(benchmark::State& state) {
    const std::wstring& path = TiffPath();
    if (path.empty()) return state.SkipWithError("the TIFF file could not be written");
#if BRELVANE_HAVE_TIFF
    const std::string local = QString::fromStdWString(path).toLocal8Bit().toStdString();
    TIFFSetWarningHandler(nullptr);
#endif
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        if (!ReadOurs(path)) return state.SkipWithError("ReadTIFF failed");
        KeepBest(Best().tiffOurs, SecondsSince(started));
#if BRELVANE_HAVE_TIFF
        started = std::chrono::steady_clock::now();
        if (!ReadLibtiff(local)) return state.SkipWithError("libtiff failed");
        KeepBest(Best().tiffLibtiff, SecondsSince(started));
#endif
    }
}

bool WriteOurs(const CImage32& picture, bool alpha) {
    std::vector<uint8_t> out;
    const ECodecStatus status =
        alpha ? EncodeBMP32(picture, 600, &out) : EncodeBMP24(picture, 600, &out);
    benchmark::DoNotOptimize(out.data());
    return status == ECodecStatus::kOk;
}

bool WriteQt(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    const bool ok = writer.write(image);
    benchmark::DoNotOptimize(bytes.data());
    return ok;
}

// 24-bit (range 24) from an opaque picture, 32-bit (range 32) with alpha; Qt's writer over the
// same pixels (no copy), as RGB32 and as ARGB32. Qt has no 32-bit BMP writer: it writes ARGB32
// as 24 bits too, so the 32-bit pair compares our 64 MB with its 48 MB.
void BmpWrite(benchmark::State& state) {
    const CImage32& picture = Picture();
    const bool alpha = state.range(0) == 32;
    const QImage image(picture.Pixels(), kSide, kSide, kSide * 4,
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        if (!WriteOurs(picture, alpha)) return state.SkipWithError("our writer failed");
        KeepBest(alpha ? Best().bmp32Ours : Best().bmp24Ours, SecondsSince(started));
        started = std::chrono::steady_clock::now();
        if (!WriteQt(image)) return state.SkipWithError("Qt's writer failed");
        KeepBest(alpha ? Best().bmp32Qt : Best().bmp24Qt, SecondsSince(started));
    }
}

void Goals(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    const TBest& b = Best();
    if (b.tiffLibtiff > 0) state.counters["tiff/libtiff(<=1)"] = b.tiffOurs / b.tiffLibtiff;
    if (b.bmp24Qt > 0) state.counters["bmp24/qt(<=1)"] = b.bmp24Ours / b.bmp24Qt;
    if (b.bmp32Qt > 0) state.counters["bmp32/qt24"] = b.bmp32Ours / b.bmp32Qt;
    state.counters["tiff_ours_ms"] = b.tiffOurs * 1000;
    state.counters["tiff_libtiff_ms"] = b.tiffLibtiff * 1000;
    state.counters["bmp24_ours_ms"] = b.bmp24Ours * 1000;
    state.counters["bmp24_qt_ms"] = b.bmp24Qt * 1000;
}

}  // namespace

BENCHMARK(TiffRead)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BmpWrite)->Arg(24)->Arg(32)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Goals)->Iterations(1);
