// PackBits rows packed on the workers: the word-at-a-time encoder against the plain greedy loop,
// its size-only twin, the two-pass packer's refusal of a row that changes between the passes, and
// the PSD writer giving the same bytes at any thread count.
#include "formats/psd/psd_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"
#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_writer.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/psd/psd_test_file.h"

namespace psd_pack_test {

using TBytes = std::vector<uint8_t>;

// The packets as the first writer made them, one byte at a time: at each position count the
// copies (at most 125); three or more go out as a repeat, else the position joins the literals.
TBytes PlainPack(const TBytes& src) {
    constexpr size_t kMax = 125;
    TBytes out;
    size_t i = 0;
    size_t literalStart = 0;
    auto flush = [&](size_t end) {
        while (literalStart < end) {
            const size_t count = std::min(end - literalStart, kMax);
            out.push_back(uint8_t(count - 1));
            out.insert(out.end(), src.begin() + long(literalStart),
                       src.begin() + long(literalStart + count));
            literalStart += count;
        }
    };
    while (i < src.size()) {
        size_t run = 1;
        while (i + run < src.size() && run < kMax && src[i + run] == src[i]) ++run;
        if (run >= 3) {
            flush(i);
            out.push_back(uint8_t(1 - int(run)));
            out.push_back(src[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flush(src.size());
    return out;
}

TBytes Pack(const TBytes& src) {
    TBytes out(neet::PackBitsBound(src.size()));
    out.resize(neet::EncodePackBitsRow(src.data(), src.size(), out.data()));
    return out;
}

// Text rows: each character one byte.
TBytes Row(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

TEST(PsdPackRows, WordScanPacksAsThePlainLoop) {
    // Triples starting at every place of an eight-byte word and across words, pairs just before
    // triples, runs at the packet limit and one past it, runs and pairs at the row's end.
    std::vector<TBytes> rows;
    for (size_t at = 0; at < 20; ++at) {
        TBytes row = Row("abcdefghijklmnopqrstuvwxyz");
        row[at] = row[at + 1] = row[at + 2] = 'Z';
        rows.push_back(row);
        TBytes pair = Row("abcdefghijklmnopqrstuvwxyz");
        pair[at] = pair[at + 1] = 'Y';
        pair[at + 3] = pair[at + 4] = pair[at + 5] = 'X';
        rows.push_back(pair);
    }
    for (size_t run : {124, 125, 126, 127, 128, 250, 251, 252}) {
        rows.push_back(TBytes(run, 7));
        TBytes row = Row("ab");
        row.insert(row.end(), run, 9);
        rows.push_back(row);
        row.push_back(1);
        rows.push_back(row);
    }
    rows.push_back(Row("abcxx"));
    rows.push_back(Row("abcxxx"));
    rows.push_back(Row("xxabbb"));
    for (int i = 0; i < 10; ++i) rows.push_back(TBytes(size_t(i), 3));
    std::mt19937 rng(48);
    for (int i = 0; i < 3000; ++i) {
        // From noise to long runs, over two to all byte values.
        const size_t n = rng() % (i % 50 == 0 ? 5000 : 400);
        const int values = 2 + int(rng() % 255);
        const int repeat = int(rng() % 100);
        TBytes row(n);
        for (size_t x = 0; x < n; ++x)
            row[x] = x && int(rng() % 100) < repeat ? row[x - 1] : uint8_t(rng() % values);
        rows.push_back(row);
    }
    for (const TBytes& row : rows) {
        const TBytes expected = PlainPack(row);
        ASSERT_EQ(Pack(row), expected) << std::string(row.begin(), row.end());
        ASSERT_EQ(neet::PackBitsRowSize(row.data(), row.size()), expected.size());
    }
    // A pair then a triple: literal "aab", no repeat of two.
    EXPECT_EQ(Pack(Row("aabccc")), TBytes({2, 'a', 'a', 'b', 0xFE, 'c'}));
}

// A row that reads a counter, so it changes between the counting and the packing passes.
struct TShifting {
    int calls = 0;
};

void FillShifting(const void* source, int y, uint8_t*, uint8_t* const* rows) {
    auto* s = const_cast<TShifting*>(static_cast<const TShifting*>(source));
    const int call = s->calls++;
    // Counting sees 64 equal bytes; packing sees 64 different ones.
    for (int x = 0; x < 64; ++x) rows[0][x] = call < 4 ? uint8_t(y) : uint8_t(x * 3 + y);
}

TEST(PsdPackRows, ARowThatChangesBetweenThePassesIsRefusedWithinItsPlace) {
    neet::SetMultiThreaded(false);
    TShifting source;
    std::vector<neet::TPsdPackUnit> units(1);
    units[0].rows = 4;
    units[0].rowBytes = 64;
    units[0].fill = FillShifting;
    units[0].source = &source;
    neet::CPsdPacker packer;
    ASSERT_TRUE(packer.Count(units));
    EXPECT_EQ(packer.ChannelBytes(0, 0), 4 * 2);
    const int64_t length = neet::PlacePsdMergedChannels(units, 0, packer, 0);
    ASSERT_EQ(length, 2 + 4 * 2 + 4 * 2);
    TBytes block(size_t(length) + 64, 0xEE);
    EXPECT_FALSE(packer.Write(block.data()));
    for (size_t i = size_t(length); i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE) << i;
    neet::SetMultiThreaded(true);
}

// Layers of every pixel kind in folders, masked, off the canvas and large enough for many bands.
std::unique_ptr<neet::CMangaEngine> ManyBandDocument() {
    auto doc = std::make_unique<neet::CMangaEngine>();
    if (!doc->Initialize(700, 620, neet::kLayer32bpp)) return nullptr;
    doc->checkerBG = false;
    doc->bgColor = 0xFFE0D0C0u;
    std::mt19937 rng(7);
    int index = -1;
    for (int i = 0; i < 6; ++i) {
        neet::CMangaLayer* layer = nullptr;
        if (i == 2) doc->AddFolder(&index, false, false);
        switch (i) {
            case 0:
                layer = doc->GetLayer(0);
                break;
            case 1:
                layer = doc->Add8bppLayer(0, &index, true, false);
                break;
            case 2:
                layer = doc->Add64bppLayer(&index, true, false);
                break;
            case 3:
                layer = doc->Add1bppLayer(&index, true, false);
                break;
            case 4:
                layer = doc->Add16bppLayer(0, &index, true, false);
                break;
            default:
                layer = doc->AddLayer(&index, true, false);
                break;
        }
        if (!layer) return nullptr;
        layer->SetOffset(i * 37 - 60, i * 23 - 40);
        for (int y = 0; y < 600; y += 1 + int(rng() % 3)) {
            for (int x = int(rng() % 50); x < 690; x += 1 + int(rng() % 9)) {
                const uint32_t v = rng();
                switch (layer->GetKind()) {
                    case neet::kLayer1bpp:
                        layer->GetImage1().SetPixel(x, y, 1);
                        break;
                    case neet::kLayer8bpp:
                        layer->GetImage8().SetPixel(x, y, uint8_t(v));
                        break;
                    case neet::kLayer16bpp:
                        layer->GetImage16().SetPixel(x, y, uint16_t(v));
                        break;
                    case neet::kLayer64bpp:
                        layer->GetImage64().SetPixel(x, y, uint64_t(v) << 32 | v);
                        break;
                    default:
                        layer->GetImage32().SetPixel(x, y, v | (x % 40 < 20 ? 0xFF000000u : 0u));
                        break;
                }
            }
        }
        if (i % 2) {
            neet::CMangaLayerMask* mask = layer->AddMask();
            for (int y = 10; y < 500; ++y)
                for (int x = 30; x < 400; x += 1 + y % 4)
                    mask->image.SetPixel(x, y, uint16_t(x * y));
        }
    }
    return doc;
}

TEST(PsdPackRows, TheWriterGivesTheSameBytesAtOneTwoAndEightThreads) {
    auto doc = ManyBandDocument();
    ASSERT_TRUE(doc);
    struct TRun {
        bool multi;
        int threads;
    };
    std::vector<TBytes> files;
    for (const TRun run : {TRun{false, 1}, TRun{true, 1}, TRun{true, 2}, TRun{true, 8}}) {
        neet::SetMultiThreaded(run.multi);
        neet::SetThreadCount(run.threads);
        neet::CPSDWriter writer;
        neet::CByteBuffer file;
        ASSERT_EQ(writer.EncodePSD(*doc, nullptr, nullptr, nullptr, file),
                  neet::EPsdWriteResult::kOk);
        files.emplace_back(file.GetData(), file.GetData() + file.GetSize());
    }
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(0);
    // Many bands per layer: the file is far larger than a band.
    ASSERT_GT(files[0].size(), size_t(2) << 20);
    psd_test::TPsdFile parsed;
    ASSERT_EQ(psd_test::ParsePsd(files[0], &parsed), "");
    // The paper, six layers, and the folder with its divider.
    EXPECT_EQ(parsed.records.size(), 9u);
    for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(files[i] == files[0]) << i;
}

}  // namespace psd_pack_test
