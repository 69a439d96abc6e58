// The canvas input thread: off, every event runs at once; on, a stroke replayed on the thread
// gives the same pixels and history as off, as do strokes of either button in a row; hover moves
// are coalesced only while no stroke runs; the object stops and joins its loop when it goes with
// events still queued; the status text the thread rewrites reads whole on another thread; strokes
// on a layer with the watercolour edge, replayed on the thread while the screen is painted from,
// leave the rim of a whole recompute; a backlog of moves draws the view once a frame and leaves the
// screen one event at a time leaves.
#include "canvas/input/canvas_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "image/qt/screen_image.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/input/canvas_fixture.h"

namespace neet {
namespace canvas_thread_test {

class CanvasThread : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        thread = std::make_unique<KeshelCanvasThread>();
        thread->SetCanvas(canvas.get());
    }
    void TearDown() override {
        thread.reset();
        CanvasTest::TearDown();
    }
    void SetSwitch(bool on) { manager->GetSettings()->canvasThread = on; }

    void ThreadStroke(const std::vector<std::pair<double, double>>& points,
                      int32_t type = kButtonLeft) {
        thread->Press(points[0].first, points[0].second, Pen(0.8), -1, type);
        for (size_t i = 1; i < points.size(); ++i)
            thread->Move(points[i].first, points[i].second, Pen(0.8), -1, type);
        thread->Release(points.back().first, points.back().second, Pen(0.8), -1, type);
    }

    std::unique_ptr<KeshelCanvasThread> thread;
};

const std::vector<std::pair<double, double>> kPath = {{40, 40},   {60, 50},   {90, 70},  {130, 80},
                                                      {170, 120}, {200, 160}, {230, 150}};

TEST_F(CanvasThread, OffEveryEventRunsAtOnce) {
    SetSwitch(false);
    EXPECT_FALSE(thread->IsEnabled());
    const int steps = HistoryCount();
    ThreadStroke(kPath);
    EXPECT_FALSE(thread->HasPending());
    EXPECT_EQ(thread->GetQueueSize(), 0u);
    EXPECT_FALSE(thread->IsStarted());
    EXPECT_EQ(HistoryCount(), steps + 1);
    EXPECT_TRUE(HasInk());
}

TEST_F(CanvasThread, OnAndOffGiveTheSamePixelsAndHistory) {
    SetSwitch(false);
    ThreadStroke(kPath);
    const std::vector<uint32_t> off = LayerPixels();
    const int offSteps = HistoryCount();
    canvas->Undo();
    const std::vector<uint32_t> blank = LayerPixels();

    SetSwitch(true);
    ThreadStroke(kPath);
    EXPECT_TRUE(thread->IsStarted());  // the stroke went through the queue
    ASSERT_TRUE(thread->WaitDrained(60000));
    EXPECT_FALSE(thread->HasPending());
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_EQ(LayerPixels(), off);
    EXPECT_EQ(HistoryCount(), offSteps);
    canvas->Undo();
    EXPECT_EQ(LayerPixels(), blank);
}

// Strokes of either button, each press and release answered in steps the owner carries out
// between them, leave the same pixels and history on the thread as at once.
TEST_F(CanvasThread, StrokesOfEitherButtonGiveTheSamePixelsAndHistoryOnAndOff) {
    const std::vector<std::pair<double, double>> across = {
        {30, 160}, {80, 120}, {140, 60}, {220, 30}};
    auto paint = [&](bool on) {
        SetSwitch(on);
        ThreadStroke(kPath);
        ASSERT_TRUE(thread->WaitDrained(60000));
        ThreadStroke(across, kButtonRight);
        ASSERT_TRUE(thread->WaitDrained(60000));
        ThreadStroke(across);
        ASSERT_TRUE(thread->WaitDrained(60000));
        EXPECT_FALSE(canvas->IsStrokeRunning());
    };
    const std::vector<uint32_t> blank = LayerPixels();
    const int steps = HistoryCount();
    paint(false);
    const std::vector<uint32_t> off = LayerPixels();
    const int offSteps = HistoryCount();
    EXPECT_GT(offSteps, steps);
    EXPECT_NE(off, blank);
    for (int i = steps; i < offSteps; ++i) canvas->Undo();
    ASSERT_EQ(LayerPixels(), blank);

    paint(true);
    EXPECT_TRUE(thread->IsStarted());
    EXPECT_EQ(LayerPixels(), off);
    EXPECT_EQ(HistoryCount(), offSteps);
    for (int i = steps; i < offSteps; ++i) canvas->Undo();
    EXPECT_EQ(LayerPixels(), blank);
}

// The thread is held at the press until every event is queued, so the queue holds them all.
class HeldThread {
public:
    explicit HeldThread(KeshelCanvasThread& t) {
        t.SetDispatchObserver([this](const CanvasInputEvent& e) {
            if (e.kind == CanvasInputEvent::kPress) gate.wait();
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(e);
        });
    }
    void Open() { promise.set_value(); }
    std::vector<CanvasInputEvent> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

private:
    std::promise<void> promise;
    std::shared_future<void> gate = promise.get_future().share();
    std::mutex mutex;
    std::vector<CanvasInputEvent> seen;
};

TEST_F(CanvasThread, MovesAreCoalescedOnlyWhileNoStrokeRuns) {
    SetSwitch(true);
    HeldThread held(*thread);
    thread->Press(40, 40, Pen(), -1, kButtonLeft);
    EXPECT_EQ(thread->GetQueueSize(), 1u);  // a press never runs directly while eligible
    for (int i = 1; i <= 5; ++i) thread->Move(40 + 10 * i, 40, Pen(), -1, kButtonLeft);
    thread->Release(90, 40, Pen(), -1, kButtonLeft);
    // Hovers after the stroke, queued behind it.
    for (int i = 1; i <= 5; ++i) thread->Move(200 + i, 100, Pen(), 7, kButtonLeft);
    EXPECT_EQ(thread->GetQueueSize(), 12u);
    EXPECT_TRUE(thread->HasPending());
    held.Open();
    ASSERT_TRUE(thread->WaitDrained(60000));
    std::vector<double> xs;
    for (const CanvasInputEvent& e : held.Seen()) xs.push_back(e.x);
    // Every drag of the stroke, then the first and the fifth hover.
    EXPECT_EQ(xs, (std::vector<double>{40, 50, 60, 70, 80, 90, 90, 201, 205}));
    EXPECT_TRUE(thread->IsDrained());
    EXPECT_FALSE(canvas->IsStrokeRunning());
}

// A position text "( x, y )", or none yet.
bool IsPositionText(const std::wstring& s) {
    if (s.empty()) return true;
    int x = 0, y = 0;
    wchar_t end = 0;
    return swscanf(s.c_str(), L"( %d, %d %lc", &x, &y, &end) == 3 && end == L')' &&
           s == L"( " + std::to_wstring(x) + L", " + std::to_wstring(y) + L" )";
}

// The window reads the status text while the thread replays strokes that rewrite it: every read
// is a whole text, and the last press's text is there at the end.
TEST_F(CanvasThread, StatusTextReadWhileTheThreadRewritesItIsWhole) {
    SetSwitch(true);
    const CMangaCanvasController* controller = canvas->GetController();
    ASSERT_NE(controller, nullptr);
    HeldThread held(*thread);
    constexpr int kStrokes = 30;
    for (int k = 0; k < kStrokes; ++k) {
        thread->Press(40 + k, 40, Pen(), -1, kButtonLeft);
        thread->Move(50 + k, 45, Pen(), -1, kButtonLeft);
        thread->Release(50 + k, 45, Pen(), -1, kButtonLeft);
    }
    held.Open();
    int reads = 0, broken = 0;
    while (!thread->IsDrained()) {
        broken += !IsPositionText(controller->GetStatusText());
        ++reads;
    }
    ASSERT_TRUE(thread->WaitDrained(60000));
    EXPECT_EQ(broken, 0) << "of " << reads;
    // The press writes the position; the stroke and its release leave it.
    EXPECT_EQ(controller->GetStatusText(), L"( " + std::to_wstring(40 + kStrokes - 1) + L", 40 )");
}

std::vector<uint32_t> Pixels(const CImageTile32& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// The layer's effect output as the view draws it; empty when there is none.
std::vector<uint32_t> EffectPixels(const CMangaLayer& layer) {
    const CImageTile32* output = layer.GetEffect().GetLevel32(0);
    return output && layer.ShowsEffect() ? Pixels(*output) : std::vector<uint32_t>();
}

// The strong edge, 4 pixels wide, on the current layer, its output made for the whole layer.
void TurnEdgeOn(CMangaLayer& layer) {
    layer.GetEffect().SetType(2);
    layer.GetEffect().SetEdgeWidth(4);
    ASSERT_TRUE(layer.UpdateEffect(nullptr));
    ASSERT_TRUE(layer.ShowsEffect());
}

const std::vector<std::vector<std::pair<double, double>>> kEdgeStrokes = {
    {{30, 40}, {80, 60}, {150, 70}, {260, 90}},
    {{120, 20}, {125, 90}, {128, 180}, {140, 260}},
    {{300, 250}, {250, 200}, {200, 150}},
};

// The stroke thread rebuilds the rim and presents the view while the window paints from the
// screen (under the screen lock, the pending list drained, as the widget does): the rim the
// strokes leave is the one they leave painted at once, and the one a whole recompute of the
// layer gives.
TEST_F(CanvasThread, WatercolourEdgeStrokesOnTheThreadLeaveTheWholeRecomputesRim) {
    SetSwitch(false);
    ASSERT_NO_FATAL_FAILURE(TurnEdgeOn(*Layer()));
    for (const auto& stroke : kEdgeStrokes) ThreadStroke(stroke);
    const std::vector<uint32_t> atOnce = EffectPixels(*Layer());
    ASSERT_FALSE(atOnce.empty());

    thread.reset();
    SetUp();
    SetSwitch(true);
    CMangaLayer* layer = Layer();
    ASSERT_NO_FATAL_FAILURE(TurnEdgeOn(*layer));
    const std::vector<uint32_t> blank = EffectPixels(*layer);
    HeldThread held(*thread);
    for (const auto& stroke : kEdgeStrokes) ThreadStroke(stroke);
    held.Open();
    CMangaView* view = canvas->GetView();
    const CMangaEngine* engine = canvas->GetEngine();
    int frames = 0;
    uint64_t sum = 0;
    while (!thread->IsDrained()) {
        {
            std::lock_guard<std::mutex> lock(view->ScreenMutex());
            const CImage32* screen = view->GetScreenImage();
            if (!engine->IsWorking() && screen && screen->width > 0 && screen->height > 0)
                for (int y = 0; y < screen->height; y += 7)
                    if (const uint32_t* p = screen->PixelPtr(y, y)) sum += *p;
        }
        CDirtyImageList painted;
        view->TakePending(painted);
        ++frames;
    }
    ASSERT_TRUE(thread->WaitDrained(60000));
    EXPECT_GT(frames, 0) << sum;

    const std::vector<uint32_t> threaded = EffectPixels(*layer);
    EXPECT_NE(threaded, blank);
    EXPECT_EQ(threaded, atOnce);
    CMangaLayerEffect whole;
    whole.CopySettings(layer->GetEffect());
    ASSERT_TRUE(whole.Update32(layer->GetImage32(), nullptr));
    ASSERT_NE(whole.GetLevel32(0), nullptr);
    EXPECT_EQ(threaded, Pixels(*whole.GetLevel32(0)));
}

TEST_F(CanvasThread, AHoverWithNothingQueuedRunsAtOnce) {
    SetSwitch(true);
    std::atomic<int> dispatched{0};
    thread->SetDispatchObserver([&](const CanvasInputEvent&) { ++dispatched; });
    EXPECT_EQ(thread->Move(10, 10, Pen(), -1, kButtonLeft), 0);
    EXPECT_EQ(thread->GetQueueSize(), 0u);
    EXPECT_FALSE(thread->IsStarted());
    EXPECT_EQ(dispatched.load(), 0);
}

TEST_F(CanvasThread, AStrokeTheToolRejectsRunsAtOnce) {
    SetSwitch(true);
    manager->GetToolState()->tool = kToolView;
    thread->Press(40, 40, Pen(), -1, kButtonLeft);
    EXPECT_FALSE(thread->IsEligible());
    thread->Move(60, 40, Pen(), -1, kButtonLeft);
    thread->Release(60, 40, Pen(), -1, kButtonLeft);
    EXPECT_EQ(thread->GetQueueSize(), 0u);
    EXPECT_FALSE(thread->IsStarted());
}

TEST_F(CanvasThread, ClosingWithEventsQueuedStopsAndJoins) {
    SetSwitch(true);
    HeldThread held(*thread);
    thread->Press(40, 40, Pen(), -1, kButtonLeft);
    for (int i = 0; i < 200; ++i) thread->Move(40 + i, 40 + i / 2, Pen(), -1, kButtonLeft);
    EXPECT_TRUE(thread->HasPending());
    held.Open();
    // The window goes: the thread object first (stops and joins), then the canvas.
    thread.reset();
    canvas.reset();
    SUCCEED();
}

TEST_F(CanvasThread, StopDropsTheQueueAndLaterEventsRunAtOnce) {
    SetSwitch(true);
    HeldThread held(*thread);
    thread->Press(40, 40, Pen(), -1, kButtonLeft);
    held.Open();
    thread->Stop();
    EXPECT_FALSE(thread->HasPending());
    canvas->ResetContacts();
    const int steps = HistoryCount();
    thread->Press(40, 40, Pen(), -1, kButtonLeft);
    thread->Move(90, 60, Pen(), -1, kButtonLeft);
    thread->Release(90, 60, Pen(), -1, kButtonLeft);
    EXPECT_EQ(thread->GetQueueSize(), 0u);
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_GE(HistoryCount(), steps);
}

// The screen image the window paints from, drained of its pending repaints.
std::vector<uint32_t> ScreenPixels(KeshelCanvas& canvas) {
    canvas.Repaint(nullptr);
    const CImage32* screen = canvas.GetView()->GetScreenImage();
    std::vector<uint32_t> out;
    for (int y = 0; y < screen->height; ++y)
        out.insert(out.end(), screen->RowPtr(y), screen->RowPtr(y) + screen->width);
    return out;
}

// Twenty moves, far enough apart that each paints.
std::vector<std::pair<double, double>> LongPath() {
    std::vector<std::pair<double, double>> path;
    for (int i = 0; i <= 20; ++i) path.push_back({30.0 + 15.0 * i, 60.0 + 4.0 * (i % 5)});
    return path;
}

// Once around the middle of the view, through most of its tiles.
std::vector<std::pair<double, double>> RingPath() {
    std::vector<std::pair<double, double>> path;
    for (int i = 0; i <= 48; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / 48;
        path.push_back({200.0 + 120.0 * std::cos(a), 150.0 + 110.0 * std::sin(a)});
    }
    return path;
}

// Held whole and shown at once (a short line, and a ring whose many tiles are drawn together on
// the pool), a stroke leaves the layer, the screen and the history as event by event.
TEST_F(CanvasThread, ABackloggedStrokeLeavesTheScreenOneEventAtATimeLeaves) {
    for (const auto& path : {LongPath(), RingPath()}) {
        SCOPED_TRACE(path.size());
        SetUp();
        SetSwitch(false);
        ThreadStroke(path);
        const std::vector<uint32_t> offLayer = LayerPixels();
        const std::vector<uint32_t> offScreen = ScreenPixels(*canvas);
        const int offSteps = HistoryCount();
        canvas->Undo();
        canvas->UpdateView();  // the window redraws after an undo
        ASSERT_NE(ScreenPixels(*canvas), offScreen);

        SetSwitch(true);
        HeldThread held(*thread);
        ThreadStroke(path);
        EXPECT_EQ(thread->GetQueueSize(), path.size() + 1);  // the whole stroke waits
        held.Open();
        ASSERT_TRUE(thread->WaitDrained(60000));
        EXPECT_FALSE(canvas->GetController()->GetBrushTool()->IsViewHeld());
        EXPECT_EQ(LayerPixels(), offLayer);
        EXPECT_EQ(ScreenPixels(*canvas), offScreen);
        EXPECT_EQ(HistoryCount(), offSteps);
        TearDown();
    }
}

// Down the first column of tiles, along the second row and up the third: the middle tile of the
// top row is never painted.
std::vector<std::pair<double, double>> UPath() {
    std::vector<std::pair<double, double>> path;
    for (int y = 20; y < 220; y += 10) path.push_back({50.0, double(y)});
    for (int x = 50; x < 320; x += 10) path.push_back({double(x), 220.0});
    for (int y = 220; y >= 20; y -= 10) path.push_back({320.0, double(y)});
    return path;
}

// A backlog held and shown at once draws the tiles its segments changed and none between them,
// as the stroke shown event by event does: the screen over the untouched middle of the U's top
// row is not drawn again.
TEST_F(CanvasThread, AHeldBacklogShowsOnlyTheTilesItsSegmentsChanged) {
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        SetUp();
        SetSwitch(threaded);
        canvas->Repaint(nullptr);
        HeldThread held(*thread);
        ThreadStroke(UPath());
        if (threaded) EXPECT_EQ(thread->GetQueueSize(), UPath().size() + 1);
        held.Open();
        ASSERT_TRUE(thread->WaitDrained(60000));
        const CMangaLayer* layer = Layer();
        EXPECT_EQ(layer->GetImage32().GetPixel(192, 40) >> 24, 0u);
        EXPECT_NE(layer->GetImage32().GetPixel(50, 100) >> 24, 0u);
        CDirtyImageList list;
        canvas->GetView()->TakePending(list);
        bool middle = false, leg = false;
        for (int i = 0; i < list.Size(); ++i)
            for (const TRect& r : list.At(i)->grid.GetRects()) {
                middle = middle || r.Contains(192, 40);
                leg = leg || r.Contains(50, 100);
            }
        EXPECT_TRUE(leg);
        EXPECT_FALSE(middle);
        TearDown();
    }
}

// On a slant through the first tile: the painted part of that tile spans nearly all of it, but
// its corner away from the line stays untouched.
std::vector<std::pair<double, double>> SlantPath() {
    std::vector<std::pair<double, double>> path;
    for (int i = 20; i <= 240; i += 10) path.push_back({double(i), double(i)});
    return path;
}

// The screen pixels a held backlog draws again hug its path: a mark left on the screen where
// the stroke passed by survives, be it in a tile the stroke never entered or in the corner of
// one it crossed on a slant, while one on the path is drawn over, with the thread and without.
TEST_F(CanvasThread, AHeldBacklogDrawsTheScreenOnlyAlongItsPath) {
    struct TCase {
        const char* name;
        std::vector<std::pair<double, double>> path;
        int untouchedX, untouchedY;  // view and layer pixels alike
        int paintedX, paintedY;
    };
    const std::vector<TCase> cases = {
        {"the U's untouched middle tile", UPath(), 192, 40, 50, 100},
        {"the corner of a tile crossed on a slant", SlantPath(), 110, 20, 100, 100},
    };
    const uint32_t mark = 0xFF123456u;
    for (const TCase& c : cases) {
        for (const bool threaded : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(threaded);
            SetUp();
            SetSwitch(threaded);
            canvas->Repaint(nullptr);
            CImage32* screen = canvas->GetView()->GetScreenImage();
            screen->RowPtr(c.untouchedY)[c.untouchedX] = mark;
            screen->RowPtr(c.paintedY)[c.paintedX] = mark;
            HeldThread held(*thread);
            ThreadStroke(c.path);
            if (threaded) EXPECT_EQ(thread->GetQueueSize(), c.path.size() + 1);
            held.Open();
            ASSERT_TRUE(thread->WaitDrained(60000));
            const CMangaLayer* layer = Layer();
            EXPECT_EQ(layer->GetImage32().GetPixel(c.untouchedX, c.untouchedY) >> 24, 0u);
            EXPECT_NE(layer->GetImage32().GetPixel(c.paintedX, c.paintedY) >> 24, 0u);
            EXPECT_EQ(screen->RowPtr(c.untouchedY)[c.untouchedX], mark);
            EXPECT_NE(screen->RowPtr(c.paintedY)[c.paintedX], mark);
            TearDown();
        }
    }
}

// Before each event the thread dispatches, whether the view was shown since the last one; the
// clock moves on by step milliseconds at each event.
class ShownWatch {
public:
    ShownWatch(KeshelCanvasThread& t, KeshelCanvas& canvas, int64_t step) {
        t.SetDispatchObserver([this, &canvas, step](const CanvasInputEvent& e) {
            if (e.kind == CanvasInputEvent::kPress) gate.wait();
            CDirtyImageList list;
            canvas.GetView()->TakePending(list);
            shown.push_back(list.Size() > 0);
            CanvasTest::Advance(step);
        });
    }
    void Open() { promise.set_value(); }
    // Read once the queue is drained.
    std::vector<bool> shown;

private:
    std::promise<void> promise;
    std::shared_future<void> gate = promise.get_future().share();
};

TEST_F(CanvasThread, ABacklogOfMovesIsShownOnceAFrame) {
    const int64_t frame = KeshelCanvasThread::kViewHoldMs;
    // Whether the view was shown after each of moves 3 to 20 (the smoothing holds back what the
    // first two would paint); after the twentieth, followed by the release, it always is.
    struct TCase {
        int64_t step;  // milliseconds between events
        std::vector<bool> expected;
    };
    std::vector<bool> stillClock(17, false), everySecond, everyEvent(18, true);
    stillClock.push_back(true);
    // The hold starts at the press; the frame is over at every second event.
    for (int move = 3; move < 20; ++move) everySecond.push_back(move % 2 == 0);
    everySecond.push_back(true);
    const std::vector<TCase> cases = {
        {0, stillClock}, {frame - 1, everySecond}, {frame, everyEvent}, {1000, everyEvent}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.step);
        SetUp();
        SetSwitch(true);
        canvas->Repaint(nullptr);
        ShownWatch watch(*thread, *canvas, c.step);
        ThreadStroke(LongPath());
        watch.Open();
        ASSERT_TRUE(thread->WaitDrained(60000));
        // Seen before the press, each move and the release: after move k is seen at k + 1.
        ASSERT_EQ(watch.shown.size(), 22u);
        EXPECT_EQ(std::vector<bool>(watch.shown.begin() + 4, watch.shown.end()), c.expected);
        EXPECT_TRUE(canvas->Repaint(nullptr));  // the release's view
        EXPECT_FALSE(canvas->GetController()->GetBrushTool()->IsViewHeld());
        TearDown();
    }
}

// The loop stops in the middle of a backlog: what it held is shown, and the moves that follow,
// run on the calling thread, draw the view as they come.
TEST_F(CanvasThread, StoppingInABacklogShowsWhatWasHeldAndHoldsNoMore) {
    SetSwitch(true);
    std::promise<void> pressGate, stopGate;
    std::shared_future<void> pressOpen = pressGate.get_future().share();
    std::shared_future<void> stopOpen = stopGate.get_future().share();
    std::promise<void> reached;
    int moves = 0;
    thread->SetDispatchObserver([&](const CanvasInputEvent& e) {
        if (e.kind == CanvasInputEvent::kPress) pressOpen.wait();
        if (e.kind == CanvasInputEvent::kMove && ++moves == 4) {
            reached.set_value();
            stopOpen.wait();
        }
    });
    const std::vector<std::pair<double, double>> path = LongPath();
    thread->Press(path[0].first, path[0].second, Pen(0.8), -1, kButtonLeft);
    for (size_t i = 1; i < path.size(); ++i)
        thread->Move(path[i].first, path[i].second, Pen(0.8), -1, kButtonLeft);
    pressGate.set_value();
    reached.get_future().wait();
    EXPECT_TRUE(canvas->GetController()->GetBrushTool()->IsViewHeld());
    canvas->Repaint(nullptr);
    std::thread stopper([&] { thread->Stop(); });
    // Let the fourth move finish only once the stop is asked for, so that the loop ends there.
    while (!thread->IsStopping()) std::this_thread::yield();
    ASSERT_TRUE(thread->IsStopping());
    stopGate.set_value();
    stopper.join();
    EXPECT_EQ(moves, 4);
    const CMangaBrushTool* tool = canvas->GetController()->GetBrushTool();
    EXPECT_FALSE(tool->IsViewHeld());
    EXPECT_TRUE(canvas->Repaint(nullptr));  // the held moves were shown
    EXPECT_TRUE(canvas->IsStrokeRunning());
    thread->Move(300, 200, Pen(0.8), -1, kButtonLeft);
    EXPECT_TRUE(canvas->Repaint(nullptr));
    thread->Release(300, 200, Pen(0.8), -1, kButtonLeft);
    EXPECT_FALSE(canvas->IsStrokeRunning());
}

}  // namespace canvas_thread_test
}  // namespace neet
