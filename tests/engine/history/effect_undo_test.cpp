// The watercolour edge through history: a deleted layer comes back with all four effect settings
// and its rim, and a property step puts all four back and renders the rim again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_effect.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/undo_apply_util.h"

namespace neet {
namespace effect_undo_test {

// The painted block covers x 40 to 139 and y 30 to 109, so a canvas of this size leaves at least
// 30 pixels around it for a rim of width 7.
constexpr int kW = 200;
constexpr int kH = 160;

// Two layers, with the effect on index 0; the second keeps the document from being left without
// layers once the first is deleted.
struct TEdgeDoc {
    TEdgeDoc() : doc(std::make_unique<CMangaEngine>()), undo(doc.get()) {
        EXPECT_TRUE(doc->Reset(kW, kH));
        for (int i = 0; i < 2; ++i) {
            int32_t index = -1;
            CMangaLayer* l = doc->layers.Append(&index);
            EXPECT_TRUE(l && l->Init(kLayer32bpp, kW, kH, doc.get()));
            l->SetId(i + 1);
        }
        CMangaLayer* l = doc->GetLayer(0);
        l->GetImage32().FillRect(40, 30, 100, 80, 0xFF50A030u);
        CMangaLayerEffect& e = l->GetEffect();
        // These four values are the ones ExpectSettings looks for, so the two must change
        // together.
        e.SetType(2);
        e.SetEdgeWidth(7);
        e.SetEdgeAlpha(99);
        e.SetIgnore(true);
        l->RefreshAll(false);
        doc->SetActiveLayer(0);
    }
    int Undo() { return undo.Undo(doc.get(), &view, &code); }
    // Reads mip level 0, the shown pixels, and not the layer's own image, so that a missing rim
    // makes the comparison fail.
    std::vector<uint32_t> Shown(int index) const {
        std::vector<uint32_t> out;
        const CImageTile32* image = doc->GetLayer(index)->GetMipLevel32(0);
        out.reserve(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(image->GetPixel(x, y));
        return out;
    }

    // Members are built in this order: undo and view take doc.get(), and view also takes the
    // address of sink.
    std::unique_ptr<CMangaEngine> doc;
    CMangaUndo undo;
    undo_test::TRecordingSink sink;
    CMangaDocumentView view{doc.get(), &sink};
    int code = 0;
};

void ExpectSettings(const CMangaLayerEffect& e) {
    EXPECT_EQ(e.GetType(), 2);
    EXPECT_EQ(e.GetEdgeWidth(), 7);
    EXPECT_EQ(e.GetEdgeAlpha(), 99);
    EXPECT_TRUE(e.GetIgnore());
}

TEST(EffectUndo, DeletedLayerComesBackWithItsSettingsAndRim) {
    TEdgeDoc d;
    const std::vector<uint32_t> shown = d.Shown(0);
    ASSERT_TRUE(d.undo.PushLayerDelete(d.doc->GetLayer(0), 0, "Layer (Delete)"));
    ASSERT_TRUE(d.doc->DeleteLayer(0));
    d.Undo();
    // Fetched anew, because the delete and the undo leave no earlier pointer to rely on.
    CMangaLayer* back = d.doc->GetLayer(0);
    ASSERT_NE(back, nullptr);
    ExpectSettings(back->GetEffect());
    EXPECT_TRUE(back->ShowsEffect());
    EXPECT_EQ(d.Shown(0), shown);
}

TEST(EffectUndo, PropertyStepRestoresAllFourSettingsAndTheRim) {
    TEdgeDoc d;
    CMangaLayer* l = d.doc->GetLayer(0);
    const std::vector<uint32_t> shown = d.Shown(0);
    // The old settings are recorded before the four setters run.
    ASSERT_TRUE(d.undo.PushLayerProp(0, l->GetProp(), UndoEffectSettingsOf(l->GetEffect()),
                                     "Layer Property"));
    l->GetEffect().SetType(1);
    l->GetEffect().SetEdgeWidth(2);
    l->GetEffect().SetEdgeAlpha(255);
    l->GetEffect().SetIgnore(false);
    l->OnUpdate();
    // Proves that the new settings change the picture; without this the last comparison could pass
    // with nothing restored.
    ASSERT_NE(d.Shown(0), shown);
    d.Undo();
    l = d.doc->GetLayer(0);
    ExpectSettings(l->GetEffect());
    EXPECT_EQ(d.Shown(0), shown);
}

}  // namespace effect_undo_test
}  // namespace neet
