// MDP bytes imported as layers into an open two-layer document: the import either adds all the
// file's layers as exactly one step that undo takes back to the old layer list, or refuses and
// leaves the layer list, the current layer and the history as they were.
#include <string>
#include <tuple>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_import.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

namespace mdp_import_fuzz {

using TLayerKey = std::tuple<int32_t, int32_t, int32_t, std::wstring>;

std::vector<TLayerKey> Keys(const CMangaEngine& document) {
    std::vector<TLayerKey> keys;
    for (int i = 0; i < document.layers.GetCount(); ++i) {
        const CMangaLayer* l = document.GetLayer(i);
        keys.emplace_back(l->GetId(), l->GetParentId(), l->GetKind(), l->GetName());
    }
    return keys;
}

}  // namespace mdp_import_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mdp_import_fuzz;
    const std::wstring path = fuzz_files::Path("import.mdp");
    if (!fuzz_files::Write(path, data, size)) return 0;

    CMangaEngine document;
    if (!document.Initialize(64, 48, kLayer32bpp)) return 0;
    if (!document.AddLayer(nullptr, true, false)) return 0;
    document.GetLayer(1)->SetName(L"top");
    CMangaDocumentView view(&document);
    CMangaUndo history(&document);
    const std::vector<TLayerKey> before = Keys(document);
    const int current = document.layers.GetCurrent();
    const int steps = history.GetCount();

    const EMDPImport result = ImportMDPLayers(document, history, path, nullptr);
    if (result != EMDPImport::kDone) {
        FUZZ_CHECK(Keys(document) == before);
        FUZZ_CHECK(document.layers.GetCurrent() == current);
        FUZZ_CHECK(history.GetCount() == steps);
        return 0;
    }
    FUZZ_CHECK(history.GetCount() == steps + 1);
    FUZZ_CHECK(document.layers.GetCount() > int(before.size()));
    FUZZ_CHECK(document.layers.GetCount() <= kDocumentMaxLayers);
    int code = 0;
    history.Undo(&document, &view, &code);
    FUZZ_CHECK(code == UNDO_ALL);
    FUZZ_CHECK(Keys(document) == before);
    return 0;
}
