// The bucket in the real window: an outline drawn with the brush, Tool > Bucket and a click
// inside fill only the inside as one "Fill (Bucket)" step, a drag across two outlines fills each
// as a step of its own, and Undo gives the document back.
#include <QAction>
#include <QEvent>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/core/tool_index.h"
#include "canvas/input/canvas.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace {

using BucketWindowTest = DocumentWindowTest;

TEST_F(BucketWindowTest, AClickInsideAnOutlineFillsOnlyTheInsideAsOneUndoableStep) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    const QPointF corners[] = {{30, 30}, {150, 30}, {150, 110}, {30, 110}, {30, 30}};
    for (int i = 0; i < 4; ++i) Stroke(canvas, corners[i], corners[i + 1], 12);
    ASSERT_TRUE(Drain(canvas));
    const size_t strokes = HistorySteps(canvas).size();
    const TDocumentCopy outlined = CopyDocument(canvas);
    const neet::TDocumentDigest digest = DocDigest(canvas);
    for (const std::vector<uint32_t>& layer : outlined.pixels)
        if (!layer.empty())
            ASSERT_EQ(layer[size_t(70) * 200 + 90], 0u) << "the inside starts empty";

    Trigger(window->form()->action_ToolBucket);
    ASSERT_EQ(window->currentToolIndex(), neet::kToolIndexBucket);
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(90, 70));
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(90, 70));
    Settle();
    ASSERT_TRUE(Drain(canvas));

    EXPECT_EQ(HistorySteps(canvas).size(), strokes + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Fill (Bucket)");
    const TDocumentCopy filled = CopyDocument(canvas);
    EXPECT_NE(PaintedAt(outlined, filled, 90, 70), 0u);
    EXPECT_NE(PaintedAt(outlined, filled, 40, 40), 0u);
    for (const QPoint outside : {QPoint(5, 5), QPoint(190, 140), QPoint(90, 10), QPoint(10, 70)})
        EXPECT_EQ(PaintedAt(outlined, filled, outside.x(), outside.y()), 0u)
            << outside.x() << "," << outside.y();

    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(DocDigest(canvas) == digest);
    EXPECT_EQ(HistorySteps(canvas).size(), strokes);
}

TEST_F(BucketWindowTest, ADragAcrossTwoOutlinesFillsEachAsAStepOfItsOwn) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    // Two boxes sharing their middle wall, so the drag crosses ink but never the outside.
    const QPointF corners[] = {{30, 30}, {170, 30}, {170, 110}, {30, 110}, {30, 30}};
    for (int i = 0; i < 4; ++i) Stroke(canvas, corners[i], corners[i + 1], 12);
    Stroke(canvas, QPointF(100, 30), QPointF(100, 110), 12);
    ASSERT_TRUE(Drain(canvas));
    const size_t strokes = HistorySteps(canvas).size();
    const TDocumentCopy outlined = CopyDocument(canvas);
    const neet::TDocumentDigest digest = DocDigest(canvas);

    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Tool, window->form()->action_ToolBucket));
    ASSERT_EQ(window->currentToolIndex(), neet::kToolIndexBucket);
    Stroke(canvas, QPointF(60, 70), QPointF(140, 70), 16);
    Settle();
    ASSERT_TRUE(Drain(canvas));

    // One step for the left box, one for the right.
    ASSERT_EQ(HistorySteps(canvas).size(), strokes + 2);
    EXPECT_EQ(NewestStepLabel(canvas), "Fill (Bucket)");
    const TDocumentCopy filled = CopyDocument(canvas);
    for (const QPoint inside : {QPoint(60, 70), QPoint(40, 40), QPoint(140, 70), QPoint(160, 100)})
        EXPECT_NE(PaintedAt(outlined, filled, inside.x(), inside.y()), 0u)
            << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(5, 5), QPoint(190, 140), QPoint(100, 10), QPoint(10, 70)})
        EXPECT_EQ(PaintedAt(outlined, filled, outside.x(), outside.y()), 0u)
            << outside.x() << "," << outside.y();

    // Edit > Undo takes back the region filled last, the right box, and leaves the left one.
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Edit, window->form()->action_EditUndo));
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(HistorySteps(canvas).size(), strokes + 1);
    const TDocumentCopy half = CopyDocument(canvas);
    EXPECT_NE(PaintedAt(outlined, half, 60, 70), 0u);
    EXPECT_EQ(PaintedAt(outlined, half, 140, 70), 0u);
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Edit, window->form()->action_EditUndo));
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(DocDigest(canvas) == digest);
    EXPECT_EQ(HistorySteps(canvas).size(), strokes);
}

}  // namespace
}  // namespace documents_test
