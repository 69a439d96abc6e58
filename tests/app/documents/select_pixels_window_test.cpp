// Select > from opacity and from brightness through the real window: each is one "Select Pixels"
// step whose selection follows the painted layer (its mask while the mask is edited), Undo takes
// it back to the byte, and both refuse without a document.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <cstdint>
#include <string>

#include "app/form/main_window_form.h"
#include "base/numeric/pixel_value.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

class SelectPixelsWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
};

// The selection value the layer's 32-bit pixel gives: its alpha, darkened by luma with truncation
// in brightness mode.
int Expected(uint32_t pixel, bool brightness) {
    const int alpha = int(pixel >> 24);
    return brightness ? alpha * (255 - neet::GetLuminance32(pixel)) / 255 : alpha;
}

TEST_F(SelectPixelsWindowTest, OpacityAndBrightnessEntriesAreOneStepEachUndoneToTheByte) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 20);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_NE(e, nullptr);
    neet::CMangaLayer* layer = e->layers.GetCurrentItem();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->Is32bpp());
    MainWindowForm& form = *window->form();
    window->updateMenuStates();
    ASSERT_TRUE(form.action_SelectFromOpacity->isEnabled());
    ASSERT_TRUE(form.action_SelectFromBrightness->isEnabled());

    for (const bool brightness : {false, true}) {
        SCOPED_TRACE(brightness ? "brightness" : "opacity");
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        Trigger(brightness ? form.action_SelectFromBrightness : form.action_SelectFromOpacity);
        ASSERT_TRUE(Drain(canvas));
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), "Select Pixels");

        const neet::CImageTile8& mask = e->GetSelection(e->currentSelection)->mask;
        int wrong = 0, painted = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const uint32_t p = layer->GetImage32().GetPixel(x, y);
                painted += p >> 24 != 0;
                wrong += mask.GetPixel(x, y) != Expected(p, brightness);
            }
        EXPECT_GT(painted, 0);
        EXPECT_EQ(wrong, 0);

        Trigger(form.action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
    }

    // While the mask is edited, the entries read the mask instead of the pixels.
    neet::CMangaLayerMask* layerMask = layer->AddMask();
    ASSERT_NE(layerMask, nullptr);
    ASSERT_TRUE(layer->IsMaskActive());
    layerMask->image.SetPixel(5, 5, 0x80FF);
    Trigger(form.action_SelectFromOpacity);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(NewestStepLabel(canvas), "Select Pixels");
    const neet::CImageTile8& mask = e->GetSelection(e->currentSelection)->mask;
    EXPECT_EQ(mask.GetPixel(5, 5), 0x80);
    EXPECT_EQ(mask.GetPixel(40, 30), 0);  // on the stroke, outside the mask's pixel
}

TEST_F(SelectPixelsWindowTest, EntriesDoNothingWithoutADocument) {
    window->onSelectFromLayerOpacity();
    window->onSelectFromLayerBrightness();
    Settle();
    window->updateMenuStates();
    EXPECT_FALSE(window->form()->action_SelectFromOpacity->isEnabled());
    EXPECT_FALSE(window->form()->action_SelectFromBrightness->isEnabled());
}

}  // namespace
}  // namespace documents_test
