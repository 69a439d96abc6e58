// The magic wand as a user reaches it: chosen from the Tool menu, clicked on the canvas of the
// real window; the selection takes the clicked region and nothing past its edge, as one step
// that Undo takes back.
#include <QAction>
#include <QMenu>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace wand_window_test {

class WandWindowTest : public DocumentWindowTest {
protected:
    void TearDown() override {
        window->setBrushTool();
        DocumentWindowTest::TearDown();
    }
    // How many pixels of the rectangle the selection holds, and how many it leaves out.
    static void Count(const neet::CImageTile8& mask, int x0, int y0, int x1, int y1, int& in,
                      int& out) {
        in = out = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) (mask.GetPixel(x, y) != 0 ? in : out) += 1;
    }
};

TEST_F(WandWindowTest, AClickFromTheToolMenuSelectsTheClickedRegionOnly) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    neet::CMangaLayer* layer = e->layers.GetCurrentItem();
    ASSERT_TRUE(layer && layer->Is32bpp());
    // A red block in the upper left corner of an otherwise blue layer.
    ASSERT_TRUE(layer->GetImage32().FillRect(0, 0, 64, 48, 0xFF0000FFu));
    ASSERT_TRUE(layer->GetImage32().FillRect(0, 0, 24, 16, 0xFFFF0000u));
    canvas->onUpdate();
    Settle();

    MainWindowForm& f = *window->form();
    ASSERT_TRUE(ClickMenuEntry(f.menu_Tool, f.action_ToolWand));
    ASSERT_TRUE(f.action_ToolWand->isChecked());
    ASSERT_FALSE(e->GetSelection(e->currentSelection)->IsSelected());
    const size_t stepsBefore = HistorySteps(canvas).size();

    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(8, 6));
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(8, 6));
    ASSERT_TRUE(Drain(canvas));
    Settle();

    const neet::CMangaSelection* selection = e->GetSelection(e->currentSelection);
    ASSERT_TRUE(selection->IsSelected());
    int in = 0, out = 0;
    Count(selection->mask, 0, 0, 24, 16, in, out);
    EXPECT_EQ(in, 24 * 16);
    EXPECT_EQ(out, 0);
    // Right of the block and below it: the blue stays out.
    Count(selection->mask, 25, 0, 64, 48, in, out);
    EXPECT_EQ(in, 0);
    Count(selection->mask, 0, 17, 24, 48, in, out);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(HistorySteps(canvas).size(), stepsBefore + 1);
    // The selection commands that need a selection are on now.
    window->updateMenuStates();
    EXPECT_TRUE(f.action_SelectDeselect->isEnabled());

    ASSERT_TRUE(ClickMenuEntry(f.menu_Edit, f.action_EditUndo));
    EXPECT_FALSE(e->GetSelection(e->currentSelection)->IsSelected());
}

}  // namespace wand_window_test
}  // namespace documents_test
