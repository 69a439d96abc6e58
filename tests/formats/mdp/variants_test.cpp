/*
 * Builds small documents in memory, saves them as MDP files in a scratch folder and reads them
 * back as brush tips, textures, layer pictures, titles, thumbnails and summaries. The fixture
 * points the brush folders at that folder and installs the MDP brush loaders, so tests can go
 * through the brush classes by bare file name as well as call the readers directly. The expected
 * sizes and pixels follow from the rectangles the builders fill. Output images start at odd small
 * sizes, so a reader that fails and still touches its output is noticed.
 */
#include "formats/mdp/mdp_variants.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "base/system/resource_folders.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/model/mdp_brush_loaders.h"
#include "brush/model/tip_image.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_xml.h"
#include "image/plain/image.h"
#include "tests/formats/mdp/mdp_test_util.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace variants_test {

constexpr uint32_t kInk = 0xFF102030u;

// Layers bottom to top: a 32-bit stroke of 30 x 40 at (10, 20), an empty 32-bit layer and an
// 8-bit stroke of 20 x 10 at (50, 60), on a 200 x 150 document.
std::unique_ptr<CMangaEngine> TipDocument() {
    // The new document already has its bottom layer, so the two additions below make three. The
    // tests rely on the order: the strokes sit at indices 0 and 2, with the empty layer at 1.
    std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(200, 150);
    if (!doc) return nullptr;
    doc->GetLayer(0)->GetImage32().FillRect(10, 20, 30, 40, kInk);
    if (!doc->AddLayer(nullptr, false, false)) return nullptr;
    CMangaLayer* eight = doc->Add8bppLayer(0, nullptr, false, false);
    if (!eight) return nullptr;
    eight->GetImage8().FillRect(50, 60, 20, 10, 200);
    return doc;
}

// An 8-bit (or 32-bit) bottom layer of 64 x 32 with a ramp, under a 32-bit layer.
std::unique_ptr<CMangaEngine> TextureDocument(bool eightBitBottom) {
    std::unique_ptr<CMangaEngine> doc = std::unique_ptr<CMangaEngine>(new CMangaEngine());
    if (!doc->Initialize(64, 32, eightBitBottom ? kLayer8bpp : kLayer32bpp)) return nullptr;
    // Column x holds x * 4, so the last column holds 63 * 4 = 252 and the ramp fits a byte without
    // wrapping. The 32-bit variant gets one flat colour instead.
    for (int x = 0; x < 64; ++x) {
        if (eightBitBottom)
            doc->GetLayer(0)->GetImage8().FillRect(x, 0, 1, 32, uint8_t(x * 4));
        else
            doc->GetLayer(0)->GetImage32().FillRect(x, 0, 1, 32, kInk);
    }
    // The upper layer is 32-bit in both variants, so only the depth of the bottom layer differs
    // between them.
    if (!doc->AddLayer(nullptr, false, false)) return nullptr;
    return doc;
}

bool Save(CMangaEngine& doc, const std::wstring& path) {
    MDPSaveOptions options;
    return SaveMDP(doc, path, options);
}

// Names go bottom to top. The first one goes to the layer the new document already has, so there
// are as many layers as names, provided the list isn't empty.
std::unique_ptr<CMangaEngine> NamedLayers(const std::vector<std::wstring>& names) {
    std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(16, 16);
    if (!doc) return nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        CMangaLayer* layer = i == 0 ? doc->GetLayer(0) : doc->AddLayer(nullptr, false, false);
        if (!layer) return nullptr;
        layer->SetName(names[i]);
    }
    return doc;
}

// The brush folders and the installed readers, put back after each test.
class MdpVariants : public ::testing::Test {
protected:
    // The folders and loaders are global, so the old values have to be read before the setters and
    // the install replace them.
    void SetUp() override {
        savedImages = GetBrushImageFolder();
        savedTextures = GetBrushFolder5();
        savedLoaders = GetMdpBrushLoaders();
        // Tests append file names straight to this string, so it has to end in a separator.
        folder = dir.Path(L"");
        SetBrushImageFolder(folder);
        SetBrushFolder5(folder);
        InstallMdpBrushLoaders();
    }
    // Without this, later tests in the same process would keep looking for brushes in this test's
    // scratch folder.
    void TearDown() override {
        SetBrushImageFolder(savedImages);
        SetBrushFolder5(savedTextures);
        SetMdpBrushLoaders(savedLoaders);
    }

    CScratchDir dir;
    std::wstring folder;
    std::wstring savedImages, savedTextures;
    TMdpBrushLoaders savedLoaders;
};

TEST_F(MdpVariants, TipsAreTheNonEmptyLayersCroppedToTheirStrokes) {
    std::unique_ptr<CMangaEngine> doc = TipDocument();
    ASSERT_TRUE(doc);
    const std::wstring path = folder + L"tips.mdp";
    ASSERT_TRUE(Save(*doc, path));

    // w0 x h0 is the expected size of the tip from layer 0, and w1 x h1 of the one from layer 2.
    struct TCase {
        int32_t kind;
        int w0, h0, w1, h1;
    };
    const TCase cases[] = {
        {kBrushBitmap, 30, 40, 20, 10},
        {kBrushRoller, 200, 150, 200, 150},  // the roller keeps the whole layer
    };
    for (const TCase& c : cases) {
        CBrushTipCacheSet caches;
        ASSERT_TRUE(caches.LoadTipImageFile(0, path, c.kind)) << c.kind;
        const CBrushTipCache& cache = caches.caches[0];
        ASSERT_EQ(2, cache.CountFilled()) << c.kind;
        // The cache is indexed by tip, not by layer: entry 1 comes from layer 2, and layerIndex
        // keeps the link to the source.
        const CBrushTipImage* first = cache.GetImageAt(0);
        const CBrushTipImage* second = cache.GetImageAt(1);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(0, first->layerIndex);
        EXPECT_EQ(2, second->layerIndex);  // the empty layer 1 gave no tip
        EXPECT_EQ(path, first->name);
        EXPECT_EQ(c.w0, first->Width()) << c.kind;
        EXPECT_EQ(c.h0, first->Height()) << c.kind;
        EXPECT_EQ(c.w1, second->Width()) << c.kind;
        EXPECT_EQ(c.h1, second->Height()) << c.kind;
    }
    // The cropped 32-bit tip holds the stroke's own colour.
    CBrushTipCache cache;
    ASSERT_TRUE(LoadMDPAsBrushImage(cache, path, kBrushBitmap));
    // These are opposite corners of the 30 x 40 crop. Tip pixel (0, 0) is document pixel (10, 20)
    // and (29, 39) is (39, 59), so a crop off by one on either side would miss the ink.
    EXPECT_EQ(kInk, *cache.GetImageAt(0)->image.PixelPtr(0, 0));
    EXPECT_EQ(kInk, *cache.GetImageAt(0)->image.PixelPtr(29, 39));
}

// Unlike loading a file straight into a cache, expanding keeps the empty layer as a tip and crops
// nothing, so tip i is always layer i here.
TEST_F(MdpVariants, AThreeLayerTipFileExpandsToOneTipPerLayer) {
    std::unique_ptr<CMangaEngine> doc = TipDocument();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(Save(*doc, folder + L"three.mdp"));
    EXPECT_EQ(3, CountMDPLayers(folder + L"three.mdp"));

    CBrushInfo brush;
    brush.SetType(kBrushBitmap);
    CBrushTip& tip = brush.GetParam(0).EnsureTips(0);
    tip.uType = kTipBmp;
    // A bare name, found through the brush image folder that SetUp points at the scratch folder.
    tip.SetFile(L"three.mdp");
    // The result counts the tips added, not the total: the tip set above stands for one layer, and
    // two more make three.
    EXPECT_EQ(2, brush.ExpandTipLayers());
    ASSERT_EQ(3, brush.GetParam(0).GetTipCount());

    CBrushTipCacheSet caches;
    EXPECT_TRUE(caches.LoadSetTipImages(brush, 0));
    // Each tip is its layer at document size, one layer decoded per call.
    for (int i = 0; i < 3; ++i) {
        const CBrushTipImage* image = caches.caches[0].GetImageAt(i);
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(i, image->layerIndex);
        EXPECT_EQ(200, image->Width());
        EXPECT_EQ(150, image->Height());
    }
    // With no crop the ink starts at the document position (10, 20), and the pixel just left of it
    // is fully transparent.
    EXPECT_EQ(kInk, *caches.caches[0].GetImageAt(0)->image.PixelPtr(10, 20));
    EXPECT_EQ(0u, *caches.caches[0].GetImageAt(0)->image.PixelPtr(9, 20));
}

// The file has two layers, so 0 and 1 are the valid indices and 2 is the first one past the end.
// The count comes back even when the index is refused, so a caller can learn the range from a
// failed call.
TEST_F(MdpVariants, ALayerIndexPastTheListFailsAndReportsTheCount) {
    std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(40, 30);
    ASSERT_TRUE(doc);
    CMangaLayer* eight = doc->Add8bppLayer(0, nullptr, false, false);
    ASSERT_TRUE(eight);
    eight->GetImage8().FillRect(0, 0, 5, 5, 255);
    const std::wstring path = folder + L"two.mdp";
    ASSERT_TRUE(Save(*doc, path));

    struct TCase {
        int index;
        bool ok;
        int count;  // -1: left as it was
    };
    const TCase cases[] = {{3, false, 2}, {2, false, 2},  {1, true, 2},
                           {0, true, 2},  {-1, false, 2}, {1 << 30, false, 2}};
    for (const TCase& c : cases) {
        // A size of 5 x 7 can't be confused with the 40 x 30 layer, so the checks below tell a
        // kept output from a replaced one.
        CImage32 out(5, 7);
        int count = -1;
        EXPECT_EQ(c.ok, LoadMDPImage(out, path, c.index, count)) << c.index;
        EXPECT_EQ(c.count, count) << c.index;
        if (c.ok) {
            EXPECT_EQ(40, out.Width());
            EXPECT_EQ(30, out.Height());
        } else {
            EXPECT_EQ(5, out.Width()) << "the output is left alone";
            EXPECT_EQ(7, out.Height());
        }
    }
    // The 8-bit layer comes as opaque-black ink in 32 bits.
    CImage32 out;
    int count = 0;
    ASSERT_TRUE(LoadMDPImage(out, path, 1, count));
    // An 8-bit value of 255 turns into alpha 0xFF at (2, 2), inside the 5 x 5 square. (20, 20)
    // lies outside it and stays at alpha 0.
    EXPECT_EQ(0xFF000000u, *out.PixelPtr(2, 2) & 0xFF000000u);
    EXPECT_EQ(0u, *out.PixelPtr(20, 20) >> 24);
}

// Each depth is tried twice, by the direct reader and through a brush set that names the file, and
// both must agree on whether it is a texture.
TEST_F(MdpVariants, ATextureIsTheBottomLayerOnlyWhenItIsEightBit) {
    for (bool eightBit : {true, false}) {
        std::unique_ptr<CMangaEngine> doc = TextureDocument(eightBit);
        ASSERT_TRUE(doc);
        const std::wstring name = eightBit ? L"tex8.mdp" : L"tex32.mdp";
        ASSERT_TRUE(Save(*doc, folder + name));

        CImage8 direct(3, 3);
        EXPECT_EQ(eightBit, LoadMDPBottomLayer8(direct, folder + name));

        CBrushInfo brush;
        brush.SetType(kBrushPen);
        // Only the name is stored. The loader finds the file through the folder SetUp gave to
        // SetBrushFolder5.
        brush.GetParam(0).SetTextureFile(name);
        CBrushTipCacheSet caches;
        EXPECT_EQ(eightBit, caches.LoadSetTextureMdp(brush, 0)) << eightBit;
        if (eightBit) {
            EXPECT_EQ(64, direct.Width());
            EXPECT_EQ(32, direct.Height());
            EXPECT_EQ(0, *direct.PixelPtr(0, 5));
            EXPECT_EQ(252, *direct.PixelPtr(63, 31));
            EXPECT_NE(nullptr, brush.GetParam(0).GetTextureImage(false));
            // The ramp holds 32 * 4 = 128 at column 32, so the 8-bit values reach the cache's
            // source image unscaled.
            EXPECT_EQ(128, *caches.textureSources[0].PixelPtr(32, 0));
        } else {
            EXPECT_EQ(3, direct.Width()) << "the output is left alone";
            EXPECT_EQ(nullptr, brush.GetParam(0).GetTextureImage(false));
        }
    }
}

// The lookup goes from the asked language to the fallback prefix and ends at the bottom layer's
// whole name, as "Plain" shows. A prefix with nothing after it counts as not found, so "ja:" alone
// leads on to "Cloud".
TEST_F(MdpVariants, TitlesComeFromLanguagePrefixesInLayerNames) {
    struct TCase {
        std::vector<std::wstring> names;
        const wchar_t* language;
        const wchar_t* expected;
    };
    const TCase cases[] = {
        {{L"en:Cloud", L"ja:Kumo"}, L"ja:", L"Kumo"},
        {{L"en:Cloud", L"ja:Kumo"}, L"de:", L"Cloud"},  // through the fallback
        {{L"Plain", L"Other"}, L"ja:", L"Plain"},
        {{L"old en:First", L"en:Second"}, L"en:", L"Second"},  // the last one holding it wins
        {{L"ja:\u96f2", L"en:Cloud"}, L"ja:", L"\u96f2"},
        {{L"ja:", L"en:Cloud"}, L"ja:", L"Cloud"},  // an empty title is passed over
    };
    for (const TCase& c : cases) {
        std::unique_ptr<CMangaEngine> doc = NamedLayers(c.names);
        ASSERT_TRUE(doc);
        // Every case saves over the same file, so a title kept from the case before would show up
        // as a wrong answer.
        const std::wstring path = folder + L"title.mdp";
        ASSERT_TRUE(Save(*doc, path));
        EXPECT_EQ(std::wstring(c.expected), ReadMDPTitle(path, c.language, L"en:")) << c.names[0];
    }
    // A file that can't be read gives an empty title, not an error.
    EXPECT_EQ(std::wstring(), ReadMDPTitle(folder + L"missing.mdp", L"en:", L"en:"));
}

// The points checked come from TipDocument: (15, 25) is in the 32-bit stroke, (100, 5) in neither,
// and (55, 65) in the 8-bit one.
TEST_F(MdpVariants, ThumbnailAndSummaryDescribeTheWholeDocument) {
    std::unique_ptr<CMangaEngine> doc = TipDocument();
    ASSERT_TRUE(doc);
    doc->SetDpi(350);
    const std::wstring path = folder + L"thumb.mdp";
    ASSERT_TRUE(Save(*doc, path));

    CImage32 picture;
    ASSERT_TRUE(LoadMDPThumbnail(path, picture));
    EXPECT_EQ(200, picture.Width());
    EXPECT_EQ(150, picture.Height());
    EXPECT_EQ(kInk, *picture.PixelPtr(15, 25));
    EXPECT_EQ(0xFFFFFFFFu, *picture.PixelPtr(100, 5));  // over the white paper
    // The 8-bit ink is only 200 of 255, but it lies over the white paper, so the result is still
    // fully opaque.
    EXPECT_EQ(0xFF000000u, *picture.PixelPtr(55, 65) & 0xFF000000u);

    MDPInfo info;
    ASSERT_TRUE(ReadMDPPreviewInfo(path, info));
    EXPECT_EQ(200, info.width);
    EXPECT_EQ(150, info.height);
    EXPECT_EQ(350, info.dpi);
    EXPECT_EQ(3, info.layerCount);
}

TEST_F(MdpVariants, DamagedFilesFailEveryReaderAndLeaveOutputsAlone) {
    std::unique_ptr<CMangaEngine> doc = TipDocument();
    ASSERT_TRUE(doc);
    const std::wstring good = folder + L"good.mdp";
    ASSERT_TRUE(Save(*doc, good));
    const std::vector<uint8_t> bytes = ReadBytes(good);
    // The cuts below take the first 40 and 19 bytes, so the file must be longer than 40 for both
    // to be real cuts within the buffer.
    ASSERT_GT(bytes.size(), 40u);
    const std::wstring bad = folder + L"bad.mdp";
    // Cut inside the XML part, inside the header, empty, and a missing file.
    const std::vector<std::vector<uint8_t>> variants = {
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40),
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 19),
        {},
    };
    // The loop runs one step past the list: rounds 0 to 2 write a damaged file, and round 3 uses
    // the path that was never written.
    for (size_t v = 0; v <= variants.size(); ++v) {
        const std::wstring path = v < variants.size() ? bad : folder + L"missing.mdp";
        if (v < variants.size()) ASSERT_TRUE(WriteBytes(bad, variants[v]));
        CImage32 picture(4, 4);
        // The count stays at -7 because the layer list can't be read. That differs from an index
        // out of range, where the file is sound and the count is filled in.
        int count = -7;
        EXPECT_FALSE(LoadMDPThumbnail(path, picture)) << v;
        EXPECT_FALSE(LoadMDPImage(picture, path, 0, count)) << v;
        EXPECT_EQ(-7, count) << v;
        EXPECT_EQ(4, picture.Width()) << v;
        CBrushTipCache cache;
        EXPECT_FALSE(LoadMDPAsBrushImage(cache, path, kBrushBitmap)) << v;
        CImage8 texture(4, 4);
        EXPECT_FALSE(LoadMDPBottomLayer8(texture, path)) << v;
        EXPECT_EQ(4, texture.Width()) << v;
        // -1 marks an unreadable file, apart from any real number of layers.
        EXPECT_EQ(-1, CountMDPLayers(path)) << v;
        MDPInfo info;
        EXPECT_FALSE(ReadMDPPreviewInfo(path, info)) << v;
        EXPECT_EQ(std::wstring(), ReadMDPTitle(path, L"en:", L"en:")) << v;
    }
}

TEST_F(MdpVariants, ALayerTooLargeForABrushPictureIsRefused) {
    // A layer of 9000 x 16 costs the file a few bytes but would make a tip of 9000 pixels a side.
    std::unique_ptr<CMangaEngine> doc = mdptest::NewDocument(9000, 16);
    ASSERT_TRUE(doc);
    doc->GetLayer(0)->GetImage32().FillRect(0, 0, 9000, 16, kInk);
    const std::wstring path = folder + L"wide.mdp";
    ASSERT_TRUE(Save(*doc, path));
    CImage32 out(2, 2);
    int count = 0;
    EXPECT_FALSE(LoadMDPImage(out, path, 0, count));
    // The count is filled in although the pixels are refused, so a caller can't take a positive
    // count for success and must check the return value.
    EXPECT_EQ(1, count);
    EXPECT_EQ(2, out.Width());
    CBrushTipCache cache;
    // The roller keeps the whole layer, so no crop could bring this tip down to an accepted size.
    EXPECT_FALSE(LoadMDPAsBrushImage(cache, path, kBrushRoller));
}

}  // namespace variants_test
}  // namespace neet
