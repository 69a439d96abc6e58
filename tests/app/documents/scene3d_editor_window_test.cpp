// The 3D editor through the real window, its dialogs answered from timers: Snap > Add 3D
// Perspective, a double-click on the layer's row opens the editor; a camera drag orbits, a box is
// added, moved, turned by a slider and given typed sizes and divisions; OK is one "Vector(3D)"
// step shown on the canvas that Undo and Redo take back and forth exactly.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdint>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/scene3d/view3d.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/scene3d/dialog3d.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace documents_test {
namespace {

void SendTo(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(at), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Drag(QWidget* w, QPoint from, QPoint to) {
    SendTo(w, QEvent::MouseButtonPress, from);
    SendTo(w, QEvent::MouseMove, to);
    SendTo(w, QEvent::MouseButtonRelease, to);
}

std::vector<uint32_t> Pixels(neet::CMangaLayer* layer) {
    auto& image = layer->GetImage32();
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; y += 4)
        for (int x = 0; x < image.width; x += 4) out.push_back(image.GetPixel(x, y));
    return out;
}

class Scene3DEditorWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(1400, 900);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    bool ClickAdd3D() {
        return ClickMenuEntry(window->form()->menu_Snap, window->form()->action_SnapAdd3D);
    }
    // Double-clicks the top row of the Layers panel, where the new layer stands.
    void DoubleClickTopLayer() {
        WidgetLayerList* list = window->layerPanel()->list();
        const QPoint name(150, LayerListView::rowHeight() / 2);
        SendTo(list, QEvent::MouseButtonPress, name);
        SendTo(list, QEvent::MouseButtonRelease, name);
        SendTo(list, QEvent::MouseButtonDblClick, name);
        SendTo(list, QEvent::MouseButtonRelease, name);
        Settle();
    }
    neet::CShapeObject* Scene(WidgetCanvas* canvas) {
        neet::CMangaEngine* e = canvas->engine();
        neet::CMangaLayer* layer = e->GetLayer(e->GetLayers()->GetCurrent());
        return layer && layer->IsVector() ? layer->GetVectorList().GetItem(0) : nullptr;
    }
};

TEST_F(Scene3DEditorWindowTest, EditorEditsOnOkAsOneStepThatUndoesAndRedoesExactly) {
    WidgetCanvas* canvas = NewDocument(900, 700, 72, false);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ClickAdd3D());
    neet::CShapeObject* shape = Scene(canvas);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetKind(), neet::kShapeScene);
    neet::CMangaEngine* e = canvas->engine();
    neet::CMangaLayer* layer = e->GetLayer(e->GetLayers()->GetCurrent());
    const size_t steps = HistorySteps(canvas).size();
    const neet::TDocumentDigest added = DocDigest(canvas);
    const std::vector<uint32_t> pixelsBefore = Pixels(layer);
    const double cameraYaw = shape->GetScene().ry;

    bool seen = false;
    double orbitedYaw = 0, movedX = 0, turnedYaw = 0;
    script->push([&](QWidget* modal) {
        auto* d = qobject_cast<Dialog3D*>(modal);
        seen = d != nullptr;
        if (!d) return static_cast<QDialog*>(modal)->reject();
        EXPECT_EQ(d->view3d->list().GetCount(), 2);
        // A camera drag orbits.
        d->actCamera->trigger();
        Drag(d->view3d, QPoint(100, 100), QPoint(140, 100));
        orbitedYaw = d->view3d->scene().ry;
        d->actCamera->trigger();
        // A new box, moved and turned.
        d->panel->addBox->trigger();
        neet::C3DObject* box = d->view3d->list().GetCurrentItem();
        d->actMove->trigger();
        Drag(d->view3d, QPoint(50, 50), QPoint(90, 50));
        movedX = box->px;
        d->actRotate->trigger();
        const neet::TRect yaw = d->view3d->view().SliderRect(neet::C3DView::kSliderYaw);
        Drag(d->view3d, QPoint(yaw.x + yaw.w / 2, yaw.y + 5),
             QPoint(yaw.x + yaw.w / 2 + 30, yaw.y + 5));
        turnedYaw = box->ry;
        // Typed sizes and divisions.
        Widget3DPanelProp* p = d->panel->prop;
        p->sizeEdit[0]->selectAll();
        QTest::keyClicks(p->sizeEdit[0], "250");
        p->divShort->setValue(6);
        QTest::mouseClick(d->panel->ok, Qt::LeftButton);
    });
    DoubleClickTopLayer();
    ASSERT_TRUE(seen);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_NE(orbitedYaw, cameraYaw);
    EXPECT_NE(movedX, 0);
    EXPECT_NE(turnedYaw, 0);

    // One step, the scene stored and drawn.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Vector(3D)");
    shape = Scene(canvas);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->Get3DList()->GetCount(), 3);
    const neet::C3DObject* box = shape->Get3DList()->GetItem(2);
    EXPECT_EQ(box->boxW, 250);
    EXPECT_EQ(box->divShort, 6);
    EXPECT_EQ(box->px, movedX);
    EXPECT_EQ(box->ry, turnedYaw);
    EXPECT_EQ(shape->GetScene().ry, orbitedYaw);
    EXPECT_NE(Pixels(layer), pixelsBefore);
    const neet::TDocumentDigest edited = DocDigest(canvas);

    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(added, DocDigest(canvas)))
        << neet::DescribeDigestDifference(added, DocDigest(canvas));
    EXPECT_EQ(Scene(canvas)->Get3DList()->GetCount(), 2);
    EXPECT_EQ(Pixels(e->GetLayer(e->GetLayers()->GetCurrent())), pixelsBefore);
    Trigger(window->form()->action_EditRedo);
    EXPECT_TRUE(neet::SameDocumentState(edited, DocDigest(canvas)))
        << neet::DescribeDigestDifference(edited, DocDigest(canvas));
    EXPECT_EQ(Scene(canvas)->Get3DList()->GetCount(), 3);
}

}  // namespace
}  // namespace documents_test
