// A stroke moved by the Operation tool on a pen layer shows on the canvas: the picture the
// window presents after the move (and the canvas timer's redraw) equals the picture a full
// rebuild of the view gives, and the move draws its first slice at once, with the drag. The
// stroke under the mouse is lit, the strokes' centre lines show while strokes are dragged, and
// tiles left for the canvas timer show as green boxes until it draws them.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/form/main_window_form.h"
#include "base/system/parallel.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/controller/controller.h"
#include "canvas/core/tool_index.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace pen_move_display_test {

// The redraw's clock stands still, so each slice draws every pending tile whatever the load.
int64_t StillClock() {
    return 1000;
}

class PenMoveDisplay : public DocumentWindowTest {
protected:
    static neet::CMangaLayer* PenLayer(WidgetCanvas* canvas) {
        neet::CMangaEngine* doc = canvas->engine();
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
            if (doc->GetLayer(i)->IsPen()) return doc->GetLayer(i);
        return nullptr;
    }
    static std::vector<uint32_t> Pixels(const neet::CImage32* d) {
        std::vector<uint32_t> out;
        for (int y = 0; y < d->height; ++y)
            out.insert(out.end(), d->RowPtr(y), d->RowPtr(y) + d->width);
        return out;
    }
    // A pixel of the image; 0 outside it.
    static uint32_t At(const neet::CImage32* image, int x, int y) {
        const uint32_t* p = image->PixelPtr(x, y);
        return p ? *p : 0u;
    }
    static std::vector<uint32_t> Shown(WidgetCanvas* canvas) {
        return Pixels(canvas->canvas()->GetView()->GetDisplayImage());
    }
    // The canvas timer's ticks until the layer is drawn; no clock decides when it ends.
    static int Tick(WidgetCanvas* canvas, neet::CMangaLayer* layer) {
        int ticks = 0;
        while (layer->HasPendingPenWork()) {
            bool longPress = false, redraw = false;
            canvas->canvas()->OnTimer(longPress, redraw);
            ++ticks;
        }
        return ticks;
    }
    // A pen layer with three level strokes, the middle one selected by the Operation tool.
    neet::CPenStrokeList* Prepare(WidgetCanvas*& canvas, neet::CMangaLayer*& layer) {
        canvas = NewDocument(320, 240, 350);
        if (!canvas) return nullptr;
        window->updateLayerMenu();
        Trigger(window->form()->action_LayerAddPen);
        layer = PenLayer(canvas);
        if (!layer) return nullptr;
        Trigger(window->form()->action_ToolBrush);
        Stroke(canvas, QPointF(30, 40), QPointF(290, 40), 20);
        Stroke(canvas, QPointF(30, 120), QPointF(290, 120), 20);
        Stroke(canvas, QPointF(30, 200), QPointF(290, 200), 20);
        Tick(canvas, layer);
        neet::CPenStrokeList* list = neet::CPenStrokeList::Find(layer->GetPen());
        if (!list || list->GetCount() != 3) return nullptr;
        list->SetClock(&StillClock);
        Trigger(window->form()->action_ToolOp);
        Stroke(canvas, QPointF(10, 100), QPointF(310, 140), 8);
        return list->GetSelectedIndices() == std::vector<int>({1}) ? list : nullptr;
    }
};

TEST_F(PenMoveDisplay, TheMovedStrokeShowsAsAFullRebuildShowsIt) {
    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
    neet::CPenStrokeList* list = Prepare(canvas, layer);
    ASSERT_NE(list, nullptr);
    const std::vector<uint32_t> before = Shown(canvas);
    Stroke(canvas, QPointF(100, 120), QPointF(100, 150), 6);
    Tick(canvas, layer);
    ASSERT_NE(layer->GetImage32().GetPixel(160, 150) >> 24, 0u);
    ASSERT_EQ(layer->GetImage32().GetPixel(160, 120) >> 24, 0u);
    const std::vector<uint32_t> shown = Shown(canvas);
    EXPECT_NE(shown, before);
    canvas->canvas()->RebuildView();
    EXPECT_EQ(shown, Shown(canvas));

    // Undo and redo show their strokes too.
    Trigger(window->form()->action_EditUndo);
    Tick(canvas, PenLayer(canvas));
    const std::vector<uint32_t> undone = Shown(canvas);
    EXPECT_EQ(undone, before);
    canvas->canvas()->RebuildView();
    EXPECT_EQ(undone, Shown(canvas));
}

// Each drag step draws the stroke at its new place before the step returns: the picture is
// finished without a tick of the canvas timer.
TEST_F(PenMoveDisplay, EachDragStepDrawsItsSliceAtOnce) {
    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
    neet::CPenStrokeList* list = Prepare(canvas, layer);
    ASSERT_NE(list, nullptr);
    const size_t steps = HistorySteps(canvas).size();
    // Held at the press point, then moved in steps; the events go straight to the canvas.
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(100, 120));
    ASSERT_TRUE(Drain(canvas));
    for (int step = 1; step <= 3; ++step) {
        SendMouse(canvas, QEvent::MouseMove, QPointF(100, 120 + 10 * step));
        ASSERT_TRUE(Drain(canvas));
        EXPECT_FALSE(layer->HasPendingPenWork()) << step;
        EXPECT_NE(layer->GetImage32().GetPixel(160, 120 + 10 * step) >> 24, 0u) << step;
        // The overlays drawn again only around the old and new box equal a full redraw of them.
        neet::CMangaView* view = canvas->canvas()->GetView();
        const std::vector<uint32_t> overlay = Pixels(view->GetOverlayImage());
        const std::vector<uint32_t> screen = Pixels(view->GetScreenImage());
        view->RedrawOverlays();
        EXPECT_EQ(overlay, Pixels(view->GetOverlayImage())) << step;
        EXPECT_EQ(screen, Pixels(view->GetScreenImage())) << step;
        const std::vector<uint32_t> shown = Shown(canvas);
        canvas->canvas()->RebuildView();
        EXPECT_EQ(shown, Shown(canvas)) << step;
    }
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(100, 150));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(layer->GetImage32().GetPixel(160, 120) >> 24, 0u);
}

// The Operation tool shows a box with eight round handles around the selected strokes; another
// tool shows none.
TEST_F(PenMoveDisplay, TheSelectedStrokesShowTheirBoxUnderTheOperationTool) {
    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
    neet::CPenStrokeList* list = Prepare(canvas, layer);
    ASSERT_NE(list, nullptr);
    neet::CMangaView* view = canvas->canvas()->GetView();
    const neet::TRect box = list->GetSelectionBounds();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->DocumentToScreen(box.x, box.y, x0, y0);
    view->DocumentToScreen(box.x + box.w, box.y + box.h, x1, y1);
    // The edges lie on the rounded screen rows of the box's corners.
    const int quarter = int(x0 + (x1 - x0) / 4), top = int(y0 + 0.5), bottom = int(y1 + 0.5);
    const int middle = int((x0 + x1) / 2);
    view->RedrawOverlays();
    const neet::CImage32* overlay = view->GetOverlayImage();
    EXPECT_EQ(At(overlay, quarter, top), 0xFF000000u);
    EXPECT_EQ(At(overlay, quarter, bottom), 0xFF000000u);
    // The handle on the middle of the top edge has its light centre.
    EXPECT_EQ(At(overlay, middle, top), 0xFFF0F0F0u);
    // Nothing above the box or below it.
    EXPECT_EQ(At(overlay, quarter, top - 20) >> 24, 0u);
    EXPECT_EQ(At(overlay, quarter, bottom + 20) >> 24, 0u);

    Trigger(window->form()->action_ToolBrush);
    view->RedrawOverlays();
    EXPECT_EQ(At(view->GetOverlayImage(), quarter, top) >> 24, 0u);
}

// Red pixels of a row of the image (any alpha); pixels outside count as none.
int RedInRow(const neet::CImage32* image, int y) {
    int n = 0;
    for (int x = 0; x < image->width; ++x) {
        const uint32_t* p = image->PixelPtr(x, y);
        if (p && ((*p >> 16) & 0xFF) > 200 && ((*p >> 8) & 0xFF) < 60 && (*p & 0xFF) < 60) ++n;
    }
    return n;
}

// The Operation tool chosen with its key lights the stroke under the mouse in red as the mouse
// moves over the pen layer without a button: on six pixels from the stroke, off at seven. Only
// the strokes' surroundings are drawn again; the picture equals a full redraw, and the window
// shows it. Dragging the selected stroke shows every stroke's centre line until the release.
TEST_F(PenMoveDisplay, HoveringAStrokeWithTheOperationToolLightsItRed) {
    WidgetCanvas* canvas = NewDocument(320, 240, 350);
    ASSERT_NE(canvas, nullptr);
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerAddPen);
    neet::CMangaLayer* layer = PenLayer(canvas);
    ASSERT_NE(layer, nullptr);
    Trigger(window->form()->action_ToolBrush);
    Stroke(canvas, QPointF(30, 40), QPointF(290, 40), 20);
    Stroke(canvas, QPointF(30, 120), QPointF(290, 120), 20);
    Tick(canvas, layer);
    neet::CPenStrokeList* list = neet::CPenStrokeList::Find(layer->GetPen());
    ASSERT_TRUE(list && list->GetCount() == 2);
    ASSERT_TRUE(test_window::Activate(window.get()));
    QTest::keyClick(window.get(), Qt::Key_O);
    Settle();
    ASSERT_EQ(window->currentToolIndex(), neet::kToolIndexOperation);

    neet::CMangaView* view = canvas->canvas()->GetView();
    auto hover = [&](QPointF p) {
        QMouseEvent event(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
        return Drain(canvas);
    };
    // A mark far from both strokes that only a full redraw would clear.
    neet::CImage32* overlay = view->GetOverlayImage();
    *overlay->PixelPtr(5, 230) = 0x80123456u;
    const struct {
        QPointF at;
        bool lit;
    } moves[] = {{{160, 126}, true},  {{160, 127}, false}, {{160, 114}, true},
                 {{160, 113}, false}, {{160, 80}, false},  {{200, 121}, true}};
    for (const auto& m : moves) {
        ASSERT_TRUE(hover(m.at));
        EXPECT_EQ(RedInRow(overlay, 120) > 100, m.lit) << m.at.y();
        EXPECT_EQ(RedInRow(view->GetScreenImage(), 120) > 100, m.lit) << m.at.y();
        EXPECT_EQ(RedInRow(overlay, 40), 0) << m.at.y();
    }
    EXPECT_EQ(*overlay->PixelPtr(5, 230), 0x80123456u);
    *overlay->PixelPtr(5, 230) = 0;
    const std::vector<uint32_t> shown = Pixels(overlay);
    view->RedrawOverlays();
    EXPECT_EQ(shown, Pixels(overlay));

    // Selected by a click on it, then dragged: the other stroke's centre line shows meanwhile.
    Stroke(canvas, QPointF(160, 121), QPointF(160, 121), 0);
    ASSERT_EQ(list->GetSelectedIndices(), std::vector<int>({1}));
    auto lineAt40 = [&] {
        int n = 0;
        for (int x = 40; x < 280; ++x) n += (At(overlay, x, 40) >> 24) != 0;
        return n;
    };
    EXPECT_EQ(lineAt40(), 0);
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(80, 120));
    ASSERT_TRUE(Drain(canvas));
    SendMouse(canvas, QEvent::MouseMove, QPointF(80, 150));
    ASSERT_TRUE(Drain(canvas));
    EXPECT_GT(lineAt40(), 200);
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(80, 150));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(lineAt40(), 0);
    EXPECT_NE(layer->GetImage32().GetPixel(160, 150) >> 24, 0u);
}

// A clock that moves on 20 ms at every reading: each slice of a redraw ends after one tile.
int64_t g_tickingNow = 0;
int64_t TickingClock() {
    return g_tickingNow += 20;
}

// Parallel tile jobs off for the test's life: one tile a slice, in row order.
struct SerialTiles {
    const bool was = neet::IsMultiThreaded();
    SerialTiles() { neet::SetMultiThreaded(false); }
    ~SerialTiles() { neet::SetMultiThreaded(was); }
};

// The selected stroke dragged down 30 pixels on the 320 x 240 page: its old and new tiles wait,
// and the drag draws the first of them, (0, 0). The others show as green boxes in the overlay and
// on the screen; each tick of the canvas timer draws one and takes its box away, and at the end
// the overlay is what a full redraw draws.
TEST_F(PenMoveDisplay, TilesLeftForTheCanvasTimerShowGreenUntilItDrawsThem) {
    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
    neet::CPenStrokeList* list = Prepare(canvas, layer);
    ASSERT_NE(list, nullptr);
    const SerialTiles serial;
    list->SetClock(&TickingClock);
    neet::CMangaView* view = canvas->canvas()->GetView();
    const neet::CImage32* overlay = view->GetOverlayImage();
    auto green = [&](const neet::CImage32* image, QPoint p) {
        const uint32_t c = At(image, p.x(), p.y());
        return (c >> 24) != 0 && ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) + 40 &&
               ((c >> 8) & 0xFF) > (c & 0xFF) + 40;
    };
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(100, 120));
    ASSERT_TRUE(Drain(canvas));
    SendMouse(canvas, QEvent::MouseMove, QPointF(100, 150));
    ASSERT_TRUE(Drain(canvas));
    // The middles of the waiting tiles' parts of the page, in the order they are drawn.
    std::vector<neet::TRect> pending;
    list->PendingTiles().GetDirtyRects(pending);
    ASSERT_GE(pending.size(), 3u);
    std::vector<QPoint> middles;
    for (const neet::TRect& r : pending) {
        const neet::TRect part = neet::TRect::Intersect(r, neet::TRect(0, 0, 320, 240));
        middles.emplace_back(part.x + part.w / 2, part.y + part.h / 2);
    }
    EXPECT_EQ(At(overlay, 64, 64), 0u);  // the tile the drag drew
    for (const QPoint& p : middles) {
        EXPECT_EQ(At(overlay, p.x(), p.y()), 0x4000FF00u) << p.x() << "," << p.y();
        EXPECT_TRUE(green(view->GetScreenImage(), p)) << p.x() << "," << p.y();
    }
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(100, 150));
    ASSERT_TRUE(Drain(canvas));
    for (size_t tick = 1; tick <= middles.size(); ++tick) {
        bool longPress = false, redraw = false;
        canvas->canvas()->OnTimer(longPress, redraw);
        EXPECT_TRUE(redraw) << tick;
        for (size_t k = 0; k < middles.size(); ++k) {
            EXPECT_EQ(green(overlay, middles[k]), k >= tick) << tick << " " << k;
            EXPECT_EQ(green(view->GetScreenImage(), middles[k]), k >= tick) << tick << " " << k;
        }
    }
    EXPECT_EQ(Tick(canvas, layer), 1);  // the tick that finds nothing left
    const std::vector<uint32_t> shown = Pixels(overlay);
    view->RedrawOverlays();
    EXPECT_EQ(shown, Pixels(overlay));
    EXPECT_NE(layer->GetImage32().GetPixel(160, 150) >> 24, 0u);
    EXPECT_EQ(layer->GetImage32().GetPixel(160, 120) >> 24, 0u);
}

}  // namespace pen_move_display_test
}  // namespace documents_test
