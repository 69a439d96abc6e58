// The brush list view on vectors of its own: display order and hit tests with groups, selection
// and clamping, drags at the 65 % threshold and their drops, and the thumbnail cache (256 slots,
// the oldest reused, nothing in the compact style or while the list keeps repainting, pictures
// keyed by serial and rendered on the worker).
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QScrollBar>
#include <QSemaphore>
#include <QThread>
#include <mutex>

#include "base/system/ui_scale.h"
#include "ui/panels/brush/brush_list_view.h"
#include "ui/panels/brush/brush_thumb_worker.h"

namespace {

neet::CBrushInfo Brush(const wchar_t* name, int group = -1) {
    neet::CBrushInfo b;
    b.SetDefault();
    b.name = name;
    b.group = group;
    return b;
}

// The worker's count once it has run atLeast tasks. The worker runs on its own thread, so a
// loaded machine only makes this take longer; it gives up after about a minute, so only a task
// that never runs fails.
int TasksDone(const neet::BrushThumbWorker& worker, int atLeast) {
    for (int i = 0; i < 60000 && worker.processedCount() < atLeast; ++i) QThread::msleep(1);
    return worker.processedCount();
}

class BrushListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.setRange(0, 0);
        view.setSpaceSource([this] { return space; });
        view.setClock([this] { return clock; });
    }
    void Bind() {
        view.bind(&bar, &brushes, &groups, &current, &scroll);
        view.resize(200, 1000);
    }
    // Runs the event loop until the worker's pictures are back: each one arrives as an event.
    void Drain() {
        for (int i = 0; i < 100000 && view.pendingThumbnails() > 0; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_EQ(view.pendingThumbnails(), 0);
    }
    int RowY(int row) const { return row * view.rowHeight() + 1; }

    QScrollBar bar{Qt::Vertical};
    std::vector<neet::CBrushInfo> brushes;
    std::vector<neet::TBrushGroup> groups;
    int current = -1;
    int scroll = 0;
    bool space = false;
    int64_t clock = 1000;
    BrushListView view;
};

}  // namespace

TEST_F(BrushListViewTest, DisplayOrderPutsGroupsFirstAndSkipsStrayGroups) {
    groups = {{true, L"A"}, {false, L"B"}};
    brushes = {Brush(L"u0"), Brush(L"a0", 0), Brush(L"b0", 1), Brush(L"a1", 0), Brush(L"x", 7)};
    Bind();
    // A, a0, a1, B (closed), u0; the brush of group 7 has no row.
    EXPECT_EQ(view.rowCount(), 5);
    EXPECT_EQ(view.groupMembers(0), (std::vector<int>{1, 3}));
    EXPECT_EQ(view.groupMembers(-1), (std::vector<int>{0}));
    EXPECT_EQ(view.displayRowOf(3), 2);
    EXPECT_EQ(view.displayRowOf(0), 4);
    EXPECT_EQ(view.displayRowOf(2), -1);
    EXPECT_EQ(view.displayRowOf(4), -1);
    bool isGroup = false;
    EXPECT_EQ(view.hitTest(5, RowY(0), isGroup), 0);
    EXPECT_TRUE(isGroup);
    EXPECT_EQ(view.hitTest(5, RowY(3), isGroup), 1);
    EXPECT_TRUE(isGroup);
    EXPECT_EQ(view.hitTest(5, RowY(4), isGroup), 0);
    EXPECT_FALSE(isGroup);
    EXPECT_EQ(view.hitTest(5, RowY(5), isGroup), -1);
}

TEST_F(BrushListViewTest, HeadersHitAtAnyXUngroupedRowsOnlyInside) {
    groups = {{true, L"A"}};
    brushes = {Brush(L"a0", 0), Brush(L"u0")};
    Bind();
    bool isGroup = false;
    const struct {
        int x, row, hit;
    } cases[] = {{-50, 0, 0}, {500, 0, 0}, {-50, 1, 0}, {500, 1, 0},
                 {-1, 2, -1}, {0, 2, 1},   {199, 2, 1}, {200, 2, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(view.hitTest(c.x, RowY(c.row), isGroup), c.hit) << c.x << "," << c.row;
}

TEST_F(BrushListViewTest, SelectOutOfRangeLeavesNoCurrentAndClampBringsItBack) {
    brushes = {Brush(L"a"), Brush(L"b"), Brush(L"c")};
    Bind();
    const struct {
        int select, selected, clamped;
    } cases[] = {{-1, -1, 0}, {0, 0, 0}, {2, 2, 2}, {3, -1, 0}};
    for (const auto& c : cases) {
        view.select(c.select);
        EXPECT_EQ(current, c.selected) << c.select;
        view.clampCurrent();
        EXPECT_EQ(current, c.clamped) << c.select;
    }
    current = 9;
    view.clampCurrent();
    EXPECT_EQ(current, 2);
    brushes.clear();
    view.clampCurrent();
    EXPECT_EQ(current, -1);
}

TEST_F(BrushListViewTest, PressOnHeaderTogglesOnlyAGroupWithMembers) {
    groups = {{true, L"Empty"}, {true, L"Full"}};
    brushes = {Brush(L"f", 1)};
    Bind();
    view.mousePress(50, RowY(0), 1);
    view.mouseRelease(50, RowY(0));
    EXPECT_TRUE(groups[0].expanded);
    view.mousePress(50, RowY(1), 1);
    view.mouseRelease(50, RowY(1));
    EXPECT_FALSE(groups[1].expanded);
    EXPECT_EQ(view.rowCount(), 2);
    // The right button never toggles.
    view.mousePress(50, RowY(1), 2);
    view.mouseRelease(50, RowY(1));
    EXPECT_FALSE(groups[1].expanded);
}

TEST_F(BrushListViewTest, PressSelectsWithTheLeftButtonOnly) {
    brushes = {Brush(L"a"), Brush(L"b")};
    current = 0;
    Bind();
    TBrushListPress press = view.mousePress(50, RowY(1), 2);
    view.mouseRelease(50, RowY(1));
    EXPECT_FALSE(press.changed);
    EXPECT_EQ(current, 0);
    press = view.mousePress(50, RowY(1), 1);
    view.mouseRelease(50, RowY(1));
    EXPECT_TRUE(press.changed);
    EXPECT_EQ(press.index, 1);
    EXPECT_EQ(current, 1);
    // The current row again: nothing changed.
    press = view.mousePress(50, RowY(1), 1);
    view.mouseRelease(50, RowY(1));
    EXPECT_FALSE(press.changed);
}

// A drag of exactly 65 % of a row height (rounded down) onto the next row does nothing; one
// pixel more moves the brush there.
TEST_F(BrushListViewTest, DropOnBrushNeedsMoreThanTheThreshold) {
    const int h = neet::ScaleUI(20);
    const int threshold = int(h * BrushListView::kDragThreshold);
    for (int extra : {0, 1}) {
        brushes = {Brush(L"a"), Brush(L"b"), Brush(L"c")};
        const int32_t serialA = brushes[0].serial;
        current = 0;
        Bind();
        // From the last pixel of row 0 straight down into row 1.
        view.mousePress(10, h - 1, 1);
        view.mouseMove(10, h - 1 + threshold + extra);
        ASSERT_EQ(view.dragDistance(), threshold + extra);
        ASSERT_EQ(view.hoverBrush(), 1);
        const TBrushListRelease r = view.mouseRelease(10, h - 1 + threshold + extra);
        EXPECT_EQ(r.code, extra) << extra;
        EXPECT_EQ(brushes[size_t(extra)].serial, serialA) << extra;
        EXPECT_EQ(current, extra) << extra;
    }
}

TEST_F(BrushListViewTest, DropOnAnotherBrushMovesTheSourceWithTheTargetsGroup) {
    groups = {{true, L"G"}};
    // Rows: G, g0, u0, u1, u2.
    brushes = {Brush(L"u0"), Brush(L"u1"), Brush(L"g0", 0), Brush(L"u2")};
    const int32_t serialU0 = brushes[0].serial;
    current = 0;
    Bind();
    view.mousePress(10, RowY(2), 1);
    view.mouseMove(10, RowY(4));
    TBrushListRelease r = view.mouseRelease(10, RowY(4));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(brushes[3].serial, serialU0);
    EXPECT_EQ(brushes[0].name, L"u1");
    EXPECT_EQ(brushes[1].name, L"g0");
    EXPECT_EQ(brushes[2].name, L"u2");
    EXPECT_EQ(current, 3);
    // Onto a grouped brush: the source joins its group.
    view.mousePress(10, RowY(4), 1);
    view.mouseMove(10, RowY(1));
    r = view.mouseRelease(10, RowY(1));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(brushes[size_t(r.index)].serial, serialU0);
    EXPECT_EQ(brushes[size_t(r.index)].group, 0);
}

TEST_F(BrushListViewTest, DropOnHeaderJoinsAndOpensTheGroupWithoutReordering) {
    groups = {{false, L"G"}};
    brushes = {Brush(L"g0", 0), Brush(L"u0"), Brush(L"u1")};
    current = 1;
    Bind();
    // Rows: G (closed), u0, u1.
    view.mousePress(10, RowY(2), 1);
    view.mouseMove(10, RowY(0));
    EXPECT_TRUE(view.hoverIsGroup());
    const TBrushListRelease r = view.mouseRelease(10, RowY(0));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(brushes[2].name, L"u1");
    EXPECT_EQ(brushes[2].group, 0);
    EXPECT_TRUE(groups[0].expanded);
    // A brush dropped on its own row changes nothing.
    const auto before = brushes[1].serial;
    view.mousePress(10, RowY(3), 1);
    view.mouseMove(10, RowY(3) + 15);
    view.mouseMove(10, RowY(3));
    EXPECT_EQ(view.mouseRelease(10, RowY(3)).code, 0);
    EXPECT_EQ(brushes[1].serial, before);
}

TEST_F(BrushListViewTest, SpaceDragScrollsAndRemembersThePosition) {
    for (int i = 0; i < 100; ++i) brushes.push_back(Brush(L"b"));
    Bind();
    view.resize(200, 100);
    ASSERT_GT(bar.maximum(), 100);
    space = true;
    view.mousePress(10, 80, 1);
    EXPECT_TRUE(view.isSpaceScrolling());
    view.mouseMove(10, 20);
    EXPECT_EQ(bar.value(), 60);
    EXPECT_EQ(view.lastDragScroll(), 60);
    view.mouseRelease(10, 20);
    EXPECT_FALSE(view.isSpaceScrolling());
    EXPECT_EQ(current, -1);
}

TEST_F(BrushListViewTest, CompactStyleRendersNothing) {
    brushes = {Brush(L"a")};
    Bind();
    view.paint(nullptr);
    EXPECT_EQ(view.requestCount(), 0);
    clock += 1000;
    EXPECT_FALSE(view.processThumbnailRequests());
    EXPECT_EQ(view.pendingThumbnails(), 0);
    EXPECT_EQ(view.slotOf(brushes[0].serial), -1);
}

// Every paint stamps the rows it draws: a list repainted within 300 ms renders nothing; at
// 300 ms of stillness the row goes to the worker.
TEST_F(BrushListViewTest, RowsRenderOnlyAfterTheListStaysStill) {
    brushes = {Brush(L"a"), Brush(L"b")};
    Bind();
    view.setStyle(BrushListView::kStyleThumbnail);
    for (int step = 0; step < 5; ++step) {
        view.paint(nullptr);
        clock += BrushListView::kThumbStillMs - 1;
        view.processThumbnailRequests();
        EXPECT_EQ(view.pendingThumbnails(), 0) << step;
    }
    view.paint(nullptr);
    EXPECT_EQ(view.requestCount(), 2);
    clock += BrushListView::kThumbStillMs;
    view.processThumbnailRequests();
    EXPECT_EQ(view.pendingThumbnails(), 2);
    Drain();
    EXPECT_TRUE(view.processThumbnailRequests());
    ASSERT_NE(view.thumbnail(brushes[0].serial), nullptr);
    EXPECT_EQ(view.thumbnail(brushes[0].serial)->height(), view.rowHeight());
    EXPECT_EQ(view.thumbnail(brushes[0].serial)->width(), 5 * view.rowHeight());
    EXPECT_FALSE(view.processThumbnailRequests());
    // Switching to the compact style and back starts from an empty cache.
    view.setStyle(BrushListView::kStyleCompact);
    view.setStyle(BrushListView::kStyleThumbnail);
    EXPECT_EQ(view.slotOf(brushes[0].serial), -1);
}

TEST_F(BrushListViewTest, TwoHundredFiftySeventhBrushReusesTheOldestSlot) {
    for (int i = 0; i < BrushListView::kThumbSlots + 1; ++i) brushes.push_back(Brush(L"b"));
    Bind();
    // Slots are the point here, not strokes.
    view.setRenderer([](neet::CBrushInfo&, int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    });
    view.setStyle(BrushListView::kStyleThumbnail);
    view.resize(200, view.rowHeight() * 2);
    // Show the brushes two rows at a time, each pair later than the last.
    for (int top = 0; top < int(brushes.size()); top += 2) {
        bar.setValue(top * view.rowHeight());
        view.paint(nullptr);
        clock += BrushListView::kThumbStillMs;
        view.processThumbnailRequests();
        Drain();
    }
    // Brush 0 was shown longest ago: its slot now holds brush 256.
    EXPECT_EQ(view.slotOf(brushes[0].serial), -1);
    EXPECT_EQ(view.slotOf(brushes[256].serial), 0);
    EXPECT_EQ(view.slotOf(brushes[1].serial), 1);
    EXPECT_EQ(view.slotOf(brushes[255].serial), 255);
}

// A slot given away while its picture is being rendered keeps what it holds now: the late
// picture of the earlier brush is dropped.
TEST_F(BrushListViewTest, LatePictureNeverLandsOnAnotherBrush) {
    brushes = {Brush(L"a")};
    brushes[0].curR = 30;
    Bind();
    view.setStyle(BrushListView::kStyleThumbnail);
    view.paint(nullptr);
    clock += BrushListView::kThumbStillMs;
    // Hold the worker on the brush-file lock so the render cannot finish yet.
    neet::BrushFileMutex().lock();
    view.processThumbnailRequests();
    EXPECT_EQ(view.pendingThumbnails(), 1);
    view.invalidateThumbnail(brushes[0]);
    neet::BrushFileMutex().unlock();
    Drain();
    EXPECT_EQ(view.slotOf(brushes[0].serial), -1);
    EXPECT_FALSE(view.processThumbnailRequests());
}

TEST_F(BrushListViewTest, RefreshRendersAgainOnlyACachedBrush) {
    brushes = {Brush(L"a"), Brush(L"b")};
    Bind();
    view.setStyle(BrushListView::kStyleThumbnail);
    view.resize(200, view.rowHeight());
    view.paint(nullptr);
    clock += BrushListView::kThumbStillMs;
    view.processThumbnailRequests();
    Drain();
    const QImage before = *view.thumbnail(brushes[0].serial);
    view.refreshThumbnail(brushes[1]);
    EXPECT_EQ(view.pendingThumbnails(), 0);
    brushes[0].curR = 3;
    view.refreshThumbnail(brushes[0]);
    EXPECT_EQ(view.pendingThumbnails(), 1);
    Drain();
    EXPECT_NE(*view.thumbnail(brushes[0].serial), before);
}

// While the worker is still inside a render, the list paints, hands out more work and answers
// hit tests: the GUI thread never waits for a picture.
TEST_F(BrushListViewTest, GuiThreadNeverWaitsForARender) {
    for (int i = 0; i < 4; ++i) brushes.push_back(Brush(L"b"));
    Bind();
    QSemaphore gate;
    QSemaphore entered;
    view.setRenderer([&gate, &entered](neet::CBrushInfo&, int w, int h) {
        entered.release();
        gate.acquire();
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        return image;
    });
    view.setStyle(BrushListView::kStyleThumbnail);
    view.paint(nullptr);
    clock += BrushListView::kThumbStillMs;
    view.processThumbnailRequests();
    entered.acquire();
    // The worker is held inside the first render.
    for (int i = 0; i < 50; ++i) {
        view.paint(nullptr);
        clock += BrushListView::kThumbStillMs;
        EXPECT_FALSE(view.processThumbnailRequests());
        bool isGroup = false;
        EXPECT_EQ(view.hitTest(10, RowY(1), isGroup), 1);
    }
    EXPECT_EQ(view.pendingThumbnails(), 4);
    gate.release(4);
    Drain();
    for (const auto& b : brushes) EXPECT_NE(view.thumbnail(b.serial), nullptr);
}

TEST(BrushThumbWorkerTest, StartsRunsTasksInOrderAndStops) {
    auto worker = std::make_unique<neet::BrushThumbWorker>();
    EXPECT_TRUE(worker->isRunning());
    std::vector<int> order;
    std::mutex lock;
    for (int i = 0; i < 5; ++i) {
        neet::BrushThumbTask task;
        task.work = [i] { return QVariant(i); };
        if (i != 2) {
            task.callback = [&order, &lock](QVariant v) {
                std::lock_guard<std::mutex> hold(lock);
                order.push_back(v.toInt());
            };
        }
        worker->post(task);
    }
    EXPECT_EQ(TasksDone(*worker, 5), 5);
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
    }
    worker->shutdown();
    EXPECT_FALSE(worker->isRunning());
    worker->shutdown();
    // A second worker registers the task types again without harm.
    neet::BrushThumbWorker second;
    EXPECT_TRUE(second.isRunning());
    EXPECT_NE(QMetaType::type("BrushThumbTask"), 0);
    EXPECT_EQ(QMetaType::type("BrushThumbTask"), QMetaType::type("neet::BrushThumbTask"));
}

// The renders one call hands out travel to the worker as one task, and the batch paints every
// brush as a render of that brush alone would, whatever brush came before it in the batch.
TEST_F(BrushListViewTest, HandedOutRowsRenderAsOneBatchWithTheirOwnPictures) {
    for (int i = 0; i < BrushListView::kThumbBatch + 2; ++i) {
        brushes.push_back(Brush(L"b"));
        brushes.back().SetSize(3 + 4 * i, true);
        if (i % 3 == 1) brushes.back().SetTypeAir();
    }
    Bind();
    view.setStyle(BrushListView::kStyleThumbnail);
    view.paint(nullptr);
    ASSERT_EQ(view.requestCount(), int(brushes.size()));
    clock += BrushListView::kThumbStillMs;
    const int tasksBefore = view.worker()->processedCount();
    view.processThumbnailRequests();
    EXPECT_EQ(view.pendingThumbnails(), BrushListView::kThumbBatch);
    Drain();
    // The worker counts a task after its callback has sent the pictures.
    const auto tasks = [this](int atLeast) { return TasksDone(*view.worker(), atLeast); };
    EXPECT_EQ(tasks(tasksBefore + 1), tasksBefore + 1);
    // The two rows left go on the next call, again as one task.
    view.processThumbnailRequests();
    EXPECT_EQ(view.pendingThumbnails(), 2);
    Drain();
    EXPECT_EQ(tasks(tasksBefore + 2), tasksBefore + 2);
    const int h = view.rowHeight();
    for (neet::CBrushInfo& b : brushes) {
        const QImage* picture = view.thumbnail(b.serial);
        ASSERT_NE(picture, nullptr);
        neet::CBrushInfo copy(b);
        EXPECT_EQ(*picture, BrushListView::RenderThumbnail(copy, 5 * h, h)) << b.curR;
    }
    EXPECT_NE(*view.thumbnail(brushes[0].serial), *view.thumbnail(brushes[2].serial));
}
