/*
 * Edits a vector of gradients by index for the gradient editor. Indexes outside the list are
 * clamped or leave it unchanged, and each command hands back the index to show next. Imported
 * gradients must pass the stop check before they may stay.
 */
#include "ui/dialogs/gradient/grad_list_ops.h"

#include <algorithm>
#include <cmath>

#include "formats/gradient/gradient_file.h"

namespace neet {

namespace {

bool CleanStops(const std::vector<TGradientStop>& stops) {
    if (stops.size() < 2) return false;
    double last = 0.0;
    for (const TGradientStop& s : stops) {
        // The finite test is needed because NaN would pass both comparisons. Starting last at 0
        // also refuses negative positions; equal neighbours pass, so 0, 0.5, 0.5, 1 counts as in
        // order.
        if (!std::isfinite(s.position) || s.position < last || s.position > 1.0) return false;
        if (!std::isfinite(s.alpha) || s.alpha < 0.0 || s.alpha > 1.0) return false;
        last = s.position;
    }
    return true;
}

}  // namespace

int ClampGradientIndex(const std::vector<CGradient>& list, int index) {
    if (list.empty()) return 0;
    return std::clamp(index, 0, int(list.size()) - 1);
}

int InsertNewGradient(std::vector<CGradient>& list, int index, const std::wstring& name) {
    CGradient g;
    g.Reset(name, 0, 0);
    g.SetStoredFlag(false);
    g.AddSpecStop(0xFF000000u, 1.0, TGradientStop::kLinear, 0.0);
    g.AddSpecStop(0xFFFFFFFFu, 1.0, TGradientStop::kLinear, 1.0);
    const int at = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + at, std::move(g));
    return at;
}

int DuplicateGradientAt(std::vector<CGradient>& list, int index) {
    if (index < 0 || index >= int(list.size())) return ClampGradientIndex(list, index);
    CGradient copy = list[size_t(index)];
    // The copy lands at index and pushes its original to index + 1, so the returned index names
    // the copy.
    list.insert(list.begin() + index, std::move(copy));
    return index;
}

int RemoveGradientAt(std::vector<CGradient>& list, int index) {
    if (list.size() < 2 || index < 0 || index >= int(list.size()))
        return ClampGradientIndex(list, index);
    list.erase(list.begin() + index);
    // Removing the first gradient gives -1, held to 0: the former second one is then current.
    return ClampGradientIndex(list, index - 1);
}

bool IsCleanGradient(const CGradient& g) {
    return CleanStops(g.stops) && (g.savedStops.empty() || CleanStops(g.savedStops));
}

int ImportGradientFiles(const std::vector<std::wstring>& paths, std::vector<CGradient>& list,
                        int index, int& current) {
    const int at = std::clamp(index, 0, int(list.size()));
    int added = 0;
    for (const std::wstring& path : paths) {
        if (ImportGradientMDG(path, list, at) != EGradientFileResult::kOk) continue;
        if (!IsCleanGradient(list[size_t(at)])) {
            // The new gradient sits at the insertion point, so erasing there undoes just this
            // import.
            list.erase(list.begin() + at);
            continue;
        }
        ++added;
    }
    current = added > 0 ? at : ClampGradientIndex(list, index);
    return added;
}

}  // namespace neet
