/*
 * Tests the saving, opening and checking of MDP files, on bytes put together by hand and on
 * documents built in memory. The format tests write a file, load it into a second engine and
 * compare pixels. The damage tests alter the bytes of a saved document and expect a load to be
 * refused or to name the layers it could not read. The save tests make writes fail, watch folders
 * from progress reports and kill forked children, then look at the target and the leftovers.
 * Clock, thread settings, TMPDIR and the armed write failure belong to the whole process, so they
 * have to be put back for later tests.
 */
#include "formats/mdp/mdp_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/mdp/fast_save.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_write_fault.h"
#include "tests/engine/render/random_document.h"
#include "tests/formats/mdp/mdp_test_util.h"

namespace neet {
namespace mdp_file_test {

// The length comes from strlen, so the terminating zero is not part of the result: Text("xyz")
// gives three bytes.
std::vector<uint8_t> Text(const char* s) {
    return std::vector<uint8_t>(s, s + std::strlen(s));
}

// The header and two parts of an MDP file as bytes.
std::vector<uint8_t> MdpBytes(const std::vector<uint8_t>& xml, const std::vector<uint8_t>& bin) {
    // Twelve fixed bytes come first, then the two part sizes at offsets 12 and 16, so the XML part
    // begins at offset 20. Several tests below patch these offsets directly.
    std::vector<uint8_t> out = {'r', 'e', 'z', 'o', 'r', 'i', 'd', 0, 0, 0, 0, 0};
    // Sizes are little-endian: an XML part of 9 bytes is written as 9, 0, 0, 0.
    for (uint32_t v : {uint32_t(xml.size()), uint32_t(bin.size())})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), xml.begin(), xml.end());
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

// A binary part of the named chunks, each an empty tile stream.
std::vector<uint8_t> Chunks(CScratchDir& dir, const std::vector<std::string>& names) {
    // The chunks go through CPackWriter and a scratch file, so the tests need not lay out chunk
    // headers themselves. The checks are EXPECT because the ASSERT macros return without a value,
    // which a function with a result cannot do.
    const std::wstring path = dir.Path(L"chunks.bin");
    CPackWriter writer;
    EXPECT_TRUE(writer.Open(path));
    // The four zero bytes are the record count of a tile stream. Each chunk is therefore a
    // 132-byte header and a 4-byte body, which puts the first chunk's record count at offset 132
    // of the part.
    const uint8_t empty[4] = {0, 0, 0, 0};
    for (const std::string& name : names)
        EXPECT_TRUE(writer.WriteChunk(empty, 4, name, kPackModeStored));
    EXPECT_TRUE(writer.Close());
    std::vector<uint8_t> bytes = ReadBytes(path);
    RemoveFile(path);
    return bytes;
}

// Files of this process's temporaries in the temporary folder.
std::vector<std::wstring> OwnTemporaries() {
    // The dash after the process id keeps other processes out: the pattern for process 12 does not
    // match the names of process 123.
    const QString prefix = QString("brelvane-mdp-%1-").arg(getpid());
    std::vector<std::wstring> out;
    for (const QString& name :
         QDir(QString::fromStdWString(GetTempFolder()))
             .entryList({prefix + "*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        out.push_back(name.toStdWString());
    return out;
}

TEST(MdpFile, PackWritesTheHeaderAndBothPartsAndUnpackFindsThem) {
    CScratchDir dir;
    const std::vector<uint8_t> xml = Text("<Zaduda/>"), bin = Text("0123456789");
    ASSERT_TRUE(WriteBytes(dir.Path(L"a.mdi"), xml));
    ASSERT_TRUE(WriteBytes(dir.Path(L"a.mdibin"), bin));
    const std::wstring target = dir.Path(L"a.mdp");
    ASSERT_TRUE(PackMDP(dir.Path(L"a.mdi"), dir.Path(L"a.mdibin"), target));
    EXPECT_EQ(MdpBytes(xml, bin), ReadBytes(target));
    EXPECT_TRUE(IsValidMDP(target));

    std::wstring xmlTemp;
    int64_t start = 0, end = 0;
    ASSERT_TRUE(UnpackMDP(target, xmlTemp, start, end));
    EXPECT_EQ(xml, ReadBytes(xmlTemp));
    // With 9 bytes of XML and 10 of binary data, start is 29 and end is 39. The binary part is
    // reported as a range inside the target, while the XML is copied to a temporary file that the
    // caller has to remove.
    EXPECT_EQ(20 + int64_t(xml.size()), start);
    EXPECT_EQ(start + int64_t(bin.size()), end);
    RemoveFile(xmlTemp);

    // A missing part counts as empty.
    ASSERT_TRUE(PackMDP(dir.Path(L"a.mdi"), dir.Path(L"none.mdibin"), target));
    EXPECT_EQ(MdpBytes(xml, {}), ReadBytes(target));
}

// The functions are held to different standards. IsValidMDP wants the sizes to add up to the file
// length exactly; UnpackMDP needs a good header and an XML part that fits, and tolerates a wrong
// binary size; LoadMDP must refuse what UnpackMDP refuses.
TEST(MdpFile, HeaderChecksRefuseWhatDoesNotAddUp) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"h.mdp");
    // This file is 20 + 9 + 3 = 32 bytes long, the figure the patched sizes below are measured
    // against.
    const std::vector<uint8_t> good = MdpBytes(Text("<Zaduda/>"), Text("xyz"));
    struct TCase {
        const char* what;
        std::vector<uint8_t> bytes;
        // The results expected of IsValidMDP and of UnpackMDP, in that order.
        bool valid, unpacks;
    };
    std::vector<uint8_t> extra = good, magic = good, reserved = good, pastXml = good,
                         pastBinary = good, shortBinary = good;
    extra.push_back(0);
    // Only the case of the letter changes, so the magic has to be compared exactly.
    magic[0] = 'R';
    reserved[8] = 1;
    pastXml[12] = uint8_t(good.size());  // 20 + that runs past the file
    // The true binary size is 3. A claim of 4 ends at byte 33 of a 32-byte file; a claim of 2 ends
    // at byte 31 and leaves one byte unaccounted for.
    pastBinary[16] = 4;
    shortBinary[16] = 2;
    // The 19-byte file cuts the header itself short. The 20-byte file has a whole header, but the
    // 9 bytes of XML it promises are not there.
    const TCase cases[] = {
        {"exact", good, true, true},
        {"one extra byte", extra, false, true},
        {"wrong magic", magic, false, false},
        {"reserved word 1", reserved, false, false},
        {"XML part past the end", pastXml, false, false},
        {"binary part past the end", pastBinary, false, true},
        {"binary part short of the end", shortBinary, false, true},
        {"19 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 19), false, false},
        {"20 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 20), false, false},
        {"empty", {}, false, false},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_EQ(c.valid, IsValidMDP(path)) << c.what;
        // Sizes that add up do not make the contents good, so nothing is asked of VerifyMDP for a
        // valid header; only the reverse is tested.
        if (!c.valid) {
            EXPECT_FALSE(VerifyMDP(path)) << c.what;
        }
        std::wstring xmlTemp;
        int64_t start = 0, end = 0;
        EXPECT_EQ(c.unpacks, UnpackMDP(path, xmlTemp, start, end)) << c.what;
        // The name is filled in even when unpacking fails, so the caller can remove the file in
        // both cases. The check for leftover temporaries after the loop depends on that removal.
        EXPECT_FALSE(xmlTemp.empty()) << c.what;
        RemoveFile(xmlTemp);
        CMangaEngine doc;
        MDPLoadOptions options = MDPLoadOptions::ForOpening();
        // Loads of files that do unpack are left open here, since their binary part is plain text
        // and not a run of chunks.
        if (!c.unpacks) {
            EXPECT_FALSE(LoadMDP(doc, path, options, nullptr)) << c.what;
        }
    }
    EXPECT_FALSE(IsValidMDP(dir.Path(L"missing.mdp")));
    EXPECT_TRUE(OwnTemporaries().empty());
}

// VerifyMDP has to find the chunks named by the bin attributes in the binary part, whatever their
// order there. The folder names layer0img, which no case supplies, so a folder's chunk must not be
// demanded.
TEST(MdpFile, VerifyChecksTheChunksTheLayersName) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"v.mdp");
    const char* xml =
        "<Zaduda><Layers>"
        "<Layer type=\"folder\" bin=\"layer0img\" binType=\"2\"/>"
        "<Layer type=\"32bpp\" bin=\"layer1img\" binType=\"2\"><LayerMask bin=\"layer1mask\" "
        "binType=\"2\"/></Layer>"
        "</Layers></Zaduda>";
    struct TCase {
        const char* what;
        std::vector<std::string> chunks;
        bool ok;
    };
    const TCase cases[] = {
        {"every chunk", {"layer1img", "layer1mask"}, true},
        {"folder chunk not needed", {"layer1mask", "layer1img"}, true},
        {"pixels missing", {"layer1mask"}, false},
        {"mask missing", {"layer1img"}, false},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteBytes(path, MdpBytes(Text(xml), Chunks(dir, c.chunks))));
        EXPECT_EQ(c.ok, VerifyMDP(path)) << c.what;
    }
    // Documents without layers pass; an XML part that does not parse fails.
    ASSERT_TRUE(WriteBytes(path, MdpBytes(Text("<Other/>"), {})));
    EXPECT_TRUE(VerifyMDP(path));
    ASSERT_TRUE(WriteBytes(path, MdpBytes(Text("<Zaduda><Layers>"), {})));
    EXPECT_FALSE(VerifyMDP(path));

    // Bytes after the last chunk, and a tile stream whose records do not fill its chunk.
    std::vector<uint8_t> bin = Chunks(dir, {"layer1img", "layer1mask"});
    bin.push_back(0);
    ASSERT_TRUE(WriteBytes(path, MdpBytes(Text(xml), bin)));
    EXPECT_FALSE(VerifyMDP(path));
    // The stray byte is taken off again, so that the next refusal can come only from the patched
    // record count.
    bin.pop_back();
    bin[132] = 1;  // layer1img claims one record it does not hold
    ASSERT_TRUE(WriteBytes(path, MdpBytes(Text(xml), bin)));
    EXPECT_FALSE(VerifyMDP(path));
}

// Every document gets at least four layers, and masks, clipping, masking and draft layers and
// blend modes are given a chance to appear, so the round trip covers more than plain pixels.
TRandomDocumentSpec RoundTripSpec() {
    TRandomDocumentSpec spec;
    spec.minLayers = 4;
    spec.maxLayers = 10;
    spec.layerMaskChance = 30;
    spec.clipChance = 20;
    spec.maskingChance = 10;
    spec.draftChance = 10;
    spec.blendModes = true;
    return spec;
}

TEST(MdpFile, RandomDocumentsRoundTripWithEqualPixels) {
    CScratchDir dir;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Each seed starts a fresh generator, so the seed in a failure message is enough to
        // rebuild that one document without running the others.
        std::mt19937 rng(seed);
        std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, RoundTripSpec());
        ASSERT_NE(nullptr, doc);
        // The name holds a space and characters outside ASCII, so the conversion of paths is
        // exercised along with the contents.
        const std::wstring path = dir.Path(L"文書 " + std::to_wstring(seed) + L".mdp");
        MDPSaveOptions save;
        ASSERT_TRUE(SaveMDP(*doc, path, save)) << seed << " code " << save.resultCode;
        EXPECT_EQ(0, save.resultCode);
        EXPECT_TRUE(VerifyMDP(path));
        // A successful save has to clear the changed state of the layers; the write failure test
        // further down checks that a failed one leaves it set.
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
            EXPECT_FALSE(doc->GetLayer(i)->NeedsSave()) << seed << " layer " << i;

        CMangaEngine back;
        MDPLoadOptions load = MDPLoadOptions::ForOpening();
        ASSERT_TRUE(LoadMDP(back, path, load, nullptr)) << seed;
        EXPECT_TRUE(load.failedLayers.empty()) << seed;
        EXPECT_EQ(doc->GetWidth(), back.GetWidth());
        EXPECT_EQ(doc->GetHeight(), back.GetHeight());
        EXPECT_EQ("", CompareLayerPixels(*doc, back)) << seed << "\n" << DescribeDocument(*doc);
    }
    // The folder holds the saved files only, and no temporary is left behind.
    EXPECT_EQ(6u, dir.Files().size());
    EXPECT_TRUE(OwnTemporaries().empty());
}

// Two outcomes pass: a save that refuses with a code, a message and no file, or a save whose file
// brings back the same layers. A save that succeeds but loses a layer fails the test.
TEST(MdpFile, SixteenBitAndAdjustmentLayersAreStoredOrRefusedNeverDropped) {
    CScratchDir dir;
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(150, 140));
    for (int kind : {kLayer32bpp, kLayer16bpp}) {
        CMangaLayer* layer = doc.GetLayers()->Append(nullptr);
        ASSERT_TRUE(layer->Init(kind, 150, 140, &doc));
    }
    // The largest value is 148 * 138 = 20424, which fits 16 bits but not 8, so a loss of precision
    // can show up in the comparison.
    for (int y = 0; y < 140; y += 3)
        for (int x = 0; x < 150; x += 2)
            doc.GetLayer(1)->GetImage16().SetPixel(x, y, uint16_t(x * y));
    int index = 1;
    // The result may be null, which is why it is tested before the adjustment layer is looked for.
    // The layer count is taken after this call so that it includes the new layer.
    CMangaLayer* adjust = doc.AddAdjustLayer(&index, false, false);
    const int count = doc.GetLayers()->GetCount();

    const std::wstring path = dir.Path(L"kinds.mdp");
    MDPSaveOptions save;
    if (!SaveMDP(doc, path, save)) {
        EXPECT_NE(0, save.resultCode);
        EXPECT_FALSE(save.message.empty());
        EXPECT_FALSE(FileExists(path));
        return;
    }
    CMangaEngine back;
    MDPLoadOptions load = MDPLoadOptions::ForOpening();
    ASSERT_TRUE(LoadMDP(back, path, load, nullptr));
    EXPECT_TRUE(load.failedLayers.empty());
    // Comparing the counts catches a layer that vanished without being listed among the failed
    // ones. It also keeps the index loop below within the loaded layers.
    ASSERT_EQ(count, back.GetLayers()->GetCount());
    EXPECT_EQ("", CompareLayerPixels(doc, back));
    if (adjust) {
        bool found = false;
        for (int i = 0; i < count; ++i) found |= back.GetLayer(i)->GetKind() == kLayerAdjust;
        EXPECT_TRUE(found);
    }
}

// A small document of three raster kinds, a folder and a mask, for the damage walks (64-bit
// layers go through the same tile code as 32-bit ones).
std::unique_ptr<CMangaEngine> SmallDocument() {
    // Null is returned as soon as a step fails, so callers assert on the result before using it.
    // The order of kinds matters: other tests paint on layer 3 and rely on it being the 32-bit
    // one.
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->SetCanvasSize(40, 30)) return nullptr;
    const int kinds[] = {kLayer1bpp, kLayer8bpp, kLayerFolder, kLayer32bpp};
    for (int kind : kinds) {
        CMangaLayer* layer = doc->GetLayers()->Append(nullptr);
        if (!layer || !layer->Init(kind, 40, 30, doc.get())) return nullptr;
        layer->SetName(L"L" + std::to_wstring(kind));
        layer->SetId(kind);
    }
    doc->GetLayer(0)->GetImage1().SetPixel(3, 4, 1);
    doc->GetLayer(1)->GetImage8().FillRect(5, 5, 20, 10, 200);
    doc->GetLayer(3)->GetImage32().FillRect(0, 0, 7, 9, 0xFF336699u);
    CMangaLayerMask* mask = doc->GetLayer(3)->AddMask(40, 30, 0);
    if (!mask) return nullptr;
    // The square gives the mask contents of its own, so its chunk has something to lose when it is
    // damaged.
    mask->image.FillRect(10, 10, 5, 5, 0x8000);
    return doc;
}

// The damage walks load thousands of files: one document serves them all, and layers are not
// refreshed after reading.
MDPLoadOptions DamageLoadOptions() {
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    options.refreshLayers = 0;
    return options;
}

// Loads the file at path; a load that succeeds without naming a layer must give the document's
// pixels back.
void ExpectLoadsOrReports(CMangaEngine& doc, const std::wstring& path, const CMangaEngine& original,
                          const std::string& what, bool pixelsMustMatch) {
    MDPLoadOptions options = DamageLoadOptions();
    const bool ok = LoadMDP(doc, path, options, nullptr);
    // A refused load or a named layer passes without a look at the pixels. With pixelsMustMatch
    // false, the call only shows that the load comes back, for damage that may change values
    // without breaking the structure.
    if (ok && options.failedLayers.empty() && pixelsMustMatch) {
        EXPECT_EQ("", CompareLayerPixels(original, doc)) << what;
    }
}

// Each test starts from a freshly saved SmallDocument whose bytes are kept in good; the tests
// alter copies and leave good as it is. One engine, back, takes the loads one after another, so a
// load that succeeds must replace whatever an earlier, perhaps failed, load left in it.
class MdpDamage : public ::testing::Test {
protected:
    void SetUp() override {
        doc = SmallDocument();
        ASSERT_NE(nullptr, doc);
        MDPSaveOptions options;
        ASSERT_TRUE(SaveMDP(*doc, dir.Path(L"good.mdp"), options));
        good = ReadBytes(dir.Path(L"good.mdp"));
        // The tests read the XML size at offset 12 and step past the 20-byte header, so a shorter
        // file would send them outside the vector.
        ASSERT_GT(good.size(), 20u);
    }
    std::unique_ptr<CMangaEngine> doc;
    CScratchDir dir;
    std::vector<uint8_t> good;
    CMangaEngine back;
};

TEST_F(MdpDamage, TruncationAtEveryLengthLoadsOrReports) {
    const std::wstring path = dir.Path(L"cut.mdp");
    // The full length is left out because that file is undamaged. Even the loss of the last byte
    // alone has to be noticed.
    for (size_t n = 0; n < good.size(); ++n) {
        ASSERT_TRUE(WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + n)));
        MDPLoadOptions options = DamageLoadOptions();
        const bool ok = LoadMDP(back, path, options, nullptr);
        EXPECT_TRUE(!ok || !options.failedLayers.empty()) << n;
    }
    EXPECT_TRUE(OwnTemporaries().empty());
}

TEST_F(MdpDamage, EveryBitFlipOfTheHeaderAndChunkHeadersLoadsOrReports) {
    const std::wstring path = dir.Path(L"flip.mdp");
    // The file header and the chunk header bytes a reader consults (magic, mode, sizes, the name
    // and its terminator) go through whole document loads; the chunk size, the reserved bytes
    // and the name's padding, which no reader consults, through the chunk reader, which must
    // hand back every chunk unchanged.
    std::vector<size_t> loaded, chunkOnly;
    std::vector<std::string> names;
    // The whole file header goes through document loads, the reserved bytes included, since they
    // are checked on opening.
    for (size_t i = 0; i < 20; ++i) loaded.push_back(i);
    const int64_t start = 20 + LoadLE32(&good[12]);
    // The walk steps from chunk to chunk: the stored body size is at offset 12 of a header, the
    // name at 68, and the next header follows the body. A chunk at 500 with a 100-byte body puts
    // the next one at 500 + 132 + 100 = 732.
    size_t at = size_t(start);
    while (at + 132 <= good.size()) {
        names.emplace_back(reinterpret_cast<const char*>(&good[at + 68]));
        // The terminator counts as part of the name. A nine-character name such as layer1img gives
        // 68 + 9 + 1 = 78, so bytes 68 to 77 go to the document loads and 78 to 131 to the chunk
        // reader.
        const size_t nameEnd = 68 + names.back().size() + 1;
        for (size_t i = 0; i < 132; ++i)
            ((i >= 4 && i < 8) || (i >= 20 && i < 68) || i >= nameEnd ? chunkOnly : loaded)
                .push_back(at + i);
        at += 132 + LoadLE32(&good[at + 12]);
    }
    // The walk has to land exactly on the end of the file; otherwise the offsets collected above
    // would not be those of real chunk headers.
    ASSERT_EQ(good.size(), at);
    // SmallDocument has three raster layers and a mask, so fewer than four chunks would mean that
    // some headers were left out of the test.
    ASSERT_GE(names.size(), 4u);
    // The data start comes from the undamaged header, so only the chunk walk and the lookup by
    // name are under test. The bodies are copied because the reader ends with the call.
    auto chunks = [&](const std::wstring& file) {
        std::vector<std::vector<uint8_t>> out;
        CPackReader reader;
        EXPECT_TRUE(reader.Open(file));
        reader.SetDataStart(start);
        for (const std::string& name : names) {
            TPackHeader header;
            CPackBody body;
            EXPECT_TRUE(reader.ReadChunk(name, header, body)) << name;
            out.emplace_back(body.data, body.data + body.size);
        }
        return out;
    };
    const std::vector<std::vector<uint8_t>> expected = chunks(dir.Path(L"good.mdp"));
    for (size_t byte : chunkOnly)
        for (int bit = 0; bit < 8; ++bit) {
            // Each round flips one bit in a fresh copy, so damage does not add up and a failure
            // can be traced to one byte and bit.
            std::vector<uint8_t> bytes = good;
            bytes[byte] ^= uint8_t(1 << bit);
            ASSERT_TRUE(WriteBytes(path, bytes));
            EXPECT_EQ(expected, chunks(path)) << byte << ":" << bit;
        }
    for (size_t byte : loaded)
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> bytes = good;
            bytes[byte] ^= uint8_t(1 << bit);
            ASSERT_TRUE(WriteBytes(path, bytes));
            // The pixels must match here: damage to a header may cost a layer, but it must not
            // yield a wrong picture that passes for a good one.
            ExpectLoadsOrReports(back, path, *doc, std::to_string(byte) + ":" + std::to_string(bit),
                                 true);
        }
    // A chunk walk whose first size runs to the end of the 32-bit range.
    std::vector<uint8_t> bytes = good;
    const size_t first = 20 + LoadLE32(&good[12]);
    // The stored size becomes 0xFFFFFFFF. Added to the 132 header bytes in 32-bit arithmetic it
    // would wrap to 131 and lead the walk back into the file instead of past its end.
    for (int i = 0; i < 4; ++i) bytes[first + 12 + i] = 0xFF;
    ASSERT_TRUE(WriteBytes(path, bytes));
    MDPLoadOptions options = DamageLoadOptions();
    EXPECT_TRUE(!LoadMDP(back, path, options, nullptr) || !options.failedLayers.empty());
}

TEST_F(MdpDamage, SeededRandomFlipsElsewhereNeverCrash) {
    const std::wstring path = dir.Path(L"random.mdp");
    // The seed is fixed, so round i makes the same damage to the same bytes on each run, and the
    // number in a failure message identifies it.
    std::mt19937 rng(2024);
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + int(rng() % 3);
        // One to three bits are flipped behind the file header, the XML part included. A flip
        // there may change a value that still parses, so the pixels are not compared in this test.
        for (int k = 0; k < flips; ++k)
            bytes[20 + rng() % (bytes.size() - 20)] ^= uint8_t(1 << (rng() % 8));
        ASSERT_TRUE(WriteBytes(path, bytes));
        ExpectLoadsOrReports(back, path, *doc, std::to_string(i), false);
    }
}

TEST_F(MdpDamage, TilesThatFailToInflateAreReported) {
    // Flip a byte inside every deflated tile body in turn: each such load names a layer.
    const std::wstring path = dir.Path(L"tile.mdp");
    size_t at = 20 + LoadLE32(&good[12]);
    int damaged = 0;
    while (at + 132 <= good.size()) {
        const size_t stored = LoadLE32(&good[at + 12]);
        const std::string name(reinterpret_cast<const char*>(&good[at + 68]));
        const size_t body = at + 132;
        // Only layer chunks with at least one tile record can be damaged this way; an empty stream
        // has no record to alter.
        if (name.rfind("layer", 0) == 0 && stored > 8 && LoadLE32(&good[body]) > 0) {
            // The first record starts 8 bytes into the body. It has a 16-byte head, with the
            // length of its data at offset 12, and the data follows.
            const size_t data = body + 8 + 16;
            const size_t length = LoadLE32(&good[body + 8 + 12]);
            std::vector<uint8_t> bytes = good;
            // The first two bytes of the data are kept and the rest is changed, in the first
            // record only. The other chunks stay intact, so the reported loss can come only from
            // this one.
            for (size_t i = data + 2; i < data + length; ++i) bytes[i] ^= 0x3C;
            ASSERT_TRUE(WriteBytes(path, bytes));
            MDPLoadOptions options = DamageLoadOptions();
            const bool ok = LoadMDP(back, path, options, nullptr);
            EXPECT_TRUE(!ok || !options.failedLayers.empty()) << name;
            ++damaged;
        }
        at = body + stored;
    }
    // Without this count the test would pass even if the walk found nothing to damage.
    EXPECT_GE(damaged, 3);
}

// A document of many tiles of noise on two layers, so both the threaded writer and the threaded
// reader split their work.
std::unique_ptr<CMangaEngine> NoisyDocument() {
    // The canvas is 8 by 5 squares of 128 pixels, 40 in all, which gives several threads something
    // to share. Callers have to check for null, as with SmallDocument.
    auto doc = std::make_unique<CMangaEngine>();
    constexpr int kWidth = 1024, kHeight = 640;
    if (!doc->SetCanvasSize(kWidth, kHeight)) return nullptr;
    const int kinds[] = {kLayer32bpp, kLayer8bpp};
    std::mt19937 rng(5);
    for (int kind : kinds) {
        CMangaLayer* layer = doc->GetLayers()->Append(nullptr);
        if (!layer || !layer->Init(kind, kWidth, kHeight, doc.get())) return nullptr;
        layer->SetName(L"L" + std::to_wstring(kind));
        layer->SetId(kind);
        // Every third row is written, at every second pixel, and the first column shifts with the
        // row: 0 for y = 0, 1 for y = 3, 2 for y = 6.
        for (int y = 0; y < kHeight; y += 3)
            for (int x = (y * 5) % 7; x < kWidth; x += 2) {
                // The 32-bit colours get a bit set in their top byte, so that byte is not zero in
                // the pixels written here.
                if (kind == kLayer8bpp)
                    layer->GetImage8().SetPixel(x, y, uint8_t(rng()));
                else
                    layer->GetImage32().SetPixel(x, y, rng() | 0x01000000u);
            }
    }
    // One uniform tile, stored as a fill.
    doc->GetLayer(0)->GetImage32().FillRect(128, 128, 128, 128, 0xFF102030u);
    return doc;
}

// The tiles and fills of every layer's image, as the reader left them.
std::string DescribeTiles(const CMangaEngine& doc) {
    // A pixel comparison cannot tell an allocated tile of one value from a fill. This text can: T
    // stands for an allocated tile and a number for a fill, with one line per image. Layers of
    // kinds other than 32-bit and 8-bit are skipped.
    std::string out;
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* layer = doc.GetLayer(i);
        auto describe = [&out](const auto& image) {
            for (int t = 0; t < image.columns * image.rows; ++t)
                out += image.tiles[t] ? "T" : std::to_string(uint64_t(image.fills[t])) + ",";
            out += "\n";
        };
        if (layer->GetKind() == kLayer32bpp) describe(layer->GetImage32());
        if (layer->GetKind() == kLayer8bpp) describe(layer->GetImage8());
    }
    return out;
}

TEST(MdpFile, ThreadedSavesAndOpensMatchSerialOnesByteForByteDamagedTileIncluded) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = NoisyDocument();
    ASSERT_NE(nullptr, doc);
    // The thread settings are global, so they are remembered here and set again at the end of the
    // test.
    const bool multi = IsMultiThreaded();
    const int count = GetConfiguredThreadCount();
    // Eight threads are asked for in both modes, so the switch between serial and threaded work is
    // the only difference between the two runs.
    auto setThreads = [](bool threaded) {
        SetMultiThreaded(threaded);
        SetThreadCount(8);
    };
    std::vector<uint8_t> saved[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
        setThreads(threaded != 0);
        const std::wstring path = dir.Path(L"s" + std::to_wstring(threaded) + L".mdp");
        MDPSaveOptions options;
        ASSERT_TRUE(SaveMDP(*doc, path, options));
        saved[threaded] = ReadBytes(path);
    }
    // The chunks, byte for byte (the XML part holds the time of the save).
    ASSERT_GT(saved[0].size(), 20u);
    ASSERT_GT(saved[1].size(), 20u);
    // The XML parts may differ in length, so each file's binary offset is worked out from its own
    // header.
    const size_t binary[2] = {20 + LoadLE32(&saved[0][12]), 20 + LoadLE32(&saved[1][12])};
    ASSERT_LT(binary[0], saved[0].size());
    ASSERT_LT(binary[1], saved[1].size());
    EXPECT_TRUE(std::equal(saved[0].begin() + long(binary[0]), saved[0].end(),
                           saved[1].begin() + long(binary[1]), saved[1].end()));

    // The middle record of the 32-bit layer's tile stream, damaged.
    std::vector<uint8_t> damaged = saved[0];
    bool found = false;
    // The loop stops at the first layer chunk that has records, the one of the 32-bit layer. The
    // offset moves on before the name is tested, so that a skipped chunk leads to the next one and
    // not to an endless loop.
    for (size_t at = 20 + LoadLE32(&damaged[12]); !found && at + 132 <= damaged.size();) {
        const size_t stored = LoadLE32(&damaged[at + 12]);
        const std::string name(reinterpret_cast<const char*>(&damaged[at + 68]));
        const size_t body = at + 132;
        at = body + stored;
        if (name.rfind("layer", 0) != 0 || stored <= 8) continue;
        const uint32_t records = LoadLE32(&damaged[body]);
        // With this many records the damaged one is far from both ends, so good tiles come before
        // and after it when the threads divide the work.
        ASSERT_GE(records, 30u) << name;
        size_t record = body + 8;
        // Each step skips a 16-byte head and the data rounded up to a multiple of four: 13 bytes
        // of data take 16, so such a record is 32 bytes long.
        for (uint32_t r = 0; r < records / 2; ++r)
            record += 16 + ((LoadLE32(&damaged[record + 12]) + 3) & ~3u);
        for (size_t i = record + 16 + 2; i < record + 16 + 12; ++i) damaged[i] ^= 0x5A;
        found = true;
    }
    ASSERT_TRUE(found);
    ASSERT_TRUE(WriteBytes(dir.Path(L"damaged.mdp"), damaged));

    // The undamaged file serves as the control: it must load without a failed layer and match the
    // document, while the damaged one must name the 32-bit layer alone.
    for (const wchar_t* name : {L"s0.mdp", L"damaged.mdp"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        CMangaEngine back[2];
        std::vector<std::wstring> failed[2];
        for (int threaded = 0; threaded < 2; ++threaded) {
            setThreads(threaded != 0);
            MDPLoadOptions options = MDPLoadOptions::ForOpening();
            // The load has to succeed for the damaged file too: one bad tile is reported through
            // failedLayers and does not refuse the document.
            ASSERT_TRUE(LoadMDP(back[threaded], dir.Path(name), options, nullptr));
            failed[threaded] = options.failedLayers;
        }
        EXPECT_EQ(failed[0], failed[1]);
        EXPECT_EQ("", CompareLayerPixels(back[0], back[1]));
        EXPECT_EQ(DescribeTiles(back[0]), DescribeTiles(back[1]));
        if (std::wstring(name) == L"s0.mdp") {
            EXPECT_TRUE(failed[0].empty());
            EXPECT_EQ("", CompareLayerPixels(*doc, back[1]));
        } else {
            EXPECT_EQ(std::vector<std::wstring>{L"L" + std::to_wstring(kLayer32bpp)}, failed[0]);
        }
    }
    SetMultiThreaded(multi);
    SetThreadCount(count);
}

// --- Atomic save --------------------------------------------------------------------------------

TEST(MdpSave, WriteFailuresAtEveryWriteKeepThePreviousFileAndTheChangedFlags) {
    // Each pass makes the nth write of a save fail, starting at the first. The loop ends when the
    // armed write lies beyond the last one the save makes, which is the pass in which the save
    // succeeds.
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = SmallDocument();
    ASSERT_NE(nullptr, doc);
    const std::wstring target = dir.Path(L"keep.mdp");
    MDPSaveOptions first;
    ASSERT_TRUE(SaveMDP(*doc, target, first));
    const std::vector<uint8_t> previous = ReadBytes(target);
    // The document now differs from the file on disk, so a failed save that had already replaced
    // the target would show in the comparison of the bytes.
    doc->GetLayer(3)->GetImage32().FillRect(20, 20, 5, 5, 0xFF00FF00u);

    int64_t n = 1;
    for (;; ++n) {
        // The first save cleared the changed state, so it is set again before each attempt;
        // otherwise the check that it survives a failure would mean nothing.
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i) doc->GetLayer(i)->MarkChanged();
        MDPSaveOptions options;
        ArmMDPWriteFailure(n);
        const bool ok = SaveMDP(*doc, target, options);
        // Whether the failure fired is read before disarming, and disarming comes before the
        // checks, so that the verification and the next save are not hit by it.
        const bool fired = MDPWriteFailureFired();
        DisarmMDPWriteFailure();
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        EXPECT_FALSE(ok) << n;
        EXPECT_NE(0, options.resultCode) << n;
        EXPECT_EQ(previous, ReadBytes(target)) << n;
        EXPECT_TRUE(VerifyMDP(target)) << n;
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
            EXPECT_TRUE(doc->GetLayer(i)->NeedsSave()) << n << " layer " << i;
        // A failed save also has to take away the file it was writing beside the target.
        EXPECT_EQ(std::vector<std::wstring>{L"keep.mdp"}, dir.Files()) << n;
    }
    // At least ten writes must have been made to fail; a lower number would suggest that the
    // save's writes bypass the failure hook.
    EXPECT_GT(n, 10);
    EXPECT_NE(previous, ReadBytes(target));
    CMangaEngine back;
    MDPLoadOptions load = MDPLoadOptions::ForOpening();
    ASSERT_TRUE(LoadMDP(back, target, load, nullptr));
    EXPECT_EQ("", CompareLayerPixels(*doc, back));
    EXPECT_TRUE(OwnTemporaries().empty());
}

// What lies beside the target and among this process's temporaries while a save writes, looked
// at from the save's progress reports.
struct TSaveWatch {
    std::wstring folder;
    // The number of looks taken. Without it, empty sets could also mean that nobody looked.
    int reports = 0;
    std::set<std::wstring> parts;        // ".mdi" and ".mdibin" files, beside the target or not
    std::set<std::wstring> temporaries;  // this process's entries in the temporary folder
};
// The progress callback gets no pointer of the test's own, so the watch is handed over here. It
// has to be set before a save that uses WatchSave, which does not check for null, and is cleared
// afterwards.
TSaveWatch* gWatch = nullptr;

bool WatchSave(TProgressInfo*) {
    ++gWatch->reports;
    const auto note = [](const QString& name) {
        if (name.endsWith(".mdi") || name.endsWith(".mdibin"))
            gWatch->parts.insert(name.toStdWString());
    };
    for (const QString& name : QDir(QString::fromStdWString(gWatch->folder))
                                   .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        note(name);
    for (const std::wstring& name : OwnTemporaries()) {
        gWatch->temporaries.insert(name);
        note(QString::fromStdWString(name));
        // Folders are searched one level down, so staged parts inside a temporary folder are found
        // as well. For an entry that is a plain file the list is empty.
        for (const QString& inner : QDir(QString::fromStdWString(GetTempFolder() + name))
                                        .entryList(QDir::Files | QDir::NoDotAndDotDot))
            note(inner);
    }
    return true;
}

// A clock that moves a second per reading, so that no progress report is held back.
int64_t SteppingClock() {
    // The counter is atomic, so readings from several threads are each a second apart; the first
    // one is 1000.
    static std::atomic<int64_t> now{0};
    return now += 1000;
}

TEST(MdpSave, TheDocumentIsWrittenOnceWithoutStagedParts) {
    // The stepping clock stays installed for both rounds and is taken out after the loop, before
    // other tests measure time.
    SetTimeSource(SteppingClock);
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast save" : "full save");
        CScratchDir dir;
        std::unique_ptr<CMangaEngine> doc = SmallDocument();
        ASSERT_NE(nullptr, doc);
        const std::wstring target = dir.Path(L"once.mdp");
        MDPSaveOptions first;
        // This first save is not watched. It gives the watched one a file to replace, and the fast
        // save an earlier file to build on.
        ASSERT_TRUE(SaveMDP(*doc, target, first));
        doc->GetLayer(3)->GetImage32().FillRect(2, 2, 9, 9, 0xFF0000FFu);
        doc->GetLayer(3)->MarkChanged();

        TSaveWatch watch;
        watch.folder = dir.Path(L"");
        gWatch = &watch;
        if (fast) {
            MDPFastSaveParam param;
            param.progress = WatchSave;
            MDPSaveOptions full;
            // The fast path itself is demanded: a save that fell back to a full one would
            // otherwise pass as a fast one.
            EXPECT_EQ(EFastSaveResult::kFast, SaveMDPFast(*doc, param, target, full));
        } else {
            MDPSaveOptions options;
            options.progress = WatchSave;
            EXPECT_TRUE(SaveMDP(*doc, target, options));
        }
        gWatch = nullptr;
        // At least one report per layer shows that the watcher looked while the file was being
        // written, which gives the empty sets below their meaning.
        EXPECT_GE(watch.reports, doc->GetLayers()->GetCount());
        EXPECT_TRUE(watch.parts.empty());
        EXPECT_TRUE(watch.temporaries.empty());
        EXPECT_EQ(std::vector<std::wstring>{L"once.mdp"}, dir.Files());
        EXPECT_TRUE(VerifyMDP(target));
        CMangaEngine back;
        MDPLoadOptions load = MDPLoadOptions::ForOpening();
        ASSERT_TRUE(LoadMDP(back, target, load, nullptr));
        EXPECT_EQ("", CompareLayerPixels(*doc, back));
    }
    SetTimeSource(nullptr);
    EXPECT_TRUE(OwnTemporaries().empty());
}

TEST(MdpSave, TemporaryNamesAreUniqueAndSavesReplaceTheTarget) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = SmallDocument();
    ASSERT_NE(nullptr, doc);
    const std::wstring target = dir.Path(L"same.mdp");
    // A file already holding a name a fixed scheme would use is neither used nor harmed.
    ASSERT_TRUE(WriteBytes(dir.Path(L"same.mdp.tmp"), Text("other")));
    ASSERT_TRUE(WriteBytes(GetTempFolder() + L"_zaduda_mdi_tmp_.mdi", Text("other")));
    // Repeating the save in one process shows that a second and third save neither trip over the
    // names of the first nor leave extra files.
    for (int i = 0; i < 3; ++i) {
        MDPSaveOptions options;
        ASSERT_TRUE(SaveMDP(*doc, target, options));
    }
    EXPECT_EQ(Text("other"), ReadBytes(dir.Path(L"same.mdp.tmp")));
    EXPECT_EQ(Text("other"), ReadBytes(GetTempFolder() + L"_zaduda_mdi_tmp_.mdi"));
    // This file lies outside the scratch folder, so it has to be removed by hand.
    RemoveFile(GetTempFolder() + L"_zaduda_mdi_tmp_.mdi");
    EXPECT_EQ(2u, dir.Files().size());
    // A target in a folder that does not exist fails cleanly.
    MDPSaveOptions options;
    EXPECT_FALSE(SaveMDP(*doc, dir.Path(L"no/such/folder.mdp"), options));
    EXPECT_EQ(kMDPResultPackFailed, options.resultCode);
    EXPECT_TRUE(OwnTemporaries().empty());
}

// A document whose save takes a while: noisy layers compress slowly.
std::unique_ptr<CMangaEngine> SlowDocument() {
    // Three layers of 768 by 768 noise make 1,769,472 random pixels, with every pixel written, so
    // there are no plain areas to shorten the work.
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->SetCanvasSize(768, 768)) return nullptr;
    std::mt19937 rng(7);
    for (int k = 0; k < 3; ++k) {
        CMangaLayer* layer = doc->GetLayers()->Append(nullptr);
        if (!layer || !layer->Init(kLayer32bpp, 768, 768, doc.get())) return nullptr;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 768; ++x) layer->GetImage32().SetPixel(x, y, rng() | 0xFF000000u);
    }
    return doc;
}

// Saves on the calling thread while alive: a forked child has no pool threads.
struct TSerialScope {
    // The initialiser runs before the constructor's body, so the setting is remembered before it
    // is switched off.
    bool multi = IsMultiThreaded();
    TSerialScope() { SetMultiThreaded(false); }
    ~TSerialScope() { SetMultiThreaded(multi); }
};

TEST(MdpSave, AChildKilledDuringALongSaveLeavesThePreviousFile) {
    CScratchDir dir;
    const std::wstring target = dir.Path(L"killed.mdp");
    std::unique_ptr<CMangaEngine> small = SmallDocument();
    ASSERT_NE(nullptr, small);
    MDPSaveOptions first;
    ASSERT_TRUE(SaveMDP(*small, target, first));
    const std::vector<uint8_t> previous = ReadBytes(target);

    std::unique_ptr<CMangaEngine> slow = SlowDocument();
    ASSERT_NE(nullptr, slow);
    CMangaEngine& big = *slow;
    std::mt19937 rng(7);
    // This comes before the timing run, so that the time measured is that of the same serial save
    // the children make.
    TSerialScope serial;
    QElapsedTimer timer;
    timer.start();
    MDPSaveOptions timing;
    ASSERT_TRUE(SaveMDP(big, dir.Path(L"timing.mdp"), timing));
    // At least one millisecond is assumed, because the delay below is a remainder and its divisor
    // must not be zero.
    const int64_t duration = std::max<int64_t>(timer.elapsed(), 1);
    RemoveFile(dir.Path(L"timing.mdp"));

    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            MDPSaveOptions options;
            // The child leaves through _exit, which runs no destructors: its copy of the scratch
            // folder object must not delete the folder the parent still uses.
            _exit(SaveMDP(big, target, options) ? 0 : 1);
        }
        // The duration is in milliseconds and the delay in microseconds: a 400 ms save is killed
        // after 0 to 399999 us, which spreads the kills over its whole length.
        const int64_t delay = int64_t(rng() % uint32_t(duration * 1000));
        usleep(useconds_t(delay));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone, so the folders no longer change while they are
        // cleaned and the target is read.
        waitpid(child, &status, 0);
        // The killed child's temporaries are its own; the test clears them.
        const QString prefix = QString("brelvane-mdp-%1-").arg(child);
        QDir temp(QString::fromStdWString(GetTempFolder()));
        for (const QString& name :
             temp.entryList({prefix + "*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir part(temp.filePath(name));
            if (!part.removeRecursively()) temp.remove(name);
        }
        for (const std::wstring& name : dir.Files())
            if (name != L"killed.mdp") RemoveFile(dir.Path(name));

        const std::vector<uint8_t> now = ReadBytes(target);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // The save won the race: the new file is whole.
            EXPECT_TRUE(VerifyMDP(target)) << round;
            // The small file is put back, so that the next round again has a known previous file
            // to protect.
            ASSERT_TRUE(WriteBytes(target, previous));
            continue;
        }
        // A child whose save returned failure also arrives here, with exit status 1, and is held
        // to the same rule as a killed one.
        EXPECT_EQ(previous, now) << round << " killed after " << delay << " us";
        CMangaEngine back;
        MDPLoadOptions load = MDPLoadOptions::ForOpening();
        EXPECT_TRUE(LoadMDP(back, target, load, nullptr)) << round;
        EXPECT_TRUE(load.failedLayers.empty()) << round;
    }
}

// Points the temporary folder (TMPDIR) at folder while alive, so that saves and the cleaning of
// their temporaries stay inside the test's own folder.
class CTempFolderScope {
public:
    // Whether TMPDIR was set is kept apart from its value, because an unset and an empty variable
    // both read as an empty array, yet have to be restored differently.
    explicit CTempFolderScope(const std::wstring& folder)
        : had(qEnvironmentVariableIsSet("TMPDIR")), old(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(QString::fromStdWString(folder)));
    }
    ~CTempFolderScope() {
        if (had)
            qputenv("TMPDIR", old);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool had;
    QByteArray old;
};

// Entries of folder whose names start with prefix.
std::vector<std::wstring> Entries(const std::wstring& folder, const QString& prefix) {
    // The list comes back in QDir's default name order, which the comparisons with whole lists
    // below depend on.
    std::vector<std::wstring> out;
    for (const QString& name :
         QDir(QString::fromStdWString(folder))
             .entryList({prefix + "*"}, QDir::AllEntries | QDir::NoDotAndDotDot))
        out.push_back(name.toStdWString());
    return out;
}

TEST(MdpSave, LeftoversOfAKilledSaveAreRemovedWhileThoseOfRunningProcessesStay) {
    CScratchDir dir;
    const std::wstring temp = dir.Path(L"temp");
    const std::wstring docs = dir.Path(L"docs");
    MakePath(temp);
    MakePath(docs);
    CTempFolderScope scope(temp);
    // Besides showing that the scope took effect, this pins down the closing slash, on which code
    // that joins a name straight to the folder relies.
    ASSERT_EQ(temp + L"/", GetTempFolder());
    const std::wstring target = docs + L"/killed.mdp";
    std::unique_ptr<CMangaEngine> small = SmallDocument();
    std::unique_ptr<CMangaEngine> slow = SlowDocument();
    ASSERT_TRUE(small && slow);
    MDPSaveOptions first;
    ASSERT_TRUE(SaveMDP(*small, target, first));

    // Killed while writing the file beside the target.
    TSerialScope serial;
    pid_t killed = 0;
    // A save may finish before it is caught, so up to twenty children are tried until one is
    // killed in the middle of its work.
    for (int round = 0; round < 20 && !killed; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            MDPSaveOptions options;
            _exit(SaveMDP(*slow, target, options) ? 0 : 1);
        }
        const QString packing = QString("killed.mdp.saving-%1-").arg(child);
        int status = 0;
        bool ended = false;
        while (!ended) {
            // With WNOHANG the call returns at once, so the loop can watch the folder while the
            // child runs. A file beside the target that is no longer empty means that writing is
            // under way.
            ended = waitpid(child, &status, WNOHANG) == child;
            const std::vector<std::wstring> files = Entries(docs, packing);
            if (!ended && !files.empty() && GetFileSize(docs + L"/" + files[0]) > 0) break;
            usleep(100);
        }
        if (ended) continue;  // the save won the race
        // The child has not been waited for yet, so its process id cannot have passed to another
        // process and the signal reaches the right one. The wait that follows releases the id,
        // after which the leftovers belong to no running child.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        killed = child;
    }
    ASSERT_NE(0, killed);
    const QString deadTemp = QString("brelvane-mdp-%1-").arg(killed);
    const QString deadPacking = QString("killed.mdp.saving-%1-").arg(killed);
    // The save writes nothing into the temporary folder: only the file beside the target is left.
    EXPECT_TRUE(Entries(temp, deadTemp).empty());
    EXPECT_EQ(1u, Entries(docs, deadPacking).size());
    // A parts folder of the dead process, as saves that staged their parts left them, goes too.
    const std::wstring deadFolder = temp + L"/" + (deadTemp + "a1b2c3").toStdWString();
    MakePath(deadFolder);
    ASSERT_TRUE(WriteBytes(deadFolder + L"/document.mdi", Text("dead")));
    ASSERT_TRUE(WriteBytes(deadFolder + L"/document.mdibin", Text("dead")));
    EXPECT_EQ(1u, Entries(temp, deadTemp).size());

    // The same names of a running process (this one) must stay.
    const QString liveTemp = QString("brelvane-mdp-%1-").arg(getpid());
    const std::wstring liveFile = (liveTemp + "00112233445566ff.mdi").toStdWString();
    const std::wstring livePacking =
        QString("killed.mdp.saving-%1-00112233445566ff.tmp").arg(getpid()).toStdWString();
    ASSERT_TRUE(WriteBytes(temp + L"/" + liveFile, Text("live")));
    ASSERT_TRUE(WriteBytes(docs + L"/" + livePacking, Text("live")));

    // The dead folder counts as one removal together with its two files, and the live file is not
    // counted. Only the folder passed in is cleaned, so the leftover beside the document is still
    // there afterwards.
    EXPECT_EQ(1, RemoveDeadSaveTemporaries(GetTempFolder()));
    EXPECT_TRUE(Entries(temp, deadTemp).empty());
    EXPECT_EQ(std::vector<std::wstring>{liveFile}, Entries(temp, "brelvane-"));
    // Beside the document they go before its next save.
    EXPECT_EQ(1u, Entries(docs, deadPacking).size());
    MDPSaveOptions next;
    ASSERT_TRUE(SaveMDP(*small, target, next));
    // The save has removed the dead process's file, kept the one carrying this process's id and
    // left none of its own.
    EXPECT_EQ((std::vector<std::wstring>{L"killed.mdp", livePacking}), Entries(docs, "killed"));
    EXPECT_TRUE(VerifyMDP(target));
    EXPECT_EQ(std::vector<std::wstring>{liveFile}, Entries(temp, "brelvane-"));
}

TEST(MdpSave, AFailedSaveSaysWhyInWords) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = SmallDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(WriteBytes(dir.Path(L"plain"), Text("a file")));
    struct TCase {
        const char* what;
        std::wstring target;
        // The errno value the save has to hand back along with its message.
        int systemError;
        const wchar_t* message;
    };
    const TCase cases[] = {
        {"missing folder", dir.Path(L"no/such/folder.mdp"), ENOENT,
         L"The file could not be written: the folder does not exist."},
        {"parent is a file", dir.Path(L"plain/doc.mdp"), ENOTDIR,
         L"The file could not be written: a part of the path is a file, not a folder."},
    };
    for (const TCase& c : cases) {
        MDPSaveOptions options;
        EXPECT_FALSE(SaveMDP(*doc, c.target, options)) << c.what;
        EXPECT_EQ(kMDPResultPackFailed, options.resultCode) << c.what;
        EXPECT_EQ(c.systemError, options.systemError) << c.what;
        EXPECT_EQ(std::wstring(c.message), options.message) << c.what;
    }

    // A full disk at every write of the save: the temporary parts or the file itself.
    const std::wstring target = dir.Path(L"full.mdp");
    std::set<int> codes;
    // Writes are made to fail one by one, as in the write failure test above, but here the
    // reported reason and its wording are checked. The last pass, in which nothing fires, must
    // leave the message empty.
    for (int64_t n = 1;; ++n) {
        ArmMDPWriteFailure(n);
        MDPSaveOptions options;
        const bool ok = SaveMDP(*doc, target, options);
        const bool fired = MDPWriteFailureFired();
        DisarmMDPWriteFailure();
        if (!fired) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(options.message.empty());
            break;
        }
        ASSERT_FALSE(ok) << n;
        EXPECT_EQ(ENOSPC, options.systemError) << n;
        // The result code decides the first half of the sentence: in this loop a code other than
        // kMDPResultPackFailed has to speak of the temporary files.
        const std::wstring where = options.resultCode == kMDPResultPackFailed
                                       ? L"The file could not be written"
                                       : L"The temporary files of the save could not be written";
        EXPECT_EQ(where + L": the disk is full.", options.message) << n;
        codes.insert(options.resultCode);
    }
    EXPECT_TRUE(codes.count(kMDPResultPackFailed));
    // Two different codes show that the loop reached failures at more than one stage of the save.
    EXPECT_GE(codes.size(), 2u);
}

TEST(MdpSave, FailureTextsNameTheReason) {
    struct TCase {
        int code, error;
        const wchar_t* text;
    };
    // The code picks the first half of the text and the errno value the second. EDQUOT shares the
    // words of a full disk, an error of 0 still gives a whole sentence, success gives an empty
    // text, and a failed check has a sentence without a system reason.
    const TCase cases[] = {
        {kMDPResultOk, 0, L""},
        {kMDPResultPackFailed, EACCES, L"The file could not be written: permission denied."},
        {kMDPResultPackFailed, EROFS, L"The file could not be written: the disk is read-only."},
        {kMDPResultLayerBlock, EDQUOT,
         L"The temporary files of the save could not be written: the disk is full."},
        {kMDPResultPackFailed, EMFILE, L"The file could not be written: too many open files."},
        {kMDPResultPackFailed, 0, L"The file could not be written: no reason was given."},
        {kMDPResultVerifyFailed, 0,
         L"The written file did not pass its check; the previous file is unchanged."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(std::wstring(c.text), MDPSaveFailureText(c.code, c.error))
            << c.code << " " << c.error;
}

}  // namespace mdp_file_test
}  // namespace neet
