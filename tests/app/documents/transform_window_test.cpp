// The transform commands through the real window: Select > Transform, Free Transform and Mesh
// Transform start a transform over the stroke and show their strip; presses on the canvas move,
// rotate and scale the box, one undo state each; the strip's Cancel and Undo past the first
// edit give the layers back exactly and hide the strips; nothing starts on an empty layer.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/form/main_window_form.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "image/transform/transform.h"
#include "tests/app/documents/documents_support.h"
#include "ui/central/widget_central.h"
#include "ui/panels/transform/widget_transform.h"

namespace documents_test {
namespace {

class TransformWindowTest : public DocumentWindowTest {
protected:
    // A 64 x 48 document with a stroke across its middle.
    WidgetCanvas* StrokedDocument() {
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        EXPECT_NE(canvas, nullptr);
        if (!canvas) return nullptr;
        Stroke(canvas, QPointF(22, 24), QPointF(42, 24), 8);
        EXPECT_TRUE(Drain(canvas));
        return canvas;
    }
    static neet::CTransform* Transform(WidgetCanvas* canvas) {
        return canvas->view()->GetTransform();
    }
    static QPointF ToView(WidgetCanvas* canvas, double x, double y) {
        double vx = 0.0, vy = 0.0;
        canvas->view()->DocumentToScreen(x, y, vx, vy);
        return QPointF(vx, vy);
    }
    // Press at document (x, y), moves to (tx, ty), release.
    void DragDoc(WidgetCanvas* canvas, double x, double y, double tx, double ty, int moves = 4) {
        const QPointF from = ToView(canvas, x, y), to = ToView(canvas, tx, ty);
        Stroke(canvas, from, to, moves);
    }
    // The box centre and size in document pixels.
    static QPointF Centre(WidgetCanvas* canvas) {
        const neet::CTransform* t = Transform(canvas);
        const neet::TRect& r = t->GetSourceRect();
        return QPointF(r.x + r.w * 0.5 + t->GetX(), r.y + r.h * 0.5 + t->GetY());
    }
    WidgetTransform* FreeStrip() const { return window->central()->transformStrip(); }
    WidgetTransformMesh* MeshStrip() const { return window->central()->meshStrip(); }
};

TEST_F(TransformWindowTest, FreeBoxHandlesThenCancelGivesTheLayersBack) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    neet::CTransform* t = Transform(canvas);
    EXPECT_TRUE(t->IsFreeMode());
    EXPECT_TRUE(FreeStrip()->isVisible());
    EXPECT_FALSE(MeshStrip()->isVisible());
    EXPECT_EQ(t->HistorySize(), 1);
    const neet::TRect source = t->GetSourceRect();
    ASSERT_GT(source.w, 0);

    // Inside moves by the drag.
    const QPointF c = Centre(canvas);
    DragDoc(canvas, c.x(), c.y(), c.x() + 6, c.y() + 3);
    EXPECT_NEAR(t->GetX(), 6.0, 1e-9);
    EXPECT_NEAR(t->GetY(), 3.0, 1e-9);
    EXPECT_EQ(t->HistorySize(), 2);

    // Outside turns about the centre: from straight below it round to its right.
    const QPointF c2 = Centre(canvas);
    DragDoc(canvas, c2.x(), c2.y() + 20, c2.x() + 20, c2.y(), 1);
    EXPECT_NEAR(t->GetAngle(), 3 * M_PI / 2, 1e-9);
    EXPECT_EQ(FreeStrip()->angleLabel()->text(), QStringLiteral("-90 Degree"));
    EXPECT_EQ(t->HistorySize(), 3);

    // The strip's arrow moves one pixel, one state.
    FreeStrip()->arrowButton(3)->click();
    EXPECT_NEAR(t->GetX(), 7.0, 1e-9);
    EXPECT_EQ(t->HistorySize(), 4);

    FreeStrip()->cancelButton()->click();
    Settle();
    EXPECT_FALSE(canvas->canvas()->IsTransforming());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

TEST_F(TransformWindowTest, UndoStepsBackThroughTheBoxThenCancelsIt) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(canvas->canvas()->IsTransforming());
    neet::CTransform* t = Transform(canvas);
    const QPointF c = Centre(canvas);
    DragDoc(canvas, c.x(), c.y(), c.x() + 5, c.y());
    DragDoc(canvas, c.x() + 5, c.y(), c.x() + 5, c.y() + 4);
    ASSERT_EQ(t->HistorySize(), 3);

    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(canvas->canvas()->IsTransforming());
    EXPECT_NEAR(t->GetY(), 0.0, 1e-9);
    EXPECT_NEAR(t->GetX(), 5.0, 1e-9);
    Trigger(window->form()->action_EditUndo);
    EXPECT_NEAR(t->GetX(), 0.0, 1e-9);
    EXPECT_TRUE(canvas->canvas()->IsTransforming());
    // Past the first edit: the whole transform is cancelled.
    Trigger(window->form()->action_EditUndo);
    Settle();
    EXPECT_FALSE(canvas->canvas()->IsTransforming());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

TEST_F(TransformWindowTest, CornersScaleAndCtrlTurnsTheBoxIntoADistort) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_SelectTransform);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    const neet::TRect r = t->GetSourceRect();
    // The bottom-right corner dragged out by an eighth of the box: "Fix Center" scales by 1.25
    // (the corners stay inside the view, where presses count).
    DragDoc(canvas, r.x + r.w, r.y + r.h, r.x + r.w + r.w * 0.125, r.y + r.h + r.h * 0.125);
    EXPECT_NEAR(t->GetScaleX(), 1.25, 1e-9);
    EXPECT_NEAR(t->GetScaleY(), 1.25, 1e-9);

    // With Ctrl held, a corner press makes the box a distort and drags that corner alone.
    std::vector<neet::TPoint2> outline;
    t->GetOutline(outline);
    QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
    DragDoc(canvas, outline[0].x, outline[0].y, outline[0].x - 4, outline[0].y - 2);
    QTest::keyRelease(window.get(), Qt::Key_Control);
    EXPECT_TRUE(t->IsDistortMode());
    EXPECT_NEAR(t->GetCorner(0)->x, outline[0].x - 4, 1e-9);
    EXPECT_NEAR(t->GetCorner(0)->y, outline[0].y - 2, 1e-9);
    EXPECT_NEAR(t->GetCorner(2)->x, outline[4].x, 1e-9);
    FreeStrip()->updateInfo();
    EXPECT_TRUE(FreeStrip()->angleLabel()->text().isEmpty());
    FreeStrip()->cancelButton()->click();
}

TEST_F(TransformWindowTest, MeshStripSizesTheMeshAndUntouchedOkRecordsNothing) {
    WidgetCanvas* canvas = StrokedDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    Trigger(window->form()->action_SelectMesh);
    neet::CTransform* t = Transform(canvas);
    ASSERT_TRUE(t->IsActive());
    EXPECT_TRUE(t->IsMeshMode());
    EXPECT_TRUE(MeshStrip()->isVisible());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_EQ(t->GetMeshColumns(), 5);
    EXPECT_EQ(t->GetMeshRows(), 5);
    MeshStrip()->rowBox()->setCurrentIndex(0);
    MeshStrip()->columnBox()->setCurrentIndex(0);
    EXPECT_EQ(t->GetMeshColumns(), 2);
    EXPECT_EQ(t->GetMeshRows(), 3);

    // Distort from Select > Free Transform; then OK on an untouched free box only ends it.
    MeshStrip()->cancelButton()->click();
    Trigger(window->form()->action_SelectFree);
    EXPECT_TRUE(t->IsDistortMode());
    EXPECT_TRUE(FreeStrip()->isVisible());
    FreeStrip()->cancelButton()->click();
    Trigger(window->form()->action_SelectTransform);
    ASSERT_TRUE(t->IsActive());
    FreeStrip()->okButton()->click();
    Settle();
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(FreeStrip()->isVisible());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

TEST_F(TransformWindowTest, AnEmptyLayerStartsNoTransform) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    for (QAction* action : {window->form()->action_SelectTransform,
                            window->form()->action_SelectFree, window->form()->action_SelectMesh}) {
        Trigger(action);
        EXPECT_FALSE(canvas->canvas()->IsTransforming()) << action->text().toStdString();
        EXPECT_FALSE(FreeStrip()->isVisible());
        EXPECT_FALSE(MeshStrip()->isVisible());
    }
}

}  // namespace
}  // namespace documents_test
