// Pen layers in the real window: Layer > Add Pen, three strokes with a pen's pressure, each one
// recorded with its points and one "Brush" step, Undo and Redo taking the stroke away and back
// with its pixels, and File > Save As then File > Open giving the same strokes and pixels; the
// Operation and Move tools on strokes, alone and with other layers.
#include <QComboBox>
#include <QTabletEvent>
#include <QTest>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/material/layer_overlay.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/mdp/mdp_material_fixture.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/file_dialogs.h"

namespace documents_test {
namespace pen_layer_window_test {

class PathChooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return path;
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&, QString*) override {
        return path;
    }
    QString path;
};

class PenLayerWindow : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }
    void Tablet(WidgetCanvas* canvas, QEvent::Type type, QPointF p, double pressure) {
        const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent event(type, p, canvas->mapToGlobal(p.toPoint()), QTabletEvent::Stylus,
                           QTabletEvent::Pen, pressure, 0, 0, 0.0, 0.0, 0, Qt::NoModifier, 1,
                           type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, held);
        QApplication::sendEvent(canvas, &event);
    }
    // A pen stroke along the line, the pressure rising from low to full and falling again.
    void PenStroke(WidgetCanvas* canvas, QPointF from, QPointF to) {
        Tablet(canvas, QEvent::TabletPress, from, 0.1);
        const int moves = 40;
        for (int i = 1; i <= moves; ++i) {
            const double t = double(i) / moves;
            Tablet(canvas, QEvent::TabletMove, from + (to - from) * t,
                   0.1 + 0.9 * (1.0 - std::fabs(2.0 * t - 1.0)));
        }
        Tablet(canvas, QEvent::TabletRelease, to, 0.0);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    static const neet::CPenStrokeList* Strokes(WidgetCanvas* canvas) {
        neet::CMangaEngine* doc = canvas->engine();
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
            if (doc->GetLayer(i)->IsPen())
                return neet::CPenStrokeList::Find(doc->GetLayer(i)->GetPen());
        return nullptr;
    }
    static neet::CMangaLayer* PenLayer(WidgetCanvas* canvas) {
        neet::CMangaEngine* doc = canvas->engine();
        for (int i = 0; i < doc->GetLayers()->GetCount(); ++i)
            if (doc->GetLayer(i)->IsPen()) return doc->GetLayer(i);
        return nullptr;
    }
    static std::vector<uint32_t> Pixels(neet::CMangaLayer* layer) {
        std::vector<uint32_t> out;
        const neet::CImageTile32& image = layer->GetImage32();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
        return out;
    }
    // Largest difference of an alpha, or of a channel weighted by its alpha: a transparent
    // pixel's colour does not count.
    static int MaxChannelDifference(const std::vector<uint32_t>& a,
                                    const std::vector<uint32_t>& b) {
        int worst = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const int pa = int(a[i] >> 24), qa = int(b[i] >> 24);
            worst = std::max(worst, std::abs(pa - qa));
            for (int s = 0; s < 24; s += 8) {
                const int pc = (int((a[i] >> s) & 255) * pa + 127) / 255;
                const int qc = (int((b[i] >> s) & 255) * qa + 127) / 255;
                worst = std::max(worst, std::abs(pc - qc));
            }
        }
        return worst;
    }
    PathChooser chooser;
};

TEST_F(PenLayerWindow, StrokesAreKeptUndoneRedoneSavedAndReopened) {
    WidgetCanvas* canvas = NewDocument(320, 240, 350);
    ASSERT_NE(canvas, nullptr);
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerAddPen);
    neet::CMangaLayer* layer = PenLayer(canvas);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(canvas->engine()->GetLayer(canvas->engine()->GetLayers()->GetCurrent()), layer);

    const int steps = int(HistorySteps(canvas).size());
    PenStroke(canvas, QPointF(30, 40), QPointF(290, 60));
    PenStroke(canvas, QPointF(40, 200), QPointF(280, 110));
    PenStroke(canvas, QPointF(160, 20), QPointF(170, 220));
    ASSERT_EQ(int(HistorySteps(canvas).size()), steps + 3);
    EXPECT_EQ(NewestStepLabel(canvas), "Brush");
    const neet::CPenStrokeList* strokes = Strokes(canvas);
    ASSERT_NE(strokes, nullptr);
    ASSERT_EQ(strokes->GetCount(), 3);
    for (const neet::CPenStroke& s : strokes->GetStrokes()) {
        ASSERT_GE(s.input.points.size(), 10u);
        double low = 1.0, high = 0.0;
        for (const neet::TStrokePoint& p : s.input.points) {
            low = std::min(low, p.pen.pressure);
            high = std::max(high, p.pen.pressure);
        }
        EXPECT_LT(low, 0.5);
        EXPECT_GT(high, 0.8);
    }
    const std::vector<uint32_t> drawn = Pixels(layer);
    EXPECT_NE(layer->GetImage32().GetPixel(165, 120) >> 24, 0u);

    // Undo takes the last stroke and its pixels; Redo gives both back.
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(Strokes(canvas)->GetCount(), 2);
    EXPECT_EQ(layer->GetImage32().GetPixel(165, 120) >> 24, 0u);
    Trigger(window->form()->action_EditRedo);
    ASSERT_EQ(Strokes(canvas)->GetCount(), 3);
    EXPECT_EQ(Pixels(layer), drawn);

    // The strokes drawn again from their records give the live pixels, within one.
    layer->RenderPen();
    const std::vector<uint32_t> redrawn = Pixels(layer);
    EXPECT_NE(layer->GetImage32().GetPixel(165, 120) >> 24, 0u);
    EXPECT_EQ(layer->GetImage32().GetPixel(5, 230) >> 24, 0u);
    ASSERT_EQ(redrawn.size(), drawn.size());
    EXPECT_LE(MaxChannelDifference(drawn, redrawn), 1);
    int worst = 0;

    const size_t lastPoints = strokes->GetStroke(2)->input.points.size();

    // Saved and opened again: the same strokes, the same pixels (points are stored with six
    // significant digits, so within the same rounding).
    chooser.path = TempPath("pen.mdp");
    Trigger(window->form()->action_FileSaveAs);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    CloseAll();
    Trigger(window->form()->action_FileOpen);
    Settle();
    ASSERT_FALSE(window->canvasList().empty());
    WidgetCanvas* again = window->canvasList().back();
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    neet::CMangaLayer* reopened = PenLayer(again);
    ASSERT_NE(reopened, nullptr);
    const neet::CPenStrokeList* back = Strokes(again);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetCount(), 3);
    EXPECT_EQ(back->GetStroke(2)->input.points.size(), lastPoints);
    const std::vector<uint32_t> opened = Pixels(reopened);
    ASSERT_EQ(opened.size(), redrawn.size());
    worst = 0;
    for (size_t i = 0; i < opened.size(); ++i)
        worst = std::max(worst, std::abs(int(opened[i] >> 24) - int(redrawn[i] >> 24)));
    EXPECT_LE(worst, 2);
}

// Users expect it: Layer > Clear with strokes selected takes just those
// strokes, as one step; with none selected, every stroke goes, so no redraw brings them back.
TEST_F(PenLayerWindow, LayerClearTakesTheSelectedStrokesAsOneStep) {
    WidgetCanvas* canvas = NewDocument(320, 240, 350);
    ASSERT_NE(canvas, nullptr);
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerAddPen);
    neet::CMangaLayer* layer = PenLayer(canvas);
    ASSERT_NE(layer, nullptr);
    PenStroke(canvas, QPointF(30, 40), QPointF(290, 40));
    PenStroke(canvas, QPointF(30, 120), QPointF(290, 120));
    PenStroke(canvas, QPointF(30, 200), QPointF(290, 200));
    const std::vector<uint32_t> drawn = Pixels(layer);
    neet::CPenStrokeList* list = neet::CPenStrokeList::Find(layer->GetPen());
    ASSERT_NE(list, nullptr);
    list->SelectInRect(0, 100, 320, 40, 0);
    ASSERT_EQ(list->GetSelectedIndices(), std::vector<int>({1}));

    const int steps = int(HistorySteps(canvas).size());
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerClear);
    EXPECT_EQ(int(HistorySteps(canvas).size()), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Clear (Strokes)");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(layer->GetImage32().GetPixel(160, 120) >> 24, 0u);
    EXPECT_NE(layer->GetImage32().GetPixel(160, 40) >> 24, 0u);
    EXPECT_NE(layer->GetImage32().GetPixel(160, 200) >> 24, 0u);

    Trigger(window->form()->action_EditUndo);
    list = neet::CPenStrokeList::Find(PenLayer(canvas)->GetPen());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(Pixels(PenLayer(canvas)), drawn);

    list->ClearSelection();
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerClear);
    list = neet::CPenStrokeList::Find(PenLayer(canvas)->GetPen());
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(PenLayer(canvas)->GetImage32().GetPixel(160, 40) >> 24, 0u);
}

// The canvas timer's road, run until the redraw ends (no clock decides it).
void FinishPenRender(WidgetCanvas* canvas) {
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    while (layer && layer->HasPendingPenWork()) canvas->controller()->RenderPenSlice();
}

std::vector<double> Ys(const neet::CPenStroke& s) {
    std::vector<double> out;
    for (const neet::TStrokePoint& p : s.input.points) out.push_back(p.y);
    return out;
}

// The Operation tool on a pen layer: a rectangle selects the strokes it meets, a drag inside
// the selection box moves them as one step, a drag of a box handle stretches them as one
// "Move Corner" step; undo and redo move them back and forth with their pixels.
TEST_F(PenLayerWindow, TheOperationToolSelectsMovesAndStretchesStrokes) {
    WidgetCanvas* canvas = NewDocument(320, 240, 350);
    ASSERT_NE(canvas, nullptr);
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerAddPen);
    neet::CMangaLayer* layer = PenLayer(canvas);
    ASSERT_NE(layer, nullptr);
    PenStroke(canvas, QPointF(30, 40), QPointF(290, 40));
    PenStroke(canvas, QPointF(30, 120), QPointF(290, 120));
    PenStroke(canvas, QPointF(30, 200), QPointF(290, 200));
    neet::CPenStrokeList* list = neet::CPenStrokeList::Find(layer->GetPen());
    ASSERT_NE(list, nullptr);
    Trigger(window->form()->action_ToolOp);
    ASSERT_TRUE(neet::CMangaManager::Instance().GetToolState()->IsOperationObjects());

    // A rectangle over the middle stroke selects it and records nothing.
    int steps = int(HistorySteps(canvas).size());
    Stroke(canvas, QPointF(10, 100), QPointF(310, 140), 8);
    EXPECT_EQ(list->GetSelectedIndices(), std::vector<int>({1}));
    EXPECT_EQ(int(HistorySteps(canvas).size()), steps);

    // A drag inside the selection box (away from its handles) moves the stroke 30 pixels down,
    // one step.
    const std::vector<double> before = Ys(*list->GetStroke(1));
    Stroke(canvas, QPointF(100, 120), QPointF(100, 150), 6);
    FinishPenRender(canvas);
    EXPECT_EQ(int(HistorySteps(canvas).size()), steps + 1);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_DOUBLE_EQ(list->GetStroke(1)->input.points[i].y, before[i] + 30.0);
    EXPECT_NE(layer->GetImage32().GetPixel(160, 150) >> 24, 0u);
    EXPECT_EQ(layer->GetImage32().GetPixel(160, 120) >> 24, 0u);
    // The other strokes stay.
    EXPECT_DOUBLE_EQ(list->GetStroke(0)->input.points.front().y, 40.0);

    Trigger(window->form()->action_EditUndo);
    FinishPenRender(canvas);
    list = neet::CPenStrokeList::Find(PenLayer(canvas)->GetPen());
    EXPECT_DOUBLE_EQ(list->GetStroke(1)->input.points.front().y, before.front());
    EXPECT_NE(PenLayer(canvas)->GetImage32().GetPixel(160, 120) >> 24, 0u);
    EXPECT_EQ(PenLayer(canvas)->GetImage32().GetPixel(160, 150) >> 24, 0u);
    Trigger(window->form()->action_EditRedo);
    FinishPenRender(canvas);
    list = neet::CPenStrokeList::Find(PenLayer(canvas)->GetPen());
    EXPECT_DOUBLE_EQ(list->GetStroke(1)->input.points.front().y, before.front() + 30.0);

    // The right handle of the box pulled 100 pixels left squeezes the stroke, one step.
    list->ClearSelection();
    list->GetStroke(1)->selected = true;
    const neet::TRect box = list->GetSelectionBounds();
    const double right = box.x + box.w, middle = box.y + box.h * 0.5;
    const double lastX = list->GetStroke(1)->input.points.back().x;
    steps = int(HistorySteps(canvas).size());
    Stroke(canvas, QPointF(right, middle), QPointF(right - 100, middle), 5);
    FinishPenRender(canvas);
    EXPECT_EQ(int(HistorySteps(canvas).size()), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Corner");
    EXPECT_NEAR(list->GetStroke(1)->input.points.back().x, lastX - 100.0 * (lastX - box.x) / box.w,
                1e-6);
    Trigger(window->form()->action_EditUndo);
    list = neet::CPenStrokeList::Find(PenLayer(canvas)->GetPen());
    EXPECT_DOUBLE_EQ(list->GetStroke(1)->input.points.back().x, lastX);

    // A double-click deselects every stroke.
    list->GetStroke(0)->selected = true;
    ASSERT_EQ(list->CountSelected(), 2u);
    SendMouse(canvas, QEvent::MouseButtonDblClick, QPointF(5, 5));
    Settle();
    EXPECT_EQ(list->CountSelected(), 0u);
}

// The Move tool moves a pen layer's strokes, and the layer is drawn again at the new place; the
// step gives back the very strokes and pixels.
TEST_F(PenLayerWindow, TheMoveToolCarriesTheStrokesAndUndoGivesThemBackExactly) {
    WidgetCanvas* canvas = NewDocument(320, 240, 350);
    ASSERT_NE(canvas, nullptr);
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerAddPen);
    neet::CMangaLayer* layer = PenLayer(canvas);
    ASSERT_NE(layer, nullptr);
    PenStroke(canvas, QPointF(30.25, 40.75), QPointF(290.5, 60.125));
    const std::vector<uint32_t> drawn = Pixels(layer);
    const std::vector<double> ys = Ys(*Strokes(canvas)->GetStroke(0));
    Trigger(window->form()->action_ToolMove);
    const int steps = int(HistorySteps(canvas).size());
    Stroke(canvas, QPointF(100, 100), QPointF(130, 140), 6);
    // Return commits the pending move.
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(int(HistorySteps(canvas).size()), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Layer");
    const std::vector<double> moved = Ys(*Strokes(canvas)->GetStroke(0));
    ASSERT_EQ(moved.size(), ys.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_DOUBLE_EQ(moved[i], ys[i] + 40.0);
    EXPECT_NE(PenLayer(canvas)->GetImage32().GetPixel(160, 90) >> 24, 0u);
    EXPECT_EQ(PenLayer(canvas)->GetImage32().GetPixel(160, 50) >> 24, 0u);

    Trigger(window->form()->action_EditUndo);
    ASSERT_EQ(Strokes(canvas)->GetCount(), 1);
    EXPECT_EQ(Ys(*Strokes(canvas)->GetStroke(0)), ys);
    // The history draws a restored pen layer again from its strokes: the live pixels within
    // the rounding of the two painting paths.
    const std::vector<uint32_t> back = Pixels(PenLayer(canvas));
    ASSERT_EQ(back.size(), drawn.size());
    int worst = 0;
    for (size_t i = 0; i < back.size(); ++i)
        worst = std::max(worst, std::abs(int(back[i] >> 24) - int(drawn[i] >> 24)));
    EXPECT_LE(worst, 2);
}

// Every point of every stroke of the layer, in order.
std::vector<double> PointsOf(const neet::CMangaLayer& layer) {
    std::vector<double> out;
    const neet::CPenStrokeList* list = neet::CPenStrokeList::Find(layer.GetPen());
    if (!list) return out;
    for (const neet::CPenStroke& s : list->GetStrokes())
        for (const neet::TStrokePoint& p : s.input.points) {
            out.push_back(p.x);
            out.push_back(p.y);
        }
    return out;
}

// A pen layer selected with a raster and a vector layer: one Move tool drag carries the pixels,
// the shapes and the strokes as one "Move Layers" step, and undo and redo give each of them back
// exactly, three times over.
TEST_F(PenLayerWindow, TheMoveToolCarriesStrokesWithOtherLayersAsOneExactStep) {
    window->resize(2600, 800);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(test_window::Activate(window.get()));
    WidgetCanvas* canvas = NewDocument(320, 240, 350);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    e->GetLayer(0)->GetImage32().FillRect(10, 10, 20, 20, 0xFF204080u);
    // A vector layer with a dragged rectangle.
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Layer, window->form()->action_LayerAddVector));
    Trigger(window->form()->action_ToolFill);
    window->optionBars().fill.shapeKind->setCurrentIndex(0);
    Settle();
    Stroke(canvas, QPointF(200, 150), QPointF(260, 200), 6);
    neet::CMangaLayer* vector = e->GetLayer(1);
    ASSERT_TRUE(vector->IsVector());
    ASSERT_EQ(vector->GetVectorList().GetCount(), 1);
    // A pen layer above with two pressure strokes.
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerAddPen);
    neet::CMangaLayer* pen = PenLayer(canvas);
    ASSERT_NE(pen, nullptr);
    Trigger(window->form()->action_ToolBrush);
    PenStroke(canvas, QPointF(30.25, 60.75), QPointF(290.5, 80.125));
    PenStroke(canvas, QPointF(60.5, 220.25), QPointF(150.75, 120.5));
    FinishPenRender(canvas);
    ASSERT_EQ(Strokes(canvas)->GetCount(), 2);
    for (int i = 0; i < 3; ++i) e->layers.SetSelected(i, true);
    ASSERT_EQ(e->layers.CountSelected(), 3);

    const std::vector<double> pointsBefore = PointsOf(*pen);
    const std::vector<uint32_t> pixelsBefore = Pixels(pen);
    const neet::TRect shapeBefore = vector->GetVectorList().GetItem(0)->box;
    const neet::TDocumentDigest digestBefore = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    Trigger(window->form()->action_ToolMove);
    Stroke(canvas, QPointF(100.25, 100.5), QPointF(120.5, 111.75), 6);
    // Return commits the pending move.
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    FinishPenRender(canvas);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Layers");
    // The drag of (20.25, 11.25) moves every layer by (20, 11).
    EXPECT_EQ(e->GetLayer(0)->GetPixelBoundsInDocument(), neet::TRect(30, 21, 20, 20));
    const neet::TRect shapeAfter = vector->GetVectorList().GetItem(0)->box;
    EXPECT_EQ(shapeAfter.x, shapeBefore.x + 20);
    EXPECT_EQ(shapeAfter.y, shapeBefore.y + 11);
    const std::vector<double> pointsAfter = PointsOf(*pen);
    ASSERT_EQ(pointsAfter.size(), pointsBefore.size());
    for (size_t k = 0; k < pointsAfter.size(); k += 2) {
        EXPECT_EQ(pointsAfter[k], pointsBefore[k] + 20.0);
        EXPECT_EQ(pointsAfter[k + 1], pointsBefore[k + 1] + 11.0);
    }
    const std::vector<uint32_t> pixelsAfter = Pixels(pen);
    EXPECT_NE(pixelsAfter, pixelsBefore);
    const neet::TDocumentDigest digestAfter = DocDigest(canvas);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Trigger(window->form()->action_EditUndo);
        FinishPenRender(canvas);
        EXPECT_EQ(PointsOf(*PenLayer(canvas)), pointsBefore);
        EXPECT_EQ(Pixels(PenLayer(canvas)), pixelsBefore);
        EXPECT_EQ(e->GetLayer(1)->GetVectorList().GetItem(0)->box, shapeBefore);
        EXPECT_TRUE(neet::SameDocumentState(digestBefore, DocDigest(canvas)))
            << neet::DescribeDigestDifference(digestBefore, DocDigest(canvas));
        Trigger(window->form()->action_EditRedo);
        FinishPenRender(canvas);
        EXPECT_EQ(PointsOf(*PenLayer(canvas)), pointsAfter);
        EXPECT_EQ(Pixels(PenLayer(canvas)), pixelsAfter);
        EXPECT_EQ(e->GetLayer(1)->GetVectorList().GetItem(0)->box, shapeAfter);
        EXPECT_TRUE(neet::SameDocumentState(digestAfter, DocDigest(canvas)))
            << neet::DescribeDigestDifference(digestAfter, DocDigest(canvas));
    }
}

// A hand-written file: the page layer with a material of each type and, above it, a pen layer
// of an ink stroke (pressures 1 and 0.37) and an eraser stroke, each with its brush.
const char* const kInkLayer =
    "<Layer name=\"Ink\" width=\"200\" height=\"150\" mode=\"normal\" alpha=\"255\" id=\"1\" "
    "parentId=\"-1\" type=\"pen\"><Pen>"
    "<Obj width=\"6\" aa=\"true\" r=\"16\" g=\"32\" b=\"48\"><Info />"
    "<V x=\"20.5\" y=\"30\" /><V x=\"60\" y=\"50\" p=\"0.37\" /><V x=\"150\" y=\"60\" />"
    "<V x=\"170\" y=\"100\" p=\"0.37\" /></Obj>"
    "<Obj width=\"4\" aa=\"true\" r=\"255\" g=\"255\" b=\"255\" eraser=\"true\"><Info />"
    "<V x=\"100\" y=\"20\" p=\"0.37\" /><V x=\"100\" y=\"120\" /></Obj>"
    "</Pen></Layer>";

struct TComicFile {
    std::vector<int> kinds;
    std::vector<uint32_t> materialPixels;
    std::vector<double> points;
    std::vector<uint32_t> inkPixels;
    bool operator==(const TComicFile& o) const {
        return kinds == o.kinds && materialPixels == o.materialPixels && points == o.points &&
               inkPixels == o.inkPixels;
    }
};

TComicFile ComicFileOf(WidgetCanvas* canvas) {
    TComicFile f;
    neet::CMangaEngine* e = canvas->engine();
    if (e->GetLayers()->GetCount() != 2) return f;
    const neet::CMangaLayerOverlay& overlay = e->GetLayer(0)->GetOverlay();
    for (int i = 0; i < overlay.GetCount(); ++i) f.kinds.push_back(overlay.GetItem(i)->kind);
    const neet::CImageTile32& m = overlay.GetImage();
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) f.materialPixels.push_back(m.GetPixel(x, y));
    f.points = PointsOf(*e->GetLayer(1));
    const neet::CImageTile32& ink = e->GetLayer(1)->GetImage32();
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) f.inkPixels.push_back(ink.GetPixel(x, y));
    return f;
}

// The hand-written file opens through File > Open with every material and stroke, and File >
// Save As then File > Open give the same materials, strokes and pixels.
TEST_F(PenLayerWindow, AHandWrittenComicFileOpensAndSavesBackEqual) {
    std::string xml = neet::materialfixture::FixtureXml();
    ASSERT_FALSE(xml.empty());
    const size_t end = xml.find("</Layers>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, kInkLayer);
    chooser.path = TempPath("comic.mdp");
    ASSERT_TRUE(neet::materialfixture::WriteFixtureFile(chooser.path.toStdWString(), xml));
    Trigger(window->form()->action_FileOpen);
    Settle();
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* canvas = window->canvasList().back();
    FinishPenRender(canvas);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->GetLayers()->GetCount(), 2);
    EXPECT_EQ(e->GetLayer(0)->GetOverlay().GetCount(), 4);
    const neet::CPenStrokeList* list = neet::CPenStrokeList::Find(e->GetLayer(1)->GetPen());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    const neet::CPenStroke& ink = *list->GetStroke(0);
    ASSERT_EQ(ink.input.points.size(), 4u);
    EXPECT_EQ(ink.input.points[0].pen.pressure, 1.0);
    EXPECT_DOUBLE_EQ(ink.input.points[1].pen.pressure, 0.37);
    EXPECT_EQ(ink.input.points[0].x, 20.5);
    EXPECT_EQ(ink.colour.foreground & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(ink.colour.erase, 0);
    EXPECT_EQ(list->GetStroke(1)->colour.erase, 1);
    // The ink is drawn.
    EXPECT_NE(e->GetLayer(1)->GetImage32().GetPixel(60, 50) >> 24, 0u);
    const TComicFile opened = ComicFileOf(canvas);

    chooser.path = TempPath("comic-again.mdp");
    Trigger(window->form()->action_FileSaveAs);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    CloseAll();
    Trigger(window->form()->action_FileOpen);
    Settle();
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* again = window->canvasList().back();
    FinishPenRender(again);
    EXPECT_TRUE(ComicFileOf(again) == opened);
}

}  // namespace pen_layer_window_test
}  // namespace documents_test
