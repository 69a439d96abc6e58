// The animation preview player in the real window (Animation > AutoPlay): the rate table and its
// timer, holds, paused steps that wrap both ways, the slider and Activate Frame, the rebuild
// 250 ms after the last resize, the cache cleared by the HQ box and by a settled base frame and
// following edits inside frame folders, the title, and the empty picture without a document. The
// player runs on the test's clock and its timer is ticked by hand.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <atomic>
#include <climits>
#include <string>

#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_onion_play.h"

namespace player_window_test {

using documents_test::DocumentWindowTest;

constexpr int kColorLayer = 7;
constexpr int kFolderLayer = 0;

// The window's worker threads read the clock too (the brush list's engine, the profiler).
std::atomic<int64_t> gNow{0};
int64_t Now() {
    return gNow.load();
}

class PlayerWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        gNow = 5000000;
        neet::SetTimeSource(&Now);
        DocumentWindowTest::SetUp();
    }
    void TearDown() override {
        if (DialogOnionPlay* p = DialogOnionPlay::instance()) p->hide();
        DocumentWindowTest::TearDown();
        neet::SetTimeSource(nullptr);
    }

    // n frame layers, frame k filled with its own colour and holding holds[k] ticks; animation
    // mode on at 12 fps.
    WidgetCanvas* Frames(const std::vector<int>& holds) {
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        if (!canvas) return nullptr;
        for (size_t k = 1; k < holds.size(); ++k) Trigger(window->form()->action_LayerAddARGB);
        neet::CMangaEngine* e = canvas->engine();
        for (int k = 0; k < int(holds.size()); ++k) {
            neet::CMangaLayer* layer = e->GetLayer(k);
            layer->GetImage32().FillRect(0, 0, 64, 48, 0xFF000000u | uint32_t(40 * k + 20) << 16);
            layer->MarkChanged();
            layer->SetFrameNumber(holds[size_t(k)]);
        }
        Trigger(window->form()->action_AnimeOnion);
        e->GetAnime()->SetFps(12);
        return canvas;
    }
    // The player shown, settled, its frames no longer fresh and its first rebuild done.
    DialogOnionPlay* Open() {
        Trigger(window->form()->action_AnimeOnionPlay);
        DialogOnionPlay* player = DialogOnionPlay::instance();
        if (!player) return nullptr;
        Settle();
        gNow += 2000;
        player->frameView()->requestRebuild(true);
        player->timerAnim();
        return player;
    }
    // The colour in the middle of the shown picture.
    static uint32_t Shown(DialogOnionPlay* player) {
        const neet::CImage32& d = player->frameView()->display();
        return *d.PixelPtr(d.Width() / 2, d.Height() / 2);
    }
};

TEST_F(PlayerWindowTest, RateTableSetsTheTimerAndOnlyTheDocumentsRate) {
    WidgetCanvas* canvas = Frames({1, 1, 1});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest digest = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    // Opened on a 12 fps document: its entry.
    EXPECT_EQ(player->frameRateIndex(), 4);
    const struct {
        const char* text;
        int fps, interval;
    } rows[] = {
        {"60 fps (16 ms)", 60, 16},    {"30 fps (33 ms)", 30, 33},  {"24 fps (42 ms)", 24, 41},
        {"15 fps (67 ms)", 15, 66},    {"12 fps (83 ms)", 12, 83},  {"10 fps (100 ms)", 10, 100},
        {" 8 fps (125 ms)", 8, 125},   {" 6 fps (167 ms)", 6, 166}, {" 5 fps (200 ms)", 5, 200},
        {" 4 fps (250 ms)", 4, 250},   {" 3 fps (333 ms)", 3, 333}, {" 2 fps (500 ms)", 2, 500},
        {" 1 fps (1000 ms)", 1, 1000},
    };
    ASSERT_EQ(player->rateCombo()->count(), 13);
    canvas->engine()->ClearModified();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(player->rateCombo()->itemText(i), rows[i].text);
        player->rateCombo()->setCurrentIndex(i);
        EXPECT_EQ(player->timerInterval(), rows[i].interval);
        EXPECT_EQ(canvas->engine()->GetAnime()->GetFps(), rows[i].fps);
        EXPECT_EQ(DialogOnionPlay::frameRateOfEntry(i), rows[i].fps);
    }
    EXPECT_EQ(DialogOnionPlay::frameRateOfEntry(-1), 8);
    EXPECT_EQ(DialogOnionPlay::frameRateOfEntry(13), 8);
    EXPECT_TRUE(canvas->engine()->IsModified());
    // Playing and choosing rates left layers and history as they were.
    for (int t = 0; t < 5; ++t) player->timerAnim();
    canvas->engine()->GetAnime()->SetFps(12);
    EXPECT_TRUE(DocDigest(canvas) == digest);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
}

TEST_F(PlayerWindowTest, HoldsDecideHowManyTicksAFrameStays) {
    WidgetCanvas* canvas = Frames({1, 3, 1});
    ASSERT_NE(canvas, nullptr);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->isPlaying());
    std::vector<int> shown;
    for (int t = 0; t < 11; ++t) {
        gNow += 83;
        player->timerAnim();
        shown.push_back(player->frameView()->displayedIndex());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 1, 2, 0, 1, 1, 1, 2, 0}));
    // Holds as files may carry them are held to 1..65535 ticks.
    const struct {
        int32_t stored;
        int ticks;
    } holds[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {65535, 65535}, {INT_MAX, 65535}};
    for (const auto& h : holds) EXPECT_EQ(WidgetOnionFrame::heldTicks(h.stored), h.ticks);
}

TEST_F(PlayerWindowTest, PausedStepsWrapAndTheSliderAndActivateFrameChoose) {
    WidgetCanvas* canvas = Frames({1, 1, 1, 1, 1});
    ASSERT_NE(canvas, nullptr);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->positionSlider()->isEnabled());
    EXPECT_FALSE(player->activateButton()->isEnabled());
    QTest::mouseClick(player->playBox(), Qt::LeftButton);
    ASSERT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->positionSlider()->isEnabled());
    EXPECT_TRUE(player->activateButton()->isEnabled());
    EXPECT_EQ(player->positionSlider()->maximum(), 4);

    // On the first frame a click in the left half shows the last.
    player->frameView()->setFrameCounter(0);
    WidgetOnionFrame* view = player->frameView();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() / 4, 10));
    EXPECT_EQ(view->displayedIndex(), 4);
    std::vector<int32_t> list;
    int32_t base = -1;
    canvas->engine()->GetAnime()->GetFrameList(list, base);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(Shown(player) & 0xFFFFFFu, uint32_t(40 * list[4] + 20) << 16);
    // On the last a click in the right half shows the first.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() * 3 / 4, 10));
    EXPECT_EQ(view->displayedIndex(), 0);
    // Ticks while paused do not move it.
    for (int t = 0; t < 3; ++t) player->timerAnim();
    EXPECT_EQ(view->displayedIndex(), 0);

    // The slider to 4 shows the fifth frame; the title names it.
    for (int i = 0; i < 3; ++i) {
        gNow += 100;
        player->onSlider(4);
    }
    EXPECT_EQ(view->displayedIndex(), 4);
    EXPECT_EQ(player->positionSlider()->value(), 4);
    EXPECT_TRUE(player->windowTitle().startsWith("[5/5] ")) << player->windowTitle().toStdString();
    EXPECT_FALSE(player->windowTitle().contains("fps"));

    const std::vector<int> history = documents_test::HistorySteps(canvas);
    canvas->engine()->SetActiveLayer(list[0]);
    QTest::mouseClick(player->activateButton(), Qt::LeftButton);
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCurrent(), list[4]);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
}

TEST_F(PlayerWindowTest, TheCacheIsRebuilt250MsAfterTheLastResize) {
    WidgetCanvas* canvas = Frames({1, 1});
    ASSERT_NE(canvas, nullptr);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    player->timerAnim();
    ASSERT_TRUE(player->frameView()->entry(0).valid);
    player->resize(player->width() + 40, player->height() + 30);
    Settle();
    gNow += 100;
    player->resize(player->width() + 40, player->height() + 30);
    Settle();
    ASSERT_TRUE(player->frameView()->rebuildPending());
    gNow += 249;
    player->timerAnim();
    EXPECT_TRUE(player->frameView()->rebuildPending());
    gNow += 1;
    player->timerAnim();
    EXPECT_FALSE(player->frameView()->rebuildPending());
    EXPECT_EQ(player->frameView()->viewImage().Width(), player->frameView()->width());
    // Only the frame drawn after the rebuild is cached.
    EXPECT_TRUE(player->frameView()->entry(0).valid);
    EXPECT_FALSE(player->frameView()->entry(1).valid);
}

TEST_F(PlayerWindowTest, HighQualityAndASettledBaseFrameClearTheCache) {
    WidgetCanvas* canvas = Frames({1, 1, 1});
    ASSERT_NE(canvas, nullptr);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    for (int t = 0; t < 3; ++t) player->timerAnim();
    WidgetOnionFrame* view = player->frameView();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(view->entry(k).valid) << k;
    // While every frame is cached the next ones come from the cache.
    player->timerAnim();
    EXPECT_TRUE(view->servedFromCache());
    QTest::mouseClick(player->highQualityBox(), Qt::LeftButton);
    EXPECT_FALSE(player->isHighQuality());
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(view->entry(k).valid) << k;
    player->timerAnim();
    EXPECT_FALSE(view->servedFromCache());

    // The base frame edited: nothing while it is fresh; once settled the cache is cleared and
    // playback starts again at the first frame.
    canvas->engine()->GetAnime()->baseLayer = true;
    player->onCheckHQ();
    for (int t = 0; t < 4; ++t) player->timerAnim();
    EXPECT_EQ(player->frameCount(), 2);
    canvas->engine()->GetLayer(0)->MarkChanged();
    gNow += 500;
    player->timerAnim();
    EXPECT_TRUE(view->entry(0).valid || view->entry(1).valid);
    gNow += 501;
    player->timerAnim();
    EXPECT_EQ(view->displayedIndex(), 0);
    EXPECT_FALSE(view->entry(1).valid);
}

TEST_F(PlayerWindowTest, TheCacheFollowsEditsInsideFrameFolders) {
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaCanvasController* c = canvas->controller();
    // Two frames, each a folder holding one layer.
    c->Frame().AddLayer(kFolderLayer, false);
    c->Frame().AddLayer(kColorLayer, false);
    neet::CMangaEngine* e = canvas->engine();
    Trigger(window->form()->action_AnimeOnion);
    std::vector<int32_t> list;
    int32_t base = -1;
    e->GetAnime()->GetFrameList(list, base);
    ASSERT_EQ(list.size(), 2u);
    int position = -1;
    for (int k = 0; k < 2; ++k)
        if (e->GetLayer(list[size_t(k)])->IsFolder()) position = k;
    ASSERT_GE(position, 0);
    const int folderIndex = list[size_t(position)];
    int child = -1;
    for (int i = 0; i < e->GetLayers()->GetCount(); ++i)
        if (e->GetLayer(i)->GetParentId() == e->GetLayer(folderIndex)->GetId()) child = i;
    ASSERT_GE(child, 0);

    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    QTest::mouseClick(player->playBox(), Qt::LeftButton);
    player->onSlider(position);
    ASSERT_EQ(player->frameView()->displayedIndex(), position);
    const uint32_t before = Shown(player);
    e->GetLayer(child)->GetImage32().FillRect(0, 0, 40, 30, 0xFF00FF00u);
    e->GetLayer(child)->MarkChanged();
    // Fresh: the old picture stays.
    gNow += 10;
    player->onSlider(position);
    EXPECT_EQ(Shown(player), before);
    gNow += 1000;
    player->onSlider(position);
    EXPECT_FALSE(player->frameView()->servedFromCache());
    EXPECT_EQ(Shown(player) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(PlayerWindowTest, TitleShowsFrameRateMemoryAndBuildingNote) {
    WidgetCanvas* canvas = Frames({1, 1, 1});
    ASSERT_NE(canvas, nullptr);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    // Eight updates 100 ms apart fill the rate's window.
    for (int t = 0; t < 9; ++t) {
        gNow += 100;
        player->timerAnim();
    }
    QString title = player->windowTitle();
    EXPECT_TRUE(title.contains("/3] 10.0 fps, ")) << title.toStdString();
    EXPECT_TRUE(title.endsWith(" MB")) << title.toStdString();
    const double megabytes = player->frameView()->cacheMegabytes();
    EXPECT_GT(megabytes, 0.0);
    EXPECT_TRUE(title.contains(QString::number(megabytes, 'f', 2) + " MB"));
    // Cleared: the note stays until every frame is drawn again.
    player->onCheckHQ();
    gNow += 100;
    player->timerAnim();
    title = player->windowTitle();
    EXPECT_TRUE(title.endsWith(" MB (Building cache...)")) << title.toStdString();
    EXPECT_TRUE(title.contains("10.0 fps")) << title.toStdString();
}

TEST_F(PlayerWindowTest, WithoutADocumentThePictureIsOneByOne) {
    WidgetCanvas* canvas = Frames({1, 1});
    ASSERT_NE(canvas, nullptr);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    CloseAll();
    EXPECT_EQ(player->frameCount(), 1);
    player->onCheckPlay();
    player->frameView()->render(nullptr, false, true, true);
    EXPECT_EQ(player->frameView()->display().Width(), 1);
    EXPECT_EQ(player->frameView()->display().Height(), 1);
    // The rate changes only the timer.
    player->selectFrameRate(30);
    EXPECT_EQ(player->timerInterval(), 33);
    player->timerAnim();
}

// Frames whose pictures lie in different tiles, drawn one after another through the player's
// kept memory, each equal to the picture a player of its own draws, at both qualities and with
// the base frame under them.
TEST_F(PlayerWindowTest, EachDrawnFrameEqualsTheOneAFreshPlayerDraws) {
    WidgetCanvas* canvas = NewDocument(700, 300, 72);
    ASSERT_NE(canvas, nullptr);
    for (int k = 1; k < 4; ++k) Trigger(window->form()->action_LayerAddARGB);
    neet::CMangaEngine* e = canvas->engine();
    for (int k = 0; k < 4; ++k) {
        neet::CMangaLayer* layer = e->GetLayer(k);
        // Each its own quarter of the width and a translucent band across all of it.
        layer->GetImage32().FillRect(175 * k, 10 * k, 150, 200, 0xFF102030u + 0x300000u * k);
        layer->GetImage32().FillRect(0, 250 - 20 * k, 700, 15, 0x80406080u);
        layer->MarkChanged();
    }
    Trigger(window->form()->action_AnimeOnion);
    DialogOnionPlay* player = Open();
    ASSERT_NE(player, nullptr);
    QTest::mouseClick(player->playBox(), Qt::LeftButton);
    WidgetOnionFrame* view = player->frameView();
    for (const bool base : {false, true})
        for (const bool hq : {true, false}) {
            e->GetAnime()->baseLayer = base;
            const int frames = player->frameCount();
            ASSERT_EQ(frames, base ? 3 : 4);
            for (int k = 0; k < frames; ++k) {
                SCOPED_TRACE(std::to_string(k) + (base ? " base" : "") + (hq ? " hq" : ""));
                // Frame k drawn anew; with the base frame on, a first drawing after clearing
                // starts again at frame 0.
                const auto drawAnew = [&](WidgetOnionFrame& w) {
                    w.clearCache();
                    w.setFrameCounter(k);
                    w.render(e, false, hq, false);
                    if (w.displayedIndex() != k) {
                        w.setFrameCounter(k);
                        w.render(e, false, hq, false);
                    }
                    EXPECT_EQ(w.displayedIndex(), k);
                    EXPECT_FALSE(w.servedFromCache());
                };
                drawAnew(*view);
                WidgetOnionFrame fresh(nullptr);
                fresh.resize(view->viewImage().Width(), view->viewImage().Height());
                fresh.requestRebuild(true);
                ASSERT_TRUE(fresh.rebuildIfDue());
                drawAnew(fresh);
                ASSERT_GT(view->display().Width(), 1);
                EXPECT_TRUE(neet::Equals(view->display(), fresh.display()));
            }
        }
}

}  // namespace player_window_test
