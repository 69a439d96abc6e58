// The previews that redraw through the canvas's refresh path, from the Filter menu on the real
// window: with the preview-redraw switch on, HCL, HLS and Brightness/Contrast keep the view's
// tiles and render them again a budget at a time, the canvas tick finishing the rest, while HSV
// and Posterization rebuild at once; with the switch off every preview rebuilds. Either way the
// finished picture equals a rebuild from nothing.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QSlider>
#include <QSpinBox>
#include <QTimerEvent>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_a.h"
#include "app/window/filter_dialogs_c.h"
#include "base/system/clock.h"
#include "base/system/profiler.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/filter/dialog_filter_colour.h"
#include "ui/dialogs/filter/dialog_filter_small.h"

namespace documents_test {
namespace {

// The view counts every tile it renders in this profiler slot.
constexpr int kRenderedTiles = 6;

// Time passes only as tiles render: `gRefreshStep` milliseconds each, past the redraw budget
// when set, so that each budgeted redraw renders exactly one tile.
int64_t gRefreshNow = 0;
int64_t gRefreshStep = 0;
int64_t RefreshClock() {
    return gRefreshNow + gRefreshStep * int64_t(neet::GetProfiler().GetTicks(kRenderedTiles));
}

// Six tiles at zoom 1: few enough for the view's serial path, which honours the budget.
constexpr int kWidth = 384;
constexpr int kHeight = 256;

struct TRefreshCase {
    const char* name;
    QAction* MainWindowForm::*action;
    // Makes the change that previews after the dialog's pause.
    std::function<void(QWidget*)> change;
    bool refreshes;  // redraws through the refresh path when the switch is on
};

std::vector<TRefreshCase> RefreshCases() {
    using F = MainWindowForm;
    const auto hue = [](int space) {
        return [space](QWidget* m) {
            auto* d = dynamic_cast<DialogFilterHue*>(m);
            ASSERT_NE(d, nullptr);
            d->spaceCombo()->setCurrentIndex(space);
            d->hueSlider()->setValue(-120);
        };
    };
    return {
        {"HCL", &F::action_FilterHue, hue(0), true},
        {"HLS", &F::action_FilterHue, hue(1), true},
        {"HSV", &F::action_FilterHue, hue(2), false},
        {"brightness", &F::action_FilterBright,
         [](QWidget* m) {
             auto* d = dynamic_cast<DialogFilterBright*>(m);
             ASSERT_NE(d, nullptr);
             d->brightSlider()->setValue(40);
         },
         true},
        {"posterization", &F::action_FilterPoster,
         [](QWidget* m) {
             auto* d = dynamic_cast<DialogFilterPoster*>(m);
             ASSERT_NE(d, nullptr);
             d->spin()->setValue(2);
         },
         false},
    };
}

class PreviewRefreshTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        gRefreshNow = 100000;
        gRefreshStep = 0;
        profiled = neet::GetProfiler().IsEnabled();
        neet::GetProfiler().SetEnabled(true);
        neet::SetTimeSource(&RefreshClock);
        ForgetFilterDialogsA();
        ForgetFilterDialogsC();
    }
    void TearDown() override {
        Settings().previewRedraw = false;
        neet::SetTimeSource(nullptr);
        neet::GetProfiler().SetEnabled(profiled);
        ForgetFilterDialogsA();
        ForgetFilterDialogsC();
        DocumentWindowTest::TearDown();
    }

    bool profiled = false;

    static neet::CMangaSettings& Settings() {
        return *neet::CMangaManager::Instance().GetSettings();
    }

    // One 32-bit layer of colour ramps, at zoom 1 in the widget's corner.
    WidgetCanvas* Document() {
        WidgetCanvas* canvas = NewDocument(kWidth, kHeight, 72);
        if (!canvas) return nullptr;
        neet::CMangaLayer* layer = canvas->engine()->GetLayer(0);
        if (!layer) return nullptr;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; x += 4)
                layer->GetImage32().FillRect(
                    x, y, 4, 1, 0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y) << 8 | 0x60u);
        canvas->canvas()->RebuildView();
        return canvas;
    }

    static std::vector<uint32_t> Shown(WidgetCanvas* canvas) {
        const neet::CImage32* d = canvas->canvas()->GetView()->GetDisplayImage();
        std::vector<uint32_t> out;
        for (int y = 0; y < d->height; ++y)
            out.insert(out.end(), d->RowPtr(y), d->RowPtr(y) + d->width);
        return out;
    }

    // The entry's dialog: the change, then its pause passed with the stepping clock. Records the
    // dirty tiles the preview left, the canvas ticks that finished them and whether the finished
    // picture equals a rebuild of the same preview.
    void Run(const TRefreshCase& c, WidgetCanvas* canvas, int& leftDirty, int& ticks,
             bool& equalsRebuild, bool& changed) {
        neet::CMangaView* view = canvas->canvas()->GetView();
        const std::vector<uint32_t> before = Shown(canvas);
        script->push([&](QWidget* m) {
            auto* d = dynamic_cast<DialogFilterFrame*>(m);
            ASSERT_NE(d, nullptr);
            c.change(m);
            gRefreshNow += 10000;
            gRefreshStep = 100;
            QTimerEvent event(d->previewTimer());
            QCoreApplication::sendEvent(d, &event);
            leftDirty = view->CountTilesLeft();
            ticks = 0;
            // Each tick renders one tile: more ticks than tiles would mean it never finishes.
            const int bound = int(view->GetTileCache()->visibleTiles.size()) + 1;
            while (view->CountTilesLeft() > 0 && ticks < bound) {
                bool longPress = false, redraw = false;
                canvas->canvas()->OnTimer(longPress, redraw);
                EXPECT_TRUE(redraw);
                ++ticks;
            }
            gRefreshStep = 0;
            const std::vector<uint32_t> refreshed = Shown(canvas);
            changed = refreshed != before;
            canvas->canvas()->RebuildView();
            equalsRebuild = refreshed == Shown(canvas);
            d->reject();
        });
        window->updateFilterMenu();
        QAction* a = window->form()->*c.action;
        ASSERT_TRUE(a->isEnabled());
        Trigger(a);
        EXPECT_EQ(script->unanswered, 0);
    }
};

}  // namespace

TEST_F(PreviewRefreshTest, RefreshingPreviewsRedrawByTheBudgetAndTheTickFinishesThem) {
    for (const TRefreshCase& c : RefreshCases()) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (on ? " switch on" : " switch off"));
            Settings().previewRedraw = on;
            WidgetCanvas* canvas = Document();
            ASSERT_NE(canvas, nullptr);
            const int tiles = canvas->canvas()->GetView()->GetTileCache()->CountOccupied();
            ASSERT_EQ(tiles, 6);
            int leftDirty = -1, ticks = -1;
            bool equalsRebuild = false, changed = false;
            Run(c, canvas, leftDirty, ticks, equalsRebuild, changed);
            if (on && c.refreshes) {
                // One tile within the budget; the old pictures of the others stay until their
                // turn.
                EXPECT_EQ(leftDirty, tiles - 1);
                EXPECT_EQ(ticks, tiles - 1);
            } else {
                EXPECT_EQ(leftDirty, 0);
                EXPECT_EQ(ticks, 0);
            }
            EXPECT_TRUE(changed);
            EXPECT_TRUE(equalsRebuild);
            CloseAll();
        }
    }
}

// Opening a filter dialog drops the view's tiles. With the switch on, the first preview draws
// what its budget allows and the rest are missing, not dirty: the tick must still finish them,
// and ask for a repaint only while it draws. With the switch off the tick never draws.
TEST_F(PreviewRefreshTest, TheTickFinishesMissingTilesAndStopsWhenNoneAreLeft) {
    Settings().previewRedraw = true;
    WidgetCanvas* canvas = Document();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaView* view = canvas->canvas()->GetView();
    const std::vector<uint32_t> whole = Shown(canvas);
    bool longPress = false, redraw = true;
    canvas->canvas()->OnTimer(longPress, redraw);
    EXPECT_FALSE(redraw);
    canvas->canvas()->BeginFilterPreview(nullptr);
    EXPECT_EQ(view->GetTileCache()->CountOccupied(), 0);
    gRefreshStep = 100;
    canvas->canvas()->RefreshPreview();
    EXPECT_EQ(view->GetTileCache()->CountOccupied(), 1);
    EXPECT_EQ(view->CountTilesLeft(), 5);
    Settings().previewRedraw = false;
    canvas->canvas()->OnTimer(longPress, redraw);
    EXPECT_FALSE(redraw);
    EXPECT_EQ(view->CountTilesLeft(), 5);
    Settings().previewRedraw = true;
    for (int left = 4; left >= 0; --left) {
        canvas->canvas()->OnTimer(longPress, redraw);
        EXPECT_TRUE(redraw);
        EXPECT_EQ(view->CountTilesLeft(), left);
    }
    canvas->canvas()->OnTimer(longPress, redraw);
    EXPECT_FALSE(redraw);
    gRefreshStep = 0;
    EXPECT_EQ(Shown(canvas), whole);
    canvas->canvas()->GetController()->SetMode(0);
    CloseAll();
}

}  // namespace documents_test
