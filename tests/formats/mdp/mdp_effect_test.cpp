// The watercolour edge through MDP files: the four settings and the rendered rim come back after
// a save and a load, and hostile effect attributes load as clamped values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace {

// Flattens an image row by row, so pixel (x, y) lands at index y * width + x. Widening to uint64_t
// lets the 32-bit and 64-bit images share one comparable vector type. Width and height are not
// recorded, so only the pixel sequence is compared.
template <class Img>
std::vector<uint64_t> AllPixels(const Img& image) {
    std::vector<uint64_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

TEST(MdpEffect, SettingsAndRimSurviveSaveAndLoad) {
    mdptest::CTempDir dir;
    auto doc = mdptest::NewDocument(300, 220);
    CMangaLayer* flat = doc->GetLayer(0);
    flat->GetImage32().FillRect(40, 30, 150, 100, 0xFF3070B0u);
    CMangaLayerEffect& e = flat->GetEffect();
    e.SetType(2);
    // Width 5 and alpha 128 differ from the 3 and 255 that the other test expects when these
    // attributes are absent, so a setting lost in the file cannot pass unnoticed.
    e.SetEdgeWidth(5);
    e.SetEdgeAlpha(128);
    e.SetIgnore(true);
    // Refresh after the fill and the settings, since the mip level compared at the end has to
    // reflect both.
    flat->RefreshAll(false);
    CMangaLayer* deep = doc->Add64bppLayer(nullptr, false, false);
    ASSERT_TRUE(deep);
    deep->GetImage64().FillRect(100, 90, 120, 100, 0xFFFF800040002000ull);
    deep->GetEffect().SetType(1);
    // Edge alpha and the ignore flag stay untouched here, so the 255 and false expected after
    // loading cover default values.
    deep->GetEffect().SetEdgeWidth(8);
    deep->RefreshAll(false);
    // Without a visible effect before the save, the later pixel comparisons could match with no
    // rim on either side.
    ASSERT_TRUE(flat->ShowsEffect() && deep->ShowsEffect());

    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*doc, dir.File(L"effect.mdp"), loaded, options));
    ASSERT_EQ(loaded.GetLayers()->GetCount(), 2);
    const CMangaLayer* a = loaded.GetLayer(0);
    const CMangaLayer* b = loaded.GetLayer(1);
    EXPECT_EQ(a->GetEffect().GetType(), 2);
    EXPECT_EQ(a->GetEffect().GetEdgeWidth(), 5);
    EXPECT_EQ(a->GetEffect().GetEdgeAlpha(), 128);
    EXPECT_TRUE(a->GetEffect().GetIgnore());
    EXPECT_EQ(b->GetEffect().GetType(), 1);
    EXPECT_EQ(b->GetEffect().GetEdgeWidth(), 8);
    EXPECT_EQ(b->GetEffect().GetEdgeAlpha(), 255);
    EXPECT_FALSE(b->GetEffect().GetIgnore());
    // Loading renders the rim: the layers show the same output as before the save.
    ASSERT_TRUE(a->ShowsEffect());
    ASSERT_TRUE(b->ShowsEffect());
    EXPECT_EQ(AllPixels(*a->GetMipLevel32(0)), AllPixels(*flat->GetMipLevel32(0)));
    EXPECT_EQ(AllPixels(*b->GetMipLevel64(0)), AllPixels(*deep->GetMipLevel64(0)));
    // Guards the equality checks above: the output must differ from the layer's own pixels, which
    // proves that the effect changed something.
    EXPECT_NE(AllPixels(*a->GetMipLevel32(0)), AllPixels(a->GetImage32()));
}

TEST(MdpEffect, HostileAttributesLoadClamped) {
    // Numbers that fit an int are clamped, width to 1..10 and alpha to 0..255: 2147483647 gives 10
    // and 255. Text that is no int, such as 99999999999999 or "nan", leaves the default 3 or 255.
    // An unknown or empty effect name gives type 0, and its edge attributes are not applied.
    const struct {
        std::string attributes;
        int type, width, alpha;
    } cases[] = {
        {"effect=\"wcEdge\" wcEdgeAlpha=\"256\"", 1, 3, 255},
        {"effect=\"wcEdge\" wcEdgeAlpha=\"-1\"", 1, 3, 0},
        {"effect=\"wcEdge2\" wcEdgePx=\"2147483647\" wcEdgeAlpha=\"2147483647\"", 2, 10, 255},
        {"effect=\"wcEdge2\" wcEdgePx=\"-2147483648\" wcEdgeAlpha=\"-2147483648\"", 2, 1, 0},
        {"effect=\"wcEdge\" wcEdgePx=\"99999999999999\"", 1, 3, 255},
        {"effect=\"wcEdge\" wcEdgeAlpha=\"nan\"", 1, 3, 255},
        {"effect=\"wcEdge3\" wcEdgePx=\"5\" wcEdgeAlpha=\"5\"", 0, 3, 255},
        {"effect=\"\" wcEdgeAlpha=\"5\"", 0, 3, 255},
    };
    for (const auto& c : cases) {
        mdptest::CTempDir dir;
        const std::wstring path = dir.File(L"hostile.mdp");
        const std::string layer =
            "<Layer name=\"a\" width=\"64\" height=\"64\" type=\"32bpp\" " + c.attributes + "/>";
        ASSERT_TRUE(mdptest::WriteMdp(path, mdptest::DocumentXml(64, 64, layer), std::string()));
        CMangaEngine doc;
        MDPLoadOptions options = MDPLoadOptions::ForOpening();
        // Bad attributes must not make the load fail. A failed ASSERT ends the whole test,
        // skipping later rows, while the EXPECT checks below let them run; the streamed attributes
        // identify the row.
        ASSERT_TRUE(LoadMDP(doc, path, options, nullptr)) << c.attributes;
        ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
        const CMangaLayerEffect& e = doc.GetLayer(0)->GetEffect();
        EXPECT_EQ(e.GetType(), c.type) << c.attributes;
        EXPECT_EQ(e.GetEdgeWidth(), c.width) << c.attributes;
        EXPECT_EQ(e.GetEdgeAlpha(), c.alpha) << c.attributes;
    }
}

}  // namespace
}  // namespace neet
