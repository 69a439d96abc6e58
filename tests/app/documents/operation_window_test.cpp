// The Operation tool on a vector layer in the real window: the cursor while hovering handles,
// vertices, segments and bodies, a handle drag, Shift-click adding an anchor, Ctrl-click
// dropping one and a body drag moving two selected shapes, each one step that Undo takes back
// and Redo brings again.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/cursor.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

using Points = std::vector<neet::TPoint2>;
// Checks the Operation tool by sending pointer and key events to a canvas that holds one rectangle
// and one polygon on a vector layer. Each test hovers, clicks or drags at fixed points, then reads
// the shapes back from the layer and compares the number and label of the history steps. The
// points are given in widget coordinates and compared with shape coordinates directly, so the
// tests rely on the new canvas showing the document unscaled and unshifted. Shape 0 is the
// rectangle and shape 1 is this square.
const Points kSquare = {{150, 60}, {210, 60}, {210, 120}, {150, 120}};

// Every test begins with the same two shapes and the Operation tool chosen, so expected numbers
// can be worked out from the SetUp values.
class OperationWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(1200, 800);
        QApplication::setActiveWindow(window.get());
        // The tests send Shift and Ctrl to the window as key presses, so it is made active before
        // anything else is set up.
        ASSERT_TRUE(test_window::Activate(window.get()));
        canvas = NewDocument(300, 200, 72);
        ASSERT_NE(canvas, nullptr);
        neet::CMangaEngine* engine = canvas->engine();
        // AddVectorLayer reports the new layer's position here, and SetActiveLayer needs it to
        // make that layer the one the tool works on.
        int32_t index = -1;
        layer = engine->AddVectorLayer(&index, false, false);
        ASSERT_NE(layer, nullptr);
        engine->SetActiveLayer(index);
        // A rectangle and a polygon above it; the polygon is current and alone selected.
        neet::CShapeObject* rect = layer->GetVectorList().AddObject(nullptr);
        rect->SetOwner(engine);
        // Covers x 40 to 100 and y 40 to 80, which puts its centre at (70, 60) and its right-hand
        // handle at (100, 60).
        rect->SetRect(40, 40, 60, 40);
        neet::CShapeObject* poly = layer->GetVectorList().AddObject(nullptr);
        poly->SetOwner(engine);
        poly->SetPolygon(kSquare, false, 1.0);
        Trigger(window->toolActionOperation);
        Settle();
    }
    neet::CShapeList& List() { return layer->GetVectorList().GetList(); }
    // Looked up anew on each call, so the checks after Undo and Redo read the shape the list holds
    // at that moment.
    neet::CShapeObject* Shape(int i) { return List().GetItem(i); }
    // A move of the pointer with no button down.
    void Hover(QPointF p) {
        // The event itself carries no modifier; a test that wants Shift or Ctrl holds the key with
        // QTest::keyPress around the hover.
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    // A stroke that ends where it starts, with no steps between, serves as a click.
    void Click(QPointF p) { Stroke(canvas, p, p, 0); }
    void Undo() { Trigger(window->form()->action_EditUndo); }
    void Redo() { Trigger(window->form()->action_EditRedo); }

    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
};

TEST_F(OperationWindowTest, TheCursorTellsWhatAPressWouldDo) {
    // The polygon is current after SetUp, and the handle cases below are about the rectangle.
    Click(QPointF(70, 60));  // the rectangle's body: it becomes the current shape
    ASSERT_EQ(List().GetCurrent(), 0);
    struct Case {
        const char* what;
        QPointF at;
        Qt::Key key;
        int id;
        Qt::CursorShape shape;
    };
    // The radius cases measure up from the top-left handle at (40, 40): y 34 is 6 pixels away and
    // hits, y 33 is 7 away and misses. That point also lies outside the body, so it counts as
    // nothing.
    const Case cases[] = {
        {"top-left handle",
         {40, 40},
         Qt::Key_unknown,
         neet::kCursorResizeHandle,
         Qt::SizeFDiagCursor},
        {"right handle", {100, 60}, Qt::Key_unknown, neet::kCursorResizeHandle, Qt::SizeHorCursor},
        {"one pixel short of the radius",
         {40, 34},
         Qt::Key_unknown,
         neet::kCursorResizeHandle,
         Qt::SizeFDiagCursor},
        {"at the radius", {40, 33}, Qt::Key_unknown, neet::kCursorObject, Qt::ArrowCursor},
        {"body", {70, 60}, Qt::Key_unknown, neet::kCursorMove, Qt::CrossCursor},
        {"nothing", {260, 180}, Qt::Key_unknown, neet::kCursorObject, Qt::ArrowCursor},
        {"Shift over nothing", {260, 180}, Qt::Key_Shift, neet::kCursorObjectAdd, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        // Key_unknown marks a case without a key. A pressed key is released at the end of its
        // round, or it would change the next case.
        if (c.key != Qt::Key_unknown) QTest::keyPress(window.get(), c.key);
        Hover(c.at);
        EXPECT_EQ(canvas->lastCursorId(), c.id) << c.what;
        // The move cursor is checked by its id alone; the shape in that row of the table is not
        // compared.
        if (c.id != neet::kCursorMove) EXPECT_EQ(canvas->cursor().shape(), c.shape) << c.what;
        if (c.key != Qt::Key_unknown) QTest::keyRelease(window.get(), c.key);
    }
    // The polygon: a vertex, then a segment with Shift and a vertex with Ctrl.
    Click(QPointF(180, 90));
    ASSERT_EQ(List().GetCurrent(), 1);
    Hover(QPointF(210, 120));
    EXPECT_EQ(canvas->lastCursorId(), neet::kCursorMoveAll);
    QTest::keyPress(window.get(), Qt::Key_Shift);
    // Halfway down the right side, between (210, 60) and (210, 120), well away from both vertices.
    Hover(QPointF(210, 90));
    EXPECT_EQ(canvas->lastCursorId(), neet::kCursorAnchorAdd);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    QTest::keyPress(window.get(), Qt::Key_Control);
    Hover(QPointF(210, 120));
    EXPECT_EQ(canvas->lastCursorId(), neet::kCursorAnchorRemove);
    QTest::keyRelease(window.get(), Qt::Key_Control);
}

TEST_F(OperationWindowTest, AHandleDragIsOneStepUndoneAndRedone) {
    Click(QPointF(70, 60));
    // Counted after the click, so only what the drag records is measured.
    const size_t steps = HistorySteps(canvas).size();
    Hover(QPointF(40, 40));
    Stroke(canvas, QPointF(40, 40), QPointF(120, 100), 8);  // past the bottom-right corner
    // The corner opposite the dragged handle stays at (100, 80). The handle ends at (120, 100),
    // beyond it, and the box is turned round to keep its size positive: x 100, y 80, 20 by 20.
    const neet::TRect& box = Shape(0)->box;
    EXPECT_EQ(box.x, 100);
    EXPECT_EQ(box.y, 80);
    EXPECT_EQ(box.w, 20);
    EXPECT_EQ(box.h, 20);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Anchor (Rect)");
    Undo();
    EXPECT_EQ(Shape(0)->box.x, 40);
    EXPECT_EQ(Shape(0)->box.w, 60);
    Redo();
    EXPECT_EQ(Shape(0)->box.x, 100);
    EXPECT_EQ(Shape(0)->box.w, 20);
}

TEST_F(OperationWindowTest, ShiftClickAddsAndCtrlClickDropsAnAnchor) {
    const size_t steps = HistorySteps(canvas).size();
    QTest::keyPress(window.get(), Qt::Key_Shift);
    Hover(QPointF(150, 90));  // the closing segment
    Click(QPointF(150, 90));
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    Points added = kSquare;
    // The closing segment runs from the last point (150, 120) back to the first, so the new anchor
    // goes at the end of the list.
    added.push_back(neet::TPoint2(150, 90));
    EXPECT_EQ(Shape(1)->points, added);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Anchor (Add)");

    QTest::keyPress(window.get(), Qt::Key_Control);
    Hover(QPointF(210, 60));
    Click(QPointF(210, 60));
    QTest::keyRelease(window.get(), Qt::Key_Control);
    // The second point, (210, 60), is gone; the others keep their order, with the added anchor
    // still last.
    const Points dropped = {{150, 60}, {210, 120}, {150, 120}, {150, 90}};
    EXPECT_EQ(Shape(1)->points, dropped);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 2);
    EXPECT_EQ(NewestStepLabel(canvas), "Remove Vertex");

    // Add and removal are separate steps, so each Undo takes back one and each Redo brings back
    // one, in order.
    Undo();
    EXPECT_EQ(Shape(1)->points, added);
    Undo();
    EXPECT_EQ(Shape(1)->points, kSquare);
    Redo();
    EXPECT_EQ(Shape(1)->points, added);
    Redo();
    EXPECT_EQ(Shape(1)->points, dropped);
}

TEST_F(OperationWindowTest, ABodyDragMovesBothSelectedShapesAsOneStep) {
    List().SetSelected(0, true);  // the rectangle joins the polygon's selection
    const size_t steps = HistorySteps(canvas).size();
    Hover(QPointF(180, 90));
    Stroke(canvas, QPointF(180, 90), QPointF(190, 75), 5);
    // The drag moves by (10, -15): the rectangle goes from (40, 40) to (50, 25) and the polygon's
    // first point from (150, 60) to (160, 45).
    EXPECT_EQ(Shape(0)->box.x, 50);
    EXPECT_EQ(Shape(0)->box.y, 25);
    EXPECT_EQ(Shape(1)->points[0], neet::TPoint2(160, 45));
    // Two shapes moved, yet one step is added, so a single Undo below restores both.
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Vector");
    Undo();
    EXPECT_EQ(Shape(0)->box.x, 40);
    EXPECT_EQ(Shape(1)->points, kSquare);
    Redo();
    EXPECT_EQ(Shape(0)->box.y, 25);
    EXPECT_EQ(Shape(1)->points[0], neet::TPoint2(160, 45));
    // A drag that comes back to where it began records nothing.
    Stroke(canvas, QPointF(190, 75), QPointF(190, 75), 3);
    // The count still includes the redone move and nothing more.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
}

}  // namespace
}  // namespace documents_test
