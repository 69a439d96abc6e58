// The internal clipboard and the manager-level clipboard commands.
#include "canvas/clipboard/own_clipboard.h"

#include <memory>
#include <new>

#include "canvas/core/manager.h"
#include "engine/command/clipboard.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"

namespace neet {

// Keeps copied layers in a private session held by the manager, next to the flat picture sent to
// the system clipboard. Copy and cut address both clipboards, and paste uses the one its caller's
// flag picks. The shared state is the manager's own clipboard, a document with its rectangle. A
// store empties both first and fills them after the layer copy has succeeded, so a failure leaves
// an empty clipboard instead of old layers.
bool StoreOwnClipboard(CMangaManager& manager, const CMangaEngine& source) {
    CMangaOwnClipboard& clipboard = manager.GetOwnClipboard();
    clipboard.document.reset();
    clipboard.rect = TRect();
    std::unique_ptr<CMangaSession> document = manager.NewSession();
    if (!document || !document->IsValid()) return false;
    // The copy is shown in no window: cutting it to the selection, or any later change of its
    // canvas, must leave the open documents' live ruler where it is.
    document->GetController()->SetSnapState(nullptr);
    document->GetUndo()->SetSnapState(nullptr);
    if (!document->GetEngine()->CopySelectedLayersFrom(source)) return false;
    // The whole canvas is the starting value. A selection that reports itself selected but whose
    // mask has empty bounds does not replace it.
    TRect rect(0, 0, source.GetWidth(), source.GetHeight());
    const CMangaSelection* selection = source.GetSelection(source.currentSelection);
    if (selection && selection->IsSelected()) {
        const TRect bounds = selection->mask.GetContentBounds();
        if (bounds.w > 0 && bounds.h > 0) rect = bounds;
    }
    clipboard.document = std::move(document);
    clipboard.rect = rect;
    return true;
}

void ClearOwnClipboard(CMangaManager& manager) {
    manager.GetOwnClipboard().document.reset();
    manager.GetOwnClipboard().rect = TRect();
}

bool IsPlainSingleLayer(const CMangaOwnClipboard& clipboard) {
    if (!clipboard.document) return true;
    const CMangaEngine* engine = clipboard.document->GetEngine();
    const CMangaLayer* layer = engine ? engine->layers.GetCurrentItem() : nullptr;
    if (layer && (layer->HasMask() || layer->GetOverlay().HasItems() || layer->IsVector() ||
                  layer->IsFolder() || layer->Is16bpp() || layer->Is64bpp()))
        return false;
    // Two or more layers are never plain, whatever the current one is like. A document without an
    // engine counts as plain.
    return !engine || engine->layers.GetCount() < 2;
}

bool HasOwnClipboard(CMangaManager& manager) {
    return manager.GetOwnClipboard().document != nullptr;
}

bool CanPaste(CMangaManager& manager, bool systemHasImage) {
    return systemHasImage || HasOwnClipboard(manager);
}

// Both clipboards must hold something. With stored layers but no system image this is false,
// although CanPaste is true.
bool CanPasteOwnClipboard(CMangaManager& manager, bool systemHasImage) {
    return systemHasImage && HasOwnClipboard(manager);
}

bool CopyToClipboards(CMangaManager& manager, CMangaController& controller,
                      CSystemClipboard& system) {
    CMangaEngine* engine = controller.GetEngine();
    if (!engine) return false;
    // Copy and store are separate statements because sent || StoreOwnClipboard(...) would skip the
    // store after a successful copy.
    const bool sent = CopyToClipboard(controller, system);
    const bool stored = StoreOwnClipboard(manager, *engine);
    return sent || stored;
}

int CutToClipboards(CMangaManager& manager, CMangaController& controller,
                    CSystemClipboard& system) {
    CMangaEngine* engine = controller.GetEngine();
    if (!engine) return 0;
    // The store reads the layers before the cut changes them. Its result does not stop the cut.
    StoreOwnClipboard(manager, *engine);
    return CutToClipboard(controller, system, false);
}

int PasteOwnClipboard(CMangaManager& manager, CMangaController& controller,
                      CSystemClipboard& system, bool useOwn) {
    if (!useOwn) {
        PasteSystemClipboard(controller, system);
        return kPasteOwnRefresh;
    }
    const CMangaOwnClipboard& clipboard = manager.GetOwnClipboard();
    // An empty internal clipboard pastes nothing; there is no fallback to the system image once
    // useOwn is set.
    if (!clipboard.document || !clipboard.document->GetEngine()) return kPasteOwnRefresh;
    return PasteLayersFrom(controller, *clipboard.document->GetEngine(), clipboard.rect);
}

}  // namespace neet
