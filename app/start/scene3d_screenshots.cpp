#include "app/start/scene3d_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>

#include "engine/scene3d/view3d.h"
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
    list.SetCurrent(2);
    list.SelectOnly(2);

    Dialog3D dialog;
    dialog.resize(1000, 600);
    dialog.setLayer(list, camera, neet::TRect(0, 0, 800, 600));
    dialog.show();
    QApplication::processEvents();
    dialog.actRotate->trigger();
    QApplication::processEvents();
    const bool saved = dialog.grab().save(folder + "/editor_3d.png");
    dialog.confirmDiscard = [] { return true; };
    dialog.hide();
    return saved;
}
