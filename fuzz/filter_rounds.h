// The document and the rounds the filter harnesses share: a small document of random layers
// (every depth, masks, hidden and locked ones, offsets) and a random selection, then applies and
// previews of the harness's filters, undos and redos. The rules checked: nothing crashes, an apply
// that does not apply leaves no step, previews leave no step, and the history steps one at a time.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "filters/core/filter_canvas.h"
#include "fuzz/fuzz_input.h"

namespace filter_rounds {

constexpr int32_t kKinds[] = {neet::kLayer1bpp,  neet::kLayer8bpp,  neet::kLayer16bpp,
                              neet::kLayer32bpp, neet::kLayer64bpp, neet::kLayerFolder};

inline int Steps(neet::KeshelCanvas& canvas) {
    neet::CMangaUndo* undo = canvas.GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

// A double that is often ordinary, sometimes anything (NaN, infinities, huge).
inline double Value(TFuzzInput& in) {
    return in.Bool() ? in.Range(-1000, 2000) / 1000.0 : in.Double();
}

inline void BuildLayers(TFuzzInput& in, neet::CMangaEngine& doc) {
    using namespace neet;
    const int count = in.Range(1, 4);
    doc.layers.Clear();
    for (int i = 0; i < count; ++i) {
        int32_t index = -1;
        CMangaLayer* l = doc.layers.Append(&index);
        if (!l) return;
        l->Init(kKinds[in.Range(0, 5)], doc.width, doc.height, &doc);
        l->SetId(index + 1);
        l->SetVisible(in.Range(0, 7) != 0);
        l->SetLocked(in.Range(0, 7) == 0);
        if (in.Bool()) l->AddMask(in.Range(0, 1));
        if (in.Bool()) l->SetOffset(in.Range(-300, 300), in.Range(-300, 300));
        const uint32_t colour = in.U32();
        const int x = in.Range(-50, 250), y = in.Range(-50, 200);
        const int w = in.Range(0, 300), h = in.Range(0, 200);
        switch (l->GetKind()) {
            case kLayer64bpp:
                l->GetImage64().FillRect(x, y, w, h, uint64_t(colour) * 0x10001ull);
                break;
            case kLayer32bpp:
                l->GetImage32().FillRect(x, y, w, h, colour);
                break;
            case kLayer16bpp:
                l->GetImage16().FillRect(x, y, w, h, uint16_t(colour));
                break;
            case kLayer8bpp:
                l->GetImage8().FillRect(x, y, w, h, uint8_t(colour));
                break;
            case kLayer1bpp:
                l->GetImage1().FillRect(x, y, w, h, uint8_t(colour & 1));
                break;
            default:
                break;
        }
    }
    doc.layers.SetCurrent(in.Range(0, count - 1));
    doc.layers.ClearSelection();
    for (int i = 0; i < count; ++i) doc.layers.SetSelected(i, in.Bool());
    doc.layers.SetSelected(doc.layers.GetCurrent(), true);
    doc.RebuildParentIndices();
}

inline void Select(TFuzzInput& in, neet::CMangaEngine& doc) {
    neet::CMangaSelection* selection = doc.GetSelection(doc.currentSelection);
    if (!selection) return;
    const int rects = in.Range(0, 3);
    for (int i = 0; i < rects; ++i)
        selection->mask.FillRect(in.Range(-50, 250), in.Range(-50, 200), in.Range(0, 300),
                                 in.Range(0, 250), in.Byte());
}

// The document of up to maxWidth x maxHeight pixels, then up to six rounds, each an apply or a
// preview of runOne(in, canvas, preview) (whose result a preview ignores), an undo or a redo.
template <class RunOne>
int FilterRounds(const uint8_t* data, size_t size, int maxWidth, int maxHeight, RunOne runOne) {
    using namespace neet;
    TFuzzInput in(data, size);
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    if (!canvas.IsValid()) return 0;
    CMangaEngine& doc = *canvas.GetEngine();
    if (!doc.Initialize(in.Range(1, maxWidth), in.Range(1, maxHeight), kLayer32bpp)) return 0;
    BuildLayers(in, doc);
    Select(in, doc);
    canvas.Resize(64, 48);
    canvas.GetView()->GetParam()->SetZoom(in.Range(1, 400) / 100.0);
    const int ops = in.Range(1, 6);
    for (int i = 0; i < ops && !in.Empty(); ++i) {
        const int action = in.Range(0, 9);
        const int before = Steps(canvas);
        if (action < 6) {
            const TFilterResult r = runOne(in, canvas, false);
            FUZZ_CHECK(Steps(canvas) == before + (r == TFilterResult::kApplied ? 1 : 0) ||
                       (r == TFilterResult::kApplied && Steps(canvas) == before));
        } else if (action < 8) {
            BeforeFilter(canvas);
            runOne(in, canvas, true);
            if (in.Bool()) DropPreview(canvas);
            AfterFilter(canvas);
            FUZZ_CHECK(Steps(canvas) == before);
        } else if (action == 8) {
            canvas.Undo();
        } else {
            canvas.Redo();
        }
        FUZZ_CHECK(!IsFilterRunning(canvas.GetController()->Frame()));
    }
    return 0;
}

}  // namespace filter_rounds
