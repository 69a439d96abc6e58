// The player follows the layer list: with the onion skin shown, a visibility click in the real
// window's layer dock throws the player's cached frames away so they are drawn again; with it
// hidden the click leaves them as they were.
#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <atomic>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "base/system/clock.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_onion_play.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace onion_play_refresh_window_test {

using documents_test::DocumentWindowTest;

// The player keeps a frame edited moments ago as it was; the test's clock moves on instead.
// Atomic: worker threads read it too.
std::atomic<int64_t> gNow{1000000};
int64_t Now() {
    return gNow;
}

class OnionPlayRefreshTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        neet::SetTimeSource(&Now);
        DocumentWindowTest::SetUp();
        QDockWidget* dock = window->dock(kDockLayer);
        ASSERT_NE(dock, nullptr);
        dock->show();
        window->resizeDocks({dock}, {600}, Qt::Vertical);
        Settle();
    }

    void TearDown() override {
        DocumentWindowTest::TearDown();
        neet::SetTimeSource(nullptr);
    }

    WidgetLayerList* List() { return window->layerPanel()->list(); }

    // A visibility click on the eye of the layer's row (no folders, rows from the top).
    void ClickEye(WidgetCanvas* canvas, int layer) {
        neet::CMangaEngine* doc = canvas->engine();
        const int row = doc->layers.GetCount() - 1 - layer;
        const QPoint at(List()->view().indentOf(doc, layer) + LayerListView::iconSize() / 2,
                        row * LayerListView::rowHeight() + LayerListView::rowHeight() / 2);
        for (const QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton;
            QMouseEvent event(type, QPointF(at), List()->mapToGlobal(at), button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(List(), &event);
        }
        Settle();
    }
};

TEST_F(OnionPlayRefreshTest, AVisibilityClickRedrawsThePlayerOnlyWhileTheOnionSkinShows) {
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_LayerAddARGB);
    Trigger(window->form()->action_LayerAddARGB);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->layers.GetCount(), 3);
    neet::CMangaAnime& anime = *e->GetAnime();
    anime.enabled = true;
    Trigger(window->form()->action_AnimeOnionPlay);
    DialogOnionPlay* player = DialogOnionPlay::instance();
    ASSERT_NE(player, nullptr);
    player->setPlaying(false);
    player->onSlider(0);
    WidgetOnionFrame* frames = player->frameView();

    struct TCase {
        bool onion;
        bool redrawn;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
        SCOPED_TRACE(c.onion);
        anime.showNextPrev = c.onion;
        // The shown frame is in the player's cache before the click.
        gNow += 2 * WidgetOnionFrame::kSettleMs;
        frames->render(e, false, player->isHighQuality(), false);
        ASSERT_TRUE(frames->entry(frames->displayedIndex()).valid);
        ClickEye(canvas, 2);
        EXPECT_EQ(e->GetLayer(2)->GetVisible() != 0, c.onion) << "the click hides, then shows";
        // A redraw throws the cached pictures away, so the next tick draws them again.
        EXPECT_EQ(!frames->entry(frames->displayedIndex()).valid, c.redrawn);
    }
    player->hide();
}

}  // namespace onion_play_refresh_window_test
