// Layer > Add Vector from the menu, up to the layer limit; then the Fill tool on a vector layer
// through the real window: a dragged rectangle, a clicked polygon and a clicked line each become
// one shape object with one "Add (...)" step; Undo and Redo take each back and bring it again;
// Layer mirror flips the shapes as one step; Edit > Paste adds the clipboard's picture as a
// bitmap shape; a save and a reopen give the same shapes and pixels. The Move tool carries the
// shapes along with other selected layers.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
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
    // Opens the Layer menu as a user does; false when "Add Vector" is not there to click.
    bool ClickAddVector() {
        QMenu* menu = window->form()->menu_Layer;
        QAction* entry = window->form()->action_LayerAddVector;
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        // Clicked before the event loop runs, so that nothing can close the menu in between.
        const bool reachable = menu->isVisible() && entry->isVisible() && entry->isEnabled() &&
                               menu->actions().contains(entry);
        if (reachable)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(entry).center());
        else
            menu->close();
        Settle();
        return reachable && !menu->isVisible();
    }
};

TEST_F(VectorShapesWindowTest, LayerMenuAddsAVectorLayerAsOneStepUpToTheLayerLimit) {
    QAction* entry = window->form()->action_LayerAddVector;
    EXPECT_EQ(entry->text(), "Add Vector");
    // No document: the entry shows but cannot be chosen.
    EXPECT_FALSE(ClickAddVector());
    EXPECT_TRUE(entry->isVisible());

    WidgetCanvas* canvas = NewDocument(16, 12, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    const int before = e->GetLayers()->GetCount();
    const int below = e->GetLayers()->GetCurrent();
    const size_t steps = HistorySteps(canvas).size();
    ASSERT_TRUE(ClickAddVector());
    ASSERT_EQ(e->GetLayers()->GetCount(), before + 1);
    EXPECT_EQ(e->GetLayers()->GetCurrent(), below + 1);
    neet::CMangaLayer* added = Current(canvas);
    ASSERT_TRUE(added->IsVector());
    EXPECT_EQ(added->GetWidth(), 16);
    EXPECT_EQ(added->GetHeight(), 12);
    EXPECT_EQ(added->GetVectorList().GetCount(), 0);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Add (Vector)");
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(e->GetLayers()->GetCount(), before);
    EXPECT_FALSE(Current(canvas)->IsVector());
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(e->GetLayers()->GetCount(), before + 1);
    EXPECT_TRUE(Current(canvas)->IsVector());

    // The 1024th layer can still be added; past it the entry is disabled.
    while (e->GetLayers()->GetCount() < 1023) ASSERT_NE(e->AddLayer(nullptr, true, false), nullptr);
    ASSERT_TRUE(ClickAddVector());
    EXPECT_EQ(e->GetLayers()->GetCount(), 1024);
    EXPECT_TRUE(Current(canvas)->IsVector());
    EXPECT_FALSE(ClickAddVector());
    EXPECT_EQ(e->GetLayers()->GetCount(), 1024);
}

// With a raster layer selected beside it, the Move tool carries the vector layer's shapes with
// the pixels as one "Move Layers" step; undo and redo give the fractional points back exactly.
TEST_F(VectorShapesWindowTest, TheMoveToolCarriesShapesWithOtherLayersAndUndoesExactly) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    e->GetLayer(0)->GetImage32().FillRect(10, 10, 20, 20, 0xFF204080u);
    ASSERT_TRUE(ClickAddVector());
    neet::CMangaLayer* layer = Current(canvas);
    Trigger(window->form()->action_ToolFill);
    window->optionBars().fill.shapeKind->setCurrentIndex(3);
    Settle();
    ClickShape(canvas, {{130.25, 20.5}, {180.75, 30.125}, {150.5, 90.375}});
    ASSERT_EQ(layer->GetVectorList().GetCount(), 1);
    const std::vector<neet::TPoint2> drawn = layer->GetVectorList().GetItem(0)->points;
    ASSERT_EQ(drawn.size(), 3u);
    e->layers.SetSelected(0, true);
    ASSERT_EQ(e->layers.CountSelected(), 2);

    const TShapes before = ShapesOf(*layer);
    const neet::TDocumentDigest digestBefore = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    Trigger(window->form()->action_ToolMove);
    Stroke(canvas, QPointF(60.25, 60.5), QPointF(80.5, 71.75), 6);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Layers");
    layer = e->GetLayer(1);
    ASSERT_TRUE(layer->IsVector());
    // The drag of (20.25, 11.25) rounds to (20, 11).
    const neet::CShapeObject* moved = layer->GetVectorList().GetItem(0);
    for (size_t k = 0; k < drawn.size(); ++k) {
        EXPECT_EQ(moved->points[k].x, drawn[k].x + 20);
        EXPECT_EQ(moved->points[k].y, drawn[k].y + 11);
    }
    EXPECT_EQ(e->GetLayer(0)->GetPixelBoundsInDocument(), neet::TRect(30, 21, 20, 20));
    const TShapes after = ShapesOf(*layer);
    const neet::TDocumentDigest digestAfter = DocDigest(canvas);

    for (int round = 0; round < 3; ++round) {
        Trigger(window->form()->action_EditUndo);
        EXPECT_EQ(ShapesOf(*e->GetLayer(1)), before);
        EXPECT_TRUE(neet::SameDocumentState(digestBefore, DocDigest(canvas)))
            << neet::DescribeDigestDifference(digestBefore, DocDigest(canvas));
        Trigger(window->form()->action_EditRedo);
        EXPECT_EQ(ShapesOf(*e->GetLayer(1)), after);
        EXPECT_TRUE(neet::SameDocumentState(digestAfter, DocDigest(canvas)))
            << neet::DescribeDigestDifference(digestAfter, DocDigest(canvas));
    }
}

TEST_F(VectorShapesWindowTest, FillShapesBecomeObjectsUndoneRedoneMirroredAndSaved) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ClickAddVector());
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
