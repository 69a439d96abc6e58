// Brush strokes with Snap > 3D Perspective through the real window: the scene pictures dim as
// the ruler is chosen and brighten as it is left; a stroke that drifts off the line toward the
// selected box's vanishing point is painted on that line; the object the ruler follows, chosen
// on the canvas, is saved with the document and comes back when it is opened again.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <vector>

#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/snap_state.h"
#include "tests/app/documents/scene3d_window_fixture.h"
#include "ui/canvas/widget_canvas.h"

namespace documents_test {
namespace scene3d_stroke_test {

constexpr double kPi = 3.14159265358979323846;

// Distance of (x, y) from the line through a and b, signed by its side.
double Side(const neet::TPoint2& a, const neet::TPoint2& b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((x - a.x) * dy - (y - a.y) * dx) / std::hypot(dx, dy);
}

std::vector<uint32_t> Pixels(neet::CMangaLayer* layer) {
    const auto& image = layer->GetImage32();
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// The pointer moved over the canvas with no button held.
void Hover(WidgetCanvas* canvas, QPointF p) {
    QMouseEvent event(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

class Scene3DStrokeWindowTest : public Scene3DWindowFixture {
protected:
    void TearDown() override {
        // The ruler is the process's: later tests start without it.
        neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapOff;
        neet::CMangaManager::Instance().GetSnapState()->editing = false;
        Scene3DWindowFixture::TearDown();
    }
};

TEST_F(Scene3DStrokeWindowTest, AStrokeFollowsTheBoxsVanishingPointAndTheRulersObjectIsSaved) {
    WidgetCanvas* canvas = NewDocument(900, 700, 72, true);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_TRUE(ClickAdd3D());
    ASSERT_EQ(e->GetLayers()->GetCount(), 2);
    neet::CMangaLayer* sceneLayer = Current(canvas);
    neet::CShapeObject* scene = Scene(canvas);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Get3DList()->GetCurrent(), 1);  // Box1
    const std::vector<uint32_t> bright = Pixels(sceneLayer);

    // The paper beneath is painted on, with the brush.
    ClickRow(1);
    ASSERT_EQ(e->GetLayers()->GetCurrent(), 0);
    neet::CMangaLayer* paper = e->GetLayer(0);
    Trigger(window->form()->action_ToolBrush);

    // Choosing the ruler dims the picture on the canvas at once; leaving it brightens it.
    ASSERT_TRUE(ClickSnap3D());
    EXPECT_TRUE(window->form()->action_Snap3D->isChecked());
    EXPECT_TRUE(scene->GetScene().GetDim());
    const std::vector<uint32_t> dimmed = Pixels(sceneLayer);
    EXPECT_NE(dimmed, bright);
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Snap, window->form()->action_SnapOff));
    EXPECT_FALSE(scene->GetScene().GetDim());
    EXPECT_EQ(Pixels(sceneLayer), bright);
    ASSERT_TRUE(ClickSnap3D());
    EXPECT_EQ(Pixels(sceneLayer), dimmed);

    // A stroke beside the box, drifting 4 degrees off the line toward its first vanishing point.
    const std::vector<neet::TPoint2>& vanishing = scene->GetScene().GetVanishingPoints();
    ASSERT_FALSE(vanishing.empty());
    const neet::TPoint2 v(vanishing[0].x + scene->box.x, vanishing[0].y + scene->box.y);
    const neet::TPoint2 press(scene->box.x + 320.0 + 90.0, scene->box.y + 240.0 + 20.0);
    const double a = std::atan2(v.y - press.y, v.x - press.x) + 4 * kPi / 180;
    const QPointF from(press.x, press.y);
    const QPointF to(press.x + 160 * std::cos(a), press.y + 160 * std::sin(a));
    ASSERT_TRUE(to.x() > 10 && to.x() < 890 && to.y() > 10 && to.y() < 690);
    const size_t steps = HistorySteps(canvas).size();
    const std::vector<uint32_t> empty = Pixels(paper);
    Stroke(canvas, from, to, 40);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Brush");

    const neet::CMangaBrushTool* tool = canvas->controller()->GetBrushTool();
    EXPECT_EQ(tool->snapChoice.objectMarker, 0);
    // Edges meeting in one point each record it: the chosen entry is that point.
    const int chosen = tool->snapChoice.vanishIndex;
    ASSERT_GE(chosen, 0);
    ASSERT_LT(size_t(chosen), vanishing.size());
    EXPECT_NEAR(vanishing[size_t(chosen)].x + scene->box.x, v.x, 1e-6);
    EXPECT_NEAR(vanishing[size_t(chosen)].y + scene->box.y, v.y, 1e-6);
    EXPECT_EQ(tool->snapChoice.objectLayer, 1);
    const std::vector<neet::TStrokePoint>& points = tool->GetAccepted();
    ASSERT_GE(points.size(), 20u);
    for (const neet::TStrokePoint& p : points) EXPECT_LT(std::fabs(Side(press, v, p.x, p.y)), 1.0);
    // Every painted pixel lies within the brush's reach of the line, and the paint's middle on
    // it: the dabs sit within 1 pixel of the line. Unsnapped, the end would be 11 pixels off.
    const double radius =
        neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush()->GetSize();
    const std::vector<uint32_t> painted = Pixels(paper);
    double weight = 0, offset = 0;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 900; ++x) {
            const size_t i = size_t(y) * 900 + size_t(x);
            if (painted[i] == empty[i]) continue;
            const double d = Side(press, v, x + 0.5, y + 0.5);
            ASSERT_LE(std::fabs(d), radius + 1.0) << x << "," << y;
            const double alpha = double(painted[i] >> 24);
            weight += alpha;
            offset += alpha * d;
        }
    ASSERT_GT(weight, 0);
    EXPECT_LT(std::fabs(offset / weight), 1.0);

    // Placing the ruler on the canvas: the empty ground in the frame's corner makes the stage
    // the object the ruler follows; a click ends the placing.
    Trigger(window->form()->action_SnapSettings);
    ASSERT_TRUE(neet::CMangaManager::Instance().GetSnapState()->editing);
    const QPointF corner(scene->box.x + 4.0, scene->box.y + 4.0);
    ASSERT_TRUE(corner.x() >= 0 && corner.y() >= 0);
    Hover(canvas, corner);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_EQ(scene->Get3DList()->GetCurrent(), 0);
    SendMouse(canvas, QEvent::MouseButtonPress, corner);
    SendMouse(canvas, QEvent::MouseButtonRelease, corner);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_FALSE(neet::CMangaManager::Instance().GetSnapState()->editing);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    const std::vector<neet::TPoint2> stageVanishing = scene->GetScene().GetVanishingPoints();
    const std::vector<uint32_t> stagePicture = Pixels(sceneLayer);

    // Saved and opened again: the same paint, the stage still followed, the same picture.
    const QString path = TempPath("scene_stroke.mdp");
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path));
    CloseAll();
    WidgetCanvas* opened = window->openFileInNewCanvas(path, true, false);
    ASSERT_NE(opened, nullptr);
    Settle();
    neet::CMangaEngine* back = opened->engine();
    ASSERT_EQ(back->GetLayers()->GetCount(), 2);
    EXPECT_EQ(Pixels(back->GetLayer(0)), painted);
    ASSERT_TRUE(back->GetLayer(1)->IsVector());
    const neet::CShapeObject* again = back->GetLayer(1)->GetVectorList().GetItem(0);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Get3DList()->GetCount(), 2);
    EXPECT_EQ(again->Get3DList()->GetCurrent(), 0);
    const std::vector<neet::TPoint2>& reopened = again->GetScene().GetVanishingPoints();
    ASSERT_EQ(reopened.size(), stageVanishing.size());
    for (size_t i = 0; i < reopened.size(); ++i) {
        EXPECT_EQ(reopened[i].x, stageVanishing[i].x);
        EXPECT_EQ(reopened[i].y, stageVanishing[i].y);
    }
    EXPECT_EQ(Pixels(back->GetLayer(1)), stagePicture);
}

}  // namespace scene3d_stroke_test
}  // namespace documents_test
