// Layer > Add Vector from the menu, up to the layer limit; then the Fill tool on a vector layer
// through the real window: a dragged rectangle, a clicked polygon and a clicked line each become
// one shape object with one "Add (...)" step; Undo and Redo take each back and bring it again;
// Layer mirror flips the shapes as one step; Edit > Paste adds the clipboard's picture as a
// bitmap shape; a save and a reopen give the same shapes and pixels. The Move tool carries the
// shapes along with other selected layers, showing them at the drag's offset before the release,
// and snaps a shape moved alone to the grid; Layer > Align moves shapes with other layers.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/filter/dialog_filter_align.h"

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
    // A 200 x 150 document: a blue square on the raster layer and, on a vector layer above it, one
    // polygon through fractional points.
    void SquareAndTriangle(WidgetCanvas*& canvas, neet::CMangaLayer*& layer) {
        canvas = NewDocument(200, 150, 72);
        ASSERT_NE(canvas, nullptr);
        canvas->engine()->GetLayer(0)->GetImage32().FillRect(10, 10, 20, 20, 0xFF204080u);
        ASSERT_TRUE(ClickAddVector());
        layer = Current(canvas);
        Trigger(window->form()->action_ToolFill);
        window->optionBars().fill.shapeKind->setCurrentIndex(3);
        Settle();
        ClickShape(canvas, {{130.25, 20.5}, {180.75, 30.125}, {150.5, 90.375}});
        ASSERT_EQ(layer->GetVectorList().GetCount(), 1);
        ASSERT_EQ(layer->GetVectorList().GetItem(0)->points.size(), 3u);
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
    // Undo and redo, three times over, give the layer's shapes and the document back exactly.
    void ExpectExactUndoRedo(WidgetCanvas* canvas, const std::function<neet::CMangaLayer*()>& layer,
                             const TShapes& before, const neet::TDocumentDigest& digestBefore,
                             const TShapes& after, const neet::TDocumentDigest& digestAfter) {
        for (int round = 0; round < 3; ++round) {
            Trigger(window->form()->action_EditUndo);
            EXPECT_EQ(ShapesOf(*layer()), before);
            EXPECT_TRUE(neet::SameDocumentState(digestBefore, DocDigest(canvas)))
                << neet::DescribeDigestDifference(digestBefore, DocDigest(canvas));
            Trigger(window->form()->action_EditRedo);
            EXPECT_EQ(ShapesOf(*layer()), after);
            EXPECT_TRUE(neet::SameDocumentState(digestAfter, DocDigest(canvas)))
                << neet::DescribeDigestDifference(digestAfter, DocDigest(canvas));
        }
    }
    // Opens the Layer menu as a user does; false when "Add Vector" is not there to click.
    bool ClickAddVector() {
        return ClickMenuEntry(window->form()->menu_Layer, window->form()->action_LayerAddVector);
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
    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
    ASSERT_NO_FATAL_FAILURE(SquareAndTriangle(canvas, layer));
    neet::CMangaEngine* e = canvas->engine();
    const std::vector<neet::TPoint2> drawn = layer->GetVectorList().GetItem(0)->points;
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

    ExpectExactUndoRedo(
        canvas, [&] { return e->GetLayer(1); }, before, digestBefore, after, digestAfter);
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

// With the grid ruler on from the Snap menu, the Move tool's drag of a shape ends with its corner
// on the grid: one "Move Vector" step whose undo and redo give shapes and document back exactly.
TEST_F(VectorShapesWindowTest, TheMoveToolSnapsAShapeToTheGridAsOneExactStep) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_TRUE(ClickAddVector());
    neet::CMangaLayer* layer = Current(canvas);
    Trigger(window->form()->action_ToolFill);
    window->optionBars().fill.shapeKind->setCurrentIndex(0);
    Settle();
    Stroke(canvas, QPointF(30, 30), QPointF(120, 100), 6);
    ASSERT_EQ(layer->GetVectorList().GetCount(), 1);
    const neet::TRect drawn = layer->GetVectorList().GetItem(0)->box;
    ASSERT_EQ(drawn.x, 30);
    ASSERT_EQ(drawn.y, 30);

    // A grid of 100 pixels in 4 steps of 25.
    neet::CMangaGridSetting& grid = neet::CMangaManager::Instance().GetSettings()->grid;
    const neet::CMangaGridSetting gridBefore = grid;
    grid.unit = neet::kGridPixels;
    grid.pixelX = grid.pixelY = 100;
    grid.subdivisions = 4;
    Trigger(window->form()->action_SnapGrid);
    ASSERT_EQ(neet::CMangaManager::Instance().GetSnapState()->kind, neet::kSnapGrid);

    const TShapes before = ShapesOf(*layer);
    const neet::TDocumentDigest digestBefore = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    Trigger(window->form()->action_ToolMove);
    // (13.4, -1.8) rounds to (13, -2): the corner at (43, 28) goes to the grid's (50, 25).
    Stroke(canvas, QPointF(60, 60), QPointF(73.4, 58.2), 6);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Vector");
    layer = e->GetLayer(e->GetLayers()->GetCurrent());
    const neet::CShapeObject* moved = layer->GetVectorList().GetItem(0);
    EXPECT_EQ(moved->box.x, 50);
    EXPECT_EQ(moved->box.y, 25);
    EXPECT_EQ(moved->box.w, drawn.w);
    EXPECT_EQ(layer->GetImage32().GetPixel(40, 60), 0u);
    EXPECT_NE(layer->GetImage32().GetPixel(moved->box.x + moved->box.w - 10, 26), 0u);
    const TShapes after = ShapesOf(*layer);
    const neet::TDocumentDigest digestAfter = DocDigest(canvas);

    ExpectExactUndoRedo(
        canvas, [&] { return Current(canvas); }, before, digestBefore, after, digestAfter);
    Trigger(window->form()->action_SnapOff);
    grid = gridBefore;
}

// Layer > Align with a vector layer among the selected ones: its shapes go to the raster layer's
// left edge as one "Layer Move Each" step, and undo and redo give everything back exactly.
TEST_F(VectorShapesWindowTest, AligningLayersFromTheMenuMovesVectorShapesAsOneExactStep) {
    WidgetCanvas* canvas = nullptr;
    neet::CMangaLayer* layer = nullptr;
    ASSERT_NO_FATAL_FAILURE(SquareAndTriangle(canvas, layer));
    neet::CMangaEngine* e = canvas->engine();
    const std::vector<neet::TPoint2> drawn = layer->GetVectorList().GetItem(0)->points;
    e->layers.SetSelected(0, true);
    ASSERT_EQ(e->layers.CountSelected(), 2);
    const int left = layer->GetContentBoundsCached().x;
    ASSERT_GT(left, 100);

    const TShapes before = ShapesOf(*layer);
    const neet::TDocumentDigest digestBefore = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogFilterAlign*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->positionCombo()->setCurrentIndex(0);  // left edges
        dialog->accept();
    });
    Trigger(window->form()->action_LayerAlign);
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Move Each");
    layer = e->GetLayer(1);
    ASSERT_TRUE(layer->IsVector());
    const neet::CShapeObject* moved = layer->GetVectorList().GetItem(0);
    for (size_t k = 0; k < drawn.size(); ++k) {
        EXPECT_EQ(moved->points[k].x, drawn[k].x + (10 - left));
        EXPECT_EQ(moved->points[k].y, drawn[k].y);
    }
    EXPECT_EQ(layer->GetContentBoundsCached().x, 10);
    EXPECT_EQ(e->GetLayer(0)->GetPixelBoundsInDocument(), neet::TRect(10, 10, 20, 20));
    const TShapes after = ShapesOf(*layer);
    const neet::TDocumentDigest digestAfter = DocDigest(canvas);

    ExpectExactUndoRedo(
        canvas, [&] { return e->GetLayer(1); }, before, digestBefore, after, digestAfter);
}

// Mid-drag of a vector layer and a raster layer with the Move tool, the screen shows both at the
// drag's offset, the shapes included, exactly as the finished move shows them.
TEST_F(VectorShapesWindowTest, AMultiLayerDragShowsTheShapesAtTheOffsetMidDrag) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    e->GetLayer(0)->GetImage32().FillRect(10, 10, 20, 20, 0xFF204080u);
    ASSERT_TRUE(ClickAddVector());
    neet::CMangaLayer* layer = Current(canvas);
    Trigger(window->form()->action_ToolFill);
    window->optionBars().fill.shapeKind->setCurrentIndex(0);
    Settle();
    Stroke(canvas, QPointF(100, 30), QPointF(150, 70), 6);
    ASSERT_EQ(layer->GetVectorList().GetCount(), 1);
    e->layers.SetSelected(0, true);
    ASSERT_EQ(e->layers.CountSelected(), 2);
    PlaceAtOrigin(canvas);
    const auto grab = [&]() {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32).copy(0, 0, 200, 150);
    };
    const QImage still = grab();
    // The transparent canvas shows as a light checkerboard; the shape shows in its own opaque
    // colour (the foreground an earlier test left).
    const uint32_t shapeColour = layer->GetImage32().GetPixel(110, 40);
    ASSERT_EQ(shapeColour >> 24, 0xFFu);
    ASSERT_EQ(still.pixel(110, 40), shapeColour);
    ASSERT_EQ(still.pixel(15, 15), 0xFF204080u);

    Trigger(window->form()->action_ToolMove);
    const size_t steps = HistorySteps(canvas).size();
    // Pressed and dragged by (20.4, 11.3), not released: the move is pending.
    const QPointF from(60, 60), to(80.4, 71.3);
    SendMouse(canvas, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 6; ++i)
        SendMouse(canvas, QEvent::MouseMove, from + (to - from) * (i / 6.0));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    canvas->onUpdate();
    Settle();
    const QImage mid = grab();
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    // The shape's top-left part is uncovered, its far corner reached; the square went as well.
    EXPECT_NE(mid.pixel(105, 35), still.pixel(105, 35));
    EXPECT_EQ(mid.pixel(165, 78), still.pixel(145, 67));
    EXPECT_NE(mid.pixel(15, 15), still.pixel(15, 15));
    EXPECT_EQ(mid.pixel(35, 26), still.pixel(15, 15));

    SendMouse(canvas, QEvent::MouseButtonRelease, to);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Layers");
    canvas->onUpdate();
    Settle();
    // The preview was the move itself, pixel for pixel.
    const QImage done = grab();
    int differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) differing += mid.pixel(x, y) != done.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace documents_test
