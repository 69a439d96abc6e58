// The 3D editor through the real window, its dialogs answered from timers: Snap > Add 3D
// Perspective, a double-click on the layer's row opens the editor; a camera drag orbits, a box is
// added, moved, turned by a slider and given typed sizes and divisions; OK is one "Vector(3D)"
// step shown on the canvas that Undo and Redo take back and forth exactly.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdint>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/scene3d/view3d.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/scene3d_window_fixture.h"
#include "ui/dialogs/scene3d/dialog3d.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace documents_test {
namespace {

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

// Clicks the button of the next message box that becomes the active modal window, from a timer
// of its own: the modal script's timer is still inside the answer that opened the box, and Qt
// does not fire a timer again while its own timeout runs. The box's text goes to text.
class BoxAnswer : public QObject {
public:
    BoxAnswer(QMessageBox::StandardButton button, QString* text) : button(button), text(text) {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            timer.stop();
            *this->text = box->text();
            if (QAbstractButton* b = box->button(this->button))
                b->click();
            else
                box->reject();
        });
        timer.start();
    }

private:
    QTimer timer;
    QMessageBox::StandardButton button;
    QString* text;
};

// Clicks the tool-bar button of an action of the editor, as a user does.
bool ClickToolButton(QWidget* root, QAction* action) {
    for (QToolBar* bar : root->findChildren<QToolBar*>()) {
        QWidget* button = bar->widgetForAction(action);
        if (!button || !button->isVisible() || !button->isEnabled()) continue;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    return false;
}

using Scene3DEditorWindowTest = Scene3DWindowFixture;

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

// A scene without a ground (as a saved file may hold one) loses its last object: the view drops
// it at once and keeps following the camera over the empty scene, and OK stores the empty list.
TEST_F(Scene3DEditorWindowTest, AnEmptiedSceneIsStillDrawnAndTheCameraStillTurns) {
    WidgetCanvas* canvas = NewDocument(900, 700, 72, false);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ClickAdd3D());
    neet::CShapeObject* shape = Scene(canvas);
    ASSERT_NE(shape, nullptr);
    neet::C3DObjectList* objects = shape->Get3DList();
    ASSERT_EQ(objects->GetCount(), 2);
    const int ground = objects->FindGround();
    ASSERT_GE(ground, 0);
    objects->SetCurrent(ground);
    ASSERT_TRUE(objects->DeleteSelected());
    ASSERT_EQ(objects->GetCount(), 1);
    objects->SetCurrent(0);
    objects->SelectOnly(0);
    ASSERT_TRUE(shape->UpdateCache());
    const size_t steps = HistorySteps(canvas).size();

    bool seen = false, emptied = false, deleteOff = false, addOn = false;
    QImage withBox, withoutBox, turned;
    double yaw = 0, turnedYaw = 0;
    script->push([&](QWidget* modal) {
        auto* d = qobject_cast<Dialog3D*>(modal);
        seen = d != nullptr;
        if (!d) return static_cast<QDialog*>(modal)->reject();
        const neet::C3DView& view = d->view3d->view();
        withBox = view.GetDisplay().Image()->copy();
        // The box, the last object, deleted from the panel's tool bar.
        ASSERT_TRUE(ClickToolButton(d->panel, d->panel->remove));
        emptied = d->view3d->list().GetCount() == 0;
        withoutBox = view.GetDisplay().Image()->copy();
        deleteOff = !d->panel->remove->isEnabled() && !d->panel->duplicate->isEnabled();
        addOn = d->panel->addBox->isEnabled();
        // Camera mode, and a drag up and to the right in the view turns the camera: the horizon,
        // above the view at the starting pitch, comes down into it.
        ASSERT_TRUE(ClickToolButton(d, d->actCamera));
        yaw = d->view3d->scene().ry;
        Drag(d->view3d, QPoint(100, 140), QPoint(160, 100));
        turnedYaw = d->view3d->scene().ry;
        turned = view.GetDisplay().Image()->copy();
        QTest::mouseClick(d->panel->ok, Qt::LeftButton);
    });
    DoubleClickTopLayer();
    ASSERT_TRUE(seen);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_TRUE(emptied);
    EXPECT_NE(withoutBox, withBox) << "the deleted box left the view";
    EXPECT_TRUE(deleteOff);
    EXPECT_TRUE(addOn);
    EXPECT_NE(turnedYaw, yaw);
    EXPECT_NE(turned, withoutBox) << "the view follows the camera";
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Vector(3D)");
    ASSERT_NE(Scene(canvas), nullptr);
    EXPECT_EQ(Scene(canvas)->Get3DList()->GetCount(), 0);
}

TEST_F(Scene3DEditorWindowTest, ClosingWithChangesAsksAndLeavesTheDocumentAsItWas) {
    WidgetCanvas* canvas = NewDocument(900, 700, 72, false);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ClickAdd3D());
    const QString path = TempPath("scene_close.mdp");
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_FALSE(canvas->hasUnsavedEdits());
    const std::string savedBytes = ReadBytes(path);
    neet::CMangaEngine* e = canvas->engine();
    neet::CMangaLayer* layer = e->GetLayer(e->GetLayers()->GetCurrent());
    const size_t steps = HistorySteps(canvas).size();
    const neet::TDocumentDigest saved = DocDigest(canvas);
    const std::vector<uint32_t> pixels = Pixels(layer);

    QString firstText, secondText, unchangedText;
    bool stayedOpen = false, closed = false, closedUnasked = false;
    script->push([&](QWidget* modal) {
        auto* d = qobject_cast<Dialog3D*>(modal);
        if (!d) return static_cast<QDialog*>(modal)->reject();
        d->panel->addBox->trigger();
        ASSERT_EQ(d->view3d->list().GetCount(), 3);
        // The first box added in the editor follows the starter scene's Box1.
        EXPECT_EQ(d->view3d->list().GetCurrentItem()->name, L"Box2");
        {
            // Cancel keeps the editor and its changes.
            BoxAnswer answer(QMessageBox::Cancel, &firstText);
            d->close();
        }
        stayedOpen = d->isVisible() && d->view3d->list().GetCount() == 3;
        {
            BoxAnswer answer(QMessageBox::Ok, &secondText);
            d->close();
        }
        closed = !d->isVisible();
    });
    DoubleClickTopLayer();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(firstText, Dialog3D::text(5));
    EXPECT_EQ(secondText, Dialog3D::text(5));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(closed);

    // Nothing reached the document: no step, no mark, the same scene and picture.
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    EXPECT_TRUE(neet::SameDocumentState(saved, DocDigest(canvas)))
        << neet::DescribeDigestDifference(saved, DocDigest(canvas));
    EXPECT_EQ(Scene(canvas)->Get3DList()->GetCount(), 2);
    EXPECT_EQ(Pixels(layer), pixels);
    EXPECT_EQ(ReadBytes(path), savedBytes);

    // Without changes the editor closes without asking.
    script->push([&](QWidget* modal) {
        auto* d = qobject_cast<Dialog3D*>(modal);
        if (!d) return static_cast<QDialog*>(modal)->reject();
        BoxAnswer answer(QMessageBox::Ok, &unchangedText);
        d->close();
        closedUnasked = !d->isVisible();
    });
    DoubleClickTopLayer();
    EXPECT_TRUE(closedUnasked);
    EXPECT_TRUE(unchangedText.isEmpty());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
}

}  // namespace
}  // namespace documents_test
