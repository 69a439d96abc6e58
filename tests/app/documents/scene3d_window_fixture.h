// The main window made ready for the 3D layer tests: a window large enough for the editor and
// the Layers panel, the Snap menu's entries clicked as a user does, rows of the Layers panel
// clicked and double-clicked, and the scene shape of the current layer.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace documents_test {

// One mouse event sent straight to a widget; a move carries no button, a release holds none.
inline void SendTo(QWidget* w, QEvent::Type type, QPoint at,
                   Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(at), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class Scene3DWindowFixture : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(1400, 900);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    // Snap > Add 3D Perspective; false when the entry cannot be clicked.
    bool ClickAdd3D() {
        return ClickMenuEntry(window->form()->menu_Snap, window->form()->action_SnapAdd3D);
    }
    // Snap > 3D Perspective.
    bool ClickSnap3D() {
        return ClickMenuEntry(window->form()->menu_Snap, window->form()->action_Snap3D);
    }
    // A point on the name of the Layers panel's row (0 at the top).
    QPoint RowPoint(int row) const {
        return QPoint(150, LayerListView::rowHeight() * row + LayerListView::rowHeight() / 2);
    }
    void ClickRow(int row) {
        WidgetLayerList* list = window->layerPanel()->list();
        SendTo(list, QEvent::MouseButtonPress, RowPoint(row));
        SendTo(list, QEvent::MouseButtonRelease, RowPoint(row));
        Settle();
    }
    // Double-clicks the top row of the Layers panel, where a new layer stands.
    void DoubleClickTopLayer() {
        WidgetLayerList* list = window->layerPanel()->list();
        SendTo(list, QEvent::MouseButtonPress, RowPoint(0));
        SendTo(list, QEvent::MouseButtonRelease, RowPoint(0));
        SendTo(list, QEvent::MouseButtonDblClick, RowPoint(0));
        SendTo(list, QEvent::MouseButtonRelease, RowPoint(0));
        Settle();
    }
    neet::CMangaLayer* Current(WidgetCanvas* canvas) {
        neet::CMangaEngine* e = canvas->engine();
        return e->GetLayer(e->GetLayers()->GetCurrent());
    }
    // The scene shape of the current layer, null when it holds none.
    neet::CShapeObject* Scene(WidgetCanvas* canvas) {
        neet::CMangaLayer* layer = Current(canvas);
        return layer && layer->IsVector() ? layer->GetVectorList().GetItem(0) : nullptr;
    }
};

}  // namespace documents_test
