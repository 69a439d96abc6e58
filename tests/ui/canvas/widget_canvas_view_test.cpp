// The canvas widget's picture and commands: the zoom rows, the brush outline, deferred scrolling
// on the coarse timer, enter and leave, and closing a modified window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>

#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "tests/ui/canvas/canvas_widget_fixture.h"

namespace canvas_widget_test {
namespace widget_canvas_view_test {

using CanvasWidgetView = CanvasWidgetTest;

TEST_F(CanvasWidgetView, ZoomRows) {
    neet::CMangaViewParam* param = widget->view()->GetParam();
    const struct {
        const char* name;
        void (WidgetCanvas::*command)();
        double before;
        double after;  // 0: one step up or down from before, by the sign of step
        int step;
    } cases[] = {
        {"zoom 100%", &WidgetCanvas::zoom100, 0.5, 1.0, 0},
        {"zoom 200%", &WidgetCanvas::zoom200, 0.5, 2.0, 0},
        {"zoom in", &WidgetCanvas::zoomIn, 1.0, 0.0, 1},
        {"zoom out", &WidgetCanvas::zoomOut, 1.0, 0.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        param->SetZoom(c.before);
        double expected = c.after;
        if (c.step != 0) {
            if (c.step > 0)
                param->ZoomInStep();
            else
                param->ZoomOutStep();
            expected = param->GetZoom();
            param->SetZoom(c.before);
        }
        host.refreshes.clear();
        (widget.get()->*c.command)();
        EXPECT_DOUBLE_EQ(param->GetZoom(), expected);
        ASSERT_FALSE(host.refreshes.empty());
        EXPECT_EQ(host.refreshes.back(), 0x14u);
    }
    // Fit: the whole 400 x 300 document within the 440 x 340 view.
    param->SetZoom(8.0);
    widget->zoomFit();
    EXPECT_LE(kDocW * param->GetZoom(), widget->view()->GetWidth());
    EXPECT_LE(kDocH * param->GetZoom(), widget->view()->GetHeight());
    EXPECT_GT(param->GetZoom(), 0.5);
}

TEST_F(CanvasWidgetView, CommandsWaitWhileTheThreadHasEvents) {
    Settings().canvasThread = true;
    neet::KeshelCanvasThread* thread = widget->canvasThread();
    // A press that the thread holds: the commands must not touch the document meanwhile.
    widget->strokePress(100, 100, neet::TPenInput(1.0), -1, 3);
    ASSERT_TRUE(thread->HasPending());  // held until the release
    const double zoom = widget->view()->GetParam()->GetZoom();
    widget->zoomIn();
    widget->undo();
    EXPECT_EQ(widget->view()->GetParam()->GetZoom(), zoom);
    widget->strokeRelease(100, 100, neet::TPenInput(1.0), -1, 3);
    ASSERT_TRUE(Drain());
    EXPECT_FALSE(thread->HasPending());
}

// Pixels of a that differ from b, and their bounding box.
int Differences(const QImage& a, const QImage& b, QRect& box) {
    int n = 0;
    box = QRect();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
    return n;
}

TEST_F(CanvasWidgetView, BrushOutlineFollowsThePointerWhenShown) {
    manager->GetBrushManager()->brush.SetPreset(10, true, false, 0.0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget.get(), &enter);
    EXPECT_TRUE(widget->isPointerInside());
    const QImage plain = Grab();
    Mouse(QEvent::MouseMove, 200, 150, Qt::NoButton);
    QRect box;
    // Hidden by default.
    EXPECT_EQ(Differences(Grab(), plain, box), 0);
    Settings().brushSizeShown = true;
    ASSERT_TRUE(widget->brushOutlineVisible());
    // Diameter 10 at zoom 1 is drawn as 11.
    EXPECT_EQ(widget->brushOutlineDiameter(), 11);
    const QImage shown = Grab();
    EXPECT_GT(Differences(shown, plain, box), 8);
    EXPECT_TRUE(QRect(194, 144, 13, 13).contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_EQ(shown.pixel(box.center()), qRgb(255, 255, 255));  // the centre stays clear
    // Leaving the widget hides it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget.get(), &leave);
    EXPECT_FALSE(widget->isPointerInside());
    EXPECT_FALSE(widget->brushOutlineVisible());
    EXPECT_EQ(Differences(Grab(), plain, box), 0);
}

// Runs the event loop until done() holds; the real timers decide when, so a loaded machine only
// makes it take longer. Gives up after a minute so a timer that never fires fails the test.
template <class Done>
bool SpinUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST_F(CanvasWidgetView, ScrollActionsWaitForTheCoarseTimer) {
    neet::SetTimeSource(nullptr);  // the timers run on the real clock
    widget->onScrollAction(3);
    EXPECT_TRUE(widget->isScrollPending());
    EXPECT_TRUE(host.log.contains(QStringLiteral("onScrollAction: 3")));
    EXPECT_TRUE(SpinUntil([this] { return !widget->isScrollPending(); }));
    widget->onScrollBarReleased();
    EXPECT_TRUE(widget->isScrollPending());
    EXPECT_TRUE(SpinUntil([this] { return !widget->isScrollPending(); }));
}

// Answers the next message box with the button.
void AnswerWith(QMessageBox::StandardButton button, QString* text) {
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *text = box->text();
        box->button(button)->click();
    });
}

TEST_F(CanvasWidgetView, ClosingAModifiedWindowAsks) {
    int closed = 0;
    QObject::connect(widget.get(), &WidgetCanvas::closed, [&closed](WidgetCanvas*) { ++closed; });
    // Unmodified: closes without asking.
    QCloseEvent quiet;
    QApplication::sendEvent(widget.get(), &quiet);
    EXPECT_TRUE(quiet.isAccepted());
    EXPECT_EQ(closed, 1);

    widget->setModified(true);
    QString text;
    AnswerWith(QMessageBox::Cancel, &text);
    QCloseEvent cancelled;
    QApplication::sendEvent(widget.get(), &cancelled);
    EXPECT_FALSE(cancelled.isAccepted());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Save data before closing?\n\n")));

    AnswerWith(QMessageBox::No, &text);
    QCloseEvent discarded;
    QApplication::sendEvent(widget.get(), &discarded);
    EXPECT_TRUE(discarded.isAccepted());
    EXPECT_EQ(closed, 2);
}

TEST_F(CanvasWidgetView, AStrokeLeavesUnsavedEdits) {
    EXPECT_FALSE(widget->hasUnsavedEdits());
    Mouse(QEvent::MouseButtonPress, 100, 100);
    Mouse(QEvent::MouseButtonRelease, 100, 100);
    EXPECT_TRUE(widget->hasUnsavedEdits());
}

TEST_F(CanvasWidgetView, NothingIsAskedWhileTheThreadHasEvents) {
    Settings().canvasThread = true;
    widget->setModified(true);
    widget->strokePress(100, 100, neet::TPenInput(1.0), -1, 3);
    ASSERT_TRUE(widget->canvasThread()->HasPending());
    QCloseEvent refused;
    QApplication::sendEvent(widget.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    widget->strokeRelease(100, 100, neet::TPenInput(1.0), -1, 3);
    ASSERT_TRUE(Drain());
}

}  // namespace widget_canvas_view_test
}  // namespace canvas_widget_test

namespace canvas_widget_test {
namespace widget_canvas_view_test {

TEST_F(CanvasWidgetView, MissingCursorImagesStayUsable) {
    // The test program has no cursor images: the empty cursor is invisible, the rest a cross.
    ASSERT_NE(widget->cursorAt(4), nullptr);
    EXPECT_EQ(widget->cursorAt(4)->shape(), Qt::BlankCursor);
    EXPECT_EQ(widget->cursorAt(0)->shape(), Qt::CrossCursor);
    EXPECT_EQ(widget->cursorAt(WidgetCanvas::kCursorCount - 1)->shape(), Qt::CrossCursor);
    EXPECT_EQ(widget->cursorAt(-1), nullptr);
    EXPECT_EQ(widget->cursorAt(WidgetCanvas::kCursorCount), nullptr);
    // The brush tool's cursor is applied on entering.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget.get(), &enter);
    EXPECT_EQ(widget->lastCursorId(), 14);
    EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
}

TEST_F(CanvasWidgetView, ScrollBarDragMovesTheViewAtOnce) {
    neet::CMangaViewParam* param = widget->view()->GetParam();
    widget->zoom200();
    QScrollBar* bar = widget->horizontalBar();
    ASSERT_GT(bar->maximum(), 0);
    const double before = param->GetScrollX();
    bar->setValue(bar->value() + 100);
    widget->onScrollBarMoved(bar->value());
    EXPECT_NE(param->GetScrollX(), before);
    EXPECT_FALSE(widget->isScrollPending());
    ASSERT_FALSE(host.refreshes.empty());
    EXPECT_EQ(host.refreshes.back(), 0x10u);
}

TEST_F(CanvasWidgetView, CtrlSemicolonZoomsIn) {
    neet::CMangaViewParam* param = widget->view()->GetParam();
    const double zoom = param->GetZoom();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Semicolon, Qt::ControlModifier, QStringLiteral(";"));
    widget->keyPress(&key);
    EXPECT_GT(param->GetZoom(), zoom);
    // Without Ctrl the key goes to the tools and the view stays.
    const double zoomed = param->GetZoom();
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Semicolon, Qt::NoModifier, QStringLiteral(";"));
    widget->keyPress(&plain);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Semicolon, Qt::NoModifier);
    widget->keyRelease(&release);
    EXPECT_EQ(param->GetZoom(), zoomed);
}

TEST_F(CanvasWidgetView, DoubleClickNobodyTakesIsANewPress) {
    Mouse(QEvent::MouseButtonDblClick, 120, 120);
    EXPECT_TRUE(host.log.contains(QStringLiteral("OnDoubleClick: somethingDone (false)")));
    EXPECT_EQ(widget->canvas()->GetContactCount(), 1);
    Mouse(QEvent::MouseButtonRelease, 120, 120);
    EXPECT_EQ(widget->canvas()->GetContactCount(), 0);
    // Other buttons only log.
    host.log.clear();
    Mouse(QEvent::MouseButtonDblClick, 120, 120, Qt::RightButton);
    EXPECT_FALSE(host.log.filter(QStringLiteral("OnDoubleClick")).size() > 0);
    EXPECT_EQ(widget->canvas()->GetContactCount(), 0);
}

TEST_F(CanvasWidgetView, CentredSizePreviewDrawsAtTheViewCentre) {
    manager->GetBrushManager()->brush.SetPreset(10, true, false, 0.0);
    // What is on screen: the backing store, not a fresh rendering.
    auto onScreen = [this] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(frame->winId(), 0, 0, widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    const QImage plain = onScreen();
    widget->showBrushSizePreview(20.0, true);
    // The centred preview is drawn once, by the paint it asks for.
    const QImage shown = onScreen();
    ASSERT_EQ(shown.size(), plain.size());
    QRect box;
    EXPECT_GT(Differences(shown, plain, box), 8);
    const QPoint centre(widget->view()->GetWidth() / 2, widget->view()->GetHeight() / 2);
    EXPECT_LE(std::abs(box.center().x() - centre.x()), 1);
    EXPECT_LE(std::abs(box.center().y() - centre.y()), 1);
    EXPECT_LE(box.width(), 22);
    // The next paint no longer draws it.
    widget->onUpdate();
    QRect after;
    EXPECT_EQ(Differences(onScreen(), plain, after), 0);
}

}  // namespace widget_canvas_view_test
}  // namespace canvas_widget_test
