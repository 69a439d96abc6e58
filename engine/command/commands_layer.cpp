// The layer commands that create layers, masks and folders, change layer properties and the
// layer panel's flags, and the availability questions the menus ask about them.
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/wait_cursor.h"
#include "engine/command/command_scopes_internal.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/layer_alignment.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/history/undo_effect.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"

namespace neet {

namespace {

// The kinds of the Layer menu's add command.
constexpr int kAddKindCount = 16;

// Kinds 1, 7 and 8 are recorded without a label.
const char* const kAddLabels[kAddKindCount] = {
    "Layer Add (Folder)",
    "",
    "Layer Add (1bpp)",
    "Layer Add (8bpp)",
    "Layer Add (16bpp)",
    "Layer Add (32bpp)",
    "Layer Add (64bpp)",
    "",
    "",
    "Layer Add (Vector)",
    "Layer Add (3D)",
    "Layer Add (Text)",
    "Layer Add (Pen)",
    "Layer Add (Adjust)",
    "Layer Add (Mask)",
    "Layer Add (Stencil)",
};

// Placed by the active layer: into it when it is an open folder, else beside it.
CMangaLayer* CreateLayerOfKind(CMangaEngine& e, int kind, bool below, int* index) {
    // Kinds can share a maker: 3 and 8 both make an 8bpp layer with first argument 0, and 9 and 10
    // both make a vector layer. What sets them apart, the label or the starter scene, is added
    // later in AddLayer.
    switch (kind) {
        case 0:
            return e.AddFolder(index, true, below);
        case 1: {
            // Mode 0 is the pass-through mode (see SetLayerBlendMode), so a folder of this kind,
            // set to mode 1, does not pass through.
            CMangaLayer* folder = e.AddFolder(index, true, below);
            if (folder) folder->SetBlendMode(1);
            return folder;
        }
        case 2:
            return e.Add1bppLayer(index, true, below);
        case 3:
        case 8:
            return e.Add8bppLayer(0, index, true, below);
        case 4:
            return e.Add16bppLayer(0, index, true, below);
        case 5:
            return e.AddLayer(index, true, below);
        case 6:
            return e.Add64bppLayer(index, true, below);
        case 7:
            // The one kind that leaves the depth to the document: 64bpp when it is high depth,
            // otherwise the same layer as kind 5.
            return e.IsHighDepth() ? e.Add64bppLayer(index, true, below)
                                   : e.AddLayer(index, true, below);
        case 9:
        case 10:
            return e.AddVectorLayer(index, true, below);
        case 11:
            return e.AddTextLayer(index, true, below);
        case 12:
            return e.AddPenLayer(index, true, below);
        case 13:
            return e.AddAdjustLayer(index, true, below);
        case 14:
            return e.Add8bppLayer(1, index, true, below);
        case 15:
            return e.Add8bppLayer(2, index, true, below);
        default:
            return nullptr;
    }
}

// The effect only keeps its kind so far.
TUndoEffectSettings EffectSettingsOf(const CMangaLayer& layer) {
    return UndoEffectSettingsOf(layer.GetEffect());
}

// The one property step of a toggle or setter: the active layer alone (one-layer label) when
// exactly one layer is selected, else every selected layer (several-layer label). affected gets
// the layers to change; false, nothing recorded, without layers or when the step cannot be had.
bool PushPropertyStep(CMangaEngine& e, CMangaUndo& undo, const std::string& one,
                      const std::string& many, std::vector<int32_t>& affected) {
    const int active = e.layers.GetCurrent();
    const CMangaLayer* layer = e.GetLayer(active);
    if (!layer) return false;
    // A selection count of one is taken to mean the active layer; which index is selected is not
    // looked up.
    if (e.layers.CountSelected() == 1) {
        affected.assign(1, active);
        // The step reads the properties as they are now, so callers must write the new value after
        // this returns true, not before.
        return undo.PushLayerProp(active, layer->GetProp(), EffectSettingsOf(*layer), one);
    }
    affected = e.layers.GetSelectedIndices();
    // An active layer can exist while nothing is selected; there is then nothing to change and no
    // step is made.
    if (affected.empty()) return false;
    return undo.PushLayerPropMany(&e, affected, many);
}

}  // namespace

// --- Availability --------------------------------------------------------------------------------

bool CMangaController::CanAddLayerMask() const {
    const CMangaEngine* e = GetEngine();
    return e && e->CanAddMask();
}

bool CMangaController::HasLayerMask() const {
    const CMangaEngine* e = GetEngine();
    return e && e->ActiveHasMask();
}

bool CMangaController::CanApplyLayerMask() const {
    const CMangaEngine* e = GetEngine();
    return e && e->ActiveMaskEnabled();
}

// The three depth questions have one form: a document, no transform pending, and at least one
// layer that GetLayersToConvert returns for the target depth.
bool CMangaController::CanConvertTo32() const {
    const CMangaEngine* e = GetEngine();
    return e && !IsTransformPending() && !e->GetLayersToConvert(32).empty();
}

bool CMangaController::CanConvertTo8() const {
    const CMangaEngine* e = GetEngine();
    return e && !IsTransformPending() && !e->GetLayersToConvert(8).empty();
}

bool CMangaController::CanConvertTo1() const {
    const CMangaEngine* e = GetEngine();
    return e && !IsTransformPending() && !e->GetLayersToConvert(1).empty();
}

bool CMangaController::CanFlipLayer() const {
    const CMangaEngine* e = GetEngine();
    return e && e->CanFlipLayer();
}

bool CMangaController::HasMovableContent() const {
    const CMangaEngine* e = GetEngine();
    return e && e->HasMovableContent();
}

// --- Creation ------------------------------------------------------------------------------------

bool CMangaController::FillStarterScene(CMangaLayer& layer) {
    CMangaEngine* e = GetEngine();
    // The shape goes into the layer before the scene is known to work. On failure it is not taken
    // out here: AddLayer removes the whole layer instead, so another caller would have to clean up
    // as well.
    CShapeObject* shape = layer.GetVectorList().InsertObject(0);
    if (!e || !shape) return false;
    shape->SetOwner(e);
    // Without a view the scene is centred on 0, 0.
    double cx = 0.0, cy = 0.0;
    if (view) view->GetViewCentre(cx, cy);
    if (!MakeStarterScene(*shape, cx, cy, e->GetWidth(), e->GetHeight())) return false;
    // A failed redraw counts as a failed scene, with or without a view to do the drawing.
    return view ? view->OnLayerChanged(&layer) : layer.RefreshAll(true);
}

// Here the layer is made first and recorded second, the reverse of the property commands, because
// the step needs the index the new layer was given. Each failure after creation therefore has to
// remove the layer and restore the panel selection by hand.
void CMangaController::AddLayer(int kind, bool below) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || kind < 0 || kind >= kAddKindCount) return;
    // A full list takes neither a layer nor the folder that would gather the selection.
    if (!e->CanAddLayer()) return;
    FinishLiquify();
    // Read before anything is inserted, because the step needs the layer that was active before
    // the command, and inserting can change which one that is.
    const int previous = e->layers.GetCurrent();
    bool clip = false;
    // Asked while the list is still without the new layer; the answer is applied further down,
    // once the layer and its scene exist.
    e->ShouldNewLayerClip(clip);

    if ((kind == 0 || kind == 1) && settings && settings->newFolderCombines &&
        e->layers.CountSelected() > 1) {
        // Neither kind nor below is passed on: the combined folder goes above the topmost gathered
        // layer, and its blend mode follows the layerFolderType setting, not whether kind 0 or 1
        // was asked for.
        CombineInFolder();
        return;
    }

    // Saved before creation so that the failure paths below can put the panel back as the user
    // left it.
    const std::vector<int32_t> panel = e->SaveLayerSelection();
    int index = -1;
    CMangaLayer* layer = CreateLayerOfKind(*e, kind, below, &index);
    if (!layer) return;
    if (kind == kAdd3D && !FillStarterScene(*layer)) {
        // Without its scene the layer would be a plain vector layer under the 3D label.
        e->layers.RemoveAt(index);
        e->RestoreLayerSelection(panel);
        return;
    }
    e->SetClippedIf(layer, clip);

    CWaitCursorScope cursor;
    // The label lookup relies on the range check at the top, which keeps kind between 0 and 15.
    if (!undo->PushLayerAdd(index, previous, kAddLabels[kind])) {
        // No step, no layer.
        e->layers.RemoveAt(index);
        e->RestoreLayerSelection(panel);
        return;
    }
    e->SetActiveLayer(index);
    e->SetModified();
}

void CMangaController::AddLayerMask() {
    CMangaEngine* e = GetEngine();
    // A second mask would replace nothing but its undo would take the first away.
    if (!e || !undo || !e->CanAddMask()) return;
    FinishLiquify();
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return;
    // The call's outcome is read back from the layer through HasMask, so a mask that could not be
    // made ends the command before a step is recorded.
    e->AddMaskToActive();
    if (!layer->HasMask()) return;
    // The mask comes first, so that a step that cannot be had leaves no mask behind.
    if (!undo->PushLayerAddMask(index, "Layer Mask")) {
        layer->RemoveMask();
        return;
    }
    view->OnMaskChanged(layer);
    e->UpdateActive();
    e->SetModified();
}

void CMangaController::ToggleMaskEnabled() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer || !layer->HasMask()) return;
    // Recorded before the flag is flipped, so the step can still read the old state.
    if (!undo->PushLayerMaskEnable(layer, index, "Enable LM")) return;
    CMangaLayerMask* mask = layer->GetMask();
    mask->SetEnabled(!mask->IsEnabled());
    // A disabled mask must not stay the edit target, so editing goes back to the layer's pixels.
    // Enabling the mask again does not move the target back to it.
    if (!mask->IsEnabled()) layer->SetEditTarget(0);
    layer->OnUpdate();
    e->UpdateActive();
    view->InvalidateCache();
    e->SetModified();
}

void CMangaController::ApplyLayerMask() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return;
    // Folders, text, vector and pen layers have no pixels of their own kind to bake the mask
    // into: applying would only throw the mask away.
    if (layer->HasMask() && !layer->IsBitmap()) return;
    FinishLiquify();
    // A whole-layer step, not a property step, because applying changes the pixels and uses up the
    // mask, and undo has to bring back both.
    if (!undo->PushLayer(layer, index, "Apply Mask")) return;
    // Without a mask the step stands alone.
    if (layer->HasMask()) {
        e->ApplyActiveMask();
        view->OnLayerChanged(layer);
    }
    e->SetModified();
}

// --- Properties ----------------------------------------------------------------------------------

void CMangaController::SetLayerOpacity(int opacity) {
    CMangaEngine* e = GetEngine();
    // Values outside 0 to 255 are refused, not clamped: 300 changes nothing and records nothing.
    if (!e || !undo || opacity < 0 || opacity > 255) return;
    FinishLiquify();
    std::vector<int32_t> affected;
    if (!PushPropertyStep(*e, *undo, "Opacity", "Opacity2", affected)) return;
    // The value is absolute, so differences between selected layers are lost: layers at 50 and 200
    // both end at 120 when 120 is set.
    for (const int32_t i : affected) e->GetLayer(i)->SetAlpha(opacity);
    view->InvalidateCache();
    e->SetModified();
}

void CMangaController::SetLayerBlendMode(int32_t mode) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || mode < kLayerModeFirst || mode > kLayerModeLast) return;
    FinishLiquify();
    CWaitCursorScope cursor;
    std::vector<int32_t> affected;
    if (!PushPropertyStep(*e, *undo, "Layer Property (Blend)", "Layers Propert (Blend)", affected))
        return;
    // The same test PushPropertyStep used to choose between one layer and many, so both must stay
    // alike. A layer the loop passes over is still listed in the step, which holds its unchanged
    // properties.
    const bool several = e->layers.CountSelected() != 1;
    for (const int32_t i : affected) {
        CMangaLayer* layer = e->GetLayer(i);
        // Among several layers only folders can pass through.
        if (several && mode == 0 && !layer->IsFolder()) continue;
        layer->SetBlendMode(mode);
    }
    // Folders may just have entered or left pass-through, so the lists are rebuilt after the modes
    // are written and before the view is told to draw again.
    e->RebuildThroughLists(false);
    view->InvalidateCache();
    e->SetModified();
}

void CMangaController::ToggleClipping() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const CMangaLayer* active = e->layers.GetCurrentItem();
    if (!active) return;
    FinishLiquify();
    // The active layer decides for all: if it is unclipped, already clipped layers in the
    // selection stay clipped and the rest join them. The value is fixed before the loop because
    // the loop may change the active layer too.
    const uint8_t on = active->GetClipping() ? 0 : 1;
    CWaitCursorScope cursor;
    std::vector<int32_t> affected;
    if (!PushPropertyStep(*e, *undo, "Clipping", "Clipping2", affected)) return;
    const bool several = e->layers.CountSelected() != 1;
    for (const int32_t i : affected) {
        // Layers hidden in a closed folder stay as they are, though the step lists them.
        if (several && !e->AreAncestorsOpen(i)) continue;
        e->GetLayer(i)->SetClipping(on);
    }
    view->InvalidateCache();
    e->SetModified();
}

void CMangaController::ToggleDraft() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const CMangaLayer* active = e->layers.GetCurrentItem();
    if (!active) return;
    FinishLiquify();
    // One value for the whole selection, taken from the active layer as in ToggleClipping.
    const uint8_t on = active->GetDraft() ? 0 : 1;
    std::vector<int32_t> affected;
    if (!PushPropertyStep(*e, *undo, "Draft", "Draft2", affected)) return;
    // The view draws draft layers as any other, so the picture stays as it is.
    for (const int32_t i : affected) e->GetLayer(i)->SetDraft(on);
    e->SetModified();
}

void CMangaController::SetLayerColorToFore() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const std::vector<int32_t> layers = e->GetSelectedBitmapLayers();
    if (layers.empty()) return;
    FinishLiquify();
    // The alpha byte is forced to full: a foreground colour of 0x00336699 is stored as 0xFF336699.
    const uint32_t colour = GetToolOptions().GetForeColor() | 0xFF000000u;
    // The step lists every selected bitmap layer, including the deeper ones that the loop passes
    // over because they are neither 1 nor 8bpp.
    if (!undo->PushLayerPropMany(e, layers, "LayerColor")) return;
    for (const int32_t i : layers) {
        CMangaLayer* layer = e->GetLayer(i);
        if (!layer->Is1or8bpp()) continue;
        layer->SetColor(colour);
        e->MarkChangedWithParents(layer);
    }
    view->InvalidateCache();
    e->SetModified();
}

// Every selected text layer takes the style and keeps its own lines and place.
void CMangaController::PasteTextStyle(const CTextLayerData& style) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const std::vector<int32_t> indices = e->GetSelectedTextLayers();
    if (indices.empty()) return;
    // Whole layers are recorded, since both the text data and its rendered picture change.
    if (!undo->PushLayers(e, indices, false, "TextStyle")) return;
    for (const int32_t i : indices) {
        CMangaLayer* layer = e->GetLayer(i);
        // This must be a copy, not a reference: CopyTextFrom overwrites the text data, and the
        // layer's own lines are put back from here.
        const std::vector<std::wstring> lines = layer->GetText().GetLines();
        layer->GetText().CopyTextFrom(style);
        layer->GetText().SetLines(lines);
        // Rendered after the lines are restored, otherwise the picture would show the text that
        // came with the style.
        layer->RenderText();
        e->MarkChangedWithParents(layer);
    }
    if (view) view->InvalidateCache();
    e->SetModified();
}

// Works on the document and history it is handed, not on the controller's own, and returns false
// when either is null.
bool CMangaController::PushLayerVisibles(CMangaEngine* document, CMangaUndo* history) {
    if (!document || !history) return false;
    return history->PushLayerVisibles(document, "Layer Visible");
}

// With record false no step is made here, so a caller that wants the change to be undoable must
// have recorded one itself. With record true a failed step leaves the visibility as it was.
void CMangaController::SetActiveLayerVisible(bool visible, bool record) {
    CMangaEngine* e = GetEngine();
    CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
    if (!layer) return;
    if (record && !PushLayerVisibles(e, undo)) return;
    layer->SetVisible(visible ? 1 : 0);
    view->InvalidateCache();
    e->SetModified();
}

void CMangaController::ConvertMasking(int32_t type) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || (type != 0 && type != 1)) return;
    const int index = e->layers.GetCurrent();
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer || !layer->Is8bpp()) return;
    FinishLiquify();
    // Recorded before the flag and the type are touched, since both are layer properties the step
    // has to give back.
    if (!undo->PushLayerProp(index, layer->GetProp(), EffectSettingsOf(*layer), "")) return;
    // Asking again for the type a layer already masks with makes it an ordinary layer; a layer
    // masking with the other type only changes type.
    if (!layer->GetMasking() || layer->GetMaskingType() == type)
        layer->SetMasking(layer->GetMasking() ? 0 : 1);
    // Written last because the test above compares against the old type. From a layer masking with
    // type 0, asking for 0 turns masking off, while asking for 1 keeps it on with type 1. The type
    // is stored even when masking was just turned off.
    layer->SetMaskingType(type);
    view->InvalidateCache();
    e->SetModified();
}

// --- Folders -------------------------------------------------------------------------------------

bool CMangaController::CancelFolder() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return false;
    const int index = e->layers.GetCurrent();
    const CMangaLayer* folder = e->GetLayer(index);
    // Undoing a step recorded for another kind would bring back a copy of that layer.
    if (!folder || !folder->IsFolder()) return false;
    // The step needs the folder and its index while the folder still exists, so it comes before
    // CancelFolder; the folder pointer must not be used after that call.
    if (!undo->PushCancelFolder(e, folder, index, "Cancel Folder")) return false;
    e->CancelFolder(index);
    e->UpdateActive();
    view->InvalidateCache();
    e->SetModified();
    return true;
}

void CMangaController::CombineInFolder() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    const std::vector<int32_t> gathered = e->GetSelectedWithContents(false);
    if (gathered.empty() || !e->CanAddLayer()) return;
    FinishLiquify();
    CWaitCursorScope cursor;
    // One step covers the new folder, the moves and the new parents, so it has to be recorded
    // before the first of them.
    if (!undo->PushCombineInFolder(e, "Combine In Folder")) return;

    std::vector<int32_t> ids;
    ids.reserve(gathered.size());
    // Indices go stale as soon as the folder is inserted or layers move: layers at 2 and 3 become
    // 3 and 4 when the folder lands at 2. Ids stay the same, so everything below finds its layers
    // by id.
    for (const int32_t i : gathered) ids.push_back(e->GetLayer(i)->GetId());
    // The last gathered layer is taken as the topmost one, which relies on the list coming in
    // ascending index order.
    const int32_t topId = ids.back();
    const std::vector<int32_t> panel = e->SaveLayerSelection();

    // AddFolder places the folder by the active layer, so the topmost gathered layer is made
    // active first.
    e->SetActiveLayer(gathered.back());
    int folderIndex = -1;
    CMangaLayer* folder = e->AddFolder(&folderIndex, true, false);
    if (!folder) {
        e->RestoreLayerSelection(panel);
        return;
    }
    // An open folder on top takes a new layer among its contents; this one belongs above it.
    const int topIndex = e->GetLayerIndexById(topId);
    // If the folder came in at 5 and pushed the top layer to 6, the move leaves the folder at 6
    // and the top layer at 5.
    if (folderIndex < topIndex) {
        e->layers.Move(topIndex, folderIndex);
        folderIndex = topIndex;
    }
    const CMangaLayer* top = e->GetLayer(e->GetLayerIndexById(topId));
    // The new folder takes the place of the topmost gathered layer in the tree, under the same
    // parent; -1 means no parent.
    folder->SetParentId(top ? top->GetParentId() : -1);
    if (settings && settings->layerFolderType == 1) folder->SetBlendMode(1);

    std::vector<int32_t> moved;
    moved.reserve(ids.size());
    // Walking the layer list, not ids, gives the indices as they are after the folder's insertion
    // and in ascending order.
    for (int i = 0; i < e->layers.GetCount(); ++i)
        for (const int32_t id : ids)
            if (e->GetLayer(i)->GetId() == id) {
                moved.push_back(i);
                break;
            }
    e->layers.MoveIndicesTo(folderIndex, moved);

    // The move above can shift the folder too, so folderIndex is not used from here on; the id
    // leads to its new index.
    const int32_t folderId = folder->GetId();
    for (const int32_t id : ids) {
        CMangaLayer* layer = e->GetLayerById(id);
        if (!layer) continue;
        // A layer whose parent was gathered as well keeps that parent. With folder A holding layer
        // B, A goes into the new folder and B stays in A, so the inner structure survives.
        bool parentGathered = false;
        for (const int32_t other : ids)
            parentGathered = parentGathered || other == layer->GetParentId();
        if (!parentGathered) layer->SetParentId(folderId);
    }
    const int at = e->GetLayerIndexById(folderId);
    e->layers.SetCurrent(at);
    e->layers.SelectOnly(at);
    e->OpenAncestors(at);
    e->UpdateActive();
    view->InvalidateCache();
    view->UpdateAll();
    e->SetModified();
}

// --- Entry points that choose another command ------------------------------------------------

void CMangaController::DuplicateLayers() {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || !e->CanDuplicate()) return;
    CWaitCursorScope cursor;
    // Neither of the two commands reports back whether it did anything, so a changed step counter
    // is the sign that a step was recorded and the document must be marked modified.
    const uint64_t steps = undo->changeCounter;
    if (e->layers.CountSelected() == 1)
        DuplicateLayer();
    else
        DuplicateSelectedLayers();
    if (undo->changeCounter != steps) e->SetModified();
}

int CMangaController::AlignLayers(int mode, int option, int reference) {
    CMangaEngine* e = GetEngine();
    if (!e) return 0;
    std::vector<int32_t> moves;
    ComputeLayerAlignment(moves, *e, mode, option, reference, nullptr);
    MoveLayersEach(moves);
    // The result is 0 in every case, so callers cannot learn from it whether a layer moved.
    return 0;
}

// --- Panel flags ---------------------------------------------------------------------------------

namespace {

// Lock and transparency lock share everything but the flag.
template <class Read, class Write>
void ToggleFlag(CMangaController& c, Read read, Write write, const char* one, const char* many) {
    CMangaEngine* e = c.GetEngine();
    if (!e || !c.GetUndo()) return;
    const CMangaLayer* active = e->layers.GetCurrentItem();
    if (!active) return;
    c.FinishLiquify();
    // Read once from the active layer and then written to all affected ones, so a mixed selection
    // ends up uniform instead of having each layer flipped.
    const uint8_t on = read(*active) ? 0 : 1;
    std::vector<int32_t> affected;
    if (!PushPropertyStep(*e, *c.GetUndo(), one, many, affected)) return;
    for (const int32_t i : affected) write(*e->GetLayer(i), on);
    e->SetModified();
}

}  // namespace

void CMangaController::ToggleLock() {
    ToggleFlag(
        *this, [](const CMangaLayer& l) { return l.GetLocked(); },
        [](CMangaLayer& l, uint8_t v) { l.SetLocked(v); }, "Locked", "Locked2");
}

void CMangaController::ToggleProtectAlpha() {
    ToggleFlag(
        *this, [](const CMangaLayer& l) { return l.GetProtectAlpha(); },
        [](CMangaLayer& l, uint8_t v) { l.SetProtectAlpha(v); }, "ProtectAlpha", "ProtectAlpha2");
}

void CMangaController::ToggleReference(int index) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo || !e->GetLayer(index)) return;
    FinishLiquify();
    // At most one layer is the reference after this command, so setting one can clear another, and
    // the step has to cover the whole list.
    std::vector<int32_t> all(static_cast<size_t>(e->layers.GetCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i);
    if (!undo->PushLayerPropMany(e, all, "Reference")) return;
    // With layer 2 as the reference, toggling layer 0 leaves 0 as the sole reference; toggling 0
    // again leaves none.
    const uint8_t on = e->GetLayer(index)->IsReference() ? 0 : 1;
    for (const int32_t i : all) e->GetLayer(i)->SetReference(i == index ? on : 0);
    e->SetModified();
}

void CMangaController::SetUiColor(uint32_t colour) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    // The contents of selected folders are included, so a folder's colour is handed down to the
    // layers inside it.
    const std::vector<int32_t> layers = e->GetSelectedWithContents(false);
    if (layers.empty()) return;
    if (!undo->PushLayerPropMany(e, layers, "UI Color")) return;
    for (const int32_t i : layers) e->GetLayer(i)->SetUiColor(colour);
    e->SetModified();
}

// Acts on the layer at the given index, which need not be the active one, and leaves the wording
// of the step to the caller.
void CMangaController::ToggleMaskLink(int index, const std::string& label) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer || !layer->HasMask()) return;
    if (!undo->PushLayerProp(index, layer->GetProp(), EffectSettingsOf(*layer), label)) return;
    layer->SetMaskLink(layer->GetMaskLink() ? 0 : 1);
    e->SetModified();
}

bool CMangaController::SetLayerIds(int index, int32_t id, int32_t parentId) {
    CMangaEngine* e = GetEngine();
    CMangaLayer* layer = e ? e->GetLayer(index) : nullptr;
    // Negative ids are refused; -1 already stands for having no parent.
    if (!layer || !undo || id < 0) return false;
    // Ids must be unique because parents and lookups go by id; the layer itself is left out of the
    // test, so keeping its own id is allowed.
    for (int i = 0; i < e->layers.GetCount(); ++i)
        if (i != index && e->GetLayer(i)->GetId() == id) return false;
    if (parentId != -1) {
        const CMangaLayer* parent = e->GetLayerById(parentId);
        if (!parent || !parent->IsFolder() || parent == layer || parentId == id) return false;
        // A parent inside the layer would close a loop; the walk is bounded for trees that
        // already hold one.
        const CMangaLayer* up = parent;
        // Climbs from the wanted parent towards the top. If layer 10 holds folder 20, asking for
        // 20 as the parent of 10 climbs from 20 to 10 and is refused.
        for (int steps = 0; up && steps < e->layers.GetCount(); ++steps) {
            if (up == layer) return false;
            up = up->IsTopLevel() ? nullptr : e->GetLayerById(up->GetParentId());
        }
    }
    // Tried on the layer itself, the tree checked, then put back before the step is recorded.
    const int32_t oldId = layer->GetId();
    const int32_t oldParent = layer->GetParentId();
    layer->SetId(id);
    layer->SetParentId(parentId);
    // The parent indices are derived from the ids, so they are rebuilt before the check and again
    // after the old ids return. Children name their folder by id and are not rewritten here, so
    // giving a filled folder a new id is left to the check to judge.
    e->RebuildParentIndices();
    const bool consistent = e->IsTreeConsistent();
    layer->SetId(oldId);
    layer->SetParentId(oldParent);
    e->RebuildParentIndices();
    if (!consistent) return false;
    // The old ids are back at this point, so GetProp gives the step the state that undo has to
    // restore.
    if (!undo->PushLayerProp(index, layer->GetProp(), EffectSettingsOf(*layer), "")) return false;
    layer->SetId(id);
    layer->SetParentId(parentId);
    e->RebuildParentIndices();
    view->InvalidateCache();
    e->SetModified();
    return true;
}

void CMangaController::SetEditTarget(int index, int target, const std::string& label) {
    CMangaEngine* e = GetEngine();
    if (!e || !undo) return;
    CMangaLayer* layer = e->GetLayer(index);
    if (!layer) return;
    // A switch counts if it leaves the other target: asking for the one already being edited, or
    // for a target other than 0 or 1, records nothing.
    const bool toMask = target == 1 && layer->IsLayerActive();
    const bool toPixels = target == 0 && layer->IsMaskActive();
    if (!toMask && !toPixels) return;
    if (!undo->PushLayerProp(index, layer->GetProp(), EffectSettingsOf(*layer), label)) return;
    // Stores the mask only while an enabled one exists; the step stands either way.
    layer->SetEditTarget(toMask ? 1 : 0);
    // Strokes record from the backup of their target.
    if (index == e->layers.GetCurrent()) e->UpdateActive();
    e->SetModified();
}

}  // namespace neet
