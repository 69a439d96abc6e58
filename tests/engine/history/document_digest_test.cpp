// The digest the history tests compare documents by: every change the history must bring back
// shows in it, under the key that names it, and only the documented equivalences pass.
#include "tests/engine/history/document_digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace document_digest_test {

constexpr int kWidth = 200;   // the second tile column is 72 pixels wide
constexpr int kHeight = 150;  // the second tile row is 22 pixels high

// A 32-bit layer with a masked 8-bit layer above it, some pixels in each, a selection, a guide.
// The window's live ruler the digests take with the document.
CMangaSnapState& Ruler() {
    static CMangaSnapState ruler;
    return ruler;
}

std::unique_ptr<CMangaEngine> SmallDocument() {
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->Reset(kWidth, kHeight)) return nullptr;
    int index = -1;
    CMangaLayer* l32 = doc->AddLayer(&index, true, false);
    CMangaLayer* l8 = l32 ? doc->Add8bppLayer(0, &index, true, false) : nullptr;
    if (!l8 || !l8->AddMask(0)) return nullptr;
    l32->GetImage32().FillRect(10, 10, 150, 100, 0xFF336699u);
    l32->GetImage32().SetPixel(20, 20, 0xFF000001u);
    l8->GetImage8().FillRect(0, 0, 60, 60, 200);
    l8->GetMask()->image.FillRect(5, 5, 20, 20, 1234);
    doc->GetSelection(0)->mask.FillRect(0, 0, 30, 30, 255);
    doc->GetSelection(0)->selectionState = CMangaSelection::kStateRect;
    CMangaGuide guide;
    guide.position = 50;
    doc->guides.push_back(guide);
    // Values whose kept digits lie far from a rounding boundary.
    Ruler() = CMangaSnapState();
    Ruler().angle = 0.25;
    doc->SetActiveLayer(1);
    return doc;
}

struct TChange {
    const char* what;
    // A key the difference must name.
    const char* key;
    std::function<void(CMangaEngine&)> apply;
};

TEST(DocumentDigest, EveryChangeShowsUnderItsKey) {
    const std::vector<TChange> changes = {
        {"a pixel in an allocated tile", "image32 tile 0,0",
         [](CMangaEngine& d) { d.GetLayer(0)->GetImage32().SetPixel(11, 11, 0xFF336698u); }},
        {"the last pixel of the image", "image32 tile 1,1",
         [](CMangaEngine& d) {
             d.GetLayer(0)->GetImage32().SetPixel(kWidth - 1, kHeight - 1, 0xFF000001u);
         }},
        {"the fill of an unallocated tile", "image8 tile 1,1",
         [](CMangaEngine& d) { d.GetLayer(1)->GetImage8().SetTileValue(1, 1, 7); }},
        {"the image size", "image32:",
         [](CMangaEngine& d) { d.GetLayer(0)->GetImage32().Resize(kWidth + 1, kHeight); }},
        {"the layer offset", "props", [](CMangaEngine& d) { d.GetLayer(0)->SetOffset(-128, 0); }},
        {"the layer name", "props", [](CMangaEngine& d) { d.GetLayer(0)->SetName(L"B"); }},
        {"the parent id", "props", [](CMangaEngine& d) { d.GetLayer(0)->SetParentId(2); }},
        {"the opacity", "props", [](CMangaEngine& d) { d.GetLayer(1)->SetAlpha(254); }},
        {"the edit target", "props", [](CMangaEngine& d) { d.GetLayer(1)->SetEditTarget(1); }},
        {"the mask offset",
         "mask:", [](CMangaEngine& d) { d.GetLayer(1)->GetMask()->SetOffset(0, 128); }},
        {"the mask enabled flag",
         "mask:", [](CMangaEngine& d) { d.GetLayer(1)->GetMask()->SetEnabled(false); }},
        {"a mask pixel", "mask image tile 0,0",
         [](CMangaEngine& d) { d.GetLayer(1)->GetMask()->image.SetPixel(6, 6, 1235); }},
        {"the mask removed", "mask:", [](CMangaEngine& d) { d.GetLayer(1)->RemoveMask(); }},
        {"the layer order", "order", [](CMangaEngine& d) { d.GetLayers()->Move(0, 1); }},
        {"the current layer", "panel", [](CMangaEngine& d) { d.GetLayers()->SetCurrent(0); }},
        {"a selected flag", "panel", [](CMangaEngine& d) { d.GetLayers()->SetSelected(0, true); }},
        {"a selection pixel", "selection mask tile 1,0",
         [](CMangaEngine& d) { d.GetSelection(0)->mask.SetPixel(130, 3, 1); }},
        {"the selection state", "selection:",
         [](CMangaEngine& d) { d.GetSelection(0)->selectionState = CMangaSelection::kStateAll; }},
        {"a guide", "guides", [](CMangaEngine& d) { d.guides[0].position = 50.000001; }},
        {"the live ruler", "live ruler", [](CMangaEngine& d) { Ruler().centreX += 1; }},
        {"a ruler point", "live ruler points",
         [](CMangaEngine& d) { Ruler().points.push_back(TPoint2(1, 2)); }},
        {"the resolution", "canvas", [](CMangaEngine& d) { d.SetDpi(300); }},
        {"the background", "canvas", [](CMangaEngine& d) { d.bgColor = 0xFFFFFFFEu; }},
        {"the transparent background", "canvas", [](CMangaEngine& d) { d.checkerBG = false; }},
        {"the compositing depth", "canvas", [](CMangaEngine& d) { d.SetHighDepth(1); }},
    };
    for (const TChange& c : changes) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CMangaEngine> doc = SmallDocument();
        ASSERT_TRUE(doc);
        const TDocumentDigest before = DigestDocument(*doc, &Ruler());
        c.apply(*doc);
        const TDocumentDigest after = DigestDocument(*doc, &Ruler());
        EXPECT_NE(before, after);
        EXPECT_NE(before.hash, after.hash);
        const std::string text = DescribeDigestDifference(before, after);
        EXPECT_NE(text.find(c.key), std::string::npos) << text;
        EXPECT_FALSE(SameDocumentState(before, after));
    }
}

// What the history may change without changing the document: how a tile is stored, colours
// nothing shows, the padding past the image's edge, floating-point dust on drawing aids, and a
// folder's remembered active child.
TEST(DocumentDigest, EquivalentStoragesReadAlike) {
    const std::vector<TChange> changes = {
        {"a uniform tile allocated", "",
         [](CMangaEngine& d) {
             CImageTile32& image = d.GetLayer(0)->GetImage32();
             image.GetTile(1, 1);
             ASSERT_TRUE(image.IsTileAllocated(1, 1));
         }},
        {"a transparent pixel's colour", "",
         [](CMangaEngine& d) { d.GetLayer(0)->GetImage32().SetPixel(190, 140, 0x00FFFFFFu); }},
        {"the padding past the right edge", "",
         [](CMangaEngine& d) {
             CImageTile32& image = d.GetLayer(0)->GetImage32();
             CImage32* tile = image.GetTile(1, 0);
             ASSERT_TRUE(tile);
             // Column 72 of the second tile is the first past the image's width.
             reinterpret_cast<uint32_t*>(tile->pixels)[5 * 128 + (kWidth - 128)] = 0xFFFFFFFFu;
         }},
        {"a ruler angle within a billionth", "", [](CMangaEngine& d) { Ruler().angle += 4e-10; }},
        {"a guide within a millionth", "", [](CMangaEngine& d) { d.guides[0].position += 4e-7; }},
        {"a folder's remembered child", "",
         [](CMangaEngine& d) { d.GetLayer(1)->SetActiveChildId(42); }},
    };
    for (const TChange& c : changes) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CMangaEngine> doc = SmallDocument();
        ASSERT_TRUE(doc);
        const TDocumentDigest before = DigestDocument(*doc, &Ruler());
        c.apply(*doc);
        const TDocumentDigest after = DigestDocument(*doc, &Ruler());
        EXPECT_EQ(before, after) << DescribeDigestDifference(before, after);
        EXPECT_EQ(DescribeDigestDifference(before, after), "");
    }
}

// The rounding of drawing aids: one unit of the last kept digit shows.
TEST(DocumentDigest, DrawingAidsShowAChangeOfOneKeptUnit) {
    std::unique_ptr<CMangaEngine> doc = SmallDocument();
    ASSERT_TRUE(doc);
    Ruler().angle = 0.1;
    doc->guides[0].position = 12.25;
    const TDocumentDigest before = DigestDocument(*doc, &Ruler());
    Ruler().angle = 0.1 + 1e-9;
    EXPECT_NE(DigestDocument(*doc, &Ruler()), before);
    Ruler().angle = 0.1;
    doc->guides[0].position = 12.25 + 1e-6;
    EXPECT_NE(DigestDocument(*doc, &Ruler()), before);
    doc->guides[0].position = 12.25;
    EXPECT_EQ(DigestDocument(*doc, &Ruler()), before);
}

TEST(DocumentDigest, DifferenceListsBothSidesAndStopsAtTheLimit) {
    std::unique_ptr<CMangaEngine> doc = SmallDocument();
    ASSERT_TRUE(doc);
    const TDocumentDigest before = DigestDocument(*doc, &Ruler());
    doc->SetDpi(300);
    const TDocumentDigest after = DigestDocument(*doc, &Ruler());
    const std::string text = DescribeDigestDifference(before, after);
    EXPECT_NE(text.find("- canvas: 200x150 dpi 600"), std::string::npos) << text;
    EXPECT_NE(text.find("+ canvas: 200x150 dpi 300"), std::string::npos) << text;

    // Three differing keys shown two at a time: two shown, one left.
    doc->GetLayer(0)->SetAlpha(1);
    doc->GetLayer(1)->SetAlpha(2);
    const std::string limited = DescribeDigestDifference(before, DigestDocument(*doc, &Ruler()), 2);
    EXPECT_NE(limited.find("... and 1 more"), std::string::npos) << limited;
    EXPECT_EQ(DescribeDigestDifference(before, DigestDocument(*doc, &Ruler()), 3).find("more"),
              std::string::npos);
}

}  // namespace document_digest_test
}  // namespace neet
