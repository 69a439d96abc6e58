// Long strokes with Snap > 3D Perspective through the real window, on a layer above the scene: the
// whole stroke is painted and shown on the line through the box's vanishing point, not only what
// follows the ruler's choice; and the screenshot run's snapped-stroke step paints its strokes,
// saves its pictures and puts the window back as it found it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/start/scene3d_screenshots.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "engine/document/snap_state.h"
#include "tests/app/documents/scene3d_window_fixture.h"
#include "ui/canvas/widget_canvas.h"

namespace documents_test {
namespace scene3d_snap_picture_test {

constexpr double kPi = 3.14159265358979323846;

double Side(const neet::TPoint2& a, const neet::TPoint2& b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((x - a.x) * dy - (y - a.y) * dx) / std::hypot(dx, dy);
}

class Scene3DSnapPictureWindowTest : public Scene3DWindowFixture {
protected:
    void TearDown() override {
        neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapOff;
        neet::CMangaManager::Instance().GetSnapState()->editing = false;
        Scene3DWindowFixture::TearDown();
    }
};

// Eight pixels a move, as a quick hand draws: the ruler chooses its line after the first moves,
// and what was painted before is painted again on that line. The scene's picture is opaque, so
// the stroke goes on a new layer above it, where the canvas shows it.
TEST_F(Scene3DSnapPictureWindowTest, AQuickLongStrokeIsPaintedWholeOnTheLine) {
    WidgetCanvas* canvas = NewDocument(900, 700, 72, true);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_TRUE(ClickAdd3D());
    neet::CShapeObject* scene = Scene(canvas);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Layer, window->form()->action_LayerAddARGB));
    ASSERT_EQ(e->GetLayers()->GetCount(), 3);
    ASSERT_EQ(e->GetLayers()->GetCurrent(), 2);
    Trigger(window->form()->action_ToolBrush);
    ASSERT_TRUE(ClickSnap3D());

    const std::vector<neet::TPoint2>& vanishing = scene->GetScene().GetVanishingPoints();
    ASSERT_FALSE(vanishing.empty());
    const neet::TPoint2 v(vanishing[0].x + scene->box.x, vanishing[0].y + scene->box.y);
    const neet::TPoint2 press(scene->box.x + 320.0 + 90.0, scene->box.y + 240.0 + 20.0);
    const double a = std::atan2(v.y - press.y, v.x - press.x) + 3 * kPi / 180;
    const double length = std::min(240.0, 0.8 * std::hypot(v.x - press.x, v.y - press.y));
    const QPointF from(press.x, press.y);
    const QPointF to(press.x + length * std::cos(a), press.y + length * std::sin(a));
    ASSERT_TRUE(to.x() > 10 && to.x() < 890 && to.y() > 10 && to.y() < 690);
    Stroke(canvas, from, to, int(length / 8));
    EXPECT_EQ(NewestStepLabel(canvas), "Brush");

    // Paint within the brush's reach of the line only, and along the whole stroke: near the press
    // as near the release.
    const double radius =
        neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush()->GetSize();
    const auto& image = e->GetLayer(2)->GetImage32();
    const uint32_t paper = image.GetPixel(0, 0);
    bool nearPress = false, nearRelease = false;
    // The release keeps its distance from the vanishing point and turns onto the line.
    const double keep =
        std::hypot(to.x() - v.x, to.y() - v.y) / std::hypot(press.x - v.x, press.y - v.y);
    const neet::TPoint2 onLine(v.x + (press.x - v.x) * keep, v.y + (press.y - v.y) * keep);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 900; ++x) {
            if (image.GetPixel(x, y) == paper) continue;
            ASSERT_LE(std::fabs(Side(press, v, x + 0.5, y + 0.5)), radius + 1.0) << x << "," << y;
            nearPress |= std::hypot(x + 0.5 - press.x, y + 0.5 - press.y) <= radius + 2.0;
            nearRelease |= std::hypot(x + 0.5 - onLine.x, y + 0.5 - onLine.y) <= radius + 2.0;
        }
    EXPECT_TRUE(nearPress);
    EXPECT_TRUE(nearRelease);

    // The canvas shows it whole too: document pixels are widget pixels here.
    const QImage shown = canvas->grab().toImage();
    auto dark = [&shown](const neet::TPoint2& p) {
        const QRgb c = shown.pixel(int(p.x), int(p.y));
        return qGray(c) < 128;
    };
    EXPECT_TRUE(dark(press));
    EXPECT_TRUE(dark(onLine));
    for (int k = 1; k < 8; ++k) {
        const neet::TPoint2 mid(press.x + (onLine.x - press.x) * k / 8,
                                press.y + (onLine.y - press.y) * k / 8);
        EXPECT_TRUE(dark(mid)) << k;
    }
}

// The screenshot step runs on the window's own timers; the test waits for it to finish, without a
// limit.
TEST_F(Scene3DSnapPictureWindowTest, TheScreenshotStepPaintsItsStrokesAndPutsTheWindowBack) {
    neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager();
    const uint32_t fore = tools->GetForeColor();
    const QString shots = TempPath("shots");
    ASSERT_TRUE(QDir().mkpath(shots));
    bool done = false;
    scheduleScene3DStrokeScreenshots(*window, shots, [&done] { done = true; });
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    ASSERT_TRUE(QFileInfo::exists(shots + "/canvas_snap_3d.png"));
    const QImage picture(shots + "/canvas_snap_3d_only.png");
    ASSERT_FALSE(picture.isNull());
    // The strokes' red: two strokes beside the box's edges, each about 300 document pixels long
    // and together over 450 high; the canvas may show the document smaller.
    int top = picture.height(), bottom = -1, red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) < 160 || qGreen(p) > 110 || qBlue(p) > 110) continue;
            ++red;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(red, 300);
    EXPECT_GT(bottom - top, 250);

    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(neet::CMangaManager::Instance().GetSnapState()->kind, neet::kSnapOff);
    EXPECT_EQ(tools->GetForeColor(), fore);
}

}  // namespace scene3d_snap_picture_test
}  // namespace documents_test
