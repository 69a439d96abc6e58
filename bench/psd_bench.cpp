// Opening a 4096 x 4096 PSD of 20 painted layers (six with masks, sixteen in four folders,
// PackBits rows) as a document with our reader, beside ImageMagick's MagickCore reading the same
// file (every layer) in the same run. The last benchmark prints the ratio (goal: at most 0.5x
// MagickCore) and the file size.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"

#if BRELVANE_HAVE_MAGICKCORE
#include <magick/MagickCore.h>

#include "bench/magick_room.h"
#endif

namespace {

using namespace neet;

// Synthesizes a layered PSD in memory, writes it once to a temporary folder, and times how long
// each reader takes to open it. MakeDocument packs the channel pictures first and then serializes
// them through CBigEndian, patching block lengths as blocks close. File() builds the file on first
// use, ahead of the timed loops. The open benchmarks leave their fastest times in the shared
// Best(), which BM_PsdRatio prints, so it has to be registered after them.
constexpr int kSide = 4096;
constexpr int kLayers = 20;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Zero in a time means nothing has been measured yet; Keep and the final report both test for it.
struct TBest {
    double ours = 0, magick = 0;
    size_t bytes = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}
// Keeps the smallest time, since the fastest run is the one least disturbed by other load.
void Keep(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

// Appends values to a growing byte vector, high byte first as PSD stores them. Blocks whose size
// is known only afterwards are bracketed by Open and Close, and may be nested.
class CBigEndian {
public:
    void U8(int v) { bytes.push_back(uint8_t(v)); }
    // Only the low 16 bits survive, because U8 narrows to a byte.
    void U16(int v) { U8(v >> 8), U8(v); }
    void U32(uint32_t v) { U16(int(v >> 16)), U16(int(v & 0xFFFF)); }
    void Tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
    void Put(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Reserves four bytes for a length and returns their offset. An offset stays valid when the
    // vector reallocates, which a pointer would not.
    size_t Open() {
        U32(0);
        return bytes.size() - 4;
    }
    // Counts what follows the length field, not the field itself: opened at 38 and closed at size
    // 1000, it stores 958, the bytes 00 00 03 BE. Close inner blocks first, and append nothing
    // more to a block once it is closed.
    void Close(size_t at) {
        const uint32_t n = uint32_t(bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(n >> (24 - 8 * i));
    }
    std::vector<uint8_t> bytes;
};

// A row PackBits-packed: its count onto the table, its packets onto the data.
void AppendPackedRow(const std::vector<uint8_t>& row, std::vector<uint8_t>* packed,
                     std::vector<uint8_t>* table, std::vector<uint8_t>* data) {
    // The packed buffer is scratch reused from row to row, so only its first n bytes belong to
    // this row. It must hold PackBitsBound of the row length, and n must fit the table's 16 bits.
    const size_t n = EncodePackBitsRow(row.data(), row.size(), packed->data());
    table->push_back(uint8_t(n >> 8));
    table->push_back(uint8_t(n));
    data->insert(data->end(), packed->begin(), packed->begin() + long(n));
}

// One channel of a painted layer: a soft band of colour whose edges wander, transparent around
// it. Rows are PackBits with their table in front.
std::vector<uint8_t> PaintedChannel(int layer, int channel, int w, int h) {
    std::vector<uint8_t> row(static_cast<size_t>(w)), packed(PackBitsBound(static_cast<size_t>(w)));
    std::vector<uint8_t> table, data;
    // A fixed seed per layer and channel makes every run produce the same file.
    uint32_t state = uint32_t(layer * 977 + channel * 131 + 7);
    for (int y = 0; y < h; ++y) {
        // Depends on layer and row but not on channel, so colour and alpha cover the same band.
        // The modulo by w keeps the centre on the canvas; a band near a side is cut off there, not
        // wrapped round.
        const int centre = (layer * 199 + y / 3 + int((y * (layer + 3)) % 97)) % w;
        const int half = 300 + (layer * 37) % 500;
        for (int x = 0; x < w; ++x) {
            const int d = x > centre ? x - centre : centre - x;
            uint8_t v = 0;
            if (d < half) {
                // The top bits of this generator add noise of 0 to 3 to the colours, which breaks
                // up the long runs PackBits would otherwise squeeze to almost nothing.
                state = state * 1664525u + 1013904223u;
                // Alpha fades over the outer 40 pixels: 6 at d = half - 1, 234 at d = half - 39,
                // then 255 further in.
                if (channel == 3)
                    v = uint8_t(d > half - 40 ? (half - d) * 6 : 255);
                else
                    v = uint8_t((x >> 4) + y / 32 + channel * 60 + layer * 11 +
                                ((state >> 28) & 3));
            }
            row[size_t(x)] = v;
        }
        AppendPackedRow(row, &packed, &table, &data);
    }
    table.insert(table.end(), data.begin(), data.end());
    return table;
}

// A mask: visible in a disc, hidden elsewhere (default colour 0 outside its rectangle).
std::vector<uint8_t> MaskChannel(int w, int h) {
    std::vector<uint8_t> row(static_cast<size_t>(w)), packed(PackBitsBound(static_cast<size_t>(w)));
    std::vector<uint8_t> table, data;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int64_t dx = x - w / 2, dy = y - h / 2;
            row[size_t(x)] = dx * dx + dy * dy < int64_t(w / 2) * (w / 2) ? 255 : 0;
        }
        AppendPackedRow(row, &packed, &table, &data);
    }
    table.insert(table.end(), data.begin(), data.end());
    return table;
}

std::vector<uint8_t> MakeDocument() {
    struct TRecord {
        int section = kPsdSectionLayer;
        int layer = -1;
        bool mask = false;
    };
    // Four top-level layers, then four folders of four layers each.
    std::vector<TRecord> records;
    int painted = 0;
    for (int i = 0; i < 4; ++i) records.push_back({kPsdSectionLayer, painted++, false});
    // Records run from the bottom of the stack upwards, so a folder begins with its divider and
    // ends with the record that opens it. With the four top-level layers that makes 4 + 4 * 6 = 28
    // records.
    for (int f = 0; f < 4; ++f) {
        records.push_back({kPsdSectionDivider, -1, false});
        for (int i = 0; i < 4; ++i)
            records.push_back({kPsdSectionLayer, painted, painted % 3 == 0});
        for (int i = 0; i < 4; ++i) ++painted;
        records.push_back({kPsdSectionOpenFolder, -1, false});
    }
    // Channel data made once per distinct layer and reused where the painting repeats.
    const int maskSide = 2048, maskTop = 1024, maskLeft = 1024;
    // Indexed by layer, then channel: 0 to 2 are the colours and 3 is alpha.
    std::vector<std::vector<std::vector<uint8_t>>> channels(kLayers);
    for (int l = 0; l < kLayers; ++l)
        for (int c = 0; c < 4; ++c)
            channels[size_t(l)].push_back(PaintedChannel(l, c, kSide, kSide));
    const std::vector<uint8_t> mask = MaskChannel(maskSide, maskSide);

    CBigEndian m;
    m.Tag("8BPS");
    m.U16(1), m.U16(0), m.U32(0), m.U16(3), m.U32(kSide), m.U32(kSide), m.U16(8), m.U16(3);
    m.U32(0);
    m.U32(0);
    const size_t section = m.Open();
    // Nested inside the section block, so its length is patched first.
    const size_t info = m.Open();
    m.U16(int(records.size()));
    int layerIndex = 0;
    for (TRecord& r : records) {
        const bool pixels = r.section == kPsdSectionLayer;
        // Picture numbers go out in record order, 0 to 19. The second pass over the records reads
        // them back, so the lengths written here describe the data written there.
        if (pixels) r.layer = layerIndex++;
        const int side = pixels ? kSide : 0;
        // Top, left, bottom, right. Folder records have no pixels and get an empty rectangle.
        m.U32(0), m.U32(0), m.U32(uint32_t(side)), m.U32(uint32_t(side));
        const int count = 4 + (r.mask ? 1 : 0);
        m.U16(count);
        // The file lists alpha first while channels holds it last; (c + 3) % 4 maps c = 0 to 3 and
        // c = 1, 2, 3 to 0, 1, 2. Entry 4 is the mask.
        const int ids[5] = {-1, 0, 1, 2, -2};
        for (int c = 0; c < count; ++c) {
            // Every channel carries a two-byte compression word, even one without pixels.
            size_t length = 2;
            if (pixels)
                length +=
                    c == 4 ? mask.size() : channels[size_t(r.layer)][size_t((c + 3) % 4)].size();
            m.U16(ids[c] & 0xFFFF), m.U32(uint32_t(length));
        }
        m.Tag("8BIM"), m.Tag(r.section == kPsdSectionOpenFolder ? "pass" : "norm");
        m.U8(255), m.U8(0), m.U8(8), m.U8(0);
        const size_t extra = m.Open();
        if (r.mask) {
            // The 20 bytes are four 32-bit edges, two single bytes and two bytes of padding.
            m.U32(20), m.U32(maskTop), m.U32(maskLeft), m.U32(maskTop + maskSide);
            m.U32(maskLeft + maskSide), m.U8(0), m.U8(0), m.U16(0);
        } else {
            m.U32(0);
        }
        m.U32(0);
        m.U8(3), m.U8('L'), m.U8('y'), m.U8('r');  // "Lyr": 4 bytes with its length
        if (r.section != kPsdSectionLayer)
            m.Tag("8BIM"), m.Tag("lsct"), m.U32(4), m.U32(uint32_t(r.section));
        m.Close(extra);
    }
    // Channel data follows all the records, in the same record and channel order, because a reader
    // finds it only by adding up the lengths.
    for (const TRecord& r : records) {
        const int count = 4 + (r.mask ? 1 : 0);
        for (int c = 0; c < count; ++c) {
            if (r.section != kPsdSectionLayer) {
                m.U16(0);
                continue;
            }
            m.U16(1);
            m.Put(c == 4 ? mask : channels[size_t(r.layer)][size_t((c + 3) % 4)]);
        }
    }
    // The block's contents start at offset 42, so an odd total means an odd block. The pad goes in
    // before Close so that the length includes it.
    if (m.bytes.size() & 1) m.U8(0);
    m.Close(info);
    m.U32(0);
    m.Close(section);
    // The merged image: layer 0's colours, PackBits, one row table for all three channels.
    m.U16(1);
    std::vector<std::vector<uint8_t>> merged;
    for (int c = 0; c < 3; ++c) merged.push_back(channels[0][size_t(c)]);
    // Each channel stream is its row table, 4096 rows * 2 bytes = 8192, followed by its packets.
    // The merged image needs the three tables together first, so every stream is split at that
    // point.
    for (int c = 0; c < 3; ++c)
        m.bytes.insert(m.bytes.end(), merged[size_t(c)].begin(),
                       merged[size_t(c)].begin() + kSide * 2);
    for (int c = 0; c < 3; ++c)
        m.bytes.insert(m.bytes.end(), merged[size_t(c)].begin() + kSide * 2,
                       merged[size_t(c)].end());
    return m.bytes;
}

// Owns the temporary folder, which is deleted with it; as a static in File() it lasts until the
// program exits.
struct TFile {
    TFile() {
        const std::vector<uint8_t> bytes = MakeDocument();
        path = dir.filePath("bench.psd");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        Best().bytes = bytes.size();
    }
    QTemporaryDir dir;
    QString path;
};
const TFile& File() {
    static const TFile file;
    return file;
}

void BM_PsdOpenOurs(benchmark::State& state) {
    const std::wstring path = File().path.toStdWString();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CMangaEngine doc;
        CPSDReader reader;
        const bool ok = reader.OpenPSD(path, &doc, nullptr);
        Keep(Best().ours, Seconds(t0));
        // The four folders count as entries beside the 20 layers, their dividers do not.
        if (!ok || doc.GetLayers()->GetCount() != kLayers + 4) state.SkipWithError("not opened");
        benchmark::DoNotOptimize(doc.GetLayers()->GetCount());
    }
}
BENCHMARK(BM_PsdOpenOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

#if BRELVANE_HAVE_MAGICKCORE
void BM_PsdOpenMagickCore(benchmark::State& state) {
    // The default policy cannot hold 21 images of 4096 x 4096 at 16 bits: without room it stops
    // after the first few and the comparison would time a failure. Give it the room our reader
    // takes.
    static const bool started =
        (bench_magick::UseRoomyPolicy(), MagickCoreGenesis("bench", MagickFalse), true);
    (void)started;
    // The cast comes before the shift because 8 << 30 does not fit an int; the limit is 8 GiB.
    SetMagickResourceLimit(MemoryResource, MagickSizeType(8) << 30);
    SetMagickResourceLimit(MapResource, MagickSizeType(8) << 30);
    SetMagickResourceLimit(AreaResource, MagickSizeType(1) << 32);
    const QByteArray path = QFile::encodeName(File().path);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ExceptionInfo* exception = AcquireExceptionInfo();
        ImageInfo* info = CloneImageInfo(nullptr);
        std::snprintf(info->filename, sizeof info->filename, "%s", path.constData());
        Image* images = ReadImage(info, exception);
        // Counted before the list is destroyed, as the check below needs it. A failed read gives
        // null and counts as 0.
        const size_t count = images ? GetImageListLength(images) : 0;
        if (exception->severity != UndefinedException)
            std::fprintf(stderr, "MagickCore: %zu images, %s %s\n", count,
                         exception->reason ? exception->reason : "",
                         exception->description ? exception->description : "");
        if (images) DestroyImageList(images);
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
        Keep(Best().magick, Seconds(t0));
        // The composite and every layer.
        if (count < size_t(kLayers + 1)) state.SkipWithError("MagickCore did not read every layer");
    }
}
BENCHMARK(BM_PsdOpenMagickCore)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

void BM_PsdRatio(benchmark::State& state) {
    // Read once before the loop: the loop only has to run.
    const TBest best = Best();
    for (auto _ : state) benchmark::DoNotOptimize(best.bytes);
    std::printf("\nPSD open, 20 layers %d x %d, %.1f MB: ours %.0f ms", kSide, kSide,
                best.bytes / 1e6, best.ours * 1e3);
    if (best.magick > 0)
        std::printf(", MagickCore %.0f ms, ratio %.2f (goal <= 0.5)\n", best.magick * 1e3,
                    best.ours / best.magick);
    else
        std::printf(" (MagickCore not built in)\n");
}
// One fixed iteration, so the report is printed once and not again for each calibration run.
BENCHMARK(BM_PsdRatio)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
