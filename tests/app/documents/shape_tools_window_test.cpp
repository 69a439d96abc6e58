// The Fill tool's shapes, the plain lasso fill and the brush's line shape driven through the real
// window: one step each with its label, painted where the drag went, undone byte-exact.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

// Each test takes a digest and a copy of the document once the tool is set up, drags on the
// canvas, and then checks the newest history step, one pixel that must change and one that must
// not, and the digest after Undo. Only the drag may fall between the two snapshots and the checks,
// otherwise a setup change would be counted as paint.
class ShapeToolsWindowTest : public DocumentWindowTest {
protected:
    // The base SetUp runs first because window is used right after it. A failed activation is
    // fatal here, so the test body is skipped.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(2600, 800);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    // The step's label, its pixels at the inside and outside points, and Undo giving the
    // document back exactly.
    void ExpectOneStep(WidgetCanvas* canvas, const neet::TDocumentDigest& before,
                       const TDocumentCopy& copyBefore, const std::string& label, QPoint inside,
                       QPoint outside) {
        // This is an absolute count, so the drag must start on a document with an empty history.
        // The closed-area test draws a box first and therefore counts its steps itself.
        EXPECT_EQ(HistorySteps(canvas).size(), 1u);
        EXPECT_EQ(NewestStepLabel(canvas), label);
        // The copy has to be taken before Undo, which removes the paint that the next two checks
        // look for.
        const TDocumentCopy after = CopyDocument(canvas);
        EXPECT_NE(PaintedAt(copyBefore, after, inside.x(), inside.y()), 0u) << label;
        EXPECT_EQ(PaintedAt(copyBefore, after, outside.x(), outside.y()), 0u) << label;
        Trigger(window->form()->action_EditUndo);
        EXPECT_EQ(DocDigest(canvas), before) << label;
    }
    // A closed loop of 36 pointer moves around centre, as a lasso drawn by hand.
    void DrawCircle(WidgetCanvas* canvas, QPointF centre, double radius) {
        SendMouse(canvas, QEvent::MouseButtonPress, centre + QPointF(radius, 0));
        // Each move advances 10 degrees. With centre (100, 75) and radius 40, k = 9 lands on (100,
        // 115), and k = 36 is back at the press point, so the loop is closed before the release.
        for (int k = 1; k <= 36; ++k) {
            const double a = 2 * M_PI * k / 36;
            SendMouse(canvas, QEvent::MouseMove,
                      centre + QPointF(radius * std::cos(a), radius * std::sin(a)));
        }
        SendMouse(canvas, QEvent::MouseButtonRelease, centre + QPointF(radius, 0));
    }
};

TEST_F(ShapeToolsWindowTest, FillShapesFromTheToolMenu) {
    struct Case {
        int shapeEntry;  // the Fill bar's shape list: rectangle, ellipse, super ellipse
        QPoint inside, outside;
    };
    // The drag spans (30, 30) to (120, 100), so the ellipse has centre (75, 65) and half-axes 45
    // and 35. Point (32, 32) is inside the rectangle but outside the ellipse, since (43/45)² +
    // (33/35)² is about 1.8. Point (25, 25) lies beyond the drag's box.
    for (const Case& c : std::vector<Case>{
             {0, {32, 32}, {25, 25}}, {1, {75, 65}, {32, 32}}, {2, {75, 65}, {25, 25}}}) {
        // A new document per case keeps the history at the single step that ExpectOneStep demands.
        WidgetCanvas* canvas = NewDocument(200, 150, 72);
        ASSERT_NE(canvas, nullptr);
        Trigger(window->form()->action_ToolFill);
        window->optionBars().fill.shapeKind->setCurrentIndex(c.shapeEntry);
        Settle();
        const neet::TDocumentDigest before = DocDigest(canvas);
        const TDocumentCopy copy = CopyDocument(canvas);
        Stroke(canvas, QPointF(30, 30), QPointF(120, 100), 6);
        ExpectOneStep(canvas, before, copy, "Fill Shape (Layer)", c.inside, c.outside);
        CloseAll();
    }
}

TEST_F(ShapeToolsWindowTest, PlainLassoFillFillsTheDrawnLoop) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_ToolFillLasso);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const TDocumentCopy copy = CopyDocument(canvas);
    const QPointF centre(100, 75);
    DrawCircle(canvas, centre, 40);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    // The inside point is the centre of the loop. The outside one is 55 above it, beyond the
    // radius of 40.
    ExpectOneStep(canvas, before, copy, "Fill Shape (Layer)", {100, 75}, {100, 20});
}

TEST_F(ShapeToolsWindowTest, ClosedAreaLassoFillsOnlyTheOutlinedBox) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    // A closed box of brush lines.
    const std::vector<QPointF> corners = {{60, 40}, {140, 40}, {140, 110}, {60, 110}};
    // The modulo joins the last corner back to the first: i = 3 draws from (60, 110) to (60, 40).
    // A gap there would leave no closed area to fill.
    for (size_t i = 0; i < corners.size(); ++i)
        Stroke(canvas, corners[i], corners[(i + 1) % corners.size()], 8);
    Trigger(window->form()->action_ToolFillLasso);
    QCheckBox* closed = window->optionBars().fillLasso.closedArea;
    // A click toggles the box, so it is sent only when the option is off.
    if (!closed->isChecked()) QTest::mouseClick(closed, Qt::LeftButton);
    ASSERT_TRUE(closed->isChecked());
    // The box lines are already in the history, so the fill is measured against this count.
    const size_t steps = HistorySteps(canvas).size();
    const neet::TDocumentDigest before = DocDigest(canvas);
    const TDocumentCopy copy = CopyDocument(canvas);
    const QPointF centre(100, 75);
    // The farthest box corner is about 53 from the centre, so a radius of 70 encloses the whole
    // box.
    DrawCircle(canvas, centre, 70);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "FillLasso (Closed)");
    const TDocumentCopy after = CopyDocument(canvas);
    EXPECT_NE(PaintedAt(copy, after, 100, 75), 0u);
    EXPECT_EQ(PaintedAt(copy, after, 45, 75), 0u);  // outside the box, inside the lasso
    // Undo must take back the fill alone, as the digest was taken with the box lines already
    // drawn.
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(DocDigest(canvas), before);
}

TEST_F(ShapeToolsWindowTest, BrushLineShapeIsOneBrushShapeStep) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    Trigger(window->toolActionBrush);
    const OptionBrushBar& bar = window->optionBars().brush;
    if (!bar.shape->isChecked()) QTest::mouseClick(bar.shape, Qt::LeftButton);
    ASSERT_TRUE(bar.shape->isChecked());
    bar.shapeKind->setCurrentIndex(0);  // the straight line
    Settle();
    const neet::TDocumentDigest before = DocDigest(canvas);
    const TDocumentCopy copy = CopyDocument(canvas);
    // The line runs along y = 60, so (100, 60) is its middle and (100, 120) is well below it.
    Stroke(canvas, QPointF(30, 60), QPointF(170, 60), 6);
    ExpectOneStep(canvas, before, copy, "Brush (Shape)", {100, 60}, {100, 120});
}

}  // namespace
}  // namespace documents_test
