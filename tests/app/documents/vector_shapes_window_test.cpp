// The Fill tool on a vector layer through the real window: a dragged rectangle, a clicked polygon
// and a clicked line each become one shape object with one "Add (...)" step; Undo and Redo take
// each back and bring it again; Layer mirror flips the shapes as one step; Edit > Paste adds the
// clipboard's picture as a bitmap shape; a save and a reopen give the same shapes and pixels.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QTest>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace documents_test {
namespace {

// What a user can tell apart of a vector layer: each shape's kind, box, points, colour and
// style, and the layer's drawn pixels.
struct TShapes {
    std::vector<int> kinds;
    std::vector<std::vector<double>> geometry;
    std::vector<uint32_t> pixels;
    bool operator==(const TShapes& o) const {
        return kinds == o.kinds && geometry == o.geometry && pixels == o.pixels;
    }
};

TShapes ShapesOf(const neet::CMangaLayer& layer) {
    TShapes s;
    const neet::CMangaLayerVector& list = layer.GetVectorList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const neet::CShapeObject* shape = list.GetItem(i);
        s.kinds.push_back(shape->GetKind());
        std::vector<double> g = {double(shape->box.x),        double(shape->box.y),
                                 double(shape->box.w),        double(shape->box.h),
                                 double(shape->style.colour), double(shape->style.opacity),
                                 double(shape->style.aa),     double(shape->style.r)};
        for (const neet::TPoint2& p : shape->points) {
            g.push_back(p.x);
            g.push_back(p.y);
        }
        s.geometry.push_back(g);
    }
    const auto& image = layer.GetImage32();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) s.pixels.push_back(image.GetPixel(x, y));
    return s;
}

class VectorShapesWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(2600, 800);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    // Clicks that collect points, the last one a double-click that ends the shape.
    void ClickShape(WidgetCanvas* canvas, const std::vector<QPointF>& points) {
        for (const QPointF& p : points) {
            SendMouse(canvas, QEvent::MouseButtonPress, p);
            SendMouse(canvas, QEvent::MouseButtonRelease, p);
        }
        SendMouse(canvas, QEvent::MouseButtonDblClick, points.back());
        SendMouse(canvas, QEvent::MouseButtonRelease, points.back());
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    neet::CMangaLayer* Current(WidgetCanvas* canvas) {
        neet::CMangaEngine* e = canvas->engine();
        return e->GetLayer(e->GetLayers()->GetCurrent());
    }
};

TEST_F(VectorShapesWindowTest, FillShapesBecomeObjectsUndoneRedoneMirroredAndSaved) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "onLayerAddVector"));
    Settle();
    neet::CMangaLayer* layer = Current(canvas);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->IsVector());
    const size_t steps = HistorySteps(canvas).size();
    neet::CMangaLayerVector& list = layer->GetVectorList();

    // A dragged rectangle.
    Trigger(window->form()->action_ToolFill);
    window->optionBars().fill.shapeKind->setCurrentIndex(0);
    Settle();
    Stroke(canvas, QPointF(30, 30), QPointF(120, 100), 6);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Add (Rect)");
    EXPECT_EQ(list.GetItem(0)->GetKind(), neet::kShapeRect);
    EXPECT_EQ(list.GetItem(0)->style.name, L"Rect 1");
    EXPECT_NE(layer->GetImage32().GetPixel(60, 60), 0u);
    EXPECT_EQ(layer->GetImage32().GetPixel(150, 60), 0u);

    // A clicked polygon, above the rectangle.
    window->optionBars().fill.shapeKind->setCurrentIndex(3);
    Settle();
    ClickShape(canvas, {{130, 20}, {190, 20}, {190, 80}, {130, 80}});
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(NewestStepLabel(canvas), "Add (Polygon)");
    EXPECT_EQ(list.GetItem(1)->GetKind(), neet::kShapePolygon);
    EXPECT_EQ(list.GetItem(1)->points.size(), 4u);
    EXPECT_EQ(list.GetItem(1)->style.name, L"Polygon 2");
    EXPECT_NE(layer->GetImage32().GetPixel(160, 50), 0u);

    // A clicked line: the Fill tool's line mode has no entry on the bar.
    neet::CMangaManager::Instance().GetToolState()->fillMode = neet::kFillLine;
    ClickShape(canvas, {{20, 130}, {180, 130}});
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(NewestStepLabel(canvas), "Add (Line)");
    EXPECT_EQ(list.GetItem(2)->GetKind(), neet::kShapeLine);
    EXPECT_NE(layer->GetImage32().GetPixel(100, 130), 0u);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 3);

    // Undo takes each shape back, newest first; Redo brings each again as it was.
    const TShapes three = ShapesOf(*layer);
    for (int n = 2; n >= 0; --n) {
        Trigger(window->form()->action_EditUndo);
        EXPECT_EQ(list.GetCount(), n);
    }
    EXPECT_EQ(layer->GetImage32().GetPixel(60, 60), 0u);
    for (int n = 1; n <= 3; ++n) {
        Trigger(window->form()->action_EditRedo);
        EXPECT_EQ(list.GetCount(), n);
    }
    EXPECT_EQ(ShapesOf(*layer), three);

    // Layer mirror flips every shape across the canvas as one step, and undoes exactly.
    Trigger(window->form()->action_LayerHorizontally);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Mirror");
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 4);
    layer = Current(canvas);
    const neet::CShapeObject* rect = layer->GetVectorList().GetItem(0);
    EXPECT_EQ(rect->box.x, 200 - (30 + 90));
    EXPECT_NE(layer->GetImage32().GetPixel(199 - 60, 60), 0u);
    const TShapes mirrored = ShapesOf(*layer);
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(ShapesOf(*Current(canvas)), three);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(ShapesOf(*Current(canvas)), mirrored);

    // Edit > Paste on a vector layer adds the clipboard's picture as a bitmap shape, one step.
    QImage clip(12, 8, QImage::Format_ARGB32);
    clip.fill(QColor(200, 40, 40));
    QApplication::clipboard()->setImage(clip);
    Trigger(window->form()->action_EditPaste);
    layer = Current(canvas);
    ASSERT_TRUE(layer->IsVector());
    ASSERT_EQ(layer->GetVectorList().GetCount(), 4);
    EXPECT_EQ(NewestStepLabel(canvas), "Paste (32bpp)");
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 5);
    const neet::CShapeObject* bitmap = layer->GetVectorList().GetList().GetCurrentItem();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetKind(), neet::kShapeBitmap);
    EXPECT_EQ(bitmap->box.w, 12);
    EXPECT_EQ(bitmap->box.h, 8);
    EXPECT_EQ(layer->GetImage32().GetPixel(bitmap->box.x + 5, bitmap->box.y + 4), 0xFFC82828u);
    const TShapes pasted = ShapesOf(*layer);
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(ShapesOf(*Current(canvas)), mirrored);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(ShapesOf(*Current(canvas)), pasted);

    // Saved and opened again: the same shapes, the same pixels.
    const QString path = TempPath("shapes.mdp");
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    CloseAll();
    WidgetCanvas* again = window->openFileInNewCanvas(path, true, false);
    ASSERT_NE(again, nullptr);
    Settle();
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    neet::CMangaEngine* doc = again->engine();
    neet::CMangaLayer* reopened = nullptr;
    for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
        if (doc->GetLayer(i)->IsVector()) reopened = doc->GetLayer(i);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(ShapesOf(*reopened), pasted);
}

}  // namespace
}  // namespace documents_test
