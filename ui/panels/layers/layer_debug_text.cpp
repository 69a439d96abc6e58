/*
 * Composes one line of diagnostics for a layer, reading the document afresh at each call and
 * keeping nothing. The body is built from left to right, with optional parts added where they
 * apply, and the marks are then put in front one by one. Two helpers follow parent ids: one checks
 * the layer's position against its folder, the other climbs to the outermost ancestor.
 */
#include "ui/panels/layers/layer_debug_text.h"

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"

namespace {

std::wstring Pair(int a, int b) {
    return std::to_wstring(a) + L"," + std::to_wstring(b);
}

// The layer lies in its folder's block: between the folder's lowest member and the folder.
bool InsideItsFolder(const neet::CMangaEngine& document, int index) {
    const neet::CMangaLayer* layer = document.GetLayer(index);
    if (layer->IsTopLevel()) return true;
    const int folder = document.GetLayerIndexById(layer->GetParentId());
    int first = 0, last = 0;
    // The upper bound is exclusive: with a range of 2 to 5, indexes 2, 3 and 4 pass and 5 does
    // not.
    return document.GetFolderContentRange(folder, first, last) && index >= first && index < last;
}

int RootIndex(const neet::CMangaEngine& document, int index) {
    const int count = document.layers.GetCount();
    // A chain of parents cannot be longer than the layer count, so the limit ends the climb even
    // if parent ids form a loop. A parent id that names no layer stops it at the last index
    // reached.
    for (int steps = 0; steps < count; ++steps) {
        const neet::CMangaLayer* layer = document.GetLayer(index);
        if (!layer || layer->IsTopLevel()) break;
        const int parent = document.GetLayerIndexById(layer->GetParentId());
        if (parent < 0) break;
        index = parent;
    }
    return index;
}

}  // namespace

std::wstring LayerDebugText(neet::CMangaEngine& document, int index) {
    const neet::CMangaLayer* layer = document.GetLayer(index);
    if (!layer) return std::wstring();
    const neet::CMangaLayer& l = *layer;
    std::wstring s = L"[" + std::to_wstring(index) + L"] id:" + std::to_wstring(l.GetId()) +
                     L" pid:" + std::to_wstring(l.GetParentId()) + L" pidx:" +
                     std::to_wstring(l.GetParentIndex()) + L" eid:" +
                     std::to_wstring(l.GetEditTarget());
    if (l.GetClipping()) {
        const int base = document.GetClipBase(index);
        if (base >= 0 && base != index) s += L" cbi:" + std::to_wstring(base);
    }
    if (l.GetOffsetX() != 0 || l.GetOffsetY() != 0)
        s += L" L(" + Pair(l.GetOffsetX(), l.GetOffsetY()) + L")";
    if (const neet::CMangaLayerMask* mask = l.GetMask())
        if (!mask->HasNoOffset()) s += L" M(" + Pair(mask->GetOffsetX(), mask->GetOffsetY()) + L")";
    if (l.GetMoveX() != 0 || l.GetMoveY() != 0)
        s += L" mov <" + Pair(l.GetMoveX(), l.GetMoveY()) + L">";
    const neet::CMangaAnime* anime = document.GetAnime();
    if (anime && anime->enabled)
        s += L" frameIdx " + std::to_wstring(l.GetFrameNumber()) + L" rootIdx " +
             std::to_wstring(RootIndex(document, index));
    if (l.IsFolder()) {
        int first = index, last = index;
        // The folder's own index is printed first: a folder at 4 whose content starts at 1 shows
        // [4...1], and one without content [4...4].
        if (!document.GetFolderContentRange(index, first, last)) first = index;
        s += L" range2 [" + std::to_wstring(index) + L"..." + std::to_wstring(first) + L"]";
    }
    // Each mark goes in front of the earlier ones, so they read in reverse of the code: with all
    // set the line starts "XXX * CHN [". Reordering these lines changes the text.
    s = L" " + s;
    if (l.IsNew()) s = L"N" + s;
    if (l.IsHistogramStale()) s = L"H" + s;
    if (l.GetId() == document.backupLayerId) s = L"C" + s;
    if (l.IsChanged()) s = L"* " + s;
    if (!InsideItsFolder(document, index)) s = L"XXX " + s;
    return s;
}
