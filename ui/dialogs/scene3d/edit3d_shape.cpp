/*
 * Runs one modal editing session on the current 3D shape of a layer. The shared dialog is given a
 * canvas source, the wheel setting and a copy of the scene before exec; afterwards the engine,
 * layer and shape are looked up again, and only an accepted edit with a history step is written
 * back and redrawn.
 */
#include "ui/dialogs/scene3d/edit3d_shape.h"

#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/scene3d/dialog3d.h"

bool Edit3DLayer(WidgetCanvas& canvas, int layerIndex) {
    neet::CMangaEngine* engine = canvas.engine();
    neet::CMangaUndo* undo = canvas.canvas() ? canvas.canvas()->GetUndo() : nullptr;
    neet::CMangaLayer* layer = engine ? engine->GetLayer(layerIndex) : nullptr;
    if (!layer || !layer->IsVector()) return false;
    auto& shapes = layer->GetVectorList();
    const int shapeIndex = shapes.GetList().GetCurrent();
    neet::CShapeObject* shape = shapes.GetItem(shapeIndex);
    if (!shape || shape->GetKind() != neet::kShapeScene || !shape->Get3DList()) return false;

    Dialog3D* dialog = Dialog3D::instance();
    // The lambda holds a plain engine pointer, so it must not outlive this session.
    dialog->view3d->canvasSource = [engine](const neet::TRect& r, int w, int h,
                                            neet::CImage32& out) {
        return engine->RenderScaledPreview(r, w, h, out);
    };
    const neet::CMangaSettings* settings =
        canvas.manager() ? canvas.manager()->GetSettings() : nullptr;
    dialog->view3d->wheelReverse = settings && settings->wheelReverse;
    dialog->setLayer(*shape->Get3DList(), shape->GetScene(), shape->box);
    const bool ok = dialog->exec() == QDialog::Accepted;
    // The dialog survives this call and the engine may not, so the source is removed before
    // anything else happens.
    dialog->view3d->canvasSource = nullptr;
    // The dialog's loop may have closed the document or changed its layers.
    if (canvas.engine() != engine || engine->GetLayer(layerIndex) != layer ||
        shapes.GetItem(shapeIndex) != shape)
        return true;
    // The history step is pushed while the shape still holds its old scene; storing first would
    // lose the state to return to. If no step can be recorded, the edit is dropped, and the result
    // is still true because the layer held a scene.
    if (ok && undo && undo->PushVector(shape, layerIndex, shapeIndex, "Vector(3D)")) {
        dialog->storeToLayer(*shape->Get3DList(), shape->GetScene());
        shape->UpdateCache();
        engine->SetModified();
        engine->MarkChangedWithParents(layer);
        layer->RasterizeVector();
        engine->UpdateActive();
        canvas.onUpdateDirty();
        WidgetCanvas::host().refreshPanels(0);
    }
    return true;
}
