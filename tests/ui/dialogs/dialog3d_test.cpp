// The 3D perspective editor on a scene built here: exclusive tool modes and the status line,
// property rows per kind with the cube and square rules, typed sizes, the field of view, the
// default camera and Update, wheel steps, names of new objects, the 1024-object limit, the
// object list's rows, visibility column, drags and double-clicks, and closing without OK.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <limits>
#include <set>

#include "base/system/key_state.h"
#include "engine/scene3d/view3d.h"
#include "text/messages/scene3d_text.h"
#include "ui/dialogs/scene3d/dialog3d.h"
#include "ui/dialogs/scene3d/object_list_view3d.h"

namespace dialog3d_test {

using neet::C3DObject;
using neet::C3DObjectList;
using neet::C3DScene;

// A stage, Box1 and a default camera, as a new 3D layer holds them, on a 400 x 300 rectangle.
struct TSource {
    C3DObjectList list;
    C3DScene camera;

    // Index 0 becomes the stage and index 1 Box1. The tests address both objects by these numbers,
    // so the order of the two Add calls matters.
    TSource() {
        C3DObject* ground = list.AddPlane(neet::Default3DGroundColor);
        ground->SetPlane(1000, 1000, 1, 1);
        ground->stage = true;
        ground->name = L"Stage";
        C3DObject* box = list.AddBox(neet::Default3DBoxColor);
        box->name = L"Box1";
        // The box is named by hand here, so the counter is set by hand too. It holds the last
        // number used: at 1, the next box added through the panel becomes Box2.
        list.counters[C3DObjectList::kCounterBox] = 1;
        // The camera gets the address of the list beside it. As list is declared before camera, it
        // is built first and destroyed last.
        camera.SetObjectList(&list);
    }
};

// Owns the source scene and a shown dialog loaded from it, and turns short calls into real Qt
// events. Tests reach the dialog's own working objects through list(), while source stays as the
// layer's side, to be compared after a cancel or an OK.
struct Fixture {
    TSource source;
    Dialog3D dialog;
    std::set<int> held;

    Fixture() {
        dialog.resize(700, 400);
        dialog.setLayer(source.list, source.camera, neet::TRect(0, 0, 400, 300));
        // Both views ask this query for held keys instead of the keyboard, so a test holds Ctrl or
        // Space by putting its code into held. The lambdas read held at the time of the call, so a
        // change takes effect at the next event.
        dialog.panel->list->view().setKeyQuery([this](int vk) { return held.count(vk) > 0; });
        dialog.view3d->view().SetKeyQuery([this](int vk) { return held.count(vk) > 0; });
        dialog.show();
        // Lets the events posted by show() arrive before the test body sends its own.
        QApplication::processEvents();
    }
    ~Fixture() {
        // A test may have set a confirmDiscard that captures its locals by reference. Those are
        // declared after the fixture and so are gone by now; replacing the function keeps hide()
        // and the dialog's destruction from reaching them.
        dialog.confirmDiscard = [] { return true; };
        dialog.hide();
    }
    // The list being edited in the view, not source.list. Changes made here reach the source
    // through storeToLayer.
    C3DObjectList& list() { return dialog.view3d->list(); }
    Widget3DPanelProp* prop() { return dialog.panel->prop; }
    // Sets the current object and the selection straight in the list, past the list widget's mouse
    // handling, so panels, status line and cursor are brought up to date by hand afterwards.
    void select(int index) {
        list().SetCurrent(index);
        list().SelectOnly(index);
        dialog.refreshPanels();
        dialog.updateStatusText();
        dialog.view3d->updateCursor();
    }
    // QTest's widget moves only place the cursor; the view gets real events.
    void viewEvent(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        // Follows Qt's convention: buttons() is the state after the event, so it is empty for a
        // release. For a move, button() is NoButton while buttons() still names the one held down.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, p, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(dialog.view3d, &e);
    }
    // The whole distance arrives in a single move event, so a test can work out the result from
    // the difference of the two points.
    void viewDrag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        viewEvent(QEvent::MouseButtonPress, from, button);
        viewEvent(QEvent::MouseMove, to, button);
        viewEvent(QEvent::MouseButtonRelease, to, button);
    }
    // isHidden() tells whether the row itself was hidden. isVisible() would also be false whenever
    // some parent is not shown.
    bool rowShown(QWidget* w) { return !w->isHidden(); }
    // A list row's centre: row r from the top, x inside the name column unless given.
    QPoint rowPoint(int r, int x = 100) {
        const int h = dialog.panel->list->view().rowHeight();
        // With rows 30 pixels high, row 1 would give y = 1 * 30 + 15 = 45. An x of 5 instead of
        // the default falls in the visibility column.
        return QPoint(x, r * h + h / 2);
    }
    // The default suits a press or a drag with the left button down. A release or a plain hover
    // must pass Qt::NoButton for buttons.
    void listEvent(QEvent::Type type, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent e(type, p, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(dialog.panel->list, &e);
    }
    // The delta goes in as the vertical angle, where 120 is one notch of a common wheel. No
    // modifier and no scroll phase is set.
    void wheel(int delta) {
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog.view3d, &e);
    }
};

TEST(Dialog3D, ToolModesAreExclusiveAndTheStatusLineFollowsModeAndObject) {
    Fixture f;
    EXPECT_EQ(f.dialog.windowTitle(), "Edit 3D Perspective");
    EXPECT_TRUE(f.dialog.actSelect->isChecked());
    EXPECT_EQ(f.dialog.status->text(), uiText3D(30));
    f.dialog.actMove->trigger();
    EXPECT_TRUE(f.dialog.actMove->isChecked());
    EXPECT_FALSE(f.dialog.actSelect->isChecked());
    EXPECT_EQ(f.dialog.view3d->view().GetToolMode(), neet::C3DView::kToolMove);
    EXPECT_EQ(f.dialog.status->text(), uiText3D(32));
    f.dialog.actRotate->trigger();
    EXPECT_FALSE(f.dialog.actMove->isChecked());
    EXPECT_EQ(f.dialog.view3d->view().GetToolMode(), neet::C3DView::kToolRotate);
    EXPECT_EQ(f.dialog.status->text(), uiText3D(33));
    // Still in rotate mode: the stage gives the refusal text and the forbidden cursor in place of
    // the rotate hint.
    f.select(0);
    EXPECT_EQ(f.dialog.status->text(), "Stage cannot be controlled");
    EXPECT_EQ(f.dialog.view3d->cursor().shape(), Qt::ForbiddenCursor);

    f.dialog.panel->addCamera->trigger();
    f.dialog.updateStatusText();
    EXPECT_EQ(f.dialog.status->text(), "Camera cannot be controlled");
    // Camera mode goes before the current object's refusal: Camera1 is still current, yet the
    // status is the camera hint and the cursor an open hand. The view's tool falls back to select
    // while the rotate action keeps its check mark.
    f.dialog.actCamera->trigger();
    EXPECT_EQ(f.dialog.status->text(), uiText3D(31));
    EXPECT_FALSE(f.dialog.actSelect->isEnabled());
    EXPECT_FALSE(f.dialog.actRotate->isEnabled());
    EXPECT_EQ(f.dialog.view3d->view().GetToolMode(), neet::C3DView::kToolSelect);
    EXPECT_EQ(f.dialog.view3d->cursor().shape(), Qt::OpenHandCursor);
    // Off again, the rotate tool that stayed checked comes back.
    f.dialog.actCamera->trigger();
    EXPECT_TRUE(f.dialog.actRotate->isEnabled());
    EXPECT_EQ(f.dialog.view3d->view().GetToolMode(), neet::C3DView::kToolRotate);
    // A camera object is still current, but select mode shows its plain hint: the refusal belongs
    // to the tools that would move or turn the object.
    f.dialog.actSelect->trigger();
    EXPECT_EQ(f.dialog.status->text(), uiText3D(30));
}

TEST(Dialog3D, HidingResetsToSelectMode) {
    Fixture f;
    f.dialog.actCamera->trigger();
    // trigger() does nothing on a disabled QAction, so Move is enabled by hand first. That way
    // both camera mode and a tool other than Select have been switched on when the dialog hides.
    f.dialog.actMove->setEnabled(true);
    f.dialog.actMove->trigger();
    f.dialog.hide();
    EXPECT_TRUE(f.dialog.actSelect->isChecked());
    EXPECT_FALSE(f.dialog.actMove->isChecked());
    EXPECT_FALSE(f.dialog.actCamera->isChecked());
    EXPECT_TRUE(f.dialog.actSelect->isEnabled());
    EXPECT_EQ(f.dialog.view3d->view().GetToolMode(), neet::C3DView::kToolSelect);
    EXPECT_FALSE(f.dialog.view3d->view().GetCameraMode());
}

TEST(Dialog3D, PropertyRowsFollowTheKindWithTheCubeAndSquareRules) {
    Fixture f;
    Widget3DPanelProp* p = f.prop();
    // Box1 is current: a 100-unit cube.
    for (QLineEdit* e : p->sizeEdit) EXPECT_TRUE(f.rowShown(e->parentWidget()));
    EXPECT_FALSE(f.rowShown(p->fov->parentWidget()));
    // With three equal sides no side is the long one, so its division count is locked at 1.
    EXPECT_FALSE(p->divLong->isEnabled());
    EXPECT_EQ(p->divLong->value(), 1);
    C3DObject* box = f.list().GetItem(1);
    p->sizeEdit[0]->selectAll();
    // No Enter or change of focus follows, so the field takes effect as it is typed: the width
    // passes through 1 and 15 before it reaches 150. The selectAll() before it makes the first key
    // replace the old text.
    QTest::keyClicks(p->sizeEdit[0], "150");
    EXPECT_EQ(box->boxW, 150);
    EXPECT_TRUE(p->divLong->isEnabled());
    EXPECT_TRUE(f.dialog.isModified());
    p->divLong->setValue(7);
    p->divShort->setValue(3);
    EXPECT_EQ(box->divLong, 7);
    EXPECT_EQ(box->divShort, 3);
    // Back to a cube: the long side is held at 1.
    p->sizeEdit[0]->selectAll();
    // Height and depth are still 100, so the last digit makes the box a cube again. That must both
    // lock the field and pull the 7 entered above back to 1 in the object itself.
    QTest::keyClicks(p->sizeEdit[0], "100");
    EXPECT_FALSE(p->divLong->isEnabled());
    EXPECT_EQ(box->divLong, 1);
    // Text that is no number reads as 0; absurd sizes are held.
    const struct {
        const char* text;
        double size;
    } typed[] = {{"abc", 0}, {"1e300", 1000000}, {"inf", 0}, {"nan", 0}, {"-5", 0}, {"2.5", 2.5}};
    for (const auto& t : typed) {
        p->sizeEdit[1]->selectAll();
        QTest::keyClicks(p->sizeEdit[1], t.text);
        // Compared exactly, as 2.5 and the whole numbers have exact binary values. The typed text
        // goes into the message, since several inputs share the result 0.
        EXPECT_EQ(box->boxH, t.size) << t.text;
    }
    // Has no expectation of its own: drawing just has to come through with the box at 100 x 2.5 x
    // 100.
    f.dialog.view3d->renderView();

    // A plane shows X and Z only; a square one keeps its long side at 1.
    f.dialog.panel->addPlane->trigger();
    EXPECT_TRUE(f.rowShown(p->sizeEdit[0]->parentWidget()));
    EXPECT_FALSE(f.rowShown(p->sizeEdit[1]->parentWidget()));
    EXPECT_TRUE(f.rowShown(p->sizeEdit[2]->parentWidget()));
    EXPECT_FALSE(p->divLong->isEnabled());
    p->sizeEdit[2]->selectAll();
    // X keeps its default, so a Z of 300 makes the plane oblong and frees the long side's
    // divisions.
    QTest::keyClicks(p->sizeEdit[2], "300");
    // The add action makes the new object current, which is how the tests get hold of it.
    C3DObject* plane = f.list().GetCurrentItem();
    EXPECT_EQ(plane->planeZ, 300);
    EXPECT_TRUE(p->divLong->isEnabled());

    // A camera: the field of view, Default Camera and Update.
    f.dialog.panel->addCamera->trigger();
    EXPECT_FALSE(f.rowShown(p->sizeEdit[0]->parentWidget()));
    EXPECT_TRUE(f.rowShown(p->fov->parentWidget()));
    EXPECT_TRUE(f.rowShown(p->defaultCamera));
    EXPECT_TRUE(f.rowShown(p->update));
}

TEST(Dialog3D, FieldOfViewDefaultCameraAndUpdateOnlyWhileTheCamerasDiffer) {
    Fixture f;
    Widget3DPanelProp* p = f.prop();
    f.dialog.panel->addCamera->trigger();
    C3DObject* first = f.list().GetCurrentItem();
    EXPECT_EQ(first->name, L"Camera1");
    // The first camera becomes the default by itself. Its box is checked but disabled, so the
    // default can't be switched off, just handed to another camera.
    EXPECT_TRUE(first->defaultCamera);
    EXPECT_TRUE(p->defaultCamera->isChecked());
    EXPECT_FALSE(p->defaultCamera->isEnabled());
    // The new camera was stored from the present view, so there is no difference to write back
    // yet.
    EXPECT_FALSE(p->update->isEnabled());

    // The slider changes the view's camera and leaves the object's stored one alone, which is why
    // Update comes on. The click then copies the view's 60 into the object, the two agree again,
    // and Update goes off.
    p->fov->setValue(60);
    EXPECT_EQ(f.dialog.view3d->scene().fov, 60);
    EXPECT_EQ(p->fovValue->text(), "60 deg");
    EXPECT_TRUE(p->update->isEnabled());
    QTest::mouseClick(p->update, Qt::LeftButton);
    EXPECT_EQ(first->camera.fov, 60);
    EXPECT_FALSE(p->update->isEnabled());

    // A second camera leaves the default where it was, until its box is checked.
    f.dialog.panel->addCamera->trigger();
    C3DObject* second = f.list().GetCurrentItem();
    EXPECT_FALSE(second->defaultCamera);
    EXPECT_TRUE(first->defaultCamera);
    EXPECT_TRUE(p->defaultCamera->isEnabled());
    // Checking the second camera's box must also clear the flag of the first, so that one default
    // remains.
    QTest::mouseClick(p->defaultCamera, Qt::LeftButton);
    EXPECT_TRUE(second->defaultCamera);
    EXPECT_FALSE(first->defaultCamera);
    EXPECT_FALSE(p->defaultCamera->isEnabled());

    // An orbit with Space held (which picks nothing) makes the view differ from the stored
    // pose: Update comes on.
    f.held = {neet::kVkSpace};
    f.viewDrag(QPoint(100, 100), QPoint(120, 100));
    EXPECT_EQ(f.list().GetCurrentItem(), second);
    EXPECT_TRUE(p->update->isEnabled());
}

// A turn forward (Qt's positive delta) brings the camera closer, as the wheel zooms the canvas in.
TEST(Dialog3D, WheelStepsAtPlusOrMinus120InCameraModeOnly) {
    Fixture f;
    C3DScene& scene = f.dialog.view3d->scene();
    scene.distance = 600;
    // Outside camera mode the turn is dropped, not saved up: the 60 sent right after camera mode
    // comes on still makes no step.
    f.wheel(120);
    EXPECT_EQ(scene.distance, 600);
    f.dialog.actCamera->trigger();
    // Small deltas add up until they reach 120: 60 does nothing, 60 + 60 makes one step. Below,
    // -119 does nothing and the -1 after it completes the step.
    f.wheel(60);
    EXPECT_EQ(scene.distance, 600);
    f.wheel(60);
    EXPECT_EQ(scene.distance, 580);  // the step at 600 is 20
    f.wheel(-119);
    EXPECT_EQ(scene.distance, 580);
    f.wheel(-1);
    EXPECT_EQ(scene.distance, 595);  // the step at 580 is 15
    f.dialog.view3d->wheelReverse = true;
    // Reversed, a positive delta moves the camera away: 595 + 15 = 610. The next one back starts
    // at 610, where the step is 20, and gives 590.
    f.wheel(120);
    EXPECT_EQ(scene.distance, 610);
    f.wheel(-120);
    EXPECT_EQ(scene.distance, 590);
    // The widest deltas make one step each.
    f.dialog.view3d->wheelReverse = false;
    // A huge delta counts as one step, 590 - 15 = 575, and leaves nothing over that would hold
    // back the opposite turn, 575 + 15 = 590.
    f.wheel(std::numeric_limits<int>::max());
    EXPECT_EQ(scene.distance, 575);
    f.wheel(-std::numeric_limits<int>::max());
    EXPECT_EQ(scene.distance, 590);
    EXPECT_TRUE(f.dialog.isModified());
}

TEST(Dialog3D, ACameraDragOrbitsAndAMoveDragMovesTheBox) {
    Fixture f;
    C3DScene& scene = f.dialog.view3d->scene();
    const double ry = scene.ry;
    f.dialog.actCamera->trigger();
    f.viewEvent(QEvent::MouseButtonPress, QPoint(100, 100));
    EXPECT_EQ(f.dialog.view3d->cursor().shape(), Qt::ClosedHandCursor);
    f.viewEvent(QEvent::MouseMove, QPoint(130, 100));
    f.viewEvent(QEvent::MouseButtonRelease, QPoint(130, 100));
    EXPECT_EQ(f.dialog.view3d->cursor().shape(), Qt::OpenHandCursor);
    // A drag of 30 pixels to the right turns the camera by 30 * 0.01 = 0.3, with the sign
    // reversed.
    EXPECT_DOUBLE_EQ(scene.ry, ry - 0.3);
    // Camera mode has to go off first, since it overrides the tool and the drag would orbit again.
    f.dialog.actCamera->trigger();
    f.dialog.actMove->trigger();
    // With the camera at ry 0 and distance 600, a pixel to the right comes out as one unit along
    // x, so the 5-pixel drag below gives px + 5.
    scene.ry = 0;
    scene.distance = 600;
    f.select(1);
    C3DObject* box = f.list().GetItem(1);
    const double px = box->px;
    f.viewDrag(QPoint(10, 10), QPoint(15, 10));
    EXPECT_DOUBLE_EQ(box->px, px + 5);
}

TEST(Dialog3D, NewNamesContinueTheCountersAndTheGroundStays) {
    Fixture f;
    Widget3DPanel* panel = f.dialog.panel;
    panel->addBox->trigger();
    EXPECT_EQ(f.list().GetCurrentItem()->name, L"Box2");
    panel->addBox->trigger();
    EXPECT_EQ(f.list().GetCurrentItem()->name, L"Box3");
    panel->remove->trigger();
    panel->remove->trigger();
    // Two boxes are gone, but the counter stays at 3 and the new name is Box4: a number is not
    // used twice.
    panel->addBox->trigger();
    EXPECT_EQ(f.list().GetCurrentItem()->name, L"Box4");
    panel->addPlane->trigger();
    EXPECT_EQ(f.list().GetCurrentItem()->name, L"Plane1");
    // The panel gives a new plane the box colour, unlike the stage, which was made with the ground
    // colour.
    EXPECT_EQ(f.list().GetCurrentItem()->GetColor(), neet::Default3DBoxColor);
    panel->duplicate->trigger();
    // Two at the start, two boxes added, two objects removed, then Box4, Plane1 and the copy: 2 +
    // 2 - 2 + 3 = 5. Both removals therefore took effect.
    EXPECT_EQ(f.list().GetCount(), 5);

    // The ground: no delete, duplicate or grounding.
    f.select(0);
    EXPECT_FALSE(panel->remove->isEnabled());
    EXPECT_FALSE(panel->duplicate->isEnabled());
    // An odd height as a marker: grounding would set it to 0, so a 7 left afterwards shows that
    // the stage was skipped.
    f.list().GetItem(0)->py = 7;
    // The slots are called directly because their actions are disabled and trigger() would not
    // reach them. They have to refuse the stage on their own.
    panel->onDelete(false);
    panel->onDuplicate(false);
    f.dialog.actGround->trigger();
    EXPECT_EQ(f.list().GetCount(), 5);
    EXPECT_EQ(f.list().GetItem(0)->py, 7);
    // Another object comes down to the ground.
    f.select(1);
    f.list().GetItem(1)->py = 40;
    f.dialog.actGround->trigger();
    EXPECT_EQ(f.list().GetItem(1)->py, 0);
}

TEST(Dialog3D, AtTheLimitOfObjectsNothingMoreIsAdded) {
    Fixture f;
    while (f.list().GetCount() < neet::kPtrListCapacity - 1) f.list().AddBox(0xff000000u);
    // The loop filled the list behind the panel's back, so the enabled states are refreshed by
    // hand. One place is still free, and addBox stays enabled.
    f.dialog.refreshPanels();
    EXPECT_TRUE(f.dialog.panel->addBox->isEnabled());
    f.dialog.panel->addBox->trigger();
    EXPECT_EQ(f.list().GetCount(), neet::kPtrListCapacity);
    EXPECT_FALSE(f.dialog.panel->addBox->isEnabled());
    EXPECT_FALSE(f.dialog.panel->addPlane->isEnabled());
    EXPECT_FALSE(f.dialog.panel->addCamera->isEnabled());
    EXPECT_FALSE(f.dialog.panel->duplicate->isEnabled());
    EXPECT_TRUE(f.dialog.panel->remove->isEnabled());
    // Past the disabled actions again: each slot must check the limit itself and leave the count
    // as it is.
    f.dialog.panel->onAddBox(false);
    f.dialog.panel->onAddCamera(false);
    f.dialog.panel->onDuplicate(false);
    EXPECT_EQ(f.list().GetCount(), neet::kPtrListCapacity);
}

TEST(Dialog3D, ListRowsShowTheLastObjectOnTopAndClicksSelectOrToggle) {
    Fixture f;
    ObjectListView3D& view = f.dialog.panel->list->view();
    view.compose();
    // Row 0 is Box1 (the last object), row 1 the stage.
    f.listEvent(QEvent::MouseButtonPress, f.rowPoint(1));
    f.listEvent(QEvent::MouseButtonRelease, f.rowPoint(1), Qt::NoButton);
    // Rows run against the list order: index = count - 1 - row. With two objects, row 1 is index
    // 0; once the camera is added, row 1 is index 1.
    EXPECT_EQ(f.list().GetCurrent(), 0);
    f.listEvent(QEvent::MouseButtonPress, f.rowPoint(0));
    f.listEvent(QEvent::MouseButtonRelease, f.rowPoint(0), Qt::NoButton);
    EXPECT_EQ(f.list().GetCurrent(), 1);
    EXPECT_TRUE(f.list().IsSelected(1));
    EXPECT_EQ(objectKindLine3D(*f.list().GetItem(1)), "Box [100 x 100 x 100 cm]");
    EXPECT_EQ(objectKindLine3D(*f.list().GetItem(0)), "Plane [1000 x 1000 cm]");

    // The visibility column toggles; a camera's stays.
    f.listEvent(QEvent::MouseButtonPress, f.rowPoint(1, 5));
    f.listEvent(QEvent::MouseButtonRelease, f.rowPoint(1, 5), Qt::NoButton);
    EXPECT_FALSE(f.list().GetItem(0)->visible);
    // A click in the visibility column hides the stage without making it current; Box1 stays
    // current.
    EXPECT_EQ(f.list().GetCurrent(), 1);
    f.dialog.panel->addCamera->trigger();  // now row 0
    f.listEvent(QEvent::MouseButtonPress, f.rowPoint(0, 5));
    f.listEvent(QEvent::MouseButtonRelease, f.rowPoint(0, 5), Qt::NoButton);
    EXPECT_TRUE(f.list().GetItem(2)->visible);
    // With Ctrl, every other object that is not a camera flips on its own.
    f.held = {neet::kVkControl};
    // Ctrl spares the clicked row and flips the others: Box1 stays visible, the stage hidden above
    // comes back, and the camera is left out.
    f.listEvent(QEvent::MouseButtonPress, f.rowPoint(1, 5));  // Box1
    f.listEvent(QEvent::MouseButtonRelease, f.rowPoint(1, 5), Qt::NoButton);
    EXPECT_TRUE(f.list().GetItem(0)->visible);
    EXPECT_TRUE(f.list().GetItem(1)->visible);
    EXPECT_TRUE(f.list().GetItem(2)->visible);

    // Clicking a camera row sets the view camera from it.
    f.held.clear();
    // Changes just the stored pose, so the 1234 found in the view afterwards can come from nowhere
    // but the click on the row.
    f.list().GetItem(2)->camera.distance = 1234;
    f.listEvent(QEvent::MouseButtonPress, f.rowPoint(0));
    f.listEvent(QEvent::MouseButtonRelease, f.rowPoint(0), Qt::NoButton);
    EXPECT_EQ(f.dialog.view3d->scene().distance, 1234);

    // Leaving clears the hover.
    f.listEvent(QEvent::MouseMove, f.rowPoint(1), Qt::NoButton);
    EXPECT_EQ(view.hoverIndex(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.dialog.panel->list, &leave);
    EXPECT_EQ(view.hoverIndex(), -1);
}

TEST(Dialog3D, RowDragsReorderOnlyPastHalfARow) {
    Fixture f;
    f.dialog.panel->addBox->trigger();  // Box2 on top: rows Box2, Box1, Stage
    // Read from the view, so the pixel limits below hold for whatever height the rows have.
    const int h = f.dialog.panel->list->view().rowHeight();
    const QPoint from = f.rowPoint(0);
    // One pixel short of half a row: nothing moves.
    f.listEvent(QEvent::MouseButtonPress, from);
    f.listEvent(QEvent::MouseMove, from + QPoint(0, h / 2 - 1));
    f.listEvent(QEvent::MouseButtonRelease, from + QPoint(0, h / 2 - 1), Qt::NoButton);
    EXPECT_EQ(f.list().GetItem(2)->name, L"Box2");
    // Half a row counts from the row's middle: exactly half a row down still drops it on itself.
    f.listEvent(QEvent::MouseButtonPress, from);
    f.listEvent(QEvent::MouseMove, from + QPoint(0, h / 2));
    f.listEvent(QEvent::MouseButtonRelease, from + QPoint(0, h / 2), Qt::NoButton);
    EXPECT_EQ(f.list().GetItem(2)->name, L"Box2");
    // A whole row down: Box2 goes below Box1.
    f.listEvent(QEvent::MouseButtonPress, from);
    f.listEvent(QEvent::MouseMove, from + QPoint(0, h));
    // The view is composed while the button is still down, so that dropRow() can be read in
    // mid-drag. The pointer is then at h / 2 + h, the middle of row 1.
    f.dialog.panel->list->view().compose();
    EXPECT_EQ(f.dialog.panel->list->view().dropRow(), 1);
    f.listEvent(QEvent::MouseButtonRelease, from + QPoint(0, h), Qt::NoButton);
    EXPECT_EQ(f.list().GetItem(1)->name, L"Box2");
    EXPECT_EQ(f.list().GetItem(2)->name, L"Box1");
}

TEST(Dialog3D, DoubleClicksRenameRowsButNotInTheVisibilityColumn) {
    Fixture f;
    bool asked = false;
    // The property dialog is modal and holds up the double-click's sendEvent until it closes. The
    // timer is therefore set beforehand and fires inside the dialog's own event loop, where
    // accept() lets the test go on.
    QTimer::singleShot(0, [&] {
        auto* prop = qobject_cast<Dialog3DProp*>(QApplication::activeModalWidget());
        asked = prop != nullptr;
        if (!prop) return;
        EXPECT_EQ(prop->windowTitle(), "3D Object Property");
        EXPECT_EQ(prop->name(), "Box1");
        prop->nameEdit->setText("Tower");
        prop->accept();
    });
    const QPoint p = f.rowPoint(0);
    f.listEvent(QEvent::MouseButtonPress, p);
    f.listEvent(QEvent::MouseButtonRelease, p, Qt::NoButton);
    // Qt sends a double-click in place of the second press, so the full sequence is press,
    // release, double-click, release.
    f.listEvent(QEvent::MouseButtonDblClick, p);
    f.listEvent(QEvent::MouseButtonRelease, p, Qt::NoButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(f.list().GetItem(1)->name, L"Tower");

    // In the visibility column the pair toggles once and opens nothing.
    const QPoint v = f.rowPoint(0, 5);
    f.listEvent(QEvent::MouseButtonPress, v);
    f.listEvent(QEvent::MouseButtonRelease, v, Qt::NoButton);
    f.listEvent(QEvent::MouseButtonDblClick, v);
    f.listEvent(QEvent::MouseButtonRelease, v, Qt::NoButton);
    // Hidden shows that one toggle took place: if the double-click had toggled as well, the box
    // would be visible again.
    EXPECT_FALSE(f.list().GetItem(1)->visible);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Dialog3D, ClosingWithoutOkChangesNothingAndAsksWhenModified) {
    Fixture f;
    f.dialog.panel->addBox->trigger();
    f.dialog.view3d->scene().ry = 1.0;
    int asked = 0;
    f.dialog.confirmDiscard = [&] {
        ++asked;
        return false;
    };
    // The question is answered with no, so the dialog has to stay open. reject() below asks the
    // same question, so both ways out are covered.
    f.dialog.close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(f.dialog.isVisible());
    f.dialog.confirmDiscard = [&] {
        ++asked;
        return true;
    };
    f.dialog.reject();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.result(), QDialog::Rejected);
    // The box and the turn were made in the dialog's working copy, so the source still has its two
    // objects and ry 0.
    EXPECT_EQ(f.source.list.GetCount(), 2);
    EXPECT_EQ(f.source.camera.ry, 0.0);

    // Unchanged, it closes without asking.
    f.dialog.setLayer(f.source.list, f.source.camera, neet::TRect(0, 0, 400, 300));
    f.dialog.show();
    f.dialog.close();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(f.dialog.isVisible());
}

TEST(Dialog3D, OkStoresTheWorkingSceneAndLeavesNoCameraCurrent) {
    Fixture f;
    f.dialog.panel->addBox->trigger();
    f.dialog.panel->addCamera->trigger();
    f.dialog.view3d->scene().ry = 0.5;
    QTest::mouseClick(f.dialog.panel->ok, Qt::LeftButton);
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    // OK just ends the dialog with Accepted. The caller's lists change in this separate call,
    // which copies the objects, the counters and the view camera.
    f.dialog.storeToLayer(f.source.list, f.source.camera);
    EXPECT_EQ(f.source.list.GetCount(), 4);
    EXPECT_EQ(f.source.list.GetItem(2)->name, L"Box2");
    EXPECT_EQ(f.source.list.counters[C3DObjectList::kCounterCamera], 1);
    // Camera1, added last, was current at index 3 when OK was pressed. The stored list falls back
    // to index 0 instead.
    EXPECT_EQ(f.source.list.GetCurrent(), 0);
    EXPECT_EQ(f.source.camera.ry, 0.5);
}

}  // namespace dialog3d_test
