// Pasting a text style: the selected, visible and unlocked text layers take every field of the
// style and keep their own lines and place, in one "TextStyle" step that undoes them all.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_parts.h"
#include "tests/engine/command/command_fixture.h"

namespace neet {
namespace command_test {

// Pastes one style onto a document that mixes text layers which qualify with ones that do not,
// then reads single fields back. The first test also undoes the paste and looks for the old
// values. The second has only a raster layer, so the command must leave both the history and the
// modified flag alone.
TEST(PasteTextStyleTest, SelectedTextLayersTakeTheStyleAndKeepTheirLines) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* a = d.Append(kLayerText);
    CMangaLayer* b = d.Append(kLayerText);
    CMangaLayer* locked = d.Append(kLayerText);
    CMangaLayer* unselected = d.Append(kLayerText);
    ASSERT_TRUE(a && b && locked && unselected);
    a->GetText().SetLines({L"one"});
    a->GetText().SetOffset(5, 6);
    b->GetText().SetLines({L"two", L"three"});
    locked->GetText().SetLines({L"locked"});
    locked->SetLocked(1);
    unselected->GetText().SetLines({L"alone"});
    // Index 0 is the fixture's 32-bit layer, so 1, 2 and 3 are a, b and locked, while unselected
    // at 4 stays out.
    for (int i : {1, 2, 3}) d.doc.layers.SetSelected(i, true);

    CTextLayerData style;
    style.SetFont(L"IPAGothic", 128);
    style.cs = 30;
    style.bold = true;
    style.edgePixel = 2;
    // The style gets lines and an offset of its own so that a paste copying the whole object would
    // fail the checks on lines and place.
    style.SetLines({L"style lines"});
    style.SetOffset(90, 90);
    d.controller.PasteTextStyle(style);

    for (CMangaLayer* l : {a, b}) {
        EXPECT_EQ(l->GetText().font, L"IPAGothic");
        EXPECT_EQ(l->GetText().cs, 30);
        EXPECT_TRUE(l->GetText().bold);
        EXPECT_EQ(l->GetText().edgePixel, 2);
    }
    EXPECT_EQ(a->GetText().GetLines(), (std::vector<std::wstring>{L"one"}));
    EXPECT_EQ(b->GetText().GetLines(), (std::vector<std::wstring>{L"two", L"three"}));
    EXPECT_EQ(a->GetText().GetOffsetX(), 5);
    EXPECT_EQ(a->GetText().GetOffsetY(), 6);
    // No cs was ever set on these two layers, so 10.0 is the value a new text layer starts with,
    // not the pasted 30.
    EXPECT_EQ(locked->GetText().cs, 10.0);
    EXPECT_EQ(unselected->GetText().cs, 10.0);
    ASSERT_EQ(d.Steps().size(), 1u);
    EXPECT_EQ(d.Steps().back().second, "TextStyle");
    EXPECT_TRUE(d.doc.IsModified());

    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    // Fetched again by index, so the checks do not rely on undo keeping the objects behind a and
    // b.
    CMangaLayer* a2 = d.doc.GetLayer(1);
    CMangaLayer* b2 = d.doc.GetLayer(2);
    EXPECT_EQ(a2->GetText().cs, 10.0);
    EXPECT_FALSE(b2->GetText().bold);
    EXPECT_EQ(b2->GetText().GetLines(), (std::vector<std::wstring>{L"two", L"three"}));
}

TEST(PasteTextStyleTest, WithoutASelectedTextLayerNothingIsRecorded) {
    TCommandDoc d(kLayer32bpp);
    d.controller.PasteTextStyle(CTextLayerData());
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_FALSE(d.doc.IsModified());
}

}  // namespace command_test
}  // namespace neet
