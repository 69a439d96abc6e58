/*
 * Refuses on the place, the file and the layer count before touching anything, then pushes a
 * whole-document step, loads the layers straight into the live document and compares the number
 * gained with the number the description promised. The load changes the document in place, so the
 * pushed step is what RollBack restores from when the result falls short.
 */
#include "formats/mdp/mdp_import.h"

#include <algorithm>
#include <vector>

#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/render/tile_cache.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_variants.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

namespace {

// The document back as the newest step recorded it, and the step gone.
void RollBack(CMangaEngine& document, CMangaUndo& history) {
    // The newest step lies one slot behind the position in a ring; adding kUndoSteps first makes
    // position 0 give slot kUndoSteps - 1 instead of -1.
    const int slot = (history.GetPosition() + kUndoSteps - 1) % kUndoSteps;
    CMangaUndoItem* item = history.GetUndoItem(slot);
    if (item->document) item->document->RestoreAll(&document, nullptr, history.GetSnapState());
    history.DiscardNewest();
    if (document.tileCache) document.tileCache->InvalidateAll();
}

}  // namespace

EMDPImport ImportMDPLayers(CMangaEngine& document, CMangaUndo& history, const std::wstring& path,
                           TProgressFunc progress) {
    if (!document.CanAddTopLevelAboveActive()) return EMDPImport::kNoPlace;
    MDPInfo info;
    if (!IsValidMDP(path) || !ReadMDPPreviewInfo(path, info)) return EMDPImport::kUnreadable;
    const int before = document.layers.GetCount();
    if (info.layerCount < 1) return EMDPImport::kFailed;
    // Subtracting from the limit keeps a huge count from overflowing a sum.
    if (info.layerCount > kDocumentMaxLayers - before) return EMDPImport::kTooMany;

    if (!history.PushAll(&document, std::string(), nullptr)) return EMDPImport::kMemory;
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    options.append = 1;
    const bool read = LoadMDP(document, path, options, progress);
    const int added = document.layers.GetCount() - before;
    // LoadMDP can return true and still list failed layers, so its result alone does not prove the
    // import whole.
    if (!read || !options.failedLayers.empty() || added != info.layerCount) {
        RollBack(document, history);
        return read ? EMDPImport::kFailed : EMDPImport::kUnreadable;
    }
    document.SetModified();
    return EMDPImport::kDone;
}

}  // namespace neet
