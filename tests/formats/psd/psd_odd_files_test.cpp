// PSD files that bend the usual layout: a merged image placed past the layer section's stated
// end, layers reaching far past the canvas, masks on folders, 32-bit float files, and 16-bit
// layers going out to a format whose layers are 8-bit.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "tests/formats/psd/psd_test_file.h"
#include "tests/formats/psd/psd_test_util.h"

namespace psd_odd_files_test {

using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::CPSDReader;
using psd_test_util::LayerPixel;
using psd_test_util::LoadFile;
using psd_test_util::TBytes;
using psd_test_util::TestDataPath;

const char kPython[] = "/usr/bin/python3";
const char kGroupDivider[] = "psd/psd-tools/blend-modes/group-divider-blend-mode.psd";

bool Open(const TBytes& bytes, CMangaEngine* doc, CPSDReader* reader) {
    return reader->OpenPSDFromMemory(bytes.data(), bytes.size(), doc, nullptr);
}

// A document that a refused file must leave exactly so.
void MakeMarker(CMangaEngine* doc) {
    ASSERT_TRUE(doc->Initialize(7, 9, neet::kLayer32bpp));
    doc->GetLayer(0)->SetName(L"Marker");
}

bool IsMarker(const CMangaEngine& doc) {
    return doc.GetWidth() == 7 && doc.GetHeight() == 9 && doc.GetLayers()->GetCount() == 1 &&
           doc.GetLayer(0)->GetName() == L"Marker";
}

// Runs a Python script with psd-tools; empty when it is not there or fails.
QString RunPsdTools(const char* script, const QStringList& args) {
    QProcess process;
    process.start(kPython, QStringList{"-c", script} + args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool HavePsdTools() {
    return !RunPsdTools("import psd_tools; print('ok')", {}).isEmpty();
}

// The layer section's length leaves out the global mask length and padding, and the merged
// image gives each channel its own row table: the folder opens and the merged picture reads.
TEST(PsdOddFiles, MergedImagePastTheLayerSectionIsFound) {
    const TBytes bytes = LoadFile(TestDataPath(kGroupDivider));
    ASSERT_EQ(bytes.size(), 1906u);
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(Open(bytes, &doc, &reader)) << reader.GetLog().back();
    ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
    const CMangaLayer* folder = doc.GetLayer(0);
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(folder->GetName(), L"Folder1");
    EXPECT_EQ(folder->GetBlendMode(), neet::kBlendThrough);
    EXPECT_EQ(folder->GetParentId(), -1);

    neet::CImage32 merged;
    ASSERT_EQ(neet::DecodePSDMergedImage(bytes.data(), bytes.size(), &merged, nullptr),
              neet::ECodecStatus::kOk);
    ASSERT_EQ(merged.Width(), 100);
    ASSERT_EQ(merged.Height(), 100);
    // White with alpha 0 everywhere: three planes of 255, then one of 0.
    int other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) other += merged.RowPtr(y)[x] != 0x00FFFFFFu;
    EXPECT_EQ(other, 0);
}

TEST(PsdOddFiles, AMergedImageFoundPastTheSectionMustBeExact) {
    const TBytes good = LoadFile(TestDataPath(kGroupDivider));
    ASSERT_EQ(good.size(), 1906u);
    // Bytes 298..303 lie between the stated end and the merged image.
    TBytes notZero = good;
    notZero[300] = 1;
    TBytes cut(good.begin(), good.end() - 1);
    TBytes longer = good;
    longer.push_back(0);
    TBytes badRow = good;
    badRow[307] = 3;  // the first row's count no longer matches its packets
    for (const TBytes* bytes : {&notZero, &cut, &longer, &badRow}) {
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        EXPECT_FALSE(Open(*bytes, &doc, &reader));
        EXPECT_EQ(reader.GetErrorCode(), neet::kPsdErrorInvalid);
        EXPECT_TRUE(IsMarker(doc));
        neet::CImage32 merged;
        EXPECT_NE(neet::DecodePSDMergedImage(bytes->data(), bytes->size(), &merged, nullptr),
                  neet::ECodecStatus::kOk);
    }
}

// Pillow's file: a layer from (-10, -100) to (5, 50) on a 100 x 100 canvas. It keeps the part
// past the canvas, as layers here may, and nothing is written outside its image.
TEST(PsdOddFiles, ALayerPastTheCanvasKeepsItsOffCanvasPart) {
    const TBytes bytes = LoadFile(TestDataPath("psd/pillow/psd-oob-write.psd"));
    ASSERT_FALSE(bytes.empty());
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(Open(bytes, &doc, &reader)) << reader.GetLog().back();
    ASSERT_EQ(doc.GetLayers()->GetCount(), 2);
    const CMangaLayer* layer = doc.GetLayer(1);
    // Offsets keep to the tile grid; the image reaches the record's corner.
    EXPECT_LE(layer->GetOffsetX(), -10);
    EXPECT_LE(layer->GetOffsetY(), -100);
    // Three channels, no alpha: opaque over the whole rectangle and nothing around it.
    int inside = 0, outside = 0;
    for (int y = -110; y < 110; ++y)
        for (int x = -20; x < 110; ++x) {
            const bool in = x >= -10 && x < 5 && y >= -100 && y < 50;
            const uint32_t alpha = LayerPixel(*layer, x, y) >> 24;
            inside += in && alpha == 255;
            outside += !in && alpha != 0;
        }
    EXPECT_EQ(inside, 15 * 150);
    EXPECT_EQ(outside, 0);
}

TEST(PsdOddFiles, AFoldersMaskIsRead) {
    const std::string path = TestDataPath("psd/psd-tools/masks3.psd");
    const TBytes bytes = LoadFile(path);
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(Open(bytes, &doc, &reader)) << reader.GetLog().back();
    ASSERT_EQ(doc.GetLayers()->GetCount(), 3);
    const CMangaLayer* folder = doc.GetLayer(2);
    ASSERT_TRUE(folder->IsFolder());
    EXPECT_EQ(folder->GetName(), L"Group 1");
    ASSERT_TRUE(folder->HasMask());
    EXPECT_TRUE(folder->GetMask()->IsEnabled());
    EXPECT_FALSE(doc.GetLayer(1)->HasMask());
    const auto& mask = folder->GetMask()->image;
    // Outside the rectangle the default colour 255 leaves everything visible.
    EXPECT_EQ(mask.GetPixel(0, 0), 0);
    EXPECT_EQ(mask.GetPixel(31, 31), 0);

    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    const QString out = RunPsdTools(R"(
import sys
from psd_tools import PSDImage
mask = list(PSDImage.open(sys.argv[1]).descendants())[1].mask
print(mask.bbox)
print(mask.topil().convert('L').tobytes().hex())
)",
                                    {QString::fromStdString(path)});
    const QStringList lines = out.split('\n');
    ASSERT_GE(lines.size(), 2) << out.toStdString();
    ASSERT_EQ(lines[0], "(2, 13, 29, 21)");
    const QByteArray shows = QByteArray::fromHex(lines[1].toLatin1());
    ASSERT_EQ(shows.size(), 27 * 8);
    int bad = 0, hidden = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 27; ++x) {
            const int v = uint8_t(shows[y * 27 + x]);
            bad += mask.GetPixel(2 + x, 13 + y) != (255 - v) * 257;
            hidden += v < 255;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(hidden, 0);  // the mask hides something
}

TEST(PsdOddFiles, AFoldersMaskSurvivesSaveAndOpen) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->Initialize(20, 16, neet::kLayer32bpp));
    doc->checkerBG = true;
    int index = -1;
    CMangaLayer* folder = doc->AddFolder(&index, false, false);
    folder->SetName(L"F");
    neet::CMangaLayerMask* mask = folder->AddMask();
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(3, 4, 0xFFFF);
    mask->image.SetPixel(5, 6, 0x8080);
    mask->SetEnabled(false);
    folder->SetMaskLink(false);
    CMangaLayer* inner = doc->AddLayer(&index, true, false);
    inner->GetImage32().SetPixel(2, 2, 0xFF102030u);

    neet::CPSDWriter writer;
    neet::CByteBuffer file;
    ASSERT_EQ(writer.EncodePSD(*doc, nullptr, nullptr, nullptr, file), neet::EPsdWriteResult::kOk);
    const TBytes bytes(file.GetData(), file.GetData() + file.GetSize());
    CMangaEngine back;
    CPSDReader reader;
    ASSERT_TRUE(Open(bytes, &back, &reader)) << reader.GetLog().back();
    const int at = back.GetLayerIndexById(back.GetLayer(back.GetLayers()->GetCount() - 1)->GetId());
    const CMangaLayer* f = back.GetLayer(at);
    ASSERT_TRUE(f->IsFolder());
    ASSERT_TRUE(f->HasMask());
    EXPECT_FALSE(f->GetMask()->IsEnabled());
    EXPECT_FALSE(f->GetMaskLink());
    EXPECT_EQ(f->GetMask()->image.GetPixel(3, 4), 0xFFFF);
    EXPECT_EQ(f->GetMask()->image.GetPixel(5, 6), 0x8080);
    EXPECT_EQ(f->GetMask()->image.GetPixel(4, 4), 0);
}

// 32-bit float files are refused for their depth, the document left as it was.
TEST(PsdOddFiles, FloatFilesAreRefusedForTheirDepth) {
    for (const char* name :
         {"psd/psd-tools/32bit5x5.psd", "psd/psd-tools/colormodes/4x4_32bit_rgb.psd",
          "psd/psd-tools/colormodes/4x4_32bit_grayscale.psd"}) {
        SCOPED_TRACE(name);
        const TBytes bytes = LoadFile(TestDataPath(name));
        ASSERT_FALSE(bytes.empty());
        CMangaEngine doc;
        MakeMarker(&doc);
        CPSDReader reader;
        EXPECT_FALSE(Open(bytes, &doc, &reader));
        EXPECT_EQ(reader.GetErrorCode(), neet::kPsdErrorDepth);
        EXPECT_TRUE(IsMarker(doc));
        neet::CImage32 merged;
        EXPECT_EQ(neet::DecodePSDMergedImage(bytes.data(), bytes.size(), &merged, nullptr),
                  neet::ECodecStatus::kUnsupported);
    }
}

// A 16-bit layer goes out as an 8-bit layer record in its colour, with a line in the log.
TEST(PsdOddFiles, SixteenBitLayersGoOutAtEightBits) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->Initialize(16, 12, neet::kLayer32bpp));
    doc->checkerBG = true;
    CMangaLayer* deep = doc->Add16bppLayer(0, nullptr, false, false);
    ASSERT_NE(deep, nullptr);
    deep->SetName(L"deep");
    deep->SetColor(0xFF336699u);
    auto& image = deep->GetImage16();
    image.Clear(0);
    image.SetPixel(4, 3, 0xFFFF);
    image.SetPixel(6, 5, 0x8000);  // rounds to 128
    image.SetPixel(5, 4, 0x0080);  // rounds to 0: 128 / 257 < 0.5
    image.SetPixel(7, 4, 0x0081);  // rounds to 1

    neet::CPSDWriter writer;
    neet::CByteBuffer file;
    ASSERT_EQ(writer.EncodePSD(*doc, nullptr, nullptr, nullptr, file), neet::EPsdWriteResult::kOk);
    const TBytes bytes(file.GetData(), file.GetData() + file.GetSize());
    psd_test::TPsdFile parsed;
    ASSERT_EQ(psd_test::ParsePsd(bytes, &parsed), "");
    ASSERT_EQ(parsed.records.size(), 2u);
    const psd_test::TPsdRecord& r = parsed.records[1];
    EXPECT_EQ(r.name, "deep");
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 6);
    const auto at = [&](int id, int x, int y) {
        return int(r.Channel(id)->pixels[size_t((y - 3) * 4 + (x - 4))]);
    };
    EXPECT_EQ(at(-1, 4, 3), 255);
    EXPECT_EQ(at(-1, 6, 5), 128);
    EXPECT_EQ(at(-1, 5, 4), 0);
    EXPECT_EQ(at(-1, 7, 4), 1);
    EXPECT_EQ(at(0, 4, 3), 0x33);
    EXPECT_EQ(at(1, 4, 3), 0x66);
    EXPECT_EQ(at(2, 4, 3), 0x99);
    bool warned = false;
    for (const std::wstring& line : writer.log)
        warned = warned || line == L"Warning: 16-bit layer written at 8 bits: deep";
    EXPECT_TRUE(warned);

    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath("deep.psd"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    out.close();
    const QString listed = RunPsdTools(R"(
import sys
from psd_tools import PSDImage
layer = list(PSDImage.open(sys.argv[1]).descendants())[1]
print(layer.name, layer.bbox, layer.topil().getpixel((0, 0)))
)",
                                       {out.fileName()});
    EXPECT_EQ(listed.trimmed(), "deep (4, 3, 8, 6) (51, 102, 153, 255)");
}

}  // namespace psd_odd_files_test
