/*
 * Runs SaveMDPFast on scratch files and checks both what it writes and what it leaves alone. A
 * typical test saves a document, edits its layers or the file, saves again to the same path and
 * compares the outcome. ChunksOf and SameChunk look at stored bytes, which tells a copied chunk
 * from one encoded anew; ExpectLoadsAs then checks the pixels through the loader. Document and
 * target file work as a pair: the changed flags say what the file does not hold yet, so a test
 * brings both into a known state before the save it measures.
 */
#include "formats/mdp/fast_save.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_write_fault.h"
#include "formats/mdp/mdp_xml.h"
#include "tests/formats/mdp/mdp_test_util.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace fast_save_test {

// The header is kept beside the body so that a comparison also covers the mode and both sizes, not
// just the stored bytes.
struct TChunk {
    TPackHeader header;
    std::vector<uint8_t> body;
};

// The chunks of an MDP file by name (the first of each name, as readers find them).
std::map<std::string, TChunk> ChunksOf(const std::wstring& path) {
    std::map<std::string, TChunk> out;
    TMDPHeader header;
    // A file that cannot be read gives an empty map. Tests then fail at count(), or at at(), which
    // throws for a name that is not there.
    if (!ReadMDPHeader(path, header)) return out;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    CPackReader reader;
    if (!reader.Open(path)) return out;
    // Chunks begin after the fixed header and the XML part. The length of that part varies from
    // file to file, so it is taken from the header just read.
    reader.SetDataStart(kMDPHeaderSize + int64_t(header.xmlSize));
    reader.WalkChunks([&](const TPackHeader& chunk, int64_t offset) {
        const std::string name = PackHeaderName(chunk);
        // Returning true goes on with the walk, so a repeated name is passed over without ending
        // it.
        if (out.count(name)) return true;
        TChunk& c = out[name];
        c.header = chunk;
        // The offset is that of the chunk's own header; the body starts kPackHeaderSize bytes
        // later and is storedSize bytes long in the file.
        const size_t start = size_t(offset) + kPackHeaderSize;
        c.body.assign(bytes.begin() + long(start), bytes.begin() + long(start + chunk.storedSize));
        return true;
    });
    return out;
}

// Equal apart from the name.
bool SameChunk(const TChunk& a, const TChunk& b) {
    // The name is left out because a moved layer keeps its data under another index. Equal bodies
    // with a different mode or raw size would decode differently, so those fields count too.
    return a.body == b.body && a.header.mode == b.header.mode &&
           a.header.storedSize == b.header.storedSize && a.header.rawSize == b.header.rawSize;
}

// Ten raster layers of every depth with strokes of their own, the sixth with a mask.
std::unique_ptr<CMangaEngine> TenLayers() {
    // Index 0 is the layer NewDocument supplies. The others follow i % 4: 1, 5 and 9 have 8 bits,
    // 2 and 6 have 1 bit, 3 and 7 have 64 bits, 4 and 8 have 32 bits. Tests rely on these indexes
    // when they pick GetImage32 for layer 4 or GetImage1 for layer 6.
    std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(300, 200);
    if (!doc) return nullptr;
    for (int i = 0; i < 10; ++i) {
        CMangaLayer* layer = doc->GetLayer(0);
        if (i > 0) {
            switch (i % 4) {
                case 0:
                    layer = doc->AddLayer(nullptr, false, false);
                    break;
                case 1:
                    layer = doc->Add8bppLayer(0, nullptr, false, false);
                    break;
                case 2:
                    layer = doc->Add1bppLayer(nullptr, false, false);
                    break;
                default:
                    layer = doc->Add64bppLayer(nullptr, false, false);
                    break;
            }
        }
        if (!layer) return nullptr;
        // The rectangle shifts with the index, so a chunk stored under the wrong layer shows up as
        // differing pixels. The last one, i = 9, covers x 214 to 273 and y 158 to 197, still
        // inside 300 x 200.
        const int x = 7 + i * 23, y = 5 + i * 17;
        switch (layer->GetKind()) {
            case kLayer8bpp:
                layer->GetImage8().FillRect(x, y, 60, 40, uint8_t(40 + i));
                break;
            case kLayer1bpp:
                // A 1-bit layer has no value to vary, so its position alone tells it from the
                // other one.
                layer->GetImage1().FillRect(x, y, 60, 40, 1);
                break;
            case kLayer64bpp:
                layer->GetImage64().FillRect(x, y, 60, 40, 0xFFFF123456780000ull + uint64_t(i));
                break;
            default:
                // Opaque grey by index: layer 4 gets 0xFF444444, layer 0 opaque black.
                layer->GetImage32().FillRect(x, y, 60, 40, 0xFF000000u | uint32_t(i * 0x111111));
                break;
        }
        // Layer 5 is an 8-bit layer, so the masked layer is also one of those that
        // LayersSharingAnIdSaveAsAFullSaveDoes pairs up.
        if (i == 5) {
            CMangaLayerMask* mask = layer->AddMask(300, 200, 0);
            if (!mask) return nullptr;
            mask->image.FillRect(20, 20, 100, 50, 0x7000);
        }
    }
    return doc;
}

// Loads the file into a fresh document and compares layer by layer; an empty string from
// CompareLayerPixels means no difference. The ASSERT leaves this helper alone, so the calling test
// goes on after a failed load.
void ExpectLoadsAs(const CMangaEngine& doc, const std::wstring& path) {
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(loaded, path, options));
    EXPECT_TRUE(options.failedLayers.empty());
    EXPECT_EQ("", CompareLayerPixels(doc, loaded));
}

// Asks the layers themselves instead of trusting the save's result, since a flag left set or
// cleared wrongly would mislead the next fast save.
bool NothingNeedsSaving(const CMangaEngine& doc) {
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i)
        if (doc.GetLayer(i)->NeedsSave()) return false;
    return true;
}

// The scratch folder is empty, so there is no earlier file to take chunks from and SaveMDPFast has
// to report kFull.
TEST(MdpFastSave, TheFirstSaveToAPathIsAFullSave) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = TenLayers();
    ASSERT_TRUE(doc);
    const std::wstring target = dir.Path(L"first.mdp");
    MDPFastSaveParam param;
    MDPSaveOptions full;
    EXPECT_EQ(EFastSaveResult::kFull, SaveMDPFast(*doc, param, target, full));
    EXPECT_TRUE(VerifyMDP(target));
    EXPECT_TRUE(NothingNeedsSaving(*doc));
    ExpectLoadsAs(*doc, target);
}

// One layer of ten is edited after a full save. Its chunk has to change, while the other nine and
// the mask have to keep their bytes.
TEST(MdpFastSave, OnlyTheChangedLayerIsEncodedAndTheOthersAreCopiedVerbatim) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = TenLayers();
    ASSERT_TRUE(doc);
    const std::wstring target = dir.Path(L"doc.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, target, save));
    // Taken now because the fast save replaces this very file.
    const std::map<std::string, TChunk> before = ChunksOf(target);

    CMangaLayer* stroked = doc->GetLayer(4);
    stroked->GetImage32().FillRect(150, 150, 30, 30, 0xFF00FF00u);
    // The flag tells the save which layer to encode again; it is set by hand here, next to the
    // direct write into the image.
    stroked->MarkChanged();
    MDPFastSaveParam param;
    MDPSaveOptions full;
    ASSERT_EQ(EFastSaveResult::kFast, SaveMDPFast(*doc, param, target, full));
    EXPECT_TRUE(NothingNeedsSaving(*doc));
    EXPECT_EQ(std::vector<std::wstring>{L"doc.mdp"}, dir.Files()) << "no temporary stays";

    const std::map<std::string, TChunk> after = ChunksOf(target);
    for (int i = 0; i < 10; ++i) {
        const std::string name = MdpLayerImageChunk(i);
        ASSERT_TRUE(after.count(name)) << name;
        // One line checks both directions: equal chunks for the nine untouched layers, and a
        // different chunk for layer 4, where an equal one would mean the old strokes were kept.
        EXPECT_EQ(i != 4, SameChunk(before.at(name), after.at(name))) << name;
    }
    ASSERT_TRUE(after.count(MdpLayerMaskChunk(5)));
    EXPECT_TRUE(SameChunk(before.at(MdpLayerMaskChunk(5)), after.at(MdpLayerMaskChunk(5))));
    ExpectLoadsAs(*doc, target);
}

// Chunk names contain the layer's index, so deleting layers from the bottom renames the chunks of
// those that stay. The data must follow the layer and not the name.
TEST(MdpFastSave, MovedLayersTakeTheirOldChunksUnderTheirNewIndex) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = TenLayers();
    ASSERT_TRUE(doc);
    const std::wstring target = dir.Path(L"doc.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, target, save));
    const std::map<std::string, TChunk> before = ChunksOf(target);

    // Three layers deleted: the one at 3 comes down to 0, the masked one from 5 to 2.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(doc->DeleteLayer(0));
    CMangaLayer* added = doc->AddLayer(nullptr, false, false);
    ASSERT_TRUE(added);
    added->GetImage32().FillRect(0, 0, 10, 10, 0xFFABCDEFu);
    // Seven layers are left at 0 to 6, and the new one is expected on top of them at 7. Asking by
    // id keeps that expectation a separate check below.
    const int addedIndex = doc->GetLayerIndexById(added->GetId());
    MDPFastSaveParam param;
    MDPSaveOptions full;
    ASSERT_EQ(EFastSaveResult::kFast, SaveMDPFast(*doc, param, target, full));

    const std::map<std::string, TChunk> after = ChunksOf(target);
    // Old index i + 3 is now i, from 3 becoming 0 up to 9 becoming 6. Copying by name would put
    // the deleted layer 0's data into the new layer 0.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(
            SameChunk(before.at(MdpLayerImageChunk(i + 3)), after.at(MdpLayerImageChunk(i))))
            << i;
    EXPECT_TRUE(SameChunk(before.at(MdpLayerMaskChunk(5)), after.at(MdpLayerMaskChunk(2))));
    EXPECT_FALSE(after.count(MdpLayerMaskChunk(5))) << "nothing of a deleted layer is copied";
    EXPECT_EQ(7, addedIndex);
    EXPECT_TRUE(after.count(MdpLayerImageChunk(addedIndex)));
    // The document now has eight layers, 0 to 7, while the previous file also had chunks for 8 and
    // 9; those must not be carried over.
    EXPECT_FALSE(after.count(MdpLayerImageChunk(8)));
    ExpectLoadsAs(*doc, target);
}

// A matching id is not enough to reuse a chunk: the size and kind of the layer in the old file
// must agree as well.
TEST(MdpFastSave, APreviousFileWhoseLayersDoNotMatchLendsNoChunks) {
    // The previous file holds layers of the same ids, but of another size or kind.
    struct TCase {
        const char* what;
        int width;
        bool eightBit;
    };
    // In the first case the old canvas is 100 wide against 120. In the second the sizes agree, but
    // the old second layer has 32 bits and the new one 8.
    const TCase cases[] = {{"size", 100, false}, {"kind", 120, true}};
    for (const TCase& c : cases) {
        CScratchDir dir;
        const std::wstring target = dir.Path(L"doc.mdp");
        std::unique_ptr<CMangaEngine> old = mdptest::NewDocument(c.width, 80);
        ASSERT_TRUE(old && old->AddLayer(nullptr, false, false));
        old->GetLayer(1)->GetImage32().FillRect(0, 0, 50, 50, 0xFF0000FFu);
        MDPSaveOptions save;
        ASSERT_TRUE(SaveMDP(*old, target, save));

        std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(120, 80);
        ASSERT_TRUE(doc);
        CMangaLayer* second = c.eightBit ? doc->Add8bppLayer(0, nullptr, false, false)
                                         : doc->AddLayer(nullptr, false, false);
        ASSERT_TRUE(second);
        // The whole test rests on the ids agreeing. With different ids the chunks would be refused
        // for that reason and the size and kind would go untested.
        ASSERT_EQ(old->GetLayer(1)->GetId(), second->GetId());
        if (c.eightBit)
            second->GetImage8().FillRect(5, 5, 9, 9, 77);
        else
            second->GetImage32().FillRect(5, 5, 9, 9, 0xFF00FF00u);
        doc->ClearChangedFlags();  // as if both layers were saved before
        MDPFastSaveParam param;
        MDPSaveOptions full;
        // The result is still kFast: a layer without a usable old chunk is encoded within the fast
        // save, and a full save is not needed. The load that follows would show the old blue
        // square if its chunk had been taken.
        EXPECT_EQ(EFastSaveResult::kFast, SaveMDPFast(*doc, param, target, full)) << c.what;
        ExpectLoadsAs(*doc, target);
    }
}

// If the earlier file cannot be understood, the save must still succeed by writing the whole
// document.
TEST(MdpFastSave, ADamagedPreviousFileFallsBackToAFullSave) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = TenLayers();
    ASSERT_TRUE(doc);
    const std::wstring target = dir.Path(L"doc.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, target, save));
    const std::vector<uint8_t> good = ReadBytes(target);

    std::vector<uint8_t> brokenXml = good;
    brokenXml[kMDPHeaderSize] = 'x';  // the XML part no longer parses
    // Three kinds of damage: XML that does not parse, a file one byte short at its end, and four
    // bytes that are no MDP file at all.
    const std::vector<std::vector<uint8_t>> damaged = {
        brokenXml, std::vector<uint8_t>(good.begin(), good.end() - 1), {'n', 'o', 'p', 'e'}};
    for (size_t i = 0; i < damaged.size(); ++i) {
        ASSERT_TRUE(WriteBytes(target, damaged[i]));
        // Set anew on each pass, because the full save of the pass before has cleared the flags
        // and left a whole file behind.
        doc->GetLayer(2)->MarkChanged();
        MDPFastSaveParam param;
        MDPSaveOptions full;
        EXPECT_EQ(EFastSaveResult::kFull, SaveMDPFast(*doc, param, target, full)) << i;
        EXPECT_TRUE(NothingNeedsSaving(*doc));
        ExpectLoadsAs(*doc, target);
    }
}

// Fails the save at its first write, then at its second and so on, until it runs through
// undisturbed. After each failure the old file, the flag of the edited layer and the folder's
// contents must be as before.
TEST(MdpFastSave, AFailedWriteLeavesThePreviousFileAndTheChangedFlags) {
    CScratchDir dir;
    std::unique_ptr<CMangaEngine> doc = TenLayers();
    ASSERT_TRUE(doc);
    const std::wstring target = dir.Path(L"doc.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, target, save));
    const std::vector<uint8_t> previous = ReadBytes(target);
    doc->GetLayer(6)->GetImage1().FillRect(0, 0, 5, 5, 1);
    doc->GetLayer(6)->MarkChanged();

    int64_t n = 1;
    for (; n < 10000; ++n) {
        ArmMDPWriteFailure(n);
        MDPFastSaveParam param;
        // The inner function is called directly, so the plain result of the fast path is seen with
        // no full save to make up for it.
        const bool ok = SaveMDPFastImpl(*doc, param, target);
        // Read before disarming, while the answer still belongs to the save just made.
        const bool fired = MDPWriteFailureFired();
        DisarmMDPWriteFailure();
        // The fault did not fire, so the save needed fewer than n writes. This is the one pass
        // that succeeds, and it ends the loop.
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        ASSERT_FALSE(ok) << n;
        ASSERT_EQ(previous, ReadBytes(target)) << n;
        // A flag cleared too early would make the next save copy the old chunk and lose the edit.
        ASSERT_TRUE(doc->GetLayer(6)->IsChanged()) << n;
        ASSERT_EQ(std::vector<std::wstring>{L"doc.mdp"}, dir.Files()) << n;
    }
    // More than 3 means that at least the first three writes were each made to fail. Had the loop
    // run to 10000, layer 6 would still be marked and the next check would fail.
    EXPECT_GT(n, 3);
    EXPECT_TRUE(NothingNeedsSaving(*doc));
    ExpectLoadsAs(*doc, target);
}

// The "Layers" element of a file's XML part as text: every layer attribute and chunk name.
std::string LayersXml(const std::wstring& path) {
    std::wstring xmlTemp;
    int64_t start = 0, end = 0;
    const bool unpacked = UnpackMDP(path, xmlTemp, start, end);
    const std::vector<uint8_t> text = ReadBytes(xmlTemp);
    // The temporary is removed before any result is looked at, so none of the returns below leaves
    // it behind.
    RemoveFile(xmlTemp);
    TiXmlDocument xml;
    if (!unpacked || !ParseMdpXml(xml, std::string(text.begin(), text.end()))) return "unreadable";
    const TiXmlElement* root = xml.FirstChildElement("Zaduda");
    const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
    if (!layers) return "no layers";
    TiXmlPrinter printer;
    // Printing just this element keeps the rest of the XML out of the comparison.
    layers->Accept(&printer);
    return printer.Str();
}

TEST(MdpFastSave, LayersSharingAnIdSaveAsAFullSaveDoes) {
    // Pairs of layers of one kind and size: the second takes the first's id. Whichever of the
    // two comes first in the list, neither may take the other's chunks.
    std::unique_ptr<CMangaEngine> probe = TenLayers();
    ASSERT_TRUE(probe);
    // Indexes by kind, in list order: 2 and 6 for 1 bit, 1, 5 and 9 for 8 bits, 3 and 7 for 64
    // bits.
    std::map<int32_t, std::vector<int>> byKind;
    for (int i = 0; i < probe->GetLayers()->GetCount(); ++i)
        byKind[probe->GetLayer(i)->GetKind()].push_back(i);
    std::vector<std::pair<int, int>> pairs;
    for (int32_t kind : {kLayer1bpp, kLayer8bpp, kLayer64bpp}) {
        ASSERT_GE(byKind[kind].size(), 2u) << kind;
        // Both directions are tried, for example 1 lending its id to 5 and then 5 to 1, so that a
        // lookup stopping at the first match and one keeping the last are both caught.
        pairs.emplace_back(byKind[kind][0], byKind[kind][1]);
        pairs.emplace_back(byKind[kind][1], byKind[kind][0]);
    }
    for (const auto& pair : pairs) {
        SCOPED_TRACE("layer " + std::to_string(pair.second) + " takes the id of layer " +
                     std::to_string(pair.first));
        CScratchDir dir;
        std::unique_ptr<CMangaEngine> doc = TenLayers();
        ASSERT_TRUE(doc);
        const std::wstring fast = dir.Path(L"fast.mdp"), full = dir.Path(L"full.mdp");
        MDPSaveOptions first;
        ASSERT_TRUE(SaveMDP(*doc, fast, first));
        // Changed after the save, so the file still has two separate ids and two separate chunks
        // while the document has one id twice.
        doc->GetLayer(pair.second)->SetId(doc->GetLayer(pair.first)->GetId());
        doc->GetLayer(pair.second)->SetName(L"shares an id");
        // Setting the id and name marks nothing as changed, so the flags cannot prompt a new
        // encoding; the save has to notice the shared id itself.
        ASSERT_TRUE(NothingNeedsSaving(*doc));

        MDPFastSaveParam param;
        MDPSaveOptions fallback;
        ASSERT_EQ(EFastSaveResult::kFast, SaveMDPFast(*doc, param, fast, fallback));
        MDPSaveOptions whole;
        // A full save of the same document to another path serves as the reference for pixels,
        // attributes and chunk names.
        ASSERT_TRUE(SaveMDP(*doc, full, whole));
        CMangaEngine fromFast, fromFull;
        MDPLoadOptions a, b;
        ASSERT_TRUE(mdptest::LoadForOpening(fromFast, fast, a));
        ASSERT_TRUE(mdptest::LoadForOpening(fromFull, full, b));
        EXPECT_TRUE(a.failedLayers.empty());
        EXPECT_EQ("", CompareLayerPixels(fromFull, fromFast));
        EXPECT_EQ("", CompareLayerPixels(*doc, fromFast));
        EXPECT_EQ(LayersXml(full), LayersXml(fast));
    }
}

}  // namespace fast_save_test
}  // namespace neet
