// In the real window: the Operation tool's selection rectangle, and panel frames of a vector
// layer cut with the divide tool and split by Divide; the canvas shows a cut at once.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRect>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/dialog_material.h"

namespace documents_test {
namespace {

class PanelDivideWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(1200, 800);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
        // The ruler lives in the manager, which outlives each window.
        Snap() = neet::CMangaSnapState();
    }
    void TearDown() override {
        Snap() = neet::CMangaSnapState();
        DocumentWindowTest::TearDown();
    }
    // The pointer moved over the canvas with no button down.
    void Hover(WidgetCanvas* canvas, QPointF p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                         Qt::NoButton, keys);
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    static QImage Grab(WidgetCanvas* canvas) {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Pixels of the box (x0..x1, y0..y1) that differ between the two pictures.
    static int Differing(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    neet::CMangaSnapState& Snap() { return *neet::CMangaManager::Instance().GetSnapState(); }
    // A new vector layer, made current, holding one frame rectangle.
    neet::CMangaLayer* AddFrameLayer(WidgetCanvas* canvas, int x, int y, int w, int h, int line) {
        neet::CMangaEngine* e = canvas->engine();
        int32_t v = -1;
        neet::CMangaLayer* layer = e->AddVectorLayer(&v, false, false);
        e->SetActiveLayer(v);
        neet::CShapeObject* frame = layer->GetVectorList().AddObject(nullptr);
        frame->SetOwner(e);
        frame->SetRectFrame(x, y, w, h, line);
        return layer;
    }
};

TEST_F(PanelDivideWindowTest, TheOperationToolShowsItsSelectionRectangleWhileDragging) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    int32_t a = -1;
    e->AddLayer(&a, false, false)->GetImage32().FillRect(100, 100, 10, 10, 0xff203040u);
    Trigger(window->toolActionOperation);
    QTest::mouseClick(window->optionBars().path.layers, Qt::LeftButton);
    Settle();
    const QImage idle = Grab(canvas);
    // Pressed and dragged, not released: the rectangle from the press to the pointer.
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(20, 30));
    SendMouse(canvas, QEvent::MouseMove, QPointF(150, 130));
    SendMouse(canvas, QEvent::MouseMove, QPointF(220, 160));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    const QImage dragging = Grab(canvas);
    // Each side, away from the corners; inside the rectangle nothing changes.
    EXPECT_GT(Differing(idle, dragging, 80, 28, 160, 32), 0);
    EXPECT_GT(Differing(idle, dragging, 80, 158, 160, 162), 0);
    EXPECT_GT(Differing(idle, dragging, 18, 60, 22, 120), 0);
    EXPECT_GT(Differing(idle, dragging, 218, 60, 222, 120), 0);
    EXPECT_EQ(Differing(idle, dragging, 40, 50, 90, 90), 0);
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(220, 160));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(e->GetLayers()->GetSelectedIndices(), (std::vector<int32_t>{a}));
    // The release takes the rectangle away.
    EXPECT_EQ(Differing(idle, Grab(canvas), 0, 0, 299, 199), 0);

    // The objects mode picks shapes of vector layers only: no rectangle over a raster layer.
    QTest::mouseClick(window->optionBars().path.objects, Qt::LeftButton);
    Settle();
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(20, 30));
    SendMouse(canvas, QEvent::MouseMove, QPointF(220, 160));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(Differing(idle, Grab(canvas), 0, 0, 299, 199), 0);
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(220, 160));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

TEST_F(PanelDivideWindowTest, TheDivideToolCutsTheFrameShapesOfAVectorLayer) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* layer = AddFrameLayer(canvas, 20, 20, 260, 160, 3);
    neet::CShapeList& list = layer->GetVectorList().GetList();
    Trigger(window->toolActionDivide);
    Settle();
    // A vertical drag: the panel gaps of the settings, 2 mm at 72 dpi (5 pixels).
    Stroke(canvas, QPointF(150, 5), QPointF(150, 195), 4);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(NewestStepLabel(canvas), "Div Frame");
    auto box = [&](int i) {
        const neet::TRect& r = list.GetItem(i)->box;
        return QRect(r.x, r.y, r.w, r.h);
    };
    EXPECT_EQ(box(0), QRect(20, 20, 127, 160));
    EXPECT_EQ(box(1), QRect(152, 20, 128, 160));
    Trigger(window->form()->action_EditUndo);
    ASSERT_EQ(layer->GetVectorList().GetCount(), 1);
    EXPECT_EQ(layer->GetVectorList().GetItem(0)->box.w, 260);
    Trigger(window->form()->action_EditRedo);
    ASSERT_EQ(layer->GetVectorList().GetCount(), 2);
    // Across both pieces: the y gap, 6 mm at 72 dpi (17 pixels), about y = 100.
    Stroke(canvas, QPointF(5, 100), QPointF(295, 100), 4);
    neet::CShapeList& after = layer->GetVectorList().GetList();
    ASSERT_EQ(after.GetCount(), 4);
    EXPECT_EQ(HistorySteps(canvas).size(), 2u);
    const neet::TRect& top = after.GetItem(0)->box;
    const neet::TRect& bottom = after.GetItem(2)->box;
    EXPECT_EQ(top.y + top.h, 91);
    EXPECT_EQ(bottom.y, 108);
    // The layer's picture shows the cut: the gap column is empty, the frame lines are drawn.
    const neet::CImageTile<neet::CImage32, 128>& image = layer->GetImage32();
    EXPECT_EQ(image.GetPixel(150, 60) >> 24, 0u);
    EXPECT_NE(image.GetPixel(21, 60) >> 24, 0u);
}

TEST_F(PanelDivideWindowTest, DivideSplitsTheFrameRectangleOfAVectorLayerAtTheOrigin) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* layer = AddFrameLayer(canvas, 0, 0, 300, 200, 2);
    auto divide = [&](int rows, int columns) {
        script->push([rows, columns](QWidget* modal) {
            auto* dialog = qobject_cast<DialogMaterialDivide*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->horizontalSpin()->setValue(rows);
            dialog->verticalSpin()->setValue(columns);
            dialog->accept();
        });
        Trigger(window->form()->action_LayerMaterialDivide);
        EXPECT_EQ(script->remaining(), 0);
    };
    // 1 x 1 does nothing.
    divide(1, 1);
    EXPECT_TRUE(HistorySteps(canvas).empty());
    // Gaps of 1 mm at 72 dpi are 2 pixels: cells of 98 x 99.
    divide(2, 3);
    neet::CShapeList& list = layer->GetVectorList().GetList();
    ASSERT_EQ(list.GetCount(), 6);
    EXPECT_EQ(NewestStepLabel(canvas), "Div Frame (Vector)");
    const neet::TRect& last = list.GetItem(0)->box;
    EXPECT_EQ(QRect(last.x, last.y, last.w, last.h), QRect(200, 101, 98, 99));
    const neet::TRect& first = list.GetItem(5)->box;
    EXPECT_EQ(QRect(first.x, first.y, first.w, first.h), QRect(0, 0, 98, 99));
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(layer->GetVectorList().GetCount(), 1);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(layer->GetVectorList().GetCount(), 6);
}

// The divide tool chosen from the tool bar, as a user does; then a cut across a panel frame of a
// vector layer and across one of a raster layer's panel materials: the canvas shows the two
// frames at once, with no zoom or scroll to draw it again.
TEST_F(PanelDivideWindowTest, TheCanvasShowsTheCutFramesAtOnce) {
    const struct {
        const char* layer;
        bool vector;
    } cases[] = {{"vector frame", true}, {"panel material", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        WidgetCanvas* canvas = NewDocument(300, 200, 72);
        ASSERT_NE(canvas, nullptr);
        const QImage blank = Grab(canvas);
        if (c.vector) {
            ASSERT_TRUE(AddFrameLayer(canvas, 20, 20, 260, 160, 3)->RasterizeVector());
        } else {
            ASSERT_TRUE(canvas->controller()->Frame().AddPanelMaterial(20, 20, 260, 160, 3, false));
        }
        canvas->onUpdateDirty();
        QToolBar* tools = window->findChild<QToolBar*>("ToolBar");
        ASSERT_NE(tools, nullptr);
        QWidget* button = tools->widgetForAction(window->toolActionDivide);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        ASSERT_TRUE(window->toolActionDivide->isChecked());
        const QImage before = Grab(canvas);
        // The frame shows before the cut.
        ASSERT_GT(Differing(blank, before, 15, 60, 25, 140), 0);
        const size_t steps = HistorySteps(canvas).size();
        Stroke(canvas, QPointF(150, 5), QPointF(150, 195), 4);
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        const QImage after = Grab(canvas);
        // The two new sides, either side of x = 150, along the middle of the frame.
        EXPECT_GT(Differing(before, after, 140, 60, 160, 140), 0);
        // The frame's outer sides stay where they were.
        EXPECT_EQ(Differing(before, after, 15, 60, 25, 140), 0);
        CloseAll();
    }
}

}  // namespace
}  // namespace documents_test
