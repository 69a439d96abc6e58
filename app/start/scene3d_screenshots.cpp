/*
 * Makes two pictures of 3D perspective work by driving the program's own widgets. The editor
 * picture is made in one go: a hand-built object list goes to a dialog on the stack, pending
 * events are handled, and the dialog is grabbed. The canvas picture runs as timed steps: a scene
 * is added, strokes are worked out from its projected corners and vanishing points, then drawn as
 * mouse events. The steps must keep their order, since the strokes are computed from the scene the
 * first one adds.
 */
#include "app/start/scene3d_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/scene3d/view3d.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "image/tiles/tile_image.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/scene3d/dialog3d.h"

bool saveScene3DEditorScreenshot(const QString& folder) {
    neet::C3DObjectList list;
    neet::C3DScene camera;
    camera.SetObjectList(&list);
    neet::C3DObject* ground = list.AddPlane(neet::Default3DGroundColor);
    ground->SetPlane(1200, 1200, 1, 1);
    ground->SetDivisions(12, 12);
    ground->stage = true;
    ground->name = L"Stage";
    const double places[3][4] = {{-250, -150, 120, 0.3}, {150, -50, 200, -0.4}, {0, 250, 80, 0.9}};
    for (int k = 0; k < 3; ++k) {
        neet::C3DObject* box = list.AddBox(neet::Default3DBoxColor);
        box->SetBox(100, places[k][2], 140);
        box->px = places[k][0];
        box->pz = places[k][1];
        box->ry = places[k][3];
        box->SetDivisions(4, 3);
        box->PlaceOnGround(0);
        box->name = L"Box" + std::to_wstring(k + 1);
    }
    list.counters[neet::C3DObjectList::kCounterBox] = 3;
    neet::C3DObject* plane = list.AddPlane(0xff4080ffu);
    plane->SetPlane(300, 200, 1, 1);
    plane->px = 350;
    plane->pz = 250;
    plane->name = L"Plane1";
    neet::C3DObject* cam = list.AddObject(nullptr);
    cam->SetCamera(camera);
    cam->defaultCamera = true;
    cam->name = L"Camera1";
    camera.ry = 0.5;
    camera.distance = 1400;
    // Counted from 0 in the order of adding, the stage is 0 and the boxes are 1 to 3, so 2 means
    // Box2, which becomes both current and selected.
    list.SetCurrent(2);
    list.SelectOnly(2);

    Dialog3D dialog;
    dialog.resize(1000, 600);
    dialog.setLayer(list, camera, neet::TRect(0, 0, 800, 600));
    dialog.show();
    // Lets the shown dialog handle its pending events before rotate is triggered; the second call
    // does the same for the mode change before the grab.
    QApplication::processEvents();
    dialog.actRotate->trigger();
    QApplication::processEvents();
    const bool saved = dialog.grab().save(folder + "/editor_3d.png");
    dialog.confirmDiscard = [] { return true; };
    dialog.hide();
    return saved;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The first scene shape among the document's layers, null when there is none.
neet::CShapeObject* sceneOf(WidgetCanvas* canvas) {
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    for (int i = 0; e && i < e->GetLayers()->GetCount(); ++i) {
        neet::CMangaLayer* layer = e->GetLayer(i);
        // Looks at just the first item of a vector layer; a scene at a later place in its list is
        // passed over.
        neet::CShapeObject* shape =
            layer && layer->IsVector() ? layer->GetVectorList().GetItem(0) : nullptr;
        if (shape && shape->style.kind == neet::kShapeScene) return shape;
    }
    return nullptr;
}

// The current object's corners on the document, projected as the scene's picture draws them.
std::vector<neet::TPoint2> boxCorners(neet::CShapeObject& shape) {
    std::vector<neet::TPoint2> corners;
    neet::C3DObjectList* list = shape.Get3DList();
    const neet::C3DObject* box = list ? list->GetItem(list->GetCurrent()) : nullptr;
    if (!box) return corners;
    neet::C3DScene& scene = shape.GetScene();
    // The viewport starts at 0, 0 with the shape's size, so projected points are relative to the
    // shape's box and need box.x and box.y added: 30, 40 in a box at 100, 50 becomes 130, 90. The
    // setting stays on the shape's scene afterwards.
    scene.SetViewport(neet::TRect(0, 0, shape.box.w, shape.box.h));
    const neet::TMatrix4 mv = box->ModelMatrix(scene.ry) * scene.ViewMatrix();
    for (int i = 0; i < box->mesh.VertexCount(); ++i) {
        const neet::TPoint2 p = scene.Project(mv.Transform(box->mesh.GetVertex(i)->Position()));
        corners.emplace_back(p.x + shape.box.x, p.y + shape.box.y);
    }
    return corners;
}

// A line the ruler should put a stroke on: from beside a corner, toward a vanishing point.
struct TSnapStroke {
    double x, y, angle, length;
};

// One stroke per vanishing point (three at most): from beside the corner farthest from it, 3
// degrees off the line toward it; the ruler puts the paint back on that line.
std::vector<TSnapStroke> strokesTowardVanishingPoints(neet::CShapeObject& shape) {
    std::vector<TSnapStroke> strokes;
    const std::vector<neet::TPoint2> corners = boxCorners(shape);
    if (corners.empty()) return strokes;
    std::vector<neet::TPoint2> targets;
    for (const neet::TPoint2& v : shape.GetScene().GetVanishingPoints()) {
        const neet::TPoint2 d(v.x + shape.box.x, v.y + shape.box.y);
        const bool seen = std::any_of(targets.begin(), targets.end(), [&](const neet::TPoint2& t) {
            return std::hypot(t.x - d.x, t.y - d.y) < 1.0;
        });
        // Points less than a pixel apart count as one. The limit of three matches the three stroke
        // steps built in scheduleScene3DStrokeScreenshots; raising it here alone would leave the
        // extra strokes undrawn.
        if (!seen && targets.size() < 3) targets.push_back(d);
    }
    for (size_t k = 0; k < targets.size(); ++k) {
        const neet::TPoint2& v = targets[k];
        const neet::TPoint2* far = &corners[0];
        for (const neet::TPoint2& c : corners)
            if (std::hypot(c.x - v.x, c.y - v.y) > std::hypot(far->x - v.x, far->y - v.y)) far = &c;
        const double toward = std::atan2(v.y - far->y, v.x - far->x);
        // Moves the start 14 pixels square to the line, to one side for even k and the other for
        // odd. With toward = 0 the first stroke starts at y + 14 and the second at y - 14.
        const double side = k % 2 ? -14.0 : 14.0;
        const double sx = far->x - side * std::sin(toward), sy = far->y + side * std::cos(toward);
        // Four fifths of the way but at most 320 pixels, so the stroke ends short of its target:
        // 300 pixels away gives 240, 1000 gives 320.
        const double length = std::min(320.0, 0.8 * std::hypot(v.x - sx, v.y - sy));
        // The angle is taken again from the moved start. Over 320 pixels, 3 degrees drift about 17
        // pixels from the line, enough to show whether the ruler worked.
        strokes.push_back({sx, sy, std::atan2(v.y - sy, v.x - sx) + 3 * kPi / 180, length});
    }
    return strokes;
}

// Press, moves and release along the stroke, in document pixels mapped to the canvas.
void drawStroke(WidgetCanvas* canvas, const TSnapStroke& s) {
    // Gives 41 points: the press at i = 0, then 40 moves, the last followed by the release in the
    // same place. A 320-pixel stroke advances 8 document pixels a move.
    const int moves = 40;
    for (int i = 0; i <= moves; ++i) {
        const double t = s.length * i / moves;
        double x = 0, y = 0;
        canvas->view()->DocumentToScreen(s.x + t * std::cos(s.angle), s.y + t * std::sin(s.angle),
                                         x, y);
        sendScreenshotMouse(canvas, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove,
                            QPointF(x, y));
        if (i == moves) sendScreenshotMouse(canvas, QEvent::MouseButtonRelease, QPointF(x, y));
    }
}

}  // namespace

void scheduleScene3DStrokeScreenshots(MainWindow& window, const QString& folder,
                                      const std::function<void()>& next) {
    neet::CImageTile<neet::CImage32, 128> paper;
    // Both early returns call next, so a picture that cannot be made does not stop the ones after
    // it.
    if (!paper.Resize(1000, 700)) {
        next();
        return;
    }
    paper.Clear(0xffffffffu);
    WidgetCanvas* canvas = window.newCanvasWithMaterial(paper);
    if (!canvas) {
        next();
        return;
    }
    MainWindow* w = &window;
    neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager();
    const uint32_t fore = tools->GetForeColor();
    // Shared because the vector is still empty while the steps are being built: the second step
    // fills it and the stroke steps read it later.
    auto strokes = std::make_shared<std::vector<TSnapStroke>>();
    auto steps = std::make_shared<TScreenshotSteps>();
    steps->push_back([w] { w->form()->action_SnapAdd3D->trigger(); });
    steps->push_back([w, canvas, tools, strokes] {
        // The scene's picture is opaque: the strokes go on a new layer above it.
        w->form()->action_LayerAddARGB->trigger();
        w->form()->action_ToolBrush->trigger();
        w->form()->action_Snap3D->trigger();
        tools->SetForeColor(0xFFD0302Au);
        if (neet::CShapeObject* shape = sceneOf(canvas))
            *strokes = strokesTowardVanishingPoints(*shape);
    });
    // Each stroke on a tick of its own, so that the stroke timer finishes the one before.
    for (size_t k = 0; k < 3; ++k)
        steps->push_back([canvas, strokes, k] {
            if (k < strokes->size()) drawStroke(canvas, (*strokes)[k]);
        });
    // An empty step adds one more gap, so the picture is taken a second after the last stroke step
    // instead of half a second.
    steps->push_back([] {});
    runScreenshotSteps(
        window, steps, 0,
        [w, canvas, tools, fore, folder, next] {
            tools->SetForeColor(fore);
            grabScreenOrWindow(*w).save(folder + "/canvas_snap_3d.png");
            canvas->grab().save(folder + "/canvas_snap_3d_only.png");
            w->form()->action_SnapOff->trigger();
            // Canvas and engine are both marked unmodified before the windows close, so that
            // closing has no unsaved changes to ask about.
            canvas->setModified(false);
            canvas->engine()->ClearModified();
            if (QMdiArea* area = w->documentArea()) area->closeAllSubWindows();
            QTimer::singleShot(500, w, next);
        },
        500);
}
