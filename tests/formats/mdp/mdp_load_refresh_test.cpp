// The derived images of opened layers: levels, halftone preview and thumbnails are rebuilt after
// the last layer element, several layers at a time, and hold what a refresh of the loaded pixels
// makes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_load_refresh_test {

// Holds the global threading settings for one scope. The destructor puts back what the constructor
// found, so an ASSERT that returns early from a test leaves later tests with the settings they
// expect.
class CThreads {
public:
    // The old values are read in the initialiser list, before the body changes either setting;
    // read after the two setters, they would save the new values instead.
    CThreads(bool on, int count)
        : multi(IsMultiThreaded()), configured(GetConfiguredThreadCount()) {
        SetMultiThreaded(on);
        SetThreadCount(count);
    }
    ~CThreads() {
        SetMultiThreaded(multi);
        SetThreadCount(configured);
    }

private:
    bool multi;
    int configured;
};

// Null equals only null. The sizes are compared before the pixels because the loops run over a's
// bounds and read b at the same positions.
template <class T>
bool SameTiled(const CImageTile<T, 128>* a, const CImageTile<T, 128>* b) {
    if (!a || !b) return a == b;
    if (a->width != b->width || a->height != b->height) return false;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            if (a->GetPixel(x, y) != b->GetPixel(x, y)) return false;
    return true;
}

// Deep copies are needed because the caller refreshes the layer afterwards, which rebuilds the
// same chain; kept pointers would compare the new levels with themselves.
template <class B, class L>
std::vector<std::unique_ptr<CImageTile<L, 128>>> CopyLevels(const CImageTileMip<B, L>& chain) {
    std::vector<std::unique_ptr<CImageTile<L, 128>>> out;
    for (const auto* level : chain.levels) {
        out.emplace_back();
        // A missing level keeps its null slot, so index i here still means chain.levels[i] in
        // CompareLevels.
        if (!level) continue;
        out.back().reset(new CImageTile<L, 128>(level->width, level->height));
        EXPECT_TRUE(out.back()->CopyFrom(*level));
    }
    return out;
}

// Empty when the chain holds the copied levels; otherwise the first level that differs.
template <class B, class L>
std::string CompareLevels(const std::vector<std::unique_ptr<CImageTile<L, 128>>>& kept,
                          const CImageTileMip<B, L>& chain) {
    // kept must have at least kMipLevelCount entries, which CopyLevels provides by adding one for
    // each entry of the chain. The text counts from one: a difference at index 0 reads "level 1".
    for (int i = 0; i < kMipLevelCount; ++i)
        if (!SameTiled<L>(kept[size_t(i)].get(), chain.levels[i]))
            return "level " + std::to_string(i + 1);
    return std::string();
}

// A plain image's size and pixel bytes.
template <class I>
std::vector<uint8_t> PlainBytes(I& image) {
    // The size goes in front of the pixels, so a 2 x 8 and a 4 x 4 image with equal bytes still
    // compare as different.
    std::vector<uint8_t> out(8);
    std::memcpy(out.data(), &image.width, 4);
    std::memcpy(out.data() + 4, &image.height, 4);
    // Rows are fetched one by one and cut to width times pixel size, so padding after a row cannot
    // cause a false difference.
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(image.RowPtr(y));
        out.insert(out.end(), row, row + size_t(image.width) * sizeof(*image.RowPtr(y)));
    }
    return out;
}

// Strokes of varied alpha, so every level holds a reduction of its own.
template <class Tiled, class Value>
void PaintNoise(Tiled& image, uint32_t seed, Value (*pixel)(uint32_t)) {
    // The fixed seed repeats the same sequence of draws on each run. The order in which the
    // FillRect arguments below take their draws is up to the compiler, so no expected pixel value
    // may be written down from this picture.
    std::mt19937 rng(seed);
    for (int s = 0; s < 40; ++s) {
        const int x = int(rng() % uint32_t(image.width)), y = int(rng() % uint32_t(image.height));
        // The corner lies inside the image but the rectangle may run over the right or lower edge,
        // so this leans on FillRect clipping it.
        image.FillRect(x, y, 1 + int(rng() % 90), 1 + int(rng() % 70), pixel(rng()));
    }
}

// Sets the lowest bit of the top byte so that byte is never zero: 0x00123456 becomes 0x01123456.
uint32_t Pixel32(uint32_t v) {
    return v | 0x01000000u;
}
// Repeats v in both halves and sets bit 48, which keeps the top 16 bits from being zero: 5 becomes
// 0x0001000500000005.
uint64_t Pixel64(uint32_t v) {
    return (uint64_t(v) << 32 | v) | 0x0001000000000000ull;
}
// Keeps the low byte and makes it odd, hence nonzero: 0x1234 gives 0x35.
uint8_t Pixel8(uint32_t v) {
    return uint8_t(v | 1);
}

// Saves one document and opens it once threaded and once serial. For each layer the derived images
// are copied, the layer is refreshed, and the copies are compared with the result, so the refresh
// itself serves as the expected value.
TEST(MdpLoadRefresh, OpenedLayersHoldTheDerivedImagesOfARefresh) {
    struct TCase {
        const char* what;
        bool threaded;
    };
    const TCase cases[] = {{"threaded", true}, {"serial", false}};
    mdptest::CTempDir dir;
    // Neither side is a multiple of the 128-pixel tile: 530 is 4 * 128 + 18 and 390 is 3 * 128 +
    // 6, so partly covered edge tiles are tested too.
    auto doc = mdptest::NewDocument(530, 390);
    PaintNoise(doc->GetLayer(0)->GetImage32(), 1, &Pixel32);
    for (int i = 0; i < 3; ++i)
        PaintNoise(doc->AddLayer(nullptr, false, false)->GetImage32(), 10 + uint32_t(i), &Pixel32);
    CMangaLayer* eight = doc->Add8bppLayer(0, nullptr, false, false);
    ASSERT_TRUE(eight);
    eight->SetHalftone(1, 40, true);
    PaintNoise(eight->GetImage8(), 2, &Pixel8);
    CMangaLayer* effect = doc->Add64bppLayer(nullptr, false, false);
    ASSERT_TRUE(effect);
    effect->GetEffect().type = 1;
    PaintNoise(effect->GetImage64(), 3, &Pixel64);
    const std::wstring path = dir.File(L"refresh.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, path, save));

    for (const TCase& c : cases) {
        // Declared before loaded, so the engine is destroyed while the case's settings still hold,
        // and the old ones return before the next case.
        CThreads threads(c.threaded, 16);
        CMangaEngine loaded;
        MDPLoadOptions options;
        ASSERT_TRUE(mdptest::LoadForOpening(loaded, path, options)) << c.what;
        // Six layers: the first one, three more of 32 bpp, one of 8 bpp and one of 64 bpp.
        ASSERT_EQ(6, loaded.GetLayers()->GetCount()) << c.what;
        EXPECT_TRUE(options.failedLayers.empty()) << c.what;
        for (int i = 0; i < loaded.GetLayers()->GetCount(); ++i) {
            CMangaLayer* layer = loaded.GetLayer(i);
            const int32_t kind = layer->GetKind();
            const std::string name = std::string(c.what) + " layer " + std::to_string(i);
            // The copies from here to the thumbnails must be taken before RefreshAll. They are
            // made for every kind of layer, but only those that belong to the layer's kind are
            // compared below.
            auto levels32 = CopyLevels(layer->GetMip32());
            auto levels64 = CopyLevels(layer->GetMip64());
            auto levels8 = CopyLevels(layer->GetMip8());
            CImageTile<CImage1, 128> halftone(layer->GetImage1().width, layer->GetImage1().height);
            ASSERT_TRUE(halftone.CopyFrom(layer->GetImage1()));
            const std::vector<uint8_t> thumb64 = PlainBytes(layer->GetThumb64());
            const std::vector<uint8_t> thumb32 = PlainBytes(layer->GetThumb32());
            // The loaded layer refreshed whole again: nothing may change.
            layer->RefreshAll(kind == kLayer64bpp);
            if (kind == kLayer32bpp) {
                EXPECT_EQ("", CompareLevels(levels32, layer->GetMip32())) << name;
            }
            if (kind == kLayer64bpp) {
                EXPECT_EQ("", CompareLevels(levels64, layer->GetMip64())) << name;
                // Without this, two empty thumbnails would compare equal and the checks below
                // would prove nothing.
                EXPECT_GT(layer->GetThumb64().width, 0) << name;
                EXPECT_EQ(thumb64, PlainBytes(layer->GetThumb64())) << name;
                EXPECT_EQ(thumb32, PlainBytes(layer->GetThumb32())) << name;
            }
            if (kind == kLayer8bpp) {
                EXPECT_EQ("", CompareLevels(levels8, layer->GetMip8())) << name;
                EXPECT_TRUE(SameTiled<CImage1>(&halftone, &layer->GetImage1())) << name;
            }
        }
        // A level read after opening is the reduction of the opened pixels, not an empty one.
        const CImageTile<CImage32, 128>* level = loaded.GetLayer(0)->GetMipLevel32(1);
        ASSERT_TRUE(level) << c.what;
        EXPECT_NE(0u, level->GetTileBounds().w) << c.what;
    }
}

}  // namespace mdp_load_refresh_test
}  // namespace neet
