// The gradient tool in the real window: Tool > Gradient, a drag on the canvas fills the layer
// from the foreground to the background colour as one "Gradation" step that Undo takes back
// byte-exact; the option bar's spread and shape reach the fill; its Custom mode fills from the
// selected entry of the gradient list as one "Gradation2" step; a drag that runs out of memory
// leaves the document as it was, without a step, and says so.
#include <QAction>
#include <QComboBox>
#include <QMetaObject>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/system/alloc_fault.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "tests/app/documents/documents_support.h"
#include "text/messages/tool_text.h"

namespace documents_test {
namespace {

class GradientToolTest : public DocumentWindowTest {
protected:
    // A choice in one of the bar's lists, as the user makes it.
    static void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
    }
    // A new 200 x 150 document, Tool > Gradient, the bar's three lists set as given and the
    // two colours chosen.
    WidgetCanvas* OpenWithTheTool(int mode, int shape, int spread, uint32_t fore, uint32_t back) {
        WidgetCanvas* canvas = NewDocument(200, 150, 72);
        if (!canvas) return nullptr;
        Trigger(window->toolActionGradient);
        const auto& bar = window->optionBars().grad;
        Choose(bar.type, mode);
        Choose(bar.shape, shape);
        Choose(bar.spread, spread);
        Settle();
        Options().SetForeColor(fore);
        Options().SetBackColor(back);
        return canvas;
    }
    // A drag from (40, 30) to (140, 30) that adds exactly one step of the label; the document
    // after it (empty when the drag could not finish).
    TDocumentCopy DragOneStep(WidgetCanvas* canvas, const std::string& label) {
        const size_t steps = HistorySteps(canvas).size();
        Stroke(canvas, QPointF(40, 30), QPointF(140, 30), 6);
        if (!Drain(canvas)) return {};
        Settle();
        EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), label);
        return CopyDocument(canvas);
    }
    neet::CBrushManager& Options() { return *neet::CMangaManager::Instance().GetBrushManager(); }
    // Pixel (x, y) of the first layer.
    static uint32_t At(const TDocumentCopy& copy, int x, int y) {
        return copy.pixels.at(0).at(size_t(y) * size_t(copy.width) + size_t(x));
    }
};

TEST_F(GradientToolTest, ADragFillsTheLayerAsOneStepAndUndoRestoresIt) {
    WidgetCanvas* canvas = OpenWithTheTool(0, 0, 0, 0xFF204060u, 0xFFF0E0D0u);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(Options().gradientColorSource, 0);
    ASSERT_EQ(Options().gradientShape, 0);

    const TDocumentCopy before = CopyDocument(canvas);
    const TDocumentCopy after = DragOneStep(canvas, "Gradation");
    ASSERT_FALSE(after.pixels.empty());
    EXPECT_EQ(At(after, 10, 100), 0xFF204060u);
    EXPECT_EQ(At(after, 180, 5), 0xFFF0E0D0u);
    // Rising red across the drag.
    for (int x = 41; x < 141; ++x)
        EXPECT_GE((At(after, x, 70) >> 16) & 0xFF, (At(after, x - 1, 70) >> 16) & 0xFF) << x;

    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);
}

TEST_F(GradientToolTest, RepeatAndRadialFromTheBar) {
    // Radial, repeat.
    WidgetCanvas* canvas = OpenWithTheTool(0, 1, 1, 0xFF000000u, 0xFFFFFFFFu);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(Options().gradientType, 1);
    Stroke(canvas, QPointF(100, 75), QPointF(120, 75), 4);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(NewestStepLabel(canvas), "Gradation");
    const TDocumentCopy after = CopyDocument(canvas);
    // Round the pressed pixel's centre (100.5, 75.5), radius 20, pixels placed by their
    // corners: near black at the centre, the same level at the same distance in every
    // direction, and near black again after one radius.
    EXPECT_LT(At(after, 100, 75) & 0xFF, 16u);
    EXPECT_EQ(At(after, 130, 75), At(after, 100, 105));
    EXPECT_EQ(At(after, 130, 75), At(after, 71, 75));
    EXPECT_GT(At(after, 120, 75) & 0xFF, 240u);
    EXPECT_LT(At(after, 121, 75) & 0xFF, 16u);
}

TEST_F(GradientToolTest, AClickWithoutADragRecordsNothing) {
    WidgetCanvas* canvas = OpenWithTheTool(0, 0, 0, 0xFF000000u, 0xFFFFFFFFu);
    ASSERT_NE(canvas, nullptr);
    const std::vector<int> stepsBefore = HistorySteps(canvas);
    const TDocumentCopy before = CopyDocument(canvas);
    Stroke(canvas, QPointF(50, 50), QPointF(50.3, 50.2), 1);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(HistorySteps(canvas), stepsBefore);
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);
}

TEST_F(GradientToolTest, CustomModeFillsFromTheSelectedGradient) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    Options().SetForeColor(0xFF000000u);
    Options().SetBackColor(0xFFFFFFFFu);
    // The first pattern after the ramps and the resource gradients of the built-in list.
    ASSERT_EQ(window->gradients().at(97).name, L"Barber Pole");
    window->setCurrentGradientIndex(97);
    Trigger(window->toolActionGradient);
    const auto& bar = window->optionBars().grad;
    Choose(bar.type, 3);
    Settle();
    EXPECT_FALSE(bar.shape->isEnabled());
    EXPECT_FALSE(bar.spread->isEnabled());

    const TDocumentCopy before = CopyDocument(canvas);
    const TDocumentCopy after = DragOneStep(canvas, "Gradation2");
    ASSERT_FALSE(after.pixels.empty());
    // Quarters of 25 pixels from the pressed pixel's centre, repeated on both sides.
    struct TSpot {
        int x;
        uint32_t colour;
    };
    const TSpot spots[] = {{20, 0xFFFFFFFFu},  {50, 0xFFE00000u},  {75, 0xFFFFFFFFu},
                           {100, 0xFF0000E0u}, {125, 0xFFFFFFFFu}, {150, 0xFFE00000u}};
    for (const TSpot& s : spots) EXPECT_EQ(At(after, s.x, 90), s.colour) << s.x;

    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);
}

TEST_F(GradientToolTest, CustomModeTakesAConicGradientFromTheList) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    Options().SetForeColor(0xFF000000u);
    Options().SetBackColor(0xFFFFFFFFu);
    // The list entry's own shape governs, as the gradient editor would set it.
    window->gradients().at(0).type = 2;
    window->setCurrentGradientIndex(0);
    Trigger(window->toolActionGradient);
    Choose(window->optionBars().grad.type, 3);
    Settle();
    Stroke(canvas, QPointF(100, 75), QPointF(150, 75), 6);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(NewestStepLabel(canvas), "Gradation2");
    const TDocumentCopy after = CopyDocument(canvas);
    // Round the pressed pixel's centre from the drag's direction: a quarter turn below it, half
    // a turn to its left, three quarters above.
    EXPECT_NEAR(double(At(after, 100, 120) & 0xFF), 63.0, 2.0);
    EXPECT_NEAR(double(At(after, 55, 75) & 0xFF), 127.0, 2.0);
    EXPECT_NEAR(double(At(after, 100, 30) & 0xFF), 191.0, 2.0);
    EXPECT_LT(At(after, 140, 80) & 0xFF, 16u);
}

// Each allocation from the release on fails in turn, until the drag gets its step. A run that
// failed leaves the document as it was with no new step, and the window says memory ran out;
// the run that got its step drew what a drag without failures draws.
TEST_F(GradientToolTest, ADragThatRunsOutOfMemoryLeavesTheDocumentAndSaysSo) {
    WidgetCanvas* clean = OpenWithTheTool(0, 0, 0, 0xFF204060u, 0xFFF0E0D0u);
    ASSERT_NE(clean, nullptr);
    const TDocumentCopy drawn = DragOneStep(clean, "Gradation");
    ASSERT_FALSE(drawn.pixels.empty());

    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas, clean);
    const TDocumentCopy before = CopyDocument(canvas);
    const std::vector<int> steps = HistorySteps(canvas);
    int told = 0;
    bool stepped = false;
    for (int64_t n = 1; n < 2000 && !stepped; ++n) {
        script->texts.clear();
        SendMouse(canvas, QEvent::MouseButtonPress, QPointF(40, 30));
        for (int i = 1; i <= 6; ++i)
            SendMouse(canvas, QEvent::MouseMove, QPointF(40 + 100 * i / 6.0, 30));
        neet::ArmAllocationFailure(n);
        SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(140, 30));
        const bool fired = neet::AllocationFailureFired();
        neet::DisarmAllocationFailure();
        ASSERT_TRUE(Drain(canvas));
        Settle();
        stepped = HistorySteps(canvas).size() != steps.size();
        if (stepped) {
            EXPECT_EQ(NewestStepLabel(canvas), "Gradation") << n;
            EXPECT_EQ(CopyDocument(canvas).pixels, drawn.pixels) << n;
            EXPECT_TRUE(script->texts.isEmpty()) << n;
            break;
        }
        ASSERT_TRUE(fired) << n;
        EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels) << n;
        if (script->texts.isEmpty()) continue;  // a failure before the command's own work
        ASSERT_EQ(script->texts.size(), 1) << n;
        EXPECT_EQ(script->texts[0], uiTextTool(kToolTextProcessFailed)) << n;
        ++told;
    }
    EXPECT_TRUE(stepped);
    EXPECT_GT(told, 0);
}

}  // namespace
}  // namespace documents_test
