/*
 * Carries the text dialog's state into a document and back out again. While the dialog runs, its
 * preview writes straight into the live layer or text object, so both edit functions take a copy
 * beforehand and put it back once the dialog closes. The history step is pushed on that restored
 * state, and the dialog's values are then stored and rendered a second time as the real edit. A
 * new text works the other way round: its layer is added first and deleted again unless the dialog
 * is accepted with some text.
 */
#include "ui/dialogs/text/text_preview.h"

#include <QPlainTextEdit>

#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/dialogs/text/text_values.h"

namespace textpreview {

// Compares addresses only and doesn't read through the layer pointer, so it can be asked about a
// layer that may have been deleted meanwhile. A null layer gives -1, as does one that is not in
// the list.
int IndexOfLayer(const neet::CMangaEngine& engine, const neet::CMangaLayer* layer) {
    if (!layer) return -1;
    const int count = engine.GetLayers()->GetCount();
    for (int i = 0; i < count; ++i)
        if (engine.GetLayer(i) == layer) return i;
    return -1;
}

bool HoldsLayer(const neet::CMangaEngine& engine, const neet::CMangaLayer* layer) {
    return IndexOfLayer(engine, layer) >= 0;
}

neet::CTextData& TextOf(neet::CMangaLayer& layer) {
    return layer.GetText();
}

bool RenderLayerText(neet::CMangaEngine& /*engine*/, neet::CMangaLayer& layer) {
    return layer.RenderText();
}

neet::TRect TextRectOf(const neet::CMangaLayer& layer) {
    return layer.GetText().GetRect(layer.GetImage32());
}

// The index is checked against the list on each call, so a negative or outdated one gives null
// instead of reaching past the end. Callers rely on this both to validate input and to check that
// an object is still there.
neet::CShapeObject* TextShapeOf(neet::CMangaLayer& layer, int shape) {
    if (!layer.IsVector()) return nullptr;
    neet::CShapeList& list = layer.GetVectorList().GetList();
    if (shape < 0 || shape >= list.GetCount()) return nullptr;
    neet::CShapeObject* object = list.GetItem(shape);
    return object && object->GetKind() == neet::kShapeText ? object : nullptr;
}

// Updates the object alone. The layer's pixels change only when the caller runs RasterizeVector
// afterwards, as PreviewInto and EditTextShape do.
bool StoreIntoShape(DialogText& dialog, neet::CShapeObject& shape) {
    neet::CTextData& text = shape.GetTextData();
    dialog.storeTextStyle(text);
    // The object renders with its own colour and smoothing, so the dialog's go there.
    shape.style.colour = DialogText::memory().textColor;
    // Read back from the record after storeTextStyle has run, so the two must stay in this order.
    shape.style.aa = text.antialias;
    return shape.RenderText();
}

// The result says whether there was a text to write to, not whether rendering it succeeded. The
// old content is not kept here; whoever opens the dialog must hold the copy that undoes the
// preview.
bool PreviewInto(DialogText& dialog, neet::CMangaEngine& engine, neet::CMangaLayer& layer,
                 int shape) {
    if (layer.IsVector()) {
        // With no current object the index may still be negative here; TextShapeOf turns that into
        // null.
        if (shape < 0) shape = layer.GetVectorList().GetList().GetCurrent();
        neet::CShapeObject* object = TextShapeOf(layer, shape);
        if (!object) return false;
        StoreIntoShape(dialog, *object);
        layer.RasterizeVector();
        engine.UpdateActive();
        return true;
    }
    if (!layer.IsText()) return false;
    neet::CTextData& text = TextOf(layer);
    dialog.storeTextStyle(text);
    text.color = DialogText::memory().textColor;
    RenderLayerText(engine, layer);
    engine.UpdateActive();
    return true;
}

}  // namespace textpreview

namespace neet {

namespace {

// The layer's name after an edit: its first line.
void NameAfterFirstLine(CMangaLayer& layer) {
    // A record without lines gives an empty name, since front() on an empty vector is undefined.
    const CTextData& text = textpreview::TextOf(layer);
    layer.SetName(text.lines.empty() ? std::wstring() : text.lines.front());
}

// Closing steps shared by the edit of a text layer and the adding of one. The name is taken from
// the record, so the dialog's text must be stored before this runs.
void FinishEdit(WidgetCanvas& canvas, CMangaEngine& engine, CMangaLayer& layer) {
    NameAfterFirstLine(layer);
    engine.SetModified();
    engine.MarkChangedWithParents(&layer);
    engine.UpdateActive();
    canvas.onUpdateDirty();
}

}  // namespace

// Returns false without opening the dialog when the index is no text layer, there is no undo, or
// the copy can't be made: without the copy a cancelled preview could not be taken back.
bool EditTextLayer(WidgetCanvas& canvas, int index) {
    CMangaEngine* engine = canvas.engine();
    CMangaUndo* undo = canvas.canvas() ? canvas.canvas()->GetUndo() : nullptr;
    CMangaLayer* layer = engine ? engine->GetLayer(index) : nullptr;
    if (!undo || !layer || !layer->IsText()) return false;
    CTextData& text = textpreview::TextOf(*layer);
    text.SetFont(text.font, LookupFontCharSet(text.font));

    // The preview changes the layer itself, its size included; the copy, made at the layer's
    // size, takes its place again.
    CMangaLayer scratch;
    if (!scratch.Init(kLayerText, layer->GetLayerWidth(), layer->GetLayerHeight(), engine) ||
        !scratch.CopyFrom(*layer, engine))
        return false;
    DialogText dialog(&canvas);
    dialog.loadTextStyle(text);
    dialog.setPreviewTarget(&canvas, layer);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The dialog's loop may have closed the document.
    if (textpreview::IndexOfLayer(*engine, layer) != index) return false;
    // Puts the untouched content back before the history push. Pushed earlier, the step would
    // record the last preview as the old state, and undo would return to that.
    layer->SwapWith(scratch);
    bool changed = false;
    if (ok && undo->PushLayer(layer, index, "Text")) {
        // The swap exchanged the payloads: the layer's record is another object now.
        dialog.storeTextStyle(textpreview::TextOf(*layer));
        textpreview::RenderLayerText(*engine, *layer);
        FinishEdit(canvas, *engine, *layer);
        changed = true;
    } else {
        // The swap has already restored the content; the screen still shows the last preview until
        // this redraw.
        engine->UpdateActive();
        canvas.onUpdateDirty();
    }
    WidgetCanvas::host().refreshPanels(refresh::LAYER_R | refresh::NAVI_R);
    return changed;
}

// Unlike a text layer, the object is backed up on its own and the layer's pixels are rebuilt from
// its objects at the end.
bool EditTextShape(WidgetCanvas& canvas, int layerIndex, int shapeIndex) {
    CMangaEngine* engine = canvas.engine();
    CMangaUndo* undo = canvas.canvas() ? canvas.canvas()->GetUndo() : nullptr;
    CMangaLayer* layer = engine ? engine->GetLayer(layerIndex) : nullptr;
    CShapeObject* shape = layer ? textpreview::TextShapeOf(*layer, shapeIndex) : nullptr;
    if (!undo || !shape) return false;
    // The preview renders into the object itself; the backup undoes it.
    CShapeObject backup;
    // Taken before the font, colour and smoothing are written into the record below, so restoring
    // it takes those back too.
    backup.CopyFrom(*shape);
    CTextData& text = shape->GetTextData();
    text.SetFont(text.font, LookupFontCharSet(text.font));
    // The object keeps its colour and smoothing in its style; the dialog starts from those.
    text.color = shape->style.colour;
    text.antialias = shape->style.aa;
    DialogText dialog(&canvas);
    dialog.loadTextStyle(text);
    dialog.setPreviewTarget(&canvas, layer, shapeIndex);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The dialog's loop may have closed the document or changed the list.
    if (textpreview::IndexOfLayer(*engine, layer) != layerIndex ||
        textpreview::TextShapeOf(*layer, shapeIndex) != shape)
        return false;
    // Copies into the same object instead of replacing it, so the pointer stays valid for the
    // history push and the final store.
    shape->CopyFrom(backup);
    bool changed = false;
    if (ok && undo->PushVector(shape, layerIndex, shapeIndex, "Text")) {
        textpreview::StoreIntoShape(dialog, *shape);
        engine->SetModified();
        engine->MarkChangedWithParents(layer);
        changed = true;
    }
    // Needed on both paths: after a cancel the object is restored, but the layer's pixels still
    // hold the preview.
    layer->RasterizeVector();
    engine->UpdateActive();
    canvas.onUpdateDirty();
    WidgetCanvas::host().refreshPanels(0);
    return changed;
}

// The layer has to exist before the dialog runs, because the preview needs a target. It enters the
// history only after OK.
bool AddTextWithDialog(WidgetCanvas& canvas, int x, int y) {
    CMangaEngine* engine = canvas.engine();
    CMangaUndo* undo = canvas.canvas() ? canvas.canvas()->GetUndo() : nullptr;
    if (!engine || !undo) return false;
    // Read before the new layer is added: the history step takes it, and a cancel makes that layer
    // current again.
    const int previous = engine->GetLayers()->GetCurrent();
    DialogText dialog(&canvas);
    dialog.beginNewText(DialogText::memory().antialias);
    int index = -1;
    CMangaLayer* layer = engine->AddTextLayer(&index, true, false);
    if (!layer) return false;
    layer->GetText().SetOffset(x, y);
    textpreview::TextOf(*layer).color = DialogText::memory().textColor;
    dialog.setPreviewTarget(&canvas, layer);
    dialog.editor()->setFocus();
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (textpreview::IndexOfLayer(*engine, layer) != index) return false;

    bool added = false;
    // The push stands last in the condition, so a cancelled or blank text leaves no history step
    // behind.
    if (ok && !textdialog::LinesAreBlank(textdialog::EditorLines(dialog.editor()->toPlainText())) &&
        undo->PushLayerAdd(index, previous, "Layer (Add Text)")) {
        // Stores the dialog's final state whatever the last preview wrote, and renders before
        // FinishEdit refreshes the canvas.
        dialog.storeTextStyle(textpreview::TextOf(*layer));
        textpreview::RenderLayerText(*engine, *layer);
        FinishEdit(canvas, *engine, *layer);
        added = true;
    } else {
        // Removes the layer first and then selects the earlier one, whose index was taken when the
        // new layer was not yet in the list.
        engine->DeleteLayer(index);
        engine->GetLayers()->SetCurrent(previous);
        engine->UpdateActive();
        canvas.onUpdateDirty();
    }
    WidgetCanvas::host().refreshPanels(refresh::LAYER_R | refresh::CHILD_R | refresh::NAVI_R);
    return added;
}

}  // namespace neet
